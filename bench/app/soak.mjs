#!/usr/bin/env node
// A long run of the release app (the build users run, its real pages) under Xvfb, openbox and trayer, on a
// loaded machine: typing into a focused window beside the pet, drags of the pet, its right-click menu,
// and the shop and settings opened from the tray menu and closed again, round after round. Every 30 s the
// app's memory (its own and its web processes') and its log are sampled. The run ends early when the app
// is gone; then it prints how it ended and the last lines of its log. At the end the app gets SIGTERM
// and must quit with status 0, its last log line saying so.
// Run: scripts/with-xvfb node bench/app/soak.mjs [minutes, default 60] [busy loops, default 6] [log file]
// (SOAK_APP names another executable, e.g. a copy that a rebuild during the run leaves alone).
import { execFile } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { AppSandbox } from '../../tests/e2e/lib/app.mjs';
import { spawnTracked } from '../../tests/e2e/lib/children.mjs';
import { treePids } from '../../tests/e2e/lib/proc_tree.mjs';
import { TRAYER_ARGS, trayIcon, tree } from '../../tests/e2e/lib/tray.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { findWindows, geometry, startKeySink, waitForWindow } from '../../tests/e2e/lib/x11.mjs';

const run = promisify(execFile);
const minutes = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 60;
const busyLoops = Number.isInteger(Number(process.argv[3])) ? Number(process.argv[3]) : 6;
const logFile = process.argv[4];
const releaseApp = process.env.SOAK_APP || join(fileURLToPath(new URL('../../', import.meta.url)), 'build-release', 'pawvella');
const PET_TITLE = '帕维';
const SHOP_TITLE = '帕维 · 装扮商店';
const SETTINGS_TITLE = '帕维 · 桌面控制台';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = async (...args) => (await run('xdotool', args.map(String), { timeout: 10000 })).stdout;

if (!existsSync(releaseApp)) throw new Error(`${releaseApp} is missing: cmake --preset release && cmake --build --preset release --target pawvella`);

function rssMb(root) {
  let kb = 0;
  for (const pid of treePids(root)) {
    try {
      kb += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
    } catch { /* gone meanwhile */ }
  }
  return kb / 1024;
}

const busy = [];
for (let i = 0; i < busyLoops; i++) busy.push(spawnTracked('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
const trayer = spawnTracked('trayer', TRAYER_ARGS, { stdio: 'ignore' });
const box = new AppSandbox();
const app = box._spawn('pawvella (release)', releaseApp, []);
const describe = () => `stderr:\n${app.stderrTail()}`;
const counts = { rounds: 0, keys: 0, drags: 0, dragsMoved: 0, quickMenus: 0, shops: 0, settings: 0, misses: [] };
const samples = [];
const started = Date.now();
let sink;
let outcome;

async function closeWindow(title) {
  for (const { id } of await findWindows({ title, pid: app.pid })) await run('wmctrl', ['-ic', `0x${id.toString(16)}`], { timeout: 10000 }).catch(() => {});
}

// The tray menu by keyboard: its first rows are "find the pet", "settings", "shop".
async function fromTray(downs, title, key) {
  const icon = await trayIcon();
  if (!icon) return counts.misses.push(`${key}: no tray icon`);
  await xdotool('mousemove', icon.x + Math.floor(icon.w / 2), icon.y + Math.floor(icon.h / 2));
  await xdotool('click', 1);
  await sleep(600);
  for (let i = 0; i < downs; i++) await xdotool('key', 'Down');
  await xdotool('key', 'Return');
  try {
    await waitForWindow({ title, pid: app.pid, timeoutMs: 20000, describe });
    counts[key] += 1;
    await sleep(3000);
  } catch {
    counts.misses.push(`${key} at ${((Date.now() - started) / 60000).toFixed(1)} min`);
    await xdotool('key', 'Escape');
  }
  await closeWindow(title);
}

async function round(pet) {
  // Typing into the window in front, which the app's global input sees.
  await xdotool('windowactivate', sink.id).catch(() => {});
  const text = 'the quick brown fox jumps over the lazy dog ';
  await xdotool('type', '--delay', 25, text);
  counts.keys += text.length;
  // A drag from the lower middle of the pet window, where its body sits.
  const g = await geometry(pet);
  const at = [Math.round(g.x + g.width / 2), Math.round(g.y + g.height * 0.68)];
  await xdotool('mousemove', ...at);
  await sleep(250);
  await xdotool('mousedown', 1);
  for (let i = 1; i <= 20; i++) {
    await xdotool('mousemove', at[0] + i * 6, at[1] - i * 3);
    await sleep(16);
  }
  await xdotool('mouseup', 1);
  counts.drags += 1;
  const after = await geometry(pet);
  if (after.x !== g.x || after.y !== g.y) counts.dragsMoved += 1;
  await sleep(800);
  // The right-click menu, then away from it.
  const h = await geometry(pet);
  await xdotool('mousemove', Math.round(h.x + h.width / 2), Math.round(h.y + h.height * 0.68));
  await sleep(200);
  await xdotool('click', 3);
  await sleep(1500);
  if ((await findWindows({ title: '帕维 · 快捷菜单', pid: app.pid })).length) counts.quickMenus += 1;
  await xdotool('key', 'Escape');
  await sleep(500);
  if (counts.rounds % 2 === 0) await fromTray(3, SHOP_TITLE, 'shops');
  else await fromTray(2, SETTINGS_TITLE, 'settings');
  counts.rounds += 1;
}

try {
  await waitUntil(async () => /"panel": \("panel" "trayer"\)/.test(await tree()), { timeoutMs: 10000, what: 'the trayer panel' });
  const pet = await waitForWindow({ title: PET_TITLE, pid: app.pid, timeoutMs: 60000, describe });
  await sleep(8000);
  sink = await startKeySink('pawvella-soak-keys');
  let nextSample = 0;
  while (Date.now() - started < minutes * 60000) {
    if (!app.running) break;
    if (Date.now() >= nextSample) {
      samples.push({ min: (Date.now() - started) / 60000, rssMb: rssMb(app.pid), lines: app.stderrLines.length });
      nextSample = Date.now() + 30000;
    }
    try {
      await round(pet);
    } catch (error) {
      if (!app.running) break;
      counts.misses.push(`round ${counts.rounds}: ${String(error.message ?? error).split('\n')[0]}`);
      await sleep(1000);
    }
  }
  if (app.running) {
    const t0 = Date.now();
    app.child.kill('SIGTERM');
    const status = await app.waitForExit(10000).catch(() => null);
    outcome = status ? { ended: 'SIGTERM at the end', code: status.code, signal: status.signal, quitMs: Date.now() - t0 }
      : { ended: 'SIGTERM at the end', stillRunning: true };
  } else {
    outcome = { ended: 'the app was gone', atMinutes: (Date.now() - started) / 60000, ...app.exitStatus };
  }
} finally {
  sink?.stop();
  for (const child of busy) child.kill('SIGKILL');
  trayer.kill('SIGTERM');
  await box.dispose();
}

const first = samples[0];
const last = samples[samples.length - 1];
console.log(`soak: ${((Date.now() - started) / 60000).toFixed(1)} min, ${busyLoops} busy loops, ${counts.rounds} rounds`);
console.log(`  ${counts.keys} keys typed, ${counts.drags} drags (${counts.dragsMoved} moved the pet), ${counts.quickMenus} quick menus, ${counts.shops} shops, ${counts.settings} settings opened`);
if (counts.misses.length) console.log(`  misses (${counts.misses.length}): ${counts.misses.slice(0, 12).join('; ')}`);
if (first && last) console.log(`  memory of the app and its web processes: ${first.rssMb.toFixed(0)} MB at ${first.min.toFixed(1)} min, ${last.rssMb.toFixed(0)} MB at ${last.min.toFixed(1)} min, most ${Math.max(...samples.map((s) => s.rssMb)).toFixed(0)} MB`);
console.log(`  outcome: ${JSON.stringify(outcome)}`);
console.log(`  last log lines:\n    ${app.stderrLines.slice(-8).join('\n    ')}`);
if (logFile) writeFileSync(logFile, `${JSON.stringify({ counts, samples, outcome }, null, 1)}\n${app.stderrLines.join('\n')}\n`);
const clean = outcome?.code === 0 && /quits/.test(app.stderrLines.at(-1) ?? '');
process.exitCode = clean ? 0 : 1;
