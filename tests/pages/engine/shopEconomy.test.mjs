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
