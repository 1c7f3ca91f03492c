// The chinchilla's own rules: the belly texture's projection and chevrons, belly pokes and the drum on the
// third within 1,800 ms, the acorn's cooldown, the rain scene's drops and shakes, the sleep pose, the hood co-op
// and its grip paw.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  projectChinchillaBellyUv, chevronCanvasPoints, paintChinchillaBellyCanvas, createBellyPokeState, pokeBellyState, POKE_NOTES, ACORN_NOTE,
} from '../../../../frontend-dist/src/engine/species/chinchilla/chinchillaBelly.js';
import {
  rainDropLayout, splashDropLayout, rainDropPose, createRainState, stepRainBlend, shakeRain, rainScenePose,
} from '../../../../frontend-dist/src/engine/species/chinchilla/chinchillaRain.js';
import {
  computeChinchillaSleepBellyBreath, computeChinchillaDreamPulse, computeChinchillaSleepTransform,
} from '../../../../frontend-dist/src/engine/chinchillaSleepPose.js';
import { CHINCHILLA_BELLY_TUFT_SPECS, CHINCHILLA_SKINS } from '../../../../frontend-dist/src/engine/chinchillaConfig.js';
import { computeChinchillaHoodCoopTargets } from '../../../../frontend-dist/src/engine/species/chinchilla/chinchillaPose.js';
import { buildChinchillaEdgeDockPaw3D } from '../../../../frontend-dist/src/engine/edgeDockPaws/chinchillaPaw3D.js';

const near = (a, b, e = 1e-9) => Math.abs(a - b) <= e;

test('belly points project onto the dome sphere: the front at u 0.25, clamped near the rim', () => {
  const rows = [
    [[0, 0], 0.25, 0.5],
    [[0.44, 0], 1 / 3, 0.5],
    [[0, 0.315], 0.25, 2 / 3],
    [[5, 0], Math.atan2(0.28, -0.96) / (2 * Math.PI), 0.5],
    [[0, -9], 0.25, 1 - Math.acos(-0.96) / Math.PI],
  ];
  for (const [[x, y], u, v] of rows) {
    const o = projectChinchillaBellyUv(x, y);
    assert.ok(near(o.u, u, 1e-9) && near(o.v, v, 1e-9), `(${x}, ${y}) -> ${JSON.stringify(o)} wanted ${u}, ${v}`);
  }
});

test('five chevrons of 19 points each, opening upward, inside the 512 x 256 texture', () => {
  for (const spec of CHINCHILLA_BELLY_TUFT_SPECS) {
    const pts = chevronCanvasPoints(spec, 512, 256);
    assert.equal(pts.length, 19);
    assert.ok(pts.every(([x, y]) => x >= 0 && x <= 512 && y >= 0 && y <= 256));
    assert.ok(pts[9][1] > pts[0][1] && pts[9][1] > pts[18][1], 'the middle lies lowest on the canvas (a V)');
  }
  const calls = [];
  const g = new Proxy({}, { get: (o, k) => (k in o ? o[k] : (...a) => { calls.push([k, ...a]); return { addColorStop: (...s) => calls.push(['stop', ...s]) }; }), set: (o, k, v) => { calls.push(['set', k, v]); return true; } });
  paintChinchillaBellyCanvas(g, CHINCHILLA_SKINS[0], 512, 256);
  const skin = CHINCHILLA_SKINS[0];
  assert.deepEqual(calls.filter((c) => c[0] === 'stop').map((c) => c.slice(1)), [[0, skin.belly], [0.62, skin.belly], [1, skin.bellyShade]]);
  assert.ok(calls.some((c) => c[0] === 'set' && c[1] === 'lineWidth' && c[2] === 7.68), 'line width 3 % of the height');
  assert.equal(calls.filter((c) => c[0] === 'stroke').length, 5);
});

test('three pokes within 1,800 ms make a drum; a fourth starts a new count; acorns pop at most every 2,200 ms', () => {
  const s = createBellyPokeState();
  const rand = () => 0.1;
  const at = (t) => pokeBellyState(s, t, rand);
  assert.deepEqual([at(0), at(500), at(1000)].map((r) => [r.upgradedToDrum, r.popped]), [[false, true], [false, false], [true, false]]);
  assert.equal(s.happyUntil, 1920, 'happy for 920 ms after each poke');
  const fourth = at(1100);
  assert.equal(fourth.upgradedToDrum, false, 'the count started again');
  assert.deepEqual([at(3000).upgradedToDrum, fourth.popped], [false, false], 'the window is 1,800 ms');
  for (const [third, drum] of [[1799, true], [1800, false]]) {
    const w = createBellyPokeState();
    const last = [0, 900, third].map((when) => pokeBellyState(w, when, () => 0.9)).pop();
    assert.equal(last.upgradedToDrum, drum, `pokes at 0, 900 and ${third} ms`);
  }
  const t = createBellyPokeState();
  const notes = [0, 1900, 3800, 5700, 7600].map((when) => pokeBellyState(t, when, () => 0.9).note);
  assert.deepEqual(notes, [...POKE_NOTES, POKE_NOTES[0]], 'without an acorn the notes take their turn');
  const u = createBellyPokeState();
  const pops = [0, 1900, 2199 + 1900].map((when) => pokeBellyState(u, when, rand));
  assert.deepEqual(pops.map((r) => r.note === ACORN_NOTE), [true, false, true]);
});

test('rain drops start where their formula says; the scene blends in over 480 / 2.2 ms; shakes swing the umbrella', () => {
  assert.deepEqual(rainDropLayout(0), { x: -0.62, z: -0.35, phase: 0, speed: 0.82 });
  const d5 = rainDropLayout(5);
  assert.ok(near(d5.x, 0.62 + 0.85 * 1.45) && near(d5.z, -0.35 + 0.65 * 1.35) && near(d5.phase, 5 / 18) && near(d5.speed, 0.82 + 5 * 0.045));
  assert.deepEqual(Object.values(splashDropLayout(3)).map((v) => Math.round(v * 1e6) / 1e6), [0, 1.1, 0.75].map((v, i) => (i === 0 ? Math.round(Math.cos(Math.PI / 2) * 1.1 * 1e6) / 1e6 : i === 1 ? Math.round(Math.sin(Math.PI / 2) * 1.12 * 1e6) / 1e6 : v)));
  const top = rainDropPose(rainDropLayout(0), 0, {});
  assert.ok(near(top.y, 3.45) && near(top.stretch, 0.75));
  const s = createRainState();
  let t = 0;
  while (s.blend < 1) { stepRainBlend(s, true, { dt: 0.016 }); t += 16; }
  assert.ok(t >= 208 && t <= 240, `blended in after ${t} ms`);
  const o = {};
  rainScenePose(s, { now: 10000 }, true, o);
  assert.deepEqual([o.dropsShown, o.swing, o.miniRock], [false, 0, 0], 'reduced motion: no drops, no sway');
  shakeRain(s, 10000);
  rainScenePose(s, { now: 10260 }, true, o);
  assert.ok(o.tilt > 0.06 && o.hopLift > 0.2 && o.splashP === 0, 'a poke still shakes it under reduced motion');
  rainScenePose(s, { now: 20000 }, false, o);
  assert.ok(o.dropsShown && o.tilt === 0 && o.hopLift === 0);
  const gone = createRainState();
  gone.blend = 0.2;
  assert.equal(rainScenePose(gone, { now: 0 }, false, {}).dropsShown, false, 'no drops while the scene is under 0.25');
});

test('the sleep pose: a breath that fills faster than it empties, a dream pulse every 6.8 s, the curled body', () => {
  const b = computeChinchillaSleepBellyBreath(0, 1);
  assert.deepEqual([b.inhale, b.bellyLift, b.bellyScaleZ], [0, 0, 1]);
  const peak = computeChinchillaSleepBellyBreath(1 / (2 * 0.42), 1);
  assert.ok(near(peak.inhale, 1, 1e-9) && near(peak.bellyLift, 0.085) && near(peak.chestTilt, -0.055));
  const early = computeChinchillaSleepBellyBreath(0.3, 1).inhale;
  assert.ok(early < 0.5 - 0.5 * Math.cos(2 * Math.PI * 0.42 * 0.3) - 0.03, 'the breath lingers empty before it fills');
  assert.deepEqual([computeChinchillaDreamPulse(0.4, 0.15), computeChinchillaDreamPulse(1, 1), computeChinchillaDreamPulse(0, 1)], [0, 0, 0]);
  assert.ok(computeChinchillaDreamPulse(6.8 + 0.4, 1) > 0.2, 'a pulse early in each 6.8 s');
  const awake = computeChinchillaSleepTransform(0, 3);
  assert.deepEqual([awake.bodyPitch, awake.headPitch, awake.bodyScaleX, awake.pawRest].map((v) => v + 0), [0, 0, 1, 0]);
  const asleep = computeChinchillaSleepTransform(1, 0);
  assert.ok(near(asleep.bodyPitch, -0.58) && near(asleep.bodyDrop, -0.26) && near(asleep.headPitch, 0.22) && near(asleep.earRoll, 0.22));
});

test('hoods draw the jowls in; ear-out hoods raise and bring the ears forward', () => {
  assert.deepEqual(computeChinchillaHoodCoopTargets(false, false), { cheekXMul: 1, cheekScaleXMul: 1, cheekZAdd: 0, earOffsetY: 0, earOffsetZ: 0 });
  assert.deepEqual(computeChinchillaHoodCoopTargets(true, true), { cheekXMul: 0.88, cheekScaleXMul: 0.88, cheekZAdd: 0.025, earOffsetY: 0.035, earOffsetZ: 0.03 });
});

test('the velvet grip paw curls its fingers on pulses and rests under reduced motion', () => {
  const paw = buildChinchillaEdgeDockPaw3D(THREE, {});
  const fingers = paw.toeMeshes;
  const rest = fingers.map((m) => m.rotation.x);
  paw.applyMotion({ pulse: 2, hover: 0, patHappy: 0, clock: 0, side: 'R' });
  assert.ok(fingers.every((m, i) => m.rotation.x < rest[i]), 'every finger curls');
  assert.ok(fingers[1].rotation.x < fingers[0].rotation.x, 'the middle fingers curl more');
  paw.applyMotion(null);
  assert.deepEqual(fingers.map((m) => m.rotation.x), rest);
  paw.dispose();
});
