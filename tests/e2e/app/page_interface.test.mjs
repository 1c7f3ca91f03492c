// The pages of the real app: served from the embedded store under the page policy, calling the back
// end and each other through the injected page interface.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { listPages } from '../lib/cdp.mjs';
import { openPages } from '../lib/app_pages.mjs';
import { startStaticServer } from '../lib/static-server.mjs';
import { waitUntil } from '../lib/wait.mjs';


test('pages in the real app', { timeout: 90000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, {
    PAWVELLA_TEST_ASSETS: 'fixtures',
    PAWVELLA_REMOTE_DEBUG_PORT: String(port),
    PAWVELLA_TEST_START_WINDOWS: 'settings,sticky-1',
  });
  // The sandbox home holds no frontend-dist: whatever loads comes from the executable.
  const app = box.launch();
  const pages = await openPages(port, ['pet', 'settings', 'sticky-1'], app);
  t.after(() => Object.values(pages).forEach((p) => p.close()));
  const { pet, settings } = pages;

  await t.test('the pet page loads over our scheme from the embedded store', async () => {
    assert.equal(pet.url, 'pawvella://localhost/desktop.html');
    const seen = await pet.evaluate(() => ({
      origin: location.origin,
      name: document.getElementById('name').textContent,
      sheet: getComputedStyle(document.getElementById('name')).color,
      policy: document.head.firstElementChild.getAttribute('http-equiv'),
    }));
    assert.deepEqual(seen, { origin: 'pawvella://localhost', name: '帕维', sheet: 'rgb(1, 2, 3)', policy: 'Content-Security-Policy' });
  });

  await t.test('the policy refuses inline scripts and applies inline styles', async () => {
    const seen = await pet.evaluate(() => ({
      module: window.__moduleRan === true,
      inlineScript: window.__inlineScriptRan === true,
      inlineHandler: window.__inlineHandlerRan === true,
      styledWidth: getComputedStyle(document.getElementById('styled')).width,
    }));
    assert.deepEqual(seen, { module: true, inlineScript: false, inlineHandler: false, styledWidth: '37px' });
  });

  await t.test('images and fetches reach only the page origin, data URLs and the product hosts', async () => {
    const foreign = await startStaticServer([fileURLToPath(new URL('../../fixtures/pages', import.meta.url))]);
    try {
      const seen = await pet.evaluate(async (base) => {
        const blocked = [];
        document.addEventListener('securitypolicyviolation', (e) => blocked.push(e.violatedDirective));
        const load = (src) => new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve('loaded');
          img.onerror = () => resolve('failed');
          img.src = src;
        });
        const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
        const blob = URL.createObjectURL(await (await fetch(dot)).blob());
        return {
          data: await load(dot),
          blob: await load(blob),
          foreignImage: await load(`${base}/x.png`),
          foreignFetch: await fetch(`${base}/desktop.html`).then(() => 'fetched', () => 'refused'),
          blocked: await new Promise((resolve) => setTimeout(() => resolve(blocked.sort()), 200)),
        };
      }, foreign.url);
      assert.deepEqual(seen, { data: 'loaded', blob: 'loaded', foreignImage: 'failed', foreignFetch: 'refused', blocked: ['connect-src', 'img-src'] });
    } finally {
      await foreign.close();
    }
  });

  await t.test('invoke answers JSON and rejects unknown names with a bare string', async () => {
    const echo = await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('test_echo', { n: 9007199254740991, s: '帕', f: 2.5 }));
    assert.deepEqual(echo, { echo: { n: 9007199254740991, s: '帕', f: 2.5 }, window: 'pet' });
    const rejected = await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('foo', {}).then(() => 'resolved', (e) => [typeof e, e]));
    assert.deepEqual(rejected, ['string', 'Command foo not found']);
    const failed = await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('test_fail', { message: '读取失败' }).catch((e) => e));
    assert.equal(failed, '读取失败');
  });

  await t.test('a page saves and loads its state through the real commands, onto disk', async () => {
    const saved = { version: 1, updatedAt: 1766300000000, revision: 3, stars: 120 };
    const answers = await pet.evaluate(async (text) => {
      const shell = window.__PAWVELLA_SHELL__;
      const save = await shell.invoke('save_shop_state', { payload: text });
      const load = await shell.invoke('load_shop_state', {});
      const refused = await shell.invoke('save_shop_state', { payload: '[1,2]' }).then(() => 'saved', (e) => e);
      const status = await shell.invoke('account_get_status', {});
      return { save, load, refused, authenticated: status.authenticated };
    }, JSON.stringify(saved));
    assert.equal(answers.save, null);
    assert.deepEqual(JSON.parse(answers.load), saved);
    assert.equal(typeof answers.refused, 'string', 'a save that is not an object is refused with a text');
    assert.notEqual(answers.refused, 'saved');
    assert.equal(answers.authenticated, false, 'a fresh data folder is signed out');
    const file = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop', 'shop_state.json');
    assert.deepEqual(JSON.parse(readFileSync(file, 'utf8')), saved);
    assert.equal(statSync(file).mode & 0o777, 0o600);
  });

  await t.test('calls made as the page starts are answered, in order, after a reload too', async () => {
    await settings.send('Page.reload');
    const answers = await waitUntil(() => settings.evaluate(() => window.__earlyAnswers ?? null).catch(() => null),
      { timeoutMs: 10000, what: 'the early calls of the reloaded settings page' });
    assert.deepEqual(answers, [1, 2, 3]);
  });

  await t.test('an event emitted in one window reaches listeners in others, with its sender', async () => {
    for (const page of Object.values(pages)) {
      await page.evaluate(() => window.__PAWVELLA_SHELL__.listen('probe-event', (e) => window.__received.push(e))
        .then((unlisten) => { window.__unlisten = unlisten; }));
    }
    await settings.evaluate(() => window.__PAWVELLA_SHELL__.emit('probe-event', { n: 1 }));
    for (const [label, page] of Object.entries(pages)) {
      const got = await waitUntil(() => page.evaluate(() => (window.__received.length ? window.__received : null)),
        { timeoutMs: 5000, what: `probe-event in ${label}` });
      assert.equal(got.length, 1, label);
      assert.deepEqual({ event: got[0].event, payload: got[0].payload, source: got[0].source }, { event: 'probe-event', payload: { n: 1 }, source: 'settings' }, label);
      assert.equal(typeof got[0].id, 'number', label);
    }
  });

  await t.test('emitTo reaches only its label, and an unlistened event reaches nobody', async () => {
    for (const page of Object.values(pages)) await page.evaluate(() => { window.__received.length = 0; });
    await pet.evaluate(() => window.__PAWVELLA_SHELL__.emitTo('sticky-1', 'probe-event', 'only you'));
    await waitUntil(() => pages['sticky-1'].evaluate(() => window.__received.length === 1), { timeoutMs: 5000, what: 'emitTo in sticky-1' });
    await pages['sticky-1'].evaluate(() => window.__unlisten());
    await pet.evaluate(() => window.__PAWVELLA_SHELL__.emit('probe-event', 'after unlisten'));
    await waitUntil(() => settings.evaluate(() => window.__received.length === 1), { timeoutMs: 5000, what: 'the broadcast in settings' });
    const counts = {};
    for (const [label, page] of Object.entries(pages)) {
      counts[label] = await page.evaluate(() => window.__received.map((e) => e.payload));
    }
    assert.deepEqual(counts, { pet: ['after unlisten'], settings: ['after unlisten'], 'sticky-1': ['only you'] });
  });

  await t.test('granted window operations work, the others are refused, and the updater extension answers', async () => {
    const seen = await pet.evaluate(async () => {
      const win = window.__PAWVELLA_SHELL__.getCurrentWindow();
      await win.setSize({ width: 400, height: 300 });
      const size = await win.innerSize();
      const refused = await win.close().then(() => 'closed', (e) => e);
      const updater = await window.__PAWVELLA_SHELL__.updater.install().then(() => 'ran', (e) => e);
      const unknown = await window.__PAWVELLA_SHELL__.invoke('plugin:window|set_title', { title: 'x' }).then(() => 'ran', (e) => e);
      await win.setSize({ width: 420, height: 330 });
      return { size, refused, updater, unknown, visible: await win.isVisible() };
    });
    assert.deepEqual(seen, {
      size: { width: 400, height: 300 },
      refused: 'shell operation window:close is not allowed for this page',
      updater: '更新安装失败：no update has been downloaded',
      unknown: 'shell operation window:set_title is not allowed for this page',
      visible: true,
    });
  });

  await t.test('a page cannot leave our origin or open windows', async () => {
    const foreign = await startStaticServer([fileURLToPath(new URL('../../fixtures/pages', import.meta.url))]);
    t.after(() => foreign.close());
    // The quick menu is built ahead of use a few seconds after start, whenever that falls.
    const pages = async () => (await listPages(port)).filter((page) => !page.url.includes('/quick-menu.html')).length;
    const before = await pages();
    await pet.evaluate(() => { window.open('pawvella://localhost/settings.html'); });
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await pages(), before, 'window.open makes no page');
    const windows = await pet.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().isVisible()
      .then(() => window.__PAWVELLA_SHELL__.invoke('plugin:window|all_windows')));
    assert.deepEqual(windows.filter((label) => label !== 'quick-menu').sort(), ['pet', 'settings', 'sticky-1'], 'nor a window');
    await pet.evaluate((url) => { location.href = url; }, `${foreign.url}/desktop.html`);
    await pet.send('Page.navigate', { url: `${foreign.url}/desktop.html` }).catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const still = await pet.evaluate(() => ({ origin: location.origin, shell: typeof window.__PAWVELLA_SHELL__ }));
    assert.deepEqual(still, { origin: 'pawvella://localhost', shell: 'object' });
  });
});
