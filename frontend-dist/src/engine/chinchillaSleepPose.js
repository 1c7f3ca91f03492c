// The chinchilla's sleep pose as pure functions of time (seconds) and the sleep blend: a breath that fills
// faster than it empties, a dream pulse every 6.8 s, and the curled body and head it all adds up to.
import { CHINCHILLA_TIMING } from './chinchillaConfig.js?v=1';

const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const smoothstep = (a, b, x) => {
  const u = clamp01((x - a) / (b - a));
  return u * u * (3 - 2 * u);
};

function computeChinchillaSleepBellyBreath(t, b, rate = CHINCHILLA_TIMING.SLEEP_BREATH_HZ, out = {}) {
  const r = 2 * Math.PI * rate * t;
  const inhale = clamp01(0.5 - 0.5 * Math.cos(r - 0.22 * Math.sin(r))) * b;
  out.inhale = inhale;
  out.bellyLift = 0.085 * inhale;
  out.bellyScaleX = 1 + 0.055 * inhale;
  out.bellyScaleY = 1 + 0.075 * inhale;
  out.bellyScaleZ = 1 + 0.135 * inhale;
  out.chestTilt = -0.055 * inhale;
  return out;
}

function computeChinchillaDreamPulse(t, b) {
  if (!(b > 0.15)) return 0;
  const s = ((t % 6.8) + 6.8) % 6.8;
  if (s >= 0.85) return 0;
  return clamp01(Math.sin((s / 0.85) * Math.PI) * (0.55 + 0.45 * Math.sin(24 * s)) * smoothstep(0.15, 0.85, b));
}

const _breath = {};

function computeChinchillaSleepTransform(b, t, out = {}) {
  const e = smoothstep(0, 1, b);
  const br = computeChinchillaSleepBellyBreath(t, b, CHINCHILLA_TIMING.SLEEP_BREATH_HZ, _breath);
  const pulse = computeChinchillaDreamPulse(t, b);
  out.blend = e;
  out.bodyPitch = -0.58 * e + br.chestTilt;
  out.bodyDrop = -0.26 * e + 0.45 * br.bellyLift;
  out.bodyBack = -0.24 * e;
  out.bodyScaleX = 1 + 0.06 * e + 0.55 * (br.bellyScaleX - 1);
  out.bodyScaleY = 1 - 0.05 * e + 0.5 * (br.bellyScaleY - 1);
  out.bodyScaleZ = 1 + 0.04 * e + 0.7 * (br.bellyScaleZ - 1);
  out.headPitch = 0.22 * e;
  out.headRoll = 0.14 * e + 0.03 * pulse;
  out.earPitch = -0.34 * e + 0.08 * pulse;
  out.earRoll = 0.22 * e;
  out.pawRest = e;
  out.pulse = pulse;
  out.bellyScaleX = br.bellyScaleX;
  out.bellyScaleY = br.bellyScaleY;
  out.bellyScaleZ = br.bellyScaleZ;
  out.bellyLift = br.bellyLift;
  return out;
}

export { computeChinchillaSleepBellyBreath, computeChinchillaDreamPulse, computeChinchillaSleepTransform };
