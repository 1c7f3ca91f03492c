// The cat tail's key curves, its radius along its length, the wag and the long-hair clearance.

const pts = (list) => Object.freeze(list.map(([x, y, z]) => Object.freeze({ x, y, z })));

const CAT_TAIL_UP_POINTS = pts([[0.32, 0.34, -0.68], [0.84, 0.32, -0.58], [1.34, 0.52, -0.46], [1.64, 0.92, -0.35], [1.58, 1.38, -0.29], [1.26, 1.58, -0.26], [0.97, 1.36, -0.25]]);
const CAT_TAIL_DOWN_POINTS = pts([[0.32, 0.34, -0.68], [0.76, 0.2, -0.6], [1.16, 0.14, -0.42], [1.42, 0.13, -0.12], [1.48, 0.13, 0.22], [1.4, 0.14, 0.52], [1.24, 0.16, 0.74]]);
const CAT_TAIL_POUNCE_POINTS = pts([[0.32, 0.34, -0.68], [1.04, 0.22, -0.62], [1.44, 0.16, -0.14], [1.38, 0.15, 0.52], [0.98, 0.15, 1.06], [0.48, 0.15, 1.24], [0.12, 0.16, 1.18]]);
const CAT_TAIL_WRAP_POINTS = pts([[0.32, 0.34, -0.68], [1.04, 0.2, -0.6], [1.42, 0.15, -0.1], [1.28, 0.15, 0.56], [0.78, 0.15, 1], [0.04, 0.15, 1.08], [-0.64, 0.15, 0.92]]);
const CAT_TAIL_DRAG_POINTS = pts([[0.1, 0.36, -0.44], [0.52, 0.1, -0.7], [0.68, -0.22, -0.68], [0.6, -0.52, -0.6], [0.42, -0.76, -0.5], [0.2, -0.9, -0.4], [0.06, -0.94, -0.32]]);
const CAT_TAIL_POUNCE_PAW_LOCAL = Object.freeze({ pin: Object.freeze({ x: 0.16, y: 0.425, z: 1.18 }), support: Object.freeze({ x: -0.28, y: 0.11, z: 0.58 }) });
const CAT_TAIL_WRAP_PAWS_LOCAL = Object.freeze({ L: Object.freeze({ x: -0.23, y: 0.11, z: 0.54 }), R: Object.freeze({ x: 0.23, y: 0.11, z: 0.54 }) });
const VALID_TAIL_STYLES = Object.freeze(['standard', 'whip', 'bobtail']);

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
// Small enough to be inlined wherever it is called (a call out of line boxes its numbers).
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const mix = (a, b, t) => a + (b - a) * t;

function resolveEffectiveCatTailLength(length = 1, style = 'standard') {
  const l = clamp(Number.isFinite(length) ? length : 1, 0.36, 1.28);
  if (style === 'bobtail') return 0.26 + ((l - 0.36) / (1.28 - 0.36)) * 0.2;
  return l;
}

// The options of the tail's radius (`thickness` only for `fillCatTailRadii`), one record a caller refills.
function createCatTailRadiusOptions() {
  return { sleepAmt: 0.5, sleepStyle: 'cat_loaf', strikeAmt: 0.5, pounceTailAmt: 0.5, corePlumeBoost: 1.5, puffScale: 1.5, tailStyle: 'standard', thickness: 1.5 };
}

// The radius at q[0] along the tail into q[1]: numbers through an array, not arguments and results (those of
// a function that is not inlined are boxed).
function tailRadiusInto(q, o) {
  const s = q[0];
  const { sleepAmt, strikeAmt, tailStyle } = o;
  let r = 1;
  if (tailStyle === 'whip') r *= mix(0.92, 0.56, smooth(0.14, 0.96, s));
  else if (tailStyle === 'bobtail') r *= 1.08 + 0.36 * Math.sin(Math.PI * smooth(0.16, 0.98, s)) * (1 - 0.5 * strikeAmt);
  if (sleepAmt > 0.005) {
    const taper = o.sleepStyle === 'mochi_ball'
      ? 1.08 - 0.16 * smooth(0.35, 0.92, s) - 0.14 * smooth(0.86, 1, s)
      : 1.04 - 0.18 * smooth(0.3, 0.9, s) - 0.16 * smooth(0.84, 1, s);
    r *= mix(1, taper, sleepAmt);
  }
  r *= mix(1, 1 - 0.34 * smooth(0.18, 0.96, s), strikeAmt);
  r *= 1 + (o.corePlumeBoost - 1) * smooth(0.08, 0.5, s);
  r *= 1 + (o.puffScale - 1) * smooth(0.15, 0.85, s);
  const b = (1 - sleepAmt) * (1 - 0.85 * strikeAmt);
  const root = (1 - 0.65 * sleepAmt) * 0.44 * (1 - smooth(0, 0.28, s)) ** 2;
  const mid = b * 0.05 * Math.sin(Math.PI * smooth(0.14, 0.84, s));
  const tip = -b * mix(0.05, -0.08, o.pounceTailAmt) * smooth(0.68, 1, s);
  q[1] = 0.145 * r * (1 + root + mid + tip);
}

const RADIUS_AT = new Float64Array(2);
const RADIUS_OPTS = createCatTailRadiusOptions();

function evaluateCatTailRadius(s, { sleepAmt = 0, sleepStyle = 'cat_loaf', strikeAmt = 0, pounceTailAmt = 0, corePlumeBoost = 1, puffScale = 1, tailStyle = 'standard' } = {}) {
  Object.assign(RADIUS_OPTS, { sleepAmt, sleepStyle, strikeAmt, pounceTailAmt, corePlumeBoost, puffScale, tailStyle });
  RADIUS_AT[0] = s;
  tailRadiusInto(RADIUS_AT, RADIUS_OPTS);
  return RADIUS_AT[1];
}

// The ring radii of a tail of core.length rings at t = i / (length - 1): the core's, scaled by o.thickness
// (and rippled when plumed), and the rim's 0.022 wider.
function fillCatTailRadii(core, rim, o) {
  const seg = core.length - 1;
  const ripple = o.corePlumeBoost > 1.04;
  const q = RADIUS_AT;
  for (let i = 0; i <= seg; i += 1) {
    const t = i / seg;
    q[0] = t;
    tailRadiusInto(q, o);
    const v = q[1] * o.thickness * (ripple ? 1 + 0.045 * Math.sin(t * Math.PI * 10) : 1);
    core[i] = v;
    rim[i] = v + 0.022;
  }
}

// The wag's offset at q[0] along the tail, amplitude q[1], phase q[2] (NaN: a standing wave).
function computeCatTailWagOffset(out, q) {
  const s = q[0];
  const amplitude = q[1];
  const phase = q[2];
  const weight = s ** 1.38;
  const travelling = Number.isFinite(phase);
  const wag = travelling ? Math.sin(phase - 1.85 * s) * Math.abs(amplitude) : amplitude * Math.cos(0.65 * s);
  out.x = 0.24 * wag * weight;
  out.y = 0.055 * Math.abs(wag) * Math.sin(Math.PI * Math.min(1, 0.92 * s));
  out.z = 0.09 * weight * (travelling ? Math.cos(phase - 1.45 * s) * Math.abs(amplitude) : amplitude * Math.sin(0.9 * s));
  return out;
}

// The long-haired tail's clearance from the flank at q[0] along it.
function computeLongHairTailClearance(out, q, { flankFluff = 0, tailPlumeAmt = 0 } = {}) {
  const k = (0.58 * flankFluff + 0.42 * tailPlumeAmt) * smooth(0.2, 0.92, q[0]);
  out.x = 0.22 * k;
  out.y = 0;
  out.z = -0.04 * k;
  return out;
}

// A point between two tail curves, arcing outward on its way.
function blendSittingTailPoint(out, from, to, t, amount = 1, dx = 0, dy = 0, dz = 0) {
  const arc = Math.sin(Math.PI * t);
  out.x = mix(from.x, to.x, t) + 0.62 * arc * amount ** 0.85 + dx;
  out.y = mix(from.y, to.y, t) + dy;
  out.z = mix(from.z, to.z, t) + 0.18 * arc * amount + dz;
  return out;
}

export {
  CAT_TAIL_UP_POINTS, CAT_TAIL_DOWN_POINTS, CAT_TAIL_POUNCE_POINTS, CAT_TAIL_WRAP_POINTS, CAT_TAIL_DRAG_POINTS,
  CAT_TAIL_POUNCE_PAW_LOCAL, CAT_TAIL_WRAP_PAWS_LOCAL, VALID_TAIL_STYLES, resolveEffectiveCatTailLength,
  evaluateCatTailRadius, createCatTailRadiusOptions, fillCatTailRadii, computeCatTailWagOffset, computeLongHairTailClearance, blendSittingTailPoint,
};
