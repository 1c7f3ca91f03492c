// The pet page's notes hub with a fake bridge, storage and timers: the commit cycle, owners, refusals,
// the freeze, start-up reconciling and reminders re-armed from the clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createNotesHub, reminderCheckDelay } from '../../../frontend-dist/src/desktop/notesHub.js';
import { sanitizeNotesState } from '../../../frontend-dist/src/notes/notesStore.js';

const T = Date.UTC(2026, 2, 7, 4, 0, 0);
const note = (id, extra = {}) => ({ id, text: `note ${id}`, createdAt: T - 3600000, updatedAt: T - 3600000, ...extra });

function fixture({ local = null, file = null, loadFails = false, saveFails = false, syncHangs = false, syncAnswer = null, pet = {} } = {}) {
  const calls = [];
  const sent = [];
  const listeners = {};
  const store = new Map(local ? [['pawvella_notes_v1', JSON.stringify(local)]] : []);
  const pending = [];
  let clock = T;
  const bridge = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'load_notes_state') {
        if (loadFails) throw 'read failed';
        return file ? JSON.stringify(file) : null;
      }
      if (cmd === 'save_notes_state' && saveFails) throw 'disk full';
      if (cmd === 'sync_sticky_windows' && syncHangs) return new Promise(() => {});
      if (cmd === 'sync_sticky_windows' && syncAnswer) return syncAnswer(args);
      return null;
    },
    emitTo: async (target, event, payload) => sent.push([target, event, JSON.parse(JSON.stringify(payload))]),
    listen: async (event, handler) => {
      listeners[event] = handler;
      return () => delete listeners[event];
    },
  };
  const timers = {
    setTimeout: (fn, ms) => (pending.push({ fn, at: clock + ms }), pending.length),
    clearTimeout: (id) => { if (pending[id - 1]) pending[id - 1].fn = null; },
  };
  const dues = [];
  const dueChanges = [];
  const chimes = [];
  const petState = { species: 'frog', skin: 'moss_mochi', ...pet };
  const hub = createNotesHub({
    bridge,
    storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) },
    now: () => clock,
    timers,
    getPetState: () => petState,
    onDue: (d) => dues.push(d.map((n) => n.id)),
    onDueChanged: (d) => dueChanges.push(d.map((n) => n.id)),
    playChime: (volume) => chimes.push([clock, volume]),
    log: () => {},
  });
  const fire = (event, payload, source) => listeners[event]?.({ event, payload, source });
  const advance = (ms) => {
    clock += ms;
    for (const t of pending) if (t.fn && t.at <= clock) { const fn = t.fn; t.fn = null; fn(); }
  };
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { hub, calls, sent, store, fire, advance, settle, dues, dueChanges, chimes, petState, named: (cmd) => calls.filter(([c]) => c === cmd) };
}

test('a commit from the notes window saves, broadcasts, updates the quick menu and syncs pins', async () => {
  const f = fixture({ file: { revision: 3, notes: [note('a'), note('b')] } });
  await f.hub.start();
  f.fire('secondary-windows-changed', { notes: true }, null);
  await f.hub.enqueue({ op: 'noop' });
  f.calls.length = 0;
  f.sent.length = 0;
  f.fire('notes-commit', { op: 'pin_desktop', noteId: 'a', now: T }, 'notes');
  await f.hub.enqueue({ op: 'pin', noteId: 'b' });
  const saves = f.named('save_notes_state');
  assert.equal(saves.length, 2);
  assert.equal(JSON.parse(saves[0][1].payload).revision, 4);
  assert.deepEqual(f.named('sync_sticky_windows')[0][1].items.map((i) => [i.slot, i.noteId]), [[1, 'a']]);
  const targets = f.sent.filter(([, ev]) => ev === 'notes-state-updated').map(([t]) => t);
  assert.deepEqual(targets, ['notes', 'sticky-1', 'notes', 'sticky-1']);
  assert.deepEqual(f.sent.find(([t]) => t === 'quick-menu')[2], { activeCount: 2, dueCount: 0 });
  assert.equal(JSON.parse(f.store.get('pawvella_notes_v1')).revision, 5, 'local copy written');
});

test('a commit is on disk before the sticky windows are synced, so a crash during the sync loses nothing', async () => {
  const f = fixture({ file: { revision: 3, notes: [note('a')] }, syncHangs: true });
  await f.hub.start();
  f.calls.length = 0;
  f.fire('notes-commit', { op: 'pin_desktop', noteId: 'a', now: T }, 'notes');
  await f.settle();
  await f.settle();
  assert.deepEqual(f.calls.map(([c]) => c), ['save_notes_state', 'sync_sticky_windows']);
  assert.equal(JSON.parse(f.named('save_notes_state')[0][1].payload).notes[0].desktopPin.slot, 1);
});

test('the sticky windows are re-synced after the ops that move pins, following a torn-off slot', async () => {
  const f = fixture({ file: { revision: 1, notes: [note('a', { desktopPin: { slot: 2 } }), note('b'), note('c')] } });
  await f.hub.start();
  const rows = [
    [{ op: 'update_desktop_pin', noteId: 'a', patch: { x: 5, y: 6 } }, true],
    [{ op: 'edit_text', noteId: 'b', text: 'changed' }, false],
    [{ op: 'pin_desktop', noteId: 'b', tearoff: true }, true],
    [{ op: 'unpin_desktop', noteId: 'a', skipWindowSync: true }, false],
    [{ op: 'complete', noteId: 'c' }, true],
  ];
  for (const [commit, syncs] of rows) {
    f.calls.length = 0;
    await f.hub.enqueue(commit);
    assert.equal(f.named('sync_sticky_windows').length, syncs ? 1 : 0, commit.op);
  }
  f.calls.length = 0;
  await f.hub.enqueue({ op: 'pin_desktop', noteId: 'a', tearoff: true });
  const items = f.named('sync_sticky_windows')[0][1].items;
  assert.deepEqual(items.map((i) => [i.slot, Boolean(i.followCursor)]), [[1, false], [2, true]]);
});

test('commits are taken only from the notes and sticky windows', async () => {
  const f = fixture({ file: { revision: 1, notes: [note('a')] } });
  await f.hub.start();
  for (const source of [null, 'pet', 'settings', 'sticky-7', 'sticky-1x', 'notes ']) {
    f.fire('notes-commit', { op: 'delete', noteId: 'a' }, source);
  }
  await f.hub.enqueue({ op: 'noop' });
  assert.equal(f.hub.getState().notes.length, 1);
  f.fire('notes-commit', { op: 'delete', noteId: 'a' }, 'sticky-6');
  await f.hub.enqueue({ op: 'noop' });
  assert.equal(f.hub.getState().notes.length, 0);
  f.fire('notes-request-state', {}, 'settings');
  await f.settle();
  assert.equal(f.sent.filter(([t, ev]) => t === 'notes' && ev === 'notes-state-updated').length, 0);
  f.fire('notes-request-state', {}, 'notes');
  await f.settle();
  assert.deepEqual(f.sent.filter(([t]) => t === 'notes').map(([, ev]) => ev), ['notes-state-updated', 'notes-pet-state']);
});

test('a refused commit re-broadcasts with _rebaseRev and a refused tear-off is cancelled', async () => {
  const pins = [1, 2, 3, 4, 5, 6].map((slot) => note(`p${slot}`, { desktopPin: { slot } }));
  const f = fixture({ file: { revision: 2, notes: [...pins, note('x')] } });
  await f.hub.start();
  f.fire('secondary-windows-changed', { notes: true }, null);
  f.calls.length = 0;
  await f.hub.enqueue({ op: 'pin_desktop', noteId: 'x', tearoff: true });
  assert.equal(f.named('save_notes_state').length, 0);
  const toNotes = f.sent.filter(([t]) => t === 'notes');
  assert.equal(toNotes[0][2]._rebaseRev, true);
  assert.equal(toNotes[0][2].revision, 2);
  assert.deepEqual(toNotes.at(-1), ['notes', 'sticky-tearoff-done', { noteId: 'x', cancelled: true }]);
  assert.equal(f.sent.filter(([t, , p]) => t.startsWith('sticky-') && p._rebaseRev).length, 0, 'only the notes copy rebases');
});

test('the freeze drops later commits and lets queued ones finish before the final save', async () => {
  const f = fixture({ file: { revision: 1, notes: [note('a'), note('b')] } });
  await f.hub.start();
  const queued = f.hub.enqueue({ op: 'delete', noteId: 'a' });
  const flushed = f.hub.flush();
  f.fire('notes-commit', { op: 'delete', noteId: 'b' }, 'notes');
  await queued;
  assert.equal(await flushed, true);
  assert.deepEqual(f.hub.getState().notes.map((n) => n.id), ['b']);
  const last = f.named('save_notes_state').at(-1);
  assert.deepEqual(JSON.parse(last[1].payload).notes.map((n) => n.id), ['b']);
});

test('start-up reconciles local and file copies; an unreadable file blocks unforced saves at revision 0', async () => {
  const f = fixture({ local: { revision: 4, notes: [note('l')] }, file: { revision: 2, notes: [note('f')] } });
  await f.hub.start();
  assert.deepEqual(f.hub.getState().notes.map((n) => n.id).sort(), ['f', 'l']);
  assert.equal(f.named('save_notes_state').length, 1, 'saved once after reconciling');

  const blocked = fixture({ loadFails: true });
  await blocked.hub.start();
  assert.equal(blocked.named('save_notes_state').length, 0);
  await blocked.hub.enqueue({ op: 'ui_prefs', patch: { compact: true } });
  assert.equal(blocked.named('save_notes_state').length, 1, 'revision 1 saves again');

  const failing = fixture({ file: { revision: 1, notes: [note('a')] }, saveFails: true });
  await failing.hub.start();
  await failing.hub.enqueue({ op: 'pin', noteId: 'a' });
  assert.equal(failing.hub.isUnsaved(), true);
  assert.equal(JSON.parse(failing.store.get('pawvella_notes_v1')).revision, 2, 'the local copy keeps the change');
});

test('reminders: first check after 1200 ms, pulses new due notes once (and reports the change), re-armed from the clock', async () => {
  assert.equal(reminderCheckDelay(sanitizeNotesState({ notes: [note('a', { remindAt: T + 1000 })] }, T), T), 1120);
  assert.equal(reminderCheckDelay(sanitizeNotesState({ notes: [note('a', { remindAt: T + 100 })] }, T), T), 250);
  assert.equal(reminderCheckDelay(sanitizeNotesState({ notes: [note('a', { remindAt: T - 1 })] }, T), T), 15000);
  assert.equal(reminderCheckDelay(sanitizeNotesState({ notes: [note('a')] }, T), T), null);

  const f = fixture({ file: { revision: 1, notes: [note('a', { remindAt: T + 5000 })] } });
  await f.hub.start();
  f.advance(1199);
  assert.equal(f.dues.length, 0);
  f.advance(1);
  assert.deepEqual(f.dues, [[]]);
  f.advance(3920);  // 5120 ms since start: the check armed for remindAt + 120 ms
  await f.settle();
  assert.deepEqual(f.dues.at(-1), ['a']);
  const pulses = () => f.sent.filter(([, ev]) => ev === 'notes-due-pulse');
  assert.deepEqual(pulses()[0][2], { dueIds: ['a'], count: 1 });
  assert.deepEqual(f.dueChanges, [['a']], 'the due set changed once');
  f.advance(15000);
  await f.settle();
  assert.equal(pulses().length, 1, 'a note already due pulses once');
  assert.equal(f.dueChanges.length, 1, 'and is no change');
});

test('sticky windows: their own state request, and the back end closes and moves pins', async () => {
  const f = fixture({ file: { revision: 1, notes: [note('a', { desktopPin: { slot: 2 } }), note('b')] } });
  await f.hub.start();
  f.fire('sticky-request-sync', { slot: 3 }, 'sticky-2');
  f.fire('sticky-request-sync', { slot: 2 }, 'notes');
  f.fire('sticky-request-sync', { slot: 2 }, 'sticky-2');
  await f.settle();
  assert.deepEqual(f.sent.filter(([t]) => t.startsWith('sticky-')).map(([t, ev]) => [t, ev]),
    [['sticky-2', 'notes-state-updated'], ['sticky-2', 'notes-pet-state']]);

  f.fire('sticky-pos-moved', { slot: 2, x: 40, y: 50, dpi: 1.25 }, 'sticky-2');
  f.fire('sticky-pos-moved', { slot: 2, x: 40, y: 50, dpi: 1.25 }, null);
  await f.hub.enqueue({ op: 'noop' });
  const pin = f.hub.getState().notes.find((n) => n.id === 'a').desktopPin;
  assert.deepEqual([pin.x, pin.y, pin.dpi], [40, 50, 1.25]);
  assert.equal(f.named('sync_sticky_windows').length, 1, 'a move re-syncs nothing (only the start-up sync)');

  f.fire('sticky-window-closed', { slot: 2 }, 'sticky-2');
  await f.hub.enqueue({ op: 'noop' });
  assert.notEqual(f.hub.getState().notes.find((n) => n.id === 'a').desktopPin, null, 'a page cannot unpin by that event');
  f.fire('sticky-window-closed', { slot: 2 }, null);
  await f.hub.enqueue({ op: 'noop' });
  assert.equal(f.hub.getState().notes.find((n) => n.id === 'a').desktopPin, null);
});

test('the due alarm: rings at once and every 4500 ms, stops when muted, turned off or after 5 minutes', async () => {
  const f = fixture({ file: { revision: 2, notes: [note('a', { remindAt: T + 1000 }), note('b')] }, pet: { soundVolume: 0.2 } });
  await f.hub.start();
  f.fire('secondary-windows-changed', { notes: true }, null);
  f.advance(1200);
  assert.deepEqual(f.chimes, [[T + 1200, 0.55]], 'the chime starts with the first due check, at least 0.55 loud');
  const ringing = () => f.sent.filter(([t, ev]) => t === 'notes' && ev === 'notes-pet-state').map(([, , p]) => p.dueAlarmRinging);
  await f.settle();
  assert.deepEqual(ringing(), [true], 'the start is announced');
  f.advance(4500);
  f.advance(4500);
  assert.equal(f.chimes.length, 3);
  f.fire('notes-commit', { op: 'mute_due_alarm', now: f.chimes[2][0] }, 'notes');
  await f.settle();
  assert.equal(f.hub.isAlarmRinging(), false);
  assert.deepEqual(ringing().slice(-1), [false]);
  f.advance(30000);
  assert.equal(f.chimes.length, 3, 'the muted due set stays silent across checks');
  await f.hub.enqueue({ op: 'add', id: 'c', text: 'new', remindAt: T - 1 });
  assert.equal(f.hub.isAlarmRinging(), true, 'another due set rings again');
  f.petState.notesReminderLoopAudio = false;
  f.fire('notes-commit', { op: 'set_notes_reminder_loop', enabled: false }, 'notes');
  await f.settle();
  assert.equal(f.hub.isAlarmRinging(), false, 'turning the loop off stops it');
  f.petState.notesReminderLoopAudio = true;
  f.fire('notes-commit', { op: 'set_notes_reminder_loop', enabled: true }, 'notes');
  await f.settle();
  const started = f.chimes.length - 1; // the first chime came with the switch
  for (let i = 0; i < 80; i += 1) f.advance(4500);
  assert.equal(f.hub.isAlarmRinging(), false, 'five minutes at most');
  assert.equal(f.chimes.length - started, Math.ceil(300000 / 4500), 'one chime per 4500 ms for five minutes');
  f.hub.dispose();
});

test('the due alarm stays silent in showcase mode and without due reminders', async () => {
  const f = fixture({ file: { revision: 2, notes: [note('a', { remindAt: T + 1000 })] }, pet: { showcaseMode: true } });
  await f.hub.start();
  f.advance(1200);
  assert.deepEqual(f.chimes, []);
  const g = fixture({ file: { revision: 2, notes: [note('a')] } });
  await g.hub.start();
  g.advance(1200);
  assert.deepEqual(g.chimes, []);
});

test('tear-off endings from the back end: placed keeps the corner on the bottom layer, cancelled unpins', async () => {
  const pinned = (id, slot) => note(id, { desktopPin: { slot, layer: 'top', tapeStyle: 'frosted', x: null, y: null, dpi: 1, w: 256, h: 252 } });
  const f = fixture({ file: { revision: 4, notes: [pinned('a', 1), pinned('b', 2)] } });
  await f.hub.start();
  f.fire('sticky-tearoff-done', { slot: 1, noteId: 'a', cancelled: false, x: 300, y: 200 }, 'notes');
  await f.hub.enqueue({ op: 'noop' });
  assert.equal(f.hub.getState().notes.find((n) => n.id === 'a').desktopPin.x, null, 'only the back end is heard');
  const syncsBefore = f.named('sync_sticky_windows').length;
  f.fire('sticky-tearoff-done', { slot: 1, noteId: 'a', cancelled: false, x: 300, y: 200 }, null);
  await f.hub.enqueue({ op: 'noop' });
  const pin = f.hub.getState().notes.find((n) => n.id === 'a').desktopPin;
  assert.deepEqual([pin.x, pin.y, pin.dpi, pin.layer], [300, 200, 1, 'bottom']);
  assert.equal(f.named('sync_sticky_windows').length, syncsBefore, 'placing needs no window sync');
  f.fire('sticky-tearoff-done', { slot: 2, noteId: 'b', cancelled: true }, null);
  await f.hub.enqueue({ op: 'noop' });
  assert.equal(f.hub.getState().notes.find((n) => n.id === 'b').desktopPin, null, 'cancelled unpins');
});

test('a torn-off slot the sync did not open is reported cancelled to the notes window', async () => {
  const f = fixture({ file: { revision: 2, notes: [note('a')] } });
  await f.hub.start();
  f.sent.length = 0;
  await f.hub.enqueue({ op: 'pin_desktop', noteId: 'a', tearoff: true });
  await f.settle();
  const [sync] = f.named('sync_sticky_windows');
  assert.deepEqual(sync[1].items.map((i) => [i.slot, i.topmost, i.followCursor]), [[1, true, true]]);
  assert.deepEqual(f.sent.filter(([, ev]) => ev === 'sticky-tearoff-done'), [['notes', 'sticky-tearoff-done', { slot: 1, cancelled: true }]]);
});

test('a torn-off sticky asking for its state while its card follows the cursor gets the drag look too', async () => {
  let release = null;
  const syncAnswer = (args) => (args.items.some((i) => i.followCursor) ? new Promise((r) => { release = () => r([1, 2]); }) : [1]);
  const f = fixture({ file: { revision: 2, notes: [note('a'), note('b', { desktopPin: { slot: 1 } })] }, syncAnswer });
  await f.hub.start();
  const asks = async (slot) => {
    f.sent.length = 0;
    f.fire('sticky-request-sync', { slot }, `sticky-${slot}`);
    await f.settle();
    return f.sent.filter(([t]) => t === `sticky-${slot}`).map(([, ev, p]) => (ev === 'sticky-tearoff-state' ? [ev, p] : ev));
  };
  const pinned = f.hub.enqueue({ op: 'pin_desktop', noteId: 'a', tearoff: true });
  for (let i = 0; i < 5 && !release; i += 1) await f.settle();
  assert.ok(release, 'the tear-off sync is under way');
  // The new window's page asks before the sync answers.
  const drag = ['notes-state-updated', 'notes-pet-state', ['sticky-tearoff-state', { dragging: true }]];
  assert.deepEqual(await asks(2), drag);
  release();
  await pinned;
  assert.deepEqual(await asks(2), drag, 'and after it answered');
  assert.deepEqual(await asks(1), ['notes-state-updated', 'notes-pet-state'], 'another pinned slot: no drag look');
  assert.deepEqual(await asks(3), ['notes-state-updated'], 'a slot without a note: the notes only');
  // Placed: the back end reports the ending, and later asks get no drag look.
  f.fire('sticky-tearoff-done', { slot: 2, noteId: 'a', cancelled: false, x: 300, y: 200 }, null);
  await f.hub.enqueue({ op: 'noop' });
  assert.deepEqual(await asks(2), ['notes-state-updated', 'notes-pet-state']);
});
