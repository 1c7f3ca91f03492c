// The build users run (the release preset, what scripts/run starts) keeps the test hooks shut: asked for a
// DevTools port and the fixture pages, it opens no port and serves its own pet page, and no setting replaces
// its package key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow } from '../lib/x11.mjs';

const releaseApp = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build-release', 'pawvella');

function portOpen(port) {
  return new Promise((resolve) => {
    const socket = connect({ host: '127.0.0.1', port });
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

// The keys the web views' local storage holds, as written to its log (the real pet page keeps its settings there).
function localStorageText(box) {
  const dir = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop', 'webview', 'Local Storage', 'leveldb');
  if (!existsSync(dir)) return '';
  return readdirSync(dir).filter((n) => n.endsWith('.log')).map((n) => readFileSync(join(dir, n), 'latin1')).join('');
}

test('the release build ignores the DevTools port and the fixture pages', { timeout: 120000 }, async (t) => {
  assert.ok(existsSync(releaseApp), `${releaseApp} is missing: build with cmake --build --preset release`);
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const [hookPort, qtPort] = [await freePort(), await freePort()];
  Object.assign(box.env, {
    PAWVELLA_REMOTE_DEBUG_PORT: String(hookPort),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${qtPort}`,
    PAWVELLA_TEST_ASSETS: 'fixtures',
  });
  const app = box._spawn('pawvella (release)', releaseApp, []);
  const describe = () => `stderr:\n${app.stderrTail()}`;
  await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 30000, describe });
  // The real pet page stores its settings in local storage; the fixture page stores nothing.
  await waitUntil(() => localStorageText(box).includes('pawvella_config_v1'),
    { timeoutMs: 30000, what: 'the real pet page writing its settings to local storage', describe });
  assert.equal(await portOpen(hookPort), false, 'PAWVELLA_REMOTE_DEBUG_PORT opened a port');
  assert.equal(await portOpen(qtPort), false, 'QTWEBENGINE_REMOTE_DEBUGGING opened a port');
  assert.equal(app.running, true, describe());
});

test('the release build takes its package key from the build alone: no setting names another', () => {
  assert.ok(existsSync(releaseApp), `${releaseApp} is missing: build with cmake --build --preset release`);
  const help = execFileSync(releaseApp, ['--help'], { encoding: 'utf8' });
  assert.match(help, /PAWVELLA_UPDATER_PUBKEY/);
  assert.doesNotMatch(help, /PAWVELLA_PACKAGE_PUBKEY/);
  assert.equal(readFileSync(releaseApp).includes('PAWVELLA_PACKAGE_PUBKEY'), false, 'the program still reads the setting');
});
