// The quick menu's progress lines, read from the pages' local storage: the angler title, the stored
// idle-fishing mode, restaurant and rhythm progress and the notes counts, with a cache that re-reads a key
// only when its text changed.
import { getFishingTitleById } from '../engine/fishingAchievements.js?v=1';
import { FISHING_STORAGE_KEY } from '../engine/fishingRecord.js?v=1';
import { RESTAURANT_STORAGE_KEY, RHYTHM_STORAGE_KEY } from '../engine/petRuntimeHelpers.js?v=1';
import { MAX_RESTAURANT_STAGE, RESTAURANT_DISHES } from '../engine/restaurantCatalog.js?v=1';
import { FORBIDDEN_KEYS } from '../engine/storeUtils.js?v=1';
import { NOTES_MAX_ITEMS, NOTES_STORAGE_KEY, sanitizeNotesState } from '../notes/notesStore.js';

const RESTAURANT_STAGE_COUNT = MAX_RESTAURANT_STAGE;
const RESTAURANT_DISH_IDS = new Set(RESTAURANT_DISHES.map((d) => d.id));
const RHYTHM_TRACK_IDS = Object.freeze(['vinyl_morning', 'pixel_arcade', 'neon_alley', 'mocha_jazz', 'rooftop_breeze',
  'disco_paws', 'starlight_synth', 'midnight_encore']);
const RHYTHM_DIFFICULTIES = Object.freeze(['chill', 'groove', 'fever']);

const RESTAURANT_INITIAL = Object.freeze({ text: '第1关 · 像素饭馆', pct: 0 });
const RHYTHM_INITIAL = Object.freeze({ text: '8首像素曲 · 4轨起舞', pct: 0 });
const NOTES_INITIAL = Object.freeze({ activeCount: 0, dueCount: 0 });
const SUMMARY_STORAGE_KEYS = Object.freeze([FISHING_STORAGE_KEY, RESTAURANT_STORAGE_KEY, RHYTHM_STORAGE_KEY, NOTES_STORAGE_KEY]);

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const own = (obj, key) => (isObject(obj) && !FORBIDDEN_KEYS.includes(key) && Object.hasOwn(obj, key) ? obj[key] : undefined);
const ownEntries = (obj) => (isObject(obj) ? Object.entries(obj).filter(([k]) => !FORBIDDEN_KEYS.includes(k)) : []);
// floor(number) when finite and ≥ 0, else the fallback.
const count = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.floor(v) : fallback);
const percent = (part, whole) => Math.round((part / whole) * 100);

// The equipped angler title {id, label, tone} when it is one of the titles and its achievement is unlocked.
function readFishingTitle(record) {
  const raw = own(record, 'equippedTitleId');
  const title = typeof raw === 'string' ? getFishingTitleById(raw.trim()) : null;
  if (!title) return null;
  const unlocked = own(own(record, 'achievementsUnlocked'), title.achievementId);
  if (unlocked !== true && !(unlocked !== null && typeof unlocked === 'object')) return null;
  return { id: title.id, label: title.label, tone: title.tone };
}

const readStoredIdleMode = (record) => Boolean(own(record, 'idleMode'));

function restaurantProgress(record) {
  if (!isObject(record)) return RESTAURANT_INITIAL;
  const cleared = new Set();
  for (const [key, value] of ownEntries(own(record, 'stageRecords'))) {
    const stage = key.trim() === '' ? NaN : Number(key);
    if (!Number.isInteger(stage) || stage < 1 || stage > RESTAURANT_STAGE_COUNT || !isObject(value)) continue;
    const bestStars = Math.min(3, count(own(value, 'bestStars')));
    if (Math.max(bestStars > 0 ? 1 : 0, count(own(value, 'clears'))) > 0) cleared.add(stage);
  }
  const dishes = ownEntries(own(record, 'dishRecords')).filter(([id, value]) => RESTAURANT_DISH_IDS.has(id) && isObject(value)).length;
  const n = cleared.size;
  const endless = count(own(record, 'endlessBestServed'));
  if (n === RESTAURANT_STAGE_COUNT) {
    const all = RESTAURANT_STAGE_COUNT;
    return { text: endless > 0 ? `${all}关全通 · 夜市${endless}单` : `${all}关全通 · 无尽夜市`, pct: 100 };
  }
  if (n > 0) {
    const all = RESTAURANT_STAGE_COUNT;
    return { text: endless > 0 ? `${n}/${all}关 · 夜市${endless}单` : `已通 ${n}/${all} 关`, pct: percent(n, all) };
  }
  if (dishes > 0) return { text: `菜谱 ${dishes}/${RESTAURANT_DISH_IDS.size}`, pct: percent(dishes, RESTAURANT_DISH_IDS.size) };
  return { text: RESTAURANT_INITIAL.text, pct: 8 };
}

function rhythmProgress(record) {
  if (!isObject(record)) return RHYTHM_INITIAL;
  const tracks = new Set();
  let fullCombos = 0;
  for (const [key, value] of ownEntries(own(record, 'chartRecords'))) {
    const parts = key.split(':');
    if (parts.length !== 2 || !RHYTHM_TRACK_IDS.includes(parts[0]) || !RHYTHM_DIFFICULTIES.includes(parts[1]) || !isObject(value)) continue;
    const clears = count(own(value, 'clears'));
    const bestScore = own(value, 'bestScore');
    const played = typeof bestScore === 'number' && bestScore > 0 ? Math.max(clears, 1) : clears;
    if (played <= 0) continue;
    tracks.add(parts[0]);
    if (own(value, 'fc') === true || own(value, 'ap') === true) fullCombos += 1;
  }
  if (tracks.size === 0) return RHYTHM_INITIAL;
  return { text: `${tracks.size}/8曲 · ${fullCombos}全连`, pct: percent(tracks.size, RHYTHM_TRACK_IDS.length) };
}

// Active notes (at most the store's cap) and those among them whose reminder is due at `now`.
function notesSummary(record, now = Date.now()) {
  if (!isObject(record)) return NOTES_INITIAL;
  const state = sanitizeNotesState(record, now);
  const active = state.notes.filter((n) => n.status === 'active').slice(0, NOTES_MAX_ITEMS);
  const due = active.filter((n) => n.remindAt > 0 && n.remindAt <= now && n.remindDismissedAt < n.remindAt).length;
  return { activeCount: active.length, dueCount: due };
}

// The "quick-menu-notes-updated" payload as counts; null for a payload that is not an object.
function notesCountsFromEvent(payload) {
  if (!isObject(payload)) return null;
  return { activeCount: count(payload.activeCount), dueCount: count(payload.dueCount) };
}

// A bar of 0 stays empty; any progress shows at least a tenth.
const displayPct = (pct) => (typeof pct === 'number' && pct > 0 ? Math.min(100, Math.max(10, pct)) : 0);

function parseText(text) {
  if (typeof text !== 'string') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// `storage()` answers the local storage (or null); `now()` the time in ms. A key is re-parsed only when
// its text changed since the last read, and nothing is read while no change was signalled, unless forced.
function createSummaryCache({ storage = () => globalThis.localStorage ?? null, now = () => Date.now() } = {}) {
  const lastText = new Map();
  let dirty = true;
  let notesRecord;
  const values = {
    fishingTitle: null,
    storedIdleMode: false,
    restaurant: RESTAURANT_INITIAL,
    rhythm: RHYTHM_INITIAL,
    notes: NOTES_INITIAL,
  };

  function read(key) {
    try {
      const text = storage()?.getItem(key);
      return typeof text === 'string' ? text : null;
    } catch {
      return null;
    }
  }

  // The key's text when it changed since the last read, else undefined.
  function changed(key) {
    const text = read(key);
    if (lastText.has(key) && lastText.get(key) === text) return undefined;
    lastText.set(key, text);
    return text;
  }

  function refresh(force = false) {
    if (!force && !dirty) return false;
    dirty = false;
    let any = false;
    const fishing = changed(FISHING_STORAGE_KEY);
    if (fishing !== undefined) {
      const record = parseText(fishing);
      values.fishingTitle = readFishingTitle(record);
      values.storedIdleMode = readStoredIdleMode(record);
      any = true;
    }
    const restaurant = changed(RESTAURANT_STORAGE_KEY);
    if (restaurant !== undefined) {
      values.restaurant = restaurantProgress(parseText(restaurant));
      any = true;
    }
    const rhythm = changed(RHYTHM_STORAGE_KEY);
    if (rhythm !== undefined) {
      values.rhythm = rhythmProgress(parseText(rhythm));
      any = true;
    }
    const notes = changed(NOTES_STORAGE_KEY);
    if (notes !== undefined) notesRecord = parseText(notes);
    if (force || notes !== undefined) {
      values.notes = notesSummary(notesRecord, now());
      any = true;
    }
    return any;
  }

  // A "storage" event: a change of a summary key, or a clear (key null), marks the cache dirty.
  function noteStorageEvent(key) {
    if (key === null || key === undefined || SUMMARY_STORAGE_KEYS.includes(key)) dirty = true;
  }

  function setNotes(counts) {
    if (counts) values.notes = counts;
  }

  return { values, refresh, noteStorageEvent, setNotes, isDirty: () => dirty };
}

export {
  NOTES_INITIAL, RESTAURANT_INITIAL, RHYTHM_DIFFICULTIES, RHYTHM_INITIAL, RHYTHM_TRACK_IDS, SUMMARY_STORAGE_KEYS,
  createSummaryCache, displayPct, notesCountsFromEvent, notesSummary, readFishingTitle, readStoredIdleMode,
  restaurantProgress, rhythmProgress,
};
