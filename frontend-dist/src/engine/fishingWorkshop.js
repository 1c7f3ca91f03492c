// Rod workshop rules: upgrades, baits, the fish basket, pity and the modifiers they give a cast.
import { FORBIDDEN_KEYS } from './storeUtils.js?v=1';

const MAX_ROD_UPGRADE_LEVEL = 10;
const ROD_UPGRADE_SUCCESS_RATES = Object.freeze([1, 0.95, 0.88, 0.8, 0.72, 0.62, 0.52, 0.42, 0.32, 0.25]);
const ROD_UPGRADE_BLESSING_STEP = 0.1;
const MAX_UPGRADE_FAIL_STACK = 10;
const SHINY_PITY_BASE = 30;
const SHINY_PITY_MIN = 12;
const SHINY_PITY_STEP_PER_LEVEL = 1.8;
const SHINY_SOFT_PITY_WINDOW = 5;
const SHINY_SOFT_PITY_STEP = 0.05;
const BASE_GIANT_BONUS_SCALES = 8;
const GIANT_BONUS_SCALES_PER_LEVEL = 1;
const MAX_DURABILITY_LOSS_REDUCTION = 0.55;
const DAILY_IDLE_BASKET_CAP = 60;
const FISH_BASKET_BUCKETS = Object.freeze(['common', 'rare', 'epic', 'legendary', 'shinyDup']);
const BASKET_KEYS = Object.freeze([...FISH_BASKET_BUCKETS, 'giantBonus']);
const FISH_SCALE_VALUES = Object.freeze({ common: 2, rare: 5, epic: 12, legendary: 28, shinyDup: 35 });
const ROD_UPGRADE_IDS = Object.freeze(['shiny_charm', 'deep_lure', 'steady_grip', 'giant_hook']);
const FISHING_BAIT_IDS = Object.freeze(['bait_prism', 'bait_abyss', 'bait_giant']);

const MAX_SCALES = 100000000;
const MAX_BASKET_COUNT = 10000000;
const MAX_BAIT_STOCK = 1000000;
const MAX_PITY_COUNT = 1000;

const upgrade = (id, name, shortDesc, costs) => Object.freeze({ id, name, shortDesc, maxLevel: 10, costs: Object.freeze(costs) });
const ROD_UPGRADE_CATALOG = Object.freeze([
  upgrade('shiny_charm', '星辉共鸣', '提升异色出率、缩短保底并提高未收录异色偏好', [30, 55, 90, 135, 190, 260, 340, 440, 560, 700]),
  upgrade('deep_lure', '深水引流', '提高史诗与传说鱼群咬钩权重', [25, 45, 75, 115, 165, 225, 295, 380, 480, 600]),
  upgrade('steady_grip', '稳线手感', '拓宽收线安全区并降低危险区断线损耗', [20, 40, 65, 95, 135, 185, 245, 320, 405, 510]),
  upgrade('giant_hook', '巨物牵引', '提升巨无霸体型倾向并增加重复巨物鳞片加成', [22, 42, 70, 105, 150, 205, 270, 350, 445, 555]),
]);

const bait = (row) => Object.freeze({ packSize: 5, ...row, visual: Object.freeze(row.visual) });
const FISHING_BAIT_CATALOG = Object.freeze([
  bait({
    id: 'bait_prism', name: '虹光异色饵', shortName: '虹光饵', accent: '#a865f2', priceSingle: 35, pricePack5: 160,
    desc: '手钓异色 +14%（黄金 +18%）· 偏好 +3 · 蓄能 +2',
    shinyRateAdd: 0.14, goldenShinyRateAdd: 0.18, uncollectedShinyBiasAdd: 3, pityIncrement: 2,
    visual: { style: 'orbit_stars', colors: Object.freeze(['#8cf5ff', '#ffa6e6', '#ffe985']) },
  }),
  bait({
    id: 'bait_abyss', name: '深海珍稀饵', shortName: '深海饵', accent: '#2f78ad', priceSingle: 25, pricePack5: 115,
    desc: '史诗权重 ×1.8 · 传说权重 ×2.4 · 普通鱼 ×0.55',
    epicMul: 1.8, legendaryMul: 2.4, commonMul: 0.55,
    visual: { style: 'rising_bubbles', colors: Object.freeze(['#4ca8e8', '#9be4ff', '#dff7ff']) },
  }),
  bait({
    id: 'bait_giant', name: '巨物诱饵', shortName: '巨物饵', accent: '#d98218', priceSingle: 20, pricePack5: 90,
    desc: '手钓巨无霸倾向 +18% · 更易刷新重量纪录',
    giantBiasAdd: 0.18,
    visual: { style: 'gold_glints', colors: Object.freeze(['#f5b83d', '#ffe89c', '#fffdf2']) },
  }),
]);

const UPGRADE_BY_ID = new Map(ROD_UPGRADE_CATALOG.map((u) => [u.id, u]));
const BAIT_BY_ID = new Map(FISHING_BAIT_CATALOG.map((b) => [b.id, b]));

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

// A count: a number or numeric text, finite and not negative, floored; else the fallback.
function readCount(value, fallback = 0) {
  let n = value;
  if (typeof value === 'string') {
    const text = value.trim();
    n = text === '' ? NaN : Number(text);
  }
  if (typeof n !== 'number' || !Number.isFinite(n) || n < 0) return fallback;
  return Math.floor(n);
}

const readCapped = (value, cap) => Math.min(cap, readCount(value, 0));
const readLevel = (value) => readCapped(value, MAX_ROD_UPGRADE_LEVEL);

function clampNumber(value, min, max) {
  if (!finite(value)) return min;
  return Math.min(max, Math.max(min, value));
}

// "YYYY-MM-DD" by shape (trimmed), else "".
function sanitizeDateKey(value) {
  if (typeof value !== 'string') return '';
  const text = value.trim();
  return /^\d{4}-\d{2}-\d{2}$/.test(text) ? text : '';
}

const isValidRodUpgradeId = (value) => typeof value === 'string' && UPGRADE_BY_ID.has(value);
const getRodUpgradeById = (id) => (isValidRodUpgradeId(id) ? UPGRADE_BY_ID.get(id) : null);
const isValidFishingBaitId = (value) => typeof value === 'string' && BAIT_BY_ID.has(value);
const getFishingBaitById = (id) => (isValidFishingBaitId(id) ? BAIT_BY_ID.get(id) : null);

function getRodUpgradeCost(id, level) {
  const row = getRodUpgradeById(id);
  if (!row || !finite(level)) return null;
  const l = Math.floor(level);
  return l < 0 || l >= row.maxLevel ? null : row.costs[l];
}

function getRodUpgradeBaseSuccessRate(level) {
  if (!Number.isInteger(level) || level < 0 || level >= ROD_UPGRADE_SUCCESS_RATES.length) return null;
  return ROD_UPGRADE_SUCCESS_RATES[level];
}

function getRodUpgradeChance(id, level, failStack = 0) {
  if (!getRodUpgradeById(id)) return null;
  const baseRate = getRodUpgradeBaseSuccessRate(level);
  if (baseRate === null) return null;
  const failCount = readLevel(failStack);
  const effectiveChance = Math.min(1, Math.round((baseRate + ROD_UPGRADE_BLESSING_STEP * failCount) * 1000) / 1000);
  const blessingBonus = Math.round((effectiveChance - baseRate) * 1000) / 1000;
  return { baseRate, failCount, blessingBonus, effectiveChance, isGuaranteed: effectiveChance >= 1 };
}

function getBaitPurchasePrice(id, count = 1) {
  const row = getFishingBaitById(id);
  if (!row) return null;
  const n = Math.floor(Number(count));
  if (!Number.isSafeInteger(n) || n <= 0) return null;
  const price = Math.floor(n / row.packSize) * row.pricePack5 + (n % row.packSize) * row.priceSingle;
  return Number.isSafeInteger(price) ? price : null;
}

const zeroMap = (keys) => Object.fromEntries(keys.map((k) => [k, 0]));

function createDefaultWorkshopState() {
  return {
    scales: 0, totalScalesEarned: 0, totalFishExchanged: 0, backfillDone: false,
    fishBasket: zeroMap(BASKET_KEYS), upgrades: zeroMap(ROD_UPGRADE_IDS), upgradeFails: zeroMap(ROD_UPGRADE_IDS),
    baits: zeroMap(FISHING_BAIT_IDS), equippedBaitId: null, shinyPityCount: 0,
    dailyIdleBasketDate: '', dailyIdleBasketCount: 0,
  };
}

function readMap(value, keys, cap) {
  const source = isObject(value) ? value : {};
  return Object.fromEntries(keys.map((k) => [k, readCapped(source[k], cap)]));
}

function validEquippedBait(value, baits) {
  const id = typeof value === 'string' ? value.trim() : '';
  return isValidFishingBaitId(id) && baits[id] > 0 ? id : null;
}

function sanitizeWorkshopState(value) {
  if (!isObject(value)) return createDefaultWorkshopState();
  const scales = readCapped(value.scales, MAX_SCALES);
  const upgrades = readMap(value.upgrades, ROD_UPGRADE_IDS, MAX_ROD_UPGRADE_LEVEL);
  const upgradeFails = readMap(value.upgradeFails, ROD_UPGRADE_IDS, MAX_UPGRADE_FAIL_STACK);
  for (const id of ROD_UPGRADE_IDS) if (upgrades[id] >= MAX_ROD_UPGRADE_LEVEL) upgradeFails[id] = 0;
  const baits = readMap(value.baits, FISHING_BAIT_IDS, MAX_BAIT_STOCK);
  const dailyIdleBasketDate = sanitizeDateKey(value.dailyIdleBasketDate);
  return {
    scales,
    totalScalesEarned: Math.min(MAX_SCALES, Math.max(scales, readCount(value.totalScalesEarned))),
    totalFishExchanged: readCapped(value.totalFishExchanged, MAX_SCALES),
    backfillDone: Boolean(value.backfillDone),
    fishBasket: readMap(value.fishBasket, BASKET_KEYS, MAX_BASKET_COUNT),
    upgrades,
    upgradeFails,
    baits,
    equippedBaitId: validEquippedBait(value.equippedBaitId, baits),
    shinyPityCount: readCapped(value.shinyPityCount, MAX_PITY_COUNT),
    dailyIdleBasketDate,
    dailyIdleBasketCount: dailyIdleBasketDate ? readCapped(value.dailyIdleBasketCount, DAILY_IDLE_BASKET_CAP) : 0,
  };
}

const workshopOf = (workshop) => (isObject(workshop) ? sanitizeWorkshopState(workshop) : createDefaultWorkshopState());

// The rule of the daily counter without a cap: same day the larger count, else the later day's.
function reconcileDailyCounter(dateA, countA, dateB, countB) {
  const a = sanitizeDateKey(dateA);
  const b = sanitizeDateKey(dateB);
  if (a && b) {
    if (a === b) return { date: a, count: Math.max(readCount(countA), readCount(countB)) };
    return a > b ? { date: a, count: readCount(countA) } : { date: b, count: readCount(countB) };
  }
  if (a) return { date: a, count: readCount(countA) };
  if (b) return { date: b, count: readCount(countB) };
  return { date: '', count: 0 };
}

const anyPositive = (map) => Object.values(map).some((n) => n > 0);

function hasEconomy(w) {
  return w.scales > 0 || w.totalScalesEarned > 0 || w.totalFishExchanged > 0 || w.shinyPityCount > 0 ||
    w.equippedBaitId !== null || anyPositive(w.upgrades) || anyPositive(w.upgradeFails) || anyPositive(w.baits);
}

// Play the workshop has seen; the page leaves backfillDone out of it.
const hasProgress = (w) => hasEconomy(w) || w.dailyIdleBasketCount > 0 || anyPositive(w.fishBasket);

const economyText = (w) => JSON.stringify([w.scales, w.fishBasket, w.baits, w.equippedBaitId, w.shinyPityCount]);
const economyEmpty = (w) => w.scales === 0 && !anyPositive(w.fishBasket) && !anyPositive(w.baits) &&
  w.equippedBaitId === null && w.shinyPityCount === 0;

// The base side of a workshop merge: 1 for the local workshop, -1 for the incoming one.
function pickWorkshopBase(l, i, prefer) {
  const lp = hasProgress(l);
  const ip = hasProgress(i);
  if (lp !== ip) return lp ? 1 : -1;
  const le = hasEconomy(l);
  const ie = hasEconomy(i);
  if (le !== ie) return le ? 1 : -1;
  if (prefer > 0) return 1;
  if (prefer < 0) return -1;
  const lEmpty = economyEmpty(l);
  const iEmpty = economyEmpty(i);
  if (lEmpty !== iEmpty) return lEmpty ? -1 : 1;
  return economyText(i) < economyText(l) ? -1 : 1;
}

// Merges two stored workshops; prefer is +1 (local), -1 (incoming) or 0 (no preference).
function reconcileWorkshopStates(localValue, incomingValue, prefer = 0) {
  const l = workshopOf(localValue);
  const i = workshopOf(incomingValue);
  const base = pickWorkshopBase(l, i, prefer) > 0 ? l : i;
  const upgrades = {};
  const upgradeFails = {};
  for (const id of ROD_UPGRADE_IDS) {
    const level = Math.min(MAX_ROD_UPGRADE_LEVEL, Math.max(l.upgrades[id], i.upgrades[id]));
    upgrades[id] = level;
    let fails;
    if (level >= MAX_ROD_UPGRADE_LEVEL) fails = 0;
    else if (l.upgrades[id] === i.upgrades[id]) fails = Math.max(l.upgradeFails[id], i.upgradeFails[id]);
    else fails = l.upgrades[id] > i.upgrades[id] ? l.upgradeFails[id] : i.upgradeFails[id];
    upgradeFails[id] = Math.min(MAX_UPGRADE_FAIL_STACK, fails);
  }
  const daily = reconcileDailyCounter(l.dailyIdleBasketDate, l.dailyIdleBasketCount, i.dailyIdleBasketDate, i.dailyIdleBasketCount);
  const baits = { ...base.baits };
  return {
    scales: base.scales,
    totalScalesEarned: Math.min(MAX_SCALES, Math.max(l.totalScalesEarned, i.totalScalesEarned, base.scales)),
    totalFishExchanged: Math.min(MAX_SCALES, Math.max(l.totalFishExchanged, i.totalFishExchanged)),
    backfillDone: l.backfillDone || i.backfillDone,
    fishBasket: { ...base.fishBasket },
    upgrades,
    upgradeFails,
    baits,
    equippedBaitId: validEquippedBait(base.equippedBaitId, baits),
    shinyPityCount: Math.min(MAX_PITY_COUNT, base.shinyPityCount),
    dailyIdleBasketDate: daily.date,
    dailyIdleBasketCount: daily.date ? Math.min(DAILY_IDLE_BASKET_CAP, daily.count) : 0,
  };
}

function getTotalWorkshopUpgradeLevel(workshop) {
  const w = isObject(workshop) ? workshop.upgrades : null;
  return ROD_UPGRADE_IDS.reduce((sum, id) => sum + readLevel(isObject(w) ? w[id] : 0), 0);
}

const levelOf = (workshop, id) => readLevel(isObject(workshop) && isObject(workshop.upgrades) ? workshop.upgrades[id] : 0);
const giantBonusValueForLevel = (h) => BASE_GIANT_BONUS_SCALES + GIANT_BONUS_SCALES_PER_LEVEL * h + Math.max(0, h - 5);
const pityThresholdForLevel = (c) => Math.max(SHINY_PITY_MIN, SHINY_PITY_BASE - Math.round(SHINY_PITY_STEP_PER_LEVEL * c));

const getGiantBonusScaleValue = (workshop) => giantBonusValueForLevel(levelOf(workshop, 'giant_hook'));
const getShinyPityThreshold = (workshop) => pityThresholdForLevel(levelOf(workshop, 'shiny_charm'));

function buildDailyQuotaProgress(date, count, cap, today) {
  const dateKey = sanitizeDateKey(today);
  const stored = sanitizeDateKey(date);
  const used = stored && stored === dateKey ? Math.min(cap, readCount(count)) : 0;
  return { dateKey, used, cap, remaining: Math.max(0, cap - used), capReached: used >= cap };
}

function getIdleBasketProgress(workshop, today) {
  const w = isObject(workshop) ? workshop : {};
  return buildDailyQuotaProgress(w.dailyIdleBasketDate, w.dailyIdleBasketCount, DAILY_IDLE_BASKET_CAP, today);
}

const rate01 = (v) => clampNumber(Number(v), 0, 1);
const nonNeg = (v) => (finite(v) ? Math.max(0, v) : 0);

function computeEffectiveFishingModifiers({ rod = null, workshop = null, baitId = null, isGoldenCast = false, requireBaitStock = false } = {}) {
  const w = workshopOf(workshop);
  const r = isObject(rod) ? rod : {};
  let active = getFishingBaitById(baitId);
  if (active && requireBaitStock && !(w.baits[active.id] > 0)) active = null;
  const C = w.upgrades.shiny_charm;
  const D = w.upgrades.deep_lure;
  const G = w.upgrades.steady_grip;
  const H = w.upgrades.giant_hook;
  const golden = Boolean(isGoldenCast);
  const baseShinyRate = golden ? rate01(r.goldenShinyRate) : rate01(r.shinyRate);
  const workshopShinyBonus = (golden ? 0.013 : 0.01) * C;
  const baitShinyBonus = active ? nonNeg(golden ? active.goldenShinyRateAdd : active.shinyRateAdd) : 0;
  const pityThreshold = pityThresholdForLevel(C);
  const pityCount = w.shinyPityCount;
  const remaining = pityThreshold - 1 - pityCount;
  const pityGuaranteed = remaining <= 0;
  const softPityBonus = !pityGuaranteed && remaining >= 1 && remaining <= SHINY_SOFT_PITY_WINDOW
    ? (SHINY_SOFT_PITY_WINDOW - remaining + 1) * SHINY_SOFT_PITY_STEP : 0;
  const effectiveShinyRate = pityGuaranteed ? 1 : Math.min(1, baseShinyRate + workshopShinyBonus + baitShinyBonus + softPityBonus);
  const rodBias = finite(r.uncollectedShinyBias) && r.uncollectedShinyBias > 0 ? r.uncollectedShinyBias : 1;
  return {
    activeBaitId: active ? active.id : null,
    isGoldenCast: golden,
    shinyCharmLevel: C, deepLureLevel: D, steadyGripLevel: G, giantHookLevel: H,
    totalUpgradeLevel: C + D + G + H,
    baseShinyRate, workshopShinyBonus, baitShinyBonus, softPityBonus,
    pityCount, pityThreshold, pityGuaranteed,
    effectiveShinyRate,
    effectiveShinyRateWithPity: effectiveShinyRate,
    effectiveShinyRateManual: Math.min(1, rate01(r.shinyRate) + 0.01 * C + (active ? nonNeg(active.shinyRateAdd) : 0)),
    effectiveShinyRateGolden: Math.min(1, rate01(r.goldenShinyRate) + 0.013 * C + (active ? nonNeg(active.goldenShinyRateAdd) : 0)),
    uncollectedShinyBias: rodBias + 0.25 * C + (active ? nonNeg(active.uncollectedShinyBiasAdd) : 0),
    commonWeightMul: active && finite(active.commonMul) ? active.commonMul : 1,
    epicWeightMul: (1 + 0.08 * D) * (active && finite(active.epicMul) ? active.epicMul : 1),
    legendaryWeightMul: (1 + 0.1 * D) * (active && finite(active.legendaryMul) ? active.legendaryMul : 1),
    giantBias: nonNeg(r.giantBias) + 0.015 * H + (active ? nonNeg(active.giantBiasAdd) : 0),
    safeZoneBonus: nonNeg(r.safeZoneBonus) + 0.008 * G,
    durabilityLossReduction: Math.min(MAX_DURABILITY_LOSS_REDUCTION, 0.055 * G),
    pityIncrementOnMiss: active && finite(active.pityIncrement) ? active.pityIncrement : 1,
  };
}

const saturatingAdd = (a, b) => Math.min(Number.MAX_SAFE_INTEGER, a + b);

function computeBasketExchangeValue(workshop) {
  const w = workshopOf(workshop);
  const buckets = {};
  let totalFish = 0;
  let totalScales = 0;
  for (const id of FISH_BASKET_BUCKETS) {
    const count = w.fishBasket[id];
    const unit = FISH_SCALE_VALUES[id];
    buckets[id] = { count, unit, scales: count * unit };
    totalFish = saturatingAdd(totalFish, count);
    totalScales = saturatingAdd(totalScales, count * unit);
  }
  const giantBonusCount = w.fishBasket.giantBonus;
  const giantBonusUnitScales = giantBonusValueForLevel(w.upgrades.giant_hook);
  const giantBonusScales = giantBonusCount * giantBonusUnitScales;
  return {
    buckets, totalFish, giantBonusCount, giantBonusUnitScales, giantBonusScales,
    totalScales: saturatingAdd(totalScales, giantBonusScales),
  };
}

const isRecordKey = (key) => typeof key === 'string' && !FORBIDDEN_KEYS.includes(key);

// Repeat catches of old records as basket counts; lookup(id) gives the species or null.
function computeRetroactiveBasketFromRecords(speciesRecords, shinyRecords, lookup) {
  const basket = zeroMap(BASKET_KEYS);
  const repeats = (record) => Math.max(0, Math.min(readCount(record.catchCount), MAX_BASKET_COUNT + 1) - 1);
  if (isObject(speciesRecords)) {
    for (const [id, record] of Object.entries(speciesRecords)) {
      if (!isRecordKey(id) || !isObject(record)) continue;
      const r = repeats(record);
      const rarity = typeof lookup === 'function' ? lookup(id)?.rarity : null;
      if (r > 0 && FISH_BASKET_BUCKETS.includes(rarity) && rarity !== 'shinyDup') {
        basket[rarity] = Math.min(MAX_BASKET_COUNT, basket[rarity] + r);
      }
    }
  }
  if (isObject(shinyRecords)) {
    for (const [id, record] of Object.entries(shinyRecords)) {
      if (!isRecordKey(id) || !isObject(record)) continue;
      basket.shinyDup = Math.min(MAX_BASKET_COUNT, basket.shinyDup + repeats(record));
    }
  }
  return basket;
}

function addBasketCounts(target, addition) {
  if (!isObject(target) || !isObject(addition)) return target;
  for (const key of BASKET_KEYS) {
    const sum = readCapped(target[key], MAX_BASKET_COUNT) + readCapped(addition[key], MAX_BASKET_COUNT);
    target[key] = Math.min(MAX_BASKET_COUNT, Math.max(0, sum));
  }
  return target;
}

// How the upgrades and the bait decorate the rod drawing. No bait argument means the equipped one.
function resolveRodVisualEnchantment(workshop, ...baitArg) {
  const w = isObject(workshop) ? workshop : {};
  const C = levelOf(w, 'shiny_charm');
  const D = levelOf(w, 'deep_lure');
  const G = levelOf(w, 'steady_grip');
  const H = levelOf(w, 'giant_hook');
  let activeBaitId = null;
  if (baitArg.length > 0) {
    activeBaitId = isValidFishingBaitId(baitArg[0]) ? baitArg[0] : null;
  } else {
    const equipped = typeof w.equippedBaitId === 'string' ? w.equippedBaitId.trim() : '';
    const stock = isObject(w.baits) ? readCount(w.baits[equipped]) : 0;
    activeBaitId = isValidFishingBaitId(equipped) && stock > 0 ? equipped : null;
  }
  const total = C + D + G + H;
  return {
    shinyCharmLevel: C, deepLureLevel: D, steadyGripLevel: G, giantHookLevel: H, totalLevel: total,
    auraTier: total === 0 ? 0 : total <= 10 ? 1 : total <= 25 ? 2 : 3,
    tipGlintCount: C === 0 ? 0 : C <= 3 ? 1 : C <= 7 ? 2 : 3,
    tipPrismaticCrown: C >= 10,
    gripGilding: G > 0, gripGildingStrength: G / 10,
    lineTint: G === 0 ? null : G >= 7 ? 'rgba(247, 204, 106, 0.88)' : 'rgba(220, 174, 88, 0.78)',
    bobberDeepHalo: D > 0, bobberDeepHaloStrength: D / 10,
    bobberGiantCrest: H > 0, bobberGiantCrestStrength: H / 10,
    activeBaitId,
    baitVisual: activeBaitId ? BAIT_BY_ID.get(activeBaitId).visual : null,
  };
}

const pct1 = (x) => (Math.round(x * 1000) / 10).toFixed(1);
const trimZero = (text, suffix) => (text.endsWith(suffix) ? text.slice(0, -suffix.length) : text);

// The effect of an upgrade at level L, e.g. "史诗权重 +16% · 传说权重 +20%".
function formatLevelEffect(id, level) {
  const L = readLevel(level);
  switch (id) {
    case 'shiny_charm':
      return `异色 +${pct1(0.01 * L)}% · 黄金 +${pct1(0.013 * L)}% · 保底 ${pityThresholdForLevel(L)}竿 · 偏好 +${trimZero((0.25 * L).toFixed(2), '0')}`;
    case 'deep_lure':
      return `史诗权重 +${Math.round(0.08 * L * 100)}% · 传说权重 +${Math.round(0.1 * L * 100)}%`;
    case 'steady_grip':
      return `安全区 +${pct1(0.008 * L)}% · 断线减耗 ${trimZero(pct1(Math.min(MAX_DURABILITY_LOSS_REDUCTION, 0.055 * L)), '.0')}%`;
    case 'giant_hook':
      return `巨物倾向 +${pct1(0.015 * L)}% · 巨物奖励 +${giantBonusValueForLevel(L)} 鳞`;
    default:
      return '';
  }
}

export {
  MAX_ROD_UPGRADE_LEVEL, ROD_UPGRADE_SUCCESS_RATES, ROD_UPGRADE_BLESSING_STEP, MAX_UPGRADE_FAIL_STACK,
  SHINY_PITY_BASE, SHINY_PITY_MIN, SHINY_PITY_STEP_PER_LEVEL, SHINY_SOFT_PITY_WINDOW, SHINY_SOFT_PITY_STEP,
  BASE_GIANT_BONUS_SCALES, GIANT_BONUS_SCALES_PER_LEVEL, MAX_DURABILITY_LOSS_REDUCTION, DAILY_IDLE_BASKET_CAP,
  FISH_BASKET_BUCKETS, BASKET_KEYS, FISH_SCALE_VALUES, ROD_UPGRADE_IDS, FISHING_BAIT_IDS, ROD_UPGRADE_CATALOG,
  FISHING_BAIT_CATALOG, MAX_SCALES, MAX_BASKET_COUNT, MAX_BAIT_STOCK, MAX_PITY_COUNT,
  readCount, clampNumber, sanitizeDateKey, getRodUpgradeById, isValidRodUpgradeId, getRodUpgradeCost,
  getRodUpgradeBaseSuccessRate, getRodUpgradeChance, getFishingBaitById, isValidFishingBaitId, getBaitPurchasePrice,
  createDefaultWorkshopState, sanitizeWorkshopState, reconcileWorkshopStates, reconcileDailyCounter,
  getTotalWorkshopUpgradeLevel, getGiantBonusScaleValue, getShinyPityThreshold, buildDailyQuotaProgress,
  getIdleBasketProgress, computeEffectiveFishingModifiers, computeBasketExchangeValue,
  computeRetroactiveBasketFromRecords, addBasketCounts, resolveRodVisualEnchantment, formatLevelEffect,
};
