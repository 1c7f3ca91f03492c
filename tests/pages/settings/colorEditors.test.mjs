import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eyePresetPatch, gearFieldPatch, gearPresetPatch, heteroPatch } from '../../../frontend-dist/src/settings/colorEditors.js';
import { DESK_THEME_PRESETS } from '../../../frontend-dist/src/engine/petPresets.js';

const matcha = DESK_THEME_PRESETS.find((p) => p.id === 'matcha_latte');

test('a gear colour card leaving a preset keeps the three colours the pet showed', () => {
  const cases = [
    { name: 'from matcha', args: ['kbm', { skin: 'liquid_black', deskThemePreset: 'matcha_latte' }, 'deskKeyColor', '#123456'],
      want: { deskThemePreset: 'custom', deskBaseColor: matcha.base, deskKeyColor: '#123456', deskAccentColor: matcha.keyAccent, deskMouseColor: matcha.mouseBody } },
    { name: 'already custom: only the field', args: ['gamepad', { skin: 'liquid_black', gamepadThemePreset: 'custom' }, 'gamepadGripColor', '#abcdef'],
      want: { gamepadThemePreset: 'custom', gamepadGripColor: '#abcdef' } },
  ];
  for (const c of cases) assert.deepEqual(gearFieldPatch(...c.args), c.want, c.name);
  assert.deepEqual(gearPresetPatch('kbm', { skin: 'liquid_black' }, 'auto'), { deskThemePreset: 'auto' });
  assert.deepEqual(Object.keys(gearPresetPatch('tablet', { skin: 'liquid_black' }, 'custom')),
    ['tabletThemePreset', 'tabletBodyColor', 'tabletCanvasColor', 'tabletPenColor', 'tabletAccentColor']);
});

test('eye colour choices: white eyes start custom at #dfbe55, presets bring their colours, the hetero box keeps a distinct right eye', () => {
  const cases = [
    { name: 'custom from white eyes', got: eyePresetPatch({ skin: 'liquid_black', catEyePreset: 'auto' }, 'custom'),
      want: { catEyePreset: 'custom', catEyeColorLeft: '#dfbe55', catEyeColorRight: '#6eb8e8', catHeterochromia: false } },
    { name: 'custom from a coloured skin', got: eyePresetPatch({ skin: 'silver_fold', catEyePreset: 'auto', catEyeColorRight: '#010203' }, 'custom'),
      want: { catEyePreset: 'custom', catEyeColorLeft: '#d7c36a', catEyeColorRight: '#010203', catHeterochromia: false } },
    { name: 'custom from a hetero preset', got: eyePresetPatch({ skin: 'liquid_black', catEyePreset: 'amber_blue' }, 'custom'),
      want: { catEyePreset: 'custom', catEyeColorLeft: '#dfbe55', catEyeColorRight: '#6eb8e8', catHeterochromia: true } },
    { name: 'auto', got: eyePresetPatch({}, 'auto'), want: { catEyePreset: 'auto', catHeterochromia: false } },
    { name: 'preset', got: eyePresetPatch({}, 'green_amber'), want: { catEyePreset: 'green_amber', catEyeColorLeft: '#63b87a', catEyeColorRight: '#dfbe55', catHeterochromia: true } },
    { name: 'unknown', got: eyePresetPatch({}, 'nope'), want: null },
    { name: 'hetero on, same right', got: heteroPatch({ catEyeColorLeft: '#AA0000', catEyeColorRight: '#aa0000' }, true),
      want: { catEyePreset: 'custom', catHeterochromia: true, catEyeColorLeft: '#AA0000', catEyeColorRight: '#6eb8e8' } },
    { name: 'hetero on, distinct right kept', got: heteroPatch({ catEyeColorLeft: '#aa0000', catEyeColorRight: '#00aa00' }, true),
      want: { catEyePreset: 'custom', catHeterochromia: true, catEyeColorLeft: '#aa0000', catEyeColorRight: '#00aa00' } },
    { name: 'hetero off, missing left', got: heteroPatch({ catEyeColorRight: '#00aa00' }, false),
      want: { catEyePreset: 'custom', catHeterochromia: false, catEyeColorLeft: '#dfbe55', catEyeColorRight: '#dfbe55' } },
  ];
  for (const c of cases) assert.deepEqual(c.got, c.want, c.name);
});
