// The sheep's pure parts: sleep pose curves, fleece tables and geometry, skin resolution, tuck modes, wool and
// cloud pokes, mouse lean, tickle waves and the dream cloud's leapers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  computeSheepSleepTransform, computeSheepDozeNod, computeSheepDreamPulse, computeSheepSleepBreath,
} from '../../../frontend-dist/src/engine/sheepSleepPose.js';
import {
  HEAD_CAP_LOBES, BODY_LOBES, TAIL_LOBES, FRINGE_LOBES, FIELD_WIDTH, evalFleeceLobeField, createSheepBodyGeo,
  createSheepHeadFleeceGeo, createSheepTailGeo, evalSheepCapEdge, evalSheepBangsEdgeY, createSheepHoodBangsGeo,
  attachConstantPuffAttribute,
} from '../../../frontend-dist/src/engine/sheepFleece3D.js';
import {
  resolveSheepSkin, computeSheepEarOutFlareTargets, resolveSheepWoolTuckMode,
} from '../../../frontend-dist/src/engine/sheepRenderer.js';
import { SHEEP_SKINS } from '../../../frontend-dist/src/engine/sheepConfig.js';
// The query the engine's own imports use, so that the test reaches the same module instance.
import { registerCustomSkinsProvider } from '../../../frontend-dist/src/engine/petSkins.js?v=1';
import { pokeSheepWool, pokeSheepCloud } from '../../../frontend-dist/src/engine/species/sheep/sheepTouch.js';
import {
  createSheepAnimState, computeSheepMouseLeanShift, computeSheepTickle, computeSheepLeaper,
} from '../../../frontend-dist/src/engine/species/sheep/sheepAnimate.js';

globalThis.THREE = THREE;
const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);

test('a sleep blend of 0 leaves the sheep as it is', () => {
  for (const t of [0, 1.1, 3.7, 12.9]) {
    const s = computeSheepSleepTransform(0, t);
    assert.deepEqual([s.headX, s.headPitch, s.headRoll, s.headDrop, s.headForward, s.earRelaxX, s.earRelaxZ], [0, 0, 0, 0, 0, 0, 0], `head at ${t}`);
    assert.deepEqual([s.pillowScale, s.bubbleScale, s.bodyScaleX, s.bodyScaleY, s.bodyScaleZ, s.woolPuff], [0, 0, 1, 1, 1, 1], `scales at ${t}`);
  }
  const full = computeSheepSleepTransform(1, 0);
  near(full.bodyPitch, 0.03, 1e-12, 'body pitch');
  near(full.headRoll, 0.12, 1e-12, 'head roll at t 0 (no dream yet, pulse starts at 0)');
  near(full.pillowScale, 1, 1e-9, 'pillow at the exhale');
  near(full.bubbleScale, 0.36, 1e-9, 'bubble at the exhale');
});

test('the breath peaks at half its period and scales the loaf', () => {
  const period = 1 / 0.45;
  near(computeSheepSleepBreath(period / 2, 1).inhale, 1, 1e-12, 'full inhale at half the 2.22 s period');
  near(computeSheepSleepBreath(period, 1).inhale, 0, 1e-12, 'empty at the period');
  const b = computeSheepSleepBreath(0.3, 1);
  near(b.loafLift, 0.048 * b.inhale, 1e-12, 'loaf lift');
  near(b.scaleY, 1 + 0.036 * b.inhale, 1e-12, 'height');
  near(computeSheepSleepBreath(1, 0.5).inhale, 0.5 * computeSheepSleepBreath(1, 1).inhale, 1e-12, 'amount scales');
});

test('the doze nod sinks, jerks back and settles, continuous at its seams', () => {
  near(computeSheepDozeNod(3.4, 1), 1, 1e-9, 'bottom at 3.4 s');
  near(computeSheepDozeNod(3.4 + 1e-6, 1), 1, 1e-4, 'just after 3.4 s');
  near(computeSheepDozeNod(4, 1), 0.18, 1e-9, 'at 4 s');
  near(computeSheepDozeNod(4 + 1e-6, 1), 0.18, 1e-4, 'just after 4 s');
  near(computeSheepDozeNod(4.8 - 1e-6, 1), 0, 1e-4, 'settled at the cycle end');
  near(computeSheepDozeNod(4.8 + 3.4, 0.5), 0.5, 1e-9, 'next cycle, half amount');
  assert.equal(computeSheepDozeNod(2, 0.01), 0, 'no nod at 0.01');
});

test('the dream pulse flutters only early in each cycle and in deep sleep', () => {
  for (let t = 0; t < 20; t += 0.05) {
    const c = t % 6.4;
    const v = computeSheepDreamPulse(t, 1);
    if (c >= 0.8) assert.ok(Math.abs(v) < 1e-9, `quiet at ${t.toFixed(2)}`);
    assert.equal(computeSheepDreamPulse(t, 0.15), 0, `light sleep at ${t.toFixed(2)}`);
  }
  assert.ok(computeSheepDreamPulse(0.4, 1) > 0.05, 'a pulse in its window');
});

test('lobe tables keep the counts and bounds, and the field peaks at a lobe', () => {
  const rows = [
    ['head', HEAD_CAP_LOBES, 23, [0.175, 0.235], [0.38, 0.52]],
    ['body', BODY_LOBES, 15, [0.016, 0.022], [0.46, 0.52]],
    ['tail', TAIL_LOBES, 5, [0.22, 0.24], [0.65, 0.65]],
    ['fringe', FRINGE_LOBES, 6, [0.058, 0.104], [0.17, 0.245]],
  ];
  for (const [name, table, count, [a0, a1], [r0, r1]] of rows) {
    assert.equal(table.length, count, `${name} count`);
    for (const [x, y, z, a, r] of table) {
      near(Math.hypot(x, y, z), 1, 2e-3, `${name} unit direction`);
      assert.ok(a >= a0 && a <= a1 && r >= r0 && r <= r1, `${name} row ${a} ${r} in bounds`);
    }
  }
  assert.deepEqual(HEAD_CAP_LOBES[0], [0, 0.99, 0.14, 0.235, 0.46], 'crown row');
  const tail = TAIL_LOBES[0];
  near(evalFleeceLobeField([tail], tail[0], tail[1], tail[2], FIELD_WIDTH.tail), tail[3], 1e-12, 'field at a lone lobe');
  assert.equal(evalFleeceLobeField([tail], 0, -1, 0, FIELD_WIDTH.tail), 0, 'nothing outside the radius');
  const two = [[1, 0, 0, 0.02, 0.5], [1, 0, 0, 0.02, 0.5]];
  const one = evalFleeceLobeField(two.slice(1), 1, 0, 0, 0.024);
  const both = evalFleeceLobeField(two, 1, 0, 0, 0.024);
  assert.ok(both > one + 0.2 * 0.024 && both <= one + 0.25 * 0.024, `overlapping lobes blend up by at most w / 4 (${one} -> ${both})`);
});

test('fleece geometry: body grid and rest copy, cap and tail with puff, fringe edge', () => {
  const body = createSheepBodyGeo(THREE, null, 1.86);
  assert.equal(body.geometry.attributes.position.count, 49 * 73);
  assert.deepEqual(Array.from(body.restPositions), Array.from(body.geometry.attributes.position.array), 'rest copy');
  assert.notEqual(body.restPositions, body.geometry.attributes.position.array, 'a copy, not the same array');
  const pos = body.geometry.attributes.position;
  near(pos.getY(48 * 73), 1.86, 1e-6, 'top ring height');
  const bottomHw = Math.abs(pos.getX(0));
  near(bottomHw, 0.70 - 0.12, 1e-6, 'the rounded bottom edge');
  const cap = createSheepHeadFleeceGeo(THREE);
  assert.equal(cap.attributes.position.count, 43 * 97);
  for (const g of [body.geometry, cap, createSheepTailGeo(THREE)]) {
    const p = Array.from(g.attributes.aPuff.array);
    assert.ok(p.every((v) => v >= 0 && v <= 1), 'puff in 0..1');
    assert.ok(Math.max(...p) - Math.min(...p) > 0.3, 'peaks and creases');
  }
  for (let t = -Math.PI; t <= Math.PI; t += 0.05) {
    const e = evalSheepCapEdge(t);
    assert.ok(e >= 0.34 && e <= 1.44, `cap edge at ${t}`);
  }
  assert.ok(evalSheepCapEdge(0) > evalSheepCapEdge(0.36), 'the fringe dips in the middle');
  for (let x = -0.39; x <= 0.39; x += 0.01) {
    const y = evalSheepBangsEdgeY(x);
    assert.ok(y >= 0.23 && y <= 0.368, `fringe edge at ${x}`);
  }
  assert.ok(evalSheepBangsEdgeY(0.068) < evalSheepBangsEdgeY(0.0), 'a bead dip');
  assert.ok(createSheepHoodBangsGeo(THREE).attributes.aPuff, 'the hood fringe has puff');
  assert.ok(Math.abs(attachConstantPuffAttribute(new THREE.BoxGeometry()).attributes.aPuff.getX(0) - 0.88) < 1e-6, 'sheep default puff 0.88');
});

test('skins: built-in palettes, custom overlays of six-digit colours only, other species refused', () => {
  const blue = resolveSheepSkin('blueberry_sheep');
  assert.deepEqual([blue.pupil, blue.nose, blue.bowBlue], ['#29354d', '#3b4a66', '#84c1f7'], 'its own colours');
  assert.notEqual(blue.pupil, SHEEP_SKINS[0].pupil);
  assert.equal(resolveSheepSkin('moss_mochi').id, 'cloud_sheep', "another species' skin");
  assert.equal(resolveSheepSkin('nope').id, 'cloud_sheep', 'an unknown id');
  registerCustomSkinsProvider(() => [{
    id: 'custom:lilac', species: 'sheep', name: 'Lilac', fur: '#D8C8F0', pupil: 'red', nose: '#abc', blush: ' #ff00aa ',
    deskTheme: { base: '#101010', keyPlain: 'white' }, textures: { body: 'data:image/png;base64,AAAA' },
  }]);
  try {
    const c = resolveSheepSkin('custom:lilac');
    assert.equal(c.fur, '#d8c8f0', 'a six-digit colour is laid over');
    assert.equal(c.pupil, SHEEP_SKINS[0].pupil, 'a colour name is not');
    assert.equal(c.nose, SHEEP_SKINS[0].nose, 'three digits are not');
    assert.equal(c.blush, '#ff00aa', 'surrounding blanks are trimmed');
    assert.deepEqual([c.deskTheme.base, c.deskTheme.keyPlain], ['#101010', SHEEP_SKINS[0].deskTheme.keyPlain], 'desk theme likewise');
    assert.equal(c.textures.body, 'data:image/png;base64,AAAA');
  } finally {
    registerCustomSkinsProvider(null);
  }
});

test('head items: wool tuck modes and the ear flare', () => {
  const rows = [
    [null, true, 'full'], ['plush_hood_bear', true, 'hood'], ['ear_hood_fish', true, 'hood'], ['xmas_tree_hat', true, 'crown_tuck'],
    ['xmas_santa_hat', true, 'crown_tuck'], ['wizard_hat', true, 'full'], ['plush_hood_bear', false, 'full'],
  ];
  for (const [id, shown, mode] of rows) assert.equal(resolveSheepWoolTuckMode(id, shown), mode, `${id} ${shown}`);
  assert.deepEqual(computeSheepEarOutFlareTargets(false), { xAbs: 0.88, y: 0.1, z: 0.03, rotZDelta: 0 });
  assert.deepEqual(computeSheepEarOutFlareTargets(true), { xAbs: 0.915, y: 0.1, z: 0.055, rotZDelta: -0.16 });
});

// A renderer stand-in with what the pokes touch.
function pokeTarget() {
  const sounds = [];
  const particles = [];
  return {
    A: createSheepAnimState(), sounds, particles, handlers: {
      onSheepWoolPoke: (...a) => sounds.push(['wool', ...a]), onSheepCloudShake: () => sounds.push(['cloud']),
    },
    spawnParticle: (k) => particles.push(k), dream: { group: { visible: false }, shakeAt: -1e9, rainT: 0 },
  };
}

test('three wool pokes within 3000 ms cheer; a poke during the cheer extends it without a new count', () => {
  const r = pokeTarget();
  pokeSheepWool(r, 1000);
  assert.equal(r.A.tickleKind, 1, 'first poke giggles');
  assert.equal(r.A.tickleUntil, 2250);
  pokeSheepWool(r, 2000);
  pokeSheepWool(r, 3900);
  assert.deepEqual([r.A.tickleKind, r.A.tickleUntil, r.A.woolPokes.length], [2, 5800, 0], 'third poke cheers for 1900 ms');
  assert.deepEqual(r.sounds.map((s) => s[2]), [false, false, true], 'the cheer sound');
  pokeSheepWool(r, 5200);
  assert.deepEqual([r.A.tickleKind, r.A.tickleUntil, r.A.woolPokes.length], [2, 6150, 0], 'extended to 950 ms from now, no count');
  assert.deepEqual(r.sounds[3], ['wool', true, true]);
  assert.ok(r.A.petSpring <= -0.04 && r.A.petSpringVel <= -2.6, 'the spring dips');
  const late = pokeTarget();
  pokeSheepWool(late, 0);
  pokeSheepWool(late, 1000);
  pokeSheepWool(late, 3100);
  assert.equal(late.A.tickleKind, 1, 'a poke older than 3000 ms does not count');
});

test('the cloud answers pokes only while shown', () => {
  const r = pokeTarget();
  assert.equal(pokeSheepCloud(r, 100), false);
  assert.deepEqual(r.sounds, [], 'no sound without a cloud');
  r.dream.group.visible = true;
  assert.equal(pokeSheepCloud(r, 200), true);
  assert.deepEqual([r.dream.shakeAt, r.dream.rainT, r.sounds], [200, 1, [['cloud']]]);
  assert.ok(r.A.petSpring <= -0.07 && r.A.petSpringVel <= -4.4);
});

test('mouse lean, tickle waves and leapers', () => {
  assert.equal(computeSheepMouseLeanShift(1, 1, true), -0.3, 'numpad shown');
  assert.equal(computeSheepMouseLeanShift(1, 1, false), -0.12);
  assert.equal(computeSheepMouseLeanShift(0.5, -1, false), 0.06, 'left-handed');
  const out = {};
  assert.deepEqual(computeSheepTickle(1, 0, 1250, 1300, out), { wave: 0, env: 0, amp: 0 }, 'ended');
  computeSheepTickle(2, 0, 1900, 950, out);
  assert.equal(out.amp, 0.16);
  near(out.wave, Math.sin(Math.PI * 5.5 * 0.5), 1e-9, 'cheer mid wave');
  computeSheepTickle(1, 0, 1250, 75, out);
  near(out.env, 0.5, 1e-9, 'envelope rises over the first 12 %');
  const l = {};
  computeSheepLeaper(0.25, 0, 1, false, l);
  near(l.x, -0.34, 1e-12, 'a quarter across');
  near(l.y, 0.56 * Math.sin(Math.PI / 4), 1e-12, 'on its arc');
  computeSheepLeaper(0.25, 0, -1, false, l);
  near(l.x, 0.34, 1e-12, 'mirrored');
  computeSheepLeaper(0.05, 100, 1, true, l);
  assert.equal(l.c, 0.05, 'reduced motion holds the phase');
  near(computeSheepLeaper(0.1, 1, 1, false, l).c, 0.44, 1e-12, 'advances 0.34 per second');
});
