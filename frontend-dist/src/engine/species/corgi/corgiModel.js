// The corgi's model: a golden seated body with a cream bib, tall rounded ears, a cream muzzle with nose and
// tongue, painted eyes, the built-in headphones, aviator goggles and red scarf, the break "sploot" with its
// heart-shaped rear, the sleeping loaf, hind feet, stub tail and forelimbs in white socks.
import { gridGeometry } from '../cat/catAnatomyAndRig.js?v=1';
import { createSectionBodyProfile } from '../sectionBody.js?v=1';
import { createFaceMaterial, createFacePatch, createArcMesh, createDizzySpirals, createStarHalo } from '../facePatches.js?v=1';
import { buildHeadphoneModels } from '../deskHeadItems.js?v=1';
import { flatMaterial, sphereMesh as sphere, headphoneMaterialFields, headphoneMaterialsOf } from '../speciesModelKit.js?v=1';
import { buildUprightForelimbs } from '../uprightForelimbs.js?v=1';

const CORGI_BODY_ROWS = Object.freeze([
  [0, 0, 0.96, 0.5, -1.04], [0.1, 0.08, 1.04, 0.56, -1.14], [0.36, 0.34, 1.14, 0.64, -1.24], [0.72, 0.68, 1.13, 0.68, -1.22],
  [1.08, 1.02, 1.02, 0.65, -1.08], [1.42, 1.34, 0.88, 0.58, -0.88], [1.7, 1.64, 0.74, 0.48, -0.68], [1.92, 1.92, 0.58, 0.38, -0.5],
]);
const CORGI_HEAD_R = Object.freeze([0.94, 0.68, 0.76]);
const CORGI_HEAD_SHOWN = 0.88;
const CORGI_HEAD_Y = 1.78;
const CORGI_HEAD_Z = 0.14;
const EAR_AT = Object.freeze({ x: 0.5, y: 0.32, z: -0.02 });

function createCorgiMaterials(r) {
  const T = r.THREE;
  const flat = flatMaterial(T);
  const M = {
    body: flat('#ffffff', { map: r._canvasSlot('body', 256).t }), head: flat('#ffffff', { map: r._canvasSlot('head', 256).t }),
    sploot: flat('#ffffff', { map: r._canvasSlot('sploot', 256).t }), fur: flat('#f0b35e'), furShade: flat('#da963d'), line: flat('#4a2e1d', { side: T.BackSide }),
    cream: flat('#fffdf8'), creamShade: flat('#ede1d0'), paw: flat('#fffdf8'), nose: flat('#3a2216'), glint: flat('#ffffff'), mouthLine: flat('#3a2216'),
    mouthOpen: flat('#5a2a22'), tongue: flat('#f4858e'), tongueCrease: flat('#dc606d'), earOuter: flat('#eeb05a'), earInner: flat('#fff6e8'),
    earRim: flat('#4a2e1d'), toeBean: flat('#4a2e1d'), seam: flat('#ede1d0'),
    eye: createFaceMaterial(T, '#331e14', 2), spark: createFaceMaterial(T, '#ffffff', 3), star: createFaceMaterial(T, '#fff7c2', 3.5),
    lid: createFaceMaterial(T, '#f0b35e', 4), lidLine: createFaceMaterial(T, '#4a2e1d', 4.5), happy: flat('#3a2216'), brow: flat('#3a2216'),
    blush: createFaceMaterial(T, '#f7969e', 1, { transparent: true, opacity: 0.72 }),
    leather: flat('#6b4226'), brass: flat('#d4a259'), lens: flat('#3b2e28'), lensGlint: flat('#ffffff'),
    scarf: flat('#d9483b'), scarfShade: flat('#b3352a'),
    hit: new T.MeshBasicMaterial({ visible: false }),
    ...headphoneMaterialFields(T),
  };
  r.M = M;
  return M;
}


// The corgi's outer ear: a tall rounded outline 0.58 wide and 0.79 high with a root plug, bevelled and extruded
// 0.1 deep; the inner ear is the same outline at 0.6 x 0.66 of its size, 0.04 deep, without the plug.
function buildCorgiOuterEarGeometry(THREE, { inner = false } = {}) {
  const w = inner ? 0.58 * 0.6 : 0.58;
  const h = inner ? 0.79 * 0.66 : 0.79;
  const plug = inner ? 0 : 0.1;
  // The side curves reach 0.91 of `half` at their widest and the tip 0.97 of `body` above the root.
  const half = w / 2 / 0.91;
  const body = (h - plug) / 0.97;
  const s = new THREE.Shape();
  s.moveTo(-half * 0.62, -plug);
  s.lineTo(half * 0.62, -plug);
  s.lineTo(half * 0.86, 0);
  s.quadraticCurveTo(half * 1.08, body * 0.4, half * 0.34, body * 0.9);
  s.quadraticCurveTo(0, body * 1.04, -half * 0.34, body * 0.9);
  s.quadraticCurveTo(-half * 1.08, body * 0.4, -half * 0.86, 0);
  s.lineTo(-half * 0.62, -plug);
  const depth = inner ? 0.04 : 0.1;
  const g = new THREE.ExtrudeGeometry(s, {
    depth, bevelEnabled: true, bevelThickness: inner ? 0.008 : 0.022, bevelSize: inner ? 0.008 : 0.02, bevelSegments: 3, curveSegments: 14,
  });
  g.translate(0, 0, -depth / 2);
  return g;
}

function buildHead(r, headScaled) {
  const T = r.THREE;
  const M = r.M;
  const headMesh = new T.Mesh(new T.SphereGeometry(1, 48, 32), M.head);
  headMesh.scale.set(...CORGI_HEAD_R);
  headMesh.name = 'corgiHead';
  headScaled.add(headMesh);
  const cheeks = [-1, 1].map((s) => sphere(r, M.head, 0.415, 0.305, 0.375, 0.55 * s, -0.165, 0.1, headScaled));
  const tufts = [-1, 1].map((s) => sphere(r, M.fur, 0.19, 0.125, 0.165, 0.79 * s, -0.215, 0.055, headScaled));
  const snout = new T.Group();
  snout.position.set(0, -0.2, 0.66);
  headScaled.add(snout);
  const muzzle = sphere(r, M.cream, 0.265, 0.195, 0.205, 0, 0, 0, snout);
  const jowls = [-1, 1].map((s) => sphere(r, M.cream, 0.165, 0.12, 0.14, 0.11 * s, -0.045, 0.05, snout));
  const nose = sphere(r, M.nose, 0.088, 0.064, 0.056, 0, 0.09, 0.17, snout);
  sphere(r, M.glint, 0.022, 0.014, 0.01, -0.024, 0.118, 0.218, snout);
  const mouth = new T.Group();
  mouth.position.set(0, 0.03, 0.18);
  mouth.add(new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3([new T.Vector3(0, 0.02, 0.01), new T.Vector3(0, -0.04, 0.02)]), 4, 0.012, 5), M.mouthLine));
  for (const s of [-1, 1]) {
    mouth.add(new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3([
      new T.Vector3(0, -0.04, 0.02), new T.Vector3(0.045 * s, -0.07, 0.018), new T.Vector3(0.085 * s, -0.05, 0.0),
    ]), 8, 0.012, 5), M.mouthLine));
  }
  snout.add(mouth);
  const open = sphere(r, M.mouthOpen, 0.094, 0.074, 0.05, 0, -0.03, 0.17, snout);
  open.visible = false;
  const tonguePivot = new T.Group();
  tonguePivot.position.set(0, -0.04, 0.19);
  snout.add(tonguePivot);
  const tongue = sphere(r, M.tongue, 0.072, 0.104, 0.036, 0, -0.1, 0.0, tonguePivot);
  const crease = sphere(r, M.tongueCrease, 0.008, 0.07, 0.012, 0, -0.1, 0.03, tonguePivot);
  tonguePivot.visible = false;
  return { headMesh, cheeks, tufts, snout: { group: snout, muzzle, jowls, nose, mouth, open, tonguePivot, tongue, crease } };
}

function buildEars(r, headScaled) {
  const T = r.THREE;
  const M = r.M;
  const outerGeo = buildCorgiOuterEarGeometry(T);
  const innerGeo = buildCorgiOuterEarGeometry(T, { inner: true });
  const rimGeo = outerGeo;
  const ears = {};
  for (const side of ['L', 'R']) {
    const s = side === 'L' ? -1 : 1;
    const group = new T.Group();
    group.position.set(EAR_AT.x * s, EAR_AT.y, EAR_AT.z);
    group.rotation.set(0.06, -0.18 * s, -0.44 * s);
    const rim = new T.Mesh(rimGeo, M.line);
    rim.scale.set(1.08, 1.05, 1.2);
    const mesh = new T.Mesh(outerGeo, M.earOuter);
    const inner = new T.Mesh(innerGeo, M.earInner);
    inner.position.set(0, 0.08, 0.045);
    const base = sphere(r, M.fur, 0.21, 0.13, 0.14, 0, 0, 0);
    group.add(rim, mesh, inner, base);
    headScaled.add(group);
    ears[side] = { group, rim, mesh, inner, base, side: s };
  }
  r._earGeometries = [outerGeo, innerGeo];
  return ears;
}

function buildEyes(r, headScaled) {
  const T = r.THREE;
  const M = r.M;
  const eyes = {};
  for (const side of ['L', 'R']) {
    eyes[side] = {
      orb: createFacePatch(T, M.eye, headScaled, 5), spark1: createFacePatch(T, M.spark, headScaled, 7),
      spark2: createFacePatch(T, M.spark, headScaled, 7), starH: createFacePatch(T, M.star, headScaled, 7),
      starV: createFacePatch(T, M.star, headScaled, 7), bar: createFacePatch(T, M.eye, headScaled, 6),
      halfLid: createFacePatch(T, M.lid, headScaled, 8), crease: createFacePatch(T, M.lidLine, headScaled, 9),
      happy: createArcMesh(T, M.happy, headScaled, 0.07, 0.05, 0.017), brow: createArcMesh(T, M.brow, headScaled, 0.08, -0.012, 0.016),
    };
  }
  return eyes;
}

// Aviator goggles on the forehead: a leather strap round the head and two brass-rimmed lenses tilted up.
function buildGoggles(r, parent) {
  const T = r.THREE;
  const M = r.M;
  const root = new T.Group();
  const strap = new T.Mesh(new T.TorusGeometry(1, 0.05, 8, 48), M.leather);
  strap.scale.set(0.93, 0.74, 0.8);
  strap.rotation.x = Math.PI / 2 - 0.46;
  strap.position.set(0, 0.36, -0.02);
  root.add(strap);
  const pair = new T.Group();
  root.add(pair);
  const rimGeo = new T.TorusGeometry(0.215, 0.045, 10, 32);
  const lensGeo = new T.CircleGeometry(0.2, 28);
  for (const s of [-1, 1]) {
    const g = new T.Group();
    g.position.set(0.255 * s, 0.475, 0.545);
    g.rotation.set(-0.46, 0.22 * s, 0);
    const cup = new T.Mesh(new T.CylinderGeometry(0.21, 0.23, 0.08, 28), M.leather);
    cup.rotation.x = Math.PI / 2;
    cup.position.z = -0.03;
    const rim = new T.Mesh(rimGeo, M.brass);
    const lens = new T.Mesh(lensGeo, M.lens);
    lens.position.z = 0.012;
    const glint = new T.Mesh(new T.CircleGeometry(0.045, 12), M.lensGlint);
    glint.position.set(-0.07, 0.07, 0.02);
    g.add(cup, rim, lens, glint);
    pair.add(g);
  }
  const bridge = new T.Mesh(new T.TubeGeometry(new T.QuadraticBezierCurve3(
    new T.Vector3(-0.06, 0.48, 0.6), new T.Vector3(0, 0.52, 0.64), new T.Vector3(0.06, 0.48, 0.6),
  ), 6, 0.028, 6, false), M.brass);
  pair.add(bridge);
  root.visible = false;
  parent.add(root);
  root.userData.pair = pair;
  return root;
}

// The red scarf of the corgi: a knitted roll round the neck and a tail hanging at the front.
function buildScarf(r, neck) {
  const T = r.THREE;
  const M = r.M;
  const g = new T.Group();
  const roll = new T.Mesh(new T.TorusGeometry(1, 0.16, 12, 40), M.scarf);
  roll.scale.set(0.8, 0.8, 0.62);
  roll.rotation.x = Math.PI / 2;
  g.add(roll);
  for (let i = 0; i < 10; i += 1) {
    const a = (i / 10) * Math.PI * 2;
    const band = sphere(r, M.scarfShade, 0.05, 0.17, 0.05, Math.cos(a) * 0.8, 0, Math.sin(a) * 0.5);
    band.rotation.y = -a;
    g.add(band);
  }
  const tail = new T.Group();
  tail.position.set(0.32, -0.05, 0.44);
  tail.rotation.set(0.2, 0, -0.18);
  sphere(r, M.scarf, 0.13, 0.28, 0.07, 0, -0.22, 0, tail);
  sphere(r, M.scarfShade, 0.13, 0.03, 0.075, 0, -0.46, 0, tail);
  g.add(tail);
  g.visible = false;
  neck.add(g);
  return g;
}

// The break "sploot": a lying loaf with neck and hip bridges and two front paws, and the heart-shaped rear.
function buildSploot(r) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  group.visible = false;
  const loaf = sphere(r, M.sploot, 1.01, 0.67, 0.71, 0, 0.67, 0, group);
  loaf.rotation.z = 0.06;
  sphere(r, M.sploot, 0.52, 0.5, 0.5, -0.62, 0.86, 0.04, group);
  sphere(r, M.sploot, 0.5, 0.52, 0.55, 0.56, 0.72, 0.1, group);
  const paws = [-1, 1].map((s) => sphere(r, M.paw, 0.2, 0.11, 0.26, -0.78 + 0.2 * (s + 1) / 2, 0.11, 0.58 + 0.06 * s, group));
  const rear = new T.Group();
  rear.position.set(0.76, 0.78, 0.42);
  group.add(rear);
  const cap = sphere(r, M.fur, 0.62, 0.5, 0.42, 0, 0.18, -0.16, rear);
  const lobes = [-1, 1].map((s) => {
    const lobe = new T.Group();
    lobe.position.set(0.19 * s, 0.04, 0.1);
    lobe.rotation.z = -0.32 * s;
    sphere(r, M.line, 0.46, 0.51, 0.4, 0, 0, -0.01, lobe);
    sphere(r, M.cream, 0.44, 0.49, 0.39, 0, 0, 0, lobe);
    rear.add(lobe);
    return lobe;
  });
  const lower = sphere(r, M.cream, 0.3, 0.24, 0.3, 0, -0.36, 0.12, rear);
  const seam = sphere(r, M.seam, 0.012, 0.3, 0.02, 0, -0.08, 0.48, rear);
  const tail = new T.Group();
  tail.position.set(0, 0.56, 0.06);
  sphere(r, M.fur, 0.16, 0.12, 0.14, 0, 0.06, 0, tail);
  sphere(r, M.cream, 0.09, 0.07, 0.08, 0, 0.15, 0.02, tail);
  rear.add(tail);
  const legs = [-1, 1].map((s) => {
    const leg = new T.Group();
    leg.position.set(0.34 * s, -0.52, 0.28);
    sphere(r, M.fur, 0.18, 0.2, 0.22, 0, 0.06, -0.06, leg);
    const sole = new T.Group();
    sole.position.set(0, -0.06, 0.16);
    sphere(r, M.paw, 0.17, 0.13, 0.1, 0, 0, 0, sole);
    sphere(r, M.toeBean, 0.07, 0.055, 0.02, 0, -0.02, 0.09, sole);
    for (const tx of [-0.08, 0, 0.08]) sphere(r, M.toeBean, 0.03, 0.03, 0.016, tx, 0.07 - 0.015 * Math.abs(tx) * 10, 0.085, sole);
    leg.add(sole);
    rear.add(leg);
    return leg;
  });
  const hit = new T.Mesh(r._unitSphere, M.hit);
  hit.scale.setScalar(0.96);
  hit.userData.corgiButtHit = true;
  rear.add(hit);
  r.scene.add(group);
  return { group, loaf, paws, rear, cap, lobes, lower, seam, tail, legs, hit };
}

// The sleeping loaf: turned 0.42, a cream collar, four paws that tuck in and spread out.
function buildSleepLoaf(r) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  group.visible = false;
  const body = new T.Group();
  body.rotation.y = 0.42;
  group.add(body);
  const loaf = sphere(r, M.sploot, 1.2, 0.68, 0.81, 0, 0.66, 0, body);
  const collar = sphere(r, M.cream, 0.56, 0.43, 0.51, -0.72, 0.74, 0.22, body);
  const paws = [[-0.9, 0.12, 0.62], [-0.56, 0.12, 0.74], [0.78, 0.12, 0.56], [1.02, 0.12, 0.32]].map(([x, y, z]) => {
    const p = sphere(r, M.paw, 0.2, 0.11, 0.25, x, y, z, body);
    p.userData.rest = { x, y, z };
    return p;
  });
  r.scene.add(group);
  return { group, body, loaf, collar, paws };
}

function buildCorgiModel(r) {
  const T = r.THREE;
  const M = r.M;
  r._unitSphere = new T.SphereGeometry(1, 32, 24);
  const root = new T.Group();
  root.position.set(0, 0, 0.08);
  const upper = new T.Group();
  upper.matrixAutoUpdate = false;
  const torso = new T.Group();
  const profile = createSectionBodyProfile(T, { rows: CORGI_BODY_ROWS, height: 1.92, round: 0.13, narrow: { amount: 0.7, from: 1.66, shift: 0.08 } });
  const bodyMesh = new T.Mesh(gridGeometry(T, 56, 36, profile.point), M.body);
  bodyMesh.name = 'corgiBody';
  torso.add(bodyMesh);
  const tail = new T.Group();
  tail.position.set(0, 0.5, -1.16);
  sphere(r, M.fur, 0.17, 0.15, 0.16, 0, 0, 0, tail);
  sphere(r, M.cream, 0.1, 0.09, 0.09, 0, 0.02, -0.11, tail);
  torso.add(tail);
  const neck = new T.Group();
  neck.position.set(0, 1.5, 0.06);
  const wings = new T.Group();
  wings.position.set(0, 1.2, -0.7);
  torso.add(neck, wings);
  const headFix = new T.Group();
  headFix.matrixAutoUpdate = false;
  const head = new T.Group();
  head.position.set(0, CORGI_HEAD_Y, CORGI_HEAD_Z);
  const headScaled = new T.Group();
  headScaled.scale.setScalar(CORGI_HEAD_SHOWN);
  head.add(headScaled);
  headFix.add(head);
  upper.add(torso, headFix);
  root.add(upper);
  r.scene.add(root);
  r.bodyRoot = root;
  r.upper = upper;
  r.torso = torso;
  r.bodyMesh = bodyMesh;
  r.stubTail = tail;
  r.neckAccessoryGroup = neck;
  r.wingsAccessoryGroup = wings;
  r.headFix = headFix;
  r.head = head;
  r.headScaled = headScaled;
  const h = buildHead(r, headScaled);
  r.headMesh = h.headMesh;
  r.cheeks = h.cheeks;
  r.tufts = h.tufts;
  r.snout = h.snout;
  r.ears = buildEars(r, headScaled);
  r.eyes = buildEyes(r, headScaled);
  r.blushFx = { L: createFacePatch(T, M.blush, headScaled, 3), R: createFacePatch(T, M.blush, headScaled, 3) };
  r.dizzyFx = createDizzySpirals(T, headScaled, { radius: 0.134, ink: '#2b1d14', paper: '#fff8ec', at: { x: 0.36, y: 0.045, z: 0.7 } });
  r.starHalo = createStarHalo(T, head, { rx: 0.74, rz: 0.4, up: 0.98 });
  const items = new T.Group();
  headScaled.add(items);
  r.headAccessoryGroup = items;
  r.headphonesGroup = items;
  const hp = buildHeadphoneModels(T, items, headphoneMaterialsOf(M), r._unitSphere, {
    halfX: 1.0, baseY: 0.02, top: 0.78, z: -0.06, band: 0.06, cup: [0.13, 0.2, 0.19],
  });
  const goggles = buildGoggles(r, items);
  r.headphoneModels = { classic: hp.classic, retro: hp.retro, glasses: goggles };
  r.scarf = buildScarf(r, neck);
  r.builtInBodyIds = ['corgi_scarf'];
  r.sploot = buildSploot(r);
  r.sleepLoaf = buildSleepLoaf(r);
  r.hindFeet = [-1, 1].map((s) => {
    const g = new T.Group();
    g.position.set(0.72 * s, 0.105, 0.38);
    g.rotation.y = 0.28 * s;
    sphere(r, M.line, 0.234, 0.13, 0.274, 0, 0, 0, g);
    sphere(r, M.paw, 0.218, 0.114, 0.258, 0, 0, 0, g);
    root.add(g);
    return { group: g };
  });
  buildUprightForelimbs(r, {
    coreMat: M.fur, rimMat: null, radius: { base: 0.155, from: 1.24, to: 0.86 }, rimExtra: [0, 0], footScale: 0.82,
    pawMat: M.paw, dockPaw: { scale: 1, widthScale: 1.08 },
    buildFoot: (side, foot, vp) => {
      const g = new T.Group();
      sphere(r, M.line, 0.212, 0.13, 0.254, 0, 0, 0, g);
      sphere(r, M.paw, 0.198, 0.118, 0.24, 0, 0, 0, g);
      foot.add(g);
      vp.parts.push(g);
    },
  });
  return r;
}

export { CORGI_BODY_ROWS, CORGI_HEAD_R, CORGI_HEAD_Y, CORGI_HEAD_Z, EAR_AT as CORGI_EAR_AT, buildCorgiOuterEarGeometry, createCorgiMaterials, buildCorgiModel };
