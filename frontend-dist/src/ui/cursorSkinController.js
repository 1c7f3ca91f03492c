// Runs in the pet page: decides from the settings and the pet's look whether a cursor pack must be
// applied, generated anew or withdrawn, and talks to the back end's cursor skin commands one call at a time.
import { resolveCursorSkinTarget } from '../engine/cursorRoles.js?v=1';

const DEBOUNCE_MS = 280;
const loadArtModule = () => import('../engine/cursorArtEngine.js?v=1');

const packOptions = (cfg) => ({
  styleId: cfg.cursorSkinStyle, sizePx: cfg.cursorSkinSize, outlineMode: cfg.cursorSkinOutline,
  macClickBounce: cfg.cursorSkinMacClickBounce, macOffset: cfg.cursorSkinMacOffset,
});
const wanted = (target) => target.cursorCfg.cursorSkinEnabled === true && target.supported && Boolean(target.profile);

function createCursorSkinController({
  invoke, getConfig, getSkinDef, onStatusChange, timers = globalThis, loadArt = loadArtModule, logError = console.error,
} = {}) {
  const s = { active: false, fingerprint: '', label: '', reason: '', timer: null, token: 0, inFlight: 0 };
  let art = null;
  let artLoad = null;
  let queueTail = Promise.resolve();

  const target = () => resolveCursorSkinTarget(getConfig?.() || {}, getSkinDef);
  const report = () => onStatusChange?.({ active: s.active, label: s.label, unsupportedReason: s.reason });

  // Back-end calls run one after another, each when the previous has settled.
  function enqueue(call) {
    const run = queueTail.then(call);
    queueTail = run.catch(() => {});
    return run;
  }
  const call = (command, args) => (typeof invoke === 'function' ? invoke(command, args) : Promise.resolve(null));
  const disableQuietly = () => {
    enqueue(() => call('disable_cursor_skin')).catch(() => {});
  };

  function loadArtOnce() {
    if (!artLoad) {
      artLoad = Promise.resolve().then(loadArt).then((m) => {
        art = m;
        return m;
      });
      artLoad.catch(() => { artLoad = null; });  // a failed load is tried again by the next apply
    }
    return artLoad;
  }

  function cancelTimer() {
    if (s.timer !== null) timers.clearTimeout(s.timer);
    s.timer = null;
  }

  function withdraw({ force = false, reason = '' } = {}) {
    cancelTimer();
    s.token += 1;
    const wasActive = s.active;
    const busy = s.inFlight > 0;
    const oldReason = s.reason;
    Object.assign(s, { active: false, fingerprint: '', label: '', reason });
    if (typeof invoke === 'function' && (wasActive || force || busy)) disableQuietly();
    if (wasActive || force || busy || reason !== oldReason) report();
  }

  // After a failed apply the back end's own status is taken over: its previous pack may still be installed.
  async function adoptStatus(token) {
    const status = await enqueue(() => call('get_cursor_skin_status')).catch(() => null);
    if (token !== s.token || !status || typeof status.active !== 'boolean') return;
    const before = [s.active, s.label];
    s.active = status.active;
    if (!s.active) Object.assign(s, { fingerprint: '', label: '' });
    else if (typeof status.activePackName === 'string' && status.activePackName) s.label = status.activePackName;
    if (before[0] !== s.active || before[1] !== s.label) report();
  }

  async function apply(token) {
    const t = target();
    if (t.cursorCfg.cursorSkinEnabled !== true) return withdraw();
    if (!t.supported || !t.profile) return withdraw({ reason: t.reason || 'custom_skin_unsupported' });
    let module;
    try {
      module = await loadArtOnce();
    } catch (error) {
      if (token === s.token) logError('[Pawvella] Failed to apply cursor skin:', error);
      return undefined;
    }
    if (token !== s.token) return undefined;
    const options = packOptions(t.cursorCfg);
    const fingerprint = module.buildCursorPackFingerprint(t.profile, options);
    if (s.active && fingerprint === s.fingerprint) return undefined;
    s.inFlight += 1;
    try {
      const payload = await module.generateCursorPackPayload(t.profile, options);
      if (token !== s.token) return undefined;
      let sent = false;
      await enqueue(async () => {
        if (token !== s.token) return;
        await call('apply_cursor_skin_frames', { payload });
        sent = true;
      });
      if (token !== s.token) {
        if (sent && !wanted(target())) disableQuietly();
        return undefined;
      }
      if (!sent) return undefined;
      Object.assign(s, { active: true, fingerprint, label: t.profile.name || '', reason: '' });
      report();
    } catch (error) {
      if (token === s.token) {
        logError('[Pawvella] Failed to apply cursor skin:', error);
        await adoptStatus(token);
      }
    } finally {
      s.inFlight = Math.max(0, s.inFlight - 1);
    }
    return undefined;
  }

  function sync({ immediate = false, forceDisable = false } = {}) {
    const t = target();
    if (t.cursorCfg.cursorSkinEnabled !== true) return withdraw({ force: forceDisable });
    if (!t.supported || !t.profile) return withdraw({ force: forceDisable, reason: t.reason || 'custom_skin_unsupported' });
    if (art && s.active && art.buildCursorPackFingerprint(t.profile, packOptions(t.cursorCfg)) === s.fingerprint) return undefined;
    cancelTimer();
    s.token += 1;
    const token = s.token;
    s.timer = timers.setTimeout(() => {
      s.timer = null;
      void apply(token);
    }, immediate ? 0 : DEBOUNCE_MS);
    return undefined;
  }

  function getDisplayLabel() {
    const t = target();
    if (!wanted(t)) return '';
    return s.label || t.profile.name || '';
  }

  return {
    sync,
    restoreNow: () => withdraw({ force: true }),
    isActive: () => s.active,
    getDisplayLabel,
  };
}

export { createCursorSkinController };
