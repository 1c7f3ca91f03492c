// The pet on two monitors (Xorg with the dummy driver, LEFT and RIGHT side by side): placement,
// docking that never crosses to the neighbour, and a panel's strut in the work area.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, readProps } from '../lib/x11.mjs';
import { launchPet, xdotool, sleep } from '../lib/pet-app.mjs';
import { tmpdir } from 'node:os';
import { screenshot } from '../lib/screen.mjs';
import { startHelper } from '../lib/children.mjs';

const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-pet-monitors');

const run = promisify(execFile);
const DEFAULT_ON_LEFT = { x: 1920 - 420 - 24, y: 1080 - 330 - 24 };

// Drags the pet by a native drag from its centre along `path` and drops it at the last point.
async function dragTo(pet, path) {
  const g = await pet.geometry();
  await xdotool('mousemove', g.x + 210, g.y + 165);
  await sleep(100);
  await xdotool('mousedown', 1);
  assert.deepEqual(await pet.invoke('begin_pet_drag', { grabNx: 0.5, grabNy: 0.5 }), { ok: true, value: null });
  for (const [x, y] of path) {
    await xdotool('mousemove', x, y);
    await sleep(60);
  }
  await xdotool('mouseup', 1);
  await waitUntil(async () => (await pet.events('pet-drag-motion')).some((e) => !e.payload.dragging), { timeoutMs: 3000, what: 'the drag to end' });
  await sleep(300);
}

test('the pet on two monitors', { timeout: 180000 }, async (t) => {
  const { stdout } = await run('xrandr', ['--listmonitors']);
  assert.match(stdout, /^Monitors: 2/, 'run under scripts/with-xorg-dummy');

  const pet = await launchPet(t, {
    prepare: (box) => {
      // Saved on a third monitor that is gone now.
      const dir = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop');
      mkdirSync(dir, { recursive: true });
      writeFileSync(join(dir, 'window_pos.json'), JSON.stringify({ x: 4200, y: 300, dpi: 1, updatedAt: 1 }));
    },
  });

  await pet.markHitArea();

  await t.test('a position saved on a removed monitor starts in the default corner', async () => {
    await waitUntil(async () => {
      const g = await pet.geometry();
      return g.x === DEFAULT_ON_LEFT.x && g.y === DEFAULT_ON_LEFT.y;
    }, { timeoutMs: 5000, what: 'the pet at the bottom-right of LEFT', describe: async () => JSON.stringify(await pet.geometry()) });
  });

  await t.test('a drop at the inner edge between the monitors does not dock', async () => {
    await dragTo(pet, [[1500, 500], [1800, 500], [1925, 500]]);
    assert.deepEqual(await pet.invoke('get_dock_state'), { ok: true, value: { docked: false, edge: null } });
    assert.ok(!(await pet.events('pet-dock-changed')).some((e) => e.payload.docked), 'no dock announced');
    const g = await pet.geometry();
    assert.equal(g.x, 1925 - 210, 'left where it was dropped');
    await screenshot(join(shots, 'dropped-across-the-inner-edge.png'));
  });

  await t.test('the outer right edge of RIGHT docks', async () => {
    const before = await pet.geometry();
    await dragTo(pet, [[2500, 500], [3835, 500]]);
    assert.deepEqual(await pet.invoke('get_dock_state'), { ok: true, value: { docked: true, edge: 'right' } });
    await waitUntil(async () => (await pet.geometry()).x === 3840 - 420, { timeoutMs: 2000, what: 'flush with the right edge' });
    assert.deepEqual(await pet.invoke('undock_pet'), { ok: true, value: { docked: false, edge: null } });
    // Undocking glides the pet back to where it stood before the drag.
    await waitUntil(async () => {
      const g = await pet.geometry();
      return g.x === before.x && g.y === before.y;
    }, { timeoutMs: 3000, what: 'the pet back where it stood', describe: async () => JSON.stringify({ before, now: await pet.geometry() }) });
  });

  await t.test('a panel with a top strut puts the top dock below it', async () => {
    await startHelper(t, 'xmessage', ['-name', 'pawvella-panel', '-title', 'pawvella-panel', '-geometry', '1920x40+0+0', 'panel']);
    const id = await waitForWindow({ title: 'pawvella-panel', timeoutMs: 5000 });
    await run('xprop', ['-id', String(id), '-f', '_NET_WM_STRUT_PARTIAL', '32c', '-set', '_NET_WM_STRUT_PARTIAL', '0, 0, 40, 0, 0, 0, 0, 0, 0, 1919, 0, 0']);
    await waitUntil(async () => {
      const { _NET_WORKAREA: raw } = await readProps('root', ['_NET_WORKAREA']);
      return raw && Number(raw.split(',')[1]) === 40;
    }, { timeoutMs: 3000, what: '_NET_WORKAREA below the panel' });
    // Well inside LEFT, where the panel is.
    await xdotool('windowmove', pet.win, 600, 400);
    await waitUntil(async () => (await pet.geometry()).x === 600, { timeoutMs: 3000, what: 'the pet on LEFT', describe: async () => JSON.stringify(await pet.geometry()) });
    assert.deepEqual(await pet.invoke('toggle_edge_dock', { edge: 'top' }), { ok: true, value: { docked: true, edge: 'top' } });
    await waitUntil(async () => {
      const g = await pet.geometry();
      return g.x === 600 && g.y === 40;
    }, { timeoutMs: 2000, what: 'the pet right below the panel, on LEFT', describe: async () => JSON.stringify(await pet.geometry()) });
    await screenshot(join(shots, 'top-dock-below-panel.png'));
  });
});
