#!/usr/bin/env node
// Snow overlay and cursor art in Chromium, each against a bare baseline in the same run:
//   1. a full snow frame (step and draw) at 1920 x 1080, intensity 100, piled surfaces, balls and two
//      snowmen, vs drawing the same number of flakes as bare sprite copies;
//   2. a 48 px cursor pack (95 frames drawn and PNG-encoded), vs PNG-encoding 95 blank 96 px canvases.
// Run: node bench/pages/snowFrame.bench.mjs [frames, default 300]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';

const frames = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 300;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const server = await startStaticServer([fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
await page.goto(`${server.url}/snow.html`);
await page.waitForFunction(() => window.__pawvellaSnow?.page.started);

const result = await page.evaluate(async (n) => {
  const snow = window.__pawvellaSnow;
  snow.dispose();  // the bench drives the frames itself
  const { sim } = snow;
  sim.updateConfig({ intensity: 100 });
  sim.syncSurfaces([
    { id: 1, x: 200, y: 300, width: 700, kind: 'window' }, { id: 2, x: 1000, y: 500, width: 600, kind: 'window' },
    { id: 3, x: 0, y: 1040, width: 1920, kind: 'taskbar' },
  ]);
  for (const pile of sim.piles.values()) {
    for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i] * 0.8;
    pile.recomputeTotal();
  }
  const [a, b] = [...sim.piles.values()];
  sim.spawnSnowmanByCompanion(a, a.x + 200);
  sim.spawnSnowmanByCompanion(b, b.x + 300);
  for (let k = 0; k < 10; k++) sim._newBall({ x: a.x + 300 + k * 30, y: a.y - 10, r: 9, pileId: a.id });
  const canvas = document.getElementById('snow-canvas');
  const ctx = canvas.getContext('2d');
  const time = (fn) => {
    const t = performance.now();
    for (let i = 0; i < n; i++) fn(i);
    ctx.getImageData(0, 0, 1, 1);  // waits for the drawing
    return (performance.now() - t) / n;
  };
  const full = time(() => {
    sim.step(1 / 60);
    snow.page.dpr = 1;
    snow.draw();
  });
  const sprite = document.createElement('canvas');
  sprite.width = 48;
  sprite.height = 48;
  sprite.getContext('2d').fillRect(0, 0, 48, 48);
  const bare = time(() => {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    for (const f of sim.flakes) ctx.drawImage(sprite, f.x, f.y, f.size * 2.2, f.size * 2.2);
  });

  const roles = await import('/src/engine/cursorRoles.js?v=1');
  const art = await import('/src/engine/cursorArtEngine.js?v=1');
  const profile = roles.buildCursorPetProfile(roles.CURSOR_OFFICIAL_BY_ID.golden_corgi);
  await art.ensureCursorSpriteReady('corgi', 'meme');
  let t = performance.now();
  await art.generateCursorPackPayload(profile, { styleId: 'meme', sizePx: 48 });
  const pack = performance.now() - t;
  const blank = document.createElement('canvas');
  blank.width = 96;
  blank.height = 96;
  t = performance.now();
  for (let i = 0; i < 95; i++) blank.toDataURL('image/png');
  const encode = performance.now() - t;
  return { full, bare, pack, encode, flakes: sim.flakes.length };
}, frames);

console.log(`snow frame 1920x1080 (${result.flakes} flakes): ${result.full.toFixed(2)} ms, bare sprites ${result.bare.toFixed(2)} ms, ` +
  `ratio ${(result.full / result.bare).toFixed(2)} (goal <= 2)`);
console.log(`cursor pack 48 px: ${result.pack.toFixed(0)} ms, 95 blank PNG encodes ${result.encode.toFixed(0)} ms, ` +
  `ratio ${(result.pack / result.encode).toFixed(2)} (goal <= 2)`);
await browser.close();
await server.close();
