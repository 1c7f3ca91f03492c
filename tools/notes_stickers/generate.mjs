// Makes the notes ink-stamp sheets: one 512 x 128 PNG per species and state, four 128 x 128 frames side by
// side, black ink on white, from the species line icons of the receipt plus a small sign per state:
// frontend-dist/src/assets/notes-stickers/<species>/<state>.png. Needs Debian's chromium on PATH (or
// PAWVELLA_CHROMIUM). Run: node tools/notes_stickers/generate.mjs
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const OUT_DIR = join(ROOT, 'frontend-dist/src/assets/notes-stickers');
const SPECIES = ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep'];
const STATES = ['idle', 'typing', 'saved', 'completed', 'remind', 'overloaded', 'sleep', 'poke'];

// The icon module without its export line, run as a plain script in the drawing page.
const icons = readFileSync(join(ROOT, 'frontend-dist/src/notes/receiptIcons.js'), 'utf8').replace(/^export .*$/m, '');

// Per frame k (0..3): the body's offset, tilt and scale, then the state's sign.
const drawing = `
const POSE = {
  idle: (k) => ({ dy: [0, -1.5, 0, 1][k], rot: 0, s: 1 }),
  typing: (k) => ({ dy: [0, -1, 0, -1][k], rot: [-0.04, 0.04, -0.04, 0.04][k], s: 1 }),
  saved: (k) => ({ dy: [0, -3, 0, 0][k], rot: 0, s: [1, 1.04, 1, 1][k] }),
  completed: (k) => ({ dy: [0, -5, -8, -3][k], rot: [0, -0.06, 0.06, 0][k], s: 1 }),
  remind: (k) => ({ dy: 0, rot: [-0.08, 0.08, -0.08, 0.08][k], s: 1 }),
  overloaded: (k) => ({ dy: [0, 1, 0, 1][k], rot: [0, 0.03, 0, -0.03][k], s: [1, 0.98, 1, 0.98][k] }),
  sleep: (k) => ({ dy: [2, 2.5, 3, 2.5][k], rot: 0.05, s: [1, 1.015, 1.03, 1.015][k] }),
  poke: (k) => ({ dy: [0, 2, -2, 0][k], rot: 0, s: [1, 0.94, 1.06, 1][k] }),
};
function seg(ctx, pts) { ctx.beginPath(); pts.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y))); ctx.stroke(); }
function heart(ctx, x, y, r) {
  ctx.beginPath();
  ctx.moveTo(x, y + r * 0.9);
  ctx.bezierCurveTo(x - r * 1.6, y - r * 0.2, x - r * 0.6, y - r * 1.5, x, y - r * 0.4);
  ctx.bezierCurveTo(x + r * 0.6, y - r * 1.5, x + r * 1.6, y - r * 0.2, x, y + r * 0.9);
  ctx.fill();
  ctx.stroke();
}
function star(ctx, x, y, r) {
  ctx.beginPath();
  for (let i = 0; i < 8; i += 1) {
    const a = (i * Math.PI) / 4;
    const rr = i % 2 ? r * 0.4 : r;
    ctx.lineTo(x + Math.cos(a) * rr, y + Math.sin(a) * rr);
  }
  ctx.closePath();
  ctx.fill();
  ctx.stroke();
}
const SIGNS = {
  idle: () => {},
  typing: (ctx, k) => {
    ctx.beginPath(); ctx.arc(98, 26, 9, Math.PI * 0.8, Math.PI * 2.2); ctx.lineTo(102, 40); ctx.lineTo(94, 40); ctx.closePath(); ctx.stroke();
    seg(ctx, [[94, 44], [102, 44]]);
    if (k % 2 === 0) { seg(ctx, [[98, 8], [98, 12]]); seg(ctx, [[84, 16], [87, 19]]); seg(ctx, [[112, 16], [109, 19]]); }
  },
  saved: (ctx, k) => {
    ctx.save(); ctx.translate(100, 26); ctx.rotate(-0.2); ctx.strokeRect(-15, -9, 30, 18);
    ctx.font = 'bold 13px sans-serif'; ctx.textAlign = 'center'; ctx.textBaseline = 'middle'; ctx.fillStyle = '#000';
    if (k !== 0) ctx.fillText('OK', 0, 1); ctx.restore();
  },
  completed: (ctx, k) => {
    ctx.fillStyle = '#000';
    star(ctx, 24, 26 + [0, -3, -5, -2][k], [5, 7, 8, 6][k]);
    star(ctx, 104, 22 + [0, -4, -2, -5][k], [6, 8, 7, 8][k]);
    if (k > 1) star(ctx, 64, 10, 4);
  },
  remind: (ctx, k) => {
    ctx.font = 'bold 26px sans-serif'; ctx.fillStyle = '#000'; ctx.textAlign = 'center';
    ctx.fillText('!!', 102 + [0, 2, 0, -2][k], 36);
    if (k % 2) { seg(ctx, [[16, 40], [24, 44]]); seg(ctx, [[14, 52], [23, 52]]); }
  },
  overloaded: (ctx, k) => {
    ctx.fillStyle = '#fff';
    const y = 30 + k * 4;
    ctx.beginPath(); ctx.moveTo(104, y - 10); ctx.quadraticCurveTo(112, y, 104, y + 4); ctx.quadraticCurveTo(96, y, 104, y - 10); ctx.fill(); ctx.stroke();
    seg(ctx, [[20, 28], [30, 34]]); seg(ctx, [[18, 40], [28, 42]]);
  },
  sleep: (ctx, k) => {
    ctx.font = 'bold 16px sans-serif'; ctx.fillStyle = '#000';
    const zs = [[92, 36, 14], [102, 24, 17], [112, 12, 20]];
    zs.slice(0, 1 + (k % 3)).forEach(([x, y, size]) => { ctx.font = 'bold ' + size + 'px sans-serif'; ctx.fillText('z', x, y); });
  },
  poke: (ctx, k) => {
    ctx.fillStyle = '#000';
    heart(ctx, 100, 24 - k * 2, [6, 8, 10, 8][k]);
    if (k > 0) heart(ctx, 22, 34 - k, 4);
  },
};
window.drawSheet = (species, state) => {
  const c = document.createElement('canvas');
  c.width = 512; c.height = 128;
  const ctx = c.getContext('2d');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, 512, 128);
  for (let k = 0; k < 4; k += 1) {
    ctx.save();
    ctx.translate(k * 128, 0);
    const p = POSE[state](k);
    ctx.save();
    ctx.translate(64, 72 + p.dy);
    ctx.rotate(p.rot);
    ctx.scale(2.4 * p.s, 2.4 * p.s);
    drawSpeciesLineIcon(ctx, species, 0, 0, { ink: '#000', fill: '#fff' });
    ctx.restore();
    ctx.strokeStyle = '#000';
    ctx.lineWidth = 3.2;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    SIGNS[state](ctx, k);
    ctx.restore();
  }
  return c.toDataURL('image/png');
};
`;

const browser = await chromium.launch({ executablePath: process.env.PAWVELLA_CHROMIUM || 'chromium', headless: true });
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><body></body>');
  await page.addScriptTag({ content: `${icons}\n${drawing}` });
  for (const species of SPECIES) {
    mkdirSync(join(OUT_DIR, species), { recursive: true });
    for (const state of STATES) {
      const url = await page.evaluate(([sp, st]) => window.drawSheet(sp, st), [species, state]);
      // Ink on white needs no colour: written as 8-bit grey.
      const rgba = PNG.sync.read(Buffer.from(url.slice(22), 'base64'));
      writeFileSync(join(OUT_DIR, species, `${state}.png`), PNG.sync.write(rgba, { colorType: 0, inputColorType: 6 }));
    }
  }
  console.log(`wrote ${SPECIES.length * STATES.length} sheets to ${OUT_DIR}`);
} finally {
  await browser.close();
}
