// The password-field watcher in the real app on a private D-Bus session: a Qt password field focused
// in another program raises the shield at once, keys then carry no code, and leaving it drops the
// shield after the grace time. The app never switches desktop accessibility on.
// The times are taken where the focus moves (the Qt program's notice on the accessibility bus) and where the
// shield's change arrives (the pet page); the upper bounds are paced to the machine's load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { createInterface } from 'node:readline';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPages } from '../lib/app_pages.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow, focusedWindow } from '../lib/x11.mjs';
import { startHelper } from '../lib/children.mjs';
import { startSessionBus } from '../lib/sessionBus.mjs';
import { pacedMs } from '../lib/pace.mjs';

const run = promisify(execFile);
const helper = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'password_field_window');

async function accessibilityEnabled(env) {
  const { stdout } = await run('gdbus', ['call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus',
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.a11y.Status', 'IsEnabled'], { env, timeout: 5000 });
  return stdout.includes('true');
}

// The accessible focus notices ("focused" state changes) the programs on the accessibility bus send, each
// with the wall-clock time the bus carried it (ms).
async function watchFocusNotices(t, env) {
  const { stdout } = await run('gdbus', ['call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus',
    '--method', 'org.a11y.Bus.GetAddress'], { env, timeout: 5000 });
  const address = /'([^']+)'/.exec(stdout)?.[1];
  assert.ok(address, `the accessibility bus address: ${stdout}`);
  const child = await startHelper(t, 'dbus-monitor', ['--address', address,
    "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged'"], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const notices = [];
  let at = null;
  createInterface({ input: child.stdout }).on('line', (line) => {
    const head = /^signal time=(\d+\.\d+)/.exec(line);
    if (head) at = Number(head[1]) * 1000;
    else if (at !== null && /^\s*string "focused"/.test(line)) {
      notices.push(at);
      at = null;
    }
  });
  return notices;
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
  const focusNotices = await watchFocusNotices(t, qtEnv);
  // When a Tab moved the focus: the first focus notice after `since`, waited for.
  const focusMoved = (since) => waitUntil(() => focusNotices.find((at) => at >= since), { timeoutMs: 10000, what: 'the focus notice of the Tab' });

  await t.test('tabbing into the password field raises the shield within 200 ms', async () => {
    const before = Date.now();
    await run('xdotool', ['key', 'Tab']);
    const on = await waitUntil(async () => (await pet.evaluate(() => window.__shield))[0], { timeoutMs: 10000, what: 'password-field-changed' });
    assert.equal(on.active, true);
    const moved = await focusMoved(before);
    assert.ok(on.at - moved <= pacedMs(200), `${Math.round(on.at - moved)} ms after the focus moved (${pacedMs(200)} ms allowed on this machine now)`);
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
    const off = await waitUntil(async () => (await pet.evaluate(() => window.__shield))[1], { timeoutMs: 10000, what: 'the shield to drop' });
    assert.equal(off.active, false);
    const moved = await focusMoved(before);
    // Never before the grace time, however slow the machine; not much after it.
    const took = off.at - moved;
    assert.ok(took >= 280 && took <= pacedMs(460), `${Math.round(took)} ms after the focus moved (280 to ${pacedMs(460)} ms allowed on this machine now)`);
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
