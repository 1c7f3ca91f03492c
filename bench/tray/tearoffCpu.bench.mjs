#!/usr/bin/env node
// Tear-off CPU in the real app: a row of the notes board torn off with a real pointer (xdotool) and held
// outside the notes window for 5 s while the app's tear-off thread follows the cursor, against a bare
// thread that only queries the pointer every 8 ms for 5 s (build/bench/pointer_poll_baseline), in the
// same X server (goal: at most 1.5 times). Both are the threads' own CPU time from the scheduler's
// counters; the tear-off thread is the one the press started. The app's main thread during the hold,
// less the same thread while the app idles, is shown too (the pet page's frames make it noisy). Rounds
// alternate baseline and tear-off; medians.
// Run: scripts/with-xvfb node bench/tray/tearoffCpu.bench.mjs [rounds, default 5, at most 6]
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { AppSandbox, freePort } from '../../tests/e2e/lib/app.mjs';
import { openPageMatching } from '../../tests/e2e/lib/cdp.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { waitForWindow } from '../../tests/e2e/lib/x11.mjs';
import { xdotool, sleep } from '../../tests/e2e/lib/pet-app.mjs';

const run = promisify(execFile);
const rounds = Math.min(6, Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 5);
const HOLD_S = 5;
const baseline = fileURLToPath(new URL('../../build/bench/pointer_poll_baseline', import.meta.url));

// Run time (ns) of each thread of the process, from the scheduler's counters.
function threadTimes(pid) {
  const out = new Map();
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      out.set(tid, Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]));
    } catch {
      // ended meanwhile
    }
  }
  return out;
}
const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];

const T0 = Date.now();
const box = new AppSandbox();
try {
  const dataDir = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop');
  mkdirSync(dataDir, { recursive: true });
  const stateFile = join(dataDir, 'notes_state.json');
  const notes = Array.from({ length: rounds }, (_, i) => ({ id: `n${i}`, text: `便签 ${i}`, createdAt: T0 - 3600000 - i, updatedAt: T0 - 3600000 - i }));
  writeFileSync(stateFile, JSON.stringify({ version: 1, revision: 3, updatedAt: T0 - 1000, notes }));
  const pinOf = (id) => (existsSync(stateFile) ? JSON.parse(readFileSync(stateFile, 'utf8')).notes.find((n) => n.id === id)?.desktopPin ?? null : null);

  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  const app = box.launch();
  const describe = () => `stderr:\n${app.stderrTail(40)}`;
  const pet = await openPageMatching(port, /\/desktop\.html/, { timeoutMs: 60000, describe });
  await waitUntil(() => pet.evaluate(() => !!window.__zorvDesktop).catch(() => false), { timeoutMs: 60000, what: 'the pet page booted', describe });
  await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('open_notes_overlay', {}));
  const notesWin = await waitForWindow({ title: '帕维 · 动物便签', pid: app.pid, timeoutMs: 30000, describe });
  const board = await openPageMatching(port, /\/notes\.html/, { timeoutMs: 30000, describe });
  await waitUntil(() => board.evaluate((n) => document.querySelectorAll('.note-row').length === n, rounds).catch(() => false), { timeoutMs: 20000, what: 'the board rows' });
  await sleep(3000);

  const results = { baseline: [], thread: [], main: [] };
  const mainTid = String(app.pid);
  for (let r = 0; r < rounds; r += 1) {
    // The baseline, with the app idle meanwhile.
    const idleBefore = threadTimes(app.pid).get(mainTid);
    const started = performance.now();
    const { stdout } = await run(baseline, [String(HOLD_S)]);
    const idleMain = ((threadTimes(app.pid).get(mainTid) - idleBefore) / (performance.now() - started)) * HOLD_S * 1000;
    results.baseline.push(Number(/cpu_ns=(\d+)/.exec(stdout)[1]));

    // A tear-off: press on the row, leave the notes window, hold still for 5 s, release outside.
    const geo = await xdotool('getwindowgeometry', notesWin);
    const [, wx, wy] = /Position: (-?\d+),(-?\d+)/.exec(geo).map(Number);
    const row = await board.evaluate((id) => {
      const b = document.querySelector(`.note-row[data-id="${id}"] .note-text`).getBoundingClientRect();
      return { x: b.left + 24, y: b.top + b.height / 2 };
    }, `n${r}`);
    const from = { x: Math.round(wx + row.x), y: Math.round(wy + row.y) };
    const to = { x: wx - 260, y: wy + 120 + r * 30 };
    await xdotool('mousemove', from.x, from.y);
    await sleep(100);
    const beforePress = threadTimes(app.pid);
    await xdotool('mousedown', 1);
    for (let i = 1; i <= 10; i += 1) {
      await xdotool('mousemove', Math.round(from.x + ((to.x - from.x) * i) / 10), Math.round(from.y + ((to.y - from.y) * i) / 10));
      await sleep(30);
    }
    await waitUntil(() => pinOf(`n${r}`), { timeoutMs: 10000, what: `note n${r} torn off`, describe });
    await sleep(500);
    const before = threadTimes(app.pid);
    const holdStart = performance.now();
    await sleep(HOLD_S * 1000);
    const after = threadTimes(app.pid);
    const scale = (HOLD_S * 1000) / (performance.now() - holdStart);
    await xdotool('mouseup', 1);
    // The tear-off thread: started by the press (threads that were not there before it).
    let fresh = 0;
    for (const [tid, ns] of after) if (!beforePress.has(tid) && before.has(tid)) fresh += (ns - before.get(tid)) * scale;
    results.thread.push(fresh);
    results.main.push((after.get(mainTid) - before.get(mainTid)) * scale - idleMain);
    await waitUntil(() => pinOf(`n${r}`)?.x != null, { timeoutMs: 15000, what: `note n${r} placed`, describe });
    await sleep(1500);
  }
  const ms = (ns) => `${(ns / 1e6).toFixed(2)} ms`;
  const ratios = results.thread.map((ns, r) => ns / results.baseline[r]);
  console.log(`${rounds} rounds of ${HOLD_S} s`);
  console.log(`bare pointer loop (8 ms): ${ms(median(results.baseline))} CPU (median)`);
  console.log(`tear-off thread over the hold: ${ms(median(results.thread))}; main thread less idle: ${ms(median(results.main))}`);
  const ratio = median(ratios);
  console.log(`ratio ${ratio.toFixed(2)} (rounds ${ratios.map((x) => x.toFixed(2)).join(', ')}; goal <= 1.5): ${ratio <= 1.5 ? 'met' : 'missed'}`);
} finally {
  await box.dispose();
}
