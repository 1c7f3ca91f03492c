// The default cat's body out of procedural meshes and the handles the animation moves.
import {
  makeSausage, makeSpline, makeFacePatchGeometry, CAT_HEAD_ELLIPSOID_R, cushionFloorY,
} from '../../petLimbGeometry3D.js?v=1';
import { createCatCoatMaterial } from '../../catFurLayers.js?v=1';
import { createEdgeGripPaw3D } from '../../edgeDockPaw3D.js?v=1';
import { createSculptedChestRuffGeometry } from '../../catFurLayers.js?v=1';
import { computeCatScruffSection } from '../../catStretchPose.js?v=1';
import { deformCurledSleepVertex } from '../../catSleepPose.js?v=1';
import { createYarnState, YARN_R, ROPE_NODES } from './catYarnPlay.js?v=1';
import { createDizzySpiralEye, createDizzyHalo } from '../../dizzyVisuals3D.js?v=1';

const HEAD_R = CAT_HEAD_ELLIPSOID_R;
const STRAIGHT_LID_COLS = 16;
const STRAIGHT_LID_ROWS = 6;
const STRIPE_PATCHES = Object.freeze([
  [-0.25, 0.43, 0.028, 0.115, 0.34], [-0.09, 0.47, 0.026, 0.13, 0.11], [0.09, 0.47, 0.026, 0.13, -0.11], [0.25, 0.43, 0.028, 0.115, -0.34],
  [-0.63, 0.05, 0.105, 0.021, -0.18], [0.63, 0.05, 0.105, 0.021, 0.18], [-0.61, -0.06, 0.088, 0.018, -0.28], [0.61, -0.06, 0.088, 0.018, 0.28],
]);
const BODY_Y = [0, 0.07, 0.3, 0.6, 0.95, 1.3, 1.6, 1.85, 2.02, 2.5];
const BODY_W_Y = [0, 0.07, 0.3, 0.62, 0.95, 1.3, 1.6, 1.85, 2.02, 2.5];
const BODY_FB_Y = [0, 0.07, 0.3, 0.6, 0.95, 1.3, 1.6, 1.9, 2.02, 2.5];
const BODY_W = [0.86, 0.9, 1, 1.03, 0.93, 0.75, 0.58, 0.47, 0.41, 0.37];
const BODY_F = [0.34, 0.36, 0.4, 0.43, 0.43, 0.43, 0.45, 0.42, 0.4, 0.36];
const BODY_B = [-1.14, -1.19, -1.32, -1.38, -1.24, -1, -0.76, -0.56, -0.5, -0.44];
const BODY_HEIGHT = 2.5;

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const smooth = (a, b, x) => {
  const u = clamp((x - a) / (b - a), 0, 1);
  return u * u * (3 - 2 * u);
};

// --- Materials ---

function flat(THREE, color, opts = {}) {
  return new THREE.MeshBasicMaterial({ color, ...opts });
}

function onFace(THREE, color, layer = 1, opts = {}) {
  return new THREE.MeshBasicMaterial({ color, side: THREE.DoubleSide, polygonOffset: true, polygonOffsetFactor: -4 * layer, polygonOffsetUnits: -4 * layer, ...opts });
}

function createCatMaterials(r) {
  const T = r.THREE;
  const M = {
    body: createCatCoatMaterial(T, { zoneMode: 1, solidColor: '#111111' }),
    head: createCatCoatMaterial(T, { zoneMode: 0, solidColor: '#111111' }),
    tail: createCatCoatMaterial(T, { zoneMode: 3, solidColor: '#111111' }),
    armL: createCatCoatMaterial(T, { zoneMode: 5, solidColor: '#111111' }),
    armR: createCatCoatMaterial(T, { zoneMode: 5, solidColor: '#111111' }),
    earL: createCatCoatMaterial(T, { zoneMode: 4, solidColor: '#111111', side: T.DoubleSide }),
    earR: createCatCoatMaterial(T, { zoneMode: 4, solidColor: '#111111', side: T.DoubleSide }),
    ruff: createCatCoatMaterial(T, { zoneMode: 2, solidColor: '#ffffff', side: T.DoubleSide }),
    line: flat(T, '#6d6b65', { side: T.BackSide }),
    pawL: flat(T, '#111111'), pawR: flat(T, '#111111'), hindPaw: flat(T, '#111111'), pad: flat(T, '#e8a4b0'),
    muzzle: flat(T, '#f7f5ef'), earInner: flat(T, '#111111', { side: T.DoubleSide }), earTuft: flat(T, '#111111'),
    earFurn: flat(T, '#f3eadf'), mouthLine: flat(T, '#c8bfb2'), tongue: flat(T, '#f08a98'),
    eyeRing: onFace(T, '#ffffff', 1), liner: onFace(T, '#151412', 0.5), pupil: onFace(T, '#111111', 2), spark: onFace(T, '#ffffff', 3),
    lid: onFace(T, '#111111', 4), shut: onFace(T, '#ffffff', 2), stripe: onFace(T, '#585652', 0.5), blush: onFace(T, '#f08f9c', 0.7, { transparent: true, opacity: 0.7 }),
    nose: onFace(T, '#ffffff', 2), whisker: flat(T, '#f7f5ef'), whiskerOut: flat(T, '#7d7a74'),
    mouthCavity: onFace(T, '#c84b66', 3), mouthShade: onFace(T, '#963049', 4), mouthTongue: onFace(T, '#ff9eb5', 5),
    hpMain: flat(T, '#6fa382'), hpAccent: flat(T, '#b6dfc5'), hpCushion: flat(T, '#2a2927'), hpMetal: flat(T, '#c9cdd3'), hpRim: flat(T, '#1b1a18'),
    crownMain: flat(T, '#f6c945'), crownShade: flat(T, '#d59622'), crownPearl: flat(T, '#ffe388'), crownGem: flat(T, '#e84a5f'), crownRim: flat(T, '#5a3a12'),
    yarn: flat(T, '#ef7560'), yarnRibbon: [flat(T, '#f2816c'), flat(T, '#e46753'), flat(T, '#f6937e')], yarnRim: flat(T, '#1e1d1b', { side: T.BackSide }),
    shadow: flat(T, '#1e1d1b', { transparent: true, opacity: 0.18, depthWrite: false }),
    matSide: flat(T, '#d6c3a5'),
  };
  r.M = M;
  return M;
}

// --- Geometry helpers ---

function gridGeometry(THREE, cols, rows, fn) {
  const pos = new Float32Array((cols + 1) * (rows + 1) * 3);
  const uv = new Float32Array((cols + 1) * (rows + 1) * 2);
  const p = { x: 0, y: 0, z: 0 };
  for (let j = 0; j <= rows; j += 1) {
    for (let i = 0; i <= cols; i += 1) {
      const k = j * (cols + 1) + i;
      fn(i / cols, j / rows, p);
      pos.set([p.x, p.y, p.z], k * 3);
      uv.set([i / cols, j / rows], k * 2);
    }
  }
  const index = [];
  for (let j = 0; j < rows; j += 1) {
    for (let i = 0; i < cols; i += 1) {
      const a = j * (cols + 1) + i;
      const b = a + 1;
      const c = a + cols + 1;
      const d = c + 1;
      index.push(a, c, b, b, c, d);
    }
  }
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
  g.setAttribute('uv', new THREE.BufferAttribute(uv, 2));
  g.setIndex(index);
  g.computeVertexNormals();
  return g;
}

function bodySection(THREE) {
  const w = makeSpline(THREE, BODY_W_Y.map((y, i) => [y, BODY_W[i]]));
  const f = makeSpline(THREE, BODY_FB_Y.map((y, i) => [y, BODY_F[i]]));
  const b = makeSpline(THREE, BODY_FB_Y.map((y, i) => [y, BODY_B[i]]));
  return (u, v, out) => {
    const y = v * BODY_HEIGHT;
    const round = Math.sqrt(Math.max(0, 1 - (1 - Math.min(1, y / 0.12)) ** 2));
    const haunch = 0.24 * smooth(1.15, 1.95, y);
    const chest = 0.12 * smooth(0.55, 1.4, y) * (1 - smooth(1.6, 2.25, y));
    const shoulders = 0.34 * smooth(1.72, 2.2, y);
    const G = (1 + haunch) * (1 + chest) * (1 + shoulders);
    const depthMul = 1 + 0.3 * ((1 + haunch) * (1 + chest) - 1);
    const shrink = 0.8 * smooth(2.17, 2.46, y);
    const hw = w(y) * G * round * (1 - shrink);
    const fy = f(y);
    const by = b(y);
    const hd = ((fy - by) / 2) * depthMul * round * (1 - shrink);
    const cz = (fy + by) / 2 + 0.1 * shrink;
    const th = u * Math.PI * 2;
    out.x = Math.cos(th) * hw;
    out.y = y;
    out.z = cz + Math.sin(th) * hd;
  };
}

function latheEar(THREE, { curled = false, inner = false } = {}) {
  const profile = [[0, 0.32], [0.14, 0.3], [0.36, 0.225], [0.54, 0.135], [0.64, 0.064], [0.675, 0]];
  const pts = profile.map(([h, rad]) => new THREE.Vector2(rad * (inner ? 0.72 : 1), h * (inner ? 0.9 : 1)));
  const g = new THREE.LatheGeometry(pts, 32);
  const pos = g.attributes.position;
  for (let i = 0; i < pos.count; i += 1) {
    let x = pos.getX(i);
    let y = pos.getY(i);
    let z = pos.getZ(i) * 0.48;
    if (inner) z = Math.max(z, 0) * 0.6 + 0.02;
    if (curled && y > 0.24) {
      const k = (y - 0.24) / 0.435;
      z -= 0.38 * k * k;
      y -= 0.11 * k * k;
      x *= 1 + 0.16 * k;
    }
    pos.setXYZ(i, x, y, z);
  }
  g.computeVertexNormals();
  return g;
}

function sphereMesh(r, material, sx, sy, sz, x = 0, y = 0, z = 0) {
  const m = new r.THREE.Mesh(r._unitSphere, material);
  m.scale.set(sx, sy, sz);
  m.position.set(x, y, z);
  return m;
}

function tubeAlong(THREE, points, radius, material, segments = 16) {
  const curve = new THREE.CatmullRomCurve3(points.map((p) => new THREE.Vector3(...p)));
  return new THREE.Mesh(new THREE.TubeGeometry(curve, segments, radius, 8, false), material);
}

function facePatch(r, material, renderOrder = 3) {
  const m = new r.THREE.Mesh(makeFacePatchGeometry(r.THREE), material);
  m.renderOrder = renderOrder;
  m.frustumCulled = false;
  return m;
}

// --- Builders ---

function buildWhiskers(r, head) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  const straight = new T.Group();
  const curly = new T.Group();
  for (const sigma of [-1, 1]) {
    for (let i = 0; i < 3; i += 1) {
      for (const [set, yaw, roll, scale, pts] of [
        [straight, -0.46 * sigma, sigma * (0.16 - 0.18 * i), 0.88, null],
        [curly, -0.42 * sigma, sigma * (0.18 - 0.16 * i), 0.84, [[0, 0, 0], [0.09 * sigma, 0.028, 0.012], [0.18 * sigma, -0.024, -0.01], [0.27 * sigma, 0.022, 0.014], [0.35 * sigma, -0.03, -0.006]]],
      ]) {
        const root = new T.Group();
        root.position.set(0.42 * sigma, -0.12 - 0.075 * i, 0.55);
        root.rotation.set(0, yaw, roll);
        root.scale.setScalar(scale);
        const line = pts
          ? pts.map(([x, y, z]) => new T.Vector3(x, y, z))
          : new T.QuadraticBezierCurve3(new T.Vector3(0, 0, 0), new T.Vector3(0.25 * sigma, 0.005, 0), new T.Vector3(0.48 * sigma, -0.07, 0)).getPoints(13);
        const half = Math.floor(line.length / 2);
        root.add(new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3(line.slice(0, half + 1)), 8, 0.01, 5), M.whisker));
        root.add(new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3(line.slice(half)), 8, 0.009, 5), M.whiskerOut));
        set.add(root);
      }
    }
  }
  curly.visible = false;
  group.add(straight, curly);
  head.add(group);
  return { group, straight, curly };
}

const WHISKER_LIFT = 0.01;

// Each whisker root 0.01 in front of the head's surface as it is now (its shape and the skin's head scale),
// found by a ray along the depth axis through the head mesh's own geometry.
function placeWhiskerRoots(r, headScale) {
  const T = r.THREE;
  const sx = HEAD_R[0] * headScale[0];
  const sy = HEAD_R[1] * headScale[1];
  const sz = HEAD_R[2] * headScale[2];
  const probe = new T.Mesh(r.headMesh.geometry, r.headMesh.material);
  const ray = new T.Raycaster();
  const back = new T.Vector3(0, 0, -1);
  const hits = [];
  for (const set of [r.whiskers.straight, r.whiskers.curly]) {
    for (const root of set.children) {
      const p = root.position;
      ray.set(new T.Vector3(p.x / sx, p.y / sy, 4), back);
      hits.length = 0;
      probe.raycast(ray, hits);
      const front = hits.length ? Math.max(...hits.map((h) => h.point.z)) : Math.sqrt(Math.max(0.03, 1 - (p.x / sx) ** 2 - (p.y / sy) ** 2));
      p.z = front * sz + WHISKER_LIFT;
    }
  }
}

function buildEyes(r, head) {
  const M = r.M;
  const eyes = {};
  for (const side of ['L', 'R']) {
    const e = {
      liner: facePatch(r, M.liner, 4), ring: facePatch(r, M.eyeRing, 5), hole: facePatch(r, M.pupil, 6),
      spark1: facePatch(r, M.spark, 7), spark2: facePatch(r, M.spark, 7), starH: facePatch(r, M.spark, 7), starV: facePatch(r, M.spark, 7),
      halfLid: facePatch(r, M.lid, 8), angryLid: null, happyArc: null, sleepArc: null, chevron: null,
    };
    const lidGeo = gridGeometry(r.THREE, STRAIGHT_LID_COLS, STRAIGHT_LID_ROWS, (u, v, out) => { out.x = u; out.y = v; out.z = 0; });
    e.angryLid = new r.THREE.Mesh(lidGeo, M.lid);
    e.angryLid.renderOrder = 9;
    e.angryLid.frustumCulled = false;
    for (const key of Object.keys(e)) {
      if (e[key]) {
        e[key].visible = false;
        head.add(e[key]);
      }
    }
    e.arcKeys = { happyArc: new Float64Array(6).fill(NaN), sleepArc: new Float64Array(6).fill(NaN) };
    eyes[side] = e;
  }
  return eyes;
}

function buildFace(r, head) {
  const M = r.M;
  const face = {
    eyes: buildEyes(r, head), blushL: facePatch(r, M.blush, 3), blushR: facePatch(r, M.blush, 3), nose: facePatch(r, M.nose, 4),
    stripes: STRIPE_PATCHES.map(() => facePatch(r, M.stripe, 2)),
  };
  for (const m of [face.blushL, face.blushR, face.nose, ...face.stripes]) head.add(m);
  face.stripes.forEach((m) => { m.visible = false; });
  return face;
}

// Spiral eyes on the face and a halo of three stars circling above the head.
function buildDizzy(r, head) {
  const T = r.THREE;
  const [spiralL, spiralR] = ['L', 'R'].map((side) => {
    const eye = createDizzySpiralEye(T, { radius: 0.195, tubeRadius: 0.026, turns: 2.15, color: '#ffffff', bgColor: '#f7f3e8', bgRadiusScale: 1.15 });
    eye.group.position.set(side === 'L' ? -0.34 : 0.34, 0.14, 0.62);
    head.add(eye.group);
    return eye;
  });
  const halo = createDizzyHalo(T, { radiusX: 0.74, radiusZ: 0.4, yOffset: 1.02, tiltX: 0.22 });
  head.add(halo.group);
  return { spiralL, spiralR, halo };
}

function lipShape(THREE, width, depth) {
  const s = new THREE.Shape();
  s.moveTo(-width / 2, 0);
  s.quadraticCurveTo(-width / 2, -depth, 0, -depth);
  s.quadraticCurveTo(width / 2, -depth, width / 2, 0);
  s.quadraticCurveTo(0, depth * 0.16, -width / 2, 0);
  return new THREE.ShapeGeometry(s, 12);
}

function buildYawnMouth(r, head) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  const cavity = new T.Mesh(lipShape(T, 0.37, 0.28), M.mouthCavity);
  const shade = new T.Mesh(lipShape(T, 0.33, 0.12), M.mouthShade);
  const tongue = new T.Mesh(lipShape(T, 0.26, 0.12), M.mouthTongue);
  shade.position.z = 0.002;
  tongue.position.set(0, -0.15, 0.004);
  for (const m of [cavity, shade, tongue]) m.renderOrder = 9;
  group.add(cavity, shade, tongue);
  group.position.set(0, -0.102, 0.96 * HEAD_R[2] * 0.85 + 0.02);
  group.visible = false;
  head.add(group);
  return { group, cavity, shade, tongue };
}

function buildHeadItems(r, head) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  head.add(group);
  const classic = new T.Group();
  const band = [[-0.91, -0.02, 0], [-0.87, 0.55, 0], [-0.45, 0.89, 0], [0, 0.96, 0], [0.45, 0.89, 0], [0.87, 0.55, 0], [0.91, -0.02, 0]];
  classic.add(tubeAlong(T, band, 0.084, M.hpRim, 32), tubeAlong(T, band, 0.068, M.hpMain, 32));
  for (const s of [-1, 1]) {
    classic.add(sphereMesh(r, M.hpRim, 0.155, 0.265, 0.225, 0.91 * s, -0.05, 0), sphereMesh(r, M.hpMain, 0.14, 0.245, 0.205, 0.915 * s, -0.05, 0));
    classic.add(sphereMesh(r, M.hpCushion, 0.078, 0.205, 0.175, 0.84 * s, -0.05, 0), sphereMesh(r, M.hpAccent, 0.038, 0.105, 0.105, 1.02 * s, -0.05, 0));
  }
  const retro = new T.Group();
  const small = band.map(([x, y, z]) => [x * 0.96, y * 0.96, z]);
  for (const dz of [-0.042, 0.042]) retro.add(tubeAlong(T, small.map(([x, y]) => [x, y, dz]), 0.017, M.hpMetal, 32));
  for (const s of [-1, 1]) {
    const rim = new T.Mesh(new T.CylinderGeometry(0.21, 0.21, 0.092, 24), M.hpRim);
    const cup = new T.Mesh(new T.CylinderGeometry(0.195, 0.195, 0.082, 24), M.hpMain);
    const cap = new T.Mesh(new T.CylinderGeometry(0.14, 0.14, 0.02, 20), M.hpMetal);
    for (const [m, x] of [[rim, 0.89], [cup, 0.895], [cap, 0.945]]) {
      m.rotation.z = Math.PI / 2;
      m.position.set(x * s, -0.06, 0);
      retro.add(m);
    }
  }
  const crown = new T.Group();
  const pivot = new T.Group();
  pivot.position.set(0.065, 0.632, 0.055);
  pivot.rotation.set(0.08, 0, -0.15);
  const crownBand = new T.Mesh(new T.CylinderGeometry(0.258, 0.214, 0.16, 5, 1, true), M.crownMain);
  crownBand.material = M.crownMain;
  crownBand.position.y = 0.08;
  const rim = new T.Mesh(new T.TorusGeometry(0.22, 0.024, 8, 30), M.crownShade);
  rim.rotation.x = Math.PI / 2;
  const cap = new T.Mesh(new T.CircleGeometry(0.214, 20), M.crownShade);
  cap.rotation.x = -Math.PI / 2;
  cap.position.y = 0.01;
  pivot.add(crownBand, rim, cap);
  for (let i = 0; i < 5; i += 1) {
    const a = (i / 5) * Math.PI * 2;
    const x = Math.sin(a) * 0.258;
    const z = Math.cos(a) * 0.258;
    pivot.add(sphereMesh(r, M.crownRim, 0.056, 0.056, 0.056, x, 0.18, z), sphereMesh(r, M.crownPearl, 0.044, 0.044, 0.044, x, 0.18, z + 0.004));
  }
  pivot.add(sphereMesh(r, M.crownGem, 0.044, 0.044, 0.03, 0, 0.08, 0.245), sphereMesh(r, M.crownGem, 0.029, 0.029, 0.02, -0.12, 0.08, 0.215), sphereMesh(r, M.crownGem, 0.029, 0.029, 0.02, 0.12, 0.08, 0.215));
  crown.add(pivot);
  for (const g of [classic, retro, crown]) {
    g.visible = false;
    group.add(g);
  }
  r.headphoneModels = { classic, retro, glasses: crown };
  r.headphonesGroup = group;
  return { group, classic, retro, crown, crownPivot: pivot };
}

function buildEars(r, head) {
  const T = r.THREE;
  const M = r.M;
  r._earGeo = { plain: latheEar(T), curled: latheEar(T, { curled: true }), inner: latheEar(T, { inner: true }), innerCurled: latheEar(T, { inner: true, curled: true }) };
  const ears = {};
  for (const side of ['L', 'R']) {
    const s = side === 'L' ? -1 : 1;
    const group = new T.Group();
    group.position.set(0.44 * s, 0.28, -0.04);
    group.rotation.z = -0.23 * s;
    const mesh = new T.Mesh(r._earGeo.plain, side === 'L' ? M.earL : M.earR);
    const inner = new T.Mesh(r._earGeo.inner, M.earInner);
    inner.position.z = 0.012;
    const furn = [0, 1, 2].map((i) => sphereMesh(r, M.earFurn, 0.05, 0.09, 0.04, (i - 1) * 0.06 * -s, 0.12 + i * 0.05, 0.06));
    const tufts = [0, 1].map((i) => {
      const c = new T.Mesh(new T.ConeGeometry(0.044, 0.145, 8), M.earTuft);
      c.position.set(i * 0.03 * -s, 0.72, 0);
      return c;
    });
    for (const m of [...furn, ...tufts]) m.visible = false;
    group.add(mesh, inner, ...furn, ...tufts);
    head.add(group);
    ears[side] = { group, mesh, inner, furn, tufts, side: s };
  }
  return ears;
}

function buildHindFeet(r) {
  const T = r.THREE;
  const M = r.M;
  return [-1, 1].map((s) => {
    const group = new T.Group();
    group.position.set(0.56 * s, 0.1, 0.28);
    group.scale.setScalar(0.92);
    const thigh = sphereMesh(r, M.body, 0.24, 0.19, 0.26, 0, 0.12, -0.1);
    thigh.visible = false;
    const rim = sphereMesh(r, M.line, 0.218, 0.12, 0.33, 0, 0, 0);
    const foot = sphereMesh(r, M.hindPaw, 0.2, 0.11, 0.31, 0, 0, 0);
    const pad = sphereMesh(r, M.pad, 0.1, 0.02, 0.12, 0, -0.09, 0.02);
    group.add(thigh, rim, foot, pad);
    r.cat.add(group);
    return { group, thigh, rim, foot, pad, side: s, rest: { x: 0.56 * s, y: 0.1, z: 0.28 } };
  });
}

function buildSolePad(r, parent) {
  const M = r.M;
  const g = new r.THREE.Group();
  g.add(sphereMesh(r, M.pad, 0.105, 0.024, 0.115, 0, -0.095, -0.02));
  g.add(sphereMesh(r, M.pad, 0.036, 0.02, 0.044, 0, -0.088, 0.145));
  g.add(sphereMesh(r, M.pad, 0.034, 0.02, 0.042, -0.082, -0.083, 0.105));
  g.add(sphereMesh(r, M.pad, 0.034, 0.02, 0.042, 0.082, -0.083, 0.105));
  parent.add(g);
  return g;
}

function buildBloomPads(r, parent) {
  const M = r.M;
  const g = new r.THREE.Group();
  const palm = [sphereMesh(r, M.pad, 0.07, 0.022, 0.056, 0, -0.09, 0.02), sphereMesh(r, M.pad, 0.05, 0.02, 0.044, -0.044, -0.09, -0.02), sphereMesh(r, M.pad, 0.05, 0.02, 0.044, 0.044, -0.09, -0.02)];
  const toes = [0, 1, 2, 3].map(() => {
    const t = sphereMesh(r, M.pad, 0.042, 0.022, 0.052, 0, -0.085, 0.1);
    t.rotation.x = -0.34;
    return t;
  });
  g.add(...palm, ...toes);
  g.visible = false;
  parent.add(g);
  return { group: g, palm, toes };
}

function buildForelimbs(r) {
  const T = r.THREE;
  const M = r.M;
  r._limbCurves = {};
  const paws = {};
  for (const side of ['L', 'R']) {
    const rim = makeSausage(T, M.line, 1, { seg: 24, sides: 12, withNormals: true });
    const core = makeSausage(T, side === 'L' ? M.armL : M.armR, 2, { seg: 24, sides: 12, withNormals: true });
    const root = sphereMesh(r, side === 'L' ? M.armL : M.armR, 0.2, 0.2, 0.2);
    const foot = new T.Group();
    foot.scale.setScalar(0.92);
    const footRim = sphereMesh(r, M.line, 0.21, 0.14, 0.26);
    const paw = new T.Mesh(new T.SphereGeometry(1, 44, 24), side === 'L' ? M.pawL : M.pawR);
    paw.scale.set(0.19, 0.12, 0.235);
    const pad = buildSolePad(r, foot);
    const bloom = buildBloomPads(r, foot);
    foot.add(footRim, paw);
    const dockPaw = createEdgeGripPaw3D(T, { species: 'cat', furMat: side === 'L' ? M.pawL : M.pawR, lineMat: M.line, scale: 1.06, widthScale: 1 });
    foot.add(dockPaw.group);
    r.scene.add(rim, core, root, foot);
    r._limbCurves[side] = new T.QuadraticBezierCurve3(new T.Vector3(), new T.Vector3(), new T.Vector3());
    paws[side] = {
      side, sign: side === 'L' ? -1 : 1, rim, core, root, foot, footRim, paw, pad, bloom, dockPaw,
      position: foot.position, target: new T.Vector3(), vel: new T.Vector3(), strikeFrom: new T.Vector3(), strikeSeq: -1, visible: true,
    };
  }
  r.vPaws = paws;
  r.dockPaws = { L: paws.L.dockPaw, R: paws.R.dockPaw };
  return paws;
}

function paintSoftEllipse(THREE, size, color, inner) {
  const c = globalThis.document.createElement('canvas');
  c.width = size;
  c.height = size;
  const g = c.getContext('2d');
  const grad = g.createRadialGradient(size / 2, size / 2, size * inner, size / 2, size / 2, size / 2);
  grad.addColorStop(0, color);
  grad.addColorStop(1, 'rgba(30,29,27,0)');
  g.fillStyle = grad;
  g.fillRect(0, 0, size, size);
  const t = new THREE.CanvasTexture(c);
  t.minFilter = THREE.LinearFilter;
  t.generateMipmaps = false;
  return t;
}

function buildMatAndShadow(r) {
  const T = r.THREE;
  const M = r.M;
  const doc = globalThis.document;
  r._matShadowTex = doc ? paintSoftEllipse(T, 128, 'rgba(30,29,27,0.55)', 0.1) : null;
  r._matTopTex = doc ? paintSoftEllipse(T, 128, 'rgba(242,230,210,1)', 0.72) : null;
  const mat = new T.Group();
  mat.position.set(0.08, 0, 0.9);
  const shadowMat = new T.MeshBasicMaterial({ map: r._matShadowTex, transparent: true, depthWrite: false, color: 0xffffff });
  const shadow = new T.Mesh(new T.PlaneGeometry(5.05, 3.22), shadowMat);
  shadow.rotation.x = -Math.PI / 2;
  shadow.position.y = 0.004;
  const topMat = new T.MeshBasicMaterial({ color: '#efe3cc', transparent: true });
  const sideMat = M.matSide.clone();
  sideMat.transparent = true;
  const cyl = new T.Mesh(new T.CylinderGeometry(1, 1.03, 0.056, 48), [sideMat, topMat, topMat]);
  cyl.scale.set(2.32, 1, 1.42);
  cyl.position.y = 0.028;
  mat.add(shadow, cyl);
  mat.visible = false;
  r.scene.add(mat);
  const floorMat = new T.MeshBasicMaterial({ map: r._matShadowTex, transparent: true, depthWrite: false });
  const floorShadow = new T.Mesh(new T.PlaneGeometry(2.85, 1.58), floorMat);
  floorShadow.rotation.x = -Math.PI / 2;
  floorShadow.position.set(0, 0.062, 0.92);
  floorShadow.visible = false;
  r.scene.add(floorShadow);
  r.catMat = { group: mat, shadow, top: topMat, side: sideMat, shadowMat };
  r.floorShadow = floorShadow;
}

function buildYarn(r) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  const ball = new T.Group();
  const core = new T.Mesh(r._unitSphere, M.yarn);
  core.scale.setScalar(YARN_R);
  const shell = new T.Mesh(r._unitSphere, M.yarnRim);
  shell.scale.setScalar(YARN_R * 1.11);
  ball.add(core, shell);
  [[0.3, 0.2, 0], [1.2, -0.4, 0.5], [-0.6, 0.9, 1.1]].forEach(([x, y, z], i) => {
    const rib = new T.Mesh(new T.TorusGeometry(0.945 * YARN_R, 0.029, 6, 32), M.yarnRibbon[i]);
    rib.rotation.set(x, y, z);
    ball.add(rib);
  });
  const hit = new T.Mesh(r._unitSphere, new T.MeshBasicMaterial({ visible: false }));
  hit.scale.setScalar(YARN_R * 1.62);
  hit.userData.yarnHit = true;
  ball.add(hit);
  const shadow = new T.Mesh(new T.CircleGeometry(1.06 * YARN_R, 24), M.shadow.clone());
  shadow.rotation.x = -Math.PI / 2;
  shadow.position.y = 0.006;
  const ropeRim = makeSausage(T, M.yarnRim, 1, { seg: 22, sides: 7 });
  const rope = makeSausage(T, M.yarn, 2, { seg: 22, sides: 7 });
  group.add(ball, shadow, ropeRim, rope);
  group.visible = false;
  r.scene.add(group);
  r.yarn = createYarnState();
  r.yarnGroup = { group, ball, core, shell, hit, shadow, rope, ropeRim, ropeCurve: new T.CatmullRomCurve3(Array.from({ length: ROPE_NODES }, () => new T.Vector3())) };
}

// The cat, its limbs, props and the handles of the animation.
function buildCatRig(r) {
  const T = r.THREE;
  const M = r.M || createCatMaterials(r);
  r._unitSphere = new T.SphereGeometry(1, 32, 24);
  const cat = new T.Group();
  cat.position.set(0, 0, 0.08);
  const upper = new T.Group();
  upper.matrixAutoUpdate = false;
  const torso = new T.Group();
  const bodyGeo = gridGeometry(T, 56, 44, bodySection(T));
  const bodyMesh = new T.Mesh(bodyGeo, M.body);
  bodyMesh.name = 'catBody';
  r.bodyBase = Float32Array.from(bodyGeo.attributes.position.array);
  torso.add(bodyMesh);
  const ruffGroup = new T.Group();
  const chestRuffMesh = new T.Mesh(createSculptedChestRuffGeometry(T), M.ruff);
  ruffGroup.add(chestRuffMesh);
  ruffGroup.visible = false;
  const neck = new T.Group();
  const back = new T.Group();
  neck.visible = false;
  back.visible = false;
  torso.add(ruffGroup, neck, back);
  const headFix = new T.Group();
  headFix.matrixAutoUpdate = false;
  const head = new T.Group();
  head.position.set(0, 2.28, 0.1);
  const headGeo = new T.SphereGeometry(1, 64, 48);
  const headMesh = new T.Mesh(headGeo, M.head);
  headMesh.name = 'catHead';
  r.headBase = Float32Array.from(headGeo.attributes.position.array);
  head.add(headMesh);
  const muzzle = new T.Group();
  muzzle.add(sphereMesh(r, M.muzzle, 0.16, 0.11, 0.1, -0.105, -0.185, 0.61), sphereMesh(r, M.muzzle, 0.16, 0.11, 0.1, 0.105, -0.185, 0.61), sphereMesh(r, M.muzzle, 0.12, 0.085, 0.095, 0, -0.245, 0.59));
  muzzle.visible = false;
  const tongue = sphereMesh(r, M.tongue, 0.06, 0.085, 0.04, 0.02, -0.36, 0.62);
  tongue.visible = false;
  head.add(muzzle, tongue);
  headFix.add(head);
  upper.add(torso, headFix);
  cat.add(upper);
  const tailGroup = new T.Group();
  const tailMesh = makeSausage(T, M.tail, 1, { seg: 40, sides: 14, withNormals: true });
  tailMesh.name = 'catTail';
  const tailRim = makeSausage(T, M.line, 0, { seg: 40, sides: 14 });
  tailGroup.add(tailRim, tailMesh);
  cat.add(tailGroup);
  r.scene.add(cat);
  // Named stores: Object.assign onto an object this size turns it into a dictionary, whose numbers are boxed.
  r.cat = cat;
  r.upper = upper;
  r.torso = torso;
  r.bodyMesh = bodyMesh;
  r.chestRuffGroup = ruffGroup;
  r.chestRuffMesh = chestRuffMesh;
  r.neckAccessoryGroup = neck;
  r.backAccessoryGroup = back;
  r.headFix = headFix;
  r.head = head;
  r.headMesh = headMesh;
  r.muzzle = muzzle;
  r.tongue = tongue;
  r.tailGroup = tailGroup;
  r.tailMesh = tailMesh;
  r.tailRim = tailRim;
  r.ears = buildEars(r, head);
  r.whiskers = buildWhiskers(r, head);
  r.face = buildFace(r, head);
  r.dizzyFx = buildDizzy(r, head);
  r.yawnMouth = buildYawnMouth(r, head);
  r.headItems = buildHeadItems(r, head);
  r.hindFeet = buildHindFeet(r);
  buildForelimbs(r);
  buildMatAndShadow(r);
  buildYarn(r);
  r._tailCurve = new T.CatmullRomCurve3(Array.from({ length: 7 }, () => new T.Vector3()), false, 'centripetal');
  r._tailPoints = r._tailCurve.points;
  return r;
}

// The body deformation: belly chub, drag sag with sway, the belly-up flop and the sleep curl.
const _scruff = { width: 1, depth: 1, swing: 0, shiftY: 0, shiftZ: 0 };
const _scruffIn = new Float64Array(3);
const _sleepOut = { x: 0, y: 0, z: 0 };

// The vertex loop of `deformCatBodyCore`, on its own: a long loop is entered optimised mid-way, and code
// after it that had not run yet would leave that code again on every call.
function deformBodyVertices(a, base, q, style) {
  const sag = q[0];
  const sway = q[1];
  const flop = q[2];
  const breath = q[3];
  const sleep = q[4];
  const chub = q[5];
  if (Math.abs(sag) < 0.002 && Math.abs(flop) < 0.002 && sleep < 0.002 && Math.abs(chub) < 0.004) {
    a.set(base);
    return;
  }
  const sq = _scruffIn;
  sq[1] = sag;
  sq[2] = sway;
  for (let i = 0; i < a.length; i += 3) {
    let x = base[i];
    let y = base[i + 1];
    let z = base[i + 2];
    if (Math.abs(chub) > 0.004 && y > 0.06 && y < 1.5) {
      const k = Math.sin(Math.PI * ((y - 0.06) / 1.44));
      const front = z > 0 ? 1 : 0.4;
      x *= 1 + (chub > 0 ? 0.17 : 0.14) * chub * k;
      z += (z > 0 ? 0.12 : -0.04) * chub * k * front;
    }
    if (sag > 0.002) {
      sq[0] = y;
      computeCatScruffSection(sq, _scruff);
      x = x * _scruff.width + _scruff.swing;
      z = z * _scruff.depth + _scruff.shiftZ;
      y += _scruff.shiftY;
    }
    if (flop > 0.002) {
      const low = 1 - smooth(0.3, 1.6, y);
      const mid = Math.sin(Math.PI * clamp(y / 2.2, 0, 1));
      x *= 1 - 0.46 * low * flop;
      z = z + (-0.34 - z) * 0.46 * low * flop;
      y -= 0.12 * low * flop;
      x += 0.16 * mid * flop;
      z += (0.14 + 0.055 * breath) * mid * flop * (z > -0.3 ? 1 : 0.3);
    }
    if (sleep > 0.001) {
      deformCurledSleepVertex(x, y, z, sleep, breath, _sleepOut, style);
      x = _sleepOut.x;
      y = _sleepOut.y;
      z = _sleepOut.z;
    }
    a[i] = x;
    a[i + 1] = Math.max(sleep > 0.001 ? cushionFloorY(y) * sleep + y * (1 - sleep) : y, -0.05);
    a[i + 2] = z;
  }
}

// Deforms the body from q = [sag, sway, flop, breath, sleep, chub] (an array: numbers passed one by one are
// boxed) and the sleep style; skips when all are as last time. Answers whether it deformed.
function deformCatBodyCore(r, q, style) {
  const c = r._bodyCache || (r._bodyCache = { last: new Float64Array(6).fill(NaN), style: null });
  const l = c.last;
  if (Math.abs(l[0] - q[0]) < 0.002 && Math.abs(l[2] - q[2]) < 0.002 && Math.abs(l[4] - q[4]) < 0.002 && Math.abs(l[1] - q[1]) < 0.004
    && Math.abs(l[3] - q[3]) < 0.008 && Math.abs(l[5] - q[5]) < 0.004 && c.style === style) return false;
  l.set(q);
  c.style = style;
  const pos = r.bodyMesh.geometry.attributes.position;
  deformBodyVertices(pos.array, r.bodyBase, q, style);
  pos.needsUpdate = true;
  r.bodyMesh.geometry.computeBoundingBox();
  r.bodyMesh.geometry.computeBoundingSphere();
  if (r._furActive) r.bodyMesh.geometry.computeVertexNormals();
  return true;
}

function disposeCatRig(r) {
  const geos = [r._unitSphere, ...Object.values(r._earGeo || {})];
  for (const g of geos) if (g) g.dispose();
  if (r._matShadowTex) r._matShadowTex.dispose();
  if (r._matTopTex) r._matTopTex.dispose();
  for (const side of ['L', 'R']) if (r.vPaws && r.vPaws[side]) r.vPaws[side].dockPaw.dispose();
  if (r.dizzyFx) for (const fx of [r.dizzyFx.spiralL, r.dizzyFx.spiralR, r.dizzyFx.halo]) fx.dispose();
}

export {
  HEAD_R, STRAIGHT_LID_COLS, STRAIGHT_LID_ROWS, STRIPE_PATCHES, BODY_HEIGHT, createCatMaterials, buildCatRig,
  deformCatBodyCore, disposeCatRig, gridGeometry, sphereMesh, buildHeadItems, placeWhiskerRoots,
};
