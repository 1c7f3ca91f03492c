// Off-work times, the fired map and the due-slot decision with its catch-up window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  OFF_WORK_MAX_TIMES, OFF_WORK_SUGGESTED_TIMES, normalizeOffWorkTimes, normalizeOffWorkTime, parseOffWorkTime,
  normalizeOffWorkFiredMap, seedPastSlotsForToday, pickNextDefaultOffWorkTime, findDueOffWorkSlot, shouldTriggerOffWork,
} from '../../../frontend-dist/src/engine/offWorkSchedule.js';

// 2026-12-21 is a Monday; 2026-12-20 a Sunday.
const at = (day, h, m) => new Date(2026, 11, day, h, m, 0);

test('times are normalised: two-digit form only, unique, sorted, at most five', () => {
  assert.deepEqual(normalizeOffWorkTimes(['18:00', '9:00', '18:00', '25:00']), ['18:00'], 'the edge case list');
  assert.deepEqual(normalizeOffWorkTimes([]), ['18:00'], 'empty list falls back');
  assert.deepEqual(normalizeOffWorkTimes(['bad'], '17:30'), ['17:30'], 'custom fallback');
  assert.deepEqual(normalizeOffWorkTimes(['20:00', '07:00', ' 12:00 ', '13:00', '14:00', '15:00']),
    ['07:00', '12:00', '13:00', '14:00', '15:00'], 'sorted and cut to five');
  assert.equal(OFF_WORK_MAX_TIMES, 5);
  assert.equal(normalizeOffWorkTime(' 09:05 '), '09:05', 'trimmed');
  assert.equal(normalizeOffWorkTime('24:00'), '18:00', 'no hour 24');
  assert.deepEqual(parseOffWorkTime('23:59'), { hour: 23, minute: 59, totalMinutes: 1439 });
  assert.equal(parseOffWorkTime('12:60'), null, 'minute 60');
});

test('the fired map keeps known times with date keys and adopts a legacy date', () => {
  assert.deepEqual(normalizeOffWorkFiredMap({ '18:00': '2026-12-21', '12:00': '2026-12-21', '17:00': 'yesterday' }, '', ['18:00', '17:00']),
    { '18:00': '2026-12-21' }, 'unknown time and bad date dropped');
  assert.deepEqual(normalizeOffWorkFiredMap({}, '2026-12-20', ['19:00', '12:00']), { '12:00': '2026-12-20' }, 'legacy date goes to the first time');
  assert.deepEqual(normalizeOffWorkFiredMap(null, 'nope'), {}, 'bad legacy date ignored');
});

test('a new time already two minutes past today is seeded as fired; kept times keep their date', () => {
  const now = at(21, 15, 0);
  const seeded = seedPastSlotsForToday(['09:00', '14:58', '14:59', '18:00'], ['18:00'], { '18:00': '2026-12-20' }, now);
  assert.deepEqual(seeded, { '09:00': '2026-12-21', '14:58': '2026-12-21', '18:00': '2026-12-20' });
});

test('the next default time follows the suggestion order, then the next free half hour', () => {
  assert.equal(pickNextDefaultOffWorkTime([]), '18:00');
  assert.equal(pickNextDefaultOffWorkTime(['18:00']), '18:30');
  assert.equal(pickNextDefaultOffWorkTime(OFF_WORK_SUGGESTED_TIMES.slice(0, 4)), '19:00');
  assert.equal(pickNextDefaultOffWorkTime([...OFF_WORK_SUGGESTED_TIMES]), '20:30', 'after the latest time');
  assert.equal(pickNextDefaultOffWorkTime([...OFF_WORK_SUGGESTED_TIMES, '23:40']), '00:00', 'wraps past midnight');
});

test('due slot: catch-up window is half-open, fired and weekend slots are skipped', () => {
  const base = { enabled: true, times: ['12:00', '18:00'], firedMap: { '12:00': '2026-12-21' } };
  const rows = [
    { name: 'at 18:10 on a Monday', args: { nowDate: at(21, 18, 10) }, fire: true, time: '18:00' },
    { name: 'at 18:00 exactly', args: { nowDate: at(21, 18, 0) }, fire: true, time: '18:00' },
    { name: 'at 18:15 the window is over', args: { nowDate: at(21, 18, 15) }, fire: false },
    { name: 'before the time', args: { nowDate: at(21, 17, 59) }, fire: false },
    { name: 'already fired today', args: { nowDate: at(21, 12, 5) }, fire: false },
    { name: 'disabled', args: { enabled: false, nowDate: at(21, 18, 1) }, fire: false },
    { name: 'Sunday with weekdays only', args: { nowDate: at(20, 18, 5), firedMap: {} }, fire: false },
    { name: 'Sunday without the weekday rule', args: { nowDate: at(20, 18, 5), weekdaysOnly: false }, fire: true, time: '18:00' },
    { name: 'window clamped to 60', args: { nowDate: at(21, 18, 59), catchupWindowMin: 500 }, fire: true, time: '18:00' },
    { name: 'window clamped to 1', args: { nowDate: at(21, 18, 1), catchupWindowMin: 0 }, fire: false },
  ];
  for (const row of rows) {
    const r = findDueOffWorkSlot({ ...base, ...row.args });
    assert.equal(r.shouldFire, row.fire, `${row.name}: shouldFire`);
    if (row.fire) assert.equal(r.matchedTime, row.time, `${row.name}: matchedTime`);
    assert.equal(r.dateKey, `2026-12-${row.args.nowDate.getDate()}`, `${row.name}: dateKey`);
  }
  const both = findDueOffWorkSlot({ enabled: true, times: ['18:00', '18:05'], nowDate: at(21, 18, 8) });
  assert.equal(both.matchedTime, '18:05', 'the most recent of two due times');
});

test('the single-time form uses the last fired date', () => {
  const nowDate = at(21, 18, 3);
  assert.deepEqual(shouldTriggerOffWork({ enabled: true, time: '18:00', nowDate }), { shouldFire: true, dateKey: '2026-12-21' });
  assert.equal(shouldTriggerOffWork({ enabled: true, time: '18:00', lastFiredDate: '2026-12-21', nowDate }).shouldFire, false);
});
