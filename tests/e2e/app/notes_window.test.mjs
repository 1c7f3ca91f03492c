// The notes window in the real app under Xvfb and openbox: opened from the pet page, placed beside the
// pet (bottoms aligned, 14 px apart), its position written once after a drag settles, and found there
// again after a restart. The board is screenshot in the real window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, netWmState } from '../lib/x11.mjs';
import { launchPet, xdotool, sleep } from '../lib/pet-app.mjs';

const NOTES_TITLE = '帕维 · 动物便签';
const posFile = (box) => join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop', 'notes_window_pos.json');

async function frame(win) {
  const out = await xdotool('getwindowgeometry', win);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(out);
  const [, w, h] = /Geometry: (\d+)x(\d+)/.exec(out);
  return { x: Number(x), y: Number(y), w: Number(w), h: Number(h) };
}

test('the notes window beside the pet, its saved place and the board', { timeout: 180000 }, async (t) => {
  const pet = await launchPet(t);
  await xdotool('windowmove', pet.win, 900, 380);
  await sleep(600);
  const port = Number(pet.box.env.PAWVELLA_REMOTE_DEBUG_PORT);

  assert.deepEqual(await pet.invoke('open_notes_overlay'), { ok: true, value: true });
  const win = await waitForWindow({ title: NOTES_TITLE, pid: pet.app.pid, timeoutMs: 15000, describe: pet.describe });
  const board = await openPageMatching(port, /\/notes\.html\?app=2\.0\.0/, { timeoutMs: 15000 });
  t.after(() => board.close());
  await waitUntil(() => board.evaluate(() => document.querySelectorAll('#note-list > li').length > 0), { timeoutMs: 10000, what: 'the board' });

  await t.test('placed left of the pet with bottoms aligned and kept on top', async () => {
    const p = await pet.geometry();
    const n = await waitUntil(async () => {
      const g = await frame(win);
      return g.w === 320 ? g : null;
    }, { timeoutMs: 5000, what: 'the notes window at 320 px' });
    assert.equal(n.x + n.w + 14, p.x, `notes ${JSON.stringify(n)} pet ${JSON.stringify(p)}`);
    assert.equal(n.y + n.h, p.y + p.height, `notes ${JSON.stringify(n)} pet ${JSON.stringify(p)}`);
    assert.ok((await netWmState(win)).includes('_NET_WM_STATE_ABOVE'));
  });

  await t.test('the board in the real window', async () => {
    await board.evaluate(() => {
      const input = document.getElementById('composer-text');
      input.innerHTML = '买牛奶 <strong>两盒</strong>';
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    });
    await waitUntil(() => board.evaluate(() => document.querySelector('.note-row strong')?.textContent === '两盒'), { timeoutMs: 5000, what: 'the new note' });
    mkdirSync(join(process.cwd(), 'test-output', 'notes-window'), { recursive: true });
    writeFileSync(join(process.cwd(), 'test-output', 'notes-window', 'board.png'), await board.screenshot());
  });

  await t.test('a two-second drag writes the position once, after it settles', async () => {
    const mtime = () => (existsSync(posFile(pet.box)) ? statSync(posFile(pet.box)).mtimeMs : 0);
    // The placement's own moves settle first: they write the place a moment after the last of them, which a
    // loaded machine makes seconds late, so that write is waited for here rather than seen among the drag's (a
    // placement that wrote nothing leaves nothing to wait for).
    await sleep(800);
    const start = await frame(win);
    await waitUntil(() => {
      if (!existsSync(posFile(pet.box))) return false;
      const pos = JSON.parse(readFileSync(posFile(pet.box), 'utf8'));
      return pos.x === start.x && pos.y === start.y;
    }, { timeoutMs: 5000, what: 'the placement written' }).catch(() => null);
    const before = mtime();
    // Twenty moves 100 ms apart from one xdotool (a slow start of a program between them would pass for the
    // end of the drag); every write seen meanwhile is kept, to be told from the one at the last place.
    const moves = Array.from({ length: 20 }, (_, k) => [...(k ? ['sleep', 0.1] : []), 'windowmove', win, start.x - 10 * (k + 1), start.y - 5 * (k + 1)]).flat();
    const writes = [];
    let seen = before;
    let dragging = true;
    const drag = xdotool(...moves).finally(() => { dragging = false; });
    while (dragging) {
      if (mtime() !== seen) {
        seen = mtime();
        writes.push(readFileSync(posFile(pet.box), 'utf8'));
      }
      await sleep(20);
    }
    await drag;
    const end = await frame(win);
    // The write after the last move may come before this loop saw xdotool end; any other is one mid-drag.
    const midDrag = writes.map((w) => JSON.parse(w)).filter((pos) => pos.x !== end.x || pos.y !== end.y);
    assert.deepEqual(midDrag, [], 'no write while moves keep coming');
    const saved = await waitUntil(() => {
      if (mtime() === before) return null;
      const pos = JSON.parse(readFileSync(posFile(pet.box), 'utf8'));
      return pos.x === end.x && pos.y === end.y ? pos : null;
    }, { timeoutMs: 10000, what: 'notes_window_pos.json at the last place' });
    assert.deepEqual(Object.keys(saved), ['x', 'y', 'dpi', 'updatedAt']);
    assert.deepEqual([saved.x, saved.y], [end.x, end.y]);
    const stamp = statSync(posFile(pet.box)).mtimeMs;
    await sleep(800);
    assert.equal(statSync(posFile(pet.box)).mtimeMs, stamp, 'written once');
    t.diagnostic(`saved at ${saved.x},${saved.y}`);
    pet.saved = saved;
  });

  await t.test('after a restart the window opens at its saved place', async (st) => {
    await pet.app.stop();
    const again = await launchPet(st, { prepare: (box) => cpSync(pet.box.home, box.home, { recursive: true }) });
    assert.deepEqual(await again.invoke('toggle_notes_overlay'), { ok: true, value: true });
    const win2 = await waitForWindow({ title: NOTES_TITLE, pid: again.app.pid, timeoutMs: 15000, describe: again.describe });
    const g = await waitUntil(async () => {
      const f = await frame(win2);
      return f.x === pet.saved.x && f.y === pet.saved.y ? f : null;
    }, { timeoutMs: 5000, what: 'the saved place', describe: async () => JSON.stringify(await frame(win2)) });
    assert.equal(g.w, 320);
    assert.deepEqual(await again.invoke('toggle_notes_overlay'), { ok: true, value: false });
    await waitUntil(async () => (await again.invoke('get_secondary_windows_state')).value?.notes !== true, { timeoutMs: 5000, what: 'closed' });
  });
});
