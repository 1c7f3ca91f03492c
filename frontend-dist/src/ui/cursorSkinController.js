// Runs in the pet page: decides whether a cursor pack must be applied, generated anew or withdrawn when the
// cursor settings or the pet's look change, and keeps its calls to the back end in order.
import { resolveCursorSkinTarget } from '../engine/cursorRoles.js?v=1';

const DEBOUNCE_MS = 280;
const ART_MODULE = '../engine/cursorArtEngine.js?v=1';

// `loadArt` and `timers` are seams for tests; the page gets the art module on first use.
function createCursorSkinController({
  invoke, getConfig, getSkinDef, onStatusChange, loadArt = () => import(ART_MODULE), timers = globalThis,
  log = (...args) => console.error(...args),
} = {}) {
  let active = false;
  let appliedFingerprint = '';
  let appliedLabel = '';
  let unsupportedReason = '';
  let timer = null;
  let token = 0;
  let inFlight = 0;
  let art = null;
  let artLoad = null;
  let queue = Promise.resolve();

  const config = () => (typeof getConfig === 'function' ? getConfig() || {} : {});
  const target = () => resolveCursorSkinTarget(config(), getSkinDef);
  const report = (status) => { if (typeof onStatusChange === 'function') onStatusChange(status); };
  const options = (cfg) => ({
    styleId: cfg.cursorSkinStyle, sizePx: cfg.cursorSkinSize, outlineMode: cfg.cursorSkinOutline,
    macClickBounce: cfg.cursorSkinMacClickBounce, macOffset: cfg.cursorSkinMacOffset,
  });
  // Back-end calls one after another, each starting once the previous one has settled.
  const enqueue = (fn) => {
    const run = queue.then(fn);
    queue = run.catch(() => {});
    return run;
  };
  const ensureArt = () => {
    if (!artLoad) artLoad = Promise.resolve(loadArt()).then((m) => { art = m; return m; }, (e) => { artLoad = null; throw e; });
    return artLoad;
  };
  const cancelTimer = () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  };

  function withdraw({ force = false, reason = '' } = {}) {
    cancelTimer();
    token += 1;
    const wasActive = active;
    const applying = inFlight > 0;
    const oldReason = unsupportedReason;
    active = false;
    appliedFingerprint = '';
    appliedLabel = '';
    unsupportedReason = reason;
    if (typeof invoke === 'function' && (wasActive || force || applying)) {
      enqueue(() => invoke('disable_cursor_skin', {})).catch(() => {});
    }
    if (wasActive || force || applying || reason !== oldReason) report({ active: false, label: '', unsupportedReason: reason });
  }

  const blocked = (t, cfg) => {
    if (!cfg.cursorSkinEnabled) return { reason: '' };
    if (!t.supported || !t.profile) return { reason: t.reason || 'custom_skin_unsupported' };
    return null;
  };

  async function apply(myToken) {
    const t = target();
    const stop = blocked(t, t.cursorCfg);
    if (stop) {
      withdraw(stop);
      return;
    }
    try {
      await ensureArt();
    } catch (error) {
      if (myToken === token) log('[Pawvella] Failed to apply cursor skin:', error);
      return;
    }
    if (myToken !== token) return;
    const opts = options(t.cursorCfg);
    const fingerprint = art.buildCursorPackFingerprint(t.profile, opts);
    if (active && fingerprint === appliedFingerprint) return;
    inFlight += 1;
    try {
      const payload = await art.generateCursorPackPayload(t.profile, opts);
      if (myToken !== token) return;
      let sent = false;
      await enqueue(async () => {
        if (myToken !== token) return;
        sent = true;
        await invoke('apply_cursor_skin_frames', { payload });
      });
      if (myToken !== token) {
        const again = target();
        if (sent && blocked(again, again.cursorCfg)) enqueue(() => invoke('disable_cursor_skin', {})).catch(() => {});
        return;
      }
      if (!sent) return;
      active = true;
      appliedFingerprint = fingerprint;
      appliedLabel = t.profile.name;
      unsupportedReason = '';
      report({ active: true, label: appliedLabel, unsupportedReason: '' });
    } catch (error) {
      if (myToken === token) log('[Pawvella] Failed to apply cursor skin:', error);
    } finally {
      inFlight = Math.max(0, inFlight - 1);
    }
  }

  function sync({ immediate = false, forceDisable = false } = {}) {
    const t = target();
    const stop = blocked(t, t.cursorCfg);
    if (stop) {
      withdraw({ force: forceDisable, reason: stop.reason });
      return;
    }
    if (art && active && art.buildCursorPackFingerprint(t.profile, options(t.cursorCfg)) === appliedFingerprint) return;
    cancelTimer();
    token += 1;
    const myToken = token;
    timer = timers.setTimeout(() => {
      timer = null;
      apply(myToken);
    }, immediate ? 0 : DEBOUNCE_MS);
  }

  function getDisplayLabel() {
    const t = target();
    if (blocked(t, t.cursorCfg)) return '';
    return appliedLabel || t.profile.name;
  }

  return {
    sync, restoreNow: () => withdraw({ force: true }), isActive: () => active, getDisplayLabel,
    canDriveCursors: () => target().supported === true,
  };
}

export { createCursorSkinController };
