// The shop window's page logic without a page: sections, card facts and badges, milestone labels, effective
// ids, the two render signatures, the thumbnail queue's frame budget and the liquid thumb's springs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as M from '../../../frontend-dist/src/shop/shelfModel.js';
import { createThumbnailQueue } from '../../../frontend-dist/src/shop/thumbnailQueue.js';
import { createSprings, stepSprings, shapeFactors } from '../../../frontend-dist/src/shop/liquidThumb.js';
import { formatCheckoutStyleMeta } from '../../../frontend-dist/src/shop/checkoutModalController.js';
import { productSiteBase, bubblePreviewScale } from '../../../frontend-dist/src/shop/styleSections.js';
import { rodStats } from '../../../frontend-dist/src/shop/rodSpotlightController.js';
import { sanitizeShopState } from '../../../frontend-dist/src/engine/shopEconomy.js';
import { getFishingRodById } from '../../../frontend-dist/src/engine/fishingCatalog.js';
import { getShopAccessoryById, getAccessoryMetaById } from '../../../frontend-dist/src/engine/shopCatalog.js';

const DEC_28 = new Date(2026, 11, 28, 15).getTime();
const JAN_5 = new Date(2027, 0, 5).getTime();
const view = (shop, extra = {}) => ({
  shop: sanitizeShopState(shop), species: 'cat', scene: 'normal', desktopSpecies: 'cat', headphoneMode: 'always', now: DEC_28,
  tryOnActive: false, tryOnMode: false, draft: { slots: {} }, discovered: 7, ...extra,
});

test('sections: the seasonal one only in its season, slots without its items, counts by kind', () => {
  const shop = sanitizeShopState({ unlockedIds: ['rod_ocean', 'kb_xmas_holiday'] });
  const live = M.buildSections('spider', DEC_28, shop, { customKeyboards: [{ id: 'custom_kb:a' }] });
  assert.deepEqual(live.map((s) => s.id), ['limited', 'head', 'face', 'body', 'wings', 'mouse', 'keyboard', 'bubble', 'rod']);
  const limited = live[0];
  assert.deepEqual([limited.label, limited.title, limited.remainingText, limited.deadlineLabel], ['圣诞限定', '2026 圣诞限定', '剩 4 天', '12/31 23:59 下架']);
  assert.deepEqual(limited.items.slice(0, 2).map((i) => i.id), ['xmas_spider_tree', 'xmas_spider_socks'], 'own seasonal rows first');
  assert.deepEqual(limited.items.slice(2).map((i) => i.slot), ['head', 'head', 'head', 'head', 'head', 'wings', 'mouse'], 'then by slot');
  assert.equal(live[1].items.some((i) => i.seasonId), false, 'seasonal items are not repeated under 头饰');
  assert.deepEqual(M.sectionCount(live.find((s) => s.id === 'keyboard'), shop, null, [{ id: 'custom_kb:a' }]), { head: 6, nav: '3/6' });
  assert.deepEqual(M.sectionCount(live.find((s) => s.id === 'rod'), shop, null), { head: 5, nav: '2/5' });
  const head = live.find((s) => s.id === 'head');
  assert.equal(M.sectionCount(head, shop).head, M.shelfEntries(head).length, 'collections count once');
  const after = M.buildSections('spider', JAN_5, shop);
  assert.equal(after[0].id, 'head', 'no seasonal section after the season');
  assert.ok(after.find((s) => s.id === 'keyboard').items.some((t) => t.id === 'kb_xmas_holiday'), 'an owned seasonal keyboard stays');
  const entries = M.shelfEntries(M.buildSections('cat', DEC_28, sanitizeShopState({})).find((s) => s.id === 'body'));
  const bowties = entries.filter((e) => e.type === 'collection');
  assert.equal(bowties.length, 1, 'the four cat bow ties are one collection card');
  assert.equal(bowties[0].members.length, 4);
  assert.equal(entries.indexOf(bowties[0]), entries.findIndex((e) => e.type === 'item' && e.item.id === 'clown_collar') + 1, 'where its first member stands');
});

test('accessory cards: badges, classes, kinds and the worn test', () => {
  const shop = {
    stars: 10, unlockedIds: ['star_clip', 'xmas_santa_hat', 'mouse_bone'],
    equippedBySpecies: { cat: { head: 'star_clip', mouse: 'mouse_bone' } },
  };
  const facts = (id, extra) => M.accessoryCardFacts(getAccessoryMetaById(id, 'cat'), view(shop, extra));
  const rows = [
    ['star_clip', {}, '头饰佩戴中', 'is-equipped'],
    ['star_clip', { headphoneMode: 'off' }, '已拥有', 'is-owned'],
    ['mouse_bone', { headphoneMode: 'off' }, '使用中', 'is-equipped'],
    ['star_clip', { headphoneMode: 'off', desktopSpecies: 'frog' }, '头饰佩戴中', 'is-equipped'],
    ['classic', {}, '自带', 'is-owned'],
    ['xmas_santa_hat', { now: JAN_5 }, '绝版已藏', 'is-retired'],
    ['xmas_tree_hat', {}, '✦ 100', 'is-limited-price'],
    ['ocean_goggles', {}, '图鉴 20 种', 'is-milestone'],
    ['rhythm_beat_wings', {}, '音浪 8S/5FC', 'is-milestone'],
    ['painter_beret', {}, '✦ 150', 'is-price'],
    ['painter_beret', { tryOnActive: true, draft: { slots: { head: { accessoryId: 'painter_beret', color: '#ff0000' } } } }, '试穿中', 'is-trying-on'],
  ];
  for (const [id, extra, text, cls] of rows) {
    const f = facts(id, extra);
    assert.deepEqual([f.badgeText, f.badgeClass], [text, cls], `${id} ${JSON.stringify(extra)}`);
  }
  assert.equal(facts('painter_beret', { tryOnActive: true, draft: { slots: { head: { accessoryId: 'painter_beret', color: '#ff0000' } } } }).color, '#ff0000', 'a draft colour');
  assert.equal(facts('xmas_santa_hat', { now: JAN_5 }).subTag, '头饰 · 2026 圣诞绝版');
  assert.equal(facts('xmas_tree_hat').limitedActive, true);
  assert.equal(facts('glasses').subTag, '头饰 · 经典自带');
  assert.deepEqual([facts('star_clip', { tryOnMode: true }).quickText, facts('star_clip').quickText], ['精调', '试穿']);
  assert.equal(facts('star_clip').quickTitle, '一键在桌面桌宠身上试穿「伴星发卡」');
  const labels = M.milestoneLabels(getShopAccessoryById('ocean_tide_wings'), 42);
  assert.deepEqual([labels.lockedPill, labels.cta], ['钓鱼图鉴收集满 100 种自动解锁（当前 42/100）', '前往水族馆收集（42/100）']);
  assert.equal(M.milestoneLabels(getShopAccessoryById('chef_apron_coat')).ownedPill, '小馆 20 关已解锁 · 永久珍藏');
});

test('collection cards: the representative by priority, badges and sub-tags', () => {
  const members = (group) => M.shelfEntries(M.buildSections('cat', DEC_28, sanitizeShopState({})).find((s) => s.items.some((i) => i.collectionGroup === group)))
    .find((e) => e.type === 'collection' && e.meta.id === group);
  const hoods = members('animal_plush_hood');
  const facts = (shop, extra) => M.collectionCardFacts(hoods.meta, hoods.members, view(shop, extra));
  const none = facts({});
  assert.deepEqual([none.representative.id, none.badgeText, none.badgeClass, none.subTag], ['plush_hood_bear', '✦ 200/款', 'is-price', '头饰 · 6 款 · 3 种材质']);
  const two = facts({ unlockedIds: ['plush_hood_frog', 'plush_hood_dog'] });
  assert.deepEqual([two.representative.id, two.badgeText], ['plush_hood_frog', '已集 2/6']);
  const worn = facts({ unlockedIds: ['plush_hood_frog', 'plush_hood_dog'], equippedBySpecies: { cat: { head: 'plush_hood_dog' } } });
  assert.deepEqual([worn.representative.id, worn.badgeText], ['plush_hood_dog', '已戴 · 小狗']);
  const trying = facts({ unlockedIds: ['plush_hood_dog'], equippedBySpecies: { cat: { head: 'plush_hood_dog' } } },
    { tryOnActive: true, draft: { slots: { head: { accessoryId: 'plush_hood_panda', material: 'fur' } } } });
  assert.deepEqual([trying.representative.id, trying.badgeText, trying.material], ['plush_hood_panda', '试穿 · 熊猫', 'fur']);
  const ear = members('ear_out_hood');
  assert.equal(M.collectionCardFacts(ear.meta, ear.members, view({})).subTag, '头饰 · 3 款露耳造型');
});

test('effective keyboard, bubble and rod', () => {
  const shop = sanitizeShopState({ unlockedIds: ['rod_golden'], equippedKeyboardId: 'custom_kb:gone', equippedBubbleId: 'bubble_rhythm_beat' });
  assert.equal(M.effectiveKeyboardId(shop, []), 'kb_default', 'a custom keyboard the registry no longer holds');
  assert.equal(M.effectiveKeyboardId(shop, [{ id: 'custom_kb:gone' }]), 'custom_kb:gone');
  assert.equal(M.effectiveBubbleId(shop), 'bubble_default', 'an unowned bubble');
  assert.equal(M.effectiveRodId(shop, { equippedRodId: 'rod_golden' }), 'rod_golden');
  assert.equal(M.effectiveRodId(shop, { equippedRodId: 'rod_prismatic' }), 'rod_bamboo', 'an unowned rod');
  assert.equal(M.effectiveRodId(shop, null), 'rod_bamboo');
});

test('signatures: what changes the structure, the state, or neither', () => {
  const base = { ...view({ unlockedIds: ['star_clip'] }), fishing: {}, collapsed: new Set(), customKeyboards: [], config: { headphoneMode: 'always' } };
  const s0 = M.structureSignature(base);
  const t0 = M.stateSignature(base);
  const colored = { ...base, shop: sanitizeShopState({ unlockedIds: ['star_clip'], accessoryColors: { 'cat:star_clip': '#112233' } }) };
  assert.equal(M.structureSignature(colored), s0, 'a colour keeps the structure');
  assert.notEqual(M.stateSignature(colored), t0, 'and changes the state');
  const otherSpecies = { ...base, shop: sanitizeShopState({ unlockedIds: ['star_clip'], accessoryColors: { 'frog:star_clip': '#112233' } }) };
  assert.equal(M.stateSignature(otherSpecies), t0, 'another species\' colour changes nothing here');
  assert.notEqual(M.structureSignature({ ...base, shop: sanitizeShopState({ unlockedIds: ['star_clip', 'cool_shades'] }) }), s0, 'a new item');
  assert.notEqual(M.structureSignature({ ...base, collapsed: new Set(['face']) }), s0, 'a collapsed section');
  assert.notEqual(M.structureSignature({ ...base, customKeyboards: [{ id: 'custom_kb:a', revision: 2 }] }), s0, 'a custom keyboard');
  assert.notEqual(M.structureSignature({ ...base, now: new Date(2026, 11, 31, 10).getTime() }), s0, 'the season probe\'s text');
  assert.notEqual(M.structureSignature({ ...base, now: JAN_5 }), s0, 'the season ending');
  assert.equal(M.structureSignature({ ...base, now: DEC_28 + 60000 }), s0, 'a minute later, the same');
  assert.notEqual(M.stateSignature({ ...base, config: { headphoneMode: 'off' } }), t0, 'the display switch');
  assert.notEqual(M.stateSignature({ ...base, tryOnMode: true }), t0, 'try-on mode');
  assert.equal(M.tryOnKey(true, { slots: { face: { accessoryId: null }, head: { accessoryId: 'a', color: '#fff000', scale: 1.1 } } }),
    '1:head=a:#fff000:1.1:,face=none:::,,,');
});

test('small texts: thumbnail keys, style lines, the site setting, bubble preview sizes, rod stats', () => {
  assert.equal(M.thumbKey('cat', 'star_clip', '#AABBCC', null), 'cat|star_clip|#aabbcc|default');
  assert.equal(M.thumbKey('cat', 'plush_hood_bear', 'default', 'fur'), 'cat|plush_hood_bear|default|fur');
  assert.equal(M.groupedNumber(1234567), '1,234,567');
  const labels = { getSlotLabel: M.slotLabel, resolveColorLabel: (c) => (c === '#6fa382' ? '鼠尾草绿' : c.toUpperCase()) };
  assert.equal(formatCheckoutStyleMeta({ slot: 'head', id: 'plush_hood_bear', color: '#6fa382', scale: 1.25, material: 'lambswool' }, labels),
    '头饰 · 配色 鼠尾草绿 · 大小 125% · 材质 羊羔绒');
  assert.equal(formatCheckoutStyleMeta({ slot: 'face', id: 'cool_shades', color: 'default', scale: 1.004, material: 'classic' }, labels), '面饰');
  const sites = [
    [undefined, 'https://pawvella.app'], ['https://kb.example.org/', 'https://kb.example.org'], ['https://kb.example.org/base/', 'https://kb.example.org/base'],
    ['http://kb.example.org', 'https://pawvella.app'], ['javascript:alert(1)', 'https://pawvella.app'], ['https://u:p@x.org', 'https://pawvella.app'],
    ['https://x.org/?q=1', 'https://pawvella.app'], ['not a url', 'https://pawvella.app'],
  ];
  for (const [value, want] of sites) assert.equal(productSiteBase({ productSiteUrl: value }), want, `site ${value}`);
  assert.deepEqual([bubblePreviewScale(null), bubblePreviewScale(0.5), bubblePreviewScale(1.5), bubblePreviewScale(1.04)], ['1.000', '0.550', '1.220', '1.040']);
  const plain = rodStats(getFishingRodById('rod_golden'), null);
  assert.deepEqual(plain.rows.map((r) => [r.label, r.value, r.add]), [
    ['深水 / 黄金传说', '8% / 14%', ''], ['手动 / 黄金异色', '6% / 9%', ''], ['巨无霸权重加成', '+13%', ''], ['拉竿安全甜区', '+4.5%', ''],
  ]);
  const upgraded = rodStats(getFishingRodById('rod_prismatic'), { upgrades: { shiny_charm: 2, deep_lure: 10, steady_grip: 1, giant_hook: 0 } });
  assert.equal(upgraded.total, 13);
  assert.equal(upgraded.rows[0].add, ' (+工坊 Lv.10)');
  assert.ok(upgraded.rows.some((r) => r.label === '未收录异色倾向'), 'the prismatic rod\'s bias row');
  for (const r of upgraded.rows) assert.ok(r.ratio > 0 && r.ratio <= 1, `${r.label} ratio in range`);
});

// A fake image: a key in its dataset and a src.
const img = () => ({ dataset: {}, attrs: {}, live: true, getAttribute(k) { return this.attrs[k] ?? null; }, setAttribute(k, v) { this.attrs[k] = v; } });

test('thumbnail queue: three renders a frame at most, the 8 ms budget, generations and the page cache', () => {
  let clock = 0;
  const frames = [];
  const rendered = [];
  const q = createThumbnailQueue({
    render: (species, id) => { rendered.push(id); clock += 2; return id === 'broken' ? '' : `data:${id}`; },
    requestFrame: (fn) => { frames.push(fn); return frames.length; }, cancelFrame: () => { frames.length = 0; }, now: () => clock,
    isLive: (i) => i.live, cacheLimit: 4,
  });
  const ask = (i, id) => q.request(i, { species: 'cat', id, color: 'default', material: null, key: `cat|${id}` });
  const imgs = Array.from({ length: 7 }, img);
  imgs.forEach((i, n) => ask(i, `item${n}`));
  assert.equal(imgs[0].getAttribute('src').startsWith('data:image/gif'), true, 'a placeholder first');
  assert.equal(frames.length, 1, 'one frame asked for');
  frames.shift()();
  assert.deepEqual(rendered, ['item0', 'item1', 'item2'], 'three in the first frame');
  assert.equal(imgs[0].getAttribute('src'), 'data:item0');
  let slowClock = 0;
  const slowFrames = [];
  const slow = createThumbnailQueue({
    render: () => { slowClock += 9; return 'data:x'; }, requestFrame: (fn) => { slowFrames.push(fn); return slowFrames.length; },
    cancelFrame: () => {}, now: () => slowClock, isLive: () => true,
  });
  for (let n = 0; n < 3; n += 1) slow.request(img(), { species: 'cat', id: `s${n}`, key: `k${n}` });
  slowFrames.shift()();
  assert.equal(slow.stats.renders, 1, 'one slow render spends the 8 ms budget');
  slowFrames.shift()();
  assert.equal(slow.stats.renders, 2, 'the rest goes to the next frames');
  imgs[3].live = false;
  imgs[4].dataset.shelfThumbKey = 'changed';
  frames.shift()();
  assert.deepEqual(rendered.slice(3), ['item5', 'item6'], 'gone and re-keyed images are dropped');
  const again = img();
  ask(again, 'item6');
  assert.equal(again.getAttribute('src'), 'data:item6', 'a cached key shows at once');
  assert.ok(q.cacheSize <= 4, 'the cache keeps its limit');
  ask(img(), 'item9');
  assert.equal(q.reset(), true, 'a rebuild reports pending work');
  assert.equal(q.pending, 0);
  assert.equal(q.reset(), false, 'and nothing after');
});

test('liquid thumb springs: the leading edge moves first, all settle, the shape stretches', () => {
  const s = createSprings({ left: 0, right: 60 });
  const target = { left: 120, right: 180 };
  stepSprings(s, target, 1, 16);
  assert.ok(s.right.x - 60 > s.left.x - 0, 'moving right, the right edge leads');
  let done = false;
  let frames = 0;
  while (!done && frames < 400) {
    done = stepSprings(s, target, 1, 16);
    frames += 1;
  }
  assert.ok(done && frames < 200, `settled in ${frames} frames`);
  assert.ok(Math.abs(s.left.x - 120) < 0.18 && Math.abs(s.right.x - 180) < 0.18);
  const stretched = shapeFactors({ left: { x: 0 }, right: { x: 120 }, drop: { x: 70 } }, 60);
  assert.deepEqual([stretched.stretch, stretched.bridge, stretched.cap], [1, 0.85, 0.955]);
  assert.ok(Math.abs(stretched.drop - (0.56 + 0.015 * 10)) < 1e-9, 'the droplet grows with its distance from the middle');
  assert.equal(shapeFactors({ left: { x: 0 }, right: { x: 120 }, drop: { x: 119 } }, 60).drop, 0.96, 'up to 0.96');
  const huge = stepSprings(createSprings({ left: 0, right: 10 }), { left: 0, right: 10 }, -1, 500);
  assert.equal(huge, true, 'a long frame is clamped and a span at rest stays at rest');
});
