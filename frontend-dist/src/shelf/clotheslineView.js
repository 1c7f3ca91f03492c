// The clothesline: a rope at the top of the screen with loose cards and pocket bags hung on it, the
// dock magnification under the cursor, a small pocket popover, the hit rectangles reported to the
// native window and a sway loop that allocates nothing per frame.
import { h, clear } from '../ui/domBuild.js';
import {
  computeCatenarySlot,
  computeClotheslineDockLayout,
  computeClotheslineEntries,
  isShelfSnippet,
} from '../engine/fileShelfStore.js';
import { getPocketAnimalMeta } from '../engine/shelfPocketCatalog.js';
import { classifyShelfBadge, formatShelfItemSubText } from '../ui/shelfShared.js';

const CARD_W = 90;
const CARD_H = 108;
const ROPE_TOP = 26;
const SIDE_PAD = 28;

function round4(v) {
  return Math.round(v * 10000) / 10000;
}

// One sway frame: each hanger swings on its own phase; nothing but the transform text is made.
function writeSwayFrame(nodes, { phases, tilts, scales, shifts }, seconds, reducedMotion = false) {
  for (let i = 0; i < nodes.length; i += 1) {
    const sway = reducedMotion ? 0 : Math.sin(seconds * 1.3 + phases[i]) * 1.6;
    nodes[i].style.transform = `translate(calc(-50% + ${shifts[i]}px), 0) rotate(${tilts[i] + sway}deg) scale(${scales[i]})`;
  }
}

function createClotheslineView(root, page, { raf = globalThis.requestAnimationFrame?.bind(globalThis) } = {}) {
  let hangers = [];          // elements on the rope, in slot order
  // Per-hanger numbers kept in typed arrays: the frame reads them without parsing or allocating.
  let phases = new Float64Array(0);
  let tilts = new Float64Array(0);
  let scales = new Float64Array(0);
  let shifts = new Float64Array(0);
  let entries = [];
  let focus = -1;
  let openPocket = '';
  let running = false;
  let lastRects = '';
  let hitTimer = 0;
  let reducedMotion = false;
  const popover = h('div', { class: 'cl-pocket-popover', id: 'cl-pocket-popover', hidden: true });

  function hangerFor(entry, slot, count) {
    const { t, y, tiltDeg } = computeCatenarySlot(slot, count);
    const node = entry.kind === 'pocket' ? pocketNode(entry) : cardNode(entry.item);
    node.style.left = `calc(${SIDE_PAD}px + (100% - ${2 * SIDE_PAD}px) * ${t})`;
    node.style.top = `${ROPE_TOP + y - 4}px`;
    tilts[slot] = tiltDeg;
    node.dataset.slot = String(slot);
    node.addEventListener('pointerenter', () => setFocus(slot));
    return node;
  }

  function pin() {
    return h('span', { class: 'cl-pin' });
  }

  function cardNode(item) {
    const badge = classifyShelfBadge(item);
    const node = h('div', { class: `cl-hanger cl-card ${badge.cls}${item.missing ? ' is-missing' : ''}`, title: item.name,
      dataset: { kind: 'item', path: item.path } },
    pin(),
    h('div', { class: 'cl-card-face' },
      h('span', { class: 'cl-card-badge' }, badge.label),
      h('div', { class: 'cl-card-name' }, item.name),
      h('div', { class: 'cl-card-sub' }, formatShelfItemSubText(item))));
    node.style.width = `${CARD_W}px`;
    node.style.height = `${CARD_H}px`;
    node.addEventListener('dblclick', () => (isShelfSnippet(item) ? page.copyText(item.content, '已复制片段内容') : page.quickLook(item.path)));
    if (!isShelfSnippet(item) && !item.missing) page.attachDragOut(node, () => [item.path]);
    return node;
  }

  function pocketNode(entry) {
    const meta = getPocketAnimalMeta(entry.group.animal);
    const node = h('div', { class: 'cl-hanger cl-pocket', title: `${entry.group.name} · ${meta.label}`,
      dataset: { kind: 'pocket', groupId: entry.group.id }, style: { '--pocket-accent': meta.accent, '--pocket-tint': meta.surfaceTint } },
    pin(),
    h('div', { class: 'cl-pocket-bag' },
      h('img', { class: 'cl-pocket-back', src: meta.backSrc, alt: '', draggable: 'false' }),
      h('div', { class: 'cl-pocket-peek' }, ...entry.items.slice(0, 3).map((item) => h('span', { class: `cl-peek ${classifyShelfBadge(item).cls}` }))),
      h('img', { class: 'cl-pocket-front', src: meta.frontSrc, alt: '', draggable: 'false' })),
    h('div', { class: 'cl-pocket-label' }, entry.group.name, h('span', { class: 'cl-pocket-count' }, String(entry.items.length))));
    node.addEventListener('click', () => togglePocket(entry.group.id));
    const paths = entry.items.filter((i) => !isShelfSnippet(i) && !i.missing).map((i) => i.path);
    if (paths.length) page.attachDragOut(node, () => paths);
    return node;
  }

  function togglePocket(groupId) {
    openPocket = openPocket === groupId ? '' : groupId;
    renderPopover();
    page.reportLayout();
  }

  function renderPopover() {
    const entry = entries.find((e) => e.kind === 'pocket' && e.id === openPocket);
    if (!entry) {
      openPocket = '';
      popover.hidden = true;
      scheduleHitRects();
      return;
    }
    const meta = getPocketAnimalMeta(entry.group.animal);
    clear(popover).append(
      h('div', { class: 'cl-popover-head' }, h('span', { class: 'cl-popover-title' }, entry.group.name),
        h('span', { class: 'cl-popover-animal' }, meta.label),
        h('button', { class: 'cl-popover-close', type: 'button', onclick: () => togglePocket(openPocket) }, '×')),
      h('div', { class: 'cl-popover-list' }, ...(entry.items.length ? entry.items.map((item) => {
        const rowNode = h('div', { class: 'cl-popover-row', title: item.path },
          h('span', { class: `cl-popover-badge ${classifyShelfBadge(item).cls}` }, classifyShelfBadge(item).label),
          h('span', { class: 'cl-popover-name' }, item.name),
          h('span', { class: 'cl-popover-sub' }, formatShelfItemSubText(item)));
        if (!isShelfSnippet(item) && !item.missing) page.attachDragOut(rowNode, () => [item.path]);
        return rowNode;
      }) : [h('div', { class: 'cl-popover-empty' }, '口袋是空的，拖文件进来吧')])));
    popover.hidden = false;
    scheduleHitRects();
  }

  function setFocus(slot) {
    if (focus === slot) return;
    focus = slot;
    const dock = computeClotheslineDockLayout(slot, hangers.length);
    for (let i = 0; i < hangers.length; i += 1) {
      scales[i] = dock[i].scale;
      shifts[i] = dock[i].shiftPx;
    }
    ensureRunning();
  }

  function hoverAt(lx) {
    if (!hangers.length) return;
    let best = -1;
    let bestDist = Infinity;
    for (let i = 0; i < hangers.length; i += 1) {
      const rect = hangers[i].getBoundingClientRect();
      const d = Math.abs(rect.left + rect.width / 2 - lx);
      if (d < bestDist) {
        bestDist = d;
        best = i;
      }
    }
    setFocus(bestDist < CARD_W ? best : -1);
  }

  function leave() {
    setFocus(-1);
  }

  function frame(time) {
    if (!running) return;
    writeSwayFrame(hangers, { phases, tilts, scales, shifts }, time / 1000, reducedMotion);
    raf?.(frame);
  }

  function ensureRunning() {
    if (running || !raf) return;
    running = true;
    raf(frame);
  }

  function stop() {
    running = false;
    for (const node of hangers) node.style.transform = 'translate(-50%, 0)';
  }

  function scheduleHitRects() {
    clearTimeout(hitTimer);
    hitTimer = setTimeout(reportHitRects, 30);
  }

  function reportHitRects() {
    const width = window.innerWidth || 1;
    const height = window.innerHeight || 1;
    const rects = [];
    const add = (node, pad) => {
      if (!node || node.hidden) return;
      const r = node.getBoundingClientRect();
      if (r.width <= 0 || r.height <= 0) return;
      rects.push({ x: round4((r.left - pad) / width), y: round4((r.top - pad) / height),
        w: round4((r.width + 2 * pad) / width), h: round4((r.height + 2 * pad) / height) });
    };
    for (const node of root.querySelectorAll('.cl-hit')) add(node, 6);
    for (const node of hangers) add(node, 6);
    add(popover, 8);
    add(document.getElementById('cl-toast'), 6);
    const text = JSON.stringify(rects);
    if (text === lastRects) return;
    lastRects = text;
    Promise.resolve(page.invoke('set_file_shelf_hit_rects', { rects })).catch(() => {});
  }

  function render(state) {
    entries = computeClotheslineEntries(state);
    const count = entries.length;
    tilts = new Float64Array(count);
    scales = new Float64Array(count).fill(1);
    shifts = new Float64Array(count);
    hangers = entries.map((entry, slot) => hangerFor(entry, slot, count));
    phases = new Float64Array(count);
    for (let i = 0; i < count; i += 1) phases[i] = (i * 2.399) % (2 * Math.PI);
    const rope = h('div', { class: 'cl-rope' });
    const bar = h('div', { class: 'cl-toolbar cl-hit' },
      h('button', { class: 'cl-tool', id: 'cl-pick-files-btn', type: 'button', title: '选择文件', onclick: () => page.pickFiles() }, '+'),
      h('button', { class: 'cl-tool', type: 'button', title: '切换双栏目录视图', onclick: () => page.switchLayout('drawer') }, '▤'),
      h('button', { class: 'cl-tool', type: 'button', title: state.clotheslinePinned ? '取消固定' : '固定晾衣绳',
        onclick: () => page.commit({ op: 'set_clothesline_pinned', pinned: !state.clotheslinePinned }) }, state.clotheslinePinned ? '📌' : '📍'),
      h('button', { class: 'cl-tool', type: 'button', title: '关闭', onclick: () => page.close() }, '×'));
    const empty = count ? null : h('div', { class: 'cl-empty cl-hit' },
      h('span', { class: 'cl-empty-hint' }, page.emptyHint()),
      h('button', { class: 'shelf-btn', id: 'cl-empty-pick-btn', type: 'button', onclick: () => page.pickFiles() }, '选择文件'));
    clear(root).append(rope, bar, ...hangers, empty ?? '', popover);
    focus = -1;
    renderPopover();
    ensureRunning();
    scheduleHitRects();
  }

  function hitTest(x, y) {
    if (!popover.hidden) {
      const r = popover.getBoundingClientRect();
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return { groupId: openPocket };
    }
    for (const node of hangers) {
      if (node.dataset.kind !== 'pocket') continue;
      const r = node.getBoundingClientRect();
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return { groupId: node.dataset.groupId };
    }
    return null;
  }

  return {
    render,
    hoverAt,
    leave,
    stop,
    resume: ensureRunning,
    hitTest,
    scheduleHitRects,
    openPocketId: () => openPocket,
    hoveredPocketId: () => (focus >= 0 && entries[focus]?.kind === 'pocket' ? entries[focus].id : ''),
    hangerCount: () => hangers.length,
    closePopover: () => { openPocket = ''; renderPopover(); },
    setReducedMotion: (on) => { reducedMotion = !!on; },
  };
}

export { createClotheslineView, writeSwayFrame };
