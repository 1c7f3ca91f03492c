// Colour parsing, conversion and mixing for the page modules.

const HEX6_STRICT_RE = /^#[0-9a-fA-F]{6}$/;
const HEX_COLOR_RE = HEX6_STRICT_RE;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const channel = (v) => clamp(Math.round(typeof v === 'number' && Number.isFinite(v) ? v : 0), 0, 255);

function pickHex(value, fallback) {
  if (typeof value !== 'string') return fallback;
  const t = value.trim();
  return HEX6_STRICT_RE.test(t) ? t : fallback;
}

function pickOptionalHex(value) {
  return pickHex(value, null);
}

// "#rrggbb" in lower case from six or three hex digits with or without "#"; null otherwise.
function normalizeHexColor(value) {
  if (typeof value !== 'string') return null;
  const m = /^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.exec(value.trim());
  if (!m) return null;
  let digits = m[1].toLowerCase();
  if (digits.length === 3) digits = digits.split('').map((d) => d + d).join('');
  return `#${digits}`;
}

function hexToRgb(hex) {
  const n = normalizeHexColor(hex);
  if (!n) return null;
  const v = parseInt(n.slice(1), 16);
  return { r: (v >> 16) & 255, g: (v >> 8) & 255, b: v & 255 };
}

function rgbToHex(r, g, b) {
  return `#${[r, g, b].map((c) => channel(c).toString(16).padStart(2, '0')).join('')}`;
}

function rgbToHsv(r, g, b) {
  const [rr, gg, bb] = [r, g, b].map((c) => channel(c) / 255);
  const max = Math.max(rr, gg, bb);
  const min = Math.min(rr, gg, bb);
  const d = max - min;
  let h = 0;
  if (d > 0) {
    if (max === rr) h = 60 * (((gg - bb) / d) % 6);
    else if (max === gg) h = 60 * ((bb - rr) / d + 2);
    else h = 60 * ((rr - gg) / d + 4);
  }
  if (h < 0) h += 360;
  return { h, s: max > 0 ? d / max : 0, v: max };
}

function hsvToRgb(h, s, v) {
  const hh = ((((typeof h === 'number' && Number.isFinite(h)) ? h : 0) % 360) + 360) % 360;
  const ss = clamp(Number.isFinite(s) ? s : 0, 0, 1);
  const vv = clamp(Number.isFinite(v) ? v : 0, 0, 1);
  const c = vv * ss;
  const x = c * (1 - Math.abs(((hh / 60) % 2) - 1));
  const m = vv - c;
  const sector = Math.floor(hh / 60);
  const [r1, g1, b1] = [[c, x, 0], [x, c, 0], [0, c, x], [0, x, c], [x, 0, c], [c, 0, x]][sector];
  return { r: channel((r1 + m) * 255), g: channel((g1 + m) * 255), b: channel((b1 + m) * 255) };
}

function hexToHsv(hex) {
  const rgb = hexToRgb(hex);
  return rgb ? rgbToHsv(rgb.r, rgb.g, rgb.b) : null;
}

function hsvToHex(h, s, v) {
  const { r, g, b } = hsvToRgb(h, s, v);
  return rgbToHex(r, g, b);
}

function mixRgb(a, b, t) {
  return { r: a.r + (b.r - a.r) * t, g: a.g + (b.g - a.g) * t, b: a.b + (b.b - a.b) * t };
}

function mixHexColors(a, b, t, fallback = null) {
  const ra = hexToRgb(a);
  const rb = hexToRgb(b);
  if (!ra || !rb) return fallback ?? normalizeHexColor(a) ?? normalizeHexColor(b) ?? '#888888';
  const m = mixRgb(ra, rb, clamp(Number.isFinite(t) ? t : 0, 0, 1));
  return rgbToHex(m.r, m.g, m.b);
}

function hexLuminance(hex, fallback = 0.5) {
  const rgb = hexToRgb(hex);
  return rgb ? (0.299 * rgb.r + 0.587 * rgb.g + 0.114 * rgb.b) / 255 : fallback;
}

function isLightColor(hex) {
  return hexLuminance(hex, 0) >= 0.62;
}

export {
  HEX6_STRICT_RE, HEX_COLOR_RE, pickHex, pickOptionalHex, normalizeHexColor, hexToRgb, rgbToHex, rgbToHsv,
  hsvToRgb, hexToHsv, hsvToHex, mixRgb, mixHexColors, hexLuminance, isLightColor,
};
