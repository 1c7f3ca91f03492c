import { FORBIDDEN_KEYS as FORBIDDEN_LIST } from '../engine/storeUtils.js?v=1';
import { formatPomoClock } from '../engine/pomoClockTime.js?v=1';

// The console's value rules: reading a key, turning a control's raw value into a patch, and the
// texts derived from the pet's runtime state.
const FORBIDDEN_KEYS = new Set(FORBIDDEN_LIST);
const MAX_DEPTH = 8;

function isPlainObject(value) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

// A copy holding only own enumerable keys, never one of the prototype names, at every depth.
function cleanValue(value, depth = 0) {
  if (Array.isArray(value)) return depth >= MAX_DEPTH ? [] : value.map((v) => cleanValue(v, depth + 1));
  if (!isPlainObject(value)) return value;
  const out = {};
  if (depth >= MAX_DEPTH) return out;
  for (const key of Object.keys(value)) {
    if (FORBIDDEN_KEYS.has(key)) continue;
    out[key] = cleanValue(value[key], depth + 1);
  }
  return out;
}

// Merges a patch into the configuration copy: the patch's own keys win; anything else is ignored.
function mergePatch(target, patch) {
  if (!isPlainObject(patch)) return target;
  const clean = cleanValue(patch);
  for (const key of Object.keys(clean)) target[key] = clean[key];
  return target;
}

const onUnlessFalse = (value) => value !== false;
const offUnlessTrue = (value) => Boolean(value);

const toNumber = (value) => (typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN);
const clamp = (value, lo, hi) => Math.min(hi, Math.max(lo, value));

// round and clamp a raw field value; `fallback` when it is not a number (or 0, when `zeroIsMissing`).
function clampRound(raw, lo, hi, fallback, zeroIsMissing = false) {
  const n = toNumber(raw);
  if (!Number.isFinite(n) || (zeroIsMissing && n === 0)) return fallback;
  return clamp(Math.round(n), lo, hi);
}

const PATCHERS = Object.freeze({
  petScale: (v) => clampRound(v, 30, 200, 100) / 100,
  petOpacity: (v) => clampRound(v, 20, 100, 100, true) / 100,
  angerFastDelaySec: (v) => clampRound(v, 0, 15, 4),
  pomoFocusMin: (v) => clampRound(v, 1, 120, 25),
  pomoBreakMin: (v) => clampRound(v, 1, 60, 5),
  waterIntervalMin: (v) => {
    const n = toNumber(v);
    return Number.isFinite(n) ? n : 0;
  },
  snowIntensity: (v) => {
    const n = toNumber(v);
    return Number.isFinite(n) && n !== 0 ? n : 55;
  },
  snowWind: (v) => {
    const n = toNumber(v);
    return Number.isFinite(n) ? n : 0;
  },
  snowCompanionScale: (v) => {
    const n = toNumber(v);
    return Number.isFinite(n) ? clamp(Math.round(n / 5) * 5, 70, 140) / 100 : 1;
  },
  keySoundVolume: (v) => clampRound(v, 0, 100, 0) / 100,
  mouseSoundVolume: (v) => clampRound(v, 0, 100, 0) / 100,
  keySoundPitch: (v) => Math.round((1 + clampRound(v, -25, 25, 0) / 100) * 20) / 20,
  pomoSoundVolume: (v) => clampRound(v, 0, 100, 75) / 100,
  notesOpacity: (v) => clampRound(v, 30, 100, 100, true) / 100,
  fishingScale: (v) => clampRound(v, 50, 200, 100) / 100,
  restaurantScale: (v) => clampRound(v, 50, 200, 100) / 100,
  rhythmScale: (v) => clampRound(v, 50, 200, 135) / 100,
  weatherCityOverride: normalizeCityInput,
});

// The percentage a slider shows for a stored fraction.
function percentOf(value, lo, hi, fallback) {
  const n = toNumber(value);
  if (!Number.isFinite(n) || n === 0) return fallback;
  return clamp(Math.round(n * 100), lo, hi);
}

function scalePercent(value, lo, hi, fallbackScale = 1) {
  const n = toNumber(value);
  return clamp(Math.round((Number.isFinite(n) ? n : fallbackScale) * 100), lo, hi);
}

// Scale tick marks: label, percentage, CSS position and the tolerance that marks one active.
function buildScaleTicks(presets, { min, max, first, last }) {
  const marks = [first, ...presets.map((p) => ({ label: p.label, scale: p.scale })), last];
  return marks.map(({ label, scale }) => {
    const pct = Math.round(scale * 100);
    const pos = clamp((pct - min) / (max - min), 0, 1);
    const cls = ['tick-mark'];
    if (pct <= min) cls.push('is-start');
    if (pct >= max) cls.push('is-end');
    return { scale, pct, pos: pos.toFixed(4), className: cls.join(' '), text: `${pct}%`, title: `${label}（${pct}%）` };
  });
}

function effectiveSound(cfg, kind) {
  const enabledKey = `${kind}SoundEnabled`;
  const volumeKey = `${kind}SoundVolume`;
  const enabled = typeof cfg[enabledKey] === 'boolean' ? cfg[enabledKey] : cfg.soundEnabled !== false;
  const raw = cfg[volumeKey] !== undefined ? cfg[volumeKey] : cfg.soundVolume;
  const n = toNumber(raw);
  return { enabled, volume: Number.isFinite(n) ? clamp(n, 0, 1) : 0.7 };
}

// The patch of the key or mouse sound toggle.
function soundTogglePatch(cfg, kind) {
  const other = kind === 'key' ? 'mouse' : 'key';
  const mine = effectiveSound(cfg, kind);
  const next = !mine.enabled;
  const patch = { [`${kind}SoundEnabled`]: next, soundEnabled: next || effectiveSound(cfg, other).enabled };
  if (next && mine.volume <= 0) patch[`${kind}SoundVolume`] = 0.7;
  return patch;
}

// The patch of a key or mouse volume slider's input.
function soundVolumePatch(cfg, kind, raw) {
  const volume = PATCHERS.keySoundVolume(raw);
  const patch = { [`${kind}SoundVolume`]: volume };
  if (volume > 0 && !effectiveSound(cfg, kind).enabled) {
    patch[`${kind}SoundEnabled`] = true;
    patch.soundEnabled = true;
  }
  return patch;
}

function soundVolumeLabel(cfg, kind) {
  const { enabled, volume } = effectiveSound(cfg, kind);
  return !enabled || volume <= 0 ? '已静音' : `${Math.round(volume * 100)}%`;
}

function pitchLabel(pitch) {
  const n = toNumber(pitch);
  const p = clamp(Number.isFinite(n) ? n : 1, 0.75, 1.25);
  const pct = Math.round((p - 1) * 100);
  if (pct === 0) return '标准';
  return pct > 0 ? `+${pct}%` : `-${Math.abs(pct)}%`;
}

function windLabel(wind) {
  const n = Math.round(toNumber(wind) || 0);
  if (n === 0) return '无风';
  return n > 0 ? `右风 ${n}` : `左风 ${Math.abs(n)}`;
}

// Badge, main button and day line of the pomodoro card.
function pomodoroTexts(runtime, cfg) {
  const phase = runtime.pomoPhase;
  const paused = Boolean(runtime.pomoPaused);
  const remaining = Number.isFinite(runtime.focusRemainingSec) ? runtime.focusRemainingSec : (Number(cfg.pomoFocusMin) || 25) * 60;
  let badge = { text: '待机', cls: '' };
  if (phase === 'focus') badge = { text: paused ? '专注已暂停' : '专注中', cls: 'focus' };
  else if (phase === 'break') badge = { text: paused ? '休息已暂停' : '休息中', cls: 'break' };
  const idle = phase !== 'focus' && phase !== 'break';
  return {
    clock: formatPomoClock(remaining),
    day: `今日 ${Math.max(0, Math.floor(Number(runtime.todayPomodoros) || 0))} 次`,
    badge,
    look: phase === 'break' ? 'break' : paused ? 'paused' : 'focus',
    main: idle ? '开始专注' : paused ? '继续' : '暂停',
    idle,
    water: runtime.mode === 'break_reminder' ? '结束休息' : '休息一下',
  };
}

function pomodoroSummary(cfg) {
  const focus = Number(cfg.pomoFocusMin) || 25;
  const rest = Number(cfg.pomoBreakMin) || 5;
  const interval = Number(cfg.waterIntervalMin) || 0;
  return interval === 0 ? `${focus}/${rest} · 不定时` : `${focus}/${rest} · 每${interval}分`;
}

function offWorkTimesOf(cfg) {
  if (Array.isArray(cfg.offWorkTimes) && cfg.offWorkTimes.length) return cfg.offWorkTimes;
  return typeof cfg.offWorkTime === 'string' && cfg.offWorkTime ? [cfg.offWorkTime] : [];
}

// The companion panel's live subtitle.
function companionSummary(cfg, runtime) {
  const parts = [];
  const times = offWorkTimesOf(cfg);
  if (cfg.offWorkEnabled === true && times.length) {
    parts.push(times.length > 1 ? `${times[0]} 等${times.length}个提醒` : `${times[0]}下班`);
  }
  const weather = weatherSummaryPart(runtime.weather, cfg);
  if (weather) parts.push(weather);
  if (cfg.musicRhythmEnabled === true) parts.push(runtime.musicRhythm?.active ? '律动中 ♪' : '律动开');
  if (cfg.snowMode === 'on' || cfg.snowMode === 'auto') parts.push(runtime.snow?.active ? '飘雪中 ❄️' : '下雪自动');
  return parts.length ? parts.join(' · ') : '按需开启';
}

function snowStatus(cfg, runtime) {
  const mode = cfg.snowMode === 'on' || cfg.snowMode === 'auto' ? cfg.snowMode : 'off';
  if (mode === 'off') return { text: '已关闭', cls: '' };
  if (runtime.snow?.active) return { text: mode === 'auto' ? '下雪中 ❄️' : '飘雪中 ❄️', cls: 'is-admin' };
  if (cfg.weatherEnabled === true) return { text: '天气待机中', cls: '' };
  return { text: '待开启天气', cls: 'is-warn' };
}

function musicRhythmStatus(cfg, status) {
  if (cfg.musicRhythmEnabled !== true) return { pill: '已关闭', cls: '', hint: '开启后自动感应正在播放的音乐' };
  if (status?.active) return { pill: '节拍同步中 ♪', cls: 'is-admin', hint: '正在跟随系统音乐实时节拍摇晃' };
  return { pill: '等待音乐播放', cls: '', hint: '播放任意音乐即可随鼓点摇晃并冒出音符' };
}

const readMode = (value) => (value === 'force' || value === 'off' ? value : 'auto');

function gamepadBadge(cfg, pad) {
  const mode = readMode(cfg.gamepadMode);
  if (mode === 'off') return '已关闭';
  if (mode === 'force') return pad?.connected ? '常驻 · 已连接' : '常驻展示中';
  if (pad?.connected) {
    const name = typeof pad.name === 'string' && pad.name ? pad.name.slice(0, 18) : '游戏手柄';
    return pad.active ? `使用中 · ${name}` : `已连接 · ${name}`;
  }
  return '自动检测 · 待机';
}

function tabletBadge(cfg, tab) {
  const mode = readMode(cfg.tabletMode);
  if (mode === 'off') return '已关闭';
  if (mode === 'force') return tab?.penDown ? '常驻 · 绘画中' : '常驻开启中';
  if (tab?.active && tab?.penDown) return '感应中 · 落笔绘';
  if (tab?.active) return '已感应数位板';
  if (tab?.detected) return '已识别 · 待机';
  return '自动检测 · 待机';
}

// Telemetry numbers of the header.
function telemetry(runtime, actionsPerStarDefault) {
  // Thousands separators as "en-US" writes them, without waking the locale data.
  const fmt = (v) => String(Math.max(0, Math.floor(Number(v) || 0))).replace(/\B(?=(\d{3})+$)/g, ',');
  const shop = runtime.shop || {};
  const target = Math.max(1, Math.floor(Number(shop.actionsPerStar) || actionsPerStarDefault || 1));
  const progress = clamp(Math.floor(Number(shop.actionProgress) || 0), 0, target);
  return {
    keys: fmt(runtime.todayKeystrokes),
    clicks: fmt(runtime.todayClicks),
    stars: String(Math.max(0, Math.floor(Number(shop.stars) || 0))),
    progress: `${progress}/${target}`,
    fill: `${Math.round((progress / target) * 100)}%`,
  };
}

// "Mod+Alt+KeyG" as the badge shows it: "Ctrl+Alt+G".
function comboLabel(combo) {
  return String(combo || '')
    .split('+')
    .map((part) => (part === 'Mod' ? 'Ctrl' : /^Key[A-Z]$/.test(part) ? part.slice(3) : /^Digit\d$/.test(part) ? part.slice(5) : part))
    .join('+');
}

const CITY_MAX = 48;
const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);

// The weather part of the daily-companion summary, or null while weather is off.
function weatherSummaryPart(weather, config = {}) {
  if (config.weatherEnabled !== true) return null;
  const data = weather && weather.data;
  if (data && isNumber(data.tempC)) return `${Math.round(data.tempC)}°${data.condition || ''}`;
  return '天气开';
}

// The city as stored from the form: trimmed, at most 48 characters.
function normalizeCityInput(text) {
  return Array.from(String(text ?? '').trim()).slice(0, CITY_MAX).join('');
}

// A command's error as the text a message line shows, else `fallback`.
function errorText(err, fallback) {
  const text = typeof err === 'string' ? err : err && typeof err.message === 'string' ? err.message : '';
  return text.trim() || fallback;
}

export {
  CITY_MAX, errorText, normalizeCityInput, weatherSummaryPart,
  FORBIDDEN_KEYS, PATCHERS, buildScaleTicks, cleanValue, clampRound, companionSummary, comboLabel, effectiveSound,
  gamepadBadge, isPlainObject, mergePatch, musicRhythmStatus, offUnlessTrue, offWorkTimesOf,
  onUnlessFalse, percentOf, pitchLabel, pomodoroSummary, pomodoroTexts, readMode, scalePercent, snowStatus,
  soundTogglePatch, soundVolumeLabel, soundVolumePatch, tabletBadge, telemetry, windLabel,
};
