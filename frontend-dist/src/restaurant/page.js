// The restaurant card: the session driven by the frame loop, keys and pointer, bookings into the page's
// record, saves, and the stars and rewards handed to the pet window.
import * as Bridge from '../ui/shellBridge.js?v=16';
import { createMinigameScaleController } from '../ui/minigameScaleController.js?v=1';
import * as Engine from '../engine/restaurantEngine.js?v=1';
import {
  RESTAURANT_STAGES, RESTAURANT_DISHES, RESTAURANT_KITCHEN_THEMES, RESTAURANT_CHAPTERS, DAILY_RESTAURANT_STAR_CAP,
  resolveIngredientSlotFromKeyCode, getDishById, getDishGradeMeta, getKitchenThemeById, isValidKitchenThemeId, getIngredientById,
} from '../engine/restaurantCatalog.js?v=1';
import {
  RESTAURANT_STORAGE_KEY, sanitizeRestaurantState, reconcileRestaurantStates, setSelectedStagePreference, updateRestaurantPreferences,
  recordDishServed, recordStageClear, recordEndlessRun, getTotalStageStars, getUnlockedDishCount, getPerfectDishCount,
  getDailyRestaurantStarProgress,
} from '../engine/restaurantStore.js?v=1';
import {
  RESTAURANT_ACHIEVEMENTS, RESTAURANT_TITLES, RESTAURANT_SHOP_MILESTONES, evaluateRestaurantAchievementsAndMilestones,
  getRestaurantAchievementById, getRestaurantTitleById, computeRestaurantMetrics,
} from '../engine/restaurantAchievements.js?v=1';
import { SHOP_STORAGE_KEY, sanitizeShopState, recordRestaurantBonus, unlockRestaurantMilestones } from '../engine/shopEconomy.js?v=1';
import {
  computeSlotLayout, hitSlot, isOnStove, preloadKitchenArt, renderRestaurantFrame, PIXEL_SCALE, kitchenUrl, dishGrid, drawGrid, GREY, PALETTE,
} from '../engine/restaurantArtRenderer.js?v=1';
import { loadSheet, resolveChefSpecies } from '../engine/restaurantChefSprites.js?v=1';
import * as Sfx from '../engine/sound/minigameAndRecycleSfx.js?v=1';
import { configureAudioIdleSuspendMs, warmupAudioGraph, resolveMinigameAudioVolume } from '../engine/sound/audioContextCore.js?v=1';
import { buildRestaurantLeaderboardPayload, resolveSpeciesFromSkinId } from '../engine/leaderboardProtocol.js?v=1';
import { submitLeaderboard } from '../ui/leaderboardClient.js?v=1';
import { createLeaderboardOverlayController } from '../ui/leaderboardOverlay.js?v=1';
import { createToastController } from '../ui/toast.js?v=1';
import { watchDisplayResolution } from '../ui/displayResolutionWatch.js?v=1';
import { loadLocalShop, loadLocalRestaurant } from '../ui/desktopStoreSync.js?v=1';
import { TOAST_MS, stageLabel, ordersText, timerText, isTimerUrgent, comboChip, stackPopup, resultView, dishPopup, unlockToast, guideKeys } from './texts.js?v=1';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const AUDIO_IDLE_MS = 15000;
const TIER_NAMES = ['早餐小食', '招牌家常', '人气硬菜', '镇店大菜', '厨神大师'];
const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'CapsLock']);

function writeJson(storage, key, value) {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch {
    // storage full or blocked: the page keeps its copy
  }
}

function createEffects() {
  return {
    chefBounce: 0, moodOverride: null, moodSec: 0, wokShake: 0, wokFlash: 0, wokToss: 0, wrongSlot: -1, wrongSlotSec: 0,
    slotPress: [0, 0, 0, 0, 0, 0, 0, 0], flying: [], particles: [], popups: [],
    chefMood(session) {
      if (this.moodSec > 0 && this.moodOverride) return this.moodOverride;
      return session.phase === 'cooking' ? 'focus' : 'idle';
    },
  };
}

function createRestaurantPage({ doc = document, win = window, storage = win.localStorage, params = new URLSearchParams(win.location.search), random = Math.random } = {}) {
  const inShell = Bridge.isShellDesktop();
  const preview = !inShell || params.has('preview');
  const config = Bridge.loadInitialConfig();
  const $ = (id) => doc.getElementById(id);
  const canvas = $('restaurant-canvas');
  const toaster = createToastController({ el: $('dex-toast'), showClass: 'is-show', defaultDurationMs: TOAST_MS.standard });
  const buffer = doc.createElement('canvas');
  buffer.width = 180;
  buffer.height = 124;
  const state = {
    record: sanitizeRestaurantState(loadLocalRestaurant({ storage })),
    shop: loadLocalShop({ storage }),
    shopEventSeen: false,
    chef: { skin: params.get('skin') || (typeof config.skin === 'string' && config.skin) || 'liquid_black', species: params.get('species') || null, fur: params.get('fur') || null },
    volume: resolveMinigameAudioVolume(config, 0.72), muted: false,
    session: null, layout: computeSlotLayout(4), fx: createEffects(), paused: false, resultShown: false, result: null,
    picker: false, scaleMenu: false, dex: false, dexTab: 'recipes', dexFilter: 'all', dexDetail: null, chapter: 1,
    time: 0, lastFrame: 0, rafId: 0, hoverSlot: -1, servedEver: false, started: false,
  };
  const fx = () => state.fx;
  const now = () => Date.now();

  // --- leaderboard ----------------------------------------------------------------------------------------
  const leaderboardPayload = (options = {}) => buildRestaurantLeaderboardPayload(state.record, {
    petSpecies: resolveSpeciesFromSkinId(state.chef.skin, state.chef.species),
    titleLabel: getRestaurantTitleById(state.record.equippedTitleId)?.label ?? '', ...options,
  });
  const board = createLeaderboardOverlayController({
    mountEl: $('restaurant-card'), game: 'restaurant',
    getInitialFilter: () => ({ board: state.session?.endless ? 'endless' : 'campaign' }),
    getBackfillPayload: () => leaderboardPayload(), onToast: (text) => toast(text),
    onOpenChange: (open) => {
      $('btn-restaurant-leaderboard')?.classList.toggle('is-open', open);
      if (open) setPaused(true);
    },
  });
  const submitRun = (options) => {
    submitLeaderboard('restaurant', leaderboardPayload({ includeWeekly: true, ...options }), { minIntervalMs: 800 }).catch(() => {});
  };

  // --- sound and haptics --------------------------------------------------------------------------------
  const play = {
    pop: (i) => !state.muted && Sfx.playRestaurantIngredientPop(true, i, state.volume),
    buzz: () => !state.muted && Sfx.playRestaurantWrongBuzz(true, state.volume),
    ignite: () => !state.muted && Sfx.playRestaurantFireIgnite(true, state.volume),
    lock: (g) => !state.muted && Sfx.playRestaurantFireLock(true, g, state.volume),
    bell: (combo, grade) => !state.muted && Sfx.playRestaurantServeBell(true, combo, state.volume, grade),
    result: (ok, level) => !state.muted && Sfx.playRestaurantStageResult(true, ok, level, state.volume),
    unlock: (big) => !state.muted && Sfx.playRestaurantDexUnlock(true, big, state.volume),
  };
  const haptic = (pattern) => Bridge.triggerHaptic(pattern);

  // --- saving and commits -------------------------------------------------------------------------------
  function saveRecord() {
    writeJson(storage, RESTAURANT_STORAGE_KEY, state.record);
    if (!inShell) return;
    const record = state.record;
    Promise.resolve(Bridge.invoke('save_restaurant_state', { payload: JSON.stringify(record) }))
      .then(() => Bridge.emit('restaurant-state-updated', record))
      .catch(() => {});
  }

  // The pet window books the stars, the reward ids and the dishes served into the shop state and the
  // day's activity; a served dish is committed even when it earned nothing.
  function commitRewards(stars, rewardIds, dishesServed = 0) {
    const n = Math.max(0, Math.floor(Number(stars) || 0));
    const ids = (Array.isArray(rewardIds) ? rewardIds : []).filter((id) => typeof id === 'string' && id.trim() !== '');
    const dishes = inShell ? Math.max(0, Math.floor(Number(dishesServed) || 0)) : 0;
    if (n === 0 && ids.length === 0 && dishes === 0) return;
    const t = now();
    const apply = (shop) => unlockRestaurantMilestones(recordRestaurantBonus(shop, n, t).state, ids, t).state;
    if (inShell) {
      state.shop = apply(state.shop);
      Promise.resolve(Bridge.emit('restaurant-rewards-commit', { starsEarned: n, rewardIds: ids, now: t, dishesServed: dishes })).catch(() => {});
    } else {
      state.shop = apply(loadLocalShop({ storage }));
      writeJson(storage, SHOP_STORAGE_KEY, state.shop);
    }
    refreshHud();
  }

  function checkShopMilestones() {
    const ev = evaluateRestaurantAchievementsAndMilestones(state.record, state.shop);
    if (ev.newlyUnlockedShopMilestones.length) commitRewards(0, ev.newlyUnlockedShopMilestones);
  }

  // --- toasts and popups --------------------------------------------------------------------------------
  function toast(text, ms) {
    toaster.show(text, ms);
  }

  const toastNames = {
    milestone: (rewardId) => (RESTAURANT_SHOP_MILESTONES.find((m) => m.rewardId === rewardId) || { name: rewardId }).name,
    theme: (id) => getKitchenThemeById(id).name,
    achievement: (id) => getRestaurantAchievementById(id) || { name: id, stars: 0 },
  };

  function showUnlockToast(booking) {
    const t = unlockToast(booking, toastNames);
    if (!t) return false;
    toast(t.text, t.ms);
    play.unlock(true);
    return true;
  }

  function popup(text, color = '#fff7d6', x = 300, y = 150) {
    const at = stackPopup(fx().popups, x, y);
    fx().popups.push({ ...at, text, color, age: 0, life: 0.85 });
  }

  function burst(n, x, y, colors, spread = 40) {
    for (let i = 0; i < n; i += 1) {
      fx().particles.push({ x, y, vx: (random() - 0.5) * spread, vy: -random() * spread, age: 0, life: 0.35 + random() * 0.28,
        size: random() < 0.5 ? 1 : 2, color: colors[i % colors.length] });
    }
  }

  // --- sessions -----------------------------------------------------------------------------------------
  function closeOverlays() {
    state.picker = false;
    state.scaleMenu = false;
    state.dex = false;
    state.dexDetail = null;
  }

  function startSession({ stageId = state.record.lastSelectedStage, endless = false, practiceDishId = null, autoStart = false } = {}) {
    state.resultShown = false;
    state.result = null;
    state.paused = false;
    closeOverlays();
    if (!endless && !practiceDishId) {
      const next = setSelectedStagePreference(state.record, stageId, now());
      if (next.lastSelectedStage !== state.record.lastSelectedStage) {
        state.record = next;
        saveRecord();
      }
    }
    state.session = Engine.createRestaurantSession({ stageId, endless: endless && state.record.endlessUnlocked, practiceDishId, autoStart, rng: random });
    state.layout = computeSlotLayout(state.session.availableIngredients.length);
    state.fx = createEffects();
    refreshAll();
    return state.session;
  }

  const overlayOpen = () => state.dex || state.picker || state.scaleMenu || board.isOpen();
  const canPause = () => !state.session.practice && !state.resultShown && !state.dex && ['ingredients', 'cooking', 'serving'].includes(state.session.phase);

  function setPaused(on) {
    if (on && !canPause()) return;
    if (!on && state.paused && state.session.phase === 'cooking') Engine.armResumeGrace(state.session);
    state.paused = Boolean(on);
    refreshHud();
  }

  // --- bookings ------------------------------------------------------------------------------------------
  function bookDish(result) {
    const booking = recordDishServed(state.record, {
      dishId: result.dishId, grade: result.dishGrade, vipCleared: result.vipCleared, combo: result.combo, shopState: state.shop,
    }, now());
    state.record = booking.state;
    state.servedEver = true;
    saveRecord();
    commitRewards(booking.starsAwarded, booking.qualifiedShopRewardIds, 1);
    if (showUnlockToast(booking)) return;
    if (booking.starsAwarded <= 0) return;
    const name = getDishById(result.dishId).name;
    play.unlock(booking.isFirstPerfect);
    if (booking.isFirstUnlock && booking.isFirstPerfect) toast(`图鉴解锁「${name}」+ 首获神级完美 +${booking.starsAwarded}✦`);
    else if (booking.isFirstPerfect) toast(`「${name}」首获神级完美 +${booking.perfectBonusStars}✦`);
    else if (booking.isFirstUnlock) toast(`食谱图鉴解锁「${name}」+${booking.unlockBonusStars}✦`);
  }

  function finishRun(kind) {
    const s = state.session;
    let booking = {};
    if (kind === 'endless') {
      booking = recordEndlessRun(state.record, { dishesServed: s.ordersServed, maxCombo: s.maxCombo, perfectFires: s.perfectFires,
        dishesAlreadyCounted: true, shopState: state.shop }, now());
      state.record = booking.state;
      saveRecord();
      commitRewards(booking.starsAwarded, booking.qualifiedShopRewardIds);
      showUnlockToast(booking);
      play.result(s.ordersServed > 0, s.ordersServed >= 6 ? 3 : 2);
      if (s.ordersServed > 0) submitRun({ endlessRun: { served: s.ordersServed, maxCombo: s.maxCombo } });
    } else if (kind === 'cleared') {
      booking = recordStageClear(state.record, { stageId: s.stageId, stars: s.starsEarned, remainingSec: s.timeRemainingSec, score: s.score,
        dishesServed: s.ordersServed, perfectFires: s.perfectFires, maxCombo: s.maxCombo, mistakes: s.mistakes, dishesAlreadyCounted: true,
        shopState: state.shop }, now());
      state.record = booking.state;
      saveRecord();
      commitRewards(booking.starsAwarded, booking.qualifiedShopRewardIds);
      showUnlockToast(booking);
      play.result(true, s.starsEarned);
      haptic('level_change');
      burst(20, 90, 50, ['#ffd54a', '#fff7d6', '#e68aa2', '#6db173'], 70);
      submitRun({ stageRun: { score: s.score, stars: s.starsEarned } });
    } else {
      play.result(false, 1);
    }
    state.result = { kind, booking, view: resultView({ kind, session: s, booking, state: state.record }) };
    state.resultShown = true;
    refreshAll();
  }

  function handleEvents(events) {
    for (const e of events) {
      if (e.type === 'stage_cleared') finishRun('cleared');
      else if (e.type === 'stage_failed') finishRun(state.session.endless ? 'endless' : 'failed');
      else if (e.type === 'vip_expired') popup('金单超时 · 转为普通单', '#ffd54a');
      else if (e.type === 'next_order') {
        if (e.waveChanged) {
          state.layout = computeSlotLayout(state.session.availableIngredients.length);
          toast(`第 ${state.session.stage.wave} 波夜市换新菜台！`);
        }
        if (e.bufferedResult) afterIngredient(e.bufferedResult, e.bufferedSlotIndex);
      }
    }
  }

  // --- actions -------------------------------------------------------------------------------------------
  function afterIngredient(r, slotIndex) {
    const s = state.session;
    const slot = state.layout[slotIndex];
    if (r.action === 'ingredient_added' || r.action === 'enter_cooking') {
      fx().chefBounce = 1;
      fx().moodOverride = 'toss';
      fx().moodSec = 0.34;
      play.pop(r.stepIndex);
      if (slot) {
        fx().flying.push({ id: r.ingredientId, from: { x: slot.x + slot.w / 2 - 5, y: slot.y + 2 }, to: { x: 110, y: 60 }, elapsed: 0, duration: 0.16 });
        burst(5, slot.x + slot.w / 2, slot.y, [getIngredientById(r.ingredientId).accent, '#fff7d6']);
      }
      if (r.action === 'enter_cooking') {
        play.ignite();
        popup('按 Space / 点击锁火！', '#ffd54a');
      }
    } else if (r.action === 'ingredient_wrong' || r.action === 'timeout') {
      fx().wokShake = 0.24;
      fx().wokFlash = 0.24;
      fx().wrongSlot = slotIndex;
      fx().wrongSlotSec = 0.32;
      fx().moodOverride = 'dizzy';
      fx().moodSec = 0.65;
      play.buzz();
      haptic('generic');
      popup(s.practice ? '放错食材了' : '放错了 -1s', '#ff8a7a');
      if (r.action === 'timeout') finishRun(s.endless ? 'endless' : 'failed');
    }
  }

  function chooseSlot(index) {
    if (state.resultShown || state.dex || board.isOpen()) return;
    if (state.paused) setPaused(false);
    state.picker = false;
    state.scaleMenu = false;
    if (!(index >= 0 && index < state.session.availableIngredients.length)) return;
    fx().slotPress[index] = 0.13;
    const r = Engine.selectIngredientBySlot(state.session, index, random);
    state.started = true;
    afterIngredient(r, index);
    refreshHud();
  }

  function fire() {
    if (state.resultShown) {
      resultAction('primary');
      return;
    }
    if (state.picker || state.scaleMenu) {
      state.picker = false;
      state.scaleMenu = false;
      refreshAll();
      return;
    }
    const s = state.session;
    if (s.phase === 'ready') {
      Engine.startRestaurantSession(s);
      state.started = true;
      refreshHud();
      return;
    }
    if (s.phase !== 'cooking') return;
    const r = Engine.triggerFireStop(s, random);
    if (r.action === 'fire_step_ok') {
      fx().chefBounce = 1;
      fx().wokToss = 0.22;
      play.lock(r.grade);
      if (r.grade === 'perfect') {
        popup(s.practice ? '完美翻炒！' : '完美翻炒 +1.5s', '#ffd54a');
        burst(12, 115, 66, ['#ffd54a', '#fff7d6']);
      } else {
        popup('翻炒成功！继续', '#b8f0b8');
        burst(7, 115, 66, ['#ffb84a', '#fff7d6']);
      }
    } else if (r.action === 'dish_cooked') {
      play.lock(r.grade);
      play.bell(r.combo, r.dishGrade);
      if (r.dishGrade === 'burnt') {
        fx().moodOverride = 'dizzy';
        fx().moodSec = 0.75;
        burst(10, 115, 60, ['#5a554e', '#8a8478']);
      } else {
        fx().moodOverride = 'happy';
        fx().moodSec = r.vipCleared ? 0.85 : r.dishGrade === 'perfect' ? 0.78 : 0.62;
        haptic('alignment');
      }
      popup(dishPopup(r), getDishGradeMeta(r.dishGrade).border);
      if (r.combo >= 3) popup(`爆火连击 x${r.combo}！`, '#6ab0ff', 330, 170);
      bookDish(r);
    } else if (r.action === 'fire_miss' || r.action === 'timeout') {
      fx().wokShake = 0.28;
      fx().wokFlash = 0.28;
      fx().moodOverride = 'dizzy';
      fx().moodSec = 0.68;
      play.lock('miss');
      haptic('generic');
      popup(s.practice ? '火候偏了，再试' : '火候偏了 -1.5s', '#ff8a7a');
      if (r.action === 'timeout') finishRun(s.endless ? 'endless' : 'failed');
    }
    refreshHud();
  }

  function resultAction(which) {
    const r = state.result;
    if (!r) return;
    const s = state.session;
    if (which === 'primary') {
      if (r.kind === 'endless') startSession({ endless: true, autoStart: true });
      else if (r.kind === 'cleared') {
        if (s.stageId >= 20) startSession({ endless: true });
        else startSession({ stageId: s.stageId + 1 });
      } else startSession({ stageId: s.stageId, autoStart: true });
      return;
    }
    if (r.kind === 'endless') startSession({ stageId: state.record.lastSelectedStage || 20 });
    else if (r.kind === 'cleared') startSession({ stageId: s.stageId, autoStart: true });
    else {
      state.resultShown = false;
      state.picker = true;
      refreshAll();
    }
  }

  function restart() {
    const s = state.session;
    if (s.practice) startSession({ practiceDishId: s.practiceDishId });
    else if (s.endless) startSession({ endless: true });
    else startSession({ stageId: s.stageId });
  }

  function closeWindow() {
    if (!inShell) return;
    Promise.resolve(Bridge.invoke('close_restaurant_overlay')).catch(() => {
      const current = Bridge.getCurrentWindow();
      Promise.resolve().then(() => current?.hide?.()).catch(() => {});
    });
  }

  function toggleMute() {
    state.muted = !state.muted;
    toast(state.muted ? '已静音小馆音效' : '已开启小馆音效', TOAST_MS.mute);
    refreshHud();
  }

  // --- keys and pointer ----------------------------------------------------------------------------------
  function onKeyDown(event) {
    if ((event.ctrlKey || event.metaKey) && scale.handleKeydownZoom(event)) return;
    const code = event.code;
    const key = event.key;
    if (code === 'Escape') {
      event.preventDefault();
      if (board.isOpen()) board.close();
      else if (state.dex) {
        if (state.dexDetail) state.dexDetail = null;
        else state.dex = false;
      } else if (state.scaleMenu || state.picker) {
        state.scaleMenu = false;
        state.picker = false;
      } else if (!state.paused && canPause()) setPaused(true);
      else closeWindow();
      refreshAll();
      return;
    }
    if (code === 'KeyM' && !event.altKey) {
      toggleMute();
      return;
    }
    if (code === 'KeyB' && !state.resultShown) {
      board.close();
      state.dex = !state.dex;
      state.picker = false;
      state.scaleMenu = false;
      if (state.dex && canPause()) setPaused(true);
      refreshAll();
      return;
    }
    if (state.dex || board.isOpen()) return;
    if (state.paused && !MODIFIERS.has(key)) {
      event.preventDefault();
      setPaused(false);
      return;
    }
    if (code === 'KeyP' && !state.resultShown) {
      setPaused(!state.paused);
      return;
    }
    if (code === 'KeyR') {
      restart();
      return;
    }
    if (code === 'Space' || code === 'Enter' || code === 'NumpadEnter') {
      event.preventDefault();
      if (!event.repeat) fire();
      return;
    }
    if (event.repeat) return;
    const slot = resolveIngredientSlotFromKeyCode(code, state.session.availableIngredients.length);
    if (slot >= 0) {
      event.preventDefault();
      chooseSlot(slot);
    }
  }

  function cardPoint(event) {
    const rect = canvas.getBoundingClientRect();
    return { x: ((event.clientX - rect.left) / rect.width) * 450, y: ((event.clientY - rect.top) / rect.height) * 310 };
  }

  function onPointerDown(event) {
    if (!state.muted) warmupAudioGraph();
    if (state.dex || board.isOpen()) return;
    if (state.picker || state.scaleMenu) {
      state.picker = false;
      state.scaleMenu = false;
      refreshAll();
      return;
    }
    if (state.resultShown) return;
    if (state.paused) {
      setPaused(false);
      return;
    }
    const p = cardPoint(event);
    const s = state.session;
    if (s.phase === 'cooking') {
      fire();
      return;
    }
    const slot = hitSlot(state.layout, p.x, p.y);
    if (slot >= 0) chooseSlot(slot);
    else if (isOnStove(p.x, p.y) || s.phase === 'ready') fire();
  }

  function onPointerMove(event) {
    const p = cardPoint(event);
    state.hoverSlot = hitSlot(state.layout, p.x, p.y);
    const stove = state.session.phase === 'cooking' || state.session.phase === 'ready' || isOnStove(p.x, p.y);
    canvas.style.cursor = state.hoverSlot >= 0 || stove ? 'pointer' : 'default';
  }

  // --- views ---------------------------------------------------------------------------------------------
  const setText = (id, text) => {
    const el = $(id);
    if (el) el.textContent = text;
  };
  const toggle = (id, cls, on) => $(id)?.classList.toggle(cls, Boolean(on));

  function refreshHud() {
    const s = state.session;
    setText('hud-stars', String(state.shop.stars));
    setText('hud-stage-label', stageLabel(s));
    setText('hud-dex-count', `${getUnlockedDishCount(state.record)}/30`);
    setText('hud-orders', ordersText(s));
    setText('hud-timer', timerText(s));
    toggle('hud-timer', 'is-hidden', s.practice);
    toggle('hud-timer-sep', 'is-hidden', s.practice);
    toggle('hud-timer-chip', 'is-urgent', isTimerUrgent(s));
    const combo = comboChip(s.combo);
    setText('hud-combo-chip', combo.text);
    toggle('hud-combo-chip', 'is-hidden', !combo.shown);
    toggle('hud-combo-chip', 'is-hot', combo.hot);
    toggle('restaurant-card', 'is-endless-night', s.endless);
    const newbie = !state.servedEver && getUnlockedDishCount(state.record) === 0 && s.ordersServed === 0 && s.phase === 'ready'
      && !state.started && !overlayOpen() && !state.resultShown && state.record.unlockedAchievements.length === 0;
    toggle('guide-pill', 'is-hidden', !newbie);
    if (newbie) {
      const keys = $('guide-keys');
      keys.replaceChildren();
      keys.append('按 ');
      for (const k of guideKeys(s)) {
        const b = doc.createElement('b');
        b.textContent = k;
        keys.append(b);
      }
      keys.append(' 选料 · ');
      const space = doc.createElement('b');
      space.textContent = 'Space';
      keys.append(space, ' 控火出锅');
    }
    toggle('pause-pill', 'is-hidden', !state.paused);
    $('btn-pause-restaurant').title = state.paused ? '继续营业 (Space / Esc)' : '暂停营业 (Esc / P)';
    $('btn-mute-restaurant').title = state.muted ? '开启小馆音效 (M)' : '静音小馆音效 (M)';
    toggle('btn-mute-restaurant', 'is-muted', state.muted);
  }

  function renderStagePicker() {
    toggle('stage-popover', 'is-open', state.picker);
    if (!state.picker) return;
    const progress = getDailyRestaurantStarProgress(state.record, now());
    setText('stage-pop-meta', `${getTotalStageStars(state.record)}/60★ · 今日 ${progress.earned}/${DAILY_RESTAURANT_STAR_CAP}✦`);
    const ch2Open = state.record.highestUnlockedStage > 12;
    setText('btn-ch-2', ch2Open ? RESTAURANT_CHAPTERS[1].shortName : '第2章 · 12关解锁');
    toggle('btn-ch-2', 'is-locked-ch', !ch2Open);
    toggle('btn-ch-1', 'is-active', state.chapter === 1);
    toggle('btn-ch-2', 'is-active', state.chapter === 2);
    const grid = $('stage-grid');
    grid.replaceChildren();
    for (const stage of RESTAURANT_STAGES.filter((st) => st.chapter === state.chapter)) {
      const open = stage.id <= state.record.highestUnlockedStage;
      const rec = state.record.stageRecords[stage.id];
      const cell = doc.createElement('button');
      cell.type = 'button';
      cell.className = 'stage-cell';
      cell.dataset.stage = String(stage.id);
      const num = doc.createElement('span');
      num.textContent = String(stage.id);
      const stars = doc.createElement('span');
      stars.className = 'stage-stars';
      const best = rec ? rec.bestStars : 0;
      stars.textContent = open ? '★'.repeat(best) + '☆'.repeat(3 - best) : '—';
      cell.append(num, stars);
      cell.title = open ? `第 ${stage.id} 关 · ${stage.name}（${stage.subtitle}）` : `通关第 ${stage.id - 1} 关解锁`;
      cell.classList.toggle('is-locked', !open);
      cell.classList.toggle('is-active', !state.session.endless && !state.session.practice && state.session.stageId === stage.id);
      cell.disabled = !open;
      grid.append(cell);
    }
    $('btn-endless-mode').disabled = !state.record.endlessUnlocked;
    setText('endless-btn-sub', state.record.endlessUnlocked ? `最佳 ${state.record.endlessBestServed} 单` : '通关第12关解锁');
  }

  function renderResult() {
    toggle('result-backdrop', 'is-hidden', !state.resultShown);
    if (!state.resultShown) return;
    const v = state.result.view;
    setText('result-badge', v.badge);
    toggle('result-badge', 'is-clear', v.clear);
    setText('result-title', v.title);
    [...$('result-stars').querySelectorAll('.r-star')].forEach((el, i) => el.classList.toggle('is-lit', i < v.stars));
    toggle('result-stars', 'is-hidden', state.result.kind !== 'cleared');
    setText('res-stat-orders', v.orders);
    setText('res-stat-mid-label', v.midLabel);
    setText('res-stat-mid-val', v.midValue);
    setText('res-stat-combo', v.combo);
    setText('result-grade-strip', v.strip);
    setText('result-reward', v.reward || '');
    toggle('result-reward', 'is-hidden', !v.reward);
    setText('btn-res-secondary', v.secondary);
    setText('btn-res-primary', v.primary);
  }

  function dishCard(dish) {
    const rec = state.record.dishRecords[dish.id];
    const card = doc.createElement('button');
    card.type = 'button';
    card.className = 'dex-card';
    card.dataset.dish = dish.id;
    const icon = doc.createElement('canvas');
    icon.width = 14;
    icon.height = 12;
    icon.className = 'dex-icon';
    drawGrid(icon.getContext('2d'), dishGrid(dish.id), 0, 0, rec ? PALETTE : GREY);
    const name = doc.createElement('span');
    name.className = 'dex-name';
    name.textContent = rec ? dish.name : `第 ${dish.firstStage} 关`;
    const line = doc.createElement('span');
    line.className = 'dex-line';
    line.textContent = rec ? `做过 ${rec.totalServed} 份` : `${dish.recipe.length}料 · ${dish.heatSteps}段火`;
    card.append(icon, name, line);
    if (rec) {
      const meta = getDishGradeMeta(rec.bestGrade);
      const pill = doc.createElement('span');
      pill.className = 'grade-pill';
      pill.textContent = meta.badge;
      pill.style.color = meta.color;
      pill.style.background = meta.background;
      card.append(pill);
      card.title = `${dish.name}（点击查看配方与品级统计）`;
      card.classList.toggle('is-perfect', rec.bestGrade === 'perfect');
    } else {
      card.title = `第 ${dish.firstStage} 关登场，做出后解锁`;
      card.classList.add('is-locked');
    }
    return card;
  }

  function renderDex() {
    toggle('dex-overlay', 'is-hidden', !state.dex);
    if (!state.dex) return;
    for (const tab of ['recipes', 'ach', 'decor']) {
      toggle(`dex-tab-${tab}`, 'is-active', state.dexTab === (tab === 'ach' ? 'achievements' : tab));
    }
    toggle('dex-view-recipes', 'is-hidden', state.dexTab !== 'recipes');
    toggle('dex-view-ach', 'is-hidden', state.dexTab !== 'achievements');
    toggle('dex-view-decor', 'is-hidden', state.dexTab !== 'decor');
    const u = getUnlockedDishCount(state.record);
    if (state.dexTab === 'recipes') {
      setText('dex-summary', `解锁 ${u}/30 · 完美 ${getPerfectDishCount(state.record)}`);
      $('dex-progress-fill').style.width = `${(u / 30) * 100}%`;
      const grid = $('dex-grid');
      grid.replaceChildren();
      const pass = (d) => {
        const rec = state.record.dishRecords[d.id];
        if (state.dexFilter === 'perfect') return rec && rec.bestGrade === 'perfect';
        if (state.dexFilter === 'locked') return !rec;
        return true;
      };
      let shown = 0;
      TIER_NAMES.forEach((tierName, i) => {
        const dishes = RESTAURANT_DISHES.filter((d) => d.tier === i + 1);
        const visible = dishes.filter(pass);
        if (!visible.length) return;
        const head = doc.createElement('div');
        head.className = 'dex-tier';
        head.textContent = `${tierName} ${dishes.filter((d) => state.record.dishRecords[d.id]).length}/${dishes.length}`;
        grid.append(head, ...visible.map(dishCard));
        shown += visible.length;
      });
      if (!shown) {
        const empty = doc.createElement('div');
        empty.className = 'dex-empty';
        empty.textContent = state.dexFilter === 'perfect' ? '还没有神级完美料理 — 0 失误且全黄金火候出锅即可解锁 S 徽章' : `全部 ${30} 道招牌食谱均已解锁！`;
        grid.append(empty);
      }
      renderDexDetail();
    } else if (state.dexTab === 'achievements') renderAchievements();
    else renderDecor();
  }

  function renderDexDetail() {
    toggle('dex-detail', 'is-hidden', !state.dexDetail);
    if (!state.dexDetail) return;
    const dish = getDishById(state.dexDetail);
    const rec = state.record.dishRecords[dish.id];
    const meta = getDishGradeMeta(rec.bestGrade);
    const art = $('dex-detail-canvas').getContext('2d');
    art.clearRect(0, 0, 58, 50);
    drawGrid(art, dishGrid(dish.id), 1, 1, PALETTE, 4);
    setText('dex-detail-name', dish.name);
    setText('dex-detail-badge', `${meta.badge} · ${meta.label}`);
    Object.assign($('dex-detail-badge').style, { color: meta.color, background: meta.background, borderColor: meta.border });
    setText('dex-detail-note', dish.flavor);
    setText('dex-detail-meta', `${new Set(dish.recipe).size} 种食材 · ${dish.heatSteps} 段火候 · 累计制作 ${rec.totalServed} 份`);
    setText('dex-recipe-strip', dish.recipe.map((id) => getIngredientById(id).name).join(' → '));
    for (const g of ['perfect', 'tasty', 'pass', 'burnt']) setText(`dex-gc-${g}`, String(rec.gradeCounts[g]));
  }

  function renderAchievements() {
    const m = computeRestaurantMetrics(state.record);
    const ev = evaluateRestaurantAchievementsAndMilestones(state.record, state.shop);
    setText('dex-summary', `成就 ${state.record.unlockedAchievements.length}/18`);
    $('dex-progress-fill').style.width = `${(state.record.unlockedAchievements.length / 18) * 100}%`;
    const strip = $('rest-milestone-strip');
    strip.replaceChildren(...RESTAURANT_SHOP_MILESTONES.map((ms) => {
      const card = doc.createElement('button');
      card.type = 'button';
      card.className = 'milestone-card';
      const owned = state.shop.unlockedIds.includes(ms.rewardId) || ev.qualifiedShopRewardIds.includes(ms.rewardId);
      card.classList.toggle('is-owned', owned);
      card.dataset.reward = ms.rewardId;
      const name = doc.createElement('b');
      name.textContent = ms.name;
      const desc = doc.createElement('span');
      desc.textContent = ms.description;
      const prog = doc.createElement('span');
      prog.textContent = owned ? '去商店装备 →' : `${ms.progress(m)}/${ms.target}`;
      const bar = doc.createElement('span');
      bar.className = 'milestone-bar';
      const fill = doc.createElement('span');
      fill.className = 'milestone-bar-fill';
      fill.style.width = `${owned ? 100 : Math.round(Math.min(1, Math.max(0, ms.progress(m) / ms.target)) * 100)}%`;
      bar.append(fill);
      card.append(name, desc, bar, prog);
      card.disabled = !owned;
      return card;
    }));
    const titles = $('rest-titles-bar');
    const unlocked = RESTAURANT_TITLES.filter((t) => state.record.unlockedAchievements.includes(t.achievementId));
    setText('rest-titles-sub', `已解锁 ${unlocked.length}/${RESTAURANT_TITLES.length} · 点击佩戴`);
    titles.replaceChildren(...RESTAURANT_TITLES.map((t) => {
      const chip = doc.createElement('button');
      chip.type = 'button';
      chip.className = 'title-chip';
      chip.dataset.title = t.id;
      const open = unlocked.includes(t);
      const worn = state.record.equippedTitleId === t.id;
      chip.textContent = worn ? `✓ ${t.label}` : t.label;
      chip.classList.toggle('is-locked', !open);
      chip.classList.toggle('is-equipped', worn);
      chip.title = open ? t.label : `完成成就「${t.achievementName}」解锁`;
      chip.disabled = !open;
      return chip;
    }));
    setText('rest-ach-sub', `${state.record.unlockedAchievements.length}/18 · 不占每日上限`);
    $('rest-ach-grid').replaceChildren(...RESTAURANT_ACHIEVEMENTS.map((a) => {
      const done = state.record.unlockedAchievements.includes(a.id);
      const card = doc.createElement('div');
      card.className = 'ach-card';
      card.classList.toggle('is-done', done);
      const name = doc.createElement('b');
      name.textContent = `${done ? '✓ ' : ''}${a.name}`;
      const desc = doc.createElement('span');
      desc.textContent = `${a.description}${a.titleLabel ? ` · 称号「${a.titleLabel}」` : ''}`;
      const stars = doc.createElement('em');
      stars.textContent = `+${a.stars}✦`;
      card.append(name, desc, stars);
      return card;
    }));
  }

  function renderDecor() {
    setText('dex-summary', `装潢 ${state.record.unlockedKitchenThemes.length}/3`);
    $('dex-progress-fill').style.width = `${(state.record.unlockedKitchenThemes.length / 3) * 100}%`;
    $('rest-kitchen-grid').replaceChildren(...RESTAURANT_KITCHEN_THEMES.map((t) => {
      const open = state.record.unlockedKitchenThemes.includes(t.id);
      const using = state.record.selectedKitchenTheme === t.id;
      const card = doc.createElement('div');
      card.className = 'kitchen-card';
      card.classList.toggle('is-locked', !open);
      const img = doc.createElement('img');
      img.src = kitchenUrl(t.id);
      img.alt = '';
      const name = doc.createElement('b');
      name.textContent = t.name;
      const sub = doc.createElement('span');
      sub.textContent = open ? t.subtitle : t.unlockHint;
      const btn = doc.createElement('button');
      btn.type = 'button';
      btn.dataset.theme = t.id;
      btn.textContent = using ? '使用中 ✓' : open ? '切换装潢' : '未解锁';
      btn.disabled = !open || using;
      card.append(img, name, sub, btn);
      return card;
    }));
  }

  function refreshAll() {
    refreshHud();
    renderStagePicker();
    renderResult();
    renderDex();
    toggle('scale-popover', 'is-open', state.scaleMenu);
  }

  // --- frame loop ------------------------------------------------------------------------------------------
  function stepEffects(dt) {
    const e = fx();
    e.chefBounce = Math.max(0, e.chefBounce - 5.2 * dt);
    e.moodSec = Math.max(0, e.moodSec - dt);
    for (const k of ['wokShake', 'wokFlash', 'wokToss', 'wrongSlotSec']) e[k] = Math.max(0, e[k] - dt);
    e.slotPress = e.slotPress.map((v) => Math.max(0, v - dt));
    for (const f of e.flying) f.elapsed += dt;
    e.flying = e.flying.filter((f) => f.elapsed < f.duration);
    for (const p of e.particles) {
      p.age += dt;
      p.vy += 45 * dt;
      p.x += p.vx * dt;
      p.y += p.vy * dt;
    }
    e.particles = e.particles.filter((p) => p.age < p.life);
    for (const p of e.popups) p.age += dt;
    e.popups = e.popups.filter((p) => p.age < p.life);
  }

  function frame(ts) {
    state.rafId = 0;
    const dt = state.lastFrame ? Math.min(0.05, Math.max(0, (ts - state.lastFrame) / 1000)) : 0;
    state.lastFrame = ts;
    state.time += dt;
    if (!overlayOpen() && !state.paused && !state.resultShown) handleEvents(Engine.stepRestaurantSession(state.session, dt, random));
    stepEffects(dt);
    draw();
    refreshHud();
    if (doc.visibilityState !== 'hidden') state.rafId = win.requestAnimationFrame(frame);
  }

  function draw() {
    const title = getRestaurantTitleById(state.record.equippedTitleId);
    renderRestaurantFrame(canvas, buffer, {
      session: state.session, chefProfile: state.chef, time: state.time, fx: fx(), themeId: state.record.selectedKitchenTheme,
      titleLabel: title ? title.label : '', layout: state.layout,
    });
  }

  function startLoop() {
    if (!state.rafId) {
      state.lastFrame = 0;
      state.rafId = win.requestAnimationFrame(frame);
    }
  }

  // --- scale, listeners, start ----------------------------------------------------------------------------
  const scale = createMinigameScaleController({
    baseW: 450, baseH: 310, defaultScale: 1, initialScale: Number(params.get('scale') ?? config.restaurantScale ?? 1) || 1,
    isPreview: preview, configKey: 'restaurantScale', invokeCommand: 'set_restaurant_scale', emitEvent: 'restaurant-scale-update',
    buildEmitPayload: (s, { anchorTopLeft }) => ({ restaurantScale: s, source: 'restaurant', anchorTopLeft }),
    resizeHandleEl: $('restaurant-resize-handle'), win,
    onScaleApplied: ({ targetScale, renderScale }) => {
      const value = renderScale.toFixed(4);
      $('restaurant-card').style.setProperty('--restaurant-scale', value);
      doc.body.style.setProperty('--restaurant-scale', value);
      const pct = Math.round(targetScale * 100);
      $('btn-scale-picker').title = `窗口缩放：${pct}%（支持 ⌘/Ctrl + 滚轮或 +/-）`;
      for (const opt of doc.querySelectorAll('.scale-opt')) opt.classList.toggle('is-active', Math.abs(Number(opt.dataset.scale) - targetScale) < 0.001);
      const k = Math.min(2, (win.devicePixelRatio || 1) * Math.max(1, renderScale));
      canvas.width = Math.round(450 * k);
      canvas.height = Math.round(310 * k);
    },
    onScaleFeedback: (s, size) => toast(`窗口缩放：${Math.round(s * 100)}%`, 1200) || size,
    onDragStart: () => { state.scaleMenu = false; state.picker = false; refreshAll(); },
    onDragEnd: (s, size) => toast(`窗口缩放：${Math.round(s * 100)}% (${size.width}×${size.height})`, 1400),
  });

  function applyProfile(payload, { clearSpecies }) {
    if (!isObject(payload)) return;
    if (typeof payload.skin === 'string' && payload.skin) {
      state.chef = {
        skin: payload.skin,
        species: typeof payload.species === 'string' ? payload.species : clearSpecies ? null : state.chef.species,
        fur: typeof payload.fur === 'string' ? payload.fur : state.chef.fur,
      };
      loadSheet(resolveChefSpecies(state.chef));
    }
    if (['soundVolume', 'keySoundVolume', 'mouseSoundVolume'].some((k) => Number.isFinite(Number(payload[k])) && payload[k] !== null)) {
      state.volume = resolveMinigameAudioVolume(payload, state.volume);
    }
    if (Number.isFinite(Number(payload.restaurantScale)) && payload.restaurantScale !== null) scale.syncExternalScale(Number(payload.restaurantScale));
  }

  function takeShop(payload) {
    if (!isObject(payload)) return;
    state.shopEventSeen = true;
    state.shop = sanitizeShopState({ ...state.shop, ...payload });
    refreshHud();
  }

  function takeSynced(payload) {
    if (!isObject(payload)) return;
    const theme = state.record.selectedKitchenTheme;
    state.record = reconcileRestaurantStates(state.record, payload);
    writeJson(storage, RESTAURANT_STORAGE_KEY, state.record);
    if (state.record.selectedKitchenTheme !== theme) preloadKitchenArt(state.record.selectedKitchenTheme);
    const s = state.session;
    if (s.phase === 'ready' && s.mode === 'stage' && !state.resultShown && s.stageId !== state.record.lastSelectedStage) {
      state.session = Engine.createRestaurantSession({ stageId: state.record.lastSelectedStage, rng: random });
      state.layout = computeSlotLayout(state.session.availableIngredients.length);
    }
    checkShopMilestones();
    refreshAll();
  }

  // Window and visual-viewport resizes and a change of the display resolution fit the card again.
  function watchViewport() {
    const resync = () => scale.syncUi();
    win.addEventListener('resize', resync);
    win.visualViewport?.addEventListener('resize', resync);
    watchDisplayResolution(win, resync);
  }

  function bindDom() {
    win.addEventListener('keydown', onKeyDown, { capture: true });
    canvas.addEventListener('pointerdown', onPointerDown);
    canvas.addEventListener('pointermove', onPointerMove);
    win.addEventListener('keydown', () => { if (!state.muted) warmupAudioGraph(); }, { once: true });
    win.addEventListener('blur', () => setPaused(true));
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'hidden') setPaused(true);
      else startLoop();
    });
    const click = (id, fn) => $(id)?.addEventListener('click', fn);
    click('btn-close-restaurant', closeWindow);
    click('btn-mute-restaurant', toggleMute);
    click('btn-pause-restaurant', () => setPaused(!state.paused));
    click('btn-restart', restart);
    click('pause-pill', () => setPaused(false));
    click('btn-stage-picker', () => {
      const open = !state.picker;
      closeOverlays();
      state.picker = open;
      if (open) state.chapter = !state.session.endless && state.session.stageId > 12 ? 2 : 1;
      refreshAll();
    });
    click('btn-scale-picker', () => {
      const open = !state.scaleMenu;
      closeOverlays();
      state.scaleMenu = open;
      refreshAll();
    });
    $('scale-popover').addEventListener('click', (e) => {
      const opt = e.target.closest('.scale-opt');
      if (opt) scale.setScale(Number(opt.dataset.scale));
      state.scaleMenu = false;
      refreshAll();
    });
    $('stage-ch-tabs').addEventListener('click', (e) => {
      const tab = e.target.closest('[data-chapter]');
      if (!tab) return;
      const ch = Number(tab.dataset.chapter);
      if (ch === 2 && state.record.highestUnlockedStage <= 12) return;
      state.chapter = ch;
      renderStagePicker();
    });
    $('stage-grid').addEventListener('click', (e) => {
      const cell = e.target.closest('[data-stage]');
      if (cell && !cell.disabled) startSession({ stageId: Number(cell.dataset.stage) });
    });
    click('btn-endless-mode', () => { if (state.record.endlessUnlocked) startSession({ endless: true }); });
    click('btn-recipe-dex', () => {
      const open = !state.dex;
      closeOverlays();
      state.dex = open;
      if (open && canPause()) setPaused(true);
      refreshAll();
    });
    click('btn-close-dex', () => { state.dex = false; state.dexDetail = null; refreshAll(); });
    $('dex-main-tabs').addEventListener('click', (e) => {
      const tab = e.target.closest('[data-tab]');
      if (!tab) return;
      state.dexTab = tab.dataset.tab;
      state.dexDetail = null;
      renderDex();
    });
    $('dex-filter-seg').addEventListener('click', (e) => {
      const f = e.target.closest('[data-filter]');
      if (!f) return;
      state.dexFilter = f.dataset.filter;
      for (const b of $('dex-filter-seg').querySelectorAll('[data-filter]')) b.classList.toggle('is-active', b === f);
      renderDex();
    });
    $('dex-grid').addEventListener('click', (e) => {
      const card = e.target.closest('[data-dish]');
      if (card && state.record.dishRecords[card.dataset.dish]) {
        state.dexDetail = card.dataset.dish;
        renderDexDetail();
      }
    });
    click('btn-dex-back', () => { state.dexDetail = null; renderDexDetail(); });
    click('btn-dex-practice', () => { if (state.dexDetail) startSession({ practiceDishId: state.dexDetail }); });
    $('rest-titles-bar').addEventListener('click', (e) => {
      const chip = e.target.closest('[data-title]');
      if (!chip || chip.disabled) return;
      const worn = state.record.equippedTitleId === chip.dataset.title;
      state.record = updateRestaurantPreferences(state.record, { equippedTitleId: worn ? null : chip.dataset.title }, now());
      saveRecord();
      toast(worn ? '已卸下大厨称号' : `已佩戴大厨称号「${getRestaurantTitleById(chip.dataset.title).label}」`, TOAST_MS.title);
      renderDex();
    });
    $('rest-milestone-strip').addEventListener('click', (e) => {
      const card = e.target.closest('[data-reward]');
      if (!card || card.disabled) return;
      if (inShell) Promise.resolve(Bridge.invoke('open_shop_window')).catch(() => {});
      else toast(`「${card.querySelector('b').textContent}」已解锁，可在 3D 商店装备！`);
    });
    $('rest-kitchen-grid').addEventListener('click', (e) => {
      const btn = e.target.closest('[data-theme]');
      if (!btn || btn.disabled || !isValidKitchenThemeId(btn.dataset.theme)) return;
      state.record = updateRestaurantPreferences(state.record, { selectedKitchenTheme: btn.dataset.theme }, now());
      saveRecord();
      preloadKitchenArt(state.record.selectedKitchenTheme);
      toast(`已切换厨房装潢「${getKitchenThemeById(btn.dataset.theme).name}」`, TOAST_MS.decor);
      renderDex();
    });
    click('btn-res-primary', () => resultAction('primary'));
    click('btn-res-secondary', () => resultAction('secondary'));
    click('btn-restaurant-leaderboard', () => {
      if (board.isOpen()) {
        board.close();
        return;
      }
      closeOverlays();
      refreshAll();
      board.open();
    });
    click('btn-res-leaderboard', () => {
      const kind = state.result?.kind;
      state.resultShown = false;
      refreshAll();
      board.open({ board: kind === 'endless' ? 'endless' : 'campaign' });
    });
  }

  function applyPreviewQuery() {
    if (!preview) return;
    let r = { ...state.record };
    const stage = Math.floor(Number(params.get('stage')));
    if (stage >= 1 && stage <= 20) {
      r.highestUnlockedStage = Math.max(r.highestUnlockedStage, stage);
      r.lastSelectedStage = stage;
      if (stage > 12) r.endlessUnlocked = true;
    }
    if (params.get('endless') === '1') Object.assign(r, { highestUnlockedStage: 20, endlessUnlocked: true });
    const kitchen = params.get('kitchen');
    if (isValidKitchenThemeId(kitchen)) {
      r.unlockedKitchenThemes = [...new Set([...r.unlockedKitchenThemes, kitchen])];
      r.selectedKitchenTheme = kitchen;
    }
    r = sanitizeRestaurantState(r);
    state.record = r;
  }

  // Preview only: "tab" opens the recipe book on that tab (after the first session, which closes overlays).
  function openPreviewTab() {
    const tab = params.get('tab');
    if (!preview || !['recipes', 'achievements', 'decor'].includes(tab)) return;
    state.dex = true;
    state.dexTab = tab;
  }

  async function start() {
    configureAudioIdleSuspendMs(AUDIO_IDLE_MS);
    applyPreviewQuery();
    startSession({ stageId: state.record.lastSelectedStage, endless: params.get('endless') === '1' });
    if (preview && params.get('vipDemo') === '1' && state.session.currentOrder) {
      Object.assign(state.session.currentOrder, { isVip: true, vipTimeLimitSec: 14, vipRemainingSec: 11.4 });
    }
    if (preview) doc.body.classList.add('preview-mode');
    openPreviewTab();
    preloadKitchenArt(state.record.selectedKitchenTheme);
    preloadKitchenArt('night_market');
    loadSheet(resolveChefSpecies(state.chef));
    if (preview) checkShopMilestones();
    scale.syncUi();
    watchViewport();
    bindDom();
    refreshAll();
    if (inShell) {
      Bridge.bindWindowDragHandle($('top-drag-spacer'));
      const on = (name, fn) => Bridge.listen(name, (event) => fn(event && event.payload));
      await on('shop-state-updated', takeShop);
      await on('restaurant-state-synced', takeSynced);
      await on('restaurant-pet-state', (p) => {
        applyProfile(p, { clearSpecies: true });
        if (isObject(p) && isObject(p.shop)) takeShop(p.shop);
      });
      await on('config-updated', (p) => applyProfile(p, { clearSpecies: false }));
      try {
        const shopText = await Bridge.invoke('load_shop_state');
        if (!state.shopEventSeen && typeof shopText === 'string' && shopText) state.shop = sanitizeShopState(JSON.parse(shopText));
      } catch {
        // the pet window sends the shop state too
      }
      try {
        const text = await Bridge.invoke('load_restaurant_state');
        if (typeof text === 'string' && text) {
          const before = state.record.lastSelectedStage;
          state.record = reconcileRestaurantStates(state.record, JSON.parse(text));
          writeJson(storage, RESTAURANT_STORAGE_KEY, state.record);
          preloadKitchenArt(state.record.selectedKitchenTheme);
          if (state.session.phase === 'ready' && state.session.mode === 'stage' && params.get('endless') !== '1' && before !== state.record.lastSelectedStage) {
            state.session = Engine.createRestaurantSession({ stageId: state.record.lastSelectedStage, rng: random });
            state.layout = computeSlotLayout(state.session.availableIngredients.length);
          }
        }
      } catch {
        // an unreadable file leaves the record as it is
      }
      checkShopMilestones();
      refreshAll();
      Promise.resolve(Bridge.emit('pet-action', { action: 'request_state' })).catch(() => {});
      win.setTimeout(() => scale.reconcileNativeWindowSize(), 120);
    }
    startLoop();
  }

  return {
    start,
    get session() { return state.session; },
    get record() { return state.record; },
    get shop() { return state.shop; },
    get layout() { return state.layout; },
    state, leaderboard: board,
    chooseSlot, fire, startSession,
  };
}

export { createRestaurantPage };
