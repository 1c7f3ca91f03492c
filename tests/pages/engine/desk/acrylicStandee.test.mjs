// The acrylic standee: contour extraction, plate sizing and settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  extractAcrylicContourPoints, computeAcrylicPlateSize, normalizeAcrylicConfig, buildAcrylicStandee3D,
} from '../../../../frontend-dist/src/engine/acrylicStandee3D.js';

function picture(w, h, inside) {
  const px = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y += 1) for (let x = 0; x < w; x += 1) if (inside(x, y)) px[(y * w + x) * 4 + 3] = 255;
  return px;
}

test('contour: none for nearly opaque or nearly empty pictures; a disc gives a round outline', () => {
  assert.equal(extractAcrylicContourPoints(picture(64, 64, () => true), 64, 64), null, 'fully opaque');
  assert.equal(extractAcrylicContourPoints(picture(64, 64, (x, y) => x < 2 && y < 3), 64, 64), null, 'six opaque pixels');
  assert.equal(extractAcrylicContourPoints(picture(3, 3, () => true), 3, 3), null, 'too small');
  const disc = extractAcrylicContourPoints(picture(64, 64, (x, y) => (x - 40) ** 2 + (y - 24) ** 2 <= 100), 64, 64);
  assert.equal(disc.points.length, 48);
  const radii = disc.points.map((p) => Math.hypot((p.u + 0.5) * 63 - 40, (0.5 - p.v) * 63 - 24));
  assert.ok(Math.min(...radii) > 10 && Math.max(...radii) < 14.5, `radius about 10 + 2 px widening: ${Math.min(...radii)}..${Math.max(...radii)}`);
  assert.ok(disc.bbox.minU > 0.43 && disc.bbox.maxV > 0.8, `box in picture units, v upward: ${JSON.stringify(disc.bbox)}`);
});

test('plate sizes and settings', () => {
  const rows = [
    [0.2, 'auto_contour', 0.198, 0.36], [1, 'rounded', 0.3, 0.3], [3, 'rounded', 0.3, 0.3 / 1.65],
    [0.5, 'circle', 0.31, 0.31], [1.2, 'polaroid', 0.28, 0.34],
  ];
  for (const [aspect, frame, w, h] of rows) {
    const s = computeAcrylicPlateSize(aspect, frame);
    assert.ok(Math.abs(s.width - w) < 1e-9 && Math.abs(s.height - h) < 1e-9, `${aspect} ${frame}: ${s.width} x ${s.height}`);
  }
  assert.deepEqual(normalizeAcrylicConfig({ tiltDeg: 30, frame: 'star', edgeColor: 'red' }), {
    frame: 'auto_contour', edgeColor: '#fffdf9', baseColor: '#23211e', tiltDeg: 18,
  });
  assert.equal(normalizeAcrylicConfig({}).tiltDeg, 8);
});

test('a picture that is not a PNG data URL is never loaded: the plain plate is built at once', () => {
  globalThis.document = {};
  globalThis.Image = class { set src(v) { throw new Error(`loaded ${v}`); } };
  try {
    for (const url of ['https://example.com/a.png', 'data:image/svg+xml;base64,PHN2Zz4=', 'data:image/png;base64,']) {
      const slot = buildAcrylicStandee3D({ THREE, pngDataUrl: url, acrylicCfg: { frame: 'rounded' } });
      assert.ok(slot.getObjectByName('acrylicStandeeRig'), `${url}: plate built`);
      assert.equal(slot.getObjectByName('acrylicStandeePicture'), undefined, `${url}: no picture`);
    }
  } finally {
    delete globalThis.document;
    delete globalThis.Image;
  }
});
