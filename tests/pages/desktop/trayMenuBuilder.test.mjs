// The pet page's menu snapshot: the record's keys and readings, the signature, and the send rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createTrayMenuSyncer } from '../../../frontend-dist/src/desktop/trayMenuBuilder.js';

const KEYS = ['skin', 'petScale', 'mode', 'pomoPhase', 'pomoPaused', 'focusRemainingSec', 'pomoFocusMin', 'keySoundEnabled',
  'mouseSoundEnabled', 'pomoSoundEnabled', 'stars', 'gamepadMode', 'gamepadActive', 'gamepadConnected', 'showcaseMode',
  'tabletMode', 'tabletActive', 'snowMode', 'snowActive', 'cursorSkinEnabled', 'cursorSkinLabel', 'fishingIdleMode',
  'todayKeystrokes', 'fileShelfCount', 'fileShelfEnabled', 'fileRecycleEnabled', 'fileShelfHotkey'];

function withShell(fn) {
  const calls = [];
  globalThis.window = { __PAWVELLA_SHELL__: { invoke: (cmd, args) => { calls.push({ cmd, args }); return Promise.resolve(null); } } };
  try {
    return fn(calls);
  } finally {
    globalThis.window = undefined;
  }
}

test('an empty host gives the defaults in record order', () => {
  const snapshot = createTrayMenuSyncer({}).buildPetMenuSnapshot();
  assert.deepEqual(Object.keys(snapshot), KEYS);
  assert.equal(snapshot.skin, 'liquid_black');
  assert.equal(snapshot.pomoFocusMin, 25);
  assert.equal(snapshot.keySoundEnabled, true);
  assert.equal(snapshot.snowMode, 'off');
  assert.equal(snapshot.fileShelfHotkey, 'Mod+Alt+KeyG');
});

test('each field is read by its rule', () => {
  const cases = [
    { name: 'scale not a number', host: { getConfig: () => ({ petScale: NaN }) }, key: 'petScale', want: 1 },
    { name: 'focus 0', host: { getConfig: () => ({ pomoFocusMin: 0 }) }, key: 'pomoFocusMin', want: 25 },
    { name: 'focus 500', host: { getConfig: () => ({ pomoFocusMin: 500 }) }, key: 'pomoFocusMin', want: 120 },
    { name: 'focus 0.4', host: { getConfig: () => ({ pomoFocusMin: 0.4 }) }, key: 'pomoFocusMin', want: 1 },
    { name: 'sound off only when false', host: { getConfig: () => ({ keySoundEnabled: 0 }) }, key: 'keySoundEnabled', want: true },
    { name: 'stars rounded down', host: { getShopState: () => ({ stars: 12.9 }) }, key: 'stars', want: 12 },
    { name: 'negative stars', host: { getShopState: () => ({ stars: -3 }) }, key: 'stars', want: 0 },
    { name: 'unknown gamepad mode', host: { getConfig: () => ({ gamepadMode: 'on' }) }, key: 'gamepadMode', want: 'auto' },
    { name: 'countdown rounded', host: { getPomodoro: () => ({ phase: 'focus', remainingSec: 61.6 }) }, key: 'focusRemainingSec', want: 62 },
    { name: 'unknown phase', host: { getPomodoro: () => ({ phase: 'nap' }) }, key: 'pomoPhase', want: 'idle' },
    { name: 'cursor label when on', host: { getConfig: () => ({ cursorSkinEnabled: true }), getCursorSkinController: () => ({ label: '像素猫' }) }, key: 'cursorSkinLabel', want: '像素猫' },
    { name: 'cursor unsupported', host: { getConfig: () => ({ cursorSkinEnabled: true }), getCursorSkinController: () => ({ label: '', canDriveCursors: () => false }) }, key: 'cursorSkinLabel', want: '自定义暂不支持' },
    { name: 'cursor off: empty', host: { getConfig: () => ({ cursorSkinEnabled: false }), getCursorSkinController: () => ({ label: '像素猫' }) }, key: 'cursorSkinLabel', want: '' },
    { name: 'gamepad active by method', host: { getGamepadController: () => ({ active: () => true }) }, key: 'gamepadActive', want: true },
    { name: 'idle fishing', host: { getFishingState: () => ({ idleMode: true }) }, key: 'fishingIdleMode', want: true },
    { name: 'shelf count', host: { getFileController: () => ({ itemCount: 4 }) }, key: 'fileShelfCount', want: 4 },
    { name: 'shelf hotkey', host: { getConfig: () => ({ hotkeys: { toggleFileShelf: 'Ctrl+KeyJ' } }) }, key: 'fileShelfHotkey', want: 'Ctrl+KeyJ' },
  ];
  for (const c of cases) assert.equal(createTrayMenuSyncer(c.host).buildPetMenuSnapshot()[c.key], c.want, c.name);
});

test('the signature ignores the countdown and the keystrokes and collapses the mode', () => {
  const { buildPetMenuSnapshot, getTrayMenuStructuralSig: sig } = createTrayMenuSyncer({});
  const base = buildPetMenuSnapshot();
  assert.equal(sig({ ...base, focusRemainingSec: 99, todayKeystrokes: 5000 }), sig(base));
  assert.equal(sig({ ...base, mode: 'walking' }), sig({ ...base, mode: 'idle' }));
  assert.notEqual(sig({ ...base, mode: 'sleepy' }), sig(base));
  assert.equal(sig({ ...base, petScale: 5 }), sig({ ...base, petScale: 2 }));
  assert.equal(sig({ ...base, petScale: 0 }), sig(base));
  assert.notEqual(sig({ ...base, stars: 1 }), sig(base));
  assert.equal(sig(base).split('|').length, 24);
});

test('a send happens only on a signature change, or when forced', () => {
  withShell((calls) => {
    let remaining = 1500;
    let stars = 0;
    const syncer = createTrayMenuSyncer({
      getStateMachine: () => ({ mode: 'idle' }),
      getPomodoro: () => ({ phase: 'focus', remainingSec: remaining }),
      getShopState: () => ({ stars }),
    });
    syncer.syncTrayMenuStateIfNeeded();
    for (let i = 0; i < 60; i++) {
      remaining -= 1;
      syncer.syncTrayMenuStateIfNeeded();
    }
    assert.equal(calls.length, 1, 'a minute of countdown sends nothing more');
    assert.equal(calls[0].cmd, 'sync_menu_state');
    assert.equal(calls[0].args.snapshot.focusRemainingSec, 1500);
    stars = 3;
    syncer.syncTrayMenuStateIfNeeded();
    syncer.syncTrayMenuStateIfNeeded(true);
    assert.equal(calls.length, 3);
    assert.equal(calls[2].args.snapshot.focusRemainingSec, 1440);
  });
});

test('nothing is sent in a browser or before the state machine, and the host hook wins', () => {
  const sent = [];
  createTrayMenuSyncer({ getStateMachine: () => ({}), invokeSyncMenuState: (s) => sent.push(s) }).syncTrayMenuStateIfNeeded(true);
  assert.equal(sent.length, 0, 'no shell bridge');
  withShell((calls) => {
    createTrayMenuSyncer({ invokeSyncMenuState: (s) => sent.push(s) }).syncTrayMenuStateIfNeeded(true);
    assert.equal(sent.length, 0, 'no state machine yet');
    createTrayMenuSyncer({ getStateMachine: () => ({}), invokeSyncMenuState: (s) => { sent.push(s); throw new Error('x'); } })
      .syncTrayMenuStateIfNeeded();
    assert.equal(sent.length, 1);
    assert.equal(calls.length, 0);
  });
});
