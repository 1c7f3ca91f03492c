// Painted markings of a cat skin: face, body and tail patterns and socks, drawn into the coat canvases
// (cylindrical layout: u 0.25 the front middle, u 0.75 the back middle, v up from the bottom).
import { normalizeHexColor } from './colorUtils.js?v=5';

const VALID_FACE_PATTERNS = Object.freeze(['none', 'bicolor_v', 'colorpoint', 'bangs_center', 'bangs_side', 'calico_face', 'cow_patch', 'tabby_mask', 'abyssinian_mask']);
const VALID_BODY_PATTERNS = Object.freeze(['none', 'tabby_mackerel', 'tabby_classic', 'tuxedo_bib', 'saddle', 'calico', 'tortie', 'shaded_back', 'ticked_agouti', 'spotted_rosette']);
const VALID_TAIL_PATTERNS = Object.freeze(['none', 'rings', 'tip', 'bicolor', 'stripe_spine']);

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const num = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const colour = (v, fallback) => normalizeHexColor(v) || fallback;

function normalizeCatMarkings(record, skin = {}) {
  const m = record && typeof record === 'object' && !Array.isArray(record) ? record : {};
  const s = skin && typeof skin === 'object' ? skin : {};
  const pick = (value, list) => (list.includes(value) ? value : 'none');
  return {
    facePattern: pick(m.facePattern, VALID_FACE_PATTERNS),
    bodyPattern: pick(m.bodyPattern, VALID_BODY_PATTERNS),
    tailPattern: pick(m.tailPattern, VALID_TAIL_PATTERNS),
    faceSpread: clamp(num(m.faceSpread, 0.5), 0, 1),
    sockHeight: clamp(num(m.sockHeight, 0), 0, 1),
    intensity: clamp(num(m.intensity, 0.92), 0.15, 1),
    color1: colour(m.color1, colour(s.stripe, colour(s.line, '#6e5849'))),
    color2: colour(m.color2, colour(s.patch, '#2d2926')),
  };
}

function hasCatMarkings(skin) {
  if (!skin || !skin.markings || typeof skin.markings !== 'object') return false;
  const m = normalizeCatMarkings(skin.markings, skin);
  return m.facePattern !== 'none' || m.bodyPattern !== 'none' || m.tailPattern !== 'none' || m.sockHeight > 0.005;
}

function rgba(hex, alpha) {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${clamp(alpha, 0, 1).toFixed(3)})`;
}

// Painting primitives in texture units, each drawn at u - 1, u and u + 1 so that it wraps.
function wrapDraw(size, u, draw) {
  for (const shift of [-1, 0, 1]) draw((u + shift) * size);
}

function softBlob(g, size, u, v, ru, rv, hex, strength, inner = 0.25) {
  wrapDraw(size, u, (x) => {
    const y = (1 - v) * size;
    g.save();
    g.translate(x, y);
    g.scale(1, rv / ru);
    const r = ru * size;
    const grad = g.createRadialGradient(0, 0, r * inner, 0, 0, r);
    grad.addColorStop(0, rgba(hex, strength));
    grad.addColorStop(0.68, rgba(hex, strength * 0.55));
    grad.addColorStop(1, rgba(hex, 0));
    g.fillStyle = grad;
    g.beginPath();
    g.arc(0, 0, r, 0, Math.PI * 2);
    g.fill();
    g.restore();
  });
}

function hardEllipse(g, size, u, v, ru, rv, rot, hex, opacity) {
  wrapDraw(size, u, (x) => {
    g.fillStyle = rgba(hex, opacity);
    g.beginPath();
    g.ellipse(x, (1 - v) * size, ru * size, rv * size, rot, 0, Math.PI * 2);
    g.fill();
  });
}

// A crescent between two points, bulging sideways by `width`.
function stroke(g, size, u0, v0, u1, v1, width, hex, opacity) {
  wrapDraw(size, u0, (x0) => {
    const x1 = x0 + (u1 - u0) * size;
    const y0 = (1 - v0) * size;
    const y1 = (1 - v1) * size;
    const mx = (x0 + x1) / 2;
    const my = (y0 + y1) / 2;
    const dx = x1 - x0;
    const dy = y1 - y0;
    const len = Math.hypot(dx, dy) || 1;
    const nx = (-dy / len) * width * size;
    const ny = (dx / len) * width * size;
    g.fillStyle = rgba(hex, opacity);
    g.beginPath();
    g.moveTo(x0, y0);
    g.quadraticCurveTo(mx + nx, my + ny, x1, y1);
    g.quadraticCurveTo(mx + nx * 0.35, my + ny * 0.35, x0, y0);
    g.fill();
  });
}

// Layouts: [kind, ...args, colour key, strength]. Kinds: b (soft blob u v ru rv), e (hard ellipse u v ru rv rot),
// s (stroke u0 v0 u1 v1 width). Colour keys: 1 = color1, 2 = color2, p = patch. Face rows may use `S` for spread.
const FACE_LAYOUTS = {
  bicolor_v: [['b', 0.25, 0.66, 0.2, 0.2, '1', 0.95], ['e', 0.25, 0.6, 'S', 0.2, 0, 'p', 0.95], ['b', 0.17, 0.42, 0.07, 0.06, 'p', 0.95], ['b', 0.33, 0.42, 0.07, 0.06, 'p', 0.95], ['b', 0.25, 0.34, 0.06, 0.07, 'p', 0.95]],
  colorpoint: [['b', 0.25, 0.48, 0.13, 0.16, '1', 0.9], ['b', 0.25, 0.4, 0.08, 0.08, '1', 0.7]],
  bangs_center: [['b', 0.21, 0.8, 0.07, 0.1, '1', 0.9], ['b', 0.29, 0.8, 0.07, 0.1, '1', 0.9], ['s', 0.2, 0.86, 0.24, 0.7, 0.01, '1', 0.8], ['s', 0.3, 0.86, 0.26, 0.7, -0.01, '1', 0.8]],
  bangs_side: [['b', 0.2, 0.8, 0.12, 0.09, '1', 0.92], ['s', 0.14, 0.86, 0.3, 0.72, 0.02, '1', 0.85]],
  calico_face: [['b', 0.17, 0.58, 0.08, 0.09, '1', 0.9], ['b', 0.33, 0.6, 0.08, 0.09, '2', 0.9], ['b', 0.75, 0.7, 0.18, 0.2, '1', 0.85], ['b', 0.62, 0.66, 0.1, 0.12, '2', 0.8]],
  cow_patch: [['b', 0.17, 0.58, 0.09, 0.1, '1', 0.95], ['b', 0.35, 0.42, 0.07, 0.06, '1', 0.9], ['b', 0.25, 0.46, 0.03, 0.025, '1', 0.9], ['b', 0.7, 0.75, 0.12, 0.1, '1', 0.85]],
  tabby_mask: [['s', 0.19, 0.82, 0.21, 0.66, 0.006, '1', 0.85], ['s', 0.235, 0.85, 0.24, 0.68, 0.004, '1', 0.85], ['s', 0.265, 0.85, 0.26, 0.68, -0.004, '1', 0.85], ['s', 0.31, 0.82, 0.29, 0.66, -0.006, '1', 0.85], ['s', 0.1, 0.5, 0.16, 0.47, 0.006, '1', 0.8], ['s', 0.4, 0.5, 0.34, 0.47, -0.006, '1', 0.8], ['s', 0.09, 0.43, 0.15, 0.42, 0.005, '1', 0.75], ['s', 0.41, 0.43, 0.35, 0.42, -0.005, '1', 0.75]],
  abyssinian_mask: [['b', 0.17, 0.56, 0.05, 0.04, 'p', 0.8], ['b', 0.33, 0.56, 0.05, 0.04, 'p', 0.8], ['b', 0.25, 0.38, 0.08, 0.06, 'p', 0.85], ['s', 0.24, 0.8, 0.245, 0.68, 0.002, '1', 0.4], ['s', 0.26, 0.8, 0.255, 0.68, -0.002, '1', 0.4]],
};

const mackerel = () => {
  const rows = [];
  for (const v of [0.2, 0.31, 0.42, 0.53, 0.64]) {
    rows.push(['s', 0.86, v + 0.03, 1.02, v - 0.04, 0.012, '1', 0.85]);
    rows.push(['s', 0.64, v + 0.03, 0.48, v - 0.04, -0.012, '1', 0.85]);
  }
  rows.push(['e', 0.75, 0.44, 0.02, 0.32, 0, '1', 0.9]);
  return rows;
};

const BODY_LAYOUTS = {
  tabby_mackerel: mackerel(),
  tabby_classic: [['e', 0.75, 0.46, 0.018, 0.3, 0, '1', 0.9], ['e', 0.72, 0.46, 0.012, 0.26, 0, '1', 0.7], ['e', 0.78, 0.46, 0.012, 0.26, 0, '1', 0.7], ['b', 0.55, 0.42, 0.09, 0.11, '1', 0.9], ['b', 0.55, 0.42, 0.045, 0.055, '2', 0.8], ['b', 0.95, 0.42, 0.09, 0.11, '1', 0.9], ['b', 0.95, 0.42, 0.045, 0.055, '2', 0.8]],
  tuxedo_bib: [['b', 0.25, 0.62, 0.11, 0.26, 'p', 1, 0.5], ['e', 0.25, 0.82, 0.07, 0.1, 0, 'p', 0.95]],
  saddle: [['b', 0.75, 0.5, 0.24, 0.26, '1', 0.92, 0.5], ['b', 0.25, 0.4, 0.13, 0.22, 'p', 0.85]],
  calico: [['b', 0.6, 0.55, 0.1, 0.12, '1', 0.92], ['b', 0.82, 0.32, 0.09, 0.1, '1', 0.9], ['b', 0.98, 0.62, 0.08, 0.1, '1', 0.9], ['b', 0.7, 0.66, 0.08, 0.09, '2', 0.9], ['b', 0.48, 0.3, 0.08, 0.09, '2', 0.9], ['b', 0.9, 0.48, 0.07, 0.08, '2', 0.88]],
  tortie: [0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 0.55, 0.85].map((u, i) => ['b', u, 0.2 + ((i * 37) % 50) / 100, 0.07, 0.08, i % 2 ? '2' : '1', 0.85]),
  shaded_back: [['b', 0.75, 0.5, 0.26, 0.5, '1', 0.75, 0.3], ['b', 0.25, 0.45, 0.12, 0.3, 'p', 0.7]],
  ticked_agouti: [['b', 0.75, 0.5, 0.22, 0.45, '1', 0.5, 0.3], ['e', 0.75, 0.45, 0.012, 0.3, 0, '1', 0.8], ['b', 0.25, 0.4, 0.12, 0.26, 'p', 0.75]],
  spotted_rosette: [],
};
for (let i = 0; i < 14; i += 1) {
  const u = 0.48 + ((i * 0.37) % 0.56);
  const v = 0.18 + ((i * 0.29) % 0.55);
  for (let k = 0; k < 3; k += 1) {
    const a = (k / 3) * Math.PI * 2 + i;
    BODY_LAYOUTS.spotted_rosette.push(['e', u + Math.cos(a) * 0.028, v + Math.sin(a) * 0.03, 0.014, 0.016, a, '1', 0.9]);
  }
  BODY_LAYOUTS.spotted_rosette.push(['e', u, v, 0.013, 0.014, 0, '2', 0.8]);
}
for (let i = 0; i < 5; i += 1) BODY_LAYOUTS.spotted_rosette.push(['e', 0.18 + i * 0.035, 0.5 + (i % 2) * 0.06, 0.01, 0.011, 0, '1', 0.7]);

function runLayout(g, size, rows, colours, k, spread) {
  for (const row of rows) {
    const kind = row[0];
    if (kind === 'b') {
      const [, u, v, ru, rv, key, str, inner] = row;
      softBlob(g, size, u, v, ru, rv, colours[key], str * k, inner);
    } else if (kind === 'e') {
      const [, u, v, ru, rv, rot, key, op] = row;
      const w = ru === 'S' ? 0.056 + 0.044 * spread : ru;
      hardEllipse(g, size, u, v, w, rv, rot, colours[key], op * k);
    } else {
      const [, u0, v0, u1, v1, width, key, op] = row;
      stroke(g, size, u0, v0, u1, v1, width, colours[key], op * k);
    }
  }
}

// 260 tiny ticks concentrated along the back, from a fixed hash.
function paintTicks(g, size, hex, k) {
  const hash = (n) => {
    const x = Math.sin(n * 12.9898) * 43758.5453;
    return x - Math.floor(x);
  };
  for (let i = 0; i < 260; i += 1) {
    const u = 0.75 + (hash(i) - 0.5) * 0.5 * hash(i + 500);
    const v = 0.15 + hash(i + 1000) * 0.65;
    hardEllipse(g, size, u, v, 0.0035, 0.009, hash(i + 2000) * 0.6 - 0.3, hex, 0.55 * k);
  }
}

function paintTailPattern(g, size, pattern, c1, c2, k) {
  const H = size;
  const W = size;
  if (pattern === 'rings') {
    g.fillStyle = rgba(c1, k);
    g.fillRect(0, 0, W, 0.14 * H);
    for (const at of [0.22, 0.37, 0.52, 0.67, 0.81]) g.fillRect(0, at * H, W, 0.068 * H);
  } else if (pattern === 'tip') {
    const grad = g.createLinearGradient(0, 0, 0, 0.52 * H);
    grad.addColorStop(0, rgba(c1, k));
    grad.addColorStop(0.55, rgba(c1, 0.72 * k));
    grad.addColorStop(1, rgba(c1, 0));
    g.fillStyle = grad;
    g.fillRect(0, 0, W, 0.56 * H);
  } else if (pattern === 'bicolor') {
    g.fillStyle = rgba(c2, k);
    g.fillRect(0, 0, W, 0.28 * H);
    g.fillStyle = rgba(c1, k);
    g.fillRect(0, 0.28 * H, W, 0.36 * H);
  } else if (pattern === 'stripe_spine') {
    const grad = g.createLinearGradient(0, 0, 0, 0.26 * H);
    grad.addColorStop(0, rgba(c1, k));
    grad.addColorStop(0.62, rgba(c1, 0.88 * k));
    grad.addColorStop(1, rgba(c1, 0));
    g.fillStyle = grad;
    g.fillRect(0, 0, W, 0.28 * H);
    const along = g.createLinearGradient(0, 0, 0, H);
    along.addColorStop(0, rgba(c1, 0.94 * k));
    along.addColorStop(0.75, rgba(c1, 0.68 * k));
    along.addColorStop(1, rgba(c1, 0.25 * k));
    g.fillStyle = along;
    g.fillRect(0.36 * W, 0, 0.28 * W, H);
  }
}

function paintSock(g, size, height, hex) {
  const end = (0.76 * height + 0.08) * size;
  const grad = g.createLinearGradient(0, 0, 0, end);
  grad.addColorStop(0, rgba(hex, 0.96));
  grad.addColorStop(0.8, rgba(hex, 0.96));
  grad.addColorStop(1, rgba(hex, 0));
  g.fillStyle = grad;
  g.fillRect(0, 0, size, end);
}

function paintCatMarkings({ headCtx, bodyCtx, tailCtx, armLCtx, armRCtx, headSize = 512, bodySize = 512, tailSize = 512, armSize = 256, skin } = {}) {
  if (!skin || !skin.markings || typeof skin.markings !== 'object') return false;
  const m = normalizeCatMarkings(skin.markings, skin);
  const patch = colour(skin.patch, '#fffdf9');
  const colours = { 1: m.color1, 2: m.color2, p: patch };
  const k = m.intensity;
  let painted = false;
  if (headCtx && FACE_LAYOUTS[m.facePattern]) {
    runLayout(headCtx, headSize, FACE_LAYOUTS[m.facePattern], colours, k, m.faceSpread);
    painted = true;
  }
  if (bodyCtx && BODY_LAYOUTS[m.bodyPattern]) {
    runLayout(bodyCtx, bodySize, BODY_LAYOUTS[m.bodyPattern], colours, k, m.faceSpread);
    if (m.bodyPattern === 'ticked_agouti') paintTicks(bodyCtx, bodySize, m.color1, k);
    painted = true;
  }
  if (tailCtx && m.tailPattern !== 'none') {
    paintTailPattern(tailCtx, tailSize, m.tailPattern, m.color1, m.tailPattern === 'bicolor' ? m.color2 || patch : m.color2, k);
    painted = true;
  }
  if (m.sockHeight > 0.01) {
    const fallback = colour(skin.paw, colour(skin.patch, '#ffffff'));
    if (armLCtx) paintSock(armLCtx, armSize, m.sockHeight, colour(skin.pawLeft, fallback));
    if (armRCtx) paintSock(armRCtx, armSize, m.sockHeight, colour(skin.pawRight, fallback));
    painted = true;
  }
  return painted;
}

export {
  VALID_FACE_PATTERNS, VALID_BODY_PATTERNS, VALID_TAIL_PATTERNS, FACE_LAYOUTS, BODY_LAYOUTS, normalizeCatMarkings,
  hasCatMarkings, paintCatMarkings, softBlob, hardEllipse, stroke,
};
