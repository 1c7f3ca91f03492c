// Gamepad button vocabulary: each button's side, its part of the desk gamepad and its labels.

const labels = (xbox, playstation, nintendo) => Object.freeze({ xbox, playstation, switch: nintendo });
const button = (side, target, lbl, isTrigger = false) => Object.freeze({ side, target, isTrigger, labels: lbl });

const GAMEPAD_BUTTON_META = Object.freeze({
  South: button('R', 'btn_south', labels('A', '✕', 'B')),
  East: button('R', 'btn_east', labels('B', '○', 'A')),
  West: button('R', 'btn_west', labels('X', '□', 'Y')),
  North: button('R', 'btn_north', labels('Y', '△', 'X')),
  DPadUp: button('L', 'dpad_up', labels('↑', '↑', '↑')),
  DPadDown: button('L', 'dpad_down', labels('↓', '↓', '↓')),
  DPadLeft: button('L', 'dpad_left', labels('←', '←', '←')),
  DPadRight: button('L', 'dpad_right', labels('→', '→', '→')),
  LB: button('L', 'lb', labels('LB', 'L1', 'L')),
  RB: button('R', 'rb', labels('RB', 'R1', 'R')),
  LT: button('L', 'lt', labels('LT', 'L2', 'ZL'), true),
  RT: button('R', 'rt', labels('RT', 'R2', 'ZR'), true),
  L3: button('L', 'lstick', labels('LS', 'L3', 'LS')),
  R3: button('R', 'rstick', labels('RS', 'R3', 'RS')),
  Start: button('R', 'start', labels('Menu', 'Options', '+')),
  Select: button('L', 'select', labels('View', 'Share', '−')),
});

// The record of a button id, or null for an unknown one.
function getGamepadButtonMeta(id) {
  return typeof id === 'string' && Object.hasOwn(GAMEPAD_BUTTON_META, id) ? GAMEPAD_BUTTON_META[id] : null;
}

export { getGamepadButtonMeta };

// The settings' gamepad mode and button glyph style.
const normalizeGamepadMode = (v) => (['auto', 'force', 'off'].includes(v) ? v : 'auto');
const normalizeGamepadGlyphStyle = (v) => (['auto', 'xbox', 'playstation', 'switch'].includes(v) ? v : 'auto');

export { normalizeGamepadMode, normalizeGamepadGlyphStyle };

// Decides when the desk gamepad takes the pet's paws over, and turns native pad events into the button and
// stick input of the state machine.
const AXIS_KEYS = Object.freeze(['lx', 'ly', 'rx', 'ry', 'lt', 'rt']);
const AXIS_ACTIVITY_LEVEL = 0.22;     // the state machine's wake level: smaller deflections are drift
const INPUT_RETURN_MS = 4500;         // keyboard or mouse this long after the last pad input hands back
const AUTO_IDLE_MS = 60000;           // an untouched pad hands back on the tick
const MOUSE_RETURN_MIN_PX = 4;        // smaller mouse moves are a nudged desk, not a return
const FAMILIES = Object.freeze(['xbox', 'playstation', 'switch']);
const NEVER_PAD = -1e12;

const padClock = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());
const family = (v) => (FAMILIES.includes(v) ? v : 'xbox');
const num01 = (v, lo, hi) => (typeof v === 'number' && Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : 0);

class GamepadController {
  constructor(options) {
    const { mode, glyphStyle, onActiveChanged, onStatusChanged, onButtonDown, onButtonUp, onAxis } = options || {};
    this.mode = normalizeGamepadMode(mode);
    this.glyphStyle = normalizeGamepadGlyphStyle(glyphStyle);
    this.callbacks = { onActiveChanged, onStatusChanged, onButtonDown, onButtonUp, onAxis };
    this.active = this.mode === 'force';
    this.connected = false;
    this.count = 0;
    this.name = null;
    this.layout = 'xbox';
    this.nativeEnabled = false;
    this.previewOverride = false;
    this.previewSuppressed = false;
    this.lastPadInputAt = NEVER_PAD;
    this.delivered = new Map();   // button id (or private placeholder) -> side, for presses the pet was shown
    this.axes = { lx: 0, ly: 0, rx: 0, ry: 0, lt: 0, rt: 0 };
  }

  _call(name, ...args) {
    const fn = this.callbacks[name];
    if (typeof fn === 'function') fn(...args);
  }

  get effectiveLayout() {
    return this.glyphStyle === 'auto' ? this.layout : this.glyphStyle;
  }

  getStatus() {
    return {
      mode: this.mode, glyphStyle: this.glyphStyle, effectiveLayout: this.effectiveLayout, active: this.active,
      connected: this.connected, count: this.count, name: this.name,
    };
  }

  _desiredActive(now) {
    if (this.previewSuppressed) return false;
    if (this.previewOverride) return true;
    if (this.mode === 'off') return false;
    if (this.mode === 'force') return true;
    return this.connected && now - this.lastPadInputAt < AUTO_IDLE_MS;
  }

  _setActive(on, reason, now) {
    if (this.active === on) return false;
    if (!on) this.resetPressedState(now);
    this.active = on;
    this._call('onActiveChanged', on, { reason, status: this.getStatus() });
    this._call('onStatusChanged', this.getStatus());
    return true;
  }

  _reconsider(reason, now) {
    if (!this._setActive(this._desiredActive(now), reason, now)) this._call('onStatusChanged', this.getStatus());
  }

  // The answer of `set_gamepad_enabled` (a GamepadStatus).
  syncNativeStatus(status) {
    if (!status || typeof status !== 'object') return;
    this.nativeEnabled = status.enabled === true;
    const count = Number.isInteger(status.count) && status.count > 0 ? status.count : 0;
    this._adoptPads(count, status.connected === true || count > 0, status.name, status.layout);
    this._call('onStatusChanged', this.getStatus());
  }

  _adoptPads(count, connected, name, layout) {
    this.count = connected ? Math.max(1, count) : 0;
    this.connected = connected;
    this.name = connected && typeof name === 'string' && name ? name : (connected ? this.name : null);
    if (typeof layout === 'string') this.layout = family(layout);
  }

  // One "global-gamepad-event" payload.
  handleNativeEvent(event, now = padClock()) {
    const ev = event && typeof event === 'object' ? event : null;
    if (!ev) return false;
    if (typeof ev.layout === 'string' && ev.layout) this.layout = family(ev.layout);
    switch (ev.kind) {
      case 'connected':
      case 'disconnected': return this._onPads(ev, now);
      case 'button_down': return this._onButtonDown(ev, now);
      case 'button_up': return this._onButtonUp(ev, now);
      case 'axis': return this._onAxis(ev, now);
      default: return false;
    }
  }

  _onPads(ev, now) {
    const count = Number.isInteger(ev.connectedCount) && ev.connectedCount > 0 ? ev.connectedCount : 0;
    this._adoptPads(count, count > 0, ev.name, ev.layout);
    if (!this.connected && this.mode === 'auto' && !this.previewOverride) this._setActive(false, 'gamepad_disconnected', now);
    else if (!this.connected) this.resetPressedState(now);
    this._call('onStatusChanged', this.getStatus());
    return true;
  }

  _notePadInput(now) {
    this.lastPadInputAt = now;
    if (!this.connected) {
      this._adoptPads(Math.max(1, this.count), true, null, this.layout);
      this._call('onStatusChanged', this.getStatus());
    }
    if (this.mode === 'auto' && !this.active && !this.previewSuppressed) this._setActive(true, 'gamepad_input', now);
  }

  _onButtonDown(ev, now) {
    const meta = getGamepadButtonMeta(ev.button);
    const side = ev.side === 'L' || ev.side === 'R' ? ev.side : (meta ? meta.side : 'R');
    this._notePadInput(now);
    if (!this.active) return false;
    // A private press carries no name: a placeholder of its side lets the pet press without naming it.
    const privacy = !meta;
    const button = meta ? ev.button : (side === 'L' ? 'DPadUp' : 'South');
    const key = meta ? ev.button : `PRIV_${side}`;
    const label = meta ? meta.labels[this.effectiveLayout] || '' : '';
    this.delivered.set(key, { button, side });
    this._call('onButtonDown', { button, side, layout: this.layout, label, privacy }, now);
    return true;
  }

  _onButtonUp(ev, now) {
    const meta = getGamepadButtonMeta(ev.button);
    const side = ev.side === 'L' || ev.side === 'R' ? ev.side : (meta ? meta.side : 'R');
    const key = meta ? ev.button : `PRIV_${side}`;
    const held = this.delivered.get(key);
    if (!held) return false;
    this.delivered.delete(key);
    this._call('onButtonUp', { button: held.button, side: held.side }, now);
    return true;
  }

  _onAxis(ev, now) {
    for (const k of AXIS_KEYS) this.axes[k] = k === 'lt' || k === 'rt' ? num01(ev[k], 0, 1) : num01(ev[k], -1, 1);
    const level = Math.max(...AXIS_KEYS.map((k) => Math.abs(this.axes[k])));
    if (level >= AXIS_ACTIVITY_LEVEL) this._notePadInput(now);
    if (!this.active) return false;
    this._call('onAxis', { ...this.axes, layout: this.layout }, now);
    return true;
  }

  // Keyboard, mouse or pen input: in "auto" it hands the paws back once the pad has been still long enough.
  onKeyboardOrMouseInput(kind, now = padClock(), { distance } = {}) {
    if (this.mode !== 'auto' || this.previewOverride || !this.active) return false;
    if (kind === 'mouse_move' && typeof distance === 'number' && distance < MOUSE_RETURN_MIN_PX) return false;
    if (now - this.lastPadInputAt < INPUT_RETURN_MS) return false;
    const reason = kind === 'key' ? 'keyboard_return' : kind === 'tablet_pen' ? 'tablet_pen' : 'mouse_return';
    return this._setActive(false, reason, now);
  }

  tick(now = padClock()) {
    if (this.mode !== 'auto' || this.previewOverride || !this.active) return false;
    if (now - this.lastPadInputAt < AUTO_IDLE_MS) return false;
    return this._setActive(false, 'gamepad_idle', now);
  }

  setMode(mode, now = padClock()) {
    const next = normalizeGamepadMode(mode);
    if (next === this.mode) return;
    this.mode = next;
    this._reconsider(`mode_${next}`, now);
  }

  setGlyphStyle(style) {
    const next = normalizeGamepadGlyphStyle(style);
    if (next === this.glyphStyle) return;
    this.glyphStyle = next;
    this._call('onStatusChanged', this.getStatus());
  }

  setPreviewOverride(on, now = padClock()) {
    const next = on === true;
    if (next === this.previewOverride) return;
    this.previewOverride = next;
    this._reconsider(next ? 'preview_on' : 'preview_off', now);
  }

  setPreviewSuppressed(on, now = padClock()) {
    const next = on === true;
    if (next === this.previewSuppressed) return;
    this.previewSuppressed = next;
    this._reconsider(next ? 'preview_suppressed' : 'preview_released', now);
  }

  deactivate(reason = 'manual', now = padClock()) {
    this.previewOverride = false;
    this.lastPadInputAt = NEVER_PAD;
    this._setActive(false, reason, now);
  }

  // Releases every press the pet was shown and returns the sticks to rest.
  resetPressedState(now = padClock()) {
    for (const { button, side } of this.delivered.values()) this._call('onButtonUp', { button, side }, now);
    this.delivered.clear();
    const moved = AXIS_KEYS.some((k) => this.axes[k] !== 0);
    for (const k of AXIS_KEYS) this.axes[k] = 0;
    if (moved && this.active) this._call('onAxis', { ...this.axes, layout: this.layout }, now);
  }
}

export { GamepadController, AXIS_ACTIVITY_LEVEL, INPUT_RETURN_MS, AUTO_IDLE_MS };
