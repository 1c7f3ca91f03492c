// Starts the real app on the test pages (the real pages with the fixture pages over them) with its
// DevTools port open, and opens a session on the pet window's page.
import { createServer } from 'node:net';
import { AppSandbox } from './app.mjs';
import { openPageMatching } from './cdp.mjs';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Answers {box, app, pet, port}; `box.dispose()` ends it all. `env` adds variables for the app.
async function launchPetWindow({ env = {}, timeoutMs = 30000 } = {}) {
  const box = new AppSandbox();
  try {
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

export { launchPetWindow, freePort };
