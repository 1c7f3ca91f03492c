// The chinchilla's frame: springs and blends, the rain scene, the body re-shaped from its rest copy, the belly,
// head, tail, ears, whiskers, eyes, blush, mouth, paws (desk, acorn, drum, umbrella), accessories, dock and
// overlays, in the renderer's order.
import { isPlushHoodAccessory, isEarOutHoodAccessory } from '../../shopCatalog.js?v=1';
import { CHINCHILLA_TIMING, CHINCHILLA_BELLY_RADII } from '../../chinchillaConfig.js?v=1';
import { computeChinchillaSleepTransform } from '../../chinchillaSleepPose.js?v=1';
import { clamp, clamp01, smoothstep, lerp, easeK, ease, easeUpDown, progressOf, createSpring, stepSpring } from '../speciesMath.js?v=1';
import { layFacePatch, FACE, surfacePoint } from '../facePatches.js?v=1';
import { HEAD, addHeadReactions, addShieldTurn, addRecycleBody, tintBlush, poseDizzyEyes, owPawGoal, hideEarsUnderHat } from '../speciesPoseShared.js?v=1';
import { shapeUprightForelimb } from '../uprightForelimbs.js?v=1';
import { createRainState, stepRainBlend, rainScenePose, rainDropPose, splashDropPose } from './chinchillaRain.js?v=1';
import { createBellyPokeState } from './chinchillaBelly.js?v=1';
import { CHINCHILLA_BODY_H, CHINCHILLA_HEAD_R, CHINCHILLA_HEAD_AT, CHINCHILLA_EAR_AT, CHINCHILLA_BELLY_AT } from './chinchillaModel.js?v=1';

const T = CHINCHILLA_TIMING;
const BELLY = Object.freeze({ k: T.BELLY_SPRING_K, c: T.BELLY_SPRING_C, lo: -0.32, hi: 0.28 });
const PET = Object.freeze({ k: T.PET_SPRING_K, c: T.PET_SPRING_C, lo: -0.32, hi: 0.26 });
const HEAD_WEIGHTS = Object.freeze({ dizzyRate: 0.0072, dizzy: [0.11, 0.16, 0.17], snow: [0.2, 0.1], shake: [0.25, 0.11], ow: [-0.08, -0.07, 0.08] });
const CROWN_BUILTINS = new Set(['classic', 'retro', 'glasses']);
const _g = { x: 0, y: 0, z: 0 };
const _sleep = {};
const _rain = {};
const _drop = {};
const _splash = {};
const _surf = { x: 0, y: 0, z: 0 };
const _bodyIn = new Float64Array(8);
const _hoodTarget = { cheekXMul: 1, cheekScaleXMul: 1, cheekZAdd: 0, earOffsetY: 0, earOffsetZ: 0 };
const BUILTIN_ITEMS = Object.freeze(['classic', 'retro', 'glasses']);
const KEY_STEP = Object.freeze({ sink: 'spring', fade: 5.2, mixMax: 0.72 });
const OW_PAWS = Object.freeze([0.86, 1.5, 0.9, 1.6, 0.94]);

// The jowls and ears under a hood: hoods draw the jowls in and forward, ear-out hoods raise the ears.
function computeChinchillaHoodCoopTargets(hoodWorn, earOutHood, out = {}) {
  out.cheekXMul = hoodWorn ? 0.88 : 1;
  out.cheekScaleXMul = hoodWorn ? 0.88 : 1;
  out.cheekZAdd = hoodWorn ? 0.025 : 0;
  out.earOffsetY = earOutHood ? 0.035 : 0;
  out.earOffsetZ = earOutHood ? 0.03 : 0;
  return out;
}

// Eases the hood fitting toward its targets, field by field (a keyed store would box each number).
function blendHood(h, t, k) {
  h.cheekXMul += (t.cheekXMul - h.cheekXMul) * k;
  h.cheekScaleXMul += (t.cheekScaleXMul - h.cheekScaleXMul) * k;
  h.cheekZAdd += (t.cheekZAdd - h.cheekZAdd) * k;
  h.earOffsetY += (t.earOffsetY - h.earOffsetY) * k;
  h.earOffsetZ += (t.earOffsetZ - h.earOffsetZ) * k;
}

function createChinchillaAnimState() {
  return {
    sleep: 0, breakBlend: 0, dizzy: 0, anger: 0, shield: 0, peek: 0, happy: 0, stretch: 0, belly: createSpring(BELLY), pet: createSpring(PET),
    wasPetting: false, petSide: 0, rub: 0, yaw: 0, pitch: 0, roll: 0, tailPitch: 0, tailYaw: 0, tailRoll: 0, wagPhase: 0, lid: 0,
    gazeX: 0, gazeY: 0, rain: createRainState(), pokes: createBellyPokeState(), hood: { ..._hoodTarget }, fwd: 0, breathPhase: 0, breath: 0,
    lastBody: new Float64Array(8).fill(NaN), firstFrame: true, dizzyWas: false, dizzyEndAt: -1e9,
  };
}

function stepSpringsAndBlends(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const dt = F.dt;
  const petting = !!sm.pet;
  if (A.wasPetting && !petting && !rm) {
    A.pet.vel += 6.6;
    A.belly.vel -= 1.6;
  }
  A.wasPetting = petting;
  A.pet.target = petting ? -0.15 - Math.min(0.055, 0.055 * A.rub) : 0;
  stepSpring(A.pet, F);
  stepSpring(A.belly, F);
  r.petRubImpulse = (r.petRubImpulse || 0) * Math.exp(-5.2 * dt);
  A.rub = r.petRubImpulse;
  A.petSide = ease(A.petSide, petting ? sm.petSide || 0 : A.petSide, 10, dt);
  const asleep = f.asleep && !f.isBreak && F.d < 0.35;
  A.sleep = A.firstFrame ? (asleep ? 1 : 0) : easeUpDown(A.sleep, asleep ? 1 : 0, 5.5, 5.5, dt, rm);
  r.sleepBlend = A.sleep;
  A.breakBlend = easeUpDown(A.breakBlend, f.isBreak ? 1 : 0, 7.5, 7.5, dt, rm);
  const dizzyOn = f.dizzy && !f.asleep && !f.isBreak && F.d < 0.35;
  A.dizzy = easeUpDown(A.dizzy, dizzyOn ? 1 : 0, 14, 9, dt, rm);
  A.anger = easeUpDown(A.anger, f.angry ? 1 : 0, 10, 10, dt, rm);
  A.shield = easeUpDown(A.shield, f.passwordShield ? 1 : 0, 12, 12, dt, rm);
  A.peek = easeUpDown(A.peek, f.passwordPeek ? 1 : 0, 10, 10, dt, rm);
  const stretching = sm.act === 'stretch' && F.now >= sm.actStartAt && !f.asleep;
  A.stretch = easeUpDown(A.stretch, stretching ? 1 : 0, 6, 6, dt, rm);
  r.stretchBlend = A.stretch;
  A.breathPhase += dt * (f.asleep ? 0.9 : 1.5);
  A.breath = rm ? 0 : Math.sin(A.breathPhase);
  r.breath = A.breath;
}

function stepRain(r, F) {
  const A = r.A;
  const f = F.flags;
  const shown = f.isBreak && !f.asleep && !r.sm.switchAnimating && r.dockBlend < 0.15;
  stepRainBlend(A.rain, shown, F);
  const pose = rainScenePose(A.rain, F, r.reduceMotion, _rain);
  const R = r.rain;
  R.group.visible = A.rain.blend > 0.002;
  r._rainShown = R.group.visible;
  if (!R.group.visible) return pose;
  const u = R.umbrella;
  u.root.scale.setScalar(0.84 * Math.max(0.001, pose.umbrellaScale));
  u.pivot.position.y = 2.98 + pose.bounce;
  u.pivot.rotation.set(pose.tilt, 0, pose.swing);
  const mini = R.mini;
  const dir = r.DESK_DIR;
  mini.root.position.set(1.22 * dir, pose.hopLift, 0.44);
  mini.root.rotation.set(0, -0.34 * dir, pose.miniRock);
  const ms = Math.max(0.001, pose.miniScale);
  mini.root.scale.set(ms * pose.miniScaleX, ms * pose.miniScaleY, ms * pose.miniScaleX);
  mini.flower.rotation.z = pose.flowerSway;
  const ts = F.now / 1000;
  for (let i = 0; i < R.drops.length; i += 1) {
    const d = R.drops[i];
    d.visible = pose.dropsShown;
    if (!d.visible) continue;
    rainDropPose(d.userData.layout, ts, _drop);
    d.position.set(_drop.x, _drop.y, _drop.z);
    d.scale.set(1, _drop.stretch, 1);
  }
  const p = pose.splashP;
  for (let i = 0; i < R.splash.length; i += 1) {
    const s = R.splash[i];
    s.visible = p >= 0 && p < 1 && !r.reduceMotion;
    if (!s.visible) continue;
    splashDropPose(s.userData.layout, p, _splash);
    s.position.set(_splash.x, _splash.y, _splash.z);
    s.scale.setScalar(0.038 * Math.max(0.01, _splash.scale));
  }
  return pose;
}

function stepDeskAndKeys(r, F) {
  const f = F.flags;
  const actor = r._switchActor;
  const follow = !f.isBreak && !r.config.showcaseMode && !r.config.studioStillMode && !r.sm.switchAnimating;
  const presence = actor && actor.hideDesk ? 0 : 1 - Math.max(smoothstep(0, 0.68, F.d), smoothstep(0, 0.55, r.dockBlend));
  r._stepDesk(F, follow, presence);
  r._stepKeys(F, KEY_STEP);
}

// The body re-shaped from its rest copy by eight inputs: squash, width, stretch, breath, purr lift, lean across,
// lean forward and the belly's push; only when one moved by more than 0.0001.
function deformBody(r, q) {
  const last = r.A.lastBody;
  let same = true;
  for (let i = 0; i < 8; i += 1) if (!(Math.abs(last[i] - q[i]) <= 0.0001)) same = false;
  if (same) return false;
  last.set(q);
  const [s, w, stretch, breath, purr, leanX, leanZ, push] = q;
  const pos = r.bodyMesh.geometry.attributes.position;
  const a = pos.array;
  const base = r.bodyRest;
  const H = CHINCHILLA_BODY_H;
  for (let i = 0; i < a.length; i += 3) {
    const y0 = base[i + 1];
    const h = y0 / H;
    const mid = Math.sin(Math.PI * clamp01(h));
    const across = w * (1 - 0.055 * stretch * mid) * (1 + 0.012 * breath * mid);
    const y = y0 * s * (1 + 0.11 * stretch) + purr * h;
    const front = base[i + 2] > 0.2 ? push * mid : 0;
    a[i] = base[i] * across + leanX * y;
    a[i + 1] = y;
    a[i + 2] = base[i + 2] * (1 + 0.012 * breath * mid) + front + leanZ * y;
  }
  pos.needsUpdate = true;
  r.bodyMesh.geometry.computeBoundingSphere();
  r.bodyMesh.geometry.computeBoundingBox();
  return true;
}

function poseBody(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const rm = r.reduceMotion;
  const now = F.now;
  const root = r.bodyRoot;
  r._applyDragSwing(root, F, 0, 0.08);
  const m = F.recycle;
  addRecycleBody(root, m);
  const sl = computeChinchillaSleepTransform(A.sleep, now / 1000, _sleep);
  const piv = r.bodyPivot;
  piv.rotation.x = -sl.bodyPitch * 0.5;
  piv.position.set(0, sl.bodyDrop * 0.6, sl.bodyBack * 0.5);
  const purr = act === 'chinchilla_cozy_purr' ? E : 0;
  const flick = act === 'chinchilla_tail_flick' ? E : 0;
  piv.rotation.z = (rm ? 0 : Math.sin(3 * Math.PI * p) * 0.085 * purr - Math.sin(3 * Math.PI * p) * 0.075 * flick) + 0.03 * F.mg.swayZ;
  piv.scale.set(sl.bodyScaleX, sl.bodyScaleY, sl.bodyScaleZ);
  const pet = rm ? 0 : A.pet.pos;
  const belly = A.belly.pos + (act === 'belly_drum' ? Math.sin(6 * Math.PI * p) * 0.045 * E : 0);
  const s = clamp(1 + 0.34 * pet + 0.32 * (r.dragBounce || 0) * F.d + 0.52 * (r.dragStretch || 0) - 0.065 * (r.sm.thump || 0) + 0.1 * belly, 0.8, 1.2);
  let fwd = 0;
  if (!f.asleep && !f.isBreak && F.d < 0.2) fwd = f.hover ? 0.06 : f.mousing ? 0.04 : 0;
  A.fwd = ease(A.fwd, fwd + (m.active ? m.torsoFwd * 0.3 : 0), 7, F.dt);
  const leanX = (m.active ? m.torsoShearX * 0.3 : 0);
  const q = _bodyIn;
  q[0] = s;
  q[1] = 1 / Math.sqrt(s);
  q[2] = A.stretch;
  q[3] = A.breath;
  q[4] = rm ? 0 : Math.sin(4 * Math.PI * p) * 0.038 * purr;
  q[5] = leanX;
  q[6] = A.fwd;
  q[7] = 0.04 * belly;
  deformBody(r, q);
  r._bodyS = s;
  r._purrLift = q[4];
  r.upperShearX = leanX;
  r.upperShearZ = A.fwd;
  // The belly follows its spring and the sleep breath.
  const R = CHINCHILLA_BELLY_RADII;
  const b = r.belly;
  b.scale.set(R[0] * (1 + 0.42 * belly) * sl.bellyScaleX, R[1] * (1 - 0.28 * belly) * sl.bellyScaleY, R[2] * (1 + 0.72 * belly) * sl.bellyScaleZ);
  b.position.set(CHINCHILLA_BELLY_AT.x + leanX * 0.72, CHINCHILLA_BELLY_AT.y * s + sl.bellyLift, CHINCHILLA_BELLY_AT.z + A.fwd * 0.72);
  r.bodyBounce = sl.bellyLift;
  // Hind feet kick while dragged.
  const flail = F.phys ? F.phys.flailEnergy : 0;
  for (let i = 0; i < r.hindFeet.length; i += 1) {
    const foot = r.hindFeet[i];
    const kick = !f.asleep && r.dockBlend < 0.15 && !rm ? Math.sin(0.014 * now + i * Math.PI) * (0.04 + 0.22 * flail) * F.d : 0;
    foot.group.position.set(foot.rest.x, foot.rest.y + Math.max(0, kick), foot.rest.z + kick);
  }
}

function poseHead(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const now = F.now;
  const pointer = F.pointer;
  let yaw = 0;
  let nod = 0;
  let roll = 0;
  if (r.config.gazeFollowMouse !== false && !f.asleep && A.dizzy < 0.5 && pointer) {
    yaw = clamp(0.36 * pointer.x, -0.34, 0.34);
    nod = clamp(0.24 * pointer.y - 0.05, -0.24, 0.16);
  }
  const meta = sm.actMeta && sm.actMeta.side === 'L' ? -1 : 1;
  switch (act) {
    case 'hold_acorn': yaw += Math.sin(2 * Math.PI * p) * 0.16; nod += 0.14 * E; roll += Math.sin(2 * Math.PI * p) * 0.12; break;
    case 'ear_listen': yaw += Math.sin(Math.PI * p) * 0.14; roll += 0.18 * E; break;
    case 'chinchilla_ear_radar': yaw += Math.sin(2 * Math.PI * p) * 0.12 * E; roll += Math.sin(2 * Math.PI * p) * 0.18 * E; break;
    case 'chinchilla_tail_flick': yaw += 0.18 * E; break;
    case 'chinchilla_offer_acorn': yaw += 0.06 * E * meta; roll += 0.09 * E * meta; break;
    case 'big_yawn': nod -= 0.22 * E; break;
    case 'chinchilla_tail_sway': nod += Math.sin(2 * Math.PI * p) * 0.07 * E; break;
    case 'chinchilla_paw_chin': nod -= 0.06 * E; roll += 0.15 * E; break;
    case 'chinchilla_cozy_purr': roll += Math.sin(3 * Math.PI * p) * 0.095 * E; break;
    default: break;
  }
  nod -= 0.24 * A.stretch;
  roll += Math.sin(2 * Math.PI * p) * 0.08 * A.stretch;
  if (sm.pet) roll += 0.16 * A.petSide + (rm ? 0 : Math.sin(0.024 * now) * 0.065 * Math.max(0.25, A.rub));
  A.yaw = ease(A.yaw, yaw, 10, F.dt);
  A.pitch = ease(A.pitch, nod, 10, F.dt);
  A.roll = ease(A.roll, roll, 9, F.dt);
  const H = HEAD;
  H[0] = A.pitch + _sleep.headPitch;
  H[1] = A.yaw;
  H[2] = A.roll + _sleep.headRoll;
  addHeadReactions(r, F, A.dizzy, HEAD_WEIGHTS);
  addShieldTurn(A.shield, A.peek);
  const head = r.head;
  head.rotation.set(H[0], H[1], H[2], 'YXZ');
  const s = r._bodyS || 1;
  const hh = CHINCHILLA_HEAD_AT.y * s * (1 + 0.11 * A.stretch) + r._purrLift;
  head.position.set(CHINCHILLA_HEAD_AT.x + r.upperShearX * hh, hh, CHINCHILLA_HEAD_AT.z + r.upperShearZ * hh);
  head.scale.setScalar(1);
}

function poseTail(r, F, act, p, E) {
  const A = r.A;
  const rm = r.reduceMotion;
  const happy = A.happy;
  A.wagPhase += F.dt * lerp(2.6, 8.2, happy);
  const amp = lerp(0.065, 0.22, happy) * (1 - A.sleep);
  let pitch = clamp(-0.6 * (r.sm.thump || 0) * 0.3 + 0.5 * A.belly.pos + 0.2 * A.stretch + 0.1 * (r.bodyBounce || 0), -0.3, 0.36);
  let yaw = rm ? 0 : Math.sin(A.wagPhase) * amp;
  let roll = 0;
  if (act === 'chinchilla_tail_sway') {
    if (rm) { pitch += 0.06 * E; yaw += 0.14 * E; roll += 0.08 * E; }
    else { pitch += Math.sin(4 * Math.PI * p) * 0.14 * E; yaw += Math.sin(2 * Math.PI * p) * 0.34 * E; roll += Math.sin(2 * Math.PI * p) * 0.22 * E; }
  } else if (act === 'chinchilla_tail_flick') {
    if (rm) { pitch += 0.12 * E; yaw += 0.2 * E; roll += 0.1 * E; }
    else { pitch += Math.abs(Math.sin(3 * Math.PI * p)) * 0.22 * E; yaw += Math.sin(5 * Math.PI * p) * 0.44 * E; roll += Math.sin(5 * Math.PI * p) * 0.24 * E; }
  }
  A.tailPitch = ease(A.tailPitch, pitch, 14, F.dt);
  A.tailYaw = ease(A.tailYaw, yaw, 14, F.dt);
  A.tailRoll = ease(A.tailRoll, roll, 14, F.dt);
  r.tailGroup.rotation.set(-A.tailPitch, A.tailYaw * r.DESK_DIR, A.tailRoll);
  r.tailGroup.scale.x = r.DESK_DIR;
}

function poseEars(r, F, act, p, E) {
  const A = r.A;
  const rm = r.reduceMotion;
  const now = F.now;
  const sl = _sleep;
  const dock = F.dock;
  for (let i = 0; i < 2; i += 1) {
    const side = i === 0 ? 'L' : 'R';
    const s = i === 0 ? -1 : 1;
    const e = r.ears[side];
    let pitch = 0.06 + sl.earPitch;
    let yaw = 0.14;
    let roll = 0.22 + sl.earRoll + 0.1 * A.happy;
    if (act === 'ear' && !rm) roll += 0.22 * Math.sin(Math.PI * clamp01((now - r.sm.actStartAt) / 420));
    if (act === 'ear_listen') pitch += Math.sin(4 * Math.PI * p) * 0.24 * E;
    if (act === 'chinchilla_ear_radar') {
      if (rm) { yaw += 0.14 * E; roll += 0.12 * E; }
      else {
        const w = Math.sin(4 * Math.PI * p + (i === 0 ? 0 : 0.85 * Math.PI));
        yaw += w * 0.28 * E;
        roll += w * 0.22 * E;
      }
    }
    if (act === 'chinchilla_nose_sniff' && !rm) roll += Math.sin(6 * Math.PI * p + i * Math.PI) * 0.13 * E;
    if (act === 'chinchilla_cozy_purr') { pitch += 0.12 * E; roll += 0.14 * E + (rm ? 0 : 0.032 * Math.sin(now * 0.03)); }
    pitch -= 0.14 * A.stretch;
    roll += 0.18 * A.stretch;
    if (!rm) roll += F.mg.earBounce * 0.6 + 0.2 * F.dd.earTwitch + (dock ? 0.2 * dock.earTwitch : 0) + 0.14 * A.dizzy * Math.sin(now * 0.012 + i);
    e.group.position.set(CHINCHILLA_EAR_AT.x * s, CHINCHILLA_EAR_AT.y + A.hood.earOffsetY, CHINCHILLA_EAR_AT.z + A.hood.earOffsetZ);
    e.group.rotation.set(pitch, -yaw * s, -roll * s, 'XYZ');
  }
  let wr = 0;
  if (!rm) {
    if (act === 'ear_listen') wr += Math.sin(0.022 * now) * 0.08 * E;
    if (act === 'chinchilla_nose_sniff') wr += Math.sin(0.042 * now) * 0.11 * E;
    wr += 0.05 * sl.pulse;
  }
  r.whiskers.rotation.z = wr;
  const sniff = act === 'chinchilla_nose_sniff' && !rm;
  r.noseMesh.position.set(0, -0.018 + (sniff ? Math.sin(10 * Math.PI * p) * 0.02 * E : 0), 0.764 + (sniff ? Math.abs(Math.sin(5 * Math.PI * p)) * 0.012 * E : 0));
}

function poseFace(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const dock = F.dock;
  const R = CHINCHILLA_HEAD_R;
  const yawnShut = act === 'big_yawn' ? smoothstep(0.18, 0.42, p) * (1 - smoothstep(0.72, 0.94, p)) > 0.45 : false;
  const flickShut = act === 'chinchilla_tail_flick' && p > 0.34 && p < 0.56;
  const purrShut = act === 'chinchilla_cozy_purr' && E > 0.15;
  let closed = f.asleep || now < (sm.blinkUntil || 0) || A.shield > 0.25 || yawnShut || flickShut || purrShut;
  if (dock && r.dockBlend > 0.35) closed = dock.blinkClose > 0.5;
  A.lid = ease(A.lid, closed ? 1 : 0, closed ? 30 : 14, F.dt);
  const style = r._eyeStyle();
  const shades = r._activeFaceAccessory === 'cool_shades' && r.headAccessoryGroup.visible;
  const dizzyEyes = A.dizzy > 0.18;
  const pleased = (A.happy > 0.35 || (dock && dock.patHappy > 0.2) || f.starCelebrate || (F.ow.active && F.ow.happyEyes) || F.recycle.happyEyes) && A.shield <= 0.25;
  let gx = 0;
  let gy = 0;
  if (F.pointer) {
    gx = F.pointer.x;
    gy = F.pointer.y;
  } else if (f.mousing) gx = -0.68 * r.DESK_DIR;
  else if (f.typing) gx = 0.45 * (r._lastKeySide || 1);
  A.gazeX = ease(A.gazeX, clamp(gx, -1, 1), 10, F.dt);
  A.gazeY = ease(A.gazeY, clamp(gy, -1, 1), 10, F.dt);
  const big = style === 'round_big';
  const wide = (1 + 0.85 * (dock ? dock.eyeScaleBoost : 0)) * (F.recycle.wideEyes ? 1.18 : 1);
  const eyeW = (big ? 0.152 : 0.136) * wide;
  const pupilR = big ? 0.088 : style === 'starry' ? 0.082 : 0.056;
  const show = !shades && !dizzyEyes;
  for (let i = 0; i < 2; i += 1) {
    const side = i === 0 ? 'L' : 'R';
    const s = i === 0 ? -1 : 1;
    const e = r.eyes[side];
    const peeking = side === 'R' && A.shield > 0.25 && A.peek > 0.08;
    const lid = peeking ? clamp01(A.lid - A.peek) : A.lid;
    const x = 0.34 * s;
    const y = 0.082;
    const happy = show && pleased;
    const bars = show && !happy && (lid > 0.65 || (f.asleep && !peeking) || F.recycle.sadEyes);
    const open = show && !happy && !bars;
    const h = eyeW * Math.max(0.18, 1 - 0.82 * lid);
    FACE[0] = x; FACE[1] = y; FACE[2] = eyeW / 2 + 0.014; FACE[3] = h / 2 + 0.014; FACE[4] = 0; FACE[5] = 0.006;
    layFacePatch(e.border, R, open);
    FACE[0] = x; FACE[1] = y; FACE[2] = eyeW / 2; FACE[3] = h / 2; FACE[4] = 0; FACE[5] = 0.008;
    layFacePatch(e.white, R, open);
    const px = x + A.gazeX * 0.068 * 0.5;
    const py = y + A.gazeY * 0.054 * 0.5;
    FACE[0] = px; FACE[1] = py; FACE[2] = pupilR / 2; FACE[3] = Math.min(pupilR, h) / 2; FACE[4] = 0; FACE[5] = 0.01;
    layFacePatch(e.pupil, R, open);
    const sp = big ? 0.028 : 0.016;
    FACE[0] = px + 0.014; FACE[1] = py + 0.016; FACE[2] = sp / 2; FACE[3] = sp / 2; FACE[4] = 0; FACE[5] = 0.012;
    layFacePatch(e.spark1, R, open && lid < 0.6);
    FACE[0] = px - 0.016; FACE[1] = py - 0.014; FACE[2] = sp / 4; FACE[3] = sp / 4; FACE[4] = 0; FACE[5] = 0.012;
    layFacePatch(e.spark2, R, open && big && lid < 0.6);
    const tw = 0.9 + 0.14 * Math.sin(now * 0.008 + i);
    const star = open && style === 'starry' && lid < 0.5;
    FACE[0] = px; FACE[1] = py; FACE[2] = 0.03 * tw; FACE[3] = 0.007 * tw; FACE[4] = 0; FACE[5] = 0.013;
    layFacePatch(e.starH, R, star);
    FACE[0] = px; FACE[1] = py; FACE[2] = 0.007 * tw; FACE[3] = 0.03 * tw; FACE[4] = 0; FACE[5] = 0.013;
    layFacePatch(e.starV, R, star);
    FACE[0] = x; FACE[1] = y + h * 0.28; FACE[2] = eyeW / 2 + 0.01; FACE[3] = h * 0.28; FACE[4] = 0; FACE[5] = 0.014;
    layFacePatch(e.halfLid, R, open && style === 'sleepy_half');
    FACE[0] = x; FACE[1] = y - 0.005; FACE[2] = eyeW / 2; FACE[3] = 0.011; FACE[4] = 0; FACE[5] = 0.008;
    layFacePatch(e.bar, R, bars);
    e.happy.visible = happy;
    if (happy) {
      surfacePoint(R, 0.33 * s, 0.085, 0.01, _surf);
      e.happy.position.set(_surf.x, _surf.y - 0.02, Math.max(_surf.z, 0.7));
      e.happy.rotation.set(0, 0.42 * s, 0);
    }
    e.brow.visible = show && A.anger > 0.15;
    if (e.brow.visible) {
      surfacePoint(R, x, y + 0.11, 0.012, _surf);
      e.brow.position.set(_surf.x, _surf.y, _surf.z);
      e.brow.rotation.set(0, 0.42 * s, -0.4 * s);
    }
  }
  poseDizzyEyes(r, A.dizzy, shades, now);
  const purr = act === 'chinchilla_cozy_purr' ? E : 0;
  const amt = clamp01(Math.max(A.happy, dock ? dock.patHappy : 0, 0.85 * A.shield, 0.85 * F.dd.blushBoost, 0.58 * purr));
  tintBlush(r, r.M.blush, amt, 0.42, 0.88);
  const bs = 1 + 0.2 * amt;
  FACE[0] = -0.51; FACE[1] = -0.052; FACE[2] = 0.066 * bs; FACE[3] = 0.036 * bs; FACE[4] = 0; FACE[5] = 0.005;
  layFacePatch(r.eyes.L.blush, R, true);
  FACE[0] = 0.51; FACE[1] = -0.052; FACE[2] = 0.066 * bs; FACE[3] = 0.036 * bs; FACE[4] = 0; FACE[5] = 0.005;
  layFacePatch(r.eyes.R.blush, R, true);
  // The yawn mouth.
  const yawn = act === 'big_yawn' ? smoothstep(0.1, 0.4, p) * (1 - smoothstep(0.7, 0.95, p)) : 0;
  const mouth = Math.max(yawn, F.ow.active && F.ow.phase === 'celebrate' ? 0.72 : 0, F.recycle.active ? F.recycle.mouthOpen : 0);
  r.yawnMouth.visible = mouth > 0.08;
  if (r.yawnMouth.visible) r.yawnMouth.scale.set(0.65 + 0.4 * mouth, 0.35 + 0.72 * mouth, 1);
}

function stepHappiness(r, F, act) {
  const A = r.A;
  const f = F.flags;
  const pleased = f.happy || F.now < A.pokes.happyUntil || (F.ow.active && F.ow.happyEyes) || A.stretch > 0.28 || act === 'chinchilla_offer_acorn';
  A.happy = easeUpDown(A.happy, pleased ? 1 : 0, 10, 10, F.dt, r.reduceMotion);
}

// The elbow's bend for a paw: outward, up and forward, from how high and how far forward the paw is.
function elbowBend(vp, out) {
  const s = vp.shoulder;
  const p = vp.position;
  const f = smoothstep(-0.12, 0.08, p.y - s.y);
  const l = smoothstep(0.68, 0.84, p.z - s.z) * smoothstep(0.42, 0.58, p.y) * (1 - f);
  out.x = 0.13 + 0.34 * f + 0.44 * l;
  out.y = 0.04 - 0.12 * f - 0.22 * l;
  out.z = 0.11 + 0.46 * f + 0.48 * l;
  return out;
}

function posePaws(r, F, act, p, E, rain) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const rm = r.reduceMotion;
  const k = smoothstep(0, 1, r.dockBlend);
  r.bodyRoot.updateMatrixWorld(true);
  const flail = F.phys ? F.phys.flailEnergy : 0;
  const bodyItem = !!r._activeBodyAccessory;
  const offerSide = sm.actMeta && sm.actMeta.side === 'L' ? 'L' : 'R';
  let reach = 0;
  for (let i = 0; i < 2; i += 1) {
    const side = i === 0 ? 'L' : 'R';
    const sg = i === 0 ? -1 : 1;
    const vp = r.vPaws[side];
    const rest = r.REST[side];
    const g = _g;
    let rate = 9;
    let done = false;
    const m = F.recycle;
    const rec = m.active ? (side === 'L' ? m.pawL : m.pawR) : null;
    if (r._switchActor) {
      g.x = rest.x; g.y = rest.y; g.z = rest.z - 0.3 * (r._switchActor.inBoxTuck || 0); r._bodyToScene(g); rate = 24;
    } else if (F.d > 0.16) {
      const ph = now * 0.013 + i * Math.PI;
      g.x = 0.5 * sg; g.y = 0.9 + (rm ? 0 : Math.sin(ph)) * lerp(0.06, 0.13, flail); g.z = 0.85; r._bodyToScene(g); rate = 22;
    } else if (rec && rec.active) {
      g.x = rec.x; g.y = rec.y; g.z = rec.z; r._bodyToScene(g); rate = 14;
    } else if (A.stretch > 0.05) {
      g.x = lerp(rest.x, 0.88 * sg, A.stretch); g.y = lerp(rest.y, 1.94, A.stretch); g.z = lerp(rest.z, 0.84, A.stretch); r._bodyToScene(g); rate = 10;
    } else if (act === 'hold_acorn') {
      g.x = 0.22 * sg; g.y = bodyItem ? 0.86 : 0.98; g.z = bodyItem ? 1.14 : 0.94; r._bodyToScene(g);
    } else if (act === 'chinchilla_offer_acorn' && side === offerSide) {
      const shake = rm ? 0 : Math.sin(8 * Math.PI * p) * 0.04;
      g.x = 0.4 * sg + shake; g.y = lerp(rest.y, 1.12, E); g.z = lerp(rest.z, 1.22, E); r._bodyToScene(g); rate = 14;
    } else if (act === 'chinchilla_paw_chin') {
      g.x = 0.36 * sg; g.y = 1.38 + 0.06 * E; g.z = 1.06; r._bodyToScene(g);
    } else if (act === 'belly_drum') {
      const beat = Math.max(0, Math.sin(6 * Math.PI * p + (i === 0 ? 0 : Math.PI))) * 0.08;
      g.x = 0.3 * sg; g.y = 0.8 + beat; g.z = 0.82 - 0.5 * beat; r._bodyToScene(g); rate = 24;
    } else if (F.ow.active && F.ow.blend > 0.08) {
      owPawGoal(r, F.ow, g, i, side, rest, rm, OW_PAWS); rate = 16;
    } else if (r._rainShown && side === 'R' && A.rain.blend > 0.3) {
      g.x = 1.02; g.y = 1.38 + 0.35 * rain.bounce; g.z = 0.68; r._bodyToScene(g); rate = 18;
    } else if (!f.isBreak && !f.asleep && r._deskPaw(side, vp, F)) {
      done = true;
    } else {
      const sl = _sleep;
      g.x = rest.x; g.y = rest.y + 0.012 * A.breath + 0.1 * A.belly.pos - 0.2 * sl.pawRest; g.z = rest.z - 0.1 * sl.pawRest; r._bodyToScene(g);
    }
    if (!done) r._easePaw(vp, g, r._switchActor && (r._switchActor.inBoxTuck || 0) >= 0.95 ? 1000 : rate, F.dt);
    reach += (vp.position.x - rest.x) * 0.5;
    const S = r.SHOULDER[side];
    const s = r._bodyS || 1;
    vp.shoulder.set(S.x + r.upperShearX * S.y, S.y * s, S.z + r.upperShearZ * S.y);
    r.bodyPivot.localToWorld(vp.shoulder);
    vp.foot.visible = true;
    if (!r._dockPaw(vp, F, k, 0.84, 1.04, vp.parts)) vp.foot.scale.setScalar(1);
    const showTube = k <= 0.32;
    elbowBend(vp, _g);
    shapeUprightForelimb(r, vp, _g.x, _g.y, _g.z, showTube);
    vp.root.visible = showTube;
    vp.root.position.copy(vp.shoulder);
    vp.root.scale.setScalar(0.22 * 0.96);
  }
  r._pawReach = reach;
  // The idle acorn in the paws.
  const acorn = r.acorn.group;
  const holding = act === 'hold_acorn' && E > 0.05;
  acorn.visible = holding;
  if (holding) {
    acorn.scale.setScalar(smoothstep(0, 0.25, E));
    acorn.rotation.set(rm ? 0 : Math.sin(0.004 * now) * 0.14, rm ? 0 : now * 0.0024, 0);
    acorn.position.set(0, bodyItem ? 0.9 : 1.02, bodyItem ? 1.14 : 0.96);
  }
}

function poseAccessories(r, F) {
  const A = r.A;
  const f = F.flags;
  const models = r.headphoneModels;
  const headId = r._activeHeadAccessory;
  const faceId = r._activeFaceAccessory;
  const shown = r.config.headphoneMode !== 'off' && !f.asleep;
  r.headAccessoryGroup.visible = shown;
  const underUmbrella = f.isBreak || r._rainShown;
  const way = r._accessoriesMakingWay || (r._accessoriesMakingWay = new Set());
  way.clear();
  for (let i = 0; i < BUILTIN_ITEMS.length; i += 1) {
    const id = BUILTIN_ITEMS[i];
    const active = id === headId || id === faceId;
    const makesWay = underUmbrella && CROWN_BUILTINS.has(id);
    if (makesWay) way.add(id);
    models[id].visible = active && !makesWay;
  }
  if (underUmbrella && headId && r.shopAccessories?.isCrownAccessory?.(headId)) way.add(headId);
  computeChinchillaHoodCoopTargets(isPlushHoodAccessory(headId), isEarOutHoodAccessory(headId), _hoodTarget);
  const k = r.reduceMotion ? 1 : easeK(12, F.dt);
  blendHood(A.hood, _hoodTarget, k);
  for (let i = 0; i < 2; i += 1) {
    const s = i === 0 ? -1 : 1;
    r.jowls[i].position.set(0.45 * s * A.hood.cheekXMul, -0.18, 0.06 + A.hood.cheekZAdd);
    r.jowls[i].scale.set(0.52 * A.hood.cheekScaleXMul, 0.42, 0.48);
  }
  const shopShown = !!headId && !models[headId] && shown && !(underUmbrella && r.shopAccessories?.isCrownAccessory?.(headId));
  hideEarsUnderHat(r, headId, shopShown, isPlushHoodAccessory(headId));
  const docked = r.dockBlend > 0.25;
  r.neckAccessoryGroup.visible = !docked;
  r.wingsAccessoryGroup.visible = !docked;
}

function poseDock(r, F) {
  const pose = r._stepDock(F, 0.21);
  const k = smoothstep(0, 1, r.dockBlend);
  const shrink = 1 - smoothstep(0.12, 0.68, k);
  r.torso.visible = shrink > 0.02;
  if (shrink < 1) r.torso.scale.setScalar(Math.max(0.02, shrink));
  else r.torso.scale.setScalar(1);
  r.tailGroup.visible = k <= 0.35;
  for (let i = 0; i < r.hindFeet.length; i += 1) r.hindFeet[i].group.visible = k <= 0.35;
  if (pose && pose.blend > 0.004) r._dockHead(F, k, 0.94);
  else r._dockPreviewTilt(0.26, -0.22);
}

function poseOverlays(r, F) {
  const f = F.flags;
  const rain = r._rainShown;
  const ov = r._ov || (r._ov = {});
  ov.pomoCrown = rain ? 1.82 : 1.18;
  ov.pomoAnchor = ov.pomoCrown + 0.3;
  ov.daydreamCrown = 1.18;
  ov.zzzVisible = f.asleep && r.dockBlend < 0.15;
  ov.zzzX = 0.55;
  ov.zzzY = 0.65;
  ov.particleAnchor = 0.85;
}

function poseChinchillaFrame(r, F) {
  const A = r.A;
  const sm = r.sm;
  stepSpringsAndBlends(r, F);
  const act = F.flags.asleep ? null : sm.act && F.now >= sm.actStartAt ? sm.act : null;
  const p = act ? progressOf(F.now, sm.actStartAt, sm.actUntil) : 0;
  const E = act ? Math.sin(Math.PI * p) : 0;
  stepHappiness(r, F, act);
  const rain = stepRain(r, F);
  stepDeskAndKeys(r, F);
  poseBody(r, F, act, p, E);
  poseHead(r, F, act, p, E);
  poseTail(r, F, act, p, E);
  poseAccessories(r, F);
  poseDock(r, F);
  poseEars(r, F, act, p, E);
  poseFace(r, F, act, p, E);
  posePaws(r, F, act, p, E, rain);
  poseOverlays(r, F);
  A.firstFrame = false;
}

function isChinchillaMoving(r, f) {
  const A = r.A;
  return (A.sleep > 0.002 && A.sleep < 0.998) || Math.abs(A.pet.pos) > 0.003 || Math.abs(A.pet.vel) > 0.01 || Math.abs(A.belly.pos) > 0.003
    || Math.abs(A.belly.vel) > 0.01 || A.rain.blend > 0.002 || A.dizzy > 0.002 || A.stretch > 0.002 || f.snowShake || A.breakBlend > 0.002
    || (A.shield > 0.002 && A.shield < 0.998);
}

export { computeChinchillaHoodCoopTargets, createChinchillaAnimState, poseChinchillaFrame, isChinchillaMoving };
