// The pet page's shelf owner with a scripted bridge: bootstrap choice, blocked saves, drops on the pet,
// commits and their senders, cold-mount notices, drag-end clearing and the auto-clear setting.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createShelfOwner } from '../../../frontend-dist/src/desktop/shelfOwner.js';

const NOW = 1_700_000_000_000;

function storageOf(initial) {
  const map = new Map(initial ? [['pawvella_file_shelf_v1', JSON.stringify(initial)]] : []);
  return { getItem: (k) => map.get(k) ?? null, setItem: (k, v) => map.set(k, v), map };
}

function harness({ disk = null, loadFails = false, mirror = null, showing = false, exists = () => true, configInit = {}, feedToRecycle = null } = {}) {
  const calls = [];
  const emitted = [];
  const notices = [];
  const rustles = [];
  const listeners = new Map();
  const config = { fileRecycleEnabled: true, fileShelfEnabled: true, ...configInit };
  let clock = NOW;
  const patches = [];
  const invoke = async (cmd, args) => {
    calls.push({ cmd, args });
    if (cmd === 'load_file_shelf_state') {
      if (loadFails) throw 'disk error';
      return disk ? JSON.stringify(disk) : null;
    }
    if (cmd === 'inspect_shelf_paths') return args.paths.map((path) => ({ path, name: path.split('/').pop(), ext: 'txt', isDir: false, sizeBytes: 3, modifiedMs: 9, exists: exists(path) }));
    return null;
  };
  const owner = createShelfOwner({
    invoke,
    listen: async (event, handler) => { listeners.set(event, handler); return () => {}; },
    emit: async (event, payload) => { emitted.push({ event, payload }); },
    inShell: () => true,
    now: () => clock,
    storage: storageOf(mirror),
    config: () => config,
    species: () => 'frog',
    shelfShowing: () => showing,
    applyConfigPatch: (p) => { patches.push(p); Object.assign(config, p); },
    showNotice: (n) => notices.push(n),
    feedToRecycle,
    playRustle: (volume) => rustles.push(volume),
    log: () => {},
  });
  const fire = (event, payload, source = null) => listeners.get(event)?.({ event, payload, source });
  const saves = () => calls.filter((c) => c.cmd === 'save_file_shelf_state').map((c) => JSON.parse(c.args.payload));
  const syncs = () => emitted.filter((e) => e.event === 'file-shelf-sync').map((e) => e.payload);
  return { owner, calls, emitted, notices, rustles, fire, saves, syncs, patches, config, tick: (ms) => { clock += ms; }, setShowing: (v) => { showing = v; } };
}

const rec = (revision, updatedAt, items = [], extra = {}) => ({ revision, updatedAt, items, ...extra });

test('bootstrap takes the disk copy when it is at least as new as the mirror', async () => {
  const cases = [
    ['equal revision and time: disk', rec(5, 100, [{ path: '/disk' }]), rec(5, 100, [{ path: '/mirror' }]), '/disk'],
    ['older disk revision: mirror', rec(4, 900, [{ path: '/disk' }]), rec(5, 100, [{ path: '/mirror' }]), '/mirror'],
    ['same revision, older disk time: mirror', rec(5, 99, [{ path: '/disk' }]), rec(5, 100, [{ path: '/mirror' }]), '/mirror'],
  ];
  for (const [name, disk, mirror, want] of cases) {
    const h = harness({ disk, mirror });
    const state = await h.owner.bootstrap();
    assert.equal(state.items[0].path, want, name);
    assert.equal(h.saves().length, 0, `${name}: nothing saved at bootstrap`);
  }
});

test('a failed load keeps the mirror and blocks every later save', async () => {
  const h = harness({ loadFails: true, mirror: rec(2, 10, [{ path: '/m' }]) });
  await h.owner.bootstrap();
  await h.owner.wire();
  h.fire('shelf-commit', { op: 'toggle_pin', path: '/m' }, 'file-shelf');
  assert.equal(h.owner.record.items[0].pinned, true);
  assert.equal(h.saves().length, 0);
});

test('commits come only from the shelf page or the back end', async () => {
  const h = harness({ showing: true });
  await h.owner.bootstrap();
  await h.owner.wire();
  h.fire('shelf-commit', { op: 'add_snippet', content: 'hello' }, 'market');
  assert.equal(h.owner.record.items.length, 0, 'another page is ignored');
  h.fire('shelf-commit', { op: 'add_snippet', content: 'hello' }, 'file-shelf');
  assert.equal(h.owner.record.items.length, 1);
  assert.equal(h.saves().at(-1).revision, 1);
  assert.equal(h.syncs().at(-1).state.items[0].content, 'hello');
  assert.equal(h.syncs().at(-1).activeSpecies, 'frog');
  h.fire('shelf-commit', { op: 'create_group', name: '口袋' }, 'file-shelf');
  assert.equal(h.owner.record.groups[0].animal, 'frog', 'a new pocket gets the pet species');
});

test('drops on the pet: a pocket on the clothesline, the active group in the drawer', async () => {
  const rope = harness({ mirror: rec(1, 1, [], { layoutMode: 'clothesline' }) });
  await rope.owner.bootstrap();
  await rope.owner.wire();
  await rope.owner.recycleSide.addDroppedPaths(['/a.txt', '/b.txt', '/c.txt'], { openWindow: true, feedback: true, autoPack: true });
  assert.equal(rope.owner.record.groups.length, 1, 'packed into a new pocket');
  const sync = rope.syncs().at(-1);
  assert.equal(sync.lastBatchUndo.kind, 'auto_pack');
  assert.equal(sync.lastBatchUndo.itemCount, 3);
  assert.ok(rope.calls.some((c) => c.cmd === 'open_file_shelf_window'));
  assert.match(rope.notices.at(-1).title, /^已收进「.+」（3 项）$/);

  const drawer = harness({ mirror: rec(1, 1, [], { groups: [{ id: 'g', name: 'G' }], activeGroupId: 'g' }) });
  await drawer.owner.bootstrap();
  await drawer.owner.wire();
  await drawer.owner.recycleSide.addDroppedPaths(['/a.txt', '/b.txt'], { openWindow: true, feedback: true, autoPack: true });
  assert.deepEqual(drawer.owner.record.items.map((i) => [i.path, i.groupId]), [['/a.txt', 'g'], ['/b.txt', 'g']]);
  assert.equal(drawer.notices.at(-1).title, '已放进暂存袋（2 项）');
});

test('missing files change nothing and say so; __loose__ never packs', async () => {
  const h = harness({ exists: (p) => p !== '/gone', mirror: rec(1, 1, [], { layoutMode: 'clothesline' }) });
  await h.owner.bootstrap();
  await h.owner.wire();
  await h.owner.addPathsToFileShelf(['/gone'], { showFeedback: true });
  assert.equal(h.owner.record.items.length, 0);
  assert.equal(h.notices.at(-1).title, '文件已不存在，未能暂存');
  h.fire('shelf-commit', { op: 'drop_paths', paths: ['/a', '/b'], targetGroupId: '__loose__', autoPackBatch: true }, 'file-shelf');
  await h.owner.addPathsToFileShelf([]);
  assert.equal(h.owner.record.groups.length, 0);
  assert.equal(h.owner.record.items.length, 2);
});

test('a mount within 8 s gets the cached notice once', async () => {
  const h = harness({ mirror: rec(1, 1, Array.from({ length: 80 }, (_, i) => ({ path: `/f${i}` }))) });
  await h.owner.bootstrap();
  await h.owner.wire();
  await h.owner.addPathsToFileShelf(['/new1', '/new2'], { openWindow: false });
  h.tick(5000);
  h.fire('shelf-request-state', { source: 'mount' }, 'file-shelf');
  assert.equal(h.syncs().at(-1).shelfNotice.text, '已达 80 项上限，已自动移出最早 2 条未钉住项');
  h.fire('shelf-request-state', { source: 'mount' }, 'file-shelf');
  assert.equal(h.syncs().at(-1).shelfNotice, null, 'used once');
  h.fire('shelf-request-state', { source: 'top_edge', ephemeralClothesline: true });
  assert.equal(h.syncs().at(-1).ephemeralLayoutMode, 'clothesline');
  h.fire('file-shelf-hidden', {});
  h.owner.broadcastFileShelfState({ force: true });
  assert.equal(h.syncs().at(-1).ephemeralLayoutMode, null);
});

test('a real drop of a drag-out clears unpinned items when auto-clear is on', async () => {
  const h = harness({ mirror: rec(1, 1, [{ path: '/a', pinned: true }, { path: '/b' }, { path: '/c' }]) });
  await h.owner.bootstrap();
  await h.owner.wire();
  h.fire('file-shelf-drag-ended', { dropped: false, paths: ['/a', '/b'] });
  assert.equal(h.owner.record.items.length, 3);
  h.fire('file-shelf-drag-ended', { dropped: true, paths: ['/a', '/b'] });
  assert.deepEqual(h.owner.record.items.map((i) => i.path), ['/a', '/c']);
  h.fire('shelf-commit', { op: 'set_auto_clear', autoClearOnDrop: false }, 'file-shelf');
  assert.deepEqual(h.patches, [{ fileShelfAutoClear: false }], 'the setting follows the shelf');
  h.owner.syncAutoClearFromConfig(false);
  assert.equal(h.patches.length, 1, 'no loop');
  h.fire('file-shelf-drag-ended', { dropped: true, paths: ['/c'] });
  assert.equal(h.owner.record.items.length, 2, 'auto-clear off keeps them');
  const revision = h.owner.record.revision;
  h.owner.syncAutoClearFromConfig(true);
  assert.equal(h.owner.record.revision, revision + 1);
});

test('feed_to_recycle goes to the recycle flow with its sender; recycled files leave the shelf', async () => {
  const fed = [];
  let h;
  h = harness({ mirror: rec(1, 1, [{ path: '/a', pinned: true }, { path: '/b' }, { kind: 'snippet', content: 'x' }]),
    feedToRecycle: (paths, source) => { fed.push({ paths, source }); h.owner.recycleSide.removePaths(paths); } });
  await h.owner.bootstrap();
  await h.owner.wire();
  h.fire('shelf-commit', { op: 'feed_to_recycle', paths: ['/a', 'snippet://q', '/b'] }, 'market');
  assert.equal(fed.length, 0, 'another page is ignored');
  h.fire('shelf-commit', { op: 'feed_to_recycle', paths: ['/a', 'snippet://q', '/b'] }, 'file-shelf');
  assert.deepEqual(fed, [{ paths: ['/a', '/b'], source: 'file-shelf' }]);
  assert.deepEqual(h.owner.record.items.map((i) => i.kind), ['snippet'], 'pinned ones go too');
});

test('a drop onto the pet rustles at 0.85 of the volume while key or mouse sounds are on', async () => {
  const rows = [
    ['key sounds, volume 0.5', { keySoundEnabled: true, mouseSoundEnabled: false, soundVolume: 0.5 }, [0.425]],
    ['mouse sounds, default volume', { keySoundEnabled: false, mouseSoundEnabled: true }, [0.72 * 0.85]],
    ['both off', { keySoundEnabled: false, mouseSoundEnabled: false, soundVolume: 1 }, []],
  ];
  for (const [name, configInit, want] of rows) {
    const h = harness({ configInit });
    await h.owner.bootstrap();
    await h.owner.recycleSide.addDroppedPaths(['/w/a.txt'], { openWindow: false });
    assert.deepEqual(h.rustles, want, name);
  }
});
