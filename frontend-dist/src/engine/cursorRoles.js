// The cursor skin's vocabulary: its settings and their normalisation, the 15 cursor roles, the
// eight official looks and the pet colour profile the cursors are drawn in.
import { hexToRgb, mixRgb, pickHex, rgbToHex } from './colorUtils.js?v=5';

const CURSOR_SIZES = Object.freeze([32, 48, 64, 80, 96]);
const CURSOR_STYLES = Object.freeze(['meme', 'liquid']);
const CURSOR_OUTLINE_MODES = Object.freeze(['none', 'auto', 'light', 'dark']);
const CURSOR_SOURCES = Object.freeze(['follow_pet', 'pinned_skin']);
const CURSOR_CANVAS_SIZE = 128;
const DEFAULT_CURSOR_SKIN_CONFIG = Object.freeze({
  cursorSkinEnabled: false, cursorSkinSource: 'follow_pet', cursorSkinPinnedId: 'liquid_black', cursorSkinStyle: 'meme',
  cursorSkinSize: 48, cursorSkinOutline: 'none', cursorSkinMacClickBounce: true, cursorSkinMacOffset: 14,
});
const CURSOR_SPECIES_IDS = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);

const look = (id, species, name, fur, patch, hitColor) => Object.freeze({ id, species, name, fur, patch, hitColor });
const CURSOR_OFFICIAL_SKINS = Object.freeze([
  look('liquid_black', 'cat', '液态黑猫', '#141416', '#fffdf8', '#f5b841'),
  look('ink_spider', 'spider', '极简黑蜘蛛', '#141416', '#fffdf8', '#ffd166'),
  look('moss_mochi', 'frog', '抹茶蛙', '#82b565', '#f7f1df', '#f5b841'),
  look('zen_capybara', 'capybara', '佛系卡皮巴拉', '#b88b63', '#7e593d', '#f69229'),
  look('golden_corgi', 'corgi', '吐司柯基', '#eda342', '#fbf2df', '#f5a638'),
  look('golden_hamster', 'hamster', '黄金仓鼠', '#eba84e', '#fbefd8', '#f5a638'),
  look('latte_chinchilla', 'chinchilla', '拿铁龙猫', '#a6a3a8', '#f7f2ea', '#d89b5a'),
  look('cloud_sheep', 'sheep', '云朵小羊', '#fffcf6', '#8ec7f5', '#8ec7f5'),
]);
const CURSOR_OFFICIAL_BY_ID = Object.freeze(Object.fromEntries(CURSOR_OFFICIAL_SKINS.map((s) => [s.id, s])));
const CURSOR_OFFICIAL_BY_SPECIES = Object.freeze(Object.fromEntries(CURSOR_OFFICIAL_SKINS.map((s) => [s.species, s])));
const LEGACY_PINNED_IDS = Object.freeze({
  silver_fold: 'liquid_black', british_blue: 'liquid_black', pudding_hamster: 'golden_hamster',
  silver_hamster: 'golden_hamster', blueberry_sheep: 'cloud_sheep', strawberry_sheep: 'cloud_sheep',
});

const role = (id, label, shortLabel, meme, liquid, frames) =>
  Object.freeze({ id, label, shortLabel, hotspot: Object.freeze({ meme, liquid }), frames, jif: 10 });
const CURSOR_ROLES = Object.freeze([
  role('pointer', '正常选择', '默认', [24, 20], [20, 12], 8),
  role('link', '链接选择', '链接', [42, 26], [16, 28], 7),
  role('text', '文本选择', '文本', [64, 64], [64, 64], 8),
  role('busy', '忙碌等待', '忙碌', [64, 64], [64, 64], 7),
  role('work', '后台运行', '后台', [24, 22], [20, 12], 7),
  role('help', '帮助选择', '帮助', [24, 22], [20, 12], 7),
  role('cross', '精确选择', '精确', [24, 22], [64, 64], 8),
  role('hand', '手写输入', '手写', [18, 110], [18, 110], 8),
  role('unavailable', '不可用', '禁止', [64, 64], [64, 64], 8),
  role('alternate', '候选选择', '候选', [24, 22], [20, 12], 7),
  role('horz', '水平调整', '水平', [64, 64], [64, 64], 4),
  role('vert', '垂直调整', '垂直', [64, 64], [64, 64], 4),
  role('dgn1', '对角调整 1', '对角1', [64, 64], [64, 64], 4),
  role('dgn2', '对角调整 2', '对角2', [64, 64], [64, 64], 4),
  role('move', '移动', '移动', [64, 64], [64, 64], 4),
]);
const CURSOR_ROLE_MAP = Object.freeze(Object.fromEntries(CURSOR_ROLES.map((r) => [r.id, r])));

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);

function normalizeCursorStyle(style) {
  return CURSOR_STYLES.includes(style) ? style : 'meme';
}

function snapCursorSize(value) {
  if (!isNumber(value)) return 48;
  let best = CURSOR_SIZES[0];
  for (const size of CURSOR_SIZES) if (Math.abs(size - value) < Math.abs(best - value)) best = size;
  return best;
}

function normalizeOfficialCursorPinnedId(value) {
  const id = typeof value === 'string' ? value.trim() : '';
  if (CURSOR_OFFICIAL_BY_ID[id]) return id;
  if (CURSOR_OFFICIAL_BY_SPECIES[id]) return CURSOR_OFFICIAL_BY_SPECIES[id].id;
  return LEGACY_PINNED_IDS[id] ?? 'liquid_black';
}

function normalizeCursorSkinConfig(settings) {
  const s = settings && typeof settings === 'object' ? settings : {};
  return {
    cursorSkinEnabled: s.cursorSkinEnabled === true,
    cursorSkinSource: CURSOR_SOURCES.includes(s.cursorSkinSource) ? s.cursorSkinSource : 'follow_pet',
    cursorSkinPinnedId: normalizeOfficialCursorPinnedId(s.cursorSkinPinnedId),
    cursorSkinStyle: normalizeCursorStyle(s.cursorSkinStyle),
    cursorSkinSize: snapCursorSize(s.cursorSkinSize),
    cursorSkinOutline: CURSOR_OUTLINE_MODES.includes(s.cursorSkinOutline) ? s.cursorSkinOutline : 'none',
    cursorSkinMacClickBounce: s.cursorSkinMacClickBounce !== false,
    cursorSkinMacOffset: isNumber(s.cursorSkinMacOffset) ? clamp(Math.round(s.cursorSkinMacOffset), 8, 28) : 14,
  };
}

function getCursorRoleHotspot(roleId, style) {
  const r = CURSOR_ROLE_MAP[roleId] ?? CURSOR_ROLE_MAP.pointer;
  const [x, y] = normalizeCursorStyle(style) === 'liquid' ? r.hotspot.liquid : r.hotspot.meme;
  return { x, y };
}

// WCAG relative luminance; 0.2 for an unreadable colour.
function computeRelativeLuminance(hex) {
  const rgb = hexToRgb(pickHex(hex, ''));
  if (!rgb) return 0.2;
  const lin = (c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(rgb.r) + 0.7152 * lin(rgb.g) + 0.0722 * lin(rgb.b);
}

function mixHex(a, b, t) {
  const ra = hexToRgb(pickHex(a, '')) ?? hexToRgb('#141414');
  const rb = hexToRgb(pickHex(b, '')) ?? hexToRgb('#ffffff');
  const m = mixRgb(ra, rb, clamp(isNumber(t) ? t : 0, 0, 1));
  return rgbToHex(m.r, m.g, m.b);
}

function computeAdaptiveOutlineColor(fur, mode) {
  if (mode === 'light') return '#fffdf8';
  if (mode === 'dark') return '#24201c';
  if (mode === 'auto') return computeRelativeLuminance(fur) < 0.34 ? '#fffdf8' : '#26211d';
  return null;
}

function buildCursorPetProfile(lookValue, settings = {}) {
  const l = lookValue && typeof lookValue === 'object' ? lookValue : {};
  const hex = (...values) => {
    for (const v of values) {
      const picked = pickHex(v, null);
      if (picked) return picked;
    }
    return null;
  };
  const species = CURSOR_SPECIES_IDS.includes(l.species) ? l.species : 'cat';
  const fur = hex(l.fur, l.body) ?? '#111111';
  const L = computeRelativeLuminance(fur);
  let eyeLeft = hex(l.eyeColor) ?? (L < 0.25 ? '#fffdf8' : '#231f1d');
  let eyeRight = eyeLeft;
  const s = settings && typeof settings === 'object' ? settings : {};
  if (species === 'cat' && s.catEyePreset === 'custom') {
    eyeLeft = hex(s.catEyeColorLeft) ?? eyeLeft;
    eyeRight = s.catHeterochromia ? hex(s.catEyeColorRight) ?? eyeLeft : eyeLeft;
  }
  return {
    skinId: typeof l.id === 'string' && l.id ? l.id : 'liquid_black',
    name: typeof l.name === 'string' && l.name ? l.name : '液态黑猫',
    species,
    earStyle: typeof l.earStyle === 'string' && l.earStyle ? l.earStyle : 'sleek',
    fur,
    patch: hex(l.patch, l.belly) ?? mixHex(fur, L < 0.35 ? '#ffffff' : '#fff8ee', 0.28),
    paw: hex(l.paw) ?? fur,
    line: hex(l.line) ?? (L < 0.25 ? '#f5efe4' : '#2c2520'),
    accent: hex(l.hitColor) ?? '#f39c2b',
    innerEar: hex(l.innerEar) ?? (L < 0.2 ? '#423a38' : '#f2b8b5'),
    eyeLeft,
    eyeRight,
    furDark: mixHex(fur, '#000000', L < 0.15 ? 0 : 0.24),
    furLight: mixHex(fur, '#ffffff', L < 0.15 ? 0.22 : 0.32),
    isDarkFur: L < 0.24,
  };
}

// What the cursor skin shows for these settings; `findLook` answers a skin id's definition.
function resolveCursorSkinTarget(settings, findLook) {
  const cursorCfg = normalizeCursorSkinConfig(settings);
  const pinned = CURSOR_OFFICIAL_BY_ID[cursorCfg.cursorSkinPinnedId] ?? CURSOR_OFFICIAL_SKINS[0];
  const pinnedProfile = buildCursorPetProfile(pinned, settings);
  const unsupported = {
    supported: false, reason: 'custom_skin_unsupported', cursorCfg, officialSkin: null, profile: null,
    previewProfile: pinnedProfile,
  };
  if (cursorCfg.cursorSkinSource === 'pinned_skin') {
    return { supported: true, reason: null, cursorCfg, officialSkin: pinned, profile: pinnedProfile, previewProfile: pinnedProfile };
  }
  const skin = settings && typeof settings.skin === 'string' && settings.skin.trim() ? settings.skin.trim() : 'liquid_black';
  if (skin.startsWith('custom:')) return unsupported;
  const found = (typeof findLook === 'function' ? findLook(skin) : null) ?? CURSOR_OFFICIAL_BY_ID[skin] ?? null;
  if (!found || found.isCustom || found.custom) return unsupported;
  const official = CURSOR_OFFICIAL_BY_SPECIES[found.species];
  if (!official) return unsupported;
  const profile = buildCursorPetProfile(official, settings);
  return { supported: true, reason: null, cursorCfg, officialSkin: official, profile, previewProfile: profile };
}

export {
  CURSOR_SIZES, CURSOR_STYLES, CURSOR_OUTLINE_MODES, CURSOR_SOURCES, CURSOR_CANVAS_SIZE, DEFAULT_CURSOR_SKIN_CONFIG,
  CURSOR_SPECIES_IDS, CURSOR_OFFICIAL_SKINS, CURSOR_OFFICIAL_BY_ID, CURSOR_OFFICIAL_BY_SPECIES, CURSOR_ROLES,
  CURSOR_ROLE_MAP, normalizeCursorSkinConfig, normalizeCursorStyle, normalizeOfficialCursorPinnedId, snapCursorSize,
  getCursorRoleHotspot, buildCursorPetProfile, resolveCursorSkinTarget, computeRelativeLuminance,
  computeAdaptiveOutlineColor, mixHex,
};
