// The spider's per-frame animation: moods, desk and typing strikes, body placement (desk, web, sleep thread, drag
// line, wall cling), the eight legs, eyes and blink wave, the bowler hat's spring, silk, the tiny desk spider and
// the corner web's canvas.
import { getPetDragProfile } from '../../petDragPhysics.js?v=1';
import { stepSpeciesCurves, actProgress, stepSpeciesDeskEvents, stepSpeciesDockController, gatherCodes, gatheredCodes } from '../deskSpeciesParts.js?v=1';
import { computeDockCameraBasis, computeSpiderWallClingPose } from '../../edgeDockMath.js?v=1';
import { fillSharedAccessoryMotionCtx } from '../sharedRenderHelpers.js?v=1';
import { getPetKeyObj } from '../../petInputAndChips.js?v=1';
import { pointerClientOf } from '../cat/catAnimatePhases.js?v=1';
import { stepDeskKeyboardRest } from '../deskGearFrame.js?v=1';
import { resolveGamepadPawPose } from '../../deskGamepad3D.js?v=1';
import { retraceTube } from '../../petLimbGeometry3D.js?v=1';
import { NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP } from '../../petTimingTables.js?v=1';
import { random } from '../../random.js?v=1';
import {
  updateSpiderStrikeSideState, computeSpiderTypingPosture, computeSpiderSpinLegLocalTarget, stepTrieyeBlinkWave,
} from '../../spiderPostureMath.js?v=1';
import {
  chooseSpiderTypingLeg, startSpiderStrike, computeSpiderStrikeTip, isSpiderLegPressing, computeSpiderKnee,
  computeSpiderLegGoal, spiderKeyPointAt, computeSpiderLegDecorPlacement, SPIDER_LEG_TIMING,
} from './spiderLegs.js?v=1';
import {
  computeSpiderWebGeometry, stepSpiderWebState, computeSpiderWebPoint, drawSpiderWeb,
} from './spiderWeb.js?v=1';
import { placeSpiderSegment } from './spiderModel3D.js?v=1';

const SPIDER_DRAG = getPetDragProfile('spider');
const KEY_FALLBACKS = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });
const PI = Math.PI;
const SIDES = Object.freeze(['L', 'R']);
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const mix = (a, b, t) => a + (b - a) * t;
const k = (rate, dt) => 1 - Math.exp(-rate * dt);
const ease = (v, target, kk) => v + (target - v) * kk;
const jump = (v, t, up, down, dt) => ease(v, t, k(t > v ? up : down, dt));
const inOut = (x) => (x < 0.5 ? 2 * x * x : 1 - ((-2 * x + 2) ** 2) / 2);

function createSpiderAnimState(THREE) {
  return {
    sleepProg: 0, sleepBlend: 0, breakBlend: 0, dizzyBlend: 0, angryBlend: 0, happyBlend: 0, shieldBlend: 0, peekBlend: 0,
    dockBlend: 0, gpBlend: 0, tbBlend: 0, deskPresence: 1, petSpring: 0, petSpringVel: 0, wasPetting: false, squash: 0,
    wasAsleep: false, P: new THREE.Vector3(0.32, 1.18, 0.06), scale: 1.22, turn: 0, nod: 0, roll: 0, spinYaw: 0,
    gazeX: 0, gazeY: 0, hatY: 0, hatVel: 0, heldLegs: new Map(), seenDown: new Set(), lastStruck: null, strikeSide: null,
    posture: { wantShift: 0, lookTurn: 0 }, postureIn: null, blinkWave: null, wasShattered: false, miniHopAt: -1e9,
    webPoint: { x: 0, y: 0 }, webDrawn: false, dockPose: null, fidget: 0,
  };
}

// --- Moods ---

function stepSpiderMood(r, F) {
  const A = r.A;
  const f = F.flags;
  const dt = F.dt;
  const rm = r.reduceMotion;
  stepSpeciesCurves(r, F, 'spider', SPIDER_DRAG);
  const asleepTarget = f.asleep && !f.dragging;
  A.sleepProg = clamp01(A.sleepProg + (asleepTarget ? dt / 0.64 : -dt / 0.66));
  A.sleepBlend = smooth(0, 1, A.sleepProg);
  if (!f.asleep && A.wasAsleep && !rm) A.petSpringVel = Math.min(A.petSpringVel, -2.6);
  A.wasAsleep = f.asleep;
  A.breakBlend = jump(A.breakBlend, f.isBreak ? 1 : 0, 7.5, 7.5, dt);
  A.dizzyBlend = jump(A.dizzyBlend, f.dizzy ? 1 : 0, 13, 9, dt);
  if (!f.dizzy && A.dizzyBlend < 0.002) A.dizzyBlend = 0;
  A.angryBlend = jump(A.angryBlend, f.angry ? 1 : 0, 10, 6, dt);
  if (r._switchActor && r._switchActor.expression === 'angry') A.angryBlend = Math.max(A.angryBlend, 0.92);
  A.shieldBlend = jump(A.shieldBlend, f.passwordShield ? 1 : 0, 12, 12, dt);
  A.peekBlend = jump(A.peekBlend, f.passwordPeek ? 1 : 0, 10, 10, dt);
  const sm = r.sm;
  const p = actProgress(sm, F.now);
  const shy = sm.act === 'spider_shy_peek' && p >= 0.52;
  const happy = f.happy || f.soothing || f.typingHappy || f.starCelebrate || shy || (F.ow && F.ow.happyEyes)
    || (r._switchActor && r._switchActor.expression === 'happy');
  A.happyBlend = jump(A.happyBlend, happy ? 1 : 0, 11, 9, dt);
  if (!rm) A.fidget += dt;
  F.actProg = p;
}

// --- Desk: chips, strikes, keys ---

function stepSpiderDesk(r, F) {
  const priv = stepSpeciesDeskEvents(r, F, { stackStepPx: 24, useKeyObjCode: true });
  stepDeskKeyboardRest(r, F);
  stepSpiderStrikes(r, F, priv);
  stepSpiderKeys(r, F, priv);
}

// New keys held by the machine get a typing leg; released keys free theirs.
function stepSpiderStrikes(r, F, priv) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const down = sm.down;
  const seen = A.seenDown;
  const legs = r.legs;
  const swiping = !!f.swiping;
  const awake = !f.asleep && !f.isBreak && A.dockBlend < 0.15 && F.d < 0.3;
  if (down) {
    const n = gatherCodes(down);
    for (let i = 0; i < n; i += 1) {
      const code = gatheredCodes[i];
      if (seen.has(code)) continue;
      seen.add(code);
      if (!awake || code.startsWith('Mouse') || code.startsWith('GP_') || code.startsWith('Gamepad:')) continue;
      const key = priv ? null : getPetKeyObj(r, code, KEY_FALLBACKS);
      let nx;
      let row;
      const at = r._strikeAt || (r._strikeAt = { x: 0, y: 0, z: 0 });
      if (key) {
        nx = clamp01(typeof key.nx === 'number' ? key.nx : 0.5);
        row = key.row || 0;
        at.x = key.mesh ? key.mesh.getWorldPosition(r._tmpV).x : key.x;
        at.z = key.z;
        at.y = r.KEY_TOP;
      } else {
        nx = priv ? 0.15 + 0.7 * random() : 0.2 + 0.6 * random();
        row = priv ? Math.floor(random() * 5) : 2;
        spiderKeyPointAt(r._legCtx, nx, row, at);
      }
      const leg = chooseSpiderTypingLeg(legs, nx, now, { swiping, lastStruck: A.lastStruck });
      if (!leg) continue;
      startSpiderStrike(leg, now, at.x, at.z, r.KEY_TOP, nx, row, swiping && A.lastStruck === leg);
      leg.held = true;
      leg.holdCount += 1;
      leg.pressKey = key;
      A.heldLegs.set(code, leg);
      A.lastStruck = leg;
      A.squash = Math.max(A.squash, swiping ? 0.42 : 0.85);
      updateSpiderStrikeSideState(A.strikeSide, nx, now);
    }
  }
  const n = gatherCodes(seen);
  for (let i = 0; i < n; i += 1) {
    const code = gatheredCodes[i];
    if (down && down.has(code)) continue;
    seen.delete(code);
    const leg = A.heldLegs.get(code);
    A.heldLegs.delete(code);
    if (!leg) continue;
    leg.holdCount = Math.max(0, leg.holdCount - 1);
    if (leg.holdCount === 0) {
      leg.held = false;
      leg.releasedAt = now;
    }
  }
}

// A pressed key (held, or struck by a leg within 187 ms) sinks 0.05 at 28/s and glows; nothing lights privately.
function stepSpiderKeys(r, F, priv) {
  const keys = r.uniqueKeys || [];
  const shattered = !!(F.shatter && F.shatter.shattered);
  const hit = r._hitColor;
  const dt = F.dt;
  const legs = r.legs;
  const now = F.now;
  for (let i = 0; i < keys.length; i += 1) keys[i].spiderPressed = false;
  if (!priv) {
    for (let i = 0; i < legs.length; i += 1) {
      const leg = legs[i];
      if (leg.pressKey && isSpiderLegPressing(leg, now)) leg.pressKey.spiderPressed = true;
    }
  }
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    const pressed = key.spiderPressed;
    key.down = pressed;
    key.glow = pressed ? key.glow + (1 - key.glow) * 0.65 : Math.max(0, key.glow - 12 * dt);
    if (!shattered && key.mesh) {
      const y0 = typeof key.y0 === 'number' ? key.y0 : 0.15;
      const goal = pressed ? y0 - 0.05 : y0;
      key.mesh.position.y += (goal - key.mesh.position.y) * k(28, dt);
      key.pos.y = key.mesh.position.y;
    }
    if (key.mat && key.base && hit) {
      const a = clamp01(key.glow);
      const c = key.mat.color;
      c.r = key.base.r + (hit.r - key.base.r) * a;
      c.g = key.base.g + (hit.g - key.base.g) * a;
      c.b = key.base.b + (hit.b - key.base.b) * a;
    }
  }
}

// --- Body placement ---

const _goal = { x: 0, y: 0, z: 0 };

function stepSpiderBody(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const dt = F.dt;
  const now = F.now;
  const rm = r.reduceMotion;
  const dir = r.DESK_DIR;
  const deskX = 0.32 * dir;
  // Pet spring and squash.
  const petting = !!sm.pet;
  r.petRubImpulse = (r.petRubImpulse || 0) * Math.exp(-6.5 * dt);
  if (A.wasPetting && !petting && !rm) A.petSpringVel += 6.8;
  A.wasPetting = petting;
  const target = petting ? -0.145 : 0;
  A.petSpringVel += ((target - A.petSpring) * 190 - A.petSpringVel * 13.5) * dt;
  A.petSpring = clamp(A.petSpring + A.petSpringVel * dt, -0.34, 0.28);
  A.squash *= Math.exp(-14 * dt);
  // Typing posture.
  const pin = A.postureIn;
  pin.typing = !!f.typing;
  pin.looking = !!f.looking;
  pin.asleep = !!f.asleep;
  pin.isBreak = !!f.isBreak;
  pin.mouseOn = !!f.mouseOn;
  pin.lastStruckNx = A.strikeSide.lastStruckNx;
  pin.lastStrikeAt = A.strikeSide.lastStrikeAt;
  pin.sameSideSince = A.strikeSide.sameSideSince;
  pin.now = now;
  const posture = computeSpiderTypingPosture(pin, A.posture);
  // Acts.
  const p = F.actProg;
  const N = p >= 0 ? Math.sin(PI * p) : 0;
  const act = p >= 0 && !f.asleep && !f.isBreak && !r.isDragging ? sm.act : null;
  F.act = act;
  let ax = 0;
  let ay = 0;
  let az = 0;
  let aroll = 0;
  let spin = 0;
  A.dangleSway = 0;
  if (act === 'spider_tickle') {
    const side = sm.actMeta && sm.actMeta.side === 'L' ? -1 : 1;
    ax = 0.05 * side * N * Math.sin(0.03 * now);
    aroll = 0.1 * side * N * Math.sin(0.025 * now);
  } else if (act === 'silk_dangle') {
    ay = -0.5 * N;
    az = 0.14 * N;
    ax = rm ? 0 : 0.28 * Math.sin(0.0052 * now) * N * 0.4;
    const boostAt = sm.actMeta && typeof sm.actMeta.swingBoostAt === 'number' ? sm.actMeta.swingBoostAt : -1e9;
    const e = now - boostAt;
    if (!rm && e >= 0 && e < 1200) ax += Math.exp(-e / 550) * Math.sin(0.011 * e) * 0.18;
    A.dangleSway = ax;
  } else if (act === 'spider_spin') {
    spin = rm ? 0 : 2 * PI * inOut(p);
    ay = 0.44 * N;
  } else if (act === 'spider_tiptoe_bob') {
    ay = 0.1 * Math.max(0, Math.sin(4 * PI * p));
  } else if (act === 'spider_shy_peek') {
    ay = p < 0.2 ? -0.12 * smooth(0, 0.2, p) : p < 0.52 ? -0.12 : -0.12 * (1 - smooth(0.52, 0.68, p));
  }
  A.spinYaw = spin;
  const bob = rm ? 0 : 0.016 * Math.sin(0.0021 * now);
  const petLean = petting ? 0.05 * (sm.petSide || 0) : 0;
  let rate = 12;
  let scale = 1.22;
  const g = _goal;
  let roll = aroll;
  if (F.d > 0.02) {
    const L = 1.54 + 0.45 * (r.dragStretch || 0);
    const sw = r.dragSwing || 0;
    const px = deskX + 0.65 * (r.dragOffsetX || 0);
    const py = 3.02 - 0.25 * (r.dragOffsetY || 0);
    F.dragPivot = F.dragPivot || { x: 0, y: 0, z: 0 };
    F.dragPivot.x = px;
    F.dragPivot.y = py;
    F.dragPivot.z = 0.44;
    g.x = mix(deskX, px + Math.sin(sw) * L, F.d);
    g.y = mix(1.18, py - Math.cos(sw) * L, F.d);
    g.z = mix(0.06, 0.44, F.d);
    roll = sw * F.d;
    scale = 1.22 * mix(1, 1.02, F.d);
    rate = 28;
  } else if (A.sleepBlend > 0.02) {
    const sx = deskX + (rm ? 0 : 0.11 * Math.sin(0.0018 * now));
    const sy = 1.78 + (rm ? 0 : 0.035 * Math.cos(0.0024 * now));
    g.x = mix(deskX, sx, A.sleepBlend);
    g.y = mix(1.18, sy, A.sleepBlend);
    g.z = mix(0.06, 0.38, A.sleepBlend);
    roll = PI * A.sleepBlend;
  } else if (A.breakBlend > 0.35 && A.webState.hasPoint) {
    webPointToWorld(r, A.webPoint.x, A.webPoint.y, 0.52, g);
    scale = 1.22 * 0.76;
    rate = A.webState.crawling ? 16 : 12;
    roll = A.webState.crawling ? 0.25 * Math.sin(A.webState.travelAngle) : A.webState.sway;
  } else {
    g.x = deskX + posture.wantShift + petLean + ax;
    g.y = 1.18 - 0.07 * A.squash + A.petSpring * 0.42 + ay + bob;
    g.z = 0.06 + az;
    if (A.angryBlend > 0.08 && !rm) g.x += 0.014 * Math.sin(0.065 * now) * A.angryBlend;
    if (F.shatter && F.shatter.stage && F.shatter.stage !== 'idle' && F.shatter.stage !== 'none' && f.keyboardFlipping) rate = 34;
  }
  // Dock: the wall cling pose takes over by the dock blend.
  const dock = F.dock;
  if (dock && dock.blend > 0.004 && A.dockPose) {
    const dp = A.dockPose;
    const b = dock.blend;
    g.x = mix(g.x, dp.bodyPos.x, b);
    g.y = mix(g.y, dp.bodyPos.y, b);
    g.z = mix(g.z, dp.bodyPos.z, b);
    roll = mix(roll, dp.rollRad, b);
    scale = mix(scale, 1.22 * 0.86, b);
    rate = 18;
  }
  const kk = F.firstFrame ? 1 : k(rate, dt);
  A.P.x += (g.x - A.P.x) * kk;
  A.P.y += (g.y - A.P.y) * kk;
  A.P.z += (g.z - A.P.z) * kk;
  A.roll = ease(A.roll, roll, kk);
  A.scale = ease(A.scale, scale, kk);
  const body = r.body;
  body.position.copy(A.P);
  const sq = A.squash;
  const sp = A.petSpring;
  const st = F.d * (r.dragStretch || 0);
  body.scale.set(A.scale * (1 + 0.085 * sq - 0.68 * sp), A.scale * (1 - 0.105 * sq + 0.82 * sp + 0.3 * st), A.scale * (1 + 0.06 * sq - 0.46 * sp));
  const mg = F.mg;
  const dd = F.dd;
  const sh = A.shieldBlend;
  const pk = A.peekBlend;
  let yaw = A.turn + spin + 0.24 * sh * (1 - 0.5 * pk);
  let pitch = 0.14 + A.nod + 0.12 * sh * (1 - 0.35 * pk);
  let rz = A.roll - 0.08 * sh * (1 - 0.45 * pk);
  const free = 1 - F.d;
  if (mg.groove > 0) {
    body.position.y += 1.1 * mg.bobY * free;
    pitch += 0.85 * mg.headPitch * free;
    rz += 1.15 * mg.swayZ * free;
  }
  if (F.ow && !rm) rz += F.ow.wave * (F.ow.phase === 'celebrate' ? 0.14 : 0.05);
  if (!rm && !f.asleep && A.dockBlend < 0.25 && !r._switchActor && dd.popActive) {
    if (dd.hopY > 0) body.position.y += dd.hopY;
    pitch += dd.headPitch;
    yaw += dd.headYaw + dd.bodySwivel;
    rz += dd.headRoll;
  }
  if (F.snow.active) {
    yaw += 1.1 * F.snow.yaw * free;
    rz += 1.15 * F.snow.roll * free;
  }
  if (F.gpLean) {
    pitch += 0.45 * F.gpLean.headPitch * A.gpBlend;
    yaw += 0.65 * F.gpLean.headYaw * A.gpBlend;
    rz += 0.75 * F.gpLean.headRoll * A.gpBlend;
  }
  if (F.d > 0.02) yaw += (r.dragSpin || 0) * F.d;
  if (dock && dock.blend > 0.004 && A.dockPose) {
    yaw = mix(yaw, A.dockPose.yawTowardDesktop, dock.blend);
    pitch = mix(pitch, A.dockPose.pitchOffset, dock.blend);
  }
  body.rotation.set(pitch, yaw, rz);
  r.floorShadow.visible = A.sleepBlend < 0.3 && F.d < 0.2 && A.dockBlend < 0.05 && A.breakBlend < 0.35;
  r.floorShadow.position.x = A.P.x;
}

// Where a stage pixel of the web lies on the world plane z = `z`.
function webPointToWorld(r, px, py, z, out) {
  const T = r.THREE;
  const v = r._webRay || (r._webRay = new T.Vector3());
  const w = r._frame.w || 420;
  const h = r._frame.h || 330;
  v.set((px / w) * 2 - 1, 1 - (py / h) * 2, 0.5).unproject(r.camera);
  const cam = r.camera.position;
  const dz = v.z - cam.z;
  const t = Math.abs(dz) > 1e-9 ? (z - cam.z) / dz : 0;
  out.x = cam.x + (v.x - cam.x) * t;
  out.y = cam.y + (v.y - cam.y) * t;
  out.z = z;
  return out;
}

// Turn and nod goals by priority; rates 7 and 6 per second (10 while petted).
function stepSpiderGaze(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const dir = r.DESK_DIR;
  let turn = 0;
  let nod = 0;
  let gx = 0;
  let gy = 0;
  if (f.asleep) {
    turn = 0;
  } else if (sm.pet) {
    turn = 0.22 * (sm.petSide || 0);
  } else if (F.act === 'mini_spider_hop') {
    turn = -0.4 * dir;
    nod = 0.18;
    gx = -0.6 * dir;
    gy = -0.5;
  } else if (f.isBreak && A.breakBlend > 0.35) {
    if (F.pointer && !A.webState.crawling) {
      turn = -0.3 * F.pointer.x;
      nod = -0.2 * F.pointer.y;
    }
  } else if (F.pointer) {
    turn = -0.4 * F.pointer.x;
    nod = -0.3 * F.pointer.y;
  } else if (f.mousing) {
    turn = -0.24 * dir;
  } else if (f.looking) {
    turn = -A.posture.lookTurn;
  }
  if (F.act === 'lookL') turn = 0.34 * Math.sin(PI * Math.max(0, F.actProg));
  if (F.act === 'lookR') turn = -0.34 * Math.sin(PI * Math.max(0, F.actProg));
  if (F.pointer) {
    gx = F.pointer.x;
    gy = F.pointer.y;
  } else if (f.daydreamActive) {
    gx = f.daydreamSide === 'left' ? -0.6 : 0.6;
    gy = 0.6;
  } else if (F.dd.popActive) {
    gx = F.dd.gazeX;
    gy = -F.dd.gazeY;
  }
  const petRate = sm.pet ? 10 : 7;
  A.turn = ease(A.turn, turn, k(petRate, F.dt));
  A.nod = ease(A.nod, nod, k(sm.pet ? 10 : 6, F.dt));
  A.gazeX = ease(A.gazeX, gx, k(10, F.dt));
  A.gazeY = ease(A.gazeY, gy, k(10, F.dt));
}

// --- Legs ---

const UP = { v: null };

function fillLegContext(r, F) {
  const A = r.A;
  const f = F.flags;
  const c = r._legCtx;
  const sm = r.sm;
  c.P.x = A.P.x;
  c.P.y = A.P.y;
  c.P.z = A.P.z;
  c.Z = 0.06 + (F.act === 'silk_dangle' ? 0.14 * Math.sin(PI * Math.max(0, F.actProg)) : 0);
  c.X = r.kbRig && r.kbRig.layout ? r.kbRig.layout.kbMainX : 0.32 * r.DESK_DIR;
  c.W = (15 * r.KB.unit + 0.22) / 2;
  c.rearZ = r.KB.z0;
  c.unit = r.KB.unit;
  c.keyTop = r.KEY_TOP;
  c.scale = A.scale / 1.22;
  c.now = F.now;
  c.reduceMotion = r.reduceMotion;
  c.actor = r._switchActor;
  c.sleepBlend = A.sleepBlend;
  c.breakBlend = A.breakBlend;
  c.crawling = A.webState.crawling;
  c.inspecting = A.webState.inspecting;
  c.act = F.act;
  c.actProg = Math.max(0, F.actProg);
  c.actSide = sm.actMeta && sm.actMeta.side ? (sm.actMeta.side === 'L' ? -1 : 1) : 0;
  c.spinYaw = A.spinYaw;
  c.offWork = F.ow;
  c.petting = !!sm.pet;
  c.snow = F.snow;
  c.retract = F.gear ? F.gear.pawRetract || 0 : 0;
  c.gamepadBlend = A.gpBlend;
  c.tabletBlend = A.tbBlend;
  c.tabletZ = r.deskTablet ? r.deskTablet.group.position.z : 1.2;
  c.dangleSway = A.dangleSway || 0;
  const shatter = F.shatter;
  c.angerStage = f.keyboardFlipping && shatter && shatter.stage && shatter.stage !== 'idle' && shatter.stage !== 'none' ? shatter.stage : null;
  if (c.angerStage) {
    const b = c.angerBoard;
    b.cx = shatter.cx;
    b.cz = shatter.cz;
    b.hw = shatter.kbHalfW;
    b.hd = shatter.kbHalfD;
    c.angerLiftProgress = shatter.liftProgress || 0;
    c.angerSlamProgress = shatter.slamProgress || 0;
    c.angerAfterImpact = shatter.afterImpact || 0;
    c.angerElapsed = shatter.elapsed || 0;
  }
  fillSpiderPadGoals(r, F, c);
  fillSpiderTabletGoals(r, F, c);
  const m = F.recycle;
  c.recycleLegs = m && m.active && m.spiderLegs && m.spiderLegs.active ? m.spiderLegs : null;
  return c;
}

// The pad's idle spot of the front leg that serves its left-hand controls: the d-pad (its stick is the second
// leg's).
const SPIDER_PAD_IDLE = Object.freeze({ leftIdleTarget: 'dpad' });

// The gamepad's leg goals while it shows: front legs where the pad's paw rule puts them, second legs on the
// sticks (the right leg on "lstick", the left on "rstick"); and its grips while it flips in anger.
function fillSpiderPadGoals(r, F, c) {
  const pad = r.deskGamepad;
  const f = F.flags;
  const shown = pad && r.A.gpBlend > 0.35;
  const flip = F.gpFlip;
  c.padAngerStage = shown && f.gamepadFlipping && flip && flip.stage && flip.stage !== 'none' ? flip.stage : null;
  if (c.padAngerStage) {
    const grip = r._padGrip || (r._padGrip = { L: new r.THREE.Vector3(), R: new r.THREE.Vector3() });
    pad.getGripWorld('L', grip.L);
    pad.getGripWorld('R', grip.R);
    c.padGrip = grip;
  }
  if (!shown) {
    c.gamepadGoal = null;
    return;
  }
  const V = r.THREE.Vector3;
  const g = r._padGoals || (r._padGoals = { L0: new V(), R0: new V(), L1: new V(), R1: new V() });
  resolveGamepadPawPose(pad, f.gamepad, 'L', F.now, g.L0, SPIDER_PAD_IDLE);
  resolveGamepadPawPose(pad, f.gamepad, 'R', F.now, g.R0, SPIDER_PAD_IDLE);
  pad.getPawTargetWorld('L', 'rstick', g.L1);
  pad.getPawTargetWorld('R', 'lstick', g.R1);
  c.gamepadGoal = g;
}

// The tablet's leg goals while it shows: the draw side's front leg holds the pen at its tip, the other front
// leg presses the shortcut keys while they are in use (else it rests with the others).
function fillSpiderTabletGoals(r, F, c) {
  const tab = r.deskTablet;
  if (!tab || r.A.tbBlend <= 0.35) {
    c.tabletGoal = null;
    return;
  }
  const f = F.flags;
  const V = r.THREE.Vector3;
  const pts = r._tabPoints || (r._tabPoints = { L: new V(), R: new V() });
  const goal = r._tabGoals || (r._tabGoals = { L: null, R: null });
  const draw = tab.getDrawSide();
  const other = tab.getShortcutSide();
  goal[draw] = tab.getSpiderTipWorld(pts[draw]);
  goal[other] = tab.isShortcutPawActive(f.tablet, F.now) ? tab.getShortcutPawTargetWorld(f.tablet, F.now, pts[other]) : null;
  c.tabletGoal = goal;
}

function stepSpiderLegs(r, F) {
  const A = r.A;
  const T = r.THREE;
  const legs = r.legs;
  const c = fillLegContext(r, F);
  const goal = r._legGoal || (r._legGoal = { x: 0, y: 0, z: 0, lift: 0, out: 0, rate: 0, frame: 'world' });
  const body = r.body;
  body.updateMatrixWorld(true);
  const shoulder = r._shoulderV || (r._shoulderV = new T.Vector3());
  const tipV = r._tipV || (r._tipV = new T.Vector3());
  const kneeV = r._kneeV || (r._kneeV = new T.Vector3());
  const local = r._legLocal || (r._legLocal = { x: 0, y: 0, z: 0 });
  const strike = r._strikeTip || (r._strikeTip = { x: 0, y: 0, z: 0 });
  const outward = r._outwardV || (r._outwardV = new T.Vector3());
  if (!UP.v) UP.v = new T.Vector3(0, 1, 0);
  const tmp = r._segTmp || (r._segTmp = new T.Vector3());
  const q = r._segQ || (r._segQ = new T.Quaternion());
  const dock = F.dock;
  const dockB = dock ? dock.blend : 0;
  const dp = A.dockPose;
  const dragB = F.d;
  const legScale = A.scale / 1.22;
  const bodyFrameKnee = dragB > 0.15 || F.act === 'spider_spin' || A.spinYaw > 0.05;
  const phys = F.phys;
  let boardReady = false;
  // Typing legs gripping the keyboard in anger jump to their goals from 100 ms into the lift to 120 ms after
  // the impact.
  const stage = c.angerStage;
  const gripJump = (stage === 'lift' || stage === 'slam' || stage === 'shattered') && c.angerElapsed >= 100
    && (stage !== 'shattered' || c.angerAfterImpact <= 120);
  for (let i = 0; i < legs.length; i += 1) {
    const leg = legs[i];
    computeSpiderLegGoal(c, leg, goal);
    if (goal.frame === 'spin') {
      computeSpiderSpinLegLocalTarget(leg.r, leg.slot, Math.max(0, F.actProg), F.now, r.reduceMotion, local);
      tipV.set(local.x, local.y, local.z);
      body.localToWorld(tipV);
      goal.x = tipV.x;
      goal.y = tipV.y;
      goal.z = tipV.z;
    } else if (goal.frame === 'board' && r.board) {
      if (!boardReady) {
        r.board.updateMatrixWorld(true);
        boardReady = true;
      }
      tipV.set(goal.x, goal.y, goal.z);
      r.board.localToWorld(tipV);
      goal.x = tipV.x;
      goal.y = tipV.y;
      goal.z = tipV.z;
    }
    let rate = goal.rate;
    // A typing leg mid-strike follows its strike.
    if (leg.role === 'type' && c.breakBlend <= 0.35 && c.sleepBlend <= 0.5 && !c.actor) {
      const s = computeSpiderStrikeTip(leg, F.now, goal, strike);
      if (s) {
        goal.x = s.x;
        goal.y = s.y;
        goal.z = s.z;
        rate = 0;
      }
    }
    // Drag: blend toward the dangle pose in the body's frame.
    if (dragB > 0.005) {
      const kk = leg.slot - 1;
      const flail = phys ? phys.flailEnergy || 0 : 0;
      if (leg.slot === 0) {
        local.x = leg.r * 0.055;
        local.y = 0.56 + 0.085 * Math.sin(0.006 * F.now + leg.r) + 0.06 * flail * Math.sin(0.03 * F.now + i);
        local.z = 0.02;
      } else {
        const swing = phys ? phys.limbSwing || 0 : 0;
        local.x = leg.r * (0.44 - 0.05 * kk) + 0.1 * swing;
        local.y = -0.4 - 0.05 * kk + 0.05 * flail * Math.sin(0.028 * F.now + 1.3 * i);
        local.z = 0.14 - 0.15 * kk;
      }
      tipV.set(local.x, local.y, local.z);
      body.localToWorld(tipV);
      goal.x = mix(goal.x, tipV.x, dragB);
      goal.y = mix(goal.y, tipV.y, dragB);
      goal.z = mix(goal.z, tipV.z, dragB);
    }
    if (dockB > 0.005 && dp) {
      const t = dp.legTargets[leg.side][leg.slot];
      goal.x = mix(goal.x, t.x, dockB);
      goal.y = mix(goal.y, t.y, dockB);
      goal.z = mix(goal.z, t.z, dockB);
      goal.lift = mix(goal.lift, 0.22, dockB);
      goal.out = mix(goal.out, 0.32, dockB);
    }
    // Track the goal.
    if (rate !== 0) {
      if (dockB > 0.3) rate = 24;
      else if (dragB > 0.3 || goal.frame === 'spin') rate = 46;
      else if ((stage === 'lift' || stage === 'slam') && leg.role === 'type') rate = 52;
      else if (leg.role === 'type') rate = c.sleepBlend > 0.5 || c.breakBlend > 0.35 ? 18 : 36;
      else rate = 18;
    }
    const jumpNow = leg.first || rate === 0 || (gripJump && leg.role === 'type');
    const kk = jumpNow ? 1 : k(rate, F.dt);
    leg.tip.x += (goal.x - leg.tip.x) * kk;
    leg.tip.y += (goal.y - leg.tip.y) * kk;
    leg.tip.z += (goal.z - leg.tip.z) * kk;
    leg.first = false;
    // Knee and meshes.
    shoulder.set(leg.shoulder.x, leg.shoulder.y, leg.shoulder.z);
    body.localToWorld(shoulder);
    if (bodyFrameKnee) {
      outward.set(leg.outward.x, 0, leg.outward.z).transformDirection(body.matrixWorld);
    } else outward.set(leg.outward.x, 0, leg.outward.z);
    computeSpiderKnee(shoulder, leg.tip, outward, goal.lift * legScale, goal.out * legScale, leg.knee);
    if (dockB > 0.005 && dp) {
      const kt = dp.kneeTargets[leg.side][leg.slot];
      leg.knee.x = mix(leg.knee.x, kt.x, dockB);
      leg.knee.y = mix(leg.knee.y, kt.y, dockB);
      leg.knee.z = mix(leg.knee.z, kt.z, dockB);
    }
    const m = r.legMeshes[i];
    kneeV.set(leg.knee.x, leg.knee.y, leg.knee.z);
    tipV.set(leg.tip.x, leg.tip.y, leg.tip.z);
    const thick = 0.034 * legScale;
    placeSpiderSegment(m.femur, shoulder, kneeV, thick, UP.v, tmp, q);
    placeSpiderSegment(m.tibia, kneeV, tipV, thick * 0.82, UP.v, tmp, q);
    m.knee.position.copy(kneeV);
    m.knee.scale.setScalar(thick * 1.25);
    m.foot.position.copy(tipV);
    m.foot.scale.setScalar(thick * 1.15);
    placeLegDecor(r, leg, i, legScale, body);
  }
}

const _decor = { pos: { x: 0, y: 0, z: 0 }, up: { x: 0, y: 0, z: 0 }, scale: { x: 1, y: 1, z: 1 }, euler: null, tipCap: null };

// A leg decoration's unit of this leg, placed right after the leg is solved.
function placeLegDecor(r, leg, i, legScale, body) {
  const group = r._legDecorGroup;
  if (!group || !group.visible || !group.userData || !Array.isArray(group.userData.legUnits)) return;
  const unit = group.userData.legUnits[i];
  if (!unit) return;
  const T = r.THREE;
  const kind = group.userData.legDecorKind || 'socks';
  const g = typeof group.userData.customScale === 'number' ? group.userData.customScale : 1;
  const d = computeSpiderLegDecorPlacement(kind, leg.knee, leg.tip, legScale, g, leg.r, leg.outward, _decor);
  const up = r._decorUp || (r._decorUp = new T.Vector3());
  const yAxis = r._decorY || (r._decorY = new T.Vector3(0, 1, 0));
  unit.position.set(d.pos.x, d.pos.y, d.pos.z);
  if (d.euler) unit.rotation.set(d.euler.x, d.euler.y, d.euler.z);
  else if (d.forward) {
    // Boots: y up the leg, z the leg's outward direction (in the body's frame) made square to it.
    const y = up.set(d.up.x, d.up.y, d.up.z).normalize();
    const z = (r._decorZ || (r._decorZ = new T.Vector3())).set(d.forward.x, d.forward.y, d.forward.z).transformDirection(body.matrixWorld);
    z.addScaledVector(y, -z.dot(y));
    if (z.lengthSq() < 1e-10) unit.quaternion.setFromUnitVectors(yAxis, y);
    else {
      z.normalize();
      const x = (r._decorX || (r._decorX = new T.Vector3())).crossVectors(y, z);
      const m = r._decorBasis || (r._decorBasis = new T.Matrix4());
      unit.quaternion.setFromRotationMatrix(m.makeBasis(x, y, z));
    }
  } else {
    up.set(d.up.x, d.up.y, d.up.z);
    unit.quaternion.setFromUnitVectors(yAxis, up);
  }
  unit.scale.set(d.scale.x, d.scale.y, d.scale.z);
  const cap = group.userData.legTipCaps && group.userData.legTipCaps[i];
  if (cap && d.tipCap) {
    cap.position.set(d.tipCap.x, d.tipCap.y, d.tipCap.z);
    cap.quaternion.copy(unit.quaternion);
    cap.scale.setScalar(d.tipCap.scale);
  }
}

// --- Eyes ---

function stepSpiderEyes(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const style = r._eyeStyle;
  const shades = r._activeFaceAccessory === 'cool_shades';
  const dizzy = A.dizzyBlend > 0.5;
  const recycle = F.recycle && F.recycle.active ? F.recycle : null;
  const sleeping = A.sleepBlend > 0.55;
  const happy = (A.happyBlend > 0.5 || (!!recycle && recycle.happyEyes > 0.5)) && !sleeping;
  const sad = !!recycle && recycle.sadEyes > 0.5;
  const shieldClosed = A.shieldBlend > 0.3;
  const peekOpen = A.peekBlend > 0.18;
  const angry = A.angryBlend;
  // Blink closure: the ordinary blink, the eye-blink act (two blinks) and the twin-tails wave.
  const p = F.actProg;
  let blink = now < (sm.blinkUntil || 0) ? 1 : 0;
  if (sm.act === 'spider_eye_blink' && p >= 0) {
    const b1 = p >= 0.1 && p <= 0.44 ? Math.sin(PI * (p - 0.1) / 0.34) : 0;
    const b2 = p >= 0.54 && p <= 0.88 ? Math.sin(PI * (p - 0.54) / 0.34) : 0;
    blink = Math.max(blink, b1, b2);
  }
  if (F.dock) blink = Math.max(blink, F.dock.blinkClose);
  const twin = r._activeHeadAccessory === 'spider_twintails';
  let closes = null;
  if (twin) {
    const w = r._waveOpts || (r._waveOpts = { trigger: false, actActive: false, actProg: 0, forceClosed: false, reduceMotion: false, studioStillMode: false });
    w.trigger = now < (sm.blinkUntil || 0);
    w.actActive = sm.act === 'spider_eye_blink' && p >= 0;
    w.actProg = Math.max(0, p);
    w.forceClosed = !!f.yawn;
    w.reduceMotion = r.reduceMotion;
    w.studioStillMode = !!r.config.studioStillMode;
    closes = stepTrieyeBlinkWave(A.blinkWave, now, w);
  }
  const wide = recycle ? 1 + 0.18 * clamp01(recycle.wideEyes || 0) : 1;
  const scaleMul = style === 'round_big' ? 1.32 : style === 'starry' ? 1.38 : 1;
  for (let si = 0; si < 2; si += 1) {
    const e = r.eyes[SIDES[si]];
    const right = e.side > 0;
    e.group.visible = !shades;
    if (shades) continue;
    const closure = twin ? (closes[right ? 3 : 1] >= 0.54 ? 1 : 0) : blink;
    let open = !sleeping && !happy && !sad && closure < 0.5;
    if (shieldClosed && !(right && peekOpen)) open = false;
    e.shape.visible = !dizzy;
    e.spiral.update(dizzy ? A.dizzyBlend : 0, r.reduceMotion ? 0 : (right ? -1 : 1) * A.fidget * 6);
    e.white.visible = open;
    e.pupil.visible = open;
    e.bar.visible = !open && !happy && !sleeping && !sad;
    e.happy.visible = happy && !shieldClosed;
    e.sleep.visible = (sleeping || sad) && !shieldClosed;
    e.lid.visible = open && style === 'sleepy_half' && angry < 0.15;
    e.sparks[0].visible = style === 'round_big';
    e.sparks[1].visible = style === 'round_big' || style === 'starry';
    e.star.visible = style === 'starry';
    // Pupil size and gaze inside the eye's ellipse.
    const prx = 0.46 * e.rx * scaleMul;
    const pry = 0.46 * e.ry * scaleMul;
    e.pupilDisc.scale.set(prx, pry, 1);
    const roomX = Math.max(0, e.rx - prx);
    const roomY = Math.max(0, e.ry - pry);
    let gx = (recycle ? clamp(recycle.gazeX || 0, -1, 1) : A.gazeX) * 0.92 * roomX;
    let gy = (recycle ? clamp(recycle.gazeY || 0, -1, 1) : A.gazeY) * 0.92 * roomY;
    const n = roomX > 0 && roomY > 0 ? (gx / roomX) ** 2 + (gy / roomY) ** 2 : 0;
    if (n > 0.92 * 0.92) {
      const s = 0.92 / Math.sqrt(n);
      gx *= s;
      gy *= s;
    }
    if (style === 'sleepy_half' && angry < 0.15) gy -= 0.16 * e.ry;
    e.pupil.position.set(gx, gy, 0.002);
    const c = open ? clamp01(closure) : 0;
    e.shape.rotation.z = (right ? 0.24 : -0.24) * angry;
    e.shape.scale.set(wide * (1 + 0.05 * angry) * (1 + 0.08 * c), wide * (1 - 0.26 * angry) * (1 - 0.88 * c), wide);
    const blush = (A.shieldBlend > 0.22 ? 0.22 * A.shieldBlend : 0) + (F.dd.blushBoost > 0.18 ? 0.5 * F.dd.blushBoost : 0) + (sm.pet ? 0.35 : 0);
    e.blush.visible = blush > 0.02;
    r.M.blush.opacity = clamp01(blush * 2);
  }
  r.dizzyHalo.update(A.dizzyBlend, now, f.dizzyDir, r.reduceMotion);
  if (r.accessoryMotionCtx) {
    if (twin) {
      const face = r._spiderFace || (r._spiderFace = { gazeX: 0, gazeY: 0, blinkCloses: null, happy: false, sad: false, shieldClosed: false, angryBlend: 0, dizzy: false, dizzySpin: 0, eyeStyle: 'auto', eyeScaleMul: 1, asleep: false });
      face.gazeX = A.gazeX;
      face.gazeY = A.gazeY;
      face.blinkCloses = closes;
      face.happy = happy;
      face.sad = !!sad;
      face.shieldClosed = shieldClosed;
      face.angryBlend = angry;
      face.dizzy = dizzy;
      face.dizzySpin = A.fidget * 6;
      face.eyeStyle = style;
      face.eyeScaleMul = scaleMul * wide;
      face.asleep = sleeping;
      r.accessoryMotionCtx.spiderFace = face;
    } else r.accessoryMotionCtx.spiderFace = null;
  }
}

// --- Hat spring, silk, tiny spider ---

function stepSpiderHat(r, F) {
  const A = r.A;
  const dt = F.dt;
  const shattered = !!(F.shatter && F.shatter.shattered);
  if (shattered && !A.wasShattered) A.hatVel = Math.max(A.hatVel, 2.8);
  A.wasShattered = shattered;
  const goal = 0.095 * A.squash - 0.18 * A.petSpring + 0.12 * (r.dragBounce || 0);
  A.hatVel += ((goal - A.hatY) * 185 - A.hatVel * 11.5) * dt;
  A.hatY = clamp(A.hatY + A.hatVel * dt, -0.07, 0.14);
  const spring = r.headItems.hatSpring;
  spring.position.y = Math.max(-0.02, A.hatY);
  spring.rotation.x = -0.45 * A.hatY;
  spring.rotation.z = -0.22 * (r.dragSwing || 0) - (r.sm.pet ? 0.08 * (r.sm.petSide || 0) : 0);
}

function stepSpiderSilk(r, F) {
  const A = r.A;
  const S = r.silk;
  const T = r.THREE;
  const tmp = r._segTmp;
  const q = r._segQ;
  const up = UP.v;
  const top = r._silkTop || (r._silkTop = new T.Vector3());
  const bodyTop = r._silkBody || (r._silkBody = new T.Vector3());
  const deskX = 0.32 * r.DESK_DIR;
  // Sleep thread.
  const sleepOn = A.sleepBlend > 0.02 && F.d < 0.1;
  S.sleep.visible = sleepOn;
  S.sleepRim.visible = sleepOn;
  if (sleepOn) {
    top.set(deskX, 2.75, 0.38);
    bodyTop.set(A.P.x, A.P.y - 0.3 * A.sleepBlend, A.P.z);
    placeSpiderSegment(S.sleep, top, bodyTop, 0.009, up, tmp, q);
    placeSpiderSegment(S.sleepRim, top, bodyTop, 0.014, up, tmp, q);
    S.sleep.material.opacity = 0.95 * A.sleepBlend;
  }
  // Drag thread: a bowed curve from the pivot to a knot at the body.
  const dragOn = F.d > 0.02 && F.dragPivot;
  S.drag.visible = !!dragOn;
  S.dragRim.visible = !!dragOn;
  S.knot.visible = !!dragOn;
  if (dragOn) {
    const pv = F.dragPivot;
    const sw = r.dragSwing || 0;
    bodyTop.set(A.P.x, A.P.y + 0.3, A.P.z);
    const pts = S.dragPts;
    for (let i = 0; i < pts.length; i += 1) {
      const t = i / (pts.length - 1);
      const bow = 4 * t * (1 - t) * 0.18 * sw;
      pts[i].set(mix(pv.x, bodyTop.x, t) - bow, mix(pv.y, bodyTop.y, t), mix(pv.z, bodyTop.z, t));
    }
    retraceTube(S.drag.geometry, S.dragCurve, 0.015, r._silkScratch);
    retraceTube(S.dragRim.geometry, S.dragCurve, 0.024, r._silkScratch);
    S.knot.position.copy(bodyTop);
  }
  // Dock threads.
  const dp = A.dockPose;
  const dockB = F.dock ? F.dock.blend : 0;
  for (let i = 0; i < 3; i += 1) {
    const m = S.dock[i];
    const on = dockB > 0.05 && dp && (dp.mode === 'wall' || i === 0);
    m.visible = !!on;
    if (!on) continue;
    const from = dp.mode === 'wall' ? dp.silkAnchors[i] : dp.dangleSilkTop;
    top.set(from.x, from.y, from.z);
    placeSpiderSegment(m, top, A.P, 0.008, up, tmp, q);
    m.material.opacity = 0.54 * dockB;
  }
}

function stepSpiderMini(r, F) {
  const A = r.A;
  const f = F.flags;
  const mini = r.mini;
  const now = F.now;
  const dt = F.dt;
  const dir = r.DESK_DIR;
  const numpad = !!r.config.showNumpad;
  const homeX = numpad ? (dir > 0 ? -2.14 : 1.94) : -1.76 * dir;
  const native = !r.deskMouse || !r.deskMouse.isUsingNativeSpider || r.deskMouse.isUsingNativeSpider();
  mini.group.visible = native;
  // It steps aside with the keyboard when the gamepad or the tablet comes.
  const kbm = F.gear ? F.gear.kbm : null;
  r.mouseGroup.visible = (kbm ? kbm.vis : 1) * A.deskPresence > 0.02;
  if (!mini.group.visible || !r.mouseGroup.visible) return;
  let tx = homeX;
  let tz = 1.34;
  const still = f.isBreak || r.config.showcaseMode || r.config.studioStillMode;
  // The pointer leads while it moved in the last 2.8 s; at rest the spider walks home.
  const pointer = !still && now - r.sm.lastMouse < 2800 ? pointerClientOf(r.sm, F) : null;
  if (pointer && F.rect && F.rect.width > 0) {
    const vw = globalThis.innerWidth > 0 ? innerWidth : 1280;
    const vh = globalThis.innerHeight > 0 ? innerHeight : 720;
    tx = homeX - (pointer.x / vw - 0.5) * 1.15;
    tz = 1.34 - (pointer.y / vh - 0.5) * 1.12;
  } else if (!still && f.demoMouseActive) {
    tx = homeX + Math.sin(now * 0.003) * 0.1 * 2.8;
  }
  const edge = (15 * r.KB.unit + 0.22) / 2 + (numpad ? 0.2 : 0);
  const kbX = r.kbRig && r.kbRig.layout ? r.kbRig.layout.kbMainX : 0.32 * dir;
  if (dir > 0) tx = clamp(tx, numpad ? -2.62 : -2.38, kbX - edge - 0.3);
  else tx = clamp(tx, kbX + edge + 0.3, numpad ? 2.48 : 2.38);
  tz = clamp(tz, 0.66, 1.94);
  const g = r.mouseGroup.position;
  const dx = (tx - g.x) * k(12, dt);
  const dz = (tz - g.z) * k(12, dt);
  g.x += dx;
  g.z += dz;
  const moved = Math.hypot(dx, dz);
  if (moved > 1e-4) mini.yaw = ease(mini.yaw, Math.atan2(dx, dz), k(14, dt));
  if (!r.reduceMotion) mini.walk += 28 * moved;
  mini.bodyGroup.rotation.y = mini.yaw;
  // Hop act: 0.24 up with a full spin, roll and squash.
  const hop = F.act === 'mini_spider_hop' ? Math.max(0, F.actProg) : -1;
  const hp = hop >= 0 ? Math.sin(PI * hop) : 0;
  const click = now - (r._mouseLandAt || -1e9);
  const dip = click >= 0 && click < 150 ? 0.075 * Math.sin((PI * click) / 150) : 0;
  mini.bodyGroup.position.y = 0.24 * hp - dip;
  if (hop >= 0 && !r.reduceMotion) {
    mini.bodyGroup.rotation.y = mini.yaw + 2 * PI * hop;
    mini.bodyGroup.rotation.z = 0.3 * hp;
  } else mini.bodyGroup.rotation.z = 0;
  mini.bodyGroup.scale.set(1 + 0.12 * hp, 1 - 0.1 * hp, 1 + 0.12 * hp);
  // Legs walk.
  const tmp = r._segTmp;
  const q = r._segQ;
  const a = r._miniA || (r._miniA = new r.THREE.Vector3());
  const b = r._miniB || (r._miniB = new r.THREE.Vector3());
  for (let i = 0; i < 8; i += 1) {
    const m = mini.legs[i];
    const s = m.userData.side;
    const kk = m.userData.slot;
    const ph = mini.walk + kk * 1.6 + (s > 0 ? PI : 0);
    const lift = r.reduceMotion ? 0 : 0.025 * Math.max(0, Math.sin(ph));
    a.set(0.06 * s, 0.09, 0.05 - 0.035 * kk);
    b.set(0.19 * s, 0.005 + lift, 0.1 - 0.07 * kk + (r.reduceMotion ? 0 : 0.02 * Math.cos(ph)));
    placeSpiderSegment(m, a, b, 0.011, UP.v, tmp, q);
  }
  // Pupils look at the pointer.
  for (let i = 0; i < 2; i += 1) {
    const e = mini.eyes[i];
    e.pupil.position.x = e.baseX + 0.01 * clamp(A.gazeX, -1, 1);
    e.pupil.position.y = 0.13 + 0.008 * clamp(A.gazeY, -1, 1);
  }
  // Click ripples.
  if (r._mouseLandAt && r._mouseLandAt !== mini.lastClick) {
    mini.lastClick = r._mouseLandAt;
    const slot = mini.ripples.reduce((best, rp) => (rp.at < best.at ? rp : best), mini.ripples[0]);
    slot.at = r._mouseLandAt;
  }
  for (let i = 0; i < mini.ripples.length; i += 1) {
    const rp = mini.ripples[i];
    const e = now - rp.at;
    rp.mesh.visible = e >= 0 && e < 520;
    if (!rp.mesh.visible) continue;
    const u = e / 520;
    rp.mesh.scale.setScalar(0.08 + 0.28 * u);
    rp.mesh.material.opacity = 0.4 * (1 - u);
  }
}

// --- Web and its canvas ---

function stepSpiderWebFrame(r, F) {
  const A = r.A;
  const f = F.flags;
  const s = A.webState;
  const geo = computeSpiderWebGeometry(F.w, F.h, A.webGeo);
  const so = r._webStepOpts || (r._webStepOpts = { dt: 0.016, inBreak: false, dockBlend: 0 });
  so.dt = F.dt;
  so.inBreak = !!f.isBreak && !f.asleep && !r._switchActor;
  so.dockBlend = A.dockBlend;
  stepSpiderWebState(s, so);
  if (s.webFade > 0.001 && geo.valid) {
    const po = r._webPointOpts || (r._webPointOpts = { dt: 0.016, reduceMotion: false });
    po.dt = F.dt;
    po.reduceMotion = r.reduceMotion;
    computeSpiderWebPoint(s, geo, F.now, po, A.webPoint);
  }
  drawSpiderCanvas(r, F, geo);
}

// The web canvas: the web and the mouse trail; cleared whenever drawing stops as well as before each drawing.
function drawSpiderCanvas(r, F, geo) {
  const canvas = r.webCanvas;
  const ctx = r._webCtx;
  if (!canvas || !ctx) return;
  const A = r.A;
  const dpr = Math.min(1.5, globalThis.devicePixelRatio || 1);
  const cw = Math.max(1, Math.round(F.w * dpr));
  const ch = Math.max(1, Math.round(F.h * dpr));
  const webOn = A.webState.webFade > 0.001 && geo.valid;
  const trail = r.mouseTrail;
  const f = F.flags;
  const mg = r.mouseGroup;
  const trailWanted = !!trail && r.config.showMouseTrail !== false && !r._switchActor && !f.asleep && !f.isBreak && A.dockBlend < 0.05
    && F.d < 0.05 && mg && mg.visible;
  if (trail) {
    const sa = r._trailSample || (r._trailSample = { x: 0.5, z: 0.5, y: 0.02, enabled: true, active: true, now: 0.5 });
    sa.x = mg ? mg.position.x : 0;
    sa.z = mg ? mg.position.z : 0;
    sa.enabled = r.config.showMouseTrail !== false;
    sa.active = trailWanted;
    sa.now = F.now;
    trail.sample(sa);
  }
  const trailActive = trailWanted && trail.hasActiveTrail && trail.hasActiveTrail(F.now);
  if (!webOn && !trailActive) {
    if (A.webDrawn) {
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      A.webDrawn = false;
    }
    return;
  }
  if (canvas.width !== cw || canvas.height !== ch) {
    canvas.width = cw;
    canvas.height = ch;
  } else ctx.clearRect(0, 0, cw, ch);
  let drawn = false;
  if (webOn) {
    const o = r._webDrawOpts || (r._webDrawOpts = { dpr: 1, reduceMotion: false });
    o.dpr = dpr;
    o.reduceMotion = r.reduceMotion;
    drawn = drawSpiderWeb(ctx, A.webState, geo, F.now, o) || drawn;
  }
  if (trailActive) {
    const da = r._trailDraw || (r._trailDraw = { camera: null, w: 0, h: 0, now: 0.5, projVec: null, mouseId: 'mouse_spider', customColor: 'default', fallbackAccent: null, enabled: true, active: true, manageCanvas: false });
    da.camera = r.camera;
    da.w = F.w;
    da.h = F.h;
    da.now = F.now;
    da.projVec = r._trailProj;
    da.mouseId = r.deskMouse ? r.deskMouse.activeId : 'mouse_spider';
    da.customColor = r.deskMouse ? r.deskMouse.activeColor : 'default';
    drawn = trail.draw(da) || drawn;
  }
  A.webDrawn = true;
}

// --- Dock ---

function stepSpiderDock(r, F) {
  const A = r.A;
  const pose = stepSpeciesDockController(r, F, 'spider');
  if (!pose) return;
  if (pose.blend > 0.004) {
    const basis = r._dockBasis = computeDockCameraBasis(r.camera, r.LOOK, 9.8, r._dockBasis);
    const sp = pose.spider;
    const o = r._clingOpts || (r._clingOpts = { hover: 0, breath: 0, fidget: 0, reduceMotion: false, snuggle: 0, scoot: 0, silkBob: 0, swayBoost: 0 });
    o.hover = pose.hoverBlend;
    o.breath = pose.breath;
    o.fidget = pose.clock;
    o.reduceMotion = r.reduceMotion;
    o.snuggle = sp.snuggle;
    o.scoot = sp.scoot;
    o.silkBob = sp.silkBob;
    o.swayBoost = sp.swayBoost;
    A.dockPose = computeSpiderWallClingPose(basis, pose.edge, o, A.dockPose || undefined);
  }
}

// --- Accessories and recycling ---

function stepSpiderAccessories(r, F) {
  const ctx = r.accessoryMotionCtx;
  if (!ctx) return;
  const o = r._accessoryOpts || (r._accessoryOpts = { dt: 0.016, db: 0, mg: null, sleepBlend: 0, idleActActive: 0 });
  o.dt = F.dt;
  o.db = F.d;
  o.mg = F.mg;
  o.sleepBlend = r.A.sleepBlend;
  o.idleActActive = r.sm.act ? 1 : 0;
  fillSharedAccessoryMotionCtx(r, ctx, o);
  ctx.bodyRoll = r.body.rotation.z;
  ctx.bodyPitch = r.body.rotation.x;
  ctx.bodyBounce = r.body.position.y - 1.18;
  r.shopAccessories?.update?.(F.now, r.reduceMotion, ctx);
}

function stepSpiderRecycle(r, F, m) {
  F.recycle = m;
  if (!m || !m.active) return;
  const b = r.body;
  b.position.y += m.bodyBounceY || 0;
  b.rotation.x += 0.75 * (m.headPitch || 0) + (m.bodyPitch || 0);
  b.rotation.y += 0.65 * (m.headYaw || 0) + (m.bodySpinY || 0);
  b.rotation.z += 0.75 * (m.headRoll || 0) + (m.bodyRoll || 0);
  const sq = m.bodySquash || 0;
  b.scale.x *= 1 + 0.42 * sq;
  b.scale.y *= 1 - 0.36 * sq;
  b.scale.z *= 1 + 0.32 * sq;
}

export {
  createSpiderAnimState, stepSpiderMood, stepSpiderDesk, stepSpiderBody, stepSpiderGaze, stepSpiderLegs, stepSpiderEyes,
  stepSpiderHat, stepSpiderSilk, stepSpiderMini, stepSpiderWebFrame, stepSpiderDock, stepSpiderAccessories, stepSpiderRecycle,
  webPointToWorld, SPIDER_LEG_TIMING,
};
