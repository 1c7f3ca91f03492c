#!/usr/bin/env node
// Snow on the pet, in Chromium: a whole drawn frame of the cat (420 x 330) with a full cap of snow on head, ears,
// shoulders and back and the keyboard ridge under it, against the same cat's frame with desk snow off (and, for
// the cap's own share, against the frame with the ridge alone), all typed on alike, in the same run,
// alternating frame by frame over many rounds (the goal is judged on the median ratio, reported with its
// 10th-90th percentiles). Then the bytes our modules allocate per full-cap frame in steady state (sampled heap
// profiles), and the page's heap after HEAD_SNOW_BENCH_MINUTES (default 3; 10 for the full run) of scripted
// snow with a shed every 8 s (drag sheds and full-head shake-offs), against the heap after the first minute of
// the same script (goal <= 1.1 x). HEAD_SNOW_BENCH_PART=frame or heap runs one half.
// Run: node bench/pages/headSnow.bench.mjs [rounds, default 15] [frames per round, default 16]
//      HEAD_SNOW_BENCH_MINUTES=10 node bench/pages/headSnow.bench.mjs
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { openIsolatedPage, installBenchKit, measureRatios, sampleAllocations, fmtUs, fmtRatio } from './lib/frameBench.mjs';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 15;
const framesPerRound = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 16;
const minutes = Number(process.env.HEAD_SNOW_BENCH_MINUTES) > 1 ? Number(process.env.HEAD_SNOW_BENCH_MINUTES) : 3;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const OUR_MODULES = /\/src\/engine\/(?!stateMachine|state\/|random|petTimingTables)[^?]+\.js/;
const FRAME_LIMIT = 1.15;
const HEAP_LIMIT = 1.1;
const FRAME_MS = 16;
const part = process.env.HEAD_SNOW_BENCH_PART || 'all';

const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await openIsolatedPage(browser, `${server.url}/pose-gallery.html`, { width: 860, height: 330 });
await page.waitForFunction(() => Array.isArray(window.POSE_NAMES));
await installBenchKit(page);

const built = await page.evaluate(async () => {
  const { SPECIES_MODULES } = await import('/src/engine/petRenderer.js?v=1');
  const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
  const Renderer = await SPECIES_MODULES.cat();
  const t = performance.now();
  const make = () => {
    const host = document.createElement('div');
    host.style.cssText = 'position:relative;display:inline-block;width:420px;height:330px';
    document.body.appendChild(host);
    const cfg = { skin: 'liquid_black', petOutline: true, showKeyChips: false, headphoneMode: 'always', headphoneStyle: 'classic', headAccessory: 'classic' };
    const sm = new PetStateMachine(cfg, {}, t);
    const r = new Renderer(host, sm, cfg, {});
    r._frameScheduler.setPaused(true);
    return { r, sm, now: t };
  };
  const off = make();
  const ridge = make();
  const full = make();
  // Zone levels held every frame (body zones, then the keyboard's); fullSince cleared, so that a head just short
  // of full never shakes itself off.
  const holding = (pet, [head, ear, shoulder, back, keyboard]) => {
    pet.sm.setSnowEnvironment({ active: true, intensity: 100, wind: 0, accumulate: true });
    const snow = pet.sm.snowHead;
    const z = snow.zones;
    return () => {
      z.head = head;
      z.earL = ear;
      z.earR = ear;
      z.shoulderL = shoulder;
      z.shoulderR = shoulder;
      z.upperBack = back;
      z.keyboard = keyboard;
      snow.fullSince = null;
    };
  };
  // The keyboard's ridge alone (the pet kept bare), and the full cap over the ridge.
  const holdRidge = holding(ridge, [0, 0, 0, 0, 0.9]);
  const holdFull = holding(full, [0.97, 0.9, 0.85, 0.88, 0.9]);
  const codes = ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyJ', 'KeyK', 'KeyL', 'Space'];
  const pixel = new Uint8Array(4);
  const gls = [off.r.renderer.getContext(), ridge.r.renderer.getContext(), full.r.renderer.getContext()];
  window.benchKit.drain = () => { for (const gl of gls) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); };
  const frameOf = (pet, before) => (i) => {
    pet.now += 16;
    const code = codes[Math.floor(i / 6) % codes.length];
    if (i % 6 === 0) pet.sm.keyDown(code, code, pet.now);
    if (i % 6 === 3) pet.sm.keyUp(code, pet.now);
    if (before) before();
    pet.r._animate(pet.now, true);
  };
  window.benchKit.steps.off = frameOf(off);
  window.benchKit.steps.ridge = frameOf(ridge, holdRidge);
  window.benchKit.steps.full = frameOf(full, holdFull);
  window.benchKit.warm('off', 200);
  window.benchKit.warm('ridge', 200);
  window.benchKit.warm('full', 200);

  // The long run: a fourth pet in the snow, sheds scripted every 8 s of its clock (a fast drag every other time,
  // else the full head's own shake-off). Steps of 16 ms of its state machine and of its accessory handle (the
  // cap, the ridge and the flying snow on the pet's own model), without drawing: the cat's whole frame slows
  // to hundreds of ms after some 20 s of forced frames on this machine, with snow or without.
  const long = make();
  long.sm.setSnowEnvironment({ active: true, intensity: 100, wind: 20, accumulate: true });
  let frame = 0;
  window.snowRun = (frames) => {
    for (let i = 0; i < frames; i += 1, frame += 1) {
      const tInCycle = frame % 500;
      const cycle = Math.floor(frame / 500);
      if (cycle % 2 === 0 && tInCycle === 420) {
        long.sm.setDragging(true, long.now);
        long.sm.setDragMotionSpeed(0.9);
      }
      if (cycle % 2 === 0 && tInCycle === 440) long.sm.setDragging(false, long.now);
      window.benchKit.steps.long(frame);
    }
    return long.r.shopAccessories.getSnowDebug().cap;
  };
  window.benchKit.steps.long = () => {
    long.now += 16;
    long.sm.tick(0.016, long.now);
    long.r.shopAccessories.update(long.now, false, null);
  };
  const cap = full.r.shopAccessories.getSnowDebug().cap;
  let meshes = 0;
  full.r.scene.traverse((o) => { if (o.visible && o.userData.headSnow && o.isInstancedMesh) meshes += 1; });
  return { lumps: cap && cap.lumps, meshes, offCap: off.r.shopAccessories.getSnowDebug().cap };
});

console.log(`cat with headphones; full cap lumps ${JSON.stringify(built.lumps)} in ${built.meshes} instanced draws; the other cat has no cap (${built.offCap})`);
let res = null;
if (part !== 'heap') {
  console.log(`${rounds} rounds x ${framesPerRound} frames, alternating`);
  res = await measureRatios(page, ['off', 'ridge', 'full'], { rounds, framesPerRound });
  console.log(`snow off frame: ${fmtUs(res.off.ms)}`);
  console.log(`keyboard ridge alone: ${fmtUs(res.ridge.ms)} = ${fmtRatio(res.ridge)} the snow-off frame`);
  console.log(`full cap frame (cap and ridge): ${fmtUs(res.full.ms)} = ${fmtRatio(res.full)} the snow-off frame (goal <= ${FRAME_LIMIT} x)`);
  console.log(`the cap's own share: full / ridge alone = ${(res.full.ms / res.ridge.ms).toFixed(3)} x (medians)`);
  const alloc = await sampleAllocations(page, {
    modules: OUR_MODULES,
    warm: () => page.evaluate((n) => window.benchKit.warm('full', n), 1500),
    run: (n) => page.evaluate((n) => window.benchKit.warm('full', n), n),
    count: 400,
    interval: 256,
  });
  console.log(`bytes allocated by our modules per full-cap frame (sampled, 400 frames): ${alloc.perFrame.toFixed(1)}`);
  for (const [where, bytes] of alloc.sites.filter(([w]) => /headSnow3D|deskKeyboardSnow3D|shopAccessories3D|petSnowHead/.test(w)).slice(0, 8)) {
    console.log(`  ${where}: ${bytes.toFixed(1)} B/frame`);
  }
}

let heapRatio = null;
if (part !== 'frame') {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  const heapNow = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };
  const perMinute = Math.round(60000 / FRAME_MS);
  const heaps = [];
  let last = null;
  for (let m = 1; m <= minutes; m += 1) {
    for (let done = 0; done < perMinute; done += 2500) last = await page.evaluate((n) => window.snowRun(n), Math.min(2500, perMinute - done));
    heaps.push(await heapNow());
    console.log(`after ${m} min of snow: heap ${(heaps[m - 1] / 1048576).toFixed(2)} MiB, sheds ${last.sheds}, keyboard deposits ${last.deposits}`);
  }
  heapRatio = heaps[heaps.length - 1] / heaps[0];
  console.log(`heap after ${minutes} min / after 1 min: ${heapRatio.toFixed(3)} (goal <= ${HEAP_LIMIT})`);
}
const met = (!res || res.full.ratio <= FRAME_LIMIT) && (heapRatio === null || heapRatio <= HEAP_LIMIT);
console.log(met ? 'goals met' : 'goal missed');
await browser.close();
await server.close();
