// Pet runtime helpers shared by the pages: the local settings keys and the scale quantiser.

const STORAGE_KEY = 'pawvella_config_v1';
const LEGACY_CFG_STORAGE_KEY = 'pawvella_cfg_v1';
const LEGACY_STORAGE_KEY = 'tovalynx_black_cat_v4';

// A finite number rounded to the nearest 0.05 and clamped to min..max; anything else is the fallback.
function quantizeScale5Pct(value, { min = 0.5, max = 2, fallback = 1 } = {}) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  const rounded = Math.round(value * 20) / 20;
  return Math.min(max, Math.max(min, rounded));
}

export { LEGACY_CFG_STORAGE_KEY, LEGACY_STORAGE_KEY, STORAGE_KEY, quantizeScale5Pct };
