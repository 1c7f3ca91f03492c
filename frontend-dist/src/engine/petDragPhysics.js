// A dragged pet hangs from the cursor and swings like a pendulum, with lagging spine and limbs, a stretch,
// a landing bounce and a shake intensity.

const CAT_DRAG_PROFILE = Object.freeze({
  pivotY: 2.02, omega: 6.2, zeta: 0.28, velGain: 0.165, accelGain: 0.048, maxGoal: 0.44, maxSwing: 0.56,
  rotZScale: 0.66, yawScale: 0.24, pitchScale: 0.046, pitchMax: 0.16, headCounterRoll: 0.68, idleAmp: 0.048,
  idleFreq1: 1.85, idleFreq2: 3.05, pickupKick: 1.05, spineOmega: 8.6, spineZeta: 0.38, spineGain: 0.24,
  spineVelGain: 0.032, spineMax: 0.13, limbOmega: 5.4, limbZeta: 0.3, limbGain: 1.22, limbVelGain: 0.09, limbMax: 0.76,
  stretchVelGain: 0.068, stretchAccGain: 0.014, stretchMin: -0.11, stretchMax: 0.21, bounceK: 165, bounceC: 9.4,
  bounceMax: 0.3, landingVel: -4.4, shakeVelLo: 1.15, shakeVelHi: 3.1, shakeSwingLo: 0.22, shakeSwingHi: 0.44,
  hasSpin: false,
});

// The fixed values of each species; every other field is derived from the cat's below.
const SPECIES_DRAG_BASE = {
  frog: { pivotY: 1.87, omega: 6.8, zeta: 0.27, maxSwing: 0.52, pickupKick: 1.15, bounceK: 170, landingVel: -4.8 },
  corgi: { pivotY: 1.76, omega: 6.6, zeta: 0.3, maxSwing: 0.46, pickupKick: 0.95, bounceK: 162, landingVel: -4.2 },
  capybara: { pivotY: 1.74, omega: 5.4, zeta: 0.35, maxSwing: 0.4, pickupKick: 0.65, bounceK: 148, landingVel: -3.6, idleAmp: 0.026, limbMax: 0.52 },
  spider: {
    pivotY: 1.54, omega: 6.0, zeta: 0.24, maxSwing: 0.62, pickupKick: 1.25, bounceK: 165, landingVel: -4.5, headCounterRoll: 0,
    hasSpin: true, spinOmega: 5.2, spinZeta: 0.26, spinVelGain: 0.22, spinAccGain: 0.045, spinIdleAmp: 0.14, spinMax: 0.68,
  },
  hamster: { pivotY: 1.48, omega: 7.4, zeta: 0.27, maxSwing: 0.46, pickupKick: 1.15, bounceK: 175, landingVel: -4.6 },
  chinchilla: { pivotY: 1.56, omega: 6.6, zeta: 0.29, maxSwing: 0.46, pickupKick: 1.0, bounceK: 155, landingVel: -4.8 },
  sheep: { pivotY: 1.48, omega: 6.4, zeta: 0.3, maxSwing: 0.44, pickupKick: 0.95, bounceK: 152, landingVel: -4.8 },
};

const round3 = (v) => Math.round(v * 1000) / 1000;

// Derivation of the open fields, from the cat's profile with s = maxSwing / 0.56 (swing room), w = omega / 6.2
// (pendulum speed), z = zeta / 0.28 (damping) and p = pivotY / 2.02 (hang length):
// - gains that turn speed into a swing goal scale with s (velGain, maxGoal, limbGain, limbVelGain, spineGain);
// - the drive and the idle sway scale with s / w (a quicker pendulum needs less push for the same angle);
// - the idle, spine and limb frequencies scale with w, their dampings with z;
// - angle limits scale with s (spineMax, limbMax, pitchMax, shake swing thresholds);
// - the stretch follows the hang length p; the bounce damping keeps the cat's ratio to sqrt(bounceK);
// - the body rotation scales (rotZScale, yawScale, pitchScale) and the shake speeds stay the cat's.
function deriveDragProfile(base) {
  const c = CAT_DRAG_PROFILE;
  const s = base.maxSwing / c.maxSwing;
  const w = base.omega / c.omega;
  const z = base.zeta / c.zeta;
  const p = base.pivotY / c.pivotY;
  const derived = {
    ...c,
    velGain: round3(c.velGain * s), accelGain: round3(c.accelGain * s / w), maxGoal: round3(c.maxGoal * s),
    pitchMax: round3(c.pitchMax * s), idleAmp: round3(c.idleAmp * s / w), idleFreq1: round3(c.idleFreq1 * w),
    idleFreq2: round3(c.idleFreq2 * w), spineOmega: round3(c.spineOmega * w), spineZeta: round3(c.spineZeta * z),
    spineGain: round3(c.spineGain * s), spineVelGain: round3(c.spineVelGain * s), spineMax: round3(c.spineMax * s),
    limbOmega: round3(c.limbOmega * w), limbZeta: round3(c.limbZeta * z), limbGain: round3(c.limbGain * s),
    limbVelGain: round3(c.limbVelGain * s), limbMax: round3(c.limbMax * s),
    stretchVelGain: round3(c.stretchVelGain * p), stretchAccGain: round3(c.stretchAccGain * p),
    stretchMin: round3(c.stretchMin * p), stretchMax: round3(c.stretchMax * p),
    bounceC: round3(c.bounceC * Math.sqrt(base.bounceK / c.bounceK)), bounceMax: c.bounceMax,
    shakeSwingLo: round3(c.shakeSwingLo * s), shakeSwingHi: round3(c.shakeSwingHi * s),
  };
  return Object.freeze({ ...derived, ...base });
}

const PET_DRAG_PROFILES = Object.freeze({
  cat: CAT_DRAG_PROFILE,
  ...Object.fromEntries(Object.entries(SPECIES_DRAG_BASE).map(([id, base]) => [id, deriveDragProfile(base)])),
});

function getPetDragProfile(species) {
  return PET_DRAG_PROFILES[String(species || '').toLowerCase()] || CAT_DRAG_PROFILE;
}

function createPetDragPhysicsState() {
  return {
    wasDragging: false, pickupSign: 1, idlePhase: 0.7, prevVx: 0, prevVy: 0, accelX: 0, accelY: 0,
    spineLag: 0, spineLagVel: 0, limbLag: 0, limbLagVel: 0, stretchVel: 0, db: 0,
    rotZ: 0, rotY: 0, rotX: 0, headCounterRoll: 0, spineShearX: 0, spinePitchX: 0, limbSwing: 0, earLagZ: 0,
    tailLagZ: 0, flailEnergy: 0, active: false,
  };
}

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const approach = (v, target, rate, dt) => v + (target - v) * (1 - Math.exp(-rate * dt));
// Small enough to be inlined wherever it is called (a call out of line boxes its numbers).
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smoothstep = (a, b, x) => hermite01((x - a) / (b - a));
// A finite number or 0, by arithmetic (a call of Number.isFinite is not inlined everywhere: it boxes its number).
const fin = (v) => (typeof v === 'number' && v - v === 0 ? v : 0);

function notifyPetDragStateChange(renderer, state, dragging, profile = CAT_DRAG_PROFILE, reduceMotion = false) {
  state.wasDragging = !!dragging;
  if (reduceMotion) return;
  if (dragging) {
    state.pickupSign = -state.pickupSign;
    renderer.dragSwingVel = fin(renderer.dragSwingVel) + state.pickupSign * profile.pickupKick;
    state.stretchVel = Math.max(state.stretchVel, 1.4);
    renderer.dragBounceVel = Math.max(fin(renderer.dragBounceVel), 2.2);
  } else {
    renderer.dragBounce = Math.min(fin(renderer.dragBounce), -0.06);
    renderer.dragBounceVel = Math.min(fin(renderer.dragBounceVel), profile.landingVel - clamp(0.45 * Math.max(0, fin(renderer.dragVy)), 0, 1.8));
  }
}

// A damped spring step: reads value, vel, goal, omega, zeta, dt, velMax, valueMax and drive from SP[0..8] and
// writes the new value and velocity to SP[0] and SP[1] (numbers as arguments or results are boxed).
const SP = new Float64Array(9);

function springStep() {
  const value = SP[0];
  const vel = SP[1];
  const omega = SP[3];
  const dt = SP[5];
  const velMax = SP[6];
  const valueMax = SP[7];
  let v = vel + (omega * omega * (SP[2] - value) - 2 * SP[4] * omega * vel + SP[8]) * dt;
  v = clamp(v, -velMax, velMax);
  let x = value + v * dt;
  if (x > valueMax) {
    x = valueMax;
    if (v > 0) v = -0.25 * v;
  } else if (x < -valueMax) {
    x = -valueMax;
    if (v < 0) v = -0.25 * v;
  }
  SP[0] = x;
  SP[1] = v;
}

function zeroOutputs(r, s) {
  r.dragSwing = 0;
  r.dragSwingVel = 0;
  r.dragSpin = 0;
  r.dragSpinVel = 0;
  r.dragStretch = 0;
  r.dragBounce = 0;
  r.dragBounceVel = 0;
  r.dragShakeIntensity = 0;
  s.spineLag = 0;
  s.spineLagVel = 0;
  s.limbLag = 0;
  s.limbLagVel = 0;
  s.stretchVel = 0;
  s.rotZ = 0;
  s.rotY = 0;
  s.rotX = 0;
  s.headCounterRoll = 0;
  s.spineShearX = 0;
  s.spinePitchX = 0;
  s.limbSwing = 0;
  s.earLagZ = 0;
  s.tailLagZ = 0;
  s.flailEnergy = 0;
}

function stepPetDragPhysics(r, s, profile = CAT_DRAG_PROFILE, { dt = 0.016, now = 0, isDragging = false, reduceMotion = false, offsetToSwing = 0 } = {}) {
  const P = profile;
  const step = clamp(fin(dt) || 0.016, 0.001, 0.05);
  if (!!isDragging !== s.wasDragging) notifyPetDragStateChange(r, s, isDragging, P, reduceMotion);
  r.dragBlend = fin(r.dragBlend) + ((isDragging ? 1 : 0) - fin(r.dragBlend)) * (1 - Math.exp(-(isDragging ? 13.5 : 11.5) * step));
  if (!isDragging && r.dragBlend < 0.0005) r.dragBlend = 0;
  const tvx = isDragging ? clamp(fin(r.dragTargetVx), -12, 12) : 0;
  const tvy = isDragging ? clamp(fin(r.dragTargetVy), -12, 12) : 0;
  r.dragVx = approach(fin(r.dragVx), tvx, isDragging ? 14 : 10, step);
  r.dragVy = approach(fin(r.dragVy), tvy, isDragging ? 14 : 10, step);
  if (tvx === 0 && Math.abs(r.dragVx) < 0.004) r.dragVx = 0;
  if (tvy === 0 && Math.abs(r.dragVy) < 0.004) r.dragVy = 0;
  if (!isDragging) {
    const decay = Math.exp(-14 * step);
    r.dragOffsetX = fin(r.dragOffsetX) * decay;
    r.dragOffsetY = fin(r.dragOffsetY) * decay;
  }
  r.dragOffsetX = clamp(fin(r.dragOffsetX), -2, 2);
  r.dragOffsetY = clamp(fin(r.dragOffsetY), -2, 2);
  const span = Math.max(0.008, step);
  const ax = clamp((r.dragVx - s.prevVx) / span, -18, 18);
  const ay = clamp((r.dragVy - s.prevVy) / span, -18, 18);
  s.prevVx = r.dragVx;
  s.prevVy = r.dragVy;
  s.accelX = approach(s.accelX, ax, 18, step);
  s.accelY = approach(s.accelY, ay, 18, step);
  const db = smoothstep(0, 1, r.dragBlend);
  s.db = db;
  if (reduceMotion) {
    zeroOutputs(r, s);
    s.active = db > 0.003;
    return s;
  }
  const t = now / 1000;
  const idle = isDragging
    ? (1 - smoothstep(0.18, 0.95, Math.abs(r.dragVx))) * P.idleAmp
      * (0.68 * Math.sin(t * P.idleFreq1 + s.idlePhase) + 0.32 * Math.sin(t * P.idleFreq2 + 1.7 * s.idlePhase))
    : 0;
  // Pendulum
  const goal = isDragging ? clamp(-r.dragVx * P.velGain - offsetToSwing * r.dragOffsetX, -P.maxGoal, P.maxGoal) + idle : 0;
  const zeta = isDragging ? P.zeta : Math.min(0.62, 1.9 * P.zeta);
  const drive = isDragging ? -s.accelX * P.accelGain * P.omega : 0;
  SP[0] = fin(r.dragSwing); SP[1] = fin(r.dragSwingVel); SP[2] = goal; SP[3] = P.omega; SP[4] = zeta; SP[5] = step; SP[6] = 8.5; SP[7] = P.maxSwing; SP[8] = drive;
  springStep();
  r.dragSwing = SP[0];
  r.dragSwingVel = SP[1];
  if (!isDragging && Math.abs(r.dragSwing) < 0.0008 && Math.abs(r.dragSwingVel) < 0.005) {
    r.dragSwing = 0;
    r.dragSwingVel = 0;
  }
  if (P.hasSpin) {
    const spinGoal = isDragging
      ? clamp(-r.dragVx * P.spinVelGain - 0.06 * r.dragSwingVel, -0.85 * P.spinMax, 0.85 * P.spinMax) + P.spinIdleAmp * Math.sin(2.1 * t + 1.3 * s.idlePhase)
      : 0;
    SP[0] = fin(r.dragSpin); SP[1] = fin(r.dragSpinVel); SP[2] = spinGoal; SP[3] = P.spinOmega; SP[4] = isDragging ? P.spinZeta : 0.6;
    SP[5] = step; SP[6] = 7.5; SP[7] = P.spinMax; SP[8] = isDragging ? -s.accelX * P.spinAccGain * P.spinOmega : 0;
    springStep();
    r.dragSpin = SP[0];
    r.dragSpinVel = SP[1];
  }
  // Spine and limb lag
  const spineGoal = isDragging ? clamp(-r.dragSwing * P.spineGain - r.dragSwingVel * P.spineVelGain, -P.spineMax, P.spineMax) : 0;
  SP[0] = s.spineLag; SP[1] = s.spineLagVel; SP[2] = spineGoal; SP[3] = P.spineOmega; SP[4] = isDragging ? P.spineZeta : Math.min(0.68, 1.9 * P.zeta);
  SP[5] = step; SP[6] = 4.5; SP[7] = 1.15 * P.spineMax; SP[8] = 0;
  springStep();
  s.spineLag = SP[0];
  s.spineLagVel = SP[1];
  const limbGoal = clamp(r.dragSwing * P.limbGain + r.dragSwingVel * P.limbVelGain, -P.limbMax, P.limbMax);
  SP[0] = s.limbLag; SP[1] = s.limbLagVel; SP[2] = limbGoal; SP[3] = P.limbOmega; SP[4] = isDragging ? P.limbZeta : Math.min(0.68, 2 * P.zeta);
  SP[5] = step; SP[6] = 6.5; SP[7] = 1.15 * P.limbMax; SP[8] = 0;
  springStep();
  s.limbLag = SP[0];
  s.limbLagVel = SP[1];
  // Stretch
  const stretchGoal = isDragging ? clamp(r.dragVy * P.stretchVelGain - s.accelY * P.stretchAccGain, P.stretchMin, P.stretchMax) : 0;
  s.stretchVel = clamp(s.stretchVel + (78 * (stretchGoal - fin(r.dragStretch)) - 10.5 * s.stretchVel) * step, -4.5, 4.5);
  r.dragStretch = clamp(fin(r.dragStretch) + s.stretchVel * step, 1.15 * P.stretchMin, 1.15 * P.stretchMax);
  // Bounce
  r.dragBounceVel = clamp(fin(r.dragBounceVel) + (-P.bounceK * fin(r.dragBounce) - P.bounceC * fin(r.dragBounceVel)) * step, -12, 12);
  r.dragBounce = clamp(fin(r.dragBounce) + r.dragBounceVel * step, -P.bounceMax, P.bounceMax);
  // Shake
  const shakeGoal = isDragging
    ? Math.max(smoothstep(P.shakeVelLo, P.shakeVelHi, Math.abs(r.dragVx)), smoothstep(P.shakeSwingLo, P.shakeSwingHi, Math.abs(r.dragSwing) + 0.14 * Math.abs(r.dragSwingVel)))
    : 0;
  const shake = fin(r.dragShakeIntensity);
  r.dragShakeIntensity = approach(shake, shakeGoal, shakeGoal > shake ? 12 : 5.5, step);
  // Outputs
  s.rotZ = r.dragSwing * P.rotZScale * db;
  s.rotY = -r.dragSwing * P.yawScale * db;
  s.rotX = clamp(-r.dragVy * P.pitchScale + 0.005 * s.accelY, -P.pitchMax, P.pitchMax) * db;
  s.headCounterRoll = -s.rotZ * P.headCounterRoll;
  s.spineShearX = s.spineLag * db;
  s.spinePitchX = clamp(0.02 * r.dragVy - 0.04 * Math.abs(r.dragSwing), -0.09, 0.09) * db;
  s.limbSwing = s.limbLag * db;
  s.earLagZ = -0.42 * s.limbLag * db;
  s.tailLagZ = 1.08 * s.limbLag * db;
  s.flailEnergy = clamp(0.85 * r.dragShakeIntensity + 0.18 * Math.abs(r.dragSwingVel) * db, 0, 1);
  s.active = db > 0.003 || Math.abs(r.dragSwing) > 0.003 || Math.abs(r.dragSwingVel) > 0.008 || Math.abs(r.dragBounce) > 0.003
    || Math.abs(r.dragBounceVel) > 0.012 || Math.abs(s.limbLag) > 0.003 || Math.abs(s.limbLagVel) > 0.01
    || Math.abs(r.dragStretch) > 0.003 || Math.abs(s.spineLag) > 0.003 || r.dragShakeIntensity > 0.003;
  return s;
}

// The offset that keeps the grab point under the cursor while the body swings about it.
function computeTopPivotOffset(swing, pivot, x0 = 0, y0 = 0, out = { x: 0, y: 0 }) {
  out.x = x0 + Math.sin(swing) * pivot;
  out.y = y0 + (1 - Math.cos(swing)) * pivot;
  return out;
}

export {
  PET_DRAG_PROFILES, CAT_DRAG_PROFILE, deriveDragProfile, getPetDragProfile, createPetDragPhysicsState,
  notifyPetDragStateChange, stepPetDragPhysics, computeTopPivotOffset,
};
