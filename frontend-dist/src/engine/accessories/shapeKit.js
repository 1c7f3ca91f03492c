// Small shape makers shared by the item families: leaves, bows, outlined lathes and extrusions, pivots.
import { addLatheMesh } from '../shop3DCommon.js?v=1';

const PI = Math.PI;

function pivotAt(T, name, [x, y, z], [rx, ry, rz] = [0, 0, 0], s = 1) {
  const g = new T.Group();
  g.name = name;
  g.position.set(x, y, z);
  g.rotation.set(rx, ry, rz);
  g.scale.setScalar(s);
  return g;
}

// A leaf outline of length `len` and half width `wid` along +y; serrated leaves alternate full and 0.6
// width over seven points per side.
function leafShape(T, len = 0.16, wid = 0.05, serrate = 0) {
  const s = new T.Shape();
  s.moveTo(0, 0);
  if (serrate > 0) {
    const n = 7;
    for (let i = 1; i <= n; i += 1) {
      const t = i / (n + 1);
      const w = Math.sin(PI * t) * wid * (i % 2 ? 1 : 0.6);
      s.lineTo(w, t * len);
    }
    s.lineTo(0, len);
    for (let i = n; i >= 1; i -= 1) {
      const t = i / (n + 1);
      const w = Math.sin(PI * t) * wid * (i % 2 ? 1 : 0.6);
      s.lineTo(-w, t * len);
    }
  } else {
    s.quadraticCurveTo(wid * 1.6, len * 0.45, 0, len);
    s.quadraticCurveTo(-wid * 1.6, len * 0.45, 0, 0);
  }
  return s;
}

// The leaf flat in the xy plane.
function leafGeo(T, len = 0.16, wid = 0.05, serrate = 0) {
  return new T.ShapeGeometry(leafShape(T, len, wid, serrate), 10);
}

// An extruded shape centred in depth, with an outline copy when a rim material is given.
function extruded(T, parent, shape, depth, mat, rim = null, { pad = 1.08, order = 6, bevel = 0 } = {}) {
  const geo = new T.ExtrudeGeometry(shape, { depth, bevelEnabled: bevel > 0, bevelSize: bevel, bevelThickness: bevel, bevelSegments: 1, curveSegments: 10 });
  geo.translate(0, 0, -depth / 2);
  const mesh = new T.Mesh(geo, mat);
  mesh.renderOrder = order;
  parent.add(mesh);
  let outline = null;
  if (rim) {
    outline = new T.Mesh(geo, rim);
    outline.scale.set(pad, pad, pad + 0.1);
    outline.renderOrder = order - 1;
    parent.add(outline);
  }
  return { mesh, outline, geo };
}

// A bow of two loops, a knot and two short tails, in the xy plane facing +z.
function addBow(h, parent, { main, shade = main, rim = null, size = 0.1, tails = true, order = 7 } = {}) {
  const T = h.THREE;
  const g = new T.Group();
  for (const side of [-1, 1]) {
    const loop = h.outlinedBall(g, main, rim, size * 0.95, size * 0.62, size * 0.38, side * size * 0.9, size * 0.08, 0, 0.012, order);
    loop.core.rotation.z = side * 0.35;
    if (loop.rim) loop.rim.rotation.z = side * 0.35;
    if (tails) {
      const tail = h.outlinedBall(g, shade, rim, size * 0.28, size * 0.7, size * 0.18, side * size * 0.42, -size * 0.75, 0, 0.01, order - 1);
      tail.core.rotation.z = side * 0.42;
      if (tail.rim) tail.rim.rotation.z = side * 0.42;
    }
  }
  h.outlinedBall(g, shade, rim, size * 0.34, size * 0.38, size * 0.3, 0, 0, size * 0.06, 0.012, order + 1);
  parent.add(g);
  return g;
}

// An outlined lathe: `points` [[r, y]...]; the outline is the same profile pushed out by `pad`.
function outlinedLathe(parent, points, mat, rim, pad = 0.016, segments = 32) {
  const core = addLatheMesh(parent, points, mat, { segments });
  let outline = null;
  if (rim) {
    const pts = points.map(([r, y], i) => [r + pad, y + (i === 0 ? -0.8 * pad : i === points.length - 1 ? 0.8 * pad : 0)]);
    outline = addLatheMesh(parent, pts, rim, { segments });
    outline.renderOrder = core.renderOrder - 1;
  }
  return { core, outline };
}

// A rim copy of `mesh` (same geometry and rotation) scaled by `pad` and pushed `offset` along `axis`, drawn
// just before it; both are added to `parent`, rim first.
function rimBehind(parent, mesh, rimMaterial, pad = 1.08, axis = 'z', offset = -0.004) {
  const r = new mesh.constructor(mesh.geometry, rimMaterial);
  r.rotation.copy(mesh.rotation);
  r.scale.copy(mesh.scale).multiplyScalar(pad);
  r.position.copy(mesh.position);
  r.position[axis] += offset;
  r.renderOrder = mesh.renderOrder - 1;
  parent.add(r, mesh);
  return r;
}

// An open crown band (radii rTop, rBottom, `height` tall, standing on y = 0) and its rim ring at the foot.
function addCrownBand(T, parent, { rTop, rBottom, height, mat, rim, rimR, tube = 0.02, segs = 32, order = 5 }) {
  const band = new T.Mesh(new T.CylinderGeometry(rTop, rBottom, height, segs, 1, true), mat);
  band.material.side = T.DoubleSide;
  band.position.y = height / 2;
  band.renderOrder = order;
  const ring = new T.Mesh(new T.TorusGeometry(rimR, tube, 6, segs + 4), rim);
  ring.rotation.x = PI / 2;
  ring.renderOrder = order - 1;
  parent.add(ring, band);
  return band;
}

export { addCrownBand, pivotAt, leafShape, leafGeo, extruded, addBow, outlinedLathe, rimBehind };
