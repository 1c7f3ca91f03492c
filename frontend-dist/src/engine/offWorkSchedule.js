// When the end-of-work celebration is due: up to five daily times, each fired once a day.
import { formatLocalDateKey } from './storeUtils.js?v=1';

const OFF_WORK_MAX_TIMES = 5;
const OFF_WORK_CATCHUP_WINDOW_MIN = 15;
const DEFAULT_OFF_WORK_TIME = '18:00';
const OFF_WORK_SUGGESTED_TIMES = Object.freeze(['18:00', '18:30', '17:30', '12:00', '19:00', '17:00', '20:00']);

const TIME_RE = /^([01]\d|2[0-3]):([0-5]\d)$/;
const DATE_KEY_RE = /^\d{4}-\d{2}-\d{2}$/;
// A new time this far in the past today counts as already fired.
const SEED_PAST_MIN = 2;

function parseOffWorkTime(text) {
  if (typeof text !== 'string') return null;
  const m = TIME_RE.exec(text.trim());
  if (!m) return null;
  const hour = Number(m[1]);
  const minute = Number(m[2]);
  return { hour, minute, totalMinutes: hour * 60 + minute };
}

function normalizeOffWorkTime(text, fallback = DEFAULT_OFF_WORK_TIME) {
  return parseOffWorkTime(text) ? text.trim() : fallback;
}

function normalizeOffWorkTimes(list, fallback = DEFAULT_OFF_WORK_TIME) {
  const seen = new Set();
  for (const t of Array.isArray(list) ? list : []) {
    if (parseOffWorkTime(t)) seen.add(t.trim());
  }
  if (seen.size === 0) seen.add(normalizeOffWorkTime(fallback, DEFAULT_OFF_WORK_TIME));
  return [...seen].sort().slice(0, OFF_WORK_MAX_TIMES);
}

const isDateKey = (v) => typeof v === 'string' && v.trim().length <= 10 && DATE_KEY_RE.test(v.trim());

function normalizeOffWorkFiredMap(map, legacyLastFiredDate = '', times = [DEFAULT_OFF_WORK_TIME]) {
  const normTimes = normalizeOffWorkTimes(times);
  const out = {};
  if (map && typeof map === 'object' && !Array.isArray(map)) {
    for (const t of normTimes) {
      if (Object.prototype.hasOwnProperty.call(map, t) && isDateKey(map[t])) out[t] = map[t].trim();
    }
  }
  if (Object.keys(out).length === 0 && isDateKey(legacyLastFiredDate)) out[normTimes[0]] = legacyLastFiredDate.trim();
  return out;
}

const minuteOfDay = (d) => d.getHours() * 60 + d.getMinutes() + d.getSeconds() / 60;

function seedPastSlotsForToday(times, previousTimes = [], firedMap = {}, now = new Date()) {
  const date = now instanceof Date ? now : new Date(now);
  const today = formatLocalDateKey(date);
  const previous = new Set((Array.isArray(previousTimes) ? previousTimes : []).map((t) => (typeof t === 'string' ? t.trim() : t)));
  const fired = firedMap && typeof firedMap === 'object' ? firedMap : {};
  const nowMin = minuteOfDay(date);
  const out = {};
  for (const t of normalizeOffWorkTimes(times)) {
    if (previous.has(t)) {
      if (isDateKey(fired[t])) out[t] = fired[t].trim();
    } else if (today && nowMin - parseOffWorkTime(t).totalMinutes >= SEED_PAST_MIN) {
      out[t] = today;
    }
  }
  return out;
}

const formatMinutes = (m) => `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;

function pickNextDefaultOffWorkTime(times) {
  const used = new Set((Array.isArray(times) ? times : []).filter((t) => parseOffWorkTime(t)).map((t) => t.trim()));
  const suggestion = OFF_WORK_SUGGESTED_TIMES.find((t) => !used.has(t));
  if (suggestion) return suggestion;
  const latest = Math.max(...[...used].map((t) => parseOffWorkTime(t).totalMinutes));
  const firstSlot = (Math.floor(latest / 30) + 1) * 30;
  for (let i = 0; i < 48; i += 1) {
    const candidate = formatMinutes((firstSlot + 30 * i) % 1440);
    if (!used.has(candidate)) return candidate;
  }
  return '18:30';
}

function isWeekday(date) {
  const day = date.getDay();
  return day >= 1 && day <= 5;
}

function findDueOffWorkSlot({
  enabled = false, times = [DEFAULT_OFF_WORK_TIME], weekdaysOnly = true, firedMap = {}, nowDate,
  catchupWindowMin = OFF_WORK_CATCHUP_WINDOW_MIN,
} = {}) {
  const date = nowDate instanceof Date ? nowDate : new Date(nowDate ?? Date.now());
  const dateKey = formatLocalDateKey(date);
  const none = { shouldFire: false, dateKey, matchedTime: null };
  if (!enabled || !dateKey) return none;
  if (weekdaysOnly && !isWeekday(date)) return none;
  const windowMin = Number.isFinite(catchupWindowMin) ? Math.min(60, Math.max(1, catchupWindowMin)) : OFF_WORK_CATCHUP_WINDOW_MIN;
  const fired = firedMap && typeof firedMap === 'object' ? firedMap : {};
  const nowMin = minuteOfDay(date);
  let best = null;
  for (const t of normalizeOffWorkTimes(times)) {
    if (fired[t] === dateKey) continue;
    const ago = nowMin - parseOffWorkTime(t).totalMinutes;
    if (ago >= 0 && ago < windowMin && (best === null || ago < best.ago)) best = { t, ago };
  }
  return best ? { shouldFire: true, dateKey, matchedTime: best.t } : none;
}

function shouldTriggerOffWork({ enabled, time, weekdaysOnly, lastFiredDate, nowDate, catchupWindowMin } = {}) {
  const t = normalizeOffWorkTime(time);
  const firedMap = isDateKey(lastFiredDate) ? { [t]: lastFiredDate.trim() } : {};
  const r = findDueOffWorkSlot({ enabled, times: [t], weekdaysOnly, firedMap, nowDate, catchupWindowMin });
  return { shouldFire: r.shouldFire, dateKey: r.dateKey };
}

export {
  OFF_WORK_MAX_TIMES, OFF_WORK_CATCHUP_WINDOW_MIN, DEFAULT_OFF_WORK_TIME, OFF_WORK_SUGGESTED_TIMES,
  normalizeOffWorkTime, parseOffWorkTime, normalizeOffWorkTimes, normalizeOffWorkFiredMap, seedPastSlotsForToday,
  pickNextDefaultOffWorkTime, isWeekday, findDueOffWorkSlot, shouldTriggerOffWork,
};
