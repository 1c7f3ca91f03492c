// The two curled sleeping shapes of the cat: body vertex bending, the tail's sleep path and dream twitches.
import { cushionFloorY } from './petLimbGeometry3D.js?v=1';

const CAT_SLEEP_POSE_STYLES = Object.freeze(['cat_loaf', 'mochi_ball']);
const DEFAULT_CAT_SLEEP_POSE_STYLE = 'cat_loaf';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const smooth = (a, b, x) => {
  const u = clamp((x - a) / (b - a), 0, 1);
  return u * u * (3 - 2 * u);
};
const SIN_LOAF = Math.sin(0.44);
const COS_LOAF = Math.cos(0.44);

function pickRandomCatSleepPoseStyle(randomSource = Math.random) {
  const r = typeof randomSource === 'function' ? randomSource() : NaN;
  if (!Number.isFinite(r)) return DEFAULT_CAT_SLEEP_POSE_STYLE;
  return CAT_SLEEP_POSE_STYLES[Math.floor(clamp(r, 0, 0.999999) * 2)];
}

function normalizeCatSleepPoseStyle(style) {
  return CAT_SLEEP_POSE_STYLES.includes(style) ? style : DEFAULT_CAT_SLEEP_POSE_STYLE;
}

function computeSleepDreamPulse(nowMs, reduceMotion = false) {
  if (reduceMotion) return 0;
  const inCycle = ((nowMs % 8200) + 8200) % 8200;
  if (inCycle >= 480) return 0;
  const r = inCycle / 480;
  return Math.sin(Math.PI * r) * (0.38 + 0.62 * Math.abs(Math.sin(2 * Math.PI * r)));
}

// Bends a vertex of the sitting body into the sleeping curl of `style`, mixed in by `amount`.
function deformCurledSleepVertex(x, y, z, amount, breath, out, style = DEFAULT_CAT_SLEEP_POSE_STYLE) {
  if (!(amount >= 0.001)) {
    out.x = x;
    out.y = y;
    out.z = z;
    return out;
  }
  const t = clamp(y / 2.5, 0, 1);
  const beta = clamp(breath || 0, -1, 1);
  const sinT = Math.sin(Math.PI * clamp(t, 0.02, 0.98));
  const sinPi = Math.sin(Math.PI * t);
  const cz = -0.36 + 0.34 * t;
  const hw = Math.max(0.28, 0.98 - 0.52 * t);
  const hd = Math.max(0.28, 0.88 - 0.44 * t);
  const ox = clamp(x / hw, -1.25, 1.25);
  const oz = clamp((z - cz) / hd, -1.25, 1.25);
  const theta = Math.atan2(oz, ox);
  const rho = Math.min(1, Math.sqrt(ox * ox + oz * oz));
  const e = Math.max(0, 1 - 0.85 * rho);
  let nx;
  let nz;
  let h;
  if (style === 'mochi_ball') {
    const M = 1.15 * Math.PI + (-0.1 * Math.PI - 1.15 * Math.PI) * t;
    const cM = Math.cos(M);
    const sM = Math.sin(M);
    const x0 = -0.14 + 0.78 * cM;
    const z0 = 0.06 - 0.66 * sM;
    const k = (0.52 + 0.48 * sinT ** 0.38) * (1 + 0.2 * (1 - smooth(0, 0.58, t))) * (1 - 0.2 * smooth(0.56, 1, t)) * (1 + 0.044 * beta * sinPi);
    const a = (0.64 * Math.cos(theta) - 0.76 * Math.sin(theta)) * rho;
    const b = (-0.8 * Math.sin(theta) - 0.18 * Math.cos(theta)) * rho;
    const p1 = 0.3 * (1 - smooth(0, 0.24, t)) * e;
    const p2 = 0.16 * smooth(0.82, 1, t) * e;
    nx = x0 + cM * a * 0.84 * k + sM * (p1 - p2);
    nz = z0 - sM * a * 0.84 * k + cM * (p1 - p2);
    h = 0.44 + 0.18 * sinPi * (1 - 0.58 * smooth(0.32, 0.84, t)) + 0.026 * beta * sinPi + b * 0.69 * k;
  } else {
    const d = -0.96 + 1.38 * t;
    const x0 = -0.14 + d * SIN_LOAF;
    const z0 = -0.1 + d * COS_LOAF;
    const k = (0.54 + 0.46 * sinT ** 0.34) * (1 + 0.16 * (1 - smooth(0, 0.62, t))) * (1 - 0.16 * smooth(0.52, 1, t)) * (1 + 0.042 * beta * sinPi);
    const a = Math.cos(theta) * rho * 0.84 * k;
    const w = -0.34 * (1 - smooth(0, 0.24, t)) * e + 0.22 * smooth(0.78, 1, t) * e;
    nx = x0 + a * COS_LOAF + w * SIN_LOAF;
    nz = z0 - a * SIN_LOAF + w * COS_LOAF;
    h = 0.46 + 0.15 * sinPi * (1 - 0.36 * smooth(0.38, 0.94, t)) + 0.026 * beta * sinPi - Math.sin(theta) * rho * 0.56 * k;
  }
  h = cushionFloorY(h);
  out.x = x + (nx - x) * amount;
  out.y = y + (h - y) * amount;
  out.z = z + (nz - z) * amount;
  return out;
}

// Where the sleeping tail lies at fraction s along it.
function sampleCatSleepTailPoint(style, s, { catX = 0, catZ = 0, sleepBreath = 0, sleepDream = 0 } = {}, out = { x: 0, y: 0, z: 0 }) {
  const u = clamp(s, 0, 1);
  const d = 0.06 * sleepDream * u * u;
  if (style === 'mochi_ball') {
    const ang = 1.12 * Math.PI + (0.32 * Math.PI - 1.12 * Math.PI) * u;
    const swell = 1 + 0.06 * Math.sin(Math.PI * u);
    out.x = catX - 0.24 + Math.cos(ang) * 1.28 * swell;
    out.z = catZ + 0.04 - Math.sin(ang) * 0.5 * swell;
    out.y = Math.max(0.18, 0.46 - 0.24 * smooth(0, 0.9, u) + 0.02 * smooth(0.9, 1, u) + 0.01 * sleepBreath * Math.sin(Math.PI * u) + 0.42 * d);
    out.z += 0.24 * d;
  } else {
    const ang = 1.26 * Math.PI + (0.64 * Math.PI - 1.26 * Math.PI) * u;
    out.x = catX - 0.4 + Math.cos(ang) * (0.64 + 0.3 * u);
    out.z = catZ - 0.42 - Math.sin(ang) * (0.34 + 0.32 * u);
    out.y = Math.max(0.15, 0.2 - 0.04 * (1 - smooth(0, 0.3, u)) + 0.008 * sleepBreath * Math.sin(Math.PI * u) + 0.4 * d);
    out.z += 0.35 * d;
  }
  return out;
}

export {
  CAT_SLEEP_POSE_STYLES, DEFAULT_CAT_SLEEP_POSE_STYLE, pickRandomCatSleepPoseStyle, normalizeCatSleepPoseStyle,
  computeSleepDreamPulse, deformCurledSleepVertex, sampleCatSleepTailPoint,
};
