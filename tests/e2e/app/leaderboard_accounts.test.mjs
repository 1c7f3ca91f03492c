// The built leaderboards with two accounts in two real apps on the real server: each aquarium sends its
// fishing boards when the board opens, B sees A first and itself second, and B hiding leaves the board
// and comes back. Every press is a real click on the aquarium window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { signIn, startDevice } from '../lib/sync-devices.mjs';
import { clickInWindow } from '../lib/windowClick.mjs';
import { waitUntil } from '../lib/wait.mjs';

const OUT = fileURLToPath(new URL('../../../test-output/leaderboard-accounts/', import.meta.url));
const AQUARIUM_URL = 'pawvella://localhost/aquarium.html';
const PET_URL = 'pawvella://localhost/desktop.html';
const FISHING_URL = 'pawvella://localhost/fishing.html';
const SPECIES = ['crucian_carp', 'zebra_danio', 'clownfish', 'chubby_goldfish', 'sakura_shrimp'];

// A page of the device whose address starts with `url`, once `probe` holds in it.
function pageOf(device, url, probe, what) {
  return waitUntil(async () => {
    const target = (await listPages(device.port)).find((p) => p.url.startsWith(url));
    if (!target) return null;
    const session = await PageSession.open(target);
    if (await session.evaluate(probe).catch(() => false)) return session;
    session.close();
    return null;
  }, { timeoutMs: 30000, intervalMs: 250, what, describe: () => device.app.stderrTail() });
}

// Signs the device in under `name`, lands `fish` species by hand in its fishing window (the catches go to the
// pet window as the game sends them) and opens its aquarium window once the aquarium holds them.
async function aquariumOf(t, device, email, name, fish) {
  await signIn(device, email);
  assert.ok((await device.invoke('account_update_profile', { displayName: name })).ok);
  (await pageOf(device, PET_URL, () => Boolean(window.__zorvDesktop?.minigameHubReady), `the minigame hub of ${name}`)).close();
  assert.equal((await device.invoke('open_fishing_overlay', {})).error, undefined);
  const fishing = await pageOf(device, FISHING_URL, () => Boolean(window.__PAWVELLA_SHELL__), `the fishing window of ${name}`);
  t.after(() => fishing.close());
  // Each at its species' lightest weight: no giants, so a species scores 10 on the collection board.
  await fishing.evaluate(async (ids) => {
    const { FISH_SPECIES } = await import('/src/engine/fishingSpecies.js?v=1');
    for (const speciesId of ids) {
      const weightKg = FISH_SPECIES.find((f) => f.id === speciesId).minWeightKg;
      await window.__PAWVELLA_SHELL__.emit('fishing-catch-commit', { speciesId, weightKg, mode: 'manual', now: Date.now() });
    }
    await window.__PAWVELLA_SHELL__.getCurrentWindow().hide();
    return true;
  }, SPECIES.slice(0, fish));
  assert.equal((await device.invoke('open_aquarium_window', {})).error, undefined);
  const page = await pageOf(device, AQUARIUM_URL, () => Boolean(document.getElementById('btn-aqua-leaderboard')), `the aquarium of ${name}`);
  t.after(() => page.close());
  const held = () => page.evaluate(async () => Object.keys((await import('/src/aquarium.js?v=1')).aquariumPage.record.speciesRecords || {}));
  await waitUntil(async () => (await held()).length === fish,
    { timeoutMs: 20000, intervalMs: 250, what: `${fish} species in the aquarium of ${name}`, describe: async () => `it holds ${await held()}` });
  return page;
}

const realClick = (device, page, selector) => clickInWindow(page, { title: '帕维 · 摸鱼水族馆', pid: device.app.pid }, selector);

const board = (page) => page.evaluate(() => ({
  open: document.querySelector('.lb-overlay')?.classList.contains('is-open') ?? false,
  loading: document.querySelector('.lb-empty')?.textContent === '正在加载全服榜单…',
  pill: document.querySelector('.lb-footer .lb-pill')?.textContent ?? null,
  rows: [...document.querySelectorAll('.lb-row')].map((r) => `${r.querySelector('.lb-rank').textContent} ${r.querySelector('.lb-name').textContent}${r.classList.contains('is-me') ? ' (me)' : ''}`),
}));
const settled = (page, what, probe) => waitUntil(async () => {
  const b = await board(page);
  return b.open && !b.loading && probe(b) ? b : null;
}, { timeoutMs: 20000, intervalMs: 200, what });

test('two accounts on the fishing boards: ranked, hidden and back', { timeout: 300000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const a = await startDevice(t, 'a', server.appEnv());
  const b = await startDevice(t, 'b', server.appEnv());
  const top = async () => (await server.request('GET', '/v1/leaderboard/top?game=fishing&board=collection&period=all&limit=50')).body;

  const aquaA = await aquariumOf(t, a, 'lb-a@example.com', 'Alice', 5);
  await realClick(a, aquaA, '#btn-aqua-leaderboard');
  await settled(aquaA, 'A on the board', (x) => x.rows.length === 1);
  await waitUntil(async () => (await top()).total_players === 1, { timeoutMs: 20000, intervalMs: 250, what: 'A\'s boards on the server' });

  const aquaB = await aquariumOf(t, b, 'lb-b@example.com', 'Bob', 2);
  await realClick(b, aquaB, '#btn-aqua-leaderboard');
  const ranked = await settled(aquaB, 'B second under A', (x) => x.rows.length === 2);
  assert.deepEqual(ranked.rows, ['1 Alice', '2 Bob (me)']);
  assert.equal(ranked.pill, '第 2 名');
  const serverTop = await top();
  assert.deepEqual(serverTop.entries.map((e) => [e.rank, e.display_name, e.score]), [[1, 'Alice', 50], [2, 'Bob', 20]]);
  await new Promise((r) => setTimeout(r, 600));
  writeFileSync(join(OUT, 'b-ranked.png'), await aquaB.screenshot());

  await realClick(b, aquaB, '.lb-privacy-btn');
  const hidden = await settled(aquaB, 'B hidden', (x) => x.pill === '已隐藏');
  assert.deepEqual(hidden.rows, ['1 Alice']);
  assert.equal((await top()).total_players, 1, 'the server leaves B out');
  await new Promise((r) => setTimeout(r, 600));
  writeFileSync(join(OUT, 'b-hidden.png'), await aquaB.screenshot());
  await realClick(b, aquaB, '.lb-footer .lb-soft-btn');
  const back = await settled(aquaB, 'B back', (x) => x.pill === '第 2 名');
  assert.deepEqual(back.rows, ['1 Alice', '2 Bob (me)']);
  assert.equal((await top()).total_players, 2);
});
