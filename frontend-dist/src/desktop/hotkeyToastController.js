// The pill that tells what a hotkey did: one element in the host, shown for 1350 ms, a new text replacing
// the current one.
import { createToastController } from '../ui/toast.js?v=1';

const SHOW_MS = 1350;

function createDesktopHotkeyToast({ getHostEl } = {}) {
  let el = null;
  function ensure() {
    if (el) return el;
    const host = typeof getHostEl === 'function' ? getHostEl() : null;
    if (!host || !host.ownerDocument) return null;
    el = host.ownerDocument.createElement('div');
    el.className = 'desktop-hotkey-toast';
    Object.assign(el.style, {
      position: 'absolute', left: '50%', top: '12%', transform: 'translate(-50%, -4px)', zIndex: '60', pointerEvents: 'none',
      userSelect: 'none', padding: '4px 10px', borderRadius: '999px', background: 'rgba(20, 19, 18, 0.86)', color: '#fffdf9',
      border: '1px solid rgba(255, 255, 255, 0.16)', boxShadow: '0 4px 14px rgba(0, 0, 0, 0.22)', font: '700 11.5px sans-serif',
      whiteSpace: 'nowrap', opacity: '0', transition: 'opacity 0.14s, transform 0.14s',
    });
    host.appendChild(el);
    return el;
  }
  const toast = createToastController({
    getEl: ensure,
    defaultDurationMs: SHOW_MS,
    onShow: (node, text) => {
      if (!node) return;
      node.textContent = text;
      node.style.opacity = '1';
      node.style.transform = 'translate(-50%, 0)';
    },
    onHide: (node) => {
      if (!node) return;
      node.style.opacity = '0';
      node.style.transform = 'translate(-50%, -4px)';
    },
  });
  return {
    show: (text, durationMs) => toast.show(text, durationMs),
    get text() { return el ? el.textContent : ''; },
  };
}

export { createDesktopHotkeyToast };
