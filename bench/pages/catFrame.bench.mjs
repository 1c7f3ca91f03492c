#!/usr/bin/env node
// Cat frame benchmark in Chromium: the main-thread time of a drawn frame and of a skipped frame of the cat
// renderer, against a bare three.js frame (420 x 330, as many unlit meshes, one render) in the same run; and
// the bytes the renderer's modules allocate per frame in steady motion (drag, groove), from sampled heap
// profiles (the state machine's tick aside).
// Robust on a loaded machine: bare and cat frames alternate frame by frame, each with the GPU's queue drained
// first, in many rounds; the goal is judged on the median ratio and reported with its 10th-90th percentiles.
// Allocations are sampled in several runs (objects collected again included), each naming its sites with
// three frames of their stack (frames as they run: code inlined counts as its caller's), in a browser of
// their own whose V8 compiles on the main thread: a background compile is finished on the main thread at the
// next interrupt check of whatever function runs then, so the recompiles of other scripts (three.js has some
// that never settle) were counted as the renderer's allocations, at sites that moved from run to run;
// compiled in place, they fall to the compiled function. The code compiled is the same. The renderer's own
// records are checked for fast properties (a record in dictionary mode boxes every number stored into it).
// Run: [CAT_BENCH_JS_FLAGS=...] node bench/pages/catFrame.bench.mjs [rounds, default 15] [frames per round, default 16]
//   [sampling runs, default 3] [undrawn warm-up frames, default 20000]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium, CHROMIUM_ARGS } from '../../tests/e2e/lib/chromium.mjs';
import { openIsolatedPage, installBenchKit, measureRatios, sampleAllocations, fmtUs, fmtRatio } from './lib/frameBench.mjs';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 15;
const framesPerRound = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 16;
const samplingRuns = Number(process.argv[4]) > 0 ? Number(process.argv[4]) : 3;
// Undrawn frames before sampling: about 3,000 leave most phase functions at V8's middle tier (Maglev), which
// boxes numbers the top tier keeps unboxed; 20,000 let them settle, as in a pet up for some minutes. A
// scenario whose switch sent the frame code back to lower tiers gets more: rounds of SETTLE_FRAMES until the
// frame function is at the top tier and a round left the middle tier's functions as they were (functions
// always inlined keep what code they had of their own).
const warmFrames = Number(process.argv[5]) > 0 ? Number(process.argv[5]) : 20000;
const SETTLE_FRAMES = 20000;
const SETTLE_ROUNDS = 8;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const RENDERER_MODULES = /\/src\/engine\/(?!stateMachine|state\/|random|petTimingTables)[^?]+\.js/;
const SAMPLED_FRAMES = 400;
const MAIN_THREAD_COMPILES = ['--no-concurrent-recompilation', '--no-concurrent-sparkplug', '--no-concurrent-osr'];

const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
// CAT_BENCH_JS_FLAGS adds V8 flags (to tell the tiers' shares apart, e.g. --no-maglev).
const userFlags = (process.env.CAT_BENCH_JS_FLAGS || '').split(/\s+/).filter(Boolean);

// A browser with the bench's page: the cat built and its steps registered (below).
async function openBench(extraFlags, options) {
  const jsFlags = ['--allow-natives-syntax', ...extraFlags, ...userFlags];
  const browser = await launchChromium({ args: [...CHROMIUM_ARGS, `--js-flags=${jsFlags.join(',')}`] });
  const page = await openIsolatedPage(browser, `${server.url}/pose-gallery.html`, { width: 420, height: 330 });
  await page.waitForFunction(() => Array.isArray(window.POSE_NAMES));
  await installBenchKit(page);
  const isolated = await page.evaluate(buildBench, options);
  return { browser, page, isolated };
}

// Builds a cat through the renderer host, on a paused scheduler, and the bare scene; registers the steps: `bare`, and per scenario the
// renderer alone (the machine's `tickWith` answers its last flags) and the whole frame (`<kind>Whole`).
// `countRectReads`: the host's rectangle reads are counted (see `rectReads`).
async function buildBench({ countRectReads }) {
  const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
  const { PetRenderer } = await import('/src/engine/petRenderer.js?v=1');
  const config = { skin: 'liquid_black', petOutline: true, showKeyChips: false };
  let t = performance.now();
  const sm = new PetStateMachine(config, {}, t);
  // Driven through the renderer host as the pet page drives it; the frames come from the cat's own loop.
  const host = new PetRenderer(document.getElementById('stage'), sm, config, {});
  await host.ready;
  const r = host.active;
  r._frameScheduler.setPaused(true);
  const tick = sm.tickWith.bind(sm);
  let lastFlags = sm.tick(0.016, t);
  const liveTick = (step) => (lastFlags = tick(step));
  const frozenTick = () => lastFlags;
  // A one-pixel read waits until the GPU has done all queued work (finish() need not).
  const pixel = new Uint8Array(4);
  const gl = r.renderer.getContext();
  window.benchKit.drain = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  const frame = (step) => {
    t += step;
    r._animate(t);
  };
  const scenarios = {
    // A pointer move per frame: the native drag's event (a fresh record, as the page's listener passes it)
    // and the page-side drag's motion.
    drag(i) {
      const vx = 3 * Math.sin(i * 0.11);
      const vy = 0.5 * Math.cos(i * 0.07);
      host.setDragState(true, { vx, vy });
      host.updateDragMotion(vx, vy, 0.3, 0.1);
      frame(16);
    },
    groove(i) {
      if (i % 6 === 0) sm.updateMusicRhythm({ active: true, energy: 0.8, bpm: 120, beat: (i % 30) / 30 }, t);
      frame(16);
    },
    // Asleep: 1 ms after a drawn frame is always inside the asleep cadence.
    skipped() {
      frame(1);
    },
  };
  const setup = {
    drag() { sm.setDragging(true, t); host.setDragState(true); },
    groove() { sm.setDragging(false, t); host.setDragState(false); },
    skipped() {
      sm.enterSleep(t, { manual: true });
      for (let i = 0; i < 200; i += 1) frame(16);
      r._animate(t, true);
    },
  };
  const steps = window.benchKit.steps;
  const counts = { frames: 0, drawn: 0 };
  const counted = (step) => (i) => {
    const last = r._lastRenderTime;
    step(i);
    counts.frames += 1;
    if (r._lastRenderTime !== last) counts.drawn += 1;
  };
  for (const [kind, step] of Object.entries(scenarios)) {
    steps[kind] = counted((i) => { sm.tickWith = frozenTick; step(i); });
    steps[`${kind}Whole`] = counted((i) => { sm.tickWith = liveTick; step(i); });
  }
  let meshes = 0;
  r.scene.traverse((o) => { if (o.isMesh) meshes += 1; });
  const scene = window.benchKit.bareScene(meshes);
  steps.bare = () => r.renderer.render(scene, r.camera);
  const { shouldSkipRenderFrame } = await import('/src/engine/framePacer.js?v=1');
  const skipArgs = {
    now: t, lastRenderTime: t - 1, renderedOnce: true, syncInit: false, forceRender: false, contextLost: false, isIdle: false,
    isMouseOnly: false, isAsleep: false, isHidden: false,
  };
  steps.floor = () => {
    for (let i = 0; i < 20000; i += 1) {
      skipArgs.isIdle = (i & 1) === 0;
      shouldSkipRenderFrame(skipArgs);
    }
  };
  // Records reached from the renderer (two levels deep, three.js's objects aside) that are in dictionary mode.
  const fast = new Function('o', 'return %HasFastProperties(o)');
  const slowRecords = () => {
    const out = [];
    const seen = new Set();
    const visit = (name, o, depth) => {
      if (!o || typeof o !== 'object' || seen.has(o) || depth > 2 || o.isObject3D || o.isMaterial || o.isBufferGeometry || o.isTexture
        || ArrayBuffer.isView(o) || o instanceof Map || o instanceof Set || Array.isArray(o) || o === r.THREE) return;
      seen.add(o);
      if (!fast(o)) out.push(name);
      for (const key of Object.keys(o)) visit(`${name}.${key}`, o[key], depth + 1);
    };
    visit('renderer', r, 0);
    visit('host', host, 0);
    return out;
  };
  // The frame's functions not yet compiled by the top tier (TurboFan): the bit that tier sets is read off a
  // probe function optimised on purpose (the status bits differ between V8 versions).
  const status = new Function('f', 'return %GetOptimizationStatus(f)');
  const probeAt = (how) => {
    // A source of its own per probe: closures of one source share their compiled code.
    const probe = new Function('x', `return x + 1; // ${how}`);
    new Function('f', '%PrepareFunctionForOptimization(f)')(probe);
    probe(1);
    probe(2);
    if (how) new Function('f', `%${how}(f)`)(probe);
    probe(3);
    return status(probe);
  };
  let middle = 0;
  try {
    middle = probeAt('OptimizeMaglevOnNextCall');
  } catch {
    // No middle tier in this V8.
  }
  const unoptimised = probeAt(null);
  const top = probeAt('OptimizeFunctionOnNextCall');
  const topTier = top & ~middle & ~unoptimised & ~1;
  const middleTier = middle & ~top & ~unoptimised & ~1;
  const Phases = await import('/src/engine/species/cat/catAnimatePhases.js?v=1');
  const frameFunctions = [
    ...Object.keys(Phases).filter((name) => /^(step|build|prepare)Cat/.test(name)).map((name) => [name, Phases[name]]),
    ['_animate', r._animate], ['_draw', r._draw], ['_stepParticles', r._stepParticles], ['_updatePointer', r._updatePointer],
    ...['render', '_outlinedDraw', '_hideForMask', '_measure'].map((name) => [`outline ${name}`, r.outlinePass && r.outlinePass[name]]),
  ].filter(([, fn]) => typeof fn === 'function');
  const drawSwitch = { installed: false, on: true };
  const belowTopTier = () => frameFunctions.filter(([, fn]) => !(status(fn) & topTier))
    .map(([name, fn]) => (status(fn) & middleTier ? `${name} (middle tier)` : name));
  // The host's rectangle is read by the renderer's cached reader at most every 250 ms, as it is meant to;
  // each read makes the browser's DOMRect. Read through a wrapper of the bench's, those bytes fall to the
  // bench's script (listed apart from the renderer's) and the reads are counted.
  const rect = { reads: 0 };
  if (countRectReads) {
    // From a script with an address of its own (the bench's evaluated code has none, and the sampler would
    // count it as a built-in called by the renderer), never inlined (the sampler names the frames as they
    // run: inlined, it would be the renderer's).
    const source = 'export const counted = (read, rect) => function countedRead() { rect.reads += 1; return read.call(this); };';
    const { counted } = await import(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    const countedRead = counted(r.host.getBoundingClientRect, rect);
    new Function('f', '%NeverOptimizeFunction(f)')(countedRead);
    r.host.getBoundingClientRect = countedRead;
  }
  window.bench = {
    meshes,
    slowRecords,
    belowTopTier,
    tiers: () => ({
      frameAtTop: Boolean(status(r._animate) & topTier),
      middle: frameFunctions.filter(([, fn]) => (status(fn) & middleTier) && !(status(fn) & topTier)).map(([name]) => name).join(', '),
    }),
    rectReads() {
      const n = rect.reads;
      rect.reads = 0;
      return n;
    },
    start(kind) {
      sm.tickWith = liveTick;
      setup[kind]();
      window.benchKit.warm(kind, 60);
      window.benchKit.warm('bare', 30);
      counts.frames = 0;
      counts.drawn = 0;
    },
    drawn: () => `${counts.drawn}/${counts.frames}`,
    // Warms the optimising compilers without the GPU's work: every script runs as in a drawn frame, but the
    // context's draw calls do nothing; then drawn frames follow. The draw calls are switched by a flag in
    // wrappers put on the context once, for good: taking them off again changes the context's shape, which
    // throws the code of every frame function that touched it back to the lower tiers.
    warmWithoutDrawing(kind, n) {
      if (!drawSwitch.installed) {
        drawSwitch.installed = true;
        const wrap = (name, make) => {
          gl[name] = make(gl[name]);
        };
        wrap('drawElements', (f) => (a, b, c, d) => { if (drawSwitch.on) f.call(gl, a, b, c, d); });
        wrap('drawArrays', (f) => (a, b, c) => { if (drawSwitch.on) f.call(gl, a, b, c); });
        wrap('drawElementsInstanced', (f) => (a, b, c, d, e) => { if (drawSwitch.on) f.call(gl, a, b, c, d, e); });
        wrap('drawArraysInstanced', (f) => (a, b, c, d) => { if (drawSwitch.on) f.call(gl, a, b, c, d); });
        wrap('clear', (f) => (a) => { if (drawSwitch.on) f.call(gl, a); });
        wrap('blitFramebuffer', (f) => (a, b, c, d, e, g, h, i, j, k) => { if (drawSwitch.on) f.call(gl, a, b, c, d, e, g, h, i, j, k); });
      }
      drawSwitch.on = false;
      try {
        window.benchKit.warm(kind, n);
      } finally {
        drawSwitch.on = true;
      }
      window.benchKit.warm(kind, 300);
    },
    run(kind, n) { window.benchKit.warm(kind, n); },
  };
  return globalThis.crossOriginIsolated === true;
}

// Frame times, in a browser as the app's (compiles in the background).
const timing = await openBench([], { countRectReads: false });
const meshes = await timing.page.evaluate(() => window.bench.meshes);
console.log(`meshes in the cat scene: ${meshes}; timers ${timing.isolated ? 'cross-origin isolated (5 µs)' : 'coarse (100 µs)'}`);
console.log(`${rounds} rounds x ${framesPerRound} frames per kind, bare and cat frames alternating`);
const verdicts = [];
const timeKind = async (page, kind) => {
  await page.evaluate((k) => window.bench.start(k), kind);
  const m = await measureRatios(page, ['bare', kind, `${kind}Whole`], { rounds, framesPerRound });
  const limit = kind === 'skipped' ? 0.1 : 3;
  const own = m[kind];
  const drawn = await page.evaluate(() => window.bench.drawn());
  console.log(`${kind} (${drawn} frames drawn): bare ${fmtUs(m.bare.ms)}; renderer only ${fmtUs(own.ms)} = ${fmtRatio(own)} bare (goal <= ${limit} x); `
    + `whole frame with the tick ${fmtUs(m[`${kind}Whole`].ms)} = ${fmtRatio(m[`${kind}Whole`])}`);
  verdicts.push(own.ratio <= limit);
};
for (const kind of ['drag', 'groove', 'skipped']) await timeKind(timing.page, kind);
await timing.browser.close();

// Allocations, in a browser compiling on the main thread (see the top).
const { browser, page } = await openBench(MAIN_THREAD_COMPILES, { countRectReads: true });
for (const kind of ['drag', 'groove']) {
  await page.evaluate((k) => window.bench.start(k), kind);
  await page.evaluate(({ k, n }) => window.bench.warmWithoutDrawing(k, n), { k: kind, n: warmFrames });
  let tiers = await page.evaluate(() => window.bench.tiers());
  let extra = 0;
  for (;;) {
    await page.evaluate(({ k, n }) => window.bench.warmWithoutDrawing(k, n), { k: kind, n: SETTLE_FRAMES });
    extra += 1;
    const now = await page.evaluate(() => window.bench.tiers());
    const settled = now.frameAtTop && now.middle === tiers.middle;
    tiers = now;
    if (settled || extra >= SETTLE_ROUNDS) {
      console.log(`${kind}: ${settled ? 'settled' : 'not settled'} after ${warmFrames + extra * SETTLE_FRAMES} undrawn frames`);
      break;
    }
  }
  for (let run = 1; run <= samplingRuns; run += 1) {
    let rectReads = 0;
    const alloc = await sampleAllocations(page, {
      modules: RENDERER_MODULES,
      warm: () => page.evaluate((k) => window.bench.run(k, 300), kind),
      run: async (n) => {
        await page.evaluate(() => window.bench.rectReads());
        await page.evaluate(({ k, n }) => window.bench.run(k, n), { k: kind, n });
        rectReads = await page.evaluate(() => window.bench.rectReads());
      },
      count: SAMPLED_FRAMES,
      interval: 256,
      stack: 3,
    });
    const below = await page.evaluate(() => window.bench.belowTopTier());
    if (run === 1) console.log(`${kind}: frame functions below the top tier when sampled: ${below.length ? below.join(', ') : 'none'}`);
    console.log(`  run ${run}: bytes allocated by the renderer's modules per frame (sampled, ${SAMPLED_FRAMES} frames, collected ones included): ${alloc.perFrame.toFixed(1)}`);
    for (const [where, bytes] of alloc.sites.slice(0, 12)) console.log(`    ${bytes.toFixed(1)} B/frame  ${where}`);
    for (const [where, bytes] of alloc.viaOthers.slice(0, 4)) console.log(`    (context) ${bytes.toFixed(1)} B/frame in other scripts (three.js, the rectangle reads) under ${where}`);
    console.log(`    (context) host rectangle reads by the renderer's 250 ms reader: ${rectReads} (a DOMRect each, in the bench's script)`);
    verdicts.push(alloc.perFrame === 0);
  }
  console.log(`  frames drawn since the scenario began: ${await page.evaluate(() => window.bench.drawn())}`);
}
// The sampler's floor: a step spending about a frame's time in a renderer module's function that makes
// nothing (the pacer's skip test on one record), sampled as the frames are.
const floor = await sampleAllocations(page, {
  modules: RENDERER_MODULES,
  warm: () => page.evaluate(() => window.bench.run('floor', 300)),
  run: (n) => page.evaluate((m) => window.bench.run('floor', m), n),
  count: SAMPLED_FRAMES,
  interval: 256,
  stack: 3,
});
console.log(`  floor: bytes attributed to the renderer's modules per allocation-free step (${SAMPLED_FRAMES} steps): ${floor.perFrame.toFixed(2)}`);
for (const [where, bytes] of floor.sites.slice(0, 4)) console.log(`    ${bytes.toFixed(2)} B/frame  ${where}`);
const slow = await page.evaluate(() => window.bench.slowRecords());
console.log(`renderer records in dictionary mode: ${slow.length ? slow.join(', ') : 'none'}`);
console.log(verdicts.every(Boolean) ? 'all goals met' : 'some goals missed');
await browser.close();
await server.close();
