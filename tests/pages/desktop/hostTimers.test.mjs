// The pet page's periodic rounds: what each does while the page is shown, hidden, or suspended for a minigame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startHostTimers, FAST_TICK_MS, WATCHDOG_MS } from '../../../frontend-dist/src/desktop/hostTimers.js';

function host({ visible, suspended, now = () => 0 }) {
  const calls = [];
  const count = (name) => (...a) => calls.push([name, ...a]);
  const stop = startHostTimers({
    timers: globalThis,
    now,
    visible: () => visible,
    suspended: () => suspended,
    drawBadges: count('draw'),
    hitRects: { pushNow: count('pushNow'), pushIfStale: count('pushIfStale') },
    tickPomodoro: count('pomodoro'),
    syncTray: count('tray'),
    memoryTarget: count('memory'),
    watchdog: count('watchdog'),
  });
  return { calls, stop, n: (name) => calls.filter((c) => c[0] === name).length };
}

test('over 15 s each round does only what has a job: drawing waits for a visible page, the clocks keep going', (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  const rows = [
    // page state → draws, hit-rect pushes, pomodoro ticks, tray and memory rounds, watchdog rounds
    ['shown', { visible: true, suspended: false }, { draw: 30, pushNow: 7, pushIfStale: 23, pomodoro: 0, tray: 30, memory: 30, watchdog: 5 }],
    ['hidden', { visible: false, suspended: false }, { draw: 0, pushNow: 0, pushIfStale: 0, pomodoro: 0, tray: 30, memory: 30, watchdog: 0 }],
    ['suspended', { visible: false, suspended: true }, { draw: 0, pushNow: 0, pushIfStale: 0, pomodoro: 30, tray: 30, memory: 30, watchdog: 0 }],
  ];
  for (const [name, state, want] of rows) {
    const h = host(state);
    t.mock.timers.tick(15000);
    const got = Object.fromEntries(Object.keys(want).map((k) => [k, h.n(k)]));
    assert.deepEqual(got, want, name);
    h.stop();
    t.mock.timers.tick(5000);
    assert.equal(h.n('tray'), 30, `${name}: stopped`);
  }
});

test('the pomodoro gets the seconds that really passed, at most 5; every fifth watchdog round checks for a blank canvas', (t) => {
  t.mock.timers.enable({ apis: ['setInterval'] });
  let clock = 1000;
  const suspended = host({ visible: false, suspended: true, now: () => clock });
  // The page's clock between rounds: on time, held back to once a second, stopped for a minute, then on time.
  for (const gap of [500, 1000, 1000, 60000, 500]) {
    clock += gap;
    t.mock.timers.tick(FAST_TICK_MS);
  }
  assert.deepEqual(suspended.calls.filter((c) => c[0] === 'pomodoro').map((c) => c[1]), [0.5, 1, 1, 5, 0.5]);
  suspended.stop();
  const shown = host({ visible: true, suspended: false });
  t.mock.timers.tick(WATCHDOG_MS * 10);
  assert.deepEqual(shown.calls.filter((c) => c[0] === 'watchdog').map((c) => c[1]),
    [false, false, false, false, true, false, false, false, false, true]);
  shown.stop();
});
