// The recycle prop's scene graph without WebGL: which bodies and effects show for a motion record.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { createRecycleProp3D, stepPetRecycleMotion, updatePetRecycleProp } from '../../../frontend-dist/src/engine/recycleProp3D.js?v=1';
import { createRecycleMotionRecord } from '../../../frontend-dist/src/engine/recycleRuntimeBridge.js?v=1';
import { seededRandom } from '../../../frontend-dist/src/engine/recyclePropTextures.js?v=1';

function motion(phase, prop = {}, more = {}) {
  const m = createRecycleMotionRecord();
  Object.assign(m, { active: true, blend: 1, phase, ...more });
  Object.assign(m.prop, { visible: true, scale: 1, x: 0.2, y: 1.6, z: 1.3, ...prop });
  return m;
}

const byName = (root) => {
  const prop = root.getObjectByName('prop');
  const [paper, stack, box, ball, cocoon] = prop.children;
  return { prop, paper, stack, box, ball, cocoon };
};

test('the root is named, hidden at first and skipped by the outline pass', () => {
  const p = createRecycleProp3D(THREE);
  assert.deepEqual([p.group.name, p.group.visible, p.group.userData.excludeFromPetOutline], ['pavo_recycle_prop_3d', false, true]);
  p.group.traverse((o) => {
    for (const m of [].concat(o.material || [])) assert.ok(m.isMeshBasicMaterial || m.isLineBasicMaterial, `unlit: ${m.type}`);
  });
});

test('no body during hover, confirm, reject, leave and shelf acceptance', () => {
  const p = createRecycleProp3D(THREE);
  for (const phase of ['hover', 'confirm', 'reject', 'leave_sad', 'shelf_accept']) {
    p.update(motion(phase), 1);
    assert.equal(p.group.visible, false, `${phase}: nothing to show`);
    p.update(motion(phase, {}, { sweatLevel: 0.9 }), 1);
    assert.deepEqual([p.group.visible, byName(p.group).prop.visible], [true, false], `${phase}: sweat only`);
  }
  p.update(motion('consume'), 1);
  assert.deepEqual([p.group.visible, byName(p.group).prop.visible], [true, true]);
  p.update(motion('consume', { scale: 0.005 }), 1);
  assert.equal(p.group.visible, false, 'a vanished prop with no effect hides all');
  p.update(null, 1);
  assert.equal(p.group.visible, false);
});

test('bodies by variant, crumple and cocoon', () => {
  const p = createRecycleProp3D(THREE);
  const shown = (prop) => {
    p.update(motion('consume', prop), 1);
    const b = byName(p.group);
    return ['paper', 'stack', 'box', 'ball', 'cocoon'].filter((k) => b[k].visible);
  };
  assert.deepEqual(shown({ variant: 'paper' }), ['paper']);
  assert.deepEqual(shown({ variant: 'stack' }), ['stack']);
  assert.deepEqual(shown({ variant: 'box' }), ['box']);
  assert.deepEqual(shown({ variant: 'paper', crumple: 1 }), ['paper', 'ball'], 'the sheet stays inside the ball');
  assert.ok(Math.abs(byName(p.group).paper.scale.x - 0.14) < 1e-9, 'at 0.14 of its size');
  assert.equal(byName(p.group).ball.scale.x, 1);
  assert.deepEqual(shown({ crumple: 1, cocoon: 0.8 }), ['cocoon'], 'a cocoon above 0.72 hides the ball, the sheet is gone');
  assert.deepEqual(shown({ crumple: 0.14 }), ['paper'], 'ball from above 0.14');
});

test('effects: vortex, confetti, bubbles, trail and burying', () => {
  const p = createRecycleProp3D(THREE);
  const root = p.group;
  const vortex = root.children.find((c) => c.position.z === 1.06 && c.position.y === 0.08);
  p.update(motion('consume', { visible: false, vortex: 0.5, vortexFlash: 0.5 }), 1);
  assert.deepEqual([root.visible, vortex.visible, vortex.children[1].visible], [true, true, true]);
  assert.ok(Math.abs(vortex.children[1].material.opacity - 0.425) < 1e-9);
  const cards = root.children.filter((c) => c.geometry && c.geometry.type === 'PlaneGeometry');
  p.update(motion('consume', { visible: false, confettiBurst: 0.5 }), 1);
  assert.equal(cards.length, 16);
  assert.ok(cards.every((c) => c.visible), 'confetti');
  const c0 = cards[0];
  assert.ok(Math.abs(c0.position.x - 1.42 * 0.5 * 1.1) < 1e-9 && Math.abs(c0.position.y - (1.05 + 1.25 * 0.5 - 1.62 * 0.25)) < 1e-9, 'card 0 path from (0, 1.05)');
  p.update(motion('consume', { visible: false, bubblePop: 0.2 }, {}), 1);
  const bubbles = root.children.filter((c) => c.geometry && c.geometry.type === 'SphereGeometry' && c.geometry.parameters.radius === 0.115);
  assert.deepEqual(bubbles.map((b) => b.visible), [true, true, true, false, false], 'later bubbles wait for their delay');
  const trail = root.children.filter((c) => c.geometry && c.geometry.parameters && c.geometry.parameters.radius === 0.22);
  for (let i = 0; i < 8; i += 1) p.update(motion('consume', { trailIntensity: 1, x: i * 0.1 }), 1 + i * 0.03);
  assert.equal(trail.filter((m) => m.visible).length, 5);
  p.update(motion('consume', { trailIntensity: 0 }), 2);
  assert.equal(trail.filter((m) => m.visible).length, 0, 'trail cleared');
  const m = motion('consume', { visible: false });
  Object.assign(m.bury, { active: true, style: 'dirt', pitOpen: 1, moundHeight: 0.9, moundScale: 1, sproutPop: 1, clodIntensity: 1, clodPhase: 0.3 });
  p.update(m, 1);
  const bury = root.children.at(-1);
  const [pit, sand, dirt, sprout] = bury.children;
  assert.deepEqual([bury.visible, pit.visible, sand.visible, dirt.visible, sprout.visible], [true, true, false, true, true]);
  assert.equal(pit.children[0].material.color.getHex(), 0x4b3525, 'dirt pit colour');
});

test('plain colours without a document; seeded mound noise repeats', () => {
  const p = createRecycleProp3D(THREE);
  p.update(motion('consume', { kind: 'image', variant: 'media' }), 1);
  assert.equal(byName(p.group).paper.material[4].map, null);
  const a = seededRandom(202607);
  const b = seededRandom(202607);
  assert.deepEqual([a(), a(), a()], [b(), b(), b()]);
  assert.notEqual(seededRandom(909311)(), seededRandom(202607)());
});

test('renderer hooks: made on first use, hidden for an inactive motion, reset by a skin switch', () => {
  const scene = new THREE.Scene();
  const renderer = { scene, THREE };
  const frame = { recycle: { active: true, phase: 'consume', progress: 0.1, cursorNx: 0.5, cursorNy: 0.4, actionVariant: 2 } };
  const m = stepPetRecycleMotion(renderer, 'cat', frame, 0.016, 1000, false);
  assert.equal(m.active, true);
  assert.equal(updatePetRecycleProp(renderer, m, 1000, { headWorldY: 2.2 }), true);
  assert.equal(scene.getObjectByName('pavo_recycle_prop_3d'), renderer._recycleProp3D.group);
  assert.equal(renderer._recycleProp3D.group.visible, true);
  stepPetRecycleMotion(renderer, 'cat', frame, 0.016, 1016, true);
  assert.equal(renderer._recycleProp3D.group.visible, false, 'reset hides');
  assert.equal(updatePetRecycleProp(renderer, { active: false }, 1032, {}), false);
  assert.equal(updatePetRecycleProp({}, m, 0, {}), false, 'no scene: nothing made');
  renderer._recycleProp3D.dispose();
  assert.equal(scene.getObjectByName('pavo_recycle_prop_3d'), undefined);
});
