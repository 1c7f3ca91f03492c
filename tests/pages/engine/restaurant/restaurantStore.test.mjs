// The restaurant record on the page side: sanitising, the merge against the shared progress cases, the
// preference setters, and the bookings of dishes, stage clears and endless runs with their stars.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as S from '../../../../frontend-dist/src/engine/restaurantStore.js';
import * as A from '../../../../frontend-dist/src/engine/restaurantAchievements.js';

const fixtures = JSON.parse(readFileSync(new URL('../../../fixtures/progress/restaurant.json', import.meta.url), 'utf8')).cases;
const KEYS = Object.keys(S.createDefaultRestaurantState());
const NOW = new Date(2025, 3, 2, 12, 0).getTime();
const TODAY = '2025-04-02';
const cleared = (ids, stars = 1) => Object.fromEntries(ids.map((id) => [String(id), { stageId: id, bestStars: stars, clears: 1 }]));
const range = (a, b) => Array.from({ length: b - a + 1 }, (_, i) => a + i);

// What the page answers for each shared case; where a catalogue id makes the case comparable, the field rules
// are held to the native answer.
const PAGE_CHECKS = {
  'no local copy: the cloud record merged with itself is normalised': (out, c) => {
    assert.deepEqual(out.stageRecords, c.expect.stageRecords, 'stage rules agree');
    assert.deepEqual(Object.keys(out.dishRecords), [], 'miso_soup and ramen are not catalogue dishes');
    assert.equal(out.lastSelectedStage, 4, 'a stage 0 counts as the highest unlocked stage');
    assert.deepEqual(out.unlockedAchievements, ['rest_first_clear'], 're-evaluated, unknown ids dropped');
    assert.equal(out.equippedTitleId, null);
    assert.deepEqual([out.dailyStarsEarned, out.highestUnlockedStage, out.updatedAt], [60, 4, 50]);
  },
  'local newer: preferences from the local side; stage spellings and times': (out, c) => {
    assert.deepEqual(out.stageRecords, c.expect.stageRecords);
    assert.equal(out.version, 3);
    assert.equal(out.lastSelectedStage, c.expect.lastSelectedStage);
    assert.equal(out.selectedKitchenTheme, 'izakaya', 'the local choice was never unlocked on its side');
    assert.equal(out.equippedTitleId, null, 'the newer side has none');
  },
  'tie: the non-default theme, the smaller title and the larger stage; twelve clears unlock the teahouse': (out, c) => {
    assert.equal(out.lastSelectedStage, 13);
    assert.deepEqual(out.unlockedKitchenThemes, ['izakaya', 'sakura_teahouse']);
    assert.equal(out.endlessUnlocked, true);
    assert.equal(out.equippedTitleId, null, 'zeta_chef and alpha_chef are not catalogue titles');
    assert.deepEqual(out.unlockedAchievements, ['rest_chapter1_clear', 'rest_clear_6', 'rest_first_clear']);
    assert.equal(out.highestUnlockedStage, c.expect.highestUnlockedStage);
  },
  'seventy dish keys: the first sixty-four in byte order are kept': (out) => {
    assert.deepEqual(out.dishRecords, {});
  },
  'a dish on both sides: larger counts, largest total, best grade, earliest times': (_out, c) => {
    const rename = (side) => ({ ...side, dishRecords: { chashu_ramen: side.dishRecords.ramen } });
    const out = S.reconcileRestaurantStates(rename(c.args.local), rename(c.args.cloud));
    assert.deepEqual(out.dishRecords.chashu_ramen, { ...c.expect.dishRecords.ramen, dishId: 'chashu_ramen' });
  },
  'forty-five stage stars unlock the palace': (out, c) => {
    assert.deepEqual(out.unlockedKitchenThemes, c.expect.unlockedKitchenThemes);
    assert.ok(out.unlockedAchievements.includes('rest_stars_45'));
  },
};

test('the shared progress cases, as the page rule answers them', () => {
  const pageCases = fixtures.filter((c) => c.pageRule);
  assert.ok(pageCases.length >= 6);
  for (const c of pageCases) {
    const out = S.reconcileRestaurantStates(c.args.local, c.args.cloud);
    assert.deepEqual(Object.keys(out), KEYS, `${c.name}: the 22 keys in order`);
    const check = PAGE_CHECKS[c.name];
    assert.ok(check, `no page check for "${c.name}"`);
    check(out, c);
  }
});

test('sanitising: stage keys, dish grades, unlocks, dates and forbidden keys', () => {
  const out = S.sanitizeRestaurantState({
    stageRecords: JSON.parse('{"__proto__": {"clears": 1}, "21": {"clears": 1}, "0": {"clears": 1}, "3": {"bestStars": 5, "bestRemainingSec": 812.26}, "7": 4}'),
    dishRecords: {
      sunny_egg: { gradeCounts: { burnt: 2 } },
      egg_rice: { bestGrade: 'gold', gradeCounts: { tasty: '3' }, totalServed: 1 },
      constructor: { totalServed: 3 },
    },
    lastSelectedStage: 9, unlockedKitchenThemes: ['imperial_palace', 'nope', 'imperial_palace'],
    selectedKitchenTheme: 'sakura_teahouse', unlockedAchievements: ['rest_burnt_3', 'x', 'rest_burnt_3'],
    equippedTitleId: 'title_wok_hei', dailyStarDate: '2025-4-01', dailyStarsEarned: 9, totalDishesServed: -4, updatedAt: '12',
  });
  assert.deepEqual(Object.keys(out.stageRecords), ['3']);
  assert.deepEqual(out.stageRecords[3], { stageId: 3, bestStars: 3, clears: 1, bestRemainingSec: 600, bestScore: 0,
    firstClearClaimed: true, threeStarClaimed: true, firstClearedAt: 0, bestAt: 0 });
  assert.equal(Object.getPrototypeOf(out.stageRecords), Object.prototype);
  assert.deepEqual([out.highestUnlockedStage, out.lastSelectedStage, out.endlessUnlocked], [4, 4, false]);
  assert.deepEqual(Object.keys(out.dishRecords), ['sunny_egg', 'egg_rice']);
  assert.equal(out.dishRecords.sunny_egg.bestGrade, 'pass', 'burnt servings alone leave the default');
  assert.deepEqual([out.dishRecords.egg_rice.bestGrade, out.dishRecords.egg_rice.totalServed], ['tasty', 3]);
  assert.deepEqual(out.unlockedKitchenThemes, ['izakaya', 'imperial_palace']);
  assert.equal(out.selectedKitchenTheme, 'izakaya');
  assert.deepEqual(out.unlockedAchievements, ['rest_burnt_3']);
  assert.equal(out.equippedTitleId, 'title_wok_hei');
  assert.deepEqual([out.dailyStarDate, out.dailyStarsEarned, out.totalDishesServed, out.updatedAt], ['', 0, 0, 12]);
  assert.deepEqual(S.sanitizeRestaurantState([1]), S.createDefaultRestaurantState());
  assert.equal(S.sanitizeRestaurantState({ stageRecords: cleared([12]) }).endlessUnlocked, true);
});

test('merging keeps the earliest first clear, the later daily date and the newer side\'s choices', () => {
  const local = { updatedAt: 200, stageRecords: { 1: { bestStars: 2, clears: 0, firstClearedAt: 0 } }, dailyStarDate: '2025-04-01', dailyStarsEarned: 50, lastSelectedStage: 1 };
  const cloud = { updatedAt: 100, stageRecords: { 1: { bestStars: 1, clears: 3, firstClearedAt: 1000 } }, dailyStarDate: '2025-04-02', dailyStarsEarned: 4, lastSelectedStage: 2, equippedTitleId: 'title_rookie_chef' };
  const out = S.reconcileRestaurantStates(local, cloud);
  assert.deepEqual([out.stageRecords[1].clears, out.stageRecords[1].bestStars, out.stageRecords[1].firstClearedAt], [3, 2, 1000]);
  assert.deepEqual([out.dailyStarDate, out.dailyStarsEarned], ['2025-04-02', 4]);
  assert.deepEqual([out.lastSelectedStage, out.equippedTitleId], [1, null]);
  const same = S.reconcileRestaurantStates({ dailyStarDate: TODAY, dailyStarsEarned: 7 }, { dailyStarDate: TODAY, dailyStarsEarned: 30 });
  assert.equal(same.dailyStarsEarned, 30);
  assert.equal(S.reconcileRestaurantStates({ stageRecords: { 1: { firstClearedAt: 500, clears: 1 } } }, { stageRecords: { 1: { firstClearedAt: 1000, clears: 1 } } }).stageRecords[1].firstClearedAt, 500);
});

test('read-outs, the stage choice and the preferences', () => {
  const state = { stageRecords: { ...cleared([1, 2], 3), 3: { bestStars: 0, clears: 0 } }, dishRecords: { sunny_egg: { bestGrade: 'perfect' }, egg_rice: {} },
    unlockedAchievements: ['rest_combo_8'], dailyStarDate: TODAY, dailyStarsEarned: 58, updatedAt: 5000 };
  assert.deepEqual([S.getTotalStageStars(state), S.getClearedStageCount(state), S.getUnlockedDishCount(state), S.getPerfectDishCount(state)], [6, 2, 2, 1]);
  assert.equal(S.getDishRecord(state, 'egg_rice').dishId, 'egg_rice');
  assert.equal(S.getDishRecord(state, 'toString'), null);
  assert.deepEqual(S.getDailyRestaurantStarProgress(state, NOW), { date: TODAY, earned: 58, cap: 60, remaining: 2, capped: false });
  assert.equal(S.getDailyRestaurantStarProgress(state, NOW + 86400000).earned, 0);
  assert.equal(S.setSelectedStagePreference(state, 3.7, 9000).lastSelectedStage, 3);
  assert.equal(S.setSelectedStagePreference(state, 4, 9000).lastSelectedStage, 3, 'stage 4 is locked');
  const prefs = S.updateRestaurantPreferences(state, { selectedKitchenTheme: 'imperial_palace', equippedTitleId: 'title_wok_hei' }, 100);
  assert.deepEqual([prefs.selectedKitchenTheme, prefs.equippedTitleId, prefs.updatedAt], ['izakaya', 'title_wok_hei', 5000], 'locked theme refused; the time never goes back');
  assert.equal(S.updateRestaurantPreferences(prefs, { equippedTitleId: null }, 6000).equippedTitleId, null);
});

test('serving dishes pays the unlock bonus once and the first perfect whenever it comes', () => {
  const first = S.recordDishServed(null, { dishId: 'sunny_egg', grade: 'tasty', combo: 4, vipCleared: true }, NOW);
  assert.deepEqual([first.starsAwarded, first.isFirstUnlock, first.isFirstPerfect, first.isNewBestGrade], [2, true, false, true]);
  assert.deepEqual([first.state.bestStageCombo, first.state.totalVipCleared, first.state.totalDishesServed, first.state.dailyStarsEarned], [4, 1, 1, 0]);
  assert.equal(first.dishRecord.firstUnlockedAt, NOW);
  const again = S.recordDishServed(first.state, { dishId: 'sunny_egg', grade: 'bogus' }, NOW + 1);
  assert.deepEqual([again.starsAwarded, again.dishRecord.gradeCounts.pass, again.dishRecord.bestGrade, again.dishRecord.totalServed], [0, 1, 'tasty', 2]);
  const perfect = S.recordDishServed(again.state, { dishId: 'sunny_egg', grade: 'perfect' }, NOW + 2);
  assert.deepEqual([perfect.starsAwarded, perfect.dishRecord.firstPerfectAt, perfect.state.totalStarsFromRestaurant], [3, NOW + 2, 5]);
  const unknown = S.recordDishServed(perfect.state, { dishId: 'ramen' }, NOW);
  assert.equal(unknown.starsAwarded, 0);
  assert.deepEqual(unknown.state, perfect.state);
  const burnt = [1, 2, 3].reduce((s, i) => S.recordDishServed(s, { dishId: 'egg_rice', grade: 'burnt' }, NOW + i).state, null);
  assert.deepEqual(burnt.unlockedAchievements, ['rest_burnt_3']);
});

test('stage clears: base stars within the daily allowance, first-time bonuses and achievements', () => {
  const first = S.recordStageClear(null, { stageId: 1, stars: 3, remainingSec: 23.04, mistakes: 1, score: 900 }, NOW);
  assert.deepEqual([first.baseStarGranted, first.firstClearBonus, first.firstThreeStarBonus, first.achievementBonusStars, first.starsAwarded], [2, 5, 5, 5, 17]);
  assert.deepEqual([first.state.dailyStarDate, first.state.dailyStarsEarned, first.state.totalStarsFromRestaurant], [TODAY, 2, 17]);
  assert.deepEqual([first.state.highestUnlockedStage, first.state.lastSelectedStage, first.unlockedNextStage, first.state.totalDishesServed], [2, 2, 2, 4]);
  assert.deepEqual(first.newlyUnlockedAchievements, ['rest_first_clear']);
  assert.equal(first.state.stageRecords[1].bestRemainingSec, 23);
  const second = S.recordStageClear(first.state, { stageId: 1, stars: 2, mistakes: 0, dishesAlreadyCounted: true }, NOW + 5);
  assert.deepEqual([second.starsAwarded, second.isFirstClear, second.state.zeroMistakeClears, second.state.totalDishesServed], [2 + 8, false, 1, 4]);
  assert.deepEqual(second.newlyUnlockedAchievements, ['rest_zero_mistake']);
  assert.equal(second.state.stageRecords[1].bestAt, NOW, 'no improvement keeps bestAt');

  const near = { stageRecords: cleared(range(1, 11), 3), unlockedAchievements: A.RESTAURANT_ACHIEVEMENTS.map((a) => a.id), dailyStarDate: TODAY, dailyStarsEarned: 58 };
  const capped = S.recordStageClear(near, { stageId: 12, stars: 1 }, NOW);
  assert.deepEqual([capped.baseStarGranted, capped.firstClearBonus, capped.dailyCapReached, capped.unlockedEndlessNow], [2, 5, true, true]);
  assert.equal(capped.state.dailyStarsEarned, 60);
  assert.deepEqual(capped.qualifiedShopRewardIds, ['bubble_restaurant_wok', 'chef_toque_hat']);
  const owned = S.recordStageClear(near, { stageId: 12, shopState: { unlockedIds: ['chef_toque_hat'] } }, NOW);
  assert.deepEqual(owned.newlyUnlockedShopMilestones, ['bubble_restaurant_wok']);
  const top = S.recordStageClear(S.sanitizeRestaurantState({ highestUnlockedStage: 20 }), { stageId: 20, stars: 0 }, NOW);
  assert.deepEqual([top.state.lastSelectedStage, top.state.stageRecords[20].bestStars, top.unlockedNextStage], [20, 1, null]);
});

test('endless runs book half the dishes within the allowance', () => {
  const run = S.recordEndlessRun({ endlessBestServed: 5 }, { dishesServed: 7, maxCombo: 6 }, NOW);
  assert.deepEqual([run.baseStars, run.isNewRecord, run.state.endlessRuns, run.state.endlessBestServed, run.state.totalDishesServed], [3, true, 1, 7, 7]);
  const tight = S.recordEndlessRun({ dailyStarDate: TODAY, dailyStarsEarned: 59 }, { dishesServed: 7 }, NOW);
  assert.deepEqual([tight.baseStars, tight.dailyCapReached], [1, true]);
  const yesterday = S.recordEndlessRun({ dailyStarDate: '2025-04-01', dailyStarsEarned: 60 }, { dishesServed: 24 }, NOW);
  assert.deepEqual([yesterday.baseStars, yesterday.achievementBonusStars, yesterday.state.dailyStarsEarned], [12, 10 + 18, 12]);
});

test('metrics and milestone progress read the record as it stands', () => {
  const m = A.computeRestaurantMetrics({ stageRecords: { a: 5, 1: { stageId: 1, clears: 1, bestStars: 9 }, 20: { stageId: 20, clears: '2', bestStars: 2 } },
    dishRecords: { x: { bestGrade: 'perfect', gradeCounts: { burnt: 2 } } }, endlessBestCombo: 3, bestStageCombo: 9 });
  assert.deepEqual([m.clearedStages, m.chapterOneCleared, m.highestClearedStage, m.stage20Cleared, m.stageStars, m.perfectDishes, m.burntServings, m.bestCombo],
    [2, 1, 20, true, 5, 1, 2, 9]);
  const progress = A.RESTAURANT_SHOP_MILESTONES.map((ms) => ms.progress(m));
  assert.deepEqual(progress, [1, 15, 1, 45]);
  assert.equal(A.RESTAURANT_TITLES.length, 13);
  assert.equal(A.getRestaurantTitleById('title_dark_cuisine').achievementId, 'rest_burnt_3');
  assert.equal(A.getRestaurantAchievementById('hasOwnProperty'), null);
});
