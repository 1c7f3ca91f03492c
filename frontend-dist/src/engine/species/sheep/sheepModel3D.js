// The sheep's model: materials from the skin, fleece body and head, face, ears, forelimbs with their grip hooves,
// props, built-in head items and the dream cloud of the break scene.
import {
  createSheepBodyGeo, createSheepHeadFleeceGeo, createSheepHoodBangsGeo, createSheepHoodBangsShadowGeo,
  createSheepHoodBangsShadowMat, createSheepTailGeo, attachConstantPuffAttribute, createSheepWoolMaterial,
  updateSheepWoolMaterial, createSheepDomeMaterial, updateSheepDomeMaterial, evalSheepCapEdge,
} from '../../sheepFleece3D.js?v=1';
import { makeBeveledFivePointStarGeo } from '../../accessories/plushFabricMaterials.js?v=1';
import { createDizzySpiralEye, createDizzyHalo } from '../../dizzyVisuals3D.js?v=1';
import { createArcTube, createFlatStarShape } from '../deskSpeciesParts.js?v=1';
import { createEdgeGripPaw3D } from '../../edgeDockPaw3D.js?v=1';
import { makeSausage } from '../../petLimbGeometry3D.js?v=1';
import { mixHexColors, pickHex } from '../../colorUtils.js?v=5';
import { SHEEP_BODY_SCALE } from '../../sheepConfig.js?v=1';

const HEAD_R = Object.freeze([0.8, 0.71, 0.72]);
const EYE_X = 0.286;
const EYE_Y = 0.118;
const hexOf = (v, f) => pickHex(v, f).toLowerCase();

// A point on the face ellipsoid at (x, y) and its outward normal.
function faceSurface(x, y, lift, outP, outN) {
  const [a, b, c] = HEAD_R;
  const z = c * Math.sqrt(Math.max(0.03, 1 - (x / a) ** 2 - (y / b) ** 2));
  outN.set(x / (a * a), y / (b * b), z / (c * c)).normalize();
  outP.set(x, y, z).addScaledVector(outN, lift);
  return outP;
}

function createSheepMaterials(r, skin) {
  const T = r.THREE;
  const basic = (color, extra = {}) => new T.MeshBasicMaterial({ color, ...extra });
  const M = {
    wool: createSheepWoolMaterial(T, skin, { puffStrength: 1, shadeStrength: 0.54, grazingAmt: 0.34 }),
    woolArm: createSheepWoolMaterial(T, skin, { puffStrength: 0.88, shadeStrength: 0.18, grazingAmt: 0.08 }),
    face: createSheepDomeMaterial(T, skin.face, skin.faceShade, '#ffffff'),
    ear: createSheepDomeMaterial(T, skin.earOuter, skin.faceShade, '#ffffff'),
    earInner: createSheepDomeMaterial(T, skin.earInner, mixHexColors(skin.earInner, '#7a4a52', 0.2), '#ffffff', { shadeAmt: 0.25 }),
    paw: createSheepDomeMaterial(T, skin.paw, skin.claw, '#ffffff'),
    star: createSheepDomeMaterial(T, skin.starGold, skin.starShade, '#fff7d0'),
    milk: createSheepDomeMaterial(T, skin.milkWhite, mixHexColors(skin.milkWhite, '#9aa8b8', 0.3), '#ffffff'),
    milkCap: createSheepDomeMaterial(T, skin.milkBlue, mixHexColors(skin.milkBlue, '#1f2630', 0.3), '#ffffff'),
    cloud: createSheepDomeMaterial(T, skin.dreamCloud, skin.dreamCloudShade, skin.dreamCloudLight, { shadeAmt: 0.32 }),
    fence: createSheepDomeMaterial(T, '#c99a64', '#8a6238', '#f1d3a4'),
    bow: createSheepDomeMaterial(T, skin.bowBlue, skin.bowBlueDark, '#e4f4ff'),
    hpMain: createSheepDomeMaterial(T, skin.headphones, mixHexColors(skin.headphones, '#1f2630', 0.34), mixHexColors(skin.headphones, '#ffffff', 0.45)),
    hpAccent: basic(mixHexColors(skin.headphones, '#ffffff', 0.45)),
    hpShade: basic(mixHexColors(skin.headphones, '#1f2630', 0.34)),
    hpCushion: basic('#3a3430'),
    hpMetal: basic('#c9ccd2'),
    claw: basic(skin.claw),
    line: basic(skin.line, { side: T.BackSide }),
    eyeWhite: basic(skin.eyeWhite),
    pupil: basic(skin.pupil),
    spark: basic(skin.eyeSpark),
    lid: basic(skin.face),
    nose: basic(skin.nose),
    mouth: basic(skin.mouth),
    mouthInner: basic(skin.mouthInner),
    blush: basic(skin.blush, { transparent: true, opacity: 0.56, depthWrite: false }),
    bubble: basic('#dff3ff', { transparent: true, opacity: 0.55, depthWrite: false }),
    shadow: basic('#3a2f28', { transparent: true, opacity: 0.16, depthWrite: false }),
    capShadow: createSheepHoodBangsShadowMat(T, '#9a7d66', 0.24),
  };
  r.M = M;
  return M;
}

// Recolours every material from a resolved sheep skin.
function applySheepSkinColors(r, skin) {
  const M = r.M;
  updateSheepWoolMaterial(M.wool, skin);
  updateSheepWoolMaterial(M.woolArm, skin);
  updateSheepDomeMaterial(M.face, skin.face, skin.faceShade, '#ffffff');
  updateSheepDomeMaterial(M.ear, skin.earOuter, skin.faceShade, '#ffffff');
  updateSheepDomeMaterial(M.earInner, skin.earInner, mixHexColors(skin.earInner, '#7a4a52', 0.2), '#ffffff');
  updateSheepDomeMaterial(M.paw, skin.paw, skin.claw, '#ffffff');
  updateSheepDomeMaterial(M.star, skin.starGold, skin.starShade, '#fff7d0');
  updateSheepDomeMaterial(M.milk, skin.milkWhite, mixHexColors(skin.milkWhite, '#9aa8b8', 0.3), '#ffffff');
  updateSheepDomeMaterial(M.milkCap, skin.milkBlue, mixHexColors(skin.milkBlue, '#1f2630', 0.3), '#ffffff');
  updateSheepDomeMaterial(M.cloud, skin.dreamCloud, skin.dreamCloudShade, skin.dreamCloudLight);
  M.claw.color.set(skin.claw);
  M.line.color.set(skin.line);
  M.eyeWhite.color.set(skin.eyeWhite);
  M.pupil.color.set(skin.pupil);
  M.spark.color.set(skin.eyeSpark);
  M.lid.color.set(skin.face);
  M.nose.color.set(skin.nose);
  M.mouth.color.set(skin.mouth);
  M.mouthInner.color.set(skin.mouthInner);
  M.blush.color.set(skin.blush);
  if (r.dizzyFx) for (const eye of [r.dizzyFx.L, r.dizzyFx.R]) eye.setColors(skin.pupil, skin.eyeWhite);
}

// Colours of the built-in head items: the headphones from the chosen colour (else the skin's), the bow likewise.
function tintSheepHeadItems(r, id, color) {
  const M = r.M;
  const skin = r.activeSkin;
  const chosen = color && color !== 'default' ? hexOf(color, null) : null;
  if (id === 'glasses') {
    const main = chosen || skin.bowBlue;
    updateSheepDomeMaterial(M.bow, main, chosen ? mixHexColors(main, '#1f2630', 0.3) : skin.bowBlueDark, chosen ? mixHexColors(main, '#ffffff', 0.6) : '#e4f4ff');
    return;
  }
  const main = chosen || skin.headphones;
  const shade = mixHexColors(main, '#1f2630', 0.34);
  const light = mixHexColors(main, '#ffffff', 0.45);
  updateSheepDomeMaterial(M.hpMain, main, shade, light);
  M.hpShade.color.set(shade);
  M.hpAccent.color.set(light);
}

function sphere(T, geo, mat, sx, sy, sz, x, y, z, parent) {
  const m = new T.Mesh(geo, mat);
  m.scale.set(sx, sy, sz);
  m.position.set(x, y, z);
  parent.add(m);
  return m;
}


// One eye group seated on the face at x = side x EYE_X and facing along the surface.
function buildEye(r, side) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const group = new T.Group();
  const p = new T.Vector3();
  const n = new T.Vector3();
  faceSurface(side * EYE_X, EYE_Y, 0.012, p, n);
  group.position.copy(p);
  group.quaternion.setFromUnitVectors(new T.Vector3(0, 0, 1), n);
  const white = new T.Mesh(G.disc, M.eyeWhite);
  white.scale.set(0.128, 0.13, 1);
  white.renderOrder = 6;
  const pupil = new T.Group();
  const pupilDisc = new T.Mesh(G.disc, M.pupil);
  pupilDisc.position.z = 0.002;
  pupilDisc.renderOrder = 7;
  pupil.add(pupilDisc);
  const sparks = [[0.034, 0.036, 0.032], [-0.028, -0.03, 0.016]].map(([x, y, s]) => {
    const m = new T.Mesh(G.disc, M.spark);
    m.position.set(x, y, 0.004);
    m.scale.set(s, s, 1);
    m.renderOrder = 8;
    pupil.add(m);
    return m;
  });
  const star = new T.Mesh(G.flatStar, M.spark);
  star.position.set(0.03, 0.032, 0.004);
  star.renderOrder = 8;
  star.visible = false;
  pupil.add(star);
  const lid = new T.Mesh(G.halfDisc, M.lid);
  lid.scale.set(0.14, 0.08, 1);
  lid.position.set(0, 0.004, 0.006);
  lid.renderOrder = 9;
  lid.visible = false;
  const closed = createArcTube(T, 0.09, Math.PI * 1.15, Math.PI * 1.85, 0.014, M.pupil);
  closed.position.y = 0.05;
  closed.renderOrder = 9;
  const happy = createArcTube(T, 0.085, Math.PI * 0.15, Math.PI * 0.85, 0.016, M.pupil);
  happy.position.y = -0.04;
  happy.renderOrder = 9;
  const sleep = createArcTube(T, 0.085, Math.PI * 1.15, Math.PI * 1.85, 0.015, M.pupil);
  sleep.position.y = 0.04;
  sleep.renderOrder = 9;
  const brow = new T.Mesh(G.bar, M.pupil);
  brow.scale.set(0.13, 0.022, 0.01);
  brow.position.set(0, 0.16, 0.01);
  brow.rotation.z = -0.42 * side;
  brow.renderOrder = 9;
  for (const m of [closed, happy, sleep, brow]) m.visible = false;
  group.add(white, pupil, lid, closed, happy, sleep, brow);
  r.headFace.add(group);
  return { side, group, white, pupil, pupilDisc, sparks, star, lid, closed, happy, sleep, brow };
}

function buildEar(r, side) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const group = new T.Group();
  group.position.set(side * 0.88, 0.1, 0.03);
  const droop = new T.Group();
  droop.rotation.set(0, 0, side * -0.5);
  group.add(droop);
  const outer = sphere(T, G.sphere, M.ear, 0.27, 0.11, 0.15, side * 0.2, 0, 0, droop);
  const rim = sphere(T, G.sphere, M.line, 0.285, 0.122, 0.162, side * 0.2, 0, -0.002, droop);
  const inner = sphere(T, G.sphere, M.earInner, 0.2, 0.06, 0.1, side * 0.21, 0.004, 0.065, droop);
  r.headFace.add(group);
  return { side, group, droop, outer, rim, inner, baseX: side * 0.88, baseY: 0.1, baseZ: 0.03 };
}

function buildFace(r) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const head = r.headFace;
  const p = new T.Vector3();
  const n = new T.Vector3();
  const nose = sphere(T, G.sphere, M.nose, 0.062, 0.04, 0.03, 0, -0.118, 0.713, head);
  const smile = new T.Group();
  faceSurface(0, -0.2, 0.006, p, n);
  smile.position.copy(p);
  smile.quaternion.setFromUnitVectors(new T.Vector3(0, 0, 1), n);
  for (const s of [-1, 1]) {
    const half = createArcTube(T, 0.045, Math.PI * 1.05, Math.PI * 1.95, 0.011, M.mouth);
    half.position.x = 0.045 * s;
    smile.add(half);
  }
  head.add(smile);
  const yawn = new T.Group();
  yawn.position.copy(p);
  yawn.quaternion.copy(smile.quaternion);
  const yawnRim = new T.Mesh(G.disc, M.mouth);
  yawnRim.scale.set(0.075, 0.085, 1);
  const yawnIn = new T.Mesh(G.disc, M.mouthInner);
  yawnIn.scale.set(0.06, 0.07, 1);
  yawnIn.position.z = 0.002;
  yawn.add(yawnRim, yawnIn);
  yawn.position.y -= 0.02;
  yawn.visible = false;
  head.add(yawn);
  const blush = [-1, 1].map((s) => {
    const m = new T.Mesh(G.disc, M.blush);
    faceSurface(s * 0.43, -0.06, 0.01, p, n);
    m.position.copy(p);
    m.quaternion.setFromUnitVectors(new T.Vector3(0, 0, 1), n);
    m.scale.set(0.1, 0.058, 1);
    m.renderOrder = 6;
    head.add(m);
    return m;
  });
  return { nose, smile, yawn, blush };
}

// Cap shadow: a soft band on the face just under the fleece cap's front rim.
function buildCapShadow(r) {
  const T = r.THREE;
  const cols = 48;
  const pos = [];
  const alpha = [];
  const index = [];
  const p = new T.Vector3();
  const n = new T.Vector3();
  for (let i = 0; i < 3; i += 1) {
    for (let j = 0; j <= cols; j += 1) {
      const t = -1.2 + (2.4 * j) / cols;
      const edge = evalSheepCapEdge(t) + 0.03 + 0.07 * i;
      const sp = Math.sin(edge);
      p.set(HEAD_R[0] * sp * Math.sin(t), HEAD_R[1] * Math.cos(edge), HEAD_R[2] * sp * Math.cos(t));
      n.set(p.x / (HEAD_R[0] ** 2), p.y / (HEAD_R[1] ** 2), p.z / (HEAD_R[2] ** 2)).normalize();
      p.addScaledVector(n, 0.006);
      pos.push(p.x, p.y, p.z);
      alpha.push([0.9, 0.45, 0][i] * (1 - Math.abs(t) / 1.2) ** 0.5);
    }
  }
  for (let i = 0; i < 2; i += 1) {
    for (let j = 0; j < cols; j += 1) {
      const a = i * (cols + 1) + j;
      index.push(a, a + cols + 1, a + 1, a + 1, a + cols + 1, a + cols + 2);
    }
  }
  const g = new T.BufferGeometry();
  g.setAttribute('position', new T.Float32BufferAttribute(pos, 3));
  g.setAttribute('aAlpha', new T.Float32BufferAttribute(alpha, 1));
  g.setIndex(index);
  const m = new T.Mesh(g, r.M.capShadow);
  m.renderOrder = 5;
  return m;
}

function buildForelimb(r, side) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const core = makeSausage(T, M.woolArm, 2, { seg: 14, sides: 12, cap: 3, withNormals: true });
  attachConstantPuffAttribute(core.geometry);
  const rim = makeSausage(T, M.line, 1, { seg: 14, sides: 12, cap: 3, withNormals: true });
  const foot = new T.Group();
  const hoof = sphere(T, G.sphere, M.paw, 0.13, 0.11, 0.14, 0, 0, 0.01, foot);
  const hoofRim = sphere(T, G.sphere, M.line, 0.14, 0.12, 0.15, 0, 0, 0.008, foot);
  const cleft = sphere(T, G.sphere, M.claw, 0.008, 0.07, 0.05, 0, -0.02, 0.12, foot);
  const skin = r.activeSkin;
  const dockPaw = createEdgeGripPaw3D(T, {
    species: 'sheep', furMat: M.paw, lineMat: M.line, scale: 1.06, widthScale: 1.08, accents: { cuff: skin.fur, cleft: skin.claw },
  });
  foot.add(dockPaw.group);
  r.scene.add(core, rim, foot);
  const sign = side === 'L' ? -1 : 1;
  return {
    side, sign, core, rim, root: null, foot, hoof, hoofRim, cleft, dockPaw, position: foot.position,
    strikeFrom: new T.Vector3(), strikeSeq: -1, curve: new T.QuadraticBezierCurve3(new T.Vector3(), new T.Vector3(), new T.Vector3()),
    radii: new Float32Array(15),
  };
}

function buildHindHoof(r, side) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const g = new T.Group();
  g.position.set(side * 0.48, 0.16, 0.6);
  g.rotation.set(-0.32, side * 0.36, 0);
  sphere(T, G.sphere, M.line, 0.19, 0.13, 0.2, 0, 0, 0, g);
  sphere(T, G.sphere, M.paw, 0.18, 0.12, 0.19, 0, 0, 0.004, g);
  sphere(T, G.sphere, M.claw, 0.008, 0.08, 0.06, 0, 0, 0.17, g);
  r.torso.add(g);
  return g;
}

// Built-in head items: "classic" and "retro" headphones and the signature satin bow ("glasses").
function buildSheepHeadItems(r) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const group = new T.Group();
  r.headFace.add(group);
  const tube = (pts, radius, mat) => new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3(pts.map(([x, y, z]) => new T.Vector3(x, y, z))), 32, radius, 8, false), mat);
  const band = [[-0.98, 0.05, 0], [-0.9, 0.62, 0], [-0.5, 1.02, 0], [0, 1.1, 0], [0.5, 1.02, 0], [0.9, 0.62, 0], [0.98, 0.05, 0]];
  const classic = new T.Group();
  classic.add(tube(band, 0.09, M.line), tube(band, 0.072, M.hpMain));
  for (const s of [-1, 1]) {
    sphere(T, G.sphere, M.line, 0.16, 0.27, 0.23, 0.98 * s, 0.02, 0, classic);
    sphere(T, G.sphere, M.hpMain, 0.145, 0.25, 0.21, 0.99 * s, 0.02, 0, classic);
    sphere(T, G.sphere, M.hpAccent, 0.04, 0.11, 0.11, 1.1 * s, 0.02, 0, classic);
  }
  const retro = new T.Group();
  for (const dz of [-0.045, 0.045]) retro.add(tube(band.map(([x, y]) => [x * 0.97, y * 0.97, dz]), 0.018, M.hpMetal));
  for (const s of [-1, 1]) {
    const cup = new T.Mesh(G.cyl, M.hpMain);
    cup.scale.set(0.21, 0.09, 0.21);
    cup.rotation.z = Math.PI / 2;
    cup.position.set(0.97 * s, 0, 0);
    const cap = new T.Mesh(G.cyl, M.hpShade);
    cap.scale.set(0.15, 0.03, 0.15);
    cap.rotation.z = Math.PI / 2;
    cap.position.set(1.02 * s, 0, 0);
    retro.add(cup, cap);
  }
  // The bow sits on the cap above the right ear.
  const bow = new T.Group();
  bow.position.set(0.45, 0.83, 0.38);
  bow.rotation.set(-0.2, 0.25, -0.32);
  for (const s of [-1, 1]) {
    const loop = sphere(T, G.sphere, M.bow, 0.15, 0.1, 0.06, 0.12 * s, 0, 0, bow);
    loop.rotation.z = 0.35 * s;
    sphere(T, G.sphere, M.line, 0.16, 0.11, 0.066, 0.12 * s, 0, -0.004, bow).rotation.z = 0.35 * s;
    const tail = sphere(T, G.sphere, M.bow, 0.05, 0.11, 0.035, 0.06 * s, -0.12, 0.01, bow);
    tail.rotation.z = -0.3 * s;
  }
  sphere(T, G.sphere, M.bow, 0.055, 0.055, 0.05, 0, 0, 0.03, bow);
  for (const g of [classic, retro, bow]) {
    g.visible = false;
    group.add(g);
  }
  r.headphoneModels = { classic, retro, glasses: bow };
  r.headphonesGroup = group;
  return { group, classic, retro, bow };
}

// Props: a star to hug, a milk bottle, the star pillow and the sleep bubble.
function buildSheepProps(r) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const idleStar = new T.Mesh(G.star, M.star);
  idleStar.visible = false;
  r.sheep.add(idleStar);
  const idleMilk = new T.Group();
  const bottle = new T.Mesh(G.cyl, M.milk);
  bottle.scale.set(0.11, 0.26, 0.11);
  const cap = new T.Mesh(G.cyl, M.milkCap);
  cap.scale.set(0.07, 0.07, 0.07);
  cap.position.y = 0.16;
  const label = new T.Mesh(G.cyl, M.milkCap);
  label.scale.set(0.113, 0.06, 0.113);
  label.position.y = -0.02;
  idleMilk.add(bottle, cap, label);
  idleMilk.visible = false;
  r.sheep.add(idleMilk);
  const pillow = new T.Group();
  pillow.position.set(0, 0.72, 0.8);
  const pillowStar = new T.Mesh(G.star, M.star);
  pillowStar.scale.set(2.4, 2.4, 2.2);
  pillowStar.rotation.x = -1.2;
  pillow.add(pillowStar);
  pillow.visible = false;
  r.sheep.add(pillow);
  const bubble = sphere(T, G.sphere, M.bubble, 0.1, 0.1, 0.1, 0.115, -0.145, 0.752, r.headFace);
  bubble.renderOrder = 12;
  bubble.visible = false;
  return { idleStar, idleMilk, pillow, bubble };
}

const PUFFS = Object.freeze([[0, 0, 0, 0.46], [-0.5, -0.06, 0.02, 0.32], [0.5, -0.06, 0.02, 0.32], [-0.26, 0.2, -0.02, 0.3], [0.24, 0.22, -0.02, 0.28]]);

function buildTinySheep(r) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const g = new T.Group();
  sphere(T, G.sphere, M.line, 0.118, 0.09, 0.09, 0, 0.1, 0, g);
  sphere(T, G.sphere, M.wool, 0.11, 0.082, 0.082, 0, 0.1, 0, g);
  sphere(T, G.sphere, M.face, 0.05, 0.05, 0.05, 0.1, 0.13, 0.02, g);
  for (const [x, z] of [[-0.05, 0.03], [0.05, 0.03], [-0.05, -0.03], [0.05, -0.03]]) sphere(T, G.sphere, M.paw, 0.016, 0.04, 0.016, x, 0.03, z, g);
  const star = new T.Mesh(G.star, M.star);
  star.scale.setScalar(0.55);
  star.position.set(0, 0.24, 0);
  g.add(star);
  return { group: g, star };
}

// The dream cloud: five puffs with a sleepy smile, a fence, three leaping sheep and twelve rain stars.
function buildSheepDreamCloud(r) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const group = new T.Group();
  group.visible = false;
  const body = new T.Group();
  group.add(body);
  for (const [x, y, z, rad] of PUFFS) {
    sphere(T, G.woolSphere, M.line, rad * 1.05, rad * 0.86, rad * 0.78, x, y, z - 0.01, body);
    sphere(T, G.woolSphere, M.cloud, rad, rad * 0.82, rad * 0.74, x, y, z, body);
  }
  for (const s of [-1, 1]) {
    const eye = createArcTube(T, 0.05, Math.PI * 1.1, Math.PI * 1.9, 0.012, M.pupil);
    eye.position.set(0.13 * s, 0.05, 0.36);
    body.add(eye);
  }
  const smile = createArcTube(T, 0.06, Math.PI * 1.1, Math.PI * 1.9, 0.012, M.mouth);
  smile.position.set(0, -0.06, 0.37);
  body.add(smile);
  const fence = new T.Group();
  fence.position.set(0, 0.36, 0.02);
  for (const x of [-0.18, 0, 0.18]) {
    const post = new T.Mesh(G.box, M.fence);
    post.scale.set(0.035, 0.2, 0.035);
    post.position.set(x, 0.06, 0);
    fence.add(post);
  }
  for (const y of [0.03, 0.11]) {
    const rail = new T.Mesh(G.box, M.fence);
    rail.scale.set(0.44, 0.025, 0.025);
    rail.position.set(0, y, 0.02);
    fence.add(rail);
  }
  body.add(fence);
  const leapers = [0, 1, 2].map((i) => {
    const s = buildTinySheep(r);
    s.phase = i / 3;
    body.add(s.group);
    return s;
  });
  const rain = Array.from({ length: 12 }, (_, i) => {
    const m = new T.Mesh(G.star, M.star);
    m.scale.setScalar(0.45);
    m.visible = false;
    group.add(m);
    const a = (i / 12) * Math.PI * 2;
    return { mesh: m, vx: Math.cos(a) * (0.5 + 0.25 * (i % 3)), vy: 0.6 + 0.35 * ((i * 7) % 4) / 3, vz: 0.2 * Math.sin(a) };
  });
  r.scene.add(group);
  return { group, body, fence, leapers, rain, blend: 0, shakeAt: -1e9, rainT: 0 };
}

// The whole model under `r.sheep`; materials first (createSheepMaterials).
function buildSheepModel(r) {
  const T = r.THREE;
  const M = r.M;
  const woolSphere = makeSculptedWoolSphere(T);
  r._geo = {
    sphere: new T.SphereGeometry(1, 24, 16),
    woolSphere,
    disc: new T.CircleGeometry(1, 28),
    halfDisc: new T.CircleGeometry(1, 20, 0, Math.PI),
    bar: new T.BoxGeometry(1, 1, 1),
    box: new T.BoxGeometry(1, 1, 1),
    cyl: new T.CylinderGeometry(1, 1, 1, 20),
    star: makeBeveledFivePointStarGeo(0.16, 0.075, 0.06, 0.02),
    flatStar: new T.ShapeGeometry(createFlatStarShape(T, 0.034, 0.014)),
  };
  const G = r._geo;
  const sheep = new T.Group();
  sheep.position.set(0, 0, 0.1);
  sheep.scale.setScalar(SHEEP_BODY_SCALE);
  r.scene.add(sheep);
  r.sheep = sheep;
  const torso = new T.Group();
  sheep.add(torso);
  r.torso = torso;
  const body = createSheepBodyGeo(T, null, 1.86);
  r.bodyRest = body.restPositions;
  const bodyMesh = new T.Mesh(body.geometry, M.wool);
  bodyMesh.renderOrder = 2;
  torso.add(bodyMesh);
  r.bodyMesh = bodyMesh;
  const hit = new T.Mesh(G.sphere, new T.MeshBasicMaterial({ visible: false }));
  hit.scale.set(0.9, 1.05, 0.8);
  hit.position.set(0, 0.9, -0.1);
  hit.userData.noHit = true;
  torso.add(hit);
  const tailGroup = new T.Group();
  tailGroup.position.set(0.62, 0.28, -0.52);
  const tailMesh = new T.Mesh(createSheepTailGeo(T), M.wool);
  tailGroup.add(tailMesh);
  torso.add(tailGroup);
  r.tailGroup = tailGroup;
  r.tailMesh = tailMesh;
  r.hindHooves = [buildHindHoof(r, -1), buildHindHoof(r, 1)];
  const neck = new T.Group();
  neck.position.set(0, 1.46, 0.12);
  torso.add(neck);
  r.neckAccessoryGroup = neck;
  const back = new T.Group();
  back.position.set(0, 1.12, -0.52);
  torso.add(back);
  r.wingsAccessoryGroup = back;
  const head = new T.Group();
  head.position.set(0, 1.78, 0.08);
  sheep.add(head);
  r.head = head;
  const headFace = new T.Group();
  head.add(headFace);
  r.headFace = headFace;
  const faceMesh = sphere(T, new T.SphereGeometry(1, 40, 28), M.face, HEAD_R[0], HEAD_R[1], HEAD_R[2], 0, 0, 0, headFace);
  faceMesh.renderOrder = 3;
  r.headMesh = faceMesh;
  const capGeo = createSheepHeadFleeceGeo(T, HEAD_R);
  const capMesh = new T.Mesh(capGeo, M.wool);
  capMesh.renderOrder = 4;
  headFace.add(capMesh);
  r.capMesh = capMesh;
  r.capShadow = buildCapShadow(r);
  headFace.add(r.capShadow);
  const bangs = new T.Mesh(createSheepHoodBangsGeo(T, HEAD_R), M.wool);
  bangs.visible = false;
  const bangsShadow = new T.Mesh(createSheepHoodBangsShadowGeo(T, HEAD_R), createSheepHoodBangsShadowMat(T, '#8c6f5a', 0.22));
  bangsShadow.visible = false;
  headFace.add(bangs, bangsShadow);
  r.bangs = bangs;
  r.bangsShadow = bangsShadow;
  const headAcc = new T.Group();
  headFace.add(headAcc);
  r.headAccessoryGroup = headAcc;
  r.ears = { L: buildEar(r, -1), R: buildEar(r, 1) };
  r.eyes = { L: buildEye(r, -1), R: buildEye(r, 1) };
  r.face = buildFace(r);
  const spiral = (side) => {
    const eye = createDizzySpiralEye(T, { radius: 0.105, tubeRadius: 0.019, turns: 2.15, color: r.activeSkin.pupil, bgColor: r.activeSkin.eyeWhite, bgRadiusScale: 1.16 });
    eye.group.position.copy(r.eyes[side].group.position);
    eye.group.quaternion.copy(r.eyes[side].group.quaternion);
    eye.group.position.z += 0.006;
    headFace.add(eye.group);
    return eye;
  };
  const halo = createDizzyHalo(T, { radiusX: 0.66, radiusZ: 0.36, starScale: 0.94, yOffset: 1.19, tiltX: 0.22 });
  headFace.add(halo.group);
  r.dizzyFx = { L: spiral('L'), R: spiral('R'), halo };
  r.headItems = buildSheepHeadItems(r);
  r.vPaws = { L: buildForelimb(r, 'L'), R: buildForelimb(r, 'R') };
  r.dockPaws = { L: r.vPaws.L.dockPaw, R: r.vPaws.R.dockPaw };
  r.props = buildSheepProps(r);
  const floorShadow = new T.Mesh(G.disc, M.shadow);
  floorShadow.rotation.x = -Math.PI / 2;
  floorShadow.scale.set(0.95, 0.7, 1);
  floorShadow.position.set(0, 0.01, 0);
  sheep.add(floorShadow);
  r.floorShadow = floorShadow;
  r.dream = buildSheepDreamCloud(r);
  return sheep;
}


// A round puff for the cloud with a constant puff value (the cloud uses the dome material; the outline shell too).
function makeSculptedWoolSphere(T) {
  return attachConstantPuffAttribute(new T.SphereGeometry(1, 24, 16));
}

function disposeSheepModel(r) {
  for (const side of ['L', 'R']) r.vPaws?.[side]?.dockPaw?.dispose();
  if (r.dizzyFx) for (const k of ['L', 'R', 'halo']) r.dizzyFx[k].dispose();
}

export {
  HEAD_R as SHEEP_HEAD_R, EYE_X as SHEEP_EYE_X, createSheepMaterials, applySheepSkinColors, tintSheepHeadItems, buildSheepModel,
  disposeSheepModel, faceSurface as sheepFaceSurface,
};
