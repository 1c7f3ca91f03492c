// Cloud sync between two real app instances (separate homes and machine ids) signed in to one account
// on the real server over HTTPS. Device A reaches the server through a relay at its first base that
// passes each request on but answers 503, so every request of A reaches the server twice with one body.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { createServer as createHttpsServer, request as httpsRequest } from 'node:https';
import { join } from 'node:path';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { KEYS, cloudSummary, petUp, signIn, startDevice, syncNow } from '../lib/sync-devices.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { buildPackage } from '../../pages/skins/packageBuilder.mjs';

// Passes every request to the server, waits for its answer, then answers 503 itself.
async function startRelay(server) {
  const seen = [];
  const cert = readFileSync(server.caFile);
  const key = readFileSync(join(server.dir, 'test-key.pem'));
  const relay = createHttpsServer({ cert, key }, (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      seen.push({ method: req.method, path: req.url, body: body.toString('utf8') });
      const headers = { ...req.headers, host: `127.0.0.1:${server.port}` };
      const onward = httpsRequest({ host: '127.0.0.1', port: server.port, path: req.url, method: req.method, headers, ca: cert, agent: false },
        (answer) => {
          answer.resume();
          answer.on('end', () => {
            res.writeHead(503, { 'content-type': 'application/json' });
            res.end('{"ok":false,"message":"relay"}');
          });
        });
      onward.on('error', () => { res.writeHead(502); res.end('{}'); });
      onward.end(body);
    });
  });
  await new Promise((r) => relay.listen(0, '127.0.0.1', r));
  return { base: `https://127.0.0.1:${relay.address().port}`, seen, close: () => relay.close() };
}

test('two apps keep progress, skins and preferences in step through the real server', { timeout: 300000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode', '--skin-public-key', KEYS.testPublicKeyHex] });
  t.after(() => server.stop());
  const relay = await startRelay(server);
  t.after(() => relay.close());
  const direct = server.appEnv();
  const a = await startDevice(t, 'a', { ...direct, PAWVELLA_API_BASE_PRIMARY: `${relay.base}/pv-api` });
  const b = await startDevice(t, 'b', direct);

  await t.test('the three commands are bound and the sync thread runs', async () => {
    for (const [cmd, args] of [['account_sync_now', {}], ['account_upload_preferences', { includeCosmetics: false, includeSettings: true }],
      ['account_pull_preferences', { includeCosmetics: true, includeSettings: false }]]) {
      const answer = await a.invoke(cmd, args);
      assert.match(answer.error ?? '', /^请先登录帕维账号|^当前未登录帕维账号/, `${cmd}: ${JSON.stringify(answer)}`);
    }
    const tasks = readdirSync(`/proc/${a.app.pid}/task`).map((id) => {
      try { return readFileSync(`/proc/${a.app.pid}/task/${id}/comm`, 'utf8').trim(); } catch { return ''; }
    });
    assert.ok(tasks.includes('pavo-cloud-sync'), tasks.join(', '));
  });

  await t.test('stars earned on each device add up on both and in the account', async () => {
    // As a device that caught fish holds it: the first catch's achievement booked (its stars are in the shop),
    // else the pet page books it whenever it next looks, and the totals below would depend on when that is.
    const caught = (speciesRecords, totalCatches) => JSON.stringify({ speciesRecords, totalCatches, achievementsUnlocked: { ach_first_catch: { unlockedAt: 1 } } });
    assert.equal((await a.invoke('save_shop_state', { payload: JSON.stringify({ version: 3, stars: 10, lifetimeStars: 10, updatedAt: Date.now() }) })).error, undefined);
    assert.equal((await a.invoke('save_fishing_state', { payload: caught({ carp: { speciesId: 'carp', catchCount: 2 } }, 2) })).error, undefined);
    await signIn(a);
    assert.equal((await b.invoke('save_shop_state', { payload: JSON.stringify({ version: 3, stars: 7, lifetimeStars: 7, updatedAt: Date.now() }) })).error, undefined);
    assert.equal((await b.invoke('save_fishing_state', { payload: caught({ pike: { speciesId: 'pike', catchCount: 1 } }, 1) })).error, undefined);
    await signIn(b);
    const shopA = a.file('shop_state.json');
    await a.invoke('save_shop_state', { payload: JSON.stringify({ ...shopA, stars: shopA.stars + 5, lifetimeStars: shopA.lifetimeStars + 5, updatedAt: shopA.updatedAt + 1 }) });
    for (let round = 0; round < 2; round += 1) {
      await syncNow(a);
      await syncNow(b);
    }
    for (const device of [a, b]) {
      const shop = device.file('shop_state.json');
      assert.equal(shop.lifetimeStars, 22);
      assert.equal(shop.stars, 22);
      assert.deepEqual(Object.keys(device.file('fishing_state.json').speciesRecords).sort(), ['carp', 'pike']);
    }
    const summary = await cloudSummary(server);
    assert.equal(summary.stars, 22);
    assert.equal(summary.fishing_discovered_count, 2);
    const pushes = relay.seen.filter((r) => r.path.endsWith('/v1/sync/push'));
    assert.ok(pushes.length >= 3, 'every push of A went through the relay first');
    assert.ok(new Set(pushes.map((p) => JSON.parse(p.body).sync_nonce)).size === pushes.length, 'one nonce per run');
  });

  await t.test('a skin imported on A lands on B byte for byte, and deleting it on B removes it from A', async () => {
    const bytes = buildPackage({ kind: 'skin', schemaVersion: 4, payload: { id: 'roamer' } }, KEYS);
    const imported = await a.invoke('import_custom_skin', { fileB64: bytes.toString('base64') });
    assert.equal(imported.error, undefined, JSON.stringify(imported));
    await syncNow(a);
    await syncNow(b);
    const onB = join(b.data, 'skins', 'roamer.pavoskin');
    assert.ok(existsSync(onB));
    assert.deepEqual(readFileSync(onB), readFileSync(join(a.data, 'skins', 'roamer.pavoskin')));
    assert.equal((await b.invoke('delete_custom_skin', { skinId: 'roamer' })).error, undefined);
    await syncNow(b);
    await syncNow(a);
    assert.equal(existsSync(join(a.data, 'skins', 'roamer.pavoskin')), false);
  });

  await t.test('cosmetics and settings uploaded on A and pulled on B keep B\'s own keys', async () => {
    await a.invoke('save_user_settings', { payload: JSON.stringify({ petScale: 1.7, skin: 'tabby', autostart: true, updatedAt: 50 }) });
    await b.invoke('save_user_settings', { payload: JSON.stringify({ petScale: 1, autostart: false, windowPos: { x: 3, y: 4 }, updatedAt: 40 }) });
    const up = await a.invoke('account_upload_preferences', { includeCosmetics: true, includeSettings: true });
    assert.equal(up.ok?.notice, '已将本机装饰穿戴与设置配置上传到云端', JSON.stringify(up));
    await b.page.evaluate(async () => {
      window.__synced = [];
      await window.__PAWVELLA_SHELL__.listen('cloud-config-synced', (event) => window.__synced.push(event.payload));
    });
    const down = await b.invoke('account_pull_preferences', { includeCosmetics: true, includeSettings: true });
    assert.ok(down.ok, JSON.stringify(down));
    const settings = b.file('settings.json');
    assert.equal(settings.petScale, 1.7);
    assert.equal(settings.skin, 'tabby');
    assert.equal(settings.autostart, false);
    assert.deepEqual(settings.windowPos, { x: 3, y: 4 });
    const synced = await waitUntil(() => b.page.evaluate(() => window.__synced[0] ?? null), { timeoutMs: 5000, what: 'cloud-config-synced on B' });
    assert.equal(synced.petScale, 1.7);
    assert.equal(synced.autostart, undefined);
  });

  await t.test('an outfit uploaded on A and pulled on B is worn by B\'s pet at once', async (st) => {
    const pet = await petUp(st, b);
    const worn = () => pet.evaluate(() => {
      const d = window.__zorvDesktop;
      return { config: d.settings.headAccessory, drawn: d.renderer.active._activeHeadAccessory, species: d.renderer.species };
    });
    assert.notEqual((await worn()).config, 'star_clip');
    const shopA = a.file('shop_state.json');
    const outfit = { ...shopA, unlockedIds: [...new Set([...(shopA.unlockedIds || []), 'star_clip'])], equippedBySpecies: { cat: { head: 'star_clip' } }, updatedAt: shopA.updatedAt + 1 };
    assert.equal((await a.invoke('save_shop_state', { payload: JSON.stringify(outfit) })).error, undefined);
    const up = await a.invoke('account_upload_preferences', { includeCosmetics: true, includeSettings: false });
    assert.ok(up.ok, JSON.stringify(up));
    // Every frame drawn from the pull on: frames that had the hat in the settings but not on the pet.
    await pet.evaluate(() => {
      const d = window.__zorvDesktop;
      window.__hatFrames = { configured: 0, undrawn: 0 };
      const watch = () => {
        if (d.settings.headAccessory === 'star_clip') {
          window.__hatFrames.configured += 1;
          if (d.renderer.active._activeHeadAccessory !== 'star_clip') window.__hatFrames.undrawn += 1;
        }
        if (window.__hatFrames.configured < 20) requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
    const down = await b.invoke('account_pull_preferences', { includeCosmetics: true, includeSettings: false });
    assert.ok(down.ok, JSON.stringify(down));
    await waitUntil(async () => {
      const w = await worn();
      return w.config === 'star_clip' && w.drawn === 'star_clip';
    }, { timeoutMs: 10000, what: 'the pulled hat on B\'s pet', describe: async () => JSON.stringify(await worn()) });
    // At once: not at the pet's next change of behaviour, which an idle pet may not make for many seconds
    // (and a loaded machine draws few frames a second): no frame has it in the settings but not drawn.
    const frames = await waitUntil(() => pet.evaluate(() => window.__hatFrames.configured >= 3 && window.__hatFrames),
      { timeoutMs: 10000, what: 'frames drawn with the pulled hat' });
    assert.equal(frames.undrawn, 0, `frames with the hat set but not drawn: ${JSON.stringify(frames)}`);
    assert.equal((await worn()).species, 'cat');
  });
});
