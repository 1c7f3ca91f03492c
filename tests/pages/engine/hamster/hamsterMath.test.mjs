// The hamster's wheel (boosts, the trip and tumble, its poses and paws), reach and scoot, sleep shapes and
// dream pulse, torso cross-sections and skin records.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createHamsterWheelState, createHamsterWheelPose, boostHamsterWheel, stepHamsterWheelState, computeHamsterWheelFrontPaw,
  computeHamsterWheelHindFoot, sampleHamsterTorsoCrossSection, HAMSTER_WHEEL_GEOM,
} from '../../../../frontend-dist/src/engine/hamsterWheelMath.js?v=1';
import { computeHamsterBodyReach, computeHamsterScootStep } from '../../../../frontend-dist/src/engine/hamsterReachMath.js?v=1';
import {
  deformHamsterSleepVertex, computeHamsterDreamPulse, pickRandomHamsterSleepPoseStyle, HAMSTER_SLEEP_POSE_STYLES,
} from '../../../../frontend-dist/src/engine/hamsterSleepPose.js?v=1';
import { HAMSTER_SKINS, resolveHamsterSkin, pickRandomHamsterBreakScene } from '../../../../frontend-dist/src/engine/hamsterConfig.js?v=1';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

test('boosts: four taps from base speed flip, a fifth during the trip is ignored; the speed never passes 14.5', () => {
  const s = createHamsterWheelState();
  const kinds = [1, 2, 3, 4].map(() => boostHamsterWheel(s).kind);
  assert.deepEqual(kinds, ['boost', 'boost', 'boost', 'flip']);
  assert.ok(near(s.speed, 3 + 4 * 2.55));
  assert.deepEqual([s.phase, s.boostGlow], ['trip', 1]);
  assert.deepEqual(boostHamsterWheel(s), { accepted: false, kind: 'ignored' });
  const fast = createHamsterWheelState();
  for (let i = 0; i < 10; i += 1) boostHamsterWheel(fast, { reduceMotion: true });
  assert.deepEqual([fast.speed, fast.phase], [14.5, 'run'], 'reduced motion never flips, and the speed stays at most 14.5');
});

test('the tumble: trip for 240 ms, spin once round the drum, one landing, recover for 780 ms, run again', () => {
  const s = createHamsterWheelState();
  for (let i = 0; i < 4; i += 1) boostHamsterWheel(s);
  const p = createHamsterWheelPose();
  const phases = [];
  let landings = 0;
  let t = 0;
  while (t < 5) {
    stepHamsterWheelState(s, 0.016, { inWheel: true }, p);
    t += 0.016;
    if (phases.at(-1) !== p.phase) phases.push(p.phase);
    if (p.landingImpact) landings += 1;
    assert.ok(p.bodyScale >= 0.9 - 1e-9 && p.bodyScale <= 1, 'body scale between 0.9 and 1');
    if (phases.length === 4 && p.phase === 'run') break;
  }
  assert.deepEqual(phases, ['trip', 'spin', 'recover', 'run']);
  assert.equal(landings, 1, 'the landing impact in one frame only');
  assert.ok(s.speed <= 4.8 + 1e-9, 'landed at 4.8 at most');
});

test('poses: standing still outside the wheel; a spin under reduced motion is reset to run', () => {
  const s = createHamsterWheelState();
  s.speed = 9;
  s.phase = 'spin';
  s.orbitAngle = 2;
  const p = stepHamsterWheelState(s, 0.016, { inWheel: true, reduceMotion: true }, createHamsterWheelPose());
  assert.deepEqual([s.phase, s.speed, s.orbitAngle], ['run', 3, 0]);
  assert.deepEqual([p.centerRadius, p.bodyScale, p.fwdLean, p.curlAmt, p.runHop], [HAMSTER_WHEEL_GEOM.STAND_CENTER_R, 1, 0.1, 0, 0]);
  const run = createHamsterWheelState();
  const q = stepHamsterWheelState(run, 0.05, { inWheel: true }, createHamsterWheelPose());
  assert.ok(run.angle > 0 && q.fwdLean >= 0.1 && q.phase === 'run');
  assert.ok(stepHamsterWheelState(run, 9, { inWheel: true }, q) && run.angle < 1, 'dt clamped to 0.05 s');
});

test('wheel paws and feet: strides while running, flailing at full panic, all still under reduced motion', () => {
  const pose = createHamsterWheelPose();
  const left = computeHamsterWheelFrontPaw(pose, 0, -1, 0.1, 0, false);
  assert.ok(near(left.x, -0.8) && near(left.y, 0.84) && near(left.palmUp, 0.14), JSON.stringify(left));
  const mid = computeHamsterWheelFrontPaw(pose, Math.PI / 2, 1, 0.1, 0, false);
  assert.ok(near(mid.x, 0.8 - 0.18) && near(mid.y, 0.84 + 0.105 + 0.035) && near(mid.swingPitch, -0.3), JSON.stringify(mid));
  pose.phase = 'spin';
  pose.panicAmt = 1;
  const flail = computeHamsterWheelFrontPaw(pose, 1, 1, 0.1, 0, false);
  assert.ok(near(flail.palmUp, 0.72) && near(flail.x, 0.72 + 0.08 * Math.cos(Math.PI)), JSON.stringify(flail));
  pose.phase = 'run';
  assert.deepEqual(computeHamsterWheelHindFoot(pose, 1.2, 0, 100, true), { liftY: 0, stepZ: 0, pitchX: 0 });
  const foot = computeHamsterWheelHindFoot(pose, 0, 0, 0, false);
  assert.ok(near(foot.liftY, 0.12) && near(foot.stepZ, 0) && near(foot.pitchX, 0));
});

test('reach: nothing while asleep, in the break or dragged; the mouse pulls the body, typing shifts it less', () => {
  const base = { mouseOn: true, mousing: true, typing: true, otherPawBusy: true, mouseX: -2, mouseZ: 1.2, keyX: 1, keyZ: 1.3 };
  for (const k of ['asleep', 'isBreak', 'dragging']) {
    assert.deepEqual(computeHamsterBodyReach({ ...base, [k]: true }), { shiftX: 0, shiftZ: 0, yaw: 0, roll: 0, lean: 0, tilt: 0, leanSx: 0 }, k);
  }
  const both = computeHamsterBodyReach(base);
  assert.ok(near(both.shiftX, 0.54 * (0.58 * -2 + 0.42 * 1)) && near(both.shiftZ, 0.1) && near(both.lean, 0.1));
  const mouse = computeHamsterBodyReach({ mouseOn: true, mouseX: -2.9, mouseZ: 1.6 });
  assert.ok(near(mouse.shiftX, -0.66) && near(mouse.shiftZ, 0.14 + 0.1) && near(mouse.yaw, -0.18), JSON.stringify(mouse));
  const recent = computeHamsterBodyReach({ mousing: true, mouseX: -1, showNumpad: true });
  assert.ok(near(recent.shiftX, -0.44 * 0.78) && near(recent.lean, 0.11 * 0.78));
  const typing = computeHamsterBodyReach({ typing: true, keyX: 3, keyZ: 1.2 });
  assert.ok(near(typing.shiftX, 0.28) && near(typing.shiftZ, 0.14 * 0.15) && near(typing.lean, 0.08 + 0.014), JSON.stringify(typing));
  assert.deepEqual(computeHamsterBodyReach({}), { shiftX: 0, shiftZ: 0, yaw: 0, roll: 0, lean: 0.04, tilt: 0, leanSx: 0 });
  assert.deepEqual(computeHamsterScootStep(0.01, 100, 0, false), { lift: 0, stepZ: 0, pitch: 0 });
  assert.deepEqual(computeHamsterScootStep(1, 100, 0, true), { lift: 0, stepZ: 0, pitch: 0 });
  const scoot = computeHamsterScootStep(2, 0, 1, false);
  assert.ok(near(scoot.stepZ, -0.055) && near(scoot.lift, 0), 'energy clamped to 1; the second foot half a cycle later');
});

test('sleep shapes: amount 0 leaves every vertex at rest; both styles stay on the cushion; the dream pulse', () => {
  const out = [0, 0, 0];
  for (const style of HAMSTER_SLEEP_POSE_STYLES) {
    for (const [x, y, z] of [[0.5, 0.05, 0.3], [-0.9, 1.1, -0.4], [0.1, 1.9, 0.2]]) {
      assert.deepEqual(deformHamsterSleepVertex(x, y, z, 0, 1, out, style), [x, y, z], `${style} at rest`);
    }
    const bottom = deformHamsterSleepVertex(0.5, 0, 0.3, 1, 0, out, style)[1];
    assert.ok(bottom >= 0.05 && bottom <= 0.2, `${style}: the bottom rests on the cushion (${bottom})`);
  }
  const pancakeTop = deformHamsterSleepVertex(0, 1.9, 0, 1, 0, [0, 0, 0], 'pancake_melt')[1];
  const onigiriTop = deformHamsterSleepVertex(0, 1.9, 0, 1, 0, [0, 0, 0], 'seed_onigiri')[1];
  assert.ok(pancakeTop < onigiriTop, `the pancake is flatter (${pancakeTop} < ${onigiriTop})`);
  assert.deepEqual([pickRandomHamsterSleepPoseStyle(0.2), pickRandomHamsterSleepPoseStyle(0.7)], ['pancake_melt', 'seed_onigiri']);
  assert.equal(computeHamsterDreamPulse(280, true), 0);
  assert.ok(near(computeHamsterDreamPulse(280, false), 1 * (0.34 + 0.66 * 1)));
  assert.equal(computeHamsterDreamPulse(600, false), 0);
  assert.ok(near(computeHamsterDreamPulse(7600 + 280, false), computeHamsterDreamPulse(280, false)), 'every 7600 ms');
});

test('torso cross-sections follow the pear; skin records lay hex colours over their entry; break scenes', () => {
  const mid = sampleHamsterTorsoCrossSection(0.36);
  assert.ok(near(mid.halfWidth, 1.06) && near(mid.frontZ, 0.62) && near(mid.backZ, -1.08), JSON.stringify(mid));
  const top = sampleHamsterTorsoCrossSection(1.9);
  assert.ok(near(top.halfWidth, 0.56 * 0.34) && near(top.midZ, (0.38 - 0.46) / 2 + 0.08), JSON.stringify(top));
  assert.ok(near(sampleHamsterTorsoCrossSection(1, 0.1).midZ - sampleHamsterTorsoCrossSection(1, 0).midZ, 0.1), 'sheared forward');
  assert.equal(sampleHamsterTorsoCrossSection(0).halfWidth, 0);
  const custom = resolveHamsterSkin({ id: 'silver_hamster', species: 'hamster', fur: '#101010', cream: 'white', nose: '#abc', isCustom: true });
  assert.deepEqual([custom.fur, custom.cream, custom.nose, custom.dorsalStripe], ['#101010', HAMSTER_SKINS[2].cream, HAMSTER_SKINS[2].nose, '#8f96a3']);
  assert.equal(resolveHamsterSkin({ id: 'x', species: 'hamster', fur: '#123456' }).earInner, HAMSTER_SKINS[0].earInner, 'an unknown id lays over the first');
  assert.equal(resolveHamsterSkin({ id: 'moss_mochi', species: 'frog' }), HAMSTER_SKINS[0], "another species' record");
  assert.equal(HAMSTER_SKINS[0].dorsalStripe, undefined, 'the golden hamster has no stripe');
  assert.deepEqual([pickRandomHamsterBreakScene(() => 0.5), pickRandomHamsterBreakScene(() => 0.49)], ['seed_bowl', 'wheel']);
});
