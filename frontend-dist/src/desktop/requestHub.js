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

// `deps`: emitTo(label, event, payload), openWindows(), inShell(), liveStickySlots(), snapshot(), notesPetState().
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
    if (all || open.fishing) send('fishing', 'pet-state-update', snap);
    if (all || open.notes) send('notes', 'notes-pet-state', deps.notesPetState());
    for (const slot of deps.liveStickySlots()) send(`sticky-${slot}`, 'notes-pet-state', deps.notesPetState());
    return sent;
  };
}

export { SNAPSHOT_WINDOWS, buildPetStateSnapshot, createBroadcaster };
