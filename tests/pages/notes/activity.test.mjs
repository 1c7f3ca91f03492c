// Daily activity: the day records, merging, heat map and streak, and the pet page's batching recorder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as A from '../../../frontend-dist/src/notes/activityStore.js';
import { createDesktopActivityRuntime } from '../../../frontend-dist/src/notes/activityRuntime.js';

const day = (key, fields) => A.sanitizeActivityState({ revision: 1, days: { [key]: fields } }).days[key];

test('sanitising day records', () => {
  const hk = new Array(24).fill(0);
  hk[3] = 20;
  hk[9] = 30;
  const cases = [
    ['keys below the hourly sum', { keys: 10, hourlyKeys: hk }, { keys: 50 }],
    ['activeMin below pomoMin', { pomoMin: 50, activeMin: 20 }, { activeMin: 50 }],
    ['activeMin below the species sum', { activeMin: 1, speciesMin: { cat: 30, frog: 20, dragon: 99, sheep: 0 } }, { activeMin: 50 }],
    ['counters clamped and floored', { clicks: 9e9, peakKpm: 3001.7, notesDone: -3, pomoCount: 2.9 }, { clicks: 5_000_000, peakKpm: 3000, notesDone: 0, pomoCount: 2 }],
    ['note made one line', { note: 'a\t\tb\n c' }, { note: 'a b c' }],
    ['note cut to 60 code points', { note: '😀'.repeat(70) }, { note: '😀'.repeat(60) }],
  ];
  for (const [name, raw, want] of cases) {
    const d = day('2026-03-07', raw);
    for (const [k, v] of Object.entries(want)) assert.equal(d[k], v, name);
  }
  assert.deepEqual({ ...day('2026-03-07', { activeMin: 5, speciesMin: { cat: 30, dragon: 9, frog: 0 } }).speciesMin }, { cat: 30 });
});

test('date keys and stored days', () => {
  for (const [key, ok] of [['2024-02-29', true], ['2023-02-29', false], ['2019-12-31', false], ['2101-01-01', false],
    ['2026-13-01', false], ['2026-1-01', false], ['__proto__', false], ['2100-12-31', true]]) {
    assert.equal(A.isValidDateKey(key), ok, key);
  }
  const s = A.sanitizeActivityState({ revision: -1, preferredTheme: ' thermal_ink ', days: {
    '2026-03-07': { keys: 3 }, '2026-03-08': { keys: 0 }, bogus: { keys: 9 }, '2026-02-30': { keys: 1 } } });
  assert.deepEqual(Object.keys(s.days), ['2026-03-07']);
  assert.deepEqual([s.revision, s.preferredTheme], [0, 'thermal_ink']);
  assert.equal(A.addDaysToDateKey('2024-02-28', 1), '2024-02-29');
  assert.equal(A.addDaysToDateKey('2026-01-01', -1), '2025-12-31');
  assert.equal(A.addDaysToDateKey('nope', 1), '');
});

test('recording input, pomodoros and achievements', () => {
  let r = A.recordInputBatch(A.createEmptyActivityState(0), { dateKey: '2026-03-07', hour: 9, keysDelta: 120000, clicksDelta: 4, currentKpm: 5000, activeMinDelta: 90, species: 'frog', now: 10 });
  assert.equal(r.changed, true);
  assert.deepEqual([r.day.keys, r.day.hourlyKeys[9], r.day.clicks, r.day.peakKpm, r.day.activeMin, r.day.speciesMin.frog],
    [100000, 100000, 4, 3000, 60, 60]);
  assert.deepEqual([r.state.revision, r.state.updatedAt], [1, 10]);
  const same = A.recordInputBatch(r.state, { dateKey: '2026-03-07', hour: 9, now: 11 });
  assert.equal(same.changed, false);
  assert.equal(same.state, r.state);

  r = A.recordPomodoroSession(r.state, { dateKey: '2026-03-07', minutes: 300, species: 'cat', now: 12 });
  assert.deepEqual([r.day.pomoCount, r.day.pomoMin, r.day.speciesMin.cat, r.day.activeMin], [1, 240, 240, 300]);
  assert.equal(A.recordPomodoroSession(r.state, { dateKey: '2026-03-07', minutes: 0 }).changed, false);

  const ev = [['stars', 3, 'starsEarned', 3], ['fish', 1, 'fishCaught', 1], ['dish', 2, 'dishesServed', 2], ['recycle', 7, 'filesRecycled', 7], ['note_done', 1, 'notesDone', 1]];
  for (const [kind, delta, field, want] of ev) {
    const e = A.recordEcosystemEvent(r.state, { dateKey: '2026-03-07', kind, delta, now: 13 });
    assert.equal(e.day[field], want, kind);
  }
  for (const [kind, delta] of [['toString', 1], ['fish', 0], ['stars', -2]]) {
    assert.equal(A.recordEcosystemEvent(r.state, { dateKey: '2026-03-07', kind, delta }).changed, false, kind);
  }
  const capped = A.sanitizeActivityState({ days: { '2026-03-07': { fishCaught: 5000 } } });
  assert.equal(A.recordEcosystemEvent(capped, { dateKey: '2026-03-07', kind: 'fish' }).changed, false);
});

test('a 366th day pushes out the oldest; a cleared note removes an otherwise empty day', () => {
  const days = {};
  for (let i = 0; i < 365; i += 1) days[A.addDaysToDateKey('2025-01-01', i)] = { keys: 1 };
  let s = A.sanitizeActivityState({ revision: 1, days });
  s = A.recordInputBatch(s, { dateKey: '2026-01-01', hour: 1, keysDelta: 1 }).state;
  const keys = Object.keys(s.days);
  assert.equal(keys.length, 365);
  assert.equal(keys[0], '2025-01-02');
  assert.equal(keys[364], '2026-01-01');

  let t = A.setDayOneLineNote(A.createEmptyActivityState(0), '2026-03-07', 'hello', 5);
  assert.equal(t.state.days['2026-03-07'].note, 'hello');
  assert.equal(A.setDayOneLineNote(t.state, '2026-03-07', ' hello ', 6).changed, false);
  t = A.setDayOneLineNote(t.state, '2026-03-07', '', 7);
  assert.deepEqual(Object.keys(t.state.days), []);
  assert.equal(t.state.revision, 2);
  assert.equal(A.setPreferredReceiptTheme(t.state, 'neon', 8).changed, false);
  assert.equal(A.setPreferredReceiptTheme(t.state, 'matcha_journal', 8).state.preferredTheme, 'matcha_journal');
});

test('merging keeps the larger counters and the winner\'s note', () => {
  const local = { revision: 3, updatedAt: 50, days: { '2026-03-07': { keys: 300, note: 'local' }, '2026-03-06': { keys: 1, note: 'only local' } } };
  const file = { revision: 4, updatedAt: 10, preferredTheme: 'thermal_ink', days: { '2026-03-07': { keys: 200, clicks: 9, note: 'file' } } };
  const m = A.mergeActivityStates(local, file);
  assert.deepEqual([m.days['2026-03-07'].keys, m.days['2026-03-07'].clicks, m.days['2026-03-07'].note], [300, 9, 'file']);
  assert.equal(m.days['2026-03-06'].note, '', 'the winner has no such day');
  assert.deepEqual([m.revision, m.updatedAt, m.preferredTheme], [4, 50, 'thermal_ink']);
  const tie = A.mergeActivityStates({ ...local, revision: 4, updatedAt: 10 }, file);
  assert.equal(tie.days['2026-03-06'].note, 'only local');
});

test('heat map levels, peak hour, dominant species and streak', () => {
  const s = A.sanitizeActivityState({ days: {
    '2026-03-07': { keys: 1200 }, '2026-03-06': { keys: 300 }, '2026-03-05': { keys: 2 },
  } });
  const series = A.buildHeatmapSeries(s, 30, '2026-03-07');
  assert.equal(series.cells.length, 30);
  const last = series.cells[29];
  assert.deepEqual([last.date, last.level, last.shortLabel, last.weekdayLabel, last.isoWeekday], ['2026-03-07', 3, '3/7', '周六', 5]);
  assert.deepEqual(series.cells.slice(26).map((c) => c.level), [0, 1, 1, 3]);
  assert.deepEqual([series.activeDays, series.totalKeys], [3, 1502]);
  assert.equal(A.buildHeatmapSeries(s, 12, '2026-03-07').cells.length, 30);
  assert.equal(A.buildHeatmapSeries(s, 90, '2026-03-07').cells[0].date, '2025-12-08');

  assert.equal(A.computeStreakAndSummary(s, '2026-03-08').streak, 3);
  assert.equal(A.computeStreakAndSummary(s, '2026-03-09').streak, 0);
  const gap = A.sanitizeActivityState({ days: { '2026-03-07': { keys: 1 }, '2026-03-06': { keys: 1 } } });
  assert.deepEqual(A.computeStreakAndSummary(gap, '2026-03-08'), { streak: 2, totalRecordedDays: 2, earliestDate: '2026-03-06', latestDate: '2026-03-07' });

  const hk = new Array(24).fill(0);
  const hc = new Array(24).fill(0);
  hk[4] = 10;
  hc[2] = 20;
  assert.equal(A.findPeakHour(day('2026-03-07', { hourlyKeys: hk, hourlyClicks: hc })), 2, 'the earliest on a tie');
  assert.equal(A.findPeakHour(day('2026-03-07', { note: 'x' })), -1);
  assert.deepEqual([A.formatHourRangeLabel(9), A.formatHourRangeLabel(23), A.formatHourRangeLabel(-1)], ['09:00–10:00', '23:00–00:00', '暂无峰值']);
  assert.equal(A.resolveDominantSpecies(day('2026-03-07', { speciesMin: { sheep: 5, frog: 5 } })), 'frog');
  assert.equal(A.resolveDominantSpecies(day('2026-03-07', { keys: 1 }), 'dragon'), 'cat');
});

// A fake clock with timers, a recording invoke and emit.
function harness({ start, inShell = true, recap = true, fail = false } = {}) {
  let now = start;
  let timers = [];
  let seq = 0;
  const calls = [];
  const emits = [];
  const counters = [];
  const store = new Map();
  const rt = createDesktopActivityRuntime({
    now: () => now,
    setTimeout: (fn, ms) => { seq += 1; timers.push({ id: seq, at: now + ms, fn }); return seq; },
    clearTimeout: (id) => { timers = timers.filter((t) => t.id !== id); },
    storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) },
    invoke: async (cmd, args) => { calls.push([cmd, JSON.parse(args.payload)]); if (fail) throw new Error('disk'); },
    emitTo: (label, event, payload) => emits.push([label, event, payload]),
    inShell: () => inShell, isRecapVisible: () => recap, getSpecies: () => 'corgi',
    setTodayCounters: (c) => counters.push(c),
  });
  const advance = async (ms) => {
    const end = now + ms;
    for (;;) {
      const due = timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      timers = timers.filter((t) => t !== due);
      now = due.at;
      due.fn();
      await Promise.resolve();
    }
    now = end;
    await new Promise((r) => setImmediate(r));
  };
  return { rt, calls, emits, counters, store, advance, setNow: (t) => { now = t; } };
}

const local = (y, mo, d, h, mi, s) => new Date(y, mo - 1, d, h, mi, s).getTime();
const today = (st) => Object.values(st.days)[0];

test('batches record keys per minute and save after the debounce, counts only', async () => {
  const h = harness({ start: local(2026, 3, 7, 10, 0, 0) });
  for (let i = 0; i < 130; i += 1) {
    h.rt.noteKeyActivityForRecap();
    await h.advance(i === 129 ? 5000 : 384);
  }
  await h.advance(55000 - 129 * 384 - 5000);
  h.rt.flushActivityBatchNow();
  const d = today(h.rt.getState());
  assert.deepEqual([d.keys, d.peakKpm], [130, 130]);
  assert.equal(h.calls.length, 1, 'five batches, one save 25 s after the first');
  assert.ok(today(h.calls[0][1]).keys < 130);
  await h.advance(25000);
  assert.equal(h.calls.length, 2);
  assert.equal(h.calls[0][0], 'save_activity_state');
  assert.deepEqual(Object.keys(today(h.calls[0][1])).filter((k) => typeof today(h.calls[0][1])[k] === 'string'), ['date', 'note']);
  assert.ok(h.emits.every(([label, event]) => label === 'recap' && event === 'activity-state-updated'));
  assert.equal(h.emits.at(-1)[2].pet.skinId, 'liquid_black');
  assert.equal(JSON.parse(h.store.get('pawvella_activity_v1')).revision, h.rt.getState().revision);
});

test('the minute tick adds company only after recent input or during focus', async () => {
  const h = harness({ start: local(2026, 3, 7, 10, 0, 0) });
  h.rt.noteClickActivityForRecap();
  await h.advance(70000);
  h.rt.tickActivityActiveMinute();
  assert.equal(today(h.rt.getState()).activeMin, 0);
  h.rt.noteClickActivityForRecap();
  await h.advance(30000);
  h.rt.tickActivityActiveMinute();
  assert.deepEqual([today(h.rt.getState()).activeMin, today(h.rt.getState()).speciesMin.corgi], [1, 1]);
});

test('keys pressed before midnight and flushed after count on the new day', async () => {
  const h = harness({ start: local(2026, 3, 7, 23, 59, 55) });
  h.rt.setState({ revision: 1, days: { '2026-03-08': { keys: 40, clicks: 2 } } });
  h.rt.noteKeyActivityForRecap();
  h.setNow(local(2026, 3, 8, 0, 0, 2));
  h.rt.flushActivityBatchNow();
  const d = h.rt.getState().days['2026-03-08'];
  assert.deepEqual([d.keys, d.hourlyKeys[0]], [41, 1]);
  assert.deepEqual(h.counters, [{ keys: 40, clicks: 2 }]);
  assert.equal(h.rt.getState().days['2026-03-07'], undefined);
});

test('saves: pomodoros at once, achievements on their debounce, failures kept for later', async () => {
  const h = harness({ start: local(2026, 3, 7, 10, 0, 0), fail: true });
  h.rt.recordActivityPomodoro(25);
  await h.advance(0);
  assert.equal(h.calls.length, 1);
  assert.equal(h.rt.isDirty(), true, 'a failed save stays unsaved');
  h.rt.recordActivityEcosystem('fish', 1);
  await h.advance(4999);
  assert.equal(h.calls.length, 1);
  await h.advance(1);
  assert.equal(h.calls.length, 2);
  h.rt.recordActivityEcosystem('stars', 0);
  h.rt.recordActivityEcosystem('stars', 2);
  await h.advance(19999);
  assert.equal(h.calls.length, 2);
  await h.advance(1);
  assert.equal(h.calls.length, 3);
  assert.equal(today(h.calls[2][1]).starsEarned, 2);

  const noDisk = harness({ start: local(2026, 3, 7, 10, 0, 0) });
  noDisk.rt.setDiskLoadFailed(true);
  noDisk.rt.recordActivityPomodoro(25);
  await noDisk.advance(0);
  assert.equal(noDisk.calls.length, 0, 'no unforced save over a file that could not be read');
  noDisk.rt.saveActivityStateNow(true);
  await noDisk.advance(0);
  assert.deepEqual([noDisk.calls.length, noDisk.rt.getDiskLoadFailed()], [1, false]);
});

test('the calendar layout pads to Monday-first weeks and spaces month markers', () => {
  const series = A.buildHeatmapSeries(A.createEmptyActivityState(0), 30, '2026-03-07');
  const { weeks, monthMarkers } = A.buildCalendarHeatmapLayout(series);
  assert.equal(series.cells[0].date, '2026-02-06');
  assert.ok(weeks.every((w) => w.length === 7));
  assert.deepEqual(weeks[0].slice(0, 5), [null, null, null, null, series.cells[0]], 'a Friday starts after four places');
  assert.deepEqual(weeks.flat().filter(Boolean), series.cells);
  assert.equal(weeks.at(-1).at(-1), null);
  assert.deepEqual(monthMarkers, [{ column: 0, label: '2月' }, { column: 4, label: '3月' }]);
  assert.deepEqual(A.buildCalendarHeatmapLayout({ cells: [] }), { weeks: [], monthMarkers: [] });
});
