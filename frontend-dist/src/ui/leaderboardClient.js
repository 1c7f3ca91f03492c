// The pages' leaderboard calls: through the shell's commands in the app, straight to a loopback API
// given as `?api=` in a browser, else answered from sample boards.
import { invoke, isShellDesktop } from './shellBridge.js?v=16';
import { LEADERBOARD_GAMES, RHYTHM_TRACKS } from '../engine/leaderboardProtocol.js?v=1';

const BACKFILL_KEY = 'pawvella_lb_backfill_v2';
const LOOPBACK_API = /^https?:\/\/(localhost|127\.0\.0\.1)(:\d{1,5})?$/i;
const lastSubmitAt = new Map();
let previewOptOut = false;

// The loopback API base of the page address, or null.
function localApiBase() {
  if (typeof location === 'undefined' || !location || typeof location.search !== 'string') return null;
  const raw = new URLSearchParams(location.search).get('api');
  if (raw === null) return null;
  const base = raw.trim().replace(/\/+$/, '');
  return LOOPBACK_API.test(base) ? base : null;
}

function mode() {
  if (isShellDesktop()) return { kind: 'desktop' };
  const api = localApiBase();
  return api ? { kind: 'api', api } : { kind: 'preview' };
}

const clientHeaders = { 'content-type': 'application/json', 'x-pavo-client': 'web' };

async function apiJson(url, init, fallback) {
  const res = await fetch(url, { credentials: 'include', ...init });
  let body = null;
  try {
    body = await res.json();
  } catch {
    body = null;
  }
  if (!res.ok || !body || body.ok !== true) {
    const message = body && typeof body.message === 'string' && body.message ? body.message : fallback;
    throw new Error(message);
  }
  return body;
}

// Sample boards for a page outside the app: a few rows, one of them the player's own.
function previewBoard({ game, board, period }) {
  const names = ['阿橘', '小满', '豆豆', '团子'];
  const colours = ['cat:#f2a93b', '#38c996', 'frog:#55769c', '#d98a5b', 'paw:#c97b3e'];
  const species = ['cat', 'frog', 'corgi', 'sheep', 'hamster'];
  const base = game === 'fishing' ? (board === 'collection' ? 1480 : 320) : game === 'restaurant' ? (board === 'endless' ? 64 : 42000) : 980000;
  const rows = names.map((name, i) => ({
    rank: i + 1, display_name: name, avatar_color: colours[i], pet_species: species[i], title_label: i === 0 ? '湖畔传说' : '',
    score: Math.floor(base * (1 - i * 0.13)), meta: { normalCount: 60 - i * 7, shinyCount: 4 - i, giantCount: 3, maxCombo: 30 - i,
      totalStars: 40 - i, clearedStages: 16 - i, rank: i ? 'S' : 'S+', accuracy: 99.2 - i, fc: i < 2, ap: i === 0 }, is_me: false,
  }));
  const mine = { rank: rows.length + 1, display_name: '你', avatar_color: colours[4], pet_species: 'cat', title_label: '',
    score: Math.floor(base * 0.4), meta: { normalCount: 21, maxCombo: 12, totalStars: 20, clearedStages: 8, rank: 'A', accuracy: 91.5 }, is_me: true };
  if (!previewOptOut) rows.push(mine);
  const weekly = period === 'weekly';
  const now = Math.floor(Date.now() / 1000);
  const trackPart = game === 'rhythm' && board === 'chart' ? `:${RHYTHM_TRACKS[0].id}:chill` : '';
  return {
    ok: true, authenticated: true, board_key: `${game}:${board}${trackPart}`, period: weekly ? 'weekly' : 'all',
    period_key: weekly ? `${new Date().getUTCFullYear()}-W01` : 'all', next_reset_at: weekly ? now + 3 * 86400 + 5 * 3600 : null,
    total_players: rows.length + 37, entries: rows,
    me: { authenticated: true, opt_out: previewOptOut, display_name: '你', avatar_color: colours[4],
      rank: previewOptOut ? null : mine.rank, score: previewOptOut ? null : mine.score, meta: previewOptOut ? null : mine.meta,
      pet_species: 'cat', title_label: '' },
  };
}

async function fetchLeaderboard({ game, board, period = 'all', track = null, difficulty = null, limit = 50 } = {}) {
  const m = mode();
  if (m.kind === 'desktop') {
    return invoke('leaderboard_fetch', { game, board, period, track: track || null, difficulty: difficulty || null, limit });
  }
  if (m.kind === 'api') {
    const query = new URLSearchParams({ game, board, period, limit: String(limit) });
    if (track) query.set('track', track);
    if (difficulty) query.set('difficulty', difficulty);
    return apiJson(`${m.api}/v1/leaderboard/top?${query}`, { method: 'GET' }, '拉取排行榜失败');
  }
  const known = LEADERBOARD_GAMES[game] ? game : 'fishing';
  return previewBoard({ game: known, board, period });
}

async function submitLeaderboard(game, payload, { minIntervalMs = 2000 } = {}) {
  if (!payload || !Array.isArray(payload.entries) || payload.entries.length === 0) return { ok: false, skipped: 'empty' };
  const now = Date.now();
  const last = lastSubmitAt.get(game);
  if (minIntervalMs > 0 && last !== undefined && now - last < minIntervalMs) return { ok: false, skipped: 'throttled' };
  lastSubmitAt.set(game, now);
  const m = mode();
  try {
    if (m.kind === 'desktop') return await invoke('leaderboard_submit', { payload });
    if (m.kind === 'api') {
      const res = await fetch(`${m.api}/v1/leaderboard/submit`, {
        method: 'POST', credentials: 'include', headers: clientHeaders, body: JSON.stringify(payload),
      });
      return await res.json();
    }
    return { ok: true, accepted: payload.entries.length, preview: true };
  } catch {
    return { ok: false, skipped: 'network_error' };
  }
}

async function setLeaderboardPrivacy(optOut) {
  const flag = Boolean(optOut);
  const m = mode();
  if (m.kind === 'desktop') return invoke('leaderboard_set_privacy', { optOut: flag });
  if (m.kind === 'api') {
    return apiJson(`${m.api}/v1/leaderboard/privacy`, { method: 'PATCH', headers: clientHeaders, body: JSON.stringify({ opt_out: flag }) },
      '隐私设置更新失败');
  }
  previewOptOut = flag;
  return { ok: true, opt_out: flag, preview: true };
}

function readBackfillRecord() {
  try {
    const parsed = JSON.parse(localStorage.getItem(BACKFILL_KEY) || '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

// Reports a game's existing progress once, so records made before the boards or while signed out count.
async function backfillLeaderboardAllTimeOnce(game, getPayload) {
  if (!game || typeof getPayload !== 'function') return;
  if (Object.prototype.hasOwnProperty.call(readBackfillRecord(), game)) return;
  const payload = getPayload();
  if (!payload || !Array.isArray(payload.entries) || payload.entries.length === 0) return;
  const answer = await submitLeaderboard(game, { ...payload, include_weekly: false }, { minIntervalMs: 0 });
  if (!answer || answer.ok !== true) return;
  const record = readBackfillRecord();
  record[game] = Date.now();
  try {
    localStorage.setItem(BACKFILL_KEY, JSON.stringify(record));
  } catch {
    // storage full or refused: tried again next time
  }
}

export { BACKFILL_KEY, backfillLeaderboardAllTimeOnce, fetchLeaderboard, localApiBase, setLeaderboardPrivacy, submitLeaderboard };
