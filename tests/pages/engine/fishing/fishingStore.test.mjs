// The fishing record on the page side: sanitising, the progress test, and the merge against the shared
// progress fixtures (the cases whose page rule is stated) and the record's own edge cases.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as F from '../../../../frontend-dist/src/engine/fishingStore.js';
import { sanitizeWorkshopState } from '../../../../frontend-dist/src/engine/fishingWorkshop.js';
import { FISH_SPECIES } from '../../../../frontend-dist/src/engine/fishingCatalog.js';

const fixtures = JSON.parse(readFileSync(new URL('../../../fixtures/progress/fishing.json', import.meta.url), 'utf8')).cases;
const KEYS = Object.keys(F.createDefaultFishingState());
const rec = (maxWeightKg, extra = {}) => ({ catchCount: 1, maxWeightKg, ...extra });

// The page's answer for each shared case, where it differs from the native one.
const PAGE_CHECKS = {
  'no local copy: the cloud object comes back unchanged': (out, args) => {
    assert.deepEqual(out, F.sanitizeFishingState(args.cloud));
    assert.equal(out.totalCatches, 0);
    assert.equal('foo' in out, false);
  },
  'tie: the local side is newer; a shared species record is merged': (out) => {
    assert.equal(out.artStyle, 'watercolor', 'the non-default wins a tie');
    assert.deepEqual(out.speciesRecords.carp, { speciesId: 'carp', catchCount: 5, maxWeightKg: 3, minWeightKg: 1, lastWeightKg: 3, firstCaughtAt: 500, bestCaughtAt: 100 });
    assert.equal(out.equippedTitleId, null, 'an unknown title is dropped');
    assert.equal(out.fishingTimeMode, 'night');
    assert.equal(out.idleMode, true);
    assert.deepEqual(out.recentCatches.map((c) => [c.speciesId, c.weightKg]), [['carp', 0.1]]);
  },
  'a newer version-5 side keeps its plain bamboo rod': (out) => {
    assert.equal(out.equippedRodId, 'rod_bamboo');
    assert.equal(out.updatedAt, 5);
  },
  'cloud newer with version 2: aquarium, rod and title fall back to the older copy': (out) => {
    assert.deepEqual(out.claimedMilestones, [20, 40], 'the text "40" and 20.0 count');
    assert.deepEqual(out.tankSpecimenKeys, ['koi', 'koi#shiny'], 'owned keys once each');
    assert.equal(out.equippedRodId, 'rod_bamboo', 'an unknown rod is not kept');
    assert.equal(out.equippedTitleId, null);
    assert.equal(out.version, 5);
    assert.equal(out.speciesRecords.koi.lastWeightKg, 1.235, 'the newer side\'s last weight');
    assert.equal(out.speciesRecords.koi.bestCaughtAt, 200);
    assert.deepEqual([out.dailyStarDate, out.dailyStarsEarned], ['2025-03-02', 100]);
    assert.equal(out.stats.nightCatches, 9, 'numeric text');
    assert.equal('eel' in out.speciesRecords, false);
  },
  'achievements stored as numbers, flags and objects': (out) => assert.deepEqual(out.achievementsUnlocked, {}),
  'an old record without aquarium arrays leaves the aquarium key out': (out) => {
    assert.deepEqual(out.tankSpecimenKeys, []);
    assert.equal(out.version, 5);
    assert.equal(out.totalEscapes, 4);
  },
  'an empty title text on a version-1 newer side raises the version to 3': (out) => {
    assert.equal(out.equippedTitleId, null);
    assert.equal(out.version, 5);
  },
  'catch total is at least the records\' catch counts': (out) => {
    assert.equal(out.totalCatches, 7);
    assert.equal(out.shinyRecords.a.catchCount, 1, 'one-sided records are sanitised');
    assert.equal(out.speciesRecords.b.maxWeightKg, 0.1);
  },
  'workshop: the older copy\'s basket fish survive a newer copy without play': (out) => {
    assert.deepEqual([out.workshop.fishBasket.common, out.workshop.fishBasket.rare], [4, 1]);
  },
  'workshop: the side with economy is the base; the idle basket keeps the larger count of one day': (out) => {
    const w = out.workshop;
    assert.deepEqual([w.scales, w.fishBasket.epic, w.dailyIdleBasketCount, w.equippedBaitId, w.upgrades.giant_hook, w.upgradeFails.giant_hook],
      [50, 0, 45, 'bait_prism', 10, 0]);
  },
  'workshop: both with economy on a tie take the local base; levels and fail stacks merge': (out) => {
    const w = out.workshop;
    assert.deepEqual([w.scales, w.fishBasket.rare, w.shinyPityCount], [10, 3, 0], 'the smaller economy text is the base');
    assert.deepEqual(w.upgrades, { shiny_charm: 4, deep_lure: 6, steady_grip: 0, giant_hook: 9 });
    assert.deepEqual(w.upgradeFails, { shiny_charm: 8, deep_lure: 2, steady_grip: 0, giant_hook: 10 });
    assert.equal(w.totalScalesEarned, 300);
  },
  'workshop: one side only is sanitised and clamped': (out) => {
    const w = out.workshop;
    assert.deepEqual([w.scales, w.baits.bait_giant, w.equippedBaitId, w.fishBasket.common, w.dailyIdleBasketDate, w.dailyIdleBasketCount],
      [12, 1000000, 'bait_giant', 10000000, '', 0]);
    assert.equal('junk' in w, false);
  },
};

test('the shared progress cases, as the page rule answers them', () => {
  const pageCases = fixtures.filter((c) => c.pageRule);
  assert.ok(pageCases.length >= 10);
  for (const c of pageCases) {
    if (c.fn === 'sanitize_fishing_workshop') {
      const out = sanitizeWorkshopState(c.args.workshop);
      const want = c.pageRule === 'same' ? c.expect : { ...c.expect, backfillDone: true };
      assert.deepEqual(out, want, c.name);
      continue;
    }
    const out = F.reconcileFishingStates(c.args.local, c.args.cloud);
    assert.deepEqual(Object.keys(out), KEYS, `${c.name}: the 22 keys in order`);
    assert.deepEqual(F.sanitizeFishingState(out), out, `${c.name}: the answer is already sanitised`);
    const check = PAGE_CHECKS[c.name];
    assert.ok(check, `no page check for "${c.name}"`);
    check(out, c.args);
  }
});

test('sanitising fills an old empty aquarium and keeps a current one', () => {
  const records = { speciesRecords: { zebra_danio: rec(0.02), crucian_carp: rec(0.3), clownfish: rec(0.1), mystery_fish: rec(1) },
    shinyRecords: { clownfish: rec(0.2) }, tankHiddenIds: ['clownfish'], tankSpecimenKeys: [] };
  assert.deepEqual(F.sanitizeFishingState({ ...records, version: 2 }).tankSpecimenKeys,
    ['crucian_carp', 'zebra_danio', 'mystery_fish', 'clownfish#shiny'], 'catalogue order, hidden skipped, shiny last');
  assert.deepEqual(F.sanitizeFishingState({ ...records, version: 5 }).tankSpecimenKeys, []);
  const many = Object.fromEntries(FISH_SPECIES.slice(0, 40).map((s) => [s.id, rec(1)]));
  assert.equal(F.sanitizeFishingState({ version: 1, speciesRecords: many }).tankSpecimenKeys.length, 30);
  const keys = F.sanitizeFishingState({
    speciesRecords: { koi_x: rec(1) }, shinyRecords: { kohaku_koi: rec(2) },
    tankSpecimenKeys: ['kohaku_koi:ShInY', 'nobody', 'koi_x', 'koi_x', ' kohaku_koi#shiny ', 'kohaku_koi'],
  }).tankSpecimenKeys;
  assert.deepEqual(keys, ['kohaku_koi#shiny', 'koi_x'], 'owned keys once each, any-case :shiny');
});

test('sanitising values and ids', () => {
  const raw = JSON.parse(`{"speciesRecords": {"__proto__": {"catchCount": 2}, "toString": {}, "hasOwnProperty": {}, " ok ": {"catchCount": "3",
    "maxWeightKg": 250000, "minWeightKg": "0.0004", "lastWeightKg": "2.5"}, "${'x'.repeat(49)}": {}, "bad id": {}},
    "claimedMilestones": [20, 20.0, "40", 1001, 0, 60.7], "recentCatches": ${JSON.stringify(Array.from({ length: 25 }, (_, i) => ({ speciesId: i === 0 ? 'x y' : 'koi', caughtAt: i })))},
    "dailyStarDate": " 2025-01-02 ", "dailyStarsEarned": 180, "idleMode": 1, "equippedTitleId": " title_first_catch ",
    "achievementsUnlocked": {"ach_first_catch": true, "ach_first_escape": 5, "nope": {}}, "artStyle": "oil", "tankTheme": "warm_pond"}`);
  const s = F.sanitizeFishingState(raw);
  assert.deepEqual(Object.keys(s.speciesRecords), ['ok']);
  assert.equal(Object.getPrototypeOf(s.speciesRecords), Object.prototype, 'no prototype change');
  assert.deepEqual(s.speciesRecords.ok, { speciesId: 'ok', catchCount: 3, maxWeightKg: 100000, minWeightKg: 100000, lastWeightKg: 2.5, firstCaughtAt: 0, bestCaughtAt: 0 });
  assert.deepEqual(s.claimedMilestones, [20, 40, 60]);
  assert.equal(s.recentCatches.length, 19, 'first 20 entries, one invalid');
  assert.deepEqual([s.dailyStarDate, s.dailyStarsEarned, s.idleMode, s.equippedTitleId], ['2025-01-02', 100, true, 'title_first_catch']);
  assert.deepEqual(s.achievementsUnlocked, { ach_first_catch: { unlockedAt: 0 } });
  assert.deepEqual([s.artStyle, s.tankTheme, s.totalCatches], ['pixel', 'warm_pond', 3]);
  for (const bad of ['garbage', null, [1, 2], 42, undefined]) assert.deepEqual(F.sanitizeFishingState(bad), F.createDefaultFishingState(), String(bad));
});

test('the retroactive basket is added once, to old records only', () => {
  const species = { crucian_carp: { catchCount: 4 }, golden_koi: { catchCount: 2 } };
  const basket = (r) => F.sanitizeFishingState(r).workshop.fishBasket;
  assert.deepEqual([basket({ version: 4, speciesRecords: species }).common, basket({ version: 4, speciesRecords: species }).epic], [3, 1]);
  assert.equal(basket({ version: 5, speciesRecords: species }).common, 3, 'no workshop object at all');
  assert.equal(basket({ version: 4, speciesRecords: species, workshop: { backfillDone: true } }).common, 0, 'already done');
  assert.equal(basket({ version: 5, speciesRecords: species, workshop: {} }).common, 0, 'a current workshop');
  const once = F.sanitizeFishingState({ version: 4, speciesRecords: species });
  assert.equal(F.sanitizeFishingState(once).workshop.fishBasket.common, 3, 'sanitising again adds nothing');
  const merged = F.reconcileFishingStates({ version: 3, speciesRecords: species, updatedAt: 2 }, { version: 3, speciesRecords: { crucian_carp: { catchCount: 6 } }, updatedAt: 1 });
  assert.equal(merged.workshop.fishBasket.common, 5, 'merged counts: max(4, 6) - 1');
  const settled = F.reconcileFishingStates(once, { version: 3, speciesRecords: species, updatedAt: 1 });
  assert.equal(settled.workshop.fishBasket.common, 3, 'a settled side with progress stops a second backfill');
});

test('merging species records, ties and workshops', () => {
  const one = (side, updatedAt) => ({ updatedAt, speciesRecords: { koi_a: side } });
  const best = (cloud) => F.reconcileFishingStates(one({ catchCount: 1, maxWeightKg: 2.5, bestCaughtAt: 200 }, 9), one(cloud, 9)).speciesRecords.koi_a.bestCaughtAt;
  assert.equal(best({ catchCount: 1, maxWeightKg: 2.5, bestCaughtAt: 100 }), 200, 'equal maxima: the later');
  assert.equal(best({ catchCount: 1, maxWeightKg: 3, bestCaughtAt: 100 }), 100, 'the heavier side');
  const w = F.reconcileFishingStates(one({ maxWeightKg: 3, minWeightKg: 3, lastWeightKg: 3 }, 5), one({ maxWeightKg: 1, minWeightKg: 1, lastWeightKg: 1 }, 5)).speciesRecords.koi_a;
  assert.deepEqual([w.maxWeightKg, w.minWeightKg, w.lastWeightKg], [3, 1, 3], 'tie: the larger last weight');
  const lw = F.reconcileFishingStates(one({ lastWeightKg: 1, maxWeightKg: 3 }, 1), one({ lastWeightKg: 2, maxWeightKg: 3 }, 2)).speciesRecords.koi_a;
  assert.equal(lw.lastWeightKg, 2, 'the newer side\'s last weight');
  const styles = F.reconcileFishingStates({ updatedAt: 3, artStyle: 'pixel', tankTheme: 'warm_pond', equippedRodId: 'rod_ocean' },
    { updatedAt: 3, artStyle: 'watercolor', tankTheme: 'twilight_glow' });
  assert.deepEqual([styles.artStyle, styles.tankTheme, styles.equippedRodId], ['watercolor', 'twilight_glow', 'rod_ocean']);
  const scales = F.reconcileFishingStates({ updatedAt: 1, workshop: { backfillDone: true } }, { updatedAt: 2, workshop: { backfillDone: true, scales: 50 } });
  assert.equal(scales.workshop.scales, 50);
  const scalesOld = F.reconcileFishingStates({ updatedAt: 2, workshop: { backfillDone: true } }, { updatedAt: 1, workshop: { backfillDone: true, scales: 50 } });
  assert.equal(scalesOld.workshop.scales, 50, 'the side with scales wins over the newer empty side');
  const recent = F.reconcileFishingStates({ updatedAt: 2, recentCatches: Array.from({ length: 25 }, () => ({ speciesId: 'koi' })) }, { updatedAt: 1 });
  assert.equal(recent.recentCatches.length, 20);
});

test('the progress test', () => {
  const rows = [
    [{}, false], [{ totalEscapes: '2' }, true], [{ speciesRecords: { koi: {} } }, true], [{ speciesRecords: { constructor: {} } }, false],
    [{ achievementsUnlocked: { x: 0 } }, false], [{ achievementsUnlocked: { x: true } }, true], [{ workshop: { backfillDone: true } }, false],
    [{ workshop: { shinyPityCount: 1 } }, true], [{ workshop: { fishBasket: { giantBonus: 1 } } }, true],
    [{ workshop: { baits: { bait_giant: 1 }, equippedBaitId: 'bait_giant' } }, true], ['x', false],
  ];
  for (const [value, want] of rows) assert.equal(F.hasFishingProgress(value), want, JSON.stringify(value));
});

test('specimen keys and discovered counts', () => {
  assert.deepEqual(F.parseSpecimenKey(' koi#shiny '), { speciesId: 'koi', isShiny: true, key: 'koi#shiny' });
  assert.deepEqual(F.parseSpecimenKey('koi:SHINY'), { speciesId: 'koi', isShiny: true, key: 'koi#shiny' });
  assert.deepEqual([F.parseSpecimenKey('__proto__'), F.parseSpecimenKey('#shiny'), F.parseSpecimenKey(3)], [null, null, null]);
  const r = { speciesRecords: { koi: {}, kohaku_koi: {} }, shinyRecords: { kohaku_koi: {}, clownfish: {} }, tankSpecimenKeys: ['clownfish#shiny'] };
  assert.deepEqual([F.getDiscoveredSpeciesCount(r), F.getDiscoveredShinyCount(r)], [2, 2], 'catalogue species only');
  assert.deepEqual([F.isSpecimenInTank(r, 'clownfish', true), F.isSpecimenInTank(r, 'clownfish')], [true, false]);
  assert.equal(F.FISHING_STORAGE_KEY, 'pawvella_fishing_v1');
});
