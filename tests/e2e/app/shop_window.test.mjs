// The shop window in the real app under Xvfb: stars earned by typing into another program, a hair clip bought
// with clicks in the shop window, kept across a restart and synced to the account on the loopback server;
// two windows redeeming one item at once; a kill right after an answer; minimising, then closing the shop
// during a try-on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { startFocusKeeper, startKeySink, waitForWindow } from '../lib/x11.mjs';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { cloudSummary, signIn } from '../lib/sync-devices.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';
import { waitForShopFirstState } from '../lib/shopPage.mjs';

const run = promisify(execFile);
const DATA = ['.local', 'share', 'com.pawvella.desktop'];
const SHOP_TITLE = '帕维 · 装扮商店';
const shots = join(ARTIFACT_ROOT, 'shop-app');
mkdirSync(shots, { recursive: true });

// Lines the web engine printed for a page's console, less the shell's own notice.
// The web engine's own notices are not the pages' errors: a meta CSP's ignored directive, a known engine
// warning, and the size observer's report that it kept notifications for the next frame.
const ENGINE_NOTICES = ["'frame-ancestors' is ignored", 'crbug/1173575', 'ResizeObserver loop limit exceeded'];
const consoleLines = (app) => app.stderrLines.filter((l) => l.startsWith('js:') && !ENGINE_NOTICES.some((n) => l.includes(n)));

async function pageBy(port, file, app) {
  return waitUntil(async () => {
    const target = (await listPages(port)).find((p) => p.url.startsWith(`pawvella://localhost/${file}`));
    if (!target) return null;
    const session = await PageSession.open(target);
    const ok = await session.evaluate(() => Boolean(window.__PAWVELLA_SHELL__)).catch(() => false);
    if (ok) return session;
    session.close();
    return null;
  }, { timeoutMs: 40000, intervalMs: 250, what: file, describe: () => app.stderrTail() });
}

// One app in its own home: the pet window and the settings console, the shop state seeded before start.
async function startApp(t, { env = {}, shop = null, box = new AppSandbox(), name = 'm' } = {}) {
  t.after(() => box.dispose());
  const data = join(box.home, ...DATA);
  mkdirSync(data, { recursive: true });
  if (shop) writeFileSync(join(data, 'shop_state.json'), JSON.stringify(shop));
  const machineId = join(box.home, 'machine-id');
  writeFileSync(machineId, `${name.repeat(32).slice(0, 32)}\n`);
  const port = await freePort();
  Object.assign(box.env, env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'settings', PAWVELLA_TEST_MACHINE_ID_FILE: machineId });
  const device = { box, data, port, name };
  await launch(t, device);
  device.file = (f) => JSON.parse(readFileSync(join(data, f), 'utf8'));
  device.invoke = (cmd, args = {}) => device.settings.evaluate(async ([c, a]) => {
    try {
      return { ok: await window.__PAWVELLA_SHELL__.invoke(c, a) };
    } catch (error) {
      return { error: String(error?.message ?? error) };
    }
  }, [cmd, args]);
  return device;
}

async function launch(t, device) {
  device.app = device.box.launch();
  device.pet = await pageBy(device.port, 'desktop.html', device.app);
  t.after(() => device.pet.close());
  await waitUntil(() => device.pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.booted && window.__zorvDesktop.renderer)),
    { timeoutMs: 30000, what: 'the pet page to boot', describe: () => device.app.stderrTail() });
  device.settings = await pageBy(device.port, 'settings.html', device.app);
  t.after(() => device.settings.close());
}

// Opens the shop the user's way and waits for its page to start.
async function openShop(t, device) {
  const opened = await device.invoke('open_shop_window');
  assert.equal(opened.error, undefined, JSON.stringify(opened));
  const shop = await pageBy(device.port, 'shop.html', device.app);
  t.after(() => shop.close());
  await waitForShopFirstState(shop);
  return shop;
}

// A click where the user would click: the element's middle, through the page's input, once it is drawn and
// has stopped moving (shelves below the first screen are filled after the first frame, and a scroll fills
// the rest, which moves what lies below).
async function click(session, selector) {
  const spot = () => session.evaluate((sel) => new Promise((resolve) => {
    const el = document.querySelector(sel);
    if (!el) { resolve(null); return; }
    el.scrollIntoView({ block: 'center' });
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const r = el.getBoundingClientRect();
      resolve({ x: r.left + r.width / 2, y: r.top + r.height / 2 });
    }));
  }), selector);
  let at = null;
  let last = null;
  const until = Date.now() + pacedMs(10000);
  while (Date.now() < until) {
    at = await spot();
    if (at && last && at.x === last.x && at.y === last.y) break;
    last = at;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(at, `nothing to click at ${selector}`);
  await session.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: at.x, y: at.y });
  await session.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: at.x, y: at.y, button: 'left', clickCount: 1 });
  await session.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: at.x, y: at.y, button: 'left', clickCount: 1 });
}

const text = (session, selector) => session.evaluate((sel) => document.querySelector(sel)?.textContent ?? null, selector);
const petShop = (device) => device.pet.evaluate(() => ({ ...window.__zorvDesktop.shop }));
// What the pet wears: its configuration's outfit, and what its renderer draws.
const worn = (device, key) => device.pet.evaluate((k) => window.__zorvDesktop.settings[k] ?? null, key);
const drawn = (device, key) => device.pet.evaluate((k) => window.__zorvDesktop.renderer.active.config[k] ?? null, key);
const HEAD_CARD = '.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]';

test('typed stars buy a hair clip in the shop window; it is worn, kept across a restart and synced to the account', { timeout: 420000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const device = await startApp(t, { env: server.appEnv(), shop: { version: 3, stars: 29, lifetimeStars: 29, unlockedIds: [], updatedAt: 1 } });
  await signIn(device);
  assert.ok((await device.invoke('account_sync_now')).ok, 'a first sync');
  assert.equal((await cloudSummary(server)).stars, 29, 'the account holds the seeded stars');
  assert.equal((await petShop(device)).stars, 29);

  const sink = await startKeySink();
  t.after(() => sink.stop());
  const before = (await petShop(device)).lifetimeKeystrokes;
  await run('xdotool', ['type', '--delay', '25', 'a'.repeat(100)], { timeout: 30000 });
  await waitUntil(async () => (await petShop(device)).lifetimeKeystrokes >= before + 100, { timeoutMs: 15000, what: '100 keystrokes booked' });
  const earned = await petShop(device);
  assert.deepEqual([earned.lifetimeKeystrokes - before, earned.stars], [100, 30], '100 keys typed make the 30th star');
  sink.stop();

  const shop = await openShop(t, device);
  await waitUntil(async () => (await text(shop, '#star-dock-count')) === '30', { timeoutMs: 10000, what: 'the shop shows 30 stars' });
  await click(shop, HEAD_CARD);
  await waitUntil(async () => (await text(shop, '#spot-cta-btn')) === '兑换并穿戴 · ✦ 30', { timeoutMs: 5000, what: 'the call to action' });
  writeFileSync(join(shots, 'shop-spotlight.png'), await shop.screenshot());
  await click(shop, '#spot-cta-btn');
  await waitUntil(async () => (await text(shop, `${HEAD_CARD} .shelf-badge`)) === '头饰佩戴中', { timeoutMs: 10000, what: 'the card reads worn' });
  assert.equal(await text(shop, '#spot-msg'), '已永久解锁并穿戴「伴星发卡」');
  const stored = device.file('shop_state.json');
  assert.deepEqual([stored.stars, stored.unlockedIds, stored.equippedBySpecies.cat.head], [0, ['star_clip'], 'star_clip'], 'stored before the answer came');
  assert.equal(await worn(device, 'headAccessory'), 'star_clip', 'the pet wears it');
  await click(shop, '#spotlight-close');
  writeFileSync(join(shots, 'shop-shelves.png'), await shop.screenshot());
  // The star bottle syncs the spent stars to the account.
  await click(shop, '#star-vessel-trigger');
  await waitUntil(async () => (await cloudSummary(server)).stars === 0, { timeoutMs: 20000, intervalMs: 500, what: '/v1/auth/me at 0 stars' });
  shop.close();

  const quit = await device.box.ctl(['quit']);
  assert.equal(quit.code, 0, `quit: ${quit.stderr}`);
  assert.equal((await device.app.waitForExit(20000)).code, 0);
  assert.deepEqual(consoleLines(device.app), [], 'no console errors in the first run');
  await launch(t, device);
  const kept = device.file('shop_state.json');
  assert.deepEqual([kept.stars, kept.unlockedIds, kept.equippedBySpecies.cat.head], [0, ['star_clip'], 'star_clip']);
  await waitUntil(async () => (await worn(device, 'headAccessory')) === 'star_clip', { timeoutMs: 10000, what: 'the pet wears the clip after the restart' });
  const again = await openShop(t, device);
  await waitUntil(async () => (await text(again, `${HEAD_CARD} .shelf-badge`)) === '头饰佩戴中', { timeoutMs: 10000, what: 'the card after the restart' });
  assert.deepEqual(consoleLines(device.app), []);
});

test('two windows redeem one item at once: one charge; a kill right after an answer keeps the item; closing the shop ends a try-on', { timeout: 420000 }, async (t) => {
  const device = await startApp(t, { shop: { version: 3, stars: 45, lifetimeStars: 45, unlockedIds: [], updatedAt: 1 } });
  const shop = await openShop(t, device);
  for (const session of [shop, device.settings]) {
    await session.evaluate(() => {
      window.__answers = [];
      return window.__PAWVELLA_SHELL__.listen('shop-redeem-result', (e) => window.__answers.push(e.payload)).then(() => true);
    });
  }
  await click(shop, HEAD_CARD);
  await waitUntil(async () => (await text(shop, '#spot-cta-btn')) === '兑换并穿戴 · ✦ 30', { timeoutMs: 5000, what: 'the call to action' });
  // The shop's click, and the console's request while the first is still being saved.
  await click(shop, '#spot-cta-btn');
  await device.settings.evaluate(() => window.__PAWVELLA_SHELL__.emit('shop-redeem', { accessoryId: 'star_clip', species: 'cat', equip: true }).then(() => true));
  await waitUntil(() => device.settings.evaluate(() => window.__answers.length >= 2), { timeoutMs: 10000, what: 'both answers' });
  const answers = await device.settings.evaluate(() => window.__answers);
  assert.deepEqual(answers.map((a) => a.ok).sort(), [false, true], JSON.stringify(answers));
  assert.equal(answers.find((a) => !a.ok).reason, 'already_owned');
  assert.equal((await petShop(device)).stars, 15, 'one charge');
  assert.equal(device.file('shop_state.json').stars, 15);

  shop.close();

  // More stars between two runs; then a purchase answered ok is on disk: the app killed at once keeps it.
  const quit = await device.box.ctl(['quit']);
  assert.equal(quit.code, 0, `quit: ${quit.stderr}`);
  await device.app.waitForExit(20000);
  writeFileSync(join(device.data, 'shop_state.json'), JSON.stringify({ ...device.file('shop_state.json'), stars: 45, lifetimeStars: 75, updatedAt: Date.now() }));
  await launch(t, device);
  const buying = await openShop(t, device);
  await device.settings.evaluate(() => {
    window.__answers = [];
    return window.__PAWVELLA_SHELL__.listen('shop-redeem-result', (e) => window.__answers.push(e.payload)).then(() => true);
  });
  await click(buying, '.slot-section[data-slot-section="body"] [data-accessory-id="work_badge"]');
  await waitUntil(async () => (await text(buying, '#spot-cta-btn')) === '兑换并穿戴 · ✦ 30', { timeoutMs: 5000, what: 'the badge for sale' });
  await click(buying, '#spot-cta-btn');
  await waitUntil(() => device.settings.evaluate(() => window.__answers.some((a) => a.ok)), { timeoutMs: 10000, intervalMs: 5, what: 'an ok answer' });
  device.app.child.kill('SIGKILL');
  await device.app.waitForExit(10000);
  buying.close();
  assert.ok(device.file('shop_state.json').unlockedIds.includes('work_badge'), 'owned on disk after the kill');
  await launch(t, device);
  assert.deepEqual((await petShop(device)).unlockedIds, ['star_clip', 'work_badge'], 'and after the restart');

  // Try-on on the desktop pet, then the shop window closed: the pet wears its own outfit again.
  const tryOn = await openShop(t, device);
  const shopWin = await waitForWindow({ title: SHOP_TITLE, pid: device.app.pid, timeoutMs: 10000 });
  await click(tryOn, '#shop-tryon-toggle');
  await click(tryOn, '.slot-section[data-slot-section="mouse"] [data-accessory-id="mouse_ladybug"]');
  await waitUntil(async () => (await drawn(device, 'mouseAccessory')) === 'mouse_ladybug', { timeoutMs: 10000, what: 'the ladybug mouse tried on the pet' });
  assert.equal(await worn(device, 'mouseAccessory'), 'mouse_little_mouse', 'a try-on is only shown, not worn');
  writeFileSync(join(shots, 'shop-tryon.png'), await tryOn.screenshot());
  // Minimised from the panel while another program has the focus: the shop is told it is out of sight and the
  // pet drops the try-on; restored, the shop shows it again.
  await tryOn.evaluate(() => {
    window.__visibility = [];
    return window.__PAWVELLA_SHELL__.listen('shop-window-visibility', (e) => window.__visibility.push(e.payload)).then(() => true);
  });
  const keeper = await startFocusKeeper();
  t.after(() => keeper.stop());
  await run('xdotool', ['windowminimize', String(shopWin)]);
  const minimised = { active: false, reason: 'minimized' };
  await waitUntil(() => tryOn.evaluate((want) => window.__visibility.some((v) => JSON.stringify(v) === want), JSON.stringify(minimised)),
    { timeoutMs: 5000, what: 'the shop told it is minimised', describe: () => tryOn.evaluate(() => JSON.stringify(window.__visibility)) });
  await waitUntil(async () => (await drawn(device, 'mouseAccessory')) === 'mouse_little_mouse', { timeoutMs: 10000, what: 'the try-on dropped while minimised' });
  await run('xdotool', ['windowactivate', String(shopWin)]);
  await waitUntil(async () => (await drawn(device, 'mouseAccessory')) === 'mouse_ladybug', { timeoutMs: 10000, what: 'the try-on shown again once restored' });
  // Told once that it is gone; active again as it is restored (and again as it takes the focus).
  const told = await tryOn.evaluate(() => window.__visibility);
  assert.deepEqual(told.filter((v) => !v.active), [minimised], JSON.stringify(told));
  assert.deepEqual(told.at(-1), { active: true });
  await run('wmctrl', ['-i', '-c', `0x${shopWin.toString(16)}`]);
  await waitUntil(async () => (await drawn(device, 'mouseAccessory')) === 'mouse_little_mouse', { timeoutMs: 10000, what: 'the real outfit back after closing the shop' });
  assert.equal(await device.pet.evaluate(() => window.__zorvDesktop.shopPreview.outfit), null, 'no preview left');
  assert.equal(await worn(device, 'headAccessory'), 'star_clip');
  assert.deepEqual(consoleLines(device.app), []);
});
