// Batch summaries of dragged files: kinds, sizes, props, the confirmation rule and the copy lists.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  RECYCLE_CONFIRM_THRESHOLDS, RECYCLE_KIND_TAG_COLORS, classifySingleItemKind, extractFileExtension,
  formatRecycleBytes, pickPlayfulConsumeCopy, resolveRecyclePropVariant, summarizeRecycleItems,
} from '../../../frontend-dist/src/engine/recycleSummary.js';

const MIB = 1024 * 1024;

test('byte labels', () => {
  const cases = [
    [0, false, '0 B'], [-5, false, '0 B'], [Number.NaN, true, '估算中'], [0, true, '估算中'],
    [1, false, '1 B'], [1023, false, '1023 B'], [1536, false, '1.5 KB'], [1536, true, '约 1.5 KB'],
    [150 * MIB, false, '150 MB'], [99.94 * MIB, false, '99.9 MB'], [2 ** 50 * 3, false, '3072 TB'],
  ];
  for (const [n, est, want] of cases) assert.equal(formatRecycleBytes(n, est), want, `${n} ${est}`);
});

test('extensions and kinds', () => {
  const ext = [
    ['/a/b/Photo.JPG', 'jpg'], ['C:\\x\\archive.tar.gz', 'gz'], ['  /a/notes.md/  ', 'md'],
    ['.bashrc', ''], ['name.', ''], ['README', ''], ['', ''],
  ];
  for (const [text, want] of ext) assert.equal(extractFileExtension(text), want, text);
  const kinds = [
    [{ name: 'a.png' }, 'image'], [{ name: 'a.MKV' }, 'video'], [{ path: '/x/song.flac' }, 'audio'],
    [{ name: 'a.7z' }, 'archive'], [{ name: 'main.rs' }, 'code'], [{ name: 'x.pdf' }, 'doc'],
    [{ name: 'x.key' }, 'doc'], [{ name: 'x.blend' }, 'other'], [{ name: 'dir.png', isDir: true }, 'folder'],
    [{ name: 'noext', ext: '.PNG' }, 'image'], [{ name: 'a.png', ext: 'zip' }, 'archive'], [null, 'other'],
  ];
  for (const [item, want] of kinds) assert.equal(classifySingleItemKind(item), want, JSON.stringify(item));
});

test('summaries: sizes, names, primary kind and the confirmation rule', () => {
  const file = (name, sizeBytes = 10, more = {}) => ({ path: `/w/${name}`, name, sizeBytes, isDir: false, ...more });
  const four = summarizeRecycleItems(['a.txt', 'b.png', 'c.png', 'd.txt'].map((n) => file(n)));
  assert.deepEqual([four.count, four.totalBytes, four.primaryKind, four.needsConfirm, four.propVariant, four.tagColor],
    [4, 40, 'doc', false, 'stack', RECYCLE_KIND_TAG_COLORS.doc], 'tie goes to the kind seen first');
  assert.equal(four.primaryName, 'a.txt');
  const five = summarizeRecycleItems(['a', 'b', 'c', 'd', 'e'].map((n) => file(`${n}.png`)));
  assert.ok(five.needsConfirm && five.isEnhanced, 'five items ask');
  const big = summarizeRecycleItems([file('v.mp4', 1)], { totalBytes: RECYCLE_CONFIRM_THRESHOLDS.minTotalBytes });
  assert.deepEqual([big.totalBytes, big.needsConfirm, big.propVariant], [100 * MIB, true, 'video'], 'native total raises the sum');
  const justUnder = summarizeRecycleItems([file('v.mp4', 100 * MIB - 1)]);
  assert.equal(justUnder.needsConfirm, false);
  const folder = summarizeRecycleItems([{ path: '/w/Photos/', isDir: true, sizeBytes: 0 }]);
  assert.deepEqual([folder.hasDir, folder.primaryKind, folder.primaryName, folder.needsConfirm, folder.propVariant, folder.sizeLabel],
    [true, 'folder', 'Photos', true, 'box', '0 B']);
  const blocked = summarizeRecycleItems(['a', 'b', 'c', 'd', 'e'].map((n) => file(n)), { blocked: true, hasDir: true });
  assert.deepEqual([blocked.needsConfirm, blocked.isEnhanced, blocked.blockReason, blocked.primaryKind],
    [false, false, '系统关键目录或受保护路径', 'folder'], 'a blocked batch never asks');
  const reason = summarizeRecycleItems([file('a')], { blocked: true, blockReason: '系统应用数据目录受保护，不能回收' });
  assert.equal(reason.blockReason, '系统应用数据目录受保护，不能回收');
  const est = summarizeRecycleItems([file('a', 1536, { sizeEstimated: true })]);
  assert.equal(est.sizeLabel, '约 1.5 KB');
  const empty = summarizeRecycleItems([]);
  assert.deepEqual([empty.count, empty.primaryKind, empty.primaryName, empty.blockReason], [0, 'other', '文件', '']);
  assert.equal(summarizeRecycleItems([{ sizeBytes: -3 }]).totalBytes, 0, 'negative sizes do not count');
});

test('prop variants', () => {
  const cases = [
    [{ hasDir: true, count: 1, primaryKind: 'doc' }, 'box'], [{ count: 3, primaryKind: 'image' }, 'stack'],
    [{ count: 1, primaryKind: 'archive' }, 'archive'], [{ count: 1, primaryKind: 'code' }, 'code'],
    [{ count: 1, primaryKind: 'image' }, 'media'], [{ count: 1, primaryKind: 'audio' }, 'media'],
    [{ count: 1, primaryKind: 'doc' }, 'paper'], [{ count: 1, primaryKind: 'other' }, 'paper'],
  ];
  for (const [s, want] of cases) assert.equal(resolveRecyclePropVariant(s), want, JSON.stringify(s));
});

test('consume copy rotates through its list, enhanced first', () => {
  assert.equal(pickPlayfulConsumeCopy({ primaryKind: 'audio' }, 3), '收走一段旧旋律', '3 mod 2');
  assert.equal(pickPlayfulConsumeCopy({ primaryKind: 'image', isEnhanced: true }, 0), '嗝——这顿好撑！');
  assert.equal(pickPlayfulConsumeCopy({ primaryKind: 'constructor' }, -1.5), '已安全收进废纸篓', '|floor(-1.5)| = 2, unknown kind');
});
