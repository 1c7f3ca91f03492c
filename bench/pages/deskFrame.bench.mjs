#!/usr/bin/env node
// Desk frame benchmark in Chromium: the main-thread work of the desk's own modules per frame (keys, custom
// keyboard with ripples, keyboard snow, the flip's shatter, the overlays with clock and mouse trail), measured
// against a bare three.js frame (same canvas, as many unlit meshes, one render) in the same run; and the bytes
// that our modules allocate per frame in steady state, from sampled heap profiles (every sampled allocation,
// also those collected since, built-ins called by our code included).
// Robust on a loaded machine: bare and desk frames alternate frame by frame in many rounds; the goal is judged
// on the median ratio and reported with its 10th-90th percentiles.
// Run: node bench/pages/deskFrame.bench.mjs [rounds, default 15] [frames per round, default 40]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { openIsolatedPage, installBenchKit, measureRatios, sampleAllocations, fmtUs, fmtRatio } from './lib/frameBench.mjs';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 15;
const framesPerRound = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 40;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const OUR_MODULES = /\/src\/engine\/(?!stateMachine|state\/|random)[^/?]+\.js/;
const SAMPLED_FRAMES = 1200;
// Frames before sampling (2.2 min at 60 Hz): by then the optimising compilers have settled also for code that
// runs every few frames (a ripple every 6, snow crumbs every 40). Before, such code still runs unoptimised,
// which boxes every number, and compilations in the window count too.
const WARM_FRAMES = 8000;
const LIMIT = 0.5;

const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await openIsolatedPage(browser, `${server.url}/desk-stage.html`, { width: 420, height: 330 });
await page.waitForFunction(() => window.stageReady === true);
await installBenchKit(page);

// Builds the scenario and the bare scene; steps: `bare` (one render), `desk` (one desk frame without drawing).
const meshes = await page.evaluate(async () => {
  const H = window.deskHarness;
  await H.drawStandeePictures();
  H.registerCustomKeyboardProvider(() => Object.values(H.GALLERY_KEYBOARDS));
  const s = H.createDeskStage(document.getElementById('stage'), { now: 1000, config: { deskKeyboardTheme: H.GALLERY_KEYBOARDS.c.id } });
  s.sm.startPomodoro(25, 5, s.now);
  s.r.snowState = { zones: { keyboard: 0.9 }, snowActive: true, keyStrikeSeq: 0, burstSeq: 0, wind: 20 };
  s.advance(500);
  s.r.outlinePass.render = () => {};
  const flags = s.sm.tick(0.016, s.now);
  const tick = s.sm.tick.bind(s.sm);
  // The machine's own tick is not desk work: it answers its last flags.
  s.sm.tick = () => flags;
  const codes = ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyJ', 'KeyK', 'KeyL', 'Space'];
  const kit = window.benchKit;
  kit.steps.desk = (i) => {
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
  let count = 0;
  s.r.scene.traverse((o) => { if (o.isMesh) count += 1; });
  const scene = kit.bareScene(count);
  const gl = s.r.renderer.getContext();
  const pixel = new Uint8Array(4);
  kit.drain = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  kit.steps.bare = () => s.r.renderer.render(scene, s.r.camera);
  kit.warm('bare', 30);
  kit.warm('desk', 60);
  return count;
});

console.log(`meshes in the desk scene: ${meshes}; ${rounds} rounds x ${framesPerRound} frames, bare and desk frames alternating`);
const steady = await measureRatios(page, ['bare', 'desk'], { rounds, framesPerRound });
console.log(`bare three.js frame (${meshes} meshes, one render): ${fmtUs(steady.bare.ms)}`);
console.log(`desk frame work, custom keyboard + ripples + snow + clock + trail: ${fmtUs(steady.desk.ms)} = ${fmtRatio(steady.desk)} bare (goal <= ${LIMIT} x)`);
const alloc = await sampleAllocations(page, {
  modules: OUR_MODULES,
  warm: () => page.evaluate((n) => window.benchKit.warm('desk', n), WARM_FRAMES),
  run: (n) => page.evaluate((n) => window.benchKit.warm('desk', n), n),
  count: SAMPLED_FRAMES,
  interval: 256,
});
console.log(`bytes allocated by our modules per frame (sampled, ${SAMPLED_FRAMES} frames): ${alloc.perFrame.toFixed(1)}`);
for (const [where, bytes] of alloc.sites.slice(0, 12)) console.log(`  ${where}: ${bytes.toFixed(1)} B/frame`);
for (const [where, bytes] of alloc.viaOthers.slice(0, 5)) console.log(`  (context) in three.js under ${where}: ${bytes.toFixed(1)} B/frame`);
await page.evaluate(() => window.benchFlip());
// The flip lasts about two seconds of frames: three rounds of 40.
const flip = await measureRatios(page, ['bare', 'desk'], { rounds: 3, framesPerRound: 40 });
console.log(`desk frame work during a flip (shatter): ${fmtUs(flip.desk.ms)} = ${fmtRatio(flip.desk)} bare`);
const met = steady.desk.ratio <= LIMIT && flip.desk.ratio <= LIMIT && alloc.perFrame === 0;
console.log(met ? 'all goals met' : 'some goals missed');
await browser.close();
await server.close();
