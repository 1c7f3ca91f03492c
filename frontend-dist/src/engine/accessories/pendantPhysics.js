// Springs of hanging and flapping things: the neck pendant (metal, badge and camera presets), the bell
// pendulum and the wing flap.
import { stepDt, thumpEdge } from './rigidFrame.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const given = (v) => typeof v === 'number' && Number.isFinite(v);

const PENDANT_PRESETS = Object.freeze({
  metal: Object.freeze({ kZ: 96, cZ: 4.6, kX: 84, cX: 5.8, kickZ: 4.2, kickX: 2.1, maxZ: 0.72, maxX: 0.46 }),
  badge: Object.freeze({ kZ: 62, cZ: 5, kX: 58, cX: 6.2, kickZ: 3.1, kickX: 1.55, maxZ: 0.56, maxX: 0.36 }),
  camera: Object.freeze({ kZ: 42, cZ: 5.6, kX: 46, cX: 6.8, kickZ: 2.1, kickX: 1.05, maxZ: 0.42, maxX: 0.28 }),
});

function createNeckPendantState() {
  return { rotZ: 0, vz: 0, rotX: 0, vx: 0, rotY: 0, vy: 0, prevHeadTurn: 0, prevBodyRoll: 0, prevBodyBounce: 0, prevThump: 0, flipSign: 1, primed: false };
}

function resolvePendantOptions(presetOrOptions) {
  if (typeof presetOrOptions === 'string') return { preset: presetOrOptions };
  return presetOrOptions && typeof presetOrOptions === 'object' ? presetOrOptions : {};
}

function presetOf(name) {
  return Object.prototype.hasOwnProperty.call(PENDANT_PRESETS, name) ? PENDANT_PRESETS[name] : PENDANT_PRESETS.badge;
}

// A damped spring pendulum hanging from the chest: rotZ swings sideways, rotX forward (negative) and back into
// the chest (positive, limited by maxInwardRotX), rotY twists with the head.
function stepNeckPendantPhysics(state, now, ctx, presetOrOptions = 'badge') {
  const o = resolvePendantOptions(presetOrOptions);
  const P = presetOf(o.preset || 'badge');
  const c = ctx || {};
  const gain = given(o.gain) ? o.gain : 1;
  const maxZ = P.maxZ;
  const maxInward = given(o.maxInwardRotX) ? o.maxInwardRotX : P.maxX;
  const minOutward = given(o.minOutwardRotX) ? o.minOutwardRotX : -P.maxX;
  const gravZ = given(o.worldGravRollZ) ? clamp(o.worldGravRollZ, -maxZ, maxZ) : clamp(-num(c.bodyRoll) + 0.9 * Math.atan(num(c.upperShearX)), -maxZ, maxZ);
  const gravX = given(o.worldGravPitchX) ? o.worldGravPitchX : -0.6 * num(c.bodyPitch);
  if (c.reduceMotion) {
    state.rotZ = gravZ;
    state.rotX = clamp(gravX, minOutward, maxInward);
    state.rotY = 0;
    state.vz = 0;
    state.vx = 0;
    state.vy = 0;
    return state;
  }
  const dt = stepDt(c);
  const sleep = clamp(num(c.sleepBlend), 0, 1);
  const M = 1 - 0.8 * sleep;
  const thump = num(c.thump);
  if (thumpEdge(state, thump, num(c.thumpSide))) {
    state.vz -= state.flipSign * P.kickZ * gain * thump * M;
    state.vx -= P.kickX * gain * thump * M;
  }
  const turn = num(c.headTurn);
  const roll = num(c.bodyRoll);
  const bounce = num(c.bodyBounce);
  if (!state.primed) {
    state.prevHeadTurn = turn;
    state.prevBodyRoll = roll;
    state.prevBodyBounce = bounce;
    state.primed = true;
  }
  const turnRate = clamp((turn - state.prevHeadTurn) / Math.max(0.008, dt), -4.5, 4.5);
  const rollRate = clamp((roll - state.prevBodyRoll) / Math.max(0.008, dt), -4.5, 4.5);
  const rise = bounce - state.prevBodyBounce;
  if (rise > 0.025) state.vx -= 0.9 * clamp(rise, 0, 1.5) * P.kickX * gain * M;
  state.prevHeadTurn = turn;
  state.prevBodyRoll = roll;
  state.prevBodyBounce = bounce;
  const t = num(now) / 1000;
  const excite = 1 + 0.4 * num(c.excitedBlend) + 0.25 * num(c.windPower);
  const idleZ = 0.022 * Math.sin(2.2 * t) * excite * M;
  const idleX = 0.012 * Math.cos(1.7 * t + 0.6) * excite * M;
  const groove = num(c.musicGroove);
  const grooveZ = 0.12 * groove * Math.sin(num(c.musicPhase)) * gain * M;
  const drag = -0.06 * num(c.dragVx) * num(c.dragBlend) * gain;
  const dragX = -0.05 * Math.abs(num(c.dragVy)) * num(c.dragBlend) * gain;
  const breath = -0.02 * num(c.breath) * M;
  const inertiaZ = (-0.07 * turnRate - 0.08 * rollRate) * gain * M;
  const zT = clamp(gravZ + idleZ + grooveZ + drag + inertiaZ, -maxZ, maxZ);
  const xT = clamp(gravX + idleX + breath + dragX - 0.04 * groove * M, minOutward, maxInward);
  const yT = clamp(-0.18 * turn * gain, -0.3, 0.3);
  state.vz += ((zT - state.rotZ) * P.kZ - state.vz * P.cZ) * dt;
  state.rotZ = clamp(state.rotZ + state.vz * dt, -1.1 * maxZ, 1.1 * maxZ);
  state.vx += ((xT - state.rotX) * P.kX - state.vx * P.cX) * dt;
  state.rotX = clamp(state.rotX + state.vx * dt, minOutward * 1.1, maxInward);
  if (state.rotX >= maxInward && state.vx > 0) state.vx = 0;
  state.vy += ((yT - state.rotY) * P.kZ * 0.6 - state.vy * P.cZ) * dt;
  state.rotY = clamp(state.rotY + state.vy * dt, -0.4, 0.4);
  return state;
}

function createBellPendulumState() {
  return createNeckPendantState();
}

// The neck pendant with the metal preset (bells on collars and scarves).
function stepBellPendulumPhysics(state, now, ctx, { gain = 1, worldGravRollZ, worldGravPitchX, maxInwardRotX, minOutwardRotX } = {}) {
  const o = _bellOpts;
  o.preset = 'metal';
  o.gain = gain;
  o.worldGravRollZ = worldGravRollZ;
  o.worldGravPitchX = worldGravPitchX;
  o.maxInwardRotX = maxInwardRotX;
  o.minOutwardRotX = minOutwardRotX;
  return stepNeckPendantPhysics(state, now, ctx, o);
}
const _bellOpts = { preset: 'metal', gain: 1, worldGravRollZ: undefined, worldGravPitchX: undefined, maxInwardRotX: undefined, minOutwardRotX: undefined };

function createWingFlapState() {
  return { phase: 0, freq: 2.8, amp: 0.12, flapY: 0, liftZ: 0, pitchX: 0, tuckBlend: 0, energy: 0, prevThump: 0, flipSign: 1 };
}

// Flapping whose energy rises with excitement, drag, music, bounce and thumps and falls in sleep, when the
// wings also tuck back; with reduced motion the wings hold still in their (tucked) pose.
function stepWingFlapPhysics(state, now, ctx, {
  baseFreq = 2.8, activeFreq = 6.2, dragFreq = 8.4, baseAmp = 0.12, maxAmp = 0.36, sleepTuckY = 0.24, liftZGain = 0.12, pitchGain = 0.08,
} = {}) {
  const c = ctx || {};
  const dt = stepDt(c);
  const sleep = clamp(num(c.sleepBlend), 0, 1);
  state.tuckBlend += (sleep - state.tuckBlend) * (1 - Math.exp(-6 * dt));
  if (c.reduceMotion) {
    state.tuckBlend = sleep;
    state.energy = 0;
    state.amp = 0;
    state.flapY = 0;
    state.liftZ = 0;
    state.pitchX = 0;
    return state;
  }
  const drag = clamp(num(c.dragBlend), 0, 1);
  const thump = num(c.thump);
  if (thumpEdge(state, thump, num(c.thumpSide))) state.energy = Math.min(1.2, state.energy + 0.35 * thump);
  const target = clamp(0.55 * num(c.excitedBlend) + 0.7 * drag + 0.45 * num(c.musicGroove) + 0.4 * Math.abs(num(c.bodyBounce)) + 0.25 * num(c.windPower), 0, 1) * (1 - sleep);
  state.energy += (target - state.energy) * (1 - Math.exp(-(target > state.energy ? 5 : 2.2) * dt));
  const e = clamp(state.energy, 0, 1);
  const freq = baseFreq + (activeFreq - baseFreq) * e + (dragFreq - activeFreq) * Math.max(0, drag - 0.5) * 2 * e;
  state.freq += (freq - state.freq) * (1 - Math.exp(-4 * dt));
  const amp = (baseAmp + (maxAmp - baseAmp) * e) * (1 - 0.84 * state.tuckBlend);
  state.amp += (amp - state.amp) * (1 - Math.exp(-5 * dt));
  state.phase = (state.phase + Math.PI * 2 * state.freq * dt) % (Math.PI * 2 * 1000);
  state.flapY = clamp(state.amp * Math.sin(state.phase), -0.58, 0.58);
  state.liftZ = clamp(liftZGain * (e * 0.8 + 0.5 * drag) * (0.6 + 0.4 * Math.sin(state.phase + 0.8)) - 0.12 * state.tuckBlend, -0.25, 0.32);
  state.pitchX = clamp(pitchGain * (Math.sin(state.phase - 0.6) * e - 0.8 * num(c.bodyPitch)) + sleepTuckY * 0.2 * state.tuckBlend, -0.22, 0.22);
  return state;
}

export {
  PENDANT_PRESETS, createNeckPendantState, stepNeckPendantPhysics, createBellPendulumState, stepBellPendulumPhysics,
  createWingFlapState, stepWingFlapPhysics,
};
