// The desktop page guard on each of the thirteen pages, in Debian's Chromium with a stand-in shell: a right
// click keeps the browser's menu only inside a text field, and the debugging shortcuts are swallowed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { installFakeShell } from '../lib/fakeShell.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const PAGES = readdirSync(fromRepo('frontend-dist')).filter((f) => f.endsWith('.html')).sort();
let server;
let browser;
before(async () => {
  server = await startStaticServer([fromRepo('frontend-dist')]);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Element (made inside a fresh host on the page) -> whether a right click on it is cancelled.
const TARGETS = {
  '<div>plain text</div>': true,
  '<input type="text">': false,
  '<input>': false,
  '<input type="search">': false,
  '<input type="checkbox">': true,
  '<input type="range">': true,
  '<input type="text" disabled>': true,
  '<textarea></textarea>': false,
  '<textarea disabled></textarea>': true,
  '<div contenteditable=""><b>rich</b> text</div>': false,
  '<div contenteditable="false">fixed</div>': true,
  '<button>press</button>': true,
};
// Pages whose own handler takes every right click (the pet's quick menu; the quick menu itself).
const OWN_MENU = new Set(['desktop.html', 'quick-menu.html']);
// Key press -> whether it is swallowed.
const KEYS = [
  [{ key: 'F12' }, true],
  [{ key: 'I', code: 'KeyI', ctrlKey: true, shiftKey: true }, true],
  [{ key: 'u', code: 'KeyU', ctrlKey: true }, true],
  [{ key: 'U', code: 'KeyU', ctrlKey: true, shiftKey: true }, false],
  [{ key: 'c', code: 'KeyC', ctrlKey: true }, false],
];

test('every page installs the guard inside the shell', { timeout: 120000 }, async () => {
  assert.equal(PAGES.length, 13, PAGES.join(' '));
  for (const file of PAGES) {
    const page = await browser.newPage({ viewport: { width: 600, height: 500 } });
    try {
      await page.addInitScript(installFakeShell, { label: 'guard-probe' });
      await page.goto(`${server.url}/${file}`, { waitUntil: 'load' });
      const seen = await page.evaluate(([targets, keys]) => {
        // The guard installs itself as it loads.
        const loaded = performance.getEntriesByType('resource').some((e) => new URL(e.name).pathname === '/src/ui/desktopHardening.js');
        const host = document.createElement('div');
        document.body.append(host);
        const menus = {};
        for (const html of Object.keys(targets)) {
          host.innerHTML = html;
          // The deepest node: the text inside a rich field stands for a click on its words.
          let at = host.firstElementChild;
          while (at.firstChild) at = at.firstChild;
          const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
          at.dispatchEvent(event);
          menus[html] = event.defaultPrevented;
        }
        host.remove();
        const swallowed = keys.map(([init]) => {
          const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
          document.body.dispatchEvent(event);
          return event.defaultPrevented;
        });
        return { loaded, menus, swallowed };
      }, [TARGETS, KEYS]);
      assert.equal(seen.loaded, true, `${file}: the guard is loaded`);
      const want = OWN_MENU.has(file) ? Object.fromEntries(Object.keys(TARGETS).map((k) => [k, true])) : TARGETS;
      assert.deepEqual(seen.menus, want, `${file}: right clicks cancelled`);
      assert.deepEqual(seen.swallowed, KEYS.map(([, want]) => want), `${file}: keys swallowed`);
    } finally {
      await page.close();
    }
  }
});

test('outside the shell the page keeps the browser\'s menu everywhere', async () => {
  const page = await browser.newPage();
  try {
    await page.goto(`${server.url}/notes.html`, { waitUntil: 'load' });
    const cancelled = await page.evaluate(() => {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(cancelled, false);
  } finally {
    await page.close();
  }
});
