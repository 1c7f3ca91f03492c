#!/usr/bin/env node
// A 48 px cursor pack (15 roles, 95 frames on 96 px canvases) in Chromium against PNG-encoding 95 blank
// 96 px canvases (the pack's frame size, the same encoder: the canvas's PNG data URL), in interleaved
// rounds whose order turns each round; medians with the rounds' spread. Each step is timed twice: wall
// time in the page, and the CPU time of the renderers' main threads (where 2D canvases with
// willReadFrequently are drawn and encoded), which leaves out the time they waited for a CPU. Two more steps
// show where the pack's time goes: drawing its distinct pictures alone (each flushed by a one-pixel
// read) and PNG-encoding them alone (drawn beforehand, one canvas each).
// With --profile, a CPU profile of packs follows: self time per function (canvas calls by name).
// Run: node bench/pages/cursorPack.bench.mjs [rounds, default 21] [--profile]
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { treePids } from '../../tests/e2e/lib/proc_tree.mjs';
import { openIsolatedPage } from './lib/frameBench.mjs';

const args = process.argv.slice(2);
const rounds = Number(args.find((a) => /^\d+$/.test(a))) || 21;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const server = await startStaticServer([fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await openIsolatedPage(browser, `${server.url}/snow.html`, { width: 800, height: 600 });

const steps = ['pack', 'blank', 'draw', 'encode'];
const REPEAT = 3;  // runs of a step per visit to the page, so that the visit's own cost stays small

// Milliseconds on a CPU of the main threads of this process's renderers, from the scheduler's counters.
function rendererMainMs() {
  let ns = 0;
  for (const pid of treePids(process.pid)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      ns += Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // gone meanwhile
    }
  }
  return ns / 1e6;
}

const info = await page.evaluate(async (steps) => {
  const roles = await import('/src/engine/cursorRoles.js?v=1');
  const art = await import('/src/engine/cursorArtEngine.js?v=1');
  const profile = roles.buildCursorPetProfile(roles.CURSOR_OFFICIAL_BY_ID.golden_corgi);
  const options = { styleId: 'meme', sizePx: 48 };
  await art.ensureCursorSpriteReady(profile.species, options.styleId);
  const canvas = (edge) => {
    const c = document.createElement('canvas');
    c.width = edge;
    c.height = edge;
    return c;
  };
  // The pack's distinct pictures, in the order it draws them.
  const pictures = [];
  const seen = new Set();
  for (const role of (await art.generateCursorPackPayload(profile, options)).roles) {
    role.framesPngB64.forEach((png, i) => {
      if (!seen.has(png)) pictures.push([role.id, i]);
      seen.add(png);
    });
  }
  // How many PNGs one pack encodes (pictures repeated by its motion are encoded once).
  const toDataURL = HTMLCanvasElement.prototype.toDataURL;
  let encodes = 0;
  HTMLCanvasElement.prototype.toDataURL = function count(...a) {
    encodes += 1;
    return toDataURL.apply(this, a);
  };
  await art.generateCursorPackPayload(profile, options);
  HTMLCanvasElement.prototype.toDataURL = toDataURL;
  const blank = canvas(96);
  const one = canvas(96);
  const oneCtx = one.getContext('2d', { willReadFrequently: true });
  const drawn = pictures.map(([id, i]) => {
    const c = canvas(96);
    art.renderCursorFrame(c.getContext('2d', { willReadFrequently: true }), id, i, profile, options);
    return c;
  });
  const run = {
    pack: () => art.generateCursorPackPayload(profile, options),
    blank: () => {
      for (let i = 0; i < 95; i++) blank.toDataURL('image/png');
    },
    draw: () => {
      for (const [id, i] of pictures) {
        art.renderCursorFrame(oneCtx, id, i, profile, options);
        oneCtx.getImageData(0, 0, 1, 1);
      }
    },
    encode: () => {
      for (const c of drawn) c.toDataURL('image/png');
    },
  };
  window.__cursorBench = {
    run,
    async step(name, times) {
      const t = performance.now();
      for (let i = 0; i < times; i++) await run[name]();
      return (performance.now() - t) / times;
    },
  };
  for (const name of steps) await run[name]();  // warm
  return { pictures: pictures.length, encodes };
}, steps);

const wall = Object.fromEntries(steps.map((s) => [s, []]));
const cpu = Object.fromEntries(steps.map((s) => [s, []]));
for (let r = 0; r < rounds; r++) {
  for (let k = 0; k < steps.length; k++) {
    const name = steps[(k + r) % steps.length];
    const before = rendererMainMs();
    wall[name].push(await page.evaluate(([n, times]) => window.__cursorBench.step(n, times), [name, REPEAT]));
    cpu[name].push((rendererMainMs() - before) / REPEAT);
  }
}

const sorted = (v) => [...v].sort((x, y) => x - y);
const median = (v) => sorted(v)[Math.floor(v.length / 2)];
const spread = (v, digits = 1) => `${median(v).toFixed(digits)} [${sorted(v)[0].toFixed(digits)}-${sorted(v).at(-1).toFixed(digits)}]`;
console.log(`cursor pack 48 px: 95 frames, ${info.pictures} distinct pictures, ${info.encodes} PNG encodes; median [min-max] of ${rounds} rounds`);
for (const [label, ms] of [['wall time in the page', wall], ['renderer main-thread CPU', cpu]]) {
  const ratio = (s) => median(ms[s]) / median(ms.blank);
  const perRound = ms.pack.map((v, i) => v / ms.blank[i]);
  console.log(`${label}: pack ${spread(ms.pack)} ms, 95 blank 96 px PNG encodes ${spread(ms.blank)} ms`);
  console.log(`  ratio of medians ${ratio('pack').toFixed(2)}, per round ${spread(perRound, 2)} (goal <= 2): ${ratio('pack') <= 2 ? 'met' : 'NOT met'}`);
  console.log(`  drawing the ${info.pictures} pictures alone ${spread(ms.draw)} ms (${ratio('draw').toFixed(2)} x the blanks), `
    + `PNG-encoding them alone ${spread(ms.encode)} ms (${ratio('encode').toFixed(2)} x); `
    + `together ${(ratio('draw') + ratio('encode')).toFixed(2)} x, the floor of drawing and encoding each picture once`);
}

if (args.includes('--profile')) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  const packs = 20;
  await page.evaluate(async (n) => {
    for (let i = 0; i < n; i++) await window.__cursorBench.run.pack();
  }, packs);
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.detach();
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  profile.samples.forEach((id, k) => {
    const { functionName, url, lineNumber } = nodes.get(id).callFrame;
    const where = url ? `${functionName || '(anonymous)'} ${url.replace(/^.*\//, '').replace(/\?.*$/, '')}:${lineNumber + 1}` : functionName;
    self.set(where, (self.get(where) ?? 0) + profile.timeDeltas[k] / 1000);
  });
  console.log(`CPU profile, self time per pack (ms), ${packs} packs:`);
  for (const [where, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 12)) console.log(`  ${(t / packs).toFixed(2).padStart(6)}  ${where}`);
}
await browser.close();
await server.close();
