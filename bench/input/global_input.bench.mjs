#!/usr/bin/env node
// Global input in the real app: key-to-listener latency against a trivial command round trip, and the
// app's CPU under a 1000 Hz pointer flood against 60 Hz, each pair measured in the same run.
// Keys and round trips alternate, each after the app has been idle for a while, so both start from the
// same state (a round trip in a tight loop finds every thread awake and is reported beside them).
// Run: scripts/with-xvfb node bench/input/global_input.bench.mjs   (after cmake --build --preset default)
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../../tests/e2e/lib/app.mjs';
import { openPages } from '../../tests/e2e/lib/app_pages.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { treeCpuSeconds } from '../../tests/e2e/lib/proc_tree.mjs';

const injectorPath = fileURLToPath(new URL('../../build/bench/x11_input_injector', import.meta.url));
const ROUNDS = 150;
const IDLE_MS = 25;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];


function startInjector() {
  const child = spawn(injectorPath, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  return {
    ask: (command) => new Promise((resolve) => { waiting.push(resolve); child.stdin.write(`${command}\n`); }),
    stop: () => child.kill('SIGTERM'),
  };
}

const box = new AppSandbox();
const port = await freePort();
Object.assign(box.env, { PAWVELLA_TEST_ASSETS: 'fixtures', PAWVELLA_REMOTE_DEBUG_PORT: String(port) });
delete box.env.DBUS_SESSION_BUS_ADDRESS;
const app = box.launch();
const injector = startInjector();
try {
  const { pet } = await openPages(port, ['pet'], app);
  await pet.evaluate(() => {
    window.__keys = [];
    return window.__PAWVELLA_SHELL__.listen('global-input', (e) => {
      if (e.payload.kind === 'key_down') window.__keys.push(performance.timeOrigin + performance.now());
    });
  });
  // The page stamps keys on its clock and the injector on the system's: the mean difference of the
  // two (Date.now() is the system clock in whole milliseconds) is taken off.
  const pageAhead = await pet.evaluate(async () => {
    let sum = 0;
    let n = 0;
    for (let round = 0; round < 40; round++) {
      for (let i = 0; i < 50; i++, n++) sum += performance.timeOrigin + performance.now() - (Date.now() + 0.5);
      await new Promise((resolve) => setTimeout(resolve, 1 + Math.random() * 3));
    }
    return sum / n;
  });
  const busyRoundTrip = await pet.evaluate(async () => {
    const samples = [];
    for (let i = 0; i < 400; i++) {
      const t = performance.now();
      await window.__PAWVELLA_SHELL__.invoke('test_echo', { i });
      if (i >= 100) samples.push(performance.now() - t);
    }
    return samples.sort((a, b) => a - b)[150];
  });

  const roundTrips = [];
  const keys = [];
  for (let i = 1; i <= ROUNDS; i++) {
    roundTrips.push(await pet.evaluate(async (idle) => {
      await new Promise((resolve) => setTimeout(resolve, idle));
      const t = performance.now();
      await window.__PAWVELLA_SHELL__.invoke('test_echo', { round: 1 });
      return performance.now() - t;
    }, IDLE_MS));
    await delay(IDLE_MS);
    const injectedUs = Number(await injector.ask('key'));
    const heard = await waitUntil(async () => (await pet.evaluate((n) => window.__keys[n - 1] ?? null, i)),
      { timeoutMs: 3000, intervalMs: 5, what: `key ${i}` });
    keys.push(heard - pageAhead - injectedUs / 1000);
  }
  const roundTrip = median(roundTrips);
  const key = median(keys);
  console.log(`page clock ahead of the system   ${(pageAhead * 1000).toFixed(0)} us`);
  console.log(`command round trip, tight loop   ${busyRoundTrip.toFixed(3)} ms`);
  console.log(`command round trip after idle    ${roundTrip.toFixed(3)} ms (median of ${ROUNDS})`);
  console.log(`key to page listener after idle  ${key.toFixed(3)} ms (median of ${ROUNDS})`);
  console.log(`ratio key / round trip           ${(key / roundTrip).toFixed(2)}   (goal <= 1.5)`);

  const cpuAt = async (hz) => {
    const before = treeCpuSeconds(app.pid);
    await injector.ask(`motion ${hz} 5`);
    return treeCpuSeconds(app.pid) - before;
  };
  await cpuAt(60);  // warm-up
  const at60 = await cpuAt(60);
  const at1000 = await cpuAt(1000);
  console.log(`app CPU, 5 s of 60 Hz motion     ${at60.toFixed(2)} s`);
  console.log(`app CPU, 5 s of 1000 Hz motion   ${at1000.toFixed(2)} s`);
  console.log(`ratio 1000 Hz / 60 Hz            ${(at1000 / Math.max(at60, 0.01)).toFixed(2)}   (goal <= 1.5)`);
  pet.close();
} finally {
  injector.stop();
  await box.dispose();
}
