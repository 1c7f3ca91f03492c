// The sheep's per-frame animation: moods, desk and keys, body springs and acts, the fleece morph, the dream cloud,
// head, face and ears, dock, forelimbs and props. Each step reads the frame record F filled by the renderer.
import { QUILO_TIMING, NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP } from '../../petTimingTables.js?v=1';
import { getPetDragProfile } from '../../petDragPhysics.js?v=1';
import { stepSpeciesCurves, actProgress, stepSpeciesDeskEvents, stepSpeciesDockController, gatherCodes, gatheredCodes } from '../deskSpeciesParts.js?v=1';
import {
  computeDockCameraBasis, computePeekHeadAndPawAnchors, writeEdgeHeadQuaternion,
  writeEdgeGripPawQuaternion,
} from '../../edgeDockMath.js?v=1';
import { stepEdgeDockPawMotion, resetEdgeDockPawMotion, fillSharedAccessoryMotionCtx } from '../sharedRenderHelpers.js?v=1';
import { getPetKeyObj } from '../../petInputAndChips.js?v=1';
import { stepDeskMouseFollow, stepDeskKeyboardRest } from '../deskGearFrame.js?v=1';
import { shapeSausage } from '../../petLimbGeometry3D.js?v=1';
import { computeSheepSleepTransform, createSheepSleepTransform } from '../../sheepSleepPose.js?v=1';
import { SHEEP_TIMING } from '../../sheepConfig.js?v=1';
import { SHEEP_EYE_X } from './sheepModel3D.js?v=1';

const Q = QUILO_TIMING;
const SHEEP_DRAG = getPetDragProfile('sheep');
const KEY_FALLBACKS = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const mix = (a, b, t) => a + (b - a) * t;
const k = (rate, dt) => 1 - Math.exp(-rate * dt);
const ease = (v, target, kk) => v + (target - v) * kk;
const jump = (v, t, up, down, dt) => ease(v, t, k(t > v ? up : down, dt));
const PI = Math.PI;
const SIDES = Object.freeze(['L', 'R']);
const ACT_KEYS = Object.freeze(['stretch', 'puff', 'bounce', 'tiptoe', 'bodyRoll', 'headPitch', 'headYaw', 'headRoll', 'earFlap', 'tailWag', 'star', 'milk', 'hoofHi', 'nod']);

function createSheepAnimState() {
  return {
    sleepBlend: 0, breakBlend: 0, dizzyBlend: 0, angryBlend: 0, happyBlend: 0, shieldBlend: 0, peekBlend: 0, dockBlend: 0,
    deskPresence: 1, gpBlend: 0, tbBlend: 0, petSpring: 0, petSpringVel: 0, wasPetting: false, dragBounce: 0,
    tickleKind: 0, tickleStart: 0, tickleUntil: 0, woolPokes: [], mouseLean: 0, headYaw: 0, headPitch: 0, headRoll: 0,
    gazeX: 0, gazeY: 0, tailPhase: 0, tailAmp: 0.08, secClock: 0, dizzyPhi: 0, wasAsleep: false, lastStrikeAt: -1e9,
    lastKeySide: 1, morphKey: new Float64Array(6), morphDone: false, sleep: createSheepSleepTransform(), earBeat: 0,
  };
}

// --- Pure pieces ---

// The sideways shift of the body toward the mouse.
function computeSheepMouseLeanShift(lean, deskDir, numpadShown) {
  return -deskDir * lean * (numpadShown ? 0.3 : 0.12);
}

// The tickle wave of a giggle (kind 1, 1250 ms, 6.5 half-waves) or a cheer (kind 2, 1900 ms, 5.5): {wave, env, amp}.
function computeSheepTickle(kind, start, until, now, out = { wave: 0, env: 0, amp: 0 }) {
  out.wave = 0;
  out.env = 0;
  out.amp = 0;
  if (!kind || now >= until || until <= start) return out;
  const p = clamp01((now - start) / (until - start));
  const halfWaves = kind === 2 ? 5.5 : 6.5;
  out.env = smooth(0, 0.12, p) * (1 - smooth(0.82, 1, p));
  out.wave = Math.sin(PI * halfWaves * p) * out.env;
  out.amp = kind === 2 ? 0.16 : 0.045;
  return out;
}

// A leaper of the dream cloud: cycle c in 0..1 from its phase, position across (-0.68..0.68, mirrored), arc and fade.
function computeSheepLeaper(phase, timeS, deskDir, reduceMotion, out = { c: 0, x: 0, y: 0, fade: 0 }) {
  const c = reduceMotion ? phase : ((phase + 0.34 * timeS) % 1 + 1) % 1;
  out.c = c;
  out.x = (-0.68 + 1.36 * c) * deskDir;
  out.y = 0.56 * Math.sin(PI * c);
  out.fade = smooth(0, 0.16, c) * (1 - smooth(0.84, 1, c));
  return out;
}

// --- Moods ---

function stepSheepMood(r, F) {
  const A = r.A;
  const f = F.flags;
  const dt = F.dt;
  const rm = r.reduceMotion;
  stepSpeciesCurves(r, F, 'sheep', SHEEP_DRAG);
  A.sleepBlend = jump(A.sleepBlend, f.asleep && !f.dragging ? 1 : 0, 5.5, 5.5, dt);
  A.breakBlend = jump(A.breakBlend, f.isBreak ? 1 : 0, 7.5, 7.5, dt);
  A.dizzyBlend = jump(A.dizzyBlend, f.dizzy ? 1 : 0, 14, 9, dt);
  if (!f.dizzy && A.dizzyBlend < 0.002) A.dizzyBlend = 0;
  A.angryBlend = jump(A.angryBlend, f.angry ? 1 : 0, 10, 6, dt);
  if (r._switchActor && r._switchActor.expression === 'angry') A.angryBlend = Math.max(A.angryBlend, 0.92);
  A.shieldBlend = jump(A.shieldBlend, f.passwordShield ? 1 : 0, 12, 12, dt);
  A.peekBlend = jump(A.peekBlend, f.passwordPeek ? 1 : 0, 10, 10, dt);
  const tickling = A.tickleKind && F.now < A.tickleUntil;
  const actor = r._switchActor;
  const happy = f.happy || f.soothing || f.typingHappy || f.starCelebrate || tickling || (F.ow && F.ow.happyEyes)
    || (actor && actor.expression === 'happy');
  A.happyBlend = jump(A.happyBlend, happy ? 1 : 0, 11, 9, dt);
  if (f.asleep && !A.wasAsleep) A.sleepStartedAt = F.now;
  if (!f.asleep && A.wasAsleep && !rm) A.petSpringVel = Math.min(A.petSpringVel, -2.6);
  A.wasAsleep = f.asleep;
  if (!rm) A.secClock += dt;
  A.dizzyPhi += dt * 7.5 * (f.dizzyDir < 0 ? -1 : 1);
  const sleepT = computeSheepSleepTransform(A.sleepBlend, F.now / 1000, A.sleep);
  F.sleep = sleepT;
}

// --- Desk: landings, mouse, keyboard and keys ---

function stepSheepDesk(r, F) {
  const priv = stepSpeciesDeskEvents(r, F, { stackStepPx: 26, lightKeys: true, skipPrivacyCheck: true });
  stepDeskMouseFollow(r, F);
  stepDeskKeyboardRest(r, F);
  stepSheepKeys(r, F, priv || F.flags.passwordShield);
}

// Keys sink on a spring (depth 0.048 while held, stiffness 320, damping 24) and glow in the hit colour.
function stepSheepKeys(r, F, quiet) {
  const keys = r.uniqueKeys || [];
  const shattered = !!(F.shatter && F.shatter.shattered);
  const hit = r._hitColor;
  const dt = F.dt;
  for (let i = 0; i < keys.length; i += 1) keys[i].down = false;
  const n = quiet ? 0 : gatherCodes(r.sm.down);
  for (let i = 0; i < n; i += 1) {
    const key = getPetKeyObj(r, gatheredCodes[i], KEY_FALLBACKS);
    if (key) key.down = true;
  }
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    const held = key.down;
    if (key.glow) key.glow = Math.max(0, key.glow - 5.2 * dt);
    const target = held ? 0.048 : 0;
    key.vel += ((target - key.depth) * 320 - key.vel * 24) * dt;
    key.depth = clamp(key.depth + key.vel * dt, 0, 0.056);
    if (!shattered && key.mesh) {
      const y0 = typeof key.y0 === 'number' ? key.y0 : 0.145;
      key.mesh.position.y = y0 - key.depth;
      key.pos.y = key.mesh.position.y;
    }
    if (key.mat && key.base && hit) {
      const a = 0.72 * clamp01(key.glow || 0);
      const c = key.mat.color;
      c.r = key.base.r + (hit.r - key.base.r) * a;
      c.g = key.base.g + (hit.g - key.base.g) * a;
      c.b = key.base.b + (hit.b - key.base.b) * a;
    }
  }
}

// --- Body: springs, tickle, acts, the fleece morph ---

function stepSheepBody(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const dt = F.dt;
  const rm = r.reduceMotion;
  const now = F.now;
  // Pet spring.
  const petting = !!sm.pet;
  r.petRubImpulse = (r.petRubImpulse || 0) * Math.exp(-5.2 * dt);
  const target = petting ? -0.15 - Math.min(0.055, 0.055 * r.petRubImpulse) : 0;
  if (A.wasPetting && !petting && !rm) A.petSpringVel += 6.4;
  A.wasPetting = petting;
  A.petSpringVel += ((target - A.petSpring) * SHEEP_TIMING.PET_SPRING_K - A.petSpringVel * SHEEP_TIMING.PET_SPRING_C) * dt;
  A.petSpring = clamp(A.petSpring + A.petSpringVel * dt, -0.32, 0.26);
  // Drag bounce: the drag physics' landing spring.
  A.dragBounce = r.dragBounce || 0;
  // Tickle.
  const tk = computeSheepTickle(A.tickleKind, A.tickleStart, A.tickleUntil, now, r._tickle || (r._tickle = { wave: 0, env: 0, amp: 0 }));
  if (A.tickleKind && now >= A.tickleUntil) A.tickleKind = 0;
  F.tickle = tk;
  // Acts.
  const acts = r._acts || (r._acts = { stretch: 0, puff: 0, bounce: 0, tiptoe: 0, bodyRoll: 0, headPitch: 0, headYaw: 0, headRoll: 0, earFlap: 0, tailWag: 0, star: 0, milk: 0, hoofHi: 0, hoofSide: 1, nod: 0 });
  for (let i = 0; i < ACT_KEYS.length; i += 1) acts[ACT_KEYS[i]] = 0;
  acts.hoofSide = 1;
  const awake = !f.asleep && !f.isBreak && !f.dragging && !r._switchActor;
  const p = awake ? actProgress(sm, now) : -1;
  if (p >= 0) {
    const m = Math.sin(PI * p);
    const side = sm.actMeta && sm.actMeta.side === 'L' ? -1 : 1;
    switch (sm.act) {
      case 'hug_star': acts.star = smooth(0, 0.15, p) * (1 - smooth(0.85, 1, p)); acts.headRoll = 0.08 * Math.sin(4 * PI * p) * m; break;
      case 'sheep_star_cuddle': acts.star = smooth(0, 0.12, p) * (1 - smooth(0.88, 1, p)); acts.bodyRoll = 0.07 * Math.sin(6 * PI * p) * m; break;
      case 'sip_milk': acts.milk = smooth(0, 0.15, p) * (1 - smooth(0.85, 1, p)); acts.headPitch = -0.12 * m; break;
      case 'puff_fluff': acts.puff = 0.07 * Math.abs(Math.sin(6 * PI * p)) * m; acts.bodyRoll = 0.05 * Math.sin(8 * PI * p) * m; break;
      case 'ear_flap': acts.earFlap = 0.34 * Math.sin(10 * PI * p) * m; break;
      case 'count_cloud': acts.headPitch = -0.24 * m; acts.headYaw = 0.18 * m * r.DESK_DIR; break;
      case 'stretch': acts.stretch = 0.11 * m; acts.headPitch = -0.22 * m; break;
      case 'sheep_hoof_tippy': acts.tiptoe = 0.06 * Math.abs(Math.sin(4 * PI * p)) * m; break;
      case 'sheep_cozy_nod': acts.nod = 0.16 * Math.max(0, Math.sin(4 * PI * p)) * m; break;
      case 'sheep_tail_flutter': acts.tailWag = 0.38 * Math.sin(20 * PI * p) * m; break;
      case 'sheep_ear_flutter': acts.earFlap = 0.32 * Math.sin(10 * PI * p) * m; break;
      case 'sheep_hoof_hi': acts.hoofHi = m; acts.hoofSide = side; acts.headRoll = -0.12 * side * m; break;
      case 'sheep_fluff_bounce': acts.bounce = 0.068 * Math.abs(Math.sin(4 * PI * p)) * m; break;
      case 'ear': { const e = clamp01((now - sm.actStartAt) / 420); acts.earFlap = 0.24 * Math.sin(PI * e); break; }
      case 'lookL': acts.headYaw = 0.34 * m; break;
      case 'lookR': acts.headYaw = -0.34 * m; break;
      default: break;
    }
  }
  F.acts = acts;
  // Whole body.
  const S = F.sleep;
  const spring = A.petSpring;
  const heightScale = clamp(1 + 0.34 * spring + 0.5 * A.dragBounce + acts.bounce + 0.6 * tk.amp * Math.abs(tk.wave) + 0.5 * (r.dragStretch || 0) * F.d, 0.8, 1.2);
  const widthScale = 1 / Math.sqrt(heightScale);
  r.torso.scale.set(widthScale * S.bodyScaleX, heightScale * S.bodyScaleY, widthScale * S.bodyScaleZ);
  A.heightScale = heightScale;
  A.mouseLean = jump(A.mouseLean, f.mousing ? 1 : f.mouseOn ? 0.65 : 0, 6.5, 6.5, dt);
  const root = r.sheep;
  const dir = r.DESK_DIR;
  root.position.set(computeSheepMouseLeanShift(A.mouseLean, dir, !!r.config.showNumpad), acts.tiptoe, 0.1);
  root.rotation.set(S.bodyPitch, 0, dir * 0.06 * A.mouseLean + acts.bodyRoll + tk.amp * tk.wave * 0.6);
  const mg = F.mg;
  if (mg.groove > 0) {
    root.rotation.z += 0.65 * mg.swayZ;
    root.position.x += 0.28 * mg.swayZ;
    root.rotation.y += 0.14 * mg.headYaw;
    root.position.y += mg.bobY;
  }
  if (F.phys && F.d > 0.01) {
    root.rotation.z += F.phys.rotZ;
    root.rotation.y += F.phys.rotY;
    root.rotation.x += F.phys.rotX;
    root.position.y += 0.08 * F.d;
  }
  if (F.snow.active) root.rotation.z += F.snow.bodyRoll;
  const dd = F.dd;
  if (dd.hopY > 0 && !rm) root.position.y += dd.hopY;
  // The fleece morph, skipped while nothing changed.
  const breath = rm ? 0 : Math.sin(2.15 * A.secClock) * 0.014;
  const shear = 0.05 * tk.amp * tk.wave - 0.04 * dir * A.mouseLean;
  const lean = 0.05 * A.mouseLean + (F.ow && F.ow.phase === 'remind' ? 0.03 : 0);
  morphSheepBody(r, breath, acts.stretch, shear, lean, acts.puff + (S.woolPuff - 1), S.loafLift);
}

// Rewrites the body's positions from its rest shape when any of the six morph values moved by 0.0001.
function morphSheepBody(r, breath, stretch, shear, lean, puff, loaf) {
  const A = r.A;
  const keyArr = A.morphKey;
  if (A.morphDone && Math.abs(keyArr[0] - breath) < 1e-4 && Math.abs(keyArr[1] - stretch) < 1e-4 && Math.abs(keyArr[2] - shear) < 1e-4
    && Math.abs(keyArr[3] - lean) < 1e-4 && Math.abs(keyArr[4] - puff) < 1e-4 && Math.abs(keyArr[5] - loaf) < 1e-4) return false;
  keyArr[0] = breath;
  keyArr[1] = stretch;
  keyArr[2] = shear;
  keyArr[3] = lean;
  keyArr[4] = puff;
  keyArr[5] = loaf;
  A.morphDone = true;
  const rest = r.bodyRest;
  const attr = r.bodyMesh.geometry.attributes.position;
  const out = attr.array;
  for (let i = 0; i < rest.length; i += 3) {
    const x = rest[i];
    const y = rest[i + 1];
    const z = rest[i + 2];
    const g = y / 1.86;
    const w = Math.sin(PI * clamp01(g));
    const across = 1 + breath * w + puff * w;
    const up = g * g;
    out[i] = x * across + shear * up;
    out[i + 1] = y * (1 + stretch) + loaf * g;
    out[i + 2] = z * (1 + 0.8 * breath * w + puff * w) + lean * up;
  }
  attr.needsUpdate = true;
  return true;
}

// --- Dream cloud ---

function stepSheepDream(r, F) {
  const d = r.dream;
  const f = F.flags;
  const A = r.A;
  const on = f.isBreak && !f.asleep && !r._switchActor && A.dockBlend < 0.15;
  const dt = F.dt;
  if (on) d.blend = Math.min(1, d.blend + Math.min(1, 2.2 * (1000 / SHEEP_TIMING.CLOUD_ENTER_MS) * dt) * (1 - d.blend));
  else d.blend = Math.max(0, d.blend - Math.min(1, 13.2 * dt) * d.blend);
  if (!on && d.blend < 0.001) d.blend = 0;
  const shown = d.blend > 0.02;
  d.group.visible = shown;
  if (!shown) {
    for (let i = 0; i < d.rain.length; i += 1) d.rain[i].mesh.visible = false;
    d.rainT = 0;
    return;
  }
  const rm = r.reduceMotion;
  const now = F.now;
  const dir = r.DESK_DIR;
  d.group.position.set(1.94 * dir, 2.42 + (rm ? 0 : 0.07 * Math.sin(0.0024 * now)), 0.14);
  d.group.rotation.set(0.04, -0.22 * dir, 0);
  const e = now - d.shakeAt;
  const l = e >= 0 && e < SHEEP_TIMING.CLOUD_SHAKE_MS ? Math.sin((PI * e) / SHEEP_TIMING.CLOUD_SHAKE_MS) : 0;
  const s = smooth(0, 1, d.blend);
  d.body.scale.set(s * (1 + 0.12 * l), s * (1 - 0.08 * l), s * (1 + 0.08 * l));
  d.body.position.y = 0.14 * l;
  d.body.rotation.z = 0.2 * l * Math.sin(0.045 * e);
  F.cloudShake = l;
  const timeS = now / 1000;
  const lp = r._leaper || (r._leaper = { c: 0, x: 0, y: 0, fade: 0 });
  let lead = 0;
  for (let i = 0; i < d.leapers.length; i += 1) {
    const leaper = d.leapers[i];
    computeSheepLeaper(leaper.phase, timeS, dir, rm, lp);
    leaper.group.position.set(lp.x, 0.36 + lp.y, 0.05);
    leaper.group.scale.setScalar(Math.max(0.001, lp.fade));
    leaper.group.rotation.y = dir > 0 ? 0 : PI;
    leaper.star.rotation.y = rm ? 0 : 2.8 * timeS;
    if (lp.fade > 0.5 && lp.c > lead) {
      lead = lp.c;
      A.leadLeaperX = lp.x;
    }
  }
  // The star rain after a shake.
  if (d.rainT > 0) d.rainT = Math.max(0, d.rainT - 1.85 * dt);
  const E = 1 - d.rainT;
  for (let i = 0; i < d.rain.length; i += 1) {
    const st = d.rain[i];
    st.mesh.visible = d.rainT > 0;
    if (!st.mesh.visible) continue;
    st.mesh.position.set(st.vx * E, 0.3 + st.vy * E - 1.75 * E * E, 0.2 + st.vz * E);
    st.mesh.scale.setScalar(0.45 * (0.3 + 0.7 * d.rainT));
    st.mesh.rotation.z = 4 * E + i;
  }
}

// --- Head, face, ears ---

function stepSheepHead(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const dt = F.dt;
  const rm = r.reduceMotion;
  const acts = F.acts;
  const tk = F.tickle;
  const S = F.sleep;
  const actor = r._switchActor;
  const dir = r.DESK_DIR;
  let yaw = 0;
  let pitch = 0;
  let roll = 0;
  if (actor) {
    yaw = actor.headYaw || 0;
    pitch = actor.headPitch || 0;
    roll = actor.headRoll || 0;
  } else if (f.asleep) {
    yaw = 0;
  } else if (tk.env > 0) {
    roll = 0.5 * tk.amp * tk.wave * 4;
  } else if (acts.headPitch || acts.headYaw || acts.headRoll || acts.nod) {
    yaw = acts.headYaw;
    pitch = acts.headPitch + acts.nod;
    roll = acts.headRoll;
  } else if (f.isBreak) {
    yaw = -(0.2 * dir + 0.15 * (A.leadLeaperX || 0));
    pitch = -0.22;
  } else if (F.pointer) {
    yaw = -0.3 * F.pointer.x;
    pitch = -0.2 * F.pointer.y;
  } else if (f.mousing) {
    yaw = 0.24 * dir;
    pitch = 0.06;
  } else if (f.looking) {
    yaw = -0.14 * A.lastKeySide;
    pitch = 0.08;
  }
  const rate = sm.pet ? 10 : 7;
  A.headYaw = ease(A.headYaw, yaw, k(rate, dt));
  A.headPitch = ease(A.headPitch, pitch, k(6, dt));
  A.headRoll = ease(A.headRoll, roll, k(rate, dt));
  let hy = A.headYaw;
  let hp = A.headPitch;
  let hr = A.headRoll;
  if (sm.pet) hr += 0.1 * (sm.petSide || 0) * (A.petSpring < 0 ? -A.petSpring * 4 : 0);
  const mg = F.mg;
  if (mg.groove > 0 && !acts.headRoll && tk.env === 0 && !sm.pet) hr += 0.85 * mg.headRoll;
  const dd = F.dd;
  if (!rm && dd.popActive) {
    hr += dd.headRoll;
    hy += dd.headYaw;
    hp += dd.headPitch;
  }
  if (F.snow.active) {
    hy += 1.05 * F.snow.yaw;
    hr += 1.1 * F.snow.roll;
  }
  if (A.dizzyBlend > 0.01 && !rm) {
    hp += Math.cos(A.dizzyPhi) * 0.12 * A.dizzyBlend;
    hr += Math.sin(A.dizzyPhi + 0.85) * 0.2 * A.dizzyBlend;
  }
  if (F.gpLean) {
    hy += F.gpLean.headYaw * A.gpBlend;
    hp += F.gpLean.headPitch * A.gpBlend;
    hr += F.gpLean.headRoll * A.gpBlend;
  }
  if (F.ow && !rm) {
    hr += (F.ow.phase === 'celebrate' ? -0.1 : -0.05) * F.ow.wave;
  }
  if (F.phys && F.d > 0.02) hr += (F.phys.headCounterRoll || 0) * F.d;
  // Sleep.
  hp += S.headPitch;
  hr += S.headRoll;
  const head = r.head;
  const hs = A.heightScale || 1;
  head.position.set(S.headX, 1.78 * hs + S.headDrop + 0.06 * F.d, 0.08 + S.headForward);
  head.rotation.set(hp, hy, hr);
  F.headYaw = hy;
  F.headPitch = hp;
  F.headRoll = hr;
}

function stepSheepEars(r, F) {
  const A = r.A;
  const acts = F.acts;
  const tk = F.tickle;
  const S = F.sleep;
  const rm = r.reduceMotion;
  const t = A.secClock;
  const dd = F.dd;
  const mg = F.mg;
  const flare = r._earFlare;
  for (let si = 0; si < 2; si += 1) {
    const e = r.ears[SIDES[si]];
    const s = e.side;
    const flap = acts.earFlap;
    const wiggle = 0.3 * tk.wave;
    const idle = rm ? 0 : 0.04 * Math.sin(1.7 * t + (s > 0 ? 0.9 : 0));
    const pop = 0.2 * (dd.earTwitch || 0) + 0.72 * mg.earBounce + 1.15 * (F.snow.earFlick || 0) + (F.ow ? 0.22 * F.ow.bounce : 0);
    const dock = r._dockEarTwitch || 0;
    e.group.position.set(s * (flare ? flare.xAbs : 0.88), flare ? flare.y : 0.1, flare ? flare.z : 0.03);
    e.droop.rotation.set(S.earRelaxX, 0, s * (-0.5 - S.earRelaxZ + flap + wiggle + idle + pop + dock + (flare ? flare.rotZDelta : 0)));
  }
}

function stepSheepEyes(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const shades = r._activeFaceAccessory === 'cool_shades';
  const dizzy = A.dizzyBlend > 0.5;
  const style = r._eyeStyle;
  const recycle = F.recycle && F.recycle.active ? F.recycle : null;
  const blink = (now < (sm.blinkUntil || 0)) || (F.dock && F.dock.blinkClose > 0.5) || (F.snow.blinkClose > 0.6);
  const sleeping = A.sleepBlend > 0.55;
  const happy = A.happyBlend > 0.5 || (!!recycle && recycle.happyEyes > 0.5);
  const shieldClosed = A.shieldBlend > 0.25;
  const peek = smooth(0.3, 0.92, A.peekBlend);
  const angry = A.angryBlend > 0.15 && !happy;
  const wide = recycle ? 1 + 0.16 * clamp01(recycle.wideEyes || 0) : 1;
  const pupilW = style === 'round_big' ? 0.11 : style === 'starry' ? 0.102 : 0.098;
  const pupilH = style === 'round_big' ? 0.111 : style === 'starry' ? 0.103 : 0.099;
  const lid = style === 'sleepy_half' ? 0.45 : 0;
  let gx = clamp(A.gazeX, -1, 1) * 0.03;
  let gy = clamp(A.gazeY, -1, 1) * 0.025;
  if (recycle) {
    gx = clamp(0.042 * (recycle.gazeX || 0), -0.045, 0.045);
    gy = clamp(0.032 * (recycle.gazeY || 0), -0.035, 0.035);
  }
  for (let si = 0; si < 2; si += 1) {
    const e = r.eyes[SIDES[si]];
    const right = e.side > 0;
    const visible = !shades && !dizzy;
    e.group.visible = visible;
    if (!visible) continue;
    e.group.scale.setScalar(wide);
    let open = !sleeping && !happy && !blink;
    let pupilScale = 1;
    if (shieldClosed) {
      open = right && peek > 0.02;
      pupilScale = right ? peek : 0;
    }
    const showHappy = happy && !sleeping && !shieldClosed;
    e.white.visible = open;
    e.pupil.visible = open;
    e.pupil.position.set(gx, gy - (lid ? 0.016 : 0), 0.002);
    e.pupilDisc.scale.set(pupilW * pupilScale, pupilH * Math.max(0.18, 1 - 0.82 * lid) * pupilScale, 1);
    e.star.visible = style === 'starry';
    e.sparks[0].visible = style !== 'starry';
    e.sparks[1].visible = true;
    e.lid.visible = open && lid > 0 && !angry;
    e.happy.visible = showHappy;
    e.sleep.visible = sleeping && !shieldClosed;
    e.closed.visible = !open && !showHappy && !(sleeping && !shieldClosed);
    e.brow.visible = angry && open;
  }
  const dz = r.dizzyFx;
  const spin = r.reduceMotion ? 0 : A.dizzyPhi;
  dz.L.update(shades ? 0 : A.dizzyBlend, spin);
  dz.R.update(shades ? 0 : A.dizzyBlend, -spin);
  dz.halo.update(A.shieldBlend > 0.25 ? 0 : A.dizzyBlend, now, f.dizzyDir, r.reduceMotion);
  // Mouth and blush.
  const face = r.face;
  const celebrate = F.ow && F.ow.phase === 'celebrate';
  const yawning = f.yawn && !f.asleep;
  const open = celebrate ? 0.68 : yawning ? Math.sin(PI * clamp01(f.yawnProg || 0)) : recycle ? clamp01(recycle.mouthOpen || 0) : 0;
  face.yawn.visible = open > 0.05;
  face.yawn.scale.set(1, 0.4 + open, 1);
  face.smile.visible = !face.yawn.visible;
  const deepen = Math.max(0.85 * A.shieldBlend, 0.85 * (F.dd.blushBoost || 0), sm.pet ? 0.6 : 0, 0.4 * A.happyBlend);
  const blush = r.M.blush;
  blush.opacity = mix(0.56, 0.86, clamp01(deepen));
  blush.color.set(deepen > 0.5 ? r.activeSkin.blushPet : r.activeSkin.blush);
}

// Gaze toward the pointer, the dream gaze while daydreaming.
function stepSheepGaze(r, F) {
  const A = r.A;
  const f = F.flags;
  let gx = 0;
  let gy = 0;
  if (F.pointer) {
    gx = F.pointer.x;
    gy = F.pointer.y;
  } else if (f.daydreamActive) {
    gx = f.daydreamSide === 'left' ? -0.6 : 0.6;
    gy = 0.7;
  } else if (F.dd.popActive) {
    gx = F.dd.gazeX;
    gy = -F.dd.gazeY;
  } else if (f.mousing) {
    gx = -0.6 * r.DESK_DIR;
    gy = -0.4;
  }
  A.gazeX = ease(A.gazeX, gx, k(10, F.dt));
  A.gazeY = ease(A.gazeY, gy, k(10, F.dt));
}

// --- Tail ---

function stepSheepTail(r, F) {
  const A = r.A;
  const f = F.flags;
  const dt = F.dt;
  const happy = A.happyBlend;
  const rate = mix(2.8, 10.5, happy);
  const amp = f.asleep ? 0 : mix(0.08, 0.3, happy);
  if (!r.reduceMotion) A.tailPhase += rate * dt;
  A.tailAmp = ease(A.tailAmp, amp, k(4, dt));
  const thump = r.sm.thump || 0;
  const tail = r.tailGroup;
  const recycle = F.recycle && F.recycle.active ? F.recycle : null;
  tail.rotation.set(-0.2 * thump + (recycle ? -0.55 * (recycle.tailLift || 0) : 0), 0, (r.reduceMotion ? 0 : Math.sin(A.tailPhase) * A.tailAmp) + F.acts.tailWag + (recycle ? 0.4 * Math.sin(0.026 * F.now) * (recycle.tailWag || 0) : 0));
  tail.visible = smooth(0, 1, A.dockBlend) < 0.35;
}

// --- Dock ---

function stepSheepDock(r, F) {
  r._dockAnchorsReady = false;
  const pose = stepSpeciesDockController(r, F, 'sheep');
  if (!pose) return;
  const kk = smooth(0, 1, pose.blend);
  r._dockEarTwitch = 0.2 * pose.earTwitch;
  const bodyVis = 1 - smooth(0.12, 0.68, kk);
  r.torso.visible = bodyVis > 0.02;
  r.torso.scale.multiplyScalar(Math.max(0.001, bodyVis));
  r.floorShadow.visible = kk < 0.05;
  if (pose.blend > 0.004) {
    const basis = r._dockBasis = computeDockCameraBasis(r.camera, r.LOOK, 9.8, r._dockBasis);
    const anchors = r._dockAnchors = computePeekHeadAndPawAnchors(basis, pose.edge, { species: 'sheep', peekNdc: 0.21, extraPeek: pose.extraPeek, gripL: pose.pawGripPulseL, gripR: pose.pawGripPulseR }, r._dockAnchors);
    r._dockAnchorsReady = true;
    const head = r.head;
    const T = r.THREE;
    const v = r._dockV || (r._dockV = new T.Vector3());
    const q = r._dockQ || (r._dockQ = new T.Quaternion());
    const pq = r._dockPQ || (r._dockPQ = new T.Quaternion());
    head.parent.updateWorldMatrix(true, false);
    v.copy(anchors.headPos);
    head.parent.worldToLocal(v);
    head.position.lerp(v, kk);
    writeEdgeHeadQuaternion(T, q, basis, pose.rollRad, pose.headYaw, pose.headPitch);
    head.parent.getWorldQuaternion(pq);
    q.premultiply(pq.invert());
    head.quaternion.slerp(q, kk);
  } else if (r.edgeDockCtrl.previewBlend > 0.001) {
    const e = r.edgeDockCtrl.previewEdge;
    const pb = r.edgeDockCtrl.previewBlend;
    if (e === 'right') r.sheep.rotation.z -= 0.12 * pb;
    else if (e === 'left') r.sheep.rotation.z += 0.12 * pb;
    else if (e === 'top') r.head.rotation.x -= 0.2 * pb;
  }
}

// --- Forelimbs ---

const _goal = { x: 0, y: 0, z: 0 };
const SHOULDER_Y = 0.88;

function sheepToWorld(r, g) {
  const v = r._limbV || (r._limbV = new r.THREE.Vector3());
  v.set(g.x, g.y, g.z);
  r.sheep.localToWorld(v);
  g.x = v.x;
  g.y = v.y;
  g.z = v.z;
}

function stepSheepForelimbs(r, F) {
  const A = r.A;
  const f = F.flags;
  const sm = r.sm;
  const now = F.now;
  const acts = F.acts;
  const S = F.sleep;
  r.sheep.updateMatrixWorld(true);
  const recycle = F.recycle && F.recycle.active ? F.recycle : null;
  for (let si = 0; si < 2; si += 1) {
    const side = si === 0 ? 'L' : 'R';
    const vp = r.vPaws[side];
    const sg = vp.sign;
    const pos = vp.foot.position;
    const smPaw = sm.paws ? sm.paws[side] : null;
    const g = _goal;
    let rate = 9;
    let done = false;
    const entry = recycle ? (side === 'L' ? recycle.pawL : recycle.pawR) : null;
    if (r._switchActor) {
      g.x = r.REST[side].x; g.y = r.REST[side].y; g.z = r.REST[side].z - 0.3 * (r._switchActor.inBoxTuck || 0); sheepToWorld(r, g); rate = 24;
    } else if (F.d > 0.16) {
      const kick = r.reduceMotion ? 0 : Math.sin(now * 0.012 + si * PI) * 0.08 * (F.phys ? Math.max(0.4, F.phys.flailEnergy || 0) : 0.4);
      g.x = 0.42 * sg; g.y = 0.7 + kick; g.z = 0.66; sheepToWorld(r, g); rate = 22;
    } else if (entry && entry.active) {
      const hold = recycle.phase === 'hover' || recycle.phase === 'reject';
      g.x = hold ? sg * 0.76 + 0.3 * (entry.x - 0.35 * sg) : entry.x; g.y = entry.y; g.z = hold ? Math.max(1.06, entry.z) : entry.z; sheepToWorld(r, g); rate = 22;
    } else if (A.sleepBlend > 0.12) {
      g.x = 0.3 * sg; g.y = mix(r.REST[side].y, 0.62, S.pawTuck); g.z = mix(r.REST[side].z, 0.84, S.pawTuck); sheepToWorld(r, g); rate = 10;
    } else if (F.ow && F.ow.phase === 'celebrate') {
      const w = Math.sin(12 * F.ow.cheerT + (side === 'R' ? PI : 0));
      g.x = sg * (0.98 + 0.1 * Math.abs(w)); g.y = 1.78 + 0.22 * w + 0.12 * F.ow.bounce; g.z = 0.88; sheepToWorld(r, g); rate = 18;
    } else if (F.ow && F.ow.phase === 'wave' && side === 'R') {
      g.x = 0.98 + 0.12 * F.ow.wave; g.y = 1.8; g.z = 0.88; sheepToWorld(r, g); rate = 16;
    } else if (acts.hoofHi > 0.02 && (acts.hoofSide > 0) === (side === 'R')) {
      g.x = sg * (0.62 + 0.1 * acts.hoofHi); g.y = 1.2 + 0.5 * acts.hoofHi + 0.06 * Math.sin(now * 0.02); g.z = 0.86; sheepToWorld(r, g); rate = 16;
    } else if (acts.star > 0.02) {
      g.x = 0.24 * sg; g.y = 1.02; g.z = 0.68; sheepToWorld(r, g); rate = 12;
    } else if (acts.milk > 0.02) {
      g.x = side === 'R' ? 0.1 : -0.12; g.y = 1.3; g.z = 0.8; sheepToWorld(r, g); rate = 12;
    } else if (f.isBreak) {
      g.x = r.REST[side].x; g.y = r.REST[side].y; g.z = r.REST[side].z; sheepToWorld(r, g); rate = 10;
    } else {
      const mouseSide = r.DESK_DIR > 0 ? 'L' : 'R';
      const target = smPaw && smPaw.target ? r.resolvePawTarget(smPaw.target, side) : null;
      let since = Infinity;
      if (smPaw) since = now - smPaw.tapAt;
      const all = r._pawOpts || (r._pawOpts = {});
      const o = all[side] || (all[side] = {
        vp: { pos: null, from: null }, p: { gliding: false, held: false }, timing: Q, tgtXZ: null, tgtY: 0.5, since: 0.5, flags: null,
        gearMotion: null, gpb: 0.5, tbb: 0.5, slb: 0.5, isBreak: false, asleep: false, mousePaw: 'L', mouseOn: false, mouseDown: false,
        hover: false, fwd: 0, now: 0.5, dt: 0.5, reduceMotion: false,
      });
      o.vp.pos = pos;
      o.vp.from = vp.strikeFrom;
      o.p.gliding = !!(smPaw && smPaw.gliding);
      o.p.held = !!(smPaw && smPaw.held);
      o.tgtXZ = target;
      o.tgtY = r.KEY_TOP + 0.06;
      o.since = since;
      o.flags = f;
      o.gearMotion = F.gear;
      o.gpb = A.gpBlend;
      o.tbb = A.tbBlend;
      o.slb = A.sleepBlend;
      o.isBreak = f.isBreak;
      o.asleep = f.asleep;
      o.mousePaw = mouseSide;
      o.mouseOn = f.mouseOn && side === mouseSide;
      o.mouseDown = !!(sm.mouseButtonsDown && sm.mouseButtonsDown.size > 0);
      o.hover = false;
      o.now = now;
      o.dt = F.dt;
      o.reduceMotion = r.reduceMotion;
      done = r.stepPeripheralPaw(side, o);
      if (smPaw && smPaw.strikeSeq !== vp.strikeSeq) {
        vp.strikeSeq = smPaw.strikeSeq;
        vp.strikeFrom.copy(pos);
      }
      if (!done) {
        const up = f.hover ? r.UP[side] : r.REST[side];
        g.x = up.x; g.y = up.y + (sm.pet ? 0.06 : 0); g.z = up.z; sheepToWorld(r, g); rate = f.hover ? 20 : 9;
      }
    }
    if (!done) {
      const kk = r._switchActor && (r._switchActor.inBoxTuck || 0) >= 0.95 ? 1 : k(rate, F.dt);
      pos.x += (g.x - pos.x) * kk;
      pos.y += (g.y - pos.y) * kk;
      pos.z += (g.z - pos.z) * kk;
    }
    placeSheepDockHoof(r, F, vp, side);
    shapeSheepArm(r, vp);
  }
}

function placeSheepDockHoof(r, F, vp, side) {
  const dock = F.dock ? F.dock.blend : 0;
  const dp = vp.dockPaw;
  if (dock > 0.14 && r._dockAnchorsReady) {
    dp.group.visible = true;
    vp.hoof.visible = false;
    vp.hoofRim.visible = false;
    vp.cleft.visible = false;
    const a = side === 'L' ? r._dockAnchors.pawLPos : r._dockAnchors.pawRPos;
    const pos = vp.foot.position;
    pos.x = mix(pos.x, a.x, dock);
    pos.y = mix(pos.y, a.y, dock);
    pos.z = mix(pos.z, a.z, dock);
    const q = r._pawQ || (r._pawQ = new r.THREE.Quaternion());
    writeEdgeGripPawQuaternion(r.THREE, q, r._dockBasis, F.dock.rollRad, side === 'L' ? r._dockAnchors.pawRollL : r._dockAnchors.pawRollR);
    vp.foot.quaternion.slerp(q, dock);
    const pulse = side === 'L' ? F.dock.pawGripPulseL : F.dock.pawGripPulseR;
    stepEdgeDockPawMotion(r, r.dockPaws, side, F.dock, pulse);
    vp.core.visible = dock < 0.6;
    vp.rim.visible = vp.core.visible;
  } else {
    if (dp.group.visible || dp._moved) {
      resetEdgeDockPawMotion(r, r.dockPaws, side, [vp.hoof, vp.hoofRim, vp.cleft]);
      vp.foot.quaternion.identity();
    }
    vp.core.visible = true;
    vp.rim.visible = true;
  }
}

// The arm: a soft wool tube from the shoulder to the hoof.
function shapeSheepArm(r, vp) {
  const T = r.THREE;
  const shoulder = r._shoulderV || (r._shoulderV = new T.Vector3());
  shoulder.set(vp.sign * 0.54, SHOULDER_Y * (r.A.heightScale || 1), 0.28);
  r.sheep.localToWorld(shoulder);
  const c = vp.curve;
  c.v0.copy(shoulder);
  c.v2.copy(vp.foot.position);
  c.v1.set((c.v0.x + c.v2.x) / 2 + vp.sign * 0.06, (c.v0.y + c.v2.y) / 2 + 0.05, (c.v0.z + c.v2.z) / 2 + 0.04);
  const radii = vp.radii;
  const rimRadii = vp.rimRadii || (vp.rimRadii = new Float32Array(radii.length));
  for (let i = 0; i < radii.length; i += 1) {
    const t = i / (radii.length - 1);
    radii[i] = 0.16 - 0.05 * t;
    rimRadii[i] = radii[i] + 0.012;
  }
  const scratch = r._sausageScratch;
  shapeSausage(vp.core, c, radii, null, scratch);
  shapeSausage(vp.rim, c, rimRadii, null, scratch);
}

// --- Props ---

function stepSheepProps(r, F) {
  const P = r.props;
  const acts = F.acts;
  const S = F.sleep;
  const now = F.now;
  P.idleStar.visible = acts.star > 0.02;
  if (P.idleStar.visible) {
    P.idleStar.position.set(0, 1.02, 0.7);
    P.idleStar.scale.setScalar(1.3 * acts.star);
    P.idleStar.rotation.set(-0.2, 0, 0.1 * Math.sin(now * 0.004));
  }
  P.idleMilk.visible = acts.milk > 0.02;
  if (P.idleMilk.visible) {
    P.idleMilk.position.set(0.02, 1.4, 0.82);
    P.idleMilk.rotation.set(-1.1 * acts.milk, 0, 0.2);
    P.idleMilk.scale.setScalar(acts.milk);
  }
  P.pillow.visible = S.pillowScale > 0.01;
  if (P.pillow.visible) {
    P.pillow.scale.setScalar(S.pillowScale);
    P.pillow.position.y = 0.72 + 0.45 * S.loafLift;
  }
  P.bubble.visible = S.bubbleScale > 0.01;
  if (P.bubble.visible) P.bubble.scale.setScalar(0.1 * S.bubbleScale);
}

// --- Accessories ---

function stepSheepAccessories(r, F) {
  const ctx = r.accessoryMotionCtx;
  if (!ctx) return;
  const o = r._accessoryOpts || (r._accessoryOpts = { dt: 0.016, db: 0, breath: 0, mg: null, sleepBlend: 0, idleActActive: 0, pawRestY: 0.74, pawLiftSpan: 0.55 });
  o.dt = F.dt;
  o.db = F.d;
  o.breath = r.A.morphKey[0];
  o.mg = F.mg;
  o.sleepBlend = r.A.sleepBlend;
  o.idleActActive = r.sm.act ? 1 : 0;
  fillSharedAccessoryMotionCtx(r, ctx, o);
  ctx.bodyRoll = r.sheep.rotation.z;
  ctx.bodyPitch = r.sheep.rotation.x;
  ctx.bodyBounce = r.sheep.position.y;
  r.shopAccessories?.update?.(F.now, r.reduceMotion, ctx);
}

function stepSheepRecycle(r, F, m) {
  F.recycle = m;
  if (!m || !m.active) return;
  const root = r.sheep;
  const sq = m.bodySquash || 0;
  r.torso.scale.x *= 1 + 0.26 * sq;
  r.torso.scale.z *= 1 + 0.26 * sq;
  r.torso.scale.y *= 1 - 0.22 * sq;
  root.position.y += m.bodyBounceY || 0;
  root.rotation.x += (m.bodyPitch || 0) + 0.42 * (m.torsoFwd || 0);
  root.rotation.y += m.bodySpinY || 0;
  root.rotation.z += -0.35 * (m.torsoShearX || 0);
  r.head.rotation.x += m.headPitch || 0;
  r.head.rotation.y += m.headYaw || 0;
  r.head.rotation.z += m.headRoll || 0;
}

export {
  createSheepAnimState, computeSheepMouseLeanShift, computeSheepTickle, computeSheepLeaper, stepSheepMood, stepSheepDesk,
  stepSheepBody, morphSheepBody, stepSheepDream, stepSheepHead, stepSheepEars, stepSheepEyes, stepSheepGaze, stepSheepTail,
  stepSheepDock, stepSheepForelimbs, stepSheepProps, stepSheepAccessories, stepSheepRecycle, SHEEP_EYE_X,
};
