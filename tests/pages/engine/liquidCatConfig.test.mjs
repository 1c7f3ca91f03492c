// Default configuration, gain scales, timing and keyboard tables.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as C from '../../../frontend-dist/src/engine/liquidCatConfig.js';
import { DEFAULT_HOTKEYS, HOTKEY_ACTION_DEFS } from '../../../frontend-dist/src/engine/hotkeyUtils.js';

const EXPECTED_DEFAULTS = {
  skin: 'liquid_black', frogTongueMode: 'smart_hybrid', petScale: 1, fishingScale: 1, restaurantScale: 1, rhythmScale: 1.35,
  petOpacity: 1, petOutline: true, petOutlineColor: 'auto', showcaseMode: false, gazeFollowMouse: true,
  protectActsFromKeys: true, daydreamBubbleEnabled: true, reduceMotion: false, alwaysOnTop: true,
  catEyePreset: 'auto', catEyeStyle: 'auto',
  petEyeStyles: { cat: 'auto', spider: 'auto', frog: 'auto', corgi: 'auto', capybara: 'auto', hamster: 'auto', chinchilla: 'auto', sheep: 'auto' },
  catEyeColorLeft: '#dfbe55', catEyeColorRight: '#6eb8e8', catHeterochromia: false,
  petTemperaments: { cat: 'standard', spider: 'standard', frog: 'gentle', corgi: 'gentle', capybara: 'zen', hamster: 'gentle', chinchilla: 'gentle', sheep: 'gentle' },
  catTemperament: 'standard', angerFastDelaySec: 4, angerKpsThreshold: 8, angerMashKeys: 4, angerPetLimit: 8,
  angerCalmDelaySec: 2, angerDecayPerSec: 18,
  hotkeysEnabled: true,
  hotkeys: {
    toggleSettings: 'Mod+Alt+KeyS', alwaysOnTop: 'Mod+Alt+KeyT', lockClickThrough: 'Mod+Alt+KeyL', privacyMode: 'Mod+Alt+KeyP',
    showKeyChips: 'Mod+Alt+KeyK', muteSound: 'Mod+Alt+KeyM', doNotDisturb: 'Mod+Alt+KeyD', toggleFishing: 'Mod+Alt+KeyF',
    toggleRestaurant: 'Mod+Alt+KeyR', toggleRhythm: 'Mod+Alt+KeyB', toggleNotes: 'Mod+Alt+KeyN', toggleRecap: 'Mod+Alt+KeyJ',
    toggleFileShelf: 'Mod+Alt+KeyG',
  },
  leftHandedMouse: false, showMouseTrail: true, privacyMode: false, showKeyChips: true, showMouseChips: false,
  showStarFloat: true, showStarBadge: false, starBadgePosition: 'auto', widgetPositions: {}, showNumpad: false,
  gamepadMode: 'auto', gamepadGlyphStyle: 'auto', showGamepadChips: true, switchAnimationEnabled: true,
  keyBubbleTheme: 'bubble_default', keyBubbleScale: null,
  soundEnabled: true, soundVolume: 0.7, keySoundEnabled: true, keySoundProfile: 'thock', keySoundPitch: 1, keySoundVolume: 0.7,
  mouseSoundEnabled: true, mouseSoundVolume: 0.7,
  sleepTimeoutSec: 120, pomoFocusMin: 25, pomoBreakMin: 5, pomoAutoCycle: true, pomoSoundEnabled: true,
  pomoSoundProfile: 'chime', pomoSoundVolume: 0.75, pomoClockStyle: 'led3d', pomoClockColorMode: 'auto',
  pomoClockCustomColor: '#54f09d', waterIntervalMin: 45, offWorkEnabled: false, offWorkTime: '18:00', offWorkTimes: ['18:00'],
  offWorkWeekdaysOnly: true, offWorkRecapPrompt: true, offWorkLastFiredDate: '', offWorkFiredMap: {}, musicRhythmEnabled: false,
  headphoneStyle: 'classic', headphoneColor: 'default', headphoneMode: 'always', headAccessory: 'classic', faceAccessory: null,
  bodyAccessory: null, wingsAccessory: null, mouseAccessory: null, headAccessoryColor: 'default', faceAccessoryColor: 'default',
  bodyAccessoryColor: 'default', wingsAccessoryColor: 'default', mouseAccessoryColor: 'default', headAccessoryScale: 1,
  faceAccessoryScale: 1, bodyAccessoryScale: 1, wingsAccessoryScale: 1, mouseAccessoryScale: 1, headAccessoryMaterial: 'classic',
  accessoryColors: {}, accessoryScales: {}, accessoryMaterials: {},
  deskThemePreset: 'auto', deskKeyboardStyle: 'classic', deskKeyboardTheme: 'kb_default', deskBaseColor: '#1e1d1b',
  deskKeyColor: '#fffdf9', deskAccentColor: '#f39c2b', deskMouseColor: '#fffdf9', gamepadThemePreset: 'auto',
  gamepadStyle: 'classic', gamepadFaceStyle: 'colorful', gamepadShellColor: '#fffdf9', gamepadGripColor: '#e2d7c8',
  gamepadStickColor: '#383430', gamepadAccentColor: '#f39c2b', tabletMode: 'auto', tabletThemePreset: 'auto',
  tabletStyle: 'matte', tabletBodyColor: '#1c1e22', tabletCanvasColor: '#262930', tabletPenColor: '#2b2e35',
  tabletAccentColor: '#f39c2b',
  lockClickThrough: false, edgeDockEnabled: true, gameSafeMode: true, passthroughHoverDrag: true, preferAdminLaunch: false,
  streamCaptureMode: false, streamBgPreset: 'green',
  notesBadgeEnabled: true, notesPropStyle: 'folded', notesStickerTone: 'light', notesOpacity: 1, notesReminderLoopAudio: true,
  fileRecycleEnabled: true, fileShelfEnabled: true, fileShelfAutoClear: true, shelfTopEdgeReveal: true,
  shelfTopEdgeRevealV2Migrated: true, weatherEnabled: false, showWeatherBadge: true, weatherCityOverride: '', snowMode: 'off',
  snowIntensity: 55, snowWind: 18, snowAccumulate: true, snowLowPower: false, snowCompanionsEnabled: true,
  snowCompanionPreset: 'follow_pet',
  snowCompanionCounts: { cat: 1, spider: 0, frog: 0, capybara: 0, corgi: 0, hamster: 0, chinchilla: 0, sheep: 0 },
  snowCompanionScale: 1, snowCompanionProps: true, cursorSkinEnabled: false, cursorSkinSource: 'follow_pet',
  cursorSkinPinnedId: 'liquid_black', cursorSkinStyle: 'meme', cursorSkinSize: 48, cursorSkinOutline: 'none',
  cursorSkinMacClickBounce: true, cursorSkinMacOffset: 14,
};

test('DEFAULT_CONFIG holds exactly the documented keys and defaults', () => {
  assert.deepEqual(Object.keys(C.DEFAULT_CONFIG).sort(), Object.keys(EXPECTED_DEFAULTS).sort(), 'key set');
  for (const [key, value] of Object.entries(EXPECTED_DEFAULTS)) assert.deepEqual(C.DEFAULT_CONFIG[key], value, key);
  assert.ok(JSON.parse(JSON.stringify(C.DEFAULT_CONFIG)), 'serialisable');
});

test('DEFAULT_CONFIG cannot be changed through a shallow copy', () => {
  const copy = { ...C.DEFAULT_CONFIG };
  assert.equal(copy.hotkeys, C.DEFAULT_CONFIG.hotkeys, 'nested defaults are shared');
  assert.throws(() => { copy.hotkeys.muteSound = ''; }, TypeError, 'nested table frozen');
  assert.throws(() => { C.DEFAULT_CONFIG.skin = 'x'; }, TypeError);
  assert.notEqual(C.DEFAULT_CONFIG.hotkeys, DEFAULT_HOTKEYS, 'hotkeys is a copy of the source table');
  assert.notEqual(C.DEFAULT_CONFIG.petEyeStyles, C.SPECIES_DEFAULT_EYE_STYLE, 'eye styles copied');
  assert.deepEqual(HOTKEY_ACTION_DEFS.map((d) => d.id), Object.keys(DEFAULT_HOTKEYS), 'action order');
});

test('gain scales', () => {
  const rows = [
    ['audio at 0.7', C.resolveAudioGainScale(true, 0.7), 1.28],
    ['click at 0.7', C.resolveClickGainScale(true, 0.7), 2.05],
    ['audio default volume', C.resolveAudioGainScale(true), 1.28],
    ['audio non-number', C.resolveAudioGainScale(true, 'loud'), 1.28],
    ['click non-number', C.resolveClickGainScale(true, NaN), 2.05],
    ['audio null volume', C.resolveAudioGainScale(true, null), 1.28],
    ['audio numeric text', C.resolveAudioGainScale(true, '1'), 2.15],
    ['audio full', C.resolveAudioGainScale(true, 3), 2.15],
    ['click full', C.resolveClickGainScale(true, 1), 3.92],
    ['audio disabled', C.resolveAudioGainScale(false, 0.7, 0.25), 0],
    ['audio zero with floor', C.resolveAudioGainScale(true, 0, 0.25), 0],
    ['audio small below floor', C.resolveAudioGainScale(true, 0.1, 0.25), 0.25],
    ['click zero', C.resolveClickGainScale(true, 0), 0],
    ['click disabled', C.resolveClickGainScale(false, 1), 0],
  ];
  for (const [name, got, want] of rows) assert.equal(Math.round(got * 100) / 100, want, name);
});

test('timing tables', () => {
  const q = {
    RISE_MS: 30, FALL_MS: 46, STRIKE_MS: 76, DWELL_MS: 110, HOVER_MS: 900, LOOKING_MS: 1000, TYPING_MS: 3000, MOUSE_ON_MS: 1600,
    MOUSING_MS: 2200, GAZE_IDLE_RESET_MS: 5000, HOLD_MAX_MS: 1400, HAPPY_AFTERGLOW_MS: 900, BLINK_DURATION_MS: 130,
    BLINK_MIN_GAP_MS: 2600, BLINK_MAX_GAP_MS: 5600, WAKE_BLINK_MS: 320, WAKE_SHAKE_MS: 750, WAKE_BOUNCE_DELAY_MS: 150,
    WAKE_BOUNCE_MS: 420, IDLE_ACT_INITIAL_DELAY_MS: 12000, IDLE_ACT_MIN_GAP_MS: 14000, IDLE_ACT_MAX_GAP_MS: 28000,
    TAIL_IDLE_INITIAL_DELAY_MS: 10000, TAIL_IDLE_MIN_GAP_MS: 12000, TAIL_IDLE_MAX_GAP_MS: 24000,
    TAIL_POKE_RESUME_MIN_GAP_MS: 10000, TAIL_POKE_RESUME_MAX_GAP_MS: 20000, WAKE_STRETCH_NEXT_MIN_GAP_MS: 10000,
    WAKE_STRETCH_NEXT_MAX_GAP_MS: 20000, HALF_RATE_IDLE_MS: 2500, MOUSE_DEADZONE_PX: 2, CHIP_FADE_IN_MS: 80,
    CHIP_MIN_TAP_MS: 160, CHIP_FADE_OUT_MS: 240,
  };
  assert.deepEqual({ ...C.QUILO_TIMING }, q);
  assert.equal(C.PET_TIMING, C.QUILO_TIMING, 'one object under both names');
  assert.ok(Object.isFrozen(C.QUILO_TIMING));
  assert.deepEqual({ ...C.DAYDREAM_TIMING }, {
    CALM_TRIGGER_MIN_MS: 15000, CALM_TRIGGER_MAX_MS: 20000, DURATION_MIN_MS: 10000, DURATION_MAX_MS: 14000,
    COOLDOWN_MIN_MS: 25000, COOLDOWN_MAX_MS: 45000, POP_REACTION_MS: 1500, DISSIPATE_MS: 320,
  });
  assert.deepEqual({ ...C.DIZZY_TIMING }, { DURATION_MS: 2600, COOLDOWN_MS: 1400, SHAKE_OFF_MS: 420 });
  assert.deepEqual({ ...C.OFF_WORK_TIMING }, { REMIND_MS: 2500, CELEBRATE_MS: 12500, TOTAL_MS: 15000, WAVE_OUT_MS: 800, KEY_DISMISS_GRACE_MS: 4000 });
  const t = C.CAT_INTERACTION_TUNING;
  assert.equal(Object.keys(t).length, 59, 'tuning entries');
  const spot = { SPACE_WINDOW_MS: 1400, ANGER_RATE_THRESHOLD: 6.8, STANDARD_MAX_ANGER: 0.95, KEYBOARD_FLIP_DURATION_MS: 2450,
    KEYBOARD_SHATTER_IMPACT_MS: 560, DRAG_ANGER_BASE_PER_SEC: 0, POST_BURST_SIGH_MS: 1050, POST_FLIP_TAIL_KEY_INTERVAL: 3,
    PET_SOOTHE_TAP_DELTA: 0.32, KEYBOARD_FLIP_POST_ANGER: 0.78 };
  for (const [k, v] of Object.entries(spot)) assert.equal(t[k], v, k);
});

test('keyboard tables', () => {
  assert.equal(C.LEFT_HAND_KEYS.size, 34);
  assert.equal(C.LEFT_HAND_KEYS.has('KeyB'), true, 'KeyB struck by the right paw');
  assert.equal(C.LEFT_HAND_KEYS.has('KeyN'), false, 'KeyN struck by the left paw');
  assert.deepEqual([C.NUMPAD_GAP_U, C.NUMPAD_WIDTH_U, C.NUMPAD_TOTAL_U], [0.3, 4, 19.3]);
  assert.equal(C.NUMPAD_KEYS_3D.length, 17);
  assert.deepEqual({ ...C.NUMPAD_KEYS_3D.find((k) => k.code === 'Numpad0') }, { code: 'Numpad0', label: '0', col: 0, row: 4, w: 2, h: 1, role: 'plain' });
  assert.equal(C.NUMPAD_KEYS_3D.find((k) => k.code === 'NumpadEnter').role, 'accent');
  const fallbacks = [
    [C.NUMPAD_FALLBACK_MAP, 'Numpad5', 'Digit5'], [C.NUMPAD_FALLBACK_MAP, 'NumLock', 'Backspace'], [C.NUMPAD_FALLBACK_MAP, 'NumpadMultiply', 'Digit8'],
    [C.SPECIAL_KEY_FALLBACK_MAP, 'F12', 'Equal'], [C.SPECIAL_KEY_FALLBACK_MAP, 'F9', 'Digit9'], [C.SPECIAL_KEY_FALLBACK_MAP, 'F10', 'Digit0'],
    [C.SPECIAL_KEY_FALLBACK_MAP, 'ArrowLeft', 'MetaRight'], [C.SPECIAL_KEY_FALLBACK_MAP, 'IntlBackslash', 'Escape'],
  ];
  for (const [map, from, to] of fallbacks) assert.equal(map[from], to, `${from} -> ${to}`);
  assert.equal(Object.keys(C.NUMPAD_FALLBACK_MAP).length, 17);
});
