// The focus clock's second as every place shows it: the console's pomodoro card, the tray title (the pet
// page's formatClock) and the clock rule itself agree on each remaining time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatPomoClock, pomoClockSeconds } from '../../../frontend-dist/src/engine/pomoClockTime.js';
import { formatClock } from '../../../frontend-dist/src/ui/petRuntimeShared.js?v=12';
import { pomodoroTexts } from '../../../frontend-dist/src/settings/settingsRules.js';

test('a remaining time shows the same second in the console, the tray title and on the desk', () => {
  const rows = [
    // remaining seconds → shown
    [1500, '25:00'], [1499.01, '25:00'], [61.7, '01:02'], [60, '01:00'], [59.2, '01:00'], [0.2, '00:01'], [0, '00:00'],
    [-3, '00:00'], [Number.NaN, '00:00'], [6000.5, '100:01'],
  ];
  for (const [remaining, want] of rows) {
    assert.equal(formatPomoClock(remaining), want, `rule at ${remaining}`);
    assert.equal(formatClock(remaining), want, `tray title at ${remaining}`);
    const runtime = { pomoPhase: 'focus', focusRemainingSec: remaining };
    if (Number.isFinite(remaining)) assert.equal(pomodoroTexts(runtime, {}).clock, want, `console at ${remaining}`);
  }
  assert.deepEqual(['7', null, Infinity].map(pomoClockSeconds), [0, 0, 0], 'only finite numbers count');
});
