// Soft tube meshes re-shaped along curves every frame, a spline helper, ellipsoid face patches and the
// cat's anatomical rules (foreleg profile, ear placement on the skull, body height offsets, cushion floor).

const CAT_FORELEG_BASE_RADIUS = 0.155;
const CAT_FORELEG_CLASSIC_PROFILE = Object.freeze({ upper: 1.6, lower: 0.8, endT: 0.8 });
const CAT_FORELEG_BALANCED_PROFILE = Object.freeze({ upper: 1.3, lower: 0.96, endT: 0.82 });
const CAT_FORELEG_THICKNESS_MIN = 0.85;
const CAT_FORELEG_THICKNESS_MAX = 1.15;
const CAT_HEAD_ELLIPSOID_R = Object.freeze([0.88, 0.68, 0.72]);
const CAT_EAR_HALF_WIDTH = 0.32;
const CAT_EAR_HEIGHT = 0.675;

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => clamp(v, 0, 1);
const smoothstep = (a, b, x) => {
  const u = clamp01((x - a) / (b - a));
  return u * u * (3 - 2 * u);
};
const mix = (a, b, t) => a + (b - a) * t;
const fin = (v, f) => (Number.isFinite(v) ? v : f);

function makeSausage(THREE, material, renderOrder = 0, {
  seg = 44, sides = 14, cap = 5, closedSeam = false, withNormals = false, withUvs = true, parallelTransport = false, crossFrame = false,
} = {}) {
  const cols = closedSeam ? sides + 1 : sides;
  const rings = seg + 1 + cap;
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(rings * cols * 3), 3));
  if (withNormals || parallelTransport) geometry.setAttribute('normal', new THREE.BufferAttribute(new Float32Array(rings * cols * 3), 3));
  if (withUvs) {
    const uv = new Float32Array(rings * cols * 2);
    for (let r = 0; r < rings; r += 1) {
      for (let k = 0; k < cols; k += 1) {
        uv[(r * cols + k) * 2] = k / sides;
        uv[(r * cols + k) * 2 + 1] = r / (rings - 1);
      }
    }
    geometry.setAttribute('uv', new THREE.BufferAttribute(uv, 2));
  }
  const index = [];
  for (let r = 0; r < rings - 1; r += 1) {
    for (let k = 0; k < cols; k += 1) {
      const k1 = closedSeam ? k + 1 : (k + 1) % cols;
      if (closedSeam && k === cols - 1) continue;
      const a = r * cols + k;
      const b = r * cols + k1;
      const c = (r + 1) * cols + k;
      const d = (r + 1) * cols + k1;
      // Wound so that front faces look outward.
      index.push(a, b, c, b, d, c);
    }
  }
  geometry.setIndex(index);
  geometry.boundingBox = new THREE.Box3();
  geometry.boundingSphere = new THREE.Sphere();
  const mesh = new THREE.Mesh(geometry, material);
  mesh.frustumCulled = false;
  mesh.renderOrder = renderOrder;
  mesh._sausageCfg = { seg, sides, cap, cols, rings, closedSeam, withNormals: withNormals || parallelTransport, parallelTransport, crossFrame };
  mesh._sausageDirtyCache = null;
  return mesh;
}

function createSausageScratch(THREE) {
  return { p: new THREE.Vector3(), t: new THREE.Vector3(), n: new THREE.Vector3(), b: new THREE.Vector3(), prevT: new THREE.Vector3(), q: new THREE.Quaternion(), tmp: new THREE.Vector3(), end: new THREE.Vector3(), up: new THREE.Vector3(0, 1, 0) };
}

const CURVE_KEYS = ['v0', 'v1', 'v2', 'v3'];

// Compares one input with the cached one and stores it; counts a change beyond 0.0001.
function note(state, value) {
  const i = state.n;
  state.n += 1;
  if (i >= state.values.length) {
    state.changed = true;
    return;
  }
  if (Math.abs(value - state.values[i]) > 0.0001) state.changed = true;
  state.values[i] = value;
}

function notePoint(state, p) {
  note(state, p.x);
  note(state, p.y);
  note(state, p.z);
}

// Whether the tube's inputs (curve points, five radius samples, up vector, flattening) changed since the last
// call; the cache is a typed array kept on the mesh, regrown only when the number of inputs changes.
function inputsChanged(mesh, curve, radiusFn, up, flatN) {
  let count = 9;
  for (const k of CURVE_KEYS) if (curve[k]) count += 3;
  if (curve.points) count += curve.points.length * 3;
  let state = mesh._sausageDirtyCache;
  const fresh = !state || state.values.length !== count;
  if (fresh) state = mesh._sausageDirtyCache = { values: new Float64Array(count), n: 0, changed: false };
  state.n = 0;
  state.changed = fresh;
  for (const k of CURVE_KEYS) if (curve[k]) notePoint(state, curve[k]);
  if (curve.points) for (let i = 0; i < curve.points.length; i += 1) notePoint(state, curve.points[i]);
  const seg = mesh._sausageCfg.seg;
  for (let i = 0; i <= 4; i += 1) note(state, typeof radiusFn === 'function' ? radiusFn(i / 4) : radiusFn[Math.round((i * seg) / 4)]);
  if (up) notePoint(state, up);
  else {
    note(state, 0);
    note(state, 1);
    note(state, 0);
  }
  note(state, flatN);
  return state.changed;
}

function pickAxis(t, out) {
  if (Math.abs(t.x) < 0.9) return out.set(1, 0, 0);
  return out.set(0, 1, 0);
}

// Writes one ring of a tube (positions, normals) and widens the ring context's bounds.
function writeRing(ctx, ring, cx, cy, cz, r, tiltAlong) {
  const { pos, nrm, n, b, t, cols, sides, flatN } = ctx;
  for (let k = 0; k < cols; k += 1) {
    const a = (2 * Math.PI * (k % sides)) / sides;
    const ca = Math.cos(a);
    const sa = Math.sin(a);
    const i = (ring * cols + k) * 3;
    const x = cx + n.x * ca * r * flatN + b.x * sa * r;
    const y = cy + n.y * ca * r * flatN + b.y * sa * r;
    const z = cz + n.z * ca * r * flatN + b.z * sa * r;
    pos[i] = x;
    pos[i + 1] = y;
    pos[i + 2] = z;
    if (nrm) {
      let nx = n.x * ca + b.x * sa;
      let ny = n.y * ca + b.y * sa;
      let nz = n.z * ca + b.z * sa;
      if (tiltAlong) {
        const c = Math.cos(tiltAlong);
        const s = Math.sin(tiltAlong);
        nx = nx * c + t.x * s;
        ny = ny * c + t.y * s;
        nz = nz * c + t.z * s;
      }
      nrm[i] = nx;
      nrm[i + 1] = ny;
      nrm[i + 2] = nz;
    }
    if (x < ctx.minX) ctx.minX = x;
    if (y < ctx.minY) ctx.minY = y;
    if (z < ctx.minZ) ctx.minZ = z;
    if (x > ctx.maxX) ctx.maxX = x;
    if (y > ctx.maxY) ctx.maxY = y;
    if (z > ctx.maxZ) ctx.maxZ = z;
  }
}

// Reshapes a tube along `curve` with radius `radiusFn(t)`, or the radii of its rings at t = i / seg (an
// array the caller fills: a function called from here returns its number boxed); answers whether it rebuilt.
function shapeSausage(mesh, curve, radiusFn, up, scratch, { flatN = 1, force = false } = {}) {
  const cfg = mesh._sausageCfg;
  if (!force && !inputsChanged(mesh, curve, radiusFn, up, flatN)) return false;
  if (force) inputsChanged(mesh, curve, radiusFn, up, flatN);
  const pos = mesh.geometry.attributes.position.array;
  const nrm = mesh.geometry.attributes.normal ? mesh.geometry.attributes.normal.array : null;
  const { p, t, n, b, prevT, q, tmp, end } = scratch;
  const { seg, sides, cap, cols } = cfg;
  let endR = 0;
  const ring = scratch.ring || (scratch.ring = {});
  ring.pos = pos;
  ring.nrm = nrm;
  ring.n = n;
  ring.b = b;
  ring.t = t;
  ring.cols = cols;
  ring.sides = sides;
  ring.flatN = flatN;
  ring.minX = Infinity;
  ring.minY = Infinity;
  ring.minZ = Infinity;
  ring.maxX = -Infinity;
  ring.maxY = -Infinity;
  ring.maxZ = -Infinity;
  const refUp = up || scratch.up;
  for (let i = 0; i <= seg; i += 1) {
    const u = i / seg;
    curve.getPoint(u, p);
    curve.getTangent(u, t);
    if (t.lengthSq() < 1e-12) t.set(0, 1, 0);
    t.normalize();
    if (cfg.parallelTransport && i > 0) {
      q.setFromUnitVectors(prevT, t);
      n.applyQuaternion(q);
      n.addScaledVector(t, -n.dot(t));
      if (n.lengthSq() < 1e-10) {
        pickAxis(t, n);
        n.addScaledVector(t, -n.dot(t));
      }
      n.normalize();
    } else if (cfg.parallelTransport) {
      n.copy(Math.abs(refUp.dot(t)) >= 0.92 ? pickAxis(t, n) : n.copy(refUp));
      n.addScaledVector(t, -n.dot(t)).normalize();
    } else if (cfg.crossFrame) {
      n.crossVectors(t, Math.abs(refUp.dot(t)) >= 0.92 ? pickAxis(t, tmp) : refUp);
      if (n.lengthSq() < 1e-10) n.set(1, 0, 0);
      n.normalize();
    } else {
      n.copy(Math.abs(refUp.dot(t)) >= 0.92 ? pickAxis(t, n) : refUp);
      n.addScaledVector(t, -n.dot(t));
      if (n.lengthSq() < 1e-10) {
        pickAxis(t, n);
        n.addScaledVector(t, -n.dot(t));
      }
      n.normalize();
    }
    b.crossVectors(t, n).normalize();
    prevT.copy(t);
    const r = typeof radiusFn === 'function' ? radiusFn(u) : radiusFn[i];
    endR = r;
    writeRing(ring, i, p.x, p.y, p.z, r, 0);
  }
  end.copy(p);
  for (let j = 1; j <= cap; j += 1) {
    const a = (j / cap) * (Math.PI / 2);
    const along = Math.sin(a) * endR;
    writeRing(ring, seg + j, end.x + t.x * along, end.y + t.y * along, end.z + t.z * along, Math.max(1e-5, Math.cos(a) * endR), a);
  }
  const g = mesh.geometry;
  g.boundingBox.min.set(ring.minX, ring.minY, ring.minZ);
  g.boundingBox.max.set(ring.maxX, ring.maxY, ring.maxZ);
  ring.pos = null;
  ring.nrm = null;
  g.boundingBox.getBoundingSphere(g.boundingSphere);
  g.attributes.position.needsUpdate = true;
  if (g.attributes.normal) g.attributes.normal.needsUpdate = true;
  return true;
}

// A function of t through [[t, value], ...]: Catmull-Rom sampled with THREE, else piecewise (smoothstep) linear.
function makeSpline(THREE, points, { samples = 120, smoothstep: smooth = false } = {}) {
  const pts = points.slice().sort((a, b) => a[0] - b[0]);
  const t0 = pts[0][0];
  const t1 = pts[pts.length - 1][0];
  if (THREE && !smooth) {
    const curve = new THREE.CatmullRomCurve3(pts.map(([t, v]) => new THREE.Vector3(t, v, 0)), false, 'catmullrom', 0.5);
    const xs = new Float64Array(samples + 1);
    const ys = new Float64Array(samples + 1);
    const v = new THREE.Vector3();
    for (let i = 0; i <= samples; i += 1) {
      curve.getPoint(i / samples, v);
      xs[i] = v.x;
      ys[i] = v.y;
    }
    return (t) => {
      if (t <= t0) return pts[0][1];
      if (t >= t1) return pts[pts.length - 1][1];
      let lo = 0;
      let hi = samples;
      while (hi - lo > 1) {
        const mid = (lo + hi) >> 1;
        if (xs[mid] <= t) lo = mid;
        else hi = mid;
      }
      const span = xs[hi] - xs[lo] || 1;
      return ys[lo] + ((ys[hi] - ys[lo]) * (t - xs[lo])) / span;
    };
  }
  return (t) => {
    if (t <= t0) return pts[0][1];
    if (t >= t1) return pts[pts.length - 1][1];
    for (let i = 1; i < pts.length; i += 1) {
      if (t <= pts[i][0]) {
        let u = (t - pts[i - 1][0]) / (pts[i][0] - pts[i - 1][0] || 1);
        if (smooth) u = u * u * (3 - 2 * u);
        return pts[i - 1][1] + (pts[i][1] - pts[i - 1][1]) * u;
      }
    }
    return pts[pts.length - 1][1];
  };
}

const PATCH_RINGS = 6;
const PATCH_SEGMENTS = 32;

// A disc of 6 rings of 32 points (plus the centre) for an ellipsoid face patch.
function makeFacePatchGeometry(THREE) {
  const count = 1 + PATCH_RINGS * PATCH_SEGMENTS;
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.BufferAttribute(new Float32Array(count * 3), 3));
  const index = [];
  for (let s = 0; s < PATCH_SEGMENTS; s += 1) index.push(0, 1 + s, 1 + ((s + 1) % PATCH_SEGMENTS));
  for (let r = 1; r < PATCH_RINGS; r += 1) {
    for (let s = 0; s < PATCH_SEGMENTS; s += 1) {
      const a = 1 + (r - 1) * PATCH_SEGMENTS + s;
      const b = 1 + (r - 1) * PATCH_SEGMENTS + ((s + 1) % PATCH_SEGMENTS);
      const c = 1 + r * PATCH_SEGMENTS + s;
      const d = 1 + r * PATCH_SEGMENTS + ((s + 1) % PATCH_SEGMENTS);
      index.push(a, c, b, b, c, d);
    }
  }
  g.setIndex(index);
  g.boundingSphere = null;
  return g;
}

function ellipsoidPoint(a, b, c, x, y, lift, out, o) {
  const zz = c * Math.sqrt(Math.max(0.03, 1 - (x / a) ** 2 - (y / b) ** 2));
  let nx = x / (a * a);
  let ny = y / (b * b);
  let nz = zz / (c * c);
  const l = Math.hypot(nx, ny, nz) || 1;
  nx /= l;
  ny /= l;
  nz /= l;
  out[o] = x + nx * lift;
  out[o + 1] = y + ny * lift;
  out[o + 2] = zz + nz * lift;
}

function fillEllipsoidFacePatch(mesh, radii, x, y, rx, ry, roll, lift, { clampX = 0.82, clampY = 0.6, shouldSkip } = {}) {
  const cx = clamp(x, -clampX, clampX);
  const cy = clamp(y, -clampY, clampY);
  if (shouldSkip && shouldSkip(mesh, cx, cy, rx, ry, roll, lift)) return false;
  const [a, b, c] = radii;
  const pos = mesh.geometry.attributes.position.array;
  ellipsoidPoint(a, b, c, cx, cy, lift, pos, 0);
  const cr = Math.cos(roll);
  const sr = Math.sin(roll);
  let i = 3;
  for (let r = 1; r <= PATCH_RINGS; r += 1) {
    const f = r / PATCH_RINGS;
    for (let s = 0; s < PATCH_SEGMENTS; s += 1) {
      const ang = (2 * Math.PI * s) / PATCH_SEGMENTS;
      const lx = Math.cos(ang) * rx * f;
      const ly = Math.sin(ang) * ry * f;
      const px = cx + lx * cr - ly * sr;
      const py = cy + lx * sr + ly * cr;
      ellipsoidPoint(a, b, c, px, py, lift, pos, i);
      i += 3;
    }
  }
  mesh.geometry.attributes.position.needsUpdate = true;
  mesh.geometry.boundingSphere = null;
  return true;
}

function computeCatForelegRadius(t, { forelegBalance = 0, forelegThickness = 1 } = {}) {
  const bal = clamp01(fin(forelegBalance, 0));
  const thick = clamp(fin(forelegThickness, 1), CAT_FORELEG_THICKNESS_MIN, CAT_FORELEG_THICKNESS_MAX);
  const A = CAT_FORELEG_CLASSIC_PROFILE;
  const B = CAT_FORELEG_BALANCED_PROFILE;
  const upper = mix(A.upper, B.upper, bal);
  const lower = mix(A.lower, B.lower, bal);
  const endT = mix(A.endT, B.endT, bal);
  return CAT_FORELEG_BASE_RADIUS * thick * (upper + (lower - upper) * smoothstep(0, endT, t));
}

function computeCatForelegRimRadius(t, rimExtra, opts = {}) {
  const fade = opts.cardRimFade ? smoothstep(0.32, 0.58, t) : 1;
  return computeCatForelegRadius(t, opts) + rimExtra * smoothstep(0.14, 0.34, t) * fade;
}

function computeCatSeatedClearZ(a, b, lift = 0, blend = 0) {
  return a + 0.58 * (b - a) + 0.055 + 0.095 * lift * clamp01(blend);
}

function cushionFloorY(y, { threshold = 0.22, range = 0.38, maxDrop = 0.17, quad = 0.35 } = {}) {
  if (y >= threshold) return y;
  const u = clamp01((threshold - y) / range);
  return threshold - maxDrop * (u - quad * u * u);
}

function computeCatBodyHeightOffsets(bodyHeight = 0.98, blend = 0) {
  const h = clamp(fin(bodyHeight, 0.98), 0.78, 1.18);
  const s = 1 - clamp01(blend);
  return { headY: (h - 0.98) * 2.15 * s, shoulderY: (h - 0.98) * 1.12 * s };
}

const EAR_QUICK_PRESETS = Object.freeze({
  folded: { x: 0.48, y: 0.42, z: 0.08, sx: 0.76, sy: 0.58, sz: 0.84, rotZ: 1.15, rotX: 0.66, tilt: 0.5, inner: false, tufts: false },
  british: { x: 0.44, y: 0.28, z: -0.04, sx: 1.02, sy: 1, sz: 1.02, rotZ: 0.24, rotX: 0, tilt: 1, inner: true, tufts: true },
  maine: { x: 0.41, y: 0.3, z: -0.04, sx: 1.1, sy: 1.24, sz: 1.04, rotZ: 0.16, rotX: 0, tilt: 1, inner: true, tufts: true },
  round: { x: 0.5, y: 0.29, z: -0.02, sx: 0.86, sy: 0.72, sz: 0.88, rotZ: 0.34, rotX: 0, tilt: 1, inner: true, tufts: true },
  sleek: { x: 0.44, y: 0.28, z: -0.04, sx: 1.06, sy: 1.06, sz: 1.06, rotZ: 0.23, rotX: 0, tilt: 1, inner: false, tufts: true },
});

const EAR_SOLVER_PRESETS = Object.freeze({
  british: { angle: 0.72, z: -0.04, sx: 1.02, sy: 1, sz: 1.02, rollBias: -0.09, pitch: 0, inner: true, tufts: true },
  sleek: { angle: 0.72, z: -0.04, sx: 1.06, sy: 1.06, sz: 1.06, rollBias: -0.1, pitch: 0, inner: false, tufts: true },
  maine: { angle: 0.65, z: -0.04, sx: 1.08, sy: 1.22, sz: 1.04, rollBias: -0.12, pitch: 0, inner: true, tufts: true },
  round: { angle: 0.78, z: -0.02, sx: 0.92, sy: 0.88, sz: 0.9, rollBias: 0, pitch: 0, inner: true, tufts: true },
  oriental: { angle: 0.82, z: -0.03, sx: 1.16, sy: 1.24, sz: 1.04, rollBias: 0.06, pitch: 0, inner: true, tufts: true },
  curled: { angle: 0.68, z: -0.03, sx: 1, sy: 1.08, sz: 1.04, rollBias: -0.08, pitch: -0.04, inner: true, tufts: true },
  folded: { angle: 0.62, z: 0.08, sx: 0.76, sy: 0.58, sz: 0.84, rollBias: 0.84, pitch: 0.66, inner: false, tufts: false },
});

const ellNorm = (x, y, z, r = CAT_HEAD_ELLIPSOID_R) => Math.sqrt((x / r[0]) ** 2 + (y / r[1]) ** 2 + (z / r[2]) ** 2);

function measureCatEarSkullFit(p, radii = CAT_HEAD_ELLIPSOID_R) {
  const w = CAT_EAR_HALF_WIDTH * p.sx * 0.94;
  const h = CAT_EAR_HEIGHT * p.sy;
  const c = Math.cos(p.rotZ);
  const s = Math.sin(p.rotZ);
  return {
    root: ellNorm(p.x, p.y, p.z, radii),
    outer: ellNorm(p.x + w * c, p.y - w * s, p.z, radii),
    inner: ellNorm(p.x - w * c, p.y + w * s, p.z, radii),
    tip: ellNorm(p.x + h * s, p.y + h * c, p.z, radii),
  };
}

// The ear's place on the skull, from the style and the shape inputs; answers {x, y, z, sx, sy, sz, rotZ, rotX, inner, tufts, rounds}.
function solveCatEarPlacement({ earStyle = 'sleek', earScale = 1, earWidth = 1, earHeight = 0, earSpread = 1, earTilt = 0, earScaleCompY = 1, headRoundness = 0, faceWedge = 0 } = {}) {
  const style = EAR_SOLVER_PRESETS[earStyle] ? earStyle : 'sleek';
  const scale = clamp(fin(earScale, 1), 0.72, 1.42);
  const width = clamp(fin(earWidth, 1), 0.78, 1.34);
  const height = clamp(fin(earHeight, 0), -0.22, 0.22);
  const spread = clamp(fin(earSpread, 1), 0.82, 1.18);
  const tilt = clamp(fin(earTilt, 0), -0.25, 0.42);
  const compY = clamp(fin(earScaleCompY, 1), 0.65, 1.25);
  const round = clamp01(fin(headRoundness, 0));
  const wedge = clamp01(fin(faceWedge, 0));
  const folded = style === 'folded';
  const quick = EAR_QUICK_PRESETS[style];
  if (quick && width === 1 && height === 0 && scale <= 1.25 && spread <= 1.06 && Math.abs(tilt) <= 0.25 && !(style === 'round' && round > 0.6)) {
    const p = {
      x: quick.x * spread, y: quick.y, z: quick.z, sx: quick.sx * scale, sy: quick.sy * scale * compY, sz: quick.sz * scale,
      rotZ: quick.rotZ + tilt * quick.tilt, rotX: quick.rotX, inner: quick.inner, tufts: quick.tufts, rounds: 0,
    };
    const fit = measureCatEarSkullFit(p);
    if (fit.outer <= 0.94 && fit.inner <= 0.92 && (folded || fit.tip >= 1.2)) return p;
  }
  const pre = EAR_SOLVER_PRESETS[style];
  const angle = clamp(pre.angle + 0.44 * (spread - 1) - 1.4 * height, 0.38, 1.16);
  const [a, b, c] = CAT_HEAD_ELLIPSOID_R;
  // Root on the ellipsoid's section at the style's depth, `angle` measured from the top toward the side.
  const zf = Math.sqrt(Math.max(0.05, 1 - (pre.z / c) ** 2));
  let x = Math.sin(angle) * a * zf;
  let y = Math.cos(angle) * b * zf;
  const halfW = CAT_EAR_HALF_WIDTH * pre.sx * scale * width;
  const sink = folded ? clamp(0.16 + 0.48 * halfW + 0.08 * Math.abs(tilt), 0.14, 0.46)
    : clamp(0.16 + 0.48 * halfW + 0.08 * Math.abs(tilt) + 0.03 * wedge - 0.028 * round, 0.14, 0.46);
  let nx = x / (a * a);
  let ny = y / (b * b);
  const nl = Math.hypot(nx, ny) || 1;
  nx /= nl;
  ny /= nl;
  x -= nx * sink * 0.5;
  y -= ny * sink * 0.5;
  const p = {
    x, y, z: pre.z, sx: pre.sx * scale * width, sy: pre.sy * scale * compY, sz: pre.sz * scale,
    rotZ: folded ? 1.15 + 0.5 * tilt : clamp(0.46 * angle + pre.rollBias + 0.58 * tilt, 0.08, 0.72),
    rotX: pre.pitch, inner: pre.inner, tufts: pre.tufts, rounds: 0,
  };
  for (let i = 0; i < 14; i += 1) {
    const fit = measureCatEarSkullFit(p);
    if (Math.max(fit.root, fit.outer, fit.inner) <= 0.945) break;
    p.x *= 0.94;
    p.y *= 0.94;
    if (i >= 6 && width > 1.25) p.sx *= 0.96;
    p.rounds = i + 1;
  }
  if (!folded) {
    for (let i = 0; i < 6 && measureCatEarSkullFit(p).tip < 1.22; i += 1) p.sy *= 1.08;
  }
  return p;
}

export {
  CAT_FORELEG_BASE_RADIUS, CAT_FORELEG_CLASSIC_PROFILE, CAT_FORELEG_BALANCED_PROFILE, CAT_FORELEG_THICKNESS_MIN,
  CAT_FORELEG_THICKNESS_MAX, CAT_HEAD_ELLIPSOID_R, CAT_EAR_HALF_WIDTH, CAT_EAR_HEIGHT, EAR_QUICK_PRESETS, EAR_SOLVER_PRESETS,
  makeSausage, createSausageScratch, shapeSausage, makeSpline, makeFacePatchGeometry, fillEllipsoidFacePatch,
  computeCatForelegRadius, computeCatForelegRimRadius, computeCatSeatedClearZ, cushionFloorY, computeCatBodyHeightOffsets,
  solveCatEarPlacement, measureCatEarSkullFit,
};
