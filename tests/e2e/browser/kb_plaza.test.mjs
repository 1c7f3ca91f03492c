// The keyboard plaza panel and its renderer in Debian's Chromium over a stand-in shop and a fake shell
// whose commands wait until the test settles them. Screenshots go to test-output/kb-plaza/.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const OUT = fileURLToPath(new URL('../../../test-output/kb-plaza/', import.meta.url));
const env = useFixtureBrowser();
before(() => mkdirSync(OUT, { recursive: true }));

// Commands in `auto` answer at once (a function of the arguments, or {reject}); the others wait for settle().
function fakeShell() {
  const sh = { calls: [], pending: [], auto: {} };
  sh.settle = (cmd, value, failed = false) => {
    const i = sh.pending.findIndex((p) => p.cmd === cmd);
    if (i < 0) throw new Error(`nothing pending for ${cmd}`);
    const [p] = sh.pending.splice(i, 1);
    if (failed) p.reject(value);
    else p.resolve(value);
  };
  window.__sh = sh;
  window.__PAWVELLA_SHELL__ = {
    invoke: (cmd, args) => {
      sh.calls.push([cmd, args ?? null]);
      const auto = sh.auto[cmd];
      if (auto && auto.reject) return Promise.reject(auto.reject);
      if (auto) return Promise.resolve(typeof auto === 'function' ? auto(args) : auto);
      return new Promise((resolve, reject) => sh.pending.push({ cmd, args, resolve, reject }));
    },
    listen: async () => () => {},
    emit: async () => {},
    emitTo: async () => {},
    getCurrentWindow: () => ({ label: 'shop', startDragging: async () => {}, hide: async () => {} }),
  };
}

async function open(t, { clock = false, viewport = { width: 900, height: 620 } } = {}) {
  const page = await env.browser.newPage({ viewport });
  t.after(() => page.close());
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (clock) await page.clock.install();
  await page.addInitScript(fakeShell);
  await page.goto(`${env.server.url}/kb-plaza.html`);
  await page.evaluate(async () => (await import('/src/kbPlazaHarness.js')).ready);
  // Time stands still from here; the test moves it.
  if (clock) await page.clock.pauseAt(Date.now() + 60000);
  t.after(() => assert.deepEqual(errors, []));
  return page;
}

const run = (page, fn, arg) => page.evaluate(fn, arg);
const calls = (page, cmd) => run(page, (c) => window.__sh.calls.filter(([n]) => n === c).map(([, a]) => a), cmd);
const settle = (page, cmd, value, failed = false) => run(page, ([c, v, f]) => window.__sh.settle(c, v, f), [cmd, value, failed]);
const auto = (page, cmd, value) => run(page, ([c, v]) => { window.__sh.auto[c] = v; }, [cmd, value]);
const texts = (page, sel) => page.locator(sel).allTextContents();
const host = (page) => run(page, () => ({ ...window.__host, keyboards: window.__host.keyboards.map((k) => k.id) }));
// Polled from here, so that it also runs while the page's clock stands still.
async function waitFor(page, fn, arg) {
  for (const end = Date.now() + 5000; Date.now() < end; await new Promise((r) => setTimeout(r, 20))) {
    if (await page.evaluate(fn, arg)) return;
  }
  throw new Error(`not reached: ${fn}`);
}

const item = (id, extra = {}) => ({
  id, slug: '', name: `键盘 ${id}`, description: '', priceStars: 0, allowRemix: false, skinVersion: 1, coverUrl: '',
  isFeatured: false, likesCount: 0, salesCount: 0, author: null, viewer: null, ...extra,
});
const feed = (items, extra = {}) => ({ items, total: items.length, page: 1, hasMore: false, authenticated: true, ...extra });
const localKb = (id, marketId, name = '奶糖') => ({ id: `custom_kb:${id}`, rawId: id, name, marketplaceId: marketId, isMarketplace: true });

test('the grid draws each card from the feed, outside text as text', async (t) => {
  const page = await open(t);
  await run(page, () => { window.__host.keyboards = [{ id: 'custom_kb:mine', name: '我的', marketplaceId: 'k-installed' }]; });
  await run(page, () => window.__plaza.open());
  assert.deepEqual(await calls(page, 'account_list_market_keyboards'), [{ sort: 'hot', q: null, page: 1 }]);
  assert.equal(await page.textContent('#kb-plaza-status'), '正在加载键盘广场作品…');
  await settle(page, 'account_list_market_keyboards', feed([
    item('k-free', { likesCount: 12, author: { displayName: '喵师傅', shortUid: 'PV1' }, description: '奶油色' }),
    item('k-paid', { priceStars: 20, coverUrl: 'https://127.0.0.1:1/nothing.png' }),
    item('k-owned', { priceStars: 30, viewer: { owned: true, isAuthor: false, liked: false, favorited: false, pinnedDesktop: false } }),
    item('k-installed'),
    item('k-evil', { name: '<img src=x onerror="window.__pwned=1">', author: { displayName: '<b>x</b>', shortUid: '' } }),
  ], { hasMore: true }));
  await waitFor(page, () => document.querySelectorAll('.kb-plaza-item').length === 5);
  assert.deepEqual(await texts(page, '.kb-plaza-cta'), ['免费装到桌面', '✦ 20 兑换', '装到桌面', '立即装备', '免费装到桌面']);
  assert.deepEqual(await texts(page, '.kb-plaza-price-tag'), ['免费', '✦ 20', '✦ 30', '免费', '免费']);
  assert.deepEqual(await texts(page, '.kb-plaza-state-tag'), ['云端已拥有', '已装桌面']);
  assert.deepEqual(await texts(page, '.kb-plaza-author'), ['喵师傅', '帕维创作者', '帕维创作者', '帕维创作者', '<b>x</b>']);
  assert.equal(await page.getAttribute('.kb-plaza-item >> nth=0 >> .kb-plaza-name', 'title'), '键盘 k-free · 奶油色');
  assert.match(await page.textContent('.kb-plaza-item >> nth=0 >> .kb-plaza-meta'), /♡ 12/);
  assert.equal(await page.textContent('.kb-plaza-item >> nth=4 >> .kb-plaza-name'), '<img src=x onerror="window.__pwned=1">');
  assert.equal(await run(page, () => window.__pwned), undefined);
  // The unreachable cover gives way to the keyboard icon.
  await waitFor(page, () => !document.querySelector('.kb-plaza-item[data-kb-id="k-paid"] img'));
  assert.equal(await run(page, () => document.querySelector('.kb-plaza-item[data-kb-id="k-paid"] .kb-plaza-cover-wrap').firstElementChild.className), 'kb-plaza-cover-fallback');
  assert.equal(await page.isVisible('#kb-plaza-load-more'), true);
  assert.equal(await page.isVisible('#kb-plaza-auth-banner'), false);
  await page.screenshot({ path: `${OUT}browse.png` });

  await run(page, () => { window.__host.equipped = 'custom_kb:mine'; window.__plaza.rerender(); });
  assert.equal(await page.textContent('.kb-plaza-item[data-kb-id="k-installed"] .kb-plaza-cta'), '使用中');
  assert.equal(await page.isDisabled('.kb-plaza-item[data-kb-id="k-installed"] .kb-plaza-cta'), true);

  // Loading more: a failure is a toast and the grid stays.
  await page.click('#kb-plaza-load-more');
  assert.equal(await page.textContent('#kb-plaza-load-more'), '正在加载…');
  assert.deepEqual((await calls(page, 'account_list_market_keyboards')).at(-1), { sort: 'hot', q: null, page: 2 });
  await settle(page, 'account_list_market_keyboards', '网络开小差了', true);
  await waitFor(page, () => window.__host.toasts.includes('网络开小差了'));
  assert.equal(await page.locator('.kb-plaza-item').count(), 5);
  // A failed first page is the grid's text.
  await page.click('#kb-plaza-refresh');
  await settle(page, 'account_list_market_keyboards', '', true);
  await waitFor(page, () => document.getElementById('kb-plaza-status').textContent === '拉取键盘广场失败，请稍后重试');
  assert.equal(await page.locator('.kb-plaza-item').count(), 0);
});

test('a priced keyboard takes two clicks within 5 s and syncs stars around the buy', async (t) => {
  const page = await open(t, { clock: true });
  await auto(page, 'list_custom_keyboards', []);
  await run(page, () => window.__plaza.open());
  await settle(page, 'account_list_market_keyboards', feed([item('k-paid', { priceStars: 20, name: '琥珀' }), item('k-free', { name: '薄荷' })]));
  const cta = '.kb-plaza-item[data-kb-id="k-paid"] .kb-plaza-cta';
  await waitFor(page, (s) => document.querySelector(s)?.textContent === '✦ 20 兑换', cta);
  await page.click(cta);
  assert.equal(await page.textContent(cta), '确认消耗 ✦ 20');
  await page.clock.runFor(5000);
  assert.equal(await page.textContent(cta), '✦ 20 兑换', 'the confirmation lapses after 5 s');
  assert.deepEqual(await calls(page, 'account_acquire_market_keyboard'), []);

  await page.click(cta);
  await page.clock.runFor(4000);
  await page.click(cta);
  assert.equal(await page.textContent(cta), '正在获取…');
  assert.equal(await page.isDisabled(cta), true);
  let h = await host(page);
  assert.deepEqual(h.starSyncs, ['kb_plaza_acquire'], 'local spends reach the server before the buy');
  assert.equal(h.held, 1, 'spending waits');
  assert.deepEqual(await calls(page, 'account_acquire_market_keyboard'), []);
  await run(page, () => window.__host.releaseStarSync({ ok: true }));
  await waitFor(page, () => window.__sh.pending.some((p) => p.cmd === 'account_acquire_market_keyboard'));
  assert.deepEqual(await calls(page, 'account_acquire_market_keyboard'), [{ skinId: 'k-paid' }]);
  await auto(page, 'list_custom_keyboards', [localKb('amber', 'k-paid', '琥珀')]);
  await settle(page, 'account_acquire_market_keyboard', { keyboard: localKb('amber', 'k-paid'), alreadyOwned: false, priceStars: 20, balanceStars: 30, pinnedDesktop: true, message: '已消耗 ✦ 20 兑换并安装到本地键盘！' });
  await waitFor(page, () => window.__host.toasts.includes('已消耗 ✦ 20 兑换并装备「琥珀」！'));
  h = await host(page);
  assert.equal(h.equipped, 'custom_kb:amber');
  assert.deepEqual(h.starSyncs, ['kb_plaza_acquire', 'kb_plaza_acquire']);
  assert.equal(h.held, 1, 'still waiting for the sync after the buy');
  await run(page, () => window.__host.releaseStarSync({ ok: true }));
  await waitFor(page, () => window.__host.held === 0);
  assert.equal(await page.textContent(cta), '使用中');

  // A free keyboard: one click, no star sync, nothing held.
  await page.click('.kb-plaza-item[data-kb-id="k-free"] .kb-plaza-cta');
  assert.deepEqual((await calls(page, 'account_acquire_market_keyboard')).at(-1), { skinId: 'k-free' });
  await settle(page, 'account_acquire_market_keyboard', { keyboard: null, alreadyOwned: false, priceStars: 0, balanceStars: null, pinnedDesktop: false, message: '已领养存入云端键盘库！当前桌面槽位已满，请先在「我的云端键盘」移出一把后再装到桌面' });
  await waitFor(page, () => window.__host.toasts.at(-1).startsWith('已领养存入云端键盘库'));
  h = await host(page);
  assert.equal(h.starSyncs.length, 2);
  assert.equal(h.holds, 1);
  assert.equal(await page.textContent('.kb-plaza-item[data-kb-id="k-free"] .kb-plaza-state-tag'), '云端已拥有');
});

test('owned keyboards are pinned, installed ones equipped without a request', async (t) => {
  const page = await open(t);
  await run(page, () => { window.__host.keyboards = [{ id: 'custom_kb:mine', name: '我的', marketplaceId: 'k-installed' }]; });
  await run(page, () => window.__plaza.open());
  await settle(page, 'account_list_market_keyboards', feed([
    item('k-owned', { priceStars: 30, name: '云朵', viewer: { owned: true, pinnedDesktop: false } }), item('k-installed'),
  ]));
  await waitFor(page, () => document.querySelectorAll('.kb-plaza-item').length === 2);
  await page.click('.kb-plaza-item[data-kb-id="k-owned"] .kb-plaza-cta');
  assert.deepEqual(await calls(page, 'account_toggle_cloud_skin_pin'), [{ skinId: 'k-owned', pinnedDesktop: true }]);
  assert.deepEqual(await calls(page, 'account_acquire_market_keyboard'), [], 'never bought again');
  await auto(page, 'list_custom_keyboards', [{ id: 'custom_kb:mine', name: '我的', marketplaceId: 'k-installed' }, localKb('cloud', 'k-owned', '云朵')]);
  await settle(page, 'account_toggle_cloud_skin_pin', { items: [], keyboards: [], keyboardPinnedCount: 2, keyboardPinLimit: 5, syncedCount: 1, removedCount: 0 });
  await waitFor(page, () => window.__host.toasts.includes('已装到桌面并装备创意键盘「云朵」'));
  assert.equal((await host(page)).equipped, 'custom_kb:cloud');
  assert.equal(await page.textContent('#kb-plaza-slot-badge'), '2/5');

  const before = (await run(page, () => window.__sh.calls.length));
  await page.click('.kb-plaza-item[data-kb-id="k-installed"] .kb-plaza-cta');
  assert.equal(await run(page, () => window.__sh.calls.length), before, 'no request');
  assert.equal((await host(page)).equipped, 'custom_kb:mine');
  assert.ok((await host(page)).toasts.includes('已装备创意键盘「我的」'));
  assert.equal(await page.isVisible('#kb-plaza-modal'), false, 'the panel closed');
});

test('typing sends one request after 240 ms of quiet and late answers are dropped', async (t) => {
  const page = await open(t, { clock: true });
  await run(page, () => window.__plaza.open());
  await page.fill('#kb-plaza-search', '奶');
  await page.clock.runFor(100);
  await page.type('#kb-plaza-search', '糖 ');
  await page.clock.runFor(239);
  assert.equal((await calls(page, 'account_list_market_keyboards')).length, 1, 'only the opening request so far');
  await page.clock.runFor(1);
  assert.deepEqual((await calls(page, 'account_list_market_keyboards')).at(-1), { sort: 'hot', q: '奶糖', page: 1 });
  await page.click('[data-kb-plaza-sort="free"]');
  assert.equal(await page.getAttribute('[data-kb-plaza-sort="free"]', 'aria-pressed'), 'true');
  assert.deepEqual((await calls(page, 'account_list_market_keyboards')).at(-1), { sort: 'free', q: '奶糖', page: 1 });
  // The newest answer first, then the two older ones.
  await run(page, () => {
    const p = window.__sh.pending.splice(0);
    p.at(-1).resolve({ items: [{ id: 'k-new', name: '最新' }], hasMore: false, authenticated: true });
    p[1].resolve({ items: [{ id: 'k-old', name: '旧的' }], hasMore: true, authenticated: true });
    p[0].reject('旧的失败');
  });
  await waitFor(page, () => document.querySelectorAll('.kb-plaza-item').length === 1);
  await page.clock.runFor(50);
  await run(page, () => window.__plaza.rerender());
  assert.deepEqual(await texts(page, '.kb-plaza-name'), ['最新']);
  assert.equal(await page.isVisible('#kb-plaza-load-wrap'), false);
  assert.equal(await page.isVisible('#kb-plaza-status'), false);
  assert.deepEqual((await host(page)).toasts, []);
  await page.fill('#kb-plaza-search', '没有这种');
  await page.clock.runFor(240);
  await settle(page, 'account_list_market_keyboards', feed([]));
  await waitFor(page, () => document.getElementById('kb-plaza-status').textContent === '没有找到与「没有这种」相关的广场键盘');
});

test('signed out: the banner, the sign-in prompts, and a changed session is not read as signed out', async (t) => {
  const page = await open(t);
  await run(page, () => window.__plaza.open());
  await settle(page, 'account_list_market_keyboards', feed([item('k-free')], { authenticated: false }));
  await waitFor(page, () => !document.getElementById('kb-plaza-auth-banner').classList.contains('is-hidden'));
  assert.match(await page.textContent('#kb-plaza-auth-banner'), /登录帕维账号即可一键免费获取或星光兑换广场键盘并同步到桌面/);
  await auto(page, 'open_settings_window', null);
  await page.click('.kb-plaza-cta');
  assert.deepEqual(await calls(page, 'account_acquire_market_keyboard'), []);
  assert.ok((await host(page)).toasts.includes('请先登录帕维账号后再获取广场键盘'));
  assert.equal((await calls(page, 'open_settings_window')).length, 1);
  await page.click('#kb-plaza-go-login');
  assert.equal((await calls(page, 'open_settings_window')).length, 2);

  // The cloud tab: a text naming sign-in while the account says signed in is shown as it is.
  await auto(page, 'account_get_status', { authenticated: true, lastSyncAt: 0 });
  await page.click('#kb-plaza-tab-cloud');
  assert.equal(await page.getAttribute('#kb-plaza-tab-cloud', 'aria-selected'), 'true');
  assert.equal(await page.isVisible('#kb-plaza-browse-pane'), false);
  assert.equal(await page.textContent('#kb-plaza-cloud-list'), '正在同步云端键盘库…');
  assert.equal(await page.isDisabled('#kb-plaza-cloud-sync-btn'), true);
  await settle(page, 'account_sync_cloud_skins', '登录会话已变更，已取消本次云端皮肤同步', true);
  await waitFor(page, () => document.getElementById('kb-plaza-cloud-list').textContent === '登录会话已变更，已取消本次云端皮肤同步');
  await auto(page, 'account_get_status', { authenticated: false, lastSyncAt: 0 });
  await page.click('#kb-plaza-cloud-sync-btn');
  await settle(page, 'account_sync_cloud_skins', '请先登录帕维账号', true);
  await waitFor(page, () => document.getElementById('kb-plaza-cloud-list').textContent === '请先在设置页登录帕维账号，即可查看并管理你在键盘广场领养的作品。');
  assert.equal(await page.isVisible('#kb-plaza-auth-banner'), true);
  assert.equal(await page.isDisabled('#kb-plaza-cloud-sync-btn'), false);
  await page.screenshot({ path: `${OUT}cloud-signed-out.png` });
});

test('the cloud tab lists the library with its pins; the shelf button syncs it', async (t) => {
  const page = await open(t);
  const lib = (keyboards, extra = {}) => ({ items: [], pinnedCount: 0, pinLimit: 0, keyboards, keyboardPinnedCount: 1, keyboardPinLimit: 5, syncedCount: 0, removedCount: 0, ...extra });
  const libKb = (id, pinned, extra = {}) => ({ id, slug: id, name: `键盘 ${id}`, species: '', skinVersion: 2, priceStars: 0, allowRemix: false, pinnedDesktop: pinned, coverUrl: '', source: '', author: null, ...extra });
  await run(page, () => { window.__host.keyboards = [{ id: 'custom_kb:one', name: '键盘 k-1', marketplaceId: 'k-1' }]; });
  await run(page, () => window.__plaza.open('cloud'));
  assert.equal(await page.textContent('#kb-plaza-cloud-quota'), '桌面槽位：同步后显示');
  await settle(page, 'account_sync_cloud_skins', lib([libKb('k-1', true), libKb('k-2', false, { skinVersion: 0 })]));
  await waitFor(page, () => document.querySelectorAll('.kb-plaza-cloud-row').length === 2);
  assert.equal(await page.textContent('#kb-plaza-cloud-quota'), '桌面槽位 1/5（移除本地仅释放槽位，云端永久保留）');
  assert.equal(await page.textContent('#kb-plaza-slot-badge'), '1/5');
  assert.deepEqual(await texts(page, '.kb-plaza-cloud-sub'), ['v2 · 已装在桌面', 'v1 · 仅存云端']);
  assert.deepEqual(await texts(page, '.kb-plaza-cloud-row >> nth=0 >> button'), ['装备', '移出本地']);
  assert.deepEqual(await texts(page, '.kb-plaza-cloud-row >> nth=1 >> button'), ['装到桌面']);
  await page.screenshot({ path: `${OUT}cloud.png` });

  // Unpin: the button waits, then the list is drawn again.
  await auto(page, 'list_custom_keyboards', []);
  await page.click('.kb-plaza-cloud-row >> nth=0 >> text=移出本地');
  assert.deepEqual(await calls(page, 'account_toggle_cloud_skin_pin'), [{ skinId: 'k-1', pinnedDesktop: false }]);
  assert.equal(await page.isDisabled('.kb-plaza-cloud-row >> nth=0 >> text=移出本地'), true);
  await settle(page, 'account_toggle_cloud_skin_pin', lib([libKb('k-1', false), libKb('k-2', false)], { keyboardPinnedCount: 0, removedCount: 1 }));
  await waitFor(page, () => window.__host.toasts.includes('已移出本地槽位「键盘 k-1」'));
  assert.deepEqual(await texts(page, '.kb-plaza-cloud-sub'), ['v2 · 仅存云端', 'v2 · 仅存云端']);
  assert.equal(await page.textContent('#kb-plaza-slot-badge'), '0/5');
  // A refused pin keeps the row and enables its button again.
  await page.click('.kb-plaza-cloud-row >> nth=1 >> text=装到桌面');
  await settle(page, 'account_toggle_cloud_skin_pin', '桌面槽位已满，请先移出一把后再装到桌面', true);
  await waitFor(page, () => window.__host.toasts.includes('桌面槽位已满，请先移出一把后再装到桌面'));
  assert.equal(await page.isDisabled('.kb-plaza-cloud-row >> nth=1 >> text=装到桌面'), false);

  // An empty library, a library without a limit, and the shelf's button.
  await page.click('#kb-plaza-cloud-sync-btn');
  await settle(page, 'account_sync_cloud_skins', lib([], { keyboardPinLimit: 0 }));
  await waitFor(page, () => document.getElementById('kb-plaza-cloud-list').textContent === '你还没有在键盘广场领养过键盘，切换到「浏览广场」挑一把吧！');
  assert.equal(await page.isVisible('#kb-plaza-slot-badge'), false);
  await run(page, () => window.__plaza.close());
  for (const [answer, toast] of [
    [lib([libKb('k-1', true)], { syncedCount: 1 }), '云端同步完成：已同步 1 项，云端共 1 把广场键盘'],
    [lib([libKb('k-1', true)]), '云端键盘已是最新（共 1 把）'],
    [lib([]), '云端暂无已领养的广场键盘，可点击「键盘广场」挑选'],
  ]) {
    await page.click('#shelf-sync');
    assert.equal(await page.isDisabled('#shelf-sync'), true);
    await settle(page, 'account_sync_cloud_skins', answer);
    await waitFor(page, (text) => window.__host.toasts.at(-1) === text, toast);
    assert.equal(await page.isDisabled('#shelf-sync'), false);
  }
  await auto(page, 'account_get_status', { authenticated: false });
  await page.click('#shelf-sync');
  await settle(page, 'account_sync_cloud_skins', '请先登录帕维账号', true);
  await waitFor(page, () => window.__host.toasts.at(-1) === '请先在设置页登录帕维账号后再同步云端键盘');
});

test('a page draws at most the 24 keyboards asked for, shows each work once and ends at page 50', async (t) => {
  const page = await open(t);
  await run(page, () => window.__plaza.open());
  await waitFor(page, () => window.__sh.pending.some((p) => p.cmd === 'account_list_market_keyboards'));
  await run(page, () => {
    const items = Array.from({ length: 100000 }, (_, n) => ({ id: `k-${n}`, name: `键盘 ${n}`, priceStars: 0, viewer: null, author: null }));
    window.__sh.settle('account_list_market_keyboards', { items, total: 100000, page: 1, hasMore: true, authenticated: true });
  });
  await waitFor(page, () => document.querySelectorAll('.kb-plaza-item').length > 0);
  assert.equal(await page.locator('.kb-plaza-item').count(), 24);
  // The next page repeats two works the feed moved: they are not drawn twice.
  await page.click('#kb-plaza-load-more');
  await settle(page, 'account_list_market_keyboards', feed([item('k-22'), item('k-23'), item('k-24')], { page: 2, hasMore: true }));
  await waitFor(page, () => document.querySelectorAll('.kb-plaza-item').length === 25);
  assert.deepEqual((await run(page, () => [...document.querySelectorAll('.kb-plaza-item')].map((c) => c.dataset.kbId))).slice(-3), ['k-22', 'k-23', 'k-24']);
  // Page 50 is the last one asked for, whatever the answer says.
  await run(page, () => {
    window.__sh.auto.account_list_market_keyboards = (args) => ({ items: [{ id: `p-${args.page}`, name: 'n' }], total: 99, page: args.page,
      hasMore: true, authenticated: true });
  });
  for (let asked = 3; asked <= 50; asked += 1) {
    await page.click('#kb-plaza-load-more');
    await waitFor(page, (n) => document.querySelectorAll('.kb-plaza-item').length === 25 + n - 2, asked);
  }
  assert.deepEqual((await calls(page, 'account_list_market_keyboards')).at(-1).page, 50);
  assert.equal(await page.isVisible('#kb-plaza-load-more'), false);
});

test('while an acquire is in flight, more clicks on the same work send nothing and charge nothing', async (t) => {
  const page = await open(t);
  await auto(page, 'list_custom_keyboards', []);
  await run(page, () => window.__plaza.open());
  await settle(page, 'account_list_market_keyboards', feed([item('k-paid', { priceStars: 20, name: '琥珀' })]));
  const cta = '.kb-plaza-item[data-kb-id="k-paid"] .kb-plaza-cta';
  await waitFor(page, (s) => document.querySelector(s)?.textContent === '✦ 20 兑换', cta);
  await page.click(cta);
  await run(page, () => { window.__host.starSyncAnswer = { ok: true }; });
  // The confirming click and two more that reached the same button before it was drawn again.
  await run(page, (s) => { const b = document.querySelector(s); b.click(); b.click(); b.click(); }, cta);
  await waitFor(page, () => window.__sh.pending.some((p) => p.cmd === 'account_acquire_market_keyboard'));
  await page.dblclick(cta, { force: true });
  assert.deepEqual(await calls(page, 'account_acquire_market_keyboard'), [{ skinId: 'k-paid' }], 'one buy');
  assert.deepEqual((await host(page)).starSyncs, ['kb_plaza_acquire'], 'one star sync before it');
  await settle(page, 'account_acquire_market_keyboard', { keyboard: null, alreadyOwned: false, priceStars: 20, balanceStars: 30, pinnedDesktop: false, message: '已消耗 ✦ 20' });
  await waitFor(page, () => window.__host.toasts.length > 0);
  assert.deepEqual(await calls(page, 'account_acquire_market_keyboard'), [{ skinId: 'k-paid' }], 'still one buy');
});
