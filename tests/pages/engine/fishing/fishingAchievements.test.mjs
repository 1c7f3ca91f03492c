// Fishing achievements, titles, milestones and the shiny grand reward.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as A from '../../../../frontend-dist/src/engine/fishingAchievements.js';
import { FISH_SPECIES } from '../../../../frontend-dist/src/engine/fishingCatalog.js';

const T = 1746000000000;
const records = (list, weight = (s) => s.minWeightKg) => Object.fromEntries(list.map((s) => [s.id, { catchCount: 1, maxWeightKg: weight(s) }]));

test('the catalogue of achievements, titles and milestones', () => {
  assert.equal(A.FISHING_ACHIEVEMENTS.length, 25);
  assert.equal(A.FISHING_TITLES.length, 20);
  assert.equal(A.FISHING_ACHIEVEMENTS.reduce((s, a) => s + a.stars, 0), 765);
  assert.deepEqual(A.FISHING_COLLECTION_MILESTONES.map((m) => [m.count, m.accessoryId]), [[20, 'ocean_goggles'], [40, 'ocean_sailor_cape'],
    [60, 'mouse_pearl_shell'], [80, 'ocean_coral_crown'], [100, 'ocean_tide_wings']]);
  assert.deepEqual(A.FISHING_TITLES[0], { id: 'title_first_catch', label: '湖畔初钓', tone: 'common', achievementId: 'ach_first_catch', achievementName: '初试垂纶' });
  assert.deepEqual(A.SHINY_COLLECTION_REWARD_IDS, ['kb_shiny_prismatic', 'bubble_shiny_prismatic']);
});

test('30 catches unlock three achievements once', () => {
  const first = A.evaluateFishingAchievementsAndMilestones({ totalCatches: 30, updatedAt: 5 }, { now: T });
  assert.deepEqual(first.newlyUnlockedAchievements.map((a) => a.id), ['ach_first_catch', 'ach_ten_catches', 'ach_thirty_catches']);
  assert.deepEqual([first.changed, first.bonusStarsEarned, first.state.totalStarsFromFishing, first.state.updatedAt], [true, 25, 25, T]);
  assert.deepEqual(first.state.achievementsUnlocked.ach_first_catch, { unlockedAt: T });
  const again = A.evaluateFishingAchievementsAndMilestones(first.state, { now: T + 1 });
  assert.deepEqual([again.changed, again.bonusStarsEarned, again.state], [false, 0, first.state]);
  const back = A.evaluateFishingAchievementsAndMilestones({ totalCatches: 1, updatedAt: T + 99 }, { now: T });
  assert.equal(back.state.updatedAt, T + 99, 'a clock set back keeps the later stamp');
});

test('milestones are claimed once and answered every time', () => {
  const twenty = { speciesRecords: records(FISH_SPECIES.slice(0, 12)), shinyRecords: records(FISH_SPECIES.slice(8, 20)), claimedMilestones: [] };
  const first = A.evaluateFishingAchievementsAndMilestones(twenty, { now: T });
  assert.deepEqual(first.newlyUnlockedMilestones.map((m) => m.count), [20]);
  assert.deepEqual(first.unlockedAccessoryIds, ['ocean_goggles']);
  assert.deepEqual(first.state.claimedMilestones, [20]);
  const later = A.evaluateFishingAchievementsAndMilestones(first.state, { now: T });
  assert.deepEqual([later.changed, later.unlockedAccessoryIds], [false, ['ocean_goggles']]);
});

test('giants, legendaries, rods and the shiny grand reward', () => {
  const foreign = A.evaluateFishingAchievementsAndMilestones({ speciesRecords: { koi_x: { maxWeightKg: 9999 } } }, { now: T });
  assert.equal(A.getOwnedGiantSpecimensCount({ speciesRecords: { koi_x: { maxWeightKg: 9999 } } }), 0, 'not a catalogue species');
  assert.equal(foreign.newlyUnlockedAchievements.some((a) => a.id === 'ach_first_giant'), false);
  const byCounter = A.evaluateFishingAchievementsAndMilestones({ stats: { giantCatches: 1, legendaryCatches: '1' } }, { now: T });
  assert.deepEqual(byCounter.newlyUnlockedAchievements.map((a) => a.id), ['ach_first_giant', 'ach_first_legendary']);
  const giant = FISH_SPECIES.find((s) => s.id === 'golden_koi');
  const shinyGiant = A.evaluateFishingAchievementsAndMilestones({ shinyRecords: records([giant], (s) => s.maxWeightKg) }, { now: T });
  assert.ok(['ach_first_giant', 'ach_shiny_giant', 'ach_first_shiny'].every((id) => shinyGiant.newlyUnlockedAchievements.some((a) => a.id === id)));
  const rods = (ids) => A.evaluateFishingAchievementsAndMilestones({}, { now: T, shopState: { unlockedIds: ids } }).newlyUnlockedAchievements.map((a) => a.id);
  assert.deepEqual([rods([]), rods(['rod_ocean'])], [[], ['ach_rod_collector']]);
  const all = { shinyRecords: records(FISH_SPECIES) };
  const grand = A.evaluateFishingAchievementsAndMilestones(all, { now: T });
  assert.equal(grand.newlyCompletedShiny, true);
  assert.equal(grand.shinyComplete, true);
  assert.ok(grand.newlyUnlockedAchievements.some((a) => a.id === 'ach_all_shiny' && a.stars === 300));
  assert.deepEqual(grand.unlockedAccessoryIds.slice(-2), ['kb_shiny_prismatic', 'bubble_shiny_prismatic']);
  assert.equal(grand.unlockedAccessoryIds.length, 7, 'all five milestones and both rewards');
  const next = A.evaluateFishingAchievementsAndMilestones(grand.state, { now: T });
  assert.deepEqual([next.changed, next.newlyCompletedShiny, next.unlockedAccessoryIds.length], [false, false, 7]);
  const zones = A.computeFishingMetrics({ speciesRecords: records(FISH_SPECIES.filter((s) => s.depthZone === 'mid')) }).zoneComplete;
  assert.deepEqual(zones, { shallow: false, mid: true, deep: false });
});

test('titles', () => {
  const r = { achievementsUnlocked: { ach_first_catch: { unlockedAt: 1 }, ach_curator: true }, equippedTitleId: 'title_curator' };
  assert.deepEqual(A.getUnlockedTitleIds(r), ['title_first_catch']);
  assert.equal(A.getEquippedTitleMeta(r), null, 'equipped but its achievement is missing');
  assert.equal(A.getEquippedTitleMeta({ ...r, equippedTitleId: 'title_first_catch' }).label, '湖畔初钓');
  assert.equal(A.isTitleUnlocked(r, 'title_nope'), false);
});
