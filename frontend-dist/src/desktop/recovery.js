// The page half of web-view recovery: the flush handshake before a reload, rebuild or exit, the shared
// recovery request, and which surface-recover stages the page acts on.

const NOTES_RELEASE_MS = 3500;
const FLUSH_TIMEOUT_MS = 600;
const RESCUE_REASONS = new Set(['rescue_pet_window', 'reset_pet_position', 'activate_pet_window']);

// `deps`: invoke, inShell(), flush() (all pending saves, notes frozen, pomodoro preserved), setNotesFrozen(bool),
// timers.
function createRecoveryCoordinator(deps) {
  const timers = deps.timers || globalThis;
  let releaseTimer = null;
  let inFlight = null;

  function cancelRelease() {
    if (releaseTimer) timers.clearTimeout(releaseTimer);
    releaseTimer = null;
  }

  function armRelease() {
    cancelRelease();
    releaseTimer = timers.setTimeout(() => {
      releaseTimer = null;
      if (!inFlight) deps.setNotesFrozen(false);
    }, NOTES_RELEASE_MS);
  }

  // "pet-flush-state" {token}: flush, acknowledge a token above 0, release the notes freeze later.
  async function onFlushState(payload) {
    const token = Number(payload && payload.token) || 0;
    cancelRelease();
    try {
      await deps.flush();
    } finally {
      if (token > 0) await Promise.resolve(deps.invoke('ack_pet_flush_state', { token })).catch(() => {});
      armRelease();
    }
    return token > 0;
  }

  function requestPetWebviewRecovery(reason, { force = false, flushTimeoutMs = FLUSH_TIMEOUT_MS } = {}) {
    if (!deps.inShell()) return Promise.resolve(false);
    if (inFlight) return inFlight;
    cancelRelease();
    inFlight = (async () => {
      let timer = null;
      const timeout = new Promise((resolve) => { timer = timers.setTimeout(resolve, flushTimeoutMs); });
      await Promise.race([Promise.resolve(deps.flush()).catch(() => {}), timeout]);
      timers.clearTimeout(timer);
      let answer = false;
      try {
        answer = !!(await deps.invoke('recover_pet_webview', force ? { reason, force: true } : { reason }));
      } catch {
        answer = false;
      }
      if (!answer) deps.setNotesFrozen(false);
      return answer;
    })().finally(() => { inFlight = null; });
    return inFlight;
  }

  return { onFlushState, requestPetWebviewRecovery, cancelRelease, get inFlight() { return !!inFlight; } };
}

// The health-check reason of a "pet-surface-recover", or null when the page leaves it alone.
function surfaceRecoverCheck(payload) {
  const reason = (payload && payload.reason) || 'system';
  const stage = (payload && payload.stage) || 'immediate';
  if ((stage === 'immediate' || stage === 'delayed_400') && RESCUE_REASONS.has(reason)) return null;
  return { reason: `surface_recover_${reason}_${stage}`, checkBlankCanvas: stage !== 'immediate' };
}

export { NOTES_RELEASE_MS, FLUSH_TIMEOUT_MS, createRecoveryCoordinator, surfaceRecoverCheck };
