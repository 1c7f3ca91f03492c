#!/usr/bin/env node
// State machine tick benchmark in Node: time per tick, and the heap still held after the run (a leak check).
// Run: node --expose-gc bench/pages/stateMachineTick.bench.mjs [ticks per situation, default 60000]
import { PetStateMachine } from '../../frontend-dist/src/engine/stateMachine.js?v=1';
import { DEFAULT_CONFIG } from '../../frontend-dist/src/engine/defaultPetConfig.js?v=1';

const ticks = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 60000;
const FRAME_MS = 1000 / 60;

const SITUATIONS = [
  ['idle', () => {}],
  ['typing', (m, now, n) => {
    if (n % 15 === 0) m.keyDown('KeyA', 'A', now);
    if (n % 15 === 4) m.keyUp('KeyA', now);
  }],
  ['pointer', (m, now, n) => m.onPointerMove(400 + (n % 40), 300, now, {})],
  ['snow and music', (m, now) => m.updateMusicRhythm({ active: true, energy: 0.6, beat: 0.5, bpm: 120 }, now)],
];

function run(name, drive) {
  const m = new PetStateMachine({ ...DEFAULT_CONFIG, sleepTimeoutSec: 1e6 }, {}, 0);
  if (name === 'snow and music') m.setSnowEnvironment({ active: true, intensity: 80 });
  for (let n = 1; n <= 2000; n += 1) m.tick(FRAME_MS / 1000, n * FRAME_MS);
  if (globalThis.gc) globalThis.gc();
  const heapBefore = process.memoryUsage().heapUsed;
  const start = process.hrtime.bigint();
  for (let n = 2001; n <= 2000 + ticks; n += 1) {
    const now = n * FRAME_MS;
    drive(m, now, n);
    m.tick(FRAME_MS / 1000, now);
    m.consumeParticles();
    m.consumeLandEvents();
    m.consumeChipReleases();
  }
  const ns = Number(process.hrtime.bigint() - start);
  if (globalThis.gc) globalThis.gc();
  const held = process.memoryUsage().heapUsed - heapBefore;
  console.log(`${name.padEnd(16)} ${(ns / ticks / 1000).toFixed(2).padStart(7)} µs/tick   heap held after ${ticks} ticks: ${(held / 1024).toFixed(0)} KiB`);
}

if (!globalThis.gc) console.log('(run with --expose-gc: without it the heap figure includes garbage not yet collected)');
for (const [name, drive] of SITUATIONS) run(name, drive);
