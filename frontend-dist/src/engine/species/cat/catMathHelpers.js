// Pure curves and rules of the cat: yawn shape, effective head scale, angry-eye parameters, layered-neck
// occlusion by the arms, desk presence and particle anchors.
import { UPRIGHT_LAYERED_NECK_IDS, isSolidDepthOccluderMesh } from '../../petOutlinePass.js?v=1';

// The neck items drawn between the cat's fur and its chin and arms: the outline pass's list.
const CAT_LAYERED_NECK_IDS = UPRIGHT_LAYERED_NECK_IDS;
const isSolidCatDepthOccluderMesh = isSolidDepthOccluderMesh;

const DEFAULT_HEAD_SCALE = Object.freeze([0.816, 0.867, 0.85]);
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
// Small enough to be inlined wherever it is called (a call out of line boxes its numbers).
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const mix = (a, b, t) => a + (b - a) * t;

function createYawnCurves() {
  return { active: false, open: 0, smack: 0, mouthX: 0, mouthY: 0, tongueCurl: 0, lid: 0, squint: 0, hideNose: false, headPitch: 0, headRoll: 0, lean: 0, earFlatten: 0, chestSwell: 0, tailLift: 0 };
}

function resetYawnCurves(out) {
  out.active = false;
  out.open = 0;
  out.smack = 0;
  out.mouthX = 0;
  out.mouthY = 0;
  out.tongueCurl = 0;
  out.lid = 0;
  out.squint = 0;
  out.hideNose = false;
  out.headPitch = 0;
  out.headRoll = 0;
  out.lean = 0;
  out.earFlatten = 0;
  out.chestSwell = 0;
  out.tailLift = 0;
}

// The yawn's curves at q[0] (its progress, 0 to 1; through an array: a number passed to a function this size
// is boxed) into `out`, reset first.
function computeCatYawnCurves(q, out = createYawnCurves()) {
  const t = q[0];
  resetYawnCurves(out);
  if (!(t > 0.001 && t < 0.999)) return out;
  const o = (0.42 * smooth(0.05, 0.22, t) + 0.58 * smooth(0.2, 0.42, t)) * (1 - smooth(0.62, 0.79, t));
  const s = t >= 0.81 && t <= 0.9 ? Math.sin((Math.PI * (t - 0.81)) / 0.09) : 0;
  const n = smooth(0.64, 0.8, t) * (1 - smooth(0.8, 0.96, t));
  out.open = o;
  out.smack = s;
  if (o > 0.01 || s > 0.01) {
    out.mouthX = Math.max(mix(0.3, 1.04, o ** 0.82), 0.36 * s);
    out.mouthY = Math.max(mix(0.22, 1.2, o ** 1.05), 0.22 * s);
  }
  out.tongueCurl = smooth(0.26, 0.48, t) * (1 - smooth(0.58, 0.76, t));
  out.lid = smooth(0.02, 0.2, t) * (1 - smooth(0.76, 0.97, t));
  out.squint = out.lid;
  out.hideNose = o > 0.14;
  out.headPitch = -0.24 * o + 0.068 * n;
  out.headRoll = 0.095 * o;
  out.lean = -0.078 * o + 0.022 * n;
  out.earFlatten = smooth(0.08, 0.34, t) * (1 - smooth(0.66, 0.9, t));
  out.chestSwell = smooth(0.06, 0.42, t) * (1 - smooth(0.63, 0.84, t));
  out.tailLift = smooth(0.1, 0.4, t) * (1 - smooth(0.68, 0.95, t));
  out.active = o > 0.001 || out.squint > 0.001 || s > 0.001;
  return out;
}

function resolveEffectiveHeadScale(skin) {
  const raw = skin && Array.isArray(skin.headScale) ? skin.headScale : [];
  const scale = DEFAULT_HEAD_SCALE.map((d, i) => (typeof raw[i] === 'number' && raw[i] > 0 && Number.isFinite(raw[i]) ? raw[i] : d));
  const r = clamp(skin && Number.isFinite(skin.headRoundness) ? skin.headRoundness : 0, 0, 1);
  scale[0] *= mix(1, 0.91, r);
  scale[1] *= mix(1, 1.13, r);
  scale[2] *= mix(1, 1.03, r);
  const aspect = scale[0] / scale[1];
  return { scale, aspect, earComp: mix(1, aspect, 0.72), lift: 0.048 * r };
}

// Fills `out` when given (the frame reuses one), else answers a new record.
function resolveCatAngryEyeParams({ angry = false, soothing = false, happy = false, keyboardFlipping = false, angryBlend = 0, eyeShut = false, typingHappy = false, starCelebrate = false, cozySquint = false, happyBlend = 0, stretchSquint = 0 } = {}, out = {}) {
  const h = (happy || soothing) && !keyboardFlipping;
  const target = keyboardFlipping || (angry && !h) ? 1 : 0;
  const rate = keyboardFlipping ? 12 : target ? 12 : h ? 18 : 6.5;
  const happyEyes = !keyboardFlipping && (happy || soothing || typingHappy || starCelebrate || cozySquint);
  const suppressed = !keyboardFlipping && (eyeShut || happyEyes);
  const anger = suppressed ? 0 : angryBlend;
  out.target = target;
  out.rate = rate;
  out.slitWeight = target;
  out.happyEyes = happyEyes;
  out.anger = anger;
  out.angryLid = anger > 0.04;
  out.lidDir = happyBlend > 0.25 || happyEyes || stretchSquint > 0.22 ? -1 : 1;
  return out;
}

function shouldCatArmOccludeLayeredNeck({ side, licking = false, activeLickSide = null, isBreak = false, yarnBatSide = null, owActive = false, owPhase = null, rcActive = false, rcPhase = null, rcBlocked = false } = {}) {
  if (licking && activeLickSide === side) return true;
  if (isBreak && yarnBatSide === side) return true;
  if (owActive && (owPhase === 'celebrate' || (owPhase === 'wave' && side === 'R'))) return true;
  if (rcBlocked) return true;
  return !!(rcActive && rcPhase === 'reject');
}

// How much of the desk gear is out (0..1): whatever pulls it away most wins (a drag, the dock, the belly-up
// and sleep poses, a stretch, a tail act, a recycle action that buries the file); a switch actor hiding the
// desk takes it all. `q` holds the blends: {drag, dock, belly, sleepPose, stretch, tailAct, recycleRetract,
// hideDesk}, with `stretch` already the stretch term.
function computeCatDeskPresence(q) {
  const away = Math.max(smooth(0, 0.68, q.drag), smooth(0, 0.55, q.dock), smooth(0, 0.42, q.belly), smooth(0, 0.42, q.sleepPose),
    q.stretch, smooth(0, 0.28, q.tailAct), q.recycleRetract > 0 ? q.recycleRetract : 0);
  if (q.hideDesk) return 0;
  return clamp(1 - away, 0, 1);
}

// Where each kind of particle starts beside the head (x towards the desk side) and how far up it drifts, in px.
const PARTICLE_START = Object.freeze({
  sweat: Object.freeze({ x: 0.62, y: 0.44, rise: -22 }),
  anger: Object.freeze({ x: -0.52, y: 0.56, rise: 22 }),
  other: Object.freeze({ x: 0, y: 0.85, rise: 48 }),
});

// Where a particle is on screen (pixels) and how it looks: sweat on the desk side, anger on the other.
// `project(start, deskDir)` answers the screen point of the head offset by `start.x * deskDir`, `start.y`
// (offsets given as a record: numbers passed to a call that is not inlined are boxed).
function computeCatParticleScreenPos(kind, project, { deskDir = 1, age = 0, life = 1, stageW = 420 } = {}, out = {}) {
  const p = clamp(life > 0 ? age / life : 1, 0, 1);
  const scale = clamp(stageW / 420, 0.3, 2);
  const start = kind === 'sweat' ? PARTICLE_START.sweat : kind === 'anger' ? PARTICLE_START.anger : PARTICLE_START.other;
  const base = project(start, deskDir);
  out.x = base.x;
  out.y = base.y - start.rise * p * scale;
  out.scale = scale;
  out.opacity = 1 - p ** 1.6;
  return out;
}

export {
  DEFAULT_HEAD_SCALE, createYawnCurves, computeCatYawnCurves, resolveEffectiveHeadScale, resolveCatAngryEyeParams,
  shouldCatArmOccludeLayeredNeck, computeCatDeskPresence, computeCatParticleScreenPos, CAT_LAYERED_NECK_IDS, isSolidCatDepthOccluderMesh,
};
