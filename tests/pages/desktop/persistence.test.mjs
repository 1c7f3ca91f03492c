// The pet page's saves with a scripted shell and a fake clock: the settings debounce, the failed-load guard,
// boot reconciliation, chained saves, the flush and the pomodoro resume.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPetPersistence, POMO_RESUME_KEY, shopHasProgress } from '../../../frontend-dist/src/desktop/persistence.js?v=1';
import { createDefaultShopState } from '../../../frontend-dist/src/engine/shopEconomy.js?v=1';
import { STORAGE_KEY } from '../../../frontend-dist/src/ui/petRuntimeShared.js?v=12';
import { createFakeLoop } from '../engine/fakeTimers.mjs';
import { FISHING_STORAGE_KEY, createDefaultFishingState, reconcileFishingStates, recordCatch, setIdleModePreference }
  from '../../../frontend-dist/src/engine/fishingStore.js?v=1';

function memoryStorage(initial = {}) {
  const map = new Map(Object.entries(initial));
  return { getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, String(v)), removeItem: (k) => map.delete(k), map };
}

// answers: command → value, Error (rejects) or 'hold' (a promise the test settles).
function fakeShell(answers = {}) {
  const calls = [];
  const held = [];
  const invoke = (cmd, args) => {
    calls.push({ cmd, args });
    const a = answers[cmd];
    if (a === 'hold') return new Promise((resolve, reject) => held.push({ cmd, resolve, reject }));
    if (a instanceof Error) return Promise.reject(a);
    return Promise.resolve(typeof a === 'function' ? a(args) : a ?? null);
  };
  return { invoke, calls, held, saves: (cmd) => calls.filter((c) => c.cmd === cmd).map((c) => JSON.parse(c.args.payload)) };
}

function setup({ answers = {}, storage = memoryStorage(), t0 = 1_000_000 } = {}) {
  const loop = createFakeLoop();
  const shell = fakeShell(answers);
  const p = createPetPersistence({ invoke: shell.invoke, storage, now: () => t0 + loop.now(), timers: loop });
  return { loop, shell, p, storage };
}

const settle = () => new Promise((r) => setImmediate(r));

test('settings changed three times within 300 ms give one save with the last values', async () => {
  const { loop, shell, p } = setup({ answers: { load_user_settings: '' } });
  await p.loadSettings();
  for (const scale of [1.1, 1.2, 1.3]) {
    p.saveConfig({ ...p.settings, petScale: scale }, false, { fromUser: true });
    loop.advance(100);
  }
  assert.equal(shell.saves('save_user_settings').length, 0, 'nothing before the debounce ends');
  loop.advance(300);
  await settle();
  const saves = shell.saves('save_user_settings');
  assert.equal(saves.length, 1);
  assert.equal(saves[0].petScale, 1.3);
  assert.equal(JSON.parse(p.settings ? JSON.stringify(p.settings) : '{}').petScale, 1.3);
});

test('a settings file that failed to load is not overwritten by defaults, only by a user change', async () => {
  const { loop, shell, p } = setup({ answers: { load_user_settings: new Error('disk on fire') } });
  await p.loadSettings();
  assert.equal(p.loadFailed.settings, true);
  p.saveConfig(p.settings, true);
  p.saveConfig(p.settings, false);
  loop.advance(1000);
  await p.flushAllPendingSaves();
  assert.equal(shell.saves('save_user_settings').length, 0, 'defaults never reach the file');
  p.saveConfig({ ...p.settings, skin: 'silver_fold' }, false, { fromUser: true });
  loop.advance(300);
  await settle();
  assert.deepEqual(shell.saves('save_user_settings').map((s) => s.skin), ['silver_fold']);
  assert.equal(p.loadFailed.settings, false, 'a successful save clears the guard');
});

test('boot picks the newer copy, the stored one on ties, and saves once when they differ', async () => {
  const rows = [
    // [local updatedAt, stored updatedAt, expected skin, saves]
    [{ skin: 'silver_fold', updatedAt: 20 }, { skin: 'british_blue', updatedAt: 10 }, 'silver_fold', 1],
    [{ skin: 'silver_fold', updatedAt: 10 }, { skin: 'british_blue', updatedAt: 20 }, 'british_blue', 1],
    [{ skin: 'silver_fold', updatedAt: 10 }, { skin: 'british_blue', updatedAt: 10 }, 'british_blue', 1],
    [null, { skin: 'british_blue', updatedAt: 10 }, 'british_blue', 1],
    [null, null, 'liquid_black', 0],
  ];
  for (const [localCopy, storedCopy, skin, saves] of rows) {
    const storage = memoryStorage(localCopy ? { [STORAGE_KEY]: JSON.stringify(localCopy) } : {});
    const { shell, p } = setup({ storage, answers: { load_user_settings: storedCopy ? JSON.stringify(storedCopy) : '' } });
    const got = await p.loadSettings();
    await settle();
    assert.equal(got.skin, skin, JSON.stringify([localCopy, storedCopy]));
    assert.equal(shell.saves('save_user_settings').length, saves, JSON.stringify([localCopy, storedCopy]));
    assert.equal(JSON.parse(storage.getItem(STORAGE_KEY)).skin, skin, 'the local copy follows');
  }
});

test('a failed save keeps the settings pending and the flush sends them again', async () => {
  let fail = true;
  const { loop, shell, p } = setup({ answers: { load_user_settings: '', save_user_settings: () => (fail ? Promise.reject(new Error('busy')) : null) } });
  await p.loadSettings();
  p.saveConfig({ ...p.settings, petScale: 1.5 }, false, { fromUser: true });
  loop.advance(300);
  await settle();
  assert.equal(p.settingsPending, true);
  fail = false;
  await p.flushAllPendingSaves();
  assert.deepEqual(shell.saves('save_user_settings').map((s) => s.petScale), [1.5, 1.5]);
  assert.equal(p.settingsPending, false);
});

test('saves of one state run one after another in the order they were asked', async () => {
  const { shell, p } = setup({ answers: { load_user_settings: '', save_user_settings: 'hold' } });
  await p.loadSettings();
  p.saveConfig({ ...p.settings, petScale: 1.1 }, true, { fromUser: true });
  p.saveConfig({ ...p.settings, petScale: 1.2 }, true, { fromUser: true });
  await settle();
  assert.equal(shell.held.length, 1, 'the second waits for the first');
  shell.held[0].resolve(null);
  await settle();
  await settle();
  assert.equal(shell.held.length, 2);
  assert.deepEqual(shell.saves('save_user_settings').map((s) => s.petScale), [1.1, 1.2]);
});

test('a shop file that failed to load is kept until the shop has progress', async () => {
  const { shell, p } = setup({ answers: { load_shop_state: new Error('unreadable') } });
  await p.loadShop();
  assert.equal(await p.saveShopStateNow(), false);
  p.shop = { ...p.shop, stars: 0 };
  assert.equal(await p.saveShopStateNow(), false);
  assert.equal(shell.saves('save_shop_state').length, 0);
  p.shop = { ...p.shop, stars: 3 };
  assert.equal(await p.saveShopStateNow(), true);
  assert.deepEqual(shell.saves('save_shop_state').map((s) => s.stars), [3]);
});

test('an outfit alone is progress: a changed look is saved after a failed load', async () => {
  const base = createDefaultShopState();
  const outfit = (species, slots) => ({ ...base, equippedBySpecies: { ...base.equippedBySpecies, [species]: { ...base.equippedBySpecies[species], ...slots } } });
  const cases = [
    ['the default state', base, false],
    ['cat head glasses', outfit('cat', { head: 'glasses' }), true],
    ['cat head taken off', outfit('cat', { head: null }), true],
    ['frog face round glasses', outfit('frog', { face: 'round_glasses' }), true],
    ['corgi holds the cat\'s mouse', outfit('corgi', { mouse: 'mouse_little_mouse' }), true],
    ['corgi holds its own mouse', outfit('corgi', { mouse: 'mouse_bone' }), false],
    ['an older single id', { ...base, equippedBySpecies: { cat: 'retro' } }, true],
    ['an older single classic', { ...base, equippedBySpecies: { cat: 'classic' } }, false],
    ['a focus outfit', { ...base, sceneOutfitsBySpecies: { sheep: { focus: { ...base.equippedBySpecies.sheep } } } }, true],
    ['an empty scene entry', { ...base, sceneOutfitsBySpecies: { sheep: {} } }, false],
  ];
  for (const [name, state, want] of cases) assert.equal(shopHasProgress(state), want, name);

  const { shell, p } = setup({ answers: { load_shop_state: new Error('unreadable') } });
  await p.loadShop();
  p.shop = outfit('cat', { head: 'glasses' });
  assert.equal(await p.saveShopStateNow(), true, 'the changed look is saved');
  assert.equal(shell.saves('save_shop_state')[0].equippedBySpecies.cat.head, 'glasses');
});

test('the stored shop is kept as it was read, and small progress waits 12 s for its save', async () => {
  const { loop, shell, p } = setup({ answers: { load_shop_state: JSON.stringify({ stars: 42, lifetimeStars: 57 }) } });
  await p.loadShop();
  assert.equal(p.shop.stars, 42);
  assert.equal(shell.saves('save_shop_state').length, 0, 'an unchanged stored shop is not written back');
  p.shop.actionProgress = 3;
  p.lazyShopSave();
  p.lazyShopSave();
  loop.advance(11999);
  assert.equal(shell.saves('save_shop_state').length, 0);
  loop.advance(1);
  await settle();
  assert.deepEqual(shell.saves('save_shop_state').map((s) => [s.stars, s.actionProgress]), [[42, 3]]);
});

test('the flush writes a pending lazy shop save and the pending settings', async () => {
  const { loop, shell, p } = setup({ answers: { load_user_settings: '', load_shop_state: JSON.stringify({ stars: 5 }) } });
  await p.loadSettings();
  await p.loadShop();
  p.shop.stars = 6;
  p.lazyShopSave();
  p.saveConfig({ ...p.settings, petScale: 0.8 }, false, { fromUser: true });
  await p.flushAllPendingSaves({ freezeNotes: true });
  assert.deepEqual(shell.saves('save_shop_state').map((s) => s.stars), [6]);
  assert.deepEqual(shell.saves('save_user_settings').map((s) => s.petScale), [0.8]);
  assert.equal(p.notesFrozen, true);
  loop.advance(20000);
  await settle();
  assert.equal(shell.saves('save_shop_state').length, 1, 'the lazy timer was cancelled by the flush');
});

test('a pomodoro flushed 10 s before continues with 10 s less; one 31 s old or idle does not', () => {
  const sm = { pomoPhase: 'focus', pomoPaused: false, pomoFocusSec: 1500, pomoBreakSec: 300, focusTotalSec: 1500, focusRemainingSec: 600, focusElapsedSec: 900, waterElapsedSec: 5 };
  const rows = [
    [10000, false, 590],
    [10000, true, 600],
    [31000, false, null],
  ];
  for (const [age, paused, remaining] of rows) {
    const storage = memoryStorage();
    let clock = 5_000_000;
    const p = createPetPersistence({ invoke: async () => null, storage, now: () => clock });
    p.writePomodoroResume({ ...sm, pomoPaused: paused });
    clock += age;
    const rec = p.takePomodoroResume();
    assert.equal(rec ? rec.focusRemainingSec : null, remaining, `age ${age} paused ${paused}`);
    assert.equal(storage.getItem(POMO_RESUME_KEY), null, 'the record is removed once read');
  }
  const storage = memoryStorage();
  const p = createPetPersistence({ invoke: async () => null, storage, now: () => 1 });
  p.writePomodoroResume({ ...sm, pomoPhase: 'idle' });
  assert.equal(storage.getItem(POMO_RESUME_KEY), null);
  const brk = createPetPersistence({ invoke: async () => null, storage, now: () => 1 });
  brk.writePomodoroResume({ ...sm, pomoPhase: 'break' });
  assert.equal(brk.takePomodoroResume().mode, 'break_reminder');
});

test('saves ask for a cloud sync as they should: urgent fishing at once, skipped ones never; the baseline is the saved copy', async () => {
  const { shell, p } = setup({ answers: { load_shop_state: '', load_fishing_state: '' } });
  const hooks = [];
  p.hooks.onSyncNeeded = () => hooks.push('needed');
  p.hooks.onShopSaved = ({ passive, skipCloudSync, saved }) => hooks.push(['shop', passive, skipCloudSync, saved && saved.stars]);
  p.hooks.onFishingSaved = ({ urgent }) => hooks.push(['fishing', urgent]);
  await p.loadShop();
  await p.loadFishing();
  hooks.length = 0;
  p.shop = { ...p.shop, stars: 3 };
  await p.saveShopStateNow(false, { passive: true });
  p.shop = { ...p.shop, stars: 4 };
  await p.saveShopStateNow(false, { skipCloudSync: true });
  await p.saveFishingStateNow(true, { urgent: true });
  await p.saveFishingStateNow(true, { skipCloudSync: true });
  assert.deepEqual(hooks, ['needed', ['shop', true, false, 3], ['shop', false, true, 4], 'needed', ['fishing', true]]);
  p.shop = { ...p.shop, stars: 9 };
  p.lazyShopSave();
  p.markFishingDirty();
  hooks.length = 0;
  await p.savePendingForSync();
  assert.deepEqual(hooks, [['shop', false, true, 9]], 'before a sync: saved, without asking for another');
  assert.equal(shell.saves('save_shop_state').at(-1).stars, 9);
  assert.equal(shell.saves('save_fishing_state').length, 3);
});

function fishingSetup({ local = null, file = null, loadFails = false, storage = memoryStorage() } = {}) {
  if (local) storage.setItem(FISHING_STORAGE_KEY, JSON.stringify(local));
  const stored = { text: file ? JSON.stringify(file) : '' };
  const answers = {
    load_fishing_state: loadFails ? new Error('disk on fire') : () => stored.text,
    save_fishing_state: (args) => { stored.text = args.payload; return null; },
  };
  const loop = createFakeLoop();
  const shell = fakeShell(answers);
  const p = createPetPersistence({ invoke: shell.invoke, storage, now: () => 2_000_000 + loop.now(), timers: loop,
    stores: { fishing: { reconcile: reconcileFishingStates, defaultState: createDefaultFishingState } } });
  return { p, shell, storage, stored };
}

test('after a failed fishing load, what is fished that session is still saved', async () => {
  const { p, shell } = fishingSetup({ loadFails: true });
  await p.loadFishing();
  p.fishing = recordCatch(p.fishing, { speciesId: 'crucian_carp', weightKg: 0.4, mode: 'manual', now: 2_000_000 }).state;
  await p.saveFishingStateNow(false, { skipCloudSync: true });
  assert.equal(shell.saves('save_fishing_state').length, 1, 'a record with catches is saved');
  assert.equal(shell.saves('save_fishing_state')[0].totalCatches, 1);
});

test('a fishing save refreshes the local copy: the windows open on the saved record, and idle off stays off', async () => {
  const base = { ...createDefaultFishingState(), idleMode: true, updatedAt: 5_000_000 };
  const first = fishingSetup({ local: base, file: base });
  await first.p.loadFishing();
  for (let i = 0; i < 3; i += 1) {
    first.p.fishing = recordCatch(first.p.fishing, { speciesId: 'crucian_carp', weightKg: 0.4, mode: 'manual', now: 2_000_000 }).state;
  }
  // The wall clock reads earlier than the record's time: the switch keeps its updatedAt.
  first.p.fishing = setIdleModePreference(first.p.fishing, false, 2_000_000);
  await first.p.saveFishingStateNow(false, { skipCloudSync: true });
  const windowCopy = JSON.parse(first.storage.getItem(FISHING_STORAGE_KEY));
  assert.equal(windowCopy.totalCatches, 3, 'what the fishing and aquarium windows read');
  const restarted = fishingSetup({ storage: first.storage, file: JSON.parse(first.stored.text) });
  await restarted.p.loadFishing();
  assert.equal(restarted.p.fishing.idleMode, false);
  assert.equal(restarted.p.fishing.totalCatches, 3);
});

test('a shop save the store refuses as stale takes the stored copy in and is saved once more', async () => {
  const stored = { text: JSON.stringify({ version: 3, stars: 33, lifetimeStars: 33, updatedAt: 900 }) };
  const answers = {
    load_shop_state: () => stored.text,
    save_shop_state: (args) => {
      const next = JSON.parse(args.payload);
      const have = JSON.parse(stored.text);
      if (next.lifetimeStars < have.lifetimeStars) throw new Error(`refusing stale shop overwrite (incoming lifetimeStars ${next.lifetimeStars} < existing ${have.lifetimeStars})`);
      if (next.updatedAt < have.updatedAt) throw new Error(`refusing stale shop overwrite (incoming updatedAt ${next.updatedAt} < existing ${have.updatedAt})`);
      stored.text = args.payload;
      return null;
    },
  };
  const { shell, p } = setup({ answers });
  await p.loadShop();
  // Behind the page's back the store got newer; the page earns one star on its older copy.
  p.shop = { version: 3, stars: 27, lifetimeStars: 27, updatedAt: 950 };
  stored.text = JSON.stringify({ version: 3, stars: 40, lifetimeStars: 40, updatedAt: 960 });
  const taken = [];
  p.hooks.onShopStale = (copy) => {
    taken.push(copy.lifetimeStars);
    p.shop = { ...copy, stars: copy.stars + 1, lifetimeStars: copy.lifetimeStars + 1 };
    return true;
  };
  assert.equal(await p.saveShopStateNow(false, { skipCloudSync: true }), false, 'the first save is refused');
  await settle();
  await settle();
  assert.deepEqual(taken, [40]);
  assert.deepEqual(shell.saves('save_shop_state').map((s) => s.lifetimeStars), [27, 41]);
  assert.equal(JSON.parse(stored.text).lifetimeStars, 41, 'the star earned on the stale copy is kept');
  // A refusal of the retry is not retried again.
  p.hooks.onShopStale = () => { p.shop = { ...p.shop, lifetimeStars: 1, stars: 1 }; return true; };
  p.shop = { ...p.shop, lifetimeStars: 2, stars: 2 };
  await p.saveShopStateNow(false, { skipCloudSync: true });
  await settle();
  await settle();
  assert.equal(shell.saves('save_shop_state').length, 4, 'one refused save, one retry, no more');
  // With the clock set back, a save is timed no earlier than the state on disk, and is taken at once.
  p.hooks.onShopStale = () => assert.fail('not refused');
  p.shop = { ...JSON.parse(stored.text), stars: 50, lifetimeStars: 50, updatedAt: 5 };
  assert.equal(await p.saveShopStateNow(false, { skipCloudSync: true }), true);
  assert.deepEqual([JSON.parse(stored.text).lifetimeStars, JSON.parse(stored.text).updatedAt], [50, 960]);
});

test('keys counted while a shop save is out stay pending, so a synced copy taken in keeps them', async () => {
  const { shell, p } = setup({ answers: { load_shop_state: JSON.stringify({ version: 3, stars: 2, lifetimeStars: 2, updatedAt: 10 }), save_shop_state: 'hold' } });
  await p.loadShop();
  p.shop = { ...p.shop, stars: 3, lifetimeStars: 3, actionProgress: 0, updatedAt: 20 };
  const saved = p.saveShopStateNow(false, { skipCloudSync: true });
  await settle();
  assert.equal(shell.held.length, 1, 'the save is out');
  p.shop = { ...p.shop, actionProgress: 40, lifetimeKeystrokes: 340, updatedAt: 30 };
  p.lazyShopSave();
  shell.held[0].resolve(null);
  assert.equal(await saved, true);
  assert.equal(p.shopPending, true, 'the 40 keys are not on disk yet');
  const flushed = p.flushAllPendingSaves({});
  await settle();
  shell.held[1].resolve(null);
  await flushed;
  assert.deepEqual(shell.saves('save_shop_state').map((s) => s.actionProgress), [0, 40]);
});
