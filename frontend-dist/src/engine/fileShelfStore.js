// The file shelf record: normalisation, path keys, snippets, every operation on it (pure: each answers
// a new record), the commit-op table the writer applies, the local mirror and the layout helpers.
import {
  POCKET_ANIMAL_IDS,
  deriveBatchPocketName,
  normalizePocketAnimalId,
  pickNextPocketAnimal,
} from './shelfPocketCatalog.js';

const MAX_SHELF_ITEMS = 80;
const MAX_SHELF_GROUPS = 8;
const MAX_GROUP_NAME_CHARS = 16;
const SNIPPET_CONTENT_LIMIT = 4000;
const SNIPPET_PREFIX = 'snippet://';
const SHELF_STORAGE_KEY = 'pawvella_file_shelf_v1';
const LOOSE_GROUP = '__loose__';

const SHELF_WINDOW_DEFAULT_W = 520;
const SHELF_WINDOW_DEFAULT_H = 380;
const SHELF_WINDOW_MIN_W = 272;
const SHELF_WINDOW_MAX_W = 720;
const SHELF_WINDOW_MIN_H = 280;
const SHELF_WINDOW_MAX_H = 680;
const SHELF_WINDOW_COMPACT_W = 300;
const DUAL_DROP_SHELF_MAX_NX = 0.42;
const DUAL_DROP_RECYCLE_MIN_NX = 0.58;

// ---------- small value rules ----------

function nowMs(now) {
  const n = Number(now);
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : Date.now();
}
function count(value, fallback) {
  return typeof value === 'number' && Number.isFinite(value) ? Math.max(0, Math.floor(value)) : fallback;
}
function str(value) {
  return typeof value === 'string' ? value : '';
}
function cut(text, units) {
  return text.length > units ? text.slice(0, units) : text;
}
function collapse(text) {
  return text.trim().replace(/\s+/g, ' ');
}
function codePoints(text, n) {
  return Array.from(text).slice(0, n).join('');
}

// One item per path, the path as given: file names here are case-sensitive, may hold backslashes and may
// begin or end with spaces. Only a folder's trailing slashes go.
function normalizeShelfPathKey(path) {
  if (typeof path !== 'string' || !path.trim()) return '';
  let text = path;
  while (text.length > 1 && text.endsWith('/')) text = text.slice(0, -1);
  return text;
}

function shelfPathBaseName(path) {
  let text = str(path);
  while (text.length > 1 && text.endsWith('/')) text = text.slice(0, -1);
  const slash = text.lastIndexOf('/');
  return slash >= 0 ? text.slice(slash + 1) : text;
}

function shelfExtFromName(name, isDir) {
  if (isDir) return 'dir';
  const text = str(name);
  const dot = text.lastIndexOf('.');
  if (dot <= 0 || dot === text.length - 1) return '';
  return text.slice(dot + 1, dot + 10).toLowerCase();
}

function normalizeShelfGroupName(name) {
  if (typeof name !== 'string') return '';
  return codePoints(collapse(name), MAX_GROUP_NAME_CHARS).trim();
}

// ---------- snippets ----------

function hashShelfSnippet(type, content) {
  const text = `${type}:${content}`;
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return (hash >>> 0).toString(36);
}

const CONTROL_OR_SPACE = /[\u0000-\u001f\s]/;
const LINK_SHAPE = /^https?:\/\/[^\s/$.?#].\S*$/i;

function detectShelfSnippetType(text) {
  const value = typeof text === 'string' ? text.trim() : '';
  const plain = { snippetType: 'text', url: '' };
  if (!value || value.length > 2048 || CONTROL_OR_SPACE.test(value)) return plain;
  if (!LINK_SHAPE.test(value)) return plain;
  try {
    const url = new URL(value);
    if ((url.protocol === 'http:' || url.protocol === 'https:') && url.hostname) return { snippetType: 'url', url: value };
  } catch {
    // not a link
  }
  return plain;
}

function deriveSnippetTitle(content, type, title) {
  if (typeof title === 'string' && title.trim()) return cut(collapse(title), 120);
  const text = str(content);
  if (!text) return '文本片段';
  if (type === 'url') {
    try {
      const url = new URL(text);
      let path = url.pathname === '/' ? '' : url.pathname.replace(/\/+$/, '');
      const label = cut(url.hostname.replace(/^www\./i, '') + path, 96);
      if (label) return label;
    } catch {
      // fall through to the content
    }
    return cut(text, 96);
  }
  const line = text.split(/\r?\n/).find((l) => l.trim()) ?? text;
  return cut(collapse(line), 96);
}

function isShelfSnippet(item) {
  return !!item && typeof item === 'object' && (item.kind === 'snippet' || str(item.path).startsWith(SNIPPET_PREFIX));
}

// ---------- records ----------

function createDefaultFileShelfState(now = Date.now()) {
  const n = Number(now);
  return {
    version: 1,
    revision: 0,
    updatedAt: Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0,
    autoClearOnDrop: true,
    layoutMode: 'drawer',
    clotheslinePinned: false,
    viewMode: 'list',
    previewOpen: true,
    activeGroupId: '',
    windowWidth: SHELF_WINDOW_DEFAULT_W,
    windowHeight: SHELF_WINDOW_DEFAULT_H,
    groups: [],
    items: [],
  };
}

function sanitizeShelfGroup(raw, now = Date.now(), index = 0) {
  if (!raw || typeof raw !== 'object') return null;
  const id = cut(str(raw.id).trim(), 48);
  const name = normalizeShelfGroupName(raw.name);
  if (!id || !name) return null;
  const animal = POCKET_ANIMAL_IDS.includes(str(raw.animal).trim().toLowerCase())
    ? str(raw.animal).trim().toLowerCase()
    : POCKET_ANIMAL_IDS[index % POCKET_ANIMAL_IDS.length];
  return { id, name, animal, createdAt: count(raw.createdAt, nowMs(now)) };
}

function groupIdOf(raw, known) {
  const id = cut(str(raw).trim(), 48);
  return known && !known.has(id) ? '' : id;
}

function sanitizeSnippet(raw, defaultAddedAt, known) {
  const content = cut(str(raw.content).trim(), SNIPPET_CONTENT_LIMIT);
  if (!content) return null;
  const { snippetType, url } = detectShelfSnippetType(content);
  const hash = hashShelfSnippet(snippetType, content);
  const givenPath = str(raw.path).trim();
  const path = givenPath.startsWith(SNIPPET_PREFIX) ? cut(givenPath, 96) : SNIPPET_PREFIX + hash;
  const addedAt = count(raw.addedAt, defaultAddedAt);
  return {
    id: cut(str(raw.id).trim(), 80) || `snp_${hash}`,
    kind: 'snippet',
    snippetType,
    path,
    name: deriveSnippetTitle(content, snippetType, str(raw.name).trim() ? raw.name : raw.title),
    ext: snippetType === 'url' ? 'url' : 'txt',
    content,
    url,
    isDir: false,
    sizeBytes: content.length,
    modifiedMs: addedAt,
    addedAt,
    pinned: !!raw.pinned,
    missing: false,
    groupId: groupIdOf(raw.groupId, known),
  };
}

function sanitizeShelfItem(raw, defaultAddedAt = Date.now(), known = null) {
  if (!raw || typeof raw !== 'object') return null;
  if (isShelfSnippet(raw) || str(raw.path).trim().startsWith(SNIPPET_PREFIX)) return sanitizeSnippet(raw, defaultAddedAt, known);
  const path = str(raw.path);
  if (!path.trim()) return null;
  const isDir = !!raw.isDir;
  const addedAt = count(raw.addedAt, defaultAddedAt);
  const name = cut(str(raw.name).trim() || shelfPathBaseName(path), 180);
  const ext = str(raw.ext).trim() ? cut(str(raw.ext).trim(), 12).toLowerCase() : shelfExtFromName(name, isDir);
  const key = normalizeShelfPathKey(path);
  return {
    id: cut(str(raw.id).trim(), 80) || `sh_${key.slice(-32)}_${addedAt}`,
    kind: 'file',
    path,
    name,
    ext,
    isDir,
    sizeBytes: count(raw.sizeBytes, 0),
    modifiedMs: count(raw.modifiedMs, 0),
    addedAt,
    pinned: !!raw.pinned,
    missing: !!raw.missing,
    groupId: groupIdOf(raw.groupId, known),
  };
}

function sanitizeFileShelfState(raw, now = Date.now()) {
  const state = createDefaultFileShelfState(now);
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return state;
  state.revision = count(raw.revision, 0);
  state.updatedAt = count(raw.updatedAt, state.updatedAt);
  state.autoClearOnDrop = typeof raw.autoClearOnDrop === 'boolean' ? raw.autoClearOnDrop : true;
  state.layoutMode = raw.layoutMode === 'clothesline' ? 'clothesline' : 'drawer';
  state.clotheslinePinned = !!raw.clotheslinePinned;
  state.viewMode = raw.viewMode === 'grid' ? 'grid' : 'list';
  state.previewOpen = typeof raw.previewOpen === 'boolean' ? raw.previewOpen : true;
  const bounds = clampShelfWindowBounds(raw.windowWidth, raw.windowHeight);
  state.windowWidth = bounds.width;
  state.windowHeight = bounds.height;
  const defaultTime = state.updatedAt || nowMs(now);
  const ids = new Set();
  const names = new Set();
  if (Array.isArray(raw.groups)) {
    for (const rawGroup of raw.groups) {
      if (state.groups.length >= MAX_SHELF_GROUPS) break;
      const group = sanitizeShelfGroup(rawGroup, defaultTime, state.groups.length);
      if (!group || ids.has(group.id) || names.has(group.name.toLowerCase())) continue;
      ids.add(group.id);
      names.add(group.name.toLowerCase());
      state.groups.push(group);
    }
  }
  const active = str(raw.activeGroupId).trim();
  state.activeGroupId = ids.has(active) ? active : '';
  const keys = new Set();
  if (Array.isArray(raw.items)) {
    for (const rawItem of raw.items) {
      if (state.items.length >= MAX_SHELF_ITEMS) break;
      const item = sanitizeShelfItem(rawItem, defaultTime, ids);
      const key = item ? normalizeShelfPathKey(item.path) : '';
      if (!key || keys.has(key)) continue;
      keys.add(key);
      state.items.push(item);
    }
  }
  return state;
}

function bumpShelfRevision(state, patch, now) {
  return { ...state, ...patch, version: 1, revision: state.revision + 1, updatedAt: nowMs(now) };
}
function unchanged(state, extra = {}) {
  return { state, changed: false, ...extra };
}
function changedTo(state, patch, now, extra = {}) {
  return { state: bumpShelfRevision(state, patch, now), changed: true, ...extra };
}
function groupIds(state) {
  return new Set(state.groups.map((g) => g.id));
}
function keySet(paths) {
  return new Set((Array.isArray(paths) ? paths : [paths]).map(normalizeShelfPathKey).filter(Boolean));
}

// ---------- adding ----------

function fitShelfItemsToCapacity(batch, capacity, existingByKey) {
  if (batch.length <= capacity) return batch;
  const pinnedOld = [];
  const pinnedNew = [];
  const unpinned = [];
  for (const item of batch) {
    if (!item.pinned) unpinned.push(item);
    else if (existingByKey.has(normalizeShelfPathKey(item.path))) pinnedOld.push(item);
    else pinnedNew.push(item);
  }
  const pinnedCount = pinnedOld.length + pinnedNew.length;
  if (pinnedCount <= capacity) {
    const pinnedKeys = new Set([...pinnedOld, ...pinnedNew]);
    const out = batch.filter((item) => pinnedKeys.has(item));
    for (const item of unpinned) {
      if (out.length >= capacity) break;
      out.push(item);
    }
    return out;
  }
  return [...pinnedOld, ...pinnedNew].slice(0, capacity);
}

// The incoming items normalised and merged with the existing ones of the same key.
function prepareBatch(state, items, now, targetGroup) {
  const known = groupIds(state);
  const existing = new Map(state.items.map((item) => [normalizeShelfPathKey(item.path), item]));
  const seen = new Set();
  const batch = [];
  let additions = 0;
  let updates = 0;
  items.forEach((raw, index) => {
    const item = sanitizeShelfItem(raw, nowMs(now) + index, known);
    const key = item ? normalizeShelfPathKey(item.path) : '';
    if (!key || seen.has(key)) return;
    seen.add(key);
    const old = existing.get(key);
    const groupId = targetGroup || item.groupId || (old ? old.groupId : '') || '';
    if (old) {
      updates += 1;
      batch.push({
        ...old,
        path: item.path,
        name: item.name || old.name,
        ext: item.ext || old.ext,
        isDir: item.isDir,
        sizeBytes: item.sizeBytes || old.sizeBytes || 0,
        modifiedMs: item.modifiedMs || old.modifiedMs || 0,
        ...(item.kind === 'snippet' ? { content: item.content, url: item.url, snippetType: item.snippetType } : {}),
        missing: false,
        groupId,
        addedAt: Math.max(old.addedAt, item.addedAt),
      });
    } else {
      additions += 1;
      batch.push({ ...item, missing: false, groupId });
    }
  });
  return { batch, existing, additions, updates };
}

function addShelfItems(input, items, now = Date.now(), { groupId = '', insertIndex = 0 } = {}) {
  const state = sanitizeFileShelfState(input, now);
  const base = { addedCount: 0, updatedCount: 0 };
  if (!Array.isArray(items) || items.length === 0) return unchanged(state, base);
  const target = groupIds(state).has(groupId) ? groupId : '';
  const { batch, existing } = prepareBatch(state, items, now, target);
  if (batch.length === 0) return unchanged(state, base);
  const batchKeys = new Set(batch.map((item) => normalizeShelfPathKey(item.path)));
  const remaining = state.items.filter((item) => !batchKeys.has(normalizeShelfPathKey(item.path)));
  const capacity = MAX_SHELF_ITEMS - remaining.filter((item) => item.pinned).length;
  if (capacity <= 0) {
    return unchanged(state, { ...base, evictedCount: 0, droppedCount: batch.length, reason: 'full_pinned' });
  }
  const kept = fitShelfItemsToCapacity(batch, capacity, existing);
  const droppedCount = batch.length - kept.length;
  const updatedCount = kept.filter((item) => existing.has(normalizeShelfPathKey(item.path))).length;
  const addedCount = kept.length - updatedCount;
  const insertAt = Number.isFinite(Number(insertIndex)) && insertIndex !== null
    ? Math.min(Math.max(0, Math.floor(Number(insertIndex))), remaining.length)
    : 0;
  let excess = remaining.length + kept.length - MAX_SHELF_ITEMS;
  const evicted = new Set();
  let evictedBefore = 0;
  for (let i = remaining.length - 1; i >= 0 && excess > 0; i -= 1) {
    if (remaining[i].pinned) continue;
    evicted.add(i);
    if (i < insertAt) evictedBefore += 1;
    excess -= 1;
  }
  const list = remaining.filter((_, i) => !evicted.has(i));
  const at = Math.min(Math.max(0, insertAt - evictedBefore), list.length);
  list.splice(at, 0, ...kept);
  const reason = droppedCount === 0 ? 'ok' : addedCount === 0 ? 'full_pinned' : 'partial_full_pinned';
  return changedTo(state, { items: list.slice(0, MAX_SHELF_ITEMS) }, now, {
    addedCount, updatedCount, evictedCount: evicted.size, droppedCount, reason,
  });
}

function addShelfSnippet(input, snippet, now = Date.now(), { groupId = '', insertIndex = 0 } = {}) {
  const raw = typeof snippet === 'string' ? { content: snippet } : snippet;
  const state = sanitizeFileShelfState(input, now);
  if (!raw || typeof raw !== 'object' || typeof raw.content !== 'string' || !raw.content.trim()) {
    return unchanged(state, { item: null, added: false, addedCount: 0, updatedCount: 0, evictedCount: 0,
      droppedCount: 0, reason: 'empty' });
  }
  const content = cut(raw.content.trim(), SNIPPET_CONTENT_LIMIT);
  const { snippetType } = detectShelfSnippetType(content);
  const path = SNIPPET_PREFIX + hashShelfSnippet(snippetType, content);
  const title = str(raw.title).trim() ? raw.title : raw.name;
  const result = addShelfItems(state, [{
    kind: 'snippet', path, content, title, name: title, addedAt: nowMs(now), groupId: groupId || str(raw.groupId),
  }], now, { groupId: groupId || str(raw.groupId), insertIndex });
  const key = normalizeShelfPathKey(path);
  const item = result.state.items.find((i) => normalizeShelfPathKey(i.path) === key) ?? null;
  return { ...result, item, added: (result.addedCount ?? 0) > 0 };
}

// ---------- removing, pinning, reconciling ----------

function removeWhere(input, now, predicate) {
  const state = sanitizeFileShelfState(input, now);
  const items = state.items.filter((item) => !predicate(item));
  const removedCount = state.items.length - items.length;
  return removedCount ? changedTo(state, { items }, now, { removedCount }) : unchanged(state, { removedCount: 0 });
}

function removeShelfItems(input, paths, { respectPinned = false, now = Date.now() } = {}) {
  const keys = keySet(paths);
  return removeWhere(input, now, (item) => keys.has(normalizeShelfPathKey(item.path)) && !(respectPinned && item.pinned));
}

function clearUnpinnedShelfItems(input, now = Date.now(), { groupId = '' } = {}) {
  return removeWhere(input, now, (item) => !item.pinned && (!groupId || item.groupId === groupId));
}

function removeMissingShelfItems(input, now = Date.now(), { groupId = '' } = {}) {
  return removeWhere(input, now, (item) => !isShelfSnippet(item) && item.missing && (!groupId || item.groupId === groupId));
}

function togglePinShelfItem(input, path, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  const key = normalizeShelfPathKey(path);
  const index = key ? state.items.findIndex((item) => normalizeShelfPathKey(item.path) === key) : -1;
  if (index < 0) return unchanged(state, { pinned: false });
  const items = state.items.slice();
  items[index] = { ...items[index], pinned: !items[index].pinned };
  return changedTo(state, { items }, now, { pinned: items[index].pinned });
}

function pruneMissingShelfPaths(input, infos, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  if (!Array.isArray(infos) || state.items.length === 0) return unchanged(state, { prunedCount: 0 });
  const byKey = new Map();
  for (const info of infos) if (info && typeof info.path === 'string') byKey.set(normalizeShelfPathKey(info.path), info);
  let prunedCount = 0;
  let differs = false;
  const items = [];
  for (const item of state.items) {
    const info = isShelfSnippet(item) ? null : byKey.get(normalizeShelfPathKey(item.path));
    if (!info) {
      items.push(item);
    } else if (info.exists) {
      const sizeBytes = count(info.sizeBytes, item.sizeBytes);
      const isDir = typeof info.isDir === 'boolean' ? info.isDir : item.isDir;
      const modifiedMs = count(info.modifiedMs, item.modifiedMs || 0);
      if (item.missing || sizeBytes !== item.sizeBytes || isDir !== item.isDir || modifiedMs !== item.modifiedMs) {
        differs = true;
        items.push({ ...item, sizeBytes, isDir, modifiedMs, missing: false });
      } else {
        items.push(item);
      }
    } else if (item.pinned) {
      if (!item.missing) differs = true;
      items.push({ ...item, missing: true });
    } else {
      differs = true;
      prunedCount += 1;
    }
  }
  return differs ? changedTo(state, { items }, now, { prunedCount }) : unchanged(state, { prunedCount: 0 });
}

// ---------- order and groups ----------

function reorderShelfItem(input, path, toIndex, now = Date.now(), { groupId = '' } = {}) {
  const state = sanitizeFileShelfState(input, now);
  const key = normalizeShelfPathKey(path);
  if (!key || state.items.length < 2) return unchanged(state);
  const scope = [];
  state.items.forEach((item, i) => { if (!groupId || item.groupId === groupId) scope.push(i); });
  const from = scope.findIndex((i) => normalizeShelfPathKey(state.items[i].path) === key);
  if (from < 0 || scope.length < 2) return unchanged(state);
  const target = Number.isFinite(Number(toIndex)) && toIndex !== null
    ? Math.min(Math.max(0, Math.floor(Number(toIndex))), scope.length - 1) : from;
  if (target === from) return unchanged(state);
  const scoped = scope.map((i) => state.items[i]);
  const [moved] = scoped.splice(from, 1);
  scoped.splice(target, 0, moved);
  const items = state.items.slice();
  scope.forEach((pos, k) => { items[pos] = scoped[k]; });
  return changedTo(state, { items }, now);
}

function moveShelfItemsToGroup(input, paths, groupId, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  const keys = keySet(paths);
  if (keys.size === 0) return unchanged(state, { movedCount: 0 });
  const target = groupIds(state).has(groupId) ? groupId : '';
  let movedCount = 0;
  const items = state.items.map((item) => {
    if (!keys.has(normalizeShelfPathKey(item.path)) || item.groupId === target) return item;
    movedCount += 1;
    return { ...item, groupId: target };
  });
  return movedCount ? changedTo(state, { items }, now, { movedCount }) : unchanged(state, { movedCount: 0 });
}

function assignShelfItemGroup(input, path, groupId, now = Date.now()) {
  const { movedCount, ...result } = moveShelfItemsToGroup(input, [path], groupId, now);
  return result;
}

function createShelfGroup(input, name, now = Date.now(), { animal, preferredSpecies, activate = true } = {}) {
  const state = sanitizeFileShelfState(input, now);
  const clean = normalizeShelfGroupName(name);
  if (!clean) return unchanged(state, { reason: 'empty', group: null });
  if (state.groups.length >= MAX_SHELF_GROUPS) return unchanged(state, { reason: 'limit', group: null });
  const same = state.groups.find((g) => g.name.toLowerCase() === clean.toLowerCase());
  if (same) return unchanged(state, { reason: 'duplicate', group: same });
  const t = nowMs(now);
  const taken = groupIds(state);
  let n = state.groups.length + 1;
  while (taken.has(`grp_${t.toString(36)}_${n}`)) n += 1;
  const known = str(animal).trim().toLowerCase();
  const group = {
    id: `grp_${t.toString(36)}_${n}`,
    name: clean,
    animal: POCKET_ANIMAL_IDS.includes(known) ? known : pickNextPocketAnimal(state.groups, preferredSpecies),
    createdAt: t,
  };
  const patch = { groups: [...state.groups, group] };
  if (activate !== false) patch.activeGroupId = group.id;
  return changedTo(state, patch, now, { reason: 'ok', group });
}

function renameShelfGroup(input, groupId, name, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  const clean = normalizeShelfGroupName(name);
  if (!clean) return unchanged(state, { reason: 'empty' });
  const index = state.groups.findIndex((g) => g.id === groupId);
  if (index < 0) return unchanged(state, { reason: 'not_found' });
  if (state.groups[index].name === clean) return unchanged(state, { reason: 'unchanged' });
  if (state.groups.some((g, i) => i !== index && g.name.toLowerCase() === clean.toLowerCase())) {
    return unchanged(state, { reason: 'duplicate' });
  }
  const groups = state.groups.slice();
  groups[index] = { ...groups[index], name: clean };
  return changedTo(state, { groups }, now, { reason: 'ok' });
}

function setShelfGroupAnimal(input, groupId, animal, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  const id = str(animal).trim().toLowerCase();
  const index = typeof groupId === 'string' && groupId ? state.groups.findIndex((g) => g.id === groupId) : -1;
  if (index < 0 || !POCKET_ANIMAL_IDS.includes(id) || state.groups[index].animal === id) return unchanged(state);
  const groups = state.groups.slice();
  groups[index] = { ...groups[index], animal: id };
  return changedTo(state, { groups }, now);
}

function deleteShelfGroup(input, groupId, now = Date.now(), { removeItems = false } = {}) {
  const state = sanitizeFileShelfState(input, now);
  const group = state.groups.find((g) => g.id === groupId);
  if (!group) return unchanged(state, { removedCount: 0, removedSnapshot: null });
  const members = state.items.filter((item) => item.groupId === groupId);
  const removedSnapshot = { group: { ...group }, items: members.map((item) => ({ ...item })) };
  const items = removeItems
    ? state.items.filter((item) => item.groupId !== groupId)
    : state.items.map((item) => (item.groupId === groupId ? { ...item, groupId: '' } : item));
  const patch = { groups: state.groups.filter((g) => g.id !== groupId), items };
  if (state.activeGroupId === groupId) patch.activeGroupId = '';
  return changedTo(state, patch, now, { removedCount: removeItems ? members.length : 0, removedSnapshot });
}

function unpackPocketToRope(input, groupId, now = Date.now()) {
  return deleteShelfGroup(input, groupId, now, { removeItems: false });
}

function restoreShelfPocketSnapshot(input, snapshot, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  const none = { addedCount: 0, evictedCount: 0, droppedCount: 0, reason: 'unchanged' };
  if (!snapshot || typeof snapshot !== 'object' || !snapshot.group || state.groups.length >= MAX_SHELF_GROUPS) {
    return unchanged(state, none);
  }
  const group = sanitizeShelfGroup(snapshot.group, nowMs(now), state.groups.length);
  if (!group || state.groups.some((g) => g.id === group.id || g.name.toLowerCase() === group.name.toLowerCase())) {
    return unchanged(state, none);
  }
  const known = new Set([...groupIds(state), group.id]);
  const seen = new Set();
  const restored = [];
  (Array.isArray(snapshot.items) ? snapshot.items : []).forEach((raw, i) => {
    const item = sanitizeShelfItem(raw, nowMs(now) + i, known);
    const key = item ? normalizeShelfPathKey(item.path) : '';
    if (!key || seen.has(key)) return;
    seen.add(key);
    restored.push({ ...item, groupId: group.id });
  });
  let moved = 0;
  const shelf = state.items.map((item) => {
    if (!seen.has(normalizeShelfPathKey(item.path))) return item;
    moved += 1;
    return { ...item, groupId: group.id };
  });
  const onShelf = new Set(shelf.map((item) => normalizeShelfPathKey(item.path)));
  let fresh = restored.filter((item) => !onShelf.has(normalizeShelfPathKey(item.path)));
  const capacity = MAX_SHELF_ITEMS - shelf.filter((item) => item.pinned).length;
  if (fresh.length && capacity <= 0 && moved === 0) {
    return unchanged(state, { addedCount: 0, evictedCount: 0, droppedCount: fresh.length, reason: 'full_pinned' });
  }
  const wanted = fresh.length;
  if (fresh.length > capacity) fresh = [...fresh.filter((i) => i.pinned), ...fresh.filter((i) => !i.pinned)].slice(0, Math.max(0, capacity));
  let excess = shelf.length + fresh.length - MAX_SHELF_ITEMS;
  const evicted = new Set();
  for (const pass of [true, false]) {
    for (let i = shelf.length - 1; i >= 0 && excess > 0; i -= 1) {
      const item = shelf[i];
      if (item.pinned || evicted.has(i) || (pass && seen.has(normalizeShelfPathKey(item.path)))) continue;
      evicted.add(i);
      excess -= 1;
    }
  }
  const items = [...fresh, ...shelf.filter((_, i) => !evicted.has(i))].slice(0, MAX_SHELF_ITEMS);
  const droppedCount = wanted - fresh.length;
  return changedTo(state, { groups: [...state.groups, group], items }, now, {
    addedCount: fresh.length, evictedCount: evicted.size, droppedCount,
    reason: droppedCount > 0 ? 'partial_full_pinned' : 'ok',
  });
}

function packItemsIntoNewPocket(input, items, now = Date.now(),
  { preferredSpecies = 'cat', name = '', animal = '', insertIndex = 0 } = {}) {
  const state = sanitizeFileShelfState(input, now);
  const empty = { group: null, packed: false, reason: 'empty' };
  if (!Array.isArray(items) || items.length === 0) return unchanged(state, empty);
  const { batch } = prepareBatch(state, items, now, '');
  if (batch.length === 0) return unchanged(state, empty);
  const batchKeys = new Set(batch.map((item) => normalizeShelfPathKey(item.path)));
  const capacity = MAX_SHELF_ITEMS - state.items.filter((i) => i.pinned && !batchKeys.has(normalizeShelfPathKey(i.path))).length;
  if (capacity <= 0) return unchanged(state, { group: null, packed: false, reason: 'full_pinned', droppedCount: batch.length });
  const loose = (reason, extra = {}) => {
    const added = addShelfItems(state, items, now, { groupId: '', insertIndex });
    return { ...added, group: null, packed: false, reason: added.reason === 'full_pinned' ? 'full_pinned' : reason, ...extra };
  };
  if (Math.min(batch.length, capacity) < 2) {
    const added = addShelfItems(state, items, now, { groupId: '', insertIndex });
    const fallbackReason = added.reason === 'full_pinned' ? 'full_pinned'
      : (added.droppedCount ?? 0) > 0 ? 'partial_full_pinned' : 'too_few_items';
    return { ...added, group: null, packed: false, reason: added.reason === 'full_pinned' ? 'full_pinned' : 'too_few_items', fallbackReason };
  }
  if (state.groups.length >= MAX_SHELF_GROUPS) return loose('group_limit');
  const fitted = batch.slice(0, capacity);
  const derived = deriveBatchPocketName(fitted, state.groups);
  let created = createShelfGroup(state, normalizeShelfGroupName(name) || derived, now,
    { animal, preferredSpecies, activate: false });
  if (created.reason === 'duplicate') created = createShelfGroup(state, derived, now, { animal, preferredSpecies, activate: false });
  if (!created.changed) return loose(created.reason && created.reason !== 'duplicate' ? created.reason : 'group_limit');
  const added = addShelfItems(created.state, items, now, { groupId: created.group.id, insertIndex });
  if (!added.changed && added.reason === 'full_pinned') {
    return unchanged(state, { group: null, packed: false, droppedCount: added.droppedCount ?? batch.length, reason: 'full_pinned' });
  }
  return {
    ...added,
    state: { ...added.state, revision: state.revision + 1, updatedAt: nowMs(now), activeGroupId: state.activeGroupId },
    changed: true,
    group: created.group,
    packed: true,
  };
}

// ---------- setters ----------

function setField(input, key, value, now) {
  const state = sanitizeFileShelfState(input, now);
  return state[key] === value ? unchanged(state) : changedTo(state, { [key]: value }, now);
}
function setActiveShelfGroup(input, groupId, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  const id = str(groupId).trim();
  return setField(state, 'activeGroupId', groupIds(state).has(id) ? id : '', now);
}
function setShelfViewMode(input, mode, now = Date.now()) {
  return setField(input, 'viewMode', mode === 'grid' ? 'grid' : 'list', now);
}
function setShelfPreviewOpen(input, open, now = Date.now()) {
  return setField(input, 'previewOpen', !!open, now);
}
function setShelfLayoutMode(input, mode, now = Date.now()) {
  return setField(input, 'layoutMode', mode === 'clothesline' ? 'clothesline' : 'drawer', now);
}
function setShelfClotheslinePinned(input, pinned, now = Date.now()) {
  return setField(input, 'clotheslinePinned', !!pinned, now);
}
function setShelfAutoClear(input, flag, now = Date.now()) {
  return setField(input, 'autoClearOnDrop', !!flag, now);
}
function setShelfWindowBounds(input, width, height, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  const bounds = clampShelfWindowBounds(width, height);
  if (bounds.width === state.windowWidth && bounds.height === state.windowHeight) return unchanged(state);
  return changedTo(state, { windowWidth: bounds.width, windowHeight: bounds.height }, now);
}

// ---------- the commit-op table ----------

const isStr = (v) => typeof v === 'string';
const groupOrNone = (op) => (isStr(op.groupId) ? op.groupId : '');

// clang-format-like table: op name, required check, call.
const COMMIT_OPS = [
  ['remove', (o) => Array.isArray(o.paths), (s, o, now) => removeShelfItems(s, o.paths, { respectPinned: !!o.respectPinned, now })],
  ['toggle_pin', (o) => isStr(o.path), (s, o, now) => togglePinShelfItem(s, o.path, now)],
  ['clear_unpinned', () => true, (s, o, now) => clearUnpinnedShelfItems(s, now, { groupId: groupOrNone(o) })],
  ['remove_missing', () => true, (s, o, now) => removeMissingShelfItems(s, now, { groupId: groupOrNone(o) })],
  ['create_group', (o) => isStr(o.name), (s, o, now) => createShelfGroup(s, o.name, now,
    { animal: o.animal, preferredSpecies: o.preferredSpecies, activate: o.activate !== false })],
  ['set_group_animal', (o) => isStr(o.groupId), (s, o, now) => setShelfGroupAnimal(s, o.groupId, o.animal, now)],
  ['rename_group', (o) => isStr(o.groupId) && isStr(o.name), (s, o, now) => renameShelfGroup(s, o.groupId, o.name, now)],
  ['delete_group', (o) => isStr(o.groupId), (s, o, now) => deleteShelfGroup(s, o.groupId, now, { removeItems: !!o.removeItems })],
  ['unpack_pocket', (o) => isStr(o.groupId), (s, o, now) => unpackPocketToRope(s, o.groupId, now)],
  ['restore_pocket_snapshot', (o) => !!o.snapshot && typeof o.snapshot === 'object',
    (s, o, now) => restoreShelfPocketSnapshot(s, o.snapshot, now)],
  ['pack_batch', (o) => Array.isArray(o.items), (s, o, now) => packItemsIntoNewPocket(s, o.items, now, {
    preferredSpecies: o.preferredSpecies ?? 'cat', name: o.name ?? '', animal: o.animal ?? '', insertIndex: o.insertIndex ?? 0 })],
  ['assign_group', (o) => isStr(o.path), (s, o, now) => assignShelfItemGroup(s, o.path, o.groupId ?? '', now)],
  ['move_items_to_group', (o) => Array.isArray(o.paths), (s, o, now) => moveShelfItemsToGroup(s, o.paths, o.groupId ?? '', now)],
  ['reorder_item', (o) => isStr(o.path), (s, o, now) => reorderShelfItem(s, o.path, o.toIndex, now, { groupId: groupOrNone(o) })],
  ['add_snippet', (o) => isStr(o.content), (s, o, now) => addShelfSnippet(s, { content: o.content, title: o.title }, now,
    { groupId: isStr(o.groupId) ? o.groupId : s.activeGroupId })],
  ['set_active_group', () => true, (s, o, now) => setActiveShelfGroup(s, o.groupId ?? '', now)],
  ['set_view_mode', () => true, (s, o, now) => setShelfViewMode(s, o.viewMode, now)],
  ['set_preview_open', () => true, (s, o, now) => setShelfPreviewOpen(s, !!o.previewOpen, now)],
  ['set_window_bounds', () => true, (s, o, now) => setShelfWindowBounds(s, o.width, o.height, now)],
  ['set_layout_mode', () => true, (s, o, now) => setShelfLayoutMode(s, o.layoutMode, now)],
  ['set_clothesline_pinned', () => true, (s, o, now) => setShelfClotheslinePinned(s, !!o.pinned, now)],
  ['add_items', (o) => Array.isArray(o.items) && o.items.length > 0, (s, o, now) => {
    let groupId = s.activeGroupId;
    if (o.targetGroupId === LOOSE_GROUP) groupId = '';
    else if (isStr(o.targetGroupId)) groupId = o.targetGroupId;
    else if (isStr(o.groupId)) groupId = o.groupId;
    return addShelfItems(s, o.items, now, { groupId, insertIndex: o.insertIndex ?? 0 });
  }],
  ['set_auto_clear', () => true, (s, o, now) => setShelfAutoClear(s, !!o.autoClearOnDrop, now)],
];

function applyShelfCommitOp(input, op, now = Date.now()) {
  const state = sanitizeFileShelfState(input, now);
  const row = op && typeof op === 'object' ? COMMIT_OPS.find(([name]) => name === op.op) : null;
  if (!row || !row[1](op)) return { state, changed: false, handled: false };
  const meta = row[2](state, op, now);
  return { state: meta.state, changed: !!meta.changed, handled: true, meta };
}

function formatShelfBatchCopyText(items) {
  if (!Array.isArray(items)) return '';
  return items
    .map((item) => (isShelfSnippet(item) ? str(item?.content).trim() : str(item?.path)))
    .filter((text) => text.trim())
    .join('\n');
}

// ---------- the local mirror ----------

function localStore() {
  try {
    return typeof localStorage !== 'undefined' ? localStorage : null;
  } catch {
    return null;
  }
}

function readLocalFileShelfFallback(now = Date.now()) {
  try {
    const text = localStore()?.getItem(SHELF_STORAGE_KEY);
    return sanitizeFileShelfState(text ? JSON.parse(text) : null, now);
  } catch {
    return createDefaultFileShelfState(now);
  }
}

function writeLocalFileShelfFallback(state) {
  try {
    localStore()?.setItem(SHELF_STORAGE_KEY, JSON.stringify(sanitizeFileShelfState(state)));
  } catch {
    // a full quota only loses the mirror
  }
}

// ---------- layout helpers ----------

function clampShelfWindowBounds(width, height) {
  const w = Number(width);
  const h = Number(height);
  return {
    width: Number.isFinite(w) ? Math.min(SHELF_WINDOW_MAX_W, Math.max(SHELF_WINDOW_MIN_W, Math.round(w))) : SHELF_WINDOW_DEFAULT_W,
    height: Number.isFinite(h) ? Math.min(SHELF_WINDOW_MAX_H, Math.max(SHELF_WINDOW_MIN_H, Math.round(h))) : SHELF_WINDOW_DEFAULT_H,
  };
}

function computeClotheslineEntries(input) {
  const state = sanitizeFileShelfState(input);
  const pockets = state.groups.map((group) => ({
    kind: 'pocket', id: group.id, group, items: state.items.filter((item) => item.groupId === group.id),
  }));
  const loose = state.items.filter((item) => !item.groupId).map((item) => ({ kind: 'item', id: item.id, item }));
  return [...pockets, ...loose];
}

function computeClotheslineRopeSlotCount(input) {
  return computeClotheslineEntries(input).length;
}

function computeClotheslineInsertIndex(nx, slotCount) {
  const n = Math.max(0, Math.floor(Number(slotCount) || 0));
  if (n === 0) return 0;
  const x = Number.isFinite(nx) ? Math.min(1, Math.max(0, nx)) : 0.5;
  return Math.min(n, Math.max(0, Math.floor(x * n + 0.5)));
}

function mapClotheslineVisualInsertIndex(input, slot) {
  const state = sanitizeFileShelfState(input);
  const s = Number.isFinite(slot) ? Math.max(0, Math.floor(slot)) : 0;
  const loosePos = Math.max(0, s - state.groups.length);
  const positions = [];
  state.items.forEach((item, i) => { if (!item.groupId) positions.push(i); });
  if (positions.length === 0) return 0;
  if (loosePos >= positions.length) return state.items.length;
  return positions[loosePos];
}

const DOCK_STEPS = [[1.45, 0], [1.1, 18], [1.02, 8]];

function computeClotheslineDockLayout(focus, slotCount) {
  const n = Math.max(0, Math.floor(Number(slotCount) || 0));
  const focused = Number.isInteger(focus) && focus >= 0 && focus < n;
  const slots = [];
  for (let i = 0; i < n; i += 1) {
    if (!focused) {
      slots.push({ scale: 1, shiftPx: 0, isFocused: false });
      continue;
    }
    const d = Math.abs(i - focus);
    const [scale, shift] = DOCK_STEPS[d] ?? [1, 3];
    slots.push({ scale, shiftPx: i < focus ? -shift : shift, isFocused: d === 0 });
  }
  return slots;
}

const ROPE_TILTS = [-2.2, 1.8, -1.5, 2.3, -1.9, 1.4, -2.1, 1.6];

function computeCatenarySlot(index, slotCount, sag = 14) {
  const s = Math.max(1, Math.floor(Number(slotCount)) || 1);
  const r = Math.min(s - 1, Math.max(0, Math.floor(Number(index)) || 0));
  const t = s === 1 ? 0.5 : (r + 0.5) / s;
  const u = Math.max(0, Number.isFinite(sag) ? sag : 14);
  const y = Math.round(4 * u * t * (1 - t) * 100) / 100;
  return { t, y, tiltDeg: ROPE_TILTS[r % ROPE_TILTS.length] };
}

function resolveDualDropZone(nx, { allowShelf = true, allowRecycle = true } = {}) {
  if (!allowShelf && !allowRecycle) return 'neutral';
  if (!allowShelf) return 'recycle';
  if (!allowRecycle) return 'shelf';
  const x = Number.isFinite(nx) ? nx : 0.5;
  if (x <= DUAL_DROP_SHELF_MAX_NX) return 'shelf';
  if (x >= DUAL_DROP_RECYCLE_MIN_NX) return 'recycle';
  return 'neutral';
}

export {
  DUAL_DROP_RECYCLE_MIN_NX,
  DUAL_DROP_SHELF_MAX_NX,
  LOOSE_GROUP,
  MAX_GROUP_NAME_CHARS,
  MAX_SHELF_GROUPS,
  MAX_SHELF_ITEMS,
  SHELF_STORAGE_KEY,
  SHELF_WINDOW_COMPACT_W,
  SHELF_WINDOW_DEFAULT_H,
  SHELF_WINDOW_DEFAULT_W,
  SHELF_WINDOW_MAX_H,
  SHELF_WINDOW_MAX_W,
  SHELF_WINDOW_MIN_W,
  SNIPPET_PREFIX,
  addShelfItems,
  addShelfSnippet,
  applyShelfCommitOp,
  assignShelfItemGroup,
  clampShelfWindowBounds,
  clearUnpinnedShelfItems,
  computeCatenarySlot,
  computeClotheslineDockLayout,
  computeClotheslineEntries,
  computeClotheslineInsertIndex,
  computeClotheslineRopeSlotCount,
  createDefaultFileShelfState,
  createShelfGroup,
  deleteShelfGroup,
  deriveSnippetTitle,
  detectShelfSnippetType,
  formatShelfBatchCopyText,
  hashShelfSnippet,
  isShelfSnippet,
  mapClotheslineVisualInsertIndex,
  moveShelfItemsToGroup,
  normalizePocketAnimalId,
  normalizeShelfGroupName,
  normalizeShelfPathKey,
  packItemsIntoNewPocket,
  pruneMissingShelfPaths,
  readLocalFileShelfFallback,
  removeMissingShelfItems,
  removeShelfItems,
  renameShelfGroup,
  reorderShelfItem,
  resolveDualDropZone,
  restoreShelfPocketSnapshot,
  sanitizeFileShelfState,
  sanitizeShelfGroup,
  sanitizeShelfItem,
  setActiveShelfGroup,
  setShelfAutoClear,
  setShelfClotheslinePinned,
  setShelfGroupAnimal,
  setShelfLayoutMode,
  setShelfPreviewOpen,
  setShelfViewMode,
  setShelfWindowBounds,
  shelfExtFromName,
  shelfPathBaseName,
  togglePinShelfItem,
  unpackPocketToRope,
  writeLocalFileShelfFallback,
};
