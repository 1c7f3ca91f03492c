// Thumbnails and previews of shelf items, shared by the drawer, the clothesline and the pockets:
// at most 3 thumbnail calls at once, each key asked once, answers cached (120 thumbnails, 61 previews).
import { isShelfSnippet, normalizeShelfPathKey } from '../engine/fileShelfStore.js';

const THUMB_PARALLEL = 3;
const THUMB_CACHE_LIMIT = 120;
const PREVIEW_CACHE_LIMIT = 60;

function createThumbLoader(invoke, { parallel = THUMB_PARALLEL, limit = THUMB_CACHE_LIMIT } = {}) {
  const cache = new Map(); // "px:key" -> data URL or null
  const waiting = new Map(); // "px:key" -> Set of boxes
  const queue = [];
  let inFlight = 0;

  // A cached answer goes on a box at once, even one not yet placed; a late one only on boxes still shown.
  function show(box, url, { placedOnly = false } = {}) {
    if (!url || (placedOnly && !box.isConnected)) return;
    const img = box.ownerDocument.createElement('img');
    img.className = 'shelf-thumb-img';
    img.src = url;
    img.alt = '';
    img.draggable = false;
    box.querySelector('.shelf-thumb-img')?.remove();
    box.append(img);
    box.classList.add('has-thumb');
  }

  function store(key, url) {
    cache.delete(key);
    if (cache.size >= limit) cache.delete(cache.keys().next().value);
    cache.set(key, url);
  }

  function pump() {
    while (inFlight < parallel && queue.length) {
      const { key, path, px } = queue.shift();
      inFlight += 1;
      Promise.resolve()
        .then(() => invoke('get_shelf_thumbnail', { path, maxPx: px }))
        .catch(() => null)
        .then((answer) => {
          const url = typeof answer === 'string' && answer.startsWith('data:image/') ? answer : null;
          store(key, url);
          const boxes = waiting.get(key) ?? new Set();
          waiting.delete(key);
          for (const box of boxes) show(box, url, { placedOnly: true });
        })
        .finally(() => {
          inFlight -= 1;
          pump();
        });
    }
  }

  function requestThumbForBox(box, path, px) {
    if (!box || typeof path !== 'string' || !path) return;
    const key = `${px}:${normalizeShelfPathKey(path)}`;
    if (cache.has(key)) {
      show(box, cache.get(key));
      return;
    }
    const boxes = waiting.get(key);
    if (boxes) {
      boxes.add(box);
      return;
    }
    waiting.set(key, new Set([box]));
    queue.push({ key, path, px });
    pump();
  }

  return { requestThumbForBox, clear: () => cache.clear(), size: () => cache.size };
}

function snippetPreview(item) {
  const content = String(item.content ?? '');
  return {
    kind: 'snippet', snippetType: item.snippetType === 'url' ? 'url' : 'text', path: item.path, name: item.name, content,
    url: item.snippetType === 'url' ? (item.url || content.trim()) : '', sizeBytes: content.length, modifiedMs: item.addedAt ?? 0,
  };
}

function failedPreview(item) {
  return {
    kind: item.missing ? 'missing' : 'binary', path: item.path, name: item.name, ext: item.ext ?? '', isDir: !!item.isDir,
    sizeBytes: item.sizeBytes ?? 0, modifiedMs: item.modifiedMs ?? 0, dataUrl: null, dirPreviewEntries: [],
  };
}

function createPreviewCache(invoke, { limit = PREVIEW_CACHE_LIMIT } = {}) {
  const cache = new Map();

  function getCached(item) {
    if (!item) return null;
    if (isShelfSnippet(item)) return snippetPreview(item);
    return cache.get(normalizeShelfPathKey(item.path)) ?? null;
  }

  async function loadItemPreview(item) {
    const cached = getCached(item);
    if (cached) return cached;
    let answer;
    try {
      answer = await invoke('preview_shelf_item', { path: item.path });
    } catch {
      answer = null;
    }
    if (!answer || typeof answer !== 'object') return failedPreview(item);
    if (cache.size > limit) cache.delete(cache.keys().next().value);
    cache.set(normalizeShelfPathKey(item.path), answer);
    return answer;
  }

  return { getCached, loadItemPreview, clear: () => cache.clear(), size: () => cache.size };
}

export { createPreviewCache, createThumbLoader, failedPreview, snippetPreview };
