// What the minigame hub needs of the pet page: its live records, saves, broadcasts and toasts, built from
// the page host's parts. Restaurant and rhythm records are mirrored into the page's local storage.
import { reconcileRestaurantStates, RESTAURANT_STORAGE_KEY } from '../engine/restaurantStore.js?v=1';
import { reconcileRhythmStates, RHYTHM_STORAGE_KEY } from '../engine/rhythmStore.js?v=1';
import { loadLocalRestaurant, loadLocalRhythm } from '../ui/desktopStoreSync.js?v=1';
import { parseJson } from './persistence.js?v=1';

const SHOP_WINDOWS = ['fishing', 'restaurant', 'rhythm', 'aquarium'];
const FISHING_WINDOWS = ['fishing', 'aquarium', 'shop', 'settings'];
const whole = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);

// `host`: {page, persistence, applyConfigPatch, broadcastState, toast, emitTo, storage, minigameOpen}.
function createMinigameHubContext(host) {
  const { page, persistence, emitTo, storage } = host;
  const send = (labels, event, payload) => {
    for (const label of labels) Promise.resolve(emitTo(label, event, payload)).catch(() => {});
  };
  const mirror = (load, key, merge) => (record, options) => {
    const merged = merge(load({ storage: storage || null }), record, options);
    try {
      if (storage) storage.setItem(key, JSON.stringify(merged));
    } catch {
      // local storage errors are ignored
    }
  };
  const mirrorRestaurant = mirror(loadLocalRestaurant, RESTAURANT_STORAGE_KEY, (local, record) => reconcileRestaurantStates(local, record));
  const mirrorRhythm = mirror(loadLocalRhythm, RHYTHM_STORAGE_KEY, (local, record, options) => reconcileRhythmStates(local, record, options));
  return {
    getConfig: () => page.config,
    getShopState: () => persistence.shop,
    setShopState: (s) => { persistence.shop = s; },
    getFishingState: () => persistence.fishing,
    setFishingState: (s, dirty) => {
      persistence.fishing = s;
      if (dirty) persistence.markFishingDirty();
    },
    getRenderer: () => page.renderer,
    getEdgeDockState: () => page.dock,
    getActiveSecondaryWindows: () => page.openWindows,
    isPetMutedByFishing: () => host.minigameOpen(),
    applyConfigPatch: (patch, applyNative) => host.applyConfigPatch(patch, { push: applyNative }),
    saveFishingStateNow: (force, options) => persistence.saveFishingStateNow(force, options),
    saveShopStateNow: (force, options) => persistence.saveShopStateNow(force, options),
    broadcastShopToFishingWindows: () => {
      const s = persistence.shop || {};
      send(SHOP_WINDOWS, 'shop-state-updated', {
        stars: whole(s.stars), lifetimeStars: whole(s.lifetimeStars), lifetimeFishingStars: whole(s.lifetimeFishingStars),
        lifetimeRestaurantStars: whole(s.lifetimeRestaurantStars), lifetimeRhythmStars: whole(s.lifetimeRhythmStars),
        lifetimeNotesStars: whole(s.lifetimeNotesStars), unlockedIds: Array.isArray(s.unlockedIds) ? [...s.unlockedIds] : [],
      });
    },
    broadcastFishingUpdate: () => send(FISHING_WINDOWS, 'fishing-state-updated', persistence.fishing),
    broadcastState: () => host.broadcastState(),
    showDesktopHotkeyToast: (text) => host.toast.show(text),
    mirrorRestaurantStateLocal: (record) => mirrorRestaurant(record),
    mirrorRhythmStateLocal: (record) => mirrorRhythm(record),
    // At boot, signed in or not: the stored copies merged into the mirrors the other pages read (the quick
    // menu's summaries among them). Rhythm keeps the audio offset of this machine when it has a mirror.
    loadStoredMirrors: async (invoke) => {
      const stored = async (command) => parseJson(await Promise.resolve().then(() => invoke(command)).catch(() => null));
      const restaurant = await stored('load_restaurant_state');
      if (restaurant) mirrorRestaurant(restaurant);
      const rhythm = await stored('load_rhythm_state');
      if (rhythm) mirrorRhythm(rhythm, { preserveLocalAudioOffset: !!loadLocalRhythm({ storage: storage || null }) });
    },
  };
}

export { createMinigameHubContext };
