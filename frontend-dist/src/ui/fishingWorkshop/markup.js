// The workshop screen as HTML per region. Every value is escaped; ids come from the rule catalogues.
import { escapeHtml as e } from '../domBuild.js?v=1';
import { RAIL_ORDER, chanceLine, formatRatePercent } from './viewModel.js?v=1';

const stripLead = (text) => String(text).replace(/^(当前 |下级 )/, '');

function topBar(vm) {
  const pity = vm.pityGuaranteed ? '下竿必出异色' : `异色蓄能 ${vm.pityCount}/${vm.pityThreshold}`;
  return `<div class="ws-scales"><span class="ws-pearl" data-role="scale-icon">◈</span><b data-role="scales">${e(vm.scales)}</b><span>潮汐鳞片</span></div>
<div class="ws-pity${vm.pityGuaranteed ? ' guaranteed' : ''}"><span>${e(pity)}</span><i style="width:${vm.pityPercent}%"></i></div>
<div class="ws-pill">异色 ${e(formatRatePercent(vm.modifiers.effectiveShinyRate))} / 黄金 ${e(formatRatePercent(vm.goldenModifiers.effectiveShinyRate))}</div>
<div class="ws-pill${vm.idleBasket.capReached ? ' hot' : ''}">今日挂机 ${vm.idleBasket.used}/${vm.idleBasket.cap}</div>
<span class="ws-tip" title="余鱼换鳞不影响图鉴、最重纪录与 30 格展缸">?</span>`;
}

function stageHead(vm, { rodMenuOpen }) {
  const menu = rodMenuOpen ? `<div class="ws-rod-menu" role="menu">${vm.rods.map((r) => (r.isOwned
    ? `<button type="button" class="ws-rod-item" data-action="select-rod" data-rod="${e(r.id)}"><i style="background:${e(r.accent)}"></i>${e(r.name)}<span class="tier">${e(r.tierLabel)}</span>${r.isEquipped ? '✓' : ''}</button>`
    : `<div class="ws-rod-item locked" aria-disabled="true"><i style="background:${e(r.accent)}"></i>${e(r.name)}<span class="tier">未解锁</span></div>`)).join('')}
<button type="button" class="ws-rod-foot" data-action="open-rod-shop">前往商店 →</button></div>` : '';
  return `<button type="button" class="ws-rod-switch" data-action="toggle-rod-menu" aria-expanded="${rodMenuOpen}"><i style="background:${e(vm.rodAccent)}"></i>${e(vm.rodName)}<span class="tier">${e(vm.rodTierLabel)}</span><span class="chev">▾</span></button>
<span class="ws-pill aura-${vm.aura.tier}">总强化 Lv.${vm.totalUpgradeLevel}/${vm.maxTotalUpgradeLevel} · ${e(vm.aura.label)}</span>${menu}`;
}

function hotspotStatus(u) {
  if (u.isMax) return '满阶';
  if (u.canAfford) return `可强化 · ${u.cost} 鳞`;
  return `成功率 ${u.chanceText}`;
}

function hotspots(vm, { forgingPart }) {
  return vm.upgrades.map((u) => {
    const [nx, ny] = u.hotspot;
    const align = u.id === 'giant_hook' ? 'left' : nx < 0.32 ? 'start' : nx > 0.68 ? 'end' : 'center';
    const open = ny < 0.35 ? 'below' : 'above';
    return `<button type="button" class="ws-hotspot${u.id === vm.selectedUpgradeId ? ' selected' : ''}${u.canAfford ? ' affordable' : ''}${forgingPart === u.id ? ' forging' : ''}" data-action="select-part" data-part="${e(u.id)}" style="left:${nx * 100}%;top:${ny * 100}%">
<span class="ws-hot-tip tip-${align} tip-${open}"><b>${e(u.label)}</b><span>Lv.${u.level}/${u.maxLevel}</span><span>${e(hotspotStatus(u))}</span></span></button>`;
  }).join('') + (vm.activeBaitName ? `<span class="ws-bait-tag">挂饵：${e(vm.activeBaitName)}</span>` : '');
}

function rail(vm) {
  return RAIL_ORDER.map((id) => {
    const u = vm.upgrades.find((x) => x.id === id);
    return `<button type="button" role="tab" class="ws-rail-tab${id === vm.selectedUpgradeId ? ' on' : ''}" data-action="select-part" data-part="${e(id)}" aria-selected="${id === vm.selectedUpgradeId}">${e(u.short)}<span>Lv.${u.level}</span>${u.canAfford ? '<i class="dot"></i>' : ''}</button>`;
  }).join('');
}

function inspector(vm, { forgingPart }) {
  const u = vm.selectedUpgrade;
  const pips = Array.from({ length: 10 }, (_, i) => `<i class="pip${i < u.level ? ' on' : ''}${i === 5 ? ' gap' : ''}" data-pip="${i + 1}"></i>`).join('');
  const base = Math.round(u.baseRate * 100);
  const bless = Math.max(0, Math.min(100 - base, Math.round((u.effectiveChance - u.baseRate) * 100)));
  const chance = u.isMax ? '<div class="ws-chance max">已达满阶强化 · 全鱼竿永久生效</div>'
    : `<div class="ws-chance"><div class="head"><span>强化成功率</span><b>成功率 ${e(u.chanceText)}</b></div>
<div class="bar"><i class="base" style="width:${base}%"></i><i class="bless" style="width:${bless}%"></i></div><div class="line">${e(chanceLine(u))}</div></div>`;
  let action;
  if (forgingPart) action = '<button type="button" class="ws-action" disabled>锻造聚能中…</button>';
  else if (u.isMax) action = '<button type="button" class="ws-action" disabled>已满级</button>';
  else if (u.canAfford) action = `<button type="button" class="ws-action primary" data-action="upgrade-rod" data-part="${e(u.id)}">强化此部位 · ${u.cost} 鳞</button>`;
  else {
    action = `<button type="button" class="ws-action" disabled>鳞片不足 (需 ${u.cost})</button>${vm.basket.totalScales > 0
      ? `<button type="button" class="ws-action link" data-action="switch-tray" data-tray="basket" data-pulse="1">去换鳞 (+${vm.basket.totalScales})</button>` : ''}`;
  }
  return `<div class="ws-tagline"><span class="tag">${e(u.label)}</span><span>全鱼竿继承</span></div>
<h3>${e(u.name)} <small>Lv.${u.level} / ${u.maxLevel}</small></h3><p class="desc">${e(u.shortDesc)}</p><div class="pips">${pips}</div>
<div class="rows"><div><span>当前</span>${e(stripLead(u.level > 0 ? u.currentEffectText : '无加成'))}</div><div><span>下级</span>${e(stripLead(u.nextEffectText))}</div></div>
${chance}<div class="ws-actions">${action}</div>`;
}

function tray(vm) {
  const basketBadge = vm.basket.totalScales > 0 ? `<span class="badge">+${vm.basket.totalScales} 鳞</span>` : '';
  const baitBadge = `<span class="badge">${e(vm.activeBaitName ?? '3 种')}</span>`;
  const tabs = `<div class="ws-tray-tabs" role="tablist"><button type="button" role="tab" class="${vm.activeTray === 'basket' ? 'on' : ''}" data-action="switch-tray" data-tray="basket">余鱼换鳞${basketBadge}</button>
<button type="button" role="tab" class="${vm.activeTray === 'baits' ? 'on' : ''}" data-action="switch-tray" data-tray="baits">像素诱饵${baitBadge}</button>
${vm.activeTray === 'basket' ? `<button type="button" class="ws-exchange-all" data-action="exchange-all"${vm.basket.totalScales > 0 ? '' : ' disabled'}>一键全部换鳞 (+${vm.basket.totalScales})</button>`
    : '<span class="note">仅手动成功起鱼消耗 1 份（逃鱼/挂机不耗）</span>'}</div>`;
  let body;
  if (vm.activeTray === 'basket') {
    const hasAny = vm.basket.totalFish > 0 || vm.basket.giantBonusCount > 0;
    body = hasAny ? `<div class="ws-pills">${vm.basketRows.map((b) => `<button type="button" class="ws-bucket tone-${b.tone}" data-action="exchange-bucket" data-bucket="${e(b.id)}"${b.count > 0 ? '' : ' disabled'}>
<span class="ws-pearl">◈</span>${e(b.label)}<span>×${b.count}</span><b>+${b.count > 0 ? b.scales : 0}</b></button>`).join('')}</div>`
      : '<div class="ws-empty">鱼篓空空如也，去湖畔甩几竿积攒余鱼吧<button type="button" data-action="go-fishing">去钓鱼</button></div>';
  } else {
    body = `<div class="ws-baits">${vm.baits.map((b) => `<div class="ws-bait-card" data-bait="${e(b.id)}"><img src="${e(b.picture)}" width="44" height="44" alt="">
<div class="info"><b>${e(b.name)}</b><span>持有 ${b.count}</span><p>${e(b.desc)}</p></div>
<div class="buy"><button type="button" data-action="buy-bait" data-bait="${e(b.id)}" data-qty="1"${b.canBuy1 ? '' : ' disabled'}>×1 · ${b.priceSingle} 鳞</button>
<button type="button" data-action="buy-bait" data-bait="${e(b.id)}" data-qty="5"${b.canBuy5 ? '' : ' disabled'}>×5 · ${b.pricePack5} 鳞</button>
${b.isEquipped ? `<button type="button" class="on" data-action="equip-bait" data-bait="">✓ 装备中</button>`
    : `<button type="button" data-action="equip-bait" data-bait="${e(b.id)}"${b.count > 0 ? '' : ' disabled'}>装配</button>`}</div></div>`).join('')}</div>`;
  }
  return tabs + body;
}

// The whole screen as one string (used without a container that can hold regions).
function renderWorkshopMarkup(vm, opts = {}) {
  return `<div class="ws-screen"><div class="ws-top">${topBar(vm)}</div><div class="ws-bench"><div class="ws-stage-card aura-${vm.aura.tier}">
<div class="ws-stage-head">${stageHead(vm, opts)}</div><div class="ws-stage"><canvas width="504" height="288"></canvas><div class="ws-hotspots">${hotspots(vm, opts)}</div></div>
<div class="ws-rail" role="tablist">${rail(vm)}</div></div><div class="ws-inspector">${inspector(vm, opts)}</div></div><div class="ws-tray">${tray(vm)}</div></div>`;
}

export { topBar, stageHead, hotspots, rail, inspector, tray, renderWorkshopMarkup, stripLead };
