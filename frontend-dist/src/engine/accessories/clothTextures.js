// Procedural cloth and knit materials: canvas textures painted per preset from a fixed hash, so the same
// colour always paints the same pixels, and repainted in place when the item is tinted.
import { hexToRgb, mixHexColors, pickHex } from '../colorUtils.js?v=5';

const CLOTH_SIZE = 512;
const KNIT_SIZE = 512;
const DEFAULT_CLOTH_HEX = '#d8433a';
const CLOTH_PRESETS = Object.freeze(['velvet', 'tweed', 'tartan', 'leather', 'gingham', 'botanical', 'silk', 'straw', 'wood', 'lace', 'brushed_metal', 'knit', 'linen']);

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const TAU = Math.PI * 2;

// A fixed integer hash of a lattice point, in [0, 1).
function hash2(x, y, seed = 0) {
  let h = (Math.imul(x | 0, 374761393) + Math.imul(y | 0, 668265263) + Math.imul(seed | 0, 1442695041)) | 0;
  h = Math.imul(h ^ (h >>> 13), 1274126177);
  h ^= h >>> 16;
  return (h >>> 0) / 4294967296;
}

// Smooth value noise on a lattice of `cell` pixels that tiles over `size`.
function valueNoise(x, y, cell, size, seed) {
  const n = size / cell;
  const gx = x / cell;
  const gy = y / cell;
  const x0 = Math.floor(gx);
  const y0 = Math.floor(gy);
  const fx = gx - x0;
  const fy = gy - y0;
  const sx = fx * fx * (3 - 2 * fx);
  const sy = fy * fy * (3 - 2 * fy);
  const w = (i, j) => hash2(((x0 + i) % n + n) % n, ((y0 + j) % n + n) % n, seed);
  const a = w(0, 0) + (w(1, 0) - w(0, 0)) * sx;
  const b = w(0, 1) + (w(1, 1) - w(0, 1)) * sx;
  return a + (b - a) * sy;
}

const rgbOf = (hex, fallback) => hexToRgb(pickHex(hex, fallback)) || hexToRgb(fallback);

// Per-pixel rules: each answers [brightness, accent weight, second accent weight] for (x, y).
const RULES = {
  linen(x, y) {
    const grain = hash2(x, y, 11) - 0.5;
    const slub = valueNoise(x, y, 64, CLOTH_SIZE, 3) - 0.5;
    const warp = x % 4 === 0 ? -0.05 : 0;
    const weft = y % 4 === 0 ? -0.045 : 0;
    return [1 + warp + weft + 0.07 * grain + 0.06 * slub, 0, 0];
  },
  velvet(x, y, o) {
    const sheen = 0.5 + 0.5 * Math.sin((TAU * (x + 0.5 * y)) / 256);
    const pile = valueNoise(x, y, 16, CLOTH_SIZE, 5) - 0.5;
    const star = o.starDust && hash2(x >> 2, y >> 2, 17) > 0.992 && (x & 3) > 0 && (y & 3) > 0 ? 1 : 0;
    return [0.9 + 0.16 * sheen * sheen + 0.06 * pile + 0.03 * (hash2(x, y, 7) - 0.5), star, 0];
  },
  tweed(x, y) {
    const column = (x >> 3) & 1;
    const diag = ((column ? x + y : x - y) % 8 + 8) % 8;
    const herring = diag < 4 ? -0.05 : 0.05;
    const fleck = hash2(x >> 1, y >> 1, 23);
    const light = fleck > 0.965 ? 0.55 : 0;
    const dark = fleck < 0.035 ? 0.45 : 0;
    return [1 + herring + 0.06 * (hash2(x, y, 29) - 0.5), light, dark];
  },
  tartan(x, y) {
    const band = (t) => {
      const p = t % 128;
      if (p < 24) return 0.5;
      if (p >= 60 && p < 66) return -0.4;
      if (p >= 100 && p < 103) return 0.9;
      return 0;
    };
    const bx = band(x);
    const by = band(y);
    const dark = Math.max(0, bx) * 0.5 + Math.max(0, by) * 0.5;
    const light = (bx < 0 ? 0.5 : 0) + (by < 0 ? 0.5 : 0);
    const twill = ((x + y) & 3) < 2 ? 0.03 : -0.03;
    return [1 + twill, light, dark];
  },
  leather(x, y) {
    const mottle = valueNoise(x, y, 32, CLOTH_SIZE, 31) - 0.5;
    const pebble = valueNoise(x, y, 8, CLOTH_SIZE, 37) - 0.5;
    return [0.96 + 0.12 * mottle + 0.07 * pebble + 0.02 * (hash2(x, y, 41) - 0.5), 0, 0];
  },
  gingham(x, y) {
    const cx = (x >> 5) & 1;
    const cy = (y >> 5) & 1;
    const weave = ((x + y) & 1) ? 0.02 : -0.02;
    if (cx && cy) return [1 + weave, 0, 0];
    if (cx || cy) return [1 + weave, 0.5, 0];
    return [1 + weave, 0.92, 0];
  },
  botanical(x, y, o) {
    const count = clamp(Math.round(o.veinCount || 7), 1, 16);
    const mid = CLOTH_SIZE / 2;
    const dx = Math.abs(x - mid);
    let d = dx;
    for (let k = 0; k < count; k += 1) {
      const y0 = ((k + 0.5) / count) * CLOTH_SIZE;
      const vy = y0 - 0.42 * dx;
      d = Math.min(d, Math.abs(y - vy) * (dx < 200 ? 1 : 4));
    }
    const vein = d < 1.6 ? 1 : d < 3.2 ? 0.45 : 0;
    const cell = valueNoise(x, y, 32, CLOTH_SIZE, 43) - 0.5;
    return [0.95 + 0.1 * cell + 0.05 * Math.exp(-d / 14), vein, 0];
  },
  silk(x, y) {
    const s = 0.5 + 0.5 * Math.sin((TAU * (0.7 * x + y)) / 256);
    return [0.92 + 0.18 * s * s * s + 0.02 * (hash2(x, y, 47) - 0.5), 0, 0];
  },
  straw(x, y) {
    const over = ((x >> 4) + (y >> 4)) & 1;
    const t = over ? (y & 15) / 16 : (x & 15) / 16;
    const strand = Math.sin(Math.PI * t);
    const gap = t < 0.08 || t > 0.92 ? -0.16 : 0;
    return [0.86 + 0.16 * strand + gap + 0.05 * (hash2(x, y, 53) - 0.5), 0, 0];
  },
  wood(x, y) {
    const t = y + 18 * Math.sin((TAU * x * 2) / CLOTH_SIZE) + 7 * Math.sin((TAU * x) / 128) + 10 * (valueNoise(x, y, 64, CLOTH_SIZE, 59) - 0.5);
    const ring = 0.5 + 0.5 * Math.sin((TAU * t) / 24);
    return [0.86 + 0.16 * ring + 0.04 * (hash2(x, y, 61) - 0.5), 0, 0];
  },
  lace(x, y) {
    const cx = (x & 31) - 15.5;
    const cy = (y & 31) - 15.5;
    const r = Math.hypot(cx, cy);
    const hole = r < 6.5 ? 0.42 : 0;
    const ring = r > 8 && r < 10.5 ? 0.08 : 0;
    const thread = ((x + y) & 15) === 0 || ((x - y) & 15) === 0 ? -0.06 : 0;
    return [1 + ring + thread, 0, hole];
  },
  brushed_metal(x, y) {
    const streak = valueNoise(x * 0.125, y, 4, CLOTH_SIZE, 67) - 0.5;
    const band = 0.5 + 0.5 * Math.sin((TAU * y * 3) / CLOTH_SIZE);
    return [0.84 + 0.2 * band + 0.16 * streak + 0.04 * (hash2(x, y, 71) - 0.5), 0, 0];
  },
  knit(x, y) {
    return [knitStitch(x, y), 0, 0];
  },
};

// Brightness of a knitted V stitch at a pixel (columns of 16 px, rows of 12 px).
function knitStitch(x, y) {
  const u = (x & 15) / 16;
  const v = (y % 12) / 12;
  const arm = Math.abs(u - 0.5) * 2;
  const d = Math.abs(v - (1 - arm) * 0.5 - 0.25);
  const loop = Math.exp(-(d * d) / 0.03);
  const groove = u < 0.06 || u > 0.94 ? -0.14 : 0;
  return 0.82 + 0.22 * loop + groove + 0.04 * (hash2(x, y, 73) - 0.5);
}

function makeCanvas(size) {
  if (typeof document === 'undefined' || !document.createElement) return null;
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  return canvas;
}

function writePixels(canvas, size, fill) {
  const g = canvas.getContext('2d');
  if (!g) return;
  const img = g.createImageData(size, size);
  const d = img.data;
  const px = [0, 0, 0];
  let i = 0;
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      fill(x, y, px);
      d[i] = px[0];
      d[i + 1] = px[1];
      d[i + 2] = px[2];
      d[i + 3] = 255;
      i += 4;
    }
  }
  g.putImageData(img, 0, 0);
}

const mixC = (a, b, t) => a + (b - a) * t;

// Paints the cloth preset in `hex` into the canvas (accents from the options).
function paintCloth(canvas, preset, hex, o) {
  const rule = Object.prototype.hasOwnProperty.call(RULES, preset) ? RULES[preset] : RULES.linen;
  const base = rgbOf(hex, DEFAULT_CLOTH_HEX);
  const baseHex = pickHex(hex, DEFAULT_CLOTH_HEX);
  const a1 = rgbOf(o.accentHex || o.veinHex || (preset === 'velvet' ? '#f6c344' : mixHexColors(baseHex, '#ffffff', 0.55)), '#ffffff');
  const a2 = rgbOf(o.accent2Hex || (preset === 'gingham' ? '#fffaf2' : mixHexColors(baseHex, '#0c0b0a', 0.55)), '#000000');
  writePixels(canvas, CLOTH_SIZE, (x, y, px) => {
    const [k, w1, w2] = rule(x, y, o);
    let r = base.r * k;
    let g = base.g * k;
    let b = base.b * k;
    if (w1 > 0) { r = mixC(r, a1.r, w1); g = mixC(g, a1.g, w1); b = mixC(b, a1.b, w1); }
    if (w2 > 0) { r = mixC(r, a2.r, w2); g = mixC(g, a2.g, w2); b = mixC(b, a2.b, w2); }
    px[0] = r; px[1] = g; px[2] = b;
  });
}

function canvasTexture(THREE, canvas, rx, ry) {
  const tex = new THREE.CanvasTexture(canvas);
  tex.wrapS = THREE.RepeatWrapping;
  tex.wrapT = THREE.RepeatWrapping;
  tex.repeat.set(rx, ry);
  return tex;
}

function basicMaterial(THREE, map, hex, { doubleSide = false, transparent = false, opacity = 1, depthWrite } = {}) {
  return new THREE.MeshBasicMaterial({
    map, color: map ? '#ffffff' : hex, side: doubleSide ? THREE.DoubleSide : THREE.FrontSide, transparent, opacity,
    depthWrite: depthWrite === undefined ? !transparent : depthWrite,
  });
}

function markTint(material, tintRole, hex) {
  if (tintRole && tintRole !== 'none') {
    material.userData.tintRole = tintRole;
    material.userData.origHex = hex;
  }
}

// A basic material with a 512 × 512 canvas texture of the preset, repeated 2 × 2 unless told otherwise.
function createProceduralClothMaterial(preset = 'linen', color = DEFAULT_CLOTH_HEX, options = {}) {
  const THREE = globalThis.THREE;
  const hex = pickHex(color, DEFAULT_CLOTH_HEX);
  const o = { ...options };
  const canvas = makeCanvas(CLOTH_SIZE);
  if (canvas) paintCloth(canvas, preset, hex, o);
  const map = canvas ? canvasTexture(THREE, canvas, o.repeatX ?? 2, o.repeatY ?? 2) : null;
  const mat = basicMaterial(THREE, map, hex, o);
  mat.name = `cloth_${preset}`;
  Object.assign(mat.userData, { isProceduralCloth: true, clothPreset: preset, clothOptions: o, clothHex: hex });
  mat.userData.repaint = (next) => {
    const h = pickHex(next, hex);
    mat.userData.clothHex = h;
    if (canvas && map) {
      paintCloth(canvas, preset, h, o);
      map.needsUpdate = true;
    } else {
      mat.color.set(h);
    }
  };
  markTint(mat, o.tintRole || 'primary', hex);
  return mat;
}

// Stripe rows of the knit: explicit rows, else `count` stripes of `duty` per canvas, straight or slanted.
function knitStripeAt(x, y, o) {
  if (Array.isArray(o.stripeYs) && o.stripeYs.length) {
    const h = o.stripeHeight || 20;
    for (const y0 of o.stripeYs) if (y >= y0 && y < y0 + h) return true;
  } else if ((o.stripeCount || 0) > 0) {
    const count = Math.max(1, Math.round(o.stripeCount));
    const period = KNIT_SIZE / count;
    const duty = clamp(o.stripeDuty ?? 0.4, 0.15, 0.85);
    const slant = o.stripePattern === 'diagonal' ? (o.stripeSlant ?? 0.25) : 0;
    const t = (((y + (o.stripeOffsetY || 0) + slant * x) % period) + period) % period;
    if (t < duty * period) return true;
  }
  if (Array.isArray(o.stripeBands)) {
    for (const [y0, h] of o.stripeBands) if (y >= y0 && y < y0 + h) return true;
  }
  if (Array.isArray(o.trimBands)) {
    for (const [y0, h] of o.trimBands) if (y >= y0 && y < y0 + h) return true;
  }
  return false;
}

function paintKnit(canvas, hex, o) {
  const base = rgbOf(hex, DEFAULT_CLOTH_HEX);
  const stripe = rgbOf(o.stripeHex || o.stripeColor, '#f8f5ec');
  writePixels(canvas, KNIT_SIZE, (x, y, px) => {
    const k = knitStitch(x, y);
    const c = knitStripeAt(x, y, o) ? stripe : base;
    px[0] = c.r * k; px[1] = c.g * k; px[2] = c.b * k;
  });
}

// A basic material with a knitted 512 × 512 canvas texture in the colour with stripes.
function createKnitScarfMaterial(color = DEFAULT_CLOTH_HEX, options = {}) {
  const THREE = globalThis.THREE;
  const hex = pickHex(color, DEFAULT_CLOTH_HEX);
  const o = { ...options };
  const canvas = makeCanvas(KNIT_SIZE);
  if (canvas) paintKnit(canvas, hex, o);
  const map = canvas ? canvasTexture(THREE, canvas, o.repeatX ?? 1, o.repeatY ?? 1) : null;
  const mat = basicMaterial(THREE, map, hex, o);
  mat.name = 'knitScarf';
  Object.assign(mat.userData, { isKnitMaterial: true, knitOptions: o, clothHex: hex });
  mat.userData.repaint = (next) => {
    const h = pickHex(next, DEFAULT_CLOTH_HEX);
    mat.userData.clothHex = h;
    if (canvas && map) {
      paintKnit(canvas, h, o);
      map.needsUpdate = true;
    } else {
      mat.color.set(h);
    }
  };
  markTint(mat, o.tintRole || 'primary', hex);
  return mat;
}

function updateKnitScarfMaterial(material, color) {
  if (!material || !material.userData || typeof material.userData.repaint !== 'function') return;
  material.userData.repaint(pickHex(color, DEFAULT_CLOTH_HEX));
}

// A 128 × 128 repeating knit (diagonal lines and dots) for the chinchilla's knitted parts.
function makeChinchillaKnitTexture(base, stripe, dot, dotAlpha = 0.48) {
  const THREE = globalThis.THREE;
  const canvas = makeCanvas(128);
  if (!canvas || !THREE) return null;
  const b = rgbOf(base, '#c4844f');
  const s = rgbOf(stripe, '#f6e7cf');
  const d = rgbOf(dot, '#7d5336');
  writePixels(canvas, 128, (x, y, px) => {
    const line = ((x + y) & 15) < 3 ? 0.6 : 0;
    const cx = (x & 31) - 16;
    const cy = (y & 31) - 16;
    const isDot = cx * cx + cy * cy < 9 ? dotAlpha : 0;
    const k = 0.92 + 0.08 * (hash2(x, y, 79) - 0.5);
    let r = b.r * k; let g = b.g * k; let bl = b.b * k;
    r = mixC(r, s.r, line); g = mixC(g, s.g, line); bl = mixC(bl, s.b, line);
    r = mixC(r, d.r, isDot); g = mixC(g, d.g, isDot); bl = mixC(bl, d.b, isDot);
    px[0] = r; px[1] = g; px[2] = bl;
  });
  return canvasTexture(THREE, canvas, 3, 2);
}

export {
  CLOTH_PRESETS, CLOTH_SIZE, KNIT_SIZE, DEFAULT_CLOTH_HEX, hash2, valueNoise, createProceduralClothMaterial,
  createKnitScarfMaterial, updateKnitScarfMaterial, makeChinchillaKnitTexture, knitStripeAt, makeCanvas, writePixels,
};
