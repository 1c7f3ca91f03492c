// The recap page in Debian's Chromium with a fake shell: an empty day, date steps, the note's timer and
// focus, the 90-day map, the style switch, pet broadcasts by owner, copy and save, and a gallery of
// receipts checked against goldens. Screenshots go to test-output/recap/.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { checkGolden, describeGoldenFailure, writeContactSheet, decodePng } from '../lib/golden.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/recap');
const env = useFixtureBrowser({ pagesFirst: true });
before(() => mkdirSync(OUT, { recursive: true }));

const pad2 = (n) => String(n).padStart(2, '0');
const keyOf = (d) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
const daysAgo = (n) => {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  d.setDate(d.getDate() - n);
  return keyOf(d);
};
const hours = (entries) => {
  const a = new Array(24).fill(0);
  for (const [h, v] of Object.entries(entries)) a[h] = v;
  return a;
};
const busyDay = (date, extra = {}) => ({
  date, keys: 4200, clicks: 900, hourlyKeys: hours({ 9: 1500, 10: 1800, 15: 900 }), hourlyClicks: hours({ 9: 300, 15: 600 }),
  peakKpm: 210, pomoCount: 3, pomoMin: 75, activeMin: 300, starsEarned: 12, notesDone: 2, fishCaught: 3, dishesServed: 1,
  filesRecycled: 0, speciesMin: { corgi: 280 }, note: '', ...extra,
});
const activity = (days, extra = {}) => ({ version: 1, revision: 7, updatedAt: Date.now() - 5000, preferredTheme: 'warm_paper', days, ...extra });

function fakeShell(opts) {
  window.__shellLog = { invoked: [], emitted: [], listeners: {} };
  window.__PAWVELLA_SHELL__ = {
    invoke: async (cmd, args) => {
      window.__shellLog.invoked.push([cmd, args ?? null]);
      if (cmd === 'load_activity_state') return opts.file ?? null;
      if (cmd === 'export_recap_png') {
        if (opts.exportError) throw opts.exportError;
        return `/home/u/Downloads/Pawvella-小票-${args.dateLabel}.png`;
      }
      return null;
    },
    listen: async (event, handler) => { window.__shellLog.listeners[event] = handler; return () => {}; },
    emit: async (event, payload) => { window.__shellLog.emitted.push(['*', event, JSON.parse(JSON.stringify(payload ?? null))]); },
    emitTo: async (target, event, payload) => { window.__shellLog.emitted.push([target, event, JSON.parse(JSON.stringify(payload ?? null))]); },
    getCurrentWindow: () => ({ label: 'recap' }),
  };
  window.__fire = (event, payload, source) => window.__shellLog.listeners[event]?.({ event, payload, source });
}

async function open({ local = null, file = null, shell = true, exportError = null, config = null, viewport = { width: 880, height: 620 },
  zoom = 1 } = {}) {
  const page = await env.browser.newPage({ viewport, deviceScaleFactor: zoom });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  if (shell) await page.addInitScript(fakeShell, { file: file && JSON.stringify(file), exportError });
  if (local) await page.addInitScript((t) => localStorage.setItem('pawvella_activity_v1', t), JSON.stringify(local));
  if (config) await page.addInitScript((t) => localStorage.setItem('pawvella_config_v1', t), JSON.stringify(config));
  await page.goto(`${env.server.url}/recap.html`);
  await page.waitForFunction(() => document.getElementById('receipt-canvas').width > 0);
  if (shell) await page.waitForFunction(() => window.__shellLog.emitted.some(([, ev]) => ev === 'recap-request-sync'));
  page.errors = errors;
  return page;
}
const log = (page) => page.evaluate(() => window.__shellLog);
const metas = async (page) => (await log(page)).emitted.filter(([, ev]) => ev === 'recap-update-meta').map((e) => e[2]);
const texts = (page, ids) => Promise.all(ids.map((id) => page.locator(`#${id}`).textContent()));

test('a day without activity shows zeros, no peak, no streak and muted achievements', async () => {
  const page = await open();
  const sync = (await log(page)).emitted.find(([, ev]) => ev === 'recap-request-sync');
  assert.deepEqual(sync, ['*', 'recap-request-sync', { source: 'recap_init' }]);
  assert.deepEqual(await texts(page, ['fig-keys', 'fig-clicks-sub', 'fig-pomo', 'fig-company', 'streak-pill']),
    ['0', '暂无峰值', '0 分钟', '0 分钟', '今天刚开始']);
  assert.deepEqual(await page.locator('.eco-cell.is-muted .eco-value').allTextContents(), ['—', '—', '—', '—']);
  assert.equal(await page.locator('#rhythm-readout').textContent(), '敲击键盘后自动绘制节律');
  assert.match(await page.locator('#date-label').textContent(), /^\d\d\/\d\d · 今天$/);
  assert.equal(await page.locator('#btn-today').evaluate((b) => getComputedStyle(b).visibility), 'hidden');
  assert.equal(await page.locator('#btn-next').isDisabled(), true);
  assert.equal(await page.locator('#heat-foot').textContent(), `${daysAgo(0)} · 暂无陪伴记录 · 点击任意日期补印小票`);
  await page.screenshot({ path: `${OUT}/empty-day.png` });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the local and file copies merge; the figures, streak and rhythm show the day', async () => {
  const today = daysAgo(0);
  const local = activity({ [today]: busyDay(today, { keys: 4300, note: 'local note' }) }, { revision: 3 });
  const file = activity({ [daysAgo(1)]: busyDay(daysAgo(1)), [today]: busyDay(today, { note: 'file note' }) }, { revision: 9 });
  const page = await open({ local, file });
  assert.deepEqual(await texts(page, ['fig-keys', 'fig-keys-sub', 'fig-clicks-sub', 'fig-pomo', 'fig-pomo-sub', 'fig-company', 'fig-company-sub', 'streak-pill']),
    ['4,300', '峰值 210 键/分', '10:00–11:00', '1h 15m', '完成 3 轮', '5 小时', '主力 · 小柯基', '连续 2 天']);
  assert.equal(await page.inputValue('#note-input'), 'file note', 'the later revision names the note');
  assert.deepEqual(await page.locator('.eco-cell .eco-value').allTextContents(), ['+12 ✦', '2 条', '3 条', '1 份']);
  assert.equal(await page.locator('.rhythm-bar.is-peak').getAttribute('data-hour'), '10');
  await page.hover('.rhythm-bar[data-hour="15"]');
  assert.equal(await page.locator('#rhythm-readout').textContent(), '15:00–16:00 · 敲键 900 · 点击 600');
  await page.screenshot({ path: `${OUT}/busy-day.png` });
  await page.close();
});

test('going back stops at 364 days; the labels read yesterday and dotted dates', async () => {
  const page = await open();
  await page.click('#btn-prev');
  assert.match(await page.locator('#date-label').textContent(), /^\d\d\/\d\d · 昨天$/);
  assert.equal(await page.locator('#btn-today').evaluate((b) => getComputedStyle(b).visibility), 'visible');
  await page.click('#btn-prev');
  const [y, m, d] = daysAgo(2).split('-');
  assert.equal(await page.locator('#date-label').textContent(), `${y}.${m}.${d}`);
  await page.evaluate(() => { for (let i = 0; i < 400; i += 1) document.getElementById('btn-prev').click(); });
  const [fy, fm, fd] = daysAgo(364).split('-');
  assert.equal(await page.locator('#date-label').textContent(), `${fy}.${fm}.${fd}`);
  assert.equal(await page.locator('#btn-prev').isDisabled(), true);
  await page.click('#btn-today');
  assert.match(await page.locator('#date-label').textContent(), /今天$/);
  await page.close();
});

test('a note typed and left at once is stored; over 60 characters is cut; only changes are sent', async () => {
  const page = await open();
  await page.click('#note-input');
  await page.keyboard.type('赶完报表');
  await page.keyboard.press('Tab');
  const [first] = await metas(page);
  assert.deepEqual(first, { dateKey: daysAgo(0), note: '赶完报表' }, 'stored on leaving, before the 360 ms timer');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('pawvella_activity_v1')));
  assert.equal(stored.days[daysAgo(0)].note, '赶完报表');
  await page.fill('#note-input', '字'.repeat(70));
  assert.equal(await page.inputValue('#note-input'), '字'.repeat(60));
  assert.equal(await page.locator('#note-count').textContent(), '60/60');
  await page.waitForFunction(() => window.__shellLog.emitted.filter(([, ev]) => ev === 'recap-update-meta').length === 2);
  assert.deepEqual((await metas(page))[1], { dateKey: daysAgo(0), note: '字'.repeat(60) }, 'the timer stores too');
  await page.press('#note-input', 'Enter');
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'note-input', 'Enter leaves the field');
  assert.equal((await metas(page)).length, 2, 'leaving an unchanged note sends nothing');
  await page.click('button[data-theme="matcha_journal"]');
  assert.deepEqual((await metas(page))[2], { dateKey: daysAgo(0), preferredTheme: 'matcha_journal' });
  assert.equal(await page.locator('button[data-theme="matcha_journal"]').evaluate((b) => b.classList.contains('is-current')), true);
  await page.click('button[data-theme="matcha_journal"]');
  assert.equal((await metas(page)).length, 3, 'the same style again sends nothing');
  await page.close();
});

test('the 90-day map reprints a day 80 days back; broadcasts are taken only from the pet', async () => {
  const back = daysAgo(80);
  const page = await open({ local: activity({ [back]: busyDay(back, { note: '八十天前' }) }) });
  await page.click('[data-range="90"]');
  assert.match(await page.locator('#heat-summary').textContent(), /^活跃 1\/90 天$/);
  assert.ok(await page.locator('.heat-months90 span').count() >= 3, 'month labels');
  await page.screenshot({ path: `${OUT}/heat-90.png` });
  await page.click(`.heat-cell[data-date="${back}"]`);
  const [y, m, d] = back.split('-');
  assert.equal(await page.locator('#date-label').textContent(), `${y}.${m}.${d}`);
  assert.equal(await page.inputValue('#note-input'), '八十天前');
  assert.equal(await page.locator('#heat-foot').textContent(), `${back} · 敲键 4,200 · 番茄 75 分钟 · 点击任意格补印`);
  assert.equal(await page.locator(`.heat-cell[data-date="${back}"]`).evaluate((n) => n.classList.contains('is-selected')), true);
  for (const [range, cells] of [['7', '.heat-row7 .heat-cell'], ['30', '.heat-cal30 .heat-cell:not(.is-blank)']]) {
    await page.click(`[data-range="${range}"]`);
    assert.equal(await page.locator(cells).count(), Number(range), `${range} cells`);
    await page.screenshot({ path: `${OUT}/heat-${range}.png` });
  }
  const today = daysAgo(0);
  const pushed = activity({ [today]: busyDay(today, { keys: 9999 }) }, { revision: 20 });
  await page.evaluate((p) => window.__fire('activity-state-updated', p, 'notes'), { activity: pushed, todayKey: today, pet: { species: 'frog' } });
  await page.click('#btn-today');
  assert.equal(await page.locator('#fig-keys').textContent(), '0', 'another window is not the owner');
  await page.evaluate((p) => window.__fire('activity-state-updated', p, 'pet'), { activity: pushed, todayKey: today, pet: { species: 'frog' } });
  assert.equal(await page.locator('#fig-keys').textContent(), '9,999');
  assert.equal(await page.locator('#fig-company-sub').textContent(), '主力 · 小柯基');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('save hands a 3x PNG to the back end; failures and copy fall back with their toasts', async () => {
  const today = daysAgo(0);
  const page = await open({ local: activity({ [today]: busyDay(today, { note: '一句小结' }) }) });
  await page.click('#btn-save');
  await page.waitForFunction(() => window.__shellLog.invoked.some(([c]) => c === 'export_recap_png'));
  const [, args] = (await log(page)).invoked.find(([c]) => c === 'export_recap_png');
  assert.equal(args.dateLabel, today);
  assert.match(args.pngBase64, /^data:image\/png;base64,/);
  const png = decodePng(Buffer.from(args.pngBase64.slice(22), 'base64'));
  const height = 468 + 16 + 24 * 2 + 36;
  assert.deepEqual([png.width, png.height], [1164, 3 * (height + 28)]);
  await page.waitForFunction(() => document.getElementById('toast').classList.contains('is-shown'));
  assert.equal(await page.locator('#toast').textContent(), `已保存到下载文件夹：Pawvella-小票-${today}.png`);
  await page.evaluate(() => { delete window.ClipboardItem; });
  await page.click('#btn-copy');
  await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('当前系统'));
  assert.equal(await page.locator('#toast').textContent(), '当前系统暂不支持直接复制图片，请点「保存高清 PNG」');
  await page.close();

  const failing = await open({ exportError: 'PNG 文件过大，超出 4 MB 限制' });
  await failing.click('#btn-save');
  await failing.waitForFunction(() => document.getElementById('toast').textContent.startsWith('保存失败'));
  assert.equal(await failing.locator('#toast').textContent(), '保存失败：PNG 文件过大，超出 4 MB 限制');
  await failing.close();
});

test('the portrait cycles its drawn state on a click; the shuffle changes the remark', async () => {
  const today = daysAgo(0);
  const page = await open({ local: activity({ [today]: busyDay(today) }) });
  const rect = await page.evaluate(() => {
    const c = document.getElementById('receipt-canvas').getBoundingClientRect();
    return { x: c.left, y: c.top, w: c.width, h: c.height };
  });
  // Without the backdrop the portrait frame is 60 x 60 at (34, 68) of the 360 px wide receipt.
  const k = rect.w / 360;
  const px = rect.x + (34 + 30) * k;
  const py = rect.y + (68 + 30) * k;
  await page.mouse.move(px, py);
  assert.equal(await page.getAttribute('#receipt-canvas', 'title'), '点击切换手绘表情（当前：搞定欢呼 1/8）');
  await page.mouse.click(px, py);
  assert.equal(await page.locator('#toast').textContent(), '手绘表情：!! 提醒（2/8）');
  await page.mouse.move(rect.x + 5, py);
  assert.equal(await page.getAttribute('#receipt-canvas', 'title'), '');
  const before = await page.evaluate(() => document.getElementById('receipt-canvas').toDataURL());
  await page.click('#btn-shuffle');
  assert.notEqual(await page.evaluate(() => document.getElementById('receipt-canvas').toDataURL()), before, 'another remark is printed');
  await page.close();
});

// Receipts of fixed days, drawn at scale 1 with the line icons, and one with its stamp sheet.
const GALLERY = [
  ['warm-busy', 'warm_paper', { ...busyDay('2025-03-07', { note: '把季度报表赶完了，明天继续整理会议纪要和下周计划' }) }, 4],
  ['thermal-busy', 'thermal_ink', busyDay('2025-03-07', { speciesMin: { spider: 100 } }), 0],
  ['matcha-busy', 'matcha_journal', busyDay('2025-03-07', { speciesMin: { frog: 100 }, note: '短句' }), 2],
  ['warm-night-cat', 'warm_paper', { date: '2025-01-05', keys: 900, hourlyKeys: hours({ 23: 700, 0: 200 }), activeMin: 40, speciesMin: { cat: 40 } }, 0],
  ['warm-empty', 'warm_paper', { date: '2025-01-06' }, 0],
  ['sheet-frog-focus', 'matcha_journal', busyDay('2025-03-07', { speciesMin: { frog: 100 } }), 3, './src/assets/notes-stickers/frog/completed.png'],
  ...['capybara', 'hamster', 'chinchilla', 'sheep'].map((sp, i) => [`icon-${sp}`, ['warm_paper', 'thermal_ink', 'matcha_journal', 'warm_paper'][i],
    { date: '2025-02-10', keys: 500, clicks: 100, hourlyKeys: hours({ 14: 500 }), activeMin: 30, speciesMin: { [sp]: 30 }, fishCaught: 3 }, 0]),
];

test('receipt gallery: three styles, profiles and icons match their goldens', { timeout: 120000 }, async () => {
  const page = await env.browser.newPage({ viewport: { width: 800, height: 1200 } });
  await page.goto(`${env.server.url}/recap.html`);
  const entries = [];
  const failures = [];
  for (const [name, themeId, day, streakDays, sheetPath = null] of GALLERY) {
    const dataUrl = await page.evaluate(async ({ themeId, day, streakDays, sheetPath }) => {
      const { renderReceiptToCanvas } = await import('./src/notes/receiptRenderer.js');
      const { sanitizeActivityState } = await import('./src/notes/activityStore.js');
      const d = sanitizeActivityState({ revision: 1, days: { [day.date]: day } }).days[day.date] ?? { ...day, hourlyKeys: [], hourlyClicks: [], speciesMin: {}, note: '' };
      await document.fonts.ready;
      let stickerImage = null;
      if (sheetPath) {
        stickerImage = new Image();
        stickerImage.src = sheetPath;
        await stickerImage.decode();
      }
      const canvas = document.createElement('canvas');
      renderReceiptToCanvas(canvas, { day: d, themeId, streakDays, scale: 1, stickerImage });
      return canvas.toDataURL('image/png');
    }, { themeId, day, streakDays, sheetPath });
    const png = Buffer.from(dataUrl.slice(22), 'base64');
    entries.push({ name, png });
    const result = checkGolden('receipt', name, png, { maxDiffRatio: 0.001 });
    if (result.status === 'missing' || result.status === 'differs') failures.push(`${name}: ${describeGoldenFailure(result)}`);
  }
  await writeContactSheet(page, 'receipt', entries, { columns: 5, scale: 0.5 });
  await page.close();
  assert.deepEqual(failures, [], failures.join('\n'));
});

test('the studio\'s buttons show whole at every zoom and window size, the receipt scrolling above them', async () => {
  const local = activity([busyDay(daysAgo(0), { note: '今天写了很多代码，也钓到了鱼' })]);
  for (const zoom of [1, 1.25, 1.5, 2]) {
    for (const [w, h] of [[880, 620], [720, 540]]) {
      const page = await open({ local, shell: false, viewport: { width: Math.round(w / zoom), height: Math.round(h / zoom) }, zoom });
      const seen = await page.evaluate(() => {
        const studio = document.querySelector('.studio');
        const box = studio.getBoundingClientRect();
        return {
          still: studio.scrollHeight <= studio.clientHeight,
          buttons: ['btn-copy', 'btn-save'].map((id) => {
            const b = document.getElementById(id);
            const r = b.getBoundingClientRect();
            const at = (y) => document.elementFromPoint(r.left + r.width / 2, y);
            return r.top >= box.top && r.bottom <= box.bottom && b.contains(at(r.top + 1)) && b.contains(at(r.bottom - 1));
          }),
        };
      });
      assert.deepEqual(seen, { still: true, buttons: [true, true] }, `${w} × ${h} at ${zoom}`);
      if (zoom === 1.5 && w === 880) await page.screenshot({ path: `${OUT}/studio-zoom-150.png` });
      await page.close();
    }
  }
});
