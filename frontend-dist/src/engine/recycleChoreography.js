// How the pet acts while files hover over it and after a drop: a target pose per phase, and a per-renderer
// smoother that springs the rig toward it. Also home of the batch summary helpers of the drop flow.
import {
  IDLE_RECYCLE_MOTION, createRecycleMotionRecord, resolveSpeciesRecycleAction,
} from './recycleRuntimeBridge.js?v=1';
import { applyConsumeAction, clamp01, lerp, smoothstep } from './recycleConsumeCurves.js?v=1';
import { createSpring, resetSpring, stepSpring } from './motionPhysics.js?v=1';

export {
  RECYCLE_CONFIRM_THRESHOLDS, RECYCLE_CONFIRM_TIMEOUT_MS, RECYCLE_SUCCESS_TOAST_MS, RECYCLE_KIND_TAG_COLORS,
  classifySingleItemKind, extractFileExtension, formatRecycleBytes, resolveRecyclePropVariant, summarizeRecycleItems,
  pickPlayfulConsumeCopy,
} from './recycleSummary.js?v=1';

const PI = Math.PI;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const num = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

function setGuardPaws(r, swing = 0) {
  Object.assign(r.pawL, { active: true, x: -0.34 + 0.08 * swing, y: 1.32, z: 0.98, curl: 0.2 });
  Object.assign(r.pawR, { active: true, x: 0.34 + 0.08 * swing, y: 1.32, z: 0.98, curl: 0.2 });
}

function setGuardLegs(r, c) {
  if (c.species !== 'spider') return;
  Object.assign(r.spiderLegs, { active: true, mode: 'guard', phase: c.p, targetX: c.sx, targetY: c.sy, targetZ: c.sz });
}

function hover(r, c) {
  const e = smoothstep(0, 0.2, c.p);
  const lean = (c.nx - 0.5);
  if (c.zone === 'recycle' && c.blocked) {
    r.torsoFwd = -0.2 * e;
    r.headYaw = 0.36 * Math.sin(14 * c.t) * e;
    r.earDelta = 0.52 * e;
    r.eyeMood = 'wide';
    r.sweatLevel = 0.92 * e;
    setGuardPaws(r);
    setGuardLegs(r, c);
    return;
  }
  const strength = c.zone === 'recycle' ? 1 : c.zone === 'shelf' ? 0.6 : 0.3;
  r.torsoShearX = 0.32 * lean * strength * e;
  r.torsoFwd = (0.08 + 0.18 * c.closeness) * strength * e;
  r.bodyBounceY = 0.035 * Math.abs(Math.sin(5.5 * c.t)) * strength * e;
  r.headYaw = c.yaw * e;
  r.headPitch = c.pitch * e;
  if (c.zone === 'recycle') {
    r.mouthOpen = (0.22 + c.closeness * (c.enhanced ? 0.72 : 0.56)) * e;
    r.tailWag = (0.28 + 0.36 * c.closeness) * e;
    r.eyeMood = 'focused';
    if (c.enhanced) {
      r.bodyRoll = 0.045 * Math.sin(26 * c.t) * e;
      r.sweatLevel = 0.85 * e;
      r.eyeMood = 'wide';
    }
    return;
  }
  r.tailWag = (0.24 + 0.2 * c.closeness) * strength * e;
  r.earDelta = -0.22 * strength * e;
  r.eyeMood = c.zone === 'shelf' && c.closeness > 0.55 ? 'focused' : 'normal';
}

function confirm(r, c) {
  const e = smoothstep(0, 0.2, c.p);
  r.torsoFwd = 0.06 * e;
  r.bodyRoll = 0.03 * Math.sin(22 * c.t) * e;
  r.headRoll = 0.14 * e;
  r.mouthOpen = 0.34 * e;
  r.sweatLevel = 0.96 * e;
  r.eyeMood = 'wide';
  r.gazeX = 0;
  r.gazeY = 0.35;
}

function reject(r, c) {
  const h = Math.sin(PI * c.p);
  const s = Math.sin(6 * PI * c.p) * (1 - 0.3 * c.p);
  r.torsoFwd = -0.22 * h;
  r.headYaw = 0.58 * s;
  r.earDelta = 0.58 * h;
  r.sweatLevel = 0.85 * h;
  r.eyeMood = c.p < 0.8 ? 'wide' : 'normal';
  r.dizzyShake = Math.abs(s);
  setGuardPaws(r, s);
  setGuardLegs(r, c);
}

function leaveSad(r, c) {
  const h = Math.sin(PI * c.p);
  r.bodyBounceY = -0.05 * h;
  r.bodySquash = 0.08 * h;
  r.headPitch = -0.28 * h;
  r.headRoll = 0.12 * h;
  r.headDropY = 0.06 * h;
  r.earDelta = -0.45 * h;
  r.tailLift = -0.3 * h;
  r.eyeMood = c.p < 0.88 ? 'sad' : 'normal';
  r.gazeY = -0.55;
}

function shelfAccept(r, c) {
  const h = Math.sin(PI * c.p);
  r.bodyBounceY = 0.13 * h;
  r.bodySquash = c.p < 0.28 ? 0.12 * Math.sin(PI * c.p / 0.28) : -0.08 * h;
  r.tailWag = 0.58 * h;
  r.eyeMood = c.p < 0.92 ? 'happy' : 'normal';
  setGuardPaws(r);
  r.pawL.y = r.pawR.y = 1.2 + 0.15 * h;
}

const PHASES = { hover, confirm, reject, leave_sad: leaveSad, shelf_accept: shelfAccept };

function computeRecycleCurves(flags, species, t) {
  if (!flags || !flags.active || !flags.phase) return IDLE_RECYCLE_MOTION;
  const p = clamp01(num(flags.progress, 0));
  const nx = clamp(num(flags.cursorNx, 0.5), 0.08, 0.92);
  const ny = clamp(num(flags.cursorNy, 0.34), 0.08, 0.88);
  const zone = flags.dropZone === 'shelf' || flags.dropZone === 'neutral' ? flags.dropZone : 'recycle';
  const enhanced = Boolean(flags.enhanced);
  const action = resolveSpeciesRecycleAction(species, flags.actionVariant);
  const c = {
    p, t: num(t, 0), nx, ny, zone, enhanced, blocked: zone === 'recycle' && Boolean(flags.blocked), species,
    variant: num(flags.actionVariant, 0), cm: enhanced ? 1 : 0.8,
    sx: lerp(-1.28, 1.28, nx), sy: lerp(2.55, 1.18, ny), sz: 1.58,
    closeness: clamp01(1 - Math.hypot(nx - 0.5, ny - 0.42) / 0.52),
    yaw: clamp((nx - 0.5) * 1.12, -0.52, 0.52), pitch: clamp((0.46 - ny) * 0.78, -0.28, 0.38),
  };
  const r = createRecycleMotionRecord();
  Object.assign(r, {
    active: true, blend: 1, phase: flags.phase, progress: p, speciesAction: action, enhanced,
    gazeX: clamp((nx - 0.5) * 2.1, -1, 1), gazeY: clamp((0.44 - ny) * 2, -1, 1),
  });
  Object.assign(r.prop, {
    variant: flags.propVariant || 'paper', kind: flags.primaryKind || 'doc', tagColor: flags.tagColor || '#eb8c34',
    x: c.sx, y: c.sy, z: c.sz, scale: 1,
  });
  if (flags.phase === 'consume') {
    applyConsumeAction(r, action, c);
    if (enhanced && p < 0.72) r.sweatLevel = Math.max(r.sweatLevel, (1 - p / 0.72) * 0.88);
  } else if (PHASES[flags.phase]) {
    PHASES[flags.phase](r, c);
  }
  r.happyEyes = r.eyeMood === 'happy';
  r.wideEyes = r.eyeMood === 'wide';
  r.sadEyes = r.eyeMood === 'sad';
  return r;
}

// Spring channels: [field, f, zeta, limit].
const SPRING_CHANNELS = [
  ['bodyBounceY', 6.2, 0.56, 0.48], ['torsoShearX', 6.2, 0.56, 0.34], ['torsoFwd', 6.2, 0.56, 0.48],
  ['bodySpinY', 5.5, 0.64, 7.2], ['bodySquash', 6.2, 0.56, 0.32], ['headYaw', 4.9, 0.5, 0.72],
  ['headPitch', 4.9, 0.5, 0.62], ['headRoll', 4.9, 0.5, 0.52], ['headDropY', 4.9, 0.5, 0.24],
  ['earDelta', 4.3, 0.4, 0.72], ['deskRetract', 6.8, 0.92, 1.05],
].map(([field, f, zeta, limit]) => ({ field, opts: Object.freeze({ f, zeta, r: 0 }), limit }));
const BLEND_OPTS = Object.freeze({ f: 7.5, zeta: 0.88, r: 0 });
const PROP_OPTS = Object.freeze({ f: 7.4, zeta: 0.68, r: 0 });
const BLENDED = ['bodyPitch', 'bodyYaw', 'bodyRoll', 'tailWag', 'tailLift', 'gazeX', 'gazeY', 'mouthOpen', 'cheekPuff',
  'throatPuff', 'tongueOut', 'sweatLevel', 'dizzyShake'];
const COPIED_PROP = ['variant', 'kind', 'tagColor', 'scale', 'scaleX', 'scaleY', 'scaleZ', 'rotX', 'rotY', 'rotZ', 'crumple',
  'cocoon', 'silkStrand', 'vortex', 'vortexFlash', 'trailIntensity', 'confettiBurst', 'bubblePop', 'haloIntensity'];

function createRecycleMotionSmoother() {
  const springs = {};
  for (const ch of SPRING_CHANNELS) springs[ch.field] = createSpring(0);
  return {
    springs, blend: createSpring(0), propX: createSpring(0), propY: createSpring(0), propZ: createSpring(0),
    wasActive: false, lastPhase: null, out: createRecycleMotionRecord(),
  };
}

function resetRecycleMotionSmoother(sm) {
  for (const spring of Object.values(sm.springs)) resetSpring(spring, 0);
  resetSpring(sm.blend, 0);
  resetSpring(sm.propX, 0);
  resetSpring(sm.propY, 0);
  resetSpring(sm.propZ, 0);
  sm.wasActive = false;
  sm.lastPhase = null;
  return sm;
}

function copyLimb(to, from, active) {
  Object.assign(to, from);
  to.active = Boolean(from.active) && active;
}

function stepRecycleMotion(sm, flags, species, dt, t) {
  const target = computeRecycleCurves(flags, species, t);
  const h = clamp(num(dt, 0.016) || 0.016, 0.001, 0.05);
  const active = target.active;
  const tp = target.prop;
  if (active && !sm.wasActive && tp.visible) {
    resetSpring(sm.propX, tp.x);
    resetSpring(sm.propY, tp.y);
    resetSpring(sm.propZ, tp.z);
  }
  if (sm.lastPhase === 'consume' && target.phase !== 'consume') resetSpring(sm.springs.bodySpinY, 0);
  sm.wasActive = active;
  sm.lastPhase = target.phase;
  const blend = clamp01(stepSpring(sm.blend, active ? 1 : 0, h, BLEND_OPTS, 1.05));
  if (!active && blend < 0.006) {
    resetRecycleMotionSmoother(sm);
    return IDLE_RECYCLE_MOTION;
  }
  const out = sm.out;
  out.active = true;
  out.blend = blend;
  out.phase = target.phase;
  out.progress = target.progress;
  out.speciesAction = target.speciesAction;
  out.enhanced = target.enhanced;
  for (const ch of SPRING_CHANNELS) out[ch.field] = stepSpring(sm.springs[ch.field], target[ch.field], h, ch.opts, ch.limit);
  out.deskRetract = clamp01(out.deskRetract);
  for (const field of BLENDED) out[field] = target[field] * blend;
  out.eyeMood = active ? target.eyeMood : 'normal';
  out.happyEyes = active && target.happyEyes;
  out.wideEyes = active && target.wideEyes;
  out.sadEyes = active && target.sadEyes;
  copyLimb(out.pawL, target.pawL, active);
  copyLimb(out.pawR, target.pawR, active);
  copyLimb(out.spiderLegs, target.spiderLegs, active);
  copyLimb(out.tongue, target.tongue, active);
  if (active) Object.assign(out.bury, target.bury);
  else Object.assign(out.bury, IDLE_RECYCLE_MOTION.bury);
  const op = out.prop;
  op.visible = active && tp.visible;
  for (const field of COPIED_PROP) op[field] = tp[field];
  if (target.phase === 'hover') {
    op.x = stepSpring(sm.propX, tp.x, h, PROP_OPTS, 3.6);
    op.y = stepSpring(sm.propY, tp.y, h, PROP_OPTS, 3.6);
    op.z = stepSpring(sm.propZ, tp.z, h, PROP_OPTS, 3.6);
    const vx = clamp(sm.propX.yd, -6, 6);
    const vy = clamp(sm.propY.yd, -6, 6);
    op.rotZ = tp.rotZ - 0.11 * vx;
    op.rotX = tp.rotX + 0.09 * vy;
    op.rotY = tp.rotY + 0.08 * vx;
  } else {
    op.x = tp.x;
    op.y = tp.y;
    op.z = tp.z;
    resetSpring(sm.propX, tp.x);
    resetSpring(sm.propY, tp.y);
    resetSpring(sm.propZ, tp.z);
  }
  return out;
}

export { computeRecycleCurves, createRecycleMotionSmoother, resetRecycleMotionSmoother, stepRecycleMotion };
