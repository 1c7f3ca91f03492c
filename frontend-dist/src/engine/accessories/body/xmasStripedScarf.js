// The red-and-white Christmas striped scarf: a knit collar with an outer fold, the overlap bridge, two
// fringed tails, a tree brooch pinned on the collar and a jingle bell swinging from the main tail.
import { flatMat, rimMat } from '../../shop3DCommon.js?v=1';
import { evalSpeciesTorsoSurface, clamp, fin } from '../torsoContour.js?v=1';
import { buildKnitRibbonScarf } from '../knitScarf.js?v=1';
import { applyRigidOrthonormalCompensation, thumpEdge, stepDt } from '../rigidFrame.js?v=1';
import { XMAS_RED_WHITE_KNIT_PALETTE } from './xmasTrims.js?v=1';
import { addBow } from '../shapeKit.js?v=1';
import { evalFrogBellyPuffAt } from '../../frogBellyMath.js?v=1';

const PI = Math.PI;
const row = (yBot, yTop, botDrop, topDrop, knotDa, knotYMin, knotYSpan, yAnchor, mainYEnd, rearYEnd, mainW, rearW, mainDa, rearDa, mainDrift, rearDrift, pinY, charmScale, collarOffScale) => Object.freeze({
  yBot, yTop, botDrop, topDrop, knotAngle: PI / 2 + knotDa, knotYMin, knotYSpan, yAnchor, mainYEnd, rearYEnd, mainW, rearW, mainDa, rearDa,
  mainDrift, rearDrift, pinY, pinAngle: 0.34 * PI, charmScale, collarOffScale,
});

const XMAS_STRIPED_SCARF_SPECS = Object.freeze({
  cat: row(1.62, 1.86, 0.08, 0.05, 0.22, 1.56, 0.2, 1.6, 1.04, 1.18, 0.16, 0.14, -0.05, 0.08, -0.04, 0.04, 1.67, 0.94, 1),
  capybara: row(1.5, 1.74, 0.1, 0.06, 0.16, 1.44, 0.19, 1.48, 0.96, 1.1, 0.15, 0.13, -0.05, 0.07, -0.03, 0.03, 1.54, 0.92, 1),
  frog: row(1.28, 1.5, 0.06, 0.06, 0.14, 1.22, 0.18, 1.26, 0.74, 0.88, 0.14, 0.122, -0.04, 0.06, -0.02, 0.01, 1.32, 0.86, 0.96),
  corgi: row(1.5, 1.65, 0.35, 0.16, 0.16, 1.22, 0.22, 1.31, 0.82, 0.96, 0.144, 0.124, -0.04, 0.06, -0.03, 0.02, 1.34, 0.88, 0.78),
  hamster: row(1.12, 1.41, 0.22, 0.08, 0.16, 1.04, 0.19, 1.09, 0.68, 0.8, 0.136, 0.118, -0.04, 0.06, -0.03, 0.02, 1.12, 0.82, 0.94),
  chinchilla: row(1.14, 1.46, 0.22, 0.08, 0.16, 1.06, 0.2, 1.12, 0.66, 0.78, 0.138, 0.12, -0.04, 0.06, -0.03, 0.02, 1.15, 0.84, 0.94),
  sheep: row(0.96, 1.24, 0.18, 0.06, 0.16, 0.89, 0.18, 0.94, 0.54, 0.66, 0.132, 0.116, -0.04, 0.06, -0.03, 0.02, 0.98, 0.82, 0.94),
});

// The collar's thickness at angle a and height fraction v (before the species' collar scale).
const collarThickness = (a, v) => 0.024 + 0.048 * Math.sin(PI * v) ** 0.58 + 0.014 * Math.sin(2 * PI * v - PI / 2) * Math.sin(PI * v)
  + 0.012 * Math.max(0, Math.sin(6 * a + 0.5));
// The outer fold: 72 × 8 cells from 8 % to 62 % of the collar's height, shifted round the neck.
const OUTER_FOLD = Object.freeze({
  uSegs: 72, vSegs: 8, from: 0.08, to: 0.62, shift: (a) => 0.022 * Math.cos(a - 0.55),
  thickness: (a, v) => 0.046 + 0.032 * Math.sin(PI * v) ** 0.65 + 0.008 * Math.sin(5 * a + 1.2),
});

function buildBrooch(h, scale) {
  const T = h.THREE;
  const g = new T.Group();
  g.name = 'xmasTreeBrooch';
  const rim = rimMat('#133b20');
  for (const [r, height, color, y] of [[0.09, 0.102, '#2e8048', -0.022], [0.066, 0.086, '#4ea86a', 0.03]]) {
    const cone = new T.Mesh(new T.ConeGeometry(r, height, 20), flatMat(color));
    cone.position.y = y + height / 2;
    cone.renderOrder = 8;
    const out = new T.Mesh(new T.ConeGeometry(r + 0.012, height + 0.016, 20), rim);
    out.position.copy(cone.position);
    out.renderOrder = 7;
    g.add(out, cone);
  }
  h.outlinedBall(g, flatMat('#7a4a22'), rim, 0.022, 0.02, 0.02, 0, -0.035, 0, 0.008, 8);
  const star = new T.Mesh(h.makeStarGeo(0.032, 0.014, 0.012), flatMat('#f6c344'));
  star.position.y = 0.13;
  star.renderOrder = 9;
  g.add(star);
  const baubles = [];
  for (const [x, y, key] of [[-0.04, 0.01, 'c'], [0.035, 0.04, 'w'], [0.01, -0.005, 'c']]) {
    const m = flatMat(key === 'c' ? XMAS_RED_WHITE_KNIT_PALETTE.primaryHex : '#ffffff');
    const b = h.ball(m, 0.014, 0.014, 0.014, 9);
    b.position.set(x, y, 0.05);
    g.add(b);
    if (key === 'c') baubles.push(m);
  }
  g.scale.set(0.76 * scale, 0.76 * scale, 0.76 * scale * 0.52);
  return { group: g, baubles };
}

function buildUniversalXmasStripedScarf(h, profile, animators) {
  const T = h.THREE;
  const species = profile && profile.species && profile.species !== 'spider' && Object.prototype.hasOwnProperty.call(XMAS_STRIPED_SCARF_SPECS, profile.species) ? profile.species : 'cat';
  const S = XMAS_STRIPED_SCARF_SPECS[species];
  const P = XMAS_RED_WHITE_KNIT_PALETTE;
  const bellPivot = new T.Group();
  bellPivot.name = 'xmasBellPivot';
  const bellAnchor = new T.Group();
  bellAnchor.name = 'xmasBellAnchor';
  const bell = new T.Group();
  bellPivot.add(bell);
  bellAnchor.add(bellPivot);
  const gold = flatMat('#f8cc48');
  const goldRim = rimMat('#7c5510');
  h.outlinedBall(bell, gold, goldRim, 0.056, 0.052, 0.056, 0, -0.056, 0, 0.012, 9);
  const band = new T.Mesh(new T.TorusGeometry(0.055, 0.007, 6, 24), flatMat('#d49a22'));
  band.rotation.x = PI / 2;
  band.position.y = -0.045;
  band.renderOrder = 10;
  const hi = h.ball(flatMat('#ffffff'), 0.012, 0.01, 0.005, 11);
  hi.position.set(-0.02, -0.035, 0.05);
  bell.add(band, hi);
  const bowMat = flatMat(P.primaryHex);
  const bows = addBow(h, bellPivot, { main: bowMat, rim: rimMat(P.rimHex), size: 0.04, tails: false });
  bows.position.y = 0.005;
  bell.scale.setScalar(0.88 * S.charmScale);
  const bellState = { rotZ: 0, vz: 0, prevThump: 0, flipSign: 1, swing: 0, activity: 0 };
  const scarf = buildKnitRibbonScarf(species, h, {
    primaryHex: P.primaryHex, stripeHex: P.stripeHex, rimHex: P.rimHex, namePrefix: 'xmasScarf',
    collarStripePattern: 'diagonal', collarStripeCount: 2, collarStripeDuty: 0.44, collarStripeSlant: 0.25, collarRepeatX: 4,
    knotStripePattern: 'diagonal', knotStripeCount: 1, knotStripeSlant: 0.45,
    tailStripePattern: 'horizontal', tailStripeCount: 4, tailStripeDuty: 0.44, tailStripeOffsetY: 22,
    collar: {
      uSegs: 96, vSegs: 12, yBot: S.yBot, yTop: S.yTop, botDrop: S.botDrop, topDrop: S.topDrop, offScale: S.collarOffScale, rimPad: 0.005,
      rimGrow: 1.4 * 0.005, thickness: collarThickness, fold: OUTER_FOLD,
    },
    knot: { angle: S.knotAngle, angleSpan: 0.42 * (species === 'corgi' ? 0.85 : 1), yMin: S.knotYMin, ySpan: S.knotYSpan, baseOff: 0.07 * (species === 'corgi' ? 0.9 : 1), bumpOff: 0.07 * (species === 'corgi' ? 0.9 : 1) },
    grid: { nu: 8, nv: 18, coreOff: 0.048, rimOff: 0.048, halfThick: 0.017, rimHalfThickPad: 0.005, rimWidthScale: 1.13, rimLenExtra: 0.02 },
    yAnchor: S.yAnchor, tailSway: { base: 0.025, gain: 0.16 }, fringeSpan: [0.075, 0.925],
    bellyPuff: species === 'frog' ? evalFrogBellyPuffAt : null,
    tails: [
      { name: 'main', da: S.mainDa, yEnd: S.mainYEnd, w: S.mainW, drift: S.mainDrift, ph: 0, fringeCount: 6 },
      { name: 'rear', da: S.rearDa, yEnd: S.rearYEnd, w: S.rearW, drift: S.rearDrift, ph: 1.4, fringeCount: 6 },
    ],
    onTailTipUpdate: (index, tip, out, roll, activity, scale, now, ctx) => {
      if (index !== 0) return;
      bellState.swing = roll;
      bellState.activity = activity;
      bellAnchor.position.copy(tip).addScaledVector(out, 0.03);
      const c = ctx || {};
      if (c.reduceMotion) {
        bellState.rotZ = 0; bellState.vz = 0;
        bellPivot.rotation.set(0, 0, 0);
      } else {
        const dt = stepDt(c);
        const thump = fin(c.thump);
        if (thumpEdge(bellState, thump, fin(c.thumpSide))) bellState.vz += -bellState.flipSign * 2.4 * thump;
        const target = clamp(-0.9 * roll - 0.3 * Math.sin(fin(c.bodyRoll)), -0.72, 0.72);
        bellState.vz += ((target - bellState.rotZ) * 64 - bellState.vz * 4.4) * dt;
        bellState.rotZ = clamp(bellState.rotZ + bellState.vz * dt, -0.72, 0.72);
        bellPivot.rotation.set(-Math.min(0.32, 0.55 * Math.abs(roll) + 0.08 * activity), 0, bellState.rotZ);
      }
      applyRigidOrthonormalCompensation(bellPivot);
    },
    onApplyTint: (hex) => bowMat.color.set(hex),
  }, animators);
  const g = scarf.group;
  g.name = 'xmasStripedScarf';
  const rename = {
    xmasScarfCollar: 'xmasScarfCollarCore', xmasScarfCollarRim: 'xmasScarfCollarRim', xmasScarfOuterFold: 'xmasScarfOuterFoldCore',
    xmasScarfOuterFoldRim: 'xmasScarfOuterFoldRim', xmasScarfKnot: 'xmasScarfOverlapBridge', xmasScarfKnotRim: 'xmasScarfOverlapBridgeRim',
  };
  g.traverse((o) => { if (Object.prototype.hasOwnProperty.call(rename, o.name)) o.name = rename[o.name]; });
  g.add(bellAnchor);
  const brooch = buildBrooch(h, S.charmScale);
  const p = evalSpeciesTorsoSurface(species, S.pinY, S.pinAngle, 0.084 * S.collarOffScale + 0.014, new T.Vector3());
  brooch.group.position.copy(p);
  brooch.group.rotation.set(-0.06, PI / 2 - S.pinAngle, -0.08);
  g.add(brooch.group);
  const tint = g.userData.onApplyCustomTint;
  g.userData.onApplyCustomTint = (hex) => {
    tint(hex);
    for (const m of brooch.baubles) m.color.set(hex === 'default' ? P.primaryHex : hex);
  };
  g.userData.rigidPendantNodes = [bellPivot, brooch.group];
  g.userData.tasselCount = 12;
  const tel = g.userData.softClothTelemetry;
  Object.defineProperty(tel, 'bellZ', { enumerable: true, get: () => bellState.rotZ });
  return g;
}

export { XMAS_STRIPED_SCARF_SPECS, buildUniversalXmasStripedScarf };
