// Restaurant achievements, chef titles, kitchen unlocks and shop milestones, evaluated from a progress record.

const achievement = (id, name, description, stars, titleId, titleLabel, test) =>
  Object.freeze({ id, name, description, stars, titleId, titleLabel, test });
const RESTAURANT_ACHIEVEMENTS = Object.freeze([
  achievement('rest_first_clear', '初次开火', '通关任意 1 个主线关卡', 5, 'title_rookie_chef', '烟火学徒', (m) => m.clearedStages >= 1),
  achievement('rest_clear_6', '家常小馆', '累计通关 6 个不同主线关卡', 8, null, null, (m) => m.clearedStages >= 6),
  achievement('rest_chapter1_clear', '烟火主厨', '通关第 1 章全部 12 个关卡', 12, 'title_midnight_chef', '深夜掌勺', (m) => m.chapterOneCleared >= 12),
  achievement('rest_stage_15', '大师入场', '通关第 2 章第 15 关「金单争锋」', 14, null, null, (m) => m.highestClearedStage >= 15),
  achievement('rest_all_20_clear', '食神加冕', '通关全部 20 个主线关卡', 22, 'title_god_of_cookery', '一代食神', (m) => m.clearedStages >= 20),
  achievement('rest_stars_24', '星光满屋', '主线关卡累计获得 24 颗星', 10, null, null, (m) => m.stageStars >= 24),
  achievement('rest_stars_45', '米其林三星', '主线关卡累计获得 45 颗星', 16, 'title_michelin_star', '三星名厨', (m) => m.stageStars >= 45),
  achievement('rest_zero_mistake', '稳火刀神', '在任意主线关卡中 0 失误通关', 8, 'title_flawless_blade', '稳火刀神', (m) => m.zeroMistakeClears >= 1),
  achievement('rest_dex_12', '初尝百味', '食谱图鉴累计解锁 12 道菜品', 8, null, null, (m) => m.unlockedDishes >= 12),
  achievement('rest_dex_all_30', '满汉全席', '食谱图鉴解锁全部 30 道菜品', 18, 'title_flavor_collector', '百味藏家', (m) => m.unlockedDishes >= 30),
  achievement('rest_perfect_10', '完美火候', '累计 10 道不同菜品获得 S 级神级完美', 10, null, null, (m) => m.perfectDishes >= 10),
  achievement('rest_perfect_20', '极致炉火', '累计 20 道不同菜品获得 S 级神级完美', 16, 'title_divine_flame', '神级火候', (m) => m.perfectDishes >= 20),
  achievement('rest_perfect_all_30', '御膳宗师', '全部 30 道菜品均获得 S 级神级完美', 25, 'title_imperial_master', '御膳宗师', (m) => m.perfectDishes >= 30),
  achievement('rest_combo_8', '锅气爆燃', '单局达成 8 连击不失误出餐', 8, 'title_wok_hei', '锅气爆燃', (m) => m.bestCombo >= 8),
  achievement('rest_vip_10', '急单救星', '累计限时完成 10 份金色 VIP 急单', 10, 'title_vip_express', '金单特派', (m) => m.vipOrdersServed >= 10),
  achievement('rest_endless_12', '夜市常客', '无尽夜市单局成功出餐 12 单', 10, 'title_night_boss', '夜市霸主', (m) => m.endlessBest >= 12),
  achievement('rest_endless_22', '不夜传奇', '无尽夜市单局成功出餐 22 单', 18, 'title_sleepless_legend', '不夜传奇', (m) => m.endlessBest >= 22),
  achievement('rest_burnt_3', '暗黑尝鲜家', '累计端出 3 份 C 级焦香暗黑料理', 5, 'title_dark_cuisine', '灵魂焦香师', (m) => m.burntServings >= 3),
]);

const RESTAURANT_TITLES = Object.freeze(RESTAURANT_ACHIEVEMENTS.filter((a) => a.titleId)
  .map((a) => Object.freeze({ id: a.titleId, label: a.titleLabel, achievementId: a.id, achievementName: a.name })));

const RESTAURANT_KITCHEN_UNLOCK_RULES = Object.freeze([
  Object.freeze({ themeId: 'sakura_teahouse', test: (m) => m.unlockedDishes >= 18 || m.chapterOneCleared >= 12 }),
  Object.freeze({ themeId: 'imperial_palace', test: (m) => m.stage20Cleared || m.stageStars >= 45 }),
]);

const milestone = (id, rewardId, rewardType, name, description, target, test, progress) =>
  Object.freeze({ id, rewardId, rewardType, name, description, target, test, progress });
const RESTAURANT_SHOP_MILESTONES = Object.freeze([
  milestone('milestone_bubble_restaurant_wok', 'bubble_restaurant_wok', 'key_bubble_theme', '烟火暖锅蒸汽气泡',
    '通关第 1 章全部 12 关，或无尽夜市单局达 12 单', 12, (m) => m.chapterOneCleared >= 12 || m.endlessBest >= 12,
    (m) => (m.endlessBest >= 12 ? 12 : Math.min(12, Math.max(m.chapterOneCleared, m.endlessBest)))),
  milestone('milestone_kb_restaurant_izakaya', 'kb_restaurant_izakaya', 'keyboard_theme', '原木烟火暖灯机械键盘',
    '累计 15 道食谱达 S 级神级完美，或通关第 20 关', 15, (m) => m.perfectDishes >= 15 || m.stage20Cleared,
    (m) => (m.stage20Cleared ? 15 : Math.min(15, m.perfectDishes))),
  milestone('milestone_chef_toque_hat', 'chef_toque_hat', 'accessory', '烟火主厨高帽',
    '通关第 1 章全部 12 关解锁（全物种 3D 头饰）', 12, (m) => m.chapterOneCleared >= 12, (m) => Math.min(12, m.chapterOneCleared)),
  milestone('milestone_chef_apron_coat', 'chef_apron_coat', 'accessory', '烟火主厨围裙服',
    '通关全部 20 关或主线累计 45★ 解锁（全物种 3D 服装）', 45, (m) => m.stage20Cleared || m.stageStars >= 45,
    (m) => (m.stage20Cleared ? 45 : Math.min(45, m.stageStars))),
]);

const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const objects = (map) => (map && typeof map === 'object' ? Object.values(map).filter((v) => v && typeof v === 'object') : []);

// Figures over the record as it stands (not sanitised): non-object entries skipped, numbers read with Number.
function computeRestaurantMetrics(state) {
  const s = state && typeof state === 'object' ? state : {};
  const m = {
    clearedStages: 0, chapterOneCleared: 0, highestClearedStage: 0, stage20Cleared: false, stageStars: 0,
    unlockedDishes: 0, perfectDishes: 0, burntServings: 0,
  };
  for (const r of objects(s.stageRecords)) {
    m.stageStars += Math.min(3, Math.max(0, num(r.bestStars)));
    if (num(r.clears) <= 0) continue;
    const id = num(r.stageId);
    m.clearedStages += 1;
    if (id >= 1 && id <= 12) m.chapterOneCleared += 1;
    m.highestClearedStage = Math.max(m.highestClearedStage, id);
    if (id === 20) m.stage20Cleared = true;
  }
  for (const r of objects(s.dishRecords)) {
    m.unlockedDishes += 1;
    if (r.bestGrade === 'perfect') m.perfectDishes += 1;
    m.burntServings += num(r.gradeCounts && r.gradeCounts.burnt);
  }
  return Object.assign(m, {
    endlessBest: num(s.endlessBestServed), bestCombo: Math.max(num(s.endlessBestCombo), num(s.bestStageCombo)),
    vipOrdersServed: num(s.totalVipCleared), zeroMistakeClears: num(s.zeroMistakeClears),
    totalDishesServed: num(s.totalDishesServed), totalPerfectFires: num(s.totalPerfectFires),
  });
}

const listOf = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === 'string') : []);

function evaluateRestaurantAchievementsAndMilestones(state, shopState) {
  const metrics = computeRestaurantMetrics(state);
  const had = new Set(listOf(state && state.unlockedAchievements));
  const themesHad = new Set(listOf(state && state.unlockedKitchenThemes));
  const owned = new Set(listOf(shopState && shopState.unlockedIds));
  const newlyUnlockedAchievements = [];
  let bonusStars = 0;
  for (const a of RESTAURANT_ACHIEVEMENTS) {
    if (had.has(a.id) || !a.test(metrics)) continue;
    newlyUnlockedAchievements.push(a.id);
    bonusStars += a.stars;
  }
  const themes = ['izakaya', ...RESTAURANT_KITCHEN_UNLOCK_RULES.filter((r) => r.test(metrics)).map((r) => r.themeId)];
  const newlyUnlockedKitchenThemes = themes.filter((t) => !themesHad.has(t));
  const qualifiedShopRewardIds = RESTAURANT_SHOP_MILESTONES.filter((ms) => ms.test(metrics)).map((ms) => ms.rewardId);
  return {
    metrics,
    unlockedAchievements: [...had, ...newlyUnlockedAchievements],
    unlockedKitchenThemes: [...new Set([...themesHad, ...themes])],
    newlyUnlockedAchievements,
    newlyUnlockedKitchenThemes,
    newlyUnlockedShopMilestones: qualifiedShopRewardIds.filter((id) => !owned.has(id)),
    bonusStars,
    qualifiedShopRewardIds,
  };
}

const ACH_BY_ID = new Map(RESTAURANT_ACHIEVEMENTS.map((a) => [a.id, a]));
const TITLE_BY_ID = new Map(RESTAURANT_TITLES.map((t) => [t.id, t]));
const getRestaurantAchievementById = (id) => (typeof id === 'string' && ACH_BY_ID.get(id)) || null;
const getRestaurantTitleById = (id) => (typeof id === 'string' && TITLE_BY_ID.get(id)) || null;

export {
  RESTAURANT_ACHIEVEMENTS, RESTAURANT_TITLES, RESTAURANT_KITCHEN_UNLOCK_RULES, RESTAURANT_SHOP_MILESTONES,
  computeRestaurantMetrics, evaluateRestaurantAchievementsAndMilestones, getRestaurantAchievementById,
  getRestaurantTitleById,
};
