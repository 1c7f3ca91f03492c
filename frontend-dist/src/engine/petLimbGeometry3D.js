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
// Small enough to be inlined wherever it is called (a call out of line boxes its numbers).
const hermite01 = (u) => (u < 0 ? 0 : u > 1 ? 1 : u * u * (3 - 2 * u));
const smoothstep = (a, b, x) => hermite01((x - a) / (b - a));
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

// The tube's numbers live in one typed array per scratch (a double passed to or returned from a function
// that is not inlined is boxed): the ring's centre, radius and tilt, the flattening, the bounds, and the
// curve's sample parameter and Catmull-Rom coefficients.
const F_CX = 0;
const F_CY = 1;
const F_CZ = 2;
const F_R = 3;
const F_TILT = 4;
const F_FLAT = 5;
const F_MIN = 6;
const F_MAX = 9;
const F_U = 12;
const F_COEF = 13;
const F_SIZE = F_COEF + 12;

function ensureTubeScratch(scratch) {
  if (!scratch.f) {
    scratch.f = new Float64Array(F_SIZE);
    scratch.pt1 = scratch.p.clone();
    scratch.pt2 = scratch.p.clone();
    scratch.ext = scratch.p.clone();
  }
  return scratch.f;
}

// The point of `curve` at f[F_U] into `out`, as three.js computes it for quadratic Bézier and Catmull-Rom
// curves (same operations, same numbers); other curves through their own getPoint.
function curvePointInto(curve, out, scratch) {
  const f = scratch.f;
  const u = f[F_U];
  if (curve.isQuadraticBezierCurve3) {
    const a = curve.v0;
    const b = curve.v1;
    const c = curve.v2;
    const k = 1 - u;
    out.x = k * k * a.x + 2 * (1 - u) * u * b.x + u * u * c.x;
    out.y = k * k * a.y + 2 * (1 - u) * u * b.y + u * u * c.y;
    out.z = k * k * a.z + 2 * (1 - u) * u * b.z + u * u * c.z;
    return;
  }
  if (!curve.isCatmullRomCurve3) {
    curve.getPoint(u, out);
    return;
  }
  const pts = curve.points;
  const n = pts.length;
  const closed = curve.closed;
  const s = (n - (closed ? 0 : 1)) * u;
  let l = Math.floor(s);
  let w = s - l;
  if (closed) l += l > 0 ? 0 : (Math.floor(Math.abs(l) / n) + 1) * n;
  else if (w === 0 && l === n - 1) {
    l = n - 2;
    w = 1;
  }
  const p1 = pts[l % n];
  const p2 = pts[(l + 1) % n];
  // One vector for the extrapolated ends, as in three.js (with two points both ends are the last one).
  const ext = scratch.ext;
  let p0;
  let p3;
  if (closed || l > 0) p0 = pts[(l - 1) % n];
  else {
    ext.subVectors(pts[0], pts[1]).add(pts[0]);
    p0 = ext;
  }
  if (closed || l + 2 < n) p3 = pts[(l + 2) % n];
  else {
    ext.subVectors(pts[n - 1], pts[n - 2]).add(pts[n - 1]);
    p3 = ext;
  }
  const type = curve.curveType;
  if (type === 'centripetal' || type === 'chordal') {
    const pw = type === 'chordal' ? 0.5 : 0.25;
    let dx = p0.x - p1.x;
    let dy = p0.y - p1.y;
    let dz = p0.z - p1.z;
    let dt0 = Math.pow(dx * dx + dy * dy + dz * dz, pw);
    dx = p1.x - p2.x;
    dy = p1.y - p2.y;
    dz = p1.z - p2.z;
    let dt1 = Math.pow(dx * dx + dy * dy + dz * dz, pw);
    dx = p2.x - p3.x;
    dy = p2.y - p3.y;
    dz = p2.z - p3.z;
    let dt2 = Math.pow(dx * dx + dy * dy + dz * dz, pw);
    if (dt1 < 1e-4) dt1 = 1;
    if (dt0 < 1e-4) dt0 = dt1;
    if (dt2 < 1e-4) dt2 = dt1;
    for (let axis = 0; axis < 3; axis += 1) {
      const x0 = axis === 0 ? p0.x : axis === 1 ? p0.y : p0.z;
      const x1 = axis === 0 ? p1.x : axis === 1 ? p1.y : p1.z;
      const x2 = axis === 0 ? p2.x : axis === 1 ? p2.y : p2.z;
      const x3 = axis === 0 ? p3.x : axis === 1 ? p3.y : p3.z;
      let t1 = (x1 - x0) / dt0 - (x2 - x0) / (dt0 + dt1) + (x2 - x1) / dt1;
      let t2 = (x2 - x1) / dt1 - (x3 - x1) / (dt1 + dt2) + (x3 - x2) / dt2;
      t1 *= dt1;
      t2 *= dt1;
      const o = F_COEF + axis * 4;
      f[o] = x1;
      f[o + 1] = t1;
      f[o + 2] = -3 * x1 + 3 * x2 - 2 * t1 - t2;
      f[o + 3] = 2 * x1 - 2 * x2 + t1 + t2;
    }
  } else if (type === 'catmullrom') {
    const k = curve.tension;
    for (let axis = 0; axis < 3; axis += 1) {
      const x0 = axis === 0 ? p0.x : axis === 1 ? p0.y : p0.z;
      const x1 = axis === 0 ? p1.x : axis === 1 ? p1.y : p1.z;
      const x2 = axis === 0 ? p2.x : axis === 1 ? p2.y : p2.z;
      const x3 = axis === 0 ? p3.x : axis === 1 ? p3.y : p3.z;
      const t1 = k * (x2 - x0);
      const t2 = k * (x3 - x1);
      const o = F_COEF + axis * 4;
      f[o] = x1;
      f[o + 1] = t1;
      f[o + 2] = -3 * x1 + 3 * x2 - 2 * t1 - t2;
      f[o + 3] = 2 * x1 - 2 * x2 + t1 + t2;
    }
  }
  // Like three.js, an unknown type keeps the coefficients of the last point.
  const w2 = w * w;
  const w3 = w2 * w;
  out.x = f[F_COEF] + f[F_COEF + 1] * w + f[F_COEF + 2] * w2 + f[F_COEF + 3] * w3;
  out.y = f[F_COEF + 4] + f[F_COEF + 5] * w + f[F_COEF + 6] * w2 + f[F_COEF + 7] * w3;
  out.z = f[F_COEF + 8] + f[F_COEF + 9] * w + f[F_COEF + 10] * w2 + f[F_COEF + 11] * w3;
}

// The point and tangent at ring i of seg into p and t: three.js's numbers (its tangent is the normalised
// difference of the points 0.0001 either side, clamped to the curve), nothing allocated.
function sampleCurveRing(curve, i, seg, p, t, scratch) {
  const f = scratch.f;
  const u = i / seg;
  f[F_U] = u;
  curvePointInto(curve, p, scratch);
  if (curve.isLineCurve3 || (!curve.isQuadraticBezierCurve3 && !curve.isCatmullRomCurve3)) {
    curve.getTangent(u, t);
    return;
  }
  const a = scratch.pt1;
  const b = scratch.pt2;
  // Clamped in the array: a value merging a computed number with a constant can be boxed by the middle tier.
  f[F_U] = u - 1e-4;
  if (f[F_U] < 0) f[F_U] = 0;
  curvePointInto(curve, a, scratch);
  f[F_U] = u + 1e-4;
  if (f[F_U] > 1) f[F_U] = 1;
  curvePointInto(curve, b, scratch);
  // As t.copy(b).sub(a).normalize(), written out (the chain passes and returns numbers where not inlined);
  // the length is kept in the parameter's slot, free again, for the reason above.
  const tx = b.x - a.x;
  const ty = b.y - a.y;
  const tz = b.z - a.z;
  f[F_U] = Math.sqrt(tx * tx + ty * ty + tz * tz);
  if (!(f[F_U] > 0)) f[F_U] = 1;
  t.x = tx * (1 / f[F_U]);
  t.y = ty * (1 / f[F_U]);
  t.z = tz * (1 / f[F_U]);
}

// Whether the tube's inputs (curve points, five radius samples, up vector, flattening) changed since the last
// call; the cache is a typed array kept on the mesh, regrown only when the number of inputs changes. The
// inputs are written to the cache's second half, then compared with the first.
function inputsChanged(mesh, curve, radiusFn, up, flatN) {
  let count = 9;
  for (let k = 0; k < 4; k += 1) if (curve[CURVE_KEYS[k]]) count += 3;
  const points = curve.points;
  if (points) count += points.length * 3;
  let state = mesh._sausageDirtyCache;
  const fresh = !state || state.count !== count;
  if (fresh) state = mesh._sausageDirtyCache = { values: new Float64Array(count * 2), count };
  const v = state.values;
  let n = count;
  for (let k = 0; k < 4; k += 1) {
    const q = curve[CURVE_KEYS[k]];
    if (!q) continue;
    v[n] = q.x;
    v[n + 1] = q.y;
    v[n + 2] = q.z;
    n += 3;
  }
  if (points) {
    for (let i = 0; i < points.length; i += 1) {
      v[n] = points[i].x;
      v[n + 1] = points[i].y;
      v[n + 2] = points[i].z;
      n += 3;
    }
  }
  const seg = mesh._sausageCfg.seg;
  for (let i = 0; i <= 4; i += 1) {
    v[n] = typeof radiusFn === 'function' ? radiusFn(i / 4) : radiusFn[Math.round((i * seg) / 4)];
    n += 1;
  }
  v[n] = up ? up.x : 0;
  v[n + 1] = up ? up.y : 1;
  v[n + 2] = up ? up.z : 0;
  v[n + 3] = flatN;
  let changed = fresh;
  for (let i = 0; i < count; i += 1) {
    if (Math.abs(v[count + i] - v[i]) > 0.0001) changed = true;
    v[i] = v[count + i];
  }
  return changed;
}

function pickAxis(t, out) {
  if (Math.abs(t.x) < 0.9) return out.set(1, 0, 0);
  return out.set(0, 1, 0);
}

// Writes one ring of a tube (positions, normals) from the ring's numbers in ctx.f and widens its bounds there.
function writeRing(ctx, ring) {
  const { pos, nrm, n, b, t, cols, sides, f } = ctx;
  const cx = f[F_CX];
  const cy = f[F_CY];
  const cz = f[F_CZ];
  const r = f[F_R];
  const tiltAlong = f[F_TILT];
  const flatN = f[F_FLAT];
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
    if (x < f[F_MIN]) f[F_MIN] = x;
    if (y < f[F_MIN + 1]) f[F_MIN + 1] = y;
    if (z < f[F_MIN + 2]) f[F_MIN + 2] = z;
    if (x > f[F_MAX]) f[F_MAX] = x;
    if (y > f[F_MAX + 1]) f[F_MAX + 1] = y;
    if (z > f[F_MAX + 2]) f[F_MAX + 2] = z;
  }
}

const NO_TUBE_OPTIONS = Object.freeze({});

// Reshapes a tube along `curve` with radius `radiusFn(t)`, or the radii of its rings at t = i / seg (an
// array the caller fills: a function called from here returns its number boxed); answers whether it rebuilt.
function shapeSausage(mesh, curve, radiusFn, up, scratch, options = NO_TUBE_OPTIONS) {
  const flatN = options.flatN === undefined ? 1 : options.flatN;
  const force = options.force === true;
  const cfg = mesh._sausageCfg;
  if (!inputsChanged(mesh, curve, radiusFn, up, flatN) && !force) return false;
  const pos = mesh.geometry.attributes.position.array;
  const nrm = mesh.geometry.attributes.normal ? mesh.geometry.attributes.normal.array : null;
  const { p, t, n, b, prevT, q, tmp, end } = scratch;
  const { seg, sides, cap, cols } = cfg;
  const f = ensureTubeScratch(scratch);
  const ring = scratch.ring || (scratch.ring = { pos: null, nrm: null, n, b, t, cols: 0, sides: 0, f });
  ring.pos = pos;
  ring.nrm = nrm;
  ring.cols = cols;
  ring.sides = sides;
  f[F_FLAT] = flatN;
  f[F_TILT] = 0;
  f[F_MIN] = Infinity;
  f[F_MIN + 1] = Infinity;
  f[F_MIN + 2] = Infinity;
  f[F_MAX] = -Infinity;
  f[F_MAX + 1] = -Infinity;
  f[F_MAX + 2] = -Infinity;
  const refUp = up || scratch.up;
  for (let i = 0; i <= seg; i += 1) {
    sampleCurveRing(curve, i, seg, p, t, scratch);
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
    f[F_CX] = p.x;
    f[F_CY] = p.y;
    f[F_CZ] = p.z;
    f[F_R] = typeof radiusFn === 'function' ? radiusFn(i / seg) : radiusFn[i];
    writeRing(ring, i);
  }
  end.copy(p);
  const endR = f[F_R];
  for (let j = 1; j <= cap; j += 1) {
    const a = (j / cap) * (Math.PI / 2);
    const along = Math.sin(a) * endR;
    f[F_CX] = end.x + t.x * along;
    f[F_CY] = end.y + t.y * along;
    f[F_CZ] = end.z + t.z * along;
    f[F_R] = Math.max(1e-5, Math.cos(a) * endR);
    f[F_TILT] = a;
    writeRing(ring, seg + j);
  }
  const g = mesh.geometry;
  g.boundingBox.min.set(f[F_MIN], f[F_MIN + 1], f[F_MIN + 2]);
  g.boundingBox.max.set(f[F_MAX], f[F_MAX + 1], f[F_MAX + 2]);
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

const PATCH_PARAMS = new Float64Array(6);

// Fills a face patch on the ellipsoid of `radii` from args = [x, y, rx, ry, roll, lift] (an array: numbers
// passed one by one to a function this size are boxed); x and y are clamped first. `shouldSkip(mesh, params)`
// sees the clamped six and may skip the fill. Answers whether it filled.
function fillEllipsoidFacePatch(mesh, radii, args, { clampX = 0.82, clampY = 0.6, shouldSkip } = {}) {
  const q = PATCH_PARAMS;
  q[0] = clamp(args[0], -clampX, clampX);
  q[1] = clamp(args[1], -clampY, clampY);
  for (let k = 2; k < 6; k += 1) q[k] = args[k];
  if (shouldSkip && shouldSkip(mesh, q)) return false;
  const a = radii[0];
  const b = radii[1];
  const c = radii[2];
  const cx = q[0];
  const cy = q[1];
  const rx = q[2];
  const ry = q[3];
  const lift = q[5];
  const pos = mesh.geometry.attributes.position.array;
  const cr = Math.cos(q[4]);
  const sr = Math.sin(q[4]);
  let i = 0;
  // The centre, then the rings outward; each point lifted along the ellipsoid's normal.
  for (let r = 0; r <= PATCH_RINGS; r += 1) {
    const f = r / PATCH_RINGS;
    const count = r === 0 ? 1 : PATCH_SEGMENTS;
    for (let s = 0; s < count; s += 1) {
      let x = cx;
      let y = cy;
      if (r > 0) {
        const ang = (2 * Math.PI * s) / PATCH_SEGMENTS;
        const lx = Math.cos(ang) * rx * f;
        const ly = Math.sin(ang) * ry * f;
        x = cx + lx * cr - ly * sr;
        y = cy + lx * sr + ly * cr;
      }
      const zz = c * Math.sqrt(Math.max(0.03, 1 - (x / a) ** 2 - (y / b) ** 2));
      let nx = x / (a * a);
      let ny = y / (b * b);
      let nz = zz / (c * c);
      const l = Math.sqrt(nx * nx + ny * ny + nz * nz) || 1;
      nx /= l;
      ny /= l;
      nz /= l;
      pos[i] = x + nx * lift;
      pos[i + 1] = y + ny * lift;
      pos[i + 2] = zz + nz * lift;
      i += 3;
    }
  }
  mesh.geometry.attributes.position.needsUpdate = true;
  mesh.geometry.boundingSphere = null;
  return true;
}

// The foreleg's profile from the skin's options into P = [thickness, upper, lower, endT].
function resolveForelegProfile(P, { forelegBalance = 0, forelegThickness = 1 }) {
  const bal = clamp01(fin(forelegBalance, 0));
  const A = CAT_FORELEG_CLASSIC_PROFILE;
  const B = CAT_FORELEG_BALANCED_PROFILE;
  P[0] = clamp(fin(forelegThickness, 1), CAT_FORELEG_THICKNESS_MIN, CAT_FORELEG_THICKNESS_MAX);
  P[1] = mix(A.upper, B.upper, bal);
  P[2] = mix(A.lower, B.lower, bal);
  P[3] = mix(A.endT, B.endT, bal);
}

// The radius at q[0] along the foreleg of profile P into q[1] (numbers through arrays: see shapeSausage).
function forelegRadiusInto(q, P) {
  q[1] = CAT_FORELEG_BASE_RADIUS * P[0] * (P[1] + (P[2] - P[1]) * smoothstep(0, P[3], q[0]));
}

const FORELEG_AT = new Float64Array(2);
const FORELEG_PROFILE = new Float64Array(4);

function computeCatForelegRadius(t, opts = {}) {
  resolveForelegProfile(FORELEG_PROFILE, opts);
  FORELEG_AT[0] = t;
  forelegRadiusInto(FORELEG_AT, FORELEG_PROFILE);
  return FORELEG_AT[1];
}

// A drawn foreleg's ring radii at t = i / (length - 1): the profile's radius times 0.62 and q[0] (the taper)
// into core, and that plus 0.02 rising over t 0.14 to 0.34 into rim.
function fillCatForelegRadii(core, rim, q, opts) {
  const P = FORELEG_PROFILE;
  resolveForelegProfile(P, opts);
  const taper = q[0];
  const at = FORELEG_AT;
  const seg = core.length - 1;
  for (let i = 0; i <= seg; i += 1) {
    const t = i / seg;
    at[0] = t;
    forelegRadiusInto(at, P);
    const v = at[1] * 0.62 * taper;
    core[i] = v;
    rim[i] = v + 0.02 * smoothstep(0.14, 0.34, t);
  }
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
  x -= nx * sink;
  y -= ny * sink;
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

// Re-lays a `TubeGeometry` (open, built once) along an open centripetal `CatmullRomCurve3` in place, with
// the numbers a new one would get: lengths, tangents and frames into `scratch` (from `createTubeScratch`),
// positions and normals into the existing attributes, the bounds recomputed into their own objects.
function createTubeScratch(THREE, tubularSegments, arcLengthDivisions = 200) {
  const vecs = (n) => Array.from({ length: n }, () => new THREE.Vector3());
  return {
    f: new Float64Array(4), lengths: new Float64Array(arcLengthDivisions + 1), a: new THREE.Vector3(), b: new THREE.Vector3(), P: new THREE.Vector3(),
    normal: new THREE.Vector3(), vec: new THREE.Vector3(), mat: new THREE.Matrix4(),
    tangents: vecs(tubularSegments + 1), normals: vecs(tubularSegments + 1), binormals: vecs(tubularSegments + 1),
  };
}

// A point of an open centripetal Catmull-Rom curve through `pts`, as three.js computes it, at the parameter in
// f[0], written to f[1..3] (numbers through a typed array: passed or returned one by one they are boxed).
function catmullPointInto(pts, f) {
  const l = pts.length;
  const p = (l - 1) * f[0];
  let ip = Math.floor(p);
  let w = p - ip;
  if (w === 0 && ip === l - 1) { ip = l - 2; w = 1; }
  const a = pts[ip];
  const b = pts[ip + 1];
  let x0; let y0; let z0; let x3; let y3; let z3;
  if (ip > 0) { const q = pts[ip - 1]; x0 = q.x; y0 = q.y; z0 = q.z; } else {
    x0 = pts[0].x - pts[1].x + pts[0].x; y0 = pts[0].y - pts[1].y + pts[0].y; z0 = pts[0].z - pts[1].z + pts[0].z;
  }
  if (ip + 2 < l) { const q = pts[ip + 2]; x3 = q.x; y3 = q.y; z3 = q.z; } else {
    const e = pts[l - 1];
    const d = pts[l - 2];
    x3 = e.x - d.x + e.x; y3 = e.y - d.y + e.y; z3 = e.z - d.z + e.z;
  }
  const x1 = a.x; const y1 = a.y; const z1 = a.z; const x2 = b.x; const y2 = b.y; const z2 = b.z;
  let dt0 = Math.pow((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1) + (z0 - z1) * (z0 - z1), 0.25);
  let dt1 = Math.pow((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2), 0.25);
  let dt2 = Math.pow((x2 - x3) * (x2 - x3) + (y2 - y3) * (y2 - y3) + (z2 - z3) * (z2 - z3), 0.25);
  if (dt1 < 1e-4) dt1 = 1.0;
  if (dt0 < 1e-4) dt0 = dt1;
  if (dt2 < 1e-4) dt2 = dt1;
  const w2 = w * w;
  const w3 = w2 * w;
  for (let c = 0; c < 3; c += 1) {
    const v0 = c === 0 ? x0 : c === 1 ? y0 : z0;
    const v1 = c === 0 ? x1 : c === 1 ? y1 : z1;
    const v2 = c === 0 ? x2 : c === 1 ? y2 : z2;
    const v3 = c === 0 ? x3 : c === 1 ? y3 : z3;
    const t1 = ((v1 - v0) / dt0 - (v2 - v0) / (dt0 + dt1) + (v2 - v1) / dt1) * dt1;
    const t2 = ((v2 - v1) / dt1 - (v3 - v1) / (dt1 + dt2) + (v3 - v2) / dt2) * dt1;
    f[1 + c] = v1 + t1 * w + (-3 * v1 + 3 * v2 - 2 * t1 - t2) * w2 + (2 * v1 - 2 * v2 + t1 + t2) * w3;
  }
}

function tubeUtoT(lengths, u) {
  const il = lengths.length;
  const target = u * lengths[il - 1];
  let low = 0;
  let high = il - 1;
  while (low <= high) {
    const i = Math.floor(low + (high - low) / 2);
    const cmp = lengths[i] - target;
    if (cmp < 0) low = i + 1;
    else if (cmp > 0) high = i - 1;
    else { high = i; break; }
  }
  if (lengths[high] === target) return high / (il - 1);
  return (high + (target - lengths[high]) / (lengths[high + 1] - lengths[high])) / (il - 1);
}

function retraceTube(geometry, curve, radius, S) {
  const segs = geometry.parameters.tubularSegments;
  const radial = geometry.parameters.radialSegments;
  const pts = curve.points;
  const L = S.lengths;
  const f = S.f;
  const div = L.length - 1;
  f[0] = 0;
  catmullPointInto(pts, f);
  S.a.set(f[1], f[2], f[3]);
  let last = S.a;
  let cur = S.b;
  L[0] = 0;
  for (let p = 1; p <= div; p += 1) {
    f[0] = p / div;
    catmullPointInto(pts, f);
    cur.set(f[1], f[2], f[3]);
    L[p] = L[p - 1] + cur.distanceTo(last);
    const was = last;
    last = cur;
    cur = was;
  }
  const { tangents: Ts, normals: Ns, binormals: Bs, normal, vec, mat } = S;
  for (let i = 0; i <= segs; i += 1) {
    const t = tubeUtoT(L, i / segs);
    f[0] = t - 0.0001 < 0 ? 0 : t - 0.0001;
    catmullPointInto(pts, f);
    S.a.set(f[1], f[2], f[3]);
    f[0] = t + 0.0001 > 1 ? 1 : t + 0.0001;
    catmullPointInto(pts, f);
    S.b.set(f[1], f[2], f[3]);
    Ts[i].copy(S.b).sub(S.a).normalize().normalize();
  }
  const T0 = Ts[0];
  let min = Number.MAX_VALUE;
  const tx = Math.abs(T0.x);
  const ty = Math.abs(T0.y);
  const tz = Math.abs(T0.z);
  if (tx <= min) { min = tx; normal.set(1, 0, 0); }
  if (ty <= min) { min = ty; normal.set(0, 1, 0); }
  if (tz <= min) normal.set(0, 0, 1);
  vec.crossVectors(T0, normal).normalize();
  Ns[0].crossVectors(T0, vec);
  Bs[0].crossVectors(T0, Ns[0]);
  for (let i = 1; i <= segs; i += 1) {
    Ns[i].copy(Ns[i - 1]);
    Bs[i].copy(Bs[i - 1]);
    vec.crossVectors(Ts[i - 1], Ts[i]);
    if (vec.length() > Number.EPSILON) {
      vec.normalize();
      Ns[i].applyMatrix4(mat.makeRotationAxis(vec, Math.acos(clamp(Ts[i - 1].dot(Ts[i]), -1, 1))));
    }
    Bs[i].crossVectors(Ts[i], Ns[i]);
  }
  const pos = geometry.attributes.position;
  const nor = geometry.attributes.normal;
  const pa = pos.array;
  const na = nor.array;
  let k = 0;
  for (let i = 0; i <= segs; i += 1) {
    f[0] = tubeUtoT(L, i / segs);
    catmullPointInto(pts, f);
    const P = S.P.set(f[1], f[2], f[3]);
    const N = Ns[i];
    const B = Bs[i];
    for (let j = 0; j <= radial; j += 1) {
      const v = j / radial * Math.PI * 2;
      const sin = Math.sin(v);
      const cos = -Math.cos(v);
      normal.x = cos * N.x + sin * B.x;
      normal.y = cos * N.y + sin * B.y;
      normal.z = cos * N.z + sin * B.z;
      normal.normalize();
      na[k] = normal.x; na[k + 1] = normal.y; na[k + 2] = normal.z;
      pa[k] = P.x + radius * normal.x; pa[k + 1] = P.y + radius * normal.y; pa[k + 2] = P.z + radius * normal.z;
      k += 3;
    }
  }
  pos.needsUpdate = true;
  nor.needsUpdate = true;
  if (geometry.boundingSphere) geometry.computeBoundingSphere();
  if (geometry.boundingBox) geometry.computeBoundingBox();
}

export {
  CAT_FORELEG_BASE_RADIUS, CAT_FORELEG_CLASSIC_PROFILE, CAT_FORELEG_BALANCED_PROFILE, CAT_FORELEG_THICKNESS_MIN,
  CAT_FORELEG_THICKNESS_MAX, CAT_HEAD_ELLIPSOID_R, CAT_EAR_HALF_WIDTH, CAT_EAR_HEIGHT, EAR_QUICK_PRESETS, EAR_SOLVER_PRESETS,
  makeSausage, createSausageScratch, shapeSausage, makeSpline, makeFacePatchGeometry, fillEllipsoidFacePatch, fillCatForelegRadii,
  computeCatForelegRadius, computeCatForelegRimRadius, computeCatSeatedClearZ, cushionFloorY, computeCatBodyHeightOffsets,
  solveCatEarPlacement, measureCatEarSkullFit, createTubeScratch, retraceTube,
};
