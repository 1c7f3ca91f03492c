// The chinchilla's model: a round body re-shaped from its rest copy, a chevroned belly dome, a curled tail, big
// round ears, whiskers, painted eyes, the headphones and the clover sprout, the idle acorn, forelimbs with
// claws, and the rain scene of the break (mushroom umbrella, small white chinchilla, rain and splash drops).
import { gridGeometry } from '../cat/catAnatomyAndRig.js?v=1';
import { createSectionBodyProfile } from '../sectionBody.js?v=1';
import { createFaceMaterial, createFacePatch, createArcMesh, createDizzySpirals, createStarHalo } from '../facePatches.js?v=1';
import { buildHeadphoneModels } from '../deskHeadItems.js?v=1';
import { flatMaterial, sphereMesh as sphere, headphoneMaterialFields, headphoneMaterialsOf } from '../speciesModelKit.js?v=1';
import { buildUprightForelimbs } from '../uprightForelimbs.js?v=1';
import { CHINCHILLA_BELLY_RADII, CHINCHILLA_BODY_SCALE } from '../../chinchillaConfig.js?v=1';
import { RAIN_DROPS, SPLASH_DROPS, rainDropLayout, splashDropLayout } from './chinchillaRain.js?v=1';

const CHINCHILLA_BODY_ROWS = Object.freeze([
  [0, 0, 1, 0.52, -0.88], [0.12, 0.12, 1.12, 0.62, -0.96], [0.42, 0.42, 1.22, 0.74, -1.04], [0.8, 0.8, 1.18, 0.76, -1.0],
  [1.16, 1.16, 1.06, 0.68, -0.9], [1.48, 1.48, 0.92, 0.56, -0.76], [1.78, 1.78, 0.78, 0.45, -0.6], [2.08, 2.08, 0.58, 0.34, -0.44],
]);
const CHINCHILLA_BODY_H = 2.08;
const CHINCHILLA_HEAD_R = Object.freeze([0.88, 0.72, 0.76]);
const CHINCHILLA_HEAD_AT = Object.freeze({ x: 0, y: 1.64, z: 0.09 });
const EAR_AT = Object.freeze({ x: 0.42, y: 0.48, z: -0.02 });
const BELLY_AT = Object.freeze({ x: 0, y: 0.72, z: 0.37 });
const UMBRELLA_AT = Object.freeze({ x: 0.26, y: 2.98, z: 0.08 });
const STEM_POINTS = Object.freeze([[0.32, -0.06, 0.02], [0.88, -0.52, 0.22], [0.96, -1.24, 0.48], [0.84, -1.96, 0.68]]);

function createChinchillaMaterials(r) {
  const T = r.THREE;
  const flat = flatMaterial(T);
  const M = {
    body: flat('#ffffff', { map: r._canvasSlot('body', 256).t }), head: flat('#ffffff', { map: r._canvasSlot('head', 256).t }),
    belly: flat('#ffffff', { map: r._canvasSlot('belly', 512, 256).t }), fur: flat('#967259'), line: flat('#2d2520', { side: T.BackSide }),
    paw: flat('#8c6a52'), claw: flat('#634837'), earOuter: flat('#967259', { side: T.DoubleSide }), earInner: flat('#e2cbb9', { side: T.DoubleSide }),
    nose: flat('#2d2520'), mouth: flat('#2d2520'), mouthInner: flat('#e08b8d'), whisker: flat('#332924'),
    eyeBorder: createFaceMaterial(T, '#2d2520', 2), eyeWhite: createFaceMaterial(T, '#ffffff', 3), pupil: createFaceMaterial(T, '#2a221d', 4),
    spark: createFaceMaterial(T, '#ffffff', 5), lid: createFaceMaterial(T, '#967259', 6), bar: createFaceMaterial(T, '#2d2520', 6),
    happy: flat('#2d2520'), brow: flat('#2d2520'), blush: createFaceMaterial(T, '#f4a8ad', 1, { transparent: true, opacity: 0.6 }),
    leaf: flat('#75b860', { side: T.DoubleSide }), leafShade: flat('#538e42'), leafVein: flat('#b9e39e'), bead: flat('#e8f6d8'),
    dew: flat('#dff5ff', { transparent: true, opacity: 0.85 }),
    acorn: flat('#b67848'), acornShade: flat('#8d562e', { side: T.BackSide }), acornCap: flat('#6c4930'),
    capRed: flat('#df5c52'), capDark: flat('#b84239', { side: T.BackSide }), capDot: flat('#fffbf2'), gill: flat('#f4e6cf', { side: T.DoubleSide }),
    stem: flat('#faf3e6'), miniWhite: flat('#fbf7f1'), miniShade: flat('#ebe5dc'), miniLine: flat('#b9a491', { side: T.BackSide }),
    miniEar: flat('#f5c2be'), miniEyeRim: flat('#4a3b32'), miniEyeWhite: flat('#ffffff'), miniPupil: flat('#261e19'),
    miniBlush: flat('#f69e9e', { transparent: true, opacity: 0.68 }), miniFoot: flat('#efe5d8'), flower: flat('#fffdf7'), flowerCenter: flat('#f6cb52'),
    sprout: flat('#72c763'), rain: flat('#8ecae6', { transparent: true, opacity: 0.72, depthWrite: false }),
    splash: flat('#dff5ff', { transparent: true, opacity: 0.92, depthWrite: false }),
    hit: new T.MeshBasicMaterial({ visible: false }),
    ...headphoneMaterialFields(T),
  };
  r.M = M;
  return M;
}


function tube(T, points, radius, mat, segs = 16) {
  return new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3(points.map(([x, y, z]) => new T.Vector3(x, y, z))), segs, radius, 8, false), mat);
}

// A big rounded ear shell: a sphere whose rings take the width 0.225 (0.78 + 0.38 sin(s^0.74 pi) - 0.14 s),
// height 0.7 s and depth 0.115 (0.84 + 0.24 sin(s pi)), bent back 0.05 s^2, s from root to tip.
function buildChinchillaEarGeometry(T) {
  const g = new T.SphereGeometry(1, 28, 20);
  const p = g.attributes.position;
  for (let i = 0; i < p.count; i += 1) {
    const y = p.getY(i);
    const s = (y + 1) / 2;
    const w = 0.225 * (0.78 + 0.38 * Math.sin(s ** 0.74 * Math.PI) - 0.14 * s);
    const d = 0.115 * (0.84 + 0.24 * Math.sin(s * Math.PI));
    // The ring's own radius is rounded up toward the tip, so that the shell ends in a broad curve.
    const ring = Math.sqrt(Math.max(0, 1 - y * y));
    const full = ring > 1e-6 ? ring ** 0.55 / ring : 0;
    p.setXYZ(i, p.getX(i) * full * w, 0.7 * s, p.getZ(i) * full * d - 0.05 * s * s);
  }
  g.computeVertexNormals();
  return g;
}

// The flat inner ear, 0.236 wide and 0.44 high, slightly cupped.
function buildInnerEarGeometry(T) {
  const g = new T.CircleGeometry(1, 28);
  const p = g.attributes.position;
  for (let i = 0; i < p.count; i += 1) {
    const x = p.getX(i);
    const y = p.getY(i);
    p.setXYZ(i, x * 0.118, 0.2 + y * 0.22, -0.03 * (x * x));
  }
  g.computeVertexNormals();
  return g;
}

function buildHead(r, head) {
  const T = r.THREE;
  const M = r.M;
  const headMesh = new T.Mesh(new T.SphereGeometry(1, 48, 32), M.head);
  headMesh.scale.set(...CHINCHILLA_HEAD_R);
  headMesh.name = 'chinchillaHead';
  head.add(headMesh);
  const jowls = [-1, 1].map((s) => sphere(r, M.head, 0.52, 0.42, 0.48, 0.45 * s, -0.18, 0.06, head));
  const earGeo = buildChinchillaEarGeometry(T);
  const innerGeo = buildInnerEarGeometry(T);
  r._ownGeometries.push(earGeo, innerGeo);
  const ears = {};
  for (const side of ['L', 'R']) {
    const s = side === 'L' ? -1 : 1;
    const group = new T.Group();
    group.position.set(EAR_AT.x * s, EAR_AT.y, EAR_AT.z);
    group.rotation.set(0.06, -0.14 * s, -0.22 * s);
    const rim = new T.Mesh(earGeo, M.line);
    rim.scale.set(1.08, 1.04, 1.12);
    const mesh = new T.Mesh(earGeo, M.earOuter);
    const inner = new T.Mesh(innerGeo, M.earInner);
    inner.position.z = 0.075;
    group.add(rim, mesh, inner);
    head.add(group);
    ears[side] = { group, rim, mesh, inner, side: s };
  }
  const nose = sphere(r, M.nose, 0.062, 0.036, 0.038, 0, -0.018, 0.764, head);
  const mouth = new T.Group();
  mouth.position.set(0, -0.125, 0.746);
  const rimDisc = new T.Mesh(new T.CircleGeometry(1, 24), M.mouth);
  rimDisc.scale.set(0.095 * 1.16, 0.105 * 1.16, 1);
  const innerDisc = new T.Mesh(new T.CircleGeometry(1, 24), M.mouthInner);
  innerDisc.scale.set(0.095, 0.105, 1);
  innerDisc.position.z = 0.003;
  mouth.add(rimDisc, innerDisc);
  mouth.visible = false;
  head.add(mouth);
  // The resting mouth line under the nose.
  const smile = new T.Group();
  for (const s of [-1, 1]) smile.add(tube(T, [[0, -0.045, 0.755], [0.035 * s, -0.075, 0.745], [0.07 * s, -0.06, 0.735]], 0.011, M.mouth, 8));
  smile.add(tube(T, [[0, -0.02, 0.762], [0, -0.045, 0.756]], 0.011, M.mouth, 4));
  head.add(smile);
  const whiskers = new T.Group();
  for (const s of [-1, 1]) {
    for (const [a, b] of [[[0.68, -0.01, 0.43], [1, 0.06, 0.3]], [[0.7, -0.09, 0.41], [1, -0.095, 0.28]]]) {
      whiskers.add(tube(T, [[a[0] * s, a[1], a[2]], [b[0] * s, b[1], b[2]]], 0.011, M.whisker, 6));
      sphere(r, M.whisker, 0.02, 0.02, 0.02, b[0] * s, b[1], b[2], whiskers);
    }
  }
  head.add(whiskers);
  return { headMesh, jowls, ears, nose, mouth, smile, whiskers };
}

function buildEyes(r, head) {
  const T = r.THREE;
  const M = r.M;
  const eyes = {};
  for (const side of ['L', 'R']) {
    eyes[side] = {
      border: createFacePatch(T, M.eyeBorder, head, 4), white: createFacePatch(T, M.eyeWhite, head, 5), pupil: createFacePatch(T, M.pupil, head, 6),
      spark1: createFacePatch(T, M.spark, head, 7), spark2: createFacePatch(T, M.spark, head, 7), starH: createFacePatch(T, M.spark, head, 8),
      starV: createFacePatch(T, M.spark, head, 8), halfLid: createFacePatch(T, M.lid, head, 9), bar: createFacePatch(T, M.bar, head, 6),
      blush: createFacePatch(T, M.blush, head, 3),
      happy: createArcMesh(T, M.happy, head, 0.07, 0.05, 0.018), brow: createArcMesh(T, M.brow, head, 0.07, -0.012, 0.015),
    };
  }
  return eyes;
}

// A heart-shaped leaf, cupped: two lobes meeting at the stem end.
function leafGeometry(T) {
  const s = new T.Shape();
  s.moveTo(0, 0);
  s.bezierCurveTo(-0.02, 0.05, -0.12, 0.06, -0.11, 0.13);
  s.bezierCurveTo(-0.1, 0.18, -0.03, 0.19, 0, 0.14);
  s.bezierCurveTo(0.03, 0.19, 0.1, 0.18, 0.11, 0.13);
  s.bezierCurveTo(0.12, 0.06, 0.02, 0.05, 0, 0);
  const g = new T.ShapeGeometry(s, 10);
  const p = g.attributes.position;
  for (let i = 0; i < p.count; i += 1) p.setZ(i, 0.35 * p.getX(i) * p.getX(i) + 0.6 * p.getY(i) * p.getY(i));
  g.computeVertexNormals();
  return g;
}

// The chinchilla's "glasses": a three-leaf clover sprouting from the crown.
function buildSprout(r, head) {
  const T = r.THREE;
  const M = r.M;
  const root = new T.Group();
  root.position.set(0, 0.685, 0.04);
  const mound = sphere(r, M.leafShade, 0.07, 0.035, 0.06, 0, 0, 0, root);
  const stem = tube(T, [[0, 0, 0], [0.03, 0.1, 0.02], [0.01, 0.2, 0.03], [-0.01, 0.26, 0.02]], 0.02, M.leafShade, 10);
  root.add(stem);
  const top = new T.Group();
  top.position.set(-0.01, 0.26, 0.02);
  root.add(top);
  const geo = leafGeometry(T);
  r._ownGeometries.push(geo);
  const leaves = [];
  for (let i = 0; i < 3; i += 1) {
    const g = new T.Group();
    g.rotation.set(0, (i * 2 * Math.PI) / 3, 0);
    const leaf = new T.Mesh(geo, M.leaf);
    leaf.rotation.x = -1.1;
    g.add(leaf);
    const vein = new T.Mesh(new T.BoxGeometry(0.006, 0.13, 0.004), M.leafVein);
    vein.position.set(0, 0.06, 0.05);
    vein.rotation.x = -1.1;
    g.add(vein);
    top.add(g);
    leaves.push(leaf);
  }
  sphere(r, M.bead, 0.022, 0.022, 0.022, 0, 0.01, 0, top);
  sphere(r, M.dew, 0.018, 0.016, 0.018, 0.06, 0.035, 0.07, top);
  root.visible = false;
  head.add(root);
  return { root, mound, stem, leaves };
}

function buildAcorn(r, parent) {
  const M = r.M;
  const T = r.THREE;
  const g = new T.Group();
  g.position.set(0, 1.02, 0.96);
  sphere(r, M.acornShade, 0.145 * 1.1, 0.145 * 1.25, 0.145 * 1.1, 0, 0, 0, g);
  sphere(r, M.acorn, 0.145 * 0.95, 0.145 * 1.15, 0.145 * 0.95, 0, 0, 0, g);
  const cap = sphere(r, M.acornCap, 0.15, 0.075, 0.15, 0, 0.12, 0, g);
  const stem = new T.Mesh(new T.CylinderGeometry(0.014, 0.018, 0.06, 8), M.acornCap);
  stem.position.y = 0.21;
  g.add(stem);
  g.visible = false;
  parent.add(g);
  return { group: g, cap };
}

// The mushroom umbrella: a scalloped red cap (the upper 52 % of a sphere, widened and flattened), cream gills,
// eleven dots, three dew drops and a curved stem.
function buildUmbrella(r, parent) {
  const T = r.THREE;
  const M = r.M;
  const pivot = new T.Group();
  pivot.position.set(UMBRELLA_AT.x, UMBRELLA_AT.y, UMBRELLA_AT.z);
  const root = new T.Group();
  root.scale.setScalar(0.84);
  pivot.add(root);
  const thetaMax = Math.acos(1 - 2 * 0.52);
  const capGeo = new T.SphereGeometry(1.18, 40, 14, 0, Math.PI * 2, 0, thetaMax);
  const p = capGeo.attributes.position;
  for (let i = 0; i < p.count; i += 1) {
    const x = p.getX(i);
    const y = p.getY(i);
    const z = p.getZ(i);
    const edge = Math.acos(Math.max(-1, Math.min(1, y / 1.18))) / thetaMax;
    const k = 1 + 0.036 * Math.sin(9 * Math.atan2(z, x)) * edge * edge;
    p.setXYZ(i, x * 1.06 * k, y * 0.54, z * 1.06 * k);
  }
  capGeo.computeVertexNormals();
  const capRim = new T.Mesh(capGeo, M.capDark);
  capRim.scale.setScalar(1.03);
  const cap = new T.Mesh(capGeo, M.capRed);
  root.add(capRim, cap);
  const rimY = 1.18 * Math.cos(thetaMax) * 0.54;
  const gills = new T.Mesh(new T.CircleGeometry(1.18 * 1.04, 40), M.gill);
  gills.rotation.x = Math.PI / 2;
  gills.position.y = rimY + 0.01;
  root.add(gills);
  for (let i = 0; i < 11; i += 1) {
    const a = i * 2.4;
    const t = 0.18 + 0.62 * (((i * 7) % 11) / 11);
    const th = t * thetaMax;
    const x = Math.sin(th) * Math.cos(a) * 1.18 * 1.06;
    const z = Math.sin(th) * Math.sin(a) * 1.18 * 1.06;
    const y = Math.cos(th) * 1.18 * 0.54;
    const dot = sphere(r, M.capDot, 0.11 - 0.04 * t, 0.03, 0.11 - 0.04 * t, x, y + 0.01, z, root);
    dot.lookAt(x * 2, y * 4 + 1, z * 2);
  }
  for (const [x, z] of [[0.5, 0.7], [-0.7, 0.45], [0.1, -0.9]]) sphere(r, M.dew, 0.05, 0.06, 0.05, x, rimY - 0.02, z, root);
  const stem = new T.Group();
  stem.add(tube(T, STEM_POINTS, 0.058 + 0.014, M.capDark, 20), tube(T, STEM_POINTS, 0.058, M.stem, 20));
  root.add(stem);
  const hit = new T.Mesh(r._unitSphere, M.hit);
  hit.scale.set(1.3, 0.7, 1.3);
  hit.position.y = 0.25;
  root.add(hit);
  parent.add(pivot);
  return { pivot, root, cap, hit, stem };
}

// The small white chinchilla under the umbrella with a five-petal flower on its head.
function buildMiniChinchilla(r, parent) {
  const T = r.THREE;
  const M = r.M;
  const root = new T.Group();
  const body = new T.Group();
  root.add(body);
  sphere(r, M.miniLine, 0.37, 0.33, 0.32, 0, 0.32, 0, body);
  sphere(r, M.miniWhite, 0.355, 0.315, 0.305, 0, 0.32, 0, body);
  body.add(tube(T, [[0.2, 0.12, -0.24], [0.36, 0.2, -0.28], [0.4, 0.34, -0.22], [0.32, 0.42, -0.16]], 0.08, M.miniShade, 10));
  for (const s of [-1, 1]) {
    const ear = new T.Group();
    ear.position.set(0.13 * s, 0.58, -0.02);
    ear.rotation.z = -0.22 * s;
    sphere(r, M.miniLine, 0.1, 0.2, 0.06, 0, 0.12, 0, ear);
    sphere(r, M.miniWhite, 0.09, 0.19, 0.055, 0, 0.12, 0, ear);
    sphere(r, M.miniEar, 0.055, 0.13, 0.02, 0, 0.12, 0.04, ear);
    body.add(ear);
    sphere(r, M.miniEyeRim, 0.06, 0.066, 0.02, 0.12 * s, 0.38, 0.28, body);
    sphere(r, M.miniEyeWhite, 0.05, 0.056, 0.022, 0.12 * s, 0.38, 0.29, body);
    sphere(r, M.miniPupil, 0.034, 0.04, 0.02, 0.12 * s, 0.375, 0.302, body);
    sphere(r, M.miniEyeWhite, 0.012, 0.012, 0.01, 0.12 * s + 0.012, 0.395, 0.318, body);
    sphere(r, M.miniBlush, 0.05, 0.03, 0.01, 0.2 * s, 0.3, 0.27, body);
    sphere(r, M.miniWhite, 0.07, 0.06, 0.08, 0.14 * s, 0.16, 0.26, body);
    sphere(r, M.miniFoot, 0.08, 0.04, 0.1, 0.15 * s, 0.03, 0.14, body);
  }
  sphere(r, M.nose, 0.022, 0.015, 0.012, 0, 0.33, 0.305, body);
  const flower = new T.Group();
  flower.position.set(0.04, 0.64, 0.06);
  for (let i = 0; i < 5; i += 1) {
    const a = (i / 5) * Math.PI * 2;
    sphere(r, M.flower, 0.05, 0.012, 0.032, Math.cos(a) * 0.05, 0, Math.sin(a) * 0.05, flower).rotation.y = -a;
  }
  sphere(r, M.flowerCenter, 0.024, 0.016, 0.024, 0, 0.008, 0, flower);
  sphere(r, M.sprout, 0.05, 0.01, 0.022, -0.06, -0.01, 0.04, flower).rotation.y = 0.6;
  body.add(flower);
  const hit = new T.Mesh(r._unitSphere, M.hit);
  hit.scale.set(0.42, 0.45, 0.4);
  hit.position.y = 0.35;
  root.add(hit);
  parent.add(root);
  return { root, body, flower, hit };
}

function buildRainScene(r, parent) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  group.visible = false;
  const umbrella = buildUmbrella(r, group);
  const mini = buildMiniChinchilla(r, group);
  const dropGeo = new T.CylinderGeometry(0.012, 0.012, 0.19, 6);
  const drops = [];
  for (let i = 0; i < RAIN_DROPS; i += 1) {
    const m = new T.Mesh(dropGeo, M.rain);
    m.rotation.z = 0.16;
    m.userData.layout = rainDropLayout(i);
    group.add(m);
    drops.push(m);
  }
  const splash = [];
  for (let i = 0; i < SPLASH_DROPS; i += 1) {
    const m = new T.Mesh(r._unitSphere, M.splash);
    m.scale.setScalar(0.038);
    m.userData.layout = splashDropLayout(i);
    m.visible = false;
    group.add(m);
    splash.push(m);
  }
  parent.add(group);
  return { group, umbrella, mini, drops, splash };
}

function buildHindFeet(r, parent) {
  return [-1, 1].map((s) => {
    const g = new r.THREE.Group();
    g.position.set(0.54 * s, 0.105, 0.44);
    g.rotation.y = 0.22 * s;
    sphere(r, r.M.line, 0.256, 0.146, 0.276, 0, 0, 0, g);
    sphere(r, r.M.paw, 0.24, 0.13, 0.26, 0, 0, 0, g);
    for (const x of [-0.065, 0, 0.065]) sphere(r, r.M.claw, 0.02, 0.02, 0.03, x, 0.03, 0.25, g);
    parent.add(g);
    return { group: g, rest: { x: 0.54 * s, y: 0.105, z: 0.44 } };
  });
}

function buildChinchillaModel(r) {
  const T = r.THREE;
  const M = r.M;
  r._unitSphere = new T.SphereGeometry(1, 32, 24);
  r._ownGeometries = [];
  const root = new T.Group();
  root.position.set(0, 0, 0.08);
  root.scale.setScalar(CHINCHILLA_BODY_SCALE);
  const pivot = new T.Group();
  root.add(pivot);
  const torso = new T.Group();
  pivot.add(torso);
  const profile = createSectionBodyProfile(T, { rows: CHINCHILLA_BODY_ROWS, height: CHINCHILLA_BODY_H, round: 0.13, narrow: { amount: 0.64, from: 1.8, shift: 0.07 } });
  const bodyGeo = gridGeometry(T, 52, 36, profile.point);
  const bodyMesh = new T.Mesh(bodyGeo, M.body);
  bodyMesh.name = 'chinchillaBody';
  torso.add(bodyMesh);
  r.bodyRest = Float32Array.from(bodyGeo.attributes.position.array);
  const belly = new T.Mesh(new T.SphereGeometry(1, 40, 24), M.belly);
  belly.scale.set(...CHINCHILLA_BELLY_RADII);
  belly.position.set(BELLY_AT.x, BELLY_AT.y, BELLY_AT.z);
  belly.name = 'chinchillaBelly';
  torso.add(belly);
  const tail = new T.Group();
  tail.position.set(0.58, 0.22, -0.5);
  const tailPts = [[0, 0, 0], [0.26, 0.04, -0.1], [0.5, 0.18, -0.12], [0.6, 0.4, -0.06], [0.58, 0.56, 0.02]].map(([x, y, z]) => new T.Vector3(x, y, z));
  const tailCurve = new T.CatmullRomCurve3(tailPts);
  const tailGeo = new T.TubeGeometry(tailCurve, 24, 1, 12, false);
  // The tail's radius along its length: 0.22 at the root, 0.24 in the middle, 0.165 at the rounded tip.
  const tp = tailGeo.attributes.position;
  const c = new T.Vector3();
  for (let i = 0; i < tp.count; i += 1) {
    const ring = Math.floor(i / 13);
    const t = ring / 24;
    tailCurve.getPointAt(t, c);
    const rad = t < 0.5 ? 0.22 + 0.04 * t : 0.24 - 0.15 * (t - 0.5);
    const dx = tp.getX(i) - c.x;
    const dy = tp.getY(i) - c.y;
    const dz = tp.getZ(i) - c.z;
    const len = Math.hypot(dx, dy, dz) || 1;
    tp.setXYZ(i, c.x + (dx / len) * rad, c.y + (dy / len) * rad, c.z + (dz / len) * rad);
  }
  tailGeo.computeVertexNormals();
  const tailRim = new T.Mesh(tailGeo, M.line);
  tailRim.scale.setScalar(1.02);
  const tailMesh = new T.Mesh(tailGeo, M.fur);
  const tailTip = sphere(r, M.fur, 0.165, 0.165, 0.165, 0.58, 0.56, 0.02);
  tail.add(tailRim, tailMesh, tailTip);
  pivot.add(tail);
  const neck = new T.Group();
  neck.position.set(0, 1.3, 0.1);
  const wings = new T.Group();
  wings.position.set(0, 1.2, -0.6);
  torso.add(neck, wings);
  const head = new T.Group();
  head.position.set(CHINCHILLA_HEAD_AT.x, CHINCHILLA_HEAD_AT.y, CHINCHILLA_HEAD_AT.z);
  pivot.add(head);
  r.scene.add(root);
  r.bodyRoot = root;
  r.bodyPivot = pivot;
  r.torso = torso;
  r.bodyMesh = bodyMesh;
  r.belly = belly;
  r.tailGroup = tail;
  r.tailMesh = tailMesh;
  r.neckAccessoryGroup = neck;
  r.wingsAccessoryGroup = wings;
  r.head = head;
  const h = buildHead(r, head);
  r.headMesh = h.headMesh;
  r.jowls = h.jowls;
  r.ears = h.ears;
  r.noseMesh = h.nose;
  r.yawnMouth = h.mouth;
  r.smile = h.smile;
  r.whiskers = h.whiskers;
  r.eyes = buildEyes(r, head);
  r.dizzyFx = createDizzySpirals(T, head, { radius: 0.132, turns: 2.15, ink: '#2a221d', paper: '#ffffff', at: { x: 0.34, y: 0.082, z: 0.7 } });
  r.starHalo = createStarHalo(T, head, { rx: 0.68, rz: 0.38, up: 1.26, tilt: 0.22 });
  const items = new T.Group();
  head.add(items);
  r.headAccessoryGroup = items;
  r.headphonesGroup = items;
  const hp = buildHeadphoneModels(T, items, headphoneMaterialsOf(M), r._unitSphere, {
    halfX: 0.9, baseY: 0.06, top: 0.79, z: 0.04, band: 0.064, cup: [0.13, 0.21, 0.19],
  });
  r.sprout = buildSprout(r, items);
  r.headphoneModels = { classic: hp.classic, retro: hp.retro, glasses: r.sprout.root };
  r.acorn = buildAcorn(r, root);
  r.hindFeet = buildHindFeet(r, root);
  // The rain scene stands beside the chinchilla, not in its group: the group's bounds make its hit rectangle.
  const scene = new T.Group();
  scene.position.copy(root.position);
  scene.scale.copy(root.scale);
  r.scene.add(scene);
  r.rainRoot = scene;
  r.rain = buildRainScene(r, scene);
  buildUprightForelimbs(r, {
    coreMat: M.fur, rimMat: M.line, radius: { base: 0.218, from: 1, to: 0.743 }, rimExtra: [0.014, 0.014], footScale: 1,
    pawMat: M.paw, dockPaw: { scale: 0.96, widthScale: 1.04 },
    buildFoot: (side, foot, vp) => {
      const g = new T.Group();
      sphere(r, M.line, 0.211, 0.161, 0.231, 0, 0, 0, g);
      sphere(r, M.paw, 0.195, 0.145, 0.215, 0, 0, 0, g);
      for (const x of [-0.055, 0, 0.055]) sphere(r, M.claw, 0.018, 0.018, 0.026, x, 0.02, 0.205, g);
      foot.add(g);
      vp.parts.push(g);
      vp.root = sphere(r, M.fur, 0.22, 0.22, 0.22, 0, 0, 0);
      r.scene.add(vp.root);
    },
  });
  return r;
}

export {
  CHINCHILLA_BODY_ROWS, CHINCHILLA_BODY_H, CHINCHILLA_HEAD_R, CHINCHILLA_HEAD_AT, EAR_AT as CHINCHILLA_EAR_AT, BELLY_AT as CHINCHILLA_BELLY_AT,
  createChinchillaMaterials, buildChinchillaModel, buildChinchillaEarGeometry,
};
