// Skins of the desk species: which record a renderer takes for an id, palettes laid over a built-in entry as
// six-digit hex only, and custom texture pictures (PNG, JPEG or WebP data URLs) decoded once and drawn over
// the painted textures.

const HEX6 = /^#[0-9a-fA-F]{6}$/;
const IMAGE_DATA_URL = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
const DECODED_CACHE_MAX = 24;

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const hexOf = (v) => (typeof v === 'string' && HEX6.test(v.trim()) ? v.trim().toLowerCase() : null);

// The list entry with `base`'s fields, each colour of `record` taken where it is a six-digit hex colour, the
// desk theme likewise; the record's other fields (id, name, textures, revision) are kept.
function layPaletteOver(base, record) {
  const out = { ...base };
  if (!isObj(record)) return out;
  for (const [k, v] of Object.entries(record)) {
    if (k === 'deskTheme' || k === 'textures') continue;
    const baseValue = base[k];
    if (typeof baseValue === 'string' && HEX6.test(baseValue)) {
      const hex = hexOf(v);
      if (hex) out[k] = hex;
    } else if (baseValue === undefined && typeof v === 'string' && HEX6.test(v.trim())) {
      out[k] = v.trim().toLowerCase();
    } else if (typeof v !== 'string' || !v.startsWith('#')) {
      out[k] = v;
    }
  }
  const theme = { ...(isObj(base.deskTheme) ? base.deskTheme : {}) };
  if (isObj(record.deskTheme)) for (const [k, v] of Object.entries(record.deskTheme)) if (hexOf(v)) theme[k] = hexOf(v);
  out.deskTheme = theme;
  out.textures = isObj(record.textures) ? record.textures : null;
  return out;
}

// The skin a species renderer shows for `id`: the record `lookup(id)` answers when it belongs to `species`
// and passes `accept`, laid over the list entry of the same id (else the first), so that a colour it lacks or
// gives in another form keeps the list's; otherwise that list entry, else the first.
function resolveSpeciesSkin(id, { species, list, lookup, accept = () => true }) {
  const first = list[0];
  const own = list.find((s) => s.id === id) || null;
  const record = typeof lookup === 'function' ? lookup(id) : null;
  if (isObj(record) && record.species === species && record.id === id && accept(record)) {
    const out = layPaletteOver(own || first, record);
    out.id = record.id;
    out.species = species;
    return out;
  }
  return own || first;
}

// The custom pictures of a skin that may load: [slot, url] for each of `slots` holding an image data URL.
// Anything else is refused, with one warning per slot and value through `warn(key, text)`.
function collectSkinTextureUrls(skin, slots, warn, label) {
  const t = skin && isObj(skin.textures) ? skin.textures : null;
  const out = [];
  if (!t) return out;
  for (const slot of slots) {
    const url = t[slot];
    if (url === undefined || url === null || url === '') continue;
    if (typeof url === 'string' && IMAGE_DATA_URL.test(url)) {
      out.push([slot, url]);
      continue;
    }
    const head = typeof url === 'string' ? url.slice(0, 48) : typeof url;
    if (typeof warn === 'function') warn(`refused:${slot}:${head}`, `[${label}] Custom skin texture refused (only PNG, JPEG or WebP data URLs load): ${slot}`);
  }
  return out;
}

// Decoded pictures shared by the renderers of a page (a switch builds a second renderer with the same skin).
const decoded = new Map();
const pending = new Map();

function rememberDecoded(url, image) {
  decoded.set(url, image);
  while (decoded.size > DECODED_CACHE_MAX) decoded.delete(decoded.keys().next().value);
}

function decodedImageFor(url) {
  return decoded.get(url) || null;
}

// Starts decoding `url` once (an Image and decode(); never a fetch) and answers its promise.
function decodeSkinImage(url, makeImage = () => new globalThis.Image()) {
  if (decoded.has(url)) return Promise.resolve(decoded.get(url));
  if (pending.has(url)) return pending.get(url);
  const img = makeImage();
  img.src = url;
  const done = (typeof img.decode === 'function' ? img.decode() : Promise.reject(new Error('no decode')))
    .then(() => {
      pending.delete(url);
      rememberDecoded(url, img);
      return img;
    }, (err) => {
      pending.delete(url);
      throw err;
    });
  pending.set(url, done);
  return done;
}

function clearDecodedSkinImages() {
  decoded.clear();
  pending.clear();
}

export {
  IMAGE_DATA_URL, layPaletteOver, resolveSpeciesSkin, collectSkinTextureUrls, decodedImageFor, decodeSkinImage,
  clearDecodedSkinImages,
};
