// The fishing art drawn in Chromium: contact sheets of every fish and scene, checked for what must show
// and written to test-output/fishing-art/ for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/fishing-art');
let server;
let browser;
before(async () => {
  server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('contact sheets of fish, lakes and tanks', { timeout: 60000 }, async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('requestfailed', (r) => errors.push(`failed ${r.url()}`));
  await page.goto(`${server.url}/fishing-gallery.html`);
  await page.waitForFunction(() => window.galleryReady === true, null, { timeout: 30000 });
  assert.deepEqual(errors, []);
  mkdirSync(OUT, { recursive: true });
  for (const id of ['fish-plain', 'fish-shiny', 'fish-silhouette', 'fish-giant', 'lakes', 'tanks', 'extras']) {
    await page.locator(`#${id}`).screenshot({ path: `${OUT}/${id}.png` });
  }
  const stats = await page.evaluate(() => {
    const cellStats = (id) => {
      const c = document.getElementById(id);
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const bg = [d[0], d[1], d[2]];
      const cells = [];
      for (let i = 0; i < 100; i += 1) {
        const x0 = (i % 10) * 96;
        const y0 = Math.floor(i / 10) * 56;
        let drawn = 0;
        let sum = 0;
        for (let y = y0; y < y0 + 56; y += 1) for (let x = x0; x < x0 + 96; x += 1) {
          const k = (y * c.width + x) * 4;
          if (Math.abs(d[k] - bg[0]) + Math.abs(d[k + 1] - bg[1]) + Math.abs(d[k + 2] - bg[2]) > 30) { drawn += 1; sum += d[k] * 3 + d[k + 1] * 5 + d[k + 2] * 7; }
        }
        cells.push([drawn, sum]);
      }
      return cells;
    };
    return { plain: cellStats('fish-plain'), shiny: cellStats('fish-shiny'), silhouette: cellStats('fish-silhouette') };
  });
  stats.plain.forEach(([drawn], i) => assert.ok(drawn > 150, `fish ${i} is drawn (${drawn} pixels)`));
  stats.shiny.forEach(([, sum], i) => assert.notEqual(sum, stats.plain[i][1], `fish ${i}: the shiny differs`));
  stats.silhouette.forEach(([drawn], i) => assert.ok(drawn > 100, `silhouette ${i}`));
  await page.close();
});
