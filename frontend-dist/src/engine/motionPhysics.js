// Ear and tail lag after head turns, nods, thumps and bounces, through second-order springs.

const SECONDARY_MOTION_PROFILES = Object.freeze({
  cat: { earL: [4.5, 0.44], earR: [4.1, 0.48], tail: [1.7, 0.48], earTurnGain: 0.14, earNodGain: 0.11, earThumpKick: 0.72, earBounceKick: 0.55, earMax: 0.24, tailTurnGain: -0.17, tailSwayGain: -0.24, tailMax: 0.26 },
  corgi: { earL: [3.9, 0.38], earR: [3.6, 0.42], tail: [2.0, 0.5], earTurnGain: 0.17, earNodGain: 0.13, earThumpKick: 0.8, earBounceKick: 0.65, earMax: 0.24, tailTurnGain: 0, tailSwayGain: 0, tailMax: 0 },
  hamster: { earL: [5.2, 0.44], earR: [4.8, 0.48], tail: [2.4, 0.54], earTurnGain: 0.11, earNodGain: 0.09, earThumpKick: 0.52, earBounceKick: 0.42, earMax: 0.16, tailTurnGain: 0, tailSwayGain: 0, tailMax: 0 },
  capybara: { earL: [3.2, 0.58], earR: [3.0, 0.62], tail: [1.6, 0.65], earTurnGain: 0.08, earNodGain: 0.06, earThumpKick: 0.28, earBounceKick: 0.24, earMax: 0.11, tailTurnGain: 0, tailSwayGain: 0, tailMax: 0 },
  chinchilla: { earL: [4.2, 0.36], earR: [3.85, 0.4], tail: [2.0, 0.4], earTurnGain: 0.15, earNodGain: 0.12, earThumpKick: 0.66, earBounceKick: 0.68, earMax: 0.24, tailTurnGain: -0.14, tailSwayGain: -0.18, tailMax: 0.22 },
  sheep: { earL: [3.4, 0.38], earR: [3.15, 0.42], tail: [2.6, 0.42], earTurnGain: 0.14, earNodGain: 0.11, earThumpKick: 0.6, earBounceKick: 0.64, earMax: 0.22, tailTurnGain: -0.12, tailSwayGain: -0.15, tailMax: 0.18 },
});

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
// A finite number or 0, by arithmetic (a call of Number.isFinite is not inlined everywhere: it boxes its number).
const fin = (v) => (typeof v === 'number' && v - v === 0 ? v : 0);

function createSpring(value = 0) {
  return { y: value, yd: 0, xp: value };
}

function resetSpring(spring, value = 0) {
  spring.y = value;
  spring.yd = 0;
  spring.xp = value;
  return spring;
}

// Semi-implicit second-order follower (frequency f in Hz, damping zeta, response r).
// One step of a second-order spring toward q[0] over q[1] seconds, held within ±q[2] when q[2] > 0: numbers
// through an array, the result in spring.y (numbers as arguments or results of a call are boxed).
function springCore(spring, q, { f: freq = 2, zeta: damping = 0.5, r = 0 }) {
  const input = q[0];
  const limit = q[2];
  const h = clamp(fin(q[1]) || 0.016, 0.0005, 0.05);
  const f = Math.max(0.2, fin(freq));
  const zeta = Math.max(0.12, fin(damping));
  const k1 = zeta / (Math.PI * f);
  const k2 = 1 / ((2 * Math.PI * f) ** 2);
  const k3 = (r * zeta) / (2 * Math.PI * f);
  const xd = (input - spring.xp) / h;
  spring.xp = input;
  const k2s = Math.max(k2, (h * h) / 2 + (h * k1) / 2, h * k1);
  spring.y += h * spring.yd;
  spring.yd += (h * (input + k3 * xd - spring.y - k1 * spring.yd)) / k2s;
  if (limit > 0) {
    if (spring.y > limit) {
      spring.y = limit;
      if (spring.yd > 0) spring.yd = 0;
    } else if (spring.y < -limit) {
      spring.y = -limit;
      if (spring.yd < 0) spring.yd = 0;
    }
  }
}

const SPRING_IN = new Float64Array(3);

function stepSpring(spring, input, dt, opts = {}, limit) {
  SPRING_IN[0] = input;
  SPRING_IN[1] = dt;
  SPRING_IN[2] = limit === undefined ? 0 : limit;
  springCore(spring, SPRING_IN, opts);
  return spring.y;
}

function createSecondaryMotionRig(species = 'cat') {
  const id = String(species || 'cat').toLowerCase();
  const profile = SECONDARY_MOTION_PROFILES[id] || SECONDARY_MOTION_PROFILES.cat;
  return {
    species: id, profile, hasTail: profile.tailMax > 0,
    earL: createSpring(), earR: createSpring(), tail: createSpring(),
    prev: null, prevTurn: 0, prevNod: 0, prevSway: 0, prevThump: 0, prevBounce: 0,
    out: { earLagL: 0, earLagR: 0, tailLag: 0, isActive: false },
  };
}

const _earOpts = { f: 0, zeta: 0, r: 0 };

function stepSecondaryMotion(rig, { turn = 0, nod = 0, sx = 0, thump = 0, bounce = 0, earMask = 1, tailMask, dt = 0.016, reduceMotion = false } = {}) {
  const P = rig.profile;
  const out = rig.out;
  const h = clamp(fin(dt) || 0.016, 0.001, 0.05);
  const tm = clamp(tailMask === undefined ? (rig.hasTail ? 1 : 0) : fin(tailMask), 0, 1);
  const em = clamp(fin(earMask), 0, 1);
  if (!rig.prev) {
    rig.prev = true;
    rig.prevTurn = turn;
    rig.prevNod = nod;
    rig.prevSway = sx;
    rig.prevThump = thump;
    rig.prevBounce = bounce;
    out.earLagL = 0;
    out.earLagR = 0;
    out.tailLag = 0;
    out.isActive = false;
    return out;
  }
  const turnRate = clamp((turn - rig.prevTurn) / h, -3.5, 3.5);
  const nodRate = clamp((nod - rig.prevNod) / h, -3.5, 3.5);
  const swayRate = clamp((sx - rig.prevSway) / h, -2.5, 2.5);
  const thumpRise = Math.max(0, thump - rig.prevThump);
  const bounceDelta = bounce - rig.prevBounce;
  rig.prevTurn = turn;
  rig.prevNod = nod;
  rig.prevSway = sx;
  rig.prevThump = thump;
  rig.prevBounce = bounce;
  if (reduceMotion) {
    resetSpring(rig.earL);
    resetSpring(rig.earR);
    resetSpring(rig.tail);
    out.earLagL = 0;
    out.earLagR = 0;
    out.tailLag = 0;
    out.isActive = false;
    return out;
  }
  if (em > 0) {
    if (thumpRise > 0.02) {
      const kick = clamp(thumpRise * P.earThumpKick, 0, 0.55);
      rig.earL.yd += kick;
      rig.earR.yd += 0.84 * kick;
    }
    if (Math.abs(bounceDelta) > 0.008) {
      const kick = clamp(-bounceDelta * P.earBounceKick, -0.5, 0.5);
      rig.earL.yd += kick;
      rig.earR.yd += 0.88 * kick;
    }
  }
  const nodPart = clamp(-nodRate * P.earNodGain, -0.18, 0.18);
  const turnPart = clamp(turnRate * P.earTurnGain, -0.16, 0.16);
  const q = SPRING_IN;
  q[1] = h;
  _earOpts.f = P.earL[0];
  _earOpts.zeta = P.earL[1];
  q[0] = nodPart + turnPart;
  q[2] = P.earMax;
  springCore(rig.earL, q, _earOpts);
  out.earLagL = rig.earL.y * em;
  _earOpts.f = P.earR[0];
  _earOpts.zeta = P.earR[1];
  q[0] = nodPart - 0.85 * turnPart;
  springCore(rig.earR, q, _earOpts);
  out.earLagR = rig.earR.y * em;
  if (rig.hasTail) {
    _earOpts.f = P.tail[0];
    _earOpts.zeta = P.tail[1];
    q[0] = clamp(turnRate * P.tailTurnGain + swayRate * P.tailSwayGain, -P.tailMax, P.tailMax);
    q[2] = P.tailMax;
    springCore(rig.tail, q, _earOpts);
    out.tailLag = rig.tail.y * tm;
  } else {
    out.tailLag = 0;
  }
  const energy = Math.abs(rig.earL.yd) + Math.abs(rig.earR.yd) + Math.abs(rig.tail.yd)
    + Math.abs(rig.earL.y) + Math.abs(rig.earR.y) + Math.abs(rig.tail.y);
  out.isActive = energy > 0.018;
  return out;
}

// Three small nods as the pet dozes off.
function computeSleepAnticipationNod(p, reduceMotion = false) {
  if (reduceMotion || !(p > 0.05 && p < 0.56)) return 0;
  const u = (p - 0.05) / 0.51;
  return Math.max(0, Math.sin(3 * Math.PI * u)) * Math.sin(Math.PI * u) * 0.095;
}

export {
  SECONDARY_MOTION_PROFILES, createSpring, resetSpring, stepSpring, createSecondaryMotionRig, stepSecondaryMotion,
  computeSleepAnticipationNod,
};
