#!/usr/bin/env node
// The pet page's main-thread time per frame while its window is dragged, against the same frames with the
// pet held still (pressed on its body, not moved), in the same run: the real app with the real pages under
// Xvfb, driven by xdotool. Main-thread time is the page's task duration (CDP Performance metrics); frames are
// the cat renderer's drawn frames. Rounds alternate still and drag; figures are medians with min..max.
// Goal: drag <= 1.2 x still.
// Run: scripts/with-xvfb node --experimental-websocket bench/app/pet_drag_frames.bench.mjs [seconds per window, default 4] [rounds, default 5]
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { launchPetWindow } from '../../tests/e2e/lib/petWindow.mjs';
import { clientWindows, windowInfo } from '../../tests/e2e/lib/x11.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';

const run = promisify(execFile);
const windowSec = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 4;
const rounds = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 5;
const xdotool = async (...args) => (await run('xdotool', args.map(String), { timeout: 5000 })).stdout;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function windowRect(id) {
  const { stdout } = await run('xwininfo', ['-id', String(id)], { timeout: 5000 });
  const field = (name) => Number(new RegExp(`^\\s*${name}:\\s*(-?\\d+)`, 'm').exec(stdout)?.[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y') };
}

async function taskSeconds(pet) {
  const { metrics } = await pet.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

const { box, app, pet } = await launchPetWindow({ env: { PAWVELLA_TEST_ASSETS: 'real' } });
try {
  await waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.booted && window.__zorvDesktop.renderer.active)),
    { timeoutMs: 30000, what: 'the pet page', describe: () => app.stderrTail() });
  await pet.send('Performance.enable');
  // Frames drawn by the cat renderer.
  await pet.evaluate(() => {
    const r = window.__zorvDesktop.renderer.active;
    const draw = r._draw.bind(r);
    window.__frames = 0;
    r._draw = (F) => { window.__frames += 1; draw(F); };
  });
  let winId = null;
  for (const id of await clientWindows()) {
    const info = await windowInfo(id).catch(() => null);
    if (info && info.pid === app.pid) winId = id;
  }
  const body = await pet.evaluate(() => {
    const r = window.__zorvDesktop.renderer;
    for (let y = innerHeight - 60; y > 40; y -= 4) {
      for (let x = 120; x < innerWidth - 120; x += 4) if (r.hitTestAnySolid(x, y) && !r.hitTestHead(x, y) && !r.hitTestKey(x, y)) return { x, y };
    }
    return null;
  });
  if (!body || !winId) throw new Error('no pet body or window to press');

  // One window of `windowSec` with the button held on the body: the pointer still, or circling to drag.
  async function measure(drag) {
    const g = await windowRect(winId);
    const at = [g.x + body.x, g.y + body.y];
    await xdotool('mousemove', ...at);
    await sleep(300);
    await xdotool('mousedown', 1);
    await sleep(200);
    if (drag) await xdotool('mousemove', at[0] - 12, at[1]);
    await sleep(300);
    const [t0, f0] = [await taskSeconds(pet), await pet.evaluate(() => window.__frames)];
    const end = Date.now() + windowSec * 1000;
    let i = 0;
    while (Date.now() < end) {
      if (drag) {
        const a = (i / 40) * 2 * Math.PI;
        await xdotool('mousemove', Math.round(at[0] - 12 + 120 * Math.sin(a)), Math.round(at[1] - 60 + 60 * Math.cos(a)));
        i += 1;
      }
      await sleep(16);
    }
    const [t1, f1] = [await taskSeconds(pet), await pet.evaluate(() => window.__frames)];
    await xdotool('mouseup', 1);
    await sleep(600);
    const dragging = drag ? await pet.evaluate(() => window.__zorvDesktop.renderer.isDragging) : false;
    return { msPerFrame: ((t1 - t0) * 1000) / Math.max(1, f1 - f0), frames: f1 - f0, dragging };
  }

  const still = [];
  const drag = [];
  for (let r = 0; r < rounds; r += 1) {
    still.push(await measure(false));
    drag.push(await measure(true));
  }
  const fmt = (list) => {
    const v = list.map((x) => x.msPerFrame);
    return `${median(v).toFixed(2)} ms/frame (${Math.min(...v).toFixed(2)}..${Math.max(...v).toFixed(2)}), ${median(list.map((x) => x.frames))} frames`;
  };
  const ratio = median(drag.map((x) => x.msPerFrame)) / median(still.map((x) => x.msPerFrame));
  console.log(`held still: ${fmt(still)}`);
  console.log(`dragged:    ${fmt(drag)}`);
  console.log(`drag / still: ${ratio.toFixed(2)} (goal <= 1.2) ${ratio <= 1.2 ? 'met' : 'NOT met'}`);
} finally {
  await box.dispose();
}
