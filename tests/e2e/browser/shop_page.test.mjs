// The shop window in Chromium, standalone and against a scripted shell standing in for the pet window: the
// sections of the date, the render pipeline, spotlights, try-on and checkout, styles and rods, deep links,
// visibility, Escape, every payload the page emits, and screenshots at the window's two sizes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { installFakeShell } from '../lib/fakeShell.mjs';
import { ARTIFACT_ROOT, decodePng, diffImages } from '../lib/golden.mjs';
import { sanitizeShopState } from '../../../frontend-dist/src/engine/shopEconomy.js';

const env = useFixtureBrowser({ pagesFirst: true });
const shots = join(ARTIFACT_ROOT, 'shop-page');
mkdirSync(shots, { recursive: true });
const BUILDER = fileURLToPath(new URL('../../../frontend-dist/src/engine/shopAccessories3D.js', import.meta.url));

// The page's clock, fixed before any script runs: the season is live on 28 Dec 2026.
const DEC_28 = [2026, 11, 28, 15, 0];
const JAN_5 = [2027, 0, 5, 12, 0];

function fixClock(parts) {
  const target = new Date(...parts).getTime();
  const Real = Date;
  const offset = target - Real.now();
  class FixedDate extends Real {
    constructor(...args) {
      super(...(args.length ? args : [Real.now() + offset]));
    }

    static now() { return Real.now() + offset; }
  }
  globalThis.Date = FixedDate;
}

// The pet window's broadcast for a shop state.
function petState(shop, { desktopSpecies = 'cat', config = {}, fishing = null, activeOutfitScene = 'normal', edgeDocked = false } = {}) {
  return {
    desktopSpecies, edgeDocked, config: { skin: 'liquid_black', headphoneMode: 'always', ...config },
    shop: { ...sanitizeShopState(shop), actionsPerStar: 100, activeOutfitScene }, ...(fishing ? { fishing } : {}),
  };
}

async function openShop({ shell = true, clock = DEC_28, query = '', viewport = { width: 1000, height: 620 }, storage = null, reducedMotion = false, before = null, route = null, waitUntil = 'load', controllers = true } = {}) {
  const context = await env.browser.newContext({ viewport, reducedMotion: reducedMotion ? 'reduce' : 'no-preference' });
  if (route) await route(context);
  const page = await context.newPage();
  const errors = [];
  const builderLanded = existsSync(BUILDER);
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    // Until the accessory builder is part of the tree, the page's one look for it is a 404.
    if (!builderLanded && (m.location().url || '').includes('shopAccessories3D.js')) return;
    errors.push(`${m.text()} ${m.location().url || ''}`);
  });
  await page.addInitScript(fixClock, clock);
  if (shell) await page.addInitScript(installFakeShell, { label: 'shop', answers: { list_custom_keyboards: [] } });
  if (storage) await page.addInitScript((s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, JSON.stringify(v)); }, storage);
  if (before) await page.addInitScript(before);
  await page.goto(`${env.server.url}/shop.html${query}`, { waitUntil });
  await page.waitForFunction(() => window.pawvellaShop && window.pawvellaShop.ctx.renders.full > 0);
  await page.evaluate(() => window.pawvellaShop.ready);
  // The spotlights, the checkout and the plaza panel load after the first frame.
  if (controllers) await page.evaluate(() => window.pawvellaShop.ctx.controllersLoaded());
  const close = () => context.close();
  return { page, errors, close };
}

const emits = (page, name) => page.evaluate((n) => window.__log.filter((e) => e.emit === n).map((e) => e.payload), name);
const invokes = (page, name) => page.evaluate((n) => window.__log.filter((e) => e.cmd === n).map((e) => e.args), name);
const clearLog = (page) => page.evaluate(() => { window.__log.length = 0; });
const fire = (page, event, payload) => page.evaluate(([e, p]) => window.__fire(e, p), [event, payload]);
const text = (page, sel) => page.textContent(sel);
const renders = (page) => page.evaluate(() => ({ ...window.pawvellaShop.ctx.renders }));
// A moment for the page to act on what it was sent, then until the shelf has filled the sections it leaves to
// later slices of work (a busy machine runs those late, and a card read at once may not be there yet).
const settle = async (page, ms = 60) => {
  await page.waitForTimeout(ms);
  await page.waitForFunction(() => [...document.querySelectorAll('.slot-section-body')].every((body) => body.childElementCount > 0));
};

test('start-up: the state listener first, then request_state and a star sync; sections by date; no console errors', async () => {
  const { page, errors, close } = await openShop();
  try {
    const log = await page.evaluate(() => window.__log);
    const listenAt = log.findIndex((e) => e.listen === 'pet-state-update');
    const requestAt = log.findIndex((e) => e.emit === 'pet-action' && e.payload.action === 'request_state');
    assert.ok(listenAt >= 0 && requestAt > listenAt, 'request_state follows the listener');
    assert.deepEqual(log.filter((e) => e.emit === 'pet-action').map((e) => e.payload), [
      { action: 'request_state' }, { action: 'sync_stars', manual: false, source: 'shop_open' },
    ]);
    for (const event of ['stars-sync-result', 'shop-window-visibility', 'shop-focus-section', 'shop-focus-item', 'shop-redeem-result',
      'shop-equip-result', 'shop-tryon-apply-result', 'shop-redeem-keyboard-result', 'shop-redeem-bubble-result', 'shop-redeem-rod-result',
      'fishing-state-updated', 'custom-keyboards-changed']) {
      assert.ok(log.some((e) => e.listen === event), `listens to ${event}`);
    }
    assert.equal((await invokes(page, 'list_custom_keyboards')).length, 1, 'custom keyboards loaded once');
    const ids = await page.$$eval('.slot-section', (els) => els.map((e) => e.dataset.slotSection));
    assert.deepEqual(ids, ['limited', 'head', 'face', 'body', 'wings', 'mouse', 'keyboard', 'bubble', 'rod']);
    assert.equal(await text(page, '.is-limited-section .slot-section-deadline'), '剩 4 天 · 12/31 23:59 下架');
    assert.equal(await text(page, '[data-nav-slot="limited"] .slot-nav-label'), '圣诞限定');
    assert.equal(await page.getAttribute('.slot-section[data-slot-section="limited"]', 'aria-label'), '2026 圣诞限定区');
    const limited = await page.$$eval('.is-limited-section .shelf-card', (els) => els.map((e) => e.dataset.accessoryId || e.dataset.styleId));
    assert.deepEqual(limited.slice(0, 2), ['xmas_cat_holly_bow', 'xmas_cat_cape'], 'the species\' own seasonal rows first');
    assert.deepEqual(limited.slice(-2), ['kb_xmas_holiday', 'bubble_xmas_holiday'], 'then the seasonal styles');
    assert.equal(await page.$('.slot-section[data-slot-section="head"] [data-accessory-id="xmas_santa_hat"]'), null, 'not also under 头饰');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('after the season: no seasonal section, unowned seasonal items gone, owned ones kept as retired', async () => {
  const shop = { stars: 10, unlockedIds: ['xmas_santa_hat'] };
  const { page, errors, close } = await openShop({ clock: JAN_5 });
  try {
    await fire(page, 'pet-state-update', petState(shop));
    await settle(page);
    const ids = await page.$$eval('.slot-section', (els) => els.map((e) => e.dataset.slotSection));
    assert.equal(ids.includes('limited'), false);
    const retired = await page.$('.slot-section[data-slot-section="head"] [data-accessory-id="xmas_santa_hat"]');
    assert.ok(retired, 'the owned hat stays on the shelf');
    assert.equal(await retired.$eval('.shelf-badge', (b) => [b.textContent, b.className].join('|')), '绝版已藏|shelf-badge is-retired');
    assert.equal(await retired.$eval('.shelf-subtag', (b) => b.textContent), '头饰 · 2026 圣诞绝版');
    assert.equal(await page.$('[data-accessory-id="xmas_tree_hat"]'), null, 'an unowned one is gone');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('state updates: the desktop species on the first one, a colour patches cards in place, collapsed stays collapsed, hidden waits', async () => {
  const { page, errors, close } = await openShop({ storage: { pawvella_config_v1: { skin: 'golden_corgi' } } });
  try {
    assert.equal(await text(page, '#shop-species-trigger-name'), '柯基', 'the stored skin\'s species before the first update');
    const shop = { stars: 50, unlockedIds: ['star_clip'], equippedBySpecies: { cat: { head: 'star_clip' } } };
    await fire(page, 'pet-state-update', petState(shop, { activeOutfitScene: 'focus' }));
    await settle(page);
    assert.equal(await text(page, '#shop-species-trigger-name'), '猫咪', 'the first update shows the desktop species');
    assert.equal(await page.getAttribute('.scene-seg-btn[data-scene="focus"]', 'aria-selected'), 'true', 'and the scene the pet wears');
    assert.equal(await page.isVisible('#shop-species-trigger-dot'), true, 'the dot marks the desktop species');
    await page.click('.scene-seg-btn[data-scene="normal"]');
    await page.click('.slot-section[data-slot-section="face"] .slot-section-head');
    const before = await renders(page);
    const coloured = { ...shop, accessoryColors: { 'cat:star_clip': '#3366ff' } };
    await fire(page, 'pet-state-update', petState(coloured));
    await settle(page);
    const after = await renders(page);
    assert.equal(after.rebuilds, before.rebuilds, 'a colour-only update rebuilds nothing');
    assert.equal(after.patches, before.patches + 1, 'it patches the cards');
    assert.equal(await page.getAttribute('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]', 'data-accessory-color'), '#3366ff');
    assert.ok(await page.$('[data-accessory-id="star_clip"] .shelf-color-pip'), 'the pip is added');
    assert.equal(await page.getAttribute('.slot-section[data-slot-section="face"]', 'class'), 'slot-section is-collapsed', 'still collapsed');
    // Hidden: nothing is drawn until the window shows again, then one render.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const hidden = await renders(page);
    await fire(page, 'pet-state-update', petState({ ...coloured, unlockedIds: ['star_clip', 'cool_shades'] }));
    await settle(page);
    assert.deepEqual(await renders(page), hidden, 'no render while hidden');
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await settle(page);
    assert.equal((await renders(page)).rebuilds, hidden.rebuilds + 1, 'one render on showing');
    assert.equal(await text(page, '[data-accessory-id="cool_shades"] .shelf-badge'), '已拥有');
    assert.deepEqual((await emits(page, 'pet-action')).at(-1), { action: 'sync_stars', manual: false, source: 'shop_focus' });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('cards: equipped marks follow the display switch, badges and kinds of each sort of item', async () => {
  const shop = {
    stars: 100, unlockedIds: ['star_clip', 'mouse_bone', 'plush_hood_panda'],
    equippedBySpecies: { cat: { head: 'star_clip', mouse: 'mouse_bone' }, corgi: { head: 'plush_hood_panda' } },
  };
  const { page, errors, close } = await openShop();
  try {
    await fire(page, 'pet-state-update', petState(shop, { config: { headphoneMode: 'off' } }));
    await settle(page);
    const badge = (id) => page.$eval(`.slot-section:not(.is-limited-section) [data-accessory-id="${id}"] .shelf-badge`, (b) => `${b.textContent}|${b.className.replace('shelf-badge ', '')}`);
    assert.equal(await badge('star_clip'), '已拥有|is-owned', 'hidden accessories: the desktop pet\'s hat is not shown as worn');
    assert.equal(await badge('mouse_bone'), '使用中|is-equipped', 'but its mouse is');
    assert.equal(await badge('classic'), '自带|is-owned');
    assert.equal(await badge('ocean_goggles'), '图鉴 20 种|is-milestone');
    assert.equal(await badge('chef_toque_hat'), '小馆 12 关|is-milestone');
    assert.equal(await badge('cool_shades'), '✦ 80|is-price');
    assert.equal(await text(page, '[data-accessory-id="chef_toque_hat"] .shelf-subtag'), '头饰 · 烟火小馆通关');
    assert.equal(await text(page, '[data-accessory-id="cool_shades"] .shelf-subtag'), '面饰 · 全物种通用');
    assert.equal(await text(page, '[data-accessory-id="star_cape"] .shelf-subtag'), '身体 · 多物种通用');
    assert.equal(await text(page, '[data-accessory-id="bell_collar"] .shelf-subtag'), '身体 · 专属装扮');
    const hood = '[data-collection-group="animal_plush_hood"]';
    assert.equal(await text(page, `${hood} .shelf-badge`), '已集 1/6');
    assert.equal(await text(page, `${hood} .shelf-subtag`), '头饰 · 6 款 · 3 种材质');
    assert.equal(await page.getAttribute(hood, 'data-accessory-id'), 'plush_hood_panda', 'the owned member stands for the group');
    assert.equal(await page.$$eval('[data-accessory-id^="plush_hood_"]:not([data-collection-group])', (e) => e.length), 0, 'members are not cards of their own');
    await page.click('#shop-species-trigger');
    await page.click('.species-pill[data-species="corgi"]');
    await settle(page);
    assert.equal(await text(page, `${hood} .shelf-badge`), '已戴 · 熊猫', 'another species\' outfit shows as worn');
    assert.equal(await page.isVisible('#shop-species-trigger-dot'), false, 'the dot is the desktop species\' only');
    // A species caught only as a shiny counts toward the collection as it does for the unlock.
    const fishing = { speciesRecords: { crucian_carp: { catchCount: 1 } }, shinyRecords: { crucian_carp: { catchCount: 1 }, zebra_danio: { catchCount: 1 } } };
    await fire(page, 'pet-state-update', petState(shop, { config: { headphoneMode: 'off' }, fishing }));
    await settle(page);
    await page.click('.slot-section:not(.is-limited-section) [data-accessory-id="ocean_goggles"]');
    assert.equal(await text(page, '#spot-limited-pill'), '钓鱼图鉴收集满 20 种自动解锁（当前 2/20）');
    assert.equal(await text(page, '#spot-cta-btn'), '前往水族馆收集（2/20）');
    await page.click('#spotlight-close');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('spotlight: call-to-action texts by stars, the redeem payload, its answers, and a preview of another species', async () => {
  const { page, errors, close } = await openShop();
  try {
    await fire(page, 'pet-state-update', petState({ stars: 29, lifetimeStars: 29 }));
    await settle(page);
    await clearLog(page);
    await page.click('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]');
    assert.equal(await page.isVisible('#shop-spotlight'), true);
    assert.equal(await text(page, '#spotlight-title'), '伴星发卡');
    assert.equal(await text(page, '#spotlight-kicker'), '头饰 · 全物种通用装饰');
    assert.equal(await text(page, '#spot-cta-btn'), '还差 1 ✦（需 ✦ 30）');
    assert.equal(await page.isDisabled('#spot-cta-btn'), true);
    assert.equal(await page.isVisible('#spot-redeem-only-btn'), false);
    assert.deepEqual(await emits(page, 'shop-preview'), [{ species: 'cat', scene: 'normal', accessoryId: 'star_clip', color: 'default', scale: 1, material: 'classic' }]);
    await fire(page, 'pet-state-update', petState({ stars: 30, lifetimeStars: 30 }));
    await settle(page);
    assert.equal(await text(page, '#spot-cta-btn'), '兑换并穿戴 · ✦ 30');
    assert.equal(await text(page, '#spot-redeem-only-btn'), '仅兑换 · ✦ 30');
    await page.click('#spot-cta-btn');
    assert.deepEqual(await emits(page, 'shop-redeem'), [{ accessoryId: 'star_clip', species: 'cat', scene: 'normal', color: 'default', scale: 1, equip: true }]);
    assert.equal(await text(page, '#spot-cta-btn'), '兑换中…', 'in flight');
    await page.click('#spot-cta-btn', { force: true });
    assert.equal((await emits(page, 'shop-redeem')).length, 1, 'a second click while in flight sends nothing');
    await fire(page, 'shop-redeem-result', { ok: false, equipped: false, reason: 'insufficient_stars', accessoryId: 'star_clip', stars: 30 });
    await settle(page);
    assert.equal(await text(page, '#spot-msg'), '星星不足，继续真实敲键或专注即可赚取 ✦');
    assert.equal(await page.getAttribute('#spot-msg', 'class'), 'spot-msg is-err');
    await page.click('#spot-cta-btn');
    const owned = { stars: 0, lifetimeStars: 30, unlockedIds: ['star_clip'], equippedBySpecies: { cat: { head: 'star_clip' } } };
    await fire(page, 'pet-state-update', petState(owned));
    await fire(page, 'shop-redeem-result', { ok: true, equipped: true, reason: null, accessoryId: 'star_clip', stars: 0 });
    await settle(page);
    assert.equal(await text(page, '#shop-toast'), '兑换成功！已穿戴「伴星发卡」');
    assert.equal(await text(page, '#spot-msg'), '已永久解锁并穿戴「伴星发卡」');
    assert.equal(await text(page, '#spot-cta-btn'), '从头饰卸下');
    assert.equal(await text(page, '.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"] .shelf-badge'), '头饰佩戴中');
    await fire(page, 'shop-redeem-result', { ok: false, equipped: false, reason: 'save_failed', accessoryId: 'star_clip', stars: 30 });
    await settle(page);
    assert.equal(await text(page, '#spot-msg'), '兑换未能保存，星星已退回，请稍后重试', 'a refused write is told');
    const sentBefore = (await emits(page, 'shop-preview')).length;
    await page.click('#spotlight-close');
    assert.equal((await emits(page, 'shop-preview')).length, sentBefore, 'the bought item is worn for real: no preview left to end');
    await page.click('.slot-section[data-slot-section="face"] [data-accessory-id="cool_shades"]');
    await page.click('#spotlight-close');
    assert.deepEqual((await emits(page, 'shop-preview')).at(-1), { accessoryId: null }, 'closing ends the accessory preview');

    // A frog item while the pet is a cat previews the frog; closing keeps the frog shown.
    await page.click('#shop-species-trigger');
    await page.click('.species-pill[data-species="frog"]');
    await clearLog(page);
    await page.click('[data-accessory-id="lotus_leaf"]');
    assert.deepEqual((await emits(page, 'shop-preview'))[0].species, 'frog');
    await page.click('#spotlight-close');
    assert.deepEqual((await emits(page, 'shop-preview')).at(-1), { accessoryId: null, species: 'frog', keepSpecies: true, scene: 'normal' });
    // Picking another species ends the lease.
    await page.click('#shop-species-trigger');
    await page.click('.species-pill[data-species="cat"]');
    assert.deepEqual((await emits(page, 'shop-preview')).at(-1), { accessoryId: null });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('spotlight editors: picker drags stored after 120 ms of quiet, hex and RGB, size, material and display', async () => {
  const shop = { stars: 0, unlockedIds: ['star_clip', 'plush_hood_bear'], equippedBySpecies: { cat: { head: 'plush_hood_bear' } } };
  const { page, errors, close } = await openShop();
  try {
    await fire(page, 'pet-state-update', petState(shop));
    await settle(page);
    await page.click('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]');
    await clearLog(page);
    await page.click('#spot-custom-color');
    // A quick drag across the picker's plane: the steps come faster than the commit wait (one task, as a
    // fast pointer does on a loaded machine too).
    await page.evaluate(() => {
      const plane = document.querySelector('.cp-sv-plane');
      const r = plane.getBoundingClientRect();
      const at = (type, i) => plane.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerId: 7, clientX: r.left + 10 + i * 12, clientY: r.top + 10 + i * 4, buttons: 1 }));
      at('pointerdown', 0);
      for (let i = 1; i <= 6; i += 1) at('pointermove', i);
    });
    assert.equal((await emits(page, 'shop-set-color')).length, 0, 'nothing stored during the drag');
    assert.equal((await emits(page, 'shop-preview')).length, 7, 'every drag step previews on the pet');
    await settle(page, 400);
    const stored = await emits(page, 'shop-set-color');
    assert.equal(stored.length, 1, 'one store after 120 ms of quiet');
    assert.deepEqual(Object.keys(stored[0]), ['species', 'scene', 'accessoryId', 'color']);
    assert.equal(stored[0].color, (await emits(page, 'shop-preview')).at(-1).color, 'the last colour of the drag');
    await page.evaluate(() => document.querySelector('.cp-sv-plane').dispatchEvent(new PointerEvent('pointerup', { bubbles: true, pointerId: 7 })));
    await page.keyboard.press('Escape');
    await settle(page, 300);
    await clearLog(page);
    await page.fill('#spot-hex-input', '#12AB9F');
    await page.press('#spot-hex-input', 'Enter');
    assert.deepEqual((await emits(page, 'shop-set-color')).at(-1), { species: 'cat', scene: 'normal', accessoryId: 'star_clip', color: '#12ab9f' });
    await page.fill('#spot-hex-input', '#abc');
    await page.press('#spot-hex-input', 'Enter');
    assert.equal(await page.inputValue('#spot-hex-input'), '#12AB9F', 'a three-digit colour is refused and the box restored');
    await page.click('#spot-rgb-toggle');
    await page.fill('#spot-rgb-r', '255');
    await page.dispatchEvent('#spot-rgb-r', 'change');
    assert.equal((await emits(page, 'shop-set-color')).at(-1).color, '#ffab9f');
    assert.ok((await page.$$('#spot-recent-colors .cp-recent-swatch')).length >= 1, 'a custom colour is kept among the recent ones');
    await page.$eval('#spot-scale-range', (r) => { r.value = '120'; r.dispatchEvent(new Event('input', { bubbles: true })); });
    assert.deepEqual((await emits(page, 'shop-set-scale')).at(-1), { species: 'cat', scene: 'normal', accessoryId: 'star_clip', scale: 1.2 });
    assert.equal(await text(page, '#spot-scale-val'), '120%');
    assert.equal(await page.isVisible('#spot-material-block'), false, 'no materials for a hair clip');
    await page.click('.spot-mode-btn[data-hp-mode="off"]');
    assert.deepEqual((await emits(page, 'apply-config')).at(-1), { headphoneMode: 'off' });
    await page.click('#spotlight-close');
    await page.click('[data-collection-group="animal_plush_hood"]');
    assert.equal(await text(page, '#spot-collection-meta'), '已解锁 1/6');
    assert.equal(await page.getAttribute('#spot-collection-row', 'class'), 'spot-collection-row is-cols-3');
    await page.click('.spot-material-btn[data-hood-material="fur"]');
    assert.deepEqual((await emits(page, 'shop-set-material')).at(-1), { species: 'cat', scene: 'normal', accessoryId: 'plush_hood_bear', material: 'fur' });
    assert.equal(await page.isVisible('#spot-material-note'), true);
    await page.click('.spot-col-btn[data-collection-member-id="plush_hood_bunny"]');
    assert.equal(await text(page, '#spotlight-title'), '兔兔头套', 'a collection member opens in the same spotlight');
    assert.equal(await text(page, '#spot-cta-btn'), '还差 200 ✦（需 ✦ 200）');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('try-on: card toggles preview the five slots, the dock, compare, and a checkout of two 150-star items with 200 stars', async () => {
  const shop = { stars: 200, lifetimeStars: 200, unlockedIds: ['star_clip'], equippedBySpecies: { cat: { head: 'star_clip' } } };
  const { page, errors, close } = await openShop();
  try {
    await fire(page, 'pet-state-update', petState(shop));
    await settle(page);
    await clearLog(page);
    await page.hover('.slot-section[data-slot-section="head"] [data-accessory-id="painter_beret"]');
    await page.click('.slot-section[data-slot-section="head"] [data-accessory-id="painter_beret"] .shelf-quick-btn');
    const preview = (await emits(page, 'shop-preview-outfit')).at(-1);
    assert.deepEqual(preview, {
      species: 'cat', scene: 'normal', ensureAwake: true, triggerReact: true,
      slots: {
        head: { id: 'painter_beret', color: 'default', scale: 1, material: 'classic' }, face: { id: null, color: 'default', scale: 1 },
        body: { id: null, color: 'default', scale: 1 }, wings: { id: null, color: 'default', scale: 1 }, mouse: { id: 'mouse_little_mouse', color: 'default', scale: 1 },
      },
    });
    assert.equal(await page.getAttribute('#shop-tryon-toggle', 'aria-pressed'), 'true', 'a quick try-on enters the fitting room');
    assert.equal(await page.evaluate(() => document.body.classList.contains('is-tryon-mode')), true);
    assert.equal(await text(page, '#shop-tryon-count'), '1');
    assert.equal(await text(page, '.slot-section[data-slot-section="head"] [data-accessory-id="painter_beret"] .shelf-badge'), '试穿中');
    // In try-on mode a card click toggles it; wings next.
    await page.click('.slot-section[data-slot-section="wings"] [data-accessory-id="butterfly_wings"]');
    assert.equal(await text(page, '.tryon-bar-summary'), '已试穿 2 处 · 待解锁 2 件 · ✦ 300');
    assert.equal(await text(page, '.tryon-primary-btn'), '试穿清单 (2) · 差 ✦ 100');
    assert.equal(await text(page, '.slot-pill[data-slot="head"] .slot-pill-tryon-tag'), '✦ 150');
    // Compare: held shows the real outfit, released shows the draft again.
    const compare = await page.$('.tryon-compare-btn');
    const b = await compare.boundingBox();
    await clearLog(page);
    await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
    await page.mouse.down();
    assert.deepEqual(await emits(page, 'shop-preview-outfit'), [{ slots: null }]);
    assert.equal(await text(page, '.tryon-compare-btn'), '松开回试穿');
    await page.mouse.move(b.x - 200, b.y - 200);
    await page.mouse.up();
    assert.equal((await emits(page, 'shop-preview-outfit')).length, 2, 'released outside the button, the draft comes back');
    await page.click('.tryon-primary-btn');
    assert.equal(await page.isVisible('#shop-tryon-checkout'), true);
    assert.equal(await text(page, '#checkout-sub'), '猫咪 · 日常搭配 · 勾选即扣星解锁并保留试穿调色与大小');
    assert.equal(await text(page, '#checkout-totals'), '所需 ✦ 300 · 余额 ✦ 200还差 ✦ 100（可取消部分勾选）');
    assert.equal(await text(page, '#checkout-confirm'), '余额不足 · 差 ✦ 100');
    assert.equal(await page.isDisabled('#checkout-confirm'), true);
    await page.uncheck('[data-redeem-id="butterfly_wings"]');
    assert.equal(await text(page, '#checkout-confirm'), '确认兑换并穿戴 · ✦ 150');
    assert.equal(await page.isDisabled('#checkout-confirm'), false);
    await clearLog(page);
    await page.click('#checkout-confirm');
    const applied = await emits(page, 'shop-apply-tryon');
    assert.equal(applied.length, 1);
    assert.deepEqual(applied[0].selectedRedeemIds, ['painter_beret']);
    assert.deepEqual(Object.keys(applied[0]), ['species', 'scene', 'draft', 'selectedRedeemIds']);
    assert.deepEqual(Object.keys(applied[0].draft.slots).sort(), ['head', 'wings']);
    assert.equal(await text(page, '#checkout-confirm'), '正在应用搭配…');
    await fire(page, 'shop-tryon-apply-result', { ok: false, reason: 'insufficient_stars', redeemedIds: [], equippedIds: [], unequippedSlots: [], totalSpent: 0, stars: 200 });
    await settle(page);
    assert.equal(await text(page, '#shop-toast'), '星星不足，请取消勾选部分饰品后再试');
    assert.equal(await page.isVisible('#shop-tryon-checkout'), true, 'the dialog stays open');
    await page.click('#checkout-confirm');
    await fire(page, 'shop-tryon-apply-result', { ok: true, reason: null, redeemedIds: ['painter_beret'], equippedIds: ['painter_beret'], unequippedSlots: [], totalSpent: 150, stars: 50 });
    await settle(page);
    assert.equal(await text(page, '#shop-toast'), '已兑换 1 件并应用整套搭配（共 ✦ 150）');
    assert.equal(await page.isVisible('#shop-tryon-checkout'), false);
    assert.equal(await page.getAttribute('#shop-tryon-toggle', 'aria-pressed'), 'false', 'applied: the fitting room closes');
    assert.equal(await page.isVisible('#shop-tryon-bar'), false);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('species picker, scene bar and scene actions: their payloads and texts', async () => {
  const shop = { stars: 0, sceneOutfitsBySpecies: { cat: { focus: { head: 'classic' } } } };
  const { page, errors, close } = await openShop();
  try {
    await fire(page, 'pet-state-update', petState(shop));
    await settle(page);
    await page.click('#shop-species-trigger');
    assert.equal(await text(page, '#shop-species-count'), '共 8 位伙伴');
    assert.equal(await page.isVisible('#shop-species-search'), false, 'no search with eight species');
    assert.equal(await page.getAttribute('.species-pill[data-species="cat"]', 'title'), '猫咪（当前桌面伙伴）');
    assert.equal(await page.getAttribute('.species-pill[data-species="frog"]', 'title'), '切换到青蛙陈列区');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.species), 'cat', 'the active pill takes focus');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.species), 'capybara', 'three columns');
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#shop-species-popover'), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'shop-species-trigger', 'focus back on the trigger');
    assert.equal(await page.getAttribute('.scene-seg-btn[data-scene="focus"]', 'title'), '专注状态已启用独立搭配');
    assert.equal(await page.getAttribute('.scene-seg-btn[data-scene="music"]', 'title'), '音乐状态当前跟随日常，换装即独立生效');
    assert.ok(await page.$('.scene-seg-btn[data-scene="focus"] .scene-dot'));
    await clearLog(page);
    await page.click('.scene-seg-btn[data-scene="music"]');
    assert.deepEqual(await emits(page, 'shop-preview-scene'), [{ scene: 'music', species: 'cat' }]);
    assert.equal(await text(page, '.scene-status-pill'), '跟随日常');
    assert.equal(await text(page, '.equipped-bar-label'), '音乐搭配');
    assert.match(await page.getAttribute('#shop-equipped-bar', 'class'), /is-inherited/);
    await page.click('.scene-action-btn');
    assert.deepEqual(await emits(page, 'shop-scene-action'), [{ action: 'copy_normal', species: 'cat', scene: 'music' }]);
    assert.equal(await text(page, '#shop-toast'), '已复制日常搭配到「音乐」');
    assert.equal(await text(page, '.scene-status-pill'), '音乐独立中');
    await page.click('.scene-action-btn');
    assert.deepEqual((await emits(page, 'shop-scene-action')).at(-1), { action: 'reset_follow', species: 'cat', scene: 'music' });
    await page.click('.scene-seg-btn[data-scene="normal"]');
    assert.deepEqual((await emits(page, 'shop-preview-scene')).at(-1), { scene: null });
    assert.equal(await page.isVisible('#shop-scene-meta-inline'), false);
    await page.click('.scene-seg-btn[data-scene="focus"]');
    await page.click('#shop-species-trigger');
    await clearLog(page);
    await page.click('.species-pill[data-species="sheep"]');
    assert.deepEqual(await emits(page, 'shop-preview'), [{ accessoryId: null }], 'the old lease ends');
    assert.deepEqual(await emits(page, 'shop-preview-scene'), [{ scene: 'focus', species: 'sheep' }], 'the scene is previewed on the new species');
    assert.equal(await page.getAttribute('.slot-nav-btn.active', 'data-nav-slot'), 'limited', 'navigation starts over');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

const CUSTOM_KB = {
  id: 'custom_kb:mochi', name: '麻薯键盘', description: '', author: '小禾', isMarketplace: true, marketplaceId: 'mk_1', revision: 3,
  appearance: { chassis: { color: '#f5efe0', style: 'pudding', trimStyle: 'none' }, keys: { shape: 'moa', zones: { plain: '#ffffff', mod: '#f0d8e0', accent: '#e86f9a', space: '#ffffff' } } },
};

test('keyboards and bubbles: a deep link opens the style spotlight, previews, equips, buys and sizes send their payloads', async () => {
  const shop = { stars: 150, lifetimeStars: 150, unlockedIds: ['bubble_xmas_holiday'] };
  const { page, errors, close } = await openShop({ query: '?section=bubble&bubble=bubble_xmas_holiday' });
  try {
    await fire(page, 'pet-state-update', petState(shop));
    await page.waitForSelector('#style-spotlight:not(.is-hidden)');
    assert.equal(await text(page, '#style-spot-title'), '圣诞暖铃气泡');
    assert.equal(await text(page, '#style-spot-kicker'), '2026 圣诞限定 · 已兑换永久保留');
    // Marked once its smooth scroll is over (the spy may pass the sections above on a slow machine).
    await page.waitForFunction(() => document.querySelector('.slot-nav-btn.active')?.dataset.navSlot === 'bubble', null, { timeout: 5000 })
      .catch(() => {});
    assert.equal(await page.getAttribute('.slot-nav-btn.active', 'data-nav-slot'), 'bubble', 'the section is marked');
    assert.deepEqual((await emits(page, 'shop-preview-bubble')).at(-1), { bubbleId: 'bubble_xmas_holiday', scale: null });
    assert.equal(await text(page, '#style-spot-bubble-scale-val'), '跟随宠物');
    assert.ok(await page.$('#style-spot-bubble-layer .floating-key-chip'), 'demo chips rise');
    assert.equal(await text(page, '#style-spot-cta'), '装备此气泡样式');
    await clearLog(page);
    await page.$eval('#style-spot-bubble-scale-range', (r) => { r.value = '130'; r.dispatchEvent(new Event('input', { bubbles: true })); });
    assert.deepEqual(await emits(page, 'shop-set-bubble-scale'), [{ bubbleId: 'bubble_xmas_holiday', scale: 1.3 }]);
    assert.deepEqual(await emits(page, 'shop-preview-bubble'), [{ bubbleId: 'bubble_xmas_holiday', scale: 1.3 }]);
    assert.equal(await text(page, '#style-spot-bubble-scale-val'), '130%');
    await page.click('#style-spot-bubble-scale-reset');
    assert.deepEqual((await emits(page, 'shop-set-bubble-scale')).at(-1), { bubbleId: 'bubble_xmas_holiday', scale: null });
    await page.click('#style-spot-cta');
    assert.deepEqual(await emits(page, 'shop-equip-bubble'), [{ bubbleId: 'bubble_xmas_holiday' }]);
    assert.equal(await text(page, '#style-spot-cta'), '当前使用中 ✓', 'the page copy follows at once');
    await page.keyboard.press('Escape');
    assert.deepEqual((await emits(page, 'shop-preview-bubble')).at(-1), { bubbleId: null });
    // A keyboard: its live preview draws, its purchase goes to the pet window.
    await clearLog(page);
    await page.click('.slot-section[data-slot-section="keyboard"] [data-style-id="kb_xmas_holiday"]');
    assert.deepEqual(await emits(page, 'shop-preview-keyboard'), [{ keyboardId: 'kb_xmas_holiday' }]);
    assert.equal(await text(page, '#style-spot-cta'), '还差 30 ✦（当前 150✦）');
    await page.waitForFunction(() => window.pawvellaShop.ctx.styles.preview.stats.frames > 2);
    const lit = await page.evaluate(() => {
      const c = document.getElementById('style-spot-kb-canvas');
      const x = document.createElement('canvas');
      x.width = c.width; x.height = c.height;
      const g = x.getContext('2d');
      g.drawImage(c, 0, 0);
      const d = g.getImageData(0, 0, x.width, x.height).data;
      let n = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 40) n += 1;
      return n;
    });
    assert.ok(lit > 2000, `the keyboard preview draws (${lit} opaque pixels)`);
    await page.click('#style-spot-cta');
    assert.equal(await text(page, '#shop-toast'), '星星不足（需要 180✦，当前 150✦）');
    await fire(page, 'pet-state-update', petState({ ...shop, stars: 200, lifetimeStars: 200 }));
    await settle(page);
    assert.equal(await text(page, '#style-spot-cta'), '✦ 180 兑换并装备');
    await page.click('#style-spot-cta');
    assert.deepEqual(await emits(page, 'shop-redeem-keyboard'), [{ keyboardId: 'kb_xmas_holiday' }]);
    await fire(page, 'shop-redeem-keyboard-result', { ok: false, reason: 'season_unavailable', keyboardId: 'kb_xmas_holiday', stars: 200 });
    await settle(page);
    assert.equal(await text(page, '#shop-toast'), '该圣诞限定键盘已下架');
    await page.click('#style-spot-close');
    assert.deepEqual((await emits(page, 'shop-preview-keyboard')).at(-1), { keyboardId: null });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('custom keyboards: a too large file is refused unread, an import equips, removing the worn one falls back in one step', async () => {
  const { page, errors, close } = await openShop({
    before: () => {
      window.__kbs = [];
      window.__answers.list_custom_keyboards = () => window.__kbs;
    },
  });
  try {
    await page.evaluate((kb) => {
      window.__answers.import_custom_keyboard = () => { window.__kbs = [kb]; return { keyboard: { id: kb.id, name: kb.name }, replaced: false }; };
      window.__answers.delete_custom_keyboard = () => { window.__kbs = []; return null; };
    }, CUSTOM_KB);
    await fire(page, 'pet-state-update', petState({ stars: 5 }));
    await settle(page);
    assert.equal(await text(page, '.kb-custom-empty'), '还没有创意键盘，去广场免费挑选一把或导入本地.pavokb即可装备。去挑一把 →');
    assert.ok(await page.$('[data-open-kb-plaza]'), 'inside the shell the plaza pill opens the plaza panel');
    await clearLog(page);
    await page.setInputFiles('#shop-kb-file-input', { name: 'huge.pavokb', mimeType: 'application/json', buffer: Buffer.alloc(2097153, 32) });
    await settle(page, 200);
    assert.equal(await text(page, '#shop-toast'), '键盘文件体积无效（最大 2 MB）');
    assert.deepEqual(await invokes(page, 'import_custom_keyboard'), [], 'refused before reading');
    await page.setInputFiles('#shop-kb-file-input', { name: 'mochi.pavokb', mimeType: 'application/json', buffer: Buffer.from('{"a":1}') });
    await page.waitForFunction(() => window.__log.some((e) => e.emit === 'shop-equip-keyboard'));
    assert.deepEqual(await invokes(page, 'import_custom_keyboard'), [{ fileB64: Buffer.from('{"a":1}').toString('base64') }]);
    assert.deepEqual(await emits(page, 'shop-equip-keyboard'), [{ keyboardId: 'custom_kb:mochi' }]);
    assert.equal(await text(page, '#shop-toast'), '已导入并装备创意键盘「麻薯键盘」');
    const card = '.slot-section[data-slot-section="keyboard"] [data-style-id="custom_kb:mochi"]';
    await page.waitForSelector(card);
    assert.equal(await page.$eval(`${card} .shelf-badge`, (b) => b.textContent), '广场');
    assert.equal(await page.$eval(`${card} .style-card-sub`, (b) => b.textContent), '@小禾 · 胖墩棉花糖');
    assert.equal(await page.$eval(`${card} .style-card-equip-btn`, (b) => b.textContent), '使用中 ✓');
    await page.click(card);
    assert.equal(await text(page, '#style-spot-kicker'), '创意键盘 · 来自键盘广场云端同步');
    assert.equal(await text(page, '#style-spot-desc'), '来自键盘广场的创意 3D 键盘，全 8 物种与 60%/98% 配列通用');
    await clearLog(page);
    await page.click('#style-spot-delete');
    await page.waitForFunction(() => window.__log.some((e) => e.emit === 'shop-equip-keyboard'));
    assert.deepEqual(await invokes(page, 'delete_custom_keyboard'), [{ keyboardId: 'custom_kb:mochi' }]);
    assert.deepEqual(await emits(page, 'shop-equip-keyboard'), [{ keyboardId: 'kb_default' }], 'the worn keyboard falls back to the default in the same step');
    await page.waitForFunction(() => document.querySelector('#shop-toast').textContent === '已移除创意键盘「麻薯键盘」');
    assert.equal(await page.isVisible('#style-spotlight'), false);
    assert.equal(await page.$eval('.slot-section[data-slot-section="keyboard"] [data-style-id="kb_default"] .style-card-equip-btn', (b) => b.textContent), '使用中 ✓');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('rods: cards, the spotlight\'s stats, buying inside the shell and equipping an owned rod', async () => {
  const shop = { stars: 300, lifetimeStars: 300, unlockedIds: ['rod_ocean'] };
  const { page, errors, close } = await openShop({ query: '?rod=rod_amethyst' });
  try {
    await fire(page, 'pet-state-update', petState(shop, { fishing: { equippedRodId: 'rod_bamboo' } }));
    await page.waitForSelector('#rod-spotlight:not(.is-hidden)');
    assert.equal(await text(page, '#rod-spot-kicker'), '史诗品质 · 2D 摸鱼鱼竿');
    assert.equal(await text(page, '#rod-spot-cta'), '✦ 280 兑换并装备');
    assert.deepEqual(await page.$$eval('.rod-stat-head > span:first-child', (e) => e.map((x) => x.textContent)), ['深水 / 黄金传说', '手动 / 黄金异色', '巨无霸权重加成', '拉竿安全甜区']);
    await clearLog(page);
    await page.click('#rod-spot-cta');
    assert.deepEqual(await emits(page, 'shop-redeem-rod'), [{ rodId: 'rod_amethyst' }]);
    await fire(page, 'shop-redeem-rod-result', { ok: false, reason: 'already_owned', rodId: 'rod_amethyst', stars: 300 });
    await settle(page);
    assert.equal(await text(page, '#shop-toast'), '你已拥有这支鱼竿');
    await page.click('#rod-spot-close');
    assert.equal(await text(page, '[data-rod-id="rod_ocean"] .shelf-badge'), '已拥有');
    assert.equal(await text(page, '[data-rod-id="rod_bamboo"] .shelf-badge'), '装备中');
    await page.click('[data-rod-id="rod_ocean"]');
    await page.click('#rod-spot-cta');
    assert.deepEqual(await emits(page, 'fishing-pref-update'), [{ equippedRodId: 'rod_ocean' }], 'equipping is a fishing preference');
    assert.equal(await text(page, '#rod-spot-cta'), '当前使用中 ✓');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('pawvella_fishing_v1')).equippedRodId), 'rod_ocean');
    assert.equal((await emits(page, 'shop-redeem-rod')).length, 1, 'no purchase for an owned rod');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('visibility and Escape: an inactive window hands the pet back, the grace timer waits for the picker, Escape closes in order', async () => {
  const shop = { stars: 0, unlockedIds: ['star_clip'] };
  const { page, errors, close } = await openShop();
  try {
    await fire(page, 'pet-state-update', petState(shop));
    await settle(page);
    await page.click('#shop-tryon-toggle');
    await page.click('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]');
    await clearLog(page);
    await fire(page, 'shop-window-visibility', { active: false, reason: 'blur_timeout' });
    assert.deepEqual(await emits(page, 'shop-preview-outfit'), [{ slots: null }], 'try-on preview cleared when the window goes inactive');
    await fire(page, 'shop-window-visibility', { active: true });
    assert.deepEqual((await emits(page, 'pet-action')).at(-1), { action: 'sync_stars', manual: false, source: 'shop_focus' });
    assert.equal((await emits(page, 'shop-preview-outfit')).length, 2, 'and sent again when it is active');
    await page.click('#shop-tryon-toggle');
    // The spotlight with the colour picker open: the grace timer's report is ignored.
    await page.click('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]');
    await page.click('#spot-custom-color');
    await clearLog(page);
    await fire(page, 'shop-window-visibility', { active: false, reason: 'blur_timeout' });
    assert.deepEqual(await emits(page, 'shop-preview'), [], 'ignored while the picker is open');
    // Escape: the picker first (it closes itself), then 260 ms later the spotlight.
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#shop-spotlight'), true, 'the key that closed the picker keeps the spotlight');
    await settle(page, 320);
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#shop-spotlight'), false);
    // Species popover before a style spotlight.
    await page.click('.slot-section[data-slot-section="bubble"] [data-style-id="bubble_default"]');
    await page.evaluate(() => window.pawvellaShop.ctx.picker.open());
    await page.keyboard.press('Escape');
    assert.deepEqual([await page.isVisible('#shop-species-popover'), await page.isVisible('#style-spotlight')], [false, true]);
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#style-spotlight'), false);
    // Hidden for real: the spotlight's preview of an unowned item is cleared.
    await page.click('.slot-section[data-slot-section="face"] [data-accessory-id="cool_shades"]');
    await clearLog(page);
    await fire(page, 'shop-window-visibility', { active: false, reason: 'minimized' });
    assert.deepEqual(await emits(page, 'shop-preview'), [{ accessoryId: null }]);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('thumbnails: at most three renders a frame, cached by species, item, colour and material', async () => {
  const { page, errors, close } = await openShop();
  try {
    await page.waitForFunction(() => window.pawvellaShop.ctx.shelf.thumbStats.renders >= 12, null, { timeout: 60000 });
    const stats = await page.evaluate(() => ({ ...window.pawvellaShop.ctx.shelf.thumbStats }));
    assert.ok(stats.maxPerFrame >= 1 && stats.maxPerFrame <= 3, `renders per frame ${stats.maxPerFrame}`);
    const key = await page.getAttribute('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"] .shelf-thumb', 'data-shelf-thumb-key');
    assert.equal(key, 'cat|star_clip|default|default');
    const pngs = await page.$$eval('.shelf-thumb[src^="data:image/png"]', (e) => e.length);
    assert.ok(pngs >= 12, `${pngs} images drawn`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('three.js: loaded after the first frame; a spotlight opened before it arrives turns its item once it is in, the star is drawn', async () => {
  // three.js is held back until the spotlight is open.
  let release;
  const held = new Promise((r) => { release = r; });
  const { page, errors, close } = await openShop({
    before: () => {
      const look = () => {
        if (window.pawvellaShop && window.pawvellaShop.ctx.renders.full > 0) window.__threeAtFirstRender = !!window.THREE;
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    },
    route: async (context) => context.route('**/vendor/three.min.js', async (route) => { await held; await route.continue(); }),
    // The load event waits for the held script.
    waitUntil: 'domcontentloaded',
  });
  try {
    assert.equal(await page.evaluate(() => window.__threeAtFirstRender), false);
    assert.equal(await page.evaluate(() => !!window.THREE), false);
    await page.click('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]');
    await page.waitForSelector('#shop-spotlight:not(.is-hidden)');
    assert.equal(await page.evaluate(() => window.pawvellaShop.ctx.spotlight.turntable), undefined, 'no turntable without three.js');
    release();
    await page.waitForFunction(() => window.pawvellaShop.ctx.spotlight.turntable?.item?.id === 'star_clip', null, { timeout: 30000 });
    await page.waitForSelector('.star-vessel-canvas.is-drawn', { timeout: 30000 });
    assert.equal(await page.$$eval('script[src$="three.min.js"]', (e) => e.length), 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('controllers loaded after the first frame: an open and a result that reach one still loading are handled in order once it is in', async () => {
  const cases = [
    {
      module: 'accessorySpotlight.js', card: '.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]', spot: '#shop-spotlight',
      event: 'shop-redeem-result', payload: { ok: false, equipped: false, reason: 'save_failed', accessoryId: 'star_clip', stars: 30 },
      shown: ['#spot-msg', '兑换未能保存，星星已退回，请稍后重试'],
    },
    {
      module: 'rodSpotlightController.js', card: '.rod-shelf-card[data-rod-id="rod_golden"]', spot: '#rod-spotlight',
      event: 'shop-redeem-rod-result', payload: { ok: false, reason: 'already_owned', rodId: 'rod_golden' },
      shown: ['#shop-toast', '你已拥有这支鱼竿'],
    },
  ];
  for (const c of cases) {
    let release;
    const held = new Promise((r) => { release = r; });
    const { page, errors, close } = await openShop({
      controllers: false,
      route: async (context) => context.route(`**/shop/${c.module}*`, async (route) => { await held; await route.continue(); }),
    });
    try {
      await page.evaluate(() => window.pawvellaShop.ctx.shelf.fillAll());
      await page.click(c.card);
      await fire(page, c.event, c.payload);
      await settle(page);
      assert.equal(await page.isVisible(c.spot), false, `${c.module}: nothing shown while it loads`);
      release();
      await page.evaluate(() => window.pawvellaShop.ctx.controllersLoaded());
      await settle(page);
      assert.equal(await page.isVisible(c.spot), true, `${c.module}: the click opened it once in`);
      assert.equal(await text(page, c.shown[0]), c.shown[1], `${c.module}: the result was handled after the open`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});

test('models: the spotlight turns the accessory builder\'s previews; the headphones are the cat\'s own', async () => {
  const { page, errors, close } = await openShop({ reducedMotion: true });
  try {
    await page.waitForFunction(() => window.THREE);
    const kinds = await page.evaluate(async () => {
      const seam = await import('/src/shop/accessoryModels.js?v=1');
      const out = {};
      for (const [id, species] of [['star_clip', 'cat'], ['plush_hood_bear', 'cat'], ['lotus_leaf', 'frog'], ['classic', 'cat'], ['no_such_item', 'cat']]) {
        const model = await seam.buildAccessoryModel(window.THREE, id, species, { material: 'fur' });
        out[id] = model ? `${model.kind} ${model.object.name || ''}`.trim() : null;
        if (model) seam.disposeModel(model.object);
      }
      return out;
    });
    assert.deepEqual(kinds, {
      star_clip: 'model preview_star_clip', plush_hood_bear: 'model preview_plush_hood_bear', lotus_leaf: 'model preview_lotus_leaf',
      classic: 'headItem', no_such_item: null,
    });
    const canvasShot = async (id, name) => {
      await page.click(`.slot-section [data-accessory-id="${id}"]`);
      await page.waitForTimeout(400);
      await page.screenshot({ path: join(shots, `spotlight-model-${name}.png`) });
      const png = decodePng(await page.locator('#spotlight-canvas').screenshot());
      await page.click('#spotlight-close');
      await page.waitForTimeout(300);
      return png;
    };
    const star = await canvasShot('star_clip', 'star-clip');
    const hood = await canvasShot('plush_hood_bear', 'bear-hood');
    const { diffPixels } = diffImages(star, hood);
    assert.ok(diffPixels > 2000, `the two items drew ${diffPixels} different pixels`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('standalone: changes go to the page\'s own copy and local storage; star sync asks for the desktop app', async () => {
  const storage = { pawvella_shop_v1: { version: 3, stars: 40, lifetimeStars: 40 } };
  const { page, errors, close } = await openShop({ shell: false, storage });
  try {
    assert.equal(await text(page, '#star-dock-count'), '40');
    await page.click('#star-dock-balance');
    assert.equal(await text(page, '#shop-toast'), '请在桌面端登录账号后同步云端星星');
    await page.click('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]');
    await page.click('#spot-redeem-only-btn');
    assert.equal(await text(page, '#shop-toast'), '兑换成功！已收入衣橱「伴星发卡」');
    assert.equal(await text(page, '#spot-msg'), '兑换成功！已收入衣橱（未替换当前搭配）');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('pawvella_shop_v1')));
    assert.deepEqual([stored.stars, stored.unlockedIds, stored.equippedBySpecies.cat.head], [10, ['star_clip'], 'classic']);
    assert.equal('actionsPerStar' in stored, false, 'the page\'s own field is not stored');
    await page.click('#spot-cta-btn');
    assert.equal(await text(page, '#shop-toast'), '已穿戴「伴星发卡」');
    assert.equal(await text(page, '#spot-msg'), '已穿戴到头饰 ✦');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('pawvella_shop_v1')).equippedBySpecies.cat.head), 'star_clip');
    await page.click('#spotlight-close');
    assert.ok(await page.$('[data-open-kb-plaza]'), 'standalone, the plaza pill opens the gallery page');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('reduced motion: one still keyboard frame, three still chips', async () => {
  const { page, errors, close } = await openShop({ reducedMotion: true });
  try {
    await page.click('.slot-section[data-slot-section="keyboard"] [data-style-id="kb_default"]');
    await settle(page, 1300);
    const frames = await page.evaluate(() => window.pawvellaShop.ctx.styles.preview.stats.frames);
    assert.equal(frames, 1, 'one frame at 800 ms');
    await page.keyboard.press('Escape');
    await page.click('.slot-section[data-slot-section="bubble"] [data-style-id="bubble_default"]');
    await settle(page, 1500);
    assert.equal(await page.$$eval('#style-spot-bubble-layer .floating-key-chip', (e) => e.length), 3);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('screenshots at 1000 × 620 and 680 × 460: shelves, spotlight, try-on dock and checkout', async () => {
  const shop = {
    stars: 230, lifetimeStars: 300, actionProgress: 64, unlockedIds: ['star_clip', 'plush_hood_bunny', 'cool_shades'],
    equippedBySpecies: { cat: { head: 'star_clip', face: 'cool_shades' } }, accessoryColors: { 'cat:star_clip': '#ff8fb1' },
  };
  for (const [w, hgt] of [[1000, 620], [680, 460]]) {
    const { page, errors, close } = await openShop({ viewport: { width: w, height: hgt } });
    try {
      await fire(page, 'pet-state-update', petState(shop));
      await page.waitForFunction(() => window.pawvellaShop.ctx.shelf.thumbStats.renders >= 10, null, { timeout: 60000 });
      await settle(page, 400);
      await page.screenshot({ path: join(shots, `shop-shelves-${w}x${hgt}.png`) });
      await page.click('[data-collection-group="animal_plush_hood"]');
      await settle(page, 800);
      await page.screenshot({ path: join(shots, `shop-spotlight-${w}x${hgt}.png`) });
      await page.click('#spotlight-close');
      await page.click('#shop-tryon-toggle');
      await page.click('.slot-section[data-slot-section="wings"] [data-accessory-id="angel_wings"]');
      await settle(page, 300);
      await page.screenshot({ path: join(shots, `shop-tryon-${w}x${hgt}.png`) });
      await page.click('.tryon-primary-btn');
      await settle(page, 300);
      await page.screenshot({ path: join(shots, `shop-checkout-${w}x${hgt}.png`) });
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth > innerWidth || document.documentElement.scrollHeight > innerHeight);
      assert.equal(overflow, false, `${w}×${hgt}: the document does not scroll`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});

test('star dock syncs, focus events open sections and items, the studio link follows the site setting, the plaza slot', async () => {
  const { page, errors, close } = await openShop();
  try {
    await fire(page, 'pet-state-update', petState({ stars: 1234, lifetimeStars: 1234, actionProgress: 42 }, { config: { productSiteUrl: 'https://kb.example.org/' } }));
    await settle(page);
    assert.equal(await text(page, '#star-dock-count'), '1,234');
    assert.equal(await text(page, '#star-tip-prog'), '42/100');
    assert.equal(await page.getAttribute('#star-vessel-trigger', 'aria-label'), '星星 1234，积攒进度 42/100');
    await clearLog(page);
    await page.click('#star-dock-balance');
    assert.deepEqual(await emits(page, 'pet-action'), [{ action: 'sync_stars', manual: true, source: 'shop_bottle' }]);
    assert.equal(await text(page, '#star-tip-sync'), '同步中…');
    await page.click('#star-dock-balance');
    assert.equal((await emits(page, 'pet-action')).length, 1, 'a manual sync while one runs is ignored');
    await fire(page, 'stars-sync-result', { ok: true, stars: 1239, delta: 5, manual: true, source: 'shop_bottle' });
    assert.equal(await text(page, '#shop-toast'), '新到账 +5 ✦！当前共 1,239 ✦');
    assert.equal(await text(page, '#star-tip-sync'), '点击同步');
    await page.click('#star-dock-balance');
    await fire(page, 'stars-sync-result', { ok: false, manual: true, source: 'shop_bottle', message: '请先登录帕维账号' });
    assert.equal(await text(page, '#shop-toast'), '请先登录帕维账号');
    await fire(page, 'shop-focus-section', { section: 'rod' });
    await page.waitForFunction(() => document.querySelector('.slot-nav-btn.active')?.dataset.navSlot === 'rod');
    await fire(page, 'shop-focus-item', { accessoryId: 'cool_shades' });
    await page.waitForSelector('#shop-spotlight:not(.is-hidden)');
    assert.equal(await text(page, '#spotlight-title'), '酷盖墨镜');
    await page.click('#spotlight-close');
    await clearLog(page);
    await page.click('[data-open-kb-url]');
    assert.deepEqual(await invokes(page, 'open_external_url'), [{ url: 'https://kb.example.org/keyboard-studio' }]);
    // Inside the shell the plaza panel is registered: its entry points open it on the browse tab.
    await page.evaluate(() => { window.__answers.account_list_market_keyboards = { items: [], total: 0, page: 1, hasMore: false, authenticated: true }; });
    await page.click('[data-open-kb-plaza]');
    await page.waitForSelector('#kb-plaza-modal:not(.is-hidden)');
    assert.equal(await page.getAttribute('#kb-plaza-tab-browse', 'aria-selected'), 'true');
    assert.deepEqual(await invokes(page, 'account_list_market_keyboards'), [{ sort: 'hot', q: null, page: 1 }]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#kb-plaza-modal.is-hidden', { state: 'attached' });
    await page.click('[data-empty-open-plaza]');
    await page.waitForSelector('#kb-plaza-modal:not(.is-hidden)');
    await page.keyboard.press('Escape');
    assert.ok(await page.$('[data-shop-sync-kb]'), 'and the cloud keyboard sync button');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('keyboard plaza: a paid buy syncs stars first, and spending waits for the sync after it', async () => {
  const kb = { id: 'custom_kb:amber', rawId: 'amber', name: '琥珀', marketplaceId: 'kb-amber', isMarketplace: true };
  const { page, errors, close } = await openShop({ before: () => { window.__kbs = []; window.__answers.list_custom_keyboards = () => window.__kbs; } });
  try {
    await page.evaluate((k) => {
      window.__answers.account_list_market_keyboards = { items: [{ id: 'kb-amber', name: '琥珀', priceStars: 20, viewer: null, author: null }], total: 1, page: 1, hasMore: false, authenticated: true };
      window.__answers.account_acquire_market_keyboard = () => { window.__kbs = [k]; return { keyboard: k, alreadyOwned: false, priceStars: 20, balanceStars: 80, pinnedDesktop: true, message: '' }; };
    }, kb);
    await fire(page, 'pet-state-update', petState({ stars: 100, lifetimeStars: 100 }));
    await settle(page);
    await page.click('[data-open-kb-plaza]');
    const cta = '.kb-plaza-item[data-kb-id="kb-amber"] .kb-plaza-cta';
    await page.waitForSelector(cta);
    await clearLog(page);
    await page.click(cta);
    assert.equal(await text(page, cta), '确认消耗 ✦ 20');
    await page.click(cta);
    const acquireSync = { action: 'sync_stars', manual: true, source: 'kb_plaza_acquire' };
    // The confirm goes through the lazily loaded panel's promises: wait for its first word to arrive.
    await page.waitForFunction(() => window.__log.some((e) => e.emit === 'pet-action' || e.cmd === 'account_acquire_market_keyboard'));
    assert.deepEqual(await emits(page, 'pet-action'), [acquireSync], 'local spends reach the server first');
    assert.deepEqual(await invokes(page, 'account_acquire_market_keyboard'), []);
    await fire(page, 'stars-sync-result', { ok: true, manual: true, source: 'kb_plaza_acquire', stars: 100, delta: 0 });
    await page.waitForFunction(() => window.__log.filter((e) => e.emit === 'pet-action').length === 2);
    assert.deepEqual(await invokes(page, 'account_acquire_market_keyboard'), [{ skinId: 'kb-amber' }]);
    assert.deepEqual(await emits(page, 'shop-equip-keyboard'), [{ keyboardId: 'custom_kb:amber' }]);
    await page.waitForFunction(() => document.querySelector('#shop-toast').textContent === '已消耗 ✦ 20 兑换并装备「琥珀」！');

    // A redeem while the sync after the buy runs waits for its answer.
    await page.keyboard.press('Escape');
    await page.click('.slot-section[data-slot-section="head"] [data-accessory-id="star_clip"]');
    await page.click('#spot-cta-btn');
    await settle(page, 200);
    // Held until the sync answers, or until its 10 s bound runs out, which a slow machine can reach first.
    const redeemAfter = await page.evaluate(() => {
      const since = window.__log.filter((e) => e.emit === 'pet-action')[1].at;
      const redeem = window.__log.find((e) => e.emit === 'shop-redeem');
      return redeem ? redeem.at - since : null;
    });
    if (redeemAfter === null) assert.deepEqual(await emits(page, 'shop-redeem'), [], 'held');
    else assert.ok(redeemAfter >= 9900, `held for only ${Math.round(redeemAfter)} ms of the sync's 10 s`);
    await fire(page, 'stars-sync-result', { ok: true, manual: true, source: 'kb_plaza_acquire', stars: 80, delta: -20 });
    await page.waitForFunction(() => window.__log.some((e) => e.emit === 'shop-redeem'));
    assert.equal((await emits(page, 'shop-redeem'))[0].accessoryId, 'star_clip');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// Where a section stands under the top of the stage, and whether the stage can scroll no further.
const sectionPlace = (page, id) => page.evaluate((sid) => {
  const stage = document.getElementById('shop-stage');
  const el = document.querySelector(`.slot-section[data-slot-section="${sid}"]`);
  return {
    offset: Math.round(el.getBoundingClientRect().top - stage.getBoundingClientRect().top),
    atBottom: stage.scrollTop + stage.clientHeight >= stage.scrollHeight - 1,
    active: document.querySelector('.slot-nav-btn.active')?.dataset.navSlot,
  };
}, id);
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

test('shelves off screen: nav jumps land on the section in any order, the spy follows scrolling, a deep link lands', async () => {
  const shop = { stars: 90, lifetimeStars: 90, unlockedIds: ['star_clip'] };
  for (const viewport of [{ width: 1000, height: 620 }, { width: 680, height: 460 }]) {
    const { page, errors, close } = await openShop({ reducedMotion: true, viewport });
    try {
      await fire(page, 'pet-state-update', petState(shop));
      // Far jumps first, so the shelves between were never drawn when each jump is measured.
      for (const id of ['bubble', 'wings', 'mouse', 'limited', 'keyboard', 'body', 'rod', 'head']) {
        await page.click(`.slot-nav-btn[data-nav-slot="${id}"]`);
        await frames(page);
        const at = await sectionPlace(page, id);
        assert.equal(at.active, id, `${id} marked`);
        if (!at.atBottom) assert.ok(Math.abs(at.offset - 8) <= 1, `${id} lands 8 px under the top (at ${at.offset}, ${viewport.width} wide)`);
        else assert.ok(at.offset >= 0, `${id} in view at the bottom (at ${at.offset})`);
      }
      // The spy, once the jump's hold is over: a section scrolled under the line is marked.
      await page.waitForTimeout(500);
      for (const id of ['face', 'mouse', 'limited']) {
        await page.evaluate((sid) => {
          const stage = document.getElementById('shop-stage');
          const el = document.querySelector(`.slot-section[data-slot-section="${sid}"]`);
          stage.scrollTop += el.getBoundingClientRect().top - stage.getBoundingClientRect().top + 20;
        }, id);
        await page.waitForFunction((sid) => document.querySelector('.slot-nav-btn.active')?.dataset.navSlot === sid, id);
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
  const { page, errors, close } = await openShop({ reducedMotion: true, query: '?section=wings' });
  try {
    await fire(page, 'pet-state-update', petState(shop));
    await page.waitForFunction(() => document.querySelector('.slot-nav-btn.active')?.dataset.navSlot === 'wings');
    await page.waitForTimeout(150);
    assert.ok(Math.abs((await sectionPlace(page, 'wings')).offset - 8) <= 1, 'the linked section lands at the top');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('first frame: its card images stand blank until drawn, never broken, and its filled sections are laid out with the page', async () => {
  // Taken in the first frame that shows a card, before any image could have been drawn.
  const atFirstFrame = () => {
    const look = () => {
      if (!document.querySelector('.shelf-card')) { requestAnimationFrame(look); return; }
      const sections = [...document.querySelectorAll('.slot-section')];
      window.__firstFrame = {
        images: [...document.querySelectorAll('.shelf-thumb')].map((img) => img.getAttribute('src') || ''),
        filled: sections.filter((s) => s.querySelector('.slot-section-body').childElementCount > 0).map((s) => s.classList.contains('is-laid-out')),
        unfilled: sections.filter((s) => s.querySelector('.slot-section-body').childElementCount === 0).map((s) => s.classList.contains('is-laid-out')),
      };
    };
    requestAnimationFrame(look);
  };
  for (const viewport of [{ width: 1000, height: 620 }, { width: 680, height: 460 }]) {
    const { page, errors, close } = await openShop({ viewport, before: atFirstFrame });
    try {
      await page.waitForFunction(() => window.__firstFrame);
      const first = await page.evaluate(() => window.__firstFrame);
      assert.ok(first.images.length > 0, 'the first frame shows cards');
      assert.ok(first.images.every((src) => src.startsWith('data:image/gif')), `every image has the blank address (${first.images.filter((s) => !s.startsWith('data:image/gif')).length} without)`);
      assert.ok(first.filled.length > 0 && first.filled.every(Boolean), 'filled sections are laid out');
      assert.ok(first.unfilled.length > 0 && !first.unfilled.some(Boolean), 'sections left for later skip layout');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});
