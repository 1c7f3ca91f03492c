// The shop state's counters and owned items, and the operations that earn stars and unlock milestone
// rewards. Pure: every operation answers a new state. Cosmetic keys are carried as stored.
import { ACTIONS_PER_STAR, FREE_ACCESSORY_IDS, SHOP_SPECIES_IDS, getDefaultMouseForSpecies, isMilestoneItem } from './shopCatalog.js?v=1';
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
  unlockMilestoneAccessories as unlockRestaurantMilestones, unlockMilestoneAccessories as unlockRhythmMilestones,
  getOwnedFishingRodIds, isFishingRodOwned,
};
