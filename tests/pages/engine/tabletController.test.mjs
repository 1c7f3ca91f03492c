// The tablet hand-over: auto mode, mouse return, typing bursts and the key classification.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  TabletController, classifyTabletKeyPress, mapShortcutToExpressKey, normalizeTabletMode,
} from '../../../frontend-dist/src/engine/tabletController.js';

function recorder(mode = 'auto') {
  const log = [];
  const ctl = new TabletController({
    mode,
    onActiveChanged: (active, info) => log.push(['active', active, info.reason, info.status.active]),
    onStatusChanged: (status) => log.push(['status', status.active, status.penDown]),
    onPenMove: (p) => log.push(['move', p]),
    onPenDown: (p) => log.push(['down', p]),
    onPenUp: (p) => log.push(['up', p]),
  });
  const reasons = () => log.filter((e) => e[0] === 'active').map((e) => `${e[1]}:${e[2]}`);
  return { ctl, log, reasons };
}

const pen = (x = 960, y = 540, extra = {}) => ({ x, y, screenW: 1920, screenH: 1080, pressure: 0.5, isTablet: true, ...extra });
const mouse = (x = 100, y = 100) => ({ x, y, screenW: 1920, screenH: 1080, isTablet: false });

test('options given as null count as none', () => {
  const ctl = new TabletController(null);
  assert.equal(ctl.mode, 'auto');
  ctl.setMode('force', 0);
  assert.deepEqual(ctl.handleKeyboardInput('KeyB', null, 10), { handledAsShortcut: true, exited: false, keyIndex: 1 });
  assert.deepEqual(classifyTabletKeyPress('Tab', null), { triggerExpressKey: true, isPlainTypingKey: false, keyIndex: 3 });
});

test('modes: normalising and the starting activity', () => {
  for (const [input, want] of [['auto', 'auto'], ['force', 'force'], ['off', 'off'], ['FORCE', 'auto'], [null, 'auto']]) {
    assert.equal(normalizeTabletMode(input), want, `mode ${input}`);
  }
  assert.equal(new TabletController({ mode: 'force' }).active, true, 'force starts active');
  assert.equal(new TabletController({ mode: 'auto' }).active, false, 'auto starts inactive');
  assert.deepEqual(new TabletController().getStatus(),
    { mode: 'auto', active: false, hardwareDetected: false, previewOverride: false, penDown: false });
});

test('auto mode: a pen activates it; a mouse move 4.4 s later keeps it, 4.5 s later ends it', () => {
  for (const [gap, stillActive] of [[4400, true], [4500, false]]) {
    const { ctl, reasons, log } = recorder();
    assert.equal(ctl.handlePointerMove(mouse(), 0), false, 'mouse alone does nothing');
    assert.equal(ctl.handlePointerMove(pen(1920, 0), 1000), true, 'pen moves the desk pen');
    assert.equal(ctl.hardwareDetected, true);
    assert.deepEqual(log.find((e) => e[0] === 'move')[1],
      { nx: 1, ny: -1, pressure: 0, penDown: false, hardwareDetected: true, isTablet: true }, 'corner maps to (1, -1)');
    ctl.handlePointerMove(mouse(), 1000 + gap);
    assert.equal(ctl.active, stillActive, `mouse after ${gap} ms`);
    assert.deepEqual(reasons(), stillActive ? ['true:tablet_pen'] : ['true:tablet_pen', 'false:mouse_return']);
  }
});

test('auto mode: the pen keeps it desired for 12 s; force and off ignore the pen rules', () => {
  const { ctl } = recorder();
  ctl.handlePointerMove(pen(), 0);
  ctl.setMode('off', 100);
  assert.equal(ctl.active, false, 'off deactivates');
  ctl.handlePointerMove(pen(), 200);
  assert.equal(ctl.active, false, 'a pen does not wake the off mode');
  ctl.setMode('auto', 12000);
  assert.equal(ctl.active, true, 'a pen 11.8 s ago is recent enough');
  ctl.setMode('force', 12100);
  ctl.handlePointerMove(mouse(), 60000);
  assert.equal(ctl.active, true, 'force is not left by the mouse');
  ctl.setMode('auto', 60000);
  assert.equal(ctl.active, false, 'back in auto, the last pen is too old');
});

test('preview override activates, and mode changes keep it active until it ends', () => {
  const { ctl, reasons } = recorder('off');
  ctl.setPreviewOverride(true, 0);
  ctl.setMode('auto', 10);
  assert.equal(ctl.active, true);
  ctl.handlePointerMove(mouse(), 99999);
  assert.equal(ctl.active, true, 'no mouse return under the override');
  ctl.setPreviewOverride(false, 100000);
  assert.equal(ctl.active, false);
  assert.deepEqual(reasons(), ['true:preview_on', 'false:preview_off']);
  ctl.setPreviewOverride(true, 0);
  ctl.deactivate();
  assert.equal(ctl.previewOverride, false, 'deactivate clears the override');
  assert.deepEqual(reasons().at(-1), 'false:manual');
});

test('pen buttons: left only, pressure floor and default, lifting the pen on deactivation', () => {
  const { ctl, log } = recorder('force');
  assert.equal(ctl.handlePointerButton('mouse_down', 'right', pen(), 0), false, 'right button ignored');
  assert.equal(ctl.handlePointerButton('mouse_down', 'left', pen(0, 1080, { pressure: 0.05 }), 0), true);
  assert.deepEqual(log.find((e) => e[0] === 'down')[1], { nx: -1, ny: 1, pressure: 0.2, isTablet: true }, 'floor 0.2');
  ctl.handlePointerMove(pen(0, 1080, { pressure: 0 }), 10);
  assert.equal(log.filter((e) => e[0] === 'move').at(-1)[1].pressure, 0.72, 'a pen down with no pressure draws at 0.72');
  ctl.handlePointerButton('mouse_up', 'left', pen(), 20);
  ctl.handlePointerButton('mouse_down', 'left', { ...pen(), pressure: undefined }, 30);
  assert.equal(ctl.pressure, 0.78, 'missing pressure');
  ctl.deactivate('test', 40);
  const lastUp = log.filter((e) => e[0] === 'up').at(-1);
  const lastActive = log.findIndex((e) => e[0] === 'active');
  assert.ok(log.indexOf(lastUp) < lastActive, 'the pen is lifted before the change is reported');
  assert.equal(ctl.penDown, false);
  ctl.resetPenState(50);
  assert.equal(log.filter((e) => e[0] === 'up').length, 2, 'no second lift when already up');
});

test('typing: four plain letters within 1.2 s end auto mode; shortcuts and drawing never do', () => {
  const { ctl, reasons } = recorder();
  ctl.handlePointerMove(pen(), 0);
  const keys = ['KeyA', 'KeyS', 'KeyH', 'KeyJ'];
  const results = keys.map((code, i) => ctl.handleKeyboardInput(code, {}, 2000 + i * 300));
  assert.deepEqual(results.map((r) => r.exited), [false, false, false, true]);
  assert.equal(results[3].handledAsShortcut, false);
  assert.equal(ctl.active, false);
  assert.equal(reasons().at(-1), 'false:sustained_typing');
  assert.deepEqual(ctl.handleKeyboardInput('KeyA', {}, 4000), { handledAsShortcut: false, exited: false, keyIndex: 0 },
    'inactive');

  const slow = recorder().ctl;
  slow.handlePointerMove(pen(), 0);
  for (let i = 0; i < 6; i += 1) slow.handleKeyboardInput('KeyA', {}, 2000 + i * 450);
  assert.equal(slow.active, true, 'keys 450 ms apart never make four within 1.2 s');

  const drawing = recorder().ctl;
  drawing.handlePointerMove(pen(), 0);
  drawing.handlePointerButton('mouse_down', 'left', pen(), 0);
  for (let i = 0; i < 6; i += 1) drawing.handleKeyboardInput('KeyA', {}, 3000 + i * 50);
  assert.equal(drawing.active, true, 'typing while the pen is down is a shortcut');
  const modifier = recorder().ctl;
  modifier.handlePointerMove(pen(), 0);
  for (let i = 0; i < 6; i += 1) modifier.handleKeyboardInput('KeyQ', { hasModifier: true }, 3000 + i * 50);
  assert.equal(modifier.active, true, 'with a modifier held');
});

test('key classification and express-key indexes', () => {
  const rows = [
    ['Space alone is an express key', 'Space', { lastPlainKeyAt: -1e9, now: 1000 }, true],
    ['Space within 550 ms of a letter is typing', 'Space', { lastPlainKeyAt: 500, now: 1000 }, false],
    ['Space 551 ms after a letter', 'Space', { lastPlainKeyAt: 449, now: 1000 }, true],
    ['a plain letter is typing', 'KeyA', { now: 1000 }, false],
    ['a modifier key', 'ShiftLeft', { now: 1000 }, true],
    ['a held modifier', 'KeyA', { hasModifier: true, now: 1000 }, true],
    ['always a shortcut', 'BracketLeft', { lastPlainKeyAt: 999, now: 1000 }, true],
  ];
  for (const [name, code, opts, express] of rows) {
    const r = classifyTabletKeyPress(code, opts);
    assert.equal(r.triggerExpressKey, express, name);
    assert.equal(r.isPlainTypingKey, !express, name);
  }
  const indexes = [['Space', 4], ['KeyR', 4], ['KeyZ', 0], ['MetaRight', 0], ['KeyM', 1], ['AltLeft', 2], ['Escape', 3],
    ['KeyS', 3], ['', 0], [null, 0], ['KeyA', 'A'.charCodeAt(0) % 4], ['Digit7', '7'.charCodeAt(0) % 4]];
  for (const [code, want] of indexes) assert.equal(mapShortcutToExpressKey(code), want, `index of ${code}`);
});
