// Pet window control in the real app under Xvfb and openbox: click-through by the input region,
// full-screen passthrough, layering, docking by a native drag, and the rescue.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startHelper } from '../lib/children.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, netWmState, focusedWindow, watchX } from '../lib/x11.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { launchPet, startClickRecorder, clickAt, xdotool, wmctrl, sleep, stacking, activeWindow } from '../lib/pet-app.mjs';
import { join } from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { tmpdir } from 'node:os';
import { screenshot } from '../lib/screen.mjs';

const run = promisify(execFile);
// Screens at the main steps, for review.
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-pet-control');

test('pet window control', { timeout: 180000 }, async (t) => {
  const beneath = await startClickRecorder(t);
  const pet = await launchPet(t);
  const home = await waitUntil(async () => {
    const g = await pet.geometry();
    return g.mapState === 'IsViewable' && g.x === 1280 - 420 - 24 && g.y === 800 - 330 - 24 && g;
  }, { timeoutMs: 5000, what: 'the pet in its default corner', describe: async () => JSON.stringify(await pet.geometry()) });
  const centre = [home.x + 210, home.y + 165];
  await pet.markHitArea();
  const corner = [home.x + 5, home.y + 5];

  // Which side of the pet's input region a click at (x, y) lands on.
  const landsOn = async ([x, y]) => {
    const before = [await pet.presses(), beneath.presses()];
    await clickAt(x, y);
    const after = await waitUntil(async () => {
      const now = [await pet.presses(), beneath.presses()];
      return (now[0] !== before[0] || now[1] !== before[1]) && now;
    }, { timeoutMs: 2000, what: `a press at ${x},${y}` });
    return after[0] > before[0] ? 'page' : 'beneath';
  };

  await t.test('the centre reaches the page, the corner the client beneath', async () => {
    assert.equal(await landsOn(centre), 'page');
    assert.equal(await landsOn(corner), 'beneath');
    await screenshot(join(shots, 'pet-home-over-client.png'));
  });

  await t.test('no hit rectangles or a locked pet let the centre through', async () => {
    assert.deepEqual(await pet.invoke('update_hit_rects', { rects: [] }), { ok: true, value: null });
    assert.equal(await landsOn(centre), 'beneath');
    assert.deepEqual(await pet.invoke('update_hit_rects', { rects: [[0.14, 0.12, 0.72, 0.8]] }), { ok: true, value: null });
    assert.equal(await landsOn(centre), 'page', 'the array form of a hit rectangle');
    await pet.invoke('set_lock_click_through', { locked: true });
    assert.equal(await landsOn(centre), 'beneath');
    await pet.invoke('set_lock_click_through', { locked: false });
  });

  await t.test('bad arguments fail with the dispatcher error and change nothing', async () => {
    const bad = await pet.invoke('update_hit_rects', { rects: [{ x: '1', y: 0, w: 1, h: 1 }] });
    assert.equal(bad.ok, false);
    assert.match(bad.error, /^invalid args `rects` for command `update_hit_rects`: /);
    const noScale = await pet.invoke('set_pet_scale', {});
    assert.equal(noScale.ok, false);
    assert.match(noScale.error, /`scale`/);
    assert.equal(await landsOn(centre), 'page', 'the hit rectangles are still the last good ones');
  });

  await t.test('a full-screen window starts passthrough within 500 ms and its end stops it', async (tt) => {
    const game = await startHelper(t, 'xmessage', ['-name', 'pawvella-game', '-title', 'pawvella-game', 'game']);
    const id = await waitForWindow({ title: 'pawvella-game', timeoutMs: 5000 });
    // When the game became both full-screen and active, by the times the window manager's records of
    // the two changed (each spy prints the value it starts with, then every change).
    const active = await watchX(tt, 'xprop', ['-root', '-spy', '_NET_ACTIVE_WINDOW']);
    const state = await watchX(tt, 'xprop', ['-id', String(id), '-spy', '_NET_WM_STATE']);
    await waitUntil(() => active.length > 0 && state.length > 0, { timeoutMs: 10000, what: 'the spies started' });
    await wmctrl('-i', '-r', id, '-b', 'add,fullscreen');
    await xdotool('windowactivate', '--sync', id);
    const activeAt = await waitUntil(() => active.find((l) => Number(/# (0x[0-9a-f]+)/.exec(l.text)?.[1]) === id)?.at, { timeoutMs: 10000, what: 'the game active' });
    const fullAt = await waitUntil(() => state.find((l) => l.text.includes('_NET_WM_STATE_FULLSCREEN'))?.at, { timeoutMs: 10000, what: 'the game full-screen' });
    const [on] = await waitUntil(async () => {
      const list = (await pet.events('game-passthrough-changed')).filter((e) => e.payload === true);
      return list.length > 0 && list;
    }, { timeoutMs: 10000, what: 'game-passthrough-changed true' });
    // The page's time of arrival on the wall clock.
    const onAt = on.at + await pet.page.evaluate(() => performance.timeOrigin);
    // Checks run every 500 ms, at the start of a round that may sleep 40 ms.
    const took = Math.round(onAt - Math.max(activeAt, fullAt));
    assert.ok(took <= pacedMs(500 + 40), `passthrough ${took} ms after the activation (${pacedMs(540)} ms allowed on this machine now)`);
    assert.deepEqual(await pet.invoke('get_game_passthrough_state'), { ok: true, value: true });
    await screenshot(join(shots, 'passthrough-fullscreen.png'));
    game.kill('SIGTERM');
    await waitUntil(async () => (await pet.events('game-passthrough-changed')).some((e) => e.payload === false),
      { timeoutMs: 10000, what: 'game-passthrough-changed false' });
    assert.deepEqual(await pet.invoke('get_game_passthrough_state'), { ok: true, value: false });
  });

  await t.test('show-desktop: the pet is back within 300 ms without being activated', async (tt) => {
    // Timed by the pet window's own notices, as they come: a poll starting xwininfo each time would
    // measure the machine's pace of starting programs.
    const notices = await watchX(tt, 'xev', ['-id', String(pet.win), '-event', 'structure', '-event', 'property']);
    // Watching once a property set after its start comes through.
    await waitUntil(async () => {
      await run('xprop', ['-id', String(pet.win), '-f', '_PAWVELLA_TEST_MARK', '8s', '-set', '_PAWVELLA_TEST_MARK', 'x'], { timeout: 5000 });
      return notices.some((n) => n.text.includes('(_PAWVELLA_TEST_MARK)'));
    }, { timeoutMs: 10000, what: 'xev watching the pet window' });
    const from = notices.length;
    await wmctrl('-k', 'on');
    const seen = (kind, after) => notices.slice(after).findIndex((n) => n.text.startsWith(`${kind} event`));
    const hidden = await waitUntil(() => { const i = seen('UnmapNotify', from); return i >= 0 && from + i; }, { timeoutMs: 10000, what: 'the pet hidden' });
    const shown = await waitUntil(() => { const i = seen('MapNotify', hidden); return i >= 0 && hidden + i; }, { timeoutMs: 10000, what: 'the pet mapped again' });
    const took = notices[shown].at - notices[hidden].at;
    assert.ok(took <= pacedMs(300), `back ${took} ms after it was hidden (${pacedMs(300)} ms allowed on this machine now)`);
    await waitUntil(async () => (await pet.geometry()).mapState === 'IsViewable', { timeoutMs: 10000, what: 'the pet viewable' });
    assert.notEqual(await focusedWindow(), pet.win, 'no keyboard focus');
    assert.notEqual(await activeWindow(), pet.win, 'not the active window');
    await wmctrl('-k', 'off');
  });

  await t.test('always-on-top off drops ABOVE and puts the pet right below the active window', async () => {
    await xdotool('windowactivate', '--sync', beneath.id);
    assert.deepEqual(await pet.invoke('set_always_on_top', { enabled: false }), { ok: true, value: null });
    await waitUntil(async () => !(await netWmState(pet.win)).includes('_NET_WM_STATE_ABOVE'), { timeoutMs: 3000, what: 'ABOVE removed' });
    await waitUntil(async () => {
      const order = await stacking();
      return order.indexOf(pet.win) === order.indexOf(beneath.id) - 1;
    }, { timeoutMs: 3000, what: 'the pet directly below the active window', describe: async () => JSON.stringify(await stacking()) });
    await pet.invoke('set_always_on_top', { enabled: true });
    await waitUntil(async () => (await netWmState(pet.win)).includes('_NET_WM_STATE_ABOVE'), { timeoutMs: 3000, what: 'ABOVE again' });
  });

  await t.test('a drop 5 px from the left docks there and undock_pet returns', async () => {
    const start = await pet.geometry();
    await xdotool('mousemove', start.x + 210, start.y + 165);
    await sleep(100);
    await xdotool('mousedown', 1);
    assert.deepEqual(await pet.invoke('begin_pet_drag', { grabNx: 0.5, grabNy: 0.5, sessionId: 1 }), { ok: true, value: null });
    for (const x of [800, 500, 200, 5]) {
      await xdotool('mousemove', x, 400);
      await sleep(60);
    }
    await xdotool('mouseup', 1);
    const [docked] = await waitUntil(async () => {
      const list = (await pet.events('pet-dock-changed')).filter((e) => e.payload.docked);
      return list.length > 0 && list;
    }, { timeoutMs: 3000, what: 'pet-dock-changed docked' });
    assert.deepEqual(docked.payload, { docked: true, edge: 'left' });
    await waitUntil(async () => (await pet.geometry()).x === 0, { timeoutMs: 2000, what: 'the pet at the work-area left' });
    await screenshot(join(shots, 'docked-left.png'));
    const moving = (await pet.events('pet-drag-motion')).filter((e) => e.payload.dragging);
    assert.ok(moving.length >= 3, `drag motion reported (${moving.length})`);
    assert.deepEqual(Object.keys(moving[0].payload), ['dragging', 'vx', 'vy', 'sessionId', 'previewEdge', 'native']);
    assert.deepEqual(await pet.invoke('get_dock_state'), { ok: true, value: { docked: true, edge: 'left' } });
    assert.deepEqual(await pet.invoke('undock_pet'), { ok: true, value: { docked: false, edge: null } });
    await waitUntil(async () => {
      const g = await pet.geometry();
      return g.x === start.x && g.y === start.y;
    }, { timeoutMs: 2000, what: 'the pet back where the drag began', describe: async () => JSON.stringify(await pet.geometry()) });
  });

  await t.test('reset_pet_position brings an off-screen pet to its default corner', async () => {
    // The window manager keeps a few pixels of a window on screen; under 64 px counts as off screen.
    await xdotool('windowmove', pet.win, 1500, 900);
    await waitUntil(async () => (await pet.geometry()).x > 1280 - 64, { timeoutMs: 2000, what: 'the pet off screen' });
    assert.deepEqual(await pet.invoke('reset_pet_position'), { ok: true, value: null });
    const [rescue] = await waitUntil(async () => {
      const list = await pet.events('pet-rescue');
      return list.length > 0 && list;
    }, { timeoutMs: 3000, what: 'pet-rescue' });
    assert.deepEqual(Object.keys(rescue.payload), ['forceReset', 'reason', 'seq']);
    assert.equal(rescue.payload.forceReset, true);
    assert.equal(rescue.payload.reason, 'reset_pet_position');
    await waitUntil(async () => {
      const g = await pet.geometry();
      return g.x === home.x && g.y === home.y;
    }, { timeoutMs: 2000, what: 'the pet in its default corner', describe: async () => JSON.stringify(await pet.geometry()) });
  });
});
