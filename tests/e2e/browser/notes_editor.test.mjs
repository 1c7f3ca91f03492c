// The note editor in Debian's Chromium: the surface read back as marked text, its limits, plain paste,
// shortcuts and the highlight command, and the board's in-place edit with its reminder kept or changed.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/notes-board');
const env = useFixtureBrowser({ pagesFirst: true });
before(() => mkdirSync(OUT, { recursive: true }));

// A blank page of the server with a surface in #s (and its changes in window.__changes).
async function surfacePage({ singleLine = false, max = 500 } = {}) {
  const page = await env.browser.newPage();
  await page.goto(`${env.server.url}/recap.html`);
  await page.evaluate(async ({ singleLine, max }) => {
    document.body.innerHTML = '<div id="s"></div>';
    const m = await import('./src/notes/richSurface.js');
    window.__m = m;
    window.__changes = [];
    window.__surface = m.createRichTextSurface(document.getElementById('s'), { singleLine, maxVisibleLen: max, onChange: (t) => window.__changes.push(t) });
  }, { singleLine, max });
  return page;
}

test('the surface DOM reads back as marked note text', async () => {
  const page = await surfacePage();
  const cases = [
    ['plain lines by br', 'a<br>b', false, 'a\nb'],
    ['a trailing br is no line', 'a<br>', false, 'a'],
    ['divs are lines', '<div>a</div><div>b</div><div><br></div>', false, 'a\nb'],
    ['tags to marks', '<b>b</b> <em>i</em> <u>u</u> <del>s</del> <mark class="note-rt-mark">h</mark>', false, '**b** *i* <u>u</u> ~~s~~ ==h=='],
    ['inline styles override', '<span style="font-weight:700">x</span><strong><span style="font-weight:normal">y</span></strong>', false, '**x**y'],
    ['decoration none clears', '<u><span style="text-decoration:none">z</span></u>', false, 'z'],
    ['zero-width and no-break spaces', 'a\u200B\u00A0b', false, 'a b'],
    ['typed marks are escaped', '*a* 2*3', false, '\\*a* 2*3'],
    ['single line joins lines', 'a<br>b<div>c</div>', true, 'a b c'],
  ];
  for (const [name, html, singleLine, want] of cases) {
    const got = await page.evaluate(({ html, singleLine }) => {
      const el = document.createElement('div');
      el.innerHTML = html;
      return window.__m.serializeEditableDomToMarkup(el, { singleLine });
    }, { html, singleLine });
    assert.equal(got, want, name);
  }
  const round = await page.evaluate(() => {
    const el = document.createElement('div');
    const text = '**粗** 和 ==亮== 还有 <u>线</u>\n- [ ] 牛奶';
    window.__m.loadMarkupIntoEditable(el, text);
    return window.__m.serializeEditableDomToMarkup(el) === text;
  });
  assert.equal(round, true, 'loading and reading back keeps the text');
  await page.close();
});

test('the 501st character is refused with the caret at the end; a paste fills only the room left', async () => {
  const page = await surfacePage();
  await page.evaluate(() => window.__surface.loadMarkup('字'.repeat(500)));
  await page.click('#s');
  await page.keyboard.press('Home');
  await page.keyboard.type('多');
  assert.equal(await page.evaluate(() => window.__surface.getMarkup()), '字'.repeat(500));
  const caretAtEnd = await page.evaluate(() => {
    const r = getSelection().getRangeAt(0);
    const probe = document.createRange();
    probe.selectNodeContents(document.getElementById('s'));
    probe.setStart(r.endContainer, r.endOffset);
    return probe.toString() === '';
  });
  assert.equal(caretAtEnd, true, 'the caret goes to the end');
  await page.close();

  const item = await surfacePage({ singleLine: true, max: 200 });
  await item.evaluate(() => window.__surface.loadMarkup('a'.repeat(150)));
  await item.click('#s');
  await item.keyboard.press('End');
  await item.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'b'.repeat(100) + '\n\n' + 'c'.repeat(198));
    data.setData('text/html', '<b>bold</b>');
    document.getElementById('s').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.equal(await item.evaluate(() => window.__surface.getMarkup()), 'a'.repeat(150) + 'b'.repeat(50), 'the first 50 of 300, as plain text');
  await item.close();
});

test('shortcuts and the highlight caret: typing after a highlighted word is unhighlighted', async () => {
  const page = await surfacePage();
  await page.click('#s');
  await page.keyboard.type('abc ');
  await page.keyboard.press('Control+b');
  await page.keyboard.type('bold');
  await page.keyboard.press('Control+b');
  await page.keyboard.type(' ');
  await page.keyboard.press('Control+Shift+H');
  await page.keyboard.type('hi');
  await page.keyboard.press('Control+Shift+H');
  await page.keyboard.type('x');
  assert.equal(await page.evaluate(() => window.__surface.getMarkup()), 'abc **bold** ==hi==x');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Control+\\');
  assert.equal(await page.evaluate(() => window.__surface.getMarkup()), 'abc bold hix', 'clear takes every mark away');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Control+Shift+X');
  assert.equal(await page.evaluate(() => window.__surface.getMarkup()), '~~abc bold hix~~');
  const titles = await page.evaluate(() => window.__m.FORMAT_BUTTON_DEFS.map((d) => window.__m.formatButtonTitle(d, false)));
  assert.deepEqual(titles, ['加粗（Ctrl+B）', '斜体（Ctrl+I）', '下划线（Ctrl+U）', '删除线（Ctrl+Shift+X）', '荧光高亮（Ctrl+Shift+H）', '清除格式（Ctrl+\\）']);
  await page.close();
});

function fakeShell() {
  window.__shellLog = { emitted: [], listeners: {} };
  window.__PAWVELLA_SHELL__ = {
    invoke: async () => null,
    listen: async (event, handler) => { window.__shellLog.listeners[event] = handler; return () => {}; },
    emit: async (event, payload) => { window.__shellLog.emitted.push(['*', event, JSON.parse(JSON.stringify(payload ?? null))]); },
    emitTo: async (target, event, payload) => { window.__shellLog.emitted.push([target, event, JSON.parse(JSON.stringify(payload ?? null))]); },
    getCurrentWindow: () => ({ label: 'notes', startDragging: async () => {} }),
  };
}

test('in-place edit: formats, keeps the old reminder, refuses an empty text, and changes the reminder', async () => {
  const T0 = Date.now();
  const soon = T0 + 2 * 3600000;
  const notes = { version: 1, revision: 5, updatedAt: T0 - 1000, notes: [
    { id: 'a', text: '买牛奶', createdAt: T0 - 3600000, updatedAt: T0 - 3600000, remindAt: soon },
  ] };
  const page = await env.browser.newPage({ viewport: { width: 320, height: 476 } });
  await page.addInitScript(fakeShell);
  await page.addInitScript((t) => localStorage.setItem('pawvella_notes_v1', t), JSON.stringify(notes));
  await page.goto(`${env.server.url}/notes.html`);
  await page.waitForSelector('.note-row');
  const commits = async () => (await page.evaluate(() => window.__shellLog.emitted)).filter(([, ev]) => ev === 'notes-commit').map((e) => e[2]);
  await page.hover('.note-row');
  await page.click('.note-row .note-tools button[title="编辑"]');
  await page.waitForSelector('.note-editor[contenteditable="true"]');
  assert.match(await page.locator('.edit-remind').textContent(), /^⏰ /);
  assert.match(await page.getAttribute('.edit-remind', 'title'), /^保持原提醒：/);
  await page.keyboard.press('End');
  await page.keyboard.type('和');
  await page.keyboard.press('Control+b');
  await page.keyboard.type('面包');
  await page.screenshot({ path: `${OUT}/inline-edit.png` });
  await page.click('.edit-save');
  const [first] = (await commits()).filter((c) => c.op === 'update_note');
  assert.deepEqual([first.noteId, first.text, first.remindAt], ['a', '买牛奶和**面包**', soon], 'the old reminder is kept');
  assert.equal(await page.locator('#toast').textContent(), '已保存修改');
  assert.equal(await page.locator('.note-row .note-text strong').textContent(), '面包');

  await page.hover('.note-row');
  await page.click('.note-row .note-tools button[title="编辑"]');
  await page.waitForSelector('.note-editor[contenteditable="true"]');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Delete');
  await page.click('.edit-save');
  assert.equal(await page.locator('#toast').textContent(), '内容不能为空');
  assert.equal(await page.locator('.note-editor').count(), 1, 'an explicit empty save stays');
  await page.keyboard.type('买鸡蛋');
  await page.click('.edit-remind');
  assert.equal(await page.locator('#remind-popover .remind-keep').count(), 0, 'already kept: no keep button');
  await page.click('#remind-popover .remind-quick [data-value="30"]');
  assert.equal(await page.locator('.edit-remind').textContent(), '⏰ 30分钟后');
  const before = Date.now();
  await page.click('.note-editor');
  await page.keyboard.press('Control+Enter');
  const second = (await commits()).filter((c) => c.op === 'update_note')[1];
  assert.equal(second.text, '买鸡蛋');
  assert.ok(second.remindAt >= before + 30 * 60000 - 1000 && second.remindAt <= Date.now() + 30 * 60000, 'the new reminder is 30 minutes out');
  await page.close();
});

// The board with an empty store; `sent()` gives its commits to the pet page.
async function composerPage() {
  const page = await env.browser.newPage({ viewport: { width: 320, height: 476 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.addInitScript(fakeShell);
  await page.goto(`${env.server.url}/notes.html`);
  await page.waitForFunction(() => window.__shellLog.listeners['notes-state-updated']);
  page.errors = errors;
  page.sent = async () => (await page.evaluate(() => window.__shellLog.emitted)).filter(([to, ev]) => to === 'pet' && ev === 'notes-commit').map((e) => e[2]);
  page.bubble = () => page.evaluate(() => {
    const b = document.getElementById('format-bubble');
    return b.hidden ? null : { rect: b.getBoundingClientRect().toJSON(), dark: b.classList.contains('is-dark') };
  });
  return page;
}

// Drags the real pointer across characters [from, to) of the first text node of `selector`; answers the range's rectangle.
async function dragSelect(page, selector, from, to) {
  const r = await page.evaluate(({ selector, from, to }) => {
    const walker = document.createTreeWalker(document.querySelector(selector), NodeFilter.SHOW_TEXT);
    const node = walker.nextNode();
    const at = (i) => {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      return range.getBoundingClientRect();
    };
    const whole = document.createRange();
    whole.setStart(node, from);
    whole.setEnd(node, to);
    const a = at(from);
    const b = at(to - 1);
    return { x1: a.left + 1, x2: b.right - 1, y: (a.top + a.bottom) / 2, sel: whole.getBoundingClientRect().toJSON() };
  }, { selector, from, to });
  await page.mouse.move(r.x1, r.y);
  await page.mouse.down();
  await page.mouse.move(r.x2, r.y, { steps: 5 });
  await page.mouse.up();
  return r.sel;
}

test('composer bubble: a dragged selection shows it 7 px from the text, a bubble button marks the words, a caret hides it', async () => {
  const page = await composerPage();
  await page.click('#composer-text');
  await page.keyboard.type('buy milk today');
  assert.equal(await page.bubble(), null, 'no bubble over a caret');
  const sel = await dragSelect(page, '#composer-text', 4, 8);
  await page.waitForFunction(() => !document.getElementById('format-bubble').hidden);
  const { rect } = await page.bubble();
  const above = Math.abs(rect.bottom + 7 - sel.top) <= 1;
  const below = Math.abs(rect.top - 7 - sel.bottom) <= 1;
  assert.ok(above || below, `7 px from the selection: ${JSON.stringify({ rect, sel })}`);
  const card = await page.evaluate(() => document.getElementById('paper-card').getBoundingClientRect().toJSON());
  const centred = (sel.left + sel.right) / 2 - rect.width / 2;
  assert.ok(Math.abs(rect.left - Math.max(card.left + 8, Math.min(centred, card.right - 8 - rect.width))) <= 1, 'centred on it, 8 px inside the card');
  assert.deepEqual(await page.locator('#format-bubble .format-btn').evaluateAll((bs) => bs.map((b) => b.title)),
    ['加粗（Ctrl+B）', '斜体（Ctrl+I）', '下划线（Ctrl+U）', '删除线（Ctrl+Shift+X）', '荧光高亮（Ctrl+Shift+H）', '清除格式（Ctrl+\\）']);
  await page.screenshot({ path: `${OUT}/composer-bubble.png` });
  await page.evaluate(() => document.getElementById('composer-text').addEventListener('blur', () => { window.__blurred = true; }));
  await page.click('#format-bubble [data-format="bold"]');
  assert.equal(await page.evaluate(() => window.__blurred ?? false), false, 'a press on the bubble never takes the focus');
  await page.waitForFunction(() => document.querySelector('#format-bubble [data-format="bold"]').getAttribute('aria-pressed') === 'true');
  await page.click('#format-bubble [data-format="highlight"]');
  await page.keyboard.press('End');
  await page.waitForFunction(() => document.getElementById('format-bubble').hidden);
  await page.keyboard.press('Shift+Home');
  await page.waitForFunction(() => !document.getElementById('format-bubble').hidden);
  await page.setViewportSize({ width: 330, height: 476 });
  await page.waitForFunction(() => document.getElementById('format-bubble').hidden);
  await page.keyboard.press('End');
  await page.keyboard.press('Control+Enter');
  const [add] = await page.sent();
  assert.equal(add.text, 'buy ==**milk**== today', 'the marks reach the hub');
  assert.equal(await page.locator('.note-row .note-text mark strong').textContent(), 'milk');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('composer checklist: rows by button and Enter, a toggle, a trailing empty Enter submits body then items', async () => {
  const page = await composerPage();
  await page.click('#composer-text');
  await page.keyboard.type('买菜');
  assert.equal(await page.isVisible('#composer-checklist'), false, 'no list without items');
  await page.click('#composer-check');
  const items = page.locator('#composer-checklist .check-item-text');
  assert.equal(await page.getAttribute('#composer-text', 'data-placeholder'), '添加标题或说明（可选）…');
  assert.deepEqual([await items.first().getAttribute('data-placeholder'), await items.first().getAttribute('aria-label')], ['输入清单项…', '清单第 1 项']);
  await page.keyboard.type('牛奶');
  await page.keyboard.press('Enter');
  assert.equal(await items.count(), 2, 'Enter on a filled item adds one after it');
  assert.equal(await items.nth(1).getAttribute('data-placeholder'), '下一项…');
  await page.keyboard.type('鸡蛋');
  const toggle = page.locator('#composer-checklist .check-toggle').first();
  assert.deepEqual([await toggle.getAttribute('aria-label'), await toggle.getAttribute('title')], ['勾选此项', '勾选完成']);
  await toggle.click();
  assert.deepEqual([await toggle.getAttribute('aria-label'), await toggle.getAttribute('title')], ['取消勾选此项', '取消勾选']);
  assert.equal(await page.getAttribute('#composer-checklist .check-remove >> nth=0', 'title'), '移除此项');
  await page.locator('#composer').screenshot({ path: `${OUT}/composer-checklist-rows.png` });
  await page.keyboard.press('Shift+Home');
  await page.waitForFunction(() => !document.getElementById('format-bubble').hidden);
  await page.screenshot({ path: `${OUT}/composer-checklist.png` });
  await page.click('#format-bubble [data-format="highlight"]');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  assert.equal(await items.count(), 3);
  assert.deepEqual(await page.sent(), [], 'nothing sent yet');
  await page.keyboard.press('Enter');
  const [add] = await page.sent();
  assert.equal(add.text, '买菜\n- [x] 牛奶\n- [ ] ==鸡蛋==');
  assert.equal(await items.count(), 0, 'the composer is cleared');
  assert.equal(await page.getAttribute('#composer-text', 'data-placeholder'), '记点怕忘的小事…');
  assert.deepEqual(await page.locator('.note-row .check-line .check-content').allTextContents(), ['牛奶', '鸡蛋']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('composer keys, line button and rail; it folds away only when left empty', async () => {
  const page = await composerPage();
  const active = () => page.evaluate(() => (document.activeElement.id || document.activeElement.className));
  await page.click('#composer-text');
  assert.equal(await page.evaluate(() => document.getElementById('composer').classList.contains('is-expanded')), true, 'focus expands it');
  await page.keyboard.type('a');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('b');
  await page.click('#composer-line');
  await page.keyboard.type('c');
  assert.equal(await page.evaluate(() => window.__bodyText = document.getElementById('composer-text').innerText), 'a\nb\nc');
  await page.click('#composer-check');
  await page.keyboard.type('x');
  await page.click('#composer-line');
  assert.equal(await page.locator('.check-item-text').count(), 2, 'the line button in an item adds an item');
  await page.click('#composer-check');
  assert.equal(await page.locator('.check-item-text').count(), 2, 'the checklist button reuses an empty last item');
  await page.keyboard.press('Backspace');
  assert.equal(await page.locator('.check-item-text').count(), 1, 'Backspace in an empty item removes it');
  assert.equal(await active(), 'check-item-text', '... and focuses the previous item');
  await page.keyboard.press('ArrowUp');
  assert.equal(await active(), 'composer-text', 'up from the first item reaches the body');
  await page.keyboard.press('ArrowDown');
  assert.equal(await active(), 'check-item-text', 'down on the body\'s last line enters the first item');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  assert.equal(await active(), 'check-item-text', 'Enter in the body moves into the items');
  assert.deepEqual(await page.sent(), []);
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  assert.equal(await page.isVisible('#composer-checklist'), false);

  await page.mouse.click(160, 440);
  await page.click('#composer-aa');
  assert.equal(await page.isVisible('#composer-rail'), true);
  assert.equal(await active(), 'composer-text', 'opening the rail focuses the text');
  assert.equal(await page.getAttribute('#composer-aa', 'aria-expanded'), 'true');
  await page.click('#composer-rail [data-format="italic"]');
  await page.keyboard.type('d');
  await page.keyboard.press('Control+Enter');
  const [add] = await page.sent();
  assert.equal(add.text, 'a\nb\nc*d*', 'Ctrl+Enter submits with the rail\'s mark');

  await page.keyboard.type('draft');
  await page.mouse.click(160, 440);
  assert.equal(await page.evaluate(() => document.getElementById('composer').classList.contains('is-expanded')), true, 'a draft keeps it open');
  await page.click('#composer-text');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Delete');
  await page.mouse.click(160, 440);
  await page.waitForFunction(() => !document.getElementById('composer').classList.contains('is-expanded'));
  assert.equal(await page.isVisible('#composer-rail'), false, 'folding closes the rail');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('markup typed into the composer stays text', async () => {
  const page = await composerPage();
  await page.click('#composer-text');
  await page.keyboard.type('<img src=x onerror="window.__pwned=1"> 2*3');
  await page.keyboard.press('Enter');
  const [add] = await page.sent();
  assert.equal(add.text, '<img src=x onerror="window.__pwned=1"> 2*3');
  assert.equal(await page.locator('.note-text img').count(), 0);
  assert.equal(await page.locator('.note-row .note-text').textContent(), '<img src=x onerror="window.__pwned=1"> 2*3');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.close();
});

test('in-place edit: items as rows, a new tone recolours the row and is saved; Escape closes the picker before the edit', async () => {
  const T0 = Date.now();
  const notes = { version: 1, revision: 5, updatedAt: T0 - 1000, notes: [
    { id: 'a', text: '- [ ] 牛奶\n买菜', createdAt: T0 - 3600000, updatedAt: T0 - 3600000 },
    { id: 'd', text: 'dark paper words', tone: '#202020', createdAt: T0 - 7200000, updatedAt: T0 - 7200000 },
  ] };
  const page = await env.browser.newPage({ viewport: { width: 320, height: 476 } });
  await page.addInitScript(fakeShell);
  await page.addInitScript((t) => localStorage.setItem('pawvella_notes_v1', t), JSON.stringify(notes));
  await page.goto(`${env.server.url}/notes.html`);
  await page.waitForSelector('.note-row');
  const updates = async () => (await page.evaluate(() => window.__shellLog.emitted))
    .filter(([, ev, p]) => ev === 'notes-commit' && p.op === 'update_note').map((e) => e[2]);

  await page.dblclick('.note-row[data-id="d"] .note-text');
  await page.waitForSelector('.note-row[data-id="d"] .note-editor');
  await page.keyboard.press('Shift+Home');
  await page.waitForFunction(() => !document.getElementById('format-bubble').hidden);
  assert.equal(await page.evaluate(() => document.getElementById('format-bubble').classList.contains('is-dark')), true, 'dark paper, dark bubble');
  await page.screenshot({ path: `${OUT}/inline-edit-dark-bubble.png` });
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.note-editor').count(), 0, 'Escape cancels');
  assert.deepEqual(await updates(), []);

  await page.dblclick('.note-row[data-id="a"] .note-text');
  await page.waitForSelector('.note-row[data-id="a"] .note-editor');
  const row = page.locator('.note-row[data-id="a"]');
  assert.equal(await row.locator('.note-editor').textContent(), '买菜', 'the body without the items');
  assert.equal(await row.locator('.check-item-text').count(), 1);
  await row.locator('.check-toggle').click();
  await row.locator('.edit-check').click();
  await page.keyboard.type('鸡蛋');
  await row.locator('.edit-tone').click();
  await page.click('#tone-popover [data-tone="moss"]');
  assert.equal(await row.getAttribute('data-tone'), 'moss', 'the row takes the tone at once');
  await row.locator('.check-item-text').nth(1).click();
  await row.locator('.edit-tone').click();
  assert.equal(await page.isVisible('#tone-popover'), true);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'check-item-text', 'the tone button leaves the focus in the item');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#tone-popover'), false, 'Escape closes the tone picker first');
  assert.equal(await row.locator('.note-editor').count(), 1, '... and leaves the edit open');
  await page.screenshot({ path: `${OUT}/inline-edit-checklist.png` });
  await page.keyboard.press('Control+Enter');
  const [u] = await updates();
  assert.deepEqual([u.text, u.tone], ['买菜\n- [x] 牛奶\n- [ ] 鸡蛋', 'moss']);
  await page.close();
});
