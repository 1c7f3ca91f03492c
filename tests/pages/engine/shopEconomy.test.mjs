// The shop state's counters and owned items, star earnings by source, milestone unlocks and rod ownership.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from '../../../frontend-dist/src/engine/shopEconomy.js';

test('sanitising: counters, owned ids and migrations; cosmetics carried as stored', () => {
  const out = S.sanitizeShopState({
    version: 1, stars: 50, lifetimeStars: 10, actionProgress: 250, lifetimeKeystrokes: -3, lifetimeRhythmStars: 4.7,
    unlockedIds: ['classic', 'x'.repeat(49), 'spider_socks', 'vampire_cape', 'spider_socks', 5, 'rod_ocean'],
    equippedBySpecies: { cat: { head: 'chef_hat', face: null, body: null, wings: null, mouse: 'mouse_little_mouse' }, dragon: {} },
    accessoryColors: { 'cat:chef_hat': '#ffffff' }, bubbleScales: [1], equippedKeyboardId: ' kb_rhythm_vinyl ', extra: 1,
  });
  assert.deepEqual([out.version, out.stars, out.lifetimeStars, out.actionProgress, out.lifetimeKeystrokes, out.lifetimeRhythmStars], [3, 50, 50, 50, 0, 4]);
  assert.deepEqual(out.unlockedIds, ['spider_socks', 'spider_boots', 'rod_ocean', 'spider_socks_open']);
  assert.equal(out.equippedBySpecies.cat.head, 'chef_hat');
  assert.equal(out.equippedBySpecies.frog.mouse, 'mouse_ladybug');
  assert.equal('dragon' in out.equippedBySpecies, false);
  assert.deepEqual([out.accessoryColors, out.bubbleScales, out.equippedKeyboardId], [{ 'cat:chef_hat': '#ffffff' }, {}, 'kb_rhythm_vinyl']);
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
  const owner = { lifetimeStars: 9, stars: 4, unlockedIds: ['chef_hat'], updatedAt: 1, lifetimeClicks: 8,
    equippedBySpecies: { cat: { head: 'chef_hat', face: null, body: null, wings: null, mouse: 'mouse_little_mouse' } } };
  for (const [a, b] of [[rich, owner], [owner, rich]]) {
    const j = S.reconcileShopStates(a, b);
    assert.deepEqual([j.stars, j.lifetimeStars, j.lifetimeClicks, j.updatedAt], [4, 10, 8, 5], 'the one with an item wins (900 + 500 > 1000)');
    assert.equal(j.equippedBySpecies.cat.head, 'chef_hat');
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
  const live = { stars: 16, lifetimeStars: 21, actionProgress: 37, lifetimeKeystrokes: 1120, unlockedIds: ['chef_hat'], lifetimeClicks: 40,
    equippedBySpecies: { cat: { head: 'chef_hat', face: null, body: null, wings: null, mouse: 'mouse_little_mouse' } } };
  const synced = { stars: 30, lifetimeStars: 40, actionProgress: 80, lifetimeKeystrokes: 3000, lifetimeClicks: 10, updatedAt: 77 };
  const kept = S.applyCloudSyncedShopState(synced, live, baseline, { preserveInMemoryDeltas: true, preserveLocalCosmetics: true });
  assert.deepEqual([kept.state.stars, kept.state.lifetimeStars, kept.state.lifetimeKeystrokes, kept.state.actionProgress], [31, 41, 3120, 37]);
  assert.deepEqual([kept.state.unlockedIds, kept.state.lifetimeClicks, kept.state.updatedAt], [['chef_hat'], 40, 77]);
  assert.equal(kept.state.equippedBySpecies.cat.head, 'chef_hat');
  assert.equal(kept.diskBaseline.stars, 30);
  const spent = S.applyCloudSyncedShopState(synced, { ...live, stars: 1, lifetimeStars: 20, lifetimeKeystrokes: 1000 }, baseline, { preserveInMemoryDeltas: true });
  assert.equal(spent.state.stars, 16, 'a price paid here and not yet saved stays paid');
  assert.equal(spent.state.actionProgress, 80, 'no earning: the synced progress stays');
  assert.equal(spent.state.equippedBySpecies.cat.head, 'classic', 'without keeping the look the synced outfit replaces it');
  assert.equal(S.applyCloudSyncedShopState(synced, live, baseline).state.stars, 30, 'without replay the synced totals stand');
  assert.deepEqual(S.shopSaveBaseline({ stars: 4, lifetimeStars: 9, lifetimeKeystrokes: 12 }), { lifetimeStars: 9, spentStars: 5, lifetimeKeystrokes: 12 });
});
