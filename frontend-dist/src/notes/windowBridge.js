// The notes page's listeners inside the window shell, and the revision floor that keeps a late echo
// from undoing a newer local change.
import * as Bridge from '../ui/shellBridge.js?v=16';
import { sanitizeNotesState, clampNotesWindowSize } from './notesStore.js';
import { getSeriesForSkin } from '../engine/petSkins.js?v=1';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const noop = () => {};

// Decides on a broadcast state: { state, floor } to adopt, or null to drop it.
function adoptNotesBroadcast(floor, payload, now) {
  if (!isObject(payload)) return null;
  const state = sanitizeNotesState(payload, now);
  if (payload._rebaseRev === true) return { state, floor: state.revision };
  if (state.revision < floor) return null;
  return { state, floor: Math.max(floor, state.revision) };
}

// The pet settings the notes pages show, each taken only with the right type; null when the payload is not an
// object or changes none of the settings in `current`. The pet page sends them at each change of the pet's own
// state (a mouse press anywhere makes one), and a page drawn again for nothing would drop a press in progress
// on a button it replaces.
function readPetState(payload, current) {
  if (!isObject(payload)) return null;
  const next = { ...current };
  if (typeof payload.species === 'string' && payload.species) next.species = payload.species;
  else if (typeof payload.skin === 'string' && payload.skin) next.species = getSeriesForSkin(payload.skin);
  if (typeof payload.soundEnabled === 'boolean') next.soundEnabled = payload.soundEnabled;
  if (typeof payload.soundVolume === 'number' && Number.isFinite(payload.soundVolume)) next.soundVolume = payload.soundVolume;
  if (typeof payload.notesOpacity === 'number' && Number.isFinite(payload.notesOpacity)) {
    next.notesOpacity = Math.min(1, Math.max(0.3, payload.notesOpacity));
  }
  for (const key of ['notesReminderLoopAudio', 'dueAlarmRinging', 'reduceMotion']) {
    if (typeof payload[key] === 'boolean') next[key] = payload[key];
  }
  if (typeof payload.notesStickerTone === 'string') next.notesStickerTone = payload.notesStickerTone;
  return Object.keys(current).some((key) => !Object.is(next[key], current[key])) ? next : null;
}

const PREVIEW_REMIND_MENUS = ['presets', 'custom', '1'];

// Outside the shell the query stands in for the window: its size, and popovers to show open.
function startNotesPreview(controller, win) {
  const query = new URLSearchParams(win?.location?.search ?? '');
  const positive = (key, fallback) => {
    const v = Number(query.get(key));
    return query.has(key) && Number.isFinite(v) && v > 0 ? v : fallback;
  };
  const size = clampNotesWindowSize(positive('w', 320), positive('h', 476));
  controller.sizeShell?.(size.width, size.height);
  if (query.get('more') === '1') controller.openMoreMenu?.();
  if (PREVIEW_REMIND_MENUS.includes(query.get('remindMenu'))) win.requestAnimationFrame(() => controller.openComposerReminder?.());
}

function startNotesWindowBridge(controller, { win = typeof window === 'undefined' ? null : window } = {}) {
  if (!Bridge.isShellDesktop()) {
    if (win) startNotesPreview(controller, win);
    return null;
  }
  let lastCompact = null;
  const onState = (event) => {
    const adopted = adoptNotesBroadcast(controller.getCommitFloor(), event?.payload, Date.now());
    if (!adopted) return;
    controller.setCommitFloor(adopted.floor);
    controller.setNotesState(adopted.state);
    const prefs = adopted.state.uiPrefs;
    if (prefs.compact !== lastCompact) {
      lastCompact = prefs.compact;
      const size = clampNotesWindowSize(prefs.width, prefs.height);
      Promise.resolve(Bridge.invoke('set_notes_window_compact', { compact: prefs.compact, width: size.width, height: size.height })).catch(noop);
    }
    controller.renderIfAllowed();
  };
  const sync = Bridge.createMiniWindowSync({
    requestState: false,
    listeners: {
      'notes-state-updated': onState,
      'notes-pet-state': (event) => {
        const next = readPetState(event?.payload, controller.getPetState());
        if (next) controller.setPetState(next);
      },
      'notes-due-pulse': () => {
        controller.setSticker('remind');
        controller.renderIfAllowed();
      },
      'sticky-tearoff-done': (event) => controller.finalizeTearoffDone?.(event?.payload),
    },
    onAfterListen: () => {
      Promise.resolve(Bridge.emit('notes-request-state', {})).catch(noop);
    },
  });
  Promise.resolve(sync.start()).catch((err) => console.warn('windowBridge: start failed', err));
  if (win?.document) {
    win.document.addEventListener('visibilitychange', () => controller.onVisibility?.(!win.document.hidden));
  }
  return sync;
}

export { adoptNotesBroadcast, readPetState, startNotesWindowBridge };
