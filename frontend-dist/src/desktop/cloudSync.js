// When the pet page asks the native side for a cloud sync: after saves (8 s, or 180 s for passive ones),
// on retries after failures (30, 60, then 120 s), on the star badge and on window changes; and how it takes in
// the states a sync delivered.
import { applyCloudSyncedShopState, shopSaveBaseline } from '../engine/shopEconomy.js?v=1';
import { parseJson } from './persistence.js?v=1';

const NORMAL_DELAY_MS = 8000;
const PASSIVE_DELAY_MS = 180000;
const RETRY_DELAYS_MS = Object.freeze([30000, 60000, 120000]);
const ONLINE_DELAY_MS = 2000;
const SIGN_IN_MESSAGE = '登录后即可跨设备同步云端星星';
const FAILED_MESSAGE = '同步失败，请稍后重试';

const whole = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);
const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const errorText = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : '');

// `deps`: invoke, emit(event, payload) to all windows, inShell(), now(), timers, persistence (shop,
// savePendingForSync(), saveShopStateNow, shopPending), setBadgeSyncing(on), onShopTakenIn(grew, {pulled}) (pulled: the
// state brings the cloud's look), log.
function createCloudSync(deps) {
  const st = {
    signedIn: false, needed: false, counter: 0, lastStart: -Infinity, retryIndex: 0, inFlight: null,
    normal: null, passive: null, retry: null, shopArrived: false, baseline: shopSaveBaseline(null), takenInAtSeq: 0,
  };
  const clear = (key) => {
    if (st[key] !== null) deps.timers.clearTimeout(st[key]);
    st[key] = null;
  };
  const waiting = () => st.normal !== null || st.passive !== null || st.retry !== null;
  const stars = () => whole((deps.persistence.shop || {}).stars);

  function markNeeded() {
    st.needed = true;
    st.counter += 1;
  }

  function scheduleCloudSync(delay = NORMAL_DELAY_MS) {
    markNeeded();
    if (!deps.inShell() || !st.signedIn) return false;
    clear('retry');
    clear('passive');
    clear('normal');
    st.normal = deps.timers.setTimeout(() => { st.normal = null; syncStars({ source: 'auto' }); }, delay);
    return true;
  }

  function schedulePassiveCloudSync(delay = PASSIVE_DELAY_MS) {
    markNeeded();
    if (!deps.inShell() || !st.signedIn || st.normal !== null || st.passive !== null) return false;
    st.passive = deps.timers.setTimeout(() => { st.passive = null; syncStars({ source: 'auto' }); }, delay);
    return true;
  }

  function scheduleRetry() {
    if (!st.needed || waiting()) return;
    const delay = RETRY_DELAYS_MS[Math.min(st.retryIndex, RETRY_DELAYS_MS.length - 1)];
    st.retryIndex += 1;
    st.retry = deps.timers.setTimeout(() => { st.retry = null; syncStars({ source: 'auto' }); }, delay);
  }

  // Manual calls hear every answer; automatic ones only a sync that ran and succeeded.
  function publish(result, manual) {
    if (manual || (result.ok && !result.throttled)) Promise.resolve(deps.emit('stars-sync-result', result)).catch(() => {});
    return result;
  }

  async function run(manual, source) {
    const startedAt = deps.now();
    const counterAtStart = st.counter;
    const starsAtStart = stars();
    st.lastStart = startedAt;
    st.shopArrived = false;
    if (manual) deps.setBadgeSyncing(true);
    try {
      await deps.persistence.savePendingForSync();
      const answer = await deps.invoke('account_sync_now');
      if (st.counter === counterAtStart && st.lastStart === startedAt && !deps.persistence.shopPending) st.needed = false;
      st.retryIndex = 0;
      const cloud = answer && isObj(answer.status) ? answer.status.cloudStars : undefined;
      const now = st.shopArrived || !(typeof cloud === 'number' && Number.isFinite(cloud)) ? stars() : whole(cloud);
      return { ok: true, authenticated: true, manual, source, stars: now, delta: now - starsAtStart, notice: (answer && answer.notice) || '' };
    } catch (error) {
      scheduleRetry();
      return { ok: false, authenticated: st.signedIn, manual, source, stars: stars(), delta: 0, message: errorText(error) || FAILED_MESSAGE };
    } finally {
      if (manual) deps.setBadgeSyncing(false);
    }
  }

  async function syncStars({ manual = false, source = 'auto', minIntervalMs = 0 } = {}) {
    if (!deps.inShell()) return { ok: false, authenticated: false, stars: stars(), delta: 0 };
    if (!st.signedIn) {
      return publish({ ok: false, authenticated: false, manual, source, stars: stars(), delta: 0, message: SIGN_IN_MESSAGE }, manual);
    }
    if (st.inFlight) {
      const shared = await st.inFlight;
      return manual ? publish({ ...shared, manual: true, source }, true) : shared;
    }
    if (deps.now() - st.lastStart < minIntervalMs) {
      return publish({ ok: true, authenticated: true, throttled: true, manual, source, stars: stars(), delta: 0 }, manual);
    }
    clear('normal');
    clear('passive');
    clear('retry');
    st.inFlight = run(manual, source);
    try {
      return publish(await st.inFlight, manual);
    } finally {
      st.inFlight = null;
    }
  }

  // Page hidden or unloaded: a waiting sync runs now.
  function syncNowIfWaiting() {
    if (!st.signedIn || !waiting()) return false;
    syncStars({ source: 'auto' });
    return true;
  }

  function onOnline() {
    st.retryIndex = 0;
    scheduleCloudSync(ONLINE_DELAY_MS);
  }

  // A shop state the sync merged and stored natively: this device's unsaved progress is replayed on top. With
  // `since` (a state known to be on disk, which the stored one holds) the progress made since then is replayed.
  function takeInShopState(payload, { pulled = false, since = null } = {}) {
    if (!isObj(payload)) return false;
    const before = stars();
    st.shopArrived = true;
    st.takenInAtSeq = deps.persistence.shopSeq || 0;
    const baseline = since ? shopSaveBaseline(since) : st.baseline;
    const { state, diskBaseline } = applyCloudSyncedShopState(payload, deps.persistence.shop, baseline, {
      preserveInMemoryDeltas: !!since || !!deps.persistence.shopPending, preserveLocalCosmetics: !pulled,
    });
    // Never older than what this page already holds: the held state is saved over the page's own saves
    // that were still out, and the store refuses an older one.
    const held = deps.persistence.shop;
    if (isObj(held) && Number.isFinite(held.updatedAt)) state.updatedAt = Math.max(state.updatedAt, held.updatedAt);
    deps.persistence.shop = state;
    deps.persistence.mirrorShop();
    st.baseline = shopSaveBaseline(diskBaseline);
    const version = payload.version === undefined ? 1 : Number(payload.version);
    if (version < 3 || state.unlockedIds.length > diskBaseline.unlockedIds.length) deps.persistence.saveShopStateNow(false, { skipCloudSync: true });
    deps.onShopTakenIn(stars() > before, { pulled });
    return true;
  }

  // A sync stored a merged shop: the stored copy is taken in between shop saves, with what this page did
  // since the newest state it knows to be on disk (which the stored copy holds). The announced state itself
  // may be older than a save answered since, or already hold one that was still out.
  function takeInStoredShop(options = {}) {
    const p = deps.persistence;
    return p.runBetweenShopSaves(async () => {
      let text = null;
      try {
        text = await deps.invoke('load_shop_state');
      } catch (error) {
        deps.log(`load_shop_state failed: ${errorText(error)}`);
      }
      const stored = parseJson(text);
      if (!stored || !takeInShopState(stored, { ...options, since: p.lastSavedShop || {} })) return false;
      p.noteShopOnDisk(stored);
      return true;
    });
  }

  // A shop save finished. One that started before the last take-in wrote an older state than the one held: the
  // baseline stays the synced state, and the held state is saved over it unless a newer save is queued.
  function onShopSaved(saved, seq) {
    if (seq > st.takenInAtSeq) {
      st.baseline = shopSaveBaseline(saved);
      return;
    }
    if (seq === deps.persistence.shopSeq) deps.persistence.saveShopStateNow(false, { skipCloudSync: true });
  }

  return {
    scheduleCloudSync, onShopSaved, schedulePassiveCloudSync, syncStars, syncNowIfWaiting, onOnline, takeInShopState, takeInStoredShop, markNeeded,
    setSignedIn(on) { st.signedIn = !!on; },
    setBaseline(state) { st.baseline = shopSaveBaseline(state); },
    get signedIn() { return st.signedIn; },
    get needed() { return st.needed; },
    get retryIndex() { return st.retryIndex; },
    get baseline() { return st.baseline; },
  };
}

export { createCloudSync, NORMAL_DELAY_MS, PASSIVE_DELAY_MS, RETRY_DELAYS_MS, SIGN_IN_MESSAGE, FAILED_MESSAGE };
