#!/usr/bin/env node
// Desk frame benchmark in Chromium: the main-thread work of the desk's own modules per frame (keys, custom
// keyboard with ripples, keyboard snow, the flip's shatter, the overlays with clock and mouse trail), measured
// against a bare three.js frame (same canvas, as many unlit meshes, one render) in the same run; and the bytes
// that our modules allocate per frame, from sampled heap profiles.
// Run: node bench/pages/deskFrame.bench.mjs [frames per scenario, default 600]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';

const frames = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 600;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const OUR_MODULES = /\/src\/engine\/(?!stateMachine|state\/|random)[^/?]+\.js/;

const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 420, height: 330 } });
await page.goto(`${server.url}/desk-stage.html`);
await page.waitForFunction(() => window.stageReady === true);

// Builds the scenario and answers the mesh count; `window.benchStep(i)` then runs one desk frame without drawing.
await page.evaluate(async () => {
  const H = window.deskHarness;
  await H.drawStandeePictures();
  H.registerCustomKeyboardProvider(() => Object.values(H.GALLERY_KEYBOARDS));
  const s = H.createDeskStage(document.getElementById('stage'), { now: 1000, config: { deskKeyboardTheme: H.GALLERY_KEYBOARDS.c.id } });
  s.sm.startPomodoro(25, 5, s.now);
  s.r.snowState = { zones: { keyboard: 0.9 }, snowActive: true, keyStrikeSeq: 0, burstSeq: 0, wind: 20 };
  s.advance(500);
  const render = s.r.outlinePass.render.bind(s.r.outlinePass);
  window.benchRender = render;
  s.r.outlinePass.render = () => {};
  const flags = s.sm.tick(0.016, s.now);
  const tick = s.sm.tick.bind(s.sm);
  window.benchTick = tick;
  // The machine's own tick is not desk work: it answers its last flags.
  s.sm.tick = () => flags;
  const codes = ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyJ', 'KeyK', 'KeyL', 'Space'];
  window.benchStage = s;
  window.benchStep = (i) => {
    const t = s.now + 16;
    const k = s.r.keyMap.get(codes[i % codes.length]);
    if (i % 6 === 0) k.hit = 1;
    if (i % 6 === 3) k.hit = 0;
    s.r.mouseGroup.position.x = -1.5 + 0.3 * Math.sin(i * 0.05);
    if (i % 40 === 0) s.r.snowState.keyStrikeSeq += 1;
    s.frame(t, 0.016);
  };
  window.benchFlip = () => {
    s.sm.tick = tick;
    s.sm.triggerKeyboardFlipDemo(s.now);
    const f = s.sm.tick(0.016, s.now);
    s.sm.tick = () => ({ ...f, keyboardFlipping: true });
  };
  let meshes = 0;
  s.r.scene.traverse((o) => { if (o.isMesh) meshes += 1; });
  window.benchMeshes = meshes;
});

async function timeDesk(label, count) {
  return page.evaluate(({ count }) => {
    for (let i = 0; i < 30; i += 1) window.benchStep(i);
    const a = performance.now();
    for (let i = 0; i < count; i += 1) window.benchStep(i);
    return (performance.now() - a) / count;
  }, { count, label });
}

async function timeBare(count) {
  return page.evaluate(({ count }) => {
    const s = window.benchStage;
    const scene = new THREE.Scene();
    const geo = new THREE.BoxGeometry(0.05, 0.05, 0.05);
    const mat = new THREE.MeshBasicMaterial({ color: 0x888888 });
    for (let i = 0; i < window.benchMeshes; i += 1) {
      const m = new THREE.Mesh(geo, mat);
      m.position.set((i % 40) * 0.1 - 2, Math.floor(i / 40) * 0.1, 0.5);
      scene.add(m);
    }
    const gl = s.r.renderer;
    for (let i = 0; i < 30; i += 1) gl.render(scene, s.r.camera);
    gl.getContext().finish();
    const a = performance.now();
    for (let i = 0; i < count; i += 1) gl.render(scene, s.r.camera);
    gl.getContext().finish();
    return (performance.now() - a) / count;
  }, { count });
}

async function sampleAllocations(count) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  await page.evaluate(() => { for (let i = 0; i < 60; i += 1) window.benchStep(i); });
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.startSampling', { samplingInterval: 256 });
  await page.evaluate(({ count }) => { for (let i = 0; i < count; i += 1) window.benchStep(i); }, { count });
  const { profile } = await cdp.send('HeapProfiler.stopSampling');
  const byModule = new Map();
  const walk = (node) => {
    const url = node.callFrame.url || '';
    if (OUR_MODULES.test(url) && node.selfSize > 0) {
      const name = url.replace(/^.*\/src\/engine\//, '').replace(/\?.*$/, '');
      const key = `${name}:${node.callFrame.functionName || '(anonymous)'}:${node.callFrame.lineNumber + 1}`;
      byModule.set(key, (byModule.get(key) || 0) + node.selfSize);
    }
    for (const c of node.children) walk(c);
  };
  walk(profile.head);
  await cdp.detach();
  return [...byModule.entries()].sort((a, b) => b[1] - a[1]);
}

const bare = await timeBare(frames);
const desk = await timeDesk('steady', frames);
const steadyAlloc = await sampleAllocations(frames);
await page.evaluate(() => window.benchFlip());
const flip = await timeDesk('flip', Math.min(frames, 120));
const meshes = await page.evaluate(() => window.benchMeshes);

const fmt = (ms) => `${(ms * 1000).toFixed(1)} µs`;
console.log(`meshes in the desk scene: ${meshes}`);
console.log(`bare three.js frame (${meshes} meshes, one render): ${fmt(bare)}`);
console.log(`desk frame work, custom keyboard + ripples + snow + clock + trail: ${fmt(desk)} = ${(desk / bare).toFixed(3)} x bare`);
console.log(`desk frame work during a flip (shatter): ${fmt(flip)} = ${(flip / bare).toFixed(3)} x bare`);
const total = steadyAlloc.reduce((s, [, b]) => s + b, 0);
console.log(`bytes allocated by our modules per frame (sampled): ${(total / frames).toFixed(1)}`);
for (const [where, bytes] of steadyAlloc.slice(0, 12)) console.log(`  ${where}: ${(bytes / frames).toFixed(1)} B/frame`);
await browser.close();
await server.close();
