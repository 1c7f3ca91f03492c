// The desk gamepad and pen tablet: mirrored controls, paw poses, head lean, flip, strokes and the hand-over.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { createDeskGamepad3D, resolveGamepadPawPose, computeGamepadHeadLean } from '../../../../frontend-dist/src/engine/deskGamepad3D.js';
import { createDeskTablet3D, pushTabletStrokePoint, resolveAdaptivePenOutlineHex } from '../../../../frontend-dist/src/engine/deskTablet3D.js';

const pad = (patch = {}) => ({ pressed: new Set(), lx: 0, ly: 0, rx: 0, ry: 0, lt: 0, rt: 0, leftTapAt: -1e9, rightTapAt: -1e9, leftTapTarget: 'dpad', rightTapTarget: 'btn_south', ...patch });

test('a South press lights within a few frames and releases more slowly; LT held pushes the trigger', () => {
  const gp = createDeskGamepad3D(THREE);
  const south = () => gp.anchors.btn_south.parent;
  const lit = (n, state) => {
    for (let i = 0; i < n; i += 1) gp.update(state, 1 / 60, i * 16, 1, false, null, null);
    return -south().position.y / 0.022;
  };
  const on = lit(6, pad({ pressed: new Set(['South']) }));
  assert.ok(on > 0.9, `lit after 6 frames: ${on}`);
  const off = lit(6, pad());
  assert.ok(off > 0.2 && off < 0.5, `releasing slower (k 14): ${off}`);
  const lt = gp.anchors.lt.parent;
  const z0 = lt.position.z;
  for (let i = 0; i < 30; i += 1) gp.update(pad({ pressed: new Set(['LT']) }), 1 / 60, i * 16, 1, false, null, null);
  assert.ok(Math.abs(lt.position.z - (z0 - 0.048)) < 0.002, 'trigger pulled fully back');
  const hidden = gp.update(pad(), 1 / 60, 0, 0.01, false, { active: true, flipAt: 0 }, null);
  assert.equal(hidden.stage, 'none', 'visibility 0.01 hides the pad');
  assert.equal(gp.group.visible, false);
});

test('flip stages, one shock and one angry particle per flip, a third of the shake under reduced motion', () => {
  const gp = createDeskGamepad3D(THREE);
  const sm = { keyboardShock: 0, joltAt: 0, thump: 0, queued: [], _queueParticle(kind) { this.queued.push(kind); } };
  const stageAt = (t, reduce = false) => gp.update(pad(), 1 / 60, 10000 + t, 1, reduce, { active: true, flipAt: 10000, sm }, null);
  assert.equal(stageAt(100).stage, 'lift');
  assert.equal(stageAt(300).stage, 'lift');
  assert.equal(stageAt(500).stage, 'slam');
  for (let t = 600; t < 1200; t += 16) assert.equal(stageAt(t).stage, 'aftermath');
  assert.deepEqual(sm.queued, ['angry'], 'queued once');
  assert.equal(sm.keyboardShock, 1);
  assert.ok(sm.thump >= 1.5);
  const full = Math.abs(stageAt(320).shakeX);
  const reduced = Math.abs(stageAt(320, true).shakeX);
  assert.ok(full > 0 && Math.abs(reduced / full - 0.35) < 1e-9, `shake ratio ${reduced / full}`);
  gp.update(pad({ pressed: new Set(['South', 'East']) }), 1 / 60, 20000, 1, true, null, null);
  assert.equal(gp.bodyPivot.rotation.z, 0, 'no roll under reduced motion');
});

test('paw poses: the right paw serves the left-hand controls; a D-pad tap lifts up to 0.14 and comes back', () => {
  const gp = createDeskGamepad3D(THREE);
  gp.update(pad(), 1 / 60, 0, 1, false, null, null);
  const out = new THREE.Vector3();
  const base = new THREE.Vector3();
  gp.getPawTargetWorld('R', 'dpad', base);
  const tapAt = 1000;
  let maxLift = 0;
  for (let t = 0; t <= 72; t += 4) {
    const r = resolveGamepadPawPose(gp, pad({ leftTapAt: tapAt, leftTapTarget: 'dpad' }), 'R', tapAt + t, out);
    assert.equal(r.target, 'dpad');
    maxLift = Math.max(maxLift, out.y - base.y);
  }
  assert.ok(maxLift > 0.13 && maxLift <= 0.14 + 1e-9, `lift ${maxLift}`);
  resolveGamepadPawPose(gp, pad({ leftTapAt: tapAt }), 'R', tapAt + 100, out);
  assert.ok(Math.abs(out.y - base.y) < 1e-9, 'down again after the tap');
  const rows = [
    ['left stick rides', pad({ lx: 0.5 }), 'R', 'lstick', true], ['right trigger', pad({ rt: 0.6 }), 'L', 'rt', false],
    ['idle right paw', pad(), 'R', 'lstick', true], ['idle left paw', pad(), 'L', 'rest', false],
    ['held face button', pad({ pressed: new Set(['South']), rightTapAt: 0 }), 'L', 'btn_south', false],
  ];
  for (const [name, state, side, target, riding] of rows) {
    const r = resolveGamepadPawPose(gp, state, side, 5000, out);
    assert.equal(r.target, target, name);
    assert.equal(r.stickRiding, riding, `${name} riding`);
  }
  assert.deepEqual(resolveGamepadPawPose(null, pad(), 'L', 0, out), { active: false, target: 'rest', tapping: false, stickRiding: false });
  const lean = computeGamepadHeadLean({ lx: 1, rx: 1, ly: -1, ry: 0 });
  assert.ok(Math.abs(lean.headYaw - 0.24) < 1e-9 && Math.abs(lean.headPitch - (0.14 + 0.11 * 0.62)) < 1e-9);
  gp.dispose();
});

const pen = (patch = {}) => ({ nx: 0, ny: 0, penDown: false, pressure: 0, expressKeyIdx: 0, expressKeyAt: -1e9, expressKeyHeld: false, ...patch });

test('tablet strokes: 2 px spacing unless the pen was lifted, a fresh stroke after lifting', () => {
  const pts = [];
  assert.equal(pushTabletStrokePoint(pts, 10, 10, 0, 0.5, true), true);
  assert.equal(pushTabletStrokePoint(pts, 11, 10, 1, 0.5, false), false, '1 px away is not added');
  assert.equal(pushTabletStrokePoint(pts, 11, 10, 2, 0.5, true), true, 'but is after a lift');
  for (let i = 0; i < 80; i += 1) pushTabletStrokePoint(pts, 20 + 3 * i, 10, i, 0.5, false);
  assert.equal(pts.length, 64);
  const tab = createDeskTablet3D(THREE, { showPen: true });
  let t = 0;
  for (let i = 0; i < 20; i += 1) tab.update(pen({ penDown: true, nx: -0.5 + i * 0.05, ny: 0 }), 1 / 60, (t += 16), 1, {});
  const stroke = tab.getStrokePoints();
  assert.ok(stroke.length > 5, `points recorded: ${stroke.length}`);
  assert.equal(stroke[0].breakBefore, true);
  assert.equal(stroke[1].p, 0.75, 'a pen without pressure draws at 0.75');
  assert.equal(tab.hasActiveStrokes(), true);
  tab.update(pen(), 1 / 60, t + 1901, 1, {});
  assert.equal(tab.hasActiveStrokes(), false, 'strokes fade out after 1900 ms');
});

test('tablet hand-over: a left-handed switch clears strokes and lifts both paws for 0.22 s', () => {
  const tab = createDeskTablet3D(THREE);
  let t = 0;
  for (let i = 0; i < 10; i += 1) tab.update(pen({ penDown: true, nx: i * 0.05 }), 1 / 60, (t += 16), 1, { deskDir: 1 });
  assert.equal(tab.getDrawSide(), 'L');
  assert.equal(tab.shouldControlPaw('R', pen(), t), false, 'the shortcut paw is free');
  tab.update(pen(), 1 / 60, (t += 16), 1, { deskDir: -1 });
  assert.equal(tab.hasActiveStrokes(), false, 'strokes cleared');
  assert.equal(tab.getDrawSide(), 'R');
  assert.equal(tab.shouldControlPaw('L', pen(), t), true, 'both paws during the hand-over');
  const a = new THREE.Vector3();
  const g = new THREE.Vector3();
  for (let i = 0; i < 6; i += 1) tab.update(pen(), 1 / 60, (t += 16), 1, { deskDir: -1 });
  tab.resolvePawGoalWorld('R', pen(), t, a);
  tab.getPawTargetWorld(g);
  assert.ok(a.y - g.y > 0.1, `paw lifted during the hand-over: ${a.y - g.y}`);
  for (let i = 0; i < 12; i += 1) tab.update(pen(), 1 / 60, (t += 16), 1, { deskDir: -1 });
  assert.equal(tab.shouldControlPaw('L', pen(), t), false, 'hand-over over');
  assert.equal(tab.shouldControlPaw('L', pen({ expressKeyAt: t - 100 }), t), true, 'a shortcut press takes the shortcut paw');
  const reduced = createDeskTablet3D(THREE);
  reduced.update(pen(), 1 / 60, 0, 1, { deskDir: 1 });
  reduced.update(pen(), 1 / 60, 16, 1, { deskDir: -1, reduceMotion: true });
  assert.equal(reduced.getHandednessRetract(), 0, 'no hand-over lift under reduced motion');
});

test('adaptive pen outline', () => {
  const rows = [['#dddddd', null, '#141312'], ['#222222', '#ffe070', '#ffe070'], ['#222222', '#334455', '#dfd8cc'], ['#222222', 'yellow', '#dfd8cc']];
  for (const [penHex, fb, want] of rows) assert.equal(resolveAdaptivePenOutlineHex(penHex, fb), want, `${penHex} ${fb}`);
});
