// The geometry that keeps worn things on the body: torso contour, rings, tether, the cat's neck fit, rigid
// compensation and the small springs that make things hang.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, ENGINE, makeRig } from './accessoryHarness.mjs';

const Contour = await import(`${ENGINE}/accessories/torsoContour.js?v=1`);
const Neck = await import(`${ENGINE}/accessories/catNeckFit.js?v=1`);
const Rigid = await import(`${ENGINE}/accessories/rigidFrame.js?v=1`);

const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);

test('the torso contour clamps to each species\' range and rounds the cat\'s bottom', () => {
  const low = Contour.sampleSpeciesTorsoContour('cat', -3);
  const at = Contour.sampleSpeciesTorsoContour('cat', 0.02);
  assert.deepEqual(low, at, 'below the range reads the lowest section');
  const cap = Math.sqrt(1 - (1 - 0.02 / 0.12) ** 2);
  const plain = Contour.sampleSpeciesTorsoContour('cat', 0.3);
  assert.ok(at.rx < plain.rx * cap * 1.05, 'rounded bottom');
  near(at.frontZ - at.backZ, 2 * at.rz, 1e-12, 'front minus back is the depth');
  for (const species of ['frog', 'corgi', 'capybara', 'hamster', 'chinchilla', 'sheep']) {
    const s = Contour.sampleSpeciesTorsoContour(species, 1);
    assert.ok(s.rx > 0.3 && s.rz > 0.2 && Number.isFinite(s.midZ), species);
  }
  const out = { y: 0, rx: 0, rz: 0, midZ: 0, frontZ: 0, backZ: 0 };
  assert.equal(Contour.sampleSpeciesTorsoContour('sheep', 1, out), out, 'writes into the caller\'s record');
});

test('the spider\'s contour is symmetric about 0 and vanishes toward +-0.42', () => {
  for (const y of [0.05, 0.2, 0.35]) {
    const a = Contour.sampleSpeciesTorsoContour('spider', y);
    const b = Contour.sampleSpeciesTorsoContour('spider', -y);
    near(a.rx, b.rx, 1e-12, `rx at ${y}`);
    near(a.rz, b.rz, 1e-12, `rz at ${y}`);
  }
  const edge = Contour.sampleSpeciesTorsoContour('spider', 0.42);
  const mid = Contour.sampleSpeciesTorsoContour('spider', 0);
  assert.ok(edge.rx < 0.15 * mid.rx, `nearly gone at the pole: ${edge.rx}`);
  let last = Infinity;
  for (let y = 0; y <= 0.42; y += 0.02) {
    const r = Contour.sampleSpeciesTorsoContour('spider', y).rx;
    assert.ok(r < last, `shrinking at ${y}`);
    last = r;
  }
  assert.ok(edge.rx > 0, 'but never negative');
  const unknown = Contour.sampleSpeciesTorsoContour('toString', 0.1);
  near(unknown.rx, Contour.sampleSpeciesTorsoContour('spider', 0.1).rx, 1e-12, 'unknown species read the ellipsoid');
});

test('a contour ring without dip or lift is flat; with a front dip it lowers only the front', () => {
  const flat = Contour.makeContourRingCurve('cat', 1.6, { frontDip: 0, backLift: 0, segs: 24 });
  for (const p of flat.getSpacedPoints(48)) near(p.y, 1.6, 1e-9, 'flat ring');
  const dipped = Contour.makeContourRingCurve('cat', 1.6, { frontDip: 0.1, backLift: 0.05, segs: 32 });
  const pts = dipped.points;
  const front = pts.reduce((a, p) => (p.z > a.z ? p : a));
  const back = pts.reduce((a, p) => (p.z < a.z ? p : a));
  near(front.y, 1.5, 1e-9, 'front lowered by frontDip');
  near(back.y, 1.65, 1e-9, 'back raised by backLift');
});

test('the radial tether keeps cloth outside the torso and softly near its rest', () => {
  const rows = [
    ['inside pushed out', { x: 0.5, z: 0 }, [1, 1, 0, 1, 0, 0, 1, 0], (p) => near(Math.hypot(p.x, p.z), 1, 1e-9, 'on the ellipse')],
    ['degenerate goes along rest', { x: 0, z: 0 }, [1, 1, 0, 1.1, 0, 2, 1, 0], (p) => { near(p.x, 0, 1e-9, 'x'); near(p.z, 1.1, 1e-9, 'z'); }],
    ['both degenerate: front', { x: NaN, z: 0 }, [1, 2, 0.5, 1, 0, 0.5, 1, 0], (p) => { near(p.x, 0, 1e-9, 'x'); near(p.z, 2.5, 1e-9, 'z'); }],
    ['outside, no slack: stays', { x: 1.4, z: 0 }, [1, 1, 0, 1, 1, 0, 1, 0], (p) => near(p.x, 1.4, 1e-12, 'x')],
    ['within 0.75 slack of rest: stays', { x: 1.25, z: 0 }, [1, 1, 0, 1, 1.2, 0, 1.2, 0.1], (p) => near(p.x, 1.25, 1e-12, 'x')],
    ['far out: pulled back softly', { x: 3, z: 0 }, [1, 1, 0, 1, 1.2, 0, 1.2, 0.1], (p) => {
      const h = 1.2 + 0.075;
      const d = 3 - h;
      near(p.x, h + d / (1 + (4 * d) / 0.1), 1e-9, 'soft limit');
    }],
  ];
  for (const [name, point, [rx, rz, midZ, m, restX, restZ, restRatio, slack], check] of rows) {
    const p = { ...point };
    Contour.applyRadialTether(p, rx, rz, midZ, m, restX, restZ, restRatio, slack);
    check(p, name);
  }
});

test('the cat\'s neck profile: identity at the reference, lower neck for a taller head, floored at 1.32', () => {
  const ref = Neck.buildCatNeckFitProfile({});
  assert.equal(ref.isIdentity, true);
  const anchor = Neck.computeCatChinNeckAnchor({});
  assert.deepEqual([anchor.sx, anchor.sy, anchor.sz], [1, 1, 1]);
  const tall = Neck.buildCatNeckFitProfile({ headScaleY: 0.95 });
  assert.equal(tall.isIdentity, false);
  assert.ok(tall.targetNeckY < ref.targetNeckY, `${tall.targetNeckY} < ${ref.targetNeckY}`);
  const huge = Neck.buildCatNeckFitProfile({ headScaleY: 3 });
  assert.ok(huge.targetNeckY >= 1.32);
  const g = new THREE.Group();
  const mesh = new THREE.Mesh(new THREE.TorusGeometry(0.5, 0.05, 6, 24), new THREE.MeshBasicMaterial());
  mesh.position.y = 1.8;
  g.add(mesh);
  const before = Array.from(mesh.geometry.attributes.position.array);
  Neck.conformCatNeckAccessoryGroup(g, ref);
  assert.deepEqual(Array.from(mesh.geometry.attributes.position.array), before, 'identity conform leaves it as authored');
  assert.equal(mesh.position.y, 1.8);
});

test('the dynamic neck guard does nothing in a full bow', () => {
  const busy = { db: 1, headPitch: 0.5, pawLiftMax: 1, dragSy: 1.4, headDeltaY: -0.2, wearingPlushHood: true };
  const awake = Neck.computeCatDynamicNeckGuard(busy);
  assert.ok(awake.dy !== 0 || awake.dz !== 0 || awake.rotX !== 0, 'the guard acts upright');
  const guard = Neck.computeCatDynamicNeckGuard({ ...busy, bowPose: 1 });
  for (const k of ['dy', 'dz', 'rotX', 'dragDy', 'dragDz', 'dragRotX']) assert.ok(guard[k] === 0, `${k} ${guard[k]}`);
  assert.deepEqual([guard.sx, guard.sz], [1, 1]);
});

test('rigid compensation: a squashed parent leaves the child round; a mirrored one keeps handedness', () => {
  const cases = [
    ['stretched (1, 2, 1)', new THREE.Vector3(1, 2, 1)],
    ['mirrored (-1, 1, 1)', new THREE.Vector3(-1, 1, 1)],
    ['sheared-ish (0.6, 1.4, 0.9)', new THREE.Vector3(0.6, 1.4, 0.9)],
  ];
  for (const [name, scale] of cases) {
    const parent = new THREE.Group();
    parent.scale.copy(scale);
    parent.rotation.z = 0.3;
    const bell = new THREE.Group();
    bell.rotation.set(0.2, 0.1, -0.4);
    parent.add(bell);
    parent.updateMatrixWorld(true);
    const frame = Rigid.applyRigidOrthonormalCompensation(bell);
    assert.ok(frame, name);
    const e = bell.matrixWorld.elements;
    const cols = [0, 4, 8].map((o) => new THREE.Vector3(e[o], e[o + 1], e[o + 2]));
    const len = cols.map((c) => c.length());
    near(len[0], len[1], 1e-9, `${name}: round`);
    near(len[1], len[2], 1e-9, `${name}: round`);
    near(cols[0].dot(cols[1]), 0, 1e-9, `${name}: no shear`);
    const det = new THREE.Matrix3().setFromMatrix4(bell.matrixWorld).determinant();
    assert.equal(Math.sign(det), Math.sign(scale.x * scale.y * scale.z), `${name}: handedness`);
  }
  const flat = new THREE.Group();
  flat.scale.set(0, 1, 1);
  const child = new THREE.Group();
  flat.add(child);
  child.matrixAutoUpdate = false;
  assert.equal(Rigid.applyRigidOrthonormalCompensation(child), null);
  assert.equal(child.matrixAutoUpdate, true, 'falls back to the automatic matrix');
});

test('head dangle: at rest under reduced motion it hangs by world gravity; thumps alternate', () => {
  const s = Rigid.createHeadDangleState();
  Rigid.stepHeadDanglePhysics(s, 0, { reduceMotion: true }, { worldGravRollZ: 0.3 });
  near(s.rotZ, 0.216, 1e-12, 'rotZ = 0.3 x 0.72');
  Rigid.stepHeadDanglePhysics(s, 0, { reduceMotion: true }, { worldGravRollZ: 2 });
  near(s.rotZ, 0.85 * 0.42, 1e-12, 'clamped to 0.85 maxZ');
  const kicks = [];
  const d = Rigid.createHeadDangleState();
  let thump = 0;
  for (let i = 0; i < 80; i += 1) {
    thump = i % 20 < 2 ? 1 : 0;
    const v = d.vz;
    Rigid.stepHeadDanglePhysics(d, i * 16, { dt: 0.016, thump, thumpSide: 0 });
    if (i % 20 === 0) kicks.push(Math.sign(d.vz - v));
  }
  for (let i = 1; i < kicks.length; i += 1) assert.equal(kicks[i], -kicks[i - 1], `alternating kicks ${kicks}`);
});

test('the soft cloth chain never swings inward and rests under reduced motion', () => {
  const s = Rigid.createSoftClothChainState();
  let minX = 0;
  for (let i = 0; i < 400; i += 1) {
    const ctx = { dt: 0.016, pawLiftL: i % 40 < 20 ? 1 : 0, headTurn: Math.sin(i * 0.3) * 0.8, bodyRoll: Math.cos(i * 0.21) * 0.5, thump: i % 50 < 3 ? 1 : 0, dragVx: Math.sin(i * 0.1) * 4, dragBlend: 1 };
    Rigid.stepSoftClothChainPhysics(s, i * 16, ctx, { worldGravRollZ: Math.sin(i * 0.05) });
    minX = Math.max(minX, s.x1, s.x2);
  }
  assert.ok(minX <= 0, `outward links stay <= 0, max ${minX}`);
  Rigid.stepSoftClothChainPhysics(s, 0, { reduceMotion: true });
  assert.deepEqual([s.z1, s.z2, s.x1, s.x2], [0, 0, 0, 0]);
});

test('the scruff\'s per-frame section table reads as the fixed-point sections do, filled whole or as read', async () => {
  const { contourTable, sectionAt, fillScruffTable, readScruffTable, createLazyScruffTable } = await import(`${ENGINE}/accessories/neckSurfaceFit.js`);
  const table = contourTable('cat');
  const scruff = new Float64Array(513 * 4);
  const lazy = createLazyScruffTable(table);
  const want = {};
  const got = {};
  const lazyGot = {};
  // Back to an earlier scruff last: no row may stay from the one before.
  for (const [sag, sway] of [[0.35, 0], [1.2, -1], [1.2, 0.6], [0.8, 0.6], [0.35, 0]]) {
    fillScruffTable(table, sag, sway, scruff);
    lazy.reset(sag, sway);
    for (let y = 0.9; y <= 1.95; y += 0.0071) {
      readScruffTable(scruff, y, got);
      lazy.read(y, lazyGot);
      assert.deepEqual(lazyGot, got, `sag ${sag}, sway ${sway}, y ${y}`);
    }
    // Within half a thousandth where neck items sit; the steep rounding at the floor within 0.02.
    for (const [from, to, eps] of [[0.8, 2.45, 5e-4], [-0.25, 2.75, 2e-2]]) {
      let worst = 0;
      for (let y = from; y <= to; y += 0.0173) {
        sectionAt(table, y, sag, sway, want);
        readScruffTable(scruff, y, got);
        for (const k of ['rx', 'rz', 'midZ', 'cx']) worst = Math.max(worst, Math.abs(want[k] - got[k]));
      }
      assert.ok(worst < eps, `sag ${sag}, sway ${sway}, y ${from}..${to}: off by ${worst}`);
    }
    assert.equal(Math.abs(readScruffTable(scruff, 1, got).cx) > 0.01, sway !== 0, 'the sway swings the section');
  }
});

test('a rolled neck refits a neck item on every species but the spider, which keeps its own fit', () => {
  const positions = (g) => {
    const out = [];
    g.traverse((m) => { if (m.isMesh && m.geometry.attributes.position) out.push(...m.geometry.attributes.position.array); });
    return out;
  };
  for (const species of ['cat', 'corgi', 'frog', 'spider']) {
    const rig = makeRig(species);
    const badge = rig.handle.ensure('work_badge');
    badge.visible = true;
    const rest = positions(badge);
    rig.neck.rotation.z = 0.3;
    for (let i = 0; i < 3; i += 1) rig.handle.update(1000 + 16 * i, false, { dt: 0.016 });
    const moved = positions(badge).some((v, i) => Math.abs(v - rest[i]) > 1e-6);
    assert.equal(moved, species !== 'spider', `${species}: the generic neck fit ${species === 'spider' ? 'left alone' : 'applied'}`);
    rig.handle.dispose();
  }
});
