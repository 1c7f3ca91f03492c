// Sound recipes against a recording audio context: graph, idle suspend, presets, piano, meow, polyphony, every recipe.
import '../quietMockTimers.mjs';
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { FakeAudioContext, FakeParam } from './fakeAudio.mjs';
import { SOUND_RECIPE_CASES } from './soundRecipeCases.mjs';
import { setRandomSource } from '../../../frontend-dist/src/engine/random.js?v=1';
import * as S from '../../../frontend-dist/src/engine/soundEngine.js';
import { resolveAudioGainScale, resolveClickGainScale } from '../../../frontend-dist/src/engine/liquidCatConfig.js';

globalThis.AudioContext = FakeAudioContext;
const warn = console.warn;
const warnings = [];
console.warn = (...a) => warnings.push(a.map(String).join(' '));
process.on('exit', () => { console.warn = warn; });

// A random source of exactly 1 gives noise samples equal to their taper and jitter at its maximum.
setRandomSource(() => 1);
S.warmupAudioGraph();
setRandomSource(() => 0.5);
const graph = S.getAudioGraph();
const ctx = graph.ctx;

function run(fn) {
  ctx.clear();
  warnings.length = 0;
  fn();
  assert.deepEqual(warnings, [], 'no recipe failure');
  return ctx.nodes;
}


test('one graph: compressor into the destination and a tapered 40 ms noise buffer', () => {
  assert.equal(FakeAudioContext.instances.length, 1);
  const comp = graph.out;
  assert.equal(comp.kind, 'compressor');
  assert.deepEqual([comp.threshold.value, comp.knee.value, comp.ratio.value, comp.attack.value, comp.release.value], [-6, 12, 6, 0.002, 0.06]);
  assert.equal(comp.outputs[0], ctx.destination);
  assert.equal(graph.noise.length, 1920, 'max(256, 0.04 x 48000)');
  const d = graph.noise.getChannelData(0);
  assert.ok(Math.abs(d[0] - 1) < 1e-6 && Math.abs(d[960] - (0.45 + 0.55 * 0.5)) < 1e-6, 'taper 0.45 + 0.55 (1 - i/n)');
  assert.equal(S.getAudioGraph(), graph, 'the same graph every time');
});

test('the context suspends after 3000 ms of silence and the next sound resumes it', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    ctx.calls.length = 0;
    S.playMouseTick(true, 0.7);
    mock.timers.tick(2999);
    assert.equal(ctx.state, 'running');
    mock.timers.tick(1);
    assert.deepEqual(ctx.calls, ['suspend']);
    S.playKeyThock(true);
    assert.deepEqual(ctx.calls, ['suspend', 'resume']);
    assert.equal(S.configureAudioIdleSuspendMs(-5), 3000, 'only positive values are taken');
    assert.equal(S.configureAudioIdleSuspendMs(500), 500);
    S.playMouseTick(true, 0.7);
    mock.timers.tick(500);
    assert.equal(ctx.state, 'suspended');
    S.configureAudioIdleSuspendMs(3000);
    S.warmupAudioGraph();
  } finally {
    mock.timers.reset();
  }
});

test('a sound asked for while the idle suspend settles wakes the context once it has', async () => {
  // Real timers on a short idle time: node's mock timers lose a timer armed after one of theirs was reset.
  const idle = () => new Promise((resolve) => setTimeout(resolve, 40));
  const settled = () => new Promise((resolve) => setImmediate(resolve));
  S.configureAudioIdleSuspendMs(10);
  ctx.slowSuspend = true;
  try {
    // Every sound takes the graph the way warm-up does.
    S.warmupAudioGraph();
    await idle();
    ctx.calls.length = 0;
    assert.equal(ctx.state, 'running', 'the suspend has not settled yet');
    S.warmupAudioGraph();
    ctx.settleSuspend();
    await settled();
    assert.deepEqual(ctx.calls, ['resume']);
    assert.equal(ctx.state, 'running');
    // Without a sound in between, a settled suspend stays.
    await idle();
    ctx.settleSuspend();
    await settled();
    assert.deepEqual(ctx.calls, ['resume', 'suspend']);
    assert.equal(ctx.state, 'suspended');
  } finally {
    ctx.slowSuspend = false;
    S.warmupAudioGraph();
    await idle();
    S.configureAudioIdleSuspendMs(3000);
  }
});

test('pitch clamp, preset table and minigame volume', () => {
  const pitches = [[1.27, 1.25], [0.8, 0.8], ['high', 1], [0.5, 0.75], [1.02, 1], [1.03, 1.05], [NaN, 1]];
  for (const [v, want] of pitches) assert.ok(Math.abs(S.clampKeySoundPitch(v) - want) < 1e-9, `pitch ${v}`);
  assert.equal(S.resolveKeySoundPreset('bogus').id, 'thock');
  assert.deepEqual(S.resolveKeySoundPreset('crisp').overtone, { wave: 'sine', f0: 1140, f1: 640, sweep: 18, gain: 0.062, len: 22 });
  assert.equal(S.resolveKeySoundPreset('blue').click.f0, 3150);
  assert.equal(Object.keys(S.KEY_SOUND_PRESETS).length, 11);
  const vols = [
    [{}, undefined, 0.72], [{ soundVolume: 0.5 }, undefined, 0.5], [{ soundVolume: 0.01, keySoundVolume: 0.9, mouseSoundVolume: 0.2 }, undefined, 0.9],
    [{ soundVolume: 0.1 }, undefined, 0.35], [{}, 0.01, 0.72], [{}, 2, 1], [null, 0.5, 0.5], [{ soundVolume: 'x', keySoundVolume: 0 }, 0.4, 0.4],
  ];
  for (const [cfg, fb, want] of vols) assert.equal(S.resolveMinigameAudioVolume(cfg, fb), want, JSON.stringify([cfg, fb]));
});

test('a switch preset builds bump, click, body, overtone and snaps from its table', () => {
  setRandomSource(() => 0.5);
  const nodes = run(() => S.playKeyThock(true, 0, 0.7, 'crisp', 1, 'KeyA'));
  const oscs = nodes.filter((n) => n.kind === 'oscillator');
  assert.deepEqual(oscs.map((o) => [o.type, o.frequency.events[0].value]), [['triangle', 3850], ['triangle', 460], ['sine', 1140]]);
  const body = oscs[1];
  assert.equal(body.startTime, 0.002, 'body delay 2 ms');
  const snaps = nodes.filter((n) => n.kind === 'biquad' && n.type === 'bandpass').map((b) => b.frequency.events[0].value);
  assert.deepEqual(snaps, [4850, 3680]);
  const stepped = run(() => S.playKeyThock(true, 2, 0.7, 'thock', 1.27));
  const thockBody = stepped.find((n) => n.kind === 'oscillator');
  assert.ok(Math.abs(thockBody.frequency.events[0].value - (222 + 36) * 1.25) < 1e-9, 'pitch step and clamped pitch');
  const gain = thockBody.outputs[0].gain;
  assert.ok(Math.abs(gain.max() - 0.135 * resolveClickGainScale(true, 0.7)) < 1e-9, 'body peak x click scale');
});

test('private typing on the piano walks the melody and never depends on the key', () => {
  const walk = [];
  for (let i = 0; i < 11; i += 1) {
    const nodes = run(() => S.playKeyThock(true, 0, 0.7, 'piano', 1, [null, 'Unknown', 'KeyGeneric', ''][i % 4]));
    const main = nodes.find((n) => n.kind === 'oscillator' && n.type === 'triangle');
    walk.push(Math.round(69 + 12 * Math.log2(main.frequency.events[0].value / 440)));
  }
  const melody = [60, 62, 64, 67, 69, 72, 69, 67, 64, 62];
  const start = melody.indexOf(walk[0]);
  assert.ok(start >= 0, `starts on a melody note: ${walk}`);
  assert.deepEqual(walk, Array.from({ length: 11 }, (_, i) => melody[(start + i) % 10]));
  const specs = [['KeyA', 'note', [60]], ['Space', 'space_dyad', [48, 55]], ['Enter', 'enter_triad', [60, 64, 67]], ['Delete', 'backspace_damped', [62]]];
  for (const [code, kind, notes] of specs) {
    const spec = S.resolvePianoKeySpec(code);
    assert.equal(spec.kind, kind, code);
    assert.deepEqual(spec.notes.map((x) => x.midi), notes, code);
  }
  assert.equal(S.resolvePianoKeySpec('KeyZ', { heavy: true }).notes[0].midi, 48, 'heavy never below 48');
  assert.equal(S.resolvePianoKeySpec('KeyH', { heavy: true }).notes[0].midi, 60, 'heavy drops an octave');
  assert.equal(S.resolvePianoKeySpec('Enter').notes[2].at, 44);
  const hashed = S.resolvePianoKeySpec('IntlRo');
  assert.ok([52, 55, 57, 60, 62, 64, 67, 69, 72, 74, 76, 79, 81, 84].includes(hashed.notes[0].midi));
  assert.equal(S.resolvePianoKeySpec('IntlRo').notes[0].midi, hashed.notes[0].midi, 'stable hash');
  const damped = S.resolvePianoKeySpec('Backspace');
  assert.ok(damped.decay >= 0.18 && damped.decay <= 0.56 && damped.feltGain === 0.016);
  for (const code of ['Backspace', 'Delete']) {
    const heavy = S.resolvePianoKeySpec(code, { heavy: true });
    assert.equal(heavy.notes[0].midi, 50, `a heavy ${code} drops an octave`);
    assert.ok(Math.abs(heavy.notes[0].gain - 0.74 * 1.08) < 1e-9, `a heavy ${code} is louder`);
    assert.equal(heavy.damped, true);
  }
});

function pianoFadeCheck(count, play, fadeMs) {
  ctx.currentTime = 10;
  ctx.clear();
  for (let i = 0; i < count; i += 1) play(i);
  const envs = ctx.nodes.filter((n) => n.kind === 'gain' && n.gain.events.some((e) => e.type === 'cancel'));
  ctx.currentTime = 0;
  return envs;
}

test('polyphony: the 11th piano note and the 5th meow fade the oldest voice', () => {
  const pianoFaded = pianoFadeCheck(11, () => S.playKeyThock(true, 0, 0.7, 'piano', 1, 'KeyA'), 25);
  assert.equal(pianoFaded.length, 1, 'one voice faded');
  const last = pianoFaded[0].gain.events.at(-1);
  assert.deepEqual([last.type, last.value], ['exp', 0.0008]);
  assert.ok(Math.abs(last.time - 10.025) < 1e-9, 'piano fade 25 ms');
  const meowFaded = pianoFadeCheck(5, (i) => S.playKeyThock(true, 0, 0.7, 'meow', 1, `Key${'ABCDE'[i]}`), 18);
  assert.equal(meowFaded.length, 1);
  assert.ok(Math.abs(meowFaded[0].gain.events.at(-1).time - 10.018) < 1e-9, 'meow fade 18 ms');
});

test('meow notes and voice shape', () => {
  const notes = [0, 1, 2, 3, 4, 5].map((cursor) => S.resolveMeowKeySpec('KeyA', { cursor }).note);
  assert.deepEqual(notes, [659.25, 739.99, 830.61, 880, 987.77, 659.25]);
  assert.equal(S.resolveMeowKeySpec('KeyA', { cursor: 0, pitchOffset: 1 }).note, 830.61, '+2 for a positive offset');
  assert.equal(S.resolveMeowKeySpec('KeyA', { cursor: 0, pitchOffset: -1 }).note, 987.77, '+4 for a negative offset');
  const space = S.resolveMeowKeySpec('Space', { cursor: 3, jitter: 0.5 });
  assert.equal(space.jitter, 0.04, 'jitter clamped');
  assert.equal(space.length, 0.235);
  assert.ok(Math.abs(space.base - Math.max(460, 880 * 0.87 * 1.04)) < 1e-9);
  assert.equal(S.resolveMeowKeySpec('KeyA', { cursor: 10 }).jitter, 0, '((10 mod 7) - 3) x 0.011');
  const nodes = run(() => S.playKeyThock(true, 0, 0.7, 'meow', 1, 'KeyA'));
  const saw = nodes.find((n) => n.kind === 'oscillator' && n.type === 'sawtooth');
  const sine = nodes.find((n) => n.kind === 'oscillator' && n.type === 'sine' && n.outputs[0].kind === 'gain');
  const lp = saw.outputs[0];
  assert.equal(lp.type, 'lowpass', 'sawtooth into its low-pass');
  const bands = lp.outputs[0].outputs.map((b) => [b.type, Math.round(b.frequency.events[0].value)]);
  assert.deepEqual(bands, [['bandpass', 430], ['bandpass', 2520]], 'then both formants');
  const after = lp.outputs[0].outputs[0].outputs[0].outputs[0];
  assert.equal(sine.outputs[0].outputs[0], after, 'the sine joins after the formants');
  assert.equal(after.type, 'lowpass');
});

test('pomodoro chime profiles; an unknown profile plays the chime', () => {
  const mains = (nodes) => nodes.filter((n) => n.kind === 'oscillator' && n.outputs[0].kind === 'gain' && n.outputs[0].gain.events.length > 2).map((o) => o.frequency.events[0].value);
  assert.deepEqual(mains(run(() => S.playPomodoroChime(true, 'focus', 0.75, 'nope'))), [523.25, 659.25, 783.99, 1046.5]);
  assert.deepEqual(mains(run(() => S.playPomodoroChime(true, 'break', 0.75, 'chime'))), [783.99, 659.25, 523.25]);
  assert.deepEqual(mains(run(() => S.playPomodoroChime(true, 'break', 0.75, 'marimba'))), [523.25, 440, 349.23]);
  assert.equal(mains(run(() => S.playPomodoroChime(true, 'focus', 0.75, 'alarm'))).length, 10, 'two bursts of five');
  assert.equal(mains(run(() => S.playPomodoroChime(true, 'break', 0.75, 'alarm'))).length, 4, 'one burst of four');
});

test('switch cues play at 0.48 of the pet scale', () => {
  const nodes = run(() => S.playSwitchSfx(true, 'anything', 0.7));
  const env = nodes.find((n) => n.kind === 'oscillator').outputs[0];
  assert.ok(Math.abs(env.gain.max() - 0.03 * resolveAudioGainScale(true, 0.7) * 0.48) < 1e-9);
  const hiss = run(() => S.playSwitchSfx(true, 'hiss_soft', 0.7));
  assert.equal(hiss.filter((n) => n.kind === 'bufferSource').length, 1, 'a hiss is one snap');
});


test('every recipe schedules well-formed, bounded, self-ending nodes', () => {
  for (const [name, fn, args] of SOUND_RECIPE_CASES) {
    const nodes = run(() => S[fn](...args));
    const sources = nodes.filter((n) => n.startTime !== undefined);
    assert.ok(sources.length > 0, `${name}: starts something`);
    for (const src of sources) {
      assert.ok(src.stopTimes && src.stopTimes.every((t) => t > src.startTime), `${name}: ${src.kind} stops after it starts`);
      assert.equal(typeof src.onended === 'function' || src.kind === 'oscillator', true, `${name}: disconnects itself`);
    }
    assert.ok(sources.some((s) => typeof s.onended === 'function'), `${name}: a source cleans up`);
    // Gains feeding a parameter (vibrato depth, in Hz) are not amplitudes.
    const amplitudes = nodes.filter((n) => n.kind === 'gain' && !n.outputs.every((o) => o instanceof FakeParam));
    for (const g of amplitudes) assert.ok(g.gain.max() <= 1, `${name}: gain ${g.gain.max()}`);
    for (const o of nodes.filter((n) => n.kind === 'oscillator' && n.frequency.events.length)) {
      assert.ok(o.frequency.events.every((e) => e.value > 0 && e.value < 24000), `${name}: frequency range`);
    }
  }
});

test('disabled, silent or volume-zero calls play nothing', () => {
  const rows = [
    () => S.playKeyThock(false), () => S.playMouseTick(true, 0), () => S.playLiftPop(false), () => S.playPomodoroChime(true, 'focus', 0),
    () => S.playFishingBiteAlert(false), () => S.playSwitchSfx(false, 'hiss'), () => S.playRecycleConsumeSfx(true, 'cat', false, 0),
  ];
  for (const play of rows) assert.equal(run(play).length, 0, String(play));
  // A floor lifts quiet sounds; it never makes a muted one audible.
  for (const play of [() => S.playFishingBiteAlert(true, 0), () => S.playFishingCatchFanfare(true, 'legendary', 0),
    () => S.playRestaurantServeBell(true, 3, 0, 'perfect')]) assert.equal(run(play).length, 0, String(play));
  assert.ok(run(() => S.playFishingBiteAlert(true, 0.05)).length > 0, 'the bite alert has a floor of 0.25');
});

// The arguments in their documented order: (enabled, combo, volume, grade) and (enabled, rarity, volume, options).
test('serve bell and catch fanfare read the volume before the grade and the options', () => {
  const tones = (play) => ctx.clear() || (play(), ctx.oscillators().map((o) => Math.round(o.frequency.events[0]?.value ?? o.frequency.value)));
  assert.deepEqual(tones(() => S.playRestaurantServeBell(true, 1, 0.72, 'perfect')), [1175, 1568, 2093]);
  assert.deepEqual(tones(() => S.playRestaurantServeBell(true, 1, 0.72, 'pass')), [1175, 1760]);
  assert.deepEqual(tones(() => S.playRestaurantServeBell(true, 1, 0.72, 'burnt')), [310]);
  assert.equal(tones(() => S.playFishingCatchFanfare(true, 'legendary', 0.7, { isShiny: true })).length, 5 + 4);
  assert.equal(tones(() => S.playFishingCatchFanfare(true, 'epic', 0.7, { isGiant: true })).length, 4 + 2);
  const peak = (play) => {
    ctx.clear();
    play();
    return Math.max(...ctx.nodes.filter((n) => n.kind === 'gain').flatMap((n) => n.gain.events.map((e) => e.value ?? 0)));
  };
  assert.ok(peak(() => S.playRestaurantServeBell(true, 1, 1, 'pass')) > peak(() => S.playRestaurantServeBell(true, 1, 0.3, 'pass')),
    'the third argument is the volume');
});
