// Global hotkeys: the action table, the combination grammar, display texts and the page-side matcher.

const HOTKEY_ACTION_DEFS = Object.freeze([
  ['toggleSettings', '设置面板', 'Mod+Alt+KeyS'],
  ['alwaysOnTop', '窗口置顶', 'Mod+Alt+KeyT'],
  ['lockClickThrough', '锁定穿透', 'Mod+Alt+KeyL'],
  ['privacyMode', '隐私模式', 'Mod+Alt+KeyP'],
  ['showKeyChips', '按键字母', 'Mod+Alt+KeyK'],
  ['muteSound', '一键静音', 'Mod+Alt+KeyM'],
  ['doNotDisturb', '免打扰贴边', 'Mod+Alt+KeyD'],
  ['toggleFishing', '摸鱼钓鱼', 'Mod+Alt+KeyF'],
  ['toggleRestaurant', '烟火小馆', 'Mod+Alt+KeyR'],
  ['toggleRhythm', '喵呜音浪', 'Mod+Alt+KeyB'],
  ['toggleNotes', '动物便签', 'Mod+Alt+KeyN'],
  ['toggleRecap', '今日复盘', 'Mod+Alt+KeyJ'],
  ['toggleFileShelf', '文件暂存袋', 'Mod+Alt+KeyG'],
].map(([id, label, defaultCombo]) => Object.freeze({ id, label, defaultCombo })));

const DEFAULT_HOTKEYS = Object.freeze(Object.fromEntries(HOTKEY_ACTION_DEFS.map((d) => [d.id, d.defaultCombo])));

const MODIFIER_WORDS = Object.freeze({
  mod: 'Mod', cmd: 'Mod', meta: 'Mod', command: 'Mod', cmdorctrl: 'Mod',
  ctrl: 'Ctrl', control: 'Ctrl',
  alt: 'Alt', opt: 'Alt', option: 'Alt',
  shift: 'Shift',
});
const MODIFIER_ORDER = ['Mod', 'Ctrl', 'Alt', 'Shift'];

const NAMED_KEYS = Object.freeze({
  Space: 'Space', Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Backslash: '\\',
  Semicolon: ';', Quote: "'", Comma: ',', Period: '.', Slash: '/', Backquote: '`',
  ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→',
});

const MODIFIER_CODES = new Set([
  'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'ShiftLeft', 'ShiftRight', 'MetaLeft', 'MetaRight',
]);

function isModifierCode(code) {
  return MODIFIER_CODES.has(code);
}

function isValidTriggerCode(code) {
  if (typeof code !== 'string') return false;
  if (/^Key[A-Z]$/.test(code) || /^Digit[0-9]$/.test(code)) return true;
  if (/^F([1-9]|1[0-2])$/.test(code)) return true;
  return Object.prototype.hasOwnProperty.call(NAMED_KEYS, code);
}

// {mods: Set, trigger} of a combination text; null when invalid, undefined when empty.
function parseCombo(text) {
  if (typeof text !== 'string') return null;
  const parts = text.split('+').map((p) => p.trim()).filter((p) => p.length > 0);
  if (parts.length === 0) return undefined;
  const mods = new Set();
  let trigger = null;
  for (const part of parts) {
    const word = MODIFIER_WORDS[part.toLowerCase()];
    if (word) {
      mods.add(word);
    } else if (trigger === null && isValidTriggerCode(part)) {
      trigger = part;
    } else {
      return null;
    }
  }
  if (trigger === null || !(mods.has('Mod') || mods.has('Ctrl') || mods.has('Alt'))) return null;
  return { mods, trigger };
}

function canonicalText(parsed) {
  return [...MODIFIER_ORDER.filter((m) => parsed.mods.has(m)), parsed.trigger].join('+');
}

function normalizeHotkeyCombo(text) {
  if (text === null || text === undefined) return '';
  const parsed = parseCombo(text);
  if (parsed === undefined) return '';
  return parsed === null ? null : canonicalText(parsed);
}

function sanitizeHotkeysMap(map) {
  const out = { ...DEFAULT_HOTKEYS };
  if (!map || typeof map !== 'object' || Array.isArray(map)) return out;
  for (const { id } of HOTKEY_ACTION_DEFS) {
    if (!Object.prototype.hasOwnProperty.call(map, id)) continue;
    const normalized = normalizeHotkeyCombo(map[id]);
    if (normalized !== null) out[id] = normalized;
  }
  return out;
}

function comboFromKeyboardEvent(event, isMac = false) {
  if (!event || isModifierCode(event.code) || !isValidTriggerCode(event.code)) return null;
  const parts = [];
  if (isMac) {
    if (event.metaKey) parts.push('Mod');
    if (event.ctrlKey) parts.push('Ctrl');
  } else {
    if (event.metaKey) return null;
    if (event.ctrlKey) parts.push('Mod');
  }
  if (event.altKey) parts.push('Alt');
  if (event.shiftKey) parts.push('Shift');
  parts.push(event.code);
  return normalizeHotkeyCombo(parts.join('+')) || null;
}

function hotkeysEquivalentOnPlatform(a, b, isMac = false) {
  const pa = parseCombo(a);
  const pb = parseCombo(b);
  if (!pa || !pb) return false;
  if (canonicalText(pa) === canonicalText(pb)) return true;
  if (isMac) return false;
  const control = (p) => p.mods.has('Mod') || p.mods.has('Ctrl');
  return pa.trigger === pb.trigger && pa.mods.has('Alt') === pb.mods.has('Alt') &&
    pa.mods.has('Shift') === pb.mods.has('Shift') && control(pa) === control(pb);
}

function formatHotkeyDisplay(text, isMac = false) {
  const parsed = parseCombo(text);
  if (!parsed) return '未设置';
  const shown = [];
  const symbols = isMac
    ? { Mod: '⌘', Ctrl: '⌃', Alt: '⌥', Shift: '⇧' }
    : { Mod: 'Ctrl', Ctrl: 'Ctrl', Alt: 'Alt', Shift: 'Shift' };
  for (const mod of MODIFIER_ORDER) {
    if (!parsed.mods.has(mod)) continue;
    const symbol = symbols[mod];
    if (symbol === 'Ctrl' && shown.includes('Ctrl')) continue;
    shown.push(symbol);
  }
  const t = parsed.trigger;
  if (/^Key[A-Z]$/.test(t)) shown.push(t.slice(3));
  else if (/^Digit[0-9]$/.test(t)) shown.push(t.slice(5));
  else shown.push(NAMED_KEYS[t] ?? t);
  return shown.join(isMac ? ' ' : '+');
}

// The native matcher's rules over a set of held key codes (left Control with right Alt and neither
// right Control nor left Alt is AltGr: neither Control nor Alt).
function matchHotkeyFromHeld(held, code, map, isMac = false) {
  if (!code || isModifierCode(code) || !map || typeof map !== 'object') return null;
  const has = (c) => (held instanceof Set ? held.has(c) : Array.isArray(held) && held.includes(c));
  const leftCtrl = has('ControlLeft');
  const rightCtrl = has('ControlRight');
  const leftAlt = has('AltLeft');
  const rightAlt = has('AltRight');
  let alt = leftAlt || rightAlt;
  let ctrl = rightCtrl;
  if (leftCtrl) {
    ctrl = rightCtrl || leftAlt || !rightAlt;
    if (!ctrl) alt = false;
  }
  const meta = has('MetaLeft') || has('MetaRight');
  const shift = has('ShiftLeft') || has('ShiftRight');
  if (!isMac && meta) return null;
  for (const { id } of HOTKEY_ACTION_DEFS) {
    const parsed = parseCombo(map[id]);
    if (!parsed || parsed.trigger !== code) continue;
    if (parsed.mods.has('Alt') !== alt || parsed.mods.has('Shift') !== shift) continue;
    if (isMac) {
      if (parsed.mods.has('Ctrl') !== ctrl || parsed.mods.has('Mod') !== meta) continue;
    } else if ((parsed.mods.has('Mod') || parsed.mods.has('Ctrl')) !== ctrl) {
      continue;
    }
    return id;
  }
  return null;
}

export {
  HOTKEY_ACTION_DEFS,
  DEFAULT_HOTKEYS,
  normalizeHotkeyCombo,
  sanitizeHotkeysMap,
  isModifierCode,
  isValidTriggerCode,
  comboFromKeyboardEvent,
  hotkeysEquivalentOnPlatform,
  formatHotkeyDisplay,
  matchHotkeyFromHeld,
};
