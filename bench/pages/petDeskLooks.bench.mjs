#!/usr/bin/env node
// Pet desk looks benchmark in Chromium: a whole drawn frame of the pet renderer (420 x 330) whose desk wears the
// animated holiday theme, against the same species' frame with a plain style, both built through the pet's own
// desk-theme routine and typed on alike, in the same run; the holiday frame alternates with the plain one frame
// by frame in many rounds (the goal is judged on the median ratio, reported with its 10th-90th percentiles).
// Also the per-frame cost of the theme's frame routine with a plain style, against an empty loop, and the bytes
// that our modules allocate per holiday frame in steady state (sampled heap profiles).
// Run: node bench/pages/petDeskLooks.bench.mjs [species, default cat] [rounds, default 15] [frames per round, default 16]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { openIsolatedPage, installBenchKit, measureRatios, sampleAllocations, fmtUs, fmtRatio } from './lib/frameBench.mjs';

const species = process.argv[2] || 'cat';
const rounds = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 15;
const framesPerRound = Number(process.argv[4]) > 0 ? Number(process.argv[4]) : 16;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const OUR_MODULES = /\/src\/engine\/(?!stateMachine|state\/|random|petTimingTables)[^?]+\.js/;
const LIMIT = 1.15;
const WARM_FRAMES = 6000;
const SAMPLED_FRAMES = 400;
const CALLS = 20000;

const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await openIsolatedPage(browser, `${server.url}/pose-gallery.html`, { width: 860, height: 330 });
await page.waitForFunction(() => Array.isArray(window.POSE_NAMES));
await installBenchKit(page);

const built = await page.evaluate(async (id) => {
  const { SPECIES_MODULES } = await import('/src/engine/petRenderer.js?v=1');
  const { ANIMAL_SERIES } = await import('/src/engine/petSkins.js?v=1');
  const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
  const { FrogStateMachine } = await import('/src/engine/frogStateMachine.js?v=1');
  const { updatePetKeyboardThemeFrame } = await import('/src/engine/petInputAndChips.js?v=1');
  const Renderer = await SPECIES_MODULES[id]();
  const Machine = id === 'frog' ? FrogStateMachine : PetStateMachine;
  const skin = ANIMAL_SERIES.find((s) => s.id === id).defaultSkin;
  const t = performance.now();
  // Two pets side by side, each with its own machine and canvas; their frames come from their own loops.
  const make = (config) => {
    const host = document.createElement('div');
    host.style.cssText = 'position:relative;display:inline-block;width:420px;height:330px';
    document.body.appendChild(host);
    const cfg = { skin, petOutline: true, showKeyChips: false, ...config };
    const sm = new Machine(cfg, {}, t);
    const r = new Renderer(host, sm, cfg, {});
    r._frameScheduler.setPaused(true);
    return { r, sm };
  };
  const plain = make({ deskKeyboardTheme: 'kb_default', deskKeyboardStyle: 'classic' });
  const xmas = make({ deskKeyboardTheme: 'kb_xmas_holiday' });
  const codes = ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyJ', 'KeyK', 'KeyL', 'Space'];
  const pixel = new Uint8Array(4);
  const gls = [plain.r.renderer.getContext(), xmas.r.renderer.getContext()];
  window.benchKit.drain = () => { for (const gl of gls) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); };
  // The same typing on both: a key down every 6th frame, up 3 frames later.
  // Every frame is drawn (the pacer's skipping is no part of this comparison).
  const frameOf = (pet) => {
    let now = t;
    return (i) => {
      now += 16;
      const code = codes[Math.floor(i / 6) % codes.length];
      if (i % 6 === 0) pet.sm.keyDown(code, code, now);
      if (i % 6 === 3) pet.sm.keyUp(code, now);
      pet.r._animate(now, true);
    };
  };
  window.benchKit.steps.plain = frameOf(plain);
  window.benchKit.steps.xmas = frameOf(xmas);
  window.benchKit.warm('plain', 200);
  window.benchKit.warm('xmas', 200);
  // The theme's frame routine with a plain style, called as the frame calls it, against the same empty loop.
  window.benchFloor = () => {
    const r = plain.r;
    let x = 0;
    const a = performance.now();
    for (let i = 0; i < 20000; i += 1) x += r.boardBase ? 1 : 0;
    const b = performance.now();
    for (let i = 0; i < 20000; i += 1) updatePetKeyboardThemeFrame(r, i);
    const c = performance.now();
    return { empty: b - a, plain: c - b, x };
  };
  const meshes = { plain: 0, xmas: 0 };
  plain.r.scene.traverse((o) => { if (o.isMesh && o.visible) meshes.plain += 1; });
  xmas.r.scene.traverse((o) => { if (o.isMesh && o.visible) meshes.xmas += 1; });
  return { meshes, drawn: [plain.r._drawnOnce, xmas.r._drawnOnce], themes: [plain.r.boardBase.userData.kbThemeId, xmas.r.boardBase.userData.kbThemeId] };
}, species);

console.log(`${species}: desks ${built.themes.join(' and ')}; visible meshes ${built.meshes.plain} (plain) and ${built.meshes.xmas} (holiday); ${rounds} rounds x ${framesPerRound} frames, alternating`);
const res = await measureRatios(page, ['plain', 'xmas'], { rounds, framesPerRound });
console.log(`plain style frame: ${fmtUs(res.plain.ms)}`);
console.log(`holiday frame, animating: ${fmtUs(res.xmas.ms)} = ${fmtRatio(res.xmas)} the plain frame (goal <= ${LIMIT} x)`);
const floors = [];
for (let i = 0; i < 7; i += 1) floors.push(await page.evaluate(() => window.benchFloor()));
const med = (a) => a.sort((x, y) => x - y)[a.length >> 1];
const emptyNs = (med(floors.map((f) => f.empty)) / CALLS) * 1e6;
const plainNs = (med(floors.map((f) => f.plain)) / CALLS) * 1e6;
console.log(`theme frame routine with a plain style: ${plainNs.toFixed(1)} ns per frame (empty loop ${emptyNs.toFixed(1)} ns), ${((plainNs / 1e3 / (res.plain.ms * 1000)) * 100).toFixed(4)} % of the plain frame`);
const alloc = await sampleAllocations(page, {
  modules: OUR_MODULES,
  warm: () => page.evaluate((n) => window.benchKit.warm('xmas', n), WARM_FRAMES),
  run: (n) => page.evaluate((n) => window.benchKit.warm('xmas', n), n),
  count: SAMPLED_FRAMES,
  interval: 256,
});
console.log(`bytes allocated by our modules per holiday frame (sampled, ${SAMPLED_FRAMES} frames): ${alloc.perFrame.toFixed(1)}`);
for (const [where, bytes] of alloc.sites.filter(([w]) => /deskKeyboardStyle3D|keyboardDecorKit|petInputAndChips/.test(w)).slice(0, 8)) console.log(`  ${where}: ${bytes.toFixed(1)} B/frame`);
console.log(res.xmas.ratio <= LIMIT ? 'goal met' : 'goal missed');
await browser.close();
await server.close();
