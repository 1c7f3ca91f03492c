#!/usr/bin/env node
// A full snow frame (step and draw) at 1920 x 1080, intensity 100, piled surfaces, balls and two snowmen,
// vs drawing the same number of flakes as bare sprite copies, in the same run, in interleaved rounds
// (medians and the spread of the rounds are printed). Frames run on animation frames as in the page, so
// that each is rasterised; the cost is the CPU time of all of Chromium's processes and threads per frame
// (the raster runs outside the page's thread), less that of idle frames measured alike.
// Then the same snow with the eight companions, their trees, the sleigh and props, against the snow with the
// companions off (interleaved in the same rounds), and the page's heap after 36,000 steps of scripted play
// against after 3,600. The cursor pack has its own bench: cursorPack.bench.mjs.
// Run: node bench/pages/snowFrame.bench.mjs [frames per round, default 60] [rounds, default 7]
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';

const frames = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 60;
const rounds = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 7;
// Run time (ms) of every thread of this process's descendants, from the scheduler's counters.
function treeCpuMs(root = process.pid) {
  const parent = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      parent.set(Number(d), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let p = pid, i = 0; p > 1 && i < 64; p = parent.get(p), i++) if (parent.get(p) === root) return true;
    return false;
  };
  let ns = 0;
  for (const pid of parent.keys()) {
    if (!inTree(pid)) continue;
    try {
      for (const t of readdirSync(`/proc/${pid}/task`)) ns += Number(readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // gone meanwhile
    }
  }
  return ns / 1e6;
}

const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const server = await startStaticServer([fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
await page.goto(`${server.url}/snow.html`);
await page.waitForFunction(() => window.__pawvellaSnow?.page.started);

await page.evaluate(() => {
  const snow = window.__pawvellaSnow;
  snow.dispose();  // the bench drives the frames itself
  const { sim } = snow;
  sim.updateConfig({ intensity: 100 });
  sim.syncSurfaces([
    { id: 1, x: 200, y: 300, width: 700, kind: 'window' }, { id: 2, x: 1000, y: 500, width: 600, kind: 'window' },
    { id: 3, x: 0, y: 1040, width: 1920, kind: 'taskbar' },
  ]);
  for (const pile of sim.piles.values()) {
    for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i] * 0.8;
    pile.recomputeTotal();
  }
  const [a, b] = [...sim.piles.values()];
  sim.spawnSnowmanByCompanion(a, a.x + 200);
  sim.spawnSnowmanByCompanion(b, b.x + 300);
  for (let k = 0; k < 10; k++) sim._newBall({ x: a.x + 300 + k * 30, y: a.y - 10, r: 9, pileId: a.id });
  const m = snow.manager;
  m.syncSettings({ enabled: true, roster: ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep'], props: true });
  m.syncWalls([{ id: 'a', x: 200, top: 300, bottom: 700, side: 'left' }, { id: 'b', x: 900, top: 300, bottom: 700, side: 'right' }]);
  // Keeps the sleigh crossing and a cannon firing, so that every prop is on screen.
  const busy = () => {
    if (!m.sleigh) m.spawnSleigh();
    if (m.cannons.length === 0 && m.companions.length > 0) m.spawnCannon(m.companions[Math.floor(Math.random() * 8)], false);
  };
  const renders = m.hasRenderables.bind(m);
  const canvas = document.getElementById('snow-canvas');
  const ctx = canvas.getContext('2d');
  const sprite = document.createElement('canvas');
  sprite.width = 48;
  sprite.height = 48;
  sprite.getContext('2d').fillRect(0, 0, 48, 48);
  const frames = {
    full: () => {
      sim.step(1 / 60);
      snow.page.dpr = 1;
      m.hasRenderables = () => false;
      snow.draw();
      m.hasRenderables = renders;
    },
    companions: () => {
      busy();
      sim.step(1 / 60);
      m.step(1 / 60);
      snow.page.dpr = 1;
      snow.draw();
    },
    bare: () => {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      for (const f of sim.flakes) ctx.drawImage(sprite, f.x, f.y, f.size * 2.2, f.size * 2.2);
    },
    idle: () => {},
  };
  // Scripted play without drawing, for the heap: taps, drags, clears and roster changes among the steps.
  window.__play = (steps) => {
    for (let i = 0; i < steps; i++) {
      busy();
      const c = m.companions[i % m.companions.length];
      if (c && i % 97 === 0) {
        const p = m.companionCenter(c);
        m.beginHold(p.x, p.y, i * 16);
        m.endPointer(p.x, p.y, i * 16 + 40);
      }
      if (i % 1201 === 0) sim.clearAllPiles(true);
      if (i % 3001 === 0) sim.syncSurfaces([{ id: 10 + i, x: 300, y: 200, width: 500, kind: 'window' }, { id: 3, x: 0, y: 1040, width: 1920, kind: 'taskbar' }]);
      sim.step(1 / 60);
      m.step(1 / 60);
      if (i % 10 === 0) m.getRenderState();
    }
  };
  window.__benchFrames = (name, count) => new Promise((resolve) => {
    let i = 0;
    const tick = () => {
      frames[name]();
      if (++i >= count) resolve();
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
});
const frameCpu = async (name) => {
  const before = treeCpuMs();
  await page.evaluate(([v, count]) => window.__benchFrames(v, count), [name, frames]);
  return (treeCpuMs() - before) / frames;
};
await frameCpu('full');  // the snowmen finish popping up; the code is warm
for (let i = 0; i < 10; i++) await frameCpu('companions');  // the companions pop in and get busy
const cpu = { full: [], companions: [], bare: [], idle: [] };
for (let r = 0; r < rounds; r++) for (const name of Object.keys(cpu)) cpu[name].push(await frameCpu(name));

const flakes = await page.evaluate(() => window.__pawvellaSnow.sim.flakes.length);

const sorted = (v) => [...v].sort((x, y) => x - y);
const median = (v) => sorted(v)[Math.floor(v.length / 2)];
const spread = (v, digits) => `${median(v).toFixed(digits)} [${sorted(v)[0].toFixed(digits)}-${sorted(v).at(-1).toFixed(digits)}]`;
const ratios = (x, y) => x.map((v, i) => v / y[i]);
const report = (label, main, base, baseLabel, digits, goal) => {
  const r = ratios(main, base);
  const ratio = median(main) / median(base);
  console.log(`${label}: ${spread(main, digits)} ms, ${baseLabel} ${spread(base, digits)} ms (median [min-max] of ${rounds} rounds)`);
  console.log(`  ratio of medians ${ratio.toFixed(2)}, per round ${spread(r, 2)} (goal <= ${goal}): ${ratio <= goal ? 'met' : 'NOT met'}`);
};
const drawn = (v) => v.map((x, i) => x - cpu.idle[i]);
console.log(`idle animation frame: ${spread(cpu.idle, 2)} ms of CPU`);
report(`snow frame 1920x1080 (${flakes} flakes), CPU beyond an idle frame`, drawn(cpu.full), drawn(cpu.bare), 'bare sprites', 2, 2);
report('the same with 8 companions, trees, sleigh and props', drawn(cpu.companions), drawn(cpu.full), 'companions off', 2, 1.3);

const cdp = await page.context().newCDPSession(page);
const heap = async () => {
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  return (await cdp.send('Runtime.getHeapUsage')).usedSize / 1048576;
};
await page.evaluate(() => window.__play(3600));
const early = await heap();
await page.evaluate(() => window.__play(32400));
const late = await heap();
const heapRatio = late / early;
console.log(`page heap after 36,000 steps of scripted play: ${late.toFixed(2)} MiB, after 3,600: ${early.toFixed(2)} MiB`);
console.log(`  ratio ${heapRatio.toFixed(3)} (goal <= 1.1): ${heapRatio <= 1.1 ? 'met' : 'NOT met'}`);
await browser.close();
await server.close();
