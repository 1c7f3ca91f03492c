// Snow on the pet in the real app under Xvfb, openbox and a compositor, with a private sound server and a
// fresh home: desktop snow on at full intensity piles on the pet within a minute (seen in a screenshot of its
// window); a fast real drag sheds it, the keyboard's ridge grows under where it landed, and the shake is
// heard on the null sink's monitor (against the same drag with no snow on the pet).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { geometry, waitForWindow } from '../lib/x11.mjs';
import { startHelper } from '../lib/children.mjs';
import { screenshotWindow } from '../lib/screenshot.mjs';
import { bodyPoint } from '../lib/petWindow.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { writeSettings, petReady } from '../lib/speciesApp.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

const OUT = join(ARTIFACT_ROOT, 'head-snow-app');
const RATE = 8000;

// Pixels of the snow's own colours (its body #e8f0fa and outline #9ab2d2) in a screenshot.
function snowPixels(path) {
  const img = PNG.sync.read(readFileSync(path));
  let n = 0;
  for (let i = 0; i < img.data.length; i += 4) {
    const [r, g, b] = [img.data[i], img.data[i + 1], img.data[i + 2]];
    const near = (c) => Math.abs(r - c[0]) + Math.abs(g - c[1]) + Math.abs(b - c[2]) <= 18;
    if (near([232, 240, 250]) || near([154, 178, 210])) n += 1;
  }
  return n;
}

// A mono s16 recording: its loud bursts (50 ms frames peaking over 1000, runs joined) as start times in s.
function readRecording(path) {
  const samples = new Int16Array(readFileSync(path).buffer.slice(0));
  const frame = RATE / 20;
  const bursts = [];
  let inBurst = false;
  for (let i = 0; i < samples.length; i += frame) {
    let peak = 0;
    for (let j = i; j < i + frame && j < samples.length; j += 1) peak = Math.max(peak, Math.abs(samples[j]));
    if (peak > 1000 && !inBurst) bursts.push(i / RATE);
    inBurst = peak > 1000;
  }
  // Root mean square between two times in s.
  const rms = (from, to) => {
    const a = Math.max(0, Math.floor(from * RATE));
    const b = Math.min(samples.length, Math.ceil(to * RATE));
    let e = 0;
    for (let i = a; i < b; i += 1) e += samples[i] * samples[i];
    return b > a ? Math.sqrt(e / (b - a)) : 0;
  };
  return { bursts, rms };
}

test('snow piles on the pet, a fast drag sheds it onto the keyboard, and the shake is heard', { timeout: 480000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  await startHelper(t, 'picom', ['--backend', 'xrender', '--no-fading-openclose', '--shadow-radius', '0', '--config', '/dev/null']);
  const box = new AppSandbox();
  t.after(() => box.dispose());
  writeSettings(box, { skin: 'liquid_black', snowMode: 'on', snowIntensity: 100, snowWind: 0, snowAccumulate: true, edgeDockEnabled: false });
  await startHelper(t, 'pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1',
    '--load=module-null-sink sink_name=pawvella_test', '--load=module-native-protocol-unix'], { env: box.env });
  await waitUntil(() => existsSync(join(box.runtimeDir, 'pulse', 'native')), { timeoutMs: 5000, what: 'the sound server' });
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_TEST_ASSETS: 'real', PAWVELLA_REMOTE_DEBUG_PORT: String(port) });
  const app = box.launch();
  const describe = () => `stderr:\n${app.stderrTail()}`;
  const pet = await openPageMatching(port, /^pawvella:\/\/localhost\/desktop\.html/, { timeoutMs: 40000, describe });
  t.after(() => pet.close());
  await petReady(pet, 40000);
  const started = Date.now();
  const petWin = await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 20000, describe });
  const snow = () => pet.evaluate(() => window.__zorvDesktop.renderer.active.shopAccessories.getSnowDebug());
  // The shake-offs the page's callbacks hear, with their wall time.
  await pet.evaluate(() => {
    window.__shakes = [];
    const cb = window.__zorvDesktop.sm.callbacks;
    const heard = cb.onPetSnowShake;
    cb.onPetSnowShake = (p) => { window.__shakes.push({ ...p, at: Date.now() }); heard(p); };
  });
  await xdotool('mousemove', 5, 5);
  const bare = snowPixels(await screenshotWindow(petWin, join(OUT, 'start.png')));

  // Within 60 s the snow shows on the pet, before its head fills and shakes it off by itself.
  const piled = await waitUntil(async () => {
    const s = await snow();
    return s.cap && s.cap.levels.head >= 0.45 && s.cap.lumps.head >= 6 ? s : null;
  }, { timeoutMs: 60000, intervalMs: 300, what: 'snow on the pet', describe: async () => JSON.stringify(await snow()) });
  const shot = await screenshotWindow(petWin, join(OUT, 'snowy.png'));
  const seen = snowPixels(shot);
  t.diagnostic(`snow after ${((Date.now() - started) / 1000).toFixed(1)} s: ${JSON.stringify(piled.cap.lumps)}; snow pixels ${bare} -> ${seen}`);
  assert.ok(seen > bare + 300, `the screenshot shows snow on the pet (${bare} -> ${seen} snow pixels)`);

  // A point on the body (no head, key or tail) to hold the pet by.
  const body = await bodyPoint(pet);
  assert.ok(body, 'a point on the body');
  const recording = join(box.home, 'monitor.raw');
  const rec = await startHelper(t, 'parec', ['-d', 'pawvella_test.monitor', '--format=s16le', '--channels=1', `--rate=${RATE}`, recording], { env: box.env });
  const recordedFrom = Date.now();
  // A busy machine starts the recorder late: the first drag waits until samples are coming in.
  await waitUntil(() => existsSync(recording) && statSync(recording).size >= RATE, { timeoutMs: 15000, what: 'the monitor recording' });
  await sleep(800);
  // Press, hold still (the lift sounds), shake hard side to side, hold still again, let go.
  const drag = async () => {
    const g = await geometry(petWin);
    const [x, y] = [g.x + body.x, g.y + body.y];
    await xdotool('mousemove', x, y);
    await sleep(300);
    await xdotool('mousedown', 1);
    await sleep(1200);
    const shakeFrom = Date.now();
    for (let k = 0; k < 24; k += 1) {
      await xdotool('mousemove', x + (k % 2 ? 160 : -160), y);
      await sleep(20);
    }
    await xdotool('mousemove', x, y);
    const shakeTo = Date.now();
    await sleep(1500);
    await xdotool('mouseup', 1);
    await sleep(1500);
    return { shakeFrom, shakeTo };
  };
  const before = await snow();
  const shed = await drag();
  const shakes = await pet.evaluate(() => window.__shakes);
  assert.ok(shakes.some((s) => s.reason === 'drag_shake' || s.reason === 'drag'), `shaken off: ${JSON.stringify(shakes)}`);
  const after = await waitUntil(async () => {
    const s = await snow();
    return s.cap.sheds > before.cap.sheds && s.cap.particles === 0 ? s : null;
  }, { timeoutMs: 8000, what: 'the shed snow landed', describe: async () => JSON.stringify(await snow()) });
  await screenshotWindow(petWin, join(OUT, 'shed.png'));
  assert.ok(after.cap.lumps.head === 0 || after.cap.levels.head < 0.1, `the snow left the pet: ${JSON.stringify(after.cap.levels)}`);
  assert.ok(after.cap.landedXs.length > 0, 'clumps landed on the keyboard');
  const grew = after.ridge.map((h, i) => h - before.ridge[i]);
  t.diagnostic(`ridge grew ${grew.map((g) => g.toFixed(2)).join(' ')}; landed at ${after.cap.landedXs.map((x) => x.toFixed(2)).join(' ')}`);
  const b = after.ridgeBounds;
  const n = after.ridge.length;
  const columnOf = (x) => Math.round(Math.min(1, Math.max(0, (x - b.minX) / (b.maxX - b.minX))) * (n - 1));
  const landed = new Set(after.cap.landedXs.map(columnOf));
  const top = grew.indexOf(Math.max(...grew));
  assert.ok(grew[top] >= 0.1, `the ridge grew: ${grew[top]}`);
  assert.ok([...landed].some((c) => Math.abs(c - top) <= 1), `it grew most (column ${top}) where the snow fell (${[...landed]})`);

  // The same drag with no snow on the pet: no shake, and the loud share of the shake's moments drops.
  await pet.evaluate(() => window.__zorvDesktop.applyConfig({ snowMode: 'off' }));
  await waitUntil(async () => {
    const s = await snow();
    return Object.values(s.cap.levels).every((v) => v < 0.01) ? s : null;
  }, { timeoutMs: 10000, what: 'the pet bare', describe: async () => JSON.stringify(await snow()) });
  const quiet = await drag();
  // The monitor hands its samples over late on a busy machine: the recording runs on past the last landing.
  await sleep(1000);
  rec.kill('SIGTERM');
  await sleep(400);
  copyFileSync(recording, join(OUT, 'monitor.raw'));
  writeFileSync(join(OUT, 'timeline.json'), JSON.stringify({ recordedFrom, shed, quiet, shakes }, null, 1));
  const shakesAfter = await pet.evaluate(() => window.__shakes);
  assert.equal(shakesAfter.length, shakes.length, 'no shake without snow');
  // Each drag starts when the pointer first moves (the lift pops) and ends at the release (the landing plops):
  // a lift is a burst with another as far after it as the drag's moves and the hold after them. The two lifts
  // are the pair of such bursts as far apart as the two drags' first moves (the monitor's own delay cancels).
  // The shake-off sounds just after the lift of the first drag; the bare drag is as quiet there.
  const { bursts, rms } = readRecording(recording);
  const span = (d) => (d.shakeTo + 1500 - d.shakeFrom) / 1000;
  const lifts = (d) => bursts.filter((a) => bursts.some((b) => Math.abs(b - a - span(d)) < 0.3));
  const gap = (quiet.shakeFrom - shed.shakeFrom) / 1000;
  let best = null;
  for (const a of lifts(shed)) {
    for (const b of lifts(quiet)) {
      const off = Math.abs(b - a - gap);
      if (b > a && off < 0.4 && (!best || off < best.off)) best = { a, b, off };
    }
  }
  t.diagnostic(`bursts at ${bursts.map((b) => b.toFixed(2)).join(' ')} s; lifts at ${best && `${best.a.toFixed(2)} and ${best.b.toFixed(2)}`}`);
  assert.ok(best, 'both drags found on the monitor');
  const [lift1, lift2] = [best.a, best.b];
  const loudShake = rms(lift1 + 0.12, lift1 + 0.6);
  const loudControl = rms(lift2 + 0.12, lift2 + 0.6);
  t.diagnostic(`after the lift: rms ${loudShake.toFixed(1)} with the shake, ${loudControl.toFixed(1)} in the bare drag`);
  assert.ok(loudShake > 8 && loudShake > 4 * loudControl, `the shake was heard on the monitor (${loudShake.toFixed(1)} vs ${loudControl.toFixed(1)})`);
  writeFileSync(join(OUT, 'numbers.json'), JSON.stringify({ bare, seen, grew, landed: after.cap.landedXs, loudShake, loudControl }, null, 1));
});
