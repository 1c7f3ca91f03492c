// The desk gallery in the real app's pet window (Qt WebEngine), driven over DevTools: every view renders
// without page errors and stays within 3 % of the pixels of its golden from Debian's Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { decodePng, diffImages, readGolden, alphaBox, alphaBoxDistance, ARTIFACT_ROOT } from '../lib/golden.mjs';

test('every desk gallery view renders in the pet window close to its golden', { timeout: 900000 }, async (t) => {
  const { box, pet } = await launchPetWindow();
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const ready = () => window.galleryReady === true || typeof window.galleryError === 'string';
  await pet.navigate('pawvella://localhost/desk-gallery.html?view=keys-lit', ready, { timeoutMs: 60000 });
  // The snow-on-the-pet views have a gallery of their own, and the real app's snow its own test.
  const views = (await pet.evaluate(() => window.galleryViews())).filter((v) => !v.startsWith('headsnow-'));
  const failures = [];
  for (const view of views) {
    await pet.navigate(`pawvella://localhost/desk-gallery.html?view=${view}`, ready, { timeoutMs: 60000 });
    const state = await pet.evaluate(() => ({ error: window.galleryError || null, errors: window.galleryPageErrors, view: window.galleryView }));
    if (state.error || state.errors.length) {
      failures.push(`${view}: ${state.error || state.errors.join(' | ')}`);
      continue;
    }
    assert.equal(state.view, view);
    const png = await pet.screenshot();
    const golden = readGolden('desk', view);
    assert.ok(golden, `${view}: a golden exists`);
    const image = decodePng(png);
    const { ratio } = diffImages(golden, image);
    const boxOff = alphaBoxDistance(alphaBox(golden), alphaBox(image));
    if (ratio > 0.03 || boxOff > 4) {
      mkdirSync(join(ARTIFACT_ROOT, 'desk-app'), { recursive: true });
      writeFileSync(join(ARTIFACT_ROOT, 'desk-app', `${view}.png`), png);
      failures.push(`${view}: ${(ratio * 100).toFixed(2)} % of pixels differ, drawn area ${boxOff} px off (see build/artifacts/desk-app/${view}.png)`);
    }
  }
  assert.deepEqual(failures, [], failures.join('\n'));
});
