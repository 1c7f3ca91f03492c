// The quick menu's state rules: snapshots applied, each control's change shown at once, and the texts
// the card draws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BUILTIN_SKINS, applyControl, applyPetMenuSnapshot, buildQuickMenuView, closesMenu, createInitialState, heightNeedsSending,
  scalePercentOf, wantedMenuHeight,
} from '../../../frontend-dist/src/quickMenu/menuState.js';

const SUMMARIES = {
  fishingTitle: null, storedIdleMode: false, restaurant: { text: '第1关 · 像素饭馆', pct: 8 }, rhythm: { text: 'r', pct: 0 },
  notes: { activeCount: 0, dueCount: 0 },
};
const withSnapshot = (snapshot, top = {}) => ({ ...createInitialState(), ...top, snapshot: { ...createInitialState().snapshot, ...snapshot } });
const view = (snapshot, top = {}, summaries = {}) => buildQuickMenuView(withSnapshot(snapshot, top), { ...SUMMARIES, ...summaries });

test('the skin drawer offers the fourteen built-in skins in order', () => {
  assert.deepEqual(BUILTIN_SKINS.map((s) => `${s.actionId} ${s.skinId} ${s.name}`), [
    'skin_liquid_black liquid_black 液态黑猫', 'skin_silver_fold silver_fold 银斑折耳', 'skin_british_blue british_blue 英短蓝猫',
    'skin_ink_spider ink_spider 极简黑蜘蛛', 'skin_moss_mochi moss_mochi 嫩绿圆蛙', 'skin_zen_capybara zen_capybara 佛系卡皮巴拉',
    'skin_golden_corgi golden_corgi 吐司柯基', 'skin_golden_hamster golden_hamster 黄金熊', 'skin_pudding_hamster pudding_hamster 奶白布丁',
    'skin_silver_hamster silver_hamster 灰白银狐', 'skin_latte_chinchilla latte_chinchilla 拿铁龙猫', 'skin_cloud_sheep cloud_sheep 云朵小羊',
    'skin_blueberry_sheep blueberry_sheep 蓝莓云朵羊', 'skin_strawberry_sheep strawberry_sheep 草莓奶霜羊',
  ]);
  const v = view({ skin: 'custom:fox' }, { customSkins: [{ id: 'custom:fox', name: '小狐' }] });
  assert.deepEqual(v.skins.at(-1), { actionId: 'custom_skin:custom:fox', skinId: 'custom:fox', name: '小狐', active: true }, 'custom row');
  assert.equal(v.header.skinName, '小狐');
  assert.equal(v.header.skinCount, 15);
  assert.equal(v.header.toggleTitle, '当前伙伴：小狐（点击切换或管理定制皮肤）');
  assert.equal(view({ skin: 'custom:gone' }).header.skinName, '液态黑猫', 'a skin in neither list');
});

test('a snapshot is overlaid on the last one; other payloads are ignored', () => {
  for (const bad of [null, [], 'state', 3]) assert.equal(applyPetMenuSnapshot(createInitialState(), bad), null, JSON.stringify(bad));
  const first = applyPetMenuSnapshot(createInitialState(), {
    edgeDocked: true, fileShelfOpen: 1, fileShelfCount: 4.8, snapshot: { stars: 9, skin: 'moss_mochi' }, customSkins: [{ id: 'custom:a', name: 'A' }, 'x'],
  });
  assert.deepEqual([first.edgeDocked, first.fileShelfOpen, first.fileShelfCount], [true, false, 4]);
  assert.deepEqual(first.customSkins, [{ id: 'custom:a', name: 'A' }]);
  const second = applyPetMenuSnapshot(first, { snapshot: { stars: 10 }, fileShelfCount: -2, customSkins: 'none' });
  assert.equal(second.snapshot.skin, 'moss_mochi', 'fields not sent stay');
  assert.equal(second.snapshot.stars, 10);
  assert.equal(second.snapshot.mode, 'idle', 'defaults under everything');
  assert.deepEqual([second.edgeDocked, second.fileShelfCount, second.customSkins], [false, 0, []]);
});

test('each control shows its change before the answer', () => {
  const s = (snapshot, top) => withSnapshot(snapshot, top);
  const cases = [
    ['skin item', s({}), 'skin_cloud_sheep', { skin: 'cloud_sheep' }],
    ['custom skin item', s({}), 'custom_skin:custom:fox', { skin: 'custom:fox' }],
    ['rest from awake', s({ mode: 'awake' }), 'trigger_water', { mode: 'break_reminder' }],
    ['rest ends', s({ mode: 'break_reminder' }), 'trigger_water', { mode: 'awake' }],
    ['nap falls asleep and leaves the edge', s({ mode: 'idle' }, { edgeDocked: true }), 'toggle_sleep', { mode: 'sleepy', edgeDocked: false }],
    ['nap wakes and keeps the edge', s({ mode: 'sleepy' }, { edgeDocked: true }), 'toggle_sleep', { mode: 'awake', edgeDocked: true }],
    ['edge', s({}), 'toggle_edge_dock', { edgeDocked: true }],
    ['shelf', s({}, { fileShelfOpen: true }), 'toggle_file_shelf', { fileShelfOpen: false }],
    ['showcase on wakes a sleepy pet', s({ mode: 'sleepy' }), 'toggle_showcase', { showcaseMode: true, mode: 'awake' }],
    ['showcase off keeps the mode', s({ mode: 'sleepy', showcaseMode: true }), 'toggle_showcase', { showcaseMode: false, mode: 'sleepy' }],
    ['snow auto turns on', s({ snowMode: 'auto' }), 'toggle_snow', { snowMode: 'on', snowActive: true }],
    ['snow active turns off', s({ snowMode: 'auto', snowActive: true }), 'toggle_snow', { snowMode: 'off', snowActive: false }],
    ['cursor', s({ cursorSkinEnabled: true }), 'toggle_cursor_skin', { cursorSkinEnabled: false }],
    ['idle fishing from the snapshot', s({ fishingIdleMode: true }), 'toggle_fishing_idle', { fishingIdleMode: false }],
    ['slider', s({}), 'scale_pct:135', { petScale: 1.35 }],
    ['size back to 100', s({ petScale: 0.5 }), 'scale_pct:100', { petScale: 1 }],
    ['kbm', s({ gamepadMode: 'force', gamepadActive: true }), 'peripheral_kbm',
      { gamepadMode: 'auto', gamepadActive: false, tabletMode: 'auto', tabletActive: false }],
    ['gamepad', s({ tabletMode: 'force', tabletActive: true }), 'peripheral_gamepad',
      { gamepadMode: 'force', gamepadActive: true, tabletMode: 'auto', tabletActive: false }],
    ['tablet', s({ gamepadMode: 'force' }), 'peripheral_tablet', { tabletMode: 'force', tabletActive: true, gamepadMode: 'auto', gamepadActive: false }],
    ['key sound missing counts as on', s({ keySoundEnabled: undefined }), 'toggle_key_sound', { keySoundEnabled: false }],
    ['mouse sound', s({ mouseSoundEnabled: false }), 'toggle_mouse_sound', { mouseSoundEnabled: true }],
    ['alarm sound', s({}), 'toggle_pomo_sound', { pomoSoundEnabled: false }],
    ['mute all while one is on', s({ keySoundEnabled: false, mouseSoundEnabled: false }), 'toggle_sound_all',
      { keySoundEnabled: false, mouseSoundEnabled: false, pomoSoundEnabled: false }],
    ['unmute all', s({ keySoundEnabled: false, mouseSoundEnabled: false, pomoSoundEnabled: false }), 'toggle_sound_all',
      { keySoundEnabled: true, mouseSoundEnabled: true, pomoSoundEnabled: true }],
  ];
  for (const [name, state, actionId, want] of cases) {
    const next = applyControl(state, actionId);
    const got = Object.fromEntries(Object.keys(want).map((k) => [k, k in next && !(k in next.snapshot) ? next[k] : next.snapshot[k]]));
    assert.deepEqual(got, want, name);
  }
  const shown = applyControl(withSnapshot({ fishingIdleMode: undefined }), 'toggle_fishing_idle', { fishingIdle: true });
  assert.equal(shown.snapshot.fishingIdleMode, false, 'idle fishing from the shown switch');
  const plain = withSnapshot({});
  for (const id of ['open_shop', 'pomo_toggle', 'toggle_notes', 'quit']) assert.equal(applyControl(plain, id), plain, `${id} changes nothing`);
});

test('which controls close the menu', () => {
  const closing = ['open_shop', 'open_custom_skins', 'pomo_toggle', 'pomo_skip', 'pomo_reset', 'toggle_notes', 'toggle_file_shelf',
    'open_recap', 'toggle_fishing', 'toggle_restaurant', 'toggle_rhythm', 'open_settings', 'open_community_group', 'quit'];
  const staying = ['skin_liquid_black', 'custom_skin:custom:a', 'trigger_water', 'toggle_edge_dock', 'toggle_sleep', 'toggle_showcase',
    'toggle_snow', 'toggle_cursor_skin', 'toggle_fishing_idle', 'scale_pct:100', 'peripheral_kbm', 'peripheral_gamepad',
    'peripheral_tablet', 'toggle_key_sound', 'toggle_mouse_sound', 'toggle_pomo_sound', 'toggle_sound_all'];
  for (const id of closing) assert.equal(closesMenu(id), true, id);
  for (const id of staying) assert.equal(closesMenu(id), false, id);
});

test('the focus button and the compact grid', () => {
  const cases = [
    ['running focus', { pomoPhase: 'focus', focusRemainingSec: 3725 }, ['running', 'pause', '暂停专注', '62:05', true]],
    ['paused break', { pomoPhase: 'break', pomoPaused: true, focusRemainingSec: 65 }, ['paused', 'play', '已暂停 · 继续休息', '01:05', true]],
    ['running break', { pomoPhase: 'break', focusRemainingSec: 5 }, ['break', 'pause', '暂停休息', '00:05', true]],
    ['idle, unset minutes', { pomoFocusMin: 0 }, ['idle', 'play', '开始专注', '25:00', false]],
    ['idle, too many minutes', { pomoFocusMin: 500 }, ['idle', 'play', '开始专注', '120:00', false]],
    ['idle, rounded', { pomoFocusMin: 7.4 }, ['idle', 'play', '开始专注', '7:00', false]],
    ['paused while idle', { pomoPaused: true, pomoFocusMin: 30 }, ['idle', 'play', '开始专注', '30:00', false]],
  ];
  for (const [name, snapshot, want] of cases) {
    const { focus, compact } = view(snapshot);
    assert.deepEqual([focus.phase, focus.icon, focus.label, focus.clock, focus.subRow], want, name);
    assert.equal(compact, want[0] !== 'idle', `${name}: compact`);
    assert.equal(focus.ticking, want[0] === 'running' || want[0] === 'break', `${name}: ticking`);
  }
});

test('card texts in normal and compact mode', () => {
  const cases = [
    ['keys, normal', {}, { todayKeystrokes: 18420 }, (v) => v.recap.meta, '今日 18,420 敲键'],
    ['keys, compact', { pomoPhase: 'focus' }, { todayKeystrokes: 18420 }, (v) => v.recap.meta, '18.4k 键'],
    ['keys below 10000, compact', { pomoPhase: 'focus' }, { todayKeystrokes: 9999 }, (v) => v.recap.meta, '9,999 键'],
    ['no keys', {}, {}, (v) => v.recap.meta, '打印陪工小票'],
    ['no keys, compact', { pomoPhase: 'break' }, {}, (v) => v.recap.meta, '陪工小票'],
    ['notes due', {}, {}, (v) => [v.notes.meta, v.notes.corner], ['2 条提醒到期', '去看看'], { activeCount: 5, dueCount: 2 }],
    ['notes due, compact', { pomoPhase: 'focus' }, {}, (v) => [v.notes.meta, v.notes.corner], ['2 到期', '到期'], { activeCount: 5, dueCount: 2 }],
    ['notes active', {}, {}, (v) => [v.notes.meta, v.notes.corner], ['5 条待办', null], { activeCount: 5, dueCount: 0 }],
    ['notes none, compact', { pomoPhase: 'focus' }, {}, (v) => v.notes.meta, '随手记'],
    ['notes none', {}, {}, (v) => v.notes.meta, '随手记一笔'],
  ];
  for (const [name, top, snap, pick, want, notes] of cases) {
    const v = view({ ...top, ...snap }, {}, notes ? { notes } : {});
    assert.deepEqual(pick(v), want, name);
  }
  const shelf = [
    [false, 0, false, '拖文件即存'], [false, 3, false, '3 件暂存'], [true, 0, false, '已展开 · 顶边'], [true, 3, false, '已展开 · 3 件'],
    [false, 0, true, '拖入即存'], [true, 0, true, '已展开'], [true, 3, true, '3 件'],
  ];
  for (const [open, n, compact, want] of shelf) {
    const v = view(compact ? { pomoPhase: 'focus' } : {}, { fileShelfOpen: open, fileShelfCount: n });
    assert.equal(v.shelf.meta, want, `shelf open=${open} n=${n} compact=${compact}`);
    assert.equal(v.shelf.corner, open ? '开' : null);
  }
  assert.equal(view({ stars: 268 }).header.shopLabel, '268 商店');
  assert.equal(view({ stars: 0 }).header.shopLabel, '商店');
});

test('status tiles', () => {
  const snow = (snapshot) => {
    const t = view(snapshot).tiles.snow;
    return [t.on, t.auto, t.label, t.title];
  };
  assert.deepEqual(snow({ snowMode: 'auto' }), [false, true, '自动', '已设为天气自动飘雪（点击手动开启）'], 'auto, not snowing');
  assert.deepEqual(snow({ snowMode: 'auto', snowActive: true }), [true, false, '飘雪', '冬日飘雪已开启（点击关闭）'], 'auto, snowing');
  assert.deepEqual(snow({ snowMode: 'off' }), [false, false, '飘雪', '一键开启全屏冬日飘雪主题（鼠标穿透）']);
  const cursor = (snapshot) => {
    const t = view(snapshot).tiles.cursor;
    return [t.on, t.unavailable, t.label, t.title];
  };
  assert.deepEqual(cursor({ cursorSkinEnabled: true, cursorSkinLabel: ' 自定义暂不支持 ' }),
    [false, true, '暂停', '当前自定义皮肤暂不支持跟随指针（可在设置改用固定官方形象，或点击关闭）'], 'unavailable');
  assert.deepEqual(cursor({ cursorSkinEnabled: true, cursorSkinLabel: '英短蓝猫' }), [true, false, '指针', '指针已开启（跟随 英短蓝猫）· 点击恢复系统默认']);
  assert.deepEqual(cursor({ cursorSkinEnabled: true }), [true, false, '指针', '指针已开启 · 点击恢复系统默认']);
  assert.deepEqual(cursor({ cursorSkinLabel: '自定义暂不支持' }), [false, false, '指针', '点击开启桌宠联动鼠标指针皮肤'], 'off');
  const tiles = view({ mode: 'sleepy', showcaseMode: true }, { edgeDocked: true }).tiles;
  assert.deepEqual([tiles.rest.label, tiles.edge.label, tiles.nap.label, tiles.showcase.on], ['休息', '回归', '唤醒', true]);
  assert.equal(view({ mode: 'break_reminder' }).tiles.rest.title, '结束休息提醒');
});

test('size, devices, sounds and the idle switch', () => {
  for (const [petScale, pct] of [[0.1, 30], [5, 200], [undefined, 100], [0, 100], [1.234, 123], [NaN, 100]]) {
    assert.equal(view({ petScale }).size.percent, pct, `scale ${petScale}`);
  }
  assert.deepEqual(view({ petScale: 1.2 }).size, { percent: 120, valueText: '120%', changed: true, title: '点击一键恢复 100% 默认大小' });
  assert.equal(view({}).size.title, '当前为默认 100% 大小');
  const devices = [[{ gamepadActive: true, tabletMode: 'force' }, 'gamepad'], [{ gamepadMode: 'force' }, 'gamepad'],
    [{ tabletActive: true }, 'tablet'], [{ gamepadMode: 'off', tabletMode: 'auto' }, 'kbm']];
  for (const [snapshot, want] of devices) assert.equal(view(snapshot).device, want, JSON.stringify(snapshot));
  const muted = view({ keySoundEnabled: false, mouseSoundEnabled: false, pomoSoundEnabled: false }).sound;
  assert.deepEqual([muted.allOff, muted.muteLabel], [true, '恢复全部音效']);
  assert.deepEqual([view({ keySoundEnabled: false }).sound.allOff, view({}).sound.muteLabel], [false, '全部静音']);
  assert.equal(view({}, {}, { storedIdleMode: true }).play.idleOn, true, 'stored mode when the snapshot has none');
  assert.equal(view({ fishingIdleMode: false }, {}, { storedIdleMode: true }).play.idleOn, false, 'the snapshot wins');
  assert.equal(view({}).play.restaurant.pct, 10, 'a record without progress shows a bar of 10');
});

test('slider values and the height fit', () => {
  for (const [value, want] of [['', 100], ['abc', 100], [250, 200], [29.6, 30], ['150', 150], [null, 100]]) {
    assert.equal(scalePercentOf(value), want, `slider ${value}`);
  }
  const cases = [
    ['tall content', { offsetHeight: 660, clientHeight: 658, scrollHeight: 900, rectHeight: 660 }, 680],
    ['tiny content', { offsetHeight: 40, clientHeight: 38, scrollHeight: 38, rectHeight: 40 }, 140],
    ['border counted', { offsetHeight: 496, clientHeight: 494, scrollHeight: 494, rectHeight: 496 }, 516],
    ['fractional box', { offsetHeight: 0, clientHeight: 0, scrollHeight: 0, rectHeight: 500.2 }, 521],
  ];
  for (const [name, metrics, want] of cases) assert.equal(wantedMenuHeight(metrics), want, name);
  assert.equal(heightNeedsSending(0, 516, 516), true, 'nothing sent yet');
  assert.equal(heightNeedsSending(516, 516, 517), false, 'sent and applied');
  assert.equal(heightNeedsSending(516, 516, 436), true, 'sent but the window is lower');
  assert.equal(heightNeedsSending(516, 530, 516), true, 'a new height');
});
