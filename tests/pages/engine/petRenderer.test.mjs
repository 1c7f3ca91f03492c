// The renderer host with fake species classes and a fake clock: loading, fall-backs, forwarding, rebuild
// backoff, health confirmations and outfit morphs.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { createFakeLoop } from './fakeTimers.mjs';
import { PetRenderer, FORWARDED_OPERATIONS, FORWARDED_DEFAULTS } from '../../../frontend-dist/src/engine/petRenderer.js';

let loop;
const saved = {};
beforeEach(() => {
  loop = createFakeLoop();
  saved.setTimeout = globalThis.setTimeout;
  saved.clearTimeout = globalThis.clearTimeout;
  saved.performance = Object.getOwnPropertyDescriptor(globalThis, 'performance');
  saved.warn = console.warn;
  globalThis.setTimeout = loop.setTimeout;
  globalThis.clearTimeout = loop.clearTimeout;
  Object.defineProperty(globalThis, 'performance', { value: { now: loop.now }, configurable: true, writable: true });
  console.warn = () => {};
});
afterEach(() => {
  globalThis.setTimeout = saved.setTimeout;
  globalThis.clearTimeout = saved.clearTimeout;
  Object.defineProperty(globalThis, 'performance', saved.performance);
  console.warn = saved.warn;
});

const settle = async () => {
  for (let i = 0; i < 6; i += 1) await new Promise((resolve) => setImmediate(resolve));
};

// A species class that records what the host does with it; `world.fail` makes construction throw.
function fakeWorld() {
  const world = { live: 0, maxLive: 0, built: [], disposed: 0, patches: [], diagCalls: [], diag: {}, fail: null, wakes: 0 };
  world.Species = class FakeSpecies {
    constructor(host, sm, config, handlers) {
      if (world.fail) throw world.fail;
      this.config = config;
      this.handlers = handlers;
      this.sm = sm;
      this.isDragging = false;
      world.live += 1;
      world.maxLive = Math.max(world.maxLive, world.live);
      world.built.push({ at: loop.now(), config, inst: this });
    }
    dispose() {
      world.live -= 1;
      world.disposed += 1;
    }
    applyConfig(patch) { world.patches.push(patch); }
    setReduceMotion() {}
    wakeRenderLoop() { world.wakes += 1; }
    getWebGLHealthDiagnostics(opts) {
      world.diagCalls.push(opts);
      return { contextLost: false, canvasHidden: false, hiddenForMs: 0, zeroSize: false, glError: 0, loopDead: false, renderStalled: false, scheduledFrameCount: 10, canvasBlank: false, ...world.diag };
    }
    setSwitchActorState() {}
  };
  return world;
}

function hostFor(world, handlers = {}, config = {}) {
  const sm = { mode: 'awake', clearFileRecycle() {}, resetHeadSnowForSpeciesSwitch() {}, setSwitchAnimating() {} };
  const loaders = { cat: async () => world.Species, frog: async () => world.Species };
  return new PetRenderer(null, sm, { skin: 'liquid_black', ...config }, { _speciesLoaders: loaders, ...handlers });
}

test('a species without its own loader loads the cat and reports the cat; the forwarded operations answer defaults without a renderer', async () => {
  const world = fakeWorld();
  const seen = [];
  const ready = [];
  const r = new PetRenderer(null, {}, { skin: 'ink_spider' }, {
    _speciesLoaders: { cat: async () => { seen.push('cat'); return world.Species; } },
    onRendererReady: (inst, species) => ready.push(species),
  });
  assert.equal(r.species, 'cat', 'the species drawn, not the one asked');
  await r.ready;
  assert.deepEqual(seen, ['cat'], 'the spider skin loads the cat class');
  assert.deepEqual(ready, ['cat'], 'the page is told the cat is drawn');
  assert.ok(r.getRecoveryDiagnostics().some((e) => e.event === 'species_not_in_build' && e.detail === 'spider'), 'the missing species is logged');
  // Later settings patches do not take the drawn cat for a change of species (no reload per patch).
  r.applyConfig({ showNumpad: true });
  await r.ready;
  assert.equal(world.built.length, 1, 'one build');
  assert.deepEqual(world.patches.at(-1), { showNumpad: true }, 'the patch reached the cat');
  const empty = new PetRenderer(null, {}, { skin: 'liquid_black' }, { _speciesLoaders: { cat: () => new Promise(() => {}) } });
  assert.equal(FORWARDED_OPERATIONS.length, 42);
  for (const name of FORWARDED_OPERATIONS) {
    const want = typeof FORWARDED_DEFAULTS[name] === 'function' ? [] : FORWARDED_DEFAULTS[name];
    assert.deepEqual(empty[name](1, 2), want, name);
  }
  assert.notEqual(empty.getNormalizedHitRects(), empty.getNormalizedHitRects(), 'a fresh list each time');
  r.active.hitTestHead = (x) => (x > 5 ? -1 : 1);
  assert.equal(r.hitTestHead(9, 0), -1, 'forwarded with its arguments');
  const opts = { gentle: true };
  r.active.triggerPetImpact = (...a) => a;
  assert.deepEqual(r.triggerPetImpact(1, 2, -1, opts), [1, 2, -1, opts], 'all four arguments reach the renderer');
});

test('a drag state set before or during a rebuild reaches the new renderer; a drag ended does not', async () => {
  const world = fakeWorld();
  world.Species.prototype.setDragState = function setDragState(on, opts) { (this.drags || (this.drags = [])).push([on, opts]); };
  const r = hostFor(world);
  const opts = { vx: 0.5, vy: -1 };
  r.setDragState(true, opts);
  await r.ready;
  assert.deepEqual(r.active.drags, [[true, opts]], 'applied once the renderer is built');
  r.setDragState(true, { vx: 1, vy: 0 });
  assert.equal(r.active.drags.length, 2, 'each move forwarded');
  r.recoverLostContext('webgl_context_lost');
  await r.ready;
  assert.deepEqual(r.active.drags, [[true, { vx: 1, vy: 0 }]], 'the rebuilt renderer is told the last drag');
  r.setDragState(false);
  r.recoverLostContext('webgl_context_lost');
  loop.advance(1200);
  await r.ready;
  assert.equal(r.active.drags, undefined, 'no drag after it ended');
});

test('an invalid constructor fails the load; a non-transient boot failure falls back to the liquid black cat', async () => {
  const world = fakeWorld();
  const r = new PetRenderer(null, {}, { skin: 'moss_mochi' }, {
    _speciesLoaders: { frog: async () => 'not a class', cat: async () => world.Species },
  });
  await r.ready;
  await settle();
  assert.equal(r.species, 'cat');
  assert.equal(r.config.skin, 'liquid_black');
  const events = r.getRecoveryDiagnostics().map((e) => `${e.event}:${e.detail}`);
  assert.ok(events.includes('load_species_error:frog: Invalid renderer constructor for species "frog"'), events.join());
  assert.ok(events.includes('boot_fallback_cat:from_frog'));
  assert.equal(world.live, 1);
});

test('a transient boot failure is retried through the recovery schedule', async () => {
  const world = fakeWorld();
  world.fail = Object.assign(new Error('Failed to create WebGLRenderer'), { isWebGLInitError: true });
  const r = hostFor(world);
  await settle();
  const events = r.getRecoveryDiagnostics().map((e) => e.event);
  assert.deepEqual(events.slice(0, 3), ['load_species_error', 'boot_webgl_retry', 'rebuild_scheduled']);
  assert.deepEqual(loop.timerDelays(), [1200], 'skipZeroDelay takes the next backoff entry');
  world.fail = null;
  loop.advance(1200);
  await settle();
  assert.ok(r.active, 'built on the retry');
});

test('six rebuild requests inside 60 s: five rebuilds with backoff, then one exhaustion report', async () => {
  const world = fakeWorld();
  const exhausted = [];
  const r = hostFor(world, { onWebGLRecoveryExhausted: (reason, log) => exhausted.push([reason, log.length]) });
  await r.ready;
  const delays = [];
  for (let i = 0; i < 5; i += 1) {
    const before = world.built.length;
    const asked = loop.now();
    assert.equal(r.recoverLostContext('webgl_context_lost'), true, `request ${i + 1}`);
    assert.equal(r.recoverLostContext('webgl_context_lost'), false, 'refused while recovering');
    await settle();
    for (let t = 0; t < 9000 && world.built.length === before; t += 100) {
      loop.advance(100);
      await settle();
    }
    await settle();
    delays.push(Math.round((world.built.at(-1).at - asked) / 100) * 100);
  }
  assert.deepEqual(delays, [0, 1200, 2500, 5000, 8000]);
  assert.equal(r.recoverLostContext('webgl_context_lost'), false, 'the sixth is refused');
  assert.equal(r.recoverLostContext('webgl_context_lost'), false);
  assert.equal(exhausted.length, 1, 'reported once');
  assert.equal(exhausted[0][0], 'webgl_context_lost');
  assert.equal(world.maxLive, 1, 'one WebGL context at a time');
});

test('a failed rebuild retries once with "_retry" and never adds a second suffix', async () => {
  const world = fakeWorld();
  const r = hostFor(world);
  await r.ready;
  world.fail = new Error('no GPU');
  r.active.handlers.onRenderLoopCrash(new Error('boom'));
  await settle();
  loop.advance(1200);
  await settle();
  loop.advance(10000);
  await settle();
  const scheduled = r.getRecoveryDiagnostics().filter((e) => e.event === 'rebuild_scheduled').map((e) => e.detail);
  assert.deepEqual(scheduled, ['render_loop_crash#1', 'render_loop_crash_retry#2']);
  assert.ok(r.getRecoveryDiagnostics().some((e) => e.event === 'render_loop_crash' && e.detail === 'boom'));
});

test('a blank canvas needs two strikes at least 480 ms apart; a visible probe in between resets it', async () => {
  const world = fakeWorld();
  const r = hostFor(world);
  await r.ready;
  world.diag = { canvasBlank: true };
  assert.equal(r.checkContextHealth('health_check', { checkBlankCanvas: true }), false, 'first strike');
  world.diag = { canvasBlank: false };
  loop.advance(800);
  await settle();
  assert.equal(world.built.length, 1, 'a visible confirmation does nothing');
  world.diag = { canvasBlank: true };
  r.checkContextHealth('health_check', { checkBlankCanvas: true });
  loop.advance(400);
  assert.equal(r.checkContextHealth('health_check', { checkBlankCanvas: true }), false, 'too soon for the second strike');
  world.diag = { canvasBlank: true };
  loop.advance(400);
  await settle();
  assert.equal(world.built.length, 2, 'the confirmation 800 ms later rebuilds');
  const detail = r.getRecoveryDiagnostics().filter((e) => e.event === 'rebuild_scheduled').map((e) => e.detail)[0];
  assert.equal(detail, 'health_check_blank_confirm_canvas_blank#1');
});

test('the periodic watchdog never reads the WebGL error; a stalled loop is confirmed before a rebuild', async () => {
  const world = fakeWorld();
  const r = hostFor(world);
  await r.ready;
  r.checkContextHealth('periodic_watchdog');
  r.checkContextHealth('health_check');
  assert.deepEqual(world.diagCalls.map((c) => c.checkGlError), [false, true]);
  world.diag = { renderStalled: true };
  assert.equal(r.checkContextHealth('health_check'), false, 'first sighting wakes the loop');
  assert.equal(world.wakes, 1);
  loop.advance(500);
  assert.equal(r.checkContextHealth('health_check'), false, 'a second sighting before the gap waits');
  loop.advance(400);
  await settle();
  assert.equal(world.built.length, 2, 'the confirmation 900 ms later rebuilds');
  const detail = r.getRecoveryDiagnostics().filter((e) => e.event === 'rebuild_scheduled').map((e) => e.detail)[0];
  assert.equal(detail, 'health_check_stall_verify_loop_stalled#1');
  world.diag = { glError: 37442 };
  await settle();
  loop.advance(2000);
  await settle();
  assert.equal(r.checkContextHealth('x'), true, 'error 37442 counts as lost');
});

test('forceRebuild reports a still-blank canvas, and "_exhausted" once the window is used up', async () => {
  const world = fakeWorld();
  const r = hostFor(world);
  await r.ready;
  const calls = [];
  world.diag = { canvasBlank: true };
  assert.equal(r.forceRebuild('user_rescue', { verifyBlankAfterMs: 300, onPostRebuildBlank: (reason, d) => calls.push([reason, !!d]) }), true);
  await settle();
  loop.advance(300);
  await settle();
  assert.deepEqual(calls, [['user_rescue_post_rebuild_blank', true]]);
  world.diag = {};
  for (let i = 0; i < 4; i += 1) {
    r.recoverLostContext('lost');
    loop.advance(9000);
    await settle();
  }
  r._pendingForceVerify = { reason: 'again', verifyBlankAfterMs: 0, onPostRebuildBlank: (reason, d) => calls.push([reason, d]) };
  assert.equal(r.recoverLostContext('lost'), false);
  assert.deepEqual(calls.at(-1), ['again_exhausted', null]);
});

test('settings: skin changes while docked or with reduced motion swap with one context; private keys stay private', async () => {
  const world = fakeWorld();
  const r = hostFor(world, {}, { reduceMotion: true });
  await r.ready;
  r.applyConfig({ skin: 'moss_mochi', _skipSwitchAnim: true });
  await r.ready;
  assert.equal(world.maxLive, 1);
  assert.equal(r._activeSpecies, 'frog');
  r.applyConfig({ keyBubbleScale: 1.2, _skipSwitchAnim: true });
  assert.deepEqual(world.patches.at(-1), { keyBubbleScale: 1.2 }, '_skipSwitchAnim never reaches the renderer');
  r.setEdgeDock('bottom');
  assert.equal(r.dockEdge, null, 'only left, right and top dock');
  r.setEdgeDockHover(true);
  assert.equal(r.dockHovered, false, 'hover needs a dock');
  assert.equal(r.applyOutfitWithLiquidMorph({ headAccessory: 'x' }), false, 'no DOM host: applied at once');
  assert.deepEqual(world.patches.at(-1), { headAccessory: 'x' });
  r.dispose();
  assert.equal(world.live, 0);
  r.dispose();
});
