// The species' own head and face items (capybara, frog, spider, corgi, hamster, chinchilla, sheep) and the
// frog's travel bandana; each carries its placement and its dangle constants.
import { flatMat, rimMat, createProceduralClothMaterial, addLatheMesh, createSoftClothChainState, stepSoftClothChainPhysics } from '../../shop3DCommon.js?v=1';
import { createPlushFabricMaterial } from '../plushFabricMaterials.js?v=1';
import { bindHeadDangle, sparkleGeometry } from '../dangleKit.js?v=1';
import { pivotAt, leafGeo, extruded, addBow, outlinedLathe, rimBehind } from '../shapeKit.js?v=1';
import { makeContourRingCurve, pointOnBody } from '../torsoContour.js?v=1';
import { extractParentOrthonormalFrame, createParentFrame } from '../rigidFrame.js?v=1';
import { heartShape } from './universalHead.js?v=1';
import { bindCompoundEyes } from './compoundEyes.js?v=1';

const PI = Math.PI;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const fin = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);

function item(T, name) {
  const g = new T.Group();
  g.name = name;
  return g;
}

function leafPair(h, parent, geo, mat, rim, spread = 0.5, tilt = 0.6) {
  const T = h.THREE;
  const out = [];
  for (const side of [-1, 1]) {
    const pivot = new T.Group();
    pivot.rotation.set(-tilt * 0.4, 0, -side * spread);
    const leaf = new T.Mesh(geo, mat);
    leaf.renderOrder = 7;
    pivot.add(leaf);
    if (rim) {
      const r = new T.Mesh(geo, rim);
      r.scale.set(1.12, 1.06, 1);
      r.position.z = -0.004;
      r.renderOrder = 6;
      pivot.add(r);
    }
    parent.add(pivot);
    out.push({ pivot, side });
  }
  return out;
}

// --- Capybara ---
function buildCapybaraOrange(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraOrange');
  const pivot = pivotAt(T, 'orangePivot', [0, 0.71, 0.04]);
  const peel = createProceduralClothMaterial('leather', '#f28b2c', { tintRole: 'primary', repeatX: 3, repeatY: 2 });
  const rim = rimMat('#7a3d0e', true);
  const fruit = new T.Group();
  h.outlinedBall(fruit, peel, rim, 0.17, 0.145, 0.17, 0, 0.14, 0, 0.016, 6);
  const hi = h.ball(flatMat('#ffc37a', { tintRole: 'light' }), 0.05, 0.03, 0.04, 7);
  hi.position.set(-0.07, 0.23, 0.1);
  fruit.add(hi);
  pivot.add(fruit);
  const leafPivot = new T.Group();
  leafPivot.position.set(0, 0.28, 0);
  const stem = new T.Mesh(new T.CylinderGeometry(0.012, 0.016, 0.05, 8), flatMat('#6b4a2a'));
  stem.position.y = 0.02;
  const leaf = new T.Mesh(leafGeo(T, 0.15, 0.05), flatMat('#5cb35d', { doubleSide: true }));
  leaf.position.set(0.01, 0.03, 0);
  leaf.rotation.set(-0.9, 0.3, -1.1);
  leaf.renderOrder = 7;
  leafPivot.add(stem, leaf);
  fruit.add(leafPivot);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { gain: 0.55, maxX: 0.08, maxZ: 0.12, phase: 0.7 });
  bindHeadDangle(g, leafPivot, animators, { rigid: false, gain: 0.35, maxX: 0.05, maxZ: 0.07, idleAmpZ: 0.02 });
  return g;
}

function buildCapybaraOnsenTowel(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraOnsenTowel');
  const pivot = pivotAt(T, 'towelPivot', [0, 0.7, 0.02]);
  const terry = createProceduralClothMaterial('linen', '#fffdf7', { tintRole: 'primary', repeatX: 3, repeatY: 3 });
  const stripe = flatMat('#8ec7f5');
  const rim = rimMat('#8a8478', true);
  for (const [y, w, d, rz] of [[0.03, 0.5, 0.34, 0.02], [0.095, 0.46, 0.3, -0.04]]) {
    const layer = new T.Group();
    layer.position.y = y;
    layer.rotation.z = rz;
    h.outlinedBall(layer, terry, rim, w / 2, 0.04, d / 2, 0, 0, 0, 0.014, 6);
    const band = new T.Mesh(new T.BoxGeometry(w * 0.82, 0.012, 0.03), stripe);
    band.position.set(0, 0.03, d * 0.36);
    band.renderOrder = 7;
    layer.add(band);
    pivot.add(layer);
  }
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { rigid: false, gain: 0.42, maxX: 0.045, maxZ: 0.055, idleAmpZ: 0.015 });
  return g;
}

function sprout(h, g, animators, at, color, leafColor, { kZs, phaseStep, gainOpts }) {
  const T = h.THREE;
  const pivot = pivotAt(T, 'sproutPivot', at);
  const stem = flatMat(color);
  const leafMat = flatMat(leafColor, { tintRole: 'primary', doubleSide: true });
  const rim = rimMat('#2f5e22', true);
  h.tube(pivot, new T.CatmullRomCurve3([new T.Vector3(0, 0, 0), new T.Vector3(0.01, 0.08, 0), new T.Vector3(0, 0.15, 0)]), 0.014, stem, rim, 10, 6, false, 0.01);
  const leaves = leafPair(h, pivot, leafGeo(T, 0.17, 0.06), leafMat, rim, 0.95, 0.4);
  for (const { pivot: lp, side } of leaves) {
    lp.position.y = 0.14;
    bindHeadDangle(g, lp, animators, { rigid: false, kZ: side > 0 ? kZs[0] : kZs[1], cZ: 5, phase: side > 0 ? phaseStep : 0, ...gainOpts });
  }
  g.add(pivot);
  return pivot;
}

function buildCapybaraSprout(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraSprout');
  sprout(h, g, animators, [0, 0.68, 0.04], '#5f9e3e', '#84cf5c', { kZs: [46, 58], phaseStep: 1.25, gainOpts: { gain: 0.62, maxZ: 0.17, maxX: 0.1 } });
  return g;
}

function buildCapybaraBambooHat(h) {
  const T = h.THREE;
  const g = item(T, 'capybaraBambooHat');
  const straw = createProceduralClothMaterial('straw', '#dfba78', { tintRole: 'primary', repeatX: 4, repeatY: 2 });
  const shade = flatMat('#b48a4a', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat('#5e4320', true);
  const hat = new T.Group();
  hat.position.set(0, 0.62, 0.02);
  hat.rotation.x = 0.06;
  outlinedLathe(hat, [[0.001, 0.3], [0.12, 0.24], [0.34, 0.11], [0.62, -0.02], [0.66, -0.05]], straw, rim, 0.018, 48);
  const under = addLatheMesh(hat, [[0.66, -0.052], [0.3, 0.05], [0.001, 0.09]], shade, { segments: 48 });
  under.renderOrder = 4;
  const knob = h.ball(shade, 0.04, 0.03, 0.04, 7);
  knob.position.y = 0.31;
  hat.add(knob);
  g.add(hat);
  const cord = flatMat('#8a5a2b');
  for (const side of [-1, 1]) {
    const a = new T.Vector3(side * 0.5, 0.6, 0.04);
    const tie = new T.Vector3(side * 0.53, 0.047, -0.71);
    const mid = new T.Vector3(side * 0.72, 0.34, -0.2);
    h.tube(g, new T.CatmullRomCurve3([a, mid, tie]), 0.012, cord, null, 24, 6);
    const knot = h.ball(cord, 0.03, 0.03, 0.03, 7);
    knot.position.copy(tie);
    g.add(knot);
  }
  return g;
}

// --- Frog ---
function buildFrogLotusLeaf(h, animators) {
  const T = h.THREE;
  const g = item(T, 'frogLotusLeaf');
  const pivot = pivotAt(T, 'lotusLeafPivot', [0.05, 0.68, -0.02]);
  const leaf = createProceduralClothMaterial('botanical', '#5cb35d', { tintRole: 'primary', veinHex: '#a8dc94', veinCount: 9, repeatX: 1, repeatY: 1, doubleSide: true });
  const rim = rimMat('#245227', true);
  const pts = [];
  for (let i = 0; i <= 10; i += 1) {
    const t = i / 10;
    pts.push([0.42 * t + 0.001, 0.06 * Math.sin(t * PI * 0.8) - 0.04 * t * t]);
  }
  const cup = addLatheMesh(pivot, pts, leaf, { segments: 40, start: 0.35, arc: PI * 2 - 0.7, outline: rim, outlineScale: 1.05 });
  cup.renderOrder = 6;
  const drop = h.ball(flatMat('#e6fbff', { transparent: true, opacity: 0.85 }), 0.045, 0.035, 0.045, 8);
  drop.position.set(-0.12, 0.07, 0.08);
  const glint = h.ball(flatMat('#ffffff'), 0.012, 0.01, 0.01, 9);
  glint.position.set(-0.135, 0.095, 0.11);
  pivot.add(drop, glint);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { rigid: false, gain: 0.55, maxX: 0.13, maxZ: 0.19, idleAmpZ: 0.024, idleAmpX: 0.016 });
  return g;
}

function buildFrogLotusFlower(h, animators) {
  const T = h.THREE;
  const g = item(T, 'frogLotusFlower');
  const pivot = pivotAt(T, 'lotusFlowerPivot', [0, 0.62, 0.06]);
  const pink = flatMat('#f28bb0', { tintRole: 'primary', doubleSide: true });
  const light = flatMat('#ffd0e2', { tintRole: 'light', doubleSide: true });
  const rim = rimMat('#7a2c4a', true);
  const petal = new T.Shape();
  petal.moveTo(0, 0);
  petal.bezierCurveTo(0.07, 0.05, 0.06, 0.15, 0, 0.2);
  petal.bezierCurveTo(-0.06, 0.15, -0.07, 0.05, 0, 0);
  const geo = new T.ShapeGeometry(petal, 10);
  for (let ring = 0; ring < 2; ring += 1) {
    const n = ring ? 6 : 8;
    for (let i = 0; i < n; i += 1) {
      const a = (i / n) * 2 * PI + ring * 0.4;
      const holder = new T.Group();
      holder.rotation.y = a;
      const p = new T.Mesh(geo, ring ? light : pink);
      p.rotation.x = -(ring ? 0.35 : 0.75);
      p.position.z = 0.02;
      p.scale.setScalar(ring ? 0.8 : 1);
      p.renderOrder = 6 + ring;
      const pr = new T.Mesh(geo, rim);
      pr.rotation.copy(p.rotation);
      pr.position.z = 0.016;
      pr.scale.setScalar((ring ? 0.8 : 1) * 1.08);
      pr.renderOrder = 5;
      holder.add(pr, p);
      pivot.add(holder);
    }
  }
  const centre = h.ball(flatMat('#f7cc4a'), 0.06, 0.035, 0.06, 8);
  centre.position.y = 0.06;
  pivot.add(centre);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { kZ: 50, cZ: 5, gain: 0.55, maxZ: 0.13, maxX: 0.09, gravGain: 0.34 });
  return g;
}

// The frog prince's crown (also the cat's signature showcase model).
function buildFrogCrown(h) {
  const T = h.THREE;
  const g = item(T, 'frogCrown');
  const pivot = pivotAt(T, 'frogCrownPivot', [0, 0.605, 0.1]);
  const gold = createProceduralClothMaterial('brushed_metal', '#f5c344', { tintRole: 'primary', repeatX: 4, repeatY: 1 });
  const shade = flatMat('#c98f1e', { tintRole: 'shade' });
  const rim = rimMat('#5a3a12', true);
  const ring = new T.Group();
  const segs = 10;
  for (let i = 0; i < segs; i += 1) {
    const a = (i / segs) * 2 * PI;
    const part = new T.Group();
    part.rotation.y = a;
    const piece = new T.Mesh(new T.PlaneGeometry(0.17, 0.12), gold);
    piece.material.side = T.DoubleSide;
    piece.position.set(0, 0.06, 0.24);
    piece.renderOrder = 6;
    const spike = new T.Mesh(new T.ConeGeometry(0.04, 0.1, 4), gold);
    spike.position.set(0, 0.16, 0.24);
    spike.renderOrder = 6;
    part.add(piece, spike);
    if (i % 2 === 0) h.outlinedBall(part, flatMat('#fff1c4'), rim, 0.026, 0.026, 0.026, 0, 0.22, 0.24, 0.01, 7);
    ring.add(part);
  }
  const band = new T.Mesh(new T.TorusGeometry(0.245, 0.02, 6, 40), shade);
  band.rotation.x = PI / 2;
  band.renderOrder = 7;
  const bandRim = new T.Mesh(new T.TorusGeometry(0.245, 0.032, 6, 40), rim);
  bandRim.rotation.x = PI / 2;
  bandRim.renderOrder = 5;
  h.outlinedBall(pivot, flatMat('#e84a5f'), rim, 0.04, 0.04, 0.022, 0, 0.07, 0.255, 0.01, 8);
  pivot.add(ring, bandRim, band);
  g.add(pivot);
  return g;
}

function buildFrogTravelBandana(h, animators) {
  const T = h.THREE;
  const g = item(T, 'frogTravelBandana');
  const red = createProceduralClothMaterial('linen', '#e2564a', { tintRole: 'primary', doubleSide: true });
  const shade = flatMat('#a8352c', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat('#5c1b15', true);
  const dots = flatMat('#fff3e6');
  const ring = makeContourRingCurve('frog', 1.39, { padX: 0.04, padZFront: 0.05, padZBack: 0.05, frontDip: 0.06, segs: 32 });
  const band = new T.Group();
  h.tube(band, ring, 0.034, red, rim, 80, 8, true, 0.012);
  g.add(band);
  const front = pointOnBody('frog', 1.36, PI / 2, 0, 0.07, 0);
  const knotPivot = new T.Group();
  knotPivot.name = 'bandanaKnot';
  knotPivot.position.set(0, 1.36, front.z);
  h.outlinedBall(knotPivot, red, rim, 0.06, 0.05, 0.045, 0, 0, 0, 0.012, 8);
  for (const [x, y] of [[-0.02, 0.02], [0.025, -0.01]]) {
    const d = h.ball(dots, 0.009, 0.009, 0.004, 9);
    d.position.set(x, y, 0.045);
    knotPivot.add(d);
  }
  const points = [];
  const pointShape = new T.Shape();
  pointShape.moveTo(-0.07, 0);
  pointShape.lineTo(0.07, 0);
  pointShape.lineTo(0, -0.2);
  pointShape.closePath();
  for (const side of [-1, 1]) {
    const link = new T.Group();
    link.position.set(side * 0.03, -0.03, 0);
    link.rotation.z = side * 0.32;
    extruded(T, link, pointShape, 0.014, side < 0 ? red : shade, rim, { pad: 1.1, order: 7 });
    knotPivot.add(link);
    points.push({ link, side });
  }
  g.add(knotPivot);
  bindHeadDangle(g, knotPivot, animators, { kZ: 52, cZ: 4.8, kX: 50, cX: 5.2, gain: 0.9, maxZ: 0.34, maxX: 0.22, gravGain: 0.65, idleAmpZ: 0.055, idleAmpX: 0.024, idleFreq: 3 });
  const chain = createSoftClothChainState();
  const frame = createParentFrame();
  const opts = { gain: 1.05, maxZ: 0.2, maxOutX: 0.22, worldGravRollZ: undefined, worldGravPitchX: undefined };
  const step = (now, ctx) => {
    const f = extractParentOrthonormalFrame(knotPivot, frame);
    opts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
    opts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
    stepSoftClothChainPhysics(chain, now, ctx, opts);
    points[0].link.rotation.set(chain.x1, 0, -0.32 + chain.z1);
    points[1].link.rotation.set(chain.x2, 0, 0.32 + chain.z2);
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return g;
}

// --- Spider ---
function buildSpiderGoldMonocle(h, animators) {
  const T = h.THREE;
  const g = item(T, 'spiderGoldMonocle');
  const pivot = pivotAt(T, 'monoclePivot', [0.167, 0.035, 0.475]);
  const gold = createProceduralClothMaterial('brushed_metal', '#e6b647', { tintRole: 'primary', repeatX: 2, repeatY: 1 });
  const rim = rimMat('#5c4110', true);
  const ring = new T.Mesh(new T.TorusGeometry(0.1, 0.016, 8, 36), gold);
  ring.renderOrder = 7;
  const ringRim = new T.Mesh(new T.TorusGeometry(0.1, 0.026, 8, 36), rim);
  ringRim.renderOrder = 6;
  const glass = new T.Mesh(new T.CircleGeometry(0.1, 28), flatMat('#fffdf4', { transparent: true, opacity: 0.25, depthWrite: false }));
  glass.renderOrder = 8;
  const glint = h.ball(flatMat('#ffffff'), 0.022, 0.01, 0.004, 9);
  glint.position.set(-0.04, 0.05, 0.006);
  glint.rotation.z = 0.6;
  pivot.add(ringRim, ring, glass, glint);
  const chainPts = [];
  for (let i = 0; i <= 8; i += 1) {
    const t = i / 8;
    chainPts.push(new T.Vector3(0.09 + 0.1 * t, -0.08 - 0.22 * Math.sin(t * PI * 0.9), -0.05 * t));
  }
  h.tube(pivot, new T.CatmullRomCurve3(chainPts), 0.006, gold, null, 24, 5);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { kZ: 68, cZ: 5, gain: 0.6, maxZ: 0.17, maxX: 0.11, gravGain: 0.56 });
  return g;
}

function buildSpiderMiniPumpkin(h, animators) {
  const T = h.THREE;
  const g = item(T, 'spiderMiniPumpkin');
  const pivot = pivotAt(T, 'pumpkinPivot', [0.02, 0.405, -0.01]);
  const orange = flatMat('#f2842b', { tintRole: 'primary' });
  const shade = flatMat('#c85f14', { tintRole: 'shade' });
  const rim = rimMat('#f2d6b0');
  for (let i = 0; i < 6; i += 1) {
    const a = (i / 6) * 2 * PI;
    h.outlinedBall(pivot, i % 2 ? shade : orange, rim, 0.08, 0.1, 0.08, Math.sin(a) * 0.07, 0.1, Math.cos(a) * 0.07, 0.012, 6);
  }
  const stem = new T.Mesh(new T.CylinderGeometry(0.015, 0.022, 0.07, 8), flatMat('#5e7a2e'));
  stem.position.y = 0.22;
  stem.rotation.z = 0.3;
  stem.renderOrder = 8;
  const leaf = new T.Mesh(leafGeo(T, 0.09, 0.035), flatMat('#6fa040', { doubleSide: true }));
  leaf.position.set(0.02, 0.2, 0.02);
  leaf.rotation.set(-1, 0, -1.2);
  leaf.renderOrder = 8;
  pivot.add(stem, leaf);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { kZ: 49, cZ: 4.6, gain: 0.57, maxZ: 0.15, maxX: 0.1 });
  return g;
}

const SPIDER_HEAD = [0.5508, 0.3978, 0.4386];
const TWIN_EYES = [[-0.222, 0.242], [0, 0.294], [0.224, 0.256]];

function onHeadEllipsoid(x, y, lift = 0) {
  const [rx, ry, rz] = SPIDER_HEAD;
  const z = rz * Math.sqrt(Math.max(0.02, 1 - (x / rx) ** 2 - (y / ry) ** 2));
  return [x * (1 + lift), y * (1 + lift), z + lift];
}

// A compound eye the spider renderer drives: open, blink, happy, sleep and dizzy faces on one anchor.
function buildCompoundEye(h, parent, [x, y]) {
  const T = h.THREE;
  const [px, py, pz] = onHeadEllipsoid(x, y, 0.01);
  const anchor = new T.Group();
  anchor.position.set(px, py, pz);
  anchor.lookAt(px * 2.2, py * 2.2, pz * 2.2);
  const tilt = new T.Group();
  const open = new T.Group();
  open.name = 'eyeOpen';
  const rimMesh = h.ball(flatMat('#4f1f80'), 0.07, 0.07, 0.02, 7);
  const white = h.ball(flatMat('#c69ef5'), 0.058, 0.058, 0.022, 8);
  white.position.z = 0.004;
  const pupilGroup = new T.Group();
  const pupil = h.ball(flatMat('#1d0d2e'), 0.03, 0.032, 0.02, 9);
  pupil.position.z = 0.014;
  const sparkles = [[-0.012, 0.014, 0.012], [0.012, -0.01, 0.007]].map(([sx, sy, r]) => {
    const s = h.ball(flatMat('#ffffff'), r, r, 0.004, 10);
    s.position.set(sx, sy, 0.032);
    pupilGroup.add(s);
    return s;
  });
  pupilGroup.add(pupil);
  open.add(rimMesh, white, pupilGroup);
  const lineMat = flatMat('#1d0d2e');
  const bar = (len, rot, dy = 0) => {
    const m = new T.Mesh(new T.BoxGeometry(len, 0.012, 0.01), lineMat);
    m.rotation.z = rot;
    m.position.set(0, dy, 0.03);
    m.renderOrder = 10;
    return m;
  };
  const starCross = new T.Group();
  starCross.add(bar(0.06, PI / 4), bar(0.06, -PI / 4));
  const halfLid = h.ball(flatMat('#4f1f80'), 0.07, 0.036, 0.024, 10);
  halfLid.position.y = 0.03;
  const blink = new T.Group();
  blink.add(bar(0.1, 0));
  const happy = new T.Group();
  happy.add(bar(0.055, 0.5, 0.01), bar(0.055, -0.5, 0.01));
  happy.children[0].position.x = -0.022;
  happy.children[1].position.x = 0.022;
  const sleep = new T.Group();
  sleep.add(bar(0.09, 0, -0.01));
  const dizzy = new T.Group();
  const spiral = new T.Mesh(new T.TorusGeometry(0.03, 0.006, 4, 16, PI * 1.7), lineMat);
  spiral.position.z = 0.03;
  dizzy.add(spiral);
  for (const o of [starCross, halfLid, blink, happy, sleep, dizzy]) o.visible = false;
  tilt.add(open, starCross, halfLid, blink, happy, sleep, dizzy);
  anchor.add(tilt);
  parent.add(anchor);
  return { anchor, tilt, open, pupilGroup, pupil, sparkles, starCross, halfLid, blink, happy, sleep, dizzy };
}

function buildSpiderTwintails(h, animators) {
  const T = h.THREE;
  const g = item(T, 'spiderTwintails');
  const silk = createProceduralClothMaterial('silk', '#b82234', { tintRole: 'primary', repeatX: 1, repeatY: 2 });
  const shade = flatMat('#7a1424', { tintRole: 'shade' });
  const hair = flatMat('#2b1a33');
  const rim = rimMat('#d8c8e8');
  for (const side of [-1, 1]) {
    const [x, y, z] = onHeadEllipsoid(side * 0.44, 0.2, 0.02);
    const root = pivotAt(T, `twintail${side < 0 ? 'L' : 'R'}`, [x, y, z - 0.06]);
    const pts = [new T.Vector3(0, 0, 0), new T.Vector3(side * 0.12, -0.05, -0.02), new T.Vector3(side * 0.16, -0.22, -0.02), new T.Vector3(side * 0.1, -0.38, 0), new T.Vector3(side * 0.14, -0.46, 0.02)];
    h.tube(root, new T.CatmullRomCurve3(pts), 0.045, hair, rim, 28, 8, false, 0.014);
    addBow(h, root, { main: silk, shade, rim, size: 0.07 });
    g.add(root);
    bindHeadDangle(g, root, animators, { rigid: false, kZ: 64, cZ: 5.4, kX: 60, cX: 5.6, gain: 0.72, maxZ: 0.24, maxX: 0.16, gravGain: 0.55, idleAmpZ: 0, idleAmpX: 0, idleFreq: 3.6, phase: side > 0 ? 0.35 : 0 });
  }
  const eyes = new T.Group();
  eyes.name = 'twintailCompoundEyes';
  g.add(eyes);
  g.userData.compoundEyes = TWIN_EYES.map((p) => buildCompoundEye(h, eyes, p));
  // The item's eyes are closures 0, 2 and 4 of the spider's face, its own eyes 1 and 3.
  bindCompoundEyes(g.userData.compoundEyes, animators, [0, 2, 4]);
  return g;
}

function buildSpiderWebCrown(h, animators) {
  const T = h.THREE;
  const g = item(T, 'spiderWebCrown');
  const pivot = pivotAt(T, 'webCrownPivot', [0.02, 0.35, -0.01]);
  const gold = createProceduralClothMaterial('brushed_metal', '#ecc04f', { tintRole: 'primary', repeatX: 3, repeatY: 1 });
  const rim = rimMat('#5c4610', true);
  const silver = flatMat('#e8ecf2');
  const band = new T.Mesh(new T.TorusGeometry(0.16, 0.018, 6, 32), gold);
  band.rotation.x = PI / 2;
  band.renderOrder = 7;
  const bandRim = new T.Mesh(new T.TorusGeometry(0.16, 0.028, 6, 32), rim);
  bandRim.rotation.x = PI / 2;
  bandRim.renderOrder = 6;
  pivot.add(bandRim, band);
  for (let i = 0; i < 5; i += 1) {
    const a = (i / 5) * 2 * PI;
    const top = new T.Vector3(Math.sin(a) * 0.16, 0.14, Math.cos(a) * 0.16);
    h.tube(pivot, new T.CatmullRomCurve3([new T.Vector3(Math.sin(a - 0.5) * 0.16, 0, Math.cos(a - 0.5) * 0.16), top, new T.Vector3(Math.sin(a + 0.5) * 0.16, 0, Math.cos(a + 0.5) * 0.16)]), 0.012, gold, rim, 16, 5, false, 0.008);
    const gem = h.ball(flatMat('#7b3fb5'), 0.022, 0.022, 0.022, 8);
    gem.position.copy(top);
    pivot.add(gem);
  }
  for (let r = 0; r < 2; r += 1) {
    const web = new T.Mesh(new T.TorusGeometry(0.165, 0.004, 3, 32), silver);
    web.rotation.x = PI / 2;
    web.position.y = 0.05 + r * 0.04;
    web.scale.setScalar(1.01 - r * 0.01);
    web.renderOrder = 8;
    pivot.add(web);
  }
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { kZ: 68, cZ: 5.1, gain: 0.58, maxZ: 0.14, maxX: 0.1 });
  return g;
}

// --- Corgi ---
function boneGroup(h, mat, rim, len = 0.26, r = 0.035) {
  const T = h.THREE;
  const b = new T.Group();
  const shaft = new T.Mesh(new T.CylinderGeometry(r, r, len, 12), mat);
  shaft.rotation.z = PI / 2;
  shaft.renderOrder = 7;
  const shaftRim = new T.Mesh(new T.CylinderGeometry(r + 0.012, r + 0.012, len, 12), rim);
  shaftRim.rotation.z = PI / 2;
  shaftRim.renderOrder = 6;
  b.add(shaftRim, shaft);
  for (const sx of [-1, 1]) for (const sy of [-1, 1]) h.outlinedBall(b, mat, rim, r * 1.35, r * 1.35, r * 1.2, sx * len / 2, sy * r * 0.95, 0, 0.012, 7);
  return b;
}

function buildCorgiBoneSnack(h, animators) {
  const T = h.THREE;
  const g = item(T, 'corgiBoneSnack');
  const pivot = pivotAt(T, 'boneSnackPivot', [0.06, -0.27, 0.88]);
  pivot.add(boneGroup(h, flatMat('#fffaf0', { tintRole: 'primary' }), rimMat('#8a7e68', true), 0.34, 0.04));
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { kZ: 88, cZ: 5.6, kX: 80, cX: 6, gain: 0.65, maxZ: 0.22, maxX: 0.12, gravGain: 0.18, idleAmpZ: 0.042, idleAmpX: 0.015, idleFreq: 4.5 });
  return g;
}

function buildCorgiPlaidBowtie(h, animators) {
  const T = h.THREE;
  const g = item(T, 'corgiPlaidBowtie');
  const front = pointOnBody('corgi', 1.335, PI / 2, 0, 0.075, 0);
  const pivot = pivotAt(T, 'plaidBowtiePivot', [0, 1.335, front.z], [-0.12, 0, 0]);
  const tartan = createProceduralClothMaterial('tartan', '#2f4c75', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const rim = rimMat('#141e33', true);
  addBow(h, pivot, { main: tartan, shade: tartan, rim, size: 0.12, tails: false });
  const ring = makeContourRingCurve('corgi', 1.41, { padX: 0.03, padZFront: 0.07, padZBack: 0.035, frontDip: 0.16, frontDipPow: 0.95, backLift: 0.03, segs: 32 });
  const band = new T.Group();
  h.tube(band, ring, 0.02, tartan, rim, 80, 6, true, 0.01);
  g.add(band, pivot);
  bindHeadDangle(g, pivot, animators, { kZ: 98, cZ: 6, kX: 92, cX: 6.4, gain: 0.52, maxZ: 0.16, maxX: 0.09, gravGain: 0.26, idleAmpZ: 0.012, idleAmpX: 0.006, idleFreq: 2.8 });
  return g;
}

function buildCorgiToastFrame(h) {
  const T = h.THREE;
  const g = item(T, 'corgiToastFrame');
  const holder = pivotAt(T, 'toastFrame', [0, 0.06, 0.17]);
  const crust = flatMat('#c77a32', { tintRole: 'primary' });
  const bread = flatMat('#f4d7a1', { tintRole: 'light' });
  const rim = rimMat('#5e3412', true);
  const outer = new T.Shape();
  const W = 0.86;
  const H = 0.78;
  outer.moveTo(-W, -H * 0.9);
  outer.lineTo(W, -H * 0.9);
  outer.lineTo(W, H * 0.45);
  outer.bezierCurveTo(W * 1.05, H * 1.15, W * 0.2, H * 1.2, 0, H * 0.95);
  outer.bezierCurveTo(-W * 0.2, H * 1.2, -W * 1.05, H * 1.15, -W, H * 0.45);
  outer.closePath();
  const hole = new T.Path();
  hole.absellipse(0, -0.02, 0.64, 0.56, 0, PI * 2, true, 0);
  outer.holes.push(hole);
  const slice = extruded(T, holder, outer, 0.08, bread, rim, { pad: 1.02, order: 6 });
  slice.mesh.position.z = 0.02;
  const crustRing = new T.Mesh(new T.TorusGeometry(0.66, 0.035, 6, 48), crust);
  crustRing.scale.set(1, 0.87, 1);
  crustRing.position.set(0, -0.02, 0.06);
  crustRing.renderOrder = 7;
  holder.add(crustRing);
  g.add(holder);
  return g;
}

function buildCorgiDetectiveHat(h, animators) {
  const T = h.THREE;
  const g = item(T, 'corgiDetectiveHat');
  const pivot = pivotAt(T, 'detectiveHatPivot', [0, 0.63, 0.16]);
  const tweed = createProceduralClothMaterial('tweed', '#9b7a58', { tintRole: 'primary' });
  const shade = flatMat('#6e5438', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat('#3a2a1a', true);
  outlinedLathe(pivot, [[0.001, 0.24], [0.14, 0.22], [0.26, 0.15], [0.31, 0.05], [0.31, 0]], tweed, rim, 0.016, 36);
  for (const side of [-1, 1]) {
    const brim = h.outlinedBall(pivot, shade, rim, 0.18, 0.02, 0.14, 0, 0.01, side * 0.3, 0.012, 6);
    brim.core.rotation.x = side * 0.2;
    brim.rim.rotation.x = side * 0.2;
    h.outlinedBall(pivot, tweed, rim, 0.02, 0.09, 0.08, side * 0.3, 0.12, 0, 0.012, 6);
  }
  addBow(h, pivot, { main: shade, rim, size: 0.045, tails: false }).position.set(0, 0.245, 0);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { rigid: false, gain: 0.45, maxZ: 0.11, maxX: 0.08, phase: 0.8 });
  return g;
}

// --- Hamster ---
function buildHamsterStrawberryHat(h, animators) {
  const T = h.THREE;
  const g = item(T, 'hamsterStrawberryHat');
  const pivot = pivotAt(T, 'strawberryPivot', [0.03, 0.65, 0.06], [-0.08, 0.06, -0.14]);
  const berry = flatMat('#e94f60', { tintRole: 'primary' });
  const rim = rimMat('#5e1d27', true);
  const prof = [[0.001, -0.02], [0.085, 0.015], [0.168, 0.095], [0.212, 0.205], [0.188, 0.305], [0.105, 0.352], [0.001, 0.365]];
  const n = 0.018;
  const outline = prof.map(([r, y], i) => {
    if (i === 0) return [r + n, y - 0.8 * n];
    if (i === 1) return [r + n, y - 0.3 * n];
    if (i === prof.length - 1) return [r + n, y + 0.8 * n];
    if (i === 4) return [r + 1.7 * n, y + 0.4 * n];
    return [r + n, y];
  });
  const outer = addLatheMesh(pivot, outline, rim, { segments: 28 });
  outer.renderOrder = 4;
  const core = addLatheMesh(pivot, prof, berry, { segments: 28 });
  core.renderOrder = 5;
  const hi = h.ball(flatMat('#ffffff', { transparent: true, opacity: 0.78 }), 0.04, 0.05, 0.02, 6);
  hi.position.set(-0.095, 0.248, 0.164);
  pivot.add(hi);
  const seed = flatMat('#fff1c4');
  for (const [y, r, count, phase] of [[0.235, 0.206, 6, 0.15], [0.125, 0.18, 4, 0.65]]) {
    for (let i = 0; i < count; i += 1) {
      const a = phase + (i / count) * 2 * PI;
      const s = h.ball(seed, 0.012, 0.018, 0.008, 6);
      s.position.set(Math.sin(a) * r, y, Math.cos(a) * r);
      s.rotation.set(-0.3, a, 0);
      pivot.add(s);
    }
  }
  const sepal = flatMat('#56b358', { doubleSide: true });
  const sepalRim = rimMat('#245427');
  for (let i = 0; i < 5; i += 1) {
    const a = 0.28 + (i / 5) * 2 * PI;
    const holder = new T.Group();
    holder.position.y = 0.352;
    holder.rotation.y = a;
    const leaf = new T.Mesh(leafGeo(T, 0.1, 0.035), sepal);
    leaf.rotation.x = -PI / 2 + 0.42;
    leaf.renderOrder = 7;
    rimBehind(holder, leaf, sepalRim, 1.15, 'y', -0.004);
    pivot.add(holder);
  }
  const stemMat = flatMat('#3c8a40');
  h.tube(pivot, new T.QuadraticBezierCurve3(new T.Vector3(0, 0.35, 0), new T.Vector3(0.01, 0.43, 0.01), new T.Vector3(0.058, 0.462, 0.018)), 0.012, stemMat, null, 10, 6);
  const tip = h.ball(stemMat, 0.016, 0.016, 0.016, 7);
  tip.position.set(0.058, 0.462, 0.018);
  pivot.add(tip);
  g.add(pivot);
  // Pose-driven so that reduced motion brings it back to its rest tilt.
  const sway = (now, ctx) => {
    const k = ctx && ctx.reduceMotion ? 0 : 1;
    pivot.rotation.z = -0.14 + 0.045 * k * Math.sin(0.0038 * now);
    pivot.position.y = 0.65 + 0.006 * k * Math.sin(0.0038 * now + 0.7);
  };
  sway.poseDriven = true;
  if (Array.isArray(animators)) animators.push(sway);
  return g;
}

function chefPuff(h, parent, mat, rim, r) {
  for (let i = 0; i < 5; i += 1) {
    const a = (i / 5) * 2 * PI;
    h.outlinedBall(parent, mat, rim, r, r * 0.9, r, Math.sin(a) * r, r * 0.75, Math.cos(a) * r, 0.014, 6);
  }
  h.outlinedBall(parent, mat, rim, r * 1.15, r, r * 1.15, 0, r * 1.35, 0, 0.014, 6);
}

function buildHamsterChefHat(h, animators) {
  const T = h.THREE;
  const g = item(T, 'hamsterChefHat');
  const pivot = pivotAt(T, 'chefHatPivot', [0.02, 0.64, 0.02]);
  const linen = createProceduralClothMaterial('linen', '#fffdf8', { tintRole: 'primary' });
  const band = createProceduralClothMaterial('linen', '#eee2ce', { tintRole: 'shade', repeatX: 3, repeatY: 1 });
  const rim = rimMat('#8f8474', true);
  const cyl = new T.Mesh(new T.CylinderGeometry(0.2, 0.2, 0.11, 28, 1, true), band);
  cyl.material.side = T.DoubleSide;
  cyl.position.y = 0.055;
  cyl.renderOrder = 5;
  pivot.add(cyl);
  const top = new T.Group();
  top.position.y = 0.1;
  chefPuff(h, top, linen, rim, 0.12);
  pivot.add(top);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { rigid: false, kZ: 49, cZ: 5.5, gain: 0.58, maxZ: 0.11, maxX: 0.08 });
  return g;
}

function buildHamsterSunflowerHood(h) {
  const T = h.THREE;
  const g = item(T, 'hamsterSunflowerHood');
  const holder = pivotAt(T, 'sunflowerHood', [0, 0.05, -0.02]);
  const petal = flatMat('#f5be38', { tintRole: 'primary', doubleSide: true });
  const light = flatMat('#ffd96b', { tintRole: 'light', doubleSide: true });
  const rim = rimMat('#7a5210', true);
  const back = createPlushFabricMaterial('#6fae4f', { doubleSide: false });
  const cap = addLatheMesh(holder, [[0.001, 0.78], [0.4, 0.7], [0.76, 0.36], [0.94, 0], [0.86, -0.4], [0.62, -0.66]], back, { segments: 40 });
  cap.rotation.x = -PI / 2;
  cap.position.z = -0.08;
  cap.renderOrder = 3;
  const shape = new T.Shape();
  shape.moveTo(-0.09, 0);
  shape.quadraticCurveTo(-0.1, 0.2, 0, 0.3);
  shape.quadraticCurveTo(0.1, 0.2, 0.09, 0);
  shape.closePath();
  const geo = new T.ShapeGeometry(shape, 8);
  const n = 16;
  for (let i = 0; i < n; i += 1) {
    const a = (i / n) * 2 * PI;
    const p = new T.Group();
    p.position.set(Math.sin(a) * 0.72, Math.cos(a) * 0.64, 0.3);
    p.rotation.z = -a;
    const m = new T.Mesh(geo, i % 2 ? light : petal);
    m.rotation.x = -0.25;
    m.renderOrder = 6;
    const r = new T.Mesh(geo, rim);
    r.rotation.x = -0.25;
    r.scale.setScalar(1.12);
    r.position.z = -0.006;
    r.renderOrder = 5;
    p.add(r, m);
    holder.add(p);
  }
  g.add(holder);
  return g;
}

// --- Chinchilla ---
function buildChinchillaSprout(h, animators) {
  const T = h.THREE;
  const g = item(T, 'chinchillaSprout');
  sprout(h, g, animators, [0, 0.66, 0.15], '#68bd5c', '#76c864', { kZs: [42, 58], phaseStep: 1.3, gainOpts: { gain: 0.62, maxZ: 0.15, maxX: 0.12 } });
  return g;
}

function buildChinchillaMushroomHat(h, animators) {
  const T = h.THREE;
  const g = item(T, 'chinchillaMushroomHat');
  const pivot = pivotAt(T, 'mushroomPivot', [0, 0.65, 0.285], [0, 0, -0.1], 0.82);
  const red = flatMat('#d84e43', { tintRole: 'primary' });
  const rim = rimMat('#5a1a14', true);
  const cream = flatMat('#fff3de');
  const moss = flatMat('#7fae4e');
  outlinedLathe(pivot, [[0.001, 0.32], [0.16, 0.3], [0.3, 0.22], [0.38, 0.1], [0.4, 0.02], [0.3, 0.0]], red, rim, 0.018, 40);
  for (const [a, y, r] of [[0.3, 0.24, 0.05], [1.9, 0.16, 0.04], [3.4, 0.2, 0.045], [4.6, 0.12, 0.035], [5.6, 0.26, 0.03]]) {
    const d = h.ball(cream, r, r * 0.5, r, 7);
    const rr = 0.34 - (y - 0.1) * 0.9;
    d.position.set(Math.sin(a) * rr, y + 0.02, Math.cos(a) * rr);
    d.lookAt(d.position.clone().multiplyScalar(2));
    pivot.add(d);
  }
  for (let i = 0; i < 10; i += 1) {
    const a = (i / 10) * 2 * PI;
    const m = h.ball(moss, 0.05, 0.025, 0.05, 6);
    m.position.set(Math.sin(a) * 0.34, 0.01, Math.cos(a) * 0.34);
    pivot.add(m);
  }
  const bug = new T.Group();
  bug.position.set(0.12, 0.29, 0.1);
  h.outlinedBall(bug, flatMat('#ff5940'), rimMat('#3a120c'), 0.035, 0.022, 0.045, 0, 0, 0, 0.008, 8);
  const dot = flatMat('#1d1b1c');
  for (const [x, z] of [[-0.015, 0.01], [0.015, 0.01], [0, -0.02]]) {
    const d = h.ball(dot, 0.008, 0.005, 0.008, 9);
    d.position.set(x, 0.02, z);
    bug.add(d);
  }
  pivot.add(bug);
  g.add(pivot);
  const wobble = (now) => {
    pivot.rotation.z = -0.1 + 0.009 * Math.sin(0.0022 * now);
    bug.rotation.z = 0.09 * Math.sin(0.013 * now);
  };
  if (Array.isArray(animators)) animators.push(wobble);
  g.userData.applyCustomScale = (s) => {
    pivot.scale.setScalar(0.82 * s);
    pivot.position.set(0, 0.65 - 0.096 * (s - 1), 0.285 + 0.24 * (s - 1));
  };
  return g;
}

function beret(h, pivot, mat, shadeMat, rim, r = 0.3) {
  const body = outlinedLathe(pivot, [[0.001, 0.17], [0.5 * r, 0.16], [0.9 * r, 0.11], [1.05 * r, 0.05], [0.95 * r, 0.01], [0.75 * r, 0]], mat, rim, 0.016, 36);
  const band = new h.THREE.Mesh(new h.THREE.TorusGeometry(0.75 * r, 0.025, 6, 36), shadeMat);
  band.rotation.x = PI / 2;
  band.renderOrder = 6;
  pivot.add(band);
  return body;
}

function buildChinchillaAcornBeret(h, animators) {
  const T = h.THREE;
  const g = item(T, 'chinchillaAcornBeret');
  const pivot = pivotAt(T, 'acornBeretPivot', [0, 0.71, 0.24], [0.14, 0, -0.08]);
  const felt = createPlushFabricMaterial('#7d5336', { tintRole: 'primary' });
  const shade = flatMat('#5a3a24', { tintRole: 'shade' });
  const rim = rimMat('#2e1c10', true);
  beret(h, pivot, felt, shade, rim, 0.28);
  const acorn = new T.Group();
  acorn.position.set(0.02, 0.17, 0);
  h.outlinedBall(acorn, flatMat('#c4844f'), rim, 0.045, 0.055, 0.045, 0, 0.03, 0, 0.01, 8);
  h.outlinedBall(acorn, shade, rim, 0.05, 0.028, 0.05, 0, 0.07, 0, 0.01, 8);
  pivot.add(acorn);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { rigid: false, kZ: 61, cZ: 5.1, gain: 0.52, maxZ: 0.14, maxX: 0.1 });
  return g;
}

// --- Sheep ---
function cloudPuffs(h, parent, mat, rim, r, count = 5) {
  for (let i = 0; i < count; i += 1) {
    const t = count > 1 ? i / (count - 1) : 0.5;
    const x = (t - 0.5) * r * 3.2;
    const y = Math.sin(PI * t) * r * 0.5;
    h.outlinedBall(parent, mat, rim, r * (0.8 + 0.3 * Math.sin(PI * t)), r * (0.7 + 0.3 * Math.sin(PI * t)), r * 0.7, x, y, 0, 0.014, 6);
  }
}

function buildSheepCloudClip(h, animators) {
  const T = h.THREE;
  const g = item(T, 'sheepCloudClip');
  const pivot = pivotAt(T, 'cloudClipPivot', [-0.45, 0.89, 0.57], [-0.2, -0.3, 0.25]);
  const cloud = flatMat('#ffffff');
  const rim = rimMat('#a7b6cc');
  cloudPuffs(h, pivot, cloud, rim, 0.07, 4);
  const star = new T.Mesh(h.makeStarGeo(0.08, 0.035, 0.03), flatMat('#ffe078', { tintRole: 'primary' }));
  star.position.set(0.09, 0.07, 0.05);
  star.renderOrder = 8;
  const starRim = new T.Mesh(h.makeStarGeo(0.095, 0.045, 0.035), rimMat('#8a6a14', true));
  starRim.position.copy(star.position);
  starRim.renderOrder = 7;
  pivot.add(starRim, star);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { kZ: 66, cZ: 5.1, gain: 0.65, maxZ: 0.16, maxX: 0.09 });
  return g;
}

function buildSheepPinkBeret(h, animators) {
  const T = h.THREE;
  const g = item(T, 'sheepPinkBeret');
  const pivot = pivotAt(T, 'pinkBeretPivot', [-0.1, 1.01, 0.12], [0.12, 0.04, 0.16]);
  const felt = createPlushFabricMaterial('#f4a4b8', { tintRole: 'primary' });
  const shade = flatMat('#d67a92', { tintRole: 'shade' });
  const rim = rimMat('#6e2b3e', true);
  beret(h, pivot, felt, shade, rim, 0.32);
  const heart = extruded(T, pivot, heartShape(T, 0.07), 0.03, flatMat('#e3476a'), rimMat('#6e1a2e'), { pad: 1.15, order: 8 });
  heart.mesh.position.set(0.18, 0.1, 0.2);
  heart.outline.position.copy(heart.mesh.position);
  g.add(pivot);
  bindHeadDangle(g, pivot, animators, { rigid: false, kZ: 63, cZ: 5.6, gain: 0.57, maxZ: 0.16, maxX: 0.12 });
  return g;
}

function buildSheepStarCrown(h, animators) {
  const T = h.THREE;
  const g = item(T, 'sheepStarCrown');
  const pivot = pivotAt(T, 'starCrownPivot', [0, 1.02, 0.11]);
  const gold = flatMat('#ffd96b', { tintRole: 'primary' });
  const rim = rimMat('#8a6a14', true);
  const moon = new T.Shape();
  moon.absarc(0, 0, 0.13, 0.4, PI * 2 - 0.4, false);
  moon.absarc(0.06, 0, 0.1, PI * 2 - 0.7, 0.7, true);
  const m = extruded(T, pivot, moon, 0.04, gold, rim, { pad: 1.1, order: 7 });
  m.mesh.position.y = 0.12;
  m.outline.position.y = 0.12;
  cloudPuffs(h, pivot, flatMat('#ffffff'), rimMat('#a7b6cc'), 0.06, 5);
  for (const side of [-1, 1]) {
    const sp = new T.Group();
    sp.position.set(side * 0.17, 0.08, 0.02);
    const star = new T.Mesh(h.makeStarGeo(0.06, 0.026, 0.026), gold);
    star.renderOrder = 8;
    star.position.y = 0.05;
    sp.add(star);
    pivot.add(sp);
    bindHeadDangle(g, sp, animators, { kZ: side > 0 ? 58 : 72, gain: 0.58, maxZ: 0.15, maxX: 0.1, phase: side > 0 ? 0.9 : 0 });
  }
  g.add(pivot);
  return g;
}

export {
  buildCapybaraOrange, buildCapybaraOnsenTowel, buildCapybaraSprout, buildCapybaraBambooHat, buildFrogLotusLeaf,
  buildFrogLotusFlower, buildFrogCrown, buildFrogTravelBandana, buildSpiderGoldMonocle, buildSpiderMiniPumpkin,
  buildSpiderTwintails, buildSpiderWebCrown, buildCorgiBoneSnack, buildCorgiPlaidBowtie, buildCorgiToastFrame,
  buildCorgiDetectiveHat, buildHamsterStrawberryHat, buildHamsterChefHat, buildHamsterSunflowerHood, buildChinchillaSprout,
  buildChinchillaMushroomHat, buildChinchillaAcornBeret, buildSheepCloudClip, buildSheepPinkBeret, buildSheepStarCrown,
  boneGroup, cloudPuffs, chefPuff, sparkleGeometry,
};
