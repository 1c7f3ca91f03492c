// The end-of-work celebration on the pet page: the check's clock and schedule, what a start records, the fired
// slots a changed schedule starts with, and the timer's cadence.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createOffWorkTimer, checkOffWorkNow, firedPatch, seedScheduleChange, OFF_WORK_CHECK_MS, OFF_WORK_FIRST_MS } from '../../../frontend-dist/src/desktop/offWorkTimer.js';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

// Wednesday 10 June 2026, local time.
const at = (h, m) => new Date(2026, 5, 10, h, m, 0);
const TODAY = '2026-06-10';

function machine({ active = false } = {}) {
  const calls = [];
  return {
    calls,
    isOffWorkActive: (t) => { calls.push(['active?', t]); return active; },
    triggerOffWorkCelebration: (t, o) => calls.push(['trigger', t, o]),
  };
}

test('a due slot starts the celebration on the state machine clock; nothing when off, fired, active or on a weekend', () => {
  const cfg = { offWorkEnabled: true, offWorkTimes: ['12:00', '18:00'], offWorkWeekdaysOnly: true, offWorkFiredMap: { '12:00': TODAY } };
  const sm = machine();
  assert.equal(checkOffWorkNow(sm, cfg, at(18, 10), 4321), '18:00');
  assert.deepEqual(sm.calls.at(-1), ['trigger', 4321, { preview: false, slotTime: '18:00' }]);
  assert.deepEqual(sm.calls[0], ['active?', 4321], 'asked on its own clock, not the wall clock');
  const rows = [
    [{ ...cfg, offWorkEnabled: false }, at(18, 10), machine()],
    [cfg, at(18, 15), machine()],
    [{ ...cfg, offWorkFiredMap: { '18:00': TODAY } }, at(18, 10), machine()],
    [cfg, at(18, 10), machine({ active: true })],
    [cfg, new Date(2026, 5, 14, 18, 5), machine()],
  ];
  for (const [c, date, m] of rows) {
    assert.equal(checkOffWorkNow(m, c, date, 1), null, `${date.toString()} ${JSON.stringify(c)}`);
    assert.ok(!m.calls.some((e) => e[0] === 'trigger'));
  }
  assert.equal(checkOffWorkNow({ ...machine(), _pendingSnowAction: { kind: 'off_work' } }, cfg, at(18, 5), 1), null, 'a start already queued behind a snow shake');
  assert.equal(checkOffWorkNow(null, cfg, at(18, 5), 1), null);
});

test('a start records today for its slot and as the last fired date', () => {
  assert.deepEqual(firedPatch({ offWorkFiredMap: { '12:00': '2026-06-09' } }, '18:00', at(18, 1)),
    { offWorkFiredMap: { '12:00': '2026-06-09', '18:00': TODAY }, offWorkLastFiredDate: TODAY });
});

test('a changed schedule never fires at once: passed slots count as fired; the cloud brings its own map', () => {
  const before = { offWorkEnabled: true, offWorkTimes: ['18:00'], offWorkFiredMap: { '18:00': '2026-06-09' } };
  const added = seedScheduleChange(before, { ...before, offWorkTimes: ['09:00', '18:00'] }, { nowDate: at(14, 0) });
  assert.deepEqual(added, { offWorkFiredMap: { '09:00': TODAY, '18:00': '2026-06-09' }, offWorkLastFiredDate: TODAY });
  const switchedOn = seedScheduleChange({ ...before, offWorkEnabled: false }, before, { nowDate: at(18, 30) });
  assert.deepEqual(switchedOn.offWorkFiredMap, { '18:00': TODAY }, 'switched on after the slot: it counts as fired today');
  const cloud = seedScheduleChange(before, { ...before, offWorkTimes: ['17:00'] },
    { fromCloudOrBackup: true, patch: { offWorkFiredMap: { '17:00': '2026-06-01' } }, nowDate: at(18, 0) });
  assert.deepEqual(cloud, { offWorkFiredMap: { '17:00': '2026-06-01' }, offWorkLastFiredDate: '2026-06-01' });
  assert.equal(seedScheduleChange(before, { ...before, petScale: 2 }, { nowDate: at(18, 0) }), null, 'no schedule change, nothing seeded');
});

test('the check runs first after 2.5 s, then every 5 s', () => {
  const loop = createFakeLoop();
  let checks = 0;
  const timer = createOffWorkTimer({ timers: loop, check: () => { checks += 1; } });
  timer.start();
  timer.start();
  loop.advance(OFF_WORK_FIRST_MS - 1);
  assert.equal(checks, 0);
  loop.advance(1);
  assert.equal(checks, 1);
  loop.advance(OFF_WORK_CHECK_MS * 3);
  assert.equal(checks, 4, 'one timer only, however often it is started');
  timer.stop();
  loop.advance(OFF_WORK_CHECK_MS * 3);
  assert.equal(checks, 4);
});
