// A sticky note's own colour picker in the real app under Xvfb and openbox, by real clicks and keys
// (xdotool): "自定义" in its tray, a colour typed into the picker, the note's paper in that colour, kept in
// notes_state.json and after a restart, and the board's recent colours leading with it. Screenshots go to
// test-output/sticky-colour/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AppSandbox } from '../lib/app.mjs';
import { launchBootedPet } from '../lib/app_pages.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, geometry } from '../lib/x11.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { clickInWindow } from '../lib/windowClick.mjs';

const OUT = fileURLToPath(new URL('../../../test-output/sticky-colour', import.meta.url));
const STICKY = '帕维 · 桌面便利贴 1';
const BOARD = '帕维 · 动物便签';
const CUSTOM = '#2a6f4e';
const T0 = Date.now();

// The app with its real pet page, booted; the sticky window of slot 1 and a session on its page.
async function start(t, box) {
  const { app, port, pet, describe } = await launchBootedPet(t, box);
  const win = await waitForWindow({ title: STICKY, pid: app.pid, timeoutMs: 20000, describe });
  const card = await openPageMatching(port, /\/sticky-note\.html/, { timeoutMs: 15000, describe });
  t.after(() => card.close());
  await waitUntil(() => card.evaluate(() => document.getElementById('sticky-text')?.textContent === '换个纸色').catch(() => false),
    { timeoutMs: 15000, what: 'the card shows its note', describe });
  return { app, port, pet, win, card, describe };
}

// Puts the real pointer on the paper, so that its toolbar shows as it does for a user.
async function hoverPaper(s) {
  const g = await geometry(s.win);
  await xdotool('mousemove', g.x + Math.round(g.width / 2), g.y + Math.round(g.height * 0.6));
  await waitUntil(() => s.card.evaluate(() => document.getElementById('sticky-paper').classList.contains('is-hovered')),
    { timeoutMs: 5000, what: 'the paper hovered' });
}

const paper = (card) => card.evaluate(() => {
  const stage = document.getElementById('sticky-stage');
  return { tone: stage.dataset.tone, top: stage.style.getPropertyValue('--card-top') };
});

test('a sticky note takes a custom colour from its own picker and keeps it', { timeout: 240000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const dataDir = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop');
  mkdirSync(dataDir, { recursive: true });
  const stateFile = join(dataDir, 'notes_state.json');
  writeFileSync(stateFile, JSON.stringify({ version: 1, revision: 2, updatedAt: T0 - 1000, notes: [{
    id: 'a', text: '换个纸色', createdAt: T0 - 3600000, updatedAt: T0 - 3600000,
    desktopPin: { slot: 1, x: 420, y: 220, layer: 'top', w: 256, h: 252 },
  }] }));
  const toneOf = () => (existsSync(stateFile) ? JSON.parse(readFileSync(stateFile, 'utf8')).notes.find((n) => n.id === 'a')?.tone : null);

  const s = await start(t, box);
  const at = { title: STICKY, pid: s.app.pid };
  const warm = await paper(s.card);
  assert.equal(warm.tone, 'warm');

  await hoverPaper(s);
  await clickInWindow(s.card, at, '#btn-tone');
  await clickInWindow(s.card, at, '#tone-tray .tone-custom');
  await waitUntil(() => s.card.evaluate(() => !document.querySelector('.cp-popover').hidden), { timeoutMs: 5000, what: 'the picker open' });
  assert.equal(await s.card.evaluate(() => document.querySelector('.cp-popover .cp-title').textContent), '自定义便签纸色');
  await clickInWindow(s.card, at, '.cp-popover input[aria-label="HEX 色值"]');
  await xdotool('key', '--clearmodifiers', 'ctrl+a');
  await xdotool('type', '--delay', '40', CUSTOM);
  await waitUntil(async () => (await paper(s.card)).tone === 'custom', { timeoutMs: 5000, what: 'the paper previewed',
    describe: () => s.card.evaluate(() => JSON.stringify({ open: !document.querySelector('.cp-popover').hidden, hex: document.querySelector('.cp-popover input[aria-label="HEX 色值"]').value, active: document.activeElement?.outerHTML.slice(0, 80), focus: document.hasFocus() })) });
  writeFileSync(join(OUT, 'sticky-picker.png'), await s.card.screenshot());
  await xdotool('key', 'Return');
  await clickInWindow(s.card, at, '.cp-popover .cp-done-btn');
  await waitUntil(() => s.card.evaluate(() => document.querySelector('.cp-popover').hidden), { timeoutMs: 5000, what: 'the picker closed' });
  const custom = await paper(s.card);
  assert.equal(custom.tone, 'custom');
  assert.notEqual(custom.top, warm.top);
  await waitUntil(() => toneOf() === CUSTOM, { timeoutMs: 10000, what: `notes_state.json with ${CUSTOM}`, describe: async () => `${readFileSync(stateFile, 'utf8')}\n${s.describe()}` });
  writeFileSync(join(OUT, 'sticky-custom.png'), await s.card.screenshot());

  // The board's recent colours, in the same run: its custom colour button's popover leads with the colour.
  const openBoardTones = async (run) => {
    assert.equal(await run.pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('open_notes_overlay', {})), true);
    await waitForWindow({ title: BOARD, pid: run.app.pid, timeoutMs: 20000, describe: run.describe });
    const board = await openPageMatching(run.port, /\/notes\.html/, { timeoutMs: 20000, describe: run.describe });
    t.after(() => board.close());
    await waitUntil(() => board.evaluate(() => document.querySelectorAll('.note-row').length === 1).catch(() => false), { timeoutMs: 15000, what: 'the board row' });
    // The composer shows its tone button once it is clicked into.
    await clickInWindow(board, { title: BOARD, pid: run.app.pid }, '#composer-text');
    await clickInWindow(board, { title: BOARD, pid: run.app.pid }, '#tone-more');
    await waitUntil(() => board.evaluate(() => !document.getElementById('tone-popover').hidden), { timeoutMs: 5000, what: 'the board tone popover' });
    return board;
  };
  const recentOnBoard = (board) => board.evaluate(() => [...document.querySelectorAll('#tone-popover .tone-recent-swatch')].map((b) => b.dataset.color));
  const board = await openBoardTones(s);
  assert.deepEqual(await recentOnBoard(board), [CUSTOM]);
  writeFileSync(join(OUT, 'board-recent.png'), await board.screenshot());

  // Quit from the menu command, start again in the same home.
  const exited = s.app.exited;
  s.pet.evaluate(() => { window.__PAWVELLA_SHELL__.invoke('quick_menu_action', { actionId: 'quit', closeAfter: false }); return true; }).catch(() => {});
  const status = await exited;
  assert.equal(status.code, 0, s.describe());
  const again = await start(t, box);
  await waitUntil(async () => (await paper(again.card)).tone === 'custom', { timeoutMs: 10000, what: 'the custom paper after the restart' });
  assert.deepEqual(await paper(again.card), custom, 'the same paper as before the restart');
  await sleep(300);
  writeFileSync(join(OUT, 'sticky-after-restart.png'), await again.card.screenshot());
  await hoverPaper(again);
  await clickInWindow(again.card, { title: STICKY, pid: again.app.pid }, '#btn-tone');
  // The tray opens at the click, which a loaded page may take after the press the click helper waits for.
  const recentInTray = () => again.card.evaluate(() => [...document.querySelectorAll('#tone-tray .is-recent')].map((b) => [b.title, b.classList.contains('is-current')]));
  const wantTray = [[`最近自定义 ${CUSTOM.toUpperCase()}`, true]];
  await waitUntil(async () => JSON.stringify(await recentInTray()) === JSON.stringify(wantTray), { timeoutMs: 5000, what: 'the tray open',
    describe: async () => JSON.stringify(await recentInTray()) });
  assert.deepEqual(await recentInTray(), wantTray, 'the sticky tray shows it, as the current paper');
  await xdotool('key', 'Escape');
  const board2 = await openBoardTones(again);
  assert.deepEqual(await recentOnBoard(board2), [CUSTOM], 'the recent colours outlive the restart');
  writeFileSync(join(OUT, 'board-recent-after-restart.png'), await board2.screenshot());
});
