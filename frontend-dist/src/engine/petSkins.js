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

const other = (id, species, name, swatch, swatchRing, line, halo, hitColor, desk, extra = {}) => ({
  id, species, name, swatch, swatchRing, line, halo, hitColor, deskTheme: desk, ...extra,
});

// The line the settings page shows under a built-in skin's name.
const BUILTIN_SKIN_DESCRIPTIONS = Object.freeze({
  liquid_black: '通体墨黑的液态猫咪，白色空心圆眼，极简百搭。',
  silver_fold: '银灰虎斑配白色围兜，软趴趴的折耳。',
  british_blue: '圆脸短毛的英短蓝猫，金色圆眼。',
  ink_spider: '极简黑白线条的小蜘蛛，八条细腿灵活乱晃。',
  moss_mochi: '嫩绿软糯的圆滚滚小青蛙。',
  zen_capybara: '不慌不忙的佛系卡皮巴拉，情绪永远稳定。',
  golden_corgi: '吐司色短腿柯基，屁股圆又翘。',
  golden_hamster: '金黄毛色的小仓鼠，腮帮鼓鼓。',
  pudding_hamster: '奶白布丁色的小仓鼠，软萌可口。',
  silver_hamster: '灰白银狐色的小仓鼠，粉嫩小鼻子。',
  latte_chinchilla: '拿铁色的毛团龙猫，蓬松又安静。',
  cloud_sheep: '像云朵一样蓬松的小羊。',
  blueberry_sheep: '蓝莓色卷毛的云朵羊，清爽甜美。',
  strawberry_sheep: '草莓奶霜色的云朵羊，粉粉嫩嫩。',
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
  // The other species: the menu entry's common fields; their full palettes live with their renderers.
  other('ink_spider', 'spider', '极简黑蜘蛛', '#141312', '#ffffff', '#6d6b65', '#efe9dc', '#ffd166', { base: '#1e1d1b', keyPlain: '#fffdf9', keyMod: '#f1ece0', keyAccent: '#f39c2b' }, { fur: '#111111', paw: '#111111' }),
  other('moss_mochi', 'frog', '嫩绿圆蛙', '#a3d66d', '#def0be', '#6f9e49', '#d5decd', '#d5f268', deskTheme('#384535', '#fffdf8', '#e8efe0', '#7bc950', '#fffdf8', '#384535', '#384535', '#7bc950')),
  other('zen_capybara', 'capybara', '佛系卡皮巴拉', '#dbb389', '#8f6a54', '#684936', '#efe6d8', '#f5c758', deskTheme('#46382f', '#fffcf5', '#efe6d8', '#f2b640', '#fffcf5', '#46382f', '#46382f', '#f2b640')),
  other('golden_corgi', 'corgi', '吐司柯基', '#f0b35e', '#4a2e1d', '#4a2e1d', '#f5ede0', '#ffc65c', deskTheme('#4a3324', '#fffdf8', '#f5ebdc', '#ee9b38', '#fffdf8', '#4a3324', '#4a3324', '#ee9b38')),
  other('golden_hamster', 'hamster', '黄金熊', '#f0ad63', '#3e271b', '#241812', '#f7efe3', '#ffc85c', deskTheme('#4a3225', '#fffdf8', '#f5eadb', '#f0a13a', '#fffdf8', '#4a3225', '#4a3225', '#f0a13a')),
  other('pudding_hamster', 'hamster', '奶白布丁', '#f7d894', '#6c4b32', '#3a271b', '#f6efe2', '#ffd26a', deskTheme('#5b4636', '#fffef9', '#f6eee0', '#eea048', '#fffef9', '#5b4636', '#5b4636', '#eea048')),
  other('silver_hamster', 'hamster', '灰白银狐', '#cfd3d9', '#494e58', '#2e323a', '#edf0f5', '#f5a8ba', deskTheme('#3a3d45', '#f7f9fc', '#e1e5ed', '#e8899f', '#f7f9fc', '#3a3d45', '#3a3d45', '#e8899f')),
  other('latte_chinchilla', 'chinchilla', '拿铁龙猫', '#967259', '#2d2520', '#2d2520', '#f4efe6', '#8cd178', deskTheme('#42352c', '#fbf7ef', '#eadfd1', '#76b868', '#e8ddd0', '#42352c', '#42352c', '#76b868')),
  other('cloud_sheep', 'sheep', '云朵小羊', '#fff6e8', '#473d36', '#473d36', '#dfd0be', '#8ec7f5', deskTheme('#4a403a', '#fffcf7', '#f2e8da', '#8ec7f5', '#efe5d6', '#4a403a', '#4a403a', '#8ec7f5')),
  other('blueberry_sheep', 'sheep', '蓝莓云朵羊', '#edf5ff', '#3b4a66', '#3b4a66', '#c4d9f0', '#84c1f7', deskTheme('#3b4a66', '#fbfdff', '#e1eefb', '#7bbaf5', '#e2effc', '#3b4a66', '#3b4a66', '#7bbaf5')),
  other('strawberry_sheep', 'sheep', '草莓奶霜羊', '#fce4ea', '#5a3d45', '#5a3d45', '#eac6d2', '#f29eb6', deskTheme('#5a3d45', '#fff9fb', '#f9dfe6', '#ef8ea9', '#f7dbe3', '#5a3d45', '#5a3d45', '#ef8ea9')),
].map((skin) => {
  Object.values(skin).forEach((v) => v && typeof v === 'object' && Object.freeze(v));
  return Object.freeze({ ...skin, description: BUILTIN_SKIN_DESCRIPTIONS[skin.id] || '', isCustom: false });
}));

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
  ANIMAL_SERIES, BUILTIN_SKIN_DESCRIPTIONS, CAT_SKINS, CUSTOM_KEYBOARD_PREFIX, registerCustomSkinsProvider, registerCustomKeyboardProvider,
  getSkinById, getSeriesForSkin, getSkinsForSeries, isCustomKeyboardId, resolveCustomKeyboard,
};
