// The pet window of the real app driven over DevTools: it loads any test page (the real pages and the
// fixture pages are both embedded in test builds) and its screenshots keep the transparent background.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { decodePng, alphaBox } from '../lib/golden.mjs';

test('the pet window navigates to a test page and is screenshot with its transparency', { timeout: 90000 }, async (t) => {
  const { box, pet } = await launchPetWindow();
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await pet.navigate('pawvella://localhost/webgl-probe.html?color=00ff00', () => window.probe !== undefined);
  const probe = await pet.evaluate(() => ({ probe: window.probe, three: THREE.REVISION, size: [innerWidth, innerHeight] }));
  assert.equal(probe.three, '128', 'three.js comes from the real pages');
  assert.deepEqual(probe.size, [420, 330]);
  const image = decodePng(await pet.screenshot());
  assert.deepEqual([image.width, image.height], [420, 330], 'the 420 x 330 view');
  const at = (x, y) => Array.from(image.data.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 4));
  assert.deepEqual(at(32, 32), [0, 255, 0, 255], 'the box drawn into the 64 x 64 canvas');
  assert.equal(at(300, 200)[3], 0, 'nothing drawn: transparent');
  const boxAt = alphaBox(image);
  assert.ok(boxAt && boxAt.x1 < 64 && boxAt.y1 < 64, `only the canvas corner is opaque: ${JSON.stringify(boxAt)}`);
});
