// The outfit a species switch brings: the new species' own items and desk mouse (its default unless the
// user chose one for it), recorded as worn so that the next outfit sync changes nothing, and nothing while a
// shop preview runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createShopOutfit } from '../../../frontend-dist/src/desktop/shopOutfit.js';
import { sanitizeShopState } from '../../../frontend-dist/src/engine/shopEconomy.js';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

function rig(shop) {
  const state = { shop: sanitizeShopState(shop), config: { skin: 'moss_mochi', headphoneMode: 'always' }, species: 'frog', applied: [] };
  const renderer = { applyConfig: (p) => state.applied.push(p), applyOutfitWithLiquidMorph: (p) => state.applied.push(p) };
  state.outfit = createShopOutfit({
    shop: () => state.shop, config: () => state.config, species: () => state.species, sm: () => ({ pomoPhase: 'idle' }), renderer: () => renderer,
    timers: createFakeLoop(), writeConfig: (p) => Object.assign(state.config, p), broadcast: () => {},
  });
  state.outfit.syncRuntimeSceneOutfit({ force: true, broadcast: false });
  state.applied.length = 0;
  return state;
}

test('a switch brings the species its own mouse, the one chosen for it when there is one', () => {
  const s = rig({ unlockedIds: ['mouse_cloud'], equippedBySpecies: { capybara: { mouse: 'mouse_cloud' } } });
  assert.equal(s.config.mouseAccessory, 'mouse_ladybug', 'the frog starts with its own mouse');
  for (const [species, mouse] of [['corgi', 'mouse_bone'], ['capybara', 'mouse_cloud'], ['cat', 'mouse_little_mouse']]) {
    const patch = s.outfit.adoptSpeciesOutfit(species);
    assert.equal(patch.mouseAccessory, mouse, `${species}'s mouse`);
    // The page applies it with the skin; the sync that follows the switch then has nothing to do.
    Object.assign(s.config, patch);
    s.species = species;
    assert.equal(s.outfit.syncRuntimeSceneOutfit({ broadcast: false }), false, `${species}: nothing left to sync`);
  }
  assert.deepEqual(s.applied, [], 'the renderer got nothing but the switch patches');
});

test('during a shop preview a switch brings no outfit', () => {
  const s = rig({});
  s.outfit.preview.species = 'corgi';
  assert.equal(s.outfit.adoptSpeciesOutfit('corgi'), null);
});
