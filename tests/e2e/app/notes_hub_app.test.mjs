// The notes in the real app with the real pet page: a note written on the board is saved by the pet
// page, pinned to the desktop as a sticky note, moved with xdotool, and after kill -9 and a restart the
// note is in notes_state.json and its sticky note stands at the new corner; notes finished by real clicks on
// the sticky note and on the board count in the day's activity, and the recap's receipt lists them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow } from '../lib/x11.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { aimAt, clickInWindow } from '../lib/windowClick.mjs';

const activityFile = (box) => join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop', 'activity_state.json');
const pad2 = (n) => String(n).padStart(2, '0');
const todayKey = () => {
  const d = new Date();
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
};

const stateFile = (box) => join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop', 'notes_state.json');
const readState = (box) => (existsSync(stateFile(box)) ? JSON.parse(readFileSync(stateFile(box), 'utf8')) : null);

async function frame(win) {
  const out = await xdotool('getwindowgeometry', win);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(out);
  return { x: Number(x), y: Number(y) };
}

async function start(box, port) {
  const app = box.launch();
  const describe = () => `stderr:\n${app.stderrTail(40)}`;
  const pet = await openPageMatching(port, /\/desktop\.html/, { timeoutMs: 40000, describe });
  await waitUntil(() => pet.evaluate(() => !!window.__zorvDesktop).catch(() => false), { timeoutMs: 40000, what: 'the pet page booted', describe });
  const invoke = (cmd, args = {}) => pet.evaluate(([c, a]) => window.__PAWVELLA_SHELL__.invoke(c, a), [cmd, args]);
  return { app, pet, invoke, describe };
}

test('a note from the board to the desktop and back after a crash', { timeout: 240000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  const first = await start(box, port);
  assert.equal(await first.invoke('open_notes_overlay'), true);
  const board = await openPageMatching(port, /\/notes\.html/, { timeoutMs: 20000, describe: first.describe });
  await waitUntil(() => board.evaluate(() => !!document.querySelector('#note-list > li')), { timeoutMs: 10000, what: 'the board' });
  await board.evaluate(() => {
    const input = document.getElementById('composer-text');
    input.textContent = '给猫换水';
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  });
  const saved = await waitUntil(() => {
    const s = readState(box);
    return s && s.notes.some((n) => n.text === '给猫换水') ? s : null;
  }, { timeoutMs: 10000, what: 'the note in notes_state.json', describe: first.describe });
  const id = saved.notes.find((n) => n.text === '给猫换水').id;

  await board.evaluate(() => {
    document.querySelector('.note-row .note-tools button[title="贴到桌面"]').click();
  });
  const sticky = await waitForWindow({ title: '帕维 · 桌面便利贴 1', pid: first.app.pid, timeoutMs: 20000, describe: first.describe });
  // Slot 1's own page: the board may have a spare slot's window prewarmed beside it.
  const card = await openPageMatching(port, /\/sticky-note\.html\?(?:.*&)?slot=1(?:&|$)/, { timeoutMs: 20000 });
  await waitUntil(() => card.evaluate(() => document.getElementById('sticky-text')?.textContent === '给猫换水').catch(() => false), { timeoutMs: 15000, what: 'the sticky note text' });
  await xdotool('windowmove', sticky, 210, 160);
  // The window manager makes the move in its own time.
  const moved = await waitUntil(async () => {
    const f = await frame(sticky);
    return f.x === 210 && f.y === 160 && f;
  }, { timeoutMs: 10000, what: 'the sticky note moved to 210,160', describe: async () => JSON.stringify(await frame(sticky)) });
  await waitUntil(() => {
    const pin = readState(box)?.notes.find((n) => n.id === id)?.desktopPin;
    return pin && pin.x === moved.x && pin.y === moved.y;
  }, { timeoutMs: 10000, what: 'the moved corner saved', describe: async () => JSON.stringify(readState(box)?.notes) });

  first.app.child.kill('SIGKILL');
  await first.app.exited;
  const second = await start(box, port);
  const again = await waitForWindow({ title: '帕维 · 桌面便利贴 1', pid: second.app.pid, timeoutMs: 30000, describe: second.describe });
  await waitUntil(async () => {
    const f = await frame(again);
    return f.x === moved.x && f.y === moved.y;
  }, { timeoutMs: 10000, what: 'the sticky note at its saved corner', describe: async () => JSON.stringify(await frame(again)) });
  assert.ok(readState(box).notes.some((n) => n.id === id && n.desktopPin && n.desktopPin.slot === 1));

  // Finished: the sticky note with its ✓, then a note just written (too young for a star: the pet is happy
  // instead) with the board's ✓.
  await waitUntil(() => second.pet.evaluate(() => !!window.__zorvDesktop?.sm?.triggerTryOnHappy).catch(() => false), { timeoutMs: 30000, what: 'the pet page up' });
  await second.pet.evaluate(() => {
    const sm = window.__zorvDesktop.sm;
    const happy = sm.triggerTryOnHappy.bind(sm);
    window.__happy = 0;
    sm.triggerTryOnHappy = (...args) => { window.__happy += 1; return happy(...args); };
  });
  const card2 = await openPageMatching(port, /\/sticky-note\.html\?(?:.*&)?slot=1(?:&|$)/, { timeoutMs: 20000 });
  t.after(() => card2.close());
  await waitUntil(() => card2.evaluate(() => document.getElementById('sticky-text')?.textContent === '给猫换水').catch(() => false), { timeoutMs: 15000, what: 'the sticky note again' });
  // Its tools show while the pointer is over the note.
  const at = await frame(again);
  await xdotool('mousemove', at.x + 60, at.y + 120);
  await waitUntil(() => card2.evaluate(() => !!document.querySelector('.sticky-paper.is-hovered')), { timeoutMs: 5000, what: 'the sticky note\'s tools shown' });
  await clickInWindow(card2, { title: '帕维 · 桌面便利贴 1', pid: second.app.pid }, '#btn-archive');
  await waitUntil(() => readState(box)?.notes.find((n) => n.id === id)?.status === 'done', { timeoutMs: 10000, what: 'the sticky note done', describe: second.describe });
  assert.equal(await second.invoke('open_notes_overlay'), true);
  const board2 = await openPageMatching(port, /\/notes\.html/, { timeoutMs: 20000, describe: second.describe });
  t.after(() => board2.close());
  await waitUntil(() => board2.evaluate(() => !!document.querySelector('#note-list > li')).catch(() => false), { timeoutMs: 10000, what: 'the board again' });
  await board2.evaluate(() => {
    const input = document.getElementById('composer-text');
    input.textContent = '喂鱼';
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  });
  const fresh = await waitUntil(() => readState(box)?.notes.find((n) => n.text === '喂鱼'), { timeoutMs: 10000, what: 'the second note saved' });
  const happyBefore = await second.pet.evaluate(() => window.__happy);
  // A row's tools show while the pointer is over it.
  const boardWin = { title: '帕维 · 动物便签', pid: second.app.pid };
  const row = await aimAt(board2, boardWin, `[data-id="${fresh.id}"]`);
  await xdotool('mousemove', row.x, row.y);
  await clickInWindow(board2, boardWin, `[data-id="${fresh.id}"] button[title="完成归档"]`);
  await waitUntil(() => readState(box)?.notes.find((n) => n.id === fresh.id)?.status === 'done', { timeoutMs: 10000, what: 'the board\'s note done' });
  await waitUntil(() => second.pet.evaluate((n) => window.__happy > n, happyBefore), { timeoutMs: 5000, what: 'the pet happy at a starless finish' });
  const today = todayKey();
  const day = await waitUntil(() => {
    const d = existsSync(activityFile(box)) ? JSON.parse(readFileSync(activityFile(box), 'utf8')).days?.[today] : null;
    return d && d.notesDone >= 2 ? d : null;
  }, { timeoutMs: 15000, what: 'two finished notes in activity_state.json', describe: second.describe });
  assert.equal(day.notesDone, 2, 'each finished note counted once');

  // The recap shows them, and its receipt draws the line.
  await second.invoke('open_recap_window', {});
  const recap = await openPageMatching(port, /\/recap\.html/, { timeoutMs: 20000, describe: second.describe });
  t.after(() => recap.close());
  await waitUntil(() => recap.evaluate(() => document.querySelector('#eco-notes .eco-value')?.textContent === '2 条').catch(() => false),
    { timeoutMs: 15000, what: 'the notes figure on the recap', describe: async () => recap.evaluate(() => document.getElementById('eco-notes').textContent) });
  const drawn = await recap.evaluate(() => {
    const texts = [];
    const fill = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function spy(text, ...rest) { texts.push(String(text)); return fill.call(this, text, ...rest); };
    document.querySelector('[data-theme="warm_paper"]').click();
    CanvasRenderingContext2D.prototype.fillText = fill;
    return texts;
  });
  assert.ok(drawn.includes('完成便签') && drawn.includes('2 条'), `the receipt draws the finished notes: ${JSON.stringify(drawn)}`);
  await sleep(100);
});
