// Plush and ear-out hoods: the face cut, scaling and tucks, per-species details, materials and tint.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, ENGINE, Common } from './accessoryHarness.mjs';

const Shell = await import(`${ENGINE}/accessories/head/plushHoodShell.js?v=1`);
const Hoods = await import(`${ENGINE}/accessories/head/plushHoods.js?v=1`);
const Ear = await import(`${ENGINE}/accessories/head/earOutHoods.js?v=1`);
const Anchors = await import(`${ENGINE}/accessories/head/headAnchors.js?v=1`);

const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);
const h = Common.makeHelpers();
const names = (g) => { const out = []; g.traverse((o) => out.push(o.name)); return out; };

test('the face cut follows the record: sides, top and chin, the snout widening and the double-eye arch', () => {
  const cat = Anchors.getPlushHoodParams('cat');
  near(Shell.evalPlushHoodCutPhi(cat, 0), Math.asin(0.76), 1e-12, 'side');
  near(Shell.evalPlushHoodCutPhi(cat, Math.PI / 2), Math.asin(0.56), 1e-12, 'top');
  near(Shell.evalPlushHoodCutPhi(cat, -Math.PI / 2), Math.asin(0.69), 1e-12, 'chin');
  const capy = Anchors.getPlushHoodParams('capybara');
  const plain = { ...capy, chinCutMode: undefined };
  const lon = -1.1;
  assert.ok(Shell.evalPlushHoodCutPhi(capy, lon) > Shell.evalPlushHoodCutPhi(plain, lon), 'u_snout widens the chin cut');
  const frog = Anchors.getPlushHoodParams('frog');
  const flat = { ...frog, browArchMode: undefined };
  assert.ok(Shell.evalPlushHoodCutPhi(frog, Math.PI / 2 - 0.6) !== Shell.evalPlushHoodCutPhi(flat, Math.PI / 2 - 0.6), 'double_eye changes the brow');
  assert.ok(Shell.evalPlushHoodCutPhi(frog, Math.PI / 2) < Shell.evalPlushHoodCutPhi(flat, Math.PI / 2), 'dips between the eyes');
  for (let l = -Math.PI; l <= Math.PI; l += 0.05) {
    const phi = Shell.evalPlushHoodCutPhi(frog, l);
    assert.ok(phi >= 0.26 && phi <= 1.52, `clamped at ${l}: ${phi}`);
  }
});

test('scaling a hood grows it at most 1.8 % while its padding runs 0.45..1.65; the box tuck keeps 0.28', () => {
  const hood = Hoods.buildAnimalPlushHood(h, Anchors.getPlushHoodParams('cat'), 'bear', []);
  const pivot = hood.getObjectByName('plushHoodPivot');
  const shell = hood.getObjectByName('plushHoodShell');
  const thick = () => {
    const pos = shell.geometry.attributes.position;
    let m = 0;
    for (let i = 0; i < pos.count; i += 1) m = Math.max(m, Math.hypot(pos.getX(i) / 0.88, pos.getY(i) / 0.68, pos.getZ(i) / 0.72));
    return m;
  };
  hood.userData.applyCustomScale(1);
  const t1 = thick();
  hood.userData.applyCustomScale(1.3);
  const st = hood.userData._plushScaleState;
  near(st.shellMul, 1.018, 1e-12, 'shell multiplier');
  near(pivot.scale.x, 1.018, 1e-12, 'the pivot carries it');
  near(st.loftFactor, 1.65, 1e-12, 'padding 1.65 times');
  assert.ok(thick() > t1, 'the shell geometry re-morphed thicker');
  hood.userData.applyCustomScale(0.7);
  near(hood.userData._plushScaleState.loftFactor, 0.45, 1e-12, 'padding at 0.7');
  hood.userData.applyCustomScale('big');
  near(hood.userData._plushScaleState.shellMul, 1.008, 1e-12, 'junk reads as 1');
  hood.userData.applyCustomScale(0.7);
  hood.userData.setBoxTuck(1);
  const tucked = hood.userData._plushScaleState;
  assert.ok(tucked.loftFactor >= 0.28, `${tucked.loftFactor}`);
  assert.ok(tucked.shellMul >= 0.992 && tucked.featMul >= 0.76);
  const wide = Hoods.buildAnimalPlushHood(h, Anchors.getPlushHoodParams('corgi'), 'dog', []);
  wide.userData.applyCustomScale(1.3);
  near(wide.userData._plushScaleState.shellMul, 1.022, 1e-12, 'wide-head curve');
});

test('per-species hoods: the spider\'s two leg portals and no fastener; the frog\'s arch and no ear portals', () => {
  const spider = Hoods.buildAnimalPlushHood(h, Anchors.getPlushHoodParams('spider'), 'bunny', []);
  assert.equal(names(spider).filter((n) => n === 'spiderLegPortalCuff').length, 2);
  assert.equal(names(spider).includes('hoodChinFastener'), false);
  const cat = Hoods.buildAnimalPlushHood(h, Anchors.getPlushHoodParams('cat'), 'bunny', []);
  assert.equal(names(cat).includes('spiderLegPortalCuff'), false);
  assert.equal(names(cat).includes('hoodChinFastener'), true);
  const frogRec = Anchors.getPlushHoodParams('frog');
  assert.equal(frogRec.earPortalMode, 'none');
  assert.equal(frogRec.browArchMode, 'double_eye');
  const unknown = Hoods.buildAnimalPlushHood(h, Anchors.getPlushHoodParams('cat'), 'dragon', []);
  assert.equal(unknown.userData.hoodAnimalKey, 'bear', 'an unknown animal builds the bear');
  const faceless = Hoods.buildAnimalPlushHood(h, Anchors.getPlushHoodParams('cat'), 'bear', [], { features: false });
  assert.ok(names(faceless).length < names(unknown).length);
});

test('the fastener hides when the neck is tucked at least 0.65', () => {
  const hood = Hoods.buildAnimalPlushHood(h, Anchors.getPlushHoodParams('cat'), 'bear', []);
  const fastener = hood.getObjectByName('hoodChinFastener');
  hood.userData.setNeckMotionClearance({ active: 1, nod: 0.1, yaw: 0, roll: 0 });
  assert.equal(fastener.visible, false);
  hood.userData.setNeckTuck(0);
  assert.equal(fastener.visible, true);
});

test('ear-out hoods: no recess where the mode is "none"; recesses where ears stand', () => {
  for (const species of ['spider', 'frog']) {
    const rec = Anchors.getEarHoodParams(species);
    for (let l = -Math.PI; l <= Math.PI; l += 0.02) assert.equal(Shell.evalEarOutHoodRecessWeight(l, rec), 0, `${species} at ${l}`);
  }
  const cat = Anchors.getEarHoodParams('cat');
  const peak = Math.max(...Array.from({ length: 315 }, (_, i) => Shell.evalEarOutHoodRecessWeight(-Math.PI + i * 0.02, cat)));
  assert.ok(peak > 0.5, `cat ears recess ${peak}`);
  near(cat.cutRyDown, 0.68, 1e-12, 'cat override');
  near(cat.chinExtraFwd, 0.074, 1e-12, 'cat chin');
  const fish = Ear.buildUniversalEarOutHood(h, cat, 'fish', []);
  assert.equal(fish.userData.isEarOutHood, true);
  const anims = [];
  const shark = Ear.buildUniversalEarOutHood(h, cat, 'shark', anims);
  const tail = () => { const out = []; shark.traverse((o) => out.push(o.rotation.y)); return out.join(); };
  const a = tail();
  for (const f of anims) f(2000, { dt: 0.016 });
  assert.notEqual(tail(), a, 'the shark tail swings');
});

test('a worn hood\'s tint recolours the main parts and "default" restores them; inner colours stay', () => {
  const hood = Hoods.buildMultiMaterialPlushHood(h, Anchors.getPlushHoodParams('cat'), 'panda', [], 'classic');
  const shellOf = (m) => hood.userData.variants[m].hood.getObjectByName('plushHoodShell').material;
  const cuffOf = (m) => hood.userData.variants[m].hood.getObjectByName('plushHoodCuff').material;
  const cuff0 = cuffOf('classic').uniforms.uBaseColor.value.getHexString();
  Common.applyAccessoryTint(hood, '#2255aa');
  assert.equal(shellOf('classic').uniforms.uBaseColor.value.getHexString(), '2255aa');
  assert.notEqual(cuffOf('classic').uniforms.uBaseColor.value.getHexString(), cuff0, 'the cuff follows the tint');
  hood.userData.setHoodMaterial('lambswool');
  assert.equal(shellOf('lambswool').uniforms.uBaseColor.value.getHexString(), '2255aa', 'the new variant gets the remembered tint');
  assert.equal(hood.userData.isFluffyPlushHood, true);
  Common.applyAccessoryTint(hood, 'default');
  assert.equal(shellOf('lambswool').uniforms.uBaseColor.value.getHexString(), 'f8f6f2');
  assert.equal(shellOf('classic').uniforms.uBaseColor.value.getHexString(), 'f8f6f2');
  assert.equal(cuffOf('classic').uniforms.uBaseColor.value.getHexString(), cuff0);
  hood.userData.setHoodMaterial('classic');
  const shown = Object.keys(hood.userData.variants).filter((k) => hood.userData.variants[k].hood.visible);
  assert.deepEqual(shown, ['classic']);
});

test('only the shown variant animates', () => {
  const anims = [];
  const hood = Hoods.buildMultiMaterialPlushHood(h, Anchors.getPlushHoodParams('cat'), 'bunny', anims, 'classic');
  hood.userData.setHoodMaterial('fur');
  hood.userData.setHoodMaterial('classic');
  const ears = (m) => { const out = []; hood.userData.variants[m].hood.traverse((o) => out.push(o.quaternion.z)); return out.join(); };
  const fur0 = ears('fur');
  const classic0 = ears('classic');
  for (const f of anims) f(3000, { dt: 0.016 });
  assert.equal(ears('fur'), fur0);
  assert.notEqual(ears('classic'), classic0);
  void THREE;
});
