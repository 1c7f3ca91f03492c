// The password-field watcher in the real app on a private D-Bus session: a Qt password field focused
// in another program raises the shield at once, keys then carry no code, and leaving it drops the
// shield after the grace time. The app never switches desktop accessibility on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPages } from '../lib/app_pages.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, focusedWindow } from '../lib/x11.mjs';
import { startHelper } from '../lib/children.mjs';
import { startSessionBus } from '../lib/sessionBus.mjs';

const run = promisify(execFile);
const helper = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'password_field_window');

async function accessibilityEnabled(env) {
  const { stdout } = await run('gdbus', ['call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus',
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.a11y.Status', 'IsEnabled'], { env, timeout: 5000 });
  return stdout.includes('true');
}

test('password fields in another program', { timeout: 120000 }, async (t) => {
  const address = await startSessionBus(t);
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_TEST_ASSETS: 'fixtures', PAWVELLA_REMOTE_DEBUG_PORT: String(port), DBUS_SESSION_BUS_ADDRESS: address });
  const app = box.launch();
  const { pet } = await openPages(port, ['pet'], app);
  t.after(() => pet.close());
  await pet.evaluate(() => {
    window.__shield = [];
    window.__keys = [];
    const shell = window.__PAWVELLA_SHELL__;
    return Promise.all([
      shell.listen('password-field-changed', (e) => window.__shield.push({ at: Date.now(), ...e.payload })),
      shell.listen('global-input', (e) => { if (e.payload.kind.startsWith('key')) window.__keys.push(e.payload); }),
    ]);
  });

  const qtEnv = { ...box.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1', QT_QPA_PLATFORM: 'xcb' };
  const window = await startHelper(t, helper, [], { env: qtEnv });
  const id = await waitForWindow({ title: 'pawvella-password-window', pid: window.pid, timeoutMs: 10000 });
  await run('xdotool', ['windowactivate', '--sync', String(id)], { timeout: 5000 });
  await waitUntil(async () => (await focusedWindow()) === id, { timeoutMs: 3000, what: 'focus on the Qt window' });
  await new Promise((resolve) => setTimeout(resolve, 1500));  // its accessible tree is up
  assert.deepEqual(await pet.evaluate(() => window.__shield), [], 'the text field is no password field');

  await t.test('tabbing into the password field raises the shield within 200 ms', async () => {
    const before = Date.now();
    await run('xdotool', ['key', 'Tab']);
    const on = await waitUntil(async () => (await pet.evaluate(() => window.__shield))[0], { timeoutMs: 3000, what: 'password-field-changed' });
    assert.equal(on.active, true);
    assert.ok(on.at - before <= 200, `${on.at - before} ms`);
  });

  await t.test('keys typed into it carry the hand only', async () => {
    await pet.evaluate(() => { window.__keys.length = 0; });
    await run('xdotool', ['type', '--delay', '30', 'secret']);
    const keys = await waitUntil(async () => { const k = await pet.evaluate(() => window.__keys); return k.length >= 12 && k; },
      { timeoutMs: 3000, what: '12 key events' });
    assert.ok(keys.every((k) => !('code' in k) && (k.side === 'L' || k.side === 'R')), JSON.stringify(keys));
  });

  await t.test('tabbing away drops it after 280 to 460 ms', async () => {
    const before = Date.now();
    await run('xdotool', ['key', 'Tab']);
    const off = await waitUntil(async () => (await pet.evaluate(() => window.__shield))[1], { timeoutMs: 3000, what: 'the shield to drop' });
    assert.equal(off.active, false);
        assert.ok(off.at - before >= 280 && off.at - before <= 460, `${off.at - before} ms`);
    await pet.evaluate(() => { window.__keys.length = 0; });
    await run('xdotool', ['key', 'a']);
    const keys = await waitUntil(async () => { const k = await pet.evaluate(() => window.__keys); return k.length >= 2 && k; },
      { timeoutMs: 3000, what: 'key events' });
    assert.equal(keys[0].code, 'KeyA', 'codes are back outside the field');
  });

  await t.test('desktop accessibility stays off', async () => {
    assert.equal(await accessibilityEnabled(box.env), false);
  });
});
