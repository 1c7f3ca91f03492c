#!/usr/bin/env node
// The settings console's page half in Chromium outside the shell:
// - a cold open of settings.html up to the first frame that shows the opening tab's cards, next to a page with
//   the same stylesheets and no script, in interleaved rounds (one warm-up round dropped); the ratio is taken
//   per round and its median reported with the spread;
// - the main-thread time of a hidden console on the cursor tab (whose preview animates while shown) next to an
//   idle blank page, both settled first, in interleaved rounds.
// Goals: cold open <= 2 x the stylesheet page; hidden console <= 1.1 x the blank page.
// Run: node bench/pages/settingsConsole.bench.mjs [cold rounds, default 9] [hidden rounds, default 5] [seconds a round, default 4]
import { fileURLToPath } from 'node:url';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';

const arg = (i, fallback) => (Number(process.argv[i]) > 0 ? Number(process.argv[i]) : fallback);
const coldRounds = arg(2, 9);
const hiddenRounds = arg(3, 5);
const seconds = arg(4, 4);
const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));

// The console's own stylesheet lines, in a page that has nothing else; it and the blank page are served by the
// same static server as the console, so that no page pays a different way of being served.
const links = readFileSync(`${root}/settings.html`, 'utf8').match(/<link rel="stylesheet"[^>]*>/g).join('\n');
const extra = mkdtempSync(join(tmpdir(), 'pawvella-bench-'));
writeFileSync(join(extra, 'bench-styles-only.html'),
  `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8">${links}</head><body><div class="s-app">帕维</div></body></html>`);
writeFileSync(join(extra, 'bench-blank.html'), '<!DOCTYPE html><title>blank</title>');
const server = await startStaticServer([root, extra]);
const browser = await launchChromium();

// Milliseconds from navigation start to the first frame in which `ready` holds, taken in the page by a frame
// loop that starts before any of its scripts, in a fresh context; `started` reports when the page says it is fully
// started (null when it has no such notion).
async function coldOpen(path, ready, started) {
  const context = await browser.newContext({ viewport: { width: 600, height: 620 } });
  const page = await context.newPage();
  await page.addInitScript((source) => {
    const holds = (0, eval)(source);
    const look = () => { if (holds()) window.__benchFirstFrame = performance.now(); else requestAnimationFrame(look); };
    requestAnimationFrame(look);
  }, ready.toString());
  await page.goto(`${server.url}/${path}`, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__benchFirstFrame !== undefined, null, { timeout: 20000 });
  const firstFrame = await page.evaluate(() => window.__benchFirstFrame);
  let full = null;
  if (started) {
    await page.waitForFunction(started, null, { timeout: 20000 });
    full = await page.evaluate(() => performance.now());
  }
  await context.close();
  return { firstFrame, full };
}

const sorted = (xs) => xs.slice().sort((a, b) => a - b);
const quantile = (xs, q) => { const s = sorted(xs); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };
const median = (xs) => quantile(xs, 0.5);
const spread = (xs, f = (v) => v.toFixed(1)) => `${f(quantile(xs, 0.25))}–${f(quantile(xs, 0.75))}`;

const consoleOpen = [];
const consoleFull = [];
const stylesOpen = [];
const coldRatios = [];
for (let i = 0; i <= coldRounds; i++) {
  // Alternate which page goes first, so that neither always meets a warmer machine.
  const pair = [
    () => coldOpen('bench-styles-only.html', () => document.readyState === 'complete'),
    () => coldOpen('settings.html', () => document.querySelector('.tab-panel.active .set-card') !== null, () => Boolean(window.pawvellaSettings)),
  ];
  const [a, b] = i % 2 ? [1, 0] : [0, 1];
  const results = [];
  results[a] = await pair[a]();
  results[b] = await pair[b]();
  if (i === 0) continue;  // warm-up: the browser's and the server's first loads
  stylesOpen.push(results[0].firstFrame);
  consoleOpen.push(results[1].firstFrame);
  consoleFull.push(results[1].full);
  coldRatios.push(results[1].firstFrame / results[0].firstFrame);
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
const cold = median(consoleOpen);
const styles = median(stylesOpen);
console.log(`settings console, ${coldRounds} interleaved cold opens (median ms, interquartile range):`);
console.log(`  settings.html, opening tab drawn   ${cold.toFixed(1).padStart(8)} ms  (${spread(consoleOpen)})`);
console.log(`  settings.html, fully started       ${median(consoleFull).toFixed(1).padStart(8)} ms  (${spread(consoleFull)})`);
console.log(`  same stylesheets, no script        ${styles.toFixed(1).padStart(8)} ms  (${spread(stylesOpen)})`);
console.log(`  ratio per round: median ${median(coldRatios).toFixed(2)} x (${spread(coldRatios, (v) => v.toFixed(2))}) (goal <= 2)`);
console.log(`hidden, ${hiddenRounds} interleaved rounds of ${seconds} s (share of one core on the main thread):`);
console.log(`  console on the cursor tab     ${pct(median(hiddenShares)).padStart(7)} %  (${spread(hiddenShares, pct)})`);
console.log(`  blank page                    ${pct(median(blankShares)).padStart(7)} %  (${spread(blankShares, pct)})`);
if (median(blankShares) > 0) console.log(`  ratio ${(median(hiddenShares) / median(blankShares)).toFixed(2)} x (goal <= 1.1)`);
await browser.close();
await server.close();
rmSync(extra, { recursive: true, force: true });
