// Reminder times: the presets, local dates and clocks, and the rules that turn a choice into a time.
// A time counts as passed when it is at most 15 s ahead.

const REMIND_PASSED_MARGIN_MS = 15000;
const REMIND_PRESET_OPTIONS = Object.freeze([
  { value: 'none', label: '不提醒', pillLabel: '不提醒', shortLabel: '不提醒', minutes: 0 },
  { value: '15', label: '15 分钟后', pillLabel: '15分钟后', shortLabel: '15分', minutes: 15 },
  { value: '30', label: '30 分钟后', pillLabel: '30分钟后', shortLabel: '30分', minutes: 30 },
  { value: '60', label: '1 小时后', pillLabel: '1小时后', shortLabel: '1小时', minutes: 60 },
]);
const MINUTE_MS = 60000;

const pad2 = (n) => String(n).padStart(2, '0');
const clampInt = (v, lo, hi) => {
  const n = Math.floor(Number(v));
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : lo;
};
const formatClockHHMM = (hour, minute) => `${pad2(hour)}:${pad2(minute)}`;
const presetOf = (value) => REMIND_PRESET_OPTIONS.find((p) => p.value === value && p.minutes > 0) ?? null;
const localKeyOf = (ms) => {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
};
const isPassed = (ts, now) => ts <= now + REMIND_PASSED_MARGIN_MS;

// {year, month, day} of a local date key with a year of 1970..2199 and a day that exists, else null.
function parseLocalDateKey(key) {
  const m = typeof key === 'string' ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(key) : null;
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (year < 1970 || year > 2199 || month < 1 || month > 12) return null;
  const noon = new Date(year, month - 1, day, 12);
  if (noon.getFullYear() !== year || noon.getMonth() !== month - 1 || noon.getDate() !== day) return null;
  return { year, month, day };
}

// The local date key n days after the day of `time`, counted from noon (daylight-saving safe).
function addLocalDays(time, n) {
  const d = new Date(time);
  return localKeyOf(new Date(d.getFullYear(), d.getMonth(), d.getDate() + Math.trunc(n), 12).getTime());
}

const atLocal = ({ year, month, day }, hour, minute) => new Date(year, month - 1, day, hour, minute, 0, 0).getTime();

// Calendar days from the day of `now` to the date.
function dayOffset(parsed, now) {
  const d = new Date(now);
  const a = Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
  return Math.round((Date.UTC(parsed.year, parsed.month - 1, parsed.day) - a) / 86400000);
}

function shortDateOf(parsed, now) {
  const label = `${parsed.month}/${parsed.day}`;
  return parsed.year === new Date(now).getFullYear() ? label : `${parsed.year}/${label}`;
}

// Today at the clock, or tomorrow when today's has passed.
function resolveCustomReminderMeta(hour, minute, now) {
  const h = clampInt(hour, 0, 23);
  const m = clampInt(minute, 0, 59);
  let date = localKeyOf(now);
  let timestamp = atLocal(parseLocalDateKey(date), h, m);
  const tomorrow = isPassed(timestamp, now);
  if (tomorrow) {
    date = addLocalDays(now, 1);
    timestamp = atLocal(parseLocalDateKey(date), h, m);
  }
  const clock = formatClockHHMM(h, m);
  return { timestamp, tomorrow, date, hour: h, minute: m, clock, dayLabel: tomorrow ? '明天' : '今天', pillLabel: tomorrow ? `明天 ${clock}` : clock };
}

function resolveDateTimeReminderMeta(date, hour, minute, now) {
  const parsed = parseLocalDateKey(date);
  if (!parsed) return { ...resolveCustomReminderMeta(hour, minute, now), passed: false };
  const h = clampInt(hour, 0, 23);
  const m = clampInt(minute, 0, 59);
  const timestamp = atLocal(parsed, h, m);
  const offset = dayOffset(parsed, now);
  const clock = formatClockHHMM(h, m);
  const shortDate = shortDateOf(parsed, now);
  const dayLabel = ['今天', '明天', '后天'][offset] ?? shortDate;
  return { timestamp, passed: isPassed(timestamp, now), dayOffset: offset, date, hour: h, minute: m, clock, shortDate, dayLabel, pillLabel: `${shortDate} ${clock}` };
}

function computeReminderTimestampFromSelection(selection, now) {
  const mode = selection?.mode;
  const preset = presetOf(mode);
  if (preset) return now + preset.minutes * MINUTE_MS;
  if (mode !== 'custom') return 0;
  if (parseLocalDateKey(selection.date)) {
    const meta = resolveDateTimeReminderMeta(selection.date, selection.hour, selection.minute, now);
    return meta.passed ? 0 : meta.timestamp;
  }
  return resolveCustomReminderMeta(selection.hour, selection.minute, now).timestamp;
}

// The clock `minutes` from now, with "明天 " when that falls on another day.
function presetTargetClock(minutes, now) {
  const t = new Date(now + minutes * MINUTE_MS);
  const clock = formatClockHHMM(t.getHours(), t.getMinutes());
  return localKeyOf(t.getTime()) === localKeyOf(now) ? clock : `明天 ${clock}`;
}

// {active, label, title} of the reminder pill.
function formatReminderPillState(selection, now) {
  const mode = selection?.mode;
  if (mode === 'custom' && parseLocalDateKey(selection.date)) {
    const meta = resolveDateTimeReminderMeta(selection.date, selection.hour, selection.minute, now);
    return { active: true, label: meta.pillLabel, title: `定时提醒：${selection.date} ${meta.clock}（点击修改）` };
  }
  if (mode === 'custom') {
    const meta = resolveCustomReminderMeta(selection.hour, selection.minute, now);
    return { active: true, label: meta.pillLabel, title: `定时提醒：${meta.dayLabel} ${meta.clock}（点击修改）` };
  }
  const preset = presetOf(mode);
  if (preset) {
    return { active: true, label: preset.pillLabel, title: `定时提醒：${preset.label}（约 ${presetTargetClock(preset.minutes, now)}，点击修改）` };
  }
  return { active: false, label: '不提醒', title: '设置定时提醒' };
}

export {
  REMIND_PASSED_MARGIN_MS, REMIND_PRESET_OPTIONS, formatClockHHMM, parseLocalDateKey, addLocalDays, localKeyOf,
  resolveCustomReminderMeta, resolveDateTimeReminderMeta, computeReminderTimestampFromSelection, formatReminderPillState,
  presetTargetClock,
};
