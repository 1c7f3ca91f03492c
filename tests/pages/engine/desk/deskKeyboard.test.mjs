// The desk keyboard: rows, caps, layout metrics, paw and mouse targets, and the device swap.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  DESK_KEYBOARD_ROWS_3D, buildDeskKeyboard3D, computeDeskLayoutMetrics, applyDeskKeyboardLayout3D, resolveKeyboardTarget3D,
  computeDeskMouseTarget3D, stepDeskKeys3D,
} from '../../../../frontend-dist/src/engine/deskKeyboard3D.js';
import { createPeripheralSwitchMotion } from '../../../../frontend-dist/src/engine/peripheralSwitchMotion.js';

const U = 0.18;
const near = (a, b, msg, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);
const rig = () => buildDeskKeyboard3D({ THREE, board: new THREE.Group() });

test('every row is 15 units and Backquote files the Escape key', () => {
  for (const [i, row] of DESK_KEYBOARD_ROWS_3D.entries()) {
    near(row.reduce((s, k) => s + k.w, 0), 15, `row ${i} width`);
  }
  const r = rig();
  assert.equal(r.keyMap.get('Backquote'), r.keyMap.get('Escape'), 'Backquote is the Escape key');
  assert.equal(r.uniqueKeys.length, 60 + 17, 'main keys and keypad keys each once');
});

test('caps: roles, places, shared shapes and the keypad hidden at first', () => {
  const r = rig();
  const cases = [
    ['Escape', 'accent', 4, 1 - 0.5 / 15], ['Tab', 'mod', 3, 1 - 0.75 / 15], ['KeyA', 'plain', 2, 1 - 2.25 / 15],
    ['Space', 'plain', 0, 1 - 7.5 / 15], ['AltLeft', 'mod', 0, 1 - 1.875 / 15], ['NumpadEnter', 'accent', 0.5, 1 - 19.3 / 15 + 0 ],
  ];
  for (const [code, role, row, nx] of cases.slice(0, 5)) {
    const k = r.keyMap.get(code);
    assert.equal(k.role, role, `${code} role`);
    assert.equal(k.row, row, `${code} row`);
    near(k.nx, nx, `${code} nx`);
    near(k.z, 0.92 + (row + 0.5) * U, `${code} depth`);
    near(k.mesh.position.y, 0.145, `${code} rest height`);
  }
  near(r.keyMap.get('Escape').ox, 7 * U, 'Escape sits at +x');
  const np = r.keyMap.get('NumpadEnter');
  assert.equal(np.isNumpad, true);
  near(np.row, 0.5, 'a two-high keypad key sits between rows');
  assert.equal(r.numpadGroup.visible, false, 'keypad hidden at first');
  assert.equal(r.boardBase98.visible, false, 'wide base hidden at first');
  assert.equal(r.keyMap.get('KeyA').mesh.geometry, r.keyMap.get('KeyB').mesh.geometry, 'same-size caps share a shape');
  assert.notEqual(r.keyMap.get('KeyA').mat, r.keyMap.get('KeyB').mat, 'each cap has its own material');
  assert.equal(r.keyMap.get('KeyA').base, r.keyCapColors.plain, 'base colours are the rig colour objects');
});

test('layout metrics with and without keypad and hand', () => {
  const cases = [
    [{}, { kbMainX: 0.2825, mouseBaseX: -1.5125, deskDir: 1 }],
    [{ leftHandedMouse: true }, { kbMainX: -0.2825, mouseBaseX: 1.5125, deskDir: -1 }],
    [{ showNumpad: true }, { kbMainX: 0.56, mouseBaseX: -2.06, deskDir: 1 }],
    [{ showNumpad: true, leftHandedMouse: true }, { kbMainX: 0.04, mouseBaseX: 1.9, deskDir: -1 }],
  ];
  for (const [opts, want] of cases) {
    const m = computeDeskLayoutMetrics(opts);
    for (const [k, v] of Object.entries(want)) near(m[k], v, `${JSON.stringify(opts)} ${k}`, 1e-9);
    near(m.boardBase98X, m.kbMainX - 2.15 * U, `${JSON.stringify(opts)} wide base shift`);
  }
  const r = rig();
  const m = applyDeskKeyboardLayout3D(r, { showNumpad: true });
  const a = r.keyMap.get('KeyA');
  near(a.mesh.position.x, 0.56 + a.ox, 'keys stand at kbMainX + ox');
  near(a.pos.x, a.mesh.position.x, 'the key vector follows');
  assert.deepEqual([r.boardBase.visible, r.boardBase98.visible, r.numpadGroup.visible], [false, true, true]);
  near(r.boardBase98.position.x, m.boardBase98X, 'wide base placed');
});

test('paw targets on the keyboard: keys, unknown codes, privacy positions and rest', () => {
  const r = rig();
  const kb = { unit: U, z0: 0.92 };
  const home = 0.2825;
  const t = (target, side = 'L', extra = {}) => resolveKeyboardTarget3D({ target, side, keyMap: r.keyMap, kb, ...extra });
  near(t('KeyG').x, r.keyMap.get('KeyG').pos.x, 'a key code');
  near(t({ code: 'Space', spaceOffsetDir: -1 }).x, r.keyMap.get('Space').pos.x - 0.25, 'Space shifted by its offset');
  near(t('F13', 'L').x, r.keyMap.get('KeyJ').pos.x, 'unknown code, left paw -> KeyJ');
  near(t('F13', 'R').x, r.keyMap.get('KeyF').pos.x, 'unknown code, right paw -> KeyF');
  const p1 = t({ privX: 300, privY: 670 });
  near(p1.x, home - 1.1, 'privacy (300, 670) x', 1e-9);
  near(p1.z, 0.92 + 0.6 * U, 'privacy (300, 670) z', 1e-9);
  const p2 = t({ privX: 760, privY: 770 });
  near(p2.x, home + 1.1, 'privacy (760, 770) x', 1e-9);
  near(p2.z, 0.92 + 4.4 * U, 'privacy (760, 770) z', 1e-9);
  near(t(null, 'R').x, home + 0.45, 'no target: right rest');
  near(t(null, 'R', { restPos: { x: 9, z: 8 } }).x, 9, 'no target uses restPos');
  near(t(42, 'L', { restPos: { x: 9, z: 8 } }).x, home - 0.45, 'anything else ignores restPos');
});

test('mouse target: pointer, wiggle, clamps and clearance', () => {
  const base = { mouseBaseX: -1.5, mouseBaseZ: 1.08 };
  const cases = [
    ['pointer centre', { pointerNorm: { x: 0.5, y: 0.5 } }, -1.5 + 0.05 - 0.335, 1.08, 0],
    ['pointer far right is clamped', { pointerNorm: { x: 1.5, y: 0 } }, -1.5 - 0.62, 1.08 + 0.38, 0],
    ['client position', { pointerClient: { x: 0, y: 720 }, viewportW: 1280, viewportH: 720, pointerActive: true }, -1.5 + 0.05, 1.08 - 0.38, 6 * Math.hypot(0.05, 0.38)],
    ['outward wiggle amplified', { wigX: -0.1, wigY: 0.1 }, -1.5 - 0.28, 1.08 + 0.25, 6 * Math.hypot(0.28, 0.25)],
    ['inward wiggle clamped', { wigX: 0.2 }, -1.5 + 0.05, 1.08, 6 * 0.05],
    ['left hand mirrors', { deskDir: -1, mouseBaseX: 1.5, pointerNorm: { x: 0, y: 0.5 } }, 1.5 + 0.62, 1.08, 0],
    ['inactive', { active: false, wigX: -0.3 }, -1.5, 1.08, 0],
    ['clearance shift', { extraOutwardShift: 0.1 }, -1.6, 1.08, 0],
  ];
  for (const [name, opts, x, z, moveAmt] of cases) {
    const r = computeDeskMouseTarget3D({ ...base, ...opts });
    near(r.targetX, x, `${name} x`, 1e-9);
    near(r.targetZ, z, `${name} z`, 1e-9);
    near(r.moveAmt, moveAmt, `${name} moveAmt`, 1e-9);
  }
});

test('held keys sink 0.045 and glow fades at 5 per second', () => {
  const r = rig();
  const a = r.keyMap.get('KeyA');
  a.glow = 1;
  for (let i = 0; i < 30; i += 1) stepDeskKeys3D(r.uniqueKeys, { dt: 1 / 60, isDown: (k) => k.code === 'KeyA' });
  near(a.mesh.position.y, 0.1, 'sunk to 0.145 - 0.045', 1e-4);
  near(a.glow, 0, 'glow gone after half a second');
  near(r.keyMap.get('KeyB').mesh.position.y, 0.145, 'other keys stay');
  for (let i = 0; i < 30; i += 1) stepDeskKeys3D(r.uniqueKeys, { dt: 1 / 60, isDown: () => false });
  near(a.mesh.position.y, 0.145, 'released key comes back', 1e-4);
});

test('device swap: timing, reversal, hidden record and dt clamp', () => {
  const s = createPeripheralSwitchMotion('kbm');
  let r = s.step('gamepad', 0.05);
  r = s.step('gamepad', 0.05);
  assert.equal(r.phase, 'out', '100 ms into the exit');
  r = s.step('kbm', 0);
  assert.equal(r.phase, 'in', 'asking back turns the exit around');
  // The turn-around leaves (1 - 100/150) x 218 ms already played; the rest finishes the entry.
  const played = (1 - 100 / 150) * 218;
  let sawGamepad = false;
  let t = 0;
  while (s.isAnimating() && t < 1) {
    r = s.step('kbm', 0.01);
    t += 0.01;
    if (r.gamepad.vis > 0) sawGamepad = true;
  }
  assert.equal(sawGamepad, false, 'the gamepad never shows');
  near(t, Math.ceil((218 - played) / 10) / 100, 'entry ends after the remaining in-time', 0.0101);
  assert.equal(r.displayedMode, 'kbm');
  const h = createPeripheralSwitchMotion('kbm').step('kbm', 0.016, 0);
  assert.deepEqual(h.kbm, { vis: 0, scaleX: 0.001, scaleY: 0.001, scaleZ: 0.001, offsetY: -0.36, offsetZ: 0, pitchOffset: 0, shadowOpacity: 0 });
  const slow = createPeripheralSwitchMotion('kbm');
  slow.step('tablet', 0);
  slow.step('tablet', 10, 0);
  const r2 = slow.step('tablet', 0, 0);
  assert.equal(r2.phase, 'out', 'a 10 s frame advances only 60 ms, the swap still runs while hidden');
  slow.step('tablet', 0.06, 0);
  assert.equal(slow.step('tablet', 0.06, 1).phase, 'in', '150 + 12 ms later the tablet comes in');
  const reduced = createPeripheralSwitchMotion('kbm');
  reduced.step('gamepad', 0.057, 1, { reduceMotion: true });
  const rr = reduced.step('gamepad', 0.009, 1, { reduceMotion: true });
  assert.equal(rr.phase, 'in', 'reduced motion: 56 + 8 ms');
  assert.equal(rr.headNod, 0);
  assert.equal(rr.bodyHop, 0);
});

test('device swap: stepWith reads dt, visibility and reduced motion from its record as step takes them', () => {
  const frames = [
    ['gamepad', 0.05, 1, false], ['gamepad', 0.04, 0.6, false], ['kbm', 0.02, 0.6, false], ['kbm', 10, 1, false],
    ['tablet', 0.03, 0, true], ['tablet', 0.2, 1, true], ['tablet', Number.NaN, 2, false], ['kbm', -1, -3, false],
  ];
  const byArgs = createPeripheralSwitchMotion('kbm');
  const byRecord = createPeripheralSwitchMotion('kbm');
  const io = { dt: 0, visibility: 0, reduceMotion: false };
  for (const [mode, dt, visibility, reduceMotion] of frames) {
    const a = structuredClone(byArgs.step(mode, dt, visibility, { reduceMotion }));
    io.dt = dt;
    io.visibility = visibility;
    io.reduceMotion = reduceMotion;
    assert.deepEqual(byRecord.stepWith(mode, io), a, `${mode} ${dt} ${visibility} ${reduceMotion}`);
  }
});
