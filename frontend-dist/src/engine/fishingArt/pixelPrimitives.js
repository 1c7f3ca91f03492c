// Pixel drawing primitives of the fishing art: unsmoothed canvases, pixel lines, curves, ellipses, star
// crosses, glows, colour conversions, the bobber and its workshop effects.
const PRISM_ROD_COLORS = Object.freeze(['#96f2ff', '#ff9ce6', '#ffe985', '#c8a6ff']);
const ENCHANT_TIP_COLORS = Object.freeze(['#ffe799', '#d4b8ff', '#fff7d6']);
const ENCHANT_CROWN_COLORS = Object.freeze(['#8cf5ff', '#ffa6e6', '#ffe985', '#d4b8ff']);
const MAX_LINE_PIXELS = 360;

function createPixelCanvas(w, h, doc = typeof document === 'undefined' ? null : document) {
  if (!doc) return null;
  const canvas = doc.createElement('canvas');
  canvas.width = Math.max(1, Math.round(w));
  canvas.height = Math.max(1, Math.round(h));
  const ctx = canvas.getContext('2d');
  if (ctx) ctx.imageSmoothingEnabled = false;
  return { canvas, ctx };
}

function noSmoothing(ctx) {
  if (ctx) ctx.imageSmoothingEnabled = false;
}

const px = (ctx, x, y, color, size = 1) => {
  ctx.fillStyle = color;
  ctx.fillRect(Math.round(x), Math.round(y), size, size);
};

// A one-pixel line (Bresenham), at most 360 pixels long.
function pixelLine(ctx, x0, y0, x1, y1, color) {
  let x = Math.round(x0);
  let y = Math.round(y0);
  const tx = Math.round(x1);
  const ty = Math.round(y1);
  const dx = Math.abs(tx - x);
  const dy = -Math.abs(ty - y);
  const sx = x < tx ? 1 : -1;
  const sy = y < ty ? 1 : -1;
  let err = dx + dy;
  ctx.fillStyle = color;
  for (let n = 0; n <= MAX_LINE_PIXELS; n += 1) {
    ctx.fillRect(x, y, 1, 1);
    if (x === tx && y === ty) break;
    const e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

function quadPoint(x0, y0, cx, cy, x1, y1, t) {
  const u = 1 - t;
  return [u * u * x0 + 2 * u * t * cx + t * t * x1, u * u * y0 + 2 * u * t * cy + t * t * y1];
}

function pixelCurve(ctx, x0, y0, cx, cy, x1, y1, color, segments = 28) {
  let [px0, py0] = [x0, y0];
  for (let i = 1; i <= segments; i += 1) {
    const [x, y] = quadPoint(x0, y0, cx, cy, x1, y1, i / segments);
    pixelLine(ctx, px0, py0, x, y, color);
    [px0, py0] = [x, y];
  }
}

function pixelEllipse(ctx, cx, cy, rx, ry, color) {
  const dots = Math.max(16, Math.round((rx + ry) * 2.2));
  ctx.fillStyle = color;
  for (let i = 0; i < dots; i += 1) {
    const a = (i / dots) * Math.PI * 2;
    ctx.fillRect(Math.round(cx + Math.cos(a) * rx), Math.round(cy + Math.sin(a) * ry), 1, 1);
  }
}

function starCross(ctx, x, y, color, size = 1) {
  ctx.fillStyle = color;
  const cx = Math.round(x);
  const cy = Math.round(y);
  ctx.fillRect(cx, cy, 1, 1);
  for (let i = 1; i <= size; i += 1) {
    ctx.fillRect(cx - i, cy, 1, 1);
    ctx.fillRect(cx + i, cy, 1, 1);
    ctx.fillRect(cx, cy - i, 1, 1);
    ctx.fillRect(cx, cy + i, 1, 1);
  }
}

// A radial glow of two or three colour stops.
function radialGlow(ctx, x, y, r, stops) {
  if (!(r > 0)) return;
  const g = ctx.createRadialGradient(x, y, 0, x, y, r);
  const list = stops.slice(0, 3);
  list.forEach((c, i) => g.addColorStop(list.length === 1 ? 0 : i / (list.length - 1), c));
  ctx.fillStyle = g;
  ctx.fillRect(x - r, y - r, 2 * r, 2 * r);
}

function rgbToHsl(r, g, b) {
  const R = r / 255;
  const G = g / 255;
  const B = b / 255;
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h;
  if (max === R) h = (G - B) / d + (G < B ? 6 : 0);
  else if (max === G) h = (B - R) / d + 2;
  else h = (R - G) / d + 4;
  return [h * 60, s, l];
}

function hslToRgb(h, s, l) {
  const hue = ((h % 360) + 360) % 360;
  const a = s * Math.min(l, 1 - l);
  const f = (n) => {
    const k = (n + hue / 30) % 12;
    return (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))) * 255;
  };
  return [f(0), f(8), f(4)];
}

const hexToRgb = (hex) => {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(hex));
  const v = m ? parseInt(m[1], 16) : 0;
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
};

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const DEFAULT_SHINY = Object.freeze({ hueDeg: 145, satMul: 1.25, lumAdd: 0.05 });
const q4 = (v) => clamp(Math.round(v / 4) * 4, 0, 252);

// Recolours an RGBA buffer in place for the shiny variant (opaque, not near-white pixels).
function applyShinyPixelTransform(data, transform = DEFAULT_SHINY) {
  const t = { ...DEFAULT_SHINY, ...(transform && typeof transform === 'object' ? transform : {}) };
  for (let i = 0; i + 3 < data.length; i += 4) {
    if (data[i + 3] <= 128) continue;
    const r = data[i];
    const g = data[i + 1];
    const b = data[i + 2];
    if (r >= 242 && g >= 242 && b >= 242) continue;
    let [h, s, l] = rgbToHsl(r, g, b);
    if (s < 0.14 && l > 0.72) {
      h += t.hueDeg + 30;
      s = clamp(s + 0.24, 0.18, 0.45);
    } else {
      h += t.hueDeg;
      s = clamp(s * t.satMul, 0.08, 0.92);
    }
    l = clamp(l + (l < 0.35 ? t.lumAdd / 2 : t.lumAdd), 0.18, 0.94);
    let [nr, ng, nb] = hslToRgb(h, s, l);
    if (Math.max(nr, ng, nb) < 62) {
      nr = Math.max(nr, 62);
      ng = Math.max(ng, 52);
      nb = Math.max(nb, 56);
    }
    data[i] = q4(nr);
    data[i + 1] = q4(ng);
    data[i + 2] = q4(nb);
  }
  return data;
}

const SILHOUETTE_EDGE = [191, 179, 158];
const SILHOUETTE_FILL = [221, 213, 197];

// Flattens an RGBA buffer of width w into the undiscovered look: edge pixels and inside in two tones.
function applySilhouette(data, w) {
  const h = Math.floor(data.length / 4 / w);
  const solid = (x, y) => x >= 0 && y >= 0 && x < w && y < h && data[(y * w + x) * 4 + 3] > 128;
  const out = new Uint8ClampedArray(data.length);
  for (let y = 0; y < h; y += 1) {
    for (let x = 0; x < w; x += 1) {
      if (!solid(x, y)) continue;
      const edge = !solid(x - 1, y) || !solid(x + 1, y) || !solid(x, y - 1) || !solid(x, y + 1);
      const c = edge ? SILHOUETTE_EDGE : SILHOUETTE_FILL;
      const i = (y * w + x) * 4;
      out[i] = c[0];
      out[i + 1] = c[1];
      out[i + 2] = c[2];
      out[i + 3] = 255;
    }
  }
  data.set(out);
  return data;
}

// The bobber: a 1 x 7 outlined post, top and bottom in the rod's bobber colours.
function drawPixelBobber(ctx, x, y, visual = {}) {
  const bx = Math.round(x);
  const by = Math.round(y);
  ctx.fillStyle = visual.bobberOutline ?? '#4a3222';
  ctx.fillRect(bx - 1, by - 4, 3, 9);
  ctx.fillStyle = visual.bobberTop ?? '#ee6b5a';
  ctx.fillRect(bx, by - 3, 1, 4);
  ctx.fillStyle = visual.bobberBot ?? '#fffdf8';
  ctx.fillRect(bx, by + 1, 1, 3);
}

// Workshop decorations around the bobber: deep-lure halo, giant crest and bait particles.
function drawBobberEnchantments(ctx, x, y, deco, time = 0) {
  if (!deco) return;
  if (deco.bobberDeepHalo) {
    const a = 0.3 + 0.4 * deco.bobberDeepHaloStrength;
    pixelEllipse(ctx, x, y, 5, 3, `rgba(108, 200, 255, ${a.toFixed(2)})`);
    const motes = deco.deepLureLevel >= 3 ? 2 : 1;
    for (let i = 0; i < motes; i += 1) {
      const p = (time * 0.8 + i * 0.5) % 1;
      px(ctx, x - 3 + i * 6, y - 2 - p * 8, `rgba(160, 228, 255, ${(1 - p).toFixed(2)})`);
    }
  }
  if (deco.bobberGiantCrest) {
    const glint = deco.giantHookLevel >= 4 && Math.floor(time * 3) % 3 === 0;
    ctx.fillStyle = glint ? '#fff4c0' : '#f0b43c';
    ctx.fillRect(Math.round(x) - 1, Math.round(y) - 6, 3, 1);
    ctx.fillRect(Math.round(x), Math.round(y) - 7, 1, 1);
  }
  drawBaitParticles(ctx, x, y, deco.baitVisual, time);
}

function drawBaitParticles(ctx, x, y, visual, time = 0) {
  if (!visual) return;
  const colors = visual.colors ?? ['#ffffff'];
  for (let i = 0; i < 3; i += 1) {
    const c = colors[i % colors.length];
    if (visual.style === 'orbit_stars') {
      const a = time * 2.4 + (i * Math.PI * 2) / 3;
      px(ctx, x + Math.cos(a) * 6, y + Math.sin(a) * 3, c);
    } else if (visual.style === 'rising_bubbles') {
      const p = (time * 0.7 + i / 3) % 1;
      px(ctx, x - 3 + i * 3, y + 2 - p * 9, c);
    } else {
      if (Math.floor(time * 4 + i) % 3 === 0) starCross(ctx, x - 4 + i * 4, y - 5 + (i % 2) * 2, c, 1);
    }
  }
}

export {
  PRISM_ROD_COLORS, ENCHANT_TIP_COLORS, ENCHANT_CROWN_COLORS, MAX_LINE_PIXELS, SILHOUETTE_EDGE, SILHOUETTE_FILL, DEFAULT_SHINY,
  createPixelCanvas, noSmoothing, px, pixelLine, quadPoint, pixelCurve, pixelEllipse, starCross, radialGlow, rgbToHsl, hslToRgb,
  hexToRgb, applyShinyPixelTransform, applySilhouette, drawPixelBobber, drawBobberEnchantments, drawBaitParticles,
};
