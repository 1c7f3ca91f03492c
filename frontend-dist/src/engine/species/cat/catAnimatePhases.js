// The cat's per-frame animation, in sixteen phases called in order by the renderer. Each reads the state
// machine's flags of this frame, the renderer's blends and the results of earlier phases.
import { QUILO_TIMING, CAT_INTERACTION_TUNING, DIZZY_TIMING, NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP } from '../../petTimingTables.js?v=1';
import { computeSnowShakeWave } from '../../petSnowHead.js?v=1';
import { computeMusicGrooveOffsets, computeOffWorkPhaseCurves } from '../../celebrationAndMusicVfx.js?v=1';
import { computeDaydreamReactionCurves, createDaydreamCurves } from '../../daydreamBubble.js?v=1';
import { stepPetDragPhysics, getPetDragProfile } from '../../petDragPhysics.js?v=1';
import { stepSecondaryMotion, computeSleepAnticipationNod } from '../../motionPhysics.js?v=1';
import { writeEdgeGripPawQuaternion } from '../../edgeDockMath.js?v=1';
import { stepUprightDock, consumeUprightLandings } from '../uprightSpeciesFrame.js?v=1';
import { stepDeskGamepad, stepDeskTablet } from '../../uprightDeskGear.js?v=1';
import { stepEdgeDockPawMotion, resetEdgeDockPawMotion } from '../sharedRenderHelpers.js?v=1';
import { computeCatStretchPhases, computeCatBowStretchRig, computeCatPawBloomPads } from '../../catStretchPose.js?v=1';
import { stepCatAccessoriesPhase, stepCatNeckItemPose } from './catAccessories.js?v=1';
import { pickRandomCatSleepPoseStyle, computeSleepDreamPulse, sampleCatSleepTailPoint } from '../../catSleepPose.js?v=1';
import {
  CAT_TAIL_UP_POINTS, CAT_TAIL_DOWN_POINTS, CAT_TAIL_POUNCE_POINTS, CAT_TAIL_WRAP_POINTS, CAT_TAIL_DRAG_POINTS,
  CAT_TAIL_POUNCE_PAW_LOCAL, CAT_TAIL_WRAP_PAWS_LOCAL, fillCatTailRadii, createCatTailRadiusOptions, computeCatTailWagOffset,
  computeLongHairTailClearance,
} from '../../catSittingTailPose.js?v=1';
import { computeCatYawnCurves, resolveCatAngryEyeParams } from './catMathHelpers.js?v=1';
import { stepYarnState, isYarnAtRest, pushPawOutsideYarn, YARN_R } from './catYarnPlay.js?v=1';
import { deformCatBodyCore, HEAD_R } from './catAnatomyAndRig.js?v=1';
import { computeFurDynamicState } from './catBreedAndFur.js?v=1';
import { getPetKeyObj, isPetPrivate, updatePetChipsFrame } from '../../petInputAndChips.js?v=1';
import { shapeSausage, fillEllipsoidFacePatch, fillCatForelegRadii, createTubeScratch, retraceTube } from '../../petLimbGeometry3D.js?v=1';
import { shouldSkipFacePatchUpdate } from '../../framePacer.js?v=1';
import { random } from '../../random.js?v=1';

const Q = QUILO_TIMING;
// Looked up once (the lookup lower-cases its id).
const CAT_DRAG = getPetDragProfile('cat');
const C = CAT_INTERACTION_TUNING;
// Helpers this small (a few bytes of bytecode) are inlined by every tier wherever they are called; a bigger
// one called out of line boxes the numbers passed to it and returned.
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
// The smoothstep of u clamped to 0..1, in one small helper.
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const mix = (a, b, t) => a + (b - a) * t;
const exp = Math.exp;
const k = (rate, dt) => 1 - exp(-rate * dt);
const ease = (v, target, kk) => v + (target - v) * kk;
const pick = (second, a, b) => (second ? b : a);
// Toward `t` at rate `up` rising, `down` falling; at once in reduced motion (a module function: a closure
// made per frame allocates).
const jump = (v, t, up, down, dt, rm) => (rm ? t : ease(v, t, k(t > v ? up : down, dt)));
const prog = (now, start, end, span = 1000) => clamp01((now - start) / Math.max(1, end > start ? end - start : span));

function createCatAnimationState() {
  return {
    angryBlend: 0, curiousBlend: 0, dizzyBlend: 0, mouseFocusBlend: 0, tailFluffBlend: 0, bellyBlend: 0, sleepProg: 0,
    sleepBlend: 0, stretchBlend: 0, tailActBlend: 0, bellyRubBlend: 0, shieldBlend: 0, peekBlend: 0, breakBlend: 0,
    happyBlend: 0, tailDown: 0, sitSwayBlend: 0, mouseLean: 0, pupilX: 0.36, pupilY: 0.54, dragLag: 0, kickPhase: 0,
    breathPhase: 0, breath: 0, petSpring: 0, petSpringVel: 0, wasPetting: false, bounce: 0, lid: 0, lidDir: 1, gazeX: 0,
    gazeY: 0, headYaw: 0, headPitch: 0, headRoll: 0, sx: 0, fwd: 0, fwdGoal: 0.16, crownPos: 0, crownVel: 0,
    stretchProg: 0, stretchHeld: 0, wasAsleep: false, settleArmed: false, sleepPoseStyle: 'cat_loaf', crouch: 0,
    landing: 0, pushUp: 0, thump: 0, starHop: 0, sleepShade: -1, kneadEnv: 0, lastLickSide: 'R', lastKeySide: 1,
    pounce: 0, pounceLook: 0, pinPress: 0, hopArc: 0, wrap: 0, dockBlend: 0, deskPresence: 1, gpBlend: 0, tbBlend: 0,
    matAmt: 0, deskLean: 0.16, lastStrikeAt: -1e9, tailWag: 0, tailDyn: null, tailWhipLag: 0, dragBlend: 0,
  };
}

// --- Phase 1 ---
// The eye rule's input, of one shape for both phases that ask it: with a field missing in one of them the
// rule's reads saw two shapes, and each number read there was boxed. Numbers made as doubles, then zero.
function newEyeInput() {
  const o = {
    angry: false, soothing: false, happy: false, keyboardFlipping: false, angryBlend: 0.5, eyeShut: false, typingHappy: false,
    starCelebrate: false, cozySquint: false, happyBlend: 0.5, stretchSquint: 0.5,
  };
  o.angryBlend = 0;
  o.happyBlend = 0;
  o.stretchSquint = 0;
  return o;
}

function stepCatMoodAndDragPhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const dt = F.dt;
  const rm = r.reduceMotion;
  const hs = f.happy || f.soothing;
  const ein = r._moodEyeIn || (r._moodEyeIn = newEyeInput());
  ein.angry = f.angry;
  ein.soothing = f.soothing;
  ein.happy = f.happy;
  ein.keyboardFlipping = f.keyboardFlipping;
  const eye = resolveCatAngryEyeParams(ein, r._moodEyeOut || (r._moodEyeOut = {}));
  A.angryBlend = rm ? eye.target : A.angryBlend + (eye.target - A.angryBlend) * k(eye.rate, dt);
  if (r._switchActor && r._switchActor.expression === 'angry') A.angryBlend = Math.max(A.angryBlend, 0.92);
  A.curiousBlend = jump(A.curiousBlend, f.curious ? 1 : 0, 8, 5, dt, rm);
  A.dizzyBlend = jump(A.dizzyBlend, f.dizzy ? 1 : 0, 13, 9, dt, rm);
  if (!f.dizzy && A.dizzyBlend < 0.002) A.dizzyBlend = 0;
  A.mouseFocusBlend = jump(A.mouseFocusBlend, f.mouseFocus ? 1 : 0, 10, 5, dt, rm);
  const sm = r.sm;
  const tailAct = sm.tailAct;
  A.tailFluffBlend = jump(A.tailFluffBlend, (f.angry && !f.soothing) || f.keyboardFlipping || tailAct === 'angry_thump' || tailAct === 'poke_fluff' ? 1 : 0, 16, 5.5, dt, rm);
  const act = sm.act;
  let bellyTarget = 0;
  if (act === 'belly_up') {
    const since = F.now - sm.actStartAt;
    const left = sm.actUntil - F.now;
    bellyTarget = smooth(180, 880, since) * (f.bellyRub ? 1 : smooth(0, 680, left));
  }
  A.bellyBlend = jump(A.bellyBlend, bellyTarget, 8.5, 10.5, dt, rm);
  const asleepTarget = f.asleep && !f.dragging ? 1 : 0;
  A.sleepProg = rm ? asleepTarget : clamp01(A.sleepProg + (asleepTarget ? dt / 0.7 : -dt / 0.65));
  A.sleepBlend = smooth(0, 1, A.sleepProg);
  if (f.asleep && !A.wasAsleep) {
    A.sleepPoseStyle = pickRandomCatSleepPoseStyle(random);
    r._tailCache = null;
    r._bodyCache = null;
  }
  if (!f.asleep && A.wasAsleep) A.settleArmed = !rm;
  if (A.settleArmed && A.sleepProg <= 0.14) {
    A.petSpringVel = Math.min(A.petSpringVel, -2.6);
    A.settleArmed = false;
  }
  A.wasAsleep = f.asleep;
  const stretching = act === 'stretch' && F.now >= sm.actStartAt && A.sleepBlend < 0.22;
  if (stretching) A.stretchBlend = rm ? 1 : A.stretchBlend + (1 - A.stretchBlend) * k(7.2, dt);
  else A.stretchBlend = rm ? 0 : Math.max(0, A.stretchBlend - dt / 0.28);
  if (stretching) A.stretchProg = prog(F.now, sm.actStartAt, sm.actUntil, 4000);
  else if (A.stretchBlend < 0.005) A.stretchProg = 0;
  A.tailActBlend = jump(A.tailActBlend, act === 'tail_pounce' || act === 'tail_wrap' ? 1 : 0, 7.5, 12, dt, rm);
  A.bellyRubBlend = jump(A.bellyRubBlend, f.bellyRub ? 1 : 0, 10, 10, dt, rm);
  A.shieldBlend = jump(A.shieldBlend, f.passwordShield ? 1 : 0, 12, 12, dt, rm);
  A.peekBlend = jump(A.peekBlend, f.passwordPeek ? 1 : 0, 10, 10, dt, rm);
  A.breakBlend = jump(A.breakBlend, f.isBreak ? 1 : 0, 7.5, 7.5, dt, rm);
  const actorHappy = r._switchActor && r._switchActor.expression === 'happy';
  const happyT = hs || f.typingHappy || f.bellyRub || f.starCelebrate || smooth(0, 1, A.stretchBlend) > 0.35 || actorHappy || (F.ow && F.ow.happyEyes) ? 1 : 0;
  A.happyBlend = jump(A.happyBlend, happyT, actorHappy ? 22 : 11, actorHappy ? 22 : 11, dt, rm);
  A.tailDown = jump(A.tailDown, f.asleep ? 1 : 0, 2.6, 2.6, dt, rm);
  const swayOff = f.asleep || f.isBreak || A.stretchBlend > 0.05 || act === 'belly_up' || act === 'tail_pounce' || act === 'tail_wrap' || A.dragBlend >= 0.05 || f.angry || !!tailAct;
  A.sitSwayBlend = jump(A.sitSwayBlend, swayOff ? 0 : f.typing || f.mousing ? 0.42 : 1, 4.2, 6.5, dt, rm);
  const leanRate = sm.switchAnimating ? 24 : 6;
  A.mouseLean = jump(A.mouseLean, f.mousing ? 1 : 0, leanRate, leanRate, dt, rm);
  const shape = r.eyeShape || 'round';
  const curious = A.curiousBlend > 0.5;
  let px = shape === 'round_big' ? 0.56 : shape === 'slit_cool' ? (curious ? 0.32 : 0.2) : curious ? 0.6 : 0.36;
  let py = shape === 'round_big' ? 0.6 : shape === 'slit_cool' ? 0.68 : curious ? 0.62 : 0.54;
  const slit = eye.slitWeight;
  px = mix(px, shape === 'round_big' ? 0.18 : shape === 'slit_cool' ? 0.11 : 0.14, slit);
  py = mix(py, 0.75, slit);
  const pr = slit > 0.5 ? 14 : 9;
  A.pupilX = ease(A.pupilX, px, k(pr, dt));
  A.pupilY = ease(A.pupilY, py, k(pr, dt));
  r.dragTargetVx = r.dragTargetVx || 0;
  const dragOpts = r._dragStepOpts || (r._dragStepOpts = { offsetToSwing: 0.2 });
  dragOpts.dt = F.realDt;
  dragOpts.now = F.now;
  dragOpts.isDragging = !!r.isDragging;
  dragOpts.reduceMotion = rm;
  const phys = stepPetDragPhysics(r, r._dragPhysics, CAT_DRAG, dragOpts);
  A.dragBlend = r.dragBlend;
  F.d = r.dragBlend;
  F.phys = phys;
  A.dragLag = ease(A.dragLag, phys.tailLagZ, k(r.isDragging ? 11.5 : 8.5, dt));
  // mix(11, 21.5, t) written out (see the head phase's drag clamps).
  if (F.d > 0.02) A.kickPhase += dt * (11 + 10.5 * Math.max(phys.flailEnergy, 0.85 * A.angryBlend));
  F.b = A.bellyBlend;
  F.sp = A.sleepBlend;
}

// --- Phase 2 ---
// Every phase but the knead's own angle scaled by `mask`, field by field (a keyed store boxes each number).
function maskStretchPhases(ph, mask) {
  ph.reachL *= mask;
  ph.reachR *= mask;
  ph.liftL *= mask;
  ph.liftR *= mask;
  ph.kneadEnv *= mask;
  ph.pressL *= mask;
  ph.pressR *= mask;
  ph.bloomL *= mask;
  ph.bloomR *= mask;
  ph.squint *= mask;
  ph.exhale *= mask;
  ph.roll *= mask;
  ph.tailSway *= mask;
  ph.bob *= mask;
}

function buildCatStretchRigStep(r, F) {
  const A = r.A;
  const mask = r._switchActor ? 0 : (1 - F.d) * (1 - F.b) * (1 - F.sp);
  STRETCH_AT[0] = A.stretchProg;
  STRETCH_AT[1] = smooth(0, 1, A.stretchBlend);
  const ph = computeCatStretchPhases(STRETCH_AT, r.reduceMotion, r._stretchPh);
  maskStretchPhases(ph, mask);
  F.stretch = ph;
  F.stretchRig = computeCatBowStretchRig(ph, r._stretchRig);
  F.stretchMask = mask;
  A.kneadEnv = ph.kneadEnv;
}

// --- Phase 3 ---
function stepCatPeripheralsUpdate(r, F) {
  const A = r.A;
  const f = F.flags;
  const swap = r.peripheralSwitch;
  const hidden = r._switchActor && r._switchActor.hideDesk;
  const device = r._switchActor || hidden ? null : f.gamepadOwned ? 'gamepad' : f.tabletOwned ? 'tablet' : 'kbm';
  const so = r._gearStepOpts || (r._gearStepOpts = { dt: 0.5, visibility: 0.5, reduceMotion: false });
  so.dt = F.dt;
  so.visibility = A.deskPresence;
  so.reduceMotion = r.reduceMotion;
  F.gear = swap ? swap.stepWith(device || swap.getTargetMode(), so) : null;
  A.gpBlend = F.gear ? F.gear.gamepad.vis : 0;
  A.tbBlend = F.gear ? F.gear.tablet.vis : 0;
  stepDeskGamepad(r, F, A.gpBlend);
  stepDeskTablet(r, F, A.tbBlend);
  F.gpLean = A.gpBlend > 0.02 && r.gamepadHeadLean ? r.gamepadHeadLean : null;
}

// --- Phase 4 ---
const KBM_REST = Object.freeze({ offsetY: 0, offsetZ: 0, pitchOffset: 0, scaleX: 1, scaleY: 1, scaleZ: 1, vis: 1 });
// The reaction and the shake at rest, read by the phases and never written (frozen, a record this size
// would turn into a dictionary, whose numbers are boxed).
const DAYDREAM_REST = createDaydreamCurves();
const SNOW_REST = computeSnowShakeWave(0, -1e9, true, {});
// The groove's flags when none is heard (a missing record would be made afresh on every call).
const NO_MUSIC = Object.freeze({ musicGroove: 0, musicPhase: 0, musicBeatPulse: 0 });

// The pointer the gaze follows at this frame's time, read by the machine from F (passed as a number, the time
// would be boxed where the call is not inlined).
function pointerClientOf(sm, F) {
  if (sm.getActivePointerClientAt) return sm.getActivePointerClientAt(F);
  return sm.getActivePointerClient ? sm.getActivePointerClient(F.now) : null;
}

// A key landing marks the last strike and its side (made once: a closure per frame allocates).
function catLandingOpts(r) {
  return {
    stackStepPx: 26, maxStackCount: 2,
    onLanding: (ev, key) => {
      if (!key) return;
      r.A.lastStrikeAt = key.lastHit;
      r.A.lastKeySide = ev.side === 'L' ? -1 : 1;
    },
  };
}

function stepCatDeskAndMatPhase(r, F) {
  const priv = isPetPrivate(r);
  consumeUprightLandings(r, F, r._catLandingOpts || (r._catLandingOpts = catLandingOpts(r)));
  stepCatSharedCurves(r, F);
  stepCatDeskMouse(r, F);
  stepCatYarn(r, F);
  stepCatKeyboardRest(r, F);
  stepCatMat(r, F);
  stepCatKeys(r, F, priv);
}

// The desk phase in parts: each optimised on its own, its own calls inlined.
// The shared curves of this frame: the music groove, the off-work routine, the daydream's reaction and the
// snow shake-off, each into a record reused from frame to frame (fields made at once, numbers as doubles: a
// field added later, or first given a whole number, can end up boxing every number stored in it).
function stepCatSharedCurves(r, F) {
  const f = F.flags;
  const rm = r.reduceMotion;
  const mg = F.mg || (F.mg = {
    groove: 0.5, phase: 0.5, swayZ: 0.5, bobY: 0.5, headPitch: 0.5, headYaw: 0.5, headRoll: 0.5, beatPop: 0.5, earBounce: 0.5,
    tailSwish: 0.5, tailLift: 0.5,
  });
  // Reduced motion takes the dance away whole.
  computeMusicGrooveOffsets(f.musicGrooving && !rm ? f : NO_MUSIC, mg);
  const ow = r._owRec || (r._owRec = {
    active: false, phase: null, blend: 0.5, remindTap: 0.5, cheerT: 0.5, bounce: 0.5, wave: 0.5, happyEyes: false,
  });
  computeOffWorkPhaseCurves(f, ow);
  F.ow = ow.active ? ow : null;
  // Worked out only while a daydream shows or pops; at rest every curve is 0.
  const dd = f.daydreamActive || f.daydreamPopActive ? computeDaydreamReactionCurves(f, 'cat', r._ddRec || (r._ddRec = createDaydreamCurves())) : DAYDREAM_REST;
  F.dd = dd;
  // The reaction moves the pet only awake, undocked, without a switch actor and with motion.
  F.ddMoves = !rm && !f.asleep && r.A.dockBlend < 0.25 && !r._switchActor && (dd.popActive || dd.dreaming);
  F.snow = f.snowShake ? computeSnowShakeWave(F.now, f.snowShakeAt, rm, r._snowRec || (r._snowRec = computeSnowShakeWave(0, -1e9, true, {}))) : SNOW_REST;
}

function stepCatDeskMouse(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  // Desk mouse
  if (r.mouseGroup) {
    const follow = !sm.switchAnimating && !f.isBreak && F.b <= 0.05 && !r.config.studioStillMode && !r.config.showcaseMode;
    const target = r._mouseTarget || (r._mouseTarget = {});
    const pointer = pointerClientOf(sm, F);
    const active = follow && F.now - sm.lastMouse < 2800;
    const opts = r._mouseTargetOpts || (r._mouseTargetOpts = {});
    opts.active = active;
    opts.pointerClient = pointer;
    opts.pointerActive = !!pointer;
    opts.demoMouseActive = f.demoMouseActive;
    opts.wigX = sm.wigX || 0;
    opts.wigY = sm.wigY || 0;
    r.computeDeskMouseTarget(opts, target);
    const mp = r.mouseGroup.position;
    mp.x += (target.targetX - mp.x) * k(18, F.dt);
    mp.z += (target.targetZ - mp.z) * k(18, F.dt);
    const pose = F.gear ? F.gear.kbm : null;
    const vis = pose ? pose.vis : A.deskPresence;
    r.mouseGroup.visible = vis > 0.02;
    if (pose) {
      const ms = r.mouseGroup.scale;
      ms.x = pose.scaleX;
      ms.y = pose.scaleY;
      ms.z = pose.scaleZ;
      mp.y = pose.offsetY;
    }
  }
}

// Made once, apart from the step: a function holding a closure over its arguments makes a context for them
// on every call, even where the closure is not made.
function yarnStepOpts(r) {
  return { onSound: (kind) => r.handlers && typeof r.handlers.onYarnSound === 'function' && r.handlers.onYarnSound(kind) };
}

function stepCatYarn(r, F) {
  const A = r.A;
  const f = F.flags;
  // Yarn
  const yo = r._yarnStepOpts || (r._yarnStepOpts = yarnStepOpts(r));
  yo.breakBlend = A.breakBlend;
  yo.reduceMotion = r.reduceMotion;
  const onBreak = !!f.isBreak;
  // Put away and no break: nothing to step (the call would box the numbers passed to it).
  const yarnVisible = isYarnAtRest(r.yarn, onBreak) ? false : stepYarnState(r.yarn, F.now, F.dt, onBreak, r.DESK_DIR, yo);
  syncYarnMeshes(r, yarnVisible);
}

function stepCatKeyboardRest(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  // Keyboard at rest and the shatter
  const shock = r.reduceMotion ? 0 : clamp01(sm.keyboardShock || 0);
  const j = 0.03 * Math.exp(-(F.now - (sm.joltAt || -1e9)) / 55) + 0.055 * shock;
  const rock = shock > 0.02 ? Math.sin(F.now * 0.095) * shock : 0;
  const bb = smooth(0, 1, A.breakBlend);
  const kbm = F.gear ? F.gear.kbm : KBM_REST;
  if (r.shatterCtrl) {
    const rest = r._kbRest || (r._kbRest = { pos: new r.THREE.Vector3(), rot: new r.THREE.Euler(), scale: new r.THREE.Vector3(1, 1, 1) });
    // Written by field: set() is not inlined everywhere, and the numbers passed to it would be boxed.
    const rp = rest.pos;
    rp.x = 0;
    rp.y = -j - 0.05 * bb + kbm.offsetY;
    rp.z = 0.62 * bb + 0.014 * rock + kbm.offsetZ;
    const rr = rest.rot;
    rr._x = 0.048 * shock + kbm.pitchOffset;
    rr._y = 0;
    rr._z = 0.024 * rock;
    rr._onChangeCallback();
    const rs = rest.scale;
    rs.x = kbm.scaleX;
    rs.y = kbm.scaleY;
    rs.z = kbm.scaleZ;
    const so = r._shatterStepOpts || (r._shatterStepOpts = {
      keyboardFlipping: false, reduceMotion: false, sm: null, hasNumpad: false, deskVis: 0, restPos: rest.pos, restRot: rest.rot, restScale: rest.scale,
    });
    so.keyboardFlipping = f.keyboardFlipping && !f.gamepadOwned;
    so.reduceMotion = r.reduceMotion;
    so.sm = sm;
    so.hasNumpad = !!r.config.showNumpad;
    so.deskVis = A.deskPresence * kbm.vis;
    F.shatter = r.shatterCtrl.step(F.now, F.dt, so);
  } else if (r.board) {
    r.board.position.set(0, -j - 0.05 * bb + kbm.offsetY, 0.62 * bb + kbm.offsetZ);
    r.board.visible = A.deskPresence * kbm.vis > 0.02;
  }
}

function stepCatMat(r, F) {
  const A = r.A;
  // Cat mat
  const mat = r.catMat;
  const amt = r._switchActor && r._switchActor.hideDesk ? 0 : smooth(0.28, 0.9, F.b) * clamp01(1 - Math.max(smooth(0, 0.5, F.d), smooth(0, 0.55, A.dockBlend)));
  A.matAmt = amt;
  mat.group.visible = amt > 0.015;
  if (mat.group.visible) {
    const s = mix(0.72, 1, amt);
    mat.group.scale.set(s, 1, s);
    mat.top.opacity = 0.98 * amt;
    mat.side.opacity = 0.96 * amt;
    mat.shadowMat.opacity = 0.92 * amt;
  }
}

function stepCatKeys(r, F, priv) {
  const f = F.flags;
  // Keys
  const hitColor = r._hitColor;
  const shattered = !!(F.shatter && F.shatter.shattered);
  const keys = r.uniqueKeys || [];
  const sink = k(40, F.dt);
  // Keys come in several shapes (a store to a field of many shapes boxes its number): a glow at 0 is not
  // rewritten, and the cap's colour is blended here, not through a call.
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    const held = !priv && !f.passwordShield && isKeyHeld(r, key);
    const flash = key.flashUntil && F.now < key.flashUntil;
    if (key.glow) key.glow = Math.max(0, key.glow - 5 * F.dt);
    const down = held || flash;
    key.down = down;
    if (!shattered && key.mesh) {
      const y0 = typeof key.y0 === 'number' && key.y0 - key.y0 === 0 ? key.y0 : 0.145;
      const goal = down ? y0 - 0.045 : y0;
      const p = key.mesh.position;
      p.y += (goal - p.y) * sink;
      if (key.pos) key.pos.y = p.y;
    }
    if (key.mat && key.base && hitColor) {
      const c = key.mat.color;
      const b = key.base;
      const a = clamp01(Math.max(key.glow || 0, flash ? 1 : 0));
      c.r = b.r + (hitColor.r - b.r) * a;
      c.g = b.g + (hitColor.g - b.g) * a;
      c.b = b.b + (hitColor.b - b.b) * a;
    }
  }
}

function isKeyHeld(r, key) {
  const down = r.sm.down;
  if (!down || !down.size) return false;
  for (const code of down.keys()) if (getPetKeyObj(r, code) === key) return true;
  return false;
}

function syncYarnMeshes(r, visible) {
  const Y = r.yarnGroup;
  const y = r.yarn;
  Y.group.visible = visible;
  if (!visible) {
    if (r._yarnTexture && !y.visible) {
      r._yarnTexture.dispose();
      r._yarnTexture = null;
      r.M.yarn.map = null;
      r.M.yarn.color.set('#ef7560');
      r.M.yarn.needsUpdate = true;
    }
    return;
  }
  if (!r._yarnTexture && globalThis.document && r.paintYarnTexture) r.paintYarnTexture();
  Y.ball.position.set(y.x, y.y, y.z);
  // Rotations written by field (Euler.set is not inlined everywhere: the angles passed would be boxed).
  const ballRot = Y.ball.rotation;
  ballRot._x = y.spinX;
  ballRot._y = 0;
  ballRot._z = y.spinZ;
  ballRot._onChangeCallback();
  Y.ball.scale.setScalar(y.scale);
  Y.shadow.position.set(y.x, 0.006, y.z);
  Y.shadow.scale.setScalar(y.shadowScale * y.scale);
  Y.shadow.material.opacity = y.shadowOpacity;
  const pts = Y.ropeCurve.points;
  for (let i = 0; i < y.rope.length; i += 1) pts[i].set(y.rope[i].x, y.rope[i].y, y.rope[i].z);
  const s = r._sausageScratch;
  // The rope's ring radii, filled here (a radius function called per ring returns its numbers boxed).
  const rimSeg = Y.ropeRim._sausageCfg.seg;
  const coreSeg = Y.rope._sausageCfg.seg;
  const rope = r._ropeRadii && r._ropeRadii.rim.length === rimSeg + 1 && r._ropeRadii.core.length === coreSeg + 1 ? r._ropeRadii
    : (r._ropeRadii = { rim: new Float64Array(rimSeg + 1), core: new Float64Array(coreSeg + 1) });
  for (let i = 0; i <= rimSeg; i += 1) rope.rim[i] = 0.041 * (1 - 0.2 * (i / rimSeg)) * y.scale;
  for (let i = 0; i <= coreSeg; i += 1) rope.core[i] = 0.027 * (1 - 0.2 * (i / coreSeg)) * y.scale;
  shapeSausage(Y.ropeRim, Y.ropeCurve, rope.rim, null, s);
  shapeSausage(Y.rope, Y.ropeCurve, rope.core, null, s);
}

// --- Phase 5 ---
function stepCatBodySpringAndScalePhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const dt = F.dt;
  const petting = !!sm.pet;
  const target = petting ? -0.14 : 0;
  if (A.wasPetting && !petting) A.petSpringVel += 6.4;
  A.wasPetting = petting;
  A.petSpringVel += (185 * (target - A.petSpring) - 13.5 * A.petSpringVel) * dt;
  A.petSpring = clamp(A.petSpring + A.petSpringVel * dt, -0.32, 0.26);
  r.petRubImpulse = (r.petRubImpulse || 0) * Math.exp(-6.5 * dt);
  const still = r.config.studioStillMode && !f.typing && !petting;
  if (!still) A.breathPhase += f.asleep ? dt * 0.9 : dt * (1.7 + Math.min(1.4, (sm.rate || 0) * 0.14) + 0.85 * A.angryBlend);
  let breath = Math.sin(A.breathPhase);
  if (f.postBurstSigh) {
    const p = clamp01((F.now - sm.postBurstSighAt) / 1050);
    breath += Math.sin(Math.PI * p) * 1.85;
  }
  A.breath = breath;
  F.breath = breath;
  const tremor = A.angryBlend > 0.15 && !r.reduceMotion ? Math.sin(F.now * 0.058) * 0.012 * A.angryBlend * (0.4 + 0.8 * clamp01(sm.keyboardShock || 0)) : 0;
  F.tremor = tremor;
  const wb = (F.now - (sm.bounceAt || -1e9)) / Q.WAKE_BOUNCE_MS;
  const starP = f.starCelebrate ? f.starCelebrateProg : 0;
  A.starHop = f.starCelebrate && !r.reduceMotion ? Math.abs(Math.sin(2 * Math.PI * starP)) * 0.14 * (1 - 0.35 * starP) : 0;
  const dreamHop = F.ddMoves ? F.dd.hopY : 0;
  F.bounce = (wb >= 0 && wb <= 1 ? Math.sin(Math.PI * wb) : 0) + 4.5 * (A.starHop + dreamHop);
  A.bounce = F.bounce;
  let crouch = 0;
  let landing = 0;
  let pushUp = 0;
  if (sm.act === 'belly_up') {
    const ms = F.now - sm.actStartAt;
    const left = sm.actUntil - F.now;
    crouch = Math.sin(Math.PI * Math.min(1, ms / 520)) * (1 - smooth(260, 720, ms));
    landing = ms > 820 && ms < 1180 ? Math.sin((Math.PI * (ms - 820)) / 360) * 0.055 : 0;
    pushUp = !f.bellyRub && left < 680 && left > 0 ? Math.sin(Math.PI * (1 - left / 680)) : 0;
  }
  A.crouch = crouch;
  A.landing = landing;
  A.pushUp = pushUp;
  A.thump = clamp01(sm.thump || 0);
  const flop = F.b;
  const sag = F.d * 1.2 * (r.reduceMotion ? 0 : 1);
  const body = BODY_IN;
  body[0] = sag;
  body[1] = r.dragSwing || 0;
  body[2] = flop;
  body[3] = f.asleep ? breath * 0.6 : breath * 0.3;
  body[4] = F.sp;
  body[5] = r._bellyChub || 0;
  deformCatBodyCore(r, body, A.sleepPoseStyle);
  if (r._furActive && r._furLayers && r._furLayers.body && r._furLayers.body.cards) r._furLayers.body.cards.sync();
  const bs = r._bodyScale || [0.86, 0.98, 1];
  const plush = r._bodyPlush || 0;
  const sleepGrow = 1 + 0.16 * F.sp;
  const squash = 1 + 0.012 * breath - 0.04 * crouch + 0.03 * A.petSpring;
  const stretch = 1 + (r.dragStretch || 0) * F.d;
  const swell = 1 + 0.03 * (F.yawn ? F.yawn.chestSwell : 0);
  const rub = 1 + 0.028 * A.bellyRubBlend * Math.sin(F.now / 120);
  r.torso.scale.set(
    bs[0] * (1 + 0.1 * plush) * sleepGrow * (2 - squash) * swell / Math.sqrt(stretch),
    bs[1] * sleepGrow * squash * stretch * (1 + 0.04 * F.bounce) * rub,
    bs[2] * (1 + 0.08 * plush) * sleepGrow * swell,
  );
  F.squash = squash;
}

// --- Phase 6 ---
function stepCatAccessoryRestPhase(r) {
  const back = r.backAccessoryGroup;
  const tuck = r._switchActor ? r._switchActor.inBoxTuck || 0 : 0;
  if (tuck > 0.001) {
    back.scale.set(mix(1, 0.36, tuck), mix(1, 0.72, tuck), mix(1, 0.48, tuck));
    back.position.z = 0.14 * tuck;
  } else {
    back.scale.set(1, 1, 1);
    back.position.set(0, 0, 0);
  }
}

// --- Phase 7 ---
const _pivot = { x: 0, y: 0 };
function stepCatFurAndWholeBodyPhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const b = F.b;
  const d = F.d;
  const rm = r.reduceMotion;
  const phys = F.phys;
  // One input record refilled (a literal per frame allocates it and a box for each of its numbers).
  const fi = r._furIn || (r._furIn = {
    sleepPose: 0.5, sleepStyle: 'cat_loaf', flopActive: 0.5, dragBlend: 0.5, dragSwing: 0.5, dragStretch: 0.5, petSpringPos: 0.5,
    headTurn: 0.5, nowMs: 0.5, reduceMotion: false, hasNeckAccessory: false, hasHeadAccessory: false,
  });
  fi.sleepPose = F.sp;
  fi.sleepStyle = A.sleepPoseStyle;
  fi.flopActive = b;
  fi.dragBlend = d;
  fi.dragSwing = r.dragSwing || 0;
  fi.dragStretch = r.dragStretch || 0;
  fi.petSpringPos = A.petSpring;
  fi.headTurn = A.headYaw;
  fi.nowMs = F.now;
  fi.reduceMotion = rm;
  fi.hasNeckAccessory = r.neckAccessoryGroup.visible;
  fi.hasHeadAccessory = !!(r.headItems && r.headItems.group.visible && r._activeHeadAccessory);
  F.fur = computeFurDynamicState(fi, r._furDyn || (r._furDyn = {
    ruffFade: 0.5, ruffNarrow: 0.5, ruffSink: 0.5, crownScale: 0.5, headTuck: 0.5, bodyTuck: 0.5, armTuck: 0.5, swayX: 0.5, swayY: 0.5,
  }));
  applyFurDynamics(r, F.fur);
  const cat = r.cat;
  const swing = r.dragSwing || 0;
  // computeTopPivotOffset(swing * d, 2.02) in place: the angle passed to that call would be boxed.
  _pivot.x = Math.sin(swing * d) * 2.02;
  _pivot.y = (1 - Math.cos(swing * d)) * 2.02;
  let rotX = 0;
  let rotY = 0;
  let rotZ = 0;
  let px = 0;
  let py = 0;
  if (d > 0.001) {
    rotZ = phys ? phys.rotZ : 0.62 * swing * d;
    rotX = phys ? phys.rotX : clamp(-0.042 * (r.dragVy || 0), -0.14, 0.14) * d;
    rotY = phys ? phys.rotY : -0.2 * swing * d;
    px = 0.62 * (r.dragOffsetX || 0) * d - _pivot.x;
    py = d * (0.44 - 0.34 * (r.dragOffsetY || 0) + (rm ? 0 : 0.03 * Math.sin(F.now * 0.0085))) + 0.15 * (r.dragBounce || 0) - _pivot.y;
  }
  if (b > 0.001) {
    rotZ += (1.45 + (rm ? 0 : 0.05 * Math.sin(F.now / 760) + 0.042 * Math.sin(F.now / 160) * A.bellyRubBlend)) * b;
    rotX -= (0.56 + (rm ? 0 : 0.038 * Math.sin(F.now / 760))) * b;
    rotY -= 0.14 * b;
  }
  const hop = F.ow && F.ow.phase === 'celebrate' && !rm ? F.ow.bounce * 0.12 : 0;
  let x = px + 1.16 * b;
  let y = py + (0.54 - 0.8 * A.landing) * b - 0.04 * A.crouch + 0.34 * F.mg.bobY * (1 - d) * (1 - F.sp) + hop + (F.gear ? F.gear.bodyHop : 0);
  let z = 0.08 * (1 - b) + 0.28 * d + 0.94 * b;
  const sp = F.sp;
  if (sp > 0.001 && !r._switchActor) {
    const loaf = A.sleepPoseStyle !== 'mochi_ball';
    x = mix(x, loaf ? 0.18 : 0.06, sp);
    y = mix(y, 0.08, sp);
    z = mix(z, loaf ? 0.38 : 0.36, sp);
    rotX *= 1 - sp;
    rotY *= 1 - sp;
    rotZ *= 1 - sp;
  }
  const actor = r._switchActor;
  if (actor) {
    x += actor.x || 0;
    y += actor.y || 0;
    z += actor.z || 0;
    rotX += actor.rotX || 0;
    rotY += actor.rotY || 0;
    rotZ += actor.rotZ || 0;
  }
  // The recycle pose: its bounce, its pitch, spin and roll, and its squash while it runs.
  const rc = F.recycle;
  const rcOn = !!(rc && rc.active);
  if (rcOn) {
    y += rc.bodyBounceY;
    rotX += rc.bodyPitch;
    rotY += rc.bodySpinY;
    rotZ += rc.bodyRoll;
  }
  cat.position.set(x, y, z);
  const catRot = cat.rotation;
  catRot._x = rotX;
  catRot._y = rotY;
  catRot._z = rotZ;
  catRot._onChangeCallback();
  const cs = cat.scale;
  cs.x = actor ? actor.scaleX || 1 : 1;
  cs.y = actor ? actor.scaleY || 1 : 1;
  cs.z = actor ? actor.scaleZ || 1 : 1;
  const squash = rcOn ? rc.bodySquash : 0;
  if (squash > 0.003) {
    cs.x *= 1 + 0.42 * squash;
    cs.y *= 1 - 0.36 * squash;
    cs.z *= 1 + 0.32 * squash;
  }
  const fs = r.floorShadow;
  fs.visible = b > 0.02 && A.dockBlend <= 0.05;
  if (fs.visible) {
    fs.position.set(x - 1.12 * Math.sin(rotZ), 0.062, z - 0.08);
    fs.scale.setScalar(mix(0.68, 1.02, b));
    fs.material.opacity = 0.94 * b;
  }
  const flail = phys ? phys.flailEnergy : 0;
  for (let i = 0; i < r.hindFeet.length; i += 1) {
    const foot = r.hindFeet[i];
    const s = foot.side;
    let fx = foot.rest.x;
    let fy = foot.rest.y;
    let fz = foot.rest.z;
    if (d > 0.05 && !rm) fy += Math.sin(A.kickPhase + Math.PI * i) * mix(0.048, 0.095, flail) * d;
    if (b > 0.05 && !rm) fy += (A.bellyRubBlend > 0.5 ? Math.sin(F.now / 145 + Math.PI * i) * 0.085 : Math.sin(F.now / 300 + Math.PI * i) * 0.042) * b;
    fx = mix(fx, 0.38 * s, 0.9 * d);
    fy += 0.03 * d;
    fz += 0.12 * d;
    fx = mix(fx, 0.64 * s, b);
    fy = mix(fy, 0.34, b);
    fz = mix(fz, 0.22, b);
    fx = mix(fx, -0.42 + 0.16 * s, sp);
    fy = mix(fy, 0.12, sp);
    fz = mix(fz, 0.08, sp);
    foot.group.position.set(fx, fy, fz);
    foot.group.scale.setScalar(mix(0.92, 0.01, sp));
    foot.thigh.visible = b > 0.05;
    if (foot.thigh.visible) foot.thigh.scale.set(0.24 * b, 0.19 * b, 0.26 * b);
  }
  const kbFront = r.KB ? r.KB.z0 : 1.08;
  let leanGoal = 0.16;
  if (F.now - A.lastStrikeAt < 260 || (r.sm.down && r.sm.down.size)) {
    const keyZ = r._lastPawKeyZ;
    if (Number.isFinite(keyZ)) leanGoal = clamp(0.14 + (keyZ - kbFront) * 0.32, 0.14, 0.42);
  }
  A.deskLean = leanGoal;
}

// The chest ruff narrows and sinks under a neck item and hides under the chef's apron coat.
function applyChestRuffDynamics(r, fd) {
  const ruff = r.chestRuffGroup;
  if (!ruff) return;
  const apron = r._activeBodyAccessory === 'chef_apron_coat' && r.neckAccessoryGroup.visible;
  ruff.visible = !!r._ruffShown && !apron;
  const base = r._ruffScale;
  const sc = ruff.scale;
  sc.x = (base ? base.x : 1) * fd.ruffNarrow;
  sc.y = base ? base.y : 1;
  sc.z = base ? base.z : 1;
  ruff.position.y = -fd.ruffSink;
}

// A fur layer's secondary (crown) amount, written when it changes (a number stored into a uniform is boxed).
function setFurSecondary(layer, amount) {
  const su = layer.shells.uniforms.secondaryAmt;
  if (su.value !== amount) su.value = amount;
  if (layer.cards) {
    const cu = layer.cards.uniforms.secondaryAmt;
    if (cu.value !== amount) cu.value = amount;
  }
}

function applyFurDynamics(r, fd) {
  applyChestRuffDynamics(r, fd);
  if (!r._furLayers || !r._furActive) return;
  // A head item shrinks the crown tuft.
  const headFur = r._furLayers.head;
  if (headFur) setFurSecondary(headFur, headFur.secondaryBase * fd.crownScale);
  // The layers' keys listed once per set (a list made per frame allocates).
  if (r._furLayerKeysOf !== r._furLayers) {
    r._furLayerKeys = Object.keys(r._furLayers);
    r._furLayerKeysOf = r._furLayers;
  }
  const keys = r._furLayerKeys;
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    const layer = r._furLayers[key];
    const tuck = key === 'head' ? fd.headTuck : key === 'body' ? fd.bodyTuck : key.startsWith('arm') ? fd.armTuck : key === 'ruff' ? fd.ruffFade : 1;
    // Uniform records hold any value (a number stored into one is boxed): the tuck written when it changes.
    const su = layer.shells.uniforms;
    if (su.sleepTuck.value !== tuck) su.sleepTuck.value = tuck;
    su.sway.value.set(fd.swayX, fd.swayY);
    if (layer.cards) {
      const cu = layer.cards.uniforms;
      if (cu.sleepTuck.value !== tuck) cu.sleepTuck.value = tuck;
      cu.sway.value.set(fd.swayX, fd.swayY);
    }
  }
}

// --- Phase 8 ---
function stepCatUpperShearAndTailLag(r, F) {
  const A = r.A;
  const f = F.flags;
  const actor = r._switchActor;
  const big = Math.max(F.b, F.d, F.sp) > 0.15;
  let fwdGoal;
  let sxGoal;
  if (actor || big) {
    fwdGoal = 0;
    sxGoal = 0;
  } else if (f.isBreak) {
    fwdGoal = 0.08;
    sxGoal = clamp(r.yarn.x * 0.14, -0.14, 0.14);
  } else if (f.offWork) {
    fwdGoal = 0.02;
    sxGoal = F.ow ? Math.sin(F.now / 300) * 0.05 : 0;
  } else if (A.gpBlend > 0.35) {
    fwdGoal = clamp(0.14 + 0.25 * Math.max(0, F.gpLean ? F.gpLean.headPitch : 0), 0.1, 0.24);
    sxGoal = F.gpLean ? F.gpLean.bodyLeanX || 0 : 0;
  } else if (A.tbBlend > 0.35) {
    fwdGoal = 0.14;
    sxGoal = 0;
  } else {
    fwdGoal = A.deskLean;
    sxGoal = clamp(0.13 * (r._pawReach || 0), -0.2, 0.2) - 0.24 * A.mouseLean * r.DESK_DIR;
  }
  const rf = actor ? 24 : 7;
  const rs = actor ? 24 : 9;
  A.fwd = ease(A.fwd, fwdGoal, k(rf, F.dt));
  A.sx = ease(A.sx, sxGoal, k(rs, F.dt));
  if (actor && (actor.inBoxTuck || 0) >= 0.95) {
    A.fwd = 0;
    A.sx = 0;
  }
  let sx = A.sx;
  let fwd = A.fwd;
  const rm = r.reduceMotion;
  if (!actor) {
    const phi = F.now * 0.0078 * (f.dizzyDir || 1);
    F.dizzyPhi = phi;
    const sm = r.sm;
    sx += 0.014 * A.thump * (sm.thumpSide || 0) + (F.tremor || 0);
    if (A.dizzyBlend > 0.01 && !rm) {
      sx += Math.sin(phi) * 0.13 * A.dizzyBlend;
      fwd += Math.cos(phi) * 0.07 * A.dizzyBlend;
    }
    const free = !r.isDragging && !f.asleep && F.b < 0.1;
    if (free) {
      sx += F.stretchRig.shear;
      fwd += F.yawn ? F.yawn.lean : 0;
    }
    const rc = F.recycle;
    if (rc && rc.active) {
      sx += rc.torsoShearX;
      fwd += rc.torsoFwd;
    }
    const dw = (1 - F.b) * (1 - F.sp);
    if (F.phys) {
      sx += F.phys.spineShearX * dw;
      fwd += F.phys.spinePitchX * dw;
    }
  }
  F.sx = sx;
  F.fwd = fwd;
  const m = r.upper.matrix.elements;
  // Matrix4.set's rows, written in its column-major order.
  m[0] = 1; m[4] = sx; m[8] = 0; m[12] = 0;
  m[1] = 0; m[5] = 1 - 0.35 * fwd * fwd; m[9] = 0; m[13] = 0;
  m[2] = 0; m[6] = fwd; m[10] = 1; m[14] = 0;
  m[3] = 0; m[7] = 0; m[11] = 0; m[15] = 1;
  r.upper.matrixWorldNeedsUpdate = true;
  if (actor && (actor.tailWhip || actor.tailTrail)) {
    const whip = actor.tailWhip > 0.02 && !rm ? Math.sin(F.now * 0.024) * 0.58 * actor.tailWhip : 0;
    A.dragLag = clamp((actor.tailTrail || 0) + whip, -0.95, 0.95);
  }
}

// The body deformation's inputs (see deformCatBodyCore); the yawn's progress.
const BODY_IN = new Float64Array(6);
const YAWN_AT = new Float64Array(1);
const STRETCH_AT = new Float64Array(2);

// --- Phase 9 ---
// The tail's motion inputs of the frame, one record refilled (its fields doubles from the start: a field
// that changes representation, or a record grown key by key, boxes its numbers).
function createTailDynRecord() {
  return {
    drag: 0.5, dragLag: 0.5, sweep: 0.5, sweepPh: 0.5, flick: 0.5, flickPh: 0.5, poke: 0.5, pokePh: 0.5, thump: 0.5, thumpLift: 0.5,
    thumpSwing: 0.5, reach: 0.5, fluff: 0.5, music: 0.5, musicPh: 0.5, musicLift: 0.5, sitSway: 0.5, pounce: 0.5, wrap: 0.5,
    pounceWiggle: 0.5, wrapBreath: 0.5, stretch: 0.5, sleep: 0.5, sleepBreath: 0.5, dream: 0.5, flopWag: 0.5, flopTap: 0.5,
  };
}
const KEY_FALLBACKS = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });

// Where the tail's tip aims in a key tap or slam, in the tail group's frame: the machine's tail tap key on
// the keyboard where it stands now (Space a little further toward the desk side), just above the key tops;
// without a key (a private tap), a point over the front keys on the desk side.
function aimTailAtKey(r, heavy) {
  const t = r._tailTapTarget || (r._tailTapTarget = { x: 0.5, y: 0.5, z: 0.5 });
  const tap = r.sm.tailTapKey;
  const key = tap && tap.code ? getPetKeyObj(r, tap.code, KEY_FALLBACKS) : null;
  const dir = r.DESK_DIR;
  if (!key) {
    t.x = 0.82;
    t.y = r.KEY_TOP + 0.05;
    t.z = r.KB.z0 + 2.2 * r.KB.unit;
    return t;
  }
  const board = r.board ? r.board.position : null;
  const cat = r.cat.position;
  let x = (key.pos ? key.pos.x : key.x) + (board ? board.x : 0);
  if (tap.code === 'Space') x += 0.14 * dir;
  t.x = (x - cat.x) * dir;
  t.y = r.KEY_TOP + (heavy ? 0.055 : 0.06) - cat.y;
  t.z = (key.pos ? key.pos.z : key.z) + (board ? board.z : 0) - cat.z;
  return t;
}
const _wag = { x: 0, y: 0, z: 0 };
const _clear = { x: 0, y: 0, z: 0 };
const _sleepPt = { x: 0, y: 0, z: 0 };
const _sleepIn = { catX: 0, catZ: 0, sleepBreath: 0.5, sleepDream: 0.5 };

function stepCatTailPhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const now = F.now;
  const flop = F.b;
  const fr = (1 - flop) * (1 - F.sp);
  const act = sm.act;
  const U = act ? prog(now, sm.actStartAt, sm.actUntil) : 0;
  A.pounce = act === 'tail_pounce' && !rm ? smooth(0, 0.24, U) * (1 - smooth(0.8, 1, U)) : 0;
  A.pounceLook = act === 'tail_pounce' ? smooth(0.18, 0.36, U) * (1 - smooth(0.76, 0.92, U)) : 0;
  A.pinPress = act === 'tail_pounce' ? smooth(0.36, 0.5, U) * (1 - smooth(0.74, 0.86, U)) : 0;
  A.hopArc = act === 'tail_pounce' ? 0.22 * Math.sin(Math.PI * smooth(0.35, 0.49, U)) : 0;
  A.wrap = act === 'tail_wrap' && !rm ? smooth(0, 0.2, U) * (1 - smooth(0.84, 1, U)) : 0;
  const tailAct = rm ? null : sm.tailAct;
  const p = tailAct ? prog(now, sm.tailActStartAt, sm.tailActUntil) : 0;
  let sweep = 0;
  let sweepPh = now / 420;
  let flick = 0;
  let flickPh = now / 72;
  let poke = 0;
  let pokePh = now / 58;
  let thump = 0;
  let thumpLift = 0;
  let thumpSwing = 0;
  let reach = 0;
  if (tailAct === 'sweep') {
    sweep = smooth(0, 0.18, p) * (1 - smooth(0.82, 1, p));
    sweepPh = 3.4 * Math.PI * p;
  } else if (tailAct === 'flick') {
    flick = Math.sin(Math.PI * p);
    flickPh = 10 * Math.PI * p;
  } else if (tailAct === 'poke_fluff') {
    poke = Math.sin(Math.PI * p ** 0.68);
    pokePh = 7.5 * Math.PI * p;
  } else if (tailAct === 'angry_thump') {
    thump = smooth(0, 0.14, p) * (1 - 0.25 * smooth(0.88, 1, p));
    if (p < 0.36) {
      const u = p / 0.36;
      thumpLift = Math.sin((u * Math.PI) / 2);
      thumpSwing = 0.9 * u;
    } else if (p < 0.54) {
      const u = (p - 0.36) / 0.18;
      thumpLift = (1 - u) ** 2.2;
      thumpSwing = 0.9 - 0.35 * u;
    } else {
      const u = (p - 0.54) / 0.46;
      thumpLift = 0.22 * Math.sin(Math.PI * u);
      thumpSwing = 0.55 - 0.95 * u;
    }
    if (p >= 0.49 && p <= 0.54 && sm.notifyTailDeskThump) sm.notifyTailDeskThump(now);
  } else if (tailAct === 'tap_key' || tailAct === 'slam_key') {
    const heavy = tailAct === 'slam_key';
    if (!heavy) reach = p < 0.32 ? (p / 0.32) ** 0.72 : p < 0.52 ? 1 : (1 - (p - 0.52) / 0.48) ** 1.25;
    else reach = p < 0.18 ? 0.2 * (p / 0.18) : p < 0.34 ? ((p - 0.18) / 0.16) ** 1.65 : p < 0.52 ? 1 - 0.08 * Math.sin(Math.PI * (p - 0.34) / 0.18) : (1 - (p - 0.52) / 0.48) ** 1.45;
    aimTailAtKey(r, heavy);
    // The tip is on the key from the end of the reach (tap) or of the strike (slam): the machine hears of it
    // on every frame from then (it reacts once per act).
    if (p >= (heavy ? 0.34 : 0.32) && sm.notifyTailKeyTap) sm.notifyTailKeyTap(now);
  }
  const ow = F.ow;
  const owShare = ow ? (ow.phase === 'celebrate' ? 0.85 : 0.45) * ow.blend : 0;
  const musicAmt = rm ? 0 : clamp01(F.mg.groove + owShare) * (1 - F.d) * fr;
  const dyn = r._tailDynRec || (r._tailDynRec = createTailDynRecord());
  dyn.drag = F.d;
  dyn.dragLag = A.dragLag * r.DESK_DIR;
  dyn.sweep = sweep * fr;
  dyn.sweepPh = sweepPh;
  dyn.flick = flick * fr;
  dyn.flickPh = flickPh;
  dyn.poke = poke * fr;
  dyn.pokePh = pokePh;
  dyn.thump = thump * fr;
  dyn.thumpLift = thumpLift;
  dyn.thumpSwing = thumpSwing * (sm.tailThumpSide || 1);
  dyn.reach = reach * fr;
  dyn.fluff = A.tailFluffBlend * fr;
  dyn.music = musicAmt;
  dyn.musicPh = ow ? ow.cheerT * 8.4 : F.mg.phase;
  dyn.musicLift = ow ? ow.bounce * 0.14 : F.mg.tailLift;
  dyn.sitSway = A.sitSwayBlend * fr * (1 - musicAmt) * (1 - A.happyBlend);
  dyn.pounce = A.pounce * fr;
  dyn.wrap = A.wrap * fr;
  dyn.pounceWiggle = A.pinPress > 0.2 ? Math.sin(now / 68) * 0.075 : Math.sin(now / 155) * 0.14;
  dyn.wrapBreath = Math.sin(now / 720);
  dyn.stretch = (F.stretch ? F.stretch.kneadEnv : 0) * (1 - F.sp);
  dyn.sleep = F.sp;
  dyn.sleepBreath = F.breath;
  dyn.dream = F.sp > 0.72 ? computeSleepDreamPulse(now, rm) : 0;
  const rubbed = A.bellyRubBlend > 0.5;
  dyn.flopWag = rm ? 0 : (rubbed ? Math.sin(now / 260) * 0.28 : Math.sin(now / 520) * 0.2) * flop;
  dyn.flopTap = rm ? 0 : (rubbed ? Math.abs(Math.sin(now / 240)) * 0.06 : Math.abs(Math.sin(now / 480)) * 0.038) * flop;
  const moves = F.d > 0.001 || tailAct || A.stretchBlend > 0.001 || flop > 0.001 || F.sp > 0.001 || A.tailFluffBlend > 0.01 || A.sitSwayBlend > 0.01 || musicAmt > 0.001 || A.pounce > 0.001 || A.wrap > 0.001;
  const free = (1 - A.tailDown) * (1 - F.d);
  const off = rm || r.config.studioStillMode ? 0 : 1;
  const rollW = fr * (1 - Math.max(A.pounce, A.wrap)) * r.DESK_DIR * off;
  let roll = 0;
  roll += (f.isBreak ? 0.06 * Math.sin(now / 420) : 0.045 * Math.sin(now / 900)) * free;
  if (A.happyBlend > 0.02) roll += 0.085 * A.happyBlend * Math.sin(now / 260) * free;
  if (A.angryBlend > 0.05 && tailAct !== 'angry_thump' && tailAct !== 'tap_key' && tailAct !== 'slam_key') roll += 0.11 * A.angryBlend * Math.sin(now / 95) * free;
  if (A.kneadEnv > 0.02) roll += 0.11 * (F.stretch ? F.stretch.tailSway : 0) * free;
  const yawnLift = F.yawn ? F.yawn.tailLift : 0;
  if (yawnLift > 0.01) roll += yawnLift * (0.095 + 0.045 * Math.sin(now / 520)) * free;
  roll += (0.72 * F.mg.tailSwish + (ow ? ow.wave * (ow.phase === 'celebrate' ? 0.24 : 0.12) : 0)) * free;
  if (f.typing) roll += 0.028 * Math.sin(now / 160);
  r.tailGroup.rotation.z = roll * rollW;
  const share = (1 - A.tailDown) * (1 - F.d) * (1 - flop) * (1 - F.sp) * (1 - Math.max(A.pounce, A.wrap));
  let wagAmp = 0;
  let wagPh = NaN;
  if (!rm && share > 0.02) {
    if (A.angryBlend > 0.05) {
      wagAmp = 0.85 * A.angryBlend;
      wagPh = now / 95;
    } else if (A.happyBlend > 0.02) {
      wagAmp = 0.68 * A.happyBlend;
      wagPh = now / 260;
    } else if (A.kneadEnv > 0.04) {
      wagAmp = 0.42 * A.kneadEnv;
      wagPh = (F.stretch ? F.stretch.kneadPhase : 0) / 2;
    } else if (f.isBreak) {
      wagAmp = 0.45;
      wagPh = now / 420;
    }
    wagAmp *= share;
  }
  TAIL_IN[0] = A.tailDown;
  TAIL_IN[1] = wagAmp;
  TAIL_IN[2] = wagPh;
  poseTail(r, F, moves ? dyn : null);
}

// The tail's down, wag amplitude and wag phase (NaN: a standing wave), written before `poseTail` (numbers
// passed one by one are boxed); the inputs of the wag and clearance helpers at a point.
const TAIL_IN = new Float64Array(3);
const TAIL_AT = new Float64Array(3);

// The tail curve: sitting to lying by `down`, acts and wags added, the sleep path in sleep.
function poseTail(r, F, dyn) {
  const down = TAIL_IN[0];
  const wag = TAIL_IN[1];
  const wagPh = TAIL_IN[2];
  // The last inputs drawn: down, wag, phase.
  const c = r._tailCache;
  if (c && !dyn && Math.abs(c[0] - down) < 0.002 && Math.abs(c[1] - wag) < 0.002 && (c[2] === wagPh || (c[2] !== c[2] && wagPh !== wagPh))) return;
  const cache = c || (r._tailCache = new Float64Array(3));
  cache[0] = down;
  cache[1] = wag;
  cache[2] = wagPh;
  const A = r.A;
  const pts = r._tailPoints;
  const sd = smooth(0, 1, down);
  const len = r._tailLength || 1;
  const style = r._tailStyle || 'standard';
  const bw = clamp(r._bodyScale ? r._bodyScale[0] / 0.86 : 1, 0.72, 1.08);
  const bd = clamp(r._bodyScale ? r._bodyScale[2] : 1, 0.8, 1.08);
  const root = CAT_TAIL_UP_POINTS[0];
  for (let i = 0; i < 7; i += 1) {
    const s = i / 6;
    const up = CAT_TAIL_UP_POINTS[i];
    const dn = CAT_TAIL_DOWN_POINTS[i];
    let x = mix(up.x, dn.x, sd);
    let y = mix(up.y, dn.y, sd);
    let z = mix(up.z, dn.z, sd);
    if (i === 0) {
      x *= mix(bw, 1, sd);
      z *= mix(bd, 1, sd);
    } else {
      x = root.x + (x - root.x) * len;
      y = root.y + (y - root.y) * len;
      z = root.z + (z - root.z) * len;
    }
    if (style === 'bobtail' && sd < 0.5) {
      x += 0.3 * s;
      y += 0.2 * Math.sin(Math.PI * s);
      z += 0.24 * s;
    }
    TAIL_AT[0] = s;
    if (r._longHair) {
      computeLongHairTailClearance(_clear, TAIL_AT, r._longHair);
      x += _clear.x;
      z += _clear.z;
    }
    if (dyn) {
      if (dyn.pounce > 0) {
        const P = CAT_TAIL_POUNCE_POINTS[i];
        x = mix(x, P.x, dyn.pounce);
        y = mix(y, P.y, dyn.pounce);
        z = mix(z, P.z, dyn.pounce);
        x += dyn.pounceWiggle * s * s;
      }
      if (dyn.wrap > 0) {
        const W = CAT_TAIL_WRAP_POINTS[i];
        x = mix(x, W.x, dyn.wrap);
        y = mix(y, W.y, dyn.wrap);
        z = mix(z, W.z, dyn.wrap);
      }
      if (dyn.drag > 0) {
        const D = CAT_TAIL_DRAG_POINTS[i];
        x = mix(x, D.x, dyn.drag) + dyn.dragLag * 0.6 * s;
        y = mix(y, D.y, dyn.drag);
        z = mix(z, D.z, dyn.drag);
      }
      y += 0.36 * dyn.stretch * s * s;
      z -= 0.22 * dyn.stretch * s;
      const sway = dyn.sitSway * Math.sin(F.now / 620 - 1.6 * s);
      x += 0.34 * sway * s;
      y += 0.08 * sway * s;
      z += 0.22 * sway * s;
      x += 0.56 * dyn.sweep * Math.sin(dyn.sweepPh - 2 * s) * s;
      y += 0.18 * dyn.sweep * s;
      z += 0.32 * dyn.sweep * Math.cos(dyn.sweepPh - 2 * s) * s;
      if (i >= 3) x += 0.26 * dyn.flick * Math.sin(dyn.flickPh - 3 * s);
      x += 0.42 * dyn.music * Math.sin(dyn.musicPh - 1.6 * s) * s;
      z += 0.16 * dyn.music * s;
      y += dyn.musicLift * dyn.music * s;
      x += 0.08 * dyn.poke * Math.sin(dyn.pokePh - 2 * s) * s;
      x += dyn.flopWag * s;
      y += dyn.flopTap * s;
      if (dyn.thump > 0) {
        x += dyn.thumpSwing * 0.6 * dyn.thump * s;
        y += (dyn.thumpLift * 0.9 - 0.1) * dyn.thump * s * s;
      }
      if (dyn.reach > 0 && r._tailTapTarget) {
        const t = r._tailTapTarget;
        const w = dyn.reach * s * s;
        x = mix(x, t.x, w);
        y = mix(y, t.y, w);
        z = mix(z, t.z, w);
      }
    }
    if (wag) {
      TAIL_AT[1] = wag;
      TAIL_AT[2] = wagPh;
      computeCatTailWagOffset(_wag, TAIL_AT);
      x += _wag.x;
      y += _wag.y;
      z += _wag.z;
    }
    if (F.sp > 0.001) {
      const cx = r.cat.position.x;
      const cz = r.cat.position.z;
      _sleepIn.sleepBreath = F.breath;
      _sleepIn.sleepDream = dyn ? dyn.dream : 0;
      sampleCatSleepTailPoint(A.sleepPoseStyle, s, _sleepIn, _sleepPt);
      void cx;
      void cz;
      x = mix(x, _sleepPt.x, F.sp);
      y = mix(y, _sleepPt.y, F.sp);
      z = mix(z, _sleepPt.z, F.sp);
    }
    pts[i].set(x, y, z);
  }
  const seg = r.tailMesh._sausageCfg.seg;
  const tail = r._tailRadii && r._tailRadii.core.length === seg + 1 ? r._tailRadii : (r._tailRadii = {
    core: new Float64Array(seg + 1), rim: new Float64Array(seg + 1),
    opts: createCatTailRadiusOptions(),
  });
  const opts = tail.opts;
  opts.sleepAmt = F.sp;
  opts.sleepStyle = A.sleepPoseStyle;
  opts.strikeAmt = dyn ? dyn.reach : 0;
  opts.pounceTailAmt = A.pounce;
  opts.corePlumeBoost = r._tailPlume || 1;
  opts.puffScale = 1 + 0.35 * A.tailFluffBlend;
  opts.tailStyle = style;
  opts.thickness = clamp(r._tailThickness || 1, 0.52, 1.38);
  // The rings' radii, filled there (records and arrays reused: closures per frame allocate).
  fillCatTailRadii(tail.core, tail.rim, opts);
  shapeSausage(r.tailMesh, r._tailCurve, tail.core, null, r._sausageScratch);
  shapeSausage(r.tailRim, r._tailCurve, tail.rim, null, r._sausageScratch);
}

// --- Phase 10 ---
const _headGoal = { yaw: 0, pitch: 0, roll: 0 };
function stepCatHeadAndGazePhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const rm = r.reduceMotion;
  const dir = r.DESK_DIR;
  const pointer = F.pointer;
  const hs = f.happy || f.soothing || f.bellyRub;
  const rub = Math.sin(now / 230) * (0.045 + 0.085 * (r.petRubImpulse || 0));
  const act = sm.act;
  const looking = f.looking;
  let yaw = 0;
  if (f.asleep) yaw = 0;
  else if (F.d > 0.2) {
    // Clamped in place: this phase is too large for its small helpers all to be inlined, and a number passed
    // to a call that is not inlined is boxed.
    const swing = -0.42 * (r.dragSwing || 0);
    yaw = swing < -0.35 ? -0.35 : swing > 0.35 ? 0.35 : swing;
  }
  else if (F.b > 0.2) yaw = 0.28 + 0.07 * Math.sin(now / 740);
  else if (hs) yaw = -0.18 * (sm.petSide || 0) + 0.65 * rub;
  else if (f.pokeWarn) yaw = -0.24 * (sm.pokeSide || 0);
  else if (f.pokePlay) yaw = 0.22 * (sm.pokeSide || 0);
  else if (f.isBreak) yaw = clamp(r.yarn.x * 0.46, -0.44, 0.44);
  else if (f.tailPoked) yaw = 0.48 * dir;
  else if (A.pounce > 0.01) yaw = 0.22 * dir * A.pounceLook;
  else if (f.follow && pointer) yaw = clamp(pointer.x * 0.48, -0.42, 0.42);
  else if (f.mousing) yaw = -0.36 * dir;
  else if (looking) yaw = 0.3 * A.lastKeySide;
  else if (act === 'lookL') yaw = -0.45;
  else if (act === 'lookR') yaw = 0.45;
  else if (pointer && !f.typing) yaw = clamp(pointer.x * 0.28, -0.26, 0.26);
  const enterNod = f.enterNod && !rm ? Math.sin(Math.PI * clamp01((now - sm.enterNodAt) / C.ENTER_NOD_MS)) * 0.22 : 0;
  let pitch = enterNod;
  const licking = act === 'lick';
  if (f.asleep) pitch = 0.36;
  else if (F.d > 0.2) {
    const lift = 0.24 - 0.05 * (r.dragVy || 0);
    pitch = lift < -0.14 ? -0.14 : lift > 0.16 ? 0.16 : lift;
  }
  else if (A.crouch > 0.15) pitch = 0.28 * A.crouch;
  else if (F.b > 0.2) pitch = 0.22;
  else if (A.stretchBlend > 0.08) pitch = 0;
  else if (f.happy || f.soothing) pitch = -0.15 - 0.32 * Math.min(0, A.petSpring) * -1;
  else if (f.pokeWarn) pitch = 0.14;
  else if (f.pokePlay) pitch = -0.1;
  else if (f.isBreak) pitch = clamp(0.36 - 0.58 * (r.yarn.y - YARN_R), -0.18, 0.38);
  else if (f.tailPoked) pitch = -0.06;
  else if (licking) pitch = 0.34 + 0.09 * Math.sin(now / 140);
  else if (A.pounce > 0.01) pitch = 0.48 * A.pounceLook;
  else if (f.follow && pointer) pitch = clamp(pointer.y * 0.36, -0.28, 0.36) + 0.06 * A.mouseFocusBlend;
  else if (looking) pitch = 0.3 + 0.06 * A.angryBlend + enterNod;
  else if (f.mousing) pitch = 0.22 + 0.06 * A.mouseFocusBlend;
  else if (pointer && !f.typing) pitch = clamp(pointer.y * 0.22, -0.18, 0.18) + enterNod;
  // Called only while dozing off (its number is boxed when the call is not inlined).
  const doze = f.asleep ? 0 : sm.sleepAnticipation || 0;
  if (doze > 0.05 && doze < 0.56) pitch += computeSleepAnticipationNod(doze, rm);
  let roll = 0;
  if (f.asleep) roll = 0.16;
  else if (F.d > 0.2) roll = 0;
  else if (F.b > 0.2) roll = -0.52 + 0.1 * Math.sin(now / 620);
  else if (f.isBreak) roll = clamp(-0.15 * r.yarn.x, -0.15, 0.15);
  else if (f.tailPoked) roll = -0.16 * dir;
  else if (licking) roll = (sm.lickSide === 'L' ? 0.12 : -0.12);
  else if (act === 'tilt') roll = 0.2;
  else if (f.happy || f.soothing) roll = 0.18 * (sm.petSide || 0) + rub;
  else if (f.pokeWarn) roll = -0.18 * (sm.pokeSide || 0);
  else if (f.pokePlay) roll = 0.22 * (sm.pokeSide || 0);
  const ry = f.isBreak ? 12 : hs ? 10 : 7;
  const rp = f.isBreak ? 11 : hs ? 10 : 6;
  const rr = f.isBreak ? 9 : hs ? 9 : 5;
  A.headYaw = ease(A.headYaw, yaw, k(ry, F.dt));
  A.headPitch = ease(A.headPitch, pitch, k(rp, F.dt));
  A.headRoll = ease(A.headRoll, roll, k(rr, F.dt));
  let hy = A.headYaw;
  let hp = A.headPitch;
  let hr = A.headRoll;
  const wakeP = (now - (sm.wokeAt || -1e9)) / Q.WAKE_SHAKE_MS;
  if (wakeP > 0.15 && wakeP < 1 && !rm) hy += Math.sin(26 * wakeP) * 0.16 * (1 - wakeP);
  const shakeP = (now - (sm.dizzyClearShakeAt || -1e9)) / DIZZY_TIMING.SHAKE_OFF_MS;
  if (f.dizzyShake && shakeP >= 0 && shakeP < 1 && !rm) hy += Math.sin(26 * shakeP) * 0.24 * (1 - shakeP);
  const snow = F.snow;
  if (snow.active) {
    hy += snow.yaw;
    hr += snow.roll;
  }
  if (A.dizzyBlend > 0.01 && !rm) {
    const phi = F.dizzyPhi || 0;
    hp += Math.cos(phi) * 0.15 * A.dizzyBlend;
    hy += Math.sin(phi) * 0.28 * A.dizzyBlend;
    hr += Math.sin(phi + 0.85) * 0.25 * A.dizzyBlend;
  }
  const sh = A.shieldBlend;
  const pk = A.peekBlend;
  hp += 0.12 * sh * (1 - 0.35 * pk);
  hy += 0.26 * sh * (1 - 0.52 * pk);
  hr += -0.08 * sh * (1 - 0.45 * pk);
  hp += 0.05 * A.thump;
  if (F.phys && !r._switchActor) hr += F.phys.headCounterRoll * (1 - F.b) * (1 - F.sp);
  if (!f.asleep) {
    if (F.yawn) {
      hp += F.yawn.headPitch;
      hr += F.yawn.headRoll;
    }
    hp += F.mg.headPitch * 1.15;
    hy += F.mg.headYaw * 1.22;
    hr += F.mg.headRoll * 1.22;
    const ow = F.ow;
    if (ow && !rm) {
      hp += ow.phase === 'remind' ? -0.1 * ow.blend : -0.09 * ow.bounce;
      hy += ow.wave * (ow.phase === 'celebrate' ? 0.13 : 0.06);
      hr -= ow.wave * (ow.phase === 'celebrate' ? 0.18 : 0.08);
    }
    if (F.gpLean) {
      hy += (F.gpLean.headYaw || 0) * A.gpBlend;
      hp += (F.gpLean.headPitch || 0) * A.gpBlend;
      hr += (F.gpLean.headRoll || 0) * A.gpBlend;
    }
    const actor = r._switchActor;
    if (actor) {
      hy += actor.headYaw || 0;
      hp += actor.headPitch || 0;
      hr += actor.headRoll || 0;
    }
    if (F.ddMoves) {
      const dd = F.dd;
      hp += dd.headPitch;
      hy += dd.headYaw;
      hr += dd.headRoll + dd.dreamHeadRoll;
    }
    if (F.gear) hp += F.gear.headNod || 0;
    const rig = F.stretchRig;
    if (!actor && F.stretchMask > 0) {
      hp += rig.headPitch;
      hy += rig.headYaw;
      hr += rig.headRoll;
    }
    const rc = F.recycle;
    if (rc && rc.active) {
      hp += rc.headPitch;
      hy += rc.headYaw;
      hr += rc.headRoll;
    }
  }
  const head = r.head;
  const sp = F.sp;
  // rotation.set(hp, hy, hr, 'YXZ') by its fields: angles passed to a call not inlined are boxed.
  const hrot = head.rotation;
  hrot._x = hp;
  hrot._y = hy;
  hrot._z = hr;
  hrot._order = 'YXZ';
  hrot._onChangeCallback();
  if (sp > 0.001) {
    const loaf = A.sleepPoseStyle !== 'mochi_ball';
    const slow = Math.sin(now / 1600);
    const e = r._sleepEuler || (r._sleepEuler = new r.THREE.Euler(0, 0, 0, 'YXZ'));
    e.set(loaf ? 0.22 + 0.018 * slow : 0.16 + 0.022 * slow, loaf ? -0.06 : -0.26, loaf ? -0.04 : -0.12, 'YXZ');
    const q = r._sleepQuat || (r._sleepQuat = new r.THREE.Quaternion());
    q.setFromEuler(e);
    head.quaternion.slerp(q, sp);
  }
  const loaf = A.sleepPoseStyle !== 'mochi_ball';
  const lift = r._headLift || 0;
  const rcDrop = F.recycle && F.recycle.active ? F.recycle.headDropY : 0;
  head.position.set(
    -0.05 * F.b + (loaf ? 0.28 : 0.44) * sp,
    2.28 + (r._headHeightOffset || 0) + lift * (1 - sp) + 0.018 * F.breath * (1 - sp) + 0.09 * F.bounce + 0.36 * A.petSpring
      - (f.asleep ? 0.1 * (1 - sp) : 0) - (loaf ? 1.24 : 1.34) * sp + 0.02 * Math.sin(now / 1600) * sp - 0.06 * F.d - 0.14 * A.crouch
      - 0.04 * (F.stretch ? F.stretch.exhale : 0) - 0.02 * A.thump - rcDrop,
    0.1 - 0.5 * F.fwd + 0.08 * F.d + 0.06 * F.b + (loaf ? 0.44 : 0.36) * sp,
  );
  const hsc = r._headScale || [0.816, 0.867, 0.85];
  const s = A.petSpring;
  const mochiShrink = loaf ? 1 : mix(1, 0.99, sp);
  r.headMesh.scale.set(HEAD_R[0] * hsc[0] * (1 - 0.48 * s) * mochiShrink, HEAD_R[1] * hsc[1] * (1 + 0.56 * s) * mochiShrink, HEAD_R[2] * hsc[2] * (1 - 0.36 * s) * mochiShrink);
  // headFix cancels the upper body's shear inside the head.
  const hh = head.position.y;
  const m = r.headFix.matrix.elements;
  // Matrix4.set's rows, written in its column-major order.
  m[0] = 1; m[4] = -F.sx; m[8] = 0; m[12] = F.sx * hh;
  m[1] = 0; m[5] = 1 / Math.max(0.5, 1 - 0.35 * F.fwd * F.fwd); m[9] = 0; m[13] = 0;
  m[2] = 0; m[6] = -F.fwd; m[10] = 1; m[14] = F.fwd * hh;
  m[3] = 0; m[7] = 0; m[11] = 0; m[15] = 1;
  r.headFix.matrixWorldNeedsUpdate = true;
  stepDock(r, F);
}

const CAT_DOCK_OPTS = Object.freeze({ species: 'cat', peekNdc: 0.2, headScale: 0.94, headMesh: null });

// The dock pose moves the head to the peek anchor (shared with every upright species); the cat's torso,
// tail, hind feet, mat and shadow go as the blend rises.
function stepDock(r, F) {
  const A = r.A;
  if (!r.edgeDockCtrl) {
    A.dockBlend = 0;
    F.dock = null;
    return;
  }
  const opts = r._catDockOpts || (r._catDockOpts = { ...CAT_DOCK_OPTS, headMesh: r.headMesh });
  const k = stepUprightDock(r, F, r.head, opts);
  A.dockBlend = F.dock.blend;
  const torsoVis = 1 - smooth(0.12, 0.68, k);
  r.torso.visible = torsoVis > 0.02;
  r.tailGroup.visible = k < 0.35;
  for (let i = 0; i < r.hindFeet.length; i += 1) r.hindFeet[i].group.visible = k < 0.35;
  if (k > 0.05) {
    r.catMat.group.visible = false;
    r.floorShadow.visible = false;
  }
}

// --- Phase 11 ---
function stepCatNeckGuardAndEarsPhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const rm = r.reduceMotion;
  const now = F.now;
  const items = r.headItems;
  if (items.crown.visible) {
    const goal = A.thump * 0.075 - A.petSpring * 0.22 + F.bounce * 0.09 + (r.dragBounce || 0) * 0.14;
    A.crownVel += (195 * (goal - A.crownPos) - 12 * A.crownVel) * F.dt;
    A.crownPos = clamp(A.crownPos + A.crownVel * F.dt, -0.05, 0.14);
    const lift = rm ? 0 : Math.max(-0.015, A.crownPos);
    items.crownPivot.position.set(0.065, 0.632 + lift, 0.055);
    const crownRot = items.crownPivot.rotation;
    crownRot._x = 0.08 - 0.4 * lift;
    crownRot._y = 0;
    crownRot._z = -0.15 + (rm ? 0 : -0.22 * (r.dragSwing || 0) - 0.08 * A.thump * (sm.thumpSide || 0) - (f.happy ? 0.06 * (sm.petSide || 0) : 0));
    crownRot._onChangeCallback();
  }
  const folded = r._earStyle === 'folded';
  const dizzyWave = A.dizzyBlend > 0.01 && !rm ? Math.sin(1.4 * now * 0.0078) * 0.08 * A.dizzyBlend : 0;
  const relax = A.happyBlend * pick(folded, 0.22, 0.1) + F.sp * pick(folded, 0.24, -0.15) + (F.stretch ? F.stretch.squint : 0) * pick(folded, 0.36, 0.16)
    + (F.yawn ? F.yawn.earFlatten : 0) * pick(folded, 0.52, 0.22) + A.dizzyBlend * pick(folded, 0.24, 0.1) + dizzyWave;
  const perk = f.isBreak ? (now - r.yarn.pokeAt < 340 ? -0.14 : -0.05) * (folded ? 0.5 : 1) : 0;
  const flail = F.phys ? F.phys.flailEnergy : 0;
  const airplane = F.d * (folded ? 0.18 + 0.08 * flail : 0.4 + 0.26 * flail);
  const dragLag = F.phys && !r._switchActor ? F.phys.earLagZ * pick(folded, 0.85, 0.42) : 0;
  const angry = A.angryBlend * (pick(folded, 0.52, 0.24) + Math.sin(now * 0.07) * 0.045 * clamp01(sm.keyboardShock || 0)) + (f.pokeWarn ? pick(folded, 0.28, 0.12) : 0);
  const focus = A.mouseFocusBlend * pick(folded, -0.1, -0.05);
  let sigh = 0;
  if (f.postBurstSigh) {
    const u = clamp01((now - sm.postBurstSighAt) / C.POST_BURST_SIGH_MS);
    if (u > 0.28 && u < 0.72) sigh = Math.sin((3 * Math.PI * (u - 0.28)) / 0.44) * pick(folded, 0.22, 0.11);
  }
  const pokeTwitch = f.tailPoked ? Math.sin(now / 45) * pick(folded, 0.16, 0.08) : 0;
  const earAct = sm.act === 'ear' ? Math.sin((2 * Math.PI * (sm.actUntil - now)) / 420) * pick(folded, 0.28, 0.14) : 0;
  const dreamPulse = F.sp > 0.72 ? computeSleepDreamPulse(now, rm) : 0;
  const dockTw = F.dock ? A.dockBlend * F.dock.earTwitch : 0;
  const actor = r._switchActor;
  const actorTerm = actor ? (actor.earFlatten || 0) * pick(folded, 0.62, 0.28) + (actor.earLag || 0) * pick(folded, 0.48, 0.22) : 0;
  // The daydream's reaction, the snow shake's flick and the recycle pose, each weaker on folded ears.
  const earShare = folded ? 0.45 : 1;
  const dd = F.dd;
  const dream = F.ddMoves ? (dd.earFlop * 0.24 - dd.earTwitch * 0.16) * earShare : 0;
  const snowFlick = F.snow.earFlick * earShare;
  const rc = F.recycle;
  const rcEar = rc && rc.active ? rc.earDelta * earShare : 0;
  const groove = (F.mg.earBounce + (F.ow ? 0.22 * F.ow.bounce : 0)) * (folded ? 0.45 : 1) * (1 - A.dockBlend);
  const earMask = actor ? 0 : (1 - A.dockBlend) * (1 - F.d) * (1 - F.sp) * (folded ? 0.42 : 1);
  const tailMask = actor ? 0 : (1 - A.dockBlend) * (1 - F.sp) * (1 - F.b) * (1 - Math.max(A.stretchBlend, F.d));
  const si = r._secondaryIn || (r._secondaryIn = {
    turn: 0.5, nod: 0.5, sx: 0.5, thump: 0.5, bounce: 0.5, earMask: 0.5, tailMask: 0.5, dt: 0.5, reduceMotion: false,
  });
  si.turn = A.headYaw;
  si.nod = A.headPitch;
  si.sx = F.sx;
  si.thump = A.thump;
  si.bounce = F.bounce;
  si.earMask = earMask;
  si.tailMask = tailMask;
  si.dt = F.realDt;
  si.reduceMotion = rm;
  const lag = stepSecondaryMotion(r._secondary, si);
  const left = 0.23 + relax + perk + airplane + dragLag + angry + focus + earAct + sigh + pokeTwitch + dreamPulse * pick(folded, 0.13, 0.06)
    + dockTw * pick(folded, 0.28, 0.14) + actorTerm + lag.earLagL + dream + snowFlick + rcEar - groove;
  const right = -0.23 - relax - perk - airplane + dragLag - angry - focus - 0.5 * earAct - 0.4 * sigh - 0.6 * pokeTwitch
    - dreamPulse * pick(folded, 0.05, 0.03) - dockTw * pick(folded, 0.2, 0.1) - actorTerm - lag.earLagR - 0.85 * dream + 0.9 * snowFlick - rcEar + groove;
  const baseL = r._earBase ? r._earBase.rotZ : 0.23;
  r.ears.L.group.rotation.z = left - 0.23 + baseL;
  r.ears.R.group.rotation.z = right + 0.23 - baseL;
  const tail = r.tailGroup.rotation;
  if (!actor) tail.z += lag.tailLag * r.DESK_DIR;
  // The daydream's tail flick and the recycle pose's wag swing the tail group.
  if (F.ddMoves) tail.z += dd.tailFlick * 0.24 * r.DESK_DIR;
  if (rc && rc.active && rc.tailWag > 0.02 && !rm) tail.z += Math.sin(now * 0.024) * 0.42 * rc.tailWag * r.DESK_DIR;
}

// --- Phase 12 ---
function stepCatEyesPhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const actor = r._switchActor;
  const docked = A.dockBlend > 0.35;
  let base = 0;
  const blinking = now < (sm.blinkUntil || 0) && !f.pokeWarn && !f.angry && F.d < 0.18;
  const cozy = f.bellyRub || (F.stretch && F.stretch.squint > 0.22) || (f.passwordShield && A.peekBlend < 0.5) || (F.ow && F.ow.happyEyes) || (actor && actor.expression === 'happy');
  if (actor && ['surprised', 'angry', 'puzzled'].includes(actor.expression)) base = 0;
  else if (A.dockBlend > 0.15 && F.dock) base = F.dock.blinkClose;
  else if (F.d > 0.18) base = F.d > 0.25 ? 0.72 * (r.dragShakeIntensity || 0) : 0;
  else if (f.asleep || blinking || f.happy || f.soothing || f.typingHappy || f.starCelebrate || sm.act === 'lick' || cozy || f.passwordShield) base = 1;
  else base = 0.26 * A.mouseFocusBlend;
  const yawnLid = F.yawn ? F.yawn.lid : 0;
  const target = Math.max(base, yawnLid);
  const closing = target > A.lid;
  const rate = F.yawn && F.yawn.active ? (closing ? 15 : 6.5) : closing ? 34 : 16;
  A.lid = r.reduceMotion && !blinking ? target : A.lid + (target - A.lid) * k(rate, F.realDt);
  const ein = r._eyeIn || (r._eyeIn = newEyeInput());
  ein.angry = f.angry;
  ein.soothing = f.soothing;
  ein.happy = f.happy;
  ein.keyboardFlipping = f.keyboardFlipping;
  ein.angryBlend = A.angryBlend;
  ein.eyeShut = A.lid > 0.65;
  ein.typingHappy = f.typingHappy;
  ein.starCelebrate = f.starCelebrate;
  ein.cozySquint = !!cozy;
  ein.happyBlend = A.happyBlend;
  ein.stretchSquint = F.stretch ? F.stretch.squint : 0;
  const eye = resolveCatAngryEyeParams(ein, r._eyeOut || (r._eyeOut = {}));
  A.lidDir = docked ? (F.dock && F.dock.patHappy > 0.2 ? -1 : 1) : eye.lidDir;
  // Gaze target
  let gx = 0;
  let gy = 0;
  // The drag, yarn and pointer gazes are clamped below, once, by comparisons: this phase is too large for all
  // its small helpers to be inlined, and a number passed to a call that is not inlined is boxed.
  let clampGaze = false;
  let gyMax = 1;
  const pointer = F.pointer;
  if (actor && actor.gazeActive) { gx = actor.gazeX || 0; gy = actor.gazeY || 0; }
  else if (f.asleep || f.happy) { gx = 0; gy = 0; }
  else if (F.d > 0.2) { gx = -(r.dragSwing || 0) * 2; gy = 0; clampGaze = true; }
  else if (f.tailPoked) { gx = 0.85 * r.DESK_DIR; gy = -0.22; }
  else if (f.isBreak) { gx = r.yarn.x * 0.8; gy = (r.yarn.y - 0.6) * 0.8; gyMax = 0.4; clampGaze = true; }
  else if (f.follow && pointer) { gx = pointer.x * 1.15; gy = pointer.y * 1.15; clampGaze = true; }
  else if (f.mousing) { gx = -0.8 * r.DESK_DIR; gy = -0.9; }
  else if (f.looking) { gx = 0.5 * A.lastKeySide; gy = -0.9; }
  else if (sm.act === 'lookL' || sm.act === 'lookR') { gx = sm.act === 'lookL' ? -0.75 : 0.75; gy = 0; }
  else if (sm.act === 'lick') { gx = sm.lickSide === 'L' ? -0.25 : 0.25; gy = -0.85; }
  // Up toward the bubble (the curves' y runs downward).
  else if (F.dd.dreaming || F.dd.popActive) { gx = F.dd.gazeX; gy = -F.dd.gazeY; }
  else if (pointer) { gx = pointer.x * 0.95; gy = pointer.y * 0.95; clampGaze = true; }
  if (clampGaze) {
    if (gx < -1) gx = -1;
    else if (gx > 1) gx = 1;
    if (gy < -1) gy = -1;
    else if (gy > gyMax) gy = gyMax;
  }
  if (F.dock && A.dockBlend > 0.15) { gx = F.dock.localGazeX; gy = F.dock.localGazeYUp; }
  const gr = docked ? 16 : 9;
  A.gazeX = ease(A.gazeX, gx, k(gr, F.dt));
  A.gazeY = ease(A.gazeY, gy, k(gr, F.dt));
  layoutEyes(r, F, eye);
}

// A closed eye's cx, cy, width, bend and radius, written here before `updateCurvedEyeArc` (numbers passed
// one by one are boxed), then the face's aspect; the arc's key is these six rounded to 0.01.
const ARC = Float64Array.of(0, 0, 0, 0, 0.025, 1);

function arcKeyChanged(e, which) {
  const key = e.arcKeys[which];
  let changed = false;
  for (let k = 0; k < 6; k += 1) {
    const v = Math.round(ARC[k] * 100);
    if (v !== key[k]) changed = true;
    key[k] = v;
  }
  return changed;
}

// A closed eye: a tube through 13 points of a parabola laid on the head, with round caps. Most frames the
// arc is unchanged: this check is kept small so that it is optimised with its caller, and the re-laying is a
// function of its own.
function updateCurvedEyeArc(r, e, which) {
  ARC[5] = r._faceAspect || 1;
  const changed = arcKeyChanged(e, which);
  const mesh = e[which];
  if (mesh && !changed) return mesh;
  return layCurvedEyeArc(r, e, which, mesh);
}

function layCurvedEyeArc(r, e, which, laid) {
  const cx = ARC[0];
  const cy = ARC[1];
  const width = ARC[2];
  const bend = ARC[3];
  const rad = ARC[4];
  let mesh = laid;
  const T = r.THREE;
  const radii = r._headRadii;
  // One curve per arc, its 13 points rewritten; the tube is built once and then re-laid in place.
  const curve = mesh ? mesh.userData.curve : new T.CatmullRomCurve3(Array.from({ length: 13 }, () => new T.Vector3()));
  const pts = curve.points;
  for (let i = 0; i <= 12; i += 1) {
    const t = i / 12 - 0.5;
    const x = clamp(cx + t * width, -0.78, 0.78);
    const y = clamp(cy - bend * (1 - 4 * t * t) * 0.5, -0.58, 0.58);
    const zz = radii[2] * Math.sqrt(Math.max(0.03, 1 - (x / radii[0]) ** 2 - (y / radii[1]) ** 2));
    // Written by field: set() is not inlined everywhere, and the numbers passed to it would be boxed.
    const pt = pts[i];
    pt.x = x;
    pt.y = y;
    pt.z = zz + 0.019;
  }
  if (mesh) {
    retraceTube(mesh.geometry, curve, rad, mesh.userData.tubeScratch);
  } else {
    mesh = new T.Mesh(new T.TubeGeometry(curve, 16, rad, 6, false), r.M.shut);
    mesh.renderOrder = 9;
    mesh.userData.curve = curve;
    mesh.userData.tubeScratch = createTubeScratch(T, 16);
    const caps = [0, 1].map(() => new T.Mesh(r._unitSphere, r.M.shut));
    mesh.userData.caps = caps;
    mesh.add(...caps);
    r.head.add(mesh);
    e[which] = mesh;
  }
  mesh.userData.caps[0].position.copy(pts[0]);
  mesh.userData.caps[1].position.copy(pts[12]);
  for (let c = 0; c < 2; c += 1) {
    const sc = mesh.userData.caps[c].scale;
    sc.x = rad;
    sc.y = rad;
    sc.z = rad;
  }
  return mesh;
}

function fillStraightLid(r, mesh, cx, cy, w, h, rot, lift = 0.012) {
  const pos = mesh.geometry.attributes.position.array;
  const radii = r._headRadii;
  const c = Math.cos(rot);
  const s = Math.sin(rot);
  let i = 0;
  for (let row = 0; row <= 6; row += 1) {
    for (let col = 0; col <= 16; col += 1) {
      const lx = (col / 16 - 0.5) * w;
      const ly = (row / 6 - 1) * h;
      let x = cx + lx * c - ly * s;
      let y = cy + lx * s + ly * c;
      const ux = x / radii[0];
      const uy = y / radii[1];
      const n = Math.sqrt(ux * ux + uy * uy);
      if (n > 0.96) {
        x *= 0.96 / n;
        y *= 0.96 / n;
      }
      const zz = radii[2] * Math.sqrt(Math.max(0.03, 1 - (x / radii[0]) ** 2 - (y / radii[1]) ** 2));
      pos[i] = x;
      pos[i + 1] = y;
      pos[i + 2] = zz + lift;
      i += 3;
    }
  }
  mesh.geometry.attributes.position.needsUpdate = true;
  mesh.geometry.computeBoundingSphere();
}

const FACE_PATCH_OPTS = Object.freeze({ clampX: 0.82, clampY: 0.6, shouldSkip: shouldSkipFacePatchUpdate });
// A patch's x, y, rx, ry, roll and lift, written here before each `patch` (passed one by one they are boxed).
const PA = new Float64Array(6);

function patch(r, mesh) {
  fillEllipsoidFacePatch(mesh, r._headRadii, PA, FACE_PATCH_OPTS);
}

const EYE_PARTS = Object.freeze(['liner', 'ring', 'hole', 'spark1', 'spark2', 'starH', 'starV', 'halfLid', 'angryLid']);

// Spiral eyes turning in the dizzy direction (mirrored per eye) while they show, and the halo of circling
// stars by the dizzy blend. Called only while either shows or the blend is up (the numbers passed to them
// would be boxed every frame).
function stepDizzyVisuals(r, F, spirals) {
  const fx = r.dizzyFx;
  const amount = r.A.dizzyBlend;
  const dir = F.flags.dizzyDir < 0 ? -1 : 1;
  if (spirals) {
    const angle = F.now * 0.0115 * dir;
    fx.spiralL.update(amount, angle);
    fx.spiralR.update(amount, -angle);
  } else {
    fx.spiralL.group.visible = false;
    fx.spiralR.group.visible = false;
  }
  if (amount > 0.02 || fx.halo.group.visible) fx.halo.update(amount, F.now, dir, r.reduceMotion);
}

function layoutEyes(r, F, eye) {
  const A = r.A;
  const f = F.flags;
  const face = r.face;
  const mode = r.eyeMode || 'hollow_ring';
  const shape = r.eyeShape || 'round';
  const size = 0.215 * (r._eyeSize || 1);
  const rowY = (r._eyeRowY || 0.14) - (f.asleep ? 0.06 : 0);
  const spacing = 0.34 * (r._eyeSpacing || 1);
  const shades = r._activeFaceAccessory === 'cool_shades';
  const dizzy = A.dizzyBlend > 0.18 && !f.asleep && !f.happy && F.d < 0.5;
  const aspect = r._faceAspect || 1;
  const anger = eye.anger;
  stepDizzyVisuals(r, F, dizzy && !shades);
  // The recycle pose: wide eyes, eyes closed happy or sad, and its own gaze on the rings.
  const rc = F.recycle && F.recycle.active ? F.recycle : null;
  const rcWide = rc ? rc.wideEyes : false;
  const rcArc = rc ? rc.happyEyes || rc.sadEyes : false;
  const rcGx = rc ? rc.gazeX * 0.065 : 0;
  const rcGy = rc ? rc.gazeY * 0.055 : 0;
  for (let si = 0; si < 2; si += 1) {
    const e = si === 0 ? face.eyes.L : face.eyes.R;
    const sg = si === 0 ? -1 : 1;
    let lid = A.lid;
    if (A.shieldBlend > 0.25 && !f.asleep && !f.happy && A.peekBlend > 0.08 && sg > 0) lid = mix(lid, 0.08, A.peekBlend);
    const hide = shades || dizzy;
    const closed = lid > 0.65 || rcArc;
    const happyDir = rcArc ? rc.happyEyes : A.lidDir < 0 || (F.stretch && F.stretch.squint > 0.22);
    const cx = sg * spacing + (mode === 'hollow_ring' ? clamp(0.085 * A.gazeX, -0.09, 0.09) + rcGx : 0);
    const cy = rowY + (mode === 'hollow_ring' ? clamp(0.065 * A.gazeY, -0.07, 0.07) + rcGy : 0);
    const look = f.looking && anger < 0.25;
    for (let k = 0; k < EYE_PARTS.length; k += 1) e[EYE_PARTS[k]].visible = false;
    if (e.happyArc) e.happyArc.visible = false;
    if (e.sleepArc) e.sleepArc.visible = false;
    if (hide) continue;
    if (closed) {
      const which = happyDir ? 'happyArc' : 'sleepArc';
      ARC[0] = sg * spacing; ARC[1] = rowY; ARC[2] = size * 1.1; ARC[3] = happyDir ? 0.09 : -0.06; ARC[4] = 0.025;
      const arc = updateCurvedEyeArc(r, e, which);
      arc.visible = true;
      continue;
    }
    const open = 1 - smooth(0, 0.8, lid);
    if (mode === 'hollow_ring') {
      const w = size * (rcWide ? 1.15 : 1) * (look ? 1.05 : 1) * (1 + 0.08 * A.curiousBlend);
      const h = w * aspect * mix(1, happyDir ? 0.62 : 0.34, 1 - open) * (1 - 0.1 * anger);
      e.ring.visible = true;
      PA[0] = cx; PA[1] = cy; PA[2] = w; PA[3] = h; PA[4] = 0; PA[5] = 0.01;
      patch(r, e.ring);
      e.hole.visible = true;
      PA[0] = cx; PA[1] = cy; PA[2] = w * mix(0.72, 0.17, anger); PA[3] = h * mix(0.72, 0.84, anger); PA[4] = 0; PA[5] = 0.014;
      patch(r, e.hole);
    } else {
      const wMul = shape === 'round_big' ? 1.08 : shape === 'slit_cool' ? 0.98 : 1;
      const hMul = (shape === 'round_big' ? 0.96 : shape === 'slit_cool' ? 0.82 : 0.88) * (1 - 0.07 * Math.abs(r._eyeSlant || 0));
      const w = size * wMul * (1 + 0.04 * A.curiousBlend);
      const h = w * hMul * aspect * mix(0.3, 1, open);
      const rot = 0.26 * (r._eyeSlant || 0) * -sg;
      if ((r._eyeLiner || 0) > 0.02) {
        e.liner.visible = true;
        const lm = 1.032 + 0.048 * r._eyeLiner;
        PA[0] = cx; PA[1] = cy; PA[2] = w * lm; PA[3] = h * lm; PA[4] = rot; PA[5] = 0.008;
        patch(r, e.liner);
      }
      e.ring.visible = true;
      PA[0] = cx; PA[1] = cy; PA[2] = w; PA[3] = h; PA[4] = rot; PA[5] = 0.01;
      patch(r, e.ring);
      if (lid < 0.48) {
        const slit = r._pupilSlit || 0;
        const pw = Math.min(0.78 * w, w * A.pupilX * (r._pupilSize || 1) * mix(1, 0.42, slit)) * (look ? 1.08 : 1);
        const ph = Math.min(0.92 * h, w * A.pupilY * (r._pupilSize || 1) * mix(1, 1.14, slit)) * (look ? 1.08 : 1);
        const px = cx + clamp(A.gazeX * 0.42 * w, -(w - pw), w - pw);
        const py = cy + clamp(A.gazeY * 0.36 * h, -(h - ph), h - ph);
        e.hole.visible = true;
        PA[0] = px; PA[1] = py; PA[2] = pw; PA[3] = ph; PA[4] = rot; PA[5] = 0.014;
        patch(r, e.hole);
        if (lid < (happyDir ? 0.28 : 0.42) && ph > 0.026 && r._highlight !== 'minimal') {
          e.spark1.visible = true;
          const sz = (r._highlight === 'double_dewy' ? 0.18 : mix(0.145, 0.075, anger)) * w;
          PA[0] = px - pw * 0.35; PA[1] = py + ph * 0.4; PA[2] = sz; PA[3] = sz; PA[4] = 0; PA[5] = 0.018;
          patch(r, e.spark1);
          if ((r._highlight === 'double_dewy' || shape === 'round_big') && anger < 0.25) {
            e.spark2.visible = true;
            PA[0] = px + pw * 0.3; PA[1] = py - ph * 0.35; PA[2] = 0.095 * w; PA[3] = 0.095 * w; PA[4] = 0; PA[5] = 0.018;
            patch(r, e.spark2);
          }
          if (r._highlight === 'starry') {
            const pulse = 0.9 + 0.14 * Math.sin(F.now * 0.0065);
            e.starH.visible = true;
            e.starV.visible = true;
            PA[0] = px - pw * 0.3; PA[1] = py + ph * 0.35; PA[2] = 0.34 * w * pulse; PA[3] = 0.085 * w; PA[4] = 0; PA[5] = 0.02;
            patch(r, e.starH);
            PA[0] = px - pw * 0.3; PA[1] = py + ph * 0.35; PA[2] = 0.085 * w; PA[3] = 0.34 * w * pulse; PA[4] = 0; PA[5] = 0.02;
            patch(r, e.starV);
          }
        }
      }
      if ((shape === 'sleepy_half' || shape === 'slit_cool') && anger <= 0.08 && lid < 0.45) {
        e.halfLid.visible = true;
        const at = shape === 'sleepy_half' ? 0.72 : 0.96;
        const hh = shape === 'sleepy_half' ? 0.62 : 0.52;
        PA[0] = cx; PA[1] = cy + h * at * 0.5; PA[2] = w * 1.04; PA[3] = h * hh * 0.5; PA[4] = rot; PA[5] = 0.022;
        patch(r, e.halfLid);
      }
    }
    if (eye.angryLid && !closed && !happyDir) {
      e.angryLid.visible = true;
      fillStraightLid(r, e.angryLid, cx, cy + size * aspect * 0.9, size * 2.3, size * aspect * 0.7 * anger, 0.42 * anger * -sg);
    }
  }
  const blush = Math.max(A.happyBlend * smooth(0.35, 1, A.lid), F.sp * 0.46 * smooth(0.35, 1, A.lid), A.shieldBlend * 0.95, F.dd.blushBoost * 0.92);
  face.blushL.visible = blush > 0.02;
  face.blushR.visible = blush > 0.02;
  if (face.blushL.visible) {
    r.M.blush.opacity = clamp01(blush) * 0.75;
    PA[0] = -spacing - 0.07; PA[1] = rowY - 0.14; PA[2] = 0.1; PA[3] = 0.05; PA[4] = 0; PA[5] = 0.012;
    patch(r, face.blushL);
    PA[0] = spacing + 0.07; PA[1] = rowY - 0.14; PA[2] = 0.1; PA[3] = 0.05; PA[4] = 0; PA[5] = 0.012;
    patch(r, face.blushR);
  }
  const hideNose = F.yawn && F.yawn.hideNose;
  face.nose.visible = !hideNose;
  if (!hideNose) {
    const ns = r._noseScale || [0.036, 0.034];
    const nx = r.eyeMode === 'hollow_ring' ? 1.25 * clamp(0.085 * A.gazeX, -0.09, 0.09) : 0;
    const ny = r.eyeMode === 'hollow_ring' ? 1.25 * clamp(0.065 * A.gazeY, -0.07, 0.07) : 0;
    PA[0] = nx; PA[1] = (r._noseY || -0.05) + ny; PA[2] = ns[0]; PA[3] = ns[1]; PA[4] = 0; PA[5] = 0.02;
    patch(r, face.nose);
  }
}

// --- Phase 13 ---
const DEFAULT_FORELEG_OPTS = Object.freeze({ forelegBalance: 0, forelegThickness: 1 });

// A foreleg's ring radii (core and rim) at t = i / seg, into arrays reused from frame to frame; the taper
// goes through an array (a number passed to a function this size is boxed).
const TAPER = new Float64Array(1);

function forelegRadii(r, seg, thick) {
  const out = r._forelegRadii && r._forelegRadii.core.length === seg + 1 ? r._forelegRadii
    : (r._forelegRadii = { core: new Float64Array(seg + 1), rim: new Float64Array(seg + 1) });
  fillCatForelegRadii(out.core, out.rim, TAPER, thick);
  return out;
}
const _goal = { x: 0, y: 0, z: 0 };
const _world = { v: null };

// The point out (in the cat's body frame) moved into the scene's, in place: its numbers are not passed
// one by one (a call that is not inlined boxes them).
function bodyToScene(r, out) {
  if (!_world.v) _world.v = new r.THREE.Vector3();
  const v = _world.v;
  v.x = out.x;
  v.y = out.y;
  v.z = out.z;
  r.cat.localToWorld(v);
  out.x = _world.v.x;
  out.y = _world.v.y;
  out.z = _world.v.z;
  return out;
}

function stepCatForelimbsPhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const rm = r.reduceMotion;
  const actor = r._switchActor;
  r.cat.updateMatrixWorld(true);
  let reachSum = 0;
  for (let si = 0; si < 2; si += 1) {
    const side = si === 0 ? 'L' : 'R';
    const vp = r.vPaws[side];
    const sg = vp.sign;
    const pos = vp.foot.position;
    const smPaw = sm.paws ? sm.paws[side] : null;
    let rate = 9;
    let done = false;
    const g = _goal;
    const licking = sm.act === 'lick' && sm.lickSide === side;
    const rcPaw = F.recycle && F.recycle.active ? (side === 'L' ? F.recycle.pawL : F.recycle.pawR) : null;
    const recyclePaw = rcPaw && rcPaw.active && F.recycle.blend > 0.05 ? rcPaw : null;
    const recycleHolds = !!recyclePaw && (F.recycle.phase === 'hover' || F.recycle.phase === 'reject');
    const flail = F.phys ? F.phys.flailEnergy : 0;
    const gamepadFree = !f.isBreak && !licking && A.pounce <= 0.02 && A.wrap <= 0.02;
    if (actor) {
      const air = actor.airborne || 0;
      g.x = r.REST[side].x; g.y = r.REST[side].y + 0.24 * air; g.z = r.REST[side].z - 0.14 * air - 0.36 * (actor.inBoxTuck || 0); bodyToScene(r, g);
      rate = 24;
    } else if (F.d > 0.16) {
      const f2 = Math.max(flail, 0.85 * A.angryBlend);
      const ph = A.kickPhase + (side === 'R' ? Math.PI : 0);
      const kick = rm ? 0 : 1;
      g.x = 0.38 * sg + 0.18 * (F.phys ? F.phys.limbSwing : 0); g.y = 0.64 + kick * Math.sin(ph) * mix(0.085, 0.165, f2); g.z = 0.66 + kick * Math.max(-0.02, Math.cos(ph) * mix(0.045, 0.075, f2)); bodyToScene(r, g);
      rate = 22;
    } else if (F.shatter && F.shatter.stage && F.shatter.stage !== 'idle' && F.shatter.stage !== 'none' && f.keyboardFlipping) {
      const st = F.shatter.stage;
      const cx = F.shatter.cx || 0;
      const cz = F.shatter.cz || 1.5;
      if (st === 'lift') { g.x = cx + 1.12 * sg; g.y = 0.22 + (F.shatter.liftY || 0); g.z = cz - 0.08; rate = 28; }
      else if (st === 'slam') { g.x = cx + 1.05 * sg; g.y = Math.max(0.14, 0.2 + (F.shatter.liftY || 0)); g.z = cz; rate = 36; }
      else { g.x = 0.56 * sg; g.y = 0.86 + 0.035 * Math.sin(now * 0.055 + (side === 'R' ? 1.6 : 0)); g.z = 0.84; bodyToScene(r, g); rate = 16; }
    } else if (F.sp > 0.12) {
      g.x = r.head.getWorldPosition(_headW(r)).x - 0.12 + 0.08 * sg;
      g.y = 0.22;
      g.z = _headW(r).z - 0.24;
      rate = 12;
    } else if (F.b > 0.15 || A.pushUp > 0.15) {
      if (A.pushUp > 0.22) { g.x = 0.42 * sg; g.y = 0.32; g.z = 0.86; bodyToScene(r, g); }
      else {
        const wv = rm ? 0 : A.bellyRubBlend > 0.5 ? Math.sin(now / 145 + (side === 'R' ? Math.PI : 0)) * 0.11 : Math.sin(now / 290 + (side === 'R' ? Math.PI : 0)) * 0.08;
        g.x = 0.38 * sg; g.y = 1.36 + wv; g.z = 0.78 + 0.46 * Math.abs(wv); bodyToScene(r, g);
      }
      g.y = Math.max(0.08, g.y);
      rate = 18;
    } else if (recyclePaw) {
      // A paw reaching for, rolling, swatting or burying the file of a recycle; held out in front while the
      // choreography hovers or rejects.
      if (recycleHolds) { g.x = 0.7 * sg + 0.32 * (recyclePaw.x - 0.35 * sg); g.y = recyclePaw.y; g.z = Math.max(recyclePaw.z, 1.08); }
      else { g.x = recyclePaw.x; g.y = recyclePaw.y; g.z = recyclePaw.z; }
      bodyToScene(r, g);
      rate = 24;
    } else if (F.ow && F.ow.blend > 0.08) {
      if (F.ow.phase === 'remind') { g.x = 0.54 * sg; g.y = 0.66 - 0.34 * F.ow.remindTap; g.z = 0.86; bodyToScene(r, g); rate = 22; }
      else if (F.ow.phase === 'celebrate') {
        const c = rm ? 0.5 : smooth(-1, 1, Math.sin(7.2 * F.ow.cheerT + (side === 'R' ? Math.PI : 0)));
        g.x = sg * (0.84 + 0.12 * c); g.y = 1.16 + 0.4 * c; g.z = 0.9 + 0.08 * c; bodyToScene(r, g);
        rate = 16;
      } else if (side === 'R') { g.x = 0.94 + 0.14 * F.ow.wave; g.y = 1.48 + 0.08 * Math.abs(F.ow.wave); g.z = 0.92; bodyToScene(r, g); rate = 16; }
      else { g.x = r.REST.L.x; g.y = r.REST.L.y; g.z = r.REST.L.z; bodyToScene(r, g); rate = 12; }
    } else if (F.stretch && F.stretch.reachL + F.stretch.reachR > 0.04) {
      const p = side === 'L' ? F.stretchRig.pawL : F.stretchRig.pawR;
      g.x = p.x; g.y = p.y; g.z = p.z; bodyToScene(r, g);
      rate = 18;
    } else if (f.isBreak) {
      const y = r.yarn;
      const rho = YARN_R;
      if (y.batSide === side) {
        if (now - y.batAt < 78) { g.x = clamp(y.x + sg * (rho + 0.18), -1.05, 1.05); g.y = clamp(y.y + 0.46, 0.68, 1.32); g.z = y.z - 0.08; rate = 24; }
        else { g.x = clamp(y.x + sg * (rho + 0.145), -1.02, 1.02); g.y = Math.max(0.22, y.y + 0.03); g.z = y.z - 0.02; rate = 26; }
      } else if ((side === 'L' && y.x < 0.08) || (side === 'R' && y.x > -0.08)) {
        g.x = clamp(y.x + sg * (rho + 0.24), -0.96, 0.96); g.y = clamp(0.48 + 0.45 * (y.y - rho), 0.44, 1.02); g.z = 0.74; rate = 11;
      } else { g.x = 0.42 * sg; g.y = 0.22; g.z = 0.74; rate = 11; }
    } else if (licking) {
      const hw = r.head.getWorldPosition(_headW(r));
      g.x = hw.x + 0.14 * sg;
      g.y = hw.y - 0.42 - 0.05 * Math.sin(now / 140);
      g.z = hw.z + 0.74;
      rate = 12;
    } else if (A.pounce > 0.02) {
      const deskSide = r.DESK_DIR > 0 ? 'R' : 'L';
      const pin = CAT_TAIL_POUNCE_PAW_LOCAL.pin;
      const sup = CAT_TAIL_POUNCE_PAW_LOCAL.support;
      if (side === deskSide && A.pinPress > 0.02) { g.x = pin.x * r.DESK_DIR; g.y = pin.y + A.hopArc; g.z = pin.z; bodyToScene(r, g); rate = 16; }
      else { g.x = sg * Math.abs(sup.x); g.y = sup.y; g.z = sup.z; bodyToScene(r, g); rate = 11; }
    } else if (A.wrap > 0.02) {
      const p = CAT_TAIL_WRAP_PAWS_LOCAL[side];
      g.x = p.x; g.y = p.y; g.z = p.z; bodyToScene(r, g);
      rate = 11;
    } else if (gamepadFree && r.stepPeripheralPaw) {
      const mouseSide = r.DESK_DIR > 0 ? 'R' : 'L';
      const target = smPaw && smPaw.target ? r.resolvePawTarget(smPaw.target, side) : null;
      // Worked out only here: a number stored in a record on one path is boxed where it is made, on every path.
      // The default comes first: `Infinity` read on a path never taken stays a call, whose result merged with
      // the difference boxed it every frame.
      let since = Infinity;
      if (smPaw) since = now - smPaw.tapAt;
      // One argument record per paw, refilled every frame.
      const all = r._peripheralPawOpts || (r._peripheralPawOpts = {});
      // Every field made at once, numbers as doubles: a field that changes kind later boxes what is stored in it.
      const o = all[side] || (all[side] = {
        vp: { pos: null, from: null }, p: { gliding: false, held: false }, timing: Q, tgtXZ: null, tgtY: 0.5, since: 0.5, flags: null,
        gearMotion: null, gpb: 0.5, tbb: 0.5, slb: 0.5, isBreak: false, asleep: false, mousePaw: 'R', mouseOn: false, mouseDown: false,
        hover: false, fwd: 0.5, now: 0.5, dt: 0.5, reduceMotion: false,
      });
      o.vp.pos = pos;
      o.vp.from = vp.strikeFrom;
      o.p.gliding = smPaw && smPaw.gliding;
      o.p.held = smPaw && smPaw.mode === 'key' && !smPaw.landed ? false : smPaw && smPaw.held;
      o.tgtXZ = target;
      o.tgtY = r.KEY_TOP + 0.06;
      o.since = since;
      o.flags = f;
      o.gearMotion = F.gear;
      o.gpb = A.gpBlend;
      o.tbb = A.tbBlend;
      o.slb = F.sp;
      o.isBreak = f.isBreak;
      o.asleep = f.asleep;
      o.mousePaw = mouseSide;
      o.mouseOn = f.mouseOn && side === mouseSide;
      o.mouseDown = sm.mouseButtonsDown && sm.mouseButtonsDown.size > 0;
      o.hover = f.hover;
      o.fwd = F.fwd;
      o.now = now;
      o.dt = F.dt;
      o.reduceMotion = rm;
      done = r.stepPeripheralPaw(side, o);
      if (target && since < Q.STRIKE_MS + Q.DWELL_MS) r._lastPawKeyZ = target.z;
      if (smPaw && smPaw.strikeSeq !== vp.strikeSeq) {
        vp.strikeSeq = smPaw.strikeSeq;
        vp.strikeFrom.copy(pos);
      }
      if (!done) {
        if (f.hover) {
          g.x = r.UP[side].x;
          g.y = r.UP[side].y + 0.004 * Math.sin(now / 240 + (side === 'R' ? 1.8 : 0));
          g.z = r.UP[side].z + 0.6 * F.fwd;
          rate = 20;
        } else {
          g.x = r.REST[side].x; g.y = r.REST[side].y; g.z = r.REST[side].z; bodyToScene(r, g);
          rate = 9;
        }
      }
    } else {
      g.x = r.REST[side].x; g.y = r.REST[side].y; g.z = r.REST[side].z; bodyToScene(r, g);
    }
    if (!done) {
      const kk = actor && (actor.inBoxTuck || 0) >= 0.95 ? 1 : k(rate, F.dt);
      pos.x += (g.x - pos.x) * kk;
      pos.y += (g.y - pos.y) * kk;
      pos.z += (g.z - pos.z) * kk;
    }
    pushPawOutsideYarn(r.yarn, pos);
    reachSum += (pos.x - r.REST[side].x) * 0.5;
    shapeForelimb(r, F, vp, licking, recycleHolds);
  }
  r._pawReach = reachSum;
}

const _hw = { v: null };
function _headW(r) {
  if (!_hw.v) _hw.v = new r.THREE.Vector3();
  return _hw.v;
}

function shapeForelimb(r, F, vp, licking, recycleHolds) {
  const A = r.A;
  const side = vp.side;
  const sg = vp.sign;
  const sh = r._shoulderW || (r._shoulderW = new r.THREE.Vector3());
  const S = r.SHOULDER[side];
  const sy = (S.y + (r._shoulderOffset || 0)) * (1 - 0.35 * F.fwd * F.fwd) + 0.02 * F.breath + 0.06 * F.bounce;
  // Vectors written by field here: set() and setScalar() are not inlined everywhere, and the numbers passed
  // to them would be boxed.
  sh.x = S.x + F.sx * S.y;
  sh.y = sy;
  sh.z = S.z + F.fwd * S.y;
  if (F.sp > 0.001) sh.lerp(_tmpV(r).set(0.24 + 0.1 * sg, 0.36, 0.12), F.sp);
  r.cat.localToWorld(sh);
  const armVis = 1 - smooth(0.32, 0.78, F.sp);
  const dock = F.dock && A.dockBlend > 0.02 ? A.dockBlend : 0;
  const showArm = armVis > 0.02 && dock <= 0.32;
  vp.core.visible = showArm;
  vp.rim.visible = showArm;
  vp.root.visible = showArm;
  vp.foot.visible = armVis > 0.02 || dock > 0.02;
  const footScale = vp.foot.scale;
  footScale.x = 0.92 * armVis;
  footScale.y = footScale.x;
  footScale.z = footScale.x;
  const foot = vp.foot.position;
  const curve = r._limbCurves[side];
  curve.v0.copy(sh);
  const v2 = curve.v2;
  v2.x = foot.x;
  v2.y = foot.y + 0.046;
  v2.z = foot.z - 0.092 * (1 - F.d);
  const drop = clamp(sh.y - foot.y, 0, 1.25);
  const reach = clamp(foot.z - sh.z, 0, 1);
  const v1 = curve.v1;
  v1.x = (sh.x + foot.x) / 2 + sg * (0.1 * (1 - drop / 1.25) + 0.04 * reach);
  v1.y = (sh.y + foot.y) / 2 - 0.1;
  v1.z = (sh.z + foot.z) / 2 + 0.08 + 0.45 * (1 - drop / 1.25) + 0.1 * reach;
  if (licking) curve.v1.add(_tmpV(r).set(0.4 * sg * 0.3, -0.06, 0.46 * 0.3));
  else if (recycleHolds) curve.v1.add(_tmpV(r).set(0.26 * sg * 0.3, 0, 0.34 * 0.3));
  const thick = r._forelegOpts || DEFAULT_FORELEG_OPTS;
  const furMul = r._furActive ? (r._coatMode === 'cards' ? 0.66 : 0.78) : 1;
  const taper = clamp(1 - 0.35 * reach, 0.55, 1) * furMul;
  if (showArm) {
    const seg = vp.core._sausageCfg.seg;
    TAPER[0] = taper;
    const radii = forelegRadii(r, seg, thick);
    shapeSausage(vp.core, curve, radii.core, null, r._sausageScratch);
    const rimSeg = vp.rim._sausageCfg.seg;
    shapeSausage(vp.rim, curve, rimSeg === seg ? radii.rim : forelegRadii(r, rimSeg, thick).rim, null, r._sausageScratch);
    vp.root.position.copy(sh);
  }
  const bloomAmt = F.stretch ? (side === 'L' ? F.stretch.bloomL : F.stretch.bloomR) : 0;
  vp.bloom.group.visible = bloomAmt > 0.02;
  vp.pad.visible = bloomAmt <= 0.22;
  if (vp.bloom.group.visible) {
    if (!r._bloomPads) r._bloomPads = computeCatPawBloomPads(0);
    const bp = computeCatPawBloomPads(bloomAmt, r._bloomPads);
    vp.bloom.toes.forEach((t, i) => {
      const a = bp.toes[i].angle;
      t.position.set(Math.sin(a) * bp.toes[i].reach, -0.085, Math.cos(a) * bp.toes[i].reach);
    });
    vp.bloom.palm.forEach((p) => p.scale.setScalar(0.05 + 0.03 * bp.palm));
  }
  // Dock grip paws
  const dp = vp.dockPaw;
  if (dock > 0.14 && r._dockAnchors) {
    dp.group.visible = true;
    vp.paw.visible = false;
    vp.footRim.visible = false;
    vp.pad.visible = false;
    const a = side === 'L' ? r._dockAnchors.pawLPos : r._dockAnchors.pawRPos;
    foot.x = mix(foot.x, a.x, dock);
    foot.y = mix(foot.y, a.y, dock);
    foot.z = mix(foot.z, a.z, dock);
    const q = r._pawQ || (r._pawQ = new r.THREE.Quaternion());
    writeEdgeGripPawQuaternion(r.THREE, q, r._dockBasis, F.dock.rollRad, side === 'L' ? r._dockAnchors.pawRollL : r._dockAnchors.pawRollR);
    vp.foot.quaternion.slerp(q, dock);
    const pulse = side === 'L' ? F.dock.pawGripPulseL : F.dock.pawGripPulseR;
    vp.foot.scale.setScalar(mix(0.92 * armVis, 1.06 + 0.06 * pulse, dock));
    stepEdgeDockPawMotion(r, r.dockPaws, side, F.dock, pulse);
  } else if (dp.group.visible || dp._moved) {
    resetEdgeDockPawMotion(r, r.dockPaws, side, [vp.paw, vp.footRim, vp.pad]);
    vp.foot.quaternion.identity();
  }
}

const _tv = { v: null };
function _tmpV(r) {
  if (!_tv.v) _tv.v = new r.THREE.Vector3();
  return _tv.v;
}

// --- Phase 14: the shop accessories (species/cat/catAccessories.js) ---

// --- Phase 15 ---
function stepCatMouthTongueOrbitPhase(r, F) {
  const A = r.A;
  const f = F.flags;
  const now = F.now;
  const y = F.yawn;
  const mouth = r.yawnMouth;
  const level = F.yawnLevel || 0;
  const lick = r.sm.act === 'lick';
  const rc = F.recycle && F.recycle.active ? F.recycle : null;
  // The recycle pose opens the mouth too, to at least its own size.
  const rcOpen = rc ? 0.92 * rc.mouthOpen : 0;
  const allowed = !f.asleep && A.dizzyBlend < 0.18 && F.d < 0.2 && !lick;
  const yawning = !!y && level > 0.01 && Math.max(y.mouthX, y.mouthY) > 0.02;
  const show = allowed && (yawning || rcOpen > 0.04);
  mouth.group.visible = show;
  if (show) {
    let sx = 0;
    let sy = 0;
    let curl = 0;
    if (yawning) {
      const q = 0.024 * Math.sin(now * 0.095) * smooth(0.55, 0.95, y.open);
      sx = y.mouthX * (1 - 0.4 * q);
      sy = y.mouthY * (1 + q);
      curl = y.tongueCurl;
    }
    if (rcOpen > 0.04) {
      const beat = 0.94 + 0.06 * Math.sin(now * 0.016);
      sx = Math.max(sx, (0.55 + 0.45 * rcOpen) * beat);
      sy = Math.max(sy, (0.5 + 0.5 * rcOpen) * beat);
    }
    const ms = mouth.group.scale;
    ms.x = sx;
    ms.y = sy;
    ms.z = 1;
    mouth.tongue.position.y = -0.15 + 0.012 * curl + 0.008 * curl * Math.sin(now * 0.022);
    mouth.tongue.scale.set(1 + 0.04 * curl, 1 + 0.08 * curl, 1);
  }
  const out = rc ? rc.tongueOut : 0;
  r.tongue.visible = lick || out > 0.22;
  if (lick) {
    const s = r.sm.lickSide === 'L' ? -1 : 1;
    r.tongue.position.set(0.02 * s, -0.38 - 0.05 * Math.sin(now / 140), 0.62);
    r.tongue.scale.set(0.06, 0.085 + 0.03 * Math.sin(now / 140), 0.04);
  } else if (out > 0.22) {
    r.tongue.position.set(0, -0.36 - 0.05 * out, 0.64);
    r.tongue.scale.set(0.075, 0.095 + 0.04 * out, 0.05);
  }
  const orbit = r._studioOrbit;
  if (orbit && orbit.enabled) {
    const d = 10.8 / clamp(orbit.zoom, 0.65, 1.85);
    const ph = clamp(orbit.pitch, -0.35, 1.15);
    r.camera.position.set(Math.sin(orbit.yaw) * Math.cos(ph) * d, orbit.targetY + Math.sin(ph) * d, orbit.targetZ + Math.cos(orbit.yaw) * Math.cos(ph) * d);
    r.camera.lookAt(0, orbit.targetY, orbit.targetZ);
  }
}

// --- Phase 16 ---
function updateCatStageOverlaysPhase(r, F) {
  if (r.updateStageOverlays) {
    r.updateStageOverlays(F);
    return;
  }
  updatePetChipsFrame(r, F.now, F.w, F.h, { getMousePos: () => (r.mouseGroup ? r.mouseGroup.position : null), keyTopY: r.KEY_TOP + 0.52 });
}

// The yawn curves and the frame-wide values the phases share.
function prepareCatFrame(r, F) {
  const f = F.flags;
  YAWN_AT[0] = f.yawn ? f.yawnProg : 0;
  F.yawn = computeCatYawnCurves(YAWN_AT, r._yawnCurves);
  F.yawnLevel = f.yawn ? Math.sin(Math.PI * f.yawnProg) : 0;
}

function hasCatExtraLiveMotion(r, f) {
  const A = r.A;
  const sm = r.sm;
  return !!(sm.switchAnimating || f.tabletBusy || (r.peripheralSwitch && r.peripheralSwitch.isAnimating && r.peripheralSwitch.isAnimating())
    || (r.yarn && r.yarn.visible) || r.isDragging || sm.act || sm.tailAct || A.bellyBlend > 0.002 || (A.sleepProg > 0.002 && A.sleepProg < 0.998)
    || A.stretchBlend > 0.002 || A.tailActBlend > 0.002 || A.dizzyBlend > 0.002 || f.dizzyShake || f.snowShake || A.angryBlend > 0.01
    || f.keyboardFlipping || f.pokeWarn || f.pokePlay || f.soothing || A.mouseFocusBlend > 0.01 || A.tailFluffBlend > 0.01
    || (sm.keyboardShock || 0) > 0.01 || f.postBurstSigh || f.tailPoked || f.enterNod || f.offWork || f.musicGrooving || f.daydreamActive || f.daydreamFading
    || f.daydreamPopActive || (r.shatterCtrl && r.shatterCtrl.active) || (f.recycle && f.recycle.active)
    || (r._frame && r._frame.recycle && r._frame.recycle.active));
}

export {
  createCatAnimationState, prepareCatFrame, stepCatMoodAndDragPhase, buildCatStretchRigStep, stepCatPeripheralsUpdate,
  stepCatDeskAndMatPhase, stepCatBodySpringAndScalePhase, stepCatAccessoryRestPhase, stepCatFurAndWholeBodyPhase,
  stepCatUpperShearAndTailLag, stepCatTailPhase, stepCatHeadAndGazePhase, stepCatNeckGuardAndEarsPhase, stepCatEyesPhase,
  stepCatForelimbsPhase, stepCatAccessoriesPhase, stepCatNeckItemPose, stepCatMouthTongueOrbitPhase, updateCatStageOverlaysPhase,
  hasCatExtraLiveMotion, poseTail, pointerClientOf,
};
