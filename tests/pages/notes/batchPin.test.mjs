// Pinning several notes from the board: refusals, the selection kept to the free slots, the bar and titles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as B from '../../../frontend-dist/src/notes/batchPin.js';

const pin = (slot) => ({ desktopPin: { slot } });
const notes = (...specs) => specs.map((s, i) => ({ id: `n${i}`, ...(s === 'p' ? pin(i + 1) : {}) }));

test('refusals of pin-all and of batch mode', () => {
  const cases = [
    ['no active notes', [], B.BATCH_TEXTS.noActive],
    ['six pinned', notes('p', 'p', 'p', 'p', 'p', 'p', '-'), B.BATCH_TEXTS.full],
    ['all pinned', notes('p', 'p'), B.BATCH_TEXTS.allPinned],
    ['something to pin', notes('p', '-'), null],
  ];
  for (const [name, active, want] of cases) assert.equal(B.pinRefusal(active), want, name);
  assert.deepEqual(B.pinAllIds(notes('p', 'p', 'p', 'p', '-', '-', '-')), ['n4', 'n5'], 'as many as slots are free, in list order');
});

test('selection: toggling, the free-slot limit, select all and confirm in list order', () => {
  const active = notes('p', 'p', 'p', 'p', '-', '-', '-'); // two free slots
  let r = B.toggleSelection([], active[5], active);
  assert.deepEqual(r, { selection: ['n5'], toast: null });
  r = B.toggleSelection(r.selection, active[4], active);
  assert.deepEqual(r.selection, ['n5', 'n4']);
  const third = B.toggleSelection(r.selection, active[6], active);
  assert.deepEqual(third, { selection: ['n5', 'n4'], toast: '桌面最多贴 6 张便签，当前还可贴 2 张' }, 'a third is refused with the count');
  assert.equal(B.toggleSelection([], active[0], active).toast, '这张已贴在桌面，无需重复贴出');
  assert.deepEqual(B.toggleSelection(['n5', 'n4'], active[5], active).selection, ['n4'], 'a second click unticks');
  assert.deepEqual(B.confirmIds(['n5', 'n4'], active), ['n4', 'n5'], 'pinned in list order');
  assert.deepEqual(B.selectAll([], active), ['n4', 'n5']);
  assert.deepEqual(B.selectAll(['n4', 'n5'], active), [], 'a full selection is cleared');
  assert.deepEqual(B.selectAll([], notes('p', 'p', 'p', 'p', 'p', 'p')), [], 'nothing to select');
  assert.deepEqual(B.reconcileSelection(['n0', 'n6', 'n5', 'n4', 'gone'], active), ['n6', 'n5'], 'pinned and missing ids drop, the earliest stay');
});

test('the batch bar and row titles', () => {
  const active = notes('p', '-', '-');
  assert.deepEqual(B.batchBarState([], active), { text: '已选 0 / 还可贴 5 张', selectAllLabel: '全选可贴', confirmLabel: '贴到桌面', confirmDisabled: true });
  assert.deepEqual(B.batchBarState(['n1', 'n2'], active), { text: '已选 2 / 还可贴 5 张', selectAllLabel: '清空所选', confirmLabel: '贴到桌面 (2)', confirmDisabled: false });
  assert.equal(B.batchBarState(['n1'], active).selectAllLabel, '全选可贴');
  const full = notes('p', 'p', 'p', 'p', 'p', '-', '-');
  const titles = [[full[0], [], '这张已贴在桌面，无需重复贴出'], [full[5], ['n5'], '点击取消勾选'], [full[6], ['n5'], '桌面最多贴 6 张，已达到当前可贴上限'], [full[6], [], '点击勾选以批量贴到桌面']];
  for (const [note, sel, want] of titles) assert.equal(B.batchRowTitle(note, sel, full), want, `${note.id} ${sel}`);
});
