// Stars the pet earns by itself: keystrokes, popped daydreams and finished focus runs go into the shop state,
// the day's activity, the saves, the celebration, the badge and the broadcasts.
import { recordInteraction, recordDaydreamPopBonus, recordPomodoroBonus, recordNotesBonus } from '../engine/shopEconomy.js?v=1';

const KEY_BROADCAST_MS = 320;

// `deps`: persistence (shop, saveShopStateNow, lazyShopSave), activity (the activity runtime), now(), timers,
// config(), docked(), minigameOpen(), renderer(), broadcastState(), announceShop() (the shop summary to the
// minigame windows), syncTray(), renderBadge(celebrate), openWindows(), inShell().
function createStarEconomy(deps) {
  let keyBroadcastTimer = null;
  const showcase = () => !!(deps.config() || {}).showcaseMode;

  // Typing and clicking reach the settings and shop windows at most every 320 ms; keys within the wait share it.
  function scheduleProgressBroadcast() {
    const open = deps.openWindows() || {};
    if (deps.inShell() && !open.settings && !open.shop) return;
    if (keyBroadcastTimer !== null) return;
    keyBroadcastTimer = deps.timers.setTimeout(() => {
      keyBroadcastTimer = null;
      deps.broadcastState();
    }, KEY_BROADCAST_MS);
  }

  // A new star: noted in the activity, saved passively, celebrated unless docked, announced.
  function bookStars(stars, { float = true, celebrate = true, passive = true } = {}) {
    const t = deps.now();
    deps.activity.recordActivityEcosystem('stars', stars, t);
    deps.persistence.saveShopStateNow(false, { passive });
    const cfg = deps.config() || {};
    const r = deps.renderer();
    if (r && !deps.docked()) {
      if (celebrate && typeof r.triggerShopCelebrate === 'function') r.triggerShopCelebrate();
      if (float && cfg.showStarFloat !== false && typeof r.spawnStarFloat === 'function') r.spawnStarFloat(stars);
    }
    deps.renderBadge(true);
    deps.broadcastState();
    deps.announceShop();
    deps.syncTray();
  }

  function adopt(result) {
    deps.persistence.shop = result.state;
    return result.starsEarned;
  }

  function onKeyActivity() {
    if (showcase()) return 0;
    deps.activity.noteKeyActivityForRecap();
    const stars = adopt(recordInteraction(deps.persistence.shop, 'key', 1, deps.now()));
    if (stars > 0) {
      bookStars(stars);
      return stars;
    }
    deps.persistence.lazyShopSave();
    deps.renderBadge(false);
    scheduleProgressBroadcast();
    return 0;
  }

  function onClickActivity() {
    if (showcase()) return;
    deps.activity.noteClickActivityForRecap();
    scheduleProgressBroadcast();
  }

  // Skipped in showcase mode, while a minigame has the pet, and when the economy throttles it.
  function onDaydreamPop() {
    if (showcase() || deps.minigameOpen()) return 0;
    const r = recordDaydreamPopBonus(deps.persistence.shop, deps.now());
    if (r.throttled) return 0;
    const stars = adopt(r);
    if (stars > 0) bookStars(stars);
    else {
      deps.persistence.lazyShopSave();
      deps.renderBadge(false);
      scheduleProgressBroadcast();
    }
    return stars;
  }

  // A completed focus phase: floor((min(focused, planned) + 2) / 60) minutes earn the focus-run stars.
  function onPhaseComplete(phase, _todayPomodoros, info = {}) {
    if (phase !== 'focus' || !info || info.completed === false) return 0;
    const focused = Math.max(0, Number(info.focusSec) || 0);
    const planned = Math.max(0, Number(info.plannedSec) || 0);
    const minutes = Math.floor((Math.min(focused, planned) + 2) / 60);
    const t = deps.now();
    const stars = adopt(recordPomodoroBonus(deps.persistence.shop, minutes, t));
    deps.activity.recordActivityPomodoro(minutes, t);
    if (stars > 0) bookStars(stars, { passive: false });
    else {
      deps.persistence.saveShopStateNow(false);
      deps.broadcastState();
      deps.syncTray();
    }
    return stars;
  }

  // Stars a completed note earned (once saved): booked as the notes' bonus, celebrated unless a minigame is open.
  function onNotesBonus(stars) {
    const earned = adopt(recordNotesBonus(deps.persistence.shop, stars, deps.now()));
    if (earned > 0) bookStars(earned, { float: false, celebrate: !deps.minigameOpen() });
    return earned;
  }

  return { onKeyActivity, onClickActivity, onDaydreamPop, onPhaseComplete, onNotesBonus, bookStars };
}

export { createStarEconomy, KEY_BROADCAST_MS };
