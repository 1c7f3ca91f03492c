// The knit ribbon scarf: a knitted collar band on the torso contour, a knot bridge and hanging tails with
// fringes that swing, shear with the lean, blow in the aviator wind and stay outside the body.
import {
  evalSpeciesTorsoSurface, sampleSpeciesTorsoContour, clothTopFor, applyRadialTether, scarfRootAllowance, shoulderRelease,
  clothShearX, gridIndex, clamp, fin,
} from './torsoContour.js?v=1';
import { thumpEdge, stepDt } from './rigidFrame.js?v=1';
import { projectCatNeckPoint } from './catNeckFit.js?v=1';
import { contourTable, readTable } from './neckSurfaceFit.js?v=1';
import { createKnitScarfMaterial, updateKnitScarfMaterial } from './clothTextures.js?v=1';
import { flatMat, rimMat, deriveScarfRimHex } from '../shop3DCommon.js?v=1';

const PI = Math.PI;
const _v = [0, 0, 0];
const _sec = {};

// The contour's section at a height, from the species' table (the spider's contour lies about 0, off the
// table's heights, and is sampled).
function sectionOf(species, y) {
  return species === 'spider' ? sampleSpeciesTorsoContour(species, y, _sec) : readTable(contourTable(species), y, _sec);
}
const _pt = { x: 0, z: 0 };

// The uv of `sheets` copies of a (uSegs + 1) × (vSegs + 1) grid, one after the other.
function gridUvs(uSegs, vSegs, sheets = 1) {
  const uv = new Float32Array((uSegs + 1) * (vSegs + 1) * 2 * sheets);
  let k = 0;
  for (let sheet = 0; sheet < sheets; sheet += 1) {
    for (let iv = 0; iv <= vSegs; iv += 1) {
      for (let iu = 0; iu <= uSegs; iu += 1) {
        uv[k] = iu / uSegs;
        uv[k + 1] = iv / vSegs;
        k += 2;
      }
    }
  }
  return uv;
}

function bandGeometry(T, uSegs, vSegs) {
  const count = (uSegs + 1) * (vSegs + 1);
  const geo = new T.BufferGeometry();
  const uv = gridUvs(uSegs, vSegs);
  geo.setAttribute('position', new T.BufferAttribute(new Float32Array(count * 3), 3));
  geo.setAttribute('uv', new T.BufferAttribute(uv, 2));
  geo.setIndex(gridIndex(uSegs, vSegs));
  return geo;
}

// Fills a band grid from fn(u, v) -> [angle, height, offset].
function fillBand(geo, species, uSegs, vSegs, fn) {
  const pos = geo.attributes.position.array;
  const top = clothTopFor(species);
  let i = 0;
  for (let iv = 0; iv <= vSegs; iv += 1) {
    for (let iu = 0; iu <= uSegs; iu += 1) {
      const [a, y, off] = fn(iu / uSegs, iv / vSegs);
      evalSpeciesTorsoSurface(species, clamp(y, 0.12, top), a, off, _v);
      pos[i] = _v[0]; pos[i + 1] = _v[1]; pos[i + 2] = _v[2];
      i += 3;
    }
  }
  geo.attributes.position.needsUpdate = true;
  geo.computeVertexNormals();
  geo.computeBoundingBox();
  geo.computeBoundingSphere();
}

const defaultsOf = (spec) => {
  const primaryHex = spec.primaryHex || '#d8433a';
  const stripeHex = spec.stripeHex || '#faf3e6';
  const collar = { offScale: 1, uSegs: 96, vSegs: 12, rimPad: 0.005, doubleFold: false, frontPow: 1.5, yBot: 1.5, botDrop: 0.12, yTop: 1.72, topDrop: 0.06, frontRadialExtra: 0, ...(spec.collar || {}) };
  const knot = { angle: PI / 2 + 0.45, angleSpan: 0.38, yMin: collar.yBot - 0.06, ySpan: 0.2, baseOff: 0.068, bumpOff: 0.068, offScale: 1, rimPad: 0.006, ...(spec.knot || {}) };
  const grid = { nu: 8, nv: 18, coreOff: 0.052, rimOff: 0.046, rimWidthScale: 1.14, rimLenExtra: 0.02, halfThick: 0, rimHalfThickPad: 0, ...(spec.grid || {}) };
  const yAnchor = Number.isFinite(spec.yAnchor) ? spec.yAnchor : knot.yMin + 0.35 * knot.ySpan;
  const tails = (spec.tails || [{ name: 'main', da: -0.06, yEnd: 0.78, w: 0.14, drift: -0.06, ph: 0 }]).map((t, i) => ({
    name: t.name || `tail${i}`, da: fin(t.da), yEnd: Number.isFinite(t.yEnd) ? t.yEnd : yAnchor - 0.46, w: Number.isFinite(t.w) ? t.w : 0.135,
    drift: fin(t.drift), ph: Number.isFinite(t.ph) ? t.ph : 1.4 * i, hasFringes: t.hasFringes !== false, fringeCount: t.fringeCount || 5, stripe: t,
  }));
  return {
    ...spec, primaryHex, stripeHex, rimHex: spec.rimHex || deriveScarfRimHex(primaryHex, 0.36), fringeHex: spec.fringeHex || stripeHex,
    namePrefix: spec.namePrefix || 'knitScarf', collar, knot, grid, yAnchor, tails,
    tailSway: { base: 0.024, gain: 0.15, ...(spec.tailSway || {}) }, fringeSpan: spec.fringeSpan || [0.08, 0.92],
    bellyPuff: typeof spec.bellyPuff === 'function' ? spec.bellyPuff : null,
  };
};

function createScarfMotion() {
  return { swing: 0, swingV: 0, activity: 0, wind: 0, prevThump: 0, flipSign: 1, prevTurn: 0, primed: false };
}

function stepScarfMotion(m, c, dt, sleep) {
  const thump = fin(c.thump);
  if (thumpEdge(m, thump, fin(c.thumpSide))) m.swingV += -m.flipSign * 0.92 * thump * (1 - 0.8 * sleep);
  const turn = fin(c.headTurn);
  if (!m.primed) { m.prevTurn = turn; m.primed = true; }
  const turnRate = clamp((turn - m.prevTurn) / Math.max(0.008, dt), -4.5, 4.5);
  m.prevTurn = turn;
  const drag = fin(c.dragBlend);
  const target = clamp(-0.14 * Math.sin(fin(c.bodyRoll)) - 0.075 * fin(c.thumpSide) * thump - 0.042 * fin(c.dragVx) * drag - 0.024 * turnRate, -0.28, 0.28);
  m.swingV += ((target - m.swing) * 44 - m.swingV * 5.2) * dt;
  m.swing = clamp(m.swing + m.swingV * dt, -0.34, 0.34);
  const act = (0.85 * thump + 0.8 * drag + 0.55 * fin(c.musicGroove) + 0.45 * fin(c.excitedBlend) + 0.1 * Math.abs(turnRate)) * (1 - 0.7 * sleep);
  m.activity += (clamp(act, 0, 1.25) - m.activity) * (1 - Math.exp(-8 * dt));
  const windT = clamp(fin(c.windPower) + 0.35 * drag + 0.25 * thump + 0.06 * Math.abs(turnRate), 0, 1.35);
  m.wind += (windT - m.wind) * (1 - Math.exp(-7 * dt));
}

// A tail point's rest on the torso surface at (u across, v down) for half-width halfW: x, y, z and its
// elliptical ratio into rest[k..k+3]. It changes only with the scale.
function tailRest(rest, k, species, tail, S, u, v, halfW, anchor, off, st) {
  const yEnd = anchor - (anchor - tail.yEnd) * st.scale;
  const y0 = anchor + (yEnd - anchor) * v;
  const centre = S.knot.angle + tail.da + tail.drift * v;
  const a = centre + (2 * u - 1) * halfW;
  evalSpeciesTorsoSurface(species, clamp(y0, 0.06, clothTopFor(species)), a, off, _v);
  const x = _v[0];
  const y = _v[1];
  const z = _v[2];
  const sec0 = sectionOf(species, y);
  rest[k] = x;
  rest[k + 1] = y;
  rest[k + 2] = z;
  rest[k + 3] = Math.hypot(x / sec0.rx, (z - sec0.midZ) / sec0.rz);
}

// This frame's motion of the tail row at v whose rest height is y (the same for every point of a row): the
// offsets the points take in turn, the moved height and the section they are tethered to.
function tailRowMotion(R, species, tail, S, v, y, anchor, off, st) {
  const w = shoulderRelease(v);
  const hang = anchor - y;
  R.dx1 = st.shearX * hang * w;
  R.dz1 = st.shearZ * hang * w;
  R.dx2 = 0; R.dz2 = 0; R.dx3 = 0; R.dz3 = 0;
  const wind = st.wind * tail.windK;
  if (S.aviatorWind && wind > 0) {
    const aw = S.aviatorWind;
    const k = v ** 1.28 * w;
    const flutter = 0.018 * Math.sin(st.t * 9 + 4.1 * v + tail.ph) * wind;
    R.dx2 = ((aw.restSweepX ?? 0) + (aw.sideSign ?? -1) * (aw.maxSweepX ?? 0.44) * wind) * k + flutter;
    y += (aw.maxLiftY ?? 0.28) * wind * k;
    R.dz2 = (aw.maxSweepZ ?? -0.24) * wind * k;
  }
  if (!st.still) {
    const sway = S.tailSway;
    R.dx3 = Math.sin(6 * st.t + tail.ph - 1.6 * v) * (sway.base + sway.gain * st.activity) * v ** 1.3 + st.swing * tail.swingK * v ** 1.25;
  }
  if (st.bow > 0.001 && species === 'cat') {
    const b = st.bow * v ** 1.15;
    R.dz3 = 0.32 * b;
    y += 0.1 * b;
  }
  const sec = sectionOf(species, y);
  R.y = y;
  R.rx = sec.rx;
  R.rz = sec.rz;
  R.midZ = sec.midZ;
  R.minRatio = 1 + (0.8 * off) / ((sec.rx + sec.rz) / 2);
  R.slack = scarfRootAllowance(v, st.bow);
  return R;
}

const _puff = { dx: 0, dy: 0, dz: 0, radialPush: 0 };

// A point of a row moved from its rest (rest[k..k+3]) into out[], kept outside the body, then `lift` along the
// body's outward normal there (the faces of a thick strip). A puffed belly (st.belly: front and side amounts)
// widens the section the point is tethered against by max(|dx|, 1.2 radial push) and raises it by 0.45 dy.
function tailMovedPoint(out, R, rest, k, st, lift = 0) {
  const restX = rest[k];
  const restZ = rest[k + 2];
  _pt.x = restX + R.dx1 + R.dx2 + R.dx3;
  _pt.z = restZ + R.dz1 + R.dz2 + R.dz3;
  let rx = R.rx;
  let rz = R.rz;
  let y = R.y;
  const belly = st.belly;
  if (belly) {
    belly.puff(y, Math.atan2((restZ - R.midZ) / R.rz, restX / R.rx), belly.front, belly.side, _puff);
    const widen = Math.max(Math.abs(_puff.dx), 1.2 * _puff.radialPush);
    rx += widen;
    rz += widen;
    y += 0.45 * _puff.dy;
  }
  applyRadialTether(_pt, rx, rz, R.midZ, R.minRatio, restX, restZ, rest[k + 3], R.slack);
  out[0] = _pt.x;
  out[1] = y;
  out[2] = _pt.z;
  if (lift !== 0) {
    const nx = out[0] / (rx * rx);
    const nz = (out[2] - R.midZ) / (rz * rz);
    const len = Math.hypot(nx, nz) || 1;
    out[0] += (nx / len) * lift;
    out[2] += (nz / len) * lift;
  }
  if (st.profile && !st.profile.isIdentity) projectCatNeckPoint(out[0], out[1], out[2], st.profile, out);
  return out;
}

// The index of a closed thick strip over a (uSegs + 1) × (vSegs + 1) grid: the outer sheet (its vertices
// first), the inner sheet (the same count after them) and the four edges, every face turned outward.
function closedStripIndex(uSegs, vSegs) {
  const row = uSegs + 1;
  const back = row * (vSegs + 1);
  const index = [];
  const F = (iu, iv) => iv * row + iu;
  const B = (iu, iv) => back + iv * row + iu;
  for (let iv = 0; iv < vSegs; iv += 1) {
    for (let iu = 0; iu < uSegs; iu += 1) {
      const a = F(iu, iv);
      const b = F(iu + 1, iv);
      const c = F(iu, iv + 1);
      const d = F(iu + 1, iv + 1);
      index.push(a, b, c, b, d, c);
      index.push(a + back, c + back, b + back, b + back, c + back, d + back);
    }
  }
  for (let iv = 0; iv < vSegs; iv += 1) {
    index.push(F(0, iv), F(0, iv + 1), B(0, iv), B(0, iv), F(0, iv + 1), B(0, iv + 1));
    index.push(F(uSegs, iv), B(uSegs, iv), F(uSegs, iv + 1), B(uSegs, iv), B(uSegs, iv + 1), F(uSegs, iv + 1));
  }
  for (let iu = 0; iu < uSegs; iu += 1) {
    index.push(F(iu, 0), B(iu, 0), F(iu + 1, 0), F(iu + 1, 0), B(iu, 0), B(iu + 1, 0));
    index.push(F(iu, vSegs), F(iu + 1, vSegs), B(iu, vSegs), F(iu + 1, vSegs), B(iu + 1, vSegs), B(iu, vSegs));
  }
  return index;
}

// A closed thick strip's geometry: both sheets share the grid's uv.
function closedStripGeometry(T, uSegs, vSegs) {
  const count = (uSegs + 1) * (vSegs + 1);
  const geo = new T.BufferGeometry();
  geo.setAttribute('position', new T.BufferAttribute(new Float32Array(count * 6), 3));
  geo.setAttribute('uv', new T.BufferAttribute(gridUvs(uSegs, vSegs, 2), 2));
  geo.setIndex(closedStripIndex(uSegs, vSegs));
  return geo;
}

const _rest = new Float64Array(4);
const _row = { dx1: 0, dz1: 0, dx2: 0, dz2: 0, dx3: 0, dz3: 0, y: 0, rx: 1, rz: 1, midZ: 0, minRatio: 1, slack: 0 };

// The point of a tail at (u across, v down) for this frame, in torso space, into out[].
function tailPoint(out, species, tail, S, u, v, anchor, off, st) {
  tailRest(_rest, 0, species, tail, S, u, v, tail.halfW, anchor, off, st);
  tailRowMotion(_row, species, tail, S, v, _rest[1], anchor, off, st);
  return tailMovedPoint(out, _row, _rest, 0, st);
}

function buildKnitRibbonScarf(species, h, specification = {}, animators = null) {
  const T = globalThis.THREE;
  const S = defaultsOf(specification);
  const group = new T.Group();
  group.name = S.namePrefix;
  const knitOpts = (pattern, count, extra) => ({ stripeHex: S.stripeHex, stripePattern: pattern, stripeCount: count, ...extra });
  const collarMat = createKnitScarfMaterial(S.primaryHex, knitOpts(S.collarStripePattern || 'diagonal', S.collarStripeCount ?? 2, {
    stripeDuty: S.collarStripeDuty ?? 0.44, stripeSlant: S.collarStripeSlant ?? 0.25, stripeYs: S.collarStripeYs, stripeHeight: S.collarStripeHeight ?? 20,
    repeatX: S.collarRepeatX ?? 4, repeatY: S.collarRepeatY ?? 1,
  }));
  const knotMat = createKnitScarfMaterial(S.primaryHex, knitOpts(S.knotStripePattern || S.collarStripePattern || 'diagonal', S.knotStripeCount ?? 1, {
    stripeSlant: S.knotStripeSlant ?? 0.42, stripeDuty: 0.44, repeatX: 1, repeatY: 1,
  }));
  const collarRimMat = rimMat(S.rimHex);
  const tailRimMat = rimMat(S.rimHex);
  // A thick tail's rim is a closed shell round it, seen from inside; a flat one is a sheet behind it.
  const thick = S.grid.halfThick > 0;
  if (!thick) tailRimMat.side = T.DoubleSide;
  const fringeCoreMat = flatMat(S.fringeHex, { tintRole: S.tintFringeCore ? 'primary' : 'none' });
  const C = S.collar;
  const collarOffset = typeof C.thickness === 'function'
    ? (a, v, f) => C.thickness(a, v) * C.offScale + C.frontRadialExtra * f
    : (a, v, f) => (0.02 + 0.044 * Math.sin(PI * v) ** 0.7 + 0.01 * Math.max(0, Math.sin(7 * a + 0.5))) * C.offScale * (C.doubleFold ? 1.25 : 1) + C.frontRadialExtra * f;
  // The band's bottom and top at angle a; a rim grows `grow` past each edge.
  const collarEdges = (a, grow = 0) => {
    const f = Math.max(0, Math.sin(a)) ** C.frontPow;
    return [C.yBot - C.botDrop * f + 0.014 * Math.sin(5 * a + 1) - grow, C.yTop - C.topDrop * f + 0.011 * Math.sin(4 * a) + grow, f];
  };
  const collarFn = (pad, grow = 0) => (u, v) => {
    const a = u * 2 * PI;
    const [bottom, topY, f] = collarEdges(a, grow);
    return [a, bottom + (topY - bottom) * v, collarOffset(a, v, f) + pad];
  };
  const collarGeo = bandGeometry(T, C.uSegs, C.vSegs);
  fillBand(collarGeo, species, C.uSegs, C.vSegs, collarFn(0));
  const collarRimGeo = bandGeometry(T, C.uSegs, C.vSegs);
  fillBand(collarRimGeo, species, C.uSegs, C.vSegs, collarFn(C.rimPad, C.rimGrow || 0));
  const collar = new T.Mesh(collarGeo, collarMat);
  collar.name = `${S.namePrefix}Collar`;
  collar.renderOrder = 5;
  const collarRim = new T.Mesh(collarRimGeo, collarRimMat);
  collarRim.name = `${S.namePrefix}CollarRim`;
  collarRim.renderOrder = 4;
  group.add(collarRim, collar);
  if (C.fold) {
    // The outer fold: a band over part of the collar's height, shifted round the neck, with a rim of its own.
    const O = C.fold;
    const foldFn = (pad, grow) => (u, v) => {
      const a = u * 2 * PI;
      const [bottom, topY] = collarEdges(a);
      const h = topY - bottom;
      const shift = O.shift(a);
      const y0 = bottom + h * O.from + shift - grow;
      const y1 = bottom + h * O.to + shift + grow;
      return [a, y0 + (y1 - y0) * v, O.thickness(a, v) * C.offScale + pad];
    };
    const foldGeo = bandGeometry(T, O.uSegs, O.vSegs);
    fillBand(foldGeo, species, O.uSegs, O.vSegs, foldFn(0, 0));
    const foldRimGeo = bandGeometry(T, O.uSegs, O.vSegs);
    fillBand(foldRimGeo, species, O.uSegs, O.vSegs, foldFn(C.rimPad, C.rimGrow || 0));
    const foldMesh = new T.Mesh(foldGeo, collarMat);
    foldMesh.renderOrder = 6;
    foldMesh.name = `${S.namePrefix}OuterFold`;
    const foldRim = new T.Mesh(foldRimGeo, collarRimMat);
    foldRim.renderOrder = 5;
    foldRim.name = `${S.namePrefix}OuterFoldRim`;
    group.add(foldRim, foldMesh);
  } else if (C.doubleFold) {
    const foldGeo = bandGeometry(T, C.uSegs, 6);
    const fold = collarFn(0);
    fillBand(foldGeo, species, C.uSegs, 6, (u, v) => {
      const [a, y0] = fold(u, 0.1 + 0.5 * v);
      return [a, y0, collarOffset(a, 0.1 + 0.5 * v, 0) + 0.032 * Math.sin(PI * v) + 0.018];
    });
    const foldMesh = new T.Mesh(foldGeo, collarMat);
    foldMesh.renderOrder = 6;
    foldMesh.name = `${S.namePrefix}OuterFold`;
    group.add(foldMesh);
  }
  const K = S.knot;
  const knotFn = (pad) => (u, v) => {
    const bump = Math.sin(PI * u) * Math.sin(PI * v);
    return [K.angle + (u - 0.5) * K.angleSpan, K.yMin + v * K.ySpan, (K.baseOff + K.bumpOff * bump ** 0.6) * K.offScale + pad];
  };
  const knotGeo = bandGeometry(T, 14, 10);
  fillBand(knotGeo, species, 14, 10, knotFn(0));
  const knotRimGeo = bandGeometry(T, 14, 10);
  fillBand(knotRimGeo, species, 14, 10, knotFn(K.rimPad));
  const knot = new T.Mesh(knotGeo, knotMat);
  knot.name = `${S.namePrefix}Knot`;
  knot.renderOrder = 7;
  const knotRim = new T.Mesh(knotRimGeo, collarRimMat);
  knotRim.name = `${S.namePrefix}KnotRim`;
  knotRim.renderOrder = 6;
  group.add(knotRim, knot);

  const G = S.grid;
  const st = { scale: 1, shearX: 0, shearZ: 0, wind: 0, activity: 0, swing: 0, t: 0, bow: 0, still: false, profile: null, belly: null };
  const bellyState = { puff: S.bellyPuff, front: 0, side: 0 };
  const tailMats = [];
  const fringeGeoCore = new T.CylinderGeometry(0.0095, 0.0085, 0.1, 6, 1);
  fringeGeoCore.translate(0, -0.05, 0);
  const fringeGeoRim = new T.CylinderGeometry(0.0125, 0.0115, 0.1, 6, 1);
  fringeGeoRim.translate(0, -0.05, 0);
  const fringeRimMat = rimMat(S.rimHex);
  const tails = S.tails.map((tail, index) => {
    const mat = createKnitScarfMaterial(S.primaryHex, {
      stripeHex: S.stripeHex, stripePattern: tail.stripe.stripePattern || S.tailStripePattern || 'horizontal',
      stripeCount: tail.stripe.stripeCount ?? S.tailStripeCount ?? 3, stripeDuty: tail.stripe.stripeDuty ?? S.tailStripeDuty ?? 0.4,
      stripeOffsetY: tail.stripe.stripeOffsetY ?? S.tailStripeOffsetY ?? 24, stripeYs: tail.stripe.stripeYs || S.tailStripeYs,
      stripeHeight: tail.stripe.stripeHeight ?? S.tailStripeHeight ?? 20, doubleSide: true,
    });
    tailMats.push(mat);
    const sheet = () => (thick ? closedStripGeometry(T, G.nu, G.nv) : bandGeometry(T, G.nu, G.nv));
    const core = new T.Mesh(sheet(), mat);
    core.name = `${S.namePrefix}Tail_${tail.name}`;
    core.renderOrder = 6;
    const rim = new T.Mesh(sheet(), tailRimMat);
    rim.name = `${S.namePrefix}TailRim_${tail.name}`;
    rim.renderOrder = 5;
    for (const m of [core, rim]) { m.userData._catNeckKind = 'skip'; m.frustumCulled = false; }
    group.add(rim, core);
    const fringes = [];
    if (tail.hasFringes) {
      for (let k = 0; k < tail.fringeCount; k += 1) {
        const fr = new T.Group();
        fr.name = `${S.namePrefix}Fringe_${tail.name}${k}`;
        fr.userData._catNeckKind = 'skip';
        const r = new T.Mesh(fringeGeoRim, fringeRimMat);
        r.renderOrder = 5;
        const cMesh = new T.Mesh(fringeGeoCore, fringeCoreMat);
        cMesh.renderOrder = 6;
        fr.add(r, cMesh);
        group.add(fr);
        fringes.push(fr);
      }
    }
    return { ...tail, index, core, rim, fringes, rest: null, halfW: tail.w, swingK: index === 0 ? 1 : 0.78, windK: index === 0 ? 1 : 0.86 };
  });
  const m = createScarfMotion();
  const tip = new T.Vector3();
  const outDir = new T.Vector3();
  const prev = [0, 0, 0];
  const p = [0, 0, 0];
  const telemetry = { x: 0, y: 0, z: 0, rollZ: 0, bowShiftZ: 0, windLift: 0 };
  const rearTelemetry = { x: 0, y: 0, z: 0, rollZ: 0, bowShiftZ: 0, windLift: 0 };
  // The rest points of a tail's grids, fringe roots and tip, built again when the scale changes.
  const [fringeFrom, fringeTo] = S.fringeSpan;
  const fringeU = (k, n) => fringeFrom + ((fringeTo - fringeFrom) * k) / Math.max(1, n - 1);
  const restOf = (tail) => {
    const nu = G.nu;
    const nv = G.nv;
    const row = nu + 1;
    let r = tail.rest;
    if (!r) {
      const n = tail.fringes.length;
      r = tail.rest = {
        scale: NaN, core: new Float64Array((nv + 1) * row * 4), rim: new Float64Array((nv + 1) * row * 4), rimV: new Float64Array(nv + 1),
        fringe: new Float64Array(n * 4), fringePrev: new Float64Array(n * 4), tip: new Float64Array(4),
      };
    }
    if (r.scale === st.scale) return r;
    r.scale = st.scale;
    const A = S.yAnchor;
    const hw = tail.halfW;
    for (let iv = 0; iv <= nv; iv += 1) {
      const v = iv / nv;
      const widen = 1 + (G.rimWidthScale - 1) * Math.min(1, v / 0.18);
      const rv = v * (1 + G.rimLenExtra / Math.max(0.05, A - tail.yEnd));
      r.rimV[iv] = rv;
      for (let iu = 0; iu <= nu; iu += 1) {
        const u = iu / nu;
        const k = (iv * row + iu) * 4;
        tailRest(r.core, k, species, tail, S, u, v, hw, A, G.coreOff, st);
        tailRest(r.rim, k, species, tail, S, u, rv, hw * widen, A, G.rimOff, st);
      }
    }
    const n = tail.fringes.length;
    for (let k = 0; k < n; k += 1) {
      tailRest(r.fringe, k * 4, species, tail, S, fringeU(k, n), 1, hw, A, G.coreOff, st);
      tailRest(r.fringePrev, k * 4, species, tail, S, fringeU(k, n), 0.94, hw, A, G.coreOff, st);
    }
    tailRest(r.tip, 0, species, tail, S, 0.5, 1, hw, A, G.coreOff, st);
    return r;
  };
  const R = { dx1: 0, dz1: 0, dx2: 0, dz2: 0, dx3: 0, dz3: 0, y: 0, rx: 1, rz: 1, midZ: 0, minRatio: 1, slack: 0 };
  const Rprev = { ...R };
  // Every point of a grid row moves by the row's offsets: the motion is found once a row. A thick strip
  // writes its outer sheet `half` out from the draped grid and its inner sheet `half` in.
  const drapeGrid = (dst, rest, tail, vOf, off, half = 0) => {
    const nu = G.nu;
    const row = nu + 1;
    const inner = half > 0 ? row * (G.nv + 1) * 3 : 0;
    let i = 0;
    for (let iv = 0; iv <= G.nv; iv += 1) {
      tailRowMotion(R, species, tail, S, vOf(iv), rest[iv * row * 4 + 1], S.yAnchor, off, st);
      for (let iu = 0; iu <= nu; iu += 1) {
        const k = (iv * row + iu) * 4;
        tailMovedPoint(p, R, rest, k, st, half);
        dst[i] = p[0]; dst[i + 1] = p[1]; dst[i + 2] = p[2];
        if (half > 0) {
          tailMovedPoint(p, R, rest, k, st, -half);
          dst[inner + i] = p[0]; dst[inner + i + 1] = p[1]; dst[inner + i + 2] = p[2];
        }
        i += 3;
      }
    }
  };
  const coreV = (iv) => iv / G.nv;
  let rimVs = null;
  const rimV = (iv) => rimVs[iv];
  const writeTail = (tail) => {
    tail.halfW = tail.w * (0.82 + 0.18 * st.scale);
    const rest = restOf(tail);
    rimVs = rest.rimV;
    drapeGrid(tail.core.geometry.attributes.position.array, rest.core, tail, coreV, G.coreOff, G.halfThick);
    drapeGrid(tail.rim.geometry.attributes.position.array, rest.rim, tail, rimV, G.rimOff, thick ? G.halfThick + G.rimHalfThickPad : 0);
    tail.core.geometry.attributes.position.needsUpdate = true;
    tail.rim.geometry.attributes.position.needsUpdate = true;
    tailRowMotion(R, species, tail, S, 1, rest.tip[1], S.yAnchor, G.coreOff, st);
    const n = tail.fringes.length;
    if (n) {
      tailRowMotion(Rprev, species, tail, S, 0.94, rest.fringePrev[1], S.yAnchor, G.coreOff, st);
      const len = 0.85 + 0.15 * st.scale;
      for (let k = 0; k < n; k += 1) {
        tailMovedPoint(p, R, rest.fringe, k * 4, st);
        tailMovedPoint(prev, Rprev, rest.fringePrev, k * 4, st);
        const fr = tail.fringes[k];
        fr.position.set(p[0], p[1], p[2]);
        fr.rotation.set(clamp(Math.atan2(p[2] - prev[2], prev[1] - p[1]) * 0.8, -0.9, 0.9), 0, clamp(-Math.atan2(p[0] - prev[0], prev[1] - p[1]) * 0.8, -0.9, 0.9));
        fr.scale.set(1, 1.02 * len, 1);
      }
    }
    tailMovedPoint(p, R, rest.tip, 0, st);
    tip.set(p[0], p[1], p[2]);
    const sec = sectionOf(species, p[1]);
    outDir.set(p[0], 0, p[2] - sec.midZ).normalize();
    const tel = tail.index === 0 ? telemetry : rearTelemetry;
    tel.x = tip.x; tel.y = tip.y; tel.z = tip.z;
    tel.rollZ = st.swing * tail.swingK;
    tel.bowShiftZ = 0.32 * st.bow;
    tel.windLift = st.wind * tail.windK;
    if (typeof S.onTailTipUpdate === 'function') S.onTailTipUpdate(tail.index, tip, outDir, tel.rollZ, st.activity, st.scale, st.now, st.ctx);
  };
  const refreshBounds = () => {
    for (const tail of tails) {
      for (const mesh of [tail.core, tail.rim]) {
        mesh.geometry.computeVertexNormals();
        mesh.geometry.computeBoundingBox();
        mesh.geometry.computeBoundingSphere();
      }
    }
  };
  const update = (now, ctx) => {
    const c = ctx || {};
    const dt = stepDt(c);
    const sleep = clamp(fin(c.sleepBlend), 0, 1);
    st.t = fin(now) / 1000;
    st.now = now;
    st.ctx = c;
    st.bow = fin(c.bowPose);
    st.shearX = clothShearX(c.upperShearX, c.bodyRoll);
    st.shearZ = fin(c.upperShearZ) + 0.55 * Math.sin(clamp(fin(c.bodyPitch), -0.55, 0.55));
    st.still = !!c.reduceMotion;
    const front = fin(c.bellyFront);
    const side = fin(c.bellySide);
    st.belly = S.bellyPuff && (front > 0 || side > 0) ? Object.assign(bellyState, { front, side }) : null;
    if (c.reduceMotion) {
      m.swing = 0; m.swingV = 0; m.activity = 0; m.wind = 0;
    } else {
      stepScarfMotion(m, c, dt, sleep);
    }
    st.swing = m.swing;
    st.activity = m.activity;
    st.wind = m.wind;
    for (const tail of tails) writeTail(tail);
  };
  update.poseDriven = true;
  update(0, { reduceMotion: true });
  refreshBounds();
  if (Array.isArray(animators)) animators.push(update);
  const setScale = (s) => {
    st.scale = clamp(Number.isFinite(s) ? s : 1, 0.7, 1.3);
    update(st.now || 0, st.ctx || { reduceMotion: true });
    refreshBounds();
    if (typeof S.onScale === 'function') S.onScale(st.scale);
    return st.scale;
  };
  const applyTint = (color) => {
    const custom = typeof color === 'string' && /^#[0-9a-f]{6}$/i.test(color.trim());
    const hex = custom ? color.trim() : S.primaryHex;
    const rim = custom ? deriveScarfRimHex(hex, 0.35) : S.rimHex;
    for (const mat of [collarMat, knotMat, ...tailMats]) updateKnitScarfMaterial(mat, hex);
    for (const mat of [collarRimMat, tailRimMat, fringeRimMat]) mat.color.set(rim);
    if (S.tintFringeCore) fringeCoreMat.color.set(custom ? hex : S.fringeHex);
    if (typeof S.onApplyTint === 'function') S.onApplyTint(hex, rim, custom);
  };
  for (const mat of [collarMat, knotMat, ...tailMats]) mat.userData.tintRole = 'none';
  fringeCoreMat.userData.tintRole = 'none';
  const evalTailPoint = (index, u, v, out = [0, 0, 0]) => {
    const tail = tails[index] || tails[0];
    return tailPoint(out, species, tail, S, u, v, S.yAnchor, G.coreOff, st);
  };
  group.userData.applyCustomScale = setScale;
  group.userData.onApplyCustomTint = applyTint;
  group.userData.tasselCount = tails.reduce((n, t) => n + t.fringes.length, 0);
  group.userData.scarfTails = tails.map((t) => t.name);
  group.userData.softClothTelemetry = telemetry;
  group.userData.rearClothTelemetry = rearTelemetry;
  group.userData.setNeckAnchorY = (y, profile) => { st.profile = profile || null; };
  group.userData._skipGenericCatNeckConform = false;
  return { group, collarMat, knotMat, tailMats, collarRimMat, tailRimMat, setScale, applyTint, evalTailPoint, telemetry, rearTelemetry, update, spec: S };
}

export { buildKnitRibbonScarf, tailPoint, bandGeometry, fillBand, createScarfMotion, stepScarfMotion, closedStripIndex };
