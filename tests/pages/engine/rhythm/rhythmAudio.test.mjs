// The rhythm synthesiser on a recording audio context whose clock the test drives: the song clock,
// count-in, resume, offsets, context upkeep, the wall-clock fallback, and a voice under every chart note.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FakeAudioContext } from '../fakeAudio.mjs';
import { RhythmAudioEngine } from '../../../../frontend-dist/src/engine/rhythmAudio.js';
import { buildTrackChart, RHYTHM_TRACKS } from '../../../../frontend-dist/src/engine/rhythmCatalog.js';

// An engine on fake contexts, manual timers and a wall clock in ms.
function rig({ state = 'running', latency = {}, noContext = false } = {}) {
  const clock = { wall: 0 };
  const contexts = [];
  const timers = new Map();
  let nextId = 1;
  const engine = new RhythmAudioEngine({
    createContext: () => {
      if (noContext) return null;
      const ctx = new FakeAudioContext();
      ctx.state = contexts.length === 0 ? state : 'running';
      if (ctx.state !== 'running') ctx.resume = () => { ctx.calls.push('resume'); return Promise.resolve(); }; // the system holds it
      Object.assign(ctx, latency);
      contexts.push(ctx);
      return ctx;
    },
    setInterval: (fn) => { timers.set(nextId, fn); return nextId++; },
    clearInterval: (id) => timers.delete(id),
    setTimeout: () => 0,
    clearTimeout: () => {},
    now: () => clock.wall,
  });
  // Advances wall and audio time together by `ms`, running the scheduler every 24 ms.
  const advance = (ms, { audio = true } = {}) => {
    for (let t = 0; t < ms; t += 24) {
      const dt = Math.min(24, ms - t);
      clock.wall += dt;
      const ctx = contexts.at(-1);
      if (audio && ctx && ctx.state === 'running') ctx.currentTime += dt / 1000;
      for (const fn of [...timers.values()]) fn();
    }
  };
  return { engine, contexts, clock, advance, ctx: () => contexts.at(-1) };
}

test('song clock: audio time less output latency (else base latency, at most 0.35 s) plus the offset', () => {
  const table = [
    [{ outputLatency: 0.05, baseLatency: 0.01 }, 0.05], [{ outputLatency: 0, baseLatency: 0.02 }, 0.02], [{ outputLatency: 0.9 }, 0.35], [{}, 0],
  ];
  for (const [latency, used] of table) {
    const r = rig({ latency });
    r.engine.startTrack('vinyl_morning');
    r.ctx().currentTime = 5;
    assert.ok(Math.abs(r.engine.getSongTimeMs() - Math.max(0, (5 - used - 0.04) * 1000)) < 1e-6, JSON.stringify(latency));
  }
  const r = rig();
  assert.equal(r.engine.setAudioOffsetMs(12.6), 13);
  assert.equal(r.engine.setAudioOffsetMs(-300), -250);
  r.engine.setAudioOffsetMs(-100);
  r.engine.startTrack('vinyl_morning', { speedRate: 0.75 });
  r.ctx().currentTime = 0.04 + 0.1;
  assert.equal(r.engine.getSongTimeMs(), 0, 'never negative');
  r.ctx().currentTime = 0.04 + 2;
  assert.ok(Math.abs(r.engine.getSongTimeMs() - (2000 * 0.75 - 100)) < 1e-6, 'practice speed runs the song at 0.75');
});

test('count-in clicks and the first steps sit on the lead-in grid, slower at practice speed', () => {
  for (const speedRate of [1, 0.75]) {
    const r = rig();
    r.engine.startTrack('vinyl_morning', { speedRate });
    r.advance(2600);
    const beat = 0.625 / speedRate;
    const lead = 1.8 / speedRate;
    const k = Math.min(4, Math.max(1, Math.floor((lead + 0.04) / beat)));
    const clicks = r.ctx().oscillators().filter((o) => o.type === 'triangle' && [1040, 760].includes(o.frequency.events[0].value));
    assert.deepEqual(clicks.map((o) => +o.startTime.toFixed(6)), Array.from({ length: k }, (_, i) => +(0.04 + lead - (k - i) * beat).toFixed(6)), `speed ${speedRate}`);
    assert.equal(clicks[0].frequency.events[0].value, 1040, 'the first click is accented');
  }
});

test('pause and resume keep the position; resume skips past clicks and restarts at the next step', () => {
  const r = rig();
  r.engine.startTrack('vinyl_morning');
  r.advance(3000);
  r.engine.pause();
  const held = r.engine.getSongTimeMs();
  r.advance(5000);
  assert.equal(r.engine.getSongTimeMs(), held);
  const before = r.ctx().sources().length;
  r.engine.resume();
  assert.ok(Math.abs(r.engine.getSongTimeMs() - held) < 1e-6);
  assert.equal(r.engine.nextStep, Math.ceil((held - 1800) / 156.25));
  r.advance(48);
  const fresh = r.ctx().sources().slice(before);
  assert.ok(fresh.length > 0 && fresh.every((s) => s.startTime >= r.ctx().currentTime - 0.1), 'nothing from before the pause replays');
  r.engine.stop();
  assert.equal(r.engine.getSongTimeMs(), held, 'after stop: the last pause');
});

test('muting silences the master only: the scheduler and clock run on', () => {
  const r = rig();
  r.engine.startTrack('pixel_arcade');
  r.advance(2000);
  r.engine.setMuted(true);
  const sources = r.ctx().sources().length;
  const t = r.engine.getSongTimeMs();
  r.advance(1000);
  assert.ok(r.ctx().sources().length > sources);
  assert.ok(r.engine.getSongTimeMs() > t + 900);
  assert.equal(r.engine.graph.master.gain.events.at(-1).value, 0);
});

test('stopping the track leaves a playing preview sounding; without a preview it stops the scheduler', () => {
  const r = rig();
  r.engine.startPreviewLoop('pixel_arcade');
  r.advance(400);
  const sources = r.ctx().sources().length;
  r.engine.stop();
  r.advance(600);
  assert.ok(r.engine.previewing && r.ctx().sources().length > sources, 'preview steps are still scheduled');
  assert.notEqual(r.engine.graph.music.gain.events.at(-1).value, 0, 'the music bus stays open');
  r.engine.stopPreview();
  r.engine.startTrack('pixel_arcade');
  r.advance(400);
  r.engine.stop();
  const after = r.ctx().sources().length;
  r.advance(600);
  assert.equal(r.ctx().sources().length, after, 'a stopped track schedules nothing');
  assert.equal(r.engine.graph.music.gain.events.at(-1).value, 0);
});

test('a preview whose context froze goes on from its next step on the rebuilt context', () => {
  const r = rig();
  r.advance(3100);
  r.engine.startPreviewLoop('pixel_arcade');
  r.advance(500);
  const steps = r.engine.preview.next;
  r.advance(900, { audio: false });
  assert.equal(r.contexts.length, 2, 'the frozen context was rebuilt');
  r.advance(1000);
  assert.ok(r.engine.previewing && r.engine.preview.next > steps + 3, `steps ${steps} -> ${r.engine.preview.next}`);
  assert.ok(r.ctx().sources().length > 3, 'the new context sounds the preview');
  assert.equal(r.engine.graph.music.gain.events.at(-1).value, 0.54, 'its music bus open');
});

test('upkeep: a suspended context is asked to resume; a frozen clock rebuilds without losing the song', () => {
  const r = rig();
  r.engine.startTrack('vinyl_morning');
  r.advance(4000);
  r.ctx().state = 'suspended';
  r.clock.wall += 300;
  r.advance(24, { audio: false });
  assert.ok(r.contexts[0].calls.includes('resume'));
  r.ctx().state = 'running';
  const song = r.engine.getSongTimeMs();
  r.advance(800, { audio: false });
  assert.equal(r.contexts.length, 2, 'rebuilt after 700 ms frozen');
  assert.ok(Math.abs(r.engine.getSongTimeMs() - song) < 1, 'the song position survives the rebuild');
  r.advance(1000);
  assert.ok(Math.abs(r.engine.getSongTimeMs() - song - 1000) < 30);
});

test('no running audio: after 1.5 s the wall clock drives the song, and the audio clock takes over without a jump', () => {
  const none = rig({ noContext: true });
  none.engine.startTrack('vinyl_morning');
  none.advance(2000);
  assert.equal(none.engine.clockSource, 'wall');
  assert.ok(Math.abs(none.engine.getSongTimeMs() - 1960) < 1e-6, 'silent but playable');

  const r = rig({ state: 'suspended' });
  r.engine.startTrack('vinyl_morning');
  r.advance(1400, { audio: false });
  assert.equal(r.engine.clockSource, 'audio');
  assert.equal(r.engine.getSongTimeMs(), 0);
  r.advance(200, { audio: false });
  assert.equal(r.engine.clockSource, 'wall');
  r.advance(2000, { audio: false });
  const before = r.engine.getSongTimeMs();
  assert.ok(before > 1900);
  r.ctx().state = 'running';
  r.ctx().currentTime = 7;
  r.advance(24);
  assert.equal(r.engine.clockSource, 'audio');
  assert.ok(Math.abs(r.engine.getSongTimeMs() - before - 24) < 2, 'no jump on the way back');
  r.engine.pause();
  r.engine.resume();
  assert.equal(r.engine.clockSource, 'audio');
});

test('every voice disconnects its nodes when it ends; the calibration metronome is capped at 160 BPM', () => {
  const r = rig();
  r.engine.startTrack('vinyl_morning');
  r.advance(3000);
  r.engine.playHitSfx('perfect', 2);
  r.engine.triggerMissGlitch();
  const ctx = r.ctx();
  for (const src of ctx.sources()) src.onended && src.onended();
  const voices = ctx.nodes.filter((n) => n.kind !== 'gain' || n.gain.events.some((e) => e.type === 'exp'));
  const stuck = voices.filter((n) => !n.disconnected && ![r.engine.graph.filter].includes(n) && n.kind !== 'compressor');
  assert.deepEqual(stuck.map((n) => n.kind), []);
  const m = rig();
  m.engine.startCalibrationMetronome({ bpm: 200 });
  m.advance(2000);
  const starts = m.ctx().oscillators().map((o) => o.startTime);
  assert.ok(Math.abs(starts[1] - starts[0] - 0.375) < 1e-9);
  assert.ok(Math.abs(m.engine.getNearestCalibrationDeltaMs()) <= 0.375 * 500);
});

test('a voice starts under every chart note of every track at both speeds', () => {
  for (const track of RHYTHM_TRACKS) {
    for (const speedRate of [1, 0.75]) {
      const r = rig();
      r.engine.startTrack(track.id, { speedRate });
      const chart = buildTrackChart(track.id, 'fever');
      r.advance(chart.totalDurationMs / speedRate + 200);
      const starts = r.contexts.flatMap((c) => c.sources().map((s) => s.startTime)).sort((a, b) => a - b);
      for (const id of ['chill', 'groove', 'fever']) {
        for (const note of buildTrackChart(track.id, id).notes) {
          const t = 0.04 + note.timeMs / 1000 / speedRate;
          let lo = 0;
          let hi = starts.length - 1;
          while (lo < hi) { const mid = (lo + hi) >> 1; if (starts[mid] < t - 0.001) lo = mid + 1; else hi = mid; }
          assert.ok(Math.abs(starts[lo] - t) <= 0.001 + 0.0005 / speedRate, `${track.id}:${id} ×${speedRate} note ${note.id} at ${t}`);
        }
      }
    }
  }
});
