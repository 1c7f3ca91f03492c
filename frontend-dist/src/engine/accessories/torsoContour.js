// The analytic torso of every species (an ellipse per height), the body profile table, and the points,
// rings, shells, tethers and scalers that keep worn things on and outside it.
import { applyRigidOrthonormalCompensation } from './rigidFrame.js?v=1';

const PI = Math.PI;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const lerp = (a, b, t) => a + (b - a) * t;
// smoothstep(e0, e1, x); e0 > e1 runs it backwards.
function smooth(e0, e1, x) {
  const u = clamp((x - e0) / (e1 - e0), 0, 1);
  return u * u * (3 - 2 * u);
}
const fin = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);
const own = (table, key) => (typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined);

// [y, value] control points of the torso curves: width w, front depth fz, back depth bz (the frog: w, half-depth d).
const TORSO_CURVES = Object.freeze({
  cat_w: [[0, 0.86], [0.07, 0.9], [0.3, 1], [0.62, 1.03], [0.95, 0.93], [1.3, 0.75], [1.6, 0.58], [1.85, 0.47], [2.02, 0.41], [2.5, 0.37]],
  cat_fz: [[0, 0.34], [0.07, 0.36], [0.3, 0.4], [0.6, 0.43], [0.95, 0.43], [1.3, 0.43], [1.6, 0.45], [1.9, 0.42], [2.02, 0.4], [2.5, 0.36]],
  cat_bz: [[0, -1.14], [0.07, -1.19], [0.3, -1.32], [0.6, -1.38], [0.95, -1.24], [1.3, -1], [1.6, -0.76], [1.9, -0.56], [2.02, -0.5], [2.5, -0.44]],
  frog_w: [[0, 0.78], [0.12, 0.94], [0.42, 1.08], [0.82, 1.06], [1.24, 0.92], [1.62, 0.74], [1.86, 0.56], [1.98, 0.36]],
  frog_d: [[0, 0.62], [0.14, 0.76], [0.46, 0.86], [0.88, 0.84], [1.28, 0.74], [1.66, 0.6], [1.88, 0.45], [1.98, 0.3]],
  corgi_w: [[0, 0.96], [0.08, 1.04], [0.34, 1.14], [0.68, 1.13], [1.02, 1.02], [1.34, 0.88], [1.64, 0.74], [1.92, 0.58]],
  corgi_fz: [[0, 0.5], [0.1, 0.56], [0.36, 0.64], [0.72, 0.68], [1.08, 0.65], [1.42, 0.58], [1.7, 0.48], [1.92, 0.38]],
  corgi_bz: [[0, -1.04], [0.1, -1.14], [0.36, -1.24], [0.7, -1.22], [1.04, -1.08], [1.38, -0.88], [1.68, -0.68], [1.92, -0.5]],
  capybara_w: [[0, 0.9], [0.08, 0.98], [0.34, 1.1], [0.68, 1.11], [1.04, 1], [1.4, 0.86], [1.76, 0.76], [2.05, 0.68], [2.38, 0.56]],
  capybara_fz: [[0, 0.44], [0.1, 0.5], [0.36, 0.58], [0.7, 0.62], [1.06, 0.58], [1.44, 0.54], [1.82, 0.5], [2.12, 0.46], [2.38, 0.4]],
  capybara_bz: [[0, -1.16], [0.1, -1.24], [0.36, -1.36], [0.7, -1.38], [1.06, -1.24], [1.44, -1.02], [1.82, -0.8], [2.12, -0.66], [2.38, -0.54]],
  hamster_w: [[0, 0.88], [0.1, 0.96], [0.36, 1.06], [0.72, 1.05], [1.06, 0.96], [1.38, 0.84], [1.66, 0.72], [1.9, 0.56]],
  hamster_fz: [[0, 0.48], [0.1, 0.54], [0.36, 0.62], [0.72, 0.66], [1.08, 0.63], [1.42, 0.56], [1.68, 0.48], [1.9, 0.38]],
  hamster_bz: [[0, -0.92], [0.1, -1], [0.36, -1.08], [0.72, -1.06], [1.06, -0.94], [1.4, -0.78], [1.68, -0.6], [1.9, -0.46]],
  chinchilla_w: [[0, 1], [0.12, 1.12], [0.42, 1.22], [0.8, 1.18], [1.16, 1.06], [1.48, 0.92], [1.78, 0.78], [2.08, 0.58]],
  chinchilla_fz: [[0, 0.52], [0.12, 0.62], [0.42, 0.74], [0.8, 0.76], [1.16, 0.68], [1.48, 0.56], [1.78, 0.45], [2.08, 0.34]],
  chinchilla_bz: [[0, -0.88], [0.12, -0.96], [0.42, -1.04], [0.8, -1], [1.16, -0.9], [1.48, -0.76], [1.78, -0.6], [2.08, -0.44]],
  sheep_w: [[0, 0.7], [0.18, 0.8], [0.46, 0.85], [0.76, 0.79], [1, 0.65], [1.18, 0.54], [1.46, 0.46], [1.86, 0.34]],
  sheep_fz: [[0, 0.42], [0.18, 0.51], [0.46, 0.58], [0.76, 0.54], [1, 0.44], [1.18, 0.34], [1.46, 0.3], [1.86, 0.24]],
  sheep_bz: [[0, -0.62], [0.18, -0.71], [0.46, -0.76], [0.76, -0.69], [1, -0.54], [1.18, -0.38], [1.46, -0.32], [1.86, -0.26]],
});

const CURVE_SAMPLES = 120;
const _curveCache = new Map();

// A centripetal Catmull-Rom spline through the (y, value) points, sampled once: [ys, values].
function sampleCurve(name) {
  let c = _curveCache.get(name);
  if (c) return c;
  const pts = TORSO_CURVES[name];
  const n = pts.length;
  const ys = new Float64Array(CURVE_SAMPLES);
  const vs = new Float64Array(CURVE_SAMPLES);
  const at = (i) => pts[clamp(i, 0, n - 1)];
  const ghost = (i) => {
    if (i < 0) { const a = pts[0]; const b = pts[1]; return [2 * a[0] - b[0], 2 * a[1] - b[1]]; }
    if (i > n - 1) { const a = pts[n - 1]; const b = pts[n - 2]; return [2 * a[0] - b[0], 2 * a[1] - b[1]]; }
    return at(i);
  };
  const tj = (ti, p, q) => ti + Math.sqrt(Math.hypot(q[0] - p[0], q[1] - p[1])) + 1e-9;
  for (let s = 0; s < CURVE_SAMPLES; s += 1) {
    const f = (s / (CURVE_SAMPLES - 1)) * (n - 1);
    const seg = Math.min(n - 2, Math.floor(f));
    const local = f - seg;
    const p0 = ghost(seg - 1);
    const p1 = at(seg);
    const p2 = at(seg + 1);
    const p3 = ghost(seg + 2);
    const t0 = 0;
    const t1 = tj(t0, p0, p1);
    const t2 = tj(t1, p1, p2);
    const t3 = tj(t2, p2, p3);
    const t = t1 + (t2 - t1) * local;
    const out = [0, 0];
    for (let k = 0; k < 2; k += 1) {
      const a1 = ((t1 - t) * p0[k] + (t - t0) * p1[k]) / (t1 - t0);
      const a2 = ((t2 - t) * p1[k] + (t - t1) * p2[k]) / (t2 - t1);
      const a3 = ((t3 - t) * p2[k] + (t - t2) * p3[k]) / (t3 - t2);
      const b1 = ((t2 - t) * a1 + (t - t0) * a2) / (t2 - t0);
      const b2 = ((t3 - t) * a2 + (t - t1) * a3) / (t3 - t1);
      out[k] = ((t2 - t) * b1 + (t - t1) * b2) / (t2 - t1);
    }
    ys[s] = out[0];
    vs[s] = out[1];
  }
  // Endpoints exactly on the control points.
  ys[0] = pts[0][0]; vs[0] = pts[0][1];
  ys[CURVE_SAMPLES - 1] = pts[n - 1][0]; vs[CURVE_SAMPLES - 1] = pts[n - 1][1];
  c = { ys, vs };
  _curveCache.set(name, c);
  return c;
}

function readCurve(name, y) {
  const { ys, vs } = sampleCurve(name);
  const last = CURVE_SAMPLES - 1;
  if (!(y > ys[0])) return vs[0];
  if (y >= ys[last]) return vs[last];
  let lo = 0;
  let hi = last;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (ys[mid] <= y) lo = mid; else hi = mid;
  }
  const span = ys[hi] - ys[lo];
  const t = span > 1e-12 ? (y - ys[lo]) / span : 0;
  return vs[lo] + (vs[hi] - vs[lo]) * t;
}

const capFactor = (y, c) => Math.sqrt(Math.max(0.01, 1 - (1 - Math.min(1, y / c)) ** 2));

// Corgi, capybara, hamster, chinchilla and sheep: [y range, cap height, taper (e0, e1, amount), k, m].
const UPRIGHT_CONTOURS = Object.freeze({
  corgi: [0.02, 1.9, 0.13, 1.66, 1.92, 0.7, 1.008, 0.08],
  capybara: [0.02, 2.36, 0.13, 2.08, 2.38, 0.74, 1, 0.08],
  hamster: [0.02, 1.88, 0.13, 1.64, 1.9, 0.66, 1.012, 0.08],
  chinchilla: [0.02, 2.06, 0.13, 1.8, 2.08, 0.64, 1.015, 0.07],
  sheep: [0.02, 1.84, 0.12, 1.6, 1.86, 0.62, 1.02, 0.04],
});

const SPIDER_R = 0.51;
const SPIDER_EQUATOR_RX = SPIDER_R * 1.13;
const SPIDER_EQUATOR_RZ = SPIDER_R * 0.91;

function writeSample(out, y, rx, rz, midZ) {
  const o = out || {};
  o.y = y;
  o.rx = rx;
  o.rz = rz;
  o.midZ = midZ;
  o.frontZ = midZ + rz;
  o.backZ = midZ - rz;
  return o;
}

// The torso's cross-section at height y: {y, rx, rz, midZ, frontZ, backZ}.
function sampleSpeciesTorsoContour(species, y, out = null) {
  const yy = fin(y);
  if (species === 'cat') {
    const h = clamp(yy, 0.02, 2.48);
    const cap = capFactor(h, 0.12);
    const shoulder = 1 + 0.34 * smooth(1.72, 2.2, h);
    const D = (1 + 0.24 * smooth(1.15, 1.95, h)) * (1 + 0.12 * smooth(0.55, 1.4, h) * (1 - smooth(1.6, 2.25, h))) * shoulder;
    const B = 1 + (D / shoulder - 1) * 0.3;
    const g = 1 - 0.8 * smooth(2.17, 2.46, h);
    const fz = readCurve('cat_fz', h);
    const bz = readCurve('cat_bz', h);
    return writeSample(out, h, readCurve('cat_w', h) * D * cap * g, ((fz - bz) / 2) * B * cap * g, (fz + bz) / 2 + 0.1 * (1 - g));
  }
  if (species === 'frog') {
    const h = clamp(yy, 0.02, 1.96);
    const cap = capFactor(h, 0.14);
    const t = 1 - 0.52 * smooth(1.68, 1.98, h);
    return writeSample(out, h, readCurve('frog_w', h) * cap * t + 0.02, readCurve('frog_d', h) * cap * t + 0.02, -0.18);
  }
  const row = own(UPRIGHT_CONTOURS, species);
  if (row) {
    const h = clamp(yy, row[0], row[1]);
    const cap = capFactor(h, row[2]);
    const taper = 1 - row[5] * smooth(row[3], row[4], h);
    const k = row[6];
    const fz = readCurve(`${species}_fz`, h);
    const bz = readCurve(`${species}_bz`, h);
    return writeSample(out, h, readCurve(`${species}_w`, h) * cap * taper * k, ((fz - bz) / 2) * cap * taper * k, (fz + bz) / 2 + row[7] * (1 - taper));
  }
  const l = clamp(yy / (SPIDER_R * 0.83), -0.995, 0.995);
  const f = Math.sqrt(Math.max(0.002, 1 - l * l));
  return writeSample(out, yy, SPIDER_EQUATOR_RX * f, SPIDER_EQUATOR_RZ * f, 0);
}

const CLOTH_TOP = Object.freeze({ cat: 2.45, capybara: 2.32, chinchilla: 2.02, spider: 0.4 });
function clothTopFor(species) { return own(CLOTH_TOP, species) ?? 1.88; }
function clothBottomFor(species) { return species === 'spider' ? -0.46 : 0.04; }

const PROFILE_ROWS = [
  // species, neckY, frontDip, chestY, chestScale, capeTopY, capeBotY, capeStartAngle, capeArcAngle, wingY, wingScale, darkBody
  ['cat', 1.8, 0.08, 1.64, 0.84, 1.78, 0.42, PI, PI, 1.44, 1, false],
  ['frog', 1.43, 0.09, 1.14, 1.02, 1.41, 0.34, PI, PI, 1.24, 1.02, false],
  ['corgi', 1.49, 0.2, 1.24, 0.88, 1.47, 0.42, 1.01 * PI, 0.98 * PI, 1.18, 0.96, false],
  ['spider', -0.08, 0.05, -0.18, 0.64, 0.08, -0.32, null, null, 0.08, 0.68, true],
  ['capybara', 1.61, 0.1, 1.44, 0.86, 1.59, 0.42, 1.01 * PI, 0.98 * PI, 1.44, 1.04, false],
  ['hamster', 1.31, 0.13, 1.08, 0.9, 1.3, 0.84, 0.94 * PI, 1.12 * PI, 1.18, 0.94, false],
  ['chinchilla', 1.62, 0.14, 1.24, 0.88, 1.45, 0.86, 1.1 * PI, 0.8 * PI, 1.18, 1.04, false],
  ['sheep', 1.16, 0.1, 0.84, 0.84, 1.14, 0.48, 1.08 * PI, 0.84 * PI, 0.88, 1.12, false],
];
const WING_ROOT_EXTRA = Object.freeze({
  chinchilla: { wingRootXMul: 0.58, wingRootXPad: 0.015, wingRootZMul: 0.85, wingRootZPad: 0.025 },
  sheep: { wingRootXMul: 0.7, wingRootXPad: 0.045, wingRootZMul: 0.82, wingRootZPad: 0.025 },
});
const UNIVERSAL_BODY_PROFILES = Object.freeze(Object.fromEntries(PROFILE_ROWS.map(
  ([species, neckY, frontDip, chestY, chestScale, capeTopY, capeBotY, capeStartAngle, capeArcAngle, wingY, wingScale, darkBody]) => [
    species, Object.freeze({
      species, neckY, frontDip, chestY, chestScale, capeTopY, capeBotY, capeStartAngle, capeArcAngle, wingY, wingScale, darkBody,
      ...(own(WING_ROOT_EXTRA, species) || {}),
    })],
)));

function getBodyProfile(species) {
  return own(UNIVERSAL_BODY_PROFILES, species) || UNIVERSAL_BODY_PROFILES.cat;
}

const _s = {};

// A point on the body at height y and angle a: cos a along x, sin a toward the front.
function pointOnBody(species, y, angle, padX = 0.08, padZFront = 0.08, padZBack = 0.08, out = null) {
  const c = sampleSpeciesTorsoContour(species, y, _s);
  const ca = Math.cos(angle);
  const sa = Math.sin(angle);
  const x = ca * (c.rx + padX);
  const z = c.midZ + sa * (c.rz + (sa >= 0 ? padZFront : padZBack));
  return writePoint(out, x, y, z);
}

function writePoint(out, x, y, z) {
  if (Array.isArray(out) || ArrayBuffer.isView(out)) {
    out[0] = x; out[1] = y; out[2] = z;
    return out;
  }
  if (out && typeof out.set === 'function') return out.set(x, y, z);
  if (out) { out.x = x; out.y = y; out.z = z; return out; }
  const T = globalThis.THREE;
  return T ? new T.Vector3(x, y, z) : { x, y, z };
}

// The contour point at the angle, pushed outward along the ellipse normal by `offset`.
function evalSpeciesTorsoSurface(species, y, angle, offset = 0, out = null, scratch = null) {
  const c = sampleSpeciesTorsoContour(species, y, scratch || _s);
  const ca = Math.cos(angle);
  const sa = Math.sin(angle);
  let nx = ca / c.rx;
  let nz = sa / c.rz;
  const len = Math.hypot(nx, nz) || 1;
  nx /= len;
  nz /= len;
  return writePoint(out, ca * c.rx + nx * offset, y, c.midZ + sa * c.rz + nz * offset);
}

// A closed smooth curve around the body at height y (collars, straps, ruffs).
function makeContourRingCurve(species, y, {
  padX = 0.075, padZFront = 0.075, padZBack = 0.085, frontDip = 0.08, frontDipPow = 1, backLift = 0, segs = 32,
} = {}) {
  const T = globalThis.THREE;
  const pts = [];
  for (let k = 0; k < segs; k += 1) {
    const a = (2 * PI * k) / segs;
    const sa = Math.sin(a);
    const yy = y - (sa > 0 ? frontDip * sa ** frontDipPow : 0) + backLift * Math.max(0, -sa);
    pts.push(pointOnBody(species, yy, a, padX, padZFront, padZBack, new T.Vector3()));
  }
  return new T.CatmullRomCurve3(pts, true, 'centripetal');
}

const SHELL_DEFAULTS = Object.freeze({
  yTop: 1.56, yBot: 0.9, startAngle: 0.72 * PI, arcAngle: 1.56 * PI, padXTop: 0.11, padXBot: 0.22, padZFrontTop: 0.09,
  padZFrontBot: 0.14, padZBackTop: 0.13, padZBackBot: 0.28, backFlare: 0.1, frontDipTop: 0.06, frontDipBot: 0,
  frontDipPow: 1, hemWaveAmp: 0.026, hemWaveFreq: 6, uSegs: 36, vSegs: 16, spiderEquatorialFloor: false,
});

// Writes the shell grid for user scale c (1 = as authored).
function fillShellPositions(pos, species, o, c, scaleArc) {
  const scaled = c !== 1;
  const yBot = scaled ? Math.max(0.06, o.yTop + (o.yBot - o.yTop) * c) : o.yBot;
  const arc = scaleArc ? o.arcAngle * (0.72 + 0.28 * c) : o.arcAngle;
  const start = scaleArc ? o.startAngle + (o.arcAngle - arc) / 2 : o.startAngle;
  const bw = scaled ? 0.45 + 0.55 * c : 1;
  const padXBot = lerp(o.padXTop, o.padXBot, bw);
  const padZFrontBot = lerp(o.padZFrontTop, o.padZFrontBot, bw);
  const padZBackBot = lerp(o.padZBackTop, o.padZBackBot, bw);
  const flare = o.backFlare * bw;
  const dipBot = o.frontDipBot * c;
  const wave = o.hemWaveAmp * (scaled ? 0.65 + 0.35 * c : 1);
  const spiderFloor = o.spiderEquatorialFloor && species === 'spider';
  let i = 0;
  for (let iv = 0; iv <= o.vSegs; iv += 1) {
    const v = iv / o.vSegs;
    const s = smooth(0, 1, v);
    for (let iu = 0; iu <= o.uSegs; iu += 1) {
      const u = iu / o.uSegs;
      const a = start + u * arc;
      const sa = Math.sin(a);
      const ca = Math.cos(a);
      const f = sa > 0 ? sa ** o.frontDipPow : 0;
      const height = lerp(o.yTop - f * o.frontDipTop, yBot - f * dipBot, v);
      const sec = sampleSpeciesTorsoContour(species, height, _s);
      let rx = sec.rx;
      let rz = sec.rz;
      if (spiderFloor) {
        rx = Math.max(rx, SPIDER_EQUATOR_RX * (0.96 + 0.06 * v));
        rz = Math.max(rz, SPIDER_EQUATOR_RZ * (0.96 + 0.06 * v));
      }
      const w = wave * v * Math.sin(u * PI * o.hemWaveFreq);
      const side = lerp(o.padXTop, padXBot, s) + w;
      const front = lerp(o.padZFrontTop, padZFrontBot, s);
      const back = lerp(o.padZBackTop, padZBackBot, s) + flare * s + w;
      pos[i] = ca * (rx + side);
      pos[i + 1] = height - 0.03 * v * Math.max(0, -sa) + 0.45 * wave * v * Math.cos(u * PI * o.hemWaveFreq);
      pos[i + 2] = sec.midZ + sa * (rz + (sa >= 0 ? front : back));
      i += 3;
    }
  }
}

function gridIndex(uSegs, vSegs) {
  const index = [];
  const row = uSegs + 1;
  for (let iv = 0; iv < vSegs; iv += 1) {
    for (let iu = 0; iu < uSegs; iu += 1) {
      const a = iv * row + iu;
      const b = a + 1;
      const c = a + row;
      const d = c + 1;
      index.push(a, c, b, b, c, d);
    }
  }
  return index;
}

// An indexed surface wrapping part of the torso (bibs, aprons, knitted fronts, capelets).
function buildConformingShellGeo(species, options = {}) {
  const T = globalThis.THREE;
  const o = { ...SHELL_DEFAULTS, ...options };
  const count = (o.uSegs + 1) * (o.vSegs + 1);
  const pos = new Float32Array(count * 3);
  const uv = new Float32Array(count * 2);
  let j = 0;
  for (let iv = 0; iv <= o.vSegs; iv += 1) {
    for (let iu = 0; iu <= o.uSegs; iu += 1) {
      uv[j] = iu / o.uSegs;
      uv[j + 1] = 1 - iv / o.vSegs;
      j += 2;
    }
  }
  fillShellPositions(pos, species, o, 1, false);
  const geo = new T.BufferGeometry();
  geo.setAttribute('position', new T.BufferAttribute(pos, 3));
  geo.setAttribute('uv', new T.BufferAttribute(uv, 2));
  geo.setIndex(gridIndex(o.uSegs, o.vSegs));
  geo.computeVertexNormals();
  geo.userData.shellOptions = o;
  geo.userData.shellSpecies = species;
  return geo;
}

// Rewrites a conforming shell in place for a user scale (the grid keeps its size).
function updateScalableShellGeo(geometry, species, options, scale, { scaleArc = false } = {}) {
  const o = { ...SHELL_DEFAULTS, ...(geometry.userData.shellOptions || {}), ...(options || {}) };
  const c = clamp(Number.isFinite(scale) ? scale : 1, 0.7, 1.3);
  const attr = geometry.attributes.position;
  fillShellPositions(attr.array, species, o, c, scaleArc);
  attr.needsUpdate = true;
  geometry.computeVertexNormals();
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  return geometry;
}

// Puts a point back on its rest direction at elliptical ratio `ratio` (straight to the front without one).
function restoreRadialDirection(point, restX, restZ, rx, rz, midZ, ratio) {
  const dx = fin(restX) / rx;
  const dz = (fin(restZ) - midZ) / rz;
  const len = Math.hypot(dx, dz);
  if (!(len > 1e-6)) {
    point.x = 0;
    point.z = midZ + rz * ratio;
    return point;
  }
  point.x = (dx / len) * ratio * rx;
  point.z = midZ + (dz / len) * ratio * rz;
  return point;
}

// Keeps a cloth point outside the torso ellipse, with a soft limit on how far it may fly from rest.
function applyRadialTether(point, rx, rz, midZ, minRatio = 1, restX = 0, restZ = 0, restRatio = 1, slack = 0) {
  const ex = Math.max(1e-4, fin(rx, 1e-4));
  const ez = Math.max(1e-4, fin(rz, 1e-4));
  const m = Number.isFinite(minRatio) ? minRatio : 1;
  const dx = point.x / ex;
  const dz = (point.z - midZ) / ez;
  const r = Math.hypot(dx, dz);
  if (!Number.isFinite(r) || r < 1e-5) return restoreRadialDirection(point, restX, restZ, ex, ez, midZ, m);
  let target = r;
  if (r < m) {
    target = m;
  } else if (slack > 0) {
    const h = fin(restRatio, 1) + 0.75 * slack;
    if (r > h) {
      const d = r - h;
      target = Math.max(m, h + d / (1 + (4 * d) / slack));
    }
  }
  if (target !== r) {
    const k = target / r;
    point.x = dx * k * ex;
    point.z = midZ + dz * k * ez;
  }
  return point;
}

const scarfRootAllowance = (v, bowPose = 0) => (v >= 0.5 || bowPose > 0.001 ? Infinity : 0.016 + 0.32 * smooth(0.35, 0.5, v));
const capeHemSlack = (v) => 0.025 + 0.15 * smooth(0.35, 1, v);
const shoulderRelease = (v) => smooth(0.22, 0.68, v);
const clothShearX = (shearX, bodyRoll) => clamp(fin(shearX) - 0.72 * Math.sin(clamp(fin(bodyRoll), -0.68, 0.68)), -0.28, 0.28);

// A function of the user scale that grows a hanging node and moves it down and out as it grows.
function makeAttachmentScaler(node, { baseScale, dropY = 0, pushZ = 0, pushX = 0 } = {}) {
  const bx = node.position.x;
  const by = node.position.y;
  const bz = node.position.z;
  const base = Number.isFinite(baseScale) ? baseScale : node.scale.x;
  node.userData._scaledBasePosX = bx;
  node.userData._scaledBasePosZ = bz;
  return function scaleAttachment(scale) {
    const s = clamp(typeof scale === 'number' && Number.isFinite(scale) ? scale : 1, 0.7, 1.3);
    node.scale.setScalar(base * s);
    node.position.set(bx + pushX * (s - 1), by - dropY * (s - 1), bz + pushZ * (s - 1));
    node.userData._scaledBasePosX = node.position.x;
    node.userData._scaledBasePosZ = node.position.z;
    if (node.matrixAutoUpdate === false) applyRigidOrthonormalCompensation(node);
    return s;
  };
}

// A teardrop of revolution hanging from y 0 down to -height (drops, bells, beads, tassels).
function buildTeardropLatheGeo(radius = 0.05, height = 0.12, {
  steps = 16, radialSegs = 20, bulbPow = 0.68, invertPow = true, neckTaper = 0, inflate = 0, recomputeNormals = false,
} = {}) {
  const T = globalThis.THREE;
  const pts = [];
  for (let i = 0; i <= steps; i += 1) {
    const r = i / steps;
    const d = invertPow ? 1 - r : r;
    let y = -height * (1 - r);
    if (i === 0) y -= 0.8 * inflate;
    if (i === steps) y += 0.5 * inflate;
    pts.push(new T.Vector2(Math.max(0.001, radius * Math.sin(d ** bulbPow * PI) * (1 - neckTaper * r) + inflate), y));
  }
  const geo = new T.LatheGeometry(pts, radialSegs);
  if (recomputeNormals) geo.computeVertexNormals();
  return geo;
}

export {
  TORSO_CURVES, UNIVERSAL_BODY_PROFILES, CLOTH_TOP, SPIDER_EQUATOR_RX, SPIDER_EQUATOR_RZ, SHELL_DEFAULTS,
  sampleSpeciesTorsoContour, readCurve, getBodyProfile, clothTopFor, clothBottomFor, pointOnBody, evalSpeciesTorsoSurface,
  makeContourRingCurve, buildConformingShellGeo, updateScalableShellGeo, applyRadialTether, restoreRadialDirection,
  scarfRootAllowance, capeHemSlack, shoulderRelease, clothShearX, makeAttachmentScaler, buildTeardropLatheGeo,
  clamp, smooth, lerp, fin, own, gridIndex, writePoint,
};
