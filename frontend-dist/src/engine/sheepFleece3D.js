// The sheep's cloud fleece: lobe tables and field, the body, head cap, hood fringe and tail geometries with their
// per-vertex puff, and the wool and dome materials. Builders take the three.js namespace; nothing keeps scene state.
import {
  evalLambswoolPuff, attachConstantPuffAttribute as attachPuff, createFaceContactAOMaterial, softVertexShader, PUFF_VERTEX,
  SOFT_FRAGMENT_HEAD,
} from './accessories/plushFabricMaterials.js?v=1';
import { pickHex } from './colorUtils.js?v=5';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const smoothstep = (a, b, x) => {
  const t = clamp((x - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
};
const TAU = Math.PI * 2;

// Lobe rows: unit direction (x, y, z), amplitude, angular radius (rad). Directions come from an azimuth az (from +z
// toward +x) and an elevation el as (sin az cos el, sin el, cos az cos el).
// Head cap (23): the three given rows (crown, front centre, straight back), then rings by elevation: 55 deg at az
// +-35, +-95, +-150 (radius 0.46), 20 deg at +-70, +-110, +-145 (0.48), -10 deg at the back, +-125, +-160 (0.52), the
// fringe corners 35 deg at +-18 (0.40) and the temples 10 deg at +-55 (0.38); amplitude 0.175 + 0.06 x clamp((el +
// 10) / 65, 0, 1).
const HEAD_CAP_LOBES = Object.freeze([
  [0.000, 0.990, 0.140, 0.235, 0.46], [0.051, 0.596, 0.801, 0.190, 0.42], [0.000, 0.040, -0.999, 0.225, 0.52],
  [0.329, 0.819, 0.470, 0.235, 0.46], [-0.329, 0.819, 0.470, 0.235, 0.46], [0.571, 0.819, -0.050, 0.235, 0.46],
  [-0.571, 0.819, -0.050, 0.235, 0.46], [0.287, 0.819, -0.497, 0.235, 0.46], [-0.287, 0.819, -0.497, 0.235, 0.46],
  [0.883, 0.342, 0.321, 0.203, 0.48], [-0.883, 0.342, 0.321, 0.203, 0.48], [0.883, 0.342, -0.321, 0.203, 0.48],
  [-0.883, 0.342, -0.321, 0.203, 0.48], [0.539, 0.342, -0.770, 0.203, 0.48], [-0.539, 0.342, -0.770, 0.203, 0.48],
  [0.807, -0.174, -0.565, 0.175, 0.52], [-0.807, -0.174, -0.565, 0.175, 0.52], [0.337, -0.174, -0.925, 0.175, 0.52],
  [-0.337, -0.174, -0.925, 0.175, 0.52], [0.253, 0.574, 0.779, 0.217, 0.40], [-0.253, 0.574, 0.779, 0.217, 0.40],
  [0.807, 0.174, 0.565, 0.193, 0.38], [-0.807, 0.174, 0.565, 0.193, 0.38],
].map(Object.freeze));
// Body (15): elevations -20, 10 and 40 deg by azimuths 0, +-72, +-144; amplitude 0.016 + 0.003 (1 - |el - 10| / 30)
// + 0.003 (0.5 + 0.5 cos az), radius 0.46 + 0.06 (0.5 + 0.5 cos az): fuller at the front.
const BODY_LOBES = Object.freeze([
  [0.000, -0.342, 0.940, 0.0190, 0.52], [0.894, -0.342, 0.290, 0.0180, 0.50], [-0.894, -0.342, 0.290, 0.0180, 0.50],
  [0.552, -0.342, -0.760, 0.0163, 0.47], [-0.552, -0.342, -0.760, 0.0163, 0.47], [0.000, 0.174, 0.985, 0.0220, 0.52],
  [0.937, 0.174, 0.304, 0.0210, 0.50], [-0.937, 0.174, 0.304, 0.0210, 0.50], [0.579, 0.174, -0.797, 0.0193, 0.47],
  [-0.579, 0.174, -0.797, 0.0193, 0.47], [0.000, 0.643, 0.766, 0.0190, 0.52], [0.729, 0.643, 0.237, 0.0180, 0.50],
  [-0.729, 0.643, 0.237, 0.0180, 0.50], [0.450, 0.643, -0.620, 0.0163, 0.47], [-0.450, 0.643, -0.620, 0.0163, 0.47],
].map(Object.freeze));
// Tail (5): up, back, the two sides and low front of the puff, radius 0.65.
const TAIL_LOBES = Object.freeze([
  [0.000, 0.995, 0.100, 0.240, 0.65], [0.000, 0.250, -0.968, 0.235, 0.65], [-0.913, 0.355, -0.202, 0.225, 0.65],
  [0.913, 0.355, -0.202, 0.225, 0.65], [0.000, -0.349, 0.937, 0.220, 0.65],
].map(Object.freeze));
// Fringe beads (6): over the forehead at the fringe's bead dips x (0.068, -0.096, -0.226, 0.222, -0.332, 0.33), as
// normalise(x / 0.8, 0.5, sqrt(1 - (x / 0.8)^2 - 0.25)); with k = |x| / 0.332 amplitude 0.104 - 0.046 k, radius
// 0.245 - 0.075 k.
const FRINGE_BEAD_XS = Object.freeze([0.068, -0.096, -0.226, 0.222, -0.332, 0.33]);
const FRINGE_LOBES = Object.freeze([
  [0.085, 0.500, 0.862, 0.095, 0.230], [-0.120, 0.500, 0.858, 0.091, 0.223], [-0.282, 0.500, 0.819, 0.073, 0.194],
  [0.277, 0.500, 0.820, 0.073, 0.195], [-0.415, 0.500, 0.760, 0.058, 0.170], [0.412, 0.500, 0.761, 0.058, 0.170],
].map(Object.freeze));
const FIELD_WIDTH = Object.freeze({ head: 0.048, body: 0.024, tail: 0.05, fringe: 0.022 });

// The lobe field of `table` at the unit direction (x, y, z): lobes joined by a smooth maximum of width w.
function evalFleeceLobeField(table, x, y, z, w) {
  let field = 0;
  for (let i = 0; i < table.length; i += 1) {
    const l = table[i];
    const u = Math.acos(clamp(x * l[0] + y * l[1] + z * l[2], -1, 1));
    const r = l[4];
    if (u >= r) continue;
    const q = u / r;
    const s = l[3] * (1 - q * q) ** 0.78;
    const m = Math.max(w - Math.abs(field - s), 0) / w;
    field = Math.max(field, s) + m * m * w * 0.25;
  }
  return field;
}

// --- Body ---

const BODY_PROFILE = Object.freeze([
  [0, 0.70, 0.42, -0.62], [0.18, 0.80, 0.51, -0.71], [0.46, 0.85, 0.58, -0.76], [0.76, 0.79, 0.54, -0.69],
  [1.0, 0.65, 0.44, -0.54], [1.18, 0.54, 0.34, -0.38], [1.46, 0.46, 0.30, -0.32], [1.86, 0.34, 0.24, -0.26],
]);
const BODY_RINGS = 49;
const BODY_SEGS = 73;

// A Catmull-Rom spline through the profile rows, column `c` at height h (clamped to the table).
function profileAt(h, c) {
  const rows = BODY_PROFILE;
  const last = rows.length - 1;
  let i = 0;
  while (i < last - 1 && h > rows[i + 1][0]) i += 1;
  const h0 = rows[i][0];
  const h1 = rows[i + 1][0];
  const t = clamp((h - h0) / (h1 - h0), 0, 1);
  const p0 = rows[Math.max(0, i - 1)][c];
  const p1 = rows[i][c];
  const p2 = rows[i + 1][c];
  const p3 = rows[Math.min(last, i + 2)][c];
  const t2 = t * t;
  return 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + 3 * p1 - 3 * p2 + p3) * t2 * t);
}

// The fleece body: 49 rings of 73 vertices, and a copy of its rest positions for the per-frame torso morph.
// `splineMaker(rows)` may give the profile curve as h -> [hw, front, back]; the built-in spline is the default.
function createSheepBodyGeo(THREE, splineMaker = null, height = 1.86) {
  const H = typeof height === 'number' && height > 0 ? height : 1.86;
  const k = H / 1.86;
  const custom = typeof splineMaker === 'function' ? splineMaker(BODY_PROFILE) : null;
  const count = BODY_RINGS * BODY_SEGS;
  const pos = new Float32Array(count * 3);
  const uv = new Float32Array(count * 2);
  const puff = new Float32Array(count);
  for (let v = 0; v < BODY_RINGS; v += 1) {
    const g = v / (BODY_RINGS - 1);
    const h = g * H;
    const hp = h / k;
    const prof = custom ? custom(hp) : null;
    let hw = (prof ? prof[0] : profileAt(hp, 1)) * k;
    const front = (prof ? prof[1] : profileAt(hp, 2)) * k;
    const back = (prof ? prof[2] : profileAt(hp, 3)) * k;
    let half = (front - back) / 2;
    let mid = (front + back) / 2;
    // A rounded bottom edge and a narrowing top.
    if (h < 0.12 * k) {
      const r = 0.12 * k;
      const cut = r * (1 - Math.sqrt(Math.max(0, 1 - ((r - h) / r) ** 2)));
      hw -= cut;
      half -= cut;
    }
    const top = smoothstep(1.6, 1.86, hp);
    hw *= 1 - 0.62 * top;
    half *= 1 - 0.62 * top;
    mid += 0.04 * k * top;
    const polar = (1 - g) * Math.PI;
    const sp = Math.sin(polar);
    const cp = Math.cos(polar);
    const band = smoothstep(0.04, 0.16, g) * (1 - smoothstep(0.46, 0.6, g));
    const upper = 1 - smoothstep(0.46, 0.6, g);
    for (let z = 0; z < BODY_SEGS; z += 1) {
      const V = (z / (BODY_SEGS - 1)) * TAU;
      const cv = Math.cos(V);
      const sv = Math.sin(V);
      const W = evalFleeceLobeField(BODY_LOBES, sp * cv, cp, sp * sv, FIELD_WIDTH.body);
      const q = clamp(W / 0.024, 0, 1);
      const I = evalLambswoolPuff(V, polar);
      const O = (W + (I - 0.45) * 0.024) * band * k;
      const o = v * BODY_SEGS + z;
      pos[o * 3] = cv * (hw + O);
      pos[o * 3 + 1] = h;
      pos[o * 3 + 2] = mid + sv * (half + O);
      uv[o * 2] = z / (BODY_SEGS - 1);
      uv[o * 2 + 1] = g;
      puff[o] = 0.44 + (clamp(0.25 * q + 0.75 * I, 0.1, 1) - 0.44) * upper;
    }
  }
  const geometry = gridGeometry(THREE, pos, uv, BODY_RINGS, BODY_SEGS, true);
  geometry.setAttribute('aPuff', new THREE.Float32BufferAttribute(puff, 1));
  return { geometry, restPositions: Float32Array.from(pos) };
}

// Triangles of a rows x cols grid; `outward` faces them away from the grid's axis for a ring-by-ring build.
function gridGeometry(THREE, pos, uv, rows, cols, outward) {
  const index = [];
  for (let i = 0; i < rows - 1; i += 1) {
    for (let j = 0; j < cols - 1; j += 1) {
      const a = i * cols + j;
      const b = a + 1;
      const c = a + cols;
      const d = c + 1;
      if (outward) index.push(a, c, b, b, c, d);
      else index.push(a, b, c, b, d, c);
    }
  }
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.Float32BufferAttribute(pos, 3));
  g.setAttribute('uv', new THREE.Float32BufferAttribute(uv, 2));
  g.setIndex(index);
  g.computeVertexNormals();
  g.computeBoundingSphere();
  return g;
}

// --- Head cap ---

const CAP_RINGS = 43;
const CAP_SEGS = 97;
const gauss = (d, w) => Math.exp(-((d / w) ** 2));

// The cap's lower edge as a polar angle from the crown at azimuth t (0 at the face, toward +x).
function evalSheepCapEdge(t) {
  const c = Math.cos(t);
  const s = Math.sin(t);
  const a = 0.88 - 0.04 * c;
  const b = 0.72 + (0.5 - 0.72) * smoothstep(-0.3, 0.3, c);
  let edge = Math.atan2(Math.hypot(a * c, b * s), 0.62);
  const w = Math.atan2(s, c);
  if (c > 0) {
    edge += 0.155 * gauss(w, 0.29) + 0.125 * (gauss(w - 0.72, 0.28) + gauss(w + 0.72, 0.28));
    edge -= 0.052 * (gauss(w - 0.36, 0.17) + gauss(w + 0.36, 0.17));
  }
  edge += 0.04 * s * s * (0.5 - 0.5 * Math.cos(4 * t));
  return clamp(edge, 0.34, 1.44);
}

function ellipsoidPoint(r, polar, t, out) {
  const sp = Math.sin(polar);
  out[0] = r[0] * sp * Math.sin(t);
  out[1] = r[1] * Math.cos(polar);
  out[2] = r[2] * sp * Math.cos(t);
  return out;
}

// The fleece cap over the head ellipsoid: 43 rings (rim first) by 97 segments.
function createSheepHeadFleeceGeo(THREE, headRadii = [0.8, 0.71, 0.72]) {
  const r = [headRadii[0] ?? 0.8, headRadii[1] ?? 0.71, headRadii[2] ?? 0.72];
  const count = CAP_RINGS * CAP_SEGS;
  const pos = new Float32Array(count * 3);
  const uv = new Float32Array(count * 2);
  const puff = new Float32Array(count);
  const e = [0, 0, 0];
  const rimRings = [[0.06, -0.016], [0.03, 0.044], [0, 0.072]];
  for (let j = 0; j < CAP_SEGS; j += 1) {
    const t = (j / (CAP_SEGS - 1)) * TAU;
    const edge = evalSheepCapEdge(t);
    const back = smoothstep(0.2, -0.8, Math.cos(t));
    for (let i = 0; i < CAP_RINGS; i += 1) {
      let polar;
      let lift;
      if (i < 3) {
        polar = edge + rimRings[i][0];
        lift = rimRings[i][1];
      } else {
        polar = edge * (1 - (i - 2) / (CAP_RINGS - 3));
        lift = 0.064 * (1 - 0.62 * back * smoothstep(0.9, 1.4, polar));
      }
      ellipsoidPoint(r, polar, t, e);
      const len = Math.hypot(e[0], e[1], e[2]) || 1;
      const ux = e[0] / len;
      const uy = e[1] / len;
      const uz = e[2] / len;
      const W = evalFleeceLobeField(HEAD_CAP_LOBES, ux, uy, uz, FIELD_WIDTH.head);
      const B = evalFleeceLobeField(FRINGE_LOBES, ux, uy, uz, FIELD_WIDTH.fringe);
      const I = evalLambswoolPuff(t, polar * 2);
      const fadeIn = smoothstep(1, 5, i);
      const thinSides = 1 - 0.45 * smoothstep(1.1, 1.44, polar) * Math.abs(Math.sin(t));
      const bump = i < 3 ? 0 : (Math.max(W, B) + (I - 0.45) * 0.03) * fadeIn * thinSides;
      // Along the ellipsoid's normal.
      let nx = e[0] / (r[0] * r[0]);
      let ny = e[1] / (r[1] * r[1]);
      let nz = e[2] / (r[2] * r[2]);
      const nl = Math.hypot(nx, ny, nz) || 1;
      nx /= nl;
      ny /= nl;
      nz /= nl;
      const d = lift + bump;
      const o = i * CAP_SEGS + j;
      pos[o * 3] = e[0] + nx * d;
      pos[o * 3 + 1] = e[1] + ny * d;
      pos[o * 3 + 2] = e[2] + nz * d;
      uv[o * 2] = j / (CAP_SEGS - 1);
      uv[o * 2 + 1] = i / (CAP_RINGS - 1);
      puff[o] = clamp(0.78 * (Math.max(W, B) / 0.235) + 0.22 * I, 0.02, 1) * (i < 3 ? 0.6 : 1);
    }
  }
  const geometry = gridGeometry(THREE, pos, uv, CAP_RINGS, CAP_SEGS, false);
  // The crown rings: normals bent toward the pole's own direction so the cap closes without a pinch.
  const n = geometry.attributes.normal;
  for (let i = CAP_RINGS - 4; i < CAP_RINGS; i += 1) {
    const w = (i - (CAP_RINGS - 5)) / 4;
    for (let j = 0; j < CAP_SEGS; j += 1) {
      const o = i * CAP_SEGS + j;
      const x = n.getX(o) * (1 - w);
      const y = n.getY(o) * (1 - w) + w;
      const z = n.getZ(o) * (1 - w);
      const l = Math.hypot(x, y, z) || 1;
      n.setXYZ(o, x / l, y / l, z / l);
    }
  }
  geometry.setAttribute('aPuff', new THREE.Float32BufferAttribute(puff, 1));
  return geometry;
}

// --- Fringe under hoods ---

const BANGS_X = 0.39;

// The fringe's lower edge at x: a scalloped arc with six bead dips.
function evalSheepBangsEdgeY(x) {
  const xn = x / BANGS_X;
  let y = 0.364 - 0.058 * xn * xn;
  for (let i = 0; i < FRINGE_BEAD_XS.length; i += 1) y -= 0.05 * gauss(x - FRINGE_BEAD_XS[i], 0.045);
  return clamp(y, 0.23, 0.368);
}

// The top of the band, where the cap is cut for a hood: 0.442 in the middle down to 0.352 at the ends.
const bangsTopY = (x) => 0.352 + 0.09 * (1 - (x / BANGS_X) ** 2);

function frontSurfaceZ(r, x, y, lift) {
  const s = 1 - (x / r[0]) ** 2 - (y / r[1]) ** 2;
  return r[2] * Math.sqrt(Math.max(0.02, s)) + lift;
}

function createSheepHoodBangsGeo(THREE, headRadii = [0.8, 0.71, 0.72]) {
  const r = [headRadii[0] ?? 0.8, headRadii[1] ?? 0.71, headRadii[2] ?? 0.72];
  const cols = 41;
  const rows = 7;
  const pos = new Float32Array(cols * rows * 3);
  const uv = new Float32Array(cols * rows * 2);
  const puff = new Float32Array(cols * rows);
  for (let i = 0; i < rows; i += 1) {
    const v = i / (rows - 1);
    for (let j = 0; j < cols; j += 1) {
      const x = -BANGS_X + (2 * BANGS_X * j) / (cols - 1);
      const y0 = evalSheepBangsEdgeY(x);
      const y = y0 + (bangsTopY(x) - y0) * v;
      const roll = Math.sin(Math.PI * Math.min(1, v * 1.6));
      const len = Math.hypot(x, y, 0.6) || 1;
      const B = evalFleeceLobeField(FRINGE_LOBES, x / len, y / len, 0.6 / len, FIELD_WIDTH.fringe);
      const o = i * cols + j;
      pos[o * 3] = x;
      pos[o * 3 + 1] = y;
      pos[o * 3 + 2] = frontSurfaceZ(r, x, y, 0.012 + 0.05 * roll + 0.5 * B);
      uv[o * 2] = j / (cols - 1);
      uv[o * 2 + 1] = v;
      puff[o] = clamp(0.35 + 0.65 * B / 0.095 * roll + 0.15 * evalLambswoolPuff(8 * x, v), 0.05, 1);
    }
  }
  const g = gridGeometry(THREE, pos, uv, rows, cols, false);
  g.setAttribute('aPuff', new THREE.Float32BufferAttribute(puff, 1));
  return g;
}

// A soft band just under the fringe, on the face: alpha 1 at the fringe fading to 0 below it.
function createSheepHoodBangsShadowGeo(THREE, headRadii = [0.8, 0.71, 0.72]) {
  const r = [headRadii[0] ?? 0.8, headRadii[1] ?? 0.71, headRadii[2] ?? 0.72];
  const cols = 41;
  const rows = 3;
  const pos = new Float32Array(cols * rows * 3);
  const uv = new Float32Array(cols * rows * 2);
  const alpha = new Float32Array(cols * rows);
  for (let i = 0; i < rows; i += 1) {
    for (let j = 0; j < cols; j += 1) {
      const x = -BANGS_X + (2 * BANGS_X * j) / (cols - 1);
      const y = evalSheepBangsEdgeY(x) + 0.02 - 0.055 * i;
      const o = i * cols + j;
      pos[o * 3] = x;
      pos[o * 3 + 1] = y;
      pos[o * 3 + 2] = frontSurfaceZ(r, x, y, 0.006);
      uv[o * 2] = j / (cols - 1);
      uv[o * 2 + 1] = i / (rows - 1);
      alpha[o] = [0.85, 0.5, 0][i] * (1 - smoothstep(0.3, 0.39, Math.abs(x)));
    }
  }
  const g = gridGeometry(THREE, pos, uv, rows, cols, false);
  g.setAttribute('aAlpha', new THREE.Float32BufferAttribute(alpha, 1));
  return g;
}

// The shadow's material: per-vertex alpha times `opacity`, fragments under 0.004 discarded.
function createSheepHoodBangsShadowMat(THREE, color = '#8c6f5a', opacity = 0.22) {
  return createFaceContactAOMaterial(color, opacity);
}

// --- Tail ---

function createSheepTailGeo(THREE) {
  const g = new THREE.SphereGeometry(0.24, 28, 20);
  const pos = g.attributes.position;
  const puff = new Float32Array(pos.count);
  for (let i = 0; i < pos.count; i += 1) {
    const x = pos.getX(i);
    const y = pos.getY(i);
    const z = pos.getZ(i);
    const l = Math.hypot(x, y, z) || 1;
    const W = evalFleeceLobeField(TAIL_LOBES, x / l, y / l, z / l, FIELD_WIDTH.tail);
    const I = evalLambswoolPuff(Math.atan2(z, x), Math.acos(clamp(y / l, -1, 1)) * 2);
    const s = 0.9 + 1.15 * W;
    pos.setXYZ(i, x * s * 1.08, y * s * 0.96, z * s * 0.98);
    puff[i] = clamp(0.78 * (W / 0.24) + 0.22 * I, 0.06, 1);
  }
  g.setAttribute('aPuff', new THREE.Float32BufferAttribute(puff, 1));
  g.computeVertexNormals();
  g.computeBoundingSphere();
  return g;
}

// A constant puff for parts without a fleece field (the sheep's default 0.88).
function attachConstantPuffAttribute(geometry, value = 0.88) {
  return attachPuff(geometry, value);
}

// --- Materials ---

// A custom skin image replaces the base colour where one is set.
const MAP_UNIFORMS = 'uniform sampler2D uMap;\nuniform float uUseMap;';
const BASE_COLOR = '  vec3 base = uUseMap > 0.5 ? texture2D(uMap, vUv).rgb : uBaseColor;';

const WOOL_FRAGMENT = `${SOFT_FRAGMENT_HEAD(`uniform float uPuffStrength;\nuniform float uShadeStrength;\n${MAP_UNIFORMS}`, 'varying float vPuff;', '0.18, 0.74, 0.64', '-0.42, -0.18, 0.88')}
${BASE_COLOR}
  float shadeBand = smoothstep(0.56, 0.14, ndotl);
  float lightBand = smoothstep(0.58, 0.94, ndotl);
  float underBounce = smoothstep(0.44, 0.88, fill) * 0.10;
  float crease = smoothstep(0.56, 0.06, vPuff) * uPuffStrength;
  float peak = smoothstep(0.58, 0.95, vPuff) * uPuffStrength;
  vec3 col = mix(base, uShadeColor, clamp(shadeBand * uShadeStrength + crease * 0.46, 0.0, 0.70));
  col = mix(col, uLightColor, clamp(lightBand * 0.42 + peak * 0.48 + underBounce, 0.0, 0.74));
  col = mix(col, uRimColor, 0.20 * pow(facing, 2.1));
  col = mix(col, uShadeColor, pow(facing, 2.8) * uGrazingAmt);
  gl_FragColor = vec4(col, 1.0);
}`;

const DOME_VERTEX = softVertexShader('', '');
const DOME_FRAGMENT = `${SOFT_FRAGMENT_HEAD(`uniform float uShadeAmt;\n${MAP_UNIFORMS}`, '', '0.18, 0.72, 0.66', '0.0, 0.0, 1.0')}
${BASE_COLOR}
  float shadeBand = smoothstep(0.54, 0.14, ndotl);
  float lightBand = smoothstep(0.62, 0.95, ndotl);
  float grazing = pow(facing, 3.0);
  vec3 col = mix(base, uShadeColor, clamp(shadeBand * uShadeAmt + 0.18 * grazing, 0.0, 0.56));
  col = mix(col, uLightColor, 0.28 * lightBand);
  gl_FragColor = vec4(col, 1.0);
}`;

const colorOf = (v, fallback) => pickHex(v, fallback).toLowerCase();

function colorProperty(material) {
  Object.defineProperty(material, 'color', { configurable: true, get: () => material.uniforms.uBaseColor.value });
  return material;
}

function createSheepWoolMaterial(THREE, skin, { puffStrength = 1, shadeStrength = 0.52, grazingAmt = 0.34, doubleSide = false } = {}) {
  const m = new THREE.ShaderMaterial({
    uniforms: {
      uBaseColor: { value: new THREE.Color() }, uLightColor: { value: new THREE.Color() }, uShadeColor: { value: new THREE.Color() },
      uRimColor: { value: new THREE.Color() }, uIsDark: { value: 0 }, uPuffStrength: { value: puffStrength },
      uShadeStrength: { value: shadeStrength }, uGrazingAmt: { value: grazingAmt }, uMap: { value: null }, uUseMap: { value: 0 },
    },
    vertexShader: PUFF_VERTEX,
    fragmentShader: WOOL_FRAGMENT,
    side: doubleSide ? THREE.DoubleSide : THREE.FrontSide,
    clipping: true,
  });
  m.userData.isSheepWoolMaterial = true;
  colorProperty(m);
  updateSheepWoolMaterial(m, skin);
  return m;
}

function updateSheepWoolMaterial(material, skin, options = {}) {
  const u = material.uniforms;
  const s = skin || {};
  u.uBaseColor.value.set(colorOf(s.fur, '#fff8ee'));
  u.uLightColor.value.set(colorOf(s.furLight, '#ffffff'));
  u.uShadeColor.value.set(colorOf(s.furShade, '#d9c5ae'));
  u.uRimColor.value.copy(u.uLightColor.value);
  if (typeof options.puffStrength === 'number') u.uPuffStrength.value = options.puffStrength;
  if (typeof options.shadeStrength === 'number') u.uShadeStrength.value = options.shadeStrength;
  if (typeof options.grazingAmt === 'number') u.uGrazingAmt.value = options.grazingAmt;
  return material;
}

function createSheepDomeMaterial(THREE, base, shade, light, { shadeAmt = 0.4, doubleSide = false } = {}) {
  const m = new THREE.ShaderMaterial({
    uniforms: {
      uBaseColor: { value: new THREE.Color() }, uLightColor: { value: new THREE.Color() }, uShadeColor: { value: new THREE.Color() },
      uShadeAmt: { value: shadeAmt }, uMap: { value: null }, uUseMap: { value: 0 },
    },
    vertexShader: DOME_VERTEX,
    fragmentShader: DOME_FRAGMENT,
    side: doubleSide ? THREE.DoubleSide : THREE.FrontSide,
    clipping: true,
  });
  m.userData.isSheepDomeMaterial = true;
  colorProperty(m);
  updateSheepDomeMaterial(m, base, shade, light);
  return m;
}

function updateSheepDomeMaterial(material, base, shade, light) {
  const u = material.uniforms;
  u.uBaseColor.value.set(colorOf(base, '#fff1df'));
  u.uShadeColor.value.set(colorOf(shade, colorOf(base, '#eccfb3')));
  u.uLightColor.value.set(colorOf(light, '#ffffff'));
  return material;
}

// Draws a custom skin image in place of the base colour (null restores the colour).
function setSheepMaterialMap(material, texture) {
  material.uniforms.uMap.value = texture || null;
  material.uniforms.uUseMap.value = texture ? 1 : 0;
}

export {
  setSheepMaterialMap, HEAD_CAP_LOBES, BODY_LOBES, TAIL_LOBES, FRINGE_LOBES, FRINGE_BEAD_XS, FIELD_WIDTH, BODY_PROFILE, evalFleeceLobeField,
  evalSheepCapEdge, evalSheepBangsEdgeY, createSheepBodyGeo, createSheepHeadFleeceGeo, createSheepHoodBangsGeo,
  createSheepHoodBangsShadowGeo, createSheepHoodBangsShadowMat, createSheepTailGeo, attachConstantPuffAttribute,
  createSheepWoolMaterial, updateSheepWoolMaterial, createSheepDomeMaterial, updateSheepDomeMaterial,
};
