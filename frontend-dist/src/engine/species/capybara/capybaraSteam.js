// Steam above a meditating capybara: clusters of wisps and puffs (at most eight alive), their cadence per act
// and their rise, sway, growth and fade. Pure planning and motion; the renderer makes the elements.
import { smoothstep, lerp } from '../speciesMath.js?v=1';

const STEAM_MAX = 8;
const STEAM_STAGGER_S = 0.24;
// Cluster cadence: [act or 'break', period ms, cluster size].
const STEAM_CADENCE = Object.freeze([
  Object.freeze({ key: 'zen_meditate', period: 620, size: 3 }),
  Object.freeze({ key: 'capy_zen_bliss', period: 850, size: 2 }),
  Object.freeze({ key: 'capy_doze_nod', period: 1350, size: 1 }),
  Object.freeze({ key: 'break', period: 2000, size: 2 }),
]);

const between = (rand, a, b) => a + (b - a) * rand();

// The elements of a cluster of n with `live` steam elements already up: at most eight in all. Element 0 (and
// element 2 with a 60 % chance) is a wisp, the others puffs; each starts 0.24 s after the one before.
function planSteamCluster(n, live, rand) {
  const count = Math.max(0, Math.min(n, STEAM_MAX - live));
  const out = [];
  for (let i = 0; i < count; i += 1) {
    const wisp = i === 0 || (i === 2 && rand() < 0.6);
    const x = (i - (count - 1) / 2) * 18 + between(rand, -5, 5);
    out.push(wisp
      ? { wisp: true, size: 36, delay: i * STEAM_STAGGER_S, life: between(rand, 2.15, 2.5), rise: between(rand, 58, 74), sway: between(rand, 6, 10), x, phase: between(rand, 0, Math.PI * 2), mirror: rand() < 0.5 }
      : { wisp: false, size: between(rand, 22, 36), delay: i * STEAM_STAGGER_S, life: between(rand, 1.95, 2.35), rise: between(rand, 64, 82), sway: between(rand, 9, 14), x, phase: between(rand, 0, Math.PI * 2), mirror: false });
  }
  return out;
}

// The cadence of this frame ({key, period, size}) of the first that applies, or null.
function steamCadenceFor(act, isBreak, awake, dragged) {
  for (let i = 0; i < STEAM_CADENCE.length; i += 1) {
    const c = STEAM_CADENCE[i];
    if (c.key === 'break' ? isBreak && awake && !dragged : act === c.key && awake) return c;
  }
  return null;
}

// One element of a float `f` at f.prog = 0..1 of its life (its plan in f.data): offset (px) from its start
// point, scale and opacity.
function steamPose(f, reduceMotion, out) {
  const c = f.prog;
  const el = f.data;
  out.dx = el.x + (reduceMotion ? 0 : Math.sin(2.1 * Math.PI * c + el.phase) * el.sway);
  out.dy = -(c > 0 ? c ** 0.88 : 0) * el.rise;
  out.scale = el.wisp ? lerp(0.72, 1.18, c) : lerp(0.55, 1.55, c);
  out.opacity = smoothstep(0, 0.2, c) * (1 - smoothstep(0.55, 1, c)) * (el.wisp ? 0.88 : 0.78);
  return out;
}

const WISP_SVG = (id, mirror) => `<svg xmlns="http://www.w3.org/2000/svg" width="36" height="58" viewBox="0 0 36 58"${mirror ? ' style="transform:scaleX(-1)"' : ''}>`
  + `<defs><linearGradient id="${id}" x1="0" y1="1" x2="0" y2="0"><stop offset="0" stop-color="#fff8ec" stop-opacity="0.95"/>`
  + '<stop offset="1" stop-color="#f3e6d2" stop-opacity="0.55"/></linearGradient></defs>'
  + `<path d="M18 56c-7-6-9-13-4-19s6-11 1-17-3-13 5-18" fill="none" stroke="url(#${id})" stroke-width="6" stroke-linecap="round"/></svg>`;

export { STEAM_MAX, STEAM_CADENCE, planSteamCluster, steamCadenceFor, steamPose, WISP_SVG };
