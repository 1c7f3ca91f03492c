// The frog's body: its profile (half-width and half-depth by height), the belly masks and puff offsets that
// the croak and the belly moves push out, and the placements of the crossbody bag and hoods that follow them.
// Pure: results go into caller-owned records.

const FROG_BODY_HEIGHT = 1.98;
const FROG_BODY_CENTER_Z = -0.18;
const FROG_BELLY_V_RISE_LO = 0.06;
const FROG_BELLY_V_RISE_HI = 0.28;
const FROG_BELLY_V_TAPER_LO = 0.38;
const FROG_BELLY_V_TAPER_HI = 0.63;
const FROG_BELLY_CLEAR_COLLAR_Y = 1.2474;
const PUFF_EPSILON = 0.00001;

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smoothstep = (a, b, x) => hermite01((x - a) / (b - a));

// (height, half-width, half-depth); repeated values hold a width over a band of heights.
const FROG_BODY_PROFILE = Object.freeze([
  [0, 0.78, 0.62], [0.12, 0.94, 0.76], [0.14, 0.94, 0.76], [0.42, 1.08, 0.86], [0.46, 1.08, 0.86], [0.82, 1.06, 0.84],
  [0.88, 1.06, 0.84], [1.24, 0.92, 0.74], [1.28, 0.92, 0.74], [1.62, 0.74, 0.6], [1.66, 0.74, 0.6], [1.86, 0.56, 0.45],
  [1.88, 0.56, 0.45], [1.98, 0.36, 0.3],
].map(Object.freeze));

// The body's horizontal ellipse at height h into out {halfWidth, halfDepth, centerZ}: the profile eased
// between its points, the rounded foot and the narrowing top applied.
function sampleFrogBodyProfile(h, out = { halfWidth: 0, halfDepth: 0, centerZ: FROG_BODY_CENTER_Z }) {
  const y = clamp(h, 0, FROG_BODY_HEIGHT);
  const P = FROG_BODY_PROFILE;
  let i = 1;
  while (i < P.length - 1 && y > P[i][0]) i += 1;
  const a = P[i - 1];
  const b = P[i];
  const u = hermite01((y - a[0]) / (b[0] - a[0] || 1));
  let hw = a[1] + (b[1] - a[1]) * u;
  let hd = a[2] + (b[2] - a[2]) * u;
  if (y < 0.14) {
    const q = 1 - y / 0.14;
    const round = Math.sqrt(Math.max(0, 1 - q * q));
    hw *= round;
    hd *= round;
  }
  const top = 1 - 0.52 * smoothstep(1.68, 1.98, y);
  out.halfWidth = hw * top;
  out.halfDepth = hd * top;
  out.centerZ = FROG_BODY_CENTER_Z;
  return out;
}

// Belly weights at height fraction v and angle round the body (0 at +x, the front at positive sine).
function evalFrogBellyMasks(v, angle, out = { vBell: 0, wFront: 0, wSide: 0, dirX: 1, dirZ: 0 }) {
  const vBell = smoothstep(FROG_BELLY_V_RISE_LO, FROG_BELLY_V_RISE_HI, v) * (1 - smoothstep(FROG_BELLY_V_TAPER_LO, FROG_BELLY_V_TAPER_HI, v));
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  out.vBell = vBell;
  out.wFront = vBell * smoothstep(0.05, 0.92, s);
  out.wSide = vBell * Math.abs(c) ** 1.15 * smoothstep(-0.45, 0.35, s);
  out.dirX = c;
  out.dirZ = s;
  return out;
}

const _masks = { vBell: 0, wFront: 0, wSide: 0, dirX: 1, dirZ: 0 };

// The offset of the body point at `height` and `angle` for front and side puff amounts (below 0 count as 0).
function evalFrogBellyPuffAt(height, angle, front, side, out = { dx: 0, dy: 0, dz: 0, radialPush: 0 }) {
  const F = front > 0 ? front : 0;
  const S = side > 0 ? side : 0;
  if (!(F > PUFF_EPSILON) && !(S > PUFF_EPSILON)) {
    out.dx = 0;
    out.dy = 0;
    out.dz = 0;
    out.radialPush = 0;
    return out;
  }
  const m = evalFrogBellyMasks(clamp(height / FROG_BODY_HEIGHT, 0, 1), angle, _masks);
  return frogPuffOffset(m.wFront, m.wSide, m.dirX, m.dirZ, F, S, out);
}

// The offset for a point of known weights and direction (the renderer keeps the weights of each vertex).
function frogPuffOffset(wFront, wSide, c, s, F, S, out) {
  out.dx = c * (wSide * S + wFront * F * 0.48);
  out.dy = wFront * F * 0.085;
  out.dz = s * (wFront * F + wSide * S * 0.24);
  out.radialPush = Math.max(0, out.dx * c + out.dz * s);
  return out;
}

function computeFrogBellyAccessoryTransform(front, side, out = { scaleX: 1, scaleZ: 1, lift: 0, forward: 0 }) {
  const F = Number.isFinite(front) ? front : 0;
  const S = Number.isFinite(side) ? side : 0;
  out.scaleX = 1 + 0.48 * S + 0.24 * F;
  out.scaleZ = 1 + 0.78 * F;
  out.lift = 0.045 * F;
  out.forward = 0.72 * F;
  return out;
}

// How much of the cheek and throat puffs show while a hood that hides the ears is worn.
function computeFrogHoodCoopFactors(wearingEarHidingHood, out = { cheek: 1, throat: 1 }) {
  out.cheek = wearingEarHidingHood ? 0.66 : 1;
  out.throat = wearingEarHidingHood ? 0.78 : 1;
  return out;
}

const BAG_STRAP_POINTS = 16;
const BAG_CLEARANCE = 0.105;

// The crossbody bag: a strap ring of 16 points round the body on a slant from the left shoulder to the right
// hip (0.105 clear of it), the buckle on the chest and the pouch at (1.04 + 0.07 (scale - 1), 0.62, 0.28) at
// the item's scale.
function computeFrogCrossbodyBagLayout(scale = 1, out = null) {
  const s = Number.isFinite(scale) ? clamp(scale, 0.7, 1.3) : 1;
  const res = out || { strap: Array.from({ length: BAG_STRAP_POINTS }, () => [0, 0, 0]), buckle: [0, 0, 0], pouch: [0, 0, 0], pouchScale: 1 };
  const prof = { halfWidth: 0, halfDepth: 0, centerZ: 0 };
  for (let i = 0; i < BAG_STRAP_POINTS; i += 1) {
    const a = (i / BAG_STRAP_POINTS) * Math.PI * 2;
    // The ring tilts: high (1.32) on the left shoulder, low (0.58) at the right hip.
    const y = 0.95 - 0.37 * Math.cos(a);
    sampleFrogBodyProfile(y, prof);
    const p = res.strap[i];
    p[0] = Math.cos(a) * (prof.halfWidth + BAG_CLEARANCE);
    p[1] = y;
    p[2] = prof.centerZ + Math.sin(a) * (prof.halfDepth + BAG_CLEARANCE);
  }
  const front = res.strap[BAG_STRAP_POINTS / 4];
  res.buckle[0] = front[0];
  res.buckle[1] = front[1];
  res.buckle[2] = front[2] + 0.02;
  res.pouch[0] = 1.04 + 0.07 * (s - 1);
  res.pouch[1] = 0.62;
  res.pouch[2] = 0.28;
  res.pouchScale = s;
  return res;
}

export {
  FROG_BODY_HEIGHT, FROG_BODY_CENTER_Z, FROG_BODY_PROFILE, FROG_BELLY_V_RISE_LO, FROG_BELLY_V_RISE_HI, FROG_BELLY_V_TAPER_LO,
  FROG_BELLY_V_TAPER_HI, FROG_BELLY_CLEAR_COLLAR_Y, sampleFrogBodyProfile, evalFrogBellyMasks, evalFrogBellyPuffAt, frogPuffOffset,
  computeFrogBellyAccessoryTransform, computeFrogHoodCoopFactors, computeFrogCrossbodyBagLayout,
};
