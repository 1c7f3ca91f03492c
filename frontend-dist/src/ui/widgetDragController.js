// Lets the user drag the badges and the clock that float on the pet page, keeping them inside the visible
// stage, and tells clicks from drags.
import { computeVisibleStageRect, widgetRectToNormalizedCenter, WIDGET_STAGE_PAD_PX } from '../engine/hudLayout.js?v=1';

const WIDGET_DRAG_THRESHOLD_PX = 5;
const CLICK_SUPPRESS_MS = 280;
const DEFAULT_BOUNDS = Object.freeze({ left: 0, top: 0, right: 420, bottom: 330 });

const num = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const noop = () => {};
const clock = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

function shouldStartWidgetDrag(dx, dy, threshold = WIDGET_DRAG_THRESHOLD_PX) {
  const t = Math.max(1, num(threshold, WIDGET_DRAG_THRESHOLD_PX));
  return num(dx) ** 2 + num(dy) ** 2 >= t * t;
}

function computeDraggedWidgetTopLeft({ startLeft, startTop, dx, dy, badgeW, badgeH, bounds } = {}) {
  const b = bounds && typeof bounds === 'object' ? bounds : DEFAULT_BOUNDS;
  const bl = num(b.left, 0);
  const bt = num(b.top, 0);
  const br = num(b.right, 420);
  const bb = num(b.bottom, 330);
  const left = Math.min(Math.max(num(startLeft) + num(dx), bl), Math.max(bl, br - num(badgeW)));
  const top = Math.min(Math.max(num(startTop) + num(dy), bt), Math.max(bt, bb - num(badgeH)));
  return { left, top };
}

function createWidgetDragController(options = {}) {
  const o = options;
  const win = o.win || globalThis.window;
  const now = o.now || clock;
  const pad = num(o.pad, WIDGET_STAGE_PAD_PX);
  const cb = (name) => (typeof o[name] === 'function' ? o[name] : noop);
  const suppressUntil = new Map();
  let press = null;

  function stageSize() {
    const s = typeof o.getStageSize === 'function' ? o.getStageSize() || {} : {};
    return {
      width: Math.max(120, num(s.width) || num(win && win.innerWidth) || 420),
      height: Math.max(90, num(s.height) || num(win && win.innerHeight) || 330),
    };
  }

  function place(p, left, top) {
    const st = p.el.style;
    if (p.anchorMode === 'bottom-center') {
      st.left = `${(Math.round((left + p.width * 0.5) * 10) / 10)}px`;
      st.top = `${(Math.round((top + p.height) * 10) / 10)}px`;
    } else {
      st.left = `${Math.round(left)}px`;
      st.top = `${Math.round(top)}px`;
    }
  }

  function end(commit) {
    const p = press;
    if (!p) return;
    press = null;
    if (win) {
      win.removeEventListener('pointermove', p.onMove);
      win.removeEventListener('pointerup', p.onUp);
      win.removeEventListener('pointercancel', p.onCancel);
      win.removeEventListener('blur', p.onCancel);
    }
    p.el.removeEventListener('lostpointercapture', p.onUp);
    try {
      if (typeof p.el.hasPointerCapture === 'function' && p.el.hasPointerCapture(p.pointerId)) p.el.releasePointerCapture(p.pointerId);
    } catch { /* the capture may already be gone */ }
    cb('setPointerPressed')(false);
    if (!p.dragging) return;
    p.el.classList.remove('is-widget-dragging');
    if (o.boundsEl) o.boundsEl.classList.add('is-hidden');
    suppressUntil.set(p.id, now() + CLICK_SUPPRESS_MS);
    const rect = { left: p.left, top: p.top, width: p.width, height: p.height };
    if (!commit) {
      place(p, p.startLeft, p.startTop);
      cb('onDragCancel')(p.id);
      return;
    }
    const stage = stageSize();
    cb('onDragEnd')(p.id, widgetRectToNormalizedCenter({ ...rect, winW: stage.width, winH: stage.height }), rect);
  }

  function begin(id, el, opts, e) {
    if (press) end(false);
    const origin = typeof o.getStageOrigin === 'function' ? o.getStageOrigin() || {} : {};
    const r = typeof el.getBoundingClientRect === 'function' ? el.getBoundingClientRect() : null;
    const startLeft = r ? num(r.left) - num(origin.left) : num(parseFloat(el.style.left));
    const startTop = r ? num(r.top) - num(origin.top) : num(parseFloat(el.style.top));
    const stage = stageSize();
    const insets = typeof o.getViewportInsets === 'function' ? o.getViewportInsets() : null;
    const p = {
      id, el, anchorMode: opts.anchorMode === 'bottom-center' ? 'bottom-center' : 'top-left', pointerId: e.pointerId,
      x0: num(e.clientX), y0: num(e.clientY), startLeft, startTop, left: startLeft, top: startTop,
      width: Math.max(16, r && num(r.width) > 1 ? r.width : num(el.offsetWidth) || 52),
      height: Math.max(16, r && num(r.height) > 1 ? r.height : num(el.offsetHeight) || 30),
      bounds: computeVisibleStageRect({ winW: stage.width, winH: stage.height, insets, pad }),
      dragging: false,
    };
    p.onMove = (ev) => move(p, ev);
    p.onUp = (ev) => { if (ev.pointerId === undefined || ev.pointerId === p.pointerId) end(true); };
    p.onCancel = (ev) => { if (ev.type === 'blur' || ev.pointerId === p.pointerId) end(false); };
    press = p;
    cb('setPointerPressed')(true);
    try {
      if (typeof el.setPointerCapture === 'function') el.setPointerCapture(e.pointerId);
    } catch { /* capture is a help, not a need */ }
    el.addEventListener('lostpointercapture', p.onUp);
    if (win) {
      win.addEventListener('pointermove', p.onMove);
      win.addEventListener('pointerup', p.onUp);
      win.addEventListener('pointercancel', p.onCancel);
      win.addEventListener('blur', p.onCancel);
    }
  }

  function move(p, e) {
    if (p !== press || e.pointerId !== p.pointerId) return;
    if (p.dragging && !e.buttons) {
      end(true);
      return;
    }
    const dx = num(e.clientX) - p.x0;
    const dy = num(e.clientY) - p.y0;
    if (!p.dragging) {
      if (!shouldStartWidgetDrag(dx, dy)) return;
      p.dragging = true;
      p.el.classList.add('is-widget-dragging');
      if (o.boundsEl) {
        const b = p.bounds;
        Object.assign(o.boundsEl.style, {
          left: `${Math.round(b.left)}px`, top: `${Math.round(b.top)}px`, width: `${Math.round(b.width)}px`, height: `${Math.round(b.height)}px`,
        });
        o.boundsEl.classList.remove('is-hidden');
      }
      cb('onDragStart')(p.id);
    }
    const at = computeDraggedWidgetTopLeft({
      startLeft: p.startLeft, startTop: p.startTop, dx, dy, badgeW: p.width, badgeH: p.height, bounds: p.bounds,
    });
    p.left = at.left;
    p.top = at.top;
    place(p, at.left, at.top);
    cb('onDragMove')(p.id, { left: p.left, top: p.top, width: p.width, height: p.height });
  }

  function bindWidget(id, el, opts = {}) {
    if (!el) return noop;
    const interactive = () => (typeof opts.isInteractive === 'function' ? opts.isInteractive() !== false : true);
    const custom = () => typeof opts.isCustom === 'function' && opts.isCustom() === true;
    const onPointerDown = (e) => {
      if (!interactive()) return;
      e.stopPropagation();
      if (e.button !== 0) return;
      if (typeof opts.shouldIgnoreEvent === 'function' && opts.shouldIgnoreEvent(e)) return;
      begin(id, el, opts, e);
    };
    const onMouseDown = (e) => { if (interactive()) e.stopPropagation(); };
    const onClick = (e) => {
      if (!interactive()) return;
      e.stopPropagation();
      const until = suppressUntil.get(id);
      if (until !== undefined) {
        suppressUntil.delete(id);
        if (now() < until) {
          // Swallowed for every listener of the widget, not only for `onClick`.
          e.preventDefault();
          e.stopImmediatePropagation();
          return;
        }
      }
      if (typeof opts.onClick === 'function') opts.onClick(e);
    };
    const onContextMenu = (e) => {
      if (!interactive() || !custom()) return;
      e.preventDefault();
      e.stopPropagation();
      cb('onReset')(id);
    };
    el.addEventListener('pointerdown', onPointerDown);
    el.addEventListener('mousedown', onMouseDown);
    el.addEventListener('click', onClick);
    el.addEventListener('contextmenu', onContextMenu);
    return () => {
      if (press && press.el === el) end(false);
      el.removeEventListener('pointerdown', onPointerDown);
      el.removeEventListener('mousedown', onMouseDown);
      el.removeEventListener('click', onClick);
      el.removeEventListener('contextmenu', onContextMenu);
    };
  }

  return {
    bindWidget,
    cancelActive: () => end(false),
    isDragging: (id) => !!press && press.dragging && (id === undefined || press.id === id),
    getActiveDragId: () => (press && press.dragging ? press.id : null),
  };
}

export { WIDGET_DRAG_THRESHOLD_PX, computeDraggedWidgetTopLeft, createWidgetDragController, shouldStartWidgetDrag };
