// The settings console in Chromium on a scripted shell that stands in for the back end and the pet page.
import { installFakeShell } from './fakeShell.mjs';

// Opens the console once its start-up asked the pet for its state; `before(beforeArg)` runs before any page script.
async function openConsole(env, { query = '', before = null, beforeArg = undefined, viewport = { width: 600, height: 620 } } = {}) {
  const page = await env.browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (m) => { if (m.type() === 'error' && !/favicon|404/.test(m.text())) errors.push(m.text()); });
  await page.addInitScript(installFakeShell);
  if (before) await page.addInitScript(before, beforeArg);
  await page.goto(`${env.server.url}/settings.html${query}`);
  await page.waitForFunction(() => window.pawvellaSettings && window.__log.some((e) => e.emit === 'pet-action'));
  await page.evaluate(() => window.pawvellaSettings.ready);
  return { page, errors };
}

const emits = (page, name) => page.evaluate((n) => window.__log.filter((e) => e.emit === n).map((e) => e.payload), name);
const invoked = (page, name) => page.evaluate((n) => window.__log.filter((e) => e.cmd === n).map((e) => e.args), name);
const clearLog = (page) => page.evaluate(() => { window.__log.length = 0; });
const lastPatch = async (page) => (await emits(page, 'apply-config')).at(-1);

export { clearLog, emits, installFakeShell, invoked, lastPatch, openConsole };
