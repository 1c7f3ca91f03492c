// Fixed content of the restaurant game: ingredients, dishes, stages, grades, kitchens and the endless waves.

const DAILY_RESTAURANT_STAR_CAP = 60;
const FIRST_CLEAR_STAGE_BONUS_STARS = 5;
const FIRST_THREE_STAR_BONUS_STARS = 5;
const DISH_FIRST_UNLOCK_BONUS_STARS = 2;
const DISH_FIRST_PERFECT_BONUS_STARS = 3;
const MAX_RESTAURANT_STAGE = 20;
const ENDLESS_UNLOCK_STAGE = 12;
const DEFAULT_KITCHEN_THEME_ID = 'izakaya';
const ENDLESS_KITCHEN_ID = 'night_market';
const MAX_SLOTS = 8;

const RESTAURANT_CHAPTERS = Object.freeze([
  Object.freeze({ id: 1, name: '第 1 章 · 烟火初开', shortName: '第1章 (1~12)', firstStage: 1, lastStage: 12 }),
  Object.freeze({ id: 2, name: '第 2 章 · 厨神大师赛', shortName: '第2章 (13~20)', firstStage: 13, lastStage: 20 }),
]);

const kitchen = (id, name, subtitle, unlockHint, accent) => Object.freeze({ id, name, subtitle, unlockHint, accent });
const RESTAURANT_KITCHEN_THEMES = Object.freeze([
  kitchen('izakaya', '暖灯小馆', '木檐纸灯 · 烟火家常', '默认开放', '#d87e3c'),
  kitchen('sakura_teahouse', '樱花茶寮', '春日晴窗 · 浅竹飘樱', '解锁 18 道食谱或通关第 12 关解锁', '#e68aa2'),
  kitchen('imperial_palace', '金碧御膳房', '朱漆宫灯 · 紫檀鎏金', '通关第 20 关或累计 45 颗关卡星解锁', '#d69a28'),
]);

const SLOT_KEY_LABELS = ['A', 'S', 'D', 'F', 'G', 'H', 'J', 'K'];
const SLOT_KEY_BINDINGS = Object.freeze(SLOT_KEY_LABELS.map((keyLabel, slotIndex) => Object.freeze({
  slotIndex, keyLabel, keyCode: `Key${keyLabel}`, digitCode: `Digit${slotIndex + 1}`, numpadCode: `Numpad${slotIndex + 1}`,
})));

const grade = (id, rank, badge, label, shortLabel, color, background, border, scoreMultiplier) =>
  Object.freeze({ id, rank, badge, label, shortLabel, color, background, border, scoreMultiplier });
const DISH_GRADE_IDS = Object.freeze(['perfect', 'tasty', 'pass', 'burnt']);
const DISH_GRADES = Object.freeze({
  perfect: grade('perfect', 4, 'S', '神级完美', '完美', '#c97808', '#fff3c4', '#e5a024', 1.35),
  tasty: grade('tasty', 3, 'A', '精品美味', '美味', '#c85a17', '#fdecd8', '#e08946', 1.15),
  pass: grade('pass', 2, 'B', '合格家常', '合格', '#2f7a3b', '#e6f5e6', '#6db173', 1.0),
  burnt: grade('burnt', 1, 'C', '焦香暗黑', '暗黑', '#9e332a', '#f7e1de', '#c96f66', 0.75),
});

const ingredient = (id, name, shortName, accent, bowlTint) => Object.freeze({ id, name, shortName, accent, bowlTint });
const RESTAURANT_INGREDIENTS = Object.freeze([
  ingredient('egg', '鸡蛋', '蛋', '#f5b82e', '#fff5d6'),
  ingredient('rice', '米饭', '饭', '#d6cbb8', '#fcfaf4'),
  ingredient('veggie', '青菜', '菜', '#4da852', '#e7f6e6'),
  ingredient('noodle', '拉面', '面', '#e8a33a', '#fdf0d5'),
  ingredient('meat', '叉烧', '肉', '#c95e49', '#fbe5de'),
  ingredient('shrimp', '鲜虾', '虾', '#ef7642', '#fde8dd'),
  ingredient('tofu', '豆腐', '腐', '#d8ceb9', '#f7f4ec'),
  ingredient('tomato', '番茄', '茄', '#e04e3e', '#fde3df'),
  ingredient('mushroom', '香菇', '菇', '#8e5a3b', '#f4e8dc'),
  ingredient('cheese', '芝士', '芝', '#f0b12b', '#fff2cc'),
]);

const dish = (id, name, recipe, heatSteps, tier, firstStage, accent, flavor) =>
  Object.freeze({ id, name, recipe: Object.freeze(recipe), heatSteps, tier, firstStage, accent, flavor });
const RESTAURANT_DISHES = Object.freeze([
  dish('sunny_egg', '荷包蛋', ['egg', 'veggie'], 1, 1, 1, '#f5b82e', '蛋边焦脆、溏心流金的清晨第一口'),
  dish('egg_rice', '黄金蛋炒饭', ['rice', 'egg'], 1, 1, 1, '#eab338', '粒粒金黄分明，锅气十足的招牌主食'),
  dish('tomato_egg', '番茄炒蛋', ['tomato', 'egg'], 1, 1, 1, '#e04e3e', '酸甜茄汁裹满嫩滑炒蛋，国民下饭王'),
  dish('tofu_soup', '翡翠豆腐羹', ['tofu', 'veggie'], 1, 1, 2, '#63a851', '清甜翠绿、入口即化的暖胃小羹'),
  dish('scallion_noodle', '葱油拌面', ['noodle', 'veggie'], 1, 1, 3, '#5ea34f', '热油激出焦葱香，拌匀根根油亮劲道'),
  dish('cheese_toast', '爆浆芝士蛋', ['egg', 'cheese'], 1, 1, 3, '#f0ae2c', '拉丝芝士融在嫩蛋心，奶香扑鼻'),
  dish('tamagoyaki', '厚蛋烧', ['egg', 'egg', 'veggie'], 1, 2, 2, '#f0ae2c', '双份蛋液层层卷叠，松软多汁带葱香'),
  dish('omelette_rice', '番茄蛋包饭', ['rice', 'egg', 'tomato'], 2, 2, 4, '#df6245', '滑嫩蛋皮淋上亮红番茄酱，切开瞬间治愈'),
  dish('chashu_ramen', '叉烧拉面', ['noodle', 'meat', 'veggie'], 2, 2, 5, '#c76145', '厚切炙烤叉烧配弹牙拉面，深夜食堂常青款'),
  dish('tomato_beef_noodle', '番茄叉烧面', ['noodle', 'tomato', 'meat'], 2, 2, 5, '#d9543e', '浓稠酸甜番茄汤底，吸满汤汁一口上头'),
  dish('mushroom_noodle', '鲜菇拌面', ['noodle', 'mushroom', 'veggie'], 2, 2, 5, '#8e5a3b', '大火煸出香菇菌香，鲜醇不腻'),
  dish('mapo_tofu', '麻婆豆腐饭', ['rice', 'tofu', 'meat'], 2, 2, 6, '#c94c38', '滑嫩豆腐裹满肉末酱汁，拌饭停不下来'),
  dish('shrimp_fried_rice', '鲜虾炒饭', ['rice', 'egg', 'shrimp'], 2, 2, 6, '#ef7b45', '大颗弹牙海虾仁配金黄蛋炒饭，鲜甜爆棚'),
  dish('cheese_omurice', '熔岩芝士蛋包', ['rice', 'egg', 'cheese'], 2, 2, 6, '#ebb02d', '浓郁芝士流心瀑布，芝士脑袋的终极梦想'),
  dish('tonkotsu_ramen', '溏心蛋拉面', ['noodle', 'meat', 'egg', 'veggie'], 2, 3, 7, '#d67a3e', '半熟溏心蛋与厚叉烧同碗，汤鲜面滑'),
  dish('seafood_noodle', '海鲜鲜虾面', ['noodle', 'shrimp', 'egg', 'veggie'], 2, 3, 7, '#e66c3e', '海虾鲜味熬入高汤，配滑蛋青菜满口清鲜'),
  dish('cheese_baked_rice', '芝士鲜虾焗饭', ['rice', 'shrimp', 'tomato', 'cheese'], 2, 3, 8, '#e8902a', '焦香拉丝芝士壳下藏着番茄鲜虾饭'),
  dish('surf_turf_don', '海陆双拼饭', ['rice', 'meat', 'shrimp', 'veggie'], 2, 3, 8, '#d25f45', '炙烤叉烧配鲜甜大虾，海陆双倍满足'),
  dish('mushroom_meat_don', '香菇滑肉饭', ['rice', 'meat', 'mushroom', 'egg'], 2, 3, 9, '#9a5d36', '浓香菇肉浇头盖在热饭上，再卧一颗嫩蛋'),
  dish('tofu_shrimp_pot', '鲜虾豆腐煲', ['tofu', 'shrimp', 'mushroom', 'veggie'], 2, 3, 9, '#d97643', '砂锅小火咕嘟，豆腐吸饱鲜虾香菇精华'),
  dish('deluxe_ramen', '霸王满料面', ['noodle', 'meat', 'shrimp', 'egg', 'veggie'], 3, 4, 10, '#d94f36', '五重豪华顶配堆成小山，镇店必点神面'),
  dish('imperial_bento', '深夜御膳饭', ['rice', 'meat', 'shrimp', 'egg', 'veggie'], 3, 4, 10, '#c97822', '漆盒满载山珍海味，犒劳加班灵魂的顶配定食'),
  dish('cheese_seafood_pot', '芝士海鲜拉面锅', ['noodle', 'shrimp', 'tofu', 'cheese', 'veggie'], 3, 4, 11, '#e89d28', '滚烫海鲜拉面盖上厚芝士，拉丝香气封神'),
  dish('feast_hotpot', '全家福暖心煲', ['tofu', 'meat', 'shrimp', 'mushroom', 'tomato'], 3, 4, 12, '#cf4e34', '番茄浓汤沸腾五珍，小馆大满贯压轴绝菜'),
  dish('golden_dragon_noodle', '金龙海鲜面', ['noodle', 'shrimp', 'meat', 'egg', 'cheese'], 3, 5, 13, '#e69b24', '金丝芝士裹满虾肉高汤，面条弹滑如龙跃锅'),
  dish('imperial_tofu_feast', '玉盘麻婆御膳', ['rice', 'tofu', 'meat', 'mushroom', 'tomato'], 3, 5, 14, '#c84232', '菌香肉末与嫩豆腐共烩茄汁，盖饭界御膳顶配'),
  dish('truffle_cheese_ramen', '菌香芝士霸王面', ['noodle', 'mushroom', 'cheese', 'meat', 'egg', 'veggie'], 3, 5, 15, '#b87a2e', '六料齐发菌香拉丝，考验手速与火候的殿堂拉面'),
  dish('grand_surf_turf_pot', '山海珍馐砂锅', ['tofu', 'meat', 'shrimp', 'mushroom', 'egg', 'veggie'], 4, 5, 17, '#d66834', '四段猛火慢炖山海六珍，开盖满屋扑鼻鲜香'),
  dish('royal_tomato_feast', '御赐茄皇全家福', ['rice', 'tomato', 'shrimp', 'meat', 'cheese', 'egg'], 4, 5, 18, '#d9483b', '茄皇浓汁金汤锁鲜，四段精控成就王者盖饭'),
  dish('supreme_wok_banquet', '食神满汉沸腾锅', ['noodle', 'meat', 'shrimp', 'tofu', 'mushroom', 'cheese'], 4, 5, 20, '#d48d1e', '六珍共沸四段极火，唯有真正的食神方能完美出锅'),
]);

// Columns: id, name, subtitle, ingredients, orders, time (s), dish pool, needle speed, good width, perfect width,
// zone drift, VIP every n-th order, VIP time (s), heat steps min and max, base clear stars.
const stage = (id, name, subtitle, ingredientIds, targetOrders, timeLimitSec, dishPool, needleSpeed, goodZoneWidth,
  perfectZoneWidth, zoneDriftSpeed, vipEvery, vipTimeSec, minHeatSteps, maxHeatSteps, baseStars) => Object.freeze({
  id, name, subtitle, ingredientIds: Object.freeze(ingredientIds), targetOrders, timeLimitSec,
  dishPool: Object.freeze(dishPool), needleSpeed, goodZoneWidth, perfectZoneWidth, zoneDriftSpeed, vipEvery,
  vipTimeSec, minHeatSteps, maxHeatSteps, baseStars, chapter: id > ENDLESS_UNLOCK_STAGE ? 2 : 1,
});
const RESTAURANT_STAGES = Object.freeze([
  stage(1, '清晨开张', '熟悉四格选料与单段控火', ['egg', 'rice', 'veggie', 'tomato'], 4, 55, ['sunny_egg', 'egg_rice', 'tomato_egg'], 0.84, 0.34, 0.15, 0, 0, 0, 1, 1, 2),
  stage(2, '嫩腐蛋香', '豆腐上台 · 双蛋厚蛋烧登场', ['egg', 'rice', 'veggie', 'tofu'], 5, 60, ['sunny_egg', 'egg_rice', 'tofu_soup', 'tamagoyaki'], 0.89, 0.33, 0.146, 0, 0, 0, 1, 1, 3),
  stage(3, '早茶芝士', '拉面与拉丝芝士香气四溢', ['egg', 'veggie', 'noodle', 'cheese'], 5, 62, ['scallion_noodle', 'cheese_toast', 'tamagoyaki'], 0.94, 0.32, 0.143, 0, 0, 0, 1, 1, 3),
  stage(4, '茄香蛋包', '五格备菜 · 初次体验双段翻炒', ['egg', 'rice', 'veggie', 'noodle', 'tomato'], 6, 66, ['tomato_egg', 'scallion_noodle', 'omelette_rice'], 0.99, 0.31, 0.14, 0, 0, 0, 1, 2, 4),
  stage(5, '午市面馆', '炙烤叉烧与鲜香菇齐上灶', ['veggie', 'noodle', 'meat', 'tomato', 'mushroom'], 6, 68, ['chashu_ramen', 'tomato_beef_noodle', 'mushroom_noodle'], 1.04, 0.3, 0.137, 0, 0, 0, 2, 2, 4),
  stage(6, '鲜虾熔岩', '六格全能盖饭 · 鲜虾上新', ['egg', 'rice', 'meat', 'shrimp', 'tofu', 'cheese'], 6, 70, ['mapo_tofu', 'shrimp_fried_rice', 'cheese_omurice'], 1.09, 0.29, 0.134, 0, 0, 0, 2, 2, 5),
  stage(7, '人气翻台', '四料招牌拉面连番上桌', ['egg', 'rice', 'veggie', 'noodle', 'meat', 'shrimp'], 7, 74, ['shrimp_fried_rice', 'tonkotsu_ramen', 'seafood_noodle'], 1.14, 0.282, 0.132, 0, 0, 0, 2, 2, 5),
  stage(8, '海陆芝士', '七格单排备菜 · 焗饭双拼', ['egg', 'rice', 'veggie', 'meat', 'shrimp', 'tomato', 'cheese'], 7, 76, ['cheese_omurice', 'cheese_baked_rice', 'surf_turf_don'], 1.19, 0.274, 0.13, 0, 0, 0, 2, 2, 6),
  stage(9, '暖心砂锅', '菌菇鲜虾豆腐煲咕嘟登场', ['egg', 'rice', 'veggie', 'meat', 'shrimp', 'tofu', 'mushroom'], 7, 78, ['surf_turf_don', 'mushroom_meat_don', 'tofu_shrimp_pot'], 1.24, 0.266, 0.128, 0, 0, 0, 2, 2, 6),
  stage(10, '霸王满席', '八格满台 · 五料三段猛火', ['egg', 'rice', 'veggie', 'noodle', 'meat', 'shrimp', 'tomato', 'mushroom'], 8, 82, ['tonkotsu_ramen', 'mushroom_meat_don', 'deluxe_ramen', 'imperial_bento'], 1.29, 0.258, 0.126, 0, 0, 0, 2, 3, 7),
  stage(11, '芝士海鲜夜', '滚烫海鲜芝士锅节奏拉满', ['egg', 'rice', 'veggie', 'noodle', 'shrimp', 'tofu', 'tomato', 'cheese'], 8, 84, ['seafood_noodle', 'cheese_baked_rice', 'cheese_seafood_pot'], 1.34, 0.25, 0.124, 0, 0, 0, 2, 3, 7),
  stage(12, '烟火终章', '全家福暖心煲 · 通关解锁无尽夜市与大师赛', ['egg', 'veggie', 'noodle', 'meat', 'shrimp', 'tofu', 'tomato', 'mushroom'], 8, 88, ['tofu_shrimp_pot', 'deluxe_ramen', 'feast_hotpot'], 1.38, 0.244, 0.123, 0, 0, 0, 3, 3, 8),
  stage(13, '大师初试', '金龙海鲜面上灶 · 节奏再提速', ['egg', 'rice', 'veggie', 'noodle', 'meat', 'shrimp', 'tomato', 'cheese'], 8, 86, ['deluxe_ramen', 'cheese_baked_rice', 'golden_dragon_noodle'], 1.4, 0.24, 0.121, 0, 0, 0, 3, 3, 9),
  stage(14, '游火颠勺', '游走火候区初现 · 动态预判锁火', ['egg', 'rice', 'veggie', 'meat', 'shrimp', 'tofu', 'tomato', 'mushroom'], 8, 86, ['tofu_shrimp_pot', 'imperial_bento', 'imperial_tofu_feast'], 1.42, 0.236, 0.119, 0.08, 0, 0, 3, 3, 9),
  stage(15, '金单争锋', '六料霸王面 · VIP 金边急单降临', ['egg', 'veggie', 'noodle', 'meat', 'shrimp', 'tofu', 'mushroom', 'cheese'], 9, 90, ['cheese_seafood_pot', 'golden_dragon_noodle', 'truffle_cheese_ramen'], 1.44, 0.232, 0.117, 0.1, 4, 12, 3, 3, 10),
  stage(16, '玉盘满席', '急单连番催菜 · 游火稳中求快', ['egg', 'rice', 'meat', 'shrimp', 'tofu', 'tomato', 'mushroom', 'cheese'], 9, 90, ['feast_hotpot', 'imperial_tofu_feast', 'cheese_baked_rice', 'mushroom_meat_don'], 1.46, 0.228, 0.115, 0.11, 4, 11.5, 3, 3, 10),
  stage(17, '四火砂锅', '山海珍馐登场 · 首开 4 段猛火爆炒', ['egg', 'veggie', 'noodle', 'meat', 'shrimp', 'tofu', 'mushroom', 'cheese'], 9, 94, ['deluxe_ramen', 'truffle_cheese_ramen', 'grand_surf_turf_pot'], 1.48, 0.224, 0.113, 0.12, 3, 11, 3, 4, 11),
  stage(18, '御赐茄皇', '六料四火急单 · 寸秒必争', ['egg', 'rice', 'meat', 'shrimp', 'tofu', 'tomato', 'mushroom', 'cheese'], 9, 94, ['feast_hotpot', 'imperial_tofu_feast', 'royal_tomato_feast'], 1.5, 0.22, 0.111, 0.13, 3, 10.5, 3, 4, 11),
  stage(19, '龙虎双灶', '大师三绝齐聚 · 极速游火试炼', ['egg', 'veggie', 'noodle', 'meat', 'shrimp', 'tofu', 'mushroom', 'cheese'], 10, 98, ['golden_dragon_noodle', 'truffle_cheese_ramen', 'grand_surf_turf_pot'], 1.52, 0.216, 0.109, 0.15, 3, 10, 3, 4, 12),
  stage(20, '食神巅峰', '食神满汉沸腾锅 · 终极四火游走挑战', ['egg', 'veggie', 'noodle', 'meat', 'shrimp', 'tofu', 'mushroom', 'cheese'], 10, 100, ['truffle_cheese_ramen', 'grand_surf_turf_pot', 'supreme_wok_banquet'], 1.55, 0.212, 0.107, 0.17, 3, 9.5, 4, 4, 12),
]);

const endlessSet = (id, ingredientIds, dishPool) =>
  Object.freeze({ id, ingredientIds: Object.freeze(ingredientIds), dishPool: Object.freeze(dishPool) });
const RESTAURANT_ENDLESS_SETS = Object.freeze([
  endlessSet(1, ['egg', 'rice', 'veggie', 'noodle', 'meat', 'shrimp', 'tomato', 'cheese'], ['sunny_egg', 'egg_rice', 'tomato_egg', 'scallion_noodle', 'cheese_toast', 'tamagoyaki', 'omelette_rice', 'chashu_ramen', 'tomato_beef_noodle', 'shrimp_fried_rice', 'cheese_omurice', 'tonkotsu_ramen', 'seafood_noodle', 'cheese_baked_rice', 'surf_turf_don', 'deluxe_ramen', 'imperial_bento', 'golden_dragon_noodle', 'royal_tomato_feast']),
  endlessSet(2, ['egg', 'rice', 'veggie', 'noodle', 'meat', 'shrimp', 'tofu', 'mushroom'], ['sunny_egg', 'egg_rice', 'tofu_soup', 'scallion_noodle', 'tamagoyaki', 'chashu_ramen', 'mushroom_noodle', 'mapo_tofu', 'shrimp_fried_rice', 'tonkotsu_ramen', 'seafood_noodle', 'surf_turf_don', 'mushroom_meat_don', 'tofu_shrimp_pot', 'deluxe_ramen', 'imperial_bento', 'grand_surf_turf_pot']),
  endlessSet(3, ['egg', 'rice', 'veggie', 'noodle', 'meat', 'shrimp', 'mushroom', 'cheese'], ['sunny_egg', 'egg_rice', 'scallion_noodle', 'cheese_toast', 'tamagoyaki', 'chashu_ramen', 'mushroom_noodle', 'shrimp_fried_rice', 'cheese_omurice', 'tonkotsu_ramen', 'seafood_noodle', 'surf_turf_don', 'mushroom_meat_don', 'deluxe_ramen', 'imperial_bento', 'golden_dragon_noodle', 'truffle_cheese_ramen']),
  endlessSet(4, ['egg', 'veggie', 'noodle', 'meat', 'shrimp', 'tofu', 'mushroom', 'cheese'], ['sunny_egg', 'tofu_soup', 'scallion_noodle', 'cheese_toast', 'tamagoyaki', 'chashu_ramen', 'mushroom_noodle', 'tonkotsu_ramen', 'seafood_noodle', 'tofu_shrimp_pot', 'deluxe_ramen', 'cheese_seafood_pot', 'golden_dragon_noodle', 'truffle_cheese_ramen', 'grand_surf_turf_pot', 'supreme_wok_banquet']),
]);

const INGREDIENT_INDEX = new Map(RESTAURANT_INGREDIENTS.map((item, index) => [item.id, index]));
const DISH_BY_ID = new Map(RESTAURANT_DISHES.map((item) => [item.id, item]));
const THEME_BY_ID = new Map(RESTAURANT_KITCHEN_THEMES.map((item) => [item.id, item]));

const own = (map, id) => (typeof id === 'string' && map.has(id) ? map.get(id) : null);
const getIngredientById = (id) => {
  const index = typeof id === 'string' ? INGREDIENT_INDEX.get(id) : undefined;
  return index === undefined ? null : RESTAURANT_INGREDIENTS[index];
};
const getDishById = (id) => own(DISH_BY_ID, id);
const isValidDishId = (id) => getDishById(id) !== null;
const isValidStageId = (id) => Number.isInteger(id) && id >= 1 && id <= MAX_RESTAURANT_STAGE;
const isValidKitchenThemeId = (id) => own(THEME_BY_ID, id) !== null;
const isValidDishGrade = (id) => typeof id === 'string' && Object.hasOwn(DISH_GRADES, id);

// A stage id is floored; anything outside 1..20 gives stage 1.
function getStageById(id) {
  const n = Math.floor(Number(id));
  return isValidStageId(n) ? RESTAURANT_STAGES[n - 1] : RESTAURANT_STAGES[0];
}

function getKitchenThemeById(id) {
  return own(THEME_BY_ID, id) || THEME_BY_ID.get(DEFAULT_KITCHEN_THEME_ID);
}

function getDishGradeMeta(id) {
  return isValidDishGrade(id) ? DISH_GRADES[id] : DISH_GRADES.pass;
}

const gradeRank = (id) => (isValidDishGrade(id) ? DISH_GRADES[id].rank : 0);
function compareDishGrade(a, b) {
  return gradeRank(a) - gradeRank(b);
}

function pickHigherDishGrade(a, b) {
  return isValidDishGrade(a) && gradeRank(a) >= gradeRank(b) ? a : b;
}

// The slot list: known ingredients without repeats, at most 8, in catalogue order; slot i gets key binding i.
function getStageIngredients(source) {
  let ids;
  if (Array.isArray(source)) ids = source;
  else if (source && typeof source === 'object' && Array.isArray(source.ingredientIds)) ids = source.ingredientIds;
  else if (typeof source === 'number' && Number.isFinite(source)) {
    const count = Math.min(MAX_SLOTS, Math.max(1, Math.floor(source)));
    ids = RESTAURANT_INGREDIENTS.slice(0, count).map((item) => item.id);
  } else ids = RESTAURANT_STAGES[0].ingredientIds;
  const kept = [];
  for (const id of ids) {
    if (kept.length >= MAX_SLOTS) break;
    if (getIngredientById(id) && !kept.includes(id)) kept.push(id);
  }
  kept.sort((a, b) => INGREDIENT_INDEX.get(a) - INGREDIENT_INDEX.get(b));
  return kept.map((id, slotIndex) => Object.freeze({ ...getIngredientById(id), slotIndex, binding: SLOT_KEY_BINDINGS[slotIndex] }));
}

function resolveIngredientSlotFromKeyCode(code, slotCount = MAX_SLOTS) {
  const count = Math.min(MAX_SLOTS, Math.floor(Number(slotCount)) || 0);
  for (let i = 0; i < count; i += 1) {
    const b = SLOT_KEY_BINDINGS[i];
    if (code === b.keyCode || code === b.digitCode || code === b.numpadCode) return i;
  }
  return -1;
}

const round1 = (x) => Math.round(x * 10) / 10;

// The endless wave reached after `served` orders: wave 1 + floor(served / 3), cycling the four sets.
function getEndlessWaveConfig(served) {
  const done = Math.max(0, Math.floor(Number(served)) || 0);
  const w = 1 + Math.floor(done / 3);
  const set = RESTAURANT_ENDLESS_SETS[(w - 1) % RESTAURANT_ENDLESS_SETS.length];
  const maxTier = w <= 1 ? 2 : w === 2 ? 3 : w <= 4 ? 4 : 5;
  const minTier = w >= 6 ? 3 : w >= 4 ? 2 : 1;
  const windowed = set.dishPool.filter((id) => {
    const { tier } = getDishById(id);
    return tier >= minTier && tier <= maxTier;
  });
  const vipEvery = w >= 7 ? 3 : w >= 3 ? 4 : 0;
  return Object.freeze({
    id: 0,
    wave: w,
    name: '无尽夜市',
    subtitle: `第 ${w} 波 · ${w >= 4 ? '游火沸腾' : '越炒越旺'}`,
    endlessSetId: set.id,
    ingredientIds: set.ingredientIds,
    targetOrders: Infinity,
    timeLimitSec: 45,
    dishPool: Object.freeze(windowed.length ? windowed : [...set.dishPool]),
    needleSpeed: Math.min(1.68, 1.05 + 0.08 * (w - 1)),
    goodZoneWidth: Math.max(0.21, 0.295 - 0.012 * (w - 1)),
    perfectZoneWidth: Math.max(0.106, 0.136 - 0.004 * (w - 1)),
    zoneDriftSpeed: w < 4 ? 0 : Math.min(0.19, 0.08 + 0.022 * (w - 4)),
    vipEvery,
    vipTimeSec: w >= 3 ? Math.max(9, 12.5 - 0.5 * (w - 3)) : 0,
    serveBonusSec: Math.max(2.8, round1(5 - 0.32 * (w - 1))),
    minHeatSteps: w >= 6 ? 3 : w >= 4 ? 2 : 1,
    maxHeatSteps: w <= 1 ? 1 : w <= 3 ? 2 : w <= 5 ? 3 : 4,
    baseStars: 0,
  });
}

// A single-dish practice kitchen: no timer, the dish's own heat steps, widths eased by its tier.
function buildPracticeStageConfig(dishId) {
  const d = getDishById(dishId) || getDishById('sunny_egg');
  const distinct = [...new Set(d.recipe)];
  const want = Math.min(7, Math.max(4, distinct.length + 1));
  const ids = [...distinct];
  for (const item of RESTAURANT_INGREDIENTS) {
    if (ids.length >= want) break;
    if (!ids.includes(item.id)) ids.push(item.id);
  }
  ids.sort((a, b) => INGREDIENT_INDEX.get(a) - INGREDIENT_INDEX.get(b));
  const t = d.tier - 1;
  return Object.freeze({
    id: -1,
    name: `练手 · ${d.name}`,
    subtitle: '无倒计时 · 冲击神级完美',
    practiceDishId: d.id,
    ingredientIds: Object.freeze(ids),
    targetOrders: Infinity,
    timeLimitSec: 0,
    dishPool: Object.freeze([d.id]),
    needleSpeed: Math.min(1.42, 0.9 + 0.13 * t),
    goodZoneWidth: Math.max(0.24, 0.33 - 0.022 * t),
    perfectZoneWidth: Math.max(0.115, 0.145 - 0.007 * t),
    zoneDriftSpeed: 0,
    vipEvery: 0,
    vipTimeSec: 0,
    minHeatSteps: d.heatSteps,
    maxHeatSteps: d.heatSteps,
    baseStars: 0,
  });
}

export {
  DAILY_RESTAURANT_STAR_CAP, FIRST_CLEAR_STAGE_BONUS_STARS, FIRST_THREE_STAR_BONUS_STARS, DISH_FIRST_UNLOCK_BONUS_STARS,
  DISH_FIRST_PERFECT_BONUS_STARS, MAX_RESTAURANT_STAGE, ENDLESS_UNLOCK_STAGE, DEFAULT_KITCHEN_THEME_ID,
  ENDLESS_KITCHEN_ID, RESTAURANT_CHAPTERS, RESTAURANT_KITCHEN_THEMES, SLOT_KEY_BINDINGS, DISH_GRADE_IDS, DISH_GRADES,
  RESTAURANT_INGREDIENTS, RESTAURANT_DISHES, RESTAURANT_STAGES, RESTAURANT_ENDLESS_SETS,
  getIngredientById, getDishById, getStageById, isValidStageId, isValidDishId, isValidKitchenThemeId,
  isValidDishGrade, getKitchenThemeById, getDishGradeMeta, compareDishGrade, pickHigherDishGrade,
  getStageIngredients, resolveIngredientSlotFromKeyCode, getEndlessWaveConfig, buildPracticeStageConfig,
};
