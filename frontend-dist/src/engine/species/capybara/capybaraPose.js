// The capybara's frame: sleep and blends, breathing, the duck, desk and keys, petting spring, lean, head, eyes,
// blush, ears, acts, paws, accessories, dock and overlays, in the order the renderer calls them.
import { QUILO_TIMING, DIZZY_TIMING } from '../../petTimingTables.js?v=1';
import { HEAD_SNOW_SHAKE_ANIM_MS } from '../../petSnowHead.js?v=1';
import { getSpeciesEyeStyle } from '../../petPresets.js?v=1';
import {
  isPlushHoodAccessory, isEarOutHoodAccessory, isEarHidingHeadAccessory, isSingleEarRightHatAccessory, isCrownEarHidingHatAccessory,
} from '../../shopCatalog.js?v=1';
import { CAPYBARA_TIMING } from '../../capybaraConfig.js?v=1';
import {
  clamp, clamp01, smoothstep, lerp, easeK, ease, easeUpDown, progressOf, createSpring, stepSpring, dipSpring,
} from '../speciesMath.js?v=1';
import { layFacePatch, stepStarHalo } from '../facePatches.js?v=1';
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
const _g = { x: 0, y: 0, z: 0 };
const _cheek = { cheekXMul: 1, cheekScaleXMul: 1, earOut: 0, earUp: 0, earFwd: 0, earScale: 1, earTilt: 0 };
const _hoodTarget = { cheekXMul: 1, cheekScaleXMul: 1, earOut: 0, earUp: 0, earFwd: 0, earScale: 1, earTilt: 0 };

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

function createCapybaraAnimState() {
  return {
    sleepProg: 0, sleepBlend: 0, wasAsleep: false, settleArmed: false, shield: 0, peek: 0, breakBlend: 0, dizzy: 0,
    breathPhase: 0, breath: 0, pet: createSpring(), wasPetting: false, petSide: 0, rub: 0, fwd: 0, sx: 0, mouseLean: 0,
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
  const pose = stepDuck(duck, F.now, F.dt, r.reduceMotion, A.duckPose);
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
  const key = cadence ? (f.isBreak ? 'break' : r.sm.act) : null;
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
  r._stepDesk(F, { follow, presence });
  r._stepKeys(F, { sink: 'squash', fade: 5 });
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
  stepSpring(A.pet, petting ? -0.12 : 0, PET_SPRING.k, PET_SPRING.c, F.dt, PET_SPRING.lo, PET_SPRING.hi);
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
  root.position.y += lift - 0.052 * bliss * (1 + 0.3 * A.breath) - 0.04 * A.sleepBlend + (m.active ? m.bodyBounceY : 0);
  if (m.active) {
    root.rotation.x += m.bodyPitch;
    root.rotation.y += m.bodySpinY;
    root.rotation.z += m.bodyRoll;
  }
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
  const k = 0.3;
  const u = r.upper.matrix.elements;
  u[0] = 1; u[4] = sx * k; u[8] = 0; u[12] = 0;
  u[1] = 0; u[5] = 1; u[9] = 0; u[13] = 0;
  u[2] = 0; u[6] = fwd * k; u[10] = 1; u[14] = 0;
  u[3] = 0; u[7] = 0; u[11] = 0; u[15] = 1;
  r.upper.matrixWorldNeedsUpdate = true;
  r.upperShearX = sx * k;
  r.upperShearZ = fwd * k;
  const hh = CAPYBARA_HEAD_Y * ts.y;
  const h = r.headFix.matrix.elements;
  h[0] = 1; h[4] = -sx * k; h[8] = 0; h[12] = sx * k * hh;
  h[1] = 0; h[5] = 1; h[9] = 0; h[13] = 0;
  h[2] = 0; h[6] = -fwd * k; h[10] = 1; h[14] = fwd * k * hh;
  h[3] = 0; h[7] = 0; h[11] = 0; h[15] = 1;
  r.headFix.matrixWorldNeedsUpdate = true;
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
  let hy = A.yaw;
  let hp = A.pitch;
  let hr = A.roll;
  // Acts of the head.
  if (act === 'zen_steady' && !rm) hr += Math.sin(3 * Math.PI * p) * 0.14 * (1 - p);
  if (act === 'capy_stretch') hp -= 0.06 * E;
  if (act === 'capy_doze_nod') hp += 0.1 * (p < 0.5 ? Math.sin(2 * Math.PI * p) : 0) + 0.12 * (p >= 0.5 ? Math.sin(2 * Math.PI * (p - 0.5)) : 0);
  if (act === 'capy_slow_yawn') hp -= 0.1 * E;
  if (act === 'capy_zen_bliss' && !rm) hr += Math.sin(2 * Math.PI * p) * 0.05;
  if (!f.asleep) {
    if (F.gpLean) {
      hy += F.gpLean.headYaw * r.gamepadVis;
      hp += F.gpLean.headPitch * r.gamepadVis;
      hr += F.gpLean.headRoll * r.gamepadVis;
    }
    const dd = F.dd;
    hy += dd.headYaw;
    hp += dd.headPitch;
    hr += dd.headRoll + dd.dreamHeadRoll;
    hp += F.mg.headPitch;
    hy += F.mg.headYaw;
    hr += F.mg.headRoll;
    if (A.dizzy > 0.01 && !rm) {
      const phi = now * 0.0068 * (f.dizzyDir || 1);
      hp += Math.cos(phi) * 0.12 * A.dizzy;
      hy += Math.sin(phi) * 0.2 * A.dizzy;
      hr += Math.sin(phi + 0.85) * 0.16 * A.dizzy;
    }
    if (f.snowShake && !rm) {
      const sp = clamp01((now - f.snowShakeAt) / HEAD_SNOW_SHAKE_ANIM_MS);
      const w = Math.sin(sp * Math.PI * 6) * (1 - sp);
      hy += 0.2 * w;
      hr += 0.1 * w;
    }
    const shakeP = (now - (sm.dizzyClearShakeAt || -1e9)) / DIZZY_TIMING.SHAKE_OFF_MS;
    if (f.dizzyShake && shakeP >= 0 && shakeP < 1 && !rm) hy += Math.sin(26 * shakeP) * 0.22 * (1 - shakeP);
    const g = (now - A.wakeAt) / Q.WAKE_SHAKE_MS;
    if (g > 0.15 && g < 1 && !rm) hy += Math.sin(24 * g) * 0.14 * (1 - g);
    if (F.ow.active && !rm) {
      hp += F.ow.phase === 'remind' ? -0.08 : -0.07 * F.ow.bounce;
      hr -= F.ow.wave * 0.08;
    }
    const actor = r._switchActor;
    if (actor) {
      hy += actor.headYaw || 0;
      hp += actor.headPitch || 0;
      hr += actor.headRoll || 0;
    }
    const m = F.recycle;
    if (m.active) {
      hy += m.headYaw;
      hp += m.headPitch;
      hr += m.headRoll;
    }
    if (F.gear) hp += F.gear.headNod || 0;
  }
  // Behind the password shield the head turns shyly away and down.
  hp += 0.12 * A.shield * (1 - 0.35 * A.peek);
  hy += 0.22 * A.shield * (1 - 0.5 * A.peek);
  // The duck's nudge dips the head, added to the pet spring's share.
  const pet = r.reduceMotion ? 0 : A.pet.pos;
  hp += -0.65 * (A.duckPose.nudge + 0.55 * pet);
  const head = r.head;
  head.rotation.set(hp, hy, hr, 'YXZ');
  head.position.set(0, CAPYBARA_HEAD_Y + 0.012 * A.breath - 0.13 * A.sleepBlend + 0.3 * pet, 0.1);
  head.scale.setScalar(1);
}

// The eye features of one side, placed on the head's surface.
function layEye(r, e, s, F, o) {
  const R = CAPYBARA_HEAD_R;
  const x = 0.43 * s + r.A.gazeX;
  const y = 0.095 + r.A.gazeY;
  const lid = o.lid;
  layFacePatch(e.dash, R, o.showDash, x, y, o.dashW / 2, lerp(o.dashH, 0.012, lid) / 2, o.tilt * s, 0.007);
  const roundH = lerp(0.088, 0.014, lid);
  layFacePatch(e.round, R, o.showRound, x, y, 0.046, roundH / 2, 0, 0.007);
  const sparks = o.showRound && lid < 0.55;
  layFacePatch(e.spark1, R, sparks, x + 0.016, y + 0.018, 0.014, 0.016, 0, 0.009);
  layFacePatch(e.spark2, R, sparks && o.style === 'round_big', x - 0.014, y - 0.016, 0.007, 0.008, 0, 0.009);
  const star = o.showRound && o.style === 'starry' && lid < 0.5;
  const tw = 0.9 + 0.14 * Math.sin(0.007 * F.now);
  layFacePatch(e.starH, R, star, x, y, 0.028 * tw, 0.007 * tw, 0, 0.01);
  layFacePatch(e.starV, R, star, x, y, 0.007 * tw, 0.028 * tw, 0, 0.01);
  layFacePatch(e.lid, R, false, x, y, 0.05, 0.02, 0, 0.008);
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
  const style = getSpeciesEyeStyle('capybara', r.config);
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
    r.dizzyFx[side].visible = dizzyEyes && !shades;
    if (dizzyEyes) r.dizzyFx[side].rotation.z = -now * 0.008 * s;
  }
  stepStarHalo(r.starHalo, A.dizzy, now * 0.004);
  // Blush.
  const bliss = act === 'capy_zen_bliss' ? E : 0;
  const amt = clamp01(Math.max(A.happy, dock ? dock.patHappy : 0, 0.95 * A.shield, meditating ? 0.65 * E : 0, 0.78 * bliss, 0.85 * F.dd.blushBoost));
  const skin = r.activeSkin;
  r._blushFrom = r._blushFrom || new r.THREE.Color();
  r._blushTo = r._blushTo || new r.THREE.Color();
  r._blushFrom.set(skin.blush);
  r._blushTo.set(skin.blushPet);
  r.M.blush.color.copy(r._blushFrom).lerp(r._blushTo, amt);
  r.M.blush.opacity = lerp(0.68, 0.96, amt);
  const size = 1 + 0.18 * amt;
  const R = CAPYBARA_HEAD_R;
  for (let i = 0; i < 2; i += 1) {
    const s = i === 0 ? -1 : 1;
    const b = r.blushFx[i === 0 ? 'L' : 'R'];
    layFacePatch(b.oval, R, true, 0.545 * s, -0.075, 0.081 * size, 0.056 * size, 0, 0.005);
    for (let j = 0; j < 3; j += 1) layFacePatch(b.marks[j], R, true, (0.545 + (j - 1) * 0.045) * s, -0.075, 0.006, 0.026 * size, 0.35 * s, 0.007);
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
  for (const id of ['classic', 'retro', 'glasses']) {
    const active = id === headId || id === faceId;
    models[id].visible = active && !(CROWN_ITEMS.has(id) && duckUp);
  }
  const hood = isPlushHoodAccessory(headId);
  computeCapybaraHoodCoopTargets(hood, isEarOutHoodAccessory(headId), _hoodTarget);
  const k = r.reduceMotion ? 1 : easeK(12, F.dt);
  for (const key of Object.keys(_hoodTarget)) A.hood[key] += (_hoodTarget[key] - A.hood[key]) * k;
  for (let i = 0; i < 2; i += 1) {
    const c = r.cheeks[i];
    c.position.x = 0.42 * (i === 0 ? -1 : 1) * A.hood.cheekXMul;
    c.scale.x = 0.56 * A.hood.cheekScaleXMul;
  }
  const shopShown = !!headId && !models[headId] && r.headAccessoryGroup.visible && !(duckUp && r.shopAccessories?.isCrownAccessory?.(headId));
  const hideBoth = shopShown && (isEarHidingHeadAccessory(headId) || isCrownEarHidingHatAccessory(headId));
  const hideRight = shopShown && isSingleEarRightHatAccessory(headId);
  r.ears.L.group.visible = !hideBoth;
  r.ears.R.group.visible = !hideBoth && !hideRight;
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
      if (F.ow.phase === 'celebrate') { const c = rm ? 0.5 : 0.5 + 0.5 * Math.sin(7.2 * F.ow.cheerT + i * Math.PI); g.x = sg * (0.7 + 0.1 * c); g.y = 1.5 + 0.3 * c; g.z = 0.9; }
      else if (side === 'R') { g.x = 0.74 + 0.1 * F.ow.wave; g.y = 1.66; g.z = 0.92; }
      else { g.x = rest.x; g.y = rest.y; g.z = rest.z; }
      r._bodyToScene(g); rate = 16;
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
