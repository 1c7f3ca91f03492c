// Pinning several notes at once from the board: the refusals, the selection kept to the free slots, the
// batch bar's texts and the row titles. No DOM here.
import { NOTES_MAX_DESKTOP_PINS } from './notesStore.js';

const BATCH_TEXTS = Object.freeze({
  noActive: '当前还没有可贴到桌面的待办便签',
  full: '桌面已贴满 6 张便签，先撕回一张吧',
  allPinned: '当前待办都已贴在桌面了',
  alreadyPinned: '这张已贴在桌面，无需重复贴出',
  rowFull: '桌面最多贴 6 张，已达到当前可贴上限',
  rowSelected: '点击取消勾选',
  rowPick: '点击勾选以批量贴到桌面',
  modeOn: '多选贴到桌面',
  modeOff: '退出多选模式',
  modeOffTitle: '退出多选（Esc）',
});
const overLimit = (free) => `桌面最多贴 6 张便签，当前还可贴 ${free} 张`;
const pinnedAll = (n) => `已一键贴 ${n} 张便签到桌面`;
const pinnedBatch = (n) => `已贴 ${n} 张便签到桌面，可自由拖动调整位置`;

const freeSlots = (active) => Math.max(0, NOTES_MAX_DESKTOP_PINS - active.filter((n) => n.desktopPin).length);
const eligibleOf = (active) => active.filter((n) => !n.desktopPin);

// The refusal text of pin-all and of entering batch mode, or null.
function pinRefusal(active) {
  if (!active.length) return BATCH_TEXTS.noActive;
  if (freeSlots(active) === 0) return BATCH_TEXTS.full;
  if (!eligibleOf(active).length) return BATCH_TEXTS.allPinned;
  return null;
}

// The unpinned active notes in list order, as many as slots are free.
const pinAllIds = (active) => eligibleOf(active).slice(0, freeSlots(active)).map((n) => n.id);

// The selection (ids in the order chosen) without notes no longer eligible, cut to the free slots.
function reconcileSelection(selection, active) {
  const eligible = new Set(eligibleOf(active).map((n) => n.id));
  return selection.filter((id) => eligible.has(id)).slice(0, freeSlots(active));
}

// A click on a row: {selection, toast}.
function toggleSelection(selection, note, active) {
  if (note.desktopPin) return { selection, toast: BATCH_TEXTS.alreadyPinned };
  if (selection.includes(note.id)) return { selection: selection.filter((id) => id !== note.id), toast: null };
  const free = freeSlots(active);
  if (selection.length >= free) return { selection, toast: overLimit(free) };
  return { selection: [...selection, note.id], toast: null };
}

function selectAll(selection, active) {
  const eligible = eligibleOf(active);
  const n = Math.min(freeSlots(active), eligible.length);
  if (n === 0) return selection;
  if (selection.length >= n) return [];
  return eligible.slice(0, n).map((note) => note.id);
}

function batchBarState(selection, active) {
  const free = freeSlots(active);
  const n = Math.min(free, eligibleOf(active).length);
  return {
    text: `已选 ${selection.length} / 还可贴 ${free} 张`,
    selectAllLabel: selection.length && selection.length >= n ? '清空所选' : '全选可贴',
    confirmLabel: selection.length ? `贴到桌面 (${selection.length})` : '贴到桌面',
    confirmDisabled: selection.length === 0,
  };
}

function batchRowTitle(note, selection, active) {
  if (note.desktopPin) return BATCH_TEXTS.alreadyPinned;
  if (selection.includes(note.id)) return BATCH_TEXTS.rowSelected;
  if (selection.length >= freeSlots(active)) return BATCH_TEXTS.rowFull;
  return BATCH_TEXTS.rowPick;
}

// The ids to pin on confirm: the selected eligible notes in list order, at most the free slots.
function confirmIds(selection, active) {
  const chosen = new Set(selection);
  return eligibleOf(active).filter((n) => chosen.has(n.id)).slice(0, freeSlots(active)).map((n) => n.id);
}

export {
  BATCH_TEXTS, overLimit, pinnedAll, pinnedBatch, freeSlots, pinRefusal, pinAllIds, reconcileSelection, toggleSelection,
  selectAll, batchBarState, batchRowTitle, confirmIds,
};
