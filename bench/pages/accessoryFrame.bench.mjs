#!/usr/bin/env node
// Accessory frame benchmark in Chromium: for the heaviest outfits, the time a drawn frame of the pet adds
// over the bare pet, against what static unlit meshes of the same triangles and draw calls add in the same
// run (goal: at most 2.5 x). Bare, outfit and static frames alternate frame by frame, each with the GPU's
// queue drained first, over many rounds; what each adds is the median over all frames of its time minus the
// bare frame's next to it, and the goal is judged on those.
// With ACCESSORY_BENCH_ALLOC=1 it also reports the bytes the accessory modules allocate per frame in steady
// motion (sampled heap profiles; for finding sites, no goal).
// Species whose renderer the build lacks are skipped (and said so).
// Run: [ACCESSORY_BENCH_ONLY=chef] [ACCESSORY_BENCH_ALLOC=1] [ACCESSORY_BENCH_STACK=3]
//   node bench/pages/accessoryFrame.bench.mjs [rounds, default 24] [frames per round, default 24]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium, CHROMIUM_ARGS } from '../../tests/e2e/lib/chromium.mjs';
import { openIsolatedPage, installBenchKit, measureAdded, sampleAllocations, fmtUs } from './lib/frameBench.mjs';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 24;
const framesPerRound = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 24;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const ACCESSORY_MODULES = /\/src\/engine\/(shopAccessories3D|shopBodyAccessories3D|shop3DCommon|shopMouse3D|accessories\/|species\/accessoryMount|species\/cat\/catAccessories)[^?]*\.js/;
const GOAL = 2.5;

const OUTFITS = [
  { name: 'fur hood and wings', species: 'cat', slots: { headAccessory: 'plush_hood_bear', headAccessoryMaterial: 'fur', wingsAccessory: 'angel_wings' } },
  { name: 'scarf and wings', species: 'cat', slots: { bodyAccessory: 'winter_scarf', wingsAccessory: 'rainbow_dream_wings' } },
  { name: 'chef coat', species: 'cat', slots: { bodyAccessory: 'chef_apron_coat' } },
  { name: 'spider socks and bat wings', species: 'spider', slots: { bodyAccessory: 'spider_socks', wingsAccessory: 'bat_wings' } },
];

const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
const browser = await launchChromium({ args: [...CHROMIUM_ARGS, '--js-flags=--no-concurrent-recompilation'] });

// Builds the species through the renderer host on a paused scheduler, wears the outfit and registers the
// steps `bare` (the outfit's slots emptied for the frame), `outfit` and `static` (the bare pet with unlit
// meshes of the outfit's triangles and draw calls).
async function buildBench({ species, slots }) {
  const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
  const { PetRenderer } = await import('/src/engine/petRenderer.js?v=1');
  const { SPECIES_MODULES } = await import('/src/engine/petRenderer.js?v=1');
  if (!Object.prototype.hasOwnProperty.call(SPECIES_MODULES, species)) return { missing: true };
  const { ANIMAL_SERIES } = await import('/src/engine/petSkins.js?v=1');
  const series = ANIMAL_SERIES.find((s) => s.id === species);
  const config = { skin: series.defaultSkin, petOutline: true, showKeyChips: false, headphoneMode: 'always', headphoneStyle: null };
  let t = performance.now();
  const sm = new PetStateMachine(config, {}, t);
  const host = new PetRenderer(document.getElementById('stage'), sm, config, {});
  await host.ready;
  const r = host.active;
  r._frameScheduler.setPaused(true);
  const gl = r.renderer.getContext();
  const pixel = new Uint8Array(4);
  window.benchKit.drain = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  r.applyConfig({ ...slots, headphoneMode: 'always' });
  const motion = (i) => {
    const vx = 2.5 * Math.sin(i * 0.11);
    host.setDragState(true, { vx, vy: 0.4 * Math.cos(i * 0.07) });
    host.updateDragMotion(vx, 0.4 * Math.cos(i * 0.07), 0.3, 0.1);
    t += 16;
    r._animate(t, true);
  };
  sm.setDragging(true, t);
  for (let i = 0; i < 120; i += 1) motion(i);
  const active = ['_activeHeadAccessory', '_activeFaceAccessory', '_activeBodyAccessory', '_activeWingsAccessory'];
  const worn = active.map((k) => r[k]);
  const setWorn = (on) => active.forEach((k, i) => { r[k] = on ? worn[i] : null; });
  const info = r.renderer.info.render;
  const count = (on) => {
    setWorn(on);
    motion(0);
    return { calls: info.calls, triangles: info.triangles };
  };
  const withOutfit = count(true);
  const without = count(false);
  const calls = Math.max(1, withOutfit.calls - without.calls);
  const triangles = Math.max(calls, withOutfit.triangles - without.triangles);
  const THREE = globalThis.THREE;
  const statics = new THREE.Group();
  const mat = new THREE.MeshBasicMaterial({ color: 0x8888aa });
  const perMesh = Math.ceil(triangles / calls);
  for (let c = 0; c < calls; c += 1) {
    const pos = new Float32Array(perMesh * 9);
    for (let k = 0; k < perMesh; k += 1) {
      const a = (k / perMesh) * Math.PI * 2;
      const x = 0.4 * Math.cos(a + c);
      const y = 1.6 + 0.4 * Math.sin(a * 3 + c);
      pos.set([x, y, 0.6, x + 0.02, y, 0.6, x, y + 0.02, 0.6], k * 9);
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
    statics.add(new THREE.Mesh(g, mat));
  }
  statics.visible = false;
  r.scene.add(statics);
  const steps = window.benchKit.steps;
  steps.bare = (i) => { setWorn(false); statics.visible = false; motion(i); };
  steps.outfit = (i) => { setWorn(true); statics.visible = false; motion(i); };
  steps.static = (i) => { setWorn(false); statics.visible = true; motion(i); };
  window.bench = { run(kind, n) { window.benchKit.warm(kind, n); } };
  return { calls, triangles, worn };
}

const verdicts = [];
const only = process.env.ACCESSORY_BENCH_ONLY || '';
for (const outfit of OUTFITS.filter((o) => o.name.includes(only))) {
  const page = await openIsolatedPage(browser, `${server.url}/pose-gallery.html`, { width: 420, height: 330 });
  await page.waitForFunction(() => Array.isArray(window.POSE_NAMES));
  await installBenchKit(page);
  const built = await page.evaluate(buildBench, outfit);
  if (built.missing) {
    console.log(`${outfit.name}: skipped, the build has no ${outfit.species} renderer`);
    await page.close();
    continue;
  }
  await page.evaluate(() => { for (const k of ['bare', 'outfit', 'static']) window.benchKit.warm(k, 40); });
  const m = await measureAdded(page, ['bare', 'outfit', 'static'], { rounds, framesPerRound });
  const added = m.outfit.added;
  const reference = Math.max(1e-6, m.static.added);
  const ratio = added / reference;
  console.log(`${outfit.name} (${built.worn.filter(Boolean).join(' + ')}; +${built.calls} draw calls, +${built.triangles} triangles):`);
  console.log(`  bare ${fmtUs(m.bare.ms)}, outfit ${fmtUs(m.outfit.ms)}, static meshes ${fmtUs(m.static.ms)}`);
  console.log(`  added ${fmtUs(added)} (p10-p90 ${fmtUs(m.outfit.p10)}-${fmtUs(m.outfit.p90)}) vs static ${fmtUs(reference)}`
    + ` (${fmtUs(m.static.p10)}-${fmtUs(m.static.p90)}): ${ratio.toFixed(2)} x (goal <= ${GOAL} x)`);
  const ofMedians = (m.outfit.ms - m.bare.ms) / Math.max(1e-6, m.static.ms - m.bare.ms);
  console.log(`  (as a difference of the frames' medians: ${ofMedians.toFixed(2)} x)`);
  verdicts.push(ratio <= GOAL);
  if (process.env.ACCESSORY_BENCH_ALLOC === '1') {
    const allocation = await sampleAllocations(page, {
      modules: ACCESSORY_MODULES,
      warm: () => page.evaluate(() => window.bench.run('outfit', 600)),
      run: (n) => page.evaluate((k) => window.bench.run('outfit', k), n),
      count: 300,
      stack: Number(process.env.ACCESSORY_BENCH_STACK) || 1,
    });
    console.log(`  accessory modules allocate ${allocation.perFrame.toFixed(1)} bytes per frame${allocation.sites.length ? ':' : ''}`);
    for (const [where, bytes] of allocation.sites.slice(0, 6)) console.log(`    ${bytes.toFixed(1)} B  ${where}`);
  }
  await page.close();
}
console.log(verdicts.every(Boolean) ? 'all goals met' : 'some goals missed');
await browser.close();
await server.close();
