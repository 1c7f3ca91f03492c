// What the shelf's views share: file-kind badges, row sub-texts, byte sizes, key labels and the
// pointer drag tracker. Every text reaches the page as text.
import { isShelfSnippet } from '../engine/fileShelfStore.js';
import { formatRecycleBytes } from '../engine/recycleSummary.js?v=1';
import { getPocketAnimalMeta } from '../engine/shelfPocketCatalog.js';
import { h } from './domBuild.js?v=1';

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

// Inline icons in the current text colour (16-unit square; wire* on 24 units). Fixed markup only.
const icon16 = (body) => `<svg viewBox="0 0 16 16" width="14" height="14" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${body}</svg>`;
const icon24 = (body) => `<svg viewBox="0 0 24 24" width="26" height="26" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${body}</svg>`;
const SHELF_SVG = Object.freeze({
  pin: icon16('<path d="M6 2h4l-1 4 3 3H4l3-3z"/><path d="M8 9v5"/>'),
  tag: icon16('<path d="M2 8V2h6l6 6-6 6z"/><circle cx="5" cy="5" r="1"/>'),
  folder: icon16('<path d="M2 4h4l1.5 1.5H14V13H2z"/>'),
  chevron: icon16('<path d="M6 3l5 5-5 5"/>'),
  trash: icon16('<path d="M3 4h10M6 4V2.5h4V4M4.5 4l.7 9.5h5.6l.7-9.5"/>'),
  remove: icon16('<path d="M4 4l8 8M12 4l-8 8"/>'),
  promote: icon16('<path d="M8 13V3M4 7l4-4 4 4"/>'),
  copy: icon16('<rect x="5" y="5" width="8" height="9" rx="1.5"/><path d="M3 11V3.5A1.5 1.5 0 0 1 4.5 2H10"/>'),
  grip: icon16('<circle cx="6" cy="4" r=".8"/><circle cx="10" cy="4" r=".8"/><circle cx="6" cy="8" r=".8"/><circle cx="10" cy="8" r=".8"/><circle cx="6" cy="12" r=".8"/><circle cx="10" cy="12" r=".8"/>'),
  check: icon16('<path d="M3 8.5l3 3 7-7"/>'),
  pocketPlus: icon16('<path d="M2.5 5h11v6a3 3 0 0 1-3 3h-5a3 3 0 0 1-3-3z"/><path d="M8 7v4M6 9h4"/>'),
  search: icon16('<circle cx="7" cy="7" r="4"/><path d="M10 10l3.5 3.5"/>'),
  list: icon16('<path d="M3 4h10M3 8h10M3 12h10"/>'),
  grid: icon16('<rect x="2.5" y="2.5" width="4.5" height="4.5" rx="1"/><rect x="9" y="2.5" width="4.5" height="4.5" rx="1"/><rect x="2.5" y="9" width="4.5" height="4.5" rx="1"/><rect x="9" y="9" width="4.5" height="4.5" rx="1"/>'),
  unpocket: icon16('<path d="M2 3c4 2 8 2 12 0"/><path d="M8 6v7M5.5 10.5L8 13l2.5-2.5"/>'),
  wireLink: icon24('<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>'),
  wireText: icon24('<path d="M5 6h14M5 10h14M5 14h10M5 18h7"/>'),
  wireFolder: icon24('<path d="M3 6h6l2 2h10v11H3z"/>'),
  wireDoc: icon24('<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4"/>'),
  wireCode: icon24('<path d="M9 8l-4 4 4 4M15 8l4 4-4 4"/>'),
  wireZip: icon24('<path d="M6 3h12v18H6z"/><path d="M12 3v2M12 7v2M12 11v2"/><rect x="10.5" y="14" width="3" height="3"/>'),
  wirePlus: icon24('<path d="M12 6v12M6 12h12"/>'),
  clothespin: '<svg class="cl-pin-svg" viewBox="0 0 14 30" width="14" height="30" aria-hidden="true"><rect x="1" y="0" width="5.5" height="30" rx="2" fill="#d9b27c"/><rect x="7.5" y="0" width="5.5" height="30" rx="2" fill="#c99c62"/><rect x="0" y="11" width="14" height="4" rx="1.5" fill="#9a9aa0"/></svg>',
});

function svgSpan(markup, className = 'shelf-svg') {
  const span = h('span', { class: className });
  span.innerHTML = markup;
  return span;
}

function resolvePocketAnimalMetaSafe(id) {
  const meta = getPocketAnimalMeta(id);
  if (meta) return meta;
  return { id: id || 'cat', label: '猫咪', frontSrc: '', backSrc: '', accent: '#c97a16', surfaceTint: '#f6ebd8' };
}

function createAnimalLayerIcon(id, { className = 'shelf-tab-animal' } = {}) {
  const meta = resolvePocketAnimalMetaSafe(id);
  const span = h('span', { class: className });
  span.style.setProperty('--animal-tint', meta.surfaceTint || '#f6ebd8');
  span.append(h('img', { class: 'is-back', src: meta.backSrc, alt: '', draggable: 'false' }),
    h('img', { class: 'is-front', src: meta.frontSrc, alt: '', draggable: 'false' }));
  return span;
}

function buildPocketMiniIconHtml(id) {
  const meta = resolvePocketAnimalMetaSafe(id);
  return `<span class="shelf-tab-animal" style="--animal-tint:${escapeAttr(meta.surfaceTint || '#f6ebd8')}">`
    + `<img class="is-back" src="${escapeAttr(meta.backSrc)}" alt="" draggable="false">`
    + `<img class="is-front" src="${escapeAttr(meta.frontSrc)}" alt="" draggable="false"></span>`;
}

function buildShelfItemRow({ item, badge = classifyShelfBadge(item), rowClass, thumbClass = '', metaClass = 'shelf-row-text',
  nameClass = 'shelf-row-name', subClass = 'shelf-row-sub', title, leading, trailing = [], groupChip, formatter = formatBytes, onThumbBox }) {
  const row = h('div', { class: rowClass, role: 'listitem', title: title || null });
  row.dataset.itemPath = String(item.path ?? '');
  if (leading) row.append(leading);
  const thumbBox = h('div', { class: `${thumbClass ? `${thumbClass} ` : ''}shelf-thumb-box${badge.cls ? ` ${badge.cls}` : ''}` },
    h('span', { class: 'shelf-thumb-fallback' }, badge.label));
  onThumbBox?.(thumbBox);
  const sub = h('div', { class: `${subClass}${item.missing ? ' is-missing-text' : ''}` },
    item.pinned ? h('span', { class: 'shelf-pin-dot', title: '已钉住，拖出后保留' }) : null,
    formatShelfItemSubText(item, formatter),
    groupChip ? h('span', { class: 'shelf-group-chip' }, groupChip) : null);
  row.append(thumbBox, h('div', { class: metaClass }, h('div', { class: nameClass }, item.name), sub), ...trailing.filter(Boolean));
  return { row, thumbBox };
}

function iconButton(markup, title, label, onClick, extraClass = '') {
  const button = h('button', { class: `shelf-prev-icon${extraClass ? ` ${extraClass}` : ''}`, type: 'button', title, 'aria-label': label,
    onclick: (event) => { event.stopPropagation(); onClick(); } });
  button.append(svgSpan(markup));
  return button;
}

// Fills a preview stage (and its name, meta and action elements) from a preview answer.
function renderShelfPreviewStage({ stage, name, meta, actions, data, item = null, compactMeta = false, formatBytes: fmt = formatBytes,
  icons = SHELF_SVG, canRecycle = false, allowRemoveMissing = true, missingRemoveLabel = '从暂存袋移出', showUrlCopyBtn = false,
  onOpenUrl, onCopyText, onRemoveMissing, onEnterDir, onQuickLook, onUnpocket, onReveal, onRemoveItem, onRecycle }) {
  if (!stage || !data) return;
  const isSnippet = data.kind === 'snippet';
  const isUrl = isSnippet && data.snippetType === 'url';
  const isMissing = data.kind === 'missing' || !!item?.missing;
  const snippetLike = isSnippet || (item ? isShelfSnippet(item) : false);
  if (name) {
    name.textContent = data.name || item?.name || '';
    name.title = data.path || data.name || item?.path || '';
  }
  const size = data.sizeBytes ?? item?.sizeBytes ?? 0;
  if (meta) {
    const n = String(data.content ?? '').length;
    let text;
    let title;
    if (isSnippet) {
      text = isUrl ? `${compactMeta ? '链接' : '网页链接'} · ${n} 字` : `${compactMeta ? '文本' : '文本片段'} · ${n} 字`;
      title = data.url || data.name;
    } else if (data.kind === 'missing') {
      text = compactMeta ? '已失效' : fmt(size);
      title = data.path;
    } else if (data.kind === 'dir') {
      text = `${data.dirTotalCount ?? 0} 项`;
      title = data.path;
    } else {
      text = fmt(size);
      title = data.path;
    }
    meta.textContent = text;
    meta.title = compactMeta ? '' : String(title ?? '');
  }
  stage.replaceChildren();
  if (isSnippet) {
    stage.append(h('div', { class: `shelf-prev-snippet${isUrl ? ' is-url' : ''}` },
      h('span', { class: 'shelf-prev-tag' }, isUrl ? 'URL 链接' : '文本片段'), h('pre', {}, String(data.content ?? ''))));
  } else if (data.kind === 'missing') {
    stage.append(h('div', { class: 'shelf-prev-fallback' }, '原文件已移动或删除'));
  } else if (data.kind === 'text' && typeof data.textSnippet === 'string') {
    stage.append(h('pre', { class: 'shelf-prev-code' }, data.textSnippet || '（空文本文件）'));
  } else if (data.kind === 'dir') {
    const entries = Array.isArray(data.dirPreviewEntries) ? data.dirPreviewEntries : [];
    stage.append(h('div', { class: 'shelf-prev-dir' }, h('div', { class: 'shelf-prev-dir-head' }, `目录概览 · 共 ${data.dirTotalCount ?? 0} 项`),
      entries.length ? entries.slice(0, 6).map((entry) => h('div', { class: `shelf-prev-dir-row${entry.isDir ? ' is-sub' : ''}` },
        h('span', { class: 'shelf-prev-dir-name' }, entry.isDir ? `${entry.name}/` : entry.name),
        h('span', { class: 'shelf-prev-dir-size' }, entry.isDir ? '目录' : fmt(entry.sizeBytes ?? 0))))
        : h('div', { class: 'shelf-prev-dir-empty' }, '空文件夹')));
  } else if (typeof data.dataUrl === 'string' && data.dataUrl) {
    stage.append(h('img', { class: 'shelf-prev-img', src: data.dataUrl, alt: '', draggable: 'false' }));
  } else {
    const ext = String(data.ext || item?.ext || 'FILE').slice(0, 4).toUpperCase();
    stage.append(h('div', { class: 'shelf-prev-fallback' }, h('span', { class: 'shelf-prev-ext' }, ext), h('span', {}, '按空格调用系统预览')));
  }
  if (!actions) return;
  actions.replaceChildren();
  const primary = (label, onClick, title) => h('button', { class: 'shelf-prev-primary', type: 'button', title: title || null,
    onclick: (event) => { event.stopPropagation(); onClick(); } }, label);
  if (isUrl && data.url) {
    if (onOpenUrl) actions.append(primary('打开链接', () => onOpenUrl(data.url), data.url));
    if (showUrlCopyBtn && onCopyText) actions.append(iconButton(icons.copy, '复制链接', '复制链接', () => onCopyText(data.content, '已复制链接')));
  } else if (isSnippet) {
    if (onCopyText) actions.append(primary('复制内容', () => onCopyText(data.content, '已复制文本内容')));
  } else if (isMissing) {
    if (allowRemoveMissing && onRemoveMissing) actions.append(primary(missingRemoveLabel, () => onRemoveMissing()));
  } else if (data.kind === 'dir' || data.isDir) {
    if (onEnterDir) actions.append(primary('进入目录 ›', () => onEnterDir()));
  } else if (onQuickLook) {
    actions.append(primary('空格预览', () => onQuickLook(), '调用系统原生快速预览（快捷键：Space）'));
  }
  if (!isMissing && onUnpocket) actions.append(iconButton(icons.unpocket, '挂回绳上', '挂回绳上', onUnpocket));
  if (!snippetLike && !isMissing && onReveal) actions.append(iconButton(icons.folder, '在文件夹中定位', '定位', onReveal));
  if (!isMissing && onRemoveItem) actions.append(iconButton(icons.remove, '移出此口袋（不删原文件）', '移出暂存袋', onRemoveItem));
  if (canRecycle && !snippetLike && !isMissing && onRecycle) actions.append(iconButton(icons.trash, '喂给桌宠移入系统废纸篓', '回收', onRecycle, 'is-recycle'));
}

export {
  IMAGE_EXTS,
  SHELF_SVG,
  buildPocketMiniIconHtml,
  buildShelfItemRow,
  createAnimalLayerIcon,
  renderShelfPreviewStage,
  resolvePocketAnimalMetaSafe,
  svgSpan,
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
