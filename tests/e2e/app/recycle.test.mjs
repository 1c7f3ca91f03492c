// The recycle commands of the real app, called from its pet page: files go to the freedesktop trash
// of the sandbox home, guarded paths stay where they are.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchPet } from '../lib/pet-app.mjs';

test('recycling from the pet page', { timeout: 90000 }, async (t) => {
  const pet = await launchPet(t);
  const { home } = pet.box;
  const work = join(home, 'work');
  mkdirSync(work, { recursive: true });
  const files = ['a.txt', 'A.txt', '报告.txt'].map((name) => join(work, name));
  files.forEach((file, i) => writeFileSync(file, 'x'.repeat(i + 1)));
  const inodes = files.map((file) => statSync(file).ino);
  const trash = join(home, '.local', 'share', 'Trash');

  await t.test('inspection lists the drop', async () => {
    const answer = await pet.invoke('inspect_recycle_items', { paths: [...files, join(work, 'gone')] });
    assert.ok(answer.ok, answer.error);
    assert.deepEqual(Object.keys(answer.value), ['items', 'totalBytes', 'sizeEstimated', 'hasDir', 'blocked', 'blockReason']);
    assert.deepEqual(answer.value.items.map((i) => [i.name, i.sizeBytes]), [['a.txt', 1], ['A.txt', 2], ['报告.txt', 3]]);
    assert.equal(answer.value.totalBytes, 6);
  });

  await t.test('the files land in the trash, moved not copied', async () => {
    const answer = await pet.invoke('recycle_items_to_trash', { paths: files });
    assert.ok(answer.ok, answer.error);
    assert.deepEqual(Object.keys(answer.value), ['ok', 'code', 'message', 'recycledCount', 'totalBytes', 'sizeEstimated', 'undoToken']);
    assert.deepEqual(answer.value, { ok: true, code: 'ok', message: null, recycledCount: 3, totalBytes: 6, sizeEstimated: false, undoToken: null });
    files.forEach((file, i) => {
      assert.equal(existsSync(file), false);
      const name = file.slice(work.length + 1);
      assert.equal(statSync(join(trash, 'files', name)).ino, inodes[i]);
      const info = readFileSync(join(trash, 'info', `${name}.trashinfo`), 'utf8');
      assert.match(info, new RegExp(`^\\[Trash Info\\]\\nPath=${encodeURI(file).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\nDeletionDate=`));
    });
  });

  await t.test('a name ending in a space is recycled as itself, not its neighbour', async () => {
    const plain = join(work, 'b.txt');
    const spaced = join(work, 'b.txt ');
    writeFileSync(plain, 'plain');
    writeFileSync(spaced, 'spaced');
    const inspected = await pet.invoke('inspect_recycle_items', { paths: [spaced] });
    assert.deepEqual(inspected.value.items.map((i) => [i.path, i.name, i.sizeBytes]), [[spaced, 'b.txt ', 6]]);
    const answer = await pet.invoke('recycle_items_to_trash', { paths: [spaced] });
    assert.equal(answer.value.recycledCount, 1, JSON.stringify(answer));
    assert.equal(existsSync(spaced), false);
    assert.equal(readFileSync(plain, 'utf8'), 'plain', 'b.txt stays');
    assert.equal(readFileSync(join(trash, 'files', 'b.txt '), 'utf8'), 'spaced');
  });

  await t.test('a guarded path answers its text and stays', async () => {
    const config = join(home, '.config', 'keep.txt');
    mkdirSync(join(home, '.config'), { recursive: true });
    writeFileSync(config, 'keep');
    const answer = await pet.invoke('recycle_items_to_trash', { paths: [config] });
    assert.deepEqual(answer.value, { ok: false, code: 'blocked', message: '系统应用数据目录受保护，不能回收', recycledCount: 0, totalBytes: 0, sizeEstimated: false, undoToken: null });
    assert.equal(readFileSync(config, 'utf8'), 'keep');
    const root = await pet.invoke('recycle_items_to_trash', { paths: ['/'] });
    assert.equal(root.value.code, 'blocked');
  });

  await t.test('the other recycle commands answer', async () => {
    assert.deepEqual((await pet.invoke('get_file_recycle_env')).value, { uipiBlocked: false });
    assert.deepEqual((await pet.invoke('undo_last_recycle', { undoToken: 'x' })).value,
      { ok: false, code: 'unsupported', message: '请直接从系统回收站还原文件', restoredCount: 0 });
    const empty = await pet.invoke('recycle_items_to_trash', { paths: [' '] });
    assert.equal(empty.value.message, '没有可回收的文件');
  });
});
