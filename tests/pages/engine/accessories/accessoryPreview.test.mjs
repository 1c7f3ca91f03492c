// Free-standing preview models (the shop's turntable): look-up order, hood variants, sizing, settling,
// colour and freeing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, A, C, ENGINE, wearablePairs, boxOf, finiteBox } from './accessoryHarness.mjs';

const Showcase = await import(`${ENGINE}/accessories/showcaseModels.js?v=1`);
const Common = await import(`${ENGINE}/shop3DCommon.js?v=1`);

const sizeOf = (obj) => boxOf(obj).getSize(new THREE.Vector3());
const largest = (obj) => { const s = sizeOf(obj); return Math.max(s.x, s.y, s.z); };

test('every catalogue item of every species has a centred preview 1.65 units across', () => {
  const ids = new Set(['classic', 'retro', 'glasses', 'corgi_scarf']);
  for (const species of C.SHOP_SPECIES_IDS) for (const id of wearablePairs(species)) ids.add(`${species}|${id}`);
  for (const id of C.getAllAccessoryIds().filter((x) => C.getAccessorySlot(x, 'cat') === 'mouse')) ids.add(`cat|${id}`);
  for (const key of ids) {
    const [species, id] = key.includes('|') ? key.split('|') : ['cat', key];
    const p = A.buildStandaloneAccessory3D(id, species, { color: '#ff8800' });
    assert.ok(p, `${species} ${id} preview`);
    p.updateMatrixWorld(true);
    const b = boxOf(p);
    assert.ok(finiteBox(b), `${species} ${id} bounds`);
    const c = b.getCenter(new THREE.Vector3());
    assert.ok(c.length() < 1e-3 * 1.65 + 1e-6, `${species} ${id} centred: ${c.toArray()}`);
    assert.ok(Math.abs(largest(p) - 1.65) < 1e-3, `${species} ${id} size ${largest(p)}`);
    p.userData.dispose();
  }
});

test('the look-up answers null for what it cannot build', () => {
  for (const [id, species] of [['', 'cat'], [null, 'cat'], [42, 'cat'], ['ear_hood_whale', 'cat'], ['no_such_item', 'cat'], ['mouse_nope', 'cat']]) {
    assert.equal(A.buildStandaloneAccessory3D(id, species), null, String(id));
  }
});

test('hood previews: the fluffy prefix forces lambswool, others take the material passed', () => {
  const fluffy = A.buildStandaloneAccessory3D('plush_hood_fluffy_bear', 'cat', { material: 'fur' });
  const inner = fluffy.children[0];
  assert.equal(inner.userData.hoodMaterial, 'lambswool');
  assert.equal(inner.userData.hoodAnimalKey, 'bear');
  const fur = A.buildStandaloneAccessory3D('plush_hood_panda', 'corgi', { material: 'fur' });
  assert.equal(fur.children[0].userData.getHoodMaterial(), 'fur');
  const classic = A.buildStandaloneAccessory3D('plush_hood_panda', 'corgi', { material: 'silk' });
  assert.equal(classic.children[0].userData.getHoodMaterial(), 'classic');
  const ear = A.buildStandaloneAccessory3D('ear_hood_fried_egg', 'sheep');
  assert.equal(ear.children[0].userData.isEarOutHood, true);
});

test('the chef apron coat previews as each species wears it: chef sleeves on the spider, the coat on its torso elsewhere', () => {
  const parts = (species) => {
    const p = A.buildStandaloneAccessory3D('chef_apron_coat', species, { color: '#336699' });
    const names = new Set();
    p.traverse((o) => names.add(o.name));
    const tinted = [];
    p.traverse((o) => { if (o.material && o.material.userData.tintRole === 'primary' && o.material.color) tinted.push(o.material.color.getHexString()); });
    p.userData.dispose();
    return { sleeves: names.has('spiderChefSleevesPreview'), coat: names.has('chefApronCoat'), torso: names.has('chefPreviewTorso'), tinted };
  };
  const spider = parts('spider');
  assert.deepEqual([spider.sleeves, spider.coat, spider.torso], [true, false, false], 'the spider: its sleeves only');
  assert.ok(spider.tinted.length > 0 && spider.tinted.every((hx) => hx === '336699'), `the linen takes the colour: ${spider.tinted}`);
  for (const species of ['cat', 'frog']) {
    const other = parts(species);
    assert.deepEqual([other.sleeves, other.coat, other.torso], [false, true, true], `${species}: the coat on the preview torso`);
  }
});

test('the showcase of built-ins: the cat\'s signature is a crown and unknown species get round glasses', () => {
  const h = Common.makeHelpers();
  assert.match(Showcase.buildStandaloneSignature(h, 'cat').name, /crown/i);
  assert.match(Showcase.buildStandaloneSignature(h, 'unknown').name, /roundGlasses/i);
  assert.match(Showcase.buildStandaloneSignature(h, 'constructor').name, /roundGlasses/i);
});

test('small models grow by at most 8.25 times; the user scale multiplies the fit', () => {
  const a = A.buildStandaloneAccessory3D('star_clip', 'cat');
  const b = A.buildStandaloneAccessory3D('star_clip', 'cat', { scale: 1.3 });
  assert.ok(Math.abs(b.scale.x / a.scale.x - 1.3) < 1e-9);
  const fits = [];
  for (const species of C.SHOP_SPECIES_IDS) for (const id of wearablePairs(species)) {
    const p = A.buildStandaloneAccessory3D(id, species);
    fits.push(p.userData.previewFit);
    p.userData.dispose();
  }
  assert.ok(fits.every((f) => f <= 8.25 + 1e-9), `largest fit ${Math.max(...fits)}`);
});

test('previews settle at 1200 ms, animate on request and keep still under reduced motion', () => {
  const p = A.buildStandaloneAccessory3D('angel_halo', 'cat');
  assert.equal(typeof p.userData.updateAnim, 'function');
  const snap = () => {
    const out = [];
    p.traverse((o) => out.push(o.position.x, o.position.y, o.position.z, o.scale.x));
    return out.join(',');
  };
  p.userData.updateAnim(1216, true);
  const rest = snap();
  for (let t = 1232; t < 1500; t += 16) p.userData.updateAnim(t, true);
  assert.equal(snap(), rest, 'reduced motion: the halo stays at its anchor with its sparkles still');
  let pivotY = null;
  p.traverse((o) => { if (o.children.length && o.children.some((c) => c.geometry && c.geometry.type === 'TorusGeometry') && pivotY === null) pivotY = o.position.y; });
  assert.equal(pivotY, 0.96, 'at the cat\'s halo height');
  for (let t = 1500; t < 2500; t += 16) p.userData.updateAnim(t, false);
  assert.notEqual(snap(), rest, 'idle motion runs');
});

test('the preview takes the colour by tint role and frees its geometry on dispose', () => {
  const p = A.buildStandaloneAccessory3D('painter_beret', 'cat', { color: '#22aa44' });
  const tinted = [];
  p.traverse((o) => { if (o.material && o.material.userData.tintRole === 'primary' && o.material.color) tinted.push(o.material.color.getHexString()); });
  assert.ok(tinted.length > 0);
  assert.ok(tinted.every((hx) => hx === '22aa44'), tinted.join(' '));
  const geos = new Set();
  p.traverse((o) => { if (o.geometry) geos.add(o.geometry); });
  let freed = 0;
  for (const g of geos) g.addEventListener('dispose', () => { freed += 1; });
  p.userData.dispose();
  assert.equal(freed, geos.size);
});

test('the turntable hooks: update(dt) animates from the settled pose, setColor(null) restores the colours', () => {
  const p = A.buildStandaloneAccessory3D('angel_halo', 'cat', { color: '#ff0000' });
  const snap = () => { const out = []; p.traverse((o) => out.push(o.position.y.toFixed(5))); return out.join(); };
  const before = snap();
  for (let i = 0; i < 60; i += 1) p.update(1 / 60);
  assert.notEqual(snap(), before);
  const colors = () => { const out = []; p.traverse((o) => { if (o.material && o.material.userData.tintRole === 'primary') out.push(o.material.color.getHexString()); }); return out; };
  assert.ok(colors().every((c) => c === 'ff0000'));
  p.setColor(null);
  assert.ok(colors().every((c) => c !== 'ff0000'), colors().join());
  const m = A.buildStandaloneAccessory3D('mouse_orange', 'cat');
  assert.equal(typeof m.update, 'function');
  assert.equal(typeof m.setColor, 'function');
});
