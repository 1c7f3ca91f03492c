// Small runtime helpers of the pet page: minigame storage keys, lakeside time of day, snow, sticker tone, coat mode.

const RESTAURANT_STORAGE_KEY = 'pawvella_restaurant_v1';
const RHYTHM_STORAGE_KEY = 'pawvella_rhythm_v1';
const SNOW_WMO_CODES = Object.freeze([71, 73, 75, 77, 85, 86]);
const NOTES_STICKER_TONES = Object.freeze(['light', 'deep', 'pastel', 'ink']);
const COAT_RENDER_MODES = Object.freeze(['sculpted', 'shell', 'cards']);

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

function resolveLakesideTimeOfDay(dateOrHour = new Date(), override) {
  if (typeof override === 'string') {
    const o = override.trim().toLowerCase();
    if (o === 'day' || o === 'sunset' || o === 'night') return o;
  }
  let hour = 12;
  if (num(dateOrHour) !== null) hour = ((dateOrHour % 24) + 24) % 24;
  else if (dateOrHour instanceof Date && Number.isFinite(dateOrHour.getTime())) {
    hour = dateOrHour.getHours() + dateOrHour.getMinutes() / 60;
  }
  if (hour >= 6 && hour < 17) return 'day';
  if (hour >= 17 && hour < 19.5) return 'sunset';
  return 'night';
}

function isSnowingWeather(weather) {
  if (!weather || typeof weather !== 'object') return false;
  if (weather.icon != null && String(weather.icon).trim().toLowerCase() === 'snow') return true;
  return SNOW_WMO_CODES.includes(Number(weather.weatherCode));
}

// A finite number, or a non-empty text that parses to one; else the fallback.
function readNumber(value, fallback) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : fallback;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : fallback;
  }
  return fallback;
}

// The five snow fields of a record; null counts as missing for mode, intensity and wind, while a
// present accumulate or lowPower key is read by its truthiness, null included.
function normalizeSnowConfig(settings) {
  const s = settings && typeof settings === 'object' ? settings : {};
  const has = (key) => Object.prototype.hasOwnProperty.call(s, key);
  const pick = (a, b) => (s[a] !== undefined && s[a] !== null ? s[a] : s[b] !== undefined && s[b] !== null ? s[b] : undefined);
  const modeValue = pick('snowMode', 'mode');
  const modeText = modeValue === undefined ? '' : String(modeValue).trim().toLowerCase();
  const intensity = pick('snowIntensity', 'intensity');
  const wind = pick('snowWind', 'wind');
  let accumulate = true;
  if (has('snowAccumulate')) accumulate = Boolean(s.snowAccumulate);
  else if (has('accumulate')) accumulate = Boolean(s.accumulate);
  return {
    mode: modeText === 'on' || modeText === 'auto' ? modeText : 'off',
    intensity: intensity === undefined ? 55 : clamp(readNumber(intensity, 10), 10, 100),
    wind: wind === undefined ? 18 : clamp(readNumber(wind, -100), -100, 100),
    accumulate,
    lowPower: has('snowLowPower') ? Boolean(s.snowLowPower) : Boolean(s.lowPower),
  };
}

function normalizeNotesStickerTone(value) {
  return NOTES_STICKER_TONES.includes(value) ? value : 'light';
}

function resolveCoatRenderMode(skin) {
  if (!skin || typeof skin !== 'object') return 'sculpted';
  if (COAT_RENDER_MODES.includes(skin.renderMode)) return skin.renderMode;
  // Coat fields may sit on the skin itself or in its `coat` record.
  const coat = { ...skin, ...(skin.coat && typeof skin.coat === 'object' ? skin.coat : {}) };
  if (typeof coat.furTipColor === 'string' && (num(coat.tipTintAmt) ?? 0) > 0.005) return 'sculpted';
  const over = (key, limit) => (num(coat[key]) ?? 0) > limit;
  if (over('cheekFluff', 0.25) || over('chestRuff', 0.25) || over('flankFluff', 0.25) || over('tailPlume', 1.25)) return 'shell';
  return 'sculpted';
}

export {
  RESTAURANT_STORAGE_KEY, RHYTHM_STORAGE_KEY, SNOW_WMO_CODES, NOTES_STICKER_TONES, COAT_RENDER_MODES,
  resolveLakesideTimeOfDay, isSnowingWeather, normalizeSnowConfig, readNumber, normalizeNotesStickerTone, resolveCoatRenderMode,
};
