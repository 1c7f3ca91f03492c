// Signing in from the real app's settings page against the real server, with two app instances as two
// devices: a code sign-up with a password set, a password sign-in from the second device through its
// new-device code (the development chip), a device removed from the other, and a sign-out with the
// server gone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSandbox } from '../lib/app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { freePort } from '../lib/ports.mjs';

const STARTUP_MS = 40000;
const SETTINGS_URL = 'pawvella://localhost/settings.html';


// One app instance with its own home, machine identifier and settings window.
async function startDevice(t, name, server) {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  const machineId = join(box.home, 'machine-id');
  writeFileSync(machineId, `${name.repeat(32).slice(0, 32)}\n`);
  Object.assign(box.env, server.appEnv(), {
    PAWVELLA_REMOTE_DEBUG_PORT: String(port),
    PAWVELLA_TEST_START_WINDOWS: 'settings',
    PAWVELLA_TEST_MACHINE_ID_FILE: machineId,
  });
  const app = box.launch();
  const page = await waitUntil(async () => {
    const target = (await listPages(port)).find((p) => p.url === SETTINGS_URL);
    if (!target) return null;
    const session = await PageSession.open(target);
    const ready = await session.evaluate(() => (window.pawvellaSettings ? window.pawvellaSettings.ready : false)).catch(() => false);
    if (ready) return session;
    session.close();
    return null;
  }, { timeoutMs: STARTUP_MS, intervalMs: 250, what: `the settings page of device ${name}`, describe: () => app.stderrTail() });
  t.after(() => page.close());
  const sessionFile = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop', 'account_session.json');
  return { box, app, page, sessionFile };
}

// Page-side helpers, installed once per page: typing into a field, clicking by text, reading texts.
function installDriver() {
  const visible = (node) => node && node.getClientRects().length > 0;
  window.__drive = {
    type(selector, value) {
      const input = [...document.querySelectorAll(selector)].find(visible);
      input.focus();
      input.value = value;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    },
    click(selector, text) {
      const node = [...document.querySelectorAll(selector)].find((n) => visible(n) && (text === undefined || n.textContent.trim() === text));
      if (!node) return false;
      node.click();
      return true;
    },
    text(selector) {
      const node = [...document.querySelectorAll(selector)].find(visible);
      return node ? node.textContent : null;
    },
  };
  return true;
}

const drive = (page, action, ...args) => page.evaluate(([a, list]) => window.__drive[a](...list), [action, args]);
const until = (page, probe, arg, what) => waitUntil(() => page.evaluate(probe, arg).catch(() => null),
  { timeoutMs: 30000, intervalMs: 150, what });
const message = (page) => drive(page, 'text', '.pv-signin-step:not([hidden]) .pv-signin-pane:not([hidden]) .pv-signin-msg, .pv-signin-step:not([hidden]) > .pv-signin-msg');

test('sign up, sign in on a second device, remove a device and sign out against the real server', { timeout: 240000 }, async (t) => {
  const server = await startPawvellaServer({ args: ['--code-cooldown', '0', '--dev-mode'] });
  t.after(() => server.stop());
  const email = 'e2e-mia@example.com';
  const a = await startDevice(t, 'a', server);
  await a.page.evaluate(installDriver);

  await t.test('a code sign-up with the mailed code and a password set in step 3', async () => {
    assert.equal(await drive(a.page, 'text', '.pv-acct-trigger-name'), '登录同步');
    await drive(a.page, 'click', '#s-sidebar-account');
    await drive(a.page, 'click', '.pv-signin-link', '新用户用验证码注册');
    await drive(a.page, 'type', '.pv-signin-pane:not([hidden]) input[type="email"]', 'abc');
    await drive(a.page, 'click', '.pv-signin-primary', '获取验证码');
    assert.equal(await message(a.page), '请输入有效的邮箱地址');
    assert.equal(await server.takeMailedCode('abc'), null, 'no request for a bad address');

    await drive(a.page, 'type', '.pv-signin-pane:not([hidden]) input[type="email"]', ` ${email.toUpperCase()} `);
    await drive(a.page, 'click', '.pv-signin-primary', '获取验证码');
    await until(a.page, () => document.querySelector('.pv-signin-boxes')?.getClientRects().length > 0, undefined, 'the code step');
    const code = await waitUntil(() => server.takeMailedCode(email), { timeoutMs: 10000, what: 'the mailed code' });
    const wrong = code === '000000' ? '111111' : '000000';
    await drive(a.page, 'type', '.pv-signin-box', wrong);
    assert.equal(await until(a.page, () => document.querySelector('.pv-signin-step:not([hidden]) > .pv-signin-msg.is-error')?.textContent, undefined, 'the refusal'),
      '验证码不正确或已过期');
    await drive(a.page, 'type', '.pv-signin-box', code);
    await until(a.page, () => document.querySelector('.pv-signin-title')?.textContent === '顺手设置密码', undefined, 'step 3');
    await drive(a.page, 'type', '.pv-signin-step:not([hidden]) input[type="password"]', '1234567');
    await drive(a.page, 'click', '.pv-signin-primary', '保存密码');
    assert.equal(await message(a.page), '密码长度需在 8–72 位之间');
    await drive(a.page, 'type', '.pv-signin-step:not([hidden]) input[type="password"]', 'correct horse');
    await drive(a.page, 'click', '.pv-signin-primary', '保存密码');
    assert.equal(await until(a.page, () => document.querySelector('.pv-acct-pop:not([hidden]) .pv-acct-toast')?.textContent, undefined, 'the popover'), '登录密码已设置');
    assert.equal(await drive(a.page, 'text', '.pv-acct-trigger-name'), 'e2e-mia', 'the trigger shows the name');
  });

  await t.test('the session file is private and holds no clear token', () => {
    assert.equal(statSync(a.sessionFile).mode & 0o777, 0o600);
    const stored = JSON.parse(readFileSync(a.sessionFile, 'utf8'));
    assert.equal(typeof stored.sessionTokenProtected, 'string');
    assert.ok(stored.sessionTokenProtected.length > 0);
    assert.equal('sessionToken' in stored, false);
    assert.equal(stored.user.email, email);
    assert.equal(stored.user.hasPassword, true);
  });

  await t.test('a display name of markup shows as text', async () => {
    await drive(a.page, 'click', '.pv-acct-name');
    await drive(a.page, 'type', '.pv-acct-name-input', '<b>猫</b>');
    await drive(a.page, 'click', '.pv-acct-name-edit .pv-acct-btn', '保存');
    assert.equal(await until(a.page, () => document.querySelector('.pv-acct-trigger-name').textContent === '<b>猫</b>', undefined, 'the new name'), true);
    assert.equal(await a.page.evaluate(() => document.querySelectorAll('#s-sidebar-account b, .pv-acct-pop b').length), 0);
  });

  const b = await startDevice(t, 'b', server);
  await b.page.evaluate(installDriver);

  await t.test('a password sign-in on a second device asks for a code; the development chip signs in', async () => {
    await drive(b.page, 'click', '#s-sidebar-account');
    await drive(b.page, 'type', '.pv-signin-pane:not([hidden]) input[type="email"]', email);
    await drive(b.page, 'type', '.pv-signin-pane:not([hidden]) input[type="password"]', 'wrong horse');
    await drive(b.page, 'click', '.pv-signin-primary', '登录');
    assert.equal(await until(b.page, () => document.querySelector('.pv-signin-pane:not([hidden]) .pv-signin-msg.is-error')?.textContent, undefined, 'the refusal'), '邮箱或密码不正确');
    await drive(b.page, 'type', '.pv-signin-pane:not([hidden]) input[type="password"]', 'correct horse');
    await drive(b.page, 'click', '.pv-signin-primary', '登录');
    const chip = await until(b.page, () => {
      const node = document.querySelector('.pv-signin-chip');
      return node && !node.hidden ? node.textContent : null;
    }, undefined, 'the debug chip');
    const mailed = await server.takeMailedCode(email);
    assert.equal(chip, `本地调试码 ${mailed} · 点击填入`);
    await drive(b.page, 'click', '.pv-signin-chip');
    await until(b.page, () => document.querySelector('.pv-signin').hidden && document.querySelector('.pv-acct-trigger-name').textContent === '<b>猫</b>', undefined, 'device B signed in');
  });

  await t.test('a device removed from the other leaves the list', async () => {
    await drive(b.page, 'click', '#s-sidebar-account');
    await until(b.page, () => !document.querySelector('.pv-acct-pop').hidden, undefined, 'the popover of B');
    await drive(b.page, 'click', '.pv-acct-row', '登录设备查看');
    const rows = await until(b.page, () => (document.querySelectorAll('.pv-acct-device').length === 2 ? [...document.querySelectorAll('.pv-acct-device')].map((r) => r.textContent) : null), undefined, 'two devices');
    assert.equal(rows.filter((r) => r.endsWith('当前')).length, 1);
    assert.ok(rows.every((r) => r.startsWith('Windows')), rows.join(' | '));
    await drive(b.page, 'click', '.pv-acct-device .pv-acct-btn', '移除');
    await until(b.page, () => document.querySelectorAll('.pv-acct-device').length === 1, undefined, 'one device left');
    assert.equal(await drive(b.page, 'text', '.pv-acct-toast'), '已移除该设备，下次登录需邮箱验证');
  });

  await t.test('a sign-out with the server stopped ends signed out', async () => {
    await server.stop();
    await drive(b.page, 'click', '.pv-acct-logout');
    await until(b.page, () => document.querySelector('.pv-acct-trigger-name').textContent === '登录同步', undefined, 'signed out');
    assert.equal(existsSync(b.sessionFile), false, 'the session file is gone');
    const status = await b.page.evaluate(() => window.__PAWVELLA_SHELL__.invoke('account_get_status'));
    assert.equal(status.authenticated, false);
  });
});
