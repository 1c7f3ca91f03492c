// The pet page's menu snapshot: the flat record the native menus and the quick menu are built from,
// its structural signature, and the send that happens only when that signature changes.
import { DEFAULT_HOTKEYS } from '../engine/hotkeyUtils.js?v=1';
import { invoke, isShellDesktop } from '../ui/shellBridge.js?v=16';

const PERIPHERAL_MODES = ['auto', 'force', 'off'];

const finite = (value) => typeof value === 'number' && Number.isFinite(value);
const wholeAtLeastZero = (value) => (finite(value) && value > 0 ? Math.floor(value) : 0);
const onUnlessFalse = (value) => value !== false;
const peripheralMode = (value) => (PERIPHERAL_MODES.includes(value) ? value : 'auto');
const text = (value, fallback) => (typeof value === 'string' && value ? value : fallback);
// Reads a flag that a controller keeps as a property or answers from a method.
const flag = (object, name) => {
  if (!object) return false;
  const value = typeof object[name] === 'function' ? object[name]() : object[name];
  return value === true;
};

function focusMinutes(value) {
  if (!finite(value) || value === 0) return 25;
  return Math.min(120, Math.max(1, Math.round(value)));
}

// The host supplies accessors; each may be missing or answer nothing while its part is not built:
// getConfig, getStateMachine ({ mode }), getPomodoro ({ phase, paused, remainingSec }), getShopState,
// getFishingState, getGamepadController ({ active, connected }), getTabletController ({ active }),
// getCursorSkinController ({ label, canDriveCursors }), getSnowActive, getTodayKeystrokes,
// getFileController ({ itemCount }), and optionally invokeSyncMenuState(snapshot).
function createTrayMenuSyncer(host = {}) {
  const get = (name) => (typeof host[name] === 'function' ? host[name]() : undefined);
  let lastSig = null;

  function buildPetMenuSnapshot() {
    const config = get('getConfig') || {};
    const machine = get('getStateMachine');
    const pomodoro = get('getPomodoro') || {};
    const shop = get('getShopState') || {};
    const fishing = get('getFishingState') || {};
    const gamepad = get('getGamepadController');
    const tablet = get('getTabletController');
    const cursor = get('getCursorSkinController');
    const files = get('getFileController');
    const cursorOn = config.cursorSkinEnabled === true;
    let cursorLabel = '';
    if (cursorOn) {
      const label = typeof cursor?.label === 'function' ? cursor.label() : cursor?.label;
      if (typeof label === 'string' && label.trim()) cursorLabel = label;
      else if (cursor && !flag(cursor, 'canDriveCursors')) cursorLabel = '自定义暂不支持';
    }
    const phase = ['idle', 'focus', 'break'].includes(pomodoro.phase) ? pomodoro.phase : 'idle';
    const hotkeys = config.hotkeys && typeof config.hotkeys === 'object' ? config.hotkeys : {};
    return {
      skin: text(config.skin, 'liquid_black'),
      petScale: finite(config.petScale) ? config.petScale : 1,
      mode: text(machine?.mode, 'idle'),
      pomoPhase: phase,
      pomoPaused: pomodoro.paused === true,
      focusRemainingSec: finite(pomodoro.remainingSec) ? Math.max(0, Math.round(pomodoro.remainingSec)) : 0,
      pomoFocusMin: focusMinutes(config.pomoFocusMin),
      keySoundEnabled: onUnlessFalse(config.keySoundEnabled),
      mouseSoundEnabled: onUnlessFalse(config.mouseSoundEnabled),
      pomoSoundEnabled: onUnlessFalse(config.pomoSoundEnabled),
      stars: wholeAtLeastZero(shop.stars),
      gamepadMode: peripheralMode(config.gamepadMode),
      gamepadActive: flag(gamepad, 'active'),
      gamepadConnected: flag(gamepad, 'connected'),
      showcaseMode: config.showcaseMode === true,
      tabletMode: peripheralMode(config.tabletMode),
      tabletActive: flag(tablet, 'active'),
      snowMode: text(config.snowMode, 'off'),
      snowActive: get('getSnowActive') === true,
      cursorSkinEnabled: cursorOn,
      cursorSkinLabel: cursorLabel,
      fishingIdleMode: fishing.idleMode === true,
      todayKeystrokes: wholeAtLeastZero(get('getTodayKeystrokes')),
      fileShelfCount: wholeAtLeastZero(files ? (typeof files.itemCount === 'function' ? files.itemCount() : files.itemCount) : 0),
      fileShelfEnabled: onUnlessFalse(config.fileShelfEnabled),
      fileRecycleEnabled: onUnlessFalse(config.fileRecycleEnabled),
      fileShelfHotkey: text(hotkeys.toggleFileShelf, DEFAULT_HOTKEYS.toggleFileShelf),
    };
  }

  // Everything but the countdown and the keystroke count, so neither causes a send by itself.
  function getTrayMenuStructuralSig(s) {
    const bit = (value) => (value ? 1 : 0);
    const scale = finite(s.petScale) && s.petScale !== 0 ? s.petScale : 1;
    const mode = s.mode === 'sleepy' || s.mode === 'break_reminder' ? s.mode : 'normal';
    return [
      s.skin, Math.round(Math.min(2, Math.max(0.3, scale)) * 100), mode, s.pomoPhase, bit(s.pomoPaused), s.pomoFocusMin,
      bit(s.keySoundEnabled), bit(s.mouseSoundEnabled), bit(s.pomoSoundEnabled), s.stars, s.gamepadMode,
      bit(s.gamepadActive), bit(s.gamepadConnected), bit(s.showcaseMode), s.tabletMode, bit(s.tabletActive), s.snowMode,
      bit(s.snowActive), bit(s.cursorSkinEnabled), s.cursorSkinLabel, bit(s.fishingIdleMode), s.fileShelfCount ?? 0,
      bit(s.fileShelfEnabled), bit(s.fileRecycleEnabled),
    ].join('|');
  }

  function syncTrayMenuStateIfNeeded(force = false) {
    if (!isShellDesktop() || !get('getStateMachine')) return;
    const snapshot = buildPetMenuSnapshot();
    const sig = getTrayMenuStructuralSig(snapshot);
    if (!force && sig === lastSig) return;
    lastSig = sig;
    const send = typeof host.invokeSyncMenuState === 'function'
      ? () => host.invokeSyncMenuState(snapshot)
      : () => invoke('sync_menu_state', { snapshot });
    try {
      Promise.resolve(send()).catch(() => {});
    } catch {
      // a failed send is dropped; the next change sends again
    }
  }

  return { buildPetMenuSnapshot, getTrayMenuStructuralSig, syncTrayMenuStateIfNeeded };
}

export { createTrayMenuSyncer };
