#!/usr/bin/env node
// Frame pacer benchmark in Chromium: frame interval and scripting cost per frame in each pacing state.
// Run: node bench/pages/framePacer.bench.mjs [seconds per state, default 3]
// Each figure is also given as a ratio against a bare requestAnimationFrame loop measured in the same run.
import { startEngineHarness } from '../../tests/e2e/browser/engine_harness.mjs';

const seconds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 3;

const STATES = [
  ['active', { isIdle: false, isAsleep: false, isHidden: false }],
  ['idle', { isIdle: true, isAsleep: false, isHidden: false }],
  ['asleep', { isIdle: true, isAsleep: true, isHidden: false }],
  ['hidden', { isIdle: true, isAsleep: false, isHidden: true }],
];

async function measure(page, mode, flags) {
  return page.evaluate(async ({ mode, flags, ms }) => {
    const P = await import('/src/engine/framePacer.js?v=1');
    const renderer = P.createPetWebGLRenderer();
    renderer.setSize(420, 330, false);
    const scene = new THREE.Scene();
    const camera = new THREE.PerspectiveCamera(35, 420 / 330, 0.1, 20);
    camera.position.set(0, 0, 4);
    scene.add(new THREE.Mesh(new THREE.SphereGeometry(0.8, 24, 16), new THREE.MeshBasicMaterial({ color: 0x222222 })));
    const stamps = [];
    let scripting = 0;
    let lastRender = -1e9;
    let renderedOnce = false;
    let stop = false;
    let scheduler = null;
    // The pet's tick: skip decision, draw when due, then schedule the next frame. Draw time is excluded.
    const tick = (t) => {
      const a = performance.now();
      const skip = P.shouldSkipRenderFrame({ now: t, lastRenderTime: lastRender, renderedOnce, contextLost: false, ...flags });
      let drawMs = 0;
      if (!skip) {
        const d = performance.now();
        renderer.render(scene, camera);
        drawMs = performance.now() - d;
        lastRender = t;
        renderedOnce = true;
        stamps.push(t);
      }
      if (!stop) {
        if (scheduler) scheduler.schedule({ ...flags, now: t, lastRenderTime: lastRender });
        else requestAnimationFrame(tick);
      }
      scripting += performance.now() - a - drawMs;
    };
    if (mode === 'paced') {
      scheduler = P.createFrameScheduler(tick);
      scheduler.wake();
    } else {
      requestAnimationFrame(tick);
    }
    await new Promise((res) => setTimeout(res, ms));
    stop = true;
    if (scheduler) scheduler.dispose();
    P.disposeWebGLRendererSafely(renderer);
    const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
    const mean = gaps.reduce((s, g) => s + g, 0) / Math.max(1, gaps.length);
    return { frames: stamps.length, intervalMs: mean, scriptingUsPerFrame: (scripting * 1000) / Math.max(1, stamps.length) };
  }, { mode, flags, ms: seconds * 1000 });
}

const harness = await startEngineHarness();
try {
  const { page } = await harness.open();
  const baseline = await measure(page, 'bare', { isIdle: false, isAsleep: false, isHidden: false });
  console.log(`baseline (bare rAF): ${baseline.intervalMs.toFixed(1)} ms/frame, ${baseline.scriptingUsPerFrame.toFixed(1)} us scripting/frame`);
  console.log('state    frames  interval ms  x baseline  scripting us/frame  x baseline');
  for (const [name, flags] of STATES) {
    await page.reload();
    await page.waitForFunction(() => window.harnessReady === true);
    const r = await measure(page, 'paced', flags);
    console.log([
      name.padEnd(8), String(r.frames).padStart(6), r.intervalMs.toFixed(1).padStart(12),
      (r.intervalMs / baseline.intervalMs).toFixed(2).padStart(11), r.scriptingUsPerFrame.toFixed(1).padStart(19),
      (r.scriptingUsPerFrame / baseline.scriptingUsPerFrame).toFixed(2).padStart(11),
    ].join(' '));
  }
} finally {
  await harness.close();
}
