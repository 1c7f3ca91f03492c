// Scalar helpers shared by the desk gear and stage effects: clamps, blends, easings and colour objects.
// Frame code of the desk tests a number as `typeof v === 'number' && v - v === 0` (finite) and `v !== v` (NaN):
// Number.isFinite and Number.isNaN box their argument in some optimising tiers.

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const lerp = (a, b, t) => a + (b - a) * t;
const smoothstep = (a, b, x) => {
  const t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
};
const outCubic = (x) => 1 - (1 - x) ** 3;
const inCubic = (x) => x * x * x;
const outQuad = (x) => 1 - (1 - x) ** 2;
const inOutQuad = (x) => (x < 0.5 ? 2 * x * x : 1 - ((-2 * x + 2) ** 2) / 2);
const outBackSoft = (x) => 1 + 1.68 * (x - 1) ** 3 + 0.68 * (x - 1) ** 2;
// The frame-rate independent easing fraction 1 - e^(-k dt).
const easeFactor = (k, dt) => 1 - Math.exp(-k * dt);
const finite = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const fract = (v) => v - Math.floor(v);

// Sets `target` to a mixed toward b by t (both THREE.Color), without allocating.
function mixColorInto(target, a, b, t) {
  const k = clamp01(t);
  target.r = a.r + (b.r - a.r) * k;
  target.g = a.g + (b.g - a.g) * k;
  target.b = a.b + (b.b - a.b) * k;
  return target;
}

// The same mix with its weight handed over in `MIX_WEIGHT[0]`, for frame code: a number passed as an argument
// is boxed whenever the optimiser leaves the call out of line; one read from a Float64Array never is.
const MIX_WEIGHT = new Float64Array(1);
function mixColorByWeight(target, a, b) {
  const t = MIX_WEIGHT[0];
  const k = t < 0 ? 0 : t > 1 ? 1 : t;
  target.r = a.r + (b.r - a.r) * k;
  target.g = a.g + (b.g - a.g) * k;
  target.b = a.b + (b.b - a.b) * k;
}

// Sets one angle of a THREE.Euler (axis 0 x, 1 y, 2 z) to `ANGLE[0]`, or all three to `ANGLE[0..2]`, as its
// setters do, for frame code that must not pass the numbers as arguments.
const ANGLE = new Float64Array(3);
function setEulerAxis(e, axis) {
  const v = ANGLE[0];
  if (axis === 0) e._x = v;
  else if (axis === 1) e._y = v;
  else e._z = v;
  e._onChangeCallback();
}

function setEulerXYZ(e) {
  e._x = ANGLE[0];
  e._y = ANGLE[1];
  e._z = ANGLE[2];
  e._onChangeCallback();
}

export {
  clamp, clamp01, lerp, smoothstep, outCubic, inCubic, outQuad, inOutQuad, outBackSoft, easeFactor, finite, fract,
  mixColorInto, MIX_WEIGHT, mixColorByWeight, ANGLE, setEulerAxis, setEulerXYZ,
};
