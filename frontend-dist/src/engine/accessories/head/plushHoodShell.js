// The analytic hood shell around a species' head ellipsoid: the face cut, the padded surface with its loft,
// the shell mesh whose loft morphs without a rebuild, the spider's leg portals and the ear-out recess.
import { evalLambswoolPuff } from '../plushFabricMaterials.js?v=1';

const PI = Math.PI;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
function smooth(e0, e1, x) {
  const u = clamp((x - e0) / (e1 - e0), 0, 1);
  return u * u * (3 - 2 * u);
}
const num = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);
const R = (params, i) => num(params.headR && params.headR[i], [0.88, 0.68, 0.72][i]);

// The polar angle (from the face direction) of the face opening's edge at longitude `lon`.
function evalPlushHoodCutPhi(params, lon) {
  const c = Math.cos(lon);
  const s = Math.sin(lon);
  const ry = s >= 0 ? params.cutRyUp : params.cutRyDown;
  let rx = params.cutRx;
  if (params.chinCutMode === 'u_snout') rx += 0.045 * smooth(-0.15, -0.78, s);
  let phi = Math.asin(clamp(Math.hypot(c * rx, s * ry), 0.24, 0.96));
  if (params.browArchMode === 'double_eye' && s > 0.12) {
    phi += smooth(0.12, 0.42, s) * (0.068 * Math.exp(-(((Math.abs(c) - 0.5) / 0.24) ** 2)) - 0.042 * Math.exp(-((c / 0.22) ** 2)));
  }
  return clamp(phi, 0.26, 1.52);
}

// Signed distance of a point (lon, phi) to the spider's leg portal (negative inside).
function evalSpiderLegPortalSDF(lon, phi) {
  return Math.hypot((Math.sin(lon) + 0.22) / 0.32, (phi - 1.84) / 0.56) + 3.4 * Math.max(0, 0.7 - Math.abs(Math.cos(lon))) - 1;
}

// The hood surface point at (lon, phi): `wall` thickness, loft `loftMul` × loftFactor over the pad profile,
// extra `lift`, the chin's forward pad × fwdMul. All paddings × hood scale.
function hoodSurface(params, lon, phi, wall, loftMul, loftFactor, lift, fwdMul, outP, outN) {
  const s = num(params.scale, 1);
  const sl = Math.sin(lon);
  const cl = Math.cos(lon);
  const sp = Math.sin(phi);
  const cp = Math.cos(phi);
  const cut = evalPlushHoodCutPhi(params, lon);
  const g = clamp((phi - cut) / Math.max(0.05, PI - cut), 0, 1);
  const G = 0.5 + 0.5 * Math.sin(0.88 * PI * g);
  const thin = sl < -0.22 ? 1 - params.chinThin * smooth(-0.22, -0.82, sl) * smooth(0.14, 0.42, sp) : 1;
  const z = wall + params.loftThickness * loftFactor * loftMul * G * thin + lift;
  const forehead = sl > 0.05
    ? sl ** 1.15 * sp * Math.exp(-(((phi - 1.46) / 0.56) ** 2)) * (0.62 + 0.38 * Math.exp(-((cl / 0.44) ** 2))) * params.foreheadLift * (0.45 + 0.55 * loftFactor)
    : 0;
  const cheek = Math.exp(-(((sl + 0.26) / 0.4) ** 2)) * cl * cl * sp * (params.cheekBulge || 0);
  let brow = 0;
  if (params.browArchMode === 'double_eye' && sl > 0.28) {
    brow = smooth(0.28, 0.62, sl) * sp * (0.068 * Math.exp(-(((cl - 0.5) / 0.22) ** 2)) + 0.066 * Math.exp(-(((cl + 0.5) / 0.22) ** 2)));
  }
  let tuck = 0;
  let retract = 0;
  let fwd = 0;
  if (sl < 0) {
    const d = -sl;
    tuck = num(params.chinTuckY) * d ** 1.15;
    retract = num(params.chinZRetract) * d ** 1.2;
    fwd = num(params.chinFwdPad) * d ** 1.25 * fwdMul;
  }
  const rx = R(params, 0);
  const ry = R(params, 1);
  const rz = R(params, 2);
  const bw = params.baseWall * s;
  const X = rx + (z + cheek + 0.45 * brow) * s;
  const Y = Math.max(ry + bw, ry + (z + forehead + brow - 0.15 * tuck) * s);
  const Z = Math.max(rz + bw, rz + (z + fwd + 0.4 * brow - 0.15 * retract) * s);
  const dx = sp * cl;
  const dy = sp * sl;
  const dz = cp;
  if (outP) { outP.x = dx * X; outP.y = dy * Y; outP.z = dz * Z; }
  if (outN) {
    let nx = dx / X;
    let ny = dy / Y;
    let nz = dz / Z;
    const l = Math.hypot(nx, ny, nz) || 1;
    nx /= l; ny /= l; nz /= l;
    outN.x = nx; outN.y = ny; outN.z = nz;
  }
  return outP;
}

function evalPlushHoodSurfacePoint(params, lon, phi, lift = 0, outPosition = { x: 0, y: 0, z: 0 }, outNormal = null, loftFactor = 1) {
  return hoodSurface(params, lon, phi, params.baseWall, 1, loftFactor, lift, 1, outPosition, outNormal);
}

// Row layout of the tight hood: [phi offset from the cut or null, wall, loft multiplier] per row.
function rowsOf(params, count) {
  const rows = [
    { at: 0.036, wall: params.hemPad, loft: 0 },
    { at: -0.006, wall: params.hemPad + 0.65 * (params.baseWall - params.hemPad), loft: 0.16 },
    { at: 0.02, wall: params.baseWall, loft: 0.44 },
  ];
  const rest = count - 3;
  for (let k = 1; k <= rest; k += 1) {
    const t = k / rest;
    rows.push({ t, wall: params.baseWall, loft: 0.52 + 0.48 * Math.sin(0.88 * PI * t) });
  }
  return rows;
}

const _p = { x: 0, y: 0, z: 0 };
const _n = { x: 0, y: 0, z: 0 };

// The tight hood shell: rest positions and loft displacement kept apart (`_loftMorph`) so that the loft
// can change without a rebuild. Optional lambswool puff, inner lining, spider leg portals.
function createTightPlushHoodShellGeometry(params, extraLift = 0, firstRow = 0, { lambswool = false, innerLining = false } = {}) {
  const T = globalThis.THREE;
  const cols = lambswool ? 68 : 56;
  const rowCount = lambswool ? 28 : 24;
  const rows = rowsOf(params, rowCount).slice(firstRow);
  const s = num(params.scale, 1);
  const ring = cols + 1;
  const count = ring * rows.length;
  const base = new Float32Array(count * 3);
  const disp = new Float32Array(count * 3);
  const uv = new Float32Array(count * 2);
  const puff = lambswool ? new Float32Array(count) : null;
  const cut = new Uint8Array(count);
  const portals = !!params.spiderLegCutout;
  const liningLift = innerLining ? -0.004 : 0;
  const fwd = innerLining ? 0.88 : 1;
  const q = { x: 0, y: 0, z: 0 };
  for (let r = 0; r < rows.length; r += 1) {
    const row = rows[r];
    for (let c = 0; c <= cols; c += 1) {
      const lon = (c / cols) * 2 * PI;
      const phiCut = evalPlushHoodCutPhi(params, lon);
      const phi = row.at !== undefined ? phiCut + row.at : phiCut + 0.02 + (PI - 0.004 - phiCut - 0.02) * row.t;
      let loftMul = innerLining ? 0 : row.loft;
      if (portals) {
        const d = evalSpiderLegPortalSDF(lon, phi);
        if (d < (innerLining ? 0.08 : -0.08)) cut[r * ring + c] = 1;
        loftMul *= smooth(-0.1, 0.24, d);
      }
      const wall = innerLining ? params.baseWall : row.wall;
      const lift = extraLift / Math.max(0.05, s) + liningLift / Math.max(0.05, s);
      hoodSurface(params, lon, phi, wall, loftMul, 0, lift, fwd, _p, _n);
      hoodSurface(params, lon, phi, wall, loftMul, 1, lift, fwd, q, null);
      const i = (r * ring + c) * 3;
      let bx = _p.x;
      let by = _p.y;
      let bz = _p.z;
      if (lambswool) {
        const v = r / Math.max(1, rows.length - 1);
        const pf = clamp(evalLambswoolPuff(lon * 2, v * PI * 1.6) + 0.18 * Math.max(0, Math.sin(lon)) * Math.sin(phi), 0, 1);
        puff[r * ring + c] = pf;
        const push = (0.016 + 0.038 * pf) * s;
        bx += _n.x * push; by += _n.y * push; bz += _n.z * push;
      }
      base[i] = bx; base[i + 1] = by; base[i + 2] = bz;
      disp[i] = q.x - _p.x; disp[i + 1] = q.y - _p.y; disp[i + 2] = q.z - _p.z;
      const k = (r * ring + c) * 2;
      uv[k] = c / cols;
      uv[k + 1] = row.t !== undefined ? 0.1 + 0.9 * row.t : 0.05 * (r + 1);
    }
  }
  const index = [];
  for (let r = 0; r < rows.length - 1; r += 1) {
    for (let c = 0; c < cols; c += 1) {
      const a = r * ring + c;
      const b = a + 1;
      const d = a + ring;
      const e = d + 1;
      if (cut[a] || cut[b] || cut[d] || cut[e]) continue;
      index.push(a, d, b, b, d, e);
    }
  }
  const geo = new T.BufferGeometry();
  geo.setAttribute('position', new T.BufferAttribute(new Float32Array(base), 3));
  geo.setAttribute('uv', new T.BufferAttribute(uv, 2));
  if (puff) geo.setAttribute('aPuff', new T.BufferAttribute(puff, 1));
  geo.setIndex(index);
  geo.userData._loftMorph = { base, disp, ring, rows: rows.length, factor: 0 };
  applyPlushHoodLoftMorph(geo, 1);
  return geo;
}

// Re-lofts a tight hood shell in place (factor 0.15..2.2); the last rows' normals turn toward the back.
function applyPlushHoodLoftMorph(geometry, loftFactor) {
  const m = geometry && geometry.userData && geometry.userData._loftMorph;
  if (!m) return geometry;
  const f = clamp(num(loftFactor, 1), 0.15, 2.2);
  const pos = geometry.attributes.position.array;
  for (let i = 0; i < pos.length; i += 1) pos[i] = m.base[i] + m.disp[i] * f;
  geometry.attributes.position.needsUpdate = true;
  geometry.computeVertexNormals();
  const nor = geometry.attributes.normal.array;
  for (let r = Math.max(0, m.rows - 4); r < m.rows; r += 1) {
    const w = (r - (m.rows - 5)) / 4;
    for (let c = 0; c < m.ring; c += 1) {
      const i = (r * m.ring + c) * 3;
      let x = nor[i] * (1 - w);
      let y = nor[i + 1] * (1 - w);
      let z = nor[i + 2] * (1 - w) - w;
      const l = Math.hypot(x, y, z) || 1;
      x /= l; y /= l; z /= l;
      nor[i] = x; nor[i + 1] = y; nor[i + 2] = z;
    }
  }
  geometry.attributes.normal.needsUpdate = true;
  geometry.computeBoundingSphere();
  geometry.computeBoundingBox();
  m.factor = f;
  return geometry;
}

// A rolled cuff tube around one of the spider's leg portals (side -1 left, 1 right).
function createSpiderLegPortalCuffGeo(params, side, { segs = 44, tubeR = 0.052 } = {}) {
  const T = globalThis.THREE;
  const pts = [];
  const lon0 = side > 0 ? 0 : PI;
  for (let i = 0; i < segs; i += 1) {
    const a = (i / segs) * 2 * PI;
    // The portal's rim: the zero level of its field, traced around its centre.
    let lo = 0;
    let hi = 0.9;
    for (let k = 0; k < 18; k += 1) {
      const mid = (lo + hi) / 2;
      const lon = lon0 + side * Math.cos(a) * mid * 0.55;
      const phi = 1.84 + Math.sin(a) * mid * 0.6;
      if (evalSpiderLegPortalSDF(lon, phi) < 0) lo = mid; else hi = mid;
    }
    const lon = lon0 + side * Math.cos(a) * lo * 0.55;
    const phi = 1.84 + Math.sin(a) * lo * 0.6;
    hoodSurface(params, lon, phi, params.baseWall, 0.5, 1, 0, 1, _p, null);
    pts.push(new T.Vector3(_p.x, _p.y, _p.z));
  }
  return new T.TubeGeometry(new T.CatmullRomCurve3(pts, true), segs * 2, tubeR * num(params.scale, 1), 8, true);
}

const RECESS = Object.freeze({
  broad_upright: [0.56, 0.35, 0.06, 0.24], petite_back: [0.64, 0.34, 0.06, 0.24], petite_high: [0.58, 0.3, 0.14, 0.24],
  tall_round: [0.52, 0.3, 0.18, 0.24], cat_upright: [0.56, 0.3, 0.1, 0.28],
});

// How much of an ear-out hood is cut back at longitude `lon` to let the pet's ears through (0..1).
function evalEarOutHoodRecessWeight(lon, params) {
  const mode = params.earRecessMode || params.earPortalMode || 'none';
  if (mode === 'none') return 0;
  const s = Math.sin(lon);
  const c = Math.abs(Math.cos(lon));
  if (mode === 'lop_side') return Math.exp(-(((1 - c) / 0.12) ** 2)) * Math.exp(-(((s - 0.1) / 0.21) ** 2));
  const row = Object.prototype.hasOwnProperty.call(RECESS, mode) ? RECESS[mode] : RECESS.cat_upright;
  if (s < 0.06) return 0;
  const [centre, width, start, span] = row;
  return Math.exp(-(((c - centre) / width) ** 2)) * clamp((s - start) / span, 0, 1);
}

export {
  evalPlushHoodCutPhi, evalPlushHoodSurfacePoint, hoodSurface, evalSpiderLegPortalSDF, createTightPlushHoodShellGeometry,
  applyPlushHoodLoftMorph, createSpiderLegPortalCuffGeo, evalEarOutHoodRecessWeight, smooth, clamp,
};
