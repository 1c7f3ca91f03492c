// The dress-up shop's fixed catalogue: species, slots, accessories, themes, collections, and pure lookups over them.
import { ROW_LOOKS, ROW_NAMES, BUILTIN_LOOKS, SIGNATURE_DESCS, THEME_LOOKS, COLLECTION_DESCS } from './shopCatalogTexts.js?v=1';

// Star earning
const ACTIONS_PER_STAR = 100;
const POMO_MIN_STAR_MINUTES = 10;
const POMO_STARS_PER_5_MIN = 4;
const POMO_MAX_STARS_PER_ROUND = 60;

const SHOP_SPECIES_IDS = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const allSpeciesBut = (species) => Object.freeze(SHOP_SPECIES_IDS.filter((s) => s !== species));
// Species that sit at a desk mouse.
const UPRIGHT_MOUSE_SPECIES = allSpeciesBut('spider');
const ACCESSORY_SLOTS = Object.freeze(['head', 'face', 'body', 'wings', 'mouse']);

const DEFAULT_KEYBOARD_THEME_ID = 'kb_default';
const DEFAULT_KEY_BUBBLE_THEME_ID = 'bubble_default';
const DEFAULT_PLUSH_HOOD_MATERIAL = 'classic';

const DEFAULT_MOUSE_BY_SPECIES = Object.freeze({
  cat: 'mouse_little_mouse', spider: 'mouse_spider', frog: 'mouse_ladybug', capybara: 'mouse_orange',
  corgi: 'mouse_bone', hamster: 'mouse_seed', chinchilla: 'mouse_acorn', sheep: 'mouse_cloud',
});
const FALLBACK_MOUSE = 'mouse_classic';

const freezeRow = (row) => Object.freeze(Object.fromEntries(Object.entries(row).filter(([, v]) => v !== undefined)));

const BUILTIN_ACCESSORIES = Object.freeze([
  ['classic', '经典头戴', 'all', 'head', 'head', '#6fa382'],
  ['retro', '复古细梁', 'all', 'head', 'head', '#6fa382'],
  // Each species' signature item; its name, colour and slot come from BUILTIN_SIGNATURE_META.
  ['glasses', '专属基础配饰', 'all', undefined, 'head', undefined],
  ['round_glasses', '复古圆框眼镜', allSpeciesBut('capybara'), 'face', 'head', '#c89b4b'],
  ['corgi_scarf', '飞行员红围脖', 'corgi', 'body', 'neck', '#d9483b'],
  ['mouse_classic', '经典极简鼠标', UPRIGHT_MOUSE_SPECIES, 'mouse', 'mouse', '#fffdf9'],
  ['mouse_spider', '迷你小蜘蛛', 'spider', 'mouse', 'mouse', '#141312'],
].map(([id, name, species, slot, mount, defaultColor]) => freezeRow({
  id, name, species, mount, slot, price: 0, tier: 'free', isFree: true, accent: BUILTIN_LOOKS[id][0], defaultColor, desc: BUILTIN_LOOKS[id][1],
})));

const BUILTIN_SIGNATURE_META = Object.freeze(Object.fromEntries([
  ['cat', '迷你小皇冠', '#f5be41', 'head'],
  ['spider', '绅士圆礼帽', '#242321', 'head'],
  ['frog', '旅行斜挎包', '#9c663b', 'body'],
  ['capybara', '复古圆框眼镜', '#c89b4b', 'face'],
  ['corgi', '飞行员护目镜', '#6b4226', 'head'],
  ['hamster', '瓜子小斜挎包', '#b67845', 'body'],
  ['chinchilla', '森林小三叶草', '#75b860', 'head'],
  ['sheep', '天空蓝蝴蝶结', '#8ec7f5', 'head'],
].map(([species, name, defaultColor, slot]) => [species, Object.freeze({ name, defaultColor, slot, desc: SIGNATURE_DESCS[species] })])));

const FREE_ACCESSORY_IDS = Object.freeze(BUILTIN_ACCESSORIES.map((r) => r.id));

const TIER_BY_PRICE = Object.freeze({ 30: 'starter', 80: 'standard', 150: 'refined', 200: 'refined', 300: 'collector' });
const LEG_MOUNTED_IDS = new Set(['spider_moon_anklets', 'xmas_spider_socks']);
const NECK_MOUNTED_WINGS_IDS = new Set([
  'chinchilla_dandelion_wings', 'frog_dragonfly_wings', 'corgi_royal_wings', 'hamster_waffle_wings', 'sheep_cloud_wings',
]);

function mountForSlot(id, slot) {
  if (slot === 'head' || slot === 'face') return 'head';
  if (slot === 'mouse') return 'mouse';
  if (slot === 'body') return LEG_MOUNTED_IDS.has(id) ? 'legs' : 'neck';
  return NECK_MOUNTED_WINGS_IDS.has(id) ? 'neck' : 'wings';
}

// Face and wings rows carry their slot; the other slots follow from the mount (see getAccessorySlot).
function shopRow(id, name, species, slot, price, tier, extra = {}) {
  const mount = mountForSlot(id, slot);
  const explicitSlot = slot === 'face' || slot === 'wings' ? slot : undefined;
  const { shortName, ...rest } = extra;
  const [defaultColor, accent, desc] = ROW_LOOKS[id];
  return freezeRow({
    id, name: name ?? ROW_NAMES[id], shortName, species, mount, slot: explicitSlot, price, tier, accent, defaultColor, desc, ...rest,
  });
}

const member = (collectionGroup, styleKey) => (shortName, key) => ({ shortName, collectionGroup, [styleKey]: key });
const plushHood = member('animal_plush_hood', 'animalKey');
const earHood = member('ear_out_hood', 'earHoodKey');
const catBowtie = member('cat_bowtie_series', 'bowtieKey');

// [id, name (absent where none is set), price, slot, collection membership]
const PRICED_GROUPS = [
  ['all', [
    ['star_clip', '伴星发卡', 30, 'head'], ['cool_shades', '酷盖墨镜', 80, 'face'],
    ['painter_beret', '画家贝雷帽', 150, 'head'], ['angel_halo', '圣光小光环', 150, 'head'],
    ['heart_arrow', '爱心箭穿头', 150, 'head'], ['sparkling_butterfly', '星光停落晶蝶', 150, 'head'],
    ['floral_wreath', '星花晨露花环', 150, 'head'], ['mouth_rose', '嘴叼玫瑰', 80, 'face'],
    ['plush_hood_bear', '小熊头套', 200, 'head', plushHood('小熊', 'bear')],
    ['plush_hood_bunny', '兔兔头套', 200, 'head', plushHood('兔兔', 'bunny')],
    ['plush_hood_panda', '熊猫头套', 200, 'head', plushHood('熊猫', 'panda')],
    ['plush_hood_chick', '小鸡头套', 200, 'head', plushHood('小鸡', 'chick')],
    ['plush_hood_frog', '青蛙头套', 200, 'head', plushHood('青蛙', 'frog')],
    ['plush_hood_dog', '小狗头套', 200, 'head', plushHood('小狗', 'dog')],
    ['ear_hood_fish', '咸鱼大鱼头套', 200, 'head', earHood('咸鱼', 'fish')],
    ['ear_hood_shark', '小鲨鱼头套', 200, 'head', earHood('小鲨鱼', 'shark')],
    ['ear_hood_fried_egg', '荷包蛋头套', 200, 'head', earHood('荷包蛋', 'fried_egg')],
    ['work_badge', '摸鱼工牌', 30, 'body'], ['retro_camera', '复古迷你相机', 80, 'body'],
  ]],
  [allSpeciesBut('spider'), [['star_cape', '星光魔法披风', 150, 'body']]],
  ['all', [
    ['butterfly_wings', '琉璃小蝶翼', 150, 'wings'], ['angel_wings', '迷你天使翼', 300, 'wings'],
    ['rainbow_dream_wings', '虹梦星滴翼', 300, 'wings'],
  ]],
  ['cat', [
    ['bell_collar', '招财铃铛项圈', 30, 'body'], ['fish_snack', '丝带小蝴蝶结', 80, 'head'],
    ['cat_cake_bag', '法式草莓蛋糕小挎包', 300, 'body'], ['lace_bib', '法式蕾丝小围兜', 80, 'body'],
    ['winter_scarf', '暖冬小红围巾', 150, 'body'], ['cat_teacup_hat', '英式茶杯小礼帽', 150, 'head'],
    ['wizard_hat', '迷你巫师尖帽', 300, 'head'], ['lucky_omamori', '招财祈福御守', 300, 'body'],
    ['clown_face', '小丑眼妆面饰', 80, 'face'], ['clown_collar', '小丑尖角围脖', 150, 'body'],
    ['cat_bowtie_velvet_paw', '丝绒猫爪领结', 80, 'body', catBowtie('丝绒猫爪', 'velvet_paw')],
    ['cat_bowtie_gentleman', '绅士衬衫领结', 80, 'body', catBowtie('绅士衬衫', 'gentleman')],
    ['cat_bowtie_lace_pearl', '蕾丝珍珠领结', 80, 'body', catBowtie('蕾丝珍珠', 'lace_pearl')],
    ['cat_bowtie_plaid_bell', '学院格纹领结', 80, 'body', catBowtie('学院格纹', 'plaid_bell')],
  ]],
  ['capybara', [
    ['mini_orange', '头顶小橘子', 30, 'head'], ['onsen_wrap', '泡汤围胸浴巾', 30, 'body'],
    ['yuzu_collar', '柚子编织项圈', 30, 'body'], ['onsen_towel', '温泉折叠毛巾', 80, 'head'],
    ['camp_scarf', '露营拼色围巾', 80, 'body'], ['straw_bag', '草编田园斜挎包', 80, 'body'],
    ['head_sprout', '头顶长草嫩芽', 150, 'head'], ['zen_beads', '佛系檀木念珠', 150, 'body'],
    ['bamboo_hat', '迷你竹编斗笠', 300, 'head'], ['duck_floatie', '小黄鸭泳圈', 300, 'body'],
    ['capybara_matcha_bowl', '柚子抹茶禅意碗', 150, 'head'], ['capybara_onsen_bucket', '温泉桧木小挂桶', 300, 'body'],
  ]],
  ['frog', [
    ['lotus_leaf', '荷叶水珠帽', 30, 'head'], ['travel_bandana', '旅蛙红领巾', 80, 'body'],
    ['travel_canteen', '旅蛙复古水壶', 80, 'body'], ['lotus_flower', '头顶小荷花', 150, 'head'],
    ['frog_crown', '青蛙王子皇冠', 300, 'head'], ['lotus_cape', '荷叶露珠斗篷', 300, 'body'],
    ['frog_raindrop_glasses', '雨滴气泡单框镜', 150, 'face'], ['frog_dragonfly_wings', '池塘蜻蜓纱翼', 300, 'wings'],
  ]],
  ['spider', [
    ['red_bowtie', '暖红蝴蝶腿结', 30, 'body'], ['web_pendant', '银丝琥珀脚链', 30, 'body'],
    ['gold_monocle', '复古金边单片镜', 80, 'face'], ['ruff_collar', '维多利亚蕾丝翼', 80, 'wings'],
    ['mini_pumpkin', '迷你小南瓜帽', 150, 'head'], ['spider_twintails', '绯结双马尾', 150, 'head'],
    ['bat_wings', '暗夜小蝙蝠翼', 150, 'wings'], ['spider_socks', '条纹小腿袜', 150, 'body'],
    ['spider_socks_open', '条纹露脚袜', 150, 'body'], ['web_crown', '蛛网小皇冠', 300, 'head'],
    ['spider_boots', '暗夜星靴', 300, 'body'], ['spider_rose_tophat', '哥特蔷薇小礼帽', 150, 'head'],
    ['spider_moon_anklets', '幻月星辉腿环', 300, 'body'],
  ]],
  ['corgi', [
    ['bone_snack', '嘴叼小骨头', 30, 'face'], ['bone_collar', '骨头名牌皮项圈', 30, 'body'],
    ['plaid_bowtie', '英伦格纹领结', 80, 'body'], ['toast_frame', '吐司面包头套', 150, 'head'],
    ['detective_cape', '英伦侦探小披肩', 150, 'body'], ['detective_hat', '迷你英伦侦探帽', 300, 'head'],
    ['picnic_pack', '吐司野餐小胸包', 300, 'body'], ['corgi_royal_crown', '皇家丝绒小皇冠', 150, 'head'],
    ['corgi_royal_wings', '皇家金羽小飞翼', 300, 'wings'],
  ]],
  [UPRIGHT_MOUSE_SPECIES, ['mouse_little_mouse', 'mouse_ladybug', 'mouse_orange', 'mouse_bone', 'mouse_seed',
    'mouse_acorn', 'mouse_cloud'].map((id) => [id, undefined, 80, 'mouse'])],
  ['hamster', [
    ['strawberry_hat', '头顶小草莓', 30, 'head'], ['sunflower_bandana', '向日葵小领巾', 30, 'body'],
    ['gingham_bib', '格子干饭小围兜', 80, 'body'], ['chef_hat', '迷你小厨师帽', 150, 'head'],
    ['berry_cape', '毛绒草莓小披肩', 150, 'body'], ['sunflower_hood', '向日葵花朵头套', 300, 'head'],
    ['hoard_pack', '囤粮探险胸包', 300, 'body'], ['hamster_cookie_bite', '嘴叼黄油小曲奇', 150, 'face'],
    ['hamster_waffle_wings', '蜜糖华夫小飞翼', 300, 'wings'],
  ]],
  ['chinchilla', [
    ['chinchilla_sprout', '双叶小绿芽', 30, 'head'], ['chinchilla_dandelion_wings', '晨露蒲公英绒翼', 300, 'wings'],
    ['chinchilla_acorn_bag', '森林橡果小挎包', 80, 'body'], ['chinchilla_leaf_cape', '森林树叶小披肩', 150, 'body'],
    ['chinchilla_mushroom_hat', '苔藓红菇森林帽', 150, 'head'], ['chinchilla_acorn_beret', '橡果毛呢贝雷帽', 150, 'head'],
  ]],
  ['sheep', [
    ['sheep_cloud_clip', '软云朵星星发夹', 30, 'head'], ['sheep_bell_collar', '牧场金铃项圈', 30, 'body'],
    ['sheep_lace_apron', '蕾丝花边小围裙', 80, 'body'], ['sheep_pink_beret', '草莓粉心形贝雷帽', 150, 'head'],
    ['sheep_star_crown', '星梦弯月云朵冠', 300, 'head'], ['sheep_yarn_bag', '编织毛线球小挎包', 300, 'body'],
    ['sheep_clover_bite', '嘴叼幸运四叶草', 150, 'face'], ['sheep_cloud_wings', '棉花糖云朵蓬蓬翼', 300, 'wings'],
  ]],
];

const SEASON_ID = 'christmas_2026';
const SEASON_PRICE = 100;
// [id, name (absent where none is set), slot, species]
const SEASONAL_ROWS = [
  ['xmas_santa_hat', '绒球圣诞小红帽', 'head', 'all'], ['xmas_tree_hat', '圣诞树尖帽', 'head', 'all'],
  ['xmas_star_hood', '圣诞绿星头套', 'head', 'all'], ['xmas_antler_beanie', '圣诞波浪麋鹿帽', 'head', 'all'],
  ['xmas_striped_scarf', '红白圣诞条纹围巾', 'body', UPRIGHT_MOUSE_SPECIES],
  ['xmas_cat_crown', '圣诞雪花水晶冠', 'head', 'all'], ['xmas_snowflake_wings', '圣诞冰晶雪花翼', 'wings', 'all'],
  ['mouse_xmas_gift', undefined, 'mouse', 'all'],
  ['xmas_cat_holly_bow', '圣诞冬青丝绒蝴蝶结', 'head', 'cat'], ['xmas_cat_cape', '雪边圣诞小斗篷', 'body', 'cat'],
  ['xmas_spider_tree', '亮灯迷你圣诞树', 'head', 'spider'], ['xmas_spider_socks', '圣诞毛绒铃铛袜', 'body', 'spider'],
  ['xmas_frog_snowglobe', '圣诞水晶雪花球帽', 'head', 'frog'], ['xmas_frog_cape', '圣诞红白毛绒大披肩', 'body', 'frog'],
  ['xmas_capy_snowman', '头顶迷你小雪人', 'head', 'capybara'], ['xmas_capy_shawl', '北欧雪花针织披毯', 'body', 'capybara'],
  ['xmas_corgi_antlers', '圣诞大麋鹿角', 'head', 'corgi'], ['xmas_corgi_scarf', '圣诞贴颈红围脖', 'body', 'corgi'],
  ['xmas_hamster_pudding', '奶油圣诞布丁帽', 'head', 'hamster'], ['xmas_hamster_scarf', '姜饼拐杖糖围巾', 'body', 'hamster'],
  ['xmas_sheep_gingerbread', '糖霜姜饼屋小帽', 'head', 'sheep'], ['xmas_sheep_sweater', '圣诞雪花毛衣围脖', 'body', 'sheep'],
];

const fishing = (milestoneCount) => ({ obtainMethod: 'fishing_milestone', milestoneCount });
const earnedBy = (obtainMethod) => (milestoneBadge, milestoneHint) => ({ obtainMethod, milestoneBadge, milestoneHint });
const restaurant = earnedBy('restaurant_milestone');
const rhythm = earnedBy('rhythm_milestone');
// [id, name, slot, species, how it is earned]
const MILESTONE_ROWS = [
  ['ocean_goggles', '潮汐泡泡潜水镜', 'face', 'all', fishing(20)],
  ['ocean_sailor_cape', '海韵水手披肩', 'body', 'all', fishing(40)],
  ['mouse_pearl_shell', '珍珠贝壳鼠标', 'mouse', UPRIGHT_MOUSE_SPECIES, fishing(60)],
  ['ocean_coral_crown', '海洋珍珠皇冠', 'head', 'all', fishing(80)],
  ['ocean_tide_wings', '深海星潮光翼', 'wings', 'all', fishing(100)],
  ['chef_toque_hat', '烟火主厨高帽', 'head', 'all', restaurant('小馆 12 关', '烟火小馆通关第 1 章（12 关）自动解锁')],
  ['chef_apron_coat', '烟火主厨围裙服', 'body', 'all', restaurant('小馆 20 关', '烟火小馆通关全部 20 关（或累计 45★）自动解锁')],
  ['rhythm_neon_visor', '霓虹律动目镜', 'face', 'all', rhythm('音浪 8 曲', '喵呜音浪通关全部 8 首原创曲目自动解锁')],
  ['rhythm_beat_wings', '声波音浪光翼', 'wings', 'all', rhythm('音浪 8S/5FC', '喵呜音浪累计 8 张谱面达 S 级或 5 次 FC 全连自动解锁')],
];

const SHOP_ACCESSORIES = Object.freeze([
  ...PRICED_GROUPS.flatMap(([species, list]) => list.map(([id, name, price, slot, extra]) =>
    shopRow(id, name, species, slot, price, TIER_BY_PRICE[price], extra))),
  ...SEASONAL_ROWS.map(([id, name, slot, species]) =>
    shopRow(id, name, species, slot, SEASON_PRICE, 'limited', { seasonId: SEASON_ID })),
  ...MILESTONE_ROWS.map(([id, name, slot, species, extra]) => shopRow(id, name, species, slot, 0, 'milestone', extra)),
]);

const SHOP_BY_ID = new Map(SHOP_ACCESSORIES.map((r) => [r.id, r]));
const BUILTIN_BY_ID = new Map(BUILTIN_ACCESSORIES.map((r) => [r.id, r]));
const ALL_ACCESSORY_IDS = Object.freeze([...FREE_ACCESSORY_IDS, ...SHOP_BY_ID.keys()]);

const signatureFor = (species) =>
  (Object.hasOwn(BUILTIN_SIGNATURE_META, species) ? BUILTIN_SIGNATURE_META[species] : BUILTIN_SIGNATURE_META.cat);

function getShopAccessoryById(id) {
  return SHOP_BY_ID.get(id) || null;
}

function getAccessorySlot(id, species = 'cat') {
  if (!id) return 'head';
  if (id === 'corgi_scarf') return 'body';
  if (id === 'glasses') return signatureFor(species).slot || 'head';
  const row = SHOP_BY_ID.get(id) || BUILTIN_BY_ID.get(id);
  if (!row) return 'head';
  if (row.slot === 'face') return 'face';
  if (row.slot === 'wings') return 'wings';
  if (row.slot === 'mouse' || row.mount === 'mouse') return 'mouse';
  if (row.slot === 'body' || row.mount === 'neck' || row.mount === 'legs') return 'body';
  return 'head';
}

function getAccessoryMetaById(id, species = 'cat') {
  const row = SHOP_BY_ID.get(id) || BUILTIN_BY_ID.get(id);
  if (!row) return null;
  const meta = { ...row, slot: getAccessorySlot(id, species) };
  if (id === 'glasses') {
    const signature = signatureFor(species);
    meta.name = signature.name;
    meta.defaultColor = signature.defaultColor;
    if (signature.desc !== undefined) meta.desc = signature.desc;
  }
  return meta;
}

function isValidAccessoryId(id) {
  return SHOP_BY_ID.has(id) || BUILTIN_BY_ID.has(id);
}

function getAllAccessoryIds() {
  return [...ALL_ACCESSORY_IDS];
}

function getDefaultMouseForSpecies(species = 'cat') {
  return Object.hasOwn(DEFAULT_MOUSE_BY_SPECIES, species) ? DEFAULT_MOUSE_BY_SPECIES[species] : FALLBACK_MOUSE;
}

function isFreeAccessory(id, species = null) {
  if (BUILTIN_BY_ID.has(id)) return true;
  return species != null && id === getDefaultMouseForSpecies(species);
}

function isAccessoryCompatibleWithSpecies(id, species) {
  const row = BUILTIN_BY_ID.get(id) || SHOP_BY_ID.get(id);
  if (!row) return false;
  if (row.species === 'all') return true;
  return Array.isArray(row.species) ? row.species.includes(species) : row.species === species;
}

// Keyboard and key-bubble themes: [id, name, shortName, price, isFree, tier, previewColors, how it is obtained]
const shiny = { obtainMethod: 'shiny_collection', shinyMilestoneCount: 100 };
const rhythmTheme = (rhythmHint) => ({ obtainMethod: 'rhythm_milestone', rhythmHint });
const restaurantTheme = (restaurantHint) => ({ obtainMethod: 'restaurant_milestone', restaurantHint });
const seasonal = { seasonId: SEASON_ID };
const themeRow = ([id, name, shortName, price, isFree, tier, previewColors, obtained = {}]) => freezeRow({
  id, name, shortName, price, isFree, tier, ...obtained, accent: THEME_LOOKS[id].accent, desc: THEME_LOOKS[id].desc,
  previewColors: Object.freeze(previewColors),
});
const KEYBOARD_THEMES = Object.freeze([
  ['kb_default', '默认键盘', '默认', 0, true, 'free', ['#2a2724', '#fffdf9', '#f1ece0', '#f39c2b']],
  ['kb_xmas_holiday', '圣诞雪夜键盘', '圣诞键盘', 180, false, 'limited', ['#1b4d36', '#fffaf2', '#c8343a', '#f2b84b'], seasonal],
  ['kb_shiny_prismatic', '万象幻彩闪光键盘', '炫彩键盘', 0, false, 'prismatic', ['#8cf5ff', '#ffa6e6', '#ffe985', '#c8a6ff'], shiny],
  ['kb_rhythm_vinyl', '像素音浪机械键盘', '音浪键盘', 0, false, 'prismatic', ['#211a26', '#ff6b6b', '#f5a623', '#38c996', '#4da6ff'],
    rhythmTheme('「喵呜音浪」累计 6 张谱面达 S 级或 3 次 FC 全连自动解锁')],
  ['kb_restaurant_izakaya', '原木烟火暖灯机械键盘', '烟火键盘', 0, false, 'prismatic', ['#5c3823', '#fff4dc', '#d85c3a', '#f5a623'],
    restaurantTheme('「烟火小馆」累计 15 道食谱达 S 级神级完美（或通关第 20 关）自动解锁')],
].map(themeRow));
const KEY_BUBBLE_THEMES = Object.freeze([
  ['bubble_default', '默认按键气泡', '默认', 0, true, 'free', ['#ffffff', '#141312']],
  ['bubble_xmas_holiday', '圣诞暖铃气泡', '圣诞气泡', 120, false, 'limited', ['#c83238', '#1f5e3e', '#f5c55a'], seasonal],
  ['bubble_shiny_prismatic', '幻彩琉璃泡泡', '炫彩泡泡', 0, false, 'prismatic', ['#8cf5ff', '#ffa6e6', '#ffe985', '#c8a6ff'], shiny],
  ['bubble_rhythm_beat', '节拍霓虹音符气泡', '音浪气泡', 0, false, 'prismatic', ['#211a26', '#f5a623', '#38c996', '#4da6ff'],
    rhythmTheme('「喵呜音浪」累计 4 张谱面达 A 及以上（或通关全部 8 首曲目）自动解锁')],
  ['bubble_restaurant_wok', '烟火暖锅蒸汽气泡', '烟火气泡', 0, false, 'prismatic', ['#4a2a18', '#f5a623', '#e05b36', '#fff5dc'],
    restaurantTheme('「烟火小馆」通关第 1 章全部 12 关（或无尽夜市单局达 12 单）自动解锁')],
].map(themeRow));
const THEME_BY_ID = new Map([...KEYBOARD_THEMES, ...KEY_BUBBLE_THEMES].map((r) => [r.id, r]));
const KEYBOARD_BY_ID = new Map(KEYBOARD_THEMES.map((r) => [r.id, r]));
const BUBBLE_BY_ID = new Map(KEY_BUBBLE_THEMES.map((r) => [r.id, r]));
const getKeyboardThemeById = (id) => (typeof id === 'string' && KEYBOARD_BY_ID.get(id)) || KEYBOARD_BY_ID.get(DEFAULT_KEYBOARD_THEME_ID);
const isValidKeyboardThemeId = (id) => typeof id === 'string' && KEYBOARD_BY_ID.has(id);
const isFreeKeyboardTheme = (id) => getKeyboardThemeById(id).isFree === true;
const getKeyBubbleThemeById = (id) => (typeof id === 'string' && BUBBLE_BY_ID.get(id)) || BUBBLE_BY_ID.get(DEFAULT_KEY_BUBBLE_THEME_ID);
const isValidKeyBubbleThemeId = (id) => typeof id === 'string' && BUBBLE_BY_ID.has(id);
const isFreeKeyBubbleTheme = (id) => getKeyBubbleThemeById(id).isFree === true;

// An item earned in a minigame rather than bought: an accessory or theme with an obtain method.
function isMilestoneItem(id) {
  const row = SHOP_BY_ID.get(id) || THEME_BY_ID.get(id);
  return Boolean(row && row.obtainMethod);
}

const SEASONAL_EVENTS = Object.freeze([Object.freeze({
  id: SEASON_ID, name: '2026 圣诞限定', shortLabel: '圣诞限定', retiredLabel: '2026 圣诞绝版', deadlineLabel: '12/31 23:59 下架',
  startParts: Object.freeze([2026, 12, 1, 0, 0, 0, 0]), endParts: Object.freeze([2026, 12, 31, 23, 59, 59, 999]),
})]);

const getSeasonalEventMeta = (seasonId) => SEASONAL_EVENTS.find((e) => e.id === seasonId) || null;

// An id names a shop row first, then a built-in row, then a theme; an object is the row itself.
function resolveItem(item) {
  if (typeof item === 'string') return SHOP_BY_ID.get(item) || BUILTIN_BY_ID.get(item) || THEME_BY_ID.get(item) || null;
  return item && typeof item === 'object' ? item : null;
}

// Local-time instant of [year, month (1-based), day, hour, minute, second, ms].
function localInstant(parts) {
  if (!Array.isArray(parts) || parts.length < 3) return NaN;
  const [y, mo, d, h = 0, mi = 0, sec = 0, ms = 0] = parts;
  return new Date(y, mo - 1, d, h, mi, sec, ms).getTime();
}

function getAccessoryLimitedWindow(item) {
  const row = resolveItem(item);
  const event = row && row.seasonId ? getSeasonalEventMeta(row.seasonId) : null;
  if (!event) return null;
  const startMs = localInstant(event.startParts);
  const endMs = localInstant(event.endParts);
  return Number.isFinite(startMs) && Number.isFinite(endMs) ? { startMs, endMs, event } : null;
}

const isAccessoryLimited = (item) => getAccessoryLimitedWindow(item) !== null;

// "permanent", "upcoming", "active" or "expired"; both ends of a season count as inside it.
function getAccessoryAvailability(item, now = Date.now()) {
  const w = getAccessoryLimitedWindow(item);
  if (!w) return 'permanent';
  const t = typeof now === 'number' && Number.isFinite(now) ? now : Date.now();
  if (t < w.startMs) return 'upcoming';
  if (t > w.endMs) return 'expired';
  return 'active';
}

function isAccessoryVisibleInShop(item, { now = Date.now(), isOwned = false } = {}) {
  const a = getAccessoryAvailability(item, now);
  return a === 'permanent' || a === 'active' || !!isOwned;
}

const PLUSH_HOOD_MATERIALS = Object.freeze([
  Object.freeze({ id: 'classic', label: '经典', desc: '一体紧贴平滑布面，轮廓干练利落', suppressesBody: false }),
  Object.freeze({ id: 'lambswool', label: '羊羔绒', desc: '蓬松云朵滚边羊羔绒，百搭围脖与披风', suppressesBody: false }),
  Object.freeze({ id: 'fur', label: '长毛绒', desc: '多层立体长毛绒壳，蓬松饱满（暂不支持同时显示身体饰品）', suppressesBody: true }),
]);
const isPlushHoodAccessory = (id) => typeof id === 'string' && id.startsWith('plush_hood_');
const hasPlushHoodMaterials = isPlushHoodAccessory;
const isEarOutHoodAccessory = (id) => typeof id === 'string' && id.startsWith('ear_hood_');
const isEarHidingHeadAccessory = (id) => isPlushHoodAccessory(id) || id === 'xmas_star_hood';
const isSingleEarRightHatAccessory = (id) => id === 'xmas_santa_hat' || id === 'chef_toque_hat';
const isCrownEarHidingHatAccessory = (id) => id === 'xmas_tree_hat' || id === 'xmas_antler_beanie';

function normalizePlushHoodMaterial(value) {
  if (typeof value !== 'string') return DEFAULT_PLUSH_HOOD_MATERIAL;
  const v = value.trim().toLowerCase();
  return PLUSH_HOOD_MATERIALS.some((m) => m.id === v) ? v : DEFAULT_PLUSH_HOOD_MATERIAL;
}

const doesHeadAccessorySuppressBody = (id, material = 'classic') => isPlushHoodAccessory(id) && normalizePlushHoodMaterial(material) === 'fur';

function getMilestoneRequirement(item) {
  const row = resolveItem(item);
  if (!row || row.obtainMethod !== 'fishing_milestone') return null;
  return Math.max(1, Math.floor(Number(row.milestoneCount) || 0));
}

const MILESTONE_METHODS = new Set(['fishing_milestone', 'shiny_collection', 'rhythm_milestone', 'restaurant_milestone']);
const obtainedBy = (item) => {
  const row = resolveItem(item);
  return row && typeof row.obtainMethod === 'string' ? row.obtainMethod : null;
};
const isMilestoneAccessory = (item) => MILESTONE_METHODS.has(obtainedBy(item));
const isShinyCollectionReward = (item) => obtainedBy(item) === 'shiny_collection';
const isRhythmMilestoneReward = (item) => obtainedBy(item) === 'rhythm_milestone';
const isRestaurantMilestoneReward = (item) => obtainedBy(item) === 'restaurant_milestone';

const HOUR_MS = 3600000;
const DAY_MS = 86400000;

function formatAccessoryRemainingTime(item, now = Date.now()) {
  const availability = getAccessoryAvailability(item, now);
  if (availability === 'permanent') return '';
  if (availability === 'upcoming') return '即将上架';
  if (availability === 'expired') return '已下架';
  const t = typeof now === 'number' && Number.isFinite(now) ? now : Date.now();
  const left = Math.max(0, getAccessoryLimitedWindow(item).endMs - t);
  if (left === 0) return '已下架';
  if (left < HOUR_MS) return '不足 1 小时';
  if (left < DAY_MS) return `剩 ${Math.ceil(left / HOUR_MS)} 小时`;
  return `剩 ${Math.ceil(left / DAY_MS)} 天`;
}

// The second argument is a time or an object whose `now` is used (the current time when absent).
const themeNow = (arg) => (arg && typeof arg === 'object' ? (arg.now ?? Date.now()) : arg ?? Date.now());
const getKeyboardThemeAvailability = (theme, arg) => getAccessoryAvailability(theme, themeNow(arg));
const getKeyBubbleThemeAvailability = (theme, arg) => getAccessoryAvailability(theme, themeNow(arg));

function ownedSet(ownedIds) {
  if (ownedIds instanceof Set) return ownedIds;
  return new Set(Array.isArray(ownedIds) ? ownedIds : []);
}

const visibleThemes = (table) => ({ now = Date.now(), ownedIds } = {}) => {
  const owned = ownedSet(ownedIds);
  return table.filter((row) => isAccessoryVisibleInShop(row, { now, isOwned: row.isFree === true || owned.has(row.id) }));
};
const getVisibleKeyboardThemes = visibleThemes(KEYBOARD_THEMES);
const getVisibleKeyBubbleThemes = visibleThemes(KEY_BUBBLE_THEMES);

// Collections: several shop rows under one card, each still bought on its own.
const collection = (id, name, pickerTitle, subTagLabel, slot, defaultMemberId, unitPrice) => Object.freeze(Object.fromEntries(
  Object.entries({ id, name, pickerTitle, subTagLabel, slot, defaultMemberId, unitPrice, desc: COLLECTION_DESCS[id] }).filter(([, v]) => v !== undefined),
));
const SHOP_COLLECTION_GROUPS = Object.freeze([
  collection('animal_plush_hood', '动物头套', '选择动物款式', undefined, 'head', 'plush_hood_bear', 200),
  collection('ear_out_hood', '露耳萌趣头套', '选择露耳款式', '3 款露耳造型', 'head', 'ear_hood_fish', 200),
  collection('cat_bowtie_series', '猫咪领结系列', '选择领结款式', '4 款领结造型', 'body', 'cat_bowtie_velvet_paw', 80),
]);

const getCollectionGroupMeta = (groupId) => SHOP_COLLECTION_GROUPS.find((g) => g.id === groupId) || null;

function getCollectionGroupMembers(groupId, species = 'cat') {
  if (!groupId) return [];
  return SHOP_ACCESSORIES.filter((r) => r.collectionGroup === groupId).map((r) => ({ ...r, slot: getAccessorySlot(r.id, species) }));
}

function speciesListed(row, species) {
  return row.species === 'all' || (Array.isArray(row.species) && row.species.includes(species));
}

// The shelf of one species: built-ins (never dated), then its own rows, then the rows it shares.
function getUnifiedShopItemsForSpecies(species, { now = Date.now(), ownedIds, includeUnavailable = false } = {}) {
  const sp = SHOP_SPECIES_IDS.includes(species) ? species : 'cat';
  const owned = ownedSet(ownedIds);
  const builtins = BUILTIN_ACCESSORIES.filter((r) => isAccessoryCompatibleWithSpecies(r.id, sp)).map((r) => getAccessoryMetaById(r.id, sp));
  const keep = (row) => includeUnavailable || isAccessoryVisibleInShop(row, { now, isOwned: owned.has(row.id) });
  const withSlot = (row) => ({ ...row, slot: getAccessorySlot(row.id, sp) });
  const own = SHOP_ACCESSORIES.filter((r) => r.species === sp && keep(r)).map(withSlot);
  const shared = SHOP_ACCESSORIES.filter((r) => speciesListed(r, sp) && keep(r)).map(withSlot);
  return [...builtins, ...own, ...shared];
}

export {
  SEASONAL_EVENTS, PLUSH_HOOD_MATERIALS, getSeasonalEventMeta, getAccessoryLimitedWindow, isAccessoryLimited, getAccessoryAvailability,
  isAccessoryVisibleInShop, isPlushHoodAccessory, hasPlushHoodMaterials, isEarOutHoodAccessory, isEarHidingHeadAccessory,
  isSingleEarRightHatAccessory, isCrownEarHidingHatAccessory, normalizePlushHoodMaterial, doesHeadAccessorySuppressBody, getMilestoneRequirement,
  ACTIONS_PER_STAR, POMO_MIN_STAR_MINUTES, POMO_STARS_PER_5_MIN, POMO_MAX_STARS_PER_ROUND, SHOP_SPECIES_IDS,
  UPRIGHT_MOUSE_SPECIES, ACCESSORY_SLOTS, FREE_ACCESSORY_IDS, DEFAULT_KEYBOARD_THEME_ID, DEFAULT_KEY_BUBBLE_THEME_ID,
  DEFAULT_PLUSH_HOOD_MATERIAL, DEFAULT_MOUSE_BY_SPECIES, BUILTIN_ACCESSORIES, BUILTIN_SIGNATURE_META, SHOP_ACCESSORIES,
  getShopAccessoryById, getAccessoryMetaById, getAccessorySlot, isValidAccessoryId, getAllAccessoryIds,
  isFreeAccessory, getDefaultMouseForSpecies, isAccessoryCompatibleWithSpecies, KEYBOARD_THEMES, KEY_BUBBLE_THEMES,
  getKeyboardThemeById, getKeyBubbleThemeById, isMilestoneItem, isValidKeyboardThemeId, isFreeKeyboardTheme, isValidKeyBubbleThemeId,
  isFreeKeyBubbleTheme, isMilestoneAccessory, isShinyCollectionReward, isRhythmMilestoneReward, isRestaurantMilestoneReward,
  formatAccessoryRemainingTime, getKeyboardThemeAvailability, getKeyBubbleThemeAvailability, getVisibleKeyboardThemes,
  getVisibleKeyBubbleThemes, SHOP_COLLECTION_GROUPS, getCollectionGroupMeta, getCollectionGroupMembers, getUnifiedShopItemsForSpecies,
};
