// When the pet page asks for a cloud sync, with a scripted shell and a fake clock: debounces, the throttle,
// the shared sync in flight, retries, sign-in, what is emitted, and synced shop states taken in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCloudSync, RETRY_DELAYS_MS, SIGN_IN_MESSAGE, FAILED_MESSAGE } from '../../../frontend-dist/src/desktop/cloudSync.js';
import { createFakeLoop } from '../engine/fakeTimers.mjs';
import { createPetPersistence } from '../../../frontend-dist/src/desktop/persistence.js';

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
    persistence, setBadgeSyncing: (on) => badge.push(on), onShopTakenIn: (grew, { pulled }) => calls.push(['takenIn', grew, pulled]), log: () => {},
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
  assert.deepEqual(r.calls.find((c) => Array.isArray(c) && c[0] === 'takenIn'), ['takenIn', true, false]);
  r.held[0].resolve({ status: { cloudStars: 99 } });
  assert.equal((await p).stars, 32, 'the shop that arrived is the answer, not the cloud count');
  assert.equal(r.cloud.takeInShopState('nope'), false);
  r.cloud.takeInShopState({ version: 3, stars: 30, lifetimeStars: 30, lifetimeKeystrokes: 900 }, { pulled: true });
  assert.deepEqual(r.calls.filter((c) => Array.isArray(c) && c[0] === 'takenIn').at(-1), ['takenIn', false, true], 'a pulled look is told as one');
});

// The real persistence and sync over `invoke`, wired as the pet page wires them, the shop loaded, signed in.
async function wired(invoke) {
  const timers = { setTimeout: () => 0, clearTimeout: () => {} };
  const persistence = createPetPersistence({ invoke, timers, storage: null });
  const cloud = createCloudSync({
    invoke, emit: () => {}, inShell: () => true, now: () => 0, timers, persistence, setBadgeSyncing: () => {}, onShopTakenIn: () => {}, log: () => {},
  });
  persistence.hooks.onShopSaved = ({ saved, seq }) => cloud.onShopSaved(saved, seq);
  persistence.hooks.onShopStale = (stored, since) => cloud.takeInShopState(stored, { since });
  await persistence.loadShop();
  cloud.setSignedIn(true);
  return { persistence, cloud };
}

// The real persistence wired to the sync as the pet page wires them; every save_shop_state waits until released.
async function savingRig(disk) {
  const held = [];
  const store = { text: JSON.stringify(disk) };
  const invoke = async (cmd, args) => {
    if (cmd === 'load_shop_state') return store.text;
    if (cmd === 'save_shop_state') {
      await new Promise((resolve) => held.push(resolve));
      store.text = args.payload;
    }
    return null;
  };
  const { persistence, cloud } = await wired(invoke);
  cloud.setBaseline(persistence.shop);
  const release = async () => { await settle(); held.shift()(); await settle(); };
  return { persistence, cloud, held, release, disk: () => JSON.parse(store.text) };
}

test('a shop save that was out while a synced state came in counts no star twice and does not leave the older state stored', async () => {
  const cases = [
    { name: 'a look saved, no stars earned, then another look', earned: 0, again: true },
    { name: 'two stars earned and saved, then another look', earned: 2, again: true },
    { name: 'a look saved and nothing after', earned: 0, again: false },
  ];
  for (const { name, earned, again } of cases) {
    const r = await savingRig({ version: 3, stars: 17, lifetimeStars: 17, updatedAt: 1 });
    r.persistence.shop = { ...r.persistence.shop, stars: 17 + earned, lifetimeStars: 17 + earned, equippedKeyboardId: 'kb_default', updatedAt: 2 };
    r.persistence.saveShopStateNow(false, { skipCloudSync: true });
    await settle();
    const synced = { version: 3, stars: 22, lifetimeStars: 22, updatedAt: 3 };
    r.cloud.takeInShopState(synced);
    assert.equal(r.persistence.shop.lifetimeStars, 22 + earned, `${name}: the unsaved stars replayed once`);
    await r.release();
    if (again) {
      r.persistence.shop = { ...r.persistence.shop, equippedBubbleId: 'bubble_default', updatedAt: 5 };
      r.persistence.saveShopStateNow(false, { skipCloudSync: true });
    }
    r.cloud.takeInShopState({ ...synced, updatedAt: 4 });
    assert.deepEqual([r.persistence.shop.stars, r.persistence.shop.lifetimeStars], [22 + earned, 22 + earned], `${name}: the cloud state synced again`);
    while (r.held.length) await r.release();
    assert.equal(r.disk().lifetimeStars, 22 + earned, `${name}: what is stored at the end`);
  }
});

// The store as the native side keeps it: a save is written, then answered, each step when the test lets it;
// a save lowering a lifetime counter or the time is refused; `merge(extra)` is a sync storing the stored copy
// with `extra` stars from another device and announcing it.
async function storeRig(disk) {
  const store = { text: JSON.stringify(disk) };
  const gates = [];
  const gate = (kind) => new Promise((open) => gates.push({ kind, open }));
  const invoke = async (cmd, args) => {
    if (cmd === 'load_shop_state') return store.text;
    if (cmd !== 'save_shop_state') return null;
    await gate('write');
    const next = JSON.parse(args.payload);
    const have = JSON.parse(store.text);
    const lower = ['lifetimeStars', 'lifetimeKeystrokes', 'updatedAt'].find((k) => (next[k] ?? 0) < (have[k] ?? 0));
    if (!lower) store.text = args.payload;
    await gate('answer');
    if (lower) throw new Error(`refusing stale shop overwrite (incoming ${lower} ${next[lower]} < existing ${have[lower]})`);
    return null;
  };
  const { persistence, cloud } = await wired(invoke);
  const open = async (kind) => {
    await settle();
    const i = gates.findIndex((g) => g.kind === kind);
    assert.ok(i >= 0, `a save waiting to be ${kind === 'write' ? 'written' : 'answered'}`);
    gates.splice(i, 1)[0].open();
    await settle();
  };
  const merge = (extra) => {
    const have = JSON.parse(store.text);
    store.text = JSON.stringify({ ...have, stars: have.stars + extra, lifetimeStars: have.lifetimeStars + extra, updatedAt: have.updatedAt + (extra ? 1 : 0) });
    cloud.takeInStoredShop();
  };
  const drain = async () => { for (let i = 0; i < 20 && (await settle(), gates.length); i += 1) await open(gates[0].kind); };
  return { persistence, open, merge, drain, disk: () => JSON.parse(store.text) };
}

test('a shop stored by a sync while a page save is out: the page keeps every key once, whichever lands first', async () => {
  const type = (p, keys, at) => {
    const s = p.shop;
    const progress = (s.actionProgress || 0) + keys;
    p.shop = { ...s, stars: s.stars + Math.floor(progress / 100), lifetimeStars: s.lifetimeStars + Math.floor(progress / 100),
      actionProgress: progress % 100, lifetimeKeystrokes: s.lifetimeKeystrokes + keys, updatedAt: at };
  };
  const orders = [
    ['the save written and answered, then the sync', ['write', 'answer', 'merge']],
    ['the save written, the sync stores it, then its answer', ['write', 'merge', 'answer']],
    ['the sync, then the save written over it and answered', ['merge', 'write', 'answer']],
  ];
  for (const extra of [0, 5]) {
    for (const [name, steps] of orders) {
      const r = await storeRig({ version: 3, stars: 10, lifetimeStars: 10, lifetimeKeystrokes: 1000, actionProgress: 0, updatedAt: 100 });
      type(r.persistence, 150, 200);
      r.persistence.saveShopStateNow(false, { skipCloudSync: true });
      await settle();
      for (const step of steps) {
        if (step === 'merge') {
          r.merge(extra);
          type(r.persistence, 30, 300);
        } else await r.open(step);
      }
      r.persistence.saveShopStateNow(false, { skipCloudSync: true });
      await r.drain();
      const label = `${name}, ${extra} stars from the cloud`;
      const s = r.persistence.shop;
      assert.deepEqual([s.lifetimeStars, s.lifetimeKeystrokes, s.actionProgress], [11 + extra, 1180, 80], `${label}: the page`);
      assert.deepEqual([r.disk().lifetimeStars, r.disk().lifetimeKeystrokes], [11 + extra, 1180], `${label}: the store`);
    }
  }
});
