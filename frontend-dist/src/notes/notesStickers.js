// The notes ink stamp's vocabulary: species, states and their tags, stamp tones, ink colours, sheet paths
// and the luma tint that recolours an ink-on-white sheet.
import { hexToRgb } from '../engine/colorUtils.js?v=5';

const NOTES_STICKER_SPECIES = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const NOTES_STICKER_STATES = Object.freeze(['idle', 'typing', 'saved', 'completed', 'remind', 'overloaded', 'sleep', 'poke']);
const NOTES_STATE_META = Object.freeze({
  idle: { tag: '守着便签' }, typing: { tag: '灵光记录' }, saved: { tag: 'OK 收到' }, completed: { tag: '搞定欢呼' },
  remind: { tag: '!! 提醒' }, overloaded: { tag: '待办告急' }, sleep: { tag: 'Zzz 休息' }, poke: { tag: '♥ 贴贴' },
});
const NOTES_STICKER_TONES = Object.freeze([
  { id: 'light', label: '浅柔', description: '柔光手账印章，温暖清晰不刺眼' },
  { id: 'deep', label: '深润', description: '浓郁复古橡皮章，高对比沉稳质感' },
  { id: 'pastel', label: '清浅', description: '轻盈马卡龙印章，更贴近 3D 原色' },
  { id: 'ink', label: '墨黑', description: '全物种经典黑白剪影，致敬手绘原版' },
]);
const PLAIN_INK = '#141312';
// light, deep, pastel; every species' "ink" tone is the plain ink.
const SPECIES_STICKER_TONE_HEX = Object.freeze({
  cat: ['#45403B', '#262320', '#66605A'],
  spider: ['#45403B', '#262320', '#66605A'],
  frog: ['#67A94E', '#3E7B39', '#84C458'],
  capybara: ['#B6885E', '#8C5A34', '#CCA076'],
  corgi: ['#DE8D38', '#C46B1E', '#EB9F4B'],
  hamster: ['#D99142', '#B96D24', '#E8A154'],
  chinchilla: ['#8E6E59', '#6A4E3D', '#A17E66'],
  sheep: ['#6B96C2', '#456D99', '#8AB5E0'],
});
const PAPER_WHITE = [255, 253, 249];

const normalizeNotesSpecies = (s) => (NOTES_STICKER_SPECIES.includes(s) ? s : 'cat');
const normalizeNotesState = (s) => (NOTES_STICKER_STATES.includes(s) ? s : 'idle');
const normalizeNotesStickerTone = (t) => (NOTES_STICKER_TONES.some((x) => x.id === t) ? t : 'light');

function getNotesStickerPath(species, state) {
  return `./src/assets/notes-stickers/${normalizeNotesSpecies(species)}/${normalizeNotesState(state)}.png`;
}

function resolveNotesStickerInkHex(species, tone) {
  const t = normalizeNotesStickerTone(tone);
  if (t === 'ink') return PLAIN_INK;
  const row = SPECIES_STICKER_TONE_HEX[species];
  return row ? row[['light', 'deep', 'pastel'].indexOf(t)] : PLAIN_INK;
}

// Maps every pixel that is not fully transparent by its luma: dark to the ink, light to the paper white.
// Changes `pixels` (RGBA bytes) in place; answers false (untouched) for the plain ink or a bad colour.
function tintDuotoneRgbaBuffer(pixels, ink) {
  const c3 = hexToRgb(ink);
  const rgb = c3 && [c3.r, c3.g, c3.b];
  if (!rgb || String(ink).trim().toUpperCase() === PLAIN_INK.toUpperCase()) return false;
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels[i + 3] === 0) continue;
    const t = ((299 * pixels[i] + 587 * pixels[i + 1] + 114 * pixels[i + 2]) / 1000 - 20) / 233;
    const k = t <= 0 ? 0 : t >= 1 ? 1 : t;
    for (let c = 0; c < 3; c += 1) pixels[i + c] = Math.round(rgb[c] + (PAPER_WHITE[c] - rgb[c]) * k);
  }
  return true;
}

export {
  NOTES_STICKER_SPECIES, NOTES_STICKER_STATES, NOTES_STATE_META, NOTES_STICKER_TONES, SPECIES_STICKER_TONE_HEX, PLAIN_INK,
  normalizeNotesSpecies, normalizeNotesState, normalizeNotesStickerTone, getNotesStickerPath, resolveNotesStickerInkHex,
  tintDuotoneRgbaBuffer,
};
