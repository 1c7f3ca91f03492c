// The notes synth against a recording audio context: each sound's wave, pitch and envelope, the volume
// rules, and the idle suspend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createNotesSoundSynth } from '../../../frontend-dist/src/notes/notesSound.js';

function recordingContext() {
  const log = [];
  const param = (name) => new Proxy({}, { get: (_, m) => (...args) => log.push([name, m, ...args.map((v) => (typeof v === 'number' ? Math.round(v * 1e6) / 1e6 : v))]) });
  const ctx = {
    state: 'suspended', currentTime: 2, destination: {}, log,
    resume: () => { ctx.state = 'running'; log.push(['resume']); },
    suspend: () => { ctx.state = 'suspended'; log.push(['suspend']); },
    createOscillator: () => ({ frequency: param('freq'), set type(v) { log.push(['type', v]); }, connect() {}, disconnect() {}, start: (t) => log.push(['start', t]), stop: (t) => log.push(['stop', t]) }),
    createGain: () => ({ gain: param('gain'), connect() {}, disconnect() {} }),
  };
  return ctx;
}

function synth() {
  const ctx = recordingContext();
  const timers = [];
  let made = 0;
  const s = createNotesSoundSynth({ createContext: () => { made += 1; return ctx; }, setTimeout: (f, ms) => timers.push([f, ms]), clearTimeout: () => {} });
  return { s, ctx, timers, made: () => made };
}

test('each kind schedules its wave, pitch and envelope, scaled by the volume', () => {
  const cases = [
    ['remind', 1, [['type', 'sine'], ['freq', 'setValueAtTime', 659.25, 2], ['freq', 'setValueAtTime', 880, 2.11],
      ['gain', 'setValueAtTime', 0.001, 2], ['gain', 'linearRampToValueAtTime', 0.085, 2.015], ['gain', 'exponentialRampToValueAtTime', 0.0008, 2.28],
      ['start', 2], ['stop', 2.29]]],
    ['stamp', 0.5, [['type', 'triangle'], ['freq', 'setValueAtTime', 250, 2], ['freq', 'exponentialRampToValueAtTime', 112, 2.085],
      ['gain', 'setValueAtTime', 0.0005, 2], ['gain', 'linearRampToValueAtTime', 0.055, 2.012], ['gain', 'exponentialRampToValueAtTime', 0.0004, 2.095],
      ['start', 2], ['stop', 2.1]]],
    ['complete', 1, [['type', 'sine'], ['freq', 'setValueAtTime', 523.25, 2], ['freq', 'exponentialRampToValueAtTime', 783.99, 2.13]]],
    ['poke', 1, [['type', 'sine'], ['freq', 'setValueAtTime', 620, 2], ['freq', 'exponentialRampToValueAtTime', 840, 2.09]]],
  ];
  for (const [kind, volume, want] of cases) {
    const { s, ctx } = synth();
    assert.equal(s.play(kind, { soundVolume: volume }), true, kind);
    const got = ctx.log.filter(([k]) => k !== 'resume');
    assert.deepEqual(got.slice(0, want.length), want, kind);
  }
});

test('volume and switches: nothing plays when off, at 0.01 or below, or for an unknown kind; NaN counts as 0.6', () => {
  const rows = [[{ soundEnabled: false }, false], [{ soundVolume: 0 }, false], [{ soundVolume: 0.01 }, false], [{ soundVolume: 0.02 }, true], [{ soundVolume: NaN }, true]];
  for (const [opts, played] of rows) assert.equal(synth().s.play('poke', opts), played, JSON.stringify(opts));
  assert.equal(synth().s.play('dragon'), false);
  const { s, ctx } = synth();
  s.play('poke', { soundVolume: 'loud' });
  assert.ok(ctx.log.some(([k, m, v]) => k === 'gain' && m === 'linearRampToValueAtTime' && v === 0.045), 'a non-number is 0.6');
});

test('one context, resumed when suspended and suspended 2500 ms after the last sound', () => {
  const { s, ctx, timers, made } = synth();
  s.play('stamp');
  s.play('poke');
  assert.equal(made(), 1);
  assert.equal(ctx.log.filter(([k]) => k === 'resume').length, 1);
  assert.deepEqual(timers.map(([, ms]) => ms), [2500, 2500]);
  timers.at(-1)[0]();
  assert.equal(ctx.state, 'suspended');
});
