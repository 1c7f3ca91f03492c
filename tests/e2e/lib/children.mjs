// Every process an end-to-end test starts goes through here: a program that cannot start fails its test at
// once, naming the program, and nothing started outlives the test file, however the file ends (a set-up
// that throws, a failed hook, a test that goes on after it was failed).
import { spawn } from 'node:child_process';
import { after } from 'node:test';

const live = new Set();
let closing = false;

// A child started `detached` leads a process group of its own: the whole group is signalled.
function signal(child, name) {
  try {
    if (child.detachedGroup) process.kill(-child.pid, name);
    else child.kill(name);
  } catch { /* already gone */ }
}

function killAll() {
  for (const child of live) signal(child, 'SIGKILL');
  live.clear();
}

// Under the test runner, the file's last hook runs once its tests are settled; a test still running after
// that (one failed by an uncaught error goes on) may start nothing more, or it would keep the file from
// ever ending. Benchmarks import these helpers too, outside the runner.
if (process.env.NODE_TEST_CONTEXT !== undefined) {
  after(() => {
    closing = true;
    killAll();
  });
}
process.on('exit', killAll);

// Spawns `command` and keeps it on the list of processes the file stops at its end. Throws when the file
// is already ending. A start failure (ENOENT) does not throw later as an uncaught error: `started` rejects.
function spawnTracked(command, args = [], options = {}) {
  if (closing) throw new Error(`${command}: not started, the test file is ending`);
  const child = spawn(command, args, options);
  child.detachedGroup = options.detached === true;
  live.add(child);
  child.started = new Promise((resolve, reject) => {
    child.once('spawn', resolve);
    child.once('error', (error) => {
      live.delete(child);
      reject(new Error(`${command} could not be started (${error.code ?? error.message}); scripts/install-deps installs what the tests run`));
    });
  });
  child.started.catch(() => {});
  // A group leader's exit leaves the rest of its group running: it stays listed.
  if (!child.detachedGroup) child.once('exit', () => live.delete(child));
  return child;
}

// A helper program of one test (a compositor, a probe window, a proxy): started, stopped when the test ends.
async function startHelper(t, command, args = [], options = {}) {
  const child = spawnTracked(command, args, { stdio: 'ignore', ...options });
  t.after(() => stopChild(child));
  await child.started;
  return child;
}

// SIGTERM, then SIGKILL when it has not gone within `graceMs`; a detached group is then swept.
async function stopChild(child, graceMs = 5000) {
  if (child.pid === undefined) return;
  if (child.exitCode !== null || child.signalCode !== null) {
    if (child.detachedGroup) signal(child, 'SIGKILL');
    live.delete(child);
    return;
  }
  const exited = new Promise((resolve) => child.once('exit', resolve));
  signal(child, 'SIGTERM');
  const timer = setTimeout(() => signal(child, 'SIGKILL'), graceMs);
  await exited;
  clearTimeout(timer);
  if (child.detachedGroup) signal(child, 'SIGKILL');
  live.delete(child);
}

export { spawnTracked, startHelper, stopChild };
