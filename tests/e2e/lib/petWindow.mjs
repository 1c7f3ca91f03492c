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

export { launchPetWindow };
