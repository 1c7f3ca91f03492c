// Restaurant stage 1 played with real keys (xdotool) in the real app's restaurant window, opened by its
// hotkey: every served dish counts in today's dishesServed of activity_state.json, the stars the
// restaurant earned reach today's starsEarned and the star balance once, and the recap's receipt shows
// "小馆出餐" with the dishes served.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPageMatching } from '../lib/cdp.mjs';
import { geometry, waitForWindow } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';
import { launchActivityApp, openRecapByHotkey, readStateFile, storedDay, waitForReceiptCell } from '../lib/activityApp.mjs';

const run = promisify(execFile);
const xdotool = (...args) => run('xdotool', args, { timeout: 5000 });
const OUT = join(ARTIFACT_ROOT, 'restaurant-activity');
const ENTRY = '/src/restaurant.js?v=1';

// The figures the test follows: the shop's balances, the restaurant's own total and today's activity.
function figures(box) {
  const shop = readStateFile(box, 'shop_state.json') ?? {};
  const day = storedDay(box) ?? {};
  return {
    stars: shop.stars ?? 0, lifetimeStars: shop.lifetimeStars ?? 0, restaurantStars: shop.lifetimeRestaurantStars ?? 0,
    restaurantTotal: readStateFile(box, 'restaurant_state.json')?.totalStarsFromRestaurant ?? 0,
    dishes: day.dishesServed ?? 0, dayStars: day.starsEarned ?? 0,
  };
}

// What the page's session shows the player, to choose the next key.
const look = (page) => page.evaluate(async (entry) => {
  const { restaurantPage } = await import(entry);
  const s = restaurantPage.session;
  const h = s.heat;
  return {
    phase: s.phase, paused: restaurantPage.state.paused, next: s.currentOrder?.recipe[s.ingredientCursor] ?? null,
    slots: s.availableIngredients.map((i) => [i.id, i.binding.keyCode]), served: s.ordersServed, focused: document.hasFocus(),
    // On the stove, free to lock, inside the good zone and heading for its middle (or in the perfect zone).
    lockNow: s.phase === 'cooking' && h.startGraceSec + h.lockHoldSec === 0 && !h.pendingNextStep && h.missRecoverSec === 0
      && (Math.abs(h.needlePos - h.zoneCenter) <= h.perfectHalf
        || (Math.abs(h.needlePos - h.zoneCenter) <= h.goodHalf * 0.8 && Math.sign(h.zoneCenter - h.needlePos) === h.needleDir)),
  };
}, ENTRY);

const keyOf = (code) => (code === 'Space' ? 'space' : code.replace(/^Key/, '').replace(/^Digit/, '').toLowerCase());

test('dishes served in the restaurant count in the day\'s activity, its stars once, and the receipt shows them', { timeout: 240000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const { box, app, pet, port, describe } = await launchActivityApp(t, () => !!(window.__zorvDesktop?.booted && window.__zorvDesktop.minigameHubReady));
  const before = figures(box);

  await xdotool('key', 'ctrl+alt+r');
  const win = await waitForWindow({ title: '帕维 · 烟火小馆', pid: app.pid, timeoutMs: 20000, describe });
  const page = await openPageMatching(port, /^pawvella:\/\/localhost\/restaurant\.html/, { timeoutMs: 20000, describe });
  t.after(() => page.close());
  await waitUntil(() => page.evaluate(async (entry) => { await (await import(entry)).ready; return true; }, ENTRY).catch(() => false),
    { timeoutMs: 20000, what: 'the restaurant page started', describe });
  // The keys go where the user clicked: the window's top bar.
  const g = await geometry(win);
  const bar = await page.evaluate(() => {
    const r = document.querySelector('.top-bar').getBoundingClientRect();
    return { x: (r.left + 8) / innerWidth, y: (r.top + r.height / 2) / innerHeight };
  });
  await xdotool('mousemove', String(Math.round(g.x + bar.x * g.width)), String(Math.round(g.y + bar.y * g.height)));
  await xdotool('click', '1');
  await waitUntil(async () => (await look(page)).focused, { timeoutMs: 10000, what: 'the restaurant window focused' });

  // A loaded machine hands a key to the page seconds late: the next one is chosen once the page has had it (a
  // look before would send the same ingredient again, or a second space that fires the stove).
  await page.evaluate(() => {
    window.__keysSeen = 0;
    addEventListener('keydown', () => { window.__keysSeen += 1; }, { capture: true });
    return true;
  });
  const press = async (key) => {
    const before = await page.evaluate(() => window.__keysSeen);
    await xdotool('key', key);
    await waitUntil(() => page.evaluate((n) => window.__keysSeen > n, before), { timeoutMs: 10000, what: `the key ${key} on the page` });
  };
  let s = await look(page);
  for (let guard = 0; guard < 3000 && !['cleared', 'failed'].includes(s.phase); guard += 1) {
    if (s.paused || s.phase === 'ready') await press('space');
    else if (s.phase === 'ingredients' && s.next) await press(keyOf(s.slots.find(([id]) => id === s.next)[1]));
    else if (s.lockNow) await press('space');
    s = await look(page);
  }
  writeFileSync(join(OUT, 'restaurant-result.png'), await page.screenshot());
  assert.ok(['cleared', 'failed'].includes(s.phase), `the stage ended: ${s.phase}`);
  assert.ok(s.served >= 1, `dishes were served (${s.served}, ${s.phase})`);

  // The restaurant saves its own total; the pet window books the same stars into the shop, once.
  await waitUntil(() => figures(box).restaurantTotal > before.restaurantTotal, { timeoutMs: 20000, what: 'the restaurant\'s stars in its record', describe });
  const earned = figures(box).restaurantTotal - before.restaurantTotal;
  // Stars are saved at the latest 20 s after they were earned.
  await waitUntil(() => {
    const now = figures(box);
    return now.restaurantStars === before.restaurantStars + earned && now.dishes === before.dishes + s.served
      && now.dayStars - before.dayStars === now.lifetimeStars - before.lifetimeStars;
  }, { timeoutMs: 40000, what: `${s.served} dishes and ${earned} restaurant stars booked`, describe: () => JSON.stringify({ before, now: figures(box), served: s.served, earned }) });
  const after = figures(box);
  t.diagnostic(`${s.phase} with ${s.served} dishes; the restaurant earned ${earned} stars; today ${after.dayStars} stars`);
  assert.equal(after.restaurantStars - before.restaurantStars, earned, 'the restaurant\'s stars granted once');
  assert.equal(after.stars - before.stars, after.lifetimeStars - before.lifetimeStars, 'the balance grew by the stars granted');
  assert.ok(after.dayStars - before.dayStars >= earned, 'today\'s stars hold the restaurant\'s');

  const recap = await openRecapByHotkey(port, app);
  t.after(() => recap.close());
  const cells = await waitForReceiptCell(recap, '小馆出餐', `${after.dishes} 份`);
  assert.equal(cells['收获星光'], `+${after.dayStars} ✦`);
  assert.equal(await recap.evaluate(() => document.querySelector('#eco-dishes .eco-value').textContent), `${after.dishes} 份`);
  writeFileSync(join(OUT, 'recap.png'), await recap.screenshot());
});
