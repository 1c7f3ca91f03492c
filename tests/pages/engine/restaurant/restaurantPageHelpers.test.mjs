// The restaurant card's pure parts: slot layout and hit tests, popup stacking, result and unlock texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  computeSlotLayout, hitSlot, isOnStove, dishGrid, INGREDIENT_GRIDS, remainingChipHints, nextOrderKeyHint, renderRestaurantFrame,
} from '../../../../frontend-dist/src/engine/restaurantArtRenderer.js';
import { stackPopup, resultView, gradeStrip, comboChip, timerText, unlockToast } from '../../../../frontend-dist/src/restaurant/texts.js';
import { createRestaurantSession, startRestaurantSession, selectIngredientBySlot } from '../../../../frontend-dist/src/engine/restaurantEngine.js';
import { RESTAURANT_DISHES } from '../../../../frontend-dist/src/engine/restaurantCatalog.js';
import { recolourFurPixels, SHEET_FUR } from '../../../../frontend-dist/src/engine/restaurantChefSprites.js';

test('slot layouts: gaps and margins by count, centred, top 91 and height 29; hits in card coordinates', () => {
  const table = [[8, 1, 20], [7, 2, 22], [6, 2, 26], [5, 3, 30], [4, 4, 38], [1, 4, 166], [12, 1, 20], [0, 4, 38]];
  for (const [n, gap, width] of table) {
    const l = computeSlotLayout(n);
    assert.equal(l.length, Math.min(8, Math.max(1, n || 4)), `n ${n}`);
    assert.equal(l[0].w, width, `n ${n} width`);
    if (l.length > 1) assert.equal(l[1].x - l[0].x - l[0].w, gap, `n ${n} gap`);
    const left = l[0].x;
    const right = 180 - (l.at(-1).x + l.at(-1).w);
    assert.ok(Math.abs(left - right) <= 1, `n ${n} centred`);
    assert.deepEqual([l[0].y, l[0].h], [91, 29]);
  }
  const four = computeSlotLayout(4);
  assert.equal(hitSlot(four, (four[2].x + 1) * 2.5, 95 * 2.5), 2);
  assert.equal(hitSlot(four, (four[2].x + 1) * 2.5, 90 * 2.5), -1);
  assert.deepEqual([isOnStove(56 * 2.5, 47 * 2.5), isOnStove(173.9 * 2.5, 87.9 * 2.5), isOnStove(174 * 2.5, 60 * 2.5)], [true, true, false]);
});

test('sprite grids: 10 × 10 ingredients, 14 × 12 dishes, every dish drawn from its own recipe colours', () => {
  for (const rows of Object.values(INGREDIENT_GRIDS)) assert.deepEqual([rows.length, ...new Set(rows.map((r) => r.length))], [10, 10]);
  const seen = new Set();
  for (const d of RESTAURANT_DISHES) {
    const g = dishGrid(d.id);
    assert.deepEqual([g.length, ...new Set(g.map((r) => r.length))], [12, 14], d.id);
    seen.add(g.join('|'));
  }
  assert.ok(seen.size >= 25, `${seen.size} distinct dish pictures`);
});

test('popups stack up 15 px per young neighbour, cycling every three, never above y 116', () => {
  const young = (x) => ({ x, age: 0.1 });
  assert.deepEqual(stackPopup([], 300, 150), { x: 300, y: 150 });
  assert.deepEqual(stackPopup([young(290), young(360)], 300, 150), { x: 300, y: 120 });
  assert.deepEqual(stackPopup([young(300), young(300), young(300)], 300, 150), { x: 300, y: 150 });
  assert.deepEqual(stackPopup([young(300), { x: 300, age: 0.5 }, young(400)], 300, 150), { x: 300, y: 135 });
  assert.deepEqual(stackPopup([young(300), young(300)], 300, 130), { x: 300, y: 116 });
});

test('result texts: cap reached, the next stage, endless after 20; strips, combo chips and timers', () => {
  const s = createRestaurantSession({ stageId: 20, rng: () => 0 });
  Object.assign(s, { phase: 'cleared', ordersServed: 10, starsEarned: 2, timeRemainingSec: 33.27, maxCombo: 6, gradeCounts: { perfect: 3, tasty: 0, pass: 5, burnt: 2 } });
  const capped = resultView({ kind: 'cleared', session: s, booking: { starsAwarded: 0 }, state: {} });
  assert.deepEqual([capped.title, capped.reward, capped.primary, capped.midValue, capped.strip],
    ['20 关全通！一代食神加冕', '今日饭馆过关星星已达 60✦ 上限', '挑战无尽夜市 →', '33.3s', 'S完美×3 · B合格×5 · C暗黑×2']);
  s.stageId = 12;
  const ch1 = resultView({ kind: 'cleared', session: s, booking: { starsAwarded: 23, baseStarGranted: 8, firstClearBonus: 5, achievementBonusStars: 10, unlockedEndlessNow: true }, state: {} });
  assert.deepEqual([ch1.title, ch1.primary, ch1.reward], ['第 1 章通关！解锁第 2 章与无尽夜市', '第 13 关 · 大师赛 →', '本关结算 +23✦（过关 +8✦ · 首通 +5✦ · 成就 +10✦）']);
  s.stageId = 4;
  assert.equal(resultView({ kind: 'cleared', session: s, booking: { starsAwarded: 4, baseStarGranted: 4 }, state: {} }).primary, '第 5 关 →');
  assert.equal(resultView({ kind: 'failed', session: s, booking: {}, state: {} }).title, '时间到，差一点点！');
  const e = createRestaurantSession({ endless: true });
  const endless = resultView({ kind: 'endless', session: e, booking: { isNewRecord: true, starsAwarded: 3 }, state: { endlessBestServed: 7 } });
  assert.deepEqual([endless.title, endless.midValue, endless.reward, endless.strip], ['新纪录！夜市大丰收', '7 单', '获得 +3✦ 商店星星', '暂无出餐']);
  assert.equal(gradeStrip({}), '暂无出餐');
  assert.deepEqual([comboChip(1).shown, comboChip(2).text, comboChip(3).text, comboChip(3).hot], [false, 'x2', '爆火 x3', true]);
  assert.equal(timerText({ practice: false, timeRemainingSec: 9.01 }), '10s');
  const toast = unlockToast({ newlyUnlockedShopMilestones: [], newlyUnlockedKitchenThemes: [], newlyUnlockedAchievements: ['a', 'b'], achievementBonusStars: 13 },
    { achievement: () => ({ name: '初次开火', stars: 5 }) });
  assert.deepEqual(toast, { text: '成就达成「初次开火」 等2项 +13✦', ms: 2800 });
});

test('fur recolouring touches only the sheet\'s fur and fur-shade pixels', () => {
  const [fur, shade] = SHEET_FUR.cat.map((h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16)));
  const data = new Uint8ClampedArray([...fur, 255, ...shade, 255, 1, 2, 3, 255, ...fur, 0]);
  recolourFurPixels(data, 'cat', '#ff8000');
  assert.deepEqual([...data], [255, 128, 0, 255, 184, 92, 0, 255, 1, 2, 3, 255, ...fur, 0]);
});

// A 2D context that records what is drawn: texts with their place, rectangles with their colour.
function recordingCanvas(width, height) {
  const ops = [];
  const ctx = {
    fillStyle: '#000', font: '10px sans-serif', textBaseline: 'alphabetic', globalAlpha: 1, imageSmoothingEnabled: true,
    fillRect(x, y, w, h) { ops.push({ kind: 'rect', x, y, w, h, style: ctx.fillStyle }); },
    fillText(text, x, y) { ops.push({ kind: 'text', text, x, y, font: ctx.font }); },
    measureText: (text) => ({ width: String(text).length * 6 }),
    drawImage() {}, setTransform() {}, save() {}, restore() {}, beginPath() {}, rect() {}, clip() {},
  };
  return { canvas: { width, height, getContext: () => ctx }, ops };
}

function drawFrame(session) {
  const out = recordingCanvas(450, 310);
  const buffer = recordingCanvas(180, 124);
  const fx = { wokShake: 0, wokToss: 0, wokFlash: 0, wrongSlot: -1, wrongSlotSec: 0, slotPress: [0, 0, 0, 0, 0, 0, 0, 0], particles: [], flying: [], popups: [], chefBounce: 0, chefMood: () => 'idle' };
  renderRestaurantFrame(out.canvas, buffer.canvas, { session, chefProfile: { skin: 'liquid_black' }, time: 1.3, fx, themeId: 'izakaya', titleLabel: '', layout: computeSlotLayout(session.availableIngredients.length) });
  return { texts: out.ops.filter((o) => o.kind === 'text'), buffer: buffer.ops.filter((o) => o.kind === 'rect') };
}

test('key hints: the keys of the recipe chips still to pick over them, and the next order\'s first key', () => {
  const s = createRestaurantSession({ stageId: 3, rng: () => 0.31 });
  const keyOf = (id) => s.availableIngredients.find((i) => i.id === id).binding.keyLabel;
  startRestaurantSession(s);
  const order = s.currentOrder;
  assert.ok(order.recipe.length >= 2 && s.nextOrder, 'a two-step recipe with an order after it');
  selectIngredientBySlot(s, s.availableIngredients.findIndex((i) => i.id === order.recipe[0]));
  const hints = remainingChipHints(s);
  assert.deepEqual(hints.map((h) => h.label), order.recipe.slice(1).map(keyOf), 'only the chips not yet picked');
  assert.deepEqual(hints.map((h) => [h.x, h.y]), order.recipe.slice(1).map((_, i) => [24 + ((i + 1) % 3) * 13, 15 + Math.floor((i + 1) / 3) * 12]));
  const { texts } = drawFrame(s);
  for (const h of hints) {
    assert.ok(texts.some((t) => t.text === h.label && Math.abs(t.x - ((h.x + 6) * 2.5 + 2.5)) < 0.01 && Math.abs(t.y - ((h.y + 6) * 2.5 + 2)) < 0.01), `${h.label} drawn over its chip`);
  }
  const nextKey = keyOf(s.nextOrder.recipe[0]);
  assert.equal(nextOrderKeyHint(s), nextKey);
  assert.ok(texts.some((t) => t.text === nextKey && t.x === 216.5 && t.y === 49), `the next order's first key ${nextKey} under 下一单`);
  s.phase = 'cooking';
  assert.deepEqual(remainingChipHints(s), [], 'no chip hints while cooking');
  s.nextOrder = null;
  assert.equal(nextOrderKeyHint(s), null, 'no hint on the last order');
});

test('endless: the next order\'s key is hidden while the dish is a wave\'s third, the last before the wave may change', () => {
  const s = createRestaurantSession({ endless: true, rng: () => 0.2 });
  startRestaurantSession(s);
  const table = [[0, 'ingredients', true], [1, 'ingredients', true], [2, 'ingredients', false], [3, 'serving', false], [3, 'ingredients', true], [5, 'cooking', false], [6, 'serving', false], [7, 'serving', true]];
  for (const [served, phase, shown] of table) {
    Object.assign(s, { ordersServed: served, phase });
    assert.equal(nextOrderKeyHint(s) !== null, shown, `${served} served, ${phase}`);
  }
});

test('the served plate slides away with sparkles when perfect and smoke when burnt; steam rises while cooking', () => {
  const s = createRestaurantSession({ stageId: 2, rng: () => 0.4 });
  startRestaurantSession(s);
  const plate = (rects) => rects.find((r) => r.style === '#fffdf7' && r.w === 16 && r.h === 2);
  Object.assign(s, { phase: 'serving', lastServedDish: s.currentOrder.dishId, lastServedGrade: 'perfect' });
  const xs = [0.1, 0.5, 0.9].map((p) => {
    s.servingProgress = p;
    return plate(drawFrame(s).buffer).x;
  });
  assert.ok(xs[0] < xs[1] && xs[1] < xs[2] && xs[2] > 170, `the plate slides right: ${xs}`);
  s.servingProgress = 0.3;
  const sparkles = drawFrame(s).buffer.filter((r) => r.style === '#ffd54a' || r.style === '#fff7d6');
  assert.ok(sparkles.length > 0, 'sparkles on a perfect dish');
  s.lastServedGrade = 'burnt';
  const burnt = drawFrame(s).buffer;
  assert.ok(burnt.some((r) => /^rgba\(90, 85, 78/.test(r.style)), 'smoke over a burnt dish');
  assert.ok(!burnt.some((r) => r.style === '#ffd54a'), 'no sparkles on a burnt dish');
  s.phase = 'ingredients';
  assert.equal(plate(drawFrame(s).buffer), undefined, 'no plate once the next order comes');
  const steam = (rects) => rects.filter((r) => /^rgba\(255, 255, 255, /.test(r.style) && r.y < 70 && r.x > 95 && r.x < 135);
  assert.equal(steam(drawFrame(s).buffer).length, 0, 'no steam over an empty wok');
  s.phase = 'cooking';
  assert.equal(steam(drawFrame(s).buffer).length, 4, 'steam rises while cooking');
});
