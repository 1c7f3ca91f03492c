// The pet page's states on disk: boot loads (newest of the local copy and the stored file), one chained save
// per state, the 300 ms settings debounce and the 12 s lazy shop save, guards that never write defaults over
// a file that failed to load, the flushes before reload, rebuild, update and exit, and the pomodoro resume.
import { STORAGE_KEY, LEGACY_STORAGE_KEY } from '../ui/petRuntimeShared.js?v=12';
import { normalizePetPageConfig } from './configNormalizer.js?v=1';
import { getDefaultMouseForSpecies } from '../engine/shopCatalog.js?v=1';
import { loadLocalShop, loadLocalFishing, loadLocalNotes } from '../ui/desktopStoreSync.js?v=1';
import { hasFishingProgress } from '../engine/fishingStore.js?v=1';

const SHOP_STORAGE_KEY = 'pawvella_shop_v1';
const FISHING_STORAGE_KEY = 'pawvella_fishing_v1';
const NOTES_STORAGE_KEY = 'pawvella_notes_v1';
const POMO_RESUME_KEY = 'zorv_pomo_resume_v1';
const SETTINGS_DEBOUNCE_MS = 300;
const SHOP_LAZY_MS = 12000;
const POMO_RESUME_MAX_AGE_MS = 30000;

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const num = (v, d = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : d);

function parseJson(text) {
  if (typeof text !== 'string' || !text.trim()) return null;
  try {
    const v = JSON.parse(text);
    return isObj(v) ? v : null;
  } catch {
    return null;
  }
}

// A species' everyday outfit other than the one it starts with (an older single-id form counts unless "classic").
function outfitChanged(species, outfit) {
  if (typeof outfit === 'string') return outfit !== '' && outfit !== 'classic';
  if (!isObj(outfit)) return false;
  const mouse = outfit.mouse;
  return (outfit.head !== undefined && outfit.head !== 'classic') || ['face', 'body', 'wings'].some((slot) => outfit[slot] != null)
    || (mouse != null && mouse !== getDefaultMouseForSpecies(species));
}

// Progress that makes a shop state worth saving even after a failed load: stars, items, styles or outfits.
function shopHasProgress(s) {
  if (!isObj(s)) return false;
  const any = (v) => (Array.isArray(v) ? v.length > 0 : isObj(v) ? Object.keys(v).length > 0 : false);
  const outfits = isObj(s.equippedBySpecies) ? Object.entries(s.equippedBySpecies) : [];
  const scenes = isObj(s.sceneOutfitsBySpecies) ? Object.values(s.sceneOutfitsBySpecies) : [];
  return num(s.stars) > 0 || num(s.lifetimeStars) > 0 || num(s.actionProgress) > 0 || num(s.lifetimeKeystrokes) > 0
    || any(s.unlockedIds) || any(s.accessoryColors) || any(s.accessoryScales) || any(s.accessoryMaterials)
    || any(s.bubbleScales) || outfits.some(([species, outfit]) => outfitChanged(species, outfit))
    || scenes.some((entry) => isObj(entry) && (isObj(entry.focus) || isObj(entry.music)));
}

// One promise chain: each task starts after the previous one settled; `idle` resolves when all settled.
function createChain() {
  let tail = Promise.resolve();
  return {
    run(task) {
      const next = tail.then(task, task);
      tail = next.then(() => undefined, () => undefined);
      return next;
    },
    idle: () => tail,
  };
}

// `stores` are the seams of the states whose merge rules live with their stores: {reconcile(local, stored),
// defaultState()} for shop, fishing and notes. Where a store is missing the stored copy wins, else the local one.
function createPetPersistence({ invoke, storage, now = () => Date.now(), timers = globalThis, stores = {}, log = () => {} }) {
  const local = {
    read(key) {
      try { return storage ? storage.getItem(key) : null; } catch { return null; }
    },
    write(key, text) {
      try { if (storage) storage.setItem(key, text); } catch { /* local storage errors are ignored */ }
    },
    remove(key) {
      try { if (storage) storage.removeItem(key); } catch { /* ignored */ }
    },
  };

  // The local copies as stored (null when missing or unreadable): the merge rules see them unsanitised.
  const localRaw = { raw: true, storage: storage || null };
  const settings = { value: null, chain: createChain(), pending: false, loadFailed: false, userTouched: false, timer: null };
  // `lastSaved`: the newest shop state known to be on disk (read at boot, or accepted by a save).
  const shop = { value: null, chain: createChain(), pending: false, loadFailed: false, lazyTimer: null, seq: 0, existed: false, lastSaved: null };
  const fishing = { value: null, chain: createChain(), dirty: false, loadFailed: false };
  const notes = { value: null, chain: createChain(), dirty: false, loadFailed: false };
  // onShopStale(stored, since): the store refused a shop save as older than its copy; the hook takes that copy
  // in with what this page did since `since`, the newest state it knows to be on disk.
  const hooks = { onSyncNeeded: () => {}, onShopSaved: () => {}, onShopStale: null, onFishingSaved: () => {}, notesChainIdle: () => Promise.resolve(), activity: null };
  let notesFrozen = false;

  async function loadStored(command, state) {
    try {
      const text = await invoke(command);
      return parseJson(text);
    } catch (error) {
      state.loadFailed = true;
      log(`${command} failed: ${error && error.message ? error.message : error}`);
      return null;
    }
  }

  function pickState(store, localCopy, storedCopy) {
    if (store && typeof store.reconcile === 'function') return store.reconcile(localCopy, storedCopy);
    return storedCopy || localCopy || (store && typeof store.defaultState === 'function' ? store.defaultState() : {});
  }

  // Settings: the newer by `updatedAt` wins, the stored copy on ties; saved at once when they differed.
  async function loadSettings() {
    const localCopy = parseJson(local.read(STORAGE_KEY)) || parseJson(local.read(LEGACY_STORAGE_KEY));
    const storedCopy = await loadStored('load_user_settings', settings);
    let chosen = storedCopy || localCopy;
    if (localCopy && storedCopy && num(localCopy.updatedAt) > num(storedCopy.updatedAt)) chosen = localCopy;
    settings.value = normalizePetPageConfig(chosen);
    local.write(STORAGE_KEY, JSON.stringify(settings.value));
    const differ = !!localCopy !== !!storedCopy || (localCopy && storedCopy && JSON.stringify(localCopy) !== JSON.stringify(storedCopy));
    if (differ && !settings.loadFailed && chosen) saveConfig(settings.value, true, { preservedUpdatedAt: settings.value.updatedAt, fromCloudSync: true });
    return settings.value;
  }

  async function loadShop() {
    const localCopy = loadLocalShop(localRaw);
    const storedCopy = await loadStored('load_shop_state', shop);
    shop.existed = !!(localCopy || storedCopy);
    shop.lastSaved = storedCopy;
    shop.value = pickState(stores.shop, localCopy, storedCopy);
    local.write(SHOP_STORAGE_KEY, JSON.stringify(shop.value));
    if (!shop.loadFailed && shopHasProgress(shop.value) && JSON.stringify(shop.value) !== JSON.stringify(storedCopy)) {
      saveShopStateNow(false, { skipCloudSync: true });
    }
    return shop.value;
  }

  async function loadFishing() {
    const localCopy = loadLocalFishing(localRaw);
    const storedCopy = await loadStored('load_fishing_state', fishing);
    fishing.value = pickState(stores.fishing, localCopy, storedCopy);
    local.write(FISHING_STORAGE_KEY, JSON.stringify(fishing.value));
    // Progress the file lacks (a local copy newer than it) is stored at once, without a cloud sync.
    const storedForm = storedCopy ? pickState(stores.fishing, null, storedCopy) : null;
    if (!fishing.loadFailed && hasFishingProgress(fishing.value) && JSON.stringify(fishing.value) !== JSON.stringify(storedForm)) {
      saveFishingStateNow(false, { skipCloudSync: true });
    }
    return fishing.value;
  }

  async function loadNotes() {
    const localCopy = loadLocalNotes(localRaw);
    const storedCopy = await loadStored('load_notes_state', notes);
    notes.value = pickState(stores.notes, localCopy, storedCopy);
    local.write(NOTES_STORAGE_KEY, JSON.stringify(notes.value));
    return notes.value;
  }

  // Settings save: never replaces a file that failed to load unless the user changed something.
  function settingsBlocked(fromCloudSync) {
    return settings.loadFailed && !settings.userTouched && !fromCloudSync;
  }

  function sendSettings() {
    const payload = JSON.stringify(settings.value);
    return settings.chain.run(async () => {
      try {
        await invoke('save_user_settings', { payload });
        settings.loadFailed = false;
        return true;
      } catch (error) {
        settings.pending = true;
        log(`save_user_settings failed: ${error && error.message ? error.message : error}`);
        return false;
      }
    });
  }

  function saveConfig(value, immediate = false, { fromUser = false, fromCloudSync = false, preservedUpdatedAt } = {}) {
    if (fromUser) settings.userTouched = true;
    if (isObj(value)) settings.value = value;
    if (!settings.value || settingsBlocked(fromCloudSync)) return Promise.resolve(false);
    settings.value.updatedAt = fromCloudSync ? Math.max(0, Math.floor(num(preservedUpdatedAt, num(settings.value.updatedAt)))) : now();
    local.write(STORAGE_KEY, JSON.stringify(settings.value));
    if (immediate) {
      if (settings.timer) timers.clearTimeout(settings.timer);
      settings.timer = null;
      settings.pending = false;
      return sendSettings();
    }
    settings.pending = true;
    if (settings.timer) timers.clearTimeout(settings.timer);
    settings.timer = timers.setTimeout(() => {
      settings.timer = null;
      if (!settings.pending || settingsBlocked(fromCloudSync)) return;
      settings.pending = false;
      sendSettings();
    }, SETTINGS_DEBOUNCE_MS);
    return Promise.resolve(true);
  }

  function flushSettings() {
    if (settings.pending && !settingsBlocked(false)) {
      if (settings.timer) timers.clearTimeout(settings.timer);
      settings.timer = null;
      settings.pending = false;
      return sendSettings();
    }
    return settings.chain.idle();
  }

  function saveShopStateNow(force = false, { passive = false, skipCloudSync = false, retried = false } = {}) {
    if (shop.lazyTimer) timers.clearTimeout(shop.lazyTimer);
    shop.lazyTimer = null;
    if (!shop.value) return Promise.resolve(false);
    local.write(SHOP_STORAGE_KEY, JSON.stringify(shop.value));
    if (shop.loadFailed && !force && !shopHasProgress(shop.value)) return Promise.resolve(false);
    shop.pending = true;
    if (!skipCloudSync) hooks.onSyncNeeded();
    const seq = ++shop.seq;
    return shop.chain.run(async () => {
      // The state as it is when this save's turn comes: a save never writes an older state than one the
      // page already took in, nor one timed before the state on disk (a clock set back).
      const onDisk = shop.lastSaved && num(shop.lastSaved.updatedAt);
      if (onDisk > num(shop.value.updatedAt)) shop.value = { ...shop.value, updatedAt: onDisk };
      const saved = shop.value;
      const payload = JSON.stringify(saved);
      try {
        await invoke('save_shop_state', { payload });
        shop.loadFailed = false;
        shop.lastSaved = saved;
        // Still pending when the state changed while this save was out (keys typed meanwhile).
        if (seq === shop.seq && JSON.stringify(shop.value) === payload) shop.pending = false;
        hooks.onShopSaved({ passive, skipCloudSync, saved, seq });
        return true;
      } catch (error) {
        const text = String(error && error.message ? error.message : error);
        log(`save_shop_state failed: ${text}`);
        // Refused: the stored copy is newer than this page's (written behind it, or before a restart). What
        // this page did since its last save goes on top of the stored copy, and that is saved, once.
        // The new save is queued behind this one, not awaited here.
        if (!retried && text.startsWith('refus') && hooks.onShopStale) {
          const stored = await loadStored('load_shop_state', {});
          if (stored && seq === shop.seq && hooks.onShopStale(stored, shop.lastSaved)) {
            shop.lastSaved = stored;
            saveShopStateNow(force, { passive, skipCloudSync: true, retried: true });
          }
        }
        return false;
      }
    });
  }

  // Runs `task` between shop saves: after the ones asked for before, before the ones asked for after.
  function runBetweenShopSaves(task) {
    return shop.chain.run(async () => task());
  }

  function lazyShopSave() {
    shop.pending = true;
    if (shop.lazyTimer) return;
    shop.lazyTimer = timers.setTimeout(() => {
      shop.lazyTimer = null;
      saveShopStateNow(false, { passive: true });
    }, SHOP_LAZY_MS);
  }

  // `storageKey`: the local copy the other windows open on, written with every save.
  function saveGuarded(state, command, hasProgress, onSaved = () => {}, storageKey = null) {
    state.dirty = false;
    if (!state.value) return Promise.resolve(false);
    if (storageKey) local.write(storageKey, JSON.stringify(state.value));
    if (state.loadFailed && !hasProgress(state.value)) return Promise.resolve(false);
    const payload = JSON.stringify(state.value);
    return state.chain.run(async () => {
      try {
        await invoke(command, { payload });
        state.loadFailed = false;
        onSaved();
        return true;
      } catch (error) {
        state.dirty = true;
        log(`${command} failed: ${error && error.message ? error.message : error}`);
        return false;
      }
    });
  }

  // Fishing: a sync follows unless skipped, at once when urgent, else passively.
  function saveFishingStateNow(force = false, { urgent = false, skipCloudSync = false } = {}) {
    if (!skipCloudSync && fishing.value) hooks.onSyncNeeded();
    return saveGuarded(fishing, 'save_fishing_state', (v) => force || num(v.totalCatches) > 0,
      () => { if (!skipCloudSync) hooks.onFishingSaved({ urgent }); }, FISHING_STORAGE_KEY);
  }
  const saveNotesStateNow = (force = false) => saveGuarded(notes, 'save_notes_state', (v) => force || num(v.revision) > 0);

  // The running pomodoro at a flush, so a reload within 30 s continues it.
  function writePomodoroResume(sm) {
    if (!sm || sm.pomoPhase === 'idle' || !sm.pomoPhase) {
      local.remove(POMO_RESUME_KEY);
      return;
    }
    local.write(POMO_RESUME_KEY, JSON.stringify({
      pomoPhase: sm.pomoPhase, pomoPaused: !!sm.pomoPaused, pomoFocusSec: sm.pomoFocusSec, pomoBreakSec: sm.pomoBreakSec,
      focusTotalSec: sm.focusTotalSec, focusRemainingSec: sm.focusRemainingSec, focusElapsedSec: sm.focusElapsedSec,
      waterElapsedSec: sm.waterElapsedSec, savedAt: now(),
    }));
  }

  function takePomodoroResume() {
    const rec = parseJson(local.read(POMO_RESUME_KEY));
    local.remove(POMO_RESUME_KEY);
    if (!rec || (rec.pomoPhase !== 'focus' && rec.pomoPhase !== 'break')) return null;
    const age = now() - num(rec.savedAt, -1);
    if (!(age >= 0 && age <= POMO_RESUME_MAX_AGE_MS)) return null;
    const elapsed = rec.pomoPaused ? 0 : age / 1000;
    return {
      pomoPhase: rec.pomoPhase,
      pomoPaused: !!rec.pomoPaused,
      pomoFocusSec: Math.max(60, num(rec.pomoFocusSec, 1500)),
      pomoBreakSec: Math.max(60, num(rec.pomoBreakSec, 300)),
      focusTotalSec: Math.max(1, num(rec.focusTotalSec, 1500)),
      focusRemainingSec: Math.max(1, num(rec.focusRemainingSec) - elapsed),
      focusElapsedSec: num(rec.focusElapsedSec) + elapsed,
      waterElapsedSec: num(rec.waterElapsedSec),
      mode: rec.pomoPhase === 'break' ? 'break_reminder' : 'focus',
    };
  }

  async function flushAllPendingSaves({ freezeNotes = false, preservePomodoro = false, sm = null } = {}) {
    if (freezeNotes) notesFrozen = true;
    if (preservePomodoro) writePomodoroResume(sm);
    const first = [];
    if (fishing.dirty) first.push(saveFishingStateNow(false, { skipCloudSync: true }));
    first.push(flushActivity());
    first.push(flushSettings());
    await Promise.allSettled(first);
    await hooks.notesChainIdle();
    const second = [];
    second.push(shop.pending || shop.lazyTimer ? saveShopStateNow(false, { passive: true, skipCloudSync: true }) : shop.chain.idle());
    if (notes.dirty) second.push(saveNotesStateNow());
    second.push(flushActivity());
    second.push(flushSettings());
    await Promise.allSettled(second);
  }

  // The activity batch and any unsaved day record, written at once.
  function flushActivity() {
    const a = hooks.activity;
    if (!a || !a.hasPendingFlush()) return Promise.resolve();
    a.flushActivityBatchNow({ persistNow: true });
    return a.saveActivityStateNow();
  }

  function hideFlush() {
    if (shop.pending || shop.lazyTimer) saveShopStateNow(false, { passive: true });
    if (fishing.dirty) saveFishingStateNow();
    flushActivity();
    flushSettings();
  }

  // An update is downloading, installing or restarting: everything that may be lost is saved now.
  function updateFlush() {
    const waits = [saveShopStateNow(false, { skipCloudSync: true })];
    if (fishing.dirty) waits.push(saveFishingStateNow(false, { skipCloudSync: true }));
    if (notes.dirty) waits.push(saveNotesStateNow());
    waits.push(flushActivity());
    waits.push(flushSettings());
    return Promise.allSettled(waits);
  }

  // Before a star sync: what is pending, each under its guard, saved without starting another sync.
  function savePendingForSync() {
    const waits = [];
    if (shop.pending || shop.lazyTimer) waits.push(saveShopStateNow(false, { skipCloudSync: true }));
    if (fishing.dirty) waits.push(saveFishingStateNow(false, { skipCloudSync: true }));
    waits.push(flushSettings());
    return Promise.allSettled(waits);
  }

  return {
    loadSettings, loadShop, loadFishing, loadNotes, saveConfig, saveShopStateNow, lazyShopSave, runBetweenShopSaves, saveFishingStateNow,
    saveNotesStateNow, flushAllPendingSaves, hideFlush, flushSettings, takePomodoroResume, writePomodoroResume, hooks,
    savePendingForSync, flushActivity, updateFlush,
    mirrorShop() { if (shop.value) local.write(SHOP_STORAGE_KEY, JSON.stringify(shop.value)); },
    get shopExisted() { return shop.existed; },
    get settings() { return settings.value; },
    get shop() { return shop.value; },
    set shop(v) { shop.value = v; },
    get fishing() { return fishing.value; },
    set fishing(v) { fishing.value = v; },
    get notes() { return notes.value; },
    get notesFrozen() { return notesFrozen; },
    set notesFrozen(v) { notesFrozen = !!v; },
    get settingsPending() { return settings.pending; },
    get shopPending() { return shop.pending; },
    get shopSeq() { return shop.seq; },
    get lastSavedShop() { return shop.lastSaved; },
    // A stored copy this page took in: what it does from now on goes on top of it.
    noteShopOnDisk(state) { shop.lastSaved = state; },
    get fishingDirty() { return fishing.dirty; },
    get loadFailed() { return { settings: settings.loadFailed, shop: shop.loadFailed, fishing: fishing.loadFailed, notes: notes.loadFailed }; },
    markFishingDirty() { fishing.dirty = true; },
    markNotesDirty() { notes.dirty = true; },
  };
}

export {
  SHOP_STORAGE_KEY, FISHING_STORAGE_KEY, NOTES_STORAGE_KEY, POMO_RESUME_KEY, SETTINGS_DEBOUNCE_MS, SHOP_LAZY_MS,
  createPetPersistence, createChain, shopHasProgress, parseJson,
};
