// Global input to pet input: placeholder keys for masked keys, hotkey gaps and recording grace, toasts, and
// the key chip labels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createGlobalInput, keyChipLabel } from '../../../frontend-dist/src/desktop/globalInput.js?v=1';

function fakeSm() {
  const log = [];
  const down = new Map();
  return {
    log, down, shownKeys: new Set(),
    keyDown(code, label) { if (down.has(code)) return; down.set(code, 'L'); log.push(['down', code, label]); },
    keyUp(code) { if (!down.delete(code)) return; log.push(['up', code]); },
    onPointerMove(x, y) { log.push(['move', Math.round(x), Math.round(y)]); },
    mouseMoved() {},
    setInput(keys, buttons) { log.push(['buttons', buttons]); },
  };
}

function rig({ config = {}, answers = {} } = {}) {
  const sm = fakeSm();
  const state = { time: 1000, config: { hotkeysEnabled: true, keySoundEnabled: true, mouseSoundEnabled: true, pomoSoundEnabled: true, ...config } };
  const toasts = [];
  const invokes = [];
  const patches = [];
  const docks = [];
  const input = createGlobalInput({
    sm: () => sm, config: () => state.config, now: () => state.time, windowSize: () => ({ width: 420, height: 330 }),
    applyConfigPatch: (p) => { patches.push(p); Object.assign(state.config, p); },
    invoke: (cmd, args) => { invokes.push([cmd, args]); return Promise.resolve(answers[cmd] ?? null); },
    toast: (t) => toasts.push(t), applyDock: (a) => docks.push(a), onActivity: () => {}, wake: () => {},
  });
  return { sm, state, toasts, invokes, patches, docks, input };
}

test('masked keys press placeholder keys of their side, at most four remembered, released oldest first', () => {
  const { sm, input } = rig();
  for (let i = 0; i < 5; i += 1) input.handle({ kind: 'key_down', side: 'L' });
  input.handle({ kind: 'key_down', side: 'R' });
  input.handle({ kind: 'key_up', side: 'L' });
  input.handle({ kind: 'key_up', side: 'R' });
  assert.deepEqual(sm.log, [
    ['down', 'KeyJ', 'J'], ['down', 'KeyK', 'K'], ['down', 'KeyL', 'L'], ['down', 'KeyU', 'U'],
    ['up', 'KeyJ'], ['down', 'KeyJ', 'J'],
    ['down', 'KeyF', 'F'],
    ['up', 'KeyK'], ['up', 'KeyF'],
  ]);
});

test('a held key is not pressed again; showcase mode ignores all but hotkeys', () => {
  const { sm, state, input } = rig();
  input.handle({ kind: 'key_down', code: 'KeyA' });
  input.handle({ kind: 'key_down', code: 'KeyA' });
  input.handle({ kind: 'key_up', code: 'KeyA' });
  state.config.showcaseMode = true;
  input.handle({ kind: 'key_down', code: 'KeyB' });
  assert.deepEqual(sm.log, [['down', 'KeyA', 'A'], ['up', 'KeyA']]);
});

test('mouse moves map screen positions into the window, and buttons are tracked', () => {
  const { sm, input } = rig();
  input.handle({ kind: 'mouse_move', x: 720, y: 450 });
  input.handle({ kind: 'mouse_move', x: 0, y: 0, relX: 12, relY: 34 });
  input.handle({ kind: 'mouse_move', x: 5, y: 5 });
  input.handle({ kind: 'mouse_down', button: 'right' });
  input.handle({ kind: 'mouse_down' });
  input.handle({ kind: 'mouse_up' });
  assert.deepEqual(sm.log, [['move', 210, 165], ['move', 12, 34], ['move', 12, 34],
    ['buttons', ['right']], ['buttons', ['right', 'left']], ['buttons', []]]);
});

test('hotkey actions: gaps, recording grace, toasts and commands', async () => {
  const rows = [
    // [code, config, answers, toasts, invokes]
    ['privacyMode', {}, {}, ['隐私模式：已开启'], []],
    ['alwaysOnTop', { alwaysOnTop: true }, {}, ['窗口置顶：已关闭'], []],
    ['muteSound', {}, {}, ['全部音效：已静音'], []],
    ['muteSound', { keySoundEnabled: false, mouseSoundEnabled: false, pomoSoundEnabled: false }, {}, ['全部音效：已开启'], []],
    ['toggleSettings', {}, { toggle_settings_window: false }, ['设置面板：已收起'], ['toggle_settings_window']],
    ['toggleSettings', {}, { toggle_settings_window: true }, [], ['toggle_settings_window']],
    ['toggleFishing', {}, { toggle_fishing_overlay: false }, ['摸鱼钓鱼：已收竿'], ['toggle_fishing_overlay']],
    ['toggleFileShelf', { fileShelfEnabled: false }, {}, ['文件暂存袋已关闭，可在设置中开启'], []],
    ['doNotDisturb', {}, { toggle_edge_dock: { docked: true, edge: 'right' } }, ['免打扰贴边：已开启'], ['toggle_edge_dock']],
  ];
  for (const [code, config, answers, toasts, invokes] of rows) {
    const r = rig({ config, answers });
    await r.input.handle({ kind: 'hotkey_action', code });
    assert.deepEqual(r.toasts, toasts, code);
    assert.deepEqual(r.invokes.map(([c]) => c), invokes, code);
  }
});

test('a hotkey 150 ms after the previous one, during recording or within 280 ms after it, is ignored', async () => {
  const { state, toasts, input } = rig({ config: { showKeyChips: true } });
  const fire = async (at) => { state.time = at; await input.handle({ kind: 'hotkey_action', code: 'showKeyChips' }); };
  await fire(1000);
  await fire(1150);
  await fire(1200);
  input.setRecording(true);
  await fire(2000);
  state.time = 2100;
  input.setRecording(false);
  await fire(2300);
  await fire(2400);
  state.config.hotkeysEnabled = false;
  await fire(3000);
  assert.deepEqual(toasts, ['按键字母：已隐藏', '按键字母：已显示', '按键字母：已隐藏']);
});

test('key chip labels', () => {
  const rows = [['Space', 'space'], ['Backspace', '⌫'], ['NumpadEnter', '⏎'], ['ShiftRight', '⇧'], ['MetaLeft', '⌘'],
    ['IntlBackslash', '~'], ['Semicolon', ';'], ['ArrowLeft', '←'], ['PageDown', 'PgDn'], ['NumpadMultiply', '*'], ['F12', 'F12'],
    ['KeyQ', 'Q'], ['Digit7', '7'], ['Numpad3', '3'], ['MediaPlayPause', 'Medi'], ['', '']];
  for (const [code, label] of rows) assert.equal(keyChipLabel(code), label, code);
});
