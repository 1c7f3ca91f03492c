// Drag pendulum, secondary springs, virtual-depth gaze and press-to-drag gestures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PET_DRAG_PROFILES, getPetDragProfile, createPetDragPhysicsState, stepPetDragPhysics, computeTopPivotOffset,
} from '../../../frontend-dist/src/engine/petDragPhysics.js';
import {
  createSecondaryMotionRig, stepSecondaryMotion, createSpring, stepSpring, computeSleepAnticipationNod,
} from '../../../frontend-dist/src/engine/motionPhysics.js';
import { computeVirtualDepthGaze } from '../../../frontend-dist/src/engine/gazeMath.js';
import { computeCatParticleScreenPos } from '../../../frontend-dist/src/engine/species/cat/catMathHelpers.js';
import {
  createGestureState, shouldPromoteGestureToDrag, shouldExecuteTapOnRelease, createDragSessionCoordinator,
  shouldApplyDragMotion, shouldRecoverOrphanedDrag,
} from '../../../frontend-dist/src/engine/gestureLogic.js';

// Drags sideways at `vx` for `dragMs`, then lets go; answers the extremes seen and the state after `afterMs`.
function swingRun({ vx = 6, vyAtDrop = 0, dragMs = 1500, afterMs = 2500, reduceMotion = false } = {}) {
  const r = { dragTargetVx: vx, dragTargetVy: 0 };
  const s = createPetDragPhysicsState();
  const profile = getPetDragProfile('cat');
  let maxSwing = 0;
  let minSwing = 0;
  let minBounceVelAfter = 0;
  for (let t = 0; t < dragMs + afterMs; t += 16) {
    const dragging = t < dragMs;
    if (t >= dragMs - 200 && dragging) r.dragTargetVy = vyAtDrop;
    stepPetDragPhysics(r, s, profile, { dt: 0.016, now: t, isDragging: dragging, reduceMotion });
    if (dragging) {
      maxSwing = Math.max(maxSwing, r.dragSwing);
      minSwing = Math.min(minSwing, r.dragSwing);
    } else {
      minBounceVelAfter = Math.min(minBounceVelAfter, r.dragBounceVel);
    }
  }
  return { r, s, maxSwing, minSwing, minBounceVelAfter };
}

test('a sideways drag swings against the motion within the limit and settles after the drop', () => {
  const run = swingRun({ vx: 6 });
  assert.ok(run.minSwing < -0.3, `swings opposite to +x motion: ${run.minSwing}`);
  assert.ok(run.minSwing >= -0.56 - 1e-9 && run.maxSwing <= 0.56 + 1e-9, 'never beyond 0.56 rad');
  assert.ok(Math.abs(run.r.dragSwing) < 0.01 && run.r.dragBlend === 0, 'settled after release');
  assert.equal(run.s.active, false, 'inactive once settled');
  const soft = swingRun({ vx: 6, vyAtDrop: 0 });
  const hard = swingRun({ vx: 6, vyAtDrop: 4 });
  assert.ok(hard.minBounceVelAfter < soft.minBounceVelAfter - 1, 'a faster downward drop lands harder');
});

test('reduced motion: a dragged pet neither swings nor bounces', () => {
  const run = swingRun({ vx: 6, dragMs: 600, afterMs: 0, reduceMotion: true });
  assert.deepEqual([run.maxSwing, run.minSwing, run.r.dragBounce, run.s.rotZ], [0, 0, 0, 0]);
  assert.equal(run.s.active, true, 'still active while the blend is up');
});

test('drag profiles: every species has the cat\'s full set of fields; unknown ids use the cat', () => {
  const fields = Object.keys(PET_DRAG_PROFILES.cat);
  for (const [id, profile] of Object.entries(PET_DRAG_PROFILES)) {
    for (const f of fields) assert.ok(profile[f] !== undefined, `${id}.${f}`);
  }
  assert.equal(getPetDragProfile('unicorn'), PET_DRAG_PROFILES.cat);
  assert.equal(PET_DRAG_PROFILES.capybara.idleAmp, 0.026, 'fixed values kept');
  assert.equal(PET_DRAG_PROFILES.spider.headCounterRoll, 0);
  const o = computeTopPivotOffset(Math.PI / 2, 2, 1, 0);
  assert.ok(Math.abs(o.x - 3) < 1e-9 && Math.abs(o.y - 2) < 1e-9);
});

test('springs follow their input and the limit holds', () => {
  const s = createSpring(0);
  for (let i = 0; i < 200; i += 1) stepSpring(s, 1, 0.016, { f: 3, zeta: 0.7 });
  assert.ok(Math.abs(s.y - 1) < 0.01, 'reaches the input');
  const limited = createSpring(0);
  for (let i = 0; i < 50; i += 1) stepSpring(limited, 5, 0.016, { f: 3, zeta: 0.2 }, 0.3);
  assert.equal(limited.y, 0.3);
  const still = createSpring(0);
  for (let i = 0; i < 400; i += 1) stepSpring(still, 1, 0.016, { f: 0, zeta: -1 });
  assert.ok(Number.isFinite(still.y) && Math.abs(still.y - 1) < 0.05, `frequency and damping floors keep it finite: ${still.y}`);
  const rig = createSecondaryMotionRig('cat');
  assert.equal(stepSecondaryMotion(rig, { turn: 0 }).earLagL, 0, 'first call records only');
  let maxL = 0;
  for (let i = 1; i < 40; i += 1) maxL = Math.max(maxL, Math.abs(stepSecondaryMotion(rig, { turn: i * 0.05, dt: 0.016 }).earLagL));
  assert.ok(maxL > 0.05 && maxL <= 0.24, `ear lag within earMax: ${maxL}`);
  const masked = createSecondaryMotionRig('corgi');
  stepSecondaryMotion(masked, {});
  assert.equal(stepSecondaryMotion(masked, { turn: 1, dt: 0.016 }).tailLag, 0, 'a species without tail gain');
});

test('sleep anticipation nods only between 5 and 56 percent', () => {
  const cases = [[0.04, 0], [0.6, 0], [0.15, null], [0.15, 0, true]];
  for (const [p, want, reduce] of cases) {
    const v = computeSleepAnticipationNod(p, reduce);
    if (want === null) assert.ok(v > 0 && v <= 0.095, `p ${p}: ${v}`);
    else assert.equal(v, want, `p ${p}`);
  }
});

test('virtual-depth gaze', () => {
  const rect = { left: 0, top: 0, width: 420, height: 330 };
  const g = computeVirtualDepthGaze({ x: 420, y: 165 }, rect, 0, 0, null);
  const depth = Math.max(260, Math.min(520, 0.88 * 420));
  assert.equal(g.valid, true);
  assert.ok(Math.abs(g.dirX - 210 / Math.hypot(210, 0, depth)) < 1e-9 && g.dirY === 0);
  assert.equal(computeVirtualDepthGaze(null, rect, 0, 0).valid, false);
  assert.equal(computeVirtualDepthGaze({ x: 1, y: 1 }, { width: 0, height: 10 }, 0, 0).valid, false);
  assert.equal(computeVirtualDepthGaze({ x: 1, y: 1 }, rect, Number.NaN, 0).valid, false);
  const near = computeVirtualDepthGaze({ x: 420, y: 165 }, rect, 0, 0, { depth: 10 });
  assert.ok(Math.abs(near.dirX - 210 / Math.hypot(210, 40)) < 1e-9, 'origin depth at least 40');
});

test('cat particles: start beside the head by kind and desk side, drift and fade with age', () => {
  // The projector answers the head at (200, 100) px plus its offset, 100 px per unit (y up).
  const project = (start, deskDir) => ({ x: 200 + 100 * start.x * deskDir, y: 100 - 100 * start.y });
  const cases = [
    // kind, deskDir, age, life, stageW -> x, y, scale, opacity
    ['sweat', 1, 0, 1000, 420, 262, 56, 1, 1],
    ['sweat', -1, 500, 1000, 420, 138, 56 + 11, 1, 1 - 0.5 ** 1.6],
    ['anger', 1, 1000, 1000, 840, 148, 44 - 44, 2, 0],
    ['anger', -1, 2000, 1000, 42, 252, 44 - 6.6, 0.3, 0],
    ['heart', -1, 250, 1000, 420, 200, 15 - 12, 1, 1 - 0.25 ** 1.6],
    ['heart', 1, 5, 0, 420, 200, 15 - 48, 1, 0],
  ];
  for (const [kind, deskDir, age, life, stageW, x, y, scale, opacity] of cases) {
    const out = computeCatParticleScreenPos(kind, project, { deskDir, age, life, stageW }, {});
    const got = [out.x, out.y, out.scale, out.opacity];
    [x, y, scale, opacity].forEach((want, i) => assert.ok(Math.abs(got[i] - want) < 1e-9, `${kind} ${deskDir} ${age}: ${got} vs ${[x, y, scale, opacity]}`));
  }
});

test('gestures: hold then move, or a fast flick', () => {
  const held = createGestureState(0, 0, 0);
  assert.equal(shouldPromoteGestureToDrag(held, 1, 0, 50), false, 'before 110 ms');
  assert.equal(shouldPromoteGestureToDrag(held, 1, 0, 120), false, 'becomes ready');
  assert.equal(held.holdReady, true);
  assert.equal(shouldPromoteGestureToDrag(held, 4, 0, 130), false, '3 px from the anchor');
  assert.equal(shouldPromoteGestureToDrag(held, 5, 0, 140), true, '4 px from the anchor');
  const flick = createGestureState(0, 0, 0);
  assert.equal(shouldPromoteGestureToDrag(flick, 10, 0, 20), true, 'a quick 10 px flick');
  assert.equal(shouldExecuteTapOnRelease(createGestureState(0, 0, 0)), true);
  assert.equal(shouldExecuteTapOnRelease({ ...createGestureState(0, 0, 0), keyPressedCode: 'KeyA' }), false);
  assert.equal(shouldExecuteTapOnRelease(createGestureState(0, 0, 0), true), false);
});

test('drag sessions: foreign sessions are ignored, a native drag is adopted and ended', () => {
  const c = createDragSessionCoordinator();
  for (let i = 0; i < 4; i += 1) c.endDrag(c.beginDrag());
  const open = c.beginDrag();
  assert.equal(open, 5);
  assert.equal(shouldApplyDragMotion(c, { dragging: true, sessionId: 3 }), 'ignore');
  assert.equal(shouldApplyDragMotion(c, { dragging: true, session_id: 5 }), 'motion');
  assert.equal(c.endDrag(3), 0, 'another session does not end it');
  assert.equal(c.endDrag(5), 5);
  assert.equal(shouldApplyDragMotion(c, { dragging: true }), 'adopt');
  assert.equal(c.adoptNativeDrag(), true);
  assert.equal(shouldApplyDragMotion(c, { dragging: false }), 'end');
  assert.equal(c.endDrag(), 0);
  assert.equal(c.isActive(), false);
  c.beginDrag();
  assert.equal(c.adoptNativeDrag(), false, 'no adoption while a page session is open');
  const cases = [
    [{ nativeDragActive: true, smDragging: true, buttonsReleased: true }, false],
    [{}, false],
    [{ smDragging: true, buttonsReleased: true }, true],
    [{ backendDragActive: true, gesture: { isDragging: true } }, false],
    [{ rendererDragging: true }, true],
  ];
  for (const [input, want] of cases) assert.equal(shouldRecoverOrphanedDrag(input), want, JSON.stringify(input));
});
