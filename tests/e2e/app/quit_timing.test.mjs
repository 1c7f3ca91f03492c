// Quitting the real app, from the menu command to the end of the process: signed out it is the pet's save
// and a short pause; signed in with a server that no longer answers, the final sync gives up in time.
// The start-up report of unwired hooks names none in the full app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { petUp, signIn, startDevice } from '../lib/sync-devices.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';

// Asks for "quit" from the settings page and answers the milliseconds until the process has ended.
async function timeQuit(device) {
  const exited = device.app.exited;
  const started = process.hrtime.bigint();
  device.page.evaluate(() => {
    window.__PAWVELLA_SHELL__.invoke('quick_menu_action', { actionId: 'quit', closeAfter: false });
    return true;
  }).catch(() => {});
  const status = await exited;
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  assert.deepEqual({ code: status.code, signal: status.signal }, { code: 0, signal: null }, device.app.stderrTail());
  return ms;
}

test('signed out, quit ends the process within a second', { timeout: 120000 }, async (t) => {
  const device = await startDevice(t, 'q', {});
  await petUp(t, device);
  assert.deepEqual(device.app.stderrLines.filter((l) => /hook.*not (registered|installed)/.test(l)), [],
    'every hook is wired by the end of start-up');
  const ms = await timeQuit(device);
  t.diagnostic(`signed out: ${ms.toFixed(0)} ms`);
  assert.ok(ms <= pacedMs(1000), `quit took ${ms.toFixed(0)} ms (${pacedMs(1000)} ms allowed on this machine now)`);
});

test('signed in with the server stopped, quit ends the process within 2.7 s', { timeout: 180000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const device = await startDevice(t, 's', server.appEnv());
  await signIn(device, 'quitter@example.com');
  await petUp(t, device);
  server.pause();
  const ms = await timeQuit(device);
  t.diagnostic(`server stopped: ${ms.toFixed(0)} ms`);
  assert.ok(ms <= pacedMs(2700), `quit took ${ms.toFixed(0)} ms (${pacedMs(2700)} ms allowed on this machine now)`);
});
