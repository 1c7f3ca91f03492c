// Frame steps shared by the upright species (frog, hamster and the others that sit behind the desk): the
// machine's tick, the idle decision and frame skip, key landings and chips, key caps, the desk mouse, the
// keyboard at rest with its shatter, the device swap, the edge-dock head and grip paws, and the records the
// scheduler and the overlays take. Each takes the renderer first and keeps its scratch on it.
import { shouldSkipRenderFrame } from '../framePacer.js?v=1';
import { NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP, QUILO_TIMING } from '../petTimingTables.js?v=1';
import { stepUprightPeripheralPaw, stepDeskGamepad, stepDeskTablet } from '../uprightDeskGear.js?v=1';
import { getPetKeyObj, spawnPetKeyChip, releasePetChips, isPetPrivate } from '../petInputAndChips.js?v=1';
import {
  stepEdgeDockController, computeDockCameraBasis, computePeekHeadAndPawAnchors, writeEdgeHeadQuaternion, writeEdgeGripPawQuaternion,
} from '../edgeDockMath.js?v=1';
import {
  stepEdgeDockPawMotion, resetEdgeDockPawMotion, schedulePetRenderFrame, createAccessoryMotionCtx, fillSharedAccessoryMotionCtx,
} from './sharedRenderHelpers.js?v=1';
import { shapeSausage } from '../petLimbGeometry3D.js?v=1';
import { showActiveAccessories, updateNeckClearance } from './accessoryMount.js?v=1';
import { computeVirtualDepthGaze } from '../gazeMath.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smooth = (a, b, x) => hermite01((x - a) / (b - a));
const mix = (a, b, t) => a + (b - a) * t;
const rateK = (rate, dt) => 1 - Math.exp(-rate * dt);
const KEY_FALLBACKS = Object.freeze({ numpadFallbackMap: NUMPAD_FALLBACK_MAP, specialFallbackMap: SPECIAL_KEY_FALLBACK_MAP });
const KBM_REST = Object.freeze({ offsetY: 0, offsetZ: 0, pitchOffset: 0, scaleX: 1, scaleY: 1, scaleZ: 1, vis: 1 });
const IDLE_INPUT_MS = 2500;

// The pointer the gaze follows at this frame's time (read from F: a time passed as a number is boxed).
function pointerClientOf(sm, F) {
  if (sm.getActivePointerClientAt) return sm.getActivePointerClientAt(F);
  return sm.getActivePointerClient ? sm.getActivePointerClient(F.now) : null;
}

// The frame record a renderer keeps: the machine's flags, times and the stage size of this frame.
function createUprightFrame() {
  return { flags: null, now: 0, dt: 0.016, realDt: 0.016, w: 420, h: 330, rect: null, pointer: null, gear: null, dock: null, shatter: null };
}

// Ticks the machine with this frame's dt (clamped 0.001..0.05 s); answers the flags. `sm` is read afresh.
function tickUprightMachine(r, t) {
  const step = r._tickStep || (r._tickStep = { dt: 0.5, now: 0.5 });
  step.dt = Math.min(0.05, clamp((t - r._lastAnimAt) / 1000, 0.001, 1));
  step.now = t;
  r._lastAnimAt = t;
  return r.sm.tickWith(step);
}

// Idle: nothing moving (`busy` false, no particles or chips, no drag, no blend under way, no break scene, no
// input for 2500 ms), or docked at rest. Fills and answers the renderer's decision record.
function decideUprightIdle(r, f, busy) {
  const sm = r.sm;
  const now = r._lastAnimAt;
  const dock = r.edgeDockCtrl;
  const parts = r.particles && r.particles.length > 0;
  const chips = r.chips && r.chips.length > 0;
  const lastInput = Math.max(sm.lastKey || -1e9, sm.lastMouse || -1e9, sm.wokeAt || -1e9, (sm.gamepad && sm.gamepad.lastInputAt) || -1e9,
    (sm.tablet && sm.tablet.lastPenAt) || -1e9);
  const dockIdle = !!dock && !!dock.edge && dock.blend > 0.995 && !dock.hovered && dock.patAge < 0 && !parts;
  const notDocked = !dock || (dock.blend < 0.004 && dock.previewBlend < 0.004);
  const quiet = now - lastInput > IDLE_INPUT_MS && !f.isBreak && !f.dragging && !r.isDragging && !sm.pet && now >= (sm.happyUntil || 0);
  const out = r._decision || (r._decision = { idle: false, mouseOnly: false, asleep: false, hidden: false });
  out.idle = (dockIdle || (notDocked && quiet)) && !busy && (!parts || f.asleep) && !chips;
  out.mouseOnly = false;
  out.asleep = !!f.asleep;
  out.hidden = !!(globalThis.document && document.hidden);
  return out;
}

// The scheduler's record of this frame.
function uprightScheduleArgs(r, state) {
  const a = r._schedule || (r._schedule = { isIdle: false, isAsleep: false, isHidden: false, now: 0 });
  a.isIdle = state.idle;
  a.isAsleep = state.asleep;
  a.isHidden = state.hidden;
  a.now = r._lastAnimAt;
  return a;
}

// Whether this frame is skipped by the frame pacer; a skipped frame with the context lost drains the queues.
// Schedules the next frame when skipping.
function skipUprightFrame(r, state, t, syncInit) {
  const s = r._skipArgs || (r._skipArgs = {
    now: 0.5, lastRenderTime: 0.5, renderedOnce: false, syncInit: false, forceRender: false, contextLost: false, isIdle: false,
    isMouseOnly: false, isAsleep: false, isHidden: false,
  });
  s.now = t;
  s.lastRenderTime = r._lastRenderTime;
  s.renderedOnce = !!r._drawnOnce;
  s.syncInit = syncInit;
  s.forceRender = !!r._forceNextFrame;
  s.contextLost = !!r._contextLost;
  s.isIdle = state.idle;
  s.isMouseOnly = state.mouseOnly;
  s.isAsleep = state.asleep;
  s.isHidden = state.hidden;
  if (syncInit || !shouldSkipRenderFrame(s)) {
    r._forceNextFrame = false;
    return false;
  }
  if (r._contextLost) {
    r.sm.consumeLandEvents();
    r.sm.consumeChipReleases();
    r.sm.consumeParticles();
  }
  schedulePetRenderFrame(r, uprightScheduleArgs(r, state));
  return true;
}

// Key landings light their keys and float chips (nothing in privacy mode); released chips go; queued
// particles are spawned through r.spawnParticle. `onLanding(ev, key)` hears every key landing.
function consumeUprightLandings(r, F, { stackStepPx = 20, maxStackCount = 2, maxChips, onLanding = null } = {}) {
  const sm = r.sm;
  const priv = isPetPrivate(r);
  const lands = sm.consumeLandEvents();
  for (let i = 0; i < lands.length; i += 1) {
    const ev = lands[i];
    if (priv) continue;
    if (ev.kind === 'mouse') {
      spawnPetKeyChip(r, { code: ev.code, label: ev.label, now: F.now, eventAt: ev.at, mouseButton: ev.button, stackStepPx, maxStackCount, maxChips });
      continue;
    }
    const key = getPetKeyObj(r, ev.code, KEY_FALLBACKS);
    if (key) {
      key.glow = 1;
      key.lastHit = F.now;
    }
    if (onLanding) onLanding(ev, key);
    spawnPetKeyChip(r, { code: ev.code, label: ev.label, now: F.now, eventAt: ev.at, stackStepPx, maxStackCount, maxChips });
  }
  const releases = sm.consumeChipReleases();
  for (let i = 0; i < releases.length; i += 1) releasePetChips(r, releases[i].code, releases[i].at);
  const particles = sm.consumeParticles();
  for (let i = 0; i < particles.length; i += 1) r.spawnParticle(particles[i]);
}

function keyHeld(r, key) {
  const down = r.sm.down;
  if (!down || !down.size) return false;
  for (const code of down.keys()) if (getPetKeyObj(r, code, KEY_FALLBACKS) === key) return true;
  return false;
}

// Key caps: toward `heldY` (held) or their rest height at `rate`/s; the glow decays `heldDecay` or
// `freeDecay` per second; the colour mixes toward the hit colour by the glow.
function stepUprightKeys(r, F, { heldY = 0.105, rate = 32, heldDecay = 0.4, freeDecay = 4.2 } = {}) {
  const priv = isPetPrivate(r);
  const hit = r._hitColor;
  const shattered = !!(F.shatter && F.shatter.shattered);
  const keys = r.uniqueKeys || [];
  const kk = rateK(rate, F.dt);
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    const held = !priv && keyHeld(r, key);
    if (key.glow) key.glow = Math.max(0, key.glow - (held ? heldDecay : freeDecay) * F.dt);
    key.down = held;
    if (!shattered && key.mesh) {
      const y0 = typeof key.y0 === 'number' && key.y0 - key.y0 === 0 ? key.y0 : 0.145;
      const p = key.mesh.position;
      p.y += ((held ? heldY : y0) - p.y) * kk;
      if (key.pos) key.pos.y = p.y;
    }
    if (key.mat && key.base && hit) {
      const c = key.mat.color;
      const b = key.base;
      const a = clamp01(key.glow || 0);
      c.r = b.r + (hit.r - b.r) * a;
      c.g = b.g + (hit.g - b.g) * a;
      c.b = b.b + (hit.b - b.b) * a;
    }
  }
}

// The desk's presence: gone while dragged, docked, in the break scene or when the switch hides the desk.
function uprightDeskPresence(r, F, dragBlend, dockBlend, breakBlend) {
  const actor = r._switchActor;
  const p = actor && actor.hideDesk ? 0 : 1 - Math.max(smooth(0, 0.68, dragBlend), smooth(0, 0.55, dockBlend), smooth(0, 0.42, breakBlend));
  return clamp01(p);
}

// The gamepad, tablet and keyboard swap and the devices' own motion; sets F.gear and answers the blends.
function stepUprightGear(r, F, deskPresence) {
  const f = F.flags;
  const swap = r.peripheralSwitch;
  const hidden = r._switchActor && r._switchActor.hideDesk;
  const device = r._switchActor || hidden ? 'kbm' : f.gamepadOwned ? 'gamepad' : f.tabletOwned ? 'tablet' : 'kbm';
  const so = r._gearStepOpts || (r._gearStepOpts = { dt: 0.5, visibility: 0.5, reduceMotion: false });
  so.dt = F.dt;
  so.visibility = deskPresence;
  so.reduceMotion = !!r.reduceMotion;
  F.gear = swap ? swap.stepWith(device, so) : null;
  const gp = F.gear ? F.gear.gamepad.vis : 0;
  const tb = F.gear ? F.gear.tablet.vis : 0;
  stepDeskGamepad(r, F, gp);
  stepDeskTablet(r, F, tb);
  F.gpBlend = gp;
  F.tbBlend = tb;
}

// The desk mouse follows the user's pointer (not in the break scene, a switch, showcase or studio stillness).
function stepUprightDeskMouse(r, F, deskPresence) {
  const mg = r.mouseGroup;
  if (!mg) return;
  const sm = r.sm;
  const f = F.flags;
  const follow = !sm.switchAnimating && !f.isBreak && !r.config.studioStillMode && !r.config.showcaseMode;
  const target = r._mouseTarget || (r._mouseTarget = {});
  const pointer = pointerClientOf(sm, F);
  const opts = r._mouseTargetOpts || (r._mouseTargetOpts = {});
  opts.active = follow && F.now - sm.lastMouse < 2800;
  opts.pointerClient = pointer;
  opts.pointerActive = !!pointer;
  opts.demoMouseActive = f.demoMouseActive;
  opts.wigX = sm.wigX || 0;
  opts.wigY = sm.wigY || 0;
  r.computeDeskMouseTarget(opts, target);
  const mp = mg.position;
  const kk = rateK(18, F.dt);
  mp.x += (target.targetX - mp.x) * kk;
  mp.z += (target.targetZ - mp.z) * kk;
  const pose = F.gear ? F.gear.kbm : null;
  mg.visible = (pose ? pose.vis : 1) * deskPresence > 0.02;
  if (pose) {
    mg.scale.set(pose.scaleX, pose.scaleY, pose.scaleZ);
    mp.y = pose.offsetY;
  }
}

// The keyboard at rest (jolted by strikes, rocked by anger), its shatter, and its visibility.
function stepUprightKeyboardRest(r, F, deskPresence, breakBlend) {
  const sm = r.sm;
  const f = F.flags;
  const shock = r.reduceMotion ? 0 : clamp01(sm.keyboardShock || 0);
  const j = 0.03 * Math.exp(-(F.now - (sm.joltAt || -1e9)) / 55) + 0.055 * shock;
  const rock = shock > 0.02 ? Math.sin(F.now * 0.095) * shock : 0;
  const bb = smooth(0, 1, breakBlend);
  const kbm = F.gear ? F.gear.kbm : KBM_REST;
  if (r.shatterCtrl) {
    const T = r.THREE;
    const rest = r._kbRest || (r._kbRest = { pos: new T.Vector3(), rot: new T.Euler(), scale: new T.Vector3(1, 1, 1) });
    rest.pos.set(0, -j - 0.05 * bb + kbm.offsetY, 0.62 * bb + 0.014 * rock + kbm.offsetZ);
    rest.rot.set(0.048 * shock + kbm.pitchOffset, 0, 0.024 * rock);
    rest.scale.set(kbm.scaleX, kbm.scaleY, kbm.scaleZ);
    const so = r._shatterStepOpts || (r._shatterStepOpts = {
      keyboardFlipping: false, reduceMotion: false, sm: null, hasNumpad: false, deskVis: 0, restPos: rest.pos, restRot: rest.rot, restScale: rest.scale,
    });
    so.keyboardFlipping = f.keyboardFlipping && !f.gamepadOwned;
    so.reduceMotion = !!r.reduceMotion;
    so.sm = sm;
    so.hasNumpad = !!r.config.showNumpad;
    so.deskVis = deskPresence * kbm.vis;
    F.shatter = r.shatterCtrl.step(F.now, F.dt, so);
  } else if (r.board) {
    r.board.position.set(0, -j + kbm.offsetY, kbm.offsetZ);
    r.board.visible = deskPresence * kbm.vis > 0.02;
    F.shatter = null;
  }
}

// The pointer as the pet's gaze sees it: F.pointer {x, y} in -1..1 (right and up positive), or null; also
// F.headNdc, the head's projected centre.
function stepUprightPointer(r, F, head) {
  const sm = r.sm;
  const client = pointerClientOf(sm, F);
  const ndc = r._headNdc || (r._headNdc = new r.THREE.Vector3());
  head.getWorldPosition(ndc).project(r.camera);
  F.headNdc = ndc;
  F.pointer = null;
  if (!client || !F.rect) return;
  const g = r._gazeOut || (r._gazeOut = {});
  const res = computeVirtualDepthGaze(client, F.rect, ndc.x, ndc.y, sm.getGazeOrigin ? sm.getGazeOrigin() : null, g);
  if (!res.valid) return;
  const p = r._pointerOut || (r._pointerOut = { x: 0, y: 0 });
  p.x = clamp(res.dirX * 2.2, -1, 1);
  p.y = clamp(-res.dirY * 2.2, -1, 1);
  F.pointer = p;
}

// The edge-dock controller's pose of this frame (F.dock, and r.dockBlend); moves `head` to the peek anchor
// and turns it toward the screen edge, scaled to `headScale` at full blend (the head group itself with
// `scaleHead`, else `headMesh`'s own scale multiplied); answers the blend. Without a dock
// the preview lean rolls the head toward a side edge or pitches it toward the top.
function stepUprightDock(r, F, head, { species, peekNdc = 0.2, headScale = 0.92, headMesh = null, scaleHead = false } = {}) {
  const ctrl = r.edgeDockCtrl;
  if (!ctrl) {
    F.dock = null;
    r.dockBlend = 0;
    if (scaleHead) head.scale.setScalar(1);
    return 0;
  }
  const gaze = r._dockGaze || (r._dockGaze = { pointer: null, rect: null, headNdcX: 0, headNdcY: 0, origin: null });
  gaze.pointer = pointerClientOf(r.sm, F);
  gaze.rect = F.rect;
  gaze.headNdcX = F.headNdc ? F.headNdc.x : 0;
  gaze.headNdcY = F.headNdc ? F.headNdc.y : 0;
  const opts = r._dockStepOpts || (r._dockStepOpts = { reduceMotion: false, species });
  opts.reduceMotion = !!r.reduceMotion;
  const pose = stepEdgeDockController(ctrl, F.realDt, gaze, opts);
  F.dock = pose;
  r.dockBlend = pose.blend;
  const k = smooth(0, 1, pose.blend);
  if (scaleHead) head.scale.setScalar(mix(1, headScale, k));
  if (pose.blend > 0.004) {
    const basis = r._dockBasis = computeDockCameraBasis(r.camera, r.LOOK, 9.8, r._dockBasis);
    const anchors = r._dockAnchors = computePeekHeadAndPawAnchors(basis, pose.edge, {
      species, peekNdc, extraPeek: pose.extraPeek, gripL: pose.pawGripPulseL, gripR: pose.pawGripPulseR,
    }, r._dockAnchors);
    const T = r.THREE;
    const v = r._dockV || (r._dockV = new T.Vector3());
    const q = r._dockQ || (r._dockQ = new T.Quaternion());
    const pq = r._dockPQ || (r._dockPQ = new T.Quaternion());
    head.parent.updateWorldMatrix(true, false);
    v.set(anchors.headPos.x, anchors.headPos.y, anchors.headPos.z);
    head.parent.worldToLocal(v);
    head.position.lerp(v, k);
    writeEdgeHeadQuaternion(T, q, basis, pose.rollRad, pose.headYaw, pose.headPitch);
    head.parent.getWorldQuaternion(pq);
    q.premultiply(pq.invert());
    head.quaternion.slerp(q, k);
    if (headMesh) headMesh.scale.multiplyScalar(mix(1, headScale, k));
  } else if (ctrl.previewBlend > 0.001) {
    const e = ctrl.previewEdge;
    const pb = ctrl.previewBlend;
    if (e === 'right') head.rotation.z += 0.26 * pb;
    else if (e === 'left') head.rotation.z -= 0.26 * pb;
    else if (e === 'top') head.rotation.x -= 0.22 * pb;
  }
  return k;
}

// While the dock blend passes 0.14 the paw `vp.foot` grips the edge: it moves to its anchor, turns with the
// edge and shows the grip paw instead of `footParts`; below, the grip paw rests hidden.
function placeUprightGripPaw(r, F, vp, side, dockBlend, footParts, restScale = 1) {
  const dp = r.dockPaws && r.dockPaws[side];
  if (!dp) return;
  if (dockBlend > 0.14 && r._dockAnchors && F.dock) {
    dp.group.visible = true;
    for (let i = 0; i < footParts.length; i += 1) footParts[i].visible = false;
    const a = side === 'L' ? r._dockAnchors.pawLPos : r._dockAnchors.pawRPos;
    const foot = vp.foot;
    foot.parent.updateWorldMatrix(true, false);
    const v = r._gripV || (r._gripV = new r.THREE.Vector3());
    v.set(a.x, a.y, a.z);
    foot.parent.worldToLocal(v);
    foot.position.lerp(v, dockBlend);
    const q = r._gripQ || (r._gripQ = new r.THREE.Quaternion());
    const pq = r._gripPQ || (r._gripPQ = new r.THREE.Quaternion());
    writeEdgeGripPawQuaternion(r.THREE, q, r._dockBasis, F.dock.rollRad, side === 'L' ? r._dockAnchors.pawRollL : r._dockAnchors.pawRollR);
    foot.parent.getWorldQuaternion(pq);
    q.premultiply(pq.invert());
    foot.quaternion.slerp(q, dockBlend);
    const pulse = side === 'L' ? F.dock.pawGripPulseL : F.dock.pawGripPulseR;
    foot.scale.setScalar(mix(restScale, 1.06 + 0.06 * pulse, dockBlend));
    stepEdgeDockPawMotion(r, r.dockPaws, side, F.dock, pulse);
  } else if (dp.group.visible || dp._moved) {
    resetEdgeDockPawMotion(r, r.dockPaws, side, footParts);
    vp.foot.quaternion.identity();
  }
}

// The overlays' record of this frame; `o` holds the species' fixed fields (made once by the caller).
function fillUprightOverlayFrame(r, F, o, dockBlend, asleep) {
  o.now = F.now;
  o.dt = F.dt;
  o.w = F.w;
  o.h = F.h;
  o.dkb = dockBlend;
  o.sw = r._switchActor;
  o.flags = F.flags;
  o.asleep = asleep;
  o.zzzVisible = asleep;
  return o;
}

// One paw on the desk gear this frame through the shared paw rules (`stepUprightPeripheralPaw`): its key,
// mouse, gamepad or tablet, with the species' paw-step values `pawStep`; `sleepBlend` the sleep blend. The
// strike's start point is kept on `vp` (strikeFrom, strikeSeq). Answers whether the rules placed it.
function stepUprightDeskPaw(r, F, vp, side, pawStep, sleepBlend) {
  const sm = r.sm;
  const f = F.flags;
  const smPaw = sm.paws ? sm.paws[side] : null;
  const target = smPaw && smPaw.target ? r.resolvePawTargetCached(smPaw.target, side) : null;
  let since = Infinity;
  if (smPaw) since = F.now - smPaw.tapAt;
  const all = r._pawOpts || (r._pawOpts = {});
  const o = all[side] || (all[side] = {
    ...pawStep, vp: { pos: null, from: null }, p: { gliding: false, held: false }, timing: QUILO_TIMING, tgtXZ: null, tgtY: 0.5, since: 0.5,
    flags: null, gearMotion: null, gpb: 0.5, tbb: 0.5, slb: 0.5, isBreak: false, asleep: false, mousePaw: 'R', mouseOn: false,
    mouseDown: false, hover: false, fwd: 0.5, now: 0.5, dt: 0.5, reduceMotion: false,
  });
  const pos = vp.foot.position;
  o.vp.pos = pos;
  o.vp.from = vp.strikeFrom;
  o.p.gliding = !!(smPaw && smPaw.gliding);
  o.p.held = !!(smPaw && smPaw.held);
  o.tgtXZ = target;
  o.tgtY = r.KEY_TOP + 0.06;
  o.since = since;
  o.flags = f;
  o.gearMotion = F.gear;
  o.gpb = F.gpBlend;
  o.tbb = F.tbBlend;
  o.slb = sleepBlend;
  o.isBreak = f.isBreak;
  o.asleep = f.asleep;
  o.mousePaw = sm.mousePaw;
  o.mouseOn = f.mouseOn && side === sm.mousePaw;
  o.mouseDown = !!(sm.mouseButtonsDown && sm.mouseButtonsDown.size > 0);
  o.hover = false;
  o.fwd = 0;
  o.now = F.now;
  o.dt = F.dt;
  o.reduceMotion = !!r.reduceMotion;
  const done = stepUprightPeripheralPaw(r, side, o);
  if (smPaw && smPaw.strikeSeq !== vp.strikeSeq) {
    vp.strikeSeq = smPaw.strikeSeq;
    vp.strikeFrom.copy(pos);
  }
  return done;
}

const _goal = { x: 0, y: 0, z: 0 };
const _shoulder = { v: null };

// Both forelimbs this frame: `goal(r, F, side, g)` sets a species goal in world coordinates and answers its
// rate (0 for none); else the desk rules place the paw (`pawStep`), else it rests at `rest[side]` (pet-local).
// Each limb then runs from its shoulder (`shoulder[side]`, pet-local, its height times r.A.bodyScaleY) to the
// paw along a bent tube (`bend`: [out, down, forward] of the middle point, `tip`: [up, back] of the end), and
// grips the screen edge while docked.
function stepUprightForelimbs(r, F, { goal, pawStep, sleepBlend, rest, shoulder, bend, tip, turnPaw = false }) {
  r.pet.updateMatrixWorld(true);
  const dock = r.dockBlend || 0;
  const g = _goal;
  for (let si = 0; si < 2; si += 1) {
    const side = si === 0 ? 'L' : 'R';
    const vp = r.vPaws[side];
    const pos = vp.foot.position;
    let rate = goal(r, F, side, g);
    let done = false;
    if (!rate) {
      done = stepUprightDeskPaw(r, F, vp, side, pawStep, sleepBlend);
      if (!done) {
        const p = rest[side];
        petPointToWorld(r, p[0], p[1], p[2], g);
        rate = 9;
      }
    }
    if (!done) {
      const actor = r._switchActor;
      const kk = (actor && (actor.inBoxTuck || 0) >= 0.95) || (r.reduceMotion && rate < 20) ? 1 : rateK(rate, F.dt);
      pos.x += (g.x - pos.x) * kk;
      pos.y += (g.y - pos.y) * kk;
      pos.z += (g.z - pos.z) * kk;
    }
    shapeUprightLimb(r, F, vp, side, dock, shoulder, bend, tip, turnPaw);
  }
}

// A pet-local point in world coordinates, into the record `g` ({x, y, z}).
function petPointToWorld(r, x, y, z, g) {
  const v = _shoulder.v || (_shoulder.v = new r.THREE.Vector3());
  v.set(x, y, z);
  r.pet.localToWorld(v);
  g.x = v.x;
  g.y = v.y;
  g.z = v.z;
  return g;
}

function shapeUprightLimb(r, F, vp, side, dock, shoulder, bend, tip, turnPaw) {
  const S = shoulder[side];
  const sh = r._shoulderW || (r._shoulderW = new r.THREE.Vector3());
  sh.set(S[0], S[1] * r.A.bodyScaleY, S[2]);
  r.pet.localToWorld(sh);
  const showArm = dock <= 0.32;
  vp.core.visible = showArm;
  vp.rim.visible = showArm;
  placeUprightGripPaw(r, F, vp, side, dock, vp.footParts, 1);
  if (dock <= 0.14) vp.foot.scale.setScalar(1);
  if (!showArm) return;
  const foot = vp.foot.position;
  const c = vp.curve;
  c.v0.copy(sh);
  c.v2.set(foot.x, foot.y + tip[0], foot.z - tip[1]);
  c.v1.set((sh.x + foot.x) / 2 + vp.sign * bend[0], (sh.y + foot.y) / 2 - bend[1], (sh.z + foot.z) / 2 + bend[2]);
  shapeSausage(vp.core, c, vp.radii, null, r._sausageScratch);
  shapeSausage(vp.rim, c, vp.rimRadii, null, r._sausageScratch);
  // The paw turns with its limb's direction.
  if (turnPaw && dock <= 0.14) vp.foot.rotation.y = Math.atan2(foot.x - sh.x, Math.max(0.05, foot.z - sh.z)) * 0.5;
}

// The accessory builder's frame: its motion context filled from this frame (breath -1..1, the sleep blend;
// `extra(ctx)` adds the species' own fields), then its update, as the contract orders it.
function stepUprightAccessories(r, F, breath, sleepBlend) {
  const ctx = r._accessoryCtx || (r._accessoryCtx = createAccessoryMotionCtx());
  const opts = r._accessoryCtxOpts || (r._accessoryCtxOpts = { dt: 0.016, db: 0, breath: 0, mg: null, sleepBlend: 0, idleActActive: 0 });
  opts.dt = F.dt;
  opts.db = F.d;
  opts.breath = breath;
  opts.mg = F.mg;
  opts.sleepBlend = sleepBlend;
  opts.idleActActive = r.sm.act ? 1 : 0;
  fillSharedAccessoryMotionCtx(r, ctx, opts);
  r.accessoryMotionCtx = ctx;
  return ctx;
}

// Shows the shop models of the slots that may show this frame (headphones mode "off" hides them all) and tells
// the handle the neck clearance; the species then sets its built-in models.
function showUprightShopAccessories(r, awake, bodyOk) {
  const on = r.config.headphoneMode !== 'off';
  if (r.headAccessoryGroup) r.headAccessoryGroup.visible = on;
  if (!r.shopAccessories) return;
  const show = r._showSlots || (r._showSlots = { head: false, face: false, body: false, wings: false });
  show.head = on && awake;
  show.face = on && awake;
  show.body = on && bodyOk;
  show.wings = on && bodyOk;
  showActiveAccessories(r, show);
  updateNeckClearance(r, r.head, show.body);
}

function updateUprightAccessories(r, F, ctx) {
  if (r.shopAccessories && r.shopAccessories.update) r.shopAccessories.update(F.now, r.reduceMotion, ctx);
}

// The head turns the shared reactions add on top of a species' own aim, into `a` ({yaw, pitch, roll}): the
// daydream's (while `dreamOk`), the head-snow shake's (times `snowK`), the gamepad lean's, the file recycle's and
// the species switch's.
function addUprightHeadReactions(r, F, a, dreamOk, snowK = 1) {
  const dd = F.dd;
  if (dreamOk && dd) {
    a.pitch += dd.headPitch;
    a.yaw += dd.headYaw;
    a.roll += dd.headRoll + dd.dreamHeadRoll;
  }
  if (F.snow) {
    a.yaw += snowK * F.snow.yaw;
    a.roll += snowK * F.snow.roll;
  }
  if (F.gpLean) {
    a.pitch += F.gpLean.headPitch * F.gpBlend;
    a.yaw += F.gpLean.headYaw * F.gpBlend;
    a.roll += F.gpLean.headRoll * F.gpBlend;
  }
  const rec = F.recycle;
  if (rec && rec.active) {
    a.yaw += rec.headYaw;
    a.pitch += rec.headPitch;
    a.roll += rec.headRoll;
  }
  const actor = r._switchActor;
  if (actor) {
    a.yaw += actor.headYaw || 0;
    a.pitch += actor.headPitch || 0;
    a.roll += actor.headRoll || 0;
  }
  return a;
}

export {
  addUprightHeadReactions, stepUprightForelimbs, petPointToWorld, stepUprightAccessories, showUprightShopAccessories, updateUprightAccessories,
  createUprightFrame, tickUprightMachine, decideUprightIdle, uprightScheduleArgs, skipUprightFrame, consumeUprightLandings,
  stepUprightKeys, uprightDeskPresence, stepUprightGear, stepUprightDeskMouse, stepUprightKeyboardRest, stepUprightPointer,
  stepUprightDock, placeUprightGripPaw, fillUprightOverlayFrame, stepUprightDeskPaw, pointerClientOf,
};
