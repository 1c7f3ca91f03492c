// The page's hotkey module: its table agrees with the native one, and one case table drives both sides.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import {
  DEFAULT_HOTKEYS, HOTKEY_ACTION_DEFS, normalizeHotkeyCombo, sanitizeHotkeysMap, isModifierCode, isValidTriggerCode,
  comboFromKeyboardEvent, hotkeysEquivalentOnPlatform, formatHotkeyDisplay, matchHotkeyFromHeld,
} from '../../../frontend-dist/src/engine/hotkeyUtils.js';

const nativeSource = fileURLToPath(new URL('../../../src/input_hook/hotkeys.cpp', import.meta.url));

test('thirteen actions with labels, in the native order and with the native defaults', () => {
  const native = [...readFileSync(nativeSource, 'utf8').matchAll(/\{"(\w+)",\s*"(Mod\+[^"]+)"\}/g)].map((m) => [m[1], m[2]]);
  assert.equal(native.length, 13, 'native table found');
  assert.deepEqual(HOTKEY_ACTION_DEFS.map((d) => [d.id, d.defaultCombo]), native);
  assert.deepEqual(Object.entries(DEFAULT_HOTKEYS), native);
  assert.ok(Object.isFrozen(DEFAULT_HOTKEYS) && Object.isFrozen(HOTKEY_ACTION_DEFS[0]));
  assert.deepEqual([HOTKEY_ACTION_DEFS[0].label, HOTKEY_ACTION_DEFS[12].label], ['设置面板', '文件暂存袋']);
});

const cases = JSON.parse(readFileSync(fileURLToPath(new URL('../../fixtures/hotkeys/hotkey_cases.json', import.meta.url)), 'utf8'));

test('the shared grammar table: canonical texts, empty and invalid combinations', () => {
  for (const row of cases.combos) {
    assert.equal(normalizeHotkeyCombo(row.text), row.canonical, JSON.stringify(row.text));
    // The native side binds exactly what the page accepts as a non-empty combination.
    assert.equal(row.parts === null, !row.canonical, `native and page agree on ${JSON.stringify(row.text)}`);
  }
  assert.equal(normalizeHotkeyCombo(null), '');
  assert.equal(normalizeHotkeyCombo(undefined), '');
  assert.equal(normalizeHotkeyCombo(42), null);
});

test('the shared match table, with the page side answers', () => {
  for (const row of cases.matches) {
    if (row.enabled === false) continue; // the page checks hotkeysEnabled itself
    const map = row.hotkeys ? { ...DEFAULT_HOTKEYS, ...row.hotkeys } : DEFAULT_HOTKEYS;
    assert.equal(matchHotkeyFromHeld(new Set(row.held), row.code, map), row.page, row.name);
  }
  assert.equal(matchHotkeyFromHeld(['ControlLeft', 'AltLeft'], 'KeyS', null), null, 'a map that is not an object');
  assert.equal(matchHotkeyFromHeld(['MetaLeft', 'AltLeft'], 'KeyS', DEFAULT_HOTKEYS, true), 'toggleSettings', 'Command on macOS is Mod');
  assert.equal(matchHotkeyFromHeld(['ControlLeft', 'AltLeft'], 'KeyS', DEFAULT_HOTKEYS, true), null, 'Control on macOS is Ctrl');
});

test('sanitizeHotkeysMap keeps cleared actions, drops invalid texts and unknown ids', () => {
  const out = sanitizeHotkeysMap({ toggleSettings: '', alwaysOnTop: 'Shift+KeyA', muteSound: ' ctrl+alt+KeyZ ', bogus: 'Alt+KeyQ' });
  assert.equal(out.toggleSettings, '');
  assert.equal(out.alwaysOnTop, 'Mod+Alt+KeyT');
  assert.equal(out.muteSound, 'Ctrl+Alt+KeyZ');
  assert.equal('bogus' in out, false);
  assert.deepEqual(sanitizeHotkeysMap([1, 2]), { ...DEFAULT_HOTKEYS });
  assert.deepEqual(sanitizeHotkeysMap('x'), { ...DEFAULT_HOTKEYS });
});

test('combinations from page key events', () => {
  const ev = (code, mods = {}) => ({ code, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...mods });
  const rows = [
    [ev('KeyS', { ctrlKey: true, altKey: true }), false, 'Mod+Alt+KeyS'],
    [ev('KeyS', { ctrlKey: true, metaKey: true }), false, null],
    [ev('KeyS', { ctrlKey: true, metaKey: true }), true, 'Mod+Ctrl+KeyS'],
    [ev('KeyS', { shiftKey: true }), false, null],
    [ev('ControlLeft', { ctrlKey: true }), false, null],
    [ev('F13', { altKey: true }), false, null],
    [ev('Digit3', { altKey: true, shiftKey: true }), false, 'Alt+Shift+Digit3'],
  ];
  for (const [event, isMac, want] of rows) assert.equal(comboFromKeyboardEvent(event, isMac), want, JSON.stringify([event, isMac]));
  assert.equal(comboFromKeyboardEvent(null), null);
});

test('equivalence and display per platform', () => {
  assert.equal(hotkeysEquivalentOnPlatform('Mod+Alt+KeyS', 'Ctrl+Alt+KeyS'), true);
  assert.equal(hotkeysEquivalentOnPlatform('Mod+Alt+KeyS', 'Ctrl+Alt+KeyS', true), false);
  assert.equal(hotkeysEquivalentOnPlatform('alt+mod+KeyS', 'Mod+Alt+KeyS', true), true);
  assert.equal(hotkeysEquivalentOnPlatform('Mod+Alt+KeyS', 'Mod+Alt+Shift+KeyS'), false);
  assert.equal(hotkeysEquivalentOnPlatform('', ''), false);
  const rows = [
    ['Mod+Alt+KeyS', false, 'Ctrl+Alt+S'],
    ['Mod+Ctrl+Shift+Digit7', false, 'Ctrl+Shift+7'],
    ['Mod+Ctrl+Alt+Shift+Backslash', true, '⌘ ⌃ ⌥ ⇧ \\'],
    ['Alt+ArrowLeft', false, 'Alt+←'],
    ['Alt+F5', false, 'Alt+F5'],
    ['Alt+Quote', false, "Alt+'"],
    ['', false, '未设置'],
    ['Shift+KeyA', false, '未设置'],
  ];
  for (const [text, isMac, want] of rows) assert.equal(formatHotkeyDisplay(text, isMac), want, text);
  assert.equal(isValidTriggerCode('F12') && !isValidTriggerCode('F0') && !isValidTriggerCode('Enter'), true);
  assert.equal(isModifierCode('MetaRight') && !isModifierCode('KeyA'), true);
});
