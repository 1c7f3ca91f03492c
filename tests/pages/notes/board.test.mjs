// The board's plain values and the revision floor of the window bridge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sanitizeNotesState } from '../../../frontend-dist/src/notes/notesStore.js';
import { boardSummary, dueTimerDelay, restingStickerState, dueBannerText, newBoardNoteId } from '../../../frontend-dist/src/notes/boardModel.js';
import { adoptNotesBroadcast, readPetState } from '../../../frontend-dist/src/notes/windowBridge.js';

const T = Date.UTC(2026, 2, 7, 4, 0, 0);
const note = (id, extra = {}) => ({ id, text: `note ${id}`, createdAt: 1000, updatedAt: 1000, ...extra });

test('the stamp rests in remind over overloaded over idle', () => {
  const rows = [[7, 0, 'overloaded'], [7, 1, 'remind'], [5, 0, 'idle'], [0, 2, 'remind'], [6, 0, 'overloaded']];
  for (const [active, due, want] of rows) assert.equal(restingStickerState(active, due), want, `${active}/${due}`);
});

test('the due banner strips marks and boxes and cuts at 14 characters', () => {
  const rows = [
    [[{ text: '- [ ] 买牛奶' }], '提醒到期：买牛奶'],
    [[{ text: '**一二三四五六七八九十一二三四五**' }], '提醒到期：一二三四五六七八九十一二三四'],
    [[{ text: 'a\n\n  b' }], '提醒到期：a b'],
    [[{ text: 'a' }, { text: 'b' }], '2 条便签提醒已到期'],
    [[], ''],
  ];
  for (const [due, want] of rows) assert.equal(dueBannerText(due), want);
});

test('the due timer: +150 ms clamped to 250..60000, 30000 while one is due, none without reminders', () => {
  const active = (list) => list.map((remindAt, i) => ({ id: `n${i}`, remindAt, remindDismissedAt: 0 }));
  const rows = [
    [[T + 1000], 1150], [[T + 10], 250], [[T + 600000], 60000], [[T - 5, T + 100], 30000], [[0], null], [[], null],
  ];
  for (const [times, want] of rows) assert.equal(dueTimerDelay(active(times), T), want, String(times));
  assert.equal(dueTimerDelay([{ remindAt: T - 5, remindDismissedAt: T }], T), null, 'a dismissed reminder is not pending');
});

test('the summary counts tabs, pins and the strip', () => {
  const s = sanitizeNotesState({ notes: [note('a', { desktopPin: { slot: 1 } }), note('b'), note('d', { status: 'done' })] }, T);
  const sum = boardSummary(s, T);
  assert.deepEqual([sum.activeTabCount, sum.doneTabCount, sum.pinnedCount, sum.canPinAll, sum.canRehome], ['2', '1', 1, true, true]);
  assert.equal(sum.activeTabTitle, '共 2 条待办，其中 1/6 张贴在桌面');
  assert.equal(boardSummary(sanitizeNotesState({}, T), T).stripText, '暂无待办，展开记一笔');
  assert.match(newBoardNoteId(T, () => 0.99999), new RegExp(`^n_${T}_${(65534).toString(36)}$`));
});

test('broadcasts below the floor are dropped; a rebase is taken and sets the floor', () => {
  const at = (revision, extra = {}) => ({ revision, notes: [], ...extra });
  const rows = [
    ['below the floor', 5, at(4), null],
    ['at the floor', 5, at(5), 5],
    ['above', 5, at(9), 9],
    ['rebase below', 5, at(2, { _rebaseRev: true }), 2],
    ['rebase not exactly true', 5, at(2, { _rebaseRev: 1 }), null],
    ['not an object', 0, [1], null],
  ];
  for (const [name, floor, payload, want] of rows) {
    const got = adoptNotesBroadcast(floor, payload, T);
    assert.equal(got === null ? null : got.floor, want, name);
  }
});

test('pet settings are taken only with their types; the opacity is clamped', () => {
  const cur = { species: 'cat', soundEnabled: true, notesOpacity: 1, reduceMotion: false };
  const next = readPetState({ skin: 'moss_mochi', soundEnabled: 'no', notesOpacity: 0.1, reduceMotion: true }, cur);
  assert.deepEqual(next, { species: 'frog', soundEnabled: true, notesOpacity: 0.3, reduceMotion: true });
  assert.equal(readPetState('x', cur), null);
  // The pet page sends them at each change of the pet's own state: one that changes nothing the page keeps is
  // dropped, so that the page is not drawn again under a press.
  assert.equal(readPetState({ species: 'cat', soundEnabled: true, dueAlarmRinging: false }, cur), null);
  assert.deepEqual(readPetState({ species: 'cat', soundVolume: 0.4 }, { ...cur, soundVolume: 0.6 }), { ...cur, soundVolume: 0.4 });
});
