// The cat's sleep shapes, tail curves, kneading stretch and yarn play.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pickRandomCatSleepPoseStyle, computeSleepDreamPulse, deformCurledSleepVertex, sampleCatSleepTailPoint,
} from '../../../frontend-dist/src/engine/catSleepPose.js';
import {
  evaluateCatTailRadius, computeCatTailWagOffset, resolveEffectiveCatTailLength,
} from '../../../frontend-dist/src/engine/catSittingTailPose.js';
import { computeCatStretchPhases, computeCatScruffSection, CAT_STRETCH_DURATION_MS } from '../../../frontend-dist/src/engine/catStretchPose.js';
import { createYarnState, stepYarnState, isYarnAtRest, pokeYarnState, pushPawOutsideYarn, YARN_R } from '../../../frontend-dist/src/engine/species/cat/catYarnPlay.js';
import { setRandomSource } from '../../../frontend-dist/src/engine/random.js';

test('sleep styles: random pick, each with its own tail path and body curl', () => {
  const cases = [[() => 0, 'cat_loaf'], [() => 0.7, 'mochi_ball'], [() => 1, 'mochi_ball'], [() => NaN, 'cat_loaf'], [null, 'cat_loaf']];
  for (const [src, want] of cases) assert.equal(pickRandomCatSleepPoseStyle(src), want);
  const loaf = sampleCatSleepTailPoint('cat_loaf', 0.8, {});
  const mochi = sampleCatSleepTailPoint('mochi_ball', 0.8, {});
  assert.ok(Math.hypot(loaf.x - mochi.x, loaf.z - mochi.z) > 0.3, 'the two tails lie on different paths');
  for (let s = 0; s <= 1; s += 0.1) {
    assert.ok(sampleCatSleepTailPoint('cat_loaf', s, {}).y >= 0.15);
    assert.ok(sampleCatSleepTailPoint('mochi_ball', s, {}).y >= 0.18);
  }
  const out = { x: 0, y: 0, z: 0 };
  assert.deepEqual(deformCurledSleepVertex(0.5, 2, 0.3, 0, 0, out), { x: 0.5, y: 2, z: 0.3 }, 'amount 0 leaves it');
  const top = deformCurledSleepVertex(0, 2.4, 0, 1, 0, { x: 0, y: 0, z: 0 }, 'cat_loaf');
  assert.ok(top.y < 1, `the head end of the body lies low in the loaf: ${top.y}`);
  const bottom = deformCurledSleepVertex(0, 0, -0.5, 1, 0, { x: 0, y: 0, z: 0 }, 'mochi_ball');
  assert.ok(bottom.y >= 0.05, 'the cushion floor keeps points above the desk');
  assert.equal(computeSleepDreamPulse(600), 0);
  assert.ok(computeSleepDreamPulse(8200 + 240) > 0.3);
  assert.equal(computeSleepDreamPulse(240, true), 0);
});

test('tail radius and wag', () => {
  const base = evaluateCatTailRadius(0.5, {});
  assert.ok(Math.abs(base - 0.145 * (1 + 0.05)) < 0.01, `mid-tail radius ${base}`);
  assert.ok(evaluateCatTailRadius(0.9, { tailStyle: 'whip' }) < evaluateCatTailRadius(0.9, {}), 'a whip tail thins');
  assert.ok(evaluateCatTailRadius(0, {}) > evaluateCatTailRadius(0.5, {}), 'the root swells');
  assert.ok(evaluateCatTailRadius(1, { pounceTailAmt: 1 }) > evaluateCatTailRadius(1, {}), 'pouncing thickens the tip');
  assert.equal(resolveEffectiveCatTailLength(5), 1.28);
  assert.ok(Math.abs(resolveEffectiveCatTailLength(1.28, 'bobtail') - 0.46) < 1e-9);
  const o = computeCatTailWagOffset({}, [1, 0.5, Math.PI / 2 + 1.85]);
  assert.ok(Math.abs(o.x - 0.12) < 1e-9, 'a travelling wag peaks where the phase says');
  assert.equal(computeCatTailWagOffset({}, [0, 1, NaN]).x, 0, 'the root does not wag');
});

test('the kneading stretch makes 3.5 alternating presses between 12 and 86 percent', () => {
  let switches = 0;
  let last = 0;
  for (let ms = 0; ms <= CAT_STRETCH_DURATION_MS; ms += 4) {
    const p = computeCatStretchPhases([ms / CAT_STRETCH_DURATION_MS, 1]);
    const side = p.pressL > p.pressR + 0.05 ? -1 : p.pressR > p.pressL + 0.05 ? 1 : 0;
    if (side && side !== last) {
      if (last) switches += 1;
      last = side;
      const t = ms / CAT_STRETCH_DURATION_MS;
      assert.ok(t >= 0.12 && t <= 0.86, `press at ${t}`);
    }
  }
  assert.ok(switches >= 5 && switches <= 7, `about 3.5 turns of alternation (${switches} switches)`);
  const reduced = computeCatStretchPhases([0.5, 1], true);
  assert.equal(reduced.pressL, reduced.pressR, 'reduced motion presses both paws together');
  assert.equal(reduced.tailSway, 0);
  const s = computeCatScruffSection([2.35, 1, 0]);
  assert.ok(Math.abs(s.width - 0.86) < 1e-9, 'the scruff narrows by 14 %');
});

test('yarn: bats alternate at the centre, every third is a high pop, the ball leaves on its side', () => {
  let n = 0;
  setRandomSource(() => ((n += 1) % 7) / 7);
  const y = createYarnState();
  const sounds = [];
  let now = 0;
  stepYarnState(y, now, 0.016, true, 1, { onSound: (k) => sounds.push(k) });
  assert.equal(y.visible, true);
  assert.ok(Math.abs(y.x - 2.05) < 0.1 && y.vx < 0, 'enters from the desk side moving inward');
  const pops = [];
  let prevCount = 0;
  for (let i = 0; i < 60 * 20; i += 1) {
    now += 16;
    stepYarnState(y, now, 0.016, true, 1, { onSound: (k) => sounds.push(k) });
    if (y.batCount > prevCount) {
      pops.push(y.vy > 2);
      prevCount = y.batCount;
    }
    assert.ok(Math.abs(y.x) <= 0.88 + 1e-9 || i < 120, 'walls hold the ball');
    assert.ok(y.y >= YARN_R - 1e-9);
  }
  assert.ok(pops.length >= 6, `several bats (${pops.length})`);
  pops.forEach((high, i) => assert.equal(high, (i + 1) % 3 === 0, `bat ${i + 1}`));
  assert.equal(sounds.length, pops.length);
  y.x = 0.1;
  y.lastSide = 'R';
  y.batSide = null;
  y.vx = 0;
  y.y = YARN_R;
  y.nextBatAt = 0;
  stepYarnState(y, now + 16, 0.016, true, 1);
  assert.equal(y.batSide, 'L', 'a centred ball is batted by the other paw than last time');
  y.x = -0.5;
  y.y = 0.6;
  y.vy = 1;
  stepYarnState(y, now + 32, 0.016, false, 1, { breakBlend: 1 });
  assert.ok(y.leaving && y.vx < 0, 'leaves toward its own side');
  for (let i = 0; i < 200 && y.visible; i += 1) stepYarnState(y, now + 48 + i * 16, 0.016, false, 1, { breakBlend: 1 });
  assert.equal(y.visible, false, 'hidden beyond x ±2.45');
  // At rest (hidden, no break) the skipped step leaves the state as the step would.
  for (const wasBreak of [false, true]) {
    const stepped = { ...y, wasBreak };
    const skipped = { ...y, wasBreak };
    assert.equal(stepYarnState(stepped, now, 0.016, false, 1), false);
    assert.equal(isYarnAtRest(skipped, false), true);
    assert.deepEqual(skipped, stepped, `wasBreak ${wasBreak}`);
  }
  assert.equal(isYarnAtRest(y, true), false, 'a break steps the ball');
  assert.equal(pokeYarnState(y, now, 1), false, 'a hidden ball cannot be poked');
  const paw = pushPawOutsideYarn({ visible: true, x: 0, y: YARN_R, z: 1 }, { x: 0.05, y: 0.3, z: 1 });
  assert.ok(Math.hypot(paw.x, paw.y - YARN_R) >= YARN_R + 0.155 - 1e-9);
  setRandomSource(null);
});
