// The Christmas headgear: five hats for every species (Santa hat, tree hat, star hood, antler beanie, ice
// crown) and one head item per species, with the family's dangle binder and its shared ornaments, jingle
// bells and holly leaves.
import { flatMat, rimMat, createProceduralClothMaterial } from '../../shop3DCommon.js?v=1';
import {
  createLambswoolMaterial, makeSculptedLambswoolSphereGeo, addLambswoolPuffBall, buildLoftedClosedRingsGeo,
  makeBeveledFivePointStarGeo,
} from '../plushFabricMaterials.js?v=1';
import {
  createHeadDangleState, stepHeadDanglePhysics, extractParentOrthonormalFrame, applyRigidOrthonormalCompensation,
  createParentFrame, stepDt,
} from '../rigidFrame.js?v=1';
import { createPhaseDriver, sparkleGeometry, rigidNodesOf } from '../dangleKit.js?v=1';
import { leafShape, extruded, addBow, pivotAt, outlinedLathe, addCrownBand } from '../shapeKit.js?v=1';
import { placeOnAnchor, namedGroup } from './universalHead.js?v=1';
import { buildAnimalPlushHood, seat } from './plushHoods.js?v=1';
import { hash2 } from '../clothTextures.js?v=1';

const PI = Math.PI;
const CAT_R = Object.freeze([0.88, 0.68, 0.72]);
const NO_CTX = Object.freeze({});
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const fin = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);

// --- Dangle binder ---

// The family's dangle on `node`: the head dangle under the world gravity of the node's parent (pitch leaning
// back when the head nods and trailing when dragged), eased in, damped asleep, rate-limited and clamped.
// With reduced motion or deep sleep the dangle forgets its input and decays by exp(-12 dt).
function bindXmasDangle(item, node, animators, { rigid = false, follow = null, maxX = 0.16, maxZ = 0.23, ...dangle } = {}) {
  const state = createHeadDangleState();
  const frame = createParentFrame();
  const bx = node.rotation.x;
  const by = node.rotation.y;
  const bz = node.rotation.z;
  node.userData.dangleBaseRotZ = bz;
  const opts = { ...dangle, maxX, maxZ, worldGravRollZ: undefined, worldGravPitchX: undefined };
  const shown = { x: 0, z: 0 };
  node.userData.xmasDangle = shown;
  if (rigid) rigidNodesOf(item).push(node);
  const step = (now, ctx) => {
    const c = ctx || NO_CTX;
    const dt = stepDt(c);
    const sleep = clamp(fin(c.sleepBlend), 0, 1);
    const f = node.parent ? extractParentOrthonormalFrame(node.parent, frame) : null;
    const valid = f && f.valid;
    if (c.reduceMotion || sleep > 0.98) {
      state.primed = false;
      const k = Math.exp(-12 * dt);
      state.rotX *= k;
      state.rotZ *= k;
      state.vx *= k;
      state.vz *= k;
    } else {
      const lean = (1 - sleep) * (-0.45 * fin(c.headPitch) - 0.25 * fin(c.bodyPitch) + 0.06 * fin(c.dragVy) * fin(c.dragBlend));
      opts.worldGravRollZ = valid ? f.worldGravRollZ : undefined;
      opts.worldGravPitchX = (valid ? f.worldGravPitchX : 0) + lean;
      stepHeadDanglePhysics(state, now, c, opts);
    }
    const w = 1 - Math.exp(-21 * dt);
    const k = 1 - 0.96 * sleep;
    const followZ = follow ? follow.rotation.z - fin(follow.userData.dangleBaseRotZ) : 0;
    const tx = clamp(state.rotX * k, -maxX, maxX);
    const tz = clamp(state.rotZ * k - 0.35 * followZ, -maxZ, maxZ);
    shown.x = clamp(shown.x + clamp((tx - shown.x) * w, -0.12, 0.12), -maxX, maxX);
    shown.z = clamp(shown.z + clamp((tz - shown.z) * w, -0.12, 0.12), -maxZ, maxZ);
    node.rotation.set(bx + shown.x, by, bz + shown.z);
    if (rigid) applyRigidOrthonormalCompensation(node, { precomputedFrame: valid ? f : null });
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return shown;
}

// --- Cap ring on the head ellipsoid ---

function norm3(v) {
  const l = Math.hypot(v[0], v[1], v[2]) || 1;
  return [v[0] / l, v[1] / l, v[2] / l];
}

function cross3(a, b) {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}

// The point of the ellipsoid (rx, ry, rz) in direction d, pushed out along its normal by `push`.
function onEllipsoid(headR, d, push) {
  const [rx, ry, rz] = headR;
  const t = 1 / Math.hypot(d[0] / rx, d[1] / ry, d[2] / rz);
  const p = [d[0] * t, d[1] * t, d[2] * t];
  const n = norm3([p[0] / (rx * rx), p[1] / (ry * ry), p[2] / (rz * rz)]);
  return { p: [p[0] + n[0] * push, p[1] + n[1] * push, p[2] + n[2] * push], n };
}

// A ring of `count` points at angular radius `angR` around the axis normalise(lean, 1, fwd) on the head,
// pushed out by `push`; angle 0 faces front, pi/2 the +x side.
function capRing(headR, { lean = 0, fwd = 0, angR = 0.69, push = 0.05, count = 40, frontLift = 0 } = {}) {
  const axis = norm3([lean, 1, fwd]);
  const dz = axis[2];
  const u = norm3([-dz * axis[0], -dz * axis[1], 1 - dz * axis[2]]);
  const v = cross3(axis, u);
  const pts = [];
  const normals = [];
  const ca = Math.cos(angR);
  const sa = Math.sin(angR);
  for (let i = 0; i < count; i += 1) {
    const th = (2 * PI * i) / count;
    const c = Math.cos(th);
    const s = Math.sin(th);
    const d = norm3([ca * axis[0] + sa * (c * u[0] + s * v[0]), ca * axis[1] + sa * (c * u[1] + s * v[1]), ca * axis[2] + sa * (c * u[2] + s * v[2])]);
    const e = onEllipsoid(headR, d, push);
    if (frontLift && c > 0) e.p[1] += frontLift * c;
    pts.push(e.p);
    normals.push(e.n);
  }
  const center = [0, 0, 0];
  for (const p of pts) for (let k = 0; k < 3; k += 1) center[k] += p[k] / count;
  let radius = 0;
  for (const p of pts) radius += Math.hypot(p[0] - center[0], p[1] - center[1], p[2] - center[2]) / count;
  return { axis, u, v, pts, normals, center, radius };
}

// A group at the ring's centre whose +y is the ring axis and +z faces front.
function ringFrame(T, ring, name) {
  const g = new T.Group();
  g.name = name;
  g.position.set(ring.center[0], ring.center[1], ring.center[2]);
  const m = new T.Matrix4().makeBasis(new T.Vector3(...ring.v), new T.Vector3(...ring.axis), new T.Vector3(...ring.u));
  g.quaternion.setFromRotationMatrix(m);
  return g;
}

// A back-face shell of `geometry` pushed out along its normals by `pad`.
function outlineShell(T, geometry, pad, rim, order) {
  const g = geometry.clone();
  const pos = g.attributes.position;
  const nor = g.attributes.normal;
  for (let i = 0; i < pos.count; i += 1) pos.setXYZ(i, pos.getX(i) + nor.getX(i) * pad, pos.getY(i) + nor.getY(i) * pad, pos.getZ(i) + nor.getZ(i) * pad);
  g.computeBoundingSphere();
  const m = new T.Mesh(g, rim);
  m.renderOrder = order;
  return m;
}

function tinted(mat, role, hex) {
  mat.userData.tintRole = role;
  mat.userData.origHex = hex;
  return mat;
}

let _puffGeo = null;
const puffSphere = () => (_puffGeo || (_puffGeo = makeSculptedLambswoolSphereGeo(0.12)));

// --- Shared parts ---

// A holly leaf: the serrated outline extruded, an outline copy and a vein.
function hollyLeaf(h, parent, { len = 0.16, wid = 0.055, leaf, rim, vein }) {
  const T = h.THREE;
  const { mesh } = extruded(T, parent, leafShape(T, len, wid, 1), 0.012, leaf, rim, { pad: 1.1, order: 7 });
  if (vein) {
    const curve = new T.QuadraticBezierCurve3(new T.Vector3(0, len * 0.06, 0.008), new T.Vector3(0.006, len * 0.5, 0.011), new T.Vector3(0, len * 0.92, 0.008));
    const v = new T.Mesh(new T.TubeGeometry(curve, 8, 0.0045, 4, false), vein);
    v.renderOrder = 8;
    parent.add(v);
  }
  return mesh;
}

function hollyMats() {
  return { leaf: flatMat('#2d7a44', { doubleSide: true }), rim: rimMat('#143b20'), vein: flatMat('#1d5a31'), berry: flatMat('#ef3e42'), berryRim: rimMat('#7a1418') };
}

// Two holly leaves and three berries, about 0.2 across.
function hollySprig(h, mats = hollyMats(), { leaves = 2, berries = 3 } = {}) {
  const T = h.THREE;
  const g = new T.Group();
  g.name = 'hollySprig';
  const angles = leaves === 3 ? [-1.2, 0, 1.2] : [-0.95, 0.95];
  for (const a of angles) {
    const holder = new T.Group();
    holder.rotation.z = a;
    hollyLeaf(h, holder, mats);
    g.add(holder);
  }
  for (let i = 0; i < berries; i += 1) {
    const a = PI / 2 + (i - (berries - 1) / 2) * 1.3;
    h.outlinedBall(g, mats.berry, mats.berryRim, 0.034, 0.034, 0.034, Math.cos(a) * 0.032, Math.sin(a) * 0.026 + 0.012, 0.026, 0.012, 9);
  }
  return g;
}

function bellMats() {
  return { gold: flatMat('#f2c14e'), light: flatMat('#ffe69a'), rim: rimMat('#7a5a1a'), slot: flatMat('#4a3210') };
}

// A jingle bell of radius r hanging below its origin: loop, ball, band and slot.
function jingleBell(h, parent, r, mats = bellMats()) {
  const T = h.THREE;
  const g = new T.Group();
  g.name = 'jingleBell';
  const loop = new T.Mesh(new T.TorusGeometry(r * 0.32, r * 0.09, 6, 14), mats.gold);
  loop.position.y = -r * 0.22;
  loop.renderOrder = 7;
  g.add(loop);
  h.outlinedBall(g, mats.gold, mats.rim, r, r, r, 0, -r * 1.4, 0, 0.01, 7);
  const band = new T.Mesh(new T.TorusGeometry(r * 0.98, r * 0.1, 6, 20), mats.light);
  band.rotation.x = PI / 2;
  band.position.y = -r * 1.4;
  band.renderOrder = 8;
  const slot = new T.Mesh(new T.BoxGeometry(r * 1.1, r * 0.14, r * 0.2), mats.slot);
  slot.position.set(0, -r * 1.72, r * 0.62);
  slot.rotation.x = -0.5;
  slot.renderOrder = 8;
  g.add(band, slot);
  parent.add(g);
  return g;
}

// A hanging ornament of radius r on a string 1.25 r long, dangling with its own phase.
function hangingOrnament(h, item, parent, animators, { r = 0.05, color = '#ef3e42', rimHex = '#6d1618', x = 0, y = 0, z = 0, phase = 0 } = {}) {
  const T = h.THREE;
  const pivot = pivotAt(T, 'ornamentPivot', [x, y, z]);
  const string = new T.Mesh(new T.CylinderGeometry(0.004, 0.004, 1.25 * r, 4), flatMat('#e8d8a8'));
  string.position.y = -0.625 * r;
  string.renderOrder = 6;
  const cap = new T.Mesh(new T.CylinderGeometry(r * 0.3, r * 0.34, r * 0.26, 10), flatMat('#e2b64a'));
  cap.position.y = -1.25 * r - r * 0.08;
  cap.renderOrder = 8;
  pivot.add(string, cap);
  const ball = h.outlinedBall(pivot, flatMat(color), rimMat(rimHex), r, r, r, 0, -2.25 * r, 0, 0.012, 7);
  const shine = h.ball(flatMat('#ffffff', { transparent: true, opacity: 0.7 }), r * 0.26, r * 0.3, r * 0.14, 9);
  shine.position.set(-r * 0.35, -2.0 * r, r * 0.78);
  pivot.add(shine);
  parent.add(pivot);
  bindXmasDangle(item, pivot, animators, { kZ: 92, cZ: 7, maxX: 0.1, maxZ: 0.16, gravGain: 0.55, phase });
  return { pivot, ball };
}

// Small lights that twinkle with a phase driver; idle motion.
function twinkleLights(h, parent, animators, spots, { speed = 2.6, size = 0.022 } = {}) {
  const colors = ['#ffd24a', '#ff6b6b', '#7fd6ff', '#b8ff8a'];
  const lights = spots.map(([x, y, z], i) => {
    const m = flatMat(colors[i % colors.length], { transparent: true, opacity: 1, depthWrite: false });
    const b = h.ball(m, size, size, size, 9);
    b.position.set(x, y, z);
    parent.add(b);
    return b;
  });
  const driver = createPhaseDriver(speed);
  const twinkle = (now, ctx) => {
    const p = driver.step(ctx);
    for (let i = 0; i < lights.length; i += 1) {
      const k = 0.5 + 0.5 * Math.sin(p * (1.3 + 0.17 * (i % 3)) + i * 2.1);
      lights[i].material.opacity = 0.45 + 0.55 * k;
      lights[i].scale.setScalar(size * (0.8 + 0.4 * k));
    }
  };
  if (Array.isArray(animators)) animators.push(twinkle);
  return lights;
}

// --- Santa hat ---

const SANTA_LOFT = Object.freeze([
  [0, 1, 0, 0], [0.16, 0.96, 0.21, 0], [0.34, 0.85, 0.43, 0.02], [0.52, 0.68, 0.64, 0.09], [0.7, 0.46, 0.83, 0.27],
  [0.86, 0.24, 0.96, 0.52], [1, 0.05, 1, 0.76],
]);
const SANTA_DROOP = norm3([0.96, -0.34, -0.06]);

const capAngle = (species) => (species === 'frog' ? 0.74 : species === 'spider' ? 0.8 : species === 'chinchilla' ? 0.53 : species === 'corgi' ? 0.58 : 0.69);
const capPush = (species, s) => (species === 'spider' ? 0.082 : 0.05) * s;

function santaRing(species, headR, s) {
  const lean = species === 'spider' || species === 'frog' ? 0.14 : species === 'chinchilla' ? 0.55 : species === 'corgi' ? 0.48 : 0.36;
  return capRing(headR, {
    lean, fwd: species === 'frog' ? -0.1 : 0.04, angR: capAngle(species), push: capPush(species, s), frontLift: species === 'frog' ? 0.05 * s : 0,
  });
}

// The Santa hat's cone rings: the base ring scaled, raised along the ring axis and drooped.
function santaConeRings(ring, headR) {
  const [rx, ry] = headR;
  const H = 1.44 * ry;
  const D = 0.64 * rx;
  return SANTA_LOFT.map(([, rf, hf, droop]) => ring.pts.map((p) => [0, 1, 2].map((k) => ring.center[k] + (p[k] - ring.center[k]) * rf + ring.axis[k] * hf * H + SANTA_DROOP[k] * droop * D)));
}

function buildUniversalSantaHat(h, anchor, animators, headR = CAT_R, species = 'cat') {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasSantaHat');
  const s = headR[0] / 0.88;
  const ring = santaRing(species, headR, s);
  const rings = santaConeRings(ring, headR);
  const bodyMat = tinted(createLambswoolMaterial('#d63638', { doubleSide: true, puffStrength: 0.42 }), 'primary', '#d63638');
  const geo = buildLoftedClosedRingsGeo(rings, { withPuff: true, puffAmp: 0.011 * s, puffFreqU: 3, puffFreqV: 1.4 });
  const body = new T.Mesh(geo, bodyMat);
  body.name = 'santaHatBody';
  body.renderOrder = 5;
  group.add(outlineShell(T, geo, 0.021 * s, rimMat('#5e181a'), 4), body);
  const fur = createLambswoolMaterial('#fffaf2', { puffStrength: 0.9 });
  const furRim = rimMat('#857466');
  const n = ring.pts.length;
  for (let k = 0; k < 16; k += 1) {
    const i = Math.round((k / 16) * n) % n;
    const p = ring.pts[i];
    const nn = ring.normals[i];
    const r = (k % 2 ? 0.148 : 0.132) * s;
    addLambswoolPuffBall(group, puffSphere(), fur, furRim, r, r * 0.86, r, p[0] + nn[0] * 0.056 * s, p[1] + nn[1] * 0.056 * s, p[2] + nn[2] * 0.056 * s, 0.016 * s, 6);
  }
  const hi = Math.round(0.36 * n) % n;
  const hp = ring.pts[hi];
  const hn = ring.normals[hi];
  const sprig = hollySprig(h);
  sprig.position.set(hp[0] + hn[0] * 0.16 * s, hp[1] + hn[1] * 0.16 * s, hp[2] + hn[2] * 0.16 * s);
  sprig.quaternion.setFromUnitVectors(new T.Vector3(0, 0, 1), new T.Vector3(...hn));
  sprig.scale.setScalar(1.22 * s);
  group.add(sprig);
  const tip = rings[rings.length - 1].reduce((a, p) => [a[0] + p[0] / n, a[1] + p[1] / n, a[2] + p[2] / n], [0, 0, 0]);
  const pomPivot = pivotAt(T, 'santaHatPomPivot', tip);
  addLambswoolPuffBall(pomPivot, puffSphere(), fur, furRim, 0.18 * s, 0.18 * s, 0.18 * s, 0, -0.12 * s, 0, 0.016 * s, 7);
  group.add(pomPivot);
  bindXmasDangle(group, pomPivot, animators, {
    rigid: true, kZ: 54, cZ: 4.4, kX: 52, cX: 4.8, gain: 1.05, maxZ: 0.44, maxX: 0.24, gravGain: 0.78, idleAmpZ: 0.08, idleAmpX: 0.04, idleFreq: 3.2,
  });
  if (species === 'chinchilla') group.userData.scalePivotLocal = new T.Vector3(-0.25, headR[1], 0);
  else if (species === 'corgi') group.userData.scalePivotLocal = new T.Vector3(-0.22, headR[1], 0);
  group.userData.santaRing = ring;
  return group;
}

// --- Tree hat ---

// The tree hat and the beanie sit on the Santa hat's cap ring leaned back by `lean` (sideways as the anchor);
// `offset` is how far they rise over the crown of the head.
function backCapRing(headR, anchor, species, lean, s, extraPush = 0, angScale = 1) {
  return capRing(headR, { lean: -fin(anchor && anchor.r && anchor.r[2]), fwd: -lean, angR: capAngle(species) * angScale, push: capPush(species, s) + extraPush });
}

function buildUniversalXmasTreeHat(h, anchor, animators, headR = CAT_R, species = 'cat') {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasTreeHat');
  const frog = species === 'frog';
  const s = headR[0] / 0.88;
  const ring = backCapRing(headR, anchor, species, frog ? 0.77 : 0.46, s, 0, 1.15);
  const rise = (frog ? 0.22 : 0.14) * s;
  const frame = ringFrame(T, ring, 'treeHatFrame');
  group.add(frame);
  const green = flatMat('#2d7d47', { tintRole: 'primary' });
  const shade = flatMat('#21603a', { tintRole: 'shade' });
  const rim = rimMat('#123820', true);
  const R = ring.radius * 1.08;
  const H = 0.95 * headR[1];
  const lift = rise / H;
  const tiers = [[R, 0.02, 0.46 + lift], [R * 0.78, 0.3 + lift, 0.4], [R * 0.55, 0.55 + lift, 0.36]];
  const tierNodes = [];
  let top = frame;
  tiers.forEach(([r, y, hh], i) => {
    const holder = new T.Group();
    holder.position.y = y * H;
    const pts = [[0.001, 0], [r, 0], [r * 0.96, 0.05 * H], [r * 0.22, hh * H], [0.001, hh * H + 0.01]];
    outlinedLathe(holder, pts, i === 1 ? shade : green, rim, 0.018 * s, 28);
    if (i === 2) {
      top = new T.Group();
      top.name = 'treeHatTopPivot';
      top.position.y = y * H;
      holder.position.y = 0;
      top.add(holder);
      frame.add(top);
    } else frame.add(holder);
    tierNodes.push(holder);
  });
  const gold = flatMat('#ffd24a');
  const star = new T.Mesh(makeBeveledFivePointStarGeo(0.12 * s, 0.052 * s, 0.03 * s, 0.008 * s), gold);
  star.position.y = 0.42 * H;
  star.renderOrder = 8;
  const starRim = new T.Mesh(star.geometry, rimMat('#8a6414'));
  starRim.position.copy(star.position);
  starRim.scale.setScalar(1.14);
  starRim.renderOrder = 7;
  top.add(starRim, star);
  const garland = new T.CatmullRomCurve3(Array.from({ length: 25 }, (_, i) => {
    const t = i / 24;
    const a = t * 2 * PI * 2.2;
    const r = R * (1.02 - 0.8 * t);
    return new T.Vector3(Math.sin(a) * r, (0.05 + (0.72 + lift) * t) * H, Math.cos(a) * r);
  }));
  const g = new T.Mesh(new T.TubeGeometry(garland, 80, 0.012 * s, 5, false), flatMat('#f5e6a8'));
  g.renderOrder = 7;
  frame.add(g);
  const spots = [];
  for (let i = 0; i < 9; i += 1) {
    const t = (i + 0.5) / 9;
    const a = t * 2 * PI * 2.2 + 0.4;
    const r = R * (1.04 - 0.8 * t);
    spots.push([Math.sin(a) * r, (0.05 + (0.72 + lift) * t) * H + 0.012, Math.cos(a) * r]);
  }
  twinkleLights(h, frame, animators, spots, { size: 0.024 * s });
  hangingOrnament(h, group, frame, animators, { r: 0.042 * s, color: '#ef3e42', x: -R * 0.78, y: 0.04 * H, z: R * 0.52, phase: 0.6 });
  hangingOrnament(h, group, frame, animators, { r: 0.038 * s, color: '#4aa3ff', rimHex: '#1d4a7a', x: R * 0.7, y: (0.34 + lift) * H, z: R * 0.34, phase: 2.1 });
  const fluff = createLambswoolMaterial('#fffaf2', { puffStrength: 0.9 });
  const n = ring.pts.length;
  for (let k = 0; k < 14; k += 1) {
    const i = Math.round((k / 14) * n) % n;
    const p = ring.pts[i];
    const nn = ring.normals[i];
    const r = (k % 2 ? 0.075 : 0.068) * s;
    addLambswoolPuffBall(group, puffSphere(), fluff, rimMat('#857466'), r, r * 0.8, r, p[0] + nn[0] * 0.03 * s, p[1] + nn[1] * 0.03 * s, p[2] + nn[2] * 0.03 * s, 0.012 * s, 6);
  }
  bindXmasDangle(group, top, animators, { kZ: 68, cZ: 7.5, gain: 0.85, gravGain: 0.35 });
  if (frog) group.userData.scalePivotLocal = new T.Vector3(0, 0.38, 0);
  return group;
}

// --- Star hood ---

const STAR_HOOD_PALETTE = Object.freeze({ main: '#2f7a44', inner: '#f4f1e6', accent: '#d63638', detail: '#1c2a1f', lining: '#e4f0dc', fastener: 'tab' });

function buildUniversalXmasStarHood(h, hoodRecord, animators) {
  const T = h.THREE;
  const hood = buildAnimalPlushHood(h, hoodRecord, 'xmas_star', animators, { material: 'classic', palette: STAR_HOOD_PALETTE, features: false });
  hood.name = 'xmasStarHood';
  const pivot = hood.getObjectByName('plushHoodPivot');
  const s = fin(hoodRecord.scale, 1);
  const mount = new T.Group();
  mount.name = 'starHoodSeat';
  seat(T, mount, hoodRecord, PI / 2, 1.42, 0.01, 1);
  const starPivot = new T.Group();
  starPivot.name = 'starHoodStarPivot';
  mount.add(starPivot);
  const gold = flatMat('#ffd24a', { tintRole: 'none' });
  const stem = new T.Mesh(new T.CylinderGeometry(0.02 * s, 0.03 * s, 0.08 * s, 8), flatMat('#2f7a44'));
  stem.rotation.x = PI / 2;
  stem.position.z = 0.04 * s;
  stem.renderOrder = 6;
  const star = new T.Mesh(makeBeveledFivePointStarGeo(0.17 * s, 0.075 * s, 0.045 * s, 0.012 * s), gold);
  star.position.z = 0.16 * s;
  star.rotation.x = -PI / 2;
  star.renderOrder = 8;
  const starRim = new T.Mesh(star.geometry, rimMat('#8a6414'));
  starRim.position.copy(star.position);
  starRim.rotation.copy(star.rotation);
  starRim.scale.setScalar(1.12);
  starRim.renderOrder = 7;
  starPivot.add(stem, starRim, star);
  pivot.add(mount);
  bindXmasDangle(hood, starPivot, animators, { rigid: true, kZ: 88, cZ: 6, maxX: 0.09, maxZ: 0.23 });
  return hood;
}

// --- Antler beanie ---

function buildUniversalXmasAntlerBeanie(h, anchor, animators, headR = CAT_R, species = 'cat') {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasAntlerBeanie');
  const frog = species === 'frog';
  const s = headR[0] / 0.88;
  const lean = frog ? 0.72 : 0.44;
  const rise = (frog ? 0.24 : 0.14) * s;
  const rows = 9;
  const rings = [];
  for (let r = 0; r < rows; r += 1) {
    const t = r / (rows - 1);
    rings.push(backCapRing(headR, anchor, species, lean, s, rise * Math.sin((PI / 2) * Math.min(1, t * 1.15)), 1.3 * (1 - 0.97 * t)));
  }
  const knit = createProceduralClothMaterial('knit', '#d43a3c', { tintRole: 'primary', repeatX: 6, repeatY: 2 });
  knit.side = T.DoubleSide;
  const geo = buildLoftedClosedRingsGeo(rings.map((r) => r.pts));
  const shell = new T.Mesh(geo, knit);
  shell.renderOrder = 5;
  group.add(outlineShell(T, geo, 0.016 * s, rimMat('#5a1416', true), 4), shell);
  const base = rings[0];
  const cuffCurve = new T.CatmullRomCurve3(base.pts.map((p, i) => new T.Vector3(p[0] + base.normals[i][0] * 0.03 * s, p[1] + base.normals[i][1] * 0.03 * s, p[2] + base.normals[i][2] * 0.03 * s)), true);
  h.tube(group, cuffCurve, 0.05 * s, createProceduralClothMaterial('knit', '#f3ece2', { tintRole: 'light', repeatX: 12, repeatY: 1 }), rimMat('#6e6458'), 80, 10, true, 0.014 * s, 6);
  const frame = ringFrame(T, rings[0], 'beanieFrame');
  group.add(frame);
  const antler = flatMat('#b98250');
  const antlerRim = rimMat('#4f3216');
  const bells = bellMats();
  const crownR = base.radius;
  for (const side of [-1, 1]) {
    const pivot = pivotAt(T, side < 0 ? 'antlerPivotL' : 'antlerPivotR', [side * crownR * 0.62, 0.16 * s, -0.02 * s], [0, 0, -side * 0.32]);
    const beam = new T.CatmullRomCurve3([
      new T.Vector3(0, 0, 0), new T.Vector3(side * 0.05 * s, 0.1 * s, 0), new T.Vector3(side * 0.02 * s, 0.2 * s, 0),
      new T.Vector3(side * 0.08 * s, 0.3 * s, 0), new T.Vector3(side * 0.06 * s, 0.4 * s, 0),
    ]);
    h.tube(pivot, beam, 0.03 * s, antler, antlerRim, 24, 8, false, 0.012 * s, 6);
    const knob = h.ball(antler, 0.032 * s, 0.032 * s, 0.032 * s, 6);
    knob.position.set(side * 0.06 * s, 0.4 * s, 0);
    pivot.add(knob);
    for (const [y, len, dir] of [[0.15, 0.12, 1], [0.28, 0.1, -1]]) {
      const tine = new T.CatmullRomCurve3([
        new T.Vector3(side * 0.04 * s, y * s, 0), new T.Vector3(side * (0.04 + dir * 0.05) * s, (y + 0.05) * s, 0),
        new T.Vector3(side * (0.04 + dir * len * 0.9) * s, (y + len) * s, 0),
      ]);
      h.tube(pivot, tine, 0.022 * s, antler, antlerRim, 12, 8, false, 0.01 * s, 6);
    }
    const bell = jingleBell(h, pivot, 0.04 * s, bells);
    bell.position.set(side * 0.02 * s, 0.04 * s, 0.05 * s);
    frame.add(pivot);
    bindXmasDangle(group, pivot, animators, { rigid: true, kZ: 91, cZ: 5.8, maxZ: 0.25, phase: side > 0 ? 1.3 : 0 });
  }
  if (frog) group.userData.scalePivotLocal = new T.Vector3(0, 0.38, 0);
  return group;
}

// --- Ice crown ---

function buildUniversalIceCrown(h, anchor, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasIceCrown');
  const pivot = placeOnAnchor(new T.Group(), anchor);
  pivot.name = 'iceCrownPivot';
  const ice = flatMat('#8ee2ff', { tintRole: 'primary', transparent: true, opacity: 0.8, depthWrite: false });
  const light = flatMat('#e6f9ff', { tintRole: 'light', transparent: true, opacity: 0.9, depthWrite: false });
  const rim = rimMat('#2a6f8e', true);
  addCrownBand(T, pivot, { rTop: 0.27, rBottom: 0.25, height: 0.09, mat: ice, rim, rimR: 0.262, order: 6 });
  const spike = new T.OctahedronGeometry(1, 0);
  for (let i = 0; i < 9; i += 1) {
    const a = (i / 9) * 2 * PI;
    const tall = i % 3 === 0 ? 1.25 : i % 3 === 1 ? 0.85 : 0.7;
    const m = new T.Mesh(spike, i % 2 ? light : ice);
    m.scale.set(0.045, 0.12 * tall, 0.03);
    m.position.set(Math.sin(a) * 0.262, 0.1 + 0.1 * tall, Math.cos(a) * 0.262);
    m.rotation.y = a;
    m.renderOrder = 7;
    const r = new T.Mesh(spike, rim);
    r.scale.set(0.056, 0.135 * tall, 0.04);
    r.position.copy(m.position);
    r.rotation.copy(m.rotation);
    r.renderOrder = 5;
    pivot.add(r, m);
  }
  const flake = new T.Group();
  flake.position.set(0, 0.11, 0.3);
  const white = flatMat('#ffffff');
  for (let k = 0; k < 3; k += 1) {
    const arm = new T.Mesh(new T.BoxGeometry(0.15, 0.016, 0.01), white);
    arm.rotation.z = (k * PI) / 3;
    arm.renderOrder = 8;
    flake.add(arm);
    for (const e of [-1, 1]) {
      for (const b of [-1, 1]) {
        const twig = new T.Mesh(new T.BoxGeometry(0.04, 0.01, 0.01), white);
        const a = (k * PI) / 3;
        twig.position.set(Math.cos(a) * e * 0.05, Math.sin(a) * e * 0.05, 0);
        twig.rotation.z = a + b * 0.8;
        twig.renderOrder = 8;
        flake.add(twig);
      }
    }
  }
  h.outlinedBall(flake, light, rim, 0.02, 0.02, 0.012, 0, 0, 0.006, 0.008, 9);
  pivot.add(flake);
  const sparkGeo = sparkleGeometry(T, 0.045, 0.012);
  const sparks = [];
  for (let i = 0; i < 4; i += 1) {
    const sp = new T.Mesh(sparkGeo, flatMat('#ffffff', { transparent: true, opacity: 0.9, depthWrite: false, doubleSide: true }));
    const a = (i / 4) * 2 * PI + 0.4;
    sp.position.set(Math.sin(a) * 0.3, 0.2 + 0.06 * (i % 2), Math.cos(a) * 0.3);
    sp.renderOrder = 9;
    pivot.add(sp);
    sparks.push(sp);
  }
  group.add(pivot);
  const driver = createPhaseDriver(3);
  const sparkle = (now, ctx) => {
    const p = driver.step(ctx);
    for (let i = 0; i < sparks.length; i += 1) {
      const k = Math.max(0, Math.sin(p + i * 1.7));
      sparks[i].scale.setScalar(0.4 + 0.8 * k);
      sparks[i].material.opacity = 0.25 + 0.7 * k;
      sparks[i].rotation.z = p * 0.5 + i;
    }
    flake.rotation.z = 0.15 * Math.sin(p * 0.4);
  };
  if (Array.isArray(animators)) animators.push(sparkle);
  bindXmasDangle(group, pivot, animators, { rigid: true, kZ: 70, cZ: 6, maxX: 0.11, maxZ: 0.2 });
  return group;
}

// --- Species items ---

function speciesPivot(T, group, [p, r = [0, 0, 0]]) {
  const pivot = pivotAt(T, `${group.name}Pivot`, p, r);
  group.add(pivot);
  return pivot;
}

function buildCatXmasHollyBow(h, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasCatHollyBow');
  const pivot = speciesPivot(T, group, [[0, 0.685, 0.11], [0.11, 0, -0.05]]);
  const bowPivot = pivotAt(T, 'hollyBowKnotPivot', [0.16, 0.02, 0.04], [0, 0, -0.18]);
  const velvet = createProceduralClothMaterial('velvet', '#d63234', { tintRole: 'primary' });
  const velvetShade = createProceduralClothMaterial('velvet', '#a8222a', { tintRole: 'shade' });
  addBow(h, bowPivot, { main: velvet, shade: velvetShade, rim: rimMat('#5a1014', true), size: 0.15, tails: true, order: 7 });
  const leaves = pivotAt(T, 'hollyBowLeafPivot', [0.16, -0.01, 0.01]);
  const sprig = hollySprig(h, hollyMats(), { leaves: 3, berries: 3 });
  sprig.scale.setScalar(1.1);
  sprig.position.set(0, 0.02, -0.03);
  leaves.add(sprig);
  pivot.add(leaves, bowPivot);
  bindXmasDangle(group, bowPivot, animators, { rigid: true, kZ: 58, cZ: 6.5, maxX: 0.12, maxZ: 0.18, phase: 0.8 });
  bindXmasDangle(group, leaves, animators, { rigid: true, kZ: 92, cZ: 6, maxX: 0.12, maxZ: 0.22 });
  return group;
}

function buildSpiderXmasTree(h, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasSpiderTree');
  const pivot = speciesPivot(T, group, [[0.01, 0.405, 0], [-0.04, 0, -0.06]]);
  const sway = new T.Group();
  sway.name = 'spiderTreeSway';
  pivot.add(sway);
  const green = flatMat('#2d7a47', { tintRole: 'primary' });
  const shade = flatMat('#215c36', { tintRole: 'shade' });
  const rim = rimMat('#10351f', true);
  outlinedLathe(sway, [[0.001, 0], [0.05, 0], [0.05, 0.05], [0.001, 0.05]], flatMat('#7a4a2a'), rimMat('#3b2210'), 0.01, 12);
  [[0.2, 0.04, 0.2], [0.15, 0.17, 0.18], [0.1, 0.3, 0.16]].forEach(([r, y, hh], i) => {
    const holder = new T.Group();
    holder.position.y = y;
    outlinedLathe(holder, [[0.001, 0], [r, 0], [r * 0.95, 0.03], [r * 0.18, hh], [0.001, hh + 0.005]], i === 1 ? shade : green, rim, 0.012, 22);
    sway.add(holder);
  });
  const star = new T.Mesh(makeBeveledFivePointStarGeo(0.06, 0.026, 0.02, 0.005), flatMat('#ffd24a'));
  star.position.y = 0.5;
  star.renderOrder = 8;
  sway.add(star);
  const spots = [];
  for (let i = 0; i < 8; i += 1) {
    const t = (i + 0.5) / 8;
    const a = i * 2.3;
    const r = 0.19 * (1 - 0.75 * t);
    spots.push([Math.sin(a) * r, 0.07 + 0.36 * t, Math.cos(a) * r]);
  }
  twinkleLights(h, sway, animators, spots, { size: 0.017 });
  hangingOrnament(h, group, sway, animators, { r: 0.026, color: '#ef3e42', x: -0.15, y: 0.05, z: 0.09, phase: 0.4 });
  hangingOrnament(h, group, sway, animators, { r: 0.024, color: '#ffd24a', rimHex: '#7a5a14', x: 0.12, y: 0.19, z: 0.07, phase: 1.9 });
  bindXmasDangle(group, sway, animators, { kZ: 75, cZ: 7, gain: 0.8, maxZ: 0.18, gravGain: 0.3 });
  return group;
}

// Snow positions inside the globe: a fixed table of (x, z, start, speed) from the lattice hash.
const GLOBE_FLAKES = Object.freeze(Array.from({ length: 14 }, (_, i) => {
  const a = hash2(i, 3, 17) * 2 * PI;
  const r = 0.03 + 0.09 * hash2(i, 5, 17);
  return Object.freeze([Math.cos(a) * r, Math.sin(a) * r, hash2(i, 7, 17), 0.55 + 0.5 * hash2(i, 11, 17)]);
}));

function buildFrogXmasSnowglobe(h, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasFrogSnowglobe');
  const pivot = speciesPivot(T, group, [[0, 0.64, 0.04], [0.06, 0, 0]]);
  const base = flatMat('#b0473e', { tintRole: 'primary' });
  outlinedLathe(pivot, [[0.001, 0], [0.2, 0], [0.21, 0.03], [0.18, 0.08], [0.14, 0.1], [0.001, 0.1]], base, rimMat('#4a1a16', true), 0.014, 30);
  const band = new T.Mesh(new T.TorusGeometry(0.19, 0.012, 6, 30), flatMat('#ffd24a'));
  band.rotation.x = PI / 2;
  band.position.y = 0.04;
  band.renderOrder = 7;
  pivot.add(band);
  const inner = new T.Group();
  inner.position.y = 0.24;
  pivot.add(inner);
  const tree = new T.Mesh(new T.ConeGeometry(0.05, 0.12, 10), flatMat('#2d7a47'));
  tree.position.y = -0.06;
  tree.renderOrder = 6;
  const drift = h.ball(flatMat('#ffffff'), 0.12, 0.035, 0.12, 6);
  drift.position.y = -0.12;
  inner.add(drift, tree);
  const snowMat = flatMat('#ffffff');
  const flakes = GLOBE_FLAKES.map(([x, z]) => {
    const f = h.ball(snowMat, 0.009, 0.009, 0.009, 7);
    f.position.set(x, 0, z);
    inner.add(f);
    return f;
  });
  const glass = flatMat('#c8f2ff', { transparent: true, opacity: 0.28, depthWrite: false });
  const globe = h.ball(glass, 0.16, 0.16, 0.16, 8);
  const gloss = h.ball(flatMat('#ffffff', { transparent: true, opacity: 0.55, depthWrite: false }), 0.035, 0.055, 0.015, 9);
  gloss.position.set(-0.08, 0.07, 0.12);
  const globeRim = h.ball(rimMat('#5d8fa3'), 0.172, 0.172, 0.172, 5);
  inner.add(globeRim, globe, gloss);
  const driver = createPhaseDriver(0.22);
  const snow = (now, ctx) => {
    const p = driver.step(ctx);
    for (let i = 0; i < flakes.length; i += 1) {
      const [x, z, start, speed] = GLOBE_FLAKES[i];
      const t = (start + p * speed) % 1;
      flakes[i].position.set(x + 0.012 * Math.sin(7 * t + i), 0.12 - 0.23 * t, z);
    }
  };
  snow(0, { reduceMotion: true });
  if (Array.isArray(animators)) animators.push(snow);
  group.userData.snowPhase = driver;
  bindXmasDangle(group, pivot, animators, { rigid: true, kZ: 80, cZ: 7, gain: 0.5, maxX: 0.08, maxZ: 0.12, gravGain: 0.3 });
  return group;
}

function buildCapybaraXmasSnowman(h, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasCapySnowman');
  const pivot = speciesPivot(T, group, [[0, 0.7, 0.04]]);
  const body = new T.Group();
  body.name = 'snowmanBody';
  pivot.add(body);
  const snow = flatMat('#fafcff', { tintRole: 'primary' });
  const rim = rimMat('#8aa1b4', true);
  h.outlinedBall(body, snow, rim, 0.15, 0.13, 0.14, 0, 0.12, 0, 0.016, 5);
  h.outlinedBall(body, snow, rim, 0.105, 0.1, 0.1, 0, 0.31, 0, 0.016, 6);
  const coal = flatMat('#26252a');
  const dot = (x, y, z, r) => {
    const b = h.ball(coal, r, r * 1.1, r * 0.7, 8);
    b.position.set(x, y, z);
    body.add(b);
  };
  dot(-0.035, 0.335, 0.09, 0.013);
  dot(0.035, 0.335, 0.09, 0.013);
  for (const y of [0.1, 0.16, 0.22]) dot(0, y, 0.138, 0.014);
  const nose = new T.Mesh(new T.ConeGeometry(0.016, 0.07, 8), flatMat('#f08a2c'));
  nose.rotation.x = PI / 2;
  nose.position.set(0, 0.31, 0.125);
  nose.renderOrder = 8;
  body.add(nose);
  const scarf = new T.Mesh(new T.TorusGeometry(0.085, 0.022, 6, 20), createProceduralClothMaterial('knit', '#d63638', { repeatX: 4, repeatY: 1 }));
  scarf.rotation.x = PI / 2;
  scarf.position.y = 0.235;
  scarf.renderOrder = 7;
  body.add(scarf);
  const hat = pivotAt(T, 'snowmanHatPivot', [0, 0.39, 0], [0, 0, -0.12]);
  outlinedLathe(hat, [[0.001, 0], [0.095, 0], [0.095, 0.012], [0.06, 0.014], [0.06, 0.1], [0.001, 0.1]], flatMat('#2a2830'), rimMat('#5e5a66'), 0.01, 20);
  const hatBand = new T.Mesh(new T.CylinderGeometry(0.062, 0.062, 0.022, 20, 1, true), flatMat('#d63638'));
  hatBand.position.y = 0.028;
  hatBand.renderOrder = 7;
  hat.add(hatBand);
  body.add(hat);
  bindXmasDangle(group, body, animators, { kZ: 49, cZ: 7.5, gain: 0.55, maxX: 0.075, maxZ: 0.105, gravGain: 0.25 });
  bindXmasDangle(group, hat, animators, { kZ: 66, cZ: 6, gain: 0.9, maxX: 0.14, maxZ: 0.22, follow: body });
  return group;
}

function buildCorgiXmasAntlers(h, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasCorgiAntlers');
  const pivot = speciesPivot(T, group, [[0, 0.67, 0.17], [0.04, 0, 0]]);
  const wood = flatMat('#8a522a', { tintRole: 'primary' });
  const light = flatMat('#a86a3a', { tintRole: 'light' });
  const rim = rimMat('#3e2210', true);
  const band = new T.Mesh(new T.TorusGeometry(0.36, 0.028, 8, 40, PI), createProceduralClothMaterial('velvet', '#c7303a', {}));
  band.position.set(0, -0.06, -0.04);
  band.renderOrder = 6;
  pivot.add(band);
  const bells = bellMats();
  const holly = hollyMats();
  for (const side of [-1, 1]) {
    const arm = pivotAt(T, side < 0 ? 'corgiAntlerL' : 'corgiAntlerR', [side * 0.3, 0.04, -0.02], [0, 0, -side * 0.22]);
    const main = new T.CatmullRomCurve3([
      new T.Vector3(0, 0, 0), new T.Vector3(side * 0.06, 0.14, 0), new T.Vector3(side * 0.16, 0.26, 0), new T.Vector3(side * 0.2, 0.4, 0),
    ]);
    h.tube(arm, main, 0.036, wood, rim, 24, 8, false, 0.014, 6);
    for (const [t, len, out] of [[0.35, 0.14, -1], [0.6, 0.13, 1], [0.82, 0.1, -1]]) {
      const p = main.getPoint(t);
      const tine = new T.CatmullRomCurve3([p, new T.Vector3(p.x + side * out * 0.05, p.y + 0.05, 0), new T.Vector3(p.x + side * out * len * 0.8, p.y + len, 0)]);
      h.tube(arm, tine, 0.024, t > 0.5 ? light : wood, rim, 12, 8, false, 0.012, 6);
    }
    const bell = jingleBell(h, arm, 0.04, bells);
    bell.position.set(side * 0.1, 0.12, 0.04);
    const sprig = hollySprig(h, holly, { leaves: 2, berries: 2 });
    sprig.position.set(side * 0.02, 0.02, 0.05);
    sprig.scale.setScalar(0.75);
    arm.add(sprig);
    pivot.add(arm);
    bindXmasDangle(group, arm, animators, { rigid: true, kZ: 90, cZ: 6, maxZ: 0.22, phase: side > 0 ? 1.1 : 0 });
  }
  return group;
}

function buildHamsterXmasPudding(h, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasHamsterPudding');
  const pivot = speciesPivot(T, group, [[0.02, 0.64, 0.05], [-0.06, 0.04, -0.1]]);
  const sway = new T.Group();
  sway.name = 'puddingSway';
  pivot.add(sway);
  const cake = createProceduralClothMaterial('wood', '#7b4628', { tintRole: 'primary', repeatX: 2, repeatY: 1 });
  outlinedLathe(sway, [[0.001, 0], [0.19, 0], [0.215, 0.05], [0.2, 0.13], [0.14, 0.2], [0.001, 0.215]], cake, rimMat('#3a1e0e', true), 0.014, 32);
  const cream = flatMat('#fff4e0', { tintRole: 'none' });
  const icingGeo = new T.CylinderGeometry(0.165, 0.2, 0.05, 48, 1, true);
  const ip = icingGeo.attributes.position;
  for (let i = 0; i < ip.count; i += 1) {
    if (ip.getY(i) < 0) {
      const a = Math.atan2(ip.getX(i), ip.getZ(i));
      ip.setY(i, ip.getY(i) - 0.035 * Math.max(0, Math.sin(a * 5 + 0.4)) ** 2);
    }
  }
  icingGeo.computeVertexNormals();
  const icing = new T.Mesh(icingGeo, cream);
  icing.material.side = T.DoubleSide;
  icing.position.y = 0.165;
  icing.renderOrder = 6;
  const top = h.ball(cream, 0.15, 0.05, 0.15, 6);
  top.position.y = 0.2;
  sway.add(icing, top);
  const sprig = hollySprig(h, hollyMats(), { leaves: 2, berries: 3 });
  sprig.position.set(0, 0.24, 0.02);
  sprig.rotation.x = -1.1;
  sway.add(sprig);
  bindXmasDangle(group, sway, animators, { kZ: 64, cZ: 5.8, gain: 0.77, maxX: 0.16, maxZ: 0.22, gravGain: 0.24 });
  return group;
}

function buildSheepXmasGingerbread(h, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'xmasSheepGingerbread');
  const pivot = speciesPivot(T, group, [[0.04, 1.075, 0.06], [0.06, -0.08, -0.1]]);
  const sway = new T.Group();
  sway.name = 'gingerbreadSway';
  pivot.add(sway);
  const dough = createProceduralClothMaterial('wood', '#c47b47', { tintRole: 'primary', repeatX: 2, repeatY: 2 });
  const rim = rimMat('#5a3018', true);
  const icing = flatMat('#fffaf0');
  const walls = new T.Mesh(new T.BoxGeometry(0.26, 0.18, 0.22), dough);
  walls.position.y = 0.09;
  walls.renderOrder = 6;
  const wallsRim = new T.Mesh(walls.geometry, rim);
  wallsRim.position.copy(walls.position);
  wallsRim.scale.setScalar(1.08);
  wallsRim.renderOrder = 5;
  sway.add(wallsRim, walls);
  for (const side of [-1, 1]) {
    const roof = new T.Mesh(new T.BoxGeometry(0.19, 0.025, 0.27), dough);
    roof.position.set(side * 0.07, 0.23, 0);
    roof.rotation.z = -side * 0.72;
    roof.renderOrder = 7;
    const snowRoof = new T.Mesh(new T.BoxGeometry(0.19, 0.012, 0.28), icing);
    snowRoof.position.set(side * 0.078, 0.24, 0);
    snowRoof.rotation.z = -side * 0.72;
    snowRoof.renderOrder = 8;
    sway.add(roof, snowRoof);
  }
  const gable = new T.Shape();
  gable.moveTo(-0.13, 0);
  gable.lineTo(0.13, 0);
  gable.lineTo(0, 0.12);
  gable.closePath();
  for (const z of [-0.111, 0.111]) {
    const m = new T.Mesh(new T.ShapeGeometry(gable), dough);
    m.position.set(0, 0.18, z);
    m.material.side = T.DoubleSide;
    m.renderOrder = 6;
    sway.add(m);
  }
  const door = new T.Mesh(new T.PlaneGeometry(0.06, 0.09), flatMat('#6b3a1c'));
  door.position.set(0, 0.045, 0.112);
  door.renderOrder = 7;
  const windows = [];
  for (const x of [-0.08, 0.08]) {
    const w = new T.Mesh(new T.PlaneGeometry(0.045, 0.045), flatMat('#ffd36a', { transparent: true, opacity: 1 }));
    w.position.set(x, 0.11, 0.112);
    w.renderOrder = 7;
    windows.push(w);
    sway.add(w);
  }
  sway.add(door);
  for (let i = 0; i < 7; i += 1) {
    const dot = h.ball(flatMat(['#ef3e42', '#5fbf6a', '#ffd24a'][i % 3]), 0.012, 0.012, 0.008, 9);
    dot.position.set(-0.12 + i * 0.04, 0.175, 0.114);
    sway.add(dot);
  }
  const chimney = new T.Mesh(new T.BoxGeometry(0.04, 0.07, 0.04), dough);
  chimney.position.set(0.07, 0.29, -0.05);
  chimney.renderOrder = 6;
  sway.add(chimney);
  const smoke = [0, 1, 2].map((i) => {
    const b = h.ball(flatMat('#f2f2f2', { transparent: true, opacity: 0.7, depthWrite: false }), 0.02, 0.02, 0.02, 9);
    b.position.set(0.07, 0.34 + i * 0.04, -0.05);
    sway.add(b);
    return b;
  });
  const driver = createPhaseDriver(1.1);
  const glow = (now, ctx) => {
    const p = driver.step(ctx);
    for (let i = 0; i < windows.length; i += 1) windows[i].material.opacity = 0.7 + 0.3 * (0.5 + 0.5 * Math.sin(p * 3.1 + i * 1.9));
    for (let i = 0; i < smoke.length; i += 1) {
      const t = (p * 0.35 + i / 3) % 1;
      smoke[i].position.set(0.07 + 0.02 * Math.sin(t * 6 + i), 0.33 + 0.12 * t, -0.05);
      smoke[i].scale.setScalar(0.012 + 0.02 * t);
      smoke[i].material.opacity = 0.7 * (1 - t);
    }
  };
  if (Array.isArray(animators)) animators.push(glow);
  bindXmasDangle(group, sway, animators, { kZ: 86, cZ: 7, gain: 0.55, maxX: 0.07, maxZ: 0.095, gravGain: 0.25 });
  return group;
}

// [id, builder(h, anims, ctx), crown, scale mode]
const UNIVERSAL_XMAS_HEAD = [
  ['xmas_santa_hat', (h, a, c) => buildUniversalSantaHat(h, c.anchors.santaHat, a, c.headR, c.builderSpecies), true, 'headWrap'],
  ['xmas_tree_hat', (h, a, c) => buildUniversalXmasTreeHat(h, c.anchors.treeHat, a, c.headR, c.builderSpecies), true, 'headWrap'],
  ['xmas_star_hood', (h, a, c) => buildUniversalXmasStarHood(h, c.hood, a), true, 'headWrap'],
  ['xmas_antler_beanie', (h, a, c) => buildUniversalXmasAntlerBeanie(h, c.anchors.antlerBeanie, a, c.headR, c.builderSpecies), true, 'headWrap'],
  ['xmas_cat_crown', (h, a, c) => buildUniversalIceCrown(h, c.anchors.iceCrown, a), true, 'bottom'],
];

const SPECIES_XMAS_HEAD = Object.freeze({
  cat: [['xmas_cat_holly_bow', (h, a) => buildCatXmasHollyBow(h, a), true, 'bottom']],
  spider: [['xmas_spider_tree', (h, a) => buildSpiderXmasTree(h, a), true, 'bottom']],
  frog: [['xmas_frog_snowglobe', (h, a) => buildFrogXmasSnowglobe(h, a), true, 'bottom']],
  capybara: [['xmas_capy_snowman', (h, a) => buildCapybaraXmasSnowman(h, a), true, 'bottom']],
  corgi: [['xmas_corgi_antlers', (h, a) => buildCorgiXmasAntlers(h, a), true, 'bottom']],
  hamster: [['xmas_hamster_pudding', (h, a) => buildHamsterXmasPudding(h, a), true, 'bottom']],
  sheep: [['xmas_sheep_gingerbread', (h, a) => buildSheepXmasGingerbread(h, a), true, 'bottom']],
});

export {
  UNIVERSAL_XMAS_HEAD, SPECIES_XMAS_HEAD, bindXmasDangle, capRing, santaRing, santaConeRings, SANTA_LOFT, buildUniversalSantaHat,
  buildUniversalXmasTreeHat, buildUniversalXmasStarHood, buildUniversalXmasAntlerBeanie, buildUniversalIceCrown, hangingOrnament,
  jingleBell, hollyLeaf, hollySprig,
};
