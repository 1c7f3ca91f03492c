// Frame pacing decisions, the scheduler with a fake clock, context guards, the blank probe and disposal.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as P from '../../../frontend-dist/src/engine/framePacer.js';
import { schedulePetRenderFrame } from '../../../frontend-dist/src/engine/species/sharedRenderHelpers.js';
import { createFakeLoop } from './fakeTimers.mjs';

const quiet = (fn) => {
  const warn = console.warn;
  const seen = [];
  console.warn = (...args) => seen.push(args.map(String).join(' '));
  try {
    fn();
  } finally {
    console.warn = warn;
  }
  return seen;
};

test('target interval and skip decision', () => {
  const targets = [
    [{ isHidden: true, isIdle: true }, 250], [{ isIdle: true, isAsleep: true }, 85], [{ isIdle: true }, 42],
    [{ isMouseOnly: true }, 13.5], [{}, 13.5], [{ isAsleep: true }, 13.5],
  ];
  for (const [args, want] of targets) assert.equal(P.resolveTargetFrameMs(args), want, JSON.stringify(args));
  const base = { now: 100, lastRenderTime: 90, renderedOnce: true };
  const rows = [
    ['lost context always skips', { ...base, renderedOnce: false, contextLost: true }, true],
    ['first frame never skips', { now: 1, lastRenderTime: 0, renderedOnce: false }, false],
    ['synchronous first draw', { ...base, syncInit: true }, false],
    ['non-number time', { ...base, now: undefined }, false],
    ['negative elapsed', { ...base, now: 50 }, false],
    ['active 10 ms', base, true],
    ['active 13.5 ms', { ...base, now: 103.5 }, false],
    ['idle 30 ms', { ...base, now: 120, isIdle: true }, true],
    ['idle but forced', { ...base, now: 105, isIdle: true, forceRender: true }, false],
    ['asleep 50 ms', { ...base, now: 140, isIdle: true, isAsleep: true }, true],
    ['hidden 200 ms', { ...base, now: 290, isHidden: true }, true],
  ];
  for (const [name, args, want] of rows) assert.equal(P.shouldSkipRenderFrame(args), want, name);
});

function makeScheduler(render, extra = {}) {
  const loop = createFakeLoop();
  const fatal = [];
  const s = P.createFrameScheduler((t) => render(t, s, loop), {
    requestAnimationFrame: loop.requestAnimationFrame, cancelAnimationFrame: loop.cancelAnimationFrame,
    setTimeout: loop.setTimeout, clearTimeout: loop.clearTimeout, now: loop.now,
    onFatalLoopError: (e) => fatal.push(e), ...extra,
  });
  return { s, loop, fatal };
}

test('schedule picks a timer or a frame by state', () => {
  const rows = [
    ['hidden', { isHidden: true, now: 100, lastRenderTime: 90 }, [250], 0],
    ['context lost', { contextLost: true, now: 100 }, [250], 0],
    ['idle awake 30 ms after the last render', { isIdle: true, now: 130, lastRenderTime: 100 }, [12], 0],
    ['idle awake just rendered', { isIdle: true, now: 100, lastRenderTime: 100 }, [36], 0],
    ['idle asleep', { isIdle: true, isAsleep: true, now: 110, lastRenderTime: 100 }, [69], 0],
    ['active', { now: 100, lastRenderTime: 95 }, [], 1],
  ];
  for (const [name, args, timers, frames] of rows) {
    const { s, loop } = makeScheduler(() => {});
    s.schedule(args);
    assert.deepEqual(loop.timerDelays(), timers, `${name}: timers`);
    assert.equal(loop.pendingFrames(), frames, `${name}: frames`);
    assert.equal(s.isSleepingTimer(), timers.length > 0, `${name}: isSleepingTimer`);
    assert.equal(s.isAlive(), true, `${name}: alive`);
  }
});

test('a high-refresh display holds active frames to 13.5 ms with short timers', () => {
  const { s, loop } = makeScheduler(() => {});
  s.schedule({ now: 0 });
  for (let i = 0; i < 3; i += 1) {
    loop.advance(7);
    loop.frame();
    s.schedule({ now: loop.now() });
  }
  // Three 7 ms gaps: streak 2 or more; only 0 ms since the last render.
  assert.deepEqual(loop.timerDelays(), [9], 'max(6, round(13.5 - 0 - 5))');
  s.cancel();
  loop.advance(20);
  s.schedule({ now: loop.now() });
  loop.frame();
  s.schedule({ now: loop.now(), lastRenderTime: loop.now() - 1 });
  assert.equal(loop.pendingFrames() + loop.timerDelays().length, 1);
});

// A gap of 13 ms up to (not including) 40 ms between frames ends the high-refresh streak; longer ones
// (the page was busy, not a slower display) leave it.
test('the high-refresh streak ends on display-rate gaps below 40 ms only', () => {
  const streakKeptAfter = (gap) => {
    const { s, loop } = makeScheduler(() => {});
    const frameAfter = (ms) => {
      s.cancel();
      s.schedule({ now: loop.now(), lastRenderTime: loop.now() - 10 });
      loop.advance(ms);
      loop.frame();
    };
    for (let i = 0; i < 3; i += 1) frameAfter(7);
    frameAfter(gap);
    s.cancel();
    s.schedule({ now: loop.now() });
    return loop.timerDelays().length === 1;
  };
  for (const [gap, kept] of [[7, true], [12, true], [13, false], [39, false], [41, true], [60, true]]) {
    assert.equal(streakKeptAfter(gap), kept, `a ${gap} ms gap`);
  }
});

test('three render errors stop the loop; wake restarts it; a good frame resets the count', () => {
  let throwing = true;
  const { s, loop, fatal } = makeScheduler((t, sched) => {
    if (throwing) throw new Error('boom');
    sched.schedule({ now: t });
  });
  s.schedule({ now: 0 });
  const warnings = quiet(() => {
    loop.frame();
    assert.deepEqual(loop.timerDelays(), [120], 'first error retried after 120 ms');
    loop.advance(120);
    loop.frame();
    loop.advance(120);
    loop.frame();
  });
  assert.equal(fatal.length, 1, 'fatal reported once');
  assert.equal(s.isAlive(), false, 'nothing scheduled after the third error');
  assert.match(warnings[0], /^\[framePacer\] Render loop error \(1\/3\):/);
  assert.match(warnings[2], /\(3\/3\)/);
  s.schedule({ now: loop.now() });
  assert.equal(s.isAlive(), false, 'schedule does nothing while fatal');
  throwing = false;
  s.wake();
  assert.equal(loop.pendingFrames(), 1, 'wake requests a frame');
  loop.frame();
  assert.equal(fatal.length, 1);

  // Two errors then a good frame: the count starts again.
  let plan = ['err', 'err', 'ok', 'err', 'err'];
  const second = makeScheduler((t, sched) => {
    const step = plan.shift();
    if (step === 'err') throw new Error('x');
    sched.schedule({ now: t });
  });
  second.s.schedule({ now: 0 });
  quiet(() => {
    for (let i = 0; i < 5; i += 1) {
      second.loop.frame();
      second.loop.advance(120);
    }
  });
  assert.equal(second.fatal.length, 0, 'never three in a row');
  assert.equal(second.s.isAlive(), true);
  plan = [];
});

test('wake drops a stale animation frame, skips an error retry and cancels a pacing timer', () => {
  const { s, loop } = makeScheduler(() => {});
  s.schedule({ now: 0 });
  const asked = loop.frameRequests();
  loop.advance(1400);
  s.wake();
  assert.deepEqual([loop.pendingFrames(), loop.frameRequests()], [1, asked], 'a 1400 ms old request is kept');
  loop.advance(100);
  s.wake();
  assert.deepEqual([loop.pendingFrames(), loop.frameRequests()], [1, asked + 1], 'the 1500 ms old request is replaced');
  loop.frame();

  s.schedule({ isIdle: true, now: loop.now() });
  s.wake();
  assert.deepEqual(loop.timerDelays(), [], 'pacing timer cancelled');
  assert.equal(loop.pendingFrames(), 1);

  const r = makeScheduler(() => { throw new Error('once'); });
  r.s.schedule({ now: 0 });
  quiet(() => r.loop.frame());
  r.s.wake();
  assert.deepEqual(r.loop.timerDelays(), [120], 'retry still pending');
  assert.equal(r.loop.pendingFrames(), 0);
});

test('pause, resume and dispose', () => {
  let frames = 0;
  const { s, loop } = makeScheduler(() => { frames += 1; });
  s.schedule({ now: 0 });
  s.setPaused(true);
  assert.equal(s.isPaused(), true);
  assert.equal(loop.frame(), 0, 'pausing cancels');
  s.schedule({ now: 1 });
  assert.equal(s.isAlive(), false);
  s.setPaused(false);
  assert.equal(loop.frame(), 1, 'resume requests a frame');
  assert.equal(frames, 1);
  s.schedule({ isIdle: true, now: 5 });
  s.dispose();
  assert.equal(s.isAlive(), false);
  assert.deepEqual(loop.timerDelays(), []);
  s.wake();
  s.setPaused(false);
  assert.equal(loop.pendingFrames(), 0, 'disposed stays dead');
});

test('schedulePetRenderFrame stamps the renderer and forwards its state', () => {
  const calls = [];
  const r = { _frameScheduler: { schedule: (a) => calls.push(a) }, _contextLost: true, _lastRenderTime: 40 };
  schedulePetRenderFrame(r, { isIdle: true, now: 100 });
  schedulePetRenderFrame(r, { syncOnly: true, now: 200 });
  assert.equal(r._lastLoopTickAt, 100);
  assert.equal(r._scheduledFrameCount, 1);
  assert.deepEqual(calls, [{ isIdle: true, isAsleep: false, isHidden: false, contextLost: true, now: 100, lastRenderTime: 40 }]);
});

function fakeCanvas() {
  const listeners = {};
  return {
    style: { visibility: '' },
    width: 420,
    height: 330,
    addEventListener: (type, fn) => { listeners[type] = fn; },
    removeEventListener: (type, fn) => { if (listeners[type] === fn) delete listeners[type]; },
    fire: (type) => {
      const ev = { defaultPrevented: false, preventDefault() { this.defaultPrevented = true; } };
      if (listeners[type]) listeners[type](ev);
      return ev;
    },
    listeners,
  };
}

test('context guards hide, stamp, time out and restore', () => {
  const loop = createFakeLoop();
  const canvas = fakeCanvas();
  const log = [];
  const detach = P.attachWebGLContextGuards({ domElement: canvas }, {
    onLost: () => log.push('lost'), onRestored: () => log.push('restored'), onUnrecovered: () => log.push('unrecovered'),
    now: loop.now, setTimeout: loop.setTimeout, clearTimeout: loop.clearTimeout,
  });
  loop.advance(10);
  const ev = canvas.fire('webglcontextlost');
  assert.equal(ev.defaultPrevented, true, 'default prevented');
  assert.equal(canvas.style.visibility, 'hidden');
  assert.equal(canvas.__webglLostAt, 10);
  loop.advance(1199);
  assert.deepEqual(log, ['lost']);
  loop.advance(1);
  assert.deepEqual(log, ['lost', 'unrecovered'], 'unrecovered after 1200 ms');
  canvas.fire('webglcontextrestored');
  assert.equal(canvas.style.visibility, '');
  assert.equal('__webglLostAt' in canvas, false);
  canvas.fire('webglcontextrestored');
  assert.deepEqual(log, ['lost', 'unrecovered', 'restored'], 'second restore ignored');
  canvas.fire('webglcontextlost');
  canvas.fire('webglcontextrestored');
  loop.advance(5000);
  assert.deepEqual(log.slice(3), ['lost', 'restored'], 'a restore stops the timer');
  detach();
  assert.deepEqual(Object.keys(canvas.listeners), [], 'listeners removed');
  detach();

  const c2 = fakeCanvas();
  const log2 = [];
  P.attachWebGLContextGuards({ domElement: c2 }, { onRestored: () => log2.push('restored'), hideCanvasOnLost: false, unrecoveredDelayMs: -5, onUnrecovered: () => log2.push('u'), setTimeout: loop.setTimeout, clearTimeout: loop.clearTimeout, now: loop.now });
  c2.fire('webglcontextrestored');
  assert.deepEqual(log2, ['restored'], 'a restore without a loss still reports');
  c2.fire('webglcontextlost');
  assert.equal(c2.style.visibility, '', 'hiding off');
  assert.deepEqual(loop.timerDelays(), [0], 'negative delay counts as 0');
});

function fakeGl({ w = 420, h = 330, visible = () => false, lost = false, throwRead = false } = {}) {
  const reads = [];
  return {
    RGBA: 1, UNSIGNED_BYTE: 2, drawingBufferWidth: w, drawingBufferHeight: h, reads,
    isContextLost: () => lost,
    readPixels(x, y, rw, rh, f, t, buf) {
      if (throwRead) throw new Error('read');
      reads.push([x, y]);
      buf[3] = visible(x, y) ? 255 : 0;
    },
  };
}

test('blank-canvas probe', () => {
  assert.deepEqual(P.probeWebGLCanvasHasVisiblePixels(null), { ok: true, supported: false, blank: false, reason: 'no_renderer' });
  const reason = (renderer, opts) => P.probeWebGLCanvasHasVisiblePixels(renderer, opts).reason;
  const withGl = (gl) => ({ getContext: () => gl, domElement: {} });
  assert.equal(reason({ getContext: () => { throw new Error('x'); } }), 'get_context_error');
  assert.equal(reason(withGl(fakeGl({ lost: true }))), 'context_lost');
  assert.equal(reason(withGl({ isContextLost: () => false })), 'unsupported');
  assert.equal(reason(withGl(fakeGl()), { renderSync: () => { throw new Error('r'); } }), 'render_error');
  assert.equal(reason(withGl(fakeGl({ w: 1, h: 1 }))), 'zero_size');
  assert.equal(reason(withGl(fakeGl({ throwRead: true }))), 'read_pixels_error');
  const gl = fakeGl();
  assert.deepEqual(P.probeWebGLCanvasHasVisiblePixels(withGl(gl)), { ok: false, supported: true, blank: true, reason: 'zero_alpha' });
  assert.equal(gl.reads.length, 49, '7 x 7 grid');
  assert.deepEqual(gl.reads.slice(0, 3), [[210, 151], [159, 151], [260, 151]], 'rows 0.46 first, columns 0.5, 0.38, 0.62');
  assert.deepEqual(gl.reads[7], [210, 204], 'second row at 0.62');
  const visibleOnlyAtCorner = fakeGl({ visible: (x, y) => x === 0 && y === 0 });
  assert.equal(reason(withGl(visibleOnlyAtCorner)), 'zero_alpha', 'pixels outside the grid count as blank');
  assert.equal(reason(withGl(fakeGl({ visible: (x, y) => x === 361 && y === 33 }))), 'visible', 'last grid pixel');

  let lostAfter = false;
  const g2 = { ...fakeGl(), isContextLost: () => lostAfter };
  assert.equal(reason(withGl(g2), { renderSync: () => { lostAfter = true; } }), 'context_lost_after_render');

  const target = { width: 4.7, height: 3 };
  const rtRenderer = (alpha) => ({
    getContext: () => fakeGl(),
    readRenderTargetPixels: (rt, x, y, w, h, buf) => { buf.fill(0); buf[(w * h - 1) * 4 + 3] = alpha; },
  });
  const buffer = new Uint8Array(64);
  assert.equal(reason(rtRenderer(8), { renderTarget: target, pixelBuffer: buffer }), 'visible', 'alpha at the threshold');
  assert.equal(reason(rtRenderer(7), { renderTarget: target }), 'zero_alpha');
  assert.equal(reason(rtRenderer(7), { renderTarget: target, alphaThreshold: 5 }), 'visible');
  assert.equal(reason(rtRenderer(255), { renderTarget: { width: 1, height: 9 } }), 'zero_size');
});

test('cached rect reader re-reads after 250 ms or an invalidation', () => {
  let reads = 0;
  const listeners = {};
  const target = { addEventListener: (t, f) => { listeners[t] = f; }, removeEventListener: (t) => { delete listeners[t]; } };
  const el = { getBoundingClientRect: () => ({ n: ++reads }) };
  const r = P.createCachedRectReader(el, 250, { target });
  assert.equal(r.read(0).n, 1);
  assert.equal(r.read(250).n, 1, 'not older than 250 ms');
  assert.equal(r.read(251).n, 2);
  listeners.resize();
  assert.equal(r.read(260).n, 3, 'resize invalidates');
  r.dispose();
  assert.deepEqual(Object.keys(listeners), []);
  assert.equal(P.createCachedRectReader(null, 250, { target }).read(0), null);
});

test('face-patch skip test', () => {
  const mesh = { userData: {} };
  assert.equal(P.shouldSkipFacePatchUpdate(mesh, [1, 2, 3, 4, 5, 6]), false, 'first call stores');
  assert.equal(P.shouldSkipFacePatchUpdate(mesh, [1, 2, 3, 4, 5, 6.00005]), true, 'within epsilon');
  assert.equal(P.shouldSkipFacePatchUpdate(mesh, Float64Array.of(1, 2, 3, 4, 5, 6.01)), false, 'changed');
  assert.equal(P.shouldSkipFacePatchUpdate(mesh, Float64Array.of(1, 2, 3, 4, 5, 6.01)), true);
  assert.equal(P.shouldSkipFacePatchUpdate(mesh, [1, 2, 3, 4, 5, 'x']), false, 'non-number');
  assert.equal(P.shouldSkipFacePatchUpdate({}, [1, 2, 3, 4, 5, 6]), false, 'no user data');
});

function fakeResource(userData = {}) {
  return { userData, disposed: 0, needsUpdate: false, dispose() { this.disposed += 1; } };
}

test('texture re-upload and scene disposal skip shared caches', () => {
  const map = fakeResource();
  const shared = fakeResource({ _pavoSharedCachedTexture: true });
  const uniformTex = fakeResource();
  const geo = fakeResource();
  const sharedGeo = fakeResource({ _pavoSharedCachedGeometry: true });
  const protectedGeo = fakeResource();
  const m1 = { ...fakeResource(), map, alphaMap: shared, uniforms: { a: { value: uniformTex }, b: { value: 3 } } };
  const m2 = { ...fakeResource(), normalMap: map };
  const objects = [{ geometry: geo, material: m1 }, { geometry: sharedGeo, material: [m2, m1] }, { geometry: protectedGeo, material: m2 }];
  const root = { traverse: (fn) => objects.forEach(fn) };
  assert.equal(P.markSceneTexturesNeedsUpdate(root), 3, 'each texture once');
  assert.equal(map.needsUpdate && shared.needsUpdate && uniformTex.needsUpdate, true);
  P.disposeSceneResources([root], { protectedGeometries: new Set([protectedGeo]) });
  assert.deepEqual([geo.disposed, sharedGeo.disposed, protectedGeo.disposed], [1, 0, 0]);
  assert.deepEqual([map.disposed, shared.disposed, uniformTex.disposed], [1, 0, 1]);
  assert.deepEqual([m1.disposed, m2.disposed], [1, 1]);
  const throwing = { geometry: { dispose() { throw new Error('x'); } }, material: m2 };
  assert.doesNotThrow(() => P.disposeSceneResources(throwing), 'guarded dispose');
});

test('renderer creation falls back, then reports a WebGL initialisation error', () => {
  const made = [];
  const canvas = () => ({ classList: { list: [], add(c) { this.list.push(c); } }, width: 300, height: 150 });
  const namespace = (failures) => ({
    WebGLRenderer: class {
      constructor(opts) {
        made.push(opts);
        const f = failures[made.length - 1];
        if (f === 'throw') throw new Error('Error creating WebGL context.');
        this.lost = f === 'lost';
        this.domElement = canvas();
      }
      getContext() { return { isContextLost: () => this.lost }; }
      setPixelRatio(r) { this.ratio = r; }
      dispose() { this.disposed = true; }
      forceContextLoss() {}
    },
  });
  globalThis.devicePixelRatio = 3;
  try {
    const r = P.createPetWebGLRenderer(namespace(['throw', 'ok']));
    assert.deepEqual(made, [{ antialias: true, alpha: true, powerPreference: 'low-power', stencil: false }, { antialias: false, alpha: true, powerPreference: 'default', stencil: false }]);
    assert.equal(r.ratio, 1.5, 'pixel ratio capped');
    assert.deepEqual(r.domElement.classList.list, ['cat-3d-canvas']);
    made.length = 0;
    assert.throws(() => P.createPetWebGLRenderer(namespace(['throw', 'lost'])), (err) => {
      assert.equal(err.message, 'WebGL context already lost at renderer creation');
      assert.equal(err.isWebGLInitError, true);
      assert.equal(P.isTransientBootLoadError(err), true);
      return true;
    });
  } finally {
    delete globalThis.devicePixelRatio;
  }
  const transient = [
    ['flagged', Object.assign(new Error('x'), { isWebGLInitError: true }), true],
    ['webgl word', new Error('WebGL unavailable'), true], ['context lost', new Error('Context Lost'), true],
    ['module import', new TypeError('Failed to fetch dynamically imported module: x.js'), true],
    ['other', new Error('network down'), false], ['webglish is not a word match', new Error('webgl2x'), false], ['null', null, false],
  ];
  for (const [name, err, want] of transient) assert.equal(P.isTransientBootLoadError(err), want, name);
  assert.equal(P.isWebGLContextLost({ getContext() { throw new Error('x'); } }), false);
  const r = { domElement: { width: 5, height: 5 }, dispose() { throw new Error('a'); }, forceContextLoss() { this.forced = true; } };
  P.disposeWebGLRendererSafely(r);
  assert.deepEqual([r.forced, r.domElement.width, r.domElement.height], [true, 0, 0]);
});
