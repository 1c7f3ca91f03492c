// The pet page's activity recorder: batches key and click counts (never which keys), saves with debounces.
import {
  ACTIVITY_STORAGE_KEY, createEmptyActivityState, sanitizeActivityState, mergeActivityStates, getDayRecord,
  recordInputBatch, recordPomodoroSession, recordEcosystemEvent, localDateKey,
} from './activityStore.js';

export const ACTIVITY_BATCH_MS = 10000;
export const ACTIVITY_INPUT_SAVE_MS = 25000;
export const ACTIVITY_STARS_SAVE_MS = 20000;
export const ACTIVITY_EVENT_SAVE_MS = 5000;
const KPM_WINDOW_MS = 60000;
const KEY_TIMES_LIMIT = 1500;
const RECENT_INPUT_MS = 65000;

// hooks: now(), setTimeout, clearTimeout, storage {getItem, setItem}, invoke(cmd, args), emitTo(label, event, payload),
// inShell(), isRecapVisible(), getSpecies(), getPetMeta(), isFocusRunning(), setTodayCounters({keys, clicks}), log.
export function createDesktopActivityRuntime(hooks) {
  const h = {
    now: () => Date.now(), setTimeout: (f, ms) => setTimeout(f, ms), clearTimeout: (id) => clearTimeout(id),
    inShell: () => true, isRecapVisible: () => false, getSpecies: () => 'cat', getPetMeta: () => ({}),
    isFocusRunning: () => false, setTodayCounters: () => {}, log: () => {}, ...hooks,
  };
  let activity = createEmptyActivityState(0);
  let diskLoadFailed = false;
  let unsaved = false;
  let saveTimer = null;
  let batchTimer = null;
  let minuteTimer = null;
  let pendingKeys = 0;
  let pendingClicks = 0;
  let lastInputAt = 0;
  let keyTimes = [];
  let lastDayKey = localDateKey(h.now());
  let saveChain = Promise.resolve();

  const saveActivityStateLocal = () => {
    try {
      h.storage?.setItem(ACTIVITY_STORAGE_KEY, JSON.stringify(activity));
    } catch (err) {
      h.log(`[activity] local copy not written: ${err}`);
    }
  };

  function saveActivityStateNow(force = false) {
    if (saveTimer !== null) h.clearTimeout(saveTimer);
    saveTimer = null;
    unsaved = false;
    saveActivityStateLocal();
    if (!h.inShell() || (diskLoadFailed && !force)) return saveChain;
    const payload = JSON.stringify(activity);
    saveChain = saveChain.then(() =>
      Promise.resolve(h.invoke('save_activity_state', { payload })).then(
        () => { diskLoadFailed = false; },
        (err) => { unsaved = true; h.log(`[activity] save failed: ${err}`); },
      ),
    );
    return saveChain;
  }

  function scheduleActivitySave(delay = ACTIVITY_INPUT_SAVE_MS) {
    unsaved = true;
    saveActivityStateLocal();
    if (saveTimer === null) {
      saveTimer = h.setTimeout(() => {
        saveTimer = null;
        saveActivityStateNow();
      }, delay);
    }
  }

  function broadcastActivityUpdate() {
    if (!h.inShell() || !h.isRecapVisible()) return;
    h.emitTo('recap', 'activity-state-updated', { activity, todayKey: localDateKey(h.now()), pet: resolveCurrentPetMetaForRecap() });
  }

  function resolveCurrentPetMetaForRecap() {
    const meta = h.getPetMeta() || {};
    return {
      skinId: typeof meta.skinId === 'string' && meta.skinId ? meta.skinId : 'liquid_black',
      skinLabel: typeof meta.skinLabel === 'string' ? meta.skinLabel : '',
      species: typeof meta.species === 'string' && meta.species ? meta.species : h.getSpecies(),
    };
  }

  function rollMidnightCountersIfNeeded() {
    const today = localDateKey(h.now());
    if (today === lastDayKey) return;
    lastDayKey = today;
    const day = getDayRecord(activity, today);
    h.setTodayCounters({ keys: day?.keys ?? 0, clicks: day?.clicks ?? 0 });
  }

  const armBatch = () => {
    if (batchTimer === null) batchTimer = h.setTimeout(() => { batchTimer = null; flushActivityBatchNow(); }, ACTIVITY_BATCH_MS);
  };

  const dropOldKeyTimes = (t) => {
    keyTimes = keyTimes.filter((k) => t - k < KPM_WINDOW_MS);
  };

  function noteKeyActivityForRecap() {
    const t = h.now();
    pendingKeys += 1;
    lastInputAt = t;
    keyTimes.push(t);
    if (keyTimes.length > KEY_TIMES_LIMIT) dropOldKeyTimes(t);
    armBatch();
  }

  function noteClickActivityForRecap() {
    pendingClicks += 1;
    lastInputAt = h.now();
    armBatch();
  }

  function adopt(result, save) {
    if (!result.changed) return false;
    activity = result.state;
    save();
    broadcastActivityUpdate();
    return true;
  }

  function flushActivityBatchNow({ persistNow = false, activeMinDelta = 0 } = {}) {
    if (batchTimer !== null) h.clearTimeout(batchTimer);
    batchTimer = null;
    rollMidnightCountersIfNeeded();
    const keys = pendingKeys;
    const clicks = pendingClicks;
    pendingKeys = 0;
    pendingClicks = 0;
    const t = h.now();
    let changed = false;
    if (keys || clicks || activeMinDelta) {
      dropOldKeyTimes(t);
      const result = recordInputBatch(activity, {
        dateKey: localDateKey(t), hour: new Date(t).getHours(), keysDelta: keys, clicksDelta: clicks,
        currentKpm: keyTimes.length, activeMinDelta, species: h.getSpecies(), now: t,
      });
      changed = adopt(result, () => (persistNow ? saveActivityStateNow() : scheduleActivitySave(ACTIVITY_INPUT_SAVE_MS)));
    }
    if (!changed && persistNow && unsaved) saveActivityStateNow();
  }

  function tickActivityActiveMinute() {
    rollMidnightCountersIfNeeded();
    const recent = lastInputAt > 0 && h.now() - lastInputAt <= RECENT_INPUT_MS;
    if (h.isFocusRunning() || recent) flushActivityBatchNow({ activeMinDelta: 1 });
  }

  function recordActivityPomodoro(minutes, now) {
    rollMidnightCountersIfNeeded();
    const t = Number.isFinite(now) ? now : h.now();
    adopt(recordPomodoroSession(activity, { dateKey: localDateKey(t), minutes, species: h.getSpecies(), now: t }), () => saveActivityStateNow());
  }

  function recordActivityEcosystem(kind, delta = 1, now) {
    if (!(delta > 0)) return;
    rollMidnightCountersIfNeeded();
    const t = Number.isFinite(now) ? now : h.now();
    const wait = kind === 'stars' ? ACTIVITY_STARS_SAVE_MS : ACTIVITY_EVENT_SAVE_MS;
    adopt(recordEcosystemEvent(activity, { dateKey: localDateKey(t), kind, delta, now: t }), () => scheduleActivitySave(wait));
  }

  function loadLocalActivity() {
    try {
      const raw = h.storage?.getItem(ACTIVITY_STORAGE_KEY);
      return raw ? JSON.parse(raw) : null;
    } catch {
      return null;
    }
  }

  return {
    getState: () => activity,
    setState: (s) => { activity = sanitizeActivityState(s); },
    adoptMerged: (local, file) => { activity = mergeActivityStates(local, file); },
    getDiskLoadFailed: () => diskLoadFailed,
    setDiskLoadFailed: (v) => { diskLoadFailed = Boolean(v); },
    isDirty: () => unsaved,
    hasPendingFlush: () => batchTimer !== null || pendingKeys > 0 || pendingClicks > 0 || unsaved,
    getPendingKeys: () => pendingKeys,
    getPendingClicks: () => pendingClicks,
    getMinuteTimer: () => minuteTimer,
    setMinuteTimer: (id) => { minuteTimer = id; },
    setLastDayKey: (k) => { lastDayKey = k; },
    loadLocalActivity,
    saveActivityStateLocal,
    saveActivityStateNow,
    scheduleActivitySave,
    resolveCurrentPetMetaForRecap,
    broadcastActivityUpdate,
    rollMidnightCountersIfNeeded,
    flushActivityBatchNow,
    noteKeyActivityForRecap,
    noteClickActivityForRecap,
    tickActivityActiveMinute,
    recordActivityPomodoro,
    recordActivityEcosystem,
  };
}
