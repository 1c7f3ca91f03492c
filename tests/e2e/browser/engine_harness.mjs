// Opens the engine harness page in Chromium and collects page errors.
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));

async function startEngineHarness() {
  const server = await startStaticServer([fromRepo('tests/fixtures/pages'), fromRepo('frontend-dist')]);
  const browser = await launchChromium();
  return {
    async open() {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (err) => errors.push(err.message));
      await page.goto(`${server.url}/engine-harness.html`);
      await page.waitForFunction(() => window.harnessReady === true);
      return { page, errors };
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

export { startEngineHarness };
