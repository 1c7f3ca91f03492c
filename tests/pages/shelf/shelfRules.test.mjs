import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  computeCaretX, computeReorderIndex, filterShelfItems, hitTestClotheslineHanger, nextNewPocketName, placeAnimalPicker,
  placeContextMenu, pocketHangerTitle, popoverRowTitle, resolveEventClientPoint, resolvePocketRenderModel, resolvePocketRename,
  shouldHandoffLoosePeelToNative,
} from '../../../frontend-dist/src/shelf/shelfRules.js';

const file = (name, extra = {}) => ({ path: `/x/${name}`, name, ext: name.split('.').pop(), ...extra });
const snippet = (content) => ({ kind: 'snippet', path: `snippet://${content}`, name: content, content, snippetType: 'text' });

test('pocket models and hanger titles: files, snippets only, empty', () => {
  const files = resolvePocketRenderModel({ id: 'g1', name: '  截图 ', animal: 'frog' },
    [file('a.png'), file('b.txt', { missing: true }), snippet('hi'), file('c.pdf')]);
  assert.equal(files.name, '截图');
  assert.equal(files.meta.id, 'frog');
  assert.deepEqual(files.filePaths, ['/x/a.png', '/x/c.pdf'], 'missing files and snippets are not dragged');
  assert.equal(files.peekItems.length, 3);
  assert.equal(pocketHangerTitle(files), '截图（4 项）\n单击展开口袋 · 往下轻拽拖出全部 · 右键管理');
  const snippets = resolvePocketRenderModel({ id: 'g2', name: '' }, [snippet('a')]);
  assert.equal(snippets.name, '新口袋');
  assert.equal(snippets.animal, 'cat');
  assert.equal(pocketHangerTitle(snippets), '新口袋（1 项片段）\n单击展开口袋查看或复制 · 右键管理');
  assert.equal(pocketHangerTitle(resolvePocketRenderModel({ id: 'g3', name: '空' }, [])), '空（空口袋）\n单击展开或重命名 · 拖文件到此放入 · 右键管理');
});

test('popover rows: titles by kind, image filter and case-insensitive search', () => {
  assert.equal(popoverRowTitle(file('d', { isDir: true })), '单击预览 · 双击进入目录 · 拖拽换袋或拖出：/x/d');
  assert.equal(popoverRowTitle(file('g.zip', { missing: true })), '/x/g.zip（原文件已移动或删除）');
  assert.equal(popoverRowTitle({ ...snippet('https://a.b'), snippetType: 'url', url: 'https://a.b' }), '单击预览 · 双击打开链接：https://a.b');
  const items = [file('Photo.PNG', { ext: 'png' }), file('notes.txt'), file('photo-dir', { isDir: true, ext: 'png' }), snippet('photo text')];
  const names = (opts) => filterShelfItems(items, opts).map((i) => i.name);
  assert.deepEqual(names({ filter: 'image' }), ['Photo.PNG'], 'folders and snippets are not images');
  assert.deepEqual(names({ search: 'PHOTO' }), ['Photo.PNG', 'photo-dir', 'photo text']);
  assert.deepEqual(names({ filter: 'image', search: 'notes' }), []);
});

test('pocket names: new names count up, renames are collapsed, cut and refused when taken', () => {
  assert.equal(nextNewPocketName([]), '新口袋');
  assert.equal(nextNewPocketName([{ name: '新口袋' }, { name: '新口袋 2' }]), '新口袋 3');
  const groups = [{ id: 'a', name: 'Work' }, { id: 'b', name: '旅行' }];
  const cases = [
    ['  my   big\tpocket  ', { action: 'commit', name: 'my big pocket' }],
    ['WORK', { action: 'taken', name: 'WORK' }],
    ['旅行', { action: 'cancel', name: '旅行' }],
    ['   ', { action: 'cancel', name: '' }],
    ['一二三四五六七八九十一二三四五 六七', { action: 'commit', name: '一二三四五六七八九十一二三四五' }],
    ['😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀', { action: 'commit', name: '😀'.repeat(16) }],
  ];
  for (const [input, want] of cases) assert.deepEqual(resolvePocketRename(groups, 'b', input), want, input);
  assert.equal(resolvePocketRename(groups, 'gone', 'x').action, 'cancel');
});

test('floating parts: the menu and picker placement, clamped into the stage', () => {
  const stage = { width: 680, height: 500 };
  const size = { width: 160, height: 120 };
  const cases = [
    ['at the pointer + 4', placeContextMenu({ point: { x: 100, y: 50 }, size, stage }), { left: 104, top: 54 }],
    ['pointer near the corner', placeContextMenu({ point: { x: 670, y: 490 }, size, stage }), { left: 512, top: 372 }],
    ['above the button, right-aligned', placeContextMenu({ anchor: { left: 300, right: 330, top: 300, bottom: 324 }, size, stage }), { left: 170, top: 174 }],
    ['below when above is too high', placeContextMenu({ anchor: { left: 300, right: 330, top: 100, bottom: 124 }, size, stage }), { left: 170, top: 130 }],
    ['no anchor', placeContextMenu({ size, stage }), { left: 24, top: 120 }],
    ['picker under its anchor', placeAnimalPicker({ anchor: { left: 40, bottom: 90 }, size, stage }), { left: 40, top: 96 }],
    ['picker without anchor', placeAnimalPicker({ size, stage }), { left: 24, top: 160 }],
  ];
  for (const [label, got, want] of cases) assert.deepEqual(got, want, label);
  assert.equal(computeCaretX(350.06, 100, 400), 250.1);
  assert.equal(computeCaretX(90, 100, 400), 20);
  assert.equal(computeCaretX(900, 100, 400), 380);
  assert.equal(computeCaretX(120, 100, 10), null, 'no caret on a popover under 20 px');
});

test('drawer reorder targets', () => {
  const cases = [
    // [source, row, after, count, expected]
    [0, 1, true, 4, 1], // just below the next row: source + 1
    [0, 1, false, 4, -1], // before the next row: unchanged
    [3, 0, false, 4, 0],
    [2, 3, true, 4, 3],
    [1, 1, true, 4, -1],
  ];
  for (const [src, row, after, n, want] of cases) assert.equal(computeReorderIndex(src, row, after, n), want, `${src}->${row}${after ? '+' : ''}`);
});

test('clothesline hit tests, event points and the peel hand-off', () => {
  const rects = [{ left: 0, top: 0, right: 90, bottom: 100 }, { left: 80, top: 0, right: 170, bottom: 100 }, { left: 300, top: 0, right: 301, bottom: 100 }];
  assert.equal(hitTestClotheslineHanger(86, 50, rects), 1, 'the nearest centre of two overlapping');
  assert.equal(hitTestClotheslineHanger(175, 50, rects, 1), 1, 'kept within 6 px of the current');
  assert.equal(hitTestClotheslineHanger(175, 50, rects, -1), -1);
  assert.equal(hitTestClotheslineHanger(300, 50, rects), -1, 'a 1 px wide box is no target');
  assert.deepEqual(resolveEventClientPoint({ lx: 5, ly: 6, nx: 0.9 }, 100, 50), { x: 5, y: 6 });
  assert.deepEqual(resolveEventClientPoint({ nx: 0.25 }, 100, 50), { x: 25, y: 25 });
  const base = { clientX: 300, clientY: 120, winW: 680, winH: 236, popoverOpen: false, popRect: null };
  const cases = [
    ['no pockets, 16 down', { ...base, dist: 16, dy: 16, hasPockets: false }, true],
    ['no pockets, 15 down', { ...base, dist: 15, dy: 15, hasPockets: false }, false],
    ['no pockets, 22 sideways', { ...base, dist: 22, dy: 0, hasPockets: false }, true],
    ['pockets, 33 down', { ...base, dist: 33, dy: 33, hasPockets: true }, false],
    ['pockets, 34 down', { ...base, dist: 34, dy: 34, hasPockets: true }, true],
    ['pockets, 22 to the edge', { ...base, clientX: 679, dist: 22, dy: 5, hasPockets: true }, true],
    ['pockets, 21 to the edge', { ...base, clientX: 679, dist: 21, dy: 5, hasPockets: true }, false],
    ['popover: below it', { ...base, clientY: 305, dist: 40, dy: 40, hasPockets: true, popoverOpen: true,
      popRect: { left: 100, top: 100, right: 500, bottom: 300 } }, true],
    ['popover: inside', { ...base, clientY: 200, dist: 80, dy: 80, hasPockets: true, popoverOpen: true,
      popRect: { left: 100, top: 100, right: 500, bottom: 300 } }, false],
    ['popover: beside it', { ...base, clientX: 91, clientY: 200, dist: 80, dy: 80, hasPockets: true, popoverOpen: true,
      popRect: { left: 100, top: 100, right: 500, bottom: 300 } }, true],
    ['not finite', { ...base, clientX: NaN, dist: 99, dy: 99, hasPockets: false }, false],
  ];
  for (const [label, input, want] of cases) assert.equal(shouldHandoffLoosePeelToNative(input), want, label);
});
