// Rhythm achievements, titles, stage and shop milestones, track unlocks, and the metrics they read.
import { RHYTHM_TRACKS, isValidDifficultyId, isValidTrackId, compareRanks } from './rhythmCatalog.js?v=1';

const ach = (id, name, tier, stars, description, test, titleId = null, titleLabel = null) => Object.freeze({
  id, name, tier, stars, description, test, title: titleId ? Object.freeze({ id: titleId, label: titleLabel, tone: tier }) : null,
});
const RHYTHM_ACHIEVEMENTS = Object.freeze([
  ach('rhy_first_stage', '初次登台', 'common', 5, '完成任意 1 首曲目（非自动演示）', (m) => m.totalPlays >= 1, 'rtitle_debut', '黑胶新人'),
  ach('rhy_combo_30', '踩准节拍', 'common', 6, '单局达成 30 连击', (m) => m.maxComboEver >= 30),
  ach('rhy_first_fever', '点亮聚光灯', 'common', 6, '首次在演出中触发 FEVER 狂热时刻', (m) => m.totalFevers >= 1, 'rtitle_spotlight', '聚光灯主角'),
  ach('rhy_three_tracks', '唱片小藏家', 'common', 8, '累计通关 3 首不同曲目', (m) => m.clearedTracksCount >= 3),
  ach('rhy_first_a_rank', '渐入佳境', 'common', 8, '首次获得 A 及以上评级', (m) => m.rankACharts >= 1, 'rtitle_groovy', '节拍捕手'),
  ach('rhy_notes_500', '指尖热身', 'common', 8, '累计击中 500 个音符', (m) => m.totalNotesHit >= 500),
  ach('rhy_combo_80', '舞步不停', 'rare', 12, '单局达成 80 连击', (m) => m.maxComboEver >= 80, 'rtitle_dancer', '像素舞者'),
  ach('rhy_first_s_rank', '闪耀 S 级', 'rare', 12, '任意谱面获得 S 及以上评级', (m) => m.rankSCharts >= 1, 'rtitle_s_star', '音浪明星'),
  ach('rhy_first_fc', '零失误演出', 'rare', 15, '任意谱面达成首次 FC（全连）', (m) => m.fcCharts >= 1, 'rtitle_fc', '全连新秀'),
  ach('rhy_groove_clear_4', '标准赛场', 'rare', 12, '在「标准」难度通关 4 首不同曲目', (m) => m.grooveClearedTracks >= 4),
  ach('rhy_fever_10', '全场沸腾', 'rare', 12, '累计触发 10 次 FEVER 狂热时刻', (m) => m.totalFevers >= 10, 'rtitle_fever_king', '霓虹派对王'),
  ach('rhy_species_2', '跨物种舞团', 'rare', 10, '使用至少 2 种不同桌面伙伴登台演出', (m) => m.speciesPlayedCount >= 2, 'rtitle_troupe', '跨界编舞师'),
  ach('rhy_all_8_clear', '全碟巡演通关', 'epic', 20, '通关全部 8 首原创曲目（任意难度）', (m) => m.clearedTracksCount >= RHYTHM_TRACKS.length, 'rtitle_tour', '巡演主理人'),
  ach('rhy_fever_diff_clear', '狂热入场券', 'epic', 18, '通关任意 1 首「狂热」难度谱面', (m) => m.feverClearedTracks >= 1, 'rtitle_hardcore', '狂热节拍手'),
  ach('rhy_fc_5', '五连冠演出', 'epic', 25, '累计 5 张谱面达成 FC 全连', (m) => m.fcCharts >= 5, 'rtitle_fc_master', '全连大师'),
  ach('rhy_combo_160', '指尖残影', 'epic', 22, '单局达成 160 连击', (m) => m.maxComboEver >= 160),
  ach('rhy_first_ap', '完美节拍器', 'legendary', 30, '任意谱面达成 AP（100% 全 PERFECT）', (m) => m.apCharts >= 1, 'rtitle_metronome', '完美节拍器'),
  ach('rhy_midnight_s', '午夜安可之星', 'legendary', 36, '「午夜安可」标准或狂热难度获得 S 及以上评级', (m) => m.midnightHighS, 'rtitle_midnight', '午夜安可之星'),
]);

const RHYTHM_STAGE_MILESTONES = Object.freeze([
  Object.freeze({ id: 'sunny_rooftop', name: '晴空天台', description: '累计通关 4 首不同曲目解锁', test: (m) => m.clearedTracksCount >= 4 }),
  Object.freeze({ id: 'cyber_neon', name: '赛博霓虹', description: '累计 6 张谱面达到 S 级解锁', test: (m) => m.rankSCharts >= 6 }),
]);

const shop = (id, rewardId, kind, name, shortDesc, targetCount, test, progress) =>
  Object.freeze({ id, rewardId, kind, name, shortDesc, targetCount, test, progress });
const RHYTHM_SHOP_MILESTONES = Object.freeze([
  shop('milestone_bubble_rhythm_beat', 'bubble_rhythm_beat', 'key_bubble_theme', '节拍霓虹音符气泡',
    '累计 4 张谱面达 A 及以上（或通关全部 8 首曲目）', 4, (m) => m.rankACharts >= 4 || m.clearedTracksCount >= 8, (m) => Math.min(4, m.rankACharts)),
  shop('milestone_kb_rhythm_vinyl', 'kb_rhythm_vinyl', 'keyboard_theme', '像素音浪机械键盘',
    '累计 6 张谱面达 S 级，或累计 3 次 FC 全连', 6, (m) => m.rankSCharts >= 6 || m.fcCharts >= 3,
    (m) => Math.min(6, Math.max(m.rankSCharts, m.fcCharts * 2))),
  shop('milestone_rhythm_neon_visor', 'rhythm_neon_visor', 'accessory', '霓虹律动目镜',
    '通关全部 8 首原创曲目解锁（全物种 3D 脸饰）', 8, (m) => m.clearedTracksCount >= 8, (m) => Math.min(8, m.clearedTracksCount)),
  shop('milestone_rhythm_beat_wings', 'rhythm_beat_wings', 'accessory', '声波音浪光翼',
    '累计 8 张谱面达 S 级或 5 次 FC 全连解锁（全物种 3D 背饰）', 8, (m) => m.rankSCharts >= 8 || m.fcCharts >= 5,
    (m) => Math.min(8, Math.max(m.rankSCharts, Math.round((m.fcCharts / 5) * 8)))),
]);

const count = (v) => {
  const n = Math.floor(Number(v));
  return Number.isFinite(n) && n > 0 ? n : 0;
};

function computeRhythmMetrics(state) {
  const s = state && typeof state === 'object' ? state : {};
  const cleared = new Set();
  const groove = new Set();
  const fever = new Set();
  const m = { clearedCharts: 0, rankACharts: 0, rankSCharts: 0, fcCharts: 0, apCharts: 0, midnightHighS: false };
  const records = s.chartRecords && typeof s.chartRecords === 'object' ? s.chartRecords : {};
  for (const [key, r] of Object.entries(records)) {
    const parts = key.split(':');
    if (parts.length !== 2 || !isValidTrackId(parts[0]) || !isValidDifficultyId(parts[1])) continue;
    if (!r || typeof r !== 'object' || !(Number(r.clears) > 0)) continue;
    const [trackId, difficulty] = parts;
    const rank = typeof r.bestRank === 'string' ? r.bestRank : 'C';
    m.clearedCharts += 1;
    cleared.add(trackId);
    if (difficulty === 'groove') groove.add(trackId);
    if (difficulty === 'fever') fever.add(trackId);
    if (compareRanks(rank, 'A') >= 0) m.rankACharts += 1;
    if (compareRanks(rank, 'S') >= 0) {
      m.rankSCharts += 1;
      if (trackId === 'midnight_encore' && difficulty !== 'chill') m.midnightHighS = true;
    }
    if (r.fc) m.fcCharts += 1;
    if (r.ap) m.apCharts += 1;
  }
  return Object.assign(m, {
    clearedTracks: cleared, clearedTracksCount: cleared.size, grooveClearedTracks: groove.size, feverClearedTracks: fever.size,
    totalPlays: count(s.totalPlays), totalNotesHit: count(s.totalNotesHit), totalPerfects: count(s.totalPerfects),
    totalFevers: count(s.totalFevers), maxComboEver: count(s.maxComboEver),
    speciesPlayedCount: new Set(Array.isArray(s.speciesPlayed) ? s.speciesPlayed : []).size,
  });
}

function isTrackUnlocked(track, { clearedTrackIds = [], rankAChartCount = 0 } = {}) {
  const rule = track && track.unlock;
  const cleared = new Set(clearedTrackIds);
  if (!rule || rule.type === 'free') return true;
  if (rule.type === 'clearedTracks') return cleared.size >= rule.count;
  if (rule.type === 'rankACharts') return rankAChartCount >= rule.count;
  if (rule.type === 'clearFirstSeven') return RHYTHM_TRACKS.slice(0, 7).every((t) => cleared.has(t.id));
  return true;
}

function evaluateRhythmAchievementsAndMilestones(state, shopState) {
  const metrics = computeRhythmMetrics(state);
  const unlockedAchievements = Array.isArray(state && state.unlockedAchievements) ? [...state.unlockedAchievements] : [];
  const newlyUnlockedAchievements = [];
  let bonusStars = 0;
  for (const a of RHYTHM_ACHIEVEMENTS) {
    if (unlockedAchievements.includes(a.id) || !a.test(metrics)) continue;
    unlockedAchievements.push(a.id);
    newlyUnlockedAchievements.push(a);
    bonusStars += a.stars;
  }
  const stages = Array.isArray(state && state.unlockedStageIds) ? [...state.unlockedStageIds] : ['vinyl_club'];
  if (!stages.includes('vinyl_club')) stages.unshift('vinyl_club');
  const newlyUnlockedStages = [];
  for (const ms of RHYTHM_STAGE_MILESTONES) {
    if (!ms.test(metrics) || stages.includes(ms.id)) continue;
    stages.push(ms.id);
    newlyUnlockedStages.push(ms);
  }
  const owned = new Set(Array.isArray(shopState && shopState.unlockedIds) ? shopState.unlockedIds : []);
  const qualified = RHYTHM_SHOP_MILESTONES.filter((ms) => ms.test(metrics));
  return {
    metrics, unlockedAchievements, newlyUnlockedAchievements, bonusStars, unlockedStageIds: stages, newlyUnlockedStages,
    qualifiedShopRewardIds: qualified.map((ms) => ms.rewardId),
    newlyUnlockedShopMilestones: qualified.filter((ms) => !owned.has(ms.rewardId)),
    unlockedTitleIds: RHYTHM_ACHIEVEMENTS.filter((a) => a.title && unlockedAchievements.includes(a.id)).map((a) => a.title.id),
  };
}

const ACH = new Map(RHYTHM_ACHIEVEMENTS.map((a) => [a.id, a]));
const TITLES = new Map(RHYTHM_ACHIEVEMENTS.filter((a) => a.title).map((a) => [a.title.id, { ...a.title, achievementId: a.id }]));
const getRhythmAchievementById = (id) => (typeof id === 'string' && ACH.get(id)) || null;
const getRhythmTitleById = (id) => (typeof id === 'string' && TITLES.get(id)) || null;

export {
  RHYTHM_ACHIEVEMENTS, RHYTHM_STAGE_MILESTONES, RHYTHM_SHOP_MILESTONES, computeRhythmMetrics, isTrackUnlocked,
  evaluateRhythmAchievementsAndMilestones, getRhythmAchievementById, getRhythmTitleById,
};
