// Leaderboard payloads built from the games' progress records, the board catalogue, and the texts the
// board view shows for a row.
import { getOwnedGiantSpecimensCount } from './fishingAchievements.js?v=1';
import { RHYTHM_DIFFICULTIES, RHYTHM_TRACKS, getTrackById, isValidDifficultyId } from './rhythmCatalog.js?v=1';

const SPECIES_IDS = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const MAX_ENTRIES = 30;

const board = (id, label, hint) => Object.freeze({ id, label, hint });
const LEADERBOARD_GAMES = Object.freeze({
  fishing: Object.freeze({ title: '摸鱼钓鱼排行', boards: Object.freeze([
    board('collection', '图鉴收藏', '图鉴×10 + 异色×25 + 巨无霸×20'),
    board('manual_catches', '手动渔获', '仅统计手动提竿（不含挂机）'),
  ]) }),
  restaurant: Object.freeze({ title: '烟火小馆排行', boards: Object.freeze([
    board('endless', '无尽夜市', '单局出餐最高单数 · 同单看连击'),
    board('campaign', '主线总分', '20 关累计最高分（周榜按当周闯关累计）'),
  ]) }),
  rhythm: Object.freeze({ title: '喵呜音浪排行', boards: Object.freeze([
    board('chart', '单曲谱面', '按当前曲目与难度排单局最高分'),
    board('overall', '全曲总分', '全部 24 张谱面历史最高分之和'),
  ]) }),
});

const SPECIES_SHORT_LABELS = Object.freeze({
  cat: '小猫', spider: '小蛛', frog: '小蛙', capybara: '豚豚', corgi: '柯基', hamster: '仓鼠', chinchilla: '龙猫', sheep: '小羊',
});

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const objectOf = (v) => (isObject(v) ? v : {});
// A number from a record: missing or non-numeric is 0; rounded down, at least 0.
function whole(value) {
  const n = Number(value);
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
}
const oneDecimal = (n) => Math.round(n * 10) / 10;
const lowerTrim = (v) => (typeof v === 'string' ? v.trim().toLowerCase() : '');

function payloadOf(entries, { petSpecies = 'cat', includeWeekly = false } = {}) {
  if (!entries.length) return null;
  return {
    pet_species: typeof petSpecies === 'string' && petSpecies ? petSpecies : 'cat',
    include_weekly: Boolean(includeWeekly),
    entries: entries.slice(0, MAX_ENTRIES),
  };
}

function buildFishingLeaderboardPayload(record, options = {}) {
  if (!isObject(record)) return null;
  const { titleLabel = '', includeWeekly = false, weeklyDeltaCatches = 0, weeklyDeltaLegendary = 0 } = options;
  const title = String(titleLabel ?? '');
  const normal = Object.keys(objectOf(record.speciesRecords)).length;
  const shiny = Object.keys(objectOf(record.shinyRecords)).length;
  const giant = getOwnedGiantSpecimensCount(record);
  const stats = objectOf(record.stats);
  const manual = whole(stats.manualCatches);
  const legendary = whole(stats.legendaryCatches);
  const entries = [];
  if (normal > 0 || shiny > 0 || giant > 0) {
    entries.push({ game: 'fishing', board: 'collection', score: normal * 10 + shiny * 25 + giant * 20, title_label: title,
      meta: { normalCount: normal, shinyCount: shiny, giantCount: giant, manualCatches: manual } });
  }
  if (manual > 0) {
    entries.push({ game: 'fishing', board: 'manual_catches', score: manual,
      weekly_delta: includeWeekly ? whole(weeklyDeltaCatches) : 0,
      weekly_legendary_delta: includeWeekly ? whole(weeklyDeltaLegendary) : 0,
      title_label: title, meta: { manualCatches: manual, legendaryCatches: legendary } });
  }
  return payloadOf(entries, options);
}

function buildRestaurantLeaderboardPayload(record, options = {}) {
  if (!isObject(record)) return null;
  const { titleLabel = '', includeWeekly = false, endlessRun = null, stageRun = null } = options;
  const title = String(titleLabel ?? '');
  const entries = [];
  const served = whole(record.endlessBestServed);
  if (served > 0) {
    const run = objectOf(endlessRun);
    entries.push({ game: 'restaurant', board: 'endless', score: served, run_score: whole(run.served),
      run_combo: whole(run.maxCombo), title_label: title, meta: { served, maxCombo: whole(record.endlessBestCombo) } });
  }
  let cleared = 0;
  let stars = 0;
  let total = 0;
  for (const stage of Object.values(objectOf(record.stageRecords))) {
    if (!isObject(stage) || whole(stage.clears) <= 0) continue;
    cleared += 1;
    stars += Math.min(3, whole(stage.bestStars));
    total += whole(stage.bestScore);
  }
  if (total > 0) {
    const weekly = includeWeekly && isObject(stageRun);
    entries.push({ game: 'restaurant', board: 'campaign', score: total,
      weekly_delta: weekly ? whole(stageRun.score) : 0, weekly_run_stars: weekly ? Math.min(3, whole(stageRun.stars)) : 0,
      title_label: title, meta: { totalScore: total, totalStars: stars, clearedStages: cleared } });
  }
  return payloadOf(entries, options);
}

function buildRhythmLeaderboardPayload(record, options = {}) {
  if (!isObject(record)) return null;
  const { titleLabel = '', includeWeekly = false, runSummary = null } = options;
  const title = String(titleLabel ?? '');
  const counted = [];
  let total = 0;
  let sPlus = 0;
  let fcCount = 0;
  for (const chart of Object.values(objectOf(record.chartRecords))) {
    if (!isObject(chart) || whole(chart.clears) <= 0 || whole(chart.bestScore) <= 0) continue;
    counted.push(chart);
    total += whole(chart.bestScore);
    if (chart.bestRank === 'S+') sPlus += 1;
    if (chart.fc || chart.ap) fcCount += 1;
  }
  const entries = [];
  const run = isObject(runSummary) && runSummary.autoplay !== true && runSummary.cleared === true ? runSummary : null;
  if (run) {
    const track = getTrackById(run.trackId);
    const accuracy = Number(run.accuracy);
    if (track && isValidDifficultyId(run.difficulty) && whole(run.score) > 0 && accuracy >= 50) {
      entries.push({ game: 'rhythm', board: 'chart', track: track.id, difficulty: run.difficulty, score: whole(run.score),
        title_label: title, meta: { rank: typeof run.rank === 'string' && run.rank ? run.rank : 'C',
          accuracy: oneDecimal(accuracy), maxCombo: whole(run.maxCombo),
          fc: Boolean(run.isFullCombo || run.isAllPerfect), ap: Boolean(run.isAllPerfect) } });
    }
  } else if (!includeWeekly) {
    for (const chart of counted) {
      if (!getTrackById(chart.trackId)) continue;
      const accuracy = Number(chart.bestAccuracy);
      entries.push({ game: 'rhythm', board: 'chart', track: chart.trackId, difficulty: chart.difficulty,
        score: Math.floor(Number(chart.bestScore)), title_label: title,
        meta: { rank: typeof chart.bestRank === 'string' && chart.bestRank ? chart.bestRank : 'C',
          accuracy: Math.max(50, oneDecimal(Number.isFinite(accuracy) ? accuracy : 50)), maxCombo: whole(chart.bestCombo),
          fc: Boolean(chart.fc || chart.ap), ap: Boolean(chart.ap) } });
    }
  }
  if (total > 0) {
    entries.push({ game: 'rhythm', board: 'overall', score: total, title_label: title,
      meta: { totalScore: total, sPlusCount: sPlus, fcCount, clearedCharts: counted.length } });
  }
  return payloadOf(entries, options);
}

function resolveSpeciesFromSkinId(skinId, species = null) {
  const given = lowerTrim(species);
  if (SPECIES_IDS.includes(given)) return given;
  const skin = lowerTrim(skinId);
  if (!skin) return 'cat';
  for (const id of SPECIES_IDS.slice(1)) {
    if (skin === id || skin.startsWith(`${id}_`) || skin.includes(`_${id}`)) return id;
  }
  return 'cat';
}

function getSpeciesShortLabel(species) {
  return SPECIES_SHORT_LABELS[lowerTrim(species)] || SPECIES_SHORT_LABELS.cat;
}

function formatScoreNumber(value) {
  return String(whole(value)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

// Characters that show nothing but change how the text around them reads (control characters, zero-width
// characters and joiners, direction marks, embeddings, overrides and isolates, invisible operators, the
// byte-order mark): other players' texts lose them, are trimmed and cut to `max` characters.
const HIDDEN_MARKS = /[\u0000-\u001f\u007f-\u009f\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u2069\ufeff]/gu;
const BOARD_TEXT_LIMITS = Object.freeze({ displayName: 24, titleLabel: 32, note: 8 });

function cleanBoardText(value, max) {
  if (typeof value !== 'string') return '';
  return Array.from(value.replace(HIDDEN_MARKS, '').trim()).slice(0, max).join('').trim();
}

function rhythmChartSecondary(meta) {
  const rank = cleanBoardText(meta.rank, BOARD_TEXT_LIMITS.note);
  const parts = [rank || 'C'];
  if (meta.accuracy !== null && meta.accuracy !== undefined && meta.accuracy !== '' && Number.isFinite(Number(meta.accuracy))) {
    parts.push(`${Number(meta.accuracy).toFixed(1)}%`);
  }
  if (meta.ap) parts.push('AP');
  else if (meta.fc) parts.push('FC');
  return parts.join(' · ');
}

function formatLeaderboardEntryScore(game, boardId, entry, { period = 'all' } = {}) {
  const e = objectOf(entry);
  const meta = objectOf(e.meta);
  const n = formatScoreNumber(e.score);
  const m = (key) => whole(meta[key]);
  const weekly = period === 'weekly';
  if (game === 'fishing') {
    if (boardId === 'collection') {
      const parts = [`图鉴 ${m('normalCount')}/100`];
      if (m('shinyCount') > 0) parts.push(`异色 ${m('shinyCount')}`);
      if (m('giantCount') > 0) parts.push(`巨无霸 ${m('giantCount')}`);
      return { primary: `${n} 分`, secondary: parts.join(' · ') };
    }
    const legendary = m('legendaryCatches');
    return { primary: `${n} 条`, secondary: legendary > 0 ? `传说 ${legendary} 条` : weekly ? '本周手动提竿' : '累计手动提竿' };
  }
  if (game === 'restaurant') {
    if (boardId === 'endless') {
      return { primary: `${n} 单`, secondary: m('maxCombo') > 0 ? `最高连击 x${m('maxCombo')}` : '无尽夜市' };
    }
    if (weekly) {
      return { primary: `${n} 分`, secondary: m('clearedStages') > 0 ? `本周 ${m('clearedStages')} 局 · ${m('totalStars')}★` : '本周闯关累计' };
    }
    return { primary: `${n} 分`, secondary: `${m('totalStars')}★ · ${m('clearedStages')}/20关` };
  }
  if (game === 'rhythm') {
    if (boardId === 'chart') return { primary: n, secondary: rhythmChartSecondary(meta) };
    const parts = [];
    if (m('sPlusCount') > 0) parts.push(`S+×${m('sPlusCount')}`);
    if (m('fcCount') > 0) parts.push(`FC×${m('fcCount')}`);
    if (!parts.length && m('clearedCharts') > 0) parts.push(`${m('clearedCharts')}谱面`);
    return { primary: n, secondary: parts.length ? parts.join(' · ') : '综合总分' };
  }
  return { primary: n, secondary: '' };
}

function formatWeeklyResetCountdown(resetAt, now = Math.floor(Date.now() / 1000)) {
  const remaining = Math.floor(Number(resetAt)) - Math.floor(Number(now));
  if (!(remaining > 0)) return '每周一 00:00 重置';
  const days = Math.floor(remaining / 86400);
  const hours = Math.floor((remaining % 86400) / 3600);
  const minutes = Math.max(1, Math.floor((remaining % 3600) / 60));
  if (days >= 1) return `${days}天${hours}小时后重置`;
  if (hours >= 1) return `${hours}小时${minutes}分后重置`;
  return `${minutes}分钟后重置`;
}

export {
  BOARD_TEXT_LIMITS, LEADERBOARD_GAMES, RHYTHM_DIFFICULTIES, RHYTHM_TRACKS, SPECIES_SHORT_LABELS, cleanBoardText,
  buildFishingLeaderboardPayload, buildRestaurantLeaderboardPayload, buildRhythmLeaderboardPayload,
  formatLeaderboardEntryScore, formatScoreNumber, formatWeeklyResetCountdown, getSpeciesShortLabel,
  resolveSpeciesFromSkinId,
};
