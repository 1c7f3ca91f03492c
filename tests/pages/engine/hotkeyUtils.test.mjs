// The page's hotkey actions and defaults agree with the native matcher's table, in order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { DEFAULT_HOTKEYS, HOTKEY_ACTION_DEFS } from '../../../frontend-dist/src/engine/hotkeyUtils.js';

const nativeSource = fileURLToPath(new URL('../../../src/input_hook/hotkeys.cpp', import.meta.url));

test('thirteen actions with labels, in the native order and with the native defaults', () => {
  const native = [...readFileSync(nativeSource, 'utf8').matchAll(/\{"(\w+)",\s*"(Mod\+[^"]+)"\}/g)].map((m) => [m[1], m[2]]);
  assert.equal(native.length, 13, 'native table found');
  assert.deepEqual(HOTKEY_ACTION_DEFS.map((d) => [d.id, d.defaultCombo]), native);
  assert.deepEqual(Object.entries(DEFAULT_HOTKEYS), native);
  assert.ok(Object.isFrozen(DEFAULT_HOTKEYS) && Object.isFrozen(HOTKEY_ACTION_DEFS[0]));
  assert.deepEqual([HOTKEY_ACTION_DEFS[0].label, HOTKEY_ACTION_DEFS[12].label], ['设置面板', '文件暂存袋']);
});
