#!/usr/bin/env node
// The settings console's page half in Chromium outside the shell: a cold open of settings.html up to its first
// rendered frame next to a page with the same stylesheets and no script (same run), and the main-thread time of
// a hidden console on the cursor tab (whose preview animates while shown) next to an idle blank page.
// Goals: cold open <= 2 x the stylesheet page; hidden console <= 1.1 x the blank page.
// Run: node bench/pages/settingsConsole.bench.mjs [cold opens, default 8] [seconds hidden, default 5]
import { fileURLToPath } from 'node:url';
import { readFileSync } from 'node:fs';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';

const opens = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 8;
const seconds = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 5;
const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));
const server = await startStaticServer([root]);
const browser = await launchChromium();

// The console's own <link> lines, in a page that has nothing else.
const links = readFileSync(`${root}/settings.html`, 'utf8').match(/<link rel="stylesheet"[^>]*>/g).join('\n');
const stylesOnly = `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8">${links}</head><body><div class="s-app">帕维</div></body></html>`;

// Milliseconds from navigation start to the first frame after the page says it is ready, in a fresh context.
async function coldOpen(path, ready) {
  const context = await browser.newContext({ viewport: { width: 600, height: 620 } });
  const page = await context.newPage();
  await page.route('**/bench-styles-only.html', (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: stylesOnly }));
  await page.goto(`${server.url}/${path}`, { waitUntil: 'commit' });
  await page.waitForFunction(ready, null, { timeout: 20000 });
  const ms = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(performance.now()))));
  await context.close();
  return ms;
}

const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const consoleMs = [];
const stylesMs = [];
for (let i = 0; i < opens; i++) {
  stylesMs.push(await coldOpen('bench-styles-only.html', () => document.readyState === 'complete'));
  consoleMs.push(await coldOpen('settings.html', () => Boolean(window.pawvellaSettings) && document.querySelector('.s-tab.active') !== null));
}

// Main-thread busy time over the window, with the page hidden the way a closed console window is.
async function busyShare(path, prepare, arg) {
  const page = await browser.newPage({ viewport: { width: 600, height: 620 } });
  await page.route('**/bench-blank.html', (route) => route.fulfill({ contentType: 'text/html', body: '<!DOCTYPE html><title>blank</title>' }));
  await page.goto(`${server.url}/${path}`);
  await page.evaluate(prepare, arg);
  await page.waitForTimeout(1000);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const t0 = await task();
  await page.waitForTimeout(seconds * 1000);
  const share = ((await task()) - t0) / seconds;
  await page.close();
  return share;
}
const hide = () => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  document.dispatchEvent(new Event('visibilitychange'));
};
const hidden = await busyShare('settings.html', async (hideSource) => {
  await window.pawvellaSettings.ready;
  window.pawvellaSettings.switchSettingsTab('cursor', { animate: false });
  await new Promise((r) => setTimeout(r, 500));
  (0, eval)(hideSource)();
}, hide.toString());
const blank = await busyShare('bench-blank.html', (hideSource) => (0, eval)(hideSource)(), hide.toString());

const cold = median(consoleMs);
const styles = median(stylesMs);
console.log(`settings console, ${opens} cold opens (median ms to first frame):`);
console.log(`  settings.html                 ${cold.toFixed(1).padStart(8)} ms`);
console.log(`  same stylesheets, no script   ${styles.toFixed(1).padStart(8)} ms`);
console.log(`  ratio ${(cold / styles).toFixed(2)} x (goal <= 2)`);
console.log(`hidden for ${seconds} s (share of one core on the main thread):`);
console.log(`  console on the cursor tab     ${(100 * hidden).toFixed(2).padStart(7)} %`);
console.log(`  blank page                    ${(100 * blank).toFixed(2).padStart(7)} %`);
if (blank > 0) console.log(`  ratio ${(hidden / blank).toFixed(2)} x (goal <= 1.1)`);
await browser.close();
await server.close();
