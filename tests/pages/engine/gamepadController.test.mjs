// The gamepad controller: when the desk gamepad takes the paws over and hands them back, what reaches the
// state machine (labels by glyph style, private presses, releases), and the native status.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GamepadController, INPUT_RETURN_MS, AUTO_IDLE_MS } from '../../../frontend-dist/src/engine/gamepadController.js?v=1';

function rig(options = {}) {
  const log = [];
  const pad = new GamepadController({
    mode: 'auto', glyphStyle: 'auto', ...options,
    onActiveChanged: (on, info) => log.push(['active', on, info.reason]),
    onButtonDown: (ev) => log.push(['down', ev.button, ev.side, ev.label, ev.privacy]),
    onButtonUp: (ev) => log.push(['up', ev.button, ev.side]),
    onAxis: (axes) => log.push(['axis', axes.lx, axes.rt]),
  });
  return { pad, log };
}

const press = (button, side) => ({ kind: 'button_down', button, side, layout: 'xbox' });
const release = (button, side) => ({ kind: 'button_up', button, side, layout: 'xbox' });
const axis = (lx, rt = 0) => ({ kind: 'axis', lx, ly: 0, rx: 0, ry: 0, lt: 0, rt, layout: 'xbox' });

test('auto mode: a press or a real stick deflection takes over, drift does not', () => {
  const rows = [
    // [name, events, expected log]
    ['button press', [press('South', 'R')], [['active', true, 'gamepad_input'], ['down', 'South', 'R', 'A', false]]],
    ['stick at 0.22', [axis(0.22)], [['active', true, 'gamepad_input'], ['axis', 0.22, 0]]],
    ['trigger at 0.5', [axis(0, 0.5)], [['active', true, 'gamepad_input'], ['axis', 0, 0.5]]],
    ['stick drift 0.2', [axis(0.2)], []],
    ['an up without its down', [release('East', 'R')], []],
  ];
  for (const [name, events, expected] of rows) {
    const { pad, log } = rig();
    for (const ev of events) pad.handleNativeEvent(ev, 1000);
    assert.deepEqual(log, expected, name);
  }
});

test('modes: off never delivers, force is active from the start, changes hand over with their reason', () => {
  const off = rig({ mode: 'off' });
  off.pad.handleNativeEvent(press('South', 'R'), 10);
  assert.deepEqual(off.log, [], 'off ignores the pad');
  const force = rig({ mode: 'force' });
  assert.equal(force.pad.active, true, 'force starts active');
  force.pad.onKeyboardOrMouseInput('key', 1e9);
  assert.equal(force.pad.active, true, 'typing never ends force mode');
  force.pad.setMode('off', 5);
  force.pad.setMode('force', 6);
  assert.deepEqual(force.log, [['active', false, 'mode_off'], ['active', true, 'mode_force']]);
});

test('auto mode hands back on keyboard or mouse only after the pad has been still 4.5 s', () => {
  const rows = [
    // [kind, ms after the pad, distance, still active]
    ['key', INPUT_RETURN_MS - 1, undefined, true],
    ['key', INPUT_RETURN_MS, undefined, false],
    ['mouse_move', INPUT_RETURN_MS, 2, true],
    ['mouse_move', INPUT_RETURN_MS, 40, false],
    ['mouse_click', INPUT_RETURN_MS, undefined, false],
  ];
  for (const [kind, after, distance, stays] of rows) {
    const { pad, log } = rig();
    pad.handleNativeEvent(press('South', 'R'), 1000);
    pad.onKeyboardOrMouseInput(kind, 1000 + after, { distance });
    assert.equal(pad.active, stays, `${kind} after ${after} ms (${distance} px)`);
    if (!stays) {
      assert.deepEqual(log.slice(-2), [['up', 'South', 'R'], ['active', false, kind === 'key' ? 'keyboard_return' : 'mouse_return']],
        `${kind}: the held press is released before handing back`);
    }
  }
});

test('the tick hands an untouched pad back; a preview override holds it', () => {
  const { pad } = rig();
  pad.handleNativeEvent(press('South', 'R'), 0);
  pad.tick(AUTO_IDLE_MS - 1);
  assert.equal(pad.active, true, 'still within the idle time');
  pad.tick(AUTO_IDLE_MS);
  assert.equal(pad.active, false, 'idle time over');
  const later = AUTO_IDLE_MS + 10;
  pad.setPreviewOverride(true, later);
  pad.tick(1e9);
  pad.onKeyboardOrMouseInput('key', 1e9);
  assert.equal(pad.active, true, 'preview keeps it shown');
  pad.setPreviewSuppressed(true, later + 1);
  assert.equal(pad.active, false, 'suppression hides it even with the override');
  pad.setPreviewSuppressed(false, later + 2);
  assert.equal(pad.active, true, 'the override shows it again');
  pad.setPreviewOverride(false, later + 3);
  assert.equal(pad.active, false, 'back to what auto mode wants');
});

test('labels follow the glyph style, or the pad family in auto; private presses name nothing', () => {
  const rows = [
    // [glyph style, event layout, button, label]
    ['auto', 'playstation', 'South', '✕'],
    ['auto', 'switch', 'South', 'B'],
    ['xbox', 'playstation', 'East', 'B'],
    ['playstation', 'xbox', 'LT', 'L2'],
    ['auto', 'gamecube', 'North', 'Y'],
  ];
  for (const [glyphStyle, layout, button, label] of rows) {
    const { pad, log } = rig({ glyphStyle });
    pad.handleNativeEvent({ kind: 'button_down', button, side: 'R', layout }, 1);
    assert.equal(log.at(-1)[3], label, `${glyphStyle} / ${layout} / ${button}`);
  }
  const { pad, log } = rig();
  pad.handleNativeEvent({ kind: 'button_down', side: 'L', layout: 'xbox' }, 1);
  pad.handleNativeEvent({ kind: 'button_up', side: 'L', layout: 'xbox' }, 2);
  assert.deepEqual(log.slice(1), [['down', 'DPadUp', 'L', '', true], ['up', 'DPadUp', 'L']], 'a private press and its release');
});

test('a pad leaving releases what it held and, in auto, hands back; the native status is adopted', () => {
  const { pad, log } = rig();
  pad.syncNativeStatus({ enabled: true, connected: true, count: 2, name: 'Pad', layout: 'playstation' });
  assert.deepEqual(pad.getStatus(), {
    mode: 'auto', glyphStyle: 'auto', effectiveLayout: 'playstation', active: false, connected: true, count: 2, name: 'Pad',
  });
  pad.handleNativeEvent(press('West', 'R'), 5);
  pad.handleNativeEvent(axis(0.8), 6);
  pad.handleNativeEvent({ kind: 'disconnected', layout: 'xbox', connectedCount: 0 }, 7);
  assert.deepEqual(log.slice(-3), [['up', 'West', 'R'], ['axis', 0, 0], ['active', false, 'gamepad_disconnected']],
    'releases, sticks at rest, then the hand-back');
  assert.equal(pad.getStatus().connected, false);
  assert.equal(pad.getStatus().name, null);
});

test('deactivate forgets the pad input, so only new pad input takes over again', () => {
  const { pad } = rig();
  pad.handleNativeEvent(press('South', 'R'), 100);
  pad.handleNativeEvent(release('South', 'R'), 120);
  pad.deactivate('quick_menu_switch', 130);
  assert.equal(pad.active, false);
  pad.tick(140);
  assert.equal(pad.active, false, 'the tick does not bring it back');
  pad.handleNativeEvent(axis(0.5), 150);
  assert.equal(pad.active, true, 'new stick input does');
});
