// The capybara's model: a long low loaf of a body, a broad-snouted head with painted eyes, little ears, the
// built-in headphones and round glasses, the rubber duck of the break scene, hind feet and forelimbs.
import { gridGeometry } from '../cat/catAnatomyAndRig.js?v=1';
import { createSectionBodyProfile } from '../sectionBody.js?v=1';
import { createFaceMaterial, createFacePatch, createArcMesh, createDizzySpirals, createStarHalo } from '../facePatches.js?v=1';
import { buildHeadphoneModels } from '../deskHeadItems.js?v=1';
import { flatMaterial, sphereMesh as sphere, headphoneMaterialFields, headphoneMaterialsOf } from '../speciesModelKit.js?v=1';
import { buildUprightForelimbs } from '../uprightForelimbs.js?v=1';

// (h across, h deep, half-width, front, back) per control height.
const CAPYBARA_BODY_ROWS = Object.freeze([
  [0, 0, 0.9, 0.44, -1.16], [0.1, 0.08, 0.98, 0.5, -1.24], [0.36, 0.34, 1.1, 0.58, -1.36], [0.7, 0.68, 1.11, 0.62, -1.38],
  [1.06, 1.04, 1.0, 0.58, -1.24], [1.44, 1.4, 0.86, 0.54, -1.02], [1.82, 1.76, 0.76, 0.5, -0.8], [2.12, 2.05, 0.68, 0.46, -0.66],
  [2.38, 2.38, 0.56, 0.4, -0.54],
]);
const CAPYBARA_HEAD_R = Object.freeze([0.88, 0.7, 0.76]);
const CAPYBARA_HEAD_SHOWN = Object.freeze([0.86, 0.88, 0.86]);
const CAPYBARA_HEAD_Y = 2.18;
const EAR_AT = Object.freeze({ x: 0.58, y: 0.455, z: -0.03 });
const GLASSES_RING = 0.218;

function createCapybaraMaterials(r) {
  const T = r.THREE;
  const flat = flatMaterial(T);
  const bodyTex = r._canvasSlot('body', 256);
  const headTex = r._canvasSlot('head', 256);
  const M = {
    body: flat('#ffffff', { map: bodyTex.t }), head: flat('#ffffff', { map: headTex.t }), fur: flat('#dbb389'), line: flat('#684936', { side: T.BackSide }),
    paw: flat('#805b45'), snout: flat('#936d56'), snoutShade: flat('#815d48'), nose: flat('#221814'), munch: flat('#5a3b2c'),
    earRim: flat('#9c7559'), earOuter: flat('#dbb389'), earInner: flat('#946c54'),
    eye: createFaceMaterial(T, '#1c1512', 2), spark: createFaceMaterial(T, '#ffffff', 3), lid: createFaceMaterial(T, '#dbb389', 4),
    happy: flat('#1c1512'), blush: createFaceMaterial(T, '#f19c87', 1, { transparent: true, opacity: 0.7 }), blushMark: createFaceMaterial(T, '#e27d6b', 1.5),
    glassFrame: flat('#c89b4b'), glassLens: flat('#f3e3c4', { transparent: true, opacity: 0.42, depthWrite: false }), glassGlint: flat('#ffffff'),
    duckBody: flat('#f7dc67'), duckShade: flat('#eac54a'), duckBill: flat('#e98746'), duckBillInner: flat('#d9645c'), duckEye: flat('#1d1815'),
    duckSpark: flat('#ffffff'), duckRim: flat('#b48a32', { side: T.BackSide }),
    duckShadow: flat('#5a3d2b', { transparent: true, opacity: 0, depthWrite: false }), hit: new T.MeshBasicMaterial({ visible: false }),
    ...headphoneMaterialFields(T),
  };
  r.M = M;
  return M;
}


// An outlined oval: a back-faced line shell a little larger, then the fill.
function outlined(r, mat, sx, sy, sz, x, y, z, parent, grow = 0.016) {
  const g = new r.THREE.Group();
  g.position.set(x, y, z);
  sphere(r, r.M.line, sx + grow, sy + grow, sz + grow, 0, 0, 0, g);
  const fill = sphere(r, mat, sx, sy, sz, 0, 0, 0, g);
  parent.add(g);
  return { group: g, fill };
}

function buildSnout(r, head) {
  const T = r.THREE;
  const M = r.M;
  const snout = new T.Group();
  snout.position.set(0, -0.14, 0.62);
  const chin = sphere(r, M.snoutShade, 0.255, 0.145, 0.195, 0, -0.15, -0.02, snout);
  const pad = sphere(r, M.snout, 0.305, 0.285, 0.225, 0, 0, 0, snout);
  const nostrils = [-1, 1].map((s) => {
    const n = sphere(r, M.nose, 0.034, 0.026, 0.016, 0.074 * s, 0.092, 0.198, snout);
    n.rotation.z = 0.42 * s;
    return n;
  });
  // The mouth: one short stroke down from under the nose that splits into two curves (an upside-down Y).
  const mouth = new T.Group();
  mouth.position.set(0, -0.02, 0.212);
  const stem = new T.CatmullRomCurve3([new T.Vector3(0, 0.05, 0.004), new T.Vector3(0, -0.035, 0.006)]);
  mouth.add(new T.Mesh(new T.TubeGeometry(stem, 6, 0.02, 6, false), M.nose));
  for (const s of [-1, 1]) {
    const arm = new T.CatmullRomCurve3([new T.Vector3(0, -0.035, 0.006), new T.Vector3(0.05 * s, -0.075, 0.0), new T.Vector3(0.1 * s, -0.07, -0.012)]);
    mouth.add(new T.Mesh(new T.TubeGeometry(arm, 8, 0.02, 6, false), M.nose));
  }
  snout.add(mouth);
  const munch = new T.Mesh(new T.CircleGeometry(0.03, 20), M.munch);
  munch.position.set(0, -0.085, 0.21);
  munch.visible = false;
  snout.add(munch);
  head.add(snout);
  return { group: snout, pad, chin, nostrils, mouth, munch };
}

function buildEars(r, head) {
  const T = r.THREE;
  const M = r.M;
  const ears = {};
  for (const side of ['L', 'R']) {
    const s = side === 'L' ? -1 : 1;
    const group = new T.Group();
    group.position.set(EAR_AT.x * s, EAR_AT.y, EAR_AT.z);
    group.rotation.set(0.08, -0.24 * s, -0.56 * s);
    const rim = sphere(r, M.earRim, 0.19, 0.18, 0.125, 0, 0, 0, group);
    const mesh = sphere(r, M.earOuter, 0.178, 0.168, 0.112, 0, 0, 0.008, group);
    const inner = sphere(r, M.earInner, 0.106, 0.104, 0.05, 0, -0.01, 0.07, group);
    head.add(group);
    ears[side] = { group, rim, mesh, inner, side: s, base: { x: EAR_AT.x * s, y: EAR_AT.y, z: EAR_AT.z }, scale: 1 };
  }
  return ears;
}

function buildEyes(r, head) {
  const T = r.THREE;
  const M = r.M;
  const eyes = {};
  for (const side of ['L', 'R']) {
    const e = {
      dash: createFacePatch(T, M.eye, head, 5), round: createFacePatch(T, M.eye, head, 5), spark1: createFacePatch(T, M.spark, head, 7),
      spark2: createFacePatch(T, M.spark, head, 7), starH: createFacePatch(T, M.spark, head, 7), starV: createFacePatch(T, M.spark, head, 7),
      lid: createFacePatch(T, M.lid, head, 8), happy: createArcMesh(T, M.happy, head, 0.07, 0.05, 0.018),
    };
    eyes[side] = e;
  }
  return eyes;
}

function buildBlush(r, head) {
  const T = r.THREE;
  const M = r.M;
  const out = {};
  for (const side of ['L', 'R']) {
    out[side] = { oval: createFacePatch(T, M.blush, head, 3), marks: [0, 1, 2].map(() => createFacePatch(T, M.blushMark, head, 4)) };
  }
  return out;
}

function buildGlasses(r, parent) {
  const T = r.THREE;
  const M = r.M;
  const g = new T.Group();
  const ringGeo = new T.TorusGeometry(GLASSES_RING, 0.026, 8, 36);
  const lensGeo = new T.CircleGeometry(GLASSES_RING - 0.01, 32);
  for (const s of [-1, 1]) {
    const ring = new T.Mesh(ringGeo, M.glassFrame);
    ring.position.set(0.405 * s, 0.088, 0.775);
    ring.rotation.y = 0.16 * s;
    const lens = new T.Mesh(lensGeo, M.glassLens);
    lens.position.set(0.405 * s, 0.088, 0.77);
    lens.rotation.y = 0.16 * s;
    g.add(ring, lens);
    for (const [gx, gy, gs] of [[-0.07, 0.07, 0.03], [0.04, 0.1, 0.018]]) {
      const glint = new T.Mesh(new T.CircleGeometry(gs, 12), M.glassGlint);
      glint.position.set(0.405 * s + gx, 0.088 + gy, 0.79);
      glint.rotation.y = 0.16 * s;
      g.add(glint);
    }
    const temple = new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3([
      new T.Vector3(0.62 * s, 0.1, 0.7), new T.Vector3(0.8 * s, 0.12, 0.42), new T.Vector3(0.84 * s, 0.1, 0.1),
    ]), 10, 0.018, 6, false), M.glassFrame);
    g.add(temple);
  }
  const bridge = new T.Mesh(new T.TubeGeometry(new T.QuadraticBezierCurve3(
    new T.Vector3(-0.19, 0.1, 0.8), new T.Vector3(0, 0.16, 0.84), new T.Vector3(0.19, 0.1, 0.8),
  ), 10, 0.02, 6, false), M.glassFrame);
  g.add(bridge);
  g.visible = false;
  parent.add(g);
  return g;
}

// The duck: body, raised tail, head with eyes and sparks, a two-part bill on a pivot with a mouth, two wings,
// a soft shadow and an invisible hit sphere (radius 0.46).
function buildDuck(r, head) {
  const T = r.THREE;
  const M = r.M;
  const anchor = new T.Group();
  anchor.position.set(0, 0.65, 0.02);
  const root = new T.Group();
  root.scale.setScalar(1.1);
  anchor.add(root);
  const shadow = new T.Mesh(new T.CircleGeometry(0.28, 28), M.duckShadow);
  shadow.rotation.x = -Math.PI / 2;
  shadow.position.y = 0.004;
  anchor.add(shadow);
  const body = new T.Group();
  root.add(body);
  sphere(r, M.duckRim, 0.345, 0.238, 0.278, 0, 0.2, 0, body);
  sphere(r, M.duckBody, 0.325, 0.218, 0.258, 0, 0.2, 0, body);
  sphere(r, M.duckShade, 0.27, 0.09, 0.22, 0, 0.07, 0, body);
  const tail = sphere(r, M.duckBody, 0.12, 0.1, 0.09, 0, 0.3, -0.25, body);
  tail.rotation.x = -0.7;
  const wings = [-1, 1].map((s) => {
    const w = new T.Group();
    w.position.set(0.29 * s, 0.24, -0.02);
    sphere(r, M.duckShade, 0.05, 0.12, 0.17, 0, 0, 0, w);
    body.add(w);
    return w;
  });
  const headG = new T.Group();
  headG.position.set(0, 0.44, 0.12);
  root.add(headG);
  sphere(r, M.duckRim, 0.235, 0.235, 0.235, 0, 0, 0, headG);
  sphere(r, M.duckBody, 0.22, 0.22, 0.22, 0, 0, 0, headG);
  for (const s of [-1, 1]) {
    sphere(r, M.duckEye, 0.038, 0.048, 0.03, 0.1 * s, 0.05, 0.185, headG);
    sphere(r, M.duckSpark, 0.013, 0.015, 0.01, 0.1 * s + 0.012, 0.066, 0.21, headG);
  }
  const billPivot = new T.Group();
  billPivot.position.set(0, -0.03, 0.2);
  headG.add(billPivot);
  const upperBill = new T.Group();
  const lowerBill = new T.Group();
  sphere(r, M.duckBill, 0.12, 0.04, 0.1, 0, 0.012, 0.06, upperBill);
  sphere(r, M.duckBill, 0.1, 0.032, 0.085, 0, -0.012, 0.05, lowerBill);
  const mouth = sphere(r, M.duckBillInner, 0.075, 0.02, 0.06, 0, 0, 0.05, billPivot);
  mouth.visible = false;
  billPivot.add(upperBill, lowerBill);
  const hit = new T.Mesh(r._unitSphere, M.hit);
  hit.scale.setScalar(0.46);
  hit.position.y = 0.28;
  hit.userData.duckHit = true;
  anchor.add(hit);
  anchor.visible = false;
  head.add(anchor);
  return { anchor, root, body, wings, head: headG, upperBill, lowerBill, mouth, shadow, hit };
}

function buildHindFeet(r) {
  return [-1, 1].map((s) => {
    const g = new r.THREE.Group();
    g.position.set(0.69 * s, 0.105, 0.34);
    g.rotation.y = 0.22 * s;
    const { fill } = outlined(r, r.M.paw, 0.215, 0.115, 0.275, 0, 0, 0, g, 0.018);
    r.bodyRoot.add(g);
    return { group: g, fill };
  });
}

function buildCapybaraModel(r) {
  const T = r.THREE;
  const M = r.M;
  r._unitSphere = new T.SphereGeometry(1, 32, 24);
  const root = new T.Group();
  root.position.set(0, 0, 0.08);
  const upper = new T.Group();
  upper.matrixAutoUpdate = false;
  const torso = new T.Group();
  const profile = createSectionBodyProfile(T, { rows: CAPYBARA_BODY_ROWS, height: 2.38, round: 0.13, narrow: { amount: 0.74, from: 2.08, shift: 0.08 } });
  const bodyMesh = new T.Mesh(gridGeometry(T, 56, 40, profile.point), M.body);
  bodyMesh.name = 'capybaraBody';
  torso.add(bodyMesh);
  const neck = new T.Group();
  neck.position.set(0, 1.72, 0.1);
  const wings = new T.Group();
  wings.position.set(0, 1.4, -0.7);
  torso.add(neck, wings);
  const headFix = new T.Group();
  headFix.matrixAutoUpdate = false;
  const head = new T.Group();
  head.position.set(0, CAPYBARA_HEAD_Y, 0.1);
  const headScaled = new T.Group();
  headScaled.scale.set(...CAPYBARA_HEAD_SHOWN);
  head.add(headScaled);
  const headMesh = sphere(r, M.head, ...CAPYBARA_HEAD_R, 0, 0, 0, headScaled);
  headMesh.geometry = new T.SphereGeometry(1, 48, 32);
  headMesh.name = 'capybaraHead';
  const cheeks = [-1, 1].map((s) => sphere(r, M.head, 0.56, 0.44, 0.52, 0.42 * s, -0.17, 0.05, headScaled));
  headFix.add(head);
  upper.add(torso, headFix);
  root.add(upper);
  r.scene.add(root);
  r.bodyRoot = root;
  r.upper = upper;
  r.torso = torso;
  r.bodyMesh = bodyMesh;
  r.neckAccessoryGroup = neck;
  r.wingsAccessoryGroup = wings;
  r.headFix = headFix;
  r.head = head;
  r.headScaled = headScaled;
  r.headMesh = headMesh;
  r.cheeks = cheeks;
  r.headRadii = CAPYBARA_HEAD_R;
  r.snout = buildSnout(r, headScaled);
  r.ears = buildEars(r, headScaled);
  r.eyes = buildEyes(r, headScaled);
  r.blushFx = buildBlush(r, headScaled);
  r.dizzyFx = createDizzySpirals(T, headScaled, { radius: 0.124, ink: '#2c1d13', paper: '#f6ead6', at: { x: 0.43, y: 0.095, z: 0.69 } });
  r.starHalo = createStarHalo(T, head, { rx: 0.72, rz: 0.4, up: 0.92 });
  const items = new T.Group();
  headScaled.add(items);
  r.headAccessoryGroup = items;
  r.headphonesGroup = items;
  const hp = buildHeadphoneModels(T, items, headphoneMaterialsOf(M), r._unitSphere, {
    halfX: 0.95, baseY: 0.12, top: 0.84, z: -0.04, band: 0.062, cup: [0.13, 0.22, 0.2],
  });
  const glasses = buildGlasses(r, items);
  r.headphoneModels = { classic: hp.classic, retro: hp.retro, glasses };
  r.glassesSlot = 'face';
  r.duck = buildDuck(r, head);
  r.hindFeet = buildHindFeet(r);
  buildUprightForelimbs(r, {
    coreMat: M.fur, rimMat: M.line, radius: { base: 0.136, from: 1.28, to: 0.86 }, rimExtra: [0.011, 0.02], footScale: 0.8,
    pawMat: M.paw, dockPaw: { scale: 0.98, widthScale: 1.04, lineMat: M.line },
    buildFoot: (side, foot, vp) => {
      const o = outlined(r, M.paw, 0.2, 0.12, 0.24, 0, 0, 0, foot, 0.02);
      vp.parts.push(o.group);
    },
  });
  return r;
}

export { CAPYBARA_BODY_ROWS, CAPYBARA_HEAD_R, CAPYBARA_HEAD_Y, EAR_AT, createCapybaraMaterials, buildCapybaraModel };
