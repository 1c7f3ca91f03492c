// The custom keyboards of a page, normalised, with change listeners; registered with the engine's look-ups.
import { CUSTOM_KEYBOARD_PREFIX, normalizeCustomKeyboardDto } from './customKeyboardProtocol.js?v=1';
import { registerCustomKeyboardProvider } from './petSkins.js?v=1';

let keyboards = [];
const listeners = new Set();

function setCustomKeyboards(list) {
  keyboards = (Array.isArray(list) ? list : []).map(normalizeCustomKeyboardDto).filter(Boolean);
  for (const fn of [...listeners]) {
    try {
      fn(keyboards);
    } catch (error) {
      console.warn('custom keyboard listener failed', error);
    }
  }
  return keyboards;
}

const getCustomKeyboards = () => keyboards;
const getCustomKeyboardById = (id) => keyboards.find((k) => k.id === id) || null;
const isCustomKeyboardId = (id) => typeof id === 'string' && id.startsWith(CUSTOM_KEYBOARD_PREFIX) && id.length > CUSTOM_KEYBOARD_PREFIX.length;

function onCustomKeyboardsChanged(listener) {
  if (typeof listener !== 'function') return () => {};
  listeners.add(listener);
  return () => listeners.delete(listener);
}

registerCustomKeyboardProvider(() => keyboards);

export { setCustomKeyboards, getCustomKeyboards, getCustomKeyboardById, isCustomKeyboardId, onCustomKeyboardsChanged };
