// The end-to-end harness on a bad day: a test file whose set-up throws, or that fails and goes on, stops
// the app it started and ends; a file that hangs is stopped at its deadline, named, with its app; the root's
// window listings hold while windows come and go.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readlinkSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { once } from 'node:events';
import { spawnTracked } from '../lib/children.mjs';
import { rootListing } from '../lib/x11.mjs';
import { pacedMs } from '../lib/pace.mjs';

const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
const fixture = (name) => join('tests', 'fixtures', 'e2e', name);

// Runs `args` from the repository root to its end (at most `limitMs`); its output and the apps it reported.
async function runToEnd(t, command, args, limitMs, extraEnv = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'pawvella-harness-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const out = join(dir, 'started.jsonl');
  const digestFile = join(dir, 'digest.txt');
  const env = { ...process.env, PAWVELLA_HARNESS_OUT: out, PAWVELLA_TEST_DIGEST: digestFile, ...extraEnv };
  delete env.NODE_TEST_CONTEXT;
  const child = spawnTracked(command, args, { cwd: ROOT, env, stdio: ['ignore', 'pipe', 'pipe'] });
  let text = '';
  child.stdout.on('data', (c) => { text += c; });
  child.stderr.on('data', (c) => { text += c; });
  const status = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${args.join(' ')} still running after ${limitMs} ms:\n${text}`)), limitMs);
    child.once('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal }); });
  });
  const started = existsSync(out) ? readFileSync(out, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
  return { ...status, text, started, digest: existsSync(digestFile) ? readFileSync(digestFile, 'utf8') : '' };
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Processes whose working folder is (or was) inside `home`: the app and its web engine helpers.
function processesIn(home) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readlinkSync(`/proc/${name}/cwd`).startsWith(home)) found.push(Number(name));
    } catch { /* gone or not ours */ }
  }
  return found;
}

async function assertStopped(started) {
  for (const { app, home } of started) {
    // The engine's helpers see their parent go within a moment (a loaded machine's moment).
    const deadline = Date.now() + pacedMs(5000);
    while ((alive(app) || processesIn(home).length) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    assert.equal(alive(app), false, `the app ${app} still runs`);
    assert.deepEqual(processesIn(home), [], `processes still run in ${home}`);
  }
}

test('a test file whose set-up throws ends, naming the missing program, and stops its app', { timeout: 120000 }, async (t) => {
  const run = await runToEnd(t, process.execPath, ['--test', fixture('setup_throws.mjs')], 90000);
  assert.notEqual(run.code, 0, run.text);
  assert.match(run.text, /pawvella-no-such-program could not be started \(ENOENT\)/);
  assert.equal(run.started.length, 1, run.text);
  await assertStopped(run.started);
});

test('a failed file\'s failed tests and their errors are gathered at the end and in the digest file', { timeout: 60000 }, async (t) => {
  const run = await runToEnd(t, join(ROOT, 'scripts', 'test-files'), ['--concurrency', '2', fixture('fails_nested.mjs'), fixture('passes.mjs')], 50000);
  assert.equal(run.code, 1, run.text);
  const tail = run.text.slice(run.text.lastIndexOf('files passed'));
  for (const shown of [tail, run.digest]) {
    assert.match(shown, /FAILED tests\/fixtures\/e2e\/fails_nested\.mjs \(exit status 1\)/);
    assert.match(shown, /not ok - a failing case\n\s+location: '[^']*fails_nested\.mjs:7:\d+'\n\s+error: the rod button names 海蓝竿 \| \+ actual - expected/);
    assert.doesNotMatch(shown, /a passing case|passes\.mjs/);
  }
});

test('files known to take longest start first, and each run records its files\' seconds', { timeout: 60000 }, async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'pawvella-order-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const known = join(dir, 'known.json');
  const record = join(dir, 'record.json');
  writeFileSync(known, JSON.stringify({ [fixture('fails_nested.mjs')]: 1, [fixture('passes.mjs')]: 50 }));
  writeFileSync(record, JSON.stringify({ 'tests/other.test.mjs': 7 }));
  const run = await runToEnd(t, join(ROOT, 'scripts', 'test-files'), ['--order', known, '--record', record, fixture('fails_nested.mjs'), fixture('passes.mjs')], 50000);
  assert.equal(run.code, 1, run.text);
  const ran = [...run.text.matchAll(/^test-files: (\S+) (?:passed|FAILED \(exit status 1\)) in \d+ s$/gm)].map((m) => m[1]);
  assert.deepEqual(ran, [fixture('passes.mjs'), fixture('fails_nested.mjs')]);
  const seconds = JSON.parse(readFileSync(record, 'utf8'));
  assert.deepEqual(Object.keys(seconds), [fixture('fails_nested.mjs'), fixture('passes.mjs'), 'tests/other.test.mjs']);
  assert.ok(Object.values(seconds).every((s) => Number.isInteger(s) && s >= 0), JSON.stringify(seconds));
});

test('a file failed after the app crashed inside the graphics driver runs again, three times at most; other failures do not', { timeout: 180000 }, async (t) => {
  const crash = 'after pawvella crashed inside the graphics driver \\(fatal signal 11 \\(SIGSEGV\\) on the thread pawvella, at /usr/lib/x86_64-linux-gnu/dri/swrast_dri\\.so\\(\\+0x6e0219\\)\\[0x7f2011ee0219\\]\\)';
  const file = 'test-files: tests/fixtures/e2e/driver_crash\\.mjs';
  // [name, environment, exit code, runs, the runner's last line on the file's runs (a pattern)]
  const cases = [
    ['a driver crash, then a pass', {}, 0, 2, 'ran twice after pawvella crashed inside the graphics driver; the second run passed'],
    ['driver crashes on two runs, then a pass', { FIXTURE_FAILING_RUNS: '2' }, 0, 3, 'ran three times after pawvella crashed inside the graphics driver; the third run passed'],
    ['a driver crash on every run', { FIXTURE_FAILING_RUNS: 'all' }, 1, 3, `ran three times after pawvella crashed inside the graphics driver; the third run failed too, ${crash}`],
    ['a driver crash, then a failure without one', { FIXTURE_FAILING_RUNS: 'all', FIXTURE_CRASHING_RUNS: '1' }, 1, 2, 'ran twice after pawvella crashed inside the graphics driver; the second run failed too'],
    ['a crash in the app\'s own code', { FIXTURE_CRASH: 'ours' }, 1, 1, null],
  ];
  for (const [name, env, code, runs, told] of cases) {
    await t.test(name, async (st) => {
      const run = await runToEnd(st, join(ROOT, 'scripts', 'test-files'), [fixture('driver_crash.mjs')], 80000, env);
      assert.equal(run.code, code, run.text);
      assert.equal((run.text.match(/# Subtest: the app crashes/g) || []).length, runs, `${runs} runs`);
      if (runs === 1) {
        assert.doesNotMatch(run.text, /runs once more|runs a last time|ran twice/);
        return;
      }
      assert.match(run.text, new RegExp(`${file} failed \\(exit status 1\\) ${crash}; it runs once more`));
      if (runs === 3) assert.match(run.text, new RegExp(`${file} failed again \\(exit status 1\\) ${crash}; it runs a last time`));
      else assert.doesNotMatch(run.text, /runs a last time/);
      assert.match(run.text, new RegExp(`^${file} ${told}$`, 'm'));
    });
  }
});

test('a test failed by an uncaught error that goes on starts no app and ends', { timeout: 120000 }, async (t) => {
  const run = await runToEnd(t, process.execPath, ['--test', fixture('fails_then_launches.mjs')], 90000);
  assert.notEqual(run.code, 0, run.text);
  assert.match(run.text, /spawn pawvella-no-such-program ENOENT/);
  assert.deepEqual(run.started, [], 'the app the failed test went on to start was refused');
});

test('a hung test file fails by its name at its deadline and its app is stopped', { timeout: 240000 }, async (t) => {
  // On a display of its own the file runs outside the runner's process group: its mark stops it.
  for (const [name, extra] of [['on the shared display', []], ['on a display of its own', ['--xvfb']]]) {
    await t.test(name, async (st) => {
      const run = await runToEnd(st, join(ROOT, 'scripts', 'test-files'), [...extra, '--deadline', '40', fixture('hangs.mjs')], 90000);
      assert.equal(run.code, 1, run.text);
      assert.match(run.text, /test-files: FAILED tests\/fixtures\/e2e\/hangs\.mjs \(deadline of 40 s\)/);
      assert.equal(run.started.length, 1, `the app was up before the deadline:\n${run.text}`);
      await assertStopped(run.started);
      assert.match(run.digest, /^test-files: FAILED tests\/fixtures\/e2e\/hangs\.mjs \(deadline of 40 s\)\n/, 'the digest names the hung file');
    });
  }
});

test('files running at once share no display, temporary folder or port, and leave nothing running', { timeout: 120000 }, async (t) => {
  const run = await runToEnd(t, join(ROOT, 'scripts', 'test-files'),
    ['--xvfb', '--concurrency', '2', '--ports', '30000-30099', '--nice', '7', fixture('shares.mjs'), fixture('shares.mjs')], 90000);
  assert.equal(run.code, 0, run.text);
  assert.equal(run.started.length, 2, run.text);
  const [a, b] = run.started;
  for (const share of run.started) {
    assert.match(share.display ?? '', /^:\d+$/, 'a display of its own');
    assert.notEqual(share.display, process.env.DISPLAY, 'not the runner\'s display');
    assert.ok(share.tmp && !existsSync(share.tmp), `its temporary folder ${share.tmp} is gone with it`);
    const [from, to] = share.ports.split('-').map(Number);
    assert.ok(from >= 30000 && to <= 30099, share.ports);
    for (const port of share.picked) assert.ok(port >= from && port <= to, `port ${port} in ${share.ports}`);
    assert.notEqual(share.picked[0], share.picked[1], 'ports are taken in turn');
    assert.equal(share.nice, 7, 'the niceness asked for');
    if (share.autogroup) {
      assert.match(share.autogroup, / nice 7$/, 'its scheduling group yields too');
      assert.match(share.daemonAutogroup, / nice 7$/, 'so does the group of a session it started');
    }
    // A killed process is gone once it has been reaped (on a loaded machine, later).
    const until = Date.now() + pacedMs(5000);
    while (alive(share.daemon) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
    assert.equal(alive(share.daemon), false, `the daemon ${share.daemon} that left its group still runs`);
  }
  assert.notEqual(a.display, b.display);
  assert.notEqual(a.tmp, b.tmp);
  const [[aFrom, aTo], [bFrom, bTo]] = [a.ports.split('-').map(Number), b.ports.split('-').map(Number)];
  assert.ok(aTo < bFrom || bTo < aFrom, `port shares ${a.ports} and ${b.ports} overlap`);
  assert.match(run.text, /shares\.mjs left processes running; they were stopped: sleep 600/);
});

// xwininfo gives up when a window it describes is destroyed under it: the harness's listing of the root's
// windows is taken again then, so a test that waits for a window to go does not fail on its going.
test('the root window listings hold while windows come and go', { timeout: 120000 }, async () => {
  let stop = false;
  const churn = async () => {
    while (!stop) {
      const child = spawnTracked('xmessage', ['-name', 'pawvella-churn', 'churn'], { stdio: 'ignore' });
      await new Promise((resolve) => setTimeout(resolve, 30));
      if (child.exitCode === null && child.signalCode === null) {
        child.kill();
        await once(child, 'exit');
      }
    }
  };
  const churning = [churn(), churn(), churn(), churn()];
  try {
    for (let i = 0; i < 150; i++) {
      assert.match(await rootListing('-tree'), /Root window id/);
      assert.match(await rootListing('-children'), /Root window id/);
    }
  } finally {
    stop = true;
    await Promise.all(churning);
  }
});
