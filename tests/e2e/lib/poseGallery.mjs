// Every pose of one species in the gallery, in Chromium: its screenshot matches its golden, the page stays
// healthy, and the hit rectangles cover the pet's opaque pixels (so the click-through window never swallows
// the pet). The cat's goldens are under poses/, the others' under poses/<species>/. Each species has a test
// file of its own (poseGallery_<species>.test.mjs), so the species run side by side, each under its own
// deadline.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from './fixture-browser.mjs';
import { checkGolden, describeGoldenFailure, decodePng, writeContactSheet, SHOT_TIMEOUT_MS } from './golden.mjs';

const galleryFile = (species) => fileURLToPath(new URL(`../browser/poseGallery_${species}.test.mjs`, import.meta.url));

// The species of the build and the names of one species' poses.
async function galleryList(env, species) {
  const page = await env.browser.newPage();
  await page.goto(`${env.server.url}/pose-gallery.html?species=${species}`);
  await page.waitForFunction(() => Array.isArray(window.POSE_NAMES));
  const list = await page.evaluate(() => ({ names: window.POSE_NAMES, species: window.POSE_SPECIES, errors: window.poseErrors }));
  await page.close();
  return list;
}

const goldenGroup = (species) => (species === 'cat' ? 'poses' : `poses/${species}`);

// Share of opaque pixels (alpha above 24) inside the union of the rectangles.
function hitRectCoverage(image, rects) {
  let opaque = 0;
  let inside = 0;
  for (let y = 0; y < image.height; y += 1) {
    for (let x = 0; x < image.width; x += 1) {
      if (image.data[(y * image.width + x) * 4 + 3] <= 24) continue;
      opaque += 1;
      const nx = (x + 0.5) / image.width;
      const ny = (y + 0.5) / image.height;
      if (rects.some((r) => nx >= r.x && nx <= r.x + r.w && ny >= r.y && ny <= r.y + r.h)) inside += 1;
    }
  }
  return opaque ? inside / opaque : 1;
}

// Registers the gallery's test of one species in the calling test file.
function poseGallery(species) {
  const env = useFixtureBrowser();

  test(`${species}: the pose gallery`, { timeout: 1800000 }, async (t) => {
    const { species: all } = await galleryList(env, 'cat');
    assert.ok(all.includes(species), `the build's species: ${all}`);
    assert.deepEqual(all.filter((s) => !existsSync(galleryFile(s))), [], 'species without a gallery file');
    const shots = [];
    const { names, errors: listErrors } = await galleryList(env, species);
    assert.deepEqual(listErrors, [], 'the species\' poses load');
    assert.ok(names.length >= (species === 'cat' ? 30 : 14), `the gallery lists the poses of ${species} (${names.length})`);
    for (const name of names) {
      await t.test(name, async () => {
        const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
        const errors = [];
        page.on('pageerror', (err) => errors.push(err.message));
        try {
          await page.goto(`${env.server.url}/pose-gallery.html?species=${species}&pose=${name}`);
          await page.waitForFunction(() => window.poseResult !== undefined, null, { timeout: 60000 });
          const result = await page.evaluate(() => window.poseResult);
          assert.equal(result.ok, true, result.error);
          assert.deepEqual(errors, [], 'no page errors');
          const h = result.health;
          assert.deepEqual([h.contextLost, h.zeroSize, h.glError], [false, false, 0], 'clean WebGL health');
          const png = await page.screenshot({ omitBackground: true, timeout: SHOT_TIMEOUT_MS });
          shots.push({ name, png });
          const image = decodePng(png);
          const coverage = hitRectCoverage(image, result.hitRects);
          assert.ok(coverage >= 0.98, `${(coverage * 100).toFixed(1)} % of opaque pixels inside the hit rectangles`);
          const golden = checkGolden(goldenGroup(species), name, png, { threshold: 0.1, maxDiffRatio: 0.005 });
          assert.ok(golden.status === 'match' || golden.status === 'updated', describeGoldenFailure(golden));
        } finally {
          await page.close();
        }
      });
    }
    const sheet = await env.browser.newPage();
    await writeContactSheet(sheet, goldenGroup(species), shots);
    await sheet.close();
  });
}

export { poseGallery };
