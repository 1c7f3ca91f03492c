// Species body items of the cat, frog, corgi and sheep.
import { createProceduralClothMaterial, addLatheMesh } from '../../shop3DCommon.js?v=1';
import { pointOnBody } from '../torsoContour.js?v=1';
import { anchoredPivot, bindRigidAntiShear } from '../dangleKit.js?v=1';
import { buildKnitRibbonScarf } from '../knitScarf.js?v=1';
import { buildCapeHemPuffs } from '../clothDrape.js?v=1';
import { XMAS_RED_WHITE_KNIT_PALETTE as XP } from './xmasTrims.js?v=1';
import { item, collarBand, addCollarBell, addHangingCharm, crossStrap, capeItem, frontShellItem, frontZAt, pawSleepPush, rimMat, flatMat } from './bodyKit.js?v=1';
import { addBow, extruded } from '../shapeKit.js?v=1';
import { heartShape } from '../head/universalHead.js?v=1';

const PI = Math.PI;

// --- Cat ---
function buildCatLaceBib(h, animators) {
  const T = h.THREE;
  const g = item(T, 'catLaceBib');
  const lace = createProceduralClothMaterial('lace', '#fffaf0', { tintRole: 'primary', doubleSide: true, repeatX: 3, repeatY: 1 });
  const silk = flatMat('#f3d9cf', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat('#8f7e6a', true);
  const { pivot, content: inner } = anchoredPivot(T, 'laceBibPivot', [0, 1.7, frontZAt('cat', 1.7)]);
  g.add(pivot);
  frontShellItem(h, inner, 'cat', {
    yTop: 1.75, yBot: 1.65, startAngle: 0.415 * PI, arcAngle: 0.17 * PI, padXTop: 0.063, padXBot: 0.072, padZFrontTop: 0.091, padZFrontBot: 0.119,
    frontDipTop: 0.025, frontDipBot: 0.037, hemWaveAmp: 0.013, hemWaveFreq: 7, uSegs: 28, vSegs: 8, padZBackTop: 0.091, padZBackBot: 0.119, backFlare: 0,
  }, lace, rim, null, { physics: false });
  const bow = addBow(h, inner, { main: silk, rim, size: 0.04, tails: false });
  bow.position.set(0, 1.72, frontZAt('cat', 1.72) + 0.12);
  bindRigidAntiShear(g, pivot, animators);
  return g;
}

function buildCatLuckyOmamori(h, animators) {
  const T = h.THREE;
  const g = item(T, 'catLuckyOmamori');
  const silk = createProceduralClothMaterial('silk', '#d84339', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const cord = flatMat('#f6c344');
  collarBand(h, g, 'cat', 1.79, { padX: 0.035, padZFront: 0.06, padZBack: 0.04, frontDip: 0.08, segs: 32 }, cord, null, 0.012, 'omamoriCord');
  addHangingCharm(h, g, animators, 'cat', {
    y: 1.7, pad: 0.09, preset: 'badge', cordMat: cord, cordLen: 0.06,
    build: (b) => {
      const pouch = new T.Mesh(new T.BoxGeometry(0.11, 0.15, 0.035), silk);
      pouch.position.y = -0.08;
      pouch.renderOrder = 7;
      const out = new T.Mesh(new T.BoxGeometry(0.125, 0.165, 0.042), rimMat('#5e1814', true));
      out.position.y = -0.08;
      out.renderOrder = 6;
      const label = new T.Mesh(new T.PlaneGeometry(0.05, 0.08), flatMat('#fff3de'));
      label.position.set(0, -0.085, 0.019);
      label.renderOrder = 8;
      const knot = h.ball(cord, 0.02, 0.014, 0.014, 8);
      knot.position.y = -0.005;
      b.add(out, pouch, label, knot);
    },
  });
  return g;
}

function buildCatXmasCape(h, animators) {
  const T = h.THREE;
  const g = item(T, 'catXmasCape');
  const velvet = createProceduralClothMaterial('velvet', '#c93236', { tintRole: 'primary', doubleSide: true });
  const rim = rimMat('#4e0f12', true);
  const { cape, inner } = capeItem(h, g, 'cat', {
    yTop: 1.72, yBot: 1.04, startAngle: 0.96 * PI, arcAngle: 1.08 * PI, padXTop: 0.072, drapeOutX: 0.16, padZBackTop: 0.082, drapeBackZ: 0.34,
    pleatAmp: 0.056, pleatFreq: 7, backExtraDrop: -0.13, hemScallopAmp: 0.032, clothWeight: 0.88,
  }, velvet, rim, animators, { collar: { y: 1.79, ring: { padX: 0.06, padZFront: 0.07, padZBack: 0.09, frontDip: 0.08 }, radius: 0.05 } });
  const puffs = buildCapeHemPuffs(h, inner, cape.sampleSurface, { count: 11, v: 1, radOffset: 0.02, mat: flatMat('#fffaf2'), rim: rimMat('#b3a898'), rx: 0.05 });
  const sync = () => puffs.sync();
  sync.poseDriven = true;
  if (Array.isArray(animators)) animators.push(sync);
  addCollarBell(h, inner, animators, { pos: [0, 1.7, frontZAt('cat', 1.7) + 0.09], radius: 0.055, mat: flatMat('#f6c445'), rim: rimMat('#6e4a10'), gain: 0.85 });
  return g;
}

function buildCatCakeBag(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'catCakeBag');
  const pink = flatMat('#f4a6b8', { tintRole: 'primary' });
  const cream = flatMat('#fff6ea', { tintRole: 'light' });
  const strap = flatMat('#c7657c', { tintRole: 'shade' });
  const rim = rimMat('#6e2b3e', true);
  const buildCake = (b) => {
    const base = addLatheMesh(b, [[0.001, -0.16], [0.15, -0.16], [0.16, -0.1], [0.15, -0.02], [0.001, -0.02]], pink, { segments: 32, outline: rim, outlineScale: 1.08 });
    base.renderOrder = 6;
    const icing = addLatheMesh(b, [[0.001, -0.02], [0.155, -0.02], [0.16, 0.0], [0.12, 0.02], [0.001, 0.025]], cream, { segments: 32 });
    icing.renderOrder = 7;
    h.outlinedBall(b, flatMat('#e23b4a'), rimMat('#5e1624'), 0.04, 0.045, 0.04, 0, 0.06, 0, 0.01, 8);
    const leaf = h.ball(flatMat('#5cb35d'), 0.02, 0.008, 0.012, 9);
    leaf.position.set(0.01, 0.105, 0);
    b.add(leaf);
  };
  if (isStandalone) {
    const holder = new T.Group();
    buildCake(holder);
    g.add(holder);
    return g;
  }
  crossStrap(h, g, 'cat', { yHigh: 1.78, yLow: 1.05, mat: strap, rim, radius: 0.02, side: -1 });
  addHangingCharm(h, g, animators, 'cat', { y: 1.0, angle: PI * 0.16, pad: 0.08, preset: 'camera', build: buildCake, cordLen: 0.02, scale: 0.9 });
  return g;
}

// --- Frog ---
function buildFrogTravelCanteen(h, animators) {
  const T = h.THREE;
  const g = item(T, 'frogTravelCanteen');
  const strap = createProceduralClothMaterial('leather', '#7a4a24', { tintRole: 'shade', repeatX: 10, repeatY: 1 });
  const body = createProceduralClothMaterial('leather', '#b8763e', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const metal = createProceduralClothMaterial('brushed_metal', '#c9ccd1', { tintRole: 'none', repeatX: 1, repeatY: 1 });
  const wood = createProceduralClothMaterial('wood', '#9a6a3a', { tintRole: 'none', repeatX: 1, repeatY: 1 });
  const rim = rimMat('#3a2212', true);
  crossStrap(h, g, 'frog', { yHigh: 1.42, yLow: 0.8, mat: strap, rim, radius: 0.022, side: 1 });
  addHangingCharm(h, g, animators, 'frog', {
    y: 0.78, angle: PI * 0.86, pad: 0.07, preset: 'camera', cordLen: 0.02,
    build: (b) => {
      const flask = new T.Mesh(new T.CylinderGeometry(0.13, 0.13, 0.07, 28), body);
      flask.rotation.x = PI / 2;
      flask.position.y = -0.13;
      flask.renderOrder = 7;
      const out = new T.Mesh(new T.CylinderGeometry(0.145, 0.145, 0.08, 28), rim);
      out.rotation.x = PI / 2;
      out.position.y = -0.13;
      out.renderOrder = 6;
      const band = new T.Mesh(new T.TorusGeometry(0.13, 0.012, 6, 28), metal);
      band.position.y = -0.13;
      band.renderOrder = 8;
      const neck = new T.Mesh(new T.CylinderGeometry(0.03, 0.035, 0.05, 12), metal);
      neck.position.y = 0.0;
      neck.renderOrder = 8;
      const cork = new T.Mesh(new T.CylinderGeometry(0.026, 0.03, 0.04, 12), wood);
      cork.position.y = 0.04;
      cork.renderOrder = 8;
      b.add(out, flask, band, neck, cork);
    },
  });
  return g;
}

function buildFrogLotusCape(h, animators) {
  const T = h.THREE;
  const g = item(T, 'frogLotusCape');
  const leaf = createProceduralClothMaterial('botanical', '#57ad59', { tintRole: 'primary', veinHex: '#b2e8a0', veinCount: 7, repeatX: 2, repeatY: 1, doubleSide: true });
  const rim = rimMat('#245227', true);
  const { cape, inner } = capeItem(h, g, 'frog', {
    yTop: 1.41, yBot: 0.34, startAngle: PI, arcAngle: PI, padXTop: 0.038, drapeOutX: 0.28, padZBackTop: 0.065, drapeBackZ: 0.34, pleatAmp: 0.062,
    pleatFreq: 7, backExtraDrop: 0.06, hemScallopAmp: 0.036, clothWeight: 1.1, swayX: 0.044, swayBackZ: 0.03, swayY: 0.014, swaySpeed: 0.0029, uSegs: 48, vSegs: 18,
  }, leaf, rim, animators, { collar: { y: 1.43, ring: { padX: 0.04, padZFront: 0.052, padZBack: 0.056, frontDip: 0.09 }, mat: flatMat('#3c8540', { tintRole: 'shade' }), radius: 0.044 } });
  const claspNode = new T.Group();
  claspNode.name = 'lotusClasp';
  claspNode.position.copy(pointOnBody('frog', 1.35, PI / 2, 0.05, 0.085, 0.05, new T.Vector3()));
  const petal = new T.Shape();
  petal.moveTo(0, 0);
  petal.bezierCurveTo(0.04, 0.03, 0.035, 0.08, 0, 0.1);
  petal.bezierCurveTo(-0.035, 0.08, -0.04, 0.03, 0, 0);
  const pink = flatMat('#f493b6', { doubleSide: true });
  for (let i = 0; i < 5; i += 1) {
    const p = new T.Mesh(new T.ShapeGeometry(petal, 8), pink);
    p.rotation.z = (i / 5) * 2 * PI;
    p.renderOrder = 8;
    claspNode.add(p);
  }
  const centre = h.ball(flatMat('#f7cc4a'), 0.03, 0.03, 0.02, 9);
  centre.position.z = 0.01;
  claspNode.add(centre);
  inner.add(claspNode);
  const drops = [];
  const dropMat = flatMat('#e6fbff', { transparent: true, opacity: 0.9 });
  const white = flatMat('#ffffff');
  for (const [u, v] of [[0.08, 0.48], [0.15, 0.8], [0.32, 0.91], [0.7, 0.89], [0.91, 0.58]]) {
    const d = h.ball(dropMat, 0.027, 0.027, 0.027, 8);
    d.name = 'lotusDewDrop';
    const hi = h.ball(white, 0.008, 0.008, 0.006, 9);
    hi.position.set(-0.01, 0.012, 0.02);
    d.add(hi);
    inner.add(d);
    drops.push({ d, u, v });
  }
  const place = () => { for (const { d, u, v } of drops) cape.sampleSurface(u, v, d.position, 0.025); };
  place();
  const step = () => place();
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  const capeScale = g.userData.applyCustomScale;
  const claspBase = claspNode.position.clone();
  g.userData.applyCustomScale = (s) => {
    capeScale(s);
    claspNode.scale.setScalar(s);
    claspNode.position.set(claspBase.x, claspBase.y, claspBase.z + 0.025 * (s - 1));
    place();
  };
  return g;
}

function buildFrogXmasCape(h, animators) {
  const T = h.THREE;
  const g = item(T, 'frogXmasCape');
  const velvet = createProceduralClothMaterial('velvet', '#d63234', { tintRole: 'primary', doubleSide: true });
  const rim = rimMat('#4e0f12', true);
  const { inner } = capeItem(h, g, 'frog', { yTop: 1.43, yBot: 0.6, startAngle: 0.96 * PI, arcAngle: 1.08 * PI, pleatAmp: 0.05, pleatFreq: 7, clothWeight: 0.9 }, velvet, rim, animators, {
    collar: { y: 1.45, ring: { padX: 0.05, padZFront: 0.06, padZBack: 0.07, frontDip: 0.09 }, mat: flatMat('#fffaf2'), rim: rimMat('#b3a898'), radius: 0.05 },
  });
  const knit = createProceduralClothMaterial('knit', XP.stripeHex, { tintRole: 'none', repeatX: 3, repeatY: 1 });
  frontShellItem(h, inner, 'frog', { yTop: 1.4, yBot: 1.13, startAngle: 0.418 * PI, arcAngle: 0.164 * PI, padXTop: 0.06, padXBot: 0.07, padZFrontTop: 0.08, padZFrontBot: 0.1, frontDipTop: 0, frontDipBot: 0, uSegs: 16, vSegs: 8 }, knit, rimMat('#b3a898'), null, { physics: false });
  addCollarBell(h, inner, animators, { pos: [0, 1.2, frontZAt('frog', 1.2) + 0.11], radius: 0.05, mat: flatMat('#f6c445'), rim: rimMat('#6e4a10'), gain: 0.75 });
  return g;
}

// --- Corgi ---
function buildCorgiBoneCollar(h, animators) {
  const T = h.THREE;
  const g = item(T, 'corgiBoneCollar');
  const leather = createProceduralClothMaterial('leather', '#b86b35', { tintRole: 'primary', repeatX: 6, repeatY: 1 });
  const rim = rimMat('#4a2a12', true);
  const { curve } = collarBand(h, g, 'corgi', 1.495, { padX: 0.034, padZFront: 0.076, padZBack: 0.038, frontDip: 0.21, frontDipPow: 0.95, backLift: 0.035, segs: 36 }, leather, rim, 0.034);
  const stitch = flatMat('#f7e7c8');
  for (let i = 0; i < 28; i += 1) {
    const p = curve.getPointAt((i + 0.5) / 28);
    const out = new T.Vector3(p.x, 0, p.z).normalize();
    const s = new T.Mesh(new T.BoxGeometry(0.016, 0.005, 0.005), stitch);
    s.position.set(p.x + out.x * 0.033, p.y, p.z + out.z * 0.033);
    s.rotation.y = Math.atan2(out.x, out.z) + PI / 2;
    s.renderOrder = 7;
    g.add(s);
  }
  const metal = createProceduralClothMaterial('brushed_metal', '#c9ccd1', { tintRole: 'none', repeatX: 1, repeatY: 1 });
  const front = curve.getPointAt(0.25);
  const tagHolder = new T.Group();
  tagHolder.position.set(front.x, front.y - 0.035, front.z + 0.02);
  const ring = new T.Mesh(new T.TorusGeometry(0.026, 0.007, 6, 18), metal);
  ring.renderOrder = 8;
  tagHolder.add(ring);
  g.add(tagHolder);
  const tagMat = flatMat('#f2c75a');
  const bone = new T.Shape();
  bone.moveTo(-0.06, -0.018);
  bone.lineTo(0.06, -0.018);
  bone.absarc(0.07, -0.012, 0.02, -PI / 2, PI / 2, false);
  bone.lineTo(-0.06, 0.018);
  bone.absarc(-0.07, 0.012, 0.02, PI / 2, PI * 1.5, false);
  bone.closePath();
  addCollarBell(h, tagHolder, animators, {
    pos: [0, -0.02, 0], gain: 1,
    buildBody: (body) => {
      const tag = new T.Group();
      tag.position.y = -0.055;
      extruded(T, tag, bone, 0.012, tagMat, rimMat('#6e4a10'), { pad: 1.1, order: 9 });
      body.add(tag);
    },
  });
  return g;
}

function buildCorgiDetectiveCape(h, animators) {
  const T = h.THREE;
  const g = item(T, 'corgiDetectiveCape');
  const tweed = createProceduralClothMaterial('tweed', '#8f6e4d', { tintRole: 'primary', doubleSide: true });
  const rim = rimMat('#3a2a1a', true);
  const { inner } = capeItem(h, g, 'corgi', { yTop: 1.47, yBot: 0.42, startAngle: 1.01 * PI, arcAngle: 0.98 * PI, clothWeight: 1.04 }, tweed, rim, animators, {
    collar: { y: 1.49, ring: { padX: 0.03, padZFront: 0.07, padZBack: 0.036, frontDip: 0.2, frontDipPow: 0.95, backLift: 0.034 }, radius: 0.04 },
  });
  const upper = capeItem(h, inner, 'corgi', { yTop: 1.49, yBot: 0.88, startAngle: 0.9 * PI, arcAngle: 1.2 * PI, drapeOutX: 0.14, clothWeight: 0.78, inertiaGain: 1.18, padXTop: 0.05, padZBackTop: 0.06 }, tweed, rim, animators, {
    collar: { y: 1.481, ring: { padX: 0.05, padZFront: 0.08, padZBack: 0.05, frontDip: 0.2, frontDipPow: 0.95 }, radius: 0.035 }, tuck: false,
  });
  const lowerScale = g.userData.applyCustomScale;
  g.userData.applyCustomScale = (s) => { lowerScale(s); upper.cape.setScale(s); };
  const buttons = flatMat('#3a2a1a');
  for (let i = 0; i < 2; i += 1) {
    const b = h.ball(buttons, 0.018, 0.018, 0.01, 9);
    b.position.copy(pointOnBody('corgi', 1.3 - i * 0.09, PI / 2, 0, 0.095, 0, new T.Vector3()));
    inner.add(b);
  }
  addCollarBell(h, inner, animators, { pos: [0, 1.33, frontZAt('corgi', 1.33) + 0.1], radius: 0.03, mat: flatMat('#d4a259'), rim: rimMat('#5a3a12'), gain: 0.72 });
  return g;
}

function buildCorgiPicnicPack(h, animators) {
  const T = h.THREE;
  const g = item(T, 'corgiPicnicPack');
  const toast = flatMat('#d68c3e', { tintRole: 'primary' });
  const bread = flatMat('#f4d7a1', { tintRole: 'light' });
  const straw = createProceduralClothMaterial('straw', '#c9a060', { tintRole: 'none', repeatX: 6, repeatY: 1 });
  const leather = createProceduralClothMaterial('leather', '#6b4226', { tintRole: 'none', repeatX: 6, repeatY: 1 });
  const rim = rimMat('#5e3412', true);
  collarBand(h, g, 'corgi', 1.1, { padX: 0.03, padZFront: 0.16, padZBack: 0.04, frontDip: 0.02, segs: 32 }, straw, null, 0.02, 'packStrap');
  collarBand(h, g, 'corgi', 1.42, { padX: 0.03, padZFront: 0.07, padZBack: 0.035, frontDip: 0.18, frontDipPow: 0.95, segs: 32 }, leather, null, 0.016, 'packNeckStrap');
  addHangingCharm(h, g, animators, 'corgi', {
    y: 1.18, pad: 0.1, preset: 'camera', cordLen: 0.01,
    build: (b) => {
      const shape = new T.Shape();
      shape.moveTo(-0.12, -0.13);
      shape.lineTo(0.12, -0.13);
      shape.lineTo(0.12, 0.03);
      shape.bezierCurveTo(0.15, 0.12, 0.04, 0.13, 0, 0.09);
      shape.bezierCurveTo(-0.04, 0.13, -0.15, 0.12, -0.12, 0.03);
      shape.closePath();
      extruded(T, b, shape, 0.07, toast, rim, { pad: 1.06, order: 7 }).mesh.position.y = -0.04;
      const slice = new T.Shape();
      slice.moveTo(-0.1, -0.11);
      slice.lineTo(0.1, -0.11);
      slice.lineTo(0.1, 0.02);
      slice.bezierCurveTo(0.12, 0.1, 0.03, 0.1, 0, 0.07);
      slice.bezierCurveTo(-0.03, 0.1, -0.12, 0.1, -0.1, 0.02);
      slice.closePath();
      const face = new T.Mesh(new T.ShapeGeometry(slice), bread);
      face.position.set(0, -0.04, 0.037);
      face.renderOrder = 8;
      const tag = h.ball(flatMat('#8ec7f5'), 0.025, 0.025, 0.01, 9);
      tag.position.set(0.06, -0.12, 0.04);
      b.add(face, tag);
    },
  });
  return g;
}

function buildCorgiAviatorScarf(h, animators) {
  return buildKnitRibbonScarf('corgi', h, {
    primaryHex: '#d9483b', stripeHex: '#f8efe0', namePrefix: 'corgiAviatorScarf', collarStripeCount: 0, knotStripeCount: 0,
    collar: { yBot: 1.36, yTop: 1.58, botDrop: 0.3, topDrop: 0.14, offScale: 0.9, doubleFold: true },
    knot: { angle: PI / 2 + 0.4, yMin: 1.2, ySpan: 0.2 }, yAnchor: 1.28,
    tails: [{ name: 'main', da: -0.04, yEnd: 0.86, w: 0.13, drift: -0.04, ph: 0 }, { name: 'rear', da: 0.08, yEnd: 0.98, w: 0.11, drift: 0.05, ph: 1.4 }],
    tailStripeYs: [168, 206], tailStripeHeight: 20, aviatorWind: { sideSign: -1, restSweepX: 0.04, maxSweepX: 0.44, maxLiftY: 0.28, maxSweepZ: -0.24 },
  }, animators).group;
}

function buildCorgiXmasScarf(h, animators) {
  let bellNode = null;
  const scarf = buildKnitRibbonScarf('corgi', h, {
    primaryHex: XP.primaryHex, stripeHex: XP.stripeHex, rimHex: XP.rimHex, namePrefix: 'corgiXmasScarf', collarStripeCount: 2, collarStripePattern: 'diagonal',
    collar: { yBot: 1.38, yTop: 1.56, botDrop: 0.28, topDrop: 0.13, offScale: 0.84 },
    knot: { angle: PI / 2 + 0.3, yMin: 1.16, ySpan: 0.2 }, yAnchor: 1.24,
    tails: [{ name: 'main', da: -0.04, yEnd: 0.9, w: 0.12, drift: -0.03, ph: 0 }],
    onTailTipUpdate: (i, tip, out) => { if (bellNode && i === 0) bellNode.position.copy(tip).addScaledVector(out, 0.03); },
  }, animators);
  const b = addCollarBell(h, scarf.group, animators, { pos: [0, 1.1, frontZAt('corgi', 1.1) + 0.1], radius: 0.045, mat: flatMat('#f6c445'), rim: rimMat('#6e4a10'), gain: 1 });
  bellNode = b.holder;
  return scarf.group;
}

// --- Sheep ---
function buildSheepBellCollar(h, animators) {
  const T = h.THREE;
  const g = item(T, 'sheepBellCollar');
  const leather = createProceduralClothMaterial('leather', '#8ec7f5', { tintRole: 'primary', repeatX: 6, repeatY: 1 });
  const rim = rimMat('#2f5478', true);
  const { curve } = collarBand(h, g, 'sheep', 1.179, { padX: 0.058, padZFront: 0.078, padZBack: 0.068, frontDip: 0.09, segs: 36 }, leather, rim, 0.034);
  const stitch = flatMat('#fff0d9');
  for (let i = 0; i < 26; i += 1) {
    const p = curve.getPointAt((i + 0.5) / 26);
    const out = new T.Vector3(p.x, 0, p.z).normalize();
    const s = new T.Mesh(new T.BoxGeometry(0.016, 0.005, 0.005), stitch);
    s.position.set(p.x + out.x * 0.033, p.y, p.z + out.z * 0.033);
    s.rotation.y = Math.atan2(out.x, out.z) + PI / 2;
    s.renderOrder = 7;
    g.add(s);
  }
  const bow = addBow(h, g, { main: flatMat('#5f9ed8', { tintRole: 'shade' }), rim, size: 0.05, tails: false });
  bow.position.set(0, 1.1, frontZAt('sheep', 1.05) + 0.1);
  const gold = createProceduralClothMaterial('brushed_metal', '#e7bb5d', { tintRole: 'none', repeatX: 1, repeatY: 1 });
  addCollarBell(h, g, animators, {
    pos: [0, 1.05, frontZAt('sheep', 1.05) + 0.09], radius: 0.065, mat: gold, rim: rimMat('#6e4a10'), bandHex: '#d49a28', gain: 0.8, restTiltX: -0.14, push: pawSleepPush(0.053, 0.04, 0.02),
  });
  return g;
}

function buildSheepLaceApron(h, animators) {
  const T = h.THREE;
  const g = item(T, 'sheepLaceApron');
  const gingham = createProceduralClothMaterial('gingham', '#f5a6bc', { tintRole: 'primary', doubleSide: true });
  const lace = flatMat('#fffaf0', { doubleSide: true });
  const rim = rimMat('#8a4a5a', true);
  const shell = frontShellItem(h, g, 'sheep', {
    yTop: 1.14, yBot: 0.66, startAngle: 0.31 * PI, arcAngle: 0.38 * PI, padXTop: 0.084, padXBot: 0.105, padZFrontTop: 0.15, padZFrontBot: 0.158,
    frontDipTop: 0, frontDipBot: 0, uSegs: 28, vSegs: 16, hemWaveAmp: 0.02, hemWaveFreq: 8,
  }, gingham, rim, animators);
  for (let i = 0; i < 9; i += 1) {
    const s = new T.Mesh(new T.CircleGeometry(0.03, 10, 0, PI), lace);
    s.rotation.z = PI;
    s.renderOrder = 7;
    g.add(s);
    const place = () => shell.cloth.sampleSurface(i / 8, 1, s.position, 0.004);
    place();
    const st = () => place();
    st.poseDriven = true;
    if (Array.isArray(animators)) animators.push(st);
  }
  collarBand(h, g, 'sheep', 1.16, { padX: 0.06, padZFront: 0.15, padZBack: 0.07, frontDip: 0.02, segs: 32 }, lace, null, 0.016, 'apronTie');
  const heart = extruded(T, g, heartShape(T, 0.05), 0.02, flatMat('#e3476a'), null, { order: 8 });
  heart.mesh.position.copy(pointOnBody('sheep', 0.9, PI / 2, 0, 0.17, 0, new T.Vector3()));
  return g;
}

function buildSheepYarnBag(h, animators) {
  const T = h.THREE;
  const g = item(T, 'sheepYarnBag');
  const straw = createProceduralClothMaterial('straw', '#d6a46e', { tintRole: 'primary', repeatX: 2, repeatY: 2 });
  const strap = flatMat('#a87b48', { tintRole: 'shade' });
  const rim = rimMat('#5e4320', true);
  crossStrap(h, g, 'sheep', { yHigh: 1.18, yLow: 0.62, mat: strap, rim, radius: 0.02, side: -1, padF: 0.06, padB: 0.06 });
  addHangingCharm(h, g, animators, 'sheep', {
    y: 0.62, angle: PI * 0.2, pad: 0.08, preset: 'camera', cordLen: 0.02,
    build: (b) => {
      const basket = addLatheMesh(b, [[0.08, -0.2], [0.13, -0.18], [0.15, -0.08], [0.15, -0.02]], straw, { segments: 24, outline: rim, outlineScale: 1.06 });
      basket.renderOrder = 6;
      for (const [x, c] of [[-0.05, '#f4a4b8'], [0.05, '#8ec7f5'], [0, '#ffe078']]) {
        const yarn = h.ball(flatMat(c), 0.06, 0.06, 0.06, 7);
        yarn.position.set(x, -0.02, x === 0 ? 0.04 : 0);
        b.add(yarn);
      }
      const needle = new T.Mesh(new T.CylinderGeometry(0.006, 0.006, 0.24, 6), flatMat('#cf8f4a'));
      needle.position.set(0.02, 0.05, 0);
      needle.rotation.z = 0.6;
      b.add(needle);
    },
  });
  return g;
}

function buildSheepXmasSweater(h, animators) {
  const T = h.THREE;
  const g = item(T, 'sheepXmasSweater');
  const knit = createProceduralClothMaterial('knit', XP.primaryHex, { tintRole: 'primary', doubleSide: true, repeatX: 3, repeatY: 2 });
  const rim = rimMat(XP.rimHex, true);
  frontShellItem(h, g, 'sheep', { yTop: 1.22, yBot: 0.74, startAngle: 0.29 * PI, arcAngle: 0.42 * PI, padXTop: 0.09, padXBot: 0.11, padZFrontTop: 0.14, padZFrontBot: 0.16, frontDipTop: 0, frontDipBot: 0, uSegs: 24, vSegs: 12 }, knit, rim, animators);
  frontShellItem(h, g, 'sheep', { yTop: 1.21, yBot: 0.76, startAngle: 1.06 * PI, arcAngle: 0.88 * PI, padXTop: 0.09, padXBot: 0.11, padZBackTop: 0.1, padZBackBot: 0.12, backFlare: 0.02, frontDipTop: 0, frontDipBot: 0, uSegs: 24, vSegs: 12 }, knit, rim, null, { physics: false });
  const flakeMat = flatMat('#ffffff');
  for (const [y, a] of [[1.0, 0.42], [0.9, 0.58], [1.08, 0.5]]) {
    const f = new T.Group();
    f.position.copy(pointOnBody('sheep', y, a * PI, 0.12, 0.17, 0.12, new T.Vector3()));
    for (let i = 0; i < 3; i += 1) {
      const bar = new T.Mesh(new T.PlaneGeometry(0.06, 0.01), flakeMat);
      bar.rotation.z = (i * PI) / 3;
      bar.renderOrder = 8;
      f.add(bar);
    }
    g.add(f);
  }
  addCollarBell(h, g, animators, { pos: [0, 1.16, frontZAt('sheep', 1.16) + 0.16], radius: 0.05, mat: flatMat('#f6c445'), rim: rimMat('#6e4a10'), gain: 0.78 });
  return g;
}

export {
  buildCatLaceBib, buildCatLuckyOmamori, buildCatXmasCape, buildCatCakeBag, buildFrogTravelCanteen, buildFrogLotusCape,
  buildFrogXmasCape, buildCorgiBoneCollar, buildCorgiDetectiveCape, buildCorgiPicnicPack, buildCorgiAviatorScarf,
  buildCorgiXmasScarf, buildSheepBellCollar, buildSheepLaceApron, buildSheepYarnBag, buildSheepXmasSweater,
};
