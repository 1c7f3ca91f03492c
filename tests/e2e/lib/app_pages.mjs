// The pages of a running app over its remote-debugging port: a session per window label once each
// page has run its module.
import { freePort } from './app.mjs';
import { listPages, openPageMatching, PageSession } from './cdp.mjs';
import { waitUntil } from './wait.mjs';

const STARTUP_MS = 30000;

// Waits for a page of each label to have run its module, and opens a session on each.
async function openPages(port, labels, app) {
  const sessions = {};
  await waitUntil(async () => {
    for (const target of await listPages(port)) {
      if (Object.values(sessions).some((s) => s.url === target.url)) continue;
      const session = await PageSession.open(target);
      const state = await session.evaluate(() => ({
        ready: window.__probeReady === true,
        label: window.__PAWVELLA_SHELL__?.getCurrentWindow().label,
      })).catch(() => ({}));
      if (state.ready && labels.includes(state.label)) sessions[state.label] = session;
      else session.close();
    }
    return labels.every((l) => sessions[l]);
  }, { timeoutMs: STARTUP_MS, intervalMs: 200, what: `the pages of ${labels.join(', ')}`, describe: () => `stderr:\n${app.stderrTail()}` });
  return sessions;
}

// A session on the page of `file` (as "fishing.html") once it is listed; with `shell`, once the shell
// interface is there; with `entry` (a module path), once that module's `ready` has settled.
async function openPageOf(port, file, app, { shell = true, entry = null, timeoutMs = 40000 } = {}) {
  let session = null;
  await waitUntil(async () => {
    const target = (await listPages(port)).find((t) => t.url === `pawvella://localhost/${file}`);
    if (target) session = await PageSession.open(target);
    return Boolean(session);
  }, { timeoutMs, intervalMs: 200, what: file, describe: () => app.stderrTail() });
  if (!shell && !entry) return session;
  await waitUntil(async () => (await session.evaluate(async (url) => {
    if (!window.__PAWVELLA_SHELL__) return false;
    if (url) await (await import(url)).ready;
    return true;
  }, entry).catch(() => false)) === true, { timeoutMs, intervalMs: 200, what: `${file}: the page started` });
  return session;
}

// Launches the app of `box` with its real pet page and waits for the page to boot; the page's session
// closes when the test ends.
async function launchBootedPet(t, box) {
  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  const app = box.launch();
  const describe = () => `stderr:\n${app.stderrTail(40)}`;
  const pet = await openPageMatching(port, /\/desktop\.html/, { timeoutMs: 40000, describe });
  t.after(() => pet.close());
  await waitUntil(() => pet.evaluate(() => !!window.__zorvDesktop?.booted).catch(() => false), { timeoutMs: 40000, what: 'the pet page booted', describe });
  return { app, port, pet, describe };
}

export { STARTUP_MS, launchBootedPet, openPageOf, openPages };
