// The page bridge with fake globals: in the shell, without it, and with a shell that arrives late.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const bridgeUrl = new URL('../../../frontend-dist/src/ui/shellBridge.js', import.meta.url);
let instance = 0;

// A fresh module instance, loaded with the globals as they are now.
const loadBridge = () => import(`${bridgeUrl.href}?case=${++instance}`);

function fakeStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
  };
}

// A shell that records every call; `overrides` replaces members.
function fakeShell(overrides = {}) {
  const calls = [];
  const win = { label: 'fishing', startDragging: () => { calls.push(['startDragging']); return Promise.resolve(); } };
  const api = {
    calls,
    win,
    invoke: (...args) => { calls.push(['invoke', ...args]); return Promise.resolve({ ok: args[0] }); },
    listen: (event, handler) => {
      calls.push(['listen', event]);
      return new Promise((resolve) => setTimeout(() => resolve(() => calls.push(['unlisten', event])), 1));
    },
    emit: (...args) => { calls.push(['emit', ...args]); return Promise.resolve(); },
    emitTo: (...args) => { calls.push(['emitTo', ...args]); return Promise.resolve(); },
    getCurrentWindow: () => win,
    ...overrides,
  };
  return api;
}

function fakeElement() {
  const listeners = {};
  return {
    listeners,
    addEventListener: (type, fn) => { (listeners[type] ??= []).push(fn); },
    fire: (type, event) => (listeners[type] ?? []).forEach((fn) => fn(event)),
  };
}

beforeEach(() => {
  delete globalThis.window;
  delete globalThis.localStorage;
});

test('without the shell every operation answers its harmless default', async () => {
  const b = await loadBridge();
  assert.equal(b.shell, null, 'shell');
  assert.equal(b.currentWin, null, 'currentWin');
  assert.equal(b.getShell(), null, 'getShell');
  assert.equal(b.getCurrentWindow(), null, 'getCurrentWindow');
  assert.equal(b.isShellDesktop(), false, 'isShellDesktop');
  assert.equal(await b.invoke('load_user_settings', {}), null, 'invoke');
  const unlisten = await b.listen('pet-state', () => {});
  assert.equal(typeof unlisten, 'function', 'listen gives a function');
  unlisten();
  assert.equal(await b.emit('x', 1), undefined, 'emit');
  assert.equal(await b.emitTo('pet', 'x', 1), undefined, 'emitTo');
  b.triggerHaptic('tap');
  const el = fakeElement();
  b.bindWindowDragHandle(el);
  assert.deepEqual(el.listeners, {}, 'no drag handler without a window');
  const mini = b.createMiniWindowSync({ listeners: { a: () => {} }, onBeforeListen: () => assert.fail('not in a browser') });
  await mini.start();
  mini.dispose();
});

test('a shell that appears after the module loaded is seen by the functions but not by the captured values', async () => {
  globalThis.window = {};
  const b = await loadBridge();
  const api = fakeShell();
  globalThis.window.__PAWVELLA_SHELL__ = api;
  assert.equal(b.shell, null, 'shell stays as loaded');
  assert.equal(b.currentWin, null, 'currentWin stays as loaded');
  assert.equal(b.getShell(), api, 'getShell looks again');
  assert.equal(b.isShellDesktop(), true, 'isShellDesktop');
  assert.equal(b.getCurrentWindow(), api.win, 'getCurrentWindow');
  const options = { raw: true };
  assert.deepEqual(await b.invoke('cmd', { a: 1 }, options), { ok: 'cmd' });
  await b.emit('e', { p: 1 });
  await b.emitTo('notes', 'e', 2);
  await b.listen('ev', () => {});
  assert.deepEqual(api.calls, [
    ['invoke', 'cmd', { a: 1 }, options],
    ['emit', 'e', { p: 1 }],
    ['emitTo', 'notes', 'e', 2],
    ['listen', 'ev'],
  ], 'arguments pass unchanged');
});

test('a shell loaded before the module is captured, and its rejections reach the caller unchanged', async () => {
  const api = fakeShell({ invoke: () => Promise.reject('invalid args `pattern` for command `x`: boom') });
  globalThis.window = { __PAWVELLA_SHELL__: api };
  const b = await loadBridge();
  assert.equal(b.shell, api);
  assert.equal(b.currentWin, api.win);
  await assert.rejects(b.invoke('x'), (err) => err === 'invalid args `pattern` for command `x`: boom');
  b.triggerHaptic('double');  // its rejection is swallowed
});

test('emitTo on a shell without a send-to-one function broadcasts', async () => {
  const api = fakeShell({ emitTo: undefined });
  globalThis.window = { __PAWVELLA_SHELL__: api };
  const b = await loadBridge();
  await b.emitTo('pet', 'pet-action', { action: 'x' });
  assert.deepEqual(api.calls, [['emit', 'pet-action', { action: 'x' }]]);
});

test('triggerHaptic calls the haptic command in the shell only', async () => {
  const api = fakeShell();
  globalThis.window = { __PAWVELLA_SHELL__: api };
  const b = await loadBridge();
  b.triggerHaptic('tick');
  assert.deepEqual(api.calls, [['invoke', 'trigger_haptic_feedback', { pattern: 'tick' }]]);
});

test('loadInitialConfig reads the first non-empty key', async () => {
  const rows = [
    { name: 'nothing stored', stored: {}, want: {} },
    { name: 'current key', stored: { pawvella_config_v1: '{"a":1}', pawvella_cfg_v1: '{"b":2}' }, want: { a: 1 } },
    { name: 'empty current, older object', stored: { pawvella_config_v1: '', pawvella_cfg_v1: '{"b":2}' }, want: { b: 2 } },
    { name: 'oldest key', stored: { tovalynx_black_cat_v4: '{"c":3}' }, want: { c: 3 } },
    { name: 'arrays are kept', stored: { pawvella_config_v1: '[1,2]' }, want: [1, 2] },
    { name: 'invalid JSON does not try the next key', stored: { pawvella_config_v1: '{oops', pawvella_cfg_v1: '{"b":2}' }, want: {} },
    { name: 'a number is not a configuration', stored: { pawvella_config_v1: '5' }, want: {} },
    { name: 'null is not a configuration', stored: { pawvella_config_v1: 'null' }, want: {} },
  ];
  const b = await loadBridge();
  for (const row of rows) {
    globalThis.localStorage = fakeStorage(row.stored);
    assert.deepEqual(b.loadInitialConfig(), row.want, row.name);
  }
  globalThis.localStorage = { getItem: () => { throw new Error('SecurityError'); } };
  assert.deepEqual(b.loadInitialConfig(), {}, 'a storage error');
});

test('patchLocalConfig merges objects into the current key only', async () => {
  const b = await loadBridge();
  for (const patch of [null, 3, 'text', undefined, true]) {
    const store = fakeStorage({ pawvella_cfg_v1: '{"old":1}' });
    globalThis.localStorage = store;
    b.patchLocalConfig(patch);
    assert.equal(store.data.has('pawvella_config_v1'), false, `patch ${String(patch)} writes nothing`);
  }
  const store = fakeStorage({ pawvella_cfg_v1: '{"old":1,"keep":2}' });
  globalThis.localStorage = store;
  b.patchLocalConfig({ old: 5, added: true });
  assert.deepEqual(JSON.parse(store.data.get('pawvella_config_v1')), { old: 5, keep: 2, added: true }, 'patch keys win');
  assert.equal(store.data.get('pawvella_cfg_v1'), '{"old":1,"keep":2}', 'older keys are untouched');
  globalThis.localStorage = { getItem: () => null, setItem: () => { throw new Error('QuotaExceededError'); } };
  b.patchLocalConfig({ a: 1 });
});

test('a drag handle starts a native drag for the main button only', async () => {
  const api = fakeShell();
  globalThis.window = { __PAWVELLA_SHELL__: api };
  const b = await loadBridge();
  const el = fakeElement();
  b.bindWindowDragHandle(el);
  el.fire('mousedown', { button: 2 });
  el.fire('mousedown', { button: 1 });
  assert.deepEqual(api.calls, [], 'other buttons do nothing');
  el.fire('mousedown', { button: 0 });
  assert.deepEqual(api.calls, [['startDragging']]);
  const failing = { startDragging: () => Promise.reject('refused') };
  const other = fakeElement();
  b.bindWindowDragHandle(other, failing);
  other.fire('mousedown', { button: 0 });  // its rejection is swallowed
  const plain = fakeElement();
  b.bindWindowDragHandle(plain, { label: 'x' });
  assert.deepEqual(plain.listeners, {}, 'a window that cannot drag gets no handler');
  await new Promise((resolve) => setTimeout(resolve, 5));
});

test('createMiniWindowSync subscribes one after another, then asks for the pet state', async () => {
  const api = fakeShell({ emit: (...args) => { api.calls.push(['emit', ...args]); return Promise.reject('refused'); } });
  globalThis.window = { __PAWVELLA_SHELL__: api };
  const b = await loadBridge();
  const hook = (name) => async () => { api.calls.push([name]); };
  const mini = b.createMiniWindowSync({
    listeners: { 'pet-state-update': () => {}, skipped: 'not a function', 'fishing-config': () => {} },
    onBeforeListen: hook('before'),
    onAfterListen: hook('afterListen'),
    onAfterRequest: hook('afterRequest'),
  });
  await mini.start();
  assert.deepEqual(api.calls, [
    ['before'],
    ['listen', 'pet-state-update'],
    ['listen', 'fishing-config'],
    ['afterListen'],
    ['emit', 'pet-action', { action: 'request_state' }],
    ['afterRequest'],
  ]);
  api.calls.length = 0;
  mini.dispose();
  assert.deepEqual(api.calls, [['unlisten', 'fishing-config'], ['unlisten', 'pet-state-update']], 'last first');
  mini.dispose();
  assert.equal(api.calls.length, 2, 'the list was emptied');
  await new Promise((resolve) => setTimeout(resolve, 5));
});

test('createMiniWindowSync without requestState sends no state request, and survives a throwing unsubscribe', async () => {
  const api = fakeShell({ listen: async () => () => { throw new Error('gone'); } });
  globalThis.window = { __PAWVELLA_SHELL__: api };
  const b = await loadBridge();
  const el = fakeElement();
  const mini = b.createMiniWindowSync({ listeners: { a: () => {}, b: () => {} }, requestState: false, dragEl: el });
  assert.equal(el.listeners.mousedown.length, 1, 'dragEl is bound at creation');
  await mini.start();
  assert.deepEqual(api.calls, [], 'no pet-action');
  mini.dispose();
});

test('quantizeScale5Pct rounds to 5 % steps within its bounds', async () => {
  const b = await loadBridge();
  const rows = [
    [1.12, undefined, 1.1], [1.13, undefined, 1.15], [0.1, undefined, 0.5], [9, undefined, 2],
    [NaN, undefined, 1], ['1.2', undefined, 1], [Infinity, undefined, 1], [null, { fallback: 0.7 }, 0.7],
    [3, { max: 3 }, 3], [0.2, { min: 0.25 }, 0.25],
  ];
  for (const [value, options, want] of rows) assert.equal(b.quantizeScale5Pct(value, options), want, `${value}`);
});
