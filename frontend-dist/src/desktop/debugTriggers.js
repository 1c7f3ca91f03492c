// Triggers of the pet page's debugging handle that start a behaviour at once: a daydream, a paw lick, a
// species act and a short music demo (a steady 120 bpm beat fed to the state machine as the music input).

const DEMO_BEAT_MS = 500;
const DEMO_BEATS = 16;

// `deps`: sm(), now() (the state machine's clock), timers {setTimeout, clearTimeout}, wake().
function createDebugTriggers(deps) {
  let demoTimer = null;
  const at = () => deps.now();
  const started = (result) => {
    deps.wake();
    return result !== false;
  };

  function stopMusicDemo() {
    if (demoTimer === null) return false;
    deps.timers.clearTimeout(demoTimer);
    demoTimer = null;
    const sm = deps.sm();
    if (sm) sm.updateMusicRhythm({ active: false, energy: 0, beat: 0, bpm: 120, mode: 'idle' }, at());
    deps.wake();
    return true;
  }

  function beat(left) {
    const sm = deps.sm();
    if (!sm || left <= 0) {
      stopMusicDemo();
      return;
    }
    sm.updateMusicRhythm({ active: true, energy: 0.72, beat: 1, bpm: 120, mode: 'realtime' }, at());
    deps.wake();
    demoTimer = deps.timers.setTimeout(() => beat(left - 1), DEMO_BEAT_MS);
  }

  return {
    triggerDaydream: (itemId = null) => started(deps.sm().triggerDaydreamBubble(at(), { force: true, itemId })),
    triggerPawLick: (side = 'R') => started(deps.sm().triggerPawLick(side === 'L' ? 'L' : 'R', at())),
    triggerSpeciesAct: (act, meta = null) => started(deps.sm().triggerSpeciesAct(act, meta, at())),
    // Eight seconds of beats, then the music stops; a second call restarts it.
    startMusicDemo: () => {
      if (demoTimer !== null) deps.timers.clearTimeout(demoTimer);
      beat(DEMO_BEATS);
      return true;
    },
    stopMusicDemo,
  };
}

export { createDebugTriggers, DEMO_BEAT_MS, DEMO_BEATS };
