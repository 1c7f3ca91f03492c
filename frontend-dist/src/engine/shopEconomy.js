// The shop state's counters and owned items, and the operations that earn stars and unlock milestone
// rewards. Pure: every operation answers a new state. Cosmetic keys are carried as stored.
import {
  ACTIONS_PER_STAR, POMO_MIN_STAR_MINUTES, POMO_STARS_PER_5_MIN, POMO_MAX_STARS_PER_ROUND, FREE_ACCESSORY_IDS, SHOP_SPECIES_IDS,
  KEYBOARD_THEMES, KEY_BUBBLE_THEMES, ACCESSORY_SLOTS, getDefaultMouseForSpecies, isMilestoneItem, getShopAccessoryById,
  getAccessorySlot, isValidAccessoryId, isFreeAccessory, isAccessoryCompatibleWithSpecies, getAccessoryAvailability,
  isPlushHoodAccessory, normalizePlushHoodMaterial,
} from './shopCatalog.js?v=1';
import { FISHING_RODS, isValidFishingRodId } from './fishingCatalog.js?v=1';

const SHOP_STATE_VERSION = 3;
const SHOP_STORAGE_KEY = 'pawvella_shop_v1';
const ID_PATTERN = /^[A-Za-z0-9_-]{1,48}$/;
const LEGACY_IDS = Object.freeze({ vampire_cape: 'spider_boots', seed_snack: 'strawberry_hat' });
const BUILTIN_IDS = new Set(FREE_ACCESSORY_IDS);
const SCENE_OVERRIDE_KEYS = Object.freeze(['focus', 'music']);
const DEFAULT_ACCESSORY_SCALE = 1;
const MIN_ACCESSORY_SCALE = 0.7;
const MAX_ACCESSORY_SCALE = 1.3;
const ACCESSORY_SCALE_STEP = 0.05;
const DEFAULT_BUBBLE_SCALE = 1;
const MIN_BUBBLE_SCALE = 0.5;
const MAX_BUBBLE_SCALE = 1.5;
const FLUFFY_PREFIX = 'plush_hood_fluffy_';
const RESERVED_KEYS = new Set(['__proto__', 'constructor', 'prototype']);
const HEX_COLOR = /^#[0-9a-f]{6}$/;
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

const isFluffyHood = (id) => typeof id === 'string' && id.startsWith(FLUFFY_PREFIX);
// Current id of a stored one: renamed items, and the fluffy hoods (now a material of the plain hood).
function mapLegacyId(id) {
  if (typeof id !== 'string') return id;
  if (Object.hasOwn(LEGACY_IDS, id)) return LEGACY_IDS[id];
  return isFluffyHood(id) ? `plush_hood_${id.slice(FLUFFY_PREFIX.length)}` : id;
}

// Marks of states this module produced: each key's value and the owned list's length, compared by identity.
const STATE_KEYS = Object.freeze(Object.keys(createDefaultShopState()));
const produced = new WeakMap();
function own(state) {
  produced.set(state, { values: STATE_KEYS.map((k) => state[k]), owned: state.unlockedIds.length });
  return state;
}
function isOwnState(value) {
  const mark = isObject(value) ? produced.get(value) : null;
  if (!mark || Object.keys(value).length !== STATE_KEYS.length) return false;
  return mark.owned === value.unlockedIds.length && STATE_KEYS.every((k, i) => value[k] === mark.values[i]);
}

const isKnownSpecies = (species) => typeof species === 'string' && SHOP_SPECIES_IDS.includes(species);
const normalizeOutfitScene = (scene) => (scene === 'focus' || scene === 'music' ? scene : 'normal');
const defaultOutfit = (species) => ({ head: 'classic', face: null, body: null, wings: null, mouse: getDefaultMouseForSpecies(species) });

function validForSlot(id, slot, species, owned) {
  return typeof id === 'string' && isAccessoryCompatibleWithSpecies(id, species) && getAccessorySlot(id, species) === slot
    && (isFreeAccessory(id, species) || owned.has(id));
}

// One stored outfit for a species: the older single-item form, the five-slot object, or the default.
function normalizeOutfit(raw, species, owned) {
  const mouse = getDefaultMouseForSpecies(species);
  if (typeof raw === 'string') {
    const id = mapLegacyId(raw);
    if (species === 'corgi' && id === 'glasses') return { head: 'glasses', face: null, body: 'corgi_scarf', wings: null, mouse };
    const slot = getAccessorySlot(id, species);
    if (!validForSlot(id, slot, species, owned)) return defaultOutfit(species);
    const out = { head: null, face: null, body: null, wings: null, mouse };
    out[slot] = id;
    if (slot === 'mouse') out.head = 'classic';
    return out;
  }
  if (!isObject(raw) || !ACCESSORY_SLOTS.some((k) => Object.hasOwn(raw, k))) return defaultOutfit(species);
  const ids = Object.fromEntries(ACCESSORY_SLOTS.map((k) => [k, mapLegacyId(raw[k])]));
  const out = {};
  for (const slot of ['head', 'face', 'body', 'wings']) out[slot] = validForSlot(ids[slot], slot, species, owned) ? ids[slot] : null;
  out.mouse = validForSlot(ids.mouse, 'mouse', species, owned) ? ids.mouse : mouse;
  if (!out.face && validForSlot(ids.head, 'face', species, owned)) out.face = ids.head;
  if (!out.wings && validForSlot(ids.body, 'wings', species, owned)) out.wings = ids.body;
  return out;
}

function makeScopedAccessoryKey(species, id, scene = 'normal') {
  if (!id) return '';
  if (!isKnownSpecies(species)) return id;
  const sc = normalizeOutfitScene(scene);
  return sc === 'normal' ? `${species}:${id}` : `${species}:${sc}:${id}`;
}

function parseScopedAccessoryKey(key) {
  if (typeof key !== 'string') return null;
  const parts = key.split(':');
  if (parts.length > 3) return null;
  const rawId = parts[parts.length - 1];
  const id = mapLegacyId(rawId);
  if (!ID_PATTERN.test(id) || RESERVED_KEYS.has(id)) return null;
  let species = null;
  let scene = 'normal';
  if (parts.length === 3) {
    if (!isKnownSpecies(parts[0]) || !SCENE_OVERRIDE_KEYS.includes(parts[1])) return null;
    [species, scene] = parts;
  } else if (parts.length === 2) {
    if (!isKnownSpecies(parts[0])) return null;
    [species] = parts;
  }
  return { species, scene, id, key: makeScopedAccessoryKey(species, id, scene), legacy: rawId !== id, rawId };
}

function normalizeAccessoryScale(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return DEFAULT_ACCESSORY_SCALE;
  const clamped = Math.min(MAX_ACCESSORY_SCALE, Math.max(MIN_ACCESSORY_SCALE, value));
  return Math.round(Math.round(clamped / ACCESSORY_SCALE_STEP) * ACCESSORY_SCALE_STEP * 100) / 100;
}

function normalizeKeyBubbleScale(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return DEFAULT_BUBBLE_SCALE;
  return Math.min(MAX_BUBBLE_SCALE, Math.max(MIN_BUBBLE_SCALE, Math.round(value * 100) / 100));
}

// A usable bubble size: a finite number, not a boolean, empty text, "auto" or "default".
function usableSize(v) {
  if (v === null || v === undefined || typeof v === 'boolean' || v === '' || v === 'auto' || v === 'default') return false;
  return Number.isFinite(Number(v));
}

const normalizeColorValue = (v) => {
  const c = typeof v === 'string' ? v.trim().toLowerCase() : '';
  return HEX_COLOR.test(c) ? c : undefined;
};
const normalizeScaleValue = (v) => {
  if (typeof v !== 'number' || !Number.isFinite(v)) return undefined;
  const n = normalizeAccessoryScale(v);
  return Math.abs(n - 1) <= 0.001 ? undefined : n;
};
const normalizeMaterialValue = (v) => {
  if (typeof v !== 'string') return undefined;
  const m = normalizePlushHoodMaterial(v);
  return m === 'classic' ? undefined : m;
};

// A style map with canonical keys. Colours and sizes are weighed when keys collide: the stored head of the
// species first, then ordinary keys, then keys mapped from legacy ids; materials take the last value.
function sanitizeStyleMap(raw, normalizeValue, storedHeads, weighed) {
  const out = {};
  const weight = {};
  if (!isObject(raw)) return out;
  for (const [key, value] of Object.entries(raw)) {
    const parsed = parseScopedAccessoryKey(key);
    if (!parsed) continue;
    const v = normalizeValue(value);
    if (v === undefined) continue;
    let w = 2;
    if (parsed.species && parsed.scene === 'normal' && storedHeads[parsed.species] === parsed.rawId) w = 3;
    else if (parsed.legacy) w = 1;
    if (weighed && Object.hasOwn(out, parsed.key) && weight[parsed.key] > w) continue;
    out[parsed.key] = v;
    weight[parsed.key] = w;
  }
  return out;
}

function migrateShopState(raw) {
  if (!isObject(raw)) return null;
  const out = copy(raw);
  const stored = whole(raw.version) || 1;
  out.version = Math.max(SHOP_STATE_VERSION, stored);
  if (stored < 2 && Array.isArray(out.unlockedIds) && out.unlockedIds.includes('spider_socks') && !out.unlockedIds.includes('spider_socks_open')) {
    out.unlockedIds.push('spider_socks_open');
  }
  return out;
}

// Ids the catalogue does not know (items of a newer version, say) are kept, but only so many: an imported or
// synced copy full of them would otherwise grow the state past what the store accepts.
const MAX_UNKNOWN_OWNED_IDS = 64;
const THEME_IDS = new Set([...KEYBOARD_THEMES, ...KEY_BUBBLE_THEMES].map((r) => r.id));
const isCatalogueId = (id) => isValidAccessoryId(id) || THEME_IDS.has(id) || isValidFishingRodId(id);

// The owned ids of the lists in order, each once: legacy ids mapped, ids of the pattern only, no built-ins,
// and at most MAX_UNKNOWN_OWNED_IDS ids the catalogue does not know.
function joinOwnedIds(...lists) {
  const out = [];
  const seen = new Set();
  let unknown = 0;
  for (const list of lists) {
    for (const raw of Array.isArray(list) ? list : []) {
      if (typeof raw !== 'string') continue;
      const id = mapLegacyId(raw);
      if (seen.has(id) || !ID_PATTERN.test(id) || BUILTIN_IDS.has(id)) continue;
      if (!isCatalogueId(id)) {
        if (unknown >= MAX_UNKNOWN_OWNED_IDS) continue;
        unknown += 1;
      }
      seen.add(id);
      out.push(id);
    }
  }
  return out;
}

function sanitizeOwnedIds(value, storedVersion) {
  const out = joinOwnedIds(value);
  if (storedVersion < 2 && out.includes('spider_socks') && !out.includes('spider_socks_open')) out.push('spider_socks_open');
  return out;
}

// A complete state from any value: counters, owned ids, outfits, style maps and themes all normalised. A state
// this module produced and nobody changed since is returned as it is.
function sanitizeShopState(raw) {
  if (isOwnState(raw)) return raw;
  const base = createDefaultShopState();
  if (!isObject(raw)) return own(base);
  const storedVersion = whole(raw.version) || 1;
  const stars = whole(raw.stars);
  const out = { ...base, stars, lifetimeStars: Math.max(stars, raw.lifetimeStars === undefined ? stars : whole(raw.lifetimeStars)) };
  out.actionProgress = whole(raw.actionProgress) % ACTIONS_PER_STAR;
  for (const key of COUNTER_KEYS) out[key] = whole(raw[key]);
  out.unlockedIds = sanitizeOwnedIds(raw.unlockedIds, storedVersion);
  const owned = new Set(out.unlockedIds);
  const fluffy = [];
  const storedHeads = {};
  if (isObject(raw.equippedBySpecies)) {
    for (const species of SHOP_SPECIES_IDS) {
      if (!Object.hasOwn(raw.equippedBySpecies, species) || raw.equippedBySpecies[species] == null) continue;
      const stored = raw.equippedBySpecies[species];
      const head = typeof stored === 'string' ? stored : (isObject(stored) ? stored.head : null);
      if (typeof head === 'string') {
        storedHeads[species] = head;
        if (isFluffyHood(head)) fluffy.push(`${species}:${mapLegacyId(head)}`);
      }
      out.equippedBySpecies[species] = normalizeOutfit(stored, species, owned);
    }
  }
  if (isObject(raw.sceneOutfitsBySpecies)) {
    for (const species of SHOP_SPECIES_IDS) {
      const entry = raw.sceneOutfitsBySpecies[species];
      if (!Object.hasOwn(raw.sceneOutfitsBySpecies, species) || !isObject(entry)) continue;
      const scenes = {};
      for (const scene of SCENE_OVERRIDE_KEYS) {
        if (!isObject(entry[scene])) continue;
        if (typeof entry[scene].head === 'string' && isFluffyHood(entry[scene].head)) fluffy.push(`${species}:${scene}:${mapLegacyId(entry[scene].head)}`);
        scenes[scene] = normalizeOutfit(entry[scene], species, owned);
      }
      if (Object.keys(scenes).length) out.sceneOutfitsBySpecies[species] = scenes;
    }
  }
  if (Array.isArray(raw.unlockedIds)) {
    for (const id of raw.unlockedIds) {
      if (typeof id === 'string' && isFluffyHood(id) && !raw.unlockedIds.includes(mapLegacyId(id))) fluffy.push(mapLegacyId(id));
    }
  }
  out.accessoryColors = sanitizeStyleMap(raw.accessoryColors, normalizeColorValue, storedHeads, true);
  out.accessoryScales = sanitizeStyleMap(raw.accessoryScales, normalizeScaleValue, storedHeads, true);
  out.accessoryMaterials = sanitizeStyleMap(raw.accessoryMaterials, normalizeMaterialValue, storedHeads, false);
  for (const key of fluffy) {
    const id = key.split(':').pop();
    if (owned.has(id) && !Object.hasOwn(out.accessoryMaterials, key)) out.accessoryMaterials[key] = 'lambswool';
  }
  if (storedVersion < 3) {
    for (const species of Object.keys(out.sceneOutfitsBySpecies)) {
      for (const scene of Object.keys(out.sceneOutfitsBySpecies[species])) seedSceneStyles(out, species, scene);
    }
  }
  out.equippedKeyboardId = usableTheme(typeof raw.equippedKeyboardId === 'string' ? raw.equippedKeyboardId.trim() : null, out.unlockedIds, KEYBOARD_THEMES, 'kb_default', true);
  out.equippedBubbleId = usableTheme(raw.equippedBubbleId, out.unlockedIds, KEY_BUBBLE_THEMES, 'bubble_default', false);
  if (isObject(raw.bubbleScales)) {
    for (const [id, v] of Object.entries(raw.bubbleScales)) {
      if (KEY_BUBBLE_THEMES.some((r) => r.id === id) && usableSize(v)) out.bubbleScales[id] = normalizeKeyBubbleScale(v);
    }
  }
  out.updatedAt = whole(raw.updatedAt);
  return own(out);
}

// --- Reading outfits and styles ---

const speciesOrCat = (species) => (isKnownSpecies(species) ? species : 'cat');

function isAccessoryOwned(state, id, species = null) {
  return isFreeAccessory(id, species) || sanitizeShopState(state).unlockedIds.includes(id);
}

function getEquippedSlotsForSpecies(state, species) {
  const s = sanitizeShopState(state);
  const sp = speciesOrCat(species);
  return { ...(s.equippedBySpecies[sp] || defaultOutfit(sp)) };
}

function sceneOutfitOf(s, species, scene) {
  const entry = s.sceneOutfitsBySpecies[species];
  return entry && isObject(entry[scene]) ? entry[scene] : null;
}

function getEquippedSlotsForScene(state, species, scene = 'normal') {
  const s = sanitizeShopState(state);
  const sc = normalizeOutfitScene(scene);
  const custom = sc === 'normal' ? null : sceneOutfitOf(s, speciesOrCat(species), sc);
  return custom ? { ...custom } : getEquippedSlotsForSpecies(s, species);
}

function isSceneOutfitCustomized(state, species, scene = 'normal') {
  const sc = normalizeOutfitScene(scene);
  return sc === 'normal' || sceneOutfitOf(sanitizeShopState(state), speciesOrCat(species), sc) !== null;
}

function resolveActiveOutfitScene({ state, species, focusActive = false, musicActive = false } = {}) {
  if (musicActive && isSceneOutfitCustomized(state, species, 'music')) return 'music';
  if (focusActive && isSceneOutfitCustomized(state, species, 'focus')) return 'focus';
  return 'normal';
}

const STYLE_KINDS = Object.freeze({
  color: { map: 'accessoryColors', fallback: null, read: normalizeColorValue },
  scale: { map: 'accessoryScales', fallback: DEFAULT_ACCESSORY_SCALE, read: (v) => (typeof v === 'number' && Number.isFinite(v) ? normalizeAccessoryScale(v) : undefined) },
  material: { map: 'accessoryMaterials', fallback: 'classic', read: (v) => (typeof v === 'string' ? normalizePlushHoodMaterial(v) : undefined) },
});

// The style in force: a customised scene reads only its own keys; else species:id, else the bare id.
function readStyle(kind, state, id, species, scene) {
  const k = STYLE_KINDS[kind];
  if (!id || (kind === 'material' && !isPlushHoodAccessory(id))) return k.fallback;
  const s = sanitizeShopState(state);
  const map = s[k.map];
  const value = (key) => (Object.hasOwn(map, key) ? k.read(map[key]) : undefined);
  const sc = normalizeOutfitScene(scene);
  if (isKnownSpecies(species) && sc !== 'normal' && sceneOutfitOf(s, species, sc)) {
    return value(makeScopedAccessoryKey(species, id, sc)) ?? k.fallback;
  }
  if (isKnownSpecies(species)) {
    const v = value(`${species}:${id}`);
    if (v !== undefined) return v;
  }
  return value(id) ?? k.fallback;
}

const getAccessoryColor = (state, id, species = null, scene = 'normal') => readStyle('color', state, id, species, scene);
const getAccessoryScale = (state, id, species = null, scene = 'normal') => readStyle('scale', state, id, species, scene);
const getAccessoryMaterial = (state, id, species = null, scene = 'normal') => readStyle('material', state, id, species, scene);

function getKeyBubbleScale(state, bubbleId = null) {
  const s = sanitizeShopState(state);
  const valid = (id) => KEY_BUBBLE_THEMES.some((r) => r.id === id);
  const id = valid(bubbleId) ? bubbleId : (valid(s.equippedBubbleId) ? s.equippedBubbleId : 'bubble_default');
  const v = s.bubbleScales[id];
  return usableSize(v) ? normalizeKeyBubbleScale(Number(v)) : null;
}

const themeOwned = (themes) => (state, id) => {
  const row = themes.find((r) => r.id === id);
  return !!row && (row.isFree || sanitizeShopState(state).unlockedIds.includes(id));
};
const isKeyboardThemeOwned = themeOwned(KEYBOARD_THEMES);
const isKeyBubbleThemeOwned = themeOwned(KEY_BUBBLE_THEMES);
const getOwnedKeyboardThemeIds = (state) => KEYBOARD_THEMES.filter((r) => isKeyboardThemeOwned(state, r.id)).map((r) => r.id);
const getOwnedKeyBubbleThemeIds = (state) => KEY_BUBBLE_THEMES.filter((r) => isKeyBubbleThemeOwned(state, r.id)).map((r) => r.id);

// --- Changing outfits and styles ---

const fail = (s, reason, extra = {}) => ({ ok: false, reason, state: s, ...extra });

// Copies of the normal styles for a new scene outfit, where the scene has none of its own yet. Mutates `s`.
function seedSceneStyles(s, species, scene) {
  const outfit = sceneOutfitOf(s, species, scene);
  if (!outfit) return;
  const plain = { ...s, sceneOutfitsBySpecies: {} };
  for (const id of ACCESSORY_SLOTS.map((k) => outfit[k]).filter(Boolean)) {
    const key = makeScopedAccessoryKey(species, id, scene);
    const color = readStyle('color', plain, id, species, 'normal');
    const scale = readStyle('scale', plain, id, species, 'normal');
    const material = readStyle('material', plain, id, species, 'normal');
    if (color && !Object.hasOwn(s.accessoryColors, key)) s.accessoryColors[key] = color;
    if (scale !== 1 && !Object.hasOwn(s.accessoryScales, key)) s.accessoryScales[key] = scale;
    if (material !== 'classic' && !Object.hasOwn(s.accessoryMaterials, key)) s.accessoryMaterials[key] = material;
  }
}

// A working copy whose outfit maps and style maps may be changed.
function draftOf(s) {
  return {
    ...s, unlockedIds: [...s.unlockedIds], equippedBySpecies: copy(s.equippedBySpecies), sceneOutfitsBySpecies: copy(s.sceneOutfitsBySpecies),
    accessoryColors: { ...s.accessoryColors }, accessoryScales: { ...s.accessoryScales }, accessoryMaterials: { ...s.accessoryMaterials },
    bubbleScales: { ...s.bubbleScales },
  };
}

// The outfit a change in `scene` writes to; a scene outfit is created from the normal one and seeded.
function writableOutfit(d, species, scene) {
  if (scene === 'normal') return d.equippedBySpecies[species];
  if (!sceneOutfitOf(d, species, scene)) {
    d.sceneOutfitsBySpecies[species] = { ...(d.sceneOutfitsBySpecies[species] || {}), [scene]: { ...d.equippedBySpecies[species] } };
    seedSceneStyles(d, species, scene);
  }
  return d.sceneOutfitsBySpecies[species][scene];
}

const stamp = (d, now) => {
  d.updatedAt = timeOf(now);
  return own(d);
};

function optionsOf(options) {
  if (typeof options === 'string') return { species: options };
  if (typeof options === 'number') return { now: options };
  return isObject(options) ? options : {};
}

function redeemAccessory(state, id, { targetSpecies = null, targetScene = 'normal', autoEquip = true, now } = {}) {
  const s = sanitizeShopState(state);
  const item = getShopAccessoryById(id);
  if (!item) return fail(s, 'not_found');
  if (item.obtainMethod) return fail(s, 'milestone_only');
  if (s.unlockedIds.includes(id)) return fail(s, 'already_owned');
  const availability = getAccessoryAvailability(item, typeof now === 'number' ? now : Date.now());
  if (availability === 'expired') return fail(s, 'limited_expired');
  if (availability === 'upcoming') return fail(s, 'limited_unavailable');
  if (s.stars < item.price) return fail(s, 'insufficient_stars', { missing: item.price - s.stars });
  let resolvedSpecies;
  if (item.species === 'all') resolvedSpecies = isKnownSpecies(targetSpecies) ? targetSpecies : 'cat';
  else if (Array.isArray(item.species)) resolvedSpecies = item.species.includes(targetSpecies) ? targetSpecies : item.species[0];
  else resolvedSpecies = item.species;
  const slot = getAccessorySlot(id, resolvedSpecies);
  const scene = normalizeOutfitScene(targetScene);
  const d = draftOf(s);
  d.stars -= item.price;
  d.unlockedIds.push(id);
  const equipped = autoEquip !== false;
  if (equipped) writableOutfit(d, resolvedSpecies, scene)[slot] = id;
  return { ok: true, state: stamp(d, now), item, slot, equipped, equippedSpecies: equipped ? resolvedSpecies : null, resolvedSpecies, scene };
}

function equipAccessoryForScene(state, species, id, scene = 'normal', { now } = {}) {
  const s = sanitizeShopState(state);
  if (!isKnownSpecies(species)) return fail(s, 'invalid_species');
  if (!isAccessoryCompatibleWithSpecies(id, species)) return fail(s, 'incompatible_species');
  if (!isFreeAccessory(id, species) && !s.unlockedIds.includes(id)) return fail(s, 'not_owned');
  const slot = getAccessorySlot(id, species);
  const sc = normalizeOutfitScene(scene);
  const d = draftOf(s);
  writableOutfit(d, species, sc)[slot] = id;
  return { ok: true, state: stamp(d, now), slot, scene: sc };
}

function unequipAccessorySlotForScene(state, species, slot, scene = 'normal', { now } = {}) {
  const s = sanitizeShopState(state);
  if (!isKnownSpecies(species)) return fail(s, 'invalid_species');
  if (!ACCESSORY_SLOTS.includes(slot)) return fail(s, 'invalid_slot');
  const sc = normalizeOutfitScene(scene);
  const d = draftOf(s);
  writableOutfit(d, species, sc)[slot] = slot === 'mouse' ? getDefaultMouseForSpecies(species) : null;
  return { ok: true, state: stamp(d, now), slot, scene: sc };
}

const equipAccessoryForSpecies = (state, species, id, { now, scene } = {}) => equipAccessoryForScene(state, species, id, scene, { now });
const unequipAccessorySlotForSpecies = (state, species, slot, { now, scene } = {}) => unequipAccessorySlotForScene(state, species, slot, scene, { now });

// The value a style setter stores: {value} to store, {reset} to delete, or {reason} when refused.
const STYLE_INPUT = {
  color: (v) => {
    if (v === undefined || v === null || v === '' || v === 'default') return { reset: true };
    const c = normalizeColorValue(v);
    return c ? { value: c } : { reason: 'invalid_color' };
  },
  scale: (v) => {
    if (v === null || v === undefined || v === 'default') return { reset: true, extra: { scale: 1 } };
    if (typeof v !== 'number' || !Number.isFinite(v)) return { reason: 'invalid_scale' };
    const n = normalizeAccessoryScale(v);
    return Math.abs(n - 1) <= 0.001 ? { reset: true, extra: { scale: 1 } } : { value: n, extra: { scale: n } };
  },
  material: (v) => {
    const m = v === null || v === undefined || v === 'default' ? 'classic' : normalizePlushHoodMaterial(v);
    return m === 'classic' ? { reset: true, extra: { material: m } } : { value: m, extra: { material: m } };
  },
};

function setStyle(kind, state, id, value, options) {
  const s = sanitizeShopState(state);
  const { species = null, scene = 'normal', now } = optionsOf(options);
  if (!isValidAccessoryId(id) || (kind === 'material' && !isPlushHoodAccessory(id))) return fail(s, 'invalid_accessory');
  if (species !== null && species !== undefined && !isKnownSpecies(species)) return fail(s, 'invalid_species');
  const input = STYLE_INPUT[kind](value);
  if (input.reason) return fail(s, input.reason);
  const sc = normalizeOutfitScene(scene);
  const d = draftOf(s);
  const map = d[STYLE_KINDS[kind].map];
  let key = id;
  if (isKnownSpecies(species) && sc !== 'normal') {
    writableOutfit(d, species, sc);
    key = makeScopedAccessoryKey(species, id, sc);
  } else if (isKnownSpecies(species)) {
    if (Object.hasOwn(map, id)) {
      const bare = map[id];
      delete map[id];
      for (const other of SHOP_SPECIES_IDS) {
        if (other !== species && isAccessoryCompatibleWithSpecies(id, other) && !Object.hasOwn(map, `${other}:${id}`)) map[`${other}:${id}`] = bare;
      }
    }
    key = `${species}:${id}`;
  }
  if (input.reset) delete map[key];
  else map[key] = input.value;
  return { ok: true, state: stamp(d, now), scene: sc, ...(input.extra || {}) };
}

const setAccessoryColor = (state, id, color, options) => setStyle('color', state, id, color, options);
const setAccessoryScale = (state, id, scale, options) => setStyle('scale', state, id, scale, options);
const setAccessoryMaterial = (state, id, material, options) => setStyle('material', state, id, material, options);

function dropSceneStyles(d, species, scene) {
  const prefix = `${species}:${scene}:`;
  for (const k of STYLE_KEYS) for (const key of Object.keys(d[k])) if (key.startsWith(prefix)) delete d[k][key];
}

function sceneTarget(state, species, scene) {
  const s = sanitizeShopState(state);
  return isKnownSpecies(species) && SCENE_OVERRIDE_KEYS.includes(scene) ? { s } : { s, failed: fail(s, 'invalid_target') };
}

function copyNormalOutfitToScene(state, species, scene, { now } = {}) {
  const { s, failed } = sceneTarget(state, species, scene);
  if (failed) return failed;
  const d = draftOf(s);
  dropSceneStyles(d, species, scene);
  d.sceneOutfitsBySpecies[species] = { ...(d.sceneOutfitsBySpecies[species] || {}), [scene]: { ...d.equippedBySpecies[species] } };
  seedSceneStyles(d, species, scene);
  return { ok: true, state: stamp(d, now), scene };
}

function clearSceneOutfitOverride(state, species, scene, { now } = {}) {
  const { s, failed } = sceneTarget(state, species, scene);
  if (failed) return failed;
  const d = draftOf(s);
  dropSceneStyles(d, species, scene);
  const entry = d.sceneOutfitsBySpecies[species];
  if (entry) {
    delete entry[scene];
    if (Object.keys(entry).length === 0) delete d.sceneOutfitsBySpecies[species];
  }
  return { ok: true, state: stamp(d, now), scene };
}

// Keyboard and key-bubble themes worn on the desk; the theme already worn changes nothing.
function equipTheme(field, state, id, themes, fallback, allowCustom, now) {
  const s = sanitizeShopState(state);
  let next = fallback;
  if (allowCustom && typeof id === 'string' && id.startsWith('custom_kb:') && id.length > 10) next = id;
  else if (themes.some((r) => r.id === id)) {
    if (!themeOwned(themes)(s, id)) return fail(s, 'not_owned');
    next = id;
  }
  if (s[field] === next) return { ok: true, state: s, changed: false, [field]: next };
  const d = { ...s, [field]: next };
  return { ok: true, state: stamp(d, now), changed: true, [field]: next };
}

const equipKeyboardTheme = (state, id, { now } = {}) => equipTheme('equippedKeyboardId', state, id, KEYBOARD_THEMES, 'kb_default', true, now);
const equipKeyBubbleTheme = (state, id, { now } = {}) => equipTheme('equippedBubbleId', state, id, KEY_BUBBLE_THEMES, 'bubble_default', false, now);

// --- Rods, keyboard and key-bubble themes bought with stars ---

function redeemFishingRod(state, rodId, { now } = {}) {
  const s = sanitizeShopState(state);
  const rod = FISHING_RODS.find((r) => r.id === rodId);
  if (!isValidFishingRodId(rodId) || !rod) return fail(s, 'invalid_rod');
  if (rod.isFree || s.unlockedIds.includes(rodId)) return fail(s, 'already_owned');
  const price = whole(rod.price);
  if (s.stars < price) return fail(s, 'insufficient_stars', { required: price, stars: s.stars });
  const d = draftOf(s);
  d.stars -= price;
  d.unlockedIds.push(rodId);
  return { ok: true, state: stamp(d, now), rod, spent: price, stars: d.stars };
}

// Checks of a theme purchase, in order; null when it may be bought.
function themeRefusal(s, id, themes, invalidReason, now) {
  const theme = themes.find((r) => r.id === id);
  if (!theme) return [invalidReason];
  if (theme.isFree || s.unlockedIds.includes(id)) return ['already_owned'];
  if (theme.obtainMethod) return ['milestone_only'];
  const availability = getAccessoryAvailability(theme, typeof now === 'number' ? now : Date.now());
  if (availability !== 'permanent' && availability !== 'active') return ['season_unavailable', { availability }];
  if (s.stars < whole(theme.price)) return ['insufficient_stars', { required: whole(theme.price), stars: s.stars }];
  return null;
}

function redeemTheme(state, id, { now, autoEquip = true }, themes, invalidReason, field, extra) {
  const s = sanitizeShopState(state);
  const refusal = themeRefusal(s, id, themes, invalidReason, now);
  if (refusal) return fail(s, refusal[0], refusal[1] || {});
  const theme = themes.find((r) => r.id === id);
  const d = draftOf(s);
  d.stars -= whole(theme.price);
  d.unlockedIds.push(id);
  if (autoEquip !== false) d[field] = id;
  if (extra) extra(d);
  return { ok: true, state: stamp(d, now), theme, spent: whole(theme.price), stars: d.stars };
}

const redeemKeyboardTheme = (state, id, { now, autoEquip = true } = {}) =>
  redeemTheme(state, id, { now, autoEquip }, KEYBOARD_THEMES, 'invalid_keyboard_theme', 'equippedKeyboardId');

// A usable size is stored for the theme; absent, null, "auto" or "default" remove it; anything else leaves it.
function redeemKeyBubbleTheme(state, id, { now, autoEquip = true, scale = null } = {}) {
  return redeemTheme(state, id, { now, autoEquip }, KEY_BUBBLE_THEMES, 'invalid_bubble_theme', 'equippedBubbleId', (d) => {
    if (usableSize(scale)) d.bubbleScales[id] = normalizeKeyBubbleScale(Number(scale));
    else if (scale === undefined || scale === null || scale === 'auto' || scale === 'default') delete d.bubbleScales[id];
  });
}

function setKeyBubbleScale(state, bubbleId, scale, now) {
  const s = sanitizeShopState(state);
  if (!KEY_BUBBLE_THEMES.some((r) => r.id === bubbleId)) return fail(s, 'invalid_bubble_theme');
  if (!isKeyBubbleThemeOwned(s, bubbleId)) return fail(s, 'not_owned');
  const d = draftOf(s);
  const usable = usableSize(scale);
  if (usable) d.bubbleScales[bubbleId] = normalizeKeyBubbleScale(Number(scale));
  else delete d.bubbleScales[bubbleId];
  return { ok: true, state: stamp(d, now), bubbleId, scale: usable ? d.bubbleScales[bubbleId] : null };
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
  const unlockedIds = joinOwnedIds(win.unlockedIds, lose.unlockedIds);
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
  out.unlockedIds = joinOwnedIds(out.unlockedIds, cur.unlockedIds);
  for (const key of KEPT_MAX_KEYS) out[key] = Math.max(out[key], cur[key]);
  return { state: out, diskBaseline };
}

// Undoes one change (`before` to `after`) in `current`, which may have changed since in other ways: the stars
// it spent come back, the ids it added go, and each outfit slot, style, theme and bubble size it set returns
// to its value before, unless something else changed that value since.
function revertShopChange(current, before, after) {
  const cur = copy(sanitizeShopState(current));
  const b = sanitizeShopState(before);
  const a = sanitizeShopState(after);
  const spent = b.stars - a.stars;
  if (spent > 0) cur.stars += spent;
  cur.lifetimeStars = Math.max(cur.lifetimeStars, cur.stars);
  const added = new Set(a.unlockedIds.filter((id) => !b.unlockedIds.includes(id)));
  cur.unlockedIds = cur.unlockedIds.filter((id) => !added.has(id));
  const same = (x, y) => JSON.stringify(x) === JSON.stringify(y);
  // One map level: each key `after` set differently from `before` goes back where `current` still holds it.
  const revertMap = (target, from, to) => {
    for (const key of new Set([...Object.keys(from), ...Object.keys(to)])) {
      if (same(from[key], to[key]) || !same(target[key], to[key])) continue;
      if (from[key] === undefined) delete target[key];
      else target[key] = copy(from[key]);
    }
  };
  for (const species of Object.keys(a.equippedBySpecies)) {
    if (cur.equippedBySpecies[species] && b.equippedBySpecies[species]) revertMap(cur.equippedBySpecies[species], b.equippedBySpecies[species], a.equippedBySpecies[species]);
  }
  for (const species of new Set([...Object.keys(a.sceneOutfitsBySpecies), ...Object.keys(b.sceneOutfitsBySpecies)])) {
    const from = b.sceneOutfitsBySpecies[species] || {};
    const to = a.sceneOutfitsBySpecies[species] || {};
    const target = cur.sceneOutfitsBySpecies[species];
    if (!target) continue;
    for (const scene of SCENE_OVERRIDE_KEYS) {
      if (same(from[scene], to[scene])) continue;
      if (!from[scene]) { if (same(target[scene], to[scene])) delete target[scene]; } else if (target[scene] && to[scene]) revertMap(target[scene], from[scene], to[scene]);
    }
    if (Object.keys(target).length === 0) delete cur.sceneOutfitsBySpecies[species];
  }
  for (const key of [...STYLE_KEYS, 'bubbleScales']) revertMap(cur[key], b[key], a[key]);
  for (const key of ['equippedKeyboardId', 'equippedBubbleId']) if (b[key] !== a[key] && cur[key] === a[key]) cur[key] = b[key];
  return sanitizeShopState(cur);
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
  MAX_UNKNOWN_OWNED_IDS, revertShopChange,
  SHOP_STATE_VERSION, SHOP_STORAGE_KEY, createDefaultShopState, createDefaultEquippedMap, sanitizeShopState,
  recordFishingBonus, recordRestaurantBonus, recordRhythmBonus, recordNotesBonus, unlockMilestoneAccessories,
  recordInteraction, recordDaydreamPopBonus, computePomodoroStarBonus, recordPomodoroBonus, reconcileShopStates,
  applyCloudSyncedShopState, shopSaveBaseline,
  unlockMilestoneAccessories as unlockRestaurantMilestones, unlockMilestoneAccessories as unlockRhythmMilestones,
  getOwnedFishingRodIds, isFishingRodOwned, SCENE_OVERRIDE_KEYS, DEFAULT_ACCESSORY_SCALE, MIN_ACCESSORY_SCALE, MAX_ACCESSORY_SCALE,
  ACCESSORY_SCALE_STEP, DEFAULT_BUBBLE_SCALE, MIN_BUBBLE_SCALE, MAX_BUBBLE_SCALE, normalizeOutfitScene, makeScopedAccessoryKey,
  parseScopedAccessoryKey, normalizeAccessoryScale, normalizeKeyBubbleScale, isAccessoryOwned, getEquippedSlotsForSpecies,
  getEquippedSlotsForScene, isSceneOutfitCustomized, resolveActiveOutfitScene, getAccessoryColor, getAccessoryScale,
  getAccessoryMaterial, getKeyBubbleScale, isKeyboardThemeOwned, isKeyBubbleThemeOwned, getOwnedKeyboardThemeIds,
  getOwnedKeyBubbleThemeIds, redeemAccessory, equipAccessoryForScene, equipAccessoryForSpecies, unequipAccessorySlotForScene,
  unequipAccessorySlotForSpecies, setAccessoryColor, setAccessoryScale, setAccessoryMaterial, copyNormalOutfitToScene,
  clearSceneOutfitOverride, equipKeyboardTheme, equipKeyBubbleTheme, migrateShopState, redeemFishingRod, redeemKeyboardTheme,
  redeemKeyBubbleTheme, setKeyBubbleScale,
};
