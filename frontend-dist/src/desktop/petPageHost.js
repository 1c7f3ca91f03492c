// The pet page: boots the state machine and the renderer, keeps the page-owned states, turns global input into
// pet input, reports the pet's clickable geometry to the window control, and answers the other windows.
import { invoke as shellInvoke, listen as shellListen, emitTo as shellEmitTo, emit as shellEmit, isShellDesktop, getCurrentWindow } from '../ui/shellBridge.js?v=16';
import { PetRenderer } from '../engine/petRenderer.js?v=1';
import { DEFAULT_HOTKEYS, sanitizeHotkeysMap } from '../engine/hotkeyUtils.js?v=1';
import { setCustomSkins, isValidSkinId, getSeriesForSkin, isCustomSkinId, getSkinById } from '../engine/skinRegistry.js?v=1';
import { setCustomKeyboards, getCustomKeyboardById, isCustomKeyboardId } from '../engine/customKeyboardRegistry.js?v=1';
import { computeCustomKeyboardSignature } from '../engine/customKeyboardProtocol.js?v=1';
import {
  quantizeScale1Pct, quantizeScale5Pct, formatClock, createSmCallbacks, createPetRendererSoundCallbacks, createLocalSfxNotifier,
  loadStateMachineKinds, createStateMachineForSkin, ensureStateMachineForSkin,
} from '../ui/petRuntimeShared.js?v=12';
import { DEFAULT_CONFIG } from '../engine/liquidCatConfig.js?v=1';
import { normalizePetPageConfig } from './configNormalizer.js?v=1';
import { createPetPersistence, parseJson } from './persistence.js?v=1';
import { createHitRectPusher, createMemoryTarget, createScalePusher } from './hitGeometry.js?v=1';
import { createPetPointerGestures } from './petPointerGestures.js?v=1';
import { createGlobalInput } from './globalInput.js?v=1';
import { buildPetStateSnapshot, createBroadcaster, restaurantPetState, rhythmPetState, minigameConfigUpdates } from './requestHub.js?v=1';
import { createCompanionSprite } from './companionSprite.js?v=1';
import { importUserBackup } from './backupImport.js';
import { createStarEconomy } from './starEconomy.js';
import { createStarBadge } from './starBadge.js';
import { createCloudSync } from './cloudSync.js';
import { createActivityHost } from './activityHost.js';
import { createOffWorkTimer, checkOffWorkNow, firedPatch, seedScheduleChange } from './offWorkTimer.js';
import { createMorePetActions } from './petActionsMore.js';
import { createDockActions } from './dockActions.js';
import { expandThemePresets } from './themePresets.js';
import { createDebugTriggers } from './debugTriggers.js';
import * as soundEngine from '../engine/soundEngine.js?v=1';
import { StarBadge2D } from '../engine/starBadge2D.js?v=1';
import { reconcileShopStates, createDefaultShopState } from '../engine/shopEconomy.js?v=1';
import { reconcileFishingStates, createDefaultFishingState, getDiscoveredSpeciesCount, getDailyStarProgress } from '../engine/fishingStore.js?v=1';
import { createRecoveryCoordinator, surfaceRecoverCheck } from './recovery.js?v=1';
import { createDesktopHotkeyToast } from './hotkeyToastController.js?v=1';
import { createUpdateProgressSaver } from './updateProgressSaver.js?v=1';
import { registerMinigameIpcHandlers } from './minigameIpcHandlers.js?v=1';
import { createMinigameHubContext } from './minigameHubContext.js?v=1';
import { createTrayMenuSyncer } from './trayMenuBuilder.js?v=1';
import { createFileRecycleWiring } from './fileRecycleWiring.js?v=1';
import { createShelfOwner } from './shelfOwner.js';
import { createShopOutfit } from './shopOutfit.js';
import { createShopRequests } from './shopRequests.js';
import { createShopStyleHandlers } from './shopIpcHandlers.js';
import { createCursorSkinController } from '../ui/cursorSkinController.js?v=1';
import { createPeripheralControllers } from './peripheralControllers.js?v=1';
import { createWeatherSnowWiring } from './weatherSnowWiring.js?v=1';
import { createCursorSkinWiring } from './cursorSkinWiring.js?v=1';
import { createWidgetDragWiring } from './widgetDragWiring.js?v=1';
import { createWeatherBadge } from './weatherBadge.js?v=1';
import { createNotesBadge } from './notesBadge.js';
import { startHostTimers } from './hostTimers.js';

const MINIGAMES = ['fishing', 'restaurant', 'rhythm'];
const OPEN_WINDOW_KEYS = ['settings', 'shop', 'fishing', 'restaurant', 'rhythm', 'aquarium', 'notes', 'recap', 'fileShelf'];
const SUSPEND_END_OFF_WORK_MS = 150;
// Windows whose opening or closing starts a star sync, with its source.
const SYNC_ON_OPEN = { settings: 'settings_open', shop: 'shop_open', aquarium: 'aquarium_open', fishing: 'minigame_open', restaurant: 'minigame_open', rhythm: 'minigame_open' };
const SYNC_ON_CLOSE = { fishing: 'fishing_close', restaurant: 'restaurant_close', rhythm: 'rhythm_close', aquarium: 'aquarium_close' };
const WINDOW_SYNC_MIN_MS = 3000;
const FISHING_WINDOWS = ['fishing', 'aquarium', 'shop', 'settings'];
// Merge rules of the states the pet page keeps, for the boot load.
const DEFAULT_STORES = {
  shop: { reconcile: reconcileShopStates, defaultState: createDefaultShopState },
  fishing: { reconcile: reconcileFishingStates, defaultState: createDefaultFishingState },
};

const swallow = (p) => Promise.resolve(p).catch(() => null);
const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);


// Native calls at wiring, in order: [command, args from the settings].
const WIRING_CALLS = [
  ['set_pet_scale', (c) => ({ scale: c.petScale })],
  ['set_fishing_scale', (c) => ({ scale: c.fishingScale })],
  ['set_restaurant_scale', (c) => ({ scale: c.restaurantScale })],
  ['set_rhythm_scale', (c) => ({ scale: c.rhythmScale })],
  ['set_always_on_top', (c) => ({ enabled: c.alwaysOnTop !== false })],
  ['set_lock_click_through', (c) => ({ locked: !!c.lockClickThrough })],
  ['set_edge_dock_enabled', (c) => ({ enabled: c.edgeDockEnabled !== false })],
  ['set_privacy_mode', (c) => ({ enabled: !!c.privacyMode })],
  ['set_global_hotkeys', (c) => ({ enabled: c.hotkeysEnabled !== false, hotkeys: c.hotkeys || { ...DEFAULT_HOTKEYS } })],
  ['set_game_safe_mode', (c) => ({ enabled: c.gameSafeMode !== false })],
  ['set_passthrough_hover_drag', (c) => ({ enabled: c.passthroughHoverDrag !== false })],
  ['set_stream_capture_mode', (c) => ({ enabled: !!c.streamCaptureMode })],
  ['set_music_rhythm_enabled', (c) => ({ enabled: !!c.musicRhythmEnabled })],
];
// A changed key of a settings patch and the native call it makes.
const PATCH_CALLS = {
  fishingScale: 'set_fishing_scale', restaurantScale: 'set_restaurant_scale', rhythmScale: 'set_rhythm_scale',
  lockClickThrough: 'set_lock_click_through', edgeDockEnabled: 'set_edge_dock_enabled', privacyMode: 'set_privacy_mode',
  gameSafeMode: 'set_game_safe_mode', passthroughHoverDrag: 'set_passthrough_hover_drag', streamCaptureMode: 'set_stream_capture_mode',
  musicRhythmEnabled: 'set_music_rhythm_enabled', alwaysOnTop: 'set_always_on_top',
};
const WIRING_ARGS = Object.fromEntries(WIRING_CALLS);

function createPetPage({
  doc = globalThis.document, win = globalThis.window, invoke = shellInvoke, listen = shellListen, emitTo = shellEmitTo,
  emit = shellEmit, inShell = isShellDesktop, storage = globalThis.localStorage, now = () => Date.now(), timers = globalThis,
  log = (m) => console.warn(m), stores: storeOverrides = {}, currentWindow = getCurrentWindow, Renderer = PetRenderer,
  perfNow = () => (globalThis.performance ? globalThis.performance.now() : now()),
} = {}) {
  const stores = { ...DEFAULT_STORES, ...storeOverrides };
  const performanceNow = () => perfNow();
  const el = (id) => (doc ? doc.getElementById(id) : null);
  const page = {
    sm: null, renderer: null, config: null, openWindows: Object.fromEntries(OPEN_WINDOW_KEYS.map((k) => [k, false])),
    dock: { docked: false, edge: null }, gamePassthrough: false, nativeDragActive: false, musicRhythm: { enabled: false, active: false, mode: 'off', platform: 'other' },
    insets: null, suspended: false, booted: false, minigameHub: null, notesHub: null, lockUi: { visible: false, btnHovered: false, locked: false },
    startedAt: now(), synced: { shop: false, fishing: false },
  };
  const persistence = createPetPersistence({ invoke, storage, now, timers, stores, log });
  const toast = createDesktopHotkeyToast({ getHostEl: () => el('desktop-root'), timers });
  const windowSize = () => ({ width: Math.max(1, (win && win.innerWidth) || 420), height: Math.max(1, (win && win.innerHeight) || 330) });
  const minigameOpen = () => MINIGAMES.some((k) => page.openWindows[k]);
  const blocked = () => !!(page.config && page.config.lockClickThrough) || page.gamePassthrough;
  let fileRecycle = null;
  // The back end's notice that a sound of the page plays (so music detection does not hear it); set at boot.
  let notifyLocalSound = () => false;

  const shelf = createShelfOwner({
    invoke, listen, emit, inShell, now, storage, config: () => page.config || {}, species: () => species(),
    shelfShowing: () => page.openWindows.fileShelf, applyConfigPatch: (p) => applyConfigPatch(p), log,
    syncTray: () => trayMenu.syncTrayMenuStateIfNeeded(),
    playRustle: (volume) => {
      soundEngine.playRecycleHoverRustle(true, volume);
      notifyLocalSound();
    },
    showNotice: (n) => fileRecycle && fileRecycle.ui && fileRecycle.ui.showNotice(n),
    feedToRecycle: (paths, source) => (fileRecycle ? fileRecycle.flow.feedToRecycle(paths, source) : undefined),
  });
  const hitRects = createHitRectPusher({
    invoke, now, inShell, renderer: () => page.renderer, blocked, windowSize, dragging: () => page.nativeDragActive,
    mode: () => (page.sm ? page.sm.mode : ''), act: () => (page.sm ? page.sm.act : null),
    widgets: () => [starBadge && starBadge.box(), ...weatherBadge.hitBoxes(), notesBadge && notesBadge.box(), activity.promptBox(),
      ...(fileRecycle ? fileRecycle.hitBoxes(windowSize().width, windowSize().height) : [])].filter(Boolean),
    layoutKey: () => layoutKey(),
    layoutLock: (petBounds) => gestures.layoutLockButton(petBounds),
  });
  const memoryTarget = createMemoryTarget({ invoke, minigameOpen });
  const pushPetScale = createScalePusher({ invoke });
  const species = () => getSeriesForSkin(page.config ? page.config.skin : DEFAULT_CONFIG.skin);
  // The shell's own window drag, when the native drag is refused.
  function startShellWindowDrag() {
    const w = currentWindow();
    if (!w || typeof w.startDragging !== 'function') throw new Error('no window drag in this shell');
    return w.startDragging();
  }

  function weatherBadgeShown() {
    const badge = el('desktop-weather-badge');
    return !!badge && badge.classList.contains('is-shown');
  }

  function layoutKey() {
    const sm = page.sm || {};
    const c = page.config || {};
    return [sm.mode, sm.act, c.skin, c.petScale, c.showNumpad ? 1 : 0, page.dock.docked ? page.dock.edge : '',
      sm.pomoPhase && sm.pomoPhase !== 'idle' && !page.dock.docked ? 1 : 0, page.sm && page.sm.daydream && page.sm.daydream.phase !== 'idle' ? 1 : 0,
      sm.gamepad && sm.gamepad.active ? 1 : 0, starBadge && starBadge.shown ? 1 : 0, weatherBadgeShown() ? 1 : 0,
      notesBadge ? notesBadge.layoutState : 0, JSON.stringify(c.widgetPositions || {})].join('|');
  }

  const snapshot = () => (page.sm ? buildPetStateSnapshot({
    sm: page.sm, config: page.config, species: species(), dock: page.dock, musicRhythm: page.musicRhythm, shop: persistence.shop,
    outfit: shopOutfit.resolveSpeciesAccessoryPatch(), activeOutfitScene: shopOutfit.activeOutfitScene,
    fishing: persistence.fishing ? { ...persistence.fishing, discoveredCount: getDiscoveredSpeciesCount(persistence.fishing), totalSpeciesCount: 30, daily: getDailyStarProgress(persistence.fishing) } : null,
    ...(peripherals ? peripherals.statuses() : {}),
    ...(weatherSnow ? weatherSnow.snapshot() : {}),
  }) : null);
  const skinDef = (id) => (isValidSkinId(id) ? { ...getSkinById(id), isCustom: isCustomSkinId(id) } : null);
  // The cursor skin follows the settings and the pet's look; outside the shell its calls answer null.
  const cursorSkin = createCursorSkinController({
    invoke: (command, args) => (inShell() ? invoke(command, args) : Promise.resolve(null)),
    getConfig: () => page.config,
    getSkinDef: (id) => skinDef(id),
    onStatusChange: () => trayMenu.syncTrayMenuStateIfNeeded(),
    timers,
  });
  // The menus' flat record: sent on a right click, and to the tray whenever its signature changes.
  const trayMenu = createTrayMenuSyncer({
    getConfig: () => page.config,
    getCursorSkinController: () => {
      const label = cursorSkin.getDisplayLabel();
      return { label, canDriveCursors: label !== '' };
    },
    getStateMachine: () => page.sm,
    getPomodoro: () => page.sm && { phase: page.sm.pomoPhase, paused: page.sm.pomoPaused, remainingSec: page.sm.focusRemainingSec },
    getShopState: () => persistence.shop,
    getFishingState: () => persistence.fishing,
    getTodayKeystrokes: () => page.sm && page.sm.todayKeystrokes,
    getGamepadController: () => peripherals && peripherals.gamepad,
    getTabletController: () => peripherals && peripherals.tablet,
    getSnowActive: () => !!weatherSnow && weatherSnow.snowActive(),
    getFileController: () => ({ itemCount: shelf.getShelfCount() }),
    invokeSyncMenuState: (menuSnapshot) => (inShell() ? invoke('sync_menu_state', { snapshot: menuSnapshot }) : null),
  });
  // A custom skin's fur colour, which the minigames draw the pet in.
  const skinFur = () => {
    const c = page.config || {};
    const def = isCustomSkinId(c.skin) ? getSkinById(c.skin) : null;
    const colors = (def && def.colors) || {};
    return colors.fur || colors.body || (def && def.fur) || null;
  };
  const outfitKey = () => {
    const c = page.config || {};
    const shop = persistence.shop || {};
    return JSON.stringify([c.skin, c._skinRevision || 0, shopOutfit.resolveSpeciesAccessoryPatch(), shop.accessoryColors, shop.accessoryScales, shop.accessoryMaterials]);
  };
  const companionSprite = createCompanionSprite({ renderer: () => page.renderer, emitTo, timers, outfitKey, fishingOpen: () => page.openWindows.fishing, log });
  const broadcastState = createBroadcaster({
    emitTo, inShell, openWindows: () => page.openWindows, snapshot,
    liveStickySlots: () => (page.notesHub && page.notesHub.liveStickySlots ? page.notesHub.liveStickySlots() : []),
    restaurantPetState: () => restaurantPetState(page.config, species(), skinFur(), persistence.shop),
    rhythmPetState: () => rhythmPetState(page.config, species(), skinFur()),
    liveCompanionSprite: () => companionSprite.sprite,
    afterFishingSent: () => companionSprite.afterFishingBroadcast(),
    notesPetState: () => {
      const c = page.config || {};
      return { skin: c.skin, species: species(), soundEnabled: c.soundEnabled !== false, soundVolume: c.soundVolume ?? 0.6,
        reduceMotion: !!c.reduceMotion, notesStickerTone: c.notesStickerTone, notesOpacity: Math.min(1, Math.max(0.3, c.notesOpacity ?? 1)),
        notesReminderLoopAudio: c.notesReminderLoopAudio !== false, dueAlarmRinging: !!(page.notesHub && page.notesHub.isAlarmRinging()) };
    },
  });

  const syncTray = () => trayMenu.syncTrayMenuStateIfNeeded();
  const activity = createActivityHost({
    invoke, emitTo, inShell, storage, now, timers, log, getSpecies: () => species(),
    getPetMeta: () => {
      const skin = page.config ? page.config.skin : DEFAULT_CONFIG.skin;
      return { skinId: skin, skinLabel: (getSkinById(skin) || {}).name || '', species: species() };
    },
    isFocusRunning: () => !!(page.sm && page.sm.pomoPhase === 'focus' && !page.sm.pomoPaused),
    setTodayCounters: ({ keys, clicks }) => { if (page.sm) Object.assign(page.sm, { todayKeystrokes: keys, todayClicks: clicks }); },
    el, config: () => page.config, docked: () => page.dock.docked, gamePassthrough: () => page.gamePassthrough,
    minigameMuted: () => page.suspended,
    offWorkRunning: () => !!(page.sm && typeof page.sm.isOffWorkActive === 'function' && page.sm.isOffWorkActive(performanceNow())),
    pushHitRects: () => {
      hitRects.resetLayoutKey();
      if (win && win.requestAnimationFrame) win.requestAnimationFrame(() => hitRects.pushNow());
      else hitRects.pushNow();
    },
  });
  persistence.hooks.activity = activity.runtime;
  let starBadge = null;
  let notesBadge = null;
  // Refreshes the three badges; answers whether the star badge shows.
  const renderBadge = (celebrate = false) => {
    const shown = starBadge ? starBadge.render(celebrate) : false;
    if (notesBadge) notesBadge.render();
    return shown;
  };
  const cloud = createCloudSync({
    invoke, emit, inShell, now, timers, persistence, log,
    setBadgeSyncing: (on) => starBadge && starBadge.setSyncing(on),
    onShopTakenIn: (grew, { pulled = false } = {}) => {
      if (pulled) shopRequests.showPulledLook();
      renderBadge(grew);
      hubContext.broadcastShopToFishingWindows();
      trayMenu.syncTrayMenuStateIfNeeded(true);
      broadcastState({ force: true });
    },
  });
  persistence.hooks.onSyncNeeded = () => cloud.markNeeded();
  persistence.hooks.onShopSaved = ({ passive, skipCloudSync, saved, seq }) => {
    cloud.onShopSaved(saved, seq);
    if (skipCloudSync) return;
    if (passive) cloud.schedulePassiveCloudSync();
    else cloud.scheduleCloudSync();
  };
  persistence.hooks.onShopStale = (stored, since) => cloud.takeInShopState(stored, { since });
  persistence.hooks.onFishingSaved = ({ urgent }) => (urgent ? cloud.scheduleCloudSync() : cloud.schedulePassiveCloudSync());
  const stars = createStarEconomy({
    persistence, activity: activity.runtime, now, timers, config: () => page.config, docked: () => page.dock.docked,
    minigameOpen: () => minigameOpen(), renderer: () => page.renderer, broadcastState: () => broadcastState(), syncTray,
    announceShop: () => hubContext.broadcastShopToFishingWindows(),
    renderBadge, openWindows: () => page.openWindows, inShell,
  });
  const shopOutfit = createShopOutfit({
    shop: () => persistence.shop, config: () => page.config, species, sm: () => page.sm, renderer: () => page.renderer, timers,
    writeConfig: (patch) => { if (page.config) Object.assign(page.config, patch); }, broadcast: () => broadcastState(),
  });
  const shopRequests = createShopRequests({
    outfit: shopOutfit, shop: () => persistence.shop, setShop: (v) => { persistence.shop = v; },
    save: (force, options) => persistence.saveShopStateNow(force, options), config: () => page.config,
    applyConfigPatch: (p) => applyConfigPatch(p), saveConfig: () => persistence.saveConfig(page.config, false, { fromUser: true }),
    species, renderer: () => page.renderer, sm: () => page.sm, now, perfNow: () => performanceNow(), emitTo,
    broadcast: (o) => broadcastState(o), renderBadge: (a) => renderBadge(a), syncTray: (f) => trayMenu.syncTrayMenuStateIfNeeded(f),
    sounds: soundEngine, muted: () => minigameOpen(), pushHitRects: () => { hitRects.resetLayoutKey(); pushHitRectsSoon(0); },
    loadTryOn: () => import('../engine/shopTryOn.js?v=1'), ensureCustomKeyboardLoaded, log,
    moreHandlers: ({ celebrate, send, bumpKeyboardSeqs }) => createShopStyleHandlers({
      shop: () => persistence.shop, setShop: (v) => { persistence.shop = v; }, save: (force, options) => persistence.saveShopStateNow(force, options),
      fishing: () => persistence.fishing, setFishing: (v, dirty) => hubContext.setFishingState(v, dirty),
      saveFishing: (force, options) => persistence.saveFishingStateNow(force, options),
      evaluateFishing: () => page.minigameHub && page.minigameHub.applyFishingAchievementEvaluation(now(), { silent: false }),
      broadcastFishing: () => hubContext.broadcastFishingUpdate(), announceShop: () => hubContext.broadcastShopToFishingWindows(),
      outfit: shopOutfit, saveConfig: () => persistence.saveConfig(page.config, false, { fromUser: true }), renderer: () => page.renderer,
      renderBadge: (a) => renderBadge(a), broadcast: () => broadcastState(), syncTray: (f) => trayMenu.syncTrayMenuStateIfNeeded(f),
      celebrate, bumpKeyboardSeqs, send, now,
    }),
  });

  // A custom keyboard id missing from the registry is looked up once more in the shell.
  async function ensureCustomKeyboardLoaded(id) {
    if (!inShell() || !isCustomKeyboardId(id) || getCustomKeyboardById(id)) return;
    const list = await swallow(invoke('list_custom_keyboards'));
    setCustomKeyboards(Array.isArray(list) ? list : []);
  }

  const offWork = createOffWorkTimer({ timers, check: () => checkOffWork() });
  const hubContext = createMinigameHubContext({ page, persistence, emitTo, storage, toast, applyConfigPatch, broadcastState, minigameOpen });

  function checkOffWork() {
    if (checkOffWorkNow(page.sm, page.config, new Date(now()), performanceNow())) wake();
  }

  // A real end-of-work start: today fired for the slot, saved (not as a user change).
  function onOffWorkStart(info) {
    if (!info || info.preview || !info.slotTime || !page.config) return;
    Object.assign(page.config, firedPatch(page.config, info.slotTime, new Date(now())));
    persistence.saveConfig(page.config, true, {});
    activity.armRecapPrompt();
  }

  // The star badge, once the renderer exists.
  function createBadge() {
    starBadge = createStarBadge({
      el, timers, makeStar: (canvas, options) => new StarBadge2D(canvas, { ...options, setTimeout: (f, ms) => timers.setTimeout(f, ms), clearTimeout: (id) => timers.clearTimeout(id) }),
      shop: () => persistence.shop, config: () => page.config, plainlyShown, interactive: () => !blocked(),
      suspended: () => page.suspended, pageHidden: () => !!(doc && doc.visibilityState === 'hidden'), windowSize, insets: () => page.insets,
      signedIn: () => cloud.signedIn, onSync: () => cloud.syncStars({ manual: true, source: 'desktop_badge', minIntervalMs: 1500 }),
      onPlacementChanged: () => { if (win && win.requestAnimationFrame) win.requestAnimationFrame(() => hitRects.pushNow()); else hitRects.pushNow(); },
    });
    notesBadge = createNotesBadge({
      el, config: () => page.config, notes: () => (page.notesHub ? page.notesHub.getState() : persistence.notes), hub: () => page.notesHub,
      now, windowSize, insets: () => page.insets, cardFree: notesCardFree, plainlyShown, interactive: () => !blocked(), species,
      isDragging: () => widgetDrag.isDragging(), starPlacement: () => starBadge && starBadge.placement,
      weatherPlacement: () => weatherBadge.layout, invoke, inShell, log,
      onPlacementChanged: () => { if (win && win.requestAnimationFrame) win.requestAnimationFrame(() => hitRects.pushNow()); else hitRects.pushNow(); },
    });
    renderBadge();
  }

  // A due card may show: no minigame, not docked, not locked, no passthrough, no drag, not in the break reminder.
  function notesCardFree() {
    const sm = page.sm || {};
    return !minigameOpen() && !page.dock.docked && !blocked() && !page.nativeDragActive && !widgetDrag.isDragging()
      && !sm.dragging && !sm.edgeDocked && sm.mode !== 'break_reminder';
  }

  // The pet page's notes hub, once it started: the badge reads its notes and sends it the card's actions.
  function attachNotes(hub) {
    page.notesHub = hub;
    renderBadge();
  }

  // A new note, a poked stamp or a saved note: the pet is happy, unless docked or a minigame has it.
  function notesHappy() {
    if (!page.sm || page.dock.docked || minigameOpen() || typeof page.sm.triggerTryOnHappy !== 'function') return false;
    const happy = page.sm.triggerTryOnHappy(performanceNow());
    wake();
    return happy;
  }

  // A sleeping pet wakes gently (a reminder fell due); answers whether it woke.
  function wakeGently() {
    if (!page.sm || page.sm.mode !== 'sleepy') return false;
    page.sm.wake(performanceNow(), { gentle: true });
    wake();
    return true;
  }

  // The pet is shown plainly: no minigame, not docked, not dragged, neither in its break reminder nor asleep.
  function plainlyShown() {
    const sm = page.sm || {};
    return !minigameOpen() && !page.dock.docked && !page.nativeDragActive && !sm.dragging && !sm.edgeDocked
      && sm.mode !== 'break_reminder' && sm.mode !== 'sleepy';
  }

  const flushAll = () => persistence.flushAllPendingSaves({ freezeNotes: true, preservePomodoro: true, sm: page.sm });
  const recovery = createRecoveryCoordinator({
    invoke, inShell, timers, flush: flushAll, setNotesFrozen: (v) => { persistence.notesFrozen = v; },
  });

  const wake = () => { if (page.renderer) page.renderer.wakeRenderLoop(); };
  // What the pet covers changed: its hit rectangles go out at once, and fishing gets its new sprite.
  const afterPetLayoutChanged = () => {
    hitRects.resetLayoutKey();
    pushHitRectsSoon(0);
    if (page.openWindows.fishing) companionSprite.captureSoon(80);
  };
  const pushHitRectsSoon = (ms) => timers.setTimeout(() => hitRects.pushNow(), ms);
  let peripherals = null;
  let weatherSnow = null;
  const widgetDrag = createWidgetDragWiring({
    el, win, invoke, inShell, config: () => page.config, applyConfigPatch: (p) => applyConfigPatch(p),
    insets: () => page.insets, toast: (t) => toast.show(t), blocked, docked: () => page.dock.docked, sm: () => page.sm,
    now: () => performanceNow(), wake: () => wake(),
    hideLockButton: () => gestures.hideLockButton(),
    onNotesClick: (e) => notesBadge && notesBadge.onClick(e),
  });
  const weatherBadge = createWeatherBadge({
    el, config: () => page.config, weather: () => (weatherSnow ? weatherSnow.weather.getWeatherState() : null), shownPlainly: plainlyShown,
    starShown: () => !!(starBadge && starBadge.shown),
    interactive: () => !blocked(), windowSize, insets: () => page.insets, isDragging: () => widgetDrag.isDragging(),
    onLayoutChanged: () => {
      const later = win && win.requestAnimationFrame ? (fn) => win.requestAnimationFrame(fn) : (fn) => timers.setTimeout(fn, 0);
      later(() => hitRects.pushNow());
    },
  });
  const cursorActions = createCursorSkinWiring({ controller: cursorSkin, findLook: skinDef });
  const shownWidgetBoxes = () => [starBadge && starBadge.box(), ...weatherBadge.hitBoxes(), notesBadge && notesBadge.box()]
    .filter((b) => b && b.width > 4 && b.height > 4);
  // The lock button keeps clear of the badges and of the pomodoro clock.
  const lockObstacles = () => {
    const boxes = shownWidgetBoxes();
    const clock = page.renderer && page.renderer.getPomoClockRect ? page.renderer.getPomoClockRect() : null;
    if (clock && clock.width > 4 && clock.height > 4) boxes.push({ left: clock.left, top: clock.top, width: clock.width, height: clock.height });
    return boxes;
  };
  const gestures = createPetPointerGestures({
    doc, win, stage: () => el('desktop-stage-wrap'), lockEls: () => ({ btn: el('desktop-lock-toggle-btn'), label: el('desktop-lock-toggle-label') }),
    invoke, inShell, now: () => performanceNow(), timers, renderer: () => page.renderer, sm: () => page.sm, species, config: () => page.config,
    dockEdge: () => page.dock.edge, hitRects: { captureHeld: () => hitRects.captureHeld(), pressInHeld: (x, y) => hitRects.pressInHeld(x, y), pushNow: () => hitRects.pushNow() },
    memoryTarget: (v) => memoryTarget(v), wake: () => wake(), blocked, docked: () => page.dock.docked, minigameOpen,
    widgetDrag: { cancel: () => widgetDrag.cancel(), isDragging: () => widgetDrag.isDragging() },
    nativeDragActive: () => page.nativeDragActive, setNativeDragActive: (on) => { page.nativeDragActive = !!on; },
    sounds: soundEngine, toast: (text) => toast.show(text), applyConfigPatch: (p) => applyConfigPatch(p),
    menuSnapshot: () => trayMenu.buildPetMenuSnapshot(), startWindowDrag: () => startShellWindowDrag(),
    lockUi: () => page.lockUi, gamePassthrough: () => page.gamePassthrough, windowSize, insets: () => page.insets,
    lockObstacles,
    onDragChanged: () => { renderBadge(); weatherBadge.render(); hitRects.resetLayoutKey(); },
    onDockedDoubleTap: () => swallow(invoke('undock_pet')).then((answer) => { if (answer) applyDock(answer); }),
    log,
  });

  // The weather and snow controller, once the stage and the badges exist.
  function createWeatherSnow() {
    weatherSnow = createWeatherSnowWiring({
      getConfig: () => page.config, broadcastState: () => broadcastState(), getStateMachine: () => page.sm,
      getRenderer: () => page.renderer, isGamePassthroughActive: () => page.gamePassthrough, getActiveSpecies: () => species(),
      syncTrayMenuStateIfNeeded: (force) => trayMenu.syncTrayMenuStateIfNeeded(force), renderDesktopStarBadge: () => { renderBadge(); weatherBadge.render(); },
      desktopRoot: el('desktop-root'), stageWrap: el('desktop-stage-wrap'), starBadgeEl: el('desktop-star-badge'),
      weatherBadgeEl: el('desktop-weather-badge'), notesBadgeEl: el('desktop-notes-badge'), timers, invoke, now: () => performanceNow(),
    });
  }

  // The gamepad and tablet controllers, with the modes of the loaded settings.
  function createPeripherals() {
    peripherals = createPeripheralControllers({
      invoke, inShell, config: () => page.config, sm: () => page.sm, now: () => performanceNow(), timers, wake,
      pageHidden: () => !!doc && doc.visibilityState === 'hidden',
      onActiveChanged: () => { hitRects.resetLayoutKey(); pushHitRectsSoon(0); },
      onStatusChanged: () => { broadcastState(); trayMenu.syncTrayMenuStateIfNeeded(); },
    });
  }

  const dockActions = createDockActions({ invoke, docked: () => page.dock.docked, applyDock: (answer) => applyDock(answer) });
  function applyDock(answer) {
    const docked = !!(answer && answer.docked) && ['left', 'top', 'right'].includes(answer.edge);
    page.dock = { docked, edge: docked ? answer.edge : null };
    const t = now();
    if (page.sm && typeof page.sm.setEdgeDock === 'function') page.sm.setEdgeDock(page.dock.edge, t);
    if (page.renderer) page.renderer.setEdgeDock(page.dock.edge);
    if (fileRecycle) fileRecycle.onDockChanged(docked);
    gestures.onDockChanged();
    gestures.renderLockButton();
    renderBadge();
    hitRects.resetLayoutKey();
    memoryTarget();
    pushHitRectsSoon(80);
  }

  // Settings patches: checked by the normaliser's rules, stored, forwarded, saved and pushed.
  function applyConfigPatch(patch, { push = true, fromCloud = false, save = true } = {}) {
    if (!page.sm || !page.renderer || !patch || typeof patch !== 'object') return null;
    const before = page.config;
    const merged = { ...before, ...patch };
    if (patch.hotkeys) merged.hotkeys = sanitizeHotkeysMap({ ...(before.hotkeys || DEFAULT_HOTKEYS), ...patch.hotkeys });
    if (typeof patch.soundVolume === 'number') {
      const v = Math.round(Math.min(1, Math.max(0, patch.soundVolume)) * 100) / 100;
      merged.keySoundVolume = v;
      merged.mouseSoundVolume = v;
    }
    Object.assign(merged, expandThemePresets(patch));
    const deactivate = !!patch._deactivatePeripherals;
    delete merged._deactivatePeripherals;
    const skinRevision = merged._skinRevision;
    delete merged._skinRevision;
    const next = normalizePetPageConfig({ ...merged, shelfTopEdgeRevealV2Migrated: true });
    const seeded = seedScheduleChange(before, next, { fromCloudOrBackup: fromCloud, patch, nowDate: new Date(now()) });
    if (seeded) Object.assign(next, seeded);
    next.showcaseMode = patch.showcaseMode === true ? true : (patch.showcaseMode === false ? false : !!before.showcaseMode);
    next.updatedAt = before.updatedAt;
    page.config = next;
    // A skin is applied when it changed (an unknown one falls back to the default), when its package was
    // replaced, or while the shop shows another species: every shop preview ends and the species' own
    // outfit goes on with it.
    const skinApplied = next.skin !== before.skin
      || (patch.skin === next.skin && (skinRevision !== undefined || !!shopOutfit.preview.species));
    let showedOther = false;
    let outfit = null;
    if (skinApplied) {
      page.sm = ensureStateMachineForSkin(page.sm, {
        skin: next.skin, species: species(), config: next, callbacks: page.smCallbacks, now: performanceNow(), renderer: page.renderer,
      });
      showedOther = shopRequests.dropPreviews();
      outfit = shopOutfit.syncConfigAccessoriesFromShop();
    }
    const changed = Object.keys(next).filter((k) => JSON.stringify(next[k]) !== JSON.stringify(before[k]));
    if (changed.includes('fileShelfAutoClear')) shelf.syncAutoClearFromConfig(next.fileShelfAutoClear);
    // The shelf switched off closes its window.
    if (changed.includes('fileShelfEnabled') && next.fileShelfEnabled === false && inShell()) swallow(invoke('close_file_shelf_window', { destroy: true }));
    if (changed.includes('offWorkRecapPrompt')) activity.onPromptSettingChanged(next.offWorkRecapPrompt);
    if (page.booted) cursorActions.applyConfig(changed, before, next, skinRevision !== undefined);
    if (fileRecycle && changed.length) fileRecycle.onSettingsChanged(changed, next);
    const rendererPatch = Object.fromEntries(changed.map((k) => [k, next[k]]));
    if (skinRevision !== undefined) rendererPatch._skinRevision = skinRevision;
    // The whole outfit, whatever a preview left on the renderer.
    if (outfit) Object.assign(rendererPatch, outfit);
    // Back from another species' preview: straight to the pet's own skin.
    if (showedOther && !changed.includes('skin')) Object.assign(rendererPatch, { skin: next.skin, _skipSwitchAnim: true });
    if (changed.length || skinApplied || skinRevision !== undefined) page.renderer.applyConfig(rendererPatch);
    const { _skipSwitchAnim, ...smPatch } = rendererPatch;
    if (typeof page.sm.applyConfig === 'function' && changed.length) page.sm.applyConfig(smPatch);
    else if (changed.length) Object.assign(page.sm.config, smPatch);
    if ((changed.includes('privacyMode') && next.privacyMode) || (changed.includes('showcaseMode') && next.showcaseMode)) {
      if (typeof page.sm.clearInputs === 'function') page.sm.clearInputs(now());
    }
    if (peripherals) peripherals.applyConfig(changed, next, { deactivate, push });
    const onlyShowcase = Object.keys(patch).every((k) => k === 'showcaseMode');
    // `save` false: a change for this run only.
    if (save && fromCloud) persistence.saveConfig(next, false, { fromCloudSync: true, preservedUpdatedAt: patch.updatedAt ?? before.updatedAt });
    else if (save && !onlyShowcase && changed.length) persistence.saveConfig(next, changed.some((k) => k.startsWith('offWork')), { fromUser: true });
    if (push && inShell()) {
      if (changed.includes('petScale')) pushPetScale(next.petScale);
      for (const k of changed) {
        if (PATCH_CALLS[k] && k !== 'alwaysOnTop' && k !== 'streamCaptureMode') swallow(invoke(PATCH_CALLS[k], WIRING_ARGS[PATCH_CALLS[k]](next)));
      }
      if (changed.includes('streamCaptureMode')) swallow(invoke('set_stream_capture_mode', { enabled: next.streamCaptureMode }));
      if (changed.includes('alwaysOnTop') || (patch.alwaysOnTop === true && !fromCloud)) swallow(invoke('set_always_on_top', { enabled: next.alwaysOnTop !== false }));
      if (changed.includes('hotkeys') || changed.includes('hotkeysEnabled')) swallow(invoke('set_global_hotkeys', WIRING_ARGS.set_global_hotkeys(next)));
    }
    if (!fromCloud && ('headphoneStyle' in patch || 'headphoneColor' in patch)) shopRequests.applyHeadphoneSettings(patch);
    weatherSnow.applyConfig(changed, before, next);
    for (const [label, payload] of minigameConfigUpdates(changed, next, species(), skinFur(), page.openWindows)) swallow(emitTo(label, 'config-updated', payload));
    if (changed.includes('rhythmScale') && page.openWindows.rhythm && push) swallow(emitTo('rhythm', 'rhythm-scale-changed', { rhythmScale: next.rhythmScale, source: 'pet' }));
    renderBadge();
    weatherBadge.render();
    if (next.offWorkEnabled) checkOffWork();
    // An open shelf follows the species and, while it is on, the settings.
    if (skinApplied || (changed.length && next.fileShelfEnabled !== false)) shelf.broadcastFileShelfState();
    broadcastState();
    hitRects.resetLayoutKey();
    wake();
    pushHitRectsSoon(80);
    return changed;
  }

  const globalInput = createGlobalInput({
    sm: () => page.sm, config: () => page.config, applyConfigPatch: (p) => applyConfigPatch(p), invoke, now: () => performanceNow(),
    toast: (t) => toast.show(t), windowSize, applyDock, onActivity: (kind, e) => peripherals && peripherals.onGlobalInput(kind, e), wake,
    onPointer: (x, y) => gestures.onGlobalPointer(x, y),
  });

  // State machine hooks: keys, clicks, daydreams and focus runs reach the star economy and the day's activity.
  function smCallbacks() {
    return {
      onKeyActivity: () => stars.onKeyActivity(),
      onMouseClickActivity: () => stars.onClickActivity(),
      onDaydreamPop: () => {
        if (minigameOpen()) return;
        stars.onDaydreamPop();
        hitRects.resetLayoutKey();
        hitRects.pushNow();
        renderBadge();
      },
      onPhaseComplete: (phase, todayPomodoros, info) => {
        stars.onPhaseComplete(phase, todayPomodoros, info);
        const c = page.config || {};
        const volume = Number(c.pomoSoundVolume);
        if (!page.dock.docked && !(info && info.silentDnd) && c.pomoSoundEnabled !== false && volume > 0) {
          soundEngine.playPomodoroChime(true, phase, volume, c.pomoSoundProfile);
        }
        updateTrayTitle();
        broadcastState();
        syncTray();
      },
      onOffWorkStart: (info) => onOffWorkStart(info),
      onAngerChange: () => broadcastState(),
      onTimerTick: () => { updateTrayTitle(); renderBadge(); broadcastState(); },
      onStateChange: () => {
        shopOutfit.syncRuntimeSceneOutfit({ broadcast: false });
        updateTrayTitle();
        hitRects.resetLayoutKey();
        renderBadge();
        broadcastState();
        syncTray();
        hitRects.pushNow();
        wake();
        memoryTarget();
      },
    };
  }

  // The tray's title: the time left while a pomodoro phase runs, else empty; sent when it changes.
  let trayTitle = null;
  function updateTrayTitle() {
    const sm = page.sm;
    const title = sm && (sm.pomoPhase === 'focus' || sm.pomoPhase === 'break') ? formatClock(sm.focusRemainingSec) : '';
    if (title === trayTitle || !inShell()) return;
    trayTitle = title;
    swallow(invoke('update_tray_title', { title }));
  }

  function resumePomodoro(sm) {
    const rec = persistence.takePomodoroResume();
    if (!rec) return;
    Object.assign(sm, {
      pomoPhase: rec.pomoPhase, pomoPaused: rec.pomoPaused, pomoFocusSec: rec.pomoFocusSec, pomoBreakSec: rec.pomoBreakSec,
      focusTotalSec: rec.focusTotalSec, focusRemainingSec: rec.focusRemainingSec, focusElapsedSec: rec.focusElapsedSec,
      waterElapsedSec: rec.waterElapsedSec, mode: rec.mode,
    });
  }

  function setSuspendedForMinigame(on) {
    if (page.suspended === on) return;
    page.suspended = on;
    const t = performanceNow();
    if (page.sm && typeof page.sm.setFishingSuspended === 'function') page.sm.setFishingSuspended(on, t);
    if (page.renderer) page.renderer.setSuspended(on);
    memoryTarget(on);
    renderBadge();
    if (on) gestures.hideLockButton();
    if (!on) {
      pushHitRectsSoon(60);
      timers.setTimeout(() => checkOffWork(), SUSPEND_END_OFF_WORK_MS);
    }
  }

  function onSecondaryWindows(map) {
    if (!map || typeof map !== 'object') return;
    const wasOpen = { ...page.openWindows };
    for (const k of OPEN_WINDOW_KEYS) page.openWindows[k] = !!map[k];
    if (page.openWindows.fileShelf && !wasOpen.fileShelf) shelf.onShelfShown();
    if (page.openWindows.fishing && !wasOpen.fishing) companionSprite.captureSoon(0);
    if (MINIGAMES.some((k) => page.openWindows[k] && !wasOpen[k])) hubContext.broadcastShopToFishingWindows();
    if (wasOpen.shop && !page.openWindows.shop) shopRequests.endAllPreviews();
    if (wasOpen.settings && !page.openWindows.settings && peripherals) peripherals.previewGear(null);
    setSuspendedForMinigame(minigameOpen());
    if (page.minigameHub && wasOpen.fishing !== page.openWindows.fishing) page.minigameHub.reconcileBackgroundIdleFishing();
    if (page.openWindows.recap && !wasOpen.recap) activity.onRecapOpened();
    activity.setRecapVisible(page.openWindows.recap);
    for (const [k, source] of Object.entries(SYNC_ON_CLOSE)) {
      if (wasOpen[k] && !page.openWindows[k] && cloud.needed && cloud.signedIn) cloud.syncStars({ source, minIntervalMs: WINDOW_SYNC_MIN_MS });
    }
    for (const [k, source] of Object.entries(SYNC_ON_OPEN)) {
      if (!wasOpen[k] && page.openWindows[k]) cloud.syncStars({ source, minIntervalMs: WINDOW_SYNC_MIN_MS });
    }
    if (OPEN_WINDOW_KEYS.some((k) => page.openWindows[k] && !wasOpen[k])) broadcastState();
  }

  function petActions() {
    const flip = (key, on, off) => () => {
      const next = !page.config[key];
      applyConfigPatch({ [key]: next });
      if (on) toast.show(next ? on : off);
    };
    const t = () => performanceNow();
    return {
      pomo_toggle: () => page.sm.togglePausePomodoro(t()),
      pomo_skip: () => page.sm.skipPomodoroPhase(t()),
      pomo_reset: () => page.sm.resetPomodoro(t()),
      sleep_pet: () => page.sm.enterSleep(t(), { manual: true }),
      wake_pet: () => page.sm.wake(t(), { gentle: true }),
      toggle_privacy: flip('privacyMode'),
      toggle_lefthand: flip('leftHandedMouse'),
      toggle_key_sound: flip('keySoundEnabled'),
      toggle_mouse_sound: flip('mouseSoundEnabled'),
      toggle_pomo_sound: flip('pomoSoundEnabled'),
      toggle_lock: flip('lockClickThrough'),
      toggle_game_safe: flip('gameSafeMode'),
      toggle_stream_capture: flip('streamCaptureMode'),
      toggle_always_on_top: flip('alwaysOnTop', '窗口置顶：已开启', '窗口置顶：已关闭'),
      toggle_showcase: flip('showcaseMode', '展示搭配已开启（键鼠已静默，重启自动关闭）', '展示搭配：已关闭'),
      toggle_sound: () => {
        const c = page.config;
        const allOff = !c.keySoundEnabled && !c.mouseSoundEnabled && !c.pomoSoundEnabled;
        applyConfigPatch({ keySoundEnabled: allOff, mouseSoundEnabled: allOff, pomoSoundEnabled: allOff });
      },
      toggle_edge_dock: (p) => dockActions.toggleEdgeDock(p.edge ?? null),
      flush_shop_state: () => {
        persistence.saveShopStateNow(false, { skipCloudSync: true });
        if (persistence.fishingDirty) persistence.saveFishingStateNow(false, { skipCloudSync: true });
        persistence.saveConfig(page.config, true, { fromCloudSync: true, preservedUpdatedAt: page.config.updatedAt });
      },
      ...moreActions,
      request_state: () => broadcastState({ force: true }),
      sync_stars: (p) => cloud.syncStars({ manual: !!p.manual, source: p.source || 'external', minIntervalMs: p.manual ? 1500 : 3000 }),
      // A docked pet cannot celebrate: it comes out first.
      preview_off_work: () => {
        dockActions.undockFirst();
        page.sm.triggerOffWorkCelebration(t(), { preview: true });
      },
      ...Object.fromEntries(['refresh_weather', 'toggle_snow', 'clear_snow'].map((action) => [action, () => {
        const text = weatherSnow && weatherSnow.runAction(action, (patch) => applyConfigPatch(patch));
        if (text) toast.show(text);
      }])),
      ...Object.fromEntries(['toggle_cursor_skin', 'restore_system_cursors'].map((action) => [action, () => {
        toast.show(cursorActions.runAction(action, page.config, (patch) => applyConfigPatch(patch)));
      }])),
    };
  }

  const moreActions = createMorePetActions({
    sm: () => page.sm, config: () => page.config, t: () => performanceNow(), docked: () => page.dock.docked,
    undock: () => dockActions.undockFirst(), fishing: () => persistence.fishing,
    setFishing: (v) => { persistence.fishing = v; persistence.markFishingDirty(); }, saveFishing: () => persistence.saveFishingStateNow(),
    reconcileIdleFishing: () => page.minigameHub && page.minigameHub.reconcileBackgroundIdleFishing(),
    broadcastFishing: () => FISHING_WINDOWS.forEach((label) => swallow(emitTo(label, 'fishing-state-updated', persistence.fishing))),
    toast: (text) => toast.show(text),
  });

  // Custom keyboards changed: an equipped one that vanished or is locked gives way to the default theme; the
  // custom keyboard on the desk whose package was replaced (a new revision under its id) is drawn again.
  function onCustomKeyboards(list) {
    const shown = page.renderer && page.renderer.config ? page.renderer.config.deskKeyboardTheme : null;
    const look = () => (isCustomKeyboardId(shown) ? computeCustomKeyboardSignature(getCustomKeyboardById(shown)) : '');
    const before = look();
    setCustomKeyboards(list);
    const shop = persistence.shop || {};
    const id = shop.equippedKeyboardId;
    const kb = getCustomKeyboardById(id);
    if (isCustomKeyboardId(id) && (!kb || kb.locked === true)) {
      shopRequests.bumpKeyboardSeqs();
      persistence.shop = { ...shop, equippedKeyboardId: 'kb_default' };
      persistence.saveShopStateNow(false, { skipCloudSync: true });
      applyConfigPatch({ deskKeyboardTheme: 'kb_default' });
      return;
    }
    const after = look();
    if (before && after && after !== before) page.renderer.applyConfig({ deskKeyboardTheme: shown });
  }

  // Custom skins changed: a skin that went away falls back to the default (saved unless only hidden); an active
  // custom skin is drawn again from its new package.
  function onCustomSkins(list) {
    setCustomSkins(list);
    const skin = page.config.skin;
    if (!isValidSkinId(skin)) {
      const hidden = Array.isArray(list) && list.some((k) => k && k.id === skin);
      applyConfigPatch({ skin: DEFAULT_CONFIG.skin }, { save: !hidden });
    } else if (isCustomSkinId(skin)) {
      applyConfigPatch({ _skinRevision: now() });
    }
    cursorSkin.sync();
    hitRects.pushNow();
    broadcastState();
    syncTray();
  }

  // Once per page life: an elevated game window the pet cannot reach.
  let privilegeToastShown = false;
  function onInputPrivilege(p) {
    if (!p || typeof p !== 'object') return;
    if (typeof p.preferAdminLaunch === 'boolean') page.config.preferAdminLaunch = p.preferAdminLaunch;
    if (privilegeToastShown || !p.detectedElevatedWindow || p.isElevated) return;
    privilegeToastShown = true;
    toast.show(p.canRelaunchAsAdmin ? '游戏窗口权限较高：请选「无边框窗口化」并在设置点「以管理员重启」' : '检测到管理员游戏窗口：请在游戏内开启「无边框窗口化」', 5500);
  }

  function onPetAction(payload) {
    const p = payload && typeof payload === 'object' ? payload : {};
    const run = petActions()[p.action];
    if (!run || !page.sm) return false;
    run(p);
    wake();
    return true;
  }

  async function onRescue(payload) {
    const reason = (payload && payload.reason) || 'rescue_pet_window';
    gestures.cancel();
    page.nativeDragActive = false;
    if (page.dock.docked) page.dock = { docked: false, edge: null };
    if (fileRecycle) fileRecycle.flow.resetSession();
    if (page.suspended && !minigameOpen()) setSuspendedForMinigame(false);
    redrawAfterRescue(reason);
    weatherBadge.render();
    renderBadge();
  }

  function redrawAfterRescue(reason) {
    const r = page.renderer;
    if (!r || r.isSuspended()) return;
    if (reason === 'activate_pet_window') {
      if (!r.checkContextHealth('activate_pet_window', { checkBlankCanvas: true, immediateBlankRebuild: true })) wake();
      return;
    }
    r.forceRebuild(`user_${reason}`, {
      verifyBlankAfterMs: 900,
      onPostRebuildBlank: (why) => recovery.requestPetWebviewRecovery(why || 'user_rescue_blank', { force: true }),
    });
  }

  function onSurfaceRecover(payload) {
    const check = surfaceRecoverCheck(payload);
    if (!check || !page.renderer) return;
    if (!page.renderer.checkContextHealth(check.reason, { checkBlankCanvas: check.checkBlankCanvas })) {
      wake();
      const stage = el('desktop-stage-wrap');
      if (stage && win && win.requestAnimationFrame) {
        stage.style.transform = 'translateZ(0)';
        win.requestAnimationFrame(() => { stage.style.transform = ''; wake(); });
      }
    }
  }

  function onGpuExited() {
    const r = page.renderer;
    if (!r || r.checkContextHealth('webview2_gpu_exited')) return;
    timers.setTimeout(() => r.checkContextHealth('webview2_gpu_exited_delayed_400', { checkBlankCanvas: true }), 400);
    timers.setTimeout(() => r.checkContextHealth('webview2_gpu_exited_delayed_1500', { checkBlankCanvas: true }), 1500);
  }

  const updateSaver = createUpdateProgressSaver({
    save: () => persistence.updateFlush(),
  });

  function backupDeps() {
    return {
      invoke, storage, emit, log,
      shop: () => persistence.shop, setShop: (v) => { persistence.shop = v; }, saveShop: (force) => persistence.saveShopStateNow(force),
      fishing: () => persistence.fishing, setFishing: (v) => { persistence.fishing = v; },
      saveFishing: (force, options) => persistence.saveFishingStateNow(force, options),
      scheduleCloudSync: () => cloud.scheduleCloudSync(),
      applySettings: (patch, { fromCloud }) => applyConfigPatch(patch, { fromCloud }),
      saveSettingsAsUser: () => persistence.saveConfig(page.config, false, { fromUser: true }),
    };
  }

  async function takeInStoredShop(options) {
    if (await cloud.takeInStoredShop(options)) page.synced.shop = true;
  }

  // Signed in, and a sync already ran since this page started: the stored states are newer than what was loaded,
  // except those a sync event brought meanwhile.
  async function adoptAccountStatus() {
    const status = await swallow(invoke('account_get_status'));
    cloud.setSignedIn(!!(status && status.authenticated));
    if (!cloud.signedIn || !(Number(status.lastSyncAt) >= Math.floor(page.startedAt / 1000) - 1)) return;
    const load = async (command) => parseJson(await swallow(invoke(command)));
    if (!page.synced.shop) await takeInStoredShop();
    if (!page.synced.fishing) {
      const fishing = await load('load_fishing_state');
      if (fishing) persistence.fishing = reconcileFishingStates(persistence.fishing, fishing);
    }
    const restaurant = await load('load_restaurant_state');
    if (restaurant) hubContext.mirrorRestaurantStateLocal(restaurant);
    const rhythm = await load('load_rhythm_state');
    if (rhythm) hubContext.mirrorRhythmStateLocal(rhythm);
    broadcastState();
  }

  // Settings patches heard before the pet is up wait here, and are applied in order once it is.
  const earlyPatches = { queue: [], open: false };
  function onApplyConfig(patch) {
    if (earlyPatches.open) applyConfigPatch(patch);
    else earlyPatches.queue.push(patch);
  }
  function applyEarlyPatches() {
    earlyPatches.open = true;
    for (const patch of earlyPatches.queue.splice(0)) applyConfigPatch(patch);
  }

  function listeners() {
    return [
      ['music-rhythm', (p) => {
        if (!page.sm || !p || typeof p !== 'object' || typeof page.sm.updateMusicRhythm !== 'function') return;
        page.sm.updateMusicRhythm(p, performanceNow());
        wake();
      }],
      ['music-rhythm-status', (p) => {
        if (!p || typeof p !== 'object') return;
        page.musicRhythm = { ...page.musicRhythm, ...p };
        broadcastState();
      }],
      ['hotkey-recording', (p) => globalInput.setRecording(!!(p && p.active))],
      ['global-input', (p) => globalInput.handle(p)],
      ['password-field-changed', (p) => page.sm && typeof page.sm.setPasswordShield === 'function' && page.sm.setPasswordShield(!!(p && p.active), performanceNow())],
      ['input-privilege-changed', onInputPrivilege],
      ['pet-drag-motion', (p) => gestures.onDragMotion(p)],
      ['pet-dock-changed', applyDock],
      ['pet-viewport-insets', (p) => { page.insets = p; }],
      ['cloud-config-synced', (p) => applyConfigPatch(p, { fromCloud: true })],
      ['pet-action', onPetAction],
      ['app-update-progress', (p) => updateSaver.onUpdateProgress(p)],
      ['import-user-backup', async (p) => {
        const answer = await importUserBackup(p, backupDeps());
        if (answer.ok) {
          renderBadge(true);
          hubContext.broadcastShopToFishingWindows();
          broadcastState({ force: true });
        }
        swallow(emitTo('settings', 'import-user-backup-result', answer));
        return answer;
      }],
      ['account-updated', (p) => cloud.setSignedIn(!!(p && p.authenticated))],
      ['shop-state-synced', (p) => isObj(p) && takeInStoredShop()],
      ['shop-cosmetics-pulled', (p) => isObj(p) && takeInStoredShop({ pulled: true })],
      ['fishing-state-synced', (p) => {
        if (!isObj(p)) return;
        page.synced.fishing = true;
        persistence.fishing = reconcileFishingStates(persistence.fishing, p);
        broadcastState();
      }],
      ['restaurant-state-synced', (p) => { if (isObj(p)) hubContext.mirrorRestaurantStateLocal(p); }],
      ['rhythm-state-synced', (p) => { if (isObj(p)) hubContext.mirrorRhythmStateLocal(p); }],
      ['secondary-windows-changed', onSecondaryWindows],
      ...activity.listeners,
      ['app-will-quit', () => persistence.flushAllPendingSaves({ freezeNotes: true, preservePomodoro: false, sm: page.sm })],
      ['pet-flush-state', (p) => recovery.onFlushState(p)],
      ['pet-rescue', onRescue],
      ['pet-gpu-process-exited', onGpuExited],
      ['pet-surface-recover', onSurfaceRecover],
      ['game-passthrough-changed', (p) => {
        const was = page.gamePassthrough;
        page.gamePassthrough = p === true;
        if (!was && page.gamePassthrough) {
          widgetDrag.cancel();
          gestures.hideLockButton();
        }
        if (fileRecycle && !was && page.gamePassthrough) fileRecycle.onPassthroughChanged(true);
        if (was && !page.gamePassthrough) hitRects.pushNow();
        if (weatherSnow && was !== page.gamePassthrough) weatherSnow.onPassthroughChanged();
      }],
      ['passthrough-lock-ui', (p) => { page.lockUi = { visible: !!(p && p.visible), btnHovered: !!(p && p.btnHovered), locked: !!(p && p.locked) }; gestures.renderLockButton(); }],
      ['custom-skins-updated', onCustomSkins],
      ['custom-keyboards-changed', onCustomKeyboards],
      ['desk-gear-preview', (p) => peripherals && peripherals.previewGear(p)],
      ...(fileRecycle ? fileRecycle.listeners : []),
    ];
  }

  // Handlers get the payload and the sender's window label (null for the back end's own events).
  const on = (event, handler) => listen(event, (e) => {
    const delivered = !!e && Object.prototype.hasOwnProperty.call(e, 'payload');
    return handler(delivered ? e.payload : e, delivered ? e.source ?? null : null);
  });

  async function wireNativeBridge() {
    if (!inShell()) return;
    await swallow(invoke('reset_pet_drag_sessions'));
    for (const [command, args] of WIRING_CALLS) {
      const answer = await swallow(invoke(command, args(page.config)));
      if (command === 'set_music_rhythm_enabled' && answer && typeof answer === 'object') page.musicRhythm = { ...page.musicRhythm, ...answer };
    }
    await peripherals.wire(on);
    weatherSnow.start();
    page.insets = await swallow(invoke('get_pet_viewport_insets'));
    if (fileRecycle) fileRecycle.flow.syncFlagsToBackend();
    pushHitRectsSoon(250);
    const table = listeners();
    for (const [event, handler] of table) {
      await on(event, handler);
      if (event === 'account-updated') await adoptAccountStatus();
      if (event === 'secondary-windows-changed') onSecondaryWindows(await swallow(invoke('get_secondary_windows_state')));
      if (event === 'game-passthrough-changed') {
        const state = await swallow(invoke('get_game_passthrough_state'));
        page.gamePassthrough = state === true;
      }
    }
    await shelf.wire();
    await shopRequests.register(listen);
    for (const event of ['music-rhythm', 'music-rhythm-status']) await listen(event, (e) => shopOutfit.onMusicRhythm(e && e.payload));
    broadcastState();
    trayMenu.syncTrayMenuStateIfNeeded(true);
  }

  function startTimers() {
    startHostTimers({
      timers,
      now: performanceNow,
      visible: () => !doc || doc.visibilityState !== 'hidden',
      suspended: () => page.suspended,
      drawBadges: () => { weatherBadge.render(); renderBadge(); },
      hitRects,
      tickPomodoro: (secs) => { if (page.sm && typeof page.sm.tickPomodoroOnly === 'function') page.sm.tickPomodoroOnly(secs, performanceNow()); },
      syncTray: () => trayMenu.syncTrayMenuStateIfNeeded(),
      memoryTarget: () => memoryTarget(),
      watchdog: (blankCheck) => {
        if (!page.renderer) return;
        page.renderer.checkContextHealth('periodic_watchdog', { checkBlankCanvas: blankCheck && !page.dock.docked && !page.nativeDragActive });
      },
    });
    offWork.start();
    activity.startMinuteTimer();
  }

  function installWindowListeners() {
    if (!win) return;
    const hideFlush = () => {
      persistence.hideFlush();
      cloud.syncNowIfWaiting();
    };
    win.addEventListener('beforeunload', hideFlush);
    win.addEventListener('pagehide', hideFlush);
    win.addEventListener('online', () => cloud.onOnline());
    win.addEventListener('wheel', (e) => e.preventDefault(), { passive: false });
    gestures.install();
    const stage = el('desktop-stage-wrap');
    if (stage) stage.addEventListener('pointermove', (e) => globalInput.onLocalPointer(e.clientX, e.clientY));
    if (doc) {
      doc.addEventListener('visibilitychange', () => {
        renderBadge();
        weatherBadge.render();
        if (doc.visibilityState === 'hidden') hideFlush();
        else {
          if (page.renderer) page.renderer.checkContextHealth('visibility_visible');
          checkOffWork();
        }
      });
    }
    win.addEventListener('focus', () => page.renderer && page.renderer.checkContextHealth('window_focus'));
    win.addEventListener('resize', () => {
      widgetDrag.cancel();
      hitRects.resetLayoutKey();
      swallow(invoke('get_pet_viewport_insets')).then((v) => { if (v) page.insets = v; });
      if (page.renderer) page.renderer.checkContextHealth('window_resize');
      pushHitRectsSoon(60);
    });
  }

  async function boot() {
    // First of all, so that a change made in the console while the pet starts is not lost.
    if (inShell()) swallow(on('apply-config', onApplyConfig));
    const [skins, keyboards] = await Promise.all([swallow(invoke('list_custom_skins')), swallow(invoke('list_custom_keyboards'))]);
    setCustomSkins(Array.isArray(skins) ? skins : []);
    setCustomKeyboards(Array.isArray(keyboards) ? keyboards : []);
    await persistence.loadShop();
    await persistence.loadFishing();
    await hubContext.loadStoredMirrors(invoke);
    await persistence.loadNotes();
    await activity.load();
    await shelf.bootstrap();
    const settings = await persistence.loadSettings();
    settings.showcaseMode = false;
    if (!isValidSkinId(settings.skin)) settings.skin = DEFAULT_CONFIG.skin;
    page.config = settings;
    if (!persistence.shopExisted && !persistence.loadFailed.shop) shopRequests.equipStoredHeadphoneStyle();
    installWindowListeners();
    const t = performanceNow();
    const beforeKeySound = createLocalSfxNotifier({ rhythm: () => page.musicRhythm, now, notify: () => { Promise.resolve().then(() => invoke('notify_local_sfx')).catch(() => {}); } });
    notifyLocalSound = beforeKeySound;
    const soundDeps = {
      config: () => page.config, muted: () => minigameOpen(), docked: () => page.dock.docked, species, sounds: soundEngine, beforeKeySound,
      renderer: () => page.renderer,
    };
    const callbacks = createSmCallbacks(smCallbacks(), soundDeps);
    page.smCallbacks = callbacks;
    await loadStateMachineKinds();
    page.sm = createStateMachineForSkin({ skin: settings.skin, species: species(), config: settings, callbacks, now: t });
    const today = activity.todayCounts();
    Object.assign(page.sm, { todayKeystrokes: today.keys, todayClicks: today.clicks });
    resumePomodoro(page.sm);
    cloud.setBaseline(persistence.shop);
    const stage = el('desktop-stage-wrap');
    page.renderer = new Renderer(stage, page.sm, { ...settings }, {
      ...createPetRendererSoundCallbacks({ ...soundDeps, notify: beforeKeySound }),
      ...widgetDrag.rendererHandlers,
      // The pointer gestures press desk keys themselves (taps and holds).
      externalKeyPointer: true,
      onRendererReady: (instance) => {
        widgetDrag.bindPomoClock(instance);
        afterPetLayoutChanged();
      },
      onSwitchComplete: () => afterPetLayoutChanged(),
      // A daydream bubble that shows is clickable at once, not at the next 500 ms round.
      onDaydreamVisibilityChange: () => {
        afterPetLayoutChanged();
        renderBadge();
        weatherBadge.render();
      },
      onWebGLRecoveryExhausted: (reason) => recovery.requestPetWebviewRecovery(reason || 'webgl_recovery_exhausted'),
    });
    await page.renderer.ready;
    shopOutfit.syncRuntimeSceneOutfit({ force: true, broadcast: false });
    widgetDrag.bindBadges();
    fileRecycle = createFileRecycleWiring({
      doc, host: el('desktop-root'), invoke, inShell, getConfig: () => page.config, getStateMachine: () => page.sm,
      getPetNormBounds: () => hitRects.petBounds, isGamePassthrough: () => page.gamePassthrough,
      isEdgeDocked: () => page.dock.docked, isMinigameMuted: () => page.suspended, wake, getSpecies: species, log,
      onHitLayout: () => { hitRects.resetLayoutKey(); hitRects.pushNow(); }, shelf: shelf.recycleSide, onLocalSound: () => notifyLocalSound(),
      recordActivity: (kind, count) => activity.runtime.recordActivityEcosystem(kind, count),
    });
    createWeatherSnow();
    weatherSnow.weather.applyStreamBackground();
    weatherSnow.weather.applyPetOpacity();
    createBadge();
    if (win) {
      win.__zorvDesktop = {
        get sm() { return page.sm; }, get renderer() { return page.renderer; }, get settings() { return page.config; }, get booted() { return page.booted; },
        applyConfig: (p) => applyConfigPatch(p), get shop() { return persistence.shop; }, snapshot, get minigameHubReady() { return !!page.minigameHub; },
        get gamePassthrough() { return page.gamePassthrough; }, get lastHitRects() { return hitRects.lastRects; }, get hitRectUnchangedRounds() { return hitRects.unchangedRounds; },
        triggerDizzy: () => page.sm.triggerDizzy(1, performanceNow()),
        triggerStretch: () => page.sm.triggerIdleAct('stretch', performanceNow(), 'user'),
        triggerYawn: () => page.sm.triggerIdleAct('yawn', performanceNow(), 'user'),
        setPasswordShield: (on) => page.sm.setPasswordShield(!!on, performanceNow()),
        edgeDock: (edge) => applyDock({ docked: !!edge, edge }),
        get fileRecycle() { return fileRecycle; },
        cursorSkin,
        get gamepad() { return peripherals && peripherals.gamepad; },
        get tablet() { return peripherals && peripherals.tablet; },
        get weather() { return weatherSnow && weatherSnow.weather; },
        get activity() { return activity.runtime.getState(); },
        get recapPrompt() { return { shown: activity.promptShown, pending: activity.promptPending }; },
        get starBadgeShown() { return !!(starBadge && starBadge.shown); },
        get notesBadge() { return notesBadge && notesBadge.view; },
        syncStars: (o) => cloud.syncStars(o),
        previewOffWork: () => page.sm.triggerOffWorkCelebration(performanceNow(), { preview: true }),
        triggerStarCelebration: () => page.renderer.triggerShopCelebrate(),
        get shopPreview() { return { ...shopOutfit.preview }; },
        ...createDebugTriggers({ sm: () => page.sm, now: performanceNow, timers, wake }),
      };
    }
    createPeripherals();
    applyEarlyPatches();
    startTimers();
    await wireNativeBridge();
    page.booted = true;
    cursorSkin.sync({ immediate: true });
    hitRects.pushNow();
    if (inShell()) {
      // Once the pet is back, not awaited: its subscriptions do not hold up the pet's return after a crash,
      // and no minigame commit waits longer than they take.
      registerMinigameIpcHandlers({
        ...hubContext, listen, emitTo,
        renderDesktopStarBadge: (celebrate) => renderBadge(celebrate),
        recordActivityEcosystem: (kind, delta, time) => activity.runtime.recordActivityEcosystem(kind, delta, time),
        scheduleMinigameCloudSync: () => cloud.scheduleCloudSync(),
        syncTrayMenuStateIfNeeded: (force) => trayMenu.syncTrayMenuStateIfNeeded(force),
      }).then((hub) => {
        page.minigameHub = hub;
        // Achievements and milestones the stored catches already earn, booked once per start.
        hub.applyFishingAchievementEvaluation(now(), { silent: true });
      }, (error) => log(`minigame hub not registered: ${error && error.message ? error.message : error}`));
    }
    return page;
  }

  return {
    boot, page, persistence, applyConfigPatch, attachNotes, renderBadge, notesHappy, wakeGently,
    // The notes or their due set changed: the notes badge reads them again at once.
    refreshNotesBadge: () => (notesBadge ? notesBadge.render({ force: true }) : null), broadcastState, hitRects, onPetAction, onSecondaryWindows, globalInput, recovery, shelf,
    stars, cloud, activity, offWork, shopRequests, shopOutfit,
    pushPetScale: (scale) => pushPetScale(quantizeScale1Pct(scale)), quantizeScale5Pct,
  };
}

export { createPetPage, WIRING_CALLS };
