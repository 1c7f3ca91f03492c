import test from 'node:test';
import assert from 'node:assert/strict';

import { FakeAudioContext } from '../../engine/fakeAudio.mjs';
import { createFakeLoop } from '../../engine/fakeTimers.mjs';
import { playSnowCompanionSfx, setSoundHost, volumeFactor } from '../../../../frontend-dist/src/engine/snowCompanions/sounds.js';

const event = (type, extra = {}) => ({ type, species: 'cat', userInitiated: true, ...extra });

function host({ biquads = true } = {}) {
  const loop = createFakeLoop();
  class Ctx extends FakeAudioContext {}
  if (!biquads) Ctx.prototype.createBiquadFilter = undefined;
  FakeAudioContext.instances = [];
  const h = { AudioContext: Ctx, setTimeout: loop.setTimeout, clearTimeout: loop.clearTimeout, listeners: [],
    addEventListener(type) { h.listeners.push(type); } };
  setSoundHost(h);
  return { h, loop, ctx: () => FakeAudioContext.instances[0] };
}

const peakGains = (ctx) => ctx.nodes.filter((n) => n.kind === 'gain').map((n) => n.gain.max());

test('only user-initiated events with sound on play', () => {
  const { ctx } = host();
  const rows = [
    [event('grab', { userInitiated: false }), {}, false], [{ type: 'grab', species: 'cat' }, {}, false],
    [event('grab'), { soundEnabled: false }, false], [event('grab'), { soundEnabled: 1 }, false],
    [event('bark'), {}, false], [event('toString'), {}, false], [null, {}, false],
    [event('grab'), {}, true], [{ kind: 'ladder', type: 'bogus', userInitiated: true }, {}, true],
  ];
  for (const [e, opts, played] of rows) assert.equal(playSnowCompanionSfx(e, opts), played, JSON.stringify(e) + JSON.stringify(opts));
  assert.equal(FakeAudioContext.instances.length, 1, 'one shared context');
  assert.ok(ctx().oscillators().some((o) => o.frequency.events[0].value === 520), 'the kind names the recipe before the type');
});

test('the volume factor is 1.4 v^1.45; volume 0 makes no context', () => {
  assert.ok(Math.abs(volumeFactor('0.5') - 1.4 * 0.5 ** 1.45) < 1e-12 && Math.abs(volumeFactor('0.5') - 0.51) < 0.005);
  assert.ok(Math.abs(volumeFactor(0.7) - 0.835) < 1e-3);
  assert.deepEqual([volumeFactor(0), volumeFactor('x'), volumeFactor(true), volumeFactor(7)], [0, 0, 0, 1.4]);
  host();
  assert.equal(playSnowCompanionSfx(event('poke'), { soundVolume: 0 }), false);
  assert.equal(FakeAudioContext.instances.length, 0);
  const { ctx } = host();
  playSnowCompanionSfx(event('grab'), { soundVolume: '0.5' });
  const peaks = peakGains(ctx());
  const f = 1.4 * 0.5 ** 1.45;
  assert.ok(Math.abs(peaks[0] - 0.036 * f) < 1e-9 && Math.abs(peaks[1] - 0.018 * f) < 1e-9, `${peaks}`);
});

test('each recipe builds its graph: tones as oscillator, gain, output; noise through a filter', () => {
  const { ctx } = host();
  playSnowCompanionSfx(event('cannon'));
  const c = ctx();
  const [source] = c.nodes.filter((n) => n.kind === 'bufferSource');
  const [filter] = c.nodes.filter((n) => n.kind === 'biquad');
  assert.deepEqual([filter.type, filter.frequency.events.map((e) => [e.type, e.value])], ['lowpass', [['set', 1450], ['exp', 420]]]);
  assert.equal(source.outputs[0], filter);
  assert.equal(filter.outputs[0].outputs[0], c.destination);
  assert.equal(source.buffer.length, Math.floor(0.22 * 48000));
  assert.deepEqual(c.oscillators().map((o) => [o.type, o.frequency.events[0].value, o.frequency.events[1].value]),
    [['sine', 175, 58], ['triangle', 235, 92]]);
  const osc = c.oscillators()[0];
  const gain = osc.outputs[0];
  assert.equal(gain.outputs[0], c.destination);
  assert.deepEqual(gain.gain.events.map((e) => e.type), ['set', 'linear', 'exp']);
  assert.ok(Math.abs(osc.stopTimes[0] - (0.11 + 0.012)) < 1e-9);
  osc.onended();
  assert.equal(osc.disconnected && gain.disconnected, true, 'finished nodes let go');
  const data = source.buffer.getChannelData(0);
  const first = (((Math.imul(0x5041564f, 1664525) + 1013904223) >>> 0) / 0xffffffff * 2 - 1) * 0.7;
  assert.ok(Math.abs(data[0] - first) < 1e-6, 'the LCG seeded with 0x5041564F');
  playSnowCompanionSfx(event('tree'));
  assert.equal(c.nodes.filter((n) => n.kind === 'bufferSource')[1].buffer, source.buffer, 'the noise buffer is reused');
});

test('without biquad filters the cannon and tree use their fallback tones; the parachute its tones only', () => {
  const rows = [['cannon', [780, 175, 235]], ['tree', [420, 1396, 1760]], ['parachute', [340, 345, 1396]]];
  for (const [type, freqs] of rows) {
    const { ctx } = host({ biquads: false });
    assert.equal(playSnowCompanionSfx(event(type)), true, type);
    assert.deepEqual(ctx().oscillators().map((o) => o.frequency.events[0].value), freqs, type);
    assert.equal(ctx().nodes.some((n) => n.kind === 'bufferSource'), false, `${type}: no source left behind`);
  }
});

test('the context is suspended 2.5 s after the last sound and resumed for the next', async () => {
  const { loop, ctx, h } = host();
  playSnowCompanionSfx(event('gift'));
  loop.advance(2000);
  playSnowCompanionSfx(event('poke'));
  loop.advance(2400);
  await Promise.resolve();
  assert.deepEqual(ctx().calls, [], 'the timer restarts with every sound');
  loop.advance(200);
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(ctx().calls, ['suspend']);
  playSnowCompanionSfx(event('poke'));
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(ctx().calls, ['suspend', 'resume']);
  assert.deepEqual(h.listeners, ['pagehide', 'beforeunload']);
  ctx().state = 'closed';
  assert.equal(playSnowCompanionSfx(event('poke')), false, 'a closed context plays nothing');
});

test('a context that cannot be made plays nothing and throws nothing', () => {
  setSoundHost({ AudioContext: class { constructor() { throw new Error('no audio'); } } });
  assert.equal(playSnowCompanionSfx(event('grab')), false);
  setSoundHost({});
  assert.equal(playSnowCompanionSfx(event('grab')), false);
});
