// The keyboard flip: stage timeline, bursts with and without keypad, restarts, reduced motion and reset.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { buildDeskKeyboard3D, applyDeskKeyboardLayout3D } from '../../../../frontend-dist/src/engine/deskKeyboard3D.js';
import { KeyboardShatterController } from '../../../../frontend-dist/src/engine/keyboardShatter3D.js';
import { setRandomSource } from '../../../../frontend-dist/src/engine/random.js';

function seeded(seed = 7) {
  let s = seed;
  return () => {
    s = (s * 1664525 + 1013904223) % 4294967296;
    return s / 4294967296;
  };
}

function setup(numpad = false) {
  const board = new THREE.Group();
  const rig = buildDeskKeyboard3D({ THREE, board });
  applyDeskKeyboardLayout3D(rig, { showNumpad: numpad });
  const ctl = new KeyboardShatterController({ THREE, board, boardBase: rig.boardBase, boardBase98: rig.boardBase98, uniqueKeys: rig.uniqueKeys, baseMat: rig.baseMat, deskDx: 0.2825 });
  const sm = { keyboardFlipAt: 1000, keyboardShock: 0, joltAt: 0 };
  const run = (until, from = 1000, opts = {}) => {
    let r;
    for (let t = from; t <= until; t += 16) r = ctl.step(t, 0.016, { keyboardFlipping: true, sm, hasNumpad: numpad, ...opts });
    return r;
  };
  return { board, rig, ctl, sm, run };
}

beforeEach(() => setRandomSource(seeded()));

test('stages by time since the flip started', () => {
  const { ctl, sm, run } = setup();
  const rows = [[100, 'lift', 'grab'], [300, 'lift', 'lift'], [500, 'slam', 'slam'], [900, 'shattered', 'shattered'], [2000, 'reassemble', 'reassemble']];
  let from = 1000;
  for (const [t, stage, substage] of rows) {
    const r = run(1000 + t, from);
    from = 1000 + t + 16;
    assert.equal(r.stage, stage, `${t} ms stage`);
    assert.equal(r.substage, substage, `${t} ms substage`);
  }
  assert.equal(sm.keyboardShock, 1, 'the burst jolts the desk');
  assert.equal(ctl.shattered, true);
});

test('the burst: halves shown, bases hidden, keypad keys fly only with the keypad', () => {
  for (const numpad of [false, true]) {
    const { rig, ctl, run } = setup(numpad);
    const np = rig.keyMap.get('Numpad5');
    const before = np.mesh.position.clone();
    run(1000 + 900);
    assert.equal(rig.boardBase.visible || rig.boardBase98.visible, false, `${numpad}: bases hidden`);
    assert.equal(ctl.baseL.object.visible && ctl.baseR.object.visible, true, `${numpad}: halves shown`);
    const moved = np.mesh.position.distanceTo(before) > 0.01;
    assert.equal(moved, numpad, `keypad key flies only with the keypad (numpad ${numpad})`);
    const wide = ctl.baseL.object.scale.x;
    assert.equal(wide > 1.2, numpad, `halves widened only with the keypad (${wide})`);
  }
});

test('a new flip start restarts from the grab; stopping resets every key home at once', () => {
  const { rig, ctl, sm, run } = setup();
  run(1000 + 1900);
  sm.keyboardFlipAt = 3000;
  const r = run(3050, 3050);
  assert.equal(r.substage, 'grab', 'restarted');
  assert.equal(rig.boardBase.visible, true, 'base back for the new flip');
  run(3000 + 900, 3066);
  ctl.step(4000, 0.016, { keyboardFlipping: false, sm });
  for (const k of rig.uniqueKeys.filter((key) => !key.isNumpad)) {
    assert.ok(Math.abs(k.mesh.position.y - k.y0) < 1e-9 && Math.abs(k.mesh.position.x - k.x) < 1e-9, `${k.code} home`);
  }
  assert.equal(ctl.active, false);
  assert.equal(ctl.baseL.object.visible, false);
});

test('reduced motion keeps the stages and shakes at 0.35', () => {
  const shake = (reduceMotion) => {
    const { board, run } = setup();
    run(1000 + 580, 1000, { reduceMotion });
    return Math.hypot(board.position.x, board.position.z);
  };
  const full = shake(false);
  const reduced = shake(true);
  assert.ok(full > 0.005, `the board shakes after impact: ${full}`);
  assert.ok(Math.abs(reduced / full - 0.35) < 1e-6, `ratio ${reduced / full}`);
});

test('keys come home by the end and bodies stay inside the walls', () => {
  const { rig, ctl, run } = setup();
  let maxX = 0;
  for (let t = 1000; t <= 1000 + 1840; t += 16) {
    ctl.step(t, 0.016, { keyboardFlipping: true, sm: { keyboardFlipAt: 1000 } });
    for (const b of ctl.keys) maxX = Math.max(maxX, Math.abs(b.pos.x));
  }
  assert.ok(maxX <= 2.32 + 1e-9, `keys within the walls: ${maxX}`);
  run(1000 + 2440, 1000 + 1856);
  ctl.step(1000 + 2450, 0.016, { keyboardFlipping: true, sm: { keyboardFlipAt: 1000 } });
  const far = rig.uniqueKeys.filter((k) => !k.isNumpad && k.mesh.position.distanceTo(new THREE.Vector3(k.x, k.y0, k.z)) > 0.02);
  assert.deepEqual(far.map((k) => k.code), [], 'every key back home');
});
