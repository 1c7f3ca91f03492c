#!/usr/bin/env node
// Cat frame benchmark in Chromium: the main-thread time of a drawn frame and of a skipped frame of the cat
// renderer, against a bare three.js frame (420 x 330, as many unlit meshes, one render) in the same run; and
// the bytes the renderer's modules allocate per frame in steady motion (drag, groove), from sampled heap
// profiles (the state machine's tick aside).
// Run: node bench/pages/catFrame.bench.mjs [frames per scenario, default 400]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';

const frames = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 400;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const RENDERER_MODULES = /\/src\/engine\/(?!stateMachine|state\/|random|petTimingTables)[^?]+\.js/;

const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 420, height: 330 } });
await page.goto(`${server.url}/pose-gallery.html`);
await page.waitForFunction(() => Array.isArray(window.POSE_NAMES));

// Builds a cat on a paused scheduler; `window.bench.run(kind, n)` steps n frames of a scenario.
await page.evaluate(async () => {
  const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
  const { LiquidBlackCatRenderer } = await import('/src/engine/liquidCatRenderer.js?v=1');
  const config = { skin: 'liquid_black', petOutline: true, showKeyChips: false };
  let t = performance.now();
  const sm = new PetStateMachine(config, {}, t);
  const r = new LiquidBlackCatRenderer(document.getElementById('stage'), sm, config, {});
  r._frameScheduler.setPaused(true);
  const tick = sm.tick.bind(sm);
  let lastFlags = null;
  // A one-pixel read waits until the GPU has done all queued work (finish() need not).
  const pixel = new Uint8Array(4);
  const drain = (gl) => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  const frame = (step) => {
    t += step;
    r._animate(t);
  };
  const scenarios = {
    drag(i) {
      r.updateDragMotion(3 * Math.sin(i * 0.11), 0.5 * Math.cos(i * 0.07), 0.3, 0.1);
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
    drag() { sm.setDragging(true, t); r.setDragState(true); },
    groove() { sm.setDragging(false, t); r.setDragState(false); },
    skipped() {
      sm.enterSleep(t, { manual: true });
      for (let i = 0; i < 200; i += 1) frame(16);
      r._animate(t, true);
    },
  };
  window.bench = {
    start(kind) {
      sm.tick = tick;
      setup[kind]();
      for (let i = 0; i < 60; i += 1) scenarios[kind](i);
    },
    // The machine's tick answers its last flags while the renderer alone is measured.
    freezeTick(on) {
      lastFlags = sm.tick(0.016, t);
      sm.tick = on ? () => lastFlags : tick;
    },
    // Main-thread time per frame with the GPU's queue drained first (on a software GPU a backlog would block
    // the main thread for the GPU's work); `withGpu` also waits for the GPU after each frame.
    run(kind, n) {
      const gl = r.renderer.getContext();
      let drawn = 0;
      let main = 0;
      let withGpu = 0;
      for (let i = 0; i < n; i += 1) {
        const last = r._lastRenderTime;
        drain(gl);
        const a = performance.now();
        scenarios[kind](i);
        main += performance.now() - a;
        drain(gl);
        withGpu += performance.now() - a;
        if (r._lastRenderTime !== last) drawn += 1;
      }
      return { ms: main / n, withGpu: withGpu / n, drawn };
    },
    meshes() {
      let n = 0;
      r.scene.traverse((o) => { if (o.isMesh) n += 1; });
      return n;
    },
    bare(n) {
      const scene = new THREE.Scene();
      const geo = new THREE.BoxGeometry(0.05, 0.05, 0.05);
      const mat = new THREE.MeshBasicMaterial({ color: 0x888888 });
      const count = window.bench.meshes();
      for (let i = 0; i < count; i += 1) {
        const m = new THREE.Mesh(geo, mat);
        m.position.set((i % 40) * 0.1 - 2, Math.floor(i / 40) * 0.1, 0.5);
        scene.add(m);
      }
      const gl = r.renderer;
      const ctx = gl.getContext();
      for (let i = 0; i < 30; i += 1) gl.render(scene, r.camera);
      let main = 0;
      let withGpu = 0;
      for (let i = 0; i < n; i += 1) {
        drain(ctx);
        const a = performance.now();
        gl.render(scene, r.camera);
        main += performance.now() - a;
        drain(ctx);
        withGpu += performance.now() - a;
      }
      geo.dispose();
      mat.dispose();
      return { ms: main / n, withGpu: withGpu / n };
    },
  };
});

const run = (kind, n) => page.evaluate(({ kind, n }) => window.bench.run(kind, n), { kind, n });

async function sampleAllocations(kind, count) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  await run(kind, 60);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.startSampling', { samplingInterval: 256 });
  await run(kind, count);
  const { profile } = await cdp.send('HeapProfiler.stopSampling');
  const found = new Map();
  const walk = (node) => {
    const url = node.callFrame.url || '';
    if (RENDERER_MODULES.test(url) && node.selfSize > 0) {
      const name = url.replace(/^.*\/src\/engine\//, '').replace(/\?.*$/, '');
      const key = `${name}:${node.callFrame.functionName || '(anonymous)'}:${node.callFrame.lineNumber + 1}`;
      found.set(key, (found.get(key) || 0) + node.selfSize);
    }
    for (const c of node.children) walk(c);
  };
  walk(profile.head);
  await cdp.detach();
  return [...found.entries()].sort((a, b) => b[1] - a[1]);
}

const fmt = (ms) => `${(ms * 1000).toFixed(1)} µs`;
const bareRun = await page.evaluate((n) => window.bench.bare(n), frames);
const bare = bareRun.ms;
const meshes = await page.evaluate(() => window.bench.meshes());
console.log(`meshes in the cat scene: ${meshes}`);
console.log(`bare three.js frame (420 x 330, ${meshes} unlit meshes, one render): ${fmt(bare)} main thread, ${fmt(bareRun.withGpu)} with the GPU's work`);
const verdicts = [];
for (const kind of ['drag', 'groove', 'skipped']) {
  await page.evaluate((k) => window.bench.start(k), kind);
  const whole = await run(kind, frames);
  await page.evaluate(() => window.bench.freezeTick(true));
  const own = await run(kind, frames);
  const limit = kind === 'skipped' ? 0.1 : 3;
  console.log(`${kind}: ${whole.drawn}/${frames} frames drawn; whole frame ${fmt(whole.ms)} = ${(whole.ms / bare).toFixed(3)} x bare; `
    + `renderer only ${fmt(own.ms)} = ${(own.ms / bare).toFixed(3)} x bare (goal <= ${limit} x); with the GPU's work `
    + `${fmt(own.withGpu)} = ${(own.withGpu / bareRun.withGpu).toFixed(3)} x`);
  verdicts.push(own.ms / bare <= limit);
  if (kind !== 'skipped') {
    const alloc = await sampleAllocations(kind, frames);
    const total = alloc.reduce((s, [, b]) => s + b, 0);
    console.log(`  bytes allocated by the renderer's modules per frame (sampled): ${(total / frames).toFixed(1)}`);
    for (const [where, bytes] of alloc.slice(0, 10)) console.log(`    ${where}: ${(bytes / frames).toFixed(1)} B/frame`);
    verdicts.push(total === 0);
  }
  await page.evaluate(() => window.bench.freezeTick(false));
}
console.log(verdicts.every(Boolean) ? 'all goals met' : 'some goals missed');
await browser.close();
await server.close();
