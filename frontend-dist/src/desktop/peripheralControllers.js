// The pet page's gamepad and tablet controllers: native pad events and global pointer input in, the state
// machine's gamepad and tablet operations out, and the settings that steer them.
import { GamepadController } from '../engine/gamepadController.js?v=1';
import { TabletController } from '../engine/tabletController.js?v=1';

const GAMEPAD_TICK_MS = 450;
const MODIFIERS = ['ControlLeft', 'ControlRight', 'MetaLeft', 'MetaRight', 'AltLeft', 'AltRight'];

// `deps`: invoke, inShell(), config(), sm(), now(), timers, wake(), pageHidden(), onActiveChanged() (layout and
// broadcast), onStatusChanged() (tray and broadcast).
function createPeripheralControllers(deps) {
  const d = deps;
  const config = () => d.config() || {};
  const machine = (name, ...args) => {
    const sm = d.sm();
    if (sm && typeof sm[name] === 'function') sm[name](...args);
    d.wake();
  };
  const notify = (name) => { if (typeof d[name] === 'function') d[name](); };
  let tickTimer = null;
  let lastPointer = null;

  const tablet = new TabletController({
    mode: config().tabletMode,
    onActiveChanged: (active) => { machine('setTabletActive', active, d.now()); notify('onActiveChanged'); },
    onStatusChanged: () => notify('onStatusChanged'),
    onPenMove: (ev, t) => machine('tabletPenMove', ev, t),
    onPenDown: (ev, t) => machine('tabletPenDown', ev, t),
    onPenUp: (ev, t) => machine('tabletPenUp', ev, t),
  });
  const gamepad = new GamepadController({
    mode: config().gamepadMode,
    glyphStyle: config().gamepadGlyphStyle,
    onActiveChanged: (active) => {
      const t = d.now();
      if (active && tablet.active && tablet.mode === 'auto' && !tablet.previewOverride) tablet.deactivate('gamepad_takeover', t);
      machine('setGamepadActive', active, t);
      notify('onActiveChanged');
    },
    onStatusChanged: () => notify('onStatusChanged'),
    onButtonDown: (ev, t) => machine('gamepadButtonDown', ev, t),
    onButtonUp: (ev, t) => machine('gamepadButtonUp', ev, t),
    onAxis: (axes, t) => machine('gamepadAxis', axes, t),
  });

  // The answer of `set_gamepad_enabled`: taken when it reports a pad, or when the controller sees none.
  function adoptNativeStatus(answer) {
    if (!answer || typeof answer !== 'object' || !Object.keys(answer).length) return;
    if (answer.connected === true || !gamepad.connected) gamepad.syncNativeStatus(answer);
  }

  async function pushGamepadEnabled() {
    if (!d.inShell()) return;
    const answer = await Promise.resolve(d.invoke('set_gamepad_enabled', { enabled: config().gamepadMode !== 'off' })).catch(() => null);
    adoptNativeStatus(answer);
  }

  function onNativeEvent(payload) {
    if (config().showcaseMode) return false;
    return gamepad.handleNativeEvent(payload, d.now());
  }

  function startTick() {
    if (tickTimer !== null) return;
    tickTimer = d.timers.setInterval(() => {
      if (config().showcaseMode || gamepad.mode === 'off' || d.pageHidden()) return;
      gamepad.tick(d.now());
    }, GAMEPAD_TICK_MS);
  }

  // Wiring: the pad events are heard before the native side is switched on, then the tick runs.
  async function wire(listen) {
    await listen('global-gamepad-event', onNativeEvent);
    await pushGamepadEnabled();
    startTick();
  }

  const hasModifier = () => {
    const sm = d.sm();
    return !!(sm && sm.down && typeof sm.down.has === 'function' && MODIFIERS.some((c) => sm.down.has(c)));
  };

  // One global input event, before the state machine sees it.
  function onGlobalInput(kind, e) {
    const ev = e || {};
    const t = d.now();
    if (kind === 'key') {
      gamepad.onKeyboardOrMouseInput('key', t);
      if (tablet.active && !gamepad.active) tablet.handleKeyboardInput(ev.code, { hasModifier: hasModifier() }, t);
    } else if (kind === 'mouse_move') {
      const x = Number(ev.x) || 0;
      const y = Number(ev.y) || 0;
      const distance = lastPointer ? Math.hypot(x - lastPointer.x, y - lastPointer.y) : Infinity;
      lastPointer = { x, y };
      gamepad.onKeyboardOrMouseInput(ev.isTablet === true ? 'tablet_pen' : 'mouse_move', t, { distance });
      tablet.handlePointerMove(ev, t);
    } else if (kind === 'mouse_down' || kind === 'mouse_up') {
      gamepad.onKeyboardOrMouseInput(ev.isTablet === true ? 'tablet_pen' : 'mouse_click', t);
      tablet.handlePointerButton(kind, ev.button || 'left', ev, t);
    }
  }

  // A settings patch: `changed` keys of `next`; `deactivate` is the tray's request to hand the paws back, and
// `push` lets a changed mode reach the native side.
  function applyConfig(changed, next, { deactivate = false, push = true } = {}) {
    const t = d.now();
    if (changed.includes('gamepadMode')) {
      gamepad.setMode(next.gamepadMode, t);
      if (push) pushGamepadEnabled();
    }
    if (changed.includes('gamepadGlyphStyle')) gamepad.setGlyphStyle(next.gamepadGlyphStyle);
    if (changed.includes('tabletMode')) tablet.setMode(next.tabletMode, t);
    if (deactivate) {
      if (gamepad.mode !== 'force') gamepad.deactivate('quick_menu_switch', t);
      if (tablet.mode !== 'force') tablet.deactivate('quick_menu_switch', t);
    }
    if ((changed.includes('privacyMode') && next.privacyMode) || (changed.includes('showcaseMode') && next.showcaseMode)) {
      gamepad.resetPressedState(t);
      tablet.resetPenState(t);
    }
  }

  // "desk-gear-preview" {gear}: the settings console puts a desk device in front while it shows it.
  function previewGear(payload) {
    const gear = payload && typeof payload === 'object' ? payload.gear : null;
    const t = d.now();
    if (gear === 'gamepad') {
      tablet.setPreviewOverride(false, t);
      gamepad.setPreviewSuppressed(false, t);
      gamepad.setPreviewOverride(true, t);
    } else if (gear === 'tablet') {
      gamepad.setPreviewOverride(false, t);
      gamepad.setPreviewSuppressed(true, t);
      tablet.setPreviewOverride(true, t);
    } else {
      gamepad.setPreviewOverride(false, t);
      gamepad.setPreviewSuppressed(false, t);
      tablet.setPreviewOverride(false, t);
    }
    d.wake();
  }

  function dispose() {
    if (tickTimer !== null) d.timers.clearInterval(tickTimer);
    tickTimer = null;
  }

  return {
    gamepad, tablet, wire, onGlobalInput, applyConfig, onNativeEvent, adoptNativeStatus, previewGear, dispose,
    statuses: () => ({ gamepad: gamepad.getStatus(), tablet: tablet.getStatus() }),
  };
}

export { createPeripheralControllers, GAMEPAD_TICK_MS };
