// The fishing leaderboard in the real app under Xvfb against the real server on loopback: the board
// signed out, a fish landed by hand after signing in reaches the server's all-time and weekly boards,
// the panel shows the player's row, and hiding from the boards takes the row away and back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageOf } from '../lib/app_pages.mjs';
import { startApiRelay } from '../lib/api-relay.mjs';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { watchResponsiveness } from '../lib/responsiveness.mjs';
import { waitUntil } from '../lib/wait.mjs';

const OUT = fileURLToPath(new URL('../../../test-output/game-leaderboards/', import.meta.url));


// Lands one fish by hand: holds space to cast, strikes on the bite and keeps the fish in the zone with A and D.
function landFishByHand() {
  return (async () => {
    const { fishingPage, session } = await import('/src/fishing.js?v=1');
    const key = (type, k) => window.dispatchEvent(new KeyboardEvent(type, { key: k, code: k === ' ' ? 'Space' : `Key${k.toUpperCase()}` }));
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    // Budgets on the game's own clock: a loaded page draws a few frames a second and each frame moves the game
    // 50 ms at most, so its charge, bite and reel take many times as long by the wall clock, which only bounds
    // a page that stops drawing.
    const until = async (fn, ms) => {
      const end = fishingPage.state.time + ms / 1000;
      const wallEnd = performance.now() + 8 * ms;
      while (fishingPage.state.time < end && performance.now() < wallEnd) {
        if (fn()) return true;
        await wait(15);
      }
      return false;
    };
    for (let attempt = 0; attempt < 12; attempt += 1) {
      if (session.phase === 'caught') key('keydown', 'Escape');
      await until(() => session.phase === 'idle', 3000);
      key('keydown', ' ');
      await until(() => session.phase === 'charging' && session.chargePower > 0.5, 3000);
      key('keyup', ' ');
      if (!(await until(() => session.phase === 'biting', 15000))) continue;
      key('keydown', ' ');
      key('keyup', ' ');
      let held = null;
      await until(() => {
        const want = session.phase !== 'reeling' ? null : session.reel.pos > 0.03 ? 'a' : session.reel.pos < -0.03 ? 'd' : null;
        if (want !== held) {
          if (held) key('keyup', held);
          if (want) key('keydown', want);
          held = want;
        }
        return session.phase !== 'reeling';
      }, 30000);
      if (held) key('keyup', held);
      if (session.phase === 'caught') return true;
    }
    return false;
  })();
}

const panel = (page) => page.evaluate(() => ({
  open: document.querySelector('.lb-overlay')?.classList.contains('is-open') ?? false,
  loading: document.querySelector('.lb-empty')?.textContent === '正在加载全服榜单…',
  pill: document.querySelector('.lb-footer .lb-pill')?.textContent ?? null,
  rows: [...document.querySelectorAll('.lb-row')].map((r) => ({ me: r.classList.contains('is-me'), score: r.querySelector('.lb-score-main').textContent })),
  empty: document.querySelector('.lb-empty')?.textContent ?? null,
}));
const click = (page, selector) => page.evaluate((s) => { document.querySelector(s).click(); return true; }, selector);
const settled = (page, what, probe) => waitUntil(async () => {
  const p = await panel(page);
  return p.open && !p.loading && probe(p) ? p : null;
}, { timeoutMs: 20000, intervalMs: 150, what });

// The app with its fishing window shown, its API bases from `env`.
async function openFishing(t, env) {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'fishing' });
  const app = box.launch();
  const page = await openPageOf(port, 'fishing.html', app, { entry: '/src/fishing.js?v=1' });
  t.after(() => page.close());
  await page.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  return { app, page };
}

test('fishing boards against the real server: signed out, a hand catch ranked, hidden and back', { timeout: 300000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const { app, page } = await openFishing(t, server.appEnv());

  await click(page, '#btn-fishing-leaderboard');
  const guest = await settled(page, 'the signed-out board', (p) => p.pill !== null);
  assert.equal(guest.pill, '游客');
  assert.equal(guest.empty, '榜单暂无人上榜，完成一局即可冲榜！');
  await page.evaluate(() => { window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape' })); return true; });
  assert.equal((await panel(page)).open, false, 'Escape closes the board first');

  const signIn = await page.evaluate(async () => {
    const shell = window.__PAWVELLA_SHELL__;
    const sent = await shell.invoke('account_send_otp', { email: 'lb-mia@example.com' });
    const verified = await shell.invoke('account_verify_otp', { email: 'lb-mia@example.com', code: sent.devCode });
    return verified.status.authenticated;
  });
  assert.equal(signIn, true);

  assert.equal(await page.evaluate(landFishByHand), true, 'a fish was landed by hand');
  const board = (period) => server.request('GET', `/v1/leaderboard/top?game=fishing&board=manual_catches&period=${period}&limit=50`);
  const allTime = await waitUntil(async () => {
    const answer = await board('all');
    return answer.body.total_players === 1 ? answer.body : null;
  }, { timeoutMs: 20000, intervalMs: 250, what: 'the catch on the server\'s board', describe: () => app.stderrTail() });
  assert.equal(allTime.entries[0].score, 1);
  assert.equal((await board('weekly')).body.entries[0].score, 1, 'the weekly board counts the catch');

  await click(page, '#btn-fishing-leaderboard');
  await click(page, '.lb-board-seg [data-board="manual_catches"]');
  const ranked = await settled(page, 'the player ranked', (p) => p.rows.length === 1);
  assert.deepEqual(ranked.rows, [{ me: true, score: '1 条' }]);
  assert.equal(ranked.pill, '第 1 名');
  writeFileSync(`${OUT}/fishing-board.png`, await page.screenshot());

  await click(page, '.lb-privacy-btn');
  const hidden = await settled(page, 'the player hidden', (p) => p.pill === '已隐藏');
  assert.deepEqual(hidden.rows, []);
  assert.equal((await board('all')).body.total_players, 0, 'the server leaves a hidden player out');
  await click(page, '.lb-footer .lb-soft-btn');
  const back = await settled(page, 'the player back', (p) => p.pill === '第 1 名');
  assert.deepEqual(back.rows, [{ me: true, score: '1 条' }]);
});

test('a board reply of 200,000 rows for the 50 asked: the fishing window keeps answering and draws the 50', { timeout: 240000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const relay = await startApiRelay(server);
  t.after(() => relay.stop());
  const { page } = await openFishing(t, relay.appEnv());

  // The panel is opened once on the board the server answered itself, so that what is watched below is the
  // answer's handling, not the panel's first build.
  await click(page, '#btn-fishing-leaderboard');
  await settled(page, 'the usual board', (p) => p.empty === '榜单暂无人上榜，完成一局即可冲榜！');
  await click(page, '.lb-close-btn');
  const rows = () => page.evaluate(() => document.querySelectorAll('.lb-row').length);
  const hostile = relay.when('GET', '/v1/leaderboard/top', ({ reply }) => ({
    status: 200,
    body: { ...reply.body, total_players: 200000, entries: Array.from({ length: 200000 }, (_, n) => ({
      // Small rows: 200,000 of them stay under the app's 32 MiB reply limit.
      rank: n + 1, display_name: `玩家${n + 1}`, avatar_color: '#55769c', pet_species: 'cat', title_label: '', score: 400000 - n,
      meta: {}, is_me: false })) },
  }));
  t.after(hostile);
  // What the page is handed for a board is cut to the rows it asked for.
  const handed = await page.evaluate(async () => (await window.__PAWVELLA_SHELL__.invoke('leaderboard_fetch',
    { game: 'fishing', board: 'collection', period: 'all', track: null, difficulty: null, limit: 50 })).entries.length);
  assert.equal(handed, 50);
  const watched = await watchResponsiveness(page, {
    action: () => click(page, '#btn-fishing-leaderboard'),
    done: async () => (await rows()) > 0,
    drawn: '.lb-row',
    what: 'the board\'s rows',
  });
  assert.equal(await rows(), 50);
  assert.match(await page.evaluate(() => document.querySelector('.lb-meta-hint').textContent), /^200000人上榜 · /);
  assert.ok(relay.seen.filter((r) => r.startsWith('GET /v1/leaderboard/top')).length >= 2, 'the boards came through the relay');
  // What keeps the window answering is the cut above: the page takes in 50 rows, not 200,000. How long its
  // task that drew them ran, and the longest gap of its main thread, are reported, not judged (a loaded machine
  // with software GL stretches any task of the window's past what an idle one takes).
  t.diagnostic(`responsiveness: ${JSON.stringify(watched)}`);
  writeFileSync(`${OUT}/fishing-board-200000.png`, await page.screenshot());
});
