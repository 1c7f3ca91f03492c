// Daily activity counts: one immutable state with a record per local day; counts only, never content.

export const ACTIVITY_STATE_VERSION = 1;
export const MAX_ACTIVITY_DAYS = 365;
export const MAX_ONE_LINE_NOTE_CHARS = 60;
export const ACTIVITY_STORAGE_KEY = 'pawvella_activity_v1';
export const RECEIPT_THEMES = Object.freeze(['warm_paper', 'thermal_ink', 'matcha_journal']);
export const VALID_ACTIVITY_SPECIES = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);

const BIG = 5_000_000;
const COUNTER_CAPS = {
  keys: BIG, clicks: BIG, peakKpm: 3000, pomoCount: 200, pomoMin: 1440, activeMin: 1440,
  starsEarned: BIG, notesDone: 5000, fishCaught: 5000, dishesServed: 5000, filesRecycled: 50_000,
};
const ACTIVITY_FIELDS = ['keys', 'clicks', 'pomoCount', 'pomoMin', 'activeMin', 'starsEarned', 'notesDone', 'fishCaught', 'dishesServed', 'filesRecycled'];
const EVENT_FIELDS = { stars: 'starsEarned', note_done: 'notesDone', fish: 'fishCaught', dish: 'dishesServed', recycle: 'filesRecycled' };
const FORBIDDEN = new Set(['__proto__', 'constructor', 'prototype']);
const WEEKDAY_LABELS = ['周一', '周二', '周三', '周四', '周五', '周六', '周日'];
const SANITISED = new WeakSet();

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const clampInt = (v, max, min = 0) => (typeof v === 'number' && Number.isFinite(v) ? Math.min(max, Math.max(min, Math.floor(v))) : min);
const pad2 = (n) => String(n).padStart(2, '0');
const sum = (arr) => arr.reduce((a, b) => a + b, 0);
const resolveNow = (now) => (typeof now === 'number' && Number.isFinite(now) ? now : Date.now());

export function localDateKey(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

const isLeap = (y) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
const daysInMonth = (y, m) => [31, isLeap(y) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1];

export function isValidDateKey(key) {
  if (typeof key !== 'string' || key.length !== 10 || !/^\d{4}-\d{2}-\d{2}$/.test(key)) return false;
  const [y, m, d] = key.split('-').map(Number);
  return y >= 2020 && y <= 2100 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

function dayNumber(key) {
  const [y, m, d] = key.split('-').map(Number);
  return Math.round(Date.UTC(y, m - 1, d) / 86400000);
}

function keyOfDayNumber(n) {
  const d = new Date(n * 86400000);
  return `${String(d.getUTCFullYear()).padStart(4, '0')}-${pad2(d.getUTCMonth() + 1)}-${pad2(d.getUTCDate())}`;
}

export function addDaysToDateKey(key, n) {
  if (!isValidDateKey(key)) return '';
  return keyOfDayNumber(dayNumber(key) + Math.trunc(Number(n) || 0));
}

export function normalizeOneLineNote(text) {
  if (typeof text !== 'string') return '';
  const flat = text.replace(/[\r\n\t]/g, ' ').replace(/\s{2,}/g, ' ').trim();
  return Array.from(flat).slice(0, MAX_ONE_LINE_NOTE_CHARS).join('');
}

export function normalizeReceiptTheme(theme, fallback) {
  const t = typeof theme === 'string' ? theme.trim() : '';
  if (RECEIPT_THEMES.includes(t)) return t;
  return RECEIPT_THEMES.includes(fallback) ? fallback : 'warm_paper';
}

export function createEmptyDayRecord(key) {
  return {
    date: isValidDateKey(key) ? key : localDateKey(Date.now()),
    keys: 0, clicks: 0,
    hourlyKeys: new Array(24).fill(0), hourlyClicks: new Array(24).fill(0),
    peakKpm: 0, pomoCount: 0, pomoMin: 0, activeMin: 0,
    starsEarned: 0, notesDone: 0, fishCaught: 0, dishesServed: 0, filesRecycled: 0,
    speciesMin: {}, note: '',
  };
}

export function hasDayActivity(day) {
  return Boolean(day) && (ACTIVITY_FIELDS.some((f) => day[f] > 0) || (typeof day.note === 'string' && day.note !== ''));
}

const hourly = (raw) => Array.from({ length: 24 }, (_, i) => clampInt(Array.isArray(raw) ? raw[i] : 0, BIG));

function cleanSpecies(raw) {
  const out = {};
  if (!isObject(raw)) return out;
  for (const sp of VALID_ACTIVITY_SPECIES) {
    const v = clampInt(raw[sp], 1440);
    if (Object.prototype.hasOwnProperty.call(raw, sp) && v >= 1) out[sp] = v;
  }
  return out;
}

export function sanitizeDayRecord(key, raw) {
  const r = isObject(raw) ? raw : {};
  const day = createEmptyDayRecord(key);
  for (const [f, cap] of Object.entries(COUNTER_CAPS)) day[f] = clampInt(r[f], cap);
  day.hourlyKeys = hourly(r.hourlyKeys);
  day.hourlyClicks = hourly(r.hourlyClicks);
  day.keys = Math.max(day.keys, sum(day.hourlyKeys));
  day.clicks = Math.max(day.clicks, sum(day.hourlyClicks));
  day.speciesMin = cleanSpecies(r.speciesMin);
  day.activeMin = Math.min(1440, Math.max(day.activeMin, Math.min(1440, sum(Object.values(day.speciesMin))), day.pomoMin));
  day.note = normalizeOneLineNote(r.note);
  return day;
}

function freezeDay(day) {
  Object.freeze(day.hourlyKeys);
  Object.freeze(day.hourlyClicks);
  Object.freeze(day.speciesMin);
  return Object.freeze(day);
}

function build(revision, updatedAt, preferredTheme, dayList) {
  const sorted = dayList.filter(hasDayActivity).sort((a, b) => (a.date < b.date ? -1 : 1)).slice(-MAX_ACTIVITY_DAYS);
  const days = {};
  for (const d of sorted) days[d.date] = freezeDay(d);
  const state = Object.freeze({ version: ACTIVITY_STATE_VERSION, revision, updatedAt, preferredTheme, days: Object.freeze(days) });
  SANITISED.add(state);
  return state;
}

export function createEmptyActivityState(now = 0) {
  return build(0, clampInt(now, Number.MAX_SAFE_INTEGER), 'warm_paper', []);
}

export function sanitizeActivityState(raw) {
  if (SANITISED.has(raw)) return raw;
  if (!isObject(raw)) return createEmptyActivityState(0);
  const days = Object.entries(isObject(raw.days) ? raw.days : {})
    .filter(([k]) => !FORBIDDEN.has(k) && isValidDateKey(k))
    .map(([k, v]) => sanitizeDayRecord(k, v));
  return build(
    clampInt(raw.revision, Number.MAX_SAFE_INTEGER),
    clampInt(raw.updatedAt, Number.MAX_SAFE_INTEGER),
    normalizeReceiptTheme(raw.preferredTheme),
    days,
  );
}

export function getDayRecord(state, key) {
  const s = sanitizeActivityState(state);
  return isValidDateKey(key) && Object.prototype.hasOwnProperty.call(s.days, key) ? s.days[key] : null;
}

const copyDay = (d) => ({ ...d, hourlyKeys: [...d.hourlyKeys], hourlyClicks: [...d.hourlyClicks], speciesMin: { ...d.speciesMin } });

// Runs `change` on a copy of one day; `change` answers whether it changed anything.
function changeDay(state, dateKey, now, change) {
  const s = sanitizeActivityState(state);
  const t = resolveNow(now);
  const key = isValidDateKey(dateKey) ? dateKey : localDateKey(t);
  const day = s.days[key] ? copyDay(s.days[key]) : createEmptyDayRecord(key);
  if (!change(day)) return { state: s, changed: false, day: s.days[key] ?? null };
  day.activeMin = Math.max(day.activeMin, Math.min(1440, Math.max(sum(Object.values(day.speciesMin)), day.pomoMin)));
  const others = Object.values(s.days).filter((d) => d.date !== key);
  const next = build(s.revision + 1, Math.max(s.updatedAt, Math.floor(t)), s.preferredTheme, [...others, day]);
  return { state: next, changed: true, day: next.days[key] ?? null };
}

const addCapped = (day, field, delta, cap) => {
  const before = day[field];
  day[field] = Math.min(cap, before + delta);
  return day[field] !== before;
};

export function recordInputBatch(state, { dateKey, hour, keysDelta, clicksDelta, currentKpm, activeMinDelta, species, now } = {}) {
  const t = resolveNow(now);
  const h = typeof hour === 'number' && Number.isFinite(hour) ? clampInt(hour, 23) : new Date(t).getHours();
  const keys = clampInt(keysDelta, 100_000);
  const clicks = clampInt(clicksDelta, 100_000);
  const kpm = clampInt(currentKpm, 3000);
  const minutes = clampInt(activeMinDelta, 60);
  const sp = VALID_ACTIVITY_SPECIES.includes(species) ? species : null;
  return changeDay(state, dateKey, t, (day) => {
    let changed = addCapped(day, 'keys', keys, BIG);
    changed = addCapped(day.hourlyKeys, h, keys, BIG) || changed;
    changed = addCapped(day, 'clicks', clicks, BIG) || changed;
    changed = addCapped(day.hourlyClicks, h, clicks, BIG) || changed;
    if (kpm > day.peakKpm) {
      day.peakKpm = kpm;
      changed = true;
    }
    changed = addCapped(day, 'activeMin', minutes, 1440) || changed;
    if (sp && minutes > 0) {
      const before = day.speciesMin[sp] ?? 0;
      const after = Math.min(1440, before + minutes);
      if (after !== before) {
        day.speciesMin[sp] = after;
        changed = true;
      }
    }
    return changed;
  });
}

export function recordPomodoroSession(state, { dateKey, minutes, species, now } = {}) {
  const m = clampInt(minutes, 240);
  if (m === 0) return { state: sanitizeActivityState(state), changed: false, day: null };
  return changeDay(state, dateKey, now, (day) => {
    day.pomoCount = Math.min(200, day.pomoCount + 1);
    day.pomoMin = Math.min(1440, day.pomoMin + m);
    day.activeMin = Math.max(day.activeMin, day.pomoMin);
    if (VALID_ACTIVITY_SPECIES.includes(species) && !day.speciesMin[species]) day.speciesMin[species] = Math.min(1440, m);
    return true;
  });
}

export function recordEcosystemEvent(state, { dateKey, kind, delta = 1, now } = {}) {
  const d = clampInt(delta, 10_000);
  const field = Object.prototype.hasOwnProperty.call(EVENT_FIELDS, kind) ? EVENT_FIELDS[kind] : null;
  if (d === 0 || !field) return { state: sanitizeActivityState(state), changed: false, day: null };
  return changeDay(state, dateKey, now, (day) => addCapped(day, field, d, COUNTER_CAPS[field]));
}

export function setDayOneLineNote(state, dateKey, text, now) {
  const note = normalizeOneLineNote(text);
  return changeDay(state, dateKey, now, (day) => {
    if (day.note === note) return false;
    day.note = note;
    return true;
  });
}

export function setPreferredReceiptTheme(state, theme, now) {
  const s = sanitizeActivityState(state);
  const next = normalizeReceiptTheme(theme, s.preferredTheme);
  if (next === s.preferredTheme) return { state: s, changed: false };
  const t = Math.floor(resolveNow(now));
  return { state: build(s.revision + 1, Math.max(s.updatedAt, t), next, Object.values(s.days).map(copyDay)), changed: true };
}

function mergeDays(x, y, note) {
  const out = createEmptyDayRecord(x.date);
  for (const f of Object.keys(COUNTER_CAPS)) out[f] = Math.max(x[f], y[f]);
  out.hourlyKeys = x.hourlyKeys.map((v, i) => Math.max(v, y.hourlyKeys[i]));
  out.hourlyClicks = x.hourlyClicks.map((v, i) => Math.max(v, y.hourlyClicks[i]));
  for (const sp of new Set([...Object.keys(x.speciesMin), ...Object.keys(y.speciesMin)])) {
    out.speciesMin[sp] = Math.max(x.speciesMin[sp] ?? 0, y.speciesMin[sp] ?? 0);
  }
  out.note = note;
  return out;
}

export function mergeActivityStates(a, b) {
  const sa = sanitizeActivityState(a);
  const sb = sanitizeActivityState(b);
  const cmp = sb.revision !== sa.revision ? sb.revision - sa.revision : sb.updatedAt - sa.updatedAt;
  const winner = cmp > 0 ? 'b' : cmp < 0 ? 'a' : 'tie';
  const keys = new Set([...Object.keys(sa.days), ...Object.keys(sb.days)]);
  const days = [];
  for (const key of keys) {
    const da = sa.days[key];
    const db = sb.days[key];
    let note;
    if (winner === 'a') note = da ? da.note : '';
    else if (winner === 'b') note = db ? db.note : '';
    else note = db && db.note ? db.note : da ? da.note : '';
    const merged = da && db ? mergeDays(da, db, note) : { ...copyDay(da ?? db), note };
    days.push(sanitizeDayRecord(key, merged));
  }
  return build(
    Math.max(sa.revision, sb.revision),
    Math.max(sa.updatedAt, sb.updatedAt),
    winner === 'a' ? sa.preferredTheme : sb.preferredTheme,
    days,
  );
}

export function computeDayIntensityScore(day) {
  if (!hasDayActivity(day)) return 0;
  return day.keys + Math.round(0.45 * day.clicks) + 45 * day.pomoMin + 8 * day.activeMin
    + 120 * day.notesDone + 30 * day.fishCaught + 40 * day.dishesServed;
}

export function buildHeatmapSeries(state, rangeDays = 30, endKey) {
  const s = sanitizeActivityState(state);
  const range = rangeDays === 7 || rangeDays === 90 ? rangeDays : 30;
  const end = isValidDateKey(endKey) ? endKey : localDateKey(Date.now());
  const endNum = dayNumber(end);
  const cells = [];
  for (let n = endNum - (range - 1); n <= endNum; n += 1) {
    const date = keyOfDayNumber(n);
    const day = s.days[date];
    const weekday = (((n + 4) % 7) + 7) % 7;
    const isoWeekday = (weekday + 6) % 7;
    const [, month, dayOfMonth] = date.split('-').map(Number);
    cells.push({
      date, month, dayOfMonth, shortLabel: `${month}/${dayOfMonth}`, weekday, isoWeekday,
      weekdayLabel: WEEKDAY_LABELS[isoWeekday], score: computeDayIntensityScore(day), hasData: hasDayActivity(day),
      keys: day?.keys ?? 0, clicks: day?.clicks ?? 0, pomoMin: day?.pomoMin ?? 0, activeMin: day?.activeMin ?? 0, level: 0,
    });
  }
  const denom = Math.max(2400, ...cells.map((c) => c.score));
  for (const c of cells) {
    if (!c.hasData || c.score === 0) continue;
    const r = c.score / denom;
    c.level = r >= 0.72 ? 4 : r >= 0.42 ? 3 : r >= 0.16 ? 2 : 1;
  }
  const active = cells.filter((c) => c.hasData);
  return { cells, activeDays: active.length, totalKeys: sum(active.map((c) => c.keys)), totalPomoMin: sum(active.map((c) => c.pomoMin)) };
}

export function resolveDominantSpecies(day, fallback = 'cat') {
  let best = null;
  for (const sp of VALID_ACTIVITY_SPECIES) {
    const m = day?.speciesMin?.[sp] ?? 0;
    if (m > 0 && (!best || m > day.speciesMin[best])) best = sp;
  }
  return best ?? (VALID_ACTIVITY_SPECIES.includes(fallback) ? fallback : 'cat');
}

export function findPeakHour(day) {
  let best = -1;
  let bestScore = 0;
  for (let h = 0; h < 24; h += 1) {
    const score = (day?.hourlyKeys?.[h] ?? 0) + Math.round(0.5 * (day?.hourlyClicks?.[h] ?? 0));
    if (score > bestScore) {
      best = h;
      bestScore = score;
    }
  }
  return best;
}

export function formatHourRangeLabel(h) {
  if (!Number.isInteger(h) || h < 0 || h > 23) return '暂无峰值';
  return `${pad2(h)}:00–${pad2((h + 1) % 24)}:00`;
}

export function computeStreakAndSummary(state, todayKey) {
  const s = sanitizeActivityState(state);
  const today = isValidDateKey(todayKey) ? todayKey : localDateKey(Date.now());
  const keys = Object.keys(s.days).sort();
  let cursor = s.days[today] ? today : addDaysToDateKey(today, -1);
  let streak = 0;
  while (streak < MAX_ACTIVITY_DAYS && cursor && s.days[cursor]) {
    streak += 1;
    cursor = addDaysToDateKey(cursor, -1);
  }
  return { streak, totalRecordedDays: keys.length, earliestDate: keys[0] ?? '', latestDate: keys[keys.length - 1] ?? '' };
}

// Monday-first weeks of the series' cells (null for padding) and month markers on week columns.
export function buildCalendarHeatmapLayout(series) {
  const cells = Array.isArray(series?.cells) ? series.cells : [];
  if (!cells.length) return { weeks: [], monthMarkers: [] };
  const places = [...new Array(cells[0].isoWeekday).fill(null), ...cells];
  while (places.length % 7) places.push(null);
  const weeks = [];
  for (let i = 0; i < places.length; i += 7) weeks.push(places.slice(i, i + 7));
  const monthMarkers = [];
  let lastMonth = null;
  let lastColumn = -Infinity;
  weeks.forEach((week, column) => {
    const first = week.find(Boolean);
    if (first && first.month !== lastMonth && column >= lastColumn + 2) {
      monthMarkers.push({ column, label: `${first.month}月` });
      lastMonth = first.month;
      lastColumn = column;
    }
  });
  return { weeks, monthMarkers };
}
