// The pet window's minigame hub on a recording context: who may send what, catch and reward bookings,
// preference and workshop replays, scale events, and idle fishing on mocked timers.
import '../quietMockTimers.mjs';
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { registerMinigameIpcHandlers, toSafeNonNegInt } from '../../../frontend-dist/src/desktop/minigameIpcHandlers.js';
import { createDefaultFishingState, sanitizeFishingState } from '../../../frontend-dist/src/engine/fishingStore.js';
import { createDefaultShopState } from '../../../frontend-dist/src/engine/shopEconomy.js';
import { FISH_SPECIES, DAILY_FISHING_STAR_CAP, FIRST_DISCOVERY_BONUS_STARS, getRarityMeta } from '../../../frontend-dist/src/engine/fishingCatalog.js';
import { recordCatch } from '../../../frontend-dist/src/engine/fishingOps.js';

const NOW = new Date(2025, 3, 2, 12, 0).getTime();

// A context that keeps the live records and writes down every call by name.
async function hub({ fishing = {}, shop = {}, windows = { fishing: false }, config = {} } = {}) {
  const calls = [];
  const listeners = new Map();
  const emitted = [];
  const live = { fishing: sanitizeFishingState({ ...createDefaultFishingState(), ...fishing }), shop: { ...createDefaultShopState(), ...shop } };
  const note = (name) => (...args) => { calls.push([name, ...args]); };
  const ctx = {
    getConfig: () => config,
    getShopState: () => live.shop,
    setShopState: (s) => { live.shop = s; },
    getFishingState: () => live.fishing,
    setFishingState: (s, dirty) => { live.fishing = s; calls.push(['setFishingState', dirty]); },
    getRenderer: () => ({ spawnStarFloat: note('spawnStarFloat') }),
    getEdgeDockState: () => ({ docked: false }),
    getActiveSecondaryWindows: () => windows,
    isPetMutedByFishing: () => false,
    listen: async (name, fn) => { listeners.set(name, fn); return () => {}; },
    emitTo: async (target, name, payload) => { emitted.push([target, name, payload]); },
  };
  for (const name of ['applyConfigPatch', 'saveFishingStateNow', 'saveShopStateNow', 'renderDesktopStarBadge', 'broadcastShopToFishingWindows',
    'broadcastFishingUpdate', 'broadcastState', 'syncTrayMenuStateIfNeeded', 'recordActivityEcosystem', 'showDesktopHotkeyToast',
    'mirrorRestaurantStateLocal', 'mirrorRhythmStateLocal', 'scheduleMinigameCloudSync']) ctx[name] = note(name);
  const api = await registerMinigameIpcHandlers(ctx);
  const send = (name, payload, source) => listeners.get(name)({ event: name, payload, source });
  const named = (name) => calls.filter((c) => c[0] === name);
  return { api, send, live, calls, named, emitted, listeners, windows };
}

test('events are subscribed in order and taken only from their owner windows', async () => {
  const h = await hub();
  assert.deepEqual([...h.listeners.keys()], ['fishing-scale-update', 'restaurant-scale-update', 'rhythm-scale-changed', 'fishing-catch-commit',
    'fishing-escape-commit', 'restaurant-rewards-commit', 'rhythm-rewards-commit', 'restaurant-state-updated',
    'rhythm-state-updated', 'fishing-pref-update', 'fishing-workshop-action']);
  const warn = mock.method(console, 'warn', () => {});
  try {
    const refused = [
      ['rhythm-rewards-commit', { starsEarned: 9 }, 'aquarium'], ['restaurant-rewards-commit', { starsEarned: 9 }, 'rhythm'],
      ['fishing-catch-commit', { speciesId: FISH_SPECIES[0].id }, 'aquarium'], ['fishing-workshop-action', { action: 'exchange_all' }, 'shop'],
      ['fishing-pref-update', { idleMode: true }, 'shop'], ['restaurant-state-updated', {}, null], ['rhythm-rewards-commit', { starsEarned: 1 }, undefined],
    ];
    for (const [name, payload, source] of refused) h.send(name, payload, source);
    assert.equal(h.live.shop.stars, 0);
    assert.equal(h.live.fishing.totalCatches, 0);
    assert.equal(h.live.fishing.idleMode, false);
    assert.deepEqual(h.calls, [], 'nothing booked, saved or broadcast');
    assert.ok(warn.mock.calls.some((c) => /rhythm-rewards-commit.*aquarium/.test(c.arguments[0])));
  } finally {
    warn.mock.restore();
  }
  h.send('fishing-pref-update', { equippedRodId: 'rod_bamboo', idleMode: true }, 'shop');
  assert.equal(h.live.fishing.idleMode, false, 'the shop may only choose the rod');
});

test('reward commits: "3" grants 3; -2 with no ids nothing; ids unlock milestone items only, once', async () => {
  const h = await hub();
  h.send('restaurant-rewards-commit', { starsEarned: '3', now: NOW }, 'restaurant');
  assert.deepEqual([h.live.shop.stars, h.live.shop.lifetimeStars, h.live.shop.lifetimeRestaurantStars, h.live.shop.updatedAt], [3, 3, 3, NOW]);
  assert.deepEqual(h.named('saveShopStateNow').at(-1), ['saveShopStateNow', false, { passive: false }]);
  assert.deepEqual(h.named('spawnStarFloat').at(-1), ['spawnStarFloat', 3]);
  const before = h.calls.length;
  h.send('restaurant-rewards-commit', { starsEarned: -2 }, 'restaurant');
  assert.equal(h.calls.length, before);
  h.send('rhythm-rewards-commit', { starsEarned: 25, rewardIds: ['bubble_rhythm_beat', 'chef_hat', ' rhythm_neon_visor '], now: NOW }, 'rhythm');
  assert.deepEqual([h.live.shop.stars, h.live.shop.lifetimeRhythmStars], [28, 25]);
  assert.deepEqual(h.live.shop.unlockedIds, ['bubble_rhythm_beat', 'rhythm_neon_visor'], 'a priced item is not given away');
  h.send('rhythm-rewards-commit', { starsEarned: 0, rewardIds: ['bubble_rhythm_beat'] }, 'rhythm');
  assert.equal(h.live.shop.unlockedIds.length, 2);
  const table = [['3', 3], [' 7 ', 7], [2.9, 2], [-1, 0], ['x', 0], [NaN, 0], [Infinity, 0]];
  for (const [v, want] of table) assert.equal(toSafeNonNegInt(v, 0), want, String(v));
});

test('a restaurant commit counts its dishes and the stars it was granted in the day\'s activity, once', async () => {
  const cases = [
    // name, payload, activity booked, stars granted, shop saves
    ['a dish with stars', { starsEarned: 4, rewardIds: [], dishesServed: 1 }, [['dish', 1], ['stars', 4]], 4, 1],
    ['a dish that earned nothing', { starsEarned: 0, rewardIds: [], dishesServed: 1 }, [['dish', 1]], 0, 0],
    ['a stage clear', { starsEarned: 12, rewardIds: [], dishesServed: 0 }, [['stars', 12]], 12, 1],
    ['a milestone alone', { starsEarned: 0, rewardIds: ['bubble_restaurant_wok'] }, [], 0, 1],
    ['counts as text', { starsEarned: ' 2 ', dishesServed: '3' }, [['dish', 3], ['stars', 2]], 2, 1],
    ['nothing', { starsEarned: -2, dishesServed: -1 }, [], 0, 0],
  ];
  for (const [name, payload, booked, stars, saves] of cases) {
    const h = await hub();
    h.send('restaurant-rewards-commit', { ...payload, now: NOW }, 'restaurant');
    assert.deepEqual(h.named('recordActivityEcosystem').map(([, kind, n, at]) => [kind, n, at]), booked.map(([kind, n]) => [kind, n, NOW]), name);
    assert.deepEqual([h.live.shop.stars, h.live.shop.lifetimeRestaurantStars], [stars, stars], `${name}: granted once`);
    assert.equal(h.named('saveShopStateNow').length, saves, `${name}: the shop saved when it changed`);
  }
  const h = await hub();
  h.send('restaurant-rewards-commit', { starsEarned: 5, dishesServed: 1, now: NOW }, 'rhythm');
  h.send('rhythm-rewards-commit', { starsEarned: 5, dishesServed: 1, now: NOW }, 'rhythm');
  assert.deepEqual(h.named('recordActivityEcosystem'), [['recordActivityEcosystem', 'stars', 5, NOW]], 'only the restaurant window serves dishes');
  assert.equal(h.live.shop.lifetimeRestaurantStars, 0);
});

// The stars one hub booked in the day's activity, summed.
const starsBooked = (h) => h.named('recordActivityEcosystem').filter(([, kind]) => kind === 'stars').reduce((n, [, , k]) => n + k, 0);

test('every fishing star the shop is granted counts once in the day\'s activity: catches, escapes, bonuses', async () => {
  const common = FISH_SPECIES.find((s) => s.rarity === 'common');
  const rarityStars = getRarityMeta(common.rarity).stars;
  const catchOf = (extra = {}) => ({ speciesId: common.id, weightKg: 0.5, now: NOW, ...extra });
  const caught = recordCatch(createDefaultFishingState(), { speciesId: common.id, weightKg: 0.4, now: NOW - 1000 }).state;
  const firstBonus = { ach_first_catch: { unlockedAt: NOW - 1000 } };
  const cases = [
    // name, stored record, what happens, activity booked in order
    ['a first catch: its own stars, then the first-catch bonus', {}, (h) => h.send('fishing-catch-commit', catchOf(), 'fishing'),
      [['fish', 1], ['stars', rarityStars + FIRST_DISCOVERY_BONUS_STARS], ['stars', 5]]],
    ['a catch over the day\'s cap earns nothing', { ...caught, achievementsUnlocked: firstBonus, dailyStarDate: caught.dailyStarDate, dailyStarsEarned: DAILY_FISHING_STAR_CAP },
      (h) => h.send('fishing-catch-commit', catchOf(), 'fishing'), [['fish', 1]]],
    ['an idle catch earns only the bonus it unlocks', {}, (h) => h.send('fishing-catch-commit', catchOf({ mode: 'idle' }), 'fishing'), [['fish', 1], ['stars', 5]]],
    ['the tenth catch: its star and the ten-catch bonus', { ...caught, totalCatches: 9, achievementsUnlocked: firstBonus },
      (h) => h.send('fishing-catch-commit', catchOf(), 'fishing'), [['fish', 1], ['stars', rarityStars], ['stars', 10]]],
    ['a first escape', {}, (h) => h.send('fishing-escape-commit', { now: NOW }, 'fishing'), [['stars', 5]]],
    ['stored catches evaluated at start', { ...caught, totalCatches: 10 }, (h) => h.api.applyFishingAchievementEvaluation(NOW, { silent: true }), [['stars', 15]]],
    ['an unknown species is refused', {}, (h) => h.send('fishing-catch-commit', catchOf({ speciesId: 'moon_whale' }), 'fishing'), []],
    ['a catch from the aquarium is refused', {}, (h) => h.send('fishing-catch-commit', catchOf(), 'aquarium'), []],
  ];
  const warn = mock.method(console, 'warn', () => {});
  try {
    for (const [name, fishing, act, booked] of cases) {
      const h = await hub({ fishing });
      act(h);
      assert.deepEqual(h.named('recordActivityEcosystem').map(([, kind, n, at]) => [kind, n, at]), booked.map(([kind, n]) => [kind, n, NOW]), name);
      assert.deepEqual([h.live.shop.lifetimeFishingStars, h.live.shop.lifetimeStars, h.live.shop.stars], Array(3).fill(starsBooked(h)), `${name}: booked as granted`);
      const bonus = h.emitted.find(([, event]) => event === 'fishing-achievement-unlocked');
      if (bonus) assert.equal(bonus[2].bonusStarsEarned, booked.at(-1)[1], `${name}: the bonus the windows are told of`);
    }
  } finally {
    warn.mock.restore();
  }
});

test('a fishing bonus on its own is saved, shown on the badge, floated and told to the game windows', async () => {
  const caught = recordCatch(createDefaultFishingState(), { speciesId: FISH_SPECIES[0].id, weightKg: 0.4, now: NOW - 1000 }).state;
  const cases = [
    // name, stored record, what happens, badge celebrates, star floats
    ['a first escape', {}, (h) => h.send('fishing-escape-commit', { now: NOW }, 'fishing'), true, [['spawnStarFloat', 5]]],
    ['bonuses found at start', { ...caught, totalCatches: 10 }, (h) => h.api.applyFishingAchievementEvaluation(NOW, { silent: true }), false, []],
  ];
  for (const [name, fishing, act, celebrates, floats] of cases) {
    const h = await hub({ fishing });
    act(h);
    assert.ok(h.live.shop.stars > 0, `${name}: stars granted`);
    assert.deepEqual(h.named('saveShopStateNow'), [['saveShopStateNow', false, { passive: true }]], `${name}: the shop saved`);
    assert.deepEqual(h.named('renderDesktopStarBadge'), [['renderDesktopStarBadge', celebrates]], `${name}: the badge`);
    assert.deepEqual(h.named('spawnStarFloat'), floats, `${name}: the rising star`);
    assert.equal(h.named('broadcastShopToFishingWindows').length, 1, `${name}: the game windows told`);
  }
});

test('rhythm commits count the stars granted in the day\'s activity, once', async () => {
  const cases = [
    // payload, stars granted and booked
    [{ starsEarned: 25, rewardIds: ['bubble_rhythm_beat'] }, 25], [{ starsEarned: ' 7 ' }, 7], [{ starsEarned: 2.9 }, 2],
    [{ starsEarned: 0, rewardIds: ['bubble_rhythm_beat'] }, 0], [{ starsEarned: -1 }, 0], [{ starsEarned: 'x' }, 0], [{}, 0],
  ];
  for (const [payload, stars] of cases) {
    const h = await hub();
    h.send('rhythm-rewards-commit', { ...payload, now: NOW }, 'rhythm');
    const name = JSON.stringify(payload);
    assert.deepEqual(h.named('recordActivityEcosystem').map(([, kind, n, at]) => [kind, n, at]), stars ? [['stars', stars, NOW]] : [], name);
    assert.deepEqual([h.live.shop.lifetimeRhythmStars, h.live.shop.lifetimeStars], [stars, stars], `${name}: granted once`);
  }
});

test('a manual catch books the record, its stars and the achievements, saves urgently and broadcasts', async () => {
  const h = await hub();
  const species = FISH_SPECIES.find((s) => s.rarity === 'common');
  h.send('fishing-catch-commit', { speciesId: species.id, weightKg: 1.25, now: NOW, baitIdUsed: 5, pityTriggered: 'yes' }, 'fishing');
  assert.equal(h.live.fishing.totalCatches, 1);
  assert.ok(h.live.shop.stars >= 1 + 5 + 5, 'rarity star, discovery bonus and the first-catch achievement');
  assert.deepEqual(h.named('saveFishingStateNow')[0], ['saveFishingStateNow', false, { urgent: true }]);
  const unlocked = h.emitted.filter(([, name]) => name === 'fishing-achievement-unlocked');
  assert.deepEqual(unlocked.map(([target]) => target), ['fishing', 'aquarium']);
  assert.deepEqual(unlocked[0][2].achievements[0], { id: 'ach_first_catch', name: '初试垂纶', stars: 5, title: '湖畔初钓' });
  assert.deepEqual(h.calls.map((c) => c[0]).slice(-2), ['broadcastFishingUpdate', 'broadcastState']);
  const before = h.live.fishing;
  h.send('fishing-catch-commit', { weightKg: 2 }, 'fishing');
  h.send('fishing-catch-commit', 'carp', 'fishing');
  assert.equal(h.live.fishing, before, 'no speciesId: nothing happens');
  h.send('fishing-escape-commit', { now: NOW + 5 }, 'fishing');
  assert.equal(h.live.fishing.totalEscapes, 1);
});

test('preferences and workshop actions replay the sender\'s operation; a refusal still broadcasts', async () => {
  const h = await hub({ fishing: { workshop: { scales: 5 } } });
  h.send('fishing-pref-update', { tankTheme: 'warm_pond', artStyle: 'watercolor', fishingTimeMode: 'night' }, 'aquarium');
  assert.deepEqual([h.live.fishing.tankTheme, h.live.fishing.artStyle, h.live.fishing.fishingTimeMode], ['warm_pond', 'watercolor', 'night']);
  assert.deepEqual(h.named('saveFishingStateNow').at(-1), ['saveFishingStateNow', false, { urgent: false }]);
  const n = h.calls.length;
  h.send('fishing-pref-update', { tankTheme: 'warm_pond' }, 'fishing');
  assert.equal(h.calls.length, n, 'no change, no save');
  h.send('fishing-pref-update', { equippedRodId: 'rod_golden' }, 'shop');
  assert.equal(h.live.fishing.equippedRodId, 'rod_bamboo', 'a rod the shop does not own is refused');
  h.live.shop = { ...h.live.shop, unlockedIds: ['rod_golden'] };
  h.send('fishing-pref-update', { equippedRodId: 'rod_golden' }, 'shop');
  assert.equal(h.live.fishing.equippedRodId, 'rod_golden');
  const broadcasts = h.named('broadcastFishingUpdate').length;
  h.send('fishing-workshop-action', { action: 'upgrade_rod', upgradeId: 'shiny_charm', now: NOW, roll: 0.5 }, 'aquarium');
  assert.equal(h.live.fishing.workshop.scales, 5, 'refused: too few scales');
  assert.equal(h.named('broadcastFishingUpdate').length, broadcasts + 1);
  const quiet = h.calls.length;
  h.send('fishing-workshop-action', { action: 'melt_rod' }, 'fishing');
  assert.equal(h.calls.length, quiet, 'an unknown action does nothing');
  h.live.fishing = sanitizeFishingState({ ...h.live.fishing, workshop: { ...h.live.fishing.workshop, scales: 1000 } });
  h.send('fishing-workshop-action', { action: 'upgrade_rod', upgradeId: 'shiny_charm', now: NOW, roll: 0.99 }, 'aquarium');
  const a = h.live.fishing.workshop;
  h.live.fishing = sanitizeFishingState({ ...h.live.fishing, workshop: { ...a, scales: 1000, upgrades: { ...a.upgrades, shiny_charm: 0 } } });
  h.send('fishing-workshop-action', { action: 'upgrade_rod', upgradeId: 'shiny_charm', now: NOW, roll: 0.99 }, 'aquarium');
  assert.deepEqual(h.live.fishing.workshop.upgrades, a.upgrades, 'the same now and roll give the same outcome');
});

test('scale events: the game page that resized itself is not resized again', async () => {
  const h = await hub();
  h.send('rhythm-scale-changed', { rhythmScale: 1.4, source: 'rhythm' }, 'rhythm');
  h.send('rhythm-scale-changed', { rhythmScale: 1.2, source: 'settings' }, 'settings');
  h.send('restaurant-scale-update', { restaurantScale: 1.1, source: 'restaurant' }, 'restaurant');
  h.send('fishing-scale-update', { fishingScale: 0.9 }, 'fishing');
  h.send('fishing-scale-update', { fishingScale: 0 }, 'fishing');
  h.send('fishing-scale-update', { fishingScale: 'big' }, 'fishing');
  assert.deepEqual(h.named('applyConfigPatch'), [
    ['applyConfigPatch', { rhythmScale: 1.4 }, false], ['applyConfigPatch', { rhythmScale: 1.2 }, true],
    ['applyConfigPatch', { restaurantScale: 1.1 }, false], ['applyConfigPatch', { fishingScale: 0.9 }, true],
  ]);
  h.send('rhythm-state-updated', { updatedAt: 3 }, 'rhythm');
  h.send('restaurant-state-updated', 'bad', 'restaurant');
  assert.deepEqual(h.named('mirrorRhythmStateLocal'), [['mirrorRhythmStateLocal', { updatedAt: 3 }]]);
  assert.deepEqual(h.named('mirrorRestaurantStateLocal'), []);
  assert.equal(h.named('scheduleMinigameCloudSync').length, 2);
});

test('idle fishing: ticks advance the session while the window is closed; a long sleep books at most one catch', async (t) => {
  mock.timers.enable({ apis: ['setInterval', 'Date'], now: NOW });
  t.after(() => mock.timers.reset());
  const h = await hub({ fishing: { idleMode: true } });
  for (let i = 0; i < 120; i += 1) mock.timers.tick(1000);
  const idleCatches = h.live.fishing.totalCatches;
  assert.ok(idleCatches >= 3, `two minutes of idle fishing caught ${idleCatches}`);
  assert.equal(h.named('recordActivityEcosystem').filter(([, kind]) => kind === 'fish').length, idleCatches);
  assert.ok(h.live.shop.lifetimeFishingStars >= 5, 'the first catch\'s bonus');
  assert.equal(starsBooked(h), h.live.shop.lifetimeFishingStars, 'the bonuses of background catches count in the day\'s activity');
  const background = h.named('saveFishingStateNow').length;
  assert.ok(background >= idleCatches);
  assert.ok(h.named('showDesktopHotkeyToast').some(([, text]) => /^🎣 后台/.test(text)));
  h.windows.fishing = true;
  for (let i = 0; i < 60; i += 1) mock.timers.tick(1000);
  assert.equal(h.live.fishing.totalCatches, idleCatches, 'the fishing window plays idle mode itself');
  h.windows.fishing = false;
  h.api.reconcileBackgroundIdleFishing();
  const slept = h.live.fishing.totalCatches;
  mock.timers.setTime(Date.now() + 8 * 3600 * 1000);
  mock.timers.tick(1000);
  assert.ok(h.live.fishing.totalCatches - slept <= 1, 'eight hours asleep: the first tick books at most one');
  h.send('fishing-pref-update', { idleMode: false }, 'fishing');
  const off = h.live.fishing.totalCatches;
  for (let i = 0; i < 30; i += 1) mock.timers.tick(1000);
  assert.equal(h.live.fishing.totalCatches, off);
});

test('the pet page context: shop and fishing broadcasts as the windows receive them, mirrored game records', async () => {
  const { createMinigameHubContext } = await import('../../../frontend-dist/src/desktop/minigameHubContext.js');
  const sent = [];
  const store = new Map();
  const storage = { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, v) };
  const persistence = { shop: { stars: 7, lifetimeStars: 9, lifetimeRhythmStars: 2, unlockedIds: ['rod_ocean'], equippedBySpecies: {} }, fishing: { totalCatches: 3 },
    markFishingDirty() { this.dirty = true; } };
  const ctx = createMinigameHubContext({ page: { config: {}, openWindows: {}, dock: {} }, persistence, storage,
    emitTo: async (label, event, payload) => { sent.push([label, event, payload]); }, toast: { show() {} }, minigameOpen: () => false });
  ctx.broadcastShopToFishingWindows();
  assert.deepEqual(sent.map(([l]) => l), ['fishing', 'restaurant', 'rhythm', 'aquarium']);
  assert.deepEqual(Object.keys(sent[0][2]), ['stars', 'lifetimeStars', 'lifetimeFishingStars', 'lifetimeRestaurantStars', 'lifetimeRhythmStars', 'lifetimeNotesStars', 'unlockedIds']);
  assert.deepEqual(sent[0][2], { stars: 7, lifetimeStars: 9, lifetimeFishingStars: 0, lifetimeRestaurantStars: 0, lifetimeRhythmStars: 2, lifetimeNotesStars: 0, unlockedIds: ['rod_ocean'] });
  sent.length = 0;
  ctx.setFishingState({ totalCatches: 4 }, true);
  ctx.broadcastFishingUpdate();
  assert.deepEqual(sent.map(([l, e]) => `${l}:${e}`), ['fishing:fishing-state-updated', 'aquarium:fishing-state-updated', 'shop:fishing-state-updated', 'settings:fishing-state-updated']);
  assert.equal(persistence.dirty, true);
  store.set('pawvella_restaurant_v1', JSON.stringify({ updatedAt: 5, stageRecords: { 1: { clears: 1, bestStars: 3 } } }));
  ctx.mirrorRestaurantStateLocal({ updatedAt: 9, stageRecords: { 2: { clears: 1, bestStars: 1 } } });
  const mirrored = JSON.parse(store.get('pawvella_restaurant_v1'));
  assert.deepEqual(Object.keys(mirrored.stageRecords), ['1', '2']);
  ctx.mirrorRhythmStateLocal({ updatedAt: 3, totalPlays: 2 });
  assert.equal(JSON.parse(store.get('pawvella_rhythm_v1')).totalPlays, 2);
});
