// The clothesline: the rope, loose cards and animal pockets on a scrolling track, the sway loop over
// the pendulum physics, the dock under the cursor, peeling cards off into a system drag, the drop
// ghost, and the hit rectangles that keep the rest of the strip click-through.
import { h } from '../ui/domBuild.js?v=1';
import {
  computeCatenarySlot, computeClotheslineDockLayout, computeClotheslineEntries, computeClotheslineInsertIndex, isShelfSnippet,
  MAX_SHELF_GROUPS, normalizeShelfPathKey, setShelfClotheslinePinned,
} from '../engine/fileShelfStore.js';
import { createClotheslinePhysics } from '../engine/clotheslinePhysics.js';
import {
  attachPointerDragSession, canHaveNativeThumb, classifyShelfBadge, isImageItem, pickShelfWireframeIcon, SHELF_SVG, svgSpan,
} from '../ui/shelfShared.js';
import { createShelfPocketController } from './pocketPopover.js';
import { hitTestClotheslineHanger, resolveEventClientPoint, shouldHandoffLoosePeelToNative } from './shelfRules.js';

const SNAP_BACK_MS = 580;
const FRESH_IMPULSE = 44;
const SNAP_IMPULSE = 36;
const HIT_PADS = { tools: 6, empty: 6, hanger: 10, overlay: 8, toast: 6 };

const round4 = (v) => Math.round(v * 10000) / 10000;

// One sway frame: one physics step and one style write per hanger; nothing is allocated but the
// transform texts themselves. `skip[i]` set leaves a peeling or snapping shell alone.
function writeSwayFrame(physics, shells, skip, rope, dt, seconds) {
  const { angles, ropeFlexPx } = physics.step(dt, seconds);
  for (let i = 0; i < shells.length; i += 1) {
    if (skip[i] === 0) shells[i].style.transform = `rotate(${angles[i].toFixed(2)}deg)`;
  }
  if (rope) rope.style.setProperty('--cl-rope-flex-y', `${ropeFlexPx.toFixed(2)}px`);
}

const ROPE_SVG = '<svg class="cl-rope-svg" viewBox="0 0 740 36" preserveAspectRatio="none" aria-hidden="true">'
  + '<path d="M14 9 Q370 29 726 9" fill="none" stroke="#a9825a" stroke-width="2.4" stroke-linecap="round"/>'
  + '<circle cx="14" cy="9" r="4" fill="#8d6a45"/><circle cx="726" cy="9" r="4" fill="#8d6a45"/></svg>';

function cardTitle(item) {
  if (item.missing) return `${item.name}（原文件已移动或删除）`;
  if (isShelfSnippet(item)) return `${item.name}\n${item.snippetType === 'url' ? '单击打开网页链接' : '单击复制文本片段'} · 可拖进动物口袋`;
  if (item.isDir) return `${item.name}\n单击进入目录 · 往下轻拽拖给其他应用`;
  return `${item.name}${item.sizeBytes > 0 ? ` · ${item.formatted}` : ''}\n往下轻拽取下拖给其他应用 · 单击大图`;
}

function createClotheslineView(root, page, options = {}) {
  const doc = root.ownerDocument;
  const win = doc.defaultView;
  const raf = options.raf ?? ((fn) => win.requestAnimationFrame(fn));
  const caf = options.caf ?? ((id) => win.cancelAnimationFrame(id));
  const motionQuery = win.matchMedia?.('(prefers-reduced-motion: reduce)');
  const physics = (options.createPhysics ?? createClotheslinePhysics)({ reduceMotion: false });

  const count = h('span', { class: 'cl-count', id: 'cl-count', hidden: true });
  const pickBtn = h('button', { class: 'cl-tool', id: 'cl-pick-files-btn', type: 'button', title: '选择文件放入晾衣绳', onclick: () => page.pickFiles() }, '+');
  const drawerBtn = h('button', { class: 'cl-tool', id: 'cl-to-drawer-btn', type: 'button', title: '切换双栏目录视图', onclick: () => page.switchLayout('drawer') });
  drawerBtn.append(svgSpan(SHELF_SVG.list));
  const pinBtn = h('button', { class: 'cl-tool', id: 'cl-pin-btn', type: 'button', title: '钉住常显（未钉住时移开鼠标自动收起）', onclick: () => togglePinned() });
  pinBtn.append(svgSpan(SHELF_SVG.pin));
  const tools = h('div', { class: 'cl-micro-tools' }, count, pickBtn);
  const rope = h('div', { class: 'cl-rope' });
  rope.innerHTML = ROPE_SVG;
  const track = h('div', { class: 'cl-track', id: 'cl-track' });
  const emptyHint = h('span', { class: 'cl-empty-hint' });
  const restartBtn = h('button', { class: 'shelf-btn', id: 'cl-empty-restart-btn', type: 'button', hidden: true, onclick: () => page.restartNormal() }, '切普通模式重启');
  const empty = h('div', { class: 'cl-empty', id: 'cl-empty', hidden: true }, emptyHint,
    h('button', { class: 'shelf-btn', id: 'cl-empty-pick-btn', type: 'button', onclick: () => page.pickFiles() }, '选文件'), restartBtn);
  const lineArea = h('div', { class: 'cl-line-area' }, tools, rope, track, empty);
  root.replaceChildren(lineArea);

  let state = null;
  let hangers = []; // hanger elements, track order
  let shells = [];
  let skip = new Uint8Array(0);
  let knownKeys = null; // keys of the previous render; null before the first
  let hovered = -1;
  let sample = { x: 0, y: 0, t: 0, has: false };
  let peeling = false;
  let magnet = { on: false, index: -1, batch: 0, el: null };
  let hidden = false;
  let disposed = false;
  let frameId = 0;
  let lastFrame = 0;
  let hitFrame = 0;
  let lastRects = '';
  let forcedReduce = null;
  let ignoreClicksUntil = 0;
  const now = () => Date.now();

  const pockets = createShelfPocketController({
    stage: root, lineArea, track, microTools: tools, rope,
    getState: () => state, getActiveSpecies: () => page.species(), getFileRecycleEnabled: () => page.recycleEnabled(),
    isClotheslineMode: () => page.isClothesline(),
    commitToDesktop: (op) => page.commit(op), showToast: (t, opts) => page.toast(t, opts),
    requestThumbForBox: (box, path, px) => page.requestThumbForBox(box, path, px),
    loadItemPreview: (item) => page.loadItemPreview(item), getCachedItemPreview: (item) => page.getCachedItemPreview(item),
    triggerNativeDragOut: (paths) => page.dragOut(paths), triggerQuickLook: (p) => page.quickLook(p), revealPath: (p) => page.reveal(p),
    feedPathsToRecycle: (paths) => page.recycle(paths), openSnippetUrl: (u) => page.openUrl(u),
    copyTextToClipboard: (t, toast) => page.copyText(t, toast), formatBytes: (n) => page.formatBytes(n),
    enterDirectoryFromClothesline: (path, name) => page.enterFolderFromClothesline(path, name),
    triggerRopeRecoil, playSnapBackOnHanger, applyDockHover, setPeelingActive, scheduleHitRects, beginHangerPeel,
    onPopoverVisibilityChange: () => {
      applyDockHover(hovered);
      page.reportLayout();
    },
  });
  tools.append(pockets.addButton, drawerBtn, pinBtn);

  // ---------- render ----------

  function cardHanger(item, index, slotCount, fresh) {
    const slot = computeCatenarySlot(index, Math.min(slotCount, 7), 10);
    const badge = classifyShelfBadge(item);
    const visual = isImageItem(item) || canHaveNativeThumb(item);
    const kind = isImageItem(item) ? 'is-polaroid' : item.isDir ? 'is-dir' : 'is-file';
    const media = h('div', { class: `cl-card-media shelf-thumb-box ${badge.cls}` },
      svgSpan(SHELF_SVG[pickShelfWireframeIcon(item, badge)], 'cl-card-icon'),
      item.isDir || visual ? null : h('span', { class: 'cl-card-lines' }));
    if (canHaveNativeThumb(item)) page.requestThumbForBox(media, item.path, 280);
    const actions = h('div', { class: 'cl-card-actions' },
      h('button', { class: `cl-card-act${item.pinned ? ' is-on' : ''}`, type: 'button', title: item.pinned ? '取消钉住' : '钉住（拖出后保留）',
        onclick: (e) => { e.stopPropagation(); page.commit({ op: 'toggle_pin', path: item.path }); } }, svgSpan(SHELF_SVG.pin)),
      !item.missing && !isShelfSnippet(item) && page.recycleEnabled()
        ? h('button', { class: 'cl-card-act is-recycle', type: 'button', title: '喂给桌宠移入废纸篓',
          onclick: (e) => { e.stopPropagation(); page.commit({ op: 'feed_to_recycle', paths: [item.path] }); } }, svgSpan(SHELF_SVG.trash)) : null,
      h('button', { class: 'cl-card-act', type: 'button', title: '从晾衣绳取下（不删原文件）',
        onclick: (e) => {
          e.stopPropagation();
          const copy = { ...item };
          page.commit({ op: 'remove', paths: [item.path], respectPinned: false });
          page.toast(`已取下「${item.name}」`, { actionLabel: '撤销', onAction: () => page.commit({ op: 'add_items', items: [copy], targetGroupId: '__loose__' }) });
        } }, svgSpan(SHELF_SVG.remove)));
    const card = h('div', { class: `cl-card ${kind}${visual ? ' has-visual-thumb' : ''}${item.missing ? ' is-missing' : ''}` },
      item.pinned ? h('span', { class: 'cl-card-pinned', title: '已钉住' }) : null,
      media, h('div', { class: 'cl-card-caption' }, h('span', { class: `cl-card-badge ${badge.cls}` }, badge.label), h('span', { class: 'cl-card-name' }, item.name)),
      actions);
    const shell = h('div', { class: 'cl-sway' }, svgSpan(SHELF_SVG.clothespin, 'cl-pin'), card);
    const hanger = h('div', { class: `cl-hanger cl-card-hanger${fresh ? ' is-fresh' : ''}`, title: cardTitle({ ...item, formatted: page.formatBytes(item.sizeBytes) }) },
      h('div', { class: 'cl-ghost-slot' }), shell);
    hanger.dataset.kind = 'item';
    hanger.dataset.path = item.path;
    hanger.style.setProperty('--cl-y', `${slot.y}px`);
    hanger.style.setProperty('--cl-tilt', `${slot.tiltDeg}deg`);
    attachCardInput(hanger, item);
    return hanger;
  }

  function render(next) {
    state = next;
    const entries = computeClotheslineEntries(state);
    const total = state.items.length;
    count.textContent = String(total);
    count.hidden = total === 0;
    pinBtn.classList.toggle('is-on', !!state.clotheslinePinned);
    tools.classList.toggle('is-pinned', !!state.clotheslinePinned);
    emptyHint.textContent = page.emptyHint();
    restartBtn.hidden = !page.canRestartNormal();
    const scroll = track.scrollLeft;
    const fresh = [];
    const nextKeys = entries.map((entry) => (entry.kind === 'pocket' ? `pocket:${entry.id}` : normalizeShelfPathKey(entry.item.path)));
    const items = [];
    hangers = entries.map((entry, i) => {
      const isFresh = knownKeys !== null && !knownKeys.has(nextKeys[i]);
      if (isFresh) fresh.push(i);
      if (entry.kind === 'pocket') {
        items.push({ key: nextKeys[i], kind: 'pocket', itemCount: entry.items.length, baseTilt: 0 });
        return pockets.buildPocketHangerEl(entry, { idx: i, slotCount: entries.length, isFresh });
      }
      items.push({ key: nextKeys[i], kind: 'card', itemCount: 1, baseTilt: 0 });
      return cardHanger(entry.item, i, entries.length, isFresh);
    });
    track.replaceChildren(...hangers);
    empty.hidden = hangers.length > 0;
    syncHangerNodes(hangers, items, fresh);
    track.scrollLeft = scroll;
    const freshPocket = fresh.map((i) => hangers[i]).find((node) => node.dataset.kind === 'pocket');
    freshPocket?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    knownKeys = new Set(nextKeys);
    pockets.syncFromState();
    scheduleHitRects();
  }

  function syncHangerNodes(nodes, items, freshIndexes) {
    hovered = -1;
    updateMagnetPreview(false);
    shells = nodes.map((node) => node.querySelector('.cl-sway'));
    skip = new Uint8Array(nodes.length);
    physics.syncItems(items);
    physics.setFocusedIndex(-1);
    for (const i of freshIndexes) physics.impulseItem(i, i % 2 === 0 ? FRESH_IMPULSE : -FRESH_IMPULSE, true);
    ensurePhysicsLoop();
  }

  // ---------- card input ----------

  function attachCardInput(hanger, item) {
    const leaves = !item.missing && !isShelfSnippet(item);
    attachPointerDragSession(hanger, {
      thresholdPx: 5,
      onDown: (event) => (item.missing || event.target.closest('button') ? null : { target: null }),
      onStart: () => beginHangerPeel(hanger),
      onMove: (event, dx, dy, dist, ctx, tracker) => {
        applyPeelDragVars(hanger, dx, dy);
        const hit = pockets.hitTestClotheslineTarget(event.clientX, event.clientY);
        pockets.clearDropTargets();
        ctx.target = null;
        if (hit.kind === 'popover') {
          pockets.setPopoverDropTarget(true);
          ctx.target = { groupId: hit.groupId, name: state.groups.find((g) => g.id === hit.groupId)?.name ?? '' };
          return;
        }
        if (hit.kind === 'pocket') {
          const name = hit.group?.name || '此口袋';
          pockets.setDropTargetPocket(hit.groupId, `放入「${name}」`);
          ctx.target = { groupId: hit.groupId, name };
          return;
        }
        if (!leaves) return;
        const pop = doc.getElementById('cl-pocket-popover');
        const popoverOpen = !!pockets.getOpenPocketId() && pop && !pop.hidden;
        const r = popoverOpen ? pop.getBoundingClientRect() : null;
        const handOff = shouldHandoffLoosePeelToNative({
          clientX: event.clientX, clientY: event.clientY, dist, dy, hasPockets: state.groups.length > 0, popoverOpen,
          popRect: r ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom } : null, winW: win.innerWidth, winH: win.innerHeight,
        });
        if (!handOff) return;
        tracker.finish();
        pockets.clearDropTargets();
        clearPeelDragVars(hanger);
        if (page.dragOut([item.path])) {
          hanger.classList.add('is-dragging-out');
          triggerRopeRecoil();
        } else playSnapBackOnHanger(hanger);
        setPeelingActive(false);
        ignoreClicksUntil = now() + 320;
      },
      onUp: (event, started, ctx) => {
        if (!started) return;
        pockets.clearDropTargets();
        if (ctx.target) {
          clearPeelDragVars(hanger);
          const { groupId, name } = ctx.target;
          page.commit({ op: 'move_items_to_group', paths: [item.path], groupId });
          page.toast(`已放入「${name}」`, { actionLabel: '撤销', onAction: () => page.commit({ op: 'move_items_to_group', paths: [item.path], groupId: '' }) });
        } else playSnapBackOnHanger(hanger);
        setPeelingActive(false);
        ignoreClicksUntil = now() + 60;
      },
      onCancel: (started) => {
        if (!started) return;
        pockets.clearDropTargets();
        playSnapBackOnHanger(hanger);
        setPeelingActive(false);
      },
    });
    hanger.addEventListener('click', (event) => {
      if (now() < ignoreClicksUntil || item.missing || event.target.closest('button')) return;
      page.focusPath(item.path);
      if (isShelfSnippet(item)) {
        if (item.snippetType === 'url') page.openUrl(item.url || item.content);
        else page.copyText(item.content, '已复制文本内容');
      } else if (item.isDir) page.enterFolderFromClothesline(item.path, item.name);
      else page.quickLook(item.path);
    });
  }

  function beginHangerPeel(hanger) {
    setPeelingActive(true);
    applyDockHover(-1);
    const i = hangers.indexOf(hanger);
    if (i >= 0) {
      skip[i] = 1;
      shells[i].style.transform = '';
    }
    hanger.classList.add('is-peeling');
  }

  function applyPeelDragVars(hanger, dx, dy) {
    hanger.style.setProperty('--cl-drag-x', `${dx.toFixed(1)}px`);
    hanger.style.setProperty('--cl-drag-y', `${Math.max(-10, dy).toFixed(1)}px`);
    hanger.style.setProperty('--cl-drag-rot', `${Math.max(-14, Math.min(14, dx * 0.28)).toFixed(1)}deg`);
  }

  function clearPeelDragVars(hanger) {
    hanger.classList.remove('is-peeling');
    for (const v of ['--cl-drag-x', '--cl-drag-y', '--cl-drag-rot']) hanger.style.removeProperty(v);
  }

  function setPeelingActive(on) {
    const was = peeling;
    peeling = !!on;
    if (!peeling) for (let i = 0; i < hangers.length; i += 1) if (!hangers[i].classList.contains('is-snapping')) skip[i] = 0;
    if (was && !peeling) page.onPeelEnded();
  }

  function playSnapBackOnHanger(hanger) {
    clearPeelDragVars(hanger);
    hanger.classList.remove('is-dragging-out');
    const i = hangers.indexOf(hanger);
    if (i >= 0) {
      physics.impulseItem(i, SNAP_IMPULSE, true);
      skip[i] = 1;
    }
    const shell = hanger.querySelector('.cl-sway');
    hanger.classList.remove('is-snapping');
    void hanger.offsetWidth;
    hanger.classList.add('is-snapping');
    const done = () => {
      if (!hanger.classList.contains('is-snapping')) return;
      hanger.classList.remove('is-snapping');
      const j = hangers.indexOf(hanger);
      if (j >= 0 && !peeling) skip[j] = 0;
    };
    shell?.addEventListener('animationend', done, { once: true });
    setTimeout(done, SNAP_BACK_MS);
    scheduleHitRects();
  }

  function snapBackDraggingOutHangers() {
    for (const node of hangers) if (node.classList.contains('is-dragging-out')) playSnapBackOnHanger(node);
  }

  function clearDraggingOutHangers() {
    for (const node of hangers) node.classList.remove('is-dragging-out');
  }

  function triggerRopeRecoil() {
    rope.classList.remove('is-recoil');
    void rope.offsetWidth;
    rope.classList.add('is-recoil');
  }

  // ---------- sway loop ----------

  function reduceMotion() {
    return forcedReduce ?? !!motionQuery?.matches;
  }

  function canRun() {
    return !disposed && page.isClothesline() && !hidden && doc.visibilityState !== 'hidden' && !reduceMotion() && hangers.length > 0;
  }

  function frame(time) {
    frameId = 0;
    if (!canRun()) return;
    const dt = lastFrame ? Math.min(0.05, Math.max(0, (time - lastFrame) / 1000)) : 1 / 60;
    lastFrame = time;
    writeSwayFrame(physics, shells, skip, rope, dt, time / 1000);
    frameId = raf(frame);
  }

  function ensurePhysicsLoop() {
    if (frameId || !canRun()) {
      if (reduceMotion()) stopPhysicsLoop({ clearTransforms: true });
      return;
    }
    lastFrame = 0;
    frameId = raf(frame);
  }

  function stopPhysicsLoop({ clearTransforms = false } = {}) {
    if (frameId) caf(frameId);
    frameId = 0;
    if (!clearTransforms) return;
    for (const shell of shells) shell.style.transform = '';
    rope.style.removeProperty('--cl-rope-flex-y');
  }

  function setReduceMotion(value) {
    forcedReduce = value === null || value === undefined ? null : !!value;
    physics.setReduceMotion(reduceMotion());
    if (reduceMotion()) stopPhysicsLoop({ clearTransforms: true });
    else ensurePhysicsLoop();
  }
  motionQuery?.addEventListener?.('change', () => setReduceMotion(forcedReduce));

  // ---------- hover and dock ----------

  function hangerRects() {
    return hangers.map((node) => node.getBoundingClientRect());
  }

  function handleCursorHover(x, y, t = now()) {
    if (disposed || !page.isClothesline() || peeling || magnet.on || pockets.isInternalDragActive()) return;
    hidden = false;
    ensurePhysicsLoop();
    if (pockets.isPointInsideFloatingOverlay(x, y) || isPointInsideMicroTools(x, y) || !hangers.length) {
      handleCursorLeave();
      return;
    }
    const rects = hangerRects();
    const near = sample.has && Math.hypot(x - sample.x, y - sample.y) < 0.5 && t - sample.t < 12;
    if (!near) {
      const fresh = sample.has && t - sample.t <= 200;
      const dt = Math.max(4, t - sample.t) / 1000;
      const vx = fresh ? (x - sample.x) / dt : 0;
      const vy = fresh ? (y - sample.y) / dt : 0;
      sample = { x, y, t, has: true };
      physics.applyCursorSweep({ x, y, vx, vy, rects, nowMs: t });
    }
    const index = hitTestClotheslineHanger(x, y, rects, hovered);
    if (index !== hovered) applyDockHover(index);
    else physics.setFocusedIndex(index);
  }

  function handleCursorLeave() {
    sample = { x: 0, y: 0, t: 0, has: false };
    physics.clearCursor();
    physics.setFocusedIndex(-1);
    if (!peeling) applyDockHover(-1);
  }

  function applyDockHover(index) {
    const changed = index !== hovered;
    hovered = index;
    const dock = computeClotheslineDockLayout(index, hangers.length);
    const popoverOpen = !!pockets.getOpenPocketId();
    hangers.forEach((node, i) => {
      const focus = dock[i].isFocused;
      const pocket = node.dataset.kind === 'pocket';
      const scale = focus ? (pocket ? (popoverOpen ? 1.18 : 1.3) : (popoverOpen ? 1.2 : 1.45)) : dock[i].scale;
      node.classList.toggle('is-dock-focus', focus);
      node.style.setProperty('--cl-dock-scale', String(scale));
      node.style.setProperty('--cl-dock-shift', `${dock[i].shiftPx}px`);
    });
    physics.setFocusedIndex(index);
    if (changed) scheduleHitRects();
  }

  function isPointInsideMicroTools(x, y) {
    const r = tools.getBoundingClientRect();
    return x >= r.left - 4 && x <= r.right + 4 && y >= r.top - 4 && y <= r.bottom + 4;
  }

  // ---------- drop feedback ----------

  function handleDropHover(payload) {
    if (!payload?.active) {
      clearDropHover();
      return;
    }
    const p = resolveEventClientPoint(payload, win.innerWidth, win.innerHeight);
    const hit = pockets.hitTestClotheslineTarget(p.x, p.y);
    pockets.clearDropTargets();
    if (hit.kind === 'popover') {
      updateMagnetPreview(false);
      pockets.setPopoverDropTarget(true);
    } else if (hit.kind === 'pocket') {
      updateMagnetPreview(false);
      pockets.setDropTargetPocket(hit.groupId, `放入「${hit.group?.name || '此口袋'}」`);
    } else {
      const nx = Number.isFinite(Number(payload.nx)) && payload.nx != null ? Number(payload.nx) : 0.5;
      updateMagnetPreview(true, nx, Number(payload.count) || 0);
    }
  }

  function clearDropHover() {
    pockets.clearDropTargets();
    updateMagnetPreview(false);
  }

  function updateMagnetPreview(on, nx = 0.5, batch = 0) {
    if (!on) {
      if (!magnet.on) return;
      rope.classList.remove('is-magnet-ready');
      magnet.el?.remove();
      magnet = { on: false, index: -1, batch: 0, el: null };
      track.classList.remove('has-magnet');
      for (const node of hangers) node.classList.remove('is-shift-left', 'is-shift-right');
      empty.hidden = hangers.length > 0;
      scheduleHitRects();
      return;
    }
    const index = computeClotheslineInsertIndex(nx, hangers.length);
    empty.hidden = true;
    rope.classList.add('is-magnet-ready');
    track.classList.add('has-magnet');
    if (!magnet.el || magnet.index !== index || magnet.batch !== batch) {
      magnet.el?.remove();
      const slot = computeCatenarySlot(index, Math.min(hangers.length + 1, 7), 10);
      const full = (state?.groups.length ?? 0) >= MAX_SHELF_GROUPS;
      const ghost = h('div', { class: 'cl-hanger cl-magnet-ghost' },
        h('div', { class: 'cl-sway' }, svgSpan(SHELF_SVG.clothespin, 'cl-pin'),
          h('div', { class: 'cl-magnet-card' }, svgSpan(SHELF_SVG.wirePlus, 'cl-magnet-plus'),
            batch >= 2 ? h('span', { class: 'cl-magnet-badge' }, full ? `+${batch} 散挂（已满 8 袋）` : `+${batch} 打包成袋`) : null)));
      ghost.style.setProperty('--cl-y', `${slot.y}px`);
      track.insertBefore(ghost, hangers[index] ?? null);
      ghost.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
      magnet.el = ghost;
    }
    magnet.on = true;
    magnet.index = index;
    magnet.batch = batch;
    hangers.forEach((node, i) => {
      node.classList.toggle('is-shift-left', i < index);
      node.classList.toggle('is-shift-right', i >= index);
    });
    scheduleHitRects();
  }

  // ---------- hit rectangles ----------

  function scheduleHitRects() {
    if (hitFrame || disposed || !page.isClothesline()) return;
    hitFrame = raf(() => {
      hitFrame = 0;
      flushHitRects();
    });
  }

  function flushHitRects() {
    const W = win.innerWidth;
    const H = win.innerHeight;
    if (W < 40 || H < 40 || !page.isClothesline()) return;
    const rects = [];
    const add = (node, pad) => {
      if (!node || node.hidden || !node.isConnected) return;
      const r = node.getBoundingClientRect();
      if (r.width <= 0 || r.height <= 0) return;
      const x = round4(Math.max(0, (r.left - pad) / W));
      const y = round4(Math.max(0, (r.top - pad) / H));
      const right = round4(Math.min(1, (r.right + pad) / W));
      const bottom = round4(Math.min(1, (r.bottom + pad) / H));
      if (right <= x || bottom <= y) return;
      rects.push({ x, y, w: round4(right - x), h: round4(bottom - y) });
    };
    add(tools, HIT_PADS.tools);
    if (!empty.hidden) add(empty, HIT_PADS.empty);
    for (const node of hangers) add(node, HIT_PADS.hanger);
    for (const node of pockets.getInteractiveOverlayElements()) add(node, HIT_PADS.overlay);
    const toast = doc.getElementById('cl-toast');
    if (toast && !toast.hidden && toast.querySelector('.shelf-toast-action')) add(toast, HIT_PADS.toast);
    const text = JSON.stringify(rects);
    if (text === lastRects) return;
    lastRects = text;
    page.reportHitRects(rects);
  }

  // ---------- visibility and the pin ----------

  function handleWindowHidden() {
    setPeelingActive(false);
    for (const node of hangers) {
      clearPeelDragVars(node);
      node.classList.remove('is-dragging-out');
    }
    handleCursorLeave();
    hidden = true;
    stopPhysicsLoop();
    clearDropHover();
  }

  function handleWindowShown() {
    hidden = false;
    ensurePhysicsLoop();
  }

  function togglePinned() {
    const pinned = !state.clotheslinePinned;
    state = setShelfClotheslinePinned(state, pinned, now()).state;
    page.setLocalState(state);
    page.reportLayout({ pinned });
    page.commit({ op: 'set_clothesline_pinned', pinned });
    page.toast(pinned ? '已钉住晾衣绳（移开不自动收起）' : '已取消钉住');
    render(state);
  }

  const onWheel = (event) => {
    if (Math.abs(event.deltaY) > Math.abs(event.deltaX)) {
      track.scrollLeft += event.deltaY;
      event.preventDefault();
    }
  };
  const onScroll = () => {
    pockets.updateCaretPosition();
    scheduleHitRects();
  };
  const onVisibility = () => {
    if (doc.visibilityState === 'hidden') {
      handleCursorLeave();
      stopPhysicsLoop();
    } else ensurePhysicsLoop();
  };
  track.addEventListener('wheel', onWheel, { passive: false });
  track.addEventListener('scroll', onScroll);
  doc.addEventListener('visibilitychange', onVisibility);
  if (options.bindNativePointer) {
    root.addEventListener('pointermove', (event) => handleCursorHover(event.clientX, event.clientY, now()));
    root.addEventListener('pointerleave', () => handleCursorLeave());
  }

  function dispose() {
    disposed = true;
    stopPhysicsLoop({ clearTransforms: true });
    if (hitFrame) caf(hitFrame);
    hitFrame = 0;
    doc.removeEventListener('visibilitychange', onVisibility);
    pockets.dispose();
  }

  return {
    render,
    stop: () => stopPhysicsLoop({ clearTransforms: true }),
    resume: () => handleWindowShown(),
    handleCursorHover,
    handleCursorLeave,
    handleDropHover,
    clearDropHover,
    handleWindowHidden,
    handleWindowShown,
    setReduceMotion,
    snapBackDraggingOutHangers,
    clearDraggingOutHangers,
    scheduleHitRects,
    flushHitRects,
    resetHitRectCache: () => { lastRects = ''; },
    isPeelingActive: () => peeling,
    isMagnetActive: () => magnet.on,
    getMagnetInsertIndex: () => magnet.index,
    getHoveredIndex: () => hovered,
    hitTest: (x, y) => pockets.hitTestClotheslineTarget(x, y),
    hangerCount: () => hangers.length,
    openPocketId: () => pockets.getOpenPocketId(),
    hoveredPocketId: () => (hovered >= 0 && hangers[hovered]?.dataset.kind === 'pocket' ? hangers[hovered].dataset.groupId : ''),
    hoveredItemPath: () => (hovered >= 0 && hangers[hovered]?.dataset.kind === 'item' ? hangers[hovered].dataset.path : ''),
    closePopover: (opts) => pockets.closePopover(opts),
    pockets,
    dispose,
  };
}

export { createClotheslineView, writeSwayFrame };
