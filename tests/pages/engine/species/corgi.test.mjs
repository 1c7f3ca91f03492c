// The corgi's own motion: the rear of the break sploot (entry kick, a pat, its placement), sleep with dream
// twitches 4.8..9.2 s apart and the wake flick and bounce, the hood co-op, its ear outline and grip paw.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  createCorgiRearState, createCorgiRearPose, kickCorgiRearEntry, patCorgiRear, stepCorgiRear, corgiSplootPlacement,
  createCorgiSleepState, stepCorgiSleep, TWITCH_MS,
} from '../../../../frontend-dist/src/engine/species/corgi/corgiMotion.js';
import { computeCorgiHoodCoopTargets } from '../../../../frontend-dist/src/engine/species/corgi/corgiPose.js';
import { buildCorgiOuterEarGeometry } from '../../../../frontend-dist/src/engine/species/corgi/corgiModel.js';
import { buildCorgiEdgeDockPaw3D } from '../../../../frontend-dist/src/engine/edgeDockPaws/corgiPaw3D.js';

test('a pat on the rear wiggles it toward the patted side, widens it, wags the tail and keeps it happy 800 ms', () => {
  for (const side of [1, -1]) {
    const s = createCorgiRearState();
    patCorgiRear(s, 1000, side);
    const pose = createCorgiRearPose();
    for (let i = 0; i < 5; i += 1) stepCorgiRear(s, { now: 1000 + i * 16, dt: 0.016 }, false, pose);
    assert.ok(Math.sign(pose.turn) === side && pose.scaleX > 1 && pose.scaleY < 1, `side ${side}: ${JSON.stringify(pose)}`);
    assert.ok(pose.wag > 0.9 && Math.abs(pose.tailYaw) > 0, 'the stub tail wags');
    assert.deepEqual([s.happyUntil, s.earWiggleUntil], [1800, 1680]);
  }
  const calm = createCorgiRearState();
  patCorgiRear(calm, 0, 1);
  const still = stepCorgiRear(calm, { now: 16, dt: 0.016 }, true, createCorgiRearPose());
  assert.deepEqual([still.turn, still.scaleX, still.tailYaw, still.wag].map(Math.abs), [0, 1, 0, 0], 'no springs show under reduced motion');
  const entry = createCorgiRearState();
  assert.equal(kickCorgiRearEntry(entry, 0, true), false, 'no entry kick under reduced motion');
  assert.ok(kickCorgiRearEntry(entry, 0, false) && entry.wiggle.vel === 7.4 && entry.squash.pos === -0.14 && entry.wag === 0.85);
});

test('the sploot rises from below and grows while the break blends in; a drag takes it away', () => {
  const o = {};
  assert.deepEqual(corgiSplootPlacement(0.02, 0, o).shown, false);
  const full = corgiSplootPlacement(1, 0, o);
  assert.ok(full.shown && full.e === 1 && full.scale === 1 && Math.abs(full.y - 0.08) < 1e-9 && Math.abs(full.z + 0.12) < 1e-9);
  assert.equal(corgiSplootPlacement(1, 0.8, {}).shown, false, 'hidden while dragged');
  assert.ok(Math.abs(corgiSplootPlacement(1, 0.5, {}).e - (1 - (((0.5 - 0.15) / 0.57) ** 2) * (3 - 2 * ((0.5 - 0.15) / 0.57)))) < 1e-9);
});

// Sleeps the corgi from `from` for `ms` with a fixed random; answers the twitches seen (kind and start).
function sleepRun(s, from, ms, { asleep = true, rm = false, rand = () => 0.5 } = {}) {
  const seen = [];
  const out = {};
  for (let t = from; t <= from + ms; t += 16) {
    stepCorgiSleep(s, { asleep, isBreak: false, dragBlend: 0, now: t, dt: 0.016, reduceMotion: rm, rand }, out);
    if (out.twitch && (!seen.length || seen[seen.length - 1].kind !== out.twitch || t - seen[seen.length - 1].last > 32)) seen.push({ kind: out.twitch, at: t, last: t });
    else if (out.twitch) seen[seen.length - 1].last = t;
  }
  return seen;
}

test('dream twitches come 4.8 to 9.2 s apart while deeply asleep, never under reduced motion', () => {
  for (const [r, gap] of [[0, 4800], [0.5, 7000], [0.999, 9195.6]]) {
    const s = createCorgiSleepState();
    const seen = sleepRun(s, 0, 30000, { rand: () => r });
    assert.ok(seen.length >= 2, `twitches at random ${r}`);
    const kind = seen[0].kind;
    assert.ok(Math.abs(seen[0].at - gap) <= 16, `the first after ${gap} ms: ${seen[0].at}`);
    const next = seen[1].at - (seen[0].at + TWITCH_MS[kind]);
    assert.ok(Math.abs(next - gap) <= 32, `the next ${gap} ms after the end: ${next}`);
  }
  assert.deepEqual(sleepRun(createCorgiSleepState(), 0, 30000, { rm: true }), [], 'no twitches under reduced motion');
});

test('waking flicks the ears, then bounces the body once when sleep is back under 0.14', () => {
  const s = createCorgiSleepState();
  sleepRun(s, 0, 1000);
  const out = {};
  const kicks = [];
  for (let t = 1016; t < 2200; t += 16) {
    stepCorgiSleep(s, { asleep: false, isBreak: false, dragBlend: 0, now: t, dt: 0.016, reduceMotion: false, rand: () => 0.5 }, out);
    if (out.earKickL || out.earKickR) kicks.push([t, out.earKickL, out.earKickR, s.prog]);
  }
  assert.equal(kicks.length, 2, JSON.stringify(kicks));
  assert.deepEqual(kicks[0].slice(1, 3), [-10.5, 10.5], 'the wake flick');
  assert.ok(kicks[1][3] <= 0.14 && kicks[1][1] === -5.4, 'the settle flick with the bounce');
  assert.ok(s.bounce.vel !== 0 || s.bounce.pos !== 0, 'the body bounces');
  const calm = createCorgiSleepState();
  sleepRun(calm, 0, 100, { rm: true });
  stepCorgiSleep(calm, { asleep: false, isBreak: false, dragBlend: 0, now: 200, dt: 0.016, reduceMotion: true, rand: () => 0.5 }, out);
  assert.deepEqual([out.earKickL, out.earKickR, out.bounce, calm.prog], [0, 0, 0, 0], 'reduced motion: awake at once, no flick, no bounce');
});

test('hoods draw cheeks and tufts in; ear-out hoods raise the ears with less roll', () => {
  const plain = computeCorgiHoodCoopTargets(false, false);
  const hood = computeCorgiHoodCoopTargets(true, true);
  assert.deepEqual([plain.cheekX, plain.tuftScale, plain.earY, plain.earRoll], [0.55, 1, 0.32, 0]);
  assert.deepEqual([hood.cheekX, hood.cheekZ, hood.cheekSX, hood.cheekSY, hood.tuftX, hood.tuftZ, hood.tuftScale, hood.earY, hood.earZ, hood.earRoll],
    [0.465, 0.132, 0.352, 0.312, 0.65, 0.08, 0.68, 0.365, 0.01, -0.07]);
});

test('the ear outline is 0.58 wide and 0.79 high with its plug; the inner ear 0.6 x 0.66 of it without', () => {
  const size = (g) => {
    g.computeBoundingBox();
    const b = g.boundingBox;
    return { w: b.max.x - b.min.x, h: b.max.y - b.min.y, d: b.max.z - b.min.z };
  };
  const outer = size(buildCorgiOuterEarGeometry(THREE));
  const inner = size(buildCorgiOuterEarGeometry(THREE, { inner: true }));
  // The bevel adds its size around the outline.
  assert.ok(Math.abs(outer.w - 0.04 - 0.58) < 0.01 && Math.abs(outer.h - 0.04 - 0.79) < 0.01, JSON.stringify(outer));
  assert.ok(Math.abs(inner.w - 0.016 - 0.58 * 0.6) < 0.01 && Math.abs(inner.h - 0.016 - 0.79 * 0.66) < 0.01, JSON.stringify(inner));
  assert.ok(Math.abs(outer.d - (0.1 + 2 * 0.022)) < 1e-6 && Math.abs(inner.d - (0.04 + 2 * 0.008)) < 1e-6);
});

test('the sock paw trots on grip pulses and rests under reduced motion', () => {
  const paw = buildCorgiEdgeDockPaw3D(THREE, { furColorHex: '#fffdf8' });
  const rig = paw.motionParts.rig;
  paw.applyMotion({ pulse: 1.5, hover: 0, patHappy: 0, clock: 0.1, side: 'L' });
  assert.ok(rig.scale.x > 1 && rig.scale.y < 1, 'pressed');
  const lifted = paw.toeMeshes.map((m) => m.position.y);
  paw.applyMotion({ pulse: 1.5, hover: 0, patHappy: 0, clock: 0.1, side: 'L', reduceMotion: true });
  assert.deepEqual([rig.scale.x, rig.scale.y, paw.toeMeshes[0].position.y], [1, 1, 0.098]);
  assert.ok(lifted.some((y) => y > 0.098), 'toes lift in turn');
  paw.dispose();
});
