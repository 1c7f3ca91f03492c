// Timing and tuning tables of the pet's behaviour, and the desk keyboard's layout tables.

const QUILO_TIMING = Object.freeze({
  RISE_MS: 30,
  FALL_MS: 46,
  STRIKE_MS: 76,
  DWELL_MS: 110,
  HOVER_MS: 900,
  LOOKING_MS: 1000,
  TYPING_MS: 3000,
  MOUSE_ON_MS: 1600,
  MOUSING_MS: 2200,
  GAZE_IDLE_RESET_MS: 5000,
  HOLD_MAX_MS: 1400,
  HAPPY_AFTERGLOW_MS: 900,
  BLINK_DURATION_MS: 130,
  BLINK_MIN_GAP_MS: 2600,
  BLINK_MAX_GAP_MS: 5600,
  WAKE_BLINK_MS: 320,
  WAKE_SHAKE_MS: 750,
  WAKE_BOUNCE_DELAY_MS: 150,
  WAKE_BOUNCE_MS: 420,
  IDLE_ACT_INITIAL_DELAY_MS: 12000,
  IDLE_ACT_MIN_GAP_MS: 14000,
  IDLE_ACT_MAX_GAP_MS: 28000,
  TAIL_IDLE_INITIAL_DELAY_MS: 10000,
  TAIL_IDLE_MIN_GAP_MS: 12000,
  TAIL_IDLE_MAX_GAP_MS: 24000,
  TAIL_POKE_RESUME_MIN_GAP_MS: 10000,
  TAIL_POKE_RESUME_MAX_GAP_MS: 20000,
  WAKE_STRETCH_NEXT_MIN_GAP_MS: 10000,
  WAKE_STRETCH_NEXT_MAX_GAP_MS: 20000,
  HALF_RATE_IDLE_MS: 2500,
  MOUSE_DEADZONE_PX: 2,
  CHIP_FADE_IN_MS: 80,
  CHIP_MIN_TAP_MS: 160,
  CHIP_FADE_OUT_MS: 240,
});
// One frozen object under both names.
const PET_TIMING = QUILO_TIMING;

const DAYDREAM_TIMING = Object.freeze({
  CALM_TRIGGER_MIN_MS: 15000,
  CALM_TRIGGER_MAX_MS: 20000,
  DURATION_MIN_MS: 10000,
  DURATION_MAX_MS: 14000,
  COOLDOWN_MIN_MS: 25000,
  COOLDOWN_MAX_MS: 45000,
  POP_REACTION_MS: 1500,
  DISSIPATE_MS: 320,
});

const DIZZY_TIMING = Object.freeze({ DURATION_MS: 2600, COOLDOWN_MS: 1400, SHAKE_OFF_MS: 420 });

const OFF_WORK_TIMING = Object.freeze({
  REMIND_MS: 2500, CELEBRATE_MS: 12500, TOTAL_MS: 15000, WAVE_OUT_MS: 800, KEY_DISMISS_GRACE_MS: 4000,
});

const CAT_INTERACTION_TUNING = Object.freeze({
  SPACE_WINDOW_MS: 1400,
  SPACE_TAIL_RATE: 3.6,
  SPACE_TAIL_COUNT: 2,
  SPACE_GAMING_KEY_WINDOW_MS: 340,
  SPACE_TAIL_COOLDOWN_MS: 190,
  ANGRY_SPACE_COOLDOWN_MS: 150,
  GENERAL_TAIL_RATE: 4.8,
  GENERAL_TAIL_COOLDOWN_MS: 240,
  ANGRY_GENERAL_COOLDOWN_MS: 190,
  ANGER_RATE_THRESHOLD: 6.8,
  ANGER_SPACE_BURST_COUNT: 3,
  ANGER_ENTER_LEVEL: 0.7,
  ANGER_EXIT_LEVEL: 0.3,
  ANGER_HOLD_MS: 2600,
  ANGER_WAKE_LEVEL: 0.75,
  SLEEP_GRUMP_MIN_MS: 5000,
  KPS_WINDOW_MS: 1000,
  FAST_TYPING_GAP_RESET_MS: 1200,
  MASH_WINDOW_MS: 120,
  MASH_COOLDOWN_MS: 450,
  MASH_ANGER_DELTA: 0.2,
  PET_ANNOY_WINDOW_MS: 15000,
  PET_ANNOY_DELTA: 0.22,
  TAIL_ANNOY_WINDOW_MS: 15000,
  TAIL_ANNOY_DELTA: 0.22,
  PET_SOOTHE_DELTA: 0.25,
  PET_SOOTHE_TAP_DELTA: 0.32,
  PET_SOOTHE_GLOW_MS: 750,
  PET_SOOTHE_HOLD_PER_SEC: 0.35,
  PET_SOOTHE_STROKE_BONUS: 0.2,
  POKE_WARN_REMAINING: 2,
  DRAG_SHAKE_ANGER_THRESHOLD: 0.45,
  DRAG_ANGER_BASE_PER_SEC: 0,
  DRAG_ANGER_SHAKE_PER_SEC: 0.42,
  ANGRY_SUSTAIN_FLIP_MS: 10000,
  KEYBOARD_FLIP_DURATION_MS: 2450,
  KEYBOARD_SHATTER_IMPACT_MS: 560,
  KEYBOARD_SHATTER_REASSEMBLE_MS: 1850,
  KEYBOARD_SHATTER_EARLY_KEY_MS: 1050,
  KEYBOARD_REASSEMBLE_FAST_MS: 420,
  KEYBOARD_FLIP_COOLDOWN_MS: 45000,
  KEYBOARD_FLIP_POST_ANGER: 0.78,
  DROP_FLIP_DELAY_MS: 280,
  TAIL_THUMP_DURATION_MS: 680,
  TAIL_THUMP_MIN_GAP_MS: 120,
  TAIL_THUMP_MAX_GAP_MS: 260,
  POST_FLIP_TAIL_COOLDOWN_MS: 280,
  POST_FLIP_TAIL_KEY_INTERVAL: 3,
  POST_FLIP_TAIL_SLAM_MS: 360,
  ANGER_PARTICLE_COOLDOWN_MS: 900,
  TYPING_HAPPY_DURATION_MS: 950,
  TYPING_HAPPY_HEART_COOLDOWN_MS: 880,
  STANDARD_MAX_ANGER: 0.95,
  MOUSE_FOCUS_CLICK_RATE: 3.2,
  ENTER_NOD_MS: 260,
  TAIL_POKE_LOOK_MS: 950,
  POST_BURST_PEAK_RATE: 5.5,
  POST_BURST_IDLE_MS: 480,
  POST_BURST_SIGH_MS: 1050,
});

// Struck by the pet's right paw ("R"): the pet faces the user.
const LEFT_HAND_KEYS = Object.freeze(new Set([
  'Escape', 'F1', 'F2', 'F3', 'F4', 'F5', 'Backquote', 'IntlBackslash', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5',
  'Tab', 'KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'CapsLock', 'KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'ShiftLeft',
  'KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'ControlLeft', 'AltLeft', 'MetaLeft',
]));

const NUMPAD_GAP_U = 0.3;
const NUMPAD_WIDTH_U = 4;
const NUMPAD_TOTAL_U = 19.3;

const NUMPAD_KEYS_3D = Object.freeze([
  ['NumLock', 'Num', 0, 0, 1, 1, 'mod'],
  ['NumpadDivide', '/', 1, 0, 1, 1, 'mod'],
  ['NumpadMultiply', '*', 2, 0, 1, 1, 'mod'],
  ['NumpadSubtract', '-', 3, 0, 1, 1, 'mod'],
  ['Numpad7', '7', 0, 1, 1, 1, 'plain'],
  ['Numpad8', '8', 1, 1, 1, 1, 'plain'],
  ['Numpad9', '9', 2, 1, 1, 1, 'plain'],
  ['NumpadAdd', '+', 3, 1, 1, 2, 'mod'],
  ['Numpad4', '4', 0, 2, 1, 1, 'plain'],
  ['Numpad5', '5', 1, 2, 1, 1, 'plain'],
  ['Numpad6', '6', 2, 2, 1, 1, 'plain'],
  ['Numpad1', '1', 0, 3, 1, 1, 'plain'],
  ['Numpad2', '2', 1, 3, 1, 1, 'plain'],
  ['Numpad3', '3', 2, 3, 1, 1, 'plain'],
  ['NumpadEnter', '⏎', 3, 3, 1, 2, 'accent'],
  ['Numpad0', '0', 0, 4, 2, 1, 'plain'],
  ['NumpadDecimal', '.', 2, 4, 1, 1, 'plain'],
].map(([code, label, col, row, w, h, role]) => Object.freeze({ code, label, col, row, w, h, role })));

const digitsMap = (prefix, target, from, to) => {
  const out = {};
  for (let i = from; i <= to; i += 1) out[`${prefix}${i}`] = `${target}${i}`;
  return out;
};

const NUMPAD_FALLBACK_MAP = Object.freeze({
  NumLock: 'Backspace', NumpadDivide: 'Slash', NumpadMultiply: 'Digit8', NumpadSubtract: 'Minus', NumpadAdd: 'Equal',
  NumpadEnter: 'Enter', NumpadDecimal: 'Period', Numpad0: 'Digit0', ...digitsMap('Numpad', 'Digit', 1, 9),
});

const SPECIAL_KEY_FALLBACK_MAP = Object.freeze({
  Backquote: 'Escape', IntlBackslash: 'Escape', ...digitsMap('F', 'Digit', 1, 9), F10: 'Digit0', F11: 'Minus', F12: 'Equal',
  Delete: 'Backspace', Insert: 'Backspace', Home: 'Backslash', End: 'Enter', PageUp: 'BracketRight', PageDown: 'Quote',
  ArrowUp: 'Slash', ArrowLeft: 'MetaRight', ArrowDown: 'AltRight', ArrowRight: 'ControlRight',
});

export {
  QUILO_TIMING, PET_TIMING, DAYDREAM_TIMING, DIZZY_TIMING, OFF_WORK_TIMING, CAT_INTERACTION_TUNING, LEFT_HAND_KEYS,
  NUMPAD_GAP_U, NUMPAD_WIDTH_U, NUMPAD_TOTAL_U, NUMPAD_KEYS_3D, NUMPAD_FALLBACK_MAP, SPECIAL_KEY_FALLBACK_MAP,
};
