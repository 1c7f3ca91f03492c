#!/usr/bin/env node
// The tray and secondary windows in the real app, each figure against a baseline measured in this run:
//   - sync_menu_state round trip against the trivial test_echo round trip;
//   - a warm right click (the quick menu pre-built and shown once) until its page is visible, against
//     showing the hidden settings window until its page is visible;
//   - the memory (RSS of the app and its web-engine processes) after the settings reclaim, against the
//     memory before the settings window was first opened.
// Run: scripts/with-xvfb node bench/tray/appWindows.bench.mjs   (about a minute: the reclaim waits 45 s)
import { readFileSync } from 'node:fs';
import { launchPet, sleep } from '../../tests/e2e/lib/pet-app.mjs';
import { listPages, PageSession } from '../../tests/e2e/lib/cdp.mjs';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { waitForWindow } from '../../tests/e2e/lib/x11.mjs';
import { treePids } from '../../tests/e2e/lib/proc_tree.mjs';

const run = promisify(execFile);

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };

function treeRssKiB(root) {
  const members = treePids(root);
  let total = 0;
  for (const pid of members) {
    try {
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
    } catch { /* gone */ }
  }
  return total;
}

async function session(port, part) {
  const target = await waitUntil(async () => (await listPages(port)).find((p) => p.url.includes(part)),
    { timeoutMs: 15000, what: part });
  return PageSession.open(target);
}

// Milliseconds from `start` until the X window is mapped, polled as fast as xwininfo answers.
async function mappedAfter(id, start) {
  for (;;) {
    const { stdout } = await run('xwininfo', ['-id', String(id)]);
    if (/Map State:\s*IsViewable/.test(stdout)) return performance.now() - start;
    if (performance.now() - start > 5000) throw new Error(`window ${id} not mapped within 5 s`);
  }
}
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function roundTrips(pet, cmd, args, n) {
  return pet.page.evaluate(async ([c, a, count]) => {
    const times = [];
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      await window.__PAWVELLA_SHELL__.invoke(c, a);
      times.push(performance.now() - start);
    }
    times.sort((x, y) => x - y);
    return times[Math.floor(times.length / 2)];
  }, [cmd, args, n]);
}

async function main() {
  const pet = await launchPet(t);
  const port = Number(pet.box.env.PAWVELLA_REMOTE_DEBUG_PORT);

  const echo = await roundTrips(pet, 'test_echo', { n: 1 }, 400);
  const sync = await roundTrips(pet, 'sync_menu_state', { snapshot: { focusRemainingSec: 5 } }, 400);
  console.log(`sync_menu_state: ${sync.toFixed(3)} ms median, ${(sync / echo).toFixed(2)} x test_echo (${echo.toFixed(3)} ms)`);

  // The quick menu: pre-built, then shown and hidden a few times (so that its memory has settled before
  // the settings baseline), then measured warm.
  await session(port, '/quick-menu.html');
  let menu = null;
  for (let i = 0; i < 5; i++) {
    await pet.invoke('show_pet_context_menu', { snapshot: {} });
    menu ??= await waitForWindow({ title: '帕维 · 快捷菜单', pid: pet.app.pid, timeoutMs: 10000 });
    await sleep(200);
    await pet.invoke('hide_quick_menu');
    await sleep(200);
  }

  await sleep(2000);
  const before = treeRssKiB(pet.app.pid);
  await pet.invoke('open_settings_window');
  const settings = await waitForWindow({ title: '帕维 · 桌面控制台', pid: pet.app.pid, timeoutMs: 10000 });
  // One of each in turn, so that a change of the machine's load falls on both figures alike.
  const clicks = [];
  const shows = [];
  for (let i = 0; i < 11; i++) {
    // Hidden first: a toggle of a window that is covered or unfocused raises it instead.
    for (let tries = 0; tries < 3 && (await pet.invoke('toggle_settings_window')).value !== false; tries++) await sleep(200);
    await sleep(300);
    let start = performance.now();
    await pet.invoke('show_pet_context_menu', { snapshot: {} });
    clicks.push(await mappedAfter(menu, start));
    await pet.invoke('hide_quick_menu');
    await sleep(300);
    start = performance.now();
    await pet.invoke('toggle_settings_window');  // shows the built hidden window
    shows.push(await mappedAfter(settings, start));
  }
  console.log(`warm right click to visible: ${median(clicks).toFixed(1)} ms median, ${(median(clicks) / median(shows)).toFixed(2)} x showing the hidden settings window (${median(shows).toFixed(1)} ms)`);

  await pet.invoke('toggle_settings_window');
  console.log('waiting for the settings reclaim (45 s)…');
  await sleep(47000);
  await waitUntil(async () => !(await listPages(port)).some((p) => p.url.includes('/settings.html')), { timeoutMs: 5000, what: 'the settings page gone' });
  await sleep(2000);
  const after = treeRssKiB(pet.app.pid);
  console.log(`RSS after the settings reclaim: ${(after / 1024).toFixed(1)} MiB, ${(after / before).toFixed(2)} x before its first open (${(before / 1024).toFixed(1)} MiB)`);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
}).finally(async () => {
  for (const fn of cleanups.reverse()) await fn();
});
