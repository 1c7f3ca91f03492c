// How the real app ends, under Xvfb, openbox and trayer: SIGTERM, SIGINT and SIGHUP (a logout, a terminal)
// quit it the way the menu's quit does, so a setting changed just before is on disk, the tray icon is gone
// and the status is 0, also when the account server no longer answers; a second signal during that quit
// ends it at once. A crash leaves its signal in the log; a normal quit's last line says it quits. The data
// folder and its keyboards folder are private after a start, also when a start finds them open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, chmodSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { changeSetting, savedSettings } from '../lib/deviceSettings.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { launchPet } from '../lib/pet-app.mjs';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { cloudSummary, petUp, signIn, startDevice, syncNow } from '../lib/sync-devices.mjs';
import { startTrayer, trayIcon, tree } from '../lib/tray.mjs';
import { waitUntil } from '../lib/wait.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A device with the tray icon in trayer and the pet page up, signed in on `server` when one is given.
async function readyDevice(t, name, server) {
  await startTrayer(t);
  const device = await startDevice(t, name, server ? server.appEnv() : {});
  if (server) await signIn(device, `${name}@example.com`);
  await petUp(t, device);
  await waitUntil(trayIcon, { timeoutMs: 10000, what: 'the tray icon in trayer', describe: tree });
  return device;
}

// Sends `signal` 100 ms after a settings change, before the pet page saves it, and answers the milliseconds
// until the process ended.
async function signalAfterChange(device, signal) {
  const want = await changeSetting(device);
  await sleep(100);
  assert.notEqual(savedSettings(device)?.showKeyChips, want, 'the change was saved before the signal; nothing to lose');
  const started = process.hrtime.bigint();
  process.kill(device.app.pid, signal);
  const status = await device.app.waitForExit(pacedMs(10000));
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  assert.deepEqual({ code: status.code, signal: status.signal }, { code: 0, signal: null }, device.app.stderrTail());
  assert.equal(savedSettings(device)?.showKeyChips, want, 'the change made before the signal is on disk');
  return ms;
}

const lastLine = async (app) => {
  await waitUntil(() => app.outputClosed, { timeoutMs: 10000, what: 'the app\'s output closed' });
  return app.stderrLines.filter((l) => l.startsWith('[Pawvella] ')).at(-1);
};

test('a quit signal quits as the menu does, signed out', { timeout: 300000 }, async (t) => {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    await t.test(signal, async (st) => {
      const device = await readyDevice(st, signal.slice(3, 4).toLowerCase());
      const ms = await signalAfterChange(device, signal);
      st.diagnostic(`${signal}: ${ms.toFixed(0)} ms`);
      assert.ok(ms <= pacedMs(1000), `${signal} took ${ms.toFixed(0)} ms to end the app`);
      assert.equal(await trayIcon(), null, 'the tray icon is gone');
      assert.ok(device.app.stderrLines.includes(`[Pawvella] ${signal} received: quitting`), device.app.stderrTail());
      assert.equal(await lastLine(device.app), '[Pawvella] quits (exit code 0)');
    });
  }
});

test('signed in, SIGTERM runs the final sync, within 2.7 s with the server stopped; a second signal ends it at once', { timeout: 300000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());

  await t.test('the server answering: the final sync takes a change made just before to the account', async (st) => {
    const device = await readyDevice(st, 'w', server);
    await syncNow(device);
    const email = 'w@example.com';
    const before = (await cloudSummary(server, email)).stars;
    const shop = existsSync(join(device.data, 'shop_state.json')) ? device.file('shop_state.json') : { version: 3, stars: 0, lifetimeStars: 0, updatedAt: Date.now() };
    const saved = await device.invoke('save_shop_state', { payload: JSON.stringify({ ...shop, stars: shop.stars + 5, lifetimeStars: shop.lifetimeStars + 5, updatedAt: shop.updatedAt + 1 }) });
    assert.equal(saved.error, undefined, JSON.stringify(saved));
    await sleep(100);
    process.kill(device.app.pid, 'SIGTERM');
    const status = await device.app.waitForExit(pacedMs(10000));
    assert.deepEqual({ code: status.code, signal: status.signal }, { code: 0, signal: null }, device.app.stderrTail());
    assert.equal((await cloudSummary(server, email)).stars, before + 5, 'the final sync pushed the new stars');
  });

  await t.test('one signal: the quit with its bounded final sync', async (st) => {
    const device = await readyDevice(st, 'x', server);
    server.pause();
    st.after(() => server.resume());
    const ms = await signalAfterChange(device, 'SIGTERM');
    st.diagnostic(`server stopped: ${ms.toFixed(0)} ms`);
    assert.ok(ms <= pacedMs(2700), `SIGTERM took ${ms.toFixed(0)} ms to end the app`);
    assert.equal(await trayIcon(), null, 'the tray icon is gone');
  });

  await t.test('a second signal during the quit', async (st) => {
    const device = await readyDevice(st, 'y', server);
    server.pause();
    st.after(() => server.resume());
    process.kill(device.app.pid, 'SIGTERM');
    await device.app.waitForStderrLine('[Pawvella] SIGTERM received: quitting', pacedMs(5000));
    // The final sync waits for the stopped server from here on.
    await sleep(400);
    assert.equal(device.app.running, true, 'the quit had not ended yet');
    const started = process.hrtime.bigint();
    process.kill(device.app.pid, 'SIGINT');
    const status = await device.app.waitForExit(pacedMs(5000));
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    st.diagnostic(`after the second signal: ${ms.toFixed(0)} ms`);
    assert.deepEqual({ code: status.code, signal: status.signal }, { code: null, signal: 'SIGINT' }, device.app.stderrTail());
    assert.ok(ms <= pacedMs(500), `the second signal took ${ms.toFixed(0)} ms to end the app`);
    assert.ok(device.app.stderrLines.includes('[Pawvella] another SIGINT during the quit; ending now'), device.app.stderrTail());
  });
});

test('a crash signal leaves its name and a backtrace in the log', { timeout: 120000 }, async (t) => {
  const pet = await launchPet(t);
  process.kill(pet.app.pid, 'SIGSEGV');
  const status = await pet.app.waitForExit(pacedMs(10000));
  assert.equal(status.signal, 'SIGSEGV', pet.app.stderrTail());
  await waitUntil(() => pet.app.outputClosed, { timeoutMs: 10000, what: 'the app\'s output closed' });
  const at = pet.app.stderrLines.findIndex((l) => /^\[Pawvella\] fatal signal 11 \(SIGSEGV\) on the thread \S+; the process ends\. Backtrace:$/.test(l));
  assert.ok(at >= 0, pet.app.stderrTail());
  assert.match(pet.app.stderrLines[at + 1] ?? '', /pawvella|libc|libQt6/, 'a frame follows the line');
});

test('the data folder and its keyboards folder are 0700 after a start', { timeout: 180000 }, async (t) => {
  const cases = [
    ['a fresh home', () => {}],
    ['folders left 0755', (box) => {
      const keyboards = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop', 'keyboards');
      mkdirSync(keyboards, { recursive: true });
      chmodSync(join(keyboards, '..'), 0o755);
      chmodSync(keyboards, 0o755);
    }],
  ];
  for (const [name, prepare] of cases) {
    await t.test(name, async (st) => {
      const pet = await launchPet(st, { prepare });
      const data = join(pet.box.env.XDG_DATA_HOME, 'com.pawvella.desktop');
      const mode = (dir) => (statSync(dir).mode & 0o777).toString(8);
      assert.deepEqual([mode(data), mode(join(data, 'keyboards'))], ['700', '700']);
    });
  }
});
