// The rod spotlight of the shop, with its animated rod and stats, and buying or equipping a rod (equipping is
// a fishing preference, not shop state). The rod cards are rodShelf.js's.
import { FISHING_RODS, getFishingRodById, getRarityMeta } from '../engine/fishingCatalog.js?v=1';
import { computeEffectiveFishingModifiers, MAX_ROD_UPGRADE_LEVEL, ROD_UPGRADE_IDS } from '../engine/fishingWorkshop.js?v=1';
import { setEquippedRodPreference } from '../engine/fishingOps.js?v=1';
import { drawArtFishingRodPreview } from '../engine/fishingArt/rodPreview.js?v=5';
import { isFishingRodOwned, getOwnedFishingRodIds, redeemFishingRod } from '../engine/shopEconomy.js?v=1';
import { effectiveRodId } from './shelfModel.js?v=1';
import { h } from './shelfView.js?v=1';
import { formatCompactPercent } from '../fishing/texts.js?v=1';

const SPOT_W = 392;
const SPOT_H = 280;
const MAX_WORKSHOP = MAX_ROD_UPGRADE_LEVEL * ROD_UPGRADE_IDS.length;

const pct = (x) => Math.round(x * 1000) / 10;
const clamp = (x, lo, hi) => Math.min(hi, Math.max(lo, x));

// The stat rows of a rod with the user's workshop: label, value, addition, bar ratio and colour.
function rodStats(rod, workshop) {
  const normal = computeEffectiveFishingModifiers({ rod, workshop, baitId: null });
  const golden = computeEffectiveFishingModifiers({ rod, workshop, baitId: null, isGoldenCast: true });
  const c = normal.shinyCharmLevel;
  const b = normal.deepLureLevel;
  const v = normal.steadyGripLevel;
  const y = normal.giantHookLevel;
  const deep = rod.rarityWeights.deep[3];
  const goldLeg = rod.rarityWeights.deep_golden[3];
  const rows = [
    { label: '深水 / 黄金传说', value: `${deep}% / ${goldLeg}%`, add: b > 0 ? ` (+工坊 Lv.${b})` : '', ratio: clamp((goldLeg + 0.8 * b) / 24, 0.18, 1), color: '#d98218' },
    {
      label: '手动 / 黄金异色', value: `${formatCompactPercent(rod.shinyRate)} / ${formatCompactPercent(rod.goldenShinyRate)}`,
      add: c > 0 ? ` (+${formatCompactPercent(normal.workshopShinyBonus)}/+${formatCompactPercent(golden.workshopShinyBonus)})` : '',
      ratio: clamp(golden.effectiveShinyRateGolden / 0.36, 0.16, 1), color: rod.rarity === 'prismatic' ? '#9c52f2' : '#8853b3',
    },
  ];
  if (rod.uncollectedShinyBias > 1) rows.push({ label: '未收录异色倾向', value: `${rod.uncollectedShinyBias}× 权重加成`, add: '', ratio: 1, color: 'linear-gradient(90deg, #63e2ff, #ff8ce0, #ffd66b)' });
  rows.push({
    label: '巨无霸权重加成', value: rod.giantBias > 0 ? `+${Math.round(rod.giantBias * 100)}%` : '基础',
    add: y > 0 ? ` (+${pct(normal.giantBias - rod.giantBias)}%)` : '', ratio: clamp(normal.giantBias / 0.26, 0.12, 1), color: '#c97a16',
  });
  rows.push({
    label: '拉竿安全甜区', value: rod.safeZoneBonus > 0 ? `+${pct(rod.safeZoneBonus)}%` : '基础',
    add: v > 0 ? ` (+${pct(normal.safeZoneBonus - rod.safeZoneBonus)}%)` : '', ratio: clamp(normal.safeZoneBonus / 0.11, 0.12, 1), color: '#2f78ad',
  });
  return { rows, total: normal.totalUpgradeLevel };
}

function createRodSpotlightController(ctx) {
  const { doc, $ } = ctx;
  const spot = $('rod-spotlight');
  const canvas = $('rod-spot-canvas');
  let selected = null;
  let frame = null;

  const workshop = () => (ctx.state.fishing && ctx.state.fishing.workshop) || null;
  const stars = () => Math.max(0, Math.floor(Number(ctx.state.shop.stars) || 0));

  function drawSpot(time) {
    if (!selected) return;
    try {
      drawArtFishingRodPreview(canvas.getContext('2d'), { width: SPOT_W, height: SPOT_H, rodId: selected, workshop: workshop(), activeBaitId: null, time });
    } catch {
      // blank
    }
  }

  function startLoop() {
    stopLoop();
    if (!selected) return;
    if (ctx.reducedMotion) {
      drawSpot(0.8);
      return;
    }
    const loop = (t) => {
      frame = null;
      if (!selected || doc.visibilityState === 'hidden') return;
      drawSpot(t * 0.001);
      frame = requestAnimationFrame(loop);
    };
    frame = requestAnimationFrame(loop);
  }

  function stopLoop() {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
  }

  function open(id) {
    if (ctx.spotlight.isOpen()) ctx.spotlight.close();
    if (ctx.styles.isOpen()) ctx.styles.closeSpotlight();
    selected = getFishingRodById(id).id;
    spot.classList.remove('is-hidden');
    render();
    startLoop();
  }

  function close() {
    if (!selected) return;
    stopLoop();
    selected = null;
    spot.classList.add('is-hidden');
  }

  function render() {
    if (!selected) return;
    const rod = getFishingRodById(selected);
    const meta = getRarityMeta(rod.rarity);
    $('rod-spot-stage').className = `rod-spot-stage tier-${rod.rarity}`;
    $('rod-spot-stage-pill').textContent = rod.isFree ? '默认自带 · 湖畔经典竹竿' : '全宠物通用 · 湖畔专属外观';
    const k = $('rod-spot-kicker');
    k.textContent = `${rod.tierLabel}品质 · 2D 摸鱼鱼竿`;
    k.style.color = meta.color;
    $('rod-spot-title').textContent = rod.name;
    $('rod-spot-desc').textContent = rod.desc || '';
    const { rows, total } = rodStats(rod, workshop());
    const stats = $('rod-spot-stats');
    stats.replaceChildren(...rows.map((r) => {
      const fill = h(doc, 'span', { class: 'rod-stat-fill' });
      fill.style.width = `${Math.round(r.ratio * 100)}%`;
      fill.style.background = r.color;
      return h(doc, 'div', { class: 'rod-stat-row' },
        h(doc, 'div', { class: 'rod-stat-head' }, h(doc, 'span', { text: r.label }),
          h(doc, 'span', { class: 'rod-stat-value' }, r.value, r.add ? h(doc, 'span', { class: 'rod-stat-add', text: r.add }) : null)),
        h(doc, 'div', { class: 'rod-stat-bar' }, fill));
    }));
    if (total > 0) stats.append(h(doc, 'div', { class: 'rod-stat-summary', text: `工坊通用强化：已叠加 Lv.${total} / ${MAX_WORKSHOP}${total >= MAX_WORKSHOP ? ' · 已满阶' : ''}` }));
    const effective = effectiveRodId(ctx.state.shop, ctx.state.fishing) === rod.id;
    const owned = isFishingRodOwned(ctx.state.shop, rod.id);
    const cta = $('rod-spot-cta');
    cta.className = 'rod-spot-cta';
    cta.disabled = false;
    if (effective) {
      cta.classList.add('is-equipped');
      cta.textContent = '当前使用中 ✓';
      cta.disabled = true;
    } else if (owned) cta.textContent = '装备此鱼竿';
    else if (stars() >= rod.price) cta.textContent = `✦ ${rod.price} 兑换并装备`;
    else {
      cta.classList.add('is-insufficient');
      cta.textContent = `还差 ${rod.price - stars()} ✦（当前 ${stars()}✦）`;
    }
    $('rod-spot-hint').textContent = effective ? '已装备此竿，自动叠加「渔获工坊」全部通用强化与湖畔外观'
      : '星星解锁鱼竿本体与外观，已购鱼竿自动继承「渔获工坊」通用强化，跨设备同步';
    if (ctx.reducedMotion) drawSpot(0.8);
  }

  function equipPreference(rod, ownedIds) {
    ctx.state.fishing = setEquippedRodPreference(ctx.state.fishing, rod.id, ownedIds, ctx.now());
    ctx.saveStandaloneFishing();
    if (ctx.inShell) ctx.emit('fishing-pref-update', { equippedRodId: ctx.state.fishing.equippedRodId });
  }

  function action() {
    if (!selected) return;
    const rod = getFishingRodById(selected);
    const owned = isFishingRodOwned(ctx.state.shop, rod.id);
    if (owned && effectiveRodId(ctx.state.shop, ctx.state.fishing) === rod.id) return;
    if (owned) {
      equipPreference(rod, getOwnedFishingRodIds(ctx.state.shop));
      ctx.toast.show(`已装备「${rod.name}」`);
      ctx.render(true);
      return;
    }
    if (stars() < rod.price) {
      ctx.toast.show(`星星不足（需要 ${rod.price}✦，当前 ${stars()}✦）`);
      return;
    }
    if (ctx.inShell) {
      ctx.emit('shop-redeem-rod', { rodId: rod.id });
      return;
    }
    const r = redeemFishingRod(ctx.state.shop, rod.id, { now: ctx.now() });
    if (!r.ok) {
      ctx.toast.show('兑换失败，请检查星星余额');
      return;
    }
    ctx.adopt(r.state);
    ctx.saveStandaloneShop();
    equipPreference(rod, getOwnedFishingRodIds(r.state));
    ctx.toast.show(`兑换成功！已装备「${rod.name}」`);
    ctx.render(true);
  }

  function onRedeemResult(p) {
    if (!p || typeof p !== 'object') return;
    const rod = FISHING_RODS.find((r) => r.id === p.rodId);
    if (p.ok) ctx.toast.show(rod ? `兑换成功！已装备「${rod.name}」` : '鱼竿兑换成功！');
    else if (p.reason === 'insufficient_stars') ctx.toast.show('星星不足，继续敲键、专注或钓鱼即可赚取 ✦');
    else if (p.reason === 'already_owned') ctx.toast.show('你已拥有这支鱼竿');
    else if (p.reason === 'save_failed') ctx.toast.show('兑换未能保存，星星已退回，请稍后重试');
    ctx.render(true);
  }

  $('rod-spot-close').addEventListener('click', close);
  spot.addEventListener('click', (e) => { if (e.target === spot) close(); });
  $('rod-spot-cta').addEventListener('click', action);

  return {
    open, close, render, onRedeemResult, startLoop, stopLoop, isOpen: () => selected !== null, selected: () => selected,
  };
}

export { createRodSpotlightController, rodStats };
