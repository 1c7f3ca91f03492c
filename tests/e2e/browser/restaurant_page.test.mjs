// The restaurant page in Debian's Chromium: stage 1 played by dispatched keys to a 3-star clear, the
// bookings and the rewards a fake shell receives, the guide pill, Escape, and screenshots to look at
// (test-output/restaurant-page/).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/restaurant-page');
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
    emit: async (event, payload) => { window.__shellLog.emitted.push([event, JSON.parse(JSON.stringify(payload ?? null))]); },
    emitTo: async () => {},
    getCurrentWindow: () => ({ label: 'restaurant', startDragging: async () => {}, hide: async () => {} }),
  };
}

// A shell that refuses to close the window, with `hasWindow` telling whether there is a current window.
function refusingShell(hasWindow) {
  window.__hidden = 0;
  window.__PAWVELLA_SHELL__ = {
    invoke: async (cmd) => { if (cmd === 'close_restaurant_overlay') throw new Error('refused'); return null; },
    listen: async () => () => {},
    emit: async () => {},
    emitTo: async () => {},
    getCurrentWindow: () => (hasWindow ? { label: 'restaurant', hide: async () => { window.__hidden += 1; } } : null),
  };
}

async function open(path, { shell = false, init = null } = {}) {
  const page = await browser.newPage({ viewport: { width: 450, height: 310 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' && !m.location().url.endsWith('favicon.ico')) errors.push(`${m.text()} ${m.location().url}`); });
  if (shell) await page.addInitScript(fakeShell);
  if (init) await page.addInitScript(...init);
  await page.goto(`${server.url}/${path}`);
  await page.evaluate(async () => (await import('/src/restaurant.js?v=1')).ready);
  return { page, errors };
}

const session = (page) => page.evaluate(async () => {
  const s = (await import('/src/restaurant.js?v=1')).restaurantPage.session;
  return { phase: s.phase, recipe: s.currentOrder && s.currentOrder.recipe, cursor: s.ingredientCursor, slots: s.availableIngredients.map((i) => i.binding.keyCode),
    ids: s.availableIngredients.map((i) => i.id), needle: s.heat.needlePos, center: s.heat.zoneCenter, perfect: s.heat.perfectHalf,
    grace: s.heat.startGraceSec + s.heat.lockHoldSec + (s.heat.pendingNextStep ? 1 : 0), served: s.ordersServed, stars: s.starsEarned };
});

// Plays a stage with real key events: the recipe by slot keys, then Space when the needle is on the zone.
async function playByKeys(page) {
  for (let guard = 0; guard < 4000; guard += 1) {
    const s = await session(page);
    if (s.phase === 'cleared' || s.phase === 'failed') return s;
    if (s.phase === 'ready' || s.phase === 'ingredients') {
      if (s.phase === 'ready') await page.keyboard.press('Space');
      else await page.keyboard.press(s.slots[s.ids.indexOf(s.recipe[s.cursor])].replace('Key', ''));
    } else if (s.phase === 'cooking' && s.grace === 0 && Math.abs(s.needle - s.center) < s.perfect * 0.5) {
      await page.keyboard.press('Space');
    } else await page.waitForTimeout(4);
  }
  throw new Error('the stage did not end');
}

test('stage 1 by keys: three stars, the record saved, the stars committed to the pet window', { timeout: 120000 }, async () => {
  const { page, errors } = await open('restaurant.html', { shell: true });
  assert.equal(await page.locator('#guide-pill').isVisible(), true, 'a new player sees the guide');
  assert.match(await page.locator('#guide-keys').textContent(), /按 ASDF 选料 · Space 控火出锅/);
  await page.screenshot({ path: `${OUT}/stage1-start.png` });
  // The order ticket is drawn below the top bar, not under its chips.
  const ticket = await page.evaluate(() => {
    const card = document.querySelector('#restaurant-card').getBoundingClientRect();
    const bar = document.querySelector('.top-bar').getBoundingClientRect();
    const ctx = document.querySelector('#restaurant-canvas').getContext('2d');
    const paper = (y) => { const [r, g, b] = ctx.getImageData(40, y, 1, 1).data; return r > 240 && g > 240 && b > 225; };
    const top = Math.ceil(bar.bottom - card.top);
    const firstPaper = Array.from({ length: 60 }, (_, y) => y).find((y) => paper(y));
    return { top, firstPaper, paperBelow: paper(top + 8) };
  });
  assert.ok(ticket.firstPaper >= ticket.top && ticket.paperBelow, `the ticket starts at ${ticket.firstPaper}, the bar ends at ${ticket.top}`);
  const end = await playByKeys(page);
  assert.deepEqual([end.phase, end.served, end.stars], ['cleared', 4, 3]);
  await page.waitForSelector('#result-backdrop:not(.is-hidden)');
  assert.equal(await page.locator('#result-title').textContent(), '完美三星通关！');
  assert.equal(await page.locator('#btn-res-primary').textContent(), '第 2 关 →');
  await page.screenshot({ path: `${OUT}/stage1-result.png` });
  // The result card leaves the top bar's buttons working: a click on ✕ reaches the close button.
  await page.click('#btn-close-restaurant', { timeout: 3000 });
  await page.waitForFunction(() => window.__shellLog.invoked.some(([c]) => c === 'close_restaurant_overlay'), null, { timeout: 3000 });
  const log = await page.evaluate(() => window.__shellLog);
  const saves = log.invoked.filter(([c]) => c === 'save_restaurant_state');
  const last = JSON.parse(saves.at(-1)[1].payload);
  assert.equal(last.stageRecords['1'].bestStars, 3);
  const commits = log.emitted.filter(([e]) => e === 'restaurant-rewards-commit').map(([, p]) => p);
  const committed = commits.reduce((n, p) => n + p.starsEarned, 0);
  assert.equal(committed, last.totalStarsFromRestaurant, 'the pet window is handed exactly what the page booked');
  assert.equal(commits.reduce((n, p) => n + p.dishesServed, 0), end.served, 'every served dish is committed once');
  assert.ok(log.emitted.some(([e]) => e === 'restaurant-state-updated'));
  assert.deepEqual(errors, []);
  await page.close();
});

test('Escape pauses running play, a second Escape closes; the book, the picker and a VIP kitchen draw', { timeout: 60000 }, async () => {
  const { page, errors } = await open('restaurant.html', { shell: true });
  await page.keyboard.press('Space');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#pause-pill').isVisible(), true);
  await page.keyboard.press('Escape');
  const closes = await page.evaluate(() => window.__shellLog.invoked.filter(([c]) => c === 'close_restaurant_overlay').length);
  assert.equal(closes, 1);
  await page.close();
  for (const [name, query] of [['kitchen-sakura', 'stage=5&kitchen=sakura_teahouse&vipDemo=1'], ['endless', 'endless=1'], ['book', 'tab=recipes'], ['palace-ach', 'stage=20&kitchen=imperial_palace&tab=achievements']]) {
    const p = await open(`restaurant.html?preview=1&${query}`);
    await p.page.waitForTimeout(300);
    await p.page.screenshot({ path: `${OUT}/${name}.png` });
    assert.deepEqual(p.errors, [], name);
    await p.page.close();
  }
  assert.deepEqual(errors, []);
});

// The top bar's layout: every child on the bar's one line, none clipped, the last one inside the bar.
const barLayout = (page) => page.evaluate(() => {
  const bar = document.querySelector('.top-bar');
  const shown = [...bar.children].filter((el) => el.offsetParent !== null);
  return {
    height: bar.offsetHeight,
    tops: [...new Set(shown.map((el) => el.offsetTop))],
    clipped: shown.filter((el) => el.scrollWidth > el.clientWidth + 1).map((el) => el.id),
    overflow: Math.max(...shown.map((el) => el.offsetLeft + el.offsetWidth)) - bar.clientWidth,
    texts: shown.map((el) => el.textContent.trim()).filter(Boolean),
  };
});

test('the top bar keeps one line with every chip shown, at every zoom', { timeout: 60000 }, async () => {
  const { page, errors } = await open('restaurant.html?preview=1&endless=1');
  const rows = {
    'stage 12, 爆火 x12': { start: { stageId: 12 }, set: { combo: 12, ordersServed: 9 } },
    'endless wave 12, 爆火 x99': { start: { endless: true }, set: { combo: 99, ordersServed: 120, timeRemainingSec: 60 }, wave: 12 },
    practice: { start: { practiceDishId: 'sunny_egg' }, set: { combo: 4, ordersServed: 99 } },
  };
  for (const zoom of ['0.75', '1', '1.75']) {
    await page.click('#btn-scale-picker');
    await page.click(`.scale-opt[data-scale="${zoom}"]`);
    for (const [name, row] of Object.entries(rows)) {
      await page.evaluate(async ({ start, set, wave }) => {
        const { restaurantPage } = await import('/src/restaurant.js?v=1');
        const s = restaurantPage.startSession(start);
        Object.assign(s, set, { phase: 'ingredients' });
        if (wave) s.stage = { ...s.stage, wave };
        restaurantPage.state.shop = { ...restaurantPage.state.shop, stars: 9999 };
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      }, row);
      const l = await barLayout(page);
      const at = `${name} at ${zoom}: ${l.texts.join(' | ')}`;
      assert.ok(l.texts.some((t) => /^爆火 x/.test(t)), `${at}: the hot combo chip shows`);
      assert.equal(l.tops.length, 1, `${at}: one line (${l.tops})`);
      assert.ok(l.height <= 24, `${at}: the bar is ${l.height} px high`);
      assert.deepEqual(l.clipped, [], `${at}: no label clipped`);
      assert.ok(l.overflow <= 0, `${at}: the bar's last button ends ${l.overflow} px past the bar`);
      if (zoom === '1' && name === 'endless wave 12, 爆火 x99') await page.screenshot({ path: `${OUT}/bar-endless-hot.png` });
    }
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// Before the page's scripts: resize events of the window and the visual viewport are held back from the
// page's listeners (registered later) while `__holdResize` is set.
function resizeHold() {
  const hold = (e) => { if (window.__holdResize) e.stopImmediatePropagation(); };
  window.addEventListener('resize', hold);
  window.visualViewport.addEventListener('resize', hold);
}

test('a window resize, a visual-viewport resize and a change of display resolution fit the card again', { timeout: 60000 }, async () => {
  const { page, errors } = await open('restaurant.html', { shell: true, init: [resizeHold] });
  const fit = () => page.evaluate(() => ({
    scale: document.getElementById('restaurant-card').style.getPropertyValue('--restaurant-scale'),
    store: [document.getElementById('restaurant-canvas').width, document.getElementById('restaurant-canvas').height],
  }));
  const refitted = (scale) => page.waitForFunction((want) => document.getElementById('restaurant-card').style.getPropertyValue('--restaurant-scale') === want, scale, { timeout: 3000 });
  assert.deepEqual(await fit(), { scale: '1.0000', store: [450, 310] });
  await page.setViewportSize({ width: 675, height: 465 });
  await refitted('1.5000');
  assert.deepEqual(await fit(), { scale: '1.5000', store: [675, 465] }, 'the window grown to 150 %');
  // Each source alone: the card marked stale, then only that source's event.
  for (const source of ['window', 'visualViewport']) {
    await page.evaluate((src) => {
      document.getElementById('restaurant-card').style.setProperty('--restaurant-scale', 'stale');
      (src === 'window' ? window : window.visualViewport).dispatchEvent(new Event('resize'));
    }, source);
    await refitted('1.5000');
  }
  // A display twice as dense, with both resize events held back: the resolution watch alone doubles the
  // canvas backing store; the card's size stays.
  await page.evaluate(() => { window.__holdResize = true; });
  const cdp = await page.context().newCDPSession(page);
  // (Headless Chromium applies a new scale factor with the next size change, so the width moves a pixel.)
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 676, height: 465, deviceScaleFactor: 2, mobile: false });
  await page.waitForFunction(() => document.getElementById('restaurant-canvas').width === 900, null, { timeout: 3000 });
  assert.deepEqual(await fit(), { scale: '1.5000', store: [900, 620] }, 'k = min(2, 2 × 1.5)');
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 675, height: 465, deviceScaleFactor: 1, mobile: false });
  await page.waitForFunction(() => document.getElementById('restaurant-canvas').width === 675, null, { timeout: 3000 });
  assert.deepEqual(errors, []);
  await page.close();
});

test('milestone cards show their progress bar; the leaderboard button names the board', { timeout: 60000 }, async () => {
  const { page, errors } = await open('restaurant.html?preview=1&tab=achievements');
  assert.equal(await page.getAttribute('#btn-restaurant-leaderboard', 'title'), '查看烟火小馆全服排行榜');
  await page.evaluate(async () => {
    const { restaurantPage } = await import('/src/restaurant.js?v=1');
    restaurantPage.state.record = { ...restaurantPage.state.record, endlessBestServed: 6 };
  });
  await page.click('#dex-tab-ach');
  const bars = await page.$$eval('#rest-milestone-strip .milestone-card', (cards) => cards.map((c) => {
    const fill = c.querySelector('.milestone-bar .milestone-bar-fill');
    return [c.dataset.reward, fill ? fill.style.width : null, fill ? fill.getBoundingClientRect().width : null];
  }));
  assert.deepEqual(bars.map(([id, w]) => [id, w]), [['bubble_restaurant_wok', '50%'], ['kb_restaurant_izakaya', '0%'], ['chef_toque_hat', '0%'], ['chef_apron_coat', '0%']]);
  assert.ok(bars[0][2] > 10, `the half-full bar is drawn ${bars[0][2]} px wide`);
  await page.screenshot({ path: `${OUT}/milestones.png` });
  assert.deepEqual(errors, []);
  await page.close();
});

test('a refused close hides the window where there is one, and throws nowhere where there is none', { timeout: 60000 }, async () => {
  for (const hasWindow of [true, false]) {
    const { page, errors } = await open('restaurant.html', { init: [refusingShell, hasWindow] });
    await page.click('#btn-close-restaurant');
    if (hasWindow) await page.waitForFunction(() => window.__hidden > 0, null, { timeout: 10000 }).catch(() => {});
    else await page.waitForTimeout(200);  // nothing to hide: nothing may come
    assert.equal(await page.evaluate(() => window.__hidden), hasWindow ? 1 : 0);
    assert.deepEqual(errors, [], `with${hasWindow ? '' : 'out'} a current window`);
    await page.close();
  }
});
