// The pages' reads of the pet window's states mirrored in local storage, and the fishing title badge they show.
// `storage` defaults to the page's local storage; a storage that throws reads as an absent key.
import { SHOP_STORAGE_KEY, sanitizeShopState } from '../engine/shopEconomy.js?v=1';
import { FISHING_STORAGE_KEY, sanitizeFishingState } from '../engine/fishingRecord.js?v=1';
import { RESTAURANT_STORAGE_KEY, RHYTHM_STORAGE_KEY } from '../engine/petRuntimeHelpers.js?v=1';
import { NOTES_STORAGE_KEY, sanitizeNotesState } from '../notes/notesStore.js';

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

function loadLocalNotes({ raw = false, storage, now } = {}) {
  const value = readStoredObject(NOTES_STORAGE_KEY, storage);
  return raw ? value : sanitizeNotesState(value, now);
}

// A title {id, tone, label} as a star and a label; hidden (base class and "is-hidden") without one. With
// `cacheDatasetKey` the content is rebuilt only when "id:tone:label" changed, and a hidden badge keeps it.
function renderFishingTitleBadge(element, title, baseClass, { visible = true, cacheDatasetKey = '', labelClass = '' } = {}) {
  if (!element) return;
  const base = String(baseClass || '');
  if (!visible || !isObject(title)) {
    element.className = `${base} is-hidden`;
    if (!cacheDatasetKey) element.textContent = '';
    return;
  }
  const tone = title.tone || 'common';
  const label = String(title.label ?? '');
  const key = `${title.id ?? ''}:${tone}:${label}`;
  if (!cacheDatasetKey || element.dataset[cacheDatasetKey] !== key) {
    const doc = element.ownerDocument;
    const star = doc.createElement('span');
    star.className = 'title-star';
    star.setAttribute('aria-hidden', 'true');
    star.textContent = '✦';
    const text = doc.createElement('span');
    if (labelClass) text.className = labelClass;
    text.textContent = label;
    element.replaceChildren(star, text);
    if (cacheDatasetKey) element.dataset[cacheDatasetKey] = key;
  }
  element.className = `${base} tone-${tone}`;
}

export { loadLocalShop, loadLocalFishing, loadLocalRestaurant, loadLocalRhythm, loadLocalNotes, renderFishingTitleBadge };
