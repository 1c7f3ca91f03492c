// The rhythm record on the page side: sanitising, preferences, the merge against the shared progress
// cases, read-outs, and the booking of runs with daily stars, first-time bonuses and achievements.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as S from '../../../../frontend-dist/src/engine/rhythmStore.js';
import * as A from '../../../../frontend-dist/src/engine/rhythmAchievements.js';

const fixtures = JSON.parse(readFileSync(new URL('../../../fixtures/progress/rhythm.json', import.meta.url), 'utf8')).cases;
const KEYS = Object.keys(S.createDefaultRhythmState());
const NOW = new Date(2025, 3, 2, 12, 0).getTime();
const TODAY = '2025-04-02';
const reconcile = (c) => S.reconcileRhythmStates(c.args.local, c.args.cloud, { preserveLocalAudioOffset: c.args.local !== undefined });
const renameCharts = (side, names) => ({
  ...side, chartRecords: Object.fromEntries(Object.entries(side.chartRecords || {}).map(([k, v]) => [k.replace(/^[a-z0-9]+(?=:)/, (t) => names[t]), v])),
});

const PAGE_CHECKS = {
  'no local copy: the cloud record is normalised and its audio offset cleared': (out, c) => {
    assert.deepEqual(out.chartRecords['vinyl_morning:chill'], c.expect.chartRecords['vinyl_morning:chill']);
    assert.equal(out.lastTrackId, 'vinyl_morning', 'an untrimmed id is not a track: the default');
    assert.deepEqual([out.keybinds, out.scrollSpeedMult, out.hitSfxEnabled], [c.expect.keybinds, 0.8, true]);
    assert.equal(out.audioOffsetMs, 100, 'the page answers the sanitised cloud record');
  },
  'cloud newer: ranks, best times and flags merge; the local audio offset stays': (out, c) => {
    assert.equal(out.audioOffsetMs, -10, 'halves round upward on the page');
    assert.equal(out.version, 1);
    const names = { a1: 'vinyl_morning', a2: 'pixel_arcade', a3: 'neon_alley' };
    const named = S.reconcileRhythmStates(renameCharts(c.args.local, names), renameCharts(c.args.cloud, names), { preserveLocalAudioOffset: true });
    for (const [k, track] of Object.entries(names)) {
      assert.deepEqual(named.chartRecords[`${track}:chill`], { ...c.expect.chartRecords[`${k}:chill`], trackId: track }, k);
    }
    for (const key of ['lastDifficulty', 'noteStyle', 'keybinds', 'scrollSpeedMult', 'hitSfxEnabled', 'totalPlays']) {
      assert.deepEqual(out[key], c.expect[key], key);
    }
  },
  'tie: the non-default key set, the smaller text choices, OR of hit sounds, the larger speed': (out, c) => {
    for (const key of ['keybinds', 'hitSfxEnabled', 'scrollSpeedMult', 'noteStyle', 'audioOffsetMs']) assert.deepEqual(out[key], c.expect[key], key);
    assert.deepEqual([out.lastTrackId, out.equippedTitleId], ['vinyl_morning', null], 'not catalogue ids');
  },
  'four cleared tracks and six S charts unlock both stages': (out, c) => {
    const names = { t1: 'vinyl_morning', t2: 'pixel_arcade', t3: 'neon_alley', t4: 'mocha_jazz' };
    const named = S.reconcileRhythmStates(renameCharts(c.args.local, names), c.args.cloud, { preserveLocalAudioOffset: true });
    assert.deepEqual(named.unlockedStageIds, c.expect.unlockedStageIds);
    assert.equal(named.selectedStageId, 'vinyl_club', 'neither side had unlocked its choice');
    assert.deepEqual(out.unlockedStageIds, ['vinyl_club']);
  },
  'seventy chart keys: the sixty-four smallest are kept': (out) => assert.deepEqual(out.chartRecords, {}),
};

test('the shared progress cases, as the page rule answers them', () => {
  const pageCases = fixtures.filter((c) => c.pageRule);
  assert.ok(pageCases.length >= 8);
  for (const c of pageCases) {
    const out = reconcile(c);
    assert.deepEqual(Object.keys(out), KEYS, `${c.name}: the 23 keys in order`);
    if (c.pageRule === 'same') {
      assert.deepEqual(out, c.expect, c.name);
      continue;
    }
    const check = PAGE_CHECKS[c.name];
    assert.ok(check, `no page check for "${c.name}"`);
    check(out, c);
  }
});

test('sanitising: keybinds, offsets, speeds, chart records and lists', () => {
  const keybinds = [
    [['KeyA', 'KeyS', 'KeyK', 'KeyL'], true], [['KeyA', 'KeyM', 'KeyK', 'KeyL'], false], [['KeyA', 'KeyA', 'KeyK', 'KeyL'], false],
    [['Digit1', 'Numpad2', 'Semicolon', 'ArrowUp'], true], [['KeyA', 'KeyS', 'KeyK'], false], [['keya', 'KeyS', 'KeyK', 'KeyL'], false],
  ];
  for (const [keys, ok] of keybinds) assert.deepEqual(S.sanitizeKeybinds(keys), ok ? keys : ['KeyD', 'KeyF', 'KeyJ', 'KeyK'], keys.join());
  const offsets = [[7, 5], [8, 10], [300, 250], [-251, -250], [-2, 0], ['20', 0], [NaN, 0]];
  for (const [v, want] of offsets) assert.equal(Object.is(S.sanitizeRhythmState({ audioOffsetMs: v }).audioOffsetMs, want), true, `offset ${v}`);
  const speeds = [[0.9, 0.8], [1.1, 1], [5, 2], [1.375, 1.25], ['1.5', 1]];
  for (const [v, want] of speeds) assert.equal(S.sanitizeRhythmState({ scrollSpeedMult: v }).scrollSpeedMult, want, `speed ${v}`);
  const s = S.sanitizeRhythmState({
    chartRecords: JSON.parse('{"__proto__": {"clears": 1}, "vinyl_morning:chill": {"ap": true, "bestAccuracy": 99.96, "bestRank": "SS"}, "vinyl_morning": {}, "nope:chill": {}}'),
    unlockedStageIds: ['cyber_neon', 'moon', 'cyber_neon'], selectedStageId: 'sunny_rooftop', speciesPlayed: ['dog', 'frog', 'frog'],
    unlockedAchievements: ['rhy_first_ap', 'x'], equippedTitleId: 'rtitle_fc', totalPlays: '4', dailyStarsEarned: 9,
  });
  assert.deepEqual(Object.keys(s.chartRecords), ['vinyl_morning:chill']);
  const r = s.chartRecords['vinyl_morning:chill'];
  assert.deepEqual([r.fc, r.firstFcClaimed, r.firstApClaimed, r.bestAccuracy, r.bestRank, r.clears], [true, true, true, 100, 'C', 0]);
  assert.deepEqual([s.unlockedStageIds, s.selectedStageId, s.speciesPlayed], [['vinyl_club', 'cyber_neon'], 'vinyl_club', ['frog']]);
  assert.deepEqual([s.unlockedAchievements, s.equippedTitleId, s.totalPlays, s.dailyStarsEarned], [['rhy_first_ap'], 'rtitle_fc', 4, 0]);
});

test('preferences: valid keys only, and the offset saved without moving updatedAt', () => {
  const base = S.sanitizeRhythmState({ updatedAt: 500 });
  const p = S.updateRhythmPreferences(base, { lastTrackId: 'midnight_encore', selectedStageId: 'cyber_neon', keybinds: ['KeyB'], noteStyle: 'dots', equippedTitleId: 'nope' }, 900);
  assert.deepEqual([p.lastTrackId, p.selectedStageId, p.keybinds, p.noteStyle, p.equippedTitleId, p.updatedAt],
    ['midnight_encore', 'vinyl_club', ['KeyD', 'KeyF', 'KeyJ', 'KeyK'], 'auto', null, 900]);
  const quiet = S.updateRhythmPreferences(p, { audioOffsetMs: 12.6 }, { preserveUpdatedAt: true });
  assert.deepEqual([quiet.audioOffsetMs, quiet.updatedAt], [15, 900]);
  assert.equal(S.updateRhythmPreferences(p, { hitSfxEnabled: false }, 100).updatedAt, 900, 'time never goes back');
});

test('merging keeps the local offset only when asked, the later daily date and best times', () => {
  const local = { updatedAt: 1, audioOffsetMs: 20, dailyStarDate: '2025-04-01', dailyStarsEarned: 50, chartRecords: { 'vinyl_morning:chill': { bestScore: 900, bestAt: 10 } } };
  const cloud = { updatedAt: 2, audioOffsetMs: -30, dailyStarDate: '2025-04-02', dailyStarsEarned: 3, chartRecords: { 'vinyl_morning:chill': { bestScore: 1200, bestAt: 5 } } };
  assert.equal(S.reconcileRhythmStates(local, cloud, { preserveLocalAudioOffset: true }).audioOffsetMs, 20);
  const out = S.reconcileRhythmStates(local, cloud);
  assert.deepEqual([out.audioOffsetMs, out.dailyStarDate, out.dailyStarsEarned, out.chartRecords['vinyl_morning:chill'].bestAt], [-30, TODAY, 3, 5]);
  const equal = S.reconcileRhythmStates({ chartRecords: { 'vinyl_morning:chill': { bestScore: 9, bestAt: 10 } } }, { chartRecords: { 'vinyl_morning:chill': { bestScore: 9, bestAt: 40 } } });
  assert.equal(equal.chartRecords['vinyl_morning:chill'].bestAt, 40);
  const own = ['Semicolon', 'Quote', 'Comma', 'Period'];
  assert.deepEqual(S.reconcileRhythmStates({ keybinds: own }, {}).keybinds, own, 'a tie keeps the side that is not the default');
  assert.deepEqual(S.reconcileRhythmStates({}, { keybinds: own }).keybinds, own);
  assert.deepEqual(S.reconcileRhythmStates({ totalPlays: 1 }, {}).unlockedAchievements, ['rhy_first_stage'], 're-evaluated, no stars');
});

const summary = (extra) => ({
  trackId: 'pixel_arcade', difficulty: 'groove', autoplay: false, speedRate: 1, cleared: true, rank: 'A', score: 5000, accuracy: 85.27,
  maxCombo: 20, totalNotes: 100, perfect: 60, great: 20, good: 10, miss: 10, isFullCombo: false, isAllPerfect: false, feverTriggerCount: 0,
  notesHit: 90, ...extra,
});

test('the first run: 8 daily stars, 4 first-clear and two achievements make 25', () => {
  const out = S.recordRhythmResult(null, summary(), { species: 'frog', now: NOW });
  assert.deepEqual([out.dailyStarsAwarded, out.bonusStarsAwarded, out.achievementStarsAwarded, out.starsAwarded], [8, 4, 13, 25]);
  assert.deepEqual(out.newlyUnlockedAchievements.map((a) => a.id), ['rhy_first_stage', 'rhy_first_a_rank']);
  assert.deepEqual([out.state.dailyStarsEarned, out.state.dailyStarDate, out.state.totalStarsFromRhythm, out.state.speciesPlayed], [8, TODAY, 25, ['frog']]);
  const rec = out.state.chartRecords['pixel_arcade:groove'];
  assert.deepEqual([rec.clears, rec.bestRank, rec.bestAccuracy, rec.bestAt, out.newBestScore, out.newBestRank], [1, 'A', 85.3, NOW, true, true]);
  const s = S.recordRhythmResult(out.state, summary({ rank: 'S' }), { now: NOW + 1 });
  assert.deepEqual([s.bonusStarsAwarded, s.newBestRank, s.state.chartRecords['pixel_arcade:groove'].bestRank], [6, true, 'S']);
  const a = S.recordRhythmResult(s.state, summary({ rank: 'A', score: 9000 }), { now: NOW + 2 });
  assert.deepEqual([a.newBestRank, a.newBestScore, a.state.chartRecords['pixel_arcade:groove'].bestRank], [false, true, 'S']);
});

test('daily cap, failed runs, autoplay and an all-perfect first clear', () => {
  const capped = S.recordRhythmResult({ dailyStarDate: TODAY, dailyStarsEarned: 55 }, summary({ difficulty: 'fever', rank: 'S' }), { now: NOW });
  assert.equal(capped.dailyStarsAwarded, 5);
  const next = S.recordRhythmResult(capped.state, summary({ trackId: 'neon_alley' }), { now: NOW });
  assert.deepEqual([next.dailyStarsAwarded, next.bonusStarsAwarded], [0, 4]);
  const midnight = S.recordRhythmResult({ dailyStarDate: '2025-04-01', dailyStarsEarned: 60 }, summary(), { now: NOW });
  assert.equal(midnight.dailyStarsAwarded, 8, 'a new day starts from 0');
  const failed = S.recordRhythmResult(null, summary({ cleared: false, maxCombo: 31, feverTriggerCount: 1 }), { now: NOW });
  assert.deepEqual([failed.state.chartRecords, failed.dailyStarsAwarded, failed.state.totalPlays, failed.achievementStarsAwarded], [{}, 0, 1, 5 + 6 + 6]);
  const auto = S.recordRhythmResult({ updatedAt: 9 }, summary({ autoplay: true }), { now: NOW });
  const want = { ...S.createDefaultRhythmState(), lastTrackId: 'pixel_arcade', lastDifficulty: 'groove', updatedAt: NOW };
  assert.deepEqual([auto.state, auto.starsAwarded], [want, 0]);
  const ap = S.recordRhythmResult(null, summary({ rank: 'S+', isFullCombo: true, isAllPerfect: true, difficulty: 'chill' }), { now: NOW });
  assert.equal(ap.bonusStarsAwarded, 30);
  assert.equal(ap.dailyStarsAwarded, 4 + 3);
  assert.equal(S.recordRhythmResult(null, summary({ trackId: 'nope' }), { now: NOW }).starsAwarded, 0);
});

test('unlocks: tracks by their rules, stage and shop milestones, midnight S only above chill', () => {
  const cleared = (ids, extra = {}) => Object.fromEntries(ids.map((id) => [`${id}:chill`, { clears: 1, ...extra }]));
  const two = S.getTrackUnlockMap({ chartRecords: cleared(['vinyl_morning', 'pixel_arcade']) });
  assert.deepEqual([two.mocha_jazz, two.rooftop_breeze, two.midnight_encore], [true, false, false]);
  const firstSix = ['vinyl_morning', 'pixel_arcade', 'neon_alley', 'mocha_jazz', 'rooftop_breeze', 'disco_paws'];
  const many = { chartRecords: { ...cleared(firstSix, { bestRank: 'A' }), 'vinyl_morning:fever': { clears: 1 } } };
  assert.deepEqual([S.getTrackUnlockMap(many).starlight_synth, S.getTrackUnlockMap(many).midnight_encore], [true, false]);
  assert.equal(S.getTrackUnlockMap({ chartRecords: cleared([...firstSix, 'starlight_synth']) }).midnight_encore, true);
  const chillS = A.computeRhythmMetrics({ chartRecords: { 'midnight_encore:chill': { clears: 1, bestRank: 'S' } } });
  const grooveS = A.computeRhythmMetrics({ chartRecords: { 'midnight_encore:groove': { clears: 1, bestRank: 'S+' } } });
  assert.deepEqual([chillS.midnightHighS, grooveS.midnightHighS], [false, true]);
  const ev = A.evaluateRhythmAchievementsAndMilestones({ chartRecords: cleared(firstSix, { bestRank: 'S', fc: true }) }, { unlockedIds: ['kb_rhythm_vinyl'] });
  assert.deepEqual(ev.qualifiedShopRewardIds, ['bubble_rhythm_beat', 'kb_rhythm_vinyl', 'rhythm_beat_wings']);
  assert.deepEqual(ev.newlyUnlockedShopMilestones.map((m) => m.rewardId), ['bubble_rhythm_beat', 'rhythm_beat_wings']);
  assert.deepEqual(ev.unlockedStageIds, ['vinyl_club', 'sunny_rooftop', 'cyber_neon']);
  assert.deepEqual(A.RHYTHM_SHOP_MILESTONES.map((m) => m.progress(ev.metrics)), [4, 6, 6, 8]);
  const sum = S.getRhythmProgressSummary({ chartRecords: cleared(['vinyl_morning'], { fc: true }) });
  assert.deepEqual([sum.label, sum.pct], ['1/8曲 · 1全连', 13]);
  assert.equal(S.getRhythmProgressSummary(null).label, '8首像素曲 · 4轨起舞');
  assert.deepEqual(S.getDailyRhythmStarProgress({ dailyStarDate: TODAY, dailyStarsEarned: 58 }, NOW), { date: TODAY, earned: 58, cap: 60, remaining: 2 });
});
