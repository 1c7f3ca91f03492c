// The notes badge and the recap prompt of the real pet page in the real app: the pill counts the stored
// notes, a due reminder turns it into a card whose "done" button, clicked through the window with xdotool,
// marks the note done in notes_state.json; after a real end of work the recap prompt shows and opens the recap.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { findWindows } from '../lib/x11.mjs';
import { clickAt, xdotool } from '../lib/pet-app.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

const REAL_PAGES = { PAWVELLA_TEST_ASSETS: 'real' };
const dataDir = (box) => join(box.home, '.local', 'share', 'com.pawvella.desktop');
const notesFile = (box) => join(dataDir(box), 'notes_state.json');
const readNotes = (box) => (existsSync(notesFile(box)) ? JSON.parse(readFileSync(notesFile(box), 'utf8')) : null);

function saveArtifact(name, png) {
  const dir = join(ARTIFACT_ROOT, 'pet-page');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), png);
}

const note = (id, text, t, extra = {}) => ({ id, text, status: 'active', createdAt: t - 600000, updatedAt: t - 600000, ...extra });

// The centre of an element of the pet page on the screen.
async function screenPoint(pet, win, selector) {
  const r = await pet.evaluate((sel) => {
    const b = document.querySelector(sel).getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  }, selector);
  const out = await xdotool('getwindowgeometry', win);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(out);
  return { x: Math.round(Number(x) + r.x), y: Math.round(Number(y) + r.y) };
}

test('notes badge: the count, a due card, "done" saved; the recap prompt after the end of work', { timeout: 150000 }, async (t) => {
  const t0 = Date.now();
  // The reminder comes due once the pill has been seen: far enough ahead for the real pages to start at this
  // machine's pace (a due reminder shows its card in place of the pill).
  const remindAt = t0 + pacedMs(15000);
  const { box, app, pet } = await launchPetWindow({
    env: REAL_PAGES,
    prepare: (b) => {
      mkdirSync(dataDir(b), { recursive: true });
      writeFileSync(notesFile(b), JSON.stringify({
        version: 1, revision: 4, updatedAt: t0 - 600000,
        notes: [note('buy_food', '买猫粮', t0), note('call_vet', '打电话预约猫咪体检', t0, { remindAt })],
      }));
    },
  });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const describe = () => `stderr:\n${app.stderrTail(30)}`;
  await waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active)),
    { timeoutMs: 30000, what: 'the pet page', describe });
  const [{ id: win } = {}] = await findWindows({ title: '帕维', pid: app.pid });
  assert.ok(win, 'the pet window');
  const badge = () => pet.evaluate(() => window.__zorvDesktop.notesBadge);
  // Whether the middle of an element lies in the hit rectangles the page last sent: the window takes a click
  // there once it has them, which a loaded page sends frames late.
  const inHitRects = (selector) => pet.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    const cx = (r.left + r.width / 2) / innerWidth;
    const cy = (r.top + r.height / 2) / innerHeight;
    return window.__zorvDesktop.lastHitRects.some((h) => cx >= h.x && cx <= h.x + h.w && cy >= h.y && cy <= h.y + h.h);
  }, selector);

  await t.test('the pill counts the active notes and lies in the hit rectangles', async () => {
    const view = await waitUntil(async () => {
      const v = await badge();
      if (v && v.mode === 'due') throw new Error(`the reminder came due before the pill was seen, ${Date.now() - t0} ms after the launch`);
      return v && v.mode === 'pill' ? v : null;
    }, { timeoutMs: 10000, what: 'the pill', describe });
    t.diagnostic(`the pill seen ${Date.now() - t0} ms after the launch, the reminder due at ${remindAt - t0} ms`);
    assert.equal(view.count, 2);
    const shown = await pet.evaluate(() => ({
      count: document.getElementById('desktop-notes-count').textContent,
      title: document.getElementById('desktop-notes-badge').title,
    }));
    assert.deepEqual(shown, { count: '2', title: '手账笔记本 · 2条待办（点击打开动物便签 · 可拖动位置' });
    await waitUntil(() => inHitRects('#desktop-notes-badge'), { timeoutMs: 5000, what: 'the pill in the hit rectangles' });
    saveArtifact('notes-pill.png', await pet.screenshot());
  });

  await t.test('the reminder comes due: the card rings; "done" clicked on the screen marks the note done', async () => {
    await waitUntil(async () => (await badge())?.mode === 'due', { timeoutMs: 30000 + Math.max(0, remindAt - Date.now()), what: 'the due card', describe });
    const texts = await pet.evaluate(() => ['text', 'done', 'snooze'].map((k) => document.getElementById(`desktop-notes-due-${k}`).textContent));
    assert.deepEqual(texts, ['打电话预约猫咪体检', '搞定了', '拖 10 分']);
    assert.equal((await badge()).ringing, true, 'the card rings while the alarm rings');
    // The card's box reaches the window's input region before the click.
    await waitUntil(() => inHitRects('#desktop-notes-due-done'), { timeoutMs: 5000, what: 'the card in the hit rectangles' });
    await new Promise((r) => setTimeout(r, 400));
    saveArtifact('notes-due-card.png', await pet.screenshot());
    const at = await screenPoint(pet, win, '#desktop-notes-due-done');
    await clickAt(at.x, at.y);
    const stored = await waitUntil(() => {
      const s = readNotes(box);
      const n = s && s.notes.find((x) => x.id === 'call_vet');
      return n && n.status === 'done' ? s : null;
    }, { timeoutMs: 10000, what: 'the note done in notes_state.json', describe });
    assert.equal(stored.notes.find((x) => x.id === 'buy_food').status, 'active');
    const after = await waitUntil(async () => {
      const v = await badge();
      return v && v.mode === 'pill' ? v : null;
    }, { timeoutMs: 5000, what: 'the pill again' });
    assert.equal(after.count, 1);
    // A completed note older than 30 s with a real text earns its star.
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.shop.lifetimeNotesStars === 1), { timeoutMs: 5000, what: 'the note star in the shop' });
  });

  await t.test('after a real end of work the recap prompt shows and opens the recap window', async () => {
    await pet.evaluate(() => {
      const d = window.__zorvDesktop;
      d.sm.triggerOffWorkCelebration(performance.now(), { preview: false, slotTime: '18:00' });
      // Over early, so that the 16 s check finds it ended.
      d.sm.dismissOffWorkCelebration(performance.now());
    });
    assert.deepEqual(await pet.evaluate(() => window.__zorvDesktop.recapPrompt), { shown: false, pending: true });
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.recapPrompt.shown), { timeoutMs: 25000, what: 'the recap prompt', describe });
    await waitUntil(() => inHitRects('#desktop-recap-prompt-open'), { timeoutMs: 5000, what: 'the prompt in the hit rectangles' });
    await new Promise((r) => setTimeout(r, 300));
    saveArtifact('recap-prompt.png', await pet.screenshot());
    const at = await screenPoint(pet, win, '#desktop-recap-prompt-open');
    await clickAt(at.x, at.y);
    const port = Number(box.env.PAWVELLA_REMOTE_DEBUG_PORT);
    const recap = await openPageMatching(port, /\/recap\.html/, { timeoutMs: 20000, describe });
    recap.close();
    assert.equal((await pet.evaluate(() => window.__zorvDesktop.recapPrompt)).shown, false, 'the prompt hides');
  });
});
