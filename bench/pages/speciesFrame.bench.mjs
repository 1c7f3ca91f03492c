#!/usr/bin/env node
// Species frame benchmark in Chromium: the main-thread time of a drawn frame of every species the renderer
// host's loader table lists (its own renderer on its own state machine, built through the host as the pet page
// builds it, 420 x 330, each in its default skin), typing and on a break, against the cat's. All species'
// frames alternate frame by frame in one run, each with the GPU's queue drained first, in many rounds; the goal
// (a species' frame at most 1.3 x the cat's) is judged on the median ratio, reported with its 10th-90th
// percentiles.
// Run: node bench/pages/speciesFrame.bench.mjs [rounds, default 15] [frames per round, default 12]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium, CHROMIUM_ARGS } from '../../tests/e2e/lib/chromium.mjs';
import { DEFAULT_SKINS } from '../../tests/e2e/lib/speciesApp.mjs';
import { openIsolatedPage, installBenchKit, measureRatios, fmtUs, fmtRatio } from './lib/frameBench.mjs';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 15;
const framesPerRound = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 12;
const LIMIT = 1.3;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));

const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);

// A browser with every listed species built (see `buildPets`).
async function openBench() {
  const browser = await launchChromium({ args: [...CHROMIUM_ARGS, '--max-active-webgl-contexts=32'] });
  const page = await openIsolatedPage(browser, `${server.url}/pose-gallery.html`, { width: 420, height: 330 });
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.waitForFunction(() => Array.isArray(window.POSE_NAMES));
  await installBenchKit(page);
  const built = await page.evaluate(buildPets, DEFAULT_SKINS);
  return { browser, page, built };
}

// Builds every listed species through the renderer host on its own machine (paused schedulers, stages stacked
// on one another); registers `<species>:typing` and `<species>:break`, each a forced frame 16 ms on.
async function buildPets(skins) {
  const { PetRenderer, SPECIES_MODULES } = await import('/src/engine/petRenderer.js?v=1');
  const Shared = await import('/src/ui/petRuntimeShared.js?v=1');
  await Shared.loadStateMachineKinds();
  document.getElementById('stage').style.display = 'none';
  const pets = {};
  const out = [];
  for (const species of Object.keys(SPECIES_MODULES)) {
    const skin = skins[species];
    if (!skin) {
      out.push({ species, missing: true });
      continue;
    }
    const stage = document.createElement('div');
    Object.assign(stage.style, { position: 'fixed', left: '0', top: '0', width: '420px', height: '330px' });
    document.body.appendChild(stage);
    const config = { skin, petOutline: true, showKeyChips: false };
    const pet = { t: performance.now(), frames: 0, drawn: 0 };
    pet.sm = Shared.createStateMachineForSkin({ skin, species, config, now: pet.t });
    pet.host = new PetRenderer(stage, pet.sm, config, {});
    await pet.host.ready;
    pet.r = pet.host.active;
    pet.r._frameScheduler.setPaused(true);
    pets[species] = pet;
    out.push({ species, drawnBy: pet.r.constructor.name, machine: pet.sm.constructor.name });
  }
  // A one-pixel read of every context waits until the GPU has done all queued work.
  const pixel = new Uint8Array(4);
  const contexts = Object.values(pets).map((pet) => pet.r.renderer.getContext());
  window.benchKit.drain = () => {
    for (const gl of contexts) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  };
  const KEYS = ['KeyA', 'KeyJ', 'Space', 'KeyK', 'KeyF', 'Digit5'];
  const frame = (pet) => {
    pet.t += 16;
    pet.r._forceNextFrame = true;
    const last = pet.r._lastRenderTime;
    pet.r._animate(pet.t);
    pet.frames += 1;
    if (pet.r._lastRenderTime !== last) pet.drawn += 1;
  };
  const steps = window.benchKit.steps;
  for (const [species, pet] of Object.entries(pets)) {
    // A key down every 8 frames, up 4 frames later: a steady typist.
    steps[`${species}:typing`] = (i) => {
      const k = i % 8;
      const code = KEYS[(i >> 3) % KEYS.length];
      if (k === 0) pet.sm.keyDown(code, '', pet.t);
      else if (k === 4) pet.sm.keyUp(code, pet.t);
      frame(pet);
    };
    steps[`${species}:break`] = () => frame(pet);
  }
  window.speciesBench = {
    setup(kind) {
      for (const pet of Object.values(pets)) {
        if (kind === 'break') pet.sm.triggerBreakReminder(pet.t, true);
        else if (pet.sm.mode === 'break_reminder') pet.sm.acknowledgeBreak(pet.t);
      }
      for (const [species, pet] of Object.entries(pets)) {
        window.benchKit.warm(`${species}:${kind}`, 120);
        pet.frames = 0;
        pet.drawn = 0;
      }
      return Object.fromEntries(Object.entries(pets).map(([s, pet]) => [s, pet.sm.mode]));
    },
    // Per species: its mode now and the frames drawn of those stepped since the setup.
    report: () => Object.fromEntries(Object.entries(pets).map(([s, pet]) => [s, `${pet.sm.mode}, ${pet.drawn}/${pet.frames} drawn`])),
  };
  return out;
}

const { browser, page, built } = await openBench();
for (const b of built) {
  console.log(b.missing ? `${b.species}: no default skin known to the bench, left out` : `${b.species}: drawn by ${b.drawnBy} on ${b.machine}`);
}
const species = built.filter((b) => !b.missing).map((b) => b.species);
if (species[0] !== 'cat') throw new Error(`the cat must come first in the loader table: ${species}`);
console.log(`${rounds} rounds x ${framesPerRound} frames per species, all species alternating; goal: each <= ${LIMIT} x the cat's frame`);
const verdicts = [];
for (const kind of ['typing', 'break']) {
  const modes = await page.evaluate((k) => window.speciesBench.setup(k), kind);
  const names = species.map((s) => `${s}:${kind}`);
  const m = await measureRatios(page, names, { rounds, framesPerRound });
  const report = await page.evaluate(() => window.speciesBench.report());
  console.log(`${kind} (modes at the start: ${Object.entries(modes).map(([s, mode]) => `${s} ${mode}`).join(', ')}):`);
  console.log(`  cat ${fmtUs(m[names[0]].ms)} (${report.cat})`);
  for (const name of names.slice(1)) {
    const s = name.split(':')[0];
    console.log(`  ${s} ${fmtUs(m[name].ms)} = ${fmtRatio(m[name])} the cat's (goal <= ${LIMIT} x; ${report[s]})`);
    verdicts.push(m[name].ratio <= LIMIT);
  }
}

console.log(verdicts.every(Boolean) ? 'all timing goals met' : 'some timing goals missed');
await browser.close();
await server.close();
