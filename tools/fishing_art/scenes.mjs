// The lakeside and aquarium backgrounds, painted by code with a fixed seed into RGBA pixel buffers.
import { hexToRgb } from './color.mjs';

const BAYER = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5];

function canvas(w, h) {
  const data = new Uint8Array(w * h * 4);
  const set = (x, y, rgb, a = 255) => {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const i = (Math.floor(y) * w + Math.floor(x)) * 4;
    data[i] = rgb[0];
    data[i + 1] = rgb[1];
    data[i + 2] = rgb[2];
    data[i + 3] = a;
  };
  return { w, h, data, set };
}

// Vertical colour bands with ordered dithering between neighbours.
function gradient(c, y0, y1, stops, xFrom = 0, xTo = c.w) {
  const cols = stops.map(hexToRgb);
  for (let y = y0; y < y1; y += 1) {
    const t = ((y - y0) / Math.max(1, y1 - y0 - 1)) * (cols.length - 1);
    const i = Math.min(cols.length - 2, Math.floor(t));
    const f = t - i;
    for (let x = xFrom; x < xTo; x += 1) c.set(x, y, f * 16 > BAYER[(y % 4) * 4 + (x % 4)] ? cols[i + 1] : cols[i]);
  }
}

const LAKE_TIMES = {
  day: { sky: ['#a8d8ea', '#cfe8ee', '#e7efe6'], hills: '#9cc2a8', hills2: '#7fae92', water: ['#8ccad2', '#6fb2c2', '#4e93a8'], streak: '#d8f2f2',
    grass: '#8cbf6a', grassDark: '#6a9c52', earth: '#a8845a', plank: '#c89a62', plankDark: '#8a6236', post: '#6a4a2a', sun: '#fff4c8', lamp: '#f2d890' },
  sunset: { sky: ['#e8907a', '#f2b08e', '#f5c7a8'], hills: '#b0788a', hills2: '#8e6078', water: ['#e0a4a0', '#b88298', '#7a6a9a'], streak: '#ffd8b0',
    grass: '#9a9a5a', grassDark: '#76784a', earth: '#96684a', plank: '#b47e56', plankDark: '#784a30', post: '#5a3a26', sun: '#ffe0a0', lamp: '#ffc870' },
  night: { sky: ['#1e2a4a', '#2c3a66', '#3d4f80'], hills: '#2a3a5a', hills2: '#1f2c48', water: ['#34467a', '#263660', '#182444'], streak: '#8ea4d8',
    grass: '#2e4a3e', grassDark: '#223a30', earth: '#3a3030', plank: '#5a4a44', plankDark: '#3a2e2a', post: '#2a2020', sun: '#f2f0d8', lamp: '#ffd878' },
};

function drawLakeside(time, rng) {
  const p = LAKE_TIMES[time];
  const c = canvas(180, 124);
  gradient(c, 0, 62, p.sky);
  const sunX = time === 'night' ? 148 : time === 'sunset' ? 120 : 150;
  const sunY = time === 'sunset' ? 44 : 18;
  for (let y = -6; y <= 6; y += 1) for (let x = -6; x <= 6; x += 1) if (x * x + y * y <= 30) c.set(sunX + x, sunY + y, hexToRgb(p.sun));
  if (time === 'night') for (let y = -6; y <= 6; y += 1) for (let x = -6; x <= 6; x += 1) if ((x + 3) ** 2 + (y - 1) ** 2 <= 24) c.set(sunX + x, sunY + y, hexToRgb(p.sky[0]));
  for (let i = 0; i < 4; i += 1) {
    const cx = 10 + i * 44 + Math.floor(rng() * 20);
    const cy = 12 + Math.floor(rng() * 16);
    const cloud = time === 'night' ? '#3a4c78' : time === 'sunset' ? '#ffe2cc' : '#ffffff';
    for (let x = -9; x <= 9; x += 1) for (let y = -2; y <= 2; y += 1) if (x * x / 81 + y * y / 5 <= 1) c.set(cx + x, cy + y, hexToRgb(cloud));
  }
  for (let x = 0; x < 180; x += 1) {
    const far = 46 + Math.round(4 * Math.sin(x / 17) + 3 * Math.sin(x / 7.3 + 1));
    const near = 53 + Math.round(3 * Math.sin(x / 11 + 2) + 2 * Math.sin(x / 5.1));
    for (let y = far; y < 62; y += 1) c.set(x, y, hexToRgb(y >= near ? p.hills2 : p.hills));
  }
  gradient(c, 60, 124, p.water);
  for (let i = 0; i < 26; i += 1) {
    const y = 64 + Math.floor(rng() * 58);
    const x = Math.floor(rng() * 176);
    const len = 3 + Math.floor(rng() * 8);
    for (let k = 0; k < len; k += 1) c.set(x + k, y, hexToRgb(p.streak));
  }
  // The bank: a grassy slope from the left edge down to the dock.
  for (let x = 0; x < 104; x += 1) {
    const top = x < 60 ? 66 + Math.round(x * 0.22) : 79 + Math.round((x - 60) * 1.1);
    for (let y = top; y < 124; y += 1) {
      const depth = y - top;
      c.set(x, y, hexToRgb(depth < 2 ? p.grass : depth < 5 ? p.grassDark : p.earth));
    }
    if (rng() < 0.35) c.set(x, top - 1, hexToRgb(p.grassDark));
  }
  // The dock: planks out to the water with posts underneath.
  for (let x = 70; x < 122; x += 1) {
    for (let y = 84; y < 88; y += 1) c.set(x, y, hexToRgb((x - 70) % 6 === 0 ? p.plankDark : p.plank));
    c.set(x, 88, hexToRgb(p.plankDark));
  }
  for (const px of [74, 96, 118]) for (let y = 89; y < 98; y += 1) c.set(px, y, hexToRgb(p.post)), c.set(px + 1, y, hexToRgb(p.post));
  // The lantern post at (25, 72).
  for (let y = 72; y < 84; y += 1) c.set(25, y, hexToRgb(p.post));
  for (let y = 68; y < 73; y += 1) for (let x = 23; x < 28; x += 1) c.set(x, y, hexToRgb(x === 23 || x === 27 || y === 68 ? p.post : p.lamp));
  for (let i = 0; i < 18; i += 1) {
    const x = Math.floor(rng() * 60);
    const y = 80 + Math.floor(rng() * 40);
    c.set(x, y, hexToRgb(p.grassDark));
    c.set(x, y - 1, hexToRgb(p.grass));
  }
  return c;
}

function drawTank(theme, rng) {
  const c = canvas(240, 150);
  gradient(c, 0, 126, [theme.waterTop, theme.waterMid, theme.waterBottom]);
  for (let x = 0; x < 240; x += 1) {
    const back = 96 + Math.round(6 * Math.sin(x / 23 + 1) + 3 * Math.sin(x / 9));
    for (let y = back; y < 126; y += 1) c.set(x, y, hexToRgb((x * 3 + y * 5) % 11 === 0 ? theme.plantA : theme.waterBottom));
  }
  for (let i = 0; i < 16; i += 1) {
    const x = 6 + Math.floor(rng() * 228);
    const h = 14 + Math.floor(rng() * 26);
    const col = hexToRgb(i % 2 ? theme.plantA : theme.plantB);
    for (let k = 0; k < h; k += 1) c.set(x + Math.round(2 * Math.sin(k / 4 + i)), 126 - k, col);
  }
  gradient(c, 120, 150, [theme.sandTop, theme.sandBottom]);
  for (let x = 0; x < 240; x += 1) {
    const top = 120 + Math.round(2 * Math.sin(x / 13) + Math.sin(x / 5));
    for (let y = 118; y < top; y += 1) c.set(x, y, hexToRgb(theme.waterBottom));
  }
  for (let i = 0; i < 60; i += 1) {
    const x = Math.floor(rng() * 240);
    const y = 124 + Math.floor(rng() * 24);
    const col = hexToRgb(i % 3 ? theme.pebbleA : theme.pebbleB);
    c.set(x, y, col);
    c.set(x + 1, y, col);
    if (i % 4 === 0) c.set(x, y - 1, col);
  }
  for (const [cx, w, h] of [[40, 18, 9], [176, 24, 12]]) {
    for (let y = 0; y < h; y += 1) for (let x = -w; x <= w; x += 1) if (x * x / (w * w) + y * y / (h * h) <= 1) c.set(cx + x, 126 - y, hexToRgb(y > h * 0.6 ? theme.pebbleB : theme.pebbleA));
  }
  return c;
}

export { drawLakeside, drawTank, LAKE_TIMES };
