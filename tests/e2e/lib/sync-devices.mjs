// Real app instances as sync devices: each with its own home, machine id and settings page, reached over
// the remote-debugging port; commands go through the page's shell bridge.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from './app.mjs';
import { listPages, openPageMatching, PageSession } from './cdp.mjs';
import { waitUntil } from './wait.mjs';

const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
const KEYS = JSON.parse(readFileSync(join(ROOT, 'tests/fixtures/skins/package_cases.json'), 'utf8'));
const SETTINGS_URL = 'pawvella://localhost/settings.html';
const EMAIL = 'sync-mia@example.com';

// Starts the app of `device` (again) and connects to its settings page.
async function launch(t, device) {
  const app = device.box.launch();
  const page = await waitUntil(async () => {
    const target = (await listPages(device.port)).find((p) => p.url === SETTINGS_URL);
    if (!target) return null;
    const session = await PageSession.open(target);
    const ready = await session.evaluate(() => Boolean(window.__PAWVELLA_SHELL__ && window.pawvellaSettings?.ready)).catch(() => false);
    if (ready) return session;
    session.close();
    return null;
  }, { timeoutMs: 40000, intervalMs: 250, what: `the settings page of device ${device.name}`, describe: () => app.stderrTail() });
  t.after(() => page.close());
  device.app = app;
  device.page = page;
}

async function startDevice(t, name, env) {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  const machineId = join(box.home, 'machine-id');
  writeFileSync(machineId, `${name.repeat(32).slice(0, 32)}\n`);
  Object.assign(box.env, env, {
    PAWVELLA_REMOTE_DEBUG_PORT: String(port),
    PAWVELLA_TEST_START_WINDOWS: 'settings',
    PAWVELLA_TEST_MACHINE_ID_FILE: machineId,
    PAWVELLA_PACKAGE_PUBKEY: KEYS.testPublicKeyHex,
  });
  const data = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop');
  const device = { name, box, data, port };
  device.invoke = (cmd, args = {}) => device.page.evaluate(async ([c, a]) => {
    try {
      return { ok: await window.__PAWVELLA_SHELL__.invoke(c, a) };
    } catch (error) {
      return { error: String(error?.message ?? error) };
    }
  }, [cmd, args]);
  device.file = (file) => JSON.parse(readFileSync(join(data, file), 'utf8'));
  await launch(t, device);
  return device;
}

async function signIn(device, email = EMAIL) {
  const sent = await device.invoke('account_send_otp', { email });
  assert.ok(sent.ok?.devCode, JSON.stringify(sent));
  const verified = await device.invoke('account_verify_otp', { email, code: sent.ok.devCode });
  assert.equal(verified.ok?.status?.authenticated, true, JSON.stringify(verified));
}

async function syncNow(device) {
  const answer = await device.invoke('account_sync_now');
  assert.ok(answer.ok, JSON.stringify(answer));
  return answer.ok;
}

// The account's summary as a third client sees it.
async function cloudSummary(server, email = EMAIL) {
  await server.request('POST', '/v1/auth/send-code', { email });
  const code = await server.takeMailedCode(email);
  const signed = await server.request('POST', '/v1/auth/verify-code',
    { email, code, client_type: 'desktop', device_hash: 'c'.repeat(64), device_label: 'Windows' });
  const me = await server.request('GET', '/v1/auth/me', undefined, signed.body.session_token);
  return me.body.cloud_summary;
}

// The pet is up as a user sees it: its page booted and listening, and its first drawing done (software GL
// compiles the pet's shaders in the first seconds, and a window closed meanwhile waits for that work).
async function petUp(t, device) {
  const pet = await openPageMatching(device.port, /desktop\.html/, { describe: () => device.app.stderrTail() });
  t.after(() => pet.close());
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop?.booted === true), { timeoutMs: 30000, what: 'the pet page booted' });
  // Drawn twice: the first frame compiled the pet's shaders (what a frame rate settling would only hint at,
  // and a loaded machine may never show).
  await waitUntil(() => pet.evaluate(() => {
    const gl = window.__zorvDesktop.renderer?.active?.renderer;
    return !!gl && gl.info.render.frame >= 2;
  }), { timeoutMs: 30000, what: 'the pet drawn twice' });
  // Then, for what a quit's time is measured against, its start-up work allowed to calm down: ten frames in a
  // row under 120 ms apart, for at most 15 s (a loaded machine may never draw them so; its budgets are paced).
  await pet.evaluate(() => new Promise((resolve) => {
    const end = performance.now() + 15000;
    let last = performance.now();
    let steady = 0;
    const frame = (now) => {
      steady = now - last < 120 ? steady + 1 : 0;
      last = now;
      if (steady >= 10 || now >= end) resolve(true);
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }));
  return pet;
}

export { KEYS, cloudSummary, launch, petUp, signIn, startDevice, syncNow };
