// Shop catalogue tables and the accessory lookups over them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as C from '../../../frontend-dist/src/engine/shopCatalog.js';

const DESK_MICE = ['mouse_little_mouse', 'mouse_ladybug', 'mouse_orange', 'mouse_bone', 'mouse_seed', 'mouse_acorn', 'mouse_cloud'];
const NECK_WINGS = ['chinchilla_dandelion_wings', 'frog_dragonfly_wings', 'corgi_royal_wings', 'hamster_waffle_wings', 'sheep_cloud_wings'];
const count = (pred) => C.SHOP_ACCESSORIES.filter(pred).length;

test('table sizes, groups and order', () => {
  assert.equal(C.SHOP_ACCESSORIES.length, 140, 'shop rows');
  assert.equal(C.BUILTIN_ACCESSORIES.length, 7, 'built-in rows');
  const all = C.getAllAccessoryIds();
  assert.equal(all.length, 147, 'all ids');
  assert.deepEqual(all.slice(0, 7), ['classic', 'retro', 'glasses', 'round_glasses', 'corgi_scarf', 'mouse_classic', 'mouse_spider'], 'built-ins first');
  assert.deepEqual(all.slice(7), C.SHOP_ACCESSORIES.map((r) => r.id), 'then the shop rows in table order');
  assert.deepEqual(C.FREE_ACCESSORY_IDS, all.slice(0, 7), 'free ids are the built-ins');
  all.push('x');
  assert.equal(C.getAllAccessoryIds().length, 147, 'callers get their own list');

  const priced = (r) => r.tier !== 'limited' && r.tier !== 'milestone';
  const groups = [
    ['all', 22], ['cat', 14], ['capybara', 12], ['frog', 8], ['spider', 13], ['corgi', 9], ['hamster', 9], ['chinchilla', 6], ['sheep', 8],
  ];
  for (const [species, want] of groups) assert.equal(count((r) => priced(r) && r.species === species), want, `${species}-only priced rows`);
  assert.equal(count((r) => priced(r) && r.mount === 'mouse'), 7, 'desk mice');
  assert.equal(count((r) => r.tier === 'limited'), 22, 'seasonal rows');
  assert.equal(count((r) => r.tier === 'milestone'), 9, 'milestone rows');

  const ids = C.SHOP_ACCESSORIES.map((r) => r.id);
  assert.equal(ids[0], 'star_clip', 'first row');
  assert.equal(ids.at(-1), 'rhythm_beat_wings', 'last row');
  assert.deepEqual(ids.slice(ids.indexOf('retro_camera'), ids.indexOf('retro_camera') + 3), ['retro_camera', 'star_cape', 'butterfly_wings'], 'star cape between camera and wings');
  assert.deepEqual(ids.filter((id) => DESK_MICE.includes(id)), DESK_MICE, 'desk mice keep their order');
});

test('ids are unique and the tables are frozen', () => {
  const all = C.getAllAccessoryIds();
  assert.equal(new Set(all).size, all.length, 'no id repeats across both tables');
  for (const table of [C.SHOP_ACCESSORIES, C.BUILTIN_ACCESSORIES, C.SHOP_SPECIES_IDS, C.UPRIGHT_MOUSE_SPECIES, C.ACCESSORY_SLOTS]) {
    assert.ok(Object.isFrozen(table), 'table frozen');
  }
  for (const row of [...C.BUILTIN_ACCESSORIES, ...C.SHOP_ACCESSORIES]) {
    assert.ok(Object.isFrozen(row), `${row.id}: row frozen`);
    if (Array.isArray(row.species)) assert.ok(Object.isFrozen(row.species), `${row.id}: species list frozen`);
    assert.throws(() => { row.price = 1; }, TypeError, `${row.id}: price cannot change`);
  }
  assert.ok(Object.isFrozen(C.BUILTIN_SIGNATURE_META.frog), 'signature entry frozen');
  assert.ok(Object.isFrozen(C.DEFAULT_MOUSE_BY_SPECIES), 'mouse table frozen');
});

test('every row follows the field, tier, slot and mount rules', () => {
  const tierPrice = { starter: [30], standard: [80], refined: [150, 200], collector: [300], limited: [100], milestone: [0] };
  const species = new Set(C.SHOP_SPECIES_IDS);
  for (const row of C.SHOP_ACCESSORIES) {
    const slot = C.getAccessorySlot(row.id);
    assert.ok(C.ACCESSORY_SLOTS.includes(slot), `${row.id}: slot ${slot}`);
    assert.ok(tierPrice[row.tier]?.includes(row.price), `${row.id}: tier ${row.tier} at ${row.price}`);
    assert.ok(row.species === 'all' || (Array.isArray(row.species) ? row.species.every((s) => species.has(s)) : species.has(row.species)), `${row.id}: species`);
    assert.equal(row.isFree, undefined, `${row.id}: only built-ins are free`);
    if (row.tier === 'limited') assert.equal(row.seasonId, 'christmas_2026', `${row.id}: season`);
    const wantMount = {
      head: 'head', face: 'head', mouse: 'mouse',
      body: ['spider_moon_anklets', 'xmas_spider_socks'].includes(row.id) ? 'legs' : 'neck',
      wings: NECK_WINGS.includes(row.id) ? 'neck' : 'wings',
    }[slot];
    assert.equal(row.mount, wantMount, `${row.id}: mount for ${slot}`);
    // Only face and wings rows need an explicit slot: no mount resolves to them.
    const explicit = slot === 'face' || slot === 'wings';
    assert.equal(row.slot, explicit ? slot : undefined, `${row.id}: explicit slot`);
    if (DESK_MICE.includes(row.id) || row.id === 'mouse_xmas_gift') assert.equal(row.name, undefined, `${row.id}: no name is set`);
    else assert.ok(typeof row.name === 'string' && row.name.length > 0, `${row.id}: name`);
  }
  const bySlot = Object.fromEntries(C.ACCESSORY_SLOTS.map((slot) => [slot, count((r) => C.getAccessorySlot(r.id) === slot)]));
  assert.deepEqual(bySlot, { head: 56, face: 10, body: 52, wings: 13, mouse: 9 }, 'rows per slot');
  assert.deepEqual(C.SHOP_ACCESSORIES.filter((r) => C.getAccessorySlot(r.id) === 'face').map((r) => r.id), [
    'cool_shades', 'mouth_rose', 'clown_face', 'frog_raindrop_glasses', 'gold_monocle', 'bone_snack', 'hamster_cookie_bite',
    'sheep_clover_bite', 'ocean_goggles', 'rhythm_neon_visor',
  ], 'face rows');
  for (const row of C.BUILTIN_ACCESSORIES) {
    assert.deepEqual([row.price, row.tier, row.isFree], [0, 'free', true], `${row.id}: built-in`);
  }
  const members = (group, key) => C.SHOP_ACCESSORIES.filter((r) => r.collectionGroup === group).map((r) => [r.shortName, r[key]]);
  assert.deepEqual(members('ear_out_hood', 'earHoodKey'), [['咸鱼', 'fish'], ['小鲨鱼', 'shark'], ['荷包蛋', 'fried_egg']], 'ear-out hoods');
  assert.equal(members('animal_plush_hood', 'animalKey').length, 6, 'plush hoods');
  assert.deepEqual(members('cat_bowtie_series', 'bowtieKey').map((m) => m[1]), ['velvet_paw', 'gentleman', 'lace_pearl', 'plaid_bell'], 'cat bow ties');
});

test('slot lookups', () => {
  const cases = [
    ['glasses', 'frog', 'body'], ['glasses', 'capybara', 'face'], ['glasses', 'dragon', 'head'], ['glasses', undefined, 'head'],
    ['chinchilla_dandelion_wings', 'cat', 'wings'], ['spider_moon_anklets', 'spider', 'body'], ['fish_snack', 'cat', 'head'],
    ['corgi_scarf', 'cat', 'body'], ['round_glasses', 'cat', 'face'], ['mouse_xmas_gift', 'cat', 'mouse'],
    ['ruff_collar', 'spider', 'wings'], ['xmas_striped_scarf', 'cat', 'body'], ['rhythm_neon_visor', 'cat', 'face'],
    ['', 'cat', 'head'], [null, 'cat', 'head'], ['no_such_item', 'cat', 'head'], [42, 'cat', 'head'],
  ];
  for (const [id, species, want] of cases) assert.equal(C.getAccessorySlot(id, species), want, `slot of ${id} for ${species}`);
});

test('row and meta lookups', () => {
  const names = [
    ['star_clip', '伴星发卡'], ['plush_hood_bunny', '兔兔头套'], ['xmas_striped_scarf', '红白圣诞条纹围巾'],
    ['ocean_goggles', '潮汐泡泡潜水镜'], ['cat_bowtie_plaid_bell', '学院格纹领结'],
  ];
  for (const [id, want] of names) assert.equal(C.getShopAccessoryById(id)?.name, want, `shop name of ${id}`);
  for (const id of ['classic', 'glasses', 'mouse_classic', 'kb_default', '', null, undefined, {}, '__proto__']) {
    assert.equal(C.getShopAccessoryById(id), null, `no shop row for ${String(id)}`);
  }
  assert.equal(C.getShopAccessoryById('ocean_goggles').milestoneCount, 20, 'fishing reward count');
  assert.equal(C.getShopAccessoryById('chef_toque_hat').milestoneBadge, '小馆 12 关', 'restaurant badge');

  const valid = [['classic', true], ['mouse_spider', true], ['sheep_cloud_wings', true], ['rhythm_beat_wings', true],
    ['kb_default', false], ['bubble_default', false], ['toString', false], ['', false], [null, false]];
  for (const [id, want] of valid) assert.equal(C.isValidAccessoryId(id), want, `valid ${id}`);

  const metas = [
    ['glasses', 'capybara', { name: '复古圆框眼镜', slot: 'face', defaultColor: '#c89b4b' }],
    ['glasses', 'hamster', { name: '瓜子小斜挎包', slot: 'body', defaultColor: '#b67845' }],
    ['glasses', 'dragon', { name: '迷你小皇冠', slot: 'head', defaultColor: '#f5be41' }],
    ['fish_snack', 'cat', { name: '丝带小蝴蝶结', slot: 'head', mount: 'head' }],
    ['frog_dragonfly_wings', 'frog', { slot: 'wings', mount: 'neck' }],
    ['corgi_scarf', 'corgi', { name: '飞行员红围脖', slot: 'body', defaultColor: '#d9483b' }],
  ];
  for (const [id, species, want] of metas) {
    const meta = C.getAccessoryMetaById(id, species);
    for (const [key, value] of Object.entries(want)) assert.equal(meta[key], value, `meta ${id}/${species}: ${key}`);
  }
  const meta = C.getAccessoryMetaById('fish_snack');
  meta.name = 'changed';
  assert.equal(C.getShopAccessoryById('fish_snack').name, '丝带小蝴蝶结', 'meta is a copy');
  assert.equal(C.getShopAccessoryById('fish_snack').slot, undefined, 'the table row keeps no resolved slot');
  assert.equal(C.BUILTIN_ACCESSORIES[2].name, '专属基础配饰', 'signature row keeps its own name');
  assert.equal(C.getAccessoryMetaById('no_such_item'), null, 'unknown meta');
});

test('default and free mice per species', () => {
  const mice = [['cat', 'mouse_little_mouse'], ['spider', 'mouse_spider'], ['corgi', 'mouse_bone'], ['sheep', 'mouse_cloud'],
    ['dragon', 'mouse_classic'], ['toString', 'mouse_classic'], [null, 'mouse_classic']];
  for (const [species, want] of mice) assert.equal(C.getDefaultMouseForSpecies(species), want, `default mouse of ${species}`);
  assert.equal(C.getDefaultMouseForSpecies(), 'mouse_little_mouse', 'cat by default');
  for (const species of C.SHOP_SPECIES_IDS) {
    const mouse = C.getDefaultMouseForSpecies(species);
    assert.ok(C.isAccessoryCompatibleWithSpecies(mouse, species), `${species} can hold ${mouse}`);
    assert.equal(C.getAccessorySlot(mouse), 'mouse', `${mouse} is a mouse`);
    assert.ok(C.isFreeAccessory(mouse, species), `${mouse} free for ${species}`);
  }
  const free = [
    ['mouse_bone', 'corgi', true], ['mouse_bone', 'cat', false], ['mouse_bone', undefined, false], ['mouse_bone', null, false],
    ['glasses', undefined, true], ['mouse_classic', 'dragon', true], ['star_clip', 'cat', false], ['ocean_goggles', null, false],
  ];
  for (const [id, species, want] of free) assert.equal(C.isFreeAccessory(id, species), want, `free ${id} for ${species}`);
});

test('species compatibility', () => {
  const cases = [
    ['mouse_classic', 'spider', false], ['mouse_spider', 'spider', true], ['mouse_xmas_gift', 'spider', true],
    ['round_glasses', 'capybara', false], ['round_glasses', 'sheep', true], ['star_cape', 'spider', false], ['star_cape', 'cat', true],
    ['xmas_striped_scarf', 'spider', false], ['mouse_pearl_shell', 'spider', false], ['corgi_scarf', 'corgi', true],
    ['corgi_scarf', 'cat', false], ['clown_face', 'cat', true], ['clown_face', 'dragon', false], ['classic', 'dragon', true],
    ['no_such_item', 'cat', false],
  ];
  for (const [id, species, want] of cases) assert.equal(C.isAccessoryCompatibleWithSpecies(id, species), want, `${id} on ${species}`);
  for (const id of DESK_MICE) assert.equal(C.isAccessoryCompatibleWithSpecies(id, 'spider'), false, `${id} not on spider`);
});

test('hood and hat predicates', () => {
  const rows = [
    // id, plush, earOut, earHiding, singleEarRight, crownEarHiding
    ['plush_hood_bear', true, false, true, false, false],
    ['ear_hood_fish', false, true, false, false, false],
    ['xmas_star_hood', false, false, true, false, false],
    ['xmas_santa_hat', false, false, false, true, false],
    ['chef_toque_hat', false, false, false, true, false],
    ['xmas_tree_hat', false, false, false, false, true],
    ['xmas_antler_beanie', false, false, false, false, true],
    ['classic', false, false, false, false, false],
    [null, false, false, false, false, false],
    [42, false, false, false, false, false],
  ];
  for (const [id, plush, earOut, earHiding, single, crown] of rows) {
    assert.equal(C.isPlushHoodAccessory(id), plush, `${id} plush`);
    assert.equal(C.hasPlushHoodMaterials(id), plush, `${id} materials`);
    assert.equal(C.isEarOutHoodAccessory(id), earOut, `${id} ear-out`);
    assert.equal(C.isEarHidingHeadAccessory(id), earHiding, `${id} ear-hiding`);
    assert.equal(C.isSingleEarRightHatAccessory(id), single, `${id} single ear`);
    assert.equal(C.isCrownEarHidingHatAccessory(id), crown, `${id} crown`);
  }
  assert.equal(C.doesHeadAccessorySuppressBody('plush_hood_bear', ' FUR '), true, 'fur hood suppresses');
  assert.equal(C.doesHeadAccessorySuppressBody('plush_hood_bear', 'lambswool'), false, 'lambswool does not');
  assert.equal(C.doesHeadAccessorySuppressBody('ear_hood_fish', 'fur'), false, 'only plush hoods');
});
