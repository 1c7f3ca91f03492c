#!/usr/bin/env node
// Per-frame cost of the recycle pose and prop in Node (three.js scene graph, no WebGL): time per frame for
// each species' consume, a hover and the idle path, and the heap still held after the run.
// Run: node --expose-gc bench/pages/recycleFrame.bench.mjs [frames per situation, default 20000]
import * as THREE from 'three';
import { stepPetRecycleMotion, updatePetRecycleProp } from '../../frontend-dist/src/engine/recycleProp3D.js?v=1';

const frames = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 20000;
const FRAME_MS = 1000 / 60;
const SITUATIONS = [
  ['idle', 'cat', null],
  ['hover', 'cat', 'hover'],
  ...['cat', 'frog', 'hamster', 'spider', 'capybara', 'corgi', 'chinchilla', 'sheep'].map((s) => [`consume ${s}`, s, 'consume']),
];

function run(name, species, phase) {
  const renderer = { scene: new THREE.Scene(), THREE };
  const recycle = { active: Boolean(phase), phase, dropZone: 'recycle', progress: 0, cursorNx: 0.7, cursorNy: 0.3,
    propVariant: 'paper', primaryKind: 'doc', tagColor: '#eb8c34', enhanced: true, blocked: false, actionVariant: 1 };
  const flags = { recycle };
  const step = (n) => {
    recycle.progress = phase === 'consume' ? (n % 120) / 120 : 1;
    const now = n * FRAME_MS;
    const m = stepPetRecycleMotion(renderer, species, flags, FRAME_MS / 1000, now, false);
    updatePetRecycleProp(renderer, m, now, { headWorldY: 2.15 });
  };
  for (let n = 0; n < 2000; n += 1) step(n);
  if (globalThis.gc) globalThis.gc();
  const heapBefore = process.memoryUsage().heapUsed;
  const start = process.hrtime.bigint();
  for (let n = 2000; n < 2000 + frames; n += 1) step(n);
  const ns = Number(process.hrtime.bigint() - start);
  if (globalThis.gc) globalThis.gc();
  const held = process.memoryUsage().heapUsed - heapBefore;
  console.log(`${name.padEnd(20)} ${(ns / frames / 1000).toFixed(2).padStart(7)} µs/frame   heap held after ${frames} frames: ${(held / 1024).toFixed(0)} KiB`);
}

if (!globalThis.gc) console.log('(run with --expose-gc: without it the heap figure includes garbage not yet collected)');
for (const [name, species, phase] of SITUATIONS) run(name, species, phase);
