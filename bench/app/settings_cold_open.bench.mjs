#!/usr/bin/env node
// Cold open of the settings console in the real app: the console window (opened by a second launch, as a
// user opens it) loads pawvella://localhost/settings.html from the app's page scheme, with the web view's
// cache off, up to the first frame that shows the opening tab's cards; next to it, in interleaved rounds in
// the same window, a page with the same stylesheets and no script, served by the same scheme (a test-build
// folder of extra pages). One warm-up round is dropped; the ratio is taken per round, its median reported.
// Goal: console <= 2 x the stylesheet page.
// Run: scripts/with-xvfb node bench/app/settings_cold_open.bench.mjs [rounds, default 61]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../../tests/e2e/lib/app.mjs';
import { openPageMatching } from '../../tests/e2e/lib/cdp.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { waitForWindow } from '../../tests/e2e/lib/x11.mjs';
import { consoleDrawn, consoleStarted, firstFrameProbe, reportColdOpen, stylesDrawn, stylesOnlyPage } from '../pages/lib/coldOpen.mjs';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 61;
const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));
const extra = mkdtempSync(join(tmpdir(), 'pawvella-bench-pages-'));
writeFileSync(join(extra, 'bench-styles-only.html'), stylesOnlyPage(root));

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
  page.close();
} finally {
  await box.dispose();
  rmSync(extra, { recursive: true, force: true });
}
