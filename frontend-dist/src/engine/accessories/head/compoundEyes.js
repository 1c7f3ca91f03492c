// The painted eyes of a head item that join the spider's face: they blink with its blink wave, look where it
// looks and share its moods, from the face record the spider renderer hands the item each frame. Without
// that record (a still preview of the item alone) they blink on their own slow wave.
import { computeStandaloneTrieye3EyeWave } from '../../spiderPostureMath.js?v=1';

// Closures at or above this shut an eye, as they shut the spider's own.
const SHUT_AT = 0.54;
const SHUT_LID = 0.16;
const GAZE_ROOM = 0.92 * (0.058 - 0.03);
const ANGRY_TILT = 0.24;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

// One eye's pose. `side` is -1, 0 or 1 across the face; `closure` 0 open .. 1 shut.
function poseCompoundEye(eye, side, face, closure) {
  const f = face || null;
  const c = clamp(num(closure), 0, 1);
  const asleep = !!(f && f.asleep);
  const sad = !!(f && f.sad);
  const shield = !!(f && f.shieldClosed);
  const dizzy = !!(f && f.dizzy);
  const happy = !!(f && f.happy) && !asleep;
  const angry = f ? clamp(num(f.angryBlend), 0, 1) : 0;
  const style = f ? f.eyeStyle : 'auto';
  const shut = asleep || sad || shield || c >= SHUT_AT;
  const open = !dizzy && !happy && !shut;
  // A closing eye narrows before it shuts; a shut one keeps a thin lid of its rim under its line.
  eye.open.visible = !dizzy && !happy;
  eye.open.scale.set(1 + 0.08 * (shut ? 1 : c), shut ? SHUT_LID : 1 - 0.88 * c, 1);
  eye.pupilGroup.visible = open;
  eye.blink.visible = !dizzy && !happy && !asleep && !sad && shut;
  eye.sleep.visible = !dizzy && (asleep || sad) && !shield;
  eye.happy.visible = !dizzy && happy && !shield;
  eye.dizzy.visible = dizzy;
  if (dizzy) eye.dizzy.rotation.z = (side > 0 ? -1 : 1) * num(f.dizzySpin);
  eye.starCross.visible = open && style === 'starry';
  eye.halfLid.visible = open && style === 'sleepy_half' && angry < 0.15;
  eye.tilt.rotation.z = side * ANGRY_TILT * angry;
  eye.tilt.scale.setScalar(f ? clamp(num(f.eyeScaleMul) || 1, 0.6, 1.6) : 1);
  let gx = f ? clamp(num(f.gazeX), -1, 1) * GAZE_ROOM : 0;
  let gy = f ? clamp(num(f.gazeY), -1, 1) * GAZE_ROOM : 0;
  const reach = Math.hypot(gx, gy);
  if (reach > GAZE_ROOM) {
    gx *= GAZE_ROOM / reach;
    gy *= GAZE_ROOM / reach;
  }
  eye.pupilGroup.position.set(gx, gy, 0);
}

// Drives `eyes` (left to right; built by the item) every frame. `closureIndex` maps each eye to its place
// in the face record's closures (the spider's own eyes sit between the item's).
function bindCompoundEyes(eyes, animators, closureIndex) {
  const still = new Array(eyes.length).fill(0);
  const sides = eyes.map((_, i) => (eyes.length < 2 ? 0 : Math.sign(i - (eyes.length - 1) / 2)));
  const step = (now, ctx) => {
    const face = ctx && ctx.spiderFace;
    const closes = face && Array.isArray(face.blinkCloses) ? null : computeStandaloneTrieye3EyeWave(num(now), !!(ctx && ctx.reduceMotion), still);
    for (let i = 0; i < eyes.length; i += 1) {
      poseCompoundEye(eyes[i], sides[i], closes ? null : face, closes ? closes[i] : face.blinkCloses[closureIndex[i]]);
    }
  };
  // Posed also under reduced motion: the eyes follow the face, they do not swing.
  step.poseDriven = true;
  animators.push(step);
  return step;
}

export { bindCompoundEyes, poseCompoundEye, SHUT_AT };
