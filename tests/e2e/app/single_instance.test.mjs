// One pawvella per user session: later launches hand over to it, pawvella-ctl reaches it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AppSandbox } from '../lib/app.mjs';
import { waitForWindow, findWindows } from '../lib/x11.mjs';

const PET_TITLE = '帕维';
const STARTUP_MS = 20000;
const EXIT_MS = 5000;

async function startInstance(box, args = []) {
  const app = box.launch(args);
  await waitForWindow({ title: PET_TITLE, pid: app.pid, timeoutMs: STARTUP_MS, describe: () => `stderr:\n${app.stderrTail()}` });
  return app;
}

test('pawvella-ctl quit tells whether an instance was there to receive it', { timeout: 60000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());

  assert.equal((await box.ctl(['quit'])).code, 1, 'pawvella-ctl quit with no instance running');

  const app = await startInstance(box);
  const sent = await box.ctl(['quit']);
  assert.equal(sent.code, 0, `pawvella-ctl quit with an instance running; stderr: ${sent.stderr}`);
  assert.deepEqual(await app.waitForExit(EXIT_MS), { code: 0, signal: null }, 'instance exit after quit');

  assert.equal((await box.ctl(['quit'])).code, 1, 'pawvella-ctl quit once the instance has quit');
});

test('a second launch asks the running instance to come forward and exits', { timeout: 60000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const first = await startInstance(box);

  const second = box.launch();
  assert.deepEqual(await second.waitForExit(1000), { code: 0, signal: null }, 'second launch exit');
  await first.waitForStderrLine('[Pawvella] bring-forward', 3000);

  assert.ok(first.running, 'the first instance keeps running');
  assert.equal((await findWindows({ title: PET_TITLE })).length, 1, 'pet windows on the display');
});

test('a relaunched process waits for the running instance to quit, then takes over', { timeout: 90000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const first = await startInstance(box);

  const relaunched = box.launch(['--relaunch-elevated']);
  // While the first instance runs, the relaunched one keeps retrying: it neither exits nor shows a pet.
  await assert.rejects(relaunched.waitForExit(1500), /still running/, 'relaunched process while the first runs');
  assert.deepEqual(await findWindows({ title: PET_TITLE, pid: relaunched.pid }), [], 'relaunched pet window while the first runs');

  assert.equal((await box.ctl(['quit'])).code, 0, 'quit delivered to the first instance');
  assert.deepEqual(await first.waitForExit(EXIT_MS), { code: 0, signal: null }, 'first instance exit');

  await waitForWindow({ title: PET_TITLE, pid: relaunched.pid, timeoutMs: STARTUP_MS, describe: () => `stderr:\n${relaunched.stderrTail()}` });
  assert.ok(relaunched.running, 'the relaunched process is running');

  // It is now the instance that pawvella-ctl reaches.
  assert.equal((await box.ctl(['quit'])).code, 0, 'quit delivered to the relaunched instance');
  assert.deepEqual(await relaunched.waitForExit(EXIT_MS), { code: 0, signal: null }, 'relaunched instance exit');
});

test('--help and --version answer without a display and without waking the running copy; an unknown switch is named and ignored', { timeout: 60000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const first = await startInstance(box);
  const display = box.env.DISPLAY;
  delete box.env.DISPLAY;
  try {
    for (const [args, text] of [
      [['--help'], 'Usage: pawvella [--autostart]'],
      [['--version'], /^pawvella \d+\.\d+\.\d+/],
    ]) {
      const run = box.launch(args);
      assert.deepEqual(await run.waitForExit(3000), { code: 0, signal: null }, `exit of pawvella ${args}`);
      await new Promise((resolve) => (run.outputClosed ? resolve() : run.child.once('close', resolve)));
      const lines = run.stdoutLines;
      assert.ok(lines.some((line) => (typeof text === 'string' ? line === text : text.test(line))), `pawvella ${args} printed: ${lines.join('\n')}`);
    }
  } finally {
    box.env.DISPLAY = display;
  }
  assert.ok(!first.stderrLines.includes('[Pawvella] bring-forward'), 'the running copy was not woken');

  // An unknown switch does not stop a launch (a restart after an update passes the arguments on).
  const second = box.launch(['--frobnicate']);
  assert.deepEqual(await second.waitForExit(3000), { code: 0, signal: null }, 'exit of the second launch');
  await new Promise((resolve) => (second.outputClosed ? resolve() : second.child.once('close', resolve)));
  assert.ok(second.stderrLines.includes('pawvella: unknown switch --frobnicate ignored (see pawvella --help)'), second.stderrLines.join('\n'));
  await first.waitForStderrLine('[Pawvella] bring-forward', 3000);
  assert.ok(first.running, 'the first instance keeps running');
});
