// What the pet page tells the other windows: the state snapshot and the broadcasts to the open windows.

import { getDefaultMouseForSpecies } from '../engine/shopCatalog.js?v=1';

const SNAPSHOT_WINDOWS = ['settings', 'shop', 'aquarium'];

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const whole = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.floor(v) : 0);

// Outfits with their five slots; a missing mouse is the species' default mouse.
function outfitsOf(map, keep, species = null) {
  const out = {};
  for (const [key, o] of Object.entries(isObj(map) ? map : {})) {
    if (!keep(key) || !isObj(o)) continue;
    const sp = species || key;
    out[key] = { head: o.head ?? null, face: o.face ?? null, body: o.body ?? null, wings: o.wings ?? null, mouse: o.mouse || getDefaultMouseForSpecies(sp) };
  }
  return out;
}

// `ctx`: sm, config, species, dock {docked, edge}, weather, musicRhythm, shop, and the gamepad and tablet statuses.
function buildPetStateSnapshot(ctx) {
  const sm = ctx.sm || {};
  const shop = isObj(ctx.shop) ? ctx.shop : {};
  const cfg = ctx.config || {};
  return {
    desktopSpecies: ctx.species || 'cat',
    config: { ...cfg, ...(ctx.outfit || {}), accessoryColors: shop.accessoryColors || {}, accessoryScales: shop.accessoryScales || {}, accessoryMaterials: shop.accessoryMaterials || {} },
    mode: sm.mode,
    pomoPhase: sm.pomoPhase,
    pomoPaused: !!sm.pomoPaused,
    focusRemainingSec: sm.focusRemainingSec,
    focusTotalSec: sm.focusTotalSec,
    todayPomodoros: whole(sm.todayPomodoros),
    todayKeystrokes: whole(sm.todayKeystrokes),
    todayClicks: whole(sm.todayClicks),
    edgeDocked: !!(ctx.dock && ctx.dock.docked),
    dockEdge: ctx.dock && ctx.dock.docked ? ctx.dock.edge : null,
    anger: Math.round((Number(sm.anger) || 0) * 100),
    isAngry: !!sm.isAngry,
    angerSource: sm.angerSource || null,
    weather: ctx.weather ? { ...ctx.weather } : null,
    snow: { mode: cfg.snowMode || 'off', active: !!ctx.snowActive, weatherSnowing: !!ctx.weatherSnowing, activeSpecies: ctx.species || 'cat' },
    musicRhythm: { ...(ctx.musicRhythm || {}) },
    fishing: ctx.fishing ? { ...ctx.fishing } : null,
    gamepad: ctx.gamepad ? { ...ctx.gamepad } : { mode: cfg.gamepadMode || 'auto', glyphStyle: cfg.gamepadGlyphStyle || 'auto', effectiveLayout: 'xbox', active: false, connected: false, count: 0, name: null },
    tablet: ctx.tablet ? { ...ctx.tablet } : { mode: cfg.tabletMode || 'auto', active: false, hardwareDetected: false, previewOverride: false, penDown: false },
    shop: {
      version: shop.version || 3, stars: whole(shop.stars), lifetimeStars: whole(shop.lifetimeStars), actionProgress: whole(shop.actionProgress),
      actionsPerStar: 100, lifetimeKeystrokes: whole(shop.lifetimeKeystrokes), lifetimeClicks: whole(shop.lifetimeClicks),
      lifetimePomodoros: whole(shop.lifetimePomodoros), unlockedIds: Array.isArray(shop.unlockedIds) ? [...shop.unlockedIds] : [],
      equippedBySpecies: outfitsOf(shop.equippedBySpecies, () => true),
      sceneOutfitsBySpecies: Object.fromEntries(Object.entries(isObj(shop.sceneOutfitsBySpecies) ? shop.sceneOutfitsBySpecies : {})
        .map(([species, scenes]) => [species, outfitsOf(scenes, (scene) => scene === 'focus' || scene === 'music', species)])),
      equippedKeyboardId: shop.equippedKeyboardId || 'kb_default', equippedBubbleId: shop.equippedBubbleId || 'bubble_default',
      bubbleScales: { ...(shop.bubbleScales || {}) }, activeOutfitScene: ctx.activeOutfitScene || 'normal',
      accessoryColors: { ...(shop.accessoryColors || {}) }, accessoryScales: { ...(shop.accessoryScales || {}) },
      accessoryMaterials: { ...(shop.accessoryMaterials || {}) },
    },
  };
}

// What the restaurant and rhythm windows read of the pet: `cfg` the settings, `shop` the shop state.
function minigameSkinFields(cfg, species, fur) {
  const c = cfg || {};
  return {
    skin: c.skin, species, soundEnabled: c.soundEnabled !== false, soundVolume: c.soundVolume, keySoundVolume: c.keySoundVolume,
    mouseSoundVolume: c.mouseSoundVolume, fur,
  };
}

function restaurantPetState(cfg, species, fur, shop) {
  const { fur: f, ...rest } = minigameSkinFields(cfg, species, fur);
  const s = isObj(shop) ? shop : {};
  return {
    ...rest, fur: f || null, restaurantScale: (cfg || {}).restaurantScale,
    shop: { stars: whole(s.stars), lifetimeStars: whole(s.lifetimeStars), lifetimeRestaurantStars: whole(s.lifetimeRestaurantStars), lifetimeNotesStars: whole(s.lifetimeNotesStars) },
  };
}

function rhythmPetState(cfg, species, fur) {
  const { fur: f, ...rest } = minigameSkinFields(cfg, species, fur);
  return { ...rest, customSkinFur: f || null, rhythmScale: (cfg || {}).rhythmScale };
}

// Settings keys the minigame windows read; a change of one sends them "config-updated".
const MINIGAME_CONFIG_KEYS = Object.freeze(['skin', 'soundEnabled', 'soundVolume', 'keySoundVolume', 'mouseSoundVolume', 'restaurantScale', 'rhythmScale']);

// "config-updated" for each open minigame window that reads a changed key: only the fields it reads.
function minigameConfigUpdates(changed, cfg, species, fur, open) {
  if (!changed.some((k) => MINIGAME_CONFIG_KEYS.includes(k))) return [];
  const base = minigameSkinFields(cfg, species, fur);
  const out = [];
  if (open.restaurant) out.push(['restaurant', { ...base, fur: base.fur || null, restaurantScale: cfg.restaurantScale }]);
  if (open.rhythm) {
    const { fur: f, ...rest } = base;
    out.push(['rhythm', { ...rest, customSkinFur: f || null, furColor: f || null, rhythmScale: cfg.rhythmScale }]);
  }
  return out;
}

// `deps`: emitTo(label, event, payload), openWindows(), inShell(), liveStickySlots(), snapshot(), notesPetState(),
// restaurantPetState(), rhythmPetState(), liveCompanionSprite(), afterFishingSent().
function createBroadcaster(deps) {
  return function broadcastState({ force = false } = {}) {
    const snap = deps.snapshot();
    if (!snap) return [];
    const open = deps.openWindows() || {};
    const all = force || !deps.inShell();
    const sent = [];
    const send = (label, event, payload) => {
      sent.push([label, event]);
      Promise.resolve(deps.emitTo(label, event, payload)).catch(() => {});
    };
    for (const label of SNAPSHOT_WINDOWS) if (all || open[label]) send(label, 'pet-state-update', snap);
    if (all || open.fishing) {
      send('fishing', 'pet-state-update', { ...snap, liveCompanionSprite: deps.liveCompanionSprite ? deps.liveCompanionSprite() : null });
      if (deps.afterFishingSent) deps.afterFishingSent();
    }
    if ((all || open.restaurant) && deps.restaurantPetState) send('restaurant', 'restaurant-pet-state', deps.restaurantPetState());
    if ((all || open.rhythm) && deps.rhythmPetState) send('rhythm', 'pet-state', deps.rhythmPetState());
    if (all || open.notes) send('notes', 'notes-pet-state', deps.notesPetState());
    for (const slot of deps.liveStickySlots()) send(`sticky-${slot}`, 'notes-pet-state', deps.notesPetState());
    return sent;
  };
}

export {
  SNAPSHOT_WINDOWS, MINIGAME_CONFIG_KEYS, buildPetStateSnapshot, createBroadcaster, restaurantPetState, rhythmPetState, minigameConfigUpdates,
};
