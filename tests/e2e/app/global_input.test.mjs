// Global input in the real app: keys typed into another program reach the pet page as "global-input",
// hotkeys fire without taking the keys from that program, and privacy mode hides key identities.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPages } from '../lib/app_pages.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { geometry, startKeySink, waitForWindow } from '../lib/x11.mjs';

const run = promisify(execFile);
const xdotool = (...args) => run('xdotool', args, { timeout: 5000 });

test('global input in the real app', { timeout: 120000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_TEST_ASSETS: 'fixtures', PAWVELLA_REMOTE_DEBUG_PORT: String(port) });
  delete box.env.DBUS_SESSION_BUS_ADDRESS;
  const app = box.launch();
  const { pet } = await openPages(port, ['pet'], app);
  t.after(() => pet.close());
  await pet.evaluate(() => {
    window.__input = [];
    window.__texts = [];
    // The text keeps the key order the page received.
    return window.__PAWVELLA_SHELL__.listen('global-input', (e) => {
      window.__input.push(e.payload);
      if (e.payload.kind !== 'mouse_move') window.__texts.push(JSON.stringify(e.payload));
    });
  });
  const invoke = (command, args) => pet.evaluate(([c, a]) => window.__PAWVELLA_SHELL__.invoke(c, a)
    .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) })), [command, args]);
  // Keys seen since the last call, moves left out.
  const keysAfter = async (action, count) => {
    await pet.evaluate(() => { window.__input.length = 0; window.__texts.length = 0; });
    await action();
    return waitUntil(async () => {
      const got = (await pet.evaluate(() => window.__input)).filter((e) => e.kind !== 'mouse_move');
      return got.length >= count && got;
    }, { timeoutMs: 5000, what: `${count} key events`, describe: async () => JSON.stringify(await pet.evaluate(() => window.__input)) });
  };

  await t.test('pointer moves carry the position on the monitor and on the pet window', async () => {
    const petWindow = await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 5000 });
    // Window control learns where the pet went after it was placed: moves are made until one shows it.
    // First, before another program's window changes where the window manager puts things.
    let step = 0;
    const found = await waitUntil(async () => {
      const { x, y } = await geometry(petWindow);
      const px = 300 + (step++ % 2);
      await pet.evaluate(() => { window.__input.length = 0; });
      await xdotool('mousemove', String(px), '200');
      const move = await waitUntil(async () => (await pet.evaluate(() => window.__input)).find((e) => e.kind === 'mouse_move' && e.x === px),
        { timeoutMs: 3000, what: `a mouse_move at ${px}, 200` });
      // Scale 1 on this display.
      const expected = `{"kind":"mouse_move","x":${px},"y":200,"relX":${px - x},"relY":${200 - y},"screenW":1280,"screenH":800}`;
      return JSON.stringify(move) === expected || (step > 20 && { got: JSON.stringify(move), expected });
    }, { timeoutMs: 10000, intervalMs: 200, what: 'a move relative to the pet window' });
    assert.equal(found, true, JSON.stringify(found));
  });

  const sink = await startKeySink();
  t.after(() => sink.stop());

  await t.test('a key typed elsewhere gives key_down then key_up, and the program in front gets it', async () => {
    await keysAfter(() => xdotool('key', 'a'), 2);
    assert.deepEqual(await pet.evaluate(() => window.__texts),
      ['{"kind":"key_down","code":"KeyA"}', '{"kind":"key_up","code":"KeyA"}']);
    await waitUntil(() => sink.keys.includes('a'), { timeoutMs: 3000, what: 'the key sink to get a' });
  });

  await t.test('privacy mode sends the hand only', async () => {
    assert.deepEqual(await invoke('set_privacy_mode', { enabled: true }), { ok: true, value: null });
    await keysAfter(() => xdotool('key', 'a', 'j'), 4);
    assert.deepEqual(await pet.evaluate(() => window.__texts), ['{"kind":"key_down","side":"R"}', '{"kind":"key_up","side":"R"}',
      '{"kind":"key_down","side":"L"}', '{"kind":"key_up","side":"L"}']);
    await invoke('set_privacy_mode', { enabled: false });
  });

  await t.test('Ctrl+Alt+S is the settings hotkey, and the program in front still gets its S', async () => {
    sink.keys.length = 0;
    const events = (await keysAfter(() => xdotool('key', 'ctrl+alt+s'), 6)).map((e) => [e.kind, e.code]);
    // xdotool lets the modifiers go in an order of its own; the presses come first in any case.
    assert.deepEqual(events.slice(0, 3), [['key_down', 'ControlLeft'], ['key_down', 'AltLeft'], ['hotkey_action', 'toggleSettings']]);
    assert.ok(!events.some(([kind, code]) => kind === 'key_down' && code === 'KeyS'), JSON.stringify(events));
    assert.ok(events.some(([kind, code]) => kind === 'key_up' && code === 'KeyS'), JSON.stringify(events));
    await waitUntil(() => sink.keys.includes('s'), { timeoutMs: 3000, what: 'the key sink to get s', describe: () => sink.keys.join(' ') });
  });

  await t.test('Ctrl+Shift+Alt+S is a plain key', async () => {
    const events = await keysAfter(() => xdotool('key', 'ctrl+shift+alt+s'), 8);
    assert.ok(events.some((e) => e.kind === 'key_down' && e.code === 'KeyS'), JSON.stringify(events));
    assert.ok(!events.some((e) => e.kind === 'hotkey_action'), JSON.stringify(events));
  });

  await t.test('set_global_hotkeys: an invalid combination falls back, a wrong argument type is refused', async () => {
    const actionsOf = async () => (await keysAfter(() => xdotool('key', 'ctrl+alt+s', 'ctrl+alt+t'), 12))
      .filter((e) => e.kind === 'hotkey_action').map((e) => e.code);
    assert.deepEqual(await actionsOf(), ['toggleSettings', 'alwaysOnTop'], 'the defaults');
    assert.deepEqual(await invoke('set_global_hotkeys', { enabled: true, hotkeys: { toggleSettings: 'Mod+Alt+F13', alwaysOnTop: '' } }),
      { ok: true, value: null });
    assert.deepEqual(await actionsOf(), ['toggleSettings'], 'an invalid combination falls back to the default; a cleared one is gone');
    // Applied, these would bring Ctrl+Alt+T back as the default of alwaysOnTop.
    const refused = await invoke('set_global_hotkeys', { enabled: 'yes', hotkeys: {} });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /enabled/);
    assert.deepEqual(await actionsOf(), ['toggleSettings'], 'the bindings are kept');
  });

  await t.test('music rhythm without a sound server: enabled but off', async () => {
    assert.equal((await invoke('set_music_rhythm_enabled', { enabled: true })).ok, true);
    const status = await waitUntil(async () => {
      const s = (await invoke('get_music_rhythm_status', {})).value;
      return s.mode === 'off' && s;
    }, { timeoutMs: 5000, what: 'the detector to give up' });
    assert.equal(JSON.stringify(status), '{"enabled":true,"active":false,"mode":"off","platform":"linux"}');
  });

  await t.test('gamepad status with no pads', async () => {
    const status = await invoke('set_gamepad_enabled', { enabled: true });
    assert.equal(JSON.stringify(status.value), '{"enabled":true,"connected":false,"count":0,"name":null,"layout":"xbox"}');
    assert.deepEqual(await invoke('trigger_haptic_feedback', { pattern: 'tap' }), { ok: true, value: null });
  });
});
