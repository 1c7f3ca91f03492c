// The pages' rules for custom keyboard appearances: the colour of each key and the change signatures.
import { pickHex, hexToRgb, rgbToHex, mixHexColors } from './colorUtils.js?v=1';
import { clamp01 } from './deskMath.js?v=1';

const CUSTOM_KEYBOARD_PREFIX = 'custom_kb:';
const WASD_KEY_CODES = Object.freeze(['KeyW', 'KeyA', 'KeyS', 'KeyD']);
const DEFAULT_PATTERN_COLORS = Object.freeze(['#ffd6e7', '#c8e7ff']);
const RAINBOW = Object.freeze(['#ffadad', '#ffd6a5', '#fdffb6', '#caffbf', '#9bf6ff', '#a0c4ff', '#bdb2ff', '#ffc6ff']);
const ACCENT_CODES = Object.freeze(new Set(['Escape', 'Backquote', 'Enter', 'NumpadEnter']));

const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});

// The colour at t (0..1) along a list of colours, neighbours mixed channel by channel.
function colorAlong(list, t) {
  if (!list.length) return '#fffdf9';
  if (list.length === 1) return pickHex(list[0], '#fffdf9').toLowerCase();
  const p = clamp01(Number.isFinite(t) ? t : 0) * (list.length - 1);
  const i = Math.floor(p);
  const a = hexToRgb(pickHex(list[i], '#fffdf9'));
  const b = hexToRgb(pickHex(list[Math.min(list.length - 1, i + 1)], null) || pickHex(list[i], '#fffdf9'));
  const f = p - i;
  return rgbToHex(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f);
}

function resolveCustomKeyHex(appearance, key) {
  const keys = obj(obj(appearance).keys);
  const zones = obj(keys.zones);
  const k = obj(key);
  const code = typeof k.code === 'string' ? k.code : '';
  const override = pickHex(obj(keys.overrides)[code], null);
  if (override && Object.hasOwn(obj(keys.overrides), code)) return override;
  const role = k.role === 'mod' || k.role === 'accent' ? k.role : 'plain';
  const row = Number.isFinite(k.row) ? k.row : 2;
  const nx = Number.isFinite(k.nx) ? k.nx : 0.5;
  const x = clamp01(1 - nx);
  const y = clamp01((4 - row) / 4);
  const plain = pickHex(zones.plain, null);
  const mod = pickHex(zones.mod, null);
  const wasdZone = pickHex(zones.wasd, null);
  const isWasd = WASD_KEY_CODES.includes(code);
  let color;
  if (code === 'Space') color = pickHex(zones.space, null) || plain || '#fffdf9';
  else if (isWasd && wasdZone) color = wasdZone;
  else if (ACCENT_CODES.has(code) || role === 'accent') color = pickHex(zones.accent, '#f39c2b');
  else if (k.isNumpad) color = role === 'mod' ? pickHex(zones.numpadMod, null) || mod || '#ede6d8' : pickHex(zones.numpadPlain, null) || plain || '#fffdf9';
  else color = role === 'mod' ? mod || '#ede6d8' : plain || '#fffdf9';
  const pattern = obj(keys.pattern);
  const type = typeof pattern.type === 'string' ? pattern.type : 'none';
  const applies = type !== 'none' && (pattern.applyToMods === true
    || (role === 'plain' && code !== 'Space' && !(isWasd && wasdZone)));
  if (!applies) return color;
  const given = Array.isArray(pattern.colors) ? pattern.colors.map((c) => pickHex(c, null)).filter(Boolean) : [];
  const list = given.length >= 2 ? given : DEFAULT_PATTERN_COLORS;
  switch (type) {
    case 'grad_h': return colorAlong(list, x);
    case 'grad_v': return colorAlong(list, y);
    case 'grad_diag': return colorAlong(list, 0.65 * x + 0.35 * y);
    case 'rows': return pickHex(list[Math.min(4, Math.max(0, 4 - Math.round(row))) % list.length], color);
    case 'checker': return pickHex(list[(Math.round(14 * x) + Math.round(row)) % list.length], color);
    case 'rainbow': return colorAlong(RAINBOW, (0.85 * x + 0.15 * y) % 1);
    default: return color;
  }
}

const picturePart = (url) => (typeof url === 'string' && url ? `${url.length}:${url.slice(-24)}` : '');

function computeCustomKeyboardSignature(record) {
  if (!record || typeof record !== 'object') return '';
  const tex = obj(record.textures);
  return [record.id, record._revision ?? 0, JSON.stringify(record.appearance ?? {}), `L:${picturePart(tex.leftAcrylic)}`,
    `R:${picturePart(tex.rightAcrylic)}`].join('|');
}

function computeCustomKeyboardDecorSignature(record) {
  if (!record || typeof record !== 'object') return '';
  const a = obj(record.appearance);
  const tex = obj(record.textures);
  return [record.id, JSON.stringify({ chassis: a.chassis ?? null, lighting: a.lighting ?? null, accessories: a.accessories ?? null }),
    `L:${picturePart(tex.leftAcrylic)}`, `R:${picturePart(tex.rightAcrylic)}`].join('|');
}

function deriveBrightenedHex(color, amount = 0.25) {
  return mixHexColors(pickHex(color, '#fffdf9'), '#ffffff', amount);
}

export {
  CUSTOM_KEYBOARD_PREFIX, WASD_KEY_CODES, resolveCustomKeyHex, computeCustomKeyboardSignature,
  computeCustomKeyboardDecorSignature, deriveBrightenedHex,
};
