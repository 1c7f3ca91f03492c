// The shop state's counters and owned items, star earnings by source, milestone unlocks and rod ownership.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from '../../../frontend-dist/src/engine/shopEconomy.js';

test('sanitising: counters, owned ids and migrations', () => {
  const out = S.sanitizeShopState({
    version: 1, stars: 50, lifetimeStars: 10, actionProgress: 250, lifetimeKeystrokes: -3, lifetimeRhythmStars: 4.7,
    unlockedIds: ['classic', 'x'.repeat(49), 'spider_socks', 'vampire_cape', 'spider_socks', 5, 'rod_ocean'],
    equippedBySpecies: { cat: { head: 'chef_hat', face: null, body: null, wings: null, mouse: 'mouse_little_mouse' }, dragon: {} },
    accessoryColors: { 'cat:chef_hat': '#ffffff' }, bubbleScales: [1], equippedKeyboardId: ' kb_rhythm_vinyl ', extra: 1,
  });
  assert.deepEqual([out.version, out.stars, out.lifetimeStars, out.actionProgress, out.lifetimeKeystrokes, out.lifetimeRhythmStars], [3, 50, 50, 50, 0, 4]);
  assert.deepEqual(out.unlockedIds, ['spider_socks', 'spider_boots', 'rod_ocean', 'spider_socks_open']);
  assert.equal(out.equippedBySpecies.cat.head, null, 'a hamster hat nobody owns is taken off the cat');
  assert.equal(out.equippedBySpecies.frog.mouse, 'mouse_ladybug');
  assert.equal('dragon' in out.equippedBySpecies, false);
  assert.deepEqual([out.accessoryColors, out.bubbleScales, out.equippedKeyboardId], [{ 'cat:chef_hat': '#ffffff' }, {}, 'kb_default'], 'an unowned keyboard gives way');
  assert.equal('extra' in out, false);
  assert.deepEqual(Object.keys(out), Object.keys(S.createDefaultShopState()));
  assert.deepEqual(S.sanitizeShopState('x'), S.createDefaultShopState());
  assert.deepEqual(S.sanitizeShopState({ stars: 7 }).lifetimeStars, 7, 'lifetime defaults to the balance');
});

test('bonuses by source add to stars, lifetime and the source counter, with no cap', () => {
  const table = [
    [S.recordFishingBonus, 'lifetimeFishingStars'], [S.recordRestaurantBonus, 'lifetimeRestaurantStars'],
    [S.recordRhythmBonus, 'lifetimeRhythmStars'], [S.recordNotesBonus, 'lifetimeNotesStars'],
  ];
  for (const [fn, key] of table) {
    const r = fn({ stars: 5, lifetimeStars: 9 }, 500.9, 1234);
    assert.deepEqual([r.starsEarned, r.state.stars, r.state.lifetimeStars, r.state[key], r.state.updatedAt], [500, 505, 509, 500, 1234], key);
    const none = fn({ stars: 5, updatedAt: 7 }, -3, 1234);
    assert.deepEqual([none.starsEarned, none.state.stars, none.state.updatedAt], [0, 5, 7]);
  }
});

test('milestone unlocks take milestone items only, trimmed, once; rods are owned when free or bought', () => {
  const r = S.unlockMilestoneAccessories({ unlockedIds: ['ocean_goggles'] }, [' chef_toque_hat ', 'ocean_goggles', 'chef_hat', 'kb_restaurant_izakaya', 'chef_toque_hat'], 99);
  assert.deepEqual([r.changed, r.newlyUnlocked, r.state.unlockedIds, r.state.updatedAt],
    [true, ['chef_toque_hat', 'kb_restaurant_izakaya'], ['ocean_goggles', 'chef_toque_hat', 'kb_restaurant_izakaya'], 99]);
  const again = S.unlockRhythmMilestones(r.state, 'chef_toque_hat', 100);
  assert.deepEqual([again.changed, again.state.updatedAt], [false, 99]);
  assert.equal(S.unlockRestaurantMilestones, S.unlockMilestoneAccessories);
  assert.deepEqual(S.getOwnedFishingRodIds({ unlockedIds: ['rod_golden', 'rod_fake'] }), ['rod_bamboo', 'rod_golden']);
  const own = [['rod_bamboo', true], ['rod_golden', true], ['rod_ocean', false], ['rod_fake', false]];
  for (const [id, want] of own) assert.equal(S.isFishingRodOwned({ unlockedIds: ['rod_golden', 'rod_fake'] }, id), want, id);
});

test('earning from the pet: keystrokes carry into stars per 100, daydreams every 25 s, focus runs by minutes', () => {
  const base = { stars: 3, lifetimeStars: 5, actionProgress: 95, lifetimeKeystrokes: 10 };
  const keyRows = [
    ['key', 1, 3, 96, 0, 11], ['key', 5, 4, 0, 1, 15], ['key', 205.9, 6, 0, 3, 215], ['click', 50, 3, 95, 0, 10], ['key', 0, 3, 95, 0, 10],
    ['key', -4, 3, 95, 0, 10],
  ];
  for (const [kind, count, stars, progress, earned, keys] of keyRows) {
    const r = S.recordInteraction(base, kind, count, 1000);
    assert.deepEqual([r.state.stars, r.state.actionProgress, r.starsEarned], [stars, progress, earned], `${kind} ${count}`);
    assert.equal(r.state.lifetimeStars, 5 + earned);
    assert.equal(r.state.lifetimeKeystrokes, keys);
    assert.equal(r.state.updatedAt, keys === 10 ? 0 : 1000, 'nothing counted leaves updatedAt');
  }
  const pop = S.recordDaydreamPopBonus({ actionProgress: 92 }, 50_000);
  assert.deepEqual([pop.starsEarned, pop.progressAdded, pop.throttled, pop.state.actionProgress, pop.state.lastDaydreamPopBonusAt], [1, 10, false, 2, 50_000]);
  assert.equal(pop.state.lifetimeKeystrokes, 0);
  const again = S.recordDaydreamPopBonus(pop.state, 50_000 + 24_999);
  assert.deepEqual([again.throttled, again.starsEarned, again.state.actionProgress], [true, 0, 2]);
  assert.equal(S.recordDaydreamPopBonus(pop.state, 75_000).throttled, false);
  for (const [minutes, stars] of [[9.9, 0], [10, 8], [14, 8], [25, 20], [60, 48], [75, 60], [500, 60], ['x', 0]]) {
    assert.equal(S.computePomodoroStarBonus(minutes), stars, String(minutes));
  }
  const run = S.recordPomodoroBonus({ stars: 1, lifetimePomodoros: 2 }, 5, 7);
  assert.deepEqual([run.starsEarned, run.state.stars, run.state.lifetimePomodoros, run.state.updatedAt], [0, 1, 3, 7], 'a short run still counts');
  const asTime = S.recordPomodoroBonus({}, 1_700_000_000_000);
  assert.deepEqual([asTime.starsEarned, asTime.state.updatedAt], [20, 1_700_000_000_000], 'a time in the minutes place means 25 minutes');
  assert.equal(S.recordPomodoroBonus({}, { focusMinutes: 60, now: 3 }).starsEarned, 48);
});

test('joining two copies: more progress wins, counters never drop, owned items are all kept', () => {
  const rich = { lifetimeStars: 10, stars: 10, updatedAt: 5, lifetimeClicks: 1 };
  const owner = { lifetimeStars: 9, stars: 4, unlockedIds: ['wizard_hat'], updatedAt: 1, lifetimeClicks: 8,
    equippedBySpecies: { cat: { head: 'wizard_hat', face: null, body: null, wings: null, mouse: 'mouse_little_mouse' } } };
  for (const [a, b] of [[rich, owner], [owner, rich]]) {
    const j = S.reconcileShopStates(a, b);
    assert.deepEqual([j.stars, j.lifetimeStars, j.lifetimeClicks, j.updatedAt], [4, 10, 8, 5], 'the one with an item wins (900 + 500 > 1000)');
    assert.equal(j.equippedBySpecies.cat.head, 'wizard_hat');
  }
  const tieA = { stars: 2, lifetimeStars: 2, updatedAt: 9 };
  const tieB = { stars: 1, lifetimeStars: 2, updatedAt: 9, unlockedIds: [] };
  assert.equal(S.reconcileShopStates(tieA, tieB).stars, 2, 'equal scores: the first wins when not older');
  assert.equal(S.reconcileShopStates(tieB, { ...tieA, updatedAt: 10 }).stars, 2);
  const both = S.reconcileShopStates({ unlockedIds: ['a1', 'b2'] }, { unlockedIds: ['b2', 'c3'] });
  assert.deepEqual(both.unlockedIds.slice().sort(), ['a1', 'b2', 'c3']);
  const styled = S.reconcileShopStates(
    { lifetimeStars: 50, updatedAt: 1, accessoryColors: { star_clip: '#111111', moon_pin: '#222222' } },
    { lifetimeStars: 1, updatedAt: 2, accessoryColors: { 'cat:star_clip': '#333333' } },
  );
  assert.deepEqual(styled.accessoryColors, { moon_pin: '#222222', 'cat:star_clip': '#333333' }, 'a newer loser styles per species; the bare entry goes');
  assert.deepEqual(S.reconcileShopStates({}, {}), S.createDefaultShopState());
  assert.deepEqual(S.reconcileShopStates(null, 5), S.createDefaultShopState());
  assert.equal(S.reconcileShopStates(null, { stars: 3 }).stars, 3);
});

test('a synced state keeps what this device did since its last save', () => {
  const baseline = { lifetimeStars: 20, spentStars: 5, lifetimeKeystrokes: 1000 };
  const live = { stars: 16, lifetimeStars: 21, actionProgress: 37, lifetimeKeystrokes: 1120, unlockedIds: ['wizard_hat'], lifetimeClicks: 40,
    equippedBySpecies: { cat: { head: 'wizard_hat', face: null, body: null, wings: null, mouse: 'mouse_little_mouse' } } };
  const synced = { stars: 30, lifetimeStars: 40, actionProgress: 80, lifetimeKeystrokes: 3000, lifetimeClicks: 10, updatedAt: 77 };
  const kept = S.applyCloudSyncedShopState(synced, live, baseline, { preserveInMemoryDeltas: true, preserveLocalCosmetics: true });
  assert.deepEqual([kept.state.stars, kept.state.lifetimeStars, kept.state.lifetimeKeystrokes, kept.state.actionProgress], [31, 41, 3120, 37]);
  assert.deepEqual([kept.state.unlockedIds, kept.state.lifetimeClicks, kept.state.updatedAt], [['wizard_hat'], 40, 77]);
  assert.equal(kept.state.equippedBySpecies.cat.head, 'wizard_hat');
  assert.equal(kept.diskBaseline.stars, 30);
  const spent = S.applyCloudSyncedShopState(synced, { ...live, stars: 1, lifetimeStars: 20, lifetimeKeystrokes: 1000 }, baseline, { preserveInMemoryDeltas: true });
  assert.equal(spent.state.stars, 16, 'a price paid here and not yet saved stays paid');
  assert.equal(spent.state.actionProgress, 80, 'no earning: the synced progress stays');
  assert.equal(spent.state.equippedBySpecies.cat.head, 'classic', 'without keeping the look the synced outfit replaces it');
  assert.equal(S.applyCloudSyncedShopState(synced, live, baseline).state.stars, 30, 'without replay the synced totals stand');
  assert.deepEqual(S.shopSaveBaseline({ stars: 4, lifetimeStars: 9, lifetimeKeystrokes: 12 }), { lifetimeStars: 9, spentStars: 5, lifetimeKeystrokes: 12 });
});

// --- Outfits, styles and spending ---

const DEC_10 = new Date(2026, 11, 10, 12).getTime();
const JAN_2 = new Date(2027, 0, 2, 12).getTime();

test('stored outfits and styles are normalised against what is owned', () => {
  const out = S.sanitizeShopState({
    version: 3, unlockedIds: ['cool_shades', 'butterfly_wings', 'plush_hood_fluffy_bear', 'kb_xmas_holiday'],
    equippedBySpecies: {
      cat: { head: 'cool_shades' }, frog: { body: 'butterfly_wings', head: 'wizard_hat' }, corgi: 'glasses', spider: 'mouse_spider',
      hamster: { head: 'angel_wings', mouse: 'mouse_classic' }, sheep: 42, capybara: { head: 'plush_hood_fluffy_bear' },
    },
    sceneOutfitsBySpecies: { cat: { focus: { head: 'glasses' }, party: { head: 'classic' } }, frog: { music: 'x' }, dragon: { focus: {} } },
    accessoryColors: { 'cat:star_clip': ' #AABBCC ', 'bad:star_clip': '#000000', 'cat:party:star_clip': '#000000', __proto__x: 1,
      'cat:focus:glasses': 'red', spider_boots: '#020202', vampire_cape: '#010101' },
    accessoryScales: { 'cat:star_clip': 1.02, 'frog:star_clip': 0.61, 'corgi:star_clip': 1.234, glasses: 'big',
      'capybara:plush_hood_fluffy_bear': 1.1, 'capybara:plush_hood_bear': 0.9 },
    equippedKeyboardId: 'kb_xmas_holiday', equippedBubbleId: 'bubble_xmas_holiday', bubbleScales: { bubble_default: 1.456, bubble_x: 1, bubble_xmas_holiday: 'auto' },
  });
  const e = out.equippedBySpecies;
  assert.deepEqual(e.cat, { head: null, face: 'cool_shades', body: null, wings: null, mouse: 'mouse_little_mouse' }, 'a face item stored as head moves to the face');
  assert.deepEqual(e.frog, { head: null, face: null, body: null, wings: 'butterfly_wings', mouse: 'mouse_ladybug' }, 'wings stored as body move; an unowned hat goes');
  assert.deepEqual(e.corgi, { head: 'glasses', face: null, body: 'corgi_scarf', wings: null, mouse: 'mouse_bone' });
  assert.deepEqual(e.spider, { head: 'classic', face: null, body: null, wings: null, mouse: 'mouse_spider' }, 'a single mouse keeps the classic head');
  assert.deepEqual(e.hamster, { head: null, face: null, body: null, wings: null, mouse: 'mouse_classic' });
  assert.deepEqual(e.sheep, { head: 'classic', face: null, body: null, wings: null, mouse: 'mouse_cloud' });
  assert.equal(e.capybara.head, 'plush_hood_bear');
  assert.deepEqual(out.unlockedIds, ['cool_shades', 'butterfly_wings', 'plush_hood_bear', 'kb_xmas_holiday']);
  assert.deepEqual(out.accessoryMaterials, { 'capybara:plush_hood_bear': 'lambswool', plush_hood_bear: 'lambswool' }, 'fluffy hoods become lambswool');
  assert.deepEqual(Object.keys(out.sceneOutfitsBySpecies), ['cat']);
  assert.deepEqual(Object.keys(out.sceneOutfitsBySpecies.cat), ['focus']);
  assert.deepEqual(out.accessoryColors, { 'cat:star_clip': '#aabbcc', spider_boots: '#020202' }, 'a legacy key loses to the current one');
  assert.deepEqual(out.accessoryScales, { 'frog:star_clip': 0.7, 'corgi:star_clip': 1.25, 'capybara:plush_hood_bear': 1.1 }, 'the stored head\'s own key wins');
  assert.deepEqual([out.equippedKeyboardId, out.equippedBubbleId, out.bubbleScales], ['kb_xmas_holiday', 'bubble_default', { bubble_default: 1.46 }]);
  assert.equal(S.sanitizeShopState(out), out, 'a state the module made is taken as it is');
  const changed = { ...out, stars: -5 };
  assert.equal(S.sanitizeShopState(changed).stars, 0, 'a changed copy is normalised again');
  out.unlockedIds.push('x');
  assert.notEqual(S.sanitizeShopState(out), out, 'a grown owned list counts as a change');
});

test('an older state: scene outfits get their own copies of the normal styles, spider socks grant the open pair', () => {
  const v2 = S.sanitizeShopState({
    version: 1, unlockedIds: ['star_clip', 'spider_socks'],
    equippedBySpecies: { cat: { head: 'star_clip' } }, sceneOutfitsBySpecies: { cat: { focus: { head: 'star_clip' } } },
    accessoryColors: { 'cat:star_clip': '#112233', 'cat:focus:star_clip': '#445566' }, accessoryScales: { star_clip: 1.2 },
  });
  assert.deepEqual(v2.accessoryColors, { 'cat:star_clip': '#112233', 'cat:focus:star_clip': '#445566' }, 'a scene value stays');
  assert.deepEqual(v2.accessoryScales, { star_clip: 1.2, 'cat:focus:star_clip': 1.2 });
  assert.ok(v2.unlockedIds.includes('spider_socks_open'));
  assert.equal(S.migrateShopState(5), null);
});

test('redeeming an accessory: checks in order, the price paid, the item worn on the resolved species and scene', () => {
  const rich = { stars: 500, lifetimeStars: 600, unlockedIds: ['star_clip', 'ocean_goggles'] };
  const refused = [
    ['glasses', {}, 'not_found'], ['nope', {}, 'not_found'], ['ocean_goggles', {}, 'milestone_only'], ['star_clip', {}, 'already_owned'],
    ['xmas_santa_hat', { now: JAN_2 }, 'limited_expired'], ['xmas_santa_hat', { now: new Date(2026, 10, 30, 23, 59, 59, 999).getTime() }, 'limited_unavailable'],
  ];
  for (const [id, opts, reason] of refused) {
    const r = S.redeemAccessory(rich, id, { now: DEC_10, ...opts });
    assert.deepEqual([r.ok, r.reason, r.state.stars, r.state.unlockedIds], [false, reason, 500, ['star_clip', 'ocean_goggles']], id);
  }
  const short = S.redeemAccessory({ stars: 149 }, 'painter_beret', { now: DEC_10 });
  assert.deepEqual([short.reason, short.missing, short.state.stars], ['insufficient_stars', 1, 149]);
  const paid = S.redeemAccessory({ stars: 150, lifetimeStars: 150 }, 'painter_beret', { targetSpecies: 'frog', now: 77 });
  assert.deepEqual([paid.ok, paid.state.stars, paid.state.lifetimeStars, paid.state.unlockedIds, paid.state.updatedAt], [true, 0, 150, ['painter_beret'], 77]);
  assert.deepEqual([paid.slot, paid.equipped, paid.equippedSpecies, paid.resolvedSpecies, paid.scene], ['head', true, 'frog', 'frog', 'normal']);
  assert.equal(paid.state.equippedBySpecies.frog.head, 'painter_beret');
  const cape = S.redeemAccessory(rich, 'star_cape', { targetSpecies: 'spider', now: DEC_10 });
  assert.deepEqual([cape.resolvedSpecies, cape.state.equippedBySpecies.cat.body], ['cat', 'star_cape'], 'a species outside the list takes its first');
  const focus = S.redeemAccessory({ stars: 80, unlockedIds: ['star_clip'], equippedBySpecies: { cat: { head: 'star_clip' } }, accessoryColors: { 'cat:star_clip': '#abcdef' } },
    'cool_shades', { targetScene: 'focus', now: DEC_10 });
  assert.deepEqual(focus.state.sceneOutfitsBySpecies.cat.focus, { head: 'star_clip', face: 'cool_shades', body: null, wings: null, mouse: 'mouse_little_mouse' });
  assert.equal(focus.state.equippedBySpecies.cat.face, null, 'the normal outfit is untouched');
  assert.equal(focus.state.accessoryColors['cat:focus:star_clip'], '#abcdef', 'the new scene outfit is seeded with the normal styles');
  const kept = S.redeemAccessory(rich, 'cool_shades', { autoEquip: false, now: DEC_10 });
  assert.deepEqual([kept.equipped, kept.equippedSpecies, kept.state.equippedBySpecies.cat.face, kept.state.stars], [false, null, null, 420]);
  for (const at of [new Date(2026, 11, 1).getTime(), new Date(2026, 11, 31, 23, 59, 59, 999).getTime()]) {
    assert.equal(S.redeemAccessory(rich, 'xmas_santa_hat', { now: at }).ok, true, 'both ends of the season count');
  }
});

test('equipping and unequipping per scene', () => {
  const st = { unlockedIds: ['wizard_hat', 'mouse_bone'] };
  const refused = [
    [['dragon', 'classic'], 'invalid_species'], [['frog', 'wizard_hat'], 'incompatible_species'], [['cat', 'nope'], 'incompatible_species'],
    [['cat', 'painter_beret'], 'not_owned'],
  ];
  for (const [[species, id], reason] of refused) {
    const r = S.equipAccessoryForScene(st, species, id, 'normal', { now: 5 });
    assert.deepEqual([r.ok, r.reason, r.state.updatedAt], [false, reason, 0], `${species} ${id}`);
  }
  const hat = S.equipAccessoryForScene(st, 'cat', 'wizard_hat', 'party', { now: 5 });
  assert.deepEqual([hat.ok, hat.slot, hat.scene, hat.state.equippedBySpecies.cat.head, hat.state.updatedAt], [true, 'head', 'normal', 'wizard_hat', 5]);
  const music = S.equipAccessoryForSpecies(hat.state, 'corgi', 'mouse_bone', { scene: 'music', now: 6 });
  assert.equal(music.state.sceneOutfitsBySpecies.corgi.music.mouse, 'mouse_bone');
  assert.equal(S.getEquippedSlotsForScene(music.state, 'corgi', 'music').mouse, 'mouse_bone');
  assert.equal(S.getEquippedSlotsForScene(music.state, 'corgi', 'focus').head, 'classic', 'a scene without its own outfit follows the normal one');
  const bare = S.unequipAccessorySlotForScene(hat.state, 'cat', 'head');
  assert.equal(bare.state.equippedBySpecies.cat.head, null);
  const mouse = S.unequipAccessorySlotForSpecies(S.equipAccessoryForScene(st, 'cat', 'mouse_bone').state, 'cat', 'mouse', { scene: 'focus' });
  assert.deepEqual([mouse.state.equippedBySpecies.cat.mouse, mouse.state.sceneOutfitsBySpecies.cat.focus.mouse], ['mouse_bone', 'mouse_little_mouse']);
  assert.equal(S.unequipAccessorySlotForScene(st, 'cat', 'tail').reason, 'invalid_slot');
  assert.equal(S.unequipAccessorySlotForScene(st, 'x', 'head').reason, 'invalid_species');
  assert.equal(S.resolveActiveOutfitScene({ state: music.state, species: 'corgi', focusActive: true, musicActive: true }), 'music');
  assert.equal(S.resolveActiveOutfitScene({ state: music.state, species: 'corgi', focusActive: true }), 'normal');
});

test('styles: values checked, written per species and scene, bare keys pushed down, resets delete', () => {
  const base = { accessoryColors: { star_clip: '#f6c344' } };
  const frog = S.setAccessoryColor(base, 'star_clip', ' #A1B2C3 ', { species: 'frog', now: 9 });
  assert.equal(frog.ok, true);
  const colours = frog.state.accessoryColors;
  assert.equal(colours.star_clip, undefined, 'the bare key is gone');
  assert.equal(colours['frog:star_clip'], '#a1b2c3');
  for (const other of ['cat', 'spider', 'sheep']) assert.equal(colours[`${other}:star_clip`], '#f6c344', other);
  assert.equal(S.getAccessoryColor(frog.state, 'star_clip', 'cat'), '#f6c344');
  const refused = [
    [S.setAccessoryColor, 'nope', '#ffffff', {}, 'invalid_accessory'], [S.setAccessoryMaterial, 'star_clip', 'fur', {}, 'invalid_accessory'],
    [S.setAccessoryColor, 'star_clip', '#ffffff', { species: 'dragon' }, 'invalid_species'], [S.setAccessoryColor, 'star_clip', 'red', 'cat', 'invalid_color'],
    [S.setAccessoryScale, 'star_clip', '1.1', 'cat', 'invalid_scale'],
  ];
  for (const [fn, id, value, opts, reason] of refused) {
    const r = fn(frog.state, id, value, opts);
    assert.deepEqual([r.ok, r.reason, r.state.accessoryColors], [false, reason, colours], `${id} ${value}`);
  }
  const sizes = [[1.02, 1, undefined], [0.61, 0.7, 0.7], [1.234, 1.25, 1.25], ['default', 1, undefined]];
  for (const [value, scale, stored] of sizes) {
    const r = S.setAccessoryScale({ accessoryScales: { 'cat:star_clip': 1.1 } }, 'star_clip', value, 'cat');
    assert.deepEqual([r.scale, r.state.accessoryScales['cat:star_clip']], [scale, stored], String(value));
  }
  const hood = S.setAccessoryMaterial({}, 'plush_hood_bear', ' FUR ', { species: 'cat', scene: 'focus', now: 3 });
  assert.deepEqual([hood.material, hood.scene, hood.state.accessoryMaterials], ['fur', 'focus', { 'cat:focus:plush_hood_bear': 'fur' }]);
  assert.ok(hood.state.sceneOutfitsBySpecies.cat.focus, 'a scene style creates the scene outfit');
  assert.equal(S.getAccessoryMaterial(hood.state, 'plush_hood_bear', 'cat', 'focus'), 'fur');
  assert.equal(S.getAccessoryMaterial(hood.state, 'plush_hood_bear', 'cat'), 'classic');
  const sceneRead = S.getAccessoryColor({ accessoryColors: { 'cat:star_clip': '#111111' }, sceneOutfitsBySpecies: { cat: { focus: {} } } }, 'star_clip', 'cat', 'focus');
  assert.equal(sceneRead, null, 'a customised scene never falls back to the normal styles');
  const reset = S.setAccessoryColor(frog.state, 'star_clip', 'default', 'frog');
  assert.equal(Object.hasOwn(reset.state.accessoryColors, 'frog:star_clip'), false);
});

test('scene outfit actions: copy the normal outfit, or follow it again', () => {
  const st = { unlockedIds: ['wizard_hat'], equippedBySpecies: { cat: { head: 'wizard_hat' } }, accessoryColors: { 'cat:wizard_hat': '#222222', 'cat:focus:old': '#333333' },
    sceneOutfitsBySpecies: { cat: { focus: { head: 'classic' } } } };
  const copied = S.copyNormalOutfitToScene(st, 'cat', 'focus', { now: 4 });
  assert.deepEqual([copied.state.sceneOutfitsBySpecies.cat.focus.head, copied.state.accessoryColors],
    ['wizard_hat', { 'cat:wizard_hat': '#222222', 'cat:focus:wizard_hat': '#222222' }]);
  const cleared = S.clearSceneOutfitOverride(copied.state, 'cat', 'focus');
  assert.deepEqual([cleared.state.sceneOutfitsBySpecies, cleared.state.accessoryColors], [{}, { 'cat:wizard_hat': '#222222' }]);
  for (const [species, scene] of [['cat', 'normal'], ['dragon', 'focus']]) assert.equal(S.copyNormalOutfitToScene(st, species, scene).reason, 'invalid_target');
});

test('keyboard and key-bubble themes: owned or free, a custom keyboard as it is, the worn one unchanged', () => {
  const rows = [
    [S.equipKeyboardTheme, 'kb_rhythm_vinyl', [true, true, 'kb_rhythm_vinyl']], [S.equipKeyboardTheme, 'kb_xmas_holiday', [false, undefined, 'kb_default']],
    [S.equipKeyboardTheme, 'custom_kb:abc', [true, true, 'custom_kb:abc']], [S.equipKeyboardTheme, 'whatever', [true, false, 'kb_default']],
    [S.equipKeyBubbleTheme, 'bubble_rhythm_beat', [true, true, 'bubble_rhythm_beat']], [S.equipKeyBubbleTheme, 'bubble_shiny_prismatic', [false, undefined, 'bubble_default']],
  ];
  for (const [fn, id, [ok, changed, worn]] of rows) {
    const r = fn({ unlockedIds: ['kb_rhythm_vinyl', 'bubble_rhythm_beat'], updatedAt: 3 }, id, { now: 8 });
    const field = fn === S.equipKeyboardTheme ? 'equippedKeyboardId' : 'equippedBubbleId';
    assert.deepEqual([r.ok, r.changed, r.state[field], r.state.updatedAt], [ok, changed, worn, changed ? 8 : 3], id);
  }
  assert.equal(S.getKeyBubbleScale({ bubbleScales: { bubble_default: 1.234 } }), 1.23);
  assert.equal(S.getKeyBubbleScale({}), null);
});

test('rods and themes bought with stars: checks in order, the price paid, themes worn unless told not to', () => {
  const st = { stars: 200, unlockedIds: ['kb_rhythm_vinyl', 'rod_ocean'] };
  const rows = [
    [() => S.redeemFishingRod(st, 'rod_fake'), 'invalid_rod'], [() => S.redeemFishingRod(st, 'rod_ocean'), 'already_owned'],
    [() => S.redeemFishingRod(st, 'rod_bamboo'), 'already_owned'], [() => S.redeemFishingRod(st, 'rod_golden'), 'insufficient_stars'],
    [() => S.redeemKeyboardTheme(st, 'kb_nope'), 'invalid_keyboard_theme'], [() => S.redeemKeyboardTheme(st, 'kb_rhythm_vinyl'), 'already_owned'],
    [() => S.redeemKeyboardTheme(st, 'kb_shiny_prismatic'), 'milestone_only'], [() => S.redeemKeyboardTheme(st, 'kb_xmas_holiday', { now: JAN_2 }), 'season_unavailable'],
    [() => S.redeemKeyboardTheme({ stars: 179 }, 'kb_xmas_holiday', { now: DEC_10 }), 'insufficient_stars'],
    [() => S.redeemKeyBubbleTheme(st, 'bubble_default'), 'already_owned'], [() => S.redeemKeyBubbleTheme(st, 'x'), 'invalid_bubble_theme'],
  ];
  for (const [run, reason] of rows) {
    const r = run();
    assert.deepEqual([r.ok, r.reason], [false, reason], reason);
    assert.ok(r.state.stars === 200 || r.state.stars === 179, 'no star is spent');
  }
  const rod = S.redeemFishingRod({ stars: 300 }, 'rod_amethyst', { now: 4 });
  assert.deepEqual([rod.ok, rod.spent, rod.stars, rod.state.unlockedIds, rod.state.lifetimeStars], [true, 280, 20, ['rod_amethyst'], 300]);
  const kb = S.redeemKeyboardTheme({ stars: 200 }, 'kb_xmas_holiday', { now: DEC_10 });
  assert.deepEqual([kb.ok, kb.spent, kb.stars, kb.state.equippedKeyboardId], [true, 180, 20, 'kb_xmas_holiday']);
  const quiet = S.redeemKeyboardTheme({ stars: 200 }, 'kb_xmas_holiday', { now: DEC_10, autoEquip: false });
  assert.equal(quiet.state.equippedKeyboardId, 'kb_default');
  const bubble = S.redeemKeyBubbleTheme({ stars: 200, bubbleScales: { bubble_xmas_holiday: 1.2 } }, 'bubble_xmas_holiday', { now: DEC_10, scale: 0.8 });
  assert.deepEqual([bubble.stars, bubble.state.equippedBubbleId, bubble.state.bubbleScales], [80, 'bubble_xmas_holiday', { bubble_xmas_holiday: 0.8 }]);
  const sized = [[1.456, 1.46], ['auto', null], [true, null]];
  for (const [scale, want] of sized) {
    const r = S.setKeyBubbleScale({ bubbleScales: { bubble_default: 1.2 } }, 'bubble_default', scale, 5);
    assert.deepEqual([r.ok, r.scale, r.state.bubbleScales.bubble_default ?? null], [true, want, want], String(scale));
  }
  assert.equal(S.setKeyBubbleScale({}, 'bubble_xmas_holiday', 1).reason, 'not_owned');
});

test('owned ids the catalogue does not know are kept up to a bound, so an imported copy stays storable', () => {
  const unknown = Array.from({ length: 20000 }, (_, i) => `future_item_${i}`);
  const known = ['star_clip', 'kb_xmas_holiday', 'bubble_rhythm_beat', 'rod_golden', 'mouse_cloud'];
  const raw = { version: 3, stars: 5, unlockedIds: [...unknown.slice(0, 10), ...known.slice(0, 2), ...unknown.slice(10), ...known.slice(2)] };
  const out = S.sanitizeShopState(raw);
  assert.deepEqual(out.unlockedIds.filter((id) => known.includes(id)), known, 'every catalogue id kept, in order');
  assert.deepEqual(out.unlockedIds.filter((id) => !known.includes(id)), unknown.slice(0, S.MAX_UNKNOWN_OWNED_IDS), 'the first 64 unknown ids kept');
  assert.equal(S.MAX_UNKNOWN_OWNED_IDS, 64);
  assert.ok(JSON.stringify(out).length < 16384, `normalised state is small (${JSON.stringify(out).length} bytes)`);
  assert.deepEqual(S.sanitizeShopState(JSON.parse(JSON.stringify(out))).unlockedIds, out.unlockedIds, 'normalising again keeps them');

  const a = S.sanitizeShopState({ version: 3, lifetimeStars: 9, unlockedIds: unknown.slice(0, 60) });
  const b = S.sanitizeShopState({ version: 3, lifetimeStars: 1, unlockedIds: [...unknown.slice(100, 140), 'cool_shades'] });
  const joined = S.reconcileShopStates(a, b).unlockedIds;
  assert.equal(joined.length, 65, 'a join keeps 64 unknown ids and the known one');
  assert.ok(joined.includes('cool_shades'), 'the known id of the loser survives the bound');
  const synced = S.applyCloudSyncedShopState(b, a, null).state.unlockedIds;
  assert.equal(synced.filter((id) => id.startsWith('future_')).length, 64, 'a synced state too');
});
