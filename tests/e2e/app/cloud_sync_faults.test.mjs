// Cloud sync under faults in the real app against the real server: the app killed at random points while
// it syncs, and a sync through an HTTPS proxy (tinyproxy on loopback) and then with that proxy gone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { cloudSummary, launch, signIn, startDevice, syncNow } from '../lib/sync-devices.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { startHelper } from '../lib/children.mjs';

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

async function earn(device, stars) {
  const shop = existsSync(join(device.data, 'shop_state.json')) ? device.file('shop_state.json') : { version: 3, stars: 0, lifetimeStars: 0, updatedAt: 0 };
  const next = { ...shop, stars: shop.stars + stars, lifetimeStars: shop.lifetimeStars + stars, updatedAt: Math.max(shop.updatedAt ?? 0, Date.now()) + 1 };
  const saved = await device.invoke('save_shop_state', { payload: JSON.stringify(next) });
  assert.equal(saved.error, undefined, JSON.stringify(saved));
}

test('a device killed at random points while syncing loses and doubles no star', { timeout: 300000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const email = 'killed@example.com';
  const a = await startDevice(t, 'k', server.appEnv());
  await signIn(a, email);
  let earned = 0;
  for (let round = 0; round < 6; round += 1) {
    const stars = 3 + round;
    await earn(a, stars);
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
  await syncNow(a);
  assertFilesLoad(a);
  assert.equal(a.file('shop_state.json').lifetimeStars, earned);
  assert.equal((await cloudSummary(server, email)).stars, earned);
});

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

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
  await earn(device, 4);
  await syncNow(device);
  await waitUntil(() => existsSync(log) && /CONNECT/.test(readFileSync(log, 'utf8')), { timeoutMs: 5000, what: 'a CONNECT in the proxy log' });
  assert.match(readFileSync(log, 'utf8'), new RegExp(`CONNECT 127\\.0\\.0\\.1:${server.port}`));

  proxy.kill('SIGTERM');
  await stopped;
  await earn(device, 2);
  const result = await syncNow(device);
  assert.equal(result.status.cloudStars, 6);
});
