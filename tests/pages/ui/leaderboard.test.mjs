// The leaderboard's page half: payloads built from the games' records, the board texts, and the client's
// three ways out (the shell's commands, a loopback API, sample boards) with its throttle and back-fill.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';

import {
  buildFishingLeaderboardPayload, buildRestaurantLeaderboardPayload, buildRhythmLeaderboardPayload, cleanBoardText, formatLeaderboardEntryScore,
  formatScoreNumber, formatWeeklyResetCountdown, getSpeciesShortLabel, resolveSpeciesFromSkinId, LEADERBOARD_GAMES,
} from '../../../frontend-dist/src/engine/leaderboardProtocol.js';
import { getFishById } from '../../../frontend-dist/src/engine/fishingCatalog.js';

const clientUrl = new URL('../../../frontend-dist/src/ui/leaderboardClient.js', import.meta.url);
let instance = 0;
const loadClient = () => import(`${clientUrl.href}?case=${++instance}`);

const giantKg = (id) => getFishById(id).maxWeightKg;

test('fishing payloads: collection points, hand catches with the weekly deltas, nothing for an empty record', () => {
  assert.equal(buildFishingLeaderboardPayload({}), null);
  assert.equal(buildFishingLeaderboardPayload(null), null);
  assert.equal(buildFishingLeaderboardPayload({ speciesRecords: {}, stats: { idleCatches: 40 } }), null, 'idle catches alone give nothing');

  const three = { speciesRecords: { crucian_carp: { maxWeightKg: 0.1 }, koi: {}, loach: {} }, shinyRecords: { koi: {} } };
  const p = buildFishingLeaderboardPayload(three);
  assert.deepEqual(p, { pet_species: 'cat', include_weekly: false, entries: [{ game: 'fishing', board: 'collection', score: 55, title_label: '',
    meta: { normalCount: 3, shinyCount: 1, giantCount: 0, manualCatches: 0 } }] });

  const record = { speciesRecords: { crucian_carp: { maxWeightKg: giantKg('crucian_carp') } }, stats: { manualCatches: 7.9, legendaryCatches: -2 } };
  const weekly = buildFishingLeaderboardPayload(record, { petSpecies: 'frog', titleLabel: '湖畔', includeWeekly: true,
    weeklyDeltaCatches: 1, weeklyDeltaLegendary: 1 });
  assert.equal(weekly.pet_species, 'frog');
  assert.equal(weekly.include_weekly, true);
  assert.deepEqual(weekly.entries.map((e) => [e.board, e.score, e.title_label]), [['collection', 30, '湖畔'], ['manual_catches', 7, '湖畔']],
    'a giant specimen adds 20 to the species 10');
  assert.deepEqual(weekly.entries[1], { game: 'fishing', board: 'manual_catches', score: 7, weekly_delta: 1, weekly_legendary_delta: 1,
    title_label: '湖畔', meta: { manualCatches: 7, legendaryCatches: 0 } });
  const allTime = buildFishingLeaderboardPayload(record, { weeklyDeltaCatches: 1, weeklyDeltaLegendary: 1 });
  assert.deepEqual([allTime.entries[1].weekly_delta, allTime.entries[1].weekly_legendary_delta], [0, 0], 'deltas only with the weekly boards');
});

test('restaurant payloads: the endless best with the run, the campaign sum over cleared stages, stars capped', () => {
  assert.equal(buildRestaurantLeaderboardPayload('x'), null);
  assert.equal(buildRestaurantLeaderboardPayload({ endlessBestServed: 0, stageRecords: { 1: { clears: 0, bestScore: 900 } } }), null);
  const record = {
    endlessBestServed: 14, endlessBestCombo: 9,
    stageRecords: { 1: { clears: 2, bestStars: 5, bestScore: 1200 }, 2: { clears: 1, bestStars: 2, bestScore: '300.7' }, 3: { clears: 0, bestScore: 999 }, 4: 'bad' },
  };
  const run = buildRestaurantLeaderboardPayload(record, { includeWeekly: true, endlessRun: { served: 6, maxCombo: 4 }, stageRun: { score: 310, stars: 4 } });
  assert.deepEqual(run.entries, [
    { game: 'restaurant', board: 'endless', score: 14, run_score: 6, run_combo: 4, title_label: '', meta: { served: 14, maxCombo: 9 } },
    { game: 'restaurant', board: 'campaign', score: 1500, weekly_delta: 310, weekly_run_stars: 3, title_label: '',
      meta: { totalScore: 1500, totalStars: 5, clearedStages: 2 } },
  ]);
  const backfill = buildRestaurantLeaderboardPayload(record, { stageRun: { score: 310, stars: 2 } });
  assert.deepEqual([backfill.entries[0].run_score, backfill.entries[1].weekly_delta, backfill.entries[1].weekly_run_stars], [0, 0, 0]);
});

test('rhythm payloads: a cleared run gives its chart, the back-fill gives every chart, autoplay and weak runs give none', () => {
  const chart = (trackId, difficulty, extra) => ({ trackId, difficulty, clears: 1, bestScore: 1000, bestRank: 'A', bestAccuracy: 90, bestCombo: 50, ...extra });
  const record = { chartRecords: {
    'vinyl_morning:groove': chart('vinyl_morning', 'groove', { bestScore: 98000.6, bestRank: 'S+', ap: true, bestAccuracy: 99.96 }),
    'pixel_arcade:chill': chart('pixel_arcade', 'chill', { fc: true, bestAccuracy: undefined }),
    'gone_track:chill': chart('gone_track', 'chill'),
    'neon_alley:fever': chart('neon_alley', 'fever', { clears: 0 }),
  } };
  const overall = { game: 'rhythm', board: 'overall', score: 100000, title_label: '', meta: { totalScore: 100000, sPlusCount: 1, fcCount: 2, clearedCharts: 3 } };
  const back = buildRhythmLeaderboardPayload(record);
  assert.deepEqual(back.entries.map((e) => [e.board, e.track, e.score]),
    [['chart', 'vinyl_morning', 98000], ['chart', 'pixel_arcade', 1000], ['overall', undefined, 100000]], 'a chart of an unknown track is left out');
  assert.deepEqual(back.entries[0].meta, { rank: 'S+', accuracy: 100, maxCombo: 50, fc: true, ap: true });
  assert.equal(back.entries[1].meta.accuracy, 50, 'a missing accuracy reads 50');
  assert.deepEqual(back.entries[2], overall);

  const run = { trackId: 'neon_alley', difficulty: 'fever', cleared: true, autoplay: false, score: 5123.9, accuracy: 98.44, rank: 'S', maxCombo: 80,
    isFullCombo: true, isAllPerfect: false };
  assert.deepEqual(buildRhythmLeaderboardPayload(record, { includeWeekly: true, runSummary: run }).entries, [
    { game: 'rhythm', board: 'chart', track: 'neon_alley', difficulty: 'fever', score: 5123, title_label: '',
      meta: { rank: 'S', accuracy: 98.4, maxCombo: 80, fc: true, ap: false } }, overall]);
  for (const [name, summary] of [['accuracy 49.9', { ...run, accuracy: 49.9 }], ['autoplay', { ...run, autoplay: true }],
    ['unknown difficulty', { ...run, difficulty: 'hard' }], ['not cleared', { ...run, cleared: false }]]) {
    const entries = buildRhythmLeaderboardPayload(record, { includeWeekly: true, runSummary: summary }).entries;
    assert.deepEqual(entries.map((e) => e.board), ['overall'], name);
  }
  assert.deepEqual(buildRhythmLeaderboardPayload(record, { runSummary: { ...run, accuracy: 49.9 } }).entries.map((e) => e.board), ['overall'],
    'a weak run gives no back-fill charts either');

  const many = { chartRecords: {} };
  for (let i = 0; i < 40; i += 1) many.chartRecords[`k${i}`] = chart('vinyl_morning', 'chill');
  assert.equal(buildRhythmLeaderboardPayload(many).entries.length, 30, 'at most 30 entries');
});

test('the species sent for a skin', () => {
  const rows = [
    ['corgi_autumn', null, 'corgi'], ['', null, 'cat'], ['  ', undefined, 'cat'], ['spider_red', 'frog', 'frog'], ['liquid_black', ' SHEEP ', 'sheep'],
    ['Winter_Hamster', null, 'hamster'], ['capybara', null, 'capybara'], ['frogger', null, 'cat'], ['liquid_black', 'dragon', 'cat'],
  ];
  for (const [skin, species, want] of rows) assert.equal(resolveSpeciesFromSkinId(skin, species), want, `${skin} / ${species}`);
});

test('score texts of every board and the weekly countdown', () => {
  const rows = [
    ['fishing', 'collection', { score: 1234567, meta: { normalCount: 61, shinyCount: 4, giantCount: 7 } }, 'all', '1,234,567 分', '图鉴 61/100 · 异色 4 · 巨无霸 7'],
    ['fishing', 'collection', { score: 10, meta: { normalCount: 1 } }, 'all', '10 分', '图鉴 1/100'],
    ['fishing', 'manual_catches', { score: 5, meta: { legendaryCatches: 2 } }, 'all', '5 条', '传说 2 条'],
    ['fishing', 'manual_catches', { score: 5, meta: null }, 'weekly', '5 条', '本周手动提竿'],
    ['fishing', 'manual_catches', { score: 5 }, 'all', '5 条', '累计手动提竿'],
    ['restaurant', 'endless', { score: 12, meta: { maxCombo: 9 } }, 'all', '12 单', '最高连击 x9'],
    ['restaurant', 'endless', { score: 12 }, 'all', '12 单', '无尽夜市'],
    ['restaurant', 'campaign', { score: 4200, meta: { totalStars: 31, clearedStages: 12 } }, 'all', '4,200 分', '31★ · 12/20关'],
    ['restaurant', 'campaign', { score: 900, meta: { totalStars: 5, clearedStages: 2 } }, 'weekly', '900 分', '本周 2 局 · 5★'],
    ['restaurant', 'campaign', { score: 0 }, 'weekly', '0 分', '本周闯关累计'],
    ['rhythm', 'chart', { score: 98765, meta: { rank: 'S+', accuracy: 98.44, ap: true, fc: true } }, 'all', '98,765', 'S+ · 98.4% · AP'],
    ['rhythm', 'chart', { score: 1, meta: { rank: '', fc: true } }, 'all', '1', 'C · FC'],
    ['rhythm', 'overall', { score: 3, meta: { sPlusCount: 2, fcCount: 1 } }, 'all', '3', 'S+×2 · FC×1'],
    ['rhythm', 'overall', { score: 3, meta: { clearedCharts: 4 } }, 'all', '3', '4谱面'],
    ['rhythm', 'overall', { score: -3 }, 'all', '0', '综合总分'],
    ['chess', 'x', { score: 'abc' }, 'all', '0', ''],
  ];
  for (const [game, board, entry, period, primary, secondary] of rows) {
    assert.deepEqual(formatLeaderboardEntryScore(game, board, entry, { period }), { primary, secondary }, `${game}/${board} ${JSON.stringify(entry)}`);
  }
  assert.equal(formatScoreNumber(999.9), '999');
  const now = 1_700_000_000;
  for (const [ahead, want] of [[90, '1分钟后重置'], [30, '1分钟后重置'], [3 * 86400 + 5 * 3600, '3天5小时后重置'], [2 * 3600 + 7 * 60 + 5, '2小时7分后重置'],
    [0, '每周一 00:00 重置'], [-50, '每周一 00:00 重置']]) {
    assert.equal(formatWeeklyResetCountdown(now + ahead, now), want, `${ahead} s ahead`);
  }
  assert.deepEqual([getSpeciesShortLabel(' Corgi '), getSpeciesShortLabel('dragon')], ['柯基', '小猫']);
  assert.deepEqual(Object.keys(LEADERBOARD_GAMES), ['fishing', 'restaurant', 'rhythm']);
});

test('other players\' texts lose control, zero-width and direction characters and are cut', () => {
  const rlo = '\u202e';
  const rows = [
    ['bell, escape, returns and NUL', 'a\u0007b\u001b[31mc\r\nd\u0000e', 32, 'ab[31mcde'],
    ['C1 and DEL', 'x\u0085y\u009bz\u007f', 32, 'xyz'],
    ['zero-width and joiners', 'm\u200bi\u200da\u2060\ufeff', 32, 'mia'],
    ['direction overrides and isolates', `${rlo}evil\u202c\u2066ok\u2069\u200f`, 32, 'evilok'],
    ['trimmed after the cleaning', ' \u200b 湖畔 \u0007', 32, '湖畔'],
    ['cut by characters, not bytes', '喵'.repeat(40), 32, '喵'.repeat(32)],
    ['a long note', `${rlo}${'S'.repeat(349)}`, 8, 'SSSSSSSS'],
    ['not a text', 42, 8, ''],
  ];
  for (const [name, input, max, want] of rows) assert.equal(cleanBoardText(input, max), want, name);
  const note = formatLeaderboardEntryScore('rhythm', 'chart', { score: 1, meta: { rank: `${rlo}${'A'.repeat(349)}`, fc: true } });
  assert.equal(note.secondary, 'AAAAAAAA · FC', 'the score note is cleaned and cut');
  assert.equal(formatLeaderboardEntryScore('rhythm', 'chart', { meta: { rank: '\u200b\u0007' } }).secondary, 'C', 'nothing left: the default rank');
});

function fakeStorage() {
  const data = new Map();
  return { data, getItem: (k) => (data.has(k) ? data.get(k) : null), setItem: (k, v) => data.set(k, String(v)) };
}

const payload = { pet_species: 'cat', include_weekly: true, entries: [{ game: 'fishing', board: 'manual_catches', score: 1 }] };
let clock = 0;
beforeEach((t) => {
  clock = 1_000_000;
  t.mock.method(Date, 'now', () => clock);
  globalThis.localStorage = fakeStorage();
});
afterEach(() => {
  delete globalThis.window;
  delete globalThis.location;
  delete globalThis.localStorage;
  delete globalThis.fetch;
});

function inShell(answer) {
  const calls = [];
  globalThis.window = { __PAWVELLA_SHELL__: { invoke: (cmd, args) => { calls.push([cmd, args]); return answer(cmd, args); } } };
  return calls;
}

test('in the shell the client calls the commands: throttled per game, empty payloads skipped, failures swallowed on submit', async () => {
  let reply = Promise.resolve({ ok: true, accepted: 1 });
  const calls = inShell(() => reply);
  const client = await loadClient();
  assert.deepEqual(await client.submitLeaderboard('fishing', { entries: [] }), { ok: false, skipped: 'empty' });
  assert.deepEqual(await client.submitLeaderboard('fishing', null), { ok: false, skipped: 'empty' });
  assert.deepEqual(await client.submitLeaderboard('fishing', payload, { minIntervalMs: 1200 }), { ok: true, accepted: 1 });
  clock += 1000;
  assert.deepEqual(await client.submitLeaderboard('fishing', payload, { minIntervalMs: 1200 }), { ok: false, skipped: 'throttled' });
  assert.deepEqual(await client.submitLeaderboard('rhythm', payload, { minIntervalMs: 1200 }), { ok: true, accepted: 1 }, 'each game throttles alone');
  clock += 250;
  reply = Promise.reject('服务器暂时繁忙');
  assert.deepEqual(await client.submitLeaderboard('fishing', payload, { minIntervalMs: 1200 }), { ok: false, skipped: 'network_error' });
  assert.deepEqual(calls.map(([cmd]) => cmd), ['leaderboard_submit', 'leaderboard_submit', 'leaderboard_submit']);
  assert.deepEqual(calls[0][1], { payload });

  reply = Promise.resolve({ ok: true });
  await client.fetchLeaderboard({ game: 'rhythm', board: 'chart', track: '', difficulty: 'fever' });
  await client.setLeaderboardPrivacy('yes');
  assert.deepEqual(calls.slice(3), [
    ['leaderboard_fetch', { game: 'rhythm', board: 'chart', period: 'all', track: null, difficulty: 'fever', limit: 50 }],
    ['leaderboard_set_privacy', { optOut: true }],
  ]);
  reply = Promise.reject('拉取排行榜失败，请稍后重试');
  await assert.rejects(client.fetchLeaderboard({ game: 'fishing', board: 'collection' }), (e) => e === '拉取排行榜失败，请稍后重试');
});

test('the back-fill reports once per game, unthrottled and without weekly figures, and retries after a signed-out answer', async () => {
  let answer = { ok: false, skipped: 'unauthenticated', accepted: 0 };
  const calls = inShell(() => Promise.resolve(answer));
  const client = await loadClient();
  await client.submitLeaderboard('fishing', payload, { minIntervalMs: 5000 });
  let asked = 0;
  const getPayload = () => { asked += 1; return payload; };
  await client.backfillLeaderboardAllTimeOnce('fishing', getPayload);
  assert.equal(calls.length, 2, 'not throttled right after a submit');
  assert.equal(calls[1][1].payload.include_weekly, false);
  assert.equal(localStorage.getItem(client.BACKFILL_KEY), null, 'a signed-out answer marks nothing');
  answer = { ok: true, accepted: 1 };
  await client.backfillLeaderboardAllTimeOnce('fishing', getPayload);
  assert.deepEqual(JSON.parse(localStorage.getItem(client.BACKFILL_KEY)), { fishing: clock });
  await client.backfillLeaderboardAllTimeOnce('fishing', getPayload);
  assert.equal(asked, 2, 'a game reported once is never asked again');
  await client.backfillLeaderboardAllTimeOnce('rhythm', () => null);
  await client.backfillLeaderboardAllTimeOnce('rhythm', 'not a function');
  assert.equal(calls.length, 3);
  localStorage.setItem(client.BACKFILL_KEY, '{broken');
  await client.backfillLeaderboardAllTimeOnce('fishing', getPayload);
  assert.equal(calls.length, 4, 'unreadable text counts as an empty record');
});

test('a loopback `api` address is called straight; any other address falls back to the sample boards', async () => {
  const client = await loadClient();
  const rows = [
    ['http://127.0.0.1:8787', 'http://127.0.0.1:8787'], ['https://localhost/', 'https://localhost'], [' HTTP://LOCALHOST:9// ', 'HTTP://LOCALHOST:9'],
    ['http://localhost.example', null], ['http://localhost@evil', null], ['http://127.0.0.2', null], ['http://127.0.0.1:8787/v1', null], ['file:///x', null],
  ];
  for (const [api, want] of rows) {
    globalThis.location = { search: `?api=${encodeURIComponent(api)}` };
    assert.equal(client.localApiBase(), want, api);
  }

  globalThis.location = { search: '?api=http://127.0.0.1:8787' };
  const seen = [];
  let reply = { status: 200, body: { ok: true, entries: [] } };
  globalThis.fetch = async (url, init) => {
    seen.push([url, init]);
    return { ok: reply.status < 400, json: async () => { if (reply.body === undefined) throw new SyntaxError('x'); return reply.body; } };
  };
  await client.fetchLeaderboard({ game: 'rhythm', board: 'chart', period: 'weekly', track: 'vinyl_morning', difficulty: 'chill', limit: 5 });
  assert.equal(seen[0][0], 'http://127.0.0.1:8787/v1/leaderboard/top?game=rhythm&board=chart&period=weekly&limit=5&track=vinyl_morning&difficulty=chill');
  assert.equal(seen[0][1].credentials, 'include');
  assert.deepEqual(await client.submitLeaderboard('fishing', payload), { ok: true, entries: [] });
  assert.equal(seen[1][0], 'http://127.0.0.1:8787/v1/leaderboard/submit');
  assert.deepEqual(seen[1][1].headers, { 'content-type': 'application/json', 'x-pavo-client': 'web' });
  assert.equal(seen[1][1].body, JSON.stringify(payload));
  reply = { status: 409, body: { ok: false, message: '榜单维护中' } };
  await assert.rejects(client.fetchLeaderboard({ game: 'fishing', board: 'collection' }), { message: '榜单维护中' });
  reply = { status: 200, body: undefined };
  await assert.rejects(client.setLeaderboardPrivacy(true), { message: '隐私设置更新失败' });
  assert.deepEqual(JSON.parse(seen.at(-1)[1].body), { opt_out: true });
  await assert.rejects(client.fetchLeaderboard({ game: 'fishing', board: 'collection' }), { message: '拉取排行榜失败' });
});

test('the sample boards follow the preview privacy flag', async () => {
  const client = await loadClient();
  const shown = await client.fetchLeaderboard({ game: 'restaurant', board: 'endless', period: 'weekly' });
  assert.ok(shown.entries.length >= 3 && shown.entries.length <= 5);
  assert.equal(shown.entries.filter((e) => e.is_me).length, 1);
  assert.equal(shown.next_reset_at, Math.floor(clock / 1000) + 3 * 86400 + 5 * 3600);
  assert.deepEqual(await client.setLeaderboardPrivacy(1), { ok: true, opt_out: true, preview: true });
  const hidden = await client.fetchLeaderboard({ game: 'restaurant', board: 'endless' });
  assert.equal(hidden.entries.some((e) => e.is_me), false);
  assert.equal(hidden.me.rank, null);
  assert.equal(hidden.me.opt_out, true);
  assert.deepEqual(await client.submitLeaderboard('restaurant', payload), { ok: true, accepted: 1, preview: true });
});
