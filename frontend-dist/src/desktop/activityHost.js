// The pet page's side of the day's activity: the boot load (local copy merged with the stored file), the
// one-minute tick, today's counts for the state machine, and the recap window's requests.
import { createDesktopActivityRuntime } from '../notes/activityRuntime.js';
import { getDayRecord, localDateKey, setDayOneLineNote, setPreferredReceiptTheme } from '../notes/activityStore.js';
import { parseJson } from './persistence.js?v=1';

const MINUTE_MS = 60000;
const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

// `deps`: invoke, emitTo, inShell(), storage, now(), timers, log, getSpecies(), getPetMeta(), isFocusRunning(),
// setTodayCounters({keys, clicks}), onMinute() (after each active-minute tick).
function createActivityHost(deps) {
  let recapVisible = false;
  const runtime = createDesktopActivityRuntime({
    now: deps.now, setTimeout: (f, ms) => deps.timers.setTimeout(f, ms), clearTimeout: (id) => deps.timers.clearTimeout(id),
    storage: deps.storage, invoke: deps.invoke, emitTo: deps.emitTo, inShell: deps.inShell, isRecapVisible: () => recapVisible,
    getSpecies: deps.getSpecies, getPetMeta: deps.getPetMeta, isFocusRunning: deps.isFocusRunning,
    setTodayCounters: deps.setTodayCounters, log: deps.log,
  });

  // Local copy and stored file merged; saved once when the file was read and holds any revision.
  async function load() {
    const localCopy = runtime.loadLocalActivity();
    let stored = null;
    let failed = false;
    if (deps.inShell()) {
      try {
        stored = parseJson(await deps.invoke('load_activity_state'));
      } catch (error) {
        failed = true;
        deps.log(`load_activity_state failed: ${error && error.message ? error.message : error}`);
      }
    }
    runtime.setDiskLoadFailed(failed);
    runtime.adoptMerged(localCopy, stored);
    runtime.saveActivityStateLocal();
    runtime.setLastDayKey(localDateKey(deps.now()));
    if (!failed && runtime.getState().revision > 0) runtime.saveActivityStateNow();
    return runtime.getState();
  }

  // Today's key and click counts, for the state machine at boot.
  function todayCounts() {
    const day = getDayRecord(runtime.getState(), localDateKey(deps.now()));
    return { keys: day ? day.keys : 0, clicks: day ? day.clicks : 0 };
  }

  function startMinuteTimer() {
    if (runtime.getMinuteTimer() !== null) return;
    const tick = () => {
      runtime.setMinuteTimer(deps.timers.setTimeout(tick, MINUTE_MS));
      runtime.tickActivityActiveMinute();
      if (deps.onMinute) deps.onMinute();
    };
    runtime.setMinuteTimer(deps.timers.setTimeout(tick, MINUTE_MS));
  }

  // The recap window shows: the batch goes into the state (not yet to the file) and the day is sent.
  function onRecapOpened() {
    recapVisible = false;
    runtime.flushActivityBatchNow({ persistNow: false });
    recapVisible = true;
    runtime.broadcastActivityUpdate();
  }

  function onRecapMeta(payload) {
    if (!isObj(payload)) return false;
    const t = deps.now();
    let state = runtime.getState();
    let changed = false;
    if (typeof payload.dateKey === 'string' && payload.note !== undefined) {
      const r = setDayOneLineNote(state, payload.dateKey, payload.note, t);
      if (r.changed) { state = r.state; changed = true; }
    }
    if (payload.preferredTheme !== undefined) {
      const r = setPreferredReceiptTheme(state, payload.preferredTheme, t);
      if (r.changed) { state = r.state; changed = true; }
    }
    if (!changed) return false;
    runtime.setState(state);
    runtime.saveActivityStateNow();
    runtime.broadcastActivityUpdate();
    return true;
  }

  return {
    runtime, load, todayCounts, startMinuteTimer, onRecapOpened, onRecapMeta,
    setRecapVisible(on) {
      const opened = !!on && !recapVisible;
      recapVisible = !!on;
      if (opened) onRecapOpened();
    },
    listeners: [
      ['recap-request-sync', () => onRecapOpened()],
      ['recap-update-meta', (p) => onRecapMeta(p)],
    ],
  };
}

export { createActivityHost, MINUTE_MS };
