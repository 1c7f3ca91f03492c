// The hamster's exercise wheel: drum speed and the trip-and-tumble sequence a fast wheel ends in, the pose
// that goes with each phase, the paws and feet inside the drum, and the torso's cross-section by height.
// Pure: the state and pose records are the caller's, nothing is allocated per step.
import { HAMSTER_TIMING } from './hamsterConfig.js?v=1';

const HAMSTER_WHEEL_GEOM = Object.freeze({
  WHEEL_R: 1.38, WHEEL_CY: 1.54, HAMSTER_SCALE: 0.78, PIVOT_LOCAL_Y: 1.05, PIVOT_LOCAL_Z_CURL: -0.18, STAND_CENTER_R: 0.48,
  CURL_CENTER_R: 0.62, CURL_BODY_SCALE: 0.9, BACK_MAX_EXTENT: 0.604,
});
const HAMSTER_WHEEL_PHASES = Object.freeze(['run', 'trip', 'spin', 'recover']);

const H = HAMSTER_TIMING;
const BASE = H.WHEEL_BASE_SPEED;
const TRIP_S = H.WHEEL_TRIP_MS / 1000;
const RECOVER_S = H.WHEEL_RECOVER_MS / 1000;
const TRIP_TARGET_SPEED = 10.6;
const TAU = Math.PI * 2;

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => clamp(v, 0, 1);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smoothstep = (a, b, x) => hermite01((x - a) / (b - a));
const lerp = (a, b, t) => a + (b - a) * t;
const relax = (v, target, rate, dt) => v + (target - v) * (1 - Math.exp(-rate * dt));

function createHamsterWheelState() {
  return { phase: 'run', phaseAge: 0, angle: 0, speed: BASE, runPhase: 0, orbitAngle: 0, boostGlow: 0 };
}

function resetHamsterWheelState(s) {
  s.phase = 'run';
  s.phaseAge = 0;
  s.speed = BASE;
  s.orbitAngle = 0;
  s.boostGlow = 0;
  return s;
}

function createHamsterWheelPose() {
  return {
    phase: 'run', orbitAngle: 0, curlAmt: 0, tumblePitch: 0, tumbleRoll: 0, centerRadius: HAMSTER_WHEEL_GEOM.STAND_CENTER_R, bodyScale: 1,
    sprintT: 0, fwdLean: 0.1, runHop: 0, torsoTwistYaw: 0, landingImpact: false, dizzyAmt: 0, panicAmt: 0, headShakeRoll: 0, earTuck: 0,
    cheekPuff: 0, recoverU: 0,
  };
}

const BOOST_IGNORED = Object.freeze({ accepted: false, kind: 'ignored' });
const BOOST_FLIP = Object.freeze({ accepted: true, kind: 'flip' });
const BOOST_PLAIN = Object.freeze({ accepted: true, kind: 'boost' });

// A tap on the wheel: faster (at most 14.5 rad/s) and glowing; at 11.8 or more, with motion allowed, it trips.
function boostHamsterWheel(s, { reduceMotion = false } = {}) {
  if (s.phase !== 'run') return BOOST_IGNORED;
  s.speed = Math.min(H.WHEEL_MAX_SPEED, s.speed + H.WHEEL_BOOST_IMPULSE);
  s.boostGlow = 1;
  if (!reduceMotion && s.speed >= H.WHEEL_FLIP_THRESHOLD) {
    s.phase = 'trip';
    s.phaseAge = 0;
    s.orbitAngle = 0;
    return BOOST_FLIP;
  }
  return BOOST_PLAIN;
}

function stillPose(p, phase) {
  p.phase = phase;
  p.orbitAngle = 0;
  p.curlAmt = 0;
  p.tumblePitch = 0;
  p.tumbleRoll = 0;
  p.centerRadius = HAMSTER_WHEEL_GEOM.STAND_CENTER_R;
  p.bodyScale = 1;
  p.sprintT = 0;
  p.fwdLean = 0.1;
  p.runHop = 0;
  p.torsoTwistYaw = 0;
  p.landingImpact = false;
  p.dizzyAmt = 0;
  p.panicAmt = 0;
  p.headShakeRoll = 0;
  p.earTuck = 0;
  p.cheekPuff = 0;
  p.recoverU = 0;
  return p;
}

// Advances the wheel by dt seconds (clamped 0..0.05) and fills `p`.
function stepHamsterWheelState(s, dt, { inWheel = true, reduceMotion = false } = {}, p = createHamsterWheelPose()) {
  const h = clamp(Number.isFinite(dt) ? dt : 0, 0, 0.05);
  s.boostGlow = Math.max(0, s.boostGlow - 2.2 * h);
  if (!inWheel || reduceMotion) {
    if (s.phase !== 'run') resetHamsterWheelState(s);
    return stillPose(p, s.phase);
  }
  let landing = false;
  if (s.phase === 'run') {
    s.speed = relax(s.speed, BASE, H.WHEEL_DECAY_RATE, h);
    const step = s.speed * h;
    s.angle += step;
    s.runPhase += 2.15 * step;
  } else if (s.phase === 'trip') {
    s.phaseAge += h;
    s.speed = relax(s.speed, TRIP_TARGET_SPEED, 1.2, h);
    const step = s.speed * h;
    s.angle += step;
    s.orbitAngle += step * lerp(0.28, 0.88, clamp01(s.phaseAge / TRIP_S));
    s.runPhase += 1.6 * step;
    if (s.phaseAge >= TRIP_S) {
      s.phase = 'spin';
      s.phaseAge = 0;
    }
  } else if (s.phase === 'spin') {
    s.phaseAge += h;
    s.speed = relax(s.speed, H.WHEEL_SPIN_TARGET_SPEED, 0.7, h);
    const step = s.speed * h;
    s.angle += step;
    s.orbitAngle += step;
    if (s.orbitAngle >= TAU) {
      s.phase = 'recover';
      s.phaseAge = 0;
      s.orbitAngle = 0;
      s.speed = Math.min(s.speed, 4.8);
      landing = true;
    }
  } else {
    s.phaseAge += h;
    s.speed = relax(s.speed, BASE, 2.6, h);
    const step = s.speed * h;
    s.angle += step;
    const u = clamp01(s.phaseAge / RECOVER_S);
    s.runPhase += step * (0.35 + 1.8 * smoothstep(0.35, 1, u));
    if (s.phaseAge >= RECOVER_S) {
      s.phase = 'run';
      s.phaseAge = 0;
    }
  }
  fillWheelPose(s, p);
  p.landingImpact = landing;
  return p;
}

function fillWheelPose(s, p) {
  const sp = clamp01((s.speed - BASE) / (H.WHEEL_FLIP_THRESHOLD - BASE));
  const gait = s.runPhase;
  stillPose(p, s.phase);
  p.orbitAngle = s.orbitAngle;
  p.sprintT = sp;
  if (s.phase === 'run') {
    p.fwdLean = 0.1 + 0.14 * sp;
    p.runHop = Math.abs(Math.sin(gait)) * (0.065 + 0.03 * sp);
    p.torsoTwistYaw = -Math.sin(gait) * (0.075 + 0.045 * sp);
    p.earTuck = 0.22 * sp;
    p.cheekPuff = 0.05 * sp;
  } else if (s.phase === 'trip') {
    const r = clamp01(s.phaseAge / TRIP_S);
    const curl = smoothstep(0.24, 1, r);
    p.curlAmt = curl;
    p.tumblePitch = r < 0.32 ? 0.34 * Math.sin((r / 0.32) * (Math.PI / 2)) : lerp(0.34, -1.32, smoothstep(0.32, 1, r));
    p.tumbleRoll = 0.14 * curl;
    p.centerRadius = lerp(HAMSTER_WHEEL_GEOM.STAND_CENTER_R, HAMSTER_WHEEL_GEOM.CURL_CENTER_R, curl);
    p.fwdLean = lerp(0.24, 0.04, r);
    p.panicAmt = smoothstep(0, 0.35, r);
    p.earTuck = 0.22 + 0.2 * p.panicAmt;
    p.cheekPuff = 0.06 + 0.12 * p.panicAmt;
  } else if (s.phase === 'spin') {
    const k = smoothstep(5.55, TAU, s.orbitAngle);
    p.curlAmt = lerp(1, 0.32, k);
    p.tumblePitch = lerp(-1.32, -0.38, k);
    p.tumbleRoll = lerp(0.14, 0.04, k);
    p.centerRadius = lerp(0.62, 0.52, k);
    p.fwdLean = lerp(0.04, 0.08, k);
    p.panicAmt = lerp(1, 0.85, k);
    p.earTuck = lerp(0.42, 0.28, k);
    p.cheekPuff = lerp(0.18, 0.12, k);
  } else {
    const u = clamp01(s.phaseAge / RECOVER_S);
    const a = smoothstep(0, 0.28, u);
    const b = smoothstep(0.45, 1, u);
    p.recoverU = u;
    p.curlAmt = lerp(0.32, 0, a);
    p.tumblePitch = lerp(-0.38, 0, a);
    p.centerRadius = lerp(0.52, HAMSTER_WHEEL_GEOM.STAND_CENTER_R, a);
    p.fwdLean = lerp(0.08, 0.1 + 0.1 * sp, b);
    p.runHop = Math.abs(Math.sin(gait)) * 0.055 * b;
    p.dizzyAmt = smoothstep(0, 0.14, u) * (1 - smoothstep(0.72, 1, u));
    p.panicAmt = 1 - smoothstep(0, 0.22, u);
    p.headShakeRoll = 0.24 * Math.sin(5 * Math.PI * u) * (1 - u) * smoothstep(0.05, 0.2, u);
    p.earTuck = 0.28 * (1 - a);
    p.cheekPuff = 0.12 * (1 - a);
  }
  p.bodyScale = lerp(1, HAMSTER_WHEEL_GEOM.CURL_BODY_SCALE, p.curlAmt);
}

// The forepaw's goal inside the wheel (side -1 left, 1 right; time in ms): running strides, flailing while
// tumbling, settling while recovering.
function computeHamsterWheelFrontPaw(pose, gait, side, fwdLean, time, reduceMotion, out = { x: 0, y: 0, z: 0, palmUp: 0, swingPitch: 0 }) {
  const g = side < 0 ? -1 : 1;
  const s = pose.sprintT;
  const M = reduceMotion ? 0 : Math.sin(gait + (g < 0 ? Math.PI : 0));
  const c = 1 + 0.22 * s;
  let x = g * (0.8 - 0.18 * M + 0.06 * Math.max(0, -M));
  let y = 0.84 + 0.105 * c * M + 0.035 * Math.max(0, M);
  const z = 0.62 + 0.21 * c * M + fwdLean * y;
  let palmUp = 0.14 + 0.14 * Math.max(0, M);
  let swingPitch = -0.3 * M;
  if (pose.phase === 'trip' || pose.phase === 'spin') {
    const k = pose.panicAmt;
    const ph = reduceMotion ? 0 : time * 0.048 + (g > 0 ? Math.PI : 0);
    x = lerp(x, g * (0.72 + 0.08 * Math.cos(ph)), k);
    y = lerp(y, 0.92 + 0.14 * Math.sin(ph), k);
    palmUp = lerp(palmUp, 0.72, k);
  } else if (pose.phase === 'recover') {
    const w = 1 - smoothstep(0.45, 1, pose.recoverU);
    const tremble = reduceMotion ? 0 : 0.012 * Math.sin(pose.recoverU * 5 * TAU);
    x = lerp(x, 0.62 * g, w);
    y = lerp(y, 1.04 + tremble, w);
    palmUp = lerp(palmUp, 0.5, w);
    swingPitch = lerp(swingPitch, -0.18, w);
  }
  out.x = x;
  out.y = y;
  out.z = z;
  out.palmUp = palmUp;
  out.swingPitch = swingPitch;
  return out;
}

// The hind foot's offsets inside the wheel (index 0 or 1; time in ms); all 0 under reduced motion.
function computeHamsterWheelHindFoot(pose, gait, index, time, reduceMotion, out = { liftY: 0, stepZ: 0, pitchX: 0 }) {
  if (reduceMotion) {
    out.liftY = 0;
    out.stepZ = 0;
    out.pitchX = 0;
    return out;
  }
  const s = pose.sprintT;
  const ph = gait + index * Math.PI;
  let stepZ = (0.2 + 0.06 * s) * Math.sin(ph);
  let liftY = Math.max(0, Math.cos(ph)) * (0.12 + 0.05 * s);
  let pitchX = -Math.sin(ph) * (0.46 + 0.16 * s);
  if (pose.phase === 'trip' || pose.phase === 'spin') {
    const k = pose.panicAmt;
    const q = time * 0.052 + index * Math.PI;
    liftY = lerp(liftY, 0.12 + 0.14 * Math.max(0, Math.sin(q)), k);
    stepZ = lerp(stepZ, 0.16 + 0.18 * Math.sin(q), k);
    pitchX = lerp(pitchX, 0.55 * Math.sin(q), k);
  } else if (pose.phase === 'recover') {
    const w = smoothstep(0.35, 1, pose.recoverU);
    liftY *= w;
    stepZ *= w;
    pitchX *= w;
  }
  out.liftY = liftY;
  out.stepZ = stepZ;
  out.pitchX = pitchX;
  return out;
}

// (height, half-width, front z, back z); repeated values hold a band.
const HAMSTER_BODY_PROFILE = Object.freeze([
  [0, 0.88, 0.48, -0.92], [0.1, 0.96, 0.54, -1.0], [0.36, 1.06, 0.62, -1.08], [0.72, 1.05, 0.66, -1.06], [1.06, 0.96, 0.63, -0.94],
  [1.08, 0.96, 0.63, -0.94], [1.38, 0.84, 0.56, -0.78], [1.42, 0.84, 0.56, -0.78], [1.66, 0.72, 0.48, -0.6], [1.68, 0.72, 0.48, -0.6],
  [1.9, 0.56, 0.38, -0.46],
].map(Object.freeze));
const HAMSTER_BODY_HEIGHT = 1.9;

// The torso's ellipse at height h (with a forward shear per unit height): halfWidth, halfDepth, midZ,
// frontZ, backZ; the foot rounded over its lowest 0.13, the top narrowed and moved 0.08 forward.
function sampleHamsterTorsoCrossSection(h, shear = 0, out = { halfWidth: 0, halfDepth: 0, midZ: 0, frontZ: 0, backZ: 0 }) {
  const y = clamp(h, 0, HAMSTER_BODY_HEIGHT);
  const P = HAMSTER_BODY_PROFILE;
  let i = 1;
  while (i < P.length - 1 && y > P[i][0]) i += 1;
  const a = P[i - 1];
  const b = P[i];
  const u = hermite01((y - a[0]) / (b[0] - a[0] || 1));
  let hw = lerp(a[1], b[1], u);
  let front = lerp(a[2], b[2], u);
  let back = lerp(a[3], b[3], u);
  if (y < 0.13) {
    const q = 1 - y / 0.13;
    const round = Math.sqrt(Math.max(0, 1 - q * q));
    const mid = (front + back) / 2;
    hw *= round;
    front = mid + (front - mid) * round;
    back = mid + (back - mid) * round;
  }
  const top = smoothstep(1.64, 1.9, y);
  const narrow = 1 - 0.66 * top;
  const mid = (front + back) / 2 + 0.08 * top + shear * y;
  const half = ((front - back) / 2) * narrow;
  out.halfWidth = hw * narrow;
  out.halfDepth = half;
  out.midZ = mid;
  out.frontZ = mid + half;
  out.backZ = mid - half;
  return out;
}

export {
  HAMSTER_WHEEL_GEOM, HAMSTER_WHEEL_PHASES, HAMSTER_BODY_PROFILE, HAMSTER_BODY_HEIGHT, createHamsterWheelState, resetHamsterWheelState,
  createHamsterWheelPose, boostHamsterWheel, stepHamsterWheelState, computeHamsterWheelFrontPaw, computeHamsterWheelHindFoot,
  sampleHamsterTorsoCrossSection,
};
