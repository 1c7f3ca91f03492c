// The four kitchens (180 × 124) and the two rhythm stage backdrops (225 × 155), painted into palette
// indices with a fixed seed.
import { indexed } from './indexed.mjs';

const KITCHENS = {
  izakaya: ['#3a2418', '#5c3823', '#7a4a2c', '#a8703e', '#d6a266', '#f2d8a8', '#c8343a', '#fff0c8', '#2a1a12', '#8a5a34', '#4a7a3c', '#e05b36'],
  sakura_teahouse: ['#6a4a5a', '#b88aa0', '#e6b8c8', '#f6dce4', '#fff4f6', '#c8e0b0', '#e68aa2', '#fffaf0', '#4a3440', '#9a7a6a', '#7aa05a', '#f2a0b8'],
  imperial_palace: ['#2a1010', '#5a1a1a', '#8a2a22', '#b8402a', '#d69a28', '#f4d890', '#c8343a', '#fff4c8', '#1a0a0a', '#6a4a2a', '#3a6a5a', '#f2c04c'],
  night_market: ['#0e1024', '#1c2048', '#2c3470', '#48508e', '#7a6aa8', '#f2c870', '#e0504a', '#fff0b0', '#080814', '#3a2a48', '#2aa08a', '#ff8a4a'],
};
// roles of a kitchen palette: 1 dark, 2 wall, 3 wall light, 4 wood, 5 wood light, 6 light, 7 accent, 8 lamp,
// 9 deepest, 10 counter, 11 plant, 12 flame
const K = { dark: 1, wall: 2, wallLight: 3, wood: 4, woodLight: 5, light: 6, accent: 7, lamp: 8, deep: 9, counter: 10, plant: 11, flame: 12 };

function kitchen(id, rng) {
  const c = indexed(180, 124, [null, ...KITCHENS[id]], { clear: false });
  c.gradient(0, 60, [K.wall, K.wallLight, K.wall]);
  // window or noren with the theme's accent
  if (id === 'night_market') {
    for (let i = 0; i < 40; i += 1) c.set(Math.floor(rng() * 180), Math.floor(rng() * 40), K.lamp);
    for (let x = 0; x < 180; x += 1) {
      const roof = 30 + Math.round(6 * Math.sin(x / 13));
      for (let y = roof; y < 60; y += 1) c.set(x, y, y < roof + 2 ? K.woodLight : K.dark);
    }
    for (let i = 0; i < 9; i += 1) { c.ellipse(10 + i * 20, 34 + (i % 2) * 3, 4, 5, i % 3 === 0 ? K.accent : K.flame); c.rect(9 + i * 20, 28, 2, 2, K.deep); }
  } else {
    c.rect(14, 8, 52, 34, K.deep);
    c.rect(16, 10, 48, 30, id === 'sakura_teahouse' ? K.light : K.wallLight);
    for (let x = 16; x < 64; x += 12) c.rect(x, 10, 1, 30, K.wood);
    c.rect(16, 24, 48, 1, K.wood);
    if (id === 'sakura_teahouse') for (let i = 0; i < 24; i += 1) c.ellipse(18 + rng() * 44, 12 + rng() * 26, 1.4, 1.2, K.flame);
    c.rect(84, 4, 76, 14, K.accent);
    for (let x = 88; x < 160; x += 12) c.rect(x, 18, 8, 10, K.accent);
    c.rect(84, 4, 76, 2, K.deep);
    for (const lx of [76, 168]) { c.rect(lx, 14, 1, 6, K.deep); c.ellipse(lx, 24, 4, 5, K.lamp); c.rect(lx - 2, 29, 5, 1, K.deep); }
  }
  // shelves with jars
  c.rect(96, 36, 70, 2, K.wood);
  for (let i = 0; i < 7; i += 1) c.rect(99 + i * 9, 29 + (i % 2), 5, 7 - (i % 2), [K.counter, K.plant, K.accent, K.woodLight][i % 4]);
  // counter and floor
  c.gradient(60, 92, [K.wood, K.woodLight, K.wood]);
  for (let x = 0; x < 180; x += 18) c.rect(x, 60, 1, 32, K.dark);
  c.rect(0, 60, 180, 2, K.deep);
  c.gradient(92, 124, [K.counter, K.dark, K.deep]);
  // stove block under the wok area (x 56..174, y 47..88)
  c.rect(62, 76, 100, 14, K.dark);
  c.rect(64, 78, 96, 2, K.deep);
  for (let i = 0; i < 5; i += 1) c.rect(96 + i * 6, 80, 3, 5, K.flame);
  // a plant pot on the left
  c.rect(6, 70, 12, 10, K.wood);
  for (let i = 0; i < 10; i += 1) c.ellipse(8 + rng() * 8, 58 + rng() * 12, 2.4, 1.6, K.plant);
  return c;
}

const STAGES = {
  sunny_rooftop: ['#8ccaf0', '#bfe2f7', '#eaf6fb', '#ffffff', '#f5d37a', '#6a8aa8', '#4a6a88', '#c8d8e0', '#e28a5a', '#7ab85a', '#3a4a5a', '#ffb86a'],
  cyber_neon: ['#0a0618', '#1a0e3a', '#2e1a5e', '#4a2a8e', '#c06cff', '#ff4ecd', '#38e8ff', '#1a1a2e', '#2a2a48', '#ffe84a', '#12101e', '#7a4aff'],
};

function stage(id, rng) {
  const c = indexed(225, 155, [null, ...STAGES[id]], { clear: false });
  if (id === 'sunny_rooftop') {
    c.gradient(0, 96, [1, 2, 3]);
    c.ellipse(190, 26, 12, 12, 5);
    for (let i = 0; i < 5; i += 1) {
      const cx = 20 + i * 46 + rng() * 14;
      const cy = 14 + rng() * 30;
      c.ellipse(cx, cy, 12, 4, 4);
      c.ellipse(cx + 6, cy - 3, 7, 4, 4);
    }
    for (let x = 0; x < 225; x += 1) {
      const h = 60 + Math.round(10 * Math.sin(x / 9) * Math.sin(x / 23) + (x % 37 < 18 ? 8 : 0));
      for (let y = h; y < 100; y += 1) c.set(x, y, (x + y) % 11 === 0 && y > h + 3 ? 8 : y < h + 2 ? 6 : 7);
    }
    c.gradient(100, 155, [8, 11, 6]);
    for (let x = 0; x < 225; x += 8) c.rect(x, 100, 1, 55, 7);
    for (let i = 0; i < 6; i += 1) { c.rect(4 + i * 40, 92, 2, 10, 11); c.ellipse(5 + i * 40, 88, 5, 4, 10); }
    for (let x = 0; x < 225; x += 1) if (x % 14 < 7) c.set(x, 30 + Math.round(4 * Math.sin(x / 20)), 12);
  } else {
    c.gradient(0, 110, [1, 2, 3, 2]);
    for (let i = 0; i < 60; i += 1) c.set(Math.floor(rng() * 225), Math.floor(rng() * 70), i % 3 === 0 ? 7 : 10);
    for (let x = 0; x < 225; x += 1) {
      const h = 50 + ((x * 7) % 23) + (x % 31 < 12 ? -12 : 0);
      for (let y = h; y < 110; y += 1) c.set(x, y, (y % 6 === 0 && x % 5 < 2) ? ((x + y) % 3 === 0 ? 6 : 7) : 9);
    }
    c.gradient(110, 155, [8, 11, 1]);
    for (let x = -60; x < 300; x += 22) for (let y = 110; y < 155; y += 1) c.set(x + (y - 110) * ((x - 112) / 45), y, 5);
    for (let x = 0; x < 225; x += 1) c.set(x, 110, 6);
    c.rect(70, 8, 86, 12, 8);
    for (let x = 74; x < 152; x += 7) c.rect(x, 11, 4, 6, x % 14 < 7 ? 6 : 5);
  }
  return c;
}

export { KITCHENS, STAGES, kitchen, stage };
