// Inside the window shell: no browser context menu outside text fields and no debugging shortcuts.
import { isShellDesktop } from './shellBridge.js?v=16';

const NON_TEXT_INPUTS = new Set(['checkbox', 'radio', 'range', 'color', 'button', 'submit', 'reset', 'file', 'image', 'hidden']);

function isEditableTextTarget(target) {
  let el = target && target.nodeType === 3 ? target.parentElement : target;
  while (el && el.nodeType === 1) {
    const tag = el.tagName;
    if (tag === 'TEXTAREA' && !el.disabled) return true;
    if (tag === 'INPUT' && !el.disabled && !NON_TEXT_INPUTS.has(String(el.type || 'text').toLowerCase())) return true;
    const ce = el.getAttribute && el.getAttribute('contenteditable');
    if (ce === '' || ce === 'true' || el.isContentEditable) return true;
    el = el.parentElement;
  }
  return false;
}

function isBlockedDebugShortcut(e) {
  if (!e) return false;
  const key = String(e.key || '');
  const up = key.length === 1 ? key.toUpperCase() : key;
  const code = String(e.code || '');
  if (key === 'F12' || code === 'F12' || e.keyCode === 123) return true;
  const letter = (set) => set.includes(up) || set.some((l) => code === `Key${l}`);
  const ctrlOrMeta = e.ctrlKey || e.metaKey;
  if (ctrlOrMeta && e.shiftKey && letter(['I', 'J', 'C'])) return true;
  if (e.metaKey && e.altKey && letter(['I', 'J', 'C', 'U'])) return true;
  return ctrlOrMeta && !e.shiftKey && !e.altKey && letter(['U']);
}

const installed = new WeakSet();

function installDesktopHardening({ enabled = isShellDesktop(), doc = globalThis.document, win = globalThis.window } = {}) {
  if (!enabled || !doc || installed.has(doc)) return false;
  installed.add(doc);
  doc.addEventListener('contextmenu', (e) => {
    if (!e.defaultPrevented && !isEditableTextTarget(e.target)) e.preventDefault();
  });
  (win || doc).addEventListener('keydown', (e) => {
    if (isBlockedDebugShortcut(e)) {
      e.preventDefault();
      e.stopPropagation();
    }
  }, true);
  return true;
}

installDesktopHardening();

export { installDesktopHardening, isBlockedDebugShortcut, isEditableTextTarget };
