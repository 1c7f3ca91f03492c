// The rhythm run: judging presses and releases against the chart, holds, combo, FEVER, misses, the summary
// and the timing analysis. Pure: the page feeds it song times and drains its events.
import {
  getTrackById, getDifficultyById, buildTrackChart, TIMING_WINDOWS_MS, JUDGMENT_META, FEVER_MAX, FEVER_DURATION_MS,
  FEVER_SCORE_MULTIPLIER, LEAD_IN_MS, RHYTHM_LANES, evaluateRank, RHYTHM_TRACKS,
} from './rhythmCatalog.js?v=1';

const TIMING_DEADZONE_MS = 15;
const MAX_AUDIO_OFFSET_MS = 250;
const MAX_FRAME_MS = 120;
const LAST_JUDGMENT_MS = 460;
const AUTOPLAY_LOOKAHEAD_MS = 20;
const LANE_POSES = RHYTHM_LANES.map((l) => l.id);

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const four = (v) => [v, v, v, v];

function createRhythmSession({ trackId = 'vinyl_morning', difficulty = 'chill', autoplay = false, speedRate = 1, autoStart = false } = {}) {
  const track = getTrackById(trackId) || RHYTHM_TRACKS[0];
  const difficultyMeta = getDifficultyById(difficulty);
  const chart = buildTrackChart(track.id, difficultyMeta.id);
  const notes = chart.notes.map((n) => ({
    ...n, state: 'pending', judge: null, nextHoldTickMs: n.kind === 'hold' ? n.timeMs + chart.beatMs / 2 : 0, holdTicksScored: 0,
  }));
  return {
    trackId: track.id, track, difficulty: difficultyMeta.id, difficultyMeta, chart,
    autoplay: Boolean(autoplay), speedRate: speedRate === 0.75 ? 0.75 : 1,
    phase: autoStart ? 'playing' : 'ready', songTimeMs: 0, beatPhase: 0, beatIndex: -1, notes,
    totalNotes: notes.length, judgedNotes: 0, counts: { perfect: 0, great: 0, good: 0, miss: 0 }, holdTicksTotal: 0,
    score: 0, combo: 0, maxCombo: 0, accuracy: 100,
    feverGauge: 0, feverActive: false, feverRemainingMs: 0, feverTriggerCount: 0,
    laneDown: four(false), laneFlashMs: four(0), lanePressPulseMs: four(0), laneHitGlowMs: four(0), laneHitGrade: four(null),
    activeHoldNoteByLane: four(null), dancerPose: 'idle', poseTimerMs: 0, lastHitLane: -1,
    timingStats: { fastCount: 0, slowCount: 0, hitDeltasMs: [] }, lastJudgment: null, pendingEvents: [], summary: null,
  };
}

function startRhythmSession(s) {
  if (s.phase !== 'ready' && s.phase !== 'paused') return false;
  s.phase = 'playing';
  return true;
}

function resumeRhythmSession(s) {
  if (s.phase !== 'paused') return false;
  s.phase = 'playing';
  return true;
}

const feverFactor = (s) => (s.feverActive ? FEVER_SCORE_MULTIPLIER : 1);

function recomputeAccuracy(s) {
  const { perfect, great, good, miss } = s.counts;
  const judged = perfect + great + good + miss;
  s.judgedNotes = judged;
  s.accuracy = judged === 0 ? 100 : Math.round(((perfect + great * 0.82 + good * 0.55) / judged) * 1000) / 10;
}

function setPose(s, pose, ms) {
  s.dancerPose = pose;
  s.poseTimerMs = ms;
}

function setLastJudgment(s, grade, lane, deltaMs) {
  s.lastJudgment = { grade, lane, combo: s.combo, deltaMs, timeMs: s.songTimeMs, ageMs: 0 };
}

function applyJudgment(s, grade, lane, deltaMs, holdHead = false) {
  s.counts[grade] += 1;
  if (grade === 'miss') {
    s.combo = 0;
    if (!s.feverActive) s.feverGauge = Math.max(0, s.feverGauge - 8);
    s.laneHitGlowMs[lane] = 180;
    s.laneHitGrade[lane] = 'miss';
    setPose(s, 'miss', 420);
    s.pendingEvents.push({ type: 'miss', lane, deltaMs });
  } else {
    const meta = JUDGMENT_META[grade];
    s.combo += 1;
    s.maxCombo = Math.max(s.maxCombo, s.combo);
    s.score += Math.round(meta.score * (1 + Math.min(s.combo, 50) * 0.01) * feverFactor(s));
    if (!s.feverActive) {
      s.feverGauge = Math.min(FEVER_MAX, s.feverGauge + meta.feverGain);
      if (s.feverGauge >= FEVER_MAX) {
        Object.assign(s, { feverActive: true, feverRemainingMs: FEVER_DURATION_MS, feverTriggerCount: s.feverTriggerCount + 1 });
        s.pendingEvents.push({ type: 'fever_start' });
      }
    }
    s.laneHitGlowMs[lane] = 240;
    s.laneHitGrade[lane] = grade;
    s.lastHitLane = lane;
    setPose(s, holdHead ? `hold_${LANE_POSES[lane]}` : LANE_POSES[lane], holdHead ? 520 : 340);
    const rounded = Math.round(deltaMs);
    s.timingStats.hitDeltasMs.push(rounded);
    if (rounded < -TIMING_DEADZONE_MS) s.timingStats.fastCount += 1;
    else if (rounded > TIMING_DEADZONE_MS) s.timingStats.slowCount += 1;
    s.pendingEvents.push({ type: 'hit', grade, lane, deltaMs, combo: s.combo });
  }
  setLastJudgment(s, grade, lane, deltaMs);
  recomputeAccuracy(s);
}

function classifyTimingDelta(delta) {
  const d = Math.abs(Number(delta));
  if (!Number.isFinite(d)) return null;
  if (d <= TIMING_WINDOWS_MS.perfect) return 'perfect';
  if (d <= TIMING_WINDOWS_MS.great) return 'great';
  if (d <= TIMING_WINDOWS_MS.good) return 'good';
  return null;
}

function handleLanePress(s, lane) {
  if (s.phase !== 'playing' || !(lane >= 0 && lane <= 3)) return null;
  s.laneDown[lane] = true;
  s.laneFlashMs[lane] = 180;
  s.lanePressPulseMs[lane] = 150;
  const t = s.songTimeMs;
  let best = null;
  let bestDistance = Infinity;
  for (const note of s.notes) {
    if (note.lane !== lane || note.state !== 'pending') continue;
    if (note.timeMs - t > TIMING_WINDOWS_MS.good) break;
    const distance = Math.abs(t - note.timeMs);
    if (distance <= TIMING_WINDOWS_MS.good && distance < bestDistance) {
      best = note;
      bestDistance = distance;
    }
  }
  if (!best) {
    if (s.dancerPose === 'idle') setPose(s, LANE_POSES[lane], 150);
    s.pendingEvents.push({ type: 'empty_tap', lane });
    return null;
  }
  const deltaMs = t - best.timeMs;
  const grade = classifyTimingDelta(deltaMs);
  best.judge = grade;
  const hold = best.kind === 'hold';
  if (hold) {
    best.state = 'holding';
    s.activeHoldNoteByLane[lane] = best;
  } else best.state = 'hit';
  applyJudgment(s, grade, lane, deltaMs, hold);
  return { grade, lane, deltaMs, noteId: best.id };
}

function completeHold(s, note, lane, glowMs) {
  note.state = 'hit';
  s.score += Math.round(120 * feverFactor(s));
  s.laneHitGlowMs[lane] = glowMs;
  s.activeHoldNoteByLane[lane] = null;
  s.pendingEvents.push({ type: 'hold_complete', lane });
}

// The release rule: near the end it completes, past 45 % it is soft, earlier it breaks.
function releaseHold(s, note, lane) {
  s.activeHoldNoteByLane[lane] = null;
  const t = s.songTimeMs;
  const remaining = note.endTimeMs - t;
  const fraction = Math.max(0, t - note.timeMs) / note.durationMs;
  if (remaining <= TIMING_WINDOWS_MS.holdRelease || fraction >= 0.78) {
    completeHold(s, note, lane, 200);
    return { completed: true, lane, softRelease: false };
  }
  if (fraction >= 0.45) {
    note.state = 'hit';
    if (note.judge === 'perfect') {
      s.counts.perfect -= 1;
      s.counts.great += 1;
      note.judge = 'great';
      recomputeAccuracy(s);
    }
    s.score += Math.round(60 * feverFactor(s));
    s.laneHitGlowMs[lane] = 170;
    setLastJudgment(s, note.judge || 'great', lane, -Math.round(remaining));
    s.pendingEvents.push({ type: 'hold_complete', lane, softRelease: true });
    return { completed: true, lane, softRelease: true };
  }
  if (note.judge && note.judge !== 'miss') s.counts[note.judge] -= 1;
  s.counts.miss += 1;
  note.state = 'missed';
  note.judge = 'miss';
  s.combo = 0;
  setLastJudgment(s, 'miss', lane, -Math.round(remaining));
  setPose(s, 'miss', 360);
  s.pendingEvents.push({ type: 'miss', lane, deltaMs: -Math.round(remaining) });
  recomputeAccuracy(s);
  return { completed: false, lane };
}

function handleLaneRelease(s, lane) {
  if (!(lane >= 0 && lane <= 3)) return null;
  s.laneDown[lane] = false;
  const note = s.activeHoldNoteByLane[lane];
  if (s.phase !== 'playing' || !note || note.state !== 'holding') return null;
  return releaseHold(s, note, lane);
}

function pauseRhythmSession(s) {
  if (s.phase !== 'playing') return false;
  if (!s.autoplay) {
    for (let lane = 0; lane < 4; lane += 1) {
      const note = s.activeHoldNoteByLane[lane];
      if (note && note.state === 'holding') releaseHold(s, note, lane);
    }
  }
  s.phase = 'paused';
  s.laneDown = four(false);
  s.laneFlashMs = four(0);
  s.lanePressPulseMs = four(0);
  return true;
}

function endFever(s) {
  if (!s.feverActive) return;
  Object.assign(s, { feverActive: false, feverRemainingMs: 0, feverGauge: 0 });
  s.pendingEvents.push({ type: 'fever_end' });
}

function stepTimers(s, dt) {
  for (let lane = 0; lane < 4; lane += 1) {
    s.laneFlashMs[lane] = Math.max(0, s.laneFlashMs[lane] - dt);
    s.lanePressPulseMs[lane] = Math.max(0, s.lanePressPulseMs[lane] - dt);
    if (s.laneHitGlowMs[lane] > 0) {
      s.laneHitGlowMs[lane] = Math.max(0, s.laneHitGlowMs[lane] - dt);
      if (s.laneHitGlowMs[lane] === 0) s.laneHitGrade[lane] = null;
    }
  }
  if (s.lastJudgment) {
    s.lastJudgment.ageMs += dt;
    if (s.lastJudgment.ageMs > LAST_JUDGMENT_MS) s.lastJudgment = null;
  }
  if (s.feverActive) {
    s.feverRemainingMs = Math.max(0, s.feverRemainingMs - dt);
    s.feverGauge = (s.feverRemainingMs / FEVER_DURATION_MS) * 100;
    if (s.feverRemainingMs <= 0) endFever(s);
  }
}

function stepAutoplay(s) {
  const t = s.songTimeMs;
  for (const note of s.notes) {
    if (note.timeMs - t > AUTOPLAY_LOOKAHEAD_MS) break;
    if (note.state === 'pending' && t >= note.timeMs) {
      handleLanePress(s, note.lane);
      if (note.kind === 'tap') s.laneDown[note.lane] = false;
    } else if (note.state === 'holding' && t >= note.endTimeMs) {
      handleLaneRelease(s, note.lane);
    }
  }
}

function stepHolds(s) {
  const t = s.songTimeMs;
  for (let lane = 0; lane < 4; lane += 1) {
    const note = s.activeHoldNoteByLane[lane];
    if (!note || note.state !== 'holding') continue;
    if (!s.laneDown[lane] && !s.autoplay) {
      releaseHold(s, note, lane);
      continue;
    }
    while (note.nextHoldTickMs < note.endTimeMs && t >= note.nextHoldTickMs) {
      s.score += Math.round(60 * feverFactor(s));
      note.holdTicksScored += 1;
      s.holdTicksTotal += 1;
      s.laneHitGlowMs[lane] = 170;
      setPose(s, `hold_${LANE_POSES[lane]}`, 260);
      note.nextHoldTickMs += s.chart.beatMs / 2;
    }
    if (t >= note.endTimeMs) completeHold(s, note, lane, 220);
  }
}

function stepMisses(s) {
  const t = s.songTimeMs;
  for (const note of s.notes) {
    if (note.state !== 'pending') continue;
    if (t - note.timeMs <= TIMING_WINDOWS_MS.good) break;
    note.state = 'missed';
    note.judge = 'miss';
    applyJudgment(s, 'miss', note.lane, t - note.timeMs);
  }
}

function stepRhythmSession(s, songTimeMs, frameMs = 16.67) {
  if (s.phase !== 'playing') return;
  const dt = clamp(Number(frameMs) || 0, 0, MAX_FRAME_MS);
  const given = Number(songTimeMs);
  if (Number.isFinite(given)) s.songTimeMs = Math.max(s.songTimeMs, given);
  const beat = s.chart.beatMs;
  if (s.songTimeMs >= LEAD_IN_MS) {
    const beats = (s.songTimeMs - LEAD_IN_MS) / beat;
    s.beatIndex = Math.floor(beats);
    s.beatPhase = beats - s.beatIndex;
  } else {
    s.beatIndex = -1;
    s.beatPhase = (s.songTimeMs / beat) % 1;
  }
  stepTimers(s, dt);
  if (s.autoplay) stepAutoplay(s);
  stepHolds(s);
  stepMisses(s);
  if (!s.activeHoldNoteByLane.some(Boolean)) {
    s.poseTimerMs = Math.max(0, s.poseTimerMs - dt);
    if (s.poseTimerMs === 0) s.dancerPose = s.feverActive ? 'fever' : 'idle';
  }
  if (s.songTimeMs >= s.chart.totalDurationMs) finishRhythmSession(s);
}

const median = (sorted) => {
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const snapOffset = (v) => clamp(Math.round((Number(v) || 0) / 5) * 5, -MAX_AUDIO_OFFSET_MS, MAX_AUDIO_OFFSET_MS);

function computeRunTimingAnalysis(deltas, currentOffsetMs = 0) {
  const O = snapOffset(currentOffsetMs);
  const kept = (Array.isArray(deltas) ? deltas : []).map(Number).filter((d) => Number.isFinite(d) && Math.abs(d) <= 260);
  if (kept.length === 0) {
    return { sampleCount: 0, fastCount: 0, slowCount: 0, meanDeltaMs: 0, medianDeltaMs: 0, recommendedOffsetMs: O, shouldSuggestCalibration: false };
  }
  const sorted = [...kept].sort((a, b) => a - b);
  const med = Math.round(median(sorted));
  const recommendedOffsetMs = clamp(O - Math.round(med / 5) * 5, -MAX_AUDIO_OFFSET_MS, MAX_AUDIO_OFFSET_MS);
  return {
    sampleCount: kept.length,
    fastCount: kept.filter((d) => d < -TIMING_DEADZONE_MS).length,
    slowCount: kept.filter((d) => d > TIMING_DEADZONE_MS).length,
    meanDeltaMs: Math.round(kept.reduce((a, b) => a + b, 0) / kept.length),
    medianDeltaMs: med,
    recommendedOffsetMs,
    shouldSuggestCalibration: kept.length >= 12 && Math.abs(med) >= 18 && recommendedOffsetMs !== O,
  };
}

function computeCalibrationMedianOffsetMs(deltas) {
  let kept = (Array.isArray(deltas) ? deltas : []).map(Number).filter((d) => Number.isFinite(d) && Math.abs(d) <= 320)
    .sort((a, b) => a - b);
  if (kept.length === 0) return 0;
  if (kept.length >= 5) kept = kept.slice(1, -1);
  return snapOffset(-median(kept)) || 0;
}

function buildSessionSummary(s) {
  const { perfect, great, good, miss } = s.counts;
  const totalNotes = s.totalNotes;
  const isFullCombo = totalNotes > 0 && miss === 0 && perfect + great + good >= totalNotes;
  const analysis = computeRunTimingAnalysis(s.timingStats.hitDeltasMs, 0);
  return {
    trackId: s.trackId, difficulty: s.difficulty, autoplay: s.autoplay, speedRate: s.speedRate,
    cleared: s.phase === 'finished' && s.accuracy >= 50,
    rank: evaluateRank({ accuracy: s.accuracy, misses: miss, totalNotes }), score: s.score, accuracy: s.accuracy,
    maxCombo: s.maxCombo, totalNotes, perfect, great, good, miss, isFullCombo,
    isAllPerfect: isFullCombo && great === 0 && good === 0 && perfect >= totalNotes,
    feverTriggerCount: s.feverTriggerCount, notesHit: perfect + great + good, hitDeltasMs: [...s.timingStats.hitDeltasMs],
    timing: { sampleCount: analysis.sampleCount, fastCount: analysis.fastCount, slowCount: analysis.slowCount,
      meanDeltaMs: analysis.meanDeltaMs, medianDeltaMs: analysis.medianDeltaMs },
  };
}

function finishRhythmSession(s) {
  if (s.phase === 'finished') return s.summary;
  s.phase = 'finished';
  setPose(s, 'victory', 99999);
  s.laneDown = four(false);
  s.activeHoldNoteByLane = four(null);
  endFever(s);
  s.summary = buildSessionSummary(s);
  s.pendingEvents.push({ type: 'finished', summary: s.summary });
  return s.summary;
}

function drainSessionEvents(s) {
  const events = s.pendingEvents;
  s.pendingEvents = [];
  return events;
}

export {
  TIMING_DEADZONE_MS, MAX_AUDIO_OFFSET_MS, createRhythmSession, startRhythmSession, pauseRhythmSession,
  resumeRhythmSession, stepRhythmSession, handleLanePress, handleLaneRelease, finishRhythmSession, buildSessionSummary,
  drainSessionEvents, classifyTimingDelta, computeCalibrationMedianOffsetMs, computeRunTimingAnalysis,
};
