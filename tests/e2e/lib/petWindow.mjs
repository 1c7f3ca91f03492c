// Starts the real app on the test pages (the real pages with the fixture pages over them) with its
// DevTools port open, and opens a session on the pet window's page.
import { AppSandbox, freePort } from './app.mjs';
import { openPageMatching } from './cdp.mjs';

// Answers {box, app, pet, port}; `box.dispose()` ends it all. `env` adds variables for the app; `prepare(box)`
// runs before the launch.
async function launchPetWindow({ env = {}, timeoutMs = 30000, prepare = null } = {}) {
  const box = new AppSandbox();
  try {
    if (prepare) prepare(box);
    const port = await freePort();
    Object.assign(box.env, { PAWVELLA_TEST_ASSETS: 'fixtures', PAWVELLA_REMOTE_DEBUG_PORT: String(port) }, env);
    const app = box.launch();
    const pet = await openPageMatching(port, /^pawvella:\/\/localhost\/desktop\.html/, { timeoutMs, describe: () => `stderr:\n${app.stderrTail()}` });
    return { box, app, pet, port };
  } catch (error) {
    await box.dispose();
    throw error;
  }
}

// A window point on the pet's body that is no key, no head and no tail, by the page's own hit tests (the
// lowest such point), or null. With a margin, the points that far above, below and to either side are body
// too (a press there still meets the body once the pet has breathed or shifted a little).
const bodyPoint = (pet, { margin = 0 } = {}) => pet.evaluate((m) => {
  const r = window.__zorvDesktop.renderer;
  const body = (x, y) => !r.hitTestHead(x, y) && r.hitTestAnySolid(x, y) && !r.hitTestKey(x, y) && !r.hitTestTail(x, y);
  let best = null;
  for (let y = 20; y < innerHeight - 10; y += 6) {
    for (let x = 20; x < innerWidth - 20; x += 6) {
      const inside = body(x, y) && (!m || (body(x - m, y) && body(x + m, y) && body(x, y - m) && body(x, y + m)));
      if (inside && (!best || y > best.y)) best = { x, y };
    }
  }
  return best;
}, margin);

export { launchPetWindow, bodyPoint };
