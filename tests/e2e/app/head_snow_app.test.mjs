// Snow on the pet in the real app under Xvfb, openbox and a compositor, with a private sound server and a
// fresh home: desktop snow on at full intensity piles on the pet within a minute (seen in a screenshot of its
// window); a fast real drag sheds it, the keyboard's ridge grows under where it landed, and the shake is
// heard on the null sink's monitor (against the same drag with no snow on the pet).
//
// The monitor hands its samples over late and by bursts on a busy machine, so the drags are not found by
// the recording's own timing: as the pet shakes the snow off (as it is lifted in the bare drag, and once
// after the last drag) the test plays a short pure tone high above the pet's sounds, a mark, through the
// page's audio graph, the stream the shake sounds in. A mark's place in the recording and its time on that
// graph's clock tie the clock to the recording; the shake (and the same moment of the bare drag) is looked
// for where the clock puts it. The recording ends once the last mark is in it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { geometry, waitForWindow } from '../lib/x11.mjs';
import { startHelper, stopChild } from '../lib/children.mjs';
import { screenshotWindow } from '../lib/screenshot.mjs';
import { bodyPoint } from '../lib/petWindow.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { writeSettings, petReady } from '../lib/speciesApp.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

const OUT = join(ARTIFACT_ROOT, 'head-snow-app');
const RATE = 16000;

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

// The marks: a pure tone at MARK_HZ (a bin of the frames below), too long and too steady for any sound of
// the pet, and the band the shake's snaps sound in (above the pops and plops of lifting and landing, below
// the marks).
const MARK_HZ = 6000;
const MARK_S = 0.2;
const SNAP_BAND_HZ = [1200, 3400];
// The snaps sound for this long after the shake.
const SNAPS_S = 0.4;
const FRAME = 512;
const HOP = FRAME / 2;
const HANN = Float64Array.from({ length: FRAME }, (_, i) => 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / FRAME));
const HANN_POWER = HANN.reduce((e, w) => e + w * w, 0) / FRAME;
const COS = Float64Array.from({ length: FRAME }, (_, i) => Math.cos((2 * Math.PI * i) / FRAME));
const SIN = Float64Array.from({ length: FRAME }, (_, i) => Math.sin((2 * Math.PI * i) / FRAME));
const binOf = (hz) => Math.round((hz * FRAME) / RATE);

// A frame of the recording under a Hann window, its energy, the energy of its bins lo..hi (both halves of
// the spectrum, so that the whole frame's bins add up to its energy), and an energy as the mean square of
// the frame unwindowed.
const windowed = (samples, start) => Float64Array.from(HANN, (w, i) => samples[start + i] * w);
const energy = (v) => v.reduce((e, x) => e + x * x, 0);
function bandEnergy(v, lo, hi) {
  let e = 0;
  for (let k = lo; k <= hi; k += 1) {
    let re = 0;
    let im = 0;
    for (let i = 0; i < FRAME; i += 1) {
      const j = (k * i) % FRAME;
      re += v[i] * COS[j];
      im -= v[i] * SIN[j];
    }
    e += (2 * (re * re + im * im)) / FRAME;
  }
  return e;
}
const meanSquare = (e) => e / FRAME / HANN_POWER;

// A mono s16 recording: the starts of its marks (s), and the loudness of the snaps between two times.
function readRecording(path) {
  const raw = readFileSync(path);
  const samples = new Int16Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + (raw.length & ~1)));
  const frames = (from, to, each) => {
    for (let start = Math.max(0, Math.round(from)); start + FRAME <= Math.min(samples.length, to); start += HOP) {
      each(start, windowed(samples, start));
    }
  };
  // Runs of tonal frames (most of a loud frame's energy at the mark's pitch); a run broken for less than
  // a mark's length by another sound is one mark.
  const runs = [];
  frames(0, samples.length, (start, v) => {
    const e = energy(v);
    if (meanSquare(e) < 1000 ** 2 || bandEnergy(v, binOf(MARK_HZ) - 1, binOf(MARK_HZ) + 1) < 0.8 * e) return;
    const last = runs.at(-1);
    if (last && start - last.to <= MARK_S * RATE) {
      last.to = start + FRAME;
      last.frames += 1;
    } else runs.push({ from: start, to: start + FRAME, frames: 1 });
  });
  // A mark starts half its length before the middle of its run.
  const marks = runs.filter((r) => r.frames >= 4).map((r) => (r.from + r.to) / 2 / RATE - MARK_S / 2);
  // Root mean square of the snaps' band between two times in s, of the frames where it holds most of what
  // sounds below the marks: the snaps are band-passed noise, while the click of a press, the pops and the
  // plops only spill a little into the band, wherever the page's clock puts them.
  const snapLevel = (from, to) => {
    let e = 0;
    let n = 0;
    frames(from * RATE, to * RATE, (start, v) => {
      n += 1;
      const below = energy(v) - bandEnergy(v, binOf(MARK_HZ * 0.8), FRAME / 2 - 1);
      const snaps = bandEnergy(v, binOf(SNAP_BAND_HZ[0]), binOf(SNAP_BAND_HZ[1]));
      if (snaps >= 0.5 * below) e += meanSquare(snaps);
    });
    return n ? Math.sqrt(e / n) : 0;
  };
  return { marks, snapLevel };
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
  // The shake-offs the page's callbacks hear and the lifts of its drags, with their wall time and the time
  // on the clock of the page's audio graph (the shake sounds at that time), a mark at the moment the test
  // names in __markOn ('shake' or 'lift'), and the times that graph went to rest.
  await pet.evaluate(async ([hz, len]) => {
    const { getAudioGraph } = await import('/src/engine/sound/audioContextCore.js?v=1');
    const { ctx } = getAudioGraph();
    const clock = () => getAudioGraph().ctx.currentTime;
    window.__rests = [];
    ctx.addEventListener('statechange', () => { if (ctx.state !== 'running') window.__rests.push(ctx.currentTime); });
    // Plays a mark (faded in and out over 20 ms, so that it sounds at its pitch only); answers its start on
    // the graph's clock.
    const fade = (from, to) => Float32Array.from({ length: 64 }, (_, i) => from + (to - from) * (0.5 - 0.5 * Math.cos((Math.PI * i) / 63)));
    window.__playMark = () => {
      const at = clock() + 0.01;
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      osc.frequency.value = hz;
      gain.gain.value = 0;
      gain.gain.setValueCurveAtTime(fade(0, 0.25), at, 0.02);
      gain.gain.setValueCurveAtTime(fade(0.25, 0), at + len - 0.02, 0.02);
      osc.connect(gain).connect(ctx.destination);
      osc.start(at);
      osc.stop(at + len + 0.01);
      return at;
    };
    window.__shakes = [];
    window.__lifts = [];
    window.__markOn = null;
    const noted = (moment) => {
      const entry = { at: Date.now(), clock: clock() };
      if (window.__markOn !== moment) return entry;
      window.__markOn = null;
      try {
        entry.mark = window.__playMark();
      } catch (err) {
        entry.error = String(err);
      }
      return entry;
    };
    const { sm } = window.__zorvDesktop;
    const heard = sm.callbacks.onPetSnowShake;
    sm.callbacks.onPetSnowShake = (p) => {
      window.__shakes.push({ ...p, ...noted(p && (p.reason === 'drag' || p.reason === 'drag_shake') ? 'shake' : 'own shake') });
      heard(p);
    };
    const setDragging = sm.setDragging;
    sm.setDragging = function lift(on, now) {
      if (on && !this.dragging) window.__lifts.push(noted('lift'));
      return setDragging.call(this, on, now);
    };
  }, [MARK_HZ, MARK_S]);
  await xdotool('mousemove', 5, 5);
  const bare = snowPixels(await screenshotWindow(petWin, join(OUT, 'start.png')));

  // Within 60 s the snow shows on the pet, before its head fills and shakes it off by itself.
  const piled = await waitUntil(async () => {
    const s = await snow();
    return s.cap && s.cap.levels.head >= 0.45 && s.cap.lumps.head >= 6 ? s : null;
  }, { timeoutMs: 60000, intervalMs: 300, what: 'snow on the pet', describe: async () => JSON.stringify(await snow()) });
  // The window presents the page's frames a while later, seconds on a loaded machine: shot until the snow shows.
  let seen = 0;
  await waitUntil(async () => (seen = snowPixels(await screenshotWindow(petWin, join(OUT, 'snowy.png')))) > bare + 300,
    { timeoutMs: 10000, intervalMs: 500, what: 'snow on the pet in a screenshot of its window', describe: () => `snow pixels ${bare} -> ${seen}` });
  t.diagnostic(`snow after ${((Date.now() - started) / 1000).toFixed(1)} s: ${JSON.stringify(piled.cap.lumps)}; snow pixels ${bare} -> ${seen}`);
  assert.ok(seen > bare + 300, `the screenshot shows snow on the pet (${bare} -> ${seen} snow pixels)`);

  const recording = join(box.home, 'monitor.raw');
  const rec = await startHelper(t, 'parec', ['-d', 'pawvella_test.monitor', '--format=s16le', '--channels=1', `--rate=${RATE}`,
    '--latency-msec=50', recording], { env: box.env });
  const recordedFrom = Date.now();
  // A busy machine starts the recorder late: the first drag waits until samples are coming in.
  await waitUntil(() => existsSync(recording) && statSync(recording).size >= RATE, { timeoutMs: 15000, what: 'the monitor recording' });
  // Press on the body (no head, key or tail, as the pet stands now), hold still, move a little and wait until
  // the page lifted the pet (a page that lags sees only the last of a burst of moves, and the shake ends
  // where it began), shake hard side to side, hold still again, let go. A mark sounds at `markOn` ('shake'
  // or 'lift'). Answers the drag's moments and its lift.
  const drag = async (markOn) => {
    const body = await bodyPoint(pet, { margin: 12 });
    assert.ok(body, 'a point on the body');
    const g = await geometry(petWin);
    const [x, y] = [g.x + body.x, g.y + body.y];
    const lifted = await pet.evaluate((m) => {
      window.__markOn = m;
      return window.__lifts.length;
    }, markOn);
    await xdotool('mousemove', x, y);
    await sleep(300);
    await xdotool('mousedown', 1);
    await sleep(1200);
    await xdotool('mousemove', x + 40, y);
    const [lift] = await waitUntil(() => pet.evaluate((n) => (window.__lifts.length > n ? window.__lifts.slice(n) : null), lifted),
      { timeoutMs: 5000, what: `the pet lifted (pressed at ${JSON.stringify(body)} of the window)` });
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
    return { shakeFrom, shakeTo, lift };
  };
  const before = await snow();
  const shed = await drag('shake');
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
  const quiet = await drag('lift');
  // The shake's mark and the bare drag's, and the last mark: once it is in the recording, so is all that
  // sounded before it.
  const shake = shakes.find((s) => s.reason === 'drag_shake' || s.reason === 'drag');
  assert.ok(shake.mark !== undefined && quiet.lift.mark !== undefined, `the marks played: ${shake.error || quiet.lift.error}`);
  const marks = [shake.mark, quiet.lift.mark, await pet.evaluate(() => window.__playMark())];
  const monitor = await waitUntil(() => {
    const r = readRecording(recording);
    return r.marks.length >= marks.length ? r : null;
  }, { timeoutMs: 20000, intervalMs: 500, what: `the ${marks.length} marks on the monitor`,
    describe: () => `marks at ${readRecording(recording).marks.map((m) => m.toFixed(2)).join(' ')} s` });
  await stopChild(rec);
  copyFileSync(recording, join(OUT, 'monitor.raw'));
  const [shakesAfter, rests] = await pet.evaluate(() => [window.__shakes, window.__rests]);
  writeFileSync(join(OUT, 'timeline.json'),
    JSON.stringify({ recordedFrom, marks, found: monitor.marks, shed, quiet, shakes: shakesAfter, rests }, null, 1));
  assert.equal(shakesAfter.length, shakes.length, 'no shake without snow');
  assert.equal(monitor.marks.length, marks.length, `as many marks on the monitor as played: ${monitor.marks.map((m) => m.toFixed(2))}`);
  // Where the graph's clock puts a moment of drag k on the recording, by its mark. A graph at rest stops its
  // clock while the monitor runs on, so a mark ties the two only up to the graph's next rest: the shake is
  // judged by the mark played with it; the bare drag at as long after its lift as the shake came after the
  // first lift (a rest in between would only put that later in the same bare drag).
  const onRecording = (k, clock) => monitor.marks[k] + (clock - marks[k]);
  const at = [onRecording(0, shake.clock), onRecording(1, quiet.lift.clock + (shake.clock - shed.lift.clock))];
  const [loudShake, loudControl] = at.map((a) => monitor.snapLevel(a - 0.3, a + SNAPS_S + 0.3));
  t.diagnostic(`marks at ${monitor.marks.map((m) => m.toFixed(2)).join(' ')} s; the shake at ${at[0].toFixed(2)} s, `
    + `the bare drag's moment at ${at[1].toFixed(2)} s`);
  t.diagnostic(`the snaps' band there: rms ${loudShake.toFixed(1)} with the shake, ${loudControl.toFixed(1)} in the bare drag`);
  assert.ok(loudShake > 3 && loudShake > 4 * loudControl,
    `the shake was heard on the monitor (${loudShake.toFixed(1)} vs ${loudControl.toFixed(1)})`);
  writeFileSync(join(OUT, 'numbers.json'), JSON.stringify({ bare, seen, grew, landed: after.cap.landedXs, loudShake, loudControl }, null, 1));
});
