// The shop state's counters and owned items, and the operations that earn stars and unlock milestone
// rewards. Pure: every operation answers a new state. Cosmetic keys are carried as stored.
import {
  ACTIONS_PER_STAR, POMO_MIN_STAR_MINUTES, POMO_STARS_PER_5_MIN, POMO_MAX_STARS_PER_ROUND, FREE_ACCESSORY_IDS, SHOP_SPECIES_IDS,
  KEYBOARD_THEMES, KEY_BUBBLE_THEMES, getDefaultMouseForSpecies, isMilestoneItem,
} from './shopCatalog.js?v=1';
import { FISHING_RODS, isValidFishingRodId } from './fishingCatalog.js?v=1';

const SHOP_STATE_VERSION = 3;
const SHOP_STORAGE_KEY = 'pawvella_shop_v1';
const ID_PATTERN = /^[A-Za-z0-9_-]{1,48}$/;
const LEGACY_IDS = Object.freeze({ vampire_cape: 'spider_boots', seed_snack: 'strawberry_hat' });
const BUILTIN_IDS = new Set(FREE_ACCESSORY_IDS);
const COUNTER_KEYS = Object.freeze(['lifetimeKeystrokes', 'lifetimeClicks', 'lifetimePomodoros', 'lastDaydreamPopBonusAt',
  'lifetimeFishingStars', 'lifetimeRestaurantStars', 'lifetimeRhythmStars', 'lifetimeNotesStars']);
const OBJECT_KEYS = Object.freeze(['sceneOutfitsBySpecies', 'bubbleScales', 'accessoryColors', 'accessoryScales', 'accessoryMaterials']);
const SOURCE_COUNTERS = Object.freeze({ fishing: 'lifetimeFishingStars', restaurant: 'lifetimeRestaurantStars',
  rhythm: 'lifetimeRhythmStars', notes: 'lifetimeNotesStars' });

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const whole = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);
const timeOf = (now) => (typeof now === 'number' && Number.isFinite(now) && now >= 0 ? Math.floor(now) : Date.now());
const copy = (v) => JSON.parse(JSON.stringify(v));

function createDefaultEquippedMap() {
  return Object.fromEntries(SHOP_SPECIES_IDS.map((s) => [s, { head: 'classic', face: null, body: null, wings: null, mouse: getDefaultMouseForSpecies(s) }]));
}

function createDefaultShopState() {
  return {
    version: SHOP_STATE_VERSION, stars: 0, lifetimeStars: 0, actionProgress: 0, lifetimeKeystrokes: 0, lifetimeClicks: 0,
    lifetimePomodoros: 0, lastDaydreamPopBonusAt: 0, lifetimeFishingStars: 0, lifetimeRestaurantStars: 0,
    lifetimeRhythmStars: 0, lifetimeNotesStars: 0, unlockedIds: [], equippedBySpecies: createDefaultEquippedMap(),
    sceneOutfitsBySpecies: {}, equippedKeyboardId: 'kb_default', equippedBubbleId: 'bubble_default', bubbleScales: {},
    accessoryColors: {}, accessoryScales: {}, accessoryMaterials: {}, updatedAt: 0,
  };
}

function sanitizeOwnedIds(value, storedVersion) {
  const out = [];
  for (const raw of Array.isArray(value) ? value : []) {
    if (typeof raw !== 'string') continue;
    const id = Object.hasOwn(LEGACY_IDS, raw) ? LEGACY_IDS[raw] : raw;
    if (ID_PATTERN.test(id) && !BUILTIN_IDS.has(id) && !out.includes(id)) out.push(id);
  }
  if (storedVersion < 2 && out.includes('spider_socks') && !out.includes('spider_socks_open')) out.push('spider_socks_open');
  return out;
}

// A complete state from any value. Counters and owned ids are normalised; the outfit and style keys are
// taken as stored when they have the right shape (their rules belong to the dress-up shop), else defaults.
function sanitizeShopState(raw) {
  const base = createDefaultShopState();
  if (!isObject(raw)) return base;
  const storedVersion = whole(raw.version) || 1;
  const stars = whole(raw.stars);
  const out = { ...base, stars, lifetimeStars: Math.max(stars, raw.lifetimeStars === undefined ? stars : whole(raw.lifetimeStars)) };
  out.actionProgress = whole(raw.actionProgress) % ACTIONS_PER_STAR;
  for (const key of COUNTER_KEYS) out[key] = whole(raw[key]);
  out.unlockedIds = sanitizeOwnedIds(raw.unlockedIds, storedVersion);
  if (isObject(raw.equippedBySpecies)) {
    for (const species of SHOP_SPECIES_IDS) {
      if (Object.hasOwn(raw.equippedBySpecies, species) && raw.equippedBySpecies[species] != null) {
        out.equippedBySpecies[species] = copy(raw.equippedBySpecies[species]);
      }
    }
  }
  for (const key of OBJECT_KEYS) if (isObject(raw[key])) out[key] = copy(raw[key]);
  if (typeof raw.equippedKeyboardId === 'string' && raw.equippedKeyboardId.trim()) out.equippedKeyboardId = raw.equippedKeyboardId.trim();
  if (typeof raw.equippedBubbleId === 'string' && raw.equippedBubbleId.trim()) out.equippedBubbleId = raw.equippedBubbleId.trim();
  out.updatedAt = whole(raw.updatedAt);
  return out;
}

function recordSourceBonus(source, state, stars, now) {
  const s = sanitizeShopState(state);
  const n = whole(stars);
  if (n === 0) return { state: s, starsEarned: 0 };
  const key = SOURCE_COUNTERS[source];
  return {
    state: { ...s, stars: s.stars + n, lifetimeStars: s.lifetimeStars + n, [key]: s[key] + n, updatedAt: timeOf(now) },
    starsEarned: n,
  };
}

const recordFishingBonus = (state, stars, now) => recordSourceBonus('fishing', state, stars, now);
const recordRestaurantBonus = (state, stars, now) => recordSourceBonus('restaurant', state, stars, now);
const recordRhythmBonus = (state, stars, now) => recordSourceBonus('rhythm', state, stars, now);
const recordNotesBonus = (state, stars, now) => recordSourceBonus('notes', state, stars, now);

const DAYDREAM_BONUS_PROGRESS = 10;
const DAYDREAM_BONUS_GAP_MS = 25000;
const POMO_TIME_THRESHOLD = 1_000_000_000;

// Progress carried into whole stars; both balances grow by the stars.
function carryProgress(s, progress) {
  const earned = Math.floor(progress / ACTIONS_PER_STAR);
  return { stars: s.stars + earned, lifetimeStars: s.lifetimeStars + earned, actionProgress: progress % ACTIONS_PER_STAR, earned };
}

// Keystrokes: every 100 make a star; other kinds and a count of 0 change nothing.
function recordInteraction(state, kind = 'key', count = 1, now) {
  const s = sanitizeShopState(state);
  const n = whole(count);
  if (kind !== 'key' || n === 0) return { state: s, starsEarned: 0 };
  const { earned, ...counters } = carryProgress(s, s.actionProgress + n);
  return { state: { ...s, ...counters, lifetimeKeystrokes: s.lifetimeKeystrokes + n, updatedAt: timeOf(now) }, starsEarned: earned };
}

// A popped daydream adds 10 progress, at most once per 25 s.
function recordDaydreamPopBonus(state, now) {
  const s = sanitizeShopState(state);
  const t = timeOf(now);
  if (s.lastDaydreamPopBonusAt > 0 && t - s.lastDaydreamPopBonusAt < DAYDREAM_BONUS_GAP_MS) {
    return { state: s, starsEarned: 0, progressAdded: 0, throttled: true };
  }
  const { earned, ...counters } = carryProgress(s, s.actionProgress + DAYDREAM_BONUS_PROGRESS);
  return {
    state: { ...s, ...counters, lastDaydreamPopBonusAt: t, updatedAt: t },
    starsEarned: earned, progressAdded: DAYDREAM_BONUS_PROGRESS, throttled: false,
  };
}

// Stars of one focus run: none under 10 minutes, 4 per whole 5 minutes, at most 60.
function computePomodoroStarBonus(minutes) {
  const m = typeof minutes === 'number' && Number.isFinite(minutes) ? Math.trunc(minutes) : 0;
  if (m < POMO_MIN_STAR_MINUTES) return 0;
  return Math.min(POMO_MAX_STARS_PER_ROUND, Math.floor(m / 5) * POMO_STARS_PER_5_MIN);
}

function recordPomodoroBonus(state, minutesOrOptions = 25, now) {
  let minutes = 25;
  let t = now;
  if (isObject(minutesOrOptions)) {
    if (minutesOrOptions.focusMinutes !== undefined) minutes = minutesOrOptions.focusMinutes;
    if (minutesOrOptions.now !== undefined) t = minutesOrOptions.now;
  } else if (typeof minutesOrOptions === 'number' && minutesOrOptions > POMO_TIME_THRESHOLD) {
    t = minutesOrOptions;
  } else if (minutesOrOptions !== undefined) {
    minutes = minutesOrOptions;
  }
  const s = sanitizeShopState(state);
  const stars = computePomodoroStarBonus(minutes);
  return {
    state: { ...s, stars: s.stars + stars, lifetimeStars: s.lifetimeStars + stars, lifetimePomodoros: s.lifetimePomodoros + 1, updatedAt: timeOf(t) },
    starsEarned: stars,
  };
}

const progressScore = (s) => s.lifetimeStars * 100 + s.actionProgress + 500 * s.unlockedIds.length;
const MAX_KEYS = Object.freeze(['lifetimeKeystrokes', 'lifetimeClicks', 'lifetimePomodoros', 'lastDaydreamPopBonusAt',
  'lifetimeFishingStars', 'lifetimeRestaurantStars', 'lifetimeRhythmStars', 'lifetimeNotesStars', 'updatedAt']);
const STYLE_KEYS = Object.freeze(['accessoryColors', 'accessoryScales', 'accessoryMaterials']);

function usableTheme(id, owned, themes, fallback, allowCustom) {
  if (typeof id !== 'string') return fallback;
  if (allowCustom && id.startsWith('custom_kb:') && id.length > 10) return id;
  const row = themes.find((r) => r.id === id);
  return row && (row.isFree || owned.includes(id)) ? id : fallback;
}

// The winner's style map, or, when the loser is newer, the winner's overlaid by the loser's with the
// winner's bare entries dropped where the loser styles the same accessory per species.
function joinStyleMap(win, lose, winnerNewer) {
  if (winnerNewer) return { ...win };
  const out = { ...win, ...lose };
  for (const key of Object.keys(lose)) {
    const parts = key.split(':');
    if (parts.length !== 2 || !SHOP_SPECIES_IDS.includes(parts[0])) continue;
    const id = parts[1];
    if (Object.hasOwn(win, id) && !Object.hasOwn(lose, id)) delete out[id];
  }
  return out;
}

// Joins two copies of equal standing: the one with more progress wins; counters never go down and no
// owned item is lost.
function reconcileShopStates(a, b) {
  if (!isObject(a) && !isObject(b)) return createDefaultShopState();
  if (!isObject(a) || !isObject(b)) return sanitizeShopState(isObject(a) ? a : b);
  const x = sanitizeShopState(a);
  const y = sanitizeShopState(b);
  const sx = progressScore(x);
  const sy = progressScore(y);
  const firstWins = sx > sy || (sx === sy && x.updatedAt >= y.updatedAt);
  const win = firstWins ? x : y;
  const lose = firstWins ? y : x;
  const unlockedIds = [...win.unlockedIds, ...lose.unlockedIds.filter((id) => !win.unlockedIds.includes(id))];
  const winnerNewer = win.updatedAt >= lose.updatedAt;
  const lifetimeStars = Math.max(win.lifetimeStars, lose.lifetimeStars);
  const out = {
    ...win, version: SHOP_STATE_VERSION, unlockedIds, lifetimeStars, stars: Math.min(win.stars, lifetimeStars),
    equippedBySpecies: copy(win.equippedBySpecies),
    sceneOutfitsBySpecies: copy(Object.keys(win.sceneOutfitsBySpecies).length > 0 || win.updatedAt > 0 ? win.sceneOutfitsBySpecies : lose.sceneOutfitsBySpecies),
    bubbleScales: { ...lose.bubbleScales, ...win.bubbleScales },
  };
  for (const key of STYLE_KEYS) out[key] = joinStyleMap(win[key], lose[key], winnerNewer);
  for (const key of MAX_KEYS) out[key] = Math.max(win[key], lose[key]);
  const pick = (field, themes, fallback, custom) => {
    const w = usableTheme(win[field], unlockedIds, themes, fallback, custom);
    return win.updatedAt > 0 || w !== fallback ? w : usableTheme(lose[field], unlockedIds, themes, fallback, custom);
  };
  out.equippedKeyboardId = pick('equippedKeyboardId', KEYBOARD_THEMES, 'kb_default', true);
  out.equippedBubbleId = pick('equippedBubbleId', KEY_BUBBLE_THEMES, 'bubble_default', false);
  return out;
}

const COSMETIC_KEYS = Object.freeze(['version', 'equippedBySpecies', 'sceneOutfitsBySpecies', 'equippedKeyboardId', 'equippedBubbleId',
  'bubbleScales', 'accessoryColors', 'accessoryScales', 'accessoryMaterials']);
const KEPT_MAX_KEYS = Object.freeze(['lifetimeNotesStars', 'lifetimeFishingStars', 'lifetimeRestaurantStars', 'lifetimeRhythmStars',
  'lifetimeClicks', 'lifetimePomodoros']);
const nonNeg = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.max(0, v) : 0);

// Takes in a state the cloud sync merged and stored, replaying what this device did since its last save.
function applyCloudSyncedShopState(synced, current, baseline, { preserveInMemoryDeltas = false, preserveLocalCosmetics = false } = {}) {
  const diskBaseline = sanitizeShopState(synced);
  const out = copy(diskBaseline);
  if (!isObject(current)) return { state: out, diskBaseline };
  const cur = sanitizeShopState(current);
  if (preserveLocalCosmetics) for (const key of COSMETIC_KEYS) out[key] = copy(cur[key]);
  if (preserveInMemoryDeltas) {
    const b = isObject(baseline) ? baseline : {};
    const stars = nonNeg(current.stars);
    const lifetime = Math.max(stars, current.lifetimeStars === undefined ? stars : nonNeg(current.lifetimeStars));
    const earned = Math.max(0, lifetime - nonNeg(b.lifetimeStars));
    const spent = Math.max(0, Math.max(0, lifetime - stars) - nonNeg(b.spentStars));
    const keys = Math.max(0, nonNeg(current.lifetimeKeystrokes) - nonNeg(b.lifetimeKeystrokes));
    if (earned > 0 || spent > 0 || keys > 0) {
      out.lifetimeStars = Math.max(out.stars, out.lifetimeStars) + earned;
      out.stars = Math.max(0, out.stars + earned - spent);
      out.lifetimeKeystrokes += keys;
      if (earned > 0 || keys > 0) out.actionProgress = Math.min(ACTIONS_PER_STAR - 1, Math.max(0, Math.trunc(nonNeg(current.actionProgress))));
    }
  }
  for (const id of cur.unlockedIds) if (!out.unlockedIds.includes(id)) out.unlockedIds.push(id);
  for (const key of KEPT_MAX_KEYS) out[key] = Math.max(out[key], cur[key]);
  return { state: out, diskBaseline };
}

// The save baseline of a state: what a later synced state's deltas are measured against.
function shopSaveBaseline(state) {
  const s = isObject(state) ? state : {};
  const stars = whole(s.stars);
  const lifetimeStars = Math.max(stars, whole(s.lifetimeStars));
  return { lifetimeStars, spentStars: Math.max(0, lifetimeStars - stars), lifetimeKeystrokes: whole(s.lifetimeKeystrokes) };
}

// Appends the milestone rewards not yet owned; ids that are not milestone items are ignored.
function unlockMilestoneAccessories(state, idOrIds, now) {
  const s = sanitizeShopState(state);
  const ids = Array.isArray(idOrIds) ? idOrIds : [idOrIds];
  const newlyUnlocked = [];
  for (const raw of ids) {
    if (typeof raw !== 'string') continue;
    const id = raw.trim();
    if (isMilestoneItem(id) && !s.unlockedIds.includes(id) && !newlyUnlocked.includes(id)) newlyUnlocked.push(id);
  }
  if (newlyUnlocked.length === 0) return { changed: false, newlyUnlocked, state: s };
  return { changed: true, newlyUnlocked, state: { ...s, unlockedIds: [...s.unlockedIds, ...newlyUnlocked], updatedAt: timeOf(now) } };
}

function getOwnedFishingRodIds(state) {
  const owned = new Set(sanitizeShopState(state).unlockedIds);
  return FISHING_RODS.filter((rod) => rod.isFree || owned.has(rod.id)).map((rod) => rod.id);
}

function isFishingRodOwned(state, rodId) {
  return isValidFishingRodId(rodId) && getOwnedFishingRodIds(state).includes(rodId);
}

export {
  SHOP_STATE_VERSION, SHOP_STORAGE_KEY, createDefaultShopState, createDefaultEquippedMap, sanitizeShopState,
  recordFishingBonus, recordRestaurantBonus, recordRhythmBonus, recordNotesBonus, unlockMilestoneAccessories,
  recordInteraction, recordDaydreamPopBonus, computePomodoroStarBonus, recordPomodoroBonus, reconcileShopStates,
  applyCloudSyncedShopState, shopSaveBaseline,
  unlockMilestoneAccessories as unlockRestaurantMilestones, unlockMilestoneAccessories as unlockRhythmMilestones,
  getOwnedFishingRodIds, isFishingRodOwned,
};
