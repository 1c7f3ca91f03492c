// Makes the shelf's 16 pocket images (8 animals, back and front) as pixel art from the grids drawn
// below: frontend-dist/src/assets/shelf-pockets/<animal>/{back,front}.png. Run: node tools/shelf_pockets/generate.mjs
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';

const W = 24;
const H = 30;
const SCALE = 4;
const OUT_DIR = fileURLToPath(new URL('../../frontend-dist/src/assets/shelf-pockets/', import.meta.url));

// Colours by role: o outline, b body, d back (shade), l belly, e eye, n nose, c cheek, x extra.
const ANIMALS = {
  cat: { o: '#17151c', b: '#2d2a35', d: '#1f1d26', l: '#3b3746', e: '#f2c14e', n: '#c97a16', c: '#5a4a66', x: '#c97a16', ears: 'pointy' },
  spider: { o: '#141218', b: '#2a2630', d: '#1c1a21', l: '#36313d', e: '#d9485f', n: '#6d5e7a', c: '#4a4052', x: '#6d5e7a', ears: 'legs' },
  frog: { o: '#2e5a26', b: '#6fb35c', d: '#4f9141', l: '#b8dea6', e: '#1d1d1d', n: '#2e5a26', c: '#f19c8f', x: '#ffffff', ears: 'bumps' },
  capybara: { o: '#5b3b20', b: '#a87143', d: '#8a5a33', l: '#c99566', e: '#2a1a0e', n: '#4a2f19', c: '#d9a37a', x: '#6f4a2a', ears: 'round' },
  corgi: { o: '#6b3a12', b: '#d28436', d: '#b06a24', l: '#fbefdc', e: '#2a1a0e', n: '#2a1a0e', c: '#f3a99a', x: '#fbefdc', ears: 'tall' },
  hamster: { o: '#7a4b16', b: '#d49042', d: '#b7772f', l: '#fbf3e4', e: '#2a1a0e', n: '#e58c8c', c: '#f3b2a4', x: '#fbf3e4', ears: 'round' },
  chinchilla: { o: '#4a4038', b: '#8c7d6e', d: '#726558', l: '#d9cfc3', e: '#1d1a17', n: '#d99a9a', c: '#c7a8a0', x: '#b9ab9c', ears: 'big' },
  sheep: { o: '#8a6a73', b: '#fbf6f1', d: '#e9e0d8', l: '#fffdfb', e: '#3a2a2e', n: '#c78c9c', c: '#f4c3cf', x: '#5b4a4e', ears: 'fluff' },
};
const ANIMAL_IDS = ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep'];

function grid() {
  return Array.from({ length: H }, () => new Array(W).fill(null));
}
function put(g, x, y, role) {
  if (x >= 0 && x < W && y >= 0 && y < H) g[y][x] = role;
}
function fillRect(g, x0, y0, x1, y1, role) {
  for (let y = y0; y <= y1; y += 1) for (let x = x0; x <= x1; x += 1) put(g, x, y, role);
}
function fillDisc(g, cx, cy, r, role) {
  for (let y = Math.floor(cy - r); y <= Math.ceil(cy + r); y += 1) {
    for (let x = Math.floor(cx - r); x <= Math.ceil(cx + r); x += 1) {
      if ((x - cx) ** 2 + (y - cy) ** 2 <= r * r + 0.25) put(g, x, y, role);
    }
  }
}
// A bag from row `top` down with rounded lower corners, outlined.
function bag(g, top, role) {
  for (let y = top; y < H; y += 1) {
    const inset = y >= H - 2 ? 2 + (y - (H - 2)) : 0;
    for (let x = 1 + inset; x <= W - 2 - inset; x += 1) {
      const edge = y === top || y === H - 1 || x === 1 + inset || x === W - 2 - inset;
      put(g, x, y, edge ? 'o' : role);
    }
  }
}
function outlineShape(g, role) {
  const copy = g.map((row) => row.slice());
  for (let y = 0; y < H; y += 1) {
    for (let x = 0; x < W; x += 1) {
      if (copy[y][x] !== role) continue;
      const near = [[1, 0], [-1, 0], [0, 1], [0, -1]].some(([dx, dy]) => {
        const v = copy[y + dy]?.[x + dx];
        return v === null || v === undefined;
      });
      if (near) g[y][x] = 'o';
    }
  }
}

function ears(g, kind) {
  switch (kind) {
    case 'pointy':
      for (let i = 0; i < 6; i += 1) {
        fillRect(g, 2 + Math.floor(i / 2), 6 - i, 9 - Math.ceil(i * 0.9), 6 - i, 'b');
        fillRect(g, 14 + Math.ceil(i * 0.9), 6 - i, 21 - Math.floor(i / 2), 6 - i, 'b');
      }
      fillRect(g, 4, 4, 5, 5, 'x');
      fillRect(g, 18, 4, 19, 5, 'x');
      break;
    case 'tall':
      for (let i = 0; i < 7; i += 1) { fillRect(g, 3 + Math.floor(i / 2), 6 - i, 8 - Math.ceil(i / 2), 6 - i, 'b'); fillRect(g, 15 + Math.floor(i / 2), 6 - i, 20 - Math.ceil(i / 2), 6 - i, 'b'); }
      fillRect(g, 5, 3, 6, 5, 'c');
      fillRect(g, 17, 3, 18, 5, 'c');
      break;
    case 'round':
      fillDisc(g, 5.5, 5.5, 2.2, 'b');
      fillDisc(g, 17.5, 5.5, 2.2, 'b');
      break;
    case 'big':
      fillDisc(g, 5, 4.5, 3.6, 'b');
      fillDisc(g, 18, 4.5, 3.6, 'b');
      fillDisc(g, 5, 4.5, 1.8, 'c');
      fillDisc(g, 18, 4.5, 1.8, 'c');
      break;
    case 'bumps':
      break;
    case 'legs':
      for (let i = 0; i < 4; i += 1) {
        const y = 8 + i * 4;
        for (let k = 0; k < 3; k += 1) { put(g, 0, y + k, 'o'); put(g, W - 1, y + k, 'o'); }
      }
      break;
    case 'fluff':
      for (let x = 2; x < W - 2; x += 3) fillDisc(g, x + 0.5, 6.5, 1.8, 'b');
      break;
    default:
      break;
  }
}

function backGrid(animal) {
  const g = grid();
  ears(g, animal.ears);
  outlineShape(g, 'b');
  bag(g, 6, 'd');
  fillRect(g, 3, 8, W - 4, 9, 'b');  // the inner rim
  return g;
}

function frontGrid(animal, id) {
  const g = grid();
  const top = 13;
  if (animal.ears === 'bumps') {
    fillDisc(g, 6.5, 12.5, 3, 'b');
    fillDisc(g, 16.5, 12.5, 3, 'b');
    outlineShape(g, 'b');
  }
  if (animal.ears === 'fluff') for (let x = 2; x < W - 2; x += 3) fillDisc(g, x + 0.5, top, 1.6, 'b');
  bag(g, top, 'b');
  fillDisc(g, 11.5, 25.5, 5.2, 'l');
  bag(g, top, null);  // re-draw the outline over the belly
  for (let y = top + 1; y < H - 1; y += 1) for (let x = 2; x < W - 2; x += 1) if (g[y][x] === null) g[y][x] = 'b';
  fillDisc(g, 11.5, 25.5, 5.2, 'l');
  const eyeY = animal.ears === 'bumps' ? 12 : 18;
  if (id === 'spider') {
    for (const x of [6, 9, 14, 17]) put(g, x, eyeY, 'e');
    for (const x of [8, 15]) fillRect(g, x, eyeY + 1, x + 1, eyeY + 2, 'e');
  } else {
    fillRect(g, 6, eyeY, 7, eyeY + 1, 'e');
    fillRect(g, 16, eyeY, 17, eyeY + 1, 'e');
    put(g, 6, eyeY, 'x');
    put(g, 16, eyeY, 'x');
  }
  fillRect(g, 11, 21, 12, 21, 'n');
  put(g, 10, 22, 'o');
  put(g, 13, 22, 'o');
  fillRect(g, 4, 21, 5, 21, 'c');
  fillRect(g, 18, 21, 19, 21, 'c');
  if (id === 'sheep') fillRect(g, 8, 16, 15, 23, 'x'), fillRect(g, 9, 18, 10, 18, 'l'), fillRect(g, 13, 18, 14, 18, 'l'), fillRect(g, 11, 21, 12, 21, 'n');
  return g;
}

const hex = (value) => [1, 3, 5].map((i) => parseInt(value.slice(i, i + 2), 16));

function encode(g, palette) {
  const png = new PNG({ width: W * SCALE, height: H * SCALE });
  for (let y = 0; y < H * SCALE; y += 1) {
    for (let x = 0; x < W * SCALE; x += 1) {
      const role = g[Math.floor(y / SCALE)][Math.floor(x / SCALE)];
      const i = (y * W * SCALE + x) * 4;
      if (!role) continue;
      const [r, gg, b] = hex(palette[role]);
      png.data[i] = r;
      png.data[i + 1] = gg;
      png.data[i + 2] = b;
      png.data[i + 3] = 255;
    }
  }
  return PNG.sync.write(png, { deflateLevel: 9, colorType: 6 });
}

// Every file: relative name to PNG bytes, in a fixed order.
function generateAll() {
  const files = new Map();
  for (const id of ANIMAL_IDS) {
    files.set(`${id}/back.png`, encode(backGrid(ANIMALS[id]), ANIMALS[id]));
    files.set(`${id}/front.png`, encode(frontGrid(ANIMALS[id], id), ANIMALS[id]));
  }
  return files;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  for (const [name, bytes] of generateAll()) {
    const path = join(OUT_DIR, name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, bytes);
  }
}

export { ANIMAL_IDS, OUT_DIR, generateAll };
