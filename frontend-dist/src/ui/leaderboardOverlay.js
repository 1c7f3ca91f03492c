// The leaderboard panel the game pages open over their content: the top of one board, the player's own
// standing and the switch that hides the player from the boards.
import { clear, h } from './domBuild.js?v=1';
import { parseAvatarToken } from './accountModel.js?v=1';
import { invoke, isShellDesktop } from './shellBridge.js?v=16';
import { backfillLeaderboardAllTimeOnce, fetchLeaderboard, setLeaderboardPrivacy } from './leaderboardClient.js?v=1';
import {
  BOARD_TEXT_LIMITS, LEADERBOARD_GAMES, RHYTHM_DIFFICULTIES, RHYTHM_TRACKS, cleanBoardText, formatLeaderboardEntryScore,
  formatWeeklyResetCountdown, getSpeciesShortLabel,
} from '../engine/leaderboardProtocol.js?v=1';

const ICONS = {
  trophy: '<svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><path fill="currentColor" d="M4 2h8v2h2v2a3 3 0 0 1-3 3h-.3A3.5 3.5 0 0 1 9 10.4V12h2v2H5v-2h2v-1.6A3.5 3.5 0 0 1 5.3 9H5a3 3 0 0 1-3-3V4h2zm0 3.5H3.5V6A1.5 1.5 0 0 0 4 7.1zm8 0v1.6A1.5 1.5 0 0 0 12.5 6v-.5z"/></svg>',
  eye: '<svg viewBox="0 0 16 16" width="13" height="13" aria-hidden="true"><path fill="none" stroke="currentColor" stroke-width="1.5" d="M1.5 8S4 3.5 8 3.5 14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8z"/><circle cx="8" cy="8" r="2" fill="currentColor"/></svg>',
  eyeOff: '<svg viewBox="0 0 16 16" width="13" height="13" aria-hidden="true"><path fill="none" stroke="currentColor" stroke-width="1.5" d="M1.5 8S4 3.5 8 3.5 14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8zM2.5 2.5l11 11"/></svg>',
  refresh: '<svg viewBox="0 0 16 16" width="13" height="13" aria-hidden="true"><path fill="none" stroke="currentColor" stroke-width="1.6" d="M13 8a5 5 0 1 1-1.5-3.6M13 2.5V5h-2.5"/></svg>',
  close: '<svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true"><path stroke="currentColor" stroke-width="1.8" d="M3.5 3.5l9 9m0-9l-9 9"/></svg>',
};
const PRIVACY_INITIAL_TIP = '排行隐私：当前正常上榜，点击可隐藏不上榜';
const BOARD_ROWS = 50;  // the rows asked for; a longer answer is cut, not drawn
const displayNameOf = (v) => cleanBoardText(v, BOARD_TEXT_LIMITS.displayName);
const noop = () => {};

function iconButton(icon, title) {
  const button = h('button', { type: 'button', class: 'lb-icon-btn', title, 'aria-label': title });
  button.innerHTML = ICONS[icon];
  return button;
}

const wholeOf = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
};

function createLeaderboardOverlayController({
  mountEl, game, spacious = false, getInitialFilter = null, getBackfillPayload = null, onToast = null, onOpenChange = null,
} = {}) {
  const gameId = LEADERBOARD_GAMES[game] ? game : 'fishing';
  const catalogue = LEADERBOARD_GAMES[gameId];
  const boardIds = catalogue.boards.map((b) => b.id);
  const toast = (text) => (typeof onToast === 'function' ? onToast(text) : undefined);
  const view = {
    open: false, board: boardIds[0], period: 'all', track: RHYTHM_TRACKS[0].id, difficulty: 'chill', lastAnswer: null,
    loading: false, privacyBusy: false, fetchGen: 0, openGen: 0,
  };

  const title = h('div', { class: 'lb-title' });
  title.innerHTML = ICONS.trophy;
  title.append(h('span', {}, catalogue.title));
  const periodButtons = [['all', '总榜'], ['weekly', '本周']].map(([id, label]) =>
    h('button', { type: 'button', class: 'lb-seg-btn', dataset: { period: id }, onclick: () => setPeriod(id) }, label));
  const privacyBtn = iconButton('eye', PRIVACY_INITIAL_TIP);
  privacyBtn.classList.add('lb-privacy-btn');
  privacyBtn.hidden = true;
  const refreshBtn = iconButton('refresh', '刷新排行');
  refreshBtn.classList.add('lb-refresh-btn');
  const closeBtn = iconButton('close', '关闭排行榜 (Esc)');
  closeBtn.classList.add('lb-close-btn');
  const head = h('div', { class: 'lb-head' }, title,
    h('div', { class: 'lb-head-actions' }, h('div', { class: 'lb-seg lb-period-seg' }, periodButtons), privacyBtn, refreshBtn, closeBtn));

  const boardButtons = catalogue.boards.map((b) =>
    h('button', { type: 'button', class: 'lb-seg-btn', dataset: { board: b.id }, onclick: () => setBoard(b.id) }, b.label));
  const hint = h('div', { class: 'lb-meta-hint' }, catalogue.boards[0].hint);
  const subbar = h('div', { class: 'lb-subbar' }, h('div', { class: 'lb-seg lb-board-seg' }, boardButtons), hint);

  let filterRow = null;
  let trackSelect = null;
  let diffButtons = [];
  if (gameId === 'rhythm') {
    trackSelect = h('select', { class: 'lb-track-select', 'aria-label': '选择排行曲目' },
      RHYTHM_TRACKS.map((t) => h('option', { value: t.id }, `${t.order}. ${t.name}`)));
    trackSelect.addEventListener('change', () => {
      view.track = trackSelect.value;
      refresh();
    });
    diffButtons = RHYTHM_DIFFICULTIES.map((d) =>
      h('button', { type: 'button', class: 'lb-diff-btn', dataset: { difficulty: d.id }, onclick: () => setDifficulty(d.id) }, d.shortLabel));
    filterRow = h('div', { class: 'lb-filter-row is-hidden' }, trackSelect, h('div', { class: 'lb-diff-pills' }, diffButtons));
  }
  const list = h('div', { class: 'lb-list' });
  const footer = h('div', { class: 'lb-footer' });
  const panel = h('section', { class: `lb-overlay${spacious ? ' is-spacious' : ''}`, role: 'dialog', 'aria-label': catalogue.title },
    head, subbar, filterRow, list, footer);
  const backdrop = spacious ? h('div', { class: 'lb-backdrop', onclick: () => close() }) : null;
  if (mountEl) {
    if (backdrop) mountEl.append(backdrop);
    mountEl.append(panel);
  }

  function applyFilter(filter, withPeriod) {
    if (!filter || typeof filter !== 'object') return;
    if (boardIds.includes(filter.board)) view.board = filter.board;
    if (typeof filter.track === 'string' && filter.track) view.track = filter.track;
    if (typeof filter.difficulty === 'string' && filter.difficulty) view.difficulty = filter.difficulty;
    if (withPeriod && (filter.period === 'all' || filter.period === 'weekly')) view.period = filter.period;
  }

  function syncControls() {
    for (const b of periodButtons) b.classList.toggle('is-active', b.dataset.period === view.period);
    for (const b of boardButtons) b.classList.toggle('is-active', b.dataset.board === view.board);
    for (const b of diffButtons) b.classList.toggle('is-active', b.dataset.difficulty === view.difficulty);
    if (filterRow) filterRow.classList.toggle('is-hidden', view.board !== 'chart');
    if (trackSelect) trackSelect.value = view.track;
  }

  const boardHint = () => (catalogue.boards.find((b) => b.id === view.board) || catalogue.boards[0]).hint;

  function showEmpty(text) {
    clear(list).append(h('div', { class: 'lb-empty' }, text));
  }

  function refresh() {
    const gen = ++view.fetchGen;
    view.loading = true;
    showEmpty('正在加载全服榜单…');
    const chart = gameId === 'rhythm' && view.board === 'chart';
    Promise.resolve()
      .then(() => fetchLeaderboard({ game: gameId, board: view.board, period: view.period, limit: BOARD_ROWS,
        track: chart ? view.track : null, difficulty: chart ? view.difficulty : null }))
      .then((answer) => {
        if (gen !== view.fetchGen) return;
        view.loading = false;
        render(answer);
      }, (error) => {
        if (gen !== view.fetchGen) return;
        view.loading = false;
        const message = error && typeof error.message === 'string' && error.message ? error.message : '网络连接失败，请稍后重试';
        clear(list).append(h('div', { class: 'lb-empty' }, h('div', {}, message),
          h('button', { type: 'button', class: 'lb-retry-btn', onclick: () => refresh() }, '重新加载')));
      });
  }

  function renderRow(entry) {
    const e = entry && typeof entry === 'object' ? entry : {};
    const rank = wholeOf(e.rank);
    const name = displayNameOf(e.display_name);
    const initial = (Array.from(name)[0] || '帕').toUpperCase();
    const { primary, secondary } = formatLeaderboardEntryScore(gameId, view.board, e, { period: view.period });
    const titleLabel = cleanBoardText(e.title_label, BOARD_TEXT_LIMITS.titleLabel);
    const avatar = h('span', { class: 'lb-avatar' }, initial);
    avatar.style.background = parseAvatarToken(e.avatar_color).color;
    return h('div', { class: `lb-row${e.is_me === true ? ' is-me' : ''}` },
      h('span', { class: `lb-rank${rank >= 1 && rank <= 3 ? ` rank-${rank}` : ''}` }, String(rank)),
      h('div', { class: 'lb-who' }, avatar, h('span', { class: 'lb-name' }, name || '帕维玩家'),
        h('span', { class: 'lb-species-tag' }, getSpeciesShortLabel(e.pet_species)),
        titleLabel ? h('span', { class: 'lb-title-tag', title: titleLabel }, titleLabel) : null),
      h('div', { class: 'lb-score-col' }, h('span', { class: 'lb-score-main' }, primary),
        secondary ? h('span', { class: 'lb-score-sub' }, secondary) : null));
  }

  function renderFooter(me) {
    clear(footer);
    if (!me || me.authenticated !== true) {
      footer.append(h('span', { class: 'lb-pill is-muted' }, '游客'), h('span', { class: 'lb-footer-text' }, '登录帕维账号即可自动上榜'),
        h('button', { type: 'button', class: 'lb-soft-btn', onclick: () => {
          if (isShellDesktop()) {
            Promise.resolve(invoke('open_settings_window', {})).catch(noop);
            toast('请在设置窗口左下角登录帕维账号');
          } else {
            toast('登录帕维桌面账号后即可参与全服排行');
          }
        } }, '去登录'));
      return;
    }
    if (me.opt_out === true) {
      footer.append(h('span', { class: 'lb-pill is-muted' }, '已隐藏'), h('span', { class: 'lb-footer-text' }, '你已开启隐私隐藏，不展示在全服榜单'),
        h('button', { type: 'button', class: 'lb-soft-btn', onclick: () => changePrivacy(false) }, '恢复上榜'));
      return;
    }
    const ranked = me.rank !== null && me.rank !== undefined && wholeOf(me.rank) > 0;
    let text;
    if (ranked && me.score !== null && me.score !== undefined) {
      const { primary, secondary } = formatLeaderboardEntryScore(gameId, view.board, me, { period: view.period });
      const name = displayNameOf(me.display_name) || '帕维玩家';
      text = `${name} · ${primary}${secondary ? ` (${secondary})` : ''}`;
    } else {
      text = view.period === 'weekly' ? '本周完成一局即可自动进入本周榜' : '完成一局即可自动记录你的最佳排名';
    }
    footer.append(ranked ? h('span', { class: 'lb-pill' }, `第 ${wholeOf(me.rank)} 名`) : h('span', { class: 'lb-pill is-muted' }, '未上榜'),
      h('span', { class: 'lb-footer-text' }, text),
      h('button', { type: 'button', class: 'lb-soft-btn', onclick: () => changePrivacy(true) }, '隐私隐藏'));
  }

  function render(answer) {
    const a = answer && typeof answer === 'object' ? answer : {};
    view.lastAnswer = a;
    const players = wholeOf(a.total_players);
    if (view.period === 'weekly' && a.next_reset_at !== null && a.next_reset_at !== undefined) {
      hint.textContent = `${players}人上榜 · ${formatWeeklyResetCountdown(a.next_reset_at)}`;
    } else {
      hint.textContent = players > 0 ? `${players}人上榜 · ${boardHint()}` : boardHint();
    }
    const me = a.me && typeof a.me === 'object' ? a.me : null;
    privacyBtn.hidden = !(me && me.authenticated === true);
    if (!privacyBtn.hidden) {
      const hidden = me.opt_out === true;
      privacyBtn.classList.toggle('is-opt-out', hidden);
      privacyBtn.innerHTML = hidden ? ICONS.eyeOff : ICONS.eye;
      privacyBtn.title = hidden ? '已隐藏不上榜（点击恢复参与全服排行）' : '当前已参与排行（点击隐藏不上榜）';
    }
    const entries = Array.isArray(a.entries) ? a.entries.slice(0, BOARD_ROWS) : [];
    if (!entries.length) {
      showEmpty(view.period === 'weekly' ? '本周榜单虚位以待，快来抢占榜首！' : '榜单暂无人上榜，完成一局即可冲榜！');
    } else {
      const rows = document.createDocumentFragment();
      for (const entry of entries) rows.append(renderRow(entry));
      clear(list).append(rows);
    }
    renderFooter(me);
  }

  async function changePrivacy(optOut) {
    if (view.privacyBusy) return;
    const gen = view.openGen;
    view.privacyBusy = true;
    privacyBtn.disabled = true;
    try {
      await setLeaderboardPrivacy(optOut);
      toast(optOut ? '已隐藏你的全服排行榜展示' : '已恢复参与全服排行榜');
      if (!optOut && typeof getBackfillPayload === 'function') {
        await backfillLeaderboardAllTimeOnce(gameId, getBackfillPayload).catch(noop);
      }
      if (view.open && gen === view.openGen) refresh();
    } catch (error) {
      toast(error && typeof error.message === 'string' && error.message ? error.message : '切换隐私状态失败');
    } finally {
      view.privacyBusy = false;
      privacyBtn.disabled = false;
    }
  }

  function setPeriod(period) {
    if (view.period === period) return;
    view.period = period;
    syncControls();
    refresh();
  }
  function setBoard(id) {
    if (view.board === id || !boardIds.includes(id)) return;
    view.board = id;
    hint.textContent = boardHint();
    syncControls();
    refresh();
  }
  function setDifficulty(id) {
    if (view.difficulty === id) return;
    view.difficulty = id;
    syncControls();
    refresh();
  }

  privacyBtn.addEventListener('click', () => {
    const me = view.lastAnswer && view.lastAnswer.me;
    changePrivacy(!(me && me.opt_out === true));
  });
  refreshBtn.addEventListener('click', () => {
    if (!view.loading) refresh();
  });
  closeBtn.addEventListener('click', () => close());

  function open(filter) {
    if (typeof getInitialFilter === 'function') applyFilter(getInitialFilter(), false);
    applyFilter(filter, true);
    const gen = ++view.openGen;
    view.open = true;
    panel.classList.add('is-open');
    if (backdrop) backdrop.classList.add('is-open');
    hint.textContent = boardHint();
    syncControls();
    showEmpty('正在加载全服榜单…');
    if (typeof onOpenChange === 'function') onOpenChange(true);
    if (typeof getBackfillPayload === 'function') {
      Promise.resolve()
        .then(() => backfillLeaderboardAllTimeOnce(gameId, getBackfillPayload))
        .catch(noop)
        .then(() => {
          if (view.open && gen === view.openGen) refresh();
        });
    } else {
      refresh();
    }
  }

  function close() {
    if (!view.open) return;
    view.fetchGen += 1;
    view.openGen += 1;
    view.open = false;
    view.loading = false;
    panel.classList.remove('is-open');
    if (backdrop) backdrop.classList.remove('is-open');
    if (typeof onOpenChange === 'function') onOpenChange(false);
  }

  return { el: panel, open, close, refresh, isOpen: () => view.open };
}

export { createLeaderboardOverlayController };
