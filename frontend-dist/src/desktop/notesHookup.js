// Hooks the notes hub into the pet page: the store's reconcile for the start-up load, the pet's settings
// the notes pages show, the pet-page ops, and the freeze of the final flush.
import { reconcileNotesStates, createDefaultNotesState } from '../notes/notesStore.js';
import { createNotesHub } from './notesHub.js';
import { createNotesSoundSynth } from '../notes/notesSound.js';
import { localDateKey } from '../notes/activityStore.js';
import { getSeriesForSkin } from '../engine/skinRegistry.js?v=1';

// The persistence seam of the notes state: the same merge as the hub's.
const notesStore = Object.freeze({
  reconcile: (local, stored) => reconcileNotesStates(local, stored, Date.now()),
  defaultState: () => createDefaultNotesState(Date.now()),
});

const PET_OP_PATCHES = {
  set_sticker_tone: (c) => (typeof c.tone === 'string' ? { notesStickerTone: c.tone } : null),
  set_notes_opacity: (c) => (Number.isFinite(c.opacity) ? { notesOpacity: Math.min(1, Math.max(0.3, c.opacity)) } : null),
  set_notes_reminder_loop: (c) => (typeof c.enabled === 'boolean' ? { notesReminderLoopAudio: c.enabled } : null),
};

// After a stored commit: a new note makes the pet happy; a completed note counts in the day's activity, once
// a day however often it is restored and completed again, and its stars go to the shop once saved; one
// without a star makes the pet happy.
function onCommitted(petPage, op, result, saved, counted) {
  if (op === 'add') petPage.notesHappy?.();
  if (op === 'complete') {
    countCompletion(petPage, result?.note, counted);
    if (result?.starsEarned > 0) {
      if (saved) petPage.stars?.onNotesBonus(result.starsEarned);
    } else petPage.notesHappy?.();
  }
  petPage.refreshNotesBadge?.();
}

function countCompletion(petPage, note, counted) {
  const at = Number.isFinite(note?.completedAt) && note.completedAt > 0 ? note.completedAt : Date.now();
  const day = localDateKey(at);
  const key = `${day}|${note?.id ?? ''}`;
  if (counted.has(key)) return;
  for (const k of counted) if (!k.startsWith(`${day}|`)) counted.delete(k);
  counted.add(key);
  petPage.activity?.runtime.recordActivityEcosystem('note_done', 1, at);
}

const REACT_SOURCES = /^(?:notes|sticky-[1-6])$/;

function attachNotesHub(petPage, { invoke, listen, emitTo, storage = globalThis.localStorage, now = () => Date.now(), timers } = {}) {
  const config = () => petPage.page.config || {};
  const synth = createNotesSoundSynth();
  const counted = new Set(); // day|note id of the completions counted
  const hub = createNotesHub({
    bridge: { invoke, listen, emitTo },
    storage,
    now,
    ...(timers ? { timers } : {}),
    getPetState: () => ({ ...config(), species: getSeriesForSkin(config().skin) }),
    playChime: (volume) => synth.play('remind', { soundVolume: volume }),
    onPetOp: (op, commit) => {
      const patch = PET_OP_PATCHES[op]?.(commit);
      if (patch) petPage.applyConfigPatch(patch);
    },
    onCommitted: ({ op, result, saved }) => onCommitted(petPage, op, result, saved, counted),
    onDue: () => petPage.refreshNotesBadge?.(),
    // A reminder newly due wakes a sleeping pet gently.
    onDueChanged: () => petPage.wakeGently?.(),
    onAlarmChange: () => petPage.refreshNotesBadge?.(),
  });
  const { persistence } = petPage;
  // The final flush freezes the notes and waits for queued commits; a cancelled recovery thaws them.
  persistence.hooks.notesChainIdle = () => hub.flush();
  const frozen = Object.getOwnPropertyDescriptor(persistence, 'notesFrozen');
  Object.defineProperty(persistence, 'notesFrozen', {
    get: frozen.get,
    set(value) {
      frozen.set(value);
      if (!value) hub.thaw();
    },
  });
  // The board's stamp poked or a note saved there: the pet is happy.
  Promise.resolve(listen('notes-pet-react', (event) => {
    const kind = event?.payload?.kind;
    if (REACT_SOURCES.test(String(event?.source ?? '')) && (kind === 'poke' || kind === 'saved')) petPage.notesHappy?.();
  })).catch((error) => console.warn('notes-pet-react not heard:', error));
  return hub;
}

export { notesStore, attachNotesHub };
