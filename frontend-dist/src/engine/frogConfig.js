// The frog's configuration: its skin, timing table, the keys it types with its tongue, its idle act pools and
// act lengths, and how a skin record becomes the frog's palette.
import { HEX6_STRICT_RE } from './colorUtils.js?v=5';

const deskTheme = (base, keyPlain, keyMod, keyAccent, mouseBody, mouseRim, mouseLine, mouseWheel) => Object.freeze({
  base, keyPlain, keyMod, keyAccent, mouseBody, mouseRim, mouseLine, mouseWheel,
});

const FROG_SKINS = Object.freeze([Object.freeze({
  id: 'moss_mochi', species: 'frog', name: '嫩绿圆蛙', swatch: '#a3d66d', swatchRing: '#def0be', body: '#a3d66d', bodyShade: '#90c75a',
  belly: '#dff1c2', vocalSac: '#e8f7cf', blush: '#f6a9bf', blushPet: '#f27f9f', line: '#6f9e49', halo: '#d5decd', eye: '#1d211b',
  eyeSpark: '#ffffff', lid: '#a3d66d', mouthLine: '#262b23', mouthRim: '#a8445c', mouthBean: '#d8627d', mouthGloss: '#f59eb3',
  tongue: '#ff8fab', tongueTip: '#ffa8bf', tongueSpark: '#ffffff', tongueRim: '#d96886', sleepBubble: '#e8f6ff', sleepBubbleRim: '#8cb6cc',
  fireflyBody: '#4b5744', fireflyGlow: '#ffe37a', fireflyAura: '#ffec99', fireflyWing: '#ffffff', headphones: '#66a979',
  headphonePad: '#dff0c8', hitColor: '#d5f268',
  deskTheme: deskTheme('#384535', '#fffdf8', '#e8efe0', '#7bc950', '#fffdf8', '#384535', '#384535', '#7bc950'),
})]);

const FROG_TIMING = Object.freeze({
  TONGUE_SHOOT_MS: 64, TONGUE_DWELL_MS: 92, TONGUE_RETRACT_MS: 105, CROAK_MS: 1850, PET_REBOUND_MS: 360, FIREFLY_ORBIT_MS: 2500,
  FIREFLY_SHOOT_MS: 95, FIREFLY_REEL_MS: 135, FIREFLY_CHEW_MS: 1150, FIREFLY_RESPAWN_MS: 450, IDLE_ACT_INITIAL_DELAY_MS: 9000,
  IDLE_ACT_MIN_GAP_MS: 11000, IDLE_ACT_MAX_GAP_MS: 22000,
});

const digits = ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9', 'Digit0'];
const fkeys = Array.from({ length: 12 }, (_, i) => `F${i + 1}`);
const FROG_FAR_ROW_KEYS = Object.freeze(new Set([
  'Escape', 'Backquote', 'IntlBackslash', ...digits, 'Minus', 'Equal', 'Backspace', 'Delete', 'Insert', 'NumLock', 'NumpadDivide',
  'NumpadMultiply', 'NumpadSubtract', ...fkeys,
]));
const FROG_SIGNATURE_TONGUE_KEYS = Object.freeze(new Set(['Enter', 'NumpadEnter']));
const FROG_MODIFIER_KEYS = Object.freeze(new Set([
  'ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight',
]));

const FROG_IDLE_ACT_POOL = Object.freeze([
  'croak', 'croak', 'blow_bubble', 'blow_bubble', 'tongue_nose', 'frog_stretch', 'frog_cheek_alt', 'frog_nod_doze',
  'frog_tiny_hop', 'lookL', 'lookR', 'tilt',
]);
const FROG_DEEP_IDLE_ACT_POOL = Object.freeze([...FROG_IDLE_ACT_POOL, 'frog_happy_chorus', 'frog_happy_chorus']);

const FROG_IDLE_ACT_DURATION = Object.freeze({
  lookL: 1700, lookR: 1700, tilt: 1700, croak: 1850, belly_puff: 2100, belly_drum: 1900, blow_bubble: 2400, tongue_nose: 1650,
  frog_stretch: 2800, frog_cheek_alt: 2200, frog_nod_doze: 2500, frog_tiny_hop: 1950, frog_eye_squint: 1550, frog_tiny_blep: 1750,
  frog_happy_chorus: 2900, yawn: 2600,
});

// The frog's palette for a skin record: a record of the frog with a belly colour, its colours laid over the
// built-in entry of the same id (else the first) where they are six-digit hex; anything else is the first
// built-in skin. `textures` is kept only as an object.
function resolveFrogSkin(record) {
  const own = record && typeof record === 'object' && record.species === 'frog' && typeof record.belly === 'string'
    && HEX6_STRICT_RE.test(record.belly);
  if (!own) {
    const id = record && typeof record === 'object' ? record.id : record;
    return FROG_SKINS.find((s) => s.id === id) || FROG_SKINS[0];
  }
  const base = FROG_SKINS.find((s) => s.id === record.id) || FROG_SKINS[0];
  const out = { ...base, id: typeof record.id === 'string' ? record.id : base.id, name: typeof record.name === 'string' ? record.name : base.name };
  for (const [k, v] of Object.entries(base)) {
    if (typeof v === 'string' && v.startsWith('#') && typeof record[k] === 'string' && HEX6_STRICT_RE.test(record[k])) out[k] = record[k];
  }
  const desk = record.deskTheme && typeof record.deskTheme === 'object' ? record.deskTheme : {};
  out.deskTheme = Object.freeze(Object.fromEntries(Object.entries(base.deskTheme).map(([k, v]) => [k, typeof desk[k] === 'string' && HEX6_STRICT_RE.test(desk[k]) ? desk[k] : v])));
  out.textures = record.textures && typeof record.textures === 'object' ? record.textures : null;
  out.isCustom = !!record.isCustom;
  return Object.freeze(out);
}

export {
  FROG_SKINS, FROG_TIMING, FROG_FAR_ROW_KEYS, FROG_SIGNATURE_TONGUE_KEYS, FROG_MODIFIER_KEYS, FROG_IDLE_ACT_POOL,
  FROG_DEEP_IDLE_ACT_POOL, FROG_IDLE_ACT_DURATION, resolveFrogSkin,
};
