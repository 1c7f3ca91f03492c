// The snow overlay page: the frame loop, the collector's frames and cursor, the configuration,
// pointer routing, capture requests and the picture's drawing order.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import { invoke, listen } from './ui/shellBridge.js?v=16';
import { normalizeSnowConfig } from './engine/petRuntimeHelpers.js?v=1';
import { normalizeSnowCompanionsConfig, resolveEffectiveCompanionRoster } from './engine/snowCompanionsConfig.js?v=1';
import { SnowCompanionManager } from './engine/snowCompanions/manager.js?v=1';
import { drawSnowCompanionsLayer, drawSnowLadders } from './engine/snowCompanions/drawing.js?v=1';
import { playSnowCompanionSfx } from './engine/snowCompanions/sounds.js?v=1';
import { createSnowSprites, drawClump, drawFlake, drawPile, drawSnowball, drawSnowman } from './engine/snowDrawing.js?v=1';
import {
  SnowSimulation, computeSurfaceFrameScale, scaleSurfacesToViewport, scaleWallsToViewport,
} from './engine/snowSimulation.js?v=1';

const MAX_DPR = 1.5;
const MAX_STEP = 0.06;
const PAGE_MOVE_FRESH_MS = 120;
// How far apart in time and place the page's and the collector's reports of one press may come.
const PRESS_PAIR_MS = 600;
const PRESS_PAIR_PX = 40;
// The window takes presses where the page would catch the pointer (companions, gifts, trees, snowballs) even
// before it catches it, so that a press that comes with the pointer's first move there lands. The region is
// rounded out to this grid, and a changed one is sent no more often than this, unless it empties.
const REGION_GRID_PX = 8;
const REGION_SEND_MS = 50;
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const finite = Number.isFinite;
const positiveOr = (v, fallback) => (finite(v) && v > 0 ? v : fallback);

function createSnowOverlayPage(env = {}) {
  const win = env.window ?? globalThis.window;
  const doc = env.document ?? globalThis.document;
  const bridge = env.bridge ?? { invoke, listen };
  const now = env.now ?? (() => (globalThis.performance ? performance.now() : Date.now()));
  const raf = env.requestAnimationFrame ?? ((cb) => win.requestAnimationFrame(cb));
  const caf = env.cancelAnimationFrame ?? ((id) => win.cancelAnimationFrame(id));
  const warn = env.warn ?? ((...args) => console.warn(...args));
  const makeManager = env.createCompanionManager ?? ((options) => new SnowCompanionManager(options));
  const playSfx = env.playSfx ?? playSnowCompanionSfx;

  const canvas = doc ? doc.getElementById('snow-canvas') : null;
  const ctx = canvas && canvas.getContext ? canvas.getContext('2d', { alpha: true }) : null;
  const viewW = () => (finite(win.innerWidth) && win.innerWidth >= 100 ? win.innerWidth : null);
  const viewH = () => (finite(win.innerHeight) && win.innerHeight >= 100 ? win.innerHeight : null);
  const sim = new SnowSimulation({ width: viewW() ?? 1280, height: viewH() ?? 720, rng: env.rng });
  const manager = makeManager({ snowSim: sim, width: sim.width, height: sim.height, rng: env.rng, now });
  const sprites = createSnowSprites(doc);

  const page = {
    started: false, disposed: false, paused: false, hidden: false,
    rafId: null, lastStamp: 0, acc: 0, dpr: 1, captureRequested: false,
    pointer: { x: NaN, y: NaN }, lastPageMove: -Infinity, lastPointerMs: -Infinity, nativeDown: false,
    frame: null, scaleX: 1, scaleY: 1,
    companions: normalizeSnowCompanionsConfig({}), activeSpecies: 'cat', soundEnabled: true, soundVolume: 0.7,
    lockClickThrough: false, cleanups: [], regionSent: '[]', regionSentAt: -Infinity,
  };

  const play = (events) => {
    if (!Array.isArray(events)) return;
    for (const e of events) playSfx(e, { soundEnabled: page.soundEnabled, soundVolume: page.soundVolume });
  };
  const ratio = () => Math.min(MAX_DPR, positiveOr(win.devicePixelRatio, 1));

  function sizeCanvas() {
    if (!canvas || !ctx || page.disposed) return;
    const cssW = viewW() ?? sim.width;
    const cssH = viewH() ?? sim.height;
    const r = ratio();
    const bw = Math.max(1, Math.round(cssW * r));
    const bh = Math.max(1, Math.round(cssH * r));
    const backingChanged = canvas.width !== bw || canvas.height !== bh;
    if (backingChanged) {
      canvas.width = bw;
      canvas.height = bh;
    }
    const changed = backingChanged || Math.abs(cssW - sim.width) > 0.5 || Math.abs(cssH - sim.height) > 0.5 || r !== page.dpr;
    page.dpr = r;
    if (changed) {
      canvas.style.width = `${cssW}px`;
      canvas.style.height = `${cssH}px`;
    }
    ctx.setTransform(r, 0, 0, r, 0, 0);
    sim.setViewport(cssW, cssH);
    manager.setViewport(cssW, cssH);
    if (changed && page.frame && !page.paused) syncFrame(page.frame);
    if (changed && !page.paused && !page.hidden) draw();
  }

  function viewportCheck() {
    const w = win.innerWidth;
    const h = win.innerHeight;
    if (!(finite(w) && finite(h) && w > 100 && h > 100)) return;
    if (Math.abs(w - sim.width) > 0.5 || Math.abs(h - sim.height) > 0.5 || ratio() !== page.dpr) sizeCanvas();
  }

  function syncFrame(frame) {
    const s = computeSurfaceFrameScale(frame.width, frame.height, sim.width, sim.height);
    page.scaleX = positiveOr(s.scaleX, 1);
    page.scaleY = positiveOr(s.scaleY, 1);
    if (Array.isArray(frame.surfaces)) sim.syncSurfaces(scaleSurfacesToViewport(frame.surfaces, page.scaleX, page.scaleY));
    if (Array.isArray(frame.walls)) manager.syncWalls(scaleWallsToViewport(frame.walls, page.scaleX, page.scaleY));
  }

  function applyFrame(frame) {
    if (page.disposed || !isObject(frame)) return;
    if (frame.paused === true) {
      page.paused = true;
      page.frame = null;
      stop();
      return;
    }
    const wasPaused = page.paused;
    page.paused = false;
    viewportCheck();
    page.frame = frame;
    syncFrame(frame);
    if (wasPaused || page.rafId === null) startLoop();
  }

  function endHolds(withSound) {
    if (sim.dragBallId !== null) sim.endDragBall();
    if (manager.isPointerBusy()) {
      const answer = manager.endPointer(page.pointer.x, page.pointer.y, now());
      if (withSound && answer) play(answer.sfxEvents);
    }
  }

  function applyConfig(record) {
    if (page.disposed || !isObject(record)) return;
    sim.updateConfig(normalizeSnowConfig(record));
    page.companions = normalizeSnowCompanionsConfig(isObject(record.companions) ? record.companions : record);
    if (typeof record.activeSpecies === 'string' && record.activeSpecies.trim() !== '') {
      page.activeSpecies = record.activeSpecies.trim().toLowerCase();
    }
    if (typeof record.soundEnabled === 'boolean') page.soundEnabled = record.soundEnabled;
    const v = record.soundVolume;
    if (v !== null && v !== undefined && v !== '' && typeof v !== 'boolean') {
      const n = Number(v);
      if (finite(n)) page.soundVolume = Math.min(1, Math.max(0, n));
    }
    if (typeof record.lockClickThrough === 'boolean') page.lockClickThrough = record.lockClickThrough;
    manager.syncSettings({
      enabled: page.companions.enabled,
      roster: resolveEffectiveCompanionRoster(page.companions, page.activeSpecies),
      scale: page.companions.scale,
      props: page.companions.props,
      lockClickThrough: page.lockClickThrough,
    });
    if (page.lockClickThrough) endHolds(false);
    updateCursor();
  }

  function requestCapture(want) {
    if (want === page.captureRequested) return;
    page.captureRequested = want;
    try {
      Promise.resolve(bridge.invoke('set_snow_overlay_capture', { capture: want })).catch(() => {});
    } catch {
      // the page carries on without capture
    }
  }

  function inputRegion() {
    if (page.paused || page.hidden || page.lockClickThrough) return [];
    const g = REGION_GRID_PX;
    const out = new Map();
    for (const [x, y, w, h] of [...manager.captureRects(), ...sim.captureRects()]) {
      const left = Math.max(0, Math.floor(x / g) * g);
      const top = Math.max(0, Math.floor(y / g) * g);
      const right = Math.min(Math.ceil(sim.width / g) * g, Math.ceil((x + w) / g) * g);
      const bottom = Math.min(Math.ceil(sim.height / g) * g, Math.ceil((y + h) / g) * g);
      if (right > left && bottom > top) out.set(`${left},${top},${right},${bottom}`, [left, top, right - left, bottom - top]);
    }
    return [...out.values()];
  }

  function requestRegion() {
    const rects = inputRegion();
    const key = JSON.stringify(rects);
    if (key === page.regionSent) return;
    const t = now();
    if (rects.length > 0 && t - page.regionSentAt < REGION_SEND_MS) return;  // a later frame sends it
    page.regionSent = key;
    page.regionSentAt = t;
    try {
      Promise.resolve(bridge.invoke('set_snow_overlay_input_region', { rects })).catch(() => {});
    } catch {
      // the window keeps its last region
    }
  }

  function updateCursor(x = page.pointer.x, y = page.pointer.y) {
    const blocked = page.paused || page.lockClickThrough;
    const companion = !blocked && manager.shouldCapturePointer(x, y);
    const accumulate = sim.config.accumulate;
    const nearBall = !blocked && accumulate && sim.dragBallId === null && Boolean(sim.ballAt(x, y, 12));
    const want = !blocked && (companion || sim.shouldCapturePointer(x, y));
    let cursor = 'default';
    if (!blocked) {
      if (sim.dragBallId !== null || manager.isDragging()) cursor = 'grabbing';
      else {
        const fromManager = manager.getActiveCursor(x, y);
        if (fromManager && fromManager !== 'default') cursor = fromManager;
        else if (nearBall) cursor = 'grab';
      }
    }
    if (canvas && canvas.style.cursor !== cursor) canvas.style.cursor = cursor;
    requestCapture(want);
    requestRegion();
  }

  function draw() {
    if (!ctx) return;
    ctx.setTransform(page.dpr, 0, 0, page.dpr, 0, 0);
    ctx.clearRect(0, 0, sim.width, sim.height);
    for (const f of sim.flakes) if (f.layer !== 2) drawFlake(ctx, sprites, f);
    const accumulate = sim.config.accumulate;
    if (accumulate) for (const pile of sim.piles.values()) drawPile(ctx, pile);
    const companions = manager.hasRenderables() ? manager.getRenderState() : null;
    if (companions && companions.ladders.length > 0) drawSnowLadders(ctx, companions.ladders, sim.time);
    let dragged = null;
    if (accumulate && sim.balls.length > 0) {
      const held = sim._ballById(sim.dragBallId);
      dragged = held ? sim._stackFrom(held) : null;
      const stacks = [];
      const drawn = new Set(dragged ?? []);
      for (const b of sim.balls) {
        if (drawn.has(b) || b.belowId !== null) continue;
        const stack = sim._stackFrom(b);
        stack.forEach((s) => drawn.add(s));
        stacks.push(stack);
      }
      for (const b of sim.balls) if (!drawn.has(b)) stacks.push([b]);
      stacks.sort((a, b) => (b[0].y + b[0].r) - (a[0].y + a[0].r));
      for (const stack of stacks) drawStack(stack);
    }
    if (companions) drawSnowCompanionsLayer(ctx, companions, sim.time, { excludeDragged: true });
    for (const c of sim.clumps) drawClump(ctx, sprites, c);
    if (dragged) drawStack(dragged);
    if (companions) drawSnowCompanionsLayer(ctx, companions, sim.time, { onlyDragged: true });
    for (const f of sim.flakes) if (f.layer === 2) drawFlake(ctx, sprites, f);
    ctx.globalAlpha = 1;
  }

  function drawStack(stack) {
    if (stack.length >= 2 && stack[stack.length - 1].snowman) drawSnowman(ctx, stack);
    else for (const b of stack) drawSnowball(ctx, sprites, b);
  }

  function tick(stamp) {
    page.rafId = null;
    if (page.disposed || page.paused || page.hidden) {
      page.lastStamp = 0;
      return;
    }
    viewportCheck();
    let elapsed = page.lastStamp > 0 && stamp > 0 ? (stamp - page.lastStamp) / 1000 : 0;
    if (!finite(elapsed)) elapsed = 0;
    elapsed = Math.min(MAX_STEP, Math.max(0, elapsed));
    page.lastStamp = stamp;
    const interval = sim.config.lowPower ? 1 / 30 : 1 / 60;
    page.acc += elapsed;
    if (page.acc >= 0.82 * interval) {
      const dt = Math.min(MAX_STEP, page.acc);
      page.acc = 0;
      sim.step(dt);
      const stepped = manager.step(dt);
      if (stepped) play(stepped.sfxEvents);
      updateCursor();
      draw();
    }
    page.rafId = raf(tick);
  }

  function startLoop() {
    if (page.disposed || page.paused || page.hidden || page.rafId !== null) return;
    page.lastStamp = 0;
    page.acc = 0;
    page.rafId = raf(tick);
  }

  function stop() {
    if (page.rafId !== null) caf(page.rafId);
    page.rafId = null;
    page.lastStamp = 0;
    if (sim.dragBallId !== null) sim.endDragBall();
    if (manager.isPointerBusy()) manager.endPointer(page.pointer.x, page.pointer.y, now());
    if (page.captureRequested) requestCapture(false);
    requestRegion();
    if (ctx) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.setTransform(page.dpr, 0, 0, page.dpr, 0, 0);
    }
  }

  const holding = () => manager.isPointerBusy() || sim.dragBallId !== null;
  // When a pointer event happened, on the page's clock: a busy page may handle a press and its release
  // long after they came, and a click is judged by when the user made it. Never before the last one.
  const eventTime = (e) => {
    const stamp = env.now === undefined && e && finite(e.timeStamp) && e.timeStamp > 0 ? Math.min(now(), e.timeStamp) : now();
    page.lastPointerMs = Math.max(page.lastPointerMs, stamp);
    return page.lastPointerMs;
  };
  const capturePointer = (e) => {
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch {
      // capture is a nicety
    }
  };

  // One physical press reaches the page twice, as its own pointer event and through the collector's cursor
  // poll, in either order; a short press may fall between two polls and reach it once. A report pairs with the
  // oldest unpaired report of the other path near it in time and place, and only the first of a pair acts.
  const presses = { page: [], native: [] };
  function secondReportOfPress(path, x, y) {
    const t = now();
    const mine = presses[path];
    const theirs = presses[path === 'page' ? 'native' : 'page'];
    for (const list of [mine, theirs]) while (list.length && t - list[0].at > PRESS_PAIR_MS) list.shift();
    const i = theirs.findIndex((p) => Math.hypot(p.x - x, p.y - y) <= PRESS_PAIR_PX);
    if (i >= 0) {
      theirs.splice(i, 1);
      return true;
    }
    mine.push({ x, y, at: t });
    if (mine.length > 8) mine.shift();
    return false;
  }

  function onPointerDown(e) {
    if (page.disposed || page.paused || page.lockClickThrough || e.button !== 0) return;
    if (!finite(e.clientX) || !finite(e.clientY)) return;
    page.pointer = { x: e.clientX, y: e.clientY };
    if (secondReportOfPress('page', e.clientX, e.clientY) || holding()) return;
    const held = manager.beginHold(e.clientX, e.clientY, eventTime(e));
    if (held && held.handled) {
      play(held.sfxEvents);
      capturePointer(e);
      updateCursor();
    } else if (sim.beginDragBall(e.clientX, e.clientY)) {
      capturePointer(e);
      updateCursor();
    }
  }

  function onPointerMove(e) {
    if (page.disposed || page.paused || !finite(e.clientX) || !finite(e.clientY)) return;
    page.lastPageMove = now();
    page.pointer = { x: e.clientX, y: e.clientY };
    if (manager.isPointerBusy()) play(manager.updatePointer(e.clientX, e.clientY, eventTime(e))?.sfxEvents);
    else if (sim.dragBallId !== null) sim.updateDragBall(e.clientX, e.clientY);
    updateCursor();
  }

  function onPointerUp(e) {
    if (page.disposed) return;
    if (e && finite(e.clientX) && finite(e.clientY)) page.pointer = { x: e.clientX, y: e.clientY };
    if (manager.isPointerBusy()) play(manager.endPointer(page.pointer.x, page.pointer.y, eventTime(e))?.sfxEvents);
    else if (sim.dragBallId !== null) sim.endDragBall();
    updateCursor();
  }

  function onClickKind(e, trigger) {
    if (page.disposed || page.paused || page.lockClickThrough || !finite(e.clientX) || !finite(e.clientY)) return;
    const result = trigger(e.clientX, e.clientY);
    if (result && result.handled) {
      e.preventDefault();
      play(result.sfxEvents);
    }
  }

  function onNativeCursor(payload) {
    if (!payload || page.paused || page.disposed || !finite(payload.x) || !finite(payload.y)) return;
    const x = payload.x * page.scaleX;
    const y = payload.y * page.scaleY;
    let press = false;
    let release = false;
    if (typeof payload.down === 'boolean') {
      press = !page.nativeDown && payload.down;
      release = page.nativeDown && !payload.down;
      page.nativeDown = payload.down;
    }
    const inCharge = page.nativeDown && now() - page.lastPageMove < PAGE_MOVE_FRESH_MS;
    if (!(holding() && inCharge)) page.pointer = { x, y };
    if (press && !page.lockClickThrough && !secondReportOfPress('native', x, y) && !holding()) {
      const held = manager.beginHold(x, y, eventTime(null));
      if (held && held.handled) play(held.sfxEvents);
      else sim.beginDragBall(x, y);
    }
    if (manager.isPointerBusy()) {
      if (!inCharge) play(manager.updatePointer(x, y, eventTime(null))?.sfxEvents);
      if (release) play(manager.endPointer(x, y, eventTime(null))?.sfxEvents);
    } else if (sim.dragBallId !== null) {
      if (!inCharge) sim.updateDragBall(x, y);
      if (release) sim.endDragBall();
    } else if (!page.nativeDown && !manager.hitTest(x, y, 4)) {
      sim.handleCursorMove(x, y);
      manager.handleCursorHover(x, y);
    }
    updateCursor();
  }

  function onClear(payload) {
    if (page.disposed) return;
    const burst = !(payload && payload.burst === false);
    if (burst && manager.spawnSweeperOnClear()?.spawned) return;
    sim.clearAllPiles(burst);
    manager.clearDynamicProps();
  }

  function dispose() {
    if (page.disposed) return;
    page.disposed = true;
    page.paused = true;
    page.nativeDown = false;
    page.lastPageMove = -Infinity;
    page.frame = null;
    page.disposed = false;  // stop() still has to run its steps
    stop();
    page.disposed = true;
    for (const cleanup of page.cleanups.splice(0)) {
      try {
        cleanup();
      } catch {
        // ignored on the way out
      }
    }
  }

  const on = (target, type, handler, options) => {
    if (!target || typeof target.addEventListener !== 'function') return;
    target.addEventListener(type, handler, options);
    page.cleanups.push(() => target.removeEventListener(type, handler, options));
  };

  async function start() {
    if (page.started) return;
    page.started = true;
    sizeCanvas();
    on(win, 'resize', sizeCanvas);
    on(win, 'pagehide', dispose);
    on(win, 'beforeunload', dispose);
    if (canvas && ctx) {
      on(canvas, 'pointerdown', onPointerDown);
      on(canvas, 'pointermove', onPointerMove);
      on(canvas, 'pointerup', onPointerUp);
      on(canvas, 'pointercancel', onPointerUp);
      on(canvas, 'dblclick', (e) => onClickKind(e, manager.triggerDoubleClick.bind(manager)));
      on(canvas, 'contextmenu', (e) => onClickKind(e, manager.triggerRightClick.bind(manager)));
    }
    on(win, 'blur', () => {
      if (!page.nativeDown) onPointerUp(null);
    });
    on(doc, 'visibilitychange', () => {
      if (doc.visibilityState === 'hidden') {
        page.hidden = true;
        page.nativeDown = false;
        stop();
      } else {
        page.hidden = false;
        if (!page.paused) startLoop();
      }
    });
    startLoop();
    const handlers = [['snow-surfaces', applyFrame], ['snow-cursor', onNativeCursor],
      ['snow-config-update', applyConfig], ['snow-clear', onClear]];
    for (const [name, handler] of handlers) {
      try {
        const cancel = await bridge.listen(name, (event) => handler(isObject(event) && 'payload' in event ? event.payload : event));
        if (page.disposed) {
          if (typeof cancel === 'function') cancel();
        } else if (typeof cancel === 'function') page.cleanups.push(cancel);
      } catch (error) {
        warn('[Pawvella snow] event listen failed:', error);
      }
    }
    if (page.disposed) return;
    try {
      const boot = await bridge.invoke('get_snow_overlay_bootstrap');
      if (!page.disposed && isObject(boot)) {
        if (isObject(boot.frame)) applyFrame(boot.frame);
        if (isObject(boot.config)) applyConfig(boot.config);
      }
    } catch (error) {
      warn('[Pawvella snow] bootstrap fetch failed:', error);
    }
    startLoop();
  }

  return { start, dispose, page, sim, manager, draw, applyFrame, applyConfig, onNativeCursor, onClear, updateCursor };
}

if (typeof window !== 'undefined' && typeof document !== 'undefined' && document.getElementById('snow-canvas')) {
  const snowPage = createSnowOverlayPage();
  window.__pawvellaSnow = snowPage;
  snowPage.start();
}

export { createSnowOverlayPage };
