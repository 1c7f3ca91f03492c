// Paces the pet's drawing, contains render-loop errors, creates the WebGL renderer and watches its context.

const MAX_PET_PIXEL_RATIO = 1.5;
const ACTIVE_MIN_FRAME_MS = 13.5;
const MOUSE_ONLY_MIN_FRAME_MS = 13.5;
const IDLE_MIN_FRAME_MS = 42;
const SLEEP_MIN_FRAME_MS = 85;
const HIDDEN_MIN_FRAME_MS = 250;
const WEBGL_UNRECOVERED_REBUILD_DELAY_MS = 1200;

const RENDERER_ATTEMPTS = Object.freeze([
  Object.freeze({ antialias: true, alpha: true, powerPreference: 'low-power', stencil: false }),
  Object.freeze({ antialias: false, alpha: true, powerPreference: 'default', stencil: false }),
]);
const MATERIAL_TEXTURE_SLOTS = Object.freeze(['map', 'alphaMap', 'emissiveMap', 'roughnessMap', 'metalnessMap', 'normalMap']);
const TRANSIENT_BOOT_ERROR_RE = /\bwebgl\b|context\s*(lost|creation|unavailable)|creating\s+webgl|failed\s+to\s+fetch\s+dynamically\s+imported\s+module|importing\s+a\s+module\s+script\s+failed|error\s+loading\s+dynamically\s+imported\s+module/i;
const RENDER_RETRY_MS = 120;
const STALE_RAF_MS = 1500;
const PROBE_ROWS = Object.freeze([0.46, 0.62, 0.32, 0.76, 0.18, 0.88, 0.1]);
const PROBE_COLUMNS = Object.freeze([0.5, 0.38, 0.62, 0.25, 0.75, 0.14, 0.86]);

const _pixel = new Uint8Array(4);
// Reported by the pet page; no pacing rule depends on it.
let gamePassthroughActive = false;

const pageNow = () => (globalThis.performance && typeof globalThis.performance.now === 'function' ? globalThis.performance.now() : Date.now());
const guarded = (fn) => {
  try {
    fn();
  } catch {
    // disposal is best effort
  }
};

function isWebGLContextLost(renderer) {
  try {
    const gl = renderer && typeof renderer.getContext === 'function' ? renderer.getContext() : null;
    return !!(gl && typeof gl.isContextLost === 'function' && gl.isContextLost());
  } catch {
    return false;
  }
}

function isTransientBootLoadError(error) {
  if (!error) return false;
  if (error.isWebGLInitError === true) return true;
  const message = typeof error === 'string' ? error : error.message;
  return typeof message === 'string' && TRANSIENT_BOOT_ERROR_RE.test(message);
}

function disposeWebGLRendererSafely(renderer) {
  if (!renderer) return;
  guarded(() => renderer.dispose());
  guarded(() => renderer.forceContextLoss());
  guarded(() => {
    const canvas = renderer.domElement;
    if (canvas) {
      canvas.width = 0;
      canvas.height = 0;
    }
  });
}

function createPetWebGLRenderer(THREE = globalThis.THREE) {
  let lastError = null;
  for (const attempt of RENDERER_ATTEMPTS) {
    let renderer = null;
    try {
      renderer = new THREE.WebGLRenderer({ ...attempt });
    } catch (err) {
      lastError = err;
      disposeWebGLRendererSafely(renderer);
      continue;
    }
    if (isWebGLContextLost(renderer)) {
      disposeWebGLRendererSafely(renderer);
      lastError = new Error('WebGL context already lost at renderer creation');
      continue;
    }
    renderer.setPixelRatio(Math.min(MAX_PET_PIXEL_RATIO, globalThis.devicePixelRatio || 1));
    if (renderer.domElement && renderer.domElement.classList) renderer.domElement.classList.add('cat-3d-canvas');
    return renderer;
  }
  const error = lastError instanceof Error ? lastError : new Error(lastError ? String(lastError) : 'Failed to create WebGLRenderer');
  error.isWebGLInitError = true;
  throw error;
}

function resolveTargetFrameMs({ isIdle = false, isMouseOnly = false, isAsleep = false, isHidden = false } = {}) {
  if (isHidden) return HIDDEN_MIN_FRAME_MS;
  if (isIdle) return isAsleep ? SLEEP_MIN_FRAME_MS : IDLE_MIN_FRAME_MS;
  return isMouseOnly ? MOUSE_ONLY_MIN_FRAME_MS : ACTIVE_MIN_FRAME_MS;
}

function shouldSkipRenderFrame({
  now, lastRenderTime, renderedOnce, syncInit, forceRender, contextLost, isIdle, isMouseOnly, isAsleep, isHidden,
} = {}) {
  if (contextLost) return true;
  if (!renderedOnce || syncInit || typeof now !== 'number' || now !== now) return false;
  const elapsed = now - lastRenderTime;
  if (!(elapsed >= 0)) return false;
  const target = forceRender ? ACTIVE_MIN_FRAME_MS : resolveTargetFrameMs({ isIdle, isMouseOnly, isAsleep, isHidden });
  return elapsed < target;
}

function createFrameScheduler(render, options = {}) {
  const raf = options.requestAnimationFrame || ((cb) => globalThis.requestAnimationFrame(cb));
  const caf = options.cancelAnimationFrame || ((id) => globalThis.cancelAnimationFrame(id));
  const setTimer = options.setTimeout || ((cb, ms) => globalThis.setTimeout(cb, ms));
  const clearTimer = options.clearTimeout || ((id) => globalThis.clearTimeout(id));
  const now = options.now || pageNow;
  const onFatal = typeof options.onFatalLoopError === 'function' ? options.onFatalLoopError : null;
  const limit = Math.max(1, Math.floor(Number.isFinite(options.maxConsecutiveErrors) ? options.maxConsecutiveErrors : 3));

  let rafId = null;
  let timerId = null;
  let timerIsRetry = false;
  let disposed = false;
  let paused = false;
  let errorCount = 0;
  let fatal = false;
  let lastFrameTs = -1e9;
  let rafRequestedAt = 0;
  let highRefreshStreak = 0;

  const pending = () => rafId !== null || timerId !== null;

  function cancelAll() {
    if (rafId !== null) caf(rafId);
    if (timerId !== null) clearTimer(timerId);
    rafId = null;
    timerId = null;
    timerIsRetry = false;
  }

  function requestFrame() {
    if (rafId !== null) return;
    rafRequestedAt = now();
    rafId = raf(onFrame);
  }

  function startTimer(ms, isRetry) {
    timerIsRetry = isRetry;
    timerId = setTimer(() => {
      timerId = null;
      timerIsRetry = false;
      if (!disposed && !paused) requestFrame();
    }, ms);
  }

  function onFrame(t) {
    rafId = null;
    if (disposed || paused) return;
    const gap = t - lastFrameTs;
    if (gap > 1 && gap < 11.5) highRefreshStreak = Math.min(4, highRefreshStreak + 1);
    else if (gap >= 13 && gap < 40) highRefreshStreak = 0;
    lastFrameTs = t;
    try {
      render(t);
      errorCount = 0;
      fatal = false;
    } catch (err) {
      errorCount += 1;
      console.warn(`[framePacer] Render loop error (${errorCount}/${limit}):`, err);
      if (errorCount >= limit) {
        const first = !fatal;
        fatal = true;
        cancelAll();
        if (first && !disposed && onFatal) onFatal(err);
      } else if (!pending()) {
        startTimer(RENDER_RETRY_MS, true);
      }
    }
    if (disposed || paused) cancelAll();
  }

  function schedule({ isIdle = false, isAsleep = false, isHidden = false, contextLost = false, now: at, lastRenderTime } = {}) {
    if (disposed || paused || fatal) return;
    const t = typeof at === 'number' ? at : now();
    const last = typeof lastRenderTime === 'number' ? lastRenderTime : t;
    cancelAll();
    const elapsed = Math.max(0, t - last);
    if (isHidden || contextLost) {
      startTimer(HIDDEN_MIN_FRAME_MS, false);
    } else if (isIdle) {
      const target = isAsleep ? SLEEP_MIN_FRAME_MS : IDLE_MIN_FRAME_MS;
      startTimer(Math.max(12, Math.round(target - elapsed - 6)), false);
    } else if (highRefreshStreak >= 2 && t - last < 6) {
      startTimer(Math.max(6, Math.round(ACTIVE_MIN_FRAME_MS - elapsed - 5)), false);
    } else {
      requestFrame();
    }
  }

  function wake() {
    if (disposed || paused) return;
    if (fatal) {
      fatal = false;
      errorCount = 0;
      if (!pending()) requestFrame();
      return;
    }
    if (timerId !== null && timerIsRetry) return;
    if (timerId !== null) {
      clearTimer(timerId);
      timerId = null;
    }
    if (rafId !== null && now() - rafRequestedAt >= STALE_RAF_MS) {
      caf(rafId);
      rafId = null;
    }
    requestFrame();
  }

  function setPaused(on) {
    const next = !!on;
    if (disposed || next === paused) return;
    paused = next;
    if (paused) {
      cancelAll();
    } else {
      fatal = false;
      errorCount = 0;
      if (!pending()) requestFrame();
    }
  }

  return {
    schedule,
    wake,
    isAlive: () => !disposed && !paused && pending(),
    setPaused,
    isPaused: () => paused,
    isSleepingTimer: () => timerId !== null,
    cancel: cancelAll,
    dispose() {
      disposed = true;
      paused = false;
      cancelAll();
    },
  };
}

function attachWebGLContextGuards(renderer, {
  onLost, onRestored, onUnrecovered, unrecoveredDelayMs = WEBGL_UNRECOVERED_REBUILD_DELAY_MS, hideCanvasOnLost = true,
  now = pageNow, setTimeout: setTimer = (cb, ms) => globalThis.setTimeout(cb, ms),
  clearTimeout: clearTimer = (id) => globalThis.clearTimeout(id),
} = {}) {
  const canvas = renderer && renderer.domElement;
  if (!canvas || typeof canvas.addEventListener !== 'function') return () => {};
  let delay = WEBGL_UNRECOVERED_REBUILD_DELAY_MS;
  if (typeof unrecoveredDelayMs === 'number' && !Number.isNaN(unrecoveredDelayMs)) delay = Math.max(0, unrecoveredDelayMs);
  let detached = false;
  let lost = false;
  let lossSeen = false;
  let restoring = false;
  let timer = null;

  const stopTimer = () => {
    if (timer !== null) clearTimer(timer);
    timer = null;
  };
  const call = (fn, arg) => {
    if (typeof fn !== 'function') return;
    try {
      fn(arg);
    } catch (err) {
      console.warn('[framePacer] Context guard callback failed:', err);
    }
  };

  function handleLost(event) {
    if (detached) return;
    if (event && typeof event.preventDefault === 'function') event.preventDefault();
    const first = !lossSeen;
    lost = true;
    lossSeen = true;
    if (hideCanvasOnLost && canvas.style) canvas.style.visibility = 'hidden';
    if (first || canvas.__webglLostAt === undefined || canvas.__webglLostAt === null) canvas.__webglLostAt = now();
    call(onLost, event);
    if (typeof onUnrecovered === 'function' && timer === null) {
      timer = setTimer(() => {
        timer = null;
        if (lost && !detached) call(onUnrecovered);
      }, delay);
    }
  }

  function handleRestored(event) {
    if (detached || restoring) return;
    if (lossSeen && !lost) return;
    restoring = true;
    lost = false;
    lossSeen = true;
    stopTimer();
    delete canvas.__webglLostAt;
    try {
      call(onRestored, event);
    } finally {
      restoring = false;
    }
    if (!detached && !lost && canvas.style) canvas.style.visibility = '';
  }

  canvas.addEventListener('webglcontextlost', handleLost, false);
  canvas.addEventListener('webglcontextrestored', handleRestored, false);
  return function detach() {
    if (detached) return;
    detached = true;
    lost = false;
    stopTimer();
    delete canvas.__webglLostAt;
    canvas.removeEventListener('webglcontextlost', handleLost, false);
    canvas.removeEventListener('webglcontextrestored', handleRestored, false);
  };
}

const probeResult = (ok, supported, blank, reason) => ({ ok, supported, blank, reason });
const failed = (reason) => probeResult(false, true, true, reason);

function probeWebGLCanvasHasVisiblePixels(renderer, { renderSync, renderTarget, pixelBuffer, alphaThreshold = 8 } = {}) {
  if (!renderer) return probeResult(true, false, false, 'no_renderer');
  let gl;
  try {
    gl = renderer.getContext();
  } catch {
    return failed('get_context_error');
  }
  if (!gl || (typeof gl.isContextLost === 'function' && gl.isContextLost())) return failed('context_lost');
  const useTarget = !!renderTarget && typeof renderer.readRenderTargetPixels === 'function';
  if (!useTarget && typeof gl.readPixels !== 'function') return probeResult(true, false, false, 'unsupported');
  if (typeof renderSync === 'function') {
    try {
      renderSync();
    } catch {
      return failed('render_error');
    }
    if (gl.isContextLost()) return failed('context_lost_after_render');
  }
  const threshold = Math.min(255, Math.max(1, typeof alphaThreshold === 'number' && alphaThreshold > 0 ? alphaThreshold : 8));
  if (useTarget) {
    const w = Math.floor(renderTarget.width);
    const h = Math.floor(renderTarget.height);
    if (!(w >= 2 && h >= 2)) return failed('zero_size');
    const need = w * h * 4;
    const buffer = pixelBuffer && pixelBuffer.length >= need ? pixelBuffer : new Uint8Array(need);
    try {
      renderer.readRenderTargetPixels(renderTarget, 0, 0, w, h, buffer);
    } catch {
      return failed('read_pixels_error');
    }
    for (let i = 3; i < need; i += 4) {
      if (buffer[i] >= threshold) return probeResult(true, true, false, 'visible');
    }
    return failed('zero_alpha');
  }
  const canvas = renderer.domElement || {};
  const w = Math.floor(gl.drawingBufferWidth || canvas.width || 0);
  const h = Math.floor(gl.drawingBufferHeight || canvas.height || 0);
  if (!(w >= 2 && h >= 2)) return failed('zero_size');
  try {
    for (const fy of PROBE_ROWS) {
      const y = Math.min(h - 1, Math.max(0, Math.floor(h * fy)));
      for (const fx of PROBE_COLUMNS) {
        const x = Math.min(w - 1, Math.max(0, Math.floor(w * fx)));
        gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, _pixel);
        if (_pixel[3] >= threshold) return probeResult(true, true, false, 'visible');
      }
    }
  } catch {
    return failed('read_pixels_error');
  }
  return failed('zero_alpha');
}

function createCachedRectReader(element, maxAgeMs = 250, { target = globalThis.window } = {}) {
  let cached = null;
  let takenAt = 0;
  let valid = false;
  const invalidate = () => {
    valid = false;
  };
  const canListen = target && typeof target.addEventListener === 'function';
  if (canListen) {
    target.addEventListener('resize', invalidate, { passive: true });
    target.addEventListener('scroll', invalidate, { passive: true });
  }
  return {
    read(now = pageNow()) {
      if (!element) return null;
      if (!valid || !cached || now - takenAt > maxAgeMs) {
        cached = element.getBoundingClientRect();
        takenAt = now;
        valid = true;
      }
      return cached;
    },
    invalidate,
    dispose() {
      if (canListen) {
        target.removeEventListener('resize', invalidate, { passive: true });
        target.removeEventListener('scroll', invalidate, { passive: true });
      }
    },
  };
}

const isNumber = (p) => typeof p === 'number' && !Number.isNaN(p);

// Whether a face patch's six parameters (an array) are all within `epsilon` of its last ones; else they are
// kept (in a typed array on the mesh: this runs per patch per frame).
function shouldSkipFacePatchUpdate(mesh, params, epsilon = 0.0001) {
  if (!mesh || !mesh.userData || !params || params.length !== 6) return false;
  for (let k = 0; k < 6; k += 1) if (!isNumber(params[k])) return false;
  let prev = mesh.userData._patchParams;
  const known = prev instanceof Float64Array;
  if (known) {
    let same = true;
    for (let k = 0; k < 6; k += 1) if (Math.abs(prev[k] - params[k]) > epsilon) same = false;
    if (same) return true;
  } else prev = mesh.userData._patchParams = new Float64Array(6);
  for (let k = 0; k < 6; k += 1) prev[k] = params[k];
  return false;
}

function forEachObject(root, visit) {
  for (const node of Array.isArray(root) ? root : [root]) {
    if (!node) continue;
    if (typeof node.traverse === 'function') node.traverse(visit);
    else visit(node);
  }
}

const materialsOf = (obj) => (Array.isArray(obj.material) ? obj.material : (obj.material ? [obj.material] : []));
const isTextureLike = (v) => !!v && typeof v === 'object' && (v.isTexture === true || 'needsUpdate' in v);

function forEachMaterialTexture(material, visit) {
  for (const slot of MATERIAL_TEXTURE_SLOTS) if (isTextureLike(material[slot])) visit(material[slot]);
  if (material.uniforms && typeof material.uniforms === 'object') {
    for (const u of Object.values(material.uniforms)) if (u && isTextureLike(u.value)) visit(u.value);
  }
}

function markSceneTexturesNeedsUpdate(scene) {
  const seen = new Set();
  forEachObject(scene, (obj) => {
    for (const m of materialsOf(obj)) {
      forEachMaterialTexture(m, (tex) => {
        if (seen.has(tex)) return;
        seen.add(tex);
        tex.needsUpdate = true;
      });
    }
  });
  return seen.size;
}

function disposeSceneResources(root, { protectedGeometries, protectedTextures } = {}) {
  const geometries = new Set();
  const materials = new Set();
  const textures = new Set();
  const has = (set, v) => !!set && typeof set.has === 'function' && set.has(v);
  forEachObject(root, (obj) => {
    const g = obj.geometry;
    if (g && !(g.userData && g.userData._pavoSharedCachedGeometry) && !has(protectedGeometries, g)) geometries.add(g);
    for (const m of materialsOf(obj)) {
      materials.add(m);
      forEachMaterialTexture(m, (tex) => {
        if (!(tex.userData && tex.userData._pavoSharedCachedTexture) && !has(protectedTextures, tex)) textures.add(tex);
      });
    }
  });
  for (const g of geometries) guarded(() => g.dispose());
  for (const t of textures) guarded(() => t.dispose());
  for (const m of materials) guarded(() => m.dispose());
  return { geometries: geometries.size, textures: textures.size, materials: materials.size };
}

function setGamePassthroughActive(on) {
  gamePassthroughActive = !!on;
  return gamePassthroughActive;
}

export {
  MAX_PET_PIXEL_RATIO, ACTIVE_MIN_FRAME_MS, MOUSE_ONLY_MIN_FRAME_MS, IDLE_MIN_FRAME_MS, SLEEP_MIN_FRAME_MS,
  HIDDEN_MIN_FRAME_MS, WEBGL_UNRECOVERED_REBUILD_DELAY_MS, RENDERER_ATTEMPTS, MATERIAL_TEXTURE_SLOTS,
  createPetWebGLRenderer, isTransientBootLoadError, isWebGLContextLost, resolveTargetFrameMs, shouldSkipRenderFrame,
  createFrameScheduler, attachWebGLContextGuards, probeWebGLCanvasHasVisiblePixels, createCachedRectReader,
  shouldSkipFacePatchUpdate, markSceneTexturesNeedsUpdate, disposeSceneResources, disposeWebGLRendererSafely,
  setGamePassthroughActive,
};
