// Global input to pet input: keys and mouse from the native capture, hotkey actions with their toasts, and
// the key chip labels.

const PLACEHOLDER_KEYS = Object.freeze({ L: ['KeyJ', 'KeyK', 'KeyL', 'KeyU'], R: ['KeyF', 'KeyD', 'KeyS', 'KeyA'] });
const HOTKEY_GAP_MS = 180;
const RECORDING_GRACE_MS = 280;
const DEFAULT_SCREEN = Object.freeze({ w: 1440, h: 900 });

const NAMED_LABELS = {
  Space: 'space', Backspace: '⌫', Enter: '⏎', NumpadEnter: '⏎', Escape: 'Esc', Tab: '⇥', CapsLock: '⇪',
  ShiftLeft: '⇧', ShiftRight: '⇧', ControlLeft: '⌃', ControlRight: '⌃', AltLeft: '⌥', AltRight: '⌥', MetaLeft: '⌘', MetaRight: '⌘',
  Backquote: '~', IntlBackslash: '~', Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Backslash: '\\', Semicolon: ';',
  Quote: "'", Comma: ',', Period: '.', Slash: '/', ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→', Delete: 'Del',
  Insert: 'Ins', Home: 'Home', End: 'End', PageUp: 'PgUp', PageDown: 'PgDn', NumLock: 'Num', NumpadAdd: '+', NumpadSubtract: '-',
  NumpadMultiply: '*', NumpadDivide: '/', NumpadDecimal: '.',
};

function keyChipLabel(code) {
  if (typeof code !== 'string' || !code) return '';
  if (NAMED_LABELS[code]) return NAMED_LABELS[code];
  if (/^F([1-9]|1[0-2])$/.test(code)) return code;
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1];
  m = /^(?:Digit|Numpad)([0-9])$/.exec(code);
  if (m) return m[1];
  return code.slice(0, 4);
}

// Hotkey actions: [command or null, toast when the command answers false, or a flip of a setting].
const TOGGLE_WINDOWS = {
  toggleSettings: ['toggle_settings_window', '设置面板：已收起'],
  toggleFishing: ['toggle_fishing_overlay', '摸鱼钓鱼：已收竿'],
  toggleRestaurant: ['toggle_restaurant_overlay', '烟火小馆：已打烊'],
  toggleRhythm: ['toggle_rhythm_overlay', '喵呜音浪：已散场'],
  toggleNotes: ['toggle_notes_overlay', '动物便签：已收起'],
  toggleRecap: ['toggle_recap_window', '今日复盘：已收起'],
};
const FLIP_SETTINGS = {
  alwaysOnTop: ['alwaysOnTop', '窗口置顶：已开启', '窗口置顶：已关闭'],
  lockClickThrough: ['lockClickThrough', '锁定穿透：已开启', '锁定穿透：已关闭'],
  privacyMode: ['privacyMode', '隐私模式：已开启', '隐私模式：已关闭'],
  showKeyChips: ['showKeyChips', '按键字母：已显示', '按键字母：已隐藏'],
};

// `deps`: sm(), config(), applyConfigPatch(patch), invoke, toast(text), now(), windowSize(), applyDock(answer),
// onActivity(kind) (gamepad and tablet controllers), wake(), onPointer(x, y) (the pointer in window points, optional).
function createGlobalInput(deps) {
  const remembered = { L: [], R: [] };
  const turn = { L: 0, R: 0 };
  let lastHotkeyAt = -Infinity;
  let recording = false;
  let recordingEndedAt = -Infinity;
  let lastRel = null;
  let sawGlobalMove = false;
  const heldButtons = new Set();

  const held = (sm, code) => !!(sm && sm.down && typeof sm.down.has === 'function' && sm.down.has(code));

  function placeholderDown(sm, side, now) {
    const s = side === 'L' ? 'L' : 'R';
    const keys = PLACEHOLDER_KEYS[s];
    let code = keys.find((k) => !remembered[s].includes(k) && !held(sm, k));
    if (!code) {
      code = keys[turn[s] % keys.length];
      turn[s] += 1;
      sm.keyUp(code, now);
      remembered[s] = remembered[s].filter((k) => k !== code);
    }
    remembered[s].push(code);
    if (remembered[s].length > 4) remembered[s].shift();
    sm.keyDown(code, keyChipLabel(code), now);
  }

  function placeholderUp(sm, side, now) {
    const s = side === 'L' ? 'L' : 'R';
    const code = remembered[s].shift() || (s === 'L' ? 'KeyJ' : 'KeyF');
    sm.keyUp(code, now);
  }

  function onKeyDown(sm, e, now) {
    deps.onActivity('key', e);
    if (!e.code) {
      placeholderDown(sm, e.side, now);
      return;
    }
    if (held(sm, e.code)) return;
    sm.keyUp(e.code, now);
    sm.keyDown(e.code, keyChipLabel(e.code), now);
  }

  function onMouseMove(sm, e, now) {
    sawGlobalMove = true;
    const { width, height } = deps.windowSize();
    let rel = null;
    if (typeof e.relX === 'number' && typeof e.relY === 'number') {
      rel = { x: e.relX, y: e.relY };
      lastRel = rel;
    } else if (lastRel) rel = lastRel;
    const sw = e.screenW > 0 ? e.screenW : DEFAULT_SCREEN.w;
    const sh = e.screenH > 0 ? e.screenH : DEFAULT_SCREEN.h;
    const px = rel ? rel.x : (num(e.x) / sw) * width;
    const py = rel ? rel.y : (num(e.y) / sh) * height;
    deps.onActivity('mouse_move', e);
    if (typeof sm.onPointerMove === 'function') sm.onPointerMove(px, py, now);
    if (typeof sm.setScreenPointer === 'function') sm.setScreenPointer(num(e.x) / sw, num(e.y) / sh);
    if (typeof sm.mouseMoved === 'function') sm.mouseMoved(now);
    if (typeof deps.onPointer === 'function') deps.onPointer(px, py);
  }

  function onMouseButton(sm, e, now) {
    deps.onActivity(e.kind, e);
    if (e.kind === 'mouse_down') heldButtons.add(e.button || 'left');
    else if (e.button) heldButtons.delete(e.button);
    else heldButtons.clear();
    sm.setInput([...(sm.shownKeys || [])], [...heldButtons], undefined, now);
  }

  function hotkeysBlocked(now) {
    const cfg = deps.config();
    if (!cfg || cfg.hotkeysEnabled === false) return true;
    if (recording || now - recordingEndedAt < RECORDING_GRACE_MS) return true;
    return now - lastHotkeyAt < HOTKEY_GAP_MS;
  }

  async function runHotkey(code) {
    const cfg = deps.config() || {};
    if (TOGGLE_WINDOWS[code]) {
      const [command, closed] = TOGGLE_WINDOWS[code];
      const answer = await deps.invoke(command).catch(() => null);
      if (answer === false) deps.toast(closed);
      return;
    }
    if (FLIP_SETTINGS[code]) {
      const [key, on, off] = FLIP_SETTINGS[code];
      const next = !cfg[key];
      deps.applyConfigPatch({ [key]: next });
      deps.toast(next ? on : off);
      return;
    }
    if (code === 'muteSound') {
      const allOff = !cfg.keySoundEnabled && !cfg.mouseSoundEnabled && !cfg.pomoSoundEnabled;
      deps.applyConfigPatch({ keySoundEnabled: allOff, mouseSoundEnabled: allOff, pomoSoundEnabled: allOff });
      deps.toast(allOff ? '全部音效：已开启' : '全部音效：已静音');
      return;
    }
    if (code === 'doNotDisturb') {
      const answer = await deps.invoke('toggle_edge_dock', { edge: null }).catch(() => null);
      if (answer && typeof answer === 'object') {
        deps.applyDock(answer);
        deps.toast(answer.docked ? '免打扰贴边：已开启' : '免打扰贴边：已退出');
      }
      return;
    }
    if (code === 'toggleFileShelf') {
      if (cfg.fileShelfEnabled === false) {
        deps.toast('文件暂存袋已关闭，可在设置中开启');
        return;
      }
      const answer = await deps.invoke('toggle_file_shelf_window').catch(() => null);
      if (answer === false) deps.toast('文件暂存袋：已收起');
    }
  }

  // Answers a promise for hotkey actions (so tests can wait), undefined otherwise.
  function handle(e) {
    if (!e || typeof e !== 'object') return undefined;
    const now = deps.now();
    const cfg = deps.config() || {};
    if (e.kind === 'hotkey_action') {
      if (hotkeysBlocked(now)) return undefined;
      lastHotkeyAt = now;
      return runHotkey(e.code);
    }
    if (cfg.showcaseMode) return undefined;
    const sm = deps.sm();
    if (!sm) return undefined;
    if (e.kind === 'key_down') onKeyDown(sm, e, now);
    else if (e.kind === 'key_up') {
      if (e.code) sm.keyUp(e.code, now);
      else placeholderUp(sm, e.side, now);
    } else if (e.kind === 'mouse_move') onMouseMove(sm, e, now);
    else if (e.kind === 'mouse_down' || e.kind === 'mouse_up') onMouseButton(sm, e, now);
    deps.wake();
    return undefined;
  }

  // A pointer move over the page's own stage steers the gaze until the first global move has come: from
  // then on the global stream reports the pointer everywhere, the stage included.
  function onLocalPointer(x, y) {
    const sm = deps.sm();
    const cfg = deps.config() || {};
    if (sawGlobalMove || !sm || cfg.showcaseMode || typeof sm.onPointerMove !== 'function') return false;
    if (!Number.isFinite(x) || !Number.isFinite(y)) return false;
    sm.onPointerMove(x, y, deps.now());
    deps.wake();
    return true;
  }

  function setRecording(active) {
    if (recording && !active) recordingEndedAt = deps.now();
    recording = !!active;
  }

  return { handle, setRecording, onLocalPointer, get sawGlobalMove() { return sawGlobalMove; } };
}

const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export { PLACEHOLDER_KEYS, HOTKEY_GAP_MS, RECORDING_GRACE_MS, keyChipLabel, createGlobalInput };
