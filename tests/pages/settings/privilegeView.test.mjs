// The elevation display's texts for each privilege status the native side can report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { privilegeView } from '../../../frontend-dist/src/settings/privilegeCards.js';

const win = (over) => ({
  platform: 'windows', isElevated: false, detectedElevatedWindow: false, canRelaunchAsAdmin: false, preferAdminLaunch: false,
  canPersistAdmin: false, elevatedAutostartActive: false, ...over,
});

test('the game card: privilege pill, sub line, warning and relaunch button per status', () => {
  const rows = [
    ['linux', { ...win(), platform: 'linux', canRelaunchAsAdmin: true, detectedElevatedWindow: true }, null, '0 进程探测常驻 · 全屏游戏自动防抢焦点', false, false],
    ['plain windows', win(), '普通权限', '0 进程探测常驻 · 全屏游戏自动防抢焦点', false, false],
    ['may relaunch', win({ canRelaunchAsAdmin: true }), '普通权限', '0 进程探测常驻 · 游戏内无响应可点右侧提权', false, true],
    ['blocked, may relaunch', win({ canRelaunchAsAdmin: true, detectedElevatedWindow: true }), '检测到拦截', '检测到高权限游戏拦截：请设「无边框窗口化」并点右侧提权', true, true],
    ['blocked only', win({ detectedElevatedWindow: true }), '检测到拦截', '检测到管理员窗口 · 请在游戏内改为「无边框窗口化」', true, false],
    ['elevated', win({ isElevated: true, detectedElevatedWindow: true, canRelaunchAsAdmin: true }), '管理员运行中', '0 进程探测常驻 · 高权限游戏已可正常监听', false, false],
    ['elevated, remembered, task', win({ isElevated: true, preferAdminLaunch: true, elevatedAutostartActive: true }), '管理员 · 已记住', '0 进程探测常驻 · 开机自启已走免弹窗管理员计划任务', false, false],
  ];
  for (const [name, status, pill, sub, warn, relaunch] of rows) {
    const v = privilegeView(status, {});
    assert.deepEqual([v.privilege?.text ?? null, v.sub, v.warn, v.relaunch.shown], [pill, sub, warn, relaunch], name);
    assert.equal(v.banner.shown, status.platform === 'windows' && !status.isElevated && status.canRelaunchAsAdmin && status.detectedElevatedWindow, `${name}: banner`);
  }
});

test('the passthrough pill, the on-top hint and the preference note', () => {
  assert.deepEqual([{}, { gameSafeMode: false }].map((c) => privilegeView(win(), c, { passthrough: true }).pill),
    [{ text: '游戏中已穿透', cls: 'is-admin' }, { text: '全屏穿透关', cls: '' }]);
  assert.equal(privilegeView(win(), {}, { passthrough: false }).pill.text, '全屏穿透开');
  const blocked = win({ detectedElevatedWindow: true });
  assert.deepEqual([privilegeView(blocked, {}).onTop.shown, privilegeView(blocked, { alwaysOnTop: false }).onTop.shown], [true, false]);
  assert.deepEqual([privilegeView(blocked, {}).onTop.text, privilegeView(blocked, {}).onTop.button],
    ['检测到高权限软件拦截置顶，请将游戏切为「无边框窗口化」或以管理员身份运行帕维。', false]);
  const busy = privilegeView(win({ canRelaunchAsAdmin: true, detectedElevatedWindow: true }), {}, { relaunching: true });
  assert.deepEqual([busy.relaunch.text, busy.relaunch.disabled, busy.banner.text, busy.onTop.buttonText], ['正在重启…', true, '正在重启…', '正在重启…']);
  assert.equal(privilegeView(win({ canPersistAdmin: true }), {}, { applying: true }).preference.note, '正在应用…');
  assert.equal(privilegeView(win({ canPersistAdmin: true }), {}, { dismissed: true }).banner.shown, false);
  assert.deepEqual([win({ canPersistAdmin: true }), { ...win({ canPersistAdmin: true }), platform: 'linux' }].map((s) => privilegeView(s, {}).preference.shown), [true, false]);
});
