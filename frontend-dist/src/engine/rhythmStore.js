// The rhythm progress record on the page side: defaults, sanitising, preferences, the merge of two copies,
// read-outs and the booking of a finished run. Pure; time is passed in.
import { FORBIDDEN_KEYS, getLocalDateKey } from './storeUtils.js?v=1';
import {
  RHYTHM_TRACKS, RANK_ORDER, DAILY_RHYTHM_STAR_CAP, FIRST_CLEAR_CHART_BONUS_STARS, FIRST_S_CHART_BONUS_STARS,
  FIRST_FC_CHART_BONUS_STARS, FIRST_AP_CHART_BONUS_STARS, DEFAULT_STAGE_ID, isValidTrackId, isValidDifficultyId,
  isValidStageThemeId, parseChartKey, makeChartKey, compareRanks, getDifficultyById,
} from './rhythmCatalog.js?v=1';
import {
  RHYTHM_ACHIEVEMENTS, RHYTHM_STAGE_MILESTONES, computeRhythmMetrics, isTrackUnlocked,
  evaluateRhythmAchievementsAndMilestones, getRhythmTitleById,
} from './rhythmAchievements.js?v=1';

const RHYTHM_STATE_VERSION = 1;
const RHYTHM_STORAGE_KEY = 'pawvella_rhythm_v1';
const MAX_STORED_AUDIO_OFFSET_MS = 250;
const DEFAULT_KEYBINDS = Object.freeze(['KeyD', 'KeyF', 'KeyJ', 'KeyK']);
const VALID_NOTE_STYLES = Object.freeze(['auto', 'bars', 'arrows']);
const VALID_SCROLL_SPEED_MULTS = Object.freeze([0.8, 1, 1.25, 1.5, 1.75, 2]);
const RHYTHM_SPECIES = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const PUNCTUATION_KEYS = ['Minus', 'Equal', 'BracketLeft', 'BracketRight', 'Backslash', 'Semicolon', 'Quote', 'Comma',
  'Period', 'Slash', 'Backquote'];
const COUNTER_KEYS = Object.freeze(['totalPlays', 'totalNotesHit', 'totalPerfects', 'totalFevers', 'maxComboEver', 'totalStarsFromRhythm']);
const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;
const ACHIEVEMENT_IDS = new Set(RHYTHM_ACHIEVEMENTS.map((a) => a.id));

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const toCount = (v, fallback = 0) => {
  if (typeof v === 'string' && v.trim() === '') return fallback;
  const n = Math.floor(Number(v));
  return Number.isFinite(n) && n >= 0 ? n : fallback;
};
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

function isValidLaneKey(code) {
  if (typeof code !== 'string') return false;
  if (/^Key[A-Z]$/.test(code)) return code !== 'KeyB' && code !== 'KeyM';
  return /^(Digit|Numpad)[0-9]$/.test(code) || /^Arrow(Left|Down|Up|Right)$/.test(code) || PUNCTUATION_KEYS.includes(code);
}

function sanitizeKeybinds(value) {
  const ok = Array.isArray(value) && value.length === 4 && value.every(isValidLaneKey) && new Set(value).size === 4;
  return ok ? [...value] : [...DEFAULT_KEYBINDS];
}

function sanitizeAudioOffset(value) {
  const n = Number(value);
  if (typeof value !== 'number' || !Number.isFinite(n)) return 0;
  return clamp(Math.round(n / 5) * 5, -MAX_STORED_AUDIO_OFFSET_MS, MAX_STORED_AUDIO_OFFSET_MS) || 0;
}

// The nearest allowed multiplier; on equal distance the smaller one.
function sanitizeScrollSpeed(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 1;
  let best = VALID_SCROLL_SPEED_MULTS[0];
  for (const m of VALID_SCROLL_SPEED_MULTS) if (Math.abs(value - m) < Math.abs(value - best)) best = m;
  return best;
}

const sanitizeNoteStyle = (v) => (VALID_NOTE_STYLES.includes(v) ? v : 'auto');
const sanitizeAccuracy = (v) => {
  const n = typeof v === 'number' || typeof v === 'string' ? Number(v) : NaN;
  return !Number.isFinite(n) || n < 0 ? 0 : Math.min(100, Math.round(n * 10) / 10);
};
const sanitizeRank = (v) => (RANK_ORDER.includes(v) ? v : 'C');

function createDefaultRhythmState() {
  return {
    version: RHYTHM_STATE_VERSION, lastTrackId: 'vinyl_morning', lastDifficulty: 'chill', selectedStageId: DEFAULT_STAGE_ID,
    unlockedStageIds: [DEFAULT_STAGE_ID], keybinds: [...DEFAULT_KEYBINDS], noteStyle: 'auto', audioOffsetMs: 0,
    scrollSpeedMult: 1, hitSfxEnabled: true, chartRecords: {}, unlockedAchievements: [], equippedTitleId: null,
    speciesPlayed: [], totalPlays: 0, totalNotesHit: 0, totalPerfects: 0, totalFevers: 0, maxComboEver: 0,
    totalStarsFromRhythm: 0, dailyStarDate: '', dailyStarsEarned: 0, updatedAt: 0,
  };
}

function sanitizeChartRecord(key, raw) {
  const { trackId, difficulty } = parseChartKey(key);
  const bestScore = toCount(raw.bestScore);
  const clears = Math.max(toCount(raw.clears), bestScore > 0 ? 1 : 0);
  const bestRank = sanitizeRank(raw.bestRank);
  const ap = Boolean(raw.ap);
  const fc = Boolean(raw.fc) || ap;
  return {
    trackId, difficulty, clears, bestRank, bestScore, bestAccuracy: sanitizeAccuracy(raw.bestAccuracy),
    bestCombo: toCount(raw.bestCombo), fc, ap, firstClearClaimed: Boolean(raw.firstClearClaimed) || clears > 0,
    firstSClaimed: Boolean(raw.firstSClaimed) || compareRanks(bestRank, 'S') >= 0,
    firstFcClaimed: Boolean(raw.firstFcClaimed) || fc, firstApClaimed: Boolean(raw.firstApClaimed) || ap,
    bestAt: toCount(raw.bestAt),
  };
}

function uniqueFrom(value, allowed) {
  const out = [];
  for (const v of Array.isArray(value) ? value : []) if (allowed(v) && !out.includes(v)) out.push(v);
  return out;
}

function sanitizeRhythmState(value) {
  if (!isObject(value)) return createDefaultRhythmState();
  const chartRecords = {};
  if (isObject(value.chartRecords)) {
    for (const [key, raw] of Object.entries(value.chartRecords)) {
      if (!FORBIDDEN_KEYS.includes(key) && isObject(raw) && parseChartKey(key)) chartRecords[key] = sanitizeChartRecord(key, raw);
    }
  }
  const stages = [DEFAULT_STAGE_ID, ...uniqueFrom(value.unlockedStageIds, (v) => isValidStageThemeId(v) && v !== DEFAULT_STAGE_ID)];
  const date = typeof value.dailyStarDate === 'string' && DATE_KEY.test(value.dailyStarDate) ? value.dailyStarDate : '';
  const out = {
    version: RHYTHM_STATE_VERSION,
    lastTrackId: isValidTrackId(value.lastTrackId) ? value.lastTrackId : 'vinyl_morning',
    lastDifficulty: isValidDifficultyId(value.lastDifficulty) ? value.lastDifficulty : 'chill',
    selectedStageId: stages.includes(value.selectedStageId) ? value.selectedStageId : DEFAULT_STAGE_ID,
    unlockedStageIds: stages, keybinds: sanitizeKeybinds(value.keybinds), noteStyle: sanitizeNoteStyle(value.noteStyle),
    audioOffsetMs: sanitizeAudioOffset(value.audioOffsetMs), scrollSpeedMult: sanitizeScrollSpeed(value.scrollSpeedMult),
    hitSfxEnabled: value.hitSfxEnabled === undefined ? true : Boolean(value.hitSfxEnabled), chartRecords,
    unlockedAchievements: uniqueFrom(value.unlockedAchievements, (v) => ACHIEVEMENT_IDS.has(v)),
    equippedTitleId: getRhythmTitleById(value.equippedTitleId) ? value.equippedTitleId : null,
    speciesPlayed: uniqueFrom(value.speciesPlayed, (v) => RHYTHM_SPECIES.includes(v)),
  };
  for (const key of COUNTER_KEYS) out[key] = toCount(value[key]);
  out.dailyStarDate = date;
  out.dailyStarsEarned = date ? Math.min(DAILY_RHYTHM_STAR_CAP, toCount(value.dailyStarsEarned)) : 0;
  out.updatedAt = toCount(value.updatedAt);
  return out;
}

function updateRhythmPreferences(state, patch, now = Date.now(), options = {}) {
  const opts = isObject(now) ? now : options || {};
  const time = isObject(now) ? Date.now() : now;
  const s = sanitizeRhythmState(state);
  const p = isObject(patch) ? patch : {};
  const next = { ...s };
  if (isValidTrackId(p.lastTrackId)) next.lastTrackId = p.lastTrackId;
  if (isValidDifficultyId(p.lastDifficulty)) next.lastDifficulty = p.lastDifficulty;
  if (s.unlockedStageIds.includes(p.selectedStageId)) next.selectedStageId = p.selectedStageId;
  if ('keybinds' in p) next.keybinds = sanitizeKeybinds(p.keybinds);
  if ('noteStyle' in p) next.noteStyle = sanitizeNoteStyle(p.noteStyle);
  if ('audioOffsetMs' in p) next.audioOffsetMs = sanitizeAudioOffset(p.audioOffsetMs);
  if ('scrollSpeedMult' in p) next.scrollSpeedMult = sanitizeScrollSpeed(p.scrollSpeedMult);
  if ('hitSfxEnabled' in p) next.hitSfxEnabled = Boolean(p.hitSfxEnabled);
  if (p.equippedTitleId === null || getRhythmTitleById(p.equippedTitleId)) next.equippedTitleId = p.equippedTitleId;
  if (!opts.preserveUpdatedAt) next.updatedAt = Math.max(s.updatedAt, toCount(time));
  return sanitizeRhythmState(next);
}

function pickTied(local, other, fallback) {
  if (local === other) return local;
  if (local === fallback) return other;
  if (other === fallback) return local;
  return local < other ? local : other;
}

function mergeChart(l, c) {
  const bestScore = Math.max(l.bestScore, c.bestScore);
  const clears = Math.max(l.clears, c.clears, bestScore > 0 ? 1 : 0);
  const bestRank = compareRanks(c.bestRank, l.bestRank) > 0 ? c.bestRank : l.bestRank;
  const ap = l.ap || c.ap;
  const fc = l.fc || c.fc || ap;
  return {
    trackId: l.trackId, difficulty: l.difficulty, clears, bestRank, bestScore,
    bestAccuracy: Math.max(l.bestAccuracy, c.bestAccuracy), bestCombo: Math.max(l.bestCombo, c.bestCombo), fc, ap,
    firstClearClaimed: l.firstClearClaimed || c.firstClearClaimed || clears > 0,
    firstSClaimed: l.firstSClaimed || c.firstSClaimed || compareRanks(bestRank, 'S') >= 0,
    firstFcClaimed: l.firstFcClaimed || c.firstFcClaimed || fc, firstApClaimed: l.firstApClaimed || c.firstApClaimed || ap,
    bestAt: l.bestScore > c.bestScore ? l.bestAt : c.bestScore > l.bestScore ? c.bestAt : Math.max(l.bestAt, c.bestAt),
  };
}

function mergeDaily(l, c) {
  if (l.dailyStarDate && c.dailyStarDate) {
    if (l.dailyStarDate === c.dailyStarDate) return [l.dailyStarDate, Math.max(l.dailyStarsEarned, c.dailyStarsEarned)];
    return l.dailyStarDate > c.dailyStarDate ? [l.dailyStarDate, l.dailyStarsEarned] : [c.dailyStarDate, c.dailyStarsEarned];
  }
  if (l.dailyStarDate) return [l.dailyStarDate, l.dailyStarsEarned];
  if (c.dailyStarDate) return [c.dailyStarDate, c.dailyStarsEarned];
  return ['', 0];
}

function tiedKeybinds(l, c) {
  const lt = l.join(',');
  const ct = c.join(',');
  const def = DEFAULT_KEYBINDS.join(',');
  if (lt === ct || ct === def) return l;
  if (lt === def) return c;
  return lt < ct ? l : c;
}

function stageUnlocks(stages, metrics) {
  const out = new Set([DEFAULT_STAGE_ID, ...stages]);
  for (const ms of RHYTHM_STAGE_MILESTONES) if (ms.test(metrics)) out.add(ms.id);
  return [...out].sort();
}

function reconcileRhythmStates(local, other, options = {}) {
  const l = sanitizeRhythmState(local);
  const c = sanitizeRhythmState(other);
  const tied = l.updatedAt === c.updatedAt;
  const newer = l.updatedAt < c.updatedAt ? c : l;
  const chartRecords = { ...l.chartRecords };
  for (const [key, rec] of Object.entries(c.chartRecords)) chartRecords[key] = chartRecords[key] ? mergeChart(chartRecords[key], rec) : mergeChart(rec, rec);
  for (const [key, rec] of Object.entries(chartRecords)) if (!c.chartRecords[key]) chartRecords[key] = mergeChart(rec, rec);
  const stageUnion = [...new Set([...l.unlockedStageIds, ...c.unlockedStageIds])];
  const stage = tied ? pickTied(l.selectedStageId, c.selectedStageId, DEFAULT_STAGE_ID) : newer.selectedStageId;
  const tiedTitle = l.equippedTitleId && c.equippedTitleId
    ? (l.equippedTitleId <= c.equippedTitleId ? l.equippedTitleId : c.equippedTitleId) : l.equippedTitleId || c.equippedTitleId || null;
  let audioOffsetMs;
  if (options && options.preserveLocalAudioOffset) audioOffsetMs = l.audioOffsetMs;
  else audioOffsetMs = tied ? Math.max(l.audioOffsetMs, c.audioOffsetMs) : newer.audioOffsetMs;
  const merged = {
    version: RHYTHM_STATE_VERSION,
    lastTrackId: tied ? pickTied(l.lastTrackId, c.lastTrackId, 'vinyl_morning') : newer.lastTrackId,
    lastDifficulty: tied ? pickTied(l.lastDifficulty, c.lastDifficulty, 'chill') : newer.lastDifficulty,
    selectedStageId: stageUnion.includes(stage) ? stage : DEFAULT_STAGE_ID,
    unlockedStageIds: stageUnion,
    keybinds: tied ? tiedKeybinds(l.keybinds, c.keybinds) : newer.keybinds,
    noteStyle: tied ? pickTied(l.noteStyle, c.noteStyle, 'auto') : newer.noteStyle,
    audioOffsetMs,
    scrollSpeedMult: tied ? Math.max(l.scrollSpeedMult, c.scrollSpeedMult) : newer.scrollSpeedMult,
    hitSfxEnabled: tied ? l.hitSfxEnabled || c.hitSfxEnabled : newer.hitSfxEnabled,
    chartRecords,
    unlockedAchievements: [...new Set([...l.unlockedAchievements, ...c.unlockedAchievements])],
    equippedTitleId: tied ? tiedTitle : newer.equippedTitleId,
    speciesPlayed: [...new Set([...l.speciesPlayed, ...c.speciesPlayed])],
  };
  for (const key of COUNTER_KEYS) merged[key] = Math.max(l[key], c[key]);
  [merged.dailyStarDate, merged.dailyStarsEarned] = mergeDaily(l, c);
  merged.updatedAt = Math.max(l.updatedAt, c.updatedAt);
  const ev = evaluateRhythmAchievementsAndMilestones(merged, null);
  merged.unlockedAchievements = [...ev.unlockedAchievements].sort();
  merged.unlockedStageIds = stageUnlocks(merged.unlockedStageIds, ev.metrics);
  merged.speciesPlayed.sort();
  return merged;
}

function getDailyRhythmStarProgress(state, now = Date.now()) {
  const s = sanitizeRhythmState(state);
  const date = getLocalDateKey(now);
  const earned = s.dailyStarDate === date ? s.dailyStarsEarned : 0;
  return { date, earned, cap: DAILY_RHYTHM_STAR_CAP, remaining: Math.max(0, DAILY_RHYTHM_STAR_CAP - earned) };
}

function getTrackUnlockMap(state) {
  const m = computeRhythmMetrics(sanitizeRhythmState(state));
  const ctx = { clearedTrackIds: [...m.clearedTracks], rankAChartCount: m.rankACharts };
  return Object.fromEntries(RHYTHM_TRACKS.map((t) => [t.id, isTrackUnlocked(t, ctx)]));
}

function getRhythmProgressSummary(state) {
  const s = sanitizeRhythmState(state);
  const m = computeRhythmMetrics(s);
  const total = RHYTHM_TRACKS.length;
  return {
    clearedTracks: m.clearedTracksCount, totalTracks: total, clearedCharts: m.clearedCharts, rankSCharts: m.rankSCharts,
    fcCharts: m.fcCharts, apCharts: m.apCharts, achievementsCount: s.unlockedAchievements.length,
    pct: Math.round((m.clearedTracksCount / total) * 100),
    label: m.clearedTracksCount > 0 ? `${m.clearedTracksCount}/${total}曲 · ${m.fcCharts}全连` : '8首像素曲 · 4轨起舞',
  };
}

const RANK_BONUS = { 'S+': 3, S: 3, A: 2, B: 1, C: 0 };

function emptyResult(state) {
  return {
    state, starsAwarded: 0, dailyStarsAwarded: 0, bonusStarsAwarded: 0, achievementStarsAwarded: 0, newBestScore: false,
    newBestRank: false, newlyUnlockedAchievements: [], newlyUnlockedStages: [], newlyUnlockedShopMilestones: [],
    qualifiedShopRewardIds: [],
  };
}

function bookChart(s, summary, key, now) {
  const old = s.chartRecords[key];
  const fresh = !old;
  const rec = old ? { ...old } : sanitizeChartRecord(key, {});
  const score = toCount(summary.score);
  const rank = sanitizeRank(summary.rank);
  let newBestScore = false;
  let newBestRank = false;
  rec.clears += 1;
  if (score > rec.bestScore) {
    rec.bestScore = score;
    rec.bestAt = now;
    newBestScore = true;
  }
  if (fresh || compareRanks(rank, rec.bestRank) > 0) {
    newBestRank = true;
    rec.bestRank = rank;
  }
  rec.bestAccuracy = Math.max(rec.bestAccuracy, sanitizeAccuracy(summary.accuracy));
  rec.bestCombo = Math.max(rec.bestCombo, toCount(summary.maxCombo));
  if (summary.isFullCombo) rec.fc = true;
  if (summary.isAllPerfect) { rec.ap = true; rec.fc = true; }
  let bonus = 0;
  const claim = (flag, ok, stars) => {
    if (ok && !rec[flag]) { rec[flag] = true; bonus += stars; }
  };
  claim('firstClearClaimed', true, FIRST_CLEAR_CHART_BONUS_STARS);
  claim('firstSClaimed', compareRanks(rec.bestRank, 'S') >= 0, FIRST_S_CHART_BONUS_STARS);
  claim('firstFcClaimed', rec.fc, FIRST_FC_CHART_BONUS_STARS);
  claim('firstApClaimed', rec.ap, FIRST_AP_CHART_BONUS_STARS);
  const today = getLocalDateKey(now);
  const earned = s.dailyStarDate === today ? s.dailyStarsEarned : 0;
  const reward = getDifficultyById(summary.difficulty).baseStarReward + RANK_BONUS[rank];
  const daily = Math.max(0, Math.min(reward, DAILY_RHYTHM_STAR_CAP - earned));
  return {
    state: { ...s, chartRecords: { ...s.chartRecords, [key]: rec }, dailyStarDate: today, dailyStarsEarned: earned + daily },
    bonus, daily, newBestScore, newBestRank,
  };
}

function recordRhythmResult(state, summary, { species = 'cat', shopState = null, now = Date.now() } = {}) {
  let s = sanitizeRhythmState(state);
  const t = toCount(now, Date.now());
  if (!isObject(summary) || !isValidTrackId(summary.trackId) || !isValidDifficultyId(summary.difficulty)) return emptyResult(s);
  s = { ...s, lastTrackId: summary.trackId, lastDifficulty: summary.difficulty };
  if (summary.autoplay) return emptyResult({ ...s, updatedAt: Math.max(s.updatedAt, t) });
  s = {
    ...s, totalPlays: s.totalPlays + 1, totalNotesHit: s.totalNotesHit + toCount(summary.notesHit),
    totalPerfects: s.totalPerfects + toCount(summary.perfect), totalFevers: s.totalFevers + toCount(summary.feverTriggerCount),
    maxComboEver: Math.max(s.maxComboEver, toCount(summary.maxCombo)),
    speciesPlayed: RHYTHM_SPECIES.includes(species) && !s.speciesPlayed.includes(species) ? [...s.speciesPlayed, species] : s.speciesPlayed,
  };
  let booked = { bonus: 0, daily: 0, newBestScore: false, newBestRank: false };
  if (summary.cleared) {
    booked = bookChart(s, summary, makeChartKey(summary.trackId, summary.difficulty), t);
    s = booked.state;
  }
  const ev = evaluateRhythmAchievementsAndMilestones(s, shopState);
  const starsAwarded = booked.daily + booked.bonus + ev.bonusStars;
  s = {
    ...s, unlockedAchievements: ev.unlockedAchievements, unlockedStageIds: ev.unlockedStageIds,
    totalStarsFromRhythm: s.totalStarsFromRhythm + starsAwarded, updatedAt: Math.max(s.updatedAt, t),
  };
  return {
    state: s, starsAwarded, dailyStarsAwarded: booked.daily, bonusStarsAwarded: booked.bonus,
    achievementStarsAwarded: ev.bonusStars, newBestScore: booked.newBestScore, newBestRank: booked.newBestRank,
    newlyUnlockedAchievements: ev.newlyUnlockedAchievements, newlyUnlockedStages: ev.newlyUnlockedStages,
    newlyUnlockedShopMilestones: ev.newlyUnlockedShopMilestones, qualifiedShopRewardIds: ev.qualifiedShopRewardIds,
  };
}

export {
  RHYTHM_STATE_VERSION, RHYTHM_STORAGE_KEY, MAX_STORED_AUDIO_OFFSET_MS, DEFAULT_KEYBINDS, VALID_NOTE_STYLES,
  VALID_SCROLL_SPEED_MULTS, RHYTHM_SPECIES, isValidLaneKey, sanitizeKeybinds,
  createDefaultRhythmState, sanitizeRhythmState, updateRhythmPreferences, reconcileRhythmStates,
  getDailyRhythmStarProgress, getTrackUnlockMap, getRhythmProgressSummary, recordRhythmResult,
};
