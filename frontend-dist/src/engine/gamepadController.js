// Gamepad button vocabulary: each button's side, its part of the desk gamepad and its labels.

const labels = (xbox, playstation, nintendo) => Object.freeze({ xbox, playstation, switch: nintendo });
const button = (side, target, lbl, isTrigger = false) => Object.freeze({ side, target, isTrigger, labels: lbl });

const GAMEPAD_BUTTON_META = Object.freeze({
  South: button('R', 'btn_south', labels('A', '✕', 'B')),
  East: button('R', 'btn_east', labels('B', '○', 'A')),
  West: button('R', 'btn_west', labels('X', '□', 'Y')),
  North: button('R', 'btn_north', labels('Y', '△', 'X')),
  DPadUp: button('L', 'dpad_up', labels('↑', '↑', '↑')),
  DPadDown: button('L', 'dpad_down', labels('↓', '↓', '↓')),
  DPadLeft: button('L', 'dpad_left', labels('←', '←', '←')),
  DPadRight: button('L', 'dpad_right', labels('→', '→', '→')),
  LB: button('L', 'lb', labels('LB', 'L1', 'L')),
  RB: button('R', 'rb', labels('RB', 'R1', 'R')),
  LT: button('L', 'lt', labels('LT', 'L2', 'ZL'), true),
  RT: button('R', 'rt', labels('RT', 'R2', 'ZR'), true),
  L3: button('L', 'lstick', labels('LS', 'L3', 'LS')),
  R3: button('R', 'rstick', labels('RS', 'R3', 'RS')),
  Start: button('R', 'start', labels('Menu', 'Options', '+')),
  Select: button('L', 'select', labels('View', 'Share', '−')),
});

// The record of a button id, or null for an unknown one.
function getGamepadButtonMeta(id) {
  return typeof id === 'string' && Object.hasOwn(GAMEPAD_BUTTON_META, id) ? GAMEPAD_BUTTON_META[id] : null;
}

export { getGamepadButtonMeta };

// The settings' gamepad mode and button glyph style.
const normalizeGamepadMode = (v) => (['auto', 'force', 'off'].includes(v) ? v : 'auto');
const normalizeGamepadGlyphStyle = (v) => (['auto', 'xbox', 'playstation', 'switch'].includes(v) ? v : 'auto');

export { normalizeGamepadMode, normalizeGamepadGlyphStyle };
