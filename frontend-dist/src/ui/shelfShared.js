// What the shelf's views share: file-kind badges, row sub-texts, byte sizes, key labels and the
// pointer drag tracker. Every text reaches the page as text.
import { isShelfSnippet } from '../engine/fileShelfStore.js';
import { formatRecycleBytes } from '../engine/recycleSummary.js';

const IMAGE_EXTS = new Set(['png', 'jpg', 'jpeg', 'webp', 'gif', 'heic', 'bmp', 'avif', 'svg']);
const NATIVE_THUMB_EXTS = new Set(['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp', 'heic', 'heif', 'avif', 'svg', 'tiff',
  'tif', 'pdf', 'mp4', 'mov', 'm4v', 'mkv', 'webm', 'psd', 'ai', 'sketch', 'key', 'pages', 'numbers', 'pptx', 'docx', 'xlsx']);
const KIND_SETS = [
  ['kind-vid', new Set(['mp4', 'mov', 'mkv', 'avi', 'webm'])],
  ['kind-doc', new Set(['pdf', 'doc', 'docx', 'ppt', 'pptx', 'xls', 'xlsx', 'md', 'txt', 'pages', 'key'])],
  ['kind-code', new Set(['js', 'mjs', 'ts', 'tsx', 'jsx', 'rs', 'py', 'go', 'json', 'html', 'css', 'yml', 'toml'])],
  ['kind-zip', new Set(['zip', 'rar', '7z', 'tar', 'gz', 'dmg', 'pkg'])],
];

const extOf = (item) => String(item?.ext ?? '').toLowerCase();

function isImageItem(item) {
  return !!item && !item.isDir && !isShelfSnippet(item) && IMAGE_EXTS.has(extOf(item));
}

function canHaveNativeThumb(item) {
  return !!item && !item.missing && !item.isDir && !isShelfSnippet(item) && NATIVE_THUMB_EXTS.has(extOf(item));
}

function classifyShelfBadge(item) {
  if (isShelfSnippet(item)) return item.snippetType === 'url' ? { label: 'URL', cls: 'kind-url' } : { label: 'TXT', cls: 'kind-snippet' };
  const ext = extOf(item);
  if (item?.isDir || ext === 'dir') return { label: 'DIR', cls: 'kind-dir' };
  if (IMAGE_EXTS.has(ext)) return { label: ext.slice(0, 3).toUpperCase(), cls: 'kind-img' };
  for (const [cls, set] of KIND_SETS) if (set.has(ext)) return { label: ext.slice(0, 3).toUpperCase(), cls };
  return { label: ext ? ext.slice(0, 4).toUpperCase() : 'FILE', cls: '' };
}

function pickShelfWireframeIcon(item, badge = classifyShelfBadge(item)) {
  if (isShelfSnippet(item)) return item.snippetType === 'url' ? 'wireLink' : 'wireText';
  if (item?.isDir || badge?.cls === 'kind-dir') return 'wireFolder';
  if (badge?.cls === 'kind-code') return 'wireCode';
  if (badge?.cls === 'kind-zip') return 'wireZip';
  return 'wireDoc';
}

const formatBytes = (n) => formatRecycleBytes(Number(n));

function formatShelfItemSubText(item, formatter = formatBytes) {
  if (isShelfSnippet(item)) return item.snippetType === 'url' ? '网页链接' : `文本 · ${String(item.content ?? '').length} 字`;
  if (item?.missing) return '原文件已移动';
  if (item?.isDir) return item.sizeBytes > 0 ? `文件夹 · ${formatter(item.sizeBytes)}` : '文件夹';
  return formatter(item?.sizeBytes ?? 0);
}

const ATTR_ESCAPES = { '&': '&amp;', '"': '&quot;', "'": '&#39;', '<': '&lt;', '>': '&gt;' };
function escapeAttr(value) {
  return String(value ?? '').replace(/[&"'<>]/g, (c) => ATTR_ESCAPES[c]);
}

function isApplePlatform() {
  const nav = typeof navigator !== 'undefined' ? navigator : null;
  return /Mac|iPhone|iPad/.test(String(nav?.platform ?? ''));
}
// "Ctrl+V" here; the Apple command key only on Apple systems.
function shortcutLabel(letter) {
  return `${isApplePlatform() ? '⌘' : 'Ctrl+'}${letter}`;
}

// The click rules of a list with a multi-selection. `selection` (a set of path keys) is changed in place.
function applyMultiSelectClick({ event = {}, item, key, index, visibleItems = [], selection, focusedPath = '',
  lastSelectedKey = '', selectMode = false, keyOf = (path) => String(path ?? '') }) {
  const mod = !!(event.ctrlKey || event.metaKey);
  if (event.shiftKey && visibleItems.length) {
    const anchor = lastSelectedKey || (focusedPath ? keyOf(focusedPath) : '');
    if (!mod && !selectMode) selection.clear();
    const from = visibleItems.findIndex((entry) => keyOf(entry.path) === anchor);
    if (from >= 0 && index >= 0) {
      for (let i = Math.min(from, index); i <= Math.max(from, index); i += 1) selection.add(keyOf(visibleItems[i].path));
    } else selection.add(key);
    return { action: 'rerender', selectedPath: item.path, lastSelectedKey };
  }
  if (selectMode || mod) {
    if (selection.has(key)) selection.delete(key);
    else selection.add(key);
    return { action: 'rerender', selectedPath: item.path, lastSelectedKey: key };
  }
  const before = selection.size;
  selection.clear();
  selection.add(key);
  if (before > 1) return { action: 'rerender', selectedPath: item.path, lastSelectedKey: key };
  if (keyOf(focusedPath) !== key) return { action: 'focus_only', selectedPath: item.path, lastSelectedKey: key };
  return { action: 'noop', selectedPath: focusedPath, lastSelectedKey: key };
}

// A press that becomes a drag once the pointer moved `thresholdPx` with the primary button held.
// onDown(event) answers the drag context (falsy ignores the press); the tracker's finish() works once.
function attachPointerDragSession(element, { thresholdPx = 5, useCapture = true, onDown, onStart, onMove, onUp, onCancel } = {}) {
  if (!element || typeof onDown !== 'function') return;
  const view = element.ownerDocument?.defaultView ?? globalThis;
  element.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const context = onDown(event);
    if (!context) return;
    const startX = event.clientX;
    const startY = event.clientY;
    const pointerId = event.pointerId;
    let started = false;
    let done = false;
    const tracker = {
      get started() { return started; },
      finish() {
        if (done) return;
        done = true;
        if (useCapture) {
          try {
            if (element.hasPointerCapture?.(pointerId)) element.releasePointerCapture(pointerId);
          } catch {
            // the capture may already be gone
          }
        }
        view.removeEventListener('pointermove', move);
        view.removeEventListener('pointerup', up);
        view.removeEventListener('pointercancel', cancel);
        view.removeEventListener('blur', cancel);
      },
    };
    function move(e) {
      if (started && (e.buttons & 1) === 0) {
        cancel();
        return;
      }
      const dx = e.clientX - startX;
      const dy = e.clientY - startY;
      const dist = Math.hypot(dx, dy);
      if (!started) {
        if (dist < thresholdPx) return;
        started = true;
        if (useCapture) {
          try {
            element.setPointerCapture?.(pointerId);
          } catch {
            // a failed capture is ignored
          }
        }
        onStart?.(e, context, tracker);
        if (done) return;
      }
      onMove?.(e, dx, dy, dist, context, tracker);
    }
    function up(e) {
      tracker.finish();
      onUp?.(e, started, context);
    }
    function cancel() {
      if (done) return;
      tracker.finish();
      onCancel?.(started, context);
    }
    view.addEventListener('pointermove', move);
    view.addEventListener('pointerup', up);
    view.addEventListener('pointercancel', cancel);
    view.addEventListener('blur', cancel);
  });
}

export {
  IMAGE_EXTS,
  applyMultiSelectClick,
  attachPointerDragSession,
  canHaveNativeThumb,
  classifyShelfBadge,
  escapeAttr,
  formatBytes,
  formatShelfItemSubText,
  isImageItem,
  pickShelfWireframeIcon,
  shortcutLabel,
};
