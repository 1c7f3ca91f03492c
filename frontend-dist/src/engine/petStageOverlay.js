// The stage every species renderer is built on: WebGL renderer with context guards and outline pass, scene and
// camera, and the page elements over the canvas (key chips, sleep letters, focus clock, daydream bubble,
// particles, mouse trail) placed from the 3D scene each frame; health diagnostics and disposal.
import {
  createPetWebGLRenderer, attachWebGLContextGuards, createFrameScheduler, createCachedRectReader,
  probeWebGLCanvasHasVisiblePixels, markSceneTexturesNeedsUpdate, disposeSceneResources, disposeWebGLRendererSafely,
} from './framePacer.js?v=1';
import { PetOutlinePass } from './petOutlinePass.js?v=1';
import { createDeskMouseTrail2D } from './deskMouseTrail2D.js?v=1';
import {
  createLiveClockFace, computeElectronicClockLayout, getElectronicClockMetrics, measureVisibleHeadAccessoryScreenBounds,
  normalizePomoClockStyle, normalizePomoClockColorMode, normalizePomoClockCustomColor,
} from './electronicClock.js?v=1';
import { DaydreamBubbleOverlay, measureHeadScreenMetrics } from './daydreamBubble.js?v=1';
import { pomoClockSeconds } from './pomoClockTime.js?v=1';
import { isSharedVfxKind, updateSharedVfxParticle } from './celebrationAndMusicVfx.js?v=1';
import { solveCustomWidgetPlacement } from './hudLayout.js?v=1';
import { createProjectionCache } from './projectionCache.js?v=1';
import { ensureStageOverlayStyles } from './stageOverlayStyles.js?v=1';
import { clamp } from './deskMath.js?v=1';

const CLOCK_TITLE = '点击暂停 / 继续番茄钟';
const STALL_MS = 6000;
const PROBE_SIZE = 32;
const HEAD_METRIC_X = Object.freeze(['headLeftPx', 'headRightPx', 'headPx', 'avoidLeftPx', 'avoidRightPx']);
const HEAD_METRIC_Y = Object.freeze(['headTopPy', 'headBottomPy', 'headPy', 'avoidTopPy']);
const ITEM_X = Object.freeze(['leftPx', 'rightPx', 'centerPx']);
const ITEM_Y = Object.freeze(['topPy']);

const pageNow = () => (globalThis.performance ? globalThis.performance.now() : Date.now());
const handler = (r, name) => (r.handlers && typeof r.handlers[name] === 'function' ? r.handlers[name] : null);

function initPetStage(r, {
  species = 'cat', cam = null, look = null, fov = 29, near = 0.1, far = 100, withLimbScratch = false, beforeWebGL = null,
  useExternalTrailCanvas = false, onContextRestoredExtra = null, THREE: given = null,
} = {}) {
  const THREE = given || globalThis.THREE;
  if (!THREE) throw new Error('Three.js not loaded');
  const host = r.host;
  r.THREE = THREE;
  r.V = (x = 0, y = 0, z = 0) => new THREE.Vector3(x, y, z);
  r.species = species;
  r.disposed = false;
  r._stageDisposed = false;
  r._contextLost = false;
  r._createdAt = pageNow();
  r._lastLoopTickAt = r._createdAt;
  r._scheduledFrameCount = 0;
  r._drawnOnce = false;
  r.particles = [];
  if (host) host.replaceChildren();
  const doc = host ? host.ownerDocument : globalThis.document;
  try {
    if (!r.studioStillness) {
      if (useExternalTrailCanvas && doc) {
        const canvas = doc.createElement('canvas');
        canvas.className = 'desk-mouse-trail-canvas';
        host.appendChild(canvas);
        r.mouseTrail = createDeskMouseTrail2D({ externalCanvas: canvas, maxDpr: 1.5 });
      } else r.mouseTrail = createDeskMouseTrail2D({ hostEl: host, maxDpr: 1.5 });
    }
    if (typeof beforeWebGL === 'function') beforeWebGL(r);
    r.renderer = createPetWebGLRenderer(THREE);
    r.renderer.setClearColor(0x000000, 0);
    if (host) host.appendChild(r.renderer.domElement);
    r.outlinePass = new PetOutlinePass(r.renderer, THREE);
  } catch (err) {
    r.outlinePass?.dispose();
    disposeWebGLRendererSafely(r.renderer);
    r.mouseTrail?.dispose();
    r.outlinePass = null;
    r.renderer = null;
    r.mouseTrail = null;
    if (host) host.replaceChildren();
    throw err;
  }
  r._detachContextGuards = attachWebGLContextGuards(r.renderer, {
    onLost: () => {
      r._contextLost = true;
      r.mouseTrail?.clear();
    },
    onRestored: () => {
      r._contextLost = false;
      const restored = handler(r, 'onWebGLContextRestored');
      if (restored && !r.disposed) {
        restored();
        return;
      }
      r._lastSize = null;
      r._drawnOnce = false;
      r.outlinePass?.onContextRestored();
      r._stageRectReader?.invalidate();
      if (r.scene) markSceneTexturesNeedsUpdate(r.scene);
      if (typeof onContextRestoredExtra === 'function') onContextRestoredExtra(r);
      r._probeTarget?.dispose();
      r._probeTarget = null;
      if (typeof r._animate === 'function') {
        try {
          r._animate(pageNow(), true);
        } catch (err) {
          console.warn('[petStageOverlay] Frame after context restore failed:', err);
        }
      }
      r._frameScheduler?.wake();
    },
    onUnrecovered: () => handler(r, 'onWebGLContextUnrecovered')?.(),
  });
  r.isWebGLContextLost = () => Boolean(r._contextLost);
  r.getWebGLHealthDiagnostics = (opts) => getWebGLHealthDiagnostics(r, opts);
  r._stageRectReader = host ? createCachedRectReader(host, 250) : null;
  buildOverlayElements(r, doc, species);
  r.scene = new THREE.Scene();
  r.camera = new THREE.PerspectiveCamera(fov, 420 / 330, near, far);
  const c = cam || { x: 0, y: 5, z: 10.2 };
  const l = look || { x: 0, y: 1.35, z: 0.45 };
  r.CAM = new THREE.Vector3(c.x, c.y, c.z);
  r.LOOK = new THREE.Vector3(l.x, l.y, l.z);
  r.camera.position.copy(r.CAM);
  r.camera.lookAt(r.LOOK);
  r.raycaster = new THREE.Raycaster();
  r.rayNdc = new THREE.Vector2();
  r.proj = new THREE.Vector3();
  r.tmpGoal = new THREE.Vector3();
  r._trailProj = new THREE.Vector3();
  r._overlayV = new THREE.Vector3();
  r._overlayV2 = new THREE.Vector3();
  r._measureScratch = { THREE };
  r._projCache = createProjectionCache(THREE);
  r._measureW = 420;
  r._measureH = 330;
  r._measureExtras = null;
  r._measureItem = (o) => measureVisibleHeadAccessoryScreenBounds(o, r.camera, r._measureW, r._measureH, r._measureScratch);
  r._measureHead = (o) => measureHeadScreenMetrics(o, r.camera, r._measureW, r._measureH, r._measureScratch, r._measureExtras);
  r._itemMeasureOpts = { xKeys: ITEM_X, yKeys: ITEM_Y, userKey: null };
  r._headMeasureOpts = { xKeys: HEAD_METRIC_X, yKeys: HEAD_METRIC_Y, userKey: null };
  if (withLimbScratch) {
    r._limbA = new THREE.Vector3();
    r._limbB = new THREE.Vector3();
    r._limbC = new THREE.Vector3();
    r.AXIS_X = new THREE.Vector3(1, 0, 0);
    r.AXIS_Y = new THREE.Vector3(0, 1, 0);
    r.AXIS_Z = new THREE.Vector3(0, 0, 1);
  }
  return r;
}

function buildOverlayElements(r, doc, species) {
  if (!doc || !r.host) return;
  ensureStageOverlayStyles(doc);
  const layer = doc.createElement('div');
  layer.className = 'key-chip-layer';
  r.host.appendChild(layer);
  r.chipLayer = layer;
  const zzz = doc.createElement('div');
  zzz.className = 'cat-zzz';
  for (let i = 0; i < 3; i += 1) {
    const s = doc.createElement('span');
    s.textContent = 'Z';
    zzz.appendChild(s);
  }
  zzz.style.display = 'none';
  layer.appendChild(zzz);
  r.zzzEl = zzz;
  const clock = doc.createElement('button');
  clock.type = 'button';
  clock.className = 'pomo-led-clock';
  clock.title = CLOCK_TITLE;
  clock.hidden = true;
  const onClock = (e) => {
    e.stopPropagation();
    if (r.disposed) return;
    const custom = handler(r, 'onPomoClockClick');
    if (custom) custom(e);
    else if (r.sm && typeof r.sm.togglePausePomodoro === 'function') r.sm.togglePausePomodoro(pageNow());
    r._frameScheduler?.wake();
  };
  const onPress = (e) => {
    r._pomoPressed = true;
    e.stopPropagation();
  };
  const onRelease = () => {
    r._pomoPressed = false;
  };
  clock.addEventListener('click', onClock);
  clock.addEventListener('pointerdown', onPress);
  clock.addEventListener('pointerup', onRelease);
  clock.addEventListener('pointercancel', onRelease);
  r._pomoClockGuards = () => {
    clock.removeEventListener('click', onClock);
    clock.removeEventListener('pointerdown', onPress);
    clock.removeEventListener('pointerup', onRelease);
    clock.removeEventListener('pointercancel', onRelease);
  };
  layer.appendChild(clock);
  r.pomoLedEl = clock;
  r._pomoState = {
    style: '', styleRaw: null, colorMode: '', colorModeRaw: null, customRaw: null, customHex: '', face: null, mmss: '25:00', shown: false,
    x: null, y: null, w: null, h: null, custom: null, mode: '', layoutKey: '',
  };
  r._pomoClockRect = null;
  r._zzzState = { display: '', font: '', x: null, y: null, op: null, fontPx: null };
  r.daydreamOverlay = new DaydreamBubbleOverlay(layer, {
    species,
    onPop: () => {
      if (r.disposed) return;
      if (r.sm && typeof r.sm.popDaydreamBubble === 'function') r.sm.popDaydreamBubble(pageNow());
      r._frameScheduler?.wake();
    },
    onVisibilityChange: (clickable) => handler(r, 'onDaydreamVisibilityChange')?.(clickable),
  });
}

function getWebGLHealthDiagnostics(r, { checkGlError = false, checkBlankCanvas = false } = {}) {
  const now = pageNow();
  const canvas = r.renderer && r.renderer.domElement;
  const docHidden = typeof document !== 'undefined' && document.visibilityState === 'hidden';
  const paused = Boolean(r._frameScheduler && r._frameScheduler.isPaused && r._frameScheduler.isPaused());
  const canvasHidden = Boolean(canvas && canvas.style && canvas.style.visibility === 'hidden');
  const lostAt = canvas && (typeof canvas.__webglLostAt === 'number' && canvas.__webglLostAt - canvas.__webglLostAt === 0) ? canvas.__webglLostAt : null;
  const hostRect = r.host && r.host.getBoundingClientRect ? r.host.getBoundingClientRect() : null;
  const hostHasSize = Boolean(hostRect && hostRect.width > 0 && hostRect.height > 0);
  const zeroSize = Boolean(hostHasSize && canvas && (canvas.width === 0 || canvas.height === 0));
  const loopDead = Boolean(!r.disposed && !paused && r._frameScheduler && !r._frameScheduler.isAlive());
  const since = now - (r._lastLoopTickAt || r._createdAt || now);
  const renderStalled = Boolean(!r.disposed && !docHidden && !paused && since >= STALL_MS);
  const d = {
    contextLost: Boolean(r._contextLost), canvasHidden, hiddenForMs: canvasHidden && lostAt !== null ? now - lostAt : 0, zeroSize,
    glError: 0, loopDead, renderStalled, stalledMs: renderStalled ? since : 0, scheduledFrameCount: r._scheduledFrameCount || 0,
    canvasBlank: false, blankProbeReason: 'not_checked',
  };
  if (checkGlError && !d.contextLost && r.renderer) {
    try {
      const gl = r.renderer.getContext();
      d.glError = gl.getError();
      if (d.glError === 37442) d.contextLost = true;
    } catch {
      d.glError = -1;
    }
  }
  const switching = Boolean(r._switchActorState || r.switchActor);
  const healthy = !d.contextLost && !canvasHidden && !zeroSize && !docHidden && !paused;
  if (checkBlankCanvas && healthy && r._drawnOnce && !switching && !(r.dockBlend > 0.02) && !r.isDragging && hostHasSize && r.scene) {
    const probe = runBlankProbe(r);
    d.canvasBlank = probe.blank;
    d.blankProbeReason = probe.reason;
  }
  return d;
}

function runBlankProbe(r) {
  const THREE = r.THREE;
  const gl = r.renderer;
  if (!r._probeTarget) r._probeTarget = new THREE.WebGLRenderTarget(PROBE_SIZE, PROBE_SIZE, { depthBuffer: true });
  const prevTarget = gl.getRenderTarget();
  const prevAutoClear = gl.autoClear;
  const prevColor = new THREE.Color();
  gl.getClearColor(prevColor);
  const prevAlpha = gl.getClearAlpha();
  try {
    return probeWebGLCanvasHasVisiblePixels(gl, {
      renderTarget: r._probeTarget,
      renderSync: () => {
        gl.setRenderTarget(r._probeTarget);
        gl.setClearColor(0x000000, 0);
        gl.autoClear = true;
        gl.clear(true, true, true);
        gl.render(r.scene, r.camera);
      },
    });
  } finally {
    gl.setRenderTarget(prevTarget);
    gl.autoClear = prevAutoClear;
    gl.setClearColor(prevColor, prevAlpha);
  }
}

function createPetFrameScheduler(r, loop) {
  const scheduler = createFrameScheduler(loop, {
    maxConsecutiveErrors: 3,
    onFatalLoopError: (err) => {
      if (!r.disposed) handler(r, 'onRenderLoopCrash')?.(err);
    },
  });
  r._frameScheduler = scheduler;
  return scheduler;
}

function createPetMaterialFactories(THREE) {
  return {
    flat: (color, opts = {}) => new THREE.MeshBasicMaterial({ color, ...opts }),
    back: (color) => new THREE.MeshBasicMaterial({ color, side: THREE.BackSide }),
    onFace: (color, layer = 1, opts = {}) => new THREE.MeshBasicMaterial({
      color, side: THREE.DoubleSide, polygonOffset: true, polygonOffsetFactor: -4 * layer, polygonOffsetUnits: -4 * layer, ...opts,
    }),
  };
}

function createProceduralCanvasTex(THREE, width = 256, height = width) {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  const g = c.getContext('2d');
  const t = new THREE.CanvasTexture(c);
  t.minFilter = THREE.LinearFilter;
  t.magFilter = THREE.LinearFilter;
  return { c, g, t, width, height, size: Math.max(width, height) };
}

function clockSize(stageW, style, mmss) {
  const st = normalizePomoClockStyle(style);
  const ratio = st === 'alarm' ? 0.23 : st === 'flip' ? 0.255 : 0.245;
  const clockW = clamp(Math.round(stageW * ratio), 70, 168);
  return { clockW, clockH: clockW * getElectronicClockMetrics(mmss, st).aspectHOverW };
}

function resolveCustomPomoClockLayout({
  stageW = 420, stageH = 330, mmss = '25:00', style = 'led3d', customPos = null, liveTopLeft = null, insets = null, pad,
} = {}) {
  const W = Math.max(120, stageW);
  const H = Math.max(90, stageH);
  const { clockW, clockH } = clockSize(W, style, mmss);
  let left;
  let top;
  if (liveTopLeft && (typeof liveTopLeft.left === 'number' && liveTopLeft.left - liveTopLeft.left === 0) && (typeof liveTopLeft.top === 'number' && liveTopLeft.top - liveTopLeft.top === 0)) {
    left = liveTopLeft.left;
    top = liveTopLeft.top;
  } else {
    const placed = solveCustomWidgetPlacement({ winW: W, winH: H, badgeW: clockW, badgeH: clockH, hudScale: 1, insets, customPos, pad });
    if (!placed) return null;
    left = placed.left;
    top = placed.top;
  }
  const rect = { left, top, width: clockW, height: clockH };
  return { clockW, clockH, left: left + clockW / 2, top: top + clockH, rect, placement: 'custom', isCustom: true };
}

// Projects a world point to stage pixels into `out` {x, y}.
function projectToStage(r, v, w, h, out) {
  v.project(r.camera);
  out.x = ((v.x + 1) / 2) * w;
  out.y = ((1 - v.y) / 2) * h;
  out.ndcX = v.x;
  out.ndcY = v.y;
  return out;
}

// Head items are measured again when the worn head or face item changes.
function measureHeadItem(r, item, w, h) {
  const now = r._overlayTime[0];
  r._measureW = w;
  r._measureH = h;
  const head = r._activeHeadAccessory || '';
  const face = r._activeFaceAccessory || '';
  // The key text is made only when the items change (a text per frame allocates).
  if (r._itemKeyHead !== head || r._itemKeyFace !== face || r._itemMeasureOpts.userKey === null) {
    r._itemKeyHead = head;
    r._itemKeyFace = face;
    r._itemMeasureOpts.userKey = `${head}|${face}`;
  }
  return r._projCache.measure(item, r.camera, w, h, now, r._measureItem, r._itemMeasureOpts);
}

const _pt = { x: 0, y: 0, ndcX: 0, ndcY: 0 };
const _pt2 = { x: 0, y: 0, ndcX: 0, ndcY: 0 };

// The head's world position into `out` (the caller adds its offset: a number argument could be boxed).
function headWorld(r, frame, out) {
  const head = frame.headObject || r.headAnchor || r.head;
  if (head && head.getWorldPosition) head.getWorldPosition(out);
  else out.set(0, 1.4, 0.45);
  return out;
}

function setStyle(el, cache, key, prop, value) {
  if (cache[key] === value) return;
  cache[key] = value;
  el.style[prop] = value;
}

function updateMouseTrail(r, frame, w, h) {
  const now = r._overlayTime[0];
  const trail = r.mouseTrail;
  if (!trail || frame.species === 'spider') return;
  const cfg = r.config || {};
  const mg = r.mouseGroup;
  const enabled = cfg.showMouseTrail !== false;
  const f = frame.flags || {};
  const active = Boolean(!frame.sw && !r.deskHidden && !frame.asleep && !f.isBreak && (frame.dkb || 0) < 0.05 && !f.dragging
    && (r.dragBlend || 0) < 0.05 && mg && mg.visible && mg.scale.x > 0.35 && mg.position.y < 0.08);
  // Numbers start as doubles so that the fields keep one representation.
  const sa = r._trailSampleArg || (r._trailSampleArg = { x: 0.5, z: 0.5, y: 0.02, enabled: true, active: true, now: 0.5 });
  sa.x = mg ? mg.position.x : 0;
  sa.z = mg ? mg.position.z : 0;
  sa.enabled = enabled;
  sa.active = active;
  sa.now = now;
  trail.sample(sa);
  const da = r._trailDrawArg || (r._trailDrawArg = { camera: null, w: 0, h: 0, now: 0.5, projVec: null });
  da.camera = r.camera;
  da.w = w;
  da.h = h;
  da.now = now;
  da.projVec = r._trailProj;
  da.mouseId = r.deskMouse ? r.deskMouse.activeId : 'mouse_classic';
  da.customColor = r.deskMouse ? r.deskMouse.activeColor : 'default';
  da.fallbackAccent = cfg.deskMouseColor || cfg.deskAccentColor || null;
  da.enabled = enabled;
  da.active = active;
  trail.draw(da);
}

function updateFocusClock(r, frame, w, h) {
  const el = r.pomoLedEl;
  const sm = r.sm;
  const st = r._pomoState;
  if (!el || !st) return false;
  const show = Boolean(sm && sm.pomoPhase && sm.pomoPhase !== 'idle' && (frame.dkb || 0) < 0.15 && !r.deskHidden);
  if (!show) {
    if (st.shown) {
      el.hidden = true;
      st.shown = false;
    }
    r._pomoClockRect = null;
    return false;
  }
  // Read only when shown: the early way out runs every frame, and until this long function is compiled
  // (late: its first lines use little of its budget) a number read is boxed.
  const now = r._overlayTime[0];
  const cfg = r.config || {};
  const reduce = Boolean(r.reduceMotion || cfg.reduceMotion);
  // Whole numbers go on as int32 (`| 0`): a float64 one could be boxed when passed on.
  const remaining = pomoClockSeconds(sm.focusRemainingSec) | 0;
  const mode = sm.pomoPaused ? 'paused' : sm.pomoPhase === 'break' ? 'break' : 'focus';
  const colon = sm.pomoPaused || reduce || Math.floor(now / 500) % 2 === 0;
  // Settings are read again only when their raw values change; the face writes only what changed.
  if (st.styleRaw !== cfg.pomoClockStyle || st.style === '') {
    st.styleRaw = cfg.pomoClockStyle;
    st.style = normalizePomoClockStyle(cfg.pomoClockStyle);
  }
  if (st.colorModeRaw !== cfg.pomoClockColorMode || st.colorMode === '') {
    st.colorModeRaw = cfg.pomoClockColorMode;
    st.colorMode = normalizePomoClockColorMode(cfg.pomoClockColorMode);
  }
  if (st.customRaw !== cfg.pomoClockCustomColor || st.customHex === '') {
    st.customRaw = cfg.pomoClockCustomColor;
    st.customHex = normalizePomoClockCustomColor(cfg.pomoClockCustomColor);
  }
  const style = st.style;
  st.face ||= createLiveClockFace(el);
  st.face.show(remaining, mode, colon, style, st.colorMode, st.customHex, reduce);
  st.mmss = st.face.shape();
  const mmss = st.mmss;
  const live = handler(r, 'getPomoClockLiveOverride')?.() || null;
  const stored = cfg.widgetPositions && cfg.widgetPositions.pomo;
  let layout = null;
  if (live || stored) {
    layout = resolveCustomPomoClockLayout({
      stageW: w, stageH: h, mmss, style, customPos: stored, liveTopLeft: live, insets: handler(r, 'getViewportInsets')?.() || null,
    });
  }
  const isCustom = Boolean(layout);
  if (!layout) {
    const crownOffset = (typeof frame.pomoCrownOffsetY === 'number' && frame.pomoCrownOffsetY - frame.pomoCrownOffsetY === 0) ? frame.pomoCrownOffsetY : 0.92;
    const anchorOffset = (typeof frame.pomoAnchorOffsetY === 'number' && frame.pomoAnchorOffsetY - frame.pomoAnchorOffsetY === 0) ? frame.pomoAnchorOffsetY : 1.24;
    headWorld(r, frame, r._overlayV).y += crownOffset;
    projectToStage(r, r._overlayV, w, h, _pt2);
    let crownPy = _pt2.y;
    let crownLeftPx;
    let crownRightPx;
    const item = frame.headItemGroup || r.headAccessoryGroup || null;
    if (item && item.visible) {
      const b = measureHeadItem(r, item, w, h);
      if (b && b.topPy < crownPy) {
        crownPy = b.topPy;
        crownLeftPx = b.leftPx;
        crownRightPx = b.rightPx;
      }
    }
    if (typeof frame.computePomoAnchor === 'function') frame.computePomoAnchor(r, r._overlayV);
    else headWorld(r, frame, r._overlayV).y += anchorOffset;
    projectToStage(r, r._overlayV, w, h, _pt);
    const badge = handler(r, 'getStarBadgeCorner')?.() || 'top-left';
    const ratio = (typeof frame.pomoMaxPyRatio === 'number' && frame.pomoMaxPyRatio - frame.pomoMaxPyRatio === 0) ? frame.pomoMaxPyRatio : 0.34;
    const inputs = st.inputs || (st.inputs = new Float64Array(10));
    let same = Boolean(st.layout) && st.layoutStyle === style;
    const vals = st.vals || (st.vals = new Float64Array(10));
    // Inputs 2-7 compared to two decimals (a missing one as NaN, then -1e9).
    vals[0] = w; vals[1] = h; vals[2] = _pt.ndcX * 100; vals[3] = _pt.ndcY * 100; vals[4] = crownPy;
    vals[5] = crownLeftPx; vals[6] = crownRightPx; vals[7] = ratio; vals[8] = mmss.length; vals[9] = badge === 'top-left' ? 1 : 0;
    for (let i = 2; i < 8; i += 1) vals[i] = (typeof vals[i] === 'number' && vals[i] - vals[i] === 0) ? Math.round(vals[i] * 100) : -1e9;
    for (let i = 0; i < 10 && same; i += 1) if (vals[i] !== inputs[i]) same = false;
    if (!same) {
      inputs.set(vals);
      st.layoutStyle = style;
      st.layout = computeElectronicClockLayout({
        stageW: w, stageH: h, projX: _pt.ndcX, projY: _pt.ndcY, mmss, style, maxPyRatio: ratio, crownPy, crownLeftPx, crownRightPx,
        preferSide: badge === 'top-left' ? 'right' : 'left',
      });
    }
    layout = st.layout;
  }
  const bw = Math.round(layout.clockW) | 0;
  const bh = Math.round(layout.clockH) | 0;
  const x = Math.round(layout.left - layout.clockW / 2) | 0;
  const y = Math.round(layout.top - layout.clockH) | 0;
  if (!st.shown) {
    el.hidden = false;
    st.shown = true;
  }
  if (st.custom !== isCustom) {
    st.custom = isCustom;
    if (isCustom) el.dataset.customPos = '1';
    else delete el.dataset.customPos;
  }
  if (st.w !== bw) {
    st.w = bw;
    el.style.width = `${bw}px`;
  }
  if (st.h !== bh) {
    st.h = bh;
    el.style.height = `${bh}px`;
  }
  const byTranslate = !r._pomoPressed && !live;
  const moveMode = byTranslate ? 'translate' : 'offset';
  if (st.mode !== moveMode || st.x !== x || st.y !== y) {
    if (st.mode !== moveMode) {
      el.style.transform = '';
      el.style.left = '0px';
      el.style.top = '0px';
    }
    st.mode = moveMode;
    st.x = x;
    st.y = y;
    if (byTranslate) el.style.transform = `translate3d(${x}px, ${y}px, 0)`;
    else {
      el.style.left = `${x}px`;
      el.style.top = `${y}px`;
    }
  }
  if (!r._pomoClockRect) r._pomoClockRect = { left: 0, top: 0, width: 0, height: 0 };
  r._pomoClockRect.left = x;
  r._pomoClockRect.top = y;
  r._pomoClockRect.width = bw;
  r._pomoClockRect.height = bh;
  return true;
}

function updateDaydream(r, frame, w, h, clockShown) {
  const overlay = r.daydreamOverlay;
  if (!overlay) return;
  const f = frame.flags || {};
  const want = !clockShown && (frame.dkb || 0) < 0.15 && !frame.sw && !frame.hideDaydream && (f.daydreamActive || f.daydreamFading);
  if (!want) {
    if (overlay.visible || overlay.clickable) overlay.update({ visible: false });
    return;
  }
  const now = r._overlayTime[0];
  const headMesh = frame.daydreamHeadMesh || r.headMesh || null;
  const extras = frame.daydreamEars || null;
  let metrics = null;
  if (typeof frame.computeDaydreamBase === 'function') metrics = frame.computeDaydreamBase(r, w, h);
  else if (headMesh) {
    r._measureW = w;
    r._measureH = h;
    r._measureExtras = extras;
    metrics = r._projCache.measure(headMesh, r.camera, w, h, now, r._measureHead, r._headMeasureOpts);
  }
  const crownOffset = (typeof frame.daydreamCrownOffsetY === 'number' && frame.daydreamCrownOffsetY - frame.daydreamCrownOffsetY === 0) ? frame.daydreamCrownOffsetY : 0.92;
  headWorld(r, frame, r._overlayV).y += crownOffset;
  projectToStage(r, r._overlayV, w, h, _pt2);
  let crownPy = _pt2.y;
  let crownLeftPx = metrics ? metrics.avoidLeftPx : undefined;
  let crownRightPx = metrics ? metrics.avoidRightPx : undefined;
  if (metrics) crownPy = Math.min(crownPy, metrics.headTopPy, metrics.avoidTopPy);
  const item = frame.headItemGroup || r.headAccessoryGroup || null;
  if (item && item.visible) {
    const b = measureHeadItem(r, item, w, h);
    if (b) {
      crownPy = Math.min(crownPy, b.topPy);
      crownLeftPx = Math.min(crownLeftPx ?? b.leftPx, b.leftPx);
      crownRightPx = Math.max(crownRightPx ?? b.rightPx, b.rightPx);
    }
  }
  const badge = handler(r, 'getStarBadgeCorner')?.() || 'top-left';
  const fr = r._ddFrame || (r._ddFrame = {});
  if (metrics) Object.assign(fr, metrics);
  fr.visible = Boolean(f.daydreamActive);
  fr.fading = Boolean(f.daydreamFading);
  fr.fadeProg = f.daydreamFadeProg || 0;
  fr.itemId = f.daydreamItemId;
  fr.species = frame.species || r.species;
  fr.stageW = w;
  fr.stageH = h;
  fr.crownPy = crownPy;
  fr.crownLeftPx = crownLeftPx;
  fr.crownRightPx = crownRightPx;
  fr.preferSide = f.daydreamSide || (badge === 'top-right' ? 'left' : 'right');
  fr.reduceMotion = Boolean(r.reduceMotion || (r.config && r.config.reduceMotion));
  fr.now = now;
  overlay.setSpecies(fr.species);
  overlay.update(fr);
}

function updateZzz(r, frame, w, h) {
  const el = r.zzzEl;
  if (!el) return;
  const c = r._zzzState;
  const opacity = (typeof frame.zzzOpacity === 'number' && frame.zzzOpacity - frame.zzzOpacity === 0) ? frame.zzzOpacity : null;
  const visible = (frame.zzzVisible ?? frame.asleep) || (opacity !== null && opacity > 0.02);
  if (!visible) {
    setStyle(el, c, 'display', 'display', 'none');
    return;
  }
  setStyle(el, c, 'display', 'display', frame.zzzDisplay || 'block');
  const fontPx = Math.round(w * (frame.zzzFontRatio ?? 0.055));
  if (c.fontPx !== fontPx) {
    c.fontPx = fontPx;
    el.style.fontSize = `${fontPx}px`;
  }
  if (typeof frame.computeZzzPos === 'function') {
    frame.computeZzzPos(r, _pt, w, h);
  } else {
    const v = headWorld(r, frame, r._overlayV);
    v.y += frame.zzzOffsetY ?? 0.5;
    v.x += frame.zzzOffsetX ?? 0.55;
    projectToStage(r, v, w, h, _pt);
  }
  const zx = Math.round(_pt.x);
  const zy = Math.round(_pt.y);
  if (c.x !== zx || c.y !== zy) {
    c.x = zx;
    c.y = zy;
    el.style.transform = `translate3d(${zx}px, ${zy}px, 0) translate(-15%, -80%)`;
  }
  const op = opacity === null ? 1 : Math.round(clamp(opacity, 0, 1) * 100) / 100;
  if (c.op !== op) {
    c.op = op;
    el.style.opacity = String(op);
  }
}

function updateParticles(r, frame, w, h) {
  const list = r.particles;
  if (!list || !list.length) return;
  const dt = r._overlayTime[1];
  const reduce = Boolean(r.reduceMotion || (r.config && r.config.reduceMotion));
  const offset = (typeof frame.particleAnchorOffsetY === 'number' && frame.particleAnchorOffsetY - frame.particleAnchorOffsetY === 0) ? frame.particleAnchorOffsetY : 0.85;
  const opts = r._vfxOpts || (r._vfxOpts = {});
  opts.stageWidth = w;
  opts.pomoClockRect = r._pomoClockRect;
  opts.offWorkPhase = frame.flags && frame.flags.offWork ? frame.flags.offWorkPhase || 'wave' : null;
  for (let i = list.length - 1; i >= 0; i -= 1) {
    const p = list[i];
    p.age += dt;
    if (p.age >= p.life) {
      p.el?.remove();
      list.splice(i, 1);
      continue;
    }
    if (!p.el) continue;
    if (p.age < 0) {
      if (p.el.style.opacity !== '0') p.el.style.opacity = '0';
      continue;
    }
    if (typeof frame.computeParticleAnchor === 'function') frame.computeParticleAnchor(r, p, _pt, w, h);
    else {
      headWorld(r, frame, r._overlayV2).y += offset;
      projectToStage(r, r._overlayV2, w, h, _pt);
    }
    const prog = p.age / p.life;
    if (isSharedVfxKind(p.kind)) updateSharedVfxParticle(p, prog, _pt.x, _pt.y, reduce, opts);
    else if (typeof frame.updateCustomParticle === 'function' && frame.updateCustomParticle(r, p, prog, _pt.x, _pt.y) !== false) {
      // moved by the species
    } else {
      p.el.style.transform = `translate3d(${Math.round(_pt.x + (p.ox || 0))}px, ${Math.round(_pt.y + (p.oy || 0) - 48 * prog)}px, 0)`;
      p.el.style.opacity = (1 - prog ** 1.6).toFixed(3);
    }
  }
}

function updatePetStageOverlays(r, frame = {}) {
  if (r.disposed || !r.camera) return;
  const now = (typeof frame.now === 'number' && frame.now - frame.now === 0) ? frame.now : pageNow();
  const dt = (typeof frame.dt === 'number' && frame.dt - frame.dt === 0) ? frame.dt : 0;
  const w = frame.w || 420;
  const h = frame.h || 330;
  r.camera.updateMatrixWorld();
  // The frame's time and step reach the parts through a Float64Array: as arguments they would be boxed
  // whenever a call stays out of line.
  const time = r._overlayTime || (r._overlayTime = new Float64Array(2));
  time[0] = now;
  time[1] = dt;
  updateMouseTrail(r, frame, w, h);
  const clockShown = updateFocusClock(r, frame, w, h);
  updateDaydream(r, frame, w, h, clockShown);
  if (typeof frame.afterOverlays === 'function') frame.afterOverlays(r, frame);
  updateZzz(r, frame, w, h);
  updateParticles(r, frame, w, h);
  if (frame.runChips !== false && typeof r.updateKeyChips === 'function') r.updateKeyChips(now, frame);
}

function disposePetStage(r, { clearVisualKeys = false, clearHost = true, extraDispose = null } = {}) {
  if (!r || r._stageDisposed) return;
  r._stageDisposed = true;
  r.disposed = true;
  const guarded = (fn) => {
    try {
      fn();
    } catch (err) {
      console.warn('[petStageOverlay] Disposal step failed:', err);
    }
  };
  guarded(() => r.daydreamOverlay?.dispose());
  guarded(() => r._frameScheduler?.dispose());
  guarded(() => r.shopAccessories?.dispose?.());
  guarded(() => r._pomoClockGuards?.());
  guarded(() => {
    for (const p of r.particles || []) p.el?.remove();
    if (r.particles) r.particles.length = 0;
  });
  if (clearVisualKeys) guarded(() => r.clearKeyChips?.());
  guarded(() => r.parcelBox?.dispose?.());
  guarded(() => r.recycleProp?.dispose?.());
  guarded(() => r.deskMouse?.dispose?.());
  guarded(() => r.mouseTrail?.dispose());
  guarded(() => r.deskGamepad?.dispose?.());
  guarded(() => r.deskTablet?.dispose?.());
  guarded(() => r.keyboardSnow?.dispose?.());
  guarded(() => r.shatterCtrl?.dispose?.());
  guarded(() => r.outlinePass?.dispose());
  guarded(() => r._probeTarget?.dispose());
  if (typeof extraDispose === 'function') guarded(() => extraDispose(r));
  guarded(() => r.scene && disposeSceneResources(r.scene));
  guarded(() => r._detachContextGuards?.());
  guarded(() => r._stageRectReader?.dispose());
  guarded(() => disposeWebGLRendererSafely(r.renderer));
  if (clearHost !== false && r.host) r.host.replaceChildren();
  r._probeTarget = null;
}

export {
  CLOCK_TITLE, initPetStage, getWebGLHealthDiagnostics, createPetFrameScheduler, createPetMaterialFactories,
  createProceduralCanvasTex, resolveCustomPomoClockLayout, updatePetStageOverlays, disposePetStage,
};
