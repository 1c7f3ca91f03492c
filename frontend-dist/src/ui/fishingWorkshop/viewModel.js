// The workshop screen's view model: everything the markup shows, from the record, the rods and the choice.
import { FISHING_RODS, getFishingRodById } from '../../engine/fishingCatalog.js?v=1';
import { ROD_UPGRADE_CATALOG, FISHING_BAIT_CATALOG, MAX_ROD_UPGRADE_LEVEL, DAILY_IDLE_BASKET_CAP, getRodUpgradeCost, getRodUpgradeChance,
  computeEffectiveFishingModifiers, computeBasketExchangeValue, getShinyPityThreshold, sanitizeWorkshopState, formatLevelEffect } from '../../engine/fishingWorkshop.js?v=1';
import { getLocalDateKey } from '../../engine/storeUtils.js?v=1';

const PART_META = Object.freeze({
  steady_grip: { label: '握把与绕线轮', short: '握把轮', accent: '#d98218', hotspot: [0.19, 0.72, 0.13, 0.16] },
  shiny_charm: { label: '竿身与竿尖星核', short: '竿尖星核', accent: '#9b59d0', hotspot: [0.61, 0.25, 0.15, 0.16] },
  deep_lure: { label: '导流浮漂', short: '导流浮漂', accent: '#2f78ad', hotspot: [0.79, 0.5, 0.11, 0.14] },
  giant_hook: { label: '牵引鱼钩', short: '牵引鱼钩', accent: '#c97a16', hotspot: [0.79, 0.77, 0.11, 0.14] },
});
const RAIL_ORDER = Object.freeze(['steady_grip', 'shiny_charm', 'deep_lure', 'giant_hook']);
const LIST_ORDER = Object.freeze(['shiny_charm', 'deep_lure', 'steady_grip', 'giant_hook']);
const AURA_LABELS = ['素雅原竿', '鎏光微芒', '星辉流转', '满阶星冕'];
const BASKET_ROWS = Object.freeze([['common', '普通', 'common'], ['rare', '稀有', 'rare'], ['epic', '史诗', 'epic'], ['legendary', '传说', 'legendary'],
  ['shinyDup', '重复异色', 'shiny'], ['giantBonus', '巨无霸加赠', 'giant']]);
const BAIT_PICTURE_DIR = './src/assets/fishing/pixel/';

// A rate in percent: clamped, one decimal, no decimal when whole.
function formatRatePercent(rate) {
  const v = Math.round(Math.min(100, Math.max(0, (Number(rate) || 0) * 100)) * 10) / 10;
  return `${Number.isInteger(v) ? v : v.toFixed(1)}%`;
}

const auraOf = (total) => {
  const tier = total === 0 ? 0 : total <= 10 ? 1 : total <= 25 ? 2 : 3;
  return { tier, label: AURA_LABELS[tier] };
};

const effectText = (id, level) => (level <= 0 ? '当前 无加成' : `Lv.${level} ${formatLevelEffect(id, level)}`);

function buildWorkshopViewModel({ record, effectiveRodId = 'rod_bamboo', ownedRodIds = [], selectedUpgradeId = null, requestedTray = null, today = getLocalDateKey() }) {
  const w = sanitizeWorkshopState(record?.workshop);
  const rod = getFishingRodById(effectiveRodId);
  const owned = new Set(ownedRodIds);
  const upgrades = LIST_ORDER.map((id) => {
    const meta = ROD_UPGRADE_CATALOG.find((u) => u.id === id);
    const level = Math.min(meta.maxLevel, w.upgrades[id]);
    const isMax = level >= meta.maxLevel;
    const cost = isMax ? 0 : getRodUpgradeCost(id, level) ?? 0;
    const failCount = Math.min(10, w.upgradeFails[id]);
    const chance = isMax ? { baseRate: 1, blessingBonus: 0, effectiveChance: 1 } : getRodUpgradeChance(id, level, failCount);
    return {
      id, name: meta.name, shortDesc: meta.shortDesc, ...PART_META[id], level, maxLevel: meta.maxLevel, isMax, cost, canAfford: !isMax && cost > 0 && w.scales >= cost,
      failCount, baseRate: chance.baseRate, blessingBonus: chance.blessingBonus, effectiveChance: chance.effectiveChance,
      isGuaranteedByBlessing: failCount > 0 && chance.effectiveChance >= 1, baseRateText: formatRatePercent(chance.baseRate),
      blessingText: formatRatePercent(chance.blessingBonus), chanceText: formatRatePercent(chance.effectiveChance),
      currentEffectText: effectText(id, level), nextEffectText: isMax ? '已达最高强化' : `Lv.${level + 1} ${formatLevelEffect(id, level + 1)}`,
    };
  });
  const affordableUpgradeIds = upgrades.filter((u) => u.canAfford).map((u) => u.id);
  const selectedId = upgrades.some((u) => u.id === selectedUpgradeId) ? selectedUpgradeId : affordableUpgradeIds[0] ?? 'shiny_charm';
  const basket = computeBasketExchangeValue(w);
  const activeBait = FISHING_BAIT_CATALOG.find((b) => b.id === w.equippedBaitId && w.baits[b.id] > 0) ?? null;
  const modifiers = computeEffectiveFishingModifiers({ rod, workshop: w, baitId: activeBait?.id ?? null });
  const goldenModifiers = computeEffectiveFishingModifiers({ rod, workshop: w, baitId: activeBait?.id ?? null, isGoldenCast: true });
  const pityThreshold = getShinyPityThreshold(w);
  const pityGuaranteed = modifiers.pityGuaranteed ?? w.shinyPityCount >= pityThreshold - 1;
  const idleUsed = w.dailyIdleBasketDate === today ? Math.min(DAILY_IDLE_BASKET_CAP, w.dailyIdleBasketCount) : 0;
  const total = upgrades.reduce((s, u) => s + u.level, 0);
  return {
    scales: w.scales, totalUpgradeLevel: total, maxTotalUpgradeLevel: 4 * MAX_ROD_UPGRADE_LEVEL, rodId: rod.id, rodName: rod.name, rodTierLabel: rod.tierLabel,
    rodAccent: rod.accent, aura: auraOf(total),
    rods: FISHING_RODS.map((r) => ({ id: r.id, name: r.name, shortName: r.shortName, tierLabel: r.tierLabel, accent: r.accent,
      isOwned: r.isFree || r.id === 'rod_bamboo' || owned.has(r.id), isEquipped: r.id === rod.id })),
    upgrades, affordableUpgradeIds, selectedUpgradeId: selectedId, selectedUpgrade: upgrades.find((u) => u.id === selectedId),
    activeTray: requestedTray === 'basket' || requestedTray === 'baits' ? requestedTray : basket.totalScales > 0 ? 'basket' : 'baits',
    modifiers, goldenModifiers, pityCount: w.shinyPityCount, pityThreshold,
    pityPercent: pityGuaranteed ? 100 : Math.max(0, Math.min(100, Math.round((w.shinyPityCount / pityThreshold) * 100))), pityGuaranteed,
    idleBasket: { used: idleUsed, cap: DAILY_IDLE_BASKET_CAP, capReached: idleUsed >= DAILY_IDLE_BASKET_CAP },
    basket, basketRows: BASKET_ROWS.map(([id, label, tone]) => (id === 'giantBonus'
      ? { id, label, tone, count: basket.giantBonusCount, scales: basket.giantBonusScales }
      : { id, label, tone, count: basket.buckets[id].count, scales: basket.buckets[id].scales })),
    baits: FISHING_BAIT_CATALOG.map((b) => ({
      id: b.id, name: b.name, shortName: b.shortName, desc: b.desc, accent: b.accent, picture: `${BAIT_PICTURE_DIR}${b.id}.png`, count: w.baits[b.id],
      priceSingle: b.priceSingle, pricePack5: b.pricePack5, isEquipped: w.equippedBaitId === b.id && w.baits[b.id] > 0,
      canBuy1: w.scales >= b.priceSingle, canBuy5: w.scales >= b.pricePack5,
    })),
    activeBaitId: activeBait?.id ?? null, activeBaitName: activeBait?.shortName ?? null, activeBaitCount: activeBait ? w.baits[activeBait.id] : 0,
  };
}

// The line under the chance bar, first match wins.
function chanceLine(u) {
  if (u.isGuaranteedByBlessing) return '祝福已满 · 下次强化必成 (100%)';
  if (u.failCount > 0) return `基础 ${u.baseRateText} + 祝福 ${u.blessingText}（已蓄 ${u.failCount} 次，失败不降级）`;
  if (u.baseRate >= 1) return '基础成功率 100% · 本阶强化必成';
  return `基础成功率 ${u.baseRateText} · 失败不降级，每次 +10% 祝福`;
}

const REASON_TEXTS = Object.freeze({
  insufficient_scales: '潮汐鳞片不足', max_level: '该项强化已达满级', empty_basket: '鱼篓暂无余鱼可兑换', empty_bucket: '鱼篓暂无余鱼可兑换',
  out_of_stock: '该鱼饵库存不足，请先购入',
});
const reasonText = (reason) => REASON_TEXTS[reason] ?? '操作未能完成，请稍后重试';

// Flying scales for an exchange: 10 + 0.9 * sqrt(scales), rounded and kept within 10..22.
const flyingScaleCount = (scales) => Math.min(22, Math.max(10, Math.round(10 + 0.9 * Math.sqrt(Math.max(0, scales)))));
const exchangeSoundLevel = (scales, all) => (all && scales >= 100 ? 3 : scales >= 30 ? 2 : 1);

function forgeFailToast(baseRate, nextFails) {
  const c = Math.round(Math.min(1, baseRate + nextFails * 0.1) * 100);
  return c >= 100 ? '锻造未成，星辉祝福已满（下次 100% 必成）' : `锻造未成，星辉祝福 +10%（下次成功率 ${c}%）`;
}

export {
  PART_META, RAIL_ORDER, LIST_ORDER, AURA_LABELS, BASKET_ROWS, formatRatePercent, buildWorkshopViewModel, chanceLine, reasonText, flyingScaleCount,
  exchangeSoundLevel, forgeFailToast,
};
