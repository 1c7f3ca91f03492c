// Headless Chromium over a static server of the fixture pages and frontend-dist, for one test file.
import { before, after } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from './static-server.mjs';
import { launchChromium } from './chromium.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));

// Registers the file's before/after hooks; the answer's `server` and `browser` are set once they ran.
// With `pagesFirst`, a real page wins over a fixture page of the same name.
function useFixtureBrowser({ pagesFirst = false } = {}) {
  const env = { server: null, browser: null };
  const roots = [fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')];
  before(async () => {
    env.server = await startStaticServer(pagesFirst ? roots.reverse() : roots);
    env.browser = await launchChromium();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  return env;
}

export { useFixtureBrowser };
