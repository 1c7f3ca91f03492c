// The accessory builder's mount handle: what it registers per species, how it builds, attaches, scales, tints,
// animates and frees the items, and how it survives items that fail.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, A, C, ENGINE, makeRig, wearablePairs, captureWarnings, boxOf, finiteBox } from './accessoryHarness.mjs';

const Families = await import(`${ENGINE}/accessories/head/headFamilies.js?v=1`);

test('every wearable item of every species is registered or built in, and builds to a finite model', () => {
  for (const species of C.SHOP_SPECIES_IDS) {
    const { handle, models } = makeRig(species);
    for (const id of wearablePairs(species)) {
      if (Object.hasOwn(models, id)) continue;
      assert.ok(handle.has(id), `${species} lacks ${id}`);
      const g = handle.ensure(id);
      assert.ok(g, `${species} ${id} built`);
      assert.equal(g.visible, false, 'built hidden; the renderer shows it');
      g.visible = true;
      assert.ok(finiteBox(boxOf(g)), `${species} ${id} bounds`);
      handle.pruneUnused([]);
    }
    handle.dispose();
  }
});

test('registrations follow the catalogue and the per-species rules', () => {
  const cat = makeRig('cat').handle;
  const capy = makeRig('capybara').handle;
  const spider = makeRig('spider').handle;
  assert.equal(capy.has('round_glasses'), false, 'the capybara wears its own round glasses');
  assert.equal(cat.has('round_glasses'), true);
  for (const id of ['constructor', '__proto__', 'toString', '', 'mouse_classic', 'classic']) assert.equal(cat.has(id), false, id);
  assert.equal(cat.has('clown_face'), true);
  assert.equal(spider.has('clown_face'), false);
  const rows = [
    ['star_clip', 'head', true, 'bottom'], ['heart_arrow', 'head', true, 'headWrap'], ['cool_shades', 'head', false, 'headWrap'],
    ['mouth_rose', 'head', false, 'center'], ['xmas_santa_hat', 'head', true, 'headWrap'], ['xmas_cat_crown', 'head', true, 'bottom'],
    ['plush_hood_bear', 'head', true, 'headWrap'], ['ear_hood_fish', 'head', true, 'headWrap'], ['fish_snack', 'head', false, 'bottom'],
    ['clown_face', 'head', false, 'center'], ['bell_collar', 'neck', false, 'bodyWrap'],
  ];
  for (const [id, mount, crown, mode] of rows) {
    assert.equal(cat.getMount(id), mount, `${id} mount`);
    assert.equal(cat.isCrownAccessory(id), crown, `${id} crown`);
    assert.equal(cat.getScaleMode(id), mode, `${id} scale mode`);
  }
  assert.equal(cat.isNeckAccessory('bell_collar'), true);
  assert.equal(cat.isNeckAccessory('star_clip'), false);
  assert.equal(cat.getSlot('cool_shades'), C.getAccessorySlot('cool_shades', 'cat'));
  const order = cat.registeredIds();
  const universal = ['star_clip', 'cool_shades', 'round_glasses', 'painter_beret', 'angel_halo', 'heart_arrow', 'sparkling_butterfly',
    'floral_wreath', 'mouth_rose', 'xmas_santa_hat', 'xmas_tree_hat', 'xmas_star_hood', 'xmas_antler_beanie', 'xmas_cat_crown',
    'ocean_goggles', 'ocean_coral_crown', 'chef_toque_hat', 'rhythm_neon_visor'];
  assert.deepEqual(order.slice(0, universal.length), universal, 'universal head items first, in order');
  assert.ok(order.indexOf('ear_hood_fried_egg') < order.indexOf('fish_snack'), 'hoods before the species items');
});

test('built-in models are answered, never registered, and survive pruning', () => {
  const { handle, models } = makeRig('cat');
  const classic = models.classic;
  assert.equal(handle.ensure('classic'), classic);
  assert.equal(handle.has('classic'), false);
  const beret = handle.ensure('painter_beret');
  const halo = handle.ensure('angel_halo');
  assert.ok(beret && halo && models.painter_beret === beret);
  handle.pruneUnused(['angel_halo']);
  assert.equal(models.painter_beret, undefined);
  assert.equal(beret.parent, null);
  assert.equal(models.angel_halo, halo);
  handle.pruneUnused([]);
  assert.deepEqual(Object.keys(models).sort(), ['classic', 'glasses', 'retro']);
  assert.equal(models.classic, classic);
  assert.ok(classic.parent, 'the built-in stays attached');
});

test('items hang on their mount points, the neck group standing in for missing wings', () => {
  const { handle, head, neck, wings } = makeRig('cat');
  assert.equal(handle.ensure('star_clip').parent, head);
  assert.equal(handle.ensure('bell_collar').parent, neck);
  const wingId = wearablePairs('cat').find((id) => handle.getMount(id) === 'wings');
  assert.ok(wingId, 'the cat has a wing item');
  assert.equal(handle.ensure(wingId).parent, wings);
  const noWings = A.mountShopAccessories('cat', { headGroup: new THREE.Group(), neckGroup: neck, headphoneModels: {}, lazy: true, enableDesktopSnow: false });
  assert.equal(noWings.ensure(wingId).parent, neck);
  const spider = makeRig('spider');
  const legId = wearablePairs('spider').find((id) => spider.handle.getMount(id) === 'legs');
  assert.ok(legId, 'the spider has a leg item');
  assert.equal(spider.handle.ensure(legId).parent, spider.legs);
});

test('applyScale clamps, reads junk as 1 and follows the scale mode', () => {
  const { handle } = makeRig('cat');
  const rows = [
    ['mouth_rose', 2, [1.3, 1.3, 1.3]], ['mouth_rose', 'abc', [1, 1, 1]], ['mouth_rose', 0.2, [0.7, 0.7, 0.7]],
    ['cool_shades', 0.8, [0.984, 0.972, 0.984]], ['cool_shades', 1.2, [1.2, 1.2, 1.2]], ['star_clip', 0.8, [0.8, 0.8, 0.8]],
  ];
  for (const [id, scale, want] of rows) {
    const g = handle.ensure(id);
    handle.applyScale(id, 1);
    const base = g.scale.clone();
    handle.applyScale(id, scale);
    const got = [g.scale.x / base.x, g.scale.y / base.y, g.scale.z / base.z];
    got.forEach((v, i) => assert.ok(Math.abs(v - want[i]) < 1e-9, `${id} x ${scale}: ${got} vs ${want}`));
  }
  const clip = handle.ensure('star_clip');
  handle.applyScale('star_clip', 1);
  clip.updateMatrixWorld(true);
  const bottom0 = boxOf(clip).min.y;
  handle.applyScale('star_clip', 1.3);
  clip.updateMatrixWorld(true);
  assert.ok(Math.abs(boxOf(clip).min.y - bottom0) < 1e-6, 'a "bottom" item grows from its base');
});

test('tint roles recolour their materials and "default" restores them', () => {
  const g = new THREE.Group();
  const mk = (hex, role) => {
    const m = new THREE.MeshBasicMaterial({ color: hex });
    m.userData.tintRole = role;
    m.userData.origHex = hex;
    g.add(new THREE.Mesh(new THREE.BoxGeometry(), m));
    return m;
  };
  const primary = mk('#112233', 'primary');
  const shade = mk('#112233', 'shade');
  const light = mk('#112233', 'light');
  const rim = mk('#112233', 'rim');
  const none = mk('#112233', 'none');
  A.applyAccessoryTint(g, '#ff0000');
  const hex = (m) => `#${m.color.getHexString()}`;
  assert.equal(hex(primary), '#ff0000');
  assert.equal(hex(shade), '#c50302', 'mixed 24 % toward #0c0b0a');
  assert.equal(hex(light), '#ff4d4d', 'mixed 30 % toward white');
  assert.equal(hex(rim), '#6d0706', 'mixed 60 % toward #0c0b0a');
  assert.equal(hex(none), '#112233');
  A.applyAccessoryTint(g, '#101010');
  assert.equal(hex(rim), '#5a5650', 'a dark colour gets the grey rim');
  A.applyAccessoryTint(g, 'default');
  for (const m of [primary, shade, light, rim]) assert.equal(hex(m), '#112233');
});

test('tinting, scaling and material changes reach items through the handle', () => {
  const { handle } = makeRig('cat');
  handle.applyColor('plush_hood_bear', '#3366ff');
  const hood = handle.getModel('plush_hood_bear');
  assert.ok(hood, 'applyColor builds a registered item first');
  handle.applyMaterial('plush_hood_bear', 'FUR ');
  assert.equal(hood.userData.getHoodMaterial(), 'fur');
  handle.applyMaterial('plush_hood_bear', 'velvet');
  assert.equal(hood.userData.getHoodMaterial(), 'classic');
  const shown = Object.entries(hood.userData.variants).filter(([, v]) => v.hood.visible).map(([k]) => k);
  assert.deepEqual(shown, ['classic']);
  assert.deepEqual(Object.keys(hood.userData.variants).sort(), ['classic', 'fur']);
  const shell = hood.userData.variants.fur.hood.getObjectByName('plushHoodShell');
  assert.equal(shell.material.uniforms.uBaseColor.value.getHexString(), '3366ff', 'the tint set before the switch is on the new variant');
});

test('reduced motion runs only the pose-driven animators, with reduceMotion in the context', () => {
  const row = ['test_anim_probe', (h, anims) => {
    const g = new THREE.Group();
    g.add(new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshBasicMaterial()));
    const calls = { idle: 0, pose: 0, ctx: null };
    g.userData.calls = calls;
    anims.push(() => { calls.idle += 1; });
    const pose = (now, ctx) => { calls.pose += 1; calls.ctx = ctx; };
    pose.poseDriven = true;
    anims.push(pose);
    return g;
  }, false, 'center'];
  Families.UNIVERSAL_HEAD.push(row);
  try {
    const { handle } = makeRig('cat');
    const g = handle.ensure('test_anim_probe');
    handle.update(1000, false, { dt: 0.016, headTurn: 0.2 });
    assert.deepEqual([g.userData.calls.idle, g.userData.calls.pose], [0, 0], 'hidden items do not animate');
    g.visible = true;
    handle.update(1016, false, { dt: 0.016, headTurn: 0.2 });
    handle.update(1032, true, { dt: 0.016, headTurn: 0.2 });
    assert.deepEqual([g.userData.calls.idle, g.userData.calls.pose], [1, 2]);
    assert.equal(g.userData.calls.ctx.reduceMotion, true);
    assert.equal(g.userData.calls.ctx.headTurn, 0.2, 'the renderer\'s context is passed through');
  } finally {
    Families.UNIVERSAL_HEAD.pop();
  }
});

test('a failing factory answers null and warns once; a failing animator unmounts its item and warns once', () => {
  let builds = 0;
  Families.UNIVERSAL_HEAD.push(['test_bad_factory', () => { builds += 1; throw new Error('no geometry'); }, false, 'center']);
  Families.UNIVERSAL_HEAD.push(['test_bad_anim', (h, anims) => {
    const g = new THREE.Group();
    g.add(new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshBasicMaterial()));
    anims.push(() => { throw new Error('boom'); });
    return g;
  }, false, 'center']);
  try {
    const { handle, models } = makeRig('frog');
    const warnings = captureWarnings(() => {
      assert.equal(handle.ensure('test_bad_factory'), null);
      assert.equal(handle.ensure('test_bad_factory'), null);
      const g = handle.ensure('test_bad_anim');
      g.visible = true;
      handle.update(1000, false, { dt: 0.016 });
      handle.update(1016, false, { dt: 0.016 });
      assert.equal(models.test_bad_anim, undefined, 'the failing item is gone');
      assert.equal(g.parent, null);
      assert.equal(handle.ensure('test_bad_anim'), null, 'and is not rebuilt while it is asked for');
    });
    assert.equal(builds, 1, 'a failed build is not retried');
    assert.equal(warnings.filter((w) => w.includes('test_bad_factory')).length, 1, warnings.join('\n'));
    assert.equal(warnings.filter((w) => w.includes('test_bad_anim')).length, 1, warnings.join('\n'));
    assert.ok(handle.ensure('star_clip'), 'other items still build');
  } finally {
    Families.UNIVERSAL_HEAD.splice(-2, 2);
  }
});

test('an incomplete mount gives the inert handle', () => {
  for (const opts of [{ headphoneModels: {} }, { headGroup: new THREE.Group() }]) {
    const handle = A.mountShopAccessories('cat', opts);
    assert.equal(handle.has('star_clip'), false);
    assert.equal(handle.ensure('star_clip'), null);
    assert.equal(handle.isNeckAccessory('bell_collar'), false);
    assert.equal(handle.isCrownAccessory('star_clip'), false);
    for (const f of ['pruneUnused', 'update', 'applyColor', 'applyScale', 'dispose']) assert.equal(handle[f](), undefined);
  }
});

test('handle-wide tucks and clearance reach every built item, clamped and shared', () => {
  const { handle } = makeRig('cat');
  const hood = handle.ensure('plush_hood_bunny');
  const seen = [];
  const scarf = handle.ensure('winter_scarf');
  scarf.userData.setBodyBoxTuck = (v) => seen.push(['body', v]);
  const origTuck = hood.userData.setBoxTuck;
  hood.userData.setBoxTuck = (v) => { seen.push(['hood', v]); origTuck(v); };
  handle.setSwitchBoxTuck(4, -1);
  assert.deepEqual(seen, [['hood', 1], ['body', 0]]);
  assert.ok(hood.userData._plushScaleState.loftFactor >= 0.28);
  const got = [];
  const probe = handle.ensure('ear_hood_shark');
  probe.userData.setNeckMotionClearance = (c) => got.push(c);
  hood.userData.setNeckMotionClearance = (c) => got.push(c);
  handle.setNeckMotionClearance({ active: true, nod: 0.2, yaw: 'x', roll: 0.1 });
  assert.equal(got.length, 2);
  assert.equal(got[0], got[1], 'one shared record');
  assert.deepEqual({ ...got[0] }, { active: 1, nod: 0.2, yaw: 0, roll: 0.1 });
});

test('predicates of the head module', () => {
  const fluffy = [['plush_hood_fluffy_bear', 'classic', true], ['plush_hood_bear', 'lambswool', true], ['plush_hood_bear', 'FUR', true],
    ['plush_hood_bear', 'classic', false], ['plush_hood_bear', undefined, false], ['ear_hood_fish', 'fur', false], [null, 'fur', false]];
  for (const [id, m, want] of fluffy) assert.equal(A.isFluffyPlushHoodAccessory(id, m), want, `${id} ${m}`);
  const wrapping = [['bell_collar', true], ['duck_floatie', false], ['red_bowtie', false], ['spider_socks_open', false],
    ['xmas_spider_socks', false], ['chef_apron_coat', false], ['', false], [null, false], ['anything_else', true]];
  for (const [id, want] of wrapping) assert.equal(A.isNeckWrappingBodyAccessory(id), want, String(id));
});

test('a hood worn with a neck item pulls the neck group up by the seat table, fading with the bow pose', () => {
  const off = A.computeHoodNeckSeatTransform('cat', { wearingPlushHood: false });
  assert.deepEqual({ ...off }, { active: false, dy: 0, dz: 0, rotX: 0, sx: 1, sy: 1, sz: 1, nod01: 0, turn01: 0 });
  const bowed = A.computeHoodNeckSeatTransform('cat', { wearingPlushHood: true, bowPose: 1 });
  assert.equal(bowed.active, false);
  const on = A.computeHoodNeckSeatTransform('cat', { wearingPlushHood: true });
  const fluffyOn = A.computeHoodNeckSeatTransform('cat', { wearingPlushHood: true, isFluffyHood: true });
  assert.equal(on.active, true);
  assert.ok(Math.abs(fluffyOn.dy / on.dy - 1.25) < 1e-9, 'a fluffy hood seats by 1 instead of 0.8');
  const big = A.computeHoodNeckSeatTransform('cat', { wearingPlushHood: true, hoodScale: 5 });
  assert.ok(Math.abs(big.dy / on.dy - (1 + 0.3 * 0.72)) < 1e-9, 'the hood scale is clamped to 1.3');
  const half = A.computeHoodNeckSeatTransform('cat', { wearingPlushHood: true, bowPose: 0.5 });
  assert.ok(Math.abs(half.dy / on.dy - 0.5) < 1e-9);
  const nod = A.computeHoodNeckSeatTransform('cat', { wearingPlushHood: true, headPitch: 0.56, headYaw: 0.9 });
  assert.equal(nod.nod01, 1);
  assert.equal(nod.turn01, 1);
});

test('visibility hooks hear the frame\'s dt in seconds, clamped to 0.004..0.05, never the frame time', () => {
  const heard = [];
  Families.UNIVERSAL_HEAD.push(['test_dt_hook', () => {
    const g = new THREE.Group();
    g.add(new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshBasicMaterial()));
    g.userData.syncExternalVisibility = (visible, reduceMotion, dt) => heard.push([visible, reduceMotion, dt]);
    return g;
  }, false, 'center']);
  try {
    const { handle } = makeRig('hamster');
    const g = handle.ensure('test_dt_hook');
    g.visible = true;
    const cases = [
      [{ dt: 0.016 }, 0.016], [{ dt: 0.2 }, 0.05], [{ dt: 0.001 }, 0.004], [{ dt: Number.NaN }, 0.016], [null, 0.016],
    ];
    for (const [ctx, want] of cases) {
      heard.length = 0;
      handle.update(123456, true, ctx);
      assert.deepEqual(heard, [[true, true, want]], `context ${JSON.stringify(ctx)}`);
    }
  } finally {
    Families.UNIVERSAL_HEAD.splice(-1, 1);
  }
});
