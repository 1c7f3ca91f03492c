// The restaurant progress record on the page side: defaults, sanitising, the merge of two copies, the
// read-outs and the bookings of served dishes, cleared stages and endless runs. Pure; time is passed in.
import { FORBIDDEN_KEYS, getLocalDateKey } from './storeUtils.js?v=1';
import {
  DAILY_RESTAURANT_STAR_CAP, FIRST_CLEAR_STAGE_BONUS_STARS, FIRST_THREE_STAR_BONUS_STARS, DISH_FIRST_UNLOCK_BONUS_STARS,
  DISH_FIRST_PERFECT_BONUS_STARS, MAX_RESTAURANT_STAGE, ENDLESS_UNLOCK_STAGE, DEFAULT_KITCHEN_THEME_ID,
  RESTAURANT_KITCHEN_THEMES, DISH_GRADE_IDS, isValidDishId, isValidDishGrade, isValidKitchenThemeId, compareDishGrade,
  getStageById,
} from './restaurantCatalog.js?v=1';
import {
  RESTAURANT_ACHIEVEMENTS, evaluateRestaurantAchievementsAndMilestones, getRestaurantTitleById,
} from './restaurantAchievements.js?v=1';

const RESTAURANT_STATE_VERSION = 3;
const RESTAURANT_STORAGE_KEY = 'pawvella_restaurant_v1';
const MAX_REMAINING_SEC = 600;
const COUNTER_KEYS = Object.freeze(['endlessBestServed', 'endlessBestCombo', 'endlessRuns', 'bestStageCombo',
  'zeroMistakeClears', 'totalVipCleared', 'totalDishesServed', 'totalPerfectFires', 'totalStarsFromRestaurant']);
const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;
const ACHIEVEMENT_IDS = new Set(RESTAURANT_ACHIEVEMENTS.map((a) => a.id));
const THEME_ORDER = RESTAURANT_KITCHEN_THEMES.map((t) => t.id);

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
// A non-negative integer from a number or a numeric text; the fallback otherwise.
const readCount = (value, fallback = 0) => {
  const n = typeof value === 'number' || typeof value === 'string' ? Number(value) : NaN;
  if (!Number.isFinite(n) || n < 0 || (typeof value === 'string' && value.trim() === '')) return fallback;
  return Math.floor(n);
};
const earliest = (a, b) => (a > 0 && b > 0 ? Math.min(a, b) : a > 0 ? a : b);
const higherGrade = (a, b) => (compareDishGrade(b, a) > 0 ? b : a);
const round1 = (x) => Math.round(x * 10) / 10;
const sortedUnique = (list) => [...new Set(list)].sort();

function createDefaultRestaurantState() {
  return {
    version: RESTAURANT_STATE_VERSION, highestUnlockedStage: 1, lastSelectedStage: 1, endlessUnlocked: false,
    selectedKitchenTheme: DEFAULT_KITCHEN_THEME_ID, unlockedKitchenThemes: [DEFAULT_KITCHEN_THEME_ID],
    unlockedAchievements: [], equippedTitleId: null, stageRecords: {}, dishRecords: {},
    endlessBestServed: 0, endlessBestCombo: 0, endlessRuns: 0, bestStageCombo: 0, zeroMistakeClears: 0,
    totalVipCleared: 0, totalDishesServed: 0, totalPerfectFires: 0, totalStarsFromRestaurant: 0,
    dailyStarDate: '', dailyStarsEarned: 0, updatedAt: 0,
  };
}

function readRemaining(value) {
  const n = typeof value === 'number' || typeof value === 'string' ? Number(value) : NaN;
  if (!Number.isFinite(n) || n < 0) return 0;
  return Math.min(MAX_REMAINING_SEC, round1(n));
}

function sanitizeStageRecord(id, raw) {
  const bestStars = Math.min(3, readCount(raw.bestStars));
  const clears = Math.max(readCount(raw.clears), bestStars > 0 ? 1 : 0);
  return {
    stageId: id, bestStars, clears, bestRemainingSec: readRemaining(raw.bestRemainingSec), bestScore: readCount(raw.bestScore),
    firstClearClaimed: Boolean(raw.firstClearClaimed) || clears > 0,
    threeStarClaimed: Boolean(raw.threeStarClaimed) || bestStars >= 3,
    firstClearedAt: readCount(raw.firstClearedAt), bestAt: readCount(raw.bestAt),
  };
}

function impliedGrade(stored, counts) {
  let grade = isValidDishGrade(stored) ? stored : 'pass';
  if (counts.perfect > 0) grade = 'perfect';
  else if (counts.tasty > 0) grade = higherGrade(grade, 'tasty');
  else if (counts.pass > 0) grade = higherGrade(grade, 'pass');
  return grade;
}

function sanitizeDishRecord(id, raw) {
  const src = isObject(raw.gradeCounts) ? raw.gradeCounts : {};
  const gradeCounts = Object.fromEntries(DISH_GRADE_IDS.map((g) => [g, readCount(src[g])]));
  const sum = DISH_GRADE_IDS.reduce((total, g) => total + gradeCounts[g], 0);
  const totalServed = Math.max(1, sum, readCount(raw.totalServed, 1));
  const bestGrade = impliedGrade(raw.bestGrade, gradeCounts);
  return {
    dishId: id, bestGrade, totalServed, gradeCounts, firstUnlockedAt: readCount(raw.firstUnlockedAt),
    firstPerfectAt: readCount(raw.firstPerfectAt), unlockRewardClaimed: Boolean(raw.unlockRewardClaimed) || totalServed > 0,
    perfectRewardClaimed: Boolean(raw.perfectRewardClaimed) || bestGrade === 'perfect',
  };
}

function sanitizeStageRecords(value) {
  const out = {};
  if (!isObject(value)) return out;
  for (const [key, raw] of Object.entries(value)) {
    if (FORBIDDEN_KEYS.includes(key) || !isObject(raw)) continue;
    const id = Math.floor(Number(key));
    if (!(id >= 1 && id <= MAX_RESTAURANT_STAGE) || out[id]) continue;
    out[id] = sanitizeStageRecord(id, raw);
  }
  return out;
}

function sanitizeDishRecords(value) {
  const out = {};
  if (!isObject(value)) return out;
  for (const [key, raw] of Object.entries(value)) {
    if (!FORBIDDEN_KEYS.includes(key) && isValidDishId(key) && isObject(raw)) out[key] = sanitizeDishRecord(key, raw);
  }
  return out;
}

const highestCleared = (stageRecords) =>
  Object.values(stageRecords).reduce((h, r) => (r.clears > 0 ? Math.max(h, r.stageId) : h), 0);

function deriveUnlocks(stageRecords, storedHighest, storedEndless) {
  const h = highestCleared(stageRecords);
  const stored = Math.min(MAX_RESTAURANT_STAGE, Math.max(1, readCount(storedHighest, 1)));
  return {
    highestUnlockedStage: Math.max(Math.min(MAX_RESTAURANT_STAGE, Math.max(1, h + 1)), stored),
    endlessUnlocked: Boolean(storedEndless) || h >= ENDLESS_UNLOCK_STAGE,
  };
}

const validStage = (value, highest) => {
  const n = Math.floor(Number(value));
  return n >= 1 && n <= MAX_RESTAURANT_STAGE && n <= highest ? n : 0;
};

function sanitizeRestaurantState(value) {
  if (!isObject(value)) return createDefaultRestaurantState();
  const stageRecords = sanitizeStageRecords(value.stageRecords);
  const { highestUnlockedStage, endlessUnlocked } = deriveUnlocks(stageRecords, value.highestUnlockedStage, value.endlessUnlocked);
  const themes = [DEFAULT_KITCHEN_THEME_ID];
  for (const id of Array.isArray(value.unlockedKitchenThemes) ? value.unlockedKitchenThemes : []) {
    if (isValidKitchenThemeId(id) && !themes.includes(id)) themes.push(id);
  }
  const achievements = [];
  for (const id of Array.isArray(value.unlockedAchievements) ? value.unlockedAchievements : []) {
    if (ACHIEVEMENT_IDS.has(id) && !achievements.includes(id)) achievements.push(id);
  }
  const date = typeof value.dailyStarDate === 'string' && DATE_KEY.test(value.dailyStarDate) ? value.dailyStarDate : '';
  const out = {
    version: RESTAURANT_STATE_VERSION, highestUnlockedStage,
    lastSelectedStage: validStage(value.lastSelectedStage, highestUnlockedStage) || highestUnlockedStage,
    endlessUnlocked,
    selectedKitchenTheme: themes.includes(value.selectedKitchenTheme) ? value.selectedKitchenTheme : DEFAULT_KITCHEN_THEME_ID,
    unlockedKitchenThemes: themes, unlockedAchievements: achievements,
    equippedTitleId: getRestaurantTitleById(value.equippedTitleId) ? value.equippedTitleId : null,
    stageRecords, dishRecords: sanitizeDishRecords(value.dishRecords),
  };
  for (const key of COUNTER_KEYS) out[key] = readCount(value[key]);
  out.dailyStarDate = date;
  out.dailyStarsEarned = date ? Math.min(DAILY_RESTAURANT_STAR_CAP, readCount(value.dailyStarsEarned)) : 0;
  out.updatedAt = readCount(value.updatedAt);
  return out;
}

function mergeStage(l, i) {
  return {
    ...l, bestStars: Math.max(l.bestStars, i.bestStars), clears: Math.max(l.clears, i.clears),
    bestRemainingSec: Math.max(l.bestRemainingSec, i.bestRemainingSec), bestScore: Math.max(l.bestScore, i.bestScore),
    bestAt: Math.max(l.bestAt, i.bestAt), firstClearClaimed: l.firstClearClaimed || i.firstClearClaimed,
    threeStarClaimed: l.threeStarClaimed || i.threeStarClaimed, firstClearedAt: earliest(l.firstClearedAt, i.firstClearedAt),
  };
}

function mergeDish(l, i) {
  const gradeCounts = Object.fromEntries(DISH_GRADE_IDS.map((g) => [g, Math.max(l.gradeCounts[g], i.gradeCounts[g])]));
  const sum = DISH_GRADE_IDS.reduce((total, g) => total + gradeCounts[g], 0);
  return {
    ...l, bestGrade: higherGrade(l.bestGrade, i.bestGrade), totalServed: Math.max(sum, l.totalServed, i.totalServed),
    gradeCounts, firstUnlockedAt: earliest(l.firstUnlockedAt, i.firstUnlockedAt),
    firstPerfectAt: earliest(l.firstPerfectAt, i.firstPerfectAt),
    unlockRewardClaimed: l.unlockRewardClaimed || i.unlockRewardClaimed,
    perfectRewardClaimed: l.perfectRewardClaimed || i.perfectRewardClaimed,
  };
}

function unionMap(a, b, merge) {
  const out = { ...a };
  for (const [key, value] of Object.entries(b)) out[key] = out[key] ? merge(out[key], value) : value;
  return out;
}

function tiedTheme(a, b) {
  if (a === b) return a;
  if (a === DEFAULT_KITCHEN_THEME_ID) return b;
  if (b === DEFAULT_KITCHEN_THEME_ID) return a;
  return a < b ? a : b;
}

function tiedTitle(a, b) {
  if (a && b) return a < b ? a : b;
  return a || b || null;
}

// Adds every achievement and kitchen whose condition now holds; no stars are paid here.
function withEvaluatedUnlocks(state) {
  const ev = evaluateRestaurantAchievementsAndMilestones(state, null);
  return {
    ...state,
    unlockedAchievements: sortedUnique(ev.unlockedAchievements),
    unlockedKitchenThemes: sortedUnique([DEFAULT_KITCHEN_THEME_ID, ...ev.unlockedKitchenThemes]),
  };
}

function reconcileRestaurantStates(local, incoming) {
  const l = sanitizeRestaurantState(local);
  const i = sanitizeRestaurantState(incoming);
  const stageRecords = unionMap(l.stageRecords, i.stageRecords, mergeStage);
  const dishRecords = unionMap(l.dishRecords, i.dishRecords, mergeDish);
  const unlocks = deriveUnlocks(stageRecords, Math.max(l.highestUnlockedStage, i.highestUnlockedStage),
    l.endlessUnlocked || i.endlessUnlocked);
  let daily;
  if (l.dailyStarDate && l.dailyStarDate === i.dailyStarDate) {
    daily = [l.dailyStarDate, Math.max(l.dailyStarsEarned, i.dailyStarsEarned)];
  } else if (l.dailyStarDate > i.dailyStarDate) daily = [l.dailyStarDate, l.dailyStarsEarned];
  else daily = [i.dailyStarDate, i.dailyStarsEarned];
  const tied = l.updatedAt === i.updatedAt;
  const newer = l.updatedAt > i.updatedAt ? l : i;
  const themes = sortedUnique([DEFAULT_KITCHEN_THEME_ID, ...l.unlockedKitchenThemes, ...i.unlockedKitchenThemes]);
  const stage = tied ? Math.max(l.lastSelectedStage, i.lastSelectedStage) : newer.lastSelectedStage;
  const theme = tied ? tiedTheme(l.selectedKitchenTheme, i.selectedKitchenTheme) : newer.selectedKitchenTheme;
  const merged = {
    version: RESTAURANT_STATE_VERSION, ...unlocks,
    lastSelectedStage: Math.min(stage, unlocks.highestUnlockedStage), endlessUnlocked: unlocks.endlessUnlocked,
    selectedKitchenTheme: themes.includes(theme) ? theme : DEFAULT_KITCHEN_THEME_ID,
    unlockedKitchenThemes: themes,
    unlockedAchievements: sortedUnique([...l.unlockedAchievements, ...i.unlockedAchievements]),
    equippedTitleId: tied ? tiedTitle(l.equippedTitleId, i.equippedTitleId) : newer.equippedTitleId,
    stageRecords, dishRecords,
  };
  for (const key of COUNTER_KEYS) merged[key] = Math.max(l[key], i[key]);
  [merged.dailyStarDate, merged.dailyStarsEarned] = daily;
  merged.updatedAt = Math.max(l.updatedAt, i.updatedAt);
  return withEvaluatedUnlocks(sanitizeRestaurantState(merged));
}

function getTotalStageStars(state) {
  return Object.values(sanitizeRestaurantState(state).stageRecords).reduce((sum, r) => sum + Math.min(3, r.bestStars), 0);
}
function getClearedStageCount(state) {
  return Object.values(sanitizeRestaurantState(state).stageRecords).filter((r) => r.clears > 0).length;
}
function getUnlockedDishCount(state) {
  return Object.keys(sanitizeRestaurantState(state).dishRecords).length;
}
function getPerfectDishCount(state) {
  return Object.values(sanitizeRestaurantState(state).dishRecords).filter((r) => r.bestGrade === 'perfect').length;
}
function getDishRecord(state, dishId) {
  if (!isValidDishId(dishId)) return null;
  return sanitizeRestaurantState(state).dishRecords[dishId] || null;
}

function getDailyRestaurantStarProgress(state, now) {
  const s = sanitizeRestaurantState(state);
  const date = getLocalDateKey(now);
  const earned = s.dailyStarDate === date ? s.dailyStarsEarned : 0;
  const remaining = Math.max(0, DAILY_RESTAURANT_STAR_CAP - earned);
  return { date, earned, cap: DAILY_RESTAURANT_STAR_CAP, remaining, capped: remaining === 0 };
}

const stamp = (state, now) => Math.max(state.updatedAt, readCount(now));

function setSelectedStagePreference(state, stageId, now) {
  const s = sanitizeRestaurantState(state);
  const id = validStage(stageId, s.highestUnlockedStage);
  if (!id || id === s.lastSelectedStage) return s;
  return { ...s, lastSelectedStage: id, updatedAt: stamp(s, now) };
}

function updateRestaurantPreferences(state, prefs, now) {
  const s = sanitizeRestaurantState(state);
  const p = isObject(prefs) ? prefs : {};
  const next = { ...s };
  if (isValidKitchenThemeId(p.selectedKitchenTheme) && s.unlockedKitchenThemes.includes(p.selectedKitchenTheme)) {
    next.selectedKitchenTheme = p.selectedKitchenTheme;
  }
  if (p.equippedTitleId === null) next.equippedTitleId = null;
  else if (getRestaurantTitleById(p.equippedTitleId)) next.equippedTitleId = p.equippedTitleId;
  next.updatedAt = stamp(s, now);
  return sanitizeRestaurantState(next);
}

// Adds the evaluation's new achievements and kitchens to the record and pays the achievement stars.
function applyEvaluation(state, shopState) {
  const ev = evaluateRestaurantAchievementsAndMilestones(state, shopState);
  const next = {
    ...state,
    unlockedAchievements: [...state.unlockedAchievements, ...ev.newlyUnlockedAchievements],
    unlockedKitchenThemes: [...state.unlockedKitchenThemes, ...ev.newlyUnlockedKitchenThemes]
      .sort((a, b) => THEME_ORDER.indexOf(a) - THEME_ORDER.indexOf(b)),
    totalStarsFromRestaurant: state.totalStarsFromRestaurant + ev.bonusStars,
  };
  return {
    state: next,
    achievementBonusStars: ev.bonusStars,
    newlyUnlockedAchievements: ev.newlyUnlockedAchievements,
    newlyUnlockedKitchenThemes: ev.newlyUnlockedKitchenThemes,
    newlyUnlockedShopMilestones: ev.newlyUnlockedShopMilestones,
    qualifiedShopRewardIds: ev.qualifiedShopRewardIds,
  };
}

function recordDishServed(state, options, now) {
  const s = sanitizeRestaurantState(state);
  const { dishId, grade = 'pass', vipCleared = false, combo = 0, shopState = null } = isObject(options) ? options : {};
  if (!isValidDishId(dishId)) {
    return {
      state: s, dishRecord: null, isFirstUnlock: false, isFirstPerfect: false, isNewBestGrade: false, unlockBonusStars: 0,
      perfectBonusStars: 0, achievementBonusStars: 0, starsAwarded: 0, newlyUnlockedAchievements: [],
      newlyUnlockedKitchenThemes: [], newlyUnlockedShopMilestones: [], qualifiedShopRewardIds: [],
    };
  }
  const g = isValidDishGrade(grade) ? grade : 'pass';
  const t = readCount(now);
  const old = s.dishRecords[dishId] || null;
  const isFirstUnlock = !old || !old.unlockRewardClaimed;
  const isFirstPerfect = g === 'perfect' && (!old || !old.perfectRewardClaimed);
  const base = old || sanitizeDishRecord(dishId, { totalServed: 0, bestGrade: g });
  const gradeCounts = { ...base.gradeCounts, [g]: (old ? base.gradeCounts[g] : 0) + 1 };
  const bestGrade = old ? higherGrade(old.bestGrade, g) : g;
  const dishRecord = {
    ...base, bestGrade, totalServed: (old ? old.totalServed : 0) + 1, gradeCounts,
    firstUnlockedAt: old && old.firstUnlockedAt ? old.firstUnlockedAt : t,
    firstPerfectAt: old && old.firstPerfectAt ? old.firstPerfectAt : g === 'perfect' ? t : 0,
    unlockRewardClaimed: true, perfectRewardClaimed: (old ? old.perfectRewardClaimed : false) || g === 'perfect',
  };
  const unlockBonusStars = isFirstUnlock ? DISH_FIRST_UNLOCK_BONUS_STARS : 0;
  const perfectBonusStars = isFirstPerfect ? DISH_FIRST_PERFECT_BONUS_STARS : 0;
  const next = {
    ...s, dishRecords: { ...s.dishRecords, [dishId]: dishRecord },
    bestStageCombo: Math.max(s.bestStageCombo, readCount(combo)),
    totalVipCleared: s.totalVipCleared + (vipCleared ? 1 : 0), totalDishesServed: s.totalDishesServed + 1,
    totalStarsFromRestaurant: s.totalStarsFromRestaurant + unlockBonusStars + perfectBonusStars, updatedAt: stamp(s, t),
  };
  const ev = applyEvaluation(next, shopState);
  return {
    ...ev, dishRecord, isFirstUnlock, isFirstPerfect, isNewBestGrade: !old || old.bestGrade !== bestGrade,
    unlockBonusStars, perfectBonusStars, starsAwarded: unlockBonusStars + perfectBonusStars + ev.achievementBonusStars,
  };
}

function dailyAllowance(s, t) {
  const today = getLocalDateKey(t);
  const earned = s.dailyStarDate === today ? s.dailyStarsEarned : 0;
  return { today, earned, remaining: Math.max(0, DAILY_RESTAURANT_STAR_CAP - earned) };
}

function recordStageClear(state, options, now) {
  const s = sanitizeRestaurantState(state);
  const o = isObject(options) ? options : {};
  const t = readCount(now);
  const stage = getStageById(o.stageId);
  const stars = Math.min(3, Math.max(1, readCount(o.stars === undefined ? 1 : o.stars, 1)));
  const remainingSec = readRemaining(o.remainingSec);
  const score = readCount(o.score);
  const mistakeFree = Math.floor(Number(o.mistakes === undefined ? 1 : o.mistakes)) <= 0;
  const { today, earned, remaining } = dailyAllowance(s, t);
  const baseStarGranted = Math.min(remaining, stage.baseStars);
  const old = s.stageRecords[stage.id] || null;
  const isFirstClear = !old || !old.firstClearClaimed;
  const isFirstThreeStar = stars === 3 && (!old || !old.threeStarClaimed);
  const firstClearBonus = isFirstClear ? FIRST_CLEAR_STAGE_BONUS_STARS : 0;
  const firstThreeStarBonus = isFirstThreeStar ? FIRST_THREE_STAR_BONUS_STARS : 0;
  const improved = !old || stars > old.bestStars || remainingSec > old.bestRemainingSec;
  const record = {
    stageId: stage.id, bestStars: Math.max(old ? old.bestStars : 0, stars), clears: (old ? old.clears : 0) + 1,
    bestRemainingSec: Math.max(old ? old.bestRemainingSec : 0, remainingSec), bestScore: Math.max(old ? old.bestScore : 0, score),
    firstClearClaimed: true, threeStarClaimed: (old ? old.threeStarClaimed : false) || stars === 3,
    firstClearedAt: old && old.firstClearedAt ? old.firstClearedAt : t, bestAt: improved ? t : old.bestAt,
  };
  const highest = Math.min(MAX_RESTAURANT_STAGE, Math.max(s.highestUnlockedStage, stage.id + 1));
  const served = o.dishesServed === undefined || readCount(o.dishesServed, -1) < 0 ? stage.targetOrders : readCount(o.dishesServed);
  const next = {
    ...s, stageRecords: { ...s.stageRecords, [stage.id]: record }, highestUnlockedStage: highest,
    lastSelectedStage: Math.min(MAX_RESTAURANT_STAGE, stage.id + 1),
    endlessUnlocked: s.endlessUnlocked || stage.id >= ENDLESS_UNLOCK_STAGE,
    bestStageCombo: Math.max(s.bestStageCombo, readCount(o.maxCombo)),
    zeroMistakeClears: s.zeroMistakeClears + (mistakeFree ? 1 : 0),
    totalDishesServed: s.totalDishesServed + (o.dishesAlreadyCounted ? 0 : served),
    totalPerfectFires: s.totalPerfectFires + readCount(o.perfectFires),
    totalStarsFromRestaurant: s.totalStarsFromRestaurant + baseStarGranted + firstClearBonus + firstThreeStarBonus,
    dailyStarDate: today, dailyStarsEarned: earned + baseStarGranted, updatedAt: stamp(s, t),
  };
  const ev = applyEvaluation(next, o.shopState || null);
  return {
    ...ev, starsAwarded: baseStarGranted + firstClearBonus + firstThreeStarBonus + ev.achievementBonusStars,
    baseStarGranted, firstClearBonus, firstThreeStarBonus, isFirstClear, isFirstThreeStar,
    unlockedNextStage: highest > s.highestUnlockedStage ? highest : null,
    unlockedEndlessNow: next.endlessUnlocked && !s.endlessUnlocked,
    dailyCapReached: earned + baseStarGranted >= DAILY_RESTAURANT_STAR_CAP,
  };
}

function recordEndlessRun(state, options, now) {
  const s = sanitizeRestaurantState(state);
  const o = isObject(options) ? options : {};
  const t = readCount(now);
  const served = readCount(o.dishesServed);
  const { today, earned, remaining } = dailyAllowance(s, t);
  const baseStars = Math.min(remaining, Math.floor(served / 2));
  const next = {
    ...s, endlessBestServed: Math.max(s.endlessBestServed, served),
    endlessBestCombo: Math.max(s.endlessBestCombo, readCount(o.maxCombo)), endlessRuns: s.endlessRuns + 1,
    totalDishesServed: s.totalDishesServed + (o.dishesAlreadyCounted ? 0 : served),
    totalPerfectFires: s.totalPerfectFires + readCount(o.perfectFires),
    totalStarsFromRestaurant: s.totalStarsFromRestaurant + baseStars,
    dailyStarDate: today, dailyStarsEarned: earned + baseStars, updatedAt: stamp(s, t),
  };
  const ev = applyEvaluation(next, o.shopState || null);
  return {
    ...ev, starsAwarded: baseStars + ev.achievementBonusStars, baseStars, isNewRecord: served > s.endlessBestServed,
    dailyCapReached: earned + baseStars >= DAILY_RESTAURANT_STAR_CAP,
  };
}

export {
  RESTAURANT_STATE_VERSION, RESTAURANT_STORAGE_KEY, createDefaultRestaurantState, sanitizeRestaurantState,
  reconcileRestaurantStates, getTotalStageStars, getClearedStageCount, getUnlockedDishCount, getPerfectDishCount,
  getDishRecord, getDailyRestaurantStarProgress, setSelectedStagePreference, updateRestaurantPreferences,
  recordDishServed, recordStageClear, recordEndlessRun,
};
