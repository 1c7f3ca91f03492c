// Knit scarves under the user scale, and the desk-mouse controller the slots drive.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, ENGINE, Common } from './accessoryHarness.mjs';

const Cat = await import(`${ENGINE}/accessories/head/catHeadItems.js?v=1`);
const Mouse = await import(`${ENGINE}/shopMouse3D.js?v=1`);

const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);

test('a knit scarf at 1.3 reaches 30 % further below its anchor, its fringes 4.5 % longer, with no new geometry', () => {
  const g = Cat.buildCatWinterScarf(Common.makeHelpers(), []);
  const tel = g.userData.softClothTelemetry;
  const anchor = Cat.CAT_WINTER_SCARF_SPEC.tailAnchor.y;
  const fringes = [];
  g.traverse((o) => { if (/Fringe_/.test(o.name)) fringes.push(o); });
  g.userData.applyCustomScale(1);
  const drop1 = anchor - tel.y;
  const len1 = fringes.map((f) => f.scale.y);
  const geos = new Set();
  g.traverse((o) => { if (o.geometry) geos.add(o.geometry); });
  g.userData.applyCustomScale(1.3);
  const drop13 = anchor - tel.y;
  near(drop13 / drop1, 1.3, 0.03, 'tails 30 % further');
  assert.ok(fringes.length > 0);
  fringes.forEach((f, i) => near(f.scale.y / len1[i], 1.045, 1e-9, 'fringe'));
  const after = new Set();
  g.traverse((o) => { if (o.geometry) after.add(o.geometry); });
  assert.deepEqual([...after].filter((x) => !geos.has(x)), [], 'scaling rewrites in place');
});

test('a knit scarf\'s drawn tails lie on its tail surface through motion, wind, a bow, a new scale and a neck profile', async () => {
  const { buildKnitRibbonScarf } = await import(`${ENGINE}/accessories/knitScarf.js?v=1`);
  const { buildCatNeckFitProfile } = await import(`${ENGINE}/accessories/catNeckFit.js?v=1`);
  const anims = [];
  const scarf = buildKnitRibbonScarf('cat', Common.makeHelpers(), {
    tails: [{ name: 'main', da: -0.08, yEnd: 1.02, w: 0.17, drift: -0.1 }, { name: 'rear', da: 0.16, yEnd: 1.16, w: 0.15, drift: 0.12, ph: 1.4 }],
    aviatorWind: { sideSign: -1, restSweepX: 0.04, maxSweepX: 0.44, maxLiftY: 0.28, maxSweepZ: -0.24 },
  }, anims);
  const profile = buildCatNeckFitProfile({ headScaleX: 0.9, headScaleY: 0.95, headScaleZ: 0.92, bodyScaleX: 0.92, bodyScaleY: 1.02, bodyScaleZ: 1.04 });
  assert.equal(profile.isIdentity, false);
  const { nu, nv } = scarf.spec.grid;
  const tails = [];
  scarf.group.traverse((o) => { const m = /Tail_(\w+)$/.exec(o.name); if (m) tails.push(o); });
  assert.equal(tails.length, 2);
  const p = [0, 0, 0];
  const cases = [
    { frame: 10, ctx: { thump: 1, thumpSide: 1, bodyRoll: 0.3, upperShearX: 0.12, dragBlend: 1, dragVx: 3, windPower: 0.8 } },
    { frame: 40, ctx: { bowPose: 0.6, bodyPitch: 0.3 } },
    { frame: 70, scale: 1.3, ctx: { headTurn: 0.5, musicGroove: 1 } },
    { frame: 90, scale: 0.8, profile, ctx: { upperShearZ: 0.2, bodyRoll: -0.4 } },
  ];
  let before = null;
  for (const { frame, scale, profile: given, ctx } of cases) {
    if (given) scarf.group.userData.setNeckAnchorY(1.8, given);
    if (scale) scarf.setScale(scale);
    for (const a of anims) a(frame * 16, { dt: 0.016, ...ctx });
    const now = Float32Array.from(tails[0].geometry.attributes.position.array);
    if (before) assert.ok(now.some((x, i) => x !== before[i]), `frame ${frame}: the tail moved`);
    before = now;
    tails.forEach((mesh, index) => {
      const a = mesh.geometry.attributes.position.array;
      for (let iv = 0; iv <= nv; iv += 1) {
        for (let iu = 0; iu <= nu; iu += 1) {
          scarf.evalTailPoint(index, iu / nu, iv / nv, p);
          const k = (iv * (nu + 1) + iu) * 3;
          for (let c = 0; c < 3; c += 1) assert.equal(a[k + c], Math.fround(p[c]), `frame ${frame}, tail ${index}, (${iu}, ${iv})[${c}]`);
        }
      }
    });
  }
});

test('the desk mouse: slots choose a shop mouse or the species\' own, with colour and clamped scale', () => {
  const mouseGroup = new THREE.Group();
  const classicRoot = new THREE.Group();
  const classic = { root: classicRoot, materials: {} };
  const c = Mouse.createDeskMouseController('cat', { mouseGroup, classicMeshes: classic });
  c.setAccessory('mouse_orange', '#ff0000', 5);
  assert.equal(c.activeId, 'mouse_orange');
  assert.ok(c.model && c.model.parent === mouseGroup);
  assert.equal(classicRoot.visible, false);
  assert.equal(c.model.scale.x, 1.3, 'scale clamped');
  const primary = [];
  c.model.traverse((o) => { if (o.material && o.material.userData.tintRole === 'primary') primary.push(o.material.color.getHexString()); });
  assert.ok(primary.length && primary.every((x) => x === 'ff0000'), primary.join());
  const first = c.model;
  c.setAccessory('mouse_orange', 'default', 1);
  assert.equal(c.model, first, 'the same mouse is kept, recoloured');
  c.setAccessory(null);
  assert.equal(c.activeId, 'mouse_classic', 'no id: the species\' own mouse');
  assert.equal(c.model, null);
  assert.equal(first.parent, null);
  assert.equal(classicRoot.visible, true);
  c.setAccessory('not_a_mouse');
  assert.equal(c.activeId, 'mouse_classic');
  const spider = Mouse.createDeskMouseController('spider', { mouseGroup: new THREE.Group() });
  spider.setAccessory(null);
  assert.equal(spider.activeId, 'mouse_spider');
  assert.equal(spider.isUsingNativeSpider(), true);
  const out = {};
  assert.equal(c.getPawRestOffset(0.28, out), out, 'fills the caller\'s record');
  c.dispose();
  c.setAccessory('mouse_orange');
  assert.equal(c.model, null, 'nothing after dispose');
});

test('every shop mouse builds through the controller and as a preview', () => {
  for (const id of Mouse.MOUSE_ACCESSORY_IDS.filter((x) => x !== 'mouse_classic' && x !== 'mouse_spider')) {
    const c = Mouse.createDeskMouseController('frog', { mouseGroup: new THREE.Group() });
    c.setAccessory(id);
    assert.ok(c.model, id);
    assert.ok(c.getKeyboardClearanceShift() >= 0);
    c.dispose();
  }
});
