// Lane keys of the rhythm game: which codes may be bound, why others are refused, swapping on rebind,
// resolving a pressed code to a lane, and the labels shown on the key caps.
import { isValidLaneKey, DEFAULT_KEYBINDS } from './rhythmStore.js?v=1';

const ARROWS = Object.freeze(['ArrowLeft', 'ArrowDown', 'ArrowUp', 'ArrowRight']);
const RHYTHM_KEYBIND_PRESETS = Object.freeze([
  Object.freeze({ id: 'dfjk', label: 'DFJK', keys: Object.freeze(['KeyD', 'KeyF', 'KeyJ', 'KeyK']) }),
  Object.freeze({ id: 'arrows', label: '←↓↑→', keys: ARROWS }),
  Object.freeze({ id: 'askl', label: 'ASKL', keys: Object.freeze(['KeyA', 'KeyS', 'KeyK', 'KeyL']) }),
]);
const PUNCTUATION = Object.freeze({
  Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Backslash: '\\', Semicolon: ';', Quote: "'", Comma: ',', Period: '.',
  Slash: '/', Backquote: '`',
});
const MODIFIER_CODES = ['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight'];

const isValidRhythmKeyCode = (code) => isValidLaneKey(code);

function getRhythmKeyBlockReason(code) {
  if (code === 'KeyB') return 'B 为唱片墙快捷键，不可绑定';
  if (code === 'KeyM') return 'M 为静音快捷键，不可绑定';
  if (code === 'Space') return '空格为开始/校准快捷键，不可绑定';
  if (code === 'Tab') return 'Tab 为唱片墙快捷键，不可绑定';
  if (code === 'Escape') return 'Esc 为暂停/取消快捷键，不可绑定';
  if (code === 'Enter' || code === 'NumpadEnter' || code === 'Backspace') return '该功能键不可绑定为轨道键';
  if (MODIFIER_CODES.includes(code)) return '修饰键不可绑定为轨道键';
  return '该按键不支持绑定为轨道键';
}

// {ok, keybinds, swappedLane (-1 when none), reason}
function assignRhythmLaneKey(keybinds, lane, code) {
  const keys = Array.isArray(keybinds) && keybinds.length === 4 ? [...keybinds] : [...DEFAULT_KEYBINDS];
  if (!Number.isInteger(lane) || lane < 0 || lane > 3) return { ok: false, keybinds: keys, swappedLane: -1, reason: '无效轨道' };
  if (!isValidRhythmKeyCode(code)) return { ok: false, keybinds: keys, swappedLane: -1, reason: getRhythmKeyBlockReason(code) };
  if (keys[lane] === code) return { ok: true, keybinds: keys, swappedLane: -1, reason: null };
  const other = keys.indexOf(code);
  if (other >= 0) keys[other] = keys[lane];
  keys[lane] = code;
  return { ok: true, keybinds: keys, swappedLane: other, reason: null };
}

const same = (a, b) => a.length === b.length && a.every((k, i) => k === b[i]);
const isArrowKeybindLayout = (keybinds) => Array.isArray(keybinds) && same(keybinds, ARROWS);

function resolveLaneFromKeyCode(code, keybinds) {
  const keys = Array.isArray(keybinds) ? keybinds : DEFAULT_KEYBINDS;
  const lane = keys.indexOf(code);
  if (lane >= 0) return lane;
  if (same(keys, DEFAULT_KEYBINDS)) return ARROWS.indexOf(code);
  if (isArrowKeybindLayout(keys)) return DEFAULT_KEYBINDS.indexOf(code);
  return -1;
}

function formatRhythmKeyLabel(code) {
  if (typeof code !== 'string' || code === '') return '?';
  const arrow = ARROWS.indexOf(code);
  if (arrow >= 0) return ['←', '↓', '↑', '→'][arrow];
  if (Object.hasOwn(PUNCTUATION, code)) return PUNCTUATION[code];
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (/^Numpad[0-9]$/.test(code)) return `N${code.slice(6)}`;
  return code;
}

export {
  RHYTHM_KEYBIND_PRESETS, isValidRhythmKeyCode, getRhythmKeyBlockReason, assignRhythmLaneKey, resolveLaneFromKeyCode,
  formatRhythmKeyLabel, isArrowKeybindLayout,
};
