// Tearing notes off the board in the real app with a real pointer (xdotool): the sticky note follows the
// cursor, lands on the bottom layer where the button is released and keeps that corner in
// notes_state.json; dropped back onto the board it is cancelled and the note unpinned.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { listPages, openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, netWmState, findWindows, xdotoolSearch } from '../lib/x11.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { fileURLToPath } from 'node:url';

const OUT = fileURLToPath(new URL('../../../test-output/sticky-tearoff', import.meta.url));

const T0 = Date.now();
const note = (id, text) => ({ id, text, createdAt: T0 - 3600000, updatedAt: T0 - 3600000 });

async function geometry(win) {
  const out = await xdotool('getwindowgeometry', win);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(out);
  const [, w, h] = /Geometry: (\d+)x(\d+)/.exec(out);
  return { x: Number(x), y: Number(y), w: Number(w), h: Number(h) };
}

// The card page of one sticky slot (every slot's window shows the same page).
const cardUrl = (slot) => new RegExp(`/sticky-note\\.html\\?(?:.*&)?slot=${slot}(?:&|$)`);

// Drags with the left button from (x0, y0) to (x1, y1) in steps, holding a moment at the end (and
// until `whileHeld` settles) before the release.
async function drag(from, to, { steps = 12, stepMs = 30, whileHeld } = {}) {
  await xdotool('mousemove', from.x, from.y);
  await sleep(80);
  await xdotool('mousedown', 1);
  for (let i = 1; i <= steps; i++) {
    await xdotool('mousemove', Math.round(from.x + ((to.x - from.x) * i) / steps), Math.round(from.y + ((to.y - from.y) * i) / steps));
    await sleep(stepMs);
  }
  await sleep(300);
  try {
    await whileHeld?.();
  } finally {
    await xdotool('mouseup', 1);
  }
}

test('a note torn off the board lands on the desktop; one dropped back is unpinned', { timeout: 240000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const dataDir = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop');
  mkdirSync(dataDir, { recursive: true });
  const stateFile = join(dataDir, 'notes_state.json');
  writeFileSync(stateFile, JSON.stringify({ version: 1, revision: 3, updatedAt: T0 - 1000, notes: [note('a', '撕下来的便签'), note('b', '拖回去的便签')] }));
  const readState = () => (existsSync(stateFile) ? JSON.parse(readFileSync(stateFile, 'utf8')) : null);
  const pinOf = (id) => readState()?.notes.find((n) => n.id === id)?.desktopPin ?? null;

  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  const app = box.launch();
  const describe = () => `stderr:\n${app.stderrTail(40)}`;
  const pet = await openPageMatching(port, /\/desktop\.html/, { timeoutMs: 40000, describe });
  await waitUntil(() => pet.evaluate(() => !!window.__zorvDesktop).catch(() => false), { timeoutMs: 40000, what: 'the pet page booted', describe });
  assert.equal(await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('open_notes_overlay', {})), true);
  const notesWin = await waitForWindow({ title: '帕维 · 动物便签', pid: app.pid, timeoutMs: 20000, describe });
  const board = await openPageMatching(port, /\/notes\.html/, { timeoutMs: 20000, describe });
  await waitUntil(() => board.evaluate(() => document.querySelectorAll('.note-row').length === 2).catch(() => false), { timeoutMs: 15000, what: 'the board rows' });
  // The board has the next free slot built ahead of the drag, hidden, and its page loads while it
  // waits, so that the torn-off card shows at once. Seen in the target list only: the engine does
  // not suspend a page that a DevTools session is attached to.
  const warmTarget = async () => (await listPages(port)).find((target) => cardUrl(1).test(target.url));
  await waitUntil(async () => (await warmTarget())?.title === '帕维 · 桌面便利贴', {
    timeoutMs: 10000, what: 'the prewarmed card page loaded while hidden',
    describe: async () => JSON.stringify(await warmTarget()),
  });
  assert.equal((await xdotoolSearch('--onlyvisible', '--name', '^帕维 · 桌面便利贴 1$')).trim(), '', 'the prewarmed card is not shown');

  const rowPoint = async (id) => {
    const g = await geometry(notesWin);
    const r = await board.evaluate((noteId) => {
      const b = document.querySelector(`.note-row[data-id="${noteId}"] .note-text`).getBoundingClientRect();
      return { x: b.left + 24, y: b.top + b.height / 2 };
    }, id);
    return { x: Math.round(g.x + r.x), y: Math.round(g.y + r.y), win: g };
  };

  const a = await rowPoint('a');
  const drop = { x: a.win.x - 260, y: a.win.y + 120 };
  await drag(a, drop, {
    whileHeld: async () => {
      const card = await openPageMatching(port, cardUrl(1), { timeoutMs: 5000, describe });
      await waitUntil(() => card.evaluate(() => document.getElementById('sticky-text')?.textContent === '撕下来的便签').catch(() => false),
        { timeoutMs: 5000, what: 'the card following the cursor shows the torn-off note' });
      card.close();
    },
  });
  const placed = await waitUntil(() => {
    const pin = pinOf('a');
    return pin && pin.x !== null && pin.layer === 'bottom' ? pin : null;
  }, { timeoutMs: 15000, what: 'the torn-off note placed in notes_state.json', describe: async () => `${JSON.stringify(readState()?.notes)}\n${describe()}` });
  const sticky = await waitForWindow({ title: `帕维 · 桌面便利贴 ${placed.slot}`, pid: app.pid, timeoutMs: 10000, describe });
  const g = await geometry(sticky);
  assert.ok(Math.abs(g.x + g.w / 2 - drop.x) <= 2 && Math.abs(g.y + 0.16 * g.h - drop.y) <= 2,
    `the card stands under the release point: ${JSON.stringify(g)} vs ${JSON.stringify(drop)}`);
  assert.deepEqual([placed.x, placed.y], [g.x, g.y], 'the stored corner is the window corner');
  await waitUntil(async () => (await netWmState(sticky)).includes('_NET_WM_STATE_BELOW'), { timeoutMs: 8000, what: 'the card on the bottom layer' });
  assert.equal((await netWmState(sticky)).includes('_NET_WM_STATE_ABOVE'), false);
  await waitUntil(() => board.evaluate(() => document.getElementById('toast').textContent === '已用胶带贴到桌面（最底层）').catch(() => false),
    { timeoutMs: 5000, what: 'the board toast' });
  mkdirSync(OUT, { recursive: true });
  assert.equal(placed.slot, 1, 'the note goes into the prewarmed slot');
  const card = await openPageMatching(port, cardUrl(placed.slot), { timeoutMs: 10000, describe });
  await waitUntil(() => card.evaluate(() => document.getElementById('sticky-text')?.textContent === '撕下来的便签').catch(() => false),
    { timeoutMs: 10000, what: 'the card shows the torn-off note' });
  writeFileSync(join(OUT, 'placed-card.png'), await card.screenshot());
  writeFileSync(join(OUT, 'board-after.png'), await board.screenshot());

  // Out of the board and back onto its list: cancelled, the card hidden and the note unpinned.
  const b = await rowPoint('b');
  const outside = { x: b.win.x - 200, y: b.win.y + 200 };
  const back = { x: b.win.x + Math.round(b.win.w / 2), y: b.win.y + Math.round(b.win.h * 0.7) };
  await xdotool('mousemove', b.x, b.y);
  await sleep(80);
  await xdotool('mousedown', 1);
  for (let i = 1; i <= 10; i++) {
    await xdotool('mousemove', Math.round(b.x + ((outside.x - b.x) * i) / 10), Math.round(b.y + ((outside.y - b.y) * i) / 10));
    await sleep(30);
  }
  await waitUntil(() => pinOf('b'), { timeoutMs: 10000, what: 'the second note pinned while dragged', describe });
  // The card following the cursor wears its drag look.
  const cardB = await openPageMatching(port, cardUrl(pinOf('b').slot), { timeoutMs: 5000, describe });
  await waitUntil(() => cardB.evaluate(() => document.querySelector('.is-tearoff-dragging') !== null).catch(() => false),
    { timeoutMs: 5000, what: 'the drag look on the card being torn off' });
  cardB.close();
  for (let i = 1; i <= 10; i++) {
    await xdotool('mousemove', Math.round(outside.x + ((back.x - outside.x) * i) / 10), Math.round(outside.y + ((back.y - outside.y) * i) / 10));
    await sleep(30);
  }
  await sleep(300);
  await xdotool('mouseup', 1);
  await waitUntil(() => readState()?.notes.find((n) => n.id === 'b') && pinOf('b') === null, { timeoutMs: 10000, what: 'the dropped-back note unpinned', describe: async () => JSON.stringify(readState()?.notes) });
  assert.ok(pinOf('a'), 'the first note stays on the desktop');
  const slotB = (await findWindows({ title: '帕维 · 桌面便利贴 2', pid: app.pid }))[0];
  if (slotB) {
    await waitUntil(async () => !(await xdotoolSearch('--onlyvisible', '--name', '^帕维 · 桌面便利贴 2$')).trim(),
      { timeoutMs: 8000, what: 'the cancelled card no longer visible' });
  }
});
