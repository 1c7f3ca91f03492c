// The frog's frame, in the contract's order: blends, desk, recycle motion, body, head, face, forelimbs,
// tongue, firefly, bubble and accessories. Each step reads the flags of this frame, the renderer's animation
// record `r.A` and the results of the steps before it; scratch lives on the renderer.
import { stepPetDragPhysics, getPetDragProfile, computeTopPivotOffset } from '../../petDragPhysics.js?v=1';
import { getPetKeyObj } from '../../petInputAndChips.js?v=1';
import { shapeSausage } from '../../petLimbGeometry3D.js?v=1';
import { fillPatchOn, placeOnEllipsoid } from '../uprightModelKit.js?v=1';
import { computeMusicGrooveOffsets, computeOffWorkPhaseCurves } from '../../celebrationAndMusicVfx.js?v=1';
import { computeDaydreamReactionCurves, createDaydreamCurves } from '../../daydreamBubble.js?v=1';
import { computeGamepadHeadLean } from '../../deskGamepad3D.js?v=1';
import { HEAD_SNOW_SHAKE_ANIM_MS } from '../../petSnowHead.js?v=1';
import { stepPetRecycleMotion, updatePetRecycleProp } from '../../recycleRuntimeBridge.js?v=1';
import { isEarHidingHeadAccessory, doesHeadAccessorySuppressBody } from '../../shopCatalog.js?v=1';
import { NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP } from '../../petTimingTables.js?v=1';
import { frogPuffOffset, computeFrogHoodCoopFactors, computeFrogBellyAccessoryTransform } from '../../frogBellyMath.js?v=1';
import { FROG_TIMING } from '../../frogConfig.js?v=1';
import {
  consumeUprightLandings, stepUprightKeys, uprightDeskPresence, stepUprightGear, stepUprightDeskMouse, stepUprightKeyboardRest,
  stepUprightPointer, stepUprightDock, stepUprightForelimbs, stepUprightAccessories, showUprightShopAccessories, updateUprightAccessories, petPointToWorld,
  addUprightHeadReactions,
} from '../uprightSpeciesFrame.js?v=1';
import { HEAD_R, EYE_BUMP } from './frogModel.js?v=1';
import {
  croakEnvelope, bellyPuffEnvelope, blowBubbleEnvelope, tongueShootEase, tongueGlideEase, tongueRetract, petRebound, fireflyOrbitPoint,
  tongueLean, createActPose, computeFrogActPose,
} from './frogMotionMath.js?v=1';

const FT = FROG_TIMING;
const FROG_DRAG = getPetDragProfile('frog');
const KEY_FALLBACKS = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const mix = (a, b, t) => a + (b - a) * t;
const rateK = (rate, dt) => 1 - Math.exp(-rate * dt);
const ease = (v, target, rate, dt) => v + (target - v) * rateK(rate, dt);
const prog = (now, start, end) => clamp01((now - start) / Math.max(1, end - start));
const PAW_REST = Object.freeze({ L: [-0.46, 0.9, 0.67], R: [0.46, 0.9, 0.67] });
const SHOULDER = Object.freeze({ L: [-0.64, 1.14, 0.42], R: [0.64, 1.14, 0.42] });
const MOUTH = Object.freeze([0, -0.14, 0.72]);
const PAW_STEP_FROG = Object.freeze({
  retractX: 0.62, retractY: 0.56, retractZ: 0.74, retractAmpY: 0.26, retractAmpZ: 0.14, strikeApexOffset: 0.42, glideYOffset: 0.02,
  glideArcY: 0.04, holdYOffset: 0.035, dwellYOffset: 0.025, allowHover: false, allowStrikeDuringSleep: true,
});

function createFrogAnimationState() {
  return {
    sleepProg: 0, sleepBlend: 0, shieldBlend: 0, peekBlend: 0, breakBlend: 0, happyBlend: 0, angryBlend: 0, dizzyBlend: 0, lid: 0,
    turn: 0, nod: 0, tilt: 0, breath: 0, bellyF: 0, bellyS: 0, appliedF: -1, appliedS: -1, sacPuff: 0, cheekL: 0, cheekR: 0,
    mouthOpen: 0, lean: 0.14, kickPhase: 0, paddlePhase: 0, pinch: 0, fireflyAngle: 0, fireflyGrow: 0, lastAngerAt: -1e9,
    bodyScaleY: 1, dragBlend: 0, deskPresence: 1, wasAsleep: false, tongueTipX: 0, tongueTipY: 0, tongueTipZ: 0, blink: 0,
  };
}

const _v = { a: null, b: null, c: null, d: null };
function vecs(r) {
  if (!_v.a) {
    const T = r.THREE;
    _v.a = new T.Vector3();
    _v.b = new T.Vector3();
    _v.c = new T.Vector3();
    _v.d = new T.Vector3();
  }
  return _v;
}

// Pet-local (x, y, z) to world, into `out`.
function petToWorld(r, x, y, z, out) {
  out.set(x, y, z);
  return r.pet.localToWorld(out);
}

// --- 1. Blends, moods, drag ---

function stepBlends(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const dt = F.dt;
  const rm = r.reduceMotion;
  const asleepT = f.asleep && A.dragBlend < 0.35 ? 1 : 0;
  if (rm || F.syncInit) A.sleepProg = asleepT;
  else A.sleepProg = clamp01(A.sleepProg + (asleepT ? dt / 0.62 : -dt / 0.65));
  A.sleepBlend = smooth(0, 1, A.sleepProg);
  A.shieldBlend = rm ? (f.passwordShield ? 1 : 0) : ease(A.shieldBlend, f.passwordShield ? 1 : 0, 12, dt);
  A.peekBlend = rm ? (f.passwordPeek ? 1 : 0) : ease(A.peekBlend, f.passwordPeek ? 1 : 0, 10, dt);
  A.breakBlend = rm ? (f.isBreak ? 1 : 0) : ease(A.breakBlend, f.isBreak ? 1 : 0, 7.5, dt);
  A.angryBlend = rm ? (f.angry ? 1 : 0) : ease(A.angryBlend, f.angry ? 1 : 0, 8, dt);
  A.dizzyBlend = rm ? (f.dizzy ? 1 : 0) : ease(A.dizzyBlend, f.dizzy ? 1 : 0, 12, dt);
  const actor = r._switchActor;
  const chewing = sm.firefly && sm.firefly.phase === 'chew';
  const happy = f.happy || f.typingHappy || f.bellyRub || f.starCelebrate || chewing || (actor && actor.expression === 'happy') || F.actPose.happy
    || (F.ow && F.ow.happyEyes);
  A.happyBlend = rm ? (happy ? 1 : 0) : ease(A.happyBlend, happy ? 1 : 0, 11, dt);
  const dragOpts = r._dragStepOpts || (r._dragStepOpts = { offsetToSwing: 0.2, dt: 0.016, now: 0, isDragging: false, reduceMotion: false });
  dragOpts.dt = F.realDt;
  dragOpts.now = F.now;
  dragOpts.isDragging = !!r.isDragging;
  dragOpts.reduceMotion = rm;
  F.phys = stepPetDragPhysics(r, r._dragPhysics, FROG_DRAG, dragOpts);
  A.dragBlend = r.dragBlend;
  F.d = A.dragBlend;
  if (F.d > 0.02 && !rm) {
    const flail = F.phys.flailEnergy;
    A.kickPhase += dt * (18 + 14 * flail);
    A.paddlePhase += dt * (20 + 12 * flail);
  }
  A.pinch = ease(A.pinch, F.d > 0.02 ? 1.15 * F.d : 0, 10, dt);
  if (!rm) A.breath += dt * (f.asleep ? 1.65 : 2.55);
  if (f.angry && A.angryBlend > 0.35 && !f.asleep && !f.happy && !rm && F.now - A.lastAngerAt >= 950) {
    A.lastAngerAt = F.now;
    r.spawnParticle('anger');
  }
  if (f.asleep && !A.wasAsleep) r.spawnParticle('moon');
  A.wasAsleep = f.asleep;
}

// The shared reaction curves of this frame.
function stepShared(r, F) {
  const f = F.flags;
  F.mg = computeMusicGrooveOffsets(f, F.mg || {});
  F.ow = f.offWork ? computeOffWorkPhaseCurves(f, F.owRec || (F.owRec = {})) : null;
  F.dd = computeDaydreamReactionCurves(f, 'frog', F.ddRec || (F.ddRec = createDaydreamCurves()));
  F.gpLean = F.gpBlend > 0.02 ? computeGamepadHeadLean(f.gamepad, r.gamepadHeadLean) : null;
  const sm = r.sm;
  const act = sm.act;
  const p = act ? prog(F.now, sm.actStartAt, sm.actUntil) : 0;
  F.actPose = computeFrogActPose(act, p, sm.actMeta, r.reduceMotion, F.actPose || createActPose());
  F.actProg = p;
  const snowP = f.snowShake ? clamp01((F.now - f.snowShakeAt) / HEAD_SNOW_SHAKE_ANIM_MS) : 1;
  const shake = snowP < 1 && !r.reduceMotion ? Math.sin(snowP * Math.PI * 5) * (1 - snowP) : 0;
  const sn = F.snow || (F.snow = { yaw: 0, roll: 0, earFlick: 0, blinkClose: 0 });
  sn.yaw = 0.22 * shake;
  sn.roll = 0.16 * shake;
  sn.earFlick = shake;
  sn.blinkClose = snowP < 1 ? Math.sin(snowP * Math.PI) : 0;
}

// --- 2. Desk ---

// A tongue landing slaps its key with a burst.
function landingOpts(r) {
  return {
    stackStepPx: 18, maxStackCount: 2, maxChips: 18,
    onLanding: (ev, key) => { if (ev.side === 'tongue' && key) r.spawnBurst('slap', key.mesh || null, key); },
  };
}

const KEY_STEP = Object.freeze({ heldY: 0.105, rate: 32, heldDecay: 0.4, freeDecay: 4.2 });
const DOCK_OPTS = Object.freeze({ species: 'frog', peekNdc: 0.2, headScale: 0.92, scaleHead: true });

function stepDesk(r, F) {
  consumeUprightLandings(r, F, r._landingOpts || (r._landingOpts = landingOpts(r)));
  if (r.sm.consumeFireflyBurst && r.sm.consumeFireflyBurst()) r.spawnBurst('catch', r.firefly.bug);
  const A = r.A;
  A.deskPresence = uprightDeskPresence(r, F, A.dragBlend, r.dockBlend || 0, A.breakBlend);
  stepUprightGear(r, F, A.deskPresence);
  stepUprightDeskMouse(r, F, A.deskPresence);
  stepUprightKeyboardRest(r, F, A.deskPresence, A.breakBlend);
  stepUprightKeys(r, F, KEY_STEP);
}

// --- 3-4. Throat, belly and body ---

function stepThroatAndBelly(r, F) {
  const A = r.A;
  const sm = r.sm;
  const f = F.flags;
  const rm = r.reduceMotion;
  const act = sm.act;
  let env = 0;
  if (!rm && act === 'croak') {
    const start = sm.croakStartAt > sm.actStartAt - 50 ? sm.croakStartAt : sm.actStartAt;
    env = croakEnvelope(prog(F.now, start, start + FT.CROAK_MS));
  }
  let bellyEnv = 0;
  if (!rm && act === 'belly_puff') bellyEnv = bellyPuffEnvelope(F.actProg);
  if (!rm && act === 'blow_bubble') env = Math.max(env, blowBubbleEnvelope(F.actProg));
  const rec = F.recycle;
  const worn = r.config.bodyAccessory || r.config.wingsAccessory;
  const dd = F.dd;
  const coop = computeFrogHoodCoopFactors(isEarHidingHeadAccessory(r._activeHeadAccessory), r._hoodCoop || (r._hoodCoop = { cheek: 1, throat: 1 }));
  let sac = Math.max(env, rec.active ? rec.throatPuff : 0, dd && !rm ? 0.72 * dd.sacPuff : 0);
  const actor = r._switchActor;
  if (actor) sac = Math.max(sac, 0.65 * (actor.puff || 0));
  A.sacPuff = rm ? sac * coop.throat : ease(A.sacPuff, sac * coop.throat, 16, F.dt);
  const frontMax = worn ? 0.28 : 0.3;
  const front = clamp((0.18 * env + 0.24 * bellyEnv) * (worn ? 0.92 : 1), -0.07, frontMax);
  const side = clamp(0.12 * env + 0.16 * bellyEnv, -0.05, 0.26);
  A.bellyF = rm ? front : ease(A.bellyF, front, 14, F.dt);
  A.bellyS = rm ? side : ease(A.bellyS, side, 14, F.dt);
  const puff = Math.max(F.actPose.cheekL, F.actPose.cheekR, rec.active ? rec.cheekPuff : 0);
  A.cheekL = ease(A.cheekL, Math.max(F.actPose.cheekL, puff * 0.5) * coop.cheek, 14, F.dt);
  A.cheekR = ease(A.cheekR, Math.max(F.actPose.cheekR, puff * 0.5) * coop.cheek, 14, F.dt);
  if (Math.abs(A.bellyF - A.appliedF) >= 0.0006 || Math.abs(A.bellyS - A.appliedS) >= 0.0006) deformBelly(r, A.bellyF, A.bellyS);
  const sac3 = r.sac;
  sac3.visible = A.sacPuff > 0.02;
  if (sac3.visible) sac3.scale.set(0.36 * (0.55 + 0.45 * A.sacPuff), 0.22 * (0.5 + 0.5 * A.sacPuff), 0.22 * (0.45 + 0.55 * A.sacPuff));
}

const _puff = { dx: 0, dy: 0, dz: 0, radialPush: 0 };

function deformBelly(r, F, S) {
  const A = r.A;
  const g = r.bodyMesh.geometry;
  const rest = g.userData.rest;
  const w = g.userData.bellyWeights;
  const pos = g.attributes.position.array;
  const n = rest.length / 3;
  for (let i = 0; i < n; i += 1) {
    const wf = w[i * 4];
    const ws = w[i * 4 + 1];
    if (wf === 0 && ws === 0) continue;
    frogPuffOffset(wf, ws, w[i * 4 + 2], w[i * 4 + 3], F > 0 ? F : 0, S > 0 ? S : 0, _puff);
    pos[i * 3] = rest[i * 3] + _puff.dx;
    pos[i * 3 + 1] = rest[i * 3 + 1] + _puff.dy;
    pos[i * 3 + 2] = rest[i * 3 + 2] + _puff.dz;
  }
  g.attributes.position.needsUpdate = true;
  g.computeBoundingSphere();
  A.appliedF = F;
  A.appliedS = S;
}

function stepBody(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const d = F.d;
  const ap = F.actPose;
  const rec = F.recycle;
  const actor = r._switchActor;
  const breath = rm ? 0 : Math.sin(A.breath);
  let sy = (1 + 0.012 * breath) * ap.bodyScaleY;
  let sx = (1 - 0.006 * breath) * ap.bodyScaleX;
  let sz = sx;
  const sp = A.sleepBlend;
  sy *= mix(1, 0.91, sp);
  sx *= mix(1, 1.05, sp);
  sz *= mix(1, 1.04, sp);
  if (rec.active) {
    sx *= 1 + 0.36 * rec.bodySquash;
    sz *= 1 + 0.36 * rec.bodySquash;
    sy *= 1 - 0.3 * rec.bodySquash;
  }
  if (!rm && sm.petReleaseAt > -1e8) sy *= 1 + petRebound((F.now - sm.petReleaseAt) / FT.PET_REBOUND_MS);
  if (sm.pet) sy *= 0.96;
  const torso = r.torso;
  const torsoVis = 1 - smooth(0.12, 0.68, smooth(0, 1, r.dockBlend || 0));
  torso.scale.set(sx * torsoVis, sy * torsoVis, sz * torsoVis);
  torso.visible = torsoVis > 0.02;
  A.bodyScaleY = sy;
  const pet = r.pet;
  let x = 0;
  let y = ap.bodyY;
  let z = 0.08;
  const mg = F.mg;
  y += mg.bobY * (1 - d);
  let rotZ = 0.9 * mg.swayZ * (1 - d) + ap.bodyRoll;
  if (F.ow && !rm) {
    const lift = F.ow.bounce * (F.ow.phase === 'celebrate' ? 0.185 : 0.05) * (1 - d);
    y += lift;
    rotZ += 0.09 * F.ow.wave * (1 - d);
    F.owLift = lift;
  } else F.owLift = 0;
  const dd = F.dd;
  const dreamOk = !rm && !f.asleep && (r.dockBlend || 0) < 0.25 && !actor;
  if (dreamOk) y += dd.hopY;
  if (f.starCelebrate && !rm) y += Math.abs(Math.sin(2 * Math.PI * f.starCelebrateProg)) * 0.14 * (1 - 0.35 * f.starCelebrateProg);
  // The tongue leans the body toward its key.
  const tongueOut = sm.tongue && sm.tongue.mode !== 'rest';
  const leanGoal = tongueOut && sm.tongue.target && sm.tongue.target.code ? tongueLean(A.tongueTipZ || 0.92) : 0;
  A.lean = ease(A.lean, leanGoal, 10, F.dt);
  let rotX = A.lean * 0.4 * (1 - d);
  let rotY = 0;
  if (rec.active) {
    y += rec.bodyBounceY;
    rotX += rec.bodyPitch;
    rotY += rec.bodySpinY;
    rotZ += rec.bodyRoll;
    rotX += rec.torsoFwd * (1 - d);
  }
  // Drag: the swing about a pivot 1.87 x the height scale up.
  if (d > 0.001 || Math.abs(r.dragSwing || 0) > 0.001) {
    const ph = F.phys;
    const pivot = 1.87 * sy;
    const off = computeTopPivotOffset(ph.rotZ, pivot, 0, 0, r._pivotOut || (r._pivotOut = { x: 0, y: 0 }));
    x += off.x + (r.dragOffsetX || 0) * 0.3 * d;
    y += off.y + 0.12 * d + (r.dragBounce || 0);
    rotZ += ph.rotZ;
    rotY += ph.rotY;
    rotX += ph.rotX;
  }
  if (actor) {
    x += actor.x || 0;
    y += actor.y || 0;
    z += actor.z || 0;
    rotX += actor.rotX || 0;
    rotY += actor.rotY || 0;
    rotZ += actor.rotZ || 0;
    pet.scale.set(actor.scaleX || 1, actor.scaleY || 1, actor.scaleZ || 1);
  } else pet.scale.set(1, 1, 1);
  pet.position.set(x, y, z);
  pet.rotation.set(rotX, rotY, rotZ);
  // Hind feet: kick while dragged, hidden while docked.
  const dockK = smooth(0, 1, r.dockBlend || 0);
  for (let i = 0; i < r.hindFeet.length; i += 1) {
    const ft = r.hindFeet[i];
    ft.group.visible = dockK < 0.35;
    const ph = A.kickPhase + (i ? Math.PI : 0);
    const kick = rm ? 0 : d;
    ft.group.position.set(ft.base.x, ft.base.y + 0.11 * Math.max(0, Math.sin(ph)) * kick, ft.base.z);
    ft.group.rotation.set(0.44 * Math.sin(ph) * kick, ft.baseRotY, 0);
  }
}

// --- 5. Head ---

function stepHead(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const dt = F.dt;
  const rm = r.reduceMotion;
  const ap = F.actPose;
  const head = r.head;
  const v = vecs(r);
  let turn = 0;
  let nod = 0;
  let tilt = 0;
  const ff = sm.firefly;
  if (f.asleep) nod = 0.16;
  else if (f.isBreak && ff && (ff.phase === 'orbit' || ff.phase === 'shoot')) {
    turn = 0.42 * r.firefly.group.position.x;
    nod = clamp(-(r.firefly.group.position.y - 2.3) * 0.35, -0.3, 0.2);
  } else if (ff && ff.phase === 'chew') nod = 0.08 * Math.sin(F.now / 70);
  else if (sm.pet) turn = 0.18 * (sm.petSide || 0);
  else if (sm.tongue && sm.tongue.mode !== 'rest') {
    turn = clamp(-A.tongueTipX * 0.25, -0.35, 0.35);
    nod = 0.12;
  } else if (ap.headTurn || ap.headNod || ap.headTilt) {
    turn = ap.headTurn;
    nod = ap.headNod;
    tilt = ap.headTilt;
  } else if (F.pointer && r.config.gazeFollowMouse !== false && f.follow) {
    turn = clamp(-F.pointer.x * 0.4, -0.4, 0.4);
    nod = clamp(-F.pointer.y * 0.34, -0.34, 0.34);
  } else if (f.mousing) turn = 0.22 * (r.DESK_DIR > 0 ? 1 : -1);
  else if (f.looking || f.typing) turn = sm.lastSide === 'L' ? 0.12 : -0.12;
  else if (F.pointer) {
    turn = clamp(-F.pointer.x * 0.12, -0.12, 0.12);
    nod = clamp(-F.pointer.y * 0.1, -0.1, 0.1);
  }
  if (ap.tongueNose) nod -= 0.08 * ap.tongueNose;
  const s = A.shieldBlend;
  const k = A.peekBlend;
  turn += 0.24 * s * (1 - 0.5 * k);
  nod += 0.11 * s * (1 - 0.35 * k);
  tilt += -0.08 * s * (1 - 0.45 * k);
  if (rm) {
    A.turn = turn;
    A.nod = nod;
    A.tilt = tilt;
  } else {
    A.turn = ease(A.turn, turn, 7, dt);
    A.nod = ease(A.nod, nod, 6, dt);
    A.tilt = ease(A.tilt, tilt, 5, dt);
  }
  const sy = A.bodyScaleY;
  head.position.set(0, 1.84 * sy - 0.06 * A.sleepBlend, -0.02 + 0.04 * A.sleepBlend);
  let yaw = A.turn;
  let pitch = A.nod;
  let roll = A.tilt;
  const mg = F.mg;
  pitch += mg.headPitch;
  roll += mg.headRoll;
  if (F.ow && !rm) {
    pitch += 0.45 * F.owLift;
    roll += -0.12 * F.ow.wave;
  }
  const a = r._headAngles || (r._headAngles = { yaw: 0, pitch: 0, roll: 0 });
  a.yaw = yaw;
  a.pitch = pitch;
  a.roll = roll;
  addUprightHeadReactions(r, F, a, !rm && !f.asleep && (r.dockBlend || 0) < 0.25 && !r._switchActor, 1);
  if (F.phys) a.roll += F.phys.headCounterRoll;
  head.rotation.set(a.pitch, a.yaw, a.roll);
  r.headMesh.scale.set(HEAD_R[0] * (1 - 0.07 * A.pinch), HEAD_R[1], HEAD_R[2]);
  r.headLine.scale.copy(r.headMesh.scale).multiplyScalar(1.035);
  const bumpX = mix(EYE_BUMP[0], 0.355, clamp01(A.pinch / 1.15));
  const wiggle = 0.095 * Math.abs(F.snow.earFlick);
  for (let i = 0; i < 2; i += 1) {
    const b = r.eyeBumps[i];
    const sg = i ? 1 : -1;
    b.position.set(bumpX * sg, EYE_BUMP[1] + wiggle * (i ? 1 : -1) * 0.3, EYE_BUMP[2]);
    b.userData.line.position.copy(b.position);
  }
  stepUprightPointer(r, F, head);
  stepUprightDock(r, F, head, DOCK_OPTS);
  head.updateMatrixWorld(true);
  head.localToWorld(v.a.set(MOUTH[0], MOUTH[1], MOUTH[2]));
  F.mouthX = v.a.x;
  F.mouthY = v.a.y;
  F.mouthZ = v.a.z;
}

// --- 6. Face ---

function stepFace(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const ap = F.actPose;
  const face = r.face;
  const rec = F.recycle;
  const actor = r._switchActor;
  const style = r._eyeStyle || 'auto';
  const shield = A.shieldBlend;
  const blinking = F.now < (sm.blinkUntil || 0) || ap.blink > 0.5;
  const yawning = sm.act === 'yawn';
  let lidGoal = 0;
  if (f.asleep || blinking || yawning || shield > 0.25) lidGoal = 1;
  else if (A.happyBlend > 0.5) lidGoal = 0.6;
  else if (style === 'sleepy_half') lidGoal = 0.42;
  lidGoal = Math.max(lidGoal, ap.eyeSquint * 0.8, 0.82 * F.snow.blinkClose, (F.dock && F.dock.blinkClose) || 0);
  if (rec.active && rec.eyeMood === 'swallow') lidGoal = 1;
  if (rec.active && (rec.eyeMood === 'focused' || rec.wideEyes)) lidGoal = 0;
  if (actor && actor.expression === 'surprised') lidGoal = 0;
  if (shield > 0.25 && A.peekBlend > 0.08) lidGoal = mix(lidGoal, 0.1, A.peekBlend * 0.5);
  A.lid = rm ? lidGoal : ease(A.lid, lidGoal, lidGoal > A.lid ? 34 : 16, F.dt);
  const shadesOn = r._activeFaceAccessory === 'cool_shades' && r.shopAccessories && r.shopAccessories.has && r.shopAccessories.has('cool_shades');
  const hunting = (sm.tongue && sm.tongue.mode !== 'rest') || (sm.firefly && sm.firefly.phase !== 'idle' && f.isBreak);
  const radius = 0.132 * (style === 'round_big' ? 1.16 : 1) * (hunting ? 1.08 : 1);
  const dizzy = A.dizzyBlend > 0.5;
  const happyArcs = A.happyBlend > 0.5 && !f.asleep && !dizzy && shield <= 0.25;
  const closed = (f.asleep || (shield > 0.35 && A.lid > 0.55)) && !dizzy;
  const cross = (ap.eyeCross || (rec.active && (rec.eyeMood === 'focused' || rec.wideEyes) ? 1 : 0)) * 0.048;
  let gx = 0;
  let gy = 0;
  if (rec.active) {
    gx = clamp(0.072 * rec.gazeX, -0.082, 0.082);
    gy = clamp(0.064 * rec.gazeY, -0.072, 0.072);
  } else if (actor && actor.gazeActive) {
    gx = clamp(0.072 * (actor.gazeX || 0), -0.082, 0.082);
    gy = clamp(0.064 * (actor.gazeY || 0), -0.072, 0.072);
  } else if (F.dd && F.dd.dreaming && !rm) {
    gx = 0.05 * F.dd.gazeX;
    gy = 0.04 * F.dd.gazeY;
  } else if (F.pointer) {
    gx = clamp(0.05 * F.pointer.x, -0.06, 0.06);
    gy = clamp(0.04 * F.pointer.y, -0.05, 0.05);
  }
  for (let i = 0; i < 2; i += 1) {
    const side = i ? 'R' : 'L';
    const sg = i ? 1 : -1;
    const e = face.eyes[side];
    const ex = 0.39 * sg - cross * sg + gx;
    const ey = 0.24 + gy;
    const peeking = side === 'R' && shield > 0.25 && A.peekBlend > 0.08;
    const lid = peeking ? A.lid * (1 - A.peekBlend) : A.lid;
    const showDisc = !shadesOn && !happyArcs && !dizzy && !(closed && !peeking);
    e.disc.visible = showDisc;
    e.spark.visible = showDisc && lid < 0.7;
    e.spark2.visible = e.spark.visible && (style === 'round_big' || style === 'starry');
    e.star.visible = e.spark.visible && style === 'starry';
    e.lid.visible = showDisc && lid > 0.02;
    if (showDisc) {
      fillPatchOn(e.disc, HEAD_R, ex, ey, radius, radius * 1.02, 0, 0.012);
      if (e.spark.visible) fillPatchOn(e.spark, HEAD_R, ex - 0.04, ey + 0.05, radius * 0.28, radius * 0.28, 0, 0.02);
      if (e.spark2.visible) fillPatchOn(e.spark2, HEAD_R, ex + 0.035, ey - 0.04, radius * 0.14, radius * 0.14, 0, 0.022);
      if (e.star.visible) fillPatchOn(e.star, HEAD_R, ex + 0.05, ey + 0.04, radius * 0.16, radius * 0.08, 0.78, 0.024);
      if (e.lid.visible) fillPatchOn(e.lid, HEAD_R, ex, ey + radius * 1.08 * (1 - lid), radius * 1.14, Math.max(0.004, radius * 1.12 * lid), 0, 0.03);
    }
    const ha = face.arcsHappy[side];
    ha.visible = happyArcs && !shadesOn;
    if (ha.visible) placeOnEllipsoid(ha, HEAD_R, 0.39 * sg, 0.22, 0.02);
    const sa = face.arcsSleep[side];
    sa.visible = closed && !peeking && !happyArcs && !shadesOn;
    if (sa.visible) placeOnEllipsoid(sa, HEAD_R, 0.39 * sg, 0.26, 0.02);
    const spiral = face.spirals[side];
    spiral.visible = dizzy && !shadesOn;
    if (spiral.visible) {
      placeOnEllipsoid(spiral, HEAD_R, 0.39 * sg, 0.24, 0.03);
      spiral.rotation.z = (rm ? 0 : F.now / 180) * (f.dizzyDir || 1) * sg;
    }
    const brow = face.brows[side];
    brow.visible = A.angryBlend > 0.35 && !f.asleep && !shadesOn;
    if (brow.visible) fillPatchOn(brow, HEAD_R, 0.37 * sg, 0.42, 0.12, 0.022, -0.35 * sg, 0.02);
    const grow = 1 + 0.24 * shield + 0.3 * (side === 'L' ? A.cheekL : A.cheekR);
    fillPatchOn(face.blush[side], HEAD_R, 0.55 * sg, 0.02, 0.135 * grow, 0.078 * grow, 0, 0.008);
  }
  const pet = Math.max(A.happyBlend, A.cheekL, A.cheekR, A.angryBlend, shield * 0.95, F.dd ? 0.88 * F.dd.blushBoost : 0);
  r.M.blush.color.copy(r._blushColor).lerp(r._blushPetColor, clamp01(pet));
  face.halo.visible = dizzy;
  if (dizzy) {
    face.halo.rotation.y = rm ? 0 : F.now / 300;
    for (let i = 0; i < 3; i += 1) {
      const a = (i / 3) * Math.PI * 2;
      face.haloStars[i].position.set(Math.cos(a) * 0.74, 0, Math.sin(a) * 0.42);
    }
  }
  stepMouth(r, F);
}

function stepMouth(r, F) {
  const A = r.A;
  const sm = r.sm;
  const face = r.face;
  const rec = F.recycle;
  const tongueOut = (sm.tongue && sm.tongue.mode !== 'rest') || (sm.firefly && (sm.firefly.phase === 'shoot' || sm.firefly.phase === 'reel'))
    || (rec.active && rec.tongue && rec.tongue.active);
  let open = tongueOut ? 0.92 : 0;
  if (sm.act === 'croak') open = Math.max(open, 0.4 * A.sacPuff);
  if (sm.act === 'yawn') open = Math.max(open, 0.8 * Math.sin(Math.PI * F.actProg));
  if (sm.firefly && sm.firefly.phase === 'chew') open = Math.max(open, r.reduceMotion ? 0.2 : 0.35 * Math.abs(Math.sin((F.now - sm.firefly.phaseStartAt) / FT.FIREFLY_CHEW_MS * 3 * Math.PI)));
  if (rec.active) open = Math.max(open, rec.mouthOpen);
  if (F.actPose.blep > 0.05 || F.actPose.tongueNose > 0.05) open = Math.max(open, 0.5);
  A.mouthOpen = r.reduceMotion ? open : ease(A.mouthOpen, open, 24, F.dt);
  const isOpen = A.mouthOpen > 0.06;
  face.smile[0].visible = !isOpen;
  face.smile[1].visible = !isOpen;
  if (!isOpen) {
    placeOnEllipsoid(face.smile[0], HEAD_R, -0.062, MOUTH[1] + 0.03, 0.012);
    placeOnEllipsoid(face.smile[1], HEAD_R, 0.062, MOUTH[1] + 0.03, 0.012);
  }
  const m = face.mouth;
  m.rim.visible = isOpen;
  m.bean.visible = isOpen;
  m.gloss.visible = isOpen;
  if (isOpen) {
    const h = 0.134 * A.mouthOpen;
    fillPatchOn(m.rim, HEAD_R, 0, MOUTH[1], 0.18 * 0.5 + 0.012, h * 0.5 + 0.012, 0, 0.01);
    fillPatchOn(m.bean, HEAD_R, 0, MOUTH[1], 0.18 * 0.5, h * 0.5, 0, 0.014);
    fillPatchOn(m.gloss, HEAD_R, -0.03, MOUTH[1] + h * 0.22, 0.03, 0.012, 0.2, 0.018);
  }
}

// --- 7. Forelimbs ---

function frogPawGoal(r, F, side, g) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const ap = F.actPose;
  const sg = side === 'L' ? -1 : 1;
  const actor = r._switchActor;
  const rec = F.recycle;
  const rest = PAW_REST[side];
  const rm = r.reduceMotion;
  if (actor) {
    const tuck = actor.inBoxTuck || 0;
    petPointToWorld(r, rest[0], rest[1], rest[2] - 0.36 * tuck, g);
    return 24;
  }
  if (F.d > 0.16) {
    const ph = A.paddlePhase + (side === 'R' ? Math.PI : 0);
    const k = rm ? 0 : 1;
    petPointToWorld(r, 0.62 * sg + 0.15 * (F.phys ? F.phys.limbSwing : 0), 0.72 + 0.12 * Math.sin(ph) * k, 0.62 + 0.08 * Math.cos(ph) * k, g);
    return 22;
  }
  const paw = rec.active ? (side === 'L' ? rec.pawL : rec.pawR) : null;
  if (paw && paw.active) {
    let { x, z } = paw;
    if (rec.phase === 'hover' || rec.phase === 'reject') {
      x = sg * Math.max(0.44, sg * x + 0.14);
      z = Math.max(z + 0.14, 1.06);
    }
    petPointToWorld(r, x, paw.y, z, g);
    return 22;
  }
  if (F.ow && F.ow.blend > 0.08 && !rm) {
    if (F.ow.phase === 'celebrate') {
      const w = Math.sin(11.5 * F.ow.cheerT + (side === 'R' ? Math.PI : 0));
      petPointToWorld(r, sg * (0.92 + 0.1 * Math.abs(w)), 1.56 + 0.2 * w, 0.76, g);
      return 18;
    }
    if (F.ow.phase === 'wave' && side === 'R') {
      petPointToWorld(r, 0.94 + 0.16 * F.ow.wave, 1.58, 0.76, g);
      return 16;
    }
    petPointToWorld(r, 0.3 * sg, 0.72, 0.78, g);
    return 12;
  }
  if (A.shieldBlend > 0.2 || f.asleep) {
    petPointToWorld(r, 0.32 * sg, 0.62, 0.74, g);
    return 10;
  }
  const up = ap.pawUp;
  if (up > 0.02) {
    const H = up;
    petPointToWorld(r, mix(rest[0], 0.98 * sg, H), mix(rest[1], 1.88 + 0.24 * H, H), mix(rest[2], 0.5, H), g);
    return 14;
  }
  const drum = side === 'L' ? ap.drumL : ap.drumR;
  if (sm.act === 'belly_drum') {
    petPointToWorld(r, 0.3 * sg, 0.7 + 0.12 * drum, 0.74 + 0.06 * (1 - drum), g);
    return 26;
  }
  return 0;
}

const LIMB_BEND = Object.freeze([0.08, 0.06, 0.1]);
const LIMB_TIP = Object.freeze([0.03, 0.04]);

function stepForelimbs(r, F) {
  const o = r._limbOpts || (r._limbOpts = {
    goal: frogPawGoal, pawStep: PAW_STEP_FROG, sleepBlend: 0, rest: PAW_REST, shoulder: SHOULDER, bend: LIMB_BEND, tip: LIMB_TIP, turnPaw: true,
  });
  o.sleepBlend = r.A.sleepBlend;
  stepUprightForelimbs(r, F, o);
}

// --- 8. Tongue ---

function keyTopWorld(r, target, out) {
  if (target && target.code) {
    const key = getPetKeyObj(r, target.code, KEY_FALLBACKS);
    if (key && key.mesh) {
      key.mesh.getWorldPosition(out);
      out.y = r.KEY_TOP + 0.045;
      return out;
    }
  }
  const t = target ? r.resolvePawTargetCached(target, 'T') : null;
  out.set(t ? t.x : 0, r.KEY_TOP + 0.045, t ? t.z : 1.2);
  return out;
}

function stepTongue(r, F) {
  const A = r.A;
  const sm = r.sm;
  const tg = r.tongue;
  const v = vecs(r);
  const mouth = v.a.set(F.mouthX, F.mouthY, F.mouthZ);
  const tip = v.d;
  let reach = 0;
  let arch = 0.06;
  let squash = 0;
  let show = false;
  const g = sm.tongue;
  const ff = sm.firefly;
  const rec = F.recycle;
  if (rec.active && rec.tongue && rec.tongue.active) {
    petToWorld(r, rec.tongue.x, rec.tongue.y, rec.tongue.z, tip);
    reach = 1;
    arch = rec.tongue.arch;
    squash = rec.tongue.squash;
    show = true;
  } else if (F.flags.isBreak && ff && (ff.phase === 'shoot' || ff.phase === 'reel')) {
    tip.copy(r.firefly.group.position);
    const age = F.now - ff.phaseStartAt;
    reach = ff.phase === 'shoot' ? tongueShootEase(age / FT.FIREFLY_SHOOT_MS) : 1;
    arch = 0.12;
    show = true;
  } else if (g && g.mode !== 'rest') {
    keyTopWorld(r, g.target, v.b);
    if (g.mode === 'shoot' || !r._tongueAimed) {
      A.tongueTipX = v.b.x;
      A.tongueTipY = v.b.y;
      A.tongueTipZ = v.b.z;
      r._tongueAimed = true;
    } else {
      const kk = rateK(36, F.dt);
      A.tongueTipX += (v.b.x - A.tongueTipX) * kk;
      A.tongueTipY += (v.b.y - A.tongueTipY) * kk;
      A.tongueTipZ += (v.b.z - A.tongueTipZ) * kk;
    }
    tip.set(A.tongueTipX, A.tongueTipY, A.tongueTipZ);
    const since = F.now - g.tapAt;
    if (g.mode === 'shoot') {
      const p = since / FT.TONGUE_SHOOT_MS;
      reach = g.gliding ? tongueGlideEase(p) : tongueShootEase(p);
      arch = g.gliding ? 0.03 : 0.18 * Math.sin(Math.PI * clamp01(p));
    } else if (g.mode === 'dwell') reach = 1;
    else {
      const rt = tongueRetract((F.now - g.retractStartAt) / FT.TONGUE_RETRACT_MS, r._retract || (r._retract = { reach: 0, wobble: 0 }));
      reach = rt.reach;
      arch = 0.06 + rt.wobble;
    }
    show = true;
  } else {
    r._tongueAimed = false;
    const ap = F.actPose;
    const blep = Math.max(ap.blep, rec.active ? rec.tongueOut : 0, F.dd && !r.reduceMotion ? 0.92 * F.dd.tongueFlick : 0);
    if (ap.tongueNose > 0.02) {
      r.head.localToWorld(tip.set(0, MOUTH[1] + 0.3, MOUTH[2] + 0.14));
      reach = ap.tongueNose;
      show = true;
    } else if (blep > 0.02) {
      r.head.localToWorld(tip.set(0, MOUTH[1] - 0.06, MOUTH[2] + 0.14));
      reach = blep;
      show = true;
    }
  }
  const hidden = r._switchActor && r._switchActor.hidePet;
  tg.group.visible = show && reach > 0.01 && !hidden;
  if (!tg.group.visible) return;
  const c = tg.curve;
  c.v0.copy(mouth);
  c.v2.copy(mouth).lerp(tip, clamp(reach, 0, 1.06));
  c.v1.copy(c.v0).add(c.v2).multiplyScalar(0.5);
  c.v1.y += arch + 0.04;
  shapeSausage(tg.core, c, tg.radii, null, r._sausageScratch);
  shapeSausage(tg.rim, c, tg.rimRadii, null, r._sausageScratch);
  tg.tip.position.copy(c.v2);
  tg.tip.scale.set(1 + 0.3 * squash, 1 - 0.3 * squash, 1 + 0.3 * squash);
}

// --- 9. Firefly ---

function stepFirefly(r, F) {
  const sm = r.sm;
  const ff = sm.firefly;
  const fx = r.firefly;
  const rm = r.reduceMotion;
  const on = !!(ff && F.flags.isBreak && ff.phase !== 'idle' && ff.phase !== 'chew' && ff.phase !== 'respawn');
  if (!on) {
    fx.group.visible = false;
    for (let i = 0; i < 3; i += 1) fx.trail[i].visible = false;
    fx.pathLen = 0;
    fx.grow = 0;
    return;
  }
  fx.group.visible = true;
  const p = fx.group.position;
  if (ff.phase === 'orbit') {
    if (fx.lastSeq !== ff.orbitSeed) {
      fx.lastSeq = ff.orbitSeed;
      fx.angle = ff.orbitSeed;
      fx.grow = 0;
      fx.pathLen = 0;
    }
    fx.angle = rm ? 0.8 + ff.orbitSeed : fx.angle + 0.0022 * F.dt * 1000;
    fireflyOrbitPoint(fx.angle, p);
    fx.grow = clamp01(fx.grow + F.dt * 1000 / 260);
  } else if (ff.phase === 'reel') {
    const u = clamp01((F.now - ff.phaseStartAt) / FT.FIREFLY_REEL_MS);
    p.x = mix(p.x, F.mouthX, u);
    p.y = mix(p.y, F.mouthY, u);
    p.z = mix(p.z, F.mouthZ, u);
    fx.grow = mix(1, 0.28, u);
  }
  const pulse = rm ? 1 : 1 + 0.12 * Math.sin(F.now / 170 * Math.PI);
  fx.bug.scale.setScalar(fx.grow);
  fx.aura.scale.setScalar(0.165 * pulse);
  const flap = rm ? 0 : Math.sin(F.now / 18);
  fx.wings[0].rotation.z = 0.5 + 0.4 * flap;
  fx.wings[1].rotation.z = -0.5 - 0.4 * flap;
  // The trail: up to 9 positions at least 0.055 apart; three of them shown as fading dots.
  const path = fx.path;
  const last = fx.pathLen ? 0 : -1;
  const dx = fx.pathLen ? p.x - path[0] : 1;
  const dy = fx.pathLen ? p.y - path[1] : 1;
  const dz = fx.pathLen ? p.z - path[2] : 1;
  if (!rm && (last < 0 || dx * dx + dy * dy + dz * dz >= 0.055 * 0.055)) {
    for (let i = Math.min(8, fx.pathLen) * 3 - 1; i >= 0; i -= 1) path[i + 3] = path[i];
    path[0] = p.x;
    path[1] = p.y;
    path[2] = p.z;
    fx.pathLen = Math.min(9, fx.pathLen + 1);
  }
  for (let i = 0; i < 3; i += 1) {
    const dot = fx.trail[i];
    const k = 2 + i * 3;
    dot.visible = !rm && fx.pathLen > k;
    if (dot.visible) {
      dot.position.set(path[k * 3], path[k * 3 + 1], path[k * 3 + 2]);
      dot.scale.setScalar(0.04 * (1 - i * 0.25) * fx.grow);
    }
  }
}

// --- 10. Bubble, 11. accessories ---

function stepBubble(r, F) {
  const A = r.A;
  const sm = r.sm;
  const rm = r.reduceMotion;
  let s = 0;
  if (A.sleepBlend > 0.05) s = A.sleepBlend * (0.32 + (rm ? 0 : 0.08 * Math.sin(A.breath)));
  if (sm.act === 'blow_bubble') s = Math.max(s, 0.4 * F.actPose.bubble);
  const b = r.bubble;
  b.visible = s > 0.02 && (r.dockBlend || 0) < 0.3;
  if (!b.visible) return;
  b.position.set(0.12, MOUTH[1] - 0.02 + s * 0.5, MOUTH[2] + s * 0.6);
  b.scale.setScalar(s);
  b.rotation.z = rm ? 0 : 0.08 * Math.sin(F.now / 650 * Math.PI * 2);
}

// The crossbody bag follows the belly puff: the strap ring widens, deepens and rises with it, the buckle
// stays on the strap and the pouch rides out and forward, keeping its own shape.
function fitBagToBelly(r, A) {
  const bag = r.bag;
  const fit = computeFrogBellyAccessoryTransform(A.bellyF, A.bellyS, r._bagFit || (r._bagFit = { scaleX: 1, scaleZ: 1, lift: 0, forward: 0 }));
  for (const m of bag.strap) {
    m.scale.set(fit.scaleX, 1, fit.scaleZ);
    m.position.y = fit.lift;
  }
  const [bx, by, bz] = bag.buckleRest;
  bag.buckle.position.set(bx * fit.scaleX, by + fit.lift, bz * fit.scaleZ);
  const [px, py, pz] = bag.pouchRest;
  bag.pouch.position.set(px * fit.scaleX, py + fit.lift, pz + fit.forward);
}

function stepAccessories(r, F) {
  const A = r.A;
  const f = F.flags;
  const mode = r.config.headphoneMode;
  const models = r.headphoneModels;
  const head = r._activeHeadAccessory;
  const body = r._activeBodyAccessory;
  const awake = !f.asleep && A.sleepBlend < 0.35;
  const suppressed = doesHeadAccessorySuppressBody(head, r._headAccessoryMaterial);
  showUprightShopAccessories(r, awake, !suppressed && !f.asleep && (r.dockBlend || 0) < 0.15);
  models.classic.visible = head === 'classic' && mode !== 'off' && awake;
  models.retro.visible = head === 'retro' && mode !== 'off' && awake;
  models.glasses.visible = body === 'glasses' && !suppressed && (r.dockBlend || 0) < 0.15;
  if (models.glasses.visible) fitBagToBelly(r, A);
  r.headphonesGroup.visible = mode !== 'off';
  const ctx = stepUprightAccessories(r, F, r.reduceMotion ? 0 : Math.sin(A.breath), A.sleepBlend);
  ctx.bellyFront = A.bellyF;
  ctx.bellySide = A.bellyS;
  updateUprightAccessories(r, F, ctx);
}

// --- The frame ---

function stepRecycle(r, F) {
  F.recycle = stepPetRecycleMotion(r, 'frog', F.flags, F.dt, F.now, Boolean(r._switchActor));
}

function placeRecycleProp(r, F) {
  updatePetRecycleProp(r, F.recycle, F.now, r._recyclePropOpts || (r._recyclePropOpts = { headWorldY: 2.08 }));
}

function runFrogFrame(r, F) {
  stepShared(r, F);
  stepBlends(r, F);
  stepDesk(r, F);
  stepRecycle(r, F);
  stepThroatAndBelly(r, F);
  stepBody(r, F);
  stepHead(r, F);
  stepFace(r, F);
  stepForelimbs(r, F);
  stepTongue(r, F);
  stepFirefly(r, F);
  stepBubble(r, F);
  stepAccessories(r, F);
  placeRecycleProp(r, F);
}

// Whether anything of the frog's own moves this frame (the idle decision adds the shared rest).
function frogBusy(r, f) {
  const A = r.A;
  const sm = r.sm;
  const transition = (f.asleep && A.sleepProg < 0.998) || (!f.asleep && A.sleepProg > 0.002);
  const tongue = sm.tongue && sm.tongue.mode !== 'rest';
  return transition || tongue || !!sm.act || !!f.dizzy || f.isBreak || A.breakBlend > 0.004 || (r._dragPhysics && r._dragPhysics.active)
    || A.shieldBlend > 0.004 && A.shieldBlend < 0.996 || (r.bursts && r.bursts.length > 0) || !!sm.fileRecycle.phase || f.gamepadBusy
    || f.tabletBusy || sm.switchAnimating || Math.abs(A.bellyF) > 0.002 || A.sacPuff > 0.01;
}

export { createFrogAnimationState, runFrogFrame, frogBusy, PAW_REST };
