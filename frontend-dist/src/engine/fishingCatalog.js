// Fixed content of the fishing game and the random rolls of a cast. Every roll takes its random source.
import { FISH_SPECIES } from './fishingSpecies.js?v=1';
import { computeEffectiveFishingModifiers } from './fishingWorkshop.js?v=1';

const DAILY_FISHING_STAR_CAP = 100;
const FIRST_DISCOVERY_BONUS_STARS = 5;
const FIRST_SHINY_BONUS_STARS = 5;
const MAX_AQUARIUM_CAPACITY = 30;
const GOLDEN_CAST_MIN = 0.82;
const GOLDEN_CAST_MAX = 0.94;
const DEFAULT_ROD_ID = 'rod_bamboo';
const DEFAULT_TANK_THEME = 'morning_shallows';

const rarity = (id, label, stars, color, bg, border, safeZoneHalf, holdDurationSec, order) =>
  Object.freeze({ id, label, stars, color, bg, border, safeZoneHalf, holdDurationSec, order });
const FISH_RARITY_IDS = Object.freeze(['common', 'rare', 'epic', 'legendary']);
const FISH_RARITIES = Object.freeze({
  common: rarity('common', '普通', 1, '#5f8772', 'rgba(95, 135, 114, 0.13)', 'rgba(95, 135, 114, 0.34)', 0.32, 2, 0),
  rare: rarity('rare', '稀有', 2, '#2f78ad', 'rgba(47, 120, 173, 0.13)', 'rgba(47, 120, 173, 0.36)', 0.275, 2.45, 1),
  epic: rarity('epic', '史诗', 5, '#8853b3', 'rgba(136, 83, 179, 0.14)', 'rgba(136, 83, 179, 0.38)', 0.235, 2.95, 2),
  legendary: rarity('legendary', '传说', 10, '#d98218', 'rgba(243, 156, 43, 0.16)', 'rgba(217, 130, 24, 0.45)', 0.205, 3.55, 3),
});
const PRISMATIC_TIER_META = rarity('prismatic', '炫彩', 10, '#8f4ae8',
  'linear-gradient(135deg, rgba(126, 232, 255, 0.26), rgba(255, 166, 230, 0.26), rgba(255, 232, 138, 0.28))',
  'rgba(164, 108, 245, 0.56)', 0.205, 3.55, 4);

const DEPTH_ZONE_IDS = Object.freeze(['shallow', 'mid', 'deep']);
const zone = (id, index, label, shortLabel, rangeText, tankBand) =>
  Object.freeze({ id, index, label, shortLabel, rangeText, tankBand: Object.freeze(tankBand) });
const DEPTH_ZONES = Object.freeze({
  shallow: zone('shallow', 0, '浅水区', '浅水', '0% – 35%', [0.16, 0.4]),
  mid: zone('mid', 1, '中水区', '中水', '35% – 72%', [0.36, 0.68]),
  deep: zone('deep', 2, '深水区', '深水', '72% – 100%', [0.58, 0.85]),
});

const SIZE_TIERS = Object.freeze([
  Object.freeze({ id: 'mini', label: '迷你', maxNorm: 0.25, badge: '' }),
  Object.freeze({ id: 'normal', label: '标准', maxNorm: 0.7, badge: '' }),
  Object.freeze({ id: 'large', label: '大型', maxNorm: 0.9, badge: '★' }),
  Object.freeze({ id: 'giant', label: '巨无霸', maxNorm: 1.01, badge: '👑' }),
]);

const THEME_KEYS = ['label', 'waterTop', 'waterMid', 'waterBottom', 'rayColor', 'sandTop', 'sandBottom', 'pebbleA',
  'pebbleB', 'plantA', 'plantB', 'bubbleStroke', 'darkMode'];
const theme = (id, ...values) => Object.freeze({ id, ...Object.fromEntries(THEME_KEYS.map((k, i) => [k, values[i]])) });
const TANK_THEME_IDS = Object.freeze(['morning_shallows', 'warm_pond', 'twilight_glow']);
const TANK_THEMES = Object.freeze({
  morning_shallows: theme('morning_shallows', '晨光浅滩', '#dff0ee', '#bedde0', '#93bfc8', 'rgba(255, 250, 232, 0.36)',
    '#ece1c9', '#d8c8a8', '#c6b697', '#dfd3ba', '#6c9c7d', '#89b496', 'rgba(255, 253, 248, 0.72)', false),
  warm_pond: theme('warm_pond', '午后暖塘', '#e7efdf', '#c4d8be', '#95b493', 'rgba(255, 244, 208, 0.32)',
    '#e5d4b7', '#cdb895', '#b49e7c', '#d2c0a1', '#558462', '#7ea57d', 'rgba(255, 252, 242, 0.70)', false),
  twilight_glow: theme('twilight_glow', '夜色微光', '#243c4d', '#1a2e3d', '#12202c', 'rgba(255, 224, 146, 0.14)',
    '#2c3d49', '#1d2b36', '#3b4f5d', '#263642', '#3b6d6c', '#4f8c86', 'rgba(255, 238, 194, 0.52)', true),
});

const weights = (text) => Object.freeze(text.split(' / ').map(Number));
const VISUAL_KEYS = ['body', 'shade', 'reel', 'reelHi', 'bobberTop', 'bobberBot', 'bobberOutline', 'glint'];
const visual = (text, extra = {}) => Object.freeze({
  ...Object.fromEntries(text.split(' / ').map((v, i) => [VISUAL_KEYS[i], v === 'none' ? null : v])), ...extra,
});
const rod = (row) => Object.freeze({
  uncollectedShinyBias: 1, ...row,
  rarityWeights: Object.freeze(Object.fromEntries(Object.entries(row.rarityWeights).map(([k, v]) => [k, weights(v)]))),
});
const FISHING_RODS = Object.freeze([
  rod({
    id: 'rod_bamboo', name: '竹韵新手竿', shortName: '竹竿', rarity: 'common', tierLabel: '普通', price: 0, isFree: true,
    accent: '#5f8772', shinyRate: 0.015, goldenShinyRate: 0.025, giantBias: 0, safeZoneBonus: 0,
    desc: '经典暖蜜色手削竹竿，轻巧顺手，陪你开启摸鱼垂钓的第一竿。',
    rarityWeights: { shallow: '78 / 18 / 3.5 / 0.5', mid: '44 / 42 / 13 / 1', deep: '26 / 56 / 16 / 2', deep_golden: '18 / 56 / 22 / 4' },
    visual: visual('#f0c46c / #6c492d / #9c6c34 / #ffe08a / #ee6b5a / #fffdf8 / #4a3222 / none'),
  }),
  rod({
    id: 'rod_ocean', name: '海蓝碳素竿', shortName: '海蓝竿', rarity: 'rare', tierLabel: '稀有', price: 120, isFree: false,
    accent: '#2f78ad', shinyRate: 0.025, goldenShinyRate: 0.04, giantBias: 0.04, safeZoneBonus: 0.015,
    desc: '轻量化深海蓝碳素竿身配冰银导环，稳控水流、提升稀有与史诗咬钩率。',
    rarityWeights: { shallow: '69 / 24 / 6 / 1', mid: '36 / 44 / 18 / 2', deep: '20 / 51.5 / 25 / 3.5', deep_golden: '13 / 48.5 / 32 / 6.5' },
    visual: visual('#67bce8 / #2b587a / #3d79a6 / #dff6ff / #3e98d8 / #f0fbff / #254a66 / #a6e8ff'),
  }),
  rod({
    id: 'rod_amethyst', name: '紫晶星辉竿', shortName: '紫晶竿', rarity: 'epic', tierLabel: '史诗', price: 280, isFree: false,
    accent: '#8853b3', shinyRate: 0.04, goldenShinyRate: 0.06, giantBias: 0.08, safeZoneBonus: 0.03,
    desc: '镶嵌紫晶星核的幻彩钓竿，能吸引隐秘的深海史诗、异色与巨无霸鱼群。',
    rarityWeights: { shallow: '60 / 28 / 10 / 2', mid: '29 / 44 / 23.5 / 3.5', deep: '14 / 46.5 / 34 / 5.5', deep_golden: '8 / 42 / 40 / 10' },
    visual: visual('#be8eeb / #573a7a / #7a4dad / #f7e0ff / #a264db / #fff5ff / #462c63 / #f0c8ff'),
  }),
  rod({
    id: 'rod_golden', name: '鎏金传说竿', shortName: '鎏金竿', rarity: 'legendary', tierLabel: '传说', price: 500, isFree: false,
    accent: '#d98218', shinyRate: 0.06, goldenShinyRate: 0.09, giantBias: 0.13, safeZoneBonus: 0.045,
    desc: '传奇匠人打造的星冠鎏金神竿，传说、异色与巨无霸出率全面登顶，拉竿稳如泰山。',
    rarityWeights: { shallow: '50 / 32 / 14.5 / 3.5', mid: '22 / 43 / 29 / 6', deep: '10 / 42 / 40 / 8', deep_golden: '5 / 35 / 46 / 14' },
    visual: visual('#ffd45e / #8f5a18 / #d9881c / #fff8cc / #f5a623 / #fff9de / #6b3f0e / #fff2a8'),
  }),
  rod({
    id: 'rod_prismatic', name: '幻彩星海竿', shortName: '星海竿', rarity: 'prismatic', tierLabel: '炫彩', price: 900, isFree: false,
    accent: '#9c52f2', shinyRate: 0.18, goldenShinyRate: 0.28, uncollectedShinyBias: 3, giantBias: 0.16, safeZoneBonus: 0.06,
    desc: '星海虹光锻造的终极幻彩钓竿：大幅提升异色鱼出率（18% / 黄金抛竿 28%），触发异色时更偏爱尚未收录的异色图鉴。',
    rarityWeights: { shallow: '44 / 34 / 17.5 / 4.5', mid: '18 / 42 / 32 / 8', deep: '8 / 38 / 43 / 11', deep_golden: '4 / 30 / 48 / 18' },
    visual: visual('#f3d6ff / #593b8a / #8a5cf5 / #aaf7ff / #ff7edb / #dcfbff / #462c6e / #8cf5ff', { prismatic: true }),
  }),
]);

const FISH_BY_ID = new Map(FISH_SPECIES.map((s) => [s.id, s]));
const ROD_BY_ID = new Map(FISHING_RODS.map((r) => [r.id, r]));
const POOLS = Object.freeze(Object.fromEntries(FISH_RARITY_IDS.map((r) => [r, Object.freeze(FISH_SPECIES.filter((s) => s.rarity === r))])));

const has = (map, id) => typeof id === 'string' && map.has(id);
const toNumber = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const clamp01 = (v) => Math.min(1, Math.max(0, v));
const defaultRandom = () => Math.random();
const sourceOf = (random) => (typeof random === 'function' ? random : defaultRandom);

const getFishById = (id) => (has(FISH_BY_ID, id) ? FISH_BY_ID.get(id) : null);
const isValidFishId = (value) => has(FISH_BY_ID, value);
const getRarityMeta = (id) => (id === 'prismatic' ? PRISMATIC_TIER_META : FISH_RARITIES[FISH_RARITY_IDS.includes(id) ? id : 'common']);
const getDepthMeta = (id) => DEPTH_ZONES[DEPTH_ZONE_IDS.includes(id) ? id : 'shallow'];
const isValidTankTheme = (value) => TANK_THEME_IDS.includes(value);
const getTankThemeMeta = (id) => TANK_THEMES[isValidTankTheme(id) ? id : DEFAULT_TANK_THEME];
const getFishingRodById = (id) => (has(ROD_BY_ID, id) ? ROD_BY_ID.get(id) : ROD_BY_ID.get(DEFAULT_ROD_ID));
const isValidFishingRodId = (value) => has(ROD_BY_ID, value);
const isFreeFishingRod = (id) => isValidFishingRodId(id) && ROD_BY_ID.get(id).isFree === true;

function getCastDepthZone(power) {
  const p = clamp01(toNumber(power));
  const zoneId = p < 0.35 ? 'shallow' : p < 0.72 ? 'mid' : 'deep';
  return { zone: zoneId, isGoldenCast: zoneId === 'deep' && p >= GOLDEN_CAST_MIN && p <= GOLDEN_CAST_MAX, power: p };
}

// The modifiers a roll uses: given ones, none without workshop and bait, else computed.
function resolveModifiers(rod, isGolden, { workshop = null, baitId = null, modifiers = null } = {}) {
  if (modifiers && typeof modifiers === 'object') return modifiers;
  if (workshop == null && baitId == null) return null;
  return computeEffectiveFishingModifiers({ rod, workshop, baitId, isGoldenCast: isGolden });
}

function getRodRarityWeights(rodId, zoneId, isGolden, options = {}) {
  const rod = getFishingRodById(rodId);
  const row = isGolden ? 'deep_golden' : DEPTH_ZONE_IDS.includes(zoneId) ? zoneId : 'shallow';
  const [common, rare, epic, legendary] = rod.rarityWeights[row];
  const m = resolveModifiers(rod, Boolean(isGolden), options);
  if (!m) return { common, rare, epic, legendary };
  return { common: common * m.commonWeightMul, rare, epic: epic * m.epicWeightMul, legendary: legendary * m.legendaryWeightMul };
}

// Index chosen by weight; weights of 0 or less are never chosen, also when random() answers 0.
function weightedIndex(weightList, random) {
  const w = weightList.map((x) => (Number.isFinite(x) && x > 0 ? x : 0));
  const sum = w.reduce((a, b) => a + b, 0);
  if (!(sum > 0)) return 0;
  let r = sourceOf(random)() * sum;
  let last = 0;
  for (let i = 0; i < w.length; i += 1) {
    if (w[i] <= 0) continue;
    last = i;
    r -= w[i];
    if (r <= 0) return i;
  }
  return last;
}

function collectedSet(value) {
  if (value instanceof Set) return value;
  if (Array.isArray(value)) return new Set(value);
  if (value && typeof value === 'object') return new Set(Object.keys(value));
  return new Set();
}

const rollContext = (power, allowGolden, rodId) => {
  const cast = getCastDepthZone(power);
  const isGolden = allowGolden !== false && cast.isGoldenCast;
  return { cast, isGolden, rod: getFishingRodById(rodId) };
};

function pickFishForCast(power, random = defaultRandom, options = {}) {
  const { allowGolden = true, rodId = DEFAULT_ROD_ID, isShiny = false, collectedShinyIds = null } = options;
  const { cast, isGolden, rod } = rollContext(power, allowGolden, rodId);
  const m = resolveModifiers(rod, isGolden, options);
  const rw = getRodRarityWeights(rod.id, cast.zone, isGolden, { modifiers: m ?? undefined, workshop: null, baitId: null });
  const rarityId = FISH_RARITY_IDS[weightedIndex(FISH_RARITY_IDS.map((r) => rw[r]), random)];
  const pool = POOLS[rarityId];
  const bias = m ? m.uncollectedShinyBias : rod.uncollectedShinyBias;
  let favour = 1;
  let collected = null;
  if (isShiny && Number.isFinite(bias) && bias > 1) {
    collected = collectedSet(collectedShinyIds);
    if (pool.some((s) => !collected.has(s.id))) favour = bias;
  }
  const castIndex = DEPTH_ZONES[cast.zone].index;
  const speciesWeights = pool.map((s) => {
    const distance = Math.abs(DEPTH_ZONES[s.depthZone].index - castIndex);
    const base = distance === 0 ? 10 : distance === 1 ? 3 : 1;
    return favour !== 1 && !collected.has(s.id) ? base * favour : base;
  });
  return { species: pool[weightedIndex(speciesWeights, random)], castZone: cast.zone, isGoldenCast: isGolden, rodId: rod.id };
}

function rollFishShiny(power = 0.5, random = defaultRandom, options = {}) {
  const { allowGolden = true, allowShiny = true, rodId = DEFAULT_ROD_ID } = options;
  if (!allowShiny) return false;
  const { isGolden, rod } = rollContext(power, allowGolden, rodId);
  const m = resolveModifiers(rod, isGolden, options);
  if (m) return m.pityGuaranteed ? true : sourceOf(random)() < m.effectiveShinyRate;
  return sourceOf(random)() < (isGolden ? rod.goldenShinyRate : rod.shinyRate);
}

function normalizeFishWeight(species, kg) {
  if (!species) return 0.5;
  if (typeof kg !== 'number' || !Number.isFinite(kg)) return 0;
  return clamp01((kg - species.minWeightKg) / Math.max(0.001, species.maxWeightKg - species.minWeightKg));
}

function getSizeTier(norm) {
  const n = clamp01(toNumber(norm));
  return SIZE_TIERS.find((t) => t.maxNorm > n) ?? SIZE_TIERS[SIZE_TIERS.length - 1];
}

function rollFishWeight(species, power = 0.5, random = defaultRandom, options = {}) {
  const { allowGolden = true, rodId = DEFAULT_ROD_ID } = options;
  const { cast, isGolden, rod } = rollContext(power, allowGolden, rodId);
  const m = resolveModifiers(rod, isGolden, options);
  const rawBias = m ? m.giantBias : rod.giantBias;
  const g = typeof rawBias === 'number' && Number.isFinite(rawBias) ? rawBias : 0;
  const rnd = sourceOf(random);
  let s = (rnd() + rnd()) / 2;
  if (cast.zone === 'mid') s = Math.min(1, s + 0.03);
  if (cast.zone === 'deep') s = Math.min(1, s + 0.06);
  if (isGolden) s = Math.min(1, s + 0.06);
  if (g > 0) s = Math.min(1, s + g);
  s = Math.min(0.995, Math.max(0.01, s));
  const digits = species.maxWeightKg < 1 ? 1000 : 100;
  const weightKg = Math.round((species.minWeightKg + s * (species.maxWeightKg - species.minWeightKg)) * digits) / digits;
  const weightNorm = normalizeFishWeight(species, weightKg);
  const sizeTier = getSizeTier(weightNorm);
  return { weightKg, weightNorm, sizeTier, isGiant: sizeTier.id === 'giant' };
}

function computeFishDisplayScale(species, kg) {
  if (!species) return 1;
  return Math.round(species.baseScale * (0.74 + 0.6 * normalizeFishWeight(species, kg)) * 1000) / 1000;
}

function formatFishWeight(kg) {
  const v = Math.max(0, toNumber(kg));
  return v < 1 ? `${Math.max(1, Math.round(v * 1000))} g` : `${v.toFixed(2)} kg`;
}

export {
  DAILY_FISHING_STAR_CAP, FIRST_DISCOVERY_BONUS_STARS, FIRST_SHINY_BONUS_STARS, MAX_AQUARIUM_CAPACITY,
  GOLDEN_CAST_MIN, GOLDEN_CAST_MAX, DEFAULT_ROD_ID, DEFAULT_TANK_THEME, FISH_RARITY_IDS, FISH_RARITIES,
  PRISMATIC_TIER_META, DEPTH_ZONE_IDS, DEPTH_ZONES, SIZE_TIERS, TANK_THEME_IDS, TANK_THEMES, FISHING_RODS,
  FISH_SPECIES, getFishById, isValidFishId, getRarityMeta, getDepthMeta, getTankThemeMeta, isValidTankTheme,
  getFishingRodById, isValidFishingRodId, isFreeFishingRod, getCastDepthZone, getRodRarityWeights, weightedIndex,
  pickFishForCast, rollFishShiny, rollFishWeight, normalizeFishWeight, getSizeTier, computeFishDisplayScale,
  formatFishWeight,
};
