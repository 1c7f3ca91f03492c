// The pet page's settings normaliser: the shared core with the pet page's validators, then the rules of
// the keys only the pet page repairs.
import {
  DEFAULT_CONFIG, DESK_THEME_PRESETS, CAT_EYE_PRESETS, GAMEPAD_THEME_PRESETS, TABLET_THEME_PRESETS, HEADPHONE_MODES,
  KEY_SOUND_PROFILES, STREAM_BG_PRESETS, normalizePetOutlineColor, normalizePetEyeStyles, normalizePetTemperaments,
  normalizeKeyboardStyle, normalizeGamepadStyle, normalizeGamepadFaceStyle, normalizeTabletStyle, normalizeNotesPropStyle,
  normalizePomoSoundProfile,
} from '../engine/liquidCatConfig.js?v=1';
import { normalizePetConfigCore, quantizeScale5Pct, isColor } from '../ui/petRuntimeShared.js?v=12';
import { isValidSkinId } from '../engine/skinRegistry.js?v=1';
import { normalizeGamepadMode, normalizeGamepadGlyphStyle } from '../engine/gamepadController.js?v=1';
import { normalizeTabletMode } from '../engine/tabletController.js?v=1';
import { sanitizeHotkeysMap } from '../engine/hotkeyUtils.js?v=1';
import { normalizeStarBadgePosition, normalizeWidgetPositions } from '../engine/hudLayout.js?v=1';
import { normalizePomoClockStyle, normalizePomoClockColorMode, normalizePomoClockCustomColor } from '../engine/electronicClock.js?v=1';
import { normalizeNotesStickerTone, normalizeSnowConfig } from '../engine/petRuntimeHelpers.js?v=1';
import { normalizeOffWorkTimes, normalizeOffWorkFiredMap } from '../engine/offWorkSchedule.js?v=1';
import { normalizeSnowCompanionsConfig } from '../engine/snowCompanionsConfig.js?v=1';
import { isValidAccessoryId } from '../engine/shopCatalog.js?v=1';
import { normalizeCursorSkinConfig } from '../engine/cursorRoles.js?v=1';

const ids = (list) => new Set(list.map((p) => p.id));
const DESK_PRESETS = ids(DESK_THEME_PRESETS);
const EYE_PRESETS = ids(CAT_EYE_PRESETS);
const GAMEPAD_PRESETS = ids(GAMEPAD_THEME_PRESETS);
const TABLET_PRESETS = ids(TABLET_THEME_PRESETS);
const HEADPHONE_MODE_IDS = ids(HEADPHONE_MODES);
const KEY_SOUND_IDS = ids(KEY_SOUND_PROFILES);
const STREAM_BG_IDS = ids(STREAM_BG_PRESETS);

const NOT_FALSE = ['gazeFollowMouse', 'protectActsFromKeys', 'daydreamBubbleEnabled', 'notesBadgeEnabled', 'notesReminderLoopAudio',
  'alwaysOnTop', 'hotkeysEnabled', 'pomoSoundEnabled', 'showStarFloat', 'switchAnimationEnabled', 'edgeDockEnabled', 'gameSafeMode',
  'passthroughHoverDrag', 'offWorkWeekdaysOnly', 'offWorkRecapPrompt', 'showWeatherBadge'];
const TRUTHY = ['showStarBadge', 'lockClickThrough', 'preferAdminLaunch', 'streamCaptureMode', 'offWorkEnabled', 'weatherEnabled',
  'musicRhythmEnabled'];
const GAMEPAD_COLORS = ['gamepadShellColor', 'gamepadGripColor', 'gamepadStickColor', 'gamepadAccentColor', 'tabletBodyColor',
  'tabletCanvasColor', 'tabletPenColor', 'tabletAccentColor'];
// Anger limits: [key, lo, hi]; 0 or not a number takes the default before clamping.
const ANGER_LIMITS = [['angerKpsThreshold', 4, 16], ['angerMashKeys', 2, 8], ['angerPetLimit', 4, 20], ['angerCalmDelaySec', 1, 15],
  ['angerDecayPerSec', 2, 25]];

const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const cut = (v, n) => (typeof v === 'string' ? [...v.trim()].slice(0, n).join('') : '');

const CORE_OPTIONS = {
  isValidSkin: isValidSkinId, deskPresets: DESK_PRESETS, eyePresets: EYE_PRESETS, normalizePetOutlineColor,
  normalizePetEyeStyles, normalizePetTemperaments, normalizeGamepadMode, normalizeGamepadGlyphStyle,
};

function normalizeDesktopConfig(stored) {
  const src = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {};
  const d = DEFAULT_CONFIG;
  const out = normalizePetConfigCore(src, d, CORE_OPTIONS);
  for (const k of ['fishingScale', 'restaurantScale', 'rhythmScale']) out[k] = quantizeScale5Pct(out[k], { min: 0.5, max: 2, fallback: d[k] });
  out.petOpacity = quantizeScale5Pct(out.petOpacity, { min: 0.2, max: 1, fallback: d.petOpacity });
  out.showcaseMode = false;
  out.shelfTopEdgeReveal = src.shelfTopEdgeRevealV2Migrated === true ? src.shelfTopEdgeReveal !== false : true;
  out.shelfTopEdgeRevealV2Migrated = true;
  for (const k of NOT_FALSE) out[k] = src[k] !== false;
  out.reduceMotion = src.reduceMotion === true;
  for (const k of TRUTHY) out[k] = !!out[k];
  out.notesPropStyle = normalizeNotesPropStyle(out.notesPropStyle);
  out.notesStickerTone = normalizeNotesStickerTone(out.notesStickerTone);
  out.notesOpacity = quantizeScale5Pct(out.notesOpacity, { min: 0.3, max: 1, fallback: d.notesOpacity });
  out.hotkeys = sanitizeHotkeysMap(out.hotkeys);
  out.pomoSoundProfile = normalizePomoSoundProfile(out.pomoSoundProfile);
  out.pomoSoundVolume = 'pomoSoundVolume' in src && isNum(src.pomoSoundVolume)
    ? clamp(Math.round(src.pomoSoundVolume * 100) / 100, 0, 1) : d.pomoSoundVolume;
  out.pomoClockStyle = normalizePomoClockStyle(out.pomoClockStyle);
  out.pomoClockColorMode = normalizePomoClockColorMode(out.pomoClockColorMode);
  out.pomoClockCustomColor = normalizePomoClockCustomColor(out.pomoClockCustomColor);
  // null: the worn outfit has no head, face, body or wings item.
  if (out.headphoneStyle !== null && !isValidAccessoryId(out.headphoneStyle)) out.headphoneStyle = d.headphoneStyle;
  out.headphoneColor = isColor(out.headphoneColor) ? out.headphoneColor : 'default';
  if (out.headphoneMode === 'focus') out.headphoneMode = 'always';
  if (!HEADPHONE_MODE_IDS.has(out.headphoneMode)) out.headphoneMode = d.headphoneMode;
  out.deskKeyboardStyle = normalizeKeyboardStyle(out.deskKeyboardStyle);
  out.gamepadStyle = normalizeGamepadStyle(out.gamepadStyle);
  out.gamepadFaceStyle = normalizeGamepadFaceStyle(out.gamepadFaceStyle);
  out.tabletStyle = normalizeTabletStyle(out.tabletStyle);
  if (!GAMEPAD_PRESETS.has(out.gamepadThemePreset) && out.gamepadThemePreset !== 'custom') out.gamepadThemePreset = d.gamepadThemePreset;
  if (!TABLET_PRESETS.has(out.tabletThemePreset) && out.tabletThemePreset !== 'custom') out.tabletThemePreset = d.tabletThemePreset;
  for (const k of GAMEPAD_COLORS) if (!isColor(out[k])) out[k] = d[k];
  out.tabletMode = normalizeTabletMode(out.tabletMode);
  out.starBadgePosition = normalizeStarBadgePosition(out.starBadgePosition);
  out.widgetPositions = normalizeWidgetPositions(out.widgetPositions);
  if (!KEY_SOUND_IDS.has(out.keySoundProfile)) out.keySoundProfile = d.keySoundProfile;
  out.keySoundPitch = quantizeScale5Pct(out.keySoundPitch, { min: 0.75, max: 1.25, fallback: d.keySoundPitch });
  if (!STREAM_BG_IDS.has(out.streamBgPreset)) out.streamBgPreset = d.streamBgPreset;
  for (const [k, lo, hi] of ANGER_LIMITS) out[k] = clamp(Math.round(isNum(out[k]) && out[k] !== 0 ? out[k] : d[k]), lo, hi);
  out.angerFastDelaySec = 'angerFastDelaySec' in src && isNum(src.angerFastDelaySec)
    ? clamp(Math.round(src.angerFastDelaySec), 0, 15) : d.angerFastDelaySec;
  out.offWorkTimes = normalizeOffWorkTimes(src.offWorkTimes, typeof src.offWorkTime === 'string' ? src.offWorkTime : d.offWorkTime);
  out.offWorkTime = out.offWorkTimes[0];
  out.offWorkLastFiredDate = cut(out.offWorkLastFiredDate, 16);
  out.offWorkFiredMap = normalizeOffWorkFiredMap(out.offWorkFiredMap, out.offWorkLastFiredDate, out.offWorkTimes);
  out.weatherCityOverride = cut(out.weatherCityOverride, 48);
  const snow = normalizeSnowConfig(out);
  Object.assign(out, { snowMode: snow.mode, snowIntensity: snow.intensity, snowWind: snow.wind, snowAccumulate: snow.accumulate, snowLowPower: snow.lowPower });
  const comp = normalizeSnowCompanionsConfig(out);
  Object.assign(out, {
    snowCompanionsEnabled: comp.enabled, snowCompanionPreset: comp.preset, snowCompanionCounts: comp.counts,
    snowCompanionScale: comp.scale, snowCompanionProps: comp.props,
  });
  Object.assign(out, normalizeCursorSkinConfig(out));
  out.updatedAt = isNum(src.updatedAt) ? Math.max(0, Math.floor(src.updatedAt)) : 0;
  return out;
}

// What the pet page works with: the normalised settings with its own forced flags.
function normalizePetPageConfig(stored) {
  const out = normalizeDesktopConfig(stored);
  out.showcaseMode = false;
  out.reduceMotion = out.reduceMotion === true;
  out.passthroughHoverDrag = out.passthroughHoverDrag !== false;
  return out;
}

export { normalizeDesktopConfig, normalizePetPageConfig };
