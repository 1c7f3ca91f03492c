// The settings console of a running app: opened the way a user opens it again, by a second launch.
import assert from 'node:assert/strict';
import { listPages, PageSession } from './cdp.mjs';
import { waitUntil } from './wait.mjs';
import { waitForWindow } from './x11.mjs';

const PET_TITLE = '帕维';
const CONSOLE_TITLE = '帕维 · 桌面控制台';

// Opens the console of the running `app` with a second launch of `box`: {win, page}, once the console shows
// `ready` (a selector).
async function openConsoleOf(box, app, port, { describe = () => `stderr:\n${app.stderrTail()}`, ready = '.s-tab.active' } = {}) {
  const second = box.launch();
  assert.deepEqual(await second.waitForExit(5000), { code: 0, signal: null });
  const win = await waitForWindow({ title: CONSOLE_TITLE, pid: app.pid, timeoutMs: 20000, describe });
  const page = await waitUntil(async () => {
    const target = (await listPages(port)).find((p) => /\/settings\.html/.test(p.url));
    if (!target) return null;
    const session = await PageSession.open(target);
    const shown = await session.evaluate((sel) => Boolean(window.pawvellaSettings && document.querySelector(sel)), ready).catch(() => false);
    if (shown) return session;
    session.close();
    return null;
  }, { timeoutMs: 20000, intervalMs: 200, what: 'the settings page', describe });
  return { win, page };
}

// Starts the app of `box`, opens the console with a second launch and answers the console's page session.
async function openConsole(box, port) {
  const app = box.launch();
  const describe = () => `stderr:\n${app.stderrTail()}`;
  await waitForWindow({ title: PET_TITLE, pid: app.pid, timeoutMs: 30000, describe });
  const { page } = await openConsoleOf(box, app, port, { describe });
  return { app, page, describe };
}

// The pet page's session once its renderer is up.
async function openPetPage(port, describe) {
  return waitUntil(async () => {
    const target = (await listPages(port)).find((p) => /\/desktop\.html/.test(p.url));
    if (!target) return null;
    const session = await PageSession.open(target);
    const ready = await session.evaluate(() => Boolean(window.__zorvDesktop?.booted)).catch(() => false);
    if (ready) return session;
    session.close();
    return null;
  }, { timeoutMs: 30000, intervalMs: 200, what: 'the pet page', describe });
}

// Until the pet page answers the console's state request (it does once it applies settings); presses sent
// before that reach nobody.
async function waitForPetAnswer(page, describe) {
  await page.evaluate(() => window.__PAWVELLA_SHELL__.listen('pet-state-update', () => { window.__petAnswered = true; }));
  await waitUntil(() => page.evaluate(async () => {
    window.pawvellaSettings.sendPetAction('request_state');
    await new Promise((r) => setTimeout(r, 300));
    return window.__petAnswered === true;
  }), { timeoutMs: 30000, intervalMs: 100, what: 'the pet page answering request_state', describe });
}

export { CONSOLE_TITLE, openConsole, openConsoleOf, openPetPage, waitForPetAnswer };
