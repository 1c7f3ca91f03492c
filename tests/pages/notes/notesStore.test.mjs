// The notes state: sanitising stored data, the mutations and their refusals, reconciling two copies.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from '../../../frontend-dist/src/notes/notesStore.js';

const DAY = Date.UTC(2026, 2, 7, 4, 0, 0);
const note = (id, extra = {}) => ({ id, text: `note ${id}`, createdAt: 1000, updatedAt: 1000, ...extra });
const state = (notes, extra = {}) => S.sanitizeNotesState({ revision: 3, updatedAt: 5000, notes, ...extra }, DAY);
const ids = (list) => list.map((n) => n.id);

test('sanitising caps the list at 200, keeping active notes in stored order', () => {
  const raw = [];
  for (let i = 0; i < 230; i += 1) raw.push(note(`n${i}`, i % 23 < 2 ? { status: 'done', completedAt: 2000 + i } : {}));
  const active = raw.filter((n) => n.status !== 'done');
  assert.equal(active.length, 210);
  const s = state(raw);
  assert.deepEqual(ids(s.notes), ids(active.slice(0, 200)));
  const few = state([note('a'), note('d', { status: 'done' }), note('b')]);
  assert.deepEqual(ids(few.notes), ['a', 'd', 'b']);
});

test('sanitising pins: slot clashes, the six-pin cap and field rules', () => {
  const s = state([
    note('old', { updatedAt: 1000, desktopPin: { slot: 3 } }),
    note('new', { updatedAt: 2000, desktopPin: { slot: 3 } }),
  ]);
  assert.equal(s.notes.find((n) => n.id === 'new').desktopPin.slot, 3);
  assert.equal(s.notes.find((n) => n.id === 'old').desktopPin, null);

  const seven = [1, 2, 3, 4, 5, 6, 7].map((i) => note(`p${i}`, { updatedAt: 1000 + i, desktopPin: { slot: i <= 6 ? i : 6 } }));
  assert.equal(state(seven).notes.filter((n) => n.desktopPin).length, 6);

  const cases = [
    [{ slot: 1, x: 10 }, { x: null, y: null }],
    [{ slot: 1, x: 10.4, y: '20' }, { x: 10, y: 20 }],
    [{ slot: 1, x: 40000, y: 5 }, { x: null, y: null }],
    [{ slot: 1, dpi: 0.4 }, { dpi: 1 }],
    [{ slot: 1, dpi: 1.256 }, { dpi: 1.26 }],
    [{ slot: 1, tiltDeg: 2.3 }, { tiltDeg: 1.8 }],
    [{ slot: 1, tiltDeg: '' }, { tiltDeg: S.computeDefaultStickyTilt('a') }],
    [{ slot: 1, w: 9999, h: 'x', layer: 'top', tapeStyle: 'bad' }, { w: 520, h: 252, layer: 'top', tapeStyle: 'frosted' }],
  ];
  for (const [pin, want] of cases) {
    const got = state([note('a', { desktopPin: pin })]).notes[0].desktopPin;
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${JSON.stringify(pin)} ${k}`);
  }
  for (const bad of [{ slot: 0 }, { slot: 7 }, { slot: 1.5 }, [1]]) {
    assert.equal(state([note('a', { desktopPin: bad })]).notes[0].desktopPin, null);
  }
  assert.equal(state([note('a', { status: 'done', desktopPin: { slot: 1 } })]).notes[0].desktopPin, null);
});

test('sanitising fields, ids and duplicates', () => {
  const s = S.sanitizeNotesState({
    revision: -4,
    dailyStarAward: { dayKey: '2026-3-7', count: 9 },
    uiPrefs: { compact: 1, alwaysOnTop: 0, width: 9000, height: null, defaultPaperTone: ' #AbC ' },
    deletedIds: { gone: 10.7, constructor: 5, bad: -1, 'x y': 3 },
    notes: [
      note('dup', { text: 'first', updatedAt: 3000 }), note(' dup ', { text: 'second', updatedAt: 3000, starAwarded: true }),
      note('__proto__'), note('e', { text: '   ' }), 'junk', [note('arr')], note('gone', { createdAt: 5, updatedAt: 10 }),
      note('t', { tone: 'mint', status: 'weird', completedAt: 77, createdBySpecies: 'dragon' }),
    ],
  }, DAY);
  assert.equal(s.revision, 0);
  assert.deepEqual({ ...s.dailyStarAward }, { dayKey: S.localDayKey(DAY), count: 5 });
  assert.deepEqual({ ...s.uiPrefs }, { compact: true, alwaysOnTop: true, defaultPaperTone: '#aabbcc', paperFinish: 'glossy', width: 520, height: 476 });
  assert.deepEqual({ ...s.deletedIds }, { gone: 10 });
  assert.deepEqual(ids(s.notes), ['dup', 't']);
  assert.equal(s.notes[0].text, 'second');
  assert.equal(s.notes[0].starAwarded, true);
  assert.deepEqual([s.notes[1].tone, s.notes[1].status, s.notes[1].completedAt, s.notes[1].createdBySpecies], ['warm', 'active', 0, '']);
  assert.ok(Object.isFrozen(s) && Object.isFrozen(s.notes[0]));
  assert.equal(S.sanitizeNotesState(s), s);
  for (const raw of [null, [], 'x']) assert.deepEqual(S.sanitizeNotesState(raw, DAY).notes, []);
});

test('the default tilt comes from the id hash', () => {
  assert.equal(S.computeDefaultStickyTilt('a'), -1.4);
  for (const id of ['b', 'n_1_0000', 'zz']) assert.ok([-1.4, -0.9, -0.5, 0.5, 0.9, 1.4].includes(S.computeDefaultStickyTilt(id)));
});

test('completion stars: age, length, the daily cap and once per note', () => {
  const created = DAY - 29000;
  let s = state([note('young', { createdAt: created, updatedAt: created })], { dailyStarAward: { dayKey: '2026-01-01', count: 4 } });
  let r = S.completeNote(s, 'young', {}, DAY);
  assert.equal(r.starsEarned, 0);
  assert.equal(r.note.status, 'done');
  assert.deepEqual({ ...r.state.dailyStarAward }, { dayKey: S.localDayKey(DAY), count: 0 });

  const old = DAY - 60000;
  const six = [1, 2, 3, 4, 5, 6].map((i) => note(`s${i}`, { createdAt: old, updatedAt: old }));
  s = state([...six, note('x', { text: 'x', createdAt: old, updatedAt: old })]);
  assert.equal(S.completeNote(s, 'x', {}, DAY).starsEarned, 0, 'one visible character');
  const earned = [];
  for (const n of six) {
    r = S.completeNote(s, n.id, {}, DAY);
    earned.push(r.starsEarned);
    s = r.state;
  }
  assert.deepEqual(earned, [1, 1, 1, 1, 1, 0]);
  assert.equal(S.getDailyStarsAwardedToday(s, DAY), 5);
  assert.equal(S.getDailyStarsAwardedToday(s, DAY + 86400000), 0);

  s = S.restoreNote(s, 's1', DAY + 86400000).state;
  r = S.completeNote(s, 's1', {}, DAY + 86400000);
  assert.equal(r.starsEarned, 0, 'a note earns its star once');
  assert.equal(r.state.dailyStarAward.count, 0);
  assert.equal(S.completeNote(r.state, 's1', {}, DAY).reason, 'already_done');
});

test('completing drops the pin, the mark and the pending reminder', () => {
  const s = state([note('a', { pinned: true, remindAt: 4000, desktopPin: { slot: 2 } })]);
  const n = S.completeNote(s, 'a', { species: 'dragon' }, DAY).note;
  assert.deepEqual([n.pinned, n.desktopPin, n.remindDismissedAt, n.completedBySpecies], [false, null, DAY, 'cat']);
});

test('mutations raise the revision by one and refuse with their reasons', () => {
  const s = state([note('a'), note('d', { status: 'done' }), note('c', { text: '- [ ] x\nplain' })]);
  const refusals = [
    [S.completeNote(s, 'zz', {}, DAY), 'not_found'],
    [S.restoreNote(s, 'zz', DAY), 'not_found'],
    [S.togglePinNote(s, 'd', DAY), 'not_found'],
    [S.addNote(s, { text: '  ' }, DAY), 'empty_text'],
    [S.editNoteText(s, 'a', ' note a ', DAY), 'unchanged'],
    [S.editNoteText(s, 'a', '', DAY), 'empty_text'],
    [S.setNoteTone(s, 'a', 'nope', DAY), 'unchanged'],
    [S.toggleNoteChecklistLine(s, 'c', 2, DAY), 'invalid_line'],
    [S.toggleNoteChecklistLine(s, 'c', 0.5, DAY), 'invalid_line'],
    [S.toggleNoteChecklistLine(s, 'c', 1, DAY), 'not_checklist_line'],
    [S.unpinNoteFromDesktop(s, 'a', DAY), 'not_pinned'],
    [S.pinNoteToDesktop(s, 'd', {}, DAY), 'not_found'],
    [S.setNoteReminder(s, 'd', 1, DAY), 'not_found'],
    [S.clearCompletedNotes(state([note('a')]), DAY), 'nothing_to_clear'],
  ];
  for (const [r, reason] of refusals) {
    assert.equal(r.ok, false);
    assert.equal(r.reason, reason);
    if (reason !== 'nothing_to_clear') assert.equal(r.state, s, reason);
  }
  const changes = [
    S.addNote(s, { text: 'new', id: 'fresh' }, DAY),
    S.togglePinNote(s, 'a', DAY),
    S.editNoteText(s, 'a', '**bold**', DAY),
    S.setNoteTone(s, 'a', '#FFF', DAY),
    S.dismissNoteReminder(s, 'd', DAY),
    S.deleteNote(s, 'a', DAY),
    S.clearCompletedNotes(s, DAY),
    S.snoozeNoteReminder(s, 'a', 5, DAY),
  ];
  for (const r of changes) {
    assert.equal(r.ok, true);
    assert.equal(r.state.revision, 4);
    assert.equal(r.state.updatedAt, DAY);
    if (r.note) assert.ok(r.note.updatedAt > 1000);
  }
  assert.equal(changes[7].note.remindAt, DAY + 60000);
  assert.equal(changes[3].note.tone, '#ffffff');
  assert.deepEqual({ ...changes[5].state.deletedIds }, { a: DAY });
  assert.equal(changes[6].clearedCount, 1);
  assert.equal(S.restoreNote(s, 'a', DAY).state, s, 'an active note restores without a new revision');
});

test('adding a note with a deleted id clears its tombstone', () => {
  let s = S.deleteNote(state([note('a')]), 'a', DAY).state;
  s = S.addNote(s, { text: 'again', id: 'a', tone: '', species: 'frog' }, DAY + 1).state;
  assert.deepEqual(ids(s.notes), ['a']);
  assert.equal(s.deletedIds.a, undefined);
  assert.deepEqual([s.notes[0].tone, s.notes[0].createdBySpecies], ['warm', 'frog']);
  const auto = S.addNote(s, { text: 'x', id: 'bad id' }, DAY).note.id;
  assert.match(auto, new RegExp(`^n_${DAY}_[0-9a-z]{4,}$`));
});

test('checklist toggle rewrites the box and trims the text end', () => {
  const s = state([note('c', { text: 'buy\n- [ ] milk' })]);
  const r = S.toggleNoteChecklistLine(s, 'c', 1, DAY);
  assert.deepEqual([r.note.text, r.checked], ['buy\n- [x] milk', true]);
  const bare = S.toggleNoteChecklistLine(state([note('c', { text: 'buy\n- [ ]' })]), 'c', 1, DAY);
  assert.deepEqual([bare.note.text, bare.checked], ['buy\n- [x]', true]);
  assert.deepEqual(S.getNoteChecklistStats('- [x] a\n- [X] b\nc'), { total: 2, checked: 2, hasChecklist: true, allChecked: true });
  assert.deepEqual(S.parseNoteLines('- [ ]\r\nx'), [
    { type: 'check', checked: false, content: '', lineIndex: 0 }, { type: 'text', content: 'x', lineIndex: 1 },
  ]);
});

test('pinning to the desktop takes the lowest free slot, up to six', () => {
  let s = state([1, 2, 3, 4, 5, 6, 7].map((i) => note(`n${i}`)));
  const slots = [];
  for (let i = 1; i <= 6; i += 1) {
    const r = S.pinNoteToDesktop(s, `n${i}`, { layer: 'top' }, DAY);
    slots.push(r.slot);
    s = r.state;
  }
  assert.deepEqual(slots, [1, 2, 3, 4, 5, 6]);
  const again = S.pinNoteToDesktop(s, 'n2', {}, DAY);
  assert.deepEqual([again.ok, again.alreadyPinned, again.slot, again.state], [true, true, 2, s]);
  const full = S.pinNoteToDesktop(s, 'n7', {}, DAY);
  assert.deepEqual([full.ok, full.reason, full.maxPins], [false, 'desktop_pin_limit', 6]);
  const freed = S.unpinNoteFromDesktop(s, 'n3', DAY);
  assert.equal(freed.releasedSlot, 3);
  assert.equal(S.findNextFreeStickySlot(freed.state), 3);
  const specs = S.buildDesktopStickySyncSpecs(s);
  assert.deepEqual(specs[0], { slot: 1, noteId: 'n1', topmost: true, x: null, y: null, dpi: 1, w: 256, h: 252 });
});

test('queries order active, done and due notes', () => {
  const s = state([
    note('a', { createdAt: 1 }), note('b', { createdAt: 3 }), note('p', { createdAt: 2, pinned: true }),
    note('d1', { status: 'done', completedAt: 10 }), note('d2', { status: 'done', completedAt: 20 }),
    note('r1', { remindAt: 900 }), note('r2', { remindAt: 800 }), note('r3', { remindAt: 700, remindDismissedAt: 700 }),
    note('r4', { remindAt: 99999 }),
  ]);
  assert.deepEqual(ids(S.getActiveNotes(s)).filter((id) => 'abp'.includes(id)), ['p', 'b', 'a']);
  assert.equal(S.getActiveNotes(s).length, 7);
  assert.deepEqual(ids(S.getCompletedNotes(s)), ['d2', 'd1']);
  assert.deepEqual(ids(S.getDueReminders(s, 5000)), ['r2', 'r1']);
});

test('reconciling: tombstones against edits, revisions and star awards', () => {
  const a = S.sanitizeNotesState({ revision: 5, updatedAt: 100, notes: [note('x', { updatedAt: 1500 })] }, DAY);
  const b = S.sanitizeNotesState({ revision: 4, updatedAt: 200, deletedIds: { x: 2000 } }, DAY);
  const gone = S.reconcileNotesStates(a, b, DAY);
  assert.deepEqual(gone.notes, []);
  assert.equal(gone.revision, 6, 'the tombstone count differs from the winner');

  const edited = S.sanitizeNotesState({ revision: 5, notes: [note('x', { updatedAt: 2500 })] }, DAY);
  assert.deepEqual(ids(S.reconcileNotesStates(edited, b, DAY).notes), ['x']);

  const c = S.sanitizeNotesState({ revision: 7, updatedAt: 10, uiPrefs: { compact: true },
    notes: [note('y', { updatedAt: 3000, starAwarded: true })], dailyStarAward: { dayKey: '2026-03-07', count: 2 } }, DAY);
  const d = S.sanitizeNotesState({ revision: 7, updatedAt: 20, notes: [note('y', { updatedAt: 3000, text: 'from b' })],
    dailyStarAward: { dayKey: '2026-03-07', count: 4 } }, DAY);
  const r = S.reconcileNotesStates(c, d, DAY);
  assert.deepEqual([r.revision, r.uiPrefs.compact, r.notes[0].text, r.notes[0].starAwarded, r.dailyStarAward.count],
    [7, false, 'from b', true, 4]);
});

test('200 notes of 500 CJK characters round-trip as JSON under the 1 MiB save limit', () => {
  const text = '便签内容测试'.repeat(84).slice(0, 500);
  let s = S.createDefaultNotesState(DAY);
  for (let i = 0; i < 200; i += 1) s = S.addNote(s, { text, id: `cjk${i}` }, DAY + i).state;
  assert.equal(s.notes.length, 200);
  assert.ok(s.notes.every((n) => n.text === text));
  const json = JSON.stringify(s);
  const bytes = Buffer.byteLength(json, 'utf8');
  assert.ok(bytes > 262144 && bytes < 1048576, `${bytes} bytes`);
  const back = S.sanitizeNotesState(JSON.parse(json), DAY);
  assert.equal(JSON.stringify(back), json);
});

test('notes keep markup as text', () => {
  const evil = '<img src=x onerror=alert(1)>';
  const s = S.addNote(S.createDefaultNotesState(DAY), { text: evil }, DAY).state;
  assert.equal(s.notes[0].text, evil);
});

test('commit ops map to their mutations', () => {
  const s = state([note('a')]);
  const cases = [
    ['add', { text: 'hi', id: 'h' }, (r) => r.note.createdBySpecies === 'frog'],
    ['complete', { noteId: 'a' }, (r) => r.note.completedBySpecies === 'frog'],
    ['pin_desktop', { noteId: 'a' }, (r) => r.note.desktopPin.layer === 'bottom' && r.note.desktopPin.tapeStyle === 'frosted'],
    ['snooze', { noteId: 'a' }, (r) => r.note.remindAt === DAY + 600000],
    ['toggle_checklist', { noteId: 'a', lineIndex: 0 }, (r) => r.reason === 'not_checklist_line'],
  ];
  for (const [op, payload, check] of cases) assert.ok(check(S.executeNotesStateMutation(op, s, payload, DAY, 'frog')), op);
  assert.equal(S.executeNotesStateMutation('toString', s, {}, DAY), null);
  assert.equal(S.executeNotesStateMutation('nope', s, {}, DAY), null);
});

test('the Markdown backup text', () => {
  const day = S.localDayKey(DAY);
  const empty = S.exportNotesToMarkdown(S.createDefaultNotesState(DAY), DAY);
  assert.equal(empty, `# 帕维动物便签备份 (${day})\n\n## 待办 (0)\n- （暂无待办）\n\n## 囤货箱 · 已完成 (0)\n- （暂无已完成记录）\n\n`);

  const remind = new Date(new Date(DAY).getFullYear(), 2, 7, 9, 5).getTime();
  const s = state([
    note('milk', { text: '- [ ] 牛奶', pinned: true, createdAt: 10 }),
    note('week', { text: '周报\n写完', createdAt: 9, remindAt: remind }),
    note('list', { text: '- [ ] a\n- [x] b', pinned: true, createdAt: 8 }),
    note('plain', { text: '- [X] one\nmore', createdAt: 7 }),
    note('gone', { text: '- [ ] 牛奶', status: 'done', completedAt: 50 }),
  ]);
  const lines = S.exportNotesToMarkdown(s, DAY).split('\n');
  assert.deepEqual(lines.slice(2, 12), [
    '## 待办 (4)',
    '- [ ] [置顶] 牛奶',
    '- [ ] [置顶] 清单', '  - [ ] a', '  - [x] b',
    '- [ ] 周报 (提醒: 3/7 09:05)', '  写完',
    '- [x] one', 'more',
    '',
  ]);
  assert.deepEqual(lines.slice(12, 14), ['## 囤货箱 · 已完成 (1)', '- [x] 牛奶']);
  assert.equal(S.formatReminderClock(new Date(2020, 0, 2, 3, 4).getTime(), DAY), '2020/1/2 03:04');
  assert.equal(S.formatReminderClock(0, DAY), '');
});
