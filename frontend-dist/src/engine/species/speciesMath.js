// Small numeric helpers of the desk species: clamps, smoothsteps, easing rates and damped springs held in
// caller-owned records.

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smoothstep = (a, b, x) => hermite01((x - a) / (b - a));
const lerp = (a, b, t) => a + (b - a) * t;
// The share of the way a value eases toward its target in dt at rate k.
const easeK = (k, dt) => 1 - Math.exp(-k * dt);
const ease = (v, target, k, dt) => v + (target - v) * (1 - Math.exp(-k * dt));
// Toward the target at `up` when rising and `down` when falling; at once when `instant`.
const easeUpDown = (v, target, up, down, dt, instant) => (instant ? target : v + (target - v) * (1 - Math.exp(-(target > v ? up : down) * dt)));
// 0..1 progress of an act that runs from `start` to `end`.
const progressOf = (now, start, end) => (end > start ? clamp01((now - start) / (end - start)) : 0);
const finite = (v, f) => (typeof v === 'number' && v - v === 0 ? v : f);
const clampStep = (dt) => (dt < 0.001 ? 0.001 : dt > 0.05 ? 0.05 : dt);

// A damped spring's record: position, velocity and target, with its stiffness k, damping c and bounds lo..hi.
function createSpring({ k, c, lo = -Infinity, hi = Infinity }) {
  return { pos: 0, vel: 0, target: 0, k, c, lo, hi };
}

// One step of the spring `s` toward s.target over clock.dt (read from the records: numbers passed to a call out
// of line are boxed): velocity first, then position, the position clamped to lo..hi (a clamped end stops the
// velocity that pushes past it). The step is clamped to 0.001..0.05 s.
function stepSpring(s, clock) {
  const h = clampStep(clock.dt);
  s.vel += (-s.k * (s.pos - s.target) - s.c * s.vel) * h;
  s.pos += s.vel * h;
  if (s.pos < s.lo) {
    s.pos = s.lo;
    if (s.vel < 0) s.vel = 0;
  } else if (s.pos > s.hi) {
    s.pos = s.hi;
    if (s.vel > 0) s.vel = 0;
  }
  return s.pos;
}

// A kick: the position moves to at most `toAtMost` (a dip) and the velocity to at most `velAtMost`.
function dipSpring(s, toAtMost, velAtMost) {
  if (s.pos > toAtMost) s.pos = toAtMost;
  if (s.vel > velAtMost) s.vel = velAtMost;
}

function resetSpring(s) {
  s.pos = 0;
  s.vel = 0;
}

export {
  clamp, clamp01, hermite01, smoothstep, lerp, easeK, ease, easeUpDown, progressOf, finite, clampStep, createSpring,
  stepSpring, dipSpring, resetSpring,
};
