// A chosen theme preset in a settings patch also sets the colours it stands for, so that the stored colours
// are the preset's and a later switch to "custom" starts from them.
import { DESK_THEME_PRESETS, GAMEPAD_THEME_PRESETS, TABLET_THEME_PRESETS, CAT_EYE_PRESETS } from '../engine/liquidCatConfig.js?v=1';

// Preset key, its table, and the colour keys each preset column sets.
const PRESET_COLOURS = Object.freeze([
  ['deskThemePreset', DESK_THEME_PRESETS, { deskBaseColor: 'base', deskKeyColor: 'keyPlain', deskAccentColor: 'keyAccent', deskMouseColor: 'mouseBody' }],
  ['gamepadThemePreset', GAMEPAD_THEME_PRESETS, { gamepadShellColor: 'shell', gamepadGripColor: 'grip', gamepadStickColor: 'stick', gamepadAccentColor: 'accent' }],
  ['tabletThemePreset', TABLET_THEME_PRESETS, { tabletBodyColor: 'body', tabletCanvasColor: 'canvas', tabletPenColor: 'pen', tabletAccentColor: 'accent' }],
  ['catEyePreset', CAT_EYE_PRESETS, { catEyeColorLeft: 'left', catEyeColorRight: 'right', catHeterochromia: 'hetero' }],
]);

// The colour keys the presets of `patch` set; presets "auto", "custom" and unknown ids set none.
function expandThemePresets(patch) {
  const out = {};
  if (!patch || typeof patch !== 'object') return out;
  for (const [key, table, columns] of PRESET_COLOURS) {
    const id = patch[key];
    if (typeof id !== 'string' || id === 'auto') continue;
    const row = table.find((r) => r.id === id);
    const first = row && row[Object.values(columns)[0]];
    if (!first) continue;
    for (const [target, column] of Object.entries(columns)) out[target] = row[column];
  }
  return out;
}

export { expandThemePresets, PRESET_COLOURS };
