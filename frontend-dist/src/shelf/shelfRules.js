// The shelf page's rules that need no document: pocket models and titles, popover filtering, pocket
// names, floating placement, the caret, drawer reordering, and the clothesline's hit and hand-off tests.
import { isShelfSnippet, MAX_GROUP_NAME_CHARS, MAX_SHELF_GROUPS } from '../engine/fileShelfStore.js';
import { isImageItem, resolvePocketAnimalMetaSafe } from '../ui/shelfShared.js';

const DEFAULT_POCKET_NAME = '新口袋';
const isPresentFile = (item) => !!item && !item.missing && !isShelfSnippet(item) && !!item.path;

function resolvePocketRenderModel(group, items) {
  const list = Array.isArray(items) ? items : [];
  const animal = (typeof group?.animal === 'string' && group.animal) || 'cat';
  return {
    id: typeof group?.id === 'string' ? group.id : '',
    name: String(group?.name ?? '').trim() || DEFAULT_POCKET_NAME,
    animal,
    meta: resolvePocketAnimalMetaSafe(animal),
    count: list.length,
    peekItems: list.slice(0, 3),
    filePaths: list.filter(isPresentFile).map((item) => item.path),
  };
}

function pocketHangerTitle(model) {
  if (model.filePaths.length) return `${model.name}（${model.count} 项）\n单击展开口袋 · 往下轻拽拖出全部 · 右键管理`;
  if (model.count) return `${model.name}（${model.count} 项片段）\n单击展开口袋查看或复制 · 右键管理`;
  return `${model.name}（空口袋）\n单击展开或重命名 · 拖文件到此放入 · 右键管理`;
}

function popoverRowTitle(item) {
  if (isShelfSnippet(item)) {
    return item.snippetType === 'url' ? `单击预览 · 双击打开链接：${item.url ?? item.content ?? ''}` : '单击预览 · 双击复制文本';
  }
  if (item.missing) return `${item.path}（原文件已移动或删除）`;
  if (item.isDir) return `单击预览 · 双击进入目录 · 拖拽换袋或拖出：${item.path}`;
  return `单击预览 · 空格大图 · 拖拽换袋或拖出：${item.path}`;
}

// Items of a list narrowed by the "image" filter and a case-insensitive name search.
function filterShelfItems(items, { filter = 'all', search = '' } = {}) {
  const needle = String(search ?? '').trim().toLowerCase();
  return (items ?? []).filter((item) => (filter !== 'image' || isImageItem(item))
    && (!needle || String(item.name ?? '').toLowerCase().includes(needle)));
}

function cutCodePoints(text, n) {
  return Array.from(text).slice(0, n).join('');
}

function normalizePocketNameInput(raw) {
  return cutCodePoints(String(raw ?? '').replace(/\s+/g, ' ').trim(), MAX_GROUP_NAME_CHARS).trim();
}

// What a rename does: cancel (blank or unchanged), refuse a name another group has, or commit.
function resolvePocketRename(groups, groupId, raw) {
  const group = (groups ?? []).find((g) => g.id === groupId);
  const name = normalizePocketNameInput(raw);
  if (!group || !name || name === group.name) return { action: 'cancel', name };
  const lower = name.toLowerCase();
  if (groups.some((g) => g.id !== groupId && String(g.name).toLowerCase() === lower)) return { action: 'taken', name };
  return { action: 'commit', name };
}

function nextNewPocketName(groups) {
  const taken = new Set((groups ?? []).map((g) => String(g.name).toLowerCase()));
  if (!taken.has(DEFAULT_POCKET_NAME)) return DEFAULT_POCKET_NAME;
  for (let k = 2; k <= 99; k += 1) if (!taken.has(`${DEFAULT_POCKET_NAME} ${k}`)) return `${DEFAULT_POCKET_NAME} ${k}`;
  return DEFAULT_POCKET_NAME;
}

const canCreatePocket = (groups) => (groups ?? []).length < MAX_SHELF_GROUPS;

function clampInto(left, top, width, height, stageW, stageH, margin = 8) {
  return {
    left: Math.max(margin, Math.min(left, stageW - width - margin)),
    top: Math.max(margin, Math.min(top, stageH - height - margin)),
  };
}

// The context menu: at the pointer plus 4; from an element, 6 above it right-aligned (or 6 below when
// that leaves less than 8 at the top); else (24, 120). Always inside the stage with 8 px margins.
function placeContextMenu({ point, anchor, size, stage }) {
  let left = 24;
  let top = 120;
  if (point && Number.isFinite(point.x) && Number.isFinite(point.y)) {
    left = point.x + 4;
    top = point.y + 4;
  } else if (anchor) {
    left = anchor.right - size.width;
    top = anchor.top - 6 - size.height;
    if (top < 8) top = anchor.bottom + 6;
  }
  return clampInto(left, top, size.width, size.height, stage.width, stage.height);
}

function placeAnimalPicker({ anchor, size, stage }) {
  const left = anchor ? anchor.left : 24;
  const top = anchor ? anchor.bottom + 6 : 160;
  return clampInto(left, top, size.width, size.height, stage.width, stage.height);
}

// The popover caret's x under its hanger, or null when the popover is too narrow to carry one.
function computeCaretX(hangerCenterX, popoverLeft, popoverWidth) {
  if (!(popoverWidth >= 20) || !Number.isFinite(hangerCenterX) || !Number.isFinite(popoverLeft)) return null;
  const x = Math.max(20, Math.min(popoverWidth - 20, hangerCenterX - popoverLeft));
  return Math.round(x * 10) / 10;
}

// The drawer's reorder target of a drop on row `rowIndex`, or -1 when nothing moves.
function computeReorderIndex(sourceIndex, rowIndex, after, visibleCount) {
  let to = rowIndex + (after ? 1 : 0);
  if (sourceIndex < to) to -= 1;
  to = Math.max(0, Math.min(visibleCount - 1, to));
  return to === sourceIndex ? -1 : to;
}

function hitTestClotheslineHanger(x, y, rects, currentIndex = -1) {
  let best = -1;
  let bestDist = Infinity;
  for (let i = 0; i < (rects?.length ?? 0); i += 1) {
    const r = rects[i];
    if (!r || r.right - r.left < 2 || r.bottom - r.top < 2) continue;
    if (x < r.left - 2 || x > r.right + 2 || y < r.top - 2 || y > r.bottom + 2) continue;
    const d = Math.hypot(x - (r.left + r.right) / 2, y - (r.top + r.bottom) / 2);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  if (best >= 0) return best;
  const current = rects?.[currentIndex];
  if (current && x >= current.left - 6 && x <= current.right + 6 && y >= current.top - 6 && y <= current.bottom + 6) return currentIndex;
  return -1;
}

function resolveEventClientPoint(payload, width, height) {
  const lx = Number(payload?.lx);
  const ly = Number(payload?.ly);
  if (payload?.lx != null && payload?.ly != null && Number.isFinite(lx) && Number.isFinite(ly)) return { x: lx, y: ly };
  const frac = (v) => (v != null && Number.isFinite(Number(v)) ? Number(v) : 0.5);
  return { x: frac(payload?.nx) * width, y: frac(payload?.ny) * height };
}

function shouldHandoffLoosePeelToNative({ clientX, clientY, dist, dy, hasPockets, popoverOpen, popRect, winW, winH }) {
  if (![clientX, clientY, dist, dy, winW, winH].every(Number.isFinite)) return false;
  const atEdge = clientX < 2 || clientX > winW - 2 || clientY < 2 || clientY > winH - 2;
  if (hasPockets) {
    if (atEdge && dist >= 22) return true;
    if (popoverOpen && popRect && [popRect.left, popRect.top, popRect.right, popRect.bottom].every(Number.isFinite)) {
      return clientY > popRect.bottom + 4
        || (clientY > popRect.top + 24 && (clientX < popRect.left - 8 || clientX > popRect.right + 8));
    }
    return dy >= 34;
  }
  return dist >= 22 || dy >= 16;
}

export {
  DEFAULT_POCKET_NAME,
  canCreatePocket,
  computeCaretX,
  computeReorderIndex,
  filterShelfItems,
  hitTestClotheslineHanger,
  isPresentFile,
  nextNewPocketName,
  normalizePocketNameInput,
  placeAnimalPicker,
  placeContextMenu,
  pocketHangerTitle,
  popoverRowTitle,
  resolveEventClientPoint,
  resolvePocketRenderModel,
  resolvePocketRename,
  shouldHandoffLoosePeelToNative,
};
