// The pet page's side of the day's activity: the boot load (local copy merged with the stored file), the
// one-minute tick, today's counts for the state machine, the recap window's requests, and the end-of-work
// prompt that offers the day's recap once the pet's celebration is over.
import { createDesktopActivityRuntime } from '../notes/activityRuntime.js';
import { getDayRecord, localDateKey, setDayOneLineNote, setPreferredReceiptTheme } from '../notes/activityStore.js';
import { parseJson } from './persistence.js?v=1';

const MINUTE_MS = 60000;
const PROMPT_CHECK_MS = 16000;
const PROMPT_SHOW_MS = 12000;
const RECAP_LABEL = 'recap';
const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

// `deps`: invoke, emitTo, inShell(), storage, now(), timers, log, getSpecies(), getPetMeta(), isFocusRunning(),
// setTodayCounters({keys, clicks}), onMinute() (after each active-minute tick); for the prompt: el(id), config(),
// docked(), gamePassthrough(), minigameMuted(), offWorkRunning(), pushHitRects() (on the next frame).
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
      checkPostOffWorkRecapPrompt();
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

  // The end-of-work prompt.
  const prompt = { pending: false, shown: false, hideTimer: null, checkTimer: null, wired: false };
  const promptEl = () => (deps.el ? deps.el('desktop-recap-prompt') : null);

  function wirePrompt() {
    const root = promptEl();
    if (prompt.wired || !root) return;
    prompt.wired = true;
    const open = deps.el('desktop-recap-prompt-open');
    const close = deps.el('desktop-recap-prompt-close');
    if (open) {
      open.title = '打开今日工作复盘与陪工小票';
      open.addEventListener('click', (e) => {
        e.stopPropagation();
        hideDesktopRecapPrompt();
        Promise.resolve().then(() => deps.invoke('open_recap_window')).catch((err) => deps.log(`open_recap_window failed: ${err && err.message ? err.message : err}`));
      });
    }
    if (close) {
      close.title = '关闭提示';
      close.addEventListener('click', (e) => {
        e.stopPropagation();
        hideDesktopRecapPrompt();
      });
    }
  }

  function hideDesktopRecapPrompt() {
    if (prompt.hideTimer !== null) deps.timers.clearTimeout(prompt.hideTimer);
    prompt.hideTimer = null;
    const was = prompt.shown;
    prompt.shown = false;
    const root = promptEl();
    if (root) root.classList.remove('is-shown', 'is-interactive');
    if (was) deps.pushHitRects();
  }

  function showDesktopRecapPrompt() {
    const c = deps.config() || {};
    if (!deps.inShell() || c.offWorkRecapPrompt === false || deps.docked() || c.lockClickThrough || c.streamCaptureMode
      || deps.gamePassthrough() || deps.minigameMuted()) return false;
    const root = promptEl();
    if (!root) return false;
    wirePrompt();
    root.classList.add('is-shown', 'is-interactive');
    prompt.shown = true;
    if (prompt.hideTimer !== null) deps.timers.clearTimeout(prompt.hideTimer);
    prompt.hideTimer = deps.timers.setTimeout(() => {
      prompt.hideTimer = null;
      hideDesktopRecapPrompt();
    }, PROMPT_SHOW_MS);
    deps.pushHitRects();
    return true;
  }

  // A pending prompt shows once the pet's off-work animation is over.
  function checkPostOffWorkRecapPrompt() {
    if (!prompt.pending || deps.offWorkRunning()) return false;
    prompt.pending = false;
    return showDesktopRecapPrompt();
  }

  // A real end-of-work start: the prompt waits, checked 16 s later (and on every minute tick).
  function armRecapPrompt() {
    if ((deps.config() || {}).offWorkRecapPrompt === false) return false;
    prompt.pending = true;
    if (prompt.checkTimer !== null) deps.timers.clearTimeout(prompt.checkTimer);
    prompt.checkTimer = deps.timers.setTimeout(() => {
      prompt.checkTimer = null;
      checkPostOffWorkRecapPrompt();
    }, PROMPT_CHECK_MS);
    return true;
  }

  // `offWorkRecapPrompt` turned off: nothing waits and nothing shows.
  function onPromptSettingChanged(enabled) {
    if (enabled !== false) return;
    prompt.pending = false;
    hideDesktopRecapPrompt();
  }

  // The prompt's client box while it shows and takes clicks, for the hit rectangles.
  function promptBox() {
    const root = promptEl();
    if (!prompt.shown || !root || !root.classList.contains('is-interactive') || !root.getBoundingClientRect) return null;
    const r = root.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  }

  return {
    runtime, load, todayCounts, startMinuteTimer, onRecapOpened, onRecapMeta,
    armRecapPrompt, checkPostOffWorkRecapPrompt, showDesktopRecapPrompt, hideDesktopRecapPrompt, onPromptSettingChanged, promptBox,
    setPendingOffWorkRecapPrompt: (on) => { prompt.pending = !!on; },
    get promptShown() { return prompt.shown; },
    get promptPending() { return prompt.pending; },
    setRecapVisible(on) {
      const opened = !!on && !recapVisible;
      recapVisible = !!on;
      if (opened) onRecapOpened();
    },
    // Taken only from the recap window; the second argument is the sender's window label.
    listeners: [
      ['recap-request-sync', (p, source) => { if (source === RECAP_LABEL) onRecapOpened(); }],
      ['recap-update-meta', (p, source) => source === RECAP_LABEL && onRecapMeta(p)],
    ],
  };
}

export { createActivityHost, MINUTE_MS };
