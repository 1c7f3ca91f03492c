// Fishing achievements, angler titles, collection milestones and the shiny grand reward, with the evaluation.
import { FISH_SPECIES, FISHING_RODS, DEFAULT_ROD_ID, getFishById, normalizeFishWeight, getSizeTier } from './fishingCatalog.js?v=1';

const ach = (id, name, tier, stars, title, condition, unlockedMemo) => Object.freeze({
  id, name, tier, stars, title: title ? Object.freeze({ id: title[0], label: title[1], tone: title[2] }) : null, condition, unlockedMemo,
});
const FISHING_ACHIEVEMENTS = Object.freeze([
  ach('ach_first_catch', '初试垂纶', 'common', 5, ['title_first_catch', '湖畔初钓', 'common'], (m) => m.totalCatches >= 1, '在微风轻拂的湖畔，迎来了你的第一尾渔获。'),
  ach('ach_first_escape', '空军也是缘', 'common', 5, null, (m) => m.totalEscapes >= 1, '鱼线轻颤又归于平静，跑掉的那条总像特别大。'),
  ach('ach_ten_catches', '悠闲垂钓客', 'common', 10, ['title_leisure_angler', '慢节奏钓客', 'common'], (m) => m.totalCatches >= 10, '水波起落间，你已渐渐摸清了湖畔的温柔节奏。'),
  ach('ach_thirty_catches', '手气回暖', 'common', 10, null, (m) => m.totalCatches >= 30, '浮漂频频点头，木栈桥边装满了轻松的好心情。'),
  ach('ach_moyu_veteran', '摸鱼老手', 'rare', 15, ['title_moyu_master', '摸鱼达人', 'rare'], (m) => m.totalCatches >= 80, '工作间隙的片刻悠然，早已化作丰收的日常仪式。'),
  ach('ach_two_hundred_catches', '百竿不倦', 'epic', 25, ['title_evergreen_rod', '百竿常青', 'epic'], (m) => m.totalCatches >= 200, '晴风细雨皆成风景，岁月记下了你百余次落竿的从容。'),
  ach('ach_golden_cast_first', '黄金一抛', 'common', 10, ['title_golden_caster', '金波抛手', 'rare'], (m) => m.goldenCatches >= 1, '恰到好处的抛物线落入金色甜区，水面漾开璀璨波纹。'),
  ach('ach_golden_cast_master', '神乎其技', 'epic', 20, ['title_golden_touch', '黄金手感', 'epic'], (m) => m.goldenCatches >= 15, '一次次精准落点，仿佛连湖风都默契地为你托起鱼线。'),
  ach('ach_starry_night_angler', '星夜孤钓', 'rare', 10, ['title_starry_shore', '星夜守岸', 'rare'], (m) => m.nightCatches >= 1, '星河倒映在夜色湖面，一盏微光陪你安静等到鱼儿咬钩。'),
  ach('ach_idle_harvest', '佛系也丰收', 'common', 10, null, (m) => m.idleCatches >= 10, '放手交由微风与耐心，不知不觉间鱼篓也悄然满载。'),
  ach('ach_rod_collector', '工欲善其事', 'rare', 15, ['title_rod_connoisseur', '藏竿雅士', 'rare'], (m) => m.ownedRods >= 2, '称手的良竿在握，每一次落水都添了几分优雅底气。'),
  ach('ach_first_shiny', '微光初现', 'rare', 15, ['title_starlight_catcher', '星光捕手', 'epic'], (m) => m.shinyCount >= 1, '水面跃起一抹不同寻常的幻彩流光，幸运悄然降临。'),
  ach('ach_shiny_collector', '幻彩收藏家', 'epic', 30, ['title_prism_pilgrim', '幻彩巡礼', 'epic'], (m) => m.shinyCount >= 10, '多道珍稀异色齐聚一堂，让你的水族馆如极光般绚丽。'),
  ach('ach_first_giant', '巨物来袭', 'rare', 15, ['title_giant_hunter', '巨物猎手', 'rare'], (m) => m.giantSpecimens >= 1 || m.giantCatches >= 1, '沉甸甸的拉力之后，一尾戴着小金冠的巨无霸破水而出。'),
  ach('ach_giant_collector', '皇冠满载', 'epic', 25, ['title_crowned_glory', '王冠加冕', 'legendary'], (m) => m.giantSpecimens >= 10, '水族馆里金冠熠熠生辉，每一尾都是令人屏息的传奇体型。'),
  ach('ach_first_legendary', '传说降临', 'epic', 20, ['title_legend_witness', '传说见证者', 'legendary'], (m) => m.legendarySpecies >= 1 || m.legendaryCatches >= 1, '传说中的神秘鱼王为你现身，这一竿注定被长久铭记。'),
  ach('ach_shiny_giant', '双喜临门', 'legendary', 35, ['title_miracle_hand', '奇迹之手', 'legendary'], (m) => m.shinyGiantSpecimens >= 1 || m.shinyGiantCatches >= 1, '幻彩异色与巨无霸皇冠罕见重叠，这是湖畔最珍贵的奇迹。'),
  ach('ach_full_aquarium', '满缸生辉', 'rare', 15, ['title_curator', '生态馆长', 'rare'], (m) => m.aquariumEntries >= 30, '三十尾精心挑选的鱼儿悠然共游，小小水族馆生机盎然。'),
  ach('ach_shallow_master', '浅滩通晓', 'rare', 20, null, (m) => m.zoneComplete.shallow, '阳光轻洒的浅水溪流，已不再有任何生灵是你未曾相识的。'),
  ach('ach_mid_master', '中水巡游', 'epic', 20, null, (m) => m.zoneComplete.mid, '珊瑚与水草交织的中层水域，全数收录进你的博物笔记。'),
  ach('ach_deep_master', '深渊探秘', 'epic', 25, ['title_abyss_explorer', '深海探秘者', 'epic'], (m) => m.zoneComplete.deep, '潜入静谧幽蓝的最深水域，所有隐秘的深海居民尽收眼底。'),
  ach('ach_half_encyclopedia', '半壁图鉴', 'epic', 25, ['title_naturalist', '博物钓师', 'epic'], (m) => m.discovered >= 50, '半百鱼影跃然纸上，你的图鉴正渐渐丰盈成一部水下诗集。'),
  ach('ach_ten_legendaries', '十全传说', 'legendary', 35, ['title_legend_reaper', '传说收割者', 'legendary'], (m) => m.legendarySpecies >= 10, '十余位水下传说鱼王齐聚名录，湖畔流传起属于你的佳话。'),
  ach('ach_all_species', '海灵之主', 'legendary', 50, ['title_ocean_sovereign', '潮汐海灵之主', 'legendary'], (m) => m.discovered >= 100, '百种水族尽数点亮，潮汐与星海共同为你加冕。'),
  ach('ach_all_shiny', '万象星海', 'prismatic', 300, ['title_prismatic_sovereign', '万象幻彩之主', 'prismatic'], (m) => m.shinyCount >= 100, '百尾异色幻光尽数入藏，整片星海为你折射出独一无二的霓虹极光。'),
]);

const FISHING_TITLES = Object.freeze(FISHING_ACHIEVEMENTS.filter((a) => a.title).map((a) => Object.freeze({
  ...a.title, achievementId: a.id, achievementName: a.name,
})));

const milestone = (count, accessoryId, name, slot, slotLabel, setStageLabel, desc) =>
  Object.freeze({ count, accessoryId, name, slot, slotLabel, setStageLabel, desc });
const FISHING_COLLECTION_MILESTONES = Object.freeze([
  milestone(20, 'ocean_goggles', '潮汐泡泡潜水镜', 'face', '面饰', '初见潮汐', '收集满 20 种图鉴解锁 · 全 8 宠通用'),
  milestone(40, 'ocean_sailor_cape', '海韵水手披肩', 'body', '身体', '逐浪扬帆', '收集满 40 种图鉴解锁 · 全 8 宠通用'),
  milestone(60, 'mouse_pearl_shell', '珍珠贝壳鼠标', 'mouse', '鼠标', '珠光映岸', '收集满 60 种图鉴解锁 · 直立伙伴通用'),
  milestone(80, 'ocean_coral_crown', '海洋珍珠皇冠', 'head', '头饰', '珍珠加冕', '收集满 80 种图鉴解锁 · 全 8 宠通用'),
  milestone(100, 'ocean_tide_wings', '深海星潮光翼', 'wings', '翅膀', '海灵全套达成', '集齐全部 100 种图鉴解锁 · 凑齐「潮汐海灵」整套'),
]);

const SHINY_COLLECTION_GRAND_REWARD = Object.freeze({
  count: 100, achievementId: 'ach_all_shiny', bonusStars: 300, titleId: 'title_prismatic_sovereign', titleLabel: '万象幻彩之主',
  keyboardId: 'kb_shiny_prismatic', keyboardName: '万象幻彩闪光键盘', bubbleId: 'bubble_shiny_prismatic', bubbleName: '幻彩琉璃泡泡',
});
const SHINY_COLLECTION_REWARD_IDS = Object.freeze(['kb_shiny_prismatic', 'bubble_shiny_prismatic']);

const ACH_BY_ID = new Map(FISHING_ACHIEVEMENTS.map((a) => [a.id, a]));
const TITLE_BY_ID = new Map(FISHING_TITLES.map((t) => [t.id, t]));
const ZONE_SPECIES = Object.freeze(Object.fromEntries(['shallow', 'mid', 'deep'].map((z) => [z, FISH_SPECIES.filter((s) => s.depthZone === z)])));
const LEGENDARY_SPECIES = FISH_SPECIES.filter((s) => s.rarity === 'legendary');

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const own = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);
const count = (v) => {
  const n = Math.floor(Number(v));
  return Number.isFinite(n) && n > 0 ? n : 0;
};
const mapOf = (v) => (isObject(v) ? v : {});
const isSet = (v) => v !== undefined && v !== null && v !== false;

const isValidAchievementId = (value) => typeof value === 'string' && ACH_BY_ID.has(value);
const isValidFishingTitleId = (value) => typeof value === 'string' && TITLE_BY_ID.has(value);
const getFishingTitleById = (id) => (isValidFishingTitleId(id) ? TITLE_BY_ID.get(id) : null);

function isTitleUnlocked(record, titleId) {
  const title = getFishingTitleById(titleId);
  return Boolean(title) && isSet(mapOf(record?.achievementsUnlocked)[title.achievementId]);
}
const getUnlockedTitleIds = (record) => FISHING_TITLES.filter((t) => isTitleUnlocked(record, t.id)).map((t) => t.id);
function getEquippedTitleMeta(record) {
  const id = isObject(record) ? record.equippedTitleId : null;
  return isTitleUnlocked(record, id) ? getFishingTitleById(id) : null;
}

function isGiantRecord(id, value) {
  const species = getFishById(id);
  if (!species || !isSet(value)) return false;
  const kg = Number(isObject(value) ? value.maxWeightKg : NaN);
  return getSizeTier(normalizeFishWeight(species, Number.isFinite(kg) ? kg : NaN)).id === 'giant';
}

function getOwnedGiantSpecimensCount(record) {
  const r = isObject(record) ? record : {};
  let n = 0;
  for (const map of [mapOf(r.speciesRecords), mapOf(r.shinyRecords)]) {
    for (const [id, value] of Object.entries(map)) if (isGiantRecord(id, value)) n += 1;
  }
  return n;
}

function ownedRodCount(shopState) {
  const unlocked = new Set(Array.isArray(shopState?.unlockedIds) ? shopState.unlockedIds : []);
  return FISHING_RODS.filter((rod) => rod.isFree || rod.id === DEFAULT_ROD_ID || unlocked.has(rod.id)).length;
}

function computeFishingMetrics(record, shopState = null) {
  const r = isObject(record) ? record : {};
  const species = mapOf(r.speciesRecords);
  const shiny = mapOf(r.shinyRecords);
  const stats = mapOf(r.stats);
  const hasSet = (id) => (own(species, id) && isSet(species[id])) || (own(shiny, id) && isSet(shiny[id]));
  const zoneCount = Object.fromEntries(Object.entries(ZONE_SPECIES).map(([z, list]) => [z, list.filter((s) => hasSet(s.id)).length]));
  return {
    totalCatches: count(r.totalCatches),
    totalEscapes: count(r.totalEscapes),
    ...Object.fromEntries(['manualCatches', 'idleCatches', 'goldenCatches', 'giantCatches', 'shinyCatches', 'legendaryCatches',
      'shinyGiantCatches', 'nightCatches'].map((k) => [k, count(stats[k])])),
    discovered: new Set([...Object.keys(species), ...Object.keys(shiny)]).size,
    shinyCount: Object.keys(shiny).length,
    giantSpecimens: getOwnedGiantSpecimensCount(r),
    shinyGiantSpecimens: Object.entries(shiny).filter(([id, v]) => isGiantRecord(id, v)).length,
    aquariumEntries: Array.isArray(r.tankSpecimenKeys) ? r.tankSpecimenKeys.length : 0,
    zoneCount,
    zoneComplete: Object.fromEntries(Object.entries(ZONE_SPECIES).map(([z, list]) => [z, zoneCount[z] >= list.length])),
    legendarySpecies: LEGENDARY_SPECIES.filter((s) => hasSet(s.id)).length,
    ownedRods: ownedRodCount(shopState),
  };
}

function evaluateFishingAchievementsAndMilestones(record, { shopState = null, now = Date.now() } = {}) {
  const n = typeof now === 'number' && Number.isFinite(now) && now > 0 ? Math.floor(now) : Date.now();
  const input = isObject(record) ? record : {};
  const achievements = { ...mapOf(input.achievementsUnlocked) };
  const claimed = new Set((Array.isArray(input.claimedMilestones) ? input.claimedMilestones : [])
    .map((v) => Math.floor(Number(v))).filter(Number.isFinite));
  const metrics = computeFishingMetrics(input, shopState);
  const newlyUnlockedAchievements = [];
  let bonus = 0;
  for (const a of FISHING_ACHIEVEMENTS) {
    if (isSet(achievements[a.id]) || !a.condition(metrics)) continue;
    achievements[a.id] = { unlockedAt: n };
    newlyUnlockedAchievements.push(a);
    bonus += a.stars;
  }
  const newlyUnlockedMilestones = [];
  const unlockedAccessoryIds = [];
  for (const m of FISHING_COLLECTION_MILESTONES) {
    if (m.count > metrics.discovered) continue;
    if (!claimed.has(m.count)) {
      claimed.add(m.count);
      newlyUnlockedMilestones.push(m);
    }
    unlockedAccessoryIds.push(m.accessoryId);
  }
  const shinyComplete = metrics.shinyCount >= SHINY_COLLECTION_GRAND_REWARD.count;
  if (shinyComplete) unlockedAccessoryIds.push(...SHINY_COLLECTION_REWARD_IDS);
  const newlyCompletedShiny = newlyUnlockedAchievements.some((a) => a.id === SHINY_COLLECTION_GRAND_REWARD.achievementId);
  const base = { newlyUnlockedAchievements, newlyUnlockedMilestones, newlyCompletedShiny, shinyComplete, unlockedAccessoryIds };
  if (!newlyUnlockedAchievements.length && !newlyUnlockedMilestones.length) {
    return { changed: false, state: record, ...base, bonusStarsEarned: 0 };
  }
  const state = {
    ...input,
    totalStarsFromFishing: count(input.totalStarsFromFishing) + bonus,
    achievementsUnlocked: achievements,
    claimedMilestones: [...claimed].sort((a, b) => a - b),
    // A clock set back must not make the record look older than it is.
    updatedAt: Math.max(count(input.updatedAt), n),
  };
  return { changed: true, state, ...base, bonusStarsEarned: bonus };
}

export {
  FISHING_ACHIEVEMENTS, FISHING_TITLES, FISHING_COLLECTION_MILESTONES, SHINY_COLLECTION_GRAND_REWARD, SHINY_COLLECTION_REWARD_IDS,
  isValidAchievementId, isValidFishingTitleId, getFishingTitleById, isTitleUnlocked, getUnlockedTitleIds, getEquippedTitleMeta,
  getOwnedGiantSpecimensCount, computeFishingMetrics, evaluateFishingAchievementsAndMilestones,
};
