// The fishing progress record: its default, sanitising, progress test and the page-side merge.
import { FORBIDDEN_KEYS, getLocalDateKey } from './storeUtils.js?v=1';
import { FISH_SPECIES, MAX_AQUARIUM_CAPACITY, DAILY_FISHING_STAR_CAP, DEFAULT_ROD_ID, getFishById, isValidFishId,
  isValidFishingRodId, isValidTankTheme } from './fishingCatalog.js?v=1';
import { readCount, sanitizeDateKey, sanitizeWorkshopState, reconcileWorkshopStates, reconcileDailyCounter,
  computeRetroactiveBasketFromRecords, addBasketCounts, computeBasketExchangeValue } from './fishingWorkshop.js?v=1';
import { isValidAchievementId, getFishingTitleById, FISHING_COLLECTION_MILESTONES } from './fishingAchievements.js?v=1';

const FISHING_STATE_VERSION = 5;
const FISHING_STORAGE_KEY = 'pawvella_fishing_v1';
const SHINY_KEY_SUFFIX = '#shiny';
const AVAILABLE_ART_STYLES = Object.freeze(['pixel', 'watercolor']);
const FISHING_TIME_MODES = Object.freeze(['auto', 'day', 'sunset', 'night']);
const DEFAULT_ART_STYLE = 'pixel';
const DEFAULT_FISHING_TIME_MODE = 'auto';
const TANK_THEME_AUTO = 'auto';
const MAX_RECENT_CATCHES = 20;
const MAX_WEIGHT_KG = 100000;
const STAT_KEYS = Object.freeze(['manualCatches', 'idleCatches', 'goldenCatches', 'giantCatches', 'shinyCatches',
  'legendaryCatches', 'shinyGiantCatches', 'nightCatches']);
// Own property names of Object.prototype: never record ids (a fixed list, not read at run time).
const BUILTIN_OBJECT_KEYS = Object.freeze(['__defineGetter__', '__defineSetter__', '__lookupGetter__',
  '__lookupSetter__', '__proto__', 'constructor', 'hasOwnProperty', 'isPrototypeOf', 'propertyIsEnumerable',
  'toLocaleString', 'toString', 'valueOf']);
const MILESTONE_COUNTS = FISHING_COLLECTION_MILESTONES.map((m) => m.count);
const CATALOGUE_INDEX = new Map(FISH_SPECIES.map((s, i) => [s.id, i]));

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const own = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);

// A trimmed record id, or null.
function toRecordId(value) {
  if (typeof value !== 'string') return null;
  const id = value.trim();
  if (!/^[A-Za-z0-9_-]{1,48}$/.test(id)) return null;
  return FORBIDDEN_KEYS.includes(id) || BUILTIN_OBJECT_KEYS.includes(id) ? null : id;
}

// A weight value: positive and finite (numeric texts too), at most 100000, three decimals; else the fallback.
function readWeight(value, fallback) {
  const n = typeof value === 'string' ? (value.trim() === '' ? NaN : Number(value)) : value;
  if (typeof n !== 'number' || !Number.isFinite(n) || n <= 0) return fallback;
  const rounded = Math.round(Math.min(MAX_WEIGHT_KG, n) * 1000) / 1000;
  return rounded > 0 ? rounded : fallback;
}

const isValidArtStyle = (v) => AVAILABLE_ART_STYLES.includes(v);
const isValidFishingTimeMode = (v) => FISHING_TIME_MODES.includes(v);
const isValidTankThemePref = (v) => v === TANK_THEME_AUTO || isValidTankTheme(v);

const makeSpecimenKey = (speciesId, isShiny = false) => `${speciesId}${isShiny ? SHINY_KEY_SUFFIX : ''}`;

function parseSpecimenKey(value) {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  let id = text;
  let isShiny = false;
  if (text.endsWith(SHINY_KEY_SUFFIX)) {
    id = text.slice(0, -SHINY_KEY_SUFFIX.length);
    isShiny = true;
  } else if (text.toLowerCase().endsWith(':shiny')) {
    id = text.slice(0, -6);
    isShiny = true;
  }
  const speciesId = toRecordId(id);
  return speciesId && speciesId === id ? { speciesId, isShiny, key: makeSpecimenKey(speciesId, isShiny) } : null;
}

function createDefaultFishingState() {
  return {
    version: FISHING_STATE_VERSION, totalCatches: 0, totalEscapes: 0, totalStarsFromFishing: 0,
    dailyStarDate: '', dailyStarsEarned: 0, artStyle: DEFAULT_ART_STYLE, tankTheme: TANK_THEME_AUTO,
    fishingTimeMode: DEFAULT_FISHING_TIME_MODE, equippedRodId: DEFAULT_ROD_ID, equippedTitleId: null,
    tankSpecimenKeys: [], tankHiddenIds: [], idleMode: false, speciesRecords: {}, shinyRecords: {},
    achievementsUnlocked: {}, claimedMilestones: [], stats: Object.fromEntries(STAT_KEYS.map((k) => [k, 0])),
    recentCatches: [], workshop: { ...sanitizeWorkshopState({}), backfillDone: true }, updatedAt: 0,
  };
}

function sanitizeSpeciesRecord(id, raw) {
  const maxWeightKg = readWeight(raw.maxWeightKg, 0.1);
  return {
    speciesId: id,
    catchCount: Math.max(1, readCount(raw.catchCount, 1)),
    maxWeightKg,
    minWeightKg: Math.min(maxWeightKg, readWeight(raw.minWeightKg, maxWeightKg)),
    lastWeightKg: readWeight(raw.lastWeightKg, maxWeightKg),
    firstCaughtAt: readCount(raw.firstCaughtAt),
    bestCaughtAt: readCount(raw.bestCaughtAt),
  };
}

const sortedKeys = (obj) => Object.keys(obj).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

function sanitizeRecordMap(value) {
  const out = {};
  if (!isObject(value)) return out;
  const entries = [];
  const seen = new Set();
  for (const [rawKey, raw] of Object.entries(value)) {
    const id = toRecordId(rawKey);
    if (!id || !isObject(raw) || seen.has(id)) continue;
    seen.add(id);
    entries.push([id, sanitizeSpeciesRecord(id, raw)]);
  }
  entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  for (const [id, record] of entries) out[id] = record;
  return out;
}

function sanitizeRecentCatch(raw) {
  if (!isObject(raw)) return null;
  const speciesId = toRecordId(raw.speciesId);
  if (!speciesId) return null;
  return {
    speciesId,
    weightKg: readWeight(raw.weightKg, 0.1),
    starsEarned: readCount(raw.starsEarned),
    mode: raw.mode === 'idle' ? 'idle' : 'manual',
    isShiny: raw.isShiny === true,
    isGiant: raw.isGiant === true,
    caughtAt: readCount(raw.caughtAt),
  };
}

const ownsSpecimen = (record, parsed) => own(parsed.isShiny ? record.shinyRecords : record.speciesRecords, parsed.speciesId);

// The aquarium list from stored keys: parsed, owned, without repeats, at most 30.
function filterTankKeys(keys, record) {
  const out = [];
  for (const raw of Array.isArray(keys) ? keys : []) {
    if (out.length >= MAX_AQUARIUM_CAPACITY) break;
    const parsed = parseSpecimenKey(raw);
    if (parsed && ownsSpecimen(record, parsed) && !out.includes(parsed.key)) out.push(parsed.key);
  }
  return out;
}

// Catalogue order first, then any further record keys in their order.
function inCatalogueOrder(map) {
  const ids = Object.keys(map);
  const known = ids.filter((id) => CATALOGUE_INDEX.has(id)).sort((a, b) => CATALOGUE_INDEX.get(a) - CATALOGUE_INDEX.get(b));
  return [...known, ...ids.filter((id) => !CATALOGUE_INDEX.has(id))];
}

function fillTank(record, hiddenIds) {
  const hidden = new Set(Array.isArray(hiddenIds) ? hiddenIds.filter((v) => typeof v === 'string') : []);
  const keys = inCatalogueOrder(record.speciesRecords).filter((id) => !hidden.has(id)).map((id) => makeSpecimenKey(id));
  keys.push(...inCatalogueOrder(record.shinyRecords).map((id) => makeSpecimenKey(id, true)));
  return keys.slice(0, MAX_AQUARIUM_CAPACITY);
}

function deriveHiddenIds(record) {
  const shown = new Set(record.tankSpecimenKeys);
  return sortedKeys(record.speciesRecords).filter((id) => !shown.has(makeSpecimenKey(id)));
}

function sanitizeAchievements(value) {
  const out = {};
  if (!isObject(value)) return out;
  for (const id of sortedKeys(value)) {
    if (!isValidAchievementId(id) || FORBIDDEN_KEYS.includes(id)) continue;
    const v = value[id];
    if (isObject(v)) out[id] = { unlockedAt: readCount(v.unlockedAt) };
    else if (v === true) out[id] = { unlockedAt: 0 };
  }
  return out;
}

function sanitizeMilestones(value) {
  const set = new Set();
  for (const v of Array.isArray(value) ? value : []) {
    const n = typeof v === 'string' ? (v.trim() === '' ? NaN : Number(v)) : v;
    if (typeof n !== 'number' || !Number.isFinite(n)) continue;
    const count = Math.floor(n);
    if (MILESTONE_COUNTS.includes(count)) set.add(count);
  }
  return [...set].sort((a, b) => a - b);
}

function titleIfUnlocked(value, achievements) {
  const id = typeof value === 'string' ? value.trim() : '';
  const title = getFishingTitleById(id);
  return title && own(achievements, title.achievementId) ? id : null;
}

const catchSum = (...maps) => maps.reduce((sum, map) =>
  Object.values(map).reduce((s, r) => Math.min(Number.MAX_SAFE_INTEGER, s + r.catchCount), sum), 0);

const rawWorkshop = (raw) => (isObject(raw.workshop) ? raw.workshop : null);

function sanitizeFishingState(value) {
  if (!isObject(value)) return createDefaultFishingState();
  const rawVersion = readCount(value.version, 0);
  const record = createDefaultFishingState();
  record.speciesRecords = sanitizeRecordMap(value.speciesRecords);
  record.shinyRecords = sanitizeRecordMap(value.shinyRecords);
  record.recentCatches = (Array.isArray(value.recentCatches) ? value.recentCatches.slice(0, MAX_RECENT_CATCHES) : [])
    .map(sanitizeRecentCatch).filter(Boolean);
  const keys = value.tankSpecimenKeys;
  const refill = !Array.isArray(keys) || (keys.length === 0 && (rawVersion === 1 || rawVersion === 2));
  record.tankSpecimenKeys = refill ? fillTank(record, value.tankHiddenIds) : filterTankKeys(keys, record);
  record.dailyStarDate = sanitizeDateKey(value.dailyStarDate);
  record.dailyStarsEarned = record.dailyStarDate ? Math.min(DAILY_FISHING_STAR_CAP, readCount(value.dailyStarsEarned)) : 0;
  record.tankTheme = isValidTankThemePref(value.tankTheme) ? value.tankTheme : TANK_THEME_AUTO;
  record.fishingTimeMode = isValidFishingTimeMode(value.fishingTimeMode) ? value.fishingTimeMode : DEFAULT_FISHING_TIME_MODE;
  record.artStyle = isValidArtStyle(value.artStyle) ? value.artStyle : DEFAULT_ART_STYLE;
  record.equippedRodId = isValidFishingRodId(value.equippedRodId) ? value.equippedRodId : DEFAULT_ROD_ID;
  record.achievementsUnlocked = sanitizeAchievements(value.achievementsUnlocked);
  record.claimedMilestones = sanitizeMilestones(value.claimedMilestones);
  const stats = isObject(value.stats) ? value.stats : {};
  record.stats = Object.fromEntries(STAT_KEYS.map((k) => [k, readCount(stats[k])]));
  record.equippedTitleId = titleIfUnlocked(value.equippedTitleId, record.achievementsUnlocked);
  const stored = rawWorkshop(value);
  const workshop = sanitizeWorkshopState(stored ?? {});
  if (!stored || (!stored.backfillDone && rawVersion < 5)) {
    addBasketCounts(workshop.fishBasket, computeRetroactiveBasketFromRecords(record.speciesRecords, record.shinyRecords, getFishById));
  }
  workshop.backfillDone = true;
  record.workshop = workshop;
  record.version = Math.max(FISHING_STATE_VERSION, readCount(value.version, FISHING_STATE_VERSION));
  record.totalCatches = Math.max(catchSum(record.speciesRecords, record.shinyRecords), readCount(value.totalCatches));
  record.totalEscapes = readCount(value.totalEscapes);
  record.totalStarsFromFishing = readCount(value.totalStarsFromFishing);
  record.updatedAt = readCount(value.updatedAt);
  record.tankHiddenIds = deriveHiddenIds(record);
  record.idleMode = Boolean(value.idleMode);
  return record;
}

function hasFishingProgress(value) {
  if (!isObject(value)) return false;
  if (['totalCatches', 'totalEscapes', 'totalStarsFromFishing'].some((k) => readCount(value[k]) > 0)) return true;
  for (const map of [value.speciesRecords, value.shinyRecords]) {
    if (isObject(map) && Object.entries(map).some(([k, v]) => toRecordId(k) && isObject(v))) return true;
  }
  if (isObject(value.achievementsUnlocked) && Object.values(value.achievementsUnlocked).some((v) => v === true || isObject(v))) return true;
  const w = sanitizeWorkshopState(isObject(value.workshop) ? value.workshop : {});
  const positive = (map) => Object.values(map).some((n) => n > 0);
  const basket = computeBasketExchangeValue(w);
  return w.scales > 0 || w.totalScalesEarned > 0 || w.totalFishExchanged > 0 || w.shinyPityCount > 0 ||
    w.dailyIdleBasketCount > 0 || w.equippedBaitId !== null || positive(w.upgrades) || positive(w.upgradeFails) ||
    positive(w.baits) || basket.totalFish > 0 || basket.giantBonusCount > 0;
}

const earliestNonZero = (a, b) => (a && b ? Math.min(a, b) : a || b || 0);

function mergeRecord(l, i, a) {
  const maxWeightKg = Math.max(l.maxWeightKg, i.maxWeightKg);
  let bestCaughtAt = Math.max(l.bestCaughtAt, i.bestCaughtAt);
  if (l.maxWeightKg !== i.maxWeightKg) bestCaughtAt = l.maxWeightKg > i.maxWeightKg ? l.bestCaughtAt : i.bestCaughtAt;
  return {
    speciesId: l.speciesId,
    catchCount: Math.max(1, l.catchCount, i.catchCount),
    maxWeightKg,
    minWeightKg: Math.min(l.minWeightKg, i.minWeightKg, maxWeightKg),
    lastWeightKg: a > 0 ? l.lastWeightKg : a < 0 ? i.lastWeightKg : Math.max(l.lastWeightKg, i.lastWeightKg),
    firstCaughtAt: earliestNonZero(l.firstCaughtAt, i.firstCaughtAt),
    bestCaughtAt,
  };
}

function mergeRecordMaps(l, i, a) {
  const out = {};
  for (const id of sortedKeys({ ...l, ...i })) {
    if (own(l, id) && own(i, id)) out[id] = mergeRecord(l[id], i[id], a);
    else out[id] = { ...(own(l, id) ? l[id] : i[id]) };
  }
  return out;
}

// Text preference on a tie: equal, else the non-default, else the smaller text.
function pickTied(a, b, fallback) {
  if (a === b) return a;
  if (a === null || a === '') return b;
  if (b === null || b === '') return a;
  if (a === fallback) return b;
  if (b === fallback) return a;
  return b < a ? b : a;
}

function pickTiedList(l, i) {
  if (l.length === 0 && i.length > 0) return i;
  if (i.length === 0 && l.length > 0) return l;
  return JSON.stringify(i) < JSON.stringify(l) ? i : l;
}

function reconcileFishingStates(local, incoming) {
  const lo = isObject(local);
  const io = isObject(incoming);
  if (!lo && !io) return createDefaultFishingState();
  if (!lo || !io) return sanitizeFishingState(lo ? local : incoming);
  const L = sanitizeFishingState(local);
  const I = sanitizeFishingState(incoming);
  const a = Math.sign(L.updatedAt - I.updatedAt);
  const out = createDefaultFishingState();
  out.speciesRecords = mergeRecordMaps(L.speciesRecords, I.speciesRecords, a);
  out.shinyRecords = mergeRecordMaps(L.shinyRecords, I.shinyRecords, a);
  const daily = reconcileDailyCounter(L.dailyStarDate, L.dailyStarsEarned, I.dailyStarDate, I.dailyStarsEarned);
  out.dailyStarDate = daily.date;
  out.dailyStarsEarned = daily.date ? daily.count : 0;
  const achievements = {};
  for (const id of sortedKeys({ ...L.achievementsUnlocked, ...I.achievementsUnlocked })) {
    achievements[id] = { unlockedAt: earliestNonZero(L.achievementsUnlocked[id]?.unlockedAt ?? 0, I.achievementsUnlocked[id]?.unlockedAt ?? 0) };
  }
  out.achievementsUnlocked = achievements;
  out.claimedMilestones = [...new Set([...L.claimedMilestones, ...I.claimedMilestones])].sort((x, y) => x - y);
  out.stats = Object.fromEntries(STAT_KEYS.map((k) => [k, Math.max(L.stats[k], I.stats[k])]));
  let tank;
  if (a !== 0) {
    const [N, O, rawN] = a > 0 ? [L, I, local] : [I, L, incoming];
    Object.assign(out, { artStyle: N.artStyle, tankTheme: N.tankTheme, fishingTimeMode: N.fishingTimeMode,
      equippedRodId: N.equippedRodId, idleMode: N.idleMode, recentCatches: N.recentCatches });
    tank = N.tankSpecimenKeys;
    out.equippedTitleId = readCount(rawN.version, 0) >= 3 ? N.equippedTitleId : (N.equippedTitleId ?? O.equippedTitleId);
  } else {
    out.artStyle = pickTied(L.artStyle, I.artStyle, DEFAULT_ART_STYLE);
    out.tankTheme = pickTied(L.tankTheme, I.tankTheme, TANK_THEME_AUTO);
    out.fishingTimeMode = pickTied(L.fishingTimeMode, I.fishingTimeMode, DEFAULT_FISHING_TIME_MODE);
    out.equippedRodId = pickTied(L.equippedRodId, I.equippedRodId, DEFAULT_ROD_ID);
    out.equippedTitleId = pickTied(L.equippedTitleId, I.equippedTitleId, null);
    out.idleMode = L.idleMode || I.idleMode;
    tank = pickTiedList(L.tankSpecimenKeys, I.tankSpecimenKeys);
    out.recentCatches = pickTiedList(L.recentCatches, I.recentCatches);
  }
  out.tankSpecimenKeys = filterTankKeys(tank, out);
  out.tankHiddenIds = deriveHiddenIds(out);
  out.equippedTitleId = titleIfUnlocked(out.equippedTitleId, out.achievementsUnlocked);
  out.recentCatches = out.recentCatches.slice(0, MAX_RECENT_CATCHES).map((c) => ({ ...c }));
  const lw = rawWorkshop(local);
  const iw = rawWorkshop(incoming);
  const workshop = reconcileWorkshopStates(lw ?? {}, iw ?? {}, a);
  const settled = (w, raw) => Boolean(w?.backfillDone) && hasFishingProgress(raw);
  const needsBackfill = (w, raw) => !w || (!w.backfillDone && readCount(raw.version, 0) < 5);
  if (!settled(lw, local) && !settled(iw, incoming) && (needsBackfill(lw, local) || needsBackfill(iw, incoming))) {
    addBasketCounts(workshop.fishBasket, computeRetroactiveBasketFromRecords(out.speciesRecords, out.shinyRecords, getFishById));
  }
  workshop.backfillDone = true;
  out.workshop = workshop;
  out.version = Math.max(L.version, I.version, FISHING_STATE_VERSION);
  out.totalCatches = Math.max(L.totalCatches, I.totalCatches, catchSum(out.speciesRecords, out.shinyRecords));
  out.totalEscapes = Math.max(L.totalEscapes, I.totalEscapes);
  out.totalStarsFromFishing = Math.max(L.totalStarsFromFishing, I.totalStarsFromFishing);
  out.updatedAt = Math.max(L.updatedAt, I.updatedAt);
  return out;
}

const hasRecord = (record, id) => own(record.speciesRecords, id) || own(record.shinyRecords, id);

function getDiscoveredSpeciesCount(record) {
  const r = isObject(record) ? record : {};
  const maps = { speciesRecords: isObject(r.speciesRecords) ? r.speciesRecords : {}, shinyRecords: isObject(r.shinyRecords) ? r.shinyRecords : {} };
  return FISH_SPECIES.reduce((n, s) => n + (hasRecord(maps, s.id) ? 1 : 0), 0);
}

function getDiscoveredShinyCount(record) {
  const map = isObject(record) && isObject(record.shinyRecords) ? record.shinyRecords : {};
  return FISH_SPECIES.reduce((n, s) => n + (own(map, s.id) ? 1 : 0), 0);
}

function isSpecimenInTank(record, speciesId, isShiny = false) {
  const keys = isObject(record) && Array.isArray(record.tankSpecimenKeys) ? record.tankSpecimenKeys : [];
  return keys.includes(makeSpecimenKey(speciesId, isShiny));
}

export {
  FISHING_STATE_VERSION, FISHING_STORAGE_KEY, SHINY_KEY_SUFFIX, AVAILABLE_ART_STYLES, FISHING_TIME_MODES, DEFAULT_ART_STYLE,
  DEFAULT_FISHING_TIME_MODE, TANK_THEME_AUTO, MAX_RECENT_CATCHES, STAT_KEYS, BUILTIN_OBJECT_KEYS, getLocalDateKey,
  toRecordId, readWeight, isValidArtStyle, isValidFishingTimeMode, isValidTankThemePref, makeSpecimenKey, parseSpecimenKey,
  createDefaultFishingState, sanitizeFishingState, hasFishingProgress, reconcileFishingStates, filterTankKeys, deriveHiddenIds,
  getDiscoveredSpeciesCount, getDiscoveredShinyCount, isSpecimenInTank, isValidFishId, titleIfUnlocked,
};
