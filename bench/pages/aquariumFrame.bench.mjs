#!/usr/bin/env node
// One aquarium frame with 30 swimmers (backdrop, simulation, sprites, bubbles, plants) in Chromium, as a
// ratio against drawing the same 30 cached sprites alone in the same run (goal: at most 3x).
// Run: node bench/pages/aquariumFrame.bench.mjs [frames, default 300]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';

const frames = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 300;
const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));
const server = await startStaticServer([root]);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1000, height: 660 } });
await page.goto(`${server.url}/aquarium.html?demo=1&tab=tank&seed=3`);
await page.waitForTimeout(1500);
const result = await page.evaluate(async (n) => {
  const { aquariumPage } = await import('/src/aquarium.js?v=1');
  const { drawArtFish } = await import('/src/engine/fishingArtPack.js?v=5');
  const { getAquariumSpecimens } = await import('/src/engine/fishingStore.js?v=1');
  const tank = aquariumPage.tank;
  const entries = getAquariumSpecimens(aquariumPage.record);
  const canvas = document.getElementById('tank-canvas');
  const ctx = canvas.getContext('2d');
  const sprites = () => {
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    entries.forEach((e, i) => drawArtFish(ctx, e.species, { x: 60 + (i % 10) * 90, y: 80 + Math.floor(i / 10) * 120, pixelScale: 1.5, phase: i, isShiny: e.isShiny, isGiant: e.isGiant }));
  };
  // Each frame is rasterised once, as on screen: a one-pixel read-back after every frame makes the canvas
  // paint what was recorded instead of dropping frames that a later clear would overdraw.
  const measure = (fn) => {
    for (let i = 0; i < 20; i += 1) {
      fn(i);
      ctx.getImageData(0, 0, 1, 1);
    }
    const t0 = performance.now();
    for (let i = 0; i < n; i += 1) {
      fn(i);
      ctx.getImageData(0, 0, 1, 1);
    }
    return (performance.now() - t0) / n;
  };
  const baseline = measure(sprites);
  const frame = measure((i) => tank.step(1 / 60, i / 60));
  return { swimmers: tank.swimmerCount, baseline, frame };
}, frames);
console.log(`30 cached sprites alone: ${result.baseline.toFixed(3)} ms`);
console.log(`aquarium frame (${result.swimmers} swimmers): ${result.frame.toFixed(3)} ms  (${(result.frame / result.baseline).toFixed(2)}x; goal <= 3x)`);
await browser.close();
await server.close();
