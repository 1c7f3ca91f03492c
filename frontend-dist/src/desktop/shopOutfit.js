// The worn outfit on the pet: the projection of the shop state into the pet's configuration for a species and
// scene, the scene the pet wears now (focus run, music hold), and the previews the shop window shows on it.
import {
  getEquippedSlotsForScene, getAccessoryColor, getAccessoryScale, getAccessoryMaterial, getKeyBubbleScale, resolveActiveOutfitScene,
} from '../engine/shopEconomy.js?v=1';
import { getDefaultMouseForSpecies } from '../engine/shopCatalog.js?v=1';
import { createMusicOutfitHoldController } from '../ui/petRuntimeShared.js?v=12';

const WORN_SLOTS = Object.freeze(['head', 'face', 'body', 'wings']);
const ALL_SLOTS = Object.freeze([...WORN_SLOTS, 'mouse']);

// The renderer and configuration fields of one species' outfit in one scene.
function projectOutfit(shop, species, scene, headphoneMode) {
  const outfit = getEquippedSlotsForScene(shop, species, scene);
  const ids = {};
  for (const slot of WORN_SLOTS) ids[slot] = outfit[slot] || null;
  ids.mouse = outfit.mouse || getDefaultMouseForSpecies(species);
  const patch = {};
  for (const slot of ALL_SLOTS) patch[`${slot}Accessory`] = ids[slot];
  for (const slot of ALL_SLOTS) patch[`${slot}AccessoryColor`] = ids[slot] ? getAccessoryColor(shop, ids[slot], species, scene) || 'default' : 'default';
  for (const slot of ALL_SLOTS) patch[`${slot}AccessoryScale`] = ids[slot] ? getAccessoryScale(shop, ids[slot], species, scene) : 1;
  patch.headAccessoryMaterial = ids.head ? getAccessoryMaterial(shop, ids.head, species, scene) : 'classic';
  const first = WORN_SLOTS.find((slot) => ids[slot]);
  patch.headphoneStyle = first ? ids[first] : null;
  patch.headphoneColor = first ? patch[`${first}AccessoryColor`] : 'default';
  patch.headphoneMode = headphoneMode;
  patch.deskKeyboardTheme = shop.equippedKeyboardId || 'kb_default';
  patch.keyBubbleTheme = shop.equippedBubbleId || 'bubble_default';
  patch.keyBubbleScale = getKeyBubbleScale(shop, shop.equippedBubbleId);
  return patch;
}

const wearsAnything = (patch) => WORN_SLOTS.some((slot) => patch[`${slot}Accessory`]);
const outfitKey = (patch) => JSON.stringify(patch);

// `deps`: shop(), config(), species(), sm(), renderer(), writeConfig(patch), musicDetectionOn(), timers,
// broadcast(), onMusicHoldChange().
function createShopOutfit(deps) {
  const preview = { item: null, outfit: null, species: null, scene: null, lastReactAt: -Infinity };
  const music = createMusicOutfitHoldController({ timers: deps.timers, onChange: () => syncRuntimeSceneOutfit() });
  let lastScene = 'normal';
  let lastKey = null;

  const current = () => deps.species();
  const shownSpecies = () => preview.species || current();
  const anyPreview = () => !!(preview.item || preview.outfit || preview.species || preview.scene);

  function getRuntimeOutfitScene(species = current()) {
    const sm = deps.sm() || {};
    const cfg = deps.config() || {};
    return resolveActiveOutfitScene({
      state: deps.shop(), species, focusActive: sm.pomoPhase === 'focus' && !sm.pomoPaused, musicActive: !!cfg.musicRhythmEnabled && music.held,
    });
  }

  function resolveSpeciesAccessoryPatch(species = current(), scene = getRuntimeOutfitScene(species)) {
    return projectOutfit(deps.shop(), species, scene, (deps.config() || {}).headphoneMode);
  }

  // Records the worn scene and writes the projection into the configuration.
  function syncConfigAccessoriesFromShop(species = current(), scene = getRuntimeOutfitScene(species)) {
    const patch = resolveSpeciesAccessoryPatch(species, scene);
    if (species === current()) lastScene = scene;
    deps.writeConfig(patch);
    lastKey = outfitKey(patch);
    return patch;
  }

  // Brings the worn outfit up to date; nothing is shown while a preview runs. A scene change morphs.
  function syncRuntimeSceneOutfit({ force = false, broadcast = true } = {}) {
    const species = current();
    const scene = getRuntimeOutfitScene(species);
    const sceneChanged = scene !== lastScene;
    if (anyPreview()) {
      lastScene = scene;
      if (sceneChanged && broadcast) deps.broadcast();
      return false;
    }
    const patch = resolveSpeciesAccessoryPatch(species, scene);
    const key = outfitKey(patch);
    if (!force && !sceneChanged && key === lastKey) return false;
    const looksDifferent = key !== lastKey;
    lastScene = scene;
    deps.writeConfig(patch);
    lastKey = key;
    const r = deps.renderer();
    if (r) {
      if (sceneChanged && looksDifferent && typeof r.applyOutfitWithLiquidMorph === 'function') r.applyOutfitWithLiquidMorph(patch, { scene });
      else r.applyConfig(patch);
    }
    if (sceneChanged && broadcast) deps.broadcast();
    return true;
  }

  // Music counts 1.2 s after it is first reported and stops counting 2.5 s after it ends (at once when detection is off).
  function onMusicRhythm(status) {
    const detecting = !!(deps.config() || {}).musicRhythmEnabled && !(status && status.enabled === false);
    music.update(!!(status && status.active), detecting);
  }

  return {
    preview, anyPreview, shownSpecies, getRuntimeOutfitScene, resolveSpeciesAccessoryPatch, syncConfigAccessoriesFromShop,
    syncRuntimeSceneOutfit, onMusicRhythm, get activeOutfitScene() { return lastScene; }, get musicHold() { return music.held; },
  };
}

export { createShopOutfit, projectOutfit, wearsAnything, WORN_SLOTS, ALL_SLOTS };
