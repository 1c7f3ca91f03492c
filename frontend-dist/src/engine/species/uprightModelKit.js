// Mesh parts the upright species build their models from: ellipsoids with outline copies, face patches and
// arcs laid on an ellipsoid head, spirals, and a body surface lathed from a cross-section by height.
import { makeFacePatchGeometry, fillEllipsoidFacePatch, makeSausage } from '../petLimbGeometry3D.js?v=1';
import { createEdgeGripPaw3D } from '../edgeDockPaw3D.js?v=1';
import { shouldSkipFacePatchUpdate } from '../framePacer.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const PATCH_OPTS = Object.freeze({ clampX: 0.86, clampY: 0.66, shouldSkip: shouldSkipFacePatchUpdate });
const PATCH = new Float64Array(6);

function ellipsoid(T, geo, material, parent, sx, sy, sz, x = 0, y = 0, z = 0) {
  const m = new T.Mesh(geo, material);
  m.scale.set(sx, sy, sz);
  m.position.set(x, y, z);
  parent.add(m);
  return m;
}

// An outline copy of `mesh` in the line colour, drawn behind it.
function outline(T, mesh, material, grow = 1.045) {
  const o = new T.Mesh(mesh.geometry, material);
  o.position.copy(mesh.position);
  o.rotation.copy(mesh.rotation);
  o.scale.copy(mesh.scale).multiplyScalar(grow);
  o.renderOrder = -1;
  mesh.parent.add(o);
  return o;
}

function facePatch(T, material, parent, renderOrder = 3) {
  const m = new T.Mesh(makeFacePatchGeometry(T), material);
  m.renderOrder = renderOrder;
  m.frustumCulled = false;
  parent.add(m);
  return m;
}

// A half ring of `radius`, an upward arch (happy eyes) or a cup (closed eyes, smiles); hidden at first.
function faceArc(T, material, parent, radius, up, tube = 0.02) {
  const m = new T.Mesh(new T.TorusGeometry(radius, tube, 6, 14, Math.PI), material);
  if (!up) m.rotation.z = Math.PI;
  m.visible = false;
  m.renderOrder = 5;
  parent.add(m);
  return m;
}

function faceSpiral(T, material, parent, radius, turns) {
  const pts = [];
  for (let i = 0; i <= 60; i += 1) {
    const t = i / 60;
    const a = t * turns * Math.PI * 2;
    pts.push(new T.Vector3(Math.cos(a) * radius * t, Math.sin(a) * radius * t, 0));
  }
  const line = new T.Line(new T.BufferGeometry().setFromPoints(pts), material);
  line.visible = false;
  line.renderOrder = 6;
  parent.add(line);
  return line;
}

// Refills a face patch on the ellipsoid of `radii` (skipped when its six values are unchanged).
function fillPatchOn(mesh, radii, x, y, rx, ry, rot, lift) {
  PATCH[0] = x;
  PATCH[1] = y;
  PATCH[2] = rx;
  PATCH[3] = ry;
  PATCH[4] = rot;
  PATCH[5] = lift;
  fillEllipsoidFacePatch(mesh, radii, PATCH, PATCH_OPTS);
}

// Places an arc or spiral on the ellipsoid of `radii` at (x, y), turned with its surface.
function placeOnEllipsoid(obj, radii, x, y, lift) {
  const z = radii[2] * Math.sqrt(Math.max(0.03, 1 - (x / radii[0]) ** 2 - (y / radii[1]) ** 2));
  obj.position.set(x, y, z + lift);
  obj.rotation.y = Math.asin(clamp(x / radii[0], -0.9, 0.9)) * 0.8;
  obj.rotation.x = -Math.asin(clamp(y / radii[1], -0.9, 0.9)) * 0.6;
}

// A closed body surface: `rings` rings by height up to `height`, each the ellipse `sample(h, rec)` gives
// ({halfWidth, halfDepth, centerZ}); u runs round the body, the angle `angleOfU(u)` (0 at +x, the front at
// positive sine); v is the height fraction. The top ring closes to a point. `extra(v, angle, i, out)` may
// fill `stride` floats per vertex (kept as userData.extra). Rest positions are kept as userData.rest.
function buildLatheBodyGeometry(T, { rings = 30, segments = 48, height, sample, angleOfU, extra = null, stride = 0 }) {
  const cols = segments + 1;
  const rows = rings + 2;
  const rest = new Float32Array(rows * cols * 3);
  const uv = new Float32Array(rows * cols * 2);
  const extras = stride ? new Float32Array(rows * cols * stride) : null;
  const rec = { halfWidth: 0, halfDepth: 0, centerZ: 0 };
  for (let i = 0; i < rows; i += 1) {
    const top = i === rows - 1;
    const h = top ? height : (i / rings) * height;
    sample(h, rec);
    for (let j = 0; j < cols; j += 1) {
      const u = j / segments;
      const a = angleOfU(u);
      const k = i * cols + j;
      const s = top ? 0 : 1;
      rest[k * 3] = Math.cos(a) * rec.halfWidth * s;
      rest[k * 3 + 1] = h;
      rest[k * 3 + 2] = rec.centerZ + Math.sin(a) * rec.halfDepth * s;
      uv[k * 2] = u;
      uv[k * 2 + 1] = h / height;
      if (extras) extra(h / height, a, k * stride, extras);
    }
  }
  const index = [];
  const increasing = angleOfU(0.01) > angleOfU(0);
  for (let i = 0; i < rows - 1; i += 1) {
    for (let j = 0; j < segments; j += 1) {
      const a = i * cols + j;
      const b = a + 1;
      const c = a + cols;
      const d = c + 1;
      // Wound by the angle's direction, so that front faces look outward.
      if (increasing) index.push(a, c, b, b, c, d);
      else index.push(a, b, c, b, d, c);
    }
  }
  const g = new T.BufferGeometry();
  g.setAttribute('position', new T.BufferAttribute(rest.slice(), 3));
  g.setAttribute('uv', new T.BufferAttribute(uv, 2));
  g.setIndex(index);
  g.computeBoundingSphere();
  g.userData.rest = rest;
  g.userData.extra = extras;
  return g;
}

// The face laid on a head: per side an eye (disc, two sparks, a star highlight, a lid), a blush, happy and
// closed arcs and a dizzy spiral; a star halo `haloY` above. `mats`: eye, spark, star, lid, blush, spiral,
// haloStar; `sizes`: arc radius and tube, spiral radius, star size.
function buildUprightFace(T, head, mats, { arcRadius = 0.1, arcTube = 0.02, spiralRadius = 0.142, haloY = 0.94, starSize = 0.07 } = {}) {
  const face = { eyes: {}, blush: {}, arcsHappy: {}, arcsSleep: {}, spirals: {} };
  for (const side of ['L', 'R']) {
    face.eyes[side] = {
      disc: facePatch(T, mats.eye, head, 4), spark: facePatch(T, mats.spark, head, 5), spark2: facePatch(T, mats.spark, head, 5),
      star: facePatch(T, mats.star, head, 5), lid: facePatch(T, mats.lid, head, 6),
    };
    face.blush[side] = facePatch(T, mats.blush, head, 3);
    face.arcsHappy[side] = faceArc(T, mats.eye, head, arcRadius, true, arcTube);
    face.arcsSleep[side] = faceArc(T, mats.eye, head, arcRadius, false, arcTube);
    face.spirals[side] = faceSpiral(T, mats.spiral, head, spiralRadius, 2.15);
  }
  const halo = new T.Group();
  halo.position.set(0, haloY, 0);
  halo.visible = false;
  const starGeo = new T.OctahedronGeometry(starSize, 0);
  face.haloStars = [0, 1, 2].map(() => {
    const star = new T.Mesh(starGeo, mats.haloStar);
    halo.add(star);
    return star;
  });
  head.add(halo);
  face.halo = halo;
  return face;
}

// A forelimb whose tube and paw live in the scene (their goals are desk positions): an outlined tube of
// `seg` rings with radius `radius(t)` (`rimExtra` more for the outline), a paw pad `pawRadii` in a group of
// `pawScale`, toes at `toes` ([x, z]) of `toeRadii`, and the species' grip paw (`grip`: the options of
// createEdgeGripPaw3D). Materials: limb, line, paw, toe.
function buildUprightForelimb(r, side, sphere, {
  mats, seg = 16, radius, rimExtra = 0.016, pawScale = 0.84, pawRadii, toes, toeRadii, toeY = 0.01, grip,
}) {
  const T = r.THREE;
  const rim = makeSausage(T, mats.line, 1, { seg, sides: 10 });
  const core = makeSausage(T, mats.limb, 2, { seg, sides: 10 });
  r.scene.add(rim, core);
  const root = new T.Object3D();
  r.scene.add(root);
  const foot = new T.Group();
  r.scene.add(foot);
  const pawGroup = new T.Group();
  pawGroup.scale.setScalar(pawScale);
  foot.add(pawGroup);
  const paw = ellipsoid(T, sphere, mats.paw, pawGroup, ...pawRadii);
  const footRim = outline(T, paw, mats.line, 1.08);
  const toeMeshes = toes.map(([x, z]) => ellipsoid(T, sphere, mats.toe, pawGroup, ...toeRadii, x, toeY, z));
  const dockPaw = createEdgeGripPaw3D(T, grip);
  foot.add(dockPaw.group);
  const radii = new Float32Array(seg + 1);
  const rimRadii = new Float32Array(seg + 1);
  for (let i = 0; i <= seg; i += 1) {
    radii[i] = radius(i / seg);
    rimRadii[i] = radii[i] + rimExtra;
  }
  return {
    side, sign: side === 'L' ? -1 : 1, core, rim, root, foot, paw, footRim, pad: paw, toes: toeMeshes, footParts: [paw, footRim, ...toeMeshes],
    dockPaw, radii, rimRadii, pos: foot.position, curve: new T.QuadraticBezierCurve3(new T.Vector3(), new T.Vector3(), new T.Vector3()),
    strikeFrom: new T.Vector3(), strikeSeq: 0,
  };
}

export {
  ellipsoid, outline, facePatch, faceArc, faceSpiral, fillPatchOn, placeOnEllipsoid, buildLatheBodyGeometry, buildUprightFace, buildUprightForelimb,
};
