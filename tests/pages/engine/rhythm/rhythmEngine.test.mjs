// The rhythm run on synthetic song times: windows, nearest-note choice, scoring with combo and FEVER,
// holds, misses, autoplay, pausing, the summary, and the timing analysis and calibration.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as E from '../../../../frontend-dist/src/engine/rhythmEngine.js';

const tap = (id, lane, timeMs) => ({ id, lane, timeMs, endTimeMs: timeMs, durationMs: 0, kind: 'tap', beat: 0 });
const hold = (id, lane, timeMs, durationMs) => ({ id, lane, timeMs, endTimeMs: timeMs + durationMs, durationMs, kind: 'hold', beat: 0 });
// A run over a hand-made chart (beat 500 ms).
function run(notes, extra = {}) {
  const s = E.createRhythmSession({ autoStart: true, ...extra });
  s.chart = { ...s.chart, beatMs: 500, totalDurationMs: 100000, notes };
  s.notes = notes.map((n) => ({ ...n, state: 'pending', judge: null, nextHoldTickMs: n.kind === 'hold' ? n.timeMs + 250 : 0, holdTicksScored: 0 }));
  s.totalNotes = notes.length;
  return s;
}
// Steps frame by frame (16 ms) up to song time t.
const at = (s, t) => {
  for (let now = Math.min(t, s.songTimeMs + 16); now < t; now += 16) E.stepRhythmSession(s, now, 16);
  E.stepRhythmSession(s, t, 16);
  return s;
};
const press = (s, t, lane) => { at(s, t); return E.handleLanePress(s, lane); };

test('timing windows and the nearest pending note', () => {
  const table = [[-66, 'great'], [65, 'perfect'], [165, 'good'], [-115, 'great'], [116, 'good'], [166, null], [NaN, null]];
  for (const [delta, grade] of table) assert.equal(E.classifyTimingDelta(delta), grade, String(delta));
  const s = run([tap(1, 0, 2000), tap(2, 0, 2100), tap(3, 1, 3000)]);
  assert.deepEqual(press(s, 2060, 0), { grade: 'perfect', lane: 0, deltaMs: -40, noteId: 2 }, 'the nearer of two notes');
  assert.equal(press(s, 2834, 1), null, '166 ms early is an empty tap');
  assert.ok(E.drainSessionEvents(s).some((e) => e.type === 'empty_tap' && e.lane === 1));
  at(s, 3166);
  assert.deepEqual([s.notes[2].state, s.counts.miss], ['missed', 2], 'note 1 and note 3 passed by more than 165 ms');
});

test('scores grow with combo up to +50 % and by 1.5 in FEVER; the 17th PERFECT starts FEVER', () => {
  const s = run(Array.from({ length: 70 }, (_, i) => tap(i + 1, i % 4, 2000 + i * 200)));
  const gains = [];
  for (let i = 0; i < 70; i += 1) {
    const before = s.score;
    press(s, 2000 + i * 200, i % 4);
    gains.push(s.score - before);
    if (i === 15) assert.equal(s.feverActive, false);
    if (i === 16) assert.equal(s.feverActive, true, 'the 17th PERFECT fills the gauge');
  }
  assert.equal(gains[0], Math.round(300 * 1.01));
  const feverEnds = 2000 + 16 * 200 + 8000;
  assert.ok(2000 + 49 * 200 < feverEnds && 2000 + 59 * 200 > feverEnds);
  assert.equal(gains[49], 675, 'combo 50 in FEVER: round(450 × 1.5)');
  assert.equal(gains[59], 450, 'combo 60 after FEVER: still 450');
  assert.equal(s.feverTriggerCount, 1);
  assert.ok(E.drainSessionEvents(s).some((e) => e.type === 'fever_end'));
});

test('FEVER gauge: misses lower it outside FEVER only', () => {
  const s = run([tap(1, 0, 2000), tap(2, 0, 2600)]);
  press(s, 2000, 0);
  assert.equal(s.feverGauge, 6);
  at(s, 2800);
  assert.deepEqual([s.feverGauge, s.combo, s.dancerPose], [0, 0, 'miss']);
});

test('holds: completion, soft release and a break, by the fraction held', () => {
  const table = [
    [800, { completed: true, softRelease: false }, 'perfect', 1],
    [500, { completed: true, softRelease: true }, 'great', 1],
    [400, { completed: false }, 'miss', 0],
  ];
  for (const [heldMs, result, grade, combo] of table) {
    const s = run([hold(1, 2, 2000, 1000)]);
    press(s, 2000, 2);
    assert.equal(s.notes[0].state, 'holding');
    at(s, 2000 + heldMs);
    const out = E.handleLaneRelease(s, 2);
    assert.deepEqual(out, { ...result, lane: 2 }, `released after ${heldMs}`);
    assert.equal(s.counts[grade], 1, `${heldMs}: ${grade}`);
    assert.equal(s.combo, combo);
  }
  const ticks = run([hold(1, 1, 2000, 1000)]);
  press(ticks, 2000, 1);
  at(ticks, 2600);
  at(ticks, 3000);
  assert.deepEqual([ticks.notes[0].holdTicksScored, ticks.notes[0].state, ticks.holdTicksTotal], [3, 'hit', 3]);
  assert.ok(E.drainSessionEvents(ticks).some((e) => e.type === 'hold_complete'));
  const lifted = run([hold(1, 1, 2000, 1000)]);
  press(lifted, 2000, 1);
  lifted.laneDown[1] = false;
  at(lifted, 2300);
  assert.equal(lifted.notes[0].state, 'missed', 'a lane no longer down releases its hold on the next step');
});

test('pausing releases open holds; nothing moves while paused; a release always lifts the lane', () => {
  const s = run([hold(1, 0, 2000, 1000), tap(2, 1, 2400)]);
  press(s, 2000, 0);
  at(s, 2500);
  assert.equal(E.pauseRhythmSession(s), true);
  assert.deepEqual([s.notes[0].state, s.counts.great, s.phase], ['hit', 1, 'paused'], 'soft release at 50 %');
  at(s, 9000);
  assert.equal(s.songTimeMs, 2500);
  s.laneDown[3] = true;
  assert.equal(E.handleLaneRelease(s, 3), null);
  assert.equal(s.laneDown[3], false);
  assert.equal(E.resumeRhythmSession(s), true);
  at(s, 2000);
  assert.equal(s.songTimeMs, 2500, 'song time never decreases');
});

test('autoplay of a real chart is ALL PERFECT and finishes with S+', () => {
  const s = E.createRhythmSession({ trackId: 'vinyl_morning', difficulty: 'groove', autoplay: true, autoStart: true });
  for (let t = 0; t <= s.chart.totalDurationMs + 20; t += 16) E.stepRhythmSession(s, t, 16);
  assert.equal(s.phase, 'finished');
  const sum = s.summary;
  assert.deepEqual([sum.rank, sum.isFullCombo, sum.cleared, sum.miss, sum.perfect, sum.totalNotes > 100], ['S+', true, true, 0, s.totalNotes, true]);
  assert.equal(sum.notesHit, s.totalNotes);
  assert.equal(sum.isAllPerfect, s.counts.great === 0);
  assert.equal(E.drainSessionEvents(s).at(-1).type, 'finished');
});

test('the summary: 96 PERFECT + 4 GREAT is 99.3 and S+, not all perfect; with a miss 98.5 and S; 49.9 % does not clear', () => {
  const s = run(Array.from({ length: 100 }, (_, i) => tap(i + 1, 0, 1000 + i)));
  Object.assign(s, { counts: { perfect: 96, great: 4, good: 0, miss: 0 }, phase: 'finished' });
  s.accuracy = Math.round(((96 + 4 * 0.82) / 100) * 1000) / 10;
  const a = E.buildSessionSummary(s);
  assert.deepEqual([a.accuracy, a.rank, a.isFullCombo, a.isAllPerfect], [99.3, 'S+', true, false]);
  Object.assign(s, { counts: { perfect: 96, great: 3, good: 0, miss: 1 }, accuracy: 98.5 });
  assert.deepEqual([E.buildSessionSummary(s).rank, E.buildSessionSummary(s).isFullCombo], ['S', false]);
  s.accuracy = 49.9;
  assert.equal(E.buildSessionSummary(s).cleared, false);
});

test('timing analysis and tap calibration', () => {
  const late = Array.from({ length: 12 }, (_, i) => 38 + (i % 5));
  const twelve = E.computeRunTimingAnalysis(late, 0);
  assert.deepEqual([twelve.recommendedOffsetMs, twelve.shouldSuggestCalibration, twelve.slowCount, twelve.medianDeltaMs], [-40, true, 12, 40]);
  assert.equal(E.computeRunTimingAnalysis(late.slice(1), 0).shouldSuggestCalibration, false);
  assert.deepEqual(E.computeRunTimingAnalysis([300, NaN], 7), { sampleCount: 0, fastCount: 0, slowCount: 0, meanDeltaMs: 0, medianDeltaMs: 0, recommendedOffsetMs: 5, shouldSuggestCalibration: false });
  assert.equal(E.computeRunTimingAnalysis(late, -240).recommendedOffsetMs, -250);
  assert.equal(E.computeCalibrationMedianOffsetMs([30, 35, 40, 45, 300]), -40);
  assert.equal(E.computeCalibrationMedianOffsetMs([300, 35, 45, 40, 30]), -40);
  assert.equal(E.computeCalibrationMedianOffsetMs([-12, -14]), 15);
  assert.equal(E.computeCalibrationMedianOffsetMs([400]), 0);
});
