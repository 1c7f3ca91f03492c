// Tables, constants and small helpers shared by the state machine's modules.

import { random } from '../random.js?v=1';

// "Never happened": far enough in the past that every "since" test fails.
const NEVER = -1e9;

// The page's monotonic clock; falls back to Date.now where performance is missing (Node without globals).
function clockNow() {
  if (typeof performance !== 'undefined' && performance && typeof performance.now === 'function') return performance.now();
  return Date.now();
}

// Operations take `now` last; anything that is not a finite number means "read the clock".
function timeOr(now) {
  return typeof now === 'number' && Number.isFinite(now) ? now : clockNow();
}

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

// A uniform random number in [low, high).
function rnd(low, high) {
  return low + random() * (high - low);
}

// Tiers of the pet's behaviour, highest first; the order is what matters.
const ACTION_PRIORITY = Object.freeze({
  T0_DRAG: 100,
  T0_MANUAL_SLEEP: 95,
  T1_PET: 85,
  T1_DIRECT_ACT: 80,
  T1_INPUT: 75,
  T1_DIZZY: 70,
  T2_OFF_WORK: 60,
  T2_BREAK: 55,
  T3_MUSIC: 40,
  T4_IDLE_ACT: 25,
  T4_AUTO_SLEEP: 20,
  T4_CALM: 10,
});

const MODIFIER_CODES = Object.freeze(new Set([
  'ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight',
]));

const MOUSE_BUTTON_CHIPS = Object.freeze({
  left: Object.freeze({ code: 'MouseLeft', label: 'LMB' }),
  right: Object.freeze({ code: 'MouseRight', label: 'RMB' }),
  middle: Object.freeze({ code: 'MouseMiddle', label: 'MMB' }),
  x1: Object.freeze({ code: 'MouseX1', label: 'MB4' }),
  x2: Object.freeze({ code: 'MouseX2', label: 'MB5' }),
});

// The chip of a mouse button, or null for a name that is not a button.
function mouseButtonChip(button) {
  return typeof button === 'string' && Object.hasOwn(MOUSE_BUTTON_CHIPS, button) ? MOUSE_BUTTON_CHIPS[button] : null;
}

const IDLE_RECYCLE_SNAPSHOT = Object.freeze({
  active: false,
  phase: null,
  dropZone: 'recycle',
  progress: 0,
  cursorNx: 0.5,
  cursorNy: 0.36,
  propVariant: 'paper',
  primaryKind: 'doc',
  tagColor: '#eb8c34',
  enhanced: false,
  blocked: false,
  actionVariant: 0,
});

const PASSWORD_PEEK_DELAY_MS = 3200;
const PASSWORD_PEEK_DURATION_MS = 850;
const PASSWORD_PEEK_CYCLE_MS = 4500;
const STAR_CELEBRATE_DURATION_MS = 760;

// A long pat rolls the cat onto its back after this long.
const CAT_PET_BELLY_HOLD_MS = 1600;
// A break reminder left alone ends by itself after this long.
const BREAK_REMINDER_SELF_END_MS = 120000;
// Music that has not been updated for this long is switched off.
const MUSIC_STALE_MS = 1200;
// The file-drop hover and confirm phases ramp up over this long.
const RECYCLE_RAMP_MS = 420;

// The queues keep only their newest entries.
const MAX_PENDING_PARTICLES = 32;
const MAX_PENDING_LAND_EVENTS = 64;
const MAX_PENDING_CHIP_RELEASES = 64;

// Holders in `down` that mean a paw (or the tail, or the frog's tongue) struck the key.
const PAW_HOLDERS = Object.freeze(new Set(['L', 'R', 'T', 'tongue']));

const FURRY_SPECIES = Object.freeze(new Set(['cat', 'corgi', 'hamster', 'chinchilla', 'sheep']));

// Completed focus phases of the day, in local storage.
const POMO_STATS_KEY = 'pawvella_pomo_stats_v1';
const LEGACY_POMO_STATS_KEY = 'tovalynx_pomo_stats_v1';

const pad2 = (n) => String(n).padStart(2, '0');

// The local calendar date as "YYYY-MM-DD".
function todayKey(date = new Date()) {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

function storage() {
  try {
    return typeof localStorage !== 'undefined' && localStorage ? localStorage : null;
  } catch {
    return null;
  }
}

// Today's count from storage (legacy key when the current one is absent); 0 for another day or bad data.
function loadTodayPomodoros(date = new Date()) {
  const store = storage();
  if (!store) return 0;
  try {
    let text = store.getItem(POMO_STATS_KEY);
    if (text === null || text === undefined) text = store.getItem(LEGACY_POMO_STATS_KEY);
    if (typeof text !== 'string') return 0;
    const rec = JSON.parse(text);
    if (!rec || typeof rec !== 'object' || rec.date !== todayKey(date)) return 0;
    const count = Number(rec.count);
    return Number.isFinite(count) ? Math.max(0, Math.floor(count)) : 0;
  } catch {
    return 0;
  }
}

// Writes today's count; a full or missing store is ignored.
function saveTodayPomodoros(count, date = new Date()) {
  const store = storage();
  if (!store) return;
  try {
    store.setItem(POMO_STATS_KEY, JSON.stringify({ date: todayKey(date), count: Math.max(0, Math.floor(Number(count) || 0)) }));
  } catch {
    // Storage full or blocked: the count lives on in memory.
  }
}

// Focus and break lengths, in the constructor, a settings change and a pomodoro start alike: a value that
// is not a positive number gives the default; minutes clamped to 1..max, answered as seconds.
function minutesSetting(value, fallback, max) {
  const n = Number(value);
  return clamp(Number.isFinite(n) && n > 0 ? n : fallback, 1, max) * 60;
}

export {
  NEVER, clockNow, timeOr, clamp, rnd, minutesSetting,
  ACTION_PRIORITY, MODIFIER_CODES, MOUSE_BUTTON_CHIPS, mouseButtonChip, IDLE_RECYCLE_SNAPSHOT,
  PASSWORD_PEEK_DELAY_MS, PASSWORD_PEEK_DURATION_MS, PASSWORD_PEEK_CYCLE_MS, STAR_CELEBRATE_DURATION_MS,
  CAT_PET_BELLY_HOLD_MS, BREAK_REMINDER_SELF_END_MS, MUSIC_STALE_MS, RECYCLE_RAMP_MS,
  MAX_PENDING_PARTICLES, MAX_PENDING_LAND_EVENTS, MAX_PENDING_CHIP_RELEASES,
  PAW_HOLDERS, FURRY_SPECIES,
  POMO_STATS_KEY, LEGACY_POMO_STATS_KEY, todayKey, loadTodayPomodoros, saveTodayPomodoros,
};
// The act tables belong to the shared tables too.
export * from './actTables.js?v=1';
