// DOM of the aquarium's views: header, stat dock, theme menu, tank manager, encyclopedia, spotlight and
// the achievements tab. Texts are set as text.
import { h, clear } from '../ui/domBuild.js?v=1';
import { getRarityMeta, getTankThemeMeta, TANK_THEME_IDS, getFishById, formatFishWeight, MAX_AQUARIUM_CAPACITY } from '../engine/fishingCatalog.js?v=1';
import { renderArtFishCardDataUrl } from '../engine/fishingArtPack.js?v=5';
import { renderFishingTitleBadge } from '../ui/desktopStoreSync.js?v=1';

const THEME_DOTS = { morning_shallows: ['#8ce0d2', '06:00–12:59'], warm_pond: ['#f0c66c', '13:00–19:29'], twilight_glow: ['#9295e6', '19:30–05:59'] };
const TONE_COLORS = { common: '#5f8772', rare: '#2f78ad', epic: '#8853b3', legendary: '#d98218', prismatic: '#8f4ae8' };

function renderHeader(dom, { titleMeta, badges, stars, starProgress }) {
  dom.titleBadge.hidden = !titleMeta;
  renderFishingTitleBadge(dom.titleBadge, titleMeta, 'title-badge');
  for (const [tab, text] of Object.entries(badges)) {
    const node = dom.tabs.querySelector(`[data-tab="${tab}"] .tab-badge`);
    if (node) node.textContent = text;
  }
  dom.starPill.textContent = `✦ ${stars} · 今日 ${starProgress.used}/${starProgress.cap}`;
}

function renderStatDock(node, { discovered, shiny, giants, totalCatches, totalStars }, on) {
  clear(node).append(
    h('button', { type: 'button', class: 'stat', onclick: on.dex }, h('span', {}, '图鉴'), h('b', {}, `${discovered} / 100`), h('i', { class: 'bar' }, h('i', { style: { width: `${Math.round(discovered)}%` } }))),
    h('button', { type: 'button', class: 'stat', onclick: on.shiny }, h('span', {}, '异色'), h('b', {}, `${shiny} / 100`), h('i', { class: 'bar' }, h('i', { style: { width: `${Math.round(shiny)}%` } }))),
    h('button', { type: 'button', class: 'stat', onclick: on.giants }, h('span', {}, '巨无霸'), h('b', {}, String(giants))),
    h('div', { class: 'stat' }, h('span', {}, '累计'), h('b', {}, `${totalCatches} 尾`), h('small', {}, `+${totalStars}✦`)),
    h('div', { class: 'stat hint' }, '轻点水面撒鱼食 · 点击鱼儿查看纪录'),
  );
}

function renderThemeControl(button, menu, { pref, effective, clockLabel }, onPick) {
  const meta = getTankThemeMeta(effective);
  clear(button).append(h('i', { class: 'dot', style: { background: THEME_DOTS[effective][0] } }), meta.label, pref === 'auto' ? h('span', { class: 'tag' }, '自动') : null);
  clear(menu).append(h('button', { type: 'button', class: `menu-item${pref === 'auto' ? ' on' : ''}`, dataset: { theme: 'auto' }, onclick: () => onPick('auto') },
    h('span', {}, '✦ 跟随时间自动'), h('small', {}, `当前：${clockLabel}`)), h('hr'),
  ...TANK_THEME_IDS.map((id) => h('button', { type: 'button', class: `menu-item${pref === id ? ' on' : ''}`, dataset: { theme: id }, onclick: () => onPick(id) },
    h('i', { class: 'dot', style: { background: THEME_DOTS[id][0] } }), h('span', {}, getTankThemeMeta(id).label), h('small', {}, THEME_DOTS[id][1]))));
}

const card = (species, opts) => renderArtFishCardDataUrl(species, opts);

function renderManager(node, { entries, filter, tankCount }, on) {
  const counts = { all: entries.length, in_tank: entries.filter((e) => e.inTank).length, shiny: entries.filter((e) => e.isShiny).length,
    giant: entries.filter((e) => e.isGiant).length, legendary: entries.filter((e) => e.species.rarity === 'legendary').length };
  const pick = { all: () => true, in_tank: (e) => e.inTank, shiny: (e) => e.isShiny, giant: (e) => e.isGiant, legendary: (e) => e.species.rarity === 'legendary' }[filter] ?? (() => true);
  const shown = entries.filter(pick);
  const full = tankCount >= MAX_AQUARIUM_CAPACITY;
  clear(node).append(h('div', { class: 'modal-backdrop', onclick: on.close }), h('div', { class: 'manager-card', role: 'dialog' },
    h('div', { class: 'manager-head' }, h('b', {}, '展缸管理'), h('span', { class: `count${full ? ' full' : ''}` }, `已选 ${tankCount} / ${MAX_AQUARIUM_CAPACITY}`),
      h('button', { type: 'button', class: 'btn', onclick: on.curate }, '✨ 精选 Top 30'), h('button', { type: 'button', class: 'btn', onclick: on.clear }, '清空'),
      h('button', { type: 'button', class: 'close', onclick: on.close }, '×')),
    h('div', { class: 'pills' }, ...[['all', '全部'], ['in_tank', '在缸'], ['shiny', '✨ 异色'], ['giant', '👑 巨无霸'], ['legendary', '传说']]
      .map(([v, label]) => h('button', { type: 'button', class: `pill${filter === v ? ' on' : ''}`, dataset: { filter: v }, onclick: () => on.filter(v) }, `${label}(${counts[v]})`))),
    entries.length === 0 ? h('div', { class: 'empty' }, '还没有收集到鱼儿，快去抛第一竿吧！') : shown.length === 0 ? h('div', { class: 'empty' }, '当前筛选下暂无标本')
      : h('div', { class: 'manager-grid' }, ...shown.map((e) => h('button', { type: 'button', class: `spec-card${e.inTank ? ' in' : ''}`, dataset: { key: e.specimenKey }, onclick: () => on.toggle(e) },
        h('div', { class: 'spec-head' }, h('i', { class: 'dot', style: { background: getRarityMeta(e.species.rarity).color } }), e.isShiny ? h('span', {}, '✨ 异色') : null,
          e.isGiant ? h('span', {}, '👑') : null, h('span', { class: 'state' }, e.inTank ? '在缸 ✓' : full ? '已满' : '+ 放入')),
        h('img', { src: card(e.species, { isShiny: e.isShiny, isGiant: e.isGiant, width: 92, height: 76 }), width: 92, height: 76, alt: e.species.name }),
        h('div', { class: 'spec-name' }, e.isShiny ? `✨ ${e.species.name}` : e.species.name),
        h('div', { class: 'spec-meta' }, `${getRarityMeta(e.species.rarity).label} · ${formatFishWeight(e.weightKg)}`))))));
  node.hidden = false;
}

function dexCardNode(c, onOpen) {
  const species = getFishById(c.id);
  const head = c.discovered
    ? h('div', { class: 'card-head' }, h('span', { class: 'rarity', style: { color: c.rarityColor } }, h('i', { class: 'dot', style: { background: c.rarityColor } }), c.rarityLabel),
      c.hasShiny ? h('span', { title: '已解锁异色形态' }, '✨') : null, c.isGiant ? h('span', { title: '已达成巨无霸纪录' }, '👑') : null,
      c.zoneTag ? h('span', { class: `zone-tag${c.zoneTag.trophy ? ' trophy' : ''}` }, c.zoneTag.label) : null, c.waiting ? h('span', { class: 'zone-tag wait' }, '待入缸') : null)
    : h('div', { class: 'card-head' }, h('span', { class: 'num' }, c.number), c.zoneTag ? h('span', { class: 'zone-tag' }, c.zoneTag) : null);
  return h('button', { type: 'button', class: `dex-card${c.discovered ? '' : ' locked'}${c.shinyLook ? ' shiny' : ''}`, dataset: { species: c.id }, onclick: () => onOpen(c.id, c.variant) },
    head, h('div', { class: 'glints' }, c.glints.join('')),
    h('img', { src: card(species, { discovered: c.discovered, isShiny: c.shinyLook, isGiant: c.giantLook }), width: 112, height: 96, alt: c.alt }),
    h('div', { class: 'card-name' }, c.name), h('div', { class: 'card-meta' }, c.meta));
}

function renderDex(node, vm, on) {
  const menu = (kind, label, value, options) => h('div', { class: 'filter' }, h('button', { type: 'button', class: 'filter-btn', onclick: () => on.menu(kind) }, `${label}：${value}`),
    on.openMenu === kind ? h('div', { class: 'filter-menu' }, ...options.map((o) => h('button', { type: 'button', class: 'menu-item', dataset: { value: o.value }, onclick: () => on.pick(kind, o.value) },
      o.dot ? h('i', { class: 'dot', style: { background: o.dot } }) : null, h('span', {}, o.label), o.sub ? h('small', {}, o.sub) : null))) : null);
  const grid = vm.empty ? h('div', { class: 'empty' }, vm.empty)
    : vm.chapters ? h('div', {}, ...vm.chapters.map((c) => h('section', { class: 'chapter' }, h('div', { class: 'chapter-head' }, h('i', { class: 'dot', style: { background: c.dot } }),
      h('b', {}, c.title), h('span', {}, c.count)), h('div', { class: 'dex-grid' }, ...c.cards.map((x) => dexCardNode(x, on.open))))))
      : h('div', { class: 'dex-grid flat' }, ...vm.cards.map((x) => dexCardNode(x, on.open)));
  clear(node).append(h('div', { class: 'dex-toolbar' }, h('div', { class: 'progress' }, h('b', {}, vm.progress.text), h('i', { class: 'bar' }, h('i', { style: { width: `${vm.progress.percent}%` } })),
    h('span', {}, vm.progress.shiny)), h('div', { class: 'status' }, ...vm.statusButtons.map((b) => h('button', { type: 'button', class: `pill${b.pressed ? ' on' : ''}`, 'aria-pressed': String(b.pressed),
    dataset: { status: b.value }, onclick: () => on.status(b.value) }, b.label))),
  menu('zone', '水层', vm.zoneLabel, vm.zoneOptions), menu('rarity', '稀有度', vm.rarityLabel, vm.rarityOptions)), grid);
}

function renderSpotlight(node, m, on) {
  clear(node);
  const canvas = h('canvas', { class: 'spot-stage', width: 216, height: 196 });
  node.append(h('div', { class: 'modal-backdrop', onclick: on.close }), h('div', { class: `spot-card${m.isShiny ? ' shiny' : ''}`, role: 'dialog' },
    h('button', { type: 'button', class: 'close', onclick: on.close }, '×'),
    h('div', { class: 'spot-tabs' }, ...m.tabs.map((t) => h('button', { type: 'button', class: `pill${t.on ? ' on' : ''}`, onclick: () => on.variant(t.value) }, t.label))),
    h('div', { class: 'spot-body' }, h('div', { class: 'spot-left' }, canvas, h('div', { class: 'stage-note' }, m.stageNote)),
      h('div', { class: 'spot-right' }, h('div', { class: 'kicker', style: { color: m.kickerColor } }, m.kicker), h('h3', {}, m.title), h('p', {}, m.text),
        m.unlocked ? h('div', { class: 'ruler' }, h('div', { class: 'ruler-label' }, m.ruler.label), h('div', { class: 'ruler-bar' }, h('i', { style: { width: `${m.ruler.percent}%` } }), h('b', { style: { left: `${m.ruler.percent}%` } })),
          h('div', { class: 'ruler-ends' }, h('span', {}, m.ruler.min), h('span', {}, m.ruler.best), h('span', {}, m.ruler.max)))
          : h('div', { class: 'clue' }, h('b', {}, m.clue[0]), h('span', {}, m.clue[1])),
        h('div', { class: 'metrics' }, ...m.metrics.map(([k, v]) => h('div', {}, h('span', {}, k), h('b', {}, v)))),
        h('div', { class: 'actions' }, h('button', { type: 'button', class: 'btn primary', onclick: on.action }, m.action.label),
          m.manage ? h('button', { type: 'button', class: 'btn', onclick: on.manage }, '管理展缸') : null)))));
  node.hidden = false;
  return canvas;
}

function renderAchievements(node, vm, on) {
  const worn = vm.worn;
  clear(node).append(
    h('div', { class: 'ach-figures' }, ...vm.figures.map(([k, v, of]) => h('div', { class: 'figure' }, h('span', {}, k), h('b', {}, v), h('small', {}, of)))),
    h('div', { class: 'title-menu' }, h('span', {}, '当前称号'), h('button', { type: 'button', class: `title-btn${worn ? ` tone-${worn.tone}` : ''}`, onclick: on.titleMenu },
      worn ? `✦ ${worn.label}` : h('span', {}, h('i', { class: 'dot', style: { background: '#c4bbb0' } }), '暂未佩戴')),
    on.titleMenuOpen ? h('div', { class: 'filter-menu' }, h('button', { type: 'button', class: 'menu-item', onclick: () => on.wear(null) }, h('i', { class: 'dot', style: { background: '#c4bbb0' } }), '暂不佩戴'),
      ...vm.titleOptions.map((t) => h('button', { type: 'button', class: 'menu-item', dataset: { title: t.id }, onclick: () => on.wear(t.id) }, h('i', { class: 'dot', style: { background: TONE_COLORS[t.tone] } }), t.label)),
      vm.titleOptions.length ? null : h('small', {}, '达成含称号的神秘成就后，即可在此自由切换佩戴。')) : null),
    h('section', { class: 'milestones' }, h('h4', {}, '「潮汐海灵」图鉴收集礼'), h('div', {}, vm.milestones.summary), h('i', { class: 'bar' }, h('i', { style: { width: `${vm.milestones.percent}%` } })),
      h('div', { class: 'nodes' }, ...vm.milestones.nodes.map((n) => h('button', { type: 'button', class: `node${n.reached ? ' on' : ''}`, title: n.tip, onclick: () => on.shop({ accessoryId: n.accessoryId }) },
        h('span', { class: 'icon' }, '🐚'), h('small', {}, `${n.count} 种 · ${n.slotLabel}`), h('b', {}, n.name), h('span', {}, n.state))))),
    h('section', { class: 'grand' }, h('h4', {}, '「万象星海」异色全收集终极大奖'), h('div', {}, vm.grand.summary), h('i', { class: 'bar' }, h('i', { style: { width: `${vm.grand.percent}%` } })),
      h('div', { class: 'nodes' }, ...vm.grand.nodes.map((n) => h('button', { type: 'button', class: 'node', onclick: () => on.grand(n) }, h('small', {}, n.tag), h('b', {}, n.name), h('p', {}, n.desc), h('span', {}, n.state))))),
    h('section', { class: 'ach-list' }, h('h4', {}, '神秘成就'), h('div', { class: 'pills' }, ...vm.filters.map((f) => h('button', { type: 'button', class: `pill${f.on ? ' on' : ''}`, onclick: () => on.filter(f.value) }, f.label))),
      vm.empty ? h('div', { class: 'empty' }, vm.empty) : h('div', { class: 'ach-grid' }, ...vm.cards.map((c) => h('div', { class: `ach-card tier-${c.tier}${c.unlocked ? ' unlocked' : ' locked'}`, dataset: { ach: c.id } },
        h('span', { class: 'medal' }, c.unlocked ? '★' : '🔒'), h('b', {}, c.name), h('span', { class: 'pill' }, c.stars),
        c.unlocked ? h('p', {}, c.memo) : h('p', {}, c.lockedText),
        c.unlocked ? h('div', { class: 'foot' }, h('span', {}, c.date), c.plaque ? h('button', { type: 'button', class: 'plaque', onclick: () => on.wear(c.plaque.worn ? null : c.plaque.id) },
          `✦ ${c.plaque.label} `, c.plaque.worn ? '佩戴中 ✓' : '佩戴') : null) : null)))),
  );
}

export { THEME_DOTS, renderHeader, renderStatDock, renderThemeControl, renderManager, renderDex, renderSpotlight, renderAchievements };
