// Tubes along curves, splines, face patches and the cat's anatomy rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  makeSausage, createSausageScratch, shapeSausage, makeSpline, makeFacePatchGeometry, fillEllipsoidFacePatch,
  computeCatForelegRadius, computeCatBodyHeightOffsets, cushionFloorY, solveCatEarPlacement, measureCatEarSkullFit,
  CAT_HEAD_ELLIPSOID_R, createTubeScratch, retraceTube,
} from '../../../frontend-dist/src/engine/petLimbGeometry3D.js';
import { hidePawMeshesForBox, restoreHiddenBoxMeshes, shouldUprightArmOccludeLayeredNeck } from '../../../frontend-dist/src/engine/species/sharedRenderHelpers.js';

const radius = () => 0.1;

test('a tube is rebuilt only when its inputs change, and gets a frame along the up vector', () => {
  const mesh = makeSausage(THREE, new THREE.MeshBasicMaterial(), 1, { seg: 8, sides: 6, cap: 2, withNormals: true });
  const scratch = createSausageScratch(THREE);
  const curve = new THREE.QuadraticBezierCurve3(new THREE.Vector3(0, 0, 0), new THREE.Vector3(0.5, 0.5, 0), new THREE.Vector3(1, 0, 0));
  const up = new THREE.Vector3(0, 1, 0);
  assert.equal(shapeSausage(mesh, curve, radius, up, scratch), true);
  assert.equal(shapeSausage(mesh, curve, radius, up, scratch), false, 'same inputs: skipped');
  curve.v2.x = 1.2;
  assert.equal(shapeSausage(mesh, curve, radius, up, scratch), true, 'a moved end point rebuilds');
  const vertical = new THREE.LineCurve3(new THREE.Vector3(0, 0, 0), new THREE.Vector3(0, 1, 0));
  shapeSausage(mesh, vertical, radius, up, scratch, { force: true });
  const pos = mesh.geometry.attributes.position.array;
  assert.ok(Array.from(pos).every(Number.isFinite), 'a curve parallel to up still has a valid frame');
  const ring0 = [0, 1, 2, 3, 4, 5].map((k) => Math.hypot(pos[k * 3], pos[k * 3 + 2]));
  assert.ok(ring0.every((r) => Math.abs(r - 0.1) < 1e-6), 'ring radius');
  const bb = mesh.geometry.boundingBox;
  assert.ok(bb.max.y > 1.09 && bb.max.y < 1.11, `the round cap closes past the end: ${bb.max.y}`);
  assert.equal(mesh.frustumCulled, false);
});

test('a tube takes its ring radii as an array as it takes them from a function', () => {
  const taper = (t) => 0.12 - 0.05 * t + 0.01 * Math.sin(7 * t);
  const build = (r) => {
    const mesh = makeSausage(THREE, new THREE.MeshBasicMaterial(), 1, { seg: 12, sides: 6, cap: 2, withNormals: true });
    const curve = new THREE.QuadraticBezierCurve3(new THREE.Vector3(0, 0, 0), new THREE.Vector3(0.4, 0.6, 0.1), new THREE.Vector3(1, 0, 0));
    const scratch = createSausageScratch(THREE);
    shapeSausage(mesh, curve, r, null, scratch);
    return { mesh, curve, scratch };
  };
  const radii = Float64Array.from({ length: 13 }, (_, i) => taper(i / 12));
  const fromFn = build(taper);
  const fromArray = build(radii);
  assert.deepEqual(Array.from(fromArray.mesh.geometry.attributes.position.array), Array.from(fromFn.mesh.geometry.attributes.position.array));
  assert.equal(shapeSausage(fromArray.mesh, fromArray.curve, radii, null, fromArray.scratch), false, 'same radii: skipped');
  radii[6] += 0.01;
  assert.equal(shapeSausage(fromArray.mesh, fromArray.curve, radii, null, fromArray.scratch), true, 'a changed middle radius rebuilds');
});

test('a tube samples Bézier and Catmull-Rom curves to the numbers of three.js', () => {
  const v = (x, y, z) => new THREE.Vector3(x, y, z);
  const bent = () => [v(0, 0, 0), v(0.3, 0.5, 0.1), v(0.35, 0.5, 0.1), v(0.9, 0.2, -0.3), v(1.2, 0.8, 0)];
  const cases = [
    ['quadratic Bézier', new THREE.QuadraticBezierCurve3(v(0, 0, 0), v(0.4, 0.6, 0.1), v(1, 0, 0))],
    ['centripetal', new THREE.CatmullRomCurve3(bent())],
    ['chordal', new THREE.CatmullRomCurve3(bent(), false, 'chordal')],
    ['uniform, tension 0.3', new THREE.CatmullRomCurve3(bent(), false, 'catmullrom', 0.3)],
    ['closed', new THREE.CatmullRomCurve3(bent(), true)],
    ['two points (both ends extrapolated)', new THREE.CatmullRomCurve3([v(0, 0, 0), v(1, 0.5, 0.2)])],
    ['repeated points', new THREE.CatmullRomCurve3([v(0, 0, 0), v(0, 0, 0), v(1, 1, 0), v(1, 1, 0)])],
  ];
  for (const [name, curve] of cases) {
    // The same curve seen only through its own getPoint and getTangent.
    const opaque = { points: curve.points, v0: curve.v0, v1: curve.v1, v2: curve.v2, getPoint: (u, o) => curve.getPoint(u, o), getTangent: (u, o) => curve.getTangent(u, o) };
    const shape = (c) => {
      const mesh = makeSausage(THREE, new THREE.MeshBasicMaterial(), 1, { seg: 23, sides: 5, cap: 2, withNormals: true });
      shapeSausage(mesh, c, Float64Array.from({ length: 24 }, (_, i) => 0.05 + 0.002 * i), null, createSausageScratch(THREE));
      return mesh.geometry;
    };
    const [ours, theirs] = [shape(curve), shape(opaque)];
    assert.deepEqual(Array.from(ours.attributes.position.array), Array.from(theirs.attributes.position.array), `${name}: positions`);
    assert.deepEqual(Array.from(ours.attributes.normal.array), Array.from(theirs.attributes.normal.array), `${name}: normals`);
    assert.deepEqual(ours.boundingBox, theirs.boundingBox, `${name}: bounds`);
  }
});

test('splines hold their ends and interpolate', () => {
  const linear = makeSpline(null, [[0, 0], [1, 10]]);
  assert.deepEqual([linear(-1), linear(0.5), linear(2)], [0, 5, 10]);
  const smooth = makeSpline(null, [[0, 0], [1, 10]], { smoothstep: true });
  assert.ok(smooth(0.25) < 2.5);
  const cr = makeSpline(THREE, [[0, 0], [0.5, 1], [1, 0]]);
  assert.ok(Math.abs(cr(0.5) - 1) < 0.01 && cr(0.25) > 0.5);
});

test('face patches sit on the ellipsoid and skip unchanged fills', () => {
  const mesh = new THREE.Mesh(makeFacePatchGeometry(THREE));
  assert.equal(mesh.geometry.attributes.position.count, 193);
  fillEllipsoidFacePatch(mesh, CAT_HEAD_ELLIPSOID_R, [0.34, 0.14, 0.1, 0.08, 0.2, 0]);
  const p = mesh.geometry.attributes.position.array;
  for (let i = 0; i < 193; i += 1) {
    const n = (p[i * 3] / 0.88) ** 2 + (p[i * 3 + 1] / 0.68) ** 2 + (p[i * 3 + 2] / 0.72) ** 2;
    assert.ok(Math.abs(n - 1) < 1e-6, `vertex ${i} on the surface`);
  }
  assert.equal(fillEllipsoidFacePatch(mesh, CAT_HEAD_ELLIPSOID_R, [0, 0, 0.1, 0.1, 0, 0], { shouldSkip: () => true }), false);
});

test('cat anatomy rules', () => {
  assert.ok(Math.abs(computeCatForelegRadius(0) - 0.248) < 1e-9, 'shoulder');
  assert.ok(Math.abs(computeCatForelegRadius(1) - 0.124) < 1e-9, 'paw');
  assert.ok(Math.abs(computeCatForelegRadius(0, { forelegThickness: 3 }) - 0.248 * 1.15) < 1e-9, 'thickness clamped');
  assert.deepEqual(computeCatBodyHeightOffsets(), { headY: 0, shoulderY: 0 });
  assert.equal(cushionFloorY(0.5), 0.5);
  assert.ok(cushionFloorY(0) > 0.05 && cushionFloorY(0) < 0.22, 'a low point is lifted');
  for (const style of ['sleek', 'british', 'folded', 'maine', 'oriental', 'curled', 'nonsense']) {
    const p = solveCatEarPlacement({ earStyle: style, earScale: 1.42, earSpread: 1.18, earWidth: 1.3 });
    const fit = measureCatEarSkullFit(p);
    assert.ok(Math.max(fit.root, fit.outer, fit.inner) <= 0.945 || p.rounds === 14, `${style}: corners inside or 14 rounds`);
  }
  assert.equal(solveCatEarPlacement({ earStyle: 'folded' }).inner, false);
});

test('the ear solver sinks the ear root into the skull along its normal by the whole clearance', () => {
  const [a, b, c] = CAT_HEAD_ELLIPSOID_R;
  // Inputs off the quick presets that need no fitting round; base angle, depth and width scale of the style.
  const rows = [
    ['british, wider', { earStyle: 'british', earWidth: 1.2 }, [0.72, -0.04, 1.02]],
    ['sleek, narrower and lower', { earStyle: 'sleek', earWidth: 0.9, earHeight: -0.1 }, [0.72 + 0.14, -0.04, 1.06]],
    ['british, tilted on a round wedged head', { earStyle: 'british', earWidth: 1.1, earTilt: 0.3, faceWedge: 0.5, headRoundness: 0.5 }, [0.72, -0.04, 1.02]],
  ];
  for (const [name, input, [angle, z, sx]] of rows) {
    const p = solveCatEarPlacement(input);
    assert.equal(p.rounds, 0, `${name}: no fitting`);
    const zf = Math.sqrt(1 - (z / c) ** 2);
    const root = [Math.sin(angle) * a * zf, Math.cos(angle) * b * zf];
    const halfW = 0.32 * sx * (input.earWidth || 1);
    const sink = Math.min(0.46, Math.max(0.14, 0.16 + 0.48 * halfW + 0.08 * Math.abs(input.earTilt || 0) + 0.03 * (input.faceWedge || 0) - 0.028 * (input.headRoundness || 0)));
    const depth = Math.hypot(root[0] - p.x, root[1] - p.y);
    assert.ok(Math.abs(depth - sink) < 1e-9, `${name}: sunk ${depth.toFixed(4)}, not ${sink.toFixed(4)}`);
  }
});

test('parcel-box paws hide and come back; upright arms occlude neck items in front of the chest', () => {
  const part = () => ({ visible: true });
  const paws = { L: { core: part(), rim: part(), root: part(), foot: part() }, R: { core: part(), foot: { visible: false } } };
  const r = {};
  assert.equal(hidePawMeshesForBox(r, paws), 5);
  assert.equal(paws.L.core.visible, false);
  restoreHiddenBoxMeshes(r);
  assert.deepEqual([paws.L.core.visible, paws.R.core.visible, paws.R.foot.visible], [true, true, false], 'only what was hidden returns');
  const chest = { x: 0, y: 1.5, z: 0.4 };
  const arm = (y, z) => ({ core: { visible: true }, foot: { visible: true, position: { x: 0, y, z } } });
  assert.equal(shouldUprightArmOccludeLayeredNeck(arm(1.7, 0.7), chest), true, 'raised in front');
  assert.equal(shouldUprightArmOccludeLayeredNeck(arm(1.4, 0.8), chest), true, 'low far in front');
  assert.equal(shouldUprightArmOccludeLayeredNeck(arm(1.5, 0.5), chest), false);
  assert.equal(shouldUprightArmOccludeLayeredNeck({ core: { visible: false }, foot: { visible: false } }, chest, { explicit: true }), false, 'hidden paw');
});

test('a tube re-laid in place has the numbers of a new TubeGeometry along the same curve', () => {
  const arc = (cx, w, bend) => Array.from({ length: 13 }, (_, i) => {
    const t = i / 12 - 0.5;
    return new THREE.Vector3(cx + t * w, -bend * (1 - 4 * t * t) * 0.5, 0.6 - Math.abs(t) * 0.1);
  });
  const first = new THREE.CatmullRomCurve3(arc(0.2, 0.3, 0.08));
  const geo = new THREE.TubeGeometry(first, 16, 0.025, 6, false);
  geo.computeBoundingSphere();
  const scratch = createTubeScratch(THREE, 16);
  for (const [cx, w, bend, rad] of [[0.2, 0.3, 0.08, 0.025], [-0.3, 0.26, -0.05, 0.03], [0.1, 0.4, 0, 0.02]]) {
    const curve = new THREE.CatmullRomCurve3(arc(cx, w, bend));
    retraceTube(geo, curve, rad, scratch);
    const fresh = new THREE.TubeGeometry(curve, 16, rad, 6, false);
    for (const name of ['position', 'normal']) {
      assert.deepEqual(Array.from(geo.attributes[name].array), Array.from(fresh.attributes[name].array), `${name} at cx ${cx}`);
    }
    fresh.computeBoundingSphere();
    assert.ok(geo.boundingSphere.center.distanceTo(fresh.boundingSphere.center) < 1e-9, 'bounds follow the tube');
    assert.equal(geo.attributes.position.version > 0, true);
  }
});
