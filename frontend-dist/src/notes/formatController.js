// The format controller: the registered surfaces, their format rails and the one selection bubble,
// each button's pressed state following the marks at the selection.
import { FORMAT_BUTTON_DEFS, formatButtonTitle, applyFormatCommandToSurface, querySurfaceActiveFormats } from './richSurface.js';

const BUBBLE_GAP = 7;
const EDGE = 8;

// Where the bubble stands: centred over the selection, flipped below it when it would rise above the
// boundary's top, kept inside the boundary horizontally and inside the window vertically.
function computeBubblePlacement({ selection, bubble, boundary, viewportHeight }) {
  const minTop = Math.max(EDGE, boundary.top + 4);
  let top = selection.top - BUBBLE_GAP - bubble.height;
  let flipped = false;
  if (top < minTop) {
    top = selection.bottom + BUBBLE_GAP;
    flipped = true;
  }
  const centre = selection.left + selection.width / 2;
  const left = Math.max(boundary.left + EDGE, Math.min(centre - bubble.width / 2, boundary.right - EDGE - bubble.width));
  top = Math.max(EDGE, Math.min(top, viewportHeight - EDGE - bubble.height));
  return { left: Math.round(left), top: Math.round(top), flipped };
}

const visibleText = (range) => range.toString().replace(/\u200B/g, '');

function formatButton(doc, def) {
  const b = doc.createElement('button');
  b.type = 'button';
  b.className = 'format-btn';
  b.dataset.format = def.id;
  b.title = formatButtonTitle(def);
  b.setAttribute('aria-label', def.label);
  b.textContent = def.label.slice(0, 1);
  if (def.id !== 'clear') b.setAttribute('aria-pressed', 'false');
  return b;
}

function createRichFormatController({ bubbleEl = null, boundaryEl = null, onCommandApplied = () => {}, win = globalThis.window } = {}) {
  const doc = win.document;
  const surfaces = new Set();
  const rails = new Set();
  let current = null;
  let lastRange = null;
  let frame = 0;

  const keepFocus = (el) => el.addEventListener('mousedown', (e) => e.preventDefault());
  const surfaceOf = (node) => [...surfaces].find((s) => s.element.contains(node)) ?? null;
  const selectionRange = () => {
    const sel = doc.getSelection();
    return sel && sel.rangeCount ? sel.getRangeAt(0) : null;
  };

  if (bubbleEl) {
    bubbleEl.hidden = true;
    bubbleEl.classList.add('format-bubble');
    bubbleEl.setAttribute('role', 'toolbar');
    for (const def of FORMAT_BUTTON_DEFS) {
      const b = formatButton(doc, def);
      b.addEventListener('click', () => applyCommand(def.id));
      bubbleEl.appendChild(b);
    }
    keepFocus(bubbleEl);
  }

  function hideBubble() {
    if (bubbleEl) bubbleEl.hidden = true;
  }

  function placeBubble(surface, range) {
    const rect = range.getBoundingClientRect();
    const bounds = (boundaryEl ?? doc.documentElement).getBoundingClientRect();
    bubbleEl.classList.toggle('is-dark', Boolean(surface.element.closest('.is-dark-tone, .is-dark-paper')));
    bubbleEl.hidden = false;
    const { left, top, flipped } = computeBubblePlacement({
      selection: rect, bubble: { width: bubbleEl.offsetWidth, height: bubbleEl.offsetHeight },
      boundary: bounds, viewportHeight: win.innerHeight,
    });
    bubbleEl.style.left = `${left}px`;
    bubbleEl.style.top = `${top}px`;
    bubbleEl.classList.toggle('is-flipped', flipped);
  }

  function setPressed(active) {
    const boxes = [...rails].map((r) => r.railEl);
    if (bubbleEl) boxes.push(bubbleEl);
    for (const box of boxes) {
      for (const b of box.querySelectorAll('.format-btn[aria-pressed]')) {
        const on = Boolean(active?.[b.dataset.format]);
        b.setAttribute('aria-pressed', String(on));
        b.classList.toggle('is-active', on);
      }
    }
  }

  function syncState() {
    frame = 0;
    if ([...surfaces].some((s) => s.isComposing())) return;
    const range = selectionRange();
    const surface = range ? surfaceOf(range.commonAncestorContainer) : null;
    if (surface) {
      current = surface;
      lastRange = range.cloneRange();
    }
    setPressed(surface ? querySurfaceActiveFormats(surface.element) : null);
    if (!bubbleEl) return;
    if (surface && !range.collapsed && visibleText(range).trim()) placeBubble(surface, range);
    else hideBubble();
  }

  function scheduleSync() {
    if (!frame) frame = win.requestAnimationFrame(syncState);
  }

  // Puts the selection back into a surface: the remembered range when it lies there, else its end.
  function restoreSelection(surface) {
    const range = selectionRange();
    if (range && surface.element.contains(range.commonAncestorContainer)) return;
    if (lastRange && lastRange.startContainer.isConnected && surface.element.contains(lastRange.commonAncestorContainer)) {
      surface.element.focus();
      const sel = doc.getSelection();
      sel.removeAllRanges();
      sel.addRange(lastRange.cloneRange());
    } else surface.focusAtEnd();
  }

  function applyCommand(id, surface) {
    const target = surface ?? current;
    if (!target || !surfaces.has(target)) return false;
    restoreSelection(target);
    applyFormatCommandToSurface(target.element, id);
    target.notifyChange();
    onCommandApplied(id, target);
    syncState();
    return true;
  }

  function bindRail({ railEl, toggleBtn = null, preferredSurfaceGetter = () => null, extraNewline = false, onToggle = () => {} }) {
    railEl.replaceChildren();
    railEl.classList.add('format-rail');
    const target = () => (current && surfaces.has(current) ? current : preferredSurfaceGetter());
    for (const def of FORMAT_BUTTON_DEFS) {
      const b = formatButton(doc, def);
      b.addEventListener('click', () => {
        const s = target();
        if (s) applyCommand(def.id, s);
      });
      railEl.appendChild(b);
    }
    if (extraNewline) {
      railEl.appendChild(Object.assign(doc.createElement('span'), { className: 'format-sep' }));
      const nl = doc.createElement('button');
      nl.type = 'button';
      nl.className = 'format-newline';
      nl.textContent = '插入换行';
      nl.title = '另起一行';
      nl.addEventListener('click', () => {
        if (typeof extraNewline === 'function') extraNewline();
        else target()?.insertNewline?.();
      });
      railEl.appendChild(nl);
    }
    keepFocus(railEl);
    let open = false;
    const rail = { railEl };
    function setOpen(next) {
      open = Boolean(next);
      railEl.hidden = !open;
      if (toggleBtn) {
        toggleBtn.setAttribute('aria-pressed', String(open));
        toggleBtn.setAttribute('aria-expanded', String(open));
        toggleBtn.classList.toggle('is-active', open);
      }
      if (open && ![...surfaces].some((s) => s.element.contains(doc.activeElement))) preferredSurfaceGetter()?.focusAtEnd();
      onToggle(open);
    }
    const onToggleClick = () => setOpen(!open);
    if (toggleBtn) {
      keepFocus(toggleBtn);
      toggleBtn.addEventListener('click', onToggleClick);
    }
    rails.add(rail);
    railEl.hidden = true;
    return {
      setOpen,
      isOpen: () => open,
      destroy: () => {
        rails.delete(rail);
        toggleBtn?.removeEventListener('click', onToggleClick);
      },
    };
  }

  // A resize or scroll hides the bubble, also over a sync already scheduled.
  const hideOnLayout = () => {
    if (frame) win.cancelAnimationFrame(frame);
    frame = 0;
    hideBubble();
  };
  doc.addEventListener('selectionchange', scheduleSync);
  win.addEventListener('resize', hideOnLayout);
  doc.addEventListener('scroll', hideOnLayout, true);

  return {
    registerSurface: (surface) => { surfaces.add(surface); },
    unregisterSurface: (surface) => {
      surfaces.delete(surface);
      if (current === surface) {
        current = null;
        lastRange = null;
        hideBubble();
      }
    },
    bindRail,
    applyCommand,
    syncState,
    scheduleSync,
    hideBubble,
    containsNode: (node) => Boolean(node && ((bubbleEl && bubbleEl.contains(node)) || [...rails].some((r) => r.railEl.contains(node)))),
  };
}

export { createRichFormatController, computeBubblePlacement };
