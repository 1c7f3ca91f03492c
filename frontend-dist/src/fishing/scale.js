// The card's render scale: fits the window, follows zoom keys, and reports the player's choice.
const BASE_W = 450;
const BASE_H = 310;
const MIN_SCALE = 0.5;
const MAX_SCALE = 2;
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

function readScale(value, fallback = 1) {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? clamp(n, MIN_SCALE, MAX_SCALE) : fallback;
}

// Inside the window the card fills it; in preview the target scale only shrinks to fit.
function computeRenderScale({ viewportW, viewportH, target = 1, preview = false }) {
  const fit = Math.min(viewportW / BASE_W, viewportH / BASE_H);
  if (!Number.isFinite(fit) || fit <= 0) return clamp(target, MIN_SCALE, MAX_SCALE);
  if (preview) return Math.max(MIN_SCALE, Math.min(target, fit));
  return clamp(fit, MIN_SCALE, MAX_SCALE);
}

// The scale a zoom key asks for, or null for other keys.
function zoomKeyScale(event, current) {
  if (!(event.ctrlKey || event.metaKey)) return null;
  if (event.key === '=' || event.key === '+') return clamp(Math.round((current + 0.1) * 10) / 10, MIN_SCALE, MAX_SCALE);
  if (event.key === '-' || event.key === '_') return clamp(Math.round((current - 0.1) * 10) / 10, MIN_SCALE, MAX_SCALE);
  if (event.key === '0') return 1;
  return null;
}

export { BASE_W, BASE_H, MIN_SCALE, MAX_SCALE, readScale, computeRenderScale, zoomKeyScale };
