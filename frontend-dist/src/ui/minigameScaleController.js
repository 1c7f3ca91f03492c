// The game pages' size factor: 0.5..2 in 5 % steps, the card's render scale in the window it got,
// keyboard, wheel and handle zooming, and the native window kept in step through a command.
import { emit, invoke, isShellDesktop, patchLocalConfig, quantizeScale5Pct } from './shellBridge.js?v=16';

const RECONCILE_TOLERANCE_PX = 6;
const ANCHOR_SUPPRESS_MS = 450;
const HANDLE_FACTOR = 0.55;
const HANDLE_MIN_STEP = 0.04;

const positive = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback);

function computeMinigameViewportScale({
  targetScale = 1, viewportW = 450, viewportH = 310, baseW = 450, baseH = 310, isPreview = false,
  minScale = 0.5, maxScale = 2, minViewportScale = 0.35, fallback = 1,
} = {}) {
  const quantized = quantizeScale5Pct(targetScale, { min: minScale, max: maxScale, fallback });
  if (isPreview) return quantized;
  const bw = positive(baseW, 450);
  const bh = positive(baseH, 310);
  const vw = positive(viewportW, 450);
  const vh = positive(viewportH, 310);
  return Math.max(minViewportScale, Math.min(maxScale, Math.min(vw / bw, vh / bh)));
}

const ZOOM_IN = ['=', '+', 'Equal', 'NumpadAdd'];
const ZOOM_OUT = ['-', '_', 'Minus', 'NumpadSubtract'];
const ZOOM_RESET = ['0', 'Digit0', 'Numpad0'];

// `win`, `now` and `raf` default to the page's own and are there for tests.
function createMinigameScaleController(options = {}) {
  const {
    baseW = 450, baseH = 310, defaultScale = 1, minScale = 0.5, maxScale = 2, minViewportScale = 0.35,
    isPreview = false, wheelStep = 0.05, keyStep = 0.1, configKey = null, persistLocalInDesktop = false,
    invokeCommand = null, emitEvent = null, buildEmitPayload = null, resizeHandleEl = null, bindWheel = true,
    computeViewportScale = null, onScaleApplied = null, onScaleFeedback = null, onDragStart = null, onDragEnd = null,
  } = options;
  const resetScale = options.resetScale ?? defaultScale;
  const win = options.win ?? globalThis.window;
  const now = options.now ?? (() => globalThis.performance?.now() ?? Date.now());
  const raf = options.raf ?? ((fn) => (win?.requestAnimationFrame ? win.requestAnimationFrame(fn) : setTimeout(fn, 16)));
  const desktop = () => isShellDesktop();

  const normalize = (value) => quantizeScale5Pct(value, { min: minScale, max: maxScale, fallback: defaultScale });
  let targetScale = normalize(options.initialScale ?? defaultScale);
  let renderScale = targetScale;
  let lastReconcileKey = null;
  let suppressNativeUntil = 0;
  const removers = [];
  const listen = (target, type, fn, opts) => {
    target.addEventListener(type, fn, opts);
    removers.push(() => target.removeEventListener(type, fn, opts));
  };
  const sizeOf = (scale) => ({ width: Math.round(baseW * scale), height: Math.round(baseH * scale) });

  function syncUi() {
    const args = { targetScale, viewportW: win?.innerWidth, viewportH: win?.innerHeight, baseW, baseH, isPreview,
      minScale, maxScale, minViewportScale, fallback: defaultScale };
    renderScale = typeof computeViewportScale === 'function' ? computeViewportScale(args) : computeMinigameViewportScale(args);
    if (typeof onScaleApplied === 'function') onScaleApplied({ targetScale, renderScale });
  }

  function setScale(value, { silent = false, persist = true, anchorTopLeft = false, force = false } = {}) {
    const scale = normalize(value);
    if (Math.abs(scale - targetScale) < 0.001 && !force && !(persist && anchorTopLeft)) return false;
    targetScale = scale;
    if (anchorTopLeft) suppressNativeUntil = now() + ANCHOR_SUPPRESS_MS;
    syncUi();
    if (persist && configKey && (!desktop() || persistLocalInDesktop)) patchLocalConfig({ [configKey]: scale });
    if (desktop()) {
      const announce = () => {
        if (!persist || !emitEvent) return;
        const payload = typeof buildEmitPayload === 'function' ? buildEmitPayload(scale, { anchorTopLeft }) : { scale, anchorTopLeft };
        Promise.resolve(emit(emitEvent, payload)).catch(() => {});
      };
      if (invokeCommand) Promise.resolve(invoke(invokeCommand, { scale, anchorTopLeft })).then(announce, announce);
      else announce();
    }
    if (!silent && typeof onScaleFeedback === 'function') onScaleFeedback(scale, sizeOf(scale));
    return true;
  }

  function reconcileNativeWindowSize() {
    if (!desktop() || isPreview || !invokeCommand || now() < suppressNativeUntil) return;
    const w = win?.innerWidth;
    const h = win?.innerHeight;
    if (!(w > 0 && h > 0)) return;
    const want = sizeOf(targetScale);
    const key = `${targetScale.toFixed(2)}@${w}x${h}`;
    if (Math.abs(w - want.width) <= RECONCILE_TOLERANCE_PX && Math.abs(h - want.height) <= RECONCILE_TOLERANCE_PX) {
      lastReconcileKey = key;
      return;
    }
    if (key === lastReconcileKey) return;
    lastReconcileKey = key;
    Promise.resolve(invoke(invokeCommand, { scale: targetScale })).catch(() => {});
  }

  function syncExternalScale(value, { reconcileNative = true } = {}) {
    const before = targetScale;
    targetScale = normalize(value);
    syncUi();
    if (reconcileNative) reconcileNativeWindowSize();
    return Math.abs(targetScale - before) > 0.001;
  }

  function handleKeydownZoom(event) {
    if (!event || !(event.ctrlKey || event.metaKey)) return false;
    const matches = (list) => list.includes(event.key) || list.includes(event.code);
    if (matches(ZOOM_IN)) setScale(targetScale + keyStep);
    else if (matches(ZOOM_OUT)) setScale(targetScale - keyStep);
    else if (matches(ZOOM_RESET)) setScale(resetScale);
    else return false;
    event.preventDefault();
    return true;
  }

  if (bindWheel && win?.addEventListener) {
    listen(win, 'wheel', (event) => {
      if (!(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      setScale(targetScale + (event.deltaY < 0 ? wheelStep : -wheelStep));
    }, { passive: false });
  }

  if (resizeHandleEl) {
    let drag = null;
    let framePending = false;
    listen(resizeHandleEl, 'pointerdown', (event) => {
      resizeHandleEl.setPointerCapture?.(event.pointerId);
      resizeHandleEl.classList?.add('is-dragging');
      drag = { x: event.screenX, y: event.screenY, scale: targetScale, pending: null };
      if (typeof onDragStart === 'function') onDragStart();
    });
    listen(resizeHandleEl, 'pointermove', (event) => {
      if (!drag) return;
      drag.pending = normalize(drag.scale + ((event.screenX - drag.x) / baseW + (event.screenY - drag.y) / baseH) * HANDLE_FACTOR);
      if (framePending) return;
      framePending = true;
      raf(() => {
        framePending = false;
        if (drag && drag.pending !== null && Math.abs(drag.pending - targetScale) >= HANDLE_MIN_STEP) {
          setScale(drag.pending, { silent: true, persist: false, anchorTopLeft: true });
        }
      });
    });
    const finish = () => {
      if (!drag) return;
      resizeHandleEl.classList?.remove('is-dragging');
      const scale = drag.pending ?? targetScale;
      drag = null;
      setScale(scale, { silent: true, persist: true, anchorTopLeft: true, force: true });
      if (typeof onDragEnd === 'function') onDragEnd(targetScale, sizeOf(targetScale));
    };
    listen(resizeHandleEl, 'pointerup', finish);
    listen(resizeHandleEl, 'pointercancel', finish);
  }

  return {
    normalize,
    getTargetScale: () => targetScale,
    getRenderScale: () => renderScale,
    syncUi,
    setScale,
    syncExternalScale,
    reconcileNativeWindowSize,
    handleKeydownZoom,
    dispose: () => removers.splice(0).forEach((remove) => remove()),
  };
}

export { computeMinigameViewportScale, createMinigameScaleController };
