// Eye, temperament and desk-gear presets, and the resolvers that turn settings into render-ready values.
import { hexLuminance, mixHexColors } from './colorUtils.js?v=5';
import { DEFAULT_CONFIG, SPECIES_DEFAULT_EYE_STYLE, SPECIES_DEFAULT_TEMPERAMENT } from './defaultPetConfig.js?v=1';
import { CAT_SKINS, getSeriesForSkin, getSkinById, resolveCustomKeyboard } from './petSkins.js?v=1';
import { BUILTIN_SIGNATURE_META, getShopAccessoryById } from './shopCatalog.js?v=1';
import { ownValue } from './storeUtils.js?v=1';

const rows = (keys, list) => Object.freeze(list.map((r) => Object.freeze(Object.fromEntries(keys.map((k, i) => [k, r[i]])))));
const ids = (list) => list.map((r) => r.id);
// A per-species map still at its default: the default object itself or a copy of it (pages edit deep copies).
const isUntouchedDefault = (map, defaults) => map === defaults || (!!map && typeof map === 'object'
  && Object.keys(map).length === Object.keys(defaults).length && Object.keys(defaults).every((k) => map[k] === defaults[k]));
const isHex = (v) => typeof v === 'string' && /^#[0-9a-fA-F]{6}$/.test(v.trim());
const hexOr = (...values) => values.find(isHex)?.trim();

const CAT_EYE_PRESETS = rows(['id', 'label', 'left', 'right', 'hetero'], [
  ['auto', '跟随皮肤', null, null, false],
  ['amber', '琥珀金', '#dfbe55', '#dfbe55', false],
  ['emerald', '翡翠绿', '#63b87a', '#63b87a', false],
  ['ice_blue', '冰川蓝', '#6eb8e8', '#6eb8e8', false],
  ['amber_blue', '金蓝异瞳', '#dfbe55', '#6eb8e8', true],
  ['green_amber', '绿金异瞳', '#63b87a', '#dfbe55', true],
  ['rose', '樱花粉', '#e58ea8', '#e58ea8', false],
]);
const CAT_EYE_STYLE_PRESETS = rows(['id', 'label'], [
  ['auto', '跟随皮肤'], ['classic', '灵动猫瞳'], ['hollow_ring', '极简空心环'], ['round_big', '圆溜大眼'],
  ['slit_cool', '高冷竖瞳'], ['sleepy_half', '慵懒半眯眼'], ['starry', '星星眼'],
]);
const PET_EYE_STYLE_PRESETS = rows(['id', 'label'], [
  ['auto', '默认眼型'], ['round_big', '圆溜大眼'], ['sleepy_half', '慵懒半眯眼'], ['starry', '星星眼'],
]);

const PET_TEMPERAMENT_PRESETS = rows(['id', 'label', 'desc', 'fastTypingKps', 'kps', 'mashKeys', 'petLimit', 'calmDelaySec', 'decayPerSec'], [
  ['gentle', '温顺', '永不生气，敲键盘速度很快时只会开心冒泡', 6, 99, 99, 99, 1.5, 24],
  ['standard', '正常', '仅快打或乱拍键盘时会生气，但不会摔键盘；拖拽摇晃和拍醒不会生气', 99, 8, 4, 8, 2, 18],
  ['feisty', '暴躁', '快打、乱拍、空中猛晃或深睡拍醒都会惹生气，持续生气满 10 秒且仍处满怒时触发 3D 摔碎键盘', 99, 5, 3, 5, 3.5, 12],
]);
const CAT_TEMPERAMENT_PRESETS = PET_TEMPERAMENT_PRESETS;
const ZEN_TEMPERAMENT = Object.freeze({
  id: 'zen', label: '佛系淡定', desc: '卡皮巴拉天生情绪稳定，始终淡定，不会生气也不会摔键盘',
  fastTypingKps: 99, kps: 99, mashKeys: 99, petLimit: 99, calmDelaySec: 1, decayPerSec: 25,
});
const LOCKED_TEMPERAMENT_SPECIES = Object.freeze(new Set(['capybara']));

const TEMPERAMENT_FLAGS = Object.freeze({
  zen: [true, false, false, false, false, false, false],
  gentle: [false, false, false, true, false, false, false],
  standard: [false, true, true, false, true, false, false],
  feisty: [false, true, true, false, true, true, true],
});

const DESK_THEME_PRESETS = rows(['id', 'label', 'base', 'keyPlain', 'keyAccent', 'mouseBody'], [
  ['auto', '跟随皮肤'],
  ['cream_retro', '奶油复古', '#1e1d1b', '#fffdf9', '#f39c2b', '#fffdf9'],
  ['noir_stealth', '极夜暗黑', '#141518', '#2b2d33', '#ff7a45', '#25272c'],
  ['matcha_latte', '抹茶拿铁', '#384a3c', '#f5f7ef', '#7bc950', '#f5f7ef'],
  ['sakura_milk', '樱花奶白', '#6b4e5a', '#fff7f9', '#f288a8', '#fff7f9'],
  ['mist_nordic', '雾霾蓝灰', '#333e4d', '#edf2f8', '#5da9e9', '#edf2f8'],
]);
const DESK_KEYBOARD_STYLES = rows(['id', 'label'], [['classic', '经典哑光'], ['pudding', '双色布丁'], ['jelly', '果冻半透']]);
const GAMEPAD_THEME_PRESETS = rows(['id', 'label', 'shell', 'grip', 'stick', 'accent'], [
  ['auto', '跟随键鼠'],
  ['ps5_glacier', 'PS5 冰川白', '#f6f7fa', '#23262e', '#1f2229', '#3b82f6'],
  ['xbox_noir', '极夜暗黑', '#1e2024', '#2e3138', '#141518', '#38c96b'],
  ['switch_neon', 'Switch 撞色', '#2a2d34', '#ff5260', '#1e2127', '#28c6f7'],
  ['sakura_candy', '樱花奶粉', '#fff4f7', '#f6cad9', '#7a5865', '#f27aa2'],
  ['retro_sfc', '复古灰紫', '#d8d5cc', '#b8b2a6', '#544e5e', '#7a67c7'],
]);
const GAMEPAD_STYLES = rows(['id', 'label'], [['classic', '经典圆润'], ['duotone', '双色撞色'], ['jelly', '透明果冻']]);
const GAMEPAD_FACE_STYLES = rows(['id', 'label'], [['colorful', '彩色四键'], ['themed', '跟随主题']]);
const TABLET_THEME_PRESETS = rows(['id', 'label', 'body', 'canvas', 'pen', 'accent'], [
  ['auto', '跟随键鼠'],
  ['pro_obsidian', '专业暗黑', '#1c1e22', '#262930', '#3a3f4b', '#59b4ff'],
  ['cream_studio', '奶油白绘', '#f6efe4', '#fffdf9', '#3e352e', '#f39c2b'],
  ['sakura_sketch', '樱花粉绘', '#f8dce5', '#fff8fa', '#fffdf9', '#ee7ca3'],
  ['matcha_pad', '抹茶绿板', '#3b4f40', '#f4f7ee', '#dce8d5', '#7bc950'],
  ['indigo_star', '星河靛蓝', '#222b42', '#192034', '#dde6ff', '#7c9aff'],
]);
const TABLET_STYLES = rows(['id', 'label'], [['matte', '哑光数位板'], ['screen', '发光数位屏'], ['sketch', '暖纸素描板']]);

const SCALE_PRESETS = rows(['id', 'label', 'scale'], [['sm', '小', 0.75], ['md', '中', 1], ['lg', '大', 1.25], ['xl', '特大', 1.5]]);
const POMO_PRESETS = rows(['id', 'label', 'focusMin', 'breakMin'], [['25-5', '25 / 5', 25, 5], ['45-10', '45 / 10', 45, 10]]);
const HEADPHONE_STYLES = rows(['id', 'label'], [['classic', '经典头戴'], ['retro', '复古细梁'], ['glasses', '专属配饰']]);
// The signature item's name per species, as the shop's catalogue lists it.
const SPECIES_SIGNATURE_ACCESSORY = Object.freeze(Object.fromEntries(
  Object.entries(BUILTIN_SIGNATURE_META).map(([species, meta]) => [species, meta.name])));
const HEADPHONE_COLORS = rows(['id', 'label', 'color'], [
  ['sage', '鼠尾草绿', '#6fa382'], ['noir', '极夜黑', '#232220'], ['cream', '奶油白', '#f3ede0'],
  ['amber', '焦糖橘', '#eb8c34'], ['mist', '雾霾蓝', '#6d8fb3'], ['sakura', '樱花粉', '#e89bb0'],
]);
const HEADPHONE_MODES = rows(['id', 'label'], [['always', '显示配饰'], ['off', '隐藏配饰']]);
const STREAM_BG_PRESETS = rows(['id', 'name', 'color', 'desc'], [
  ['transparent', '透明', 'transparent', 'OBS WGC / macOS 透明直采'],
  ['green', '绿幕', '#00ff00', '通用绿幕抠图（猫咪 / 蜘蛛 / 卡皮巴拉 / 柯基 / 小仓鼠 / 龙猫推荐）'],
  ['blue', '蓝幕', '#0047ff', '蓝幕抠图（嫩绿圆蛙 / 抹茶键帽推荐）'],
  ['magenta', '品红', '#ff00ff', '品红抠图（避开绿蛙与蓝猫色系）'],
]);
const STAR_BADGE_POSITIONS = rows(['id', 'label', 'badge', 'desc'], [
  ['auto', '默认', '智能避让', '默认锚定右上肩侧，靠边时自动翻转避让并防裁切。'],
  ['top_left', '动物左上', '固定位置', '固定在桌宠左上方显示，不启用屏幕边缘避让算法。'],
  ['top_right', '动物右上', '固定位置', '固定在桌宠右上方显示，不启用屏幕边缘避让算法。'],
  ['bottom_center', '键盘底部', '固定位置', '固定在键盘正下方居中显示，不启用屏幕边缘避让算法。'],
]);
const OUTLINE_COLOR_PRESETS = rows(['id', 'hex', 'label'], [
  ['warm_white', '#efe9dc', '暖米白'], ['pure_white', '#ffffff', '纯白'], ['ink_black', '#1c1a18', '墨炭黑'],
  ['warm_amber', '#e8a848', '暖琥珀'], ['sakura_pink', '#f2a7b8', '樱花粉'], ['mist_blue', '#89bde8', '浅雾蓝'],
]);
// The settings page shows `label` on each pill and `desc` as its title.
const KEY_SOUND_PROFILES = rows(['id', 'group', 'label', 'desc'], [
  ['thock', 'switch', '经典闷响', '低沉厚实的客制化键盘闷响，稳重不吵。'],
  ['brown', 'switch', '茶轴', '轻微段落感，柔和的咔嗒声。'],
  ['blue', 'switch', '青轴', '清脆响亮的段落咔嗒，打字节奏感强。'],
  ['crisp', 'switch', '脆响石子轴', '短促清亮，如石子轻敲。'],
  ['red', 'switch', '红轴', '线性顺滑，声音轻柔干净。'],
  ['mahjong', 'switch', '麻将音', '厚重的麻将碰撞声，解压又上头。'],
  ['silent', 'switch', '静音轴', '几乎无声的轻触回弹，适合深夜与会议。'],
  ['meow', 'fun', '喵喵叫', '每次按键都有一声软萌猫叫。'],
  ['bubble', 'fun', '泡泡啵啵', '圆润的泡泡破裂声，轻快可爱。'],
  ['woodfish', 'fun', '电子木鱼', '清脆木鱼声，功德一键 +1。'],
  ['piano', 'fun', '毛毡钢琴', '柔和的毛毡钢琴音，敲出小旋律。'],
]);
const POMO_SOUND_PROFILES = rows(['id', 'label', 'desc'], [
  ['chime', '清脆风铃', '清亮的风铃余韵，温和提醒。'],
  ['alarm', '经典闹钟', '经典双音闹铃，醒目不易错过。'],
  ['musicbox', '柔和八音盒', '轻柔的八音盒旋律，舒缓收尾。'],
  ['marimba', '温暖木琴', '温暖圆润的木琴音阶。'],
  ['dingdong', '轻柔叮咚', '两声轻柔叮咚，安静提示。'],
]);
const NOTES_PROP_STYLES = rows(['id', 'label', 'desc'], [
  ['folded', '极简折角', 'macOS 精工折角暖纸手账，轻巧克制，零额外渲染开销。'],
  ['leather', '焦糖皮质', '3D 焦糖皮质精装手账本，弹性绑带配红丝带书签，与 3D 桌宠光影融洽。'],
  ['spiral', '奶油线圈', '3D 奶油白活页线圈小本本，顶部暖金金属环，日系清新。'],
]);

// Eyes

function getEyeStylePresetsForSpecies(species = 'cat') {
  return species === 'cat' ? CAT_EYE_STYLE_PRESETS : PET_EYE_STYLE_PRESETS;
}

const isEyeStyleOf = (species, id) => ids(getEyeStylePresetsForSpecies(species)).includes(id);

function normalizePetEyeStyles(map, legacyCat) {
  const out = { ...SPECIES_DEFAULT_EYE_STYLE };
  const m = map && typeof map === 'object' ? map : {};
  for (const species of Object.keys(out)) {
    if (isEyeStyleOf(species, m[species])) out[species] = m[species];
    else if (species === 'cat' && isEyeStyleOf('cat', legacyCat)) out.cat = legacyCat;
  }
  return out;
}

function getSpeciesEyeStyle(species = 'cat', config = {}) {
  const cfg = config || {};
  const styles = cfg.petEyeStyles && typeof cfg.petEyeStyles === 'object' ? cfg.petEyeStyles : {};
  if (species !== 'cat') return isEyeStyleOf(species, styles[species]) ? styles[species] : 'auto';
  const legacy = cfg.catEyeStyle;
  const legacyValid = isEyeStyleOf('cat', legacy);
  if (isUntouchedDefault(cfg.petEyeStyles, DEFAULT_CONFIG.petEyeStyles) && legacyValid && legacy !== 'auto') return legacy;
  if (isEyeStyleOf('cat', styles.cat)) return styles.cat;
  return legacyValid ? legacy : 'auto';
}

function resolveCatEyeStyle(skin, config = {}) {
  const s = skin || CAT_SKINS[0];
  const cfg = config || {};
  const preset = typeof cfg.catEyePreset === 'string' ? cfg.catEyePreset : 'auto';
  const hollowSkin = s.eyeStyle === 'hollow_ring';
  let shape = getSpeciesEyeStyle('cat', cfg);
  if (shape === 'auto') {
    if (hollowSkin && preset === 'auto') shape = 'hollow_ring';
    else if (typeof s.eyeShape === 'string' && s.eyeShape && s.eyeShape !== 'hollow_ring') shape = s.eyeShape;
    else shape = 'classic';
  }
  const mode = shape === 'hollow_ring' ? 'hollow_ring' : 'solid_iris';
  let leftColor = hexOr(s.eyeColor) || '#ffffff';
  let rightColor = hexOr(s.eyeColorRight) || leftColor;
  let isHeterochromia = leftColor.toLowerCase() !== rightColor.toLowerCase();
  if (preset === 'auto') {
    if (mode === 'solid_iris' && hollowSkin && leftColor.toLowerCase() === '#ffffff') {
      leftColor = '#dfbe55';
      rightColor = '#dfbe55';
      isHeterochromia = false;
    }
  } else if (preset === 'custom') {
    leftColor = hexOr(cfg.catEyeColorLeft) || '#dfbe55';
    const hetero = cfg.catHeterochromia === true;
    rightColor = hetero ? (hexOr(cfg.catEyeColorRight) || '#6eb8e8') : leftColor;
    isHeterochromia = hetero && leftColor.toLowerCase() !== rightColor.toLowerCase();
  } else {
    const row = CAT_EYE_PRESETS.find((r) => r.id === preset && r.left);
    if (row) {
      leftColor = row.left;
      rightColor = row.right;
      isHeterochromia = row.hetero;
    }
  }
  return { mode, shape, leftColor, rightColor, isHeterochromia };
}

// Temperament

const TEMPERAMENT_IDS = ids(PET_TEMPERAMENT_PRESETS);
const isKnownTemperament = (id) => TEMPERAMENT_IDS.includes(id) || id === 'zen';

function migrateLegacyTemperamentId(id, fallback = 'standard') {
  if (id === 'off') return 'gentle';
  if (id === 'custom') return 'standard';
  if (isKnownTemperament(id)) return id;
  return isKnownTemperament(fallback) ? fallback : 'standard';
}

function normalizePetTemperaments(map, legacyCat) {
  const out = { ...SPECIES_DEFAULT_TEMPERAMENT };
  const m = map && typeof map === 'object' ? map : {};
  for (const species of Object.keys(out)) {
    if (LOCKED_TEMPERAMENT_SPECIES.has(species)) out[species] = 'zen';
    else if (typeof m[species] === 'string') out[species] = migrateLegacyTemperamentId(m[species], SPECIES_DEFAULT_TEMPERAMENT[species]);
    else if (species === 'cat' && typeof legacyCat === 'string') out.cat = migrateLegacyTemperamentId(legacyCat, 'standard');
  }
  return out;
}

function getCatTemperamentPreset(id) {
  const migrated = migrateLegacyTemperamentId(id);
  return PET_TEMPERAMENT_PRESETS.find((p) => p.id === migrated) || PET_TEMPERAMENT_PRESETS.find((p) => p.id === 'standard');
}

function getSpeciesTemperament(species, config = {}) {
  if (LOCKED_TEMPERAMENT_SPECIES.has(species)) return 'zen';
  const cfg = config || {};
  const fallback = ownValue(SPECIES_DEFAULT_TEMPERAMENT, species) || 'standard';
  const map = cfg.petTemperaments && typeof cfg.petTemperaments === 'object' ? cfg.petTemperaments : {};
  const known = (v) => (typeof v === 'string' ? migrateLegacyTemperamentId(v, fallback) : null);
  if (species === 'cat') {
    const legacy = known(cfg.catTemperament);
    if (isUntouchedDefault(cfg.petTemperaments, DEFAULT_CONFIG.petTemperaments) && legacy && legacy !== 'standard') return legacy;
    return known(map.cat) || legacy || fallback;
  }
  return known(map[species]) || fallback;
}

function resolvePetPersonality(skinId, config = {}) {
  const cfg = config || {};
  const id = typeof skinId === 'string' && skinId ? skinId : (typeof cfg.skin === 'string' && cfg.skin ? cfg.skin : 'liquid_black');
  const species = getSeriesForSkin(id);
  const temperament = getSpeciesTemperament(species, cfg);
  const preset = temperament === 'zen' ? ZEN_TEMPERAMENT : getCatTemperamentPreset(temperament);
  const [locked, enabled, canAnger, happyOnFastTyping, angerOnTyping, angerOnOtherSources, allowKeyboardFlip] = TEMPERAMENT_FLAGS[preset.id];
  return {
    species, mode: preset.id, temperament: preset.id, label: preset.label, desc: preset.desc,
    locked, enabled, canAnger, happyOnFastTyping, angerOnTyping, angerOnOtherSources, allowKeyboardFlip,
    fastTypingKps: preset.fastTypingKps, kps: preset.kps, mashKeys: preset.mashKeys, petLimit: preset.petLimit,
    calmDelaySec: preset.calmDelaySec, decayPerSec: preset.decayPerSec,
  };
}

// Option lists

const normalizerFor = (list, fallback) => (id) => (ids(list).includes(id) ? id : fallback);
const normalizeKeyboardStyle = normalizerFor(DESK_KEYBOARD_STYLES, 'classic');
const normalizeGamepadStyle = normalizerFor(GAMEPAD_STYLES, 'classic');
const normalizeGamepadFaceStyle = normalizerFor(GAMEPAD_FACE_STYLES, 'colorful');
const normalizeTabletStyle = normalizerFor(TABLET_STYLES, 'matte');
const normalizeNotesPropStyle = normalizerFor(NOTES_PROP_STYLES, 'folded');
const normalizePomoSoundProfile = normalizerFor(POMO_SOUND_PROFILES, 'chime');

function getHeadphoneStyleLabel(id, skinOrSpecies) {
  if (id === 'round_glasses') return '复古圆框眼镜';
  if (id === 'corgi_scarf') return '飞行员红围脖';
  const shopName = getShopAccessoryById(id)?.name;
  if (shopName) return shopName;
  if (id === 'glasses') {
    const species = Object.prototype.hasOwnProperty.call(SPECIES_SIGNATURE_ACCESSORY, skinOrSpecies)
      ? skinOrSpecies : getSeriesForSkin(skinOrSpecies);
    return ownValue(SPECIES_SIGNATURE_ACCESSORY, species) || '专属配饰';
  }
  return HEADPHONE_STYLES.find((s) => s.id === id)?.label || '经典头戴';
}

// Desk gear

const CREATIVE_KEYBOARD_THEMES = Object.freeze({
  kb_xmas_holiday: ['#194c34', '#fffbf4', '#237348', '#f5c24c'],
  kb_shiny_prismatic: ['#f2e8ff', '#d8f6ff', '#ffd8f4', '#ffe88a'],
  kb_rhythm_vinyl: ['#1e1824', '#fff8ec', '#2f253a', '#f5a623'],
  kb_restaurant_izakaya: ['#442515', '#fff4dc', '#d85c3a', '#f5a623'],
});

function resolveDeskTheme(skin, config = {}) {
  const cfg = config || {};
  const src = (skin && skin.deskTheme) || CAT_SKINS[0].deskTheme;
  const keyboardStyle = normalizeKeyboardStyle(cfg.deskKeyboardStyle);
  const themeId = typeof cfg.deskKeyboardTheme === 'string' ? cfg.deskKeyboardTheme.trim() : '';
  const customKeyboard = resolveCustomKeyboard(themeId);
  const keyboardTheme = customKeyboard || ownValue(CREATIVE_KEYBOARD_THEMES, themeId) ? themeId : 'kb_default';
  const preset = cfg.deskThemePreset;
  let t;
  if (preset === 'auto' || preset === undefined) {
    const base = hexOr(src.base) || '#1e1d1b';
    const keyPlain = hexOr(src.keyPlain) || '#fffdf9';
    const keyAccent = hexOr(src.keyAccent) || '#f39c2b';
    t = {
      base, keyPlain, keyMod: hexOr(src.keyMod) || '#f1ece0', keyAccent,
      mouseBody: hexOr(src.mouseBody, keyPlain), mouseRim: hexOr(src.mouseRim, base), mouseLine: hexOr(src.mouseLine, base),
      mouseWheel: hexOr(src.mouseWheel, keyAccent),
    };
  } else {
    const row = DESK_THEME_PRESETS.find((r) => r.id === preset && r.base);
    const pick = (key, customKey, skinFallback) => (row ? row[key] : hexOr(cfg[customKey]) || skinFallback);
    const base = pick('base', 'deskBaseColor', hexOr(src.base) || '#1e1d1b');
    const keyPlain = pick('keyPlain', 'deskKeyColor', hexOr(src.keyPlain) || '#fffdf9');
    const keyAccent = pick('keyAccent', 'deskAccentColor', hexOr(src.keyAccent) || '#f39c2b');
    const mouseBody = pick('mouseBody', 'deskMouseColor', hexOr(src.mouseBody) || keyPlain);
    const keyMod = hexLuminance(keyPlain) > 0.45 ? mixHexColors(keyPlain, base, 0.14) : mixHexColors(keyPlain, '#ffffff', 0.15);
    let rim = base;
    if (Math.abs(hexLuminance(mouseBody) - hexLuminance(base)) < 0.22) rim = hexLuminance(mouseBody) > 0.5 ? '#242321' : '#d2d8e2';
    t = { base, keyPlain, keyMod, keyAccent, mouseBody, mouseRim: rim, mouseLine: rim, mouseWheel: keyAccent };
  }
  let style = keyboardStyle;
  if (ownValue(CREATIVE_KEYBOARD_THEMES, keyboardTheme)) {
    [t.base, t.keyPlain, t.keyMod, t.keyAccent] = CREATIVE_KEYBOARD_THEMES[keyboardTheme];
    style = 'classic';
  }
  const out = { ...t, keyboardStyle: style, keyboardTheme };
  if (customKeyboard) {
    const app = customKeyboard.appearance || {};
    const chassis = app.chassis || {};
    const zones = (app.keys && app.keys.zones) || {};
    if (isHex(chassis.color)) out.base = chassis.color.trim();
    if (isHex(zones.plain)) out.keyPlain = zones.plain.trim();
    if (isHex(zones.mod)) out.keyMod = zones.mod.trim();
    if (isHex(zones.accent)) out.keyAccent = zones.accent.trim();
    out.keyboardStyle = typeof chassis.style === 'string' && chassis.style ? chassis.style : 'classic';
    out.customKeyboard = customKeyboard;
  }
  return out;
}

function resolveGamepadTheme(skin, config = {}) {
  const cfg = config || {};
  const desk = resolveDeskTheme(skin, cfg);
  const auto = {
    shell: hexOr(desk.mouseBody, desk.keyPlain) || '#fffdf9',
    grip: hexOr(desk.keyMod) || '#e2d7c8',
    stick: mixHexColors(desk.base, '#ffffff', 0.14),
    accent: hexOr(desk.keyAccent) || '#f39c2b',
  };
  let c = auto;
  if (cfg.gamepadThemePreset !== 'auto' && cfg.gamepadThemePreset !== undefined) {
    const row = GAMEPAD_THEME_PRESETS.find((r) => r.id === cfg.gamepadThemePreset && r.shell);
    c = row ? { shell: row.shell, grip: row.grip, stick: row.stick, accent: row.accent } : {
      shell: hexOr(cfg.gamepadShellColor) || auto.shell, grip: hexOr(cfg.gamepadGripColor) || auto.grip,
      stick: hexOr(cfg.gamepadStickColor) || auto.stick, accent: hexOr(cfg.gamepadAccentColor) || auto.accent,
    };
  }
  const lum = hexLuminance(c.shell);
  const rim = lum > 0.42 ? mixHexColors(c.shell, '#141312', 0.82) : mixHexColors(c.shell, '#09090b', 0.52);
  const shellSide = lum > 0.45 ? mixHexColors(c.shell, rim, 0.14) : mixHexColors(c.shell, '#ffffff', 0.1);
  return {
    ...c, shellSide, rim, style: normalizeGamepadStyle(cfg.gamepadStyle), faceStyle: normalizeGamepadFaceStyle(cfg.gamepadFaceStyle),
  };
}

function resolveTabletTheme(skin, config = {}) {
  const cfg = config || {};
  const desk = resolveDeskTheme(skin, cfg);
  const style = normalizeTabletStyle(cfg.tabletStyle);
  let c;
  if (cfg.tabletThemePreset === 'auto' || cfg.tabletThemePreset === undefined) {
    const body = hexOr(desk.base) || '#1e1d1b';
    const bright = hexLuminance(body);
    let canvas;
    if (style === 'sketch') canvas = '#fbf5e8';
    else if (style === 'screen') canvas = bright > 0.5 ? '#ffffff' : mixHexColors(body, '#2c3548', 0.45);
    else canvas = bright > 0.5 ? mixHexColors(body, '#ffffff', 0.35) : mixHexColors(body, '#ffffff', 0.1);
    const pen = bright > 0.48 ? mixHexColors(body, '#141312', 0.24) : mixHexColors(body, '#ffffff', 0.24);
    c = { body, canvas, pen, accent: hexOr(desk.keyAccent) || '#f39c2b' };
  } else {
    const row = TABLET_THEME_PRESETS.find((r) => r.id === cfg.tabletThemePreset && r.body);
    c = row ? { body: row.body, canvas: row.canvas, pen: row.pen, accent: row.accent } : {
      body: hexOr(cfg.tabletBodyColor, desk.base) || '#1c1e22',
      canvas: hexOr(cfg.tabletCanvasColor) || '#262930',
      pen: hexOr(cfg.tabletPenColor) || '#3a3f4b',
      accent: hexOr(cfg.tabletAccentColor, desk.keyAccent) || '#f39c2b',
    };
  }
  const rim = hexLuminance(c.body) > 0.48 ? mixHexColors(c.body, '#141312', 0.78) : '#0e0e10';
  const penBright = hexLuminance(c.pen) > 0.48;
  return {
    body: c.body, rim, canvas: c.canvas, keyColor: c.pen, pen: c.pen,
    penRim: penBright ? '#1e1d1b' : '#0b0b0c',
    penGrip: penBright ? mixHexColors(c.pen, '#141312', 0.24) : mixHexColors(c.pen, '#ffffff', 0.18),
    accent: c.accent, style,
  };
}

function normalizePetOutlineColor(value) {
  if (typeof value !== 'string') return 'auto';
  const v = value.trim().toLowerCase();
  if (v === '' || v === 'auto' || v === 'default') return 'auto';
  if (/^#[0-9a-f]{6}$/.test(v)) return v;
  const m = /^#?([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(v);
  if (m) return `#${m[1]}${m[1]}${m[2]}${m[2]}${m[3]}${m[3]}`;
  return 'auto';
}

export {
  CAT_EYE_PRESETS, CAT_EYE_STYLE_PRESETS, PET_EYE_STYLE_PRESETS, PET_TEMPERAMENT_PRESETS, CAT_TEMPERAMENT_PRESETS,
  LOCKED_TEMPERAMENT_SPECIES, DESK_THEME_PRESETS, DESK_KEYBOARD_STYLES, GAMEPAD_THEME_PRESETS, GAMEPAD_STYLES,
  GAMEPAD_FACE_STYLES, TABLET_THEME_PRESETS, TABLET_STYLES, SCALE_PRESETS, POMO_PRESETS, HEADPHONE_STYLES,
  SPECIES_SIGNATURE_ACCESSORY, HEADPHONE_COLORS, HEADPHONE_MODES, STREAM_BG_PRESETS, STAR_BADGE_POSITIONS,
  OUTLINE_COLOR_PRESETS, KEY_SOUND_PROFILES, POMO_SOUND_PROFILES, NOTES_PROP_STYLES,
  getEyeStylePresetsForSpecies, normalizePetEyeStyles, getSpeciesEyeStyle, resolveCatEyeStyle,
  migrateLegacyTemperamentId, normalizePetTemperaments, getCatTemperamentPreset, getSpeciesTemperament,
  resolvePetPersonality, normalizeKeyboardStyle, normalizeGamepadStyle, normalizeGamepadFaceStyle, normalizeTabletStyle,
  normalizeNotesPropStyle, normalizePomoSoundProfile, getHeadphoneStyleLabel, resolveDeskTheme, resolveGamepadTheme,
  resolveTabletTheme, normalizePetOutlineColor,
};
