// Store helpers, colour helpers and the pet page's small runtime helpers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FORBIDDEN_KEYS, formatLocalDateKey, getLocalDateKey, toNonNegInt } from '../../../frontend-dist/src/engine/storeUtils.js';
import * as C from '../../../frontend-dist/src/engine/colorUtils.js';
import * as R from '../../../frontend-dist/src/engine/petRuntimeHelpers.js';

test('date keys and non-negative integers, read by JavaScript\'s number conversion', () => {
  const july9 = new Date(2026, 6, 9, 23, 59);
  const today = formatLocalDateKey(new Date());
  const keyRows = [
    // [what formatLocalDateKey is given, key]
    [new Date(2026, 0, 5), '2026-01-05'],
    [new Date(NaN), ''],
    [july9.getTime(), '2026-07-09'],
    ['2026-03-04T10:00:00', '2026-03-04'],
    ['not a date', ''],
    [Symbol('x'), ''],
  ];
  for (const [value, want] of keyRows) assert.equal(formatLocalDateKey(value), want, `formatLocalDateKey(${String(value)})`);
  assert.equal(formatLocalDateKey(), today, 'no date: today');
  const msRows = [
    // [what getLocalDateKey is given, key]
    [july9.getTime(), '2026-07-09'],
    [String(july9.getTime()), '2026-07-09'],
    [july9, '2026-07-09'],
    [NaN, today], ['soon', today], [Infinity, today], [undefined, today], [{}, today],
  ];
  for (const [value, want] of msRows) assert.equal(getLocalDateKey(value), want, `getLocalDateKey(${String(value)})`);
  assert.equal(getLocalDateKey(), today);
  assert.deepEqual([...FORBIDDEN_KEYS], ['__proto__', 'constructor', 'prototype']);
  const rows = [[3.9, 3], [0, 0], [-1, 7], [-0.5, 7], ['5', 5], [' 12 ', 12], [true, 1], [null, 0], ['', 0], ['5x', 7],
    [NaN, 7], [Infinity, 7], [undefined, 7], [Symbol('n'), 7], [10n, 10]];
  for (const [v, want] of rows) assert.equal(toNonNegInt(v, 7), want, `toNonNegInt(${String(v)})`);
  assert.ok(Object.is(toNonNegInt(-0), 0), 'never -0');
});

test('hex colours: strict pick, normalisation, conversions', () => {
  assert.equal(C.pickHex(' #A1b2C3 ', '#000000'), '#A1b2C3');
  assert.equal(C.pickHex('#abc', '#000000'), '#000000', 'three digits are not strict');
  assert.equal(C.pickOptionalHex('red'), null);
  assert.equal(C.normalizeHexColor('ABC'), '#aabbcc', 'three upper-case digits doubled');
  assert.equal(C.normalizeHexColor('#12345'), null, 'five digits');
  assert.equal(C.normalizeHexColor('#12345G'), null);
  assert.deepEqual(C.hexToRgb('#ff8000'), { r: 255, g: 128, b: 0 });
  assert.equal(C.rgbToHex(300, -5, 127.6), '#ff0080', 'clamped and rounded');
  assert.equal(C.rgbToHex('x', 0, 0), '#000000', 'non-number channel is 0');
  const hsvRows = [['#ff0000', 0, 1, 1], ['#00ff00', 120, 1, 1], ['#0000ff', 240, 1, 1], ['#808080', 0, 0, 128 / 255], ['#000000', 0, 0, 0], ['#ff00ff', 300, 1, 1]];
  for (const [hex, h, s, v] of hsvRows) {
    const got = C.hexToHsv(hex);
    assert.ok(Math.abs(got.h - h) < 1e-9 && Math.abs(got.s - s) < 1e-9 && Math.abs(got.v - v) < 1e-9, `${hex}: ${JSON.stringify(got)}`);
    assert.equal(C.hsvToHex(got.h, got.s, got.v), hex, `${hex} round trip`);
  }
  assert.equal(C.hsvToHex(-240, 2, 1), '#00ff00', 'hue wrapped, saturation clamped');
  assert.equal(C.hexToHsv('nope'), null);
});

test('mixing and luminance', () => {
  assert.equal(C.mixHexColors('#000000', '#ffffff', 0.5), '#808080');
  assert.equal(C.mixHexColors('#000000', '#ffffff', 7), '#ffffff', 't clamped');
  assert.equal(C.mixHexColors('nope', '#ffffff', 0.5, '#123456'), '#123456', 'fallback');
  assert.equal(C.mixHexColors(null, null, 0.5), '#888888', 'nothing readable');
  assert.equal(C.mixHexColors('nope', 'ABC', 0.5), '#aabbcc', 'the readable colour');
  assert.equal(C.mixHexColors('#FF0000', 'nope', 0.5), '#ff0000');
  assert.ok(Math.abs(C.hexLuminance('#ffffff') - 1) < 1e-9);
  assert.equal(C.hexLuminance('nope', 0.3), 0.3);
  assert.equal(C.isLightColor('#9f9f9f'), true, 'luminance just above 0.62');
  assert.equal(C.isLightColor('#9e9e9e'), false, 'just below');
  assert.equal(C.isLightColor('nope'), false, 'unreadable is dark');
});

test('lakeside time of day', () => {
  const rows = [
    ['6 is day', 6, 'day'], ['16.99 is day', 16.99, 'day'], ['17 is sunset', 17, 'sunset'], ['19.49 sunset', 19.49, 'sunset'],
    ['19.5 night', 19.5, 'night'], ['5.9 night', 5.9, 'night'], ['-1 is 23', -1, 'night'], ['30 is 6', 30, 'day'],
  ];
  for (const [name, hour, want] of rows) assert.equal(R.resolveLakesideTimeOfDay(hour), want, name);
  assert.equal(R.resolveLakesideTimeOfDay(new Date(2026, 0, 1, 19, 20)), 'sunset', 'date with minutes');
  assert.equal(R.resolveLakesideTimeOfDay(new Date(2026, 0, 1, 19, 30)), 'night');
  assert.equal(R.resolveLakesideTimeOfDay(3, ' Day '), 'day', 'override');
  assert.equal(R.resolveLakesideTimeOfDay('x', 'noon'), 'day', 'neither: hour 12');
});

test('snow weather and snow settings', () => {
  assert.deepEqual([...R.SNOW_WMO_CODES], [71, 73, 75, 77, 85, 86]);
  assert.equal(R.isSnowingWeather({ icon: 'SNOW' }), true);
  assert.equal(R.isSnowingWeather({ weatherCode: 85 }), true);
  assert.equal(R.isSnowingWeather({ weatherCode: 61, icon: 'rain' }), false);
  assert.equal(R.isSnowingWeather(null), false);
  assert.deepEqual(R.normalizeSnowConfig({}), { mode: 'off', intensity: 55, wind: 18, accumulate: true, lowPower: false });
  assert.deepEqual(R.normalizeSnowConfig({ snowMode: 'auto', snowIntensity: 3, snowWind: -400, snowAccumulate: false, snowLowPower: true }),
    { mode: 'auto', intensity: 10, wind: -100, accumulate: false, lowPower: true });
  assert.deepEqual(R.normalizeSnowConfig({ mode: 'on', intensity: 180, wind: 40 }), { mode: 'on', intensity: 100, wind: 40, accumulate: true, lowPower: false });
});

test('sticker tone and coat render mode', () => {
  assert.equal(R.normalizeNotesStickerTone('ink'), 'ink');
  assert.equal(R.normalizeNotesStickerTone('neon'), 'light');
  const rows = [
    ['missing skin', null, 'sculpted'],
    ['explicit cards', { renderMode: 'cards', chestRuff: 1 }, 'cards'],
    ['tip tint wins over fluff', { coat: { furTipColor: '#ffffff', tipTintAmt: 0.2, chestRuff: 0.5 } }, 'sculpted'],
    ['chest ruff 0.3 in the coat', { coat: { chestRuff: 0.3 } }, 'shell'],
    ['tail plume 1.3', { tailPlume: 1.3 }, 'shell'],
    ['little fluff', { cheekFluff: 0.25, tailPlume: 1.25 }, 'sculpted'],
  ];
  for (const [name, skin, want] of rows) assert.equal(R.resolveCoatRenderMode(skin), want, name);
});
