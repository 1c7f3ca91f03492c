// Lane keys: what may be bound and why not, rebinding by swap, arrows and DFJK standing in for each
// other, and the cap labels; the stage's lane hit test and note style.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as K from '../../../../frontend-dist/src/engine/rhythmKeys.js';
import { getLaneFromCardPoint, resolveEffectiveNoteStyle } from '../../../../frontend-dist/src/engine/rhythmArtRenderer.js';

const DFJK = ['KeyD', 'KeyF', 'KeyJ', 'KeyK'];
const ARROWS = ['ArrowLeft', 'ArrowDown', 'ArrowUp', 'ArrowRight'];

test('block reasons and the bindable codes', () => {
  const table = [
    ['KeyB', 'B 为唱片墙快捷键，不可绑定'], ['KeyM', 'M 为静音快捷键，不可绑定'], ['Space', '空格为开始/校准快捷键，不可绑定'],
    ['Tab', 'Tab 为唱片墙快捷键，不可绑定'], ['Escape', 'Esc 为暂停/取消快捷键，不可绑定'], ['Backspace', '该功能键不可绑定为轨道键'],
    ['ShiftLeft', '修饰键不可绑定为轨道键'], ['F5', '该按键不支持绑定为轨道键'],
  ];
  for (const [code, reason] of table) {
    assert.equal(K.isValidRhythmKeyCode(code), false, code);
    assert.equal(K.getRhythmKeyBlockReason(code), reason);
  }
  for (const code of ['KeyA', 'Digit0', 'Numpad9', 'ArrowUp', 'Backquote', 'Slash']) assert.equal(K.isValidRhythmKeyCode(code), true, code);
});

test('rebinding swaps with the lane that had the key; refusals keep the keys', () => {
  assert.deepEqual(K.assignRhythmLaneKey(DFJK, 0, 'KeyK'), { ok: true, keybinds: ['KeyK', 'KeyF', 'KeyJ', 'KeyD'], swappedLane: 3, reason: null });
  assert.deepEqual(K.assignRhythmLaneKey(DFJK, 2, 'KeyL').keybinds, ['KeyD', 'KeyF', 'KeyL', 'KeyK']);
  assert.deepEqual(K.assignRhythmLaneKey(DFJK, 1, 'KeyF'), { ok: true, keybinds: DFJK, swappedLane: -1, reason: null });
  assert.deepEqual(K.assignRhythmLaneKey(DFJK, 4, 'KeyA').reason, '无效轨道');
  assert.deepEqual(K.assignRhythmLaneKey(DFJK, 0, 'KeyB'), { ok: false, keybinds: DFJK, swappedLane: -1, reason: 'B 为唱片墙快捷键，不可绑定' });
});

test('lane resolution: arrows play while the keys are DFJK and the other way round, not otherwise', () => {
  const table = [
    ['KeyJ', DFJK, 2], ['ArrowUp', DFJK, 2], ['KeyR', DFJK, -1], ['KeyD', ARROWS, 0], ['ArrowRight', ARROWS, 3],
    ['ArrowUp', ['KeyD', 'KeyF', 'KeyL', 'KeyK'], -1], ['KeyR', ['KeyR', 'KeyF', 'KeyJ', 'KeyK'], 0],
  ];
  for (const [code, keys, lane] of table) assert.equal(K.resolveLaneFromKeyCode(code, keys), lane, `${code} with ${keys}`);
  assert.equal(K.isArrowKeybindLayout(ARROWS), true);
  assert.equal(K.isArrowKeybindLayout(DFJK), false);
});

test('cap labels', () => {
  const table = [['ArrowLeft', '←'], ['Backslash', '\\'], ['Quote', "'"], ['KeyQ', 'Q'], ['Digit7', '7'], ['Numpad3', 'N3'], ['Foo', 'Foo'], ['', '?']];
  for (const [code, label] of table) assert.equal(K.formatRhythmKeyLabel(code), label, code);
  assert.deepEqual(K.RHYTHM_KEYBIND_PRESETS.map((p) => p.label), ['DFJK', '←↓↑→', 'ASKL']);
});

test('lane under a card point: x 129..217 (excluded) and y 22..149 of the scene', () => {
  const table = [[258, 100, 0], [258 + 43, 100, 0], [258 + 44, 100, 1], [433, 100, 3], [434, 100, -1], [300, 43, -1], [300, 44, 0], [300, 298, 0], [300, 299, -1]];
  for (const [x, y, lane] of table) assert.equal(getLaneFromCardPoint(x, y), lane, `${x},${y}`);
  assert.equal(resolveEffectiveNoteStyle('auto', ARROWS), 'arrows');
  assert.equal(resolveEffectiveNoteStyle('auto', DFJK), 'bars');
  assert.equal(resolveEffectiveNoteStyle('bars', ARROWS), 'bars');
});
