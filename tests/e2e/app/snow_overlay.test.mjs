// The snow overlay in the real app under Xvfb, openbox and xcompmgr: its window, the surfaces of
// other windows, pointer capture, game passthrough, a quick off and on, and screenshots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { geometry, netWmState, readProps, waitForWindow } from '../lib/x11.mjs';
import { launchPet, startClickRecorder, clickAt, xdotool, wmctrl, sleep } from '../lib/pet-app.mjs';
import { screenshotRoot } from '../lib/screenshot.mjs';
import { startHelper } from '../lib/children.mjs';

const OUT = join(process.cwd(), 'build', 'e2e-screens');

const startCompositor = (t) => startHelper(t, 'xcompmgr', ['-n']);

// An xev window at a user-given place (xev sets USPosition for -geometry).
async function probeWindow(t, name, geo) {
  const child = await startHelper(t, 'xev', ['-geometry', geo, '-event', 'structure', '-name', name]);
  const id = await waitForWindow({ title: name, timeoutMs: 5000 });
  return { id, child };
}

async function frameRect(id) {
  const g = await geometry(id);
  const { _NET_FRAME_EXTENTS: raw } = await readProps(id, ['_NET_FRAME_EXTENTS']);
  const [l, r, top, b] = raw ? raw.split(',').map((v) => Number(v.trim())) : [0, 0, 0, 0];
  return { left: g.x - l, top: g.y - top, right: g.x + g.width + r, bottom: g.y + g.height + b };
}

test('the snow overlay over the desktop', { timeout: 240000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  await startCompositor(t);
  await sleep(500);
  const pet = await launchPet(t);
  const port = Number(pet.box.env.PAWVELLA_REMOTE_DEBUG_PORT);
  await xdotool('mousemove', 5, 5);
  const on = await pet.invoke('set_snow_overlay_active', { active: true, config: { mode: 'on', intensity: 100, wind: 10 } });
  assert.deepEqual(on, { ok: true, value: true });
  const overlay = await waitForWindow({ title: '帕维 · 冬日飘雪', pid: pet.app.pid, timeoutMs: 20000, describe: pet.describe })
    .catch(() => waitForWindow({ title: '冬日飘雪', pid: pet.app.pid, timeoutMs: 5000, describe: pet.describe }));
  const snow = await openPageMatching(port, /snow\.html/, { describe: pet.describe });
  t.after(() => snow.close());
  const [sw, sh] = (await xdotool('getdisplaygeometry')).trim().split(/\s+/).map(Number);
  const screen = { width: sw, height: sh };
  const frame = () => snow.evaluate(() => window.__pawvellaSnow.page.frame);

  await t.test('maps on the pet monitor one pixel short, above, without taking clicks', async () => {
    const g = await waitUntil(async () => {
      const now = await geometry(overlay);
      return now.mapState === 'IsViewable' && now.height === screen.height - 1 && now;
    }, { timeoutMs: 10000, what: 'the placed overlay', describe: async () => JSON.stringify(await geometry(overlay)) });
    assert.equal(g.x, 0);
    assert.equal(g.width, screen.width);
    assert.ok((await netWmState(overlay)).includes('_NET_WM_STATE_ABOVE'));
    const beneath = await startClickRecorder(t, '300x200+40+420');
    await sleep(300);
    await clickAt(150, 520);
    await waitUntil(() => beneath.presses() > 0, { timeoutMs: 3000, what: 'a click through the overlay' });
    // Capture takes the whole window: the click stays on the overlay.
    const before = beneath.presses();
    assert.deepEqual(await snow.evaluate(() => window.__PAWVELLA_SHELL__.invoke('set_snow_overlay_capture', { capture: true })), null);
    await sleep(300);
    await clickAt(160, 520);
    await sleep(300);
    assert.equal(beneath.presses(), before, 'captured');
    await snow.evaluate(() => window.__PAWVELLA_SHELL__.invoke('set_snow_overlay_capture', { capture: false }));
    await sleep(300);
    await clickAt(170, 520);
    await waitUntil(() => beneath.presses() > before, { timeoutMs: 3000, what: 'clicks pass again' });
    await xdotool('windowunmap', beneath.id);
  });

  let probe;
  await t.test('a window gives a surface six pixels in from its top corners, keyed by its id', async () => {
    probe = await probeWindow(t, 'snow-probe', '420x260+260+160');
    const rect = await frameRect(probe.id);
    const surface = await waitUntil(async () => (await frame())?.surfaces?.find((s) => s.id === probe.id * 256),
      { timeoutMs: 5000, what: 'the probe surface', describe: async () => JSON.stringify(await frame()) });
    assert.deepEqual({ x: surface.x, y: surface.y, width: surface.width, kind: surface.kind },
      { x: rect.left + 6, y: rect.top, width: rect.right - rect.left - 12, kind: 'window' });
    const walls = (await frame()).walls.filter((w) => w.windowId === probe.id).map((w) => w.side);
    assert.deepEqual(walls, ['left', 'right']);
  });

  await t.test('moving the window sheds its pile; closing it removes it', async () => {
    const id = probe.id * 256;
    await snow.evaluate((pid) => {
      const pile = window.__pawvellaSnow.sim.piles.get(pid);
      for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i];
      pile.recomputeTotal();
    }, id);
    await xdotool('windowmove', probe.id, 300, 200);
    const shed = await waitUntil(() => snow.evaluate((pid) => {
      const pile = window.__pawvellaSnow.sim.piles.get(pid);
      return pile && pile.x > 300 && { total: pile.total, clumps: window.__pawvellaSnow.sim.clumps.length };
    }, id), { timeoutMs: 5000, what: 'the moved pile' });
    assert.ok(shed.total < 30, `emptied: ${shed.total}`);
    assert.ok(shed.clumps > 0);
    probe.child.kill('SIGTERM');
    await waitUntil(async () => !(await frame()).surfaces.some((s) => s.id === id), { timeoutMs: 5000, what: 'the surface gone' });
    assert.equal(await snow.evaluate((pid) => window.__pawvellaSnow.sim.piles.has(pid), id), false);
  });

  await t.test('screenshots of settled snow and snowmen', async () => {
    const a = await probeWindow(t, 'snow-shot-a', '520x300+120+140');
    const b = await probeWindow(t, 'snow-shot-b', '360x220+520+360');
    await waitUntil(async () => (await frame()).surfaces.filter((s) => s.kind === 'window').length >= 2,
      { timeoutMs: 5000, what: 'two surfaces' });
    await sleep(1000);  // the window manager has placed and framed them
    await snow.evaluate(([ia, ib]) => {
      const { sim } = window.__pawvellaSnow;
      for (const pile of sim.piles.values()) {
        for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i] * (0.75 + 0.25 * Math.sin(i / 3));
        pile.recomputeTotal();
      }
      const pa = sim.piles.get(ia * 256);
      sim.spawnSnowmanByCompanion(pa, pa.x + 120);
      const pb = sim.piles.get(ib * 256);
      const base = sim._newBall({ x: pb.x + 200, y: pb.y - 24 + 1.2, r: 24, pileId: pb.id });
      const head = sim._newBall({ x: pb.x + 200, y: pb.y - 60, r: 14, pileId: pb.id, belowId: base.id });
      sim._assembleSnowman([base, head], {});
      sim._newBall({ x: pb.x + 60, y: pb.y - 12 + 1.2, r: 12, pileId: pb.id });
    }, [a.id, b.id]);
    // Software GL draws this window slowly here: wait for a few pictures after the change.
    await snow.evaluate(() => {
      const { sim } = window.__pawvellaSnow;
      window.__steps = 0;
      const step = sim.step.bind(sim);
      sim.step = (dt) => { window.__steps += 1; step(dt); };
    });
    await waitUntil(() => snow.evaluate(() => window.__steps >= 8), { timeoutMs: 20000, what: 'pictures drawn' });
    await waitUntil(() => snow.evaluate(() => window.__pawvellaSnow.sim.getSnowmanStacks().length >= 2), { timeoutMs: 20000, what: 'two snowmen settled' });
    await screenshotRoot(join(OUT, 'snow-settled.png'));
  });

  await t.test('a full-screen window in game-safe mode hides the overlay after one paused frame', async () => {
    await snow.evaluate(() => {
      window.__pausedFrames = 0;
      window.__PAWVELLA_SHELL__.listen('snow-surfaces', (e) => { if (e.payload.paused) window.__pausedFrames += 1; });
    });
    const game = await probeWindow(t, 'snow-game', '400x300+100+100');
    await wmctrl('-i', '-r', game.id, '-b', 'add,fullscreen');
    await xdotool('windowactivate', game.id).catch(() => {});
    await waitUntil(async () => (await geometry(overlay)).mapState !== 'IsViewable',
      { timeoutMs: 10000, what: 'the overlay hidden', describe: pet.describe });
    await waitUntil(() => snow.evaluate(() => window.__pausedFrames > 0), { timeoutMs: 10000, what: 'a paused frame' });
    await sleep(800);  // no second one follows
    assert.equal(await snow.evaluate(() => window.__pausedFrames), 1);
    game.child.kill('SIGTERM');
    await waitUntil(async () => (await geometry(overlay)).mapState === 'IsViewable', { timeoutMs: 10000, what: 'the overlay back' });
  });

  await t.test('off then on within 50 ms keeps the frames coming', async () => {
    const [off, again] = await pet.page.evaluate(() => {
      const shell = window.__PAWVELLA_SHELL__;
      const first = shell.invoke('set_snow_overlay_active', { active: false });
      return new Promise((resolve) => setTimeout(async () => {
        const second = shell.invoke('set_snow_overlay_active', { active: true });
        resolve([await first, await second]);
      }, 20));
    });
    assert.deepEqual([off, again], [false, true]);
    const boot = await waitUntil(async () => {
      const b = await pet.invoke('get_snow_overlay_bootstrap');
      return b.value && b.value.active && b.value.frame && b;
    }, { timeoutMs: 15000, what: 'a frame of the overlay switched on again', describe: pet.describe });
    assert.equal(boot.value.active, true, pet.describe());
    assert.ok(boot.value.frame && Array.isArray(boot.value.frame.surfaces), 'a fresh frame');
    const again2 = await waitForWindow({ title: '帕维 · 冬日飘雪', pid: pet.app.pid, timeoutMs: 10000 });
    assert.equal((await geometry(again2)).mapState, 'IsViewable');
  });
});
