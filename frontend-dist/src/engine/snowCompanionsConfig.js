// The snow companions' settings as the snow overlay reads them: enabled, preset, per-species counts
// within a total budget, scale and props.
const SNOW_COMPANION_SPECIES_IDS = Object.freeze(['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
const SNOW_COMPANION_PRESETS = Object.freeze(['follow_pet', 'all_eight', 'custom', 'none']);
const SNOW_COMPANION_MAX_PER_SPECIES = 2;
const SNOW_COMPANION_MAX_TOTAL = 8;
const DEFAULT_SNOW_COMPANION_COUNTS = Object.freeze(
  Object.fromEntries(SNOW_COMPANION_SPECIES_IDS.map((id) => [id, id === 'cat' ? 1 : 0])),
);

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function toFlag(value, fallback) {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return value !== 0;
  if (typeof value === 'string') {
    const t = value.trim().toLowerCase();
    if (['true', '1', 'yes', 'on'].includes(t)) return true;
    if (['false', '0', 'no', 'off'].includes(t)) return false;
  }
  return fallback;
}

function toNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

function normalizeSnowCompanionsConfig(source) {
  const s = isPlainObject(source) ? source : {};
  const pick = (a, b) => {
    if (Object.prototype.hasOwnProperty.call(s, a) && s[a] !== null && s[a] !== undefined) return s[a];
    if (Object.prototype.hasOwnProperty.call(s, b) && s[b] !== null && s[b] !== undefined) return s[b];
    return undefined;
  };
  const presetText = typeof pick('snowCompanionPreset', 'preset') === 'string' ? pick('snowCompanionPreset', 'preset').trim().toLowerCase() : '';
  const rawCounts = pick('snowCompanionCounts', 'counts');
  let counts = { ...DEFAULT_SNOW_COMPANION_COUNTS };
  if (isPlainObject(rawCounts)) {
    let budget = SNOW_COMPANION_MAX_TOTAL;
    counts = {};
    for (const id of SNOW_COMPANION_SPECIES_IDS) {
      const n = toNumber(rawCounts[id]);
      const wanted = n === null ? 0 : Math.min(SNOW_COMPANION_MAX_PER_SPECIES, Math.max(0, Math.round(n)));
      counts[id] = Math.min(wanted, budget);
      budget -= counts[id];
    }
  }
  const scaleValue = toNumber(pick('snowCompanionScale', 'scale'));
  const scale = scaleValue === null ? 1 : Math.round(Math.min(1.4, Math.max(0.7, scaleValue)) / 0.05) * 0.05;
  return {
    enabled: toFlag(pick('snowCompanionsEnabled', 'enabled'), true),
    preset: SNOW_COMPANION_PRESETS.includes(presetText) ? presetText : 'follow_pet',
    counts,
    scale: Number(scale.toFixed(2)),
    props: toFlag(pick('snowCompanionProps', 'props'), true),
  };
}

export {
  SNOW_COMPANION_SPECIES_IDS, SNOW_COMPANION_PRESETS, SNOW_COMPANION_MAX_PER_SPECIES, SNOW_COMPANION_MAX_TOTAL,
  DEFAULT_SNOW_COMPANION_COUNTS, normalizeSnowCompanionsConfig,
};
