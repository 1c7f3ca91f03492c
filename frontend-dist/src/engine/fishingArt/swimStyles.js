// Swim animation of each species: its style, cycle rate and the body points its swim rig bends around.
const EARLY_SWIM_STYLES = Object.freeze({
  kohaku_koi: 'koi', golden_koi: 'koi', amethyst_betta: 'veil_fish', chubby_goldfish: 'veil_fish', derpy_puffer: 'puffer',
  sakura_shrimp: 'shrimp', glass_jellyfish: 'jelly', abyssal_oarfish: 'ribbon', mola_sunfish: 'sunfish_oar', glow_angler: 'angler_lure',
  starlight_whale_shark: 'cetacean', baby_seahorse: 'seahorse', tangerine_crab: 'crab', pink_axolotl: 'axolotl', chubby_turtle: 'turtle',
  pearl_clam: 'clam', smiling_manta: 'manta', pink_dolphin: 'cetacean', aurora_whale: 'cetacean',
});

const SWIM_CYCLE_HZ = Object.freeze({
  fish: 0.94, koi: 0.82, veil_fish: 0.7, axolotl: 0.62, sea_bunny: 0.5, seahorse: 0.72, shrimp: 1.1, crab: 0.9, starfish: 0.35,
  clam: 0.45, shell_walk: 0.8, puffer: 0.76, batfish: 0.6, bat_ray: 0.48, manta: 0.5, jelly: 0.55, sea_angel: 0.9, tentacle: 0.8,
  octopus_curl: 0.66, dumbo_octo: 0.58, nautilus: 0.52, ribbon: 0.78, sunfish_oar: 0.46, turtle: 0.5, angler_lure: 0.64,
  cetacean: 0.56, water_dragon: 0.7, coiled_dragon: 0.6,
});

const point = (cu, cv, ru, rv) => Object.freeze({ cu, cv, ru, rv });
// Default rig points by style: the body centre (cu, cv) and how far (ru, rv) the bend reaches.
const DEFAULT_RIG = Object.freeze({
  fish: [point(0.62, 0.5, 0.4, 0.4)], koi: [point(0.6, 0.48, 0.42, 0.36)], veil_fish: [point(0.64, 0.5, 0.5, 0.5)],
  ribbon: [point(0.82, 0.5, 0.9, 0.3)], water_dragon: [point(0.8, 0.5, 0.9, 0.32)], coiled_dragon: [point(0.78, 0.5, 0.92, 0.34)],
  cetacean: [point(0.66, 0.5, 0.46, 0.3)], jelly: [point(0.5, 0.3, 0.5, 0.6)], tentacle: [point(0.5, 0.3, 0.5, 0.6)],
});

// Styles drawn without turning (always facing right) and those that bob more.
const NEVER_TURN_STYLES = Object.freeze(['jelly', 'tentacle', 'octopus_curl', 'dumbo_octo', 'sea_angel', 'clam', 'starfish', 'crab']);
const STRONG_BOB_STYLES = Object.freeze(['jelly', 'seahorse', 'sea_angel', 'starfish']);
// Styles whose rig pulses rows (a bell) rather than bending columns (a tail).
const PULSE_STYLES = new Set(['jelly', 'tentacle', 'sea_angel', 'octopus_curl', 'dumbo_octo', 'clam', 'starfish', 'nautilus']);

function resolveSwimStyle(species) {
  if (!species || typeof species !== 'object') return 'fish';
  if (EARLY_SWIM_STYLES[species.id]) return EARLY_SWIM_STYLES[species.id];
  if (typeof species.swimStyle === 'string' && SWIM_CYCLE_HZ[species.swimStyle]) return species.swimStyle;
  if (species.shapeType === 'jelly') return 'jelly';
  if (species.shapeType === 'oarfish') return 'ribbon';
  if (species.shapeType === 'puffer') return 'puffer';
  return 'fish';
}

const getSwimCycleHz = (style) => SWIM_CYCLE_HZ[style] ?? SWIM_CYCLE_HZ.fish;

function getRigPoints(species) {
  if (Array.isArray(species?.rigCore) && species.rigCore.length) return species.rigCore;
  return DEFAULT_RIG[resolveSwimStyle(species)] ?? DEFAULT_RIG.fish;
}

export { EARLY_SWIM_STYLES, SWIM_CYCLE_HZ, DEFAULT_RIG, NEVER_TURN_STYLES, STRONG_BOB_STYLES, PULSE_STYLES, resolveSwimStyle, getSwimCycleHz, getRigPoints };
