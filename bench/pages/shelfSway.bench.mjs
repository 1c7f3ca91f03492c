#!/usr/bin/env node
// The clothesline's sway frame of 80 hangers (one physics step and one transform write per hanger)
// against writing the same 80 transforms alone (goal: at most 1.5 times). Style objects stand in for
// the shells, so only the frame's own work is measured. Rounds of both alternate and the median of
// each round's ratio is taken, so a busy machine slows both sides alike.
// Run: node bench/pages/shelfSway.bench.mjs [rounds, default 41] [frames per round, default 4000]
import { createClotheslinePhysics } from '../../frontend-dist/src/engine/clotheslinePhysics.js';
import { writeSwayFrame } from '../../frontend-dist/src/shelf/clotheslineView.js';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 41;
const frames = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 4000;
const N = 80;
const style = () => ({ transform: '', setProperty(name, value) { this[name] = value; } });
const shells = Array.from({ length: N }, () => ({ style: style() }));
const rope = { style: style() };
const skip = new Uint8Array(N);
const physics = createClotheslinePhysics();
physics.syncItems(Array.from({ length: N }, (_, i) => ({ key: `/home/u/file-${i}.png`, kind: i % 9 === 0 ? 'pocket' : 'card', itemCount: i % 4 })));
for (let i = 0; i < N; i += 7) physics.impulseItem(i, 40);

// The same writes with angles that change every frame, without the physics.
const angles = new Float64Array(N);
let f = 0;
function bare() {
  const t = f * 0.00017;
  for (let i = 0; i < N; i += 1) {
    angles[i] = i * 0.0131 + t;
    shells[i].style.transform = `rotate(${angles[i].toFixed(2)}deg)`;
  }
  rope.style.setProperty('--cl-rope-flex-y', `${t.toFixed(2)}px`);
  f += 1;
}
function sway() {
  writeSwayFrame(physics, shells, skip, rope, 1 / 60, f / 60);
  f += 1;
}

function round(body) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < frames; i += 1) body();
  return Number(process.hrtime.bigint() - start) / frames;
}
const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];

for (let i = 0; i < 5; i += 1) { round(bare); round(sway); }
const bareNs = [];
const swayNs = [];
for (let r = 0; r < rounds; r += 1) {
  if (r % 2) { swayNs.push(round(sway)); bareNs.push(round(bare)); } else { bareNs.push(round(bare)); swayNs.push(round(sway)); }
}
const a = median(bareNs);
const b = median(swayNs);
console.log(`80 transforms written: ${(a / 1000).toFixed(2)} µs per frame (median of ${rounds})`);
console.log(`sway frame of 80 hangers: ${(b / 1000).toFixed(2)} µs per frame (median of ${rounds})`);
// Each round's two sides ran back to back, so the median of the rounds' own ratios is the steadiest.
const ratio = median(swayNs.map((ns, r) => ns / bareNs[r]));
console.log(`ratio ${ratio.toFixed(2)} (median of the rounds' ratios; goal ≤ 1.5)`);
