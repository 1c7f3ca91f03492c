// Tearing a row off the notes board: a press that moves 5 px starts a drag, a ghost follows the pointer
// inside the paper card, and leaving the card pins the note with the tear-off mark so that the native
// side makes its sticky window follow the cursor. Also keeps the next free sticky slot prewarmed.
import { findNextFreeStickySlot } from './notesStore.js';
import { plainLine, TOASTS } from './boardModel.js';

const START_PX = 5;
const START_PX_LEFT_DOCUMENT = 4;
const GHOST_W = 196;
const PREWARM_AFTER_RENDER_MS = 240;
const PREWARM_AFTER_SHOW_MS = 140;
const PREWARM_AFTER_TEAROFF_MS = 220;
const TEXTS = Object.freeze({
  pinnedAlready: '这张已贴在桌面，点徽标可快速定位',
  hint: '拖出窗外贴到桌面',
  hintTorn: '松手取消贴桌',
  placed: '已用胶带贴到桌面（最底层）',
  previewPlaced: '已用胶带贴到桌面（预览）',
});

// hooks: doc, win, inShell, card (the paper card element), getNotes(), getNote(id), isBusy(id), commit(op, payload),
// call(cmd, args), toast(text), playSound(kind), render(), canPrewarm().
function createTearoffDrag(hooks) {
  const { doc, win } = hooks;
  let drag = null;
  let prewarmed = 0;
  let prewarmTimer = null;
  let ghost = null;

  const cardRect = () => {
    const r = hooks.card.getBoundingClientRect();
    if (!r.width || !r.height) return { left: 0, top: 0, right: win.innerWidth, bottom: win.innerHeight };
    return { left: r.left + 2, top: r.top + 2, right: r.right - 2, bottom: r.bottom - 2 };
  };
  const insideCard = (x, y) => {
    const r = cardRect();
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
  };

  function showGhost(x, y) {
    if (!ghost) {
      ghost = doc.createElement('div');
      ghost.className = 'tearoff-ghost';
      ghost.dataset.tone = drag.row.dataset.tone ?? '';
      ghost.style.background = win.getComputedStyle(drag.row).background;
      const text = doc.createElement('div');
      text.className = 'tearoff-ghost-text';
      text.textContent = plainLine(drag.note.text);
      const hint = doc.createElement('div');
      hint.className = 'tearoff-ghost-hint';
      ghost.append(text, hint);
      doc.body.appendChild(ghost);
    }
    ghost.querySelector('.tearoff-ghost-hint').textContent = drag.tornOff ? TEXTS.hintTorn : TEXTS.hint;
    ghost.hidden = false;
    ghost.style.width = `${GHOST_W}px`;
    ghost.style.left = `${x - GHOST_W / 2}px`;
    ghost.style.top = `${y - 20}px`;
  }
  function hideGhost() {
    if (ghost) ghost.hidden = true;
  }

  function removeListeners() {
    if (!drag?.off) return;
    drag.off();
    drag.off = null;
  }

  function endDrag({ rerender = true } = {}) {
    if (!drag) return;
    removeListeners();
    drag.row.classList.remove('is-drag-origin');
    try {
      if (drag.row.hasPointerCapture?.(drag.pointerId)) drag.row.releasePointerCapture(drag.pointerId);
    } catch {
      // the row may be gone
    }
    ghost?.remove();
    ghost = null;
    drag = null;
    if (rerender) hooks.render();
  }

  function begin() {
    drag.started = true;
    if (drag.note.desktopPin) {
      hooks.call('focus_sticky_note_window', { slot: drag.note.desktopPin.slot, forceRehome: false });
      hooks.toast(TEXTS.pinnedAlready);
      endDrag({ rerender: false });
      return false;
    }
    try {
      drag.row.setPointerCapture(drag.pointerId);
    } catch {
      // capture is a nicety: the document still sees the moves
    }
    drag.row.classList.add('is-drag-origin');
    return true;
  }

  function tearOff() {
    hideGhost();
    if (findNextFreeStickySlot(hooks.getNotes()) === 0) {
      hooks.toast(TOASTS.pinLimit);
      endDrag();
      return;
    }
    const r = hooks.commit('pin_desktop', { noteId: drag.note.id, layer: 'bottom', tapeStyle: 'frosted', tearoff: true });
    if (!r?.ok) {
      if (r?.reason === 'desktop_pin_limit') hooks.toast(TOASTS.pinLimit);
      endDrag();
      return;
    }
    drag.tornOff = true;
    drag.slot = r.slot;
    if (prewarmed === r.slot) prewarmed = 0;
    // From here the native tear-off owns the pointer.
    if (hooks.inShell) removeListeners();
  }

  function onMove(e) {
    if (!drag || e.pointerId !== drag.pointerId) return;
    const moved = Math.hypot(e.clientX - drag.x, e.clientY - drag.y);
    if (!drag.started) {
      if (moved < START_PX) return;
      if (!begin()) return;
    }
    if (drag.tornOff) {
      if (insideCard(e.clientX, e.clientY)) showGhost(e.clientX, e.clientY);
      else hideGhost();
      return;
    }
    if (insideCard(e.clientX, e.clientY)) showGhost(e.clientX, e.clientY);
    else tearOff();
  }

  function onUp(e) {
    if (!drag || e.pointerId !== drag.pointerId) return;
    const outside = !insideCard(e.clientX, e.clientY);
    if (!drag.started) {
      if (outside && Math.hypot(e.clientX - drag.x, e.clientY - drag.y) >= START_PX && !drag.note.desktopPin) {
        if (begin()) tearOff();
        if (drag && hooks.inShell) return;
      }
      endDrag({ rerender: false });
      return;
    }
    if (drag.tornOff && !hooks.inShell) {
      if (outside) {
        hooks.playSound('stamp');
        hooks.toast(TEXTS.previewPlaced);
      } else {
        hooks.commit('unpin_desktop', { noteId: drag.note.id });
      }
    }
    endDrag();
  }

  function onCancel(e) {
    if (!drag || (e.pointerId !== undefined && e.pointerId !== drag.pointerId)) return;
    if (drag.tornOff && !hooks.inShell) hooks.commit('unpin_desktop', { noteId: drag.note.id });
    endDrag();
  }

  // The pointer left the document with the button held: counts as a move of at least 4 px.
  function onLeave(e) {
    if (!drag || (e.buttons & 1) === 0) return;
    if (!drag.started && Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < START_PX_LEFT_DOCUMENT) return;
    if (!drag.started && !begin()) return;
    if (!drag.tornOff) tearOff();
  }

  // A primary press on a row of the active list.
  function onRowPointerDown(e, note, row) {
    if (drag || e.button !== 0 || !e.isPrimary) return;
    if (e.target.closest('button, input, textarea, select, [contenteditable="true"], a')) return;
    if (hooks.isBusy(note.id)) return;
    drag = { note, row, pointerId: e.pointerId, x: e.clientX, y: e.clientY, started: false, tornOff: false, slot: 0, off: null };
    if (!note.desktopPin) prewarm();
    const moveFn = (ev) => onMove(ev);
    const upFn = (ev) => onUp(ev);
    const cancelFn = (ev) => onCancel(ev);
    const leaveFn = (ev) => onLeave(ev);
    doc.addEventListener('pointermove', moveFn);
    doc.addEventListener('pointerup', upFn);
    doc.addEventListener('pointercancel', cancelFn);
    doc.documentElement.addEventListener('mouseleave', leaveFn);
    row.addEventListener('lostpointercapture', cancelFn);
    drag.off = () => {
      doc.removeEventListener('pointermove', moveFn);
      doc.removeEventListener('pointerup', upFn);
      doc.removeEventListener('pointercancel', cancelFn);
      doc.documentElement.removeEventListener('mouseleave', leaveFn);
      row.removeEventListener('lostpointercapture', cancelFn);
    };
  }

  // "sticky-tearoff-done" ends whatever drag is left.
  function onTearoffDone(payload) {
    const cancelled = payload?.cancelled === true;
    endDrag({ rerender: false });
    if (!cancelled) {
      hooks.playSound('stamp');
      hooks.toast(TEXTS.placed);
    }
    prewarmed = 0;
    hooks.render();
    schedulePrewarm(PREWARM_AFTER_TEAROFF_MS);
  }

  // Escape during a drag cancels it; answers whether a drag was running.
  function cancelByEscape() {
    if (!drag) return false;
    if (drag.tornOff) hooks.commit('unpin_desktop', { noteId: drag.note.id });
    endDrag();
    return true;
  }

  function prewarm(force = false) {
    if (!hooks.inShell || drag?.started || !hooks.canPrewarm()) return;
    const slot = findNextFreeStickySlot(hooks.getNotes());
    if (!slot) {
      prewarmed = 0;
      return;
    }
    if (slot === prewarmed && !force) return;
    prewarmed = slot;
    Promise.resolve(hooks.call('prewarm_sticky_slot', { slot })).then((ok) => {
      if (ok !== true && prewarmed === slot) prewarmed = 0;
    }, () => {
      if (prewarmed === slot) prewarmed = 0;
    });
  }

  function schedulePrewarm(ms = PREWARM_AFTER_RENDER_MS) {
    if (!hooks.inShell) return;
    if (prewarmTimer !== null) win.clearTimeout(prewarmTimer);
    prewarmTimer = win.setTimeout(() => {
      prewarmTimer = null;
      prewarm();
    }, ms);
  }

  function onVisibility(visible) {
    if (visible) schedulePrewarm(PREWARM_AFTER_SHOW_MS);
    else {
      prewarmed = 0;
      if (prewarmTimer !== null) win.clearTimeout(prewarmTimer);
      prewarmTimer = null;
    }
  }

  return {
    onRowPointerDown, onTearoffDone, cancelByEscape, schedulePrewarm, onVisibility,
    isDragging: () => drag !== null && drag.started,
    getPrewarmedSlot: () => prewarmed,
  };
}

export { createTearoffDrag, TEXTS as TEAROFF_TEXTS };
