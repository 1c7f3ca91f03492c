// Workshop rules: costs, chances, prices, pity, cast modifiers, basket values and the rod decoration.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as W from '../../../../frontend-dist/src/engine/fishingWorkshop.js';
import { getFishingRodById, getFishById } from '../../../../frontend-dist/src/engine/fishingCatalog.js';

const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} != ${b}`);
const workshop = (patch) => ({ ...W.createDefaultWorkshopState(), ...patch });

test('upgrade costs and chances with the blessing stack', () => {
  const rows = [
    ['shiny_charm', 9, 700], ['shiny_charm', 10, null], ['shiny_charm', -1, null], ['deep_lure', 0, 25],
    ['giant_hook', 9.9, 555], ['steady_grip', NaN, null], ['nope', 0, null], ['steady_grip', '3', null],
  ];
  for (const [id, level, want] of rows) assert.equal(W.getRodUpgradeCost(id, level), want, `cost ${id} ${level}`);
  const c0 = W.getRodUpgradeChance('deep_lure', 0, 7);
  assert.deepEqual([c0.effectiveChance, c0.isGuaranteed], [1, true], 'level 0 is always guaranteed');
  const c9 = W.getRodUpgradeChance('deep_lure', 9, 7);
  assert.deepEqual([c9.effectiveChance, c9.blessingBonus, c9.isGuaranteed], [0.95, 0.7, false], 'level 9, fails 7');
  assert.equal(W.getRodUpgradeChance('deep_lure', 9, 8).isGuaranteed, true, 'level 9 guaranteed after 8 fails');
  assert.equal(W.getRodUpgradeChance('deep_lure', 4, '3').effectiveChance, 1, 'fail stack read from text; 0.72 + 0.3');
  assert.equal(W.getRodUpgradeChance('deep_lure', 10, 0), null, 'no attempt from level 10');
  assert.equal(W.getRodUpgradeChance('deep_lure', 2.5, 0), null, 'fractional level');
});

test('bait prices by packs and singles', () => {
  const rows = [['bait_giant', 5, 90], ['bait_giant', 0, null], ['bait_giant', 2.7, 40], ['bait_prism', 7, 230],
    ['bait_abyss', '6', 140], ['bait_abyss', -1, null], ['bait_x', 1, null], ['bait_prism', 2 ** 60, null]];
  for (const [id, n, want] of rows) assert.equal(W.getBaitPurchasePrice(id, n), want, `${id} x${n}`);
});

test('pity threshold, soft pity and giant bonus by level', () => {
  const thresholds = [30, 28, 26, 25, 23, 21, 19, 17, 16, 14, 12];
  const giants = [8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23];
  for (let L = 0; L <= 10; L += 1) {
    assert.equal(W.getShinyPityThreshold(workshop({ upgrades: { shiny_charm: L } })), thresholds[L], `threshold L${L}`);
    assert.equal(W.getGiantBonusScaleValue(workshop({ upgrades: { giant_hook: L } })), giants[L], `giant bonus L${L}`);
  }
  const rod = getFishingRodById('rod_bamboo');
  const at = (count) => W.computeEffectiveFishingModifiers({ rod, workshop: workshop({ shinyPityCount: count }) });
  assert.equal(at(29).pityGuaranteed, true, 'count 29 of 30');
  assert.equal(at(29).effectiveShinyRate, 1);
  near(at(24).softPityBonus, 0.05, 'five casts before');
  near(at(28).softPityBonus, 0.25, 'one cast before');
  near(at(23).softPityBonus, 0, 'outside the window');
  near(at(24).effectiveShinyRate, 0.015 + 0.05, 'base plus soft');
});

test('cast modifiers of upgrades and baits', () => {
  const rod = getFishingRodById('rod_golden');
  const abyss = W.computeEffectiveFishingModifiers({
    rod, workshop: workshop({ upgrades: { deep_lure: 10 }, baits: { bait_abyss: 2 } }), baitId: 'bait_abyss', requireBaitStock: true,
  });
  near(abyss.epicWeightMul, 3.24, 'epic 1.8 x 1.8');
  near(abyss.legendaryWeightMul, 4.8, 'legendary 2 x 2.4');
  near(abyss.commonWeightMul, 0.55, 'common');
  const noStock = W.computeEffectiveFishingModifiers({ rod, workshop: workshop({}), baitId: 'bait_prism', requireBaitStock: true });
  assert.equal(noStock.activeBaitId, null, 'no stock, no bait');
  assert.equal(noStock.pityIncrementOnMiss, 1);
  const full = W.computeEffectiveFishingModifiers({
    rod: getFishingRodById('rod_prismatic'), isGoldenCast: true, baitId: 'bait_prism',
    workshop: workshop({ upgrades: { shiny_charm: 4, steady_grip: 10, giant_hook: 2 }, baits: { bait_prism: 1 } }),
  });
  near(full.baseShinyRate, 0.28, 'golden base');
  near(full.workshopShinyBonus, 0.052, 'golden workshop bonus');
  near(full.baitShinyBonus, 0.18, 'golden bait bonus');
  near(full.uncollectedShinyBias, 3 + 1 + 3, 'favour');
  near(full.durabilityLossReduction, 0.55, 'reduction capped');
  near(full.safeZoneBonus, 0.06 + 0.08, 'safe zone');
  near(full.giantBias, 0.16 + 0.03, 'giant bias');
  near(full.effectiveShinyRateManual, 0.18 + 0.04 + 0.14, 'manual rate');
  assert.equal(full.pityIncrementOnMiss, 2, 'prism bait pity');
});

test('basket exchange value, retroactive basket and adding counts', () => {
  const v = W.computeBasketExchangeValue(workshop({ fishBasket: { common: 3, legendary: 1, giantBonus: 2 }, upgrades: { giant_hook: 6 } }));
  assert.deepEqual([v.totalScales, v.totalFish, v.giantBonusScales, v.giantBonusUnitScales], [64, 4, 30, 15]);
  const species = { crucian_carp: { catchCount: 4 }, golden_koi: { catchCount: '3' }, unknown_fish: { catchCount: 9 },
    clownfish: { catchCount: 1 }, constructor: { catchCount: 5 }, blue_tang: 7 };
  const retro = W.computeRetroactiveBasketFromRecords(species, { clownfish: { catchCount: 3 }, neon_tetra: { catchCount: 2e9 } }, getFishById);
  assert.deepEqual(retro, { common: 3, rare: 0, epic: 2, legendary: 0, shinyDup: 10000000, giantBonus: 0 }, 'repeats per bucket, capped');
  const target = { common: 9999999, rare: 'x', epic: 1, legendary: 0, shinyDup: 0, giantBonus: 0 };
  assert.equal(W.addBasketCounts(target, { common: 5, rare: 2, epic: -4 }), target, 'changes the target');
  assert.deepEqual(target, { common: 10000000, rare: 2, epic: 1, legendary: 0, shinyDup: 0, giantBonus: 0 });
});

test('sanitising and merging workshops', () => {
  const s = W.sanitizeWorkshopState({ scales: '12.8', totalScalesEarned: 3, upgrades: { giant_hook: 10 }, upgradeFails: { giant_hook: 4, deep_lure: 99 },
    baits: { bait_abyss: 2e9 }, equippedBaitId: ' bait_abyss ', dailyIdleBasketDate: 'x', dailyIdleBasketCount: 9, shinyPityCount: 5000 });
  assert.deepEqual([s.scales, s.totalScalesEarned, s.upgradeFails.giant_hook, s.upgradeFails.deep_lure, s.baits.bait_abyss,
    s.equippedBaitId, s.dailyIdleBasketCount, s.shinyPityCount], [12, 12, 0, 10, 1000000, 'bait_abyss', 0, 1000]);
  const merged = W.reconcileWorkshopStates(
    { scales: 50, backfillDone: true, upgrades: { shiny_charm: 3 }, upgradeFails: { shiny_charm: 2, deep_lure: 1 }, dailyIdleBasketDate: '2025-03-02', dailyIdleBasketCount: 30 },
    { backfillDone: true, upgrades: { shiny_charm: 2, deep_lure: 0 }, upgradeFails: { shiny_charm: 9, deep_lure: 4 }, dailyIdleBasketDate: '2025-03-02', dailyIdleBasketCount: 45 },
    0);
  assert.deepEqual([merged.scales, merged.upgrades.shiny_charm, merged.upgradeFails.shiny_charm, merged.upgradeFails.deep_lure,
    merged.dailyIdleBasketCount], [50, 3, 2, 4, 45], 'economy side is the base; fails of the higher level; same-day max');
  const tie = (a, b) => W.reconcileWorkshopStates(workshop({ scales: a }), workshop({ scales: b }), 0).scales;
  assert.equal(tie(9, 10), 10, 'no preference: the smaller economy text');
  assert.equal(W.reconcileWorkshopStates(workshop({ scales: 9 }), workshop({ scales: 10 }), 1).scales, 9, 'preferred local');
  const basketOnly = W.reconcileWorkshopStates(workshop({}), workshop({ fishBasket: { rare: 4 } }), 1);
  assert.equal(basketOnly.fishBasket.rare, 4, 'basket fish count as progress; the preference does not drop them');
  assert.deepEqual(W.reconcileDailyCounter('2025-03-01', 7, '2025-03-02', 3), { date: '2025-03-02', count: 3 });
  assert.deepEqual(W.reconcileDailyCounter('2025-03-02', 3, '2025-03-01', 7), { date: '2025-03-02', count: 3 }, 'order free');
  assert.deepEqual(W.buildDailyQuotaProgress('2025-03-02', 99, 60, '2025-03-02'), { dateKey: '2025-03-02', used: 60, cap: 60, remaining: 0, capReached: true });
  assert.equal(W.getIdleBasketProgress(workshop({ dailyIdleBasketDate: '2025-03-01', dailyIdleBasketCount: 40 }), '2025-03-02').used, 0, 'another day');
});

test('effect texts and rod decoration', () => {
  const rows = [
    ['shiny_charm', 0, '异色 +0.0% · 黄金 +0.0% · 保底 30竿 · 偏好 +0.0'],
    ['shiny_charm', 3, '异色 +3.0% · 黄金 +3.9% · 保底 25竿 · 偏好 +0.75'],
    ['shiny_charm', 10, '异色 +10.0% · 黄金 +13.0% · 保底 12竿 · 偏好 +2.5'],
    ['deep_lure', 2, '史诗权重 +16% · 传说权重 +20%'],
    ['steady_grip', 10, '安全区 +8.0% · 断线减耗 55%'],
    ['steady_grip', 3, '安全区 +2.4% · 断线减耗 16.5%'],
    ['giant_hook', 6, '巨物倾向 +9.0% · 巨物奖励 +15 鳞'],
  ];
  for (const [id, L, want] of rows) assert.equal(W.formatLevelEffect(id, L), want, `${id} L${L}`);
  const ws = workshop({ upgrades: { shiny_charm: 10, steady_grip: 7, deep_lure: 5, giant_hook: 4 }, baits: { bait_giant: 1 }, equippedBaitId: 'bait_giant' });
  const d = W.resolveRodVisualEnchantment(ws);
  assert.deepEqual([d.auraTier, d.tipGlintCount, d.tipPrismaticCrown, d.lineTint, d.activeBaitId, d.baitVisual.style],
    [3, 3, true, 'rgba(247, 204, 106, 0.88)', 'bait_giant', 'gold_glints']);
  assert.equal(W.resolveRodVisualEnchantment(ws, null).activeBaitId, null, 'an explicit non-bait means none');
  assert.deepEqual([W.resolveRodVisualEnchantment({}).auraTier, W.resolveRodVisualEnchantment({ upgrades: { deep_lure: 10 } }).auraTier,
    W.resolveRodVisualEnchantment({ upgrades: { deep_lure: 10, giant_hook: 1 } }).auraTier], [0, 1, 2]);
});
