// The quick-menu page in Debian's Chromium with a stand-in shell: the start-up handshake, controls and
// their ids, the countdown, the slider's one send per frame, the height fit, the summaries from storage,
// and the preview cards (screenshots in test-output/quick-menu/).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { pauseClock } from '../lib/pageClock.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/quick-menu');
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

// The shell's page interface, recording every call; `get_quick_menu_state` waits for window.__answerState.
function fakeShell() {
  window.__log = [];
  window.__listeners = {};
  let answer;
  window.__answerState = (payload) => answer(payload);
  window.__PAWVELLA_SHELL__ = {
    invoke: (cmd, args) => {
      window.__log.push([cmd, args ?? null]);
      if (cmd === 'get_quick_menu_state') return new Promise((resolve) => { answer = resolve; });
      return Promise.resolve(null);
    },
    listen: async (event, handler) => {
      window.__log.push(['listen', event]);
      window.__listeners[event] = handler;
      return () => {};
    },
    emit: async () => {},
    emitTo: async () => {},
    getCurrentWindow: () => ({ label: 'quick-menu' }),
  };
  window.__fire = (event, payload) => window.__listeners[event]?.({ event, payload });
}

const SNAPSHOT = { stars: 12, mode: 'awake', pomoPhase: 'focus', focusRemainingSec: 3725, todayKeystrokes: 18420 };
const payload = (snapshot = {}, extra = {}) => ({
  edgeDocked: false, fileShelfOpen: false, fileShelfCount: 0, snapshot: { ...SNAPSHOT, ...snapshot }, customSkins: [], resetDrawer: true, ...extra,
});

async function open({ viewport = { width: 336, height: 680 }, clock = false, storage = null, query = '' } = {}) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' && !m.location().url.endsWith('favicon.ico')) errors.push(m.text()); });
  if (clock) await page.clock.install({ time: new Date('2026-03-02T09:00:00Z') });
  if (storage) await page.addInitScript((items) => { for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v); }, storage);
  if (!query) await page.addInitScript(fakeShell);
  await page.goto(`${server.url}/quick-menu.html${query}`);
  return { page, errors };
}

const log = (page) => page.evaluate(() => window.__log);
const actions = async (page) => (await log(page)).filter(([cmd]) => cmd === 'quick_menu_action').map(([, a]) => a);
const text = (page, id) => page.locator(`#${id}`).textContent();
const ready = (page) => page.waitForFunction(() => window.__log.some(([c]) => c === 'get_quick_menu_state'));

test('start-up: both listeners, then ready, then the state; a late answer is dropped', { timeout: 90000 }, async () => {
  const { page, errors } = await open();
  await ready(page);
  assert.deepEqual((await log(page)).map(([c, a]) => (c === 'listen' ? a : c)),
    ['quick-menu-state', 'quick-menu-notes-updated', 'quick_menu_ready', 'get_quick_menu_state']);
  await page.evaluate((p) => window.__fire('quick-menu-state', p), payload({ stars: 40 }));
  await page.evaluate((p) => window.__answerState(p), payload({ stars: 99 }));
  await page.waitForTimeout(100);
  assert.equal(await text(page, 'qm-shop-label'), '40 商店', 'the event wins over the late answer');
  assert.deepEqual(errors, []);
  await page.close();

  const second = await open();
  await ready(second.page);
  await second.page.evaluate((p) => window.__answerState(p), payload({ stars: 7 }));
  await second.page.waitForFunction(() => document.getElementById('qm-shop-label').textContent === '7 商店');
  await second.page.close();
});

test('controls send their ids and show their change; Escape hides', { timeout: 90000 }, async () => {
  const { page, errors } = await open({ clock: true });
  await ready(page);
  // Stop the fake clock, which otherwise flows with real time: a slow machine would count a second.
  await pauseClock(page, 1000);
  await page.evaluate((p) => window.__answerState(p), payload({}, {
    customSkins: [{ id: 'custom:fox', name: '<img src=x onerror="window.__pwned=1">' }],
  }));
  await page.clock.runFor(50);
  assert.equal(await text(page, 'qm-focus-clock'), '62:05');
  await page.clock.runFor(1000);
  assert.equal(await text(page, 'qm-focus-clock'), '62:04', 'counts down once a second');

  await page.click('#qm-tile-nap');
  assert.equal(await page.locator('#qm-tile-nap .tile-label').textContent(), '唤醒', 'nap shown at once');
  await page.click('#qm-fishing-idle');
  await page.click('#qm-skin-toggle');
  const fox = page.locator('.skin-item[data-skin="custom:fox"]');
  assert.equal(await fox.textContent(), '<img src=x onerror="window.__pwned=1">', 'a name is text');
  await fox.click();
  assert.equal(await text(page, 'qm-skin-name'), '<img src=x onerror="window.__pwned=1">');
  await page.click('.segment[data-device="tablet"]');
  await page.click('#qm-sound-all');
  assert.equal(await page.locator('#qm-sound-key').getAttribute('aria-pressed'), 'false', 'all sounds off at once');
  await page.click('#qm-shelf');
  assert.deepEqual(await actions(page), [
    { actionId: 'toggle_sleep', closeAfter: false }, { actionId: 'toggle_fishing_idle', closeAfter: false },
    { actionId: 'custom_skin:custom:fox', closeAfter: false }, { actionId: 'peripheral_tablet', closeAfter: false },
    { actionId: 'toggle_sound_all', closeAfter: false }, { actionId: 'toggle_file_shelf', closeAfter: true },
  ], 'the idle switch does not reach the fishing row');
  const clock = await text(page, 'qm-focus-clock');
  await page.clock.runFor(3000);
  assert.equal(await text(page, 'qm-focus-clock'), clock, 'a closing action stops the countdown');

  await page.evaluate((p) => window.__fire('quick-menu-state', p), payload({ pomoPaused: true }, { resetDrawer: false }));
  assert.equal(await page.locator('#qm-drawer').isVisible(), true, 'a push without reset keeps the drawer');
  await page.clock.runFor(2000);
  assert.equal(await text(page, 'qm-focus-clock'), '62:05', 'paused: no count');
  await page.evaluate((p) => window.__fire('quick-menu-state', p), payload({}));
  assert.equal(await page.locator('#qm-drawer').isVisible(), false, 'a reset closes the drawer');

  await page.keyboard.press('Escape');
  assert.deepEqual((await log(page)).at(-1), ['hide_quick_menu', null]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the size slider sends at most once a frame, and at once on release', { timeout: 90000 }, async () => {
  const { page } = await open();
  await ready(page);
  await page.evaluate((p) => window.__answerState(p), payload({ pomoPhase: 'idle', petScale: 1 }));
  await page.waitForTimeout(50);
  await page.evaluate(() => {
    const slider = document.getElementById('qm-size');
    slider.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    for (const v of [110, 120, 130, 140]) {
      slider.value = String(v);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    }
  });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.deepEqual((await actions(page)).map((a) => a.actionId), ['scale_pct:140'], 'one send for the frame');
  assert.equal(await text(page, 'qm-size-value'), '140%');
  await page.evaluate(() => {
    const slider = document.getElementById('qm-size');
    slider.value = '150';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    slider.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));
    slider.dispatchEvent(new Event('change', { bubbles: true }));
  });
  assert.deepEqual((await actions(page)).map((a) => a.actionId), ['scale_pct:140', 'scale_pct:150'], 'release sends at once, once');
  await page.click('#qm-size-value');
  assert.equal((await actions(page)).at(-1).actionId, 'scale_pct:100', 'the value button resets');
  assert.equal(await text(page, 'qm-size-value'), '100%');
  await page.click('#qm-size-value');
  assert.equal((await actions(page)).length, 3, 'at 100 the value button sends nothing');
  await page.close();
});

test('height fit: the card asks for its height, at most 680, and scrolls below it', { timeout: 90000 }, async () => {
  const { page } = await open({ viewport: { width: 336, height: 436 } });
  await ready(page);
  await page.evaluate((p) => window.__answerState(p), payload({ pomoPhase: 'idle' }));
  const sizes = async () => (await log(page)).filter(([c]) => c === 'resize_quick_menu').map(([, a]) => a.height);
  await page.waitForFunction(() => window.__log.some(([c]) => c === 'resize_quick_menu'));
  const [first] = await sizes();
  const card = await page.evaluate(() => document.getElementById('qm-card').scrollHeight);
  assert.ok(first >= card + 20 && first <= card + 24, `${first} fits ${card}`);
  await page.setViewportSize({ width: 336, height: first });
  await page.evaluate(() => document.getElementById('qm-card').style.setProperty('min-height', '900px'));
  await page.click('#qm-tile-edge');
  await page.waitForFunction(() => window.__log.filter(([c]) => c === 'resize_quick_menu').length >= 2);
  assert.equal((await sizes()).at(-1), 680, 'content of 900 asks for 680');
  await page.evaluate(() => document.getElementById('qm-card').style.removeProperty('min-height'));
  await page.setViewportSize({ width: 336, height: 436 });
  await page.click('#qm-skin-toggle');
  await page.waitForTimeout(100);
  const scrolls = await page.evaluate(() => {
    const c = document.getElementById('qm-card');
    return c.scrollHeight > c.clientHeight && c.getBoundingClientRect().bottom <= window.innerHeight - 9;
  });
  assert.equal(scrolls, true, 'a window lower than the card: the card scrolls inside the margin');
  await page.close();
});

test('summaries come from storage and follow its changes', { timeout: 90000 }, async () => {
  const stages = Object.fromEntries(Array.from({ length: 20 }, (_, i) => [String(i + 1), { clears: 1 }]));
  const { page } = await open({
    storage: {
      pawvella_fishing_v1: JSON.stringify({ equippedTitleId: 'title_legend_witness', achievementsUnlocked: { ach_first_legendary: true }, idleMode: true }),
      pawvella_restaurant_v1: JSON.stringify({ stageRecords: stages, endlessBestServed: 0 }),
      pawvella_rhythm_v1: '{broken',
    },
  });
  await ready(page);
  await page.evaluate((p) => window.__answerState(p), payload({ pomoPhase: 'idle' }));
  await page.waitForFunction(() => document.getElementById('qm-restaurant-text').textContent !== '');
  assert.equal(await text(page, 'qm-restaurant-text'), '20关全通 · 无尽夜市');
  assert.equal(await page.locator('#qm-restaurant-bar').evaluate((el) => el.style.width), '100%');
  assert.equal(await text(page, 'qm-rhythm-text'), '8首像素曲 · 4轨起舞', 'malformed storage: the initial text');
  assert.equal(await page.locator('#qm-rhythm-bar').evaluate((el) => el.style.width), '0%');
  assert.equal(await text(page, 'qm-title-badge'), '✦传说见证者');
  assert.equal(await page.locator('#qm-title-badge').getAttribute('class'), 'title-badge tone-legendary');
  assert.equal(await page.locator('#qm-fishing-idle').getAttribute('aria-checked'), 'true', 'stored idle mode');

  await page.evaluate(() => {
    localStorage.setItem('pawvella_rhythm_v1', JSON.stringify({ chartRecords: { 'neon_alley:fever': { bestScore: 5, clears: 0 } } }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'pawvella_rhythm_v1' }));
  });
  await page.evaluate((p) => window.__fire('quick-menu-state', p), payload({ pomoPhase: 'idle' }, { resetDrawer: false }));
  assert.equal(await text(page, 'qm-rhythm-text'), '1/8曲 · 0全连', 'a changed key is read again on the next push');
  await page.evaluate(() => window.__fire('quick-menu-notes-updated', { activeCount: 3, dueCount: 2 }));
  assert.equal(await text(page, 'qm-notes-meta'), '2 条提醒到期');
  await page.evaluate(() => window.__fire('quick-menu-notes-updated', 'nonsense'));
  assert.equal(await text(page, 'qm-notes-meta'), '2 条提醒到期', 'a payload that is not an object is ignored');
  await page.close();
});

test('preview cards outside the shell call nothing and draw every mode', { timeout: 60000 }, async () => {
  for (const mode of ['idle', 'focus', 'break', 'paused', 'drawer', 'quiet']) {
    const { page, errors } = await open({ query: `?preview=1&mode=${mode}`, viewport: { width: 336, height: 700 } });
    await page.waitForFunction(() => document.getElementById('qm-skin-name').textContent !== '');
    await page.waitForTimeout(300);
    await page.screenshot({ path: `${OUT}/preview-${mode}.png` });
    assert.deepEqual(errors, [], mode);
    await page.close();
  }
  const { page } = await open({ query: '?preview=1', clock: true });
  await page.clock.runFor(100);
  await page.click('#qm-community');
  let label = '交流群';
  // The copy settles on the browser's side; the fake clock does not move it.
  for (let i = 0; i < 40 && label === '交流群'; i++) {
    await new Promise((r) => setTimeout(r, 50));
    label = await text(page, 'qm-community-label');
  }
  assert.ok(label === '已复制 ✓' || label.includes('738291046'), label);
  await page.clock.runFor(2100);
  assert.equal(await text(page, 'qm-community-label'), '交流群');
  await page.close();
});

test('the pet page sends the menus\' record on a right click and to the tray when it changes', { timeout: 60000 }, async () => {
  const page = await browser.newPage({ viewport: { width: 420, height: 330 } });
  await page.addInitScript(fakeShell);
  await page.goto(`${server.url}/desktop.html`);
  await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.sm, null, { timeout: 20000 });
  const sent = (cmd) => page.evaluate((c) => window.__log.filter(([name]) => name === c).map(([, a]) => a.snapshot), cmd);
  await page.waitForFunction(() => window.__log.some(([c]) => c === 'sync_menu_state'), null, { timeout: 5000 });
  await page.evaluate(() => {
    const sm = window.__zorvDesktop.sm;
    sm.focusRemainingSec = 1499.6;
    sm.pomoPhase = 'focus';
    window.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => window.__log.some(([c]) => c === 'show_pet_context_menu'), null, { timeout: 15000 });
  const [menu] = await sent('show_pet_context_menu');
  assert.deepEqual(Object.keys(menu).slice(0, 26), ['skin', 'petScale', 'mode', 'pomoPhase', 'pomoPaused', 'focusRemainingSec',
    'pomoFocusMin', 'keySoundEnabled', 'mouseSoundEnabled', 'pomoSoundEnabled', 'stars', 'gamepadMode', 'gamepadActive',
    'gamepadConnected', 'showcaseMode', 'tabletMode', 'tabletActive', 'snowMode', 'snowActive', 'cursorSkinEnabled',
    'cursorSkinLabel', 'fishingIdleMode', 'todayKeystrokes', 'fileShelfCount', 'fileShelfEnabled', 'fileRecycleEnabled']);
  assert.equal(menu.focusRemainingSec, 1500, 'whole seconds, as the back end reads them');
  assert.equal(menu.pomoPhase, 'focus');
  // The phase change reaches the tray at the next tick; the countdown alone does not.
  await page.waitForFunction(() => window.__log.filter(([c]) => c === 'sync_menu_state').at(-1)[1].snapshot.pomoPhase === 'focus',
    null, { timeout: 15000 });
  const count = (await sent('sync_menu_state')).length;
  await page.evaluate(() => { window.__zorvDesktop.sm.focusRemainingSec = 1400; });
  await page.waitForTimeout(1200);
  assert.equal((await sent('sync_menu_state')).length, count, 'no send for the countdown');
  await page.close();
});
