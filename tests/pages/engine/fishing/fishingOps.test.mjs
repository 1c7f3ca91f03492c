// Record operations: catch booking, escapes, the basket, upgrades, baits, preferences and the aquarium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as F from '../../../../frontend-dist/src/engine/fishingStore.js';
import { FISH_SPECIES } from '../../../../frontend-dist/src/engine/fishingCatalog.js';

const DAY = '2025-05-01';
const T = 1746000000000;
const base = (patch = {}) => F.sanitizeFishingState({ updatedAt: 10, ...patch });
const withWorkshop = (w, patch = {}) => base({ workshop: { backfillDone: true, ...w }, ...patch });
const rec = (maxWeightKg = 0.5, catchCount = 1) => ({ catchCount, maxWeightKg });
const catchOf = (state, opts) => F.recordCatch(state, { speciesId: 'crucian_carp', weightKg: 0.5, now: T, dateKey: DAY, ...opts });

test('booking catches: stars, bonuses and the daily cap', () => {
  const rows = [
    { name: 'first manual common', state: base(), opts: {}, want: { baseStars: 1, discoveryBonusStars: 5, shinyBonusStars: 0, totalStarsEarned: 6, dailyCapReached: false, dailyStarsUsed: 1 } },
    { name: '99 stars today', state: base({ dailyStarDate: DAY, dailyStarsEarned: 99, speciesRecords: { crucian_carp: rec() } }), opts: {}, want: { baseStars: 1, dailyCapReached: false, dailyStarsUsed: 100 } },
    { name: '100 stars today, new species', state: base({ dailyStarDate: DAY, dailyStarsEarned: 100 }), opts: {}, want: { baseStars: 0, discoveryBonusStars: 5, dailyCapReached: true, totalStarsEarned: 5 } },
    { name: 'cut by the cap', state: base({ dailyStarDate: DAY, dailyStarsEarned: 97 }), opts: { speciesId: 'golden_moyu_king', weightKg: 5 }, want: { baseStars: 3, dailyCapReached: true } },
    { name: 'yesterday counts nothing', state: base({ dailyStarDate: '2025-04-30', dailyStarsEarned: 100, speciesRecords: { crucian_carp: rec() } }), opts: {}, want: { baseStars: 1, dailyStarsUsed: 1 } },
    { name: 'first catch as a shiny', state: base(), opts: { isShiny: true }, want: { discoveryBonusStars: 5, shinyBonusStars: 5, addedToBasket: false, isNewShiny: true } },
    { name: 'idle catch earns nothing', state: base(), opts: { mode: 'idle' }, want: { baseStars: 0, totalStarsEarned: 0, dailyStarsUsed: 0, mode: 'idle' } },
  ];
  for (const { name, state, opts, want } of rows) {
    const r = catchOf(state, opts);
    assert.equal(r.ok, true, name);
    for (const [k, v] of Object.entries(want)) assert.equal(r[k], v, `${name}: ${k}`);
  }
  const idle = catchOf(base({ dailyStarDate: DAY, dailyStarsEarned: 7 }), { mode: 'idle' });
  assert.deepEqual([idle.state.dailyStarDate, idle.state.dailyStarsEarned], [DAY, 7], 'idle leaves the daily fields');
  assert.deepEqual(F.recordCatch(base(), { speciesId: 'koi_x', now: T }).reason, 'invalid_species');
});

test('a catch updates the record, the aquarium and the recent list', () => {
  const r1 = catchOf(base(), { weightKg: 0.4, isNight: true, isGoldenCast: true });
  const r2 = catchOf(r1.state, { weightKg: 0.8, now: T + 5, mode: 'manual' });
  assert.deepEqual(r2.record, { speciesId: 'crucian_carp', catchCount: 2, maxWeightKg: 0.8, minWeightKg: 0.4, lastWeightKg: 0.8, firstCaughtAt: T, bestCaughtAt: T + 5 });
  assert.equal(r2.isNewWeightRecord, true);
  assert.deepEqual(r2.state.tankSpecimenKeys, ['crucian_carp']);
  assert.equal(r1.autoAddedToTank, true);
  assert.equal(r2.autoAddedToTank, false);
  assert.deepEqual(r2.state.recentCatches.map((c) => c.starsEarned), [1, 6]);
  assert.deepEqual([r2.state.stats.manualCatches, r2.state.stats.goldenCatches, r2.state.stats.nightCatches], [2, 1, 1]);
  assert.deepEqual([r2.state.totalCatches, r2.state.totalStarsFromFishing, r2.state.updatedAt], [2, 7, T + 5]);
  const full = base({ speciesRecords: Object.fromEntries(FISH_SPECIES.slice(1, 31).map((s) => [s.id, rec(1)])), tankSpecimenKeys: FISH_SPECIES.slice(1, 31).map((s) => s.id) });
  const r3 = catchOf(full, {});
  assert.deepEqual([r3.tankFull, r3.inTank, r3.tankCount], [true, false, 30]);
  let s = base();
  for (let i = 0; i < 23; i += 1) s = catchOf(s, { now: T + i }).state;
  assert.equal(s.recentCatches.length, 20);
  assert.equal(s.recentCatches[0].caughtAt, T + 22, 'newest first');
  const input = base();
  const copy = JSON.stringify(input);
  catchOf(input, {});
  assert.equal(JSON.stringify(input), copy, 'the input is never changed');
});

test('repeat catches fill the basket; first catches never do', () => {
  const giantCarp = { weightKg: 0.85 };
  const epic = catchOf(base({ speciesRecords: { golden_koi: rec(3) } }), { speciesId: 'golden_koi', weightKg: 9.5 });
  assert.deepEqual([epic.basketBucket, epic.state.workshop.fishBasket.epic, epic.state.workshop.fishBasket.giantBonus, epic.giantBonusAdded], ['epic', 1, 1, true]);
  const shinyDup = catchOf(base({ shinyRecords: { crucian_carp: rec() } }), { isShiny: true });
  assert.equal(shinyDup.basketBucket, 'shinyDup');
  const capped = catchOf(withWorkshop({ dailyIdleBasketDate: DAY, dailyIdleBasketCount: 60 }, { speciesRecords: { crucian_carp: rec() } }), { mode: 'idle', ...giantCarp });
  assert.deepEqual([capped.ok, capped.addedToBasket, capped.idleBasketCapReached, capped.state.speciesRecords.crucian_carp.catchCount,
    capped.state.workshop.fishBasket.common, capped.dailyIdleBasketUsed], [true, false, true, 2, 0, 60]);
  const idle = catchOf(withWorkshop({ dailyIdleBasketDate: '2025-04-30', dailyIdleBasketCount: 60 }, { speciesRecords: { crucian_carp: rec() } }), { mode: 'idle' });
  assert.deepEqual([idle.addedToBasket, idle.state.workshop.dailyIdleBasketDate, idle.state.workshop.dailyIdleBasketCount], [true, DAY, 1]);
  const firstIdle = catchOf(withWorkshop({}), { mode: 'idle' });
  assert.deepEqual([firstIdle.addedToBasket, firstIdle.state.workshop.dailyIdleBasketCount], [false, 0], 'a first catch takes no basket place');
});

test('baits are used by manual catches and pity counts misses', () => {
  const lastPrism = withWorkshop({ baits: { bait_prism: 1 }, equippedBaitId: 'bait_prism', shinyPityCount: 3 });
  const r = catchOf(lastPrism, { baitIdUsed: 'bait_prism' });
  assert.deepEqual([r.baitConsumed, r.state.workshop.baits.bait_prism, r.state.workshop.equippedBaitId, r.pityCount], [true, 0, null, 5]);
  const idle = catchOf(lastPrism, { baitIdUsed: 'bait_prism', mode: 'idle' });
  assert.deepEqual([idle.baitConsumed, idle.pityCount], [false, 3], 'idle: no bait, pity unchanged');
  const shiny = catchOf(lastPrism, { isShiny: true, pityTriggered: true });
  assert.deepEqual([shiny.pityCount, shiny.pityTriggered], [0, true]);
  const noStock = catchOf(withWorkshop({}), { baitIdUsed: 'bait_prism' });
  assert.deepEqual([noStock.baitConsumed, noStock.pityCount], [false, 1]);
  const capped = catchOf(withWorkshop({ shinyPityCount: 1000 }), {});
  assert.equal(capped.pityCount, 1000, 'capped by sanitising');
});

test('escapes and timestamps never go back', () => {
  const e = F.recordEscape(base({ updatedAt: 500 }), 300);
  assert.deepEqual([e.totalEscapes, e.updatedAt], [1, 500], 'a clock set back keeps the later stamp');
  assert.equal(F.recordEscape(base(), 900).updatedAt, 900);
  const before = Date.now();
  assert.ok(F.recordEscape(base(), 'soon').updatedAt >= before, 'no valid time: now');
  assert.equal(catchOf(base({ updatedAt: T + 1000 }), {}).state.updatedAt, T + 1000);
});

test('exchanging the basket', () => {
  const ws = (basket, upgrades = {}) => withWorkshop({ fishBasket: basket, upgrades, scales: 5, totalScalesEarned: 5 });
  const all = F.exchangeFishBasket(ws({ common: 3, legendary: 1, giantBonus: 2 }, { giant_hook: 6 }), { now: T });
  assert.deepEqual([all.scalesEarned, all.fishExchanged, all.giantBonusExchanged, all.state.workshop.scales, all.state.workshop.totalScalesEarned,
    all.state.workshop.totalFishExchanged], [64, 4, 2, 69, 69, 4]);
  assert.deepEqual(Object.values(all.state.workshop.fishBasket), [0, 0, 0, 0, 0, 0]);
  const giants = F.exchangeFishBasket(ws({ giantBonus: 2 }), { now: T });
  assert.deepEqual([giants.scalesEarned, giants.fishExchanged], [16, 0], 'only giant bonuses');
  const one = F.exchangeFishBasket(ws({ rare: 2, epic: 1, giantBonus: 1 }), { bucket: 'rare', now: T });
  assert.deepEqual([one.scalesEarned, one.state.workshop.fishBasket.epic, one.state.workshop.fishBasket.giantBonus], [10, 1, 1]);
  const rows = [[{}, 'all', 'empty_basket'], [{ rare: 1 }, 'epic', 'empty_bucket'], [{ rare: 1 }, 'giantBonus', 'empty_bucket'], [{ rare: 1 }, 'gold', 'invalid_bucket']];
  for (const [basket, bucket, reason] of rows) {
    const r = F.exchangeFishBasket(ws(basket), { bucket, now: T });
    assert.deepEqual([r.ok, r.reason, r.state.updatedAt], [false, reason, 10], `${bucket}`);
  }
});

test('upgrade attempts with a passed roll', () => {
  const ws = (w) => withWorkshop({ scales: 1000, ...w });
  const guaranteed = F.upgradeRodWorkshop(ws({ upgrades: { giant_hook: 9 }, upgradeFails: { giant_hook: 8 } }), 'giant_hook', { now: T, roll: 0.999 });
  assert.deepEqual([guaranteed.succeeded, guaranteed.nextLevel, guaranteed.nextFails, guaranteed.cost, guaranteed.state.workshop.scales], [true, 10, 0, 555, 445]);
  const fail = F.upgradeRodWorkshop(ws({ upgrades: { deep_lure: 3 } }), 'deep_lure', { now: T, roll: 0.8 });
  assert.deepEqual([fail.succeeded, fail.nextLevel, fail.nextFails, fail.effectiveChance, fail.roll, fail.state.workshop.scales], [false, 3, 1, 0.8, 0.8, 885]);
  const win = F.upgradeRodWorkshop(ws({ upgrades: { deep_lure: 3 } }), 'deep_lure', { now: T, roll: 0.7999 });
  assert.equal(win.succeeded, true);
  const replay = (roll) => F.upgradeRodWorkshop(ws({ upgrades: { shiny_charm: 6 } }), 'shiny_charm', { now: T, roll }).state;
  assert.deepEqual(replay(0.4), replay(0.4), 'same now and roll, same record');
  const rows = [
    [ws({}), 'gold_rod', 'invalid_upgrade'], [ws({ upgrades: { steady_grip: 10 } }), 'steady_grip', 'max_level'],
    [withWorkshop({ scales: 29 }), 'shiny_charm', 'insufficient_scales'],
  ];
  for (const [state, id, reason] of rows) {
    const r = F.upgradeRodWorkshop(state, id, T);
    assert.deepEqual([r.ok, r.reason], [false, reason], id);
  }
  assert.deepEqual(F.upgradeRodWorkshop(withWorkshop({ scales: 29 }), 'shiny_charm', T).cost, 30);
  const badRoll = F.upgradeRodWorkshop(ws({}), 'shiny_charm', { now: T, roll: 1 });
  assert.ok(badRoll.roll >= 0 && badRoll.roll < 1, 'a roll outside [0, 1) is replaced');
});

test('buying and equipping baits', () => {
  const buy = (w, id, n) => F.buyFishingBait(withWorkshop(w), id, n, T);
  const r = buy({ scales: 300 }, 'bait_prism', 7);
  assert.deepEqual([r.ok, r.cost, r.state.workshop.scales, r.state.workshop.baits.bait_prism, r.autoEquipped, r.state.workshop.equippedBaitId],
    [true, 230, 70, 7, true, 'bait_prism']);
  assert.equal(buy({ scales: 300, baits: { bait_abyss: 1 }, equippedBaitId: 'bait_abyss' }, 'bait_giant', 1).autoEquipped, false);
  const rows = [[{ scales: 59 }, 'bait_giant', 3, 'insufficient_scales'], [{ scales: 99 }, 'bait_x', 1, 'invalid_bait'], [{ scales: 99 }, 'bait_giant', 0, 'invalid_count'],
    [{ scales: 99 }, 'bait_giant', 'lots', 'invalid_count'], [{ scales: 9999999, baits: { bait_giant: 999999 } }, 'bait_giant', 2, 'invalid_count']];
  for (const [w, id, n, reason] of rows) {
    const out = buy(w, id, n);
    assert.deepEqual([out.ok, out.reason, out.state.workshop.scales], [false, reason, w.scales], `${id} x${n}`);
  }
  assert.equal(buy({ scales: 99, baits: { bait_giant: 999999 } }, 'bait_giant', 1).state.workshop.baits.bait_giant, 1000000, 'up to the cap');
  const stocked = withWorkshop({ baits: { bait_abyss: 2 } });
  const eq = F.setEquippedBait(stocked, 'bait_abyss', T);
  assert.deepEqual([eq.ok, eq.equippedBaitId, eq.state.updatedAt], [true, 'bait_abyss', T]);
  assert.equal(F.setEquippedBait(eq.state, 'bait_abyss', T + 1).state.updatedAt, T, 'already equipped: unchanged');
  assert.deepEqual(F.setEquippedBait(stocked, 'bait_giant', T).reason, 'out_of_stock');
  assert.deepEqual(F.setEquippedBait(stocked, 'worm', T).reason, 'invalid_bait');
  const off = F.setEquippedBait(eq.state, '', T + 2);
  assert.deepEqual([off.ok, off.equippedBaitId, off.state.updatedAt], [true, null, T + 2]);
  assert.equal(F.setEquippedBait(stocked, null, T).state.updatedAt, 10, 'nothing equipped: nothing changes');
});

test('preferences', () => {
  const s = base();
  assert.equal(F.setTankTheme(s, 'warm_pond', T).tankTheme, 'warm_pond');
  assert.equal(F.setTankTheme(s, 'lava', T).updatedAt, 10, 'invalid: unchanged');
  assert.equal(F.setFishingTimeMode(s, 'auto', T).updatedAt, 10, 'same value: unchanged');
  assert.equal(F.setFishingTimeMode(s, 'night', T).fishingTimeMode, 'night');
  assert.equal(F.setArtStylePreference(s, 'watercolor', T).artStyle, 'watercolor');
  assert.equal(F.setIdleModePreference(s, 1, T).idleMode, true);
  assert.equal(F.setEquippedRodPreference(s, 'rod_golden', null, T).equippedRodId, 'rod_golden', 'no owned list: not checked');
  assert.equal(F.setEquippedRodPreference(s, 'rod_golden', ['rod_ocean'], T).equippedRodId, 'rod_bamboo', 'not owned');
  assert.equal(F.setEquippedRodPreference(s, 'rod_golden', 'junk', T).equippedRodId, 'rod_bamboo', 'junk counts as empty');
  assert.equal(F.setEquippedRodPreference(s, 'rod_golden', new Set(['rod_golden']), T).equippedRodId, 'rod_golden');
  assert.equal(F.setEquippedRodPreference(F.setEquippedRodPreference(s, 'rod_golden', null, T), 'rod_bamboo', [], T).equippedRodId, 'rod_bamboo', 'free rod');
  const unlocked = base({ achievementsUnlocked: { ach_first_catch: { unlockedAt: 1 } } });
  assert.equal(F.setEquippedTitle(unlocked, ' title_first_catch ', T).equippedTitleId, 'title_first_catch');
  assert.equal(F.setEquippedTitle(unlocked, 'title_curator', T).equippedTitleId, null, 'locked title');
  assert.equal(F.setEquippedTitle(F.setEquippedTitle(unlocked, 'title_first_catch', T), null, T + 1).equippedTitleId, null);
});

test('the aquarium: toggles, lists and curation', () => {
  const owned = base({ speciesRecords: { clownfish: rec(0.2), golden_koi: rec(9.4) }, shinyRecords: { clownfish: rec(0.1) }, tankSpecimenKeys: [] });
  const add = F.toggleSpecimenInTank(owned, 'clownfish', true, T);
  assert.deepEqual([add.ok, add.visible, add.state.tankSpecimenKeys, add.state.tankHiddenIds], [true, true, ['clownfish#shiny'], ['clownfish', 'golden_koi']]);
  const remove = F.toggleSpecimenInTank(add.state, 'clownfish', true, T);
  assert.deepEqual([remove.visible, remove.tankCount], [false, 0]);
  assert.equal(F.toggleSpecimenInTank(owned, 'koi_x', false, T).reason, 'invalid_species');
  assert.equal(F.toggleSpecimenInTank(owned, 'golden_koi', true, T).reason, 'not_owned');
  const ids = FISH_SPECIES.slice(0, 30).map((s) => s.id);
  const full = base({ speciesRecords: Object.fromEntries(FISH_SPECIES.slice(0, 40).map((s) => [s.id, rec(s.maxWeightKg)])), tankSpecimenKeys: ids });
  assert.equal(F.toggleSpeciesInTank(full, FISH_SPECIES[35].id, T).reason, 'tank_full');
  assert.deepEqual(F.toggleSpeciesInTank(full, ids[3], T).visible, false, 'removal works when full');
  const set = F.setTankSpecimens(owned, ['golden_koi', 'golden_koi', 'nobody', 'clownfish:shiny'], T);
  assert.deepEqual([set.tankSpecimenKeys, set.updatedAt], [['golden_koi', 'clownfish#shiny'], T]);
  assert.deepEqual(F.clearTankSpecimens(set, T + 1).tankSpecimenKeys, []);
  const many = base({
    speciesRecords: Object.fromEntries(FISH_SPECIES.slice(0, 35).map((s) => [s.id, rec(s.minWeightKg)])),
    shinyRecords: Object.fromEntries(FISH_SPECIES.slice(60, 65).map((s) => [s.id, rec(s.minWeightKg)])),
  });
  assert.equal(F.getAllOwnedSpecimens(many).length, 40);
  const curated = F.autoCurateTopSpecimens(many, T).tankSpecimenKeys;
  assert.equal(curated.length, 30);
  assert.deepEqual(curated.slice(0, 5), FISH_SPECIES.slice(60, 65).map((s) => `${s.id}#shiny`).sort(), 'shiny first, then by id');
  const leg = curated.slice(5).map((k) => FISH_SPECIES.find((s) => s.id === k).rarity);
  assert.equal(leg[0], 'legendary', 'then by rarity order');
  const aq = F.getAquariumSpecimens(set);
  assert.deepEqual(aq.map((e) => [e.specimenKey, e.inTank, e.isShiny]), [['golden_koi', true, false], ['clownfish#shiny', true, true]]);
  assert.equal(aq[0].isGiant, true, '9.4 of 2..9.5 kg is giant');
  assert.equal(F.getAquariumSpecimens(set, { includeHidden: true }).length, 3);
});
