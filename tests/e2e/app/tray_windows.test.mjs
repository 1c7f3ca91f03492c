// The tray icon in a real tray host, the quick menu beside the pet, the native fall-back menu and the
// secondary windows' openers, in the real app under Xvfb, openbox and trayer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, geometry, mappedPopups } from '../lib/x11.mjs';
import { launchPet, xdotool, sleep } from '../lib/pet-app.mjs';
import { screenshotRoot, screenshotWindow } from '../lib/screenshot.mjs';
import { treePids } from '../lib/proc_tree.mjs';
import { startHelper } from '../lib/children.mjs';
import { startTrayer, trayIcon, tree } from '../lib/tray.mjs';

const run = promisify(execFile);

async function pageUrls(port) {
  return (await listPages(port)).map((p) => p.url);
}

async function mapState(id) {
  const out = (await run('xwininfo', ['-id', String(id)], { timeout: 5000 })).stdout;
  return /Map State:\s*(\w+)/.exec(out)?.[1];
}

test('tray, quick menu and secondary windows', { timeout: 240000 }, async (t) => {
  await startTrayer(t);
  // Under Xvfb only Qt Quick's software backend leaves the web views' pixels in their X windows, where
  // the screenshots read them; the GL path leaves a transparent window's pixels empty.
  const pet = await launchPet(t, { prepare: (box) => { box.env.QT_QUICK_BACKEND = 'software'; } });
  assert.match(pet.page.url, /desktop\.html/);
  const port = Number(pet.box.env.PAWVELLA_REMOTE_DEBUG_PORT);
  await pet.page.evaluate(() => {
    for (const name of ['app-will-quit', 'secondary-windows-changed', 'pet-action']) {
      window.__PAWVELLA_SHELL__.listen(name, (e) => {
        window.__events.push({ name, payload: e.payload });
        // A second quit while the first runs changes nothing.
        if (name === 'app-will-quit') window.__PAWVELLA_SHELL__.invoke('quick_menu_action', { actionId: 'quit', closeAfter: false });
      });
    }
  });

  await t.test('each opener builds its page address and is announced', async () => {
    assert.deepEqual(await pet.invoke('quick_menu_action', { actionId: 'open_custom_skins', closeAfter: false }), { ok: true, value: null });
    await waitUntil(async () => (await pageUrls(port)).some((u) => u.endsWith('/settings.html?app=2.0.0&sheet=skins')),
      { timeoutMs: 10000, what: 'settings.html?app=2.0.0&sheet=skins', describe: async () => (await pageUrls(port)).join('\n') });
    await waitForWindow({ title: '帕维 · 桌面控制台', pid: pet.app.pid, timeoutMs: 10000 });
    assert.deepEqual(await pet.invoke('open_aquarium_window', { tab: ' dex ' }), { ok: true, value: null });
    await waitUntil(async () => (await pageUrls(port)).some((u) => u.endsWith('/aquarium.html?app=2.0.0&tab=dex')),
      { timeoutMs: 10000, what: 'aquarium.html?app=2.0.0&tab=dex', describe: async () => (await pageUrls(port)).join('\n') });
    const state = await pet.invoke('get_secondary_windows_state');
    assert.deepEqual(Object.keys(state.value), ['settings', 'shop', 'fishing', 'restaurant', 'rhythm', 'aquarium', 'notes', 'recap', 'fileShelf']);
    assert.equal(state.value.settings, true);
    assert.equal(state.value.aquarium, true);
    const announced = await pet.events('secondary-windows-changed');
    assert.equal(announced.at(-1).payload.aquarium, true);
  });

  await t.test('the tray icon sits in trayer and its menu finds the pet and opens the settings', async () => {
    const icon = await waitUntil(trayIcon, { timeoutMs: 5000, what: 'the tray icon in trayer', describe: tree });
    // The quick menu is pre-built hidden 2.5 s after start.
    await waitUntil(async () => (await pageUrls(port)).some((u) => u.includes('/quick-menu.html?app=2.0.0')),
      { timeoutMs: 10000, what: 'the pre-built quick menu' });
    const pick = async (keys, button = 1) => {
      await xdotool('mousemove', icon.x + Math.floor(icon.w / 2), icon.y + Math.floor(icon.h / 2));
      await sleep(100);
      await xdotool('click', button);
      await waitUntil(async () => (await mappedPopups()).length > 0, { timeoutMs: 3000, what: `the tray menu popped up (button ${button})`, describe: tree });
      await xdotool('key', ...keys);
      await waitUntil(async () => (await mappedPopups()).length === 0, { timeoutMs: 3000, what: 'the tray menu closed' });
    };
    // 找回 / 显示桌宠 runs the pet rescue.
    const rescues = (await pet.events('pet-rescue')).length;
    await pick(['Down', 'Return']);
    const [rescue] = await waitUntil(async () => {
      const list = (await pet.events('pet-rescue')).slice(rescues);
      return list.length > 0 && list;
    }, { timeoutMs: 5000, what: 'the pet rescue' });
    assert.equal(rescue.payload.forceReset, false);
    assert.equal((await pet.geometry()).mapState, 'IsViewable');
    // 打开设置… maps the console.
    await xdotool('windowminimize', await waitForWindow({ title: '帕维 · 桌面控制台', pid: pet.app.pid, timeoutMs: 3000 }));
    await pick(['Down', 'Down', 'Return'], 3);
    const settings = await waitForWindow({ title: '帕维 · 桌面控制台', pid: pet.app.pid, timeoutMs: 5000 });
    await waitUntil(async () => (await mapState(settings)) === 'IsViewable', { timeoutMs: 5000, what: 'the settings window shown' });
  });

  await t.test('a minigame stands in the pet\'s place and gives it back', async () => {
    const home = await pet.geometry();
    const layout = await pet.invoke('open_fishing_overlay');
    assert.equal(layout.ok, true);
    assert.deepEqual(Object.keys(layout.value), ['x', 'y', 'logicalW', 'logicalH', 'side']);
    assert.equal(layout.value.side, 'inplace');
    assert.equal(layout.value.y, home.y + home.height - 310);
    await waitUntil(async () => (await pet.geometry()).mapState !== 'IsViewable', { timeoutMs: 3000, what: 'the pet hidden' });
    assert.ok((await pageUrls(port)).some((u) => u.endsWith('/fishing.html?app=2.0.0')));
    assert.deepEqual(await pet.invoke('toggle_fishing_overlay'), { ok: true, value: false });
    await waitUntil(async () => (await pet.geometry()).mapState === 'IsViewable', { timeoutMs: 3000, what: 'the pet back' });
  });

  await t.test('a right click opens the quick menu beside the pet, and focus loss hides it', async () => {
    const g = await pet.geometry();
    await xdotool('mousemove', g.x + 210, g.y + 165);
    assert.deepEqual(await pet.invoke('show_pet_context_menu', { snapshot: { stars: 268 } }), { ok: true, value: null });
    const menu = await waitForWindow({ title: '帕维 · 快捷菜单', pid: pet.app.pid, timeoutMs: 10000 });
    const placed = await waitUntil(async () => {
      const m = await geometry(menu);
      return (await mapState(menu)) === 'IsViewable' && m.width === 336 && m;
    }, { timeoutMs: 5000, what: 'the quick menu shown' });
    // The body box starts at x + floor(0.14 × 420); the menu sits left of it, 2 px from it.
    const boxLeft = g.x + Math.floor(0.14 * 420);
    assert.equal(placed.x + placed.width, boxLeft + 10 - 12, `${JSON.stringify(placed)} ${pet.describe()}`);
    assert.ok(placed.y >= 0 && placed.y + placed.height <= 800, JSON.stringify(placed));
    const target = (await listPages(port)).find((p) => p.url.includes('/quick-menu.html?app=2.0.0'));
    assert.ok(target, 'the quick-menu page');
    const qm = await PageSession.open(target);
    t.after(() => qm.close());
    await waitUntil(async () => (await qm.evaluate(() => document.getElementById('qm-shop-label')?.textContent)) === '268 商店',
      { timeoutMs: 5000, what: 'the snapshot on the card' });
    // The page asked for its height: the card fits the window inside its 10 px margin.
    const fit = await waitUntil(async () => {
      const f = await qm.evaluate(() => {
        const card = document.getElementById('qm-card').getBoundingClientRect();
        const nap = document.getElementById('qm-tile-nap').getBoundingClientRect();
        return { inner: innerHeight, bottom: card.bottom, napX: nap.x + nap.width / 2, napY: nap.y + nap.height / 2 };
      });
      const m = await geometry(menu);
      return f.bottom + 10 === f.inner && m.height === f.inner && { ...f, ...m };
    }, { timeoutMs: 5000, what: 'the menu fitted to its card', describe: async () => JSON.stringify(await geometry(menu)) });
    assert.ok(fit.height > 436 && fit.height <= 680 && fit.y + fit.height <= 800, JSON.stringify(fit));
    // A real click on the nap tile: the pet is asked, the tile shows it at once, the menu stays.
    const actions = (await pet.events('pet-action')).length;
    await xdotool('mousemove', Math.round(fit.x + fit.napX), Math.round(fit.y + fit.napY));
    await xdotool('click', 1);
    const [asked] = await waitUntil(async () => {
      const list = (await pet.events('pet-action')).slice(actions);
      return list.length > 0 && list;
    }, { timeoutMs: 3000, what: 'the pet asked to nap' });
    assert.deepEqual(asked.payload, { action: 'toggle_sleep' });
    assert.equal(await qm.evaluate(() => document.querySelector('#qm-tile-nap .tile-label').textContent), '唤醒');
    assert.equal(await mapState(menu), 'IsViewable', 'a staying control keeps the menu');
    await sleep(500);
    const shots = [await screenshotRoot(join(tmpdir(), 'pawvella-quick-menu-screen.png')),
      await screenshotWindow(menu, join(tmpdir(), 'pawvella-quick-menu.png'))];
    t.diagnostic(`screenshots: ${shots.join(', ')}; menu ${JSON.stringify(fit)}, pet ${JSON.stringify(g)}`);

    await sleep(300);
    const other = await startHelper(t, 'xmessage', ['-name', 'pawvella-other', '-title', 'pawvella-other', 'other']);
    const id = await waitForWindow({ title: 'pawvella-other', timeoutMs: 5000 });
    await xdotool('windowactivate', '--sync', id);
    await waitUntil(async () => (await mapState(menu)) !== 'IsViewable', { timeoutMs: 3000, what: 'the quick menu hidden on focus loss' });
    other.kill('SIGTERM');
    await waitUntil(async () => !(await tree()).includes('"pawvella-other"'), { timeoutMs: 3000, what: 'the other window gone' });
  });


  await t.test('退出帕维 in the tray menu quits once with exit code 0', async () => {
    const icon = await waitUntil(trayIcon, { timeoutMs: 5000, what: 'the tray icon in trayer', describe: tree });
    const pick = async (keys, button = 1) => {
      await xdotool('mousemove', icon.x + Math.floor(icon.w / 2), icon.y + Math.floor(icon.h / 2));
      await sleep(100);
      await xdotool('click', button);
      await waitUntil(async () => (await mappedPopups()).length > 0, { timeoutMs: 3000, what: `the tray menu popped up (button ${button})`, describe: tree });
      await xdotool('key', ...keys);
      await waitUntil(async () => (await mappedPopups()).length === 0, { timeoutMs: 3000, what: 'the tray menu closed' });
    };
    // 退出帕维: one app-will-quit, exit 0.
    await pick(['Up', 'Return']);
    const quits = await waitUntil(async () => {
      const list = await pet.events('app-will-quit').catch(() => null);
      return list && list.length > 0 && list;
    }, { timeoutMs: 2000, intervalMs: 10, what: 'app-will-quit' });
    await sleep(40);
    assert.equal((await pet.events('app-will-quit').catch(() => quits)).length, 1);
    const status = await pet.app.waitForExit(10000);
    assert.deepEqual(status, { code: 0, signal: null }, pet.describe());
  });
});

test('a quick menu that cannot be built falls back to a native menu', { timeout: 120000 }, async (t) => {
  const pet = await launchPet(t, { prepare: (box) => { box.env.PAWVELLA_TEST_FAIL_WINDOWS = 'quick-menu'; } });
  const g = await pet.geometry();
  await xdotool('mousemove', g.x + 210, g.y + 165);
  assert.deepEqual(await pet.invoke('show_pet_context_menu', { snapshot: { mode: 'sleepy' } }), { ok: true, value: null });
  await pet.app.waitForStderrLine('[Pawvella] Failed to open custom quick-menu window, falling back to native menu: ' +
    'test build: the quick-menu window is refused', 5000);
  await waitUntil(async () => (await mappedPopups()).length === 1, { timeoutMs: 3000, what: 'the native menu popped up' });
  // A second right click while it is up adds no menu.
  await pet.invoke('show_pet_context_menu', { snapshot: {} });
  assert.equal((await mappedPopups()).length, 1);
  await xdotool('key', 'Escape');
  await waitUntil(async () => (await mappedPopups()).length === 0, { timeoutMs: 3000, what: 'the native menu closed' });
});

test('a quick menu left unused for its idle time lets its page process go and loads it on the next open', { timeout: 120000 }, async (t) => {
  const pet = await launchPet(t, { prepare: (box) => { box.env.PAWVELLA_TEST_QUICK_MENU_RECLAIM_SECONDS = '20'; } });
  const port = Number(pet.box.env.PAWVELLA_REMOTE_DEBUG_PORT);
  const menuTarget = () => waitUntil(async () => (await listPages(port)).find((p) => p.url.includes('/quick-menu.html?app=2.0.0')),
    { timeoutMs: 10000, what: 'the quick-menu page' });
  const processes = () => treePids(pet.app.pid).length;
  // The pre-built page, marked so that a page loaded again shows.
  const before = await PageSession.open(await menuTarget());
  await waitUntil(() => before.evaluate(() => !!window.__PAWVELLA_SHELL__), { timeoutMs: 5000, what: 'the menu page started' });
  await before.evaluate(() => { window.__prebuilt = true; return true; });
  before.close();
  const built = processes();
  await waitUntil(() => processes() === built - 1, { timeoutMs: 30000, intervalMs: 250, what: 'the menu page process ended',
    describe: () => `${processes()} processes, ${built} before; ${pet.describe()}` });

  const g = await pet.geometry();
  await xdotool('mousemove', g.x + 210, g.y + 165);
  assert.deepEqual(await pet.invoke('show_pet_context_menu', { snapshot: { stars: 31 } }), { ok: true, value: null });
  const menu = await waitForWindow({ title: '帕维 · 快捷菜单', pid: pet.app.pid, timeoutMs: 10000 });
  await waitUntil(async () => (await mapState(menu)) === 'IsViewable', { timeoutMs: 5000, what: 'the quick menu shown' });
  const qm = await PageSession.open(await menuTarget());
  t.after(() => qm.close());
  await waitUntil(async () => (await qm.evaluate(() => document.getElementById('qm-shop-label')?.textContent)) === '31 商店',
    { timeoutMs: 5000, what: 'the snapshot on the card loaded again' });
  assert.equal(await qm.evaluate(() => window.__prebuilt === true), false, 'the page was loaded again');
  assert.equal(processes(), built, 'its page process is back');
});
