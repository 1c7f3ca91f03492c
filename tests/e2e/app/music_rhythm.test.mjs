// Music rhythm in the real app with a private pulseaudio and a null sink: another program's track
// turns the groove on with its beat, the pet page's own sounds never do.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { setTimeout as delay } from 'node:timers/promises';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPages } from '../lib/app_pages.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { writeClickTrack } from '../lib/clickTrack.mjs';
import { startHelper } from '../lib/children.mjs';

const run = promisify(execFile);

test('music rhythm in the real app', { timeout: 120000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const start = (cmd, args) => startHelper(t, cmd, args, { env: box.env });
  await start('pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1', '--load=module-null-sink sink_name=pawvella_test',
    '--load=module-native-protocol-unix']);
  await waitUntil(() => existsSync(join(box.runtimeDir, 'pulse', 'native')), { timeoutMs: 5000, what: 'the sound server' });
  // A silent low-latency stream: the null sink then renders in short blocks, as a sound card does.
  await start('paplay', ['--raw', '--format=s16le', '--channels=1', '--rate=8000', '--latency-msec=20', '/dev/zero']);
  const track = join(box.home, 'track.wav');
  writeClickTrack(track, 5);

  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_TEST_ASSETS: 'fixtures', PAWVELLA_REMOTE_DEBUG_PORT: String(port) });
  const app = box.launch();
  const { pet } = await openPages(port, ['pet'], app);
  t.after(() => pet.close());
  await pet.evaluate(() => {
    window.__rhythm = [];
    return window.__PAWVELLA_SHELL__.listen('music-rhythm', (e) => window.__rhythm.push({ at: Date.now(), ...e.payload }));
  });
  const invoke = (command, args) => pet.evaluate(([c, a]) => window.__PAWVELLA_SHELL__.invoke(c, a), [command, args]);
  const status = await invoke('set_music_rhythm_enabled', { enabled: true });
  assert.equal(status.enabled, true);
  await waitUntil(async () => (await invoke('get_music_rhythm_status', {})).mode === 'realtime',
    { timeoutMs: 5000, what: 'the detector to start', describe: () => app.stderrTail() });
  await delay(2500);  // the null sink's first long block

  await t.test("the pet page's own sounds never count", async () => {
    await pet.evaluate(() => {
      const context = new AudioContext();
      const tone = context.createOscillator();
      const gain = context.createGain();
      tone.type = 'square';
      gain.gain.value = 0.5;
      tone.connect(gain).connect(context.destination);
      tone.start();
      window.__tone = { context, tone };
    });
    // The page really plays into the sound server meanwhile, from this app's process tree.
    const inputs = await waitUntil(async () => {
      const { stdout } = await run('pactl', ['list', 'sink-inputs'], { env: box.env });
      return /application\.process\.binary = "(pawvella|QtWebEngineProcess)"/.test(stdout) && stdout;
    }, { timeoutMs: 5000, what: "the page's stream on the sound server" });
    assert.ok(inputs);
    await delay(2500);
    await pet.evaluate(() => { window.__tone.tone.stop(); return window.__tone.context.close(); });
    assert.deepEqual((await pet.evaluate(() => window.__rhythm)).filter((e) => e.active), []);
  });

  await t.test("another program's track is active within a second, its tempo towards 120", async () => {
    await start('paplay', ['--latency-msec=30', track]);
    // Counted from when the track's stream is on the sound server (a loaded machine may take long to start
    // the player): the moment a listing that shows it has come back, which is no earlier than it began.
    const began = await waitUntil(async () => {
      const { stdout } = await run('pactl', ['list', 'sink-inputs'], { env: box.env });
      return stdout.includes(`media.name = "${track}"`) && Date.now();
    }, { timeoutMs: 10000, intervalMs: 20, what: "the track's stream on the sound server" });
    const first = await waitUntil(async () => (await pet.evaluate(() => window.__rhythm)).find((e) => e.active),
      { timeoutMs: 10000, what: 'an active music-rhythm event' });
    assert.ok(first.at - began <= pacedMs(1000), `active ${first.at - began} ms after the stream began`);
    assert.equal(first.mode, 'realtime');
    await delay(3000);
    const events = (await pet.evaluate(() => window.__rhythm)).filter((e) => e.active);
    assert.ok(events.some((e) => e.beat >= 0.35), 'beats');
    const bpm = events.at(-1).bpm;
    assert.ok(bpm > 110 && bpm <= 121, `bpm ${bpm}`);
  });

  await t.test('switching off sends the idle event', async () => {
    assert.deepEqual(await invoke('set_music_rhythm_enabled', { enabled: false }),
      { enabled: false, active: false, mode: 'off', platform: 'linux' });
    const last = await waitUntil(async () => (await pet.evaluate(() => window.__rhythm)).at(-1)?.mode === 'idle' &&
      (await pet.evaluate(() => window.__rhythm)).at(-1), { timeoutMs: 3000, what: 'the idle event' });
    assert.deepEqual({ ...last, at: 0 }, { at: 0, active: false, energy: 0, beat: 0, bpm: 108, mode: 'idle' });
  });
});
