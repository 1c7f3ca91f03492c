// The game pages' scale controller with a scripted shell and window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { computeMinigameViewportScale, createMinigameScaleController } from '../../../frontend-dist/src/ui/minigameScaleController.js';

function fakeWindow(innerWidth = 450, innerHeight = 310) {
  const listeners = new Map();
  return {
    innerWidth, innerHeight, listeners,
    addEventListener(type, fn) { listeners.set(type, fn); },
    removeEventListener(type) { listeners.delete(type); },
  };
}

// The shell records invokes and emits in order; invokes settle when the test says so.
function withShell(fn) {
  const log = [];
  const pending = [];
  globalThis.window = { __PAWVELLA_SHELL__: {
    invoke: (cmd, args) => { log.push(['invoke', cmd, args]); return new Promise((resolve) => pending.push(resolve)); },
    emit: (event, payload) => { log.push(['emit', event, payload]); return Promise.resolve(); },
  } };
  return Promise.resolve(fn(log, pending)).finally(() => { globalThis.window = undefined; });
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

test('the viewport scale fills the window it got, within its bounds', () => {
  const cases = [
    { args: {}, want: 1 },
    { args: { viewportW: 900, viewportH: 620 }, want: 2 },
    { args: { viewportW: 900, viewportH: 310 }, want: 1 },
    { args: { viewportW: 100, viewportH: 100 }, want: 0.35 },
    { args: { viewportW: 5000, viewportH: 5000 }, want: 2 },
    { args: { viewportW: -1, viewportH: NaN }, want: 1 },
    { args: { targetScale: 1.37, isPreview: true }, want: 1.35 },
    { args: { targetScale: NaN, isPreview: true, fallback: 1.35 }, want: 1.35 },
    { args: { targetScale: 7, isPreview: true }, want: 2 },
  ];
  for (const c of cases) assert.equal(computeMinigameViewportScale(c.args), c.want, JSON.stringify(c.args));
});

test('setScale quantises, skips no-ops and emits after the invoke settles', () => withShell(async (log, pending) => {
  const feedback = [];
  const c = createMinigameScaleController({ win: fakeWindow(), invokeCommand: 'set_restaurant_scale', emitEvent: 'restaurant-scale-update',
    buildEmitPayload: (scale, { anchorTopLeft }) => ({ restaurantScale: scale, source: 'restaurant', anchorTopLeft }),
    onScaleFeedback: (scale, size) => feedback.push([scale, size]) });
  assert.equal(c.setScale(1.0004), false, 'a change under 0.001 is no change');
  assert.equal(c.setScale(1.37), true);
  assert.equal(c.getTargetScale(), 1.35);
  assert.deepEqual(log, [['invoke', 'set_restaurant_scale', { scale: 1.35, anchorTopLeft: false }]], 'no emit before the invoke settles');
  pending.shift()();
  await flush();
  assert.deepEqual(log[1], ['emit', 'restaurant-scale-update', { restaurantScale: 1.35, source: 'restaurant', anchorTopLeft: false }]);
  assert.deepEqual(feedback, [[1.35, { width: 608, height: 419 }]]);
  assert.equal(c.setScale(1.35, { anchorTopLeft: true }), true, 'a persisted anchored set always goes out');
  assert.equal(c.setScale(1.35, { force: true, persist: false }), true);
  pending.splice(0).forEach((resolve) => resolve());
  await flush();
  assert.equal(log.filter(([kind]) => kind === 'emit').length, 2, 'nothing is emitted for an unpersisted set');
}));

test('the native size is reconciled once per key, outside the tolerance and the anchor pause', () => withShell((log) => {
  let t = 0;
  const win = fakeWindow(450, 310);
  const c = createMinigameScaleController({ win, invokeCommand: 'set_rhythm_scale', defaultScale: 1.35, initialScale: 1, now: () => t });
  win.innerWidth = 455;
  c.reconcileNativeWindowSize();
  assert.equal(log.length, 0, 'within 6 px');
  win.innerWidth = 470;
  c.reconcileNativeWindowSize();
  c.reconcileNativeWindowSize();
  assert.deepEqual(log, [['invoke', 'set_rhythm_scale', { scale: 1 }]], 'one call per key');
  c.setScale(1.2, { anchorTopLeft: true });
  const calls = log.length;
  t += 400;
  c.reconcileNativeWindowSize();
  assert.equal(log.length, calls, 'suppressed for 450 ms after an anchored set');
  t += 100;
  c.reconcileNativeWindowSize();
  assert.deepEqual(log.at(-1), ['invoke', 'set_rhythm_scale', { scale: 1.2 }]);
  assert.equal(c.syncExternalScale(1.2004, { reconcileNative: false }), false);
  assert.equal(c.syncExternalScale(1.5, { reconcileNative: false }), true);
}));

test('keys and the wheel zoom only with Ctrl or Meta', () => withShell(() => {
  const win = fakeWindow();
  const c = createMinigameScaleController({ win, defaultScale: 1.35, initialScale: 1 });
  const key = (props) => {
    let prevented = false;
    const handled = c.handleKeydownZoom({ ...props, preventDefault: () => { prevented = true; } });
    return [handled, prevented];
  };
  assert.deepEqual(key({ key: '=', ctrlKey: true }), [true, true]);
  assert.equal(c.getTargetScale(), 1.1);
  assert.deepEqual(key({ key: '=' }), [false, false]);
  key({ code: 'NumpadSubtract', metaKey: true });
  assert.equal(c.getTargetScale(), 1);
  key({ key: '0', ctrlKey: true });
  assert.equal(c.getTargetScale(), 1.35, 'reset goes to resetScale');
  let prevented = false;
  win.listeners.get('wheel')({ deltaY: -1, ctrlKey: true, preventDefault: () => { prevented = true; } });
  assert.equal(c.getTargetScale(), 1.4);
  assert.equal(prevented, true);
  win.listeners.get('wheel')({ deltaY: 1, preventDefault: () => { throw new Error('plain wheel must scroll'); } });
  assert.equal(c.getTargetScale(), 1.4);
  c.dispose();
  assert.equal(win.listeners.size, 0);
}));

test('the resize handle applies steps of 0.04 or more per frame and persists on release', () => withShell((log) => {
  const frames = [];
  const handle = { ...fakeWindow(), classList: new Set(), setPointerCapture() {} };
  handle.classList.remove = handle.classList.delete;
  const ended = [];
  const c = createMinigameScaleController({ win: fakeWindow(), resizeHandleEl: handle, bindWheel: false, raf: (fn) => frames.push(fn),
    invokeCommand: 'set_rhythm_scale', onDragEnd: (scale, size) => ended.push([scale, size]) });
  handle.listeners.get('pointerdown')({ pointerId: 1, screenX: 0, screenY: 0 });
  assert.ok(handle.classList.has('is-dragging'));
  handle.listeners.get('pointermove')({ screenX: 5, screenY: 0 });
  handle.listeners.get('pointermove')({ screenX: 10, screenY: 0 });  // +0.012, quantised back to 1
  assert.equal(frames.length, 1, 'one frame for both moves');
  frames.shift()();
  assert.equal(c.getTargetScale(), 1, 'under 0.04 nothing applies');
  handle.listeners.get('pointermove')({ screenX: 200, screenY: 100 });
  frames.shift()();
  assert.equal(c.getTargetScale(), 1.4);
  handle.listeners.get('pointerup')({});
  assert.ok(!handle.classList.has('is-dragging'));
  assert.deepEqual(ended, [[1.4, { width: 630, height: 434 }]]);
  assert.deepEqual(log.map(([, , args]) => args), [{ scale: 1.4, anchorTopLeft: true }, { scale: 1.4, anchorTopLeft: true }]);
}));
