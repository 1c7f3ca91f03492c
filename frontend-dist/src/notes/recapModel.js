// The recap page's texts and figures that need no page: date labels, the day's overview, the rhythm bars,
// heat-map tips and the foot line.
import {
  addDaysToDateKey, isValidDateKey, findPeakHour, formatHourRangeLabel, resolveDominantSpecies, MAX_ONE_LINE_NOTE_CHARS,
} from './activityStore.js';
import { formatDurationZh, formatCount, SPECIES_DISPLAY_NAMES } from './receiptModel.js';

const RECAP_MAX_DAYS_BACK = 364;
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.floor(v) : 0);

function formatRecapDateLabel(key, todayKey) {
  if (!isValidDateKey(key)) return String(key ?? '');
  const [y, m, d] = key.split('-');
  if (key === todayKey) return `${m}/${d} · 今天`;
  if (key === addDaysToDateKey(todayKey, -1)) return `${m}/${d} · 昨天`;
  return `${y}.${m}.${d}`;
}

// The earliest date the previous-day button may reach.
const earliestRecapDate = (todayKey) => addDaysToDateKey(todayKey, -RECAP_MAX_DAYS_BACK);

// Moves the selection by `delta` days inside [today - 364, today]; answers the selection unchanged otherwise.
function stepRecapDate(selected, delta, todayKey) {
  const next = addDaysToDateKey(selected, delta);
  if (!next || next > todayKey || next < earliestRecapDate(todayKey)) return selected;
  return next;
}

function buildOverviewFigures(day, fallbackSpecies = 'cat') {
  const peak = findPeakHour(day);
  const species = resolveDominantSpecies(day, fallbackSpecies);
  const eco = (n, unit, fmt) => (num(n) > 0 ? { text: fmt(n, unit), empty: false } : { text: '—', empty: true });
  return {
    keys: formatCount(day?.keys), keysSub: `峰值 ${num(day?.peakKpm)} 键/分`,
    clicks: formatCount(day?.clicks), clicksSub: peak >= 0 ? formatHourRangeLabel(peak) : '暂无峰值',
    pomo: formatDurationZh(day?.pomoMin), pomoSub: `完成 ${num(day?.pomoCount)} 轮`,
    company: formatDurationZh(day?.activeMin),
    companySub: `主力 · ${SPECIES_DISPLAY_NAMES[species] ?? '伙伴'}`,
    stars: eco(day?.starsEarned, '', (n) => `+${formatCount(n)} ✦`),
    notes: eco(day?.notesDone, '条', (n, u) => `${formatCount(n)} ${u}`),
    fish: eco(day?.fishCaught, '条', (n, u) => `${formatCount(n)} ${u}`),
    dishes: eco(day?.dishesServed, '份', (n, u) => `${formatCount(n)} ${u}`),
  };
}

// Per hour: value, height in % of the plot, active, peak.
function buildRhythmBars(day) {
  const values = Array.from({ length: 24 }, (_, h) => num(day?.hourlyKeys?.[h]) + Math.round(0.4 * num(day?.hourlyClicks?.[h])));
  const highest = Math.max(0, ...values);
  const peak = findPeakHour(day);
  return values.map((value, hour) => ({
    hour, value, active: value > 0, peak: hour === peak,
    heightPct: value > 0 ? Math.max(12, Math.round((value / highest) * 86)) : 5,
    keys: num(day?.hourlyKeys?.[hour]), clicks: num(day?.hourlyClicks?.[hour]),
  }));
}

const rhythmReadout = (day) => {
  const peak = findPeakHour(day);
  return peak >= 0 ? `今日高峰 ${formatHourRangeLabel(peak)}` : '敲击键盘后自动绘制节律';
};

const rhythmBarTip = (bar) => `${formatHourRangeLabel(bar.hour)} · 敲键 ${formatCount(bar.keys)} · 点击 ${formatCount(bar.clicks)}`;

function heatCellTip(cell) {
  const head = `${cell.date} ${cell.weekdayLabel}`;
  return cell.hasData ? `${head} · 敲键 ${formatCount(cell.keys)} · 番茄 ${num(cell.pomoMin)} 分钟` : `${head} · 暂无陪伴记录`;
}

function heatFootLine(dateKey, day) {
  if (day && (num(day.keys) > 0 || num(day.pomoMin) > 0 || num(day.activeMin) > 0)) {
    return `${dateKey} · 敲键 ${formatCount(day.keys)} · 番茄 ${num(day.pomoMin)} 分钟 · 点击任意格补印`;
  }
  return `${dateKey} · 暂无陪伴记录 · 点击任意日期补印小票`;
}

const streakPillText = (streak) => (num(streak) > 0 ? `连续 ${num(streak)} 天` : '今天刚开始');

// Keeps at most 60 code points of a typed note; answers {text, count}.
function clampNoteInput(text) {
  const chars = Array.from(String(text ?? ''));
  const kept = chars.slice(0, MAX_ONE_LINE_NOTE_CHARS);
  return { text: kept.join(''), count: kept.length, cut: chars.length > kept.length };
}

const exportFileName = (dateKey) => `Pawvella-小票-${dateKey}.png`;
const lastPathComponent = (path) => String(path ?? '').split(/[\\/]/).filter(Boolean).pop() ?? '';

export {
  RECAP_MAX_DAYS_BACK, formatRecapDateLabel, earliestRecapDate, stepRecapDate, buildOverviewFigures, buildRhythmBars,
  rhythmReadout, rhythmBarTip, heatCellTip, heatFootLine, streakPillText, clampNoteInput, exportFileName, lastPathComponent,
};
