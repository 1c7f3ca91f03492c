// Decides when the desk tablet takes the pet's paws over from the keyboard, and classifies keys while it does.

const TABLET_MODES = Object.freeze(['auto', 'force', 'off']);
const AUTO_PEN_KEEP_MS = 12000;
const MOUSE_RETURN_MS = 4500;
const RECENT_DRAW_MS = 1800;
const TYPING_BURST_WINDOW_MS = 1200;
const TYPING_BURST_KEYS = 4;
const SHORTCUT_TYPING_GAP_MS = 550;
const NEVER = -1e9;

const MODIFIER_CODES = Object.freeze(new Set([
  'ControlLeft', 'ControlRight', 'MetaLeft', 'MetaRight', 'AltLeft', 'AltRight', 'ShiftLeft', 'ShiftRight',
]));
const ALWAYS_SHORTCUT_KEYS = Object.freeze(new Set(['Tab', 'Escape', 'BracketLeft', 'BracketRight', 'Minus', 'Equal']));
const LETTER_SHORTCUT_KEYS = Object.freeze(new Set([
  'Space', 'KeyB', 'KeyE', 'KeyZ', 'KeyY', 'KeyX', 'KeyD', 'KeyI', 'KeyV', 'KeyL', 'KeyR', 'KeyP', 'KeyG',
]));

const EXPRESS_KEY_INDEX = Object.freeze(Object.fromEntries([
  [4, 'Space BracketLeft BracketRight Minus Equal KeyR'],
  [0, 'KeyZ KeyY ControlLeft ControlRight MetaLeft MetaRight'],
  [1, 'KeyB KeyP KeyN KeyM KeyI'],
  [2, 'KeyE KeyX KeyD AltLeft AltRight'],
  [3, 'ShiftLeft ShiftRight Tab KeyL KeyS KeyV KeyG Escape'],
].flatMap(([index, codes]) => codes.split(' ').map((code) => [code, index]))));

const clock = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

function normalizeTabletMode(mode) {
  return TABLET_MODES.includes(mode) ? mode : 'auto';
}

// The express key (0..4) a shortcut lands on.
function mapShortcutToExpressKey(code) {
  if (typeof code !== 'string' || !code) return 0;
  if (Object.hasOwn(EXPRESS_KEY_INDEX, code)) return EXPRESS_KEY_INDEX[code];
  return code.charCodeAt(code.length - 1) % 4;
}

// A key while the tablet owns the paws: an express key, or plain typing.
function classifyTabletKeyPress(code, options) {
  const { hasModifier = false, lastPlainKeyAt = NEVER, now = clock() } = options || {};
  const keyIndex = mapShortcutToExpressKey(code);
  let express = hasModifier === true || MODIFIER_CODES.has(code) || ALWAYS_SHORTCUT_KEYS.has(code);
  if (!express && LETTER_SHORTCUT_KEYS.has(code)) {
    const last = finite(lastPlainKeyAt) ? lastPlainKeyAt : NEVER;
    express = now - last > SHORTCUT_TYPING_GAP_MS;
  }
  return { triggerExpressKey: express, isPlainTypingKey: !express, keyIndex };
}

class TabletController {
  constructor(options) {
    const { mode, onActiveChanged, onStatusChanged, onPenMove, onPenDown, onPenUp } = options || {};
    this.mode = normalizeTabletMode(mode);
    this.callbacks = { onActiveChanged, onStatusChanged, onPenMove, onPenDown, onPenUp };
    this.previewOverride = false;
    this.hardwareDetected = false;
    this.active = this.mode === 'force';
    this.penDown = false;
    this.pressure = 0;
    this.nx = 0;
    this.ny = 0;
    this.lastHardwarePenAt = NEVER;
    this.lastPenActivityAt = NEVER;
    this.recentPlainKeys = [];
  }

  getStatus() {
    return {
      mode: this.mode, active: this.active, hardwareDetected: this.hardwareDetected,
      previewOverride: this.previewOverride, penDown: this.penDown,
    };
  }

  _call(name, ...args) {
    const fn = this.callbacks[name];
    if (typeof fn === 'function') fn(...args);
  }

  _emitStatus() {
    this._call('onStatusChanged', this.getStatus());
  }

  _desiredActive(now) {
    if (this.previewOverride) return true;
    if (this.mode === 'off') return false;
    if (this.mode === 'force') return true;
    return this.hardwareDetected && now - this.lastHardwarePenAt <= AUTO_PEN_KEEP_MS;
  }

  _liftPen(now, isTablet) {
    if (!this.penDown) return false;
    this.penDown = false;
    this.pressure = 0;
    this._call('onPenUp', { nx: this.nx, ny: this.ny, isTablet }, now);
    return true;
  }

  _setActive(on, reason, now) {
    if (this.active === on) return false;
    if (!on) this._liftPen(now, this.hardwareDetected);
    this.active = on;
    if (!on) this.recentPlainKeys = [];
    this._call('onActiveChanged', on, { reason, status: this.getStatus() });
    this._emitStatus();
    return true;
  }

  setMode(mode, now = clock()) {
    const next = normalizeTabletMode(mode);
    if (next === this.mode) return;
    this.mode = next;
    let changed;
    if (this.previewOverride) changed = this._setActive(true, 'preview_override', now);
    else if (next === 'off') changed = this._setActive(false, 'mode_off', now);
    else if (next === 'force') changed = this._setActive(true, 'mode_force', now);
    else changed = this._setActive(this._desiredActive(now), 'mode_auto', now);
    if (!changed) this._emitStatus();
  }

  setPreviewOverride(on, now = clock()) {
    const next = on === true;
    if (next === this.previewOverride) return;
    this.previewOverride = next;
    const changed = next ? this._setActive(true, 'preview_on', now) : this._setActive(this._desiredActive(now), 'preview_off', now);
    if (!changed) this._emitStatus();
  }

  deactivate(reason = 'manual', now = clock()) {
    this.previewOverride = false;
    this.lastHardwarePenAt = NEVER;
    this._setActive(false, reason, now);
  }

  resetPenState(now = clock()) {
    if (this._liftPen(now, this.hardwareDetected)) this._emitStatus();
  }

  // Hardware detection and the automatic hand-over, shared by moves and buttons.
  _notePointer(isTablet, penReason, mouseReason, now) {
    if (isTablet) {
      if (!this.hardwareDetected) {
        this.hardwareDetected = true;
        this._emitStatus();
      }
      this.lastHardwarePenAt = now;
      if (this.mode === 'auto' && !this.active) this._setActive(true, penReason, now);
    } else if (this.mode === 'auto' && !this.previewOverride && this.active && now - this.lastHardwarePenAt >= MOUSE_RETURN_MS) {
      this._setActive(false, mouseReason, now);
    }
  }

  _storePosition(event) {
    const ev = event || {};
    const w = Math.max(1, finite(ev.screenW) ? ev.screenW : 1);
    const h = Math.max(1, finite(ev.screenH) ? ev.screenH : 1);
    const x = finite(ev.x) ? ev.x : w / 2;
    const y = finite(ev.y) ? ev.y : h / 2;
    this.nx = clamp((2 * x) / w - 1, -1, 1);
    this.ny = clamp((2 * y) / h - 1, -1, 1);
  }

  handlePointerMove(event, now = clock()) {
    const ev = event || {};
    const isTablet = ev.isTablet === true;
    this._notePointer(isTablet, 'tablet_pen', 'mouse_return', now);
    if (!this.active) return false;
    this._storePosition(ev);
    if (isTablet && finite(ev.pressure)) this.pressure = clamp(ev.pressure, 0, 1);
    this.lastPenActivityAt = now;
    this.recentPlainKeys = [];
    this._call('onPenMove', {
      nx: this.nx, ny: this.ny, pressure: this.penDown ? Math.max(0.25, this.pressure || 0.72) : 0,
      penDown: this.penDown, hardwareDetected: this.hardwareDetected, isTablet,
    }, now);
    return true;
  }

  handlePointerButton(kind, button, event, now = clock()) {
    const ev = event || {};
    const isTablet = ev.isTablet === true;
    this._notePointer(isTablet, 'tablet_pen_button', 'mouse_click_return', now);
    if (!this.active || (button !== 'left' && button !== 0)) return false;
    if (kind !== 'mouse_down' && kind !== 'mouse_up') return false;
    if (finite(ev.x) && finite(ev.y)) this._storePosition(ev);
    this.lastPenActivityAt = now;
    if (kind === 'mouse_down') {
      this.penDown = true;
      this.pressure = finite(ev.pressure) && ev.pressure > 0 ? clamp(ev.pressure, 0.2, 1) : 0.78;
      this._call('onPenDown', { nx: this.nx, ny: this.ny, pressure: this.pressure, isTablet }, now);
    } else {
      this.penDown = false;
      this.pressure = 0;
      this._call('onPenUp', { nx: this.nx, ny: this.ny, isTablet }, now);
    }
    this._emitStatus();
    return true;
  }

  handleKeyboardInput(code, options, now = clock()) {
    const hasModifier = Boolean(options && options.hasModifier === true);
    if (!this.active) return { handledAsShortcut: false, exited: false, keyIndex: 0 };
    const keyIndex = mapShortcutToExpressKey(code);
    const modifier = hasModifier === true || MODIFIER_CODES.has(code);
    const drawing = this.isRecentlyDrawing(now);
    const shortcut = ALWAYS_SHORTCUT_KEYS.has(code) || LETTER_SHORTCUT_KEYS.has(code);
    if (this.mode !== 'auto' || this.previewOverride || modifier || shortcut || drawing) {
      if (modifier || drawing) this.recentPlainKeys = [];
      return { handledAsShortcut: true, exited: false, keyIndex };
    }
    this.recentPlainKeys = this.recentPlainKeys.filter((t) => now - t < TYPING_BURST_WINDOW_MS);
    this.recentPlainKeys.push(now);
    if (this.recentPlainKeys.length >= TYPING_BURST_KEYS) {
      this.recentPlainKeys = [];
      this._setActive(false, 'sustained_typing', now);
      return { handledAsShortcut: false, exited: true, keyIndex };
    }
    return { handledAsShortcut: true, exited: false, keyIndex };
  }

  isRecentlyDrawing(now = clock()) {
    return this.active && (this.penDown || now - this.lastPenActivityAt < RECENT_DRAW_MS);
  }
}

export {
  TabletController, TABLET_MODES, MODIFIER_CODES, ALWAYS_SHORTCUT_KEYS, LETTER_SHORTCUT_KEYS,
  normalizeTabletMode, mapShortcutToExpressKey, classifyTabletKeyPress,
};
