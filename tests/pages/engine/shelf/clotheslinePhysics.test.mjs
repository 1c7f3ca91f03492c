import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createClotheslinePhysics, hashKey } from '../../../../frontend-dist/src/engine/clotheslinePhysics.js';

const cards = (...keys) => keys.map((key) => ({ key, kind: 'card', itemCount: 1 }));
const rect = (left) => ({ left, top: 40, right: left + 90, bottom: 148 });

// The breeze off: settle then read omega through one step of size ~0 is not exposed, so pushes are
// read as the angle change of a tiny step (angle' = angle + omega' h, omega' ≈ omega + push).
function omegaAfter(physics, i, h = 1e-6) {
  const before = physics.step(0, 0).angles[i];
  const after = physics.step(h, 0).angles[i];
  return (after - before) / h;
}

test('the key hash is FNV-1a with the avalanche finaliser, unsigned', () => {
  // Reference values worked by hand from the algorithm's constants.
  const manual = (text) => {
    let h = 2166136261n;
    for (const unit of Array.from(text, (c) => BigInt(c.charCodeAt(0)))) {
      h ^= unit;
      h = (h * 16777619n) % 2n ** 32n;
    }
    const mul = (a, b) => (a * b) % 2n ** 32n;
    h ^= h >> 16n; h = mul(h, 2246822507n); h ^= h >> 13n; h = mul(h, 3266489909n); h ^= h >> 16n;
    return Number(h);
  };
  for (const text of ['', 'a', 'pocket:g1#amp', '/home/用户/照片.png#w1']) assert.equal(hashKey(text), manual(text), text);
});

test('keys: missing ones get idx:, repeats get #n, and a re-sync keeps each state', () => {
  const physics = createClotheslinePhysics();
  physics.syncItems([{ key: 'a' }, { key: 'a' }, {}, { key: 'a#1' }]);
  physics.impulseItem(1, 40, false);
  physics.step(0.02, 1);
  const swung = physics.step(0, 1).angles[1];
  assert.notEqual(swung, 0);
  // "a#1" was taken by the second "a", so the explicit "a#1" becomes "a#1#1".
  physics.syncItems([{ key: 'a' }, { key: 'a' }]);
  assert.equal(physics.step(0, 1).angles[1], swung, 'a#1 kept its angle across syncs');
  assert.equal(physics.step(0, 1).angles.length, 2);
});

test('angles stay inside their limits whatever impulses arrive', () => {
  const physics = createClotheslinePhysics();
  physics.syncItems([{ key: 'c', kind: 'card' }, { key: 'p', kind: 'pocket', itemCount: 3 }, { key: 'e', kind: 'pocket' }]);
  let maxCard = 0;
  let maxPocket = 0;
  for (let f = 0; f < 400; f += 1) {
    for (let i = 0; i < 3; i += 1) physics.impulseItem(i, f < 200 ? 500 : -500);
    const { angles, ropeFlexPx } = physics.step(0.05, f * 0.05);
    maxCard = Math.max(maxCard, Math.abs(angles[0]));
    maxPocket = Math.max(maxPocket, Math.abs(angles[1]), Math.abs(angles[2]));
    assert.ok(ropeFlexPx >= -1.5 && ropeFlexPx <= 2.5);
  }
  assert.ok(maxCard <= 9.5 && maxCard > 9, `card ${maxCard}`);
  assert.ok(maxPocket <= 6.5 && maxPocket > 6, `pocket ${maxPocket}`);
});

test('a horizontal sweep at 1000 px/s pushes by −84 and the neighbours by −84 × 0.42', () => {
  const physics = createClotheslinePhysics({ reduceMotion: false });
  physics.syncItems(cards('a', 'b', 'c'));
  const rects = [rect(0), rect(200), rect(400)];
  const n = physics.applyCursorSweep({ x: 245, y: 90, vx: 1000, vy: 0, rects, nowMs: 1000 });
  assert.equal(n, 1);
  assert.ok(Math.abs(omegaAfter(physics, 1) - -84) < 0.05);
  assert.ok(Math.abs(omegaAfter(physics, 0) - -84 * 0.42) < 0.05);
  assert.ok(Math.abs(omegaAfter(physics, 2) - -84 * 0.42) < 0.05);
});

test('cursor sweeps: repeat guard, the 95 ms wait and a vertical sweep by side', () => {
  const cases = [
    // [label, second sweep, pushes expected from it]
    ['same direction within 24 px while inside', { x: 255, vx: 1000, nowMs: 1200 }, 0],
    ['same direction 30 px on', { x: 275, vx: 1000, nowMs: 1200 }, 1],
    ['the other direction', { x: 250, vx: -1000, nowMs: 1200 }, 1],
    ['90 ms later', { x: 300, vx: -1000, nowMs: 1090 }, 0],
    ['95 ms later', { x: 300, vx: -1000, nowMs: 1095 }, 1],
  ];
  for (const [label, second, expected] of cases) {
    const physics = createClotheslinePhysics();
    physics.syncItems(cards('a', 'b', 'c'));
    const rects = [rect(0), rect(200), rect(400)];
    assert.equal(physics.applyCursorSweep({ x: 245, y: 90, vx: 1000, vy: 0, rects, nowMs: 1000 }), 1, label);
    assert.equal(physics.applyCursorSweep({ y: 90, vy: 0, rects, ...second }), expected, label);
  }
  const physics = createClotheslinePhysics({ neighborRipple: 0 });
  physics.syncItems(cards('a'));
  assert.equal(physics.applyCursorSweep({ x: 10, y: 90, vx: 0, vy: 400, rects: [rect(0)], nowMs: 5 }), 1);
  // Left of the centre: side −1, dv = −clamp(400 × 0.045, 8, 34) = −18.
  assert.ok(Math.abs(omegaAfter(physics, 0) - -18) < 0.05);
  assert.equal(physics.applyCursorSweep({ x: 10, y: 90, vx: 10, vy: 10, rects: [rect(0)], nowMs: 500 }), 0, 'too slow');
});

test('the step is capped at 50 ms and the same key sways the same after a reload', () => {
  const a = createClotheslinePhysics();
  const b = createClotheslinePhysics();
  a.syncItems(cards('/x/a.png'));
  b.syncItems(cards('/x/a.png'));
  a.step(0.2, 3);
  b.step(0.05, 3);
  assert.equal(a.step(0, 3).angles[0], b.step(0, 3).angles[0], 'dt 0.2 integrates only 0.05 s');
  const c = createClotheslinePhysics();
  c.syncItems(cards('/x/other.png'));
  c.step(0.05, 3);
  assert.notEqual(c.step(0, 3).angles[0], a.step(0, 3).angles[0], 'another key, another breeze');
});

test('reduce motion freezes at rest and ignores cursor and impulses; no items settles the rope', () => {
  const physics = createClotheslinePhysics({ reduceMotion: true });
  physics.syncItems([{ key: 'a', baseTilt: 2 }, { key: 'b', baseTilt: -3 }]);
  physics.setFocusedIndex(1);
  assert.equal(physics.applyCursorSweep({ x: 10, y: 90, vx: 1000, rects: [rect(0), rect(200)], nowMs: 1 }), 0);
  physics.impulseItem(0, 50);
  const { angles, ropeFlexPx } = physics.step(0.05, 1);
  assert.deepEqual(Array.from(angles), [2, 0], 'focused at 0, the other at its tilt');
  assert.equal(ropeFlexPx, 0);
  physics.setReduceMotion(false);
  physics.impulseItem(0, 50);
  assert.notEqual(physics.step(0.05, 1.05).angles[0], 2);

  const empty = createClotheslinePhysics();
  empty.syncItems([]);
  let out;
  for (let f = 0; f < 200; f += 1) out = empty.step(0.05, f * 0.05);
  assert.equal(out.angles.length, 0);
  assert.ok(Math.abs(out.ropeFlexPx) < 1e-6);
});

test('bad input never throws: strings count as numbers, junk takes defaults', () => {
  const physics = createClotheslinePhysics({ neighborRipple: 'x' });
  physics.syncItems([{ key: 'a', baseTilt: '4' }, { key: 'b', itemCount: 'lots' }, null]);
  assert.equal(physics.step(0, 0).angles[0], 4);
  physics.impulseItem(7, 5);
  physics.impulseItem(0, NaN);
  assert.equal(physics.applyCursorSweep({ x: 'a', y: 1 }), 0);
  assert.equal(physics.applyCursorSweep({ x: 1, y: 1, rects: [{}] }), 0);
  physics.setFocusedIndex(9);
  const { angles } = physics.step('0.016', 'later');
  assert.ok(Array.from(angles).every(Number.isFinite));
  physics.reset();
  assert.equal(physics.step(0, 0).angles[0], 4);
});

test('a card sways as the damped pendulum in the breeze, frame after frame', () => {
  // A plain reference integration of one card (no pushes) over 20 s at 60 frames per second.
  const key = '/home/u/photo.png';
  const r = (salt) => hashKey(`${key}#${salt}`) / 4294967295;
  const K = 5.4 * 5.4;
  const amp = 1.55 + 0.42 * r('amp');
  const w1 = 1.02 + 0.24 * r('w1');
  const w2 = 1.88 + 0.34 * r('w2');
  const p1 = 2 * Math.PI * r('p1');
  const p2 = 2 * Math.PI * r('p2');
  let angle = 1.5;
  let omega = 0;
  const physics = createClotheslinePhysics();
  physics.syncItems([{ key, kind: 'card', baseTilt: 1.5 }]);
  let worst = 0;
  for (let f = 1; f <= 1200; f += 1) {
    const t = f / 60;
    const b = (Math.sin(w1 * t + p1) + 0.45 * Math.sin(w2 * t + p2)) / 1.45;
    omega += (-K * (angle - 1.5) - 2.4 * omega + K * b * amp) / 60;
    angle += omega / 60;
    angle = Math.max(-9.5, Math.min(9.5, angle));
    worst = Math.max(worst, Math.abs(physics.step(1 / 60, t).angles[0] - angle));
  }
  assert.ok(worst < 1e-6, `largest gap ${worst}`);
});
