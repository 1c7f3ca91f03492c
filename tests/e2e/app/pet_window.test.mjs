// The pet window as the window manager sees it: size, no frame, layering, and no focus taken.
import { test } from 'node:test';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import assert from 'node:assert/strict';
import { AppSandbox } from '../lib/app.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, findWindows, geometry, decorations, netWmState, wmDesktop, wmSupported, focusedWindow, startFocusKeeper } from '../lib/x11.mjs';

const run = promisify(execFile);
const PET_TITLE = '帕维';
const STARTUP_MS = 20000;

test('the pet window', { timeout: 60000 }, async (t) => {
  const keeper = await startFocusKeeper();
  t.after(() => keeper.stop());
  const box = new AppSandbox();
  t.after(() => box.dispose());

  const app = box.launch();
  const win = await waitForWindow({ title: PET_TITLE, pid: app.pid, timeoutMs: STARTUP_MS, describe: () => `stderr:\n${app.stderrTail()}` });

  await t.test('is the one window with that title, and keeps its X window while its page starts', async () => {
    // The web view's drawing surface arrives after the window; the window must not be made again for it.
    const seen = new Set();
    const until = Date.now() + 3000;
    do {
      const ids = (await findWindows({ title: PET_TITLE })).map((w) => w.id);
      seen.add(ids.join(',') || 'none');
      await new Promise((resolve) => setTimeout(resolve, 15));
    } while (Date.now() < until);
    assert.deepEqual([...seen], [String(win)], 'the windows titled 帕维 over the first seconds');
  });

  await t.test('is 420 x 330 and mapped', async () => {
    const g = await geometry(win);
    assert.deepEqual({ width: g.width, height: g.height, mapState: g.mapState }, { width: 420, height: 330, mapState: 'IsViewable' });
  });

  await t.test('has no window manager decorations', async () => {
    // The keeper is an ordinary window: its frame shows that the extents are read correctly.
    const keeperFrame = (await decorations(keeper.id)).frameExtents;
    assert.ok(keeperFrame && keeperFrame.some((v) => v > 0), `a decorated window has frame extents (${keeperFrame})`);

    const d = await waitUntil(async () => {
      const now = await decorations(win);
      return now.frameExtents && now;
    }, { timeoutMs: 3000, what: '_NET_FRAME_EXTENTS on the pet window' });
    assert.equal(d.motifDecorations, 0, '_MOTIF_WM_HINTS decorations');
    assert.deepEqual(d.frameExtents, [0, 0, 0, 0], '_NET_FRAME_EXTENTS');
  });

  await t.test('stays above, off the taskbar, on every desktop', async () => {
    // "Every desktop" is _NET_WM_DESKTOP 0xFFFFFFFF; the STICKY state only counts where the window
    // manager supports it (openbox does not and drops it).
    const supported = await wmSupported();
    const wanted = ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_TASKBAR'];
    if (supported.includes('_NET_WM_STATE_STICKY')) wanted.push('_NET_WM_STATE_STICKY');
    await waitUntil(async () => (await wmDesktop(win)) === 0xffffffff, { timeoutMs: 5000, what: '_NET_WM_DESKTOP 0xFFFFFFFF' });
    let states = [];
    await waitUntil(async () => {
      states = await netWmState(win);
      return wanted.every((s) => states.includes(s));
    }, { timeoutMs: 5000, what: `${wanted.join(', ')} in _NET_WM_STATE`, describe: () => `it holds: ${states.join(', ') || 'nothing'}` });
  });

  await t.test('carries the app icon', async () => {
    // _NET_WM_ICON starts with the width and height of the first image.
    const { stdout } = await run('xprop', ['-id', String(win), '-f', '_NET_WM_ICON', '32c', ' = $0, $1', '_NET_WM_ICON'], { timeout: 5000 });
    const m = /_NET_WM_ICON\S* = (\d+), (\d+)/.exec(stdout);
    assert.ok(m, `no _NET_WM_ICON on the pet window: ${stdout.trim()}`);
    assert.ok(Number(m[1]) >= 16 && Number(m[1]) === Number(m[2]), `a square icon image, got ${m[1]} x ${m[2]}`);
  });

  await t.test('leaves the keyboard focus where it was', async () => {
    // Watch for a second: a window that grabs the focus once its page has loaded shows up here too.
    const until = Date.now() + 1000;
    do {
      assert.equal(await focusedWindow(), keeper.id, 'focused window (the keeper had it before the pet appeared)');
      await new Promise((resolve) => setTimeout(resolve, 100));
    } while (Date.now() < until);
  });
});
