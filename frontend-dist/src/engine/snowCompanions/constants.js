// The snow companions' species table, shared constants and small rules used by every companion module.
const COMPANION_SPECIES_IDS = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);

const SPECIES_TABLE = Object.freeze({
  cat: Object.freeze({ walkSpeed: 46, quirk: 'pounce', quirkDuration: 1.4, dock: true }),
  spider: Object.freeze({ walkSpeed: 48, quirk: 'silk_swing', quirkDuration: 2.2, dock: false }),
  frog: Object.freeze({ walkSpeed: 40, quirk: 'tongue_catch', quirkDuration: 1.5, dock: true }),
  capybara: Object.freeze({ walkSpeed: 30, quirk: 'zen_orange', quirkDuration: 2.4, dock: false }),
  corgi: Object.freeze({ walkSpeed: 50, quirk: 'sploot_slide', quirkDuration: 1.6, dock: true }),
  hamster: Object.freeze({ walkSpeed: 52, quirk: 'nibble_cone', quirkDuration: 1.8, dock: false }),
  chinchilla: Object.freeze({ walkSpeed: 48, quirk: 'tail_spin', quirkDuration: 1.6, dock: false }),
  sheep: Object.freeze({ walkSpeed: 36, quirk: 'wool_roll', quirkDuration: 1.7, dock: true }),
});
const UNKNOWN_SPECIES = Object.freeze({ walkSpeed: 42, quirk: 'pounce', quirkDuration: 1.6, dock: false });

const COMPANION_QUIRK_BY_SPECIES = Object.freeze(
  Object.fromEntries(COMPANION_SPECIES_IDS.map((id) => [id, SPECIES_TABLE[id].quirk])),
);
const DOCK_PREFERRED_SPECIES = Object.freeze(COMPANION_SPECIES_IDS.filter((id) => SPECIES_TABLE[id].dock));

const isCompanionSpecies = (id) => typeof id === 'string' && Object.prototype.hasOwnProperty.call(SPECIES_TABLE, id);
const speciesInfo = (id) => (isCompanionSpecies(id) ? SPECIES_TABLE[id] : UNKNOWN_SPECIES);

const COMPANION_BASE_SIZE = 44;
const MAX_COMPANIONS = 8;
const MAX_EXITING_COMPANIONS = 16;
const GRAVITY = 680;
const SNOWBALL_GRAVITY = 900;
const MINI_BALL_GRAVITY = 480;
const PARACHUTE_TARGET_VY = 72;
const MAX_PARTICLES = 180;
const MAX_AUTONOMOUS_LADDERS = 2;
const MAX_LADDERS = 6;
const MAX_CANNONS = 4;
const MAX_TREES = 4;
const MAX_GIFTS = 4;
const MAX_PRIZES = 16;
const MAX_SWEEPERS = 8;
const MAX_FLOATING_PARACHUTES = 12;
const MAX_MINI_SNOWBALLS = 24;
const MAX_WALLS = 128;
const MAX_SLEIGH_SPARKLES = 36;
const POP_IN_GROW_SEC = 0.16;
const POP_IN_SETTLE_SEC = 0.12;
const POP_IN_TOTAL_SEC = 0.28;
const EXIT_SHRINK_SEC = 0.22;
const LADDER_CLIMB_DURATION = 1.35;
const LADDER_FADE_DURATION = 0.25;
const CANNON_POP_IN_SEC = 0.22;
const CANNON_FIRE_SEC = 0.5;
const CANNON_LINGER_END_SEC = 2.35;
const CANNON_FADE_OUT_SEC = 0.24;
const CANNON_TOTAL_SEC = 2.59;
const CANNON_SMOKE_TIMES = Object.freeze([0.5, 1.05, 1.7]);
const TREE_HANG_SLOTS = Object.freeze([[-10, -22], [11, -28], [-7, -38], [8, -44]].map(([ox, oy]) => Object.freeze({ ox, oy })));
const PARTICLE_COLORS = Object.freeze({
  heart: '#ff6b8b', sparkle: '#ffd666', snow_puff: '#ffffff', steam: '#f3f7ff', note: '#7ec8ff', firework: '#ffd642', smoke: '#e6ecf5',
});
const FIREWORK_COLORS = Object.freeze(['#ff4545', '#ffd642', '#42e08a', '#73d6ff']);
const VIRTUAL_FLOOR_ID = '__virtual_floor__';

const TAU = Math.PI * 2;

function clamp(v, lo, hi) {
  if (!Number.isFinite(v)) return lo;
  return v < lo ? lo : v > hi ? hi : v;
}

function sanitizeViewportDim(v, fallback) {
  if (typeof v === 'symbol' || typeof v === 'boolean' || v === null || v === undefined || v === '') return fallback;
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? Math.max(100, n) : fallback;
}

// Appends `item`, first dropping the oldest entries until there is room.
function pushBounded(list, item, max) {
  const room = Math.max(0, max - 1);
  if (list.length > room) list.splice(0, list.length - room);
  list.push(item);
  return item;
}

function isPileSupportBroken(pile, snapshot, x) {
  if (!pile || pile.dragCooldown > 0) return true;
  if (snapshot && Math.hypot(pile.x - snapshot.x, pile.y - snapshot.y) > 3) return true;
  return x < pile.x - 4 || x > pile.x + pile.width + 4;
}

function clampGroundedToViewport(item, margin, width, height) {
  item.x = clamp(item.x, margin, width - margin);
  if (item.pileId === VIRTUAL_FLOOR_ID || !Number.isFinite(item.y) || item.y > height - 4) item.y = height - 4;
  else if (item.y < 0) item.y = 0;
  return item;
}

export {
  COMPANION_SPECIES_IDS, COMPANION_QUIRK_BY_SPECIES, DOCK_PREFERRED_SPECIES, SPECIES_TABLE, isCompanionSpecies, speciesInfo,
  COMPANION_BASE_SIZE, MAX_COMPANIONS, MAX_EXITING_COMPANIONS, GRAVITY, SNOWBALL_GRAVITY, MINI_BALL_GRAVITY, PARACHUTE_TARGET_VY,
  MAX_PARTICLES, MAX_AUTONOMOUS_LADDERS, MAX_LADDERS, MAX_CANNONS, MAX_TREES, MAX_GIFTS, MAX_PRIZES, MAX_SWEEPERS,
  MAX_FLOATING_PARACHUTES, MAX_MINI_SNOWBALLS, MAX_WALLS, MAX_SLEIGH_SPARKLES, POP_IN_GROW_SEC, POP_IN_SETTLE_SEC,
  POP_IN_TOTAL_SEC, EXIT_SHRINK_SEC, LADDER_CLIMB_DURATION, LADDER_FADE_DURATION, CANNON_POP_IN_SEC, CANNON_FIRE_SEC,
  CANNON_LINGER_END_SEC, CANNON_FADE_OUT_SEC, CANNON_TOTAL_SEC, CANNON_SMOKE_TIMES, TREE_HANG_SLOTS, PARTICLE_COLORS,
  FIREWORK_COLORS, VIRTUAL_FLOOR_ID, TAU, clamp, sanitizeViewportDim, pushBounded, isPileSupportBroken, clampGroundedToViewport,
};
