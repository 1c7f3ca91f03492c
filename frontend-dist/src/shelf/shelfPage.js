// The shelf page's shell: hydration and sync, the commit channel, layout reports, toasts, paste,
// text drops, the picker, drag-out, the keyboard and the drawer's size report.
import {
  addShelfSnippet,
  computeClotheslineInsertIndex,
  computeClotheslineRopeSlotCount,
  createDefaultFileShelfState,
  isShelfSnippet,
  sanitizeFileShelfState,
  setShelfLayoutMode,
  setShelfWindowBounds,
  SHELF_WINDOW_COMPACT_W,
} from '../engine/fileShelfStore.js';
import { attachPointerDragSession, formatBytes, shortcutLabel } from '../ui/shelfShared.js';
import { createClotheslineView } from './clotheslineView.js';
import { createDrawerView, SHELF_ITEM_DRAG_TYPE } from './drawerView.js';
import { createPreviewCache, createThumbLoader } from './shelfMedia.js';
import { createShelfPreviewBridge } from './shelfPreview.js';

const HYDRATE_MS = 500;
const PASTE_DEDUP_MS = 180;
const RESIZE_SETTLE_MS = 260;
const DRAG_OUT_SAFETY_MS = 60_000;
const FOLDER_RELOAD_AFTER_RECYCLE_MS = 900;

function createShelfPage({ bridge: shellBridge, doc = document, win = window, now = () => Date.now() }) {
  // Outside the application the page previews sample data: its own bridge answers the commands.
  const preview = typeof shellBridge.isShellDesktop === 'function' && !shellBridge.isShellDesktop();
  const bridge = preview ? createShelfPreviewBridge({ now, sync: (p) => onSync(p), showToast: (t) => showToast(t) }) : shellBridge;
  const body = doc.body;
  const stage = doc.getElementById('clothesline-stage');
  const card = doc.getElementById('shelf-card');
  const drawerRoot = doc.getElementById('shelf-drawer');
  const unlisteners = [];
  let state = createDefaultFileShelfState(0);
  let hasState = false;
  let ephemeral = null;
  let recycleEnabled = true;
  let species = 'cat';
  let shownLayout = null;
  let dragOutPending = false;
  let deferredRender = false;
  let dragTimer = 0;
  let folderReloadTimer = 0;
  let lastPasteAt = -Infinity;
  let lastUndoKey = '';
  let lastNoticeKey = '';
  let toastTimer = 0;
  let resizeTimer = 0;
  let hydrateTimer = 0;
  let tornDown = false;

  const layout = () => ephemeral ?? state.layoutMode ?? 'drawer';
  const isClothesline = () => layout() === 'clothesline';

  const invoke = (cmd, args) => bridge.invoke(cmd, args);
  const thumbs = createThumbLoader(invoke);
  const previews = createPreviewCache(invoke);

  // Whether the system keeps files from being dropped here (an elevated process), and whether a restart
  // without elevation is offered; the drawer's bar can be closed for the page's life.
  const elevation = { uipiBlocked: false, canRestartNormal: false, barDismissed: false };

  const page = {
    invoke,
    commit: (op) => { Promise.resolve(bridge.emit('shelf-commit', op)).catch(() => {}); },
    pasteKey: shortcutLabel('V'),
    copyKey: shortcutLabel('C'),
    toast: (text, options) => showToast(text, options),
    formatBytes,
    species: () => species,
    recycleEnabled: () => recycleEnabled,
    isClothesline: () => isClothesline(),
    dropBlocked: () => elevation.uipiBlocked,
    canRestartNormal: () => elevation.canRestartNormal,
    elevationBarShown: () => elevation.uipiBlocked && !elevation.barDismissed,
    dismissElevationBar: () => {
      elevation.barDismissed = true;
      render();
    },
    restartNormal: () => restartAsNormalUser(),
    requestThumbForBox: (box, path, px) => thumbs.requestThumbForBox(box, path, px),
    loadItemPreview: (item) => previews.loadItemPreview(item),
    getCachedItemPreview: (item) => previews.getCached(item),
    clearPreviews: () => previews.clear(),
    dragOut: (paths) => triggerNativeDragOut(paths),
    recycle: (paths) => feedPathsToRecycle(paths),
    enterFolderFromClothesline: (path, name) => {
      clothesline.closePopover({ silent: true });
      switchShelfLayout('drawer');
      drawer.enterFolder(path, name);
    },
    focusPath: (path) => drawer.focusPath(path),
    setLocalState: (next) => { state = next; },
    reportHitRects: (rects) => { Promise.resolve(bridge.invoke('set_file_shelf_hit_rects', { rects })).catch(() => {}); },
    onPeelEnded: () => { if (deferredRender && !dragOutPending) { deferredRender = false; render(); } },
    emptyHint: () => (elevation.uipiBlocked ? `管理员模式暂禁系统拖入 · 可 ${shortcutLabel('V')} 粘贴`
      : `拖文件或 ${shortcutLabel('V')} 粘贴文件 / 截图 / 链接`),
    copyText: (text, toastText) => copyTextToClipboard(text, toastText),
    quickLook: (path) => call('quick_look_shelf_item', { path }, '无法打开系统预览'),
    reveal: (path) => call('reveal_shelf_item', { path }, '无法打开文件位置'),
    openUrl: (url) => call('open_shelf_url', { url: String(url ?? '').trim() }, '打开链接失败'),
    pickFiles: () => pickFilesIntoShelf(),
    switchLayout: (mode) => switchShelfLayout(mode),
    reportLayout: (overrides) => reportShelfLayout(overrides),
    close: () => closeWindow(),
    attachDragOut: (element, getPaths, accept = () => true) => attachPointerDragSession(element, {
      thresholdPx: 5,
      onDown: (event) => ((!event.target.closest('button, input') || event.target === element) && accept(event)),
      onStart: (event, context, tracker) => {
        tracker.finish();
        triggerNativeDragOut(getPaths());
      },
    }),
  };
  const drawer = createDrawerView(drawerRoot, page);
  const clothesline = createClotheslineView(stage, page);

  async function refreshElevationState() {
    const [env, status] = await Promise.all(['get_file_recycle_env', 'get_input_privilege_status']
      .map((cmd) => Promise.resolve(bridge.invoke(cmd)).catch(() => null)));
    const uipiBlocked = env?.uipiBlocked === true;
    const canRestartNormal = uipiBlocked && status?.canPersistAdmin === true;
    if (uipiBlocked === elevation.uipiBlocked && canRestartNormal === elevation.canRestartNormal) return;
    elevation.uipiBlocked = uipiBlocked;
    elevation.canRestartNormal = canRestartNormal;
    if (!tornDown) render();
  }

  function restartAsNormalUser() {
    showToast('正在以普通模式重启帕维…');
    Promise.resolve(bridge.invoke('relaunch_as_normal_user')).catch((error) => {
      showToast(typeof error === 'string' && error ? error : '切换普通模式重启失败');
    });
  }

  function call(cmd, args, fallback) {
    return Promise.resolve(bridge.invoke(cmd, args)).catch((error) => {
      showToast(typeof error === 'string' && error ? error : fallback);
      return null;
    });
  }

  function showToast(text, { actionLabel, onAction, durationMs } = {}) {
    const inLine = isClothesline();
    const toast = doc.getElementById(inLine ? 'cl-toast' : 'shelf-toast');
    const other = doc.getElementById(inLine ? 'shelf-toast' : 'cl-toast');
    other.hidden = true;
    toast.replaceChildren(doc.createTextNode(String(text)));
    const withAction = !!actionLabel && typeof onAction === 'function';
    if (withAction) {
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'shelf-toast-action';
      button.textContent = actionLabel;
      button.addEventListener('click', () => { hideToast(); onAction(); });
      toast.append(button);
    }
    toast.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(hideToast, durationMs > 0 ? durationMs : withAction ? 4600 : 2200);
    if (inLine) clothesline.scheduleHitRects();
  }

  function hideToast() {
    for (const id of ['cl-toast', 'shelf-toast']) doc.getElementById(id).hidden = true;
    if (isClothesline()) clothesline.scheduleHitRects();
  }

  async function copyTextToClipboard(text, toastText = '已复制到剪贴板') {
    const value = String(text ?? '');
    if (!value) return;
    try {
      await win.navigator.clipboard.writeText(value);
      showToast(toastText);
      return;
    } catch {
      // fall back to the copy command
    }
    const area = doc.createElement('textarea');
    area.value = value;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    body.append(area);
    area.select();
    const ok = doc.execCommand?.('copy');
    area.remove();
    showToast(ok ? toastText : '复制失败，请手动复制');
  }

  function render() {
    const inLine = isClothesline();
    body.classList.toggle('is-clothesline', inLine);
    stage.hidden = !inLine;
    card.hidden = inLine;
    shownLayout = layout();
    if (inLine) clothesline.render(state);
    else {
      clothesline.handleCursorLeave();
      clothesline.stop();
      drawer.render(state);
    }
  }

  function reportShelfLayout(overrides = {}) {
    const mode = overrides.layoutMode ?? layout();
    const previewOpen = overrides.previewOpen ?? state.previewOpen;
    body.classList.toggle('is-clothesline', mode === 'clothesline');
    body.classList.toggle('is-single-col', mode !== 'clothesline' && !previewOpen);
    const width = previewOpen ? Math.max(460, state.windowWidth || 520) : SHELF_WINDOW_COMPACT_W;
    const popoverOpen = !!clothesline.openPocketId() && state.groups.some((g) => g.id === clothesline.openPocketId());
    Promise.resolve(bridge.invoke('set_file_shelf_layout_mode', {
      mode: mode === 'clothesline' ? 'clothesline' : 'drawer',
      width,
      height: state.windowHeight || 380,
      pinned: overrides.pinned ?? state.clotheslinePinned,
      itemCount: overrides.itemCount ?? computeClotheslineRopeSlotCount(state),
      popoverOpen,
    })).then(() => { if (mode === 'clothesline') clothesline.scheduleHitRects(); }).catch(() => {});
  }

  function onSync(payload) {
    if (!payload || typeof payload !== 'object') return;
    clearTimeout(hydrateTimer);
    let flagsChanged = false;
    if (typeof payload.fileRecycleEnabled === 'boolean' && payload.fileRecycleEnabled !== recycleEnabled) {
      recycleEnabled = payload.fileRecycleEnabled;
      flagsChanged = true;
    }
    if (typeof payload.activeSpecies === 'string' && payload.activeSpecies && payload.activeSpecies !== species) {
      species = payload.activeSpecies;
      flagsChanged = true;
    }
    const before = layout();
    if (Object.prototype.hasOwnProperty.call(payload, 'ephemeralLayoutMode')) {
      ephemeral = payload.ephemeralLayoutMode === 'clothesline' ? 'clothesline' : null;
    }
    if (payload.state && typeof payload.state === 'object') {
      const next = sanitizeFileShelfState(payload.state, now());
      const previous = state;
      const nextLayout = ephemeral ?? next.layoutMode ?? 'drawer';
      const layoutChanged = nextLayout !== before || nextLayout !== shownLayout;
      const needsRender = !hasState || next.revision !== previous.revision || next.updatedAt !== previous.updatedAt
        || layoutChanged || flagsChanged;
      const slotsChanged = computeClotheslineRopeSlotCount(next) !== computeClotheslineRopeSlotCount(previous);
      hasState = true;
      state = next;
      if (layoutChanged || next.clotheslinePinned !== previous.clotheslinePinned || next.previewOpen !== previous.previewOpen
        || (nextLayout === 'clothesline' && slotsChanged)) reportShelfLayout();
      if (needsRender) {
        if (next.revision !== previous.revision) previews.clear();
        if (dragOutPending || clothesline.isPeelingActive()) deferredRender = true;
        else render();
      } else if (nextLayout === 'clothesline') {
        clothesline.resume();
      }
      body.classList.remove('is-shelf-hydrating');
    }
    const undo = payload.lastBatchUndo;
    if (undo && typeof undo === 'object' && undo.groupId) {
      const key = `${undo.groupId}:${undo.token ?? undo.createdAt ?? undo.revision ?? ''}`;
      if (key !== lastUndoKey) {
        lastUndoKey = key;
        const name = undo.groupName || undo.name || '新口袋';
        const n = undo.itemCount ?? undo.count ?? 0;
        showToast(`已打包为「${name}」（${n} 项）`, {
          actionLabel: '拆开单挂', onAction: () => page.commit({ op: 'unpack_pocket', groupId: undo.groupId }),
        });
      }
    }
    const notice = payload.shelfNotice;
    if (notice && typeof notice === 'object' && typeof notice.text === 'string' && notice.text) {
      const key = `${notice.text}:${notice.token ?? ''}`;
      if (key !== lastNoticeKey) {
        lastNoticeKey = key;
        showToast(notice.text);
      }
    }
  }

  function onNativeDrop(payload) {
    const paths = Array.isArray(payload?.paths) ? payload.paths.filter((p) => typeof p === 'string') : [];
    body.classList.remove('is-drop-hover');
    if (!paths.length) return;
    if (isClothesline()) {
      const frac = (v) => (Number.isFinite(v) ? v : 0.5);
      const x = Number.isFinite(payload.lx) && Number.isFinite(payload.ly) ? payload.lx : frac(payload.nx) * win.innerWidth;
      const y = Number.isFinite(payload.lx) && Number.isFinite(payload.ly) ? payload.ly : frac(payload.ny) * win.innerHeight;
      const hit = clothesline.hitTest(x, y);
      clothesline.clearDropHover();
      if (hit.kind !== 'rope') page.commit({ op: 'drop_paths', paths, targetGroupId: hit.groupId, insertIndex: 0, autoPackBatch: false, source: 'clothesline' });
      else page.commit({ op: 'drop_paths', paths, targetGroupId: '', autoPackBatch: true, source: 'clothesline',
        insertIndex: computeClotheslineInsertIndex(payload.nx, clothesline.hangerCount()) });
      return;
    }
    page.commit({ op: 'drop_paths', paths, targetGroupId: state.activeGroupId, insertIndex: 0, autoPackBatch: false, source: 'drawer' });
  }

  // The drawer's drop overlay names where the files will go: the active group, else the shelf.
  function showDropPill() {
    const group = state.groups.find((g) => g.id === state.activeGroupId);
    const pill = doc.getElementById('shelf-drop-pill');
    if (pill) pill.textContent = group ? `松手放进「${group.name}」` : '松手放进暂存袋';
  }

  function switchShelfLayout(mode) {
    if (mode === layout() && !ephemeral) return;
    ephemeral = null;
    if (mode !== 'clothesline') {
      clothesline.handleCursorLeave();
      clothesline.stop();
      clothesline.closePopover({ silent: true });
    }
    state = setShelfLayoutMode(state, mode, now()).state;
    reportShelfLayout();
    page.commit({ op: 'set_layout_mode', layoutMode: mode });
    render();
  }

  // Inside a folder the recycled files leave its listing: it is read again, silently, a little later.
  function feedPathsToRecycle(paths) {
    if (!paths.length) return;
    page.commit({ op: 'feed_to_recycle', paths });
    if (!drawer.isInFolder()) return;
    clearTimeout(folderReloadTimer);
    folderReloadTimer = setTimeout(() => drawer.reloadFolder(), FOLDER_RELOAD_AFTER_RECYCLE_MS);
  }

  // The cards being dragged out go back to their places; the drag is over.
  function snapBackDragOut() {
    clothesline.snapBackDraggingOutHangers();
    endDragOut();
  }

  function triggerNativeDragOut(paths) {
    if (!Array.isArray(paths) || !paths.length || dragOutPending) return false;
    dragOutPending = true;
    body.classList.add('is-dragging-out');
    clearTimeout(dragTimer);
    dragTimer = setTimeout(snapBackDragOut, DRAG_OUT_SAFETY_MS);
    Promise.resolve(bridge.invoke('start_file_shelf_drag', { paths })).catch((error) => {
      snapBackDragOut();
      showToast(typeof error === 'string' && error ? error : '拖出失败，文件可能已移动');
    });
    return true;
  }

  function endDragOut() {
    clearTimeout(dragTimer);
    dragOutPending = false;
    body.classList.remove('is-dragging-out');
    if (deferredRender) {
      deferredRender = false;
      render();
    }
  }

  function pasteTarget() {
    if (!isClothesline()) return state.activeGroupId;
    return clothesline.openPocketId() || clothesline.hoveredPocketId() || '';
  }

  function dropPaths(paths, targetGroupId) {
    const inLine = isClothesline();
    page.commit({ op: 'drop_paths', paths, targetGroupId, insertIndex: 0,
      autoPackBatch: inLine && !targetGroupId && paths.length >= 2, source: inLine ? 'clothesline' : 'drawer' });
  }

  async function pasteClipboardFiles(targetGroupId) {
    // A key press and the paste event of one Ctrl+V both arrive here: one read serves both.
    if (now() - lastPasteAt < PASTE_DEDUP_MS) return true;
    const startedAt = now();
    lastPasteAt = startedAt;
    let paths = null;
    try {
      paths = await bridge.invoke('read_clipboard_file_paths');
    } catch {
      paths = null;
    }
    if (!Array.isArray(paths) || !paths.length) {
      if (lastPasteAt === startedAt) lastPasteAt = -Infinity;
      return false;
    }
    lastPasteAt = now();
    dropPaths(paths, targetGroupId);
    showToast(`已粘贴 ${paths.length} 个文件`);
    return true;
  }

  function addTextSnippet(content, groupId) {
    const result = addShelfSnippet(state, { content }, now(), { groupId });
    if (result.reason === 'empty') return;
    page.commit({ op: 'add_snippet', content, groupId });
    const pocketed = isClothesline() && !!groupId;
    if (result.reason === 'full_pinned' || (!result.addedCount && !result.updatedCount)) showToast('已达 80 项且全部钉住，请先取消部分钉住再放入');
    else if (result.droppedCount > 0) showToast(`已达 80 项钉住上限，仅存入 ${result.addedCount} 项`);
    else if (result.evictedCount > 0) showToast(`已达 80 项上限，已自动移出最早 ${result.evictedCount} 条未钉住项`);
    else if (/^[a-z][a-z0-9+.-]*:\/\//i.test(content.trim())) showToast(pocketed ? '链接已放入口袋' : '链接已暂存');
    else showToast(pocketed ? '文本片段已放入口袋' : '文本片段已暂存');
  }

  function readAsDataUrl(blob) {
    return new Promise((resolve, reject) => {
      const reader = new win.FileReader();
      reader.onload = () => resolve(String(reader.result ?? ''));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(blob);
    });
  }

  async function onPaste(event) {
    if (event.target?.closest?.('input, textarea')) return;
    event.preventDefault();
    const target = pasteTarget();
    const data = event.clipboardData;
    const imageItem = Array.from(data?.items ?? []).find((item) => item.kind === 'file' && item.type.startsWith('image/'));
    const text = data?.getData('text/plain') ?? '';
    const blob = imageItem?.getAsFile();
    if (await pasteClipboardFiles(target)) return;
    if (!blob) {
      if (text.trim()) addTextSnippet(text, target);
      else showToast('支持粘贴文件、截图、文本/链接或点「+」选文件');
      return;
    }
    const ext = /jpe?g/i.test(blob.type) ? 'jpg' : /webp/i.test(blob.type) ? 'webp' : 'png';
    let dataUrl;
    try {
      dataUrl = await readAsDataUrl(blob);
    } catch {
      showToast('读取剪贴板图片失败');
      return;
    }
    try {
      const info = await bridge.invoke('save_shelf_clipboard_image', { dataBase64: dataUrl, ext });
      if (!info || typeof info.path !== 'string') return;
      page.commit({ op: 'add_items', items: [target ? { ...info, groupId: target } : info], groupId: target || undefined });
      showToast(isClothesline() ? (target ? '截图已放入口袋' : '截图已夹上晾衣绳') : '截图已放入暂存袋');
    } catch (error) {
      showToast(typeof error === 'string' && error ? error : '粘贴截图失败');
    }
  }

  function firstUriLine(list) {
    return String(list ?? '').split(/\r?\n/).map((l) => l.trim()).find((l) => l && !l.startsWith('#')) ?? '';
  }

  // A row dragged inside the page is the page's own drag: its text is no drop.
  const internalDrag = (types) => drawer.isDraggingRow() || types.includes(SHELF_ITEM_DRAG_TYPE);

  function onDragOver(event) {
    const types = Array.from(event.dataTransfer?.types ?? []);
    if (types.includes('Files') || internalDrag(types)) return;
    if (types.includes('text/uri-list') || types.includes('text/plain')) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    }
  }

  function onDrop(event) {
    const types = Array.from(event.dataTransfer?.types ?? []);
    if (types.includes('Files')) return;
    event.preventDefault();
    if (internalDrag(types)) return;
    const text = firstUriLine(event.dataTransfer.getData('text/uri-list')) || event.dataTransfer.getData('text/plain').trim();
    if (!text) return;
    let group = state.activeGroupId;
    if (isClothesline()) {
      // The pocket or popover under the point, else the open pocket.
      const hit = clothesline.hitTest(event.clientX, event.clientY);
      group = hit.kind === 'rope' ? clothesline.openPocketId() || '' : hit.groupId;
    }
    addTextSnippet(text, group);
  }

  async function pickFilesIntoShelf() {
    try {
      const paths = await bridge.invoke('pick_shelf_files_dialog');
      if (!Array.isArray(paths) || !paths.length) return;
      dropPaths(paths, pasteTarget());
      showToast(`已放入 ${paths.length} 个文件`);
    } catch (error) {
      showToast(typeof error === 'string' && error ? error : '无法打开系统文件选择框');
    }
  }

  function closeWindow() {
    Promise.resolve(bridge.invoke('close_file_shelf_window')).catch((error) => {
      if (preview) showToast(String(error));
      else bridge.currentWin?.close?.();
    });
  }

  function spaceOnRope() {
    const pocketId = clothesline.hoveredPocketId();
    if (pocketId) {
      clothesline.pockets.openPocket(pocketId);
      return true;
    }
    const path = clothesline.hoveredItemPath();
    const item = path ? state.items.find((i) => i.path === path) : null;
    if (!item) return false;
    if (isShelfSnippet(item)) copyTextToClipboard(item.content, '已复制片段内容');
    else if (!item.missing) page.quickLook(item.path);
    return true;
  }

  function onKeyDown(event) {
    if (event.isComposing) return;
    const inLine = isClothesline();
    const inField = event.target?.closest?.('input, textarea');
    if (inField) {
      if (event.key === 'Escape') {
        if (!inLine) drawer.handleFieldEscape();
        event.target.blur?.();
      }
      return;
    }
    const mod = event.ctrlKey || event.metaKey;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    let acted = false;
    if (mod && key === 'a') acted = inLine ? clothesline.pockets.handleSelectAllKey() : drawer.handleSelectAll();
    else if (mod && key === 'c') acted = inLine ? clothesline.pockets.handleCopyKey() : drawer.handleCopy();
    else if (event.key === 'Escape') {
      acted = (inLine && clothesline.pockets.handleEscapeKey()) || (!inLine && drawer.handleEscape());
      if (!acted && inLine) {
        closeWindow();
        acted = true;
      }
    } else if (event.key === ' ') {
      acted = inLine ? clothesline.pockets.handleSpaceKey() || spaceOnRope() : drawer.handleSpace();
    } else if (event.key === 'Backspace' && !inLine) acted = drawer.handleBackspace();
    if (acted) event.preventDefault();
  }

  function onResize() {
    clearTimeout(resizeTimer);
    if (isClothesline()) {
      clothesline.scheduleHitRects();
      return;
    }
    resizeTimer = setTimeout(() => {
      const width = win.innerWidth;
      const height = win.innerHeight;
      if (width < 260 || height < 260 || isClothesline() || !state.previewOpen) return;
      if (Math.abs(width - (state.windowWidth || 520)) < 4 && Math.abs(height - (state.windowHeight || 380)) < 4) return;
      state = setShelfWindowBounds(state, width, height, now()).state;
      page.commit({ op: 'set_window_bounds', width, height });
    }, RESIZE_SETTLE_MS);
  }

  async function listenTo(event, handler) {
    const off = await bridge.listen(event, (e) => handler(e?.payload, e));
    if (tornDown) off?.();
    else unlisteners.push(off);
  }

  // The drawer header's buttons, paste, keys, resizes and text drops.
  function bindPageInput() {
    doc.getElementById('shelf-pick-files-btn')?.addEventListener('click', () => pickFilesIntoShelf());
    doc.getElementById('shelf-to-clothesline-btn')?.addEventListener('click', () => switchShelfLayout('clothesline'));
    doc.getElementById('shelf-close-btn')?.addEventListener('click', () => closeWindow());
    win.addEventListener('paste', onPaste);
    win.addEventListener('keydown', onKeyDown);
    win.addEventListener('resize', onResize);
    doc.addEventListener('dragover', onDragOver);
    doc.addEventListener('drop', onDrop);
  }

  function startPreview() {
    bindPageInput();
    bridge.start();
  }

  async function start() {
    if (preview) {
      startPreview();
      return;
    }
    body.classList.add('is-shelf-hydrating');
    hydrateTimer = setTimeout(() => {
      body.classList.remove('is-shelf-hydrating');
      render();
    }, HYDRATE_MS);
    // Only the pet window writes the shelf: a sync from any other page is ignored.
    await listenTo('file-shelf-sync', (payload, e) => { if (e?.source === 'pet') onSync(payload); });
    await listenTo('file-shelf-hidden', () => {
      ephemeral = null;
      deferredRender = false;
      endDragOut();
      clothesline.handleWindowHidden();
      clothesline.closePopover({ silent: true });
    });
    await listenTo('file-shelf-shown', () => {
      clothesline.handleWindowShown();
      refreshElevationState();
    });
    await listenTo('file-shelf-cursor-hover', (p) => {
      if (p?.inside && Number.isFinite(p.lx) && Number.isFinite(p.ly)) clothesline.handleCursorHover(p.lx, p.ly, now());
      else clothesline.handleCursorLeave();
    });
    await listenTo('file-shelf-drag-ended', (p) => {
      if (p?.dropped) clothesline.clearDraggingOutHangers();
      else clothesline.snapBackDraggingOutHangers();
      endDragOut();
    });
    await listenTo('file-shelf-drop-hover', (p) => {
      if (isClothesline()) clothesline.handleDropHover(p);
      else {
        if (p?.active) showDropPill();
        body.classList.toggle('is-drop-hover', !!p?.active);
      }
    });
    await listenTo('file-shelf-native-drop', (p) => onNativeDrop(p));
    await listenTo('file-shelf-window-focus', () => {
      clothesline.resume();
      if (!isClothesline()) drawer.onWindowFocus();
      Promise.resolve(bridge.emit('shelf-request-state', { source: 'focus' })).catch(() => {});
    });
    bindPageInput();
    doc.getElementById('shelf-header')?.addEventListener('pointerdown', (event) => {
      if (event.button === 0 && !event.target.closest('button, input, label')) bridge.currentWin?.startDragging?.();
    });
    win.addEventListener('pagehide', teardown);
    refreshElevationState();
    Promise.resolve(bridge.emit('shelf-request-state', { source: 'mount' })).catch(() => {});
  }

  function teardown() {
    tornDown = true;
    for (const timer of [hydrateTimer, toastTimer, resizeTimer, dragTimer, folderReloadTimer]) clearTimeout(timer);
    for (const off of unlisteners.splice(0)) off?.();
    clothesline.dispose();
    win.removeEventListener('paste', onPaste);
    win.removeEventListener('keydown', onKeyDown);
    win.removeEventListener('resize', onResize);
  }

  return { start, teardown, onSync, onNativeDrop, showToast, pasteClipboardFiles, triggerNativeDragOut, getState: () => state };
}

export { createShelfPage };
