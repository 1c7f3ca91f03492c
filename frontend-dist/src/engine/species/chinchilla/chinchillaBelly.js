// The chinchilla's belly: its texture (a soft gradient with five chevrons projected onto the belly dome) and the
// poke counter that turns three quick pokes into a belly drum. Pure: the caller gives the canvas, time and
// random source.
import { CHINCHILLA_BELLY_RADII, CHINCHILLA_BELLY_TUFT_SPECS, CHINCHILLA_TIMING } from '../../chinchillaConfig.js?v=1';

const DRUM_WINDOW_MS = 1800;
const DRUM_POKES = 3;
const POKE_NOTES = Object.freeze(['咚~', '呼噜~', '咚咚 ♪', '✦']);
const ACORN_NOTE = '🌰 ✦';
const CHEVRON_POINTS = 19;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);

// A point of the belly dome (x, y in dome units) to texture coordinates of the dome's sphere.
function projectChinchillaBellyUv(x, y, out = {}) {
  const [rx, ry] = CHINCHILLA_BELLY_RADII;
  const d = clamp(x / rx, -0.96, 0.96);
  const r = clamp(y / ry, -0.96, 0.96);
  const n = Math.sqrt(Math.max(0.02, 1 - Math.min(0.98, d * d + r * r)));
  let u = Math.atan2(n, -d) / (2 * Math.PI);
  if (u < 0) u += 1;
  out.u = u;
  out.v = clamp(1 - Math.acos(r) / Math.PI, 0.002, 0.998);
  return out;
}

// The 19 canvas points of one chevron (x, y, half-width w, depth h, turn) on a canvas of width by height.
function chevronCanvasPoints([x, y, w, h, turn], width, height) {
  const pts = [];
  const c0 = Math.cos(turn);
  const s0 = Math.sin(turn);
  const uv = {};
  for (let i = 0; i < CHEVRON_POINTS; i += 1) {
    const c = -1 + (2 * i) / (CHEVRON_POINTS - 1);
    const lx = c * w;
    const ly = -(1 - c * c) * h + 0.42 * h;
    projectChinchillaBellyUv(x + lx * c0 - ly * s0, y + lx * s0 + ly * c0, uv);
    pts.push([uv.u * width, (1 - uv.v) * height]);
  }
  return pts;
}

// Paints the belly: `belly` to 62 %, then toward `bellyShade`, and the chevrons stroked in `chevron`.
function paintChinchillaBellyCanvas(g, skin, width = 512, height = 256) {
  const grad = g.createLinearGradient(0, 0, 0, height);
  grad.addColorStop(0, skin.belly);
  grad.addColorStop(0.62, skin.belly);
  grad.addColorStop(1, skin.bellyShade);
  g.globalAlpha = 1;
  g.fillStyle = grad;
  g.fillRect(0, 0, width, height);
  g.strokeStyle = skin.chevron;
  g.lineWidth = Math.max(2, 0.03 * height);
  g.lineCap = 'round';
  g.lineJoin = 'round';
  for (const spec of CHINCHILLA_BELLY_TUFT_SPECS) {
    const pts = chevronCanvasPoints(spec, width, height);
    g.beginPath();
    g.moveTo(pts[0][0], pts[0][1]);
    for (let i = 1; i < pts.length; i += 1) g.lineTo(pts[i][0], pts[i][1]);
    g.stroke();
  }
}

function createBellyPokeState() {
  return { pokes: [], happyUntil: -1e12, lastPopAt: -1e12, noteIndex: 0 };
}

// A poke at `now`: the third within 1,800 ms clears the count and upgrades to a drum; otherwise an acorn pops
// with a 65 % chance when 2,200 ms passed since the last, else the next note. Either way the chinchilla is
// happy for 920 ms.
function pokeBellyState(s, now, rand) {
  let kept = 0;
  for (let i = 0; i < s.pokes.length; i += 1) if (now - s.pokes[i] < DRUM_WINDOW_MS) s.pokes[kept++] = s.pokes[i];
  s.pokes.length = kept;
  s.pokes.push(now);
  s.happyUntil = now + CHINCHILLA_TIMING.BELLY_POKE_HAPPY_MS;
  if (s.pokes.length >= DRUM_POKES) {
    s.pokes.length = 0;
    return { handled: true, upgradedToDrum: true, popped: false, note: null };
  }
  const popped = rand() < 0.65 && now - s.lastPopAt >= CHINCHILLA_TIMING.BELLY_ACORN_POP_COOLDOWN_MS;
  if (popped) {
    s.lastPopAt = now;
    return { handled: true, upgradedToDrum: false, popped: true, note: ACORN_NOTE };
  }
  const note = POKE_NOTES[s.noteIndex % POKE_NOTES.length];
  s.noteIndex += 1;
  return { handled: true, upgradedToDrum: false, popped: false, note };
}

export {
  DRUM_WINDOW_MS, POKE_NOTES, ACORN_NOTE, projectChinchillaBellyUv, chevronCanvasPoints, paintChinchillaBellyCanvas,
  createBellyPokeState, pokeBellyState,
};
