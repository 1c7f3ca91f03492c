// The pages' one way to the window shell: commands, events and the current window, with harmless
// defaults when a page runs in a plain browser.
import { LEGACY_CFG_STORAGE_KEY, LEGACY_STORAGE_KEY, STORAGE_KEY, quantizeScale5Pct } from './petConfigKeys.js?v=1';

const SHELL_GLOBAL = '__PAWVELLA_SHELL__';
const CONFIG_KEYS = [STORAGE_KEY, LEGACY_CFG_STORAGE_KEY, LEGACY_STORAGE_KEY];
const noop = () => {};

// The shell's interface object, looked up again on every call, or null.
function getShell() {
  if (typeof window === 'undefined' || !window) return null;
  return window[SHELL_GLOBAL] ?? null;
}

function shellFunction(name) {
  const api = getShell();
  return api && typeof api[name] === 'function' ? api[name].bind(api) : null;
}

function isShellDesktop() {
  return shellFunction('invoke') !== null;
}

function getCurrentWindow() {
  const current = shellFunction('getCurrentWindow');
  return current ? current() ?? null : null;
}

const shell = getShell();
const currentWin = getCurrentWindow();

function invoke(...args) {
  const call = shellFunction('invoke');
  return call ? call(...args) : Promise.resolve(null);
}

function listen(...args) {
  const subscribe = shellFunction('listen');
  return subscribe ? subscribe(...args) : Promise.resolve(noop);
}

function emit(...args) {
  const send = shellFunction('emit');
  return send ? send(...args) : Promise.resolve(undefined);
}

// Without a send-to-one function the event goes to every window instead.
function emitTo(target, event, payload) {
  const sendTo = shellFunction('emitTo');
  return sendTo ? sendTo(target, event, payload) : emit(event, payload);
}

function triggerHaptic(pattern) {
  if (!isShellDesktop()) return;
  try {
    Promise.resolve(invoke('trigger_haptic_feedback', { pattern })).catch(noop);
  } catch {
    // haptics are a nicety
  }
}

function storage() {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

// The first non-empty stored configuration text, parsed; an empty object whenever that fails.
function loadInitialConfig() {
  try {
    const store = storage();
    if (!store) return {};
    for (const key of CONFIG_KEYS) {
      const text = store.getItem(key);
      if (typeof text !== 'string' || text === '') continue;
      const parsed = JSON.parse(text);
      return parsed !== null && typeof parsed === 'object' ? parsed : {};
    }
  } catch {
    // unreadable storage or text: start from defaults
  }
  return {};
}

function patchLocalConfig(patch) {
  if (patch === null || typeof patch !== 'object') return;
  try {
    storage()?.setItem(STORAGE_KEY, JSON.stringify({ ...loadInitialConfig(), ...patch }));
  } catch {
    // storage full or blocked: the page keeps its in-memory copy
  }
}

function bindWindowDragHandle(element, win = currentWin) {
  if (!element || !win || typeof win.startDragging !== 'function') return;
  element.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    try {
      Promise.resolve(win.startDragging()).catch(noop);
    } catch {
      // a refused drag leaves the window where it is
    }
  });
}

// Start-up of a small window: subscribe one listener after another, then ask the pet window for its state.
function createMiniWindowSync({
  listeners = {},
  requestState = true,
  dragEl = null,
  onBeforeListen = null,
  onAfterListen = null,
  onAfterRequest = null,
} = {}) {
  const unlisteners = [];
  if (dragEl) bindWindowDragHandle(dragEl);

  async function start() {
    if (!isShellDesktop()) return;
    if (typeof onBeforeListen === 'function') await onBeforeListen();
    for (const [event, handler] of Object.entries(listeners ?? {})) {
      if (typeof handler !== 'function') continue;
      unlisteners.push(await listen(event, handler));
    }
    if (typeof onAfterListen === 'function') await onAfterListen();
    if (requestState) {
      try {
        Promise.resolve(emit('pet-action', { action: 'request_state' })).catch(noop);
      } catch {
        // the pet window answers when it can
      }
    }
    if (typeof onAfterRequest === 'function') await onAfterRequest();
  }

  function dispose() {
    while (unlisteners.length) {
      const unlisten = unlisteners.pop();
      try {
        if (typeof unlisten === 'function') unlisten();
      } catch {
        // already gone
      }
    }
  }

  return { start, dispose };
}

export {
  bindWindowDragHandle,
  createMiniWindowSync,
  currentWin,
  emit,
  emitTo,
  getCurrentWindow,
  getShell,
  invoke,
  isShellDesktop,
  listen,
  loadInitialConfig,
  patchLocalConfig,
  quantizeScale5Pct,
  shell,
  triggerHaptic,
};
