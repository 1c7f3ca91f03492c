// The hamster's configuration: its three skins, the timing table, the body scale and the break scenes, and how
// a skin record becomes the hamster's palette (laid over the built-in entry of the same id).
import { HEX6_STRICT_RE } from './colorUtils.js?v=5';
import { random } from './random.js?v=1';

const desk = (base, keyPlain, keyMod, keyAccent) => Object.freeze({
  base, keyPlain, keyMod, keyAccent, mouseBody: keyPlain, mouseRim: base, mouseLine: base, mouseWheel: keyAccent,
});

// Columns: golden, pudding, silver.
const COLUMNS = Object.freeze({
  id: ['golden_hamster', 'pudding_hamster', 'silver_hamster'],
  name: ['黄金熊', '奶白布丁', '灰白银狐'],
  swatch: ['#f0ad63', '#f7d894', '#cfd3d9'], swatchRing: ['#3e271b', '#6c4b32', '#494e58'],
  fur: ['#f0ad63', '#f7d894', '#d4d8df'], furShade: ['#db9349', '#e5be72', '#b8bec8'], furLight: ['#f8c88a', '#fce8b6', '#eaedf2'],
  dorsalStripe: [null, '#cf9b54', '#8f96a3'],
  cream: ['#fffdf9', '#fffef9', '#ffffff'], creamShade: ['#efe5d6', '#f2e8d6', '#e6e9ef'],
  earOuter: ['#efa960', '#f2cf88', '#c9ced6'], earInner: ['#966b56', '#c49678', '#d8a6ae'], earRim: ['#241812', '#3a271b', '#2e323a'],
  nose: ['#f2929c', '#f59da6', '#f09aa6'], mouth: ['#221712', '#2c1e16', '#262930'], eye: ['#181210', '#1c1512', '#16181c'],
  blush: ['#f79ca4', '#f9adb6', '#f4a8b4'], blushPet: ['#f27888', '#f38492', '#eb8396'],
  paw: ['#946b56', '#be9170', '#9a969a'], pawPad: ['#e99ba3', '#f2a5ad', '#f2a3b0'],
  line: ['#241812', '#3a271b', '#2e323a'], halo: ['#f7efe3', '#f6efe2', '#edf0f5'],
  seedShell: ['#383432', '#3d3733', '#34363a'], seedStripe: ['#f2ece2', '#f5efe4', '#f2f4f7'],
  wheelWood: ['#dca86a', '#e3b87a', '#cbb79f'], wheelWoodShade: ['#b88248', '#be8e52', '#a6917a'], wheelTint: ['#fffaf0', '#fffdf6', '#f9fbff'],
  bowlCeramic: ['#fffdf8', '#fffef9', '#ffffff'], bowlRim: ['#e7a94e', '#eea048', '#e8899f'],
  hitColor: ['#ffc85c', '#ffd26a', '#f5a8ba'],
  deskTheme: [desk('#4a3225', '#fffdf8', '#f5eadb', '#f0a13a'), desk('#5b4636', '#fffef9', '#f6eee0', '#eea048'), desk('#3a3d45', '#f7f9fc', '#e1e5ed', '#e8899f')],
});

const HAMSTER_SKINS = Object.freeze([0, 1, 2].map((i) => {
  const skin = { species: 'hamster', eyeSpark: '#ffffff', headphones: '#6fa382' };
  for (const [k, col] of Object.entries(COLUMNS)) if (col[i] !== null) skin[k] = col[i];
  return Object.freeze(skin);
}));

const HAMSTER_BODY_SCALE = 0.77;

const HAMSTER_TIMING = Object.freeze({
  FAST_TYPING_RATE: 2.8, OVERDRIVE_RATE: 5.4, CHEEK_SPRING_K: 260, CHEEK_SPRING_C: 11.5, CHEEK_POKE_HAPPY_MS: 880, EAR_SPRING_K: 280,
  EAR_SPRING_C: 12, WHEEL_BASE_SPEED: 3, WHEEL_BOOST_IMPULSE: 2.55, WHEEL_DECAY_RATE: 0.68, WHEEL_MAX_SPEED: 14.5, WHEEL_FLIP_THRESHOLD: 11.8,
  WHEEL_FLIP_MS: 850, WHEEL_TRIP_MS: 240, WHEEL_SPIN_TARGET_SPEED: 8.6, WHEEL_RECOVER_MS: 780, SEED_FLY_MS: 380, SEED_MAX_STUFF: 4,
  SEED_CELEBRATE_MS: 1250, SLEEP_ENTER_MS: 620, SLEEP_WAKE_MS: 640, WASH_FACE_MS: 2600, NIBBLE_SEED_MS: 3000, STUFF_CHEEKS_MS: 2100,
  SNIFF_LOOK_MS: 1900,
});

const HAMSTER_BREAK_SCENES = Object.freeze(['wheel', 'seed_bowl']);

function pickRandomHamsterBreakScene(rand = random) {
  return rand() >= 0.5 ? 'seed_bowl' : 'wheel';
}

// The palette of a skin record: a hamster record's six-digit hex colours over the built-in entry with its
// id (else the first); anything else is the built-in entry with that id, else the first.
function resolveHamsterSkin(record) {
  const id = record && typeof record === 'object' ? record.id : record;
  const base = HAMSTER_SKINS.find((s) => s.id === id) || HAMSTER_SKINS[0];
  if (!record || typeof record !== 'object' || record.species !== 'hamster') return base;
  const out = { ...base, id: typeof record.id === 'string' ? record.id : base.id, name: typeof record.name === 'string' ? record.name : base.name };
  for (const k of Object.keys(COLUMNS)) {
    if (k === 'id' || k === 'name' || k === 'deskTheme') continue;
    if (typeof record[k] === 'string' && HEX6_STRICT_RE.test(record[k])) out[k] = record[k];
  }
  const d = record.deskTheme && typeof record.deskTheme === 'object' ? record.deskTheme : {};
  out.deskTheme = Object.freeze(Object.fromEntries(Object.entries(base.deskTheme).map(([k, v]) => [k, typeof d[k] === 'string' && HEX6_STRICT_RE.test(d[k]) ? d[k] : v])));
  out.textures = record.textures && typeof record.textures === 'object' ? record.textures : null;
  out.isCustom = !!record.isCustom;
  return Object.freeze(out);
}

export { HAMSTER_SKINS, HAMSTER_BODY_SCALE, HAMSTER_TIMING, HAMSTER_BREAK_SCENES, pickRandomHamsterBreakScene, resolveHamsterSkin };
