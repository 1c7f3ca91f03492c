// The outfit each species wears in the real-app accessory test and in its gallery golden: a lambswool bear
// hood, a cape, wings and a shop mouse, each only where the catalogue admits it.
import * as Catalog from '../../../frontend-dist/src/engine/shopCatalog.js';

const CAPES = ['star_cape', 'ocean_sailor_cape'];
const WINGS = ['angel_wings', 'bat_wings'];
const MICE = ['mouse_orange', 'mouse_cloud'];

const fits = (id, species) => Catalog.isAccessoryCompatibleWithSpecies(id, species);

// {head, body, wings, mouse, material}; a slot with nothing that fits is left out.
function appOutfit(species) {
  const out = { material: 'lambswool' };
  if (fits('plush_hood_bear', species)) out.head = 'plush_hood_bear';
  const cape = CAPES.find((id) => fits(id, species));
  if (cape) out.body = cape;
  const wings = WINGS.find((id) => fits(id, species));
  if (wings) out.wings = wings;
  const mouse = MICE.find((id) => fits(id, species));
  if (mouse) out.mouse = mouse;
  return out;
}

// The gallery query of the outfit (`outfit=head:...,body:...&material=...`).
function outfitQuery(outfit) {
  const parts = ['head', 'body', 'wings', 'mouse'].filter((s) => outfit[s]).map((s) => `${s}:${outfit[s]}`);
  return `outfit=${parts.join(',')}&material=${outfit.material}`;
}

export { appOutfit, outfitQuery };

// A full outfit as a renderer config patch: an item in every slot the species has one for.
function fullOutfitConfig(species) {
  const o = appOutfit(species);
  const face = ['cool_shades', 'round_glasses'].find((id) => fits(id, species)) || null;
  const cfg = {
    headAccessory: o.head || null, headAccessoryMaterial: o.material, faceAccessory: face, bodyAccessory: o.body || null,
    wingsAccessory: o.wings || null, mouseAccessory: o.mouse || Catalog.getDefaultMouseForSpecies(species), headphoneMode: 'always',
  };
  cfg.headphoneStyle = cfg.headAccessory || cfg.faceAccessory || cfg.bodyAccessory || cfg.wingsAccessory;
  return cfg;
}

export { fullOutfitConfig };

// What a press may land on: a hat that stands off the head, a face item, a cape and wings, each where the
// catalogue admits it, as a renderer config patch.
function wornItemsConfig(species) {
  const first = (ids) => ids.find((id) => fits(id, species)) || null;
  return {
    headAccessory: first(['angel_halo', 'painter_beret']), faceAccessory: first(['cool_shades', 'round_glasses']),
    bodyAccessory: first(CAPES), wingsAccessory: first(WINGS), headphoneMode: 'always',
  };
}

export { wornItemsConfig };
