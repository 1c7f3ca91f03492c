// The capybara's frame: sleep and blends, breathing, the duck, desk and keys, petting spring, lean, head, eyes,
// blush, ears, acts, paws, accessories, dock and overlays, in the order the renderer calls them.
import { QUILO_TIMING } from '../../petTimingTables.js?v=1';
import { HEAD_SNOW_SHAKE_ANIM_MS } from '../../petSnowHead.js?v=1';
import { isPlushHoodAccessory, isEarOutHoodAccessory } from '../../shopCatalog.js?v=1';
import { CAPYBARA_TIMING } from '../../capybaraConfig.js?v=1';
import {
  clamp, clamp01, smoothstep, lerp, easeK, ease, easeUpDown, progressOf, createSpring, stepSpring, dipSpring,
} from '../speciesMath.js?v=1';
import { layFacePatch, FACE } from '../facePatches.js?v=1';
import { HEAD, addHeadReactions, addShieldTurn, writeLeanShear, addRecycleBody, tintBlush, poseDizzyEyes, owPawGoal, hideEarsUnderHat } from '../speciesPoseShared.js?v=1';
import { shapeUprightForelimb } from '../uprightForelimbs.js?v=1';
import { createDuckState, createDuckPose, enterDuck, leaveDuck, stepDuck } from './capybaraDuck.js?v=1';
import { steamCadenceFor } from './capybaraSteam.js?v=1';
import { CAPYBARA_HEAD_R, CAPYBARA_HEAD_Y, EAR_AT } from './capybaraModel.js?v=1';

const Q = QUILO_TIMING;
const OWN_ACTS = new Set([
  'zen_meditate', 'zen_steady', 'capy_stretch', 'capy_doze_nod', 'capy_slow_yawn', 'capy_ear_wiggle', 'capy_paw_wave', 'capy_zen_bliss',
  'snout_munch', 'lick',
]);
const CROWN_ITEMS = new Set(['classic', 'retro']);
const PET_SPRING = Object.freeze({ k: 180, c: 13.5, lo: -0.3, hi: 0.24 });
const HEAD_WEIGHTS = Object.freeze({ dizzyRate: 0.0068, dizzy: [0.12, 0.2, 0.16], snow: [0.2, 0.1], shake: [0.22, 0], ow: [-0.08, -0.07, 0.08] });
const _g = { x: 0, y: 0, z: 0 };
const _cheek = { cheekXMul: 1, cheekScaleXMul: 1, earOut: 0, earUp: 0, earFwd: 0, earScale: 1, earTilt: 0 };
const _hoodTarget = { cheekXMul: 1, cheekScaleXMul: 1, earOut: 0, earUp: 0, earFwd: 0, earScale: 1, earTilt: 0 };
const BUILTIN_ITEMS = Object.freeze(['classic', 'retro', 'glasses']);
const KEY_STEP = Object.freeze({ sink: 'squash', fade: 5, mixMax: 1 });
const OW_PAWS = Object.freeze([0.7, 1.5, 0.74, 1.66, 0.92]);

// The cheeks and ears under a hood: plush hoods draw the cheeks in, ear-out hoods set the ears out and up.
function computeCapybaraHoodCoopTargets(hoodWorn, earOutHood, out = {}) {
  out.cheekXMul = hoodWorn ? 0.9 : 1;
  out.cheekScaleXMul = hoodWorn ? 0.9 : 1;
  out.earOut = earOutHood ? 0.032 : 0;
  out.earUp = earOutHood ? 0.06 : 0;
  out.earFwd = earOutHood ? 0.035 : 0;
  out.earScale = earOutHood ? 1.08 : 1;
  out.earTilt = earOutHood ? 0.14 : 0;
  return out;
}

// Eases the hood fitting toward its targets, field by field (a keyed store would box each number).
function blendHood(h, t, k) {
  h.cheekXMul += (t.cheekXMul - h.cheekXMul) * k;
  h.cheekScaleXMul += (t.cheekScaleXMul - h.cheekScaleXMul) * k;
  h.earOut += (t.earOut - h.earOut) * k;
  h.earUp += (t.earUp - h.earUp) * k;
  h.earFwd += (t.earFwd - h.earFwd) * k;
  h.earScale += (t.earScale - h.earScale) * k;
  h.earTilt += (t.earTilt - h.earTilt) * k;
}

function createCapybaraAnimState() {
  return {
    sleepProg: 0, sleepBlend: 0, wasAsleep: false, settleArmed: false, shield: 0, peek: 0, breakBlend: 0, dizzy: 0,
    breathPhase: 0, breath: 0, pet: createSpring(PET_SPRING), wasPetting: false, petSide: 0, rub: 0, fwd: 0, sx: 0, mouseLean: 0,
    yaw: 0, pitch: 0, roll: 0, lid: 0, gazeX: 0, gazeY: 0, happy: 0, lastSteamAt: -1e9, steamKey: null, firstFrame: true,
    duck: createDuckState(), duckPose: createDuckPose(), wasBreak: false, hood: { ..._cheek }, wakeAt: -1e9, clickSquash: 1,
  };
}

const actProgress = (sm, now) => (sm.act && now >= sm.actStartAt ? progressOf(now, sm.actStartAt, sm.actUntil) : 0);

function stepSleepAndBlends(r, F) {
  const A = r.A;
  const f = F.flags;
  const rm = r.reduceMotion;
  const dt = F.dt;
  const target = f.asleep && !f.isBreak && F.d < 0.35 ? 1 : 0;
  if (rm || A.firstFrame) A.sleepProg = target;
  else A.sleepProg = clamp01(A.sleepProg + (target ? dt / 0.65 : -dt / 0.65));
  A.sleepBlend = smoothstep(0, 1, A.sleepProg);
  r.sleepBlend = A.sleepBlend;
  if (!f.asleep && A.wasAsleep) {
    A.settleArmed = !rm;
    A.wakeAt = F.now;
  }
  if (A.settleArmed && A.sleepProg <= 0.14) {
    if (A.pet.vel > -2.2) A.pet.vel = -2.2;
    A.settleArmed = false;
  }
  A.wasAsleep = f.asleep;
  A.shield = easeUpDown(A.shield, f.passwordShield ? 1 : 0, 12, 12, dt, rm);
  A.peek = easeUpDown(A.peek, f.passwordPeek ? 1 : 0, 10, 10, dt, rm);
  A.breakBlend = easeUpDown(A.breakBlend, f.isBreak ? 1 : 0, 7, 7, dt, rm);
  const dizzyOn = f.dizzy && !f.asleep && !f.isBreak && F.d < 0.35;
  A.dizzy = easeUpDown(A.dizzy, dizzyOn ? 1 : 0, 14, 9, dt, rm);
  const rate = f.asleep ? 0.82 : f.isBreak ? 0.95 : 1.45 + Math.min(1.1, 0.11 * (r.sm.rate || 0));
  A.breathPhase += dt * rate;
  A.breath = rm ? 0 : Math.sin(A.breathPhase);
  r.breath = A.breath;
}

function stepDuckAndSteam(r, F) {
  const A = r.A;
  const f = F.flags;
  const duck = A.duck;
  if (f.isBreak && !A.wasBreak) enterDuck(duck, F.now);
  if (!f.isBreak && A.wasBreak) leaveDuck(duck, F.now);
  A.wasBreak = f.isBreak;
  const pose = stepDuck(duck, F, r.reduceMotion, A.duckPose);
  const D = r.duck;
  D.anchor.visible = pose.visible;
  if (pose.visible) {
    D.root.position.set(0, pose.height + pose.hop, 0);
    D.root.rotation.set(pose.headPitch * 0.3, pose.sway, pose.rock);
    D.root.scale.set(1.1 * pose.scale * pose.scaleX, 1.1 * pose.scale * pose.scaleY, 1.1 * pose.scale * pose.scaleZ);
    D.head.rotation.set(pose.headPitch, 0, pose.headRoll);
    D.upperBill.rotation.x = pose.upperBill;
    D.lowerBill.rotation.x = pose.lowerBill;
    D.mouth.visible = pose.mouth;
    D.wings[0].rotation.z = -pose.flap;
    D.wings[1].rotation.z = pose.flap;
    D.shadow.material.opacity = pose.shadow;
    D.shadow.scale.setScalar(0.6 + 0.4 * pose.scale);
  }
  const awake = !f.asleep;
  const cadence = steamCadenceFor(r.sm.act, f.isBreak, awake, F.d > 0.2);
  const key = cadence ? cadence.key : null;
  if (key !== A.steamKey) {
    A.steamKey = key;
    A.lastSteamAt = -1e9;
  }
  if (cadence && F.now - A.lastSteamAt >= cadence.period) {
    A.lastSteamAt = F.now;
    r.spawnSteamCluster(cadence.size);
  }
}

function stepDeskAndKeys(r, F) {
  const f = F.flags;
  const A = r.A;
  const sm = r.sm;
  const actor = r._switchActor;
  const follow = !f.isBreak && !r.config.showcaseMode && !r.config.studioStillMode && !sm.switchAnimating;
  const presence = actor && actor.hideDesk ? 0 : 1 - Math.max(smoothstep(0, 0.68, F.d), smoothstep(0, 0.55, r.dockBlend));
  r._stepDesk(F, follow, presence);
  r._stepKeys(F, KEY_STEP);
  // The classic mouse squashes and warms toward the hit colour while the mouse paw clicks.
  const clicking = f.mouseOn && sm.mouseButtonsDown && sm.mouseButtonsDown.size > 0;
  A.clickSquash = ease(A.clickSquash, clicking ? 0.88 : 1, 24, F.dt);
  const mm = r.deskMouseMeshes;
  if (mm && mm.root) {
    mm.root.scale.y = A.clickSquash;
    const c = mm.materials.body.color;
    const base = r._mouseBodyColor;
    if (base && r._hitColor) {
      const a = 0.4 * clamp01((1 - A.clickSquash) / 0.12);
      c.r = base.r + (r._hitColor.r - base.r) * a;
      c.g = base.g + (r._hitColor.g - base.g) * a;
      c.b = base.b + (r._hitColor.b - base.b) * a;
    }
  }
}

function stepSpringAndLean(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const petting = !!sm.pet;
  if (A.wasPetting && !petting && !rm) A.pet.vel += 5.8;
  A.wasPetting = petting;
  A.pet.target = petting ? -0.12 : 0;
  stepSpring(A.pet, F);
  r.petRubImpulse = (r.petRubImpulse || 0) * Math.exp(-6.5 * F.dt);
  A.rub = r.petRubImpulse;
  A.petSide = ease(A.petSide, petting ? sm.petSide || 0 : A.petSide, 11, F.dt);
  let fwd = 0;
  if (f.asleep || f.isBreak || F.d > 0.2) fwd = 0;
  else if (f.hover) fwd = clamp(0.12 + ((r._lastKeyZ ?? r.KB.z0) - r.KB.z0) * 0.28, 0.12, 0.36);
  else if (f.mousing) fwd = 0.17;
  A.fwd = ease(A.fwd, fwd, 7, F.dt);
  A.mouseLean = ease(A.mouseLean, f.mousing ? 1 : 0, 6, F.dt);
  const side = clamp(0.11 * (r._pawReach || 0), -0.18, 0.18) - 0.2 * r.DESK_DIR * A.mouseLean * 0.5;
  A.sx = ease(A.sx, f.asleep ? 0 : side, 9, F.dt);
}

// The body: breathing, acts, sleep, drag swing and the recycle offsets on the root, the upper body's shear.
function poseBody(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const now = F.now;
  const root = r.bodyRoot;
  const rm = r.reduceMotion;
  r._applyDragSwing(root, F, 0, 0.08);
  const m = F.recycle;
  let lift = 0;
  if (act === 'zen_meditate') lift = 0.08 * E + (rm ? 0 : 0.025 * Math.sin(0.004 * now) * E);
  const bliss = act === 'capy_zen_bliss' ? E : 0;
  const stretch = act === 'capy_stretch' ? E : 0;
  const yawn = act === 'capy_slow_yawn' ? E : 0;
  const pet = rm ? 0 : A.pet.pos;
  root.position.y += lift - 0.052 * bliss * (1 + 0.3 * A.breath) - 0.04 * A.sleepBlend;
  addRecycleBody(root, m);
  const breathe = 0.012 * A.breath;
  const squash = 1 + (m.active ? m.bodySquash : 0);
  const ts = r.torso.scale;
  ts.x = (1 + 0.044 * bliss + 0.02 * yawn - 0.04 * stretch + 0.5 * breathe) * (1 - 0.35 * pet) / Math.sqrt(squash);
  ts.y = (1 + 0.09 * stretch + breathe + 0.6 * pet) * squash;
  ts.z = ts.x;
  r.torsoVisScale = 1;
  // The upper body leans (a shear) forward and sideways; the head keeps upright through headFix.
  const fwd = A.fwd + (m.active ? m.torsoFwd : 0);
  const sx = A.sx + (m.active ? m.torsoShearX : 0) + 0.04 * F.mg.swayZ;
  writeLeanShear(r, sx, fwd, CAPYBARA_HEAD_Y * ts.y);
  r.bodyBounce = lift;
}

function poseHead(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const rm = r.reduceMotion;
  const own = OWN_ACTS.has(act);
  const petting = !!sm.pet || f.happy;
  const wobble = rm ? 0 : Math.sin(now / 250) * (0.04 + 0.075 * A.rub);
  const pointer = F.pointer;
  let yaw = 0;
  let nod = 0;
  let tilt = 0;
  if (f.asleep) {
    nod = 0.32;
    tilt = 0.14;
  } else if (own) {
    yaw = 0;
  } else if (petting) {
    yaw = -0.15 * A.petSide + wobble * 0.55;
    nod = -0.12 - 0.26 * Math.max(0, -A.pet.pos);
    tilt = 0.15 * A.petSide + wobble;
  } else if (f.isBreak) {
    yaw = 0.045 * Math.sin(now / 2600);
    nod = -0.05;
    tilt = 0.035 * Math.sin(now / 3200);
  } else if (f.follow && pointer) {
    yaw = clamp(0.4 * pointer.x, -0.34, 0.34);
    nod = clamp(0.3 * pointer.y, -0.22, 0.3);
  } else if (f.mousing) {
    yaw = -0.3 * r.DESK_DIR;
    nod = 0.18;
  } else if (f.looking) {
    yaw = 0.24 * (r._lastKeySide || 1);
    nod = 0.24;
  } else if (act === 'lookL') yaw = -0.34;
  else if (act === 'lookR') yaw = 0.34;
  else if (pointer && !f.typing) {
    yaw = clamp(0.22 * pointer.x, -0.2, 0.2);
    nod = clamp(0.18 * pointer.y, -0.14, 0.16);
  }
  if (act === 'tilt' && !f.asleep) tilt = 0.16;
  const fast = petting;
  A.yaw = ease(A.yaw, yaw, fast ? 9 : 6, F.dt);
  A.pitch = ease(A.pitch, nod, fast ? 9 : 5.5, F.dt);
  A.roll = ease(A.roll, tilt, fast ? 8 : 4.5, F.dt);
  const H = HEAD;
  H[0] = A.pitch;
  H[1] = A.yaw;
  H[2] = A.roll;
  // Acts of the head.
  if (act === 'zen_steady' && !rm) H[2] += Math.sin(3 * Math.PI * p) * 0.14 * (1 - p);
  if (act === 'capy_stretch') H[0] -= 0.06 * E;
  if (act === 'capy_doze_nod') H[0] += 0.1 * (p < 0.5 ? Math.sin(2 * Math.PI * p) : 0) + 0.12 * (p >= 0.5 ? Math.sin(2 * Math.PI * (p - 0.5)) : 0);
  if (act === 'capy_slow_yawn') H[0] -= 0.1 * E;
  if (act === 'capy_zen_bliss' && !rm) H[2] += Math.sin(2 * Math.PI * p) * 0.05;
  addHeadReactions(r, F, A.dizzy, HEAD_WEIGHTS);
  const g = (now - A.wakeAt) / Q.WAKE_SHAKE_MS;
  if (g > 0.15 && g < 1 && !rm && !f.asleep) H[1] += Math.sin(24 * g) * 0.14 * (1 - g);
  addShieldTurn(A.shield, A.peek);
  // The duck's nudge dips the head, added to the pet spring's share.
  const pet = r.reduceMotion ? 0 : A.pet.pos;
  H[0] += -0.65 * (A.duckPose.nudge + 0.55 * pet);
  const head = r.head;
  head.rotation.set(H[0], H[1], H[2], 'YXZ');
  head.position.set(0, CAPYBARA_HEAD_Y + 0.012 * A.breath - 0.13 * A.sleepBlend + 0.3 * pet, 0.1);
  head.scale.setScalar(1);
}

// The eye features of one side, placed on the head's surface.
function layEye(r, e, s, F, o) {
  const R = CAPYBARA_HEAD_R;
  const x = 0.43 * s + r.A.gazeX;
  const y = 0.095 + r.A.gazeY;
  const lid = o.lid;
  FACE[0] = x; FACE[1] = y; FACE[2] = o.dashW / 2; FACE[3] = lerp(o.dashH, 0.012, lid) / 2; FACE[4] = o.tilt * s; FACE[5] = 0.007;
  layFacePatch(e.dash, R, o.showDash);
  const roundH = lerp(0.088, 0.014, lid);
  FACE[0] = x; FACE[1] = y; FACE[2] = 0.046; FACE[3] = roundH / 2; FACE[4] = 0; FACE[5] = 0.007;
  layFacePatch(e.round, R, o.showRound);
  const sparks = o.showRound && lid < 0.55;
  FACE[0] = x + 0.016; FACE[1] = y + 0.018; FACE[2] = 0.014; FACE[3] = 0.016; FACE[4] = 0; FACE[5] = 0.009;
  layFacePatch(e.spark1, R, sparks);
  FACE[0] = x - 0.014; FACE[1] = y - 0.016; FACE[2] = 0.007; FACE[3] = 0.008; FACE[4] = 0; FACE[5] = 0.009;
  layFacePatch(e.spark2, R, sparks && o.style === 'round_big');
  const star = o.showRound && o.style === 'starry' && lid < 0.5;
  const tw = 0.9 + 0.14 * Math.sin(0.007 * F.now);
  FACE[0] = x; FACE[1] = y; FACE[2] = 0.028 * tw; FACE[3] = 0.007 * tw; FACE[4] = 0; FACE[5] = 0.01;
  layFacePatch(e.starH, R, star);
  FACE[0] = x; FACE[1] = y; FACE[2] = 0.007 * tw; FACE[3] = 0.028 * tw; FACE[4] = 0; FACE[5] = 0.01;
  layFacePatch(e.starV, R, star);
  FACE[0] = x; FACE[1] = y; FACE[2] = 0.05; FACE[3] = 0.02; FACE[4] = 0; FACE[5] = 0.008;
  layFacePatch(e.lid, R, false);
  e.happy.visible = o.showHappy;
  if (o.showHappy) {
    const z = R[2] * Math.sqrt(Math.max(0.03, 1 - (x / R[0]) ** 2 - (y / R[1]) ** 2)) + 0.012;
    e.happy.position.set(x, y - 0.02, z);
    e.happy.rotation.set(0, 0.5 * s, 0);
  }
}

function poseFace(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const dock = F.dock;
  const rm = r.reduceMotion;
  const meditating = act === 'zen_meditate' && E > 0.05;
  let closed = f.asleep || now < (sm.blinkUntil || 0) || meditating || A.shield > 0.25 || (dock && dock.blinkClose > 0.5) || F.dd.zenBlink > 0.5;
  if (f.snowShake && !rm) closed = closed || ((now - f.snowShakeAt) / HEAD_SNOW_SHAKE_ANIM_MS > 0.2 && (now - f.snowShakeAt) / HEAD_SNOW_SHAKE_ANIM_MS < 0.4);
  let target = closed ? 1 : 0;
  if (act === 'capy_slow_yawn') target = Math.max(target, 0.92 * E);
  if (act === 'capy_doze_nod') target = Math.max(target, clamp(0.56 * E + 2.4 * Math.max(0, A.pitch - 0.05), 0, 0.86));
  A.lid = ease(A.lid, target, target > A.lid ? 30 : 14, F.dt);
  const style = r._eyeStyle();
  const shades = r._activeFaceAccessory === 'cool_shades' && r.headAccessoryGroup.visible;
  const dizzyEyes = A.dizzy > 0.18;
  const pleased = (A.happy > 0.35 || (dock && dock.patHappy > 0.2) || f.starCelebrate || (F.ow.happyEyes && F.ow.active) || F.recycle.happyEyes)
    && A.shield <= 0.25 && act !== 'capy_ear_wiggle';
  const half = style === 'sleepy_half';
  const wideClosed = f.asleep || meditating || A.shield > 0.25;
  const boost = dock ? dock.eyeScaleBoost : 0;
  const o = r._eyeOpts || (r._eyeOpts = {});
  o.style = style;
  o.dashW = (half ? 0.122 : 0.112) * (wideClosed ? 1.08 : 1);
  o.dashH = (half ? 0.018 : f.isBreak ? 0.025 : 0.03) * (1 + boost);
  o.tilt = wideClosed ? -0.08 : half ? -0.05 : 0.045;
  o.showHappy = !shades && !dizzyEyes && pleased;
  const roundStyle = style === 'round_big' || style === 'starry';
  const eyesShown = !shades && !dizzyEyes && !o.showHappy;
  const gx = clamp((F.pointer ? F.pointer.x : 0) * 0.042, -0.042, 0.042);
  const gy = clamp((F.pointer ? F.pointer.y : 0) * 0.032, -0.032, 0.032);
  A.gazeX = ease(A.gazeX, f.asleep ? 0 : gx, dock ? 14 : 7, F.dt);
  A.gazeY = ease(A.gazeY, f.asleep ? 0 : gy, dock ? 14 : 7, F.dt);
  for (let i = 0; i < 2; i += 1) {
    const side = i === 0 ? 'L' : 'R';
    const s = i === 0 ? -1 : 1;
    // Behind the password shield the right eye peeks open again by the peek amount.
    o.lid = side === 'R' && A.shield > 0.25 && A.peek > 0.08 ? clamp01(A.lid - A.peek) : A.lid;
    o.showDash = eyesShown && !roundStyle;
    o.showRound = eyesShown && roundStyle;
    layEye(r, r.eyes[side], s, F, o);
  }
  poseDizzyEyes(r, A.dizzy, shades, now);
  // Blush.
  const bliss = act === 'capy_zen_bliss' ? E : 0;
  const amt = clamp01(Math.max(A.happy, dock ? dock.patHappy : 0, 0.95 * A.shield, meditating ? 0.65 * E : 0, 0.78 * bliss, 0.85 * F.dd.blushBoost));
  tintBlush(r, r.M.blush, amt, 0.68, 0.96);
  const size = 1 + 0.18 * amt;
  const R = CAPYBARA_HEAD_R;
  for (let i = 0; i < 2; i += 1) {
    const s = i === 0 ? -1 : 1;
    const b = r.blushFx[i === 0 ? 'L' : 'R'];
    FACE[0] = 0.545 * s; FACE[1] = -0.075; FACE[2] = 0.081 * size; FACE[3] = 0.056 * size; FACE[4] = 0; FACE[5] = 0.005;
    layFacePatch(b.oval, R, true);
    for (let j = 0; j < 3; j += 1) {
      FACE[0] = (0.545 + (j - 1) * 0.045) * s; FACE[1] = -0.075; FACE[2] = 0.006; FACE[3] = 0.026 * size; FACE[4] = 0.35 * s; FACE[5] = 0.007;
      layFacePatch(b.marks[j], R, true);
    }
  }
  // Mouth: munching drops the mouth and pulses the dot; the slow yawn opens it.
  const munching = (act === 'snout_munch' || act === 'lick') && !rm;
  const munch = munching ? 0.5 + 0.5 * Math.sin((2 * Math.PI * now) / CAPYBARA_TIMING.MUNCH_PERIOD_MS) : 0;
  const yawn = act === 'capy_slow_yawn' ? E : 0;
  const open = Math.max(munch * 0.6, yawn, F.recycle.active ? F.recycle.mouthOpen : 0, F.dd.snoutMunch);
  r.snout.mouth.position.y = -0.02 - 0.015 * munch;
  r.snout.munch.visible = open > 0.08;
  r.snout.munch.scale.setScalar(0.6 + 1.4 * open);
}

function poseEars(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const rm = r.reduceMotion;
  const dock = F.dock;
  let wiggle = 0;
  if (act === 'capy_ear_wiggle') {
    const env = smoothstep(0, 0.1, p) * (1 - smoothstep(0.86, 1, p));
    wiggle = rm ? -0.1 * E : Math.sin(12 * Math.PI * p) * 0.28 * env;
  }
  const flick = act === 'ear' && !rm ? Math.sin(Math.PI * clamp01((F.now - r.sm.actStartAt) / 420)) * 0.2 : 0;
  const yawn = act === 'capy_slow_yawn' ? E : 0;
  const doze = act === 'capy_doze_nod' ? E : 0;
  const droop = 0.18 * A.happy + 0.12 * A.sleepBlend + 0.1 * doze;
  const dizzy = rm ? 0 : 0.16 * A.dizzy * Math.sin(F.now * 0.012);
  const hood = A.hood;
  for (let i = 0; i < 2; i += 1) {
    const side = i === 0 ? 'L' : 'R';
    const s = i === 0 ? -1 : 1;
    const e = r.ears[side];
    const twitch = A.duckPose.earTwitch + (dock ? 0.2 * dock.earTwitch : 0) + F.mg.earBounce * 0.5 + 0.3 * F.dd.earTwitch * Math.sin(F.now * 0.03);
    e.group.position.set((EAR_AT.x + hood.earOut) * s, EAR_AT.y + hood.earUp, EAR_AT.z + hood.earFwd);
    e.group.scale.setScalar(hood.earScale);
    e.group.rotation.set(0.08 - 0.18 * yawn + flick * 0.5, (-0.24 - 0.15 * yawn) * s, (-0.56 - hood.earTilt + droop + wiggle * s + twitch + dizzy) * s, 'XYZ');
  }
}

function poseAccessories(r, F) {
  const A = r.A;
  const f = F.flags;
  const models = r.headphoneModels;
  const mode = r.config.headphoneMode;
  const headId = r._activeHeadAccessory;
  const faceId = r._activeFaceAccessory;
  const awake = !f.asleep && A.sleepBlend < 0.5;
  const duckUp = A.duckPose.visible || f.isBreak;
  r.headAccessoryGroup.visible = mode !== 'off' && awake;
  const way = r._accessoriesMakingWay || (r._accessoriesMakingWay = new Set());
  way.clear();
  for (let i = 0; i < BUILTIN_ITEMS.length; i += 1) {
    const id = BUILTIN_ITEMS[i];
    const active = id === headId || id === faceId;
    const makesWay = CROWN_ITEMS.has(id) && duckUp;
    if (makesWay) way.add(id);
    models[id].visible = active && !makesWay;
  }
  if (duckUp && headId && r.shopAccessories?.isCrownAccessory?.(headId)) way.add(headId);
  const hood = isPlushHoodAccessory(headId);
  computeCapybaraHoodCoopTargets(hood, isEarOutHoodAccessory(headId), _hoodTarget);
  const k = r.reduceMotion ? 1 : easeK(12, F.dt);
  blendHood(A.hood, _hoodTarget, k);
  for (let i = 0; i < 2; i += 1) {
    const c = r.cheeks[i];
    c.position.x = 0.42 * (i === 0 ? -1 : 1) * A.hood.cheekXMul;
    c.scale.x = 0.56 * A.hood.cheekScaleXMul;
  }
  const shopShown = !!headId && !models[headId] && r.headAccessoryGroup.visible && !(duckUp && r.shopAccessories?.isCrownAccessory?.(headId));
  hideEarsUnderHat(r, headId, shopShown, false);
  const docked = r.dockBlend > 0.25;
  r.neckAccessoryGroup.visible = !docked;
  r.wingsAccessoryGroup.visible = !docked;
  const tuck = r._switchActor ? clamp01(r._switchActor.inBoxTuck || 0) : 0;
  r.wingsAccessoryGroup.scale.set(lerp(1, 0.44, tuck), lerp(1, 0.84, tuck), lerp(1, 0.56, tuck));
  r.wingsAccessoryGroup.position.z = -0.7 + 0.14 * tuck;
}

// Paw goals in the body's frame, then the desk paw rules, then the tube shape and the dock grip paws.
function posePaws(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const now = F.now;
  const rm = r.reduceMotion;
  const k = smoothstep(0, 1, r.dockBlend);
  r.bodyRoot.updateMatrixWorld(true);
  let reach = 0;
  const flail = F.phys ? F.phys.flailEnergy : 0;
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
      const ph = now * 0.012 + (side === 'R' ? Math.PI : 0);
      const kick = rm ? 0 : 1;
      g.x = 0.4 * sg; g.y = 0.9 + kick * Math.sin(ph) * lerp(0.06, 0.12, flail); g.z = 0.7; r._bodyToScene(g); rate = 20;
    } else if (rec && rec.active) {
      g.x = rec.x; g.y = rec.y; g.z = rec.z; r._bodyToScene(g); rate = 14;
    } else if (act === 'zen_meditate') {
      g.x = lerp(rest.x, 0.2 * sg, smoothstep(0, 0.2, E)); g.y = lerp(rest.y, 1.08, smoothstep(0, 0.2, E)); g.z = lerp(rest.z, 0.83, smoothstep(0, 0.2, E)); r._bodyToScene(g);
    } else if (act === 'capy_stretch') {
      g.x = 0.44 * sg; g.y = 0.42 + 0.18 * E; g.z = 1.02; r._bodyToScene(g); rate = 8;
    } else if (act === 'capy_zen_bliss') {
      g.x = lerp(rest.x, 0.16 * sg, E); g.y = rest.y - 0.04 * E; g.z = lerp(rest.z, 0.78, E); r._bodyToScene(g);
    } else if (act === 'capy_paw_wave' && ((r.sm.actMeta && r.sm.actMeta.side) || 'R') === side) {
      const wave = rm ? 0 : Math.sin(8 * Math.PI * p);
      g.x = 0.52 * sg + 0.06 * wave; g.y = lerp(rest.y, 1.62, smoothstep(0, 0.2, E)); g.z = lerp(rest.z, 1.04, smoothstep(0, 0.2, E)); r._bodyToScene(g); rate = 14;
      vp.foot.rotation.z = 0.3 * wave * E;
    } else if (F.ow.active && F.ow.blend > 0.08) {
      owPawGoal(r, F.ow, g, i, side, rest, rm, OW_PAWS); rate = 16;
    } else if (!f.isBreak && !f.asleep && r._deskPaw(side, vp, F)) {
      done = true;
    } else {
      g.x = rest.x;
      g.y = rest.y + 0.01 * A.breath - 0.04 * A.sleepBlend;
      g.z = rest.z;
      r._bodyToScene(g);
    }
    if (act !== 'capy_paw_wave') vp.foot.rotation.z = 0;
    if (!done) r._easePaw(vp, g, r._switchActor && (r._switchActor.inBoxTuck || 0) >= 0.95 ? 1000 : rate, F.dt);
    reach += (vp.position.x - rest.x) * 0.5;
    // The shoulder in the scene (the upper body's shear included).
    const S = r.SHOULDER[side];
    vp.shoulder.set(S.x + A.sx * 0.3 * S.y, S.y * r.torso.scale.y, S.z + A.fwd * 0.3 * S.y);
    r.bodyRoot.localToWorld(vp.shoulder);
    vp.foot.visible = true;
    if (!r._dockPaw(vp, F, k, 0.8, 1.05, vp.parts)) vp.foot.scale.setScalar(0.8);
    shapeUprightForelimb(r, vp, 0.12, -0.08, 0.16, k <= 0.32);
  }
  r._pawReach = reach;
}

function poseDock(r, F) {
  const pose = r._stepDock(F, 0.21);
  const k = smoothstep(0, 1, r.dockBlend);
  const torso = 1 - smoothstep(0.12, 0.68, k);
  r.torso.visible = torso > 0.02;
  if (torso < 1) r.torso.scale.multiplyScalar(Math.max(0.02, torso));
  for (let i = 0; i < r.hindFeet.length; i += 1) r.hindFeet[i].group.visible = k <= 0.35;
  if (pose && pose.blend > 0.004) r._dockHead(F, k, 0.96);
  else r._dockPreviewTilt(0.24, -0.2);
}

function poseOverlays(r, F) {
  const A = r.A;
  const f = F.flags;
  const duckUp = A.duckPose.visible || f.isBreak;
  const ov = r._ov || (r._ov = {});
  ov.pomoCrown = duckUp ? 1.35 : 0.84;
  ov.pomoAnchor = duckUp ? 1.62 : 1.18;
  ov.daydreamCrown = duckUp ? 1.35 : 0.92;
  ov.zzzVisible = f.asleep && r.dockBlend < 0.15;
  ov.zzzX = 0.55;
  ov.zzzY = 0.48;
  ov.particleAnchor = 0.82;
  ov.steamFrom = duckUp ? 1.12 : 0.74;
}

function stepHappiness(r, F, act, E) {
  const A = r.A;
  const f = F.flags;
  const pleased = f.happy || f.soothing || (act === 'capy_zen_bliss' && E > 0.2) || (F.ow.active && F.ow.happyEyes);
  A.happy = easeUpDown(A.happy, pleased ? 1 : 0, 10, 6, F.dt, r.reduceMotion);
}

function poseCapybaraFrame(r, F) {
  const A = r.A;
  const sm = r.sm;
  stepSleepAndBlends(r, F);
  const act = F.flags.asleep ? null : sm.act && F.now >= sm.actStartAt ? sm.act : null;
  const p = act ? actProgress(sm, F.now) : 0;
  const E = act ? Math.sin(Math.PI * p) : 0;
  stepHappiness(r, F, act, E);
  stepDuckAndSteam(r, F);
  stepDeskAndKeys(r, F);
  stepSpringAndLean(r, F);
  poseBody(r, F, act, p, E);
  poseHead(r, F, act, p, E);
  poseAccessories(r, F);
  poseDock(r, F);
  poseFace(r, F, act, p, E);
  poseEars(r, F, act, p, E);
  posePaws(r, F, act, p, E);
  poseOverlays(r, F);
  A.firstFrame = false;
}

function isCapybaraMoving(r, f) {
  const A = r.A;
  return (A.sleepProg > 0.002 && A.sleepProg < 0.998) || A.duck.shown || Math.abs(A.pet.pos) > 0.003 || Math.abs(A.pet.vel) > 0.01
    || A.dizzy > 0.002 || (A.shield > 0.002 && A.shield < 0.998) || Math.abs(A.fwd) > 0.003 || f.snowShake || A.breakBlend > 0.002;
}

export { computeCapybaraHoodCoopTargets, createCapybaraAnimState, poseCapybaraFrame, isCapybaraMoving, OWN_ACTS as CAPYBARA_OWN_ACTS };
