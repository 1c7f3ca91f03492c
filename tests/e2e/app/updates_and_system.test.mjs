// The real app, copied to a folder whose name holds a space, a quote and a dollar: signed updates
// from a loopback HTTPS server (a test CA, keys from Debian's minisign), the refusals that leave it
// running, start at login, links and the administrator refusal, then an update that replaces the
// copy and starts it with the same arguments, downloaded and installed through the pages' updater extension.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer as createHttps } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { AppSandbox, appPath, freePort } from '../lib/app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';

const sh = (cmd, args, opts = {}) => execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...opts }).toString();

// Keys, a stub program and the archives the server can hand out, in one scratch folder.
function makeRelease(dir) {
  sh('minisign', ['-G', '-f', '-W', '-p', join(dir, 'key.pub'), '-s', join(dir, 'key.sec')]);
  sh('minisign', ['-G', '-f', '-W', '-p', join(dir, 'other.pub'), '-s', join(dir, 'other.sec')]);
  writeFileSync(join(dir, 'stub.c'), `#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  FILE* f = fopen(getenv("PAWVELLA_TEST_STUB_RECORD"), "w");
  for (int i = 1; i < argc; ++i) fprintf(f, "%s\\n", argv[i]);
  fclose(f);
  return 0;
}
`);
  mkdirSync(join(dir, 'one'));
  sh('cc', ['-O1', '-o', join(dir, 'one', 'pawvella'), join(dir, 'stub.c')]);
  const zip = (name, entries, cwd) => {
    sh('zip', ['-q', '-X', join(dir, name), ...entries], { cwd });
    return readFileSync(join(dir, name));
  };
  const sign = (file, key, comment) => {
    sh('minisign', ['-S', '-s', join(dir, key), '-t', comment, '-m', join(dir, file), '-x', join(dir, `${file}.sig`)]);
    return readFileSync(join(dir, `${file}.sig`)).toString('base64');
  };
  const good = zip('good.zip', ['pawvella'], join(dir, 'one'));
  mkdirSync(join(dir, 'sub'));
  copyFileSync(join(dir, 'one', 'pawvella'), join(dir, 'sub', 'pawvella'));
  const dotdot = zip('dotdot.zip', ['../one/pawvella'], join(dir, 'sub'));
  writeFileSync(join(dir, 'one', 'README'), 'extra');
  const two = zip('two.zip', ['pawvella', 'README'], join(dir, 'one'));
  const flipped = Buffer.from(good);
  flipped[Math.floor(flipped.length / 2)] ^= 1;
  writeFileSync(join(dir, 'flipped.zip'), flipped);
  return {
    pubkey: readFileSync(join(dir, 'key.pub')).toString('base64'),
    stub: readFileSync(join(dir, 'one', 'pawvella')),
    modes: {
      good: { body: good, signature: sign('good.zip', 'key.sec', 'version:2.0.1') },
      flipped: { body: flipped, signature: sign('good.zip', 'key.sec', 'version:2.0.1') },
      otherkey: { body: good, signature: sign('good.zip', 'other.sec', 'version:2.0.1') },
      oldversion: { body: good, signature: sign('good.zip', 'key.sec', 'version:2.0.0') },
      dotdot: { body: dotdot, signature: sign('dotdot.zip', 'key.sec', 'version:2.0.1') },
      two: { body: two, signature: sign('two.zip', 'key.sec', 'version:2.0.1') },
      stall: { body: good, signature: sign('good.zip', 'key.sec', 'version:2.0.1'), stall: true },
    },
  };
}

function startUpdateServer(dir, release) {
  sh('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', join(dir, 'tls.key'), '-out', join(dir, 'tls.crt')]);
  const state = { mode: 'good', manifests: 0, downloads: 0 };
  const server = createHttps({ key: readFileSync(join(dir, 'tls.key')), cert: readFileSync(join(dir, 'tls.crt')) }, (req, res) => {
    const chosen = release.modes[state.mode];
    if (req.url === '/updates/latest.json') {
      state.manifests += 1;
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ version: 'v2.0.1', notes: '测试版本', pub_date: '2026-12-20T08:00:00Z',
        platforms: { 'linux-x86_64-zip': { url: `https://127.0.0.1:${server.address().port}/dl/pawvella.zip`, signature: chosen.signature } } }));
      return;
    }
    state.downloads += 1;
    res.writeHead(200, { 'content-type': 'application/zip', 'content-length': chosen.body.length });
    if (chosen.stall) {
      res.write(chosen.body.subarray(0, 100));  // then nothing: the app's stall guard must end it
      return;
    }
    res.end(chosen.body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, state, ca: join(dir, 'tls.crt') })));
}

test('updates, start at login, links and elevation in the real app', { timeout: 180000 }, async (t) => {
  const scratch = mkdtempSync(join(tmpdir(), 'pawvella-release-'));
  t.after(() => rmSync(scratch, { recursive: true, force: true }));
  const release = makeRelease(scratch);
  const { server, state, ca } = await startUpdateServer(scratch, release);
  t.after(() => server.close());

  const box = new AppSandbox();
  t.after(() => box.dispose());
  const installDir = join(box.home, 'apps', 'My "Pets" $HOME');
  mkdirSync(installDir, { recursive: true });
  const copy = join(installDir, 'pawvella');
  copyFileSync(appPath, copy);
  chmodSync(copy, 0o755);
  const original = readFileSync(copy);

  const tools = join(box.home, 'tools');
  mkdirSync(tools);
  const opened = join(box.home, 'opened.txt');
  writeFileSync(join(tools, 'xdg-open'), `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${opened}'; done\n`);
  chmodSync(join(tools, 'xdg-open'), 0o755);

  // An entry left by a copy that lived elsewhere: the start must point it at this copy.
  const entry = join(box.env.XDG_CONFIG_HOME, 'autostart', 'pawvella.desktop');
  mkdirSync(join(box.env.XDG_CONFIG_HOME, 'autostart'), { recursive: true });
  writeFileSync(entry, '[Desktop Entry]\nType=Application\nName=Pawvella\nExec="/old/place/pawvella" --autostart\n');

  const port = await freePort();
  const record = join(box.home, 'stub-args.txt');
  Object.assign(box.env, {
    PATH: `${tools}:${process.env.PATH}`,
    PAWVELLA_TEST_ASSETS: 'fixtures',
    PAWVELLA_REMOTE_DEBUG_PORT: String(port),
    PAWVELLA_UPDATER_ENDPOINTS: `https://127.0.0.1:${server.address().port}/updates/latest.json`,
    PAWVELLA_UPDATER_CA_FILE: ca,
    PAWVELLA_UPDATER_PUBKEY: release.pubkey,
    PAWVELLA_TEST_UPDATER_STALL_SECONDS: '2',
    PAWVELLA_TEST_STUB_RECORD: record,
  });
  const app = box._spawn('pawvella copy', copy, ['--e2e-marker', 'second word']);

  let pet;
  await waitUntil(async () => {
    for (const target of await listPages(port)) {
      const session = await PageSession.open(target);
      const ready = await session.evaluate(() => window.__probeReady === true).catch(() => false);
      if (ready) { pet = session; return true; }
      session.close();
    }
    return false;
  }, { timeoutMs: 30000, intervalMs: 200, what: 'the pet page', describe: () => app.stderrTail() });
  t.after(() => pet.close());
  const invoke = (cmd, args = {}) => pet.evaluate(async ([c, a]) => {
    try {
      return { ok: await window.__PAWVELLA_SHELL__.invoke(c, a) };
    } catch (error) {
      return { error: String(error) };
    }
  }, [cmd, args]);

  await t.test('start-up moved the autostart entry to this copy', async () => {
    await waitUntil(() => readFileSync(entry, 'utf8').includes('My'), { timeoutMs: 5000, what: 'the rewritten entry' });
    const text = readFileSync(entry, 'utf8');
    assert.ok(text.includes('Exec="' + installDir.replace(/["$\\`]/g, (c) => `\\\\${c}`) + '/pawvella" --autostart\n'), text);
    sh('desktop-file-validate', [entry]);
  });

  await t.test('a check finds 2.0.1 and announces it once', async () => {
    await waitUntil(() => state.manifests >= 1, { timeoutMs: 15000, what: 'the background check' });
    await pet.evaluate(async () => {
      window.__available = [];
      window.__progress = [];
      await window.__PAWVELLA_SHELL__.listen('app-update-available', (e) => window.__available.push(e.payload));
      await window.__PAWVELLA_SHELL__.listen('app-update-progress', (e) => window.__progress.push(e.payload));
    });
    const checked = await invoke('check_app_update');
    assert.equal(checked.ok.latestVersion, '2.0.1');
    assert.equal(checked.ok.pubDate, '2026-12-20 8:00:00.0 +00:00:00');
    assert.deepEqual(Object.keys(checked.ok), ['hasUpdate', 'currentVersion', 'latestVersion', 'notes', 'pubDate', 'canAutoInstall', 'fallbackUrl']);
    await waitUntil(() => pet.evaluate(() => window.__available.length > 0), { timeoutMs: 10000, what: 'app-update-available' });
    assert.equal((await pet.evaluate(() => window.__available)).length, 1);
    assert.deepEqual((await invoke('get_cached_update')).ok, checked.ok);
  });

  await t.test('tampered and misleading releases are refused and the app keeps running', async () => {
    const cases = [
      ['flipped', '更新安装失败：the update signature does not match the downloaded file'],
      ['otherkey', '更新安装失败：the update was signed with another key'],
      ['oldversion', '更新安装失败：The update was signed for version 2.0.0'],
      ['dotdot', '更新安装失败：binary for the current target not found in the archive'],
      ['two', '更新安装失败：the update archive must hold only the binary'],
      ['stall', '更新安装失败：error sending request'],
    ];
    for (const [mode, text] of cases) {
      state.mode = mode;
      await pet.evaluate(() => { window.__progress = []; });
      const started = Date.now();
      const answer = await invoke('install_app_update');
      assert.ok(answer.error && answer.error.startsWith(text), `${mode}: ${JSON.stringify(answer)}`);
      // The 2 s stall guard, with the handshake and the answer's way back to the page at a loaded machine's pace.
      if (mode === 'stall') assert.ok(Date.now() - started < pacedMs(10000), 'the stalled download failed in time');
      const progress = await pet.evaluate(() => window.__progress);
      assert.equal(progress.at(-1).stage, 'error', mode);
      assert.equal(progress.at(-1).message, answer.error, mode);
      assert.ok(readFileSync(copy).equals(original), `${mode}: the program is unchanged`);
      assert.ok(app.running, mode);
    }
    // The lock is still held: a second start hands over to this one and ends.
    const second = box._spawn('second copy', copy, []);
    assert.equal((await second.waitForExit(15000)).code, 0);
    assert.ok(app.running);
  });

  await t.test('links leave only as one argument, and only the allowed kinds', async () => {
    assert.deepEqual(await invoke('open_external_url', { url: ' https://a.example/x?y=1 ' }), { ok: null });
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'https://a b']) {
      assert.deepEqual(await invoke('open_external_url', { url }), { error: '仅支持打开 http/https、Microsoft Store 或 Windows 系统设置链接' }, url);
    }
    assert.equal(readFileSync(opened, 'utf8'), 'https://a.example/x?y=1\n');
  });

  await t.test('administrator runs are refused and the app stays as it is', async () => {
    assert.deepEqual(await invoke('relaunch_as_admin'), { error: '当前平台不支持以管理员身份运行帕维' });
    assert.deepEqual(await invoke('set_prefer_admin_launch', { enabled: true }), { error: '当前平台不支持以管理员身份运行帕维' });
    const status = (await invoke('get_input_privilege_status')).ok;
    assert.equal(status.platform, 'linux');
    assert.equal(status.canRelaunchAsAdmin, false);
    assert.deepEqual((await invoke('get_install_diagnostics')).ok,
      { channel: 'linux-zip', dualChannelConflict: false, conflictMessage: null, canOpenAppsSettings: false });
    assert.deepEqual(await invoke('open_windows_apps_settings'), { error: '打开系统链接失败（错误码：0）' }, 'no apps page to open here');
    assert.ok(app.running);
  });

  await t.test('start at login switches off and on', async () => {
    assert.deepEqual((await invoke('set_autostart_enabled', { enabled: false })).ok, { enabled: false, supported: true, mode: 'registry_run', detail: null });
    assert.equal(existsSync(entry), false);
    assert.equal((await invoke('set_autostart_enabled', { enabled: true })).ok.enabled, true);
    sh('desktop-file-validate', [entry]);
    assert.equal((await invoke('get_autostart_status')).ok.enabled, true);
  });

  await t.test('the pages\' updater extension checks, and downloads a verified release without installing it', async () => {
    const updater = (op) => pet.evaluate(async (name) => {
      try {
        return { ok: await window.__PAWVELLA_SHELL__.updater[name]() };
      } catch (error) {
        return { error: String(error) };
      }
    }, op);
    // The check keeps the release it found, with the signature the manifest gave it: the one by another key.
    state.mode = 'otherkey';
    const command = await invoke('check_app_update');
    const checked = await updater('check');
    assert.deepEqual(checked.ok, command.ok, 'the same record as the command');
    assert.deepEqual(await updater('install'), { error: '更新安装失败：no update has been downloaded' });
    assert.deepEqual(await updater('download'), { error: '更新安装失败：the update was signed with another key' });
    assert.deepEqual(await updater('install'), { error: '更新安装失败：no update has been downloaded' }, 'a refused download keeps nothing');
    state.mode = 'good';
    await pet.evaluate(() => { window.__progress = []; });
    const downloads = state.downloads;
    assert.deepEqual(await updater('download'), { ok: null });
    assert.equal(state.downloads, downloads + 1);
    const stages = (await pet.evaluate(() => window.__progress)).map((p) => p.stage);
    assert.ok(stages.length >= 2 && stages.every((s) => s === 'downloading'), stages.join());
    assert.ok(readFileSync(copy).equals(original), 'a download installs nothing');
    assert.ok(app.running);
  });

  await t.test('a good release replaces the copy, asks the pet page to save and starts it with the same arguments', async () => {
    await pet.evaluate(async () => {
      window.__progress = [];
      window.__flushes = [];
      // This page never answers, so the restart waits out the pet page's save time: the ask can be seen.
      await window.__PAWVELLA_SHELL__.listen('pet-flush-state', (e) => window.__flushes.push(e.payload));
      // The release the extension downloaded goes in.
      window.__PAWVELLA_SHELL__.updater.install().catch(() => {});
    });
    let seen = [];
    const downloadsBefore = state.downloads;
    await waitUntil(async () => {
      seen = await pet.evaluate(() => window.__progress).catch(() => seen);
      return seen.some((p) => p.stage === 'restarting');
    }, { timeoutMs: 20000, intervalMs: 40, what: 'the restarting event', describe: () => app.stderrTail() });
    let flushes = [];
    await waitUntil(async () => {
      flushes = await pet.evaluate(() => window.__flushes).catch(() => flushes);
      return flushes.length > 0;
    }, { timeoutMs: 5000, intervalMs: 20, what: 'the pet page asked to save before the restart', describe: () => app.stderrTail() });
    assert.equal(typeof flushes[0].token, 'number');
    assert.deepEqual(seen.map((p) => p.stage), ['installing', 'restarting'], 'nothing is downloaded again');
    assert.equal(state.downloads, downloadsBefore);
    const status = await app.waitForExit(30000);
    assert.equal(status.code, 0, app.stderrTail());
    assert.ok(readFileSync(copy).equals(release.stub), 'the folder now holds the new program');
    assert.equal(readFileSync(record, 'utf8'), '--e2e-marker\nsecond word\n', 'the new program ran with the app\'s arguments');
  });
});
