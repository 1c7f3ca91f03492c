// After a session done by hand in the real app (the shop opened from the console, a hat tried on and then
// bought and worn through the try-on's checkout, the species switched to the hamster, the corgi and back to
// the cat with the console's chips), real clicks on the cat's head pat it as in a fresh app: at least 8 of
// 10 reach the state machine's head tap. The clicks reach the page at least 1.7 s apart: a fourth pat within
// 4.5 s rolls the cat onto its back, where a click on its head rubs the belly instead.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchWithConsole, dataDirOf, DEFAULT_SKINS, petWindowId, xdotool, sleep } from '../lib/speciesApp.mjs';
import { CONSOLE_TITLE } from '../lib/settingsApp.mjs';
import { clickInWindow } from '../lib/windowClick.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitForShopFirstState } from '../lib/shopPage.mjs';
import { restOnPart } from '../lib/petAim.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { screenshot } from '../lib/screen.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

const SHOP_TITLE = '帕维 · 装扮商店';
const HAT = 'painter_beret';
const HAT_CARD = `[data-accessory-id="${HAT}"]`;
const ON_HEAD = '(r, x, y) => r.hitTestHead(x, y) !== 0';
const CLICKS = 10;
const CLICK_GAP_MS = 1700;
const shots = join(ARTIFACT_ROOT, 'head-pat-session');

const seedShop = (box) => {
  mkdirSync(dataDirOf(box), { recursive: true });
  writeFileSync(join(dataDirOf(box), 'shop_state.json'), JSON.stringify({ version: 3, stars: 400, lifetimeStars: 400, unlockedIds: [], updatedAt: 1 }));
};

test('after a session by hand, real clicks on the cat\'s head pat it', { timeout: 420000 }, async (t) => {
  mkdirSync(shots, { recursive: true });
  const { app, pet, port, settings } = await launchWithConsole(t, { prepare: seedShop });
  const describe = () => `stderr:\n${app.stderrTail()}`;
  const win = await petWindowId(app);
  const consoleWin = { title: CONSOLE_TITLE, pid: app.pid };
  const shopWin = { title: SHOP_TITLE, pid: app.pid };
  const petShows = (probe, arg, what) => waitUntil(() => pet.evaluate(probe, arg), { timeoutMs: 15000, what, describe });
  const buttonReads = (page, selector, prefix) => waitUntil(() => page.evaluate(([s, p]) => {
    const el = document.querySelector(s);
    return !!el && !el.disabled && el.textContent.startsWith(p);
  }, [selector, prefix]), { timeoutMs: 10000, what: `${selector} reading "${prefix}…"` });

  // The shop from the console's star counter; the hat tried on the pet, then bought through the checkout.
  await clickInWindow(settings.page, consoleWin, '#s-tele-stars');
  const shop = await openPageMatching(port, /^pawvella:\/\/localhost\/shop\.html/, { timeoutMs: 40000, describe });
  t.after(() => shop.close());
  await waitForShopFirstState(shop);
  await clickInWindow(shop, shopWin, '#shop-tryon-toggle');
  await clickInWindow(shop, shopWin, HAT_CARD);
  await petShows((id) => window.__zorvDesktop.renderer.active._activeHeadAccessory === id, HAT, 'the hat tried on the pet');
  await buttonReads(shop, '.tryon-primary-btn', '兑换并穿戴');
  await clickInWindow(shop, shopWin, '.tryon-primary-btn');
  await buttonReads(shop, '#checkout-confirm', '确认兑换并穿戴');
  await clickInWindow(shop, shopWin, '#checkout-confirm');
  await petShows((id) => {
    const d = window.__zorvDesktop;
    return d.shop.unlockedIds.includes(id) && d.settings.headAccessory === id;
  }, HAT, 'the hat bought and worn');

  // Three species chips of the console, back to the cat.
  for (const species of ['hamster', 'corgi', 'cat']) {
    await clickInWindow(settings.page, consoleWin, `.series-btn[data-series="${species}"]`);
    await petShows(([s, skin]) => window.__zorvDesktop.renderer.species === s && window.__zorvDesktop.settings.skin === skin,
      [species, DEFAULT_SKINS[species]], `the ${species} chosen`);
  }
  // The cat has come in, wearing the hat, and stands (on its back it takes a click on the head as a belly rub).
  await petShows((id) => {
    const d = window.__zorvDesktop;
    return !d.renderer.isSwitchAnimating() && d.renderer.active._activeHeadAccessory === id && d.sm.act !== 'belly_up';
  }, HAT, 'the cat in the hat, standing');
  await screenshot(join(shots, 'before-clicks.png'));

  // Head taps as the state machine of this moment gets them, and what each press hit.
  await pet.evaluate(() => {
    const d = window.__zorvDesktop;
    const sm = d.sm;
    const tap = sm.petHeadTap.bind(sm);
    sm.headTapOutcomes = [];
    sm.petHeadTap = (...args) => {
      const res = tap(...args);
      sm.headTapOutcomes.push(res && res.outcome);
      return res;
    };
    window.__presses = [];
    addEventListener('pointerdown', (e) => {
      const r = d.renderer;
      window.__presses.push({
        x: e.clientX, y: e.clientY, act: d.sm.act, mode: d.sm.mode, head: r.hitTestHead(e.clientX, e.clientY), belly: !!r.hitTestBelly(e.clientX, e.clientY),
      });
    }, true);
  });
  let last = 0;
  for (let i = 1; i <= CLICKS; i += 1) {
    await sleep(Math.max(0, last + CLICK_GAP_MS - Date.now()));
    const at = await restOnPart(pet, win, ON_HEAD);
    assert.ok(at, `click ${i}: the pointer rests on the cat's head`);
    const pressed = await pet.evaluate(() => window.__presses.length);
    await xdotool('click', 1);
    // A loaded page takes clicks seconds late and several at once, which would put four pats inside its 4.5 s:
    // the next click is spaced from when the page has this one (a press it never gets is a miss, judged below).
    await waitUntil(() => pet.evaluate((n) => window.__presses.length > n, pressed), { timeoutMs: 5000, what: `click ${i} on the page` }).catch(() => null);
    last = Date.now();
  }
  // The last clicks' taps are taken as the page gets to them.
  const seen = await waitUntil(async () => {
    const s = await pet.evaluate(() => ({ outcomes: window.__zorvDesktop.sm.headTapOutcomes || [], presses: window.__presses }));
    return s.outcomes.length >= 8 && s;
  }, { timeoutMs: 10000, what: 'the head taps of the clicks' }).catch(() => pet.evaluate(() => ({ outcomes: window.__zorvDesktop.sm.headTapOutcomes || [], presses: window.__presses })));
  await screenshot(join(shots, 'after-clicks.png'));
  t.diagnostic(`head taps: ${seen.outcomes.length} of ${CLICKS} (${seen.outcomes.join(', ')})`);
  assert.ok(seen.outcomes.length >= 8, `at least 8 of ${CLICKS} clicks reach the head tap: ${JSON.stringify(seen)}`);
});
