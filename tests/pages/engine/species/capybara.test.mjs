// The capybara's own motion: the rubber duck's drop, landing, quack and exit; steam clusters; the hood co-op
// of cheeks and ears; the web colour of its grip paw and the paw's motion.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  createDuckState, createDuckPose, enterDuck, leaveDuck, pokeDuck, stepDuck, quackNotePose, DUCK_NOTES,
} from '../../../../frontend-dist/src/engine/species/capybara/capybaraDuck.js';
import { planSteamCluster, steamPose, steamCadenceFor, STEAM_MAX } from '../../../../frontend-dist/src/engine/species/capybara/capybaraSteam.js';
import { computeCapybaraHoodCoopTargets } from '../../../../frontend-dist/src/engine/species/capybara/capybaraPose.js';
import { buildCapybaraEdgeDockPaw3D, capybaraWebColor } from '../../../../frontend-dist/src/engine/edgeDockPaws/capybaraPaw3D.js';

// Steps the duck every 16 ms from `from` to `to`, answering the last pose.
function run(s, from, to, rm = false) {
  const pose = createDuckPose();
  for (let t = from; t <= to; t += 16) stepDuck(s, { now: t, dt: 0.016 }, rm, pose);
  return pose;
}

test('the duck drops in over 420 ms, lands once with a squash, and leaves over 280 ms', () => {
  const s = createDuckState();
  enterDuck(s, 1000);
  const start = run(s, 1000, 1000);
  assert.ok(Math.abs(start.height - 1.18) < 1e-9 && Math.abs(start.scale - 0.68) < 1e-9 && start.shadow === 0, 'high, small, no shadow');
  const landed = run(s, 1016, 1440);
  assert.ok(landed.height < 1e-6 && landed.scale === 1, 'on the head at full size');
  assert.ok(s.squash.pos < 0 && s.nudge.pos < 0, 'the landing squashed the duck and nudged the head');
  const settled = run(s, 1456, 3000);
  assert.ok(Math.abs(s.squash.pos) < 0.005 && Math.abs(settled.nudge) < 0.005, 'the springs settle and are not kicked again');
  leaveDuck(s, 3000);
  assert.equal(pokeDuck(s, 3010, false), null, 'a leaving duck is not tapped');
  const gone = run(s, 3016, 3300);
  assert.deepEqual([gone.visible, s.shown], [false, false], 'hidden at the end of the exit');
});

test('a quack opens the bill, flaps and hops, the notes take their turn; under reduced motion nothing moves', () => {
  const s = createDuckState();
  enterDuck(s, 0);
  run(s, 0, 600);
  const texts = [0, 1, 2, 3, 4].map((i) => pokeDuck(s, 1000 + i, false));
  assert.deepEqual(texts, [...DUCK_NOTES, DUCK_NOTES[0]]);
  const mid = run(s, 1004, 1190);
  assert.ok(mid.upperBill < -0.2 && mid.lowerBill > 0.2 && mid.mouth && mid.hop > 0.05, JSON.stringify(mid));
  assert.ok(mid.earTwitch !== 0, 'the capybara twitches its ears after a quack');
  const calm = createDuckState();
  enterDuck(calm, 0);
  const at0 = run(calm, 0, 0, true);
  assert.deepEqual([at0.height, at0.scale, at0.shadow], [0, 1, 0.24], 'shown at once');
  pokeDuck(calm, 100, true);
  const q = run(calm, 100, 290, true);
  assert.deepEqual([q.upperBill, q.lowerBill, q.hop, q.sway, q.nudge].map(Math.abs), [0, 0, 0, 0, 0], 'the bill does not move');
});

test('quack notes grow in the first 18 %, settle to 0.92, rise along a quarter sine and fade', () => {
  const o = {};
  assert.deepEqual(quackNotePose({ prog: 0, drift: 10 }, o), { dx: 0, dy: -0, scale: 0.55, opacity: 1 });
  assert.ok(Math.abs(quackNotePose({ prog: 0.18, drift: 10 }, o).scale - 1.18) < 1e-9);
  const end = quackNotePose({ prog: 1, drift: 10 }, o);
  assert.ok(Math.abs(end.scale - 0.92) < 1e-9 && Math.abs(end.dy + 42) < 1e-9 && end.dx === 10 && end.opacity === 0);
});

test('steam clusters never bring more than eight up; wisps first, each 0.24 s after the one before', () => {
  const rand = () => 0.3;
  for (const [n, live, want] of [[3, 0, 3], [3, 6, 2], [2, 8, 0], [12, 0, 8]]) assert.equal(planSteamCluster(n, live, rand).length, want, `${n} with ${live} up`);
  const plan = planSteamCluster(3, 0, rand);
  assert.deepEqual(plan.map((e) => [e.wisp, e.delay]), [[true, 0], [false, 0.24], [true, 0.48]]);
  assert.ok(plan.every((e) => e.life >= 1.95 && e.life <= 2.5 && e.rise >= 58 && e.rise <= 82));
  assert.equal(planSteamCluster(3, 0, () => 0.9)[2].wisp, false, 'the third is a wisp 60 % of the time');
  assert.equal(STEAM_MAX, 8);
  const o = {};
  const sway = steamPose({ prog: 0.5, data: plan[1] }, false, o).dx - plan[1].x;
  assert.ok(Math.abs(sway) > 0 && steamPose({ prog: 0.5, data: plan[1] }, true, o).dx === plan[1].x, 'steam sways, not under reduced motion');
  assert.deepEqual([steamPose({ prog: 0, data: plan[0] }, false, o).opacity, steamPose({ prog: 1, data: plan[0] }, false, o).opacity], [0, 0]);
  assert.deepEqual([steamCadenceFor('zen_meditate', false, true, false), steamCadenceFor(null, true, true, true), steamCadenceFor('capy_doze_nod', false, false, false)],
    [{ key: 'zen_meditate', period: 620, size: 3 }, null, null]);
});

test('hoods draw the cheeks in; ear-out hoods set the ears out, up, forward, larger and more tilted', () => {
  assert.deepEqual(computeCapybaraHoodCoopTargets(false, false), { cheekXMul: 1, cheekScaleXMul: 1, earOut: 0, earUp: 0, earFwd: 0, earScale: 1, earTilt: 0 });
  assert.deepEqual(computeCapybaraHoodCoopTargets(true, true), { cheekXMul: 0.9, cheekScaleXMul: 0.9, earOut: 0.032, earUp: 0.06, earFwd: 0.035, earScale: 1.08, earTilt: 0.14 });
});

test('the grip paw: web colour from the fur, a press on pulses, the rest pose under reduced motion', () => {
  assert.equal(capybaraWebColor('#805b45'), '#64422e');
  assert.equal(capybaraWebColor('#101010'), '#302621', 'a very dark fur gets a lighter web');
  const paw = buildCapybaraEdgeDockPaw3D(THREE, { furColorHex: '#805b45' });
  const rig = paw.motionParts.rig;
  paw.applyMotion({ pulse: 1, hover: 1, patHappy: 1, clock: 0, side: 'L', reduceMotion: false });
  assert.ok(rig.scale.x > 1 && rig.scale.y < 1 && rig.position.y < 0 && rig.rotation.x < 0, 'pressed and leaning');
  paw.applyMotion({ pulse: 9, hover: 9, patHappy: 9, clock: 0, side: 'L' });
  assert.ok(Math.abs(rig.scale.x - (1 + 0.032 * 1.2)) < 1e-9, 'the press is capped');
  paw.applyMotion({ pulse: 1, hover: 1, patHappy: 1, clock: 0, side: 'L', reduceMotion: true });
  assert.deepEqual([rig.scale.x, rig.position.y, rig.rotation.x, paw.toeMeshes[1].position.y], [1, 0, 0, 0.094]);
  paw.dispose();
});
