// Batch pinning, pin updates, note updates, window preferences, date labels and the custom paper palette.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from '../../../frontend-dist/src/notes/notesStore.js';
import { resolvePaperColorVars, getPaperToneLabel } from '../../../frontend-dist/src/notes/paperTones.js';

const T = new Date(2026, 2, 7, 9, 5, 0).getTime();
const note = (id, extra = {}) => ({ id, text: `note ${id}`, createdAt: 1000, updatedAt: 1000, ...extra });
const state = (notes, extra = {}) => S.sanitizeNotesState({ revision: 3, updatedAt: 5000, notes, ...extra }, T);
const slotOf = (s, id) => s.notes.find((n) => n.id === id).desktopPin?.slot ?? 0;

test('batch pinning takes the lowest free slots in the given order and skips what cannot be pinned', () => {
  const s = state([
    note('a'), note('b'), note('c', { status: 'done' }), note('held', { desktopPin: { slot: 2 } }), note('d'), note('e'),
  ]);
  const r = S.pinNotesToDesktopBatch(s, [' b ', 'b', '', 'missing', 'c', 'held', 'a', 'd'], { layer: 'top' }, T);
  assert.equal(r.ok, true);
  assert.deepEqual(r.pinnedIds, ['b', 'a', 'd']);
  assert.deepEqual(r.slots, [1, 3, 4]);
  assert.equal(r.count, 3);
  assert.equal(r.state.revision, 4, 'one revision for the whole batch');
  const pin = r.state.notes.find((n) => n.id === 'a').desktopPin;
  assert.deepEqual([pin.layer, pin.x, pin.y, pin.dpi, pin.w, pin.h], ['top', null, null, 1, 256, 252]);

  const five = state([1, 2, 3, 4, 5].map((i) => note(`p${i}`, { desktopPin: { slot: i } })).concat([note('x'), note('y')]));
  const cut = S.pinNotesToDesktopBatch(five, ['x', 'y'], {}, T);
  assert.deepEqual([cut.pinnedIds, cut.slots], [['x'], [6]], 'stops when the slots run out');

  const cases = [
    ['no list', s, null, 'empty'],
    ['empty list', s, [], 'empty'],
    ['all held', cut.state, ['y'], 'desktop_pin_limit'],
    ['nothing pinnable', s, ['c', 'held', 'zz'], 'nothing_to_pin'],
  ];
  for (const [name, st, list, reason] of cases) {
    const f = S.pinNotesToDesktopBatch(st, list, {}, T);
    assert.equal(f.ok, false, name);
    assert.equal(f.reason, reason, name);
    assert.equal(f.state, st, `${name}: state unchanged`);
    if (reason !== 'empty') assert.equal(f.maxPins, 6, name);
  }
});

test('updating a desktop pin sanitises the patch, keeps the slot and refuses no-ops', () => {
  const s = state([note('a', { desktopPin: { slot: 4, x: 10, y: 20 } }), note('b'), note('d', { status: 'done' })]);
  const r = S.updateDesktopPin(s, 'a', { slot: 1, x: 300.6, y: 40, w: 9000, tiltDeg: -5, layer: 'top' }, T);
  assert.equal(r.ok, true);
  assert.deepEqual(
    (({ slot, x, y, w, tiltDeg, layer }) => ({ slot, x, y, w, tiltDeg, layer }))(r.note.desktopPin),
    { slot: 4, x: 301, y: 40, w: 520, tiltDeg: -1.8, layer: 'top' },
  );
  const onlyX = S.updateDesktopPin(s, 'a', { x: 50 }, T);
  assert.equal(onlyX.ok, true);
  assert.equal(onlyX.note.desktopPin.y, 20, 'fields outside the patch are kept');
  const cases = [
    ['same values', s, 'a', { x: 10.2, y: 20 }, 'unchanged'],
    ['slot only', s, 'a', { slot: 2 }, 'unchanged'],
    ['not pinned', s, 'b', { x: 1, y: 2 }, 'not_pinned'],
    ['done note', s, 'd', { x: 1 }, 'not_found'],
    ['missing', s, 'zz', { x: 1 }, 'not_found'],
  ];
  for (const [name, st, id, patch, reason] of cases) {
    const f = S.updateDesktopPin(st, id, patch, T);
    assert.deepEqual([f.ok, f.reason], [false, reason], name);
  }
});

test('updateNote replaces the given fields; a changed reminder clears its dismissal; done notes keep theirs', () => {
  const s = state([
    note('a', { remindAt: 9000, remindDismissedAt: 9500, tone: 'moss' }),
    note('d', { status: 'done', remindAt: 7000 }),
  ]);
  const r = S.updateNote(s, 'a', { text: '  new **text** ', remindAt: 12000 }, T);
  assert.equal(r.ok, true);
  assert.deepEqual([r.note.text, r.note.tone, r.note.remindAt, r.note.remindDismissedAt], ['new **text**', 'moss', 12000, 0]);
  const tone = S.updateNote(s, 'a', { tone: '#ABC' }, T);
  assert.deepEqual([tone.note.tone, tone.note.remindDismissedAt], ['#aabbcc', 9500]);
  const done = S.updateNote(s, 'd', { text: 'x1', remindAt: 1 }, T);
  assert.deepEqual([done.ok, done.note.remindAt], [true, 7000], 'remindAt only changes on active notes');
  const cases = [
    ['blank text', 'a', { text: '  ' }, 'empty_text'],
    ['same values', 'a', { text: 'note a', tone: 'moss', remindAt: 9000 }, 'unchanged'],
    ['nothing given', 'a', {}, 'unchanged'],
    ['remindAt of a done note', 'd', { remindAt: 1 }, 'unchanged'],
    ['missing', 'zz', { text: 'x' }, 'not_found'],
  ];
  for (const [name, id, fields, reason] of cases) {
    const f = S.updateNote(s, id, fields, T);
    assert.deepEqual([f.ok, f.reason], [false, reason], name);
  }
});

test('window preferences take typed values only and clamp both sides together', () => {
  const s = state([], { uiPrefs: { width: 400, height: 500 } });
  const r = S.setNotesUiPrefs(s, { compact: 'yes', alwaysOnTop: false, paperFinish: 'satin', width: 9999 }, T);
  assert.equal(r.ok, true);
  assert.deepEqual(
    (({ compact, alwaysOnTop, paperFinish, width, height }) => ({ compact, alwaysOnTop, paperFinish, width, height }))(r.state.uiPrefs),
    { compact: false, alwaysOnTop: false, paperFinish: 'glossy', width: 520, height: 500 },
  );
  const h = S.setNotesUiPrefs(s, { height: 100.4 }, T);
  assert.deepEqual([h.state.uiPrefs.width, h.state.uiPrefs.height], [400, 360]);
  const same = S.setNotesUiPrefs(s, { width: 400, defaultPaperTone: 'warm', compact: 1 }, T);
  assert.deepEqual([same.ok, same.reason, same.state], [false, undefined, s]);
  const viaOp = S.executeNotesStateMutation('ui_prefs', s, { patch: { defaultPaperTone: 'moss' } }, T, 'cat');
  assert.equal(viaOp.state.uiPrefs.defaultPaperTone, 'moss');
});

test('the new commit ops reach their mutations with the payload fields', () => {
  const s = state([note('a', { desktopPin: { slot: 1 } }), note('b'), note('c')]);
  const rows = [
    ['pin_desktop_batch', { noteIds: ['b', 'c'], tapeStyle: 'grid' }, (r) => r.slots.join() === '2,3' && r.state.notes[1].desktopPin.tapeStyle === 'grid'],
    ['update_desktop_pin', { noteId: 'a', patch: { layer: 'top' } }, (r) => r.note.desktopPin.layer === 'top'],
    ['update_desktop_pin', { noteId: 'a' }, (r) => r.reason === 'unchanged'],
    ['update_note', { noteId: 'b', tone: 'butter' }, (r) => r.note.tone === 'butter'],
  ];
  for (const [op, payload, check] of rows) assert.ok(check(S.executeNotesStateMutation(op, s, payload, T, 'cat')), op);
});

test('date labels in local time, with the year only outside the current one', () => {
  const now = new Date(2026, 5, 1).getTime();
  const rows = [
    ['label this year', S.formatNoteDateLabel(T, now), '03/07'],
    ['label other year', S.formatNoteDateLabel(new Date(2024, 2, 7).getTime(), now), '2024/03/07'],
    ['full title', S.formatNoteDateFullTitle(T), '2026-03-07 09:05'],
    ['reminder full date', S.formatReminderFullDate(T), '2026年3月7日 周六 09:05'],
    ['reminder clock', S.formatReminderClock(T, now), '3/7 09:05'],
    ['zero', S.formatNoteDateLabel(0, now), ''],
    ['NaN', S.formatNoteDateFullTitle(NaN), ''],
    ['beyond the date range', S.formatReminderFullDate(9e15), ''],
  ];
  for (const [name, got, want] of rows) assert.equal(got, want, name);
});

test('custom paper palettes: dark papers get light ink, matte rows are flat', () => {
  assert.equal(resolvePaperColorVars('warm', 'glossy'), null);
  assert.equal(resolvePaperColorVars('nope', 'glossy'), null);
  const dark = resolvePaperColorVars('#202020', 'glossy');
  assert.deepEqual([dark.isDark, dark.cardInk, dark.hex], [true, '#f7f3eb', '#202020']);
  assert.match(dark.cardBorder, /^rgba\(\d+, \d+, \d+, 0\.42\)$/);
  const light = resolvePaperColorVars('#FAFAFA', 'glossy');
  assert.deepEqual([light.isDark, light.cardInk, light.hex], [false, '#241f1a', '#fafafa']);
  assert.equal(light.cardBgTop, '#fbfbfb', '28 % towards white');
  assert.match(light.itemBg, /^linear-gradient\(176deg, #[0-9a-f]{6}, #[0-9a-f]{6}\)$/);
  const matte = resolvePaperColorVars('#fafafa', 'matte');
  assert.match(matte.itemBg, /^#[0-9a-f]{6}$/);
  assert.equal(matte.itemBg, '#f5f3ef', 'base mixed 22 % towards #e4dac8');
  assert.deepEqual(
    ['#abc', 'moss', 'bad', 7].map(getPaperToneLabel),
    ['自定义 #AABBCC', '雾苔绿', '经典暖米纸', '经典暖米纸'],
  );
});
