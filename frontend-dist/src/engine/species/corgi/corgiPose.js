// The corgi's frame: sleep with its dream twitches and the lying loaf, the break sploot, moods and flips, the
// tongue, acts, ears, eyes, blush, accessories, paws, the dock and the overlays, in the renderer's order.
import { isPlushHoodAccessory, isEarOutHoodAccessory } from '../../shopCatalog.js?v=1';
import { CORGI_TIMING } from '../../corgiConfig.js?v=1';
import { random } from '../../random.js?v=1';
import { clamp, clamp01, smoothstep, lerp, easeK, ease, easeUpDown, progressOf, createSpring, stepSpring } from '../speciesMath.js?v=1';
import { layFacePatch, FACE, surfacePoint } from '../facePatches.js?v=1';
import { HEAD, addHeadReactions, addShieldTurn, writeLeanShear, addRecycleBody, tintBlush, poseDizzyEyes, owPawGoal, hideEarsUnderHat } from '../speciesPoseShared.js?v=1';
import { shapeUprightForelimb } from '../uprightForelimbs.js?v=1';
import {
  createCorgiRearState, createCorgiRearPose, kickCorgiRearEntry, resetCorgiRear, stepCorgiRear, corgiSplootPlacement,
  createCorgiSleepState, stepCorgiSleep, CORGI_EAR_SPRING,
} from './corgiMotion.js?v=1';
import { CORGI_HEAD_R, CORGI_HEAD_Y, CORGI_HEAD_Z, CORGI_EAR_AT } from './corgiModel.js?v=1';

const T = CORGI_TIMING;
const TONGUE_ACTS = new Set(['pant', 'happy_wiggle', 'paw_shake', 'corgi_nose_boop', 'corgi_joy_bounce', 'tilt', 'curious_tilt']);
const HAPPY_ACTS = new Set(['paw_shake', 'happy_wiggle', 'corgi_nose_boop', 'corgi_joy_bounce']);
const PET_SPRING = Object.freeze({ k: 180, c: 13.5, lo: -0.3, hi: 0.24 });
const HEAD_WEIGHTS = Object.freeze({ dizzyRate: 0.0068, dizzy: [0.12, 0.22, 0.18], snow: [0.22, 0.12], shake: [0.24, 0], ow: [-0.08, -0.07, 0.1] });
const _g = { x: 0, y: 0, z: 0 };
const _place = { shown: false, e: 0, scale: 1, x: 0, y: 0, z: 0 };
const _sleepOut = { blend: 0, twitch: null, earRollL: 0, earRollR: 0, pawKick: 0, bounce: 0, earKickL: 0, earKickR: 0 };
const _sleepIn = { asleep: false, isBreak: false, dragBlend: 0, now: 0, dt: 0.016, reduceMotion: false, rand: random };
const _surf = { x: 0, y: 0, z: 0 };
const _hoodTarget = { cheekX: 0.55, cheekZ: 0.1, cheekSX: 0.415, cheekSY: 0.305, cheekSZ: 0.375, tuftX: 0.79, tuftZ: 0.055, tuftScale: 1, earY: CORGI_EAR_AT.y, earZ: CORGI_EAR_AT.z, earRoll: 0 };
const BUILTIN_ITEMS = Object.freeze(['classic', 'retro', 'glasses']);
const KEY_STEP = Object.freeze({ sink: 'squash', fade: 5, mixMax: 1 });
const OW_PAWS = Object.freeze([0.66, 1.36, 0.72, 1.5, 0.92]);

// Cheeks, tufts and ears under a hood: plush hoods draw the cheeks and tufts in, ear-out hoods set the ears
// higher and forward with less roll.
function computeCorgiHoodCoopTargets(hoodWorn, earOutHood, out = {}) {
  out.cheekX = hoodWorn ? 0.465 : 0.55;
  out.cheekZ = hoodWorn ? 0.132 : 0.1;
  out.cheekSX = hoodWorn ? 0.352 : 0.415;
  out.cheekSY = hoodWorn ? 0.312 : 0.305;
  out.cheekSZ = 0.375;
  out.tuftX = hoodWorn ? 0.65 : 0.79;
  out.tuftZ = hoodWorn ? 0.08 : 0.055;
  out.tuftScale = hoodWorn ? 0.68 : 1;
  out.earY = earOutHood ? 0.365 : CORGI_EAR_AT.y;
  out.earZ = earOutHood ? 0.01 : CORGI_EAR_AT.z;
  out.earRoll = earOutHood ? -0.07 : 0;
  return out;
}

// Eases the hood fitting toward its targets, field by field (a keyed store would box each number).
function blendHood(h, t, k) {
  h.cheekX += (t.cheekX - h.cheekX) * k;
  h.cheekZ += (t.cheekZ - h.cheekZ) * k;
  h.cheekSX += (t.cheekSX - h.cheekSX) * k;
  h.cheekSY += (t.cheekSY - h.cheekSY) * k;
  h.cheekSZ += (t.cheekSZ - h.cheekSZ) * k;
  h.tuftX += (t.tuftX - h.tuftX) * k;
  h.tuftZ += (t.tuftZ - h.tuftZ) * k;
  h.tuftScale += (t.tuftScale - h.tuftScale) * k;
  h.earY += (t.earY - h.earY) * k;
  h.earZ += (t.earZ - h.earZ) * k;
  h.earRoll += (t.earRoll - h.earRoll) * k;
}

function createCorgiAnimState() {
  return {
    sleep: createCorgiSleepState(), sleepBlend: 0, rear: createCorgiRearState(), rearPose: createCorgiRearPose(), wasBreak: false,
    breakBlend: 0, shield: 0, peek: 0, dizzy: 0, fast: 0, angry: 0, stretch: 0, tongue: 0, lid: 0, happy: 0, yaw: 0, pitch: 0, roll: 0,
    gazeX: 0, gazeY: 0, pet: createSpring(PET_SPRING), wasPetting: false, petSide: 0, rub: 0, fwd: 0, sx: 0, breathPhase: 0, breath: 0,
    earL: createSpring(CORGI_EAR_SPRING), earR: createSpring(CORGI_EAR_SPRING), lastAngerAt: -1e9, itemScale: 1, hood: { ..._hoodTarget },
    wakeAt: -1e9, firstFrame: true,
  };
}

const actProgress = (sm, now) => progressOf(now, sm.actStartAt, sm.actUntil);

function stepBlends(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const dt = F.dt;
  _sleepIn.asleep = f.asleep;
  _sleepIn.isBreak = f.isBreak;
  _sleepIn.dragBlend = F.d;
  _sleepIn.now = F.now;
  _sleepIn.dt = dt;
  _sleepIn.reduceMotion = rm;
  const s = stepCorgiSleep(A.sleep, _sleepIn, _sleepOut);
  if (A.firstFrame) {
    A.sleep.prog = f.asleep ? 1 : 0;
    s.blend = A.sleep.prog;
  }
  A.sleepBlend = s.blend;
  r.sleepBlend = s.blend;
  A.earL.vel += s.earKickL;
  A.earR.vel += s.earKickR;
  if (!f.asleep && A.sleep.wasAsleep === false && A.wasAsleepFrame) A.wakeAt = F.now;
  A.wasAsleepFrame = f.asleep;
  A.breakBlend = easeUpDown(A.breakBlend, f.isBreak ? 1 : 0, 7.5, 7.5, dt, rm);
  A.shield = easeUpDown(A.shield, f.passwordShield ? 1 : 0, 12, 12, dt, rm);
  A.peek = easeUpDown(A.peek, f.passwordPeek ? 1 : 0, 10, 10, dt, rm);
  A.dizzy = easeUpDown(A.dizzy, f.dizzy && !f.asleep ? 1 : 0, 13, 9, dt, rm);
  const fast = !f.asleep && !f.isBreak && F.d < 0.2 && (sm.rate || 0) >= T.FAST_TYPING_RATE;
  A.fast = easeUpDown(A.fast, fast ? 1 : 0, 8, 8, dt, rm);
  A.angry = easeUpDown(A.angry, f.angry ? 1 : 0, 10, 10, dt, rm);
  const stretching = (sm.act === 'dog_stretch' || sm.act === 'stretch') && F.now >= sm.actStartAt && !f.asleep;
  A.stretch = easeUpDown(A.stretch, stretching ? 1 : 0, 6, 6, dt, rm);
  r.stretchBlend = A.stretch;
  const rate = f.asleep ? 0.7 : 1.3;
  A.breathPhase += dt * rate * Math.PI;
  A.breath = rm ? 0 : Math.sin(A.breathPhase);
  r.breath = A.breath;
  const petting = !!sm.pet;
  if (A.wasPetting && !petting && !rm) A.pet.vel += 5.8;
  A.wasPetting = petting;
  A.pet.target = petting ? -0.12 : 0;
  stepSpring(A.pet, F);
  r.petRubImpulse = (r.petRubImpulse || 0) * Math.exp(-6.5 * dt);
  A.rub = r.petRubImpulse;
  A.petSide = ease(A.petSide, petting ? sm.petSide || 0 : A.petSide, 11, dt);
  // Drag and pat impulses reach the ear springs.
  const es = r.earSpring;
  A.earL.vel += es.L;
  A.earR.vel += es.R;
  es.L = 0;
  es.R = 0;
  stepSpring(A.earL, F);
  stepSpring(A.earR, F);
  // The rear of the break.
  if (f.isBreak && !A.wasBreak && kickCorgiRearEntry(A.rear, F.now, rm)) {
    A.earL.vel -= 8.5;
    A.earR.vel += 8.5;
  }
  if (!f.isBreak && A.wasBreak) resetCorgiRear(A.rear);
  A.wasBreak = f.isBreak;
  stepCorgiRear(A.rear, F, rm, A.rearPose);
  // Anger marks while angry or flipping.
  if ((f.angry || f.keyboardFlipping) && !f.asleep && !f.isBreak && r.dockBlend < 0.2 && !rm && F.now - A.lastAngerAt >= 1150) {
    A.lastAngerAt = F.now;
    r.spawnParticle('anger');
  }
}

function stepDesk(r, F) {
  const f = F.flags;
  const A = r.A;
  const actor = r._switchActor;
  const follow = !f.isBreak && !r.config.showcaseMode && !r.config.studioStillMode && !r.sm.switchAnimating;
  const presence = actor && actor.hideDesk ? 0 : 1 - Math.max(smoothstep(0, 0.68, F.d), smoothstep(0, 0.55, r.dockBlend), smoothstep(0.5, 0.96, A.sleepBlend) * 0);
  r._stepDesk(F, follow, presence);
  r._stepKeys(F, KEY_STEP);
}

function flipStage(F) {
  const f = F.flags;
  if (!f.keyboardFlipping) return null;
  if (f.gamepadOwned) return F.gpFlip && F.gpFlip.stage !== 'none' ? F.gpFlip.stage : null;
  return F.shatter && F.shatter.stage && F.shatter.stage !== 'none' && F.shatter.stage !== 'idle' ? F.shatter.stage : null;
}

function poseBody(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const now = F.now;
  const rm = r.reduceMotion;
  const root = r.bodyRoot;
  r._applyDragSwing(root, F, 0, 0.08);
  const m = F.recycle;
  let hop = rm ? 0 : Math.abs(Math.sin(now * (0.024 + 0.016 * A.angry))) * (0.048 * A.fast + 0.055 * A.angry);
  if (act === 'corgi_joy_bounce' && !rm) hop += Math.max(0, Math.sin(4 * Math.PI * p)) * 0.115;
  hop += A.sleep.bounce.pos * (rm ? 0 : 1);
  root.position.y += hop;
  addRecycleBody(root, m);
  r.bodyBounce = hop;
  const sigh = f.postBurstSigh && !rm ? Math.sin(Math.PI * clamp01((now - (r.sm.postBurstSighAt || now)) / 1050)) : 0;
  const pet = rm ? 0 : A.pet.pos;
  const ts = r.torso.scale;
  const breathe = 0.01 * A.breath;
  ts.x = (1 + 0.5 * breathe - 0.3 * pet) * (1 - 0.04 * sigh);
  ts.y = (1 + breathe + 0.5 * pet) * (1 - 0.085 * sigh);
  ts.z = (1 + 0.075 * A.stretch) * ts.x;
  const flip = flipStage(F);
  let fwd = 0;
  if (flip === 'lift' || flip === 'slam') fwd = 0.36;
  else if (f.asleep || f.isBreak || F.d > 0.2) fwd = 0;
  else if (f.hover) fwd = clamp(0.12 + ((r._lastKeyZ ?? r.KB.z0) - r.KB.z0) * 0.28, 0.12, 0.36);
  else if (f.mousing) fwd = 0.17;
  A.fwd = ease(A.fwd, fwd + 0.16 * A.stretch, 7, F.dt);
  let sx = -0.12 * r.DESK_DIR * (f.mousing ? 1 : 0);
  if (act === 'happy_wiggle' && !rm) sx += Math.sin(0.024 * now) * 0.13 * E;
  A.sx = ease(A.sx, f.asleep ? 0 : sx + 0.04 * F.mg.swayZ + (m.active ? m.torsoShearX : 0), 9, F.dt);
  writeLeanShear(r, A.sx, A.fwd + (m.active ? m.torsoFwd : 0), CORGI_HEAD_Y * ts.y);
  r.stubTail.rotation.y = rm ? 0 : Math.sin(now * 0.02) * (0.1 + 0.3 * A.happy);
}

// The seated body gives way to the lying loaf while asleep, and to the sploot in the break.
function poseLying(r, F) {
  const A = r.A;
  const f = F.flags;
  const now = F.now;
  const sleepy = !f.isBreak && F.d < 0.65 ? A.sleepBlend : 0;
  const lying = sleepy > 0.5;
  const grow = smoothstep(0.5, 0.96, sleepy);
  const loaf = r.sleepLoaf;
  loaf.group.visible = lying && r.dockBlend <= 0.2;
  if (loaf.group.visible) {
    const root = r.bodyRoot.position;
    loaf.group.position.set(root.x, 0, root.z);
    const b = A.breath;
    loaf.loaf.scale.set(1.2 * (1 + 0.025 * b), 0.68 * (1 + 0.056 * b), 0.81 * (1 + 0.028 * b));
    const g = lerp(0.72, 1, grow);
    loaf.body.scale.set(g, g, g);
    const untuck = smoothstep(0.52, 0.9, sleepy);
    for (let i = 0; i < loaf.paws.length; i += 1) {
      const paw = loaf.paws[i];
      const rest = paw.userData.rest;
      paw.position.set(rest.x * lerp(0.7, 1, untuck), rest.y, rest.z * lerp(0.6, 1, untuck));
    }
    const kick = r._sleepTwitch.pawKick + (r.reduceMotion ? 0 : Math.sin(0.0016 * now) * 0.04);
    loaf.paws[3].position.x += kick;
  }
  const place = corgiSplootPlacement(A.breakBlend, F.d, _place);
  const sp = r.sploot;
  const showSploot = place.shown && r.dockBlend <= 0.2 && !r._switchActor;
  sp.group.visible = showSploot;
  if (showSploot) {
    const rp = A.rearPose;
    sp.group.position.set(place.x, place.y, place.z + 0.08);
    sp.group.scale.setScalar(place.scale);
    sp.rear.scale.set(rp.scaleX, rp.scaleY, rp.scaleZ);
    sp.rear.rotation.set(0, rp.turn, rp.tilt);
    sp.rear.position.y = 0.78 + 0.5 * rp.lift;
    sp.lobes[0].position.y = 0.04 + rp.lobeL;
    sp.lobes[1].position.y = 0.04 + rp.lobeR;
    sp.tail.rotation.z = rp.tailYaw;
    sp.legs[0].rotation.x = rp.legKick;
    sp.legs[1].rotation.x = -rp.legKick;
    sp.loaf.scale.set(1.01, 0.67 * (1 + 0.03 * A.breath + 0.2 * rp.wave), 0.71);
  }
  const seated = !(lying || (showSploot && place.e > 0.35));
  r.torso.visible = seated;
  for (let i = 0; i < r.hindFeet.length; i += 1) r.hindFeet[i].group.visible = seated && r.dockBlend <= 0.35;
  r._lying = lying;
  r._splooting = showSploot && place.e > 0.35;
  r._splootE = showSploot ? place.e : 0;
  r._lyingGrow = lying ? grow : 0;
}

function poseHead(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const rm = r.reduceMotion;
  const pointer = F.pointer;
  const petting = !!sm.pet || f.happy;
  const wobble = rm ? 0 : Math.sin(now / 250) * (0.04 + 0.075 * A.rub);
  let yaw = 0;
  let nod = 0;
  let tilt = 0;
  if (f.asleep) {
    nod = 0.16;
  } else if (r._splooting) {
    yaw = 0.36 + 0.16 * (pointer ? pointer.x : 0);
    nod = 0.05;
  } else if (petting) {
    yaw = -0.15 * A.petSide + wobble * 0.55;
    nod = -0.12 - 0.26 * Math.max(0, -A.pet.pos);
    tilt = 0.15 * A.petSide + wobble;
  } else if (f.follow && pointer) {
    yaw = clamp(0.4 * pointer.x, -0.36, 0.36);
    nod = clamp(0.3 * pointer.y, -0.22, 0.3);
  } else if (f.mousing) {
    yaw = -0.3 * r.DESK_DIR;
    nod = 0.18;
  } else if (f.looking) {
    yaw = 0.24 * (r._lastKeySide || 1);
    nod = 0.24;
  } else if (act === 'lookL') yaw = -0.36;
  else if (act === 'lookR') yaw = 0.36;
  else if (pointer && !f.typing) {
    yaw = clamp(0.22 * pointer.x, -0.2, 0.2);
    nod = clamp(0.18 * pointer.y, -0.14, 0.16);
  }
  if (!f.asleep) {
    if (act === 'tilt') tilt = 0.24;
    if (act === 'curious_tilt') tilt = Math.sin(2 * Math.PI * p) * 0.26;
    if (act === 'corgi_ear_perk_scan') yaw = p < 0.5 ? -0.16 : 0.16;
  }
  A.yaw = ease(A.yaw, yaw, petting ? 9 : 6, F.dt);
  A.pitch = ease(A.pitch, nod, petting ? 9 : 5.5, F.dt);
  A.roll = ease(A.roll, tilt, petting ? 8 : 5, F.dt);
  const H = HEAD;
  H[0] = A.pitch;
  H[1] = A.yaw;
  H[2] = A.roll;
  if (act === 'corgi_tiny_sneeze' && !rm) {
    if (p < 0.38) H[0] -= 0.14 * smoothstep(0, 0.38, p);
    else {
      const q = (p - 0.38) / 0.62;
      const fade = 1 - q;
      H[0] += 0.12 * Math.sin(Math.PI * Math.min(1, q * 4)) * fade;
      H[1] += Math.sin(3.5 * 2 * Math.PI * q) * 0.14 * fade;
      H[2] += Math.sin(3.5 * 2 * Math.PI * q + 0.6) * 0.1 * fade;
    }
  }
  if (act === 'corgi_nose_boop') H[0] += p < 0.4 ? -0.12 * smoothstep(0, 0.4, p) : 0.16 * Math.sin(Math.PI * (p - 0.4) / 0.6);
  if (act === 'corgi_joy_bounce' && !rm) H[2] += Math.sin(4 * Math.PI * p) * 0.14;
  if (f.postBurstSigh && !rm) {
    const q = clamp01((now - (sm.postBurstSighAt || now)) / 1050);
    H[2] += 0.22 * Math.sin(2 * Math.PI * q) * smoothstep(0.2, 0.4, q) * (1 - smoothstep(0.7, 0.88, q));
  }
  H[0] += 0.14 * A.stretch;
  if (A.angry > 0.02 && !rm) H[1] += Math.sin(now * 0.05) * 0.06 * A.angry;
  addHeadReactions(r, F, A.dizzy, HEAD_WEIGHTS);
  addShieldTurn(A.shield, A.peek);
  const head = r.head;
  head.rotation.set(H[0], H[1], H[2], 'YXZ');
  const pet = rm ? 0 : A.pet.pos;
  let x = 0;
  let y = CORGI_HEAD_Y + 0.012 * A.breath + 0.3 * pet - 0.14 * A.stretch;
  let z = CORGI_HEAD_Z + 0.16 * A.stretch;
  // The head travels down onto the lying loaf along an arc, and to the front of the sploot in the break.
  const It = r._lyingGrow;
  if (It > 0) {
    x = lerp(x, 0.32, It);
    y = lerp(y, 0.76 + 0.45, It) - Math.sin(Math.PI * It) * 0.13;
    z = lerp(z, 0.22 + 0.2, It);
    head.rotation.x += 0.16 * It;
  }
  const e = r._splootE;
  if (e > 0) {
    x = lerp(x, -0.68, e);
    y = lerp(y, 1.4, e);
    z = lerp(z, 0.16, e);
  }
  head.position.set(x, y, z);
  head.scale.setScalar(1);
}

function layEyes(r, F, act, p) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const dock = F.dock;
  const R = CORGI_HEAD_R;
  const sneezing = act === 'corgi_tiny_sneeze' && p > 0.36 && p < 0.66;
  const yawning = f.yawn && f.yawnProg > 0.25 && f.yawnProg < 0.75;
  const closed = f.asleep || A.sleepBlend > 0.52 || now < (sm.blinkUntil || 0) || yawning || A.shield > 0.25 || sneezing || (dock && dock.blinkClose > 0.5);
  A.lid = ease(A.lid, closed ? 1 : 0, closed ? 28 : 11, F.dt);
  const style = r._eyeStyle();
  const shades = r._activeFaceAccessory === 'cool_shades' && r.headAccessoryGroup.visible;
  const dizzyEyes = A.dizzy > 0.18;
  const pleased = (A.happy > 0.35 || (dock && dock.patHappy > 0.2) || HAPPY_ACTS.has(act)) && !f.asleep && A.shield <= 0.25;
  const deep = (A.sleepBlend > 0.54 && A.lid > 0.45) || (A.shield > 0.35 && A.lid > 0.55);
  const size = (1 + 0.06 * A.angry) * (1 + (dock ? dock.eyeScaleBoost : 0)) * (style === 'round_big' ? 1.18 : 1) * (F.recycle.wideEyes ? 1.15 : 1);
  const narrow = 1 - 0.2 * A.angry;
  const star = (style === 'starry' || A.fast > 0.65) && A.angry < 0.5;
  const gx = clamp((F.pointer ? F.pointer.x : 0) * 0.04, -0.04, 0.04);
  const gy = clamp((F.pointer ? F.pointer.y : 0) * 0.03, -0.03, 0.03);
  A.gazeX = ease(A.gazeX, f.asleep ? 0 : gx, dock ? 14 : 7, F.dt);
  A.gazeY = ease(A.gazeY, f.asleep ? 0 : gy, dock ? 14 : 7, F.dt);
  const show = !shades && !dizzyEyes;
  for (let i = 0; i < 2; i += 1) {
    const side = i === 0 ? 'L' : 'R';
    const s = i === 0 ? -1 : 1;
    const e = r.eyes[side];
    const peeking = side === 'R' && A.shield > 0.25 && A.peek > 0.08;
    const lid = peeking ? clamp01(A.lid - A.peek) : A.lid;
    const x = 0.36 * s + A.gazeX;
    const y = 0.045 + A.gazeY;
    const happy = show && pleased;
    const bars = show && !happy && deep && !peeking;
    const orb = show && !happy && !bars;
    const h = lerp(0.114 * size * narrow, 0.018, lid);
    FACE[0] = x; FACE[1] = y; FACE[2] = 0.053 * size; FACE[3] = h / 2; FACE[4] = 0; FACE[5] = 0.007;
    layFacePatch(e.orb, R, orb);
    FACE[0] = x + 0.02; FACE[1] = y + 0.025; FACE[2] = 0.018; FACE[3] = 0.02; FACE[4] = 0; FACE[5] = 0.009;
    layFacePatch(e.spark1, R, orb && lid < 0.55);
    FACE[0] = x - 0.018; FACE[1] = y - 0.02; FACE[2] = 0.009; FACE[3] = 0.01; FACE[4] = 0; FACE[5] = 0.009;
    layFacePatch(e.spark2, R, orb && lid < 0.65);
    const tw = 0.88 + 0.16 * Math.sin(now * 0.009 + i);
    FACE[0] = x; FACE[1] = y; FACE[2] = 0.034 * tw; FACE[3] = 0.008 * tw; FACE[4] = 0; FACE[5] = 0.011;
    layFacePatch(e.starH, R, orb && star && lid < 0.5);
    FACE[0] = x; FACE[1] = y; FACE[2] = 0.008 * tw; FACE[3] = 0.034 * tw; FACE[4] = 0; FACE[5] = 0.011;
    layFacePatch(e.starV, R, orb && star && lid < 0.5);
    FACE[0] = x; FACE[1] = y - 0.01; FACE[2] = 0.052; FACE[3] = 0.011; FACE[4] = 0.06 * s; FACE[5] = 0.007;
    layFacePatch(e.bar, R, bars);
    const half = style === 'sleepy_half' && orb && lid < 0.45;
    FACE[0] = x; FACE[1] = y + 0.03; FACE[2] = 0.058; FACE[3] = 0.032; FACE[4] = 0; FACE[5] = 0.01;
    layFacePatch(e.halfLid, R, half);
    FACE[0] = x; FACE[1] = y + 0.002; FACE[2] = 0.056; FACE[3] = 0.006; FACE[4] = 0; FACE[5] = 0.012;
    layFacePatch(e.crease, R, half);
    e.happy.visible = happy;
    if (happy) {
      surfacePoint(R, x, y - 0.02, 0.012, _surf);
      e.happy.position.set(_surf.x, _surf.y, _surf.z);
      e.happy.rotation.set(0, 0.4 * s, 0);
    }
    e.brow.visible = show && A.angry > 0.15;
    if (e.brow.visible) {
      surfacePoint(R, x, y + 0.1, 0.014, _surf);
      e.brow.position.set(_surf.x, _surf.y, _surf.z);
      e.brow.rotation.set(0, 0.4 * s, -0.42 * s);
    }
  }
  poseDizzyEyes(r, A.dizzy, shades, now);
  // Blush.
  const actBlush = act === 'corgi_nose_boop' ? 0.85 * Math.sin(Math.PI * p) : act === 'corgi_joy_bounce' ? 0.92 * Math.sin(Math.PI * p) : 0;
  const amt = clamp01(Math.max(A.happy, dock ? dock.patHappy : 0, 0.75 * A.angry, 0.78 * A.sleepBlend, 0.95 * A.shield, 0.9 * F.dd.blushBoost, actBlush));
  tintBlush(r, r.M.blush, amt, 0.72, 0.95);
  const bs = 1 + 0.16 * amt;
  FACE[0] = -0.56; FACE[1] = -0.12; FACE[2] = 0.086 * bs; FACE[3] = 0.067 * bs; FACE[4] = 0; FACE[5] = 0.005;
  layFacePatch(r.blushFx.L, R, true);
  FACE[0] = 0.56; FACE[1] = -0.12; FACE[2] = 0.086 * bs; FACE[3] = 0.067 * bs; FACE[4] = 0; FACE[5] = 0.005;
  layFacePatch(r.blushFx.R, R, true);
}

function poseTongue(r, F, act, p) {
  const A = r.A;
  const f = F.flags;
  const rm = r.reduceMotion;
  const flipping = f.keyboardFlipping;
  const deepAsleep = A.sleepBlend > 0.58 && !f.isBreak;
  const happyRear = F.now < A.rear.happyUntil;
  const celebrate = F.ow.active && F.ow.phase === 'celebrate';
  const out = !(F.d > 0.2 || f.angry || flipping) && (deepAsleep || A.fast > 0.5 || TONGUE_ACTS.has(act) || happyRear || celebrate
    || (f.yawn && f.yawnProg > 0.18) || (F.recycle.active && F.recycle.mouthOpen > 0.2));
  A.tongue = ease(A.tongue, out ? 1 : 0, 12, F.dt);
  const s = r.snout;
  s.open.visible = A.tongue > 0.18;
  s.tonguePivot.visible = A.tongue > 0.05;
  if (s.tonguePivot.visible) {
    const period = A.angry > 0.5 ? 135 : A.fast > 0.5 ? 175 : CORGI_TIMING.PANT_PERIOD_MS;
    const pant = rm ? 0 : deepAsleep && f.asleep ? 0.5 + 0.5 * A.breath : 0.5 + 0.5 * Math.sin((2 * Math.PI * F.now) / period);
    s.tonguePivot.scale.set(1, A.tongue * (0.82 + 0.22 * pant), 1);
    s.tonguePivot.rotation.x = -0.12 * pant;
    s.open.scale.set(0.094, 0.074 * (0.7 + 0.3 * A.tongue), 0.05);
  }
}

function poseEars(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const rm = r.reduceMotion;
  const dock = F.dock;
  const now = F.now;
  const hood = A.hood;
  const flopSide = act === 'ear_flop' ? ((r.sm.actMeta && r.sm.actMeta.side) || 'L') : null;
  const wobble = Math.sin(18 * p) * Math.exp(-3 * p) * 0.2;
  const rearWiggle = now < A.rear.earWiggleUntil ? Math.sin(0.042 * now) * 0.46 * Math.sin(Math.PI * clamp01((now - A.rear.earWiggleAt) / T.BUTT_EAR_WIGGLE_MS))
    + Math.sin(0.026 * now) * 0.18 * Math.sin(Math.PI * clamp01((now - A.rear.earWiggleAt) / T.BUTT_EAR_WIGGLE_MS)) : 0;
  for (let i = 0; i < 2; i += 1) {
    const side = i === 0 ? 'L' : 'R';
    const s = i === 0 ? -1 : 1;
    const e = r.ears[side];
    const spring = i === 0 ? A.earL.pos : -A.earR.pos;
    let roll = 0.44 + spring + 0.16 * A.sleepBlend + 0.14 * A.happy + hood.earRoll;
    let pitch = 0.06;
    let yaw = 0.18;
    roll += 0.68 * A.angry;
    pitch -= 0.52 * A.angry;
    yaw -= 0.28 * A.angry;
    if (!rm) roll += 0.2 * A.fast * Math.sin(now * 0.03 + i);
    if (flopSide) roll += flopSide === side ? -E * (0.56 + wobble) : 0.11 * E;
    if (act === 'curious_tilt' && !rm) pitch -= 0.34 * Math.max(0, Math.sin(2 * Math.PI * p + i * Math.PI));
    if (act === 'corgi_ear_perk_scan') roll -= 0.2 * E;
    if (act === 'happy_wiggle' && !rm) roll += Math.sin(0.024 * now + i) * 0.12 * E;
    if (act === 'ear' && !rm) roll += Math.sin(Math.PI * clamp01((now - r.sm.actStartAt) / 420)) * 0.3 * (i === 0 ? 1 : 0.6);
    if (act === 'corgi_tiny_sneeze' && p > 0.38 && !rm) roll += Math.sin(7 * Math.PI * p) * 0.24 * (1 - p);
    if (f.postBurstSigh && !rm) roll += 0.34 * Math.sin(Math.PI * clamp01((now - (r.sm.postBurstSighAt || now)) / 1050));
    if (!rm) roll += 0.22 * A.dizzy * Math.sin(now * 0.012 + i) + F.mg.earBounce + (i === 0 ? r._sleepTwitch.earRollL : r._sleepTwitch.earRollR);
    roll += rearWiggle * (i === 0 ? 1 : -1);
    if (dock) roll += 0.25 * dock.earTwitch;
    roll += 0.6 * F.dd.earFlop * (i === 0 ? 1 : 0.4) + 0.1 * F.dd.earTwitch;
    pitch = clamp(pitch, -0.52, 0.36);
    roll = clamp(roll, 0.08, 1.18);
    e.group.position.set(CORGI_EAR_AT.x * s, hood.earY, hood.earZ);
    e.group.rotation.set(pitch, -yaw * s, -roll * s, 'XYZ');
  }
}

function poseAccessories(r, F) {
  const A = r.A;
  const f = F.flags;
  const models = r.headphoneModels;
  const mode = r.config.headphoneMode;
  const headId = r._activeHeadAccessory;
  const faceId = r._activeFaceAccessory;
  const target = 1 - smoothstep(0.14, 0.6, A.sleepBlend);
  A.itemScale = ease(A.itemScale, target, 14, F.dt);
  r.headAccessoryGroup.visible = mode !== 'off';
  for (let i = 0; i < BUILTIN_ITEMS.length; i += 1) {
    const id = BUILTIN_ITEMS[i];
    const active = id === headId || id === faceId;
    const goggles = id === 'glasses';
    models[id].visible = active && (goggles || A.sleepBlend <= 0.55);
    if (!goggles && active) {
      models[id].position.y = 0.22 * (1 - A.itemScale);
      models[id].scale.setScalar(Math.max(0.01, A.itemScale * (r._itemScale || 1)));
    }
  }
  r.scarf.visible = r._activeBodyAccessory === 'corgi_scarf';
  const hiddenBody = r._lying || r._splooting || r.dockBlend > 0.25;
  r.neckAccessoryGroup.visible = !hiddenBody;
  r.wingsAccessoryGroup.visible = !hiddenBody;
  computeCorgiHoodCoopTargets(isPlushHoodAccessory(headId), isEarOutHoodAccessory(headId), _hoodTarget);
  const k = r.reduceMotion ? 1 : easeK(14, F.dt);
  blendHood(A.hood, _hoodTarget, k);
  const h = A.hood;
  for (let i = 0; i < 2; i += 1) {
    const s = i === 0 ? -1 : 1;
    r.cheeks[i].position.set(h.cheekX * s, -0.165, h.cheekZ);
    r.cheeks[i].scale.set(h.cheekSX, h.cheekSY, h.cheekSZ);
    r.tufts[i].position.set(h.tuftX * s, -0.215, h.tuftZ);
    r.tufts[i].scale.set(0.19 * h.tuftScale, 0.125 * h.tuftScale, 0.165 * h.tuftScale);
  }
  const shopShown = !!headId && !models[headId] && r.headAccessoryGroup.visible;
  hideEarsUnderHat(r, headId, shopShown, false);
}

function posePaws(r, F, act, p, E) {
  const A = r.A;
  const f = F.flags;
  const now = F.now;
  const rm = r.reduceMotion;
  const k = smoothstep(0, 1, r.dockBlend);
  r.bodyRoot.updateMatrixWorld(true);
  const flip = flipStage(F);
  const flail = F.phys ? F.phys.flailEnergy : 0;
  const hideArms = r._lying || r._splooting;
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
      const ph = now * 0.012 + i * Math.PI;
      g.x = 0.38 * sg; g.y = 0.66 + (rm ? 0 : Math.sin(ph)) * lerp(0.07, 0.14, Math.max(flail, 0.85 * A.angry)); g.z = 0.66; r._bodyToScene(g); rate = 22;
    } else if (flip && f.gamepadOwned && r.deskGamepad) {
      r.deskGamepad.getGripWorld(side, vp.gripGoal || (vp.gripGoal = new r.THREE.Vector3()));
      g.x = vp.gripGoal.x; g.y = vp.gripGoal.y; g.z = vp.gripGoal.z; rate = flip === 'slam' ? 38 : 30;
    } else if (flip) {
      const cx = F.shatter.cx || 0;
      const cz = F.shatter.cz || 1.37;
      const lift = F.shatter.liftY || 0;
      if (flip === 'lift') { g.x = cx + 1.02 * sg; g.y = 0.2 + lift; g.z = cz - 0.06; rate = 28; }
      else if (flip === 'slam') { g.x = cx + 0.96 * sg; g.y = Math.max(0.14, 0.18 + lift); g.z = cz; rate = 36; }
      else { g.x = 0.62 * sg; g.y = 0.84 + (rm ? 0 : 0.035 * Math.sin(now * 0.055 + i * 1.6)); g.z = 0.82; r._bodyToScene(g); rate = 16; }
    } else if (rec && rec.active) {
      g.x = rec.x; g.y = rec.y; g.z = rec.z; r._bodyToScene(g); rate = 14;
    } else if (A.stretch > 0.05) {
      g.x = lerp(rest.x, 0.46 * sg, A.stretch); g.y = lerp(rest.y, 0.24, A.stretch); g.z = lerp(rest.z, 1.08, A.stretch); r._bodyToScene(g);
    } else if (act === 'paw_shake' && ((r.sm.actMeta && r.sm.actMeta.side) || 'R') === side) {
      const shake = rm ? 0 : Math.sin(10 * Math.PI * p);
      g.x = 0.5 * sg; g.y = lerp(rest.y, 1.12 + 0.05 * shake, smoothstep(0, 0.2, E)); g.z = lerp(rest.z, 1.02, smoothstep(0, 0.2, E)); r._bodyToScene(g); rate = 16;
    } else if (act === 'corgi_paw_pat') {
      const D = Math.max(0, Math.sin(6 * Math.PI * p + i * Math.PI));
      g.x = 0.44 * sg; g.y = 0.42 + 0.2 * D; g.z = 0.84; r._bodyToScene(g); rate = 20;
    } else if (act === 'corgi_joy_bounce') {
      g.x = 0.58 * sg; g.y = 1.1 + 0.2 * E; g.z = 0.86; r._bodyToScene(g); rate = 14;
    } else if (F.ow.active && F.ow.blend > 0.08) {
      owPawGoal(r, F.ow, g, i, side, rest, rm, OW_PAWS); rate = 16;
    } else if (!f.isBreak && !f.asleep && r._deskPaw(side, vp, F)) {
      done = true;
    } else {
      g.x = rest.x; g.y = rest.y + 0.01 * A.breath; g.z = rest.z; r._bodyToScene(g);
    }
    if (!done) r._easePaw(vp, g, r._switchActor && (r._switchActor.inBoxTuck || 0) >= 0.95 ? 1000 : rate, F.dt);
    reach += (vp.position.x - rest.x) * 0.5;
    const S = r.SHOULDER[side];
    vp.shoulder.set(S.x + A.sx * 0.3 * S.y, S.y * r.torso.scale.y, S.z + A.fwd * 0.3 * S.y);
    r.bodyRoot.localToWorld(vp.shoulder);
    vp.foot.visible = !hideArms || k > 0.14;
    if (!r._dockPaw(vp, F, k, 0.82, 1.04, vp.parts)) vp.foot.scale.setScalar(0.82);
    shapeUprightForelimb(r, vp, 0.1, -0.06, 0.14, k <= 0.32 && !hideArms);
  }
  r._pawReach = reach;
}

function poseDock(r, F) {
  const pose = r._stepDock(F, 0.21);
  const k = smoothstep(0, 1, r.dockBlend);
  const torso = 1 - smoothstep(0.12, 0.68, k);
  if (torso < 1) {
    r.torso.scale.multiplyScalar(Math.max(0.02, torso));
    if (torso < 0.02) r.torso.visible = false;
  }
  if (k > 0.2) {
    r.sleepLoaf.group.visible = false;
    r.sploot.group.visible = false;
  }
  r.stubTail.visible = k <= 0.35;
  if (pose && pose.blend > 0.004) r._dockHead(F, k, 0.94);
  else r._dockPreviewTilt(0.26, -0.22);
}

function poseOverlays(r, F) {
  const A = r.A;
  const ov = r._ov || (r._ov = {});
  ov.pomoCrown = 1.06;
  ov.pomoAnchor = 1.38;
  ov.daydreamCrown = 1.06;
  ov.zzzVisible = F.flags.asleep && r.dockBlend < 0.15;
  ov.zzzOpacity = smoothstep(0.65, 0.96, A.sleepBlend);
  ov.zzzX = 0.68;
  ov.zzzY = 0.84;
  ov.particleAnchor = 0.96;
}

function stepHappiness(r, F, act) {
  const A = r.A;
  const f = F.flags;
  const pleased = f.happy || f.soothing || F.now < A.rear.happyUntil || HAPPY_ACTS.has(act) || (F.ow.active && F.ow.happyEyes);
  A.happy = easeUpDown(A.happy, pleased ? 1 : 0, 10, 6, F.dt, r.reduceMotion);
}

function poseCorgiFrame(r, F) {
  const A = r.A;
  const sm = r.sm;
  stepBlends(r, F);
  r._sleepTwitch = _sleepOut;
  const act = F.flags.asleep ? null : sm.act && F.now >= sm.actStartAt ? sm.act : null;
  const p = act ? actProgress(sm, F.now) : 0;
  const E = act ? Math.sin(Math.PI * p) : 0;
  stepHappiness(r, F, act);
  stepDesk(r, F);
  poseBody(r, F, act, p, E);
  poseLying(r, F);
  poseHead(r, F, act, p, E);
  poseAccessories(r, F);
  poseDock(r, F);
  layEyes(r, F, act, p);
  poseTongue(r, F, act, p);
  poseEars(r, F, act, p, E);
  posePaws(r, F, act, p, E);
  poseOverlays(r, F);
  A.firstFrame = false;
}

function isCorgiMoving(r, f) {
  const A = r.A;
  const s = A.sleep;
  return (s.prog > 0.002 && s.prog < 0.998) || !!s.twitch || Math.abs(s.bounce.pos) > 0.003 || Math.abs(A.pet.pos) > 0.003
    || Math.abs(A.earL.pos) > 0.003 || Math.abs(A.earR.pos) > 0.003 || A.fast > 0.01 || A.angry > 0.01 || A.stretch > 0.002
    || A.tongue > 0.01 || A.breakBlend > 0.002 || A.dizzy > 0.002 || f.snowShake || f.postBurstSigh;
}

export { computeCorgiHoodCoopTargets, createCorgiAnimState, poseCorgiFrame, isCorgiMoving };
