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
