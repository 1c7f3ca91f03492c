// The custom skins of a page: records the native skin store verified, turned into renderer skins like the
// built-in ones, and registered with the engine's skin look-ups.
import { CAT_SKINS, registerCustomSkinsProvider } from './petSkins.js?v=1';
import { normalizeCatMarkings } from './catMarkings.js?v=1';
import { resolveCoatRenderMode } from './petRuntimeHelpers.js?v=1';
import { FROG_SKINS } from './frogConfig.js?v=1';
import { CAPYBARA_SKINS } from './capybaraConfig.js?v=1';
import { CORGI_SKINS } from './corgiConfig.js?v=1';
import { HAMSTER_SKINS } from './hamsterConfig.js?v=1';
import { CHINCHILLA_SKINS } from './chinchillaConfig.js?v=1';
import { SHEEP_SKINS } from './sheepConfig.js?v=1';

const CUSTOM_SKIN_PREFIX = 'custom:';
const SKIN_SPECIES = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const PICTURE_SLOTS = Object.freeze(['head', 'body', 'tail', 'armL', 'armR', 'sploot']);
const PNG_PREFIX = 'data:image/png;base64,';
// The species whose renderers keep their skins, with full palettes, in tables of their own.
const SPECIES_TABLES = Object.freeze({
  frog: FROG_SKINS, capybara: CAPYBARA_SKINS, corgi: CORGI_SKINS, hamster: HAMSTER_SKINS, chinchilla: CHINCHILLA_SKINS, sheep: SHEEP_SKINS,
});

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const hex = (v) => (typeof v === 'string' && /^#[0-9a-fA-F]{6}$/.test(v.trim()) ? v.trim() : null);
const text = (v, max) => (typeof v === 'string' ? [...v.trim()].slice(0, max).join('') : '');

let customList = [];
let customById = new Map();

// The skin a custom skin of the species starts from: the first of the species' own table, the spider's
// first built-in skin, the cat's British blue.
function defaultSkinFor(species) {
  if (SPECIES_TABLES[species]) return SPECIES_TABLES[species][0];
  if (species === 'cat') return CAT_SKINS.find((s) => s.id === 'british_blue') || CAT_SKINS[0];
  return CAT_SKINS.find((s) => s.species === species) || CAT_SKINS[0];
}

// Species fields: [field, default-first, literal fall-back or '=name' for a resolved colour, optional].
const SPECIES_FIELDS = {
  corgi: [['furShade', 1, '=fur'], ['furLight', 1, '=fur'], ['cream', 1, '#fffdf8'], ['creamShade', 1, '#ede1d0'],
    ['earOuter', 0, '=fur'], ['earInner', 1, '=cream'], ['earRim', 0, '=line'], ['nose', 1, '#3a2216'], ['eye', 1, '#331e14'],
    ['eyeSpark', 1, '#ffffff'], ['tongue', 1, '#f4858e'], ['tongueCrease', 1, '#dc606d'], ['blush', 1, '#f7969e'],
    ['blushPet', 1, '#f27684'], ['toeBean', 1, '=line'], ['paw', 0, '=cream']],
  hamster: [['furShade', 1, '=fur'], ['furLight', 1, '=fur'], ['dorsalStripe', 0, null, true], ['cream', 1, '#fffdf9'],
    ['creamShade', 1, '#efe5d6'], ['earOuter', 0, '=fur'], ['earInner', 1, '#966b56'], ['earRim', 0, '=line'], ['nose', 1, '#f2929c'],
    ['mouth', 1, '#221712'], ['eye', 1, '#181210'], ['eyeSpark', 1, '#ffffff'], ['blush', 1, '#f79ca4'], ['blushPet', 1, '#f27888'],
    ['paw', 1, '#946b56'], ['pawPad', 1, '#e99ba3']],
  chinchilla: [['furShade', 1, '=fur'], ['furLight', 1, '=fur'], ['belly', 1, '#f5f1e6'], ['bellyShade', 1, '#e5dfd0'],
    ['chevron', 1, '#686e6a'], ['earOuter', 0, '=fur'], ['earInner', 1, '#6b706d'], ['earRim', 0, '=line'], ['eyeWhite', 1, '#ffffff'],
    ['pupil', 1, '#1a1918'], ['eyeSpark', 1, '#ffffff'], ['nose', 1, '#2a2826'], ['mouth', 1, '#2a2826'], ['whisker', 1, '#252422'],
    ['blush', 1, '#f2a4a6'], ['blushPet', 1, '#ec7c84'], ['paw', 1, '=fur'], ['claw', 1, '=line']],
  sheep: [['furShade', 1, '#d9c5ae'], ['furLight', 1, '#ffffff'], ['face', 1, '#fff1df'], ['faceShade', 1, '#eccfb3'],
    ['belly', 1, '#fffbf4'], ['bellyShade', 1, '#efe5d6'], ['earOuter', 0, '=fur'], ['earInner', 1, '#f7c1c8'], ['earRim', 0, '=line'],
    ['eyeWhite', 1, '#ffffff'], ['pupil', 1, '#2f2723'], ['eyeSpark', 1, '#ffffff'], ['nose', 1, '#473d36'], ['mouth', 1, '#473d36'],
    ['mouthInner', 1, '#f39ca6'], ['blush', 1, '#f9a8b8'], ['blushPet', 1, '#f37d97'], ['paw', 1, '#f2d9be'], ['claw', 1, '#d7b897'],
    ['bowBlue', 1, '#8ec7f5'], ['bowBlueDark', 1, '#5f9ed8'], ['headphones', 1, '#8ec7f5']],
  frog: [['body', 0, '=fur'], ['bodyShade', 1, '=body'], ['belly', 1, '#dff1c2'], ['vocalSac', 1, '#e8f7cf'], ['eye', 1, '#1e271b'],
    ['lid', 0, '=body'], ['blush', 1, '#f6a9bf'], ['blushPet', 1, '#f27f9f']],
  capybara: [['furShade', 1, '=fur'], ['bellyWarm', 1, '=fur'], ['snout', 1, '#936d56'], ['snoutShade', 1, '#815d48'],
    ['earOuter', 0, '=fur'], ['earRim', 1, '=line'], ['earInner', 1, '#946c54'], ['blush', 1, '#f19c87'], ['blushMark', 1, '#e27d6b'],
    ['blushPet', 1, '#ec7c6d']],
};

function applySpeciesFields(out, species, a, base) {
  const rows = SPECIES_FIELDS[species];
  if (!rows) return;
  for (const [field, useDefault, fallback, optional] of rows) {
    const resolved = typeof fallback === 'string' && fallback.startsWith('=') ? out[fallback.slice(1)] : fallback;
    const value = hex(a[field]) ?? (useDefault ? hex(base[field]) : null) ?? (optional ? null : resolved);
    out[field] = value;
  }
}

function applySpiderFields(out, a) {
  out.ink = hex(a.ink) ?? out.fur;
  out.fur = out.ink;
  out.halo = hex(a.halo) ?? out.line ?? '#6d6b65';
  out.eyeWhite = hex(a.eyeWhite) ?? '#ffffff';
  out.pupil = hex(a.pupil) ?? '#111111';
  out.shutWhite = hex(a.shutWhite) ?? out.eyeWhite;
  out.shutInk = hex(a.shutInk) ?? out.pupil;
  out.blush = hex(a.blush) ?? '#f08f9c';
  out.sleepSilk = hex(a.sleepSilk) ?? out.ink;
}

const CAT_CHOICES = {
  earStyle: [['sleek', 'folded', 'british', 'maine', 'round', 'oriental', 'curled'], 'british'],
  eyeStyle: [['hollow_ring', 'solid_iris'], 'solid_iris'],
  pattern: [['solid', 'silver_tabby_bi', 'british_plush'], 'solid'],
  whiskerStyle: [['straight', 'curly', 'short'], 'straight'],
  tailStyle: [['standard', 'whip', 'bobtail'], 'standard'],
};
const CAT_NUMBERS = {
  eyeSize: [1, 0.82, 1.2], eyeSpacing: [1, 0.85, 1.15], eyeHeight: [0, -0.1, 0.1], eyeSlant: [0, -1, 1], eyeLiner: [0, 0, 1],
  pupilSize: [1, 0.72, 1.28], pupilSlit: [0, 0, 1], muzzleScale: [1, 0.75, 1.25], whiskerLength: [1, 0.65, 1.35],
  earScale: [1, 0.72, 1.42], earWidth: [1, 0.78, 1.34], earHeight: [0, -0.22, 0.22], earTilt: [0, -0.25, 0.42],
  earSpread: [1, 0.82, 1.18], tailLength: [1, 0.36, 1.28], tailThickness: [1, 0.52, 1.38], forelegBalance: [0, 0, 1],
  forelegThickness: [1, 0.85, 1.15], headRoundness: [0, 0, 1], faceWedge: [0, 0, 1], jawFullness: [0, 0, 1],
  faceCompactness: [0, -0.5, 1], bellyChub: [0, -0.4, 1],
};
const OPTIONAL_CAT_COLORS = ['pawLeft', 'pawRight', 'hindPaw', 'pawPad', 'eyeLinerColor', 'earColor', 'earColorLeft', 'earColorRight',
  'armColor', 'armColorLeft', 'armColorRight'];

// A number field: absent gives its default, a present non-number the lower limit, else clamped.
function rangeValue(v, [absent, lo, hi]) {
  if (v === undefined) return absent;
  if (typeof v !== 'number' || !Number.isFinite(v)) return lo;
  return Math.min(hi, Math.max(lo, v));
}

// A pair or triple: a shorter or missing list takes the default skin's (else the literal) whole.
function tuple(v, base, literal, limits) {
  const n = literal.length;
  if (!Array.isArray(v) || v.length < n) return (Array.isArray(base) && base.length >= n ? base : literal).slice(0, n);
  return v.slice(0, n).map((x, i) => rangeValue(x, [literal[i], limits[i][0], limits[i][1]]));
}

function unit(v, absent = 0, lo = 0, hi = 1) { return rangeValue(v, [absent, lo, hi]); }

function applyCatFields(out, a, base) {
  out.stripe = hex(a.stripe) ?? hex(base.stripe) ?? out.line;
  out.patch = hex(a.patch) ?? hex(base.patch) ?? out.fur;
  for (const k of OPTIONAL_CAT_COLORS) out[k] = hex(a[k]);
  out.eyeColor = hex(a.eyeColor) ?? hex(base.eyeColor) ?? '#dfbe55';
  out.eyeColorRight = hex(a.eyeColorRight) ?? out.eyeColor;
  out.pupilColor = hex(a.pupilColor) ?? hex(base.pupilColor) ?? '#151412';
  out.shutColor = hex(a.shutColor) ?? hex(base.shutColor) ?? '#3f3d3a';
  out.noseColor = hex(a.noseColor) ?? hex(base.noseColor) ?? '#3b322e';
  out.blushColor = hex(a.blushColor) ?? '#f08f9c';
  out.earInner = hex(a.earInner) ?? hex(base.earInner) ?? '#9e959a';
  out.earTuftColor = hex(a.earTuftColor) ?? out.fur;
  const whisker = hex(a.whiskerColor);
  out.whiskerColor = whisker ?? hex(base.whiskerColor) ?? '#f7f5ef';
  out.whiskerOut = hex(a.whiskerOut) ?? (whisker ? out.whiskerColor : null) ?? hex(base.whiskerOut) ?? '#7d7a74';
  for (const [k, [set, d]] of Object.entries(CAT_CHOICES)) out[k] = set.includes(a[k]) ? a[k] : d;
  const shapes = ['classic', 'round_big', 'slit_cool', 'sleepy_half', 'starry', 'hollow_ring'];
  out.eyeShape = shapes.includes(a.eyeShape) ? a.eyeShape : (out.eyeStyle === 'hollow_ring' ? 'hollow_ring' : 'classic');
  const highlights = ['classic', 'double_dewy', 'starry', 'minimal'];
  const hlDefault = out.eyeShape === 'starry' ? 'starry' : out.eyeShape === 'round_big' ? 'double_dewy' : 'classic';
  out.eyeHighlightStyle = highlights.includes(a.eyeHighlightStyle) ? a.eyeHighlightStyle : hlDefault;
  for (const [k, limits] of Object.entries(CAT_NUMBERS)) out[k] = rangeValue(a[k], limits);
  out.cheekTuft = a.cheekTuft === undefined || a.cheekTuft === null ? null : unit(a.cheekTuft);
  out.noseScale = tuple(a.noseScale, base.noseScale, [0.056, 0.042], [[0.025, 0.09], [0.02, 0.075]]);
  out.headScale = tuple(a.headScale, base.headScale, [0.816, 0.867, 0.85], [[0.7, 1.08], [0.7, 1.08], [0.7, 1.08]]);
  out.bodyScale = tuple(a.bodyScale, base.bodyScale, [0.86, 0.98, 1], [[0.7, 1.14], [0.82, 1.1], [0.8, 1.14]]);
  out.earTufts = !!a.earTufts;
  out.foreheadMarks = typeof a.foreheadMarks === 'boolean' ? a.foreheadMarks : out.pattern === 'silver_tabby_bi';
  out.hasMuzzle = typeof a.hasMuzzle === 'boolean' ? a.hasMuzzle : true;
  out.hasWhiskers = typeof a.hasWhiskers === 'boolean' ? a.hasWhiskers : true;
  out.markings = normalizeCatMarkings(a.markings, out);
  out.coat = normalizeCoat(isObj(a.coat) ? a.coat : {}, out, a);
}

function normalizeCoat(c, out, a) {
  const coat = {
    coatStyle: ['silky', 'wild', 'plush', 'curly'].includes(c.coatStyle) ? c.coatStyle : (out.earStyle === 'maine' ? 'wild' : 'silky'),
    cheekFluff: unit(c.cheekFluff), chestRuff: unit(c.chestRuff), tailPlume: unit(c.tailPlume, 1, 1, 1.9),
    bodyPlush: unit(c.bodyPlush), layerContrast: unit(c.layerContrast, 0.55),
    cheekFluffColor: hex(c.cheekFluffColor) ?? out.fur, ruffColor: hex(c.ruffColor) ?? out.patch,
    ruffInnerColor: hex(c.ruffInnerColor) ?? out.patch, furShadeColor: hex(c.furShadeColor), furTipColor: hex(c.furTipColor),
  };
  coat.tipTintAmt = coat.furTipColor ? unit(c.tipTintAmt) : 0;
  const big = Math.max(coat.cheekFluff, coat.chestRuff);
  coat.flankFluff = c.flankFluff !== undefined ? unit(c.flankFluff) : (big > 0.25 ? Math.min(0.72, 0.65 * big) : 0);
  coat.crownTuft = c.crownTuft !== undefined ? unit(c.crownTuft) : (coat.cheekFluff > 0.45 ? Math.min(0.55, 0.52 * coat.cheekFluff) : 0);
  coat.renderMode = resolveCoatRenderMode({ renderMode: c.renderMode, coat });
  return coat;
}

function pictureOf(assets, textures, slot) {
  const v = assets[`${slot}PngB64`] ?? textures[slot];
  if (typeof v !== 'string' || !v.trim()) return null;
  const s = v.trim();
  return s.startsWith(PNG_PREFIX) ? s : PNG_PREFIX + s;
}

function resolveDeskThemeOf(a, base) {
  const own = isObj(a.deskTheme) ? a.deskTheme : {};
  const d = isObj(base.deskTheme) ? base.deskTheme : (CAT_SKINS[0].deskTheme || {});
  const pick = (k, lit) => hex(own[k]) ?? hex(d[k]) ?? lit;
  const t = { base: pick('base', '#1e1d1b'), keyPlain: pick('keyPlain', '#fffdf9'), keyMod: pick('keyMod', '#f1ece0'), keyAccent: pick('keyAccent', '#f39c2b') };
  t.mouseBody = pick('mouseBody', t.keyPlain);
  t.mouseRim = pick('mouseRim', t.base);
  t.mouseLine = pick('mouseLine', t.base);
  t.mouseWheel = pick('mouseWheel', t.keyAccent);
  return t;
}

function normalizeCustomSkin(record) {
  if (!isObj(record)) return null;
  const species = SKIN_SPECIES.includes(record.species) ? record.species : 'cat';
  const base = defaultSkinFor(species);
  const a = isObj(record.appearance) ? record.appearance : {};
  const assets = isObj(record.assets) ? record.assets : {};
  const textures = isObj(record.textures) ? record.textures : {};
  const raw = typeof record.id === 'string' && record.id.startsWith(CUSTOM_SKIN_PREFIX)
    ? record.id.slice(CUSTOM_SKIN_PREFIX.length)
    : String(record.rawId || record.id || 'preview');
  const out = { ...base, id: CUSTOM_SKIN_PREFIX + raw, rawId: raw, isCustom: true, species };
  out.name = text(typeof record.name === 'string' ? record.name : raw, 32) || '定制伙伴';
  out.author = text(record.author, 48);
  out.description = text(record.description, 200);
  out.skinVersion = Number.isFinite(record.skinVersion) ? Math.max(1, Math.round(record.skinVersion)) : 1;
  out.createdAt = Number.isFinite(record.createdAt) ? record.createdAt : 0;
  out.importedAt = Number.isFinite(record.importedAt) ? record.importedAt : 0;
  out.isOfficial = record.isOfficial !== false;
  out.isMarketplace = !!record.isMarketplace;
  out.allowRemix = !!record.allowRemix;
  out.marketplaceSkinId = typeof record.marketplaceSkinId === 'string' ? record.marketplaceSkinId : null;
  out.fur = hex(a.fur) ?? hex(base.fur) ?? hex(base.body) ?? '#6d7178';
  out.swatch = hex(a.swatch) ?? out.fur;
  out.swatchRing = hex(a.swatchRing) ?? hex(a.line) ?? hex(base.swatchRing) ?? '#ffffff';
  out.paw = hex(a.paw) ?? hex(base.paw) ?? out.fur;
  out.line = hex(a.line) ?? hex(base.line) ?? '#52504c';
  out.halo = hex(a.halo) ?? hex(base.halo) ?? '#efe9dc';
  out.hitColor = hex(a.hitColor) ?? hex(base.hitColor) ?? '#ffd166';
  out.deskTheme = resolveDeskThemeOf(a, base);
  out.textures = Object.fromEntries(PICTURE_SLOTS.map((slot) => [slot, pictureOf(assets, textures, slot)]));
  out._revision = record._revision ?? (record.importedAt || record.skinVersion || 1);
  if (species === 'cat') applyCatFields(out, a, base);
  else if (species === 'spider') applySpiderFields(out, a);
  else applySpeciesFields(out, species, a, base);
  return out;
}

function setCustomSkins(list) {
  customList = (Array.isArray(list) ? list : []).map(normalizeCustomSkin).filter(Boolean);
  customById = new Map(customList.map((s) => [s.id, s]));
  return customList;
}

function upsertPreviewSkin(record) {
  const skin = normalizeCustomSkin(record);
  if (!skin) return null;
  const at = customList.findIndex((s) => s.id === skin.id);
  if (at >= 0) customList[at] = skin;
  else customList.push(skin);
  customById.set(skin.id, skin);
  return skin;
}

const getCustomSkins = () => customList;
const getAllSkins = () => [...CAT_SKINS, ...customList];
const isCustomSkinId = (id) => typeof id === 'string' && id.startsWith(CUSTOM_SKIN_PREFIX);
const getSkinById = (id) => customById.get(id) || CAT_SKINS.find((s) => s.id === id) || CAT_SKINS[0];
const isValidSkinId = (id) => customById.has(id) || CAT_SKINS.some((s) => s.id === id);
const getSeriesForSkin = (id) => getSkinById(id).species || 'cat';
const getSkinsForSeries = (species) => getAllSkins().filter((s) => (s.species || 'cat') === species);

function getSpeciesSkinById(species, id) {
  const custom = customById.get(id);
  if (custom && custom.species === species) return custom;
  const own = SPECIES_TABLES[species];
  if (own) return own.find((s) => s.id === id) || own[0];
  return CAT_SKINS.find((s) => s.id === id) || CAT_SKINS[0];
}

registerCustomSkinsProvider(() => customList);

export {
  CUSTOM_SKIN_PREFIX, SKIN_SPECIES, normalizeCustomSkin, setCustomSkins, upsertPreviewSkin, getCustomSkins, getAllSkins,
  isCustomSkinId, getSkinById, getSpeciesSkinById, isValidSkinId, getSeriesForSkin, getSkinsForSeries,
};
