// The edge-grip paw factory: species register their builders here; unknown species get the cat's.
import { buildCatEdgeDockPaw3D } from './edgeDockPaws/catPaw3D.js?v=1';
import { createEdgePawHelpers, resolveAdaptiveCreaseColor, normalizeColorHex } from './edgeDockPaws/shared.js?v=1';

const EDGE_DOCK_PAW_SPECIES = Object.freeze(['cat', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const BUILDERS = new Map([['cat', buildCatEdgeDockPaw3D]]);

function registerEdgeGripPawBuilder(species, builder) {
  if (EDGE_DOCK_PAW_SPECIES.includes(species) && typeof builder === 'function') BUILDERS.set(species, builder);
}

function normalizeEdgeDockPawSpecies(species) {
  const id = String(species || '').toLowerCase();
  return EDGE_DOCK_PAW_SPECIES.includes(id) ? id : 'cat';
}

function createEdgeGripPaw3D(THREE, options = {}) {
  const species = normalizeEdgeDockPawSpecies(options.species);
  const builder = BUILDERS.get(species) || buildCatEdgeDockPaw3D;
  return builder(THREE, options, createEdgePawHelpers());
}

function syncEdgeGripPawColors(paw, furColor, accent) {
  if (!paw) return;
  if (typeof paw.syncColors === 'function') paw.syncColors(furColor, accent);
  else if (paw.creaseMat) paw.creaseMat.color.set(resolveAdaptiveCreaseColor(normalizeColorHex(furColor)));
}

function updateEdgeGripPawMotion(paw, motion) {
  if (paw && typeof paw.applyMotion === 'function') paw.applyMotion(motion);
}

export {
  EDGE_DOCK_PAW_SPECIES, registerEdgeGripPawBuilder, normalizeEdgeDockPawSpecies, createEdgeGripPaw3D,
  syncEdgeGripPawColors, updateEdgeGripPawMotion, resolveAdaptiveCreaseColor,
};
