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
