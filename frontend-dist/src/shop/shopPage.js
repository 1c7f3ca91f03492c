// The shop window: its page state (a read copy of the pet window's shop), the render pipeline that picks a
// rebuild, a patch or nothing by two signatures, start-up, the events of the pet window, window visibility,
// deep links and the Escape key. Inside the shell every change goes to the pet window as an event;
// standalone the page applies the shop model to its own copy and keeps it in local storage.
import { shell, invoke, listen, emit, loadInitialConfig } from '../ui/shellBridge.js?v=16';
import { loadLocalShop, loadLocalFishing } from '../ui/localStates.js?v=1';
import { createToastController } from '../ui/toast.js?v=1';
import { DEFAULT_CONFIG } from '../engine/defaultPetConfig.js?v=1';
import { ANIMAL_SERIES } from '../engine/petSkins.js?v=1';
import { getSeriesForSkin } from '../engine/skinRegistry.js?v=1';
import { ACTIONS_PER_STAR } from '../engine/shopCatalog.js?v=1';
import { sanitizeShopState, SHOP_STORAGE_KEY } from '../engine/shopEconomy.js?v=1';
import { createEmptyTryOnDraft, hasTryOnDraft } from '../engine/shopTryOn.js?v=1';
import { sanitizeFishingState, getDiscoveredSpeciesCount, FISHING_STORAGE_KEY } from '../engine/fishingRecord.js?v=1';
import { getCustomKeyboards } from '../engine/customKeyboardRegistry.js?v=1';
import { structureSignature, stateSignature } from './shelfModel.js?v=1';
import { createShelfView } from './shelfView.js?v=1';
import { createSpeciesPicker } from './speciesPicker.js?v=1';
import { createSceneBar } from './sceneBar.js?v=1';
import { createStarDock } from './starDock.js?v=1';
import { createTryOnController } from './tryOnController.js?v=1';
import { createStyleSections } from './styleSections.js?v=1';
import { createRodShelf } from './rodShelf.js?v=1';
import { plazaSlot } from './plazaSlot.js?v=1';
import { mountKbPlaza } from './kbPlazaMount.js?v=1';
import { lazyController, whenLoaded } from './afterFrame.js?v=1';

const REFRESH_MS = 60000;
const SPEND_EVENTS = new Set(['shop-redeem', 'shop-redeem-keyboard', 'shop-redeem-bubble', 'shop-redeem-rod', 'shop-apply-tryon']);
const FOCUS_SECTION_DELAY_MS = 60;
const FOCUS_ITEM_DELAY_MS = 80;
const LINK_SECTION_DELAY_MS = 80;
const LINK_ITEM_DELAY_MS = 120;
const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function writeStored(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // storage refused: the page keeps its copy
  }
}

// `actionsPerStar` on a state object, kept out of its keys (and so out of its stored text).
function withPageFields(shop) {
  Object.defineProperty(shop, 'actionsPerStar', { value: ACTIONS_PER_STAR, configurable: true, writable: true });
  return shop;
}

function createShopPage({ doc = document, win = window } = {}) {
  const inShell = !!shell;
  const $ = (id) => doc.getElementById(id);
  const reducedMotion = !!(win.matchMedia && win.matchMedia('(prefers-reduced-motion: reduce)').matches);
  const config = { ...DEFAULT_CONFIG, ...loadInitialConfig() };
  const ctx = {
    doc, win, inShell, reducedMotion, $,
    state: {
      desktopSpecies: null, config,
      shop: null,
      fishing: loadLocalFishing(), edgeDocked: false,
    },
    view: {
      species: getSeriesForSkin(config.skin), speciesPicked: false, firstStateSeen: false, scene: 'normal', scenePicked: false,
      activeSection: null, collapsed: new Set(), previewedSpecies: null, previewedScene: null, pageActive: doc.visibilityState !== 'hidden',
      deferredRender: false, deferredFull: false, structSig: '', stateSig: '', starSyncRunning: false,
    },
    tryOn: { mode: false, drafts: new Map(), comparing: false, applying: false },
    now: () => Date.now(),
    toast: createToastController({ el: $('shop-toast') }),
    renders: { full: 0, rebuilds: 0, patches: 0, firstFullAt: null, startedAt: performance.now() },
  };

  const send = (event, payload) => {
    try {
      return Promise.resolve(emit(event, payload)).then(() => true, () => false);
    } catch {
      return Promise.resolve(false);
    }
  };
  // Spending waits while a market purchase's star syncs run, so that the pet window judges it by the
  // balance the server came back with.
  let spendGate = Promise.resolve();
  ctx.holdSpending = (promise) => {
    spendGate = Promise.all([spendGate, Promise.resolve(promise).catch(() => {})]).then(() => {});
  };
  ctx.afterSpends = (fn) => spendGate.then(fn);
  ctx.emit = (event, payload) => (SPEND_EVENTS.has(event) ? ctx.afterSpends(() => send(event, payload)) : send(event, payload));
  ctx.invoke = (cmd, args) => Promise.resolve().then(() => invoke(cmd, args));
  ctx.fire = (cmd, args) => { ctx.invoke(cmd, args).catch(() => {}); };
  ctx.speciesName = (id) => (ANIMAL_SERIES.find((s) => s.id === id) || ANIMAL_SERIES[0]).name;
  ctx.desktopSpecies = () => {
    const d = ctx.state.desktopSpecies;
    return ANIMAL_SERIES.some((s) => s.id === d) ? d : getSeriesForSkin(ctx.state.config.skin);
  };
  ctx.customKeyboards = () => getCustomKeyboards();
  // The page's copy of the shop: a normalised state (the model's look-ups then skip normalising it) with
  // the page's own fields beside its keys, not among them: `actionsPerStar` and the pet's `activeOutfitScene`.
  ctx.setShop = (raw, { activeOutfitScene = ctx.state.shop ? ctx.state.shop.activeOutfitScene : undefined } = {}) => {
    const shop = withPageFields(sanitizeShopState(raw));
    if (activeOutfitScene !== undefined) Object.defineProperty(shop, 'activeOutfitScene', { value: activeOutfitScene, configurable: true, writable: true });
    ctx.state.shop = shop;
  };
  ctx.adopt = (state) => ctx.setShop(state);
  ctx.saveStandaloneShop = () => {
    if (inShell) return;
    writeStored(SHOP_STORAGE_KEY, ctx.state.shop);
  };
  ctx.setShop(loadLocalShop());
  ctx.saveStandaloneFishing = () => writeStored(FISHING_STORAGE_KEY, ctx.state.fishing);
  ctx.openLink = (url, localUrl) => {
    if (inShell) ctx.fire('open_external_url', { url });
    else win.open(localUrl || url, '_blank', 'noopener');
  };

  // Try-on drafts by "{species}:{scene}"; an empty draft is no entry.
  ctx.draftKey = (species = ctx.view.species, scene = ctx.view.scene) => `${species}:${scene}`;
  ctx.currentDraft = () => ctx.tryOn.drafts.get(ctx.draftKey()) || createEmptyTryOnDraft();
  ctx.setDraft = (draft, key = ctx.draftKey()) => {
    if (hasTryOnDraft(draft)) ctx.tryOn.drafts.set(key, draft);
    else ctx.tryOn.drafts.delete(key);
  };
  ctx.tryOnActive = (species = ctx.view.species, scene = ctx.view.scene) => ctx.tryOn.mode || hasTryOnDraft(ctx.tryOn.drafts.get(`${species}:${scene}`));
  ctx.speciesHasDraft = (species) => ['normal', 'focus', 'music'].some((scene) => hasTryOnDraft(ctx.tryOn.drafts.get(`${species}:${scene}`)));

  // What the cards and signatures read.
  ctx.cardView = () => ({
    shop: ctx.state.shop, species: ctx.view.species, scene: ctx.view.scene, desktopSpecies: ctx.desktopSpecies(),
    headphoneMode: ctx.state.config.headphoneMode, now: ctx.now(), tryOnActive: ctx.tryOnActive(), tryOnMode: ctx.tryOn.mode,
    draft: ctx.currentDraft(), discovered: ctx.discovered(),
  });
  ctx.discovered = () => getDiscoveredSpeciesCount(ctx.state.fishing);
  const signatureView = () => ({
    ...ctx.cardView(), fishing: ctx.state.fishing, collapsed: ctx.view.collapsed, customKeyboards: ctx.customKeyboards(), config: ctx.state.config,
  });
  ctx.signatures = () => {
    const v = signatureView();
    const structure = structureSignature(v);
    return { structure, state: stateSignature(v, structure) };
  };
  ctx.storeSignatures = () => {
    const s = ctx.signatures();
    ctx.view.structSig = s.structure;
    ctx.view.stateSig = s.state;
  };

  ctx.toastEl = $('shop-toast');
  ctx.plaza = plazaSlot;
  ctx.shelf = createShelfView(ctx);
  ctx.picker = createSpeciesPicker(ctx);
  ctx.sceneBar = createSceneBar(ctx);
  ctx.dock = createStarDock(ctx);
  ctx.tryon = createTryOnController(ctx);
  const no = () => false;
  // The accessory spotlight and the checkout load after the first frame (or on first use); until then they
  // answer as closed, and what reaches them (an open, a redeem's result) waits for them.
  ctx.spotlight = lazyController(() => import('./accessorySpotlight.js?v=1').then((m) => m.createAccessorySpotlight(ctx)), {
    answers: {
      isOpen: no, selectedItem: () => null, selectedOwned: no, fitsSpecies: no, colorEditInProgress: no, eyedropperPicking: no,
      previewSent: no, colorPickerOpen: no, colorPickerClosedRecently: no,
    },
    idle: ['render', 'resume', 'pauseTurntable', 'close', 'flushColorCommit', 'cancelColorCommit', 'clearPreviewSent'],
  });
  ctx.checkout = lazyController(() => import('./checkoutModalController.js?v=1').then((m) => m.createCheckoutModalController({
    shellApi: shell, invoke, emit: (event, payload) => ctx.afterSpends(() => emit(event, payload)),
    checkoutBackdropEl: $('shop-tryon-checkout'), checkoutBodyEl: $('checkout-body'), checkoutTotalsEl: $('checkout-totals'),
    checkoutSubEl: $('checkout-sub'), checkoutConfirmBtn: $('checkout-confirm'), checkoutCloseBtn: $('checkout-close'), checkoutCancelBtn: $('checkout-cancel'),
    getState: () => ctx.state, getShop: () => ctx.state.shop, getActiveSpecies: () => ctx.view.species, getActiveScene: () => ctx.view.scene,
    getShopNowMs: ctx.now, getCurrentTryOnDraft: ctx.currentDraft, getTryOnKey: () => ctx.draftKey(), getTryOnDraftMap: () => ctx.tryOn.drafts,
    setTryOnMode: (on) => { ctx.tryOn.mode = !!on; }, setComparingOriginal: (on) => ctx.tryon.setComparing(on),
    getApplyingTryOnBatch: () => ctx.tryOn.applying, setApplyingTryOnBatch: (on) => { ctx.tryOn.applying = !!on; },
    getSlotLabel: ctx.tryon.slotLabel, getSceneLabel: ctx.tryon.sceneLabel, resolveColorLabel: ctx.tryon.colorLabel,
    hideToast: () => ctx.toast.hide(), showToast: (t) => ctx.toast.show(t), saveStandaloneShop: ctx.saveStandaloneShop,
    renderTryOnToggle: () => ctx.tryon.renderToggle(), renderTryOnBar: () => ctx.tryon.renderDock(), renderAll: () => render(true),
  })), { answers: { isOpen: no }, idle: ['closeCheckoutModal'] });
  ctx.styles = createStyleSections(ctx);
  // The rod cards are built with the shelves; the rod spotlight loads as the accessory one does.
  const rodShelf = createRodShelf(ctx);
  const rodSpot = lazyController(() => import('./rodSpotlightController.js?v=1').then((m) => m.createRodSpotlightController(ctx)), {
    answers: { isOpen: no, selected: () => null }, idle: ['close', 'render', 'startLoop', 'stopLoop'],
  });
  ctx.rods = {
    buildBody: rodShelf.buildBody, patchCard: rodShelf.patchCard,
    open: (id) => rodSpot.open(id), close: () => rodSpot.close(), render: () => rodSpot.render(), isOpen: () => rodSpot.isOpen(),
    selected: () => rodSpot.selected(), startLoop: () => rodSpot.startLoop(), stopLoop: () => rodSpot.stopLoop(),
    onRedeemResult: (p) => rodSpot.onRedeemResult(p),
  };
  const plazaPanel = inShell ? mountKbPlaza(ctx) : null;
  // Settles once every controller loaded after the first frame is in.
  ctx.controllersLoaded = () => Promise.all([ctx.spotlight, ctx.checkout, rodSpot, plazaPanel, ctx.styles.preview].map((c) => c && whenLoaded(c))).then(() => {});

  // --- Render ---

  function renderChrome() {
    ctx.picker.render();
    ctx.tryon.renderToggle();
    ctx.sceneBar.render();
    ctx.tryon.renderEquippedBar();
    ctx.tryon.renderDock();
  }

  function renderSpotlights() {
    ctx.dock.render();
    ctx.spotlight.render();
    if (ctx.checkout.isOpen()) ctx.checkout.renderCheckoutModal();
    ctx.rods.render();
    ctx.styles.renderSpotlight();
    ctx.styles.renderBubbleScales();
  }

  function render(full = true) {
    if (full) ctx.renders.full += 1;
    renderChrome();
    const sig = ctx.signatures();
    if (full || sig.structure !== ctx.view.structSig) {
      ctx.view.structSig = sig.structure;
      ctx.view.stateSig = sig.state;
      ctx.shelf.rebuild();
    } else if (sig.state !== ctx.view.stateSig) {
      ctx.view.stateSig = sig.state;
      ctx.renders.patches += 1;
      if (!ctx.shelf.patch()) {
        ctx.view.structSig = sig.structure;
        ctx.shelf.rebuild();
      }
    }
    renderSpotlights();
    if (full && ctx.renders.firstFullAt === null) ctx.renders.firstFullAt = performance.now();
  }
  ctx.render = render;

  // --- Events of the pet window ---

  function onStateUpdate(payload) {
    if (!isObj(payload)) return;
    const s = ctx.state;
    const prevDesktop = ctx.desktopSpecies();
    const prevDocked = s.edgeDocked;
    for (const [key, value] of Object.entries(payload)) {
      if (key === 'config' && isObj(value)) s.config = { ...s.config, ...value };
      else if (key === 'shop') { if (isObj(value)) ctx.setShop(value, { activeOutfitScene: value.activeOutfitScene }); } else if (key === 'fishing') { if (isObj(value)) s.fishing = sanitizeFishingState(value); } else if (key !== 'config') s[key] = value;
    }
    const desktop = ctx.desktopSpecies();
    const attention = ctx.spotlight.isOpen() || ctx.tryOnActive();
    if (ctx.view.firstStateSeen) {
      if (!attention && desktop !== prevDesktop) ctx.view.species = desktop;
    } else {
      ctx.view.firstStateSeen = true;
      const item = ctx.spotlight.selectedItem();
      if (!ctx.view.speciesPicked && !ctx.tryOnActive() && (!ctx.spotlight.isOpen() || ctx.spotlight.fitsSpecies(desktop))) ctx.view.species = desktop;
      const active = s.shop && s.shop.activeOutfitScene;
      if (!ctx.view.scenePicked && !item && !ctx.tryOnActive() && ['normal', 'focus', 'music'].includes(active)) ctx.view.scene = active;
      ctx.styles.reloadWorkingBubbleScale();
    }
    if (doc.visibilityState === 'hidden') {
      ctx.view.deferredRender = true;
      return;
    }
    const sig = ctx.signatures();
    if (sig.state !== ctx.view.stateSig) {
      renderChrome();
      if (ctx.spotlight.colorEditInProgress()) ctx.spotlight.markPickerPending();
      else {
        ctx.view.stateSig = sig.state;
        if (sig.structure !== ctx.view.structSig) {
          ctx.view.structSig = sig.structure;
          ctx.shelf.rebuild();
        } else {
          ctx.renders.patches += 1;
          if (!ctx.shelf.patch()) ctx.shelf.rebuild();
        }
      }
    } else if (s.edgeDocked !== prevDocked || ctx.tryOnActive()) ctx.tryon.renderDock();
    renderSpotlights();
  }

  // --- Visibility ---

  function goInactive(reason) {
    if (reason === 'blur_timeout' && doc.visibilityState !== 'hidden' && (ctx.spotlight.eyedropperPicking() || ctx.spotlight.colorPickerOpen())) return;
    ctx.view.pageActive = false;
    ctx.tryon.setComparing(false);
    if (doc.visibilityState === 'hidden' && ctx.shelf.cancelThumbnails()) ctx.view.deferredFull = true;
    ctx.sceneBar.stop();
    ctx.rods.stopLoop();
    ctx.dock.pause(true);
    const spotlightOpen = ctx.spotlight.isOpen();
    if (ctx.tryOnActive()) {
      if (spotlightOpen) ctx.spotlight.pauseTurntable();
      ctx.emit('shop-preview-outfit', { slots: null });
    }
    if (!spotlightOpen) ctx.tryon.clearLeasedPreview();
    else {
      ctx.spotlight.pauseTurntable();
      if (ctx.view.previewedSpecies || ctx.view.previewedScene || ctx.spotlight.previewSent() || !ctx.spotlight.selectedOwned()) ctx.tryon.clearAccessoryPreview();
    }
  }

  function goActive() {
    ctx.view.pageActive = true;
    ctx.dock.pause(false);
    ctx.dock.sync(false, 'shop_focus');
    if (ctx.view.deferredRender || ctx.view.deferredFull) {
      const full = ctx.view.deferredFull;
      ctx.view.deferredRender = false;
      ctx.view.deferredFull = false;
      render(full);
    }
    if (ctx.rods.isOpen()) ctx.rods.startLoop();
    if (ctx.spotlight.isOpen()) ctx.spotlight.resume();
    else if (ctx.tryOnActive()) ctx.tryon.sendOutfitPreview({ ensureAwake: false, triggerReact: false });
    else if (ctx.view.scene !== 'normal') ctx.sceneBar.sendScenePreview();
  }

  // --- Keys ---

  function onEscape(e) {
    if (e.key !== 'Escape') return;
    if (ctx.plaza.isOpen()) { ctx.plaza.close(); return; }
    if (ctx.picker.isOpen()) { ctx.picker.close({ returnFocus: true }); return; }
    if (ctx.checkout.isOpen()) { ctx.checkout.closeCheckoutModal(); return; }
    if (ctx.styles.isOpen()) { ctx.styles.closeSpotlight(); return; }
    if (ctx.rods.isOpen()) { ctx.rods.close(); return; }
    if (ctx.spotlight.eyedropperPicking()) { e.preventDefault(); return; }
    if (e.defaultPrevented || ctx.spotlight.colorPickerOpen() || ctx.spotlight.colorPickerClosedRecently()) return;
    if (ctx.spotlight.isOpen()) ctx.spotlight.close();
  }

  // --- Deep links and focus events ---

  function openItem({ keyboardId, bubbleId, rodId, accessoryId } = {}) {
    if (keyboardId) {
      ctx.shelf.jumpTo('keyboard');
      ctx.styles.openSpotlight('keyboard', keyboardId);
    } else if (bubbleId) {
      ctx.shelf.jumpTo('bubble');
      ctx.styles.openSpotlight('bubble', bubbleId);
    } else if (rodId) {
      ctx.shelf.jumpTo('rod');
      ctx.rods.open(rodId);
    } else if (accessoryId) ctx.spotlight.open(accessoryId);
  }

  function applyDeepLink() {
    let q;
    try {
      q = new URLSearchParams(win.location.search);
    } catch {
      return;
    }
    const section = q.get('section');
    if (section) setTimeout(() => ctx.shelf.jumpTo(section), LINK_SECTION_DELAY_MS);
    const keyboard = q.get('keyboard');
    const bubble = q.get('bubble');
    const rod = q.get('rod');
    const item = q.get('item');
    setTimeout(() => {
      if (keyboard) openItem({ keyboardId: keyboard });
      else if (bubble) openItem({ bubbleId: bubble });
      else if (rod) openItem({ rodId: rod });
      else if (item) openItem({ accessoryId: item });
    }, LINK_ITEM_DELAY_MS);
  }

  // --- Start-up ---

  const payloadOf = (e) => (e && 'payload' in e ? e.payload : e);
  let refreshTimer = null;

  async function start() {
    doc.addEventListener('keydown', onEscape);
    doc.addEventListener('visibilitychange', () => (doc.visibilityState === 'hidden' ? goInactive('hidden') : goActive()));
    win.addEventListener('pagehide', () => goInactive('pagehide'));
    await listen('pet-state-update', (e) => onStateUpdate(payloadOf(e)));
    ctx.emit('pet-action', { action: 'request_state' });
    ctx.dock.sync(false, 'shop_open');
    const listeners = [
      ['stars-sync-result', (p) => ctx.dock.onSyncResult(p)],
      ['fishing-state-updated', (p) => { if (isObj(p)) { ctx.state.fishing = sanitizeFishingState(p); render(true); } }],
      ['shop-window-visibility', (p) => {
        if (!isObj(p)) return;
        if (p.active === false) goInactive(p.reason);
        else if (p.active === true && doc.visibilityState !== 'hidden') goActive();
      }],
      ['shop-focus-section', (p) => { if (isObj(p) && p.section) setTimeout(() => ctx.shelf.jumpTo(p.section), FOCUS_SECTION_DELAY_MS); }],
      ['shop-focus-item', (p) => { if (isObj(p)) setTimeout(() => openItem(p), FOCUS_ITEM_DELAY_MS); }],
      ['shop-redeem-result', (p) => ctx.spotlight.onRedeemResult(p)],
      ['shop-equip-result', (p) => ctx.spotlight.onEquipResult(p)],
      ['shop-tryon-apply-result', (p) => ctx.checkout.handleTryOnApplyResult(isObj(p) ? p : { ok: false })],
      ['shop-redeem-keyboard-result', (p) => ctx.styles.onRedeemResult('keyboard', p)],
      ['shop-redeem-bubble-result', (p) => ctx.styles.onRedeemResult('bubble', p)],
      ['shop-redeem-rod-result', (p) => ctx.rods.onRedeemResult(p)],
    ];
    const subscribed = Promise.all(listeners.map(([event, fn]) => listen(event, (e) => fn(payloadOf(e)))));
    if (inShell) ctx.styles.startCustomKeyboards();
    refreshTimer = setInterval(() => {
      if (doc.visibilityState === 'hidden') return;
      if (ctx.signatures().state !== ctx.view.stateSig) render(true);
    }, REFRESH_MS);
    render(true);
    applyDeepLink();
    await subscribed;
  }

  return { ctx, start, render, onStateUpdate, dispose: () => clearInterval(refreshTimer) };
}

export { createShopPage, withPageFields };
