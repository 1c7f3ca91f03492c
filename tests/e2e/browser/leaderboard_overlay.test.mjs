// The leaderboard panel on its four host pages in Debian's Chromium: sample boards in preview, and inside
// a fake shell whose board answers the test releases one by one (stale answers dropped, failures, the
// signed-out footer, privacy, outside text as text). Screenshots go to test-output/leaderboard/.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/leaderboard');
const env = useFixtureBrowser({ pagesFirst: true });
before(() => mkdirSync(OUT, { recursive: true }));

// A shell whose leaderboard commands wait until the test settles them: window.__lb.settle(i, value, failed).
function fakeShell(label) {
  const lb = { calls: [], pending: [] };
  lb.settle = (i, value, failed = false) => (failed ? lb.pending[i].reject(value) : lb.pending[i].resolve(value));
  window.__lb = lb;
  window.__PAWVELLA_SHELL__ = {
    invoke: (cmd, args) => {
      lb.calls.push([cmd, args ?? null]);
      if (!cmd.startsWith('leaderboard_')) return Promise.resolve(null);
      return new Promise((resolve, reject) => lb.pending.push({ cmd, args, resolve, reject }));
    },
    listen: async () => () => {},
    emit: async () => {},
    emitTo: async () => {},
    getCurrentWindow: () => ({ label, startDragging: async () => {}, hide: async () => {} }),
  };
}

async function open(path, { shell = null, viewport = { width: 450, height: 310 } } = {}, t = null) {
  const page = await env.browser.newPage({ viewport });
  t?.after(() => page.close());
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' && !m.location().url.endsWith('favicon.ico')) errors.push(m.text()); });
  if (shell) await page.addInitScript(fakeShell, shell);
  await page.goto(`${env.server.url}/${path}`);
  const entry = `/src/${path.split('.html')[0]}.js?v=1`;
  await page.evaluate(async (url) => (await import(url)).ready, entry);
  return { page, errors };
}

const panelText = (page, selector) => page.evaluate((s) => [...document.querySelectorAll(s)].map((n) => n.textContent), selector);
const isOpen = (page) => page.evaluate(() => document.querySelector('.lb-overlay').classList.contains('is-open'));
const pending = (page) => page.evaluate(() => window.__lb.pending.map((p) => [p.cmd, p.args]));
const settle = (page, i, value, failed = false) => page.evaluate(([a, b, c]) => window.__lb.settle(a, b, c), [i, value, failed]);
const rowNames = (page) => panelText(page, '.lb-row .lb-name');

const answer = (extra = {}) => ({
  ok: true, authenticated: true, board_key: 'fishing:collection', period: 'all', period_key: 'all', next_reset_at: null, total_players: 2,
  entries: [
    { rank: 1, display_name: '<img src=x onerror="window.__pwned=1">', avatar_color: 'cat:#55769c', pet_species: 'corgi', title_label: '湖畔传说',
      score: 1480, meta: { normalCount: 61, shinyCount: 4, giantCount: 7 }, is_me: false },
    { rank: 2, display_name: '  ', avatar_color: 'nonsense', pet_species: 'dragon', title_label: '', score: 20, meta: { normalCount: 2 }, is_me: true },
  ],
  me: { authenticated: true, opt_out: false, display_name: 'Mia', avatar_color: '#38c996', rank: 2, score: 20, meta: { normalCount: 2 }, pet_species: 'cat', title_label: '' },
  ...extra,
});

test('preview: each host opens its panel on sample boards and Escape closes it first', { timeout: 90000 }, async () => {
  const hosts = [
    ['fishing.html?preview=1', '#btn-fishing-leaderboard', '摸鱼钓鱼排行', '图鉴收藏'],
    ['aquarium.html?demo=1', '#btn-aqua-leaderboard', '摸鱼钓鱼排行', '图鉴收藏'],
    ['restaurant.html', '#btn-restaurant-leaderboard', '烟火小馆排行', '主线总分'],
    ['restaurant.html?endless=1', '#btn-restaurant-leaderboard', '烟火小馆排行', '无尽夜市'],
    ['rhythm.html', '#btn-rhythm-leaderboard', '喵呜音浪排行', '单曲谱面'],
  ];
  for (const [path, button, title, board] of hosts) {
    const viewport = { aquarium: { width: 900, height: 640 }, rhythm: { width: 620, height: 430 } }[path.split('.')[0]];
    const { page, errors } = await open(path, viewport ? { viewport } : {});
    await page.click(button);
    await page.waitForSelector('.lb-row');
    assert.equal((await panelText(page, '.lb-title'))[0], title, path);
    assert.equal((await panelText(page, '.lb-board-seg .is-active'))[0], board, `${path}: the first board`);
    assert.equal((await page.$$('.lb-row.is-me')).length, 1, `${path}: the player's own row`);
    await page.waitForTimeout(250);
    await page.screenshot({ path: `${OUT}/${path.replace(/[^a-z]+/g, '-')}.png` });
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page), false, `${path}: Escape closes the panel`);
    assert.deepEqual(errors, [], path);
    await page.close();
  }
});

test('preview rhythm: the chart filter row, the weekly countdown, and hiding the player', { timeout: 60000 }, async (t) => {
  const { page, errors } = await open('rhythm.html', { viewport: { width: 620, height: 430 } }, t);
  await page.click('#btn-rhythm-leaderboard');
  await page.waitForSelector('.lb-row');
  assert.equal(await page.evaluate(() => document.querySelector('.lb-filter-row').classList.contains('is-hidden')), false);
  await page.click('.lb-board-seg [data-board="overall"]');
  assert.equal(await page.evaluate(() => document.querySelector('.lb-filter-row').classList.contains('is-hidden')), true);
  await page.click('.lb-period-seg [data-period="weekly"]');
  await page.waitForSelector('.lb-row');
  assert.match((await panelText(page, '.lb-meta-hint'))[0], /^\d+人上榜 · 3天5小时后重置$/);
  await page.click('.lb-footer .lb-soft-btn');
  await page.waitForFunction(() => document.querySelector('.lb-footer .lb-pill')?.textContent === '已隐藏');
  assert.equal((await page.$$('.lb-row.is-me')).length, 0, 'hidden: the own row leaves the list');
  assert.equal(await page.evaluate(() => document.querySelector('.lb-privacy-btn').classList.contains('is-opt-out')), true);
  await page.screenshot({ path: `${OUT}/rhythm-weekly-hidden.png` });
  assert.deepEqual(errors, []);
});

test('in the shell: stale answers dropped, failures, outside text as text, and the footers', { timeout: 60000 }, async (t) => {
  const { page, errors } = await open('fishing.html', { shell: 'fishing' }, t);
  await page.click('#btn-fishing-leaderboard');
  await page.waitForFunction(() => window.__lb.pending.length === 1);
  // No back-fill while the record is empty: the fetch comes at once.
  assert.deepEqual(await pending(page), [['leaderboard_fetch', { game: 'fishing', board: 'collection', period: 'all', track: null, difficulty: null, limit: 50 }]]);
  await page.click('.lb-period-seg [data-period="weekly"]');
  await page.click('.lb-period-seg [data-period="all"]');
  await page.waitForFunction(() => window.__lb.pending.length === 3);
  await settle(page, 2, answer());
  await page.waitForSelector('.lb-row');
  await settle(page, 0, answer({ entries: [{ rank: 1, display_name: 'stale', score: 1 }] }));
  await settle(page, 1, answer({ entries: [{ rank: 1, display_name: 'stale weekly', score: 1 }] }));
  await page.waitForTimeout(100);
  assert.deepEqual(await rowNames(page), ['<img src=x onerror="wind', '帕维玩家'], 'only the last switch shows; names as text, 24 characters');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(await panelText(page, '.lb-row .lb-score-sub'), ['图鉴 61/100 · 异色 4 · 巨无霸 7', '图鉴 2/100']);
  assert.deepEqual(await panelText(page, '.lb-avatar'), ['<', '帕']);
  assert.deepEqual(await panelText(page, '.lb-species-tag'), ['柯基', '小猫']);
  assert.equal((await panelText(page, '.lb-meta-hint'))[0], '2人上榜 · 图鉴×10 + 异色×25 + 巨无霸×20');
  assert.equal((await panelText(page, '.lb-footer'))[0], '第 2 名Mia · 20 分 (图鉴 2/100)隐私隐藏');

  // A failed privacy change toasts and leaves the list and the button as they were.
  await page.click('.lb-privacy-btn');
  await page.waitForFunction(() => window.__lb.pending.length === 4);
  assert.deepEqual((await pending(page))[3], ['leaderboard_set_privacy', { optOut: true }]);
  await settle(page, 3, '请先登录帕维账号后再调整排行隐私设置', true);
  await page.waitForFunction(() => !document.querySelector('.lb-privacy-btn').disabled);
  assert.equal(await page.evaluate(async () => (await import('/src/fishing.js?v=1')).fishingPage.state.message?.text), '切换隐私状态失败',
    'a bare text failure has no message');
  assert.equal((await rowNames(page)).length, 2);

  // A failed fetch, then a retry that answers signed out.
  await page.click('.lb-refresh-btn');
  await page.waitForFunction(() => window.__lb.pending.length === 5);
  await settle(page, 4, '服务器暂时繁忙（HTTP 503），请稍后重试', true);
  await page.waitForSelector('.lb-retry-btn');
  assert.equal((await panelText(page, '.lb-empty > div'))[0], '网络连接失败，请稍后重试');
  await page.click('.lb-retry-btn');
  await page.waitForFunction(() => window.__lb.pending.length === 6);
  await settle(page, 5, answer({ authenticated: false, entries: [], total_players: 0, me: { authenticated: false } }));
  await page.waitForFunction(() => document.querySelector('.lb-footer .lb-pill')?.textContent === '游客');
  assert.equal((await panelText(page, '.lb-empty'))[0], '榜单暂无人上榜，完成一局即可冲榜！');
  assert.equal(await page.evaluate(() => document.querySelector('.lb-privacy-btn').hidden), true);
  await page.click('.lb-footer .lb-soft-btn');
  await page.waitForFunction(() => window.__lb.calls.some(([c]) => c === 'open_settings_window'));

  // An answer that arrives after closing is never drawn.
  await page.click('.lb-board-seg [data-board="manual_catches"]');
  await page.waitForFunction(() => window.__lb.pending.length === 7);
  await page.keyboard.press('Escape');
  await settle(page, 6, answer());
  await page.waitForTimeout(100);
  assert.equal((await rowNames(page)).length, 0, 'dropped after closing');
  assert.deepEqual(errors, []);
});

test('in the shell: a run submits its board, the result button opens it, and the back-fill runs once before the first fetch', { timeout: 90000 }, async (t) => {
  const { page, errors } = await open('restaurant.html', { shell: 'restaurant' }, t);
  // A finished endless run submits its board with the weekly figures.
  await page.evaluate(async () => {
    const { restaurantPage } = await import('/src/restaurant.js?v=1');
    restaurantPage.state.record.endlessUnlocked = true;
    const s = restaurantPage.startSession({ endless: true, autoStart: true });
    s.ordersServed = 3;
    s.maxCombo = 2;
    s.timeRemainingSec = 0;
  });
  await page.waitForFunction(() => window.__lb.pending.length === 1, null, { timeout: 20000 });
  const [cmd, args] = (await pending(page))[0];
  assert.equal(cmd, 'leaderboard_submit');
  assert.equal(args.payload.include_weekly, true);
  assert.deepEqual(args.payload.entries, [{ game: 'restaurant', board: 'endless', score: 3, run_score: 3, run_combo: 2, title_label: '',
    meta: { served: 3, maxCombo: 2 } }]);
  await settle(page, 0, { ok: true, accepted: 1 });

  // The result button closes the result and opens the run's board; the back-fill goes before the fetch.
  await page.waitForSelector('#result-backdrop:not(.is-hidden)');
  await page.click('#btn-res-leaderboard');
  assert.equal(await page.evaluate(() => document.getElementById('result-backdrop').classList.contains('is-hidden')), true);
  assert.equal((await panelText(page, '.lb-board-seg .is-active'))[0], '无尽夜市');
  await page.waitForFunction(() => window.__lb.pending.length === 2);
  const [backfill, filled] = (await pending(page))[1];
  assert.equal(backfill, 'leaderboard_submit', 'the back-fill goes first');
  assert.equal(filled.payload.include_weekly, false);
  await page.keyboard.press('Escape');
  await settle(page, 1, { ok: true, accepted: 1 });
  await page.waitForTimeout(100);
  assert.equal((await pending(page)).length, 2, 'closed while the back-fill ran: no fetch follows');

  // Reopened on a stage: its board, and no second back-fill.
  await page.evaluate(async () => (await import('/src/restaurant.js?v=1')).restaurantPage.startSession({ stageId: 1 }));
  await page.click('#btn-restaurant-leaderboard');
  await page.waitForFunction(() => window.__lb.pending.length === 3);
  const [fetchCmd, fetchArgs] = (await pending(page))[2];
  assert.deepEqual([fetchCmd, fetchArgs.board], ['leaderboard_fetch', 'campaign']);
  await page.screenshot({ path: `${OUT}/restaurant-loading.png` });
  assert.deepEqual(errors, []);
});

test('in the shell: other players\' texts are cleaned to fit their row, and a huge answer draws the 50 rows asked for', { timeout: 60000 }, async (t) => {
  const { page, errors } = await open('rhythm.html', { shell: 'rhythm', viewport: { width: 620, height: 430 } }, t);
  await page.click('#btn-rhythm-leaderboard');
  await page.waitForFunction(() => window.__lb.pending.some((p) => p.cmd === 'leaderboard_fetch'));
  const rlo = '\u202e';
  const hostile = (rank, extra) => ({ rank, display_name: `${rlo}${'名'.repeat(60)}\u0007`, avatar_color: '#55769c', pet_species: 'cat',
    title_label: `\u0007\u001b[2J${rlo}称号\r\n\u0000${'长'.repeat(80)}`, score: 574560,
    meta: { rank: `${rlo}${'S'.repeat(349)}`, accuracy: 99.1, ap: true }, is_me: false, ...extra });
  const i = await page.evaluate(() => window.__lb.pending.findIndex((p) => p.cmd === 'leaderboard_fetch'));
  await settle(page, i, answer({ board_key: 'rhythm:chart:vinyl_morning:chill', total_players: 2,
    entries: [hostile(1), hostile(2, { display_name: 'Mia', title_label: '\u200b\u2066', is_me: true })] }));
  await page.waitForSelector('.lb-row');
  assert.deepEqual(await panelText(page, '.lb-row .lb-score-sub'), ['SSSSSSSS · 99.1% · AP', 'SSSSSSSS · 99.1% · AP']);
  assert.deepEqual(await panelText(page, '.lb-row .lb-title-tag'), [`[2J称号${'长'.repeat(27)}`], 'controls gone, 32 characters, an empty one not drawn');
  assert.equal((await rowNames(page))[0], '名'.repeat(24));
  const overflow = await page.evaluate(() => [...document.querySelectorAll('.lb-row')].map((r) => r.scrollWidth - r.clientWidth));
  assert.deepEqual(overflow, [0, 0], 'every row keeps within its width');
  assert.equal(await page.evaluate(() => /[\u0000-\u001f\u202a-\u202e]/.test(document.querySelector('.lb-list').textContent)), false);
  await page.screenshot({ path: `${OUT}/rhythm-hostile-texts.png` });

  // 200,000 rows for the 50 asked: 50 drawn over the server's count.
  await page.click('.lb-refresh-btn');
  await page.waitForFunction(() => window.__lb.pending.length >= 2 && window.__lb.pending.at(-1).cmd === 'leaderboard_fetch');
  await page.evaluate((base) => {
    const rows = Array.from({ length: 200000 }, (_, n) => ({ rank: n + 1, display_name: `玩家${n + 1}`, avatar_color: '#55769c', pet_species: 'cat',
      title_label: '', score: 500000 - n, meta: { rank: 'S', accuracy: 97 }, is_me: false }));
    window.__lb.settle(window.__lb.pending.length - 1, { ...base, total_players: 200000, entries: rows });
  }, answer());
  await page.waitForFunction(() => document.querySelectorAll('.lb-row').length > 0);
  assert.equal(await page.locator('.lb-row').count(), 50);
  assert.deepEqual((await rowNames(page)).slice(-1), ['玩家50']);
  assert.match((await panelText(page, '.lb-meta-hint'))[0], /^200000人上榜 · /);
  assert.deepEqual(errors, []);
});
