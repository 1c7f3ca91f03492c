// The pet window's minigame hub: it books what the fishing, aquarium, restaurant and rhythm windows report
// into the live fishing record and shop state, saves and re-broadcasts them, and fishes on by itself while
// the fishing window is closed. Each event is taken only from the window that owns it.
import { listen as bridgeListen, emitTo as bridgeEmitTo } from '../ui/shellBridge.js?v=16';
import {
  recordCatch, recordEscape, exchangeFishBasket, upgradeRodWorkshop, buyFishingBait, setEquippedBait, setTankTheme,
  setFishingTimeMode, setIdleModePreference, setArtStylePreference, setTankSpecimens, setEquippedRodPreference, setEquippedTitle,
} from '../engine/fishingOps.js?v=1';
import { sanitizeFishingState } from '../engine/fishingStore.js?v=1';
import { evaluateFishingAchievementsAndMilestones } from '../engine/fishingAchievements.js?v=1';
import { FISH_SPECIES } from '../engine/fishingCatalog.js?v=1';
import {
  createFishingSession, setIdleMode, setEquippedRod, setWorkshopState, advanceBackgroundIdleFishing,
} from '../engine/fishingPhysics.js?v=1';
import { resolveLakesideTimeOfDay } from '../engine/petRuntimeHelpers.js?v=1';
import {
  recordFishingBonus, recordRestaurantBonus, recordRhythmBonus, unlockMilestoneAccessories, unlockRestaurantMilestones,
  unlockRhythmMilestones, getOwnedFishingRodIds,
} from '../engine/shopEconomy.js?v=1';

const IDLE_TICK_MS = 1000;
const IDLE_MAX_STEP_SEC = 5;
const FISHING_SENDERS = Object.freeze(['fishing']);
const FISHING_PAGE_SENDERS = Object.freeze(['fishing', 'aquarium']);
const SPECIES_NAMES = new Map(FISH_SPECIES.map((s) => [s.id, s.name]));

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const call = (fn, ...args) => (typeof fn === 'function' ? fn(...args) : undefined);
const quietly = (value) => {
  Promise.resolve(value).catch(() => {});
};

function toSafeNonNegInt(value, fallback = 0) {
  const n = Number(typeof value === 'string' ? value.trim() : value);
  if (Number.isFinite(n) && n >= 0) return Math.floor(n);
  const fb = Math.floor(Number(fallback));
  return Number.isFinite(fb) && fb > 0 ? fb : 0;
}

function commitTime(now) {
  const n = Number(now);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : Date.now();
}

const weightText = (kg) => (typeof kg === 'number' && Number.isFinite(kg) ? ` ${kg.toFixed(2)}kg` : '');

// The toast of a background catch: an achievement, else a milestone, else a new species, else a record.
function backgroundCatchToast(result, evaluation, payload) {
  const achievement = evaluation && evaluation.newlyUnlockedAchievements && evaluation.newlyUnlockedAchievements[0];
  if (achievement) {
    const title = achievement.title ? ` · 称号「${achievement.title.label}」` : '';
    return `🎣 后台钓鱼解锁成就：${achievement.name}${title}`;
  }
  const milestone = evaluation && evaluation.newlyUnlockedMilestones && evaluation.newlyUnlockedMilestones[0];
  if (milestone) return `🎣 后台钓鱼达成里程碑：${milestone.name}`;
  const name = SPECIES_NAMES.get(payload.speciesId) || '神秘鱼儿';
  if (result.isNewSpecies) return `🎣 后台钓到新图鉴：${name}${weightText(result.weightKg)}`;
  if (result.isNewWeightRecord) return `🎣 后台刷新体型纪录：${name}${weightText(result.weightKg)}`;
  return null;
}

// Registers the hub on the pet page's context; answers its three entry points.
async function registerMinigameIpcHandlers(ctx) {
  const listen = typeof ctx.listen === 'function' ? ctx.listen : bridgeListen;
  const emitTo = typeof ctx.emitTo === 'function' ? ctx.emitTo : bridgeEmitTo;
  const idle = { session: null, timer: null, lastTick: 0 };

  const record = () => ctx.getFishingState();
  const shop = () => ctx.getShopState();
  const docked = () => Boolean(call(ctx.getEdgeDockState)?.docked);
  const mutedByGame = () => Boolean(call(ctx.isPetMutedByFishing));
  const fishingWindowShows = () => Boolean(call(ctx.getActiveSecondaryWindows)?.fishing);

  function showStarGainFloat(stars, { respectFishingMute = true } = {}) {
    if (!(stars > 0) || docked()) return;
    if (respectFishingMute && mutedByGame()) return;
    const config = call(ctx.getConfig) || {};
    if (config.showStarFloat === false) return;
    const renderer = call(ctx.getRenderer);
    if (renderer && typeof renderer.spawnStarFloat === 'function') renderer.spawnStarFloat(stars);
  }

  function announceShop() {
    call(ctx.broadcastShopToFishingWindows);
    call(ctx.syncTrayMenuStateIfNeeded);
  }

  // Adds a game's stars to the shop state; the stars granted count once in the day's activity. Answers them.
  function grantStars(addStars, stars, time) {
    const r = addStars(shop(), stars, time);
    if (!(r.starsEarned > 0)) return 0;
    ctx.setShopState(r.state);
    call(ctx.recordActivityEcosystem, 'stars', r.starsEarned, time);
    return r.starsEarned;
  }

  function applyFishingAchievementEvaluation(time = Date.now(), { silent = false } = {}) {
    const r = evaluateFishingAchievementsAndMilestones(record(), { shopState: shop(), now: time });
    if (r.changed) {
      ctx.setFishingState(r.state, true);
      call(ctx.saveFishingStateNow, false, { urgent: true });
    }
    const bonus = r.bonusStarsEarned > 0 ? grantStars(recordFishingBonus, r.bonusStarsEarned, time) : 0;
    let shopChanged = bonus > 0;
    if (r.unlockedAccessoryIds.length) {
      const u = unlockMilestoneAccessories(shop(), r.unlockedAccessoryIds, time);
      if (u.changed) {
        ctx.setShopState(u.state);
        shopChanged = true;
      }
    }
    if (shopChanged) {
      call(ctx.saveShopStateNow, false, { passive: true });
      call(ctx.renderDesktopStarBadge, !silent && bonus > 0);
      if (!silent) showStarGainFloat(bonus, { respectFishingMute: false });
      announceShop();
    }
    if (r.changed) {
      call(ctx.broadcastFishingUpdate);
      if (!silent) {
        const payload = {
          achievements: r.newlyUnlockedAchievements.map((a) => ({ id: a.id, name: a.name, stars: a.stars, title: a.title ? a.title.label : null })),
          milestones: r.newlyUnlockedMilestones.map((m) => ({ count: m.count, accessoryId: m.accessoryId, name: m.name })),
          bonusStarsEarned: r.bonusStarsEarned,
        };
        for (const target of ['fishing', 'aquarium']) {
          try {
            quietly(emitTo(target, 'fishing-achievement-unlocked', payload));
          } catch {
            // the window may be gone
          }
        }
      }
    }
    return r;
  }

  function commitFishingCatch(payload, { fromBackground = false } = {}) {
    if (!isObject(payload) || typeof payload.speciesId !== 'string' || payload.speciesId === '') return null;
    const time = commitTime(payload.now);
    const before = record();
    const result = recordCatch(before, {
      speciesId: payload.speciesId, weightKg: payload.weightKg, mode: payload.mode === 'idle' ? 'idle' : 'manual',
      isShiny: Boolean(payload.isShiny), isGoldenCast: Boolean(payload.isGoldenCast), isNight: Boolean(payload.isNight),
      baitIdUsed: fromBackground || typeof payload.baitIdUsed !== 'string' ? null : payload.baitIdUsed,
      pityTriggered: fromBackground ? false : Boolean(payload.pityTriggered), now: time,
    });
    if (!result.ok) return result;
    ctx.setFishingState(result.state, true);
    call(ctx.recordActivityEcosystem, 'fish', 1, time);
    const usedUpBait = result.baitConsumed && !result.state.workshop.equippedBaitId;
    const urgent = Boolean(result.isNewSpecies || result.isNewShiny || result.isNewWeightRecord || result.mode === 'manual' || usedUpBait);
    call(ctx.saveFishingStateNow, false, { urgent });
    const stars = result.totalStarsEarned > 0 ? grantStars(recordFishingBonus, result.totalStarsEarned, time) : 0;
    if (stars > 0) {
      call(ctx.renderDesktopStarBadge, true);
      call(ctx.saveShopStateNow, false, { passive: !urgent });
      showStarGainFloat(stars, { respectFishingMute: true });
      announceShop();
    }
    const evaluation = applyFishingAchievementEvaluation(time, { silent: false });
    call(ctx.broadcastFishingUpdate);
    call(ctx.broadcastState);
    if (fromBackground && !docked() && !mutedByGame()) {
      const text = backgroundCatchToast(result, evaluation, payload);
      if (text) call(ctx.showDesktopHotkeyToast, text);
    }
    return result;
  }

  // Adds the stars (booked in the day's activity) and unlocks the reward ids of a game; answers the stars added.
  function grantMinigameShopRewards(delta, rewardIds, time, addStars, unlock) {
    const ids = Array.isArray(rewardIds) ? rewardIds : [];
    if (delta <= 0 && ids.length === 0) return 0;
    const added = delta > 0 ? grantStars(addStars, delta, time) : 0;
    let changed = added > 0;
    if (ids.length) {
      const u = unlock(shop(), ids, time);
      if (u.changed) {
        ctx.setShopState(u.state);
        changed = true;
      }
    }
    if (changed) {
      call(ctx.renderDesktopStarBadge, true);
      call(ctx.saveShopStateNow, false, { passive: false });
      showStarGainFloat(added, { respectFishingMute: true });
      announceShop();
      call(ctx.broadcastState);
    }
    return added;
  }

  // --- idle fishing ------------------------------------------------------------------------------------
  function stopBackgroundIdleFishing() {
    if (idle.timer !== null) clearInterval(idle.timer);
    idle.timer = null;
    idle.lastTick = 0;
  }

  function fitSession() {
    const r = record();
    setEquippedRod(idle.session, r && r.equippedRodId);
    setWorkshopState(idle.session, r && isObject(r.workshop) ? r.workshop : null);
  }

  function idleTick() {
    const r = record();
    if (!r || r.idleMode !== true || fishingWindowShows()) {
      stopBackgroundIdleFishing();
      return;
    }
    const now = Date.now();
    const elapsed = Math.max(0, (now - idle.lastTick) / 1000);
    idle.lastTick = now;
    fitSession();
    // One advance per tick: after a long sleep only the first 5 s count, the rest is dropped.
    const { catches } = advanceBackgroundIdleFishing(idle.session, elapsed, { maxStepSec: IDLE_MAX_STEP_SEC });
    if (!catches.length) return;
    const isNight = resolveLakesideTimeOfDay(new Date(now), record().fishingTimeMode) === 'night';
    for (const c of catches) {
      commitFishingCatch({
        speciesId: c.species && c.species.id, weightKg: c.weightKg, mode: 'idle', isShiny: false, isGoldenCast: false, isNight, now,
      }, { fromBackground: true });
    }
  }

  function reconcileBackgroundIdleFishing() {
    const r = record();
    const due = Boolean(r && r.idleMode === true) && !fishingWindowShows();
    if (!due) {
      stopBackgroundIdleFishing();
      if (!r || r.idleMode !== true) idle.session = null;
      return;
    }
    if (idle.session) {
      setIdleMode(idle.session, true);
      setEquippedRod(idle.session, r.equippedRodId);
    } else {
      idle.session = createFishingSession({
        idleMode: true, rodId: r.equippedRodId, getWorkshopState: () => {
          const now = record();
          return now && isObject(now.workshop) ? now.workshop : null;
        },
      });
    }
    setWorkshopState(idle.session, isObject(r.workshop) ? r.workshop : null);
    if (idle.timer === null) {
      idle.lastTick = Date.now();
      idle.timer = setInterval(idleTick, IDLE_TICK_MS);
    }
  }

  // --- event handlers ----------------------------------------------------------------------------------
  function scaleHandler(key, ownSource, alwaysNative) {
    return (payload) => {
      const value = Number(isObject(payload) ? payload[key] : NaN);
      if (!Number.isFinite(value) || value <= 0) return;
      const applyNative = alwaysNative || payload.source !== ownSource;
      call(ctx.applyConfigPatch, { [key]: value }, applyNative);
    };
  }

  function onEscape(payload) {
    const time = commitTime(isObject(payload) ? payload.now : undefined);
    ctx.setFishingState(recordEscape(record(), time), true);
    call(ctx.saveFishingStateNow, false, { urgent: false });
    applyFishingAchievementEvaluation(time, { silent: false });
    call(ctx.broadcastFishingUpdate);
    call(ctx.broadcastState);
  }

  const grantRewards = (payload, time, addStars, unlock) => grantMinigameShopRewards(toSafeNonNegInt(payload.starsEarned, 0),
    Array.isArray(payload.rewardIds) ? payload.rewardIds : [], time, addStars, unlock);

  function onRhythmRewards(payload) {
    if (isObject(payload)) grantRewards(payload, commitTime(payload.now), recordRhythmBonus, unlockRhythmMilestones);
  }

  // The restaurant's one commit per served dish and per finished run: its dishes count in the day's
  // activity once, as do the stars granted.
  function onRestaurantRewards(payload) {
    if (!isObject(payload)) return;
    const time = commitTime(payload.now);
    const dishes = toSafeNonNegInt(payload.dishesServed, 0);
    if (dishes > 0) call(ctx.recordActivityEcosystem, 'dish', dishes, time);
    grantRewards(payload, time, recordRestaurantBonus, unlockRestaurantMilestones);
  }

  const mirrorHandler = (mirror) => (payload) => {
    if (isObject(payload)) call(mirror, payload);
    call(ctx.scheduleMinigameCloudSync);
  };

  const same = (a, b) => a === b || JSON.stringify(a) === JSON.stringify(b);

  function onPrefUpdate(payload, source) {
    if (!isObject(payload)) return;
    // The shop window may only choose the rod; every other key comes from the fishing pages.
    const allowed = (key) => FISHING_PAGE_SENDERS.includes(source) || (source === 'shop' && key === 'equippedRodId');
    const time = Date.now();
    let state = sanitizeFishingState(record());
    let changed = false;
    let urgent = false;
    const step = (key, test, op, alwaysChange = false, isUrgent = false) => {
      if (!Object.hasOwn(payload, key) || !test(payload[key]) || !allowed(key)) return;
      const next = op(state, payload[key]);
      if (alwaysChange || !same(next, state)) {
        changed = true;
        if (isUrgent) urgent = true;
      }
      state = next;
    };
    const isText = (v) => typeof v === 'string';
    step('tankTheme', isText, (s, v) => setTankTheme(s, v, time));
    step('fishingTimeMode', isText, (s, v) => setFishingTimeMode(s, v, time));
    step('idleMode', (v) => typeof v === 'boolean', (s, v) => setIdleModePreference(s, v, time));
    step('artStyle', isText, (s, v) => setArtStylePreference(s, v, time));
    step('tankSpecimenKeys', Array.isArray, (s, v) => setTankSpecimens(s, v, time), true, true);
    step('equippedRodId', isText, (s, v) => setEquippedRodPreference(s, v, getOwnedFishingRodIds(shop()), time), false, true);
    step('equippedTitleId', (v) => v === null || isText(v), (s, v) => setEquippedTitle(s, v, time), false, true);
    if (!Object.hasOwn(payload, 'tankSpecimenKeys')) {
      step('tankHiddenIds', Array.isArray, (s, v) => sanitizeFishingState({ ...s, tankHiddenIds: v, updatedAt: Math.max(s.updatedAt, time) }), true, true);
    }
    if (!changed) return;
    ctx.setFishingState(state, true);
    call(ctx.saveFishingStateNow, false, { urgent });
    applyFishingAchievementEvaluation(time, { silent: false });
    reconcileBackgroundIdleFishing();
    call(ctx.renderDesktopStarBadge, false);
    call(ctx.broadcastFishingUpdate);
    call(ctx.broadcastState);
    call(ctx.syncTrayMenuStateIfNeeded);
  }

  function onWorkshopAction(payload) {
    if (!isObject(payload) || typeof payload.action !== 'string') return;
    const time = Date.now();
    const text = (v, fallback) => (typeof v === 'string' ? v : fallback);
    const r = record();
    let result;
    switch (payload.action) {
      case 'exchange_all':
        result = exchangeFishBasket(r, { bucket: 'all', now: time });
        break;
      case 'exchange_bucket':
        result = exchangeFishBasket(r, { bucket: text(payload.bucket, ''), now: time });
        break;
      case 'upgrade_rod': {
        const roll = typeof payload.roll === 'number' && Number.isFinite(payload.roll) && payload.roll >= 0 && payload.roll < 1 ? payload.roll : undefined;
        result = upgradeRodWorkshop(r, text(payload.upgradeId, ''), roll === undefined ? { now: commitTime(payload.now) } : { now: commitTime(payload.now), roll });
        break;
      }
      case 'buy_bait':
        result = buyFishingBait(r, text(payload.baitId, ''), payload.count === undefined ? 1 : payload.count, time);
        break;
      case 'equip_bait':
        result = setEquippedBait(r, text(payload.baitId, null), time);
        break;
      default:
        return;
    }
    if (result && result.ok && result.state) {
      ctx.setFishingState(result.state, true);
      call(ctx.saveFishingStateNow, false, { urgent: true });
      reconcileBackgroundIdleFishing();
      call(ctx.broadcastFishingUpdate);
      call(ctx.broadcastState);
      return;
    }
    call(ctx.broadcastFishingUpdate);
  }

  // Each event with the windows allowed to send it (null: any window).
  const handlers = [
    ['fishing-scale-update', null, scaleHandler('fishingScale', null, true)],
    ['restaurant-scale-update', null, scaleHandler('restaurantScale', 'restaurant', false)],
    ['rhythm-scale-changed', null, scaleHandler('rhythmScale', 'rhythm', false)],
    ['fishing-catch-commit', FISHING_SENDERS, (p) => commitFishingCatch(p, { fromBackground: false })],
    ['fishing-escape-commit', FISHING_SENDERS, onEscape],
    ['restaurant-rewards-commit', ['restaurant'], onRestaurantRewards],
    ['rhythm-rewards-commit', ['rhythm'], onRhythmRewards],
    ['restaurant-state-updated', ['restaurant'], mirrorHandler(ctx.mirrorRestaurantStateLocal)],
    ['rhythm-state-updated', ['rhythm'], mirrorHandler(ctx.mirrorRhythmStateLocal)],
    ['fishing-pref-update', [...FISHING_PAGE_SENDERS, 'shop'], onPrefUpdate],
    ['fishing-workshop-action', FISHING_PAGE_SENDERS, onWorkshopAction],
  ];
  const refusedOnce = new Set();
  for (const [name, senders, handle] of handlers) {
    await listen(name, (event) => {
      const source = event && typeof event.source === 'string' ? event.source : null;
      if (senders && !senders.includes(source)) {
        if (!refusedOnce.has(`${name}:${source}`)) {
          refusedOnce.add(`${name}:${source}`);
          console.warn(`[minigameHub] ignored "${name}" from window "${source}"`);
        }
        return;
      }
      handle(event ? event.payload : undefined, source);
    });
  }
  reconcileBackgroundIdleFishing();
  return { applyFishingAchievementEvaluation, reconcileBackgroundIdleFishing, stopBackgroundIdleFishing };
}

export { registerMinigameIpcHandlers, toSafeNonNegInt, commitTime };
