// The notes board in Debian's Chromium with a fake shell: the commit path and its echo rule, the
// composer, completion with its delay and undo, the stamp's resting state, the due banner, the compact
// strip, finishes and custom tones, and note text shown as text. Screenshots go to test-output/notes-board/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { pauseClock } from '../lib/pageClock.mjs';
import { installAudioProbe, takeSounds } from '../lib/audioProbe.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/notes-board');
let server;
let browser;
before(async () => {
  mkdirSync(OUT, { recursive: true });
  server = await startStaticServer([fromRepo('frontend-dist')]);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

function fakeShell() {
  window.__shellLog = { invoked: [], emitted: [], listeners: {} };
  window.__PAWVELLA_SHELL__ = {
    invoke: async (cmd, args) => { window.__shellLog.invoked.push([cmd, args ?? null]); return null; },
    listen: async (event, handler) => { window.__shellLog.listeners[event] = handler; return () => {}; },
    emit: async (event, payload) => { window.__shellLog.emitted.push(['*', event, JSON.parse(JSON.stringify(payload ?? null))]); },
    emitTo: async (target, event, payload) => {
      window.__shellLog.emitted.push([target, event, JSON.parse(JSON.stringify(payload ?? null)), performance.now()]);
    },
    getCurrentWindow: () => ({ label: 'notes', startDragging: async () => {} }),
  };
  window.__fire = (event, payload) => window.__shellLog.listeners[event]?.({ event, payload });
}

const T0 = Date.now();
const note = (id, text, extra = {}) => ({ id, text, createdAt: T0 - 3600000, updatedAt: T0 - 3600000, ...extra });
const stored = (notes, extra = {}) => ({ version: 1, revision: 5, updatedAt: T0 - 1000, notes, ...extra });

async function open({ notes = null, shell = true, size = { width: 320, height: 476 } } = {}) {
  const page = await browser.newPage({ viewport: size });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  if (shell) await page.addInitScript(fakeShell);
  if (notes) await page.addInitScript((text) => localStorage.setItem('pawvella_notes_v1', text), JSON.stringify(notes));
  await page.goto(`${server.url}/notes.html`);
  await page.waitForSelector('#note-list > li', { state: 'attached' });
  if (shell) await page.waitForFunction(() => window.__shellLog.listeners['notes-state-updated']);
  page.errors = errors;
  return page;
}
const log = (page) => page.evaluate(() => window.__shellLog);
const commits = async (page) => (await log(page)).emitted.filter(([to, ev]) => to === 'pet' && ev === 'notes-commit').map((e) => e[2]);

test('start-up asks for the state, adopts broadcasts by the revision floor, and rebases', async () => {
  const page = await open({ notes: stored([note('a', 'first')]) });
  const sent = await log(page);
  assert.deepEqual(sent.emitted.find(([, ev]) => ev === 'notes-request-state'), ['*', 'notes-request-state', {}]);
  await page.fill('#composer-text', 'local note');
  await page.press('#composer-text', 'Enter');
  const [add] = await commits(page);
  assert.equal(add.op, 'add');
  assert.match(add.id, /^n_\d+_[0-9a-z]+$/);
  assert.equal(add.text, 'local note');
  // An echo of an older revision is dropped; a rebase always wins.
  await page.evaluate((s) => window.__fire('notes-state-updated', s), stored([note('old', 'stale echo')], { revision: 5 }));
  assert.equal(await page.locator('.note-row').count(), 2);
  await page.evaluate((s) => window.__fire('notes-state-updated', { ...s, _rebaseRev: true }), stored([note('b', 'rebased')], { revision: 2 }));
  assert.deepEqual(await page.locator('.note-row .note-text').allTextContents(), ['rebased']);
  const compact = (await log(page)).invoked.filter(([c]) => c === 'set_notes_window_compact');
  assert.deepEqual(compact[0], ['set_notes_window_compact', { compact: false, width: 320, height: 476 }], 'compact applied once');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an empty composer sends nothing; a note shows its marks and keeps markup as text', async () => {
  const page = await open({ notes: stored([note('x', '<img src=x onerror="window.__pwned=1"> **bold** ==hi==')]) });
  await page.press('#composer-text', 'Enter');
  assert.deepEqual(await commits(page), []);
  assert.equal(await page.locator('.note-text img').count(), 0);
  assert.equal(await page.locator('.note-text strong').textContent(), 'bold');
  assert.equal(await page.locator('.note-text mark.note-rt-mark').textContent(), 'hi');
  assert.match(await page.locator('.note-text').textContent(), /<img src=x onerror=/);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.screenshot({ path: `${OUT}/markup-as-text.png` });
  await page.close();
});

test('completion waits 520 ms, offers undo, earns the star; adding hides the undo', async () => {
  const page = await open({ notes: stored([note('a', '买牛奶和面包')]) });
  await page.hover('.note-row');
  await page.evaluate(() => document.addEventListener('click', () => { window.__clickAt = performance.now(); }, true));
  await page.click('.note-row .note-tools button[title="完成归档"]');
  await page.waitForFunction(() => window.__shellLog.emitted.some(([, ev, p]) => ev === 'notes-commit' && p.op === 'complete'), null, { timeout: 5000 });
  const delay = await page.evaluate(() => window.__shellLog.emitted.find(([, ev, p]) => ev === 'notes-commit' && p.op === 'complete')[3] - window.__clickAt);
  assert.ok(delay >= 515, `committed ${delay} ms after the click`);
  const [complete] = await commits(page);
  assert.equal(complete.op, 'complete');
  assert.equal(complete.noteId, 'a');
  assert.equal(await page.locator('#toast').textContent(), '搞定！获得 +1 ✦ 星星奖励');
  assert.equal(await page.locator('#quota').textContent(), '✦ 1/5');
  assert.equal(await page.isVisible('#undo-btn'), true);
  await page.fill('#composer-text', 'new one');
  await page.press('#composer-text', 'Enter');
  assert.equal(await page.isVisible('#undo-btn'), false);
  await page.close();
});

test('the stamp rests overloaded with seven notes and in remind when one is due; the banner names it', async () => {
  const seven = [1, 2, 3, 4, 5, 6, 7].map((i) => note(`n${i}`, `任务 ${i}`));
  const page = await open({ notes: stored(seven) });
  assert.equal(await page.getAttribute('#stamp-box', 'data-state'), 'overloaded');
  await page.close();
  const due = await open({ notes: stored([...seven, note('m', '- [ ] 买牛奶', { remindAt: T0 - 60000 })]) });
  assert.equal(await due.getAttribute('#stamp-box', 'data-state'), 'remind');
  assert.equal(await due.locator('#due-text').textContent(), '提醒到期：买牛奶');
  await due.screenshot({ path: `${OUT}/due-banner.png` });
  await due.click('#due-snooze');
  const ops = (await commits(due)).map((c) => [c.op, c.noteId, c.delayMs]);
  assert.deepEqual(ops, [['snooze', 'm', 600000]]);
  assert.equal(await due.isVisible('#due-banner'), false);
  await due.close();
});

test('folding commits the preference and asks the window for the strip; finishes and custom tones draw', async () => {
  const notes = stored([
    note('a', '暖米默认', { tone: 'warm', pinned: true }), note('b', '奶油 **加粗**', { tone: 'butter' }),
    note('c', '- [x] 做完\n- [ ] 没做', { tone: 'moss', desktopPin: { slot: 1, layer: 'top' } }),
    note('d', '深色自定义纸', { tone: '#202020', remindAt: T0 + 3600000 }), note('e', '柔樱', { tone: 'blossom' }),
  ]);
  const page = await open({ notes });
  await page.screenshot({ path: `${OUT}/tones-glossy.png` });
  const dark = page.locator('.note-row[data-id="d"]');
  assert.equal(await dark.evaluate((n) => n.classList.contains('is-dark-tone')), true);
  assert.equal(await dark.evaluate((n) => getComputedStyle(n).color), 'rgb(247, 243, 235)');
  await page.click('#btn-more');
  await page.click('[data-finish="matte"]');
  assert.equal(await page.getAttribute('#notes-shell', 'data-finish'), 'matte');
  await page.click('body', { position: { x: 5, y: 300 } });
  await page.screenshot({ path: `${OUT}/tones-matte.png` });
  await page.click('#btn-fold');
  const ui = (await commits(page)).filter((c) => c.op === 'ui_prefs').map((c) => c.patch);
  assert.deepEqual(ui, [{ paperFinish: 'matte' }, { compact: true }]);
  const invoked = (await log(page)).invoked.filter(([c]) => c === 'set_notes_window_compact').at(-1);
  assert.deepEqual(invoked, ['set_notes_window_compact', { compact: true, width: 320, height: 476 }]);
  await page.setViewportSize({ width: 320, height: 96 });
  assert.equal(await page.locator('#strip-text').textContent(), '暖米默认');
  await page.screenshot({ path: `${OUT}/compact-strip.png` });
  await page.close();
});

test('in the compact strip the resize handle changes only the width', async () => {
  const page = await open({ notes: stored([note('a', 'x1')], { uiPrefs: { compact: true, width: 320, height: 476 } }), size: { width: 320, height: 96 } });
  const box = await page.locator('.resize-rb').boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await page.mouse.down();
  await page.mouse.move(box.x + 65, box.y + 45, { steps: 4 });
  await page.mouse.up();
  const resizes = (await log(page)).invoked.filter(([c]) => c === 'resize_notes_window').map(([, a]) => a);
  assert.ok(resizes.length >= 1);
  assert.deepEqual(resizes.at(-1), { width: 380, height: 476, compact: true });
  await page.close();
});

test('the reminder popover: presets, typed clocks that jump fields, a passed time refused, the chosen time committed', async () => {
  const page = await open({ notes: stored([note('a', '已有')]) });
  await page.click('#composer-text');
  await page.click('#remind-trigger');
  assert.equal(await page.isVisible('#remind-popover'), true);
  assert.equal(await page.locator('#remind-popover .remind-head').count(), 0, 'no head without a reminder');
  await page.click('#remind-popover .remind-quick [data-value="30"]');
  assert.equal(await page.isVisible('#remind-popover'), false, 'a choice closes the popover');
  assert.equal(await page.locator('#remind-label').textContent(), '30分钟后');
  assert.match(await page.getAttribute('#remind-trigger', 'title'), /^定时提醒：30 分钟后（约 (明天 )?\d\d:\d\d，点击修改）$/);
  assert.equal(await page.isVisible('#remind-clear'), true);

  await page.click('#remind-trigger');
  assert.match(await page.locator('#remind-popover .remind-current').textContent(), /^当前 30分钟后$/);
  await page.click('#remind-popover .remind-days .pill:has-text("今天")');
  await page.fill('#remind-popover .remind-hour', '');
  await page.type('#remind-popover .remind-hour', '75');
  assert.equal(await page.inputValue('#remind-popover .remind-hour'), '23', 'clamped and padded');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'remind-minute', 'the focus moves on');
  await page.keyboard.type('59');
  assert.equal(await page.locator('#remind-popover .remind-tag').textContent(), (await page.evaluate(() => `${new Date().getMonth() + 1}/${new Date().getDate()}`)));
  await page.click('#remind-popover .remind-hour');
  await page.fill('#remind-popover .remind-hour', '00');
  await page.fill('#remind-popover .remind-minute', '00');
  await page.press('#remind-popover .remind-minute', 'Enter');
  assert.equal(await page.locator('#remind-popover .remind-tag').textContent(), '时间已过', 'today 00:00 has passed');
  assert.equal(await page.locator('#remind-popover .remind-ok').isDisabled(), true);
  await page.screenshot({ path: `${OUT}/remind-popover.png` });
  await page.click('#remind-popover .remind-days .pill:has-text("明天")');
  await page.fill('#remind-popover .remind-hour', '08');
  await page.fill('#remind-popover .remind-minute', '30');
  await page.click('#remind-popover .remind-ok');
  assert.equal(await page.isVisible('#remind-popover'), false);
  const tomorrow = await page.evaluate(() => {
    const d = new Date();
    d.setDate(d.getDate() + 1);
    // A day in another year (tomorrow, on 31 December) is shown with its year.
    const year = d.getFullYear() === new Date().getFullYear() ? '' : `${d.getFullYear()}/`;
    return { label: `${year}${d.getMonth() + 1}/${d.getDate()} 08:30`, at: new Date(d.getFullYear(), d.getMonth(), d.getDate(), 8, 30).getTime() };
  });
  assert.equal(await page.locator('#remind-label').textContent(), tomorrow.label);

  await page.fill('#composer-text', '明早开会');
  await page.press('#composer-text', 'Enter');
  const [add] = await commits(page);
  assert.equal(add.remindAt, tomorrow.at, 'the picked local time is committed');
  assert.equal(await page.locator('#remind-label').textContent(), '不提醒', 'the composer resets its reminder');
  await page.click('#remind-trigger');
  await page.mouse.click(5, 5);
  assert.equal(await page.isVisible('#remind-popover'), false, 'a press outside closes it');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('batch mode: ticks rows up to the free slots, pins them in list order, and leaves on Escape', async () => {
  const pinned = [1, 2, 3, 4].map((slot) => note(`p${slot}`, `桌面 ${slot}`, { desktopPin: { slot, layer: 'bottom' } }));
  const page = await open({ notes: stored([...pinned, note('a', '甲'), note('b', '乙'), note('c', '丙')]) });
  await page.click('#btn-more');
  await page.click('#menu-batch');
  assert.equal(await page.isVisible('#batch-bar'), true);
  assert.equal(await page.isVisible('#composer'), false, 'the composer hides');
  assert.equal(await page.locator('#batch-text').textContent(), '已选 0 / 还可贴 2 张');
  assert.equal(await page.locator('#batch-confirm').isDisabled(), true);
  await page.click('.note-row[data-id="c"]');
  await page.click('.note-row[data-id="a"]');
  await page.click('.note-row[data-id="b"]');
  assert.equal(await page.locator('#toast').textContent(), '桌面最多贴 6 张便签，当前还可贴 2 张');
  await page.click('.note-row[data-id="p1"]');
  assert.equal(await page.locator('#toast').textContent(), '这张已贴在桌面，无需重复贴出');
  assert.deepEqual([await page.locator('#batch-text').textContent(), await page.locator('#batch-confirm').textContent(), await page.locator('#batch-all').textContent()],
    ['已选 2 / 还可贴 2 张', '贴到桌面 (2)', '清空所选']);
  assert.equal(await page.getAttribute('.note-row[data-id="b"]', 'title'), '桌面最多贴 6 张，已达到当前可贴上限');
  await page.screenshot({ path: `${OUT}/batch-mode.png` });
  await page.click('#batch-confirm');
  const batch = (await commits(page)).filter((c) => c.op === 'pin_desktop_batch');
  assert.deepEqual(batch.map((c) => c.noteIds), [['a', 'c']], 'list order, not the order ticked');
  assert.equal(await page.locator('#toast').textContent(), '已贴 2 张便签到桌面，可自由拖动调整位置');
  assert.equal(await page.isVisible('#batch-bar'), false);

  await page.click('#btn-more');
  await page.click('#menu-batch');
  assert.equal(await page.locator('#toast').textContent(), '桌面已贴满 6 张便签，先撕回一张吧', 'six pinned: no batch mode');
  assert.equal(await page.isVisible('#batch-bar'), false);
  await page.click('#btn-more');
  await page.click('#menu-pin-all');
  assert.equal(await page.locator('#toast').textContent(), '桌面已贴满 6 张便签，先撕回一张吧');
  await page.close();

  const other = await open({ notes: stored([note('x', '一'), note('y', '二')]) });
  await other.click('#btn-more');
  await other.click('#menu-batch');
  await other.click('#batch-all');
  assert.equal(await other.locator('#batch-text').textContent(), '已选 2 / 还可贴 6 张');
  await other.keyboard.press('Escape');
  assert.equal(await other.isVisible('#batch-bar'), false, 'Escape leaves the mode');
  assert.equal(await other.isVisible('#composer'), true);
  await other.click('#btn-more');
  await other.click('#menu-pin-all');
  assert.deepEqual((await commits(other)).filter((c) => c.op === 'pin_desktop_batch').map((c) => c.noteIds), [['x', 'y']]);
  assert.equal(await other.locator('#toast').textContent(), '已一键贴 2 张便签到桌面');
  assert.deepEqual(other.errors, []);
  await other.close();
});

test('the ink stamp: frames step at 5 fps, tones tint the sheet, a poke reacts, reduced motion holds frame 0', async () => {
  const page = await browser.newPage({ viewport: { width: 320, height: 476 } });
  await page.clock.install();
  await page.addInitScript(fakeShell);
  await page.addInitScript(() => localStorage.setItem('pawvella_config_v1', JSON.stringify({ skin: 'moss_mochi', notesStickerTone: 'ink' })));
  await page.goto(`${server.url}/notes.html`);
  await page.waitForSelector('#note-list > li', { state: 'attached' });
  const face = page.locator('#stamp-face');
  const species = await page.evaluate(() => document.getElementById('stamp-face').dataset.sheet.split('/')[4]);
  assert.equal(await face.getAttribute('data-sheet'), `./src/assets/notes-stickers/${species}/idle.png`);
  assert.match(await face.evaluate((n) => n.style.backgroundImage), /notes-stickers/, 'the plain ink shows the sheet untinted');
  await pauseClock(page, 3000);
  const f0 = Number(await face.getAttribute('data-frame'));
  await page.clock.runFor(200);
  assert.equal(await face.getAttribute('data-frame'), String((f0 + 1) % 4), 'one frame per 200 ms');
  await page.clock.runFor(600);
  assert.equal(await face.getAttribute('data-frame'), String(f0), 'four frames, then around');

  await page.click('#stamp-box', { button: 'right' });
  assert.deepEqual(await page.locator('#stamp-tone-menu .tone-item').allTextContents(), ['浅柔', '深润', '清浅', '墨黑']);
  await page.click('#stamp-tone-menu [data-tone="light"]');
  await page.waitForFunction(() => document.getElementById('stamp-face').style.backgroundImage.startsWith('url("data:image/png'));
  assert.equal(await page.locator('#toast').textContent(), '贴纸色调：浅柔');
  const sent = await page.evaluate(() => window.__shellLog.emitted.filter(([, ev]) => ev === 'notes-commit').map((e) => e[2]));
  assert.deepEqual(sent.map((c) => [c.op, c.tone]), [['set_sticker_tone', 'light']], 'broadcast for the pet page');

  await page.click('#stamp-box');
  assert.equal(await page.getAttribute('#stamp-box', 'data-state'), 'poke');
  assert.equal(await face.getAttribute('data-sheet'), `./src/assets/notes-stickers/${species}/poke.png`);
  const reacts = await page.evaluate(() => window.__shellLog.emitted.filter(([, ev]) => ev === 'notes-pet-react').map((e) => e[2]));
  assert.deepEqual(reacts, [{ kind: 'poke', species }]);
  assert.ok((await page.locator('#quip').textContent()).length > 4, 'the poke remark shows');
  await page.screenshot({ path: `${OUT}/stamp-light.png` });
  await page.close();

  const calm = await browser.newPage({ viewport: { width: 320, height: 476 } });
  await calm.clock.install();
  await calm.addInitScript(() => localStorage.setItem('pawvella_config_v1', JSON.stringify({ reduceMotion: true })));
  await calm.addInitScript((t) => localStorage.setItem('pawvella_notes_v1', t), JSON.stringify(stored([note('a', '一条')])));
  await calm.goto(`${server.url}/notes.html`);
  await calm.waitForSelector('.note-row');
  await pauseClock(calm, 3000);
  await calm.clock.runFor(1000);
  assert.equal(await calm.getAttribute('#stamp-face', 'data-frame'), '0', 'reduced motion holds frame 0');
  await calm.hover('.note-row');
  await calm.click('.note-row .note-tools button[title="完成归档"]');
  assert.equal(await calm.locator('.note-row[class*="dispose-"]').count(), 0, 'no disposal animation, filed at once');
  assert.equal(await calm.locator('#tab-done .tab-count').textContent(), '1');
  await calm.close();
});

test('tearing a row off: a wiggle does nothing, leaving the card pins with the tear-off mark, the back end ends it', async () => {
  const page = await open({ notes: stored([note('a', '撕下来贴桌面'), note('p', '已在桌面', { desktopPin: { slot: 1, layer: 'bottom' } })]) });
  const box = await page.locator('.note-row[data-id="a"] .note-text').boundingBox();
  const x = box.x + 20;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 3, y);
  await page.mouse.up();
  assert.deepEqual((await commits(page)).filter((c) => c.op === 'pin_desktop'), [], 'a 3 px wiggle never drags');
  const prewarms = (await log(page)).invoked.filter(([c]) => c === 'prewarm_sticky_slot').map(([, a]) => a.slot);
  assert.ok(prewarms.includes(2), `the next free slot is prewarmed: ${prewarms}`);

  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 30, y + 10, { steps: 3 });
  assert.equal(await page.locator('.tearoff-ghost').isVisible(), true, 'a ghost follows inside the card');
  assert.equal(await page.locator('.tearoff-ghost-hint').textContent(), '拖出窗外贴到桌面');
  assert.equal(await page.locator('.note-row[data-id="a"]').evaluate((n) => n.classList.contains('is-drag-origin')), true);
  await page.screenshot({ path: `${OUT}/tearoff-ghost.png` });
  await page.mouse.move(330, y, { steps: 2 });
  const [pin] = (await commits(page)).filter((c) => c.op === 'pin_desktop');
  assert.deepEqual([pin.noteId, pin.layer, pin.tapeStyle, pin.tearoff], ['a', 'bottom', 'frosted', true]);
  assert.equal(await page.locator('.tearoff-ghost').isVisible(), false);
  await page.mouse.up();
  assert.equal(await page.locator('.note-row[data-id="a"]').evaluate((n) => n.classList.contains('is-drag-origin')), true, 'in the shell the back end ends it');
  await page.evaluate(() => window.__fire('sticky-tearoff-done', { slot: 2, noteId: 'a', cancelled: false, x: 400, y: 300, dpi: 1 }));
  assert.equal(await page.locator('#toast').textContent(), '已用胶带贴到桌面（最底层）');
  assert.equal(await page.locator('.tearoff-ghost').count(), 0);

  const rowP = await page.locator('.note-row[data-id="p"] .note-text').boundingBox();
  await page.mouse.move(rowP.x + 20, rowP.y + rowP.height / 2);
  await page.mouse.down();
  await page.mouse.move(rowP.x + 40, rowP.y + rowP.height / 2, { steps: 2 });
  await page.mouse.up();
  assert.equal(await page.locator('#toast').textContent(), '这张已贴在桌面，点徽标可快速定位');
  assert.deepEqual((await log(page)).invoked.filter(([c]) => c === 'focus_sticky_note_window').map(([, a]) => a.slot), [1]);
  assert.deepEqual(page.errors, []);
  await page.close();

  const full = await open({ notes: stored([...[1, 2, 3, 4, 5, 6].map((slot) => note(`s${slot}`, `桌面 ${slot}`, { desktopPin: { slot, layer: 'bottom' } })), note('z', '第七张')]) });
  await full.locator('.note-row[data-id="z"]').scrollIntoViewIfNeeded();
  const zb = await full.locator('.note-row[data-id="z"] .note-text').boundingBox();
  await full.mouse.move(zb.x + 20, zb.y + zb.height / 2);
  await full.mouse.down();
  await full.mouse.move(330, zb.y + zb.height / 2, { steps: 4 });
  await full.mouse.up();
  assert.equal(await full.locator('#toast').textContent(), '桌面最多贴 6 张便签，先撕回一张吧');
  assert.deepEqual((await commits(full)).filter((c) => c.op === 'pin_desktop'), [], 'the list is left unchanged');
  await full.close();
});

test('paper tones: the popover picks presets and recent colours; the custom dialog makes a dark paper and remembers it', async () => {
  const page = await open({ notes: stored([note('a', '已有')]) });
  await page.click('#composer-text');
  await page.click('#tone-more');
  assert.equal(await page.isVisible('#tone-popover'), true);
  assert.deepEqual(await page.locator('#tone-popover .tone-preset').allTextContents(), ['暖米✓', '奶油', '雾苔', '柔樱']);
  assert.equal(await page.locator('#tone-popover .tone-recent-swatch').count(), 0, 'no recent colours yet');
  await page.click('#tone-popover [data-tone="moss"]');
  assert.equal(await page.isVisible('#tone-popover'), false);
  assert.equal(await page.getAttribute('#tone-more', 'title'), '便签纸色：雾苔绿（点击更换或自定义）');
  const prefs = (await commits(page)).filter((c) => c.op === 'ui_prefs').map((c) => c.patch.defaultPaperTone);
  assert.deepEqual(prefs, ['moss']);

  await page.click('#tone-more');
  await page.click('#tone-popover .tone-custom-btn');
  await page.waitForSelector('.cp-popover, [aria-label="自定义取色器"]');
  const hex = page.locator('[aria-label="HEX 色值"]');
  await hex.fill('#202020');
  await hex.press('Enter');
  await page.screenshot({ path: `${OUT}/custom-tone-picker.png` });
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('tone-more').classList.contains('is-custom'));
  const custom = (await commits(page)).filter((c) => c.op === 'ui_prefs').map((c) => c.patch.defaultPaperTone);
  assert.equal(custom.at(-1), '#202020', 'the committed custom colour becomes the default paper');
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('pawvella_recent_notes_colors_v1'))), ['#202020']);
  await page.fill('#composer-text', '深色纸');
  await page.press('#composer-text', 'Enter');
  const add = (await commits(page)).find((c) => c.op === 'add');
  assert.equal(add.tone, '#202020');
  await page.click('#tone-more');
  assert.equal(await page.locator('#tone-popover .tone-recent-swatch.is-dark').count(), 1, 'the recent dark colour is listed');
  await page.click('#tone-popover .tone-recent-swatch', { button: 'right' });
  assert.equal(await page.locator('#tone-popover .tone-recent-swatch').count(), 0, 'a right click removes it');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a long board builds the first rows with the render and the rest after it, each with its own text', async () => {
  const line = '**粗体** ==亮一下== *斜* 普通的字 <u>下划线</u> ~~划掉~~';
  const notes = Array.from({ length: 80 }, (_, i) => note(`n${i}`, `#${i} ${Array(12).fill(line).join('\n')}\n- [ ] 清单 ${i}`));
  const page = await open({ notes: stored(notes) });
  const shown = (i) => `#${i} ${Array(12).fill('粗体 亮一下 斜 普通的字 下划线 划掉').join('')}清单 ${i}`;
  // A broadcast renders the board; within that same task the first rows have their texts, the last not yet.
  const atRender = await page.evaluate((s) => {
    window.__fire('notes-state-updated', { ...s, _rebaseRev: true });
    const boxes = [...document.querySelectorAll('.note-row .note-text')];
    return { rows: boxes.length, first: boxes[0].textContent, last: boxes.at(-1).childElementCount };
  }, stored(notes.map((n) => ({ ...n, updatedAt: n.updatedAt + 1 })), { revision: 9 }));
  assert.equal(atRender.rows, 80);
  assert.equal(atRender.first, shown(0));
  assert.equal(atRender.last, 0, 'the last row waits for the frame');
  // Scrolled straight to the end, the rows there get their texts; in time every row holds its own text.
  await page.evaluate(() => { document.getElementById('note-list').scrollTop = 1e6; });
  await page.waitForFunction(() => [...document.querySelectorAll('.note-row .note-text')].every((b) => b.childElementCount > 0));
  const texts = await page.locator('.note-row .note-text').allTextContents();
  assert.deepEqual(texts, notes.map((_, i) => shown(i)));
  assert.equal(await page.locator('.note-row').nth(79).locator('.check-btn').count(), 1);
  await page.locator('.note-row').nth(79).locator('.check-btn').click();
  const toggle = (await commits(page)).find((c) => c.op === 'toggle_checklist');
  assert.deepEqual([toggle.noteId, toggle.lineIndex], ['n79', 12], 'a row built later takes its clicks');
  await page.screenshot({ path: `${OUT}/long-board-end.png` });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the stamp naps after a minute without input, not while the composer is in use or notes ask for attention', async () => {
  const cases = [
    { name: 'idle board', notes: [note('a', 'one')], naps: true },
    { name: 'composer focused', notes: [note('a', 'one')], focus: '#composer-text', naps: false },
    { name: 'more than five notes', notes: [1, 2, 3, 4, 5, 6].map((i) => note(`n${i}`, `note ${i}`)), naps: false },
  ];
  for (const c of cases) {
    const page = await browser.newPage({ viewport: { width: 320, height: 476 } });
    await page.clock.install();
    await page.addInitScript(fakeShell);
    await page.addInitScript((text) => localStorage.setItem('pawvella_notes_v1', text), JSON.stringify(stored(c.notes)));
    await page.goto(`${server.url}/notes.html`);
    await page.waitForSelector('#note-list > li', { state: 'attached' });
    await pauseClock(page, 1000);
    if (c.focus) await page.focus(c.focus);
    const state = () => page.getAttribute('#stamp-box', 'data-state');
    const resting = await state();
    // The minute began at start-up, a moment before the clock was paused.
    await page.clock.runFor(56000);
    assert.equal(await state(), resting, `${c.name}: awake before the minute`);
    await page.clock.runFor(4000);
    assert.equal(await state(), c.naps ? 'sleep' : resting, c.name);
    if (c.naps) {
      await page.mouse.click(160, 200);
      assert.equal(await state(), resting, 'input wakes the stamp');
      await page.clock.runFor(30000);
      await page.keyboard.press('Shift');
      await page.clock.runFor(40000);
      assert.equal(await state(), resting, 'each input restarts the minute');
      await page.clock.runFor(21000);
      assert.equal(await state(), 'sleep');
    }
    await page.close();
  }
});

test('Markdown export and copy: the file name of the written file, an empty answer, a refused export and clipboard', async () => {
  const rows = [
    // [what export_notes_markdown answers, clipboard works, the toast]
    [{ value: '/home/u/Downloads/帕维动物便签备份_2026-12-29.md' }, true, '已导出至 帕维动物便签备份_2026-12-29.md'],
    [{ value: 'C:\\Users\\u\\Downloads\\notes.md' }, true, '已导出至 notes.md'],
    [{ value: '' }, true, '已导出 Markdown 备份'],
    [{ error: '无法定位导出目录' }, true, '已复制 Markdown 备份到剪贴板'],
    [{ error: '导出便签任务中断' }, false, '复制失败，请使用导出功能'],
  ];
  for (const [answer, clipboardWorks, want] of rows) {
    const page = await open({ notes: stored([note('a', 'buy milk')]) });
    await page.evaluate(([a, works]) => {
      window.__copied = [];
      const invoke = window.__PAWVELLA_SHELL__.invoke;
      window.__PAWVELLA_SHELL__.invoke = (cmd, args) => (cmd === 'export_notes_markdown'
        ? ('error' in a ? Promise.reject(a.error) : Promise.resolve(a.value)) : invoke(cmd, args));
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: {
        writeText: (t) => (works ? (window.__copied.push(t), Promise.resolve()) : Promise.reject(new Error('denied'))),
      } });
    }, [answer, clipboardWorks]);
    await page.click('#btn-more');
    await page.click('#menu-export');
    await page.waitForFunction((w) => document.getElementById('toast').textContent === w, want);
    assert.equal(await page.locator('#more-menu').isHidden(), true, `${want}: the menu closed`);
    const copied = await page.evaluate(() => window.__copied);
    const exported = 'value' in answer;
    assert.equal(copied.length, !exported && clipboardWorks ? 1 : 0, `${want}: copied only when the export failed`);
    if (copied.length) assert.match(copied[0], /^# 帕维动物便签备份 .*\n[\s\S]*- \[ \] buy milk\n/);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  const page = await open({ notes: stored([note('a', 'buy milk')]) });
  await page.evaluate(() => Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: () => Promise.resolve() } }));
  await page.click('#btn-more');
  await page.click('#menu-copy');
  await page.waitForFunction(() => document.getElementById('toast').textContent === '已复制 Markdown 备份到剪贴板');
  await page.close();
});

test('a checklist tick plays the stamp at 70 %, an added note the stamp; Escape closes the sticker tone menu in its turn', async () => {
  const page = await open({ notes: stored([note('a', '- [ ] 牛奶')]) });
  await page.evaluate(installAudioProbe);
  await page.click('.note-row .check-btn');
  assert.deepEqual(await takeSounds(page), [['triangle', 0.0462]], 'the stamp at 0.11 × 0.6 × 0.7');
  assert.equal((await commits(page))[0].op, 'toggle_checklist');
  await page.fill('#composer-text', '新的一条');
  await page.press('#composer-text', 'Enter');
  assert.deepEqual(await takeSounds(page), [['triangle', 0.066]], 'the stamp for the added note');

  await page.click('#stamp-box', { button: 'right' });
  assert.equal(await page.isVisible('#stamp-tone-menu'), true);
  const stash = () => page.evaluate(() => document.getElementById('tab-done').classList.contains('is-current'));
  await page.focus('#tab-active');
  await page.keyboard.press('ArrowRight');
  assert.equal(await stash(), true, 'the stash by the arrow key, the menu still open');
  assert.equal(await page.isVisible('#stamp-tone-menu'), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#stamp-tone-menu'), false, 'the tone menu closes first');
  assert.equal(await stash(), true, 'the stash stays');
  await page.keyboard.press('Escape');
  assert.equal(await stash(), false, 'then back to the active list');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a custom reminder time that passed before the note is written is refused; an emptied field keeps its working value', async () => {
  const page = await browser.newPage({ viewport: { width: 320, height: 476 } });
  await page.clock.install();
  await page.addInitScript(fakeShell);
  await page.goto(`${server.url}/notes.html`);
  await page.waitForFunction(() => window.__shellLog.listeners['notes-state-updated']);
  await page.click('#composer-text');
  await page.click('#remind-trigger');
  await page.click('#remind-popover .remind-days .pill:has-text("明天")');
  await page.fill('#remind-popover .remind-hour', '08');
  await page.fill('#remind-popover .remind-minute', '');
  await page.press('#remind-popover .remind-minute', 'Enter');
  assert.equal(await page.isVisible('#remind-popover'), false, 'Enter in an emptied field confirms');
  // With its year when tomorrow is in the next one.
  assert.match(await page.locator('#remind-label').textContent(), /^(\d{4}\/)?\d+\/\d+ 08:\d\d$/);
  const tomorrowNine = await page.evaluate(() => {
    const d = new Date();
    return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, 9, 0).getTime();
  });
  await page.clock.setSystemTime(tomorrowNine);
  await page.fill('#composer-text', '开会');
  await page.press('#composer-text', 'Enter');
  assert.equal(await page.locator('#toast').textContent(), '所选提醒时间已过，请重新调整提醒时间');
  assert.deepEqual(await commits(page), [], 'nothing added');
  assert.equal(await page.locator('.note-row').count(), 0);
  await page.close();
});

test('outside the shell the query sizes the shell and opens the more menu or the reminder picker', async () => {
  const rows = [
    ['w=400&h=600&more=1', { size: ['400px', '600px'], more: true, remind: false }],
    ['w=9999&h=-5&remindMenu=presets', { size: ['520px', '476px'], more: false, remind: true }],
    ['remindMenu=custom', { size: ['320px', '476px'], more: false, remind: true }],
  ];
  for (const [query, want] of rows) {
    const page = await browser.newPage({ viewport: { width: 600, height: 700 } });
    await page.goto(`${server.url}/notes.html?${query}`);
    await page.waitForSelector('#note-list > li', { state: 'attached' });
    await page.waitForTimeout(100);
    const got = await page.evaluate(() => {
      const shell = document.getElementById('notes-shell');
      return { size: [shell.style.width, shell.style.height], more: !document.getElementById('more-menu').hidden,
        remind: !document.getElementById('remind-popover').hidden };
    });
    assert.deepEqual(got, want, query);
    if (want.remind) assert.equal(await page.evaluate(() => document.getElementById('composer').classList.contains('is-expanded')), true, `${query}: expanded`);
    await page.close();
  }
});
