// The aquarium window: tabs, header, the tank, the collection views and the workshop, on the page's own
// copy of the fishing record. Changes go to local storage and to the pet window as events.
import * as Bridge from '../ui/shellBridge.js?v=16';
import { h, clear } from '../ui/domBuild.js?v=1';
import { FISHING_STORAGE_KEY, sanitizeFishingState, getDailyStarProgress, getDiscoveredSpeciesCount, getDiscoveredShinyCount, getAllOwnedSpecimens,
  getAquariumSpecimens, toggleSpecimenInTank, setTankSpecimens, clearTankSpecimens, autoCurateTopSpecimens, setTankTheme, setEquippedTitle,
  isValidTankThemePref } from '../engine/fishingStore.js?v=1';
import { getTankThemeMeta, MAX_AQUARIUM_CAPACITY, isValidFishId } from '../engine/fishingCatalog.js?v=1';
import { FISHING_ACHIEVEMENTS, SHINY_COLLECTION_GRAND_REWARD, getEquippedTitleMeta, getOwnedGiantSpecimensCount } from '../engine/fishingAchievements.js?v=1';
import { computeBasketExchangeValue, ROD_UPGRADE_CATALOG, FISHING_BAIT_CATALOG, getRodUpgradeCost, getRodUpgradeChance } from '../engine/fishingWorkshop.js?v=1';
import { preloadFishingArtPack, onSpriteReady, resolveTankThemeForTime, drawArtFish, drawArtWorkshopRodStage, drawArtFishingRodPreview } from '../engine/fishingArtPack.js?v=5';
import { SHOP_STORAGE_KEY, readShopRecord, getOwnedRodIds, isRodOwned } from '../engine/fishingShopView.js?v=1';
import { createFishingWorkshopPanel } from '../ui/fishingWorkshopPanel.js?v=1';
import { createWorkshopHost } from './workshopHost.js?v=1';
import { createTankView } from './tankView.js?v=1';
import { buildDexViewModel, buildSpotlightModel, buildAchievementsViewModel, spotlightPixelScale } from './collection.js?v=1';
import { renderHeader, renderStatDock, renderThemeControl, renderManager, renderDex, renderSpotlight, renderAchievements } from './views.js?v=1';
import { buildDemoFishingRecord, DEMO_SHOP } from './demoRecords.js?v=1';
import { createSeededRandom } from '../engine/random.js?v=1';
import { buildFishingLeaderboardPayload, resolveSpeciesFromSkinId } from '../engine/leaderboardProtocol.js?v=1';
import { createLeaderboardOverlayController } from '../ui/leaderboardOverlay.js?v=1';
import { createToastController } from '../ui/toast.js?v=1';
import { loadLocalShop, loadLocalFishing } from '../ui/desktopStoreSync.js?v=1';

const TABS = ['tank', 'dex', 'ach', 'workshop'];
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const payloadOf = (event) => event?.payload ?? event;

function createAquariumPage({ doc = document, win = window, storage = win.localStorage, params = new URLSearchParams(win.location.search) } = {}) {
  const inShell = Bridge.isShellDesktop();
  const demo = !inShell && (params.has('demo') || params.has('preview'));
  const seed = demo && params.has('seed') ? Number(params.get('seed')) : NaN;
  const random = Number.isFinite(seed) ? createSeededRandom(seed) : Math.random;
  const $ = (id) => doc.getElementById(id);
  const dom = {
    root: $('aq-root'), tabs: $('aq-tabs'), titleBadge: $('title-badge'), starPill: $('star-pill'), goFishing: $('go-fishing'), boardBtn: $('btn-aqua-leaderboard'), stage: $('tank-stage'), canvas: $('tank-canvas'),
    themeBtn: $('theme-btn'), themeMenu: $('theme-menu'), feedBtn: $('feed-btn'), managerBtn: $('manager-btn'), managerPill: $('manager-pill'), tip: $('hover-tip'),
    empty: $('tank-empty'), dock: $('stat-dock'), manager: $('manager-modal'), spotlight: $('spotlight'), toast: $('aq-toast'),
    panels: Object.fromEntries(TABS.map((t) => [t, $(`panel-${t}`)])),
  };
  const st = {
    record: demo ? buildDemoFishingRecord() : loadLocalFishing({ storage }),
    shop: demo ? readShopRecord(DEMO_SHOP) : readShopRecord(loadLocalShop({ raw: true, storage })),
    soundOn: true, volume: 0.65, tab: TABS.includes(params.get('tab')) ? params.get('tab') : 'tank', dex: { status: 'all', zone: 'all', rarity: 'all' }, dexMenu: null,
    achFilter: 'all', titleMenu: false, manager: { open: false, filter: 'all' }, spot: null, spotCanvas: null, disposed: false, raf: 0, last: 0, t: 0,
    artTimer: 0, hour: Number.isFinite(Number(params.get('hour'))) && params.get('hour') !== null ? Number(params.get('hour')) : null,
  };
  const themeQuery = params.get('theme');
  if (isValidTankThemePref(themeQuery)) st.record = { ...st.record, tankTheme: themeQuery };
  const now = () => Date.now();
  const visible = () => !doc.hidden;

  const toaster = createToastController({
    el: dom.toast, defaultDurationMs: 1800,
    onShow: (node, text) => { node.textContent = text; node.hidden = false; },
    onHide: (node) => { node.hidden = true; },
  });
  const toast = (text) => toaster.show(text);
  const skinOf = () => {
    const skin = Bridge.loadInitialConfig().skin;
    return typeof skin === 'string' && skin ? skin : 'liquid_black';
  };
  const board = createLeaderboardOverlayController({
    mountEl: doc.body, game: 'fishing', spacious: true, onToast: toast,
    getBackfillPayload: () => buildFishingLeaderboardPayload(st.record, {
      petSpecies: resolveSpeciesFromSkinId(skinOf()), titleLabel: getEquippedTitleMeta(st.record)?.label ?? '',
    }),
  });
  const emit = (event, payload) => {
    if (!inShell) return;
    try {
      Promise.resolve(Bridge.emit(event, payload)).catch(() => {});
    } catch {
      // the pet window catches up on its next broadcast
    }
  };
  const writeRecord = () => {
    if (demo) return;
    try {
      storage?.setItem(FISHING_STORAGE_KEY, JSON.stringify(st.record));
    } catch {
      // storage blocked: the event still goes out
    }
  };
  const announce = (pref) => {
    writeRecord();
    emit('fishing-pref-update', pref);
  };
  const themePref = () => (isValidTankThemePref(st.record.tankTheme) ? st.record.tankTheme : 'auto');
  const clockTheme = () => resolveTankThemeForTime('auto', st.hour ?? new Date());
  const themeId = () => (themePref() === 'auto' ? clockTheme() : themePref());
  const effectiveRodId = () => (st.record.equippedRodId && isRodOwned(st.shop, st.record.equippedRodId) ? st.record.equippedRodId : 'rod_bamboo');

  function openFishing() {
    if (!inShell) {
      win.open('./fishing.html?preview=1', '_blank');
      return;
    }
    Promise.resolve(Bridge.invoke('open_fishing_overlay')).catch(() => {});
  }

  function openShop(focus, delay) {
    if (!inShell) {
      const q = focus.section ? `section=${encodeURIComponent(focus.section)}` : focus.accessoryId ? `item=${encodeURIComponent(focus.accessoryId)}`
        : focus.keyboardId ? `keyboard=${encodeURIComponent(focus.keyboardId)}` : `bubble=${encodeURIComponent(focus.bubbleId)}`;
      win.open(`./shop.html?${q}`, '_blank');
      return;
    }
    Promise.resolve(Bridge.invoke('open_shop_window')).catch(() => {});
    win.setTimeout(() => emit(focus.section ? 'shop-focus-section' : 'shop-focus-item', focus), delay);
  }

  let panel = null;
  const host = createWorkshopHost({
    getRecord: () => st.record, setRecord: (r) => { st.record = r; }, getShopOwnedRodIds: () => getOwnedRodIds(st.shop),
    persist: (action, pref) => {
      writeRecord();
      if (action) emit('fishing-workshop-action', action);
      if (pref) emit('fishing-pref-update', pref);
    },
    refresh: () => { renderHeaderAndDock(); panel?.render(); }, toast, getPanel: () => panel, isShowing: () => st.tab === 'workshop' && visible(),
    reduceMotion: () => Boolean(win.matchMedia?.('(prefers-reduced-motion: reduce)').matches), sound: () => ({ on: st.soundOn, volume: st.volume }),
    openRodShop: () => openShop({ section: 'rod' }, 180), win, random,
  });

  const tank = createTankView({
    stage: dom.stage, canvas: dom.canvas, tip: dom.tip, getRecord: () => st.record, getThemeId: themeId, onSpotlight: (id, v) => openSpotlight(id, v),
    isActive: () => st.tab === 'tank', sound: () => ({ on: st.soundOn, volume: st.volume }), win, random,
  });

  function tabBadges() {
    const basket = computeBasketExchangeValue(st.record.workshop);
    return {
      tank: `${getAquariumSpecimens(st.record).length}/${MAX_AQUARIUM_CAPACITY}`, dex: `${getDiscoveredSpeciesCount(st.record)}/100`,
      ach: `${Object.keys(st.record.achievementsUnlocked).length}/${FISHING_ACHIEVEMENTS.length}`,
      workshop: basket.totalFish > 0 ? `${basket.totalFish}条` : `${st.record.workshop.scales}◈`,
    };
  }

  function renderHeaderAndDock() {
    renderHeader(dom, { titleMeta: getEquippedTitleMeta(st.record), badges: tabBadges(), stars: st.shop.stars, starProgress: getDailyStarProgress(st.record) });
    renderStatDock(dom.dock, {
      discovered: getDiscoveredSpeciesCount(st.record), shiny: getDiscoveredShinyCount(st.record), giants: getOwnedGiantSpecimensCount(st.record),
      totalCatches: st.record.totalCatches, totalStars: st.record.totalStarsFromFishing,
    }, {
      dex: () => { st.dex.status = 'all'; switchTab('dex'); }, shiny: () => { st.dex.status = 'shiny_only'; switchTab('dex'); },
      giants: () => openManager('giant'),
    });
    dom.managerPill.textContent = `${getAquariumSpecimens(st.record).length}/${MAX_AQUARIUM_CAPACITY}`;
    renderTheme();
    renderEmptyPanel();
  }

  function renderTheme() {
    renderThemeControl(dom.themeBtn, dom.themeMenu, { pref: themePref(), effective: themeId(), clockLabel: getTankThemeMeta(clockTheme()).label }, chooseTheme);
    dom.stage.classList.toggle('dark', getTankThemeMeta(themeId()).darkMode);
  }

  function renderEmptyPanel() {
    const empty = getAquariumSpecimens(st.record).length === 0;
    dom.empty.hidden = !empty;
    if (!empty) return;
    if (getDiscoveredSpeciesCount(st.record) > 0 || Object.keys(st.record.speciesRecords).length > 0) {
      clear(dom.empty).append(h('b', {}, '已收集的鱼儿都在休息中'),
        h('p', {}, `点击右上角「展缸管理」或前往「鱼类图鉴」，即可自由挑选最多 ${MAX_AQUARIUM_CAPACITY} 条鱼入缸展示。`));
    } else {
      clear(dom.empty).append(h('b', {}, '水族馆还空着呢'), h('p', {}, `首次钓到的普通或异色鱼标本都会按历史最重纪录入住水族馆（最多同时展示 ${MAX_AQUARIUM_CAPACITY} 条）。`),
        h('button', { type: 'button', class: 'btn primary', onclick: openFishing }, '立刻抛第一竿'));
    }
  }

  function chooseTheme(value) {
    st.record = setTankTheme(st.record, value, now());
    announce({ tankTheme: value });
    dom.themeMenu.hidden = true;
    renderTheme();
    toast(value === 'auto' ? `鱼缸景致已设为自动（当前：${getTankThemeMeta(clockTheme()).label}）` : `已切换为「${getTankThemeMeta(value).label}」`);
  }

  function tankChanged() {
    announce({ tankSpecimenKeys: st.record.tankSpecimenKeys });
    fullRefresh();
  }

  function openManager(filter = st.manager.filter) {
    st.manager = { open: true, filter };
    renderManagerModal();
  }

  function renderManagerModal() {
    if (!st.manager.open) return;
    renderManager(dom.manager, { entries: getAllOwnedSpecimens(st.record), filter: st.manager.filter, tankCount: st.record.tankSpecimenKeys.length }, {
      close: closeManager, filter: (f) => { st.manager.filter = f; renderManagerModal(); },
      toggle: (e) => {
        const r = toggleSpecimenInTank(st.record, e.species.id, e.isShiny, now());
        if (!r.ok) {
          if (r.reason === 'tank_full') toast(`水族馆已满 ${MAX_AQUARIUM_CAPACITY}/${MAX_AQUARIUM_CAPACITY}，请先点击移除 1 条鱼`);
          return;
        }
        st.record = r.state;
        tankChanged();
      },
      curate: () => {
        st.record = autoCurateTopSpecimens(st.record, now());
        tankChanged();
        toast(`已精选 Top ${st.record.tankSpecimenKeys.length} 珍稀鱼群入缸`);
      },
      clear: () => {
        st.record = clearTankSpecimens(st.record, now());
        tankChanged();
        toast('已清空鱼缸展示');
      },
    });
  }

  function closeManager() {
    st.manager.open = false;
    dom.manager.hidden = true;
  }

  function renderDexPanel() {
    const vm = buildDexViewModel(st.record, st.dex);
    renderDex(dom.panels.dex, vm, {
      openMenu: st.dexMenu, menu: (kind) => { st.dexMenu = st.dexMenu === kind ? null : kind; renderDexPanel(); },
      pick: (kind, value) => { st.dex[kind] = value; st.dexMenu = null; renderDexPanel(); },
      status: (value) => { st.dex.status = value; renderDexPanel(); }, open: openSpotlight,
    });
  }

  function openSpotlight(speciesId, variant) {
    if (!isValidFishId(speciesId)) return;
    st.spot = { speciesId, variant: variant ?? null };
    renderSpotlightModal();
    startLoop();
  }

  function renderSpotlightModal() {
    if (!st.spot) return;
    const m = buildSpotlightModel(st.record, st.spot.speciesId, st.spot.variant);
    st.spot.variant = m.variant;
    st.spot.model = m;
    st.spotCanvas = renderSpotlight(dom.spotlight, m, {
      close: closeSpotlight, variant: (v) => { st.spot.variant = v; renderSpotlightModal(); },
      manage: () => { closeSpotlight(); openManager(); },
      action: () => {
        if (m.action.kind === 'fish') {
          closeSpotlight();
          openFishing();
          return;
        }
        const r = toggleSpecimenInTank(st.record, m.species.id, m.isShiny, now());
        if (!r.ok) {
          if (r.reason === 'tank_full') toast(`水族馆已满 ${MAX_AQUARIUM_CAPACITY}/${MAX_AQUARIUM_CAPACITY}，请先在展缸管理中移出 1 条`);
          return;
        }
        st.record = r.state;
        const label = m.isShiny ? `✨ 异色 ${m.species.name}` : m.species.name;
        tankChanged();
        toast(r.visible ? `已将「${label}」放入水族馆 (${r.tankCount}/${MAX_AQUARIUM_CAPACITY})` : `已将「${label}」移出水族馆`);
      },
    });
  }

  function closeSpotlight() {
    st.spot = null;
    st.spotCanvas = null;
    dom.spotlight.hidden = true;
  }

  function renderAchPanel() {
    renderAchievements(dom.panels.ach, buildAchievementsViewModel(st.record, { filter: st.achFilter }), {
      titleMenuOpen: st.titleMenu, titleMenu: () => { st.titleMenu = !st.titleMenu; renderAchPanel(); },
      wear: wearTitle, filter: (f) => { st.achFilter = f; renderAchPanel(); },
      shop: (focus) => openShop(focus, 140),
      grand: (n) => {
        const r = SHINY_COLLECTION_GRAND_REWARD;
        if (n.kind === 'title') {
          if (Object.keys(st.record.shinyRecords).length >= r.count) wearTitle(r.titleId);
          else toast(n.lockedToast);
        } else openShop(n.kind === 'keyboard' ? { keyboardId: r.keyboardId } : { bubbleId: r.bubbleId }, 140);
      },
    });
  }

  function wearTitle(titleId) {
    st.titleMenu = false;
    const before = st.record.equippedTitleId;
    st.record = setEquippedTitle(st.record, titleId, now());
    if (st.record.equippedTitleId === before) {
      renderAchPanel();
      return;
    }
    announce({ equippedTitleId: st.record.equippedTitleId });
    fullRefresh();
    const meta = getEquippedTitleMeta(st.record);
    toast(meta ? `已佩戴称号「${meta.label}」` : '已取消佩戴称号');
  }

  function ensurePanel() {
    if (panel) return panel;
    panel = createFishingWorkshopPanel({
      container: dom.panels.workshop, getFishingState: () => host.panelRecord(), getEffectiveRodId: effectiveRodId, getOwnedRodIds: () => getOwnedRodIds(st.shop),
      catalog: { ROD_UPGRADE_CATALOG, FISHING_BAIT_CATALOG, getRodUpgradeCost, getRodUpgradeChance }, drawRodStage: drawArtWorkshopRodStage,
      drawRodPreview: drawArtFishingRodPreview, reduceMotion: () => Boolean(win.matchMedia?.('(prefers-reduced-motion: reduce)').matches), win,
      onExchangeAll: () => host.exchange('all'), onExchangeBucket: (b) => host.exchange(b), onUpgradeRod: (id) => host.upgrade(id),
      onBuyBait: (id, n) => host.buyBait(id, n), onEquipBait: (id) => host.equipBait(id), onGoFishing: openFishing,
      onSelectRod: (id) => host.selectRod(id), onOpenRodShop: () => openShop({ section: 'rod' }, 180),
    });
    return panel;
  }

  function renderActiveTab() {
    if (st.tab === 'dex') renderDexPanel();
    else if (st.tab === 'ach') renderAchPanel();
    else if (st.tab === 'workshop') ensurePanel().render();
  }

  function fullRefresh() {
    renderHeaderAndDock();
    tank.sync();
    renderActiveTab();
    if (st.manager.open) renderManagerModal();
    if (st.spot) renderSpotlightModal();
  }

  function switchTab(tab) {
    const next = TABS.includes(tab) ? tab : 'tank';
    dom.themeMenu.hidden = true;
    st.titleMenu = false;
    st.dexMenu = null;
    if (host.pending && next !== 'workshop') host.finishPending();
    st.tab = next;
    for (const t of TABS) {
      dom.panels[t].hidden = t !== next;
      dom.tabs.querySelector(`[data-tab="${t}"]`).setAttribute('aria-selected', String(t === next));
    }
    if (next === 'tank') {
      tank.resize();
      startLoop();
    }
    renderActiveTab();
    if (panel || next === 'workshop') ensurePanel().setActive(next === 'workshop' && visible());
  }

  function loop(t) {
    st.raf = 0;
    if (st.disposed || doc.hidden) return;
    const dt = st.last ? Math.min(0.05, Math.max(0.001, (t - st.last) / 1000)) : 1 / 60;
    st.last = t;
    st.t += dt;
    if (st.tab === 'tank') tank.step(dt, st.t);
    if (st.spotCanvas && st.spot?.model) drawSpotlightStage();
    if (st.tab === 'tank' || st.spot) st.raf = win.requestAnimationFrame(loop);
  }

  function startLoop() {
    if (st.raf || st.disposed || doc.hidden) return;
    st.last = 0;
    st.raf = win.requestAnimationFrame(loop);
  }

  function drawSpotlightStage() {
    const c = st.spotCanvas;
    const m = st.spot.model;
    const dpr = Math.min(2, win.devicePixelRatio || 1);
    if (c.width !== 216 * dpr) {
      c.width = 216 * dpr;
      c.height = 196 * dpr;
    }
    const ctx = c.getContext('2d');
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.clearRect(0, 0, 216, 196);
    const g = ctx.createRadialGradient(108, 153, 0, 108, 153, 66);
    g.addColorStop(0, 'rgba(38, 64, 72, 0.16)');
    g.addColorStop(1, 'rgba(38, 64, 72, 0)');
    ctx.save();
    ctx.scale(1, 16 / 66);
    ctx.fillStyle = g;
    ctx.fillRect(42, (153 - 66) * (66 / 16), 132, 132 * (66 / 16));
    ctx.restore();
    for (let i = 0; i < 4; i += 1) {
      const y = 170 - ((st.t * 18 + i * 40) % 150);
      ctx.strokeStyle = 'rgba(120, 170, 190, 0.5)';
      ctx.strokeRect(Math.round(40 + i * 42 + Math.sin(st.t + i) * 4) + 0.5, Math.round(y) + 0.5, 3, 3);
    }
    drawArtFish(ctx, m.species, { x: 108, y: 94 + Math.sin(1.6 * st.t) * 3, facing: 1, phase: 0.78 * st.t, pixelScale: spotlightPixelScale(m.species.shapeType),
      isShiny: m.unlocked && m.isShiny, isGiant: m.isGiant, silhouette: !m.unlocked, showRarityFx: m.unlocked });
  }

  function replaceRecord(value) {
    st.record = sanitizeFishingState(value);
    host.onIncomingRecord(st.record);
    fullRefresh();
  }

  const listeners = {
    'pet-state-update': (event) => {
      const p = payloadOf(event);
      if (!isObject(p)) return;
      const cfg = isObject(p.config) ? p.config : {};
      if (typeof cfg.soundEnabled === 'boolean') st.soundOn = cfg.soundEnabled;
      if (typeof cfg.soundVolume === 'number') st.volume = cfg.soundVolume;
      if (isObject(p.shop)) st.shop = readShopRecord(p.shop);
      if (isObject(p.fishing)) replaceRecord(p.fishing);
      else fullRefresh();
    },
    'fishing-state-updated': (event) => {
      const p = payloadOf(event);
      if (isObject(p)) replaceRecord(p);
    },
    'shop-state-updated': (event) => {
      const p = payloadOf(event);
      if (!isObject(p)) return;
      st.shop = readShopRecord(p);
      renderHeaderAndDock();
      panel?.render();
    },
    'fishing-achievement-unlocked': (event) => {
      const p = payloadOf(event);
      if (!isObject(p)) return;
      const parts = [];
      for (const a of Array.isArray(p.achievements) ? p.achievements : []) {
        if (!isObject(a) || !a.name) continue;
        const title = isObject(a.title) ? a.title.label : a.title;
        parts.push(`🏆 成就「${String(a.name)}」${Number(a.stars) > 0 ? ` +${Number(a.stars)}✦` : ''}${title ? ` · 称号「${String(title)}」` : ''}`);
      }
      for (const m of Array.isArray(p.milestones) ? p.milestones : []) if (isObject(m) && m.name) parts.push(`🌊 里程碑「${String(m.name)}」已解锁`);
      toast(parts.join('  |  '));
    },
    'aquarium-switch-tab': (event) => {
      const p = payloadOf(event);
      if (isObject(p) && TABS.includes(p.tab)) switchTab(p.tab);
    },
  };
  const sync = Bridge.createMiniWindowSync({ listeners, requestState: !demo });
  const bound = [];
  const on = (target, type, fn, opts) => {
    target.addEventListener(type, fn, opts);
    bound.push([target, type, fn, opts]);
  };

  function onKeyDown(event) {
    if (event.key !== 'Escape') return;
    if (board.isOpen()) board.close();
    else if (st.manager.open) closeManager();
    else if (st.dexMenu) { st.dexMenu = null; renderDexPanel(); }
    else if (st.titleMenu) { st.titleMenu = false; renderAchPanel(); }
    else if (!dom.themeMenu.hidden) dom.themeMenu.hidden = true;
    else if (st.spot) closeSpotlight();
  }

  function onPointerDown(event) {
    if (!dom.themeMenu.hidden && !event.target.closest?.('.theme-menu, #theme-btn')) {
      dom.themeMenu.hidden = true;
      if (event.target.closest?.('#tank-stage')) tank.skipNextClick();
    }
    if (st.dexMenu && !event.target.closest?.('.filter')) {
      st.dexMenu = null;
      renderDexPanel();
    }
    if (st.titleMenu && !event.target.closest?.('.title-menu')) {
      st.titleMenu = false;
      renderAchPanel();
    }
  }

  function onVisibility() {
    if (doc.hidden) {
      if (host.pending) host.finishPending();
      panel?.setActive(false);
      return;
    }
    panel?.setActive(st.tab === 'workshop');
    startLoop();
  }

  function dispose() {
    if (st.disposed) return;
    host.finishPending({ announce: false });
    st.disposed = true;
    if (st.raf) win.cancelAnimationFrame(st.raf);
    win.clearTimeout(st.artTimer);
    resizeObserver?.disconnect();
    stopArt();
    panel?.destroy();
    tank.dispose();
    for (const [target, type, fn, opts] of bound) target.removeEventListener(type, fn, opts);
    sync.dispose();
  }

  let resizeObserver = null;
  let stopArt = () => {};
  function start() {
    dom.root.classList.toggle('demo', demo);
    const unsubscribe = preloadFishingArtPack({ styleId: st.record.artStyle || 'pixel', onReady: () => {
      if (st.artTimer) return;
      st.artTimer = win.setTimeout(() => {
        st.artTimer = 0;
        if (st.tab === 'dex') renderDexPanel();
        else if (st.tab === 'workshop') panel?.render();
        if (st.manager.open) renderManagerModal();
      }, 60);
    } });
    stopArt = unsubscribe;
    on(dom.tabs, 'click', (e) => { const t = e.target.closest?.('[data-tab]')?.dataset.tab; if (t) switchTab(t); });
    on(dom.goFishing, 'click', openFishing);
    if (dom.boardBtn) on(dom.boardBtn, 'click', () => (board.isOpen() ? board.close() : board.open()));
    on(dom.titleBadge, 'click', () => switchTab('ach'));
    on(dom.themeBtn, 'click', () => { dom.themeMenu.hidden = !dom.themeMenu.hidden; });
    on(dom.feedBtn, 'click', () => tank.feed());
    on(dom.managerBtn, 'click', () => openManager('all'));
    on(win, 'keydown', onKeyDown);
    on(doc, 'pointerdown', onPointerDown, true);
    on(doc, 'visibilitychange', onVisibility);
    on(win, 'resize', () => st.tab === 'tank' && tank.resize());
    on(win, 'pagehide', dispose);
    on(win, 'beforeunload', dispose);
    if (typeof ResizeObserver === 'function') {
      resizeObserver = new ResizeObserver(() => st.tab === 'tank' && tank.resize());
      resizeObserver.observe(dom.stage);
    }
    fullRefresh();
    switchTab(st.tab);
    return sync.start();
  }

  return {
    start, dispose, switchTab, openSpotlight, openManager, leaderboard: board,
    get record() { return st.record; },
    get tab() { return st.tab; },
    get tank() { return tank; },
    get host() { return host; },
    get panel() { return panel; },
  };
}

export { createAquariumPage };
