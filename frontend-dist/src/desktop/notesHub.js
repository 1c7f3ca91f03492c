// The pet page's notes hub: the only writer of the notes. It loads and reconciles the two copies, runs
// the other pages' commits one at a time, saves, broadcasts, re-syncs the sticky windows and watches
// reminders. Commits are taken only from their owners' windows.
import {
  NOTES_STORAGE_KEY, sanitizeNotesState, reconcileNotesStates, executeNotesStateMutation, getActiveNotes,
  getDueReminders, buildDesktopStickySyncSpecs, getDesktopPinnedNotes,
} from '../notes/notesStore.js';
import { createDueAlarm } from '../notes/dueAlarm.js';
import { loadLocalNotes } from '../ui/desktopStoreSync.js?v=1';

const PET_OPS = new Set(['set_sticker_tone', 'set_notes_opacity', 'set_notes_reminder_loop', 'mute_due_alarm']);
const SYNC_OPS = new Set(['pin_desktop', 'pin_desktop_batch', 'unpin_desktop', 'complete', 'delete', 'clear_done', 'update_desktop_pin']);
const COMMIT_SOURCES = /^(?:notes|sticky-[1-6])$/;
const FIRST_REMINDER_CHECK_MS = 1200;
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const noop = () => {};

// The delay until the next reminder check: +120 ms clamped to 250..60000, or 15000 while one is due.
function reminderCheckDelay(state, now) {
  let earliest = Infinity;
  for (const n of getActiveNotes(state)) {
    if (n.remindAt > 0 && n.remindDismissedAt < n.remindAt) earliest = Math.min(earliest, n.remindAt);
  }
  if (earliest === Infinity) return null;
  if (earliest <= now) return 15000;
  return Math.min(60000, Math.max(250, earliest - now + 120));
}

function createNotesHub({
  bridge,
  storage = null,
  now = () => Date.now(),
  timers = { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (id) => clearTimeout(id) },
  getPetState = () => ({}),
  onPetOp = noop,
  onCommitted = noop,
  onDue = noop,
  onDueChanged = noop,
  onAlarmChange = noop,
  playChime = noop,
  log = (...args) => console.warn('notesHub:', ...args),
} = {}) {
  let state = sanitizeNotesState(null, now());
  let fileReadable = false;
  let unsaved = false;
  let frozen = false;
  let notesOpen = false;
  let queue = Promise.resolve();
  let reminderTimer = null;
  let pulsed = new Set();
  const unlisten = [];
  const alarm = createDueAlarm({
    now, setTimeout: timers.setTimeout, clearTimeout: timers.clearTimeout, play: playChime,
    getSettings: () => {
      const p = getPetState() ?? {};
      return { loop: p.notesReminderLoopAudio !== false, showcase: p.showcaseMode === true, soundVolume: p.soundVolume };
    },
    onRingingChange: (ringing) => {
      broadcastPetState();
      onAlarmChange(ringing);
    },
  });
  const dueIds = () => getDueReminders(state, now()).map((n) => n.id);

  const call = (cmd, args) => Promise.resolve().then(() => bridge.invoke(cmd, args));
  const send = (target, event, payload) => Promise.resolve().then(() => bridge.emitTo(target, event, payload)).catch(noop);

  function writeLocal() {
    try {
      storage?.setItem(NOTES_STORAGE_KEY, JSON.stringify(state));
    } catch {
      // storage full: the file copy still saves
    }
  }

  async function save({ force = false } = {}) {
    writeLocal();
    if (!fileReadable && !force && state.revision === 0) return false;
    try {
      await call('save_notes_state', { payload: JSON.stringify(state) });
      unsaved = false;
      return true;
    } catch (err) {
      unsaved = true;
      log('save failed', err);
      return false;
    }
  }

  function petStatePayload() {
    const p = getPetState() ?? {};
    const opacity = Number(p.notesOpacity);
    return {
      skin: p.skin ?? 'liquid_black',
      species: p.species ?? 'cat',
      soundEnabled: p.soundEnabled !== false,
      soundVolume: Number.isFinite(p.soundVolume) ? p.soundVolume : 0.6,
      reduceMotion: Boolean(p.reduceMotion),
      notesStickerTone: p.notesStickerTone ?? 'ink',
      notesOpacity: Number.isFinite(opacity) ? Math.min(1, Math.max(0.3, opacity)) : 1,
      notesReminderLoopAudio: p.notesReminderLoopAudio !== false,
      dueAlarmRinging: alarm.isRinging(),
    };
  }

  const stickyTargets = () => getDesktopPinnedNotes(state).map((n) => `sticky-${n.desktopPin.slot}`);

  function broadcast({ rebase = false } = {}) {
    if (notesOpen) send('notes', 'notes-state-updated', rebase ? { ...state, _rebaseRev: true } : state);
    for (const target of stickyTargets()) send(target, 'notes-state-updated', state);
    send('quick-menu', 'quick-menu-notes-updated', {
      activeCount: getActiveNotes(state).length,
      dueCount: getDueReminders(state, now()).length,
    });
  }

  function broadcastPetState() {
    const payload = petStatePayload();
    if (notesOpen) send('notes', 'notes-pet-state', payload);
    for (const target of stickyTargets()) send(target, 'notes-pet-state', payload);
  }

  let liveSlots = new Set();
  // The slot whose card follows the cursor out of the notes board, until the back end reports how it ended;
  // its page, asking for its state when it loads, learns that it is being dragged.
  let tornSlot = 0;
  const endTearoff = (slot) => {
    if (slot === tornSlot) tornSlot = 0;
  };

  // Every sync is sent (none is skipped as unchanged), so the forced ones need no flag of their own.
  function syncStickyWindows({ followSlot = 0 } = {}) {
    const items = buildDesktopStickySyncSpecs(state).map((spec) => (spec.slot === followSlot ? { ...spec, topmost: true, followCursor: true } : spec));
    // Before the call: the new window's page may ask for its state before the answer comes.
    if (followSlot) tornSlot = followSlot;
    const notOpened = () => {
      endTearoff(followSlot);
      send('notes', 'sticky-tearoff-done', { slot: followSlot, cancelled: true });
    };
    return call('sync_sticky_windows', { items }).then((opened) => {
      // The live windows: those the answer lists, or every requested slot when it lists none.
      liveSlots = new Set((Array.isArray(opened) ? opened : items.map((i) => i.slot)).map(Number).filter((n) => n >= 1 && n <= 6));
      if (followSlot && !(Array.isArray(opened) && opened.includes(followSlot))) notOpened();
      return opened;
    }, (err) => {
      log('sticky sync failed', err);
      if (followSlot) notOpened();
    });
  }

  function checkReminders() {
    if (reminderTimer !== null) timers.clearTimeout(reminderTimer);
    reminderTimer = null;
    const t = now();
    const due = getDueReminders(state, t);
    const ids = new Set(due.map((n) => n.id));
    const fresh = due.filter((n) => !pulsed.has(n.id));
    pulsed = ids;
    onDue(due);
    alarm.update(due.map((n) => n.id));
    if (fresh.length) {
      onDueChanged(due);
      send('notes', 'notes-due-pulse', { dueIds: due.map((n) => n.id), count: due.length });
    }
    // Re-armed from the wall clock on every check, so a sleeping machine does not stretch the delay.
    const delay = reminderCheckDelay(state, t);
    if (delay !== null) reminderTimer = timers.setTimeout(checkReminders, delay);
  }

  async function apply(commit) {
    const op = commit.op;
    if (PET_OPS.has(op)) {
      onPetOp(op, commit);
      if (op === 'mute_due_alarm') alarm.mute();
      else alarm.update(dueIds());
      broadcastPetState();
      return null;
    }
    const t = Number.isFinite(commit.now) ? commit.now : now();
    const species = typeof commit.species === 'string' ? commit.species : getPetState()?.species ?? 'cat';
    const result = executeNotesStateMutation(op, state, commit, t, species);
    if (!result) return null;
    if (!result.ok) {
      broadcast({ rebase: true });
      if (op === 'pin_desktop' && commit.tearoff) send('notes', 'sticky-tearoff-done', { noteId: commit.noteId, cancelled: true });
      return result;
    }
    state = result.state;
    broadcast();
    checkReminders();
    // Saved before the windows follow: a crash while they open or close keeps the commit.
    const saved = await save();
    if (SYNC_OPS.has(op) && !commit.skipWindowSync) {
      const torn = op === 'pin_desktop' && commit.tearoff;
      await syncStickyWindows({ followSlot: torn ? result.slot : 0 });
    }
    onCommitted({ op, result, saved });
    return result;
  }

  // Runs one commit after the ones before it; dropped while the notes are frozen.
  function enqueue(commit) {
    if (frozen || !isObject(commit) || typeof commit.op !== 'string') return Promise.resolve(null);
    const run = queue.then(() => apply(commit));
    queue = run.catch((err) => log('commit failed', err));
    return run;
  }

  function onCommitEvent(event) {
    if (!COMMIT_SOURCES.test(String(event?.source ?? ''))) return;
    enqueue(event.payload);
  }

  function onRequestState(event) {
    if (event?.source !== 'notes') return;
    notesOpen = true;
    send('notes', 'notes-state-updated', state);
    send('notes', 'notes-pet-state', petStatePayload());
  }

  const slotNote = (slot) => getDesktopPinnedNotes(state).find((n) => n.desktopPin.slot === slot) ?? null;

  // A sticky page's state request: the notes, and for a pinned slot the pet's look and, while its card is
  // being torn off, the drag look that the back end sent before the page listened.
  function onStickyRequest(event) {
    const source = String(event?.source ?? '');
    const slot = Number(source.slice(7));
    if (!/^sticky-[1-6]$/.test(source) || Number(event?.payload?.slot) !== slot) return;
    send(source, 'notes-state-updated', state);
    if (!slotNote(slot)) return;
    send(source, 'notes-pet-state', petStatePayload());
    if (slot === tornSlot) send(source, 'sticky-tearoff-state', { dragging: true });
  }

  // The back end reports a user's close and a settled move; the note's pin follows.
  function onStickyClosed(event) {
    if (event?.source) return;
    endTearoff(Number(event?.payload?.slot));
    liveSlots.delete(Number(event?.payload?.slot));
    const note = slotNote(Number(event?.payload?.slot));
    if (note) enqueue({ op: 'unpin_desktop', noteId: note.id, skipWindowSync: true });
  }

  function onStickyMoved(event) {
    if (event?.source || !isObject(event?.payload)) return;
    const { slot, x, y, dpi } = event.payload;
    const note = slotNote(Number(slot));
    if (note) enqueue({ op: 'update_desktop_pin', noteId: note.id, patch: { x, y, dpi }, skipWindowSync: true });
  }

  // The native tear-off ended: a placed card keeps its corner on the bottom layer, a cancelled one is unpinned.
  function onTearoffDone(event) {
    if (event?.source || !isObject(event?.payload)) return;
    const { slot, noteId, cancelled, x, y, dpi } = event.payload;
    endTearoff(Number(slot));
    const note = typeof noteId === 'string' && noteId
      ? getDesktopPinnedNotes(state).find((n) => n.id === noteId) : slotNote(Number(slot));
    if (!note) return;
    if (cancelled === true) {
      enqueue({ op: 'unpin_desktop', noteId: note.id });
    } else if (Number.isFinite(x) && Number.isFinite(y)) {
      const patch = { x, y, dpi: Number.isFinite(dpi) ? dpi : 1, layer: 'bottom' };
      enqueue({ op: 'update_desktop_pin', noteId: note.id, patch, skipWindowSync: true });
    }
  }

  function onWindowsChanged(event) {
    if (event?.source) return;
    if (isObject(event?.payload) && typeof event.payload.notes === 'boolean') notesOpen = event.payload.notes;
  }

  async function start() {
    const local = loadLocalNotes({ raw: true, storage });
    let file = null;
    try {
      const text = await call('load_notes_state', {});
      fileReadable = true;
      file = typeof text === 'string' && text ? JSON.parse(text) : null;
    } catch (err) {
      log('load failed', err);
    }
    state = reconcileNotesStates(local, file, now());
    writeLocal();
    if (fileReadable && state.revision > 0) await save({ force: true });
    for (const [event, handler] of [
      ['notes-commit', onCommitEvent],
      ['notes-request-state', onRequestState],
      ['secondary-windows-changed', onWindowsChanged],
      ['sticky-request-sync', onStickyRequest],
      ['sticky-window-closed', onStickyClosed],
      ['sticky-pos-moved', onStickyMoved],
      ['sticky-tearoff-done', onTearoffDone],
    ]) {
      unlisten.push(await bridge.listen(event, handler));
    }
    // Sticky windows come back in their stored corners and layers once the notes are known.
    if (getDesktopPinnedNotes(state).length) await syncStickyWindows();
    reminderTimer = timers.setTimeout(checkReminders, FIRST_REMINDER_CHECK_MS);
    return state;
  }

  // Freezes the notes for a final save: later commits are dropped, queued ones finish first.
  async function flush() {
    frozen = true;
    await queue;
    const ok = unsaved || state.revision > 0 ? await save({ force: true }) : true;
    return ok;
  }

  function thaw() {
    frozen = false;
  }

  function dispose() {
    while (unlisten.length) {
      const off = unlisten.pop();
      try {
        if (typeof off === 'function') off();
      } catch {
        // already gone
      }
    }
    if (reminderTimer !== null) timers.clearTimeout(reminderTimer);
    alarm.dispose();
  }

  return {
    start, enqueue, flush, thaw, dispose, broadcastPetState,
    getState: () => state,
    liveStickySlots: () => [...liveSlots].sort((x, y) => x - y),
    isAlarmRinging: () => alarm.isRinging(),
    isUnsaved: () => unsaved,
  };
}

export { createNotesHub, reminderCheckDelay };
