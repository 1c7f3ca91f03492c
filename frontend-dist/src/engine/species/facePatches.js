// Face features of the desk species laid on the head ellipsoid: patches (eyes, sparks, lids, blush) refilled only
// when a placement value moved, arcs that follow the surface, dizzy spirals and the star halo.
import { makeFacePatchGeometry, fillEllipsoidFacePatch } from '../petLimbGeometry3D.js?v=1';
import { shouldSkipFacePatchUpdate } from '../framePacer.js?v=1';

const PATCH_OPTS = Object.freeze({ clampX: 0.95, clampY: 0.9, shouldSkip: shouldSkipFacePatchUpdate });

function createFaceMaterial(THREE, color, layer, extra = {}) {
  return new THREE.MeshBasicMaterial({
    color, side: THREE.DoubleSide, polygonOffset: true, polygonOffsetFactor: -4 * layer, polygonOffsetUnits: -4 * layer, ...extra,
  });
}

function createFacePatch(THREE, material, parent, renderOrder = 3) {
  const m = new THREE.Mesh(makeFacePatchGeometry(THREE), material);
  m.renderOrder = renderOrder;
  m.frustumCulled = false;
  m.visible = false;
  parent.add(m);
  return m;
}

// The placement of the next layFacePatch: x, y, half-sizes rx and ry, roll, lift (written by the caller: numbers
// passed to a call out of line are boxed).
const FACE = new Float64Array(6);

// Lays `mesh` on the ellipsoid of `radii` as FACE places it; hidden when `show` is false (and not refilled then).
function layFacePatch(mesh, radii, show) {
  mesh.visible = show;
  if (!show) return;
  if (!(FACE[2] > 0.0005)) FACE[2] = 0.0005;
  if (!(FACE[3] > 0.0005)) FACE[3] = 0.0005;
  fillEllipsoidFacePatch(mesh, radii, FACE, PATCH_OPTS);
}

// An arc (happy eye, brow) as a tube bow of half-width w and height h, opening downward when h > 0.
function createArcMesh(THREE, material, parent, w, h, radius = 0.014) {
  const curve = new THREE.QuadraticBezierCurve3(new THREE.Vector3(-w, 0, 0), new THREE.Vector3(0, 2 * h, 0), new THREE.Vector3(w, 0, 0));
  const m = new THREE.Mesh(new THREE.TubeGeometry(curve, 14, radius, 6, false), material);
  m.renderOrder = 8;
  m.visible = false;
  parent.add(m);
  return m;
}

// The point on the ellipsoid of `radii` above (x, y), lifted along z, into `out`.
function surfacePoint(radii, x, y, lift, out) {
  const a = radii[0];
  const b = radii[1];
  const c = radii[2];
  const q = 1 - (x / a) * (x / a) - (y / b) * (y / b);
  out.x = x;
  out.y = y;
  out.z = c * Math.sqrt(q > 0.03 ? q : 0.03) + lift;
  return out;
}

// Dizzy spirals: a spiral tube of `radius` and `turns` over a disc, one per eye, hidden at first.
function createDizzySpirals(THREE, parent, { radius, turns = 2.15, tube = 0.022, ink, paper, at }) {
  const pts = [];
  for (let i = 0; i <= 60; i += 1) {
    const a = (i / 60) * turns * Math.PI * 2;
    const rad = radius * (i / 60);
    pts.push(new THREE.Vector3(Math.cos(a) * rad, Math.sin(a) * rad, 0));
  }
  const spiralGeo = new THREE.TubeGeometry(new THREE.CatmullRomCurve3(pts), 60, tube, 5);
  const discGeo = new THREE.CircleGeometry(radius * 1.15, 32);
  const inkMat = new THREE.MeshBasicMaterial({ color: ink });
  const paperMat = new THREE.MeshBasicMaterial({ color: paper });
  const out = { inkMat, paperMat, geometries: [spiralGeo, discGeo], L: null, R: null };
  for (const side of ['L', 'R']) {
    const g = new THREE.Group();
    const disc = new THREE.Mesh(discGeo, paperMat);
    disc.position.z = -0.004;
    g.add(disc, new THREE.Mesh(spiralGeo, inkMat));
    g.position.set(side === 'L' ? -at.x : at.x, at.y, at.z);
    g.visible = false;
    parent.add(g);
    out[side] = g;
  }
  return out;
}

// The star halo of dizziness: three stars on an ellipse of radii (rx, rz), `up` above the head's centre.
function createStarHalo(THREE, parent, { rx, rz, up, tilt = 0.22, color = '#ffd24a', count = 3 }) {
  const group = new THREE.Group();
  group.position.y = up;
  group.rotation.x = tilt;
  const geo = new THREE.OctahedronGeometry(0.07, 0);
  const mat = new THREE.MeshBasicMaterial({ color });
  for (let i = 0; i < count; i += 1) {
    const star = new THREE.Mesh(geo, mat);
    star.userData.phase = (i / count) * Math.PI * 2;
    group.add(star);
  }
  group.visible = false;
  group.userData.radii = [rx, rz];
  parent.add(group);
  return { group, geo, mat };
}

// Turns the halo's stars round at `phase` and shows it for an amount above 0.18.
function stepStarHalo(halo, amount, phase) {
  const g = halo.group;
  g.visible = amount > 0.18;
  if (!g.visible) return;
  const [rx, rz] = g.userData.radii;
  for (let i = 0; i < g.children.length; i += 1) {
    const s = g.children[i];
    const a = phase + s.userData.phase;
    s.position.set(Math.cos(a) * rx, 0.04 * Math.sin(2 * a), Math.sin(a) * rz);
    s.rotation.y = a * 2;
    s.scale.setScalar(0.6 + 0.4 * amount);
  }
}

export { FACE,
  createFaceMaterial, createFacePatch, layFacePatch, createArcMesh, surfacePoint, createDizzySpirals, createStarHalo, stepStarHalo,
};
