// Head, body, wing and leg items worn through the handle: rests under reduced motion and asleep, what
// covers and restores the body, the per-species rules of each family.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, A, ENGINE, Common, makeRig, boxOf } from './accessoryHarness.mjs';

const CatHead = await import(`${ENGINE}/accessories/head/catHeadItems.js?v=1`);
const Bowties = await import(`${ENGINE}/accessories/body/catBowties.js?v=1`);
const Contour = await import(`${ENGINE}/accessories/torsoContour.js?v=1`);

const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);
const busy = (i) => ({
  dt: 0.016, headTurn: 0.6 * Math.sin(i * 0.2), headTilt: 0.3 * Math.cos(i * 0.13), bodyRoll: 0.25 * Math.sin(i * 0.09),
  bodyPitch: 0.2 * Math.sin(i * 0.07), dragVx: 3 * Math.sin(i * 0.1), dragBlend: 1, thump: i % 30 < 2 ? 1 : 0, bodyBounce: 0.2 * Math.abs(Math.sin(i * 0.3)),
  upperShearX: 0.1 * Math.sin(i * 0.11), pawLiftL: i % 60 < 30 ? 1 : 0, breath: Math.sin(i * 0.05),
});
const upright = { dt: 0.016 };

function wear(species, id, rigOpts) {
  const rig = makeRig(species, rigOpts);
  const g = rig.handle.ensure(id);
  assert.ok(g, `${species} ${id}`);
  g.visible = true;
  rig.root.updateMatrixWorld(true);
  return { ...rig, g };
}

function run(rig, from, count, ctx, reduce = false) {
  for (let i = 0; i < count; i += 1) {
    rig.handle.update((from + i) * 16, reduce, typeof ctx === 'function' ? ctx(from + i) : ctx);
    rig.root.updateMatrixWorld(true);
  }
  return from + count;
}

const positionsOf = (mesh) => Array.from(mesh.geometry.attributes.position.array);

test('capes return exactly to their rest shape with reduced motion and an upright pet', () => {
  for (const [species, id] of [['cat', 'star_cape'], ['frog', 'star_cape'], ['cat', 'xmas_cat_cape'], ['corgi', 'ocean_sailor_cape'], ['spider', 'ocean_sailor_cape']]) {
    const rig = wear(species, id);
    const meshes = [];
    rig.g.traverse((o) => { if (o.isMesh && o.geometry.attributes.position.count > 200) meshes.push(o); });
    assert.ok(meshes.length, `${species} ${id} has cloth`);
    run(rig, 0, 2, upright, true);
    const rest = meshes.map(positionsOf);
    let t = run(rig, 2, 90, busy);
    assert.notDeepEqual(meshes.map(positionsOf), rest, `${species} ${id} sways awake`);
    t = run(rig, t, 3, upright, true);
    meshes.forEach((m, i) => positionsOf(m).forEach((v, k) => near(v, rest[i][k], 1e-9, `${species} ${id} vertex ${k}`)));
  }
});

test('the spider\'s cape never hangs below -0.46 nor narrower than its equator', () => {
  const rig = wear('spider', 'ocean_sailor_cape');
  rig.neck.position.set(0, 0, 0);
  run(rig, 0, 200, busy);
  const core = rig.g.getObjectByName('capeCore');
  const eq = Contour.sampleSpeciesTorsoContour('spider', 0);
  const pos = core.geometry.attributes.position;
  const v = new THREE.Vector3();
  rig.root.updateMatrixWorld(true);
  for (let i = 0; i < pos.count; i += 1) {
    v.fromBufferAttribute(pos, i).applyMatrix4(core.matrixWorld);
    assert.ok(v.y >= -0.46 - 1e-6, `below -0.46: ${v.y}`);
    assert.ok(Math.hypot(v.x / eq.rx, v.z / eq.rz) >= 0.98, `inside the equator at ${v.toArray()}`);
  }
});

test('front cloth moves only across, never up or down', () => {
  let checked = 0;
  for (const species of ['cat', 'sheep']) {
    for (const id of makeRig(species).handle.registeredIds()) {
      const rig = wear(species, id);
      const fronts = [];
      rig.g.traverse((o) => { if (o.isMesh && o.userData.softFrontCloth) fronts.push(o); });
      if (!fronts.length) continue;
      checked += 1;
      const all = fronts.map(positionsOf);
      run(rig, 0, 120, busy);
      let moved = false;
      fronts.forEach((m, i) => {
        const now = positionsOf(m);
        now.forEach((x, k) => {
          if (k % 3 === 1) near(x, all[i][k], 1e-6, `${species} ${id} height`);
          else if (x !== all[i][k]) moved = true;
        });
      });
      assert.ok(moved, `${species} ${id} front cloth moved`);
    }
  }
  assert.ok(checked >= 2, `front cloths found: ${checked}`);
});

test('the chef coat hides the covered meshes while shown and restores exactly those', () => {
  const shown = new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshBasicMaterial());
  const alreadyHidden = new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshBasicMaterial());
  alreadyHidden.visible = false;
  const head = new THREE.Group();
  const neck = new THREE.Group();
  const body = new THREE.Mesh(new THREE.SphereGeometry(0.9, 12, 8), new THREE.MeshBasicMaterial());
  new THREE.Group().add(head, neck, body);
  // A sphere root lies inside its grown shoulder and is not drawn while worn (its mask kept); a cylinder
  // root is not inside its shoulder everywhere and stays drawn.
  const sphereRoot = new THREE.Mesh(new THREE.SphereGeometry(0.2, 12, 8), new THREE.MeshBasicMaterial());
  sphereRoot.layers.mask = 5;
  const cylinderRoot = new THREE.Mesh(new THREE.CylinderGeometry(0.1, 0.1, 0.4, 8), new THREE.MeshBasicMaterial());
  new THREE.Group().add(head, neck, body, sphereRoot, cylinderRoot);
  const hd = A.mountShopAccessories('cat', {
    headGroup: head, neckGroup: neck, bodyMesh: body, bodyCoverHideMeshes: [shown, alreadyHidden], getArmRootMeshes: () => [sphereRoot, cylinderRoot],
    headphoneModels: {}, lazy: true, enableDesktopSnow: false,
  });
  const coat = hd.ensure('chef_apron_coat');
  coat.visible = true;
  hd.update(0, false, upright);
  assert.equal(shown.visible, false, 'covered while worn');
  assert.equal(sphereRoot.layers.mask, 0, 'the enclosed root is not drawn');
  assert.equal(sphereRoot.children[0].layers.mask, 1, 'its shoulder is');
  assert.equal(cylinderRoot.layers.mask, 1, 'a root that is not enclosed is drawn');
  coat.visible = false;
  hd.update(16, false, upright);
  assert.equal(shown.visible, true, 'shown again when the coat hides');
  assert.equal(sphereRoot.layers.mask, 5, 'the root drawn again with its own layers');
  coat.visible = true;
  hd.update(32, false, upright);
  assert.equal(sphereRoot.layers.mask, 0);
  hd.pruneUnused([]);
  assert.equal(shown.visible, true, 'taking it off restores it');
  assert.equal(alreadyHidden.visible, false, 'and nothing that was hidden before');
  assert.equal(sphereRoot.layers.mask, 5, 'and the root\'s layers');
});

test('merging by material bakes each placement into the vertices and leaves what cannot merge', () => {
  const red = new THREE.MeshBasicMaterial();
  const blue = new THREE.MeshBasicMaterial();
  const g = new THREE.Group();
  const place = (mesh, [x, y, z], [sx, sy, sz], order) => {
    mesh.position.set(x, y, z);
    mesh.scale.set(sx, sy, sz);
    mesh.renderOrder = order;
    g.add(mesh);
    return mesh;
  };
  const sphere = new THREE.SphereGeometry(1, 6, 4);
  const box = new THREE.BoxGeometry(0.3, 0.2, 0.1);
  const reds = [
    place(new THREE.Mesh(sphere, red), [0.1, 0.2, 0.3], [0.05, 0.04, 0.03], 8),
    place(new THREE.Mesh(box, red), [-0.2, 0, 0.1], [1, 2, 1], 6),
    place(new THREE.Mesh(sphere, red), [0, -0.1, 0], [0.5, 0.5, 0.5], 7),
  ];
  const lone = place(new THREE.Mesh(sphere, blue), [0, 0, 0], [1, 1, 1], 3);
  const holder = place(new THREE.Mesh(sphere, red), [1, 0, 0], [1, 1, 1], 2);
  holder.add(new THREE.Group());
  g.updateMatrixWorld(true);
  // Each source triangle's world corners and uvs, in order.
  const corners = (meshes) => meshes.flatMap((m) => {
    const pos = m.geometry.attributes.position;
    const uv = m.geometry.attributes.uv;
    const idx = m.geometry.index;
    const out = [];
    for (let i = 0; i < idx.count; i += 1) {
      const k = idx.getX(i);
      const p = new THREE.Vector3().fromBufferAttribute(pos, k).applyMatrix4(m.matrixWorld);
      out.push([p.x, p.y, p.z, uv.getX(k), uv.getY(k)]);
    }
    return out;
  });
  const want = corners(reds);
  Common.mergeMeshesByMaterial(g);
  g.updateMatrixWorld(true);
  const merged = g.children.filter((c) => c.material === red && c !== holder);
  assert.equal(merged.length, 1, 'one mesh for the three red ones');
  assert.equal(merged[0].renderOrder, 6, 'the lowest render order');
  assert.ok(g.children.includes(lone) && g.children.includes(holder), 'a lone mesh and one with children stay');
  assert.ok(reds.every((m) => !m.parent), 'the sources are taken out');
  const got = corners(merged);
  assert.equal(got.length, want.length);
  got.forEach((c, i) => c.forEach((v, k) => near(v, want[i][k], 1e-6, `corner ${i}.${k}`)));
});

test('the chef coat dresses both arms from one sleeve and one shoulder material, tinted and disposed together', () => {
  const head = new THREE.Group();
  const neck = new THREE.Group();
  const body = new THREE.Mesh(new THREE.SphereGeometry(0.9, 12, 8), new THREE.MeshBasicMaterial());
  const limb = () => new THREE.Mesh(new THREE.CylinderGeometry(0.1, 0.1, 0.4, 8), new THREE.MeshBasicMaterial());
  const arms = [limb(), limb()];
  const roots = [limb(), limb()];
  new THREE.Group().add(head, neck, body, ...arms, ...roots);
  const hd = A.mountShopAccessories('cat', {
    headGroup: head, neckGroup: neck, bodyMesh: body, getArmMeshes: () => arms, getArmRootMeshes: () => roots, headphoneModels: {}, lazy: true,
    enableDesktopSnow: false,
  });
  const coat = hd.ensure('chef_apron_coat');
  coat.visible = true;
  hd.update(0, false, upright);
  const overlayOf = (m, name) => m.children.find((c) => c.name === name);
  const sleeves = arms.map((m) => overlayOf(m, 'chef_apron_coat_sleeve_overlay'));
  const shoulders = roots.map((m) => overlayOf(m, 'chef_apron_coat_shoulder_overlay'));
  for (const o of [...sleeves, ...shoulders]) assert.ok(o && o.visible, 'an overlay on every arm mesh, shown');
  assert.equal(sleeves[0].material, sleeves[1].material);
  assert.equal(shoulders[0].material, shoulders[1].material);
  assert.notEqual(sleeves[0].material, shoulders[0].material);
  assert.equal(sleeves[0].material.uniforms.uShoulder.value, 0);
  assert.equal(shoulders[0].material.uniforms.uShoulder.value, 1);
  coat.userData.onApplyCustomTint('#3366cc');
  for (const o of [...sleeves, ...shoulders]) assert.equal(o.material.uniforms.uCoat.value.getHexString(), '3366cc');
  const disposed = new Map();
  for (const m of [sleeves[0].material, shoulders[0].material]) m.addEventListener('dispose', () => disposed.set(m, (disposed.get(m) || 0) + 1));
  hd.pruneUnused([]);
  assert.deepEqual([...disposed.values()], [1, 1], 'each shared material disposed once');
  for (const m of [...arms, ...roots]) assert.equal(m.children.length, 0, 'overlays taken off the arms');
});

test('the spider\'s chef coat is sleeves on its legs, with no body overlay', () => {
  const rig = wear('spider', 'chef_apron_coat');
  assert.equal(rig.g.parent, rig.legs);
  const names = [];
  rig.g.traverse((o) => names.push(o.name));
  assert.equal(names.filter((n) => /^spiderChefSleeve\d$/.test(n)).length, 8);
  assert.equal(rig.g.userData.legDecorKind, 'chef_sleeves');
  assert.equal(rig.body.parent.children.filter((c) => c !== rig.body && c.isMesh).length, 0, 'no overlay beside the body');
});

test('bells and pendants never swing into the chest', () => {
  for (const [species, id] of [['cat', 'bell_collar'], ['cat', 'work_badge'], ['corgi', 'bell_collar']].filter(([s, i]) => makeRig(s).handle.has(i))) {
    const rig = wear(species, id);
    const tele = [];
    rig.g.traverse((o) => { if (o.userData.pendantPhysicsTelemetry) tele.push(o.userData.pendantPhysicsTelemetry); });
    if (rig.g.userData.pendantPhysicsTelemetry) tele.push(rig.g.userData.pendantPhysicsTelemetry);
    assert.ok(tele.length, `${species} ${id} has a pendant`);
    const base = tele.map((t) => t.rotX);
    let maxIn = -Infinity;
    for (let i = 0; i < 300; i += 1) {
      rig.handle.update(i * 16, false, { ...busy(i), bellyFront: 0 });
      rig.root.updateMatrixWorld(true);
      tele.forEach((t, k) => { maxIn = Math.max(maxIn, t.rotX - base[k]); });
    }
    assert.ok(maxIn <= 1e-9, `${species} ${id} inward ${maxIn}`);
  }
});

test('the hamster\'s strawberry hat stops swaying under reduced motion at its rest tilt -0.14', () => {
  const rig = wear('hamster', 'strawberry_hat');
  const pivot = rig.g.getObjectByName('strawberryPivot');
  run(rig, 0, 50, busy);
  assert.notEqual(pivot.rotation.z, -0.14);
  run(rig, 50, 2, upright, true);
  near(pivot.rotation.z, -0.14, 1e-12, 'rest tilt');
});

test('the cat\'s own items: fish_snack is a ribbon bow; the winter scarf tails rest at their zero pose', () => {
  const rig = wear('cat', 'fish_snack');
  assert.match(rig.g.name, /RibbonBow/);
  const zero = CatHead.computeCatWinterScarfTailRotations({});
  const want = { seg1: [-0.02, 0, 0], seg2: [-0.01, 0, 0], seg3: [0, 0, 0], shortSeg1: [-0.04, -0.16, -0.15], shortSeg2: [-0.01, 0, -0.04] };
  for (const [k, v] of Object.entries(want)) {
    const got = zero[k];
    const arr = Array.isArray(got) ? got : [got.x, got.y, got.z];
    arr.forEach((x, i) => near(x, v[i], 1e-12, `${k}[${i}]`));
  }
});

test('the bowtie series: unknown styles build the velvet paw; asleep the bow sits 0.034 further forward', () => {
  const h = Common.makeHelpers();
  const polka = Bowties.buildCatBowtieSeriesItem(h, null, 'polka');
  assert.equal(polka.userData.bowtieStyleKey, 'velvet_paw');
  const rig = wear('cat', 'cat_bowtie_velvet_paw');
  run(rig, 0, 60, upright);
  const awake = boxOf(rig.g).max.z;
  run(rig, 60, 200, { dt: 0.016, sleepBlend: 1 });
  near(boxOf(rig.g).max.z - awake, 0.034, 0.004, 'forward asleep');
});

test('the spider\'s wings and leg items: fixed back mount, no star cape, moons on four anklets, gone asleep past 0.26', () => {
  const spider = makeRig('spider');
  assert.equal(spider.handle.has('star_cape'), false);
  const moon = wear('spider', 'spider_moon_anklets');
  const units = [];
  moon.g.traverse((o) => { if (/^moonAnklet\d$/.test(o.name)) units.push(o); });
  assert.equal(units.length, 8);
  const withMoon = units.filter((u) => { let has = false; u.traverse((o) => { if (o.material && o.material.color && o.material.color.getHexString() === 'ffe49a') has = true; }); return has; });
  assert.equal(withMoon.length, 4);
  const sleepers = [];
  for (const id of spider.handle.registeredIds()) {
    const rig = wear('spider', id);
    run(rig, 0, 3, { dt: 0.016, sleepBlend: 0.2 });
    const before = [];
    rig.g.traverse((o) => before.push(o.visible));
    run(rig, 3, 3, { dt: 0.016, sleepBlend: 0.3 });
    const after = [];
    rig.g.traverse((o) => after.push(o.visible));
    if (before.join() !== after.join()) sleepers.push(id);
  }
  for (const id of ['ruff_collar', 'bat_wings'].filter((x) => spider.handle.has(x))) assert.ok(sleepers.includes(id), `${id} hides asleep (${sleepers})`);
});

test('the capybara\'s duck floatie sits around the waist, not at the neck', () => {
  const rig = makeRig('capybara');
  rig.neck.position.set(0, 0, 0);
  const g = rig.handle.ensure('duck_floatie');
  g.visible = true;
  rig.root.updateMatrixWorld(true);
  const c = boxOf(g).getCenter(new THREE.Vector3());
  assert.ok(Math.abs(c.y - 0.51) < 0.12, `centre ${c.y}`);
});

test('the frog\'s lotus cape keeps its dew drops on the cloth while it sways', () => {
  const rig = wear('frog', 'lotus_cape');
  const drops = [];
  const cloth = [];
  rig.g.traverse((o) => {
    if (o.name === 'lotusDewDrop') drops.push(o);
    else if (o.isMesh && o.geometry.attributes.position.count > 400) cloth.push(o);
  });
  assert.ok(drops.length > 0 && cloth.length > 0);
  run(rig, 0, 120, busy);
  const v = new THREE.Vector3();
  for (const d of drops) {
    const p = d.getWorldPosition(new THREE.Vector3());
    let best = Infinity;
    for (const m of cloth) {
      const pos = m.geometry.attributes.position;
      for (let i = 0; i < pos.count; i += 1) best = Math.min(best, v.fromBufferAttribute(pos, i).applyMatrix4(m.matrixWorld).distanceTo(p));
    }
    assert.ok(best < 0.08, `a drop ${best} from the cloth`);
  }
});
