// Painted skin textures and the images a custom skin lays over them: each slot a canvas texture the species
// paints; an image comes only from a PNG, JPEG or WebP data URL, decoded through Image (never fetched),
// cached, and drawn over the painted canvas once it has loaded. A load that ends after a newer skin was set,
// or after disposal, is dropped; one that fails keeps the painted texture.

const SAFE_IMAGE_DATA_URL = /^data:image\/(png|jpeg|jpg|webp);base64,[a-z0-9+/=\s]+$/i;
const CACHE_MAX = 12;
const _decoded = new Map();

function warnOnce(r, key, text) {
  const seen = r._textureWarnings || (r._textureWarnings = new Set());
  if (seen.has(key)) return;
  seen.add(key);
  console.warn(text);
}

// A canvas texture for `slot`, made once per renderer (r.skinTextures[slot]: {canvas, ctx, texture, size}).
function ensureSkinTexture(r, slot, size = 256) {
  const all = r.skinTextures || (r.skinTextures = {});
  if (all[slot]) return all[slot];
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  const texture = new r.THREE.CanvasTexture(canvas);
  all[slot] = { canvas, ctx: canvas.getContext('2d'), texture, size };
  return all[slot];
}

// The skin's image address for `slot` when it may load: a warning per refused slot (the class name first).
function acceptedImageUrl(r, skin, slot) {
  const t = skin && skin.textures && typeof skin.textures === 'object' ? skin.textures : null;
  const url = t ? t[slot] : null;
  if (typeof url !== 'string' || url === '') return null;
  if (SAFE_IMAGE_DATA_URL.test(url)) return url;
  warnOnce(r, `refused:${slot}`, `[${r.constructor.name}] Custom skin texture refused (only PNG, JPEG or WebP data URLs load): ${slot}`);
  return null;
}

function remember(url, img) {
  _decoded.set(url, img);
  while (_decoded.size > CACHE_MAX) _decoded.delete(_decoded.keys().next().value);
}

// Draws the skin's image of `slot` over the painted canvas now when it is decoded already; otherwise starts
// decoding it and calls `repaint()` when it is ready (for the same skin, on a live renderer). Answers whether
// it drew.
function drawSkinImage(r, skin, slot, repaint) {
  const entry = r.skinTextures && r.skinTextures[slot];
  const url = acceptedImageUrl(r, skin, slot);
  if (!entry || !url) return false;
  const img = _decoded.get(url);
  if (img) {
    entry.ctx.drawImage(img, 0, 0, entry.size, entry.size);
    entry.texture.needsUpdate = true;
    return true;
  }
  const loads = r._textureLoads || (r._textureLoads = new Set());
  if (loads.has(url)) return false;
  loads.add(url);
  const token = r._skinRevision || 0;
  const image = new globalThis.Image();
  image.src = url;
  image.decode().then(() => {
    loads.delete(url);
    remember(url, image);
    if (r.disposed || (r._skinRevision || 0) !== token) return;
    repaint();
  }, () => {
    loads.delete(url);
    if (!r.disposed) warnOnce(r, `undecodable:${slot}:${url.length}`, `[${r.constructor.name}] Custom skin texture could not be decoded, the painted one stays: ${slot}`);
  });
  return false;
}

function disposeSkinTextures(r) {
  for (const entry of Object.values(r.skinTextures || {})) entry.texture.dispose();
  r.skinTextures = null;
}

export { SAFE_IMAGE_DATA_URL, ensureSkinTexture, acceptedImageUrl, drawSkinImage, disposeSkinTextures };
