// Helpers shared by the species renderers: the frame hook, the accessory motion record, layered-neck
// occlusion, paws hidden in the parcel box, straight-paw clicks and the dock-paw motion.
import { UPRIGHT_LAYERED_NECK_IDS, UNDER_ARM_BODY_IDS } from '../petOutlinePass.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => clamp(v, 0, 1);
const fin = (v, f = 0) => (Number.isFinite(v) ? v : f);

// Ties a species renderer's loop tick to its frame scheduler; called once per tick, drawn or skipped.
function schedulePetRenderFrame(renderer, { syncOnly = false, isIdle = false, isAsleep = false, isHidden = false, now } = {}) {
  if (!renderer || syncOnly) return;
  renderer._lastLoopTickAt = now;
  renderer._scheduledFrameCount = (renderer._scheduledFrameCount || 0) + 1;
  if (!renderer._frameScheduler) return;
  // One record per renderer, refilled each tick.
  const a = renderer._scheduleRecord || (renderer._scheduleRecord = { isIdle: false, isAsleep: false, isHidden: false, contextLost: false, now: 0, lastRenderTime: 0 });
  a.isIdle = isIdle;
  a.isAsleep = isAsleep;
  a.isHidden = isHidden;
  a.contextLost = !!renderer._contextLost;
  a.now = now;
  a.lastRenderTime = renderer._lastRenderTime;
  renderer._frameScheduler.schedule(a);
}

function createAccessoryMotionCtx() {
  return {
    dt: 0.016, headTurn: 0, headTilt: 0, headPitch: 0, bodyRoll: 0, bodyPitch: 0, bodyBounce: 0, dragSwing: 0, dragVx: 0,
    dragVy: 0, dragBlend: 0, thump: 0, thumpSide: 0, musicGroove: 0, musicPhase: 0, breath: 0, bowPose: 0, windPower: 0,
    upperShearX: 0, upperShearZ: 0, torsoScaleX: 1, torsoScaleY: 1, torsoScaleZ: 1, bellyFront: 0, bellySide: 0,
    sleepBlend: 0, stretchBlend: 0, excitedBlend: 0, pawLiftL: 0, pawLiftR: 0, idleActActive: 0,
  };
}

function pawLift(paw, rest, span) {
  if (!paw || paw.visible === false || !paw.position) return 0;
  const y = paw.position.y;
  let lift = clamp01((y - rest) / Math.max(0.15, span));
  if (Number.isFinite(paw.restBlend)) lift = Math.max(lift, (1 - paw.restBlend) * clamp01((y - (rest - 0.12)) / span));
  return lift;
}

function fillSharedAccessoryMotionCtx(r, ctx, { dt = 0.016, db = 0, breath = 0, mg = null, bowPose = 0, sleepBlend, stretchBlend = 0, excitedBlend, idleActActive = 0, pawRestY = 0.85, pawLiftSpan = 0.55 } = {}) {
  const head = r.head;
  const sm = r.sm;
  ctx.dt = dt;
  ctx.headTurn = head ? head.rotation.y : 0;
  ctx.headTilt = head ? head.rotation.z : 0;
  ctx.headPitch = head ? head.rotation.x : 0;
  ctx.dragVx = fin(r.dragVx);
  ctx.dragVy = fin(r.dragVy);
  ctx.dragSwing = fin(r.dragSwing);
  ctx.dragBlend = db;
  ctx.thump = sm ? fin(sm.thump) : 0;
  ctx.thumpSide = sm ? fin(sm.thumpSide) : 0;
  ctx.musicGroove = mg ? fin(mg.groove) : 0;
  ctx.musicPhase = mg ? fin(mg.phase) : 0;
  ctx.breath = breath;
  if (r.torso) {
    ctx.torsoScaleX = r.torso.scale.x;
    ctx.torsoScaleY = r.torso.scale.y;
    ctx.torsoScaleZ = r.torso.scale.z;
  }
  ctx.bowPose = bowPose;
  ctx.bellyFront = 0;
  ctx.bellySide = 0;
  const sleep = clamp01(sleepBlend !== undefined ? sleepBlend : fin(r.sleepBlend));
  ctx.sleepBlend = sleep;
  ctx.stretchBlend = clamp01(Math.max(stretchBlend, bowPose));
  const fast = fin(r.fastBlend);
  const angry = fin(r.angryBlend);
  const excited = excitedBlend !== undefined ? excitedBlend : Math.max(fast, 0.8 * angry, 0.65 * ctx.thump, 0.75 * ctx.musicGroove);
  ctx.excitedBlend = clamp01(excited * (1 - 0.92 * sleep));
  const paws = r.vPaws || {};
  ctx.pawLiftL = pawLift(paws.L, pawRestY, pawLiftSpan);
  ctx.pawLiftR = pawLift(paws.R, pawRestY, pawLiftSpan);
  ctx.idleActActive = clamp01(idleActActive);
  ctx.windPower = (0.5 * fast + 0.85 * angry + 0.72 * db + 0.35 * ctx.thump + 0.38 * ctx.musicGroove) * (1 - 0.9 * sleep);
  return ctx;
}

function pawShown(paw) {
  if (!paw) return false;
  return !!((paw.core && paw.core.visible) || (paw.foot && paw.foot.visible));
}

const NO_OPTIONS = Object.freeze({});

// An upright arm hides a neck item worn under it when the paw is visible and high in front of the chest.
function shouldUprightArmOccludeLayeredNeck(paw, chest, { explicit = false } = NO_OPTIONS) {
  if (!pawShown(paw)) return false;
  if (explicit) return true;
  const p = paw.foot ? paw.foot.position : paw.position;
  if (!p || !chest) return false;
  const dy = p.y - chest.y;
  const dz = p.z - chest.z;
  return (dy > 0.14 && dz > 0.2) || (dz > 0.34 && dy < -0.06);
}

function pushShown(list, object) {
  if (object) list.push(object);
}

// The outline pass's layered-neck option (one record per renderer, refilled) while a layered neck item, or a
// body item worn under the arms (`underArmIds`: both arms hide it), is shown on the pet; else null.
function resolveUprightLayeredNeckOpt(r, {
  hidePetForBox = false, petRoot = null, layeredNeckIds = UPRIGHT_LAYERED_NECK_IDS, underArmIds = UNDER_ARM_BODY_IDS,
  extraStaticOccluders = null, occludeArmL = false, occludeArmR = false,
} = NO_OPTIONS) {
  const group = r.neckAccessoryGroup;
  const id = r._activeBodyAccessory;
  if (!group || !group.visible || !id || hidePetForBox) return null;
  const underArm = underArmIds.includes(id);
  if (!underArm && !layeredNeckIds.includes(id)) return null;
  const model = r.shopAccessories && typeof r.shopAccessories.getModel === 'function' ? r.shopAccessories.getModel(id) : null;
  if (!model) return null;
  const opt = r._layeredNeckOpt || (r._layeredNeckOpt = { target: null, petRoot: null, skipGroup: null, extraOccluders: [], vPaws: null, occludeArmL: false, occludeArmR: false, parcelBox: null });
  opt.target = model;
  opt.petRoot = petRoot || r.cat || null;
  opt.skipGroup = group;
  const occ = opt.extraOccluders;
  occ.length = 0;
  pushShown(occ, r.board);
  pushShown(occ, r.mouseGroup);
  if (extraStaticOccluders) for (let i = 0; i < extraStaticOccluders.length; i += 1) pushShown(occ, extraStaticOccluders[i]);
  pushShown(occ, r.deskGamepad && r.deskGamepad.group);
  pushShown(occ, r.deskTablet && r.deskTablet.group);
  pushShown(occ, r._parcelBox && r._parcelBox.group);
  opt.vPaws = r.vPaws || null;
  opt.occludeArmL = underArm || !!occludeArmL;
  opt.occludeArmR = underArm || !!occludeArmR;
  opt.parcelBox = r._parcelBox && r._parcelBox.group ? r._parcelBox.group : null;
  return opt;
}

// The layered-neck option of an upright species' draw: besides what the option says, an arm raised in front
// of the chest (the neck group's place) hides the item.
function resolveUprightLayeredNeckDraw(r, options) {
  const opt = resolveUprightLayeredNeckOpt(r, options);
  const paws = opt && r.vPaws;
  if (!paws) return opt;
  const chest = r.neckAccessoryGroup.getWorldPosition(r._layeredNeckChest || (r._layeredNeckChest = new r.THREE.Vector3()));
  if (!opt.occludeArmL) opt.occludeArmL = shouldUprightArmOccludeLayeredNeck(paws.L, chest);
  if (!opt.occludeArmR) opt.occludeArmR = shouldUprightArmOccludeLayeredNeck(paws.R, chest);
  return opt;
}

function hidePawMeshesForBox(r, paws) {
  const hidden = r._boxHiddenMeshes || (r._boxHiddenMeshes = []);
  for (const paw of Object.values(paws || {})) {
    if (!paw) continue;
    for (const key of ['core', 'rim', 'root', 'foot']) {
      const m = paw[key];
      if (m && m.visible) {
        m.visible = false;
        hidden.push(m);
      }
    }
  }
  return hidden.length;
}

function restoreHiddenBoxMeshes(r) {
  const hidden = r._boxHiddenMeshes;
  if (!hidden) return;
  for (const m of hidden) m.visible = true;
  hidden.length = 0;
}

function applyStraightPawClickMidpoint(out, a, b, side, ox = 0, oy = 0, oz = 0) {
  out.x = (a.x + b.x) / 2 + side * ox;
  out.y = (a.y + b.y) / 2 + oy;
  out.z = (a.z + b.z) / 2 + oz;
  return out;
}

function applyStraightPawClickFootWobble(foot, side, press, sign, pitchGain = 0.1, rollGain = 0.08) {
  if (!foot || !press || !sign) return;
  foot.rotation.x += press * sign * pitchGain;
  foot.rotation.z += side * press * rollGain * sign;
}

// Feeds one reused motion record to the dock grip paw of `side`.
function stepEdgeDockPawMotion(r, dock, side, pose, pulse) {
  const paw = dock && dock[side];
  if (!paw) return;
  const m = r._dockPawMotion || (r._dockPawMotion = { pulse: 0, hover: 0, patHappy: 0, clock: 0, side: 'L', reduceMotion: false });
  m.pulse = pulse;
  m.hover = pose ? pose.hoverBlend : 0;
  m.patHappy = pose ? pose.patHappy : 0;
  m.clock = pose ? pose.clock : 0;
  m.side = side;
  m.reduceMotion = !!r.reduceMotion;
  paw.applyMotion(m);
  paw._moved = true;
}

function resetEdgeDockPawMotion(r, dock, side, footParts = []) {
  const paw = dock && dock[side];
  if (!paw) return;
  paw.group.visible = false;
  if (paw._moved) {
    paw.applyMotion(null);
    paw._moved = false;
  }
  for (const part of footParts) if (part) part.visible = true;
}

// The stage size: the host's, at least 120 x 90 (480 x 346 before it has one); the WebGL renderer, its
// canvas and the camera follow it.
function syncPetStageViewport(r) {
  const host = r.host;
  let w = host && host.clientWidth;
  let h = host && host.clientHeight;
  if (!w || !h) {
    w = 480;
    h = Math.round(480 * 0.72);
  }
  w = Math.max(120, w);
  h = Math.max(90, h);
  const ratio = r.renderer.getPixelRatio();
  const last = r._lastSize;
  if (!last || last.w !== w || last.h !== h || last.ratio !== ratio) {
    r.renderer.setSize(w, h, false);
    r.renderer.domElement.style.width = `${w}px`;
    r.renderer.domElement.style.height = `${h}px`;
    r.camera.aspect = w / h;
    r.camera.fov = r.camera.aspect < 1 ? 37 : 29;
    r.camera.updateProjectionMatrix();
    r._lastSize = { w, h, ratio };
  }
  return r._lastSize;
}

export {
  schedulePetRenderFrame, syncPetStageViewport, createAccessoryMotionCtx, fillSharedAccessoryMotionCtx, shouldUprightArmOccludeLayeredNeck,
  resolveUprightLayeredNeckOpt, resolveUprightLayeredNeckDraw, hidePawMeshesForBox, restoreHiddenBoxMeshes, applyStraightPawClickMidpoint,
  applyStraightPawClickFootWobble, stepEdgeDockPawMotion, resetEdgeDockPawMotion,
};
