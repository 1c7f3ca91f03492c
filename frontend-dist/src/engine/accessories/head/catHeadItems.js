// The cat's own head and neck items: the ribbon bow (fish_snack), wizard hat, teacup hat, bell collar and
// winter scarf, with the winter scarf specification the cat renderer also reads.
import { flatMat, rimMat, createProceduralClothMaterial, addLatheMesh, createBellPendulumState, stepBellPendulumPhysics } from '../../shop3DCommon.js?v=1';
import { bindHeadDangle } from '../dangleKit.js?v=1';
import { pivotAt, addBow, outlinedLathe } from '../shapeKit.js?v=1';
import { makeContourRingCurve, pointOnBody } from '../torsoContour.js?v=1';
import { buildKnitRibbonScarf } from '../knitScarf.js?v=1';
import { extractParentOrthonormalFrame, applyRigidOrthonormalCompensation, createParentFrame } from '../rigidFrame.js?v=1';

const PI = Math.PI;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const fin = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);

const CAT_WINTER_SCARF_SPEC = Object.freeze({
  primaryHex: '#d8433a', stripeHex: '#f8f5ec', rimHex: '#8e2a24', knotAngle: PI / 2 + 0.85,
  collar: Object.freeze({ uSegs: 96, vSegs: 10, yBotBase: 1.62, yTopBase: 1.86, frontBotDrop: 0.08, frontTopDrop: 0.05, rimPad: 0.005, repeatX: 4, repeatY: 1 }),
  bridge: Object.freeze({ uSegs: 14, vSegs: 10, angleSpan: 0.42, yMin: 1.56, ySpan: 0.2, baseOff: 0.07, bumpOff: 0.07, rimPad: 0.006 }),
  tailAnchor: Object.freeze({ y: 1.6, angle: PI / 2 + 0.85, padX: 0.05, padF: 0.05, padB: 0.05 }),
  tails: Object.freeze([
    Object.freeze({ name: 'main', da: -0.08, yEnd: 1.02, w: 0.17, drift: -0.1, ph: 0 }),
    Object.freeze({ name: 'rear', da: 0.16, yEnd: 1.16, w: 0.15, drift: 0.12, ph: 1.4 }),
  ]),
  tailGrid: Object.freeze({ nu: 8, nv: 18, coreOff: 0.05, rimOff: 0.044, rimWidthScale: 1.14, rimLenExtra: 0.02 }),
  stripeCanvasYs: Object.freeze([170, 210]),
  tailPivotRotX: -0.22, tailLen: 0.58, shortTailLen: 0.44, shortSeg1Pos: Object.freeze([0, -0.02, -0.004]),
});

// Rotations of the cat renderer's segmented scarf tails for two drops and three sways.
function computeCatWinterScarfTailRotations(drop1 = 0, drop2 = 0, sway1 = 0, sway2 = 0, sway3 = 0) {
  const d1 = Math.max(0, fin(drop1));
  const d2 = Math.max(0, fin(drop2));
  const s1 = fin(sway1);
  const s2 = fin(sway2);
  const s3 = fin(sway3);
  return {
    seg1: { x: -Math.max(0.02, 0.55 * d1), y: 0, z: s1 },
    seg2: { x: -Math.max(0.01, 0.45 * d2), y: 0, z: 1.15 * (s2 - s1) },
    seg3: { x: -Math.max(0, 0.32 * d2), y: 0, z: 1.25 * (s3 - s2) },
    shortSeg1: { x: -0.04 - 0.45 * d1, y: -0.16, z: -0.15 + 0.85 * s1 },
    shortSeg2: { x: -Math.max(0.01, 0.35 * d2), y: 0, z: 1.05 * (s2 - s1) - 0.04 },
  };
}

function buildCatFishSnack(h, animators) {
  const T = h.THREE;
  const group = new T.Group();
  group.name = 'catRibbonBow';
  const root = pivotAt(T, 'ribbonBowPivot', [0.47, 0.63, 0.34], [0.08, 0.24, -0.36]);
  const silk = createProceduralClothMaterial('silk', '#e65568', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const shade = flatMat('#b8354a', { tintRole: 'shade' });
  const rim = rimMat('#5e1624', true);
  for (const side of [-1, 1]) {
    const loopPivot = new T.Group();
    loopPivot.position.set(side * 0.02, 0, 0);
    const loop = h.outlinedBall(loopPivot, silk, rim, 0.11, 0.075, 0.045, side * 0.1, 0.01, 0, 0.014, 7);
    loop.core.rotation.z = side * 0.3;
    loop.rim.rotation.z = side * 0.3;
    const tail = h.outlinedBall(loopPivot, shade, rim, 0.035, 0.095, 0.025, side * 0.05, -0.1, 0, 0.012, 6);
    tail.core.rotation.z = side * 0.4;
    tail.rim.rotation.z = side * 0.4;
    root.add(loopPivot);
    bindHeadDangle(group, loopPivot, animators, {
      rigid: false, kZ: side < 0 ? 68 : 53, cZ: 6, kX: 62, cX: 6.1, gain: 0.7, maxZ: 0.15, maxX: 0.12, gravGain: 0.2, idleAmpZ: 0.035, phase: side < 0 ? 0 : 0.6,
    });
  }
  h.outlinedBall(root, shade, rim, 0.042, 0.046, 0.036, 0, 0, 0.02, 0.012, 8);
  group.add(root);
  return group;
}

function buildCatWizardHat(h, animators) {
  const T = h.THREE;
  const group = new T.Group();
  group.name = 'catWizardHat';
  const pivot = pivotAt(T, 'wizardHatPivot', [0.04, 0.687, 0.04], [0.06, 0, -0.14]);
  const velvet = createProceduralClothMaterial('velvet', '#3b4275', { tintRole: 'primary', starDust: true });
  const shade = flatMat('#262c52', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat('#12152b', true);
  const gold = flatMat('#f6c344');
  const brim = addLatheMesh(pivot, [[0.001, 0.0], [0.46, 0.0], [0.5, 0.018], [0.46, 0.03], [0.2, 0.03]], shade, { segments: 40, outline: rim, outlineScale: 1.04 });
  brim.renderOrder = 5;
  const cone = new T.Group();
  cone.position.y = 0.02;
  pivot.add(cone);
  const pts = [];
  for (let i = 0; i <= 12; i += 1) {
    const t = i / 12;
    pts.push([0.25 * (1 - t) ** 1.1 + 0.008, 0.62 * t]);
  }
  outlinedLathe(cone, pts, velvet, rim, 0.018, 28);
  cone.children.forEach((m) => {
    const p = m.geometry.attributes.position;
    for (let i = 0; i < p.count; i += 1) {
      const y = p.getY(i);
      const bend = Math.max(0, y / 0.62) ** 2.2;
      p.setX(i, p.getX(i) - 0.24 * bend);
      p.setY(i, y - 0.06 * bend);
    }
    p.needsUpdate = true;
    m.geometry.computeVertexNormals();
  });
  const band = new T.Mesh(new T.TorusGeometry(0.235, 0.022, 8, 36), gold);
  band.rotation.x = PI / 2;
  band.position.y = 0.06;
  band.renderOrder = 6;
  pivot.add(band);
  for (const [x, y, z, s] of [[0.05, 0.26, 0.18, 0.05], [-0.1, 0.4, 0.1, 0.035], [0.12, 0.14, 0.21, 0.03]]) {
    const star = new T.Mesh(h.makeStarGeo(s, s * 0.42, 0.012), gold);
    star.position.set(x, y, z);
    star.rotation.y = Math.atan2(x, z) * 0.5;
    star.renderOrder = 7;
    pivot.add(star);
  }
  group.add(pivot);
  bindHeadDangle(group, pivot, animators, { rigid: false, kZ: 79, cZ: 8, kX: 71, cX: 8, gain: 0.64, maxZ: 0.16, maxX: 0.11, gravGain: 0.12, idleAmpZ: 0.048, idleAmpX: 0.023, idleFreq: 3.5 });
  return group;
}

function buildCatTeacupHat(h) {
  const T = h.THREE;
  const group = new T.Group();
  group.name = 'catTeacupHat';
  const pivot = pivotAt(T, 'teacupPivot', [-0.018, 0.655, 0.175], [0.08, -0.19, -0.085], 0.86);
  const china = flatMat('#f4e6d2', { tintRole: 'primary', doubleSide: true });
  const shade = flatMat('#dcc7aa', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat('#6b5236', true);
  const gold = flatMat('#d9a441');
  const tea = flatMat('#a74a24');
  outlinedLathe(pivot, [[0.001, 0], [0.36, 0], [0.4, 0.02], [0.37, 0.035], [0.16, 0.03]], shade, rim, 0.016, 40);
  outlinedLathe(pivot, [[0.13, 0.03], [0.18, 0.06], [0.22, 0.16], [0.245, 0.27], [0.25, 0.3]], china, rim, 0.016, 36);
  const surface = new T.Mesh(new T.CircleGeometry(0.235, 32), tea);
  surface.rotation.x = -PI / 2;
  surface.position.y = 0.275;
  surface.renderOrder = 7;
  const lip = new T.Mesh(new T.TorusGeometry(0.248, 0.012, 6, 36), gold);
  lip.rotation.x = PI / 2;
  lip.position.y = 0.3;
  lip.renderOrder = 7;
  const handle = new T.Mesh(new T.TorusGeometry(0.07, 0.02, 8, 20, PI * 1.2), china);
  handle.position.set(0.25, 0.17, 0);
  handle.rotation.z = -PI / 2 - 0.6;
  handle.renderOrder = 6;
  const handleRim = new T.Mesh(new T.TorusGeometry(0.07, 0.032, 8, 20, PI * 1.2), rim);
  handleRim.position.copy(handle.position);
  handleRim.rotation.copy(handle.rotation);
  handleRim.renderOrder = 5;
  pivot.add(surface, lip, handleRim, handle);
  group.add(pivot);
  group.userData.applyCustomScale = (s) => {
    pivot.scale.setScalar(0.86 * s);
    pivot.position.set(-0.018, 0.655 - 0.056 * (s - 1), 0.175 + 0.21 * (s - 1));
  };
  return group;
}

// The bell collar: a stitched leather band on the neck ring and a bell that hangs by gravity.
function buildCatBellCollar(h, animators) {
  const T = h.THREE;
  const group = new T.Group();
  group.name = 'catBellCollar';
  const leather = createProceduralClothMaterial('leather', '#d9463b', { tintRole: 'primary', repeatX: 6, repeatY: 1 });
  const rim = rimMat('#4f1c17', true);
  const stitch = flatMat('#f3b4a1');
  const curve = makeContourRingCurve('cat', 1.796, { padX: 0.036, padZFront: 0.064, padZBack: 0.042, frontDip: 0.086, segs: 36 });
  const band = new T.Group();
  band.name = 'bellCollarBand';
  h.tube(band, curve, 0.036, leather, rim, 96, 10, true, 0.014);
  const stitchGeo = new T.BoxGeometry(0.018, 0.006, 0.006);
  for (let i = 0; i < 36; i += 1) {
    const u = (i + 0.5) / 36;
    const p = curve.getPointAt(u);
    const tg = curve.getTangentAt(u);
    for (const dy of [-0.02, 0.02]) {
      const s = new T.Mesh(stitchGeo, stitch);
      const out = new T.Vector3(p.x, 0, p.z).normalize();
      s.position.set(p.x + out.x * 0.034, p.y + dy, p.z + out.z * 0.034);
      s.rotation.y = Math.atan2(tg.x, tg.z) + PI / 2;
      s.renderOrder = 7;
      band.add(s);
    }
  }
  group.add(band);
  const front = pointOnBody('cat', 1.71, PI / 2, 0, 0.06, 0);
  const buckle = new T.Group();
  buckle.name = 'bellBuckle';
  buckle.position.set(0, 1.694, front.z + 0.02);
  buckle.userData.checkChestClearance = true;
  buckle.userData.radialPad = 0.02;
  const metal = createProceduralClothMaterial('brushed_metal', '#f6c445', { repeatX: 1, repeatY: 1, tintRole: 'none' });
  const ring = new T.Mesh(new T.TorusGeometry(0.034, 0.011, 8, 20), metal);
  ring.renderOrder = 7;
  buckle.add(ring);
  const pivot = new T.Group();
  pivot.name = 'bellPivot';
  pivot.position.set(0, -0.035, 0.01);
  const bell = new T.Group();
  bell.name = 'bell';
  const bellMat = createProceduralClothMaterial('brushed_metal', '#f6c445', { repeatX: 1, repeatY: 1, tintRole: 'none' });
  const bellRim = rimMat('#6e4a10');
  h.outlinedBall(bell, bellMat, bellRim, 0.112, 0.105, 0.112, 0, -0.105, 0, 0.016, 7);
  const bandRing = new T.Mesh(new T.TorusGeometry(0.11, 0.012, 6, 28), flatMat('#d49a22'));
  bandRing.rotation.x = PI / 2;
  bandRing.position.y = -0.09;
  bandRing.renderOrder = 8;
  const slot = new T.Mesh(new T.BoxGeometry(0.012, 0.05, 0.02), flatMat('#3c260e'));
  slot.position.set(0, -0.17, 0.1);
  slot.renderOrder = 8;
  const hi = h.ball(flatMat('#fff6cc'), 0.028, 0.02, 0.012, 9);
  hi.position.set(-0.04, -0.07, 0.094);
  bell.add(bandRing, slot, hi);
  pivot.add(bell);
  buckle.add(pivot);
  group.add(buckle);
  const state = createBellPendulumState();
  const frame = createParentFrame();
  const telemetry = { rotX: 0, rotY: 0, rotZ: 0, preset: 'metal', rigid: true };
  group.userData.bellPendulumTelemetry = telemetry;
  group.userData.pendantPhysicsTelemetry = telemetry;
  group.userData.rigidPendantNodes = [pivot];
  const opts = { gain: 1, maxInwardRotX: 0, worldGravRollZ: undefined, worldGravPitchX: undefined };
  const step = (now, ctx) => {
    const f = extractParentOrthonormalFrame(buckle, frame);
    opts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
    opts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
    stepBellPendulumPhysics(state, now, ctx, opts);
    pivot.rotation.set(Math.min(0, state.rotX), state.rotY, state.rotZ);
    applyRigidOrthonormalCompensation(pivot, { precomputedFrame: f });
    telemetry.rotX = pivot.rotation.x;
    telemetry.rotY = pivot.rotation.y;
    telemetry.rotZ = pivot.rotation.z;
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  group.userData.applyCustomScale = (s) => {
    const c = clamp(fin(s, 1), 0.7, 1.3);
    bell.scale.setScalar(c);
    const base = buckle.userData._catNeckConformedPos || buckle.userData._bellBasePos || (buckle.userData._bellBasePos = buckle.position.clone());
    buckle.position.set(base.x, base.y, base.z + 0.072 * (c - 1));
  };
  return group;
}

function buildCatWinterScarf(h, animators) {
  const S = CAT_WINTER_SCARF_SPEC;
  const scarf = buildKnitRibbonScarf('cat', h, {
    primaryHex: S.primaryHex, stripeHex: S.stripeHex, rimHex: S.rimHex, namePrefix: 'catWinterScarf', collarStripeCount: 0, collarRepeatX: S.collar.repeatX,
    collar: { uSegs: S.collar.uSegs, vSegs: S.collar.vSegs, yBot: S.collar.yBotBase, yTop: S.collar.yTopBase, botDrop: S.collar.frontBotDrop, topDrop: S.collar.frontTopDrop, rimPad: S.collar.rimPad },
    knot: { angle: S.knotAngle, angleSpan: S.bridge.angleSpan, yMin: S.bridge.yMin, ySpan: S.bridge.ySpan, baseOff: S.bridge.baseOff, bumpOff: S.bridge.bumpOff, rimPad: S.bridge.rimPad },
    knotStripeCount: 0, yAnchor: S.tailAnchor.y, tails: S.tails.map((t) => ({ ...t })), grid: { ...S.tailGrid },
    tailStripeYs: [...S.stripeCanvasYs], tailStripeHeight: 20,
  }, animators);
  return scarf.group;
}

export {
  CAT_WINTER_SCARF_SPEC, computeCatWinterScarfTailRotations, buildCatFishSnack, buildCatWizardHat, buildCatTeacupHat,
  buildCatBellCollar, buildCatWinterScarf, addBow,
};
