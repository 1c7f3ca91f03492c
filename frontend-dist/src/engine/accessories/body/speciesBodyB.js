// Species body items of the capybara, hamster and chinchilla.
import { createProceduralClothMaterial, addLatheMesh, createSoftClothChainState, stepSoftClothChainPhysics, makeChinchillaKnitTexture } from '../../shop3DCommon.js?v=1';
import { pointOnBody, makeContourRingCurve, sampleSpeciesTorsoContour, getBodyProfile } from '../torsoContour.js?v=1';
import { anchoredPivot, bindRigidAntiShear, bindNeckPendantPhysics } from '../dangleKit.js?v=1';
import { buildKnitRibbonScarf } from '../knitScarf.js?v=1';
import { extractParentOrthonormalFrame, createParentFrame } from '../rigidFrame.js?v=1';
import { XMAS_RED_WHITE_KNIT_PALETTE as XP } from './xmasTrims.js?v=1';
import { fitWingsToBack, item, collarBand, addCollarBell, addHangingCharm, crossStrap, capeItem, frontShellItem, frontZAt, rimMat, flatMat } from './bodyKit.js?v=1';
import { addBow, extruded, leafGeo } from '../shapeKit.js?v=1';
import { sparkleGeometry } from '../dangleKit.js?v=1';

const PI = Math.PI;

// --- Capybara ---
function buildCapybaraOnsenWrap(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraOnsenWrap');
  const terry = createProceduralClothMaterial('linen', '#fffdf6', { tintRole: 'primary', doubleSide: true, repeatX: 4, repeatY: 3 });
  const rim = rimMat('#9a9284', true);
  const { inner } = capeItem(h, g, 'capybara', { yTop: 1.59, yBot: 0.44, startAngle: 1.01 * PI, arcAngle: 0.98 * PI, clothWeight: 0.96, pleatAmp: 0.03 }, terry, rim, animators, {
    collar: { y: 1.62, ring: { padX: 0.05, padZFront: 0.08, padZBack: 0.06, frontDip: 0.1 }, radius: 0.045 },
  });
  frontShellItem(h, inner, 'capybara', { yTop: 1.55, yBot: 1.34, startAngle: 0.3 * PI, arcAngle: 0.4 * PI, padXTop: 0.06, padXBot: 0.07, padZFrontTop: 0.08, padZFrontBot: 0.1, frontDipTop: 0.05, frontDipBot: 0.08, uSegs: 16, vSegs: 8 }, terry, rim, null, { physics: false });
  const stripe = makeContourRingCurve('capybara', 1.5, { padX: 0.07, padZFront: 0.1, padZBack: 0.1, frontDip: 0.08, segs: 28 });
  h.tube(inner, stripe, 0.01, flatMat('#8ec7f5'), null, 64, 5, true);
  return g;
}

function buildCapybaraYuzuCollar(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraYuzuCollar');
  const knit = createProceduralClothMaterial('knit', '#f2b938', { tintRole: 'primary', repeatX: 8, repeatY: 1 });
  const rim = rimMat('#7a5210', true);
  collarBand(h, g, 'capybara', 1.62, { padX: 0.045, padZFront: 0.07, padZBack: 0.05, frontDip: 0.1, segs: 36 }, knit, rim, 0.042);
  addHangingCharm(h, g, animators, 'capybara', {
    y: 1.5, pad: 0.1, preset: 'camera', cordMat: flatMat('#5e7a2e'), cordLen: 0.04,
    build: (b) => {
      h.outlinedBall(b, flatMat('#ffc93a'), rimMat('#7a5210'), 0.07, 0.065, 0.07, 0, -0.07, 0, 0.012, 7);
      const leaf = new T.Mesh(leafGeo(T, 0.07, 0.025), flatMat('#5cb35d', { doubleSide: true }));
      leaf.position.set(0.02, 0, 0.02);
      leaf.rotation.z = -0.8;
      leaf.renderOrder = 8;
      const seg = h.ball(flatMat('#fff0b8'), 0.03, 0.03, 0.01, 8);
      seg.position.set(-0.02, -0.05, 0.065);
      b.add(leaf, seg);
    },
  });
  return g;
}

function buildCapybaraCampScarf(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraCampScarf');
  const tartan = createProceduralClothMaterial('tartan', '#c46e42', { tintRole: 'primary', doubleSide: true });
  const rim = rimMat('#5e2e14', true);
  frontShellItem(h, g, 'capybara', { yTop: 1.655, yBot: 1.59, startAngle: 0, arcAngle: 2 * PI, padXTop: 0.05, padXBot: 0.055, padZFrontTop: 0.08, padZFrontBot: 0.085, padZBackTop: 0.06, padZBackBot: 0.065, backFlare: 0, frontDipTop: 0.13, frontDipBot: 0.102, hemWaveAmp: 0, uSegs: 40, vSegs: 4 }, tartan, rim, null, { physics: false });
  const knotPos = pointOnBody('capybara', 1.5, PI / 2 + 0.3, 0.06, 0.09, 0.06, new T.Vector3());
  const knot = new T.Group();
  knot.position.copy(knotPos);
  h.outlinedBall(knot, tartan, rim, 0.06, 0.05, 0.04, 0, 0, 0, 0.012, 8);
  const fringe = flatMat('#f3e2c4');
  const tails = [-1, 1].map((side) => {
    const link = new T.Group();
    link.position.set(side * 0.02, -0.03, 0);
    const strip = new T.Shape();
    strip.moveTo(-0.045, 0);
    strip.lineTo(0.045, 0);
    strip.lineTo(0.04, -0.24);
    strip.lineTo(-0.04, -0.24);
    strip.closePath();
    extruded(T, link, strip, 0.014, tartan, rim, { pad: 1.08, order: 7 });
    for (let k = 0; k < 4; k += 1) {
      const f = new T.Mesh(new T.CylinderGeometry(0.006, 0.005, 0.05, 4), fringe);
      f.position.set(-0.03 + k * 0.02, -0.265, 0);
      f.renderOrder = 8;
      link.add(f);
    }
    link.rotation.z = side * 0.18;
    knot.add(link);
    return { link, side, chain: createSoftClothChainState() };
  });
  g.add(knot);
  const frame = createParentFrame();
  const opts = { gain: 0.56, maxZ: 0.14, maxOutX: 0.24, phaseOffset: 0, worldGravRollZ: undefined, worldGravPitchX: undefined };
  const step = (now, ctx) => {
    const f = extractParentOrthonormalFrame(knot, frame);
    for (const t of tails) {
      opts.phaseOffset = t.side * 0.7;
      opts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
      opts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
      stepSoftClothChainPhysics(t.chain, now, ctx, opts);
      t.link.rotation.set(t.chain.x1, 0, t.side * 0.18 + t.chain.z1);
    }
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return g;
}

function buildCapybaraStrawBag(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraStrawBag');
  const straw = createProceduralClothMaterial('straw', '#dfb976', { tintRole: 'primary', repeatX: 2, repeatY: 2 });
  const leather = createProceduralClothMaterial('leather', '#7a4a24', { tintRole: 'shade', repeatX: 10, repeatY: 1 });
  const rim = rimMat('#5e4320', true);
  crossStrap(h, g, 'capybara', { yHigh: 1.62, yLow: 0.86, mat: leather, rim, radius: 0.02, side: -1 });
  addHangingCharm(h, g, animators, 'capybara', {
    y: 0.84, angle: PI * 0.14, pad: 0.08, preset: 'camera', gain: 0.34, shearClearance: 0.14, baseRot: [-0.04, 0.16 * PI, -0.04], cordLen: 0.02,
    build: (b) => {
      const bag = addLatheMesh(b, [[0.001, -0.24], [0.15, -0.23], [0.19, -0.14], [0.18, -0.04], [0.15, 0]], straw, { segments: 28, outline: rim, outlineScale: 1.05 });
      bag.scale.z = 0.55;
      bag.userData.outline.scale.z = 0.58;
      bag.renderOrder = 6;
      const flower = new T.Mesh(new T.CircleGeometry(0.035, 10), flatMat('#f28bb0'));
      flower.position.set(0.05, -0.1, 0.11);
      flower.renderOrder = 8;
      b.add(flower);
    },
  });
  return g;
}

function buildCapybaraZenBeads(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraZenBeads');
  const wood = createProceduralClothMaterial('wood', '#7a4b2a', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const rim = rimMat('#3a2212', true);
  const ring = makeContourRingCurve('capybara', 1.6, { padX: 0.06, padZFront: 0.08, padZBack: 0.06, frontDip: 0.14, segs: 36 });
  for (let i = 0; i < 22; i += 1) {
    const p = ring.getPointAt(i / 22);
    h.outlinedBall(g, wood, rim, 0.042, 0.042, 0.042, p.x, p.y, p.z, 0.01, 7);
  }
  const front = ring.getPointAt(0.25);
  const tassel = new T.Group();
  tassel.position.set(front.x, front.y - 0.04, front.z + 0.02);
  const silk = flatMat('#c9433a');
  const chainGroup = new T.Group();
  chainGroup.position.y = -0.03;
  h.outlinedBall(chainGroup, wood, rim, 0.05, 0.05, 0.05, 0, 0, 0, 0.01, 8);
  const strands = new T.Group();
  strands.position.y = -0.04;
  const fringe = new T.Mesh(new T.ConeGeometry(0.04, 0.12, 10, 1, true), silk);
  fringe.rotation.x = PI;
  fringe.position.y = -0.06;
  fringe.material.side = T.DoubleSide;
  fringe.renderOrder = 8;
  strands.add(fringe);
  chainGroup.add(strands);
  tassel.add(chainGroup);
  g.add(tassel);
  const chain = createSoftClothChainState();
  const chainOpts = { gain: 0.72, maxZ: 0.19, maxOutX: 0.23 };
  bindNeckPendantPhysics(g, tassel, animators, 'badge', {
    onStep: (state, now, ctx) => {
      stepSoftClothChainPhysics(chain, now, ctx, chainOpts);
      chainGroup.rotation.set(chain.x1, 0, chain.z1);
      strands.rotation.set(chain.x2 - chain.x1, 0, chain.z2 - chain.z1);
    },
  });
  return g;
}

function buildCapybaraDuckFloatie(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraDuckFloatie');
  const yellow = flatMat('#ffd447', { tintRole: 'primary' });
  const shade = flatMat('#f0b82c', { tintRole: 'shade' });
  const rim = rimMat('#7a5a10', true);
  const ring = makeContourRingCurve('capybara', 0.51, { padX: 0.119, padZFront: 0.118, padZBack: 0.122, frontDip: 0.175, segs: 40 });
  const { pivot, content: inner } = anchoredPivot(T, 'floatiePivot', [0, 0.51, sampleSpeciesTorsoContour('capybara', 0.51, {}).midZ]);
  inner.name = 'floatieRing';
  h.tube(inner, ring, 0.092, yellow, rim, 120, 14, true, 0.016);
  const front = ring.getPointAt(0.25);
  const head = new T.Group();
  head.position.set(front.x, front.y + 0.12, front.z + 0.03);
  h.outlinedBall(head, yellow, rim, 0.1, 0.1, 0.1, 0, 0, 0, 0.014, 8);
  h.outlinedBall(head, flatMat('#f28b2c'), rimMat('#7a3d0e'), 0.06, 0.025, 0.05, 0, -0.02, 0.1, 0.01, 9);
  for (const side of [-1, 1]) {
    const eye = h.ball(flatMat('#1d1b1c'), 0.016, 0.02, 0.01, 9);
    eye.position.set(side * 0.045, 0.03, 0.088);
    head.add(eye);
  }
  const back = ring.getPointAt(0.75);
  const tail = h.outlinedBall(inner, yellow, rim, 0.05, 0.06, 0.04, back.x, back.y + 0.1, back.z - 0.04, 0.012, 8);
  tail.core.rotation.x = -0.6;
  for (const u of [0.05, 0.45]) {
    const p = ring.getPointAt(u);
    const handle = new T.Mesh(new T.TorusGeometry(0.05, 0.016, 6, 16, PI), shade);
    handle.position.set(p.x, p.y + 0.08, p.z);
    handle.rotation.y = Math.atan2(p.x, p.z) + PI / 2;
    handle.renderOrder = 8;
    inner.add(handle);
  }
  const drop = flatMat('#bfe9ff', { transparent: true, opacity: 0.85 });
  for (const u of [0.15, 0.33, 0.6]) {
    const p = ring.getPointAt(u);
    const d = h.ball(drop, 0.018, 0.026, 0.018, 9);
    d.position.set(p.x * 1.04, p.y - 0.06, p.z * 1.04);
    inner.add(d);
  }
  inner.add(head);
  g.add(pivot);
  bindRigidAntiShear(g, pivot, animators);
  return g;
}

function buildCapybaraXmasShawl(h, animators) {
  const T = h.THREE;
  const g = item(T, 'capybaraXmasShawl');
  const knit = createProceduralClothMaterial('knit', '#c93236', { tintRole: 'primary', doubleSide: true, repeatX: 4, repeatY: 3 });
  const rim = rimMat('#4e0f12', true);
  const { inner } = capeItem(h, g, 'capybara', { yTop: 1.75, yBot: 0.76, startAngle: 0.98 * PI, arcAngle: 1.04 * PI, drapeFrontZ: 0.12, frontDipTop: 0.16, frontDipBot: 0.16 }, knit, rim, animators);
  const white = createProceduralClothMaterial('knit', XP.stripeHex, { tintRole: 'none', doubleSide: true, repeatX: 6, repeatY: 1 });
  frontShellItem(h, inner, 'capybara', { yTop: 1.81, yBot: 1.67, startAngle: 0, arcAngle: 2 * PI, padXTop: 0.06, padXBot: 0.07, padZFrontTop: 0.08, padZFrontBot: 0.09, padZBackTop: 0.07, padZBackBot: 0.08, backFlare: 0, frontDipTop: 0.23, frontDipBot: 0.18, hemWaveAmp: 0.01, uSegs: 40, vSegs: 4 }, white, rimMat('#b3a898'), null, { physics: false });
  addHangingCharm(h, inner, animators, 'capybara', {
    y: 1.5, pad: 0.1, preset: 'badge', gain: 0.65, cordLen: 0.03, cordMat: flatMat('#f6c344'),
    build: (b) => {
      const flake = new T.Group();
      flake.position.y = -0.05;
      for (let i = 0; i < 3; i += 1) {
        const bar = new T.Mesh(new T.BoxGeometry(0.1, 0.016, 0.01), flatMat('#ffffff'));
        bar.rotation.z = (i * PI) / 3;
        bar.renderOrder = 8;
        flake.add(bar);
      }
      b.add(flake);
    },
  });
  return g;
}

// --- Hamster ---
function hamsterBib(h, animators, name, mat, rim, { lace = false, dip = [0.035, 0.085] } = {}) {
  const T = h.THREE;
  const g = item(T, name);
  const shell = frontShellItem(h, g, 'hamster', { yTop: 1.2, yBot: lace ? 0.96 : 0.94, startAngle: 0.4 * PI, arcAngle: 0.2 * PI, padXTop: 0.07, padXBot: 0.08, padZFrontTop: 0.09, padZFrontBot: 0.11, frontDipTop: dip[0], frontDipBot: dip[1], uSegs: 16, vSegs: 10, hemWaveAmp: lace ? 0.015 : 0.01 }, mat, rim, animators);
  collarBand(h, g, 'hamster', 1.24, { padX: 0.05, padZFront: 0.08, padZBack: 0.05, frontDip: 0.1, segs: 32 }, mat, rim, 0.02, 'bibTie');
  if (lace) {
    const laceMat = flatMat('#fffaf0', { doubleSide: true });
    for (let i = 0; i < 7; i += 1) {
      const s = new T.Mesh(new T.CircleGeometry(0.022, 8, 0, PI), laceMat);
      s.rotation.z = PI;
      s.renderOrder = 7;
      g.add(s);
      const place = () => shell.cloth.sampleSurface(i / 6, 1, s.position, 0.004);
      place();
      const st = () => place();
      st.poseDriven = true;
      if (Array.isArray(animators)) animators.push(st);
    }
  }
  return g;
}

function buildHamsterSunflowerBandana(h, animators) {
  const T = h.THREE;
  const linen = createProceduralClothMaterial('linen', '#f2b938', { tintRole: 'primary', doubleSide: true });
  const g = hamsterBib(h, animators, 'hamsterSunflowerBandana', linen, rimMat('#7a5210', true));
  const flower = new T.Group();
  flower.position.copy(pointOnBody('hamster', 1.06, PI / 2, 0, 0.13, 0, new T.Vector3()));
  for (let i = 0; i < 8; i += 1) {
    const p = new T.Mesh(leafGeo(T, 0.05, 0.014), flatMat('#fff1a8', { doubleSide: true }));
    p.rotation.z = (i / 8) * 2 * PI;
    p.renderOrder = 8;
    flower.add(p);
  }
  const c = h.ball(flatMat('#6b4a2a'), 0.022, 0.022, 0.01, 9);
  c.position.z = 0.004;
  flower.add(c);
  g.add(flower);
  return g;
}

function buildHamsterGinghamBib(h, animators) {
  const gingham = createProceduralClothMaterial('gingham', '#e05b52', { tintRole: 'primary', doubleSide: true });
  return hamsterBib(h, animators, 'hamsterGinghamBib', gingham, rimMat('#6e2420', true), { lace: true });
}

function buildHamsterBerryCape(h, animators) {
  const T = h.THREE;
  const g = item(T, 'hamsterBerryCape');
  const velvet = createProceduralClothMaterial('velvet', '#e86c7c', { tintRole: 'primary', doubleSide: true });
  const rim = rimMat('#6e2432', true);
  const { inner } = capeItem(h, g, 'hamster', { yTop: 1.29, yBot: 0.84, startAngle: 0.98 * PI, arcAngle: 1.04 * PI, drapeFrontZ: 0.08, pleatAmp: 0.036, pleatFreq: 8 }, velvet, rim, animators, {
    collar: { y: 1.31, ring: { padX: 0.05, padZFront: 0.06, padZBack: 0.06, frontDip: 0.13 }, mat: flatMat('#56b358'), rim: rimMat('#245427'), radius: 0.035 },
  });
  const seeds = flatMat('#fff1c4');
  for (let i = 0; i < 9; i += 1) {
    const s = h.ball(seeds, 0.012, 0.018, 0.008, 8);
    s.position.copy(pointOnBody('hamster', 1.0 + (i % 3) * 0.08, PI * (1.2 + i * 0.07), 0.2, 0.2, 0.25, new T.Vector3()));
    inner.add(s);
  }
  addHangingCharm(h, inner, animators, 'hamster', {
    y: 1.22, pad: 0.09, preset: 'badge', gain: 0.65, cordLen: 0.01,
    build: (b) => h.outlinedBall(b, flatMat('#e94f60'), rimMat('#5e1d27'), 0.045, 0.05, 0.04, 0, -0.045, 0, 0.01, 8),
  });
  return g;
}

function buildHamsterHoardPack(h, animators) {
  const T = h.THREE;
  const g = item(T, 'hamsterHoardPack');
  const leather = createProceduralClothMaterial('leather', '#c9843e', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const straw = createProceduralClothMaterial('straw', '#d9b071', { tintRole: 'none', repeatX: 8, repeatY: 1 });
  const metal = createProceduralClothMaterial('brushed_metal', '#c9ccd1', { tintRole: 'none', repeatX: 1, repeatY: 1 });
  const rim = rimMat('#5a3414', true);
  collarBand(h, g, 'hamster', 1.0, { padX: 0.03, padZFront: 0.16, padZBack: 0.04, frontDip: 0.02, segs: 32 }, straw, null, 0.018, 'packStrap');
  addHangingCharm(h, g, animators, 'hamster', {
    y: 1.04, pad: 0.1, preset: 'camera', cordLen: 0.01,
    build: (b) => {
      const box = new T.Mesh(new T.BoxGeometry(0.24, 0.17, 0.09), leather);
      box.position.y = -0.08;
      box.renderOrder = 7;
      const out = new T.Mesh(new T.BoxGeometry(0.26, 0.19, 0.1), rim);
      out.position.y = -0.08;
      out.renderOrder = 6;
      const flap = new T.Mesh(new T.BoxGeometry(0.245, 0.07, 0.095), metal);
      flap.position.y = -0.02;
      flap.renderOrder = 8;
      const seed = h.ball(flatMat('#383432'), 0.02, 0.035, 0.012, 9);
      seed.position.set(0.06, -0.1, 0.05);
      b.add(out, box, flap, seed);
    },
  });
  return g;
}

function buildHamsterXmasScarf(h, animators) {
  const T = h.THREE;
  let charms = null;
  const scarf = buildKnitRibbonScarf('hamster', h, {
    primaryHex: '#e84a4a', stripeHex: '#fff4ec', namePrefix: 'hamsterCandyScarf', collarStripePattern: 'diagonal', collarStripeCount: 4, collarStripeSlant: 0.6,
    collar: { yBot: 1.12, yTop: 1.34, botDrop: 0.18, topDrop: 0.06, offScale: 0.94 }, knot: { angle: PI / 2 + 0.3, yMin: 1.04, ySpan: 0.18 }, yAnchor: 1.09,
    tails: [{ name: 'main', da: -0.04, yEnd: 0.7, w: 0.12, drift: -0.03, ph: 0 }, { name: 'rear', da: 0.06, yEnd: 0.8, w: 0.1, drift: 0.02, ph: 1.4 }],
    tailStripePattern: 'diagonal', tailStripeCount: 5, tailStripeSlant: 0.5,
    onTailTipUpdate: (i, tip, out) => { if (charms && charms[i]) charms[i].holder.position.copy(tip).addScaledVector(out, 0.03); },
  }, animators);
  const ginger = flatMat('#b86b35');
  const icing = flatMat('#fffaf2');
  charms = [0, 1].map((i) => addCollarBell(h, scarf.group, animators, {
    pos: [0, 0.8, 0.6], gain: i ? 0.82 : 0.85, restTiltX: 0, buildBody: (b) => {
      const man = new T.Group();
      man.position.y = -0.06;
      man.rotation.z = i ? -0.24 : 0;
      h.outlinedBall(man, ginger, rimMat('#4a2a12'), 0.035, 0.035, 0.015, 0, 0.04, 0, 0.008, 8);
      h.outlinedBall(man, ginger, rimMat('#4a2a12'), 0.04, 0.045, 0.015, 0, -0.02, 0, 0.008, 8);
      const smile = h.ball(icing, 0.015, 0.004, 0.004, 9);
      smile.position.set(0, 0.03, 0.016);
      man.add(smile);
      b.add(man);
    },
  }));
  return scarf.group;
}

// --- Chinchilla ---
function buildChinchillaAcornBag(h, animators) {
  const T = h.THREE;
  const g = item(T, 'chinchillaAcornBag');
  const knitTex = makeChinchillaKnitTexture('#c4844f', '#f6e7cf', '#7d5336');
  const knit = new T.MeshBasicMaterial({ map: knitTex, color: knitTex ? '#ffffff' : '#c4844f' });
  knit.userData.tintRole = knitTex ? 'none' : 'primary';
  const leather = createProceduralClothMaterial('leather', '#6b4226', { tintRole: 'shade', repeatX: 10, repeatY: 1 });
  const wood = createProceduralClothMaterial('wood', '#7d5336', { tintRole: 'none', repeatX: 1, repeatY: 1 });
  const rim = rimMat('#3a2212', true);
  crossStrap(h, g, 'chinchilla', { yHigh: 1.62, yLow: 0.9, mat: leather, rim, radius: 0.02, side: 1 });
  addHangingCharm(h, g, animators, 'chinchilla', {
    y: 0.88, angle: PI * 0.84, pad: 0.08, preset: 'camera', cordLen: 0.02,
    build: (b) => {
      const nut = addLatheMesh(b, [[0.001, -0.26], [0.08, -0.24], [0.13, -0.16], [0.14, -0.08], [0.12, -0.03]], knit, { segments: 24, outline: rim, outlineScale: 1.06 });
      nut.renderOrder = 6;
      const cap = addLatheMesh(b, [[0.13, -0.04], [0.15, 0], [0.1, 0.04], [0.001, 0.05]], wood, { segments: 24, outline: rim, outlineScale: 1.06 });
      cap.renderOrder = 7;
      const stem = new T.Mesh(new T.CylinderGeometry(0.012, 0.016, 0.05, 8), flatMat('#5e3a1e'));
      stem.position.y = 0.07;
      b.add(stem);
    },
  });
  return g;
}

function buildChinchillaLeafCape(h, animators) {
  const T = h.THREE;
  const g = item(T, 'chinchillaLeafCape');
  const leaf = createProceduralClothMaterial('botanical', '#75b860', { tintRole: 'primary', veinHex: '#c9efb1', veinCount: 6, repeatX: 2, repeatY: 1, doubleSide: true });
  const rim = rimMat('#2f5e22', true);
  const { inner } = capeItem(h, g, 'chinchilla', { yTop: 1.45, yBot: 0.82, startAngle: 1.1 * PI, arcAngle: 0.8 * PI, drapeOutX: 0.12, drapeBackZ: 0.12, pleatAmp: 0.024, pleatFreq: 8 }, leaf, rim, animators, {
    collar: { y: 1.5, ring: { padX: 0.05, padZFront: 0.07, padZBack: 0.06, frontDip: 0.14 }, mat: flatMat('#538e42'), radius: 0.035 },
  });
  addHangingCharm(h, inner, animators, 'chinchilla', {
    y: 1.34, pad: 0.12, preset: 'badge', cordLen: 0.01,
    build: (b) => {
      for (let i = 0; i < 3; i += 1) {
        const l = new T.Mesh(leafGeo(T, 0.07, 0.03), flatMat('#8fd06f', { doubleSide: true }));
        l.rotation.z = -PI / 2 + (i - 1) * 0.9;
        l.renderOrder = 8;
        b.add(l);
      }
    },
  });
  return g;
}

function buildChinchillaDandelionWings(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'chinchillaDandelionWings');
  const P = getBodyProfile('chinchilla');
  const sec = sampleSpeciesTorsoContour('chinchilla', P.wingY, {});
  const pivot = new T.Group();
  pivot.name = 'dandelionWingsPivot';
  if (!isStandalone) {
    pivot.position.set(0, P.wingY, sec.backZ - 0.158);
    pivot.scale.setScalar(P.wingScale);
    pivot.userData.wingSection = sec;
  }
  const seed = flatMat('#f6f1de', { tintRole: 'primary', doubleSide: true });
  const light = flatMat('#fffdf4', { tintRole: 'light', doubleSide: true });
  const shade = flatMat('#ebe0c5', { tintRole: 'shade', doubleSide: true });
  const base = flatMat('#88b963');
  const dew = flatMat('#64c2ea', { transparent: true, opacity: 0.85 });
  const wings = [];
  for (const side of [-1, 1]) {
    const w = new T.Group();
    w.position.x = side * 0.06;
    h.outlinedBall(w, base, rimMat('#3f6e2a'), 0.035, 0.035, 0.035, 0, 0, 0, 0.01, 7);
    for (let k = 0; k < 9; k += 1) {
      const a = -0.3 + (k / 8) * 1.5;
      const ray = new T.Mesh(new T.PlaneGeometry(0.34, 0.012), k % 2 ? shade : seed);
      ray.position.set(side * Math.cos(a) * 0.17, Math.sin(a) * 0.17, 0);
      ray.rotation.z = side * a;
      ray.renderOrder = 7;
      w.add(ray);
      const tuft = h.ball(k % 3 ? light : seed, 0.03, 0.03, 0.008, 8);
      tuft.position.set(side * Math.cos(a) * 0.34, Math.sin(a) * 0.34, 0);
      w.add(tuft);
    }
    const d = h.ball(dew, 0.022, 0.026, 0.02, 9);
    d.position.set(side * 0.2, 0.06, 0.02);
    w.add(d);
    pivot.add(w);
    wings.push({ w, side });
  }
  fitWingsToBack(T, pivot, wings);
  const puffs = [0, 1, 2].map((k) => {
    const p = new T.Mesh(sparkleGeometry(T, 0.04, 0.012), light);
    p.position.set((k - 1) * 0.22, 0.32 + 0.04 * k, 0.04);
    p.renderOrder = 9;
    pivot.add(p);
    return { p, k, y: p.position.y };
  });
  g.add(pivot);
  const base0 = isStandalone ? 0.045 : 0.085;
  const sway = (now) => {
    for (const { w, side } of wings) {
      w.rotation.y = side * (base0 + 0.065 * Math.sin(0.0021 * now));
      w.rotation.z = side * 0.032 * Math.sin(0.0021 * now + 0.65);
    }
    for (const { p, k, y } of puffs) {
      p.position.y = y + 0.064 * Math.sin(0.0018 * now + k);
      p.rotation.z = 0.0012 * now + k;
    }
  };
  if (Array.isArray(animators)) animators.push(sway);
  sway(0);
  if (!isStandalone) {
    g.userData.applyCustomScale = (s) => pivot.scale.setScalar(P.wingScale * s);
  }
  return g;
}

export {
  buildCapybaraOnsenWrap, buildCapybaraYuzuCollar, buildCapybaraCampScarf, buildCapybaraStrawBag, buildCapybaraZenBeads,
  buildCapybaraDuckFloatie, buildCapybaraXmasShawl, buildHamsterSunflowerBandana, buildHamsterGinghamBib, buildHamsterBerryCape,
  buildHamsterHoardPack, buildHamsterXmasScarf, buildChinchillaAcornBag, buildChinchillaLeafCape, buildChinchillaDandelionWings,
  addBow, frontZAt,
};
