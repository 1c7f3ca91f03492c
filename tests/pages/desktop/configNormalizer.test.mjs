// The pet page's settings normaliser: every key repaired by its rule, whatever the stored object held.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normalizeDesktopConfig, normalizePetPageConfig } from '../../../frontend-dist/src/desktop/configNormalizer.js?v=1';
import { computeAmbientVolume, computeEffectiveKeyBubbleScale, formatClock } from '../../../frontend-dist/src/ui/petRuntimeShared.js?v=12';
import { setCustomSkins } from '../../../frontend-dist/src/engine/skinRegistry.js?v=1';
import { DEFAULT_CONFIG } from '../../../frontend-dist/src/engine/defaultPetConfig.js?v=1';

const D = DEFAULT_CONFIG;

test('each key family follows its rule', () => {
  const rows = [
    // [stored, key, expected]
    [{ petScale: 2.345 }, 'petScale', 2],
    [{ petScale: 0.296 }, 'petScale', 0.3],
    [{ petScale: 'big' }, 'petScale', D.petScale],
    [{ petScale: 1.234 }, 'petScale', 1.23],
    [{ waterIntervalMin: 0 }, 'waterIntervalMin', 0],
    [{ waterIntervalMin: -5 }, 'waterIntervalMin', D.waterIntervalMin],
    [{ waterIntervalMin: 300 }, 'waterIntervalMin', 240],
    [{ keyBubbleScale: 'auto' }, 'keyBubbleScale', null],
    [{ keyBubbleScale: 1.234 }, 'keyBubbleScale', 1.23],
    [{ keyBubbleScale: 9 }, 'keyBubbleScale', 1.5],
    [{ headphoneMode: 'focus' }, 'headphoneMode', 'always'],
    [{ headphoneMode: 'sometimes' }, 'headphoneMode', D.headphoneMode],
    [{ angerFastDelaySec: 0 }, 'angerFastDelaySec', 0],
    [{ angerMashKeys: 0 }, 'angerMashKeys', D.angerMashKeys],
    [{ angerMashKeys: 99 }, 'angerMashKeys', 8],
    [{ angerKpsThreshold: 'x' }, 'angerKpsThreshold', D.angerKpsThreshold],
    [{ sleepTimeoutSec: 3 }, 'sleepTimeoutSec', 15],
    [{ sleepTimeoutSec: 20.5 }, 'sleepTimeoutSec', 20.5],
    [{ pomoFocusMin: 200.4 }, 'pomoFocusMin', 120],
    [{ pomoBreakMin: 0.2 }, 'pomoBreakMin', 1],
    [{ fishingScale: 1.27 }, 'fishingScale', 1.25],
    [{ rhythmScale: 5 }, 'rhythmScale', 2],
    [{ petOpacity: 0.1 }, 'petOpacity', 0.2],
    [{ notesOpacity: 0.66 }, 'notesOpacity', 0.65],
    [{ keySoundPitch: 2 }, 'keySoundPitch', 1.25],
    [{ pomoSoundVolume: 0.456 }, 'pomoSoundVolume', 0.46],
    [{ pomoSoundVolume: 'loud' }, 'pomoSoundVolume', D.pomoSoundVolume],
    [{ deskBaseColor: '#abc' }, 'deskBaseColor', D.deskBaseColor],
    [{ deskBaseColor: '#A1B2C3' }, 'deskBaseColor', '#A1B2C3'],
    [{ deskThemePreset: 'custom' }, 'deskThemePreset', 'custom'],
    [{ deskThemePreset: 'neon_nope' }, 'deskThemePreset', D.deskThemePreset],
    [{ headphoneColor: 'red' }, 'headphoneColor', 'default'],
    [{ headphoneStyle: 'no_such_item' }, 'headphoneStyle', D.headphoneStyle],
    [{ gamepadMode: 'force' }, 'gamepadMode', 'force'],
    [{ gamepadMode: 'always' }, 'gamepadMode', 'auto'],
    [{ gamepadGlyphStyle: 'switch' }, 'gamepadGlyphStyle', 'switch'],
    [{ leftHandedMouse: 'yes' }, 'leftHandedMouse', false],
    [{ showNumpad: 'yes' }, 'showNumpad', true],
    [{ alwaysOnTop: 0 }, 'alwaysOnTop', true],
    [{ alwaysOnTop: false }, 'alwaysOnTop', false],
    [{ lockClickThrough: 1 }, 'lockClickThrough', true],
    [{ reduceMotion: 'true' }, 'reduceMotion', false],
    [{ showcaseMode: true }, 'showcaseMode', false],
    [{ weatherCityOverride: `  ${'北'.repeat(60)} ` }, 'weatherCityOverride', '北'.repeat(48)],
    [{ offWorkLastFiredDate: 12 }, 'offWorkLastFiredDate', ''],
    [{ updatedAt: 12.9 }, 'updatedAt', 12],
    [{ updatedAt: -4 }, 'updatedAt', 0],
    [{ skin: 'no_such_skin' }, 'skin', D.skin],
    [{ skin: 'silver_fold' }, 'skin', 'silver_fold'],
    [{ cursorSkinSize: 50 }, 'cursorSkinSize', 48],
    [{ cursorSkinSize: 'big' }, 'cursorSkinSize', 48],
    [{ cursorSkinMacOffset: 3.6 }, 'cursorSkinMacOffset', 8],
    [{ cursorSkinMacOffset: 19.4 }, 'cursorSkinMacOffset', 19],
    [{ cursorSkinSource: 'bogus' }, 'cursorSkinSource', 'follow_pet'],
    [{ cursorSkinEnabled: 'yes' }, 'cursorSkinEnabled', false],
    [{ cursorSkinOutline: 'neon' }, 'cursorSkinOutline', 'none'],
    [{}, 'cursorSkinMacClickBounce', true],
  ];
  for (const [stored, key, expected] of rows) {
    assert.deepEqual(normalizeDesktopConfig(stored)[key], expected, `${JSON.stringify(stored)} → ${key}`);
  }
});

test('sound switches and volumes derive from the legacy sound keys', () => {
  const rows = [
    [{ soundEnabled: false }, { keySoundEnabled: false, mouseSoundEnabled: false, soundEnabled: false, soundVolume: 0 }],
    [{ soundEnabled: false, keySoundEnabled: true, keySoundVolume: 0.4 }, { keySoundEnabled: true, mouseSoundEnabled: false, soundEnabled: true, soundVolume: 0.4 }],
    [{ soundVolume: 0.3 }, { keySoundVolume: 0.3, mouseSoundVolume: 0.3, soundVolume: 0.3 }],
    [{ keySoundVolume: 2, mouseSoundVolume: 0.1 }, { keySoundVolume: 1, mouseSoundVolume: 0.1, soundVolume: 1 }],
  ];
  for (const [stored, expected] of rows) {
    const n = normalizeDesktopConfig(stored);
    for (const [k, v] of Object.entries(expected)) assert.equal(n[k], v, `${JSON.stringify(stored)} → ${k}`);
  }
  assert.equal(computeAmbientVolume({ keySoundEnabled: true, mouseSoundEnabled: true, keySoundVolume: NaN, mouseSoundVolume: 0.2 }), 0.7);
});

test('the top-edge reveal is turned on once, then kept', () => {
  assert.equal(normalizeDesktopConfig({ shelfTopEdgeReveal: false }).shelfTopEdgeReveal, true);
  const once = normalizeDesktopConfig({ shelfTopEdgeReveal: false });
  assert.equal(once.shelfTopEdgeRevealV2Migrated, true);
  assert.equal(normalizeDesktopConfig({ ...once, shelfTopEdgeReveal: false }).shelfTopEdgeReveal, false);
});

test('legacy temperament and eye style move into the per-species maps', () => {
  const n = normalizeDesktopConfig({ catTemperament: 'feisty', petTemperaments: 'bad' });
  assert.equal(n.petTemperaments.cat, 'feisty');
  assert.equal(n.catTemperament, 'feisty');
  const times = normalizeDesktopConfig({ offWorkTimes: ['18:00', '9:00', '18:00', '25:00'] });
  assert.deepEqual(times.offWorkTimes, ['18:00']);
  assert.equal(times.offWorkTime, '18:00');
});

test('anything but an object gives the defaults with updatedAt 0, unknown keys pass through', () => {
  for (const stored of [null, 'text', 42, ['a']]) {
    const n = normalizeDesktopConfig(stored);
    assert.equal(n.updatedAt, 0);
    assert.equal(n.skin, D.skin);
    assert.equal(n.petScale, D.petScale);
  }
  assert.equal(normalizeDesktopConfig({ futureKey: 'x' }).futureKey, 'x');
});

test('a custom skin is valid only while the registry holds it', () => {
  setCustomSkins([{ id: 'mine', name: 'Mine' }]);
  assert.equal(normalizeDesktopConfig({ skin: 'custom:mine' }).skin, 'custom:mine');
  setCustomSkins([]);
  assert.equal(normalizeDesktopConfig({ skin: 'custom:mine' }).skin, D.skin);
});

test('the pet page forces showcase off and hover-drag on unless exactly false', () => {
  assert.equal(normalizePetPageConfig({ passthroughHoverDrag: 0 }).passthroughHoverDrag, true);
  assert.equal(normalizePetPageConfig({ passthroughHoverDrag: false }).passthroughHoverDrag, false);
  assert.equal(normalizePetPageConfig({ showcaseMode: true }).showcaseMode, false);
});

test('clock text and the effective key-bubble scale', () => {
  assert.deepEqual([formatClock(0), formatClock(59.2), formatClock(61), formatClock(-3), formatClock(1500)], ['00:00', '01:00', '01:01', '00:00', '25:00']);
  assert.deepEqual([computeEffectiveKeyBubbleScale(420, null), computeEffectiveKeyBubbleScale(100, 'auto'),
    computeEffectiveKeyBubbleScale(0, null), computeEffectiveKeyBubbleScale(420, 1.234)], [1, 0.55, 1, 1.23]);
});
