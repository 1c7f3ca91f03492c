#!/usr/bin/env node
// Cold open of the settings console in the real app: the console window (opened by a second launch, as a
// user opens it) loads pawvella://localhost/settings.html from the app's page scheme, with the web view's
// cache off, up to the first frame that shows the opening tab's cards; next to it, in interleaved rounds in
// the same window, a page with the same stylesheets and no script, served by the same scheme (a test-build
// folder of extra pages). One warm-up round is dropped; the ratio is taken per round, its median reported.
// Goal: console <= 2 x the stylesheet page.
// Then the console hidden against a blank page in another hidden window (goal: <= 1.1 x).
// Run: scripts/with-xvfb node bench/app/settings_cold_open.bench.mjs [cold rounds, default 61] [hidden rounds, default 3] [seconds a round, default 4]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../../tests/e2e/lib/app.mjs';
import { openPageMatching } from '../../tests/e2e/lib/cdp.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { waitForWindow } from '../../tests/e2e/lib/x11.mjs';
import { consoleDrawn, consoleStarted, firstFrameProbe, median, reportColdOpen, spread, stylesDrawn, stylesOnlyPage } from '../pages/lib/coldOpen.mjs';

const arg = (i, fallback) => (Number(process.argv[i]) > 0 ? Number(process.argv[i]) : fallback);
const rounds = arg(2, 61);
const hiddenRounds = arg(3, 3);
const hiddenSeconds = arg(4, 4);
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
  await box.launch().waitForExit(10000);  // the second launch opens the console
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
  for (let i = 0; i <= rounds; i++) {
    // Alternate which page goes first, so that neither always meets a warmer machine.
    const order = i % 2 ? ['console', 'styles'] : ['styles', 'console'];
    const r = {};
    for (const which of order) {
      if (which === 'styles') r.styles = (await open('pawvella://localhost/bench-styles-only.html')).first;
      else ({ first: r.console, full: r.full } = await open(consoleUrl, consoleStarted));
    }
    if (i > 0) results.push(r);  // round 0 warms the engine and the scheme
  }
  reportColdOpen('settings console in the real app (pawvella:// scheme, Qt web view)', results);

  // Hidden: the main-thread busy share of the console's renderer, hidden on the cursor tab (whose preview
  // animates while shown), next to a blank page in the hidden quick-menu window; both settle once, then are
  // measured in turn (a hidden console window is reclaimed after 45 s, so the whole phase stays shorter).
  const blank = await openPageMatching(port, /\/quick-menu\.html/, { timeoutMs: 20000, describe });
  await blank.navigate('pawvella://localhost/bench-blank.html');
  await open(consoleUrl, consoleStarted);
  await page.evaluate(async () => {
    await window.pawvellaSettings.ready;
    window.pawvellaSettings.switchSettingsTab('cursor', { animate: false });
    await new Promise((r) => setTimeout(r, 500));
    await window.__PAWVELLA_SHELL__.getCurrentWindow().hide();
  });
  for (const session of [page, blank]) {
    await waitUntil(() => session.evaluate(() => document.visibilityState === 'hidden'), { timeoutMs: 5000, what: `${session.url} hidden`, describe });
    await session.send('Performance.enable');
  }
  await new Promise((r) => setTimeout(r, 8000));  // start-up work and collections settle
  const busyShare = async (session) => {
    const task = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const t0 = await task();
    await new Promise((r) => setTimeout(r, hiddenSeconds * 1000));
    return ((await task()) - t0) / hiddenSeconds;
  };
  const hidden = { console: [], blank: [] };
  for (let i = 0; i < hiddenRounds; i++) {
    const order = i % 2 ? [['blank', blank], ['console', page]] : [['console', page], ['blank', blank]];
    for (const [which, session] of order) hidden[which].push(await busyShare(session));
  }
  blank.close();
  const pct = (v) => (100 * v).toFixed(3);
  console.log(`hidden, ${hiddenRounds} alternating rounds of ${hiddenSeconds} s (share of one core on each renderer's main thread):`);
  console.log(`  console on the cursor tab     ${pct(median(hidden.console)).padStart(7)} %  (${spread(hidden.console, pct)})`);
  console.log(`  blank page                    ${pct(median(hidden.blank)).padStart(7)} %  (${spread(hidden.blank, pct)})`);
  if (median(hidden.blank) > 0) console.log(`  ratio ${(median(hidden.console) / median(hidden.blank)).toFixed(2)} x (goal <= 1.1)`);
  page.close();
} finally {
  await box.dispose();
  rmSync(extra, { recursive: true, force: true });
}
