// The market in two real apps (separate homes and machine ids) against the real server in dev mode, with
// the test package key: a keyboard published as account A's work, pinned from A's console with real
// clicks, bought for stars by B, bought again, unpinned, and a purchase surviving a SIGKILL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { KEYS, cloudSummary, launch, signIn, startDevice, syncNow } from '../lib/sync-devices.mjs';
import { clickInWindow } from '../lib/windowClick.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { buildPackage } from '../../pages/skins/packageBuilder.mjs';

const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
const OUT = join(ROOT, 'test-output/market');
const SERVER_BIN = join(process.env.PAWVELLA_BINARY_DIR ?? join(ROOT, 'build'), 'pawvella-server');

function keyboardPackage(id, name, version = 1) {
  return buildPackage({ kind: 'keyboard', schemaVersion: 3, payload: { id: `local-${id}`, marketplaceId: id, keyboardVersion: version, name } }, KEYS);
}

// Runs the operator's publish-work on the server's database.
function publish(server, id, name, { price = 0, author } = {}) {
  const file = join(server.dir, `${id}.pavokb`);
  writeFileSync(file, keyboardPackage(id, name));
  const args = ['publish-work', '--database', join(server.dir, 'server.db'), '--kind', 'keyboard', '--id', id, '--package', file,
    '--price', String(price), '--skin-public-key', KEYS.testPublicKeyHex];
  if (author) args.push('--author', author);
  execFileSync(SERVER_BIN, args, { stdio: 'pipe', timeout: 20000 });
}

// The keyboards folder's market copies: file name -> parsed file.
function storedKeyboards(device) {
  const dir = join(device.data, 'keyboards');
  if (!existsSync(dir)) return {};
  return Object.fromEntries(readdirSync(dir).filter((f) => f.endsWith('.pavokb')).map((f) => [f, JSON.parse(readFileSync(join(dir, f), 'utf8'))]));
}

const realClick = (device, selector) => clickInWindow(device.page, { title: '帕维 · 桌面控制台', pid: device.app.pid }, selector);

const cloudBlock = (device) => device.page.evaluate(() => ({
  quota: document.getElementById('s-cloud-skins-quota')?.textContent ?? '',
  cards: [...document.querySelectorAll('#s-cloud-skins-list .custom-skin-card')].map((c) => c.textContent),
  line: document.getElementById('s-skins-modal-msg')?.textContent ?? '',
}));

test('a keyboard of the market, from publishing to two desktops', { timeout: 420000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode', '--skin-public-key', KEYS.testPublicKeyHex] });
  t.after(() => server.stop());
  const a = await startDevice(t, 'a', server.appEnv());
  const b = await startDevice(t, 'b', server.appEnv());
  await signIn(a, 'market-a@example.com');
  await signIn(b, 'market-b@example.com');
  publish(server, 'kb-amber', '琥珀', { price: 20, author: 'market-a@example.com' });
  publish(server, 'kb-mint', '薄荷', { price: 0 });

  await t.test('the author pins the work from the console with real clicks', async () => {
    await a.page.evaluate(() => window.__PAWVELLA_SHELL__.emit('open-custom-skins-sheet').then(() => true));
    await waitUntil(() => a.page.evaluate(() => !document.getElementById('s-skins-modal').classList.contains('is-hidden')), { timeoutMs: 10000, what: 'the skin sheet' });
    const listed = await waitUntil(async () => {
      const block = await cloudBlock(a);
      return block.cards.length === 1 ? block : null;
    }, { timeoutMs: 20000, intervalMs: 200, what: 'the cloud block listing the work', describe: () => a.app.stderrTail() });
    assert.match(listed.cards[0], /琥珀v1仅存云端装到桌面/);
    assert.match(listed.quota, /^猫皮 0\/\d+ · 键盘 0\/5$/);
    await realClick(a, '#s-cloud-skins-list .mini-pill');
    const pinned = await waitUntil(async () => {
      const block = await cloudBlock(a);
      return /已装在桌面/.test(block.cards[0] ?? '') ? block : null;
    }, { timeoutMs: 20000, intervalMs: 200, what: 'the work pinned', describe: () => a.app.stderrTail() });
    assert.equal(pinned.line, '已同步安装键盘「琥珀」到桌面');
    const files = Object.values(storedKeyboards(a));
    assert.equal(files.length, 1);
    const listedKb = (await a.invoke('list_custom_keyboards')).ok;
    assert.deepEqual(listedKb.map((k) => [k.marketplaceId, k.name]), [['kb-amber', '琥珀']]);
    writeFileSync(join(OUT, 'console-pinned.png'), await a.page.screenshot());
    assert.ok(!a.app.stderrLines.some((l) => l.includes('cloud library step is not registered')), 'cloud sync has its library step');
  });

  await t.test('B buys it for 20 of its 50 stars', async () => {
    assert.equal((await b.invoke('save_shop_state', { payload: JSON.stringify({ version: 3, stars: 50, lifetimeStars: 50, updatedAt: 1 }) })).error, undefined);
    await syncNow(b);
    const bought = await b.invoke('account_acquire_market_keyboard', { skinId: 'kb-amber' });
    assert.ok(bought.ok, JSON.stringify(bought));
    assert.equal(bought.ok.priceStars, 20);
    assert.equal(bought.ok.balanceStars, 30);
    assert.equal(bought.ok.pinnedDesktop, true);
    assert.equal(bought.ok.message, '已消耗 ✦ 20 兑换并安装到本地键盘！');
    const [stored] = Object.values(storedKeyboards(b));
    const published = JSON.parse(keyboardPackage('kb-amber', '琥珀'));
    assert.ok(stored, 'the keyboard is in the store');
    assert.deepEqual([stored.payloadB64, stored.sigB64], [published.payloadB64, published.sigB64], 'stored as served');
    assert.equal((await b.invoke('list_custom_keyboards')).ok[0]?.marketplaceId, 'kb-amber');
    assert.equal((await cloudSummary(server, 'market-b@example.com')).stars, 30, '/v1/auth/me');
    assert.equal(b.file('shop_state.json').stars, 50, 'the buy leaves the local count to the next sync');
    await syncNow(b);
    assert.equal(b.file('shop_state.json').stars, 30);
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
});

test('a local spend pushed right after a market buy stays owed', { timeout: 300000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode', '--skin-public-key', KEYS.testPublicKeyHex] });
  t.after(() => server.stop());
  const c = await startDevice(t, 'c', server.appEnv());
  await signIn(c, 'market-c@example.com');
  publish(server, 'kb-thirty', '三十', { price: 30 });
  const shop = (stars, lifetime, updatedAt) => c.invoke('save_shop_state', { payload: JSON.stringify({ ...c.file('shop_state.json'), stars, lifetimeStars: lifetime, updatedAt }) });
  assert.equal((await c.invoke('save_shop_state', { payload: JSON.stringify({ version: 3, stars: 50, lifetimeStars: 50, updatedAt: 1 }) })).error, undefined);
  await syncNow(c);
  const bought = await c.invoke('account_acquire_market_keyboard', { skinId: 'kb-thirty' });
  assert.equal(bought.ok?.balanceStars, 20, JSON.stringify(bought));
  // The 50 stars the device still shows are spent at once, before any sync brought the charge home.
  assert.equal((await shop(0, 50, 2)).error, undefined);
  await syncNow(c);
  assert.equal((await cloudSummary(server, 'market-c@example.com')).stars, 0, 'the server keeps the overdraft owed');
  assert.equal(c.file('shop_state.json').stars, 0);
  assert.equal((await shop(50, 100, 3)).error, undefined);
  await syncNow(c);
  assert.equal((await cloudSummary(server, 'market-c@example.com')).stars, 20, '50 earned pay back the 30 owed');
  assert.equal(c.file('shop_state.json').stars, 20);
});
