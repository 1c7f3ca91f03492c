// The frog's motion curves: the croak and belly envelopes, the tongue's eases, the pet rebound, the
// firefly's path and the pose each act adds. Pure: numbers in, caller-owned records out.

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => clamp(v, 0, 1);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const TAU = Math.PI * 2;

// The throat and belly of a croak at progress p: a quick rise to 44 %, a trembling hold to 62 %, then an
// easing fall with a small ripple, never below -0.08.
function croakEnvelope(p) {
  const t = clamp01(p);
  if (t < 0.44) return 1 - (1 - t / 0.44) ** 3;
  if (t < 0.62) return 1 + 0.06 * Math.sin(((t - 0.44) / 0.18) * TAU);
  const q = (t - 0.62) / 0.38;
  return Math.max(-0.08, (1 - q) ** 2.2 + 0.12 * Math.sin(2.2 * Math.PI * q) * (1 - q));
}

// The belly of "belly_puff": up to 1.25 by 36 %, held with a 0.08 wobble to 66 %, then down in 2.5 ripples.
function bellyPuffEnvelope(p) {
  const t = clamp01(p);
  if (t < 0.36) return 1.25 * (1 - (1 - t / 0.36) ** 2);
  if (t < 0.66) return 1.25 + 0.08 * Math.sin(((t - 0.36) / 0.3) * TAU * 1.5);
  const q = (t - 0.66) / 0.34;
  return 1.25 * (1 - q) ** 1.6 + 0.14 * Math.sin(2.5 * TAU * q) * (1 - q);
}

const blowBubbleEnvelope = (p) => 0.55 * Math.sin(Math.PI * clamp01(p));

// The tongue's shot: an overshooting ease, capped at 1.06.
function tongueShootEase(p) {
  const u = clamp01(p) - 1;
  return Math.min(1.06, 1 + 2.35 * u * u * u + 1.35 * u * u);
}

const tongueGlideEase = (p) => 1 - (1 - clamp01(p)) ** 3;

// Back to the mouth, quadratically, with a small 2.5-cycle wobble (the wobble's size).
function tongueRetract(p, out) {
  const t = clamp01(p);
  out.reach = (1 - t) ** 2;
  out.wobble = Math.sin(2.5 * TAU * t) * (1 - t) * 0.04;
  return out;
}

// The height scale's rebound after petting, z the time since release over 360 ms.
const petRebound = (z) => (z < 0 || z > 3 ? 0 : 0.14 * Math.sin(2.2 * Math.PI * z) * Math.exp(-3.4 * z));

// The firefly's orbit point at angle a round (0, 2.52, 0.98).
function fireflyOrbitPoint(a, out) {
  out.x = 0.92 * Math.sin(a);
  out.y = 2.52 + 0.22 * Math.sin(2 * a) + 0.08 * Math.cos(0.7 * a);
  out.z = 0.98 + 0.28 * Math.cos(a);
  return out;
}

// The forward lean toward a struck key at depth z.
const tongueLean = (z) => clamp(0.14 + 0.32 * (z - 0.92), 0.14, 0.42);

function createActPose() {
  return {
    bodyY: 0, bodyScaleY: 1, bodyScaleX: 1, bodyRoll: 0, headNod: 0, headTurn: 0, headTilt: 0, eyeSquint: 0, eyeCross: 0, eyeWide: 0,
    blink: 0, tongueNose: 0, blep: 0, bubble: 0, cheekL: 0, cheekR: 0, pawUp: 0, pawUpL: 0, pawUpR: 0, drumL: 0, drumR: 0, happy: false,
  };
}

function resetActPose(o) {
  o.bodyY = 0; o.bodyScaleY = 1; o.bodyScaleX = 1; o.bodyRoll = 0; o.headNod = 0; o.headTurn = 0; o.headTilt = 0; o.eyeSquint = 0;
  o.eyeCross = 0; o.eyeWide = 0; o.blink = 0; o.tongueNose = 0; o.blep = 0; o.bubble = 0; o.cheekL = 0; o.cheekR = 0; o.pawUp = 0;
  o.pawUpL = 0; o.pawUpR = 0; o.drumL = 0; o.drumR = 0; o.happy = false;
  return o;
}

// One hop of "frog_tiny_hop" over half an act (h 0..1): crouch, a jump arc 0.11 high between 14 % and 68 %,
// a landing squash.
function hopHalf(h, o) {
  const crouch = h < 0.14 ? Math.sin((h / 0.14) * Math.PI) : 0;
  const inAir = h >= 0.14 && h <= 0.68 ? (h - 0.14) / 0.54 : -1;
  const land = h > 0.68 ? Math.sin(clamp01((h - 0.68) / 0.32) * Math.PI) : 0;
  o.bodyY += inAir >= 0 ? 0.11 * Math.sin(inAir * Math.PI) : 0;
  o.bodyScaleY *= 1 - 0.08 * crouch - 0.1 * land + (inAir >= 0 ? 0.05 * Math.sin(inAir * Math.PI) : 0);
  o.bodyScaleX *= 1 + 0.05 * crouch + 0.06 * land;
}

// The pose `act` adds at progress p (reduced motion keeps a small still pose); `meta` is the act's meta.
function computeFrogActPose(act, p, meta, reduceMotion, o) {
  resetActPose(o);
  if (!act) return o;
  const H = Math.sin(Math.PI * clamp01(p));
  const still = reduceMotion ? 0.35 : 1;
  const q = reduceMotion ? 0.5 : p;
  switch (act) {
    case 'belly_drum': {
      const beat = reduceMotion ? 0 : Math.abs(Math.sin(((p - 0.12) / 0.76) * 2 * TAU));
      const on = p >= 0.12 && p <= 0.88 ? beat : 0;
      const side = meta && (meta.side === 'L' || meta.side === 'R') ? meta.side : null;
      if (side === 'L') o.drumL = on;
      else if (side === 'R') o.drumR = on;
      else {
        const alt = Math.sin(q * 4 * TAU);
        o.drumL = reduceMotion ? 0.3 : Math.max(0, alt);
        o.drumR = reduceMotion ? 0.3 : Math.max(0, -alt);
      }
      o.happy = true;
      break;
    }
    case 'blow_bubble':
      o.bubble = 0.96 * H * still;
      o.cheekL = o.cheekR = 0.3 * H;
      break;
    case 'tongue_nose':
      o.eyeCross = 1;
      o.tongueNose = reduceMotion ? 0.6 : H;
      break;
    case 'frog_stretch':
      o.pawUp = reduceMotion ? 0.5 : H;
      o.bodyScaleY = 1 + 0.1 * H * still;
      o.bodyScaleX = 1 - 0.06 * H * still;
      o.headNod = -0.12 * H * still;
      break;
    case 'frog_cheek_alt': {
      const w = reduceMotion ? 0 : Math.sin(q * 4 * Math.PI);
      o.cheekL = reduceMotion ? 0.3 : Math.max(0, w) * H;
      o.cheekR = reduceMotion ? 0.3 : Math.max(0, -w) * H;
      break;
    }
    case 'frog_nod_doze':
      if (reduceMotion) o.headNod = 0.1;
      else if (p < 0.38) o.headNod = 0.1 * Math.sin((p / 0.38) * Math.PI);
      else if (p < 0.76) o.headNod = 0.26 * Math.sin(((p - 0.38) / 0.38) * Math.PI);
      else if (p < 0.93) {
        const s = (p - 0.76) / 0.17;
        o.headNod = -0.08 * Math.sin(s * Math.PI);
        o.blink = Math.sin(s * Math.PI);
      }
      o.eyeSquint = p < 0.76 ? 0.5 * H : 0;
      break;
    case 'frog_tiny_hop':
      if (!reduceMotion) hopHalf(p < 0.5 ? p * 2 : (p - 0.5) * 2, o);
      o.happy = true;
      break;
    case 'frog_eye_squint': {
      let s;
      if (p < 0.18) s = p / 0.18;
      else if (p < 0.66) s = 1;
      else {
        const u = (p - 0.66) / 0.34;
        s = reduceMotion ? 1 - u : (1 - u) - 0.18 * Math.sin(u * Math.PI) * (1 - u);
      }
      o.eyeSquint = clamp(s, -0.2, 1);
      break;
    }
    case 'frog_tiny_blep':
      o.blep = reduceMotion ? 0.7 : smooth(0, 0.16, p) * (1 - smooth(0.84, 1, p));
      o.headTilt = 0.16 * (reduceMotion ? 1 : H);
      break;
    case 'frog_happy_chorus': {
      const b1 = p >= 0.06 && p <= 0.46 ? Math.sin(((p - 0.06) / 0.4) * Math.PI) : 0;
      const b2 = p >= 0.52 && p <= 0.92 ? Math.sin(((p - 0.52) / 0.4) * Math.PI) : 0;
      o.bodyY = reduceMotion ? 0 : 0.1 * (b1 + b2);
      o.bodyRoll = reduceMotion ? 0 : 0.09 * Math.sin(p * 2 * TAU);
      o.happy = true;
      o.cheekL = o.cheekR = 0.2 * (b1 + b2);
      break;
    }
    case 'lookL':
      o.headTurn = 0.45 * (reduceMotion ? 1 : smooth(0, 0.2, p) * (1 - smooth(0.8, 1, p)));
      break;
    case 'lookR':
      o.headTurn = -0.45 * (reduceMotion ? 1 : smooth(0, 0.2, p) * (1 - smooth(0.8, 1, p)));
      break;
    case 'tilt':
      o.headTilt = 0.2 * (reduceMotion ? 1 : smooth(0, 0.2, p) * (1 - smooth(0.8, 1, p)));
      break;
    default:
      break;
  }
  return o;
}

export {
  croakEnvelope, bellyPuffEnvelope, blowBubbleEnvelope, tongueShootEase, tongueGlideEase, tongueRetract, petRebound, fireflyOrbitPoint,
  tongueLean, createActPose, computeFrogActPose,
};
