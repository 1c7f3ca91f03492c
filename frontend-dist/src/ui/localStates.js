// The pages' reads of the pet window's shop, fishing, restaurant and rhythm states mirrored in local storage.
// `storage` defaults to the page's local storage; a storage that throws reads as an absent key.
import { SHOP_STORAGE_KEY, sanitizeShopState } from '../engine/shopEconomy.js?v=1';
import { FISHING_STORAGE_KEY, sanitizeFishingState } from '../engine/fishingRecord.js?v=1';
import { RESTAURANT_STORAGE_KEY, RHYTHM_STORAGE_KEY } from '../engine/petRuntimeHelpers.js?v=1';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// The stored object under `key`, or null when it is missing, not JSON or not an object.
function readStoredObject(key, storage) {
  try {
    const store = storage === undefined ? globalThis.localStorage : storage;
    const text = store ? store.getItem(key) : null;
    if (typeof text !== 'string' || text === '') return null;
    const value = JSON.parse(text);
    return isObject(value) ? value : null;
  } catch {
    return null;
  }
}

// Raw: the stored object or null. Otherwise the sanitised state (the default one when nothing usable is stored).
function loadLocalShop({ raw = false, storage } = {}) {
  const value = readStoredObject(SHOP_STORAGE_KEY, storage);
  return raw ? value : sanitizeShopState(value);
}

function loadLocalFishing({ raw = false, storage } = {}) {
  const value = readStoredObject(FISHING_STORAGE_KEY, storage);
  return raw ? value : sanitizeFishingState(value);
}

// Restaurant and rhythm are mirrors of the pet window's files: their readers sanitise them as they need.
const loadLocalRestaurant = ({ storage } = {}) => readStoredObject(RESTAURANT_STORAGE_KEY, storage);
const loadLocalRhythm = ({ storage } = {}) => readStoredObject(RHYTHM_STORAGE_KEY, storage);

export { isObject, readStoredObject, loadLocalShop, loadLocalFishing, loadLocalRestaurant, loadLocalRhythm };
