// View models of the collection views: the encyclopedia grid, the spotlight card and the achievements tab.
// Pure: the page renders what these answer.
import { FISH_SPECIES, DEPTH_ZONE_IDS, FISH_RARITY_IDS, getDepthMeta, getRarityMeta, getFishById, normalizeFishWeight, getSizeTier,
  formatFishWeight, MAX_AQUARIUM_CAPACITY } from '../engine/fishingCatalog.js?v=1';
import { FISHING_ACHIEVEMENTS, FISHING_TITLES, FISHING_COLLECTION_MILESTONES, SHINY_COLLECTION_GRAND_REWARD, getUnlockedTitleIds, getEquippedTitleMeta } from '../engine/fishingAchievements.js?v=1';
import { getDiscoveredSpeciesCount, getDiscoveredShinyCount, isSpecimenInTank } from '../engine/fishingStore.js?v=1';

const CHAPTERS = Object.freeze({ shallow: ['浅水浅滩', '#57b8a3'], mid: ['珊瑚中水', '#4295c9'], deep: ['星海深水', '#6c68b8'] });
const own = (o, k) => Object.prototype.hasOwnProperty.call(o ?? {}, k);
const pct = (n, d) => Math.round((100 * n) / Math.max(1, d));

function speciesState(record, s) {
  const plain = own(record.speciesRecords, s.id) ? record.speciesRecords[s.id] : null;
  const shiny = own(record.shinyRecords, s.id) ? record.shinyRecords[s.id] : null;
  const heaviest = Math.max(plain?.maxWeightKg ?? 0, shiny?.maxWeightKg ?? 0);
  const tier = getSizeTier(normalizeFishWeight(s, heaviest));
  return { plain, shiny, discovered: Boolean(plain || shiny), heaviest, tier, giant: (plain || shiny) && tier.id === 'giant' };
}

function dexCard(record, s, status, inChapter) {
  const st = speciesState(record, s);
  const index = FISH_SPECIES.indexOf(s) + 1;
  const rarity = getRarityMeta(s.rarity);
  const zone = getDepthMeta(s.depthZone);
  if (!st.discovered) {
    return { id: s.id, discovered: false, number: `#${String(index).padStart(2, '0')}`, zoneTag: inChapter ? null : zone.shortLabel, name: '???', meta: rarity.label, alt: '未发现鱼影',
      shinyLook: false, giantLook: false, variant: 'plain', glints: [] };
  }
  const shinyLook = Boolean(st.shiny) && (status === 'shiny_only' || !st.plain);
  const shown = shinyLook ? st.shiny : st.plain;
  const inTank = isSpecimenInTank(record, s.id, false) || isSpecimenInTank(record, s.id, true);
  const glints = shinyLook || s.rarity === 'legendary' ? ['✦', '✦', '✦'] : s.rarity === 'epic' ? ['✧', '✧'] : s.rarity !== 'common' ? ['✧'] : [];
  return {
    id: s.id, discovered: true, rarityLabel: rarity.label, rarityColor: rarity.color, hasShiny: Boolean(st.shiny), isGiant: st.giant,
    zoneTag: inTank ? (inChapter ? null : { label: zone.shortLabel, trophy: Boolean(st.tier.badge) }) : null, waiting: !inTank, name: shinyLook ? `✨ ${s.name}` : s.name,
    meta: `${formatFishWeight(shown.maxWeightKg)} · ${(st.plain?.catchCount ?? 0) + (st.shiny?.catchCount ?? 0)} 次`, alt: s.name, shinyLook,
    giantLook: getSizeTier(normalizeFishWeight(s, shown.maxWeightKg)).id === 'giant', variant: shinyLook ? 'shiny' : 'plain', glints,
  };
}

function buildDexViewModel(record, { status = 'all', zone = 'all', rarity = 'all' } = {}) {
  const discovered = getDiscoveredSpeciesCount(record);
  const shinyCount = getDiscoveredShinyCount(record);
  const matches = FISH_SPECIES.filter((s) => {
    if (zone !== 'all' && s.depthZone !== zone) return false;
    if (rarity !== 'all' && s.rarity !== rarity) return false;
    const st = speciesState(record, s);
    if (status === 'owned') return st.discovered;
    if (status === 'shiny_only') return Boolean(st.shiny);
    if (status === 'locked') return !st.discovered;
    return true;
  });
  const vm = {
    progress: { text: `图鉴 ${discovered}/100`, percent: pct(discovered, 100), shiny: `✨ ${shinyCount}` },
    statusButtons: [['all', '全部'], ['owned', '已解锁'], ['shiny_only', shinyCount ? `✨ 异色 ${shinyCount}` : '✨ 异色'], ['locked', '未解锁']]
      .map(([value, label]) => ({ value, label, pressed: value === status })),
    zoneLabel: zone === 'all' ? '全部' : getDepthMeta(zone).label,
    zoneOptions: [{ value: 'all', label: '全部水层', sub: '100种' }, ...DEPTH_ZONE_IDS.map((z) => ({ value: z, label: getDepthMeta(z).label, sub: getDepthMeta(z).rangeText }))],
    rarityLabel: rarity === 'all' ? '全部' : getRarityMeta(rarity).label,
    rarityOptions: [{ value: 'all', label: '全部稀有度' }, ...FISH_RARITY_IDS.map((r) => ({ value: r, label: getRarityMeta(r).label, dot: getRarityMeta(r).color }))],
    empty: matches.length ? null : status === 'shiny_only' ? '暂未解锁该条件下的异色鱼（手动钓鱼有概率出现）' : '当前筛选条件下暂无鱼种',
    chapters: null, cards: null,
  };
  if (zone === 'all') {
    vm.chapters = DEPTH_ZONE_IDS.map((z) => {
      const cards = matches.filter((s) => s.depthZone === z);
      const all = FISH_SPECIES.filter((s) => s.depthZone === z);
      return { zone: z, title: CHAPTERS[z][0], dot: CHAPTERS[z][1], count: `${all.filter((s) => speciesState(record, s).discovered).length} / ${all.length}`,
        cards: cards.map((s) => dexCard(record, s, status, true)) };
    }).filter((c) => c.cards.length);
  } else vm.cards = matches.map((s) => dexCard(record, s, status, false));
  return vm;
}

function buildSpotlightModel(record, speciesId, variant = null) {
  const s = getFishById(speciesId);
  if (!s) return null;
  const st = speciesState(record, s);
  const v = variant === 'shiny' || variant === 'plain' ? variant : st.shiny && !st.plain ? 'shiny' : 'plain';
  const shiny = v === 'shiny';
  const rec = shiny ? st.shiny : st.plain;
  const unlocked = Boolean(rec);
  const zone = getDepthMeta(s.depthZone);
  const rarity = getRarityMeta(s.rarity);
  const inTank = unlocked && isSpecimenInTank(record, s.id, shiny);
  const tankCount = record.tankSpecimenKeys.length;
  const model = {
    species: s, variant: v, unlocked, isShiny: shiny, inTank,
    tabs: [{ value: 'plain', label: st.plain ? '普通标本' : '普通 · 未解锁', on: !shiny }, { value: 'shiny', label: st.shiny ? '✨ 异色标本' : '✨ 异色 · 未解锁', on: shiny }],
    kicker: `${shiny ? '✨ 异色 · ' : ''}${rarity.label} · ${zone.label} · 手动 +${rarity.stars}✦`, kickerColor: shiny ? '#7e3ea3' : rarity.color,
    stageNote: unlocked ? (shiny ? '✨ 16-bit 幻彩异色标本' : '16-bit 实时生态标本') : '解锁后显示真实色彩',
    isGiant: unlocked && getSizeTier(normalizeFishWeight(s, rec.maxWeightKg)).id === 'giant',
  };
  if (unlocked) {
    const n = normalizeFishWeight(s, rec.maxWeightKg);
    const tier = getSizeTier(n);
    Object.assign(model, {
      title: shiny ? `✨ ${s.name}` : s.name, text: s.flavor,
      ruler: { label: `${tier.label}${tier.badge ? ` ${tier.badge}` : ''}`, percent: Math.round(Math.min(100, Math.max(4, 100 * n))),
        min: formatFishWeight(s.minWeightKg), best: `个人最重 ${formatFishWeight(rec.maxWeightKg)}`, max: formatFishWeight(s.maxWeightKg) },
      metrics: [[shiny ? '异色捕获' : '累计捕获', `${rec.catchCount} 次`], ['历史最轻', formatFishWeight(rec.minWeightKg)],
        ['物种范围', `${formatFishWeight(s.minWeightKg)}–${formatFishWeight(s.maxWeightKg)}`]],
      action: inTank ? { kind: 'toggle', label: '移出水族馆' } : { kind: 'toggle', label: `放入水族馆 (${tankCount}/${MAX_AQUARIUM_CAPACITY})` },
      manage: !inTank && tankCount >= MAX_AQUARIUM_CAPACITY,
    });
  } else {
    Object.assign(model, {
      title: shiny ? (st.discovered ? `未发现的异色「${s.name}」` : '未发现的神秘异色鱼影') : '未发现的神秘鱼影',
      text: shiny ? `异色品种仅在「手动钓鱼」模式下有概率出现（常出没于 ${zone.label}），前往装扮商店升级高品质鱼竿可大幅提高异色咬钩率！`
        : `据说常在「${zone.label}」（蓄力 ${zone.rangeText}）出没，快去抛一竿把它收进图鉴吧！`,
      clue: shiny ? ['异色捕获线索 · 仅手动模式概率触发', `升级装扮商店高品质鱼竿可大幅提升「${zone.label}」异色咬钩率`]
        : [`出没线索 · ${zone.label}（蓄力 ${zone.rangeText}）`, '首次手动收录额外奖励 +5✦，按个人最重纪录入缸展示'],
      metrics: [['出没水层', zone.label], ['稀有度', rarity.label], [shiny ? '首次异色' : '首次发现', `手动 +${rarity.stars + 5}✦`]],
      action: { kind: 'fish', label: shiny ? `去${zone.label}手动追异色` : `去${zone.label}抛一竿` }, manage: false,
    });
  }
  return model;
}

const spotlightPixelScale = (shapeType) => (['oarfish', 'whaleshark'].includes(shapeType) ? 2.6 : ['sunfish', 'jelly'].includes(shapeType) ? 2.65
  : ['betta', 'koi', 'moyuking'].includes(shapeType) ? 2.85 : 3);

function formatUnlockDate(ms) {
  const d = new Date(Number(ms));
  if (!(Number(ms) > 0) || !Number.isFinite(d.getTime())) return '已解锁';
  return `${d.getFullYear()}/${String(d.getMonth() + 1).padStart(2, '0')}/${String(d.getDate()).padStart(2, '0')}`;
}

function buildAchievementsViewModel(record, { filter = 'all' } = {}) {
  const unlocked = record.achievementsUnlocked ?? {};
  const unlockedList = FISHING_ACHIEVEMENTS.filter((a) => own(unlocked, a.id));
  const discovered = getDiscoveredSpeciesCount(record);
  const shinyHave = Object.keys(record.shinyRecords ?? {}).length;
  const m = SHINY_COLLECTION_GRAND_REWARD.count;
  const complete = shinyHave >= m;
  const worn = getEquippedTitleMeta(record);
  const reward = SHINY_COLLECTION_GRAND_REWARD;
  const list = FISHING_ACHIEVEMENTS.filter((a) => (filter === 'unlocked' ? own(unlocked, a.id) : filter === 'locked' ? !own(unlocked, a.id) : filter === 'titles' ? Boolean(a.title) : true));
  return {
    figures: [['已达成', `${Object.keys(unlocked).length}`, `/ ${FISHING_ACHIEVEMENTS.length}`],
      ['成就星币', `${unlockedList.reduce((s, a) => s + a.stars, 0)}`, `/ ${FISHING_ACHIEVEMENTS.reduce((s, a) => s + a.stars, 0)}✦`],
      ['已获称号', `${getUnlockedTitleIds(record).length}`, `/ ${FISHING_TITLES.length}`]],
    worn, titleOptions: FISHING_TITLES.filter((t) => getUnlockedTitleIds(record).includes(t.id)),
    milestones: {
      summary: `图鉴 ${discovered} / 100 · 已解锁 ${FISHING_COLLECTION_MILESTONES.filter((x) => discovered >= x.count).length} / ${FISHING_COLLECTION_MILESTONES.length} 件`,
      percent: pct(discovered, 100),
      nodes: FISHING_COLLECTION_MILESTONES.map((x) => ({ ...x, reached: discovered >= x.count, state: discovered >= x.count ? '去试戴 →' : `差 ${x.count - discovered} 种`,
        tip: discovered >= x.count ? `已解锁「${x.name}」，点击前往装扮商店试穿调色` : `图鉴收集满 ${x.count} 种自动解锁，点击可前往商店 3D 预览` })),
    },
    grand: {
      complete, percent: pct(Math.min(shinyHave, m), m),
      summary: complete ? `异色 ${shinyHave} / ${m} · 全部毕业奖励已解锁（含 +${reward.bonusStars}✦）` : `异色 ${shinyHave} / ${m} · 还差 ${m - shinyHave} 种即可解锁全套炫彩大奖 + ${reward.bonusStars}✦`,
      nodes: [
        { kind: 'title', tag: '唯一炫彩称号', name: reward.titleLabel, desc: `全库独享流动虹彩特效 + 一次性 +${reward.bonusStars}✦ 星星`,
          state: complete ? (worn?.id === reward.titleId ? '✦ 当前已佩戴' : '点击立即佩戴 →') : `异色差 ${m - shinyHave} 种`,
          lockedToast: `集齐全部 ${m} 种异色鱼后自动解锁唯一炫彩称号「${reward.titleLabel}」` },
        { kind: 'keyboard', tag: '专属 3D 键盘', name: reward.keyboardName, desc: '流动极光虹彩键帽 + 悬浮闪烁 3D 星光，全 8 宠通用', state: complete ? '去商店装备 →' : '去商店 3D 预览 →' },
        { kind: 'bubble', tag: '专属按键气泡', name: reward.bubbleName, desc: '半透虹彩琉璃肥皂泡 + 星尘流光，键盘/鼠标/手柄全生效', state: complete ? '去商店装备 →' : '去商店动态预览 →' },
      ],
    },
    filters: [['all', `全部 ${FISHING_ACHIEVEMENTS.length}`], ['unlocked', `已解锁 ${unlockedList.length}`], ['locked', `未解锁 ${FISHING_ACHIEVEMENTS.length - unlockedList.length}`],
      ['titles', `含称号 ${FISHING_TITLES.length}`]].map(([value, label]) => ({ value, label, on: value === filter })),
    empty: list.length ? null : '当前筛选下暂无成就条目',
    cards: list.map((a) => {
      const isOn = own(unlocked, a.id);
      return {
        id: a.id, name: a.name, stars: `+${a.stars}✦`, tier: a.title?.tone ?? a.tier ?? 'common', unlocked: isOn, memo: isOn ? a.unlockedMemo : null,
        date: isOn ? formatUnlockDate(unlocked[a.id]?.unlockedAt) : null,
        plaque: isOn && a.title ? { id: a.title.id, label: a.title.label, worn: worn?.id === a.title.id } : null,
        lockedText: isOn ? null : a.title ? `可得称号「${a.title.label}」` : '神秘印记',
      };
    }),
  };
}

export { CHAPTERS, speciesState, buildDexViewModel, buildSpotlightModel, spotlightPixelScale, formatUnlockDate, buildAchievementsViewModel };
