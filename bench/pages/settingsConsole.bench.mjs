#!/usr/bin/env node
// The settings console's page half in Chromium outside the shell (bench/app/settings_cold_open.bench.mjs measures the
// cold open in the real app, which is what the goal is about):
// - a cold open of settings.html up to the first frame that shows the opening tab's cards, next to a page with
//   the same stylesheets and no script, in interleaved rounds (one warm-up round dropped); the ratio is taken
//   per round and its median reported with the spread;
// - the main-thread time of a hidden console on the cursor tab (whose preview animates while shown) next to an
//   idle blank page, both settled first, in interleaved rounds.
// Goals: cold open <= 2 x the stylesheet page; hidden console <= 1.1 x the blank page.
// Run: node bench/pages/settingsConsole.bench.mjs [cold rounds, default 9] [hidden rounds, default 5] [seconds a round, default 4]
import { fileURLToPath } from 'node:url';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { consoleDrawn, consoleStarted, firstFrameProbe, median, reportColdOpen, spread, stylesDrawn, stylesOnlyPage } from './lib/coldOpen.mjs';

const arg = (i, fallback) => (Number(process.argv[i]) > 0 ? Number(process.argv[i]) : fallback);
const coldRounds = arg(2, 9);
const hiddenRounds = arg(3, 5);
const seconds = arg(4, 4);
const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));

// The reference page and the blank page are served by the same static server as the console, so that no page
// pays a different way of being served.
const extra = mkdtempSync(join(tmpdir(), 'pawvella-bench-'));
writeFileSync(join(extra, 'bench-styles-only.html'), stylesOnlyPage(root));
writeFileSync(join(extra, 'bench-blank.html'), '<!DOCTYPE html><title>blank</title>');
const server = await startStaticServer([root, extra]);
const browser = await launchChromium();

// Milliseconds from navigation start to the first drawn frame, taken in the page by a frame loop that starts
// before any of its scripts, in a fresh context; for the console also when it says it is fully started.
const probe = firstFrameProbe({ 'settings.html': consoleDrawn, 'bench-styles-only.html': stylesDrawn });
async function coldOpen(path, started) {
  const context = await browser.newContext({ viewport: { width: 600, height: 620 } });
  const page = await context.newPage();
  await page.addInitScript(probe);
  await page.goto(`${server.url}/${path}`, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__benchFirstFrame !== undefined, null, { timeout: 20000 });
  const first = await page.evaluate(() => window.__benchFirstFrame);
  let full = null;
  if (started) {
    await page.waitForFunction(started, null, { timeout: 20000 });
    full = await page.evaluate(() => performance.now());
  }
  await context.close();
  return { first, full };
}

const coldResults = [];
for (let i = 0; i <= coldRounds; i++) {
  // Alternate which page goes first, so that neither always meets a warmer machine.
  const order = i % 2 ? ['console', 'styles'] : ['styles', 'console'];
  const r = {};
  for (const which of order) {
    if (which === 'styles') r.styles = (await coldOpen('bench-styles-only.html')).first;
    else ({ first: r.console, full: r.full } = await coldOpen('settings.html', consoleStarted));
  }
  if (i > 0) coldResults.push(r);  // warm-up: the browser's and the server's first loads
}

// Main-thread busy time over `seconds`, with the page hidden the way a closed console window is, after it settled.
const hide = () => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  document.dispatchEvent(new Event('visibilitychange'));
};
async function openHidden(path, prepare) {
  const page = await browser.newPage({ viewport: { width: 600, height: 620 } });
  await page.goto(`${server.url}/${path}`);
  await page.evaluate(prepare, hide.toString());
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  return { page, cdp };
}
async function busyShare({ cdp }) {
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const t0 = await task();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  return ((await task()) - t0) / seconds;
}
const consolePage = await openHidden('settings.html', async (hideSource) => {
  while (!window.pawvellaSettings) await new Promise((r) => setTimeout(r, 20));
  await window.pawvellaSettings.ready;
  window.pawvellaSettings.switchSettingsTab('cursor', { animate: false });
  await new Promise((r) => setTimeout(r, 500));
  (0, eval)(hideSource)();
});
const blankPageHandle = await openHidden('bench-blank.html', (hideSource) => (0, eval)(hideSource)());
await new Promise((r) => setTimeout(r, 3000));  // both settle: start-up collections and compiles are done
const hiddenShares = [];
const blankShares = [];
for (let i = 0; i < hiddenRounds; i++) {
  // The two windows are measured in turn, so that a busy moment of the machine does not fall on one only.
  if (i % 2) {
    blankShares.push(await busyShare(blankPageHandle));
    hiddenShares.push(await busyShare(consolePage));
  } else {
    hiddenShares.push(await busyShare(consolePage));
    blankShares.push(await busyShare(blankPageHandle));
  }
}
await consolePage.page.close();
await blankPageHandle.page.close();

const pct = (v) => (100 * v).toFixed(3);
reportColdOpen('settings console in Chromium (static server)', coldResults);
console.log(`hidden, ${hiddenRounds} interleaved rounds of ${seconds} s (share of one core on the main thread):`);
console.log(`  console on the cursor tab     ${pct(median(hiddenShares)).padStart(7)} %  (${spread(hiddenShares, pct)})`);
console.log(`  blank page                    ${pct(median(blankShares)).padStart(7)} %  (${spread(blankShares, pct)})`);
if (median(blankShares) > 0) console.log(`  ratio ${(median(hiddenShares) / median(blankShares)).toFixed(2)} x (goal <= 1.1)`);
await browser.close();
await server.close();
rmSync(extra, { recursive: true, force: true });
