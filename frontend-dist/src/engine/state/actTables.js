// The pet's body acts, idle pools, tail acts and the act particle tables.
import { CAT_INTERACTION_TUNING } from '../petTimingTables.js?v=1';

const T = CAT_INTERACTION_TUNING;

// Act lengths in ms; an act missing here cannot be started.
const IDLE_ACT_DURATION = Object.freeze({
  ear: 420, lick: 2800, pant: 2600, lookL: 1700, lookR: 1700, tilt: 1700, belly_up: 7200, stretch: 4000,
  tail_pounce: 4800, tail_wrap: 7000, wash_face: 2600, nibble_seed: 3000, stuff_cheeks: 2100, sniff_look: 1900,
  hamster_tiny_yawn: 2400, hamster_cheek_wiggle: 2100, hamster_paw_rub: 2200, hamster_ear_twitch: 1450,
  hamster_offer_seed: 2350, hamster_tummy_boing: 1650, hamster_happy_munch: 2950, big_yawn: 2900, hold_acorn: 3100,
  ear_listen: 2200, chinchilla_tail_sway: 2450, chinchilla_paw_chin: 2350, chinchilla_nose_sniff: 1900,
  chinchilla_ear_radar: 1950, chinchilla_tail_flick: 1750, chinchilla_offer_acorn: 2450, chinchilla_cozy_purr: 3100,
  yawn: 3000, hug_star: 2800, sip_milk: 3000, puff_fluff: 2100, ear_flap: 2200, count_cloud: 2800,
  sheep_hoof_tippy: 2150, sheep_cozy_nod: 2500, sheep_tail_flutter: 2100, sheep_ear_flutter: 1800, sheep_hoof_hi: 1950,
  sheep_fluff_bounce: 1650, sheep_star_cuddle: 3100, spider_tickle: 1550, silk_dangle: 3100, spider_spin: 1450,
  mini_spider_hop: 1150, leg_tap_dance: 2400, groom_legs: 2300, spider_eye_blink: 1750, spider_front_wave: 2150,
  spider_tiptoe_bob: 2200, spider_shy_peek: 2050, spider_high_five: 1650, croak: 2000, belly_puff: 2100,
  belly_drum: 1900, blow_bubble: 2400, tongue_nose: 1650, frog_stretch: 2800, frog_cheek_alt: 2200,
  frog_nod_doze: 2500, frog_tiny_hop: 1950, frog_eye_squint: 1550, frog_tiny_blep: 1750, frog_happy_chorus: 2900,
  snout_munch: 2400, zen_meditate: 3600, zen_steady: 1650, capy_stretch: 3000, capy_doze_nod: 2600,
  capy_slow_yawn: 2750, capy_ear_wiggle: 1600, capy_paw_wave: 2200, capy_zen_bliss: 3400, ear_flop: 1450,
  paw_shake: 2100, happy_wiggle: 2000, dog_stretch: 3400, curious_tilt: 2000, corgi_paw_pat: 2200,
  corgi_tiny_sneeze: 1850, corgi_ear_perk_scan: 2150, corgi_nose_boop: 1750, corgi_joy_bounce: 2800,
});

const pool = (...acts) => Object.freeze(acts);

const IDLE_ACT_POOL = pool('lookL', 'lookR', 'tilt', 'ear', 'ear', 'lick', 'lick');
const CAT_IDLE_ACT_POOL = pool('lookL', 'lookR', 'tilt', 'ear', 'lick', 'yawn', 'stretch', 'stretch', 'tail_pounce', 'tail_wrap');
const CAT_DEEP_IDLE_ACT_POOL = pool('lookL', 'lookR', 'tilt', 'ear', 'lick', 'yawn', 'belly_up', 'belly_up', 'stretch', 'stretch',
  'tail_pounce', 'tail_wrap', 'tail_wrap');
const CAT_DEEP_IDLE_NO_BELLY_POOL = pool('lookL', 'lookR', 'tilt', 'ear', 'lick', 'yawn', 'stretch', 'stretch', 'tail_pounce',
  'tail_wrap', 'tail_wrap');
const SPIDER_IDLE_ACT_POOL = pool('lookL', 'lookR', 'tilt', 'leg_tap_dance', 'leg_tap_dance', 'groom_legs', 'groom_legs',
  'silk_dangle', 'spider_spin', 'spider_eye_blink', 'spider_front_wave', 'spider_tiptoe_bob');
const SPIDER_DEEP_IDLE_ACT_POOL = pool(...SPIDER_IDLE_ACT_POOL, 'silk_dangle', 'silk_dangle', 'spider_front_wave');
const CAPYBARA_IDLE_ACT_POOL = pool('lookL', 'lookR', 'tilt', 'ear', 'snout_munch', 'snout_munch', 'zen_meditate', 'zen_meditate',
  'zen_steady', 'capy_stretch', 'capy_doze_nod', 'capy_slow_yawn');
const CAPYBARA_DEEP_IDLE_ACT_POOL = pool(...CAPYBARA_IDLE_ACT_POOL, 'capy_zen_bliss', 'capy_zen_bliss');
const CORGI_IDLE_ACT_POOL = pool('lookL', 'lookR', 'curious_tilt', 'curious_tilt', 'ear', 'ear', 'pant', 'pant', 'dog_stretch',
  'dog_stretch', 'corgi_paw_pat', 'corgi_tiny_sneeze', 'corgi_ear_perk_scan');
const CORGI_DEEP_IDLE_ACT_POOL = pool(...CORGI_IDLE_ACT_POOL, 'corgi_joy_bounce', 'corgi_joy_bounce');
const HAMSTER_IDLE_ACT_POOL = pool('wash_face', 'wash_face', 'nibble_seed', 'nibble_seed', 'stuff_cheeks', 'sniff_look', 'ear',
  'stretch', 'hamster_tiny_yawn', 'hamster_cheek_wiggle', 'hamster_paw_rub');
const HAMSTER_DEEP_IDLE_ACT_POOL = pool(...HAMSTER_IDLE_ACT_POOL, 'hamster_happy_munch', 'hamster_happy_munch');
const CHINCHILLA_IDLE_ACT_POOL = pool('big_yawn', 'big_yawn', 'hold_acorn', 'hold_acorn', 'ear_listen', 'ear_listen', 'belly_drum',
  'belly_drum', 'ear', 'stretch', 'chinchilla_tail_sway', 'chinchilla_paw_chin', 'chinchilla_nose_sniff');
const CHINCHILLA_DEEP_IDLE_ACT_POOL = pool(...CHINCHILLA_IDLE_ACT_POOL, 'chinchilla_cozy_purr', 'chinchilla_cozy_purr');
const SHEEP_IDLE_ACT_POOL = pool('hug_star', 'hug_star', 'sip_milk', 'sip_milk', 'puff_fluff', 'puff_fluff', 'ear_flap', 'ear_flap',
  'count_cloud', 'stretch', 'sheep_hoof_tippy', 'sheep_cozy_nod', 'sheep_tail_flutter');
const SHEEP_DEEP_IDLE_ACT_POOL = pool(...SHEEP_IDLE_ACT_POOL, 'sheep_star_cuddle', 'sheep_star_cuddle');

const CAT_DEEP_IDLE_THRESHOLD_MS = 45000;
const SPECIES_DEEP_ACT_COOLDOWN_MS = 75000;
const CAT_BELLY_IDLE_COOLDOWN_MS = 90000;
const LATE_NIGHT_YAWN_COOLDOWN_MS = 90000;

// The acts of the species head combos.
const SPECIES_DEEP_SPECIAL_ACTS = Object.freeze(new Set([
  'silk_dangle', 'frog_happy_chorus', 'capy_zen_bliss', 'corgi_joy_bounce', 'hamster_happy_munch',
  'chinchilla_cozy_purr', 'sheep_star_cuddle',
]));

// The act a pat combo of each species starts, and the pats it takes.
const SPECIES_HEAD_COMBO_ACT = Object.freeze({
  spider: Object.freeze({ act: 'silk_dangle', pats: 3 }),
  frog: Object.freeze({ act: 'frog_happy_chorus', pats: 4 }),
  capybara: Object.freeze({ act: 'capy_zen_bliss', pats: 4 }),
  corgi: Object.freeze({ act: 'corgi_joy_bounce', pats: 4 }),
  hamster: Object.freeze({ act: 'hamster_happy_munch', pats: 4 }),
  chinchilla: Object.freeze({ act: 'chinchilla_cozy_purr', pats: 4 }),
  sheep: Object.freeze({ act: 'sheep_star_cuddle', pats: 4 }),
});

// The stretch each species does when it wakes gently.
const SPECIES_WAKE_STRETCH_ACT = Object.freeze({
  cat: 'stretch',
  spider: 'spider_tiptoe_bob',
  frog: 'frog_stretch',
  capybara: 'capy_stretch',
  corgi: 'dog_stretch',
  hamster: 'stretch',
  chinchilla: 'stretch',
  sheep: 'stretch',
});

const PROTECTED_LISTED = new Set([
  'stretch', 'dog_stretch', 'capy_stretch', 'belly_up', 'lick', 'pant', 'paw_shake', 'happy_wiggle', 'ear_flop',
  'tail_pounce', 'tail_wrap', 'wash_face', 'nibble_seed', 'stuff_cheeks', 'big_yawn', 'hold_acorn', 'belly_drum',
  'hug_star', 'sip_milk', 'puff_fluff', 'ear_flap', 'count_cloud', 'leg_tap_dance', 'groom_legs', 'silk_dangle',
  'spider_spin', 'spider_tickle', 'mini_spider_hop', 'spider_front_wave', 'spider_tiptoe_bob', 'spider_shy_peek',
  'spider_high_five', 'snout_munch', 'zen_meditate', 'zen_steady', 'capy_doze_nod', 'capy_slow_yawn',
  'capy_ear_wiggle', 'capy_paw_wave', 'capy_zen_bliss', 'corgi_paw_pat', 'corgi_tiny_sneeze', 'corgi_ear_perk_scan',
  'corgi_nose_boop', 'corgi_joy_bounce', 'yawn', 'croak', 'frog_stretch', 'blow_bubble', 'belly_puff', 'tongue_nose',
]);
const PROTECTED_PREFIXES = ['hamster_', 'chinchilla_', 'sheep_', 'frog_'];

// Keys pressed while one of these runs do not interrupt it.
function isProtectedExpressiveAct(act) {
  if (typeof act !== 'string' || !act) return false;
  if (PROTECTED_LISTED.has(act)) return true;
  if (act === 'chinchilla_nose_sniff') return false;
  return PROTECTED_PREFIXES.some((p) => act.startsWith(p));
}

const PROTECTED_EXPRESSIVE_ACTS = Object.freeze(new Set(
  [...PROTECTED_LISTED, ...Object.keys(IDLE_ACT_DURATION).filter(isProtectedExpressiveAct)],
));

const TAIL_ACT_DURATION = Object.freeze({
  sweep: 2400, flick: 1100, tap_key: 280, slam_key: T.POST_FLIP_TAIL_SLAM_MS,
  angry_thump: T.TAIL_THUMP_DURATION_MS, poke_fluff: 780,
});

const TAIL_TAP_KEYS = Object.freeze([
  ['Space', 'space'], ['Enter', '⏎'], ['ShiftRight', '⇧'], ['Period', '.'], ['Comma', ','], ['Slash', '/'], ['KeyM', 'M'],
].map(([code, label]) => Object.freeze({ code, label })));

// Builds act id -> frozen list of particle records from rows of (kinds, act ids).
const particleTable = (spec, extra = {}) => {
  const out = { ...extra };
  for (const [list, acts] of spec) {
    const particles = Object.freeze(list.split(' ').map((kind) => Object.freeze({ kind })));
    for (const act of acts.split(' ')) out[act] = particles;
  }
  return Object.freeze(out);
};

// Particles queued when the user or a combo starts an act.
const USER_ACT_PARTICLES = particleTable([
  ['bubble croak_note', 'belly_puff'],
  ['bubble', 'blow_bubble frog_cheek_alt'],
  ['croak_note bubble', 'frog_happy_chorus'],
  ['zen heart', 'capy_zen_bliss'],
  ['heart sparkle', 'corgi_joy_bounce hamster_happy_munch'],
  ['star heart', 'chinchilla_cozy_purr sheep_star_cuddle'],
  ['heart', 'belly_drum paw_shake happy_wiggle frog_eye_squint frog_tiny_blep capy_paw_wave corgi_nose_boop corgi_paw_pat '
    + 'hamster_offer_seed hamster_tummy_boing chinchilla_offer_acorn sheep_hoof_hi'],
  ['zen', 'zen_meditate zen_steady capy_doze_nod capy_slow_yawn'],
  ['star', 'sheep_hoof_tippy hug_star'],
  ['sparkle', 'spider_spin spider_tickle silk_dangle spider_shy_peek spider_high_five spider_front_wave spider_tiptoe_bob '
    + 'ear_flop frog_tiny_hop capy_ear_wiggle corgi_tiny_sneeze corgi_ear_perk_scan hamster_ear_twitch hamster_cheek_wiggle '
    + 'hamster_paw_rub chinchilla_ear_radar chinchilla_tail_flick chinchilla_tail_sway chinchilla_paw_chin sheep_ear_flutter '
    + 'sheep_fluff_bounce'],
], { mini_spider_hop: Object.freeze([Object.freeze({ kind: 'sparkle', anchor: 'mini' })]) });

// Particles queued when the pet picks an idle act itself.
const IDLE_ACT_PARTICLES = particleTable([
  ['bubble', 'blow_bubble frog_cheek_alt'],
  ['croak_note bubble', 'frog_happy_chorus'],
  ['zen heart', 'capy_zen_bliss'],
  ['zen', 'zen_meditate zen_steady'],
  ['heart sparkle', 'corgi_joy_bounce hamster_happy_munch'],
  ['star heart', 'chinchilla_cozy_purr sheep_star_cuddle'],
  ['star', 'sheep_hoof_tippy'],
  ['sparkle', 'silk_dangle spider_front_wave frog_tiny_hop corgi_tiny_sneeze'],
]);

// Acts that keep a daydream away.
const DAYDREAM_BLOCKING_BODY_ACTS = Object.freeze(new Set([
  'belly_up', 'stretch', 'dog_stretch', 'capy_stretch', 'frog_stretch', 'tail_pounce', 'tail_wrap', 'yawn', 'silk_dangle',
  'zen_meditate', 'frog_happy_chorus', 'capy_zen_bliss', 'corgi_joy_bounce', 'hamster_happy_munch', 'chinchilla_cozy_purr',
  'sheep_star_cuddle',
]));

export {
  IDLE_ACT_DURATION, IDLE_ACT_POOL, CAT_IDLE_ACT_POOL, CAT_DEEP_IDLE_ACT_POOL, CAT_DEEP_IDLE_NO_BELLY_POOL,
  SPIDER_IDLE_ACT_POOL, SPIDER_DEEP_IDLE_ACT_POOL, CAPYBARA_IDLE_ACT_POOL, CAPYBARA_DEEP_IDLE_ACT_POOL,
  CORGI_IDLE_ACT_POOL, CORGI_DEEP_IDLE_ACT_POOL, HAMSTER_IDLE_ACT_POOL, HAMSTER_DEEP_IDLE_ACT_POOL,
  CHINCHILLA_IDLE_ACT_POOL, CHINCHILLA_DEEP_IDLE_ACT_POOL, SHEEP_IDLE_ACT_POOL, SHEEP_DEEP_IDLE_ACT_POOL,
  CAT_DEEP_IDLE_THRESHOLD_MS, SPECIES_DEEP_ACT_COOLDOWN_MS, CAT_BELLY_IDLE_COOLDOWN_MS, LATE_NIGHT_YAWN_COOLDOWN_MS,
  SPECIES_DEEP_SPECIAL_ACTS, SPECIES_HEAD_COMBO_ACT, SPECIES_WAKE_STRETCH_ACT, PROTECTED_EXPRESSIVE_ACTS,
  isProtectedExpressiveAct,
  TAIL_ACT_DURATION, TAIL_TAP_KEYS, USER_ACT_PARTICLES, IDLE_ACT_PARTICLES, DAYDREAM_BLOCKING_BODY_ACTS,
};
