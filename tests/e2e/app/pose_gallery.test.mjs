// The pose gallery inside the real app: the pet window is navigated to every pose of every species over
// DevTools; each renders without page errors and with clean WebGL health, close to its Chromium golden.
// PAWVELLA_POSE_SPECIES=frog,hamster runs only those species.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { decodePng, readGolden, alphaBox, alphaBoxDistance, diffImages, ARTIFACT_ROOT } from '../lib/golden.mjs';

const POSE_TIMEOUT_MS = 60000;
const onlySpecies = (process.env.PAWVELLA_POSE_SPECIES || '').split(',').map((s) => s.trim()).filter(Boolean);
const goldenGroup = (species) => (species === 'cat' ? 'poses' : `poses/${species}`);

test('every pose renders in the pet window of the real app', { timeout: 2400000 }, async (t) => {
  const { box, pet } = await launchPetWindow({ timeoutMs: 40000 });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await pet.navigate('pawvella://localhost/pose-gallery.html', () => Array.isArray(window.POSE_NAMES));
  const all = await pet.evaluate(() => window.POSE_SPECIES);
  assert.ok(all.includes('cat'), `species listed: ${all}`);
  for (const species of all.filter((s) => !onlySpecies.length || onlySpecies.includes(s))) {
    await t.test(species, async (st) => {
      await pet.navigate(`pawvella://localhost/pose-gallery.html?species=${species}`, () => Array.isArray(window.POSE_NAMES));
      const names = await pet.evaluate(() => window.POSE_NAMES);
      assert.ok(names.length >= (species === 'cat' ? 30 : 14), `poses listed: ${names.length}`);
      for (const name of names) {
        await st.test(name, async () => {
          await pet.navigate(`pawvella://localhost/pose-gallery.html?species=${species}&pose=${name}`, () => window.poseResult !== undefined, { timeoutMs: POSE_TIMEOUT_MS });
          const result = await pet.evaluate(() => ({ ...window.poseResult, errors: window.poseErrors }));
          assert.equal(result.ok, true, result.error);
          assert.deepEqual(result.errors, [], 'no page errors');
          const h = result.health;
          assert.deepEqual([h.contextLost, h.zeroSize, h.glError, h.canvasHidden], [false, false, 0, false], 'clean WebGL health');
          const png = await pet.screenshot();
          mkdirSync(join(ARTIFACT_ROOT, 'poses-app', species), { recursive: true });
          writeFileSync(join(ARTIFACT_ROOT, 'poses-app', species, `${name}.png`), png);
          const seen = decodePng(png);
          const golden = readGolden(goldenGroup(species), name);
          assert.ok(golden, `a Chromium golden for ${name}`);
          const dist = alphaBoxDistance(alphaBox(seen), alphaBox(golden));
          assert.ok(dist <= 2, `alpha box within 2 px of the golden's (off by ${dist})`);
          const { ratio } = diffImages(golden, seen, { threshold: 0.1 });
          assert.ok(ratio <= 0.03, `${(ratio * 100).toFixed(2)} % of pixels differ from the Chromium golden`);
        });
      }
    });
  }
});
