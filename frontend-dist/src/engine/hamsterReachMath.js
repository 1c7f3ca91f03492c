// The hamster's whole-body reach toward the mouse and the keys, and the shuffling scoot of its hind feet
// while it shifts. Pure: results go into caller-owned records.

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const num = (v, d) => (typeof v === 'number' && Number.isFinite(v) ? v : d);

function createHamsterReach() {
  return { shiftX: 0, shiftZ: 0, yaw: 0, roll: 0, lean: 0, tilt: 0, leanSx: 0 };
}

function zero(out, lean) {
  out.shiftX = 0;
  out.shiftZ = 0;
  out.yaw = 0;
  out.roll = 0;
  out.lean = lean;
  out.tilt = 0;
  out.leanSx = 0;
  return out;
}

// Inputs: mouseOn, mousing, typing, otherPawBusy, mouseX, mouseZ, keyX, keyZ, showNumpad, asleep, isBreak,
// dragging (deskDir is the desk's side, already in the positions).
function computeHamsterBodyReach(inputs, out = createHamsterReach()) {
  const i = inputs || {};
  if (i.asleep || i.isBreak || i.dragging) return zero(out, 0);
  const L = i.showNumpad ? 0.84 : 0.66;
  const mx = clamp(num(i.mouseX, -1.5125), -2.65, 2.65);
  const mz = clamp(num(i.mouseZ, 1.08), 0.72, 1.48);
  const kx = clamp(num(i.keyX, 0), -1.85, 1.85);
  const kz = clamp(num(i.keyZ, 1.1), 0.85, 1.85);
  out.leanSx = 0;
  if (i.mouseOn && i.otherPawBusy) {
    const shiftX = clamp(0.54 * (0.58 * mx + 0.42 * kx), -0.74 * L, 0.74 * L);
    out.shiftX = shiftX;
    out.shiftZ = 0.1;
    out.yaw = clamp(0.24 * shiftX, -0.12, 0.12);
    out.roll = clamp(-0.08 * shiftX, -0.05, 0.05);
    out.lean = 0.1;
    out.tilt = clamp(-0.05 * shiftX, -0.035, 0.035);
    return out;
  }
  if (i.mouseOn || i.mousing) {
    const w = i.mouseOn ? 1 : 0.78;
    const b = clamp(0.44 * mx, -L, L);
    out.shiftX = b * w;
    out.shiftZ = (0.14 + clamp(0.24 * (mz - 1.05), -0.06, 0.1)) * w;
    out.yaw = clamp(0.28 * b, -0.18, 0.18) * w;
    out.roll = clamp(-0.1 * b, -0.075, 0.075) * w;
    out.lean = 0.11 * w;
    out.tilt = clamp(-0.07 * b, -0.05, 0.05) * w;
    return out;
  }
  if (i.typing) {
    const K = i.showNumpad ? 0.44 : 0.28;
    const shiftX = clamp(0.22 * kx, -K, K);
    out.shiftX = shiftX;
    out.shiftZ = clamp(0.14 * (kz - 1.05), 0, 0.08);
    out.yaw = clamp(0.22 * shiftX, -0.08, 0.08);
    out.roll = clamp(-0.08 * shiftX, -0.04, 0.04);
    out.lean = 0.08 + clamp(0.05 * (kz - 0.92), 0, 0.04);
    out.tilt = clamp(-0.05 * shiftX, -0.03, 0.03);
    return out;
  }
  return zero(out, 0.04);
}

// The scoot of hind foot `index` at energy e (0..1; 0 under reduced motion) and time (ms).
function computeHamsterScootStep(energy, time, index, reduceMotion, out = { lift: 0, stepZ: 0, pitch: 0 }) {
  const e = reduceMotion ? 0 : clamp(num(energy, 0), 0, 1);
  if (e < 0.02) {
    out.lift = 0;
    out.stepZ = 0;
    out.pitch = 0;
    return out;
  }
  const r = time * 0.028 + index * Math.PI;
  out.lift = Math.max(0, Math.sin(r)) * 0.065 * e;
  out.stepZ = Math.cos(r) * 0.055 * e;
  out.pitch = Math.sin(r) * 0.38 * e;
  return out;
}

export { createHamsterReach, computeHamsterBodyReach, computeHamsterScootStep };
