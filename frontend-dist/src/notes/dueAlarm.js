// The pet page's due-reminder alarm: the reminder chime at once and every 4500 ms while reminders are due,
// until they are done, muted, the loop is turned off, showcase mode starts, or 5 minutes pass.

const ALARM_INTERVAL_MS = 4500;
const ALARM_MAX_MS = 5 * 60000;

const alarmVolume = (soundVolume) => {
  const v = typeof soundVolume === 'number' && Number.isFinite(soundVolume) ? soundVolume : 0.7;
  return Math.min(1, Math.max(0.15, Math.max(v, 0.55)));
};
const dueKeyOf = (ids) => [...ids].sort().join('|');

// hooks: now(), setTimeout, clearTimeout, play(volume), getSettings() -> {loop, showcase, soundVolume},
// onRingingChange(ringing).
function createDueAlarm(hooks) {
  const h = {
    now: () => Date.now(), setTimeout: (f, ms) => setTimeout(f, ms), clearTimeout: (id) => clearTimeout(id),
    onRingingChange: () => {}, getSettings: () => ({}), ...hooks,
  };
  let dueKey = '';
  let mutedKey = null;
  let ringing = false;
  let startedAt = 0;
  let timer = null;

  function stop() {
    if (timer !== null) h.clearTimeout(timer);
    timer = null;
    if (!ringing) return;
    ringing = false;
    h.onRingingChange(false);
  }

  function ring() {
    timer = null;
    if (h.now() - startedAt >= ALARM_MAX_MS) {
      mutedKey = dueKey;
      stop();
      return;
    }
    h.play(alarmVolume(h.getSettings().soundVolume));
    timer = h.setTimeout(ring, ALARM_INTERVAL_MS);
  }

  // Called with the due reminders' ids after every check and settings change.
  function update(dueIds = []) {
    dueKey = dueKeyOf(dueIds);
    const s = h.getSettings() ?? {};
    const should = dueKey !== '' && s.loop !== false && !s.showcase && dueKey !== mutedKey;
    if (!should) {
      stop();
      return;
    }
    if (ringing) return;
    ringing = true;
    startedAt = h.now();
    h.onRingingChange(true);
    ring();
  }

  function mute() {
    mutedKey = dueKey;
    stop();
  }

  return { update, mute, isRinging: () => ringing, dispose: stop };
}

export { createDueAlarm, alarmVolume, ALARM_INTERVAL_MS, ALARM_MAX_MS };
