// The pet page's two periodic rounds: the 500 ms tick and the 3 s canvas watchdog. What only draws waits
// for a visible page (the page draws its badges again when it is shown); the tray, the memory target and
// a suspended pet's pomodoro keep their clock.
export const FAST_TICK_MS = 500;
export const WATCHDOG_MS = 3000;

export function startHostTimers({ timers, visible, suspended, drawBadges, hitRects, tickPomodoro, syncTray, memoryTarget, watchdog }) {
  let tick = 0;
  let watchdogRound = 0;
  const fast = timers.setInterval(() => {
    tick += 1;
    if (visible()) {
      drawBadges();
      if (tick % 4 === 0) hitRects.pushNow();
      else hitRects.pushIfStale();
    }
    if (suspended()) tickPomodoro(FAST_TICK_MS / 1000);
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
