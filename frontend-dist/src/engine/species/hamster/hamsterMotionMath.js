// The pose each hamster act adds at its progress, and its spring step. Pure: caller-owned records.

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => clamp(v, 0, 1);
const TAU = Math.PI * 2;

function createHamsterActPose() {
  return {
    headNod: 0, headTurn: 0, headTilt: 0, eyeSqueeze: 0, eyeSweep: 0, cheek: 0, cheekL: 0, cheekR: 0, mouthOpen: 0, bodyScaleY: 1,
    bodyBounce: 0, upperLift: 0, earFlick: 0, noseTwitch: 0, munch: 0, holdSeed: false, seedHigh: false, washFace: 0, pawRub: 0,
    offerSide: null, offer: 0,
  };
}

function resetPose(o) {
  o.headNod = 0; o.headTurn = 0; o.headTilt = 0; o.eyeSqueeze = 0; o.eyeSweep = 0; o.cheek = 0; o.cheekL = 0; o.cheekR = 0; o.mouthOpen = 0;
  o.bodyScaleY = 1; o.bodyBounce = 0; o.upperLift = 0; o.earFlick = 0; o.noseTwitch = 0; o.munch = 0; o.holdSeed = false;
  o.seedHigh = false; o.washFace = 0; o.pawRub = 0; o.offerSide = null; o.offer = 0;
  return o;
}

// `clock` is the animation clock in ms (it stops under reduced motion); `p` the act's progress.
function computeHamsterActPose(act, p, meta, clock, reduceMotion, o) {
  resetPose(o);
  if (!act) return o;
  const E = Math.sin(Math.PI * clamp01(p));
  const k = reduceMotion ? 0 : 1;
  switch (act) {
    case 'wash_face':
      o.washFace = reduceMotion ? 0.6 : E;
      o.headNod = 0.14 * E + 0.03 * Math.sin(clock * 0.022) * k;
      o.eyeSqueeze = E;
      break;
    case 'nibble_seed':
      o.holdSeed = true;
      o.cheek = 0.12;
      o.munch = Math.abs(Math.sin(clock * 0.03)) * k;
      break;
    case 'stuff_cheeks':
      o.cheek = 0.26 * E;
      o.holdSeed = p < 0.5;
      break;
    case 'sniff_look':
      o.headTurn = 0.34 * Math.sin(p * TAU) * (reduceMotion ? 0.4 : 1);
      o.eyeSweep = 0.65 * Math.sin(p * TAU);
      o.noseTwitch = Math.abs(Math.sin(clock * 0.05)) * k;
      break;
    case 'stretch':
      o.upperLift = 0.14 * E;
      o.headNod = -0.2 * E;
      break;
    case 'hamster_tiny_yawn':
      o.mouthOpen = 0.78 * E;
      o.bodyScaleY = 1 + 0.065 * E;
      o.eyeSqueeze = E;
      break;
    case 'hamster_cheek_wiggle': {
      const w = reduceMotion ? 0 : Math.sin(p * 4 * Math.PI);
      o.cheekL = Math.max(0, w) * 0.22;
      o.cheekR = Math.max(0, -w) * 0.22;
      break;
    }
    case 'hamster_paw_rub':
      o.pawRub = reduceMotion ? 0.5 : E;
      break;
    case 'hamster_ear_twitch':
      o.earFlick = 0.3 * Math.sin(p * 4 * TAU) * E * k;
      break;
    case 'hamster_offer_seed':
      o.offerSide = meta && (meta.side === 'L' || meta.side === 'R') ? meta.side : 'R';
      o.offer = p >= 0.14 && p <= 0.86 ? Math.sin(((p - 0.14) / 0.72) * Math.PI) : 0;
      o.headTilt = 0.08 * o.offer * (o.offerSide === 'L' ? -1 : 1);
      break;
    case 'hamster_tummy_boing':
      o.bodyScaleY = 1 - 0.065 * Math.abs(Math.sin(p * 4 * Math.PI)) * k;
      break;
    case 'hamster_happy_munch':
      o.holdSeed = true;
      o.seedHigh = true;
      o.munch = Math.abs(Math.sin(clock * 0.03)) * k;
      o.cheek = 0.12 * E;
      o.bodyBounce = 0.052 * Math.abs(Math.sin(clock * 0.012)) * k;
      break;
    case 'ear':
      o.earFlick = p * 1700 < 420 ? 0.32 * Math.sin((p * 1700 / 420) * Math.PI) * (reduceMotion ? 0.5 : 1) : 0;
      break;
    case 'lookL':
      o.headTurn = 0.4 * E;
      break;
    case 'lookR':
      o.headTurn = -0.4 * E;
      break;
    case 'tilt':
      o.headTilt = 0.2 * E;
      break;
    default:
      break;
  }
  return o;
}

// One semi-implicit step of a spring toward 0: velocity then position; answers the new position.
function springStep(s, k, c, dt) {
  s.vel += (-k * s.pos - c * s.vel) * dt;
  s.pos += s.vel * dt;
  return s.pos;
}

export { createHamsterActPose, computeHamsterActPose, springStep };
