// The desk mouse trail: the point buffer, the palette and the drawing into a canvas.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  createTrailBuffer, stepDeskMouseTrailBuffer, resolveMouseTrailPalette, resolveTrailBucketStyles, createDeskMouseTrail2D,
} from '../../../../frontend-dist/src/engine/deskMouseTrail2D.js';

test('buffer: the first position is only remembered, then points a minimum step apart, at most 64', () => {
  const pts = createTrailBuffer();
  assert.equal(stepDeskMouseTrailBuffer(pts, { x: 0, z: 0 }, 0), 0, 'first sample remembered only');
  assert.equal(stepDeskMouseTrailBuffer(pts, { x: 0.011, z: 0 }, 10), 0, 'under 0.012 leaves no trail');
  assert.equal(stepDeskMouseTrailBuffer(pts, { x: 0.013, z: 0 }, 20), 2, 'both the start and the new point');
  assert.equal(stepDeskMouseTrailBuffer(pts, { x: 0.02, z: 0 }, 30), 2, 'under a step from the last point');
  for (let i = 1; i <= 80; i += 1) stepDeskMouseTrailBuffer(pts, { x: 0.013 + 0.02 * i, z: 0 }, 30 + i);
  assert.equal(pts.count, 64, 'oldest dropped above 64');
  assert.equal(stepDeskMouseTrailBuffer(pts, { x: 5, z: 0 }, 30 + 80 + 1851), 0, 'all points dropped after 1850 ms');
  const rest = (mouseX) => {
    const p = createTrailBuffer();
    stepDeskMouseTrailBuffer(p, { x: 0, z: 0 }, 0);
    stepDeskMouseTrailBuffer(p, { x: 0.02, z: 0 }, 10);
    stepDeskMouseTrailBuffer(p, { x: 0.04, z: 0 }, 1000);
    return stepDeskMouseTrailBuffer(p, { x: mouseX, z: 0 }, 1861);
  };
  assert.equal(rest(0.04), 0, 'a single remaining point the mouse sits on is dropped');
  assert.equal(rest(0.1), 2, 'a moved mouse keeps it and adds its place');
  stepDeskMouseTrailBuffer(pts, { x: 6, z: 0 }, 2000);
  stepDeskMouseTrailBuffer(pts, { x: 7, z: 0 }, 2001);
  assert.equal(stepDeskMouseTrailBuffer(pts, { x: 6, z: 0 }, 2002, { enabled: false }), 0, 'disabling clears');
  assert.equal(pts.count, 0);
});

test('palette: custom colours, the classic fall-back, softening and halos', () => {
  const rows = [
    ['unknown ids are the classic mouse', ['mouse_nope'], { mouseId: 'mouse_classic', strokeRgb: { r: 74, g: 67, b: 59 } }],
    ['classic with a strict fall-back accent', ['mouse_classic', 'default', '#ff0000'], { strokeRgb: { r: 214, g: 51, b: 51 } }],
    ['fall-back only for the classic mouse', ['mouse_bone', 'default', '#ff0000'], { strokeRgb: { r: 179, g: 123, b: 66 } }],
    ['a loose fall-back is ignored', ['mouse_classic', 'default', 'red'], { strokeRgb: { r: 74, g: 67, b: 59 } }],
    ['near white gets a lower value', ['mouse_classic', '#ffffff'], { strokeRgb: { r: 173, g: 160, b: 160 } }],
    ['spider ink', ['mouse_spider'], { strokeAlpha: 0.82, widthMin: 0.65, widthMax: 2.15, haloAlpha: 0.26 }],
    ['spider with a custom colour', ['mouse_spider', '#336699'], { strokeAlpha: 0.86, widthMin: 0.85 }],
    ['a light stroke gets the dark halo', ['mouse_cloud', '#ffe070'], { haloRgb: { r: 28, g: 25, b: 22 }, haloAlpha: 0.3 }],
  ];
  for (const [name, args, want] of rows) {
    const p = resolveMouseTrailPalette(...args);
    for (const [k, v] of Object.entries(want)) assert.deepEqual(p[k], v, `${name}: ${k}`);
  }
  const styles = resolveTrailBucketStyles(resolveMouseTrailPalette('mouse_classic'));
  assert.equal(styles.length, 10);
  assert.ok(Math.abs(styles[9].width - 2.75) < 1e-9, 'bucket 9 at full width');
  assert.equal(styles[0].color, 'rgba(74, 67, 59, 0.069)', 'bucket 0 at 0.08 of the stroke alpha, three decimals');
});

// A recording 2D context.
function fakeCanvas() {
  const calls = [];
  const ctx = new Proxy({ calls }, {
    get(target, prop) {
      if (prop in target) return target[prop];
      return (...args) => calls.push([prop, ...args]);
    },
    set(target, prop, value) {
      target[prop] = value;
      calls.push([`set:${String(prop)}`, value]);
      return true;
    },
  });
  return { canvas: { width: 0, height: 0, getContext: () => ctx }, ctx, calls };
}

test('canvas drawing: strokes fade and the trail clears 1850 ms after the last move', () => {
  const { canvas, ctx, calls } = fakeCanvas();
  const trail = createDeskMouseTrail2D({ externalCanvas: canvas, externalCtx: ctx });
  const camera = new THREE.PerspectiveCamera(29, 420 / 330, 0.1, 100);
  camera.position.set(0, 5, 10.2);
  camera.lookAt(0, 1.35, 0.45);
  camera.updateMatrixWorld();
  const projVec = new THREE.Vector3();
  for (let i = 0; i <= 10; i += 1) trail.sample({ x: -1.5 + 0.05 * i, z: 1.1, now: i * 16 });
  calls.length = 0;
  assert.equal(trail.draw({ camera, w: 420, h: 330, now: 200, projVec }), true, 'fresh trail drawn');
  const strokes = calls.filter((c) => c[0] === 'stroke').length;
  assert.ok(strokes >= 2, `halo and core passes: ${strokes}`);
  assert.equal(canvas.width, 420, 'canvas sized to the stage at pixel ratio 1');
  assert.equal(trail.hasActiveTrail(200), true);
  trail.sample({ x: -1, z: 1.1, now: 160 + 1851 });
  assert.equal(trail.getPointCount(), 0, 'every point older than the life is gone');
  assert.equal(trail.draw({ camera, w: 420, h: 330, now: 160 + 1851, projVec }), false, 'nothing left to draw');
  assert.equal(trail.hasActiveTrail(2100), false);
  trail.sample({ x: 0, z: 1, now: 3000 });
  trail.sample({ x: 0.2, z: 1, now: 3010 });
  trail.clear({ release: true });
  assert.deepEqual([canvas.width, canvas.height, trail.getPointCount()], [0, 0, 0], 'release shrinks the canvas');
});
