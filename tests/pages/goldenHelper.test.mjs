// The screenshot golden helper: goldens change only when an update is asked for, and differences are caught.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { checkGolden, alphaBox, alphaBoxDistance, updatingGolden } from '../e2e/lib/golden.mjs';

function square(size, paint) {
  const png = new PNG({ width: size, height: size });
  for (let y = 0; y < size; y += 1) for (let x = 0; x < size; x += 1) png.data.set(paint(x, y), (y * size + x) * 4);
  return PNG.sync.write(png);
}
const dot = (x0, y0, x1, y1) => (x, y) => (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? [200, 20, 20, 255] : [0, 0, 0, 0]);

test('goldens are written only on request and compared otherwise', (t) => {
  const root = mkdtempSync(join(tmpdir(), 'golden-test-'));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  const roots = { goldenRoot: join(root, 'golden'), artifactRoot: join(root, 'artifacts') };
  const first = square(20, dot(5, 5, 9, 9));
  const moved = square(20, dot(10, 10, 14, 14));
  const missing = checkGolden('g', 'pose', first, { ...roots, env: {} });
  assert.equal(missing.status, 'missing');
  assert.equal(existsSync(missing.goldenPath), false, 'no golden written without an update');
  assert.ok(existsSync(missing.actualPath), 'what was seen is kept for a look');
  assert.equal(checkGolden('g', 'pose', first, { ...roots, env: { PAWVELLA_UPDATE_GOLDENS: 'other' } }).status, 'missing', 'update of another name');
  assert.equal(checkGolden('g', 'pose', first, { ...roots, env: { PAWVELLA_UPDATE_GOLDENS: 'pose' } }).status, 'updated');
  assert.equal(checkGolden('g', 'pose', first, { ...roots, env: {} }).status, 'match');
  const differs = checkGolden('g', 'pose', moved, { ...roots, env: {} });
  assert.equal(differs.status, 'differs');
  assert.equal(differs.diffPixels, 50, 'both squares counted');
  assert.deepEqual(readFileSync(differs.goldenPath), first, 'a difference leaves the golden alone');
  assert.ok(existsSync(join(roots.artifactRoot, 'g', 'pose.diff.png')), 'diff image written');
  assert.equal(checkGolden('g', 'pose', moved, { ...roots, env: {}, maxDiffRatio: 0.2 }).status, 'match', 'within the allowed share');
});

test('update switch and alpha boxes', () => {
  const cases = [[undefined, false], ['0', false], ['1', true], ['all', true], ['a, pose', true], ['poses', false]];
  for (const [value, want] of cases) assert.equal(updatingGolden('pose', { PAWVELLA_UPDATE_GOLDENS: value }), want, String(value));
  const image = PNG.sync.read(square(20, dot(3, 4, 7, 15)));
  assert.deepEqual(alphaBox(image), { x0: 3, y0: 4, x1: 7, y1: 15 });
  assert.equal(alphaBox(PNG.sync.read(square(4, () => [9, 9, 9, 0]))), null, 'transparent image');
  assert.equal(alphaBoxDistance({ x0: 3, y0: 4, x1: 7, y1: 15 }, { x0: 4, y0: 4, x1: 7, y1: 12 }), 3);
  assert.equal(alphaBoxDistance(null, { x0: 0, y0: 0, x1: 1, y1: 1 }), Infinity);
});
