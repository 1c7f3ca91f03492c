// Small shared pieces of the head and body items: head dangles bound to pivots, the neck pendant and rigid
// anti-shear binders, sparkles, and the shared phase driver.
import {
  extractParentOrthonormalFrame, applyRigidOrthonormalCompensation, createHeadDangleState, stepHeadDanglePhysics,
  createParentFrame, stepDt,
} from './rigidFrame.js?v=1';
import { createNeckPendantState, stepNeckPendantPhysics } from './pendantPhysics.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const fin = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);

function rigidNodesOf(item) {
  return item.userData.rigidPendantNodes || (item.userData.rigidPendantNodes = []);
}

// A head dangle on `node`: its rotation is its base plus the dangle's roll and pitch; rigid nodes keep their
// shape on a squashed head. Pose-driven (with reduced motion it rests where gravity puts it).
function bindHeadDangle(item, node, animators, { rigid = true, baseRotX, baseRotY, baseRotZ, onStep = null, ...dangle } = {}) {
  const state = createHeadDangleState();
  const frame = createParentFrame();
  const bx = Number.isFinite(baseRotX) ? baseRotX : node.rotation.x;
  const by = Number.isFinite(baseRotY) ? baseRotY : node.rotation.y;
  const bz = Number.isFinite(baseRotZ) ? baseRotZ : node.rotation.z;
  const opts = { ...dangle, worldGravRollZ: undefined, worldGravPitchX: undefined };
  if (rigid) rigidNodesOf(item).push(node);
  const step = (now, ctx) => {
    const f = node.parent ? extractParentOrthonormalFrame(node.parent, frame) : null;
    opts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
    opts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
    stepHeadDanglePhysics(state, now, ctx, opts);
    node.rotation.set(bx + state.rotX, by, bz + state.rotZ);
    if (onStep) onStep(state, now, ctx);
    if (rigid) applyRigidOrthonormalCompensation(node, { precomputedFrame: f });
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return state;
}

const BELLY_TILT = Object.freeze({ badge: -1.48, camera: -1.3 });
const BELLY_LIFT = Object.freeze({ badge: 0.26, camera: 0.66 });

// A pendant hanging on the chest: the neck pendant spring, a belly push at the front, rigid compensation.
function bindNeckPendantPhysics(item, node, animators, preset = 'badge', options = {}) {
  const state = createNeckPendantState();
  const frame = createParentFrame();
  const bx = Number.isFinite(options.baseRotX) ? options.baseRotX : node.rotation.x;
  const by = Number.isFinite(options.baseRotY) ? options.baseRotY : node.rotation.y;
  const bz = Number.isFinite(options.baseRotZ) ? options.baseRotZ : node.rotation.z;
  const front = node.position.z >= 0;
  const tilt = front ? (Number.isFinite(options.bellyFrontTiltX) ? options.bellyFrontTiltX : (BELLY_TILT[preset] ?? -0.65)) : 0;
  const lift = front ? (Number.isFinite(options.bellyFrontLiftZ) ? options.bellyFrontLiftZ : (BELLY_LIFT[preset] ?? 0.18)) : 0;
  const maxInward = Number.isFinite(options.maxInwardRotX) ? options.maxInwardRotX : 0;
  const rigid = options.rigid !== false;
  const shearClearance = fin(options.shearClearance);
  const telemetry = { rotX: bx, rotY: by, rotZ: bz, preset, rigid };
  item.userData.pendantPhysicsTelemetry = telemetry;
  if (rigid) rigidNodesOf(item).push(node);
  const stepOpts = { preset, gain: fin(options.gain, 1), maxInwardRotX: maxInward, worldGravRollZ: undefined, worldGravPitchX: undefined };
  let moved = false;
  const baseZ = node.position.z;
  const step = (now, ctx) => {
    const c = ctx || {};
    const f = node.parent ? extractParentOrthonormalFrame(node.parent, frame) : null;
    stepOpts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
    stepOpts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
    stepNeckPendantPhysics(state, now, c, stepOpts);
    const belly = fin(c.bellyFront);
    const shear = Math.min(0.28, Math.abs(fin(c.upperShearX)));
    const push = belly * lift + shearClearance * shear;
    if (push !== 0 || moved) {
      const z0 = Number.isFinite(node.userData._scaledBasePosZ) ? node.userData._scaledBasePosZ : baseZ;
      node.position.z = z0 + push;
      moved = push !== 0;
    }
    node.rotation.set(bx + Math.min(maxInward, state.rotX) + belly * tilt, by + state.rotY, bz + state.rotZ);
    if (typeof options.onStep === 'function') options.onStep(state, now, c, f);
    if (rigid) applyRigidOrthonormalCompensation(node, { precomputedFrame: f });
    telemetry.rotX = node.rotation.x;
    telemetry.rotY = node.rotation.y;
    telemetry.rotZ = node.rotation.z;
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return state;
}

// A pivot at `anchor` (torso space) holding a child that puts authored torso-space geometry back in place:
// stripping the shear at the pivot keeps the item where it hangs instead of about the torso's origin.
function anchoredPivot(T, name, [x, y, z]) {
  const pivot = new T.Group();
  pivot.name = name;
  pivot.position.set(x, y, z);
  const content = new T.Group();
  content.position.set(-x, -y, -z);
  pivot.add(content);
  return { pivot, content };
}

// A rigid node whose inherited shear is stripped each frame after the caller's step.
function bindRigidAntiShear(item, node, animators, { onStep = null } = {}) {
  rigidNodesOf(item).push(node);
  const step = (now, ctx) => {
    if (onStep) onStep(now, ctx);
    applyRigidOrthonormalCompensation(node);
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return step;
}

// A phase that advances at `speed` per second times an awake blend (1 - sleep, followed at rate 7);
// it stops with reduced motion. Not pose-driven.
function createPhaseDriver(speed = 1) {
  const d = { phase: 0, awake: 1 };
  d.step = (ctx) => {
    const c = ctx || {};
    if (c.reduceMotion) return d.phase;
    const dt = stepDt(c);
    d.awake += (1 - clamp(fin(c.sleepBlend), 0, 1) - d.awake) * (1 - Math.exp(-7 * dt));
    d.phase += speed * dt * d.awake;
    return d.phase;
  };
  return d;
}

// A flat four-point star geometry of radii outer and inner (sparkles).
function sparkleGeometry(T, outer = 0.06, inner = 0.02) {
  const shape = new T.Shape();
  for (let i = 0; i < 8; i += 1) {
    const a = Math.PI / 2 + (i * Math.PI) / 4;
    const r = i % 2 ? inner : outer;
    if (i === 0) shape.moveTo(Math.cos(a) * r, Math.sin(a) * r); else shape.lineTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  shape.closePath();
  return new T.ShapeGeometry(shape);
}

export { anchoredPivot, bindHeadDangle, bindNeckPendantPhysics, bindRigidAntiShear, createPhaseDriver, sparkleGeometry, rigidNodesOf };
