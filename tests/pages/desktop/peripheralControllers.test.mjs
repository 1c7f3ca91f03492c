// The pet page's gamepad and tablet wiring: the native pad status, hand-overs between the two devices, the
// tray's hand-back, showcase and hidden-page rules, and global input reaching the tablet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPeripheralControllers, GAMEPAD_TICK_MS } from '../../../frontend-dist/src/desktop/peripheralControllers.js?v=1';

function fakeSm() {
  const calls = [];
  const record = (name) => (...args) => calls.push([name, args[0]]);
  return {
    calls, down: new Set(),
    ...Object.fromEntries(['setGamepadActive', 'gamepadButtonDown', 'gamepadButtonUp', 'gamepadAxis', 'setTabletActive',
      'tabletPenMove', 'tabletPenDown', 'tabletPenUp'].map((n) => [n, record(n)])),
  };
}

function rig({ config = {}, answer = null, hidden = false } = {}) {
  const sm = fakeSm();
  const state = { time: 1000, config: { gamepadMode: 'auto', tabletMode: 'auto', ...config }, hidden };
  const order = [];
  const intervals = [];
  const p = createPeripheralControllers({
    invoke: (cmd, args) => { order.push(['invoke', cmd, args]); return Promise.resolve(answer); },
    inShell: () => true, config: () => state.config, sm: () => sm, now: () => state.time, wake: () => {},
    timers: { setInterval: (fn, ms) => { intervals.push([fn, ms]); return intervals.length; }, clearInterval: () => {} },
    pageHidden: () => state.hidden,
  });
  const listen = async (event) => { order.push(['listen', event]); };
  return { p, sm, state, order, intervals, listen };
}

const pen = (x, y) => ({ kind: 'mouse_move', x, y, screenW: 1000, screenH: 1000, isTablet: true });

test('wiring hears pad events before switching the pads on, then adopts the status and ticks', async () => {
  const { p, order, intervals, listen } = rig({ answer: { enabled: true, connected: true, count: 1, name: 'Pad', layout: 'switch' } });
  await p.wire(listen);
  assert.deepEqual(order, [['listen', 'global-gamepad-event'], ['invoke', 'set_gamepad_enabled', { enabled: true }]]);
  assert.deepEqual(p.statuses().gamepad, {
    mode: 'auto', glyphStyle: 'auto', effectiveLayout: 'switch', active: false, connected: true, count: 1, name: 'Pad',
  });
  assert.deepEqual(intervals.map(([, ms]) => ms), [GAMEPAD_TICK_MS]);
  const off = rig({ config: { gamepadMode: 'off' } });
  await off.p.wire(off.listen);
  assert.deepEqual(off.order[1], ['invoke', 'set_gamepad_enabled', { enabled: false }], 'mode off switches the pads off');
});

test('a native status is taken when it reports a pad or the page sees none; an empty one never', () => {
  const rows = [
    // [page sees a pad, answer, connected after]
    [false, { enabled: true, connected: true, count: 1 }, true],
    [false, { enabled: true, connected: false, count: 0 }, false],
    [true, { enabled: true, connected: false, count: 0 }, true],
    [true, {}, true],
  ];
  for (const [sees, answer, connected] of rows) {
    const { p } = rig();
    if (sees) p.onNativeEvent({ kind: 'connected', layout: 'xbox', connectedCount: 1 });
    p.adoptNativeStatus(answer);
    assert.equal(p.gamepad.connected, connected, `sees ${sees}, answer ${JSON.stringify(answer)}`);
  }
});

test('the pad taking over ends an automatic tablet, but not a forced or previewed one', () => {
  const rows = [
    // [tablet mode, preview override, tablet still active]
    ['auto', false, false],
    ['force', false, true],
    ['auto', true, true],
  ];
  for (const [tabletMode, preview, stays] of rows) {
    const { p, sm, state } = rig({ config: { tabletMode } });
    p.onGlobalInput('mouse_move', pen(500, 500));
    if (preview) p.tablet.setPreviewOverride(true, state.time);
    assert.equal(p.tablet.active, true, `${tabletMode}: the pen made the tablet active`);
    p.onNativeEvent({ kind: 'button_down', button: 'South', side: 'R', layout: 'xbox' });
    assert.equal(p.tablet.active, stays, `${tabletMode}, preview ${preview}`);
    assert.deepEqual(sm.calls.filter(([n]) => n === 'setGamepadActive'), [['setGamepadActive', true]]);
    assert.equal(sm.calls.at(-1)[0], 'gamepadButtonDown', 'the press reaches the pet after the hand-over');
  }
});

test('the tray hands both back unless forced; privacy and showcase release presses', () => {
  const { p, sm } = rig({ config: { tabletMode: 'force' } });
  p.onNativeEvent({ kind: 'button_down', button: 'North', side: 'R', layout: 'xbox' });
  p.applyConfig([], {}, { deactivate: true });
  assert.equal(p.gamepad.active, false, 'auto pad handed back');
  assert.equal(p.tablet.active, true, 'forced tablet kept');
  const forced = rig({ config: { gamepadMode: 'force' } });
  forced.p.applyConfig([], {}, { deactivate: true });
  assert.deepEqual([forced.p.gamepad.active, forced.p.tablet.active], [true, false], 'forced pad kept, auto tablet handed back');
  const again = rig();
  again.p.onNativeEvent({ kind: 'button_down', button: 'North', side: 'R', layout: 'xbox' });
  again.p.applyConfig(['privacyMode'], { privacyMode: true });
  assert.deepEqual(again.sm.calls.at(-1), ['gamepadButtonUp', { button: 'North', side: 'R' }], 'privacy releases the press');
  assert.equal(again.p.gamepad.active, true, 'privacy keeps the pad');
  assert.ok(sm.calls.some(([n, v]) => n === 'setGamepadActive' && v === false));
});

test('showcase mode ignores pad events; the tick skips showcase mode and a hidden page', async () => {
  const rows = [
    // [config, hidden, handed back by the tick]
    [{}, false, true],
    [{ showcaseMode: true }, false, false],
    [{}, true, false],
  ];
  for (const [config, hidden, handed] of rows) {
    const { p, state, intervals, listen } = rig({ hidden });
    await p.wire(listen);
    p.onNativeEvent({ kind: 'button_down', button: 'South', side: 'R', layout: 'xbox' });
    Object.assign(state.config, config);
    state.time += 120000;
    intervals[0][0]();
    assert.equal(p.gamepad.active, !handed, JSON.stringify({ config, hidden }));
  }
  const show = rig({ config: { showcaseMode: true } });
  assert.equal(show.p.onNativeEvent({ kind: 'button_down', button: 'South', side: 'R', layout: 'xbox' }), false);
  assert.equal(show.p.gamepad.active, false);
});

test('global input: pen moves draw, typing reaches the tablet only while the pad is not active', () => {
  const { p, sm, state } = rig();
  p.onGlobalInput('mouse_move', pen(750, 250));
  assert.deepEqual(sm.calls.slice(0, 2), [['setTabletActive', true], ['tabletPenMove', {
    nx: 0.5, ny: -0.5, pressure: 0, penDown: false, hardwareDetected: true, isTablet: true,
  }]]);
  p.onGlobalInput('mouse_down', { kind: 'mouse_down', button: 'left', isTablet: true });
  p.onGlobalInput('mouse_up', { kind: 'mouse_up', button: 'left', isTablet: true });
  state.time += 2000;
  for (const code of ['KeyA', 'KeyS', 'KeyO', 'KeyU']) p.onGlobalInput('key', { code });
  assert.equal(p.tablet.active, false, 'four plain keys end tablet mode');
  const both = rig();
  both.p.onNativeEvent({ kind: 'button_down', button: 'South', side: 'R', layout: 'xbox' });
  both.p.onGlobalInput('mouse_move', pen(100, 100));
  both.state.time += 2000;
  for (const code of ['KeyA', 'KeyS', 'KeyO', 'KeyU']) both.p.onGlobalInput('key', { code });
  assert.deepEqual([both.p.gamepad.active, both.p.tablet.active], [true, true], 'while the pad is active keys never reach the tablet');
  assert.deepEqual(sm.calls.map(([n]) => n).filter((n) => n.startsWith('tabletPen')), ['tabletPenMove', 'tabletPenDown', 'tabletPenUp']);
});

test('the settings console\'s desk-gear preview shows one device at a time and ends cleanly', () => {
  const rows = [
    // [gear, gamepad active, tablet active]
    ['gamepad', true, false],
    ['tablet', false, true],
    [null, false, false],
    ['keyboard', false, false],
  ];
  const { p } = rig();
  for (const [gear, pad, pen] of rows) {
    p.previewGear({ gear });
    assert.deepEqual([p.gamepad.active, p.tablet.active], [pad, pen], `gear ${gear}`);
  }
  const forced = rig({ config: { gamepadMode: 'force' } });
  forced.p.previewGear({ gear: 'tablet' });
  assert.deepEqual([forced.p.gamepad.active, forced.p.tablet.active], [false, true], 'a tablet preview hides even a forced pad');
  forced.p.previewGear({ gear: null });
  assert.deepEqual([forced.p.gamepad.active, forced.p.tablet.active], [true, false], 'and the forced pad comes back after it');
});
