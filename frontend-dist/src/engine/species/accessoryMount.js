// Mounts the shop accessories on a species renderer (one handle per renderer) and shows each frame exactly
// the models of the slots that may show.
import { mountShopAccessories } from '../shopAccessories3D.js?v=1';
import { createAccessoryMotionCtx } from './sharedRenderHelpers.js?v=1';
import { doesHeadAccessorySuppressBody } from '../shopCatalog.js?v=1';

// Sets r.shopAccessories (inert without three.js or a head group) and r.accessoryMotionCtx.
function mountRendererAccessories(r, {
  species = r.species || 'cat', headGroup = null, neckGroup = null, wingsGroup = null, legGroup = null, bodyMesh = null, sleepBodyMesh = null,
  getSleepBodyMesh = null, bodyCoverHideMeshes = null, getArmMeshes = null, getArmRootMeshes = null, earGroups = null, lazy = true,
  enableDesktopSnow = true,
} = {}) {
  if (r.shopAccessories && typeof r.shopAccessories.dispose === 'function') r.shopAccessories.dispose();
  if (!r.headphoneModels) r.headphoneModels = {};
  r.shopAccessories = mountShopAccessories(species, {
    headGroup, neckGroup, wingsGroup, legGroup, bodyMesh, sleepBodyMesh, getSleepBodyMesh, bodyCoverHideMeshes, getArmMeshes,
    getArmRootMeshes, earGroups, headphoneModels: r.headphoneModels, lazy, board: r.board || null, kbRig: r.kbRig || null,
    enableDesktopSnow,
  });
  r._accessoryGroups = { head: headGroup, neck: neckGroup, wings: wingsGroup, legs: legGroup };
  if (!r.accessoryMotionCtx) r.accessoryMotionCtx = createAccessoryMotionCtx();
  return r.shopAccessories;
}

// A child of a model's mount group that undoes the group's rest offset: the builder lays neck and wing items
// in the space of the group's parent (the torso, or the spider's body), while the group keeps its pose,
// visibility and tuck over them.
function parentSpaceChild(T, group, name) {
  if (!T || !group) return null;
  const g = new T.Group();
  g.name = name;
  g.position.copy(group.position).multiplyScalar(-1);
  group.add(g);
  return g;
}

const SLOT_FIELDS = Object.freeze([
  ['head', '_activeHeadAccessory'], ['face', '_activeFaceAccessory'], ['body', '_activeBodyAccessory'], ['wings', '_activeWingsAccessory'],
]);

// Shows the active model of each slot that may show (show.head/face/body/wings), hides every other model the
// renderer holds, and shows the neck and wings groups while something of theirs shows (the spider's leg group
// holds its legs and is left alone: leg items show and hide by themselves). A fur hood covers the
// body: its body and wings items stay hidden (show.body and show.wings are cleared). Ids in
// r._accessoriesMakingWay stay hidden.
function showActiveAccessories(r, show) {
  const models = r.headphoneModels;
  if (!models) return;
  if (show.body || show.wings) {
    if (doesHeadAccessorySuppressBody(r._activeHeadAccessory, r._headAccessoryMaterial)) {
      show.body = false;
      show.wings = false;
    }
  }
  const groups = r._accessoryGroups || {};
  // What the species' pose moved out of the way this frame (a crown under a prop on the head).
  const way = r._accessoriesMakingWay;
  let neckShown = false;
  let wingsShown = false;
  const shop = r.shopAccessories;
  let keys = shop && typeof shop.modelIds === 'function' ? shop.modelIds() : null;
  if (!keys) {
    keys = r._accessoryModelKeys || (r._accessoryModelKeys = []);
    keys.length = 0;
    for (const k in models) if (Object.prototype.hasOwnProperty.call(models, k)) keys.push(k);
  }
  for (let i = 0; i < keys.length; i += 1) {
    const id = keys[i];
    const model = models[id];
    if (!model) continue;
    let on = false;
    for (let s = 0; s < SLOT_FIELDS.length; s += 1) {
      if (r[SLOT_FIELDS[s][1]] === id && show[SLOT_FIELDS[s][0]]) { on = true; break; }
    }
    if (on && way && way.has(id)) on = false;
    if (model.visible !== on) model.visible = on;
    if (!on) continue;
    const parent = model.parent;
    if (parent && parent === groups.neck) neckShown = true;
    else if (parent && parent === groups.wings) wingsShown = true;
  }
  if (groups.neck && groups.neck !== groups.head) groups.neck.visible = neckShown;
  if (groups.wings && groups.wings !== groups.neck) groups.wings.visible = wingsShown;
}

// Adds the worn shop models that show this frame to `list` (the objects of the hit rectangles): what the pet
// wears is part of it, so a tap on a tall hat or a wing never falls through.
function pushShownAccessories(r, list) {
  const shop = r.shopAccessories;
  const models = r.headphoneModels;
  if (!shop || !models || typeof shop.has !== 'function') return list;
  for (let s = 0; s < SLOT_FIELDS.length; s += 1) {
    const id = r[SLOT_FIELDS[s][1]];
    if (!id || !shop.has(id) || !Object.prototype.hasOwnProperty.call(models, id)) continue;
    let shown = !!models[id];
    for (let o = models[id]; shown && o; o = o.parent) if (!o.visible) shown = false;
    if (shown) list.push(models[id]);
  }
  return list;
}

// Tells the handle how the head moves over a shown neck item (the neck clearance), once per frame after the
// groups are shown and posed; `head` is the object whose rotation is the head's turn.
function updateNeckClearance(r, head, bodyShown) {
  const shop = r.shopAccessories;
  if (!shop || typeof shop.setNeckMotionClearance !== 'function') return;
  const c = r._neckClearance || (r._neckClearance = { active: false, nod: 0, yaw: 0, roll: 0 });
  c.active = !!bodyShown && !!r._activeBodyAccessory;
  c.nod = head ? head.rotation.x : 0;
  c.yaw = head ? head.rotation.y : 0;
  c.roll = head ? head.rotation.z : 0;
  shop.setNeckMotionClearance(c);
}

export { mountRendererAccessories, parentSpaceChild, showActiveAccessories, pushShownAccessories, updateNeckClearance };
