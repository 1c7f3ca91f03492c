// The pet page host booted with a scripted shell and a fake clock: actions on a docked pet, the dock toggle's
// failure, the gaze from local pointer moves, daydream bubbles, skin switches, theme presets, minigames
// opening, the debugging triggers and what the boot loads store.
import '../quietMockTimers.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bootPetPage } from './petPageRig.mjs';

const docked = async (rig, edge = 'left') => {
  await rig.fire('pet-dock-changed', { docked: true, edge });
  assert.equal(rig.sm.edgeDocked, true, 'the state machine holds the docked pet');
};

test('the nap and the flip demo undock a docked pet first, on the page at once and natively', async () => {
  const rows = [
    // [action, docked first, mode before, expected mode, undocks]
    ['toggle_sleep', true, 'awake', 'sleepy', true],
    ['toggle_sleep', false, 'awake', 'sleepy', false],
    ['toggle_sleep', false, 'sleepy', 'awake', false],
  ];
  for (const [action, dockFirst, before, expected, undocks] of rows) {
    const rig = await bootPetPage({ answers: { undock_pet: { docked: false, edge: null } } });
    if (before === 'sleepy') rig.sm.enterSleep(rig.perfNow(), { manual: true });
    if (dockFirst) await docked(rig);
    await rig.fire('pet-action', { action });
    const name = `${action} docked=${dockFirst} from ${before}`;
    assert.equal(rig.sm.mode, expected, name);
    assert.equal(rig.named('undock_pet').length, undocks ? 1 : 0, `${name}: undock_pet`);
    assert.deepEqual(rig.page.dock, { docked: false, edge: null }, `${name}: the page's dock state`);
  }
  const rig = await bootPetPage({ answers: { undock_pet: { docked: false, edge: null } } });
  await docked(rig);
  await rig.fire('pet-action', { action: 'demo_keyboard_flip' });
  assert.ok(rig.sm.keyboardFlipUntil > rig.perfNow(), 'the flip demo plays once undocked');
  assert.equal(rig.named('undock_pet').length, 1);
});

test('the dock toggle adopts its answer; when it fails the page keeps what the native side reports', async () => {
  const fail = new Error('window gone');
  const rows = [
    // [name, toggle answer, get_dock_state answer, expected dock]
    ['answered', { docked: true, edge: 'right' }, null, { docked: true, edge: 'right' }],
    ['failed, still docked natively', fail, { docked: true, edge: 'left' }, { docked: true, edge: 'left' }],
    ['failed, undocked natively', fail, { docked: false, edge: null }, { docked: false, edge: null }],
    ['failed, nothing known', fail, fail, { docked: true, edge: 'left' }],
  ];
  for (const [name, toggle, state, expected] of rows) {
    const rig = await bootPetPage({ answers: { toggle_edge_dock: toggle, get_dock_state: state } });
    await docked(rig);
    await rig.fire('pet-action', { action: 'toggle_edge_dock', edge: 'right' });
    assert.deepEqual(rig.page.dock, expected, name);
    assert.equal(rig.sm.edgeDocked, expected.docked, `${name}: the state machine`);
    assert.deepEqual(rig.named('toggle_edge_dock').map((c) => c.args), [{ edge: 'right' }], `${name}: the edge asked for`);
  }
});

test('pointer moves over the stage steer the gaze until the first global mouse move', async () => {
  const rig = await bootPetPage();
  const local = (x, y) => rig.dom.dispatch('stage', 'pointermove', { clientX: x, clientY: y, buttons: 0, pointerId: 1 });
  local(120, 90);
  assert.deepEqual(rig.sm.pointerClient, { x: 120, y: 90 }, 'a local move before any global one');
  assert.equal(rig.sm.lastPointerMoveAt, rig.perfNow(), 'on the state machine clock');
  await rig.fire('global-input', { kind: 'mouse_move', x: 720, y: 450, screenW: 1440, screenH: 900 });
  const globalPoint = { ...rig.sm.pointerClient };
  assert.deepEqual(globalPoint, { x: 210, y: 165 }, 'the global move in window points');
  local(30, 40);
  assert.deepEqual(rig.sm.pointerClient, globalPoint, 'local moves no longer steer');
});

test('a daydream bubble coming or going pushes the hit rectangles at once, not at the next round', async () => {
  const rig = await bootPetPage();
  await rig.advance(1000);
  const before = rig.named('update_hit_rects').length;
  const bubble = { x: 0.62, y: 0.05, w: 0.3, h: 0.25 };
  rig.renderer.rects.push(bubble);
  assert.equal(typeof rig.renderer.handlers.onDaydreamVisibilityChange, 'function', 'the renderer is given the handler');
  rig.renderer.handlers.onDaydreamVisibilityChange(true);
  await rig.advance(0);
  const pushes = rig.named('update_hit_rects').slice(before);
  assert.equal(pushes.length, 1, 'one push at once');
  assert.ok(pushes[0].args.rects.some((r) => r.x === bubble.x && r.w === bubble.w), JSON.stringify(pushes[0].args.rects));
});

const FROG_SHOP = {
  version: 3, stars: 20, unlockedIds: ['frog_crown', 'wizard_hat', 'cat_teacup_hat'],
  equippedBySpecies: { frog: { head: 'frog_crown' }, cat: { head: 'wizard_hat' } },
};

test('a skin switch ends the shop previews and draws the new species in its own outfit in one step', async () => {
  const rig = await bootPetPage({ files: { shop: FROG_SHOP } });
  await rig.fire('secondary-windows-changed', { shop: true, fileShelf: true });
  await rig.fire('shop-preview', { accessoryId: 'cat_teacup_hat', color: '#ff0000' }, 'shop');
  assert.equal(rig.handle.shopPreview.item, 'cat_teacup_hat', 'a preview runs');
  const shelfSyncs = rig.sent('file-shelf-sync').length;
  const applied = rig.renderer.applied().length;
  rig.pp.applyConfigPatch({ skin: 'moss_mochi' });
  await rig.settle();
  const patches = rig.renderer.applied().slice(applied);
  assert.equal(patches.length, 1, `one renderer step: ${JSON.stringify(patches)}`);
  assert.equal(patches[0].skin, 'moss_mochi');
  assert.equal(patches[0].headAccessory, 'frog_crown', 'the frog comes in its own outfit');
  assert.equal(rig.page.config.headAccessory, 'frog_crown', 'and the settings say so');
  assert.deepEqual(rig.handle.shopPreview, { item: null, outfit: null, species: null, scene: null, lastReactAt: rig.handle.shopPreview.lastReactAt });
  assert.equal(rig.sm.machineKind, 'frog', 'the frog machine');
  assert.equal(rig.sent('file-shelf-sync').length, shelfSyncs + 1, 'the shelf hears the new species');
  assert.equal(rig.sent('file-shelf-sync').at(-1).payload.activeSpecies, 'frog');
});

test('the same skin applied while the shop shows another species brings the pet back at once', async () => {
  const rig = await bootPetPage({ files: { shop: FROG_SHOP } });
  await rig.fire('shop-preview', { accessoryId: 'frog_crown', species: 'frog' }, 'shop');
  assert.equal(rig.renderer.config.skin, 'moss_mochi', 'the shop shows the frog');
  const applied = rig.renderer.applied().length;
  rig.pp.applyConfigPatch({ skin: 'liquid_black' });
  const [patch, ...more] = rig.renderer.applied().slice(applied);
  assert.deepEqual(more, []);
  assert.deepEqual([patch.skin, patch._skipSwitchAnim, patch.headAccessory], ['liquid_black', true, 'wizard_hat']);
  assert.equal(rig.handle.shopPreview.species, null);
  assert.equal(rig.sm.machineKind || 'pet', 'pet');
});

test('an unknown skin falls back to the default and its machine; a package revision alone reaches the renderer', async () => {
  const rig = await bootPetPage({ files: { shop: FROG_SHOP } });
  rig.pp.applyConfigPatch({ skin: 'moss_mochi' });
  assert.equal(rig.sm.machineKind, 'frog');
  rig.pp.applyConfigPatch({ skin: 'no_such_skin' });
  assert.deepEqual([rig.page.config.skin, rig.sm.machineKind || 'pet', rig.page.config.headAccessory], ['liquid_black', 'pet', 'wizard_hat']);
  const applied = rig.renderer.applied().length;
  rig.pp.applyConfigPatch({ _skinRevision: 77 });
  const patches = rig.renderer.applied().slice(applied);
  assert.deepEqual(patches.map((p) => p._skinRevision), [77], JSON.stringify(patches));
});

test('gamepad, tablet and eye presets set their colours like the desk preset; auto and custom keep them', async () => {
  const rig = await bootPetPage();
  const rows = [
    [{ gamepadThemePreset: 'xbox_noir' }, { gamepadShellColor: '#1e2024', gamepadGripColor: '#2e3138', gamepadStickColor: '#141518', gamepadAccentColor: '#38c96b' }],
    [{ tabletThemePreset: 'matcha_pad' }, { tabletBodyColor: '#3b4f40', tabletCanvasColor: '#f4f7ee', tabletPenColor: '#dce8d5', tabletAccentColor: '#7bc950' }],
    [{ catEyePreset: 'amber_blue' }, { catEyeColorLeft: '#dfbe55', catEyeColorRight: '#6eb8e8', catHeterochromia: true }],
    [{ catEyePreset: 'emerald' }, { catEyeColorLeft: '#63b87a', catEyeColorRight: '#63b87a', catHeterochromia: false }],
    [{ deskThemePreset: 'sakura_milk' }, { deskBaseColor: '#6b4e5a', deskKeyColor: '#fff7f9', deskAccentColor: '#f288a8', deskMouseColor: '#fff7f9' }],
  ];
  for (const [patch, colours] of rows) {
    rig.pp.applyConfigPatch(patch);
    const got = Object.fromEntries(Object.keys(colours).map((k) => [k, rig.page.config[k]]));
    assert.deepEqual(got, colours, JSON.stringify(patch));
    const drawn = Object.fromEntries(Object.keys(colours).map((k) => [k, rig.renderer.config[k]]));
    assert.deepEqual(drawn, colours, `${JSON.stringify(patch)} reaches the renderer`);
  }
  const kept = { ...rig.page.config };
  for (const patch of [{ gamepadThemePreset: 'auto' }, { tabletThemePreset: 'custom' }, { catEyePreset: 'auto' }]) {
    rig.pp.applyConfigPatch(patch);
    for (const k of ['gamepadShellColor', 'tabletBodyColor', 'catEyeColorLeft', 'catHeterochromia']) assert.equal(rig.page.config[k], kept[k], `${JSON.stringify(patch)} keeps ${k}`);
  }
  await rig.advance(400);
  const saved = JSON.parse(rig.named('save_user_settings').at(-1).args.payload);
  assert.deepEqual([saved.gamepadShellColor, saved.tabletPenColor, saved.catEyeColorRight], ['#1e2024', '#dce8d5', '#63b87a'], 'stored');
});

test('a minigame opening gets the shop summary; other windows do not', async () => {
  const rig = await bootPetPage({ files: { shop: { version: 3, stars: 37, lifetimeStars: 50, unlockedIds: ['chef_hat'] } } });
  await rig.fire('secondary-windows-changed', { settings: true });
  assert.equal(rig.sent('shop-state-updated').length, 0, 'settings opening sends none');
  await rig.fire('secondary-windows-changed', { settings: true, restaurant: true });
  const sent = rig.sent('shop-state-updated');
  assert.ok(sent.some((e) => e.label === 'restaurant'), JSON.stringify(sent.map((e) => e.label)));
  const summary = sent.find((e) => e.label === 'restaurant').payload;
  assert.deepEqual([summary.stars, summary.lifetimeStars, summary.unlockedIds], [37, 50, ['chef_hat']]);
  const count = sent.length;
  await rig.fire('secondary-windows-changed', { settings: true, restaurant: true });
  assert.equal(rig.sent('shop-state-updated').length, count, 'only on opening');
});

test('the debugging handle starts a daydream, a paw lick, a species act and a music demo', async () => {
  const rig = await bootPetPage();
  const h = rig.handle;
  assert.equal(h.triggerDaydream(), true);
  assert.equal(rig.sm.daydream.phase, 'showing', 'a daydream shows');
  rig.sm.dismissDaydreamBubble(rig.perfNow(), true);
  h.triggerPawLick('L');
  assert.deepEqual([rig.sm.act, rig.sm.lickSide], ['lick', 'L'], 'a left paw lick');
  await rig.advance(5000);
  assert.equal(h.triggerSpeciesAct('tail_pounce'), true);
  assert.equal(rig.sm.act, 'tail_pounce');
  assert.equal(rig.sm.actOrigin, 'user');
  await rig.advance(6000);
  h.startMusicDemo();
  assert.deepEqual([rig.sm.musicActive, rig.sm.musicBpm, rig.sm.musicMode], [true, 120, 'realtime'], 'the demo beats');
  await rig.advance(4000);
  assert.equal(rig.sm.musicActive, true, 'still beating 4 s in');
  assert.ok(rig.sm.musicBeatPulse > 0);
  await rig.advance(4500);
  assert.deepEqual([rig.sm.musicActive, rig.sm.musicMode], [false, 'idle'], 'over after 8 s');
});

const RESTAURANT_FILE = { version: 2, updatedAt: 5000, stageRecords: { 1: { clears: 2, bestStars: 3, bestScore: 900 }, 2: { clears: 1, bestStars: 1, bestScore: 300 } } };
const RHYTHM_FILE = {
  version: 1, updatedAt: 9000, audioOffsetMs: 0,
  chartRecords: { 'vinyl_morning:chill': { clears: 3, bestScore: 81000, fc: true }, 'neon_alley:groove': { clears: 1, bestScore: 52000 } },
};

test('at boot the stored restaurant and rhythm copies reach the local mirrors, signed out too', async () => {
  const rows = [
    ['no local copies', {}, 0],
    ['an older local rhythm copy with its own audio offset', { pawvella_rhythm_v1: { version: 1, updatedAt: 10, audioOffsetMs: 40, chartRecords: {} } }, 40],
  ];
  for (const [name, local, offset] of rows) {
    const rig = await bootPetPage({ files: { restaurant: RESTAURANT_FILE, rhythm: RHYTHM_FILE }, local, answers: { account_get_status: { authenticated: false } } });
    const restaurant = rig.storage.json('pawvella_restaurant_v1');
    const rhythm = rig.storage.json('pawvella_rhythm_v1');
    assert.ok(restaurant && restaurant.stageRecords['1'] && restaurant.stageRecords['2'], `${name}: ${JSON.stringify(restaurant)}`);
    assert.equal(restaurant.stageRecords['1'].bestStars, 3, name);
    assert.deepEqual(Object.keys(rhythm.chartRecords).sort(), ['neon_alley:groove', 'vinyl_morning:chill'], name);
    assert.equal(rhythm.audioOffsetMs, offset, `${name}: the audio offset`);
  }
});

test('a fishing record with progress the file lacks is stored after the boot load, without a cloud sync', async () => {
  const progress = { version: 5, totalCatches: 3, updatedAt: 7000, speciesRecords: {} };
  const rows = [
    ['local progress, empty file', { pawvella_fishing_v1: progress }, '', 1],
    ['no progress anywhere', {}, '', 0],
    ['the file holds it already', {}, progress, 0],
    ['the file failed to load', { pawvella_fishing_v1: progress }, new Error('unreadable'), 0],
  ];
  for (const [name, local, file, saves] of rows) {
    const rig = await bootPetPage({ files: { fishing: file }, local });
    // The boot load's own save, before the next state loads (the minigame hub may save later on).
    const stored = rig.calls.slice(0, rig.calls.findIndex((c) => c.cmd === 'load_restaurant_state')).filter((c) => c.cmd === 'save_fishing_state');
    assert.equal(stored.length, saves, name);
    if (saves) assert.equal(JSON.parse(stored[0].args.payload).totalCatches, 3, name);
    assert.equal(rig.named('account_sync_now').length, 0, `${name}: no cloud sync`);
  }
});

test('a reminder falling due wakes a sleeping pet gently; an awake pet is left alone', async () => {
  const rig = await bootPetPage();
  assert.equal(rig.pp.wakeGently(), false, 'awake: nothing to do');
  rig.sm.enterSleep(rig.perfNow(), { manual: true });
  assert.equal(rig.pp.wakeGently(), true);
  assert.notEqual(rig.sm.mode, 'sleepy', 'a manual nap ends too');
  assert.equal(rig.sm.anger, 0, 'gently: no grumpy wake');
});

test('custom keyboards changed: a new revision of the keyboard on the desk is drawn again at once, other lists leave it', async () => {
  const mine = (revision, color) => ({ id: 'custom_kb:mine', name: 'Mine', keyboardVersion: revision, appearance: { chassis: { color } } });
  const other = { id: 'custom_kb:other', name: 'Other', keyboardVersion: 1, appearance: {} };
  const rig = await bootPetPage({
    answers: { list_custom_keyboards: [mine(1, '#111111')] },
    files: { shop: { version: 3, stars: 1, equippedKeyboardId: 'custom_kb:mine', updatedAt: 1 } },
  });
  assert.equal(rig.renderer.config.deskKeyboardTheme, 'custom_kb:mine', 'worn at boot');
  const redraws = async (list) => {
    const before = rig.renderer.applied().length;
    await rig.fire('custom-keyboards-changed', list);
    return rig.renderer.applied().slice(before).filter((p) => 'deskKeyboardTheme' in p).map((p) => p.deskKeyboardTheme);
  };
  assert.deepEqual(await redraws([mine(1, '#111111')]), [], 'the same package: nothing to draw');
  assert.deepEqual(await redraws([mine(1, '#111111'), other]), [], 'another keyboard added');
  assert.deepEqual(await redraws([mine(2, '#222222'), other]), ['custom_kb:mine'], 'a new revision under the same id');
  assert.deepEqual(await redraws([mine(2, '#333333'), other]), ['custom_kb:mine'], 'a new look under the same revision');
  assert.deepEqual(await redraws([other]), ['kb_default'], 'gone: the default board');
  assert.equal(rig.page.config.deskKeyboardTheme, 'kb_default');
});

test('a rescue ends a file drag under way: the recycle look goes with the rebuild', async () => {
  const rig = await bootPetPage();
  await rig.fire('pet-file-drag', { kind: 'enter', nx: 0.5, ny: 0.5, inHit: true, paths: ['/home/u/notes.txt'] });
  assert.notEqual(rig.sm.fileRecycle.phase, null, 'the drag shows the recycle look');
  await rig.fire('pet-rescue', { reason: 'rescue_pet_window' });
  assert.equal(rig.sm.fileRecycle.phase, null, 'the rescue clears it');
  assert.ok(rig.renderer.calls.some(([name, why]) => name === 'forceRebuild' && why === 'user_rescue_pet_window'));
});

// The tray's sender runs only inside the shell, which the bridge looks for on the global window.
async function withShellWindow(run) {
  const had = Object.prototype.hasOwnProperty.call(globalThis, 'window');
  const before = globalThis.window;
  globalThis.window = { __PAWVELLA_SHELL__: { invoke: () => Promise.resolve(null) } };
  try {
    await run();
  } finally {
    if (had) globalThis.window = before;
    else delete globalThis.window;
  }
}

test('the menus count the shelf\'s items and hear a change at once; an open shelf follows the settings; off closes it', async () => {
  await withShellWindow(async () => {
    const shelfFile = { version: 1, revision: 2, updatedAt: 5, items: [{ path: '/w/a' }, { path: '/w/b' }, { path: '/w/c' }] };
    const rig = await bootPetPage({ answers: {
      load_file_shelf_state: JSON.stringify(shelfFile),
      inspect_shelf_paths: ({ paths }) => paths.map((path) => ({ path, name: path.slice(3), exists: true })),
    } });
    const count = () => rig.named('sync_menu_state').at(-1)?.args.snapshot.fileShelfCount;
    await rig.advance(600);
    assert.equal(count(), 3, 'the snapshot counts the shelf');
    const sends = rig.named('sync_menu_state').length;
    await rig.fire('shelf-commit', { op: 'add_snippet', content: '一段文字' }, 'file-shelf');
    assert.equal(rig.named('sync_menu_state').length, sends + 1, 'sent at once, not at the next round');
    assert.equal(count(), 4);

    await rig.fire('secondary-windows-changed', { fileShelf: true });
    const syncs = rig.sent('file-shelf-sync').length;
    rig.pp.applyConfigPatch({ fileRecycleEnabled: false });
    await rig.settle();
    assert.equal(rig.sent('file-shelf-sync').length, syncs + 1, 'the open shelf hears the change');
    assert.equal(rig.sent('file-shelf-sync').at(-1).payload.fileRecycleEnabled, false);
    assert.deepEqual(rig.named('close_file_shelf_window'), []);
    rig.pp.applyConfigPatch({ fileShelfEnabled: false });
    await rig.settle();
    assert.deepEqual(rig.named('close_file_shelf_window').map((c) => c.args), [{ destroy: true }], 'switched off: the window goes');
  });
});

test('sounds of a file drag on the pet tell the back end a local sound plays while music is read by ear', async () => {
  const rig = await bootPetPage({ answers: {
    inspect_shelf_paths: ({ paths }) => paths.map((path) => ({ path, name: path.slice(3), exists: true })),
    inspect_recycle_paths: ({ paths }) => ({ items: paths.map((path) => ({ path, name: 'f', isDir: false, sizeBytes: 4 })), totalBytes: 4,
      hasDir: false, blocked: false, blockReason: '', sizeEstimated: false }),
  } });
  await rig.fire('music-rhythm-status', { enabled: true, active: false, mode: 'fallback' });
  const notices = () => rig.named('notify_local_sfx').length;
  await rig.fire('pet-file-drag', { kind: 'enter', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/x.txt'] });
  await rig.fire('pet-file-drag', { kind: 'over', nx: 0.8, ny: 0.4, inHit: true, paths: ['/w/x.txt'] });
  assert.equal(notices(), 1, 'the hover rustle over the recycle side');
  await rig.advance(1000);
  await rig.fire('pet-file-drag', { kind: 'drop', nx: 0.2, ny: 0.4, inHit: true, paths: ['/w/y.txt'] });
  await rig.advance(50);
  assert.equal(notices(), 2, 'the rustle of a drop onto the shelf');
});
