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
