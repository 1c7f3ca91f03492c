// The hamster's two sleeping shapes (a flattened pancake, a rounded seed hug) as a deformation of each body
// vertex, and the dream pulse that twitches it now and then. Pure.
import { cushionFloorY } from './petLimbGeometry3D.js?v=1';

const HAMSTER_SLEEP_POSE_STYLES = Object.freeze(['pancake_melt', 'seed_onigiri']);
const DEFAULT_HAMSTER_SLEEP_POSE_STYLE = 'pancake_melt';
const BODY_H = 1.9;
const CUSHION = Object.freeze({ threshold: 0.2, range: 0.36, maxDrop: 0.15, quad: 0.35 });
const DREAM_PERIOD_MS = 7600;
const DREAM_PULSE_MS = 560;

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smoothstep = (a, b, x) => hermite01((x - a) / (b - a));

function pickRandomHamsterSleepPoseStyle(r) {
  const i = Math.floor(clamp(Number.isFinite(r) ? r : 0, 0, 0.999999) * HAMSTER_SLEEP_POSE_STYLES.length);
  return HAMSTER_SLEEP_POSE_STYLES[i];
}

// The rest vertex (x, y, z) moved toward its sleeping place by `amount` (0..1) with breath m (-1..1), into
// `out` ([x, y, z]).
function deformHamsterSleepVertex(x, y, z, amount, breath, out, style = DEFAULT_HAMSTER_SLEEP_POSE_STYLE) {
  const a = clamp(Number.isFinite(amount) ? amount : 0, 0, 1);
  if (a < 0.001) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return out;
  }
  const m = clamp(Number.isFinite(breath) ? breath : 0, -1, 1);
  const c = clamp(y / BODY_H, 0, 1);
  let tx;
  let ty;
  let tz;
  if (style === 'seed_onigiri') {
    const i = Math.sin(Math.PI * c);
    const b = 1 + 0.044 * m * i;
    tx = x * (1.08 + 0.1 * i) * b;
    ty = cushionFloorY(1.368 * c + 0.07 + 0.03 * m * i, CUSHION);
    tz = (z + 0.16 * smoothstep(0.45, 1, c)) * (1.06 + 0.08 * i) * b;
  } else {
    const cc = clamp(c, 0.05, 0.95);
    const b = 1 + 0.048 * m * Math.sin(Math.PI * cc);
    tx = x * (1.24 - 0.14 * smoothstep(0.55, 1, c)) * b;
    ty = cushionFloorY(c ** 0.78 * 0.874 + 0.06 + Math.sin(Math.PI * c) * (0.08 + 0.036 * m), CUSHION);
    tz = (z + 0.14 * (1 - c)) * (1.22 + 0.08 * (1 - c)) * b - 0.06;
  }
  out[0] = x + (tx - x) * a;
  out[1] = y + (ty - y) * a;
  out[2] = z + (tz - z) * a;
  return out;
}

// Small twitches while dreaming: for 560 ms of every 7600 ms a shaped pulse, else 0 (0 under reduced motion).
function computeHamsterDreamPulse(time, reduceMotion) {
  if (reduceMotion || !Number.isFinite(time)) return 0;
  const t = ((time % DREAM_PERIOD_MS) + DREAM_PERIOD_MS) % DREAM_PERIOD_MS;
  if (t >= DREAM_PULSE_MS) return 0;
  const o = t / DREAM_PULSE_MS;
  return Math.sin(Math.PI * o) * (0.34 + 0.66 * Math.abs(Math.sin(3 * Math.PI * o)));
}

export {
  HAMSTER_SLEEP_POSE_STYLES, DEFAULT_HAMSTER_SLEEP_POSE_STYLE, pickRandomHamsterSleepPoseStyle, deformHamsterSleepVertex,
  computeHamsterDreamPulse,
};
