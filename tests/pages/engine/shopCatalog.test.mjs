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
    assert.ok(typeof row.name === 'string' && row.name.length > 0, `${row.id}: name`);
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

const at = (...parts) => new Date(...parts).getTime();
const HEX = /^#[0-9a-f]{6}$/;

test('every row carries its display texts and colours', async () => {
  const texts = await import('../../../frontend-dist/src/engine/shopCatalogTexts.js');
  const ids = new Set(C.SHOP_ACCESSORIES.map((r) => r.id));
  assert.deepEqual(Object.keys(texts.ROW_LOOKS).filter((id) => !ids.has(id)), [], 'no authored look names a missing row');
  for (const row of [...C.SHOP_ACCESSORIES, ...C.BUILTIN_ACCESSORIES.filter((r) => r.id !== 'glasses')]) {
    assert.ok(typeof row.name === 'string' && row.name.length > 1, `${row.id}: name`);
    assert.ok(typeof row.desc === 'string' && row.desc.length >= 8, `${row.id}: desc`);
    assert.match(row.accent, HEX, `${row.id}: accent`);
    assert.match(row.defaultColor, HEX, `${row.id}: default colour`);
  }
  const mice = ['mouse_little_mouse', 'mouse_ladybug', 'mouse_orange', 'mouse_bone', 'mouse_seed', 'mouse_acorn', 'mouse_cloud', 'mouse_xmas_gift'];
  const names = mice.map((id) => C.getShopAccessoryById(id).name);
  assert.equal(new Set(names).size, 8, 'the eight mice have names of their own');
  for (const species of C.SHOP_SPECIES_IDS) {
    const meta = C.getAccessoryMetaById('glasses', species);
    assert.match(meta.defaultColor, HEX, `${species} signature colour`);
    assert.ok(meta.desc && meta.desc !== C.BUILTIN_ACCESSORIES[2].desc, `${species} signature reads its own desc`);
  }
  for (const theme of [...C.KEYBOARD_THEMES, ...C.KEY_BUBBLE_THEMES]) {
    assert.match(theme.accent, HEX, `${theme.id}: accent`);
    assert.ok(theme.desc.length >= 8, `${theme.id}: desc`);
    assert.ok(theme.previewColors.length >= 2 && theme.previewColors.every((c) => HEX.test(c)), `${theme.id}: swatch`);
    assert.ok(Object.isFrozen(theme.previewColors), `${theme.id}: swatch frozen`);
  }
  for (const group of C.SHOP_COLLECTION_GROUPS) assert.ok(group.desc.length >= 8, `${group.id}: desc`);
  assert.equal(C.getCollectionGroupMeta('animal_plush_hood').desc,
    '6 款萌宠包头连帽合集，单款解锁即可免费切换经典 / 羊羔绒 / 长毛绒 3 种材质（长毛绒暂不支持同时显示身体饰品）', 'plush hood text');
});

test('seasons: edges in local time, countdown texts and visibility', () => {
  const edges = [
    [at(2026, 10, 30, 23, 59, 59, 999), 'upcoming', '即将上架'],
    [at(2026, 11, 1), 'active', '剩 31 天'],
    [at(2026, 11, 31, 23, 59), 'active', '不足 1 小时'],
    [at(2026, 11, 31, 23, 59, 59, 999), 'active', '已下架'],
    [at(2027, 0, 1), 'expired', '已下架'],
  ];
  for (const [now, availability, text] of edges) {
    assert.equal(C.getAccessoryAvailability('xmas_santa_hat', now), availability, `availability at ${new Date(now)}`);
    assert.equal(C.formatAccessoryRemainingTime('xmas_santa_hat', now), text, `countdown at ${new Date(now)}`);
  }
  const end = at(2026, 11, 31, 23, 59, 59, 999);
  const left = [[59 * 60000, '不足 1 小时'], [3600000, '剩 1 小时'], [3600001, '剩 2 小时'], [25 * 3600000, '剩 2 天'], [0, '已下架']];
  for (const [ms, text] of left) assert.equal(C.formatAccessoryRemainingTime('xmas_santa_hat', end - ms), text, `${ms} ms left`);
  assert.equal(C.formatAccessoryRemainingTime('star_clip', at(2026, 11, 28)), '', 'permanent rows have no countdown');
  assert.equal(C.formatAccessoryRemainingTime(C.getShopAccessoryById('xmas_tree_hat'), at(2026, 11, 28)), '剩 4 天', 'a row object');
  assert.equal(C.getKeyboardThemeAvailability('kb_xmas_holiday', { now: at(2027, 0, 2) }), 'expired', 'theme availability from an options object');
  assert.equal(C.getKeyBubbleThemeAvailability('bubble_xmas_holiday', at(2026, 11, 2)), 'active', 'bubble availability from a time');
  assert.equal(C.getKeyboardThemeAvailability('kb_default', {}), 'permanent', 'an object without now means now');

  const after = at(2027, 0, 2);
  const shelf = (opts) => C.getUnifiedShopItemsForSpecies('cat', { now: after, ...opts }).map((r) => r.id);
  assert.equal(shelf().includes('xmas_santa_hat'), false, 'an unowned seasonal row leaves the shelf after its season');
  assert.equal(shelf({ ownedIds: ['xmas_santa_hat'] }).includes('xmas_santa_hat'), true, 'an owned one stays (list)');
  assert.equal(shelf({ ownedIds: new Set(['xmas_santa_hat']) }).includes('xmas_santa_hat'), true, 'an owned one stays (set)');
  assert.equal(shelf({ includeUnavailable: true }).includes('xmas_santa_hat'), true, 'unless all are asked for');
  assert.deepEqual(C.getVisibleKeyboardThemes({ now: after }).map((t) => t.id), ['kb_default', 'kb_shiny_prismatic', 'kb_rhythm_vinyl', 'kb_restaurant_izakaya'], 'expired keyboard hidden');
  assert.deepEqual(C.getVisibleKeyboardThemes({ now: after, ownedIds: ['kb_xmas_holiday'] }).length, 5, 'owned keyboard kept');
  assert.deepEqual(C.getVisibleKeyBubbleThemes({ now: at(2026, 11, 28), ownedIds: 'nonsense' }).length, 5, 'active bubble shown');
  assert.equal(C.getVisibleKeyBubbleThemes({ now: at(2026, 10, 2) }).some((t) => t.id === 'bubble_xmas_holiday'), false, 'upcoming bubble hidden');
});

test('shelf list of one species', () => {
  const now = at(2026, 11, 28);
  const spider = C.getUnifiedShopItemsForSpecies('spider', { now });
  const ids = spider.map((r) => r.id);
  assert.deepEqual(ids.slice(0, 5), ['classic', 'retro', 'glasses', 'round_glasses', 'mouse_spider'], 'built-ins first');
  assert.equal(spider[2].name, '绅士圆礼帽', 'the signature shows as the species\' own');
  const own = ids.indexOf('red_bowtie');
  const shared = ids.indexOf('star_clip');
  assert.ok(own > 4 && shared > ids.indexOf('spider_moon_anklets'), 'own rows before shared rows');
  assert.ok(ids.indexOf('xmas_spider_tree') < shared, 'the species\' seasonal rows count as its own');
  for (const bad of ['star_cape', 'mouse_classic', 'mouse_little_mouse', 'xmas_striped_scarf', 'bell_collar']) assert.equal(ids.includes(bad), false, `${bad} not on the spider shelf`);
  for (const row of spider) assert.ok(C.ACCESSORY_SLOTS.includes(row.slot), `${row.id}: slot resolved`);
  assert.equal(spider.find((r) => r.id === 'ruff_collar').slot, 'wings', 'mount-neck wings row');
  assert.equal(C.getShopAccessoryById('ruff_collar').slot, 'wings', 'table keeps its explicit slot');
  assert.deepEqual(C.getUnifiedShopItemsForSpecies('dragon', { now }).map((r) => r.id), C.getUnifiedShopItemsForSpecies('cat', { now }).map((r) => r.id), 'unknown species reads cat');
  const capy = C.getUnifiedShopItemsForSpecies('capybara', { now }).map((r) => r.id);
  assert.equal(capy.includes('round_glasses'), false, 'capybara\'s signature already is round glasses');
  assert.equal(C.getUnifiedShopItemsForSpecies('cat', { now: at(2026, 10, 1) }).some((r) => r.seasonId), false, 'no seasonal rows before the season');
});

test('collections, milestones and theme lookups', () => {
  const hoods = C.getCollectionGroupMembers('animal_plush_hood');
  assert.deepEqual(hoods.map((r) => r.id), ['plush_hood_bear', 'plush_hood_bunny', 'plush_hood_panda', 'plush_hood_chick', 'plush_hood_frog', 'plush_hood_dog'], 'members in table order');
  assert.ok(hoods.every((r) => r.slot === 'head'), 'member slots resolved');
  hoods[0].name = 'x';
  assert.equal(C.getShopAccessoryById('plush_hood_bear').name, '小熊头套', 'members are copies');
  assert.deepEqual(C.getCollectionGroupMembers('cat_bowtie_series').map((r) => r.slot), ['body', 'body', 'body', 'body'], 'bow ties on the body');
  assert.deepEqual(C.getCollectionGroupMembers(''), [], 'empty id');
  assert.equal(C.getCollectionGroupMeta('nope'), null, 'unknown group');
  assert.deepEqual(['pickerTitle', 'subTagLabel', 'unitPrice'].map((k) => C.getCollectionGroupMeta('ear_out_hood')[k]), ['选择露耳款式', '3 款露耳造型', 200], 'ear-out meta');
  assert.equal('subTagLabel' in C.getCollectionGroupMeta('animal_plush_hood'), false, 'plush hoods have no sub-tag');

  const rewards = [
    // item, milestone, shiny, rhythm, restaurant, requirement
    ['ocean_goggles', true, false, false, false, 20], ['mouse_pearl_shell', true, false, false, false, 60],
    ['chef_toque_hat', true, false, false, true, null], ['rhythm_beat_wings', true, false, true, false, null],
    ['kb_shiny_prismatic', true, true, false, false, null], ['bubble_rhythm_beat', true, false, true, false, null],
    ['kb_restaurant_izakaya', true, false, false, true, null], ['kb_xmas_holiday', false, false, false, false, null],
    ['star_clip', false, false, false, false, null], ['glasses', false, false, false, false, null], ['nope', false, false, false, false, null],
  ];
  for (const [id, milestone, shinyR, rhythmR, restaurantR, need] of rewards) {
    assert.equal(C.isMilestoneAccessory(id), milestone, `${id} milestone`);
    assert.equal(C.isShinyCollectionReward(id), shinyR, `${id} shiny`);
    assert.equal(C.isRhythmMilestoneReward(id), rhythmR, `${id} rhythm`);
    assert.equal(C.isRestaurantMilestoneReward(id), restaurantR, `${id} restaurant`);
    assert.equal(C.getMilestoneRequirement(id), need, `${id} requirement`);
  }
  assert.equal(C.isMilestoneAccessory({ obtainMethod: 'fishing_milestone' }), true, 'a row object');
  assert.equal(C.getMilestoneRequirement({ obtainMethod: 'fishing_milestone', milestoneCount: 0.5 }), 1, 'at least one');

  assert.equal(C.getKeyboardThemeById('kb_nope').id, 'kb_default', 'unlisted keyboard reads the default row');
  assert.equal(C.getKeyboardThemeById(7).id, 'kb_default', 'non-string id too');
  assert.equal(C.isValidKeyboardThemeId('kb_nope'), false, 'but is not valid');
  assert.equal(C.isValidKeyboardThemeId('kb_rhythm_vinyl'), true, 'listed keyboard');
  assert.equal(C.getKeyBubbleThemeById(null).id, 'bubble_default', 'bubble fall-back');
  assert.equal(C.isValidKeyBubbleThemeId('kb_default'), false, 'keyboards are not bubbles');
  assert.deepEqual([C.isFreeKeyboardTheme('kb_default'), C.isFreeKeyboardTheme('kb_xmas_holiday'), C.isFreeKeyBubbleTheme('bubble_default')], [true, false, true], 'free themes');
  assert.equal(C.getKeyBubbleThemeById('bubble_rhythm_beat').rhythmHint, '「喵呜音浪」累计 4 张谱面达 A 及以上（或通关全部 8 首曲目）自动解锁', 'rhythm hint');
  assert.equal(C.getKeyboardThemeById('kb_shiny_prismatic').shinyMilestoneCount, 100, 'shiny count');
  assert.deepEqual(C.getKeyboardThemeById('kb_rhythm_vinyl').previewColors, ['#211a26', '#ff6b6b', '#f5a623', '#38c996', '#4da6ff'], 'five-colour swatch');
});
