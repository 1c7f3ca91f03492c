// The fishing and aquarium windows in the real app under Xvfb: served from the embedded store, drawn, free
// of console errors and failed loads, casting with a held space bar, and safe with garbage in storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageOf } from '../lib/app_pages.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { xdotoolSearch } from '../lib/x11.mjs';

const run = promisify(execFile);
const OUT = fileURLToPath(new URL('../../../test-output/fishing-app/', import.meta.url));

// Reloads the page with console, exception and network logging on, and answers the problems seen.
async function reloadWatching(session, readyExpression) {
  const problems = [];
  session.on('Runtime.exceptionThrown', (p) => problems.push(`exception: ${p.exceptionDetails?.exception?.description ?? p.exceptionDetails?.text}`));
  session.on('Runtime.consoleAPICalled', (p) => { if (p.type === 'error') problems.push(`console: ${p.args?.map((a) => a.value ?? a.description).join(' ')}`); });
  session.on('Log.entryAdded', (p) => {
    // The shell inserts the content-security policy as a meta element; Chromium notes the one directive it ignores there.
    if (p.entry.level !== 'error' || p.entry.text.includes("'frame-ancestors' is ignored")) return;
    problems.push(`log: ${p.entry.text} ${p.entry.url ?? ''}`);
  });
  // Loads of the document being replaced are aborted by the reload: only the new document's count.
  const requests = new Map();
  let documentLoader = null;
  session.on('Page.frameNavigated', (p) => { if (!p.frame.parentId) documentLoader = p.frame.loaderId; });
  session.on('Network.requestWillBeSent', (p) => requests.set(p.requestId, { url: p.request.url, loader: p.loaderId }));
  session.on('Network.loadingFailed', (p) => {
    const request = requests.get(p.requestId);
    if (request && request.loader === documentLoader) problems.push(`failed load: ${p.errorText} ${request.url}`);
  });
  for (const domain of ['Runtime', 'Log', 'Network', 'Page']) await session.send(`${domain}.enable`);
  await session.send('Page.reload', { ignoreCache: true });
  await waitUntil(async () => (await session.evaluate(readyExpression).catch(() => false)) === true, { timeoutMs: 20000, intervalMs: 200, what: 'the page module' });
  return problems;
}

async function screenshot(session, name) {
  const { data } = await session.send('Page.captureScreenshot', { format: 'png' });
  mkdirSync(OUT, { recursive: true });
  writeFileSync(`${OUT}${name}.png`, Buffer.from(data, 'base64'));
}

test('the fishing and aquarium windows in the real app', { timeout: 120000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'fishing,aquarium' });
  const app = box.launch();
  const fishing = await openPageOf(port, 'fishing.html', app, { shell: false });
  const aquarium = await openPageOf(port, 'aquarium.html', app, { shell: false });
  t.after(() => { fishing.close(); aquarium.close(); });
  // The tray and the pet window open these windows; until they land, each page shows its own window.
  // The aquarium is shown only for its own checks, so that it cannot take the focus from a held key.
  const showWindow = async (page, what) => {
    // The target can be listed before the shell interface is in the document.
    await waitUntil(async () => (await page.evaluate(() => Boolean(window.__PAWVELLA_SHELL__)).catch(() => false)) === true,
      { timeoutMs: 20000, intervalMs: 100, what: `${what}: the shell interface` });
    await page.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
    await waitUntil(async () => (await page.evaluate(() => document.visibilityState)) === 'visible', { timeoutMs: 10000, intervalMs: 100, what });
  };
  await showWindow(fishing, 'the fishing window shown');

  let fishingProblems = [];
  await t.test('fishing.html loads clean and draws the lake', async () => {
    const problems = await reloadWatching(fishing, () => import('/src/fishing.js?v=1').then((m) => m.ready).then(() => true));
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(problems, []);
    fishingProblems = problems;
    const look = () => fishing.evaluate(async () => {
      const { fishingPage } = await import('/src/fishing.js?v=1');
      const c = document.getElementById('fishing-canvas');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const colours = new Set();
      for (let i = 0; i < d.length; i += 4 * 97) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      const img = [...document.images];
      return { label: window.__PAWVELLA_SHELL__.getCurrentWindow().label, colours: colours.size, phase: fishingPage.session.phase, images: img.length,
        preview: document.getElementById('fishing-root').classList.contains('preview') };
    });
    // The night theme has the fewest colours (about 35); an empty or single-fill canvas has a handful.
    // On a loaded machine the first frames can take a while after the reload.
    let seen = await look();
    await waitUntil(async () => (seen = await look()).colours > 20, { timeoutMs: 15000, intervalMs: 250, what: 'the lake drawn' }).catch(() => {});
    assert.equal(seen.label, 'fishing');
    assert.equal(seen.preview, false, 'inside the shell: the window layout');
    assert.ok(seen.colours > 20, `the lake is drawn from its sprites (${seen.colours} colours)`);
    await screenshot(fishing, 'fishing');
  });

  await t.test('garbage in the stored record gives the default record', async () => {
    // Before any cast: a line left out ends in an escape, which the pet window books and hands back to the
    // reloaded page. Here the pet window still holds the default record, and nothing is on its way to it.
    await fishing.evaluate(() => {
      localStorage.setItem('pawvella_fishing_v1', '{"speciesRecords": [1, 2], "version": "lots"');
      return true;
    });
    const problems = await reloadWatching(fishing, () => import('/src/fishing.js?v=1').then((m) => m.ready).then(() => true));
    const isDefault = () => fishing.evaluate(async () => {
      const { fishingPage } = await import('/src/fishing.js?v=1');
      const { createDefaultFishingState } = await import('/src/engine/fishingStore.js?v=1');
      return JSON.stringify(fishingPage.record) === JSON.stringify(createDefaultFishingState());
    });
    assert.equal(await isDefault(), true, 'as loaded');
    // The page then takes the pet window's record: asked for it once more, the answer is the default record
    // too (the garbage did not reach the pet window) and the page still holds it.
    await fishing.evaluate(async () => {
      const bridge = await import('/src/ui/shellBridge.js?v=16');
      // The answer to the page's own request may come in while this listener is still being set up.
      await bridge.listen('pet-state-update', (event) => {
        const fishing = (event?.payload ?? event)?.fishing;
        if (fishing !== undefined && !window.__petAnswer) window.__petAnswer = { fishing };
      });
      await bridge.emit('pet-action', { action: 'request_state' });
      return true;
    });
    const answer = await waitUntil(() => fishing.evaluate(() => window.__petAnswer ?? null), { timeoutMs: 20000, intervalMs: 200,
      what: "the pet window's state", describe: () => app.stderrTail() });
    const answered = await fishing.evaluate(async (fishingRecord) => {
      const { sanitizeFishingState, createDefaultFishingState } = await import('/src/engine/fishingStore.js?v=1');
      const isRecord = fishingRecord !== null && typeof fishingRecord === 'object' && !Array.isArray(fishingRecord);
      return isRecord && JSON.stringify(sanitizeFishingState(fishingRecord)) === JSON.stringify(createDefaultFishingState());
    }, answer.fishing);
    assert.equal(answered, true, `the pet window's record: ${JSON.stringify(answer.fishing)}`);
    assert.equal(await isDefault(), true, "after the pet window's answer");
    assert.deepEqual(problems, []);
  });

  await t.test('a held space bar casts', async () => {
    const id = (await xdotoolSearch('--name', '2D 摸鱼钓鱼')).trim().split('\n').pop();
    assert.ok(id, 'the fishing window is found');
    await run('xdotool', ['windowactivate', '--sync', id]).catch(() => run('xdotool', ['windowfocus', '--sync', id]));
    const phase = () => fishing.evaluate(async () => (await import('/src/fishing.js?v=1')).session.phase);
    await run('xdotool', ['keydown', '--window', id, 'space']);
    await waitUntil(async () => (await phase()) === 'charging', { timeoutMs: 10000, what: 'the cast charging while space is held', describe: phase });
    await new Promise((r) => setTimeout(r, 500));  // held for half a second, as a hand holds it
    await run('xdotool', ['keyup', '--window', id, 'space']);
    await waitUntil(async () => ['casting', 'waiting'].includes(await phase()), { timeoutMs: 10000, what: 'the cast after the release', describe: phase });
    await screenshot(fishing, 'fishing-cast');
  });

  await t.test('aquarium.html: every tab loads clean and draws', async () => {
    await showWindow(aquarium, 'the aquarium window shown');
    const problems = await reloadWatching(aquarium, () => import('/src/aquarium.js?v=1').then((m) => m.ready).then(() => true));
    for (const tab of ['tank', 'dex', 'ach', 'workshop']) {
      await aquarium.evaluate(async (name) => { (await import('/src/aquarium.js?v=1')).aquariumPage.switchTab(name); return true; }, tab);
      // Drawn on the page's own frames: looked at until drawn (a busy machine draws late), at most 15 s.
      const look = () => aquarium.evaluate(async (name) => {
        const sel = name === 'tank' ? '#tank-canvas' : name === 'workshop' ? '.ws-stage-canvas' : null;
        const panel = document.getElementById(`panel-${name}`);
        if (!sel) return { visible: !panel.hidden, nodes: panel.querySelectorAll('*').length };
        const c = document.querySelector(sel);
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const colours = new Set();
        for (let i = 0; i < d.length; i += 4 * 97) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        return { visible: !panel.hidden, colours: colours.size };
      }, tab);
      let drawn = await look();
      await waitUntil(async () => {
        drawn = await look();
        return 'colours' in drawn ? drawn.colours > 10 : drawn.nodes > 20;
      }, { timeoutMs: 15000, what: `the ${tab} tab drawn` }).catch(() => {});
      assert.equal(drawn.visible, true, tab);
      if ('colours' in drawn) assert.ok(drawn.colours > 10, `${tab} canvas drawn (${drawn.colours})`);
      else assert.ok(drawn.nodes > 20, `${tab} rendered`);
      await screenshot(aquarium, `aquarium-${tab}`);
    }
    assert.deepEqual(problems, []);
  });

  await t.test('a command that is refused leaves the page running quietly', async () => {
    // The cast above asked for haptics; whatever the command answers, the page reports nothing.
    assert.deepEqual(fishingProblems, []);
    assert.equal(await fishing.evaluate(async () => (await import('/src/fishing.js?v=1')).session.phase !== undefined), true);
  });

  await t.test('Esc with nothing open closes the game window', async () => {
    // The close command closes the window; where it is refused the page closes its own window instead.
    const visible = async () => (await xdotoolSearch('--onlyvisible', '--name', '2D 摸鱼钓鱼')).trim();
    assert.ok(await visible(), 'the fishing window is showing');
    // The key goes to the page itself: under load the X focus can be elsewhere for a moment.
    const key = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 };
    // The close command ends the page, and with it this session: that can come before the answer to either
    // key event. Whether the key closed the window is read from the window list; the app and its other
    // pages live on.
    const pageGone = (err) => {
      if (!err.message.startsWith('the page session closed')) throw err;
    };
    await fishing.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key }).catch(pageGone);
    await fishing.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key }).catch(pageGone);
    await waitUntil(async () => (await visible()) === '', { timeoutMs: 10000, intervalMs: 200, what: 'the fishing window gone', describe: () => app.stderrTail() });
    const aquariumAnswers = await aquarium.evaluate(() => document.readyState === 'complete').catch((err) => err.message);
    assert.equal(aquariumAnswers, true, `the aquarium page answers: ${app.stderrTail()}`);
    assert.equal(app.running, true, `the app runs on: ${app.stderrTail()}`);
  });

});
