// Fixed content of the rhythm game (lanes, difficulties, windows, ranks, tracks, stages) and the chart
// generator that turns a track's music patterns into notes.
import vinylMorning from './rhythmTracks/vinylMorning.js?v=1';
import pixelArcade from './rhythmTracks/pixelArcade.js?v=1';
import neonAlley from './rhythmTracks/neonAlley.js?v=1';
import mochaJazz from './rhythmTracks/mochaJazz.js?v=1';
import rooftopBreeze from './rhythmTracks/rooftopBreeze.js?v=1';
import discoPaws from './rhythmTracks/discoPaws.js?v=1';
import starlightSynth from './rhythmTracks/starlightSynth.js?v=1';
import midnightEncore from './rhythmTracks/midnightEncore.js?v=1';

const lane = (index, id, arrow, color, glow, dark) => Object.freeze({ index, id, arrow, color, glow, dark });
const RHYTHM_LANES = Object.freeze([
  lane(0, 'left', '←', '#ff6b6b', '#ff9e9e', '#a83434'),
  lane(1, 'down', '↓', '#f5a623', '#ffd573', '#9e6211'),
  lane(2, 'up', '↑', '#38c996', '#7ef0c4', '#1c7858'),
  lane(3, 'right', '→', '#4da6ff', '#9bd0ff', '#215ea8'),
]);

const difficulty = (id, label, stars, scrollSpeed, baseStarReward) =>
  Object.freeze({ id, label, shortLabel: label, stars, scrollSpeed, baseStarReward });
const RHYTHM_DIFFICULTIES = Object.freeze([
  difficulty('chill', '轻松', 1, 0.88, 4),
  difficulty('groove', '标准', 2, 1.08, 6),
  difficulty('fever', '狂热', 3, 1.32, 9),
]);
const RHYTHM_DIFFICULTY_IDS = Object.freeze(RHYTHM_DIFFICULTIES.map((d) => d.id));

const TIMING_WINDOWS_MS = Object.freeze({ perfect: 65, great: 115, good: 165, holdRelease: 180 });

const judgment = (id, label, short, score, accWeight, feverGain, color) =>
  Object.freeze({ id, label, short, score, accWeight, feverGain, color });
const JUDGMENT_META = Object.freeze({
  perfect: judgment('perfect', 'PERFECT', 'PERF', 300, 1, 6, '#ffd54a'),
  great: judgment('great', 'GREAT', 'GREAT', 200, 0.82, 3.8, '#58e3b3'),
  good: judgment('good', 'GOOD', 'GOOD', 100, 0.55, 1.6, '#6cb8ff'),
  miss: judgment('miss', 'MISS', 'MISS', 0, 0, -8, '#ff6b6b'),
});

const RANK_ORDER = Object.freeze(['C', 'B', 'A', 'S', 'S+']);
const rank = (id, title, color, bg, minAcc) => Object.freeze({ id, title, color, bg, minAcc });
const RANK_META = Object.freeze({
  'S+': rank('S+', '神级完美', '#ffd54a', '#4a3510', 97),
  S: rank('S', '音浪大师', '#f59e0b', '#472a0c', 90),
  A: rank('A', '节拍达人', '#38c996', '#123d30', 80),
  B: rank('B', '律动新手', '#4da6ff', '#132d4a', 68),
  C: rank('C', '继续加油', '#c4b8a8', '#322b25', 0),
});

const DAILY_RHYTHM_STAR_CAP = 60;
const FIRST_CLEAR_CHART_BONUS_STARS = 4;
const FIRST_S_CHART_BONUS_STARS = 6;
const FIRST_FC_CHART_BONUS_STARS = 8;
const FIRST_AP_CHART_BONUS_STARS = 12;
const FEVER_MAX = 100;
const FEVER_DURATION_MS = 8000;
const FEVER_SCORE_MULTIPLIER = 1.5;
const LEAD_IN_MS = 1800;
const OUTRO_TAIL_MS = 1400;
const MIN_HOLD_DURATION_MS = 340;

const SYNTH_PROFILE_SWING = Object.freeze({
  lofi: 0.04, chiptune: 0, citypop: 0.02, jazz: 0.08, future: 0, disco: 0.01, synthwave: 0, electro_boss: 0,
});

const unlock = (type, count, label) => Object.freeze({ type, count, label });
const FREE = unlock('free', 0, '初始曲目');
const track = (id, order, name, enName, genre, bpm, bars, synthProfile, accent, vinylColor, unlockRule, music) =>
  Object.freeze({ id, order, name, enName, genre, bpm, bars, synthProfile, accent, vinylColor, unlock: unlockRule, ...music });
const RHYTHM_TRACKS = Object.freeze([
  track('vinyl_morning', 1, '黑胶早安', 'Vinyl Morning', 'Lo-Fi 节拍', 96, 20, 'lofi', '#f2a93b', '#d9822b', FREE, vinylMorning),
  track('pixel_arcade', 2, '街机喵跃', 'Pixel Arcade', '8-Bit 芯片', 118, 24, 'chiptune', '#ff6b6b', '#e04f4f', FREE, pixelArcade),
  track('neon_alley', 3, '夜市霓虹', 'Neon Alley', 'CityPop 律动', 112, 24, 'citypop', '#38c996', '#249c73', FREE, neonAlley),
  track('mocha_jazz', 4, '摩卡爵士', 'Mocha Jazz', '爵士电子', 108, 24, 'jazz', '#d98a5b', '#9c5b34',
    unlock('clearedTracks', 2, '累计通关 2 首曲目解锁'), mochaJazz),
  track('rooftop_breeze', 5, '天台晚风', 'Rooftop Breeze', '清新电音', 126, 28, 'future', '#4da6ff', '#2d7cd6',
    unlock('clearedTracks', 3, '累计通关 3 首曲目解锁'), rooftopBreeze),
  track('disco_paws', 6, '迪斯科猫步', 'Disco Paws', '复古迪斯科', 128, 28, 'disco', '#f576b8', '#d1438f',
    unlock('clearedTracks', 4, '累计通关 4 首曲目解锁'), discoPaws),
  track('starlight_synth', 7, '星光合成器', 'Starlight Synth', '合成波', 136, 32, 'synthwave', '#b47aff', '#7f44d9',
    unlock('rankACharts', 3, '累计 3 张谱面达 A 及以上解锁'), starlightSynth),
  track('midnight_encore', 8, '午夜安可', 'Midnight Encore', '电音 Boss', 148, 36, 'electro_boss', '#ffd54a', '#c99312',
    unlock('clearFirstSeven', 7, '通关前 7 首任意难度解锁'), midnightEncore),
]);

const stage = (id, name, subtitle, accent, defaultUnlocked, unlockHint) =>
  Object.freeze({ id, name, subtitle, accent, defaultUnlocked, unlockHint });
const RHYTHM_STAGES = Object.freeze([
  stage('vinyl_club', '暖夜黑胶', '像素 Livehouse', '#f5a623', true, '默认解锁'),
  stage('sunny_rooftop', '晴空天台', '午后微风舞台', '#4da6ff', false, '累计通关 4 首不同曲目解锁'),
  stage('cyber_neon', '赛博霓虹', '午夜电音舞池', '#c06cff', false, '累计 6 张谱面达到 S 级解锁'),
]);
const DEFAULT_STAGE_ID = 'vinyl_club';

const byId = (list) => new Map(list.map((item) => [item.id, item]));
const TRACKS = byId(RHYTHM_TRACKS);
const DIFFICULTIES = byId(RHYTHM_DIFFICULTIES);
const STAGES = byId(RHYTHM_STAGES);
const lookup = (map, id) => (typeof id === 'string' && map.get(id)) || null;

const getTrackById = (id) => lookup(TRACKS, id);
const isValidTrackId = (id) => getTrackById(id) !== null;
const getDifficultyById = (id) => lookup(DIFFICULTIES, id) || RHYTHM_DIFFICULTIES[0];
const isValidDifficultyId = (id) => lookup(DIFFICULTIES, id) !== null;
const getStageThemeById = (id) => lookup(STAGES, id) || RHYTHM_STAGES[0];
const isValidStageThemeId = (id) => lookup(STAGES, id) !== null;
const makeChartKey = (trackId, difficultyId) => `${trackId}:${difficultyId}`;

function parseChartKey(key) {
  if (typeof key !== 'string') return null;
  const parts = key.split(':');
  if (parts.length !== 2 || !isValidTrackId(parts[0]) || !isValidDifficultyId(parts[1])) return null;
  return { trackId: parts[0], difficulty: parts[1] };
}

const rankPosition = (r) => RANK_ORDER.indexOf(r);
const compareRanks = (a, b) => rankPosition(a) - rankPosition(b);
function pickHigherRank(a, b) {
  const pa = rankPosition(a);
  const pb = rankPosition(b);
  if (pa < 0 && pb < 0) return 'C';
  return pa >= pb ? a : b;
}

function evaluateRank({ accuracy = 0, misses = 0, totalNotes = 0 } = {}) {
  if (totalNotes > 0 && accuracy >= 97 && misses === 0) return 'S+';
  if (accuracy >= 90) return 'S';
  if (accuracy >= 80) return 'A';
  if (accuracy >= 68) return 'B';
  return 'C';
}

const getSynthProfileSwing = (profile) => (Object.hasOwn(SYNTH_PROFILE_SWING, profile) ? SYNTH_PROFILE_SWING[profile] : 0);

// Lane of a note from its pitch p against the last melody pitch q and the last lane.
function chooseLane(p, q, last, seed) {
  if (p <= 0) return (last + 1 + (seed % 3)) % 4;
  if (q === null) return Math.abs(p + seed) % 4;
  const d = p - q;
  if (d >= 5) return last === 0 ? 2 : 3;
  if (d <= -5) return last === 3 ? 1 : 0;
  if (d > 0) return last >= 3 ? 2 : last + 1;
  if (d < 0) return last <= 0 ? 1 : last - 1;
  return [1, 2, 1, 2][last];
}

const GROOVE_OFFBEAT = [
  { below: 126, steps: null },
  { below: 138, steps: [6, 10, 14], bSteps: [2] },
  { below: Infinity, steps: [6, 14], bSteps: [10] },
];

function grooveOffbeatAllowed(bpm, n, section) {
  const rule = GROOVE_OFFBEAT.find((r) => bpm < r.below);
  if (!rule.steps) return true;
  return rule.steps.includes(n) || (section === 'B' && rule.bSteps.includes(n));
}

// Whether step n of bar b places a note and how long it is planned (ms; 0 for a tap). Returns null for no note.
function planStep(ctx, b, n, section, melody) {
  const { diff, bpm, beat, bars } = ctx;
  const a = melody[n];
  const next = n < 15 ? melody[n + 1] : 0;
  const onBeat = n % 4 === 0;
  const even = n % 2 === 0;
  const halfBar = n === 0 || n === 8;
  const kick = ctx.track.drumKick[n] === 1;
  const snare = ctx.track.drumSnare[n] === 1;
  const hat = ctx.track.drumHat[n] === 1;
  if (section === 'intro') {
    if (b === 0) return null;
    if (diff === 'chill' ? !halfBar : !onBeat) return null;
    return { length: 0, pitch: a !== 0 ? a : 64 + (n % 4) * 2, seed: b + n };
  }
  if (section === 'outro') {
    if (!halfBar) return null;
    if (b === bars - 1) return n === 0 ? { length: 1.5 * beat, pitch: a !== 0 ? a : 72, seed: b + n } : null;
    return { length: 0, pitch: a !== 0 ? a : 72, seed: b + n };
  }
  if (diff === 'chill') {
    const ok = (onBeat && (a > 0 || kick || snare)) || (section === 'B' && n === 10 && a > 0);
    return ok ? { length: next === -1 ? 0.75 * beat : 0, pitch: a, seed: 7 * b + n } : null;
  }
  if (diff === 'groove') {
    if (!even) return null;
    const ok = onBeat ? a > 0 || kick || snare
      : grooveOffbeatAllowed(bpm, n, section) && (a > 0 || (section === 'B' && n === 14 && (snare || hat)));
    if (!ok) return null;
    let length = 0;
    if (next === -1) length = 0.75 * beat;
    else if (n === 8 && b % 4 === 3 && section === 'A') length = beat;
    return { length, pitch: a, seed: 11 * b + n };
  }
  const ok = a > 0 || (even && (kick || snare)) || (section === 'B' && n === 14 && hat)
    || ([3, 7, 11, 15].includes(n) && hat && b % 2 === 1) || (bpm < 110 && n === 6 && hat);
  if (!ok) return { skip: true };
  const doubled = section === 'B' && ((n === 0 && b % 2 === 0) || (bpm < 110 && n === 8 && b % 2 === 1));
  return { length: next === -1 ? 0.65 * beat : 0, pitch: a, seed: 13 * b + n, doubled, offBeat: !onBeat };
}

function buildTrackChart(trackId, difficultyId = 'chill') {
  const t = getTrackById(trackId) || RHYTHM_TRACKS[0];
  const d = getDifficultyById(difficultyId);
  const beat = 60000 / t.bpm;
  const step = beat / 4;
  const swing = getSynthProfileSwing(t.synthProfile);
  const holdThreshold = Math.max(0.55 * beat, MIN_HOLD_DURATION_MS);
  const gap = d.id === 'fever' ? Math.max(165, 1.35 * step) : Math.max(220, 2 * step);
  const ctx = { diff: d.id, bpm: t.bpm, beat, bars: t.bars, track: t };
  const laneEnd = [-Infinity, -Infinity, -Infinity, -Infinity];
  const notes = [];
  let lastPitch = 69;
  let lastLane = 0;
  let lastTime = -Infinity;
  let run = 0;

  const place = (time, wanted, length) => {
    let laneIndex = -1;
    for (let k = 0; k < 4; k += 1) {
      const candidate = (wanted + k) % 4;
      if (time >= laneEnd[candidate] + gap) { laneIndex = candidate; break; }
    }
    if (laneIndex < 0) return -1;
    const hold = length >= holdThreshold;
    const timeMs = Math.round(time);
    const durationMs = hold ? Math.round(length) : 0;
    notes.push({ id: notes.length + 1, lane: laneIndex, timeMs, endTimeMs: hold ? Math.round(time + length) : timeMs,
      durationMs, kind: hold ? 'hold' : 'tap', beat: 0 });
    laneEnd[laneIndex] = time + length;
    return laneIndex;
  };

  for (let b = 0; b < t.bars; b += 1) {
    const section = t.arrangement[b % t.arrangement.length];
    const melody = section === 'B' ? t.leadB : t.leadA;
    for (let n = 0; n < 16; n += 1) {
      const S = 16 * b + n;
      const time = LEAD_IN_MS + S * step + (n % 2 === 1 ? swing * step : 0);
      const plan = planStep(ctx, b, n, section, melody);
      if (!plan) continue;
      if (plan.skip) { run = 0; continue; }
      if (d.id === 'fever' && section !== 'intro' && section !== 'outro') {
        if (time - lastTime <= 1.15 * step) {
          run += 1;
          if (t.bpm >= 130 && run >= 2 && plan.offBeat) { run = 0; continue; }
        } else run = 0;
      }
      const wanted = chooseLane(plan.pitch, lastPitch, lastLane, plan.seed);
      const placed = place(time, wanted, plan.length);
      if (placed < 0) continue;
      notes[notes.length - 1].beat = S / 4;
      if (melody[n] > 0) lastPitch = melody[n];
      lastLane = placed;
      lastTime = time;
      if (plan.doubled && plan.length < holdThreshold && place(time, (placed + 2) % 4, 0) >= 0) {
        notes[notes.length - 1].beat = S / 4;
      }
    }
  }
  notes.sort((x, y) => x.timeMs - y.timeMs || x.lane - y.lane);
  const latestEnd = notes.reduce((m, note) => Math.max(m, note.endTimeMs), 0);
  return {
    trackId: t.id, difficulty: d.id, bpm: t.bpm, beatMs: beat, leadInMs: LEAD_IN_MS,
    totalDurationMs: Math.round(Math.max(LEAD_IN_MS + t.bars * 4 * beat, latestEnd + OUTRO_TAIL_MS)),
    scrollSpeed: d.scrollSpeed, notes,
  };
}

export {
  RHYTHM_LANES, RHYTHM_DIFFICULTIES, RHYTHM_DIFFICULTY_IDS, TIMING_WINDOWS_MS, JUDGMENT_META, RANK_ORDER, RANK_META,
  DAILY_RHYTHM_STAR_CAP, FIRST_CLEAR_CHART_BONUS_STARS, FIRST_S_CHART_BONUS_STARS, FIRST_FC_CHART_BONUS_STARS,
  FIRST_AP_CHART_BONUS_STARS, FEVER_MAX, FEVER_DURATION_MS, FEVER_SCORE_MULTIPLIER, LEAD_IN_MS, OUTRO_TAIL_MS,
  MIN_HOLD_DURATION_MS, SYNTH_PROFILE_SWING, RHYTHM_TRACKS, RHYTHM_STAGES, DEFAULT_STAGE_ID,
  getTrackById, isValidTrackId, getDifficultyById, isValidDifficultyId, getStageThemeById, isValidStageThemeId,
  makeChartKey, parseChartKey, compareRanks, pickHigherRank, evaluateRank, getSynthProfileSwing, buildTrackChart,
};
