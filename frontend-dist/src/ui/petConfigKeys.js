// The local settings keys and the 5 % scale quantiser: all the shell bridge needs of the pet runtime helpers
// (petRuntimeShared.js re-exports them), so a page's first modules need not hold the rest.
const STORAGE_KEY = 'pawvella_config_v1';
const LEGACY_CFG_STORAGE_KEY = 'pawvella_cfg_v1';
const LEGACY_STORAGE_KEY = 'tovalynx_black_cat_v4';

const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// A finite number rounded to the nearest 0.05 and clamped to min..max; anything else is the fallback.
function quantizeScale5Pct(value, { min = 0.5, max = 2, fallback = 1 } = {}) {
  if (!isNum(value)) return fallback;
  return clamp(Math.round(value * 20) / 20, min, max);
}

export { STORAGE_KEY, LEGACY_CFG_STORAGE_KEY, LEGACY_STORAGE_KEY, isNum, clamp, quantizeScale5Pct };
