// The pet page's two periodic rounds: the 500 ms tick and the 3 s canvas watchdog. What only draws waits
// for a visible page (the page draws its badges again when it is shown); the tray, the memory target and
// a suspended pet's pomodoro keep their clock.
export const FAST_TICK_MS = 500;
export const WATCHDOG_MS = 3000;
// The longest step the suspended pomodoro takes at once: a page the system held back for minutes does not
// jump its clock by all of it in one round.
export const MAX_POMODORO_STEP_SEC = 5;

export function startHostTimers({
  timers, now = () => Date.now(), visible, suspended, drawBadges, hitRects, tickPomodoro, syncTray, memoryTarget, watchdog,
}) {
  let tick = 0;
  let watchdogRound = 0;
  // A throttled page runs its rounds late: the pomodoro takes the time that really passed since the last round.
  let lastRoundAt = now();
  const fast = timers.setInterval(() => {
    tick += 1;
    const at = now();
    const elapsedSec = Math.min(MAX_POMODORO_STEP_SEC, Math.max(0, (at - lastRoundAt) / 1000));
    lastRoundAt = at;
    if (visible()) {
      drawBadges();
      if (tick % 4 === 0) hitRects.pushNow();
      else hitRects.pushIfStale();
    }
    if (suspended()) tickPomodoro(elapsedSec);
    syncTray();
    memoryTarget();
  }, FAST_TICK_MS);
  const slow = timers.setInterval(() => {
    if (!visible() || suspended()) return;
    watchdogRound += 1;
    watchdog(watchdogRound % 5 === 0);
  }, WATCHDOG_MS);
  return () => {
    timers.clearInterval(fast);
    timers.clearInterval(slow);
  };
}
