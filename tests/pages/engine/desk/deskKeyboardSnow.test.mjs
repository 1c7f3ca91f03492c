// Keyboard snow: columns with and without keypad, strikes, bursts, flips and deposits.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { buildDeskKeyboard3D, applyDeskKeyboardLayout3D } from '../../../../frontend-dist/src/engine/deskKeyboard3D.js';
import { createDeskKeyboardSnow3D, DESK_KEYBOARD_SNOW_GROUP_NAMES } from '../../../../frontend-dist/src/engine/deskKeyboardSnow3D.js';

function setup() {
  const board = new THREE.Group();
  const kbRig = buildDeskKeyboard3D({ THREE, board });
  applyDeskKeyboardLayout3D(kbRig, {});
  let r = 0.37;
  const snow = createDeskKeyboardSnow3D(THREE, { board, kbRig, rng: () => (r = (r * 9301 + 49297) % 233280 / 233280) });
  const state = { zones: { keyboard: 0.9 }, snowActive: true, keyStrikeSeq: 0, burstSeq: 0, wind: 0 };
  let now = 0;
  const run = (seconds, patch = {}) => {
    Object.assign(state, patch);
    for (let t = 0; t < seconds; t += 1 / 60) snow.update((now += 1000 / 60), state, false);
  };
  return { board, kbRig, snow, state, run };
}

test('snow builds up, 14 columns without keypad and 18 with it, left out of the outline', () => {
  const { board, kbRig, snow, run } = setup();
  run(3);
  assert.equal(snow.getActiveColumnCount(), 14);
  assert.ok(snow.getColumnHeights().every((h) => h > 0.6), 'columns rose toward the level');
  const root = board.getObjectByName(DESK_KEYBOARD_SNOW_GROUP_NAMES.root);
  assert.equal(root.visible, true);
  assert.equal(root.userData.excludeFromPetOutline, true);
  assert.ok(root.getObjectByName(DESK_KEYBOARD_SNOW_GROUP_NAMES.ridge) && root.getObjectByName(DESK_KEYBOARD_SNOW_GROUP_NAMES.crumbs));
  applyDeskKeyboardLayout3D(kbRig, { showNumpad: true });
  run(1 / 60);
  assert.equal(snow.getActiveColumnCount(), 18, 'keypad shown: 18 columns from the next frame');
  const b = snow.getActiveBounds();
  assert.ok(b.maxX - b.minX > 19 * 0.18 - 0.1, 'spread across the wider keyboard');
});

test('a strike knocks snow off its column, never off a column at 0.06 or less', () => {
  const { snow, state, run } = setup();
  run(3);
  const before = snow.getColumnHeights();
  run(1 / 60, { keyStrikeSeq: 1, keyStrikeXNorm: 1 });
  const after = snow.getColumnHeights();
  assert.ok(before[0] - after[0] > 0.25, `first column lost snow: ${before[0]} -> ${after[0]}`);
  assert.ok(before[1] - after[1] > 0.1, 'its neighbour lost less');
  assert.ok(snow.getCrumbStates().length >= 4, 'crumbs fly');
  const low = setup();
  low.run(0.2, { zones: { keyboard: 0.05 } });
  const h0 = low.snow.getColumnHeights()[0];
  assert.ok(h0 <= 0.06, `low column ${h0}`);
  low.run(1 / 60, { keyStrikeSeq: 1, keyStrikeXNorm: 1 });
  assert.ok(low.snow.getColumnHeights()[0] >= h0 - 1e-9, 'a low column stays untouched');
  assert.equal(low.snow.getCrumbStates().length, 0);
  void state;
});

test('bursts: "pet" while snowing keeps the snow, "clear" and a flip sweep it', () => {
  const rows = [
    ['pet burst while snowing', { burstSeq: 1, lastShakeReason: 'pet', zones: { keyboard: 0 } }, false],
    ['clear burst', { burstSeq: 1, lastShakeReason: 'clear', zones: { keyboard: 0 } }, true],
    ['burst after the snow stopped', { burstSeq: 1, lastShakeReason: 'shake', snowActive: false, zones: { keyboard: 0 } }, true],
    ['a flip', { keyboardFlipping: true }, true],
  ];
  for (const [name, patch, cleared] of rows) {
    const { snow, run } = setup();
    run(3);
    run(1 / 60, patch);
    const max = Math.max(...snow.getColumnHeights());
    assert.equal(max === 0, cleared, `${name}: max height ${max}`);
  }
});

test('deposits land on a column and its neighbours; without a board nothing happens', () => {
  const { snow, state, run } = setup();
  run(1 / 60, { zones: { keyboard: 0 }, snowActive: false });
  snow.depositAtNormX(-1, 0.3);
  const h = snow.getColumnHeights();
  assert.ok(Math.abs(h[13] - 0.3) < 1e-9 && Math.abs(h[12] - 0.12) < 1e-9, `last column and neighbour: ${h[13]}, ${h[12]}`);
  snow.depositAtWorldX(Number.NaN, 2);
  assert.ok(Math.abs(snow.getColumnHeights()[7] - 0.45) < 1e-9, 'a non-number deposits in the middle, capped at 0.45');
  const inert = createDeskKeyboardSnow3D(THREE, {});
  assert.doesNotThrow(() => inert.update(0, state));
  assert.deepEqual(inert.getColumnHeights(), []);
});
