// The shelf page in Chromium over a scripted shell: syncs, drops, paste, drag-out, keys, size
// reports, both layouts and text safety; screenshots are written for review.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { pauseClock } from '../lib/pageClock.mjs';

const env = useFixtureBrowser();
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-shelf-page');
mkdirSync(shots, { recursive: true });

function installFakeShell() {
  window.__calls = [];
  window.__answers = {};
  window.__listeners = {};
  window.__fire = (event, payload, source = 'pet') => {
    for (const handler of window.__listeners[event] ?? []) handler({ event, payload, source });
  };
  window.__PAWVELLA_SHELL__ = {
    invoke(cmd, args) {
      window.__calls.push({ cmd, args: args ?? null });
      const answer = window.__answers[cmd];
      if (answer && answer.reject !== undefined) return Promise.reject(answer.reject);
      if (answer === 'hold') return new Promise(() => {});
      if (answer === 'defer') return new Promise((resolve) => (window.__deferred ??= []).push(resolve));
      return Promise.resolve(answer === undefined ? null : answer);
    },
    listen(event, handler) {
      (window.__listeners[event] ??= []).push(handler);
      return Promise.resolve(() => {});
    },
    emit: (event, payload) => { window.__calls.push({ emit: event, payload }); return Promise.resolve(); },
    emitTo: (label, event, payload) => { window.__calls.push({ emitTo: label, event, payload }); return Promise.resolve(); },
    getCurrentWindow: () => ({ label: 'file-shelf' }),
  };
}

const item = (path, extra = {}) => ({ path, name: path.split('/').pop(), sizeBytes: 2048, ...extra });
const ANIMALS = ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep'];

function shelfState({ revision = 1, layoutMode = 'drawer', items = [], groups = [], activeGroupId = '', viewMode = 'list' } = {}) {
  return { version: 1, revision, updatedAt: 1000 + revision, layoutMode, viewMode, items, groups, activeGroupId, previewOpen: true };
}

async function openShelf(viewport = { width: 560, height: 420 }, { clock = false } = {}) {
  const page = await env.browser.newPage({ viewport });
  if (clock) await page.clock.install();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.addInitScript(installFakeShell);
  await page.goto(`${env.server.url}/shelf.html`);
  await page.waitForFunction(() => (window.__listeners['file-shelf-sync'] ?? []).length > 0);
  return { page, errors };
}

const sync = (page, state, extra = {}, source = 'pet') =>
  page.evaluate(([s, e, src]) => window.__fire('file-shelf-sync', { state: s, ...e }, src), [state, extra, source]);
const commits = (page) => page.evaluate(() => window.__calls.filter((c) => c.emit === 'shelf-commit').map((c) => c.payload));

test('the drawer renders rows as text and only syncs from the pet count', async () => {
  const { page, errors } = await openShelf();
  try {
    const evil = '<img src=x onerror=window.__pwned=1>.txt';
    const state = shelfState({
      items: [item(`/home/u/${evil}`), item('/home/u/report.pdf', { pinned: true }), item('/home/u/photos', { isDir: true }),
        { kind: 'snippet', content: 'https://example.com/docs' }, item('/home/u/gone.zip', { missing: true })],
      groups: [{ id: 'g1', name: '工作', animal: 'frog' }],
    });
    await sync(page, state, {}, 'market');
    assert.equal(await page.$$eval('.shelf-row', (rows) => rows.length), 0, 'a sync from another page is ignored');
    await sync(page, state);
    await page.waitForSelector('.shelf-row');
    const names = await page.$$eval('.shelf-row-name', (nodes) => nodes.map((n) => n.textContent));
    assert.equal(names[0], evil, 'the file name is text');
    assert.equal(await page.$('.shelf-row-name img'), null);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    const first = await page.$('.shelf-row');
    await sync(page, state);
    assert.equal(await first.evaluate((n) => n.isConnected), true, 'an unchanged sync does not re-render');
    await page.screenshot({ path: join(shots, 'drawer-list.png') });
    await sync(page, { ...state, revision: 2, updatedAt: 1003, viewMode: 'grid' });
    await page.waitForSelector('.shelf-list.is-grid');
    await page.screenshot({ path: join(shots, 'drawer-grid.png') });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('native drops, paste de-duplication and toasts in the drawer', async () => {
  const { page } = await openShelf();
  try {
    await sync(page, shelfState({ groups: [{ id: 'g1', name: 'A' }], activeGroupId: 'g1' }));
    await page.evaluate(() => window.__fire('file-shelf-native-drop', { paths: ['/a', '/b'], nx: 0.5, ny: 0.5 }, null));
    assert.deepEqual((await commits(page)).at(-1),
      { op: 'drop_paths', paths: ['/a', '/b'], targetGroupId: 'g1', insertIndex: 0, autoPackBatch: false, source: 'drawer' });
    await page.evaluate(() => { window.__answers.read_clipboard_file_paths = ['/c', '/d']; });
    await page.evaluate(() => {
      for (let i = 0; i < 2; i += 1) window.dispatchEvent(new ClipboardEvent('paste', { clipboardData: new DataTransfer() }));
    });
    await page.waitForFunction(() => window.__calls.filter((c) => c.emit === 'shelf-commit').length >= 2);
    await page.waitForTimeout(100);
    const drops = (await commits(page)).filter((c) => c.op === 'drop_paths' && c.paths[0] === '/c');
    assert.equal(drops.length, 1, 'two pastes within 180 ms add once');
    assert.equal(await page.textContent('#shelf-toast'), '已粘贴 2 个文件');
  } finally {
    await page.close();
  }
});

test('the clothesline at 0, 1, 6 and 20 entries, a pocket popover, hit rects and Escape', async () => {
  const { page, errors } = await openShelf({ width: 680, height: 236 });
  try {
    const cases = [
      ['clothesline-0', [], []],
      ['clothesline-1', [item('/x/notes.md')], []],
      ['clothesline-6', [item('/x/a.png', { groupId: 'g0' }), item('/x/b.pdf', { groupId: 'g0' }), item('/x/c.zip'), item('/x/d.js'),
        { kind: 'snippet', content: 'hello 暂存袋' }, item('/x/e.mp4')], [{ id: 'g0', name: '截图', animal: 'cat' }, { id: 'g1', name: '空袋', animal: 'sheep' }]],
      ['clothesline-20', Array.from({ length: 20 }, (_, i) => item(`/x/file-${i}.txt`, i < 6 ? { groupId: `g${i % 3}` } : {})),
        [0, 1, 2].map((i) => ({ id: `g${i}`, name: `袋${i}`, animal: ANIMALS[i + 2] }))],
    ];
    let revision = 1;
    for (const [name, items, groups] of cases) {
      revision += 1;
      await sync(page, shelfState({ revision, layoutMode: 'clothesline', items, groups }));
      await page.waitForFunction(() => document.body.classList.contains('is-clothesline'));
      await page.waitForTimeout(120);
      await page.screenshot({ path: join(shots, `${name}.png`) });
      if (name === 'clothesline-0') {
        assert.equal(await page.textContent('.cl-empty-hint'), '拖文件或 Ctrl+V 粘贴文件 / 截图 / 链接', 'Ctrl, not ⌘, off Apple systems');
      }
    }
    const lastRects = () => page.evaluate(() => window.__calls.filter((c) => c.cmd === 'set_file_shelf_hit_rects').at(-1).args.rects);
    const onScreen = () => page.$$eval('.cl-hanger', (nodes) => nodes.filter((n) => {
      const r = n.getBoundingClientRect();
      return r.right + 10 > 0 && r.left - 10 < window.innerWidth;
    }).length);
    let rects = await lastRects();
    const shown = await onScreen();
    assert.ok(shown >= 5 && shown < 17, `the track scrolls: ${shown} of 17 on screen`);
    assert.equal(rects.length, 1 + shown, 'the micro tools and each hanger on screen');
    assert.ok(rects.every((r) => r.w > 0 && r.h > 0 && r.x >= 0 && r.x + r.w <= 1.0001), 'positive sizes inside the window');
    assert.ok(rects.every((r) => Math.abs(Math.round(r.x * 1e4) - r.x * 1e4) < 1e-6), 'four decimals');
    const before = JSON.stringify(rects);
    await page.$eval('#cl-track', (t) => { t.scrollLeft = t.scrollWidth; });
    await page.waitForFunction((b) => JSON.stringify(window.__calls.filter((c) => c.cmd === 'set_file_shelf_hit_rects').at(-1).args.rects) !== b, before);
    rects = await lastRects();
    assert.ok(rects.some((r) => r.x + r.w > 0.95), 'scrolling to the end reports the last hangers');
    await page.$eval('#cl-track', (t) => { t.scrollLeft = 0; });
    const layouts = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'set_file_shelf_layout_mode').map((c) => c.args));
    assert.equal(layouts.at(-1).mode, 'clothesline');
    assert.equal(layouts.at(-1).itemCount, 17, 'three pockets and fourteen loose items');

    await page.setViewportSize({ width: 680, height: 584 });
    await page.$eval('.cl-pocket', (n) => n.click());
    await page.waitForSelector('#cl-pocket-popover:not([hidden])');
    await page.screenshot({ path: join(shots, 'clothesline-popover.png') });
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#cl-pocket-popover', (n) => n.hidden), true, 'Escape closes the popover first');
    await page.keyboard.press('Escape');
    assert.ok(await page.evaluate(() => window.__calls.some((c) => c.cmd === 'close_file_shelf_window')));
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a rope drop packs, a second drag-out is refused and Escape leaves the drawer open', async () => {
  const { page } = await openShelf({ width: 680, height: 236 });
  try {
    await sync(page, shelfState({ layoutMode: 'clothesline', items: [item('/x/a.txt'), item('/x/b.txt')] }));
    await page.waitForSelector('.cl-card');
    await page.evaluate(() => window.__fire('file-shelf-native-drop', { paths: ['/n1', '/n2'], nx: 0.9, ny: 0.9, lx: 600, ly: 200 }, null));
    const drop = (await commits(page)).at(-1);
    assert.equal(drop.autoPackBatch, true);
    assert.equal(drop.insertIndex, 2);
    assert.equal(drop.targetGroupId, '');

    await page.evaluate(() => { window.__answers.start_file_shelf_drag = 'hold'; });
    const box = await (await page.$('.cl-card')).boundingBox();
    for (let i = 0; i < 2; i += 1) {
      await page.mouse.move(box.x + 40, box.y + 50);
      await page.mouse.down();
      await page.mouse.move(box.x + 60, box.y + 70, { steps: 4 });
      await page.mouse.up();
    }
    const drags = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'start_file_shelf_drag'));
    assert.equal(drags.length, 1, 'a second drag-out while one is pending does nothing');
    assert.deepEqual(drags[0].args, { paths: ['/x/a.txt'] });

    await sync(page, shelfState({ revision: 2, layoutMode: 'drawer', items: [item('/x/a.txt')] }));
    await page.evaluate(() => window.__fire('file-shelf-drag-ended', { dropped: true, paths: ['/x/a.txt'] }, null));
    await page.waitForSelector('.shelf-row');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'close_file_shelf_window').length), 0);
  } finally {
    await page.close();
  }
});

test('a drawer resize reports once after it settles', async () => {
  const { page } = await openShelf(undefined, { clock: true });
  try {
    await sync(page, shelfState({}));
    // The settle timer runs on a paused clock, so a busy machine cannot stretch the gap between the two resizes.
    await pauseClock(page, 1000);
    await page.evaluate(() => {
      window.__resizes = [];
      window.addEventListener('resize', () => window.__resizes.push(window.innerWidth));
    });
    const resize = async (width, height) => {
      await page.setViewportSize({ width, height });
      await page.waitForFunction((w) => window.__resizes.includes(w), width);
    };
    await resize(650, 480);
    await page.clock.runFor(100);
    await resize(700, 500);
    await page.clock.runFor(200);
    assert.deepEqual((await commits(page)).filter((c) => c.op === 'set_window_bounds'), [], 'nothing while the drag goes on');
    await page.clock.runFor(250);
    let bounds = (await commits(page)).filter((c) => c.op === 'set_window_bounds');
    assert.deepEqual(bounds, [{ op: 'set_window_bounds', width: 700, height: 500 }]);
    await resize(703, 500);
    await page.clock.runFor(450);
    bounds = (await commits(page)).filter((c) => c.op === 'set_window_bounds');
    assert.equal(bounds.length, 1, 'a 3 px change is not reported');
  } finally {
    await page.close();
  }
});

const lineState = (extra) => shelfState({ layoutMode: 'clothesline', ...extra });
const toastText = (page) => page.evaluate(() => document.getElementById('cl-toast').firstChild?.textContent ?? '');
// The toast's text and button stay in the document after it hides, so a slow run still reads and clicks them.
const clickToastAction = (page) => page.$eval('#cl-toast .shelf-toast-action', (b) => b.click());
const drags = (page) => page.evaluate(() => window.__calls.filter((c) => c.cmd === 'start_file_shelf_drag').map((c) => c.args.paths));

// A hanger let go of glides back to its slot (a transition that starts with the next frame, so its box can
// read the same for two frames before it moves); the press is aimed once its glide and snap have ended.
async function pull(page, selector, dx, dy, { release = true } = {}) {
  await page.waitForFunction((sel) => document.querySelector(sel).getAnimations({ subtree: true })
    .every((a) => a.effect.getComputedTiming().endTime === Infinity), selector);
  const box = await (await page.$(selector)).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + Math.min(40, box.height / 2);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 6 });
  if (release) await page.mouse.up();
}

test('pockets: a new pocket opens in rename mode; names are collapsed and a taken one is refused', async () => {
  const { page } = await openShelf({ width: 680, height: 584 });
  try {
    const groups = [{ id: 'g1', name: '新口袋', animal: 'cat' }, { id: 'g2', name: '新口袋 2', animal: 'frog' }, { id: 'g3', name: 'Work', animal: 'sheep' }];
    await sync(page, lineState({ groups }), { activeSpecies: 'corgi' });
    await page.click('#cl-add-pocket-btn');
    const create = (await commits(page)).at(-1);
    assert.equal(create.op, 'create_group');
    assert.equal(create.name, '新口袋 3');
    assert.equal(create.activate, false);
    assert.equal(create.preferredSpecies, 'corgi');
    assert.equal(create.animal, 'corgi', 'the first unused animal, the pet first');
    await sync(page, lineState({ revision: 2, groups: [...groups, { id: 'g4', name: '新口袋 3', animal: 'corgi' }] }));
    await page.waitForSelector('#cl-pocket-popover:not([hidden]) .cl-pop-rename');
    assert.equal(await page.$eval('.cl-pop-rename', (n) => n === document.activeElement), true, 'the name field has the focus');
    await page.fill('.cl-pop-rename', '  my   new\tbag  ');
    await sync(page, lineState({ revision: 3, groups: [...groups, { id: 'g4', name: '新口袋 3', animal: 'corgi' }] }));
    assert.equal(await page.$eval('.cl-pop-rename', (n) => [n.value, n === document.activeElement].join('|')), '  my   new\tbag  |true',
      'a sync while renaming keeps the typed name');
    await page.keyboard.press('Enter');
    assert.deepEqual((await commits(page)).at(-1), { op: 'rename_group', groupId: 'g4', name: 'my new bag' });
    assert.equal(await toastText(page), '已重命名为「my new bag」');

    await page.click('.cl-pop-title');
    await page.fill('.cl-pop-rename', 'WORK');
    await page.keyboard.press('Enter');
    assert.equal(await toastText(page), '已有同名口袋');
    assert.ok(await page.$('.cl-pop-rename'), 'Enter keeps editing after a refusal');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.cl-pop-rename'), null, 'Escape cancels the rename first');
    assert.equal((await commits(page)).filter((c) => c.op === 'rename_group').length, 1);
    await page.screenshot({ path: join(shots, 'pocket-empty-popover.png') });

    await sync(page, lineState({ revision: 4, groups: Array.from({ length: 8 }, (_, i) => ({ id: `p${i}`, name: `袋${i}`, animal: ANIMALS[i] })) }));
    await page.waitForFunction(() => document.getElementById('cl-add-pocket-btn').classList.contains('is-at-limit'));
    assert.equal(await page.$eval('#cl-add-pocket-btn', (n) => n.title), '已达上限（最多 8 个口袋）');
    await page.click('#cl-add-pocket-btn');
    assert.equal(await toastText(page), '最多创建 8 个动物口袋');
  } finally {
    await page.close();
  }
});

test('pockets: pulling one down drags its files out; snippets alone stay; the picker and the menu', async () => {
  const { page } = await openShelf({ width: 680, height: 584 });
  try {
    const items = [item('/x/a.png', { groupId: 'g1' }), item('/x/gone.txt', { groupId: 'g1', missing: true }), item('/x/b.pdf', { groupId: 'g1' }),
      { kind: 'snippet', content: 'only text', groupId: 'g2' }];
    const groups = [{ id: 'g1', name: '截图', animal: 'cat' }, { id: 'g2', name: '片段', animal: 'frog' }];
    await sync(page, lineState({ items, groups }));
    await page.waitForSelector('.cl-pocket');
    await pull(page, '.cl-pocket[data-group-id="g2"]', 0, 30);
    assert.deepEqual(await drags(page), [], 'a pocket of snippets cannot be pulled');
    await pull(page, '.cl-pocket[data-group-id="g1"]', 0, 19, { release: false });
    assert.deepEqual(await drags(page), [], '19 px is not yet a pull');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal(await page.$eval('.cl-pocket[data-group-id="g1"] .cl-sway', (n) => n.style.transform), '', 'a peeled shell does not sway');
    assert.notEqual(await page.$eval('.cl-pocket[data-group-id="g2"] .cl-sway', (n) => n.style.transform), '', 'the others do');
    await page.mouse.move(340, 10);
    await page.mouse.up();
    await page.evaluate(() => { window.__answers.start_file_shelf_drag = 'hold'; });
    await pull(page, '.cl-pocket[data-group-id="g1"]', 0, 24);
    assert.deepEqual(await drags(page), [['/x/a.png', '/x/b.pdf']], 'all present files of the pocket');
    await page.evaluate(() => window.__fire('file-shelf-drag-ended', { dropped: false }, null));

    await page.click('.cl-pocket[data-group-id="g1"]', { button: 'right' });
    await page.waitForSelector('#cl-context-menu:not([hidden])');
    const entries = await page.$$eval('#cl-context-menu .cl-menu-item', (n) => n.map((b) => b.textContent));
    assert.deepEqual(entries, ['重命名口袋', '切换动物形象', '拆开挂回绳上', '移出此口袋'], 'no "all back to the rope" from a hanger');
    await page.click('#cl-context-menu >> text=切换动物形象');
    await page.waitForSelector('#cl-animal-picker:not([hidden])');
    assert.equal(await page.textContent('.cl-picker-head'), '选择口袋小动物');
    assert.equal(await page.$$eval('.cl-picker-option', (n) => n.length), 8);
    assert.equal(await page.textContent('.cl-picker-option.is-current'), '液态黑猫');
    await page.screenshot({ path: join(shots, 'pocket-animal-picker.png') });
    await page.click('.cl-picker-option:nth-child(3)');
    assert.deepEqual((await commits(page)).at(-1), { op: 'set_group_animal', groupId: 'g1', animal: 'frog' });
    assert.equal(await toastText(page), '已切换为「嫩绿圆蛙」口袋');
    assert.equal(await page.$eval('#cl-animal-picker', (n) => n.hidden), true);

    await page.click('.cl-pop-more');
    await page.waitForSelector('#cl-context-menu:not([hidden])');
    assert.ok((await page.$$eval('#cl-context-menu .cl-menu-item', (n) => n.map((b) => b.textContent))).includes('全部挂回绳上'));
    await page.screenshot({ path: join(shots, 'pocket-menu.png') });
    await page.click('#cl-context-menu >> text=移出此口袋');
    assert.deepEqual((await commits(page)).at(-1), { op: 'delete_group', groupId: 'g1', removeItems: true });
    assert.equal(await page.$eval('#cl-pocket-popover', (n) => n.hidden), true, 'the pocket closes');
    assert.equal(await toastText(page), '已移出口袋「截图」');
    await clickToastAction(page);
    const restore = (await commits(page)).at(-1);
    assert.equal(restore.op, 'restore_pocket_snapshot');
    assert.equal(restore.snapshot.group.id, 'g1');
    assert.deepEqual(restore.snapshot.items.map((i) => i.path), ['/x/a.png', '/x/gone.txt', '/x/b.pdf']);
  } finally {
    await page.close();
  }
});

test('the popover: filter, search, select mode, moves with undo and drags out or between pockets', async () => {
  const { page, errors } = await openShelf({ width: 680, height: 584 });
  try {
    const items = [item('/x/one.png', { groupId: 'g1', ext: 'png' }), item('/x/two.txt', { groupId: 'g1', ext: 'txt' }),
      item('/x/three.pdf', { groupId: 'g1', ext: 'pdf' }), { kind: 'snippet', content: 'note text', groupId: 'g1' }, item('/x/loose.md')];
    const groups = [{ id: 'g1', name: '工作', animal: 'cat' }, { id: 'g2', name: '旅行', animal: 'sheep' }];
    await sync(page, lineState({ items, groups }));
    await page.click('.cl-pocket[data-group-id="g1"]');
    await page.waitForSelector('#cl-pocket-popover:not([hidden]) .cl-pop-item');
    const names = () => page.$$eval('.cl-pop-item .cl-pop-name', (n) => n.map((x) => x.textContent));
    await page.click('.cl-seg-btn >> text=图片');
    assert.deepEqual(await names(), ['one.png']);
    await page.click('.cl-seg-btn >> text=全部');
    await page.fill('.cl-pop-search', 'T');
    assert.deepEqual(await names(), ['two.txt', 'three.pdf', 'note text'], 'case-insensitive');
    await page.fill('.cl-pop-search', 'zzz');
    assert.equal(await page.textContent('.cl-pop-empty-title'), '没有匹配的条目');
    await page.click('.cl-pop-empty >> text=清除筛选');
    assert.equal((await names()).length, 4);
    await page.click('.cl-pop-search');
    await page.keyboard.type('tw');
    assert.deepEqual(await names(), ['two.txt'], 'each key lands in the field the last one re-rendered');
    await page.fill('.cl-pop-search', '');

    await page.click('.cl-pop-foot >> text=选择');
    await page.click('.cl-pop-item[data-item-path="/x/one.png"]');
    await page.click('.cl-pop-item[data-item-path="/x/two.txt"]');
    assert.equal(await page.textContent('.cl-pop-selected'), '已选 2 项');
    await page.screenshot({ path: join(shots, 'pocket-select-mode.png') });
    await pull(page, '.cl-pop-item[data-item-path="/x/one.png"]', 0, 0, { release: false });
    const target = await (await page.$('.cl-pocket[data-group-id="g2"]')).boundingBox();
    await page.mouse.move(target.x + target.width / 2, target.y + 40, { steps: 8 });
    assert.equal(await page.textContent('.cl-ghost-hint'), '移入「旅行」');
    await page.mouse.up();
    assert.deepEqual((await commits(page)).at(-1), { op: 'move_items_to_group', paths: ['/x/one.png', '/x/two.txt'], groupId: 'g2' });
    assert.equal(await toastText(page), '已移入「旅行」');
    await clickToastAction(page);
    assert.deepEqual((await commits(page)).at(-1), { op: 'move_items_to_group', paths: ['/x/one.png', '/x/two.txt'], groupId: 'g1' });

    await page.click('.cl-pop-foot >> text=完成');
    const pop = await (await page.$('#cl-pocket-popover')).boundingBox();
    await pull(page, '.cl-pop-item.is-snippet', 0, 0, { release: false });
    await page.mouse.move(pop.x + 100, pop.y + pop.height + 3, { steps: 6 });
    await page.mouse.up();
    assert.deepEqual(await drags(page), [], 'a snippet never leaves the window');
    await pull(page, '.cl-pop-item[data-item-path="/x/three.pdf"]', 0, 0, { release: false });
    await page.mouse.move(pop.x + 100, pop.y + pop.height + 3, { steps: 6 });
    await page.mouse.up();
    assert.deepEqual(await drags(page), [['/x/three.pdf']], '3 px below the popover hands over to the system');
    await page.evaluate(() => window.__fire('file-shelf-drag-ended', { dropped: true }, null));

    await page.keyboard.press('Control+a');
    assert.equal(await page.textContent('.cl-pop-selected'), '已选 4 项');
    await page.click('.cl-pop-foot >> text=移出');
    assert.deepEqual((await commits(page)).at(-1).paths.length, 4);
    assert.equal(await toastText(page), '已移出 4 项');
    await clickToastAction(page);
    const undo = (await commits(page)).at(-1);
    assert.equal(undo.op, 'add_items');
    assert.equal(undo.targetGroupId, 'g1');
    assert.equal(undo.items.length, 4);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the drawer: folders with a stale listing dropped, promote, the group form and multi-select', async () => {
  const { page, errors } = await openShelf({ width: 640, height: 460 });
  try {
    const items = [item('/h/docs', { isDir: true, ext: '' }), item('/h/a.txt', { groupId: 'g1' }), item('/h/b.txt'), item('/h/c.txt'), item('/h/d.txt')];
    const groups = [{ id: 'g1', name: '报销', animal: 'capybara' }];
    await page.evaluate(() => { window.__answers.list_shelf_directory = 'defer'; });
    await sync(page, shelfState({ items, groups }));
    await page.dblclick('.shelf-row[data-item-path="/h/docs"]');
    await page.waitForSelector('.shelf-crumbs');
    assert.equal(await page.textContent('.shelf-empty-title'), '正在读取目录内容…');
    // The first listing is held; a refresh asks again and gets its answer first.
    await page.evaluate(() => {
      window.__answers.list_shelf_directory = { entries: [{ path: '/h/docs/x.md', name: 'x.md', ext: 'md', sizeBytes: 10 },
        { path: '/h/docs/sub', name: 'sub', isDir: true, ext: '' }], totalCount: 2, truncated: false };
    });
    await page.click('.shelf-folder-bar [title="刷新"]');
    await page.waitForSelector('.shelf-row[data-item-path="/h/docs/x.md"]');
    assert.equal(await page.textContent('.shelf-folder-count'), '共 2 项');
    await page.evaluate(() => window.__deferred.shift()({ entries: [{ path: '/h/stale', name: 'stale' }], totalCount: 1 }));
    await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    assert.equal(await page.$('.shelf-row[data-item-path="/h/stale"]'), null, 'the older answer is dropped');
    assert.equal(await page.textContent('.shelf-folder-count'), '共 2 项');
    assert.deepEqual(await page.$$eval('.shelf-crumb', (n) => n.map((c) => c.textContent)), ['暂存袋', 'docs']);
    await page.screenshot({ path: join(shots, 'drawer-folder.png') });
    await page.click('.shelf-row[data-item-path="/h/docs/x.md"] [title="固定到暂存袋顶层"]');
    assert.deepEqual((await commits(page)).at(-1), { op: 'add_paths', paths: ['/h/docs/x.md'] });
    assert.equal(await page.textContent('#shelf-toast'), '已将「x.md」加入暂存袋顶层');
    await page.evaluate(() => { window.__answers.list_shelf_directory = 'hold'; });
    await page.dblclick('.shelf-row[data-item-path="/h/docs/sub"]');
    await page.keyboard.press('Backspace');
    await page.waitForSelector('.shelf-row[data-item-path="/h/docs/x.md"]', { state: 'detached' }).catch(() => {});
    assert.deepEqual(await page.$$eval('.shelf-crumb', (n) => n.map((c) => c.textContent)), ['暂存袋', 'docs'], 'Backspace goes up one level');
    await page.click('.shelf-crumb >> text=暂存袋');
    await page.waitForSelector('#shelf-groups');

    await page.click('.shelf-tab-add');
    await page.fill('#shelf-group-input', '报销');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('#shelf-toast'), '已有同名分组');
    await page.fill('#shelf-group-input', '发给设计');
    await sync(page, shelfState({ revision: 2, items, groups }));
    assert.equal(await page.$eval('#shelf-group-input', (n) => [n.value, n === document.activeElement].join('|')), '发给设计|true',
      'a sync while typing keeps the text');
    await page.keyboard.press('Enter');
    assert.deepEqual((await commits(page)).at(-1), { op: 'create_group', name: '发给设计' });
    assert.equal(await page.$('#shelf-group-input'), null, 'the form closes');

    await page.click('.shelf-row[data-item-path="/h/b.txt"]');
    await page.click('.shelf-row[data-item-path="/h/d.txt"]', { modifiers: ['Shift'] });
    assert.equal(await page.$$eval('.shelf-row.is-multi-selected', (n) => n.length), 3);
    assert.equal(await page.textContent('.shelf-drag-all'), '拖出所选 (3)');
    await page.dragAndDrop('.shelf-row[data-item-path="/h/c.txt"] .shelf-grip', '.shelf-tab >> text=报销');
    assert.deepEqual((await commits(page)).at(-1), { op: 'move_items_to_group', paths: ['/h/b.txt', '/h/c.txt', '/h/d.txt'], groupId: 'g1' });
    assert.equal(await page.textContent('#shelf-toast'), '已将 3 项归入：报销');
    await page.screenshot({ path: join(shots, 'drawer-multi-select.png') });
    await page.keyboard.press('Escape');
    assert.equal(await page.$$eval('.shelf-row.is-multi-selected', (n) => n.length), 0, 'Escape clears a multi-selection');

    // A drop just below the next row moves the row one place on.
    const next = await (await page.$('.shelf-row[data-item-path="/h/a.txt"]')).boundingBox();
    await page.dragAndDrop('.shelf-row[data-item-path="/h/docs"] .shelf-grip', '.shelf-row[data-item-path="/h/a.txt"]',
      { targetPosition: { x: 20, y: next.height - 3 } });
    assert.deepEqual((await commits(page)).at(-1), { op: 'reorder_item', path: '/h/docs', toIndex: 1, groupId: '' });
    await page.click('#shelf-search');
    await page.keyboard.type('c.t');
    assert.deepEqual(await page.$$eval('.shelf-row-name', (n) => n.map((x) => x.textContent)), ['c.txt'], 'typing keeps the field');
    assert.equal(await page.$('.shelf-grip'), null, 'no reordering under a search');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the rope: fresh cards, peeling into a pocket with undo, the drop ghost, reduced motion and unchanged hit rects', async () => {
  const { page, errors } = await openShelf({ width: 680, height: 236 });
  try {
    const groups = [{ id: 'g1', name: '收纳', animal: 'hamster' }];
    await sync(page, lineState({ items: [item('/r/a.txt'), item('/r/b.txt')], groups }));
    await page.waitForSelector('.cl-card-hanger');
    assert.equal(await page.$$eval('.is-fresh', (n) => n.length), 0, 'a first render drops nothing in');
    await sync(page, lineState({ revision: 2, items: [item('/r/new.txt'), item('/r/a.txt'), item('/r/b.txt')], groups }));
    await page.waitForFunction(() => document.querySelectorAll('.cl-card-hanger').length === 3);
    assert.deepEqual(await page.$$eval('.is-fresh', (n) => n.map((x) => x.dataset.path)), ['/r/new.txt']);

    await pull(page, '.cl-card-hanger[data-path="/r/a.txt"]', 0, 0, { release: false });
    const pocket = await (await page.$('.cl-pocket')).boundingBox();
    await page.mouse.move(pocket.x + pocket.width / 2, pocket.y + 40, { steps: 8 });
    assert.equal(await page.$eval('.cl-pocket', (n) => n.classList.contains('is-drop-target')), true);
    await page.mouse.up();
    assert.deepEqual(await drags(page), [], 'a peel over a pocket stays inside');
    assert.deepEqual((await commits(page)).at(-1), { op: 'move_items_to_group', paths: ['/r/a.txt'], groupId: 'g1' });
    await clickToastAction(page);
    assert.deepEqual((await commits(page)).at(-1), { op: 'move_items_to_group', paths: ['/r/a.txt'], groupId: '' });

    await sync(page, lineState({ revision: 3, items: [], groups: [] }));
    await page.waitForSelector('#cl-empty:not([hidden])');
    await page.evaluate(() => window.__fire('file-shelf-drop-hover', { active: true, nx: 0.5, ny: 0.3, count: 1 }, null));
    assert.equal(await page.$$eval('#cl-track > *', (n) => n.map((x) => x.className).join()), 'cl-hanger cl-magnet-ghost', 'the ghost at index 0');
    const eight = Array.from({ length: 8 }, (_, i) => ({ id: `p${i}`, name: `袋${i}`, animal: ANIMALS[i] }));
    await sync(page, lineState({ revision: 4, items: [], groups: eight }));
    await page.waitForFunction(() => document.querySelectorAll('.cl-pocket').length === 8);
    await page.evaluate(() => window.__fire('file-shelf-drop-hover', { active: true, nx: 0.99, ny: 0.95, lx: 670, ly: 226, count: 3 }, null));
    assert.equal(await page.textContent('.cl-magnet-badge'), '+3 散挂（已满 8 袋）');
    await page.screenshot({ path: join(shots, 'clothesline-magnet.png') });
    await page.evaluate(() => window.__fire('file-shelf-drop-hover', { active: false }, null));
    assert.equal(await page.$('.cl-magnet-ghost'), null);

    await page.emulateMedia({ reducedMotion: 'reduce' });
    await sync(page, lineState({ revision: 5, items: [item('/r/a.txt'), item('/r/b.txt')], groups }));
    await page.waitForFunction(() => document.querySelectorAll('.cl-hanger').length === 3);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.deepEqual(await page.$$eval('.cl-sway', (n) => n.map((s) => s.style.transform)), ['', '', ''], 'no sway under reduced motion');
    await page.waitForFunction(() => document.getAnimations().length === 0);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const reports = () => page.evaluate(() => window.__calls.filter((c) => c.cmd === 'set_file_shelf_hit_rects').length);
    const count = await reports();
    await page.evaluate(() => window.dispatchEvent(new Event('resize')));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal(await reports(), count, 'unchanged positions send nothing');

    // The back end's cursor samples drive the dock: the hanger under the cursor swells, and leaving releases it.
    const card = await (await page.$('.cl-card-hanger[data-path="/r/b.txt"]')).boundingBox();
    await page.evaluate(([x, y]) => window.__fire('file-shelf-cursor-hover', { inside: true, lx: x, ly: y }, null),
      [card.x + card.width / 2, card.y + card.height / 2]);
    assert.deepEqual(await page.$$eval('.is-dock-focus', (n) => n.map((x) => x.dataset.path)), ['/r/b.txt']);
    assert.equal(await page.$eval('.is-dock-focus', (n) => n.style.getPropertyValue('--cl-dock-scale')), '1.45');
    await page.evaluate(() => window.__fire('file-shelf-cursor-hover', { inside: false, lx: null, ly: null }, null));
    assert.equal(await page.$('.is-dock-focus'), null);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('clicks on the rope: a link opens, a text is copied, a folder opens in the drawer', async () => {
  const { page } = await openShelf({ width: 680, height: 236 });
  try {
    await page.evaluate(() => {
      window.__answers.list_shelf_directory = { entries: [{ path: '/r/dir/in.txt', name: 'in.txt', ext: 'txt' }], totalCount: 1 };
      window.__copied = [];
      navigator.clipboard.writeText = async (text) => { window.__copied.push(text); };
    });
    const link = { kind: 'snippet', content: 'https://example.com/x', snippetType: 'url' };
    await sync(page, lineState({ items: [item('/r/dir', { isDir: true, ext: '' }), link, { kind: 'snippet', content: '便签内容' }] }));
    await page.waitForFunction(() => document.querySelectorAll('.cl-card-hanger').length === 3);
    const hangers = await page.$$('.cl-card-hanger');
    await hangers[1].click();
    assert.ok(await page.evaluate(() => window.__calls.some((c) => c.cmd === 'open_shelf_url' && c.args.url === 'https://example.com/x')));
    await hangers[2].click();
    await page.waitForFunction(() => window.__copied.length === 1);
    assert.deepEqual(await page.evaluate(() => window.__copied), ['便签内容']);
    assert.equal(await toastText(page), '已复制文本内容');
    await hangers[0].click();
    await page.waitForSelector('.shelf-row[data-item-path="/r/dir/in.txt"]');
    assert.equal(await page.evaluate(() => document.body.classList.contains('is-clothesline')), false);
    assert.deepEqual((await commits(page)).at(-1), { op: 'set_layout_mode', layoutMode: 'drawer' });
    assert.deepEqual(await page.$$eval('.shelf-crumb', (n) => n.map((c) => c.textContent)), ['暂存袋', 'dir']);
  } finally {
    await page.close();
  }
});

test('elevation: a blocked drop-in shows the bar, the hints and the way back only when the native side says so', async () => {
  const open = async (answers) => {
    const page = await env.browser.newPage({ viewport: { width: 560, height: 420 } });
    await page.addInitScript(installFakeShell);
    await page.addInitScript((a) => { Object.assign(window.__answers, a); }, answers);
    await page.goto(`${env.server.url}/shelf.html`);
    await page.waitForFunction(() => (window.__listeners['file-shelf-sync'] ?? []).length > 0);
    await page.waitForFunction(() => window.__calls.filter((c) => c.cmd === 'get_input_privilege_status').length > 0);
    await sync(page, shelfState());
    return page;
  };
  const asked = (page) => page.evaluate(() => window.__calls.map((c) => c.cmd).filter((c) => c === 'get_file_recycle_env' || c === 'get_input_privilege_status').sort());

  // This system's answer: nothing is blocked.
  const plain = await open({ get_file_recycle_env: { uipiBlocked: false }, get_input_privilege_status: { canPersistAdmin: false } });
  assert.deepEqual(await asked(plain), ['get_file_recycle_env', 'get_input_privilege_status']);
  assert.equal(await plain.locator('#shelf-elevation-bar').count(), 0);
  assert.match(await plain.textContent('.shelf-empty-title'), /^拖入文件、/);
  await plain.close();

  const blocked = await open({ get_file_recycle_env: { uipiBlocked: true }, get_input_privilege_status: { canPersistAdmin: true } });
  await blocked.waitForSelector('#shelf-elevation-bar');
  assert.equal(await blocked.textContent('.shelf-empty-title'), '管理员模式已拦截系统拖入');
  await blocked.screenshot({ path: join(shots, 'elevation-drawer.png') });
  await blocked.click('#shelf-elevation-restart-btn');
  await blocked.waitForFunction(() => window.__calls.some((c) => c.cmd === 'relaunch_as_normal_user'));
  assert.equal(await blocked.textContent('#shelf-toast'), '正在以普通模式重启帕维…');
  await blocked.click('#shelf-elevation-close-btn');
  assert.equal(await blocked.locator('#shelf-elevation-bar').count(), 0, 'closed for the page\'s life');
  await sync(blocked, shelfState({ revision: 2, layoutMode: 'clothesline' }));
  await blocked.waitForSelector('#cl-empty:not([hidden])');
  assert.match(await blocked.textContent('.cl-empty-hint'), /^管理员模式暂禁系统拖入 · 可 (Ctrl\+V|⌘V) 粘贴$/);
  assert.equal(await blocked.isVisible('#cl-empty-restart-btn'), true);
  // Shown again after the program dropped its elevation: the answers are asked again.
  await blocked.evaluate(() => { window.__answers.get_file_recycle_env = { uipiBlocked: false }; });
  await blocked.evaluate(() => window.__fire('file-shelf-shown', {}));
  await blocked.waitForFunction(() => document.querySelector('.cl-empty-hint').textContent.startsWith('拖文件或'));
  assert.equal(await blocked.isVisible('#cl-empty-restart-btn'), false);
  await blocked.close();

  // Blocked, but the privilege status cannot be read: no restart is offered.
  const unknown = await open({ get_file_recycle_env: { uipiBlocked: true }, get_input_privilege_status: { reject: 'unavailable' } });
  await unknown.waitForSelector('#shelf-elevation-bar');
  assert.equal(await unknown.locator('#shelf-elevation-restart-btn').count(), 0);
  await unknown.close();
});

// Drag events of the page's own kind, with one DataTransfer from the start to the drop.
function dragTextEvents([from, to, { internal = true, text = 'https://example.com/x', at = null } = {}]) {
  const dt = new DataTransfer();
  const fire = (node, type) => {
    const r = node.getBoundingClientRect();
    const point = at ?? { x: r.left + 4, y: r.top + 4 };
    const e = new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, clientX: point.x, clientY: point.y });
    node.dispatchEvent(e);
    return e.defaultPrevented;
  };
  if (internal) fire(document.querySelector(from), 'dragstart');
  else dt.setData('text/plain', text);
  const target = document.querySelector(to);
  const accepted = fire(target, 'dragover');
  fire(target, 'drop');
  if (internal) fire(document.querySelector(from), 'dragend');
  return accepted;
}

test('a snippet row dropped on blank space inside the page is not added again; a text from outside is', async () => {
  const { page, errors } = await openShelf();
  try {
    await sync(page, shelfState({ items: [{ kind: 'snippet', content: 'https://example.com/docs' }, item('/home/u/a.txt')] }));
    await page.waitForSelector('.shelf-row.is-snippet');
    const accepted = await page.evaluate(dragTextEvents, ['.shelf-row.is-snippet', '#shelf-header']);
    assert.equal(accepted, false, 'no copy cursor for the page\'s own drag');
    assert.deepEqual((await commits(page)).filter((c) => c.op === 'add_snippet'), []);
    assert.equal(await page.isVisible('#shelf-toast'), false);
    const outside = await page.evaluate(dragTextEvents, ['', '#shelf-header', { internal: false, text: 'a note' }]);
    assert.equal(outside, true);
    assert.deepEqual((await commits(page)).filter((c) => c.op === 'add_snippet'), [{ op: 'add_snippet', content: 'a note', groupId: '' }]);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a text drop on the clothesline goes to the pocket under the point, else the open pocket', async () => {
  const { page } = await openShelf({ width: 680, height: 584 });
  try {
    const groups = [{ id: 'g1', name: '截图', animal: 'cat' }, { id: 'g2', name: '片段', animal: 'frog' }];
    await sync(page, lineState({ groups, items: [item('/x/a.png', { groupId: 'g1' }), item('/x/b.txt')] }));
    await page.waitForSelector('.cl-pocket');
    const dropAt = (selector, point) => page.evaluate(dragTextEvents, ['', selector, { internal: false, text: 'memo', at: point }]);
    const lastGroup = async () => (await commits(page)).filter((c) => c.op === 'add_snippet').at(-1).groupId;
    const pocket = await (await page.$('.cl-pocket[data-group-id="g2"]')).boundingBox();
    await dropAt('.cl-pocket[data-group-id="g2"]', { x: pocket.x + pocket.width / 2, y: pocket.y + pocket.height / 2 });
    assert.equal(await lastGroup(), 'g2', 'the pocket under the point');
    await dropAt('#clothesline-stage', { x: 5, y: 5 });
    assert.equal(await lastGroup(), '', 'the rope, with no pocket open');
    await page.click('.cl-pocket[data-group-id="g1"]');
    await page.waitForSelector('#cl-pocket-popover:not([hidden])');
    await dropAt('#clothesline-stage', { x: 5, y: 5 });
    assert.equal(await lastGroup(), 'g1', 'the open pocket');
  } finally {
    await page.close();
  }
});

test('a failed drag-out and the safety timer snap the dragged cards back', async () => {
  const { page } = await openShelf({ width: 680, height: 236 }, { clock: true });
  try {
    await sync(page, lineState({ items: [item('/x/a.txt'), item('/x/b.txt')] }));
    await page.waitForSelector('.cl-card');
    const dragCard = async () => {
      const box = await (await page.$('.cl-card')).boundingBox();
      await page.mouse.move(box.x + 40, box.y + 50);
      await page.mouse.down();
      await page.mouse.move(box.x + 60, box.y + 70, { steps: 4 });
      await page.mouse.up();
    };
    const dragging = () => page.evaluate(() => document.querySelectorAll('.cl-hanger.is-dragging-out').length);
    await page.evaluate(() => { window.__answers.start_file_shelf_drag = { reject: '待拖出文件已不存在' }; });
    await dragCard();
    await page.waitForFunction(() => document.getElementById('cl-toast').firstChild?.textContent === '待拖出文件已不存在');
    assert.equal(await dragging(), 0, 'a refused drag-out snaps back');

    await page.evaluate(() => { window.__answers.start_file_shelf_drag = 'hold'; });
    await dragCard();
    assert.equal(await dragging(), 1, 'the card is out while the drag runs');
    await page.clock.runFor(60_000);
    assert.equal(await dragging(), 0, 'the safety timer snaps it back');
    await dragCard();
    assert.equal((await drags(page)).length, 3, 'and a new drag-out may start');
  } finally {
    await page.close();
  }
});

test('recycling inside a folder reads the folder again 900 ms later, silently', async () => {
  const { page } = await openShelf(undefined, { clock: true });
  try {
    await page.evaluate(() => {
      window.__answers.list_shelf_directory = { entries: [{ path: '/d/x.txt', name: 'x.txt', sizeBytes: 10 }, { path: '/d/y.txt', name: 'y.txt', sizeBytes: 10 }], totalCount: 2 };
    });
    await sync(page, shelfState({ items: [item('/d', { isDir: true })] }));
    await page.dblclick('.shelf-row');
    await page.waitForFunction(() => [...document.querySelectorAll('.shelf-row-name')].some((n) => n.textContent === 'x.txt'));
    const listings = () => page.evaluate(() => window.__calls.filter((c) => c.cmd === 'list_shelf_directory').length);
    await page.hover('.shelf-row');
    // A paused clock: the wait below is the page's time, however slow the machine.
    await pauseClock(page, 1000);
    const before = await listings();
    await page.click('.shelf-row .is-recycle');
    assert.deepEqual((await commits(page)).at(-1), { op: 'feed_to_recycle', paths: ['/d/x.txt'] });
    await page.clock.runFor(899);
    assert.equal(await listings(), before, 'not yet');
    await page.clock.runFor(2);
    assert.equal(await listings(), before + 1, 'read again');
    assert.equal(await page.locator('.shelf-empty-title').count(), 0, 'no loading state shown');
  } finally {
    await page.close();
  }
});

test('the drawer\'s drop overlay names the active group, else the shelf', async () => {
  const { page } = await openShelf();
  try {
    const groups = [{ id: 'g1', name: '发给设计', animal: 'cat' }];
    await sync(page, shelfState({ groups, activeGroupId: 'g1' }));
    const hover = (active) => page.evaluate((a) => window.__fire('file-shelf-drop-hover', a ? { active: true, nx: 0.5, ny: 0.5, lx: 200, ly: 150, count: 2 } : { active: false }, null), active);
    const pill = () => page.evaluate(() => {
      const p = document.getElementById('shelf-drop-pill');
      return p.offsetParent ? p.textContent : null;
    });
    await hover(true);
    assert.equal(await pill(), '松手放进「发给设计」');
    await page.screenshot({ path: join(shots, 'drawer-drop-pill.png') });
    await hover(false);
    assert.equal(await pill(), null, 'hidden after the leave');
    await sync(page, shelfState({ revision: 2, groups, activeGroupId: '' }));
    await hover(true);
    assert.equal(await pill(), '松手放进暂存袋');
  } finally {
    await page.close();
  }
});

test('outside the application the page previews sample data; commands answer with a preview notice', async () => {
  const page = await env.browser.newPage({ viewport: { width: 560, height: 420 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  try {
    await page.goto(`${env.server.url}/shelf.html`);
    await page.waitForSelector('.shelf-row');
    const rows = () => page.$$eval('.shelf-row', (r) => r.length);
    const all = await rows();
    assert.ok(all >= 4, `${all} sample rows`);
    await page.click('.shelf-tab:has-text("报销")');
    await page.waitForFunction((n) => document.querySelectorAll('.shelf-row').length < n, all);
    await page.click('#shelf-pick-files-btn');
    assert.match(await page.textContent('#shelf-toast'), /^预览模式：/);
    await page.screenshot({ path: join(shots, 'preview.png') });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
