// Loads the fishing sprite files once each and tells listeners when one is ready. File names are built
// only from catalogue ids.
import { SPRITE_SIZES } from './spriteSizes.js?v=5';

const SPRITE_QUERY = 'v=5';
const BAIT_SPRITE_IDS = Object.freeze(['bait_prism', 'bait_abyss', 'bait_giant']);
const ALL_SPRITE_NAMES = Object.freeze(Object.keys(SPRITE_SIZES));
const NAME_SET = new Set(ALL_SPRITE_NAMES);

const images = new Map();
const readyListeners = new Set();
const invalidators = new Set();

const isSpriteName = (name) => typeof name === 'string' && NAME_SET.has(name);

function spriteUrl(name) {
  if (!isSpriteName(name)) return '';
  return new URL(`../../assets/fishing/pixel/${name}.png?${SPRITE_QUERY}`, import.meta.url).href;
}

function notifyReady(name) {
  for (const drop of invalidators) drop(name);
  for (const listener of [...readyListeners]) {
    try {
      listener(name);
    } catch (error) {
      console.warn('fishingArt: a ready listener failed', error);
    }
  }
}

// The cached image of a sprite (loading starts on first use), or null outside a page.
function getSpriteImage(name) {
  if (!isSpriteName(name)) return null;
  if (images.has(name)) return images.get(name);
  if (typeof Image === 'undefined') return null;
  const img = new Image();
  img.decoding = 'async';
  img.addEventListener('load', () => notifyReady(name), { once: true });
  img.src = spriteUrl(name);
  images.set(name, img);
  return img;
}

const isImageReady = (img) => Boolean(img && img.complete && img.naturalWidth > 0);
const isSpriteReady = (name) => isImageReady(images.get(name));

function getSpriteSourceSize(name) {
  const img = images.get(name);
  if (isImageReady(img)) return { w: img.naturalWidth, h: img.naturalHeight };
  const size = SPRITE_SIZES[name];
  return size ? { w: size[0], h: size[1] } : { w: 0, h: 0 };
}

function onSpriteReady(listener) {
  if (typeof listener !== 'function') return () => {};
  readyListeners.add(listener);
  return () => readyListeners.delete(listener);
}

// Caches keyed by file name register here to drop entries when a sprite finishes loading.
function registerSpriteInvalidator(drop) {
  invalidators.add(drop);
}

function preloadFishingArtPack({ styleId = 'pixel', onReady = null } = {}) {
  const unsubscribe = onSpriteReady(onReady);
  if (styleId === 'pixel') for (const name of ALL_SPRITE_NAMES) getSpriteImage(name);
  return unsubscribe;
}

function getFishingBaitPixelUrl(baitId) {
  return BAIT_SPRITE_IDS.includes(baitId) ? spriteUrl(baitId) : '';
}

const getFishingBaitImage = (baitId) => (BAIT_SPRITE_IDS.includes(baitId) ? getSpriteImage(baitId) : null);

export {
  SPRITE_QUERY, BAIT_SPRITE_IDS, ALL_SPRITE_NAMES, isSpriteName, spriteUrl, getSpriteImage, isImageReady, isSpriteReady,
  getSpriteSourceSize, onSpriteReady, registerSpriteInvalidator, preloadFishingArtPack, getFishingBaitPixelUrl, getFishingBaitImage,
};
