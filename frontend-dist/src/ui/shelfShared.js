// What the shelf's views share: file-kind badges, row sub-texts, byte sizes, key labels and the
// pointer drag tracker. Every text reaches the page as text.
import { isShelfSnippet } from '../engine/fileShelfStore.js';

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
  if (isShelfSnippet(item)) return item.snippetType === 'url' ? { label: 'LINK', cls: 'kind-link' } : { label: 'TEXT', cls: 'kind-text' };
  if (item?.isDir) return { label: 'DIR', cls: 'kind-dir' };
  const ext = extOf(item);
  if (IMAGE_EXTS.has(ext)) return { label: ext.toUpperCase().slice(0, 4), cls: 'kind-img' };
  for (const [cls, set] of KIND_SETS) if (set.has(ext)) return { label: ext.toUpperCase().slice(0, 4), cls };
  return { label: ext ? ext.toUpperCase().slice(0, 4) : 'FILE', cls: 'kind-file' };
}

function formatBytes(n) {
  const v = Number(n);
  if (!Number.isFinite(v) || v <= 0) return '0 B';
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = v;
  let i = 0;
  while (value >= 1024 && i < units.length - 1) {
    value /= 1024;
    i += 1;
  }
  const text = i === 0 ? String(Math.round(value)) : value >= 100 ? String(Math.round(value)) : String(Math.round(value * 10) / 10);
  return `${text} ${units[i]}`;
}

function formatShelfItemSubText(item, formatter = formatBytes) {
  if (isShelfSnippet(item)) return item.snippetType === 'url' ? '链接片段' : `文本片段 · ${item.content?.length ?? 0} 字`;
  if (item?.missing) return '文件已不存在';
  if (item?.isDir) return '文件夹';
  return `${formatter(item?.sizeBytes ?? 0)} · ${String(item?.path ?? '')}`;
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

// A press that becomes a drag once the pointer moved `threshold` px with the button still held.
function attachPointerDragSession(element, { threshold = 5, onStart, shouldStart = () => true } = {}) {
  let origin = null;
  const down = (event) => {
    if (event.button !== 0 || !shouldStart(event)) return;
    origin = { x: event.clientX, y: event.clientY };
  };
  const move = (event) => {
    if (!origin) return;
    if ((event.buttons & 1) === 0) {
      origin = null;
      return;
    }
    if (Math.hypot(event.clientX - origin.x, event.clientY - origin.y) < threshold) return;
    origin = null;
    onStart?.(event);
  };
  const up = () => { origin = null; };
  element.addEventListener('pointerdown', down);
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
  return () => {
    element.removeEventListener('pointerdown', down);
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', up);
  };
}

export {
  IMAGE_EXTS,
  attachPointerDragSession,
  canHaveNativeThumb,
  classifyShelfBadge,
  escapeAttr,
  formatBytes,
  formatShelfItemSubText,
  isImageItem,
  shortcutLabel,
};
