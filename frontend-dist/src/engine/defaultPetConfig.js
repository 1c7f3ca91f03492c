// The complete settings object of a fresh installation, and the gain scales read from it.
import { DEFAULT_HOTKEYS } from './hotkeyUtils.js?v=1';

const SPECIES_IDS = Object.freeze(['cat', 'spider', 'frog', 'corgi', 'capybara', 'hamster', 'chinchilla', 'sheep']);

const SPECIES_DEFAULT_EYE_STYLE = Object.freeze(Object.fromEntries(SPECIES_IDS.map((s) => [s, 'auto'])));

const SPECIES_DEFAULT_TEMPERAMENT = Object.freeze({
  cat: 'standard', spider: 'standard', frog: 'gentle', corgi: 'gentle', capybara: 'zen', hamster: 'gentle',
  chinchilla: 'gentle', sheep: 'gentle',
});

function deepFreeze(value) {
  if (value && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

const DEFAULT_CONFIG = deepFreeze({
  // Pet appearance and presence
  skin: 'liquid_black',
  frogTongueMode: 'smart_hybrid',
  petScale: 1,
  fishingScale: 1,
  restaurantScale: 1,
  rhythmScale: 1.35,
  petOpacity: 1,
  petOutline: true,
  petOutlineColor: 'auto',
  showcaseMode: false,
  gazeFollowMouse: true,
  protectActsFromKeys: true,
  daydreamBubbleEnabled: true,
  reduceMotion: false,
  alwaysOnTop: true,
  // Eyes and temperament
  catEyePreset: 'auto',
  catEyeStyle: 'auto',
  petEyeStyles: { ...SPECIES_DEFAULT_EYE_STYLE },
  catEyeColorLeft: '#dfbe55',
  catEyeColorRight: '#6eb8e8',
  catHeterochromia: false,
  petTemperaments: { ...SPECIES_DEFAULT_TEMPERAMENT },
  catTemperament: 'standard',
  angerFastDelaySec: 4,
  angerKpsThreshold: 8,
  angerMashKeys: 4,
  angerPetLimit: 8,
  angerCalmDelaySec: 2,
  angerDecayPerSec: 18,
  // Input display, desk and chips
  hotkeysEnabled: true,
  hotkeys: { ...DEFAULT_HOTKEYS },
  leftHandedMouse: false,
  showMouseTrail: true,
  privacyMode: false,
  showKeyChips: true,
  showMouseChips: false,
  showStarFloat: true,
  showStarBadge: false,
  starBadgePosition: 'auto',
  widgetPositions: {},
  showNumpad: false,
  gamepadMode: 'auto',
  gamepadGlyphStyle: 'auto',
  showGamepadChips: true,
  switchAnimationEnabled: true,
  keyBubbleTheme: 'bubble_default',
  keyBubbleScale: null,
  // Sound
  soundEnabled: true,
  soundVolume: 0.7,
  keySoundEnabled: true,
  keySoundProfile: 'thock',
  keySoundPitch: 1,
  keySoundVolume: 0.7,
  mouseSoundEnabled: true,
  mouseSoundVolume: 0.7,
  // Focus, rest and reminders
  sleepTimeoutSec: 120,
  pomoFocusMin: 25,
  pomoBreakMin: 5,
  pomoAutoCycle: true,
  pomoSoundEnabled: true,
  pomoSoundProfile: 'chime',
  pomoSoundVolume: 0.75,
  pomoClockStyle: 'led3d',
  pomoClockColorMode: 'auto',
  pomoClockCustomColor: '#54f09d',
  waterIntervalMin: 45,
  offWorkEnabled: false,
  offWorkTime: '18:00',
  offWorkTimes: ['18:00'],
  offWorkWeekdaysOnly: true,
  offWorkRecapPrompt: true,
  offWorkLastFiredDate: '',
  offWorkFiredMap: {},
  musicRhythmEnabled: false,
  // Accessories and outfit
  headphoneStyle: 'classic',
  headphoneColor: 'default',
  headphoneMode: 'always',
  headAccessory: 'classic',
  faceAccessory: null,
  bodyAccessory: null,
  wingsAccessory: null,
  mouseAccessory: null,
  headAccessoryColor: 'default',
  faceAccessoryColor: 'default',
  bodyAccessoryColor: 'default',
  wingsAccessoryColor: 'default',
  mouseAccessoryColor: 'default',
  headAccessoryScale: 1,
  faceAccessoryScale: 1,
  bodyAccessoryScale: 1,
  wingsAccessoryScale: 1,
  mouseAccessoryScale: 1,
  headAccessoryMaterial: 'classic',
  accessoryColors: {},
  accessoryScales: {},
  accessoryMaterials: {},
  // Desk gear themes
  deskThemePreset: 'auto',
  deskKeyboardStyle: 'classic',
  deskKeyboardTheme: 'kb_default',
  deskBaseColor: '#1e1d1b',
  deskKeyColor: '#fffdf9',
  deskAccentColor: '#f39c2b',
  deskMouseColor: '#fffdf9',
  gamepadThemePreset: 'auto',
  gamepadStyle: 'classic',
  gamepadFaceStyle: 'colorful',
  gamepadShellColor: '#fffdf9',
  gamepadGripColor: '#e2d7c8',
  gamepadStickColor: '#383430',
  gamepadAccentColor: '#f39c2b',
  tabletMode: 'auto',
  tabletThemePreset: 'auto',
  tabletStyle: 'matte',
  tabletBodyColor: '#1c1e22',
  tabletCanvasColor: '#262930',
  tabletPenColor: '#2b2e35',
  tabletAccentColor: '#f39c2b',
  // Window behaviour
  lockClickThrough: false,
  edgeDockEnabled: true,
  gameSafeMode: true,
  passthroughHoverDrag: true,
  preferAdminLaunch: false,
  streamCaptureMode: false,
  streamBgPreset: 'green',
  // Notes, files, weather, snow and cursor skins
  notesBadgeEnabled: true,
  notesPropStyle: 'folded',
  notesStickerTone: 'light',
  notesOpacity: 1,
  notesReminderLoopAudio: true,
  fileRecycleEnabled: true,
  fileShelfEnabled: true,
  fileShelfAutoClear: true,
  shelfTopEdgeReveal: true,
  shelfTopEdgeRevealV2Migrated: true,
  weatherEnabled: false,
  showWeatherBadge: true,
  weatherCityOverride: '',
  snowMode: 'off',
  snowIntensity: 55,
  snowWind: 18,
  snowAccumulate: true,
  snowLowPower: false,
  snowCompanionsEnabled: true,
  snowCompanionPreset: 'follow_pet',
  snowCompanionCounts: { cat: 1, spider: 0, frog: 0, capybara: 0, corgi: 0, hamster: 0, chinchilla: 0, sheep: 0 },
  snowCompanionScale: 1,
  snowCompanionProps: true,
  cursorSkinEnabled: false,
  cursorSkinSource: 'follow_pet',
  cursorSkinPinnedId: 'liquid_black',
  cursorSkinStyle: 'meme',
  cursorSkinSize: 48,
  cursorSkinOutline: 'none',
  cursorSkinMacClickBounce: true,
  cursorSkinMacOffset: 14,
});

// A volume that is no number (null, a word, NaN) counts as 0.7; numeric text is read as a number.
const clampVolume = (volume) => {
  const v = typeof volume === 'number' || typeof volume === 'string' ? Number(volume) : NaN;
  return Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0.7));
};

function resolveAudioGainScale(enabled, volume = 0.7, floor = 0) {
  if (!enabled) return 0;
  const v = clampVolume(volume);
  // A volume of zero is silence: the floor only lifts quiet sounds, it never makes a muted one audible.
  if (v <= 0) return 0;
  return Math.max(Math.pow(v, 1.45) * 2.15, Number.isFinite(floor) ? floor : 0);
}

function resolveClickGainScale(enabled, volume = 0.7) {
  if (!enabled) return 0;
  const v = clampVolume(volume);
  return v <= 0 ? 0 : Math.pow(v, 1.85) * 3.8 + 0.12 * v;
}

// DEFAULT_CONFIG is deep-frozen: a page that edits configuration starts from this deep copy (never from
// DEFAULT_CONFIG's nested objects, whose writes would throw or leak into every other reader).
function createDefaultConfig() {
  return structuredClone(DEFAULT_CONFIG);
}

export {
  SPECIES_IDS, SPECIES_DEFAULT_EYE_STYLE, SPECIES_DEFAULT_TEMPERAMENT, DEFAULT_CONFIG, createDefaultConfig,
  resolveAudioGainScale, resolveClickGainScale,
};
