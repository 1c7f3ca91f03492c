// Plush fabric and lambswool materials: palettes, fall-backs, the puff field, the sculpt and loft helpers, the
// hood opening's shadow ribbon and cuff, and the shared pattern texture's lifetime.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

globalThis.THREE = THREE;
const M = await import('../../../../frontend-dist/src/engine/accessories/plushFabricMaterials.js');
const { deriveLayeredCoatPalette } = await import('../../../../frontend-dist/src/engine/species/cat/catBreedAndFur.js');
const { mixHexColors } = await import('../../../../frontend-dist/src/engine/colorUtils.js');
const { disposeSceneResources } = await import('../../../../frontend-dist/src/engine/framePacer.js');

const hex = (c) => `#${c.getHexString()}`;
const paletteOf = (m) => ({
  base: hex(m.uniforms.uBaseColor.value), light: hex(m.uniforms.uLightColor.value), shade: hex(m.uniforms.uShadeColor.value),
  rim: hex(m.uniforms.uRimColor.value), dark: m.uniforms.uIsDark.value,
});
const expected = (base, contrast) => {
  const p = deriveLayeredCoatPalette({ baseHex: base, contrast });
  return { base, light: p.top, shade: p.under, rim: p.tip, dark: p.isDark ? 1 : 0 };
};
const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);

test('plush and lambswool recolour from the coat palette, with their fall-backs and mixes', () => {
  const rows = [
    ['plush "abc"', M.createPlushFabricMaterial('abc'), expected('#e5b985', 0.62)],
    ['plush three digits', M.createPlushFabricMaterial('#fff'), expected('#e5b985', 0.62)],
    ['plush upper case', M.createPlushFabricMaterial('#AA3355'), expected('#aa3355', 0.62)],
    ['plush "abc" brightened', M.createPlushFabricMaterial('abc', { brighten: 0.24 }), expected(mixHexColors('#e5b985', '#fffdf9', 0.24), 0.62)],
    ['plush darkened', M.createPlushFabricMaterial('#72ba58', { darken: 0.3 }), expected(mixHexColors('#72ba58', '#241b16', 0.3), 0.62)],
    ['lambswool default', M.createLambswoolMaterial(null), expected('#f5efe6', 0.68)],
    ['lambswool brightened', M.createLambswoolMaterial('#d63638', { brighten: 0.08 }), expected(mixHexColors('#d63638', '#fffdf9', 0.08), 0.68)],
  ];
  for (const [name, m, want] of rows) assert.deepEqual(paletteOf(m), want, name);
  const m = M.createPlushFabricMaterial('#e5b985', { tintRole: 'primary' });
  assert.deepEqual([m.userData.isPlushFabricMaterial, m.userData.tintRole, m.userData.origHex], [true, 'primary', '#e5b985']);
  M.updatePlushFabricMaterial(m, 'rgb(1,2,3)', { brighten: 0.5 });
  assert.deepEqual([m.userData.plushBrighten, m.userData.baseColorHex], [0.5, mixHexColors('#e5b985', '#fffdf9', 0.5)], 'update records its mix');
  m.color.set('#123456');
  assert.equal(hex(m.uniforms.uBaseColor.value), '#123456', 'the material colour is the base uniform');
  assert.equal(M.createLambswoolMaterial('#ffffff', { brighten: 0.2 }).userData.lambswoolBrighten, 0.2);
});

test('a dark base sets the dark flag of both materials; fur stacks take the dark layer contrast', () => {
  for (const [color, dark] of [['#1b1d20', 1], ['#2a1d14', 1], ['#f5cf47', 0], ['#faf5f0', 0]]) {
    assert.equal(M.createPlushFabricMaterial(color).uniforms.uIsDark.value, dark, `plush ${color}`);
    assert.equal(M.createLambswoolMaterial(color).uniforms.uIsDark.value, dark, `lambswool ${color}`);
    const stack = { uniforms: { useSolid: { value: 0 }, solidColor: { value: new THREE.Color() }, shadeColor: { value: new THREE.Color() }, tipColor: { value: new THREE.Color() }, darkFlag: { value: -1 }, layerContrast: { value: -1 } } };
    M.applyPaletteToPlushFurStack(stack, color);
    assert.deepEqual([stack.uniforms.useSolid.value, stack.uniforms.darkFlag.value, stack.uniforms.layerContrast.value, hex(stack.uniforms.solidColor.value)], [1, dark, dark ? 0.44 : 0.62, color], `stack ${color}`);
  }
});

test('lining and face shadow: colours, sides and blending', () => {
  const l = M.createHoodInnerLiningMaterial('not a colour');
  assert.equal(l.side, THREE.BackSide);
  assert.equal(hex(l.uniforms.uLiningColor.value), mixHexColors('#f5ece0', '#fff9f0', 0.48));
  assert.equal(hex(l.uniforms.uDeepColor.value), mixHexColors('#f5ece0', '#2c2119', 0.52));
  M.updateHoodInnerLiningMaterial(l, '#fdeef2');
  assert.equal(hex(l.uniforms.uLiningColor.value), mixHexColors('#fdeef2', '#fff9f0', 0.48));
  const ao = M.createFaceContactAOMaterial();
  assert.deepEqual([ao.transparent, ao.depthWrite, ao.side, hex(ao.uniforms.uColor.value), ao.uniforms.uOpacity.value], [true, false, THREE.DoubleSide, '#4a3528', 0.2]);
  for (const m of [l, ao, M.createPlushFabricMaterial(), M.createLambswoolMaterial()]) assert.equal(m.clipping, true, 'honours clipping planes');
  assert.equal(M.createPlushFabricMaterial('#e5b985', { hasSeam: true }).defines.USE_SEAM, '', 'seams switch the attribute on');
});

test('the puff field stays in 0..1, centred near 0.45', () => {
  const values = [];
  for (let u = -6; u <= 6; u += 0.05) for (let v = -3; v <= 3; v += 0.05) values.push(M.evalLambswoolPuff(u, v));
  assert.ok(values.every((p) => p >= 0 && p <= 1), 'range');
  assert.ok(values.some((p) => p === 0) && values.some((p) => p === 1), 'the clamp is reached both ways');
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  assert.ok(mean > 0.38 && mean < 0.56, `mean ${mean}`);
  const a = 0.5 * Math.sin(8 * 0.3 + 6.2 * 0.2) * Math.cos(4 * 0.3 - 4.5 * 0.2) + 0.32 * Math.cos(13 * 0.3 - 8.4 * 0.2 + 0.8) * Math.sin(7.2 * 0.2 + 0.4) + 0.18 * Math.sin(6 * 0.3 + 10.5 * 0.2 + 1.4);
  near(M.evalLambswoolPuff(0.3, 0.2), Math.min(1, Math.max(0, 0.5 + 0.62 * a)) ** 0.82, 1e-12, 'one value');
});

test('sculpting clones and pushes each vertex out by base + amp x puff; the sphere scales radially', () => {
  const src = new THREE.SphereGeometry(0.5, 12, 8);
  const before = Float32Array.from(src.attributes.position.array);
  const g = M.buildSculptedLambswoolGeometry(src, 0.06, 5.4, 0.01);
  assert.deepEqual(Array.from(src.attributes.position.array), Array.from(before), 'the source is untouched');
  const puff = g.attributes.aPuff;
  for (let i = 0; i < puff.count; i += 7) {
    const r = Math.hypot(g.attributes.position.getX(i), g.attributes.position.getY(i), g.attributes.position.getZ(i));
    near(r, 0.5 + 0.01 + 0.06 * puff.getX(i), 1e-5, `vertex ${i}`);
    assert.ok(puff.getX(i) >= 0 && puff.getX(i) <= 1);
  }
  const s = M.makeSculptedLambswoolSphereGeo(0.2);
  for (let i = 0; i < s.attributes.aPuff.count; i += 5) {
    const r = Math.hypot(s.attributes.position.getX(i), s.attributes.position.getY(i), s.attributes.position.getZ(i));
    near(r, 1 + (s.attributes.aPuff.getX(i) - 0.35) * 0.2, 1e-5, `sphere vertex ${i}`);
  }
  const box = M.attachConstantPuffAttribute(new THREE.BoxGeometry());
  assert.ok(Array.from(box.attributes.aPuff.array).every((v) => Math.abs(v - 0.68) < 1e-6), 'constant puff 0.68');
  M.attachConstantPuffAttribute(box, 0.1);
  assert.ok(Math.abs(box.attributes.aPuff.getX(0) - 0.68) < 1e-6, 'an existing puff is kept');
  assert.equal(M.attachSeamAttribute(new THREE.BoxGeometry(), 0.3).attributes.aSeam.getX(3).toFixed(2), '0.30');
});

test('lofted rings close around, carry the puff rows and move out with the first and last rings damped', () => {
  const ring = (y, r) => Array.from({ length: 12 }, (_, j) => new THREE.Vector3(Math.cos((j / 12) * Math.PI * 2) * r, y, Math.sin((j / 12) * Math.PI * 2) * r));
  const rings = [ring(0, 1), ring(0.5, 1), ring(1, 1)];
  assert.throws(() => M.buildLoftedClosedRingsGeo([ring(0, 1)]), /at least 2 rings/);
  assert.throws(() => M.buildLoftedClosedRingsGeo([ring(0, 1), ring(1, 1).slice(1)]), /one length/);
  const flat = M.buildLoftedClosedRingsGeo(rings);
  assert.equal(flat.index.count, 2 * 12 * 6, 'two bands of quads, closed around');
  const p = flat.attributes.position;
  near(p.getX(12), p.getX(0), 1e-9, 'the seam column repeats the first point');
  const puffed = M.buildLoftedClosedRingsGeo(rings, { withPuff: true, puffAmp: 0.1, puffFreqU: 2, puffFreqV: 1 });
  const cols = 13;
  for (const [i, w] of [[0, 0.55], [1, 1], [2, 0.25]]) {
    const j = 3;
    const puff = M.evalLambswoolPuff(((2 * Math.PI * j) / 12) * 2, 0.2 + (0.85 * Math.PI * i) / 2);
    near(puffed.attributes.aPuff.getX(i * cols + j), puff, 1e-6, `puff ring ${i}`);
    const q = puffed.attributes.position;
    const o = i * cols + j;
    const radial = Math.hypot(q.getX(o), q.getZ(o)) - 1;
    assert.ok(Math.abs(Math.hypot(radial, q.getY(o) - i * 0.5)) <= Math.abs((puff - 0.32) * 0.1 * w) + 1e-4, `ring ${i} moves at most its weight`);
  }
});

test('skull cap point, brow arch and star', () => {
  const o = M.evalSkullCapPoint(M.DEFAULT_CAT_HEAD_R, 0.4, 0.7, 0.048, {});
  near(o.x, (0.88 + 0.048) * Math.cos(0.7) * Math.cos(0.4), 1e-12, 'x');
  near(o.y, (0.68 + 0.048) * Math.sin(0.7), 1e-12, 'y');
  near(o.z, (0.72 + 0.048) * Math.cos(0.7) * Math.sin(0.4), 1e-12, 'z');
  const v = M.evalSkullCapPoint({ x: 1, y: 2, z: 3 }, 0, Math.PI / 2, 0, new THREE.Vector3());
  near(v.y, 2, 1e-12, 'object radii');
  assert.equal(M.evalBrowArchLat(-1, 0.3, 0.2), 0.3, 'no arch below');
  near(M.evalBrowArchLat(Math.PI / 2, 0.3, 0.2), 0.5, 1e-12, 'full arch on top');
  const star = M.makeBeveledFivePointStarGeo(0.1, 0.045);
  star.computeBoundingBox();
  const bb = star.boundingBox;
  assert.ok(bb.max.y > 0.1 && bb.max.y < 0.12 && bb.min.y > -0.1, `a point straight up, grown by its bevel: ${bb.max.y}`);
  near(bb.max.x, -bb.min.x, 1e-6, 'symmetric');
  near(bb.max.z - bb.min.z, 0.036 + 2 * 0.012, 1e-6, 'depth plus both bevels, centred');
});

const HOOD = { headR: [0.88, 0.68, 0.72], scale: 1.5 };
const cut = () => 0.9;

test('the face shadow ribbon: four rings inside the opening, pads scaled, upper side weighted', () => {
  const g = M.createFaceContactAORibbonGeo(HOOD, cut, { segsU: 8, widthPhi: 0.11 });
  const cols = 9;
  const alpha = g.attributes.aAlpha;
  const p = g.attributes.position;
  const at = (ring, j) => ({ a: alpha.getX(ring * cols + j), x: p.getX(ring * cols + j), y: p.getY(ring * cols + j), z: p.getZ(ring * cols + j) });
  assert.equal(alpha.count, 4 * cols);
  assert.deepEqual([0, 1, 2, 3].map((i) => Number(at(i, 0).a.toFixed(4))), [0, 0.92, 0.55, 0], 'ring alphas at lon 0');
  near(at(1, 2).a, 0.92 * 1.18, 1e-6, 'top (lon pi/2)');
  near(at(1, 6).a, 0.92 * 0.72, 1e-6, 'chin (lon -pi/2)');
  // Ring 1 at the cut + 0.004, on the head enlarged by 0.011 x scale.
  const top = at(1, 2);
  near(top.y, Math.sin(0.904) * (0.68 + 0.011 * 1.5), 1e-5, 'ring point on the padded ellipsoid');
  near(top.z, Math.cos(0.904) * (0.72 + 0.011 * 1.5), 1e-5, 'ring depth');
  const inner = at(3, 0);
  near(Math.atan2(Math.hypot(inner.x / (0.88 + 0.0105), inner.y), inner.z / (0.72 + 0.0105)), 0.9 - 0.11, 1e-5, 'last ring at the cut - widthPhi');
  const clamped = M.createFaceContactAORibbonGeo(HOOD, () => 0.05, { segsU: 8 });
  const z0 = clamped.attributes.position.getZ(3 * cols);
  near(z0, Math.cos(0.18) * (0.72 + 0.007 * 1.5), 1e-5, 'polar angle clamped to 0.18');
});

test('the sherpa cuff: scallops, chin taper, puff and the smooth binding seam', () => {
  const surface = (lon, phi, lift, outP, outN) => {
    const dir = new THREE.Vector3(Math.sin(phi) * Math.cos(lon), Math.sin(phi) * Math.sin(lon), Math.cos(phi));
    outN.copy(dir);
    outP.copy(dir).multiplyScalar((1 + lift) * HOOD.scale);
  };
  const smooth = M.createContinuousSherpaCuffGeo(HOOD, cut, surface, { segsU: 16, segsTube: 8, baseRadius: 0.028, chinTaperMin: 0.8, smoothBinding: true });
  const rows = 9;
  const centreOf = (g, i) => {
    const c = new THREE.Vector3();
    for (let j = 0; j < rows - 1; j += 1) c.add(new THREE.Vector3().fromBufferAttribute(g.attributes.position, i * rows + j));
    return c.multiplyScalar(1 / (rows - 1));
  };
  const across = (g, i) => new THREE.Vector3().fromBufferAttribute(g.attributes.position, i * rows).distanceTo(new THREE.Vector3().fromBufferAttribute(g.attributes.position, i * rows + 4));
  // Smooth binding: k = 0.65, radius (0.028 + 0.011 x 0.25) x taper x scale; the section spans 2 x 0.96 r across.
  near(across(smooth, 0), 2 * 0.9600313 * (0.028 + 0.011 * 0.25) * 1.5, 1e-5, 'side radius, no taper');
  near(across(smooth, 12), 2 * 0.9600313 * (0.028 + 0.011 * 0.25) * 0.8 * 1.5, 1e-5, 'chin radius, full taper');
  assert.ok(centreOf(smooth, 4).length() > 1.5, 'the cuff sits outside the surface');
  const seams = Array.from(smooth.attributes.aSeam.array, (v) => Number(v.toFixed(4)));
  assert.ok(seams.includes(0.45) && seams.includes(0), 'a seam line on one side of the section');
  assert.ok(Array.from(smooth.attributes.aPuff.array).every((v) => Math.abs(v - Math.min(0.98, 0.55 * 0.65 + 0.45 * 0.68)) < 1e-6), 'smooth puff');
  const sherpa = M.createContinuousSherpaCuffGeo(HOOD, cut, surface, { segsU: 64, segsTube: 8, baseRadius: 0.046, scallopAmp: 0.017, scallopFreq: 14 });
  assert.equal(sherpa.attributes.aSeam, undefined, 'no seam on sherpa');
  const widths = Array.from({ length: 16 }, (_, i) => across(sherpa, i));
  assert.ok(Math.max(...widths) - Math.min(...widths) > 0.01, 'scallops vary the radius');
  assert.ok(Array.from(sherpa.attributes.aPuff.array).every((v) => v >= 0.12 && v <= 0.98), 'puff clamped');
  assert.ok(Array.from(sherpa.attributes.position.array).every(Number.isFinite));
});

test('the shared plush pattern outlives scene disposal and is forgotten when disposed anyway', () => {
  const t = M.getSharedPlushFurPatternTexture();
  assert.equal(t.image.width, 2, 'a 2 x 2 texture without a document');
  assert.equal(t.userData._pavoSharedCachedTexture, true);
  const scene = new THREE.Scene();
  const mat = new THREE.MeshBasicMaterial({ map: t });
  scene.add(new THREE.Mesh(new THREE.BoxGeometry(), mat));
  let disposed = 0;
  t.addEventListener('dispose', () => { disposed += 1; });
  disposeSceneResources(scene);
  assert.equal(disposed, 0, 'scene disposal leaves it alive');
  assert.equal(M.getSharedPlushFurPatternTexture(), t, 'the same texture is handed out');
  t.dispose();
  assert.notEqual(M.getSharedPlushFurPatternTexture(), t, 'a disposed texture is forgotten');
});
