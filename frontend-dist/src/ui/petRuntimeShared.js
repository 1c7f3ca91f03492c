// Pet runtime helpers shared by the pages: the local settings keys, the scale quantisers and the core of the
// settings normaliser.
import { HEX_COLOR_RE } from '../engine/colorUtils.js?v=1';

const STORAGE_KEY = 'pawvella_config_v1';
const LEGACY_CFG_STORAGE_KEY = 'pawvella_cfg_v1';
const LEGACY_STORAGE_KEY = 'tovalynx_black_cat_v4';

const PET_SCALE_MIN = 0.3;
const PET_SCALE_MAX = 2;
const KEY_BUBBLE_SCALE_MIN = 0.5;
const KEY_BUBBLE_SCALE_MAX = 1.5;
const KEY_BUBBLE_SCALE_DEFAULT = 1;

const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// A finite number rounded to the nearest 0.05 and clamped to min..max; anything else is the fallback.
function quantizeScale5Pct(value, { min = 0.5, max = 2, fallback = 1 } = {}) {
  if (!isNum(value)) return fallback;
  return clamp(Math.round(value * 20) / 20, min, max);
}

// The same to the nearest 0.01.
function quantizeScale1Pct(value, { min = PET_SCALE_MIN, max = PET_SCALE_MAX, fallback = 1 } = {}) {
  if (!isNum(value)) return fallback;
  return clamp(Math.round(value * 100) / 100, min, max);
}

const notFalse = (v) => v !== false;
const trueOnly = (v) => v === true;
const isColor = (v) => typeof v === 'string' && HEX_COLOR_RE.test(v);
const colorOr = (v, d) => (isColor(v) ? v : d);
const finiteOr = (v, d) => (isNum(v) ? v : d);

// The volume of sounds that are neither key nor mouse sounds.
function computeAmbientVolume(cfg) {
  const c = cfg && typeof cfg === 'object' ? cfg : {};
  const vol = (v) => (isNum(v) ? v : 0.7);
  const key = c.keySoundEnabled !== false;
  const mouse = c.mouseSoundEnabled !== false;
  if (key && mouse) return Math.max(vol(c.keySoundVolume), vol(c.mouseSoundVolume));
  if (key) return vol(c.keySoundVolume);
  if (mouse) return vol(c.mouseSoundVolume);
  return 0;
}

function normalizeKeyBubbleScale(value, fallback) {
  if (isNum(value)) return quantizeScale1Pct(value, { min: KEY_BUBBLE_SCALE_MIN, max: KEY_BUBBLE_SCALE_MAX, fallback: KEY_BUBBLE_SCALE_DEFAULT });
  if (isNum(fallback)) return quantizeScale1Pct(fallback, { min: KEY_BUBBLE_SCALE_MIN, max: KEY_BUBBLE_SCALE_MAX, fallback: KEY_BUBBLE_SCALE_DEFAULT });
  return null;
}

// Lays the stored object over the defaults and repairs every key of the shared rules.
function normalizePetConfigCore(stored, defaults, options = {}) {
  const src = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {};
  const d = defaults || {};
  const out = { ...d, ...src };
  const o = options || {};
  if (typeof o.isValidSkin === 'function' && !o.isValidSkin(out.skin)) out.skin = d.skin;
  out.petScale = quantizeScale1Pct(out.petScale, { fallback: isNum(d.petScale) ? d.petScale : 1 });
  out.keyBubbleScale = normalizeKeyBubbleScale(src.keyBubbleScale, d.keyBubbleScale);
  out.petOutline = notFalse(src.petOutline);
  if (typeof o.normalizePetOutlineColor === 'function') out.petOutlineColor = o.normalizePetOutlineColor(out.petOutlineColor);
  out.pomoFocusMin = isNum(out.pomoFocusMin) ? clamp(Math.round(out.pomoFocusMin), 1, 120) : d.pomoFocusMin;
  out.pomoBreakMin = isNum(out.pomoBreakMin) ? clamp(Math.round(out.pomoBreakMin), 1, 60) : d.pomoBreakMin;
  out.pomoAutoCycle = notFalse(src.pomoAutoCycle);
  const water = src.waterIntervalMin ?? d.waterIntervalMin ?? 45;
  out.waterIntervalMin = isNum(water) && water >= 0 ? Math.min(240, Math.round(water)) : d.waterIntervalMin;
  out.sleepTimeoutSec = isNum(out.sleepTimeoutSec) ? clamp(out.sleepTimeoutSec, 15, 7200) : d.sleepTimeoutSec;
  const deskPresets = o.deskPresets;
  if (deskPresets && !deskPresets.has(out.deskThemePreset) && out.deskThemePreset !== 'custom') out.deskThemePreset = d.deskThemePreset;
  for (const k of ['deskBaseColor', 'deskKeyColor', 'deskAccentColor', 'deskMouseColor']) out[k] = colorOr(out[k], d[k]);
  const eyePresets = o.eyePresets;
  if (eyePresets && !eyePresets.has(out.catEyePreset) && out.catEyePreset !== 'custom') out.catEyePreset = d.catEyePreset;
  if (typeof o.normalizePetEyeStyles === 'function') {
    out.petEyeStyles = o.normalizePetEyeStyles(src.petEyeStyles, src.catEyeStyle);
    out.catEyeStyle = out.petEyeStyles.cat;
  }
  out.catEyeColorLeft = colorOr(out.catEyeColorLeft, d.catEyeColorLeft);
  out.catEyeColorRight = colorOr(out.catEyeColorRight, d.catEyeColorRight);
  out.catHeterochromia = !!out.catHeterochromia;
  if (typeof o.normalizePetTemperaments === 'function') {
    out.petTemperaments = o.normalizePetTemperaments(src.petTemperaments, src.catTemperament);
    out.catTemperament = out.petTemperaments.cat;
  }
  for (const k of ['showKeyChips', 'showMouseTrail', 'showGamepadChips']) out[k] = notFalse(src[k]);
  out.showMouseChips = !!out.showMouseChips;
  out.showNumpad = !!out.showNumpad;
  out.leftHandedMouse = trueOnly(src.leftHandedMouse);
  if (typeof o.normalizeGamepadMode === 'function') out.gamepadMode = o.normalizeGamepadMode(out.gamepadMode);
  if (typeof o.normalizeGamepadGlyphStyle === 'function') out.gamepadGlyphStyle = o.normalizeGamepadGlyphStyle(out.gamepadGlyphStyle);
  const legacySound = typeof src.soundEnabled === 'boolean' ? src.soundEnabled : true;
  out.keySoundEnabled = typeof src.keySoundEnabled === 'boolean' ? src.keySoundEnabled : legacySound;
  out.mouseSoundEnabled = typeof src.mouseSoundEnabled === 'boolean' ? src.mouseSoundEnabled : legacySound;
  out.soundEnabled = out.keySoundEnabled || out.mouseSoundEnabled;
  const baseVolume = isNum(src.soundVolume) ? clamp(src.soundVolume, 0, 1) : d.soundVolume;
  out.keySoundVolume = isNum(src.keySoundVolume) ? clamp(src.keySoundVolume, 0, 1) : baseVolume;
  out.mouseSoundVolume = isNum(src.mouseSoundVolume) ? clamp(src.mouseSoundVolume, 0, 1) : baseVolume;
  out.soundVolume = computeAmbientVolume(out);
  return out;
}

// Seconds as "MM:SS", rounded up.
function formatClock(seconds) {
  const s = Math.max(0, Math.ceil(finiteOr(seconds, 0)));
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

function computeEffectiveKeyBubbleScale(stageWidth, override) {
  const own = normalizeKeyBubbleScale(override, null);
  if (own !== null) return own;
  if (!isNum(stageWidth) || stageWidth <= 0) return 1;
  return Math.round(clamp(stageWidth / 420, 0.55, 1.35) * 1000) / 1000;
}

export {
  LEGACY_CFG_STORAGE_KEY, LEGACY_STORAGE_KEY, STORAGE_KEY, PET_SCALE_MIN, PET_SCALE_MAX, KEY_BUBBLE_SCALE_MIN,
  KEY_BUBBLE_SCALE_MAX, KEY_BUBBLE_SCALE_DEFAULT, quantizeScale5Pct, quantizeScale1Pct, computeAmbientVolume,
  normalizePetConfigCore, formatClock, computeEffectiveKeyBubbleScale, isColor, colorOr,
};
