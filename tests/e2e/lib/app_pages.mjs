// The pages of a running app over its remote-debugging port: a session per window label once each
// page has run its module.
import { listPages, PageSession } from './cdp.mjs';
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

export { STARTUP_MS, openPages };
