// The pet page's half of a file drag over the pet: which side it goes to, what the pet shows while it
// hovers, and for the recycle side the inspection, the question before a big meal, the recycling itself
// and its outcome. The shelf side is handed to the shelf owner.
import {
  formatRecycleBytes, lastPathComponent, summarizeRecycleItems,
} from '../engine/recycleSummary.js?v=1';
import {
  playRecycleHoverRustle, playRecycleConsumeSfx, playRecycleRejectShakeSfx,
} from '../engine/soundEngine.js?v=1';
import { resolveDualDropZone } from '../engine/fileShelfStore.js';

const DEFAULT_CURSOR = Object.freeze({ nx: 0.5, ny: 0.36 });
const FEED_CURSOR = Object.freeze({ nx: 0.56, ny: 0.36 });
const FEED_SOURCE = 'file-shelf';
const HOVER_RUSTLE_GAP_MS = 360;
const BLOCKED_NOTICE_MS = 3600;
const FEED_OFF_NOTICE_MS = 2800;
const REJECT_PHASE_MS = 820;
const CONSUME_PHASE_MS = 1460;
const TITLE_BLOCKED = '这个太重要啦，不能吃！';
const SUB_BLOCKED = '系统关键目录已受保护拦截';
const STAYING_PHASES = new Set(['confirm', 'consume', 'reject']);
const noop = () => {};
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clockNow = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

const textPaths = (paths) => (Array.isArray(paths) ? paths.filter((p) => typeof p === 'string' && p.trim() !== '') : []);

// A summary from the paths alone, before the native side has looked at them.
function provisionalSummary(paths) {
  return summarizeRecycleItems(paths.map((path) => ({ path, name: lastPathComponent(path) || '文件', isDir: false, sizeBytes: 0 })));
}

/**
 * deps: invoke (command, args) → promise; inShell () → running inside the application; getConfig () → settings;
 * isGamePassthrough, isEdgeDocked, isMinigameMuted () → flags; getStateMachine () → the pet state machine or null;
 * ui → the recycle overlay; wakeRender (); getSpecies (); onLocalSound (); recordActivity (type, count);
 * shelf → { addDroppedPaths (paths, options), removePaths (paths) } or null; now, setTimeout, clearTimeout.
 */
function createRecycleDropFlow(deps = {}) {
  const invoke = deps.invoke || (() => Promise.resolve(null));
  const inShell = deps.inShell || (() => false);
  const config = () => (deps.getConfig && deps.getConfig()) || {};
  const flag = (fn) => Boolean(fn && fn());
  const sm = () => (deps.getStateMachine && deps.getStateMachine()) || null;
  const ui = () => deps.ui || null;
  const now = deps.now || clockNow;
  const later = deps.setTimeout || ((fn, ms) => setTimeout(fn, ms));
  const cancel = deps.clearTimeout || ((id) => clearTimeout(id));
  const wake = () => guard(deps.wakeRender);

  const s = {
    hoverToken: 0, sessionToken: 0, inFlight: false, lastCursor: { ...DEFAULT_CURSOR },
    activePathsKey: '', activePaths: [], inspectPromise: null, cachedSummary: null,
    hoverWasInHit: false, activeZone: 'shelf', hoverRustleAt: -Infinity, toastTimer: null,
  };

  function guard(fn, ...args) {
    try {
      return typeof fn === 'function' ? fn(...args) : undefined;
    } catch (err) {
      console.warn('recycleDropFlow: callback failed', err);
      return undefined;
    }
  }

  function featureAllowed(settingKey) {
    const c = config();
    return inShell() && c[settingKey] !== false && !c.lockClickThrough && !flag(deps.isGamePassthrough)
      && !flag(deps.isEdgeDocked) && !c.streamCaptureMode && !flag(deps.isMinigameMuted);
  }
  const recycleAllowed = () => featureAllowed('fileRecycleEnabled');
  const shelfAllowed = () => Boolean(deps.shelf) && featureAllowed('fileShelfEnabled');
  const zoneOf = (nx) => resolveDualDropZone(nx, { allowShelf: shelfAllowed(), allowRecycle: recycleAllowed() });

  const phase = () => {
    const m = sm();
    return (m && m.fileRecycle && m.fileRecycle.phase) || null;
  };
  const timeLeft = (fallback) => {
    const m = sm();
    const until = m && m.fileRecycle ? m.fileRecycle.until : 0;
    return until > 0 ? Math.max(0, until - now()) : fallback;
  };
  const smCall = (name, info) => {
    const m = sm();
    return m && typeof m[name] === 'function' ? guard(() => m[name](info)) : false;
  };
  const cursorInfo = (c) => ({ cursorNx: c.nx, cursorNy: c.ny });
  const visualInfo = (summary) => ({
    propVariant: summary.propVariant, primaryKind: summary.primaryKind, tagColor: summary.tagColor,
  });

  function soundVolume(factor) {
    const c = config();
    if (!(c.keySoundEnabled || c.mouseSoundEnabled)) return null;
    const v = typeof c.soundVolume === 'number' && Number.isFinite(c.soundVolume) ? c.soundVolume : 0.72;
    return v * factor;
  }
  function playSound(factor, play) {
    const volume = soundVolume(factor);
    if (volume === null) return;
    guard(play, volume);
    guard(deps.onLocalSound);
  }

  function cancelToast() {
    if (s.toastTimer !== null) cancel(s.toastTimer);
    s.toastTimer = null;
  }
  function scheduleToast(ms, fn) {
    cancelToast();
    s.toastTimer = later(() => {
      s.toastTimer = null;
      fn();
    }, ms);
  }

  function clearDrag() {
    s.activePathsKey = '';
    s.activePaths = [];
    s.inspectPromise = null;
    s.cachedSummary = null;
  }

  const hideOverlay = () => guard(() => ui() && ui().hideAll());

  // The pet lets go of a hover: sad in the recycle zone, else back to normal.
  function endHover() {
    if (phase() !== 'hover') return;
    if (s.activeZone === 'recycle') smCall('triggerFileRecycleLeave', cursorInfo(s.lastCursor));
    else smCall('clearFileRecycle');
  }

  function inspectForDrag(rawPaths) {
    const paths = textPaths(rawPaths);
    const key = paths.join('\u0000');
    if (key === s.activePathsKey && s.inspectPromise) return s.inspectPromise;
    s.activePathsKey = key;
    s.activePaths = paths;
    s.cachedSummary = provisionalSummary(paths);
    const provisional = s.cachedSummary;
    if (!inShell() || paths.length === 0) {
      s.inspectPromise = Promise.resolve(provisional);
      return s.inspectPromise;
    }
    s.inspectPromise = Promise.resolve()
      .then(() => invoke('inspect_recycle_items', { paths }))
      .then((answer) => {
        const a = answer && typeof answer === 'object' ? answer : {};
        const summary = summarizeRecycleItems(a.items, {
          blocked: a.blocked, blockReason: a.blockReason, sizeEstimated: a.sizeEstimated, totalBytes: a.totalBytes, hasDir: a.hasDir,
        });
        if (key === s.activePathsKey) s.cachedSummary = summary;
        return summary;
      }, () => (key === s.activePathsKey && s.cachedSummary) || provisional);
    return s.inspectPromise;
  }

  function setPetHover(summary, zone, cursor) {
    smCall('setFileRecycleHover', {
      ...cursorInfo(cursor), dropZone: zone, ...visualInfo(summary), enhanced: summary.isEnhanced,
      blocked: zone === 'recycle' && summary.blocked,
    });
  }

  function showCue(summary, zone) {
    guard(() => ui() && ui().showDualHover(summary, zone, shelfAllowed(), recycleAllowed()));
  }

  function handlePetFileDragEvent(payload) {
    const p = payload && typeof payload === 'object' ? payload : {};
    const kind = p.kind;
    if (kind === 'leave') {
      s.hoverToken += 1;
      clearDrag();
      if (s.hoverWasInHit) {
        s.hoverWasInHit = false;
        endHover();
        wake();
      }
      if (!s.inFlight && !STAYING_PHASES.has(phase())) hideOverlay();
      return;
    }
    if (kind !== 'enter' && kind !== 'over' && kind !== 'drop') return;
    if (!recycleAllowed() && !shelfAllowed()) return;
    const cursor = {
      nx: clamp(Number(p.nx) || DEFAULT_CURSOR.nx, 0.05, 0.95), ny: clamp(Number(p.ny) || DEFAULT_CURSOR.ny, 0.05, 0.95),
    };
    s.lastCursor = cursor;
    const zone = zoneOf(cursor.nx);
    if (kind === 'drop') {
      handleDrop(p, cursor, zone);
      return;
    }
    if (s.inFlight) return;
    const paths = textPaths(p.paths);
    if (kind === 'enter' && paths.length) {
      const token = ++s.hoverToken;
      inspectForDrag(paths).then((summary) => {
        if (token !== s.hoverToken || !s.hoverWasInHit || !(recycleAllowed() || shelfAllowed())) return;
        const z = zoneOf(s.lastCursor.nx);
        s.activeZone = z;
        setPetHover(summary, z, s.lastCursor);
        showCue(summary, z);
      });
    }
    if (!p.inHit) {
      if (s.hoverWasInHit) {
        s.hoverWasInHit = false;
        s.hoverToken += 1;
        endHover();
        wake();
        if (phase() !== 'confirm') hideOverlay();
      }
      return;
    }
    const changed = !s.hoverWasInHit || s.activeZone !== zone;
    s.hoverWasInHit = true;
    s.activeZone = zone;
    const summary = s.cachedSummary || provisionalSummary(paths.length ? paths : s.activePaths);
    cancelToast();
    setPetHover(summary, zone, cursor);
    wake();
    if (!changed) return;
    showCue(summary, zone);
    if (now() - s.hoverRustleAt > HOVER_RUSTLE_GAP_MS && soundVolume(0.8) !== null) {
      s.hoverRustleAt = now();
      playSound(0.8, (v) => playRecycleHoverRustle(true, v));
    }
  }

  function handleDrop(p, cursor, zone) {
    s.hoverWasInHit = false;
    s.hoverToken += 1;
    if (s.inFlight) return;
    const dropped = textPaths(p.paths);
    const paths = dropped.length ? dropped : s.activePaths.slice();
    if (!paths.length) {
      hideOverlay();
      return;
    }
    if (zone === 'neutral') {
      hideOverlay();
      smCall('clearFileRecycle');
      return;
    }
    if (zone === 'shelf' && shelfAllowed()) {
      hideOverlay();
      smCall('triggerFileShelfAccept', cursorInfo(cursor));
      guard(() => deps.shelf.addDroppedPaths(paths, { openWindow: true, feedback: true, autoPack: true }));
      return;
    }
    if (!recycleAllowed()) {
      hideOverlay();
      return;
    }
    startRecycle(paths, cursor, null, true);
  }

  async function startRecycle(paths, cursor, onSuccess, hideOnEmpty) {
    if (!paths.length || s.inFlight || !recycleAllowed()) return;
    const token = ++s.sessionToken;
    const summary = await inspectForDrag(paths);
    if (token !== s.sessionToken || !recycleAllowed() || s.inFlight) return;
    if (!summary || summary.count === 0) {
      if (hideOnEmpty) hideOverlay();
      return;
    }
    if (summary.blocked) {
      showRecycleReject(summary, cursor, TITLE_BLOCKED, summary.blockReason || SUB_BLOCKED, token);
      return;
    }
    if (summary.needsConfirm) {
      smCall('setFileRecycleConfirm', { ...cursorInfo(cursor), ...visualInfo(summary) });
      wake();
      guard(() => ui() && ui().showConfirm(summary, () => {
        if (token === s.sessionToken && recycleAllowed()) performRecycle(paths, summary, cursor, token, onSuccess);
      }, () => {
        if (token === s.sessionToken) smCall('triggerFileRecycleLeave', cursorInfo(cursor));
      }));
      return;
    }
    performRecycle(paths, summary, cursor, token, onSuccess);
  }

  async function performRecycle(paths, summary, cursor, token, onSuccess) {
    if (!inShell() || !paths.length || s.inFlight || token !== s.sessionToken || !recycleAllowed()) return;
    s.inFlight = true;
    cancelToast();
    hideOverlay();
    let answer;
    try {
      answer = await invoke('recycle_items_to_trash', { paths });
    } catch (err) {
      const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
      answer = { ok: false, code: 'error', message: text || '移入系统废纸篓失败' };
    }
    const a = answer && typeof answer === 'object' ? answer : { ok: false, code: 'error', message: '' };
    s.inFlight = false;
    if (a.ok !== true) {
      if (token !== s.sessionToken || !recycleAllowed()) return;
      const title = a.code === 'trash_unsupported' ? '该磁盘不支持回收站，已拦截'
        : a.code === 'blocked' ? TITLE_BLOCKED : '没能移入回收站';
      showRecycleReject(summary, cursor, title, a.message || '为防误删已取消本次回收', token);
      return;
    }
    const count = Math.max(1, Math.floor(Number(a.recycledCount) || summary.count || 0));
    const totalBytes = typeof a.totalBytes === 'number' ? a.totalBytes : summary.totalBytes;
    const done = {
      ...summary, count, totalBytes, sizeEstimated: Boolean(a.sizeEstimated || summary.sizeEstimated),
    };
    done.sizeLabel = formatRecycleBytes(totalBytes, done.sizeEstimated);
    guard(deps.recordActivity, 'recycle', count);
    guard(onSuccess);
    if (token !== s.sessionToken || !recycleAllowed()) return;
    smCall('triggerFileRecycleConsume', { ...cursorInfo(cursor), ...visualInfo(done), enhanced: done.isEnhanced });
    wake();
    const species = (deps.getSpecies && guard(deps.getSpecies)) || 'cat';
    playSound(0.92, (v) => playRecycleConsumeSfx(true, species, done.isEnhanced, v));
    scheduleToast(Math.max(450, timeLeft(CONSUME_PHASE_MS) + 80), () => {
      if (token !== s.sessionToken) return;
      guard(() => ui() && ui().showRecycleSuccess(done, () => {
        Promise.resolve().then(() => invoke('open_system_trash')).catch(noop);
      }));
    });
  }

  function showRecycleReject(summary, cursor, title, subtitle, token) {
    if (token !== s.sessionToken || !recycleAllowed()) return;
    cancelToast();
    hideOverlay();
    smCall('triggerFileRecycleReject', {
      ...cursorInfo(cursor), propVariant: summary.propVariant || 'paper', primaryKind: summary.primaryKind || 'other',
      tagColor: summary.tagColor || '#eb8c34',
    });
    wake();
    playSound(0.9, (v) => playRecycleRejectShakeSfx(true, v));
    scheduleToast(Math.max(360, timeLeft(REJECT_PHASE_MS) + 60), () => {
      if (token !== s.sessionToken || !recycleAllowed()) return;
      guard(() => ui() && ui().showNotice({
        title: title || TITLE_BLOCKED, subtitle: subtitle || summary.blockReason || SUB_BLOCKED, tone: 'blocked',
        durationMs: BLOCKED_NOTICE_MS,
      }));
    });
  }

  // The shelf window's "feed_to_recycle": its files go the same way as a drop on the recycle side. Only the
  // shelf window may ask (`source` is the sending window's label the shell stamps on the event).
  function feedToRecycle(rawPaths, source) {
    if (source !== FEED_SOURCE) {
      console.warn(`recycleDropFlow: feed_to_recycle from "${String(source)}" refused, only "${FEED_SOURCE}" may feed the pet`);
      return;
    }
    const paths = textPaths(rawPaths).filter((p) => !p.startsWith('snippet://'));
    if (!paths.length) return;
    if (!recycleAllowed()) {
      guard(() => ui() && ui().showNotice({
        title: '拖放回收功能当前已关闭', subtitle: '可在设置中开启「拖放回收文件」', tone: 'blocked', durationMs: FEED_OFF_NOTICE_MS,
      }));
      return;
    }
    startRecycle(paths, { ...FEED_CURSOR }, () => deps.shelf && deps.shelf.removePaths(paths), false);
  }

  function resetSession() {
    s.hoverToken += 1;
    s.sessionToken += 1;
    s.inFlight = false;
    cancelToast();
    clearDrag();
    s.hoverWasInHit = false;
    hideOverlay();
    smCall('clearFileRecycle');
  }

  function syncFlagsToBackend() {
    if (!inShell()) return;
    const c = config();
    Promise.resolve().then(() => invoke('set_file_drop_flags', {
      recycleEnabled: c.fileRecycleEnabled !== false, shelfEnabled: c.fileShelfEnabled !== false,
      topEdgeReveal: c.shelfTopEdgeReveal === true,
    })).catch(noop);
  }

  function getHitRect() {
    const overlay = ui();
    return overlay ? guard(() => overlay.getNormalizedHitRect()) || null : null;
  }

  return {
    handlePetFileDragEvent, resetSession, syncFlagsToBackend, getHitRect, feedToRecycle,
    isRecycleAllowed: recycleAllowed, isShelfAllowed: shelfAllowed,
  };
}

export { createRecycleDropFlow };
