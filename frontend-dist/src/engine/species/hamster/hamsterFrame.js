// The hamster's frame in the contract's order: clock and blends, the break scene, springs, desk, recycle,
// reach and scoot, body placement (in the wheel or by the bowl), sleeping shape, head, cheeks and face,
// forelimbs, seed flight, wheel and bowl, accessories. Scratch lives on the renderer.
import { stepPetDragPhysics, getPetDragProfile } from '../../petDragPhysics.js?v=1';
import { computeMusicGrooveOffsets, computeOffWorkPhaseCurves } from '../../celebrationAndMusicVfx.js?v=1';
import { computeDaydreamReactionCurves, createDaydreamCurves } from '../../daydreamBubble.js?v=1';
import { computeGamepadHeadLean } from '../../deskGamepad3D.js?v=1';
import { HEAD_SNOW_SHAKE_ANIM_MS } from '../../petSnowHead.js?v=1';
import { stepPetRecycleMotion, updatePetRecycleProp } from '../../recycleRuntimeBridge.js?v=1';
import { isEarHidingHeadAccessory, isEarOutHoodAccessory } from '../../shopCatalog.js?v=1';
import { random } from '../../random.js?v=1';
import { HAMSTER_TIMING, HAMSTER_BODY_SCALE, pickRandomHamsterBreakScene } from '../../hamsterConfig.js?v=1';
import {
  HAMSTER_WHEEL_GEOM, stepHamsterWheelState, resetHamsterWheelState, computeHamsterWheelFrontPaw, computeHamsterWheelHindFoot,
} from '../../hamsterWheelMath.js?v=1';
import { computeHamsterBodyReach, computeHamsterScootStep, createHamsterReach } from '../../hamsterReachMath.js?v=1';
import { deformHamsterSleepVertex, computeHamsterDreamPulse, pickRandomHamsterSleepPoseStyle } from '../../hamsterSleepPose.js?v=1';
import {
  consumeUprightLandings, stepUprightKeys, uprightDeskPresence, stepUprightGear, stepUprightDeskMouse, stepUprightKeyboardRest,
  stepUprightPointer, stepUprightDock, stepUprightForelimbs, stepUprightAccessories, showUprightShopAccessories, updateUprightAccessories, petPointToWorld,
  addUprightHeadReactions,
} from '../uprightSpeciesFrame.js?v=1';
import { fillPatchOn, placeOnEllipsoid } from '../uprightModelKit.js?v=1';
import { HEAD_R, HEAD_POS, CHEEK_POS } from './hamsterModel.js?v=1';
import { createHamsterActPose, computeHamsterActPose, springStep } from './hamsterMotionMath.js?v=1';

const HT = HAMSTER_TIMING;
const HS = HAMSTER_BODY_SCALE;
const G = HAMSTER_WHEEL_GEOM;
const HAMSTER_DRAG = getPetDragProfile('hamster');
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const mix = (a, b, t) => a + (b - a) * t;
const rateK = (rate, dt) => 1 - Math.exp(-rate * dt);
const ease = (v, target, rate, dt) => v + (target - v) * rateK(rate, dt);
const prog = (now, start, end) => clamp01((now - start) / Math.max(1, end - start));
const SHOULDER = Object.freeze({ L: [-0.66, 1.02, 0.36], R: [0.66, 1.02, 0.36] });
const PAW_REST = Object.freeze({ L: [-0.28, 0.84, 0.68], R: [0.28, 0.84, 0.68] });
const PAW_STEP = Object.freeze({ allowHover: false });
const KEY_STEP = Object.freeze({ heldY: 0.105, rate: 32, heldDecay: 0.4, freeDecay: 4.2 });
const spring = () => ({ pos: 0, vel: 0 });
const SIDES = Object.freeze(['L', 'R']);
// Toward 1 or 0 at `rate`; at once under reduced motion.
const toward = (v, on, rate, dt, rm) => (rm ? (on ? 1 : 0) : ease(v, on ? 1 : 0, rate, dt));
const DRUM_AXIS_X = Math.cos(0.44);
const DRUM_AXIS_Z = Math.sin(0.44);

function createHamsterAnimationState() {
  return {
    clock: 0, sleepProg: 0, sleepBlend: 0, shieldBlend: 0, peekBlend: 0, breakBlend: 0, wheelBlend: 0, bowlBlend: 0, happyBlend: 0,
    angryBlend: 0, dizzyBlend: 0, fastBlend: 0, overBlend: 0, lid: 0, turn: 0, nod: 0, tilt: 0, shiftX: 0, shiftZ: 0, yaw: 0, roll: 0,
    lean: 0.04, rTilt: 0, scoot: 0, prevShift: 0, cheekL: spring(), cheekR: spring(), earL: spring(), earR: spring(), pet: spring(),
    bounce: spring(), wasAsleep: false, wasPetting: false, settleArmed: false, sleepStyle: 'pancake_melt', sleepApplied: -1,
    breathApplied: -9, styleApplied: null, breakWas: false, breakScene: 'wheel', seedCount: 0, seedFrom: -1e9, chompUntil: 0,
    celebrateUntil: 0, cheekHappyUntil: 0, bodyScaleY: 1, dragBlend: 0, deskPresence: 1, impactSpring: spring(), prevDock: 0,
  };
}

// --- Clock, blends, break scene ---

function stepBlends(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const dt = F.dt;
  const rm = r.reduceMotion;
  A.clock += rm ? 0 : dt * 1000;
  const asleepT = f.asleep && A.dragBlend < 0.35 ? 1 : 0;
  if (rm || F.syncInit) A.sleepProg = asleepT;
  else A.sleepProg = clamp01(A.sleepProg + (asleepT ? dt / 0.68 : -dt / 0.65));
  A.sleepBlend = smooth(0, 1, A.sleepProg);
  if (f.asleep && !A.wasAsleep) {
    A.sleepStyle = pickRandomHamsterSleepPoseStyle(random());
    r.spawnParticle('moon');
  }
  if (!f.asleep && A.wasAsleep && !rm) {
    A.earL.vel += 4.5;
    A.earR.vel -= 4.5;
    A.settleArmed = true;
  }
  if (A.settleArmed && A.sleepProg < 0.16) {
    A.bounce.vel += 4.2;
    A.settleArmed = false;
  }
  A.wasAsleep = f.asleep;
  A.shieldBlend = toward(A.shieldBlend, f.passwordShield, 12, dt, rm);
  A.peekBlend = toward(A.peekBlend, f.passwordPeek, 10, dt, rm);
  A.breakBlend = toward(A.breakBlend, f.isBreak, 7.5, dt, rm);
  A.angryBlend = toward(A.angryBlend, f.angry, 8, dt, rm);
  A.dizzyBlend = toward(A.dizzyBlend, f.dizzy, 12, dt, rm);
  const actor = r._switchActor;
  const happy = f.happy || f.typingHappy || f.bellyRub || f.starCelebrate || F.now < A.cheekHappyUntil || F.now < A.celebrateUntil
    || (actor && actor.expression === 'happy') || (F.ow && (F.ow.phase === 'celebrate' || F.ow.phase === 'wave')) || sm.act === 'hamster_happy_munch';
  A.happyBlend = toward(A.happyBlend, happy, 11, dt, rm);
  const awake = !f.asleep && !f.isBreak && !r.isDragging;
  A.fastBlend = toward(A.fastBlend, awake && sm.rate >= HT.FAST_TYPING_RATE, 7.5, dt, rm);
  A.overBlend = toward(A.overBlend, awake && (f.angry || sm.rate >= HT.OVERDRIVE_RATE), 7.5, dt, rm);
  // The break scene: picked at random when it begins; wheel and bowl fade in and out.
  if (f.isBreak && !A.breakWas) {
    A.breakScene = pickRandomHamsterBreakScene(random);
    resetHamsterWheelState(r.wheelState);
    A.seedCount = 0;
  }
  A.breakWas = f.isBreak;
  A.wheelBlend = toward(A.wheelBlend, f.isBreak && A.breakScene === 'wheel', 11, dt, rm);
  A.bowlBlend = toward(A.bowlBlend, f.isBreak && A.breakScene === 'seed_bowl', 11, dt, rm);
  const dragOpts = r._dragStepOpts || (r._dragStepOpts = { offsetToSwing: 0.2, dt: 0.016, now: 0, isDragging: false, reduceMotion: false });
  dragOpts.dt = F.realDt;
  dragOpts.now = F.now;
  dragOpts.isDragging = !!r.isDragging;
  dragOpts.reduceMotion = rm;
  F.phys = stepPetDragPhysics(r, r._dragPhysics, HAMSTER_DRAG, dragOpts);
  A.dragBlend = r.dragBlend;
  F.d = A.dragBlend;
  if (f.angry && A.angryBlend > 0.35 && !f.asleep && !rm && F.now - (A.lastAngerAt || -1e9) >= 950) {
    A.lastAngerAt = F.now;
    r.spawnParticle('anger');
  }
}

function stepShared(r, F) {
  const f = F.flags;
  F.mg = computeMusicGrooveOffsets(f, F.mg || {});
  F.ow = f.offWork ? computeOffWorkPhaseCurves(f, F.owRec || (F.owRec = {})) : null;
  F.dd = computeDaydreamReactionCurves(f, 'hamster', F.ddRec || (F.ddRec = createDaydreamCurves()));
  F.gpLean = F.gpBlend > 0.02 ? computeGamepadHeadLean(f.gamepad, r.gamepadHeadLean) : null;
  const sm = r.sm;
  const awakeAct = sm.act && !f.asleep && !f.isBreak && !r.isDragging && !f.dizzy ? sm.act : null;
  F.actProg = awakeAct ? prog(F.now, sm.actStartAt, sm.actUntil) : 0;
  F.actPose = computeHamsterActPose(awakeAct, F.actProg, sm.actMeta, r.A.clock, r.reduceMotion, F.actPose || createHamsterActPose());
  const snowP = f.snowShake ? clamp01((F.now - f.snowShakeAt) / HEAD_SNOW_SHAKE_ANIM_MS) : 1;
  const shake = snowP < 1 && !r.reduceMotion ? Math.sin(snowP * Math.PI * 5) * (1 - snowP) : 0;
  const sn = F.snow || (F.snow = { yaw: 0, roll: 0, earFlick: 0 });
  sn.yaw = 0.22 * shake;
  sn.roll = 0.16 * shake;
  sn.earFlick = 0.3 * shake;
}

// --- Springs ---

function stepSprings(r, F) {
  const A = r.A;
  const sm = r.sm;
  const dt = F.dt;
  if (sm.pet && !A.wasPetting) A.pet.vel -= 2;
  if (!sm.pet && A.wasPetting) {
    A.pet.vel += 6.2;
    A.cheekL.vel -= 2.2;
    A.cheekR.vel -= 2.2;
  }
  A.wasPetting = sm.pet;
  const target = sm.pet ? -0.14 : 0;
  A.pet.pos -= target;
  springStep(A.pet, 185, 12.5, dt);
  A.pet.pos = clamp(A.pet.pos + target, -0.32, 0.26);
  springStep(A.cheekL, HT.CHEEK_SPRING_K, HT.CHEEK_SPRING_C, dt);
  springStep(A.cheekR, HT.CHEEK_SPRING_K, HT.CHEEK_SPRING_C, dt);
  springStep(A.earL, HT.EAR_SPRING_K, HT.EAR_SPRING_C, dt);
  springStep(A.earR, HT.EAR_SPRING_K, HT.EAR_SPRING_C, dt);
  springStep(A.bounce, 180, 12.5, dt);
  // Impulses the shared drag start and end put on the ears.
  A.earL.vel += r.earSpring.L;
  A.earR.vel += r.earSpring.R;
  r.earSpring.L = 0;
  r.earSpring.R = 0;
}

// --- Desk ---

function landingOpts() {
  return { stackStepPx: 20, maxStackCount: 2 };
}

function stepDesk(r, F) {
  consumeUprightLandings(r, F, r._landingOpts || (r._landingOpts = landingOpts()));
  const A = r.A;
  A.deskPresence = uprightDeskPresence(r, F, A.dragBlend, r.dockBlend || 0, A.breakBlend);
  stepUprightGear(r, F, A.deskPresence);
  stepUprightDeskMouse(r, F, A.deskPresence);
  stepUprightKeyboardRest(r, F, A.deskPresence, A.breakBlend);
  stepUprightKeys(r, F, KEY_STEP);
}

// --- Reach, body and the wheel ---

// The mean target of the keys the paws struck in the last 1.4 s into `out`; answers whether there is one.
function heldKeyTarget(r, F, out) {
  const sm = r.sm;
  let n = 0;
  let x = 0;
  let z = 0;
  for (let i = 0; i < 2; i += 1) {
    const side = SIDES[i];
    const p = sm.paws && sm.paws[side];
    if (!p || !p.target || F.now - p.tapAt > 1400) continue;
    const t = r.resolvePawTargetCached(p.target, side);
    if (!t) continue;
    x += t.x;
    z += t.z;
    n += 1;
  }
  out.x = n ? x / n : 0;
  out.z = n ? z / n : 1.1;
  return n > 0;
}

function stepReach(r, F) {
  const A = r.A;
  const f = F.flags;
  const key = r._keyMean || (r._keyMean = { x: 0, z: 1.1 });
  const typing = heldKeyTarget(r, F, key) && f.typing;
  const inp = r._reachIn || (r._reachIn = {});
  inp.mouseOn = f.mouseOn;
  inp.mousing = f.mousing;
  inp.typing = typing;
  inp.otherPawBusy = typing && f.mouseOn;
  inp.mouseX = r.mouseGroup ? r.mouseGroup.position.x : -1.5125;
  inp.mouseZ = r.mouseGroup ? r.mouseGroup.position.z : 1.08;
  inp.keyX = key.x;
  inp.keyZ = key.z;
  inp.showNumpad = !!r.config.showNumpad;
  inp.asleep = f.asleep;
  inp.isBreak = f.isBreak;
  inp.dragging = !!r.isDragging;
  const reach = computeHamsterBodyReach(inp, r._reachOut || (r._reachOut = createHamsterReach()));
  const fade = (1 - A.sleepBlend) * (1 - A.breakBlend) * (1 - F.d) * (1 - (F.gpBlend || 0));
  const dt = F.dt;
  const rm = r.reduceMotion;
  A.shiftX = rm ? reach.shiftX * fade : ease(A.shiftX, reach.shiftX * fade, 9.5, dt);
  A.shiftZ = rm ? reach.shiftZ * fade : ease(A.shiftZ, reach.shiftZ * fade, 9.5, dt);
  A.yaw = ease(A.yaw, reach.yaw * fade, 9.5, dt);
  A.roll = ease(A.roll, reach.roll * fade, 9.5, dt);
  A.lean = ease(A.lean, reach.lean * fade, 9.5, dt);
  A.rTilt = ease(A.rTilt, reach.tilt * fade, 9.5, dt);
  const speed = Math.abs(A.shiftX - A.prevShift) / Math.max(0.001, dt);
  A.prevShift = A.shiftX;
  const goal = !rm && (1 - A.sleepBlend) > 0.5 ? clamp01(speed * 0.95) : 0;
  A.scoot = ease(A.scoot, goal, goal > A.scoot ? 18 : 10, dt);
}

function stepWheelAndBody(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const d = F.d;
  const wb = A.wheelBlend;
  const bb = A.bowlBlend;
  const pose = stepHamsterWheelState(r.wheelState, F.dt, r._wheelStepOpts || (r._wheelStepOpts = { inWheel: false, reduceMotion: false }), r.wheelPose);
  r._wheelStepOpts.inWheel = wb > 0.5;
  r._wheelStepOpts.reduceMotion = rm;
  F.wheel = pose;
  if (pose.landingImpact) {
    A.bounce.vel -= 5.8;
    A.earL.vel -= 5.2;
    A.earR.vel += 5.2;
    A.cheekL.vel += 3.2;
    A.cheekR.vel += 3.2;
    r.spawnParticle('spark');
    r.spawnParticle('spark');
  }
  const bk = 1 - A.breakBlend;
  const ap = F.actPose;
  const mg = F.mg;
  let x = A.shiftX * bk - 0.34 * bb + (r.dragOffsetX || 0) * 0.58 * d;
  let y = (0.24 + pose.runHop) * wb + 0.12 * d + (r.dragBounce || 0) + A.bounce.pos * 0.3 + A.impactSpring.pos * 0.1;
  let z = (0.22 + A.shiftZ + (f.keyboardFlipping ? 0.22 : 0)) * bk + 0.1 * wb + 0.24 * bb + 0.2 * d;
  let yaw = (1.12 + pose.torsoTwistYaw) * wb + 0.26 * bb + A.yaw;
  let pitch = 0;
  let roll = A.roll;
  const beat = (A.fastBlend + A.overBlend) * 0.5;
  if (!rm) y += 0.055 * Math.abs(Math.sin(A.clock * 0.022)) * beat;
  y += ap.bodyBounce;
  const k = 1 - wb;
  y += mg.bobY * (1 - d) * k;
  if (F.ow && !rm) {
    y += F.ow.bounce * (F.ow.phase === 'celebrate' ? 0.16 : 0.05);
    roll += 0.08 * F.ow.wave;
  }
  if (!rm && !f.asleep && A.sleepBlend < 0.25 && (r.dockBlend || 0) < 0.25 && !r._switchActor) y += F.dd.hopY;
  if (f.starCelebrate && !rm) y += Math.abs(Math.sin(2 * Math.PI * f.starCelebrateProg)) * 0.14 * (1 - 0.35 * f.starCelebrateProg);
  const rec = F.recycle;
  if (rec.active) {
    y += rec.bodyBounceY;
    pitch += rec.bodyPitch;
    yaw += rec.bodySpinY;
    roll += rec.bodyRoll;
  }
  const pet = r.pet;
  let scale = mix(HS, G.HAMSTER_SCALE * pose.bodyScale, wb);
  if (r.wheelState.phase !== 'run' && wb > 0.5) {
    // Tumbling round the drum: the pivot on a circle of the centre radius about the axle, in the drum's
    // plane (turned -0.44 rad), the body facing along the drum and pitched by the orbit and the tumble.
    const a = pose.orbitAngle;
    const cr = pose.centerRadius;
    yaw = 1.12 + pose.torsoTwistYaw;
    pitch = -a + pose.tumblePitch;
    roll = pose.tumbleRoll;
    pet.rotation.set(pitch, yaw, roll);
    const piv = r._pivotV || (r._pivotV = new r.THREE.Vector3());
    piv.set(0, G.PIVOT_LOCAL_Y * scale, G.PIVOT_LOCAL_Z_CURL * pose.curlAmt * scale).applyEuler(pet.rotation);
    x = Math.sin(a) * cr * DRUM_AXIS_X - piv.x;
    y = G.WHEEL_CY - Math.cos(a) * cr - piv.y;
    z = 0.08 + Math.sin(a) * cr * DRUM_AXIS_Z - piv.z;
  }
  if (d > 0.001 || Math.abs(F.phys.rotZ) > 0.001) {
    const ph = F.phys;
    const pivot = HAMSTER_DRAG.pivotY * HS;
    x += Math.sin(ph.rotZ) * pivot;
    y += (1 - Math.cos(ph.rotZ)) * pivot;
    roll += ph.rotZ;
    yaw += ph.rotY;
    pitch += ph.rotX;
  }
  const actor = r._switchActor;
  if (actor) {
    x += actor.x || 0;
    y += actor.y || 0;
    z += actor.z || 0;
    pitch += actor.rotX || 0;
    yaw += actor.rotY || 0;
    roll += actor.rotZ || 0;
    pet.scale.set(scale * (actor.scaleX || 1), scale * (actor.scaleY || 1), scale * (actor.scaleZ || 1));
  } else pet.scale.setScalar(scale);
  pet.position.set(x, y, z);
  pet.rotation.set(pitch, yaw, roll);
  // The upper body: squashed by the pet spring, leaning with the reach.
  let sy = clamp(1 + 0.72 * A.pet.pos, 0.76, 1.18) * ap.bodyScaleY * (1 + 0.02 * (rm ? 0 : Math.sin(A.clock * 0.0026)));
  if (rec.active) sy *= 1 - 0.28 * rec.bodySquash;
  const sx = 1 / Math.sqrt(sy);
  const dockK = smooth(0, 1, r.dockBlend || 0);
  const torsoVis = 1 - smooth(0.12, 0.68, dockK);
  r.torso.visible = torsoVis > 0.02;
  r.torso.scale.set(sx * torsoVis, sy * torsoVis, sx * torsoVis);
  r.torso.rotation.set((A.lean + (rec.active ? rec.torsoFwd : 0)) * (1 - d), 0, 0.85 * mg.swayZ * k + (rec.active ? rec.torsoShearX : 0));
  A.bodyScaleY = sy;
  const scootRec = r._scoot || (r._scoot = { lift: 0, stepZ: 0, pitch: 0 });
  const footRec = r._wheelFoot || (r._wheelFoot = { liftY: 0, stepZ: 0, pitchX: 0 });
  for (let i = 0; i < 2; i += 1) {
    const ft = r.hindFeet[i];
    ft.group.visible = dockK < 0.35;
    let lift = 0;
    let step = 0;
    let pitchX = 0;
    if (wb > 0.5) {
      computeHamsterWheelHindFoot(pose, r.wheelState.runPhase, i, A.clock, rm, footRec);
      lift = footRec.liftY;
      step = footRec.stepZ;
      pitchX = footRec.pitchX;
    } else {
      computeHamsterScootStep(A.scoot, A.clock, i, rm, scootRec);
      lift = scootRec.lift;
      step = scootRec.stepZ;
      pitchX = scootRec.pitch;
    }
    ft.group.position.set(ft.base.x, ft.base.y + lift, ft.base.z + step);
    ft.group.rotation.set(pitchX, ft.baseRotY, 0);
  }
  stepSleepShape(r, F);
}

const _vtx = [0, 0, 0];

function stepSleepShape(r, F) {
  const A = r.A;
  const amount = A.sleepBlend;
  const breath = r.reduceMotion ? 0 : Math.sin(A.clock * 0.0018);
  const style = A.sleepStyle;
  const changed = Math.abs(amount - A.sleepApplied) >= 0.0008 || Math.abs(breath - A.breathApplied) >= 0.002 || style !== A.styleApplied;
  if (!changed || (amount < 0.001 && A.sleepApplied < 0.001 && A.sleepApplied >= 0)) return;
  const g = r.bodyMesh.geometry;
  const rest = g.userData.rest;
  const pos = g.attributes.position.array;
  for (let i = 0; i < rest.length; i += 3) {
    deformHamsterSleepVertex(rest[i], rest[i + 1], rest[i + 2], amount, breath, _vtx, style);
    pos[i] = _vtx[0];
    pos[i + 1] = _vtx[1];
    pos[i + 2] = _vtx[2];
  }
  g.attributes.position.needsUpdate = true;
  g.computeBoundingSphere();
  A.sleepApplied = amount;
  A.breathApplied = breath;
  A.styleApplied = style;
}

// --- Head, cheeks, ears and face ---

function stepHead(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const ap = F.actPose;
  const rm = r.reduceMotion;
  const head = r.head;
  const sp = A.sleepBlend;
  const hug = A.sleepStyle === 'seed_onigiri';
  head.position.set(0, mix(HEAD_POS[1] * A.bodyScaleY + 0.14 * ap.upperLift, hug ? 1.06 : 0.66, sp), mix(HEAD_POS[2], hug ? 0.34 : 0.46, sp));
  let turn = 0;
  let nod = 0;
  let tilt = 0;
  if (f.asleep) nod = 0.12;
  else if (A.wheelBlend > 0.5) {
    nod = -0.1 + 0.3 * F.wheel.panicAmt;
    tilt = F.wheel.headShakeRoll;
  } else if (A.bowlBlend > 0.5) {
    turn = -0.3;
    nod = 0.18;
  } else if (sm.pet) turn = 0.16 * (sm.petSide || 0);
  else if (ap.headTurn || ap.headNod || ap.headTilt) {
    turn = ap.headTurn;
    nod = ap.headNod;
    tilt = ap.headTilt;
  } else if (F.pointer && r.config.gazeFollowMouse !== false && f.follow) {
    turn = clamp(-F.pointer.x * 0.36, -0.36, 0.36);
    nod = clamp(-F.pointer.y * 0.3, -0.3, 0.3);
  } else if (f.mousing) turn = 0.2 * (r.DESK_DIR > 0 ? 1 : -1);
  else if (f.looking || f.typing) turn = sm.lastSide === 'L' ? 0.1 : -0.1;
  else if (F.pointer) {
    turn = clamp(-F.pointer.x * 0.1, -0.1, 0.1);
    nod = clamp(-F.pointer.y * 0.08, -0.08, 0.08);
  }
  tilt += A.rTilt;
  if (rm) {
    A.turn = turn;
    A.nod = nod;
    A.tilt = tilt;
  } else {
    A.turn = ease(A.turn, turn, 8.5, F.dt);
    A.nod = ease(A.nod, nod, 8.5, F.dt);
    A.tilt = ease(A.tilt, tilt, 8.5, F.dt);
  }
  let yaw = A.turn;
  let pitch = A.nod;
  let roll = A.tilt;
  const k = 1 - A.wheelBlend;
  pitch += F.mg.headPitch * k;
  roll += F.mg.headRoll * k;
  if (F.ow && !rm) {
    pitch += -0.09 * F.ow.bounce;
    roll += -0.13 * F.ow.wave;
  }
  const a = r._headAngles || (r._headAngles = { yaw: 0, pitch: 0, roll: 0 });
  a.yaw = yaw;
  a.pitch = pitch + 0.1 * A.shieldBlend * (1 - 0.4 * A.peekBlend);
  a.roll = roll;
  addUprightHeadReactions(r, F, a, !rm && !f.asleep && A.sleepBlend < 0.25 && (r.dockBlend || 0) < 0.25 && !r._switchActor, 1.08);
  head.rotation.set(a.pitch, a.yaw, a.roll);
  r.headMesh.scale.set(HEAD_R[0], HEAD_R[1], HEAD_R[2]);
  stepUprightPointer(r, F, head);
  const dockOpts = r._dockOpts || (r._dockOpts = { species: 'hamster', peekNdc: 0.21, headScale: 0.88 / HS, scaleHead: true });
  stepUprightDock(r, F, head, dockOpts);
  r.headLine.scale.copy(r.headMesh.scale).multiplyScalar(1.035);
  stepCheeksAndEars(r, F);
  stepFace(r, F);
}

function stepCheeksAndEars(r, F) {
  const A = r.A;
  const f = F.flags;
  const ap = F.actPose;
  const rm = r.reduceMotion;
  const headId = r._activeHeadAccessory;
  const hooded = isEarHidingHeadAccessory(headId);
  const earOut = isEarOutHoodAccessory(headId);
  const rec = F.recycle;
  const actor = r._switchActor;
  let base = ap.cheek + 0.34 * clamp01(A.seedCount / 4) * A.bowlBlend + 0.06 * A.fastBlend + 0.05 * F.d + Math.max(0, -A.pet.pos) * 0.3
    + (actor ? 0.34 * (actor.puff || 0) : 0) + (F.wheel ? F.wheel.cheekPuff * A.wheelBlend : 0);
  if (rec.active) base += 0.62 * rec.cheekPuff;
  if (!rm && !f.asleep && A.sleepBlend < 0.25 && (r.dockBlend || 0) < 0.25 && !actor) base += 0.24 * F.dd.cheekPuff;
  base += 0.32 * Math.abs(F.snow.earFlick);
  const dream = A.sleepBlend > 0.65 ? computeHamsterDreamPulse(F.now, rm) : 0;
  base += 0.05 * dream;
  if (hooded) base *= 0.76;
  for (let i = 0; i < 2; i += 1) {
    const c = r.cheeks[i];
    const side = i ? 'R' : 'L';
    const own = (side === 'L' ? ap.cheekL : ap.cheekR) + (i ? A.cheekR.pos : A.cheekL.pos) * 0.1;
    const puff = 1 + base + own;
    c.group.position.set(CHEEK_POS[0] * c.side * (hooded ? 0.85 : 1), CHEEK_POS[1], CHEEK_POS[2] + (hooded ? 0.038 : 0));
    c.group.scale.set(puff * (hooded ? 0.84 : 1), puff * (hooded ? 1.03 : 1), puff);
  }
  const tuck = 0.26 * A.overBlend + (F.wheel ? F.wheel.earTuck * A.wheelBlend : 0);
  for (let i = 0; i < 2; i += 1) {
    const e = r.ears[i];
    const sp = i ? A.earR : A.earL;
    const flick = sp.pos * 0.08 + ap.earFlick * (i ? -1 : 1) + 0.95 * F.mg.earBounce * (1 - A.wheelBlend) + 1.1 * F.snow.earFlick
      + (rec.active ? rec.earDelta * (i ? -1 : 1) : 0) + 0.04 * dream;
    e.group.rotation.set(e.base.x - tuck, e.base.y, e.base.z + flick * e.side);
    e.group.position.set(e.basePos.x + (earOut ? 0.025 * e.side : 0), e.basePos.y + (earOut ? 0.05 : 0), e.basePos.z + (earOut ? 0.025 : 0));
    e.group.scale.setScalar(earOut ? 1.06 : 1);
    e.group.visible = !hooded;
  }
  r.nose.scale.set(0.072, 0.048 * (1 + 0.2 * ap.noseTwitch + 0.1 * dream), 0.046);
}

function stepFace(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const ap = F.actPose;
  const face = r.face;
  const rm = r.reduceMotion;
  const rec = F.recycle;
  const actor = r._switchActor;
  const style = r._eyeStyle || 'auto';
  const shield = A.shieldBlend;
  const blinking = F.now < (sm.blinkUntil || 0);
  let lidGoal = 0;
  if (f.asleep || blinking || sm.act === 'hamster_tiny_yawn' || shield > 0.25 || ap.washFace > 0.3) lidGoal = 1;
  else if (style === 'sleepy_half') lidGoal = 0.38;
  lidGoal = Math.max(lidGoal, ap.eyeSqueeze * 0.8, (F.dock && F.dock.blinkClose) || 0);
  if (actor && actor.expression === 'surprised') lidGoal = 0;
  A.lid = rm ? lidGoal : ease(A.lid, lidGoal, lidGoal > A.lid ? 28 : 11, F.dt);
  const shadesOn = r._activeFaceAccessory === 'cool_shades' && r.shopAccessories && r.shopAccessories.has && r.shopAccessories.has('cool_shades');
  const dizzy = A.dizzyBlend > 0.5 || (F.wheel && F.wheel.dizzyAmt > 0.4);
  const happyArcs = A.happyBlend > 0.5 && !f.asleep && !dizzy && shield <= 0.25;
  const closed = (f.asleep || (shield > 0.35 && A.lid > 0.55)) && !dizzy;
  const radius = 0.1 * (style === 'round_big' ? 1.16 : 1) * (1 + (rec.active && rec.wideEyes ? 0.18 : 0));
  let gx = 0.048 * (rec.active ? rec.gazeX : 0) + 0.05 * ap.eyeSweep;
  let gy = 0.042 * (rec.active ? rec.gazeY : 0);
  if (F.pointer && !rec.active) {
    gx += clamp(0.04 * F.pointer.x, -0.05, 0.05);
    gy += clamp(0.035 * F.pointer.y, -0.04, 0.04);
  }
  if (F.dd && F.dd.dreaming && !rm) {
    gx += 0.04 * F.dd.gazeX;
    gy += 0.03 * F.dd.gazeY;
  }
  for (let i = 0; i < 2; i += 1) {
    const side = i ? 'R' : 'L';
    const sg = i ? 1 : -1;
    const e = face.eyes[side];
    const ex = 0.33 * sg + gx;
    const ey = 0.055 + gy;
    const peeking = side === 'R' && shield > 0.25 && A.peekBlend > 0.08;
    const lid = peeking ? A.lid * (1 - A.peekBlend) : A.lid;
    const show = !shadesOn && !happyArcs && !dizzy && !(closed && !peeking);
    e.disc.visible = show;
    e.spark.visible = show && lid < 0.7;
    e.spark2.visible = e.spark.visible;
    e.star.visible = e.spark.visible && style === 'starry';
    e.lid.visible = show && lid > 0.02;
    if (show) {
      fillPatchOn(e.disc, HEAD_R, ex, ey, radius, radius * 1.05, 0, 0.012);
      if (e.spark.visible) fillPatchOn(e.spark, HEAD_R, ex - 0.03, ey + 0.035, radius * 0.32, radius * 0.32, 0, 0.02);
      if (e.spark2.visible) fillPatchOn(e.spark2, HEAD_R, ex + 0.03, ey - 0.03, radius * 0.15, radius * 0.15, 0, 0.022);
      if (e.star.visible) fillPatchOn(e.star, HEAD_R, ex + 0.04, ey + 0.03, radius * 0.18, radius * 0.09, 0.78, 0.024);
      if (e.lid.visible) fillPatchOn(e.lid, HEAD_R, ex, ey + radius * 1.08 * (1 - lid), radius * 1.16, Math.max(0.004, radius * 1.12 * lid), 0, 0.03);
    }
    face.arcsHappy[side].visible = happyArcs && !shadesOn;
    if (happyArcs) placeOnEllipsoid(face.arcsHappy[side], HEAD_R, 0.33 * sg, 0.04, 0.02);
    face.arcsSleep[side].visible = closed && !peeking && !happyArcs && !shadesOn;
    if (face.arcsSleep[side].visible) placeOnEllipsoid(face.arcsSleep[side], HEAD_R, 0.33 * sg, 0.07, 0.02);
    const sp = face.spirals[side];
    sp.visible = dizzy && !shadesOn;
    if (sp.visible) {
      placeOnEllipsoid(sp, HEAD_R, 0.33 * sg, 0.055, 0.03);
      sp.rotation.z = (rm ? 0 : F.now / 180) * sg;
    }
    fillPatchOn(face.blush[side], HEAD_R, 0.5 * sg, -0.1, 0.11 * (1 + 0.2 * shield), 0.065 * (1 + 0.2 * shield), 0, 0.008);
  }
  const pet = Math.max(A.happyBlend, A.angryBlend, shield * 0.95, F.dd ? 0.92 * F.dd.blushBoost : 0);
  r.M.blush.color.copy(r._blushColor).lerp(r._blushPetColor, clamp01(pet));
  face.halo.visible = dizzy;
  if (dizzy) {
    face.halo.rotation.y = rm ? 0 : F.now / 300;
    for (let i = 0; i < 3; i += 1) {
      const a = (i / 3) * Math.PI * 2;
      face.haloStars[i].position.set(Math.cos(a) * 0.66, 0, Math.sin(a) * 0.38);
    }
  }
  let open = Math.max(ap.mouthOpen, rec.active ? rec.mouthOpen : 0, F.now < A.chompUntil ? 0.5 : 0, 0.3 * ap.munch);
  if (A.sleepBlend > 0.65) open = Math.max(open, 0.08 * computeHamsterDreamPulse(F.now, rm));
  r.mouthOpen.visible = open > 0.08;
  r.mouthOpen.scale.set(0.06, 0.05 * open + 0.01, 0.02);
  r.mouthSmile[0].visible = !r.mouthOpen.visible;
  r.mouthSmile[1].visible = !r.mouthOpen.visible;
}

// --- Forelimbs ---


function hamsterPawGoal(r, F, side, g) {
  const A = r.A;
  const f = F.flags;
  const ap = F.actPose;
  const sg = side === 'L' ? -1 : 1;
  const rest = PAW_REST[side];
  const rec = F.recycle;
  const rm = r.reduceMotion;
  const actor = r._switchActor;
  if (actor) {
    petPointToWorld(r, rest[0], rest[1], rest[2] - 0.36 * (actor.inBoxTuck || 0), g);
    return 24;
  }
  if (F.d > 0.16) {
    const ph = A.clock * 0.02 + (side === 'R' ? Math.PI : 0);
    petPointToWorld(r, 0.5 * sg, 0.7 + (rm ? 0 : 0.1 * Math.sin(ph)), 0.6, g);
    return 22;
  }
  const paw = rec.active ? (side === 'L' ? rec.pawL : rec.pawR) : null;
  if (paw && paw.active) {
    let { x, z } = paw;
    if (rec.phase === 'hover' || rec.phase === 'reject') {
      x = sg * Math.max(0.32, sg * x + 0.1);
      z = Math.max(z + 0.18, 1.1);
    }
    petPointToWorld(r, x, paw.y, z, g);
    return 24;
  }
  if (A.shieldBlend > 0.2 && !f.asleep) {
    const k = A.peekBlend;
    const peek = side === 'R' ? 1 : 0;
    petPointToWorld(r, sg * 0.34 + 0.14 * k * peek, 1.62 - 0.24 * k * peek, 0.94 + 0.04 * k * peek, g);
    return 16;
  }
  if (A.wheelBlend > 0.5) {
    const w = computeHamsterWheelFrontPaw(F.wheel, r.wheelState.runPhase, sg, F.wheel.fwdLean, A.clock, rm, r._wheelPaw || (r._wheelPaw = {}));
    petPointToWorld(r, w.x, w.y, w.z, g);
    return 26;
  }
  if (A.sleepBlend > 0.3 || f.isBreak) {
    petPointToWorld(r, 0.22 * sg, A.sleepStyle === 'seed_onigiri' && f.asleep ? 0.9 : 0.55, 0.72, g);
    return 10;
  }
  if (F.ow && F.ow.blend > 0.08 && !rm) {
    if (F.ow.phase === 'celebrate') {
      const w = Math.sin(11 * F.ow.cheerT + (side === 'R' ? Math.PI : 0));
      petPointToWorld(r, sg * (0.7 + 0.1 * Math.abs(w)), 1.5 + 0.18 * w, 0.7, g);
      return 18;
    }
    if (F.ow.phase === 'wave' && side === 'R') {
      petPointToWorld(r, 0.72 + 0.14 * F.ow.wave, 1.5, 0.7, g);
      return 16;
    }
  }
  if (ap.washFace > 0.02) {
    petPointToWorld(r, 0.2 * sg + 0.05 * Math.sin(A.clock * 0.02 + sg) * (rm ? 0 : 1), 1.55, 0.92, g);
    return 18;
  }
  if (ap.holdSeed || ap.pawRub > 0.02) {
    const high = ap.seedHigh ? 0.2 : 0;
    petPointToWorld(r, 0.12 * sg, 1.08 + high + 0.03 * ap.pawRub * Math.sin(A.clock * 0.03 + sg), 0.86, g);
    return 18;
  }
  if (ap.offerSide === side && ap.offer > 0.02) {
    petPointToWorld(r, 0.36 * sg, 1.0 + 0.16 * ap.offer, 0.9 + 0.24 * ap.offer, g);
    return 18;
  }
  return 0;
}

const LIMB_BEND = Object.freeze([0.05, 0.04, 0.08]);
const LIMB_TIP = Object.freeze([0.02, 0.03]);

function stepForelimbs(r, F) {
  const A = r.A;
  const o = r._limbOpts || (r._limbOpts = {
    goal: hamsterPawGoal, pawStep: PAW_STEP, sleepBlend: 0, rest: PAW_REST, shoulder: SHOULDER, bend: LIMB_BEND, tip: LIMB_TIP,
  });
  o.sleepBlend = A.sleepBlend;
  stepUprightForelimbs(r, F, o);
  const seed = r.heldSeed;
  const ap = F.actPose;
  seed.visible = (ap.holdSeed || (A.sleepBlend > 0.5 && A.sleepStyle === 'seed_onigiri')) && (r.dockBlend || 0) < 0.15;
  if (seed.visible) seed.position.set(0, ap.seedHigh ? 1.24 : 1.02, 0.8);
}

// --- Wheel, bowl, seed flight ---

function stepBreakKit(r, F) {
  const A = r.A;
  const rm = r.reduceMotion;
  const wheel = r.wheel;
  wheel.group.visible = A.wheelBlend > 0.03;
  if (wheel.group.visible) {
    wheel.group.scale.setScalar(mix(0.6, 1, smooth(0.03, 0.72, A.wheelBlend)));
    wheel.spin.rotation.z = -r.wheelState.angle;
    r.M.drum.opacity = 0.32 + 0.3 * r.wheelState.boostGlow;
  }
  const bowl = r.bowl;
  bowl.group.visible = A.bowlBlend > 0.03;
  if (bowl.group.visible) {
    bowl.group.scale.setScalar(0.86 * mix(0.6, 1, smooth(0.03, 0.72, A.bowlBlend)));
    bowl.popVel += (-260 * bowl.popY - 12 * bowl.popVel) * F.dt;
    bowl.popY += bowl.popVel * F.dt;
    bowl.pop.scale.set(1 + 0.1 * bowl.popY, 1 - 0.12 * bowl.popY, 1 + 0.1 * bowl.popY);
    for (let i = 0; i < bowl.heap.length; i += 1) bowl.heap[i].visible = i < bowl.heap.length - Math.min(4, A.seedCount);
  }
  // A seed in flight from the bowl to the open mouth, swallowed at 88 %.
  const fly = bowl.flying;
  if (A.seedFrom > 0) {
    const u = clamp01((F.now - A.seedFrom) / HT.SEED_FLY_MS);
    const from = r._seedFrom || (r._seedFrom = new r.THREE.Vector3());
    bowl.group.localToWorld(from.set(0, 0.48 / 0.86, 0));
    const to = r._seedTo || (r._seedTo = new r.THREE.Vector3());
    r.snout.localToWorld(to.set(0, -0.05, 0.12));
    const e = smooth(0, 1, u);
    fly.visible = true;
    fly.position.set(mix(from.x, to.x, e), mix(from.y, to.y, e) + 0.42 * Math.sin(Math.PI * e), mix(from.z, to.z, e));
    fly.rotation.z = rm ? 0 : u * 9;
    fly.scale.setScalar(1.12 * HS * (u > 0.76 ? mix(1, 0.22, (u - 0.76) / 0.24) : 1));
    if (u >= 0.88) r.swallowSeed();
  } else fly.visible = false;
}

// --- Accessories and the frame ---

function stepAccessories(r, F) {
  const A = r.A;
  const mode = r.config.headphoneMode;
  const models = r.headphoneModels;
  const head = r._activeHeadAccessory;
  const hpVis = mode !== 'off' && A.sleepBlend <= 0.55;
  const bodyOk = (r.dockBlend || 0) < 0.15 && A.wheelBlend < 0.5;
  showUprightShopAccessories(r, !F.flags.asleep && A.sleepBlend < 0.35, bodyOk && !F.flags.asleep);
  models.classic.visible = head === 'classic' && hpVis;
  models.retro.visible = head === 'retro' && hpVis;
  const fade = 1 - smooth(0, 0.55, A.sleepBlend);
  r.headphonesGroup.scale.setScalar(hpVis ? mix(0.9, 1, fade) : 1);
  models.glasses.visible = r._activeBodyAccessory === 'glasses' && bodyOk;
  updateUprightAccessories(r, F, stepUprightAccessories(r, F, r.reduceMotion ? 0 : Math.sin(A.clock * 0.0026), A.sleepBlend));
}

function stepRecycle(r, F) {
  F.recycle = stepPetRecycleMotion(r, 'hamster', F.flags, F.dt, F.now, Boolean(r._switchActor));
}

function runHamsterFrame(r, F) {
  stepShared(r, F);
  stepBlends(r, F);
  stepSprings(r, F);
  stepDesk(r, F);
  stepRecycle(r, F);
  stepReach(r, F);
  stepWheelAndBody(r, F);
  stepHead(r, F);
  stepForelimbs(r, F);
  stepBreakKit(r, F);
  stepAccessories(r, F);
  updatePetRecycleProp(r, F.recycle, F.now, r._recyclePropOpts || (r._recyclePropOpts = { headWorldY: 2.08 }));
}

function hamsterBusy(r, f) {
  const A = r.A;
  const sm = r.sm;
  const transition = (f.asleep && A.sleepProg < 0.998) || (!f.asleep && A.sleepProg > 0.002);
  const springing = Math.abs(A.pet.vel) > 0.01 || Math.abs(A.cheekL.vel) + Math.abs(A.cheekR.vel) + Math.abs(A.earL.vel) + Math.abs(A.earR.vel) > 0.02
    || Math.abs(A.bounce.vel) > 0.01;
  return transition || springing || !!sm.act || !!f.dizzy || f.isBreak || A.breakBlend > 0.004 || (r._dragPhysics && r._dragPhysics.active)
    || (A.shieldBlend > 0.004 && A.shieldBlend < 0.996) || !!sm.fileRecycle.phase || f.gamepadBusy || f.tabletBusy || sm.switchAnimating
    || A.scoot > 0.02 || A.seedFrom > 0 || A.fastBlend > 0.01;
}

export { createHamsterAnimationState, runHamsterFrame, hamsterBusy };
