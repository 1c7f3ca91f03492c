// Draws every frame of every cursor role from the species' sprite sheet, and turns a look into the
// pack that apply_cursor_skin_frames takes.
import {
  CURSOR_CANVAS_SIZE, CURSOR_ROLES, CURSOR_ROLE_MAP, CURSOR_SPECIES_IDS, computeAdaptiveOutlineColor,
  getCursorRoleHotspot, normalizeCursorStyle,
} from './cursorRoles.js?v=1';

const SIZE = CURSOR_CANVAS_SIZE;
const RETRY_MS = 4000;
const TAU = Math.PI * 2;
const FONT = (px) => `900 ${px}px system-ui, -apple-system, sans-serif`;

const sheets = new Map();  // "style/species" -> {image, pending, failedAt}
let _shared = null;  // {work, mask, w, k}: the two canvases with their 2D contexts

const nowMs = () => (globalThis.performance ? performance.now() : Date.now());
const speciesOf = (species) => (CURSOR_SPECIES_IDS.includes(species) ? species : 'cat');

function makeCanvas(size, { element = false } = {}) {
  const makeElement = () => {
    if (typeof document === 'undefined' || !document.createElement) return null;
    const c = document.createElement('canvas');
    c.width = size;
    c.height = size;
    return c;
  };
  if (element) return makeElement() ?? makeCanvas(size);
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(size, size);
  return makeElement();
}

// The art's canvases are drawn and read back frame after frame: kept in main memory, so that neither
// step goes through a (software) GPU.
const context2d = (canvas) => canvas.getContext('2d', { willReadFrequently: true });

function sharedCanvases() {
  if (!_shared) {
    const work = makeCanvas(SIZE);
    const mask = makeCanvas(SIZE);
    const w = work && context2d(work);
    const k = mask && context2d(mask);
    if (!w || !k) throw new Error('Canvas 2D is unavailable in this environment');
    _shared = { work, mask, w, k };
  }
  return _shared;
}

function sheetUrl(style, species) {
  return new URL(`../assets/cursors/${style}/${species}.png?v=4`, import.meta.url).href;
}

function loadedImage(entry) {
  const img = entry && entry.image;
  return img && img.complete !== false && (img.naturalWidth || img.width) ? img : null;
}

function isCursorSpriteLoaded(species, style) {
  return Boolean(loadedImage(sheets.get(`${normalizeCursorStyle(style)}/${speciesOf(species)}`)));
}

function ensureCursorSpriteReady(species, styleValue) {
  const style = normalizeCursorStyle(styleValue);
  const key = `${style}/${speciesOf(species)}`;
  const entry = sheets.get(key) ?? {};
  const ready = loadedImage(entry);
  if (ready) return Promise.resolve(ready);
  if (entry.pending) return entry.pending;
  if (typeof Image !== 'function' || (entry.failedAt && nowMs() - entry.failedAt < RETRY_MS)) return Promise.resolve(null);
  const img = new Image();
  const pending = new Promise((resolve) => {
    img.onload = () => {
      sheets.set(key, { image: img });
      resolve(img);
    };
    img.onerror = () => {
      sheets.set(key, { failedAt: nowMs() });
      resolve(null);
    };
  });
  sheets.set(key, { pending });
  img.src = sheetUrl(style, speciesOf(species));
  return pending;
}

function drawCell(ctx, sheet, cell, { cx = 64, cy = 64, size = 86, sx = 1, sy = 1, rot = 0 } = {}) {
  ctx.save();
  ctx.translate(cx, cy);
  ctx.rotate(rot);
  ctx.scale(sx, sy);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(sheet, cell * SIZE, 0, SIZE, SIZE, -size / 2, -size / 2, size, size);
  ctx.restore();
}

function disc(ctx, x, y, r, fill) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, TAU);
  ctx.fillStyle = fill;
  ctx.fill();
}

function sleepLetters(ctx, x, y, t) {
  const r = (16 * t) % 16;
  const i = ((t + 0.5) % 1) * 14;
  ctx.save();
  ctx.textAlign = 'left';
  ctx.textBaseline = 'alphabetic';
  ctx.font = FONT(20);
  ctx.fillStyle = '#f5a638';
  ctx.globalAlpha = Math.max(0.35, 1 - r / 18);
  ctx.fillText('Z', x + 0.3 * r, y - r);
  ctx.font = FONT(14);
  ctx.fillStyle = '#f7be65';
  ctx.globalAlpha = Math.max(0.35, 1 - i / 16);
  ctx.fillText('z', x + 16 + 0.25 * i, y - 12 - i);
  ctx.restore();
}

function orbitDots(ctx, x, y, t, accent) {
  const colours = [[accent, 4.4], ['#f5b841', 3.4], ['#f29aa8', 3.4]];
  colours.forEach(([fill, r], k) => {
    const a = TAU * t + (k * TAU) / 3;
    disc(ctx, x + Math.cos(a) * 10, y + Math.sin(a) * 10, r, fill);
  });
}

function questionBadge(ctx, x, y, accent) {
  disc(ctx, x, y, 14, accent);
  ctx.save();
  ctx.font = FONT(19);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillStyle = '#fffdf8';
  ctx.fillText('?', x, y + 1);
  ctx.restore();
}

// n = sin(2 pi t), f = sin(4 pi t) of the frame.
function butterfly(ctx, x, y, n, f, accent) {
  ctx.save();
  ctx.translate(x, y + 2 * n);
  ctx.rotate(-0.2 + 0.12 * n);
  const flap = 0.62 + 0.38 * Math.abs(f);
  ctx.fillStyle = accent;
  for (const side of [-1, 1]) {
    ctx.save();
    ctx.scale(side * flap, 1);
    ctx.beginPath();
    ctx.ellipse(7.5, -3.5, 8, 6, -0.35, 0, TAU);
    ctx.ellipse(5.5, 4.6, 5.4, 4.2, 0.35, 0, TAU);
    ctx.fill();
    ctx.restore();
  }
  ctx.beginPath();
  ctx.ellipse(0, 0.5, 2.2, 6.2, 0, 0, TAU);
  ctx.fillStyle = '#3d3632';
  ctx.fill();
  ctx.restore();
}

function roundRect(ctx, x, y, w, h, radii) {
  const [tl, tr, br, bl] = radii;
  ctx.beginPath();
  ctx.moveTo(x + tl, y);
  ctx.lineTo(x + w - tr, y);
  ctx.quadraticCurveTo(x + w, y, x + w, y + tr);
  ctx.lineTo(x + w, y + h - br);
  ctx.quadraticCurveTo(x + w, y + h, x + w - br, y + h);
  ctx.lineTo(x + bl, y + h);
  ctx.quadraticCurveTo(x, y + h, x, y + h - bl);
  ctx.lineTo(x, y + tl);
  ctx.quadraticCurveTo(x, y, x + tl, y);
  ctx.closePath();
}

// A pencil whose tip is at (x, y), lying along `angle`; lengths are measured from the tip.
function pencil(ctx, x, y, angle, accent) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(angle);
  ctx.beginPath();
  ctx.moveTo(0, 0);
  ctx.lineTo(20, -7.5);
  ctx.lineTo(20, 7.5);
  ctx.closePath();
  ctx.fillStyle = '#fae7c8';
  ctx.fill();
  ctx.beginPath();
  ctx.moveTo(0, 0);
  ctx.lineTo(7.8, -3);
  ctx.lineTo(7.8, 3);
  ctx.closePath();
  ctx.fillStyle = '#2d2825';
  ctx.fill();
  roundRect(ctx, 18, -7.5, 44, 15, [2.5, 4.5, 4.5, 2.5]);
  ctx.fillStyle = accent;
  ctx.fill();
  roundRect(ctx, 21, -5.2, 34, 3.4, [1.7, 1.7, 1.7, 1.7]);
  ctx.fillStyle = 'rgba(255, 253, 248, 0.34)';
  ctx.fill();
  roundRect(ctx, 54, -7.8, 12, 15.6, [3.2, 3.2, 3.2, 3.2]);
  ctx.fillStyle = '#efe5d4';
  ctx.fill();
  ctx.restore();
}

function arrowhead(ctx, x, y, angle, r, fill) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(angle);
  ctx.beginPath();
  ctx.moveTo(r, 0);
  ctx.quadraticCurveTo(0.14 * r, 0.84 * r, -0.6 * r, 0.78 * r);
  ctx.quadraticCurveTo(-0.86 * r, 0, -0.6 * r, -0.78 * r);
  ctx.quadraticCurveTo(0.14 * r, -0.84 * r, r, 0);
  ctx.closePath();
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.restore();
}

const RESIZE_ANGLES = {
  horz: [0, Math.PI], vert: [-Math.PI / 2, Math.PI / 2], dgn1: [-0.75 * Math.PI, 0.25 * Math.PI],
  dgn2: [-0.25 * Math.PI, 0.75 * Math.PI], move: [0, Math.PI / 2, Math.PI, -Math.PI / 2],
};

function drawMeme(ctx, sheet, id, m, profile) {
  const { n, f, h, t, A } = m;
  const dark = Boolean(profile.isDarkFur);
  switch (id) {
    case 'pointer':
      drawCell(ctx, sheet, 7, { cx: 24, cy: 20 + 1.8 * n, size: 32, rot: -0.14 + 0.08 * n });
      drawCell(ctx, sheet, 0, { cx: 71, cy: 74 + 1.6 * n, size: 94, sx: 1 + 0.038 * n, sy: 1 - 0.038 * n, rot: 0.035 * n });
      return;
    case 'link':
      ctx.save();
      ctx.translate(42, 26);
      ctx.scale(1 + 0.1 * n, 1 + 0.1 * n);
      disc(ctx, 0, 0, 15, 'rgba(255, 224, 150, 0.65)');
      ctx.restore();
      drawCell(ctx, sheet, 7, { cx: 42, cy: 26, size: 24, rot: 0.14 * n });
      drawCell(ctx, sheet, 1, { cx: 74, cy: 76 - 5 * h, size: 90, sx: 1 - 0.035 * h, sy: 1 + 0.048 * h, rot: -0.06 + 0.06 * n });
      return;
    case 'text': {
      drawCell(ctx, sheet, 2, { cx: 87 - 1.8 * n, cy: 66 + 1.4 * n, size: 78, sx: -1, sy: 1, rot: 0.04 - 0.03 * n });
      ctx.save();
      ctx.lineCap = 'round';
      ctx.lineWidth = 6.8;
      ctx.strokeStyle = dark ? '#262321' : A;
      ctx.beginPath();
      ctx.moveTo(64, 18); ctx.lineTo(64, 110);
      ctx.moveTo(50, 18); ctx.lineTo(78, 18);
      ctx.moveTo(50, 110); ctx.lineTo(78, 110);
      ctx.stroke();
      ctx.lineWidth = 2.2;
      ctx.strokeStyle = '#fff8ee';
      ctx.beginPath();
      ctx.moveTo(64, 22); ctx.lineTo(64, 106);
      ctx.stroke();
      ctx.restore();
      return;
    }
    case 'busy':
      drawCell(ctx, sheet, 3, { cx: 60, cy: 80 + 1.4 * n, size: 96, sx: 1 + 0.045 * n, sy: 1 - 0.045 * n });
      sleepLetters(ctx, 82, 42, t);
      return;
    case 'work':
      drawCell(ctx, sheet, 7, { cx: 24, cy: 22 + 1.5 * n, size: 30, rot: -0.12 + 0.08 * n });
      drawCell(ctx, sheet, 0, { cx: 68, cy: 78 + 1.5 * n, size: 88, sx: 1 + 0.032 * n, sy: 1 - 0.032 * n });
      orbitDots(ctx, 100, 32, t, A);
      return;
    case 'help':
      drawCell(ctx, sheet, 7, { cx: 24, cy: 22 + 1.5 * n, size: 30, rot: -0.12 });
      drawCell(ctx, sheet, 4, { cx: 66, cy: 78 - 4.5 * h, size: 90, rot: 0.05 * n });
      questionBadge(ctx, 102, 34 - 4.5 * h, A);
      return;
    case 'cross':
      butterfly(ctx, 24, 22, n, f, A);
      drawCell(ctx, sheet, 4, { cx: 74, cy: 76 + 1.8 * f, size: 92, sx: 1 + 0.032 * f, sy: 1 - 0.032 * f, rot: -0.04 + 0.03 * f });
      return;
    case 'hand': {
      const c = 0.055 * n;
      const b = -Math.PI / 4 + c;
      pencil(ctx, 18, 110, b, A);
      drawCell(ctx, sheet, 6, { cx: 18 + 82 * Math.cos(b), cy: 110 + 82 * Math.sin(b), size: 62, rot: 0.75 * c });
      return;
    }
    case 'unavailable': {
      const l = 3.2 * f;
      ctx.save();
      ctx.strokeStyle = '#ee6b5e';
      ctx.lineWidth = 3.2;
      ctx.lineCap = 'round';
      for (const x of [20, 27, 101, 108]) {
        const d = x < 64 ? l : -l;
        ctx.beginPath();
        ctx.moveTo(x, 36 + d);
        ctx.lineTo(x, 54 + d);
        ctx.stroke();
      }
      ctx.restore();
      drawCell(ctx, sheet, 5, { cx: 64 + 0.55 * l, cy: 68, size: 94, rot: 0.025 * l });
      return;
    }
    case 'alternate':
      drawCell(ctx, sheet, 7, { cx: 24, cy: 22 + 1.6 * n, size: 30, rot: -0.14 + 0.08 * n });
      drawCell(ctx, sheet, 1, { cx: 72, cy: 76 - 4.5 * h, size: 90, rot: 0.1 * n });
      return;
    case 'horz': case 'vert': case 'dgn1': case 'dgn2': case 'move':
      for (const a of RESIZE_ANGLES[id]) {
        const d = 48 + 3.8 * n;
        arrowhead(ctx, 64 + Math.cos(a) * d, 64 + Math.sin(a) * d, a, 11.8, dark ? '#332f2d' : A);
      }
      drawCell(ctx, sheet, 6, { cx: 64, cy: 64, size: 74, sx: 1 + 0.032 * n, sy: 1 - 0.026 * n, rot: 0.04 * n });
      return;
    default:
      drawCell(ctx, sheet, 0, { cx: 64, cy: 66, size: 92 });
  }
}

function star(ctx, x, y, rot, fill) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(rot);
  ctx.beginPath();
  for (let k = 0; k < 16; k++) {
    const r = k % 2 === 0 ? 11 : 4.2;
    const a = (k * Math.PI) / 8;
    if (k === 0) ctx.moveTo(Math.cos(a) * r, Math.sin(a) * r);
    else ctx.lineTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  ctx.closePath();
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.restore();
}

function drawLiquid(ctx, sheet, id, m, profile) {
  const { n, f, h, t, A } = m;
  const dark = Boolean(profile.isDarkFur);
  switch (id) {
    case 'pointer':
      drawCell(ctx, sheet, 0, { cx: 60 + 0.8 * n, cy: 62 + 0.8 * n, size: 112, sx: 1 + 0.028 * n, sy: 1 - 0.028 * n, rot: 0.02 * n });
      return;
    case 'link':
      drawCell(ctx, sheet, 1, { cx: 64, cy: 64 - 3.6 * h, size: 112, sx: 1 - 0.025 * h, sy: 1 + 0.035 * h, rot: 0.04 * n });
      return;
    case 'text':
      drawCell(ctx, sheet, 2, { size: 116, sx: 1 - 0.032 * n, sy: 1 + 0.032 * n });
      return;
    case 'busy':
      drawCell(ctx, sheet, 5, { cx: 62, cy: 74 + 1.6 * n, size: 106, sx: 1 + 0.048 * n, sy: 1 - 0.045 * n });
      sleepLetters(ctx, 84, 40, t);
      return;
    case 'work':
      drawCell(ctx, sheet, 0, { cx: 58, cy: 64 + n, size: 106, sx: 1 + 0.025 * n, sy: 1 - 0.025 * n });
      orbitDots(ctx, 102, 28, t, A);
      return;
    case 'help':
      drawCell(ctx, sheet, 0, { cx: 58, cy: 64, size: 106, rot: 0.03 * n });
      questionBadge(ctx, 102, 30 - 4.5 * h, A);
      return;
    case 'cross': {
      const l = 12 + 2 * f;
      ctx.save();
      ctx.strokeStyle = dark ? '#332f2d' : A;
      ctx.lineWidth = 3.4;
      ctx.lineCap = 'round';
      ctx.beginPath();
      ctx.moveTo(64, 8); ctx.lineTo(64, 8 + l);
      ctx.moveTo(64, 120); ctx.lineTo(64, 120 - l);
      ctx.moveTo(8, 64); ctx.lineTo(8 + l, 64);
      ctx.moveTo(120, 64); ctx.lineTo(120 - l, 64);
      ctx.stroke();
      ctx.restore();
      drawCell(ctx, sheet, 7, { size: 86, sx: 1 + 0.035 * f, sy: 1 - 0.035 * f });
      return;
    }
    case 'hand':
      ctx.save();
      ctx.translate(18, 110);
      ctx.rotate(0.055 * n);
      ctx.scale(1 + 0.025 * n, 1 - 0.025 * n);
      ctx.translate(-18, -110);
      ctx.drawImage(sheet, 8 * SIZE, 0, SIZE, SIZE, 0, 0, SIZE, SIZE);
      ctx.restore();
      return;
    case 'unavailable':
      drawCell(ctx, sheet, 6, { cx: 64 + 3.4 * f, cy: 66, size: 108, rot: 0.085 * f });
      return;
    case 'alternate':
      drawCell(ctx, sheet, 0, { cx: 60, cy: 62 - 3 * h, size: 110, rot: 0.05 * n });
      star(ctx, 100, 30 - 3.5 * h, Math.PI * t, A);
      return;
    case 'horz':
      drawCell(ctx, sheet, 3, { size: 118, sx: 1 + 0.055 * n, sy: 1 - 0.032 * n });
      return;
    case 'vert':
      drawCell(ctx, sheet, 4, { size: 118, sx: 1 - 0.032 * n, sy: 1 + 0.055 * n });
      return;
    case 'dgn1':
      drawCell(ctx, sheet, 3, { size: 116, sx: 1 + 0.05 * n, sy: 1 - 0.028 * n, rot: Math.PI / 4 });
      return;
    case 'dgn2':
      drawCell(ctx, sheet, 3, { size: 116, sx: 1 + 0.05 * n, sy: 1 - 0.028 * n, rot: -Math.PI / 4 });
      return;
    case 'move':
      drawCell(ctx, sheet, 7, { size: 116, sx: 1 + 0.04 * n, sy: 1 - 0.04 * n, rot: 0.04 * n });
      return;
    default:
      drawCell(ctx, sheet, 0, { size: 112 });
  }
}

// n and f rounded to 1e-12, so that frames whose motion is the same up to rounding (sin(pi) against 0, say)
// draw from the same numbers, and so the same picture.
const settle = (v) => Math.round(v * 1e12) / 1e12 + 0;

function frameMotion(count, index) {
  const t = index / count;
  const n = settle(Math.sin(TAU * t));
  return { t, n, f: settle(Math.sin(2 * TAU * t)), h: Math.abs(n) };
}

// What each role's drawing follows besides the look: t itself (letters, dots, star), n and f, or f alone; every
// other role follows n alone (h is |n|). Frames with the same values are the same picture.
const FOLLOWS = {
  meme: { busy: 't', work: 't', cross: 'nf', unavailable: 'f' },
  liquid: { busy: 't', work: 't', alternate: 't', cross: 'f', unavailable: 'f' },
};

function motionKey(style, role, index) {
  const { n, f } = frameMotion(role.frames, index);
  const follows = FOLLOWS[style][role.id] ?? 'n';
  if (follows === 't') return `t${index}`;
  return follows === 'nf' ? `${n},${f}` : `${follows === 'f' ? f : n}`;
}

function renderCursorFrame(ctx, roleId, frameIndex, profile = {}, { styleId = 'meme', outlineMode = 'none', showHotspot = false } = {}) {
  const style = normalizeCursorStyle(styleId);
  const role = CURSOR_ROLE_MAP[roleId] ?? CURSOR_ROLE_MAP.pointer;
  const count = role.frames;
  const index = ((Math.trunc(Number(frameIndex) || 0) % count) + count) % count;
  const m = { ...frameMotion(count, index), A: profile.accent || '#f5a638' };
  const { work, mask, w, k } = sharedCanvases();
  w.setTransform(1, 0, 0, 1, 0, 0);
  w.clearRect(0, 0, SIZE, SIZE);
  const species = speciesOf(profile.species);
  const entry = sheets.get(`${style}/${species}`);
  const sheet = loadedImage(entry);
  if (sheet) {
    (style === 'liquid' ? drawLiquid : drawMeme)(w, sheet, role.id, m, profile);
  } else {
    void ensureCursorSpriteReady(species, style);
    disc(w, 64, 68, 30, profile.fur || '#141416');
  }
  const target = ctx.canvas;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, target.width, target.height);
  ctx.scale(target.width / SIZE, target.height / SIZE);
  const outline = computeAdaptiveOutlineColor(profile.fur, outlineMode);
  if (outline) {
    k.setTransform(1, 0, 0, 1, 0, 0);
    k.globalCompositeOperation = 'source-over';
    k.clearRect(0, 0, SIZE, SIZE);
    k.drawImage(work, 0, 0);
    k.globalCompositeOperation = 'source-in';
    k.fillStyle = outline;
    k.fillRect(0, 0, SIZE, SIZE);
    k.globalCompositeOperation = 'source-over';
    const offset = outlineMode === 'auto' ? 2.8 : 3.2;
    for (let i = 0; i < 12; i++) {
      const a = (i * Math.PI) / 6;
      ctx.drawImage(mask, Math.cos(a) * offset, Math.sin(a) * offset);
    }
  }
  ctx.drawImage(work, 0, 0);
  if (showHotspot) {
    const { x, y } = getCursorRoleHotspot(role.id, style);
    ctx.strokeStyle = '#ff3b30';
    ctx.lineWidth = 2.2;
    ctx.beginPath();
    ctx.moveTo(x - 7, y); ctx.lineTo(x + 7, y);
    ctx.moveTo(x, y - 7); ctx.lineTo(x, y + 7);
    ctx.stroke();
    ctx.beginPath();
    ctx.arc(x, y, 3.2, 0, TAU);
    ctx.stroke();
  }
  ctx.restore();
}

function buildCursorPackFingerprint(profile = {}, options = {}) {
  return JSON.stringify(['abstract_v3_5', normalizeCursorStyle(options.styleId), profile.skinId, profile.species,
    profile.fur, profile.patch, profile.accent, options.sizePx ?? 48, options.outlineMode ?? 'none',
    options.macClickBounce !== false, options.macOffset ?? 14]);
}

async function canvasToBase64(canvas) {
  if (typeof canvas.toDataURL === 'function') {
    const url = canvas.toDataURL('image/png');
    const comma = url.indexOf(',');
    if (url.startsWith('data:image/png') && comma > 0) return url.slice(comma + 1);
  }
  if (typeof canvas.convertToBlob === 'function') {
    const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  throw new Error('Cannot serialize cursor canvas to PNG');
}

async function generateCursorPackPayload(profile = {}, options = {}) {
  const style = normalizeCursorStyle(options.styleId ?? 'meme');
  const sizePx = options.sizePx ?? 48;
  const species = speciesOf(profile.species);
  const sheet = await ensureCursorSpriteReady(species, style);
  if (!sheet) throw new Error(`CURSOR_SPRITE_LOAD_FAILED:${style}/${species}`);
  const edge = sizePx <= 48 ? 96 : 128;
  // A canvas element where there is one: its PNG comes at once, without a round trip through a blob.
  const canvas = makeCanvas(edge, { element: true });
  const ctx = canvas && context2d(canvas);
  if (!ctx) throw new Error('Canvas 2D is unavailable in this environment');
  const roles = [];
  for (const role of CURSOR_ROLES) {
    const framesPngB64 = [];
    const drawn = new Map();  // a frame whose motion repeats an earlier one's is drawn and encoded once
    for (let i = 0; i < role.frames; i++) {
      const key = motionKey(style, role, i);
      if (!drawn.has(key)) {
        renderCursorFrame(ctx, role.id, i, profile, { styleId: style, outlineMode: options.outlineMode ?? 'none' });
        drawn.set(key, await canvasToBase64(canvas));
      }
      framesPngB64.push(drawn.get(key));
    }
    const spot = getCursorRoleHotspot(role.id, style);
    roles.push({
      id: role.id, hotspotX: Math.round((spot.x * edge) / SIZE), hotspotY: Math.round((spot.y * edge) / SIZE),
      jif: role.jif, framesPngB64,
    });
  }
  return {
    packName: profile.name || profile.skinId || 'Pawvella',
    sizePx,
    macClickBounce: options.macClickBounce !== false,
    macOffset: options.macOffset || 14,
    roles,
  };
}

export { renderCursorFrame, ensureCursorSpriteReady, isCursorSpriteLoaded, buildCursorPackFingerprint, generateCursorPackPayload };
