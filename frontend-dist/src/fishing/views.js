// The fishing card's DOM: HUD, the rod and time popovers, the catch ribbon and the catch modal.
import { h, clear } from '../ui/domBuild.js?v=1';
import { FISHING_RODS, getRarityMeta, formatFishWeight, MAX_AQUARIUM_CAPACITY } from '../engine/fishingCatalog.js?v=1';
import { FISHING_BAIT_CATALOG, computeEffectiveFishingModifiers, getShinyPityThreshold, getTotalWorkshopUpgradeLevel } from '../engine/fishingWorkshop.js?v=1';
import { getFishingBaitPixelUrl } from '../engine/fishingArtPack.js?v=5';
import { renderFishingTitleBadge } from '../ui/desktopStoreSync.js?v=1';
import { TIME_LABELS, catchBadges, modalStarText, ribbonStatusText, tankFullNote, modalGlints, formatCompactPercent } from './texts.js?v=1';

const TIME_ICONS = { day: '☀', sunset: '🌇', night: '🌙' };

function titleBadge(title) {
  const node = h('div');
  renderFishingTitleBadge(node, title, 'title-badge');
  return node;
}

function renderHud(dom, { shop, starProgress, discovered, rod, bait, baitCount, idleMode, timeOfDay, timeMode, timeTitle }) {
  dom.starChip.textContent = `✦ ${shop.stars}`;
  dom.starChip.title = `当前星星余额（今日手动钓鱼 ${starProgress.used}/${starProgress.cap}✦）`;
  clear(dom.dexBtn).append(h('span', {}, '图鉴'), h('span', { class: 'hud-count' }, `${discovered}/100`));
  clear(dom.rodBtn).append(h('span', { class: 'dot', style: { background: rod.accent } }), h('span', {}, rod.shortName));
  if (bait && baitCount > 0) dom.rodBtn.append(h('img', { class: 'bait-icon', src: getFishingBaitPixelUrl(bait.id), alt: '' }));
  dom.rodBtn.title = `当前鱼竿：${rod.name}${bait ? ` · 鱼饵：${bait.name}（余 ${baitCount}）` : ''}（点击切换鱼竿/鱼饵或前往工坊）`;
  dom.idleBtn.textContent = idleMode ? '挂机中' : '挂机';
  dom.idleBtn.classList.toggle('active', idleMode);
  clear(dom.timeBtn).append(h('span', {}, TIME_ICONS[timeOfDay] ?? '☀'));
  if (timeMode === 'auto') dom.timeBtn.append(h('span', { class: 'auto-pip' }, 'auto'));
  dom.timeBtn.title = timeTitle;
}

function renderRodPopover(node, { record, ownedIds, effectiveRodId, onRod, onBait, onWorkshop, onShop }) {
  const w = record.workshop;
  const showRates = getTotalWorkshopUpgradeLevel(w) > 0 || w.equippedBaitId !== null;
  clear(node);
  node.append(h('div', { class: 'pop-title' }, '鱼竿'));
  for (const rod of FISHING_RODS) {
    const owned = ownedIds.includes(rod.id);
    const manual = computeEffectiveFishingModifiers({ rod, workshop: w, baitId: w.equippedBaitId, requireBaitStock: true });
    const state = rod.id === effectiveRodId ? '使用中 ✓' : owned ? (showRates ? '切换' : '点击切换') : `${rod.price}✦${showRates ? '' : ' 商店'}`;
    const title = `${rod.name} · 手钓异色 ${formatCompactPercent(manual.effectiveShinyRateManual)} / 黄金 ${formatCompactPercent(manual.effectiveShinyRateGolden)}${owned ? '' : `（${rod.price}✦商店解锁）`}`;
    node.append(h('button', { class: `rod-row${rod.id === effectiveRodId ? ' current' : ''}${owned ? '' : ' locked'}`, type: 'button', title, dataset: { rod: rod.id }, onclick: () => onRod(rod.id, owned) },
      h('span', { class: 'dot', style: { background: rod.accent } }), h('span', { class: 'rod-name' }, rod.name),
      showRates ? h('span', { class: 'rod-rate' }, `异色 ${formatCompactPercent(manual.effectiveShinyRateManual)}`) : null,
      h('span', { class: 'rod-state' }, state)));
  }
  const threshold = getShinyPityThreshold(w);
  const full = w.shinyPityCount >= threshold - 1;
  node.append(h('div', { class: 'pity-box' }, h('span', {}, '异色蓄能'),
    h('span', { class: 'pity-text' }, full ? '下一手动竿必出异色!' : `${w.shinyPityCount} / ${threshold} 竿`),
    h('div', { class: 'bar' }, h('i', { style: { width: `${full ? 100 : Math.min(96, (w.shinyPityCount / threshold) * 100)}%` } }))));
  const equipped = FISHING_BAIT_CATALOG.find((b) => b.id === w.equippedBaitId && w.baits[b.id] > 0);
  const chips = h('div', { class: 'bait-chips' }, h('button', { class: `bait-chip${equipped ? '' : ' on'}`, type: 'button', title: '不使用鱼饵', onclick: () => onBait(null) }, '无'));
  for (const bait of FISHING_BAIT_CATALOG) {
    const n = w.baits[bait.id];
    const title = n > 0 ? `${bait.name}（余 ${n}）· ${bait.desc}` : `${bait.name}（库存 0 · 点击前往渔获工坊补给）`;
    chips.append(h('button', { class: `bait-chip${equipped?.id === bait.id ? ' on' : ''}${n > 0 ? '' : ' empty'}`, type: 'button', title, dataset: { bait: bait.id },
      onclick: () => (n > 0 ? onBait(equipped?.id === bait.id ? null : bait.id) : onWorkshop()) },
    h('img', { src: getFishingBaitPixelUrl(bait.id), alt: '', width: 14, height: 14 }), bait.shortName.replace(/饵$/, ''), h('span', { class: 'n' }, String(n))));
  }
  node.append(h('div', { class: 'bait-box' }, h('div', { class: 'bait-head' }, '快捷鱼饵 · ', equipped ? `${equipped.shortName} · 余 ${w.baits[equipped.id]}` : '未装备'), chips));
  node.append(h('div', { class: 'pop-foot' }, h('button', { type: 'button', class: 'link', onclick: onWorkshop }, '渔获工坊 →'),
    h('button', { type: 'button', class: 'link', onclick: onShop }, '商店购竿 →')));
}

function renderTimePopover(node, { mode, onPick }) {
  clear(node);
  for (const [value, label] of [['auto', '自动'], ['day', TIME_LABELS.day], ['sunset', TIME_LABELS.sunset], ['night', TIME_LABELS.night]]) {
    node.append(h('button', { type: 'button', class: `time-opt${mode === value ? ' on' : ''}`, dataset: { mode: value }, onclick: () => onPick(value) }, label));
  }
}

function rarityChip(species) {
  const meta = getRarityMeta(species.rarity);
  return h('span', { class: 'rarity-chip', style: { background: meta.color } }, species.rarity === 'legendary' ? `👑 ${meta.label}` : meta.label);
}

const RIBBON_PAPER = 'rgba(255, 251, 242, 0.92)';

function renderRibbon(node, result, { idleMode, onAquarium }) {
  const meta = getRarityMeta(result.species.rarity);
  clear(node);
  node.className = `catch-ribbon rarity-${result.species.rarity}`;
  node.style.borderColor = meta.border;
  // The rarity's tint over the ribbon's paper: the tint alone is nearly clear, and dark on the night lake.
  const tint = meta.bg.startsWith('linear-gradient') ? meta.bg : `linear-gradient(${meta.bg}, ${meta.bg})`;
  node.style.background = `${tint}, ${RIBBON_PAPER}`;
  const tier = result.sizeTier;
  node.append(
    h('div', { class: 'ribbon-line' }, rarityChip(result.species), h('b', { class: 'name' }, result.species.name),
      ...catchBadges(result, 'ribbon').map((b) => h('span', { class: 'badge' }, b))),
    h('div', { class: 'ribbon-line sub' }, `${formatFishWeight(result.weightKg)} · ${tier.label}${tier.badge ? ` ${tier.badge}` : ''}`,
      h('span', { class: 'status' }, ribbonStatusText(result)),
      h('button', { type: 'button', class: 'link', onclick: onAquarium }, '水族馆')),
    h('div', { class: 'ribbon-hint' }, idleMode ? '稍后自动抛下一竿' : '按住抛下一竿'),
  );
  node.hidden = false;
}

function renderModal(node, result, { title, onAquarium, onAgain, onBackdrop }) {
  clear(node);
  node.className = `catch-modal rarity-${result.species.rarity}${result.isShiny ? ' is-shiny' : ''}${result.isGiant ? ' is-giant' : ''}`;
  const tier = result.sizeTier;
  const ruler = Math.max(5, Math.min(100, Math.round(result.weightNorm * 100)));
  const canvas = h('canvas', { class: 'modal-fish', width: 232, height: 132 });
  node.append(
    h('div', { class: 'modal-backdrop', onclick: onBackdrop }),
    h('div', { class: 'modal-card', role: 'dialog' },
      h('div', { class: 'modal-head' }, rarityChip(result.species), ...catchBadges(result, 'modal').map((b) => h('span', { class: 'badge' }, b)),
        h('span', { class: 'star-text' }, modalStarText(result))),
      h('div', { class: 'glints' }, ...modalGlints(result).map((g) => h('span', { style: g.color ? { color: g.color } : {} }, g.glyph))),
      canvas,
      title ? titleBadge(title) : null,
      h('div', { class: 'modal-name' }, result.isShiny ? `✨ ${result.species.name}` : result.species.name),
      h('div', { class: 'modal-weight' }, `${formatFishWeight(result.weightKg)}${tier.badge ? ` ${tier.badge}` : ''}`),
      h('div', { class: 'ruler' }, h('i', { style: { width: `${ruler}%` } })),
      result.tankFull ? h('div', { class: 'tank-note' }, tankFullNote()) : null,
      h('div', { class: 'modal-actions' }, h('button', { type: 'button', class: 'btn', onclick: onAquarium }, '水族馆'),
        h('button', { type: 'button', class: 'btn primary', onclick: onAgain }, '再来一竿'))),
  );
  node.hidden = false;
  return canvas;
}

export { renderHud, renderRodPopover, renderTimePopover, renderRibbon, renderModal, MAX_AQUARIUM_CAPACITY };
