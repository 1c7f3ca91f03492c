import test from 'node:test';
import assert from 'node:assert/strict';

import * as R from '../../../../frontend-dist/src/engine/cursorRoles.js';

test('cursor settings normalise to valid records', () => {
  const rows = [
    ['size 40 ties to the smaller', { cursorSkinSize: 40 }, 'cursorSkinSize', 32],
    ['size 56', { cursorSkinSize: 56 }, 'cursorSkinSize', 48],
    ['size 200', { cursorSkinSize: 200 }, 'cursorSkinSize', 96],
    ['size text', { cursorSkinSize: 'x' }, 'cursorSkinSize', 48],
    ['offset 3.6', { cursorSkinMacOffset: 3.6 }, 'cursorSkinMacOffset', 8],
    ['offset 27.6', { cursorSkinMacOffset: 27.6 }, 'cursorSkinMacOffset', 28],
    ['enabled only when true', { cursorSkinEnabled: 'yes' }, 'cursorSkinEnabled', false],
    ['bounce off only when false', { cursorSkinMacClickBounce: 0 }, 'cursorSkinMacClickBounce', true],
    ['unknown style', { cursorSkinStyle: 'pixel' }, 'cursorSkinStyle', 'meme'],
    ['unknown outline', { cursorSkinOutline: 'thick' }, 'cursorSkinOutline', 'none'],
    ['pinned by species', { cursorSkinPinnedId: ' frog ' }, 'cursorSkinPinnedId', 'moss_mochi'],
    ['legacy pinned id', { cursorSkinPinnedId: 'strawberry_sheep' }, 'cursorSkinPinnedId', 'cloud_sheep'],
    ['unknown pinned id', { cursorSkinPinnedId: 'dragon' }, 'cursorSkinPinnedId', 'liquid_black'],
  ];
  for (const [name, settings, key, value] of rows) assert.equal(R.normalizeCursorSkinConfig(settings)[key], value, name);
  assert.deepEqual(R.normalizeCursorSkinConfig(null), { ...R.DEFAULT_CURSOR_SKIN_CONFIG });
});

test('fifteen roles, 95 frames, hot-spots by style', () => {
  assert.deepEqual(R.CURSOR_ROLES.map((r) => r.frames), [8, 7, 8, 7, 7, 7, 8, 8, 8, 7, 4, 4, 4, 4, 4]);
  assert.deepEqual(R.getCursorRoleHotspot('link', 'liquid'), { x: 16, y: 28 });
  assert.deepEqual(R.getCursorRoleHotspot('link', 'meme'), { x: 42, y: 26 });
  assert.deepEqual(R.getCursorRoleHotspot('nope', 'liquid'), { x: 20, y: 12 }, 'unknown role: pointer');
});

test('the pet profile and the skin target', () => {
  const black = R.buildCursorPetProfile(R.CURSOR_OFFICIAL_BY_ID.liquid_black);
  assert.equal(black.line, '#f5efe4');
  assert.equal(black.eyeLeft, '#fffdf8');
  assert.equal(black.isDarkFur, true);
  assert.equal(black.furDark, '#141416', 'very dark fur is not darkened');
  const custom = R.buildCursorPetProfile({ species: 'cat', fur: '#eeeeee' },
    { catEyePreset: 'custom', catEyeColorLeft: '#00ff00', catHeterochromia: true, catEyeColorRight: '#0000ff' });
  assert.deepEqual([custom.eyeLeft, custom.eyeRight], ['#00ff00', '#0000ff']);
  assert.equal(R.buildCursorPetProfile({ species: 'dragon', fur: 'red' }).species, 'cat');
  assert.equal(R.buildCursorPetProfile({ fur: 'red' }).fur, '#111111', 'only #rrggbb counts');

  const finder = (id) => ({ 'corgi_autumn': { id, species: 'corgi' }, 'custom_x': { id, species: 'cat', isCustom: true } })[id] ?? null;
  const follow = R.resolveCursorSkinTarget({ skin: 'corgi_autumn' }, finder);
  assert.equal(follow.supported, true);
  assert.equal(follow.profile.skinId, 'golden_corgi', 'the species official look');
  const custom1 = R.resolveCursorSkinTarget({ skin: 'custom:abc' }, finder);
  assert.deepEqual([custom1.supported, custom1.reason, custom1.profile], [false, 'custom_skin_unsupported', null]);
  assert.equal(custom1.previewProfile.skinId, 'liquid_black');
  assert.equal(R.resolveCursorSkinTarget({ skin: 'custom_x' }, finder).supported, false);
  const pinned = R.resolveCursorSkinTarget({ skin: 'custom:abc', cursorSkinSource: 'pinned_skin', cursorSkinPinnedId: 'ink_spider' }, finder);
  assert.equal(pinned.supported, true);
  assert.equal(pinned.profile.species, 'spider');
});

test('luminance, mixing and outline colours', () => {
  assert.equal(R.computeRelativeLuminance('#ffffff'), 1);
  assert.equal(R.computeRelativeLuminance('nope'), 0.2);
  assert.equal(R.mixHex('#000000', '#ffffff', 0.5), '#808080');
  assert.equal(R.mixHex('bad', 'bad', 0), '#141414');
  assert.equal(R.computeAdaptiveOutlineColor('#141416', 'auto'), '#fffdf8');
  assert.equal(R.computeAdaptiveOutlineColor('#fffcf6', 'auto'), '#26211d');
  assert.equal(R.computeAdaptiveOutlineColor('#fffcf6', 'none'), null);
});
