// The Christmas headgear: its dangle binder asleep and under reduced motion, the Santa hat's cap ring and
// loft, and the snow globe's snow.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, ENGINE, Common, makeRig } from './accessoryHarness.mjs';

const X = await import(`${ENGINE}/accessories/head/xmasHeadgear.js?v=1`);
const Anchors = await import(`${ENGINE}/accessories/head/headAnchors.js?v=1`);

const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);

function swingRig() {
  const parent = new THREE.Group();
  const node = new THREE.Group();
  node.rotation.set(0.1, 0.2, -0.3);
  parent.add(node);
  const item = new THREE.Group();
  item.add(parent);
  const anims = [];
  const shown = X.bindXmasDangle(item, node, anims, { kZ: 54, cZ: 4.4, kX: 52, cX: 4.8, gain: 1.05, maxZ: 0.44, maxX: 0.24, gravGain: 0.78 });
  const step = (t, ctx) => { parent.updateMatrixWorld(true); for (const a of anims) a(t, ctx); };
  return { parent, node, shown, step, anims };
}

function swingUp(rig) {
  let t = 0;
  for (let i = 0; i < 40; i += 1, t += 16) {
    rig.parent.rotation.z = 0.5;
    rig.step(t, { dt: 0.016, headPitch: 0.4, dragVy: 2, dragBlend: 1, thump: i === 5 ? 1 : 0, headTurn: Math.sin(i * 0.3) });
  }
  return t;
}

test('asleep, every dangle of the binder settles to its base pose', () => {
  const rig = swingRig();
  let t = swingUp(rig);
  assert.ok(Math.abs(rig.shown.z) > 0.02, `swinging first: ${rig.shown.z}`);
  for (let i = 0; i < 240; i += 1, t += 16) rig.step(t, { dt: 0.016, sleepBlend: 1, headPitch: 0.4 });
  near(rig.node.rotation.x, 0.1, 1e-4, 'x back to base');
  near(rig.node.rotation.z, -0.3, 1e-4, 'z back to base');
  assert.equal(rig.node.rotation.y, 0.2);
});

test('with reduced motion the dangle eases back to rest instead of snapping, and never jumps more than 0.12', () => {
  const rig = swingRig();
  let t = swingUp(rig);
  const before = rig.shown.z;
  assert.ok(Math.abs(before) > 0.02);
  rig.step(t, { dt: 0.016, reduceMotion: true });
  t += 16;
  assert.ok(Math.abs(rig.shown.z) > 0.5 * Math.abs(before), `eased, not snapped: ${before} -> ${rig.shown.z}`);
  assert.ok(Math.abs(rig.shown.z - before) <= 0.12 + 1e-12);
  for (let i = 0; i < 9; i += 1, t += 16) rig.step(t, { dt: 0.016, reduceMotion: true });
  const decay = Math.exp(-12 * 0.016 * 10);
  assert.ok(Math.abs(rig.shown.z) > 0.7 * decay * Math.abs(before), `the dangle decays at exp(-12 dt): ${rig.shown.z / before} vs ${decay}`);
  for (let i = 0; i < 90; i += 1, t += 16) rig.step(t, { dt: 0.016, reduceMotion: true });
  assert.ok(Math.abs(rig.shown.z) < 1e-3 && Math.abs(rig.shown.x) < 1e-3, `at rest: ${rig.shown.z}`);
  let maxStep = 0;
  const r2 = swingRig();
  let prev = r2.shown.z;
  for (let i = 0; i < 60; i += 1) {
    r2.parent.rotation.z = i % 2 ? 1.2 : -1.2;
    r2.step(i * 50, { dt: 0.05, thump: i % 3 === 0 ? 1 : 0 });
    maxStep = Math.max(maxStep, Math.abs(r2.shown.z - prev));
    prev = r2.shown.z;
  }
  assert.ok(maxStep <= 0.12 + 1e-12, `rate-limited: ${maxStep}`);
});

test('a followed node is countered by 0.35 of its swing', () => {
  const parent = new THREE.Group();
  const body = new THREE.Group();
  const hat = new THREE.Group();
  parent.add(body);
  body.add(hat);
  const anims = [];
  X.bindXmasDangle(parent, hat, anims, { follow: body });
  body.rotation.z = 0.2;
  for (let i = 0; i < 200; i += 1) { parent.updateMatrixWorld(true); anims[0](i * 16, { dt: 0.016, reduceMotion: true }); }
  near(hat.rotation.z, -0.07, 1e-6, 'counter-rotation');
});

test('the Santa hat sits on a leaning cap ring and is lofted from the seven rings', () => {
  const catR = Anchors.getHeadRadii('cat');
  const cat = X.santaRing('cat', catR, 1);
  const frogR = Anchors.getHeadRadii('frog');
  const frog = X.santaRing('frog', frogR, frogR[0] / 0.88);
  near(cat.axis[0] / cat.axis[1], 0.36, 1e-12, 'the cat hat leans 0.36');
  near(frog.axis[0] / frog.axis[1], 0.14, 1e-12, 'the frog hat leans only 0.14');
  near(frog.axis[2] / frog.axis[1], -0.1, 1e-12, 'forward component of the frog');
  const frontOf = (ring) => ring.pts.reduce((a, p) => (p[2] > a[2] ? p : a));
  assert.ok(frontOf(frog)[1] > X.capRing(frogR, { lean: 0.14, fwd: -0.1, angR: 0.74, push: 0.05 * frogR[0] / 0.88 }).pts[0][1], 'front lifted toward the eyes');
  const rings = X.santaConeRings(cat, catR);
  assert.equal(rings.length, 7);
  const radius = (ring) => {
    const c = ring.reduce((a, p) => a.map((v, k) => v + p[k] / ring.length), [0, 0, 0]);
    return ring.reduce((a, p) => a + Math.hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]), 0) / ring.length;
  };
  X.SANTA_LOFT.forEach(([, rf], i) => near(radius(rings[i]) / radius(rings[0]), rf, 1e-9, `ring ${i} radius`));
  const tip = rings[6][0];
  const base = rings[0][0];
  assert.ok(tip[0] > base[0], 'the tip droops toward +x');
  const hat = X.buildUniversalSantaHat(Common.makeHelpers(), Anchors.getHeadAnchors('cat').santaHat, [], catR, 'cat');
  assert.ok(hat.getObjectByName('santaHatPomPivot'));
  assert.equal(hat.getObjectByName('santaHatBody').material.userData.tintRole, 'primary');
  Common.applyAccessoryTint(hat, '#3355ff');
  const tinted = [];
  hat.traverse((o) => { if (o.material && o.material.uniforms && o.material.userData.tintHex === '#3355ff') tinted.push(o.name); });
  assert.deepEqual(tinted, ['santaHatBody'], 'only the red body takes the tint');
  const chin = X.buildUniversalSantaHat(Common.makeHelpers(), Anchors.getHeadAnchors('chinchilla').santaHat, [], Anchors.getHeadRadii('chinchilla'), 'chinchilla');
  near(chin.userData.scalePivotLocal.x, -0.25, 1e-12, 'chinchilla pivot');
});

test('the snow globe\'s snow stops asleep and with reduced motion', () => {
  const { handle } = makeRig('frog');
  const g = handle.ensure('xmas_frog_snowglobe');
  g.visible = true;
  const flakes = () => { const out = []; g.traverse((o) => { if (o.geometry && o.scale.x < 0.01) out.push(o.position.y.toFixed(6)); }); return out.join(); };
  let t = 0;
  for (let i = 0; i < 30; i += 1, t += 16) handle.update(t, false, { dt: 0.016 });
  const a = flakes();
  for (let i = 0; i < 30; i += 1, t += 16) handle.update(t, false, { dt: 0.016 });
  assert.notEqual(flakes(), a, 'snowing awake');
  for (let i = 0; i < 200; i += 1, t += 16) handle.update(t, false, { dt: 0.016, sleepBlend: 1 });
  const asleep = flakes();
  for (let i = 0; i < 30; i += 1, t += 16) handle.update(t, false, { dt: 0.016, sleepBlend: 1 });
  assert.equal(flakes(), asleep, 'stopped asleep');
  for (let i = 0; i < 30; i += 1, t += 16) handle.update(t, false, { dt: 0.016 });
  const awake = flakes();
  for (let i = 0; i < 30; i += 1, t += 16) handle.update(t, true, { dt: 0.016 });
  assert.equal(flakes(), awake, 'stopped with reduced motion');
});
