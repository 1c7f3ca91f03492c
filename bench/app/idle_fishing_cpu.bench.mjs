#!/usr/bin/env node
// CPU of the whole app (the process and its web-engine children) with idle fishing on against off, the
// fishing window hidden, in the same run. Windows alternate off, on, off, on, … so a machine whose load
// drifts weighs on both sides alike (goal: on <= 1.2 x off).
// Run: scripts/with-xvfb node --experimental-websocket bench/app/idle_fishing_cpu.bench.mjs [seconds per window, default 15] [pairs, default 3]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSandbox, freePort } from '../../tests/e2e/lib/app.mjs';
import { openPageOf } from '../../tests/e2e/lib/app_pages.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { treeCpuSeconds } from '../../tests/e2e/lib/proc_tree.mjs';

const windowSec = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 15;
const pairs = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 3;



const box = new AppSandbox();
const port = await freePort();
Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'fishing' });
const app = box.launch();
try {
  const fishing = await openPageOf(port, 'fishing.html', app, { timeoutMs: 60000 });
  const pet = await openPageOf(port, 'desktop.html', app, { shell: false, timeoutMs: 60000 });
  await waitUntil(async () => (await pet.evaluate(() => Boolean(window.__zorvDesktop && window.__zorvDesktop.minigameHubReady)).catch(() => false)) === true,
    { timeoutMs: 90000, intervalMs: 250, what: 'the minigame hub', describe: () => app.stderrTail() });
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().hide().then(() => true));
  const fishingFile = join(box.home, '.local', 'share', 'com.pawvella.desktop', 'fishing_state.json');
  const catches = () => { try { return JSON.parse(readFileSync(fishingFile, 'utf8')).totalCatches || 0; } catch { return 0; } };
  const setIdle = (on) => fishing.evaluate((v) => window.__PAWVELLA_SHELL__.emit('fishing-pref-update', { idleMode: v }).then(() => true), on);
  const pid = app.child.pid;
  const measure = async () => {
    const c0 = treeCpuSeconds(pid, { reaped: true });
    const t0 = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, windowSec * 1000));
    return (treeCpuSeconds(pid, { reaped: true }) - c0) / (Number(process.hrtime.bigint() - t0) / 1e9);
  };
  await new Promise((r) => setTimeout(r, 5000)); // start-up settles
  const off = [];
  const on = [];
  for (let i = 0; i < pairs; i += 1) {
    await setIdle(false);
    off.push(await measure());
    await setIdle(true);
    on.push(await measure());
  }
  const sum = (v) => v.reduce((a, b) => a + b, 0);
  const pct = (v) => `${(v * 100).toFixed(2)}%`;
  console.log(`app CPU, idle fishing off, window hidden: ${off.map(pct).join(' ')} (mean ${pct(sum(off) / pairs)} of one core)`);
  console.log(`app CPU, idle fishing on,  window hidden: ${on.map(pct).join(' ')} (mean ${pct(sum(on) / pairs)} of one core)`);
  console.log(`on / off: ${(sum(on) / sum(off)).toFixed(3)}x (goal <= 1.2x); catches booked while on: ${catches()}`);
} finally {
  await box.dispose();
}
