// The restaurant's fixed tables and the lookups, slot lists, endless waves and practice kitchens built on them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as C from '../../../../frontend-dist/src/engine/restaurantCatalog.js';

test('tables hold together: counts, recipes, pools and each dish\'s first stage', () => {
  assert.equal(C.RESTAURANT_INGREDIENTS.length, 10);
  assert.equal(C.RESTAURANT_DISHES.length, 30);
  assert.equal(C.RESTAURANT_STAGES.length, 20);
  for (const dish of C.RESTAURANT_DISHES) {
    for (const id of dish.recipe) assert.ok(C.getIngredientById(id), `${dish.id}: ${id}`);
    const first = C.RESTAURANT_STAGES.find((s) => s.dishPool.includes(dish.id));
    assert.equal(first.id, dish.firstStage, dish.id);
  }
  for (const stage of C.RESTAURANT_STAGES) {
    for (const id of stage.dishPool) {
      const dish = C.getDishById(id);
      for (const item of dish.recipe) assert.ok(stage.ingredientIds.includes(item), `stage ${stage.id} lacks ${item} for ${id}`);
    }
  }
  for (const set of C.RESTAURANT_ENDLESS_SETS) {
    for (const id of set.dishPool) for (const item of C.getDishById(id).recipe) assert.ok(set.ingredientIds.includes(item));
  }
  assert.deepEqual(C.SLOT_KEY_BINDINGS[7], { slotIndex: 7, keyLabel: 'K', keyCode: 'KeyK', digitCode: 'Digit8', numpadCode: 'Numpad8' });
  const s15 = C.getStageById(15);
  assert.deepEqual([s15.targetOrders, s15.timeLimitSec, s15.needleSpeed, s15.zoneDriftSpeed, s15.vipEvery, s15.vipTimeSec, s15.minHeatSteps, s15.baseStars], [9, 90, 1.44, 0.1, 4, 12, 3, 10]);
});

test('lookups answer their fallbacks for unknown ids', () => {
  const cases = [
    [C.getStageById(3.9).id, 3], [C.getStageById(21).id, 1], [C.getStageById('x').id, 1],
    [C.isValidStageId(20), true], [C.isValidStageId(2.5), false], [C.isValidStageId(0), false],
    [C.getDishById('constructor'), null], [C.getKitchenThemeById('night_market').id, 'izakaya'],
    [C.getDishGradeMeta('gold').id, 'pass'], [C.compareDishGrade('perfect', 'nope'), 4],
    [C.pickHigherDishGrade('tasty', 'tasty'), 'tasty'], [C.pickHigherDishGrade('nope', 'burnt'), 'burnt'],
    [C.pickHigherDishGrade('pass', 'perfect'), 'perfect'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('slot lists follow catalogue order, never the listing; keys map to slots below the count', () => {
  const ids = (src) => C.getStageIngredients(src).map((s) => s.id);
  assert.deepEqual(ids(['cheese', 'egg', 'bogus', 'egg', 'rice']), ['egg', 'rice', 'cheese']);
  assert.deepEqual(ids(3), ['egg', 'rice', 'veggie']);
  assert.deepEqual(ids(40).length, 8);
  assert.deepEqual(ids(null), ['egg', 'rice', 'veggie', 'tomato']);
  assert.deepEqual(ids({ ingredientIds: ['tomato', 'egg'] }), ['egg', 'tomato']);
  assert.deepEqual(C.getStageIngredients(['tomato', 'egg'])[1].binding.keyLabel, 'S');
  const table = [['KeyA', 8, 0], ['Digit4', 8, 3], ['Numpad8', 8, 7], ['KeyK', 4, -1], ['KeyL', 8, -1], ['KeyF', 4, 3]];
  for (const [code, count, slot] of table) assert.equal(C.resolveIngredientSlotFromKeyCode(code, count), slot, code);
});

test('endless waves: tier windows, drift from wave 4, VIP every 4th from wave 3 and every 3rd from wave 7', () => {
  const table = [
    // served, wave, drift>0, vipEvery, minSteps, maxSteps, serve bonus
    [0, 1, false, 0, 1, 1, 5], [5, 2, false, 0, 1, 2, 4.7], [6, 3, false, 4, 1, 2, 4.4],
    [9, 4, true, 4, 2, 3, 4], [18, 7, true, 3, 3, 4, 3.1], [90, 31, true, 3, 3, 4, 2.8],
  ];
  for (const [served, wave, drifts, vip, min, max, bonus] of table) {
    const w = C.getEndlessWaveConfig(served);
    assert.deepEqual([w.wave, w.zoneDriftSpeed > 0, w.vipEvery, w.minHeatSteps, w.maxHeatSteps, w.serveBonusSec], [wave, drifts, vip, min, max, bonus], `served ${served}`);
  }
  const w1 = C.getEndlessWaveConfig(-4);
  assert.equal(w1.wave, 1);
  assert.ok(w1.dishPool.every((id) => C.getDishById(id).tier <= 2));
  assert.equal(C.getEndlessWaveConfig(9).subtitle, '第 4 波 · 游火沸腾');
  assert.equal(C.getEndlessWaveConfig(3).subtitle, '第 2 波 · 越炒越旺');
  assert.equal(C.getEndlessWaveConfig(3).endlessSetId, 2);
  assert.equal(C.getEndlessWaveConfig(18).vipTimeSec, 10.5);
  assert.equal(C.getEndlessWaveConfig(90).needleSpeed, 1.68);
});

test('practice kitchens top up the recipe\'s ingredients in catalogue order and ease by tier', () => {
  const p = C.buildPracticeStageConfig('tamagoyaki');
  assert.deepEqual(p.ingredientIds, ['egg', 'rice', 'veggie', 'noodle']);
  assert.equal(p.name, '练手 · 厚蛋烧');
  assert.equal(p.timeLimitSec, 0);
  const big = C.buildPracticeStageConfig('supreme_wok_banquet');
  assert.equal(big.ingredientIds.length, 7);
  assert.deepEqual([big.needleSpeed, big.minHeatSteps, big.maxHeatSteps], [1.42, 4, 4]);
  assert.ok(Math.abs(big.goodZoneWidth - 0.242) < 1e-12);
  assert.equal(C.buildPracticeStageConfig('nope').practiceDishId, 'sunny_egg');
});
