// Six sticky notes in the real app under Xvfb and openbox: the default layout, no taskbar entries, the
// top layer as _NET_WM_STATE_ABOVE and the bottom one as _NET_WM_STATE_BELOW, revive after show-desktop,
// a user's move reported back, and an empty sync closing them all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, netWmState } from '../lib/x11.mjs';
import { launchPet, xdotool, wmctrl, sleep } from '../lib/pet-app.mjs';
import { startHelper } from '../lib/children.mjs';

const title = (slot) => `帕维 · 桌面便利贴 ${slot}`;

async function frame(win) {
  const out = await xdotool('getwindowgeometry', win);
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(out);
  return { x: Number(x), y: Number(y) };
}

async function mapState(win) {
  const out = await xdotool('getwindowname', win).then(() => import('node:child_process'))
    .then(({ execFileSync }) => execFileSync('xwininfo', ['-id', String(win)], { encoding: 'utf8' }));
  return /Map State:\s*(\w+)/.exec(out)?.[1];
}

test('six sticky notes on the desktop', { timeout: 180000 }, async (t) => {
  const pet = await launchPet(t);
  const items = [1, 2, 3, 4, 5, 6].map((slot) => ({ slot, noteId: `n${slot}`, topmost: slot === 2, x: null, y: null, dpi: 1, w: 256, h: 252 }));
  const answer = await pet.invoke('sync_sticky_windows', { items });
  assert.deepEqual(answer, { ok: true, value: [1, 2, 3, 4, 5, 6] });
  const wins = [];
  for (let slot = 1; slot <= 6; slot++) wins[slot] = await waitForWindow({ title: title(slot), pid: pet.app.pid, timeoutMs: 20000, describe: pet.describe });

  await t.test('default layout, no taskbar, one on top and the rest below', async () => {
    await waitUntil(async () => (await netWmState(wins[1])).includes('_NET_WM_STATE_BELOW'), { timeoutMs: 8000, what: 'slot 1 below' });
    const spots = [];
    for (let slot = 1; slot <= 6; slot++) spots[slot] = await frame(wins[slot]);
    assert.equal(spots[1].x - spots[2].x, 10, 'the middle row is staggered');
    assert.equal(spots[1].x - spots[4].x, 274, 'the left column');
    assert.equal(spots[2].y - spots[1].y, 217, 'rows overlap by the 0.86 step');
    for (let slot = 1; slot <= 6; slot++) {
      const state = await netWmState(wins[slot]);
      assert.ok(state.includes('_NET_WM_STATE_SKIP_TASKBAR'), `slot ${slot}: ${state}`);
      assert.equal(state.includes('_NET_WM_STATE_ABOVE'), slot === 2, `slot ${slot}: ${state}`);
      if (slot !== 2) assert.ok(state.includes('_NET_WM_STATE_BELOW'), `slot ${slot}: ${state}`);
    }
  });

  // Show-desktop hides the notes; the app's layering keeper brings them back by itself (a pager activation,
  // which ends the mode), too fast to catch by polling: the root's own record of the mode is followed.
  await t.test('after show-desktop all six come back, and revive keeps them shown', async (tt) => {
    for (let slot = 1; slot <= 6; slot++) {
      await waitUntil(async () => (await mapState(wins[slot])) === 'IsViewable', { timeoutMs: 10000, what: `slot ${slot} shown` });
    }
    const spy = await startHelper(tt, 'xprop', ['-root', '-spy', '_NET_SHOWING_DESKTOP'], { stdio: ['ignore', 'pipe', 'ignore'] });
    let seen = '';
    spy.stdout.on('data', (chunk) => { seen += chunk; });
    const modes = () => [...seen.matchAll(/= (\d)/g)].map((m) => m[1]).join('');
    await waitUntil(() => modes().length > 0, { timeoutMs: 5000, what: 'the mode read' });
    await wmctrl('-k', 'on');
    await waitUntil(() => /10/.test(modes()), { timeoutMs: 10000, what: `show-desktop entered and left (${modes()})` });
    for (let slot = 1; slot <= 6; slot++) {
      await waitUntil(async () => (await mapState(wins[slot])) === 'IsViewable', { timeoutMs: 5000, what: `slot ${slot} back` });
    }
    assert.deepEqual(await pet.invoke('revive_sticky_windows'), { ok: true, value: null });
    for (let slot = 1; slot <= 6; slot++) assert.equal(await mapState(wins[slot]), 'IsViewable', `slot ${slot} after revive`);
  });

  await t.test('a user move is reported once, at its new corner', async () => {
    await pet.page.evaluate(() => {
      window.__PAWVELLA_SHELL__.listen('sticky-pos-moved', (e) => window.__events.push({ name: 'sticky-pos-moved', payload: e.payload }));
    });
    // Five moves 60 ms apart from one xdotool, so that a slow start of a program between them cannot
    // pass for the end of the move.
    const moves = [1, 2, 3, 4, 5].flatMap((i) => [...(i > 1 ? ['sleep', 0.06] : []), 'windowmove', wins[3], 100 + 20 * i, 120 + 10 * i]);
    await xdotool(...moves);
    const moved = await waitUntil(async () => {
      const list = await pet.events('sticky-pos-moved');
      return list.length ? list : null;
    }, { timeoutMs: 10000, what: 'sticky-pos-moved' });
    await sleep(600);
    const all = await pet.events('sticky-pos-moved');
    assert.equal(all.length, 1, JSON.stringify(all));
    const at = await frame(wins[3]);
    assert.deepEqual(moved[0].payload, { slot: 3, x: at.x, y: at.y, dpi: 1 });
  });

  await t.test('an empty sync closes every note without telling the pet page', async () => {
    await pet.page.evaluate(() => {
      window.__PAWVELLA_SHELL__.listen('sticky-window-closed', (e) => window.__events.push({ name: 'sticky-window-closed', payload: e.payload }));
    });
    assert.deepEqual(await pet.invoke('sync_sticky_windows', { items: [] }), { ok: true, value: [] });
    await waitUntil(async () => {
      const { execFileSync } = await import('node:child_process');
      const out = execFileSync('wmctrl', ['-l'], { encoding: 'utf8' });
      return !/桌面便利贴/.test(out);
    }, { timeoutMs: 8000, what: 'the sticky windows gone' });
    assert.deepEqual(await pet.events('sticky-window-closed'), []);
  });
});
