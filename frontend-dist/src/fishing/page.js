// The fishing card: the engine session driven by the frame loop and input, catch and escape commits on
// the page's copy of the record, and the events that tell the pet window what happened.
import * as Bridge from '../ui/shellBridge.js?v=16';
import { FISHING_STORAGE_KEY, sanitizeFishingState, recordCatch, recordEscape, setEquippedBait, setEquippedRodPreference, setFishingTimeMode,
  setIdleModePreference, getDailyStarProgress, getDiscoveredSpeciesCount } from '../engine/fishingStore.js?v=1';
import { getFishById, getFishingRodById, getRarityMeta, isValidFishId } from '../engine/fishingCatalog.js?v=1';
import { getFishingBaitById } from '../engine/fishingWorkshop.js?v=1';
import { evaluateFishingAchievementsAndMilestones, getEquippedTitleMeta } from '../engine/fishingAchievements.js?v=1';
import * as Engine from '../engine/fishingPhysics.js?v=1';
import { drawArtLakeside, drawArtFish, preloadFishingArtPack, setLiveCompanionSprite, resolveLakesideTimeOfDay } from '../engine/fishingArtPack.js?v=5';
import { SHOP_STORAGE_KEY, readShopRecord, getOwnedRodIds, isRodOwned, addShownStars, addShownUnlocks } from '../engine/fishingShopView.js?v=1';
import * as Sfx from '../engine/sound/minigameAndRecycleSfx.js?v=1';
import { createSeededRandom } from '../engine/random.js?v=1';
import { CARD_W, CARD_H, TIME_LABELS, QUICK_TAP_MS, TEXTS, resolvePlayerPull, bobberCardPosition, resolveHintPill, formatUnlockToast,
  modalPixelScale, timeButtonTitle, timeChangeToast, baitUsedUpText } from './texts.js?v=1';
import { createEffects, addRipple, addDroplets, addSparkles, stepEffects } from './effects.js?v=1';
import { drawChargeGauge, drawReelGauge } from './gauges.js?v=1';
import { renderHud, renderRodPopover, renderTimePopover, renderRibbon, renderModal } from './views.js?v=1';
import { computeMinigameViewportScale, createMinigameScaleController } from '../ui/minigameScaleController.js?v=1';
import { buildFishingLeaderboardPayload, resolveSpeciesFromSkinId } from '../engine/leaderboardProtocol.js?v=1';
import { submitLeaderboard } from '../ui/leaderboardClient.js?v=1';
import { loadLocalShop, loadLocalFishing } from '../ui/desktopStoreSync.js?v=1';
import { createLeaderboardOverlayController } from '../ui/leaderboardOverlay.js?v=1';
import { createToastController } from '../ui/toast.js?v=1';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const DEMO_PHASES = ['charging', 'biting', 'reeling', 'caught'];
const SPARKLE_COLORS = ['#ffe38a', '#fff7d6', '#8cf5ff', '#ffa6e6'];

function createFishingPage({ doc = document, win = window, storage = win.localStorage, params = new URLSearchParams(win.location.search) } = {}) {
  const inShell = Bridge.isShellDesktop();
  const preview = params.has('preview') || !inShell;
  const demo = !inShell && params.has('preview');
  const seed = demo && params.has('seed') ? Number(params.get('seed')) : NaN;
  const random = Number.isFinite(seed) ? createSeededRandom(seed) : Math.random;
  const config = Bridge.loadInitialConfig();
  const $ = (id) => doc.getElementById(id);
  const dom = {
    root: $('fishing-root'), card: $('fishing-card'), canvas: $('fishing-canvas'), starChip: $('star-chip'), dexBtn: $('dex-btn'), rodBtn: $('rod-btn'),
    timeBtn: $('time-btn'), idleBtn: $('idle-btn'), aquariumBtn: $('aquarium-btn'), boardBtn: $('btn-fishing-leaderboard'), closeBtn: $('close-btn'), rodPopover: $('rod-popover'),
    timePopover: $('time-popover'), hint: $('hint-pill'), toast: $('toast-banner'), ribbon: $('catch-ribbon'), modal: $('catch-modal'), drag: $('drag-strip'),
  };
  const ctx = dom.canvas.getContext('2d');
  const state = {
    record: loadLocalFishing({ storage }),
    shop: readShopRecord(loadLocalShop({ raw: true, storage })),
    soundOn: true, volume: 0.68,
    skin: params.get('skin') || (typeof config.skin === 'string' ? config.skin : '') || 'liquid_black',
    timeOverride: params.get('time') || null,
    renderScale: 1,
    pointerX: 0.62 * CARD_W, keys: { left: false, right: false }, interacted: false, latestCatch: null, leapSec: 0,
    message: null, hold: null, modalOpen: false, modalCanvas: null, lastTick: 0, disposed: false, toasted: new Map(),
    time: 0, lastFrame: 0, rafId: 0, timers: new Set(), lastHint: '',
  };
  const fx = createEffects();
  const leaderboardPayload = (options = {}) => buildFishingLeaderboardPayload(state.record, {
    petSpecies: resolveSpeciesFromSkinId(state.skin), titleLabel: getEquippedTitleMeta(state.record)?.label ?? '', ...options,
  });
  const board = createLeaderboardOverlayController({
    mountEl: dom.card, game: 'fishing', getBackfillPayload: () => leaderboardPayload(), onToast: (text) => showMessage(text, 2400),
    onOpenChange: (open) => dom.boardBtn?.classList.toggle('active', open),
  });
  const effectiveRodId = () => {
    const id = state.record.equippedRodId || 'rod_bamboo';
    return isRodOwned(state.shop, id) ? id : 'rod_bamboo';
  };
  const session = Engine.createFishingSession({
    idleMode: state.record.idleMode, rodId: effectiveRodId(),
    getCollectedShinyIds: () => Object.keys(state.record.shinyRecords), getWorkshopState: () => state.record.workshop,
  });
  const reduceMotion = () => Boolean(win.matchMedia?.('(prefers-reduced-motion: reduce)').matches);
  const now = () => Date.now();
  const later = (ms, fn) => {
    const id = win.setTimeout(() => {
      state.timers.delete(id);
      if (!state.disposed) fn();
    }, ms);
    state.timers.add(id);
    return id;
  };
  const emit = (event, payload) => {
    if (!inShell) return;
    try {
      Promise.resolve(Bridge.emit(event, payload)).catch(() => {});
    } catch {
      // the pet window catches up on its next state message
    }
  };
  const invoke = (cmd, args) => (inShell ? Promise.resolve(Bridge.invoke(cmd, args)) : Promise.resolve(null));
  const writeRecord = () => {
    try {
      storage?.setItem(FISHING_STORAGE_KEY, JSON.stringify(state.record));
    } catch {
      // storage blocked or full: the pet window keeps the record
    }
  };
  const writeShop = () => {
    try {
      storage?.setItem(SHOP_STORAGE_KEY, JSON.stringify(state.shop));
    } catch {
      // as above
    }
  };
  const showMessage = (text, ms) => {
    state.message = { text, until: performance.now() + ms };
  };
  const toaster = createToastController({
    el: dom.toast, defaultDurationMs: 3800,
    onShow: (node, text) => { node.textContent = text; node.hidden = false; },
    onHide: (node) => { node.hidden = true; },
  });
  const isNight = () => timeOfDay() === 'night';
  const timeMode = () => (state.timeOverride ? state.timeOverride : state.record.fishingTimeMode || 'auto');
  const timeOfDay = () => resolveLakesideTimeOfDay(timeMode());
  const bobber = () => bobberCardPosition(session.castPower);

  function refreshHud() {
    Engine.setEquippedRod(session, effectiveRodId());
    const w = state.record.workshop;
    const bait = getFishingBaitById(w.equippedBaitId);
    const label = TIME_LABELS[timeOfDay()];
    renderHud(dom, {
      shop: state.shop, starProgress: getDailyStarProgress(state.record), discovered: getDiscoveredSpeciesCount(state.record),
      rod: getFishingRodById(effectiveRodId()), bait, baitCount: bait ? w.baits[bait.id] : 0, idleMode: session.idleMode, timeOfDay: timeOfDay(),
      timeMode: state.timeOverride ? 'locked' : state.record.fishingTimeMode, timeTitle: timeButtonTitle(state.timeOverride ? 'locked' : state.record.fishingTimeMode, label),
    });
    if (!dom.rodPopover.hidden) drawRodPopover();
  }

  function openAquarium(tab) {
    if (!inShell) {
      win.open(`./aquarium.html?demo=1&tab=${encodeURIComponent(tab)}`, '_blank');
      return;
    }
    invoke('open_aquarium_window', { tab }).catch(() => {});
  }

  function openRodShop() {
    if (!inShell) {
      win.open('./shop.html?section=rod', '_blank');
      return;
    }
    invoke('open_shop_window').catch(() => {});
    later(180, () => emit('shop-focus-section', { section: 'rod' }));
  }

  function closePopovers() {
    dom.rodPopover.hidden = true;
    dom.timePopover.hidden = true;
  }

  function drawRodPopover() {
    renderRodPopover(dom.rodPopover, {
      record: state.record, ownedIds: getOwnedRodIds(state.shop), effectiveRodId: effectiveRodId(),
      onRod: (id, owned) => (owned ? chooseRod(id) : openRodShop()), onBait: equipBait, onWorkshop: () => openAquarium('workshop'), onShop: openRodShop,
    });
    const btn = dom.rodBtn.getBoundingClientRect();
    const card = dom.card.getBoundingClientRect();
    const k = state.renderScale || 1;
    const left = Math.min(Math.max(8, (btn.left - card.left) / k), CARD_W - 238 - 8);
    dom.rodPopover.style.left = `${left}px`;
    dom.rodPopover.style.top = `${(btn.bottom - card.top) / k + 4}px`;
  }

  function chooseRod(id) {
    state.record = setEquippedRodPreference(state.record, id, getOwnedRodIds(state.shop), now());
    Engine.setEquippedRod(session, effectiveRodId());
    writeRecord();
    emit('fishing-pref-update', { equippedRodId: id });
    showMessage(`已切换鱼竿：${getFishingRodById(id).name}`, 1700);
    refreshHud();
  }

  function equipBait(baitId) {
    const r = setEquippedBait(state.record, baitId, now());
    if (!r.ok) {
      if (r.reason === 'out_of_stock') openAquarium('workshop');
      return;
    }
    state.record = r.state;
    writeRecord();
    emit('fishing-workshop-action', { action: 'equip_bait', baitId: baitId ?? null });
    Sfx.playWorkshopBaitEquipSfx(state.soundOn, baitId ? 'equip' : 'unequip', state.volume);
    if (baitId) showMessage(`已装备鱼饵：${getFishingBaitById(baitId).name}`, 1700);
    else showMessage(TEXTS.unequipped, 1500);
    refreshHud();
  }

  function chooseTimeMode(mode) {
    state.timeOverride = null;
    state.record = setFishingTimeMode(state.record, mode, now());
    writeRecord();
    emit('fishing-pref-update', { fishingTimeMode: mode });
    showMessage(timeChangeToast(mode, TIME_LABELS[timeOfDay()]), 1600);
    dom.timePopover.hidden = true;
    refreshHud();
  }

  function toggleIdle() {
    state.interacted = true;
    const on = !session.idleMode;
    Engine.setIdleMode(session, on);
    state.record = setIdleModePreference(state.record, on, now());
    writeRecord();
    emit('fishing-pref-update', { idleMode: on });
    showMessage(on ? TEXTS.idleOn : TEXTS.idleOff, 2600);
    refreshHud();
  }

  function clearCatchDisplay() {
    state.latestCatch = null;
    dom.ribbon.hidden = true;
    closeModal(false);
  }

  function closeModal(reset = true) {
    if (!state.modalOpen && dom.modal.hidden) return;
    state.modalOpen = false;
    state.modalCanvas = null;
    dom.modal.hidden = true;
    if (reset) {
      state.latestCatch = null;
      Engine.resetToIdle(session);
    }
  }

  function toastUnlocks(achievements, milestones, { dedupeMs = 0 } = {}) {
    const t = now();
    const fresh = (key) => !(dedupeMs && state.toasted.has(key) && t - state.toasted.get(key) < dedupeMs);
    const a = achievements.filter((x) => fresh(`a:${x.id}`));
    const m = milestones.filter((x) => fresh(`m:${x.count}`));
    if (!a.length && !m.length) return;
    for (const x of a) state.toasted.set(`a:${x.id}`, t);
    for (const x of m) state.toasted.set(`m:${x.count}`, t);
    toaster.show(formatUnlockToast(a, m));
  }

  function showCatch(result, { immediate = false } = {}) {
    state.latestCatch = result;
    state.leapSec = 0;
    if (result.mode === 'idle') {
      renderRibbon(dom.ribbon, result, { idleMode: session.idleMode, onAquarium: () => openAquarium('tank') });
      return;
    }
    dom.ribbon.hidden = true;
    const open = () => {
      state.modalOpen = true;
      state.modalCanvas = renderModal(dom.modal, result, {
        title: getEquippedTitleMeta(state.record), onAquarium: () => openAquarium('tank'), onAgain: () => closeModal(), onBackdrop: () => closeModal(),
      });
    };
    if (immediate) open();
    else {
      state.modalPending = true;
      later(260, () => {
        state.modalPending = false;
        if (session.phase === 'caught' && state.latestCatch === result) open();
      });
    }
  }

  function commitCatch(fish, mode) {
    const t = now();
    const payload = {
      speciesId: fish.species.id, weightKg: fish.weightKg, mode, isShiny: fish.isShiny === true, isGoldenCast: session.isGoldenCast === true,
      isNight: isNight(), baitIdUsed: fish.baitIdUsed ?? null, pityTriggered: fish.pityTriggered === true, now: t,
    };
    const result = recordCatch(state.record, payload);
    if (!result.ok) return;
    state.record = result.state;
    let stars = result.totalStarsEarned;
    const evaluation = evaluateFishingAchievementsAndMilestones(state.record, { shopState: state.shop, now: t });
    if (evaluation.changed) {
      state.record = evaluation.state;
      stars += evaluation.bonusStarsEarned;
      state.shop = addShownUnlocks(state.shop, evaluation.unlockedAccessoryIds, t);
      toastUnlocks(evaluation.newlyUnlockedAchievements, evaluation.newlyUnlockedMilestones);
    }
    if (stars > 0) state.shop = addShownStars(state.shop, stars, t);
    writeRecord();
    emit('fishing-catch-commit', payload);
    if (mode === 'manual') {
      const weekly = { includeWeekly: true, weeklyDeltaCatches: 1, weeklyDeltaLegendary: result.species.rarity === 'legendary' ? 1 : 0 };
      submitLeaderboard('fishing', leaderboardPayload(weekly), { minIntervalMs: 1200 }).catch(() => {});
    }
    if (!inShell && (stars > 0 || evaluation.changed)) writeShop();
    refreshHud();
    if (result.baitConsumed && payload.baitIdUsed && state.record.workshop.baits[payload.baitIdUsed] === 0) {
      later(0, () => showMessage(baitUsedUpText(getFishingBaitById(payload.baitIdUsed)), 3200));
    }
    showCatch(result);
    const b = bobber();
    addRipple(fx, b.x, b.y, result.isGiant ? 44 : 34, result.isShiny ? 'rgba(148, 244, 255, 0.90)' : 'rgba(255, 226, 148, 0.85)');
    addDroplets(fx, b.x, b.y, result.isGiant ? 18 : 12, result.isGiant ? 1.35 : 1.15, random);
    const n = { common: 8, rare: 14, epic: 24, legendary: 36 }[result.species.rarity] + (result.isShiny ? 22 : 0) + (result.isGiant ? 14 : 0);
    addSparkles(fx, 0.64 * CARD_W, 0.42 * CARD_H, n, SPARKLE_COLORS, random);
    Sfx.playFishingCatchFanfare(state.soundOn, result.species.rarity, { isShiny: result.isShiny, isGiant: result.isGiant }, state.volume * (mode === 'idle' ? 0.55 : 0.92));
    Bridge.triggerHaptic(result.isShiny || result.isGiant || ['epic', 'legendary'].includes(result.species.rarity) ? 'celebrate' : 'catch');
  }

  function commitEscape(reason) {
    const t = now();
    state.record = recordEscape(state.record, t);
    writeRecord();
    emit('fishing-escape-commit', { reason, now: t });
    Sfx.playFishingEscapePlop(state.soundOn, state.volume);
    const b = bobber();
    addRipple(fx, b.x, b.y, 24);
    showMessage(reason === 'line_snapped' ? TEXTS.snapped : TEXTS.missed, 2100);
  }

  function onStep(result) {
    const b = bobber();
    const idle = session.idleMode;
    if (result.autoCastStarted) {
      clearCatchDisplay();
      Sfx.playFishingCastWhoosh(state.soundOn, state.volume * 0.45);
    }
    if (result.castLanded) {
      addRipple(fx, b.x, b.y, 28);
      addDroplets(fx, b.x, b.y, 6, 0.72, random);
      Sfx.playFishingSplash(state.soundOn, 0.65, state.volume * (session.castOriginMode === 'idle' ? 0.45 : 0.85));
    }
    if (result.nibbleTriggered) {
      addRipple(fx, b.x, b.y, 18);
      Sfx.playFishingNibble(state.soundOn, state.volume * (idle ? 0.5 : 0.85));
      Bridge.triggerHaptic('nibble');
    }
    if (result.biteTriggered) {
      addRipple(fx, b.x, b.y, 34, 'rgba(243, 156, 43, 0.9)');
      addDroplets(fx, b.x, b.y, 9, 0.9, random);
      Sfx.playFishingBiteAlert(state.soundOn, state.volume * (idle ? 0.6 : 0.95));
      Bridge.triggerHaptic('bite');
    }
    if (session.phase === 'reeling') {
      const t = performance.now();
      if (t - state.lastTick >= Math.max(95, 220 - 115 * session.reel.tension)) {
        state.lastTick = t;
        Sfx.playFishingReelTick(state.soundOn, session.reel.tension, state.volume * 0.85);
      }
    }
    if (result.caught && session.activeFish) commitCatch(session.activeFish, result.catchMode === 'idle' ? 'idle' : 'manual');
    if (result.escaped) commitEscape(result.escapeReason);
  }

  // A press: the mouse on the card, or the space bar.
  function press(source) {
    if (!dom.timePopover.hidden || (source === 'pointer' && !dom.rodPopover.hidden)) {
      closePopovers();
      return;
    }
    state.interacted = true;
    if (session.phase === 'biting') {
      if (Engine.handlePrimaryTap(session, random).action === 'hooked') {
        const b = bobber();
        Sfx.playFishingSplash(state.soundOn, 0.9, state.volume);
        Bridge.triggerHaptic('hook');
        fx.hook = { x: b.x, y: b.y - 16, age: 0 };
        addRipple(fx, b.x, b.y, 30, 'rgba(243, 156, 43, 0.9)');
        addDroplets(fx, b.x, b.y, 9, 0.9, random);
      }
      return;
    }
    if (session.phase === 'reeling') return;
    doc.activeElement?.blur?.();
    clearCatchDisplay();
    const r = Engine.beginHoldCastFromCurrentPhase(session);
    if (r.started) state.hold = { source, startedAt: performance.now(), recalled: r.recalledFromWait };
  }

  function endHoldAsTap(showText) {
    Engine.resetToIdle(session);
    if (session.idleMode) session.idleRecastTimer = Math.max(3, session.idleRecastTimer);
    if (showText) showMessage(TEXTS.quickTap, 1400);
  }

  function release(source) {
    const hold = state.hold;
    if (!hold || hold.source !== source) return;
    state.hold = null;
    if (hold.recalled && performance.now() - hold.startedAt < QUICK_TAP_MS) {
      endHoldAsTap(true);
      return;
    }
    if (Engine.releaseCast(session, random)) {
      Sfx.playFishingCastWhoosh(state.soundOn, state.volume);
      Bridge.triggerHaptic('cast');
    }
  }

  function cancelHold() {
    if (!state.hold) return;
    state.hold = null;
    if (session.phase === 'charging') endHoldAsTap(false);
  }

  function closeGame() {
    if (inShell) {
      // Where the command is refused the page closes its own window, or hides it where closing is not granted.
      invoke('close_fishing_overlay').catch(() => {
        const win = Bridge.getCurrentWindow();
        Promise.resolve().then(() => win?.close?.()).catch(() => win?.hide?.()).catch(() => {});
      });
      return;
    }
    Engine.resetToIdle(session);
    clearCatchDisplay();
  }

  function onKeyDown(event) {
    if ((event.ctrlKey || event.metaKey) && scale.handleKeydownZoom(event)) return;
    if (event.key === 'Escape') {
      if (board.isOpen()) board.close();
      else if (state.modalOpen) closeModal();
      else if (!dom.timePopover.hidden) dom.timePopover.hidden = true;
      else if (!dom.rodPopover.hidden) dom.rodPopover.hidden = true;
      else closeGame();
      return;
    }
    if (event.key === 'ArrowLeft' || event.key === 'a' || event.key === 'A') state.keys.left = true;
    if (event.key === 'ArrowRight' || event.key === 'd' || event.key === 'D') state.keys.right = true;
    if (event.key === 'Enter' && state.modalOpen) closeModal();
    if (event.code === 'Space' || event.key === ' ') {
      event.preventDefault();
      if (!event.repeat && !state.modalOpen) press('space');
    }
  }

  function onKeyUp(event) {
    if (event.key === 'ArrowLeft' || event.key === 'a' || event.key === 'A') state.keys.left = false;
    if (event.key === 'ArrowRight' || event.key === 'd' || event.key === 'D') state.keys.right = false;
    if (event.code === 'Space' || event.key === ' ') release('space');
  }

  const cardX = (event) => {
    const rect = dom.card.getBoundingClientRect();
    return ((event.clientX - rect.left) / Math.max(1, rect.width)) * CARD_W;
  };

  function onPointerDown(event) {
    if (event.button !== 0 || state.modalOpen) return;
    if (event.target.closest?.('button, .hud, .popover, .catch-ribbon, .catch-modal, .lb-overlay')) return;
    state.pointerX = cardX(event);
    press('pointer');
    if (state.hold) dom.card.setPointerCapture?.(event.pointerId);
  }

  function onBlur() {
    cancelHold();
    state.keys.left = false;
    state.keys.right = false;
  }

  // The window's size factor: the pet page keeps it and has the window resized. The card fills the window it got;
  // in preview it takes the chosen scale, shrunk to what the viewport holds.
  const scale = createMinigameScaleController({
    baseW: CARD_W, baseH: CARD_H, defaultScale: 1, minViewportScale: 0.5,
    initialScale: Number(params.get('scale') ?? config.fishingScale ?? 1) || 1, isPreview: preview,
    emitEvent: 'fishing-scale-update', buildEmitPayload: (s) => ({ fishingScale: s }), win,
    computeViewportScale: (a) => (a.isPreview
      ? Math.max(0.5, Math.min(a.targetScale, computeMinigameViewportScale({ ...a, isPreview: false, minViewportScale: 0 })))
      : computeMinigameViewportScale(a)),
    onScaleApplied: ({ renderScale }) => {
      state.renderScale = renderScale;
      dom.root.style.setProperty('--fishing-scale', renderScale.toFixed(4));
      const k = Math.min(2, win.devicePixelRatio || 1) * renderScale;
      dom.canvas.width = Math.round(CARD_W * k);
      dom.canvas.height = Math.round(CARD_H * k);
    },
    onScaleFeedback: (s) => showMessage(`窗口缩放：${Math.round(s * 100)}%`, 1200),
  });

  function drawFrame() {
    const k = dom.canvas.width / CARD_W;
    ctx.setTransform(k, 0, 0, k, 0, 0);
    ctx.imageSmoothingEnabled = false;
    drawArtLakeside(ctx, {
      W: CARD_W, H: CARD_H, time: state.time, timeOfDay: timeOfDay(), skinId: state.skin, session, ripples: fx.ripples, droplets: fx.droplets,
      sparkles: fx.sparkles, shadows: fx.shadows, latestCatchDisplay: state.latestCatch, leapAnimSec: state.leapSec, workshop: state.record.workshop,
      activeBaitId: session.castOriginMode === 'idle' && !['idle', 'charging'].includes(session.phase) ? null : undefined,
    });
    if (fx.hook) {
      ctx.globalAlpha = Math.max(0, 1 - fx.hook.age / 0.52);
      ctx.fillStyle = '#f39c2b';
      ctx.font = '700 16px sans-serif';
      ctx.textAlign = 'center';
      ctx.fillText('HOOK!', fx.hook.x, fx.hook.y - fx.hook.age * 20);
      ctx.globalAlpha = 1;
    }
    for (const m of fx.motes) {
      ctx.fillStyle = `rgba(255, 210, 90, ${m.life.toFixed(2)})`;
      ctx.fillRect(Math.round(m.x), Math.round(m.y), 2, 2);
    }
    let zone = null;
    if (session.phase === 'charging') drawChargeGauge(ctx, { W: CARD_W, H: CARD_H, power: session.chargePower, time: state.time, reduceMotion: reduceMotion() });
    if (session.phase === 'reeling') zone = drawReelGauge(ctx, { W: CARD_W, H: CARD_H, reel: session.reel, time: state.time, reduceMotion: reduceMotion() });
    if (state.modalCanvas && state.latestCatch) drawModalFish();
    return zone;
  }

  function drawModalFish() {
    const c = state.modalCanvas;
    const dpr = Math.min(2, win.devicePixelRatio || 1);
    if (c.width !== 232 * dpr) {
      c.width = 232 * dpr;
      c.height = 132 * dpr;
    }
    const m = c.getContext('2d');
    const r = state.latestCatch;
    m.setTransform(dpr, 0, 0, dpr, 0, 0);
    m.clearRect(0, 0, 232, 132);
    const g = m.createRadialGradient(116, 112, 0, 116, 112, 70);
    g.addColorStop(0, 'rgba(60, 50, 30, 0.18)');
    g.addColorStop(1, 'rgba(60, 50, 30, 0)');
    m.fillStyle = g;
    m.fillRect(0, 90, 232, 42);
    drawArtFish(m, r.species, { x: 116, y: 132 * (r.isGiant ? 0.59 : 0.52) + Math.sin(state.time * 2) * 2.4, pixelScale: modalPixelScale(r.species.shapeType, r.isGiant),
      isShiny: r.isShiny, isGiant: r.isGiant, phase: state.time });
  }

  function refreshHint() {
    if (state.message && performance.now() > state.message.until) state.message = null;
    const pill = resolveHintPill({ session, message: state.message?.text, interacted: state.interacted, popoverOpen: !dom.rodPopover.hidden || !dom.timePopover.hidden });
    const key = pill ? `${pill.alert}|${pill.text}` : '';
    if (key === state.lastHint) return;
    state.lastHint = key;
    dom.hint.hidden = !pill;
    dom.hint.textContent = pill?.text ?? '';
    dom.hint.classList.toggle('alert', Boolean(pill?.alert));
  }

  let zoneCache = null;
  function frame(t) {
    if (state.disposed) return;
    const dt = state.lastFrame ? Math.min(0.05, Math.max(0.001, (t - state.lastFrame) / 1000)) : 1 / 60;
    state.lastFrame = t;
    state.time += dt;
    const pull = resolvePlayerPull({ ...state.keys, pointerX: state.pointerX });
    const result = Engine.stepFishingSession(session, dt, { playerPull: pull, rng: random, pauseIdleRecast: state.modalOpen || state.modalPending === true });
    onStep(result);
    if (session.phase === 'caught') state.leapSec += dt;
    stepEffects(fx, dt, { width: CARD_W, reeling: session.phase === 'reeling' && zoneCache ? { inSafeZone: session.reel.inSafeZone, ...zoneCache } : null,
      reduceMotion: reduceMotion(), random });
    refreshHint();
    zoneCache = drawFrame();
    state.rafId = win.requestAnimationFrame(frame);
  }

  function startLoop() {
    if (state.rafId || state.disposed || doc.hidden) return;
    state.lastFrame = 0;
    state.rafId = win.requestAnimationFrame(frame);
  }

  function stopLoop() {
    if (state.rafId) win.cancelAnimationFrame(state.rafId);
    state.rafId = 0;
  }

  function applyDemo() {
    const phase = params.get('demoPhase');
    if (!demo) return;
    const rodId = params.get('rod');
    if (rodId && getFishingRodById(rodId).id === rodId) {
      state.shop = addShownUnlocks(state.shop, [rodId], 0);
      state.record = setEquippedRodPreference(state.record, rodId, null, state.record.updatedAt);
      refreshHud();
    }
    if (!DEMO_PHASES.includes(phase)) return;
    const speciesId = isValidFishId(params.get('species')) ? params.get('species') : 'celestial_narwhal';
    const species = getFishById(speciesId);
    const norm = params.get('giant') === '1' ? 0.96 : 0.72;
    const weightKg = Math.round((species.minWeightKg + norm * (species.maxWeightKg - species.minWeightKg)) * 100) / 100;
    const fish = { species, weightKg, weightNorm: norm, isShiny: params.get('shiny') === '1', isGiant: norm >= 0.9, baitIdUsed: null, pityTriggered: false };
    state.interacted = true;
    if (phase === 'charging') {
      Engine.startCharging(session);
      session.chargePower = 0.86;
      return;
    }
    Object.assign(session, { phase: 'biting', castPower: 0.8, biteRemainingSec: 1e6, activeFish: fish, castOriginMode: 'manual' });
    if (phase === 'reeling') Engine.startReelingFromBite(session, random);
    if (phase === 'caught') {
      const shown = recordCatch(state.record, { speciesId, weightKg, isShiny: fish.isShiny, now: now() });
      session.phase = 'caught';
      showCatch({ ...shown, isGiant: fish.isGiant }, { immediate: true });
    }
  }

  const listeners = {
    'pet-state-update': (event) => {
      const p = event?.payload ?? event;
      if (!isObject(p)) return;
      const cfg = isObject(p.config) ? p.config : {};
      if (typeof cfg.skin === 'string' && !params.get('skin')) state.skin = cfg.skin;
      if (typeof cfg.soundEnabled === 'boolean') state.soundOn = cfg.soundEnabled;
      if (typeof cfg.soundVolume === 'number') state.volume = cfg.soundVolume;
      if (Number.isFinite(cfg.fishingScale)) scale.syncExternalScale(cfg.fishingScale);
      if (isObject(p.shop)) state.shop = readShopRecord(p.shop);
      if (isObject(p.fishing)) {
        state.record = sanitizeFishingState(p.fishing);
        Engine.setIdleMode(session, state.record.idleMode);
      }
      if ('liveCompanionSprite' in p) setLiveCompanionSprite(p.liveCompanionSprite);
      refreshHud();
    },
    'fishing-pet-sprite-updated': (event) => setLiveCompanionSprite(event?.payload ?? event),
    'fishing-state-updated': (event) => {
      const p = event?.payload ?? event;
      if (!isObject(p)) return;
      state.record = sanitizeFishingState(p);
      if (session.idleMode !== state.record.idleMode) Engine.setIdleMode(session, state.record.idleMode);
      refreshHud();
    },
    'shop-state-updated': (event) => {
      const p = event?.payload ?? event;
      if (!isObject(p)) return;
      state.shop = readShopRecord(p);
      refreshHud();
    },
    'fishing-achievement-unlocked': (event) => {
      const p = event?.payload ?? event;
      if (!isObject(p)) return;
      const achievements = (Array.isArray(p.achievements) ? p.achievements : []).filter(isObject).map((a) => ({ ...a, name: String(a.name ?? ''), title: a.title ?? null }));
      const milestones = (Array.isArray(p.milestones) ? p.milestones : []).filter(isObject);
      toastUnlocks(achievements, milestones, { dedupeMs: 8000 });
    },
  };
  const sync = Bridge.createMiniWindowSync({ listeners, dragEl: dom.drag });
  const bound = [];
  const on = (target, type, fn, opts) => {
    target.addEventListener(type, fn, opts);
    bound.push([target, type, fn, opts]);
  };

  function dispose() {
    if (state.disposed) return;
    state.disposed = true;
    stopLoop();
    for (const id of state.timers) win.clearTimeout(id);
    state.timers.clear();
    toaster.hide();
    for (const [target, type, fn, opts] of bound) target.removeEventListener(type, fn, opts);
    scale.dispose();
    sync.dispose();
  }

  function start() {
    dom.root.classList.toggle('preview', preview);
    scale.syncUi();
    preloadFishingArtPack({ styleId: 'pixel' });
    on(win, 'keydown', onKeyDown);
    on(win, 'keyup', onKeyUp);
    on(win, 'blur', onBlur);
    on(win, 'resize', () => scale.syncUi());
    on(dom.card, 'pointerdown', onPointerDown);
    on(dom.card, 'pointermove', (e) => { state.pointerX = cardX(e); });
    on(dom.card, 'pointerup', (e) => { if (e.button === 0) release('pointer'); });
    on(dom.card, 'pointercancel', cancelHold);
    on(dom.rodBtn, 'click', () => {
      const open = dom.rodPopover.hidden;
      closePopovers();
      if (open) {
        dom.rodPopover.hidden = false;
        drawRodPopover();
      }
    });
    on(dom.timeBtn, 'click', () => {
      const open = dom.timePopover.hidden;
      closePopovers();
      if (open) {
        renderTimePopover(dom.timePopover, { mode: state.timeOverride ? null : state.record.fishingTimeMode, onPick: chooseTimeMode });
        dom.timePopover.hidden = false;
      }
    });
    on(dom.idleBtn, 'click', toggleIdle);
    on(dom.aquariumBtn, 'click', () => openAquarium('tank'));
    on(dom.dexBtn, 'click', () => openAquarium('dex'));
    on(dom.closeBtn, 'click', closeGame);
    if (dom.boardBtn) {
      on(dom.boardBtn, 'click', () => {
        if (board.isOpen()) board.close();
        else {
          closePopovers();
          board.open();
        }
      });
    }
    on(doc, 'visibilitychange', () => (doc.hidden ? stopLoop() : startLoop()));
    on(win, 'pagehide', dispose);
    on(win, 'beforeunload', dispose);
    refreshHud();
    applyDemo();
    startLoop();
    return sync.start();
  }

  return {
    session, state, start, dispose, press, release, refreshHud, leaderboard: board,
    get record() { return state.record; },
    get shop() { return state.shop; },
    get random() { return random; },
  };
}

export { createFishingPage };
