// Paper tones of the notes: the four presets, their labels and the palette derived from a custom colour.
import { hexLuminance, hexToRgb, mixHexColors } from '../engine/colorUtils.js?v=5';

const PAPER_TONE_PRESETS = Object.freeze([
  Object.freeze({
    id: 'warm', shortLabel: '暖米', label: '经典暖米纸',
    swatch: { glossy: '#f6eedb', matte: '#e3dac8' },
    rowBg: { glossy: 'linear-gradient(176deg, #fffefb, #faf3e4)', matte: '#eae1d1' },
    rowBorder: { glossy: 'rgba(114, 94, 64, 0.16)', matte: 'rgba(98, 82, 60, 0.22)' },
  }),
  Object.freeze({
    id: 'butter', shortLabel: '奶油', label: '奶油黄',
    swatch: { glossy: '#f7e2a4', matte: '#e2d0a0' },
    rowBg: { glossy: 'linear-gradient(176deg, #fffbeb, #faecc2)', matte: '#e6d7ae' },
    rowBorder: { glossy: 'rgba(154, 120, 44, 0.24)', matte: 'rgba(132, 102, 40, 0.28)' },
  }),
  Object.freeze({
    id: 'moss', shortLabel: '雾苔', label: '雾苔绿',
    swatch: { glossy: '#d7e7cb', matte: '#c9d7bf' },
    rowBg: { glossy: 'linear-gradient(176deg, #f5faf0, #e4f0da)', matte: '#d2ddc9' },
    rowBorder: { glossy: 'rgba(74, 114, 72, 0.22)', matte: 'rgba(68, 102, 66, 0.24)' },
  }),
  Object.freeze({
    id: 'blossom', shortLabel: '柔樱', label: '柔樱粉',
    swatch: { glossy: '#f2d5cc', matte: '#dfc8bf' },
    rowBg: { glossy: 'linear-gradient(176deg, #fff6f3, #f7e4de)', matte: '#e4d0c8' },
    rowBorder: { glossy: 'rgba(154, 90, 76, 0.22)', matte: 'rgba(136, 80, 68, 0.25)' },
  }),
]);

const HEX_TONE = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;

function customHex(tone) {
  if (typeof tone !== 'string') return null;
  const t = tone.trim();
  if (!HEX_TONE.test(t)) return null;
  const d = t.slice(1).toLowerCase();
  return `#${d.length === 3 ? [...d].map((c) => c + c).join('') : d}`;
}

function getPaperToneLabel(tone) {
  const hex = customHex(tone);
  if (hex) return `自定义 ${hex.toUpperCase()}`;
  const preset = PAPER_TONE_PRESETS.find((p) => p.id === (typeof tone === 'string' ? tone.trim() : ''));
  return preset ? preset.label : '经典暖米纸';
}

const rgba = (hex, alpha) => {
  const { r, g, b } = hexToRgb(hex);
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
};

const DARK_FIXED = {
  cardInk: '#f7f3eb', cardInkSoft: 'rgba(247, 243, 235, 0.74)', cardAccent: '#f5b04d',
  cardSheenBot: 'rgba(0, 0, 0, 0.16)', editorBg: 'rgba(18, 16, 14, 0.36)', toolBg: 'rgba(34, 30, 26, 0.86)',
  toolBgHover: 'rgba(48, 42, 36, 0.96)', toolInk: '#f4efe6', toolInkHover: '#ffffff',
  toolBorder: 'rgba(247, 243, 235, 0.24)', primaryBtnBg: '#f7f3eb', primaryBtnInk: '#1e1b18',
  remindBg: 'rgba(255, 253, 248, 0.15)', remindInk: '#f4efe6', remindDueBg: 'rgba(245, 158, 56, 0.28)',
  remindDueInk: '#ffd699',
};
const LIGHT_FIXED = {
  cardInk: '#241f1a', cardInkSoft: 'rgba(52, 44, 36, 0.64)', cardAccent: '#c46824',
  cardSheenBot: 'rgba(120, 96, 62, 0.055)', editorBg: 'rgba(255, 254, 250, 0.64)', toolBg: 'rgba(255, 253, 248, 0.88)',
  toolBgHover: 'rgba(255, 255, 255, 0.98)', toolInk: '#55483a', toolInkHover: '#2c251d',
  toolBorder: 'rgba(90, 74, 54, 0.16)', primaryBtnBg: '#221e1a', primaryBtnInk: '#fffdf8',
  remindBg: 'rgba(94, 76, 54, 0.08)', remindInk: 'rgba(74, 58, 40, 0.84)', remindDueBg: 'rgba(212, 102, 46, 0.16)',
  remindDueInk: '#a94414',
};

// The palette of a custom tone; null for a preset (or anything that is not a colour).
function resolvePaperColorVars(tone, finish) {
  const hex = customHex(tone);
  if (!hex) return null;
  const matte = finish === 'matte';
  const base = matte ? mixHexColors(hex, '#e4dac8', 0.22) : hex;
  const isDark = hexLuminance(base, 0.75) < 0.42;
  const topMix = isDark ? (matte ? 0.06 : 0.11) : matte ? 0.12 : 0.28;
  const cardBgTop = mixHexColors(base, '#ffffff', topMix);
  const cardBgBot = isDark
    ? mixHexColors(base, '#0c0b0a', matte ? 0.16 : 0.2)
    : mixHexColors(base, '#1c1712', matte ? 0.07 : 0.055);
  const border = isDark ? mixHexColors(base, '#ffffff', 0.22, '#645c54') : mixHexColors(base, '#1e1914', 0.28, '#8a7a64');
  const sheenTop = isDark
    ? `rgba(255, 255, 255, ${matte ? 0.08 : 0.16})`
    : matte ? 'rgba(255, 248, 236, 0.16)' : 'rgba(255, 255, 255, 0.54)';
  const insetTop = isDark ? 'rgba(255, 255, 255, 0.18)' : matte ? 'rgba(255, 249, 238, 0.28)' : 'rgba(255, 255, 255, 0.78)';
  return {
    hex,
    isDark,
    cardBgTop,
    cardBgBot,
    cardBorder: rgba(border, isDark ? 0.42 : 0.3),
    itemBorder: rgba(border, isDark ? 0.38 : 0.26),
    itemBg: matte ? base : `linear-gradient(176deg, ${cardBgTop}, ${cardBgBot})`,
    swatchBg: (({ r, g, b }) => `rgb(${r}, ${g}, ${b})`)(hexToRgb(base)),
    ...(isDark ? DARK_FIXED : LIGHT_FIXED),
    cardSheenTop: sheenTop,
    cardInsetTop: insetTop,
  };
}

const ROW_VARS = [
  ['--note-bg', 'itemBg'], ['--note-border', 'itemBorder'], ['--note-ink', 'cardInk'],
  ['--note-ink-soft', 'cardInkSoft'], ['--note-editor-bg', 'editorBg'],
];

// Marks a row as custom (and dark) and sets its colours, or clears them for a preset.
function applyCustomPaperStyleToRow(row, tone, finish) {
  const vars = resolvePaperColorVars(tone, finish);
  row.classList.toggle('is-custom-tone', Boolean(vars));
  row.classList.toggle('is-dark-tone', Boolean(vars && vars.isDark));
  for (const [name, key] of ROW_VARS) {
    if (vars) row.style.setProperty(name, vars[key]);
    else row.style.removeProperty(name);
  }
  return vars;
}

export { PAPER_TONE_PRESETS, getPaperToneLabel, resolvePaperColorVars, applyCustomPaperStyleToRow };
