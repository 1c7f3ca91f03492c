// The account panel of the settings page in Chromium with a scripted shell: the sign-in sheet's three
// steps, the code boxes and cool-down, the popover's placement, avatar saves, pull confirmation and the
// devices list. Screenshots are written for review.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../lib/chromium.mjs';
import { startStaticServer } from '../lib/static-server.mjs';
import { pauseClock } from '../lib/pageClock.mjs';

// frontend-dist alone: the fixture pages have a settings page of their own.
const env = { server: null, browser: null };
before(async () => {
  env.server = await startStaticServer([fileURLToPath(new URL('../../../frontend-dist', import.meta.url))]);
  env.browser = await launchChromium();
});
after(async () => {
  await env.browser?.close();
  await env.server?.close();
});
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-account-ui');
mkdirSync(shots, { recursive: true });

// Commands answer from window.__answers: a value, { reject }, 'hold', or a list taken one by one
// (whose items may be { reject } or { hold: ms, value }).
function installFakeShell() {
  window.__calls = [];
  window.__answers = {};
  window.__listeners = {};
  window.__PAWVELLA_SHELL__ = {
    invoke(cmd, args) {
      window.__calls.push({ cmd, args: args ?? null, at: performance.now() });
      let answer = window.__answers[cmd];
      if (Array.isArray(answer)) answer = answer.length > 1 ? answer.shift() : answer[0];
      if (answer === 'hold') return new Promise(() => {});
      if (answer && answer.reject !== undefined) return Promise.reject(answer.reject);
      if (answer && answer.hold !== undefined) {
        return new Promise((resolve, reject) => setTimeout(() => (answer.fail ? reject(answer.fail) : resolve(answer.value)), answer.hold));
      }
      return Promise.resolve(answer === undefined ? null : answer);
    },
    listen(event, handler) {
      (window.__listeners[event] ??= []).push(handler);
      return Promise.resolve(() => {});
    },
    emit(event, payload) {
      window.__calls.push({ emit: event, payload, at: performance.now() });
      return Promise.resolve();
    },
    getCurrentWindow: () => ({ label: 'settings' }),
  };
}

const user = { id: 'u1', shortUid: 'PV7K2Q', email: 'mia@example.com', displayName: 'Mia', avatarColor: 'cat:#55769c', hasPassword: true, createdAt: 1 };
const authed = (over = {}) => ({
  authenticated: true, user, lastSyncAt: Math.floor(Date.now() / 1000) - 120, lastRevision: 3, cloudStars: 128,
  cloudUnlockedCount: 4, cloudFishingDiscovered: 12, cloudFishingWorkshopLevel: 5, cloudRestaurantClearedStages: 3,
  cloudRhythmClearedTracks: 0, cloudHasCosmetics: false, cloudCosmeticsUpdatedAt: 0, cloudHasSettings: true,
  cloudSettingsUpdatedAt: Date.now() - 3 * 3600 * 1000, lastNotice: null, ...over,
});
const signedOut = { authenticated: false, user: null, lastSyncAt: 0, lastRevision: 0, cloudStars: 0, lastNotice: null };
const syncResult = (status, notice = null) => ({ status, shopUpdated: false, settingsUpdated: false, fishingUpdated: false, restaurantUpdated: false, rhythmUpdated: false, notice });

async function openSettings({ shell = true, status = signedOut, viewport = { width: 760, height: 620 }, clock = false } = {}) {
  const page = await env.browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  if (clock) await page.clock.install();
  if (shell) {
    await page.addInitScript(installFakeShell);
    await page.addInitScript((s) => { window.__initialStatus = s; }, status);
    await page.addInitScript(() => { window.__answers.account_get_status = window.__initialStatus; });
  }
  await page.goto(`${env.server.url}/settings.html`);
  await page.waitForFunction(() => window.pawvellaSettings !== undefined);
  await page.evaluate(() => window.pawvellaSettings.ready);
  // The console shows one tab at a time: the account checks look at the sync tab.
  await page.evaluate(() => window.pawvellaSettings.switchSettingsTab('sync', { animate: false }));
  return { page, errors };
}

const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c), cmd);
const answer = (page, cmd, value) => page.evaluate(([c, v]) => { window.__answers[c] = v; }, [cmd, value]);
const visibleText = (page, selector) => page.locator(selector).filter({ visible: true }).first().textContent();

test('outside the shell the sheet refuses to sign in and the trigger stays signed out', async () => {
  const { page, errors } = await openSettings({ shell: false });
  try {
    assert.equal(await page.textContent('.pv-acct-trigger-name'), '登录同步');
    assert.equal(await page.textContent('.pv-acct-trigger-sub'), '本地离线');
    await page.click('#s-sidebar-account');
    await page.click('.pv-signin-tab:text("验证码登录")');
    await page.fill('.pv-signin-pane:not([hidden]) input[type="email"]', 'mia@example.com');
    await page.click('text=获取验证码');
    await page.waitForFunction(() => document.querySelector('.pv-signin-pane:not([hidden]) .pv-signin-msg').textContent !== '');
    assert.equal(await visibleText(page, '.pv-signin-msg'), '请在桌面端应用内使用此登录入口');
    assert.equal(await page.textContent('.pv-acct-trigger-name'), '登录同步');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a code sign-up: bad address, six pasted digits verifying once, step 3 and the notice', async () => {
  const { page, errors } = await openSettings({ clock: true });
  try {
    await page.click('#s-sidebar-account');
    assert.equal(await page.textContent('.pv-signin-title'), '登录帕维账号');
    await page.screenshot({ path: join(shots, 'signin-step1-password.png') });
    await page.click('text=新用户用验证码注册');
    const email = page.locator('.pv-signin-pane:not([hidden]) input[type="email"]');
    await email.fill('abc');
    await page.click('text=获取验证码');
    assert.equal(await visibleText(page, '.pv-signin-msg'), '请输入有效的邮箱地址');
    assert.equal((await calls(page, 'account_send_otp')).length, 0, 'no request for a bad address');

    await answer(page, 'account_send_otp', { email: 'mia@example.com', expiresIn: 600, cooldownSeconds: 60, devCode: '482913' });
    await email.fill('  Mia@Example.com ');
    // Only the test moves the clock while the cool-down counts (nothing else waits on it here).
    await pauseClock(page, 2000);
    await page.click('text=获取验证码');
    await page.waitForSelector('.pv-signin-boxes', { state: 'visible' });
    assert.deepEqual((await calls(page, 'account_send_otp')).map((c) => c.args), [{ email: 'Mia@Example.com' }]);
    assert.equal(await page.textContent('.pv-signin-sent'), '验证码已发送至 mia@example.com');
    assert.equal(await page.textContent('.pv-signin-chip'), '本地调试码 482913 · 点击填入');
    assert.equal(await page.textContent('.pv-signin-resend button'), '60s 后重发');
    assert.equal(await page.isDisabled('.pv-signin-resend button'), true);
    await page.screenshot({ path: join(shots, 'signin-step2-code.png') });
    await page.clock.runFor(59000);
    assert.equal(await page.textContent('.pv-signin-resend button'), '1s 后重发');
    await page.clock.runFor(1000);
    assert.equal(await page.textContent('.pv-signin-resend button'), '重新发送');
    assert.equal(await page.isDisabled('.pv-signin-resend button'), false);
    await page.clock.resume();

    const newUser = { ...user, displayName: 'mia', hasPassword: false };
    await answer(page, 'account_verify_otp', [{ reject: '验证码不正确或已过期' }, syncResult(authed({ user: newUser }), '登录成功，星星与小游戏进度已自动同步；云端已有装扮/设置备份，可随时手动拉取')]);
    const paste = (box, textValue) => page.evaluate(([i, t]) => {
      const data = new DataTransfer();
      data.setData('text', t);
      document.querySelectorAll('.pv-signin-box')[i].dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, [box, textValue]);
    await paste(3, '11 1111');
    await page.clock.runFor(200);
    await page.waitForFunction(() => document.querySelector('.pv-signin-step:not([hidden]) .pv-signin-msg.is-error'));
    assert.equal(await visibleText(page, '.pv-signin-msg'), '验证码不正确或已过期');
    assert.deepEqual(await page.$$eval('.pv-signin-box', (b) => b.map((x) => x.value).join('')), '', 'a refused code clears the boxes');

    await paste(2, 'code: 123-456');
    await page.clock.runFor(200);
    await page.waitForSelector('.pv-signin-title:text("顺手设置密码")');
    const verifies = await calls(page, 'account_verify_otp');
    assert.equal(verifies.length, 2, 'each full paste verifies once');
    assert.deepEqual(verifies[1].args, { email: 'mia@example.com', code: '123456' });
    const flush = await page.evaluate(() => window.__calls.filter((c) => c.emit === 'pet-action').map((c) => c.payload.action));
    assert.deepEqual(flush.slice(-2), ['flush_shop_state', 'request_state'], 'the sign-in is flush-wrapped');
    assert.equal(await page.textContent('.pv-acct-trigger-name'), 'mia');
    await page.screenshot({ path: join(shots, 'signin-step3-password.png') });

    const field = page.locator('.pv-signin-step:not([hidden]) input[type="password"]');
    for (const bad of ['1234567', 'x'.repeat(73)]) {
      await field.fill(bad);
      await page.click('text=保存密码');
      assert.equal(await visibleText(page, '.pv-signin-msg'), '密码长度需在 8–72 位之间');
    }
    assert.equal((await calls(page, 'account_set_password')).length, 0, 'no request for a refused length');
    await answer(page, 'account_set_password', authed({ user: { ...newUser, hasPassword: true } }));
    await field.fill('correct horse');
    await page.click('text=保存密码');
    await page.waitForSelector('.pv-acct-pop:not([hidden])');
    assert.deepEqual((await calls(page, 'account_set_password'))[0].args, { newPassword: 'correct horse', currentPassword: null });
    assert.equal(await page.textContent('.pv-acct-toast'), '登录密码已设置');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a password sign-in from a new device continues with the code; the forgotten password reaches step 3', async () => {
  const { page, errors } = await openSettings();
  try {
    const prompt = { code: 'NEW_DEVICE_OTP_REQUIRED', cooldownSeconds: 45, devCode: '777111', email: 'mia@example.com', message: '检测到新设备登录，已向邮箱发送 6 位安全验证码' };
    await answer(page, 'account_login_password', { reject: `__PV_NEW_DEVICE_OTP__:${JSON.stringify(prompt)}` });
    await page.click('#s-sidebar-account');
    await page.fill('.pv-signin-pane:not([hidden]) input[type="email"]', 'MIA@example.com');
    await page.fill('.pv-signin-pane:not([hidden]) input[type="password"]', ' pass word ');
    await page.click('.pv-signin-primary:text("登录")');
    await page.waitForSelector('.pv-signin-boxes', { state: 'visible' });
    assert.deepEqual((await calls(page, 'account_login_password'))[0].args, { email: 'MIA@example.com', password: ' pass word ' });
    assert.equal(await visibleText(page, '.pv-signin-msg'), prompt.message);
    assert.equal(await page.textContent('.pv-signin-resend button'), '45s 后重发');
    await answer(page, 'account_verify_otp', syncResult(authed()));
    await page.click('.pv-signin-chip');
    await page.waitForSelector('.pv-signin', { state: 'hidden' });
    assert.deepEqual((await calls(page, 'account_verify_otp'))[0].args, { email: 'mia@example.com', code: '777111' });
    assert.equal(await page.isVisible('.pv-acct-pop'), false, 'no notice: only the sheet closes');
    assert.equal(await page.textContent('.pv-acct-trigger-name'), 'Mia');

    await page.evaluate(() => window.pawvellaSettings.account.setState(null));
    await page.click('#s-sidebar-account');
    await page.click('text=忘记密码');
    assert.equal(await visibleText(page, '.pv-signin-msg'), '验证邮箱后即可重设登录密码');
    await answer(page, 'account_send_otp', { email: 'mia@example.com', expiresIn: 600, cooldownSeconds: 60 });
    await page.click('text=获取验证码');
    await page.waitForSelector('.pv-signin-boxes', { state: 'visible' });
    assert.equal(await page.isVisible('.pv-signin-chip'), false, 'no chip without a code in the reply');
    await page.focus('.pv-signin-box');
    await page.keyboard.type('98765');
    await page.keyboard.press('Backspace');
    assert.equal(await page.$$eval('.pv-signin-box', (b) => b.map((x) => x.value).join('')), '9876');
    await page.keyboard.type('54');
    await page.waitForSelector('.pv-signin-title:text("重设登录密码")');
    assert.equal((await calls(page, 'account_verify_otp')).at(-1).args.code, '987654');
    await page.click('text=暂不设置，直接进入');
    assert.equal(await page.isVisible('.pv-signin'), false);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the popover: placement, markup as text, avatar rollback, pull confirmation, devices and sign-out', async () => {
  const markup = { ...user, displayName: '<img src=x onerror=alert(1)>Mia' };
  const { page, errors } = await openSettings({ status: authed({ user: markup }), clock: true });
  try {
    assert.equal(await page.textContent('.pv-acct-trigger-name'), markup.displayName);
    assert.equal(await page.$('.pv-acct-trigger img'), null, 'a name of markup stays text');
    assert.equal(await page.getAttribute('#s-sidebar-account', 'title'), `${markup.displayName}（mia@example.com） · ✦ 128`);
    await page.click('#s-sidebar-account');
    await page.clock.runFor(50);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const trigger = await page.locator('#s-sidebar-account').boundingBox();
    const pop = await page.locator('.pv-acct-pop').boundingBox();
    assert.equal(pop.width, 278);
    assert.equal(Math.round(pop.x), Math.round(trigger.x + trigger.width + 10), 'left of the popover is the trigger right edge plus 10');
    const top = Math.max(10, trigger.y + trigger.height - pop.height);
    assert.ok(Math.abs(pop.y - top) <= 1, `bottoms aligned: ${pop.y} against ${top}`);
    assert.equal((await calls(page, 'account_get_status')).length, 1, 'opened within 10 s of the start: no refresh');
    assert.equal(await page.textContent('.pv-acct-uid'), 'PVU:PV7K2Q');
    assert.equal(await page.textContent('.pv-acct-chips'), '图鉴 12/100鱼竿 Lv.5/40小馆 3/20');

    // Two quick avatar changes, the second failing: back to the token before the first.
    await answer(page, 'account_update_profile', [{ hold: 8000, value: authed({ user: { ...markup, avatarColor: 'paw:#55769c' } }) }, { hold: 4000, fail: '头像服务繁忙' }]);
    await page.click('.pv-acct-pop-avatar');
    await page.click('.pv-acct-pick-icon[title="软绵肉垫"]');
    assert.equal(await page.textContent('.pv-acct-pick-line'), '保存中…');
    await page.click('.pv-acct-pick-color[title="徽章色：鼠尾草"]');
    assert.deepEqual((await calls(page, 'account_update_profile')).map((c) => c.args), [
      { displayName: null, avatarColor: 'paw:#55769c' }, { displayName: null, avatarColor: 'paw:#4f7d63' }]);
    await page.clock.runFor(4100);
    assert.equal(await page.getAttribute('.pv-acct-pop-avatar', 'data-icon'), 'cat', 'the failed second save rolls back past both changes');
    assert.equal(await page.textContent('.pv-acct-pick-line'), '头像服务繁忙');
    await page.clock.runFor(4000);
    const shown = () => page.evaluate(() => [document.querySelector('.pv-acct-pop-avatar').dataset.icon, document.querySelector('.pv-acct-pop-avatar').style.background]);
    assert.deepEqual(await shown(), ['cat', 'rgb(85, 118, 156)'], 'the answer of the first save is ignored');
    await page.clock.runFor(3300);
    assert.equal(await page.textContent('.pv-acct-pick-line'), '');

    // Pull: a missing backup, then the confirmation that lapses after 4 s.
    await page.click('.pv-acct-row:has-text("装扮与设置同步")');
    await page.check('.pv-acct-check:has-text("装饰穿戴") input');
    await page.uncheck('.pv-acct-check:has-text("设置配置") input');
    assert.equal(await page.isChecked('#s-pref-sync-cosmetics'), true, 'the sync tab follows the popover');
    await page.click('.pv-acct-pop button:text("从云端拉取")');
    assert.equal(await page.textContent('.pv-acct-toast'), '云端暂无所选项目的备份，请先在原设备点击「上传到云端」');
    await page.check('.pv-acct-check:has-text("设置配置") input');
    await page.click('.pv-acct-pop button:text("从云端拉取")');
    assert.equal(await page.textContent('.pv-acct-fold-actions button:nth-child(2)'), '确认覆盖本机？');
    await page.clock.runFor(4100);
    assert.equal(await page.textContent('.pv-acct-fold-actions button:nth-child(2)'), '从云端拉取');
    await page.click('.pv-acct-pop button:text("从云端拉取")');
    await answer(page, 'account_pull_preferences', syncResult(authed({ user: markup }), '已从云端拉取并应用设置配置'));
    await page.click('.pv-acct-pop button:text("确认覆盖本机？")');
    await page.clock.runFor(200);
    await page.waitForFunction(() => document.querySelector('.pv-acct-toast')?.textContent === '已从云端拉取并应用设置配置');
    assert.deepEqual((await calls(page, 'account_pull_preferences'))[0].args, { includeCosmetics: true, includeSettings: true });

    await answer(page, 'account_list_sessions', { ok: true, desktop_active: 2, desktop_limit: 3, sessions: [
      { session_id: 's1', device_label: 'Windows', client_type: 'desktop', last_seen_at: Math.floor(Date.now() / 1000) - 30, created_at: 1, is_current: true },
      { session_id: 's2', device_label: '<b>Office</b>', client_type: 'desktop', last_seen_at: 0, created_at: Math.floor(Date.now() / 1000) - 900, is_current: false },
      { session_id: 's3', device_label: '', client_type: 'web', last_seen_at: 0, created_at: 0, is_current: false },
    ] });
    await page.click('.pv-acct-row:has-text("登录设备")');
    await page.clock.runFor(50);
    await page.waitForSelector('.pv-acct-device');
    assert.deepEqual(await page.$$eval('.pv-acct-device', (rows) => rows.map((r) => r.textContent)),
      ['Windows刚刚同步当前', '<b>Office</b>15 分钟前移除', '网页端等待首次同步移除']);
    assert.equal(await page.textContent('.pv-acct-fold-text'), '桌面在线 2 / 3 台 · 超出自动下线旧设备');
    await page.screenshot({ path: join(shots, 'popover-devices.png') });
    await answer(page, 'account_revoke_session', { ok: true });
    await page.click('.pv-acct-device:nth-child(2) button');
    await page.clock.runFor(50);
    await page.waitForFunction(() => document.querySelector('.pv-acct-toast')?.textContent === '已移除该设备，下次登录需邮箱验证');
    assert.deepEqual((await calls(page, 'account_revoke_session'))[0].args, { sessionId: 's2', revokeOthers: false });

    await answer(page, 'account_logout', { reject: '网络不可用' });
    await page.click('text=退出登录');
    await page.clock.runFor(50);
    await page.waitForSelector('.pv-acct-pop', { state: 'hidden' });
    assert.equal(await page.textContent('.pv-acct-trigger-name'), '登录同步', 'a failed sign-out still signs the page out');
    assert.equal(await page.isVisible('#s-sync-guest-card'), true);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('an "account-updated" that signs out closes an open popover', async () => {
  const { page } = await openSettings({ status: authed() });
  try {
    await page.click('#s-sidebar-account');
    await page.waitForSelector('.pv-acct-pop', { state: 'visible' });
    await page.evaluate((s) => window.__listeners['account-updated'].forEach((h) => h({ payload: s })), signedOut);
    assert.equal(await page.isVisible('.pv-acct-pop'), false);
    assert.equal(await page.textContent('#s-sync-panel-sub'), '未登录 · 仅本地保存');
  } finally {
    await page.close();
  }
});

test('the sync tab: flush-wrapped sync, the shared scope across windows, the pull confirmation', async () => {
  const context = await env.browser.newContext({ viewport: { width: 760, height: 620 } });
  const open = async () => {
    const page = await context.newPage();
    await page.addInitScript(installFakeShell);
    await page.addInitScript((s) => { window.__initialStatus = s; }, authed());
    await page.addInitScript(() => { window.__answers.account_get_status = window.__initialStatus; });
    await page.goto(`${env.server.url}/settings.html`);
    await page.waitForFunction(() => window.pawvellaSettings !== undefined);
    await page.evaluate(() => window.pawvellaSettings.ready);
    await page.evaluate(() => window.pawvellaSettings.switchSettingsTab('sync', { animate: false }));
    return page;
  };
  try {
    const page = await open();
    const other = await open();
    assert.equal(await page.textContent('#s-sync-panel-sub'), '资产自动同步 · 装扮设置手动');
    assert.equal(await page.isVisible('#s-sync-guest-card'), false);
    assert.equal(await page.textContent('#s-pref-cosmetics-ts'), '云端未上传');
    assert.match(await page.textContent('#s-pref-settings-ts'), /^云端 · /);
    assert.equal(await page.getAttribute('#s-pref-settings-ts', 'class'), 's-ts has-backup');

    await answer(page, 'account_sync_now', { hold: 200, value: syncResult(authed({ cloudStars: 200 }), '同步完成') });
    const callsBefore = await page.evaluate(() => window.__calls.length);  // the console's own start-up requests
    await page.click('#s-btn-sync-assets-now');
    assert.equal(await page.textContent('#s-btn-sync-assets-now'), '同步中…');
    await page.waitForFunction(() => document.getElementById('s-pref-sync-msg').textContent === '同步完成');
    const order = await page.evaluate((n) => window.__calls.slice(n).filter((c) => c.emit === 'pet-action' || c.cmd === 'account_sync_now'), callsBefore);
    assert.deepEqual(order.map((c) => c.cmd ?? c.payload.action), ['flush_shop_state', 'account_sync_now', 'request_state']);
    assert.ok(order[1].at - order[0].at >= 79, `the command waits 80 ms after the flush (${order[1].at - order[0].at})`);
    assert.match(await page.getAttribute('#s-sidebar-account', 'title'), /✦ 200$/, 'the reply status reaches the panel');

    await page.check('#s-pref-sync-cosmetics');
    await other.waitForFunction(() => document.getElementById('s-pref-sync-cosmetics').checked, undefined, { timeout: 5000 });
    await other.click('#s-sidebar-account');
    await other.click('.pv-acct-row:has-text("装扮与设置同步")');
    assert.equal(await other.isChecked('.pv-acct-check:has-text("装饰穿戴") input'), true, 'the other window reads the stored scope');
    await page.uncheck('#s-pref-sync-settings');
    await other.waitForFunction(() => !document.querySelector('.pv-acct-check:nth-child(2) input').checked, undefined, { timeout: 5000 });

    await page.click('#s-btn-pref-pull');
    assert.equal(await page.textContent('#s-pref-sync-msg'), '云端暂无所选项目的备份，请先在原设备点击「上传到云端」');
    assert.equal(await page.getAttribute('#s-pref-sync-msg', 'class'), 's-msg is-err');
    await page.check('#s-pref-sync-settings');
    await page.click('#s-btn-pref-pull');
    assert.equal(await page.textContent('#s-btn-pref-pull'), '确认覆盖本机？');
    await page.uncheck('#s-pref-sync-cosmetics');
    assert.equal(await page.textContent('#s-btn-pref-pull'), '从云端拉取', 'ticking a box disarms');
    await answer(page, 'account_upload_preferences', { reject: '' });
    await page.click('#s-btn-pref-upload');
    await page.waitForFunction(() => document.getElementById('s-pref-sync-msg').textContent === '上传失败，请稍后重试');
    assert.deepEqual((await calls(page, 'account_upload_preferences'))[0].args, { includeCosmetics: false, includeSettings: true });
  } finally {
    await context.close();
  }
});
