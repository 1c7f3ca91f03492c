// Cloud sync under faults in the real app against the real server: the app killed at random points while
// it syncs, and a sync through an HTTPS proxy (tinyproxy on loopback) and then with that proxy gone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { cloudSummary, launch, signIn, startDevice, syncNow } from '../lib/sync-devices.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { startKeySink } from '../lib/x11.mjs';
import { startHelper } from '../lib/children.mjs';
import { freePort } from '../lib/ports.mjs';

// Every JSON file of the data folder and the legacy folder parses.
function assertFilesLoad(device) {
  const folders = [device.data, join(device.box.home, '.pawvella')];
  for (const folder of folders) {
    if (!existsSync(folder)) continue;
    for (const name of readdirSync(folder)) {
      if (!name.endsWith('.json')) continue;
      const text = readFileSync(join(folder, name), 'utf8');
      assert.doesNotThrow(() => JSON.parse(text), `${folder}/${name}: ${text.slice(0, 80)}`);
    }
  }
}

const run = promisify(execFile);

// The pet page up and counting keys, as after a start.
async function petUp(t, device) {
  const pet = await openPageMatching(device.port, /desktop\.html/, { describe: () => device.app.stderrTail() });
  t.after(() => pet.close());
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop?.booted === true), { timeoutMs: 30000, what: 'the pet page booted' });
  return pet;
}

const storedLifetime = (device) => (existsSync(join(device.data, 'shop_state.json')) ? device.file('shop_state.json').lifetimeStars ?? 0 : 0);

// Earns as a user does: 100 keys typed anywhere make a star, which the pet page counts and saves. On a
// loaded machine the input queue may drop a key now and then; the user then types a few more.
async function earn(device, sink, stars, pet) {
  const before = storedLifetime(device);
  const held = async () => JSON.stringify(await pet?.evaluate(() => {
    const s = window.__zorvDesktop.shop;
    return { lifetimeStars: s.lifetimeStars, actionProgress: s.actionProgress, keys: s.lifetimeKeystrokes, keysToday: window.__zorvDesktop.sm?.todayKeystrokes };
  }).catch((e) => String(e)));
  await run('xdotool', ['windowactivate', '--sync', String(sink.id)], { timeout: 5000 });
  for (let star = 1; star <= stars; star += 1) {
    let keys = 100;
    for (let attempt = 0; storedLifetime(device) < before + star; attempt += 1) {
      if (attempt >= 8) {
        assert.fail(`star ${star} of ${stars} never saved: stored ${storedLifetime(device)}, was ${before}; the page holds ${await held()}; `
          + device.app.stderrLines.filter((l) => /shop|js:/.test(l)).slice(-6).join(' | '));
      }
      await run('xdotool', ['key', '--delay', '6', '--repeat', String(keys), 'a'], { timeout: 60000 });
      await waitUntil(() => storedLifetime(device) >= before + star, { timeoutMs: 8000, what: 'the star' }).catch(() => {});
      keys = 10;
    }
  }
  assert.equal(storedLifetime(device), before + stars, 'exactly the stars typed');
}

// A save made for the proxy test, where the pet page's part does not matter.
async function earnDirectly(device, stars) {
  const shop = existsSync(join(device.data, 'shop_state.json')) ? device.file('shop_state.json') : { version: 3, stars: 0, lifetimeStars: 0, updatedAt: 0 };
  const next = { ...shop, stars: shop.stars + stars, lifetimeStars: shop.lifetimeStars + stars, updatedAt: Math.max(shop.updatedAt ?? 0, Date.now()) + 1 };
  const saved = await device.invoke('save_shop_state', { payload: JSON.stringify(next) });
  assert.equal(saved.error, undefined, JSON.stringify(saved));
}

test('a device killed at random points while syncing loses and doubles no star', { timeout: 300000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const email = 'killed@example.com';
  const sink = await startKeySink('pawvella-kill-keys');
  t.after(() => sink.stop());
  const a = await startDevice(t, 'k', server.appEnv());
  await signIn(a, email);
  let earned = 0;
  for (let round = 0; round < 6; round += 1) {
    const pet = await petUp(t, a);
    const stars = 3 + round;
    await earn(a, sink, stars, pet);
    earned += stars;
    // Syncs back to back; the kill lands somewhere in one of them.
    await a.page.evaluate(() => {
      const loop = () => window.__PAWVELLA_SHELL__.invoke('account_sync_now').then(loop, loop);
      loop();
      return true;
    });
    await new Promise((r) => setTimeout(r, 40 + Math.floor(Math.random() * 400)));
    a.app.child.kill('SIGKILL');
    await a.app.waitForExit(10000);
    a.page.close();
    assertFilesLoad(a);
    await launch(t, a);
    assert.equal((await a.invoke('account_get_status')).ok?.authenticated, true, 'the session file still loads');
  }
  await petUp(t, a);
  await syncNow(a);
  assertFilesLoad(a);
  assert.equal(a.file('shop_state.json').lifetimeStars, earned);
  assert.equal((await cloudSummary(server, email)).stars, earned);
});

test('a stale shop save after a restart leaves the stored stars, and the pet page goes on earning', { timeout: 180000 }, async (t) => {
  const sink = await startKeySink('pawvella-stale-keys');
  t.after(() => sink.stop());
  const device = await startDevice(t, 'r', {});
  await earn(device, sink, 2, await petUp(t, device));
  const before = device.file('shop_state.json');
  device.app.child.kill('SIGKILL');
  await device.app.waitForExit(10000);
  device.page.close();
  await launch(t, device);
  const pet = await petUp(t, device);
  // What a window that still held the copy of before these stars would save.
  const stale = { ...before, stars: 1, lifetimeStars: 1, lifetimeKeystrokes: 100 };
  const answer = await device.invoke('save_shop_state', { payload: JSON.stringify(stale) });
  assert.equal(answer.error, 'refusing stale shop overwrite (incoming lifetimeStars 1 < existing 2)');
  assert.deepEqual([device.file('shop_state.json').stars, device.file('shop_state.json').lifetimeStars], [2, 2]);
  await earn(device, sink, 1, pet);
  assert.equal(device.file('shop_state.json').stars, 3);
});


test('a sync goes through the HTTPS proxy, and without it through the direct set-up', { timeout: 240000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const dir = mkdtempSync(join(tmpdir(), 'pawvella-proxy-'));
  const port = await freePort();
  const log = join(dir, 'tinyproxy.log');
  writeFileSync(join(dir, 'tinyproxy.conf'), [`Port ${port}`, 'Listen 127.0.0.1', `LogFile "${log}"`, 'LogLevel Connect',
    `PidFile "${join(dir, 'pid')}"`, 'MaxClients 20', 'Timeout 30'].join('\n') + '\n');
  const proxy = await startHelper(t, 'tinyproxy', ['-d', '-c', join(dir, 'tinyproxy.conf')]);
  const stopped = new Promise((r) => proxy.once('exit', r));
  await waitUntil(() => new Promise((resolve) => {
    const probe = createServer();
    probe.once('error', () => resolve(true));
    probe.listen(port, '127.0.0.1', () => probe.close(() => resolve(false)));
  }), { timeoutMs: 10000, what: 'tinyproxy listening' });

  const device = await startDevice(t, 'p', { ...server.appEnv(), https_proxy: `http://127.0.0.1:${port}`, HTTPS_PROXY: '', no_proxy: '', NO_PROXY: '' });
  await signIn(device, 'proxied@example.com');
  await earnDirectly(device, 4);
  await syncNow(device);
  await waitUntil(() => existsSync(log) && /CONNECT/.test(readFileSync(log, 'utf8')), { timeoutMs: 5000, what: 'a CONNECT in the proxy log' });
  assert.match(readFileSync(log, 'utf8'), new RegExp(`CONNECT 127\\.0\\.0\\.1:${server.port}`));

  proxy.kill('SIGTERM');
  await stopped;
  await earnDirectly(device, 2);
  const result = await syncNow(device);
  assert.equal(result.status.cloudStars, 6);
});
