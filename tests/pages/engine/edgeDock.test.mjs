// The docked peek: anchors per edge, the docked controller, hover hysteresis, widened rectangles, grip paws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  computeDockCameraBasis, computePeekHeadAndPawAnchors, createEdgeDockController, setEdgeDockTarget,
  triggerEdgeDockPatState, stepEdgeDockController, expandDockedHitRectForHover, createDockedHoverHysteresis,
  evaluateDockedHoverHysteresis, projectScreenGazeToHeadLocal, writeEdgeHeadQuaternion, normalizeDockEdge,
} from '../../../frontend-dist/src/engine/edgeDockMath.js';
import { createEdgeGripPaw3D, normalizeEdgeDockPawSpecies } from '../../../frontend-dist/src/engine/edgeDockPaw3D.js';
import { resolveAdaptiveCreaseColor, normalizeColorHex } from '../../../frontend-dist/src/engine/edgeDockPaws/shared.js';
import { setRandomSource } from '../../../frontend-dist/src/engine/random.js';

const camera = { position: { x: 0, y: 5, z: 10.2 }, fov: 29, aspect: 420 / 330 };
const basis = computeDockCameraBasis(camera, { x: 0, y: 1.35, z: 0.45 });
const screenX = (p) => p.x * basis.right.x + p.z * basis.right.z; // along the screen's right axis

test('peek anchors: the upper paw is on the docked side; rolls follow the edge', () => {
  const left = computePeekHeadAndPawAnchors(basis, 'left', { species: 'cat' });
  const right = computePeekHeadAndPawAnchors(basis, 'right', { species: 'cat' });
  const top = computePeekHeadAndPawAnchors(basis, 'top', { species: 'cat' });
  assert.equal(left.rollRad, -1.29);
  assert.equal(right.rollRad, 1.29);
  assert.equal(top.rollRad, Math.PI);
  const up = (p) => p.x * basis.up.x + p.y * basis.up.y + p.z * basis.up.z;
  assert.ok(up(left.pawLPos) > up(left.pawRPos), 'left edge: the left paw is the upper one');
  assert.ok(up(right.pawRPos) > up(right.pawLPos), 'right edge: the right paw is the upper one');
  assert.ok(screenX(left.headPos) < 0 && screenX(right.headPos) > 0, 'the head peeks from its edge');
  assert.ok(Math.abs(left.pawRollL - -0.14) < 1e-12 && Math.abs(right.pawRollR - 0.14) < 1e-12);
  const q = writeEdgeHeadQuaternion(THREE, new THREE.Quaternion(), basis, 0);
  const z = new THREE.Vector3(0, 0, 1).applyQuaternion(q);
  assert.ok(Math.abs(z.x - basis.back.x) < 1e-6 && Math.abs(z.z - basis.back.z) < 1e-6, 'head faces the camera');
  const g = projectScreenGazeToHeadLocal(1, 0, Math.PI / 2);
  assert.ok(Math.abs(g.localX) < 1e-9 && Math.abs(g.localYUp - -1) < 1e-9);
  assert.equal(normalizeDockEdge('bottom'), null);
});

test('docked controller: blends, refused pats, reduced motion', () => {
  setRandomSource(() => 0.5);
  const c = createEdgeDockController();
  assert.equal(triggerEdgeDockPatState(c, 1), false, 'a pat while undocked is refused');
  setEdgeDockTarget(c, 'left');
  let pose;
  for (let i = 0; i < 60; i += 1) pose = stepEdgeDockController(c, 1 / 60, null);
  assert.equal(pose.blend, 1);
  assert.ok(Math.abs(pose.rollRad - -1.29) < 0.03, `roll near the left peek: ${pose.rollRad}`);
  assert.equal(triggerEdgeDockPatState(c, -1), true);
  setEdgeDockTarget(c, null);
  let t = 0;
  while (pose.blend > 0 && t < 2) {
    pose = stepEdgeDockController(c, 1 / 60, null);
    t += 1 / 60;
  }
  assert.ok(t > 0.15 && t < 0.6, `undocking eases out over about a quarter second (${t.toFixed(2)} s)`);
  assert.equal(pose.patHappy, 0, 'the pat ends with the dock');
  const still = createEdgeDockController();
  setEdgeDockTarget(still, 'right');
  let blinked = 0;
  let acted = false;
  let pulse = 0;
  for (let i = 0; i < 60 * 12; i += 1) {
    const p = stepEdgeDockController(still, 1 / 60, null, { reduceMotion: true });
    blinked = Math.max(blinked, p.blinkClose);
    acted = acted || still.act !== null;
    pulse = Math.max(pulse, p.pawGripPulseL - p.pawGripPulse);
  }
  assert.deepEqual([blinked, acted, pulse], [0, false, 0], 'no blink, act or knead under reduced motion');
  setRandomSource(null);
});

test('docked hover survives a short exit and ends after the grace time', () => {
  const rec = createDockedHoverHysteresis();
  const rects = [{ x: 0.8, y: 0.3, w: 0.15, h: 0.2 }];
  const base = { docked: true, edge: 'right', inWindow: true, dockRects: rects };
  assert.equal(evaluateDockedHoverHysteresis(rec, { ...base, nx: 0.5, ny: 0.5, hitLiveHead: false, nowMs: 0 }), false, 'not on the head');
  assert.equal(evaluateDockedHoverHysteresis(rec, { ...base, nx: 0.85, ny: 0.4, hitLiveHead: true, nowMs: 0 }), true);
  const outside = { ...base, nx: rec.holdBounds.x0 - 0.05, ny: 0.4, hitLiveHead: false };
  assert.equal(evaluateDockedHoverHysteresis(rec, { ...outside, nowMs: 1000 }), true);
  assert.equal(evaluateDockedHoverHysteresis(rec, { ...outside, nowMs: 1149 }), true, '149 ms outside');
  assert.equal(evaluateDockedHoverHysteresis(rec, { ...outside, nowMs: 1150 }), false, '150 ms outside');
  evaluateDockedHoverHysteresis(rec, { ...base, nx: 0.85, ny: 0.4, hitLiveHead: true, nowMs: 2000 });
  assert.equal(evaluateDockedHoverHysteresis(rec, { ...base, nx: rec.holdBounds.x0 - 0.13, ny: 0.4, nowMs: 2001 }), false, 'far outside ends at once');
  assert.equal(evaluateDockedHoverHysteresis(rec, { ...base, docked: false }), false);
});

test('docked rectangles widen toward their edge', () => {
  const r = { x: 0.4, y: 0.4, w: 0.2, h: 0.2 };
  const cases = [
    ['left', { x: 0, y: 0.355, w: 0.655, h: 0.3 }],
    ['right', { x: 0.345, y: 0.355, w: 0.655, h: 0.3 }],
    ['top', { x: 0.355, y: 0, w: 0.29, h: 0.665 }],
    [null, { x: 0.365, y: 0.365, w: 0.27, h: 0.28 }],
  ];
  for (const [edge, want] of cases) assert.deepEqual(expandDockedHitRectForHover(r, edge), want, String(edge));
});

test('grip paws: crease colours, the cat builder for unknown species, kneading', () => {
  assert.equal(resolveAdaptiveCreaseColor('#ffffff'), '#8d786a');
  assert.equal(resolveAdaptiveCreaseColor('#000000'), '#6a665f');
  assert.equal(normalizeColorHex('ABC'), '#aabbcc');
  assert.equal(normalizeColorHex(0x00ff00), '#00ff00');
  assert.equal(normalizeEdgeDockPawSpecies('spider'), 'cat');
  const paw = createEdgeGripPaw3D(THREE, { species: 'unicorn', furColorHex: '#111111', scale: 1, widthScale: 1.1 });
  assert.equal(paw.species, 'cat');
  assert.equal(paw.group.visible, false, 'starts hidden');
  assert.ok(Math.abs(paw.group.scale.x - 1.1) < 1e-9);
  assert.equal(`#${paw.creaseMat.color.getHexString()}`, '#6a665f');
  paw.applyMotion({ pulse: 2 });
  assert.ok(paw.motionParts.rig.scale.y < 1 && paw.motionParts.rig.position.y > 0, 'a knead squeezes and lifts');
  paw.applyMotion(null);
  assert.deepEqual(paw.motionParts.rig.scale.toArray(), [1, 1, 1], 'rest without motion');
  paw.dispose();
  paw.dispose();
});
