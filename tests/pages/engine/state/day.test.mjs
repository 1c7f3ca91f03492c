// A scripted ten minutes with the pet at frame rate: typing, pointer, petting, idling, sleep and waking.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PetStateMachine } from '../../../../frontend-dist/src/engine/stateMachine.js?v=1';
import { DEFAULT_CONFIG } from '../../../../frontend-dist/src/engine/defaultPetConfig.js?v=1';
import { setRandomSource } from '../../../../frontend-dist/src/engine/random.js?v=1';
import { IDLE_RECYCLE_SNAPSHOT } from '../../../../frontend-dist/src/engine/state/stateTables.js?v=1';
import { seededRandom } from './coreFixture.mjs';

// The flags record the renderers read: every key, in order, with the kind of its value.
const B = 'boolean';
const N = 'number';
const S = 'string';
const FLAG_KINDS = [
  ['offWork', B], ['offWorkPhase', [null, 'remind', 'celebrate', 'wave']], ['offWorkElapsedMs', N], ['offWorkWaveProg', N],
  ['isBreak', B], ['isFocus', B],
  ['passwordShield', B], ['passwordPeek', B],
  ['keyboardFlipping', B],
  ['soothing', B],
  ['starCelebrate', B], ['starCelebrateProg', N],
  ['yawn', B], ['yawnProg', N],
  ['happy', B],
  ['bellyRub', B],
  ['dizzy', B], ['dizzyDir', [-1, 1]], ['dizzyProg', N],
  ['typingHappy', B],
  ['snowShake', B], ['dizzyShake', B],
  ['angry', B],
  ['gamepadOwned', B], ['tabletOwned', B],
  ['swiping', B], ['swipeDir', [-1, 0, 1]], ['typing', B], ['hover', B], ['looking', B],
  ['gamepadFlipping', B],
  ['mouseOn', B], ['mousing', B],
  ['pokeWarn', B], ['pokePlay', B], ['tailPoked', B],
  ['musicGrooving', B], ['musicDamp', [0.25, 1]],
  ['gamepadActive', B], ['gamepadBusy', B], ['tabletActive', B], ['tabletBusy', B],
  ['recycle', 'recycle'],
  ['calm', B],
  ['demoMouseActive', B], ['gazeFresh', B], ['follow', B], ['mouseFocus', B],
  ['enterNod', B], ['postBurstSigh', B],
  ['curious', B],
  ['postFlipTailTyping', B],
  ['daydreamActive', B], ['daydreamFading', B], ['daydreamFadeProg', N], ['daydreamDreamBlend', N],
  ['daydreamItemId', 'string|null'], ['daydreamSide', ['left', 'right']], ['daydreamPopActive', B],
  ['daydreamPopProg', N], ['daydreamPopSide', ['left', 'right']],
  ['edgeDocked', B], ['dockEdge', [null, 'left', 'right', 'top']], ['gamepad', 'object'], ['tablet', 'object'],
  ['asleep', B], ['sleepReason', [null, 'auto', 'manual']], ['dragging', B], ['snowShakeAt', N], ['snowHead', 'object'],
  ['musicGroove', N], ['musicPhase', N], ['musicBeatPulse', N], ['musicEnergy', N],
  ['anger', N], ['angerPct', N], ['angerSource', [null, 'typing', 'mash', 'drag', 'pet', 'wake']],
];
const FLAG_KEYS = FLAG_KINDS.map(([k]) => k);
const RECYCLE_KEYS = Object.keys(IDLE_RECYCLE_SNAPSHOT);

function kindProblem(key, kind, value) {
  if (Array.isArray(kind)) return kind.includes(value) ? null : `${key} = ${JSON.stringify(value)} not in ${JSON.stringify(kind)}`;
  if (kind === N) return typeof value === 'number' && Number.isFinite(value) ? null : `${key} = ${value} is no finite number`;
  if (kind === 'string|null') return value === null || typeof value === S ? null : `${key} = ${value} is no text`;
  if (kind === 'object') return value && typeof value === 'object' ? null : `${key} is no record`;
  if (kind === 'recycle') {
    if (!value || typeof value !== 'object') return `${key} is no record`;
    const keys = Object.keys(value).join();
    return keys === RECYCLE_KEYS.join() ? null : `${key} keys ${keys}`;
  }
  return typeof value === kind ? null : `${key} = ${value} is no ${kind}`;
}

const FRAME_MS = 1000 / 60;
const s = (sec) => sec * 1000;

// Scripted input, by time in ms.
function buildScript() {
  const events = [];
  const at = (t, run, key = false) => events.push({ t, run, key });
  const codes = ['KeyH', 'KeyE', 'KeyL', 'KeyL', 'KeyO', 'Space', 'KeyW', 'KeyO', 'KeyR', 'KeyD'];
  // 20 s to 50 s: steady typing, four keys a second, each held 70 ms.
  let i = 0;
  for (let t = s(20); t <= s(50); t += 250, i += 1) {
    const code = codes[i % codes.length];
    at(t, (m, now) => m.keyDown(code, code === 'Space' ? ' ' : code.slice(3), now), true);
    at(t + 70, (m, now) => m.keyUp(code, now));
  }
  // 55 s to 80 s: the pointer wanders slowly back and forth.
  for (let t = s(55), k = 0; t <= s(80); t += 50, k += 1) {
    const x = 400 + 12 * ((k % 40) < 20 ? k % 20 : 20 - (k % 20));
    at(t, (m, now) => m.onPointerMove(x, 300, now, { normX: x / 1920, normY: 300 / 1080 }));
  }
  // 85 s: a one-second pat; 90 s and 91 s: two quick head taps.
  at(s(85), (m, now) => m.setPetting(true, 1, now));
  at(s(86), (m, now) => m.setPetting(false, 1, now));
  at(s(90), (m, now) => m.petHeadTap(-1, now));
  at(s(91), (m, now) => m.petHeadTap(1, now));
  // 540 s: a key wakes the sleeping pet.
  at(s(540), (m, now) => m.keyDown('Enter', 'Enter', now), true);
  at(s(540) + 90, (m, now) => m.keyUp('Enter', now));
  return events.sort((a, b) => a.t - b.t);
}

function runDay() {
  setRandomSource(seededRandom(2026));
  const config = {
    ...DEFAULT_CONFIG,
    // Keys interrupt every act, so the script's keys always type.
    protectActsFromKeys: false,
  };
  const modes = [];
  const callbacks = { onStateChange: (st) => { if (modes[modes.length - 1] !== st.mode) modes.push(st.mode); } };
  const m = new PetStateMachine(config, callbacks, 0);
  const events = buildScript();
  const frames = [];
  const particles = [];
  let next = 0;
  let last = 0;
  for (let n = 1; n * FRAME_MS <= s(600); n += 1) {
    const now = n * FRAME_MS;
    while (next < events.length && events[next].t <= now) {
      events[next].run(m, events[next].t);
      next += 1;
    }
    const flags = m.tick(Math.min(0.05, (now - last) / 1000), now);
    last = now;
    frames.push({ now, flags, state: m.getHighLevelState(now), lastInput: m.lastInput });
    for (const p of m.consumeParticles()) particles.push({ now, kind: p.kind });
    m.consumeLandEvents();
    m.consumeChipReleases();
  }
  m.dispose();
  return { frames, particles, modes, keystrokes: m.todayKeystrokes, keys: events.filter((e) => e.key).length };
}

test('a scripted day keeps the flags record whole and the states in step with the script', () => {
  const { frames, particles, modes, keystrokes, keys } = runDay();

  for (const { now, flags } of frames) {
    assert.deepEqual(Object.keys(flags), FLAG_KEYS, `flag keys in order at ${now.toFixed(0)} ms`);
    for (const [key, kind] of FLAG_KINDS) {
      const problem = kindProblem(key, kind, flags[key]);
      if (problem) assert.fail(`${problem} at ${now.toFixed(0)} ms`);
    }
  }

  // The states in the order the script brings them.
  const runs = [];
  for (const f of frames) {
    if (!runs.length || runs[runs.length - 1].state !== f.state) runs.push({ state: f.state, from: f.now, to: f.now });
    else runs[runs.length - 1].to = f.now;
  }
  assert.deepEqual(runs.map((r) => r.state), ['idle', 'typing', 'idle', 'mouse', 'idle', 'petting', 'idle', 'petting',
    'idle', 'petting', 'idle', 'sleeping', 'typing', 'idle'], 'the day in states');

  const stateAt = (sec) => frames.find((f) => f.now >= s(sec)).state;
  const rows = [
    [19.9, 'idle'], [20.1, 'typing'], [52.9, 'typing'], [53.2, 'idle'], [55.2, 'mouse'], [82.1, 'mouse'],
    [82.3, 'idle'], [85.1, 'petting'], [86.8, 'petting'], [87, 'idle'], [90.5, 'petting'], [91.5, 'petting'],
    [300, 'sleeping'], [539.9, 'sleeping'], [540.1, 'typing'], [543.2, 'idle'], [599.9, 'idle'],
  ];
  for (const [sec, want] of rows) assert.equal(stateAt(sec), want, `state at ${sec} s`);

  // Sleep comes just after the configured 120 s without input, and lasts until the key.
  const sleep = runs.find((r) => r.state === 'sleeping');
  const before = frames.find((f) => f.now === sleep.from);
  const idleFor = sleep.from - frames[frames.indexOf(before) - 1].lastInput;
  assert.ok(idleFor > s(120) && idleFor < s(120) + 2 * FRAME_MS, `asleep after ${idleFor} ms without input`);
  // The tick builds its flags before its sleep step, so the flags show the sleep from the next frame on.
  const asleepFrames = frames.filter((f) => f.now > sleep.from && f.now <= sleep.to);
  assert.equal(before.flags.asleep, false, 'the falling-asleep frame still shows the awake flags');
  assert.ok(asleepFrames.every((f) => f.flags.asleep && f.flags.sleepReason === 'auto'), 'asleep by itself');

  // What the page heard: the modes, the counted keys and the particles of each stretch of the day.
  assert.deepEqual(modes, ['awake', 'sleepy', 'awake'], 'modes reported');
  assert.equal(keystrokes, keys, 'every scripted key counted once');
  const zzz = particles.filter((p) => p.kind === 'zzz');
  assert.ok(zzz.length > 0 && zzz.every((p) => p.now > sleep.from && p.now <= sleep.to), 'zzz only while asleep');
  assert.ok(particles.some((p) => p.kind === 'heart' && p.now >= s(85) && p.now < s(92)), 'hearts for the pats');
});
