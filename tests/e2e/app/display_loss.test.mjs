// The real app on a display of the test's own (Xvfb and openbox), which is taken away under it: Xvfb
// killed alone, and together with a SIGTERM. The app ends by its quit path, not by a crash: its log says
// the display was lost and has no fatal-signal line, its status is no signal's, and what had reached the
// native side is on disk: a setting saved just before, and the place the user moved the pet to with the
// window manager (which only the native side holds until the app ends).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { changeSetting, savedSettings } from '../lib/deviceSettings.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { bodyPoint } from '../lib/petWindow.mjs';
import { startPrivateDisplay } from '../lib/privateDisplay.mjs';
import { petUp, startDevice } from '../lib/sync-devices.mjs';
import { waitUntil } from '../lib/wait.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function windowRect(screen, id) {
  const out = await screen.tool('xwininfo', ['-id', id]);
  const field = (name) => Number(new RegExp(`^\\s*${name}:\\s*(-?\\d+)`, 'm').exec(out)?.[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y') };
}

// Moves the pet 180 px to the left with the window manager's Alt+drag, as a user may; answers where it
// stands then. Unlike the pet's own drag, which saves its place when it ends, this move is only held by the
// native side until the app ends.
async function moveByWindowManager(screen, device, pet) {
  const [id] = await waitUntil(async () => {
    const out = await screen.tool('xdotool', ['search', '--onlyvisible', '--pid', device.app.pid, '--name', '^帕维$']).catch(() => '');
    const ids = out.split('\n').filter(Boolean);
    return ids.length > 0 && ids;
  }, { timeoutMs: 10000, what: 'the pet window' });
  const start = await windowRect(screen, id);
  const body = await bodyPoint(pet);
  assert.ok(body, 'a point on the pet body');
  const from = [start.x + body.x, start.y + body.y];
  await screen.tool('xdotool', ['mousemove', ...from]);
  await sleep(300);
  await screen.tool('xdotool', ['keydown', 'alt', 'mousedown', 1]);
  for (let i = 1; i <= 12; i++) {
    await screen.tool('xdotool', ['mousemove', Math.round(from[0] - (180 * i) / 12), from[1]]);
    await sleep(25);
  }
  await screen.tool('xdotool', ['mouseup', 1, 'keyup', 'alt']);
  // Where the pointer left it, 180 px to the left: a window manager catching up with the pointer passes
  // through places on the way.
  return waitUntil(async () => {
    const now = await windowRect(screen, id);
    return now.x === start.x - 180 && now.y === start.y && now;
  }, { timeoutMs: 10000, what: 'the pet moved 180 px by the window manager', describe: async () => JSON.stringify([start, await windowRect(screen, id)]) });
}

const savedPetPlace = (device) => {
  const file = join(device.data, 'window_pos.json');
  if (!existsSync(file)) return null;
  const { x, y } = JSON.parse(readFileSync(file, 'utf8'));
  return { x, y };
};

test('a lost display ends the app by its quit path, not by a crash', { timeout: 300000 }, async (t) => {
  for (const [name, withSigterm] of [['Xvfb killed', false], ['Xvfb killed together with a SIGTERM', true]]) {
    await t.test(name, async (st) => {
      const screen = await startPrivateDisplay(st);
      const device = await startDevice(st, withSigterm ? 't' : 'k', { DISPLAY: screen.display });
      const pet = await petUp(st, device);
      const place = await moveByWindowManager(screen, device, pet);
      assert.notDeepEqual(savedPetPlace(device), place, 'the new place was saved before the loss; nothing to lose');
      // The change reaches the native side through the pet page, seconds late on a loaded machine: the display
      // goes once it is there, and the quit path must keep it.
      const want = await changeSetting(device);
      await waitUntil(() => savedSettings(device)?.showKeyChips === want, { timeoutMs: 10000, what: 'the changed setting saved' });

      const started = process.hrtime.bigint();
      if (withSigterm) process.kill(device.app.pid, 'SIGTERM');
      screen.kill();
      const status = await device.app.waitForExit(pacedMs(10000));
      const ms = Number(process.hrtime.bigint() - started) / 1e6;
      st.diagnostic(`${name}: ended in ${ms.toFixed(0)} ms with ${JSON.stringify(status)}`);
      await waitUntil(() => device.app.outputClosed, { timeoutMs: 10000, what: 'the app\'s output closed' });

      const lines = device.app.stderrLines;
      const log = device.app.stderrTail(30);
      assert.equal(lines.find((l) => l.startsWith('[Pawvella] fatal signal')), undefined, log);
      assert.ok(lines.some((l) => /^\[Pawvella\] the display was lost \(seen on the thread [^)]+\)/.test(l)), log);
      assert.equal(status.signal, null, log);
      assert.ok(status.code < 128, `exit status ${status.code}`);
      assert.equal(savedSettings(device)?.showKeyChips, want, 'the setting changed before is still on disk');
      assert.deepEqual(savedPetPlace(device), place, 'the place the pet was moved to is on disk');
    });
  }
});
