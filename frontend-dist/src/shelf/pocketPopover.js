// The clothesline's animal pockets: their hangers, the popover under the rope (filter, search, list or
// grid, live preview, select mode and bulk moves), the animal picker, the pocket menu, drags of items
// between pockets, back to the rope or out of the window, and the pocket hit tests.
import { h } from '../ui/domBuild.js?v=1';
import {
  computeCatenarySlot, formatShelfBatchCopyText, isShelfSnippet, MAX_GROUP_NAME_CHARS, MAX_SHELF_GROUPS, normalizeShelfPathKey,
} from '../engine/fileShelfStore.js';
import { pickNextPocketAnimal, POCKET_ANIMAL_SPECIES } from '../engine/shelfPocketCatalog.js';
import {
  applyMultiSelectClick, attachPointerDragSession, buildShelfItemRow, canHaveNativeThumb, classifyShelfBadge, createAnimalLayerIcon,
  pickShelfWireframeIcon, renderShelfPreviewStage, SHELF_SVG, svgSpan,
} from '../ui/shelfShared.js';
import { snippetPreview } from './shelfMedia.js';
import {
  canCreatePocket, computeCaretX, filterShelfItems, isPresentFile, nextNewPocketName, placeAnimalPicker, placeContextMenu,
  pocketHangerTitle, popoverRowTitle, resolvePocketRename, resolvePocketRenderModel,
} from './shelfRules.js';

const PENDING_NEW_MS = 3000;
const keyOf = (path) => normalizeShelfPathKey(path);
const within = (r, x, y, pad = 0) => x >= r.left - pad && x <= r.right + pad && y >= r.top - pad && y <= r.bottom + pad;

function createShelfPocketController(o) {
  const doc = o.stage.ownerDocument;
  const win = doc.defaultView;
  const now = o.now ?? (() => Date.now());
  const ensure = (id, cls, role) => {
    let node = doc.getElementById(id);
    if (!node) {
      node = h('div', { id, class: cls, hidden: true });
      o.stage.append(node);
    }
    if (role) {
      node.setAttribute('role', 'dialog');
      node.setAttribute('aria-label', role);
    }
    return node;
  };
  const popover = ensure('cl-pocket-popover', 'cl-pocket-popover', '动物口袋内容');
  const picker = ensure('cl-animal-picker', 'cl-animal-picker', '选择动物形象');
  const menu = ensure('cl-context-menu', 'cl-context-menu', '口袋操作菜单');
  const ghost = ensure('cl-drag-ghost', 'cl-drag-ghost');
  menu.setAttribute('role', 'menu');
  const addBtn = doc.getElementById('cl-add-pocket-btn') ?? h('button', { id: 'cl-add-pocket-btn', class: 'cl-tool', type: 'button' });
  addBtn.title = '新建动物口袋';
  if (!addBtn.firstChild) addBtn.append(svgSpan(SHELF_SVG.pocketPlus));
  addBtn.addEventListener('click', () => createPocket());

  let openId = '';
  let filter = 'all';
  let search = '';
  let view = 'list';
  let focusedPath = '';
  let lastKey = '';
  const selection = new Set();
  let selectMode = false;
  let renaming = false;
  let renameTaken = false;
  let replacing = false; // the popover's parts are being swapped: a field losing focus then is no edit
  let pickerPocket = '';
  let menuPocket = '';
  let moveMenuOpen = false;
  let internalDrag = false;
  let pending = null; // { ids: Set, until }
  let ignoreClicksUntil = 0;
  let previewToken = 0;
  const hangers = new Map(); // group id -> hanger element
  let els = null; // the open popover's parts

  const state = () => o.getState();
  const groupOf = (id) => state().groups.find((g) => g.id === id) ?? null;
  const itemsOf = (id) => state().items.filter((item) => item.groupId === id);
  const modelOf = (id) => resolvePocketRenderModel(groupOf(id), itemsOf(id));
  const stageRect = () => o.stage.getBoundingClientRect();
  const ignoringClicks = () => now() < ignoreClicksUntil;
  const ignoreClicks = (ms) => { ignoreClicksUntil = now() + ms; };

  function moveWithUndo(paths, groupId, fromGroupId, text) {
    if (!paths.length) return;
    o.commitToDesktop({ op: 'move_items_to_group', paths, groupId });
    o.showToast(text, { actionLabel: '撤销', onAction: () => o.commitToDesktop({ op: 'move_items_to_group', paths, groupId: fromGroupId }) });
  }

  // ---------- hangers ----------

  function buildPocketHangerEl(entry, { idx = 0, slotCount = 1, isFresh = false } = {}) {
    const model = resolvePocketRenderModel(entry.group, entry.items);
    const slot = entry.slot ?? computeCatenarySlot(idx, Math.max(1, Math.min(slotCount, 7)), 10);
    const hanger = h('div', { class: `cl-hanger cl-pocket cl-pocket-hanger${isFresh ? ' is-fresh' : ''}${model.id === openId ? ' is-pocket-open' : ''}`,
      title: pocketHangerTitle(model) });
    hanger.dataset.kind = 'pocket';
    hanger.dataset.groupId = model.id;
    hanger.style.setProperty('--cl-y', `${slot.y}px`);
    hanger.style.setProperty('--cl-tilt', `${slot.tiltDeg}deg`);
    hanger.style.setProperty('--pocket-accent', model.meta.accent || '#c97a16');
    hanger.style.setProperty('--pocket-tint', model.meta.surfaceTint || '#f6ebd8');
    const peeks = model.peekItems.map((item, i) => {
      const badge = classifyShelfBadge(item);
      const card = h('span', { class: `cl-peek-card ${badge.cls}` });
      card.style.setProperty('--peek-i', String(i));
      const thumb = h('span', { class: 'cl-peek-thumb shelf-thumb-box' });
      thumb.append(svgSpan(SHELF_SVG[pickShelfWireframeIcon(item, badge)], 'cl-peek-icon'));
      card.append(thumb);
      if (canHaveNativeThumb(item)) o.requestThumbForBox(thumb, item.path, 140);
      return card;
    });
    const shell = h('div', { class: 'cl-sway' },
      svgSpan(SHELF_SVG.clothespin, 'cl-pin is-left'), svgSpan(SHELF_SVG.clothespin, 'cl-pin is-right'),
      h('div', { class: 'cl-pocket-body' },
        h('div', { class: 'cl-pocket-stage' },
          h('img', { class: 'cl-pocket-back', src: model.meta.backSrc, alt: '', draggable: 'false' }),
          h('div', { class: 'cl-pocket-peek' }, ...peeks),
          h('img', { class: 'cl-pocket-front', src: model.meta.frontSrc, alt: '', draggable: 'false' })),
        h('div', { class: 'cl-pocket-label' }, h('span', { class: 'cl-pocket-name' }, model.name),
          h('span', { class: 'cl-pocket-count' }, String(model.count))),
        h('div', { class: 'cl-pocket-drop-hint' }, `放入「${model.name}」`),
        h('div', { class: 'cl-pocket-peel-badge' }, `拖出 ${model.filePaths.length} 项`)));
    hanger.append(h('div', { class: 'cl-ghost-slot' }), shell);
    attachPointerDragSession(hanger, {
      thresholdPx: 6,
      onDown: (event) => (model.filePaths.length && !event.target.closest('button') ? { model } : null),
      onStart: () => o.beginHangerPeel(hanger),
      onMove: (event, dx, dy, dist, ctx, tracker) => {
        hanger.style.setProperty('--cl-drag-x', `${dx.toFixed(1)}px`);
        hanger.style.setProperty('--cl-drag-y', `${Math.max(-8, dy).toFixed(1)}px`);
        hanger.style.setProperty('--cl-drag-rot', `${Math.max(-10, Math.min(10, dx * 0.22)).toFixed(1)}deg`);
        if (dy < 20) return;
        tracker.finish();
        endPeel(hanger);
        if (o.triggerNativeDragOut(ctx.model.filePaths)) {
          hanger.classList.add('is-dragging-out');
          o.triggerRopeRecoil();
        } else o.playSnapBackOnHanger(hanger);
        o.setPeelingActive(false);
        ignoreClicks(320);
      },
      onUp: (event, started) => {
        if (!started) return;
        endPeel(hanger);
        o.playSnapBackOnHanger(hanger);
        o.setPeelingActive(false);
        ignoreClicks(60);
      },
      onCancel: (started) => {
        if (!started) return;
        endPeel(hanger);
        o.playSnapBackOnHanger(hanger);
        o.setPeelingActive(false);
      },
    });
    hanger.addEventListener('click', (event) => {
      if (ignoringClicks() || event.target.closest('button')) return;
      if (openId === model.id) closePopover();
      else openPocket(model.id);
    });
    hanger.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      openMenu(model.id, { point: toStage(event.clientX, event.clientY), fromPopover: false });
    });
    hangers.set(model.id, hanger);
    return hanger;
  }

  function endPeel(hanger) {
    hanger.classList.remove('is-peeling');
    for (const v of ['--cl-drag-x', '--cl-drag-y', '--cl-drag-rot']) hanger.style.removeProperty(v);
  }

  function toStage(x, y) {
    const r = stageRect();
    return { x: x - r.left, y: y - r.top };
  }

  // ---------- open and close ----------

  function resetView() {
    search = '';
    filter = 'all';
    focusedPath = '';
    lastKey = '';
    selection.clear();
    selectMode = false;
    renaming = false;
    renameTaken = false;
  }

  function openPocket(id, { focusRename = false, openAnimalPicker = false } = {}) {
    if (!groupOf(id)) return;
    closeMenu();
    moveMenuOpen = false;
    if (!openAnimalPicker) closePicker();
    if (openId && openId !== id) resetView();
    const wasOpen = !!openId;
    openId = id;
    popover.hidden = false;
    o.stage.classList.add('has-popover-open');
    for (const [gid, node] of hangers) node.classList.toggle('is-pocket-open', gid === id);
    renderPopover();
    if (!wasOpen) o.onPopoverVisibilityChange(true);
    o.scheduleHitRects();
    win.requestAnimationFrame(() => {
      if (openId !== id) return;
      hangers.get(id)?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
      updateCaretPosition();
      o.scheduleHitRects();
      if (focusRename) startRename();
      else if (openAnimalPicker) openPicker(id, els?.animalBtn);
    });
  }

  function closePopover({ silent = false } = {}) {
    const wasOpen = !!openId;
    openId = '';
    resetView();
    endInternalDrag();
    popover.hidden = true;
    popover.replaceChildren();
    els = null;
    o.stage.classList.remove('has-popover-open');
    for (const node of hangers.values()) node.classList.remove('is-pocket-open');
    closeMenu();
    closePicker();
    if (wasOpen && !silent) o.onPopoverVisibilityChange(false);
    o.scheduleHitRects();
  }

  // ---------- popover render ----------

  function visibleItems() {
    return filterShelfItems(itemsOf(openId), { filter, search });
  }

  function segment(options, current, onPick) {
    return h('div', { class: 'cl-seg' }, ...options.map(([value, label, title, markup]) => {
      const button = h('button', { class: `cl-seg-btn${value === current ? ' is-active' : ''}`, type: 'button', title: title || null,
        'aria-pressed': value === current ? 'true' : 'false', onclick: () => onPick(value) }, markup ? '' : label);
      if (markup) button.append(svgSpan(markup));
      return button;
    }));
  }

  function renderPopover() {
    const group = groupOf(openId);
    if (!group) return;
    const model = modelOf(openId);
    const all = itemsOf(openId);
    const visible = visibleItems();
    const visibleKeys = new Set(visible.map((item) => keyOf(item.path)));
    for (const key of [...selection]) if (!visibleKeys.has(key)) selection.delete(key);
    let focused = visible.find((item) => item.path === focusedPath) ?? visible[0] ?? null;
    focusedPath = focused?.path ?? '';
    const multi = selectMode || selection.size >= 2;
    const listScroll = els?.list?.scrollTop ?? 0;
    const searchHadFocus = !!els?.search && doc.activeElement === els.search;
    const typedName = renaming && els?.rename ? els.rename.value : null;
    const renameHadFocus = !!els?.rename && doc.activeElement === els.rename;

    const animalBtn = h('button', { class: 'cl-pop-animal-btn', type: 'button', title: '切换动物形象',
      onclick: (event) => { event.stopPropagation(); if (pickerPocket) closePicker(); else openPicker(openId, animalBtn); } },
    createAnimalLayerIcon(model.animal, { className: 'cl-pop-animal' }));
    let titlePart;
    if (renaming) {
      titlePart = h('input', { class: 'cl-pop-rename', type: 'text', maxlength: String(MAX_GROUP_NAME_CHARS), value: typedName ?? group.name,
        'aria-label': '口袋名称' });
      titlePart.addEventListener('keydown', (event) => {
        if (event.isComposing) return;
        if (event.key === 'Enter') {
          event.preventDefault();
          commitRename(titlePart.value, { fromEnter: true });
        } else if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          cancelRename();
        }
      });
      titlePart.addEventListener('blur', () => { if (renaming && !replacing) commitRename(titlePart.value, { fromEnter: false }); });
    } else {
      titlePart = h('button', { class: 'cl-pop-title', type: 'button', title: '点击重命名口袋', onclick: () => startRename() }, model.name);
    }
    const searchInput = h('input', { class: 'cl-pop-search', type: 'search', placeholder: '筛选…', value: search, 'aria-label': '筛选口袋内容' });
    searchInput.addEventListener('input', () => {
      search = searchInput.value;
      renderPopover();
    });
    const head = h('header', { class: 'cl-pop-head' },
      h('div', { class: 'cl-pop-head-left' }, animalBtn, titlePart, h('span', { class: 'cl-pop-count' }, `${model.count} 项`)),
      h('div', { class: 'cl-pop-head-right' },
        segment([['all', '全部'], ['image', '图片']], filter, (v) => { filter = v; renderPopover(); }),
        searchInput,
        segment([['list', '', '列表视图', SHELF_SVG.list], ['grid', '', '双列网格视图', SHELF_SVG.grid]], view, (v) => { view = v; renderPopover(); }),
        h('button', { class: 'cl-pop-close', type: 'button', title: '收起口袋', 'aria-label': '收起口袋', onclick: () => closePopover() }, '×')));

    const list = h('div', { class: `cl-pop-list${view === 'grid' ? ' is-grid' : ''}`, role: 'list' });
    if (visible.length) {
      visible.forEach((item, index) => list.append(popoverRow(item, index, visible, multi)));
    } else if (!all.length) {
      const loose = state().items.filter((item) => !item.groupId);
      list.append(h('div', { class: 'cl-pop-empty' }, h('div', { class: 'cl-pop-empty-title' }, '拖文件到这里，或直接拖到上方口袋'),
        loose.length ? h('button', { class: 'shelf-btn cl-pop-adopt', type: 'button', onclick: () => moveWithUndo(loose.map((i) => i.path), openId, '', `已移入「${model.name}」`) },
          `从绳上移入 (${loose.length})`) : h('div', { class: 'cl-pop-empty-line' }, '也可直接粘贴截图、文本或链接')));
    } else {
      list.append(h('div', { class: 'cl-pop-empty' }, h('div', { class: 'cl-pop-empty-title' }, '没有匹配的条目'),
        h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => { search = ''; filter = 'all'; renderPopover(); } }, '清除筛选')));
    }

    const stageEl = h('div', { class: 'cl-pop-stage' });
    const prevName = h('div', { class: 'cl-pop-prev-name' });
    const prevMeta = h('div', { class: 'cl-pop-prev-meta' });
    const pinSlot = h('div', { class: 'cl-pop-pin-slot' });
    const actions = h('div', { class: 'cl-pop-actions' });
    const preview = h('div', { class: 'cl-pop-preview' }, stageEl, h('div', { class: 'cl-pop-prev-head' }, h('div', { class: 'cl-pop-prev-text' }, prevName, prevMeta), pinSlot), actions);

    const footer = h('footer', { class: 'cl-pop-foot' });
    if (multi) {
      const n = selection.size;
      const off = n === 0;
      const moveBtn = h('button', { class: 'shelf-btn is-ghost cl-pop-move-btn', type: 'button', disabled: off,
        onclick: (event) => { event.stopPropagation(); toggleMoveMenu(); } }, '移到其他口袋 ▾');
      footer.append(h('div', { class: 'cl-pop-foot-row is-select' },
        h('span', { class: 'cl-pop-selected' }, `已选 ${n} 项`), moveBtn,
        h('button', { class: 'shelf-btn is-ghost', type: 'button', disabled: off, onclick: () => selectionToRope() }, '挂回绳上'),
        h('button', { class: 'shelf-btn is-ghost is-danger', type: 'button', disabled: off, onclick: () => removeSelection() }, '移出'),
        h('button', { class: 'shelf-btn', type: 'button', onclick: () => leaveSelectMode() }, '完成')));
      if (moveMenuOpen) footer.append(moveMenu());
    } else {
      const left = h('div', { class: 'cl-pop-foot-left' });
      if (model.filePaths.length) {
        const pill = h('button', { class: 'cl-pop-drag-all', type: 'button' }, `拖出全部 (${model.filePaths.length})`);
        let dragged = false;
        attachPointerDragSession(pill, {
          thresholdPx: 5,
          onDown: () => { dragged = false; return { paths: model.filePaths }; },
          onStart: (event, ctx, tracker) => {
            dragged = true;
            tracker.finish();
            o.triggerNativeDragOut(ctx.paths);
          },
        });
        pill.addEventListener('click', () => { if (!dragged) o.showToast('按住并拖动即可把口袋内全部文件拖给其他应用'); });
        left.append(pill);
      }
      const moreBtn = h('button', { class: 'cl-pop-more', type: 'button', title: '更多口袋操作', 'aria-label': '更多口袋操作',
        onclick: (event) => { event.stopPropagation(); openMenu(openId, { anchor: moreBtn, fromPopover: true }); } }, '···');
      footer.append(h('div', { class: 'cl-pop-foot-row' }, left, h('div', { class: 'cl-pop-foot-right' },
        all.length ? h('button', { class: 'shelf-btn is-ghost', type: 'button', onclick: () => { selectMode = true; renderPopover(); } }, '选择') : null,
        moreBtn)));
    }

    replacing = true;
    popover.replaceChildren(h('div', { class: 'cl-pop-caret' }), head, h('div', { class: 'cl-pop-body' }, list, preview), footer);
    replacing = false;
    popover.hidden = false;
    els = { head, list, search: searchInput, animalBtn, rename: renaming ? titlePart : null, stageEl, prevName, prevMeta, pinSlot, actions };
    list.scrollTop = listScroll;
    // A re-render while typing (a sync, or the filter itself) keeps the fields, their text and caret.
    for (const [field, had] of [[searchInput, searchHadFocus], [els.rename, renameHadFocus]]) {
      if (!had || !field) continue;
      field.focus();
      field.setSelectionRange(field.value.length, field.value.length);
    }
    renderPreview(focused);
    updateCaretPosition();
    repositionFloatingOverlays();
    o.scheduleHitRects();
  }

  function popoverRow(item, index, visible, multi) {
    const key = keyOf(item.path);
    const checked = selection.has(key);
    const classes = ['cl-pop-item'];
    if (item.path === focusedPath) classes.push('is-selected');
    if (multi && checked) classes.push('is-multi-selected');
    if (item.missing) classes.push('is-missing');
    if (isShelfSnippet(item)) classes.push('is-snippet');
    const box = selectMode ? h('span', { class: `cl-pop-check${checked ? ' is-checked' : ''}`, 'aria-checked': checked ? 'true' : 'false', role: 'checkbox' }) : null;
    if (box && checked) box.append(svgSpan(SHELF_SVG.check));
    const px = view === 'grid' ? 140 : 76;
    const { row } = buildShelfItemRow({
      item, rowClass: classes.join(' '), thumbClass: 'cl-pop-thumb', title: popoverRowTitle(item), leading: box,
      metaClass: 'cl-pop-meta', nameClass: 'cl-pop-name', subClass: 'cl-pop-sub',
      onThumbBox: (thumbBox) => { if (canHaveNativeThumb(item)) o.requestThumbForBox(thumbBox, item.path, px); },
    });
    row.addEventListener('click', (event) => {
      if (internalDrag || ignoringClicks()) return;
      const result = applyMultiSelectClick({ event, item, key, index, visibleItems: visible, selection, focusedPath,
        lastSelectedKey: lastKey, selectMode, keyOf });
      lastKey = result.lastSelectedKey;
      focusedPath = result.selectedPath;
      if (result.action !== 'noop') renderPopover();
    });
    row.addEventListener('dblclick', () => {
      if (isShelfSnippet(item)) {
        if (item.snippetType === 'url') o.openSnippetUrl(item.url || item.content);
        else o.copyTextToClipboard(item.content, '已复制文本内容');
      } else if (item.isDir && !item.missing) {
        closePopover({ silent: true });
        o.enterDirectoryFromClothesline(item.path, item.name);
      }
    });
    attachItemDrag(row, item);
    return row;
  }

  function renderPreview(item) {
    if (!els) return;
    const { stageEl, prevName, prevMeta, pinSlot, actions } = els;
    const token = ++previewToken;
    if (!item) {
      stageEl.replaceChildren(h('div', { class: 'shelf-prev-fallback' }, '选择或拖入文件即可实时预览'));
      return;
    }
    prevName.textContent = item.name;
    prevMeta.textContent = isShelfSnippet(item) ? (item.snippetType === 'url' ? '网页链接' : `文本 · ${String(item.content ?? '').length} 字`)
      : item.isDir ? '目录' : o.formatBytes(item.sizeBytes ?? 0);
    if (!item.missing) {
      pinSlot.append(h('button', { class: `cl-pop-pin${item.pinned ? ' is-pinned' : ''}`, type: 'button',
        title: item.pinned ? '取消钉住' : '钉住（拖出后保留）', onclick: () => o.commitToDesktop({ op: 'toggle_pin', path: item.path }) },
      svgSpan(SHELF_SVG.pin)));
    }
    const draw = (data) => {
      if (token !== previewToken || !els) return;
      renderShelfPreviewStage({
        stage: stageEl, name: prevName, meta: prevMeta, actions, data, item, compactMeta: true, formatBytes: o.formatBytes,
        canRecycle: o.getFileRecycleEnabled(), missingRemoveLabel: '移出',
        onOpenUrl: (url) => o.openSnippetUrl(url),
        onCopyText: (text, toast) => o.copyTextToClipboard(text, toast),
        onRemoveMissing: () => {
          o.commitToDesktop({ op: 'remove', paths: [item.path], respectPinned: false });
          o.showToast('已移出失效条目');
        },
        onEnterDir: () => {
          closePopover({ silent: true });
          o.enterDirectoryFromClothesline(item.path, item.name);
        },
        onQuickLook: () => o.triggerQuickLook(item.path),
        onUnpocket: () => moveWithUndo([item.path], '', openId, '已挂回绳上'),
        onReveal: () => o.revealPath(item.path),
        onRemoveItem: () => removeWithUndo([item]),
        onRecycle: () => o.feedPathsToRecycle([item.path]),
      });
    };
    if (isShelfSnippet(item)) draw(snippetPreview(item));
    else if (item.missing) draw({ kind: 'missing', path: item.path, name: item.name, ext: item.ext, sizeBytes: item.sizeBytes });
    else {
      const cached = o.getCachedItemPreview(item);
      if (cached) draw(cached);
      else {
        stageEl.replaceChildren(h('div', { class: 'shelf-prev-fallback' }, '读取预览…'));
        Promise.resolve(o.loadItemPreview(item)).then((data) => { if (item.path === focusedPath) draw(data); }).catch(() => {});
      }
    }
  }

  function removeWithUndo(items) {
    const groupId = openId;
    o.commitToDesktop({ op: 'remove', paths: items.map((i) => i.path), respectPinned: false });
    const copies = items.map((item) => ({ ...item }));
    const text = items.length === 1 ? `已移出「${items[0].name}」` : `已移出 ${items.length} 项`;
    o.showToast(text, { actionLabel: '撤销', onAction: () => o.commitToDesktop({ op: 'add_items', items: copies, targetGroupId: groupId }) });
  }

  function updateCaretPosition() {
    if (!openId || popover.hidden) return;
    const hanger = hangers.get(openId);
    const pop = popover.getBoundingClientRect();
    if (!hanger || pop.width < 20) return;
    const r = hanger.getBoundingClientRect();
    const x = computeCaretX(r.left + r.width / 2, pop.left, pop.width);
    if (x !== null) popover.style.setProperty('--caret-x', `${x}px`);
  }

  // ---------- rename ----------

  function startRename() {
    if (!openId) return;
    renaming = true;
    renameTaken = false;
    renderPopover();
    els?.rename?.focus();
    els?.rename?.select();
  }

  function cancelRename() {
    renaming = false;
    renameTaken = false;
    renderPopover();
  }

  function commitRename(value, { fromEnter }) {
    const result = resolvePocketRename(state().groups, openId, value);
    if (result.action === 'taken') {
      if (fromEnter || !renameTaken) o.showToast('已有同名口袋');
      if (fromEnter) {
        renameTaken = true;
        els?.rename?.select();
        return;
      }
      cancelRename();
      return;
    }
    renaming = false;
    if (result.action === 'commit') {
      o.commitToDesktop({ op: 'rename_group', groupId: openId, name: result.name });
      o.showToast(`已重命名为「${result.name}」`);
    }
    renderPopover();
  }

  // ---------- picker and menus ----------

  function openPicker(id, anchorEl) {
    const group = groupOf(id);
    if (!group) return;
    closeMenu();
    pickerPocket = id;
    picker.replaceChildren(h('div', { class: 'cl-picker-head' }, '选择口袋小动物'),
      h('div', { class: 'cl-picker-grid' }, ...POCKET_ANIMAL_SPECIES.map((species) => {
        const current = species.id === (group.animal || 'cat');
        return h('button', { class: `cl-picker-option${current ? ' is-current' : ''}`, type: 'button', 'aria-pressed': current ? 'true' : 'false',
          onclick: (event) => {
            event.stopPropagation();
            o.commitToDesktop({ op: 'set_group_animal', groupId: id, animal: species.id });
            closePicker();
            o.showToast(`已切换为「${species.label}」口袋`);
          } }, createAnimalLayerIcon(species.id, { className: 'cl-picker-animal' }), h('span', { class: 'cl-picker-label' }, species.label));
      })));
    picker.hidden = false;
    picker.anchorEl = anchorEl ?? hangers.get(id) ?? null;
    placePicker();
    o.scheduleHitRects();
  }

  function placePicker() {
    if (picker.hidden) return;
    const st = stageRect();
    const a = picker.anchorEl?.isConnected ? picker.anchorEl.getBoundingClientRect() : null;
    const pos = placeAnimalPicker({ anchor: a ? { left: a.left - st.left, bottom: a.bottom - st.top } : null,
      size: { width: picker.offsetWidth, height: picker.offsetHeight }, stage: { width: st.width, height: st.height } });
    picker.style.left = `${pos.left}px`;
    picker.style.top = `${pos.top}px`;
  }

  function closePicker() {
    if (!pickerPocket && picker.hidden) return;
    pickerPocket = '';
    picker.hidden = true;
    picker.anchorEl = null;
    o.scheduleHitRects();
  }

  function snapshotOf(id) {
    return { group: { ...groupOf(id) }, items: itemsOf(id).map((item) => ({ ...item })) };
  }

  function openMenu(id, { point = null, anchor = null, fromPopover = false } = {}) {
    const group = groupOf(id);
    if (!group) return;
    closePicker();
    menuPocket = id;
    const name = resolvePocketRenderModel(group, []).name;
    const entry = (label, run, cls = '') => h('button', { class: `cl-menu-item${cls ? ` ${cls}` : ''}`, type: 'button', role: 'menuitem',
      onclick: (event) => { event.stopPropagation(); closeMenu(); run(); } }, label);
    const entries = [
      entry('重命名口袋', () => openPocket(id, { focusRename: true })),
      entry('切换动物形象', () => (openId === id ? openPicker(id, els?.animalBtn) : openPocket(id, { openAnimalPicker: true }))),
    ];
    if (fromPopover && itemsOf(id).length) {
      entries.push(entry('全部挂回绳上', () => moveWithUndo(itemsOf(id).map((i) => i.path), '', id, `已将「${name}」全部条目挂回绳上`)));
    }
    const undoable = (op, text) => () => {
      const snapshot = snapshotOf(id);
      if (openId === id) closePopover();
      o.commitToDesktop(op);
      o.showToast(text, { actionLabel: '撤销', onAction: () => o.commitToDesktop({ op: 'restore_pocket_snapshot', snapshot }) });
    };
    entries.push(h('div', { class: 'cl-menu-divider', role: 'separator' }),
      entry('拆开挂回绳上', undoable({ op: 'unpack_pocket', groupId: id }, `已拆开「${name}」挂回绳上`)),
      entry('移出此口袋', undoable({ op: 'delete_group', groupId: id, removeItems: true }, `已移出口袋「${name}」`), 'is-danger'));
    menu.replaceChildren(...entries);
    menu.hidden = false;
    const st = stageRect();
    const a = anchor?.getBoundingClientRect();
    const pos = placeContextMenu({
      point, size: { width: menu.offsetWidth, height: menu.offsetHeight }, stage: { width: st.width, height: st.height },
      anchor: a ? { left: a.left - st.left, right: a.right - st.left, top: a.top - st.top, bottom: a.bottom - st.top } : null,
    });
    menu.style.left = `${pos.left}px`;
    menu.style.top = `${pos.top}px`;
    o.scheduleHitRects();
  }

  function closeMenu() {
    if (!menuPocket && menu.hidden) return;
    menuPocket = '';
    menu.hidden = true;
    o.scheduleHitRects();
  }

  function moveMenu() {
    const others = state().groups.filter((g) => g.id !== openId);
    return h('div', { class: 'cl-move-menu', role: 'menu' }, ...(others.length ? others.map((g) => {
      const name = resolvePocketRenderModel(g, []).name;
      return h('button', { class: 'cl-menu-item', type: 'button', role: 'menuitem',
        onclick: (event) => {
          event.stopPropagation();
          const paths = selectedItems().map((i) => i.path);
          moveMenuOpen = false;
          for (const p of paths) selection.delete(keyOf(p));
          moveWithUndo(paths, g.id, openId, `已移入「${name}」`);
          renderPopover();
        } }, createAnimalLayerIcon(g.animal, { className: 'shelf-tab-animal' }), h('span', {}, name));
    }) : [h('div', { class: 'cl-menu-empty' }, '暂无其他口袋')]));
  }

  function toggleMoveMenu() {
    if (!selection.size) {
      o.showToast('请先勾选至少 1 个条目');
      return;
    }
    moveMenuOpen = !moveMenuOpen;
    renderPopover();
  }

  // ---------- select mode ----------

  function selectedItems() {
    return visibleItems().filter((item) => selection.has(keyOf(item.path)));
  }

  function selectionToRope() {
    const items = selectedItems();
    if (!items.length) return;
    for (const item of items) selection.delete(keyOf(item.path));
    moveWithUndo(items.map((i) => i.path), '', openId, '已挂回绳上');
    renderPopover();
  }

  function removeSelection() {
    const items = selectedItems();
    if (!items.length) return;
    selection.clear();
    removeWithUndo(items);
    renderPopover();
  }

  function leaveSelectMode() {
    selectMode = false;
    moveMenuOpen = false;
    selection.clear();
    renderPopover();
  }

  // ---------- item drags ----------

  function attachItemDrag(row, item) {
    attachPointerDragSession(row, {
      thresholdPx: 5,
      onDown: (event) => {
        if (event.target.closest('button, input')) return null;
        const key = keyOf(item.path);
        const multi = selectMode || selection.size >= 2;
        const items = multi && selection.has(key) ? itemsOf(openId).filter((i) => selection.has(keyOf(i.path))) : [item];
        return { items, paths: items.map((i) => i.path), files: items.filter(isPresentFile).map((i) => i.path), from: openId, target: null };
      },
      onStart: (event, ctx) => {
        internalDrag = true;
        o.setPeelingActive(true);
        row.classList.add('is-dragging-item');
        const single = ctx.items.length === 1;
        const badge = classifyShelfBadge(ctx.items[0]);
        const thumb = single ? row.querySelector('.shelf-thumb-box')?.cloneNode(true) : null;
        ghost.replaceChildren(thumb ?? h('span', { class: `cl-ghost-badge ${single ? badge.cls : ''}` }, single ? badge.label : String(ctx.items.length)),
          h('span', { class: 'cl-ghost-name' }, single ? (ctx.items[0].name || '文件') : `${ctx.items.length} 项`),
          h('span', { class: 'cl-ghost-hint' }));
        ghost.hidden = false;
        moveGhost(event);
      },
      onMove: (event, dx, dy, dist, ctx, tracker) => {
        moveGhost(event);
        const hint = ghost.querySelector('.cl-ghost-hint');
        const x = event.clientX;
        const y = event.clientY;
        const outside = x < -4 || y < -4 || x > win.innerWidth + 4 || y > win.innerHeight + 4;
        const handOff = () => {
          tracker.finish();
          clearDropTargets();
          endInternalDrag(row);
          o.triggerNativeDragOut(ctx.files);
          ignoreClicks(280);
        };
        if (ctx.files.length && outside) {
          handOff();
          return;
        }
        const lineBottom = o.lineArea?.getBoundingClientRect().bottom ?? (popover.hidden ? 176 : popover.getBoundingClientRect().top);
        ctx.target = null;
        clearDropTargets();
        if (y < lineBottom) {
          const hit = hitTestClotheslineTarget(x, y);
          if (hit.kind === 'pocket' && hit.groupId === ctx.from) hint.textContent = '放回原位';
          else if (hit.kind === 'pocket') {
            const name = resolvePocketRenderModel(hit.group, []).name;
            setDropTargetPocket(hit.groupId, `移入「${name}」`);
            hint.textContent = `移入「${name}」`;
            ctx.target = { groupId: hit.groupId, name };
          } else {
            o.rope?.classList.add('is-magnet-ready');
            hint.textContent = '挂回绳上';
            ctx.target = { groupId: '', name: '' };
          }
          return;
        }
        const pop = popover.getBoundingClientRect();
        if (ctx.files.length && (x < pop.left - 4 || x > pop.right + 4 || y > pop.bottom + 2)) {
          handOff();
          return;
        }
        hint.textContent = ctx.files.length ? '拖到上方换袋 · 拖出框外给其他应用' : '拖到上方口袋或绳上';
      },
      onUp: (event, started, ctx) => {
        if (!started) return;
        clearDropTargets();
        endInternalDrag(row);
        ignoreClicks(60);
        if (!ctx.target) return;
        for (const p of ctx.paths) selection.delete(keyOf(p));
        if (ctx.target.groupId) moveWithUndo(ctx.paths, ctx.target.groupId, ctx.from, `已移入「${ctx.target.name}」`);
        else moveWithUndo(ctx.paths, '', ctx.from, '已挂回绳上');
      },
      onCancel: (started) => {
        if (!started) return;
        clearDropTargets();
        endInternalDrag(row);
      },
    });
  }

  function moveGhost(event) {
    const p = toStage(event.clientX, event.clientY);
    ghost.style.left = `${p.x + 12}px`;
    ghost.style.top = `${p.y - 16}px`;
  }

  function endInternalDrag(row) {
    if (!internalDrag) return;
    internalDrag = false;
    row?.classList.remove('is-dragging-item');
    ghost.hidden = true;
    ghost.replaceChildren();
    o.setPeelingActive(false);
  }

  // ---------- new pocket ----------

  function createPocket() {
    const groups = state().groups;
    if (!canCreatePocket(groups)) {
      o.showToast(`最多创建 ${MAX_SHELF_GROUPS} 个动物口袋`);
      return;
    }
    const species = o.getActiveSpecies();
    pending = { ids: new Set(groups.map((g) => g.id)), until: now() + PENDING_NEW_MS };
    o.commitToDesktop({ op: 'create_group', name: nextNewPocketName(groups), animal: pickNextPocketAnimal(groups, species) || 'cat',
      preferredSpecies: species, activate: false });
  }

  function syncFromState() {
    const groups = state().groups;
    const full = groups.length >= MAX_SHELF_GROUPS;
    addBtn.classList.toggle('is-at-limit', full);
    addBtn.title = full ? `已达上限（最多 ${MAX_SHELF_GROUPS} 个口袋）` : '新建动物口袋';
    for (const [id, node] of hangers) if (!node.isConnected) hangers.delete(id);
    if (!o.isClotheslineMode()) {
      closePopover({ silent: true });
      return;
    }
    if (pending && now() <= pending.until) {
      const fresh = groups.find((g) => !pending.ids.has(g.id));
      if (fresh) {
        pending = null;
        openPocket(fresh.id, { focusRename: true });
      }
    } else pending = null;
    if (openId) {
      if (groupOf(openId)) renderPopover();
      else closePopover();
    }
    if (pickerPocket && !groupOf(pickerPocket)) closePicker();
    if (menuPocket && !groupOf(menuPocket)) closeMenu();
  }

  // ---------- hit tests and drop marks ----------

  function hitTestClotheslineTarget(x, y) {
    if (openId && !popover.hidden && within(popover.getBoundingClientRect(), x, y)) return { kind: 'popover', groupId: openId };
    for (const [id, el] of hangers) {
      if (!el.isConnected) continue;
      if (within(el.getBoundingClientRect(), x, y, 6)) return { kind: 'pocket', groupId: id, group: groupOf(id), el };
    }
    return { kind: 'rope' };
  }

  function setDropTargetPocket(id, hint) {
    for (const [gid, el] of hangers) {
      const on = gid === id;
      el.classList.toggle('is-drop-target', on);
      if (on && hint) el.querySelector('.cl-pocket-drop-hint').textContent = hint;
    }
  }

  function setPopoverDropTarget(on) {
    popover.classList.toggle('is-drop-target', !!on);
  }

  function clearDropTargets() {
    setDropTargetPocket('');
    setPopoverDropTarget(false);
    o.rope?.classList.remove('is-magnet-ready');
  }

  function getInteractiveOverlayElements() {
    const list = [];
    if (openId && !popover.hidden) list.push(popover);
    if (!picker.hidden) list.push(picker);
    if (!menu.hidden) list.push(menu);
    const move = popover.querySelector('.cl-move-menu');
    if (move) list.push(move);
    return list;
  }

  function isPointInsideFloatingOverlay(x, y) {
    return getInteractiveOverlayElements().some((el) => within(el.getBoundingClientRect(), x, y));
  }

  function repositionFloatingOverlays() {
    placePicker();
  }

  // ---------- keys ----------

  function handleEscapeKey() {
    if (renaming) {
      cancelRename();
      return true;
    }
    if (moveMenuOpen) {
      moveMenuOpen = false;
      renderPopover();
      return true;
    }
    if (!picker.hidden || !menu.hidden) {
      closePicker();
      closeMenu();
      return true;
    }
    if (selectMode) {
      leaveSelectMode();
      return true;
    }
    if (openId) {
      closePopover();
      return true;
    }
    return false;
  }

  function focusedVisible() {
    return openId ? visibleItems().find((item) => item.path === focusedPath) ?? null : null;
  }

  function handleSpaceKey() {
    const item = focusedVisible();
    if (!item) return false;
    if (isShelfSnippet(item)) o.copyTextToClipboard(item.content, '已复制片段内容');
    else if (!item.missing) o.triggerQuickLook(item.path);
    else return false;
    return true;
  }

  function handleCopyKey() {
    if (!openId) return false;
    const chosen = selection.size ? selectedItems() : [focusedVisible()].filter(Boolean);
    const items = chosen.filter((item) => !item.missing);
    if (!items.length) return false;
    let toast;
    if (items.length > 1) toast = `已复制 ${items.length} 项路径/内容`;
    else toast = isShelfSnippet(items[0]) ? '已复制片段内容' : '已复制文件路径';
    o.copyTextToClipboard(formatShelfBatchCopyText(items), toast);
    return true;
  }

  function handleSelectAllKey() {
    if (!openId) return false;
    selectMode = true;
    for (const item of visibleItems()) selection.add(keyOf(item.path));
    renderPopover();
    return true;
  }

  const onPressOutside = (event) => {
    const t = event.target;
    if (!picker.hidden && !picker.contains(t) && !t.closest?.('.cl-pop-animal-btn')) closePicker();
    if (!menu.hidden && !menu.contains(t) && !t.closest?.('.cl-pop-more')) closeMenu();
    if (moveMenuOpen && !t.closest?.('.cl-move-menu, .cl-pop-move-btn')) {
      moveMenuOpen = false;
      renderPopover();
    }
  };
  const onResize = () => {
    updateCaretPosition();
    repositionFloatingOverlays();
  };
  doc.addEventListener('pointerdown', onPressOutside, true);
  win.addEventListener('resize', onResize);

  return {
    addButton: addBtn,
    buildPocketHangerEl,
    syncFromState,
    getOpenPocketId: () => openId,
    openPocket,
    closePopover,
    hitTestClotheslineTarget,
    setDropTargetPocket,
    setPopoverDropTarget,
    clearDropTargets,
    getInteractiveOverlayElements,
    isPointInsideFloatingOverlay,
    isInternalDragActive: () => internalDrag,
    handleEscapeKey,
    handleSpaceKey,
    handleCopyKey,
    handleSelectAllKey,
    updateCaretPosition,
    repositionFloatingOverlays,
    dispose() {
      doc.removeEventListener('pointerdown', onPressOutside, true);
      win.removeEventListener('resize', onResize);
      closePopover({ silent: true });
    },
  };
}

export { createShelfPocketController };
