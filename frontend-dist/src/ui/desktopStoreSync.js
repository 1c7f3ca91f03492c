// The pages' reads of the pet window's states mirrored in local storage, and the fishing title badge they show.
// `storage` defaults to the page's local storage; a storage that throws reads as an absent key. Pages that
// read no notes import the other states from localStates.js, without the notes model.
import { isObject, readStoredObject, loadLocalShop, loadLocalFishing, loadLocalRestaurant, loadLocalRhythm } from './localStates.js?v=1';
import { NOTES_STORAGE_KEY, sanitizeNotesState } from '../notes/notesStore.js';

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
