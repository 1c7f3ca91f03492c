// The pet page's file-drag flow with a scripted state machine, overlay, shelf and command bridge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createFakeLoop } from '../engine/fakeTimers.mjs';
import { createRecycleDropFlow } from '../../../frontend-dist/src/ui/recycleDropFlow.js';
import { resolveDualDropZone } from '../../../frontend-dist/src/engine/fileShelfStore.js';

const flush = () => new Promise((resolve) => setImmediate(resolve));

// answers: command → value, or (args) => value / promise; a thrown error rejects.
function setup({ config = {}, answers = {}, shelf = true, flags = {} } = {}) {
  const loop = createFakeLoop();
  const calls = [];
  const smCalls = [];
  const uiCalls = [];
  const sm = {
    fileRecycle: { phase: null, until: 0 },
  };
  const phaseOf = { setFileRecycleHover: 'hover', setFileRecycleConfirm: 'confirm', triggerFileRecycleConsume: 'consume',
    triggerFileRecycleReject: 'reject', triggerFileRecycleLeave: 'leave_sad', triggerFileShelfAccept: 'shelf_accept', clearFileRecycle: null };
  const lengths = { consume: 1460, reject: 820, leave_sad: 720, shelf_accept: 560 };
  for (const [name, phase] of Object.entries(phaseOf)) {
    sm[name] = (info) => {
      smCalls.push([name, info]);
      sm.fileRecycle.phase = phase;
      sm.fileRecycle.until = lengths[phase] ? loop.now() + lengths[phase] : 0;
      return true;
    };
  }
  const ui = {};
  for (const name of ['showHover', 'showDualHover', 'showConfirm', 'showRecycleSuccess', 'showNotice', 'hideAll']) {
    ui[name] = (...args) => uiCalls.push([name, ...args]);
  }
  ui.getNormalizedHitRect = () => ({ x: 0.1, y: 0, width: 0.8, height: 0.2 });
  const shelfCalls = [];
  const env = {
    config: { fileRecycleEnabled: true, fileShelfEnabled: true, keySoundEnabled: false, ...config },
    flags: { passthrough: false, docked: false, muted: false, ...flags },
  };
  const flow = createRecycleDropFlow({
    invoke: (cmd, args) => {
      calls.push([cmd, args]);
      const a = answers[cmd];
      return Promise.resolve(typeof a === 'function' ? a(args) : a ?? null);
    },
    inShell: () => true,
    getConfig: () => env.config,
    isGamePassthrough: () => env.flags.passthrough,
    isEdgeDocked: () => env.flags.docked,
    isMinigameMuted: () => env.flags.muted,
    getStateMachine: () => sm,
    ui,
    getSpecies: () => 'cat',
    recordActivity: (type, count) => calls.push(['activity', type, count]),
    shelf: shelf ? {
      addDroppedPaths: (paths, opts) => shelfCalls.push(['add', paths, opts]),
      removePaths: (paths) => shelfCalls.push(['remove', paths]),
    } : null,
    now: loop.now, setTimeout: loop.setTimeout, clearTimeout: loop.clearTimeout,
  });
  const commands = () => calls.filter((c) => c[0] !== 'activity').map((c) => c[0]);
  const uiNames = () => uiCalls.map((c) => c[0]);
  return { flow, loop, calls, smCalls, uiCalls, shelfCalls, sm, env, commands, uiNames };
}

const inspection = (items, more = {}) => ({
  items, totalBytes: items.reduce((n, i) => n + i.sizeBytes, 0), sizeEstimated: false,
  hasDir: items.some((i) => i.isDir), blocked: false, blockReason: '', ...more,
});
const files = (n, size = 10) => Array.from({ length: n }, (_, i) => ({ path: `/w/f${i}.txt`, name: `f${i}.txt`, isDir: false, sizeBytes: size }));
const ok = (count, totalBytes = 10 * count) => ({ ok: true, code: 'ok', message: null, recycledCount: count, totalBytes, sizeEstimated: false, undoToken: null });
const drop = (t, paths, nx = 0.8) => t.flow.handlePetFileDragEvent({ kind: 'drop', nx, ny: 0.4, inHit: true, paths });

test('drop zones of the shared rule: both sides, one side, none', () => {
  const cases = [
    [0.42, true, true, 'shelf'], [0.58, true, true, 'recycle'], [0.5, true, true, 'neutral'], [0.05, true, true, 'shelf'],
    [0.3, false, true, 'recycle'], [0.9, true, false, 'shelf'], [0.9, false, false, 'neutral'],
  ];
  for (const [nx, shelf, recycle, want] of cases) {
    assert.equal(resolveDualDropZone(nx, { allowShelf: shelf, allowRecycle: recycle }), want, `${nx} ${shelf} ${recycle}`);
  }
});

test('a drop goes to the side under the cursor', async () => {
  const shelfSide = setup();
  drop(shelfSide, ['/w/a.txt'], 0.42);
  await flush();
  assert.deepEqual(shelfSide.shelfCalls, [['add', ['/w/a.txt'], { openWindow: true, feedback: true, autoPack: true }]]);
  assert.ok(shelfSide.smCalls.some(([n]) => n === 'triggerFileShelfAccept'));
  assert.deepEqual(shelfSide.commands(), [], 'nothing recycled');

  const neutral = setup();
  drop(neutral, ['/w/a.txt'], 0.5);
  await flush();
  assert.deepEqual([neutral.commands(), neutral.shelfCalls, neutral.smCalls.map((c) => c[0])], [[], [], ['clearFileRecycle']]);

  const noShelf = setup({ config: { fileShelfEnabled: false }, answers: { inspect_recycle_items: inspection(files(1)), recycle_items_to_trash: ok(1) } });
  drop(noShelf, ['/w/f0.txt'], 0.1);
  await flush();
  assert.deepEqual(noShelf.commands(), ['inspect_recycle_items', 'recycle_items_to_trash'], 'shelf off: the left side recycles');

  const noRecycle = setup({ config: { fileRecycleEnabled: false } });
  drop(noRecycle, ['/w/a.txt'], 0.9);
  assert.equal(noRecycle.shelfCalls.length, 1, 'recycling off: the right side shelves');

  const none = setup({ config: { fileRecycleEnabled: false, fileShelfEnabled: false } });
  none.flow.handlePetFileDragEvent({ kind: 'enter', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/a'] });
  drop(none, ['/w/a'], 0.9);
  await flush();
  assert.deepEqual([none.commands(), none.shelfCalls, none.uiCalls, none.smCalls], [[], [], [], []], 'both off: ignored');
});

test('blocked gates: docked, pass-through, click-through lock, stream capture and minigame ignore drags', async () => {
  const cases = [
    ['docked', { flags: { docked: true } }], ['pass-through', { flags: { passthrough: true } }],
    ['locked', { config: { lockClickThrough: true } }], ['stream capture', { config: { streamCaptureMode: true } }],
    ['minigame', { flags: { muted: true } }],
  ];
  for (const [name, opts] of cases) {
    const t = setup(opts);
    t.flow.handlePetFileDragEvent({ kind: 'enter', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/a'] });
    drop(t, ['/w/a'], 0.8);
    drop(t, ['/w/a'], 0.2);
    await flush();
    assert.deepEqual([t.commands(), t.shelfCalls.length, t.smCalls.length], [[], 0, 0], name);
  }
});

test('the question: four small files go at once; five, a folder or 100 MiB ask; a blocked batch is refused', async () => {
  const cases = [
    ['four files', inspection(files(4)), false],
    ['five files', inspection(files(5)), true],
    ['a folder', inspection([{ path: '/w/Photos', name: 'Photos', isDir: true, sizeBytes: 0 }]), true],
    ['100 MiB', inspection(files(1, 100 * 1024 * 1024)), true],
  ];
  for (const [name, answer, asks] of cases) {
    const t = setup({ answers: { inspect_recycle_items: answer, recycle_items_to_trash: ok(answer.items.length) } });
    drop(t, answer.items.map((i) => i.path));
    await flush();
    assert.equal(t.uiNames().includes('showConfirm'), asks, `${name}: asks`);
    assert.equal(t.commands().includes('recycle_items_to_trash'), !asks, `${name}: recycled at once`);
    if (asks) {
      assert.equal(t.sm.fileRecycle.phase, 'confirm', name);
      const [, summary, onAccept] = t.uiCalls.find((c) => c[0] === 'showConfirm');
      assert.equal(summary.count, answer.items.length);
      onAccept();
      await flush();
      assert.ok(t.commands().includes('recycle_items_to_trash'), `${name}: accepted`);
    }
  }
  const blocked = setup({ answers: { inspect_recycle_items: inspection(files(6), { blocked: true, blockReason: '系统应用数据目录受保护，不能回收' }) } });
  drop(blocked, files(6).map((i) => i.path));
  await flush();
  assert.deepEqual(blocked.commands(), ['inspect_recycle_items'], 'never recycles');
  assert.ok(!blocked.uiNames().includes('showConfirm'), 'never asks');
  assert.equal(blocked.sm.fileRecycle.phase, 'reject');
  blocked.loop.advance(879);
  assert.ok(!blocked.uiNames().includes('showNotice'), 'the notice waits for the head shake');
  blocked.loop.advance(1);
  const notice = blocked.uiCalls.find((c) => c[0] === 'showNotice')[1];
  assert.deepEqual(notice, { title: '这个太重要啦，不能吃！', subtitle: '系统应用数据目录受保护，不能回收', tone: 'blocked', durationMs: 3600 });
});

test('cancel and time-out play the leave; a stale confirmation does nothing', async () => {
  const t = setup({ answers: { inspect_recycle_items: inspection(files(5)), recycle_items_to_trash: ok(5) } });
  drop(t, files(5).map((i) => i.path));
  await flush();
  const [, , , onCancel] = t.uiCalls.find((c) => c[0] === 'showConfirm');
  onCancel();
  assert.equal(t.sm.fileRecycle.phase, 'leave_sad');
  t.flow.resetSession();
  t.uiCalls.length = 0;
  drop(t, files(5).map((i) => i.path));
  await flush();
  const [, , accept] = t.uiCalls.find((c) => c[0] === 'showConfirm');
  t.flow.resetSession();
  accept();
  await flush();
  assert.ok(!t.commands().includes('recycle_items_to_trash'), 'accept after a reset is dropped');
});

test('success: activity, consume, then the success card after the consume phase', async () => {
  const t = setup({ config: { keySoundEnabled: true }, answers: { inspect_recycle_items: inspection(files(2, 1536)), recycle_items_to_trash: ok(2, 3072) } });
  drop(t, ['/w/f0.txt', '/w/f1.txt']);
  await flush();
  assert.deepEqual(t.calls.find((c) => c[0] === 'activity'), ['activity', 'recycle', 2]);
  const consume = t.smCalls.find((c) => c[0] === 'triggerFileRecycleConsume')[1];
  assert.deepEqual(consume, { cursorNx: 0.8, cursorNy: 0.4, propVariant: 'stack', primaryKind: 'doc', tagColor: '#eb8c34', enhanced: false });
  t.loop.advance(1539);
  assert.ok(!t.uiNames().includes('showRecycleSuccess'), 'not before the consume ends + 80 ms');
  t.loop.advance(1);
  const [, summary, openTrash] = t.uiCalls.find((c) => c[0] === 'showRecycleSuccess');
  assert.deepEqual([summary.count, summary.totalBytes, summary.sizeLabel], [2, 3072, '3.0 KB']);
  openTrash();
  await flush();
  assert.equal(t.commands().at(-1), 'open_system_trash');
  // A second drop while the call is running is ignored.
  let release;
  const slow = setup({ answers: { inspect_recycle_items: inspection(files(1)), recycle_items_to_trash: () => new Promise((r) => { release = r; }) } });
  drop(slow, ['/w/f0.txt']);
  await flush();
  drop(slow, ['/w/f0.txt']);
  slow.flow.handlePetFileDragEvent({ kind: 'enter', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/x'] });
  await flush();
  assert.deepEqual(slow.commands(), ['inspect_recycle_items', 'recycle_items_to_trash'], 'in flight: one call');
  release(ok(1));
  await flush();
  assert.equal(slow.sm.fileRecycle.phase, 'consume');
});

test('failures end in the refusal with their title', async () => {
  const cases = [
    ['trash unsupported', { ok: false, code: 'trash_unsupported', message: '该存储位置不支持系统回收站' }, '该磁盘不支持回收站，已拦截', '该存储位置不支持系统回收站'],
    ['blocked by the guard', { ok: false, code: 'blocked', message: '' }, '这个太重要啦，不能吃！', '为防误删已取消本次回收'],
    ['error', { ok: false, code: 'error', message: '移动失败 (0x0000000d)' }, '没能移入回收站', '移动失败 (0x0000000d)'],
    ['rejected call', () => Promise.reject(new Error('回收线程异常中断')), '没能移入回收站', '回收线程异常中断'],
    ['rejected without text', () => Promise.reject(null), '没能移入回收站', '移入系统废纸篓失败'],
  ];
  for (const [name, answer, title, subtitle] of cases) {
    const t = setup({ answers: { inspect_recycle_items: inspection(files(1)), recycle_items_to_trash: answer } });
    drop(t, ['/w/f0.txt']);
    await flush();
    assert.equal(t.sm.fileRecycle.phase, 'reject', name);
    assert.ok(!t.calls.some((c) => c[0] === 'activity'), `${name}: no activity`);
    t.loop.advance(880);
    const notice = t.uiCalls.find((c) => c[0] === 'showNotice');
    assert.deepEqual([notice[1].title, notice[1].subtitle], [title, subtitle], name);
  }
  const noInspect = setup({ answers: { inspect_recycle_items: () => Promise.reject(new Error('x')), recycle_items_to_trash: ok(4) } });
  drop(noInspect, ['/w/a', '/w/b', '/w/c', '/w/d']);
  await flush();
  assert.deepEqual(noInspect.commands(), ['inspect_recycle_items', 'recycle_items_to_trash'], 'a failed inspection keeps the provisional summary');
});

test('hover: cue per zone change, stale inspections dropped, leave plays sad only on the recycle side', async () => {
  const pending = {};
  const t = setup({ answers: { inspect_recycle_items: (args) => new Promise((r) => { pending[args.paths[0]] = r; }) } });
  t.flow.handlePetFileDragEvent({ kind: 'enter', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/old.txt'] });
  assert.equal(t.sm.fileRecycle.phase, 'hover');
  assert.deepEqual(t.uiCalls.filter((c) => c[0] === 'showDualHover').map((c) => c[2]), ['recycle']);
  t.flow.handlePetFileDragEvent({ kind: 'over', nx: 0.81, ny: 0.4, inHit: true });
  assert.equal(t.uiCalls.filter((c) => c[0] === 'showDualHover').length, 1, 'same zone: no new cue');
  t.flow.handlePetFileDragEvent({ kind: 'over', nx: 0.2, ny: 0.4, inHit: true });
  assert.deepEqual(t.uiCalls.filter((c) => c[0] === 'showDualHover').map((c) => c[2]), ['recycle', 'shelf']);
  t.flow.handlePetFileDragEvent({ kind: 'leave' });
  assert.equal(t.sm.fileRecycle.phase, null, 'leaving from the shelf side clears');
  t.flow.handlePetFileDragEvent({ kind: 'enter', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/new.txt'] });
  const cues = t.uiCalls.filter((c) => c[0] === 'showDualHover').length;
  await flush();
  pending['/w/new.txt'](inspection(files(1)));
  await flush();
  const last = t.uiCalls.filter((c) => c[0] === 'showDualHover').at(-1);
  assert.equal(last[1].primaryName, 'f0.txt', 'the current answer updates the cue');
  pending['/w/old.txt'](inspection([{ path: '/w/old.txt', name: 'old.txt', isDir: false, sizeBytes: 1 }], { blocked: true }));
  await flush();
  assert.equal(t.uiCalls.filter((c) => c[0] === 'showDualHover').length, cues + 1, 'the old answer is not shown');
  t.flow.handlePetFileDragEvent({ kind: 'over', nx: 0.2, ny: 0.4, inHit: true });
  assert.equal(t.uiCalls.at(-1)[1].primaryName, 'f0.txt', 'nor cached');
  t.flow.handlePetFileDragEvent({ kind: 'over', nx: 0.8, ny: 0.4, inHit: true });
  t.flow.handlePetFileDragEvent({ kind: 'leave' });
  assert.equal(t.sm.fileRecycle.phase, 'leave_sad', 'leaving from the recycle side is sad');
  // Leaving the hit area hides the cue; the blocked flag reaches the pet only on the recycle side.
  const b = setup({ answers: { inspect_recycle_items: inspection(files(1), { blocked: true }) } });
  b.flow.handlePetFileDragEvent({ kind: 'enter', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/f0.txt'] });
  await flush();
  assert.equal(b.smCalls.at(-1)[1].blocked, true);
  b.flow.handlePetFileDragEvent({ kind: 'over', nx: 0.2, ny: 0.4, inHit: true });
  assert.equal(b.smCalls.at(-1)[1].blocked, false);
  b.flow.handlePetFileDragEvent({ kind: 'over', nx: 0.2, ny: 0.4, inHit: false });
  assert.equal(b.uiCalls.at(-1)[0], 'hideAll');
});

test('leaving during the confirmation keeps the card; a new drag replaces it', async () => {
  const t = setup({ answers: { inspect_recycle_items: inspection(files(5)) } });
  drop(t, files(5).map((i) => i.path));
  await flush();
  const before = t.uiCalls.length;
  t.flow.handlePetFileDragEvent({ kind: 'leave' });
  assert.equal(t.uiCalls.length, before, 'no hideAll while confirming');
  t.flow.handlePetFileDragEvent({ kind: 'enter', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/z.txt'] });
  assert.equal(t.uiCalls.at(-1)[0], 'showDualHover');
  assert.equal(t.sm.fileRecycle.phase, 'hover');
});

test('feeding from the shelf', async () => {
  const t = setup({ answers: { inspect_recycle_items: inspection(files(2)), recycle_items_to_trash: ok(2) } });
  for (const source of ['settings', null, undefined, 'pet']) t.flow.feedToRecycle(['/w/f0.txt'], source);
  await flush();
  assert.deepEqual(t.calls, [], 'only the shelf window may feed');
  t.flow.feedToRecycle(['snippet://1', ' ', '/w/f0.txt', '/w/f1.txt'], 'file-shelf');
  await flush();
  assert.deepEqual(t.calls[0], ['inspect_recycle_items', { paths: ['/w/f0.txt', '/w/f1.txt'] }]);
  assert.deepEqual(t.shelfCalls, [['remove', ['/w/f0.txt', '/w/f1.txt']]], 'recycled items leave the shelf');
  assert.equal(t.smCalls.find((c) => c[0] === 'triggerFileRecycleConsume')[1].cursorNx, 0.56);
  const off = setup({ config: { fileRecycleEnabled: false } });
  off.flow.feedToRecycle(['/w/a'], 'file-shelf');
  assert.deepEqual(off.uiCalls.at(-1), ['showNotice', { title: '拖放回收功能当前已关闭', subtitle: '可在设置中开启「拖放回收文件」', tone: 'blocked', durationMs: 2800 }]);
  off.flow.feedToRecycle(['snippet://x'], 'file-shelf');
  assert.equal(off.uiCalls.length, 1, 'snippets only: nothing');
});

test('flags reach the back end', async () => {
  const t = setup({ config: { fileShelfEnabled: false, shelfTopEdgeReveal: true } });
  t.flow.syncFlagsToBackend();
  await flush();
  assert.deepEqual(t.calls, [['set_file_drop_flags', { recycleEnabled: true, shelfEnabled: false, topEdgeReveal: true }]]);
  assert.deepEqual(t.flow.getHitRect(), { x: 0.1, y: 0, width: 0.8, height: 0.2 });
});
