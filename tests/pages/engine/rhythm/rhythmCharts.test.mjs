// The track music data in range, the chart generator's rules at hand-checked notes, and the 24 charts
// against their committed goldens (PAWVELLA_UPDATE_GOLDENS=rhythm-charts rewrites them).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import * as C from '../../../../frontend-dist/src/engine/rhythmCatalog.js';

const GOLDEN = new URL('../../../golden/rhythm/charts.json', import.meta.url);
const compact = (chart) => ({ totalDurationMs: chart.totalDurationMs, notes: chart.notes.map((n) => [n.id, n.lane, n.timeMs, n.durationMs]) });

test('authored music stays in its ranges and arrangements', () => {
  const sections = {
    vinyl_morning: 'intro 2, A 4, B 4, A 2, B 4, A 2, outro 2', pixel_arcade: 'intro 2, A 4, B 4, A 4, B 6, A 2, outro 2',
    neon_alley: 'intro 2, A 4, B 4, A 4, B 6, A 2, outro 2', mocha_jazz: 'intro 2, A 4, B 4, A 4, B 6, A 2, outro 2',
    rooftop_breeze: 'intro 2, A 4, B 4, A 4, B 6, A 2, B 4, outro 2', disco_paws: 'intro 2, A 4, B 4, A 4, B 6, A 2, B 4, outro 2',
    starlight_synth: 'intro 2, A 4, B 4, A 4, B 4, A 4, B 6, A 2, outro 2', midnight_encore: 'intro 2, A 4, B 4, A 4, B 6, A 4, B 8, A 2, outro 2',
  };
  const threeNote = new Set(['pixel_arcade', 'starlight_synth', 'midnight_encore']);
  const patterns = new Set();
  for (const t of C.RHYTHM_TRACKS) {
    const runs = [];
    for (const s of t.arrangement) (runs.length && runs.at(-1)[0] === s ? runs.at(-1)[1]++ : runs.push([s, 1]));
    assert.equal(runs.map(([s, n]) => `${s} ${n}`).join(', '), sections[t.id], t.id);
    assert.equal(t.arrangement.length, t.bars);
    assert.equal(t.chords.length, 4);
    for (const chord of t.chords) {
      assert.equal(chord.length, threeNote.has(t.id) ? 3 : 4, `${t.id} chord size`);
      for (const n of chord) assert.ok(n >= 48 && n <= 67, `${t.id} chord ${n}`);
    }
    for (const line of [t.leadA, t.leadB]) {
      assert.equal(line.length, 16);
      for (const [i, n] of line.entries()) {
        assert.ok(n === 0 || (n === -1 && i > 0 && line[i - 1] !== 0) || (n >= 60 && n <= 88), `${t.id} melody ${n}`);
      }
    }
    for (const n of t.bass) assert.ok(n === 0 || (n >= 36 && n <= 60), `${t.id} bass ${n}`);
    for (const drum of [t.drumKick, t.drumSnare, t.drumHat]) {
      assert.equal(drum.length, 16);
      assert.ok(drum.every((v) => v === 0 || v === 1));
    }
    // intro and outro notes fall on beats: something must sound there
    for (const n of [0, 4, 8, 12]) assert.ok(t.drumKick[n] || t.drumHat[n], `${t.id} step ${n} is silent`);
    patterns.add(JSON.stringify([t.leadA, t.leadB, t.bass]));
  }
  assert.equal(patterns.size, 8, 'no two tracks share their patterns');
});

test('chart rules at the hand-checked examples', () => {
  const chill = C.buildTrackChart('vinyl_morning', 'chill');
  const beat = 625;
  const barMs = (b) => 1800 + b * 4 * beat;
  assert.ok(chill.notes.every((n) => n.timeMs >= barMs(1)), 'no note in bar 0');
  assert.deepEqual(chill.notes.slice(0, 4).map((n) => [n.lane, n.timeMs]), [[1, 4300], [0, 5550], [1, 6800], [0, 7425]],
    'intro half bars from pitch 69 then 65; bar 2 rises to 69 and falls to 67');
  const last = chill.notes.at(-1);
  assert.deepEqual([last.kind, last.durationMs, last.timeMs], ['hold', 938, barMs(19)]);
  assert.equal(chill.totalDurationMs, Math.round(Math.max(1800 + 80 * beat, last.endTimeMs + 1400)));
  const b2 = 1800 + (16 * 6 + 4) * (beat / 4); // bar 6 ("B"), step 4 sustained by a -1: 0.75 beat
  assert.ok(chill.notes.some((n) => n.timeMs === Math.round(b2) && n.kind === 'hold' && n.durationMs === 469), '0.75 beat at 96 BPM holds');
  const encore = C.buildTrackChart('midnight_encore', 'chill');
  assert.ok(encore.notes.slice(0, -1).every((n) => n.kind === 'tap'), '0.75 beat at 148 BPM (304 ms) is a tap');
  for (const t of C.RHYTHM_TRACKS) {
    for (const d of C.RHYTHM_DIFFICULTY_IDS) {
      const chart = C.buildTrackChart(t.id, d);
      assert.deepEqual(chart, C.buildTrackChart(t.id, d), 'deterministic');
      const gap = d === 'fever' ? Math.max(165, 1.35 * chart.beatMs / 4) : Math.max(220, chart.beatMs / 2);
      const ends = [-Infinity, -Infinity, -Infinity, -Infinity];
      for (const n of chart.notes) {
        assert.ok(n.timeMs >= ends[n.lane] + gap - 1, `${t.id}:${d} note ${n.id} stacked in lane ${n.lane}`);
        ends[n.lane] = Math.max(ends[n.lane], n.endTimeMs);
      }
      assert.ok(chart.notes.every((n, i) => i === 0 || chart.notes[i - 1].timeMs < n.timeMs || (chart.notes[i - 1].timeMs === n.timeMs && chart.notes[i - 1].lane < n.lane)));
    }
  }
});

test('fever at 148 BPM cuts three close off-beat notes to two', () => {
  const chart = C.buildTrackChart('midnight_encore', 'fever');
  const step = chart.beatMs / 4;
  const times = [...new Set(chart.notes.map((n) => n.timeMs))];
  for (let i = 2; i < times.length; i += 1) {
    const close = times[i] - times[i - 1] <= 1.15 * step + 1 && times[i - 1] - times[i - 2] <= 1.15 * step + 1;
    const offBeat = Math.round((times[i] - 1800) / step) % 4 !== 0;
    assert.ok(!(close && offBeat), `three close notes ending off the beat at ${times[i]}`);
  }
  const slow = C.buildTrackChart('vinyl_morning', 'fever');
  const byTime = new Map();
  for (const n of slow.notes) byTime.set(n.timeMs, [...(byTime.get(n.timeMs) || []), n.lane]);
  const doubled = [...byTime.values()].filter((lanes) => lanes.length > 1);
  assert.ok(doubled.length >= 4);
  assert.ok(doubled.every((lanes) => lanes.length === 2 && lanes[0] !== lanes[1]), 'a double never stacks');
  assert.ok(doubled.some(([a, b]) => (a + 2) % 4 === b), 'a free lane two to the right takes the double');
});

test('the 24 charts equal their goldens', () => {
  const all = {};
  for (const t of C.RHYTHM_TRACKS) for (const d of C.RHYTHM_DIFFICULTY_IDS) all[C.makeChartKey(t.id, d)] = compact(C.buildTrackChart(t.id, d));
  if ((process.env.PAWVELLA_UPDATE_GOLDENS || '').split(',').includes('rhythm-charts') || !existsSync(GOLDEN)) {
    writeFileSync(GOLDEN, `${JSON.stringify(all, null, 0).replace(/\],\[/g, '],\n[')}\n`);
  }
  const golden = JSON.parse(readFileSync(GOLDEN, 'utf8'));
  assert.deepEqual(Object.keys(golden), Object.keys(all));
  for (const key of Object.keys(all)) assert.deepEqual(all[key], golden[key], key);
});

test('catalogue look-ups and ranks', () => {
  const cases = [
    [C.getTrackById('nope'), null], [C.getDifficultyById('hard').id, 'chill'], [C.getStageThemeById('x').id, 'vinyl_club'],
    [C.parseChartKey('vinyl_morning:groove').difficulty, 'groove'], [C.parseChartKey('vinyl_morning:groove:x'), null],
    [C.parseChartKey('nope:chill'), null], [C.compareRanks('S+', 'C'), 4], [C.compareRanks('Z', 'C'), -1],
    [C.pickHigherRank('A', 'A'), 'A'], [C.pickHigherRank('Z', 'B'), 'B'], [C.pickHigherRank('Z', 'Y'), 'C'],
    [C.evaluateRank({ accuracy: 99.3, misses: 0, totalNotes: 100 }), 'S+'], [C.evaluateRank({ accuracy: 98.5, misses: 1, totalNotes: 100 }), 'S'],
    [C.evaluateRank({ accuracy: 100, misses: 0, totalNotes: 0 }), 'S'], [C.evaluateRank({ accuracy: 67.9 }), 'C'],
    [C.getSynthProfileSwing('jazz'), 0.08], [C.getSynthProfileSwing('toString'), 0],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});
