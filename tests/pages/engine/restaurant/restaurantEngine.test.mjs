// The restaurant session on stepped time and a scripted random source: picks, locks, graces, serving,
// VIP orders, endless waves, practice and stage stars.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as E from '../../../../frontend-dist/src/engine/restaurantEngine.js';
import { getDishById } from '../../../../frontend-dist/src/engine/restaurantCatalog.js';

const zero = () => 0;
const step = (s, sec, rng = zero) => {
  const events = [];
  for (let t = 0; t < sec - 1e-9; t += 0.05) events.push(...E.stepRestaurantSession(s, Math.min(0.05, sec - t), rng));
  return events;
};
const addRecipe = (s) => s.currentOrder.recipe.map((id) => E.selectIngredientById(s, id, zero));
// Locks the heat with the needle placed at the given distance from the zone centre, past any grace.
const lockAt = (s, offset) => {
  while (s.heat.pendingNextStep || s.heat.lockHoldSec > 0) E.stepRestaurantSession(s, 0.05, zero);
  s.heat.needlePos = s.heat.zoneCenter + offset;
  return E.triggerFireStop(s, zero);
};
const cookPerfect = (s) => {
  addRecipe(s);
  let out;
  for (let i = 0; i < s.heat.totalSteps; i += 1) out = lockAt(s, 0);
  return out;
};
const serveAll = (s) => step(s, 0.45);

test('the first orders: dish A then B avoiding A; a one-order stage shows no next order', () => {
  const s = E.createRestaurantSession({ stageId: 1, rng: zero });
  assert.equal(s.phase, 'ready');
  assert.equal(s.currentOrder.dishId, 'sunny_egg');
  assert.equal(s.nextOrder.dishId, 'egg_rice');
  assert.deepEqual([s.heat.needlePos, s.heat.needleDir, s.orderSlideProgress], [0.06, 1, 1]);
  assert.deepEqual(s.availableIngredients.map((i) => i.id), ['egg', 'rice', 'veggie', 'tomato']);
  const one = E.createRestaurantSession({ stageId: 1, rng: zero });
  one.targetOrders = 1;
  cookPerfect(one);
  assert.deepEqual(serveAll(one).map((e) => e.type), ['stage_cleared']);
  const auto = E.createRestaurantSession({ stageId: 99, autoStart: true });
  assert.deepEqual([auto.phase, auto.stageId], ['ingredients', 1]);
});

test('ingredients: right ones advance, wrong ones cost a second, and time running out fails at once', () => {
  const s = E.createRestaurantSession({ stageId: 1, rng: zero });
  const wrong = E.selectIngredientById(s, 'tomato', zero);
  assert.deepEqual(wrong, { ok: false, action: 'ingredient_wrong', ingredientId: 'tomato', expectedId: 'egg' });
  assert.equal(s.phase, 'ingredients', 'a pick starts a ready session');
  assert.deepEqual([s.timeRemainingSec, s.mistakes, s.lastFeedback.text], [54, 1, '放错了 -1s']);
  assert.equal(E.selectIngredientById(s, 'egg', zero).action, 'ingredient_added');
  const enter = E.selectIngredientById(s, 'veggie', zero);
  assert.deepEqual([enter.action, enter.stepIndex, s.phase, s.lastFeedback.text], ['enter_cooking', 1, 'cooking', '按 Space 控火！']);
  assert.equal(s.score, 40);
  assert.equal(E.selectIngredientBySlot(s, 9, zero).action, 'noop');

  const late = E.createRestaurantSession({ stageId: 1, rng: zero, autoStart: true });
  late.timeRemainingSec = 0.5;
  assert.equal(E.selectIngredientById(late, 'rice', zero).action, 'timeout');
  assert.deepEqual([late.phase, late.timeRemainingSec], ['failed', 0]);

  const practice = E.createRestaurantSession({ practiceDishId: 'sunny_egg', rng: zero, autoStart: true });
  practice.timeRemainingSec = 0.5;
  assert.equal(E.selectIngredientById(practice, 'rice', zero).action, 'ingredient_wrong');
  assert.deepEqual([practice.phase, practice.lastFeedback.text, practice.mistakes], ['ingredients', '放错食材了', 1]);
});

test('heat locks: the start grace hides a miss, after it a miss costs 1.5 s and slows the needle', () => {
  const s = E.createRestaurantSession({ stageId: 1, rng: zero, autoStart: true });
  addRecipe(s);
  s.heat.needlePos = 0.95;
  assert.equal(E.triggerFireStop(s, zero).action, 'grace_noop');
  assert.equal(s.timeRemainingSec, 55);
  E.stepRestaurantSession(s, 0.1, zero);
  E.stepRestaurantSession(s, 0.07, zero);
  s.heat.needlePos = 0.95;
  const before = s.timeRemainingSec;
  assert.equal(E.triggerFireStop(s, zero).action, 'fire_miss');
  assert.ok(Math.abs(before - 1.5 - s.timeRemainingSec) < 1e-9);
  assert.deepEqual([s.heat.needleDir, s.heat.missRecoverSec, s.lastFeedback.text], [-1, 0.18, '火候偏了 -1.5s']);
  s.heat.needlePos = 0.95;
  assert.equal(E.triggerFireStop(s, zero).action, 'grace_noop', 'misses ignored during recovery');
  const pos = s.heat.needlePos;
  E.stepRestaurantSession(s, 0.05, zero);
  assert.ok(Math.abs(pos - s.heat.needlePos - s.heat.speed * 0.55 * 0.05) < 1e-9, 'needle at 55 %');
});

test('dish grades from mistakes and perfect steps', () => {
  const table = [
    [{ dishMistakes: 0, dishPerfectSteps: 3, totalHeatSteps: 3 }, 'perfect'],
    [{ dishMistakes: 0, dishPerfectSteps: 2, totalHeatSteps: 3 }, 'tasty'],
    [{ dishMistakes: 1, dishPerfectSteps: 3, totalHeatSteps: 3 }, 'pass'],
    [{ dishMistakes: 2, dishPerfectSteps: 0, totalHeatSteps: 1 }, 'burnt'],
  ];
  for (const [input, grade] of table) assert.equal(E.evaluateDishGrade(input), grade);
  const s = E.createRestaurantSession({ stageId: 12, rng: zero, autoStart: true });
  assert.equal(E.selectIngredientById(s, 'cheese', zero).action, 'noop', 'stage 12 has no cheese');
  assert.equal(s.mistakes, 0);
  E.selectIngredientById(s, 'egg', zero);
  addRecipe(s);
  const last = [lockAt(s, 0), lockAt(s, 0), lockAt(s, 0)].pop();
  assert.deepEqual([last.action, last.dishGrade], ['dish_cooked', 'pass']);
});

test('multi-step dishes: hit-stop between steps, the next step set up after it, odd steps run leftwards', () => {
  const s = E.createRestaurantSession({ stageId: 12, rng: zero, autoStart: true });
  addRecipe(s);
  const first = lockAt(s, s.heat.goodHalf * 0.9);
  assert.deepEqual([first.action, first.grade, first.completedStep, first.remainingSteps], ['fire_step_ok', 'good', 1, 2]);
  assert.equal(s.lastFeedback.text, '不错！再翻一次');
  assert.equal(E.triggerFireStop(s, zero).action, 'grace_noop', 'a press in the hold is ignored');
  const clock = s.timeRemainingSec;
  E.stepRestaurantSession(s, 0.05, zero);
  assert.equal(s.timeRemainingSec, clock, 'the timer waits while the needle is held');
  E.stepRestaurantSession(s, 0.05, zero);
  assert.deepEqual([s.heat.needlePos, s.heat.needleDir, s.heat.zoneDriftDir, s.heat.startGraceSec], [0.94, -1, 1, 0.08]);
  lockAt(s, 0);
  const out = lockAt(s, 0);
  assert.deepEqual([out.dishGrade, out.combo, s.phase], ['tasty', 1, 'serving']);
});

test('a perfect VIP dish at combo 4 scores (100 + 15 × 5) × 1.35, doubled: 472', () => {
  const s = E.createRestaurantSession({ stageId: 15, rng: zero, autoStart: true });
  s.combo = 4;
  s.currentOrder.isVip = true;
  s.currentOrder.vipRemainingSec = 5;
  s.score = 0;
  const out = cookPerfect(s);
  const steps = s.heat.totalSteps;
  assert.equal(out.vipCleared, true);
  assert.equal(s.score, 20 * s.currentOrder.recipe.length + 60 * steps + 472);
  assert.equal(s.lastFeedback.text, 'VIP双倍 · 神级完美！');
  assert.equal(s.vipOrdersCleared, 1);
});

test('VIP orders: every n-th order from the second; their own timer expires them into plain orders', () => {
  const s = E.createRestaurantSession({ stageId: 17, rng: zero, autoStart: true });
  assert.equal(s.currentOrder.isVip, false);
  while (s.orderSeq < 3) { cookPerfect(s); serveAll(s); }
  assert.equal(s.currentOrder.sequence, 3);
  assert.deepEqual([s.currentOrder.isVip, s.currentOrder.vipRemainingSec], [true, 11]);
  const events = step(s, 11.05);
  assert.ok(events.some((e) => e.type === 'vip_expired'));
  assert.equal(s.currentOrder.isVip, false);
});

test('serving: presses in the last 0.28 s are buffered and applied when they start the new recipe', () => {
  const s = E.createRestaurantSession({ stageId: 1, rng: zero, autoStart: true });
  cookPerfect(s);
  const nextFirst = s.nextOrder.recipe[0];
  const slot = s.availableIngredients.findIndex((i) => i.id === nextFirst);
  assert.equal(E.selectIngredientBySlot(s, slot, zero).action, 'noop', 'too early in serving');
  E.stepRestaurantSession(s, 0.1, zero);
  E.stepRestaurantSession(s, 0.05, zero);
  assert.equal(E.selectIngredientBySlot(s, slot, zero).action, 'buffered');
  const events = step(s, 0.3);
  const next = events.find((e) => e.type === 'next_order');
  assert.equal(next.bufferedSlotIndex, slot);
  assert.equal(next.bufferedResult.action, 'ingredient_added');
  assert.equal(s.ingredientCursor, 1);
  assert.equal(s.orderSlideProgress, 0, 'the new order slides in');
});

test('stage stars at the time ratio and mistakes; clearing stage 1 reports ★★★', () => {
  const s = E.createRestaurantSession({ stageId: 1, rng: zero, autoStart: true });
  const table = [[23, 1, 3], [23, 2, 2], [14, 0, 2], [13, 0, 1], [30, 4, 1]];
  s.ordersServed = 4;
  for (const [left, mistakes, stars] of table) {
    Object.assign(s, { timeRemainingSec: left, mistakes });
    assert.equal(E.evaluateStageStars(s), stars, `${left}s ${mistakes}`);
  }
  const run = E.createRestaurantSession({ stageId: 1, rng: zero, autoStart: true });
  const types = [];
  for (let i = 0; i < 4; i += 1) { cookPerfect(run); types.push(...serveAll(run).map((e) => e.type)); }
  assert.deepEqual(types, ['next_order', 'next_order', 'next_order', 'stage_cleared']);
  assert.deepEqual([run.phase, run.starsEarned, run.lastFeedback.text], ['cleared', 3, '通关！★★★']);
  assert.equal(E.evaluateStageStars(E.createRestaurantSession({ endless: true })), 0);
});

test('endless: waves change the slots and the pool, serve bonuses refill the clock up to 60 s, the end is 夜市打烊！', () => {
  const s = E.createRestaurantSession({ endless: true, rng: zero, autoStart: true });
  assert.deepEqual([s.mode, s.stageId, s.timeRemainingSec, s.targetOrders], ['endless', 0, 45, Infinity]);
  const waves = [];
  for (let i = 0; i < 9; i += 1) {
    cookPerfect(s);
    waves.push(...serveAll(s).filter((e) => e.waveChanged).map(() => s.stage.wave));
  }
  assert.deepEqual(waves, [2, 3, 4]);
  assert.ok(s.stage.zoneDriftSpeed > 0);
  assert.ok(s.currentOrder.heatSteps >= 2);
  assert.ok(s.timeRemainingSec <= 60);
  s.timeRemainingSec = 40;
  cookPerfect(s);
  assert.ok(Math.abs(s.timeRemainingSec - Math.min(60, 40 + 1.5 * s.heat.totalSteps + 4 + 1.5)) < 1e-9, 'wave 4 bonus 4 s + 1.5 s');
  serveAll(s);
  s.timeRemainingSec = 0.04;
  const events = step(s, 0.05);
  assert.deepEqual(events.map((e) => e.type), ['stage_failed']);
  assert.equal(s.lastFeedback.text, '夜市打烊！');
});

test('practice has no clock and runs forever; resume grace slows the needle and stops the clock while cooking', () => {
  const p = E.createRestaurantSession({ practiceDishId: 'supreme_wok_banquet', rng: zero, autoStart: true });
  assert.deepEqual([p.mode, p.stageId, p.timeLimitSec, p.currentOrder.heatSteps], ['practice', -1, 0, 4]);
  step(p, 3);
  assert.equal(p.phase, 'ingredients');
  for (let i = 0; i < 3; i += 1) { cookPerfect(p); serveAll(p); }
  assert.deepEqual([p.ordersServed, p.currentOrder.dishId, p.phase], [3, 'supreme_wok_banquet', 'ingredients']);

  const s = E.createRestaurantSession({ stageId: 1, rng: zero, autoStart: true });
  assert.equal(E.armResumeGrace(s), false, 'only while cooking');
  addRecipe(s);
  step(s, 0.2);
  assert.equal(E.armResumeGrace(s, 0), false);
  assert.equal(E.armResumeGrace(s, 9), true);
  assert.equal(s.heat.resumeGraceSec, 1.5);
  const clock = s.timeRemainingSec;
  const pos = s.heat.needlePos;
  E.stepRestaurantSession(s, 0.05, zero);
  assert.equal(s.timeRemainingSec, clock);
  assert.ok(Math.abs(Math.abs(s.heat.needlePos - pos) - s.heat.speed * 0.35 * 0.05) < 1e-9);
  assert.equal(getDishById('supreme_wok_banquet').heatSteps, 4);
});
