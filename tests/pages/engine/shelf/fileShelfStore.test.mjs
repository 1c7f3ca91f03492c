// The shelf record: normalisation, adding with its capacity rules, packing, groups, reconciling,
// the commit-op table and the layout helpers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from '../../../../frontend-dist/src/engine/fileShelfStore.js';
import { deriveBatchPocketName, pickNextPocketAnimal, POCKET_ANIMAL_IDS } from '../../../../frontend-dist/src/engine/shelfPocketCatalog.js';

const NOW = 1_700_000_000_000;
const files = (n, prefix = '/f', extra = {}) => Array.from({ length: n }, (_, i) => ({ path: `${prefix}${i}.txt`, ...extra }));
const shelfOf = (items, extra = {}) => S.sanitizeFileShelfState({ revision: 3, updatedAt: NOW - 10, items, ...extra }, NOW);

test('normalising keeps the invariants and the key order', () => {
  const groups = Array.from({ length: 10 }, (_, i) => ({ id: `g${i}`, name: `G ${i}` }));
  groups.splice(1, 0, { id: 'dup', name: 'g 0' });
  const state = S.sanitizeFileShelfState({
    groups,
    activeGroupId: ' g9 ',
    items: [{ path: '/docs/b', groupId: 'g9' }, { path: '/docs/b/' }, { path: '/docs/B' }, { path: '/docs/b ' },
      { path: '  ' }, { kind: 'snippet', content: '   ' }, { kind: 'snippet', snippetType: 'url', content: 'https://a.com/x y' }],
    windowWidth: 'wide',
  }, NOW);
  assert.equal(state.groups.length, 8, 'ten groups keep eight');
  assert.ok(!state.groups.some((g) => g.id === 'dup'), 'a case-duplicate name is dropped');
  assert.equal(state.activeGroupId, '', 'a dropped group is not active');
  // A folder's trailing slash is the same path; case and a trailing space make other files.
  assert.deepEqual(state.items.map((i) => i.path), ['/docs/b', '/docs/B', '/docs/b ', state.items[3].path],
    'one key, one item; blank path and content dropped');
  assert.equal(state.items[2].name, 'b ', 'the name as the file has it');
  assert.equal(state.items[0].groupId, '', 'an item of a dropped group is loose');
  assert.equal(state.items[3].snippetType, 'text');
  assert.equal(state.items[3].url, '');
  assert.equal(state.windowWidth, 520);
  assert.deepEqual(Object.keys(state), ['version', 'revision', 'updatedAt', 'autoClearOnDrop', 'layoutMode',
    'clotheslinePinned', 'viewMode', 'previewOpen', 'activeGroupId', 'windowWidth', 'windowHeight', 'groups', 'items']);
  assert.deepEqual(Object.keys(state.items[0]), ['id', 'kind', 'path', 'name', 'ext', 'isDir', 'sizeBytes',
    'modifiedMs', 'addedAt', 'pinned', 'missing', 'groupId']);
  assert.deepEqual(Object.keys(state.items[3]), ['id', 'kind', 'snippetType', 'path', 'name', 'ext', 'content', 'url',
    'isDir', 'sizeBytes', 'modifiedMs', 'addedAt', 'pinned', 'missing', 'groupId']);
});

test('snippet detection and titles', () => {
  const cases = [
    ['one char after scheme', 'https://a', 'text'],
    ['two chars', 'https://ab', 'url'],
    ['2049 units', `https://a.com/${'x'.repeat(2035)}`, 'text'],
    ['2048 units', `https://a.com/${'x'.repeat(2034)}`, 'url'],
    ['dot first', 'https://.ab', 'text'],
    ['ftp', 'ftp://ab.com', 'text'],
  ];
  for (const [name, text, type] of cases) assert.equal(S.detectShelfSnippetType(text).snippetType, type, name);
  assert.equal(S.deriveSnippetTitle('https://www.Example.com/docs/', 'url', ''), 'example.com/docs');
  assert.equal(S.deriveSnippetTitle('\n  first   line \nsecond', 'text', ''), 'first line');
  assert.equal(S.deriveSnippetTitle('x', 'text', '  given  title '), 'given title');
  assert.equal(S.hashShelfSnippet('text', 'a'), '1fim313', 'FNV-1a of "text:a" in base 36');
  assert.equal(S.sanitizeShelfItem({ kind: 'snippet', content: 'a' }, NOW).path, 'snippet://1fim313');
});

test('the same snippet twice is one update that keeps id and pin', () => {
  const first = S.addShelfSnippet(shelfOf(files(2)), '  hello world ', NOW);
  assert.equal(first.added, true);
  const pinned = S.togglePinShelfItem(first.state, first.item.path, NOW + 1).state;
  const again = S.addShelfSnippet(pinned, 'hello world', NOW + 2, { insertIndex: 2 });
  assert.equal(again.updatedCount, 1);
  assert.equal(again.addedCount, 0);
  assert.equal(again.state.items.length, 3);
  assert.equal(again.state.items[2].id, first.item.id);
  assert.equal(again.state.items[2].pinned, true);
});

test('adding evicts, drops and refuses by the capacity rules', () => {
  const cases = [
    ['79 + 3 evicts the two nearest the end', shelfOf(files(79)), files(3, '/new'), { added: 3, evicted: 2, dropped: 0, reason: 'ok', changed: true }],
    ['80 pinned', shelfOf(files(80, '/p', { pinned: true })), files(2, '/new'), { added: 0, evicted: 0, dropped: 2, reason: 'full_pinned', changed: false }],
    ['5 into 3 places', shelfOf([...files(77, '/p', { pinned: true }), ...files(3)]), files(5, '/new'),
      { added: 3, evicted: 3, dropped: 2, reason: 'partial_full_pinned', changed: true }],
  ];
  for (const [name, state, items, want] of cases) {
    const r = S.addShelfItems(state, items, NOW);
    assert.equal(r.addedCount, want.added, name);
    assert.equal(r.evictedCount, want.evicted, name);
    assert.equal(r.droppedCount, want.dropped, name);
    assert.equal(r.reason, want.reason, name);
    assert.equal(r.changed, want.changed, name);
    assert.ok(r.state.items.length <= 80, name);
    assert.equal(r.state.revision, want.changed ? 4 : 3, name);
  }
  const evicted = S.addShelfItems(shelfOf(files(79)), files(3, '/new'), NOW).state.items.map((i) => i.path);
  assert.ok(!evicted.includes('/f78.txt') && !evicted.includes('/f77.txt') && evicted.includes('/f76.txt'));
  const ordered = S.addShelfItems(shelfOf(files(3)), files(2, '/new'), NOW, { insertIndex: 1 }).state.items.map((i) => i.path);
  assert.deepEqual(ordered, ['/f0.txt', '/new0.txt', '/new1.txt', '/f1.txt', '/f2.txt']);
});

test('packing into a new pocket', () => {
  const one = S.packItemsIntoNewPocket(shelfOf([]), files(1), NOW);
  assert.equal(one.packed, false);
  assert.equal(one.reason, 'too_few_items');
  assert.equal(one.state.items.length, 1);
  const eight = shelfOf([], { groups: POCKET_ANIMAL_IDS.map((a, i) => ({ id: `g${i}`, name: `n${i}` })) });
  const full = S.packItemsIntoNewPocket(eight, files(3), NOW);
  assert.equal(full.reason, 'group_limit');
  assert.equal(full.state.items.filter((i) => !i.groupId).length, 3);
  const packed = S.packItemsIntoNewPocket(shelfOf([], { groups: [{ id: 'a', name: 'A' }], activeGroupId: 'a' }),
    [{ path: '/x/report.final.pdf', name: 'report.final.pdf' }, { path: '/x/b' }, { path: '/x/c' }], NOW);
  assert.equal(packed.packed, true);
  assert.equal(packed.state.revision, 4, 'one step for two operations');
  assert.equal(packed.state.activeGroupId, 'a');
  assert.equal(packed.group.name, 'report等3项');
  assert.ok(packed.state.items.every((i) => i.groupId === packed.group.id));
});

test('pocket names and animals', () => {
  const items = [{ name: 'report.final.pdf' }, {}, {}];
  assert.equal(deriveBatchPocketName(items, []), 'report等3项');
  assert.equal(deriveBatchPocketName(items, [{ name: 'REPORT等3项' }]), '批次 1');
  assert.equal(deriveBatchPocketName(items, ['report等3项', '批次 1']), '批次 2');
  assert.equal(pickNextPocketAnimal(['cat', { animal: 'spider' }], 'cat'), 'frog');
  assert.equal(pickNextPocketAnimal([], 'Sheep '), 'sheep');
  assert.equal(pickNextPocketAnimal([...POCKET_ANIMAL_IDS, 'cat', 'frog'], 'cat'), 'spider');
});

test('groups: create, rename, delete and restore', () => {
  const a = S.createShelfGroup(shelfOf([]), '  Work  Stuff ', NOW);
  const b = S.createShelfGroup(a.state, 'Other', NOW);
  assert.equal(a.group.id.replace(/_\d+$/, ''), b.group.id.replace(/_\d+$/, ''), 'same millisecond, same stem');
  assert.notEqual(a.group.id, b.group.id);
  assert.equal(a.group.name, 'Work Stuff');
  assert.equal(b.state.activeGroupId, b.group.id);
  assert.equal(S.createShelfGroup(b.state, 'work stuff', NOW).reason, 'duplicate');
  assert.equal(S.renameShelfGroup(b.state, b.group.id, 'WORK STUFF', NOW).reason, 'duplicate');
  assert.equal(S.renameShelfGroup(b.state, b.group.id, 'Other', NOW).reason, 'unchanged');
  assert.equal(S.renameShelfGroup(b.state, 'nope', 'x', NOW).reason, 'not_found');
  const filled = S.addShelfItems(b.state, files(2), NOW, { groupId: a.group.id }).state;
  const deleted = S.deleteShelfGroup(filled, a.group.id, NOW);
  assert.equal(deleted.state.items.length, 2, 'deleting keeps the files loose');
  assert.ok(deleted.state.items.every((i) => i.groupId === ''));
  assert.equal(deleted.removedSnapshot.items.length, 2);
  const restored = S.restoreShelfPocketSnapshot(deleted.state, deleted.removedSnapshot, NOW);
  assert.equal(restored.changed, true);
  assert.ok(restored.state.items.every((i) => i.groupId === a.group.id));
});

test('reconciling with the disk keeps pinned missing items', () => {
  const state = shelfOf([{ path: '/a', pinned: true }, { path: '/b' }, { path: '/c', missing: true }, { kind: 'snippet', content: 'x' }]);
  assert.equal(S.pruneMissingShelfPaths(state, [{ path: '/A', exists: false }], NOW).changed, false, 'another file');
  const r = S.pruneMissingShelfPaths(state, [{ path: '/a', exists: false }, { path: '/b', exists: false },
    { path: '/c', exists: true, sizeBytes: 9, modifiedMs: 5, isDir: false }], NOW);
  assert.equal(r.prunedCount, 1);
  assert.deepEqual(r.state.items.map((i) => [i.path, i.missing]), [['/a', true], ['/c', false], [r.state.items[2].path, false]]);
  assert.equal(r.state.items[1].sizeBytes, 9);
  assert.equal(r.state.revision, 4);
  assert.equal(S.pruneMissingShelfPaths(r.state, [{ path: '/c', exists: true, sizeBytes: 9, modifiedMs: 5 }], NOW).changed, false);
});

test('the commit-op table', () => {
  const state = shelfOf(files(3), { groups: [{ id: 'g', name: 'G' }], activeGroupId: 'g' });
  const cases = [
    ['unknown op', { op: 'explode' }, false, false],
    ['wrong field type', { op: 'toggle_pin', path: 7 }, false, false],
    ['toggle pin', { op: 'toggle_pin', path: '/f1.txt' }, true, true],
    ['add_items into the active group', { op: 'add_items', items: [{ path: '/n' }] }, true, true],
    ['add_items empty', { op: 'add_items', items: [] }, false, false],
    ['same view mode', { op: 'set_view_mode', viewMode: 'list' }, true, false],
  ];
  for (const [name, op, handled, changed] of cases) {
    const r = S.applyShelfCommitOp(state, op, NOW);
    assert.equal(r.handled, handled, name);
    assert.equal(r.changed, changed, name);
  }
  assert.equal(S.applyShelfCommitOp(state, { op: 'add_items', items: [{ path: '/n' }] }, NOW).state.items[0].groupId, 'g');
  assert.equal(S.applyShelfCommitOp(state, { op: 'add_items', items: [{ path: '/n' }], targetGroupId: '__loose__' }, NOW)
    .state.items[0].groupId, '');
  const pair = shelfOf([{ path: '/w/b.txt' }, { path: '/w/B.txt' }, { path: '/w/b.txt ' }]);
  assert.deepEqual(S.applyShelfCommitOp(pair, { op: 'remove', paths: ['/w/b.txt'] }, NOW).state.items.map((i) => i.path),
    ['/w/B.txt', '/w/b.txt '], 'removing b.txt leaves B.txt and "b.txt "');
  assert.equal(S.formatShelfBatchCopyText([{ path: '/a ' }, { kind: 'snippet', content: ' hi ' }, { path: ' ' }]), '/a \nhi',
    'paths copied as given');
});

test('layout helpers', () => {
  assert.deepEqual(S.clampShelfWindowBounds(100, 1000), { width: 272, height: 680 });
  assert.deepEqual(S.clampShelfWindowBounds('a', 'b'), { width: 520, height: 380 });
  assert.deepEqual(S.clampShelfWindowBounds(600, null), { width: 600, height: 280 });
  assert.equal(S.computeClotheslineInsertIndex(0.5, 3), 2);
  assert.equal(S.computeClotheslineInsertIndex(0.5, 0), 0);
  assert.equal(S.computeClotheslineInsertIndex('x', 4), 2);
  const rope = shelfOf([{ path: '/p0', groupId: 'a' }, { path: '/l1' }, { path: '/p2', groupId: 'b' }, { path: '/l3' }, { path: '/l4' }],
    { groups: [{ id: 'a', name: 'A' }, { id: 'b', name: 'B' }] });
  assert.deepEqual(S.computeClotheslineEntries(rope).map((e) => e.kind), ['pocket', 'pocket', 'item', 'item', 'item']);
  assert.equal(S.mapClotheslineVisualInsertIndex(rope, 3), 3);
  assert.equal(S.mapClotheslineVisualInsertIndex(rope, 1), 1);
  assert.equal(S.mapClotheslineVisualInsertIndex(rope, 9), 5);
  const dock = S.computeClotheslineDockLayout(2, 6);
  assert.deepEqual(dock.map((d) => d.scale), [1.02, 1.1, 1.45, 1.1, 1.02, 1]);
  assert.deepEqual(dock.map((d) => d.shiftPx), [-8, -18, 0, 18, 8, 3]);
  assert.deepEqual(S.computeCatenarySlot(0, 1), { t: 0.5, y: 14, tiltDeg: -2.2 });
  assert.equal(S.computeCatenarySlot(9, 10).tiltDeg, 1.8);
  assert.equal(S.resolveDualDropZone(0.5), 'neutral');
  assert.equal(S.resolveDualDropZone(0.42), 'shelf');
  assert.equal(S.resolveDualDropZone(0.58), 'recycle');
  assert.equal(S.resolveDualDropZone(0.9, { allowRecycle: false }), 'shelf');
});

test('the mirror survives bad storage', () => {
  const store = new Map();
  globalThis.localStorage = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) };
  try {
    store.set(S.SHELF_STORAGE_KEY, '{broken');
    assert.equal(S.readLocalFileShelfFallback(NOW).revision, 0);
    S.writeLocalFileShelfFallback(shelfOf(files(2)));
    assert.equal(S.readLocalFileShelfFallback(NOW).items.length, 2);
    globalThis.localStorage = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
    assert.equal(S.readLocalFileShelfFallback(NOW).items.length, 0);
    S.writeLocalFileShelfFallback(shelfOf(files(1)));
  } finally {
    delete globalThis.localStorage;
  }
});
