// The pet page's half of the file shelf: the one writable record, its mirror and disk saves, the
// "file-shelf-sync" broadcasts, the shelf page's "shelf-commit" operations, the files the recycle flow
// hands over from drops on the pet, and the reconcile with the disk. Only the shelf page and the back end may send it changes.
import { emit as shellEmit } from '../ui/shellBridge.js?v=16';
import {
  addShelfItems,
  applyShelfCommitOp,
  computeClotheslineInsertIndex,
  computeClotheslineRopeSlotCount,
  createDefaultFileShelfState,
  isShelfSnippet,
  LOOSE_GROUP,
  mapClotheslineVisualInsertIndex,
  packItemsIntoNewPocket,
  pruneMissingShelfPaths,
  readLocalFileShelfFallback,
  removeShelfItems,
  sanitizeFileShelfState,
  setShelfAutoClear,
  writeLocalFileShelfFallback,
} from '../engine/fileShelfStore.js';

const COLD_MOUNT_MS = 8000;
const SHELF_SENDERS = new Set(['file-shelf', null, undefined]);  // the shelf page, or the back end
const swallow = (p) => Promise.resolve(p).catch(() => null);

function noticeFrom(meta, { suppressEviction = false } = {}) {
  if (!meta) return null;
  if (meta.reason === 'full_pinned') return '已达 80 项且全部钉住，请先取消部分钉住再放入';
  if (meta.reason === 'group_limit') return '已达 8 个口袋上限，已单挂到绳上';
  if ((meta.droppedCount ?? 0) > 0) return `已达 80 项钉住上限，仅存入 ${meta.addedCount ?? 0} 项`;
  if ((meta.evictedCount ?? 0) > 0 && !suppressEviction) return `已达 80 项上限，已自动移出最早 ${meta.evictedCount} 条未钉住项`;
  return null;
}

function baseName(path) {
  const trimmed = path.replace(/[\\/]+$/, '');
  const parts = trimmed.split(/[\\/]/);
  return parts[parts.length - 1] || path;
}

function createShelfOwner({
  invoke, listen, emit = shellEmit, inShell = () => true, now = () => Date.now(), storage,
  config = () => ({}), species = () => 'cat', shelfShowing = () => false, applyConfigPatch = () => {},
  syncTray = () => {}, showNotice = null, playRustle = null, feedToRecycle = null, log = (m) => console.warn(m),
} = {}) {
  let record = createDefaultFileShelfState(now());
  let diskLoadFailed = false;
  let ephemeral = null;
  let token = 0;
  let cache = null;
  let addQueue = Promise.resolve();

  const mirrorRead = () => (storage === undefined ? readLocalFileShelfFallback(now()) : readMirror());
  function readMirror() {
    try {
      const text = storage?.getItem('pawvella_file_shelf_v1');
      return sanitizeFileShelfState(text ? JSON.parse(text) : null, now());
    } catch {
      return createDefaultFileShelfState(now());
    }
  }
  function mirrorWrite(state) {
    if (storage === undefined) {
      writeLocalFileShelfFallback(state);
      return;
    }
    try {
      storage?.setItem('pawvella_file_shelf_v1', JSON.stringify(state));
    } catch {
      // a full quota only loses the mirror
    }
  }

  async function bootstrap() {
    const mirror = mirrorRead();
    diskLoadFailed = false;
    let disk = null;
    if (inShell()) {
      try {
        const text = await invoke('load_file_shelf_state');
        if (typeof text === 'string' && text.trim()) disk = sanitizeFileShelfState(JSON.parse(text), now());
      } catch {
        diskLoadFailed = true;
      }
    }
    const diskWins = disk && (disk.revision > mirror.revision || (disk.revision === mirror.revision && disk.updatedAt >= mirror.updatedAt));
    record = diskWins ? disk : mirror;
    mirrorWrite(record);
    return record;
  }

  function persist() {
    mirrorWrite(record);
    // A page that could not read the disk copy never overwrites it.
    if (inShell() && !diskLoadFailed) swallow(invoke('save_file_shelf_state', { payload: JSON.stringify(record) }));
  }

  function take(state) {
    record = state;
    persist();
    syncTray();
  }

  function cacheNotices(lastBatchUndo, shelfNotice) {
    cache = { lastBatchUndo, shelfNotice, expiresAt: now() + COLD_MOUNT_MS };
  }

  function broadcastFileShelfState({ force = false, lastBatchUndo = null, shelfNotice = null, cacheForColdMount = null } = {}) {
    if (!inShell()) return;
    if (lastBatchUndo || shelfNotice) {
      const shouldCache = cacheForColdMount === null ? !shelfShowing() : cacheForColdMount;
      if (shouldCache) cacheNotices(lastBatchUndo, shelfNotice);
    }
    if (!force && !shelfShowing()) return;
    swallow(emit('file-shelf-sync', {
      state: record,
      ephemeralLayoutMode: ephemeral,
      fileRecycleEnabled: config().fileRecycleEnabled !== false,
      activeSpecies: species() || 'cat',
      lastBatchUndo,
      shelfNotice,
    }));
  }

  function notice(text) {
    if (!text) return null;
    token += 1;
    return { text, token };
  }

  async function reconcileFileShelfLive({ broadcast = true } = {}) {
    if (!inShell() || record.items.length === 0) return;
    const paths = record.items.filter((item) => !isShelfSnippet(item)).map((item) => item.path);
    if (!paths.length) return;
    const infos = await swallow(invoke('inspect_shelf_paths', { paths }));
    if (!Array.isArray(infos)) return;
    const result = pruneMissingShelfPaths(record, infos, now());
    if (!result.changed) return;
    take(result.state);
    if (broadcast) broadcastFileShelfState({ force: true });
  }

  function handleShelfStateRequest(payload) {
    let report = null;
    let shelfNotice = null;
    if (payload && typeof payload === 'object') {
      if (payload.source === 'top_edge' || payload.ephemeralClothesline === true) ephemeral = 'clothesline';
      else if (payload.source === 'open' || payload.ephemeralClothesline === false) ephemeral = null;
      if (payload.source === 'focus') return reconcileFileShelfLive({ broadcast: true });
      if (payload.source === 'mount' && cache) {
        const cached = cache;
        cache = null;
        if (cached.expiresAt > now()) {
          report = cached.lastBatchUndo;
          shelfNotice = cached.shelfNotice;
        }
      }
    }
    broadcastFileShelfState({ force: true, lastBatchUndo: report, shelfNotice, cacheForColdMount: false });
    return reconcileFileShelfLive({ broadcast: true });
  }

  function handleShelfHidden() {
    ephemeral = null;
  }

  function feedback(result, report, count, firstName) {
    const pet = showNotice;
    if (!pet) {
      log('file shelf: no pet notice is registered; the drop feedback is not shown');
      return;
    }
    if (result.reason === 'full_pinned') {
      pet({ title: '暂存袋已满（80 项全部钉住）', subtitle: '请先在暂存袋取消部分钉住项后再放入', tone: 'blocked', durationMs: 2800 });
      return;
    }
    const n = (result.addedCount ?? 0) + (result.updatedCount ?? 0) || count;
    const title = report ? `已收进「${report.groupName}」（${n} 项）` : n > 1 ? `已放进暂存袋（${n} 项）` : `已暂存「${firstName}」`;
    pet({ title, subtitle: '可随时从暂存袋拖往其他窗口 · 不会删除原文件', tone: 'success', durationMs: 2600 });
    const c = config();
    if (c.keySoundEnabled || c.mouseSoundEnabled) playRustle?.((c.soundVolume ?? 0.72) * 0.85);
  }

  async function addNow(paths, { openWindow = true, showFeedback = false, insertNx = null, insertIndex = null,
    targetGroupId = null, autoPackBatch = false } = {}) {
    if (!inShell() || !Array.isArray(paths)) return;
    const wanted = paths.filter((p) => typeof p === 'string' && p.trim());
    if (!wanted.length) return;
    let infos;
    try {
      infos = await invoke('inspect_shelf_paths', { paths: wanted });
      if (!Array.isArray(infos)) throw new Error('no answer');
    } catch {
      infos = wanted.map((path) => ({ path, name: baseName(path), isDir: false, sizeBytes: 0, exists: true }));
    }
    infos = infos.filter((info) => info && info.exists !== false);
    if (!infos.length) {
      if (showFeedback) showNotice?.({ title: '文件已不存在，未能暂存', tone: 'blocked', durationMs: 2600 });
      return;
    }
    const layout = ephemeral ?? record.layoutMode;
    let slot = 0;
    if (Number.isFinite(insertIndex)) slot = Math.max(0, Math.floor(insertIndex));
    else if (layout === 'clothesline' && Number.isFinite(insertNx)) slot = computeClotheslineInsertIndex(insertNx, computeClotheslineRopeSlotCount(record));
    const items = infos.map(({ path, name, ext, isDir, sizeBytes, modifiedMs }) => ({ path, name, ext, isDir, sizeBytes, modifiedMs }));
    const t = now();
    let result;
    let report = null;
    const target = typeof targetGroupId === 'string' && targetGroupId && targetGroupId !== LOOSE_GROUP
      && record.groups.some((g) => g.id === targetGroupId) ? targetGroupId : '';
    if (target) {
      result = addShelfItems(record, items, t, { groupId: target, insertIndex: 0 });
    } else if (autoPackBatch && layout === 'clothesline' && infos.length >= 2 && targetGroupId !== LOOSE_GROUP) {
      result = packItemsIntoNewPocket(record, items, t, { preferredSpecies: species() || 'cat', insertIndex: 0 });
      if (result.packed && result.group) {
        token += 1;
        report = { kind: 'auto_pack', groupId: result.group.id, groupName: result.group.name, animal: result.group.animal,
          itemCount: (result.addedCount ?? 0) + (result.updatedCount ?? 0) || infos.length, token };
      }
    } else if (layout === 'clothesline') {
      result = addShelfItems(record, items, t, { groupId: '', insertIndex: mapClotheslineVisualInsertIndex(record, slot) });
    } else {
      result = addShelfItems(record, items, t, { groupId: record.activeGroupId, insertIndex: slot });
    }
    const shelfNotice = notice(noticeFrom(result, { suppressEviction: !!report }));
    if (result.changed) take(result.state);
    if ((report || shelfNotice) && (openWindow || !shelfShowing())) cacheNotices(report, shelfNotice);
    if (openWindow) swallow(invoke('open_file_shelf_window'));
    broadcastFileShelfState({ force: true, lastBatchUndo: report, shelfNotice, cacheForColdMount: false });
    if (showFeedback) feedback(result, report, infos.length, infos[0].name ?? baseName(infos[0].path));
  }

  // One add at a time, each on the record the previous one left.
  function addPathsToFileShelf(paths, options = {}) {
    const run = addQueue.then(() => addNow(paths, options));
    addQueue = run.catch(() => {});
    return run;
  }

  // The recycle flow takes "feed_to_recycle" and, once the files are in the trash, calls removePaths.
  function feed(paths, source) {
    const list = paths.filter((p) => typeof p === 'string' && p.trim() && !p.startsWith('snippet://'));
    if (!list.length) return;
    if (!feedToRecycle) {
      log('file shelf: the recycle flow is not registered; "feed_to_recycle" is ignored');
      return;
    }
    feedToRecycle(list, source);
  }

  // Files that left through the recycle flow leave the shelf too, pinned ones included.
  function removePaths(paths) {
    const result = removeShelfItems(record, paths, { respectPinned: false, now: now() });
    if (!result.changed) return;
    take(result.state);
    broadcastFileShelfState({ force: true });
  }

  function handleShelfCommitPayload(payload, source = 'file-shelf') {
    if (!payload || typeof payload !== 'object') return null;
    const { op } = payload;
    if (op === 'add_paths' && Array.isArray(payload.paths)) return addPathsToFileShelf(payload.paths, { openWindow: false });
    if (op === 'drop_paths' && Array.isArray(payload.paths)) {
      return addPathsToFileShelf(payload.paths, { openWindow: false, targetGroupId: payload.targetGroupId ?? null,
        insertIndex: payload.insertIndex ?? null, autoPackBatch: !!payload.autoPackBatch });
    }
    if (op === 'feed_to_recycle' && Array.isArray(payload.paths) && payload.paths.length) return feed(payload.paths, source);
    const clearedEphemeral = op === 'set_layout_mode' && ephemeral !== null;
    if (op === 'set_layout_mode') ephemeral = null;
    const withSpecies = (op === 'create_group' || op === 'pack_batch') && !payload.preferredSpecies
      ? { ...payload, preferredSpecies: species() || 'cat' } : payload;
    const result = applyShelfCommitOp(record, withSpecies, now());
    if (op === 'set_auto_clear' && result.handled && config().fileShelfAutoClear !== !!payload.autoClearOnDrop) {
      applyConfigPatch({ fileShelfAutoClear: !!payload.autoClearOnDrop });
    }
    const shelfNotice = notice(noticeFrom(result.meta));
    if (result.changed) {
      take(result.state);
      broadcastFileShelfState({ force: true, shelfNotice });
    } else if (clearedEphemeral || shelfNotice) {
      broadcastFileShelfState({ force: true, shelfNotice });
    }
    return result;
  }

  function handleShelfDragEnded(payload) {
    if (!payload || payload.dropped !== true || !Array.isArray(payload.paths) || !payload.paths.length) return;
    if (!record.autoClearOnDrop) return;
    const result = removeShelfItems(record, payload.paths, { respectPinned: true, now: now() });
    if (!result.changed) return;
    take(result.state);
    broadcastFileShelfState({ force: true });
  }

  function syncAutoClearFromConfig(flag) {
    if (record.autoClearOnDrop === !!flag) return;
    take(setShelfAutoClear(record, !!flag, now()).state);
    broadcastFileShelfState({ force: true });
  }

  // What the recycle flow hands over for drops on the pet's shelf side.
  const recycleSide = {
    addDroppedPaths: (paths, { openWindow = true, feedback = true, autoPack = true, insertNx = null } = {}) =>
      addPathsToFileShelf(paths, { openWindow, showFeedback: feedback, autoPackBatch: autoPack, insertNx }),
    removePaths,
  };

  // Registers the shelf's events with the senders each may come from.
  async function wire() {
    const from = (senders, handler) => (event) => {
      if (!senders.has(event?.source)) return;
      handler(event && Object.prototype.hasOwnProperty.call(event, 'payload') ? event.payload : event, event?.source);
    };
    const table = [
      ['shelf-commit', from(SHELF_SENDERS, handleShelfCommitPayload)],
      ['file-shelf-drag-ended', from(SHELF_SENDERS, handleShelfDragEnded)],
      ['shelf-request-state', from(SHELF_SENDERS, handleShelfStateRequest)],
      ['file-shelf-hidden', from(new Set([null, undefined]), handleShelfHidden)],
    ];
    for (const [event, handler] of table) await listen(event, handler);
  }

  function onShelfShown() {
    broadcastFileShelfState({ force: true });
    return reconcileFileShelfLive({ broadcast: true });
  }

  return {
    bootstrap, wire, onShelfShown, broadcastFileShelfState, handleShelfStateRequest, handleShelfHidden,
    reconcileFileShelfLive, addPathsToFileShelf, handleShelfCommitPayload, handleShelfDragEnded, removePaths, recycleSide,
    syncAutoClearFromConfig, getShelfCount: () => record.items.length, get record() { return record; },
    get diskLoadFailed() { return diskLoadFailed; },
  };
}

export { createShelfOwner };
