// The notes hub hooked into the pet page: pet-page ops become settings patches, the final flush
// freezes the notes, and a cancelled recovery thaws them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { attachNotesHub, notesStore } from '../../../frontend-dist/src/desktop/notesHookup.js';

function fakePetPage() {
  let frozen = false;
  const patches = [];
  const persistence = { hooks: {} };
  Object.defineProperty(persistence, 'notesFrozen', { get: () => frozen, set: (v) => { frozen = !!v; }, configurable: true });
  return { page: { config: { skin: 'moss_mochi', notesOpacity: 0.8 } }, applyConfigPatch: (p) => patches.push(p), persistence, patches };
}

test('pet-page ops patch the settings; flush freezes; clearing the freeze thaws', async () => {
  const sent = [];
  const listeners = {};
  const pet = fakePetPage();
  const hub = attachNotesHub(pet, {
    invoke: async (cmd) => (cmd === 'load_notes_state' ? JSON.stringify({ revision: 1, notes: [{ id: 'a', text: 'x1', createdAt: 1, updatedAt: 1 }] }) : null),
    listen: async (event, handler) => { listeners[event] = handler; return () => {}; },
    emitTo: async (target, event, payload) => sent.push([target, event, payload]),
    storage: null,
  });
  await hub.start();
  const fire = (payload) => listeners['notes-commit']({ payload, source: 'notes' });
  fire({ op: 'set_notes_opacity', opacity: 0.1 });
  fire({ op: 'set_notes_reminder_loop', enabled: false });
  fire({ op: 'set_sticker_tone', tone: 'light' });
  fire({ op: 'set_notes_opacity', opacity: 'x' });
  await hub.enqueue({ op: 'noop' });
  assert.deepEqual(pet.patches, [{ notesOpacity: 0.3 }, { notesReminderLoopAudio: false }, { notesStickerTone: 'light' }]);

  await pet.persistence.hooks.notesChainIdle();
  fire({ op: 'delete', noteId: 'a' });
  await hub.enqueue({ op: 'noop' });
  assert.equal(hub.getState().notes.length, 1, 'frozen');
  pet.persistence.notesFrozen = false;
  fire({ op: 'delete', noteId: 'a' });
  await hub.enqueue({ op: 'noop' });
  assert.equal(hub.getState().notes.length, 0, 'thawed');
  assert.equal(notesStore.reconcile(null, { revision: 2, notes: [] }).revision, 2);
});

test('stored commits reach the pet: a completed note counts once and earns its star, a starless one, a new note and the board\'s reactions make it happy', async () => {
  const listeners = {};
  const pet = fakePetPage();
  const seen = { bonus: [], happy: 0, refreshed: 0, done: 0 };
  Object.assign(pet, {
    stars: { onNotesBonus: (n) => seen.bonus.push(n) }, notesHappy: () => { seen.happy += 1; }, refreshNotesBadge: () => { seen.refreshed += 1; },
    activity: { runtime: { recordActivityEcosystem: (kind, n) => { if (kind === 'note_done') seen.done += n; } } },
  });
  let saveFails = false;
  const old = Date.now() - 600000;
  const fresh = Date.now();
  const hub = attachNotesHub(pet, {
    invoke: async (cmd) => {
      if (cmd === 'load_notes_state') {
        return JSON.stringify({ revision: 1, notes: [{ id: 'a', text: '喂猫', createdAt: old, updatedAt: old }, { id: 'b', text: '换水', createdAt: old, updatedAt: old },
          { id: 'c', text: '倒垃圾', createdAt: fresh, updatedAt: fresh }] });
      }
      if (cmd === 'save_notes_state' && saveFails) throw new Error('disk full');
      return null;
    },
    listen: async (event, handler) => { listeners[event] = handler; return () => {}; },
    emitTo: async () => {},
    storage: null,
  });
  await hub.start();
  saveFails = true;
  await hub.enqueue({ op: 'complete', noteId: 'a' });
  assert.deepEqual(seen.bonus, [], 'no star while the completion is not saved');
  saveFails = false;
  await hub.enqueue({ op: 'complete', noteId: 'b' });
  assert.deepEqual(seen.bonus, [1], 'the saved completion earns its star');
  assert.deepEqual([seen.done, seen.happy], [2, 0], 'two completions counted; starred ones need no other reaction');
  await hub.enqueue({ op: 'add', text: '买猫粮' });
  assert.equal(seen.happy, 1, 'a new note');
  // A note too young for a star, completed on its sticky note, restored and completed again the same day.
  listeners['notes-commit']({ payload: { op: 'complete', noteId: 'c' }, source: 'sticky-3' });
  await hub.enqueue({ op: 'noop' });
  assert.deepEqual([seen.done, seen.happy, seen.bonus], [3, 2, [1]], 'a starless completion counts and makes the pet happy');
  await hub.enqueue({ op: 'restore', noteId: 'c' });
  await hub.enqueue({ op: 'complete', noteId: 'c' });
  assert.deepEqual([seen.done, seen.happy], [3, 3], 'completed again: happy again, counted once');
  const rows = [
    // [source, kind, happy]
    ['notes', 'poke', true], ['sticky-2', 'saved', true], ['notes', 'wave', false], ['settings', 'poke', false], [undefined, 'poke', false],
  ];
  for (const [source, kind, happy] of rows) {
    const before = seen.happy;
    listeners['notes-pet-react']({ source, payload: { kind } });
    assert.equal(seen.happy - before, happy ? 1 : 0, `${source} ${kind}`);
  }
  assert.ok(seen.refreshed >= 3, 'the badge reads the notes again after each commit');
});

test('a reminder falling due wakes the pet through the page', async () => {
  const pet = fakePetPage();
  let wakes = 0;
  pet.wakeGently = () => { wakes += 1; };
  let clock = 1_000_000;
  const pending = [];
  const timers = { setTimeout: (fn, ms) => pending.push({ fn, at: clock + ms }), clearTimeout: (id) => { if (pending[id - 1]) pending[id - 1].fn = null; } };
  const advance = (ms) => {
    clock += ms;
    for (const t of pending) if (t.fn && t.at <= clock) { const fn = t.fn; t.fn = null; fn(); }
  };
  const note = { id: 'a', text: '喂猫', createdAt: 1, updatedAt: 1, remindAt: clock + 3000 };
  const hub = attachNotesHub(pet, {
    invoke: async (cmd) => (cmd === 'load_notes_state' ? JSON.stringify({ revision: 1, notes: [note] }) : null),
    listen: async () => () => {}, emitTo: async () => {}, storage: null, now: () => clock, timers,
  });
  await hub.start();
  advance(1200);
  assert.equal(wakes, 0, 'nothing due yet');
  advance(2000);
  assert.equal(wakes, 1, 'due: the pet is woken');
  advance(15000);
  assert.equal(wakes, 1, 'once per change of the due set');
});
