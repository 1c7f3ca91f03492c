// When the pet page asks for a cloud sync, with a scripted shell and a fake clock: debounces, the throttle,
// the shared sync in flight, retries, sign-in, what is emitted, and synced shop states taken in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCloudSync, RETRY_DELAYS_MS, SIGN_IN_MESSAGE, FAILED_MESSAGE } from '../../../frontend-dist/src/desktop/cloudSync.js';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

const settle = async () => { for (let i = 0; i < 6; i += 1) await new Promise((r) => setImmediate(r)); };

// sync: the answers of account_sync_now in turn (object, Error, or 'hold').
function rig({ signedIn = true, inShell = true, sync = [], shop = { stars: 10 } } = {}) {
  const loop = createFakeLoop();
  const calls = [];
  const emitted = [];
  const held = [];
  const badge = [];
  const persistence = {
    shop, shopPending: false, savePendingForSync: async () => { calls.push('savePending'); },
    saveShopStateNow: (force, o) => calls.push(['saveShop', o]), mirrorShop: () => calls.push('mirror'),
  };
  const answers = [...sync];
  const cloud = createCloudSync({
    invoke: (cmd) => {
      calls.push(cmd);
      const a = answers.length ? answers.shift() : { status: { cloudStars: 10 }, notice: '' };
      if (a === 'hold') return new Promise((resolve, reject) => held.push({ resolve, reject }));
      return a instanceof Error ? Promise.reject(a) : Promise.resolve(a);
    },
    emit: (event, payload) => emitted.push([event, payload]), inShell: () => inShell, now: () => 100_000 + loop.now(), timers: loop,
    persistence, setBadgeSyncing: (on) => badge.push(on), onShopTakenIn: (grew) => calls.push(['takenIn', grew]), log: () => {},
  });
  cloud.setSignedIn(signedIn);
  return { cloud, loop, calls, emitted, held, badge, persistence, syncs: () => calls.filter((c) => c === 'account_sync_now').length };
}

test('a manual sync saves what is pending first, answers the cloud stars and emits; the badge shows it running', async () => {
  const r = rig({ sync: [{ status: { cloudStars: 15 }, notice: '已同步' }] });
  const result = await r.cloud.syncStars({ manual: true, source: 'desktop_badge', minIntervalMs: 1500 });
  assert.deepEqual(result, { ok: true, authenticated: true, manual: true, source: 'desktop_badge', stars: 15, delta: 5, notice: '已同步' });
  assert.deepEqual(r.calls.slice(0, 2), ['savePending', 'account_sync_now']);
  assert.deepEqual(r.emitted, [['stars-sync-result', result]]);
  assert.deepEqual(r.badge, [true, false]);
  assert.equal(r.cloud.needed, false);
  r.loop.advance(1000);
  const again = await r.cloud.syncStars({ manual: true, source: 'desktop_badge', minIntervalMs: 1500 });
  assert.equal(again.throttled, true, 'a second manual sync 1 s later is throttled');
  assert.equal(r.syncs(), 1);
  assert.equal(r.emitted.length, 2);
  assert.equal((await r.cloud.syncStars({ source: 'shop_open', minIntervalMs: 3000 })).throttled, true);
  assert.equal(r.emitted.length, 2, 'an automatic throttled answer is not announced');
});

test('signed out or outside the shell nothing runs; only a manual call hears about it', async () => {
  const out = rig({ signedIn: false });
  assert.deepEqual(await out.cloud.syncStars({ manual: true, source: 'external' }),
    { ok: false, authenticated: false, manual: true, source: 'external', stars: 10, delta: 0, message: SIGN_IN_MESSAGE });
  await out.cloud.syncStars({ source: 'auto' });
  assert.equal(out.emitted.length, 1, 'an automatic call emits nothing');
  assert.equal(out.cloud.scheduleCloudSync(), false, 'no timer while signed out');
  out.loop.advance(10_000);
  assert.equal(out.syncs(), 0);
  const preview = rig({ inShell: false });
  assert.deepEqual(await preview.cloud.syncStars({ manual: true }), { ok: false, authenticated: false, stars: 10, delta: 0 });
  assert.deepEqual([preview.syncs(), preview.emitted.length], [0, 0]);
});

test('one sync at a time: a manual call during an automatic one shares it and emits with its own source', async () => {
  const r = rig({ sync: ['hold'] });
  const auto = r.cloud.syncStars({ source: 'auto' });
  await settle();
  const manual = r.cloud.syncStars({ manual: true, source: 'external', minIntervalMs: 1500 });
  r.held[0].resolve({ status: { cloudStars: 12 } });
  const [a, m] = await Promise.all([auto, manual]);
  assert.equal(r.syncs(), 1);
  assert.deepEqual([a.manual, a.source, m.manual, m.source, m.stars], [false, 'auto', true, 'external', 12]);
  assert.deepEqual(r.emitted.map((e) => e[1].source), ['auto', 'external']);
});

test('debounces: a save asks for a sync 8 s later, a passive one 180 s later unless a sync already waits', async () => {
  const r = rig();
  r.cloud.schedulePassiveCloudSync();
  r.cloud.scheduleCloudSync();
  assert.equal(r.cloud.schedulePassiveCloudSync(), false, 'a normal sync waits already');
  r.loop.advance(7999);
  assert.equal(r.syncs(), 0);
  r.loop.advance(1);
  await settle();
  assert.equal(r.syncs(), 1);
  r.cloud.schedulePassiveCloudSync();
  r.loop.advance(179_999);
  await settle();
  assert.equal(r.syncs(), 1);
  r.loop.advance(1);
  await settle();
  assert.equal(r.syncs(), 2);
});

test('failures retry after 30, 60, then 120 s, which repeats until a success or the network returns', async () => {
  const fail = () => new Error('offline');
  const r = rig({ sync: [fail(), fail(), fail(), fail(), { status: { cloudStars: 3 } }] });
  r.cloud.markNeeded();
  const first = await r.cloud.syncStars({ manual: true, source: 'external' });
  assert.deepEqual([first.ok, first.message, first.delta], [false, 'offline', 0]);
  const waits = [];
  for (const expected of [...RETRY_DELAYS_MS, 120000]) {
    const before = r.syncs();
    r.loop.advance(expected - 1);
    await settle();
    assert.equal(r.syncs(), before, `not before ${expected} ms`);
    r.loop.advance(1);
    await settle();
    assert.equal(r.syncs(), before + 1, `retry after ${expected} ms`);
    waits.push(expected);
  }
  assert.equal(r.cloud.retryIndex, 0, 'reset by the success');
  assert.equal(r.emitted.length, 2, 'the manual failure and the automatic success');
  const blank = rig({ sync: [new Error('')] });
  blank.cloud.markNeeded();
  assert.equal((await blank.cloud.syncStars({ manual: true })).message, FAILED_MESSAGE);
  blank.cloud.onOnline();
  assert.equal(blank.cloud.retryIndex, 0);
  blank.loop.advance(2000);
  await settle();
  assert.equal(blank.syncs(), 2, 'back online: a sync 2 s later');
});

test('a change during the sync keeps the sync needed; a waiting sync runs at once when the page hides', async () => {
  const r = rig({ sync: ['hold'] });
  r.cloud.markNeeded();
  const p = r.cloud.syncStars({ source: 'auto' });
  await settle();
  r.cloud.markNeeded();
  r.held[0].resolve({ status: {} });
  assert.equal((await p).stars, 10, 'no cloud stars: the local ones');
  assert.equal(r.cloud.needed, true);
  assert.equal(r.cloud.syncNowIfWaiting(), false, 'nothing waits');
  r.cloud.scheduleCloudSync();
  assert.equal(r.cloud.syncNowIfWaiting(), true);
  await settle();
  assert.equal(r.syncs(), 2);
});

test('a synced shop state keeps this device\'s unsaved stars and looks, and a shop arriving mid-sync wins the answer', async () => {
  const shop = { stars: 12, lifetimeStars: 12, lifetimeKeystrokes: 250, actionProgress: 50, unlockedIds: ['chef_hat'] };
  const r = rig({ shop, sync: ['hold'] });
  r.cloud.setBaseline({ stars: 10, lifetimeStars: 10, lifetimeKeystrokes: 50 });
  r.persistence.shopPending = true;
  const p = r.cloud.syncStars({ manual: true, source: 'external' });
  await settle();
  assert.equal(r.cloud.takeInShopState({ version: 3, stars: 30, lifetimeStars: 30, lifetimeKeystrokes: 900 }), true);
  assert.deepEqual([r.persistence.shop.stars, r.persistence.shop.lifetimeKeystrokes, r.persistence.shop.actionProgress], [32, 1100, 50]);
  assert.deepEqual(r.persistence.shop.unlockedIds, ['chef_hat']);
  assert.deepEqual(r.cloud.baseline, { lifetimeStars: 30, spentStars: 0, lifetimeKeystrokes: 900 });
  assert.ok(r.calls.some((c) => Array.isArray(c) && c[0] === 'saveShop'), 'more owned than stored: saved without a sync');
  assert.deepEqual(r.calls.find((c) => Array.isArray(c) && c[0] === 'takenIn'), ['takenIn', true]);
  r.held[0].resolve({ status: { cloudStars: 99 } });
  assert.equal((await p).stars, 32, 'the shop that arrived is the answer, not the cloud count');
  assert.equal(r.cloud.takeInShopState('nope'), false);
});
