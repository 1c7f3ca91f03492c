// Species, built-in skins and the providers of custom skins and keyboards.

const ANIMAL_SERIES = Object.freeze([
  ['cat', '猫咪', '🐱', 'liquid_black'],
  ['spider', '蜘蛛', '🕷️', 'ink_spider'],
  ['frog', '青蛙', '🐸', 'moss_mochi'],
  ['capybara', '卡皮巴拉', '🦫', 'zen_capybara'],
  ['corgi', '柯基', '🐶', 'golden_corgi'],
  ['hamster', '小仓鼠', '🐹', 'golden_hamster'],
  ['chinchilla', '龙猫', '🌿', 'latte_chinchilla'],
  ['sheep', '云朵小羊', '🐑', 'cloud_sheep'],
].map(([id, name, icon, defaultSkin]) => Object.freeze({ id, name, icon, defaultSkin })));

const CAT_HEAD_SCALE = [0.816, 0.867, 0.85];
const CAT_BODY_SCALE = [0.86, 0.98, 1];

const catSkin = (fields) => ({ species: 'cat', headScale: CAT_HEAD_SCALE.slice(), bodyScale: CAT_BODY_SCALE.slice(), ...fields });
const deskTheme = (base, keyPlain, keyMod, keyAccent, mouseBody, mouseRim, mouseLine, mouseWheel) => ({
  base, keyPlain, keyMod, keyAccent, mouseBody, mouseRim, mouseLine, mouseWheel,
});

const CAT_SKINS = Object.freeze([
  catSkin({
    id: 'liquid_black', name: '液态黑猫', swatch: '#111111', swatchRing: '#ffffff', fur: '#111111', paw: '#111111',
    line: '#6d6b65', halo: '#efe9dc', eyeStyle: 'hollow_ring', eyeColor: '#ffffff', pupilColor: '#111111',
    shutColor: '#ffffff', noseColor: '#ffffff', noseScale: [0.036, 0.034], earStyle: 'sleek', earInner: '#111111',
    pattern: 'solid', hasMuzzle: false, hasWhiskers: false, hitColor: '#ffd166',
    deskTheme: deskTheme('#1e1d1b', '#fffdf9', '#f1ece0', '#f39c2b', '#fffdf9', '#1e1d1b', '#1e1d1b', '#f39c2b'),
  }),
  catSkin({
    id: 'silver_fold', name: '银斑折耳', swatch: '#a8a59f', swatchRing: '#585652', fur: '#aaa7a0', stripe: '#585652',
    patch: '#f7f5ef', paw: '#f7f5ef', line: '#52504c', halo: '#dcd7cc', eyeStyle: 'solid_iris', eyeColor: '#d7c36a',
    pupilColor: '#151412', shutColor: '#3f3d3a', noseColor: '#3b322e', noseScale: [0.056, 0.042], earStyle: 'folded',
    earInner: '#8a857e', pattern: 'silver_tabby_bi', hasMuzzle: true, hasWhiskers: true, whiskerColor: '#f7f5ef',
    whiskerOut: '#7d7a74', hitColor: '#e6ca63',
    deskTheme: deskTheme('#5c5a55', '#ece8df', '#cfc9be', '#d7c36a', '#ece8df', '#5c5a55', '#5c5a55', '#d7c36a'),
  }),
  catSkin({
    id: 'british_blue', name: '英短蓝猫', swatch: '#6d7178', swatchRing: '#363a40', fur: '#6d7178', stripe: '#565a61',
    patch: '#757a82', paw: '#6d7178', line: '#34383e', halo: '#e5e0d4', eyeStyle: 'solid_iris', eyeColor: '#dfbe55',
    pupilColor: '#141517', shutColor: '#25282e', noseColor: '#24272c', noseScale: [0.058, 0.043], earStyle: 'british',
    earInner: '#9e959a', pattern: 'british_plush', hasMuzzle: true, hasWhiskers: true, whiskerColor: '#b4b8bf',
    whiskerOut: '#5c6068', hitColor: '#f0cf5b',
    deskTheme: deskTheme('#3a3e46', '#edf0f5', '#b8c0cc', '#dfbe55', '#edf0f5', '#3a3e46', '#3a3e46', '#dfbe55'),
  }),
  // The other species' appearance fields belong to their renderers; here they carry identity only.
  { id: 'ink_spider', species: 'spider' },
  { id: 'moss_mochi', species: 'frog' },
  { id: 'zen_capybara', species: 'capybara' },
  { id: 'golden_corgi', species: 'corgi' },
  { id: 'golden_hamster', species: 'hamster' },
  { id: 'pudding_hamster', species: 'hamster' },
  { id: 'silver_hamster', species: 'hamster' },
  { id: 'latte_chinchilla', species: 'chinchilla' },
  { id: 'cloud_sheep', species: 'sheep' },
  { id: 'blueberry_sheep', species: 'sheep' },
  { id: 'strawberry_sheep', species: 'sheep' },
].map((skin) => Object.freeze(skin)));

const CUSTOM_KEYBOARD_PREFIX = 'custom_kb:';

let customSkinsProvider = null;
let customKeyboardProvider = null;

function registerCustomSkinsProvider(fn) {
  customSkinsProvider = typeof fn === 'function' ? fn : null;
}

function registerCustomKeyboardProvider(fn) {
  customKeyboardProvider = typeof fn === 'function' ? fn : null;
}

function listFrom(provider, label) {
  if (!provider) return [];
  try {
    const list = provider();
    return Array.isArray(list) ? list.filter((r) => r && typeof r === 'object') : [];
  } catch (err) {
    console.warn(`[liquidCatConfig] ${label} provider failed:`, err);
    return [];
  }
}

const customSkins = () => listFrom(customSkinsProvider, 'custom skin');

function getSkinById(id) {
  return customSkins().find((s) => s.id === id) || CAT_SKINS.find((s) => s.id === id) || CAT_SKINS[0];
}

function getSeriesForSkin(id) {
  const species = getSkinById(id).species;
  return typeof species === 'string' && species ? species : 'cat';
}

function getSkinsForSeries(species) {
  return [...CAT_SKINS.filter((s) => s.species === species), ...customSkins().filter((s) => s.species === species)];
}

const isCustomKeyboardId = (id) => typeof id === 'string' && id.startsWith(CUSTOM_KEYBOARD_PREFIX);

function resolveCustomKeyboard(id) {
  if (!isCustomKeyboardId(id)) return null;
  return listFrom(customKeyboardProvider, 'custom keyboard').find((k) => k.id === id) || null;
}

export {
  ANIMAL_SERIES, CAT_SKINS, CUSTOM_KEYBOARD_PREFIX, registerCustomSkinsProvider, registerCustomKeyboardProvider,
  getSkinById, getSeriesForSkin, getSkinsForSeries, isCustomKeyboardId, resolveCustomKeyboard,
};
