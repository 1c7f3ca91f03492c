// What a renderer's frame shows of the worn items: the slots that may show, a fur hood covering body and
// wings, and items that make way for a pose prop, read off the models the builder made.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINE, makeRig } from './accessoryHarness.mjs';

const { showActiveAccessories } = await import(`${ENGINE}/species/accessoryMount.js?v=1`);

const HEAD = 'painter_beret';
const HOOD = 'plush_hood_bear';
const BODY = 'work_badge';
const WINGS = 'angel_wings';
const FACE = 'cool_shades';
const ALL = { head: true, face: true, body: true, wings: true };

// Shown on screen: the model and every group above it visible.
function shown(obj) {
  for (let o = obj; o; o = o.parent) if (!o.visible) return false;
  return !!obj;
}

function frame(species, { head = HEAD, material = 'classic', show = ALL, makingWay = [] } = {}) {
  const rig = makeRig(species);
  const worn = { head, face: FACE, body: BODY, wings: WINGS };
  for (const id of Object.values(worn)) assert.ok(rig.handle.ensure(id), `${species} builds ${id}`);
  const r = {
    headphoneModels: rig.models, shopAccessories: rig.handle, _accessoryGroups: { head: rig.head, neck: rig.neck, wings: rig.wings },
    _activeHeadAccessory: worn.head, _activeFaceAccessory: worn.face, _activeBodyAccessory: worn.body, _activeWingsAccessory: worn.wings,
    _headAccessoryMaterial: material, _accessoriesMakingWay: new Set(makingWay),
  };
  showActiveAccessories(r, { ...show });
  const out = {};
  for (const [slot, id] of Object.entries(worn)) out[slot] = shown(rig.models[id]);
  rig.handle.dispose();
  return out;
}

test('each frame shows the worn items of the slots that may show, and only those', () => {
  const rows = [
    ['everything shown', {}, { head: true, face: true, body: true, wings: true }],
    ['headphones mode off', { show: { head: false, face: false, body: false, wings: false } }, { head: false, face: false, body: false, wings: false }],
    ['body slot told not to show', { show: { ...ALL, body: false } }, { head: true, face: true, body: false, wings: true }],
    ['face slot told not to show', { show: { ...ALL, face: false } }, { head: true, face: false, body: true, wings: true }],
    ['a classic plush hood', { head: HOOD }, { head: true, face: true, body: true, wings: true }],
    ['a fur hood covers body and wings', { head: HOOD, material: 'fur' }, { head: true, face: true, body: false, wings: false }],
    ['the hat makes way for a pose prop', { makingWay: [HEAD] }, { head: false, face: true, body: true, wings: true }],
  ];
  for (const species of ['frog', 'hamster', 'corgi']) {
    for (const [name, options, want] of rows) {
      assert.deepEqual(frame(species, options), want, `${species}: ${name}`);
    }
  }
});
