// Mounts the shop accessories on a species renderer (one handle per renderer) and shows each frame exactly
// the models of the slots that may show.
import { mountShopAccessories } from '../shopAccessories3D.js?v=1';
import { createAccessoryMotionCtx } from './sharedRenderHelpers.js?v=1';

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

const SLOT_FIELDS = Object.freeze([
  ['head', '_activeHeadAccessory'], ['face', '_activeFaceAccessory'], ['body', '_activeBodyAccessory'], ['wings', '_activeWingsAccessory'],
]);

// Shows the active model of each slot that may show (show.head/face/body/wings), hides every other model the
// renderer holds, and shows the neck and wings groups while something of theirs shows.
function showActiveAccessories(r, show) {
  const models = r.headphoneModels;
  if (!models) return;
  const groups = r._accessoryGroups || {};
  let neckShown = false;
  let wingsShown = false;
  let legsShown = false;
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
    if (model.visible !== on) model.visible = on;
    if (!on) continue;
    const parent = model.parent;
    if (parent && parent === groups.neck) neckShown = true;
    else if (parent && parent === groups.wings) wingsShown = true;
    else if (parent && parent === groups.legs) legsShown = true;
  }
  if (groups.neck && groups.neck !== groups.head) groups.neck.visible = neckShown;
  if (groups.wings && groups.wings !== groups.neck) groups.wings.visible = wingsShown;
  if (groups.legs && groups.legs !== groups.neck) groups.legs.visible = legsShown;
}

export { mountRendererAccessories, showActiveAccessories };
