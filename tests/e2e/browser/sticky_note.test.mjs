// The sticky-note page in Debian's Chromium with a fake shell: the slot's note or nothing, edits,
// reminders turning due on time, tape and layer changes, archive timing, resize clamping, and events
// taken only from the pet page. Screenshots of tapes, tones and layers go to test-output/sticky-note/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { pauseClock } from '../lib/pageClock.mjs';
import { installAudioProbe as audioProbe, takeSounds as sounds } from '../lib/audioProbe.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/sticky-note');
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

function fakeShell(label) {
  window.__log = { invoked: [], emitted: [], listeners: {} };
  window.__PAWVELLA_SHELL__ = {
    invoke: async (cmd, args) => { window.__log.invoked.push([cmd, args ?? null]); return null; },
    listen: async (event, handler) => { window.__log.listeners[event] = handler; return () => {}; },
    emit: async () => {},
    emitTo: async (target, event, payload) => {
      window.__log.emitted.push([target, event, JSON.parse(JSON.stringify(payload ?? null)), performance.now()]);
    },
    getCurrentWindow: () => ({ label, startDragging: async () => { window.__log.invoked.push(['startDragging', null]); } }),
  };
  window.__fire = (event, payload, source = null) => window.__log.listeners[event]?.({ event, payload, source });
}

const T0 = Date.now();
const pinned = (id, slot, extra = {}, pin = {}) => ({ id, text: `note ${id}`, createdAt: T0 - 60000, updatedAt: T0 - 60000,
  desktopPin: { slot, ...pin }, ...extra });
const state = (notes) => ({ version: 1, revision: 3, updatedAt: T0, notes });

async function open(slot, { notes = null, size = { width: 256, height: 252 }, reduce = false, clock = false } = {}) {
  const page = await browser.newPage({ viewport: size, reducedMotion: reduce ? 'reduce' : 'no-preference' });
  if (clock) await page.clock.install();
  await page.addInitScript(fakeShell, `sticky-${slot}`);
  if (notes) await page.addInitScript((t) => localStorage.setItem('pawvella_notes_v1', t), JSON.stringify(notes));
  await page.goto(`${server.url}/sticky-note.html?app=2.0.0&slot=${slot}`);
  await page.waitForFunction(() => window.__log.emitted.some(([, ev]) => ev === 'sticky-request-sync'));
  return page;
}
const commits = async (page) => (await page.evaluate(() => window.__log.emitted)).filter(([t, ev]) => t === 'pet' && ev === 'notes-commit').map((e) => e[2]);
const hidden = (page) => page.evaluate(() => document.getElementById('sticky-card-wrap').classList.contains('is-unassigned'));

test('an unheld slot stays hidden until the pet page sends its note; other senders are ignored', async () => {
  const page = await open(4, { notes: state([pinned('a', 1)]) });
  assert.equal(await hidden(page), true);
  const sync = (await page.evaluate(() => window.__log.emitted)).find(([, ev]) => ev === 'sticky-request-sync');
  assert.deepEqual(sync.slice(0, 3), ['pet', 'sticky-request-sync', { slot: 4 }]);
  await page.evaluate((s) => window.__fire('notes-state-updated', s, 'notes'), state([pinned('b', 4)]));
  assert.equal(await hidden(page), true, 'the board is not an owner of sticky events');
  await page.evaluate((s) => window.__fire('notes-state-updated', { state: s }, 'pet'), state([pinned('b', 4)]));
  assert.equal(await hidden(page), false);
  assert.equal(await page.textContent('#sticky-text'), 'note b');
  await page.close();
});

test('edits: empty keeps the text, a change commits; ticking a line commits its index', async () => {
  const page = await open(1, { notes: state([pinned('a', 1, { text: '买菜\n- [ ] 牛奶' })]) });
  await page.dblclick('#sticky-text');
  assert.equal(await page.textContent('#sticky-editor-body'), '买菜', 'the items are rows, not text');
  assert.equal(await page.textContent('#sticky-checklist .check-item-text'), '牛奶');
  await page.fill('#sticky-editor-body', '   ');
  await page.click('#sticky-checklist .check-remove');
  await page.click('#edit-save');
  assert.equal(await page.textContent('#sticky-toast'), '内容不能为空，已保留原文');
  assert.match(await page.textContent('#sticky-text'), /买菜/);
  await page.click('.check-btn');
  await page.dblclick('#sticky-text .check-label');
  await page.fill('#sticky-editor-body', '改好了');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'check-item-text', 'down from the body\'s last line');
  await page.keyboard.press('Enter');
  await page.keyboard.type('面包');
  await page.keyboard.press('Control+a');
  await page.waitForFunction(() => !document.getElementById('format-bubble').hidden);
  await page.click('#format-bubble [data-format="bold"]');
  await page.waitForFunction(() => document.getElementById('sticky-toast').hidden);
  await page.screenshot({ path: `${OUT}/sticky-edit-checklist.png` });
  await page.keyboard.press('Control+Enter');
  const ops = (await commits(page)).map((c) => [c.op, c.noteId, c.lineIndex ?? c.text]);
  assert.deepEqual(ops, [['toggle_checklist', 'a', 1], ['edit_text', 'a', '改好了\n- [x] 牛奶\n- [ ] **面包**']]);
  await page.close();
});

test('a reminder turns due on time without an event; the pill dismisses it', async () => {
  // A minute ahead on the page's own clock, paused, so a slow start cannot make it due already.
  const remindAt = Date.now() + 60000;
  const page = await open(2, { notes: state([pinned('a', 2, { remindAt })]), clock: true });
  const paused = await pauseClock(page);
  const due = () => page.evaluate(() => document.getElementById('remind-pill').classList.contains('is-due'));
  await page.clock.runFor(remindAt - paused - 1000);
  assert.equal(await due(), false, 'not due a second before');
  await page.clock.runFor(2000);
  await page.waitForFunction(() => document.getElementById('remind-pill').classList.contains('is-due'), null, { timeout: 4000 });
  await page.click('#remind-dismiss');
  assert.deepEqual((await commits(page)).map((c) => c.op), ['dismiss']);
  await page.close();
});

test('layer and tape buttons commit pin patches and call the layer command', async () => {
  const page = await open(3, { notes: state([pinned('a', 3)]) });
  await page.hover('#sticky-paper');
  await page.click('#btn-layer');
  await page.click('#btn-tape');
  const invoked = await page.evaluate(() => window.__log.invoked);
  assert.deepEqual(invoked.find(([c]) => c === 'set_sticky_note_layer'), ['set_sticky_note_layer', { slot: 3, topmost: true }]);
  assert.deepEqual((await commits(page)).map((c) => c.patch), [{ layer: 'top' }, { tapeStyle: 'washi' }]);
  assert.equal(await page.getAttribute('#sticky-stage', 'data-tape'), 'washi');
  await page.close();
});

test('the sticky toasts keep the durations named for them; the others last the shared 2200 ms', async () => {
  const page = await open(3, { notes: state([pinned('a', 3)]), clock: true });
  // Paused: only the test moves the page's time, however long a slow machine takes between steps.
  await pauseClock(page);
  const up = () => page.isVisible('#sticky-toast');
  for (const [button, text, ms] of [['#btn-tape', '米白和纸', 1100], ['#btn-layer', '已置顶显示', 2200]]) {
    await page.hover('#sticky-paper');
    await page.click(button);
    assert.equal(await page.textContent('#sticky-toast'), text);
    await page.clock.runFor(ms - 100);
    assert.equal(await up(), true, `${text}: up before ${ms} ms`);
    await page.clock.runFor(200);
    assert.equal(await up(), false, `${text}: gone after ${ms} ms`);
  }
  await page.close();
});

test('the colour tray: the presets, the board\'s recent colours and "自定义" with the shared picker', async () => {
  const RECENT = 'pawvella_recent_notes_colors_v1';
  const page = await open(2, { notes: state([pinned('a', 2)]) });
  await page.evaluate((k) => localStorage.setItem(k, JSON.stringify(['#3366aa', 'nonsense', '#e0c0a0'])), RECENT);
  const tray = async () => {
    await page.hover('#sticky-paper');
    await page.click('#btn-tone');
    return page.$$eval('#tone-tray > button', (bs) => bs.map((b) => [b.className, b.title || b.textContent]));
  };
  assert.deepEqual((await tray()).slice(4), [
    ['tone-swatch is-recent', '最近自定义 #3366AA'], ['tone-swatch is-recent', '最近自定义 #E0C0A0'], ['tone-custom', '自定义'],
  ], 'recent colours of the notes palette, then the custom button');
  await page.screenshot({ path: `${OUT}/sticky-tray.png` });
  await page.click('#tone-tray .is-recent >> nth=0');
  assert.equal(await page.getAttribute('#sticky-stage', 'data-tone'), 'custom');
  assert.deepEqual((await commits(page)).map((c) => [c.op, c.tone]), [['set_tone', '#3366aa']]);

  // "自定义": the picker at the tone button, previewing live, the finished colour set and remembered.
  await tray();
  await page.click('#tone-tray .tone-custom');
  assert.equal(await page.isVisible('#tone-tray'), false, 'the tray closes');
  const pop = await page.evaluate(() => {
    const p = document.querySelector('.cp-popover');
    const s = getComputedStyle(p);
    return { shown: !p.hidden, title: p.querySelector('.cp-title').textContent, position: s.position, zIndex: s.zIndex, width: s.width,
      recent: [...p.querySelectorAll('.cp-recent-row .cp-mini-swatch')].map((b) => b.dataset.hex),
      hex: p.querySelector('input[aria-label="HEX 色值"]').value, anchorOpen: document.getElementById('btn-tone').classList.contains('is-open') };
  });
  assert.deepEqual(pop, { shown: true, title: '自定义便签纸色', position: 'fixed', zIndex: '9999', width: '248px',
    recent: ['#3366aa', '#e0c0a0'], hex: '#3366AA', anchorOpen: true }, 'the picker, styled by its own sheet');
  const hex = page.locator('.cp-popover input[aria-label="HEX 色值"]');
  await hex.fill('#2a6f4e');
  const previewed = () => page.evaluate(() => document.getElementById('sticky-stage').style.getPropertyValue('--card-top'));
  const preview = await previewed();
  await page.evaluate((s) => window.__fire('notes-state-updated', s, 'pet'), state([pinned('a', 2, { tone: '#3366aa' })]));
  assert.equal(await previewed(), preview, 'the preview outlives a broadcast from the pet page');
  assert.equal((await commits(page)).length, 1, 'typing previews without a commit');
  await hex.press('Enter');
  await page.click('.cp-popover .cp-done-btn');
  assert.deepEqual((await commits(page)).map((c) => [c.op, c.tone]), [['set_tone', '#3366aa'], ['set_tone', '#2a6f4e']]);
  assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), RECENT)), ['#2a6f4e', '#3366aa', '#e0c0a0'],
    'the new colour leads the shared recent list');
  assert.equal((await tray())[4][1], '最近自定义 #2A6F4E');
  await page.keyboard.press('Escape');

  // A preview closed by Escape commits nothing and puts the note's paper back.
  const cardTop = () => page.evaluate(() => document.getElementById('sticky-stage').style.getPropertyValue('--card-top'));
  const before = await cardTop();
  await tray();
  await page.click('#tone-tray .tone-custom');
  await hex.fill('#801020');
  assert.notEqual(await cardTop(), before, 'previewed');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('.cp-popover'), false);
  assert.equal(await cardTop(), before, 'the note\'s paper back');
  assert.equal((await commits(page)).length, 2, 'no commit');
  assert.equal(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), RECENT))[0], '#2a6f4e');

  await page.close();

  // In a window large enough to leave the tone button free: the button while the picker is open keeps the
  // picked colour and opens the tray, and a preset chosen there shows at once.
  const big = await open(2, { notes: state([pinned('a', 2)]), size: { width: 520, height: 560 } });
  await big.hover('#sticky-paper');
  await big.click('#btn-tone');
  await big.click('#tone-tray .tone-custom');
  await big.locator('.cp-popover input[aria-label="HEX 色值"]').fill('#801020');
  await big.hover('#sticky-paper', { position: { x: 30, y: 12 } });
  await big.click('#btn-tone');
  assert.equal(await big.isVisible('.cp-popover'), false);
  assert.equal(await big.isVisible('#tone-tray'), true);
  assert.deepEqual((await commits(big)).map((c) => c.tone), ['#801020']);
  await big.click('#tone-tray .tone-swatch >> nth=2');
  assert.equal(await big.getAttribute('#sticky-stage', 'data-tone'), 'moss');
  await big.close();
});

test('archive commits after 540 ms, or 80 ms with reduced motion; untape commits at once', async () => {
  // Measured inside the page from the click to the commit, so a loaded machine cannot shift it.
  for (const [reduce, least, below] of [[false, 540, Infinity], [true, 80, 540]]) {
    const page = await open(1, { notes: state([pinned('a', 1)]), reduce });
    await page.evaluate(() => document.getElementById('btn-archive').addEventListener('click', () => { window.__clickAt = performance.now(); }, true));
    await page.hover('#sticky-paper');
    await page.click('#btn-archive');
    await page.waitForFunction(() => window.__log.emitted.some(([, ev, p]) => ev === 'notes-commit' && p.op === 'complete'), null, { timeout: 5000 });
    const delay = await page.evaluate(() => window.__log.emitted.find(([, ev, p]) => ev === 'notes-commit' && p.op === 'complete')[3] - window.__clickAt);
    assert.ok(delay >= least - 5 && delay < below, `reduce ${reduce}: ${delay} ms`);
    assert.deepEqual((await commits(page)).map((c) => c.op), ['complete'], `reduce ${reduce}`);
    await page.close();
  }
  const page = await open(1, { notes: state([pinned('a', 1)]) });
  await page.hover('#sticky-paper');
  await page.click('#btn-untape');
  assert.deepEqual((await commits(page)).map((c) => c.op), ['unpin_desktop']);
  await page.close();
});

test('resizing past the limits stops at 520 × 560 and stores the clamped size', async () => {
  const page = await open(1, { notes: state([pinned('a', 1)]) });
  await page.hover('#sticky-paper');
  const box = await page.locator('.rs-se').boundingBox();
  await page.mouse.move(box.x + 8, box.y + 8);
  await page.mouse.down();
  await page.mouse.move(box.x + 900, box.y + 900, { steps: 5 });
  await page.mouse.up();
  const sizes = (await page.evaluate(() => window.__log.invoked)).filter(([c]) => c === 'resize_sticky_window').map(([, a]) => a);
  assert.deepEqual(sizes.at(-1), { slot: 1, width: 520, height: 560 });
  const last = (await commits(page)).at(-1);
  assert.deepEqual([last.op, last.patch, last.skipWindowSync], ['update_desktop_pin', { w: 520, h: 560 }, true]);
  await page.close();
});

test('a wiggle under 4 px on the paper starts no drag; the tape drags at once', async () => {
  const page = await open(1, { notes: state([pinned('a', 1)]) });
  const paper = await page.locator('#sticky-text').boundingBox();
  await page.mouse.move(paper.x + 20, paper.y + 20);
  await page.mouse.down();
  await page.mouse.move(paper.x + 22, paper.y + 22);
  await page.mouse.up();
  const drags = async () => (await page.evaluate(() => window.__log.invoked)).filter(([c]) => c === 'startDragging').length;
  assert.equal(await drags(), 0);
  await page.mouse.move(paper.x + 20, paper.y + 20);
  await page.mouse.down();
  await page.mouse.move(paper.x + 26, paper.y + 20);
  await page.mouse.up();
  assert.equal(await drags(), 1);
  const tape = await page.locator('.tape-center').boundingBox();
  await page.mouse.move(tape.x + 20, tape.y + 8);
  await page.mouse.down();
  await page.mouse.up();
  assert.equal(await drags(), 2);
  await page.close();
});

test('tapes, tones and layers drawn', async () => {
  const rows = [
    ['frosted-warm-bottom', { tone: 'warm' }, { tapeStyle: 'frosted' }],
    ['washi-butter-top', { tone: 'butter', text: '**开会** 3 点\n- [x] 订会议室\n- [ ] 发邀请' }, { tapeStyle: 'washi', layer: 'top' }],
    ['grid-moss', { tone: 'moss', text: '==重点== 复盘' }, { tapeStyle: 'grid', tiltDeg: 1.4 }],
    ['corners-dark-custom', { tone: '#2b3440', text: '深色纸 <img src=x onerror=alert(1)>', remindAt: T0 + 3600000 }, { tapeStyle: 'corners' }],
  ];
  for (const [name, extra, pin] of rows) {
    const page = await open(1, { notes: state([pinned('a', 1, extra, pin)]) });
    await page.waitForTimeout(300);
    assert.equal(await page.locator('#sticky-text img').count(), 0, name);
    await page.screenshot({ path: `${OUT}/${name}.png` });
    await page.close();
  }
});

test('the sticky reminder button opens the day and time picker: keep, a preset, a chosen clock, cancel', async () => {
  const remindAt = T0 + 2 * 3600000;
  const page = await open(1, { notes: state([pinned('a', 1, { remindAt })]) });
  await page.evaluate((s) => window.__fire('notes-state-updated', s, 'pet'), state([pinned('a', 1, { remindAt })]));
  await page.hover('.sticky-paper');
  await page.click('#btn-remind');
  assert.equal(await page.isVisible('#remind-popover'), true);
  assert.match(await page.locator('#remind-popover .remind-current').textContent(), /^当前 /);
  await page.screenshot({ path: `${OUT}/remind-picker.png` });
  await page.click('#remind-popover .remind-quick [data-value="15"]');
  const set = (await commits(page)).filter((c) => c.op === 'set_reminder');
  assert.equal(set.length, 1);
  assert.ok(Math.abs(set[0].remindAt - (Date.now() + 15 * 60000)) < 5000, 'fifteen minutes from now');
  assert.equal(await page.isVisible('#remind-popover'), false);
  await page.hover('.sticky-paper');
  await page.click('#btn-remind');
  await page.click('#remind-popover .remind-days .pill:has-text("明天")');
  await page.fill('#remind-popover .remind-hour', '07');
  await page.fill('#remind-popover .remind-minute', '45');
  await page.click('#remind-popover .remind-ok');
  const want = await page.evaluate(() => {
    const d = new Date();
    return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, 7, 45).getTime();
  });
  assert.equal((await commits(page)).filter((c) => c.op === 'set_reminder')[1].remindAt, want);
  await page.hover('.sticky-paper');
  await page.click('#btn-remind');
  await page.click('#remind-popover .remind-cancel');
  assert.equal((await commits(page)).filter((c) => c.op === 'set_reminder')[2].remindAt, 0, 'cancel clears it');
  assert.equal(await page.textContent('#sticky-toast'), '已清除提醒');
  await page.close();
});

test('the sticky reminder picker refuses a past time and an invalid one with their toasts, Enter as the button', async () => {
  const page = await open(1, { notes: state([pinned('a', 1)]), clock: true });
  // Paused: only the test moves the page's time, so the toasts' durations do not run on while it clicks.
  await pauseClock(page);
  await page.evaluate((s) => window.__fire('notes-state-updated', s, 'pet'), state([pinned('a', 1)]));
  // An hour ago today (a minute past midnight is no hour ago: then the test keeps 00:00, also past).
  const past = await page.evaluate(() => {
    const d = new Date(Date.now() - 3600000);
    const today = new Date().getDate() === d.getDate();
    return today ? [String(d.getHours()).padStart(2, '0'), String(d.getMinutes()).padStart(2, '0')] : ['00', '00'];
  });
  await page.hover('.sticky-paper');
  await page.click('#btn-remind');
  await page.click('#remind-popover .remind-days .pill:has-text("今天")');
  await page.fill('#remind-popover .remind-hour', past[0]);
  await page.fill('#remind-popover .remind-minute', past[1]);
  assert.equal(await page.isDisabled('#remind-popover .remind-ok'), true, 'a past time cannot be confirmed');
  await page.press('#remind-popover .remind-minute', 'Enter');
  assert.equal(await page.textContent('#sticky-toast'), '所选日期时间已过，请调整后再确定');
  await page.clock.runFor(1400);
  assert.equal(await page.isVisible('#sticky-toast'), true, 'shown for 1500 ms');
  await page.clock.runFor(200);
  assert.equal(await page.isVisible('#sticky-toast'), false);
  await page.fill('#remind-popover .remind-hour', '');
  await page.press('#remind-popover .remind-hour', 'Enter');
  assert.equal(await page.textContent('#sticky-toast'), '请输入有效时间（00:00–23:59）');
  await page.clock.runFor(1200);
  assert.equal(await page.isVisible('#sticky-toast'), true, 'shown for 1300 ms');
  await page.clock.runFor(200);
  assert.equal(await page.isVisible('#sticky-toast'), false);
  assert.deepEqual((await commits(page)).filter((c) => c.op === 'set_reminder'), [], 'nothing set');
  await page.close();
});

const stamp = (page) => page.evaluate(() => {
  const s = document.getElementById('sticky-stamp');
  return { sheet: s.dataset.sheet.replace(/^.*notes-stickers\//, ''), ink: s.dataset.ink, size: [s.offsetWidth, s.offsetHeight] };
});

test('the footer stamp: species and ink from the pet, the completed pose while archiving, kept over a species change', async () => {
  const page = await open(1, { notes: state([pinned('a', 1)]) });
  assert.deepEqual(await stamp(page), { sheet: 'cat/idle.png', ink: '#141312', size: [42, 42] });
  await page.evaluate(() => window.__fire('notes-pet-state', { species: 'frog', notesStickerTone: 'light' }, 'pet'));
  assert.deepEqual(await stamp(page), { sheet: 'frog/idle.png', ink: '#67A94E', size: [42, 42] });
  await page.hover('#sticky-paper');
  await page.click('#btn-archive');
  assert.equal((await stamp(page)).sheet, 'frog/completed.png');
  await page.evaluate(() => window.__fire('notes-pet-state', { species: 'corgi' }, 'pet'));
  assert.equal((await stamp(page)).sheet, 'corgi/completed.png', 'still the completed pose');
  await page.waitForFunction(() => window.__log.emitted.some(([, ev, p]) => ev === 'notes-commit' && p.op === 'complete'));
  assert.equal((await commits(page)).find((c) => c.op === 'complete').species, 'corgi');
  await page.close();
  // With reduced motion the card is filed without fading: its completed pose stays in view for a picture.
  const calm = await open(1, { notes: state([pinned('a', 1)]), reduce: true });
  await calm.hover('#sticky-paper');
  await calm.click('#btn-archive');
  assert.equal((await stamp(calm)).sheet, 'cat/completed.png');
  await calm.screenshot({ path: `${OUT}/stamp-archiving.png` });
  await calm.close();
});

test('sounds: the stamp at 70 % on a tick, the completion on archive, the stamp on a ping; the pet\'s sound settings hold', async () => {
  const page = await open(1, { notes: state([pinned('a', 1, { text: '- [ ] 牛奶' })]) });
  await page.evaluate(audioProbe);
  await page.click('.check-btn');
  assert.deepEqual(await sounds(page), [['triangle', 0.0462]], 'stamp 0.11 × 0.6 × 0.7');
  await page.evaluate(() => window.__fire('sticky-ping', { slot: 1, rehomed: true }, null));
  assert.deepEqual(await sounds(page), [['triangle', 0.066]]);
  assert.equal(await page.textContent('#sticky-toast'), '已归位到可见桌面');
  await page.evaluate(() => window.__fire('notes-pet-state', { soundVolume: 1 }, 'pet'));
  await page.hover('#sticky-paper');
  await page.click('#btn-archive');
  assert.deepEqual(await sounds(page), [['sine', 0.09]], 'the completion at the pet\'s volume');
  await page.close();
  const muted = await open(1, { notes: state([pinned('a', 1, { text: '- [ ] 牛奶' })]) });
  await muted.evaluate(audioProbe);
  await muted.evaluate(() => window.__fire('notes-pet-state', { soundEnabled: false }, 'pet'));
  await muted.click('.check-btn');
  await muted.evaluate(() => window.__fire('sticky-ping', { slot: 1 }, null));
  assert.deepEqual(await sounds(muted), [], 'sound off plays nothing');
  await muted.close();
});

test('the press-in plays whenever it is sent and the ping on each ping; neither under reduced motion', async () => {
  const page = await open(1, { notes: state([pinned('a', 1)]) });
  const classes = () => page.evaluate(() => ['is-entering', 'is-ping'].filter((c) => document.getElementById('sticky-stage').classList.contains(c)));
  await page.waitForFunction(() => !document.getElementById('sticky-stage').classList.contains('is-entering'));
  await page.evaluate(() => window.__fire('sticky-press-in', { slot: 1 }, null));
  assert.deepEqual(await classes(), ['is-entering'], 'a press-in after start-up');
  await page.evaluate(() => window.__fire('sticky-ping', { slot: 1 }, null));
  assert.deepEqual(await classes(), ['is-entering', 'is-ping']);
  await page.waitForFunction(() => document.getElementById('sticky-stage').className === 'sticky-stage', null, { timeout: 4000 });
  await page.evaluate(() => window.__fire('notes-pet-state', { reduceMotion: true }, 'pet'));
  await page.evaluate(() => window.__fire('sticky-press-in', { slot: 1 }, null));
  await page.evaluate(() => window.__fire('sticky-ping', { slot: 1 }, null));
  assert.deepEqual(await classes(), [], 'reduced motion: no animation');
  await page.close();
});

test('a custom paper writes all its derived card colours; a dark one colours the toolbar, pill and stamp', async () => {
  const page = await open(1, { notes: state([pinned('a', 1, { tone: '#202020', remindAt: T0 + 3600000, text: '==深色== 纸' })]) });
  await page.hover('#sticky-paper');
  const look = () => page.evaluate(() => {
    const stage = document.getElementById('sticky-stage');
    const vars = [...stage.style].filter((n) => n.startsWith('--') && !['--opacity', '--tilt'].includes(n));
    const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
    return { dark: stage.classList.contains('is-dark-paper'), vars: vars.length, tool: css('#btn-edit', 'backgroundColor'),
      toolInk: css('#btn-edit', 'color'), pill: css('#remind-pill', 'color'), stamp: css('#sticky-stamp', 'filter') };
  });
  assert.deepEqual(await look(), { dark: true, vars: 22, tool: 'rgba(34, 30, 26, 0.86)', toolInk: 'rgb(244, 239, 230)',
    pill: 'rgb(244, 239, 230)', stamp: 'invert(1)' });
  await page.screenshot({ path: `${OUT}/dark-custom-toolbar.png` });
  await page.evaluate((s) => window.__fire('notes-state-updated', s, 'pet'), state([pinned('a', 1, { tone: 'butter' })]));
  assert.deepEqual(await look(), { dark: false, vars: 0, tool: 'rgba(255, 253, 248, 0.88)', toolInk: 'rgb(85, 72, 58)',
    pill: 'rgba(74, 58, 40, 0.84)', stamp: 'none' }, 'a preset takes its own colours back');
  await page.close();
});

test('the wheel scrolls an overflowing toolbar sideways and the text from anywhere on the stage', async () => {
  const long = Array.from({ length: 30 }, (_, i) => `第 ${i + 1} 行`).join('\n');
  const page = await open(1, { notes: state([pinned('a', 1, { text: long })]), size: { width: 180, height: 200 } });
  await page.hover('#sticky-paper');
  const box = await page.locator('#sticky-toolbar').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, 40);
  await page.waitForFunction(() => document.getElementById('sticky-toolbar').scrollLeft > 0);
  assert.equal(await page.evaluate(() => document.getElementById('sticky-text').scrollTop), 0, 'the text stays');
  const date = await page.locator('#sticky-date').boundingBox();
  await page.mouse.move(date.x + 4, date.y + 4);
  await page.mouse.wheel(0, 60);
  await page.waitForFunction(() => document.getElementById('sticky-text').scrollTop > 0);
  await page.close();
});

test('the browser preview: a made-up note from the query, its commits kept on the page', async () => {
  const page = await browser.newPage({ viewport: { width: 400, height: 400 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${server.url}/sticky-note.html?preview=1&slot=2&text=${encodeURIComponent('预览\n- [ ] 一项')}&tone=moss&tape=grid&layer=top&remind=1&w=300&h=280&hover=1`);
  await page.waitForFunction(() => !document.getElementById('sticky-card-wrap').classList.contains('is-unassigned'));
  const shown = await page.evaluate(() => {
    const stage = document.getElementById('sticky-stage');
    return { tone: stage.dataset.tone, tape: stage.dataset.tape, layer: stage.dataset.layer, size: [stage.offsetWidth, stage.offsetHeight],
      hovered: document.getElementById('sticky-paper').classList.contains('is-hovered'), pill: !document.getElementById('remind-pill').hidden,
      text: document.getElementById('sticky-text').textContent };
  });
  assert.deepEqual(shown, { tone: 'moss', tape: 'grid', layer: 'top', size: [300, 280], hovered: true, pill: true, text: '预览一项' });
  await page.click('.check-btn');
  assert.equal(await page.getAttribute('.check-btn', 'aria-pressed'), 'true', 'a tick kept locally');
  await page.click('#btn-tape');
  assert.equal(await page.getAttribute('#sticky-stage', 'data-tape'), 'corners');
  await page.click('#btn-untape');
  assert.equal(await page.textContent('#sticky-toast'), '预览：已撕回便签本');
  await page.click('#btn-archive');
  await page.waitForFunction(() => document.getElementById('sticky-toast').textContent === '预览完成！');
  await page.screenshot({ path: `${OUT}/preview.png` });
  await page.close();
  for (const [query, selector] of [['edit=1', '#sticky-editor'], ['remindOpen=1', '#remind-popover']]) {
    const other = await browser.newPage({ viewport: { width: 300, height: 300 } });
    await other.goto(`${server.url}/sticky-note.html?preview=1&${query}`);
    await other.waitForSelector(selector, { state: 'visible' });
    await other.close();
  }
  assert.deepEqual(errors, []);
});
