// Reminder times on a fixed clock in a fixed zone: presets, custom clocks, dates, the 15 s margin and the pill.
import { test } from 'node:test';
import assert from 'node:assert/strict';

process.env.TZ = 'Asia/Shanghai';
const T = await import('../../../frontend-dist/src/notes/reminderTime.js');

const at = (y, mo, d, h, mi, s = 0) => new Date(y, mo - 1, d, h, mi, s).getTime();

test('a selection becomes a time: presets from now, custom clocks today or tomorrow, dates unless passed', () => {
  const now = at(2026, 3, 7, 10, 0, 5);
  const cases = [
    ['none', { mode: 'none' }, 0],
    ['keep is no new time', { mode: 'keep' }, 0],
    ['15 minutes', { mode: '15' }, now + 15 * 60000],
    ['1 hour', { mode: '60' }, now + 3600000],
    ['custom later today', { mode: 'custom', hour: 18, minute: 30 }, at(2026, 3, 7, 18, 30)],
    ['custom 10:00 at 10:00:05 is tomorrow', { mode: 'custom', hour: 10, minute: 0 }, at(2026, 3, 8, 10, 0)],
    ['custom clamps', { mode: 'custom', hour: 99, minute: -4 }, at(2026, 3, 7, 23, 0)],
    ['dated today 10:00 has passed', { mode: 'custom', date: '2026-03-07', hour: 10, minute: 0 }, 0],
    ['dated the day after tomorrow', { mode: 'custom', date: '2026-03-09', hour: 8, minute: 5 }, at(2026, 3, 9, 8, 5)],
    ['an impossible date reads as no date', { mode: 'custom', date: '2026-02-30', hour: 11, minute: 0 }, at(2026, 3, 7, 11, 0)],
  ];
  for (const [name, sel, want] of cases) assert.equal(T.computeReminderTimestampFromSelection(sel, now), want, name);
  const ten = { mode: 'custom', date: '2026-03-07', hour: 10, minute: 0 };
  assert.equal(T.computeReminderTimestampFromSelection(ten, at(2026, 3, 7, 9, 59, 45)), 0, '15 s ahead is passed');
  assert.equal(T.computeReminderTimestampFromSelection(ten, at(2026, 3, 7, 9, 59, 44)), at(2026, 3, 7, 10, 0), '16 s ahead is not');
});

test('custom and dated metas: day labels, short dates and pill labels', () => {
  const now = at(2026, 3, 7, 10, 0, 5);
  const c = T.resolveCustomReminderMeta(10, 0, now);
  assert.deepEqual([c.tomorrow, c.dayLabel, c.clock, c.pillLabel, c.date], [true, '明天', '10:00', '明天 10:00', '2026-03-08']);
  const d = (date, h, m) => T.resolveDateTimeReminderMeta(date, h, m, now);
  const cases = [
    ['2026-03-07', 11, 0, { passed: false, dayOffset: 0, dayLabel: '今天', shortDate: '3/7', pillLabel: '3/7 11:00' }],
    ['2026-03-08', 9, 5, { dayOffset: 1, dayLabel: '明天', pillLabel: '3/8 09:05' }],
    ['2026-03-09', 9, 5, { dayOffset: 2, dayLabel: '后天' }],
    ['2026-03-20', 9, 5, { dayOffset: 13, dayLabel: '3/20' }],
    ['2027-01-02', 7, 0, { shortDate: '2027/1/2', dayLabel: '2027/1/2', pillLabel: '2027/1/2 07:00' }],
    ['2026-03-07', 10, 0, { passed: true }],
  ];
  for (const [date, h, m, want] of cases) {
    const meta = d(date, h, m);
    for (const [k, v] of Object.entries(want)) assert.equal(meta[k], v, `${date} ${h}:${m} ${k}`);
  }
  assert.equal(T.parseLocalDateKey('2199-12-31')?.year, 2199);
  for (const bad of ['1969-12-31', '2200-01-01', '2026-2-1', '2025-02-29', null]) assert.equal(T.parseLocalDateKey(bad), null, String(bad));
  assert.equal(T.addLocalDays(at(2026, 12, 31, 23, 59), 1), '2027-01-01');
});

test('the pill: presets show their target clock, tomorrow when it wraps', () => {
  const late = at(2026, 3, 7, 23, 50);
  const cases = [
    [{ mode: 'none' }, { active: false, label: '不提醒', title: '设置定时提醒' }],
    [{ mode: '30' }, { active: true, label: '30分钟后', title: '定时提醒：30 分钟后（约 明天 00:20，点击修改）' }],
    [{ mode: '15' }, { active: true, label: '15分钟后', title: '定时提醒：15 分钟后（约 明天 00:05，点击修改）' }],
    [{ mode: 'custom', hour: 8, minute: 0 }, { active: true, label: '明天 08:00', title: '定时提醒：明天 08:00（点击修改）' }],
    [{ mode: 'custom', date: '2026-03-09', hour: 8, minute: 0 }, { active: true, label: '3/9 08:00', title: '定时提醒：2026-03-09 08:00（点击修改）' }],
  ];
  for (const [sel, want] of cases) assert.deepEqual(T.formatReminderPillState(sel, late), want, JSON.stringify(sel));
  assert.equal(T.formatReminderPillState({ mode: '60' }, at(2026, 3, 7, 9, 0)).title, '定时提醒：1 小时后（约 10:00，点击修改）');
});
