// What a batch of dragged files is: its kinds, size label, prop, and whether eating it needs a question.
import { ownValue } from './storeUtils.js?v=1';

const MIB = 1024 * 1024;
const RECYCLE_CONFIRM_THRESHOLDS = Object.freeze({ minBatchCount: 5, minTotalBytes: 100 * MIB });
const RECYCLE_CONFIRM_TIMEOUT_MS = 10000;
const RECYCLE_SUCCESS_TOAST_MS = 4500;
const DEFAULT_BLOCK_REASON = '系统关键目录或受保护路径';
const FALLBACK_NAME = '文件';

const RECYCLE_KIND_TAG_COLORS = Object.freeze({
  image: '#e86f68', video: '#7a72e8', audio: '#47b89c', archive: '#b07b4f',
  code: '#3a7ca5', doc: '#eb8c34', folder: '#e09145', other: '#78716c',
});

// First matching set wins, in this order.
const KIND_EXTENSIONS = [
  ['image', 'png jpg jpeg webp gif bmp svg heic avif ico psd raw tif tiff'],
  ['video', 'mp4 mov mkv avi webm flv m4v wmv'],
  ['audio', 'mp3 wav flac aac ogg m4a wma aiff'],
  ['archive', 'zip rar 7z tar gz bz2 xz dmg iso pkg'],
  ['code', 'js mjs cjs ts tsx jsx rs py go java c cpp h hpp html css scss json toml yaml yml xml sql sh md swift kt'],
  ['doc', 'pdf doc docx xls xlsx ppt pptx txt rtf csv pages numbers key'],
].map(([kind, list]) => [kind, new Set(list.split(' '))]);

const CONSUME_COPY = Object.freeze({
  image: ['咔嚓嚼碎，画面好脆', '这张图味道不错', '一口吃掉多余截图'],
  video: ['好长一条，终于咽下去了', '大部头视频消化完成', '嗝——大片挺顶饱'],
  audio: ['连音符一起吞掉啦', '收走一段旧旋律'],
  archive: ['硬邦邦啃不动但吞了', '整个压缩包一口闷', '打包好的零食最方便'],
  code: ['帮你吃掉一份旧代码', 'Bug 味儿有点脆', '清理掉一堆陈年脚本'],
  doc: ['揉成纸团处理完毕', '草稿纸清得干干净净', '纸张口感很酥脆'],
  folder: ['满满一大箱搬走啦', '整盒打包清干净了', '好大一箱，总算塞下了'],
  other: ['桌面清爽了一点点', '一口炫完，干净利落', '已安全收进废纸篓'],
  enhanced: ['嗝——这顿好撑！', '狂炫一大堆，桌面瞬间清爽', '吃得好饱，全都收进废纸篓啦'],
});

// The last path component without trailing separators.
function lastPathComponent(text) {
  const trimmed = String(text ?? '').trim().replace(/[\\/]+$/, '');
  const parts = trimmed.split(/[\\/]/);
  return parts[parts.length - 1] || '';
}

function extractFileExtension(text) {
  const name = lastPathComponent(text);
  const dot = name.lastIndexOf('.');
  if (dot <= 0 || dot === name.length - 1) return '';
  return name.slice(dot + 1).toLowerCase();
}

function itemExtension(item) {
  if (typeof item.ext === 'string' && item.ext.trim() !== '') return item.ext.trim().toLowerCase().replace(/^\./, '');
  return extractFileExtension(item.name || item.path || '');
}

function classifySingleItemKind(item) {
  if (!item || typeof item !== 'object') return 'other';
  if (item.isDir) return 'folder';
  const ext = itemExtension(item);
  if (!ext) return 'other';
  for (const [kind, set] of KIND_EXTENSIONS) if (set.has(ext)) return kind;
  return 'other';
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

function formatRecycleBytes(n, estimated = false) {
  if (typeof n !== 'number' || !Number.isFinite(n) || n <= 0) return estimated ? '估算中' : '0 B';
  let value = n;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  let text;
  if (unit === 0) text = `${Math.round(value)} B`;
  else text = `${value >= 100 ? Math.round(value) : value.toFixed(1)} ${UNITS[unit]}`;
  return estimated ? `约 ${text}` : text;
}

function resolveRecyclePropVariant(summary) {
  const s = summary || {};
  if (s.hasDir || s.primaryKind === 'folder') return 'box';
  if (s.count >= 2) return 'stack';
  if (s.primaryKind === 'archive' || s.primaryKind === 'code' || s.primaryKind === 'video') return s.primaryKind;
  if (s.primaryKind === 'image' || s.primaryKind === 'audio') return 'media';
  return 'paper';
}

// The kind with most items; ties go to the kind seen first.
function mostCommonKind(items) {
  const counts = new Map();
  for (const item of items) {
    const kind = classifySingleItemKind(item);
    counts.set(kind, (counts.get(kind) || 0) + 1);
  }
  let best = 'other';
  let bestCount = 0;
  for (const [kind, count] of counts) {
    if (count > bestCount) {
      best = kind;
      bestCount = count;
    }
  }
  return best;
}

function primaryNameOf(first) {
  if (!first) return FALLBACK_NAME;
  const source = (typeof first.name === 'string' && first.name.trim()) ? first.name
    : (typeof first.path === 'string' && first.path.trim()) ? first.path : FALLBACK_NAME;
  return lastPathComponent(source) || FALLBACK_NAME;
}

function summarizeRecycleItems(items, options = {}) {
  const list = Array.isArray(items) ? items.filter((i) => i && typeof i === 'object') : [];
  const o = options || {};
  let totalBytes = 0;
  for (const item of list) if (typeof item.sizeBytes === 'number' && item.sizeBytes > 0) totalBytes += item.sizeBytes;
  if (typeof o.totalBytes === 'number' && Number.isFinite(o.totalBytes) && o.totalBytes > totalBytes) totalBytes = o.totalBytes;
  const sizeEstimated = Boolean(o.sizeEstimated) || list.some((i) => Boolean(i.sizeEstimated));
  const hasDir = Boolean(o.hasDir) || list.some((i) => Boolean(i.isDir));
  const blocked = Boolean(o.blocked);
  const primaryKind = hasDir ? 'folder' : mostCommonKind(list);
  const count = list.length;
  const needsConfirm = !blocked && (hasDir || count >= RECYCLE_CONFIRM_THRESHOLDS.minBatchCount
    || totalBytes >= RECYCLE_CONFIRM_THRESHOLDS.minTotalBytes);
  const summary = {
    count, totalBytes, sizeEstimated, sizeLabel: formatRecycleBytes(totalBytes, sizeEstimated), hasDir, primaryKind,
    primaryName: primaryNameOf(list[0]), propVariant: 'paper', tagColor: RECYCLE_KIND_TAG_COLORS[primaryKind],
    blocked,
    blockReason: (typeof o.blockReason === 'string' && o.blockReason) ? o.blockReason : (blocked ? DEFAULT_BLOCK_REASON : ''),
    needsConfirm, isEnhanced: needsConfirm,
  };
  summary.propVariant = resolveRecyclePropVariant(summary);
  return summary;
}

function pickPlayfulConsumeCopy(summary, index) {
  const s = summary || {};
  const list = s.isEnhanced ? CONSUME_COPY.enhanced : (ownValue(CONSUME_COPY, s.primaryKind) || CONSUME_COPY.other);
  const n = Number(index);
  const i = Number.isFinite(n) ? Math.abs(Math.floor(n)) % list.length : 0;
  return list[i];
}

export {
  RECYCLE_CONFIRM_THRESHOLDS, RECYCLE_CONFIRM_TIMEOUT_MS, RECYCLE_SUCCESS_TOAST_MS, RECYCLE_KIND_TAG_COLORS,
  lastPathComponent, extractFileExtension, classifySingleItemKind, formatRecycleBytes, resolveRecyclePropVariant,
  summarizeRecycleItems, pickPlayfulConsumeCopy,
};
