// Custom skin images of the species renderers: data URLs of PNG, JPEG or WebP only (one warning per refused slot),
// decoded with Image.decode(); a result for an older skin or a disposed renderer is dropped, a failed decode keeps
// the painted look.

const SAFE_SKIN_IMAGE_URL = /^data:image\/(png|jpeg|webp);base64,[a-z0-9+/=]+$/i;
const MAX_URL_CHARS = 8 * 1024 * 1024;

function warnOncePerKey(r, key, text) {
  const seen = r._skinImageWarnings || (r._skinImageWarnings = new Set());
  if (seen.has(key)) return;
  seen.add(key);
  console.warn(text);
}

// The slots of `skin.textures` that may load, as [slot, url] pairs; the others are refused with a warning.
function acceptedSkinTextureUrls(r, skin, slots, label) {
  const t = skin && skin.textures && typeof skin.textures === 'object' ? skin.textures : null;
  const out = [];
  if (!t) return out;
  for (const slot of slots) {
    const url = t[slot];
    if (url === undefined || url === null || url === '') continue;
    if (typeof url !== 'string' || url.length > MAX_URL_CHARS || !SAFE_SKIN_IMAGE_URL.test(url)) {
      warnOncePerKey(r, `refused:${skin.id}:${slot}`, `[${label}] Custom skin texture refused (only PNG, JPEG or WebP data URLs load): ${slot}`);
      continue;
    }
    out.push([slot, url]);
  }
  return out;
}

// Decodes every accepted slot and hands each decoded image to onImage(slot, image) while the request is current.
function loadSkinTextureImages(r, skin, slots, label, onImage) {
  const token = (r._skinImageToken || 0) + 1;
  r._skinImageToken = token;
  const Img = globalThis.Image;
  const pairs = acceptedSkinTextureUrls(r, skin, slots, label);
  if (!Img) return Promise.resolve(0);
  return Promise.all(pairs.map(([slot, url]) => {
    const img = new Img();
    img.src = url;
    const decoded = typeof img.decode === 'function' ? img.decode() : Promise.reject(new Error('no decode'));
    return decoded.then(() => {
      if (r.disposed || r._skinImageToken !== token) return 0;
      onImage(slot, img);
      return 1;
    }, () => {
      if (!r.disposed) warnOncePerKey(r, `decode:${skin.id}:${slot}`, `[${label}] Custom skin texture failed to decode: ${slot}`);
      return 0;
    });
  })).then((done) => done.reduce((a, b) => a + b, 0));
}

// Drops pending loads (a newer skin or disposal).
function cancelSkinTextureImages(r) {
  r._skinImageToken = (r._skinImageToken || 0) + 1;
}

export { SAFE_SKIN_IMAGE_URL, acceptedSkinTextureUrls, loadSkinTextureImages, cancelSkinTextureImages };
