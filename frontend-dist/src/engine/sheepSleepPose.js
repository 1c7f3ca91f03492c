// The sleeping sheep: its transform from the sleep blend, with the breath, the doze nod and the dream pulse.
// Pure functions of times (seconds) and amounts; each fills the record it is given.

const TAU = Math.PI * 2;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const smoothstep = (a, b, x) => {
  const t = clamp((x - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
};
const amount01 = (v) => (typeof v === 'number' && v === v ? clamp(v, 0, 1) : 0);
const time = (t) => (typeof t === 'number' && t - t === 0 ? t : 0);
const cycle = (t, period) => ((t % period) + period) % period;

const NOD_PERIOD_S = 4.8;
const DREAM_PERIOD_S = 6.4;
const DREAM_PULSE_S = 0.8;

function createSheepSleepBreath() {
  return { inhale: 0, loafLift: 0, scaleX: 1, scaleY: 1, scaleZ: 1, woolPuff: 1, headNod: 0 };
}

// Breath at `rate` Hz, the inhale a little quicker than the exhale.
function computeSheepSleepBreath(t, amount, rate = 0.45, out = createSheepSleepBreath()) {
  const e = amount01(amount);
  const s = TAU * rate * time(t);
  const inhale = clamp(0.5 - 0.5 * Math.cos(s - 0.18 * Math.sin(s)), 0, 1) * e;
  out.inhale = inhale;
  out.loafLift = 0.048 * inhale;
  out.scaleX = 1 + 0.024 * inhale;
  out.scaleY = 1 + 0.036 * inhale;
  out.scaleZ = 1 + 0.028 * inhale;
  out.woolPuff = 1 + 0.032 * inhale;
  out.headNod = -0.026 * inhale;
  return out;
}

// The head sinks over 3.2 s, jerks back to 18 % by 4 s and settles by the end of its 4.8 s cycle.
function computeSheepDozeNod(t, amount) {
  const e = amount01(amount);
  if (e <= 0.01) return 0;
  const c = cycle(time(t), NOD_PERIOD_S);
  let nod;
  if (c <= 3.4) nod = smoothstep(0.2, 3.4, c);
  else if (c <= 4) nod = 1 - 0.82 * smoothstep(3.4, 4, c);
  else nod = 0.18 * (1 - smoothstep(4, NOD_PERIOD_S, c));
  return nod * e;
}

// A short flutter in the first 0.8 s of every 6.4 s while the sleep is deep enough.
function computeSheepDreamPulse(t, amount) {
  const e = amount01(amount);
  if (e <= 0.15) return 0;
  const c = cycle(time(t), DREAM_PERIOD_S);
  if (c >= DREAM_PULSE_S) return 0;
  return Math.sin((Math.PI * c) / DREAM_PULSE_S) * (0.55 + 0.45 * Math.sin(22 * c)) * smoothstep(0.15, 0.85, e);
}

function createSheepSleepTransform() {
  return {
    e: 0, bodyPitch: 0, headX: 0, headPitch: 0, headRoll: 0, headDrop: 0, headForward: 0, earRelaxX: 0, earRelaxZ: 0,
    woolPuff: 1, pawTuck: 0, pillowScale: 0, bubbleScale: 0, loafLift: 0, bodyScaleX: 1, bodyScaleY: 1, bodyScaleZ: 1,
    nod: 0, dream: 0, breath: createSheepSleepBreath(),
  };
}

function computeSheepSleepTransform(sleepBlend, t, out = createSheepSleepTransform()) {
  const e = smoothstep(0, 1, amount01(sleepBlend));
  const breath = computeSheepSleepBreath(t, e, 0.45, out.breath || (out.breath = createSheepSleepBreath()));
  const nod = computeSheepDozeNod(t, e);
  const dream = computeSheepDreamPulse(t, e);
  out.e = e;
  out.nod = nod;
  out.dream = dream;
  out.bodyPitch = 0.03 * e;
  out.headX = 0.03 * e;
  out.headPitch = 0.08 * e + 0.14 * nod + 0.5 * breath.headNod;
  out.headRoll = 0.12 * e + 0.022 * dream;
  out.headDrop = -0.075 * e + 0.25 * breath.loafLift;
  out.headForward = 0.06 * e;
  out.earRelaxX = 0.1 * e + 0.06 * dream;
  out.earRelaxZ = 0.14 * e + 0.055 * dream;
  out.woolPuff = breath.woolPuff;
  out.pawTuck = e;
  out.loafLift = breath.loafLift;
  out.bodyScaleX = breath.scaleX;
  out.bodyScaleY = breath.scaleY;
  out.bodyScaleZ = breath.scaleZ;
  out.pillowScale = smoothstep(0.08, 0.65, e) * (1 + 0.045 * breath.inhale);
  const bubble = smoothstep(0.18, 0.85, e);
  out.bubbleScale = bubble <= 0.001 ? 0 : clamp(bubble * (0.36 + (0.64 * breath.inhale) / e), 0, 1.04);
  return out;
}

export {
  createSheepSleepBreath, computeSheepSleepBreath, computeSheepDozeNod, computeSheepDreamPulse, createSheepSleepTransform,
  computeSheepSleepTransform,
};
