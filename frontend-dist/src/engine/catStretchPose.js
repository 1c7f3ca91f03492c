// The kneading stretch, the scruff hang of a dragged cat, the bow rig and the blooming toe pads.

const CAT_STRETCH_DURATION_MS = 4000;
const KNEAD_TURNS = 3.5;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
// Small enough to be inlined wherever it is called (a call out of line boxes its numbers).
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const inside = (u) => (u > 0 && u < 1 ? Math.sin(Math.PI * u) : 0);

function createStretchPhases() {
  return { reachL: 0, reachR: 0, liftL: 0, liftR: 0, kneadEnv: 0, kneadPhase: 0, pressL: 0, pressR: 0, bloomL: 0, bloomR: 0, squint: 0, exhale: 0, roll: 0, tailSway: 0, bob: 0 };
}

// The stretch's phases at progress q[0] and blend q[1] (an array: numbers passed one by one to a function
// this size are boxed).
function computeCatStretchPhases(q, reduceMotion = false, out = createStretchPhases()) {
  const h = clamp(q[1] || 0, 0, 1);
  const t = clamp(q[0] || 0, 0, 1);
  const aL = smooth(0.02, 0.15, t);
  const bL = smooth(0.85, 0.97, t);
  const aR = smooth(0.05, 0.18, t);
  const bR = smooth(0.82, 0.95, t);
  out.reachL = h * aL * (1 - bL);
  out.reachR = h * aR * (1 - bR);
  let liftL = h * 0.07 * (inside(aL) + inside(bL));
  let liftR = h * 0.07 * (inside(aR) + inside(bR));
  const e = h * smooth(0.06, 0.18, t) * (1 - smooth(0.82, 0.94, t));
  out.kneadEnv = e;
  out.kneadPhase = clamp((t - 0.12) / 0.74, 0, 1) * KNEAD_TURNS * 2 * Math.PI;
  const sine = reduceMotion ? 0 : Math.sin(out.kneadPhase);
  if (reduceMotion) {
    out.pressL = 0.55 * e;
    out.pressR = 0.55 * e;
  } else {
    out.pressL = e * smooth(-0.25, 0.85, sine);
    out.pressR = e * smooth(-0.25, 0.85, -sine);
    liftL += 0.24 * out.pressR;
    liftR += 0.24 * out.pressL;
  }
  out.liftL = liftL;
  out.liftR = liftR;
  out.bloomL = reduceMotion ? 0.65 * e : e * (0.18 + 0.78 * smooth(-0.35, 0.8, sine));
  out.bloomR = reduceMotion ? 0.65 * e : e * (0.18 + 0.78 * smooth(-0.35, 0.8, -sine));
  out.squint = h * smooth(0.1, 0.24, t) * (1 - smooth(0.82, 0.94, t));
  out.exhale = t > 0.82 ? Math.sin((Math.PI * (t - 0.82)) / 0.18) * 0.45 : 0;
  out.roll = e * sine;
  out.tailSway = !reduceMotion && e > 0.02 ? Math.sin(out.kneadPhase / 2) * e : 0;
  out.bob = reduceMotion ? -0.008 * e : -0.02 * Math.abs(sine) * e;
  return out;
}

// The scruffed body's section at height q[0] for sag q[1] and sway q[2] (numbers through an array: this runs
// per vertex, and numbers passed to a function that is not inlined are boxed).
function computeCatScruffSection(q, out = { width: 1, depth: 1, swing: 0, shiftY: 0, shiftZ: 0 }) {
  const y = q[0];
  const sag = q[1];
  const h = smooth(1.15, 2.35, y);
  const u = Math.sin(Math.PI * Math.min(1, Math.max(0, y) / 1.35));
  out.width = 1 - 0.14 * h * sag + 0.1 * u * sag;
  out.depth = 1 - 0.08 * h * sag + 0.06 * u * sag;
  out.swing = q[2] * (1 - Math.min(1, Math.max(0, y) / 2.3)) * 0.16 * sag;
  out.shiftY = (0.12 * h - 0.16 * u) * sag;
  out.shiftZ = 0.09 * u * sag;
  return out;
}

function createBowStretchRig() {
  return { pawL: { x: -0.24, y: 0.11, z: 0.59 }, pawR: { x: 0.24, y: 0.11, z: 0.59 }, shear: 0, headPitch: 0, headYaw: 0, headRoll: 0, squash: 0, forward: 0 };
}

function computeCatBowStretchRig(ph, out = createBowStretchRig()) {
  // Both paws written here, not through a call (numbers passed or read by a call out of line are boxed).
  const L = out.pawL;
  L.x = -(0.24 + 0.08 * ph.reachL);
  L.y = 0.11 - 0.015 * ph.reachL - 0.01 * ph.pressL + ph.liftL;
  L.z = 0.59 + 0.25 * ph.reachL + 0.04 * ph.pressL;
  const R = out.pawR;
  R.x = 0.24 + 0.08 * ph.reachR;
  R.y = 0.11 - 0.015 * ph.reachR - 0.01 * ph.pressR + ph.liftR;
  R.z = 0.59 + 0.25 * ph.reachR + 0.04 * ph.pressR;
  out.shear = -0.048 * ph.roll;
  out.headPitch = 0.085 * ph.exhale + 0.028 * Math.abs(ph.roll);
  out.headYaw = -0.045 * ph.roll;
  out.headRoll = -0.072 * ph.roll;
  out.squash = ph.bob;
  out.forward = 0.02 * ph.exhale;
  return out;
}

const TOE_ANGLES = Object.freeze([-0.84, -0.28, 0.28, 0.84]);

// The four toe beans and the palm pad of a kneading paw spread by `bloom`.
function computeCatPawBloomPads(bloom, out = { toes: TOE_ANGLES.map(() => ({ angle: 0, reach: 0 })), palm: 0 }) {
  const b = clamp(bloom || 0, 0, 1);
  for (let i = 0; i < 4; i += 1) {
    const outer = i === 0 || i === 3;
    const a = TOE_ANGLES[i];
    out.toes[i].angle = a * (1 + (outer ? 0.45 : 0.38) * b);
    out.toes[i].reach = (outer ? 0.148 : 0.172) * (0.75 + 0.25 * b);
  }
  out.palm = smooth(0.2, 0.92, b);
  return out;
}

function deformCatPawBloomVertex(x, y, z, bloom, out = { x: 0, y: 0, z: 0 }) {
  const b = clamp(bloom || 0, 0, 1);
  const spread = 1 + 0.22 * b * smooth(0, 0.1, z);
  out.x = x * spread;
  out.y = y;
  out.z = z * (1 + 0.12 * b);
  return out;
}

// A neck-collar vertex (torso space) moved with the bow pose: the chest sinks and reaches forward, the band
// breathes a little.
function deformCatBowStretchCollarVertex(x, y, z, bowPose, breath = 0, out = { x: 0, y: 0, z: 0 }) {
  const b = clamp(bowPose || 0, 0, 1);
  const front = clamp(0.5 + z / 1.2, 0, 1);
  const grow = 1 + 0.012 * (breath || 0) + 0.03 * b;
  out.x = x * grow;
  out.y = y - b * (0.05 + 0.04 * front);
  out.z = z * grow + b * (0.05 + 0.05 * front);
  return out;
}

// A cape vertex (torso space) moved with the bow pose: the back tips forward about the hips as the chest
// goes down.
function deformCatBowStretchCapeVertex(x, y, z, bowPose, breath = 0, out = { x: 0, y: 0, z: 0 }) {
  const b = clamp(bowPose || 0, 0, 1);
  const a = 0.3 * b;
  const c = Math.cos(a);
  const s = Math.sin(a);
  const dy = y - 0.9;
  const grow = 1 + 0.012 * (breath || 0);
  out.x = x * grow;
  out.y = 0.9 + dy * c - z * s;
  out.z = (z * c + dy * s) * grow;
  return out;
}

export {
  CAT_STRETCH_DURATION_MS, createStretchPhases, computeCatStretchPhases, computeCatScruffSection, createBowStretchRig,
  computeCatBowStretchRig, computeCatPawBloomPads, deformCatPawBloomVertex, deformCatBowStretchCollarVertex,
  deformCatBowStretchCapeVertex,
};
