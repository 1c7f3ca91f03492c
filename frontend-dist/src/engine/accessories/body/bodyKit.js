// Shared pieces of the species body items: collar bands on contour rings, bells and charms that hang by
// gravity, cross-body straps with bags, capes with collars, front cloth shells.
import {
  flatMat, rimMat, createBellPendulumState, stepBellPendulumPhysics,
} from '../../shop3DCommon.js?v=1';
import {
  makeContourRingCurve, pointOnBody, buildConformingShellGeo, updateScalableShellGeo, makeAttachmentScaler, clamp, fin, sampleSpeciesTorsoContour,
} from '../torsoContour.js?v=1';
import { bindNeckPendantPhysics } from '../dangleKit.js?v=1';
import { extractParentOrthonormalFrame, applyRigidOrthonormalCompensation, createParentFrame, stepDt } from '../rigidFrame.js?v=1';
import { buildDrapedClothCape, attachCapeDrapeTuck, bindSoftFrontClothPhysics } from '../clothDrape.js?v=1';

const PI = Math.PI;

function item(T, name) {
  const g = new T.Group();
  g.name = name;
  return g;
}

// A tube band around the body at height y (collars, straps, rings).
function collarBand(h, parent, species, y, ringOpts, mat, rim, radius = 0.034, name = 'collarBand') {
  const T = h.THREE;
  const curve = makeContourRingCurve(species, y, ringOpts);
  const band = new T.Group();
  band.name = name;
  h.tube(band, curve, radius, mat, rim, 96, 8, true, 0.012);
  parent.add(band);
  return { band, curve };
}

// A bell on a pivot at the front of a collar, swinging by gravity and never into the chest.
function addCollarBell(h, group, animators, { pos, radius = 0.07, mat, rim, bandHex = '#d49a22', gain = 1, restTiltX = 0, push = null, buildBody = null }) {
  const T = h.THREE;
  const holder = new T.Group();
  holder.name = 'bellHolder';
  holder.position.set(pos[0], pos[1], pos[2]);
  const pivot = new T.Group();
  pivot.name = 'bellPivot';
  const bell = new T.Group();
  if (buildBody) buildBody(bell);
  else addBellBody(h, bell, { radius, mat, rim, bandHex });
  pivot.add(bell);
  holder.add(pivot);
  group.add(holder);
  return bindBell(h, group, animators, { holder, pivot, bell, gain, restTiltX, push });
}

function addBellBody(h, bell, { radius, mat, rim, bandHex }) {
  const T = h.THREE;
  h.outlinedBall(bell, mat, rim, radius, radius * 0.94, radius, 0, -radius, 0, 0.014, 8);
  const band = new T.Mesh(new T.TorusGeometry(radius * 0.98, radius * 0.11, 6, 24), flatMat(bandHex));
  band.rotation.x = PI / 2;
  band.position.y = -radius * 0.85;
  band.renderOrder = 9;
  const slot = new T.Mesh(new T.BoxGeometry(radius * 0.12, radius * 0.45, radius * 0.2), flatMat('#3c260e'));
  slot.position.set(0, -radius * 1.55, radius * 0.88);
  slot.renderOrder = 9;
  const hi = h.ball(flatMat('#fff6cc'), radius * 0.25, radius * 0.18, radius * 0.1, 10);
  hi.position.set(-radius * 0.35, -radius * 0.65, radius * 0.84);
  bell.add(band, slot, hi);
}

function bindBell(h, group, animators, { holder, pivot, bell, gain, restTiltX, push }) {
  const state = createBellPendulumState();
  const frame = createParentFrame();
  const opts = { gain, maxInwardRotX: 0, worldGravRollZ: undefined, worldGravPitchX: undefined };
  let lift = 0;
  const baseZ = holder.position.z;
  const step = (now, ctx) => {
    const c = ctx || {};
    const f = extractParentOrthonormalFrame(holder, frame);
    opts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
    opts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
    stepBellPendulumPhysics(state, now, c, opts);
    if (push) {
      const target = push(c);
      lift = c.reduceMotion ? target : lift + (target - lift) * (1 - Math.exp(-12 * stepDt(c)));
      holder.position.z = (Number.isFinite(holder.userData._scaledBasePosZ) ? holder.userData._scaledBasePosZ : baseZ) + lift;
    }
    pivot.rotation.set(restTiltX + Math.min(0, state.rotX), state.rotY, state.rotZ);
    applyRigidOrthonormalCompensation(pivot, { precomputedFrame: f });
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  (group.userData.rigidPendantNodes || (group.userData.rigidPendantNodes = [])).push(pivot);
  group.userData.bellPendulumTelemetry = state;
  return { holder, pivot, bell };
}

// A charm or bag hung at a body point on a short cord, swinging as a neck pendant of the preset.
function addHangingCharm(h, group, animators, species, { y, angle = PI / 2, pad = 0.06, preset = 'badge', gain = 1, build, cordMat, cordLen = 0.08, scale = 1, pushZ = 0.02, baseRot = null, shearClearance = 0 }) {
  const T = h.THREE;
  const p = pointOnBody(species, y, angle, pad, pad, pad, new T.Vector3());
  const node = new T.Group();
  node.name = 'charmPivot';
  node.position.copy(p);
  if (baseRot) node.rotation.set(baseRot[0], baseRot[1], baseRot[2]);
  node.scale.setScalar(scale);
  if (cordMat && cordLen > 0) {
    const cord = new T.Mesh(new T.CylinderGeometry(0.008, 0.008, cordLen, 6), cordMat);
    cord.position.y = -cordLen / 2;
    cord.renderOrder = 6;
    node.add(cord);
  }
  const body = new T.Group();
  body.position.y = -cordLen;
  build(body);
  node.add(body);
  group.add(node);
  bindNeckPendantPhysics(group, node, animators, preset, { gain, shearClearance, ...(baseRot ? { baseRotX: baseRot[0], baseRotY: baseRot[1], baseRotZ: baseRot[2] } : {}) });
  const scaler = makeAttachmentScaler(node, { baseScale: scale, pushZ, dropY: 0.02 });
  return { node, body, scaler };
}

// A strap from one shoulder across the body to the other hip, as a closed tube.
function crossStrap(h, parent, species, { yHigh, yLow, mat, rim = null, radius = 0.022, side = 1, padF = 0.05, padB = 0.045 }) {
  const T = h.THREE;
  const pts = [];
  const n = 20;
  for (let i = 0; i < n; i += 1) {
    const a = (i / n) * 2 * PI;
    const t = 0.5 + 0.5 * Math.cos(a - (side > 0 ? 0 : PI));
    const y = yLow + (yHigh - yLow) * t;
    pts.push(pointOnBody(species, y, a, 0.04, padF, padB, new T.Vector3()));
  }
  const curve = new T.CatmullRomCurve3(pts, true, 'centripetal');
  const strap = new T.Group();
  strap.name = 'crossStrap';
  h.tube(strap, curve, radius, mat, rim, 80, 6, true, 0.008);
  parent.add(strap);
  return strap;
}

// A draped cape in an inner group with a collar tube at its top; the item scales the cape and folds it in
// the switch box.
function capeItem(h, group, species, options, mat, rim, animators, { collar = null, tuck = true } = {}) {
  const T = h.THREE;
  const inner = new T.Group();
  inner.name = 'capeInner';
  group.add(inner);
  const cape = buildDrapedClothCape(species, options, mat, rim, animators);
  if (cape.rimMesh) inner.add(cape.rimMesh);
  inner.add(cape.coreMesh);
  if (collar) collarBand(h, inner, species, collar.y, collar.ring, collar.mat || mat, collar.rim || rim, collar.radius || 0.04, 'capeCollar');
  group.userData.applyCustomScale = (s) => cape.setScale(s);
  if (tuck) attachCapeDrapeTuck(group, inner);
  return { cape, inner };
}

// A conforming shell in front of the chest that sways as a front cloth.
function frontShellItem(h, group, species, shellOpts, mat, rim, animators, { physics = true } = {}) {
  const T = h.THREE;
  const o = { uSegs: 16, vSegs: 10, ...shellOpts };
  const geo = buildConformingShellGeo(species, o);
  const mesh = new T.Mesh(geo, mat);
  mesh.name = 'frontShell';
  mesh.renderOrder = 6;
  group.add(mesh);
  let outline = null;
  if (rim) {
    outline = new T.Mesh(geo, rim);
    outline.scale.set(1.02, 1.005, 1.02);
    outline.renderOrder = 5;
    group.add(outline);
  }
  const cloth = physics ? bindSoftFrontClothPhysics(mesh, species, { uSegs: o.uSegs, vSegs: o.vSegs, yTop: o.yTop }, animators) : null;
  group.userData.applyCustomScale = (s) => {
    updateScalableShellGeo(geo, species, o, s);
    if (cloth) cloth.syncBase();
  };
  return { mesh, outline, cloth, geo };
}

// The section depth at the front of the body at a height (for placing chest pieces).
function frontZAt(species, y) {
  return sampleSpeciesTorsoContour(species, y, {}).frontZ;
}

// A pendant push forward with the larger paw lift, stretch or sleep (bells, bags), as a function of the context.
function pawSleepPush(paw = 0.053, sleep = 0.04, stretch = 0.03) {
  return (c) => Math.max(paw * Math.max(fin(c.pawLiftL), fin(c.pawLiftR)), sleep * clamp(fin(c.sleepBlend), 0, 1), stretch * fin(c.stretchBlend));
}

// Worn, the wing roots sit on the back surface at 0.48 rx of the wing section and each wing grows (never
// shrinks) until its tip reaches 1.5 rx, so that the pair shows past the head and the body from the front.
const ROOT_RX = 0.48;
const TIP_RX = 1.5;
function fitWingsToBack(T, pivot, wings) {
  const sec = pivot.userData.wingSection;
  if (!sec || !(sec.rx > 0)) return;
  const ws = pivot.scale.x || 1;
  const rx = sec.rx / ws;
  const rootX = ROOT_RX * rx;
  const rootZ = (Math.max(0, sec.rz) / ws) * (1 - Math.sqrt(1 - ROOT_RX * ROOT_RX));
  const box = new T.Box3();
  const toPivot = new T.Matrix4();
  for (const wing of wings) {
    const { w } = wing;
    const s = wing.s || wing.side;
    const part = wing.inner || w;
    w.position.x = s * rootX;
    w.position.z = rootZ;
    pivot.updateMatrixWorld(true);
    toPivot.copy(pivot.matrixWorld).invert();
    box.setFromObject(w).applyMatrix4(toPivot);
    if (box.isEmpty()) continue;
    const tip = s > 0 ? box.max.x : -box.min.x;
    const want = TIP_RX * rx;
    if (tip < want && tip > rootX + 1e-3) part.scale.multiplyScalar((want - rootX) / (tip - rootX));
  }
}

export {
  fitWingsToBack, item, collarBand, addCollarBell, addHangingCharm, crossStrap, capeItem, frontShellItem, frontZAt, pawSleepPush, rimMat, flatMat };
