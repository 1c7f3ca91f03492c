// The cat's shop accessories: the mount, its neck profile, which slots show, the ears under hats, the neck
// item's pose (guard, shoulder tilt, hood seat) and the per-frame motion record.
import { mountRendererAccessories, showActiveAccessories } from '../accessoryMount.js?v=1';
import { fillSharedAccessoryMotionCtx } from '../sharedRenderHelpers.js?v=1';
import {
  buildCatNeckFitProfile, computeCatDynamicNeckGuard, computeHoodNeckSeatTransform, isFluffyPlushHoodAccessory,
} from '../../shopAccessories3D.js?v=1';
import { applyNeckShoulderTilt, createNeckGuardRecord } from '../../accessories/catNeckFit.js?v=1';
import {
  doesHeadAccessorySuppressBody, isCrownEarHidingHatAccessory, isEarHidingHeadAccessory, isSingleEarRightHatAccessory,
  isPlushHoodAccessory, isEarOutHoodAccessory,
} from '../../shopCatalog.js?v=1';
import { computeCatHoodCoopTargets } from './catBreedAndFur.js?v=1';

const HEAD_R = [0.88, 0.68, 0.72];
const HEAD_SCALE = Object.freeze([0.816, 0.867, 0.85]);
const JAW_BINS = 16;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const num = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);

// The shop head group follows the head mesh's scale (head units × the breed's head scale and squash).
function mountCatAccessories(r) {
  const T = r.THREE;
  const shopHead = new T.Group();
  shopHead.name = 'catShopHeadGroup';
  r.head.add(shopHead);
  r.shopHeadGroup = shopHead;
  mountRendererAccessories(r, {
    species: 'cat', headGroup: shopHead, neckGroup: r.neckAccessoryGroup, wingsGroup: r.backAccessoryGroup, bodyMesh: r.bodyMesh,
    bodyCoverHideMeshes: [r.chestRuffGroup], getArmMeshes: () => [r.vPaws.L.core, r.vPaws.R.core],
    getArmRootMeshes: () => [r.vPaws.L.root, r.vPaws.R.root], earGroups: [r.ears.L.group, r.ears.R.group],
  });
  r._neckGuard = createNeckGuardRecord();
  r._hoodSeat = {};
  r._hoodSeatIn = { wearingPlushHood: false, isFluffyHood: false, hoodScale: 1, headPitch: 0, headYaw: 0, headRoll: 0, bowPose: 0 };
  r._neckGuardIn = {
    db: 0, dragSy: 1, torsoSyRatio: 1, headDeltaY: 0, headPitch: 0, pawLiftMax: 0, targetNeckY: 1.8, bsy: 0.98, wearingPlushHood: false,
    bowPose: 0, isBodySkinOutfit: false, licking: false,
  };
  r._neckClearance = { active: false, nod: 0, yaw: 0, roll: 0 };
  r._showSlots = { head: false, face: false, body: false, wings: false };
}

// The cat's neck profile from its breed's head and body and the lowest points of its head in 16 sectors.
function updateCatNeckProfile(r) {
  if (!r.shopAccessories || !r.headMesh) return null;
  const hs = r._headScale || [0.816, 0.867, 0.85];
  const bs = r._bodyScale || [0.86, 0.98, 1];
  const geo = r.headMesh.geometry;
  const pos = geo && geo.attributes.position;
  const bins = new Array(JAW_BINS).fill(Infinity);
  const headY = 2.28 + num(r._headLift) + num(r._headHeightOffset);
  if (pos) {
    const a = pos.array;
    for (let i = 0; i < a.length; i += 3) {
      const x = a[i] * HEAD_R[0] * hs[0];
      const y = a[i + 1] * HEAD_R[1] * hs[1];
      const z = a[i + 2] * HEAD_R[2] * hs[2];
      if (y > -0.2) continue;
      let ang = Math.atan2(z, x);
      if (ang < 0) ang += Math.PI * 2;
      const k = Math.min(JAW_BINS - 1, Math.floor((ang / (Math.PI * 2)) * JAW_BINS));
      bins[k] = Math.min(bins[k], headY + y);
    }
  }
  const skin = r.activeSkin || {};
  const profile = buildCatNeckFitProfile({
    headScaleX: hs[0], headScaleY: hs[1], headScaleZ: hs[2], headYOffset: num(r._headLift) + num(r._headHeightOffset),
    jawBottomBins: bins.every(Number.isFinite) ? bins : null, bodyScaleX: bs[0], bodyScaleY: bs[1], bodyScaleZ: bs[2],
    headRoundness: num(skin.headRoundness), jawFullness: num(skin.jawFullness), forelegThickness: num(skin.forelegThickness, 1),
  });
  r._catNeckProfile = profile;
  r.shopAccessories.setCatNeckProfile(profile.isIdentity ? null : profile);
  return profile;
}

// Which slots may show this frame, the active models shown, the ears under hats.
function stepCatAccessoryVisibility(r, F) {
  const f = F.flags;
  const mode = r.config.headphoneMode;
  const on = mode !== 'off';
  const awake = !f.asleep && F.sp < 0.35;
  const head = r._activeHeadAccessory;
  const bodyOk = on && !doesHeadAccessorySuppressBody(head, r._headAccessoryMaterial) && !f.asleep && F.sp < 0.08 && F.b < 0.08 && r.A.dockBlend < 0.25;
  const show = r._showSlots;
  show.head = on && (head === 'glasses' || awake);
  show.face = on && awake;
  show.body = bodyOk;
  show.wings = bodyOk;
  showActiveAccessories(r, show);
  r.headItems.group.visible = on;
  if (r.shopHeadGroup) {
    r.shopHeadGroup.visible = on;
    const s = r.headMesh.scale;
    r.shopHeadGroup.scale.set(s.x / HEAD_R[0], s.y / HEAD_R[1], s.z / HEAD_R[2]);
  }
  const hat = show.head ? head : null;
  const hideBoth = !!hat && (isEarHidingHeadAccessory(hat) || isCrownEarHidingHatAccessory(hat));
  const hideRight = !!hat && isSingleEarRightHatAccessory(hat);
  r._earHidingHat = hideBoth || hideRight;
  r.ears.L.group.visible = !hideBoth;
  r.ears.R.group.visible = !hideBoth && !hideRight;
  applyCatHoodCoop(r, hat);
}

// The head gives way to a hood worn now: its fur hides, the whiskers come forward, the ears of an ear-out
// hood rise through it.
function applyCatHoodCoop(r, hat) {
  const coop = computeCatHoodCoopTargets(isPlushHoodAccessory(hat), isEarOutHoodAccessory(hat), r._hoodCoop || (r._hoodCoop = { hideHeadFur: false, whiskerForward: 0.5, whiskerRenderOrder: 0, earLift: 0.5 }));
  const headFur = r._furLayers && r._furActive ? r._furLayers.head : null;
  if (headFur) {
    headFur.shells.group.visible = headFur.shown && !coop.hideHeadFur;
    if (headFur.cards) headFur.cards.group.visible = headFur.cardsShown && !coop.hideHeadFur;
  }
  const whiskers = r.whiskers.group;
  whiskers.position.z = coop.whiskerForward;
  if (r._whiskerOrder !== coop.whiskerRenderOrder) {
    r._whiskerOrder = coop.whiskerRenderOrder;
    whiskers.traverse((o) => { if (o.isMesh) o.renderOrder = coop.whiskerRenderOrder; });
  }
  const base = r._earBase;
  if (base) {
    const hs = r._headScale || HEAD_SCALE;
    r.ears.L.group.position.y = base.y * hs[1] + coop.earLift;
    r.ears.R.group.position.y = base.y * hs[1] + coop.earLift;
  }
}

// The neck item's seat: the dynamic guard, the hood seat, the shoulder tilt and the drag part last; then
// the shop accessories hear of the neck clearance.
function stepCatNeckItemPose(r, F) {
  const neck = r.neckAccessoryGroup;
  const handle = r.shopAccessories;
  F.bowPose = r.A.stretchBlend;
  if (!neck || !handle || handle.inert) return;
  neck.position.set(0, 0, 0);
  neck.rotation.set(0, 0, 0);
  neck.scale.set(1, 1, 1);
  const body = r._activeBodyAccessory;
  const shown = neck.visible && !!body;
  const head = r._activeHeadAccessory;
  const hood = isPlushHoodAccessory(head) && r._showSlots.head;
  const bow = num(F.bowPose);
  const clearance = r._neckClearance;
  clearance.active = shown;
  clearance.nod = r.head.rotation.x;
  clearance.yaw = r.head.rotation.y;
  clearance.roll = r.head.rotation.z;
  if (!shown) {
    handle.setNeckMotionClearance(clearance);
    return;
  }
  const profile = r._catNeckProfile;
  const bs = r._bodyScale || [0.86, 0.98, 1];
  const g = r._neckGuardIn;
  g.db = F.d;
  g.dragSy = 1 + num(r.dragStretch) * 0.3;
  g.torsoSyRatio = r.torso.scale.y / bs[1];
  g.headDeltaY = (2.28 + num(r._headLift)) - r.head.position.y;
  g.headPitch = r.head.rotation.x;
  g.pawLiftMax = Math.max(num(r.accessoryMotionCtx.pawLiftL), num(r.accessoryMotionCtx.pawLiftR));
  g.targetNeckY = profile ? profile.targetNeckY : 1.8;
  g.bsy = bs[1];
  g.wearingPlushHood = hood;
  g.bowPose = bow;
  g.isBodySkinOutfit = body === 'chef_apron_coat';
  g.licking = r.sm.act === 'lick';
  const guard = computeCatDynamicNeckGuard(g, r._neckGuard);
  neck.position.y += guard.dy - guard.dragDy;
  neck.position.z += guard.dz - guard.dragDz;
  neck.rotation.x += guard.rotX - guard.dragRotX;
  neck.scale.z *= guard.sz;
  if (hood) {
    const h = r._hoodSeatIn;
    h.wearingPlushHood = true;
    h.isFluffyHood = isFluffyPlushHoodAccessory(head, r._headAccessoryMaterial);
    h.hoodScale = num(r._headAccessoryScale, 1);
    h.headPitch = r.head.rotation.x;
    h.headYaw = r.head.rotation.y;
    h.headRoll = r.head.rotation.z;
    h.bowPose = bow;
    const seat = computeHoodNeckSeatTransform('cat', h, r._hoodSeat);
    if (seat.active) {
      neck.position.y += seat.dy;
      neck.position.z += seat.dz;
      neck.scale.x *= seat.sx;
      neck.scale.z *= seat.sz;
    }
  }
  applyNeckShoulderTilt(neck, 'cat', F.sx, r.head.rotation.z, F.d, r.dragSwing || 0, g.targetNeckY, bow);
  neck.position.y += guard.dragDy;
  neck.position.z += guard.dragDz;
  neck.rotation.x += guard.dragRotX;
  handle.setNeckMotionClearance(clearance);
}

// Fills the motion record and updates the accessories (after eyes and forelimbs, before the mouth).
function stepCatAccessoriesPhase(r, F) {
  const handle = r.shopAccessories;
  if (!handle || !handle.update) return;
  const f = F.flags;
  const A = r.A;
  const ctx = r.accessoryMotionCtx;
  const sm = r.sm;
  let excited;
  if (f.starCelebrate) excited = 0.95;
  else if (f.happy) excited = 0.75;
  else if (f.typingHappy) excited = 0.7;
  else excited = 0.65 * num(sm.thump);
  const o = r._accCtxIn || (r._accCtxIn = {
    dt: 0.016, db: 0, breath: 0, mg: null, bowPose: 0, sleepBlend: 0, stretchBlend: 0, excitedBlend: 0, idleActActive: 0,
    pawRestY: 0.85, pawLiftSpan: 0.55,
  });
  // Numbers only: a field that ever held undefined boxes every number stored into it.
  o.dt = num(F.dt, 0.016);
  o.db = num(F.d);
  o.breath = num(F.breath);
  o.mg = F.mg;
  o.bowPose = num(F.bowPose);
  o.sleepBlend = num(F.sp);
  o.stretchBlend = num(A.stretchBlend);
  o.excitedBlend = excited;
  o.idleActActive = sm.act === 'lick' ? 0.85 : 0;
  fillSharedAccessoryMotionCtx(r, ctx, o);
  ctx.bodyRoll = r.cat.rotation.z;
  ctx.bodyPitch = r.cat.rotation.x;
  ctx.bodyBounce = num(F.bounce);
  ctx.upperShearX = num(F.sx);
  ctx.upperShearZ = num(F.fwd);
  ctx.scruffSag = F.d > 0.002 ? clamp(F.d, 0, 1.2) : 0;
  ctx.scruffSway = clamp(num(r.dragSwing), -1, 1);
  handle.update(F.now, r.reduceMotion, ctx);
}

export { mountCatAccessories, updateCatNeckProfile, stepCatAccessoryVisibility, stepCatNeckItemPose, stepCatAccessoriesPhase };
