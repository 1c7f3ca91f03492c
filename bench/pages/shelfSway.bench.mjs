#!/usr/bin/env node
// The clothesline's sway frame of 80 hangers against writing the same 80 transforms alone (goal: at most
// 1.5 times). Style objects stand in for the cards, so only the frame's own work is measured.
// Run: node bench/pages/shelfSway.bench.mjs [frames, default 200000]
import { writeSwayFrame } from '../../frontend-dist/src/shelf/clotheslineView.js';

const frames = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 200000;
const N = 80;
const nodes = Array.from({ length: N }, () => ({ style: { transform: '' } }));
const arrays = { phases: new Float64Array(N), tilts: new Float64Array(N), scales: new Float64Array(N).fill(1), shifts: new Float64Array(N) };
for (let i = 0; i < N; i += 1) {
  arrays.phases[i] = i * 0.7;
  arrays.tilts[i] = (i % 5) - 2;
}

function time(label, body) {
  for (let f = 0; f < 2000; f += 1) body(f);
  const start = process.hrtime.bigint();
  for (let f = 0; f < frames; f += 1) body(f);
  const ns = Number(process.hrtime.bigint() - start) / frames;
  console.log(`${label}: ${(ns / 1000).toFixed(2)} µs per frame`);
  return ns;
}

// The same transform text with angles that change every frame, without the sway's own reads and maths.
const alone = time('80 transforms written', (f) => {
  for (let i = 0; i < N; i += 1) nodes[i].style.transform = `translate(calc(-50% + ${0}px), 0) rotate(${i * 0.0131 + f * 0.00017}deg) scale(${1})`;
});
const sway = time('sway frame of 80 hangers', (f) => writeSwayFrame(nodes, arrays, f / 60));
console.log(`ratio ${(sway / alone).toFixed(2)} (goal ≤ 1.5)`);
