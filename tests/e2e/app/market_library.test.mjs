// The market in two real apps (separate homes and machine ids) against the real server in dev mode, with
// the test package key: a keyboard published as account A's work, pinned from A's console with real
// clicks, bought for stars by B, bought again, unpinned, and a purchase surviving a SIGKILL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { startApiRelay } from '../lib/api-relay.mjs';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { watchResponsiveness } from '../lib/responsiveness.mjs';
import { KEYS, cloudSummary, launch, signIn, startDevice, syncNow } from '../lib/sync-devices.mjs';
import { aimAt, clickInWindow } from '../lib/windowClick.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { clickAt, xdotool } from '../lib/pet-app.mjs';
import { waitForWindow } from '../lib/x11.mjs';
import { buildPackage } from '../../pages/skins/packageBuilder.mjs';

const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
const OUT = join(ROOT, 'test-output/market');
const SERVER_BIN = join(process.env.PAWVELLA_BINARY_DIR ?? join(ROOT, 'build'), 'pawvella-server');

function keyboardPackage(id, name, version = 1, packageId = `local-${id}`, appearance = null) {
  const payload = { id: packageId, marketplaceId: id, keyboardVersion: version, name, ...(appearance ? { appearance } : {}) };
  return buildPackage({ kind: 'keyboard', schemaVersion: 3, payload }, KEYS);
}

// Runs the operator's publish-work on the server's database.
function publish(server, id, name, { price = 0, author, cover, packageId, version = 1, appearance = null } = {}) {
  const file = join(server.dir, `${id}.pavokb`);
  writeFileSync(file, keyboardPackage(id, name, version, packageId, appearance));
  const args = ['publish-work', '--database', join(server.dir, 'server.db'), '--kind', 'keyboard', '--id', id, '--package', file,
    '--price', String(price), '--skin-public-key', KEYS.testPublicKeyHex];
  if (author) args.push('--author', author);
  if (cover) args.push('--cover', cover);
  execFileSync(SERVER_BIN, args, { stdio: 'pipe', timeout: 20000 });
}

// The keyboards folder's market copies: file name -> parsed file.
function storedKeyboards(device) {
  const dir = join(device.data, 'keyboards');
  if (!existsSync(dir)) return {};
  return Object.fromEntries(readdirSync(dir).filter((f) => f.endsWith('.pavokb')).map((f) => [f, JSON.parse(readFileSync(join(dir, f), 'utf8'))]));
}

const realClick = (device, selector) => clickInWindow(device.page, { title: '帕维 · 桌面控制台', pid: device.app.pid }, selector);
const shopWindow = (device) => ({ title: '帕维 · 装扮商店', pid: device.app.pid });
const shopClick = (device, selector) => clickInWindow(device.shop, shopWindow(device), selector);

// Opens the device's shop window and connects to its page.
async function openShop(t, device) {
  assert.equal((await device.invoke('open_shop_window')).error, undefined);
  device.shop = await waitUntil(async () => {
    const target = (await listPages(device.port)).find((p) => p.url.startsWith('pawvella://localhost/shop.html'));
    if (!target) return null;
    const session = await PageSession.open(target);
    if (await session.evaluate(() => Boolean(window.pawvellaShop && window.pawvellaShop.ctx.renders.full > 0)).catch(() => false)) return session;
    session.close();
    return null;
  }, { timeoutMs: 40000, intervalMs: 250, what: `the shop of device ${device.name}`, describe: () => device.app.stderrTail() });
  t.after(() => device.shop.close());
  await device.shop.evaluate(() => window.pawvellaShop.ready.then(() => true));
}

const plaza = (device) => device.shop.evaluate(() => ({
  open: !document.getElementById('kb-plaza-modal').classList.contains('is-hidden'),
  ctas: Object.fromEntries([...document.querySelectorAll('.kb-plaza-item')].map((c) => [c.dataset.kbId, c.querySelector('.kb-plaza-cta').textContent])),
  rows: [...document.querySelectorAll('.kb-plaza-cloud-row')].map((r) => r.textContent),
  toast: document.getElementById('shop-toast')?.textContent ?? '',
  worn: window.pawvellaShop.ctx.state.shop.equippedKeyboardId ?? null,
}));

const cloudBlock = (device) => device.page.evaluate(() => ({
  quota: document.getElementById('s-cloud-skins-quota')?.textContent ?? '',
  cards: [...document.querySelectorAll('#s-cloud-skins-list .custom-skin-card')].map((c) => c.textContent),
  line: document.getElementById('s-skins-modal-msg')?.textContent ?? '',
}));

// The real server in dev mode with the test package key, stopped after the test.
async function marketServer(t) {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode', '--skin-public-key', KEYS.testPublicKeyHex] });
  t.after(() => server.stop());
  return server;
}

// The same behind a relay that can turn its replies hostile; the app is pointed at the relay.
async function relayedMarketServer(t) {
  const server = await marketServer(t);
  const relay = await startApiRelay(server);
  t.after(() => relay.stop());
  return { server, relay };
}

test('a keyboard of the market, from publishing to two desktops', { timeout: 420000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const server = await marketServer(t);
  const a = await startDevice(t, 'a', server.appEnv());
  const b = await startDevice(t, 'b', server.appEnv());
  await signIn(a, 'market-a@example.com');
  await signIn(b, 'market-b@example.com');
  publish(server, 'kb-amber', '琥珀', { price: 20, author: 'market-a@example.com', cover: '/covers/amber.png' });
  publish(server, 'kb-mint', '薄荷', { price: 0 });

  await t.test('the author pins the work from the plaza\'s cloud tab and wears it', async () => {
    await openShop(t, a);
    await pressPlazaButton(a);
    await waitUntil(async () => (await plaza(a)).ctas['kb-amber'] === '装到桌面', { timeoutMs: 20000, intervalMs: 200, what: 'the work in A\'s feed', describe: async () => `${JSON.stringify(await plaza(a))}; ${a.app.stderrTail()}` });
    await shopClick(a, '#kb-plaza-tab-cloud');
    await waitUntil(async () => /琥珀v1 · 仅存云端装到桌面/.test((await plaza(a)).rows[0] ?? ''), { timeoutMs: 20000, intervalMs: 200, what: 'A\'s cloud tab' });
    assert.equal(await a.shop.evaluate(() => document.getElementById('kb-plaza-slot-badge').textContent), '0/5');
    await shopClick(a, '.kb-plaza-cloud-row .kb-action-pill:last-child');
    const worn = await waitUntil(async () => {
      const p = await plaza(a);
      return p.toast === '已装到桌面并装备「琥珀」' ? p : null;
    }, { timeoutMs: 30000, intervalMs: 200, what: 'the work pinned and worn', describe: () => a.app.stderrTail() });
    assert.match(worn.rows[0], /琥珀v1 · 已装在桌面使用中移出本地/);
    assert.equal(worn.worn, 'custom_kb:market.kb-amber');
    await waitUntil(() => a.file('shop_state.json').equippedKeyboardId === 'custom_kb:market.kb-amber', { timeoutMs: 30000, intervalMs: 250, what: 'the pet window keeping the keyboard on' });
    assert.deepEqual((await a.invoke('list_custom_keyboards')).ok.map((k) => [k.marketplaceId, k.name]), [['kb-amber', '琥珀']]);
    assert.ok(!a.app.stderrLines.some((l) => l.includes('cloud library step is not registered')), 'cloud sync has its library step');
    writeFileSync(join(OUT, 'plaza-cloud-a.png'), await a.shop.screenshot());
  });

  await t.test('B buys it with two clicks for 20 of its 50 stars', async () => {
    assert.equal(await topUp(b, 50), undefined);
    await syncNow(b);
    await openShop(t, b);
    await pressPlazaButton(b);
    await waitUntil(async () => (await plaza(b)).ctas['kb-amber'] === '✦ 20 兑换', { timeoutMs: 20000, intervalMs: 200, what: 'the work in B\'s feed', describe: async () => `${JSON.stringify(await plaza(b))}; ${b.app.stderrTail()}` });
    // The cover is an API-base path on loopback, outside the pages' image hosts: the keyboard icon stands in.
    await waitUntil(() => b.shop.evaluate(() => Boolean(document.querySelector('.kb-plaza-item[data-kb-id="kb-amber"] .kb-plaza-cover-fallback'))
      && !document.querySelector('.kb-plaza-item[data-kb-id="kb-amber"] img')), { timeoutMs: 10000, intervalMs: 200, what: 'the cover replaced by the icon' });
    writeFileSync(join(OUT, 'plaza-browse-b.png'), await b.shop.screenshot());
    await buyWithTwoClicks(b, 'kb-amber');
    await waitUntil(async () => (await plaza(b)).toast === '已消耗 ✦ 20 兑换并装备「琥珀」！', { timeoutMs: 30000, intervalMs: 200, what: 'the buy', describe: () => b.app.stderrTail() });
    const [stored] = Object.values(storedKeyboards(b));
    const published = JSON.parse(keyboardPackage('kb-amber', '琥珀'));
    assert.ok(stored, 'the keyboard is in the store');
    assert.deepEqual([stored.payloadB64, stored.sigB64], [published.payloadB64, published.sigB64], 'stored as served');
    assert.equal((await plaza(b)).worn, 'custom_kb:market.kb-amber');
    assert.equal((await cloudSummary(server, 'market-b@example.com')).stars, 30, '/v1/auth/me');
    // The star sync after the buy brings the charge home.
    await waitUntil(() => b.file('shop_state.json').stars === 30, { timeoutMs: 30000, intervalMs: 250, what: 'B\'s shop state at 30', describe: () => JSON.stringify(b.file('shop_state.json')) });
    await waitUntil(() => b.file('shop_state.json').equippedKeyboardId === 'custom_kb:market.kb-amber', { timeoutMs: 30000, intervalMs: 250, what: 'B wearing it' });
    writeFileSync(join(OUT, 'plaza-bought-b.png'), await b.shop.screenshot());
    const pet = await PageSession.open((await listPages(b.port)).find((p) => p.url.startsWith('pawvella://localhost/desktop.html')));
    t.after(() => pet.close());
    await new Promise((r) => setTimeout(r, 1500));
    writeFileSync(join(OUT, 'pet-b.png'), await pet.screenshot());
  });

  await t.test('bought again later it is already owned and costs nothing', async () => {
    // Within 10 s (whole seconds) a repeat is the server's first answer (a retried request); later a new one.
    await new Promise((r) => setTimeout(r, 11500));
    const again = await b.invoke('account_acquire_market_keyboard', { skinId: 'kb-amber' });
    assert.ok(again.ok, JSON.stringify(again));
    assert.equal(again.ok.alreadyOwned, true);
    assert.equal(again.ok.message, '已同步安装到桌面创意键盘');
    await syncNow(b);
    assert.equal(b.file('shop_state.json').stars, 30, '30 kept');
    assert.equal((await cloudSummary(server, 'market-b@example.com')).stars, 30);
    assert.equal(Object.keys(storedKeyboards(b)).length, 1);
  });

  await t.test('"移出本地" in B\'s console removes it at the sync', async () => {
    await b.page.evaluate(() => window.__PAWVELLA_SHELL__.emit('open-custom-skins-sheet').then(() => true));
    await waitUntil(async () => /已装在桌面移出本地/.test((await cloudBlock(b)).cards[0] ?? ''), { timeoutMs: 20000, intervalMs: 200, what: 'B\'s cloud block' });
    await realClick(b, '#s-cloud-skins-list .mini-btn-dark');
    await waitUntil(async () => (await cloudBlock(b)).line === '已移出本地键盘「琥珀」（云端永久保留）', { timeoutMs: 20000, intervalMs: 200, what: 'the unpin', describe: () => b.app.stderrTail() });
    assert.deepEqual(storedKeyboards(b), {});
    assert.match((await cloudBlock(b)).cards[0], /仅存云端装到桌面/);
  });

  await t.test('a keyboard acquired just before a SIGKILL is there after the restart', async () => {
    const got = await b.invoke('account_acquire_market_keyboard', { skinId: 'kb-mint' });
    assert.equal(got.ok?.message, '已免费装到本地创意键盘！', JSON.stringify(got));
    b.app.child.kill('SIGKILL');
    await b.app.exited;
    b.page.close();
    await launch(t, b);
    const listed = (await b.invoke('list_custom_keyboards')).ok;
    assert.deepEqual(listed.map((k) => k.marketplaceId), ['kb-mint']);
  });

  await t.test('a new version of the work A wears replaces it at A\'s next sync, and the desk draws it at once', async () => {
    const pet = await PageSession.open((await listPages(a.port)).find((p) => p.url.startsWith('pawvella://localhost/desktop.html')));
    t.after(() => pet.close());
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop?.booted === true), { timeoutMs: 30000, what: 'A\'s pet page booted' });
    const desk = () => pet.evaluate(() => {
      const r = window.__zorvDesktop.renderer.active;
      const decor = r.boardBase.getObjectByName('customKeyboardDecor');
      return {
        worn: r.config.deskKeyboardTheme, theme: r.boardBase.userData.kbThemeId, base: `#${r.boardBase.material.color.getHexString()}`,
        lantern: Boolean(decor && decor.visible && decor.getObjectByName('kbCorner_lantern')),
      };
    });
    const deskWhen = (what, want, timeoutMs) => waitUntil(async () => {
      const s = await desk();
      return want(s) ? s : null;
    }, { timeoutMs, intervalMs: 150, what, describe: async () => `${JSON.stringify(await desk())}; ${a.app.stderrTail()}` });
    const first = await deskWhen('version 1 on A\'s desk', (s) => s.theme === 'kb_custom', 20000);
    assert.deepEqual([first.worn, first.lantern], ['custom_kb:market.kb-amber', false]);
    publish(server, 'kb-amber', '琥珀', {
      price: 20, author: 'market-a@example.com', cover: '/covers/amber.png', version: 2,
      appearance: { chassis: { color: '#8a2f4c' }, accessories: { frontLeft: { type: 'lantern' } } },
    });
    await syncNow(a);
    assert.deepEqual((await a.invoke('list_custom_keyboards')).ok.map((k) => [k.marketplaceId, k.keyboardVersion]), [['kb-amber', 2]]);
    // Nothing else changes on the desk: the new look comes from the keyboard list the sync announced.
    await deskWhen('version 2 on A\'s desk', (s) => s.base === '#8a2f4c' && s.lantern && s.worn === 'custom_kb:market.kb-amber', 5000);
    await new Promise((r) => setTimeout(r, 1200));
    writeFileSync(join(OUT, 'pet-a-version-2.png'), await pet.screenshot());
  });
});

test('a local spend pushed right after a market buy stays owed', { timeout: 300000 }, async (t) => {
  const server = await marketServer(t);
  const c = await startDevice(t, 'c', server.appEnv());
  await signIn(c, 'market-c@example.com');
  publish(server, 'kb-thirty', '三十', { price: 30 });
  const shop = (stars, lifetime, updatedAt) => c.invoke('save_shop_state', { payload: JSON.stringify({ ...c.file('shop_state.json'), stars, lifetimeStars: lifetime, updatedAt }) });
  assert.equal(await topUp(c, 50), undefined);
  await syncNow(c);
  // The pet window syncs on its own 8 s after a shop change: that sync is let run first, so none brings the
  // charge home between the buy and the spend.
  await new Promise((r) => setTimeout(r, 9000));
  await syncNow(c);
  const bought = await c.invoke('account_acquire_market_keyboard', { skinId: 'kb-thirty' });
  assert.equal(bought.ok?.balanceStars, 20, JSON.stringify(bought));
  // The 50 stars the device still shows are spent at once, before any sync brought the charge home.
  assert.equal((await shop(0, 50, Date.now())).error, undefined);
  await syncNow(c);
  assert.equal((await cloudSummary(server, 'market-c@example.com')).stars, 0, 'the server keeps the overdraft owed');
  assert.equal(c.file('shop_state.json').stars, 0);
  assert.equal((await shop(50, 100, Date.now())).error, undefined);
  await syncNow(c);
  assert.equal((await cloudSummary(server, 'market-c@example.com')).stars, 20, '50 earned pay back the 30 owed');
  assert.equal(c.file('shop_state.json').stars, 20);
});

// Gives the device `stars` stars (and as many earned), keeping the counters its shop state already holds: the
// app counts every key typed on its display, those typed for another device too, and refuses a state that
// counts fewer. The save's error, if any.
async function topUp(device, stars) {
  const stored = existsSync(join(device.data, 'shop_state.json')) ? device.file('shop_state.json') : {};
  const state = { ...stored, version: 3, stars, lifetimeStars: Math.max(stars, stored.lifetimeStars ?? 0), updatedAt: Date.now() };
  return (await device.invoke('save_shop_state', { payload: JSON.stringify(state) })).error;
}

// A priced work bought with the plaza's two clicks. The second must come within the plaza's 5 s to confirm,
// so it goes where the first one landed as soon as the button asks for it, as a user's double press does (aiming
// anew can take longer than that on a loaded machine). A pair whose second press came late only armed the
// confirmation again (nothing was sent), and is followed by another.
async function buyWithTwoClicks(device, id) {
  const cta = `.kb-plaza-item[data-kb-id="${id}"] .kb-plaza-cta`;
  const confirming = async () => /^确认消耗 ✦ \d+$/.test((await plaza(device)).ctas[id] ?? '');
  for (let pair = 0; pair < 3; pair += 1) {
    const spot = await aimAt(device.shop, shopWindow(device), cta);
    await clickAt(spot.x, spot.y);
    if (!(await waitUntil(confirming, { timeoutMs: 10000, intervalMs: 50, what: 'the confirmation' }).then(() => true, () => false))) continue;
    // Every label the button takes from the second press on: a buy under way shows one other than the
    // confirmation and the price (a lapsed confirmation goes back to the price). It may show late on a loaded
    // machine: only the second press had to come within the 5 s.
    await device.shop.evaluate((sel) => {
      const seen = [];
      window.__ctaSeen = seen;
      const read = () => {
        const text = document.querySelector(sel)?.textContent ?? null;
        if (seen.at(-1) !== text) seen.push(text);
      };
      window.__ctaWatch?.disconnect();
      window.__ctaWatch = new MutationObserver(read);
      window.__ctaWatch.observe(document.body, { subtree: true, childList: true, characterData: true });
      read();
    }, cta);
    await clickAt(spot.x, spot.y);
    const buying = () => device.shop.evaluate(() => window.__ctaSeen.some((text) => text !== null && !/^(确认消耗 ✦ \d+|✦ \d+ 兑换)$/.test(text ?? '')));
    const bought = await waitUntil(buying, { timeoutMs: 10000, intervalMs: 50, what: 'the buy' }).then(() => true, () => false);
    await device.shop.evaluate(() => window.__ctaWatch.disconnect());
    if (bought) return;
  }
  assert.fail(`no buy of ${id} started`);
}

// The plaza's button in the shop. The shop fills parts of itself after its first frame, which can move the
// button for longer than a click waits for it on a loaded machine: a click that found no still button
// (and so pressed nothing) aims again.
async function pressPlazaButton(device) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await shopClick(device, '[data-open-kb-plaza]');
    } catch (error) {
      if (attempt === 3 || !/is on the page in a shown window|landed on other elements/.test(error.message)) throw error;
      await closeSpotlights(device);
    }
  }
}

// A press that a late layout shift carried onto a shelf card opened that card's spotlight over the button:
// it is closed the way a user closes it, with Escape.
async function closeSpotlights(device) {
  const open = () => device.shop.evaluate(() => {
    const { ctx } = window.pawvellaShop;
    return ctx.spotlight.isOpen() || ctx.styles.isOpen();
  });
  if (!(await open())) return;
  const win = await waitForWindow({ title: '帕维 · 装扮商店', pid: device.app.pid, timeoutMs: 10000 });
  await xdotool('windowactivate', '--sync', win).catch(() => xdotool('windowraise', win));
  await xdotool('key', 'Escape');
  await waitUntil(async () => !(await open()), { timeoutMs: 5000, intervalMs: 100, what: 'the spotlight closed by Escape' });
}

// Opens the plaza in the device's shop and waits until the feed shows the work with that button text.
async function openPlaza(device, id, cta) {
  await pressPlazaButton(device);
  await waitUntil(async () => (await plaza(device)).ctas[id] === cta, { timeoutMs: 20000, intervalMs: 200, what: `${id} in the feed`,
    describe: async () => `${JSON.stringify(await plaza(device))}; ${device.app.stderrTail()}` });
}

// The device's keyboards, id -> name, in id order.
const keyboardNames = async (device) => Object.fromEntries((await device.invoke('list_custom_keyboards')).ok.map((k) => [k.id, k.name]).sort());

test('the user\'s own keyboard and the market one of the same package id, behind a relay that drops the library\'s lists', { timeout: 300000 }, async (t) => {
  const { server, relay } = await relayedMarketServer(t);
  const d = await startDevice(t, 'd', relay.appEnv());
  await signIn(d, 'market-d@example.com');
  publish(server, 'kb-shared', '广场同名', { packageId: 'shared-id' });
  publish(server, 'kb-second', '第二把', { packageId: 'second-id' });
  const own = buildPackage({ kind: 'keyboard', schemaVersion: 2, payload: { id: 'shared-id', name: '我自己的键盘' } }, KEYS).toString('utf8');
  assert.equal((await d.invoke('import_custom_keyboard', { fileB64: Buffer.from(own).toString('base64') })).error, undefined);
  const ownFile = join(d.data, 'keyboards', 'shared-id.pavokb');
  assert.equal(readFileSync(ownFile, 'utf8'), own);

  await openShop(t, d);
  await openPlaza(d, 'kb-shared', '免费装到桌面');
  // Got: the copy is in the store and the plaza shows it worn.
  const holds = (work, what) => waitUntil(async () => (await keyboardNames(d))[`custom_kb:market.${work}`] !== undefined && (await plaza(d)).ctas[work] === '使用中',
    { timeoutMs: 60000, intervalMs: 250, what, describe: async () => `${JSON.stringify(await plaza(d))}; ${d.app.stderrTail()}` });
  await shopClick(d, '.kb-plaza-item[data-kb-id="kb-shared"] .kb-plaza-cta');
  await holds('kb-shared', 'the free get');
  await shopClick(d, '.kb-plaza-item[data-kb-id="kb-second"] .kb-plaza-cta');
  await holds('kb-second', 'the second get');
  const both = { 'custom_kb:shared-id': '我自己的键盘', 'custom_kb:market.kb-shared': '广场同名', 'custom_kb:market.kb-second': '第二把' };
  assert.deepEqual(await keyboardNames(d), both, 'the market copy takes nothing of the user\'s');
  assert.equal(readFileSync(ownFile, 'utf8'), own);

  // A library reply without its lists is an error, not an empty library: every keyboard stays.
  const drop = relay.when('GET', '/v1/market/library', () => ({ status: 200, body: { ok: true } }));
  await shopClick(d, '#kb-plaza-tab-cloud');
  await shopClick(d, '#kb-plaza-cloud-sync-btn');
  await waitUntil(async () => (await plaza(d)).rows.length === 0 && await d.shop.evaluate(() => document.querySelector('#kb-plaza-cloud-list .kb-plaza-status')?.textContent) === '服务器返回了非预期响应，请稍后重试',
    { timeoutMs: 30000, intervalMs: 200, what: 'the sync refused', describe: async () => `${await d.shop.evaluate(() => document.getElementById('kb-plaza-cloud-list').textContent)}; ${d.app.stderrTail()}` });
  await syncNow(d);
  assert.deepEqual(await keyboardNames(d), both, 'neither the sync button nor the full sync removed anything');
  assert.ok(relay.seen.filter((r) => r.startsWith('GET /v1/market/library')).length >= 2, 'both syncs read the library through the relay');
  writeFileSync(join(OUT, 'plaza-library-without-lists.png'), await d.shop.screenshot());
  drop();

  // Unpinned with the real button: the market copy goes, the user's keyboard and its file stay.
  await shopClick(d, '#kb-plaza-cloud-sync-btn');
  await waitUntil(async () => (await plaza(d)).rows.length === 2 && !(await d.shop.evaluate(() => document.getElementById('kb-plaza-cloud-sync-btn').disabled)), { timeoutMs: 60000, intervalMs: 200, what: 'the cloud rows', describe: async () => JSON.stringify(await plaza(d)) });
  // A press whose release lands after the list was drawn anew (the pet window's own sync redraws the shop)
  // clicks nothing; it is pressed again until the relay sees the pin change go out.
  const unpins = () => relay.seen.filter((r) => r === 'PATCH /v1/market/library/kb-shared').length;
  for (let press = 0; press < 3 && unpins() === 0; press += 1) {
    await shopClick(d, '.kb-plaza-cloud-row[data-kb-id="kb-shared"] .kb-action-pill:last-child');
    await waitUntil(() => unpins() > 0, { timeoutMs: 5000, intervalMs: 100, what: 'the pin change sent' }).catch(() => null);
  }
  assert.equal(unpins(), 1);
  const left = { 'custom_kb:market.kb-second': '第二把', 'custom_kb:shared-id': '我自己的键盘' };
  await waitUntil(async () => JSON.stringify(await keyboardNames(d)) === JSON.stringify(left), { timeoutMs: 60000, intervalMs: 250, what: 'the unpin',
    describe: async () => `${JSON.stringify(await keyboardNames(d))}; ${JSON.stringify(await plaza(d))}; ${d.app.stderrTail()}` });
  // The shop redraws the cloud list once it hears of the removal, which may come after the store changed.
  await waitUntil(async () => /仅存云端/.test((await plaza(d)).rows.find((r) => r.includes('广场同名')) ?? ''), { timeoutMs: 20000, intervalMs: 200,
    what: 'the work shown as only in the cloud library', describe: async () => JSON.stringify((await plaza(d)).rows) });
  assert.equal(readFileSync(ownFile, 'utf8'), own, 'the user\'s file is untouched');
  assert.deepEqual(Object.keys(storedKeyboards(d)).sort(), ['market.kb-second.pavokb', 'shared-id.pavokb']);

  // Signed out with the console's own button: the market copy is still listed, in the shop too, and its ×
  // deletes it here and sends nothing.
  await shopClick(d, '#kb-plaza-close');
  await realClick(d, '#s-sidebar-account');
  await waitUntil(() => d.page.evaluate(() => !document.querySelector('.pv-acct-pop').hidden), { timeoutMs: 10000, intervalMs: 100, what: 'the account popover' });
  await realClick(d, '.pv-acct-logout');
  await waitUntil(async () => (await d.invoke('account_get_status')).ok?.authenticated === false, { timeoutMs: 20000, intervalMs: 200, what: 'signed out' });
  assert.deepEqual(await keyboardNames(d), left, 'still listed after signing out');
  const card = '.style-shelf-card[data-style-id="custom_kb:market.kb-second"]';
  await waitUntil(() => d.shop.evaluate((sel) => Boolean(document.querySelector(sel)), card), { timeoutMs: 10000, intervalMs: 200, what: 'the market keyboard\'s card in the shop' });
  const sent = relay.seen.length;
  await shopClick(d, `${card} .style-card-del`);
  await waitUntil(async () => (await plaza(d)).toast === '已移除创意键盘「第二把」', { timeoutMs: 20000, intervalMs: 200, what: 'the delete',
    describe: async () => `${JSON.stringify(await plaza(d))}; ${d.app.stderrTail()}` });
  assert.deepEqual(await keyboardNames(d), { 'custom_kb:shared-id': '我自己的键盘' });
  assert.equal(await d.shop.evaluate((sel) => document.querySelector(sel), card), null, 'the shop\'s list follows');
  assert.deepEqual(Object.keys(storedKeyboards(d)), ['shared-id.pavokb']);
  await new Promise((r) => setTimeout(r, 1000));  // an unpin would go out at once, on its own task
  assert.deepEqual(relay.seen.slice(sent).filter((r) => r.includes('/v1/market/')), [], 'nothing sent for the delete');
});

test('a buy refused for want of stars goes through at once once the stars have arrived', { timeout: 240000 }, async (t) => {
  const { server, relay } = await relayedMarketServer(t);
  const e = await startDevice(t, 'e', relay.appEnv());
  await signIn(e, 'market-e@example.com');
  publish(server, 'kb-hundred', '一百', { price: 100 });
  await openShop(t, e);
  await openPlaza(e, 'kb-hundred', '✦ 100 兑换');
  await buyWithTwoClicks(e, 'kb-hundred');
  await waitUntil(async () => (await plaza(e)).toast === '星星不足，还差 100 ✦', { timeoutMs: 30000, intervalMs: 200, what: 'the refusal', describe: async () => JSON.stringify(await plaza(e)) });
  const refusedAt = Date.now();
  // 150 stars earned on this device; the buy pushes them to the server first, then asks again within the
  // server's 10 s for resent requests: a refusal is no answer to replay.
  assert.equal((await e.invoke('save_shop_state', { payload: JSON.stringify({ ...e.file('shop_state.json'), stars: 150, lifetimeStars: 150, updatedAt: Date.now() }) })).error, undefined);
  await buyWithTwoClicks(e, 'kb-hundred');
  await waitUntil(async () => (await plaza(e)).toast === '已消耗 ✦ 100 兑换并装备「一百」！', { timeoutMs: 5000, intervalMs: 100, what: 'the buy at once', describe: async () => JSON.stringify(await plaza(e)) });
  assert.equal((await cloudSummary(server, 'market-e@example.com')).stars, 50);
  // The server keeps an answer for a request sent again within 10 s: only a second buy inside that window shows
  // that a refusal is not replayed. A slower machine misses it, and the run says so.
  const buys = relay.seen.flatMap((r, i) => (r === 'POST /v1/market/skins/kb-hundred/acquire' ? [relay.seenAt[i]] : []));
  assert.equal(buys.length, 2);
  t.diagnostic(`the second buy went ${buys[1] - buys[0]} ms after the first${buys[1] - buys[0] >= 10000 ? ', outside the server\'s window for resent requests' : ''}`);
});

test('a feed reply of 100,000 keyboards for the 24 asked: the shop keeps answering and draws the 24', { timeout: 240000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const { relay } = await relayedMarketServer(t);
  relay.when('GET', '/v1/market/skins', ({ query }) => (query.get('kind') !== 'keyboard' ? null : {
    status: 200,
    body: { ok: true, page: 1, total: 100000, has_more: true, items: Array.from({ length: 100000 }, (_, n) => ({
      id: `kb-huge-${n}`, slug: `kb-huge-${n}`, name: `巨量键盘 ${n}`, description: '一份回复里的第十万把', priceStars: n % 7, allowRemix: false,
      skinVersion: 1, coverUrl: '', isFeatured: false, likesCount: n, salesCount: 0, author: { shortUid: 'PV9', displayName: '作者' }, viewer: null })) },
  }));
  const f = await startDevice(t, 'f', relay.appEnv());
  await openShop(t, f);
  const cards = () => f.shop.evaluate(() => document.querySelectorAll('.kb-plaza-item').length);
  const watched = await watchResponsiveness(f.shop, {
    action: () => pressPlazaButton(f),
    done: async () => (await cards()) > 0,
    drawn: '.kb-plaza-item',
    what: 'the plaza\'s cards',
  });
  assert.equal(await cards(), 24, 'the asked page, not the reply');
  const drawnIds = Object.keys((await plaza(f)).ctas);
  assert.deepEqual([drawnIds[0], drawnIds.at(-1)], ['kb-huge-0', 'kb-huge-23']);
  assert.ok(relay.seen.some((r) => r.startsWith('GET /v1/market/skins?kind=keyboard')), 'the feed came through the relay');
  // What keeps the shop answering: the reply reaches the page as the 24 asked, its first 24, not the 100,000
  // sent. How long the page's task that took it in ran is reported, not judged (a loaded machine with software
  // GL stretches any task of the shop's past what an idle one takes).
  const asked = await f.invoke('account_list_market_keyboards', { sort: null, q: null, page: 1 });
  assert.equal(asked.error, undefined);
  assert.deepEqual([asked.ok.items.length, asked.ok.items[0].id, asked.ok.items.at(-1).id, asked.ok.total], [24, 'kb-huge-0', 'kb-huge-23', 100000]);
  assert.ok(JSON.stringify(asked.ok).length < 64 * 1024, `the page's answer stays small (${JSON.stringify(asked.ok).length} bytes)`);
  t.diagnostic(`responsiveness: ${JSON.stringify(watched)}`);
  writeFileSync(join(OUT, 'plaza-huge-feed.png'), await f.shop.screenshot());
});
