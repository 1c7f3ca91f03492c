// The companion receipt's figures without drawing: styles, day profile, remark choice, portrait state,
// bar code, sizes and labels.
import { findPeakHour, resolveDominantSpecies, isValidDateKey } from './activityStore.js';
import { NOTES_STICKER_STATES, NOTES_STATE_META, normalizeNotesSpecies, getNotesStickerPath } from './notesStickers.js';
import { RECAP_REMARKS } from './receiptRemarks.js';

const RECEIPT_LOGICAL_WIDTH = 360;
const RECEIPT_EXPORT_SCALE = 3;
const RECEIPT_PREVIEW_DEFAULT_CSS_WIDTH = 292;
const RECEIPT_FONT_SANS = '-apple-system, BlinkMacSystemFont, "PingFang SC", "Microsoft YaHei UI", "Microsoft YaHei", "Noto Sans SC", sans-serif';
const RECEIPT_FONT_MONO = '"Cascadia Mono", Consolas, ui-monospace, SFMono-Regular, Menlo, "Microsoft YaHei UI", "Microsoft YaHei", monospace';
const RECEIPT_BASE_HEIGHT = 468;

const theme = (label, paper, backdrop, ink, softInk, mutedInk, accent, softAccent, rule, bar, emptyBar, card, edge, dash) => Object.freeze({
  label, paper, backdrop, ink, softInk, mutedInk, accent, softAccent, rule, bar, emptyBar, card, edge, dash: Object.freeze(dash),
});
// clang-format off
const RECEIPT_THEME_SPECS = Object.freeze({
  warm_paper: theme('暖白小票', '#FAF7F1', '#EDE7DB', '#1A1917', '#5A534B', '#867D72', '#C96F0A', 'rgba(217, 122, 8, 0.13)',
    'rgba(26, 25, 23, 0.16)', '#D97A08', 'rgba(26, 25, 23, 0.10)', 'rgba(26, 25, 23, 0.032)', 'serrated', [2, 3]),
  thermal_ink: theme('热敏炭黑', '#F4F3EE', '#E4E2DB', '#121211', '#3D3C39', '#68655E', '#121211', 'rgba(18, 18, 17, 0.09)',
    'rgba(18, 18, 17, 0.28)', '#121211', 'rgba(18, 18, 17, 0.11)', 'rgba(18, 18, 17, 0.045)', 'serrated', [3, 3]),
  matcha_journal: theme('抹茶手账', '#F4F7EF', '#E2E9DA', '#1E2A22', '#495C4E', '#6F8274', '#1F6B4E', 'rgba(31, 107, 78, 0.12)',
    'rgba(30, 42, 34, 0.15)', '#2A7B5A', 'rgba(30, 42, 34, 0.10)', 'rgba(31, 107, 78, 0.055)', 'journal', [2, 3]),
});
// clang-format on

const PROFILE_STAMP_TEXT = Object.freeze({
  focus_master: '番茄大师', power_typer: '键盘冒烟', notes_crusher: '清账达人', night_owl: '深夜守望',
  early_bird: '早鸟先锋', cozy_fisher: '摸鱼冠军', steady_day: '稳步推进', gentle_rest: '轻盈慢行',
});
const PROFILE_STICKER_STATE = Object.freeze({
  focus_master: 'completed', power_typer: 'overloaded', notes_crusher: 'saved', night_owl: 'remind',
  early_bird: 'typing', cozy_fisher: 'poke', steady_day: 'idle', gentle_rest: 'sleep',
});
const STICKER_HERO_FRAME = Object.freeze({ completed: 3, overloaded: 1, saved: 1, typing: 2, remind: 1, poke: 2, idle: 0, sleep: 2 });
const SPECIES_DISPLAY_NAMES = Object.freeze({
  cat: '小猫', spider: '小蜘蛛', frog: '小青蛙', capybara: '卡皮巴拉', corgi: '小柯基', hamster: '小仓鼠', chinchilla: '小龙猫', sheep: '云朵小羊',
});
const WEEKDAY_NAMES = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];

const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.floor(v) : 0);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const pad2 = (n) => String(n).padStart(2, '0');
const formatCount = (n) => String(num(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
const speciesDisplayName = (s) => (Object.prototype.hasOwnProperty.call(SPECIES_DISPLAY_NAMES, s) ? SPECIES_DISPLAY_NAMES[s] : '桌宠伙伴');

function fnv1a(text) {
  let h = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h >>> 0;
}

function computeReceiptPreviewScale(cssWidth = RECEIPT_PREVIEW_DEFAULT_CSS_WIDTH, pixelRatio = 1) {
  const w = typeof cssWidth === 'number' && Number.isFinite(cssWidth) ? clamp(cssWidth, 180, 480) : RECEIPT_PREVIEW_DEFAULT_CSS_WIDTH;
  const r = typeof pixelRatio === 'number' && Number.isFinite(pixelRatio) ? clamp(pixelRatio, 1, 3) : 1;
  return clamp((w * r) / RECEIPT_LOGICAL_WIDTH, 0.5, 3);
}

function formatDurationZh(minutes) {
  const m = num(minutes);
  if (m <= 0) return '0 分钟';
  if (m < 60) return `${m} 分钟`;
  return m % 60 === 0 ? `${m / 60} 小时` : `${Math.floor(m / 60)}h ${m % 60}m`;
}

function receiptEcoItems(day) {
  const items = [
    ['收获星光', day?.starsEarned, (n) => `+${formatCount(n)} ✦`],
    ['完成便签', day?.notesDone, (n) => `${formatCount(n)} 条`],
    ['摸鱼上钩', day?.fishCaught, (n) => `${formatCount(n)} 条`],
    ['小馆出餐', day?.dishesServed, (n) => `${formatCount(n)} 份`],
    ['清理文件', day?.filesRecycled, (n) => `${formatCount(n)} 项`],
  ];
  return items.filter(([, n]) => num(n) > 0).map(([label, n, fmt]) => ({ label, value: fmt(n) }));
}

function computeReceiptLayoutMetrics(day, { oneLineNote = day?.note } = {}) {
  const ecoItems = receiptEcoItems(day);
  const trimmedNote = typeof oneLineNote === 'string' ? oneLineNote.trim() : '';
  const noteChars = Array.from(trimmedNote).length;
  let height = RECEIPT_BASE_HEIGHT;
  if (ecoItems.length) height += 16 + 24 * Math.ceil(ecoItems.length / 2);
  if (noteChars) height += noteChars > 22 ? 52 : 36;
  return { width: RECEIPT_LOGICAL_WIDTH, height, ecoItems, hasEco: ecoItems.length > 0, hasNote: noteChars > 0, trimmedNote };
}

function formatReceiptDateMeta(dateKey) {
  if (!isValidDateKey(dateKey)) return { displayDate: String(dateKey ?? ''), weekday: '', orderNo: 'NO. 00000000' };
  const [y, m, d] = dateKey.split('-').map(Number);
  return { displayDate: dateKey.replace(/-/g, '.'), weekday: WEEKDAY_NAMES[new Date(Date.UTC(y, m - 1, d)).getUTCDay()], orderNo: `NO. ${dateKey.replace(/-/g, '')}` };
}

// Modules as [dark, width] pairs: fixed guards around 42 widths from a generator seeded by two hashes.
function encodeReceiptBarcode(date, keys, pomoMin) {
  const text = `${date}|${num(keys)}|${num(pomoMin)}|PAWVELLA`;
  const first = fnv1a(text);
  let second = 2654435761;
  for (let i = 0; i < text.length; i += 1) second = Math.imul((second ^ (text.charCodeAt(i) + 17 * i)) >>> 0, 2246822507) >>> 0;
  let state = (first ^ (second >>> 1)) >>> 0;
  const modules = [[true, 2], [false, 1], [true, 2], [false, 2]];
  for (let i = 0; i < 42; i += 1) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    modules.push([i % 2 === 0, 1 + ((state >>> 28) % 3)]);
  }
  modules.push([false, 2], [true, 2], [false, 1], [true, 2]);
  return modules;
}

function classifyDayProfile(day) {
  if (!day || typeof day !== 'object') return 'gentle_rest';
  const keys = num(day.keys);
  const hourly = (h) => num(day.hourlyKeys?.[h]);
  const peak = findPeakHour(day);
  if (num(day.pomoMin) >= 50 || num(day.pomoCount) >= 2) return 'focus_master';
  if (keys >= 5000) return 'power_typer';
  if (num(day.notesDone) >= 3) return 'notes_crusher';
  const night = [22, 23, 0, 1, 2, 3].reduce((s, h) => s + hourly(h), 0);
  if (night >= 500 || (peak >= 22 && keys >= 600) || (peak >= 0 && peak <= 3 && keys >= 400)) return 'night_owl';
  const morning = [6, 7, 8].reduce((s, h) => s + hourly(h), 0);
  if (morning >= 500 || (peak >= 6 && peak <= 8 && keys >= 600)) return 'early_bird';
  if (num(day.fishCaught) >= 3 || num(day.dishesServed) >= 2) return 'cozy_fisher';
  if (keys >= 400 || num(day.clicks) >= 200 || num(day.activeMin) >= 20) return 'steady_day';
  return 'gentle_rest';
}

function buildRecapCommentary(day, { fallbackSpecies = 'cat', variantOffset = 0 } = {}) {
  const species = resolveDominantSpecies(day, fallbackSpecies);
  const profile = classifyDayProfile(day);
  const lists = RECAP_REMARKS[species] ?? RECAP_REMARKS.cat;
  const list = lists[profile] ?? lists.steady_day;
  const date = typeof day?.date === 'string' && day.date ? day.date : 'today';
  const index = (fnv1a(`${date}|${species}|${profile}`) + Math.max(0, num(variantOffset))) % list.length;
  return { species, speciesName: speciesDisplayName(species), profile, stampText: PROFILE_STAMP_TEXT[profile], quip: list[index], quipCount: list.length };
}

function resolveRecapStickerSpec(day, { fallbackSpecies = 'cat', cycleOffset = 0 } = {}) {
  const species = normalizeNotesSpecies(resolveDominantSpecies(day, fallbackSpecies));
  const profile = classifyDayProfile(day);
  const total = NOTES_STICKER_STATES.length;
  const cycleIndex = ((num(cycleOffset) % total) + total) % total;
  const state = NOTES_STICKER_STATES[(NOTES_STICKER_STATES.indexOf(PROFILE_STICKER_STATE[profile]) + cycleIndex) % total];
  return {
    species, profile, state, stateLabel: NOTES_STATE_META[state].tag, frameIndex: STICKER_HERO_FRAME[state], cycleIndex,
    totalStates: total, stickerPath: getNotesStickerPath(species, state),
  };
}

export {
  RECEIPT_LOGICAL_WIDTH, RECEIPT_EXPORT_SCALE, RECEIPT_PREVIEW_DEFAULT_CSS_WIDTH, RECEIPT_FONT_SANS, RECEIPT_FONT_MONO,
  RECEIPT_THEME_SPECS, PROFILE_STAMP_TEXT, PROFILE_STICKER_STATE, STICKER_HERO_FRAME, SPECIES_DISPLAY_NAMES,
  computeReceiptPreviewScale, computeReceiptLayoutMetrics, formatDurationZh, formatReceiptDateMeta, formatCount,
  encodeReceiptBarcode, classifyDayProfile, buildRecapCommentary, resolveRecapStickerSpec, speciesDisplayName,
};
