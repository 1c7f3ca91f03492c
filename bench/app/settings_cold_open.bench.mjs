#!/usr/bin/env node
// Cold open of the settings console in the real app: the console window (opened by a second launch, as a
// user opens it) loads pawvella://localhost/settings.html from the app's page scheme, with the web view's
// cache off, up to the first frame that shows the opening tab's cards; next to it, in interleaved rounds in
// the same window, a page with the same stylesheets and no script, served by the same scheme (a test-build
// folder of extra pages). One warm-up round is dropped; the ratio is taken per round, its median reported.
// Goal: console <= 2 x the stylesheet page.
// Then the console hidden against a blank page in the same window hidden the same way (goal: <= 1.1 x).
// Run: scripts/with-xvfb node bench/app/settings_cold_open.bench.mjs [cold rounds, default 61, 0 for none]
//   [hidden rounds, default 6] [seconds measured a spell, default 30] [settle seconds after hiding, default 10]
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../../tests/e2e/lib/app.mjs';
import { listPages, openPageMatching, PageSession } from '../../tests/e2e/lib/cdp.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { waitForWindow } from '../../tests/e2e/lib/x11.mjs';
import { consoleDrawn, consoleStarted, firstFrameProbe, median, reportColdOpen, stylesDrawn, stylesOnlyPage } from '../pages/lib/coldOpen.mjs';

// Run time (ns) and times scheduled of each thread of a process, from the scheduler, and the thread's name.
function threadTimes(pid) {
  const times = new Map();
  let tids = [];
  try { tids = readdirSync(`/proc/${pid}/task`); } catch { /* ended */ }
  for (const tid of tids) {
    try {
      const [ns, , runs] = readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ').map(Number);
      times.set(tid, { ns, runs, name: readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim() });
    } catch { /* ended */ }
  }
  return times;
}

// CPU time (ns) a process spent since `before` (its threadTimes): threads started since count whole, threads
// ended since are left out (their last moments are lost, never counted negative). With `byName`, each
// thread's time and wake-ups are added to it under the thread's name.
function cpuSince(pid, before, byName) {
  let total = 0;
  for (const [tid, { ns, runs, name }] of threadTimes(pid)) {
    const spent = ns - (before.get(tid)?.ns ?? 0);
    total += spent;
    if (!byName || spent <= 0) continue;
    const sum = byName.get(name) ?? { ns: 0, runs: 0 };
    byName.set(name, { ns: sum.ns + spent, runs: sum.runs + runs - (before.get(tid)?.runs ?? 0) });
  }
  return total;
}

// The renderer process of a page: the app's child process that gains the CPU time of a busy loop in it.
async function rendererOf(appPid, session) {
  const children = new Map();
  for (const entry of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* ended */ }
  }
  const renderers = [];  // every descendant
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      renderers.push(child);  // renderers are forked from the zygote and show its command line
      walk(child);
    }
  };
  walk(appPid);
  const before = new Map(renderers.map((pid) => [pid, threadTimes(pid)]));
  await session.evaluate(() => { const t = performance.now(); while (performance.now() - t < 800); });
  const gains = renderers.map((pid) => [pid, cpuSince(pid, before.get(pid))]).sort((x, y) => y[1] - x[1]);
  if (!gains.length || gains[0][1] < 200e6) throw new Error('the page\'s renderer process was not found');
  return gains[0][0];
}

const arg = (i, fallback) => (Number(process.argv[i]) >= 0 && process.argv[i] !== '' && process.argv[i] !== undefined ? Number(process.argv[i]) : fallback);
const rounds = arg(2, 61);  // 0 measures only the hidden part
const hiddenRounds = arg(3, 6);
const hiddenSeconds = arg(4, 30);
const settleSeconds = arg(5, 10);
const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));
const extra = mkdtempSync(join(tmpdir(), 'pawvella-bench-pages-'));
writeFileSync(join(extra, 'bench-styles-only.html'), stylesOnlyPage(root));
writeFileSync(join(extra, 'bench-blank.html'), '<!DOCTYPE html><title>blank</title>');

const box = new AppSandbox();
const port = await freePort();
Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_EXTRA_PAGES: extra });
const app = box.launch();
try {
  const describe = () => `stderr:\n${app.stderrTail()}`;
  await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 40000, describe });
  await box.launch().waitForExit(30000);  // the second launch opens the console
  const page = await openPageMatching(port, /\/settings\.html/, { timeoutMs: 40000, describe });
  await waitUntil(() => page.evaluate(consoleStarted).catch(() => false), { timeoutMs: 40000, what: 'the console started', describe });
  await page.send('Page.enable');
  await page.send('Network.enable');
  await page.send('Network.setCacheDisabled', { cacheDisabled: true });
  await page.send('Page.addScriptToEvaluateOnNewDocument', {
    source: firstFrameProbe({ 'settings.html': consoleDrawn, 'bench-styles-only.html': stylesDrawn }),
  });
  // Milliseconds from navigation start to the page's first drawn frame, and (console) to its full start.
  const consoleUrl = page.url;  // as the app opens it, with its query
  const open = async (url, started) => {
    const path = new URL(url).pathname;
    await page.evaluate(() => { window.__benchLeft = true; });  // the page being left never answers the probe
    const answer = await page.send('Page.navigate', { url });
    if (answer.errorText) throw new Error(`${path}: ${answer.errorText}`);
    const first = await waitUntil(() => page.evaluate(() => (window.__benchLeft ? null : window.__benchFirstFrame ?? null)).catch(() => null),
      { timeoutMs: 20000, intervalMs: 20, what: `${path} drawn`, describe });
    if (!started) return { first };
    await waitUntil(() => page.evaluate(started).catch(() => false), { timeoutMs: 20000, intervalMs: 20, what: `${path} started`, describe });
    return { first, full: await page.evaluate(() => performance.now()) };
  };
  const results = [];
  for (let i = 0; rounds > 0 && i <= rounds; i++) {
    // Alternate which page goes first, so that neither always meets a warmer machine.
    const order = i % 2 ? ['console', 'styles'] : ['styles', 'console'];
    const r = {};
    for (const which of order) {
      if (which === 'styles') r.styles = (await open('pawvella://localhost/bench-styles-only.html')).first;
      else ({ first: r.console, full: r.full } = await open(consoleUrl, consoleStarted));
    }
    if (i > 0) results.push(r);  // round 0 warms the engine and the scheme
  }
  if (rounds > 0) reportColdOpen('settings console in the real app (pawvella:// scheme, Qt web view)', results);

  // Hidden: the CPU time of the console's renderer process, hidden the way the app hides it (the toggle
  // of the pet's hotkey and the tray, sent from the pet page) on the cursor tab, whose preview animates
  // while shown; next to a blank page in the same window, hidden the same way. No DevTools session stays on
  // the window while it is hidden (the engine keeps a page it inspects from freezing). Each round shows the
  // window again (a second launch), loads its page, hides it, lets it settle, then measures; a hidden
  // console window is reclaimed after 45 s, so each hidden spell stays shorter.
  const target = (await listPages(port)).find((t) => /\/(settings|bench-styles-only)\.html/.test(t.url));
  page.close();
  const pet = await openPageMatching(port, /\/desktop\.html/, { timeoutMs: 20000, describe });
  if (settleSeconds + hiddenSeconds > 42) throw new Error('settle and spell must end before the hidden console is reclaimed (45 s)');
  const hidden = { console: [], blank: [] };  // share of one core, per spell
  const threads = { console: new Map(), blank: new Map() };  // ns per thread name, over all spells
  const frozen = { console: 0, blank: 0 };
  for (let i = 0; i < hiddenRounds; i++) {
    for (const which of i % 2 ? ['blank', 'console'] : ['console', 'blank']) {
      let session = await PageSession.open(target);
      if (which === 'console') {
        await session.navigate(consoleUrl, consoleStarted);
        await session.evaluate(async () => {
          await window.pawvellaSettings.ready;
          window.pawvellaSettings.switchSettingsTab('cursor', { animate: false });
          await new Promise((r) => setTimeout(r, 500));
        });
      } else {
        await session.navigate('pawvella://localhost/bench-blank.html');
      }
      await session.evaluate(() => { document.addEventListener('freeze', () => { window.__benchFrozen = true; }); });
      const pid = await rendererOf(app.pid, session);
      session.close();
      await new Promise((r) => setTimeout(r, 500));
      await pet.evaluate(() => { window.__PAWVELLA_SHELL__.invoke('toggle_settings_window'); return true; });
      // The same settle for both pages: start-up work, the freeze and the collections after hiding.
      await new Promise((r) => setTimeout(r, settleSeconds * 1000));
      const t0 = threadTimes(pid);
      await new Promise((r) => setTimeout(r, hiddenSeconds * 1000));
      hidden[which].push(cpuSince(pid, t0, threads[which]) / 1e9 / hiddenSeconds);
      await box.launch().waitForExit(30000);  // shows the console window again, which thaws it
      session = await PageSession.open(target);
      await waitUntil(() => session.evaluate(() => document.visibilityState === 'visible').catch(() => false),
        { timeoutMs: 10000, what: 'the console window shown again', describe });
      frozen[which] += await session.evaluate(() => (window.__benchFrozen === true ? 1 : 0));
      session.close();
    }
  }
  pet.close();
  // The figure is the total CPU over all spells (not a median of tiny per-spell numbers), with the spells' range.
  const pct = (v) => (100 * v).toFixed(4);
  const total = (xs) => xs.reduce((a, b) => a + b, 0) / (xs.length || 1);
  const range = (xs) => `${pct(Math.min(...xs))}–${pct(Math.max(...xs))}`;
  console.log(`hidden by the app's toggle, ${hiddenRounds} interleaved rounds in the console window, ${settleSeconds} s settle then ${hiddenSeconds} s measured`);
  console.log('(share of one core over all spells, the renderer process\'s threads; spells\' range):');
  for (const [which, label] of [['console', 'console on the cursor tab'], ['blank', 'blank page']]) {
    console.log(`  ${label.padEnd(28)} ${pct(total(hidden[which])).padStart(8)} %  (${range(hidden[which])}), frozen in ${frozen[which]} of ${hiddenRounds}`);
    console.log(`    spells: ${hidden[which].map(pct).join(', ')}`);
    const names = [...threads[which]].sort((x, y) => y[1].ns - x[1].ns).slice(0, 6);
    const seconds = hiddenRounds * hiddenSeconds;
    const rate = ({ ns, runs }) => `${(ns / 1e3 / seconds).toFixed(1)} µs/s in ${(runs / seconds).toFixed(2)} wake-ups/s`;
    console.log(`    by thread: ${names.map(([n, sum]) => `${n} ${rate(sum)}`).join(', ')}`);
  }
  if (total(hidden.blank) > 0) console.log(`  ratio of totals ${(total(hidden.console) / total(hidden.blank)).toFixed(2)} x (goal <= 1.1)`);
  // Rare housekeeping bursts land in either page's spells; the median spell shows the steady floor.
  if (median(hidden.blank) > 0) console.log(`  ratio of median spells ${(median(hidden.console) / median(hidden.blank)).toFixed(2)} x`);
} finally {
  await box.dispose();
  rmSync(extra, { recursive: true, force: true });
}
