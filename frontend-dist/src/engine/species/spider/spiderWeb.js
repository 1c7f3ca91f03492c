// The spider's corner web: its geometry in stage pixels, the weave and fade, where the spider is on it, pokes and
// their vibration, the hit test and hit rectangle, and its drawing on a 2D context. Pure but for the drawing.

const DEG = Math.PI / 180;
const SPOKE_ANGLES = Object.freeze([96, 115.5, 135, 154.5, 174].map((d) => d * DEG));
const RING_FRACS = Object.freeze([0.25, 0.48, 0.72, 0.95]);
const SAG = 0.875;
const MIDDLE = SPOKE_ANGLES[2];
const MAX_POKES = 4;
const POKE_VIBRATE_MS = 850;
const POKE_RING_MS = 720;
const INSPECT_MS = 440;
// Of the vibration at its spot, the spider on the web takes this share (ring control points 1.15, ends 0.5).
const SPIDER_VIBRATION_SHARE = 0.55;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => clamp(v, 0, 1);
const finite = (v) => typeof v === 'number' && v - v === 0;
const round4 = (v) => Math.round(v * 10000) / 10000;
const outCubic = (x) => 1 - (1 - x) ** 3;
const inOut = (x) => (x < 0.5 ? 4 * x * x * x : 1 - ((-2 * x + 2) ** 3) / 2);

// Anchor (top-right corner), radius R = min(0.38 w, 0.56 h); `valid` false for a stage without size.
function computeSpiderWebGeometry(width, height, out = { valid: false, w: 0, h: 0, ax: 0, ay: 0, R: 0 }) {
  const w = finite(width) ? width : 0;
  const h = finite(height) ? height : 0;
  out.w = w;
  out.h = h;
  out.ax = w - 2;
  out.ay = 2;
  out.R = Math.min(0.38 * w, 0.56 * h);
  out.valid = w > 0 && h > 0 && out.R > 0;
  return out;
}

// The web's hit rectangle (fractions of the stage), or null for a stage without size.
function computeSpiderWebHitRect(width, height) {
  if (!(width > 0) || !(height > 0) || !finite(width) || !finite(height)) return null;
  const R = Math.min(0.38 * width, 0.56 * height);
  const w = round4(clamp(R / width, 0.12, 0.45));
  const h = round4(clamp(R / height, 0.12, 0.6));
  return { x: round4(1 - w), y: 0, w, h };
}

function createSpiderWebState() {
  return {
    weaveProgress: 0, webFade: 0, targetAngle: MIDDLE, targetFrac: 0.48, x: 0, y: 0, pokes: [], fastFinish: false,
    travelAngle: 0, arrivedAt: -Infinity, crawling: false, inspecting: false, hasPoint: false, sway: 0,
  };
}

function resetSpiderWeb(s) {
  s.weaveProgress = 0;
  s.webFade = 0;
  s.pokes.length = 0;
  s.targetAngle = MIDDLE;
  s.targetFrac = 0.48;
  s.fastFinish = false;
  s.crawling = false;
  s.inspecting = false;
  s.hasPoint = false;
  s.arrivedAt = -Infinity;
}

// One frame of weave and fade: dt in seconds. A dock hides the web at once.
function stepSpiderWebState(s, { dt = 0.016, inBreak = false, dockBlend = 0 } = {}) {
  if (dockBlend > 0.08) {
    resetSpiderWeb(s);
    return s;
  }
  if (inBreak) {
    s.webFade = Math.min(1, s.webFade + 4.5 * dt);
    if (s.weaveProgress < 1) s.weaveProgress = Math.min(1, s.weaveProgress + dt / (s.fastFinish ? 0.35 : 4.5));
    if (s.weaveProgress >= 1) s.fastFinish = false;
  } else {
    s.webFade = Math.max(0, s.webFade - 3.2 * dt);
    if (s.webFade <= 0.01) resetSpiderWeb(s);
  }
  return s;
}

const spokePoint = (g, angle, frac, out) => {
  out.x = g.ax + Math.cos(angle) * frac * g.R;
  out.y = g.ay + Math.sin(angle) * frac * g.R;
  return out;
};

// A point on the quadratic ring segment of ring `ri` between spokes `a` and `b` at t.
function ringSegmentPoint(g, ri, a, b, t, out) {
  const rf = RING_FRACS[ri];
  const a0 = SPOKE_ANGLES[a];
  const a1 = SPOKE_ANGLES[b];
  const mid = (a0 + a1) / 2;
  const p0x = g.ax + Math.cos(a0) * rf * g.R;
  const p0y = g.ay + Math.sin(a0) * rf * g.R;
  const p2x = g.ax + Math.cos(a1) * rf * g.R;
  const p2y = g.ay + Math.sin(a1) * rf * g.R;
  const cx = g.ax + Math.cos(mid) * rf * SAG * g.R;
  const cy = g.ay + Math.sin(mid) * rf * SAG * g.R;
  const u = 1 - t;
  out.x = u * u * p0x + 2 * u * t * cx + t * t * p2x;
  out.y = u * u * p0y + 2 * u * t * cy + t * t * p2y;
  return out;
}

// The ring segment order of the weave: 4 rings x 4 segments, odd rings going back.
const _seg = { ring: 0, seg: 0, forward: true };
function ringSegmentAt(index, out = _seg) {
  const ring = Math.floor(index / 4);
  const k = index % 4;
  out.ring = ring;
  out.forward = ring % 2 === 0;
  out.seg = out.forward ? k : 3 - k;
  return out;
}

const _p = { x: 0, y: 0 };
const _q = { x: 0, y: 0 };
const _v = { x: 0, y: 0 };

// The offset of a point from the pokes' vibration (none under reduced motion).
function vibrationAt(s, g, x, y, now, reduceMotion, out) {
  out.x = 0;
  out.y = 0;
  if (reduceMotion || !s.pokes.length) return out;
  const width = 0.36 * g.R;
  for (let i = 0; i < s.pokes.length; i += 1) {
    const p = s.pokes[i];
    const age = now - p.at;
    if (age < 0 || age >= POKE_VIBRATE_MS) continue;
    const px = g.ax + Math.cos(p.angle) * p.frac * g.R;
    const py = g.ay + Math.sin(p.angle) * p.frac * g.R;
    const d2 = (x - px) ** 2 + (y - py) ** 2;
    const q = Math.exp(-d2 / (width * width));
    if (q < 0.02) continue;
    const amp = Math.sin(0.038 * age) * Math.exp(-age / 240) * 5.2 * q;
    out.x += -Math.sin(p.angle) * amp;
    out.y += Math.cos(p.angle) * amp;
  }
  return out;
}

// Where the spider is on the web this frame (stage pixels), whether it crawls or inspects, and its heading.
function computeSpiderWebPoint(s, g, now, { dt = 0.016, reduceMotion = false } = {}, out = s) {
  const p = s.weaveProgress;
  const R = g.R;
  let x;
  let y;
  let crawling = true;
  if (p < 0.1) {
    const e = inOut(p / 0.1);
    const sx = 0.56 * g.w;
    const sy = 0.54 * g.h;
    const tx = g.ax - 0.14 * R;
    const ty = g.ay + 0.14 * R;
    x = sx + (tx - sx) * e;
    y = sy + (ty - sy) * e;
  } else if (p < 0.44) {
    const span = 0.34 / 5;
    const i = Math.min(4, Math.floor((p - 0.1) / span));
    const q = clamp01((p - 0.1 - i * span) / span);
    const reach = q < 0.58 ? 0.12 + (0.96 - 0.12) * outCubic(q / 0.58) : 0.96 - (0.96 - 0.12) * inOut((q - 0.58) / 0.42);
    spokePoint(g, SPOKE_ANGLES[i], reach, _p);
    x = _p.x;
    y = _p.y;
  } else if (p < 0.9) {
    const span = 0.46 / 16;
    const index = Math.min(15, Math.floor((p - 0.44) / span));
    const t = clamp01((p - 0.44 - index * span) / span);
    const { ring, seg, forward } = ringSegmentAt(index, _seg);
    ringSegmentPoint(g, ring, seg, seg + 1, forward ? t : 1 - t, _p);
    x = _p.x;
    y = _p.y;
  } else {
    spokePoint(g, SPOKE_ANGLES[0], RING_FRACS[3], _q);
    const sway = reduceMotion ? 0 : 1;
    spokePoint(g, s.targetAngle, s.targetFrac, _p);
    const wx = _p.x + sway * 3.8 * Math.sin(0.002 * now);
    const wy = _p.y + sway * 2.6 * Math.cos(0.0028 * now);
    vibrationAt(s, g, wx, wy, now, reduceMotion, _v);
    const goalX = wx + SPIDER_VIBRATION_SHARE * _v.x;
    const goalY = wy + SPIDER_VIBRATION_SHARE * _v.y;
    if (p < 0.995) {
      const u = clamp01((p - 0.9) / 0.095);
      const e = inOut(u);
      x = _q.x + (goalX - _q.x) * e;
      y = _q.y + (goalY - _q.y) * e;
      crawling = u < 0.72;
      s.arrivedAt = now;
    } else {
      x = s.hasPoint ? s.x : goalX;
      y = s.hasPoint ? s.y : goalY;
      const dx = goalX - x;
      const dy = goalY - y;
      const d = Math.hypot(dx, dy);
      crawling = d > 3.5;
      if (crawling) {
        const expo = d * (1 - Math.exp(-10 * dt));
        const stepLen = Math.min(d, Math.max(460 * dt, expo));
        x += (dx / d) * stepLen;
        y += (dy / d) * stepLen;
        s.arrivedAt = now;
      }
    }
  }
  if (finite(x) && finite(y)) {
    const mx = x - s.x;
    const my = y - s.y;
    if (s.hasPoint && Math.hypot(mx, my) > 0.2) s.travelAngle = Math.atan2(my, mx);
    s.x = x;
    s.y = y;
    s.hasPoint = true;
  }
  out.x = s.x;
  out.y = s.y;
  s.crawling = crawling;
  s.inspecting = !crawling && p >= 0.995 && now - s.arrivedAt < INSPECT_MS;
  s.sway = s.inspecting && !reduceMotion ? 0.16 * Math.sin((2 * Math.PI * (now - s.arrivedAt)) / INSPECT_MS) : 0;
  return out;
}

// A point in stage pixels on the web (fade or break blend at least 0.12, within R + 22 px, inside the fan).
function hitTestSpiderWebPoint(s, g, x, y, breakBlend) {
  if (!g.valid || (s.webFade < 0.12 && breakBlend < 0.12)) return false;
  if (!(x >= 0 && y >= 0 && x <= g.w && y <= g.h)) return false;
  const dx = x - g.ax;
  const dy = y - g.ay;
  if (Math.hypot(dx, dy) > g.R + 22) return false;
  const a = Math.atan2(dy, dx);
  return a >= SPOKE_ANGLES[0] - 0.18 && a <= SPOKE_ANGLES[4] + 0.18;
}

// A poke: the spider goes to the poked spot; weaving under way finishes fast.
function pokeSpiderWebPoint(s, g, x, y, now, breakBlend) {
  if (!hitTestSpiderWebPoint(s, g, x, y, breakBlend)) return false;
  const dx = x - g.ax;
  const dy = y - g.ay;
  const angle = clamp(Math.atan2(dy, dx), SPOKE_ANGLES[0] + 0.05, SPOKE_ANGLES[4] - 0.05);
  const frac = clamp(Math.hypot(dx, dy) / g.R, 0.2, 0.9);
  s.targetAngle = angle;
  s.targetFrac = frac;
  s.pokes.push({ angle, frac, at: now });
  while (s.pokes.length > MAX_POKES) s.pokes.shift();
  if (s.weaveProgress < 0.995) s.fastFinish = true;
  s.crawling = true;
  return true;
}

// --- Drawing ---

// Stroke colours by alpha in thousandths, each text made once.
const DARK_TEXTS = new Map();
const LIGHT_TEXTS = new Map();
function rgba(cache, rgb, alpha) {
  const key = Math.round(clamp01(alpha) * 1000);
  let t = cache.get(key);
  if (!t) {
    t = `rgba(${rgb}, ${(key / 1000).toFixed(3)})`;
    cache.set(key, t);
  }
  return t;
}

const _path = new Float64Array(7);

// The thread in _path (kind 0: quadratic x0 y0 cx cy x1 y1; kind 1: circle x y r), dark under white.
function traceThread(ctx, k) {
  const a = _path;
  ctx.beginPath();
  if (a[6] === 1) ctx.arc(a[0] * k, a[1] * k, a[2] * k, 0, Math.PI * 2);
  else {
    ctx.moveTo(a[0] * k, a[1] * k);
    ctx.quadraticCurveTo(a[2] * k, a[3] * k, a[4] * k, a[5] * k);
  }
}

function strokeThread(ctx, widthDark, widthLight, alphaDark, alphaLight, k) {
  ctx.strokeStyle = rgba(DARK_TEXTS, '48, 45, 42', alphaDark);
  ctx.lineWidth = widthDark * k;
  traceThread(ctx, k);
  ctx.stroke();
  ctx.strokeStyle = rgba(LIGHT_TEXTS, '255, 255, 255', alphaLight);
  ctx.lineWidth = widthLight * k;
  traceThread(ctx, k);
  ctx.stroke();
}

function setQuad(x0, y0, cx, cy, x1, y1) {
  const a = _path;
  a[0] = x0;
  a[1] = y0;
  a[2] = cx;
  a[3] = cy;
  a[4] = x1;
  a[5] = y1;
  a[6] = 0;
}

function pokeRing(ctx, px, py, r0, r1, u, fade, k) {
  const e = outCubic(clamp01(u));
  const alpha = 1 - e;
  _path[0] = px;
  _path[1] = py;
  _path[2] = r0 + (r1 - r0) * e;
  _path[6] = 1;
  strokeThread(ctx, 2, 1.1, 0.24 * alpha * fade, 0.84 * alpha * fade, k);
}

// Draws the web as far as it is woven; answers whether anything was drawn.
function drawSpiderWeb(ctx, s, g, now, { dpr = 1, reduceMotion = false } = {}) {
  const fade = s.webFade;
  if (!g.valid || fade <= 0.001) return false;
  const p = s.weaveProgress;
  const R = g.R;
  const k = dpr;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  // Spokes: full once woven, the one being spun to the spider's reach.
  const spokeSpan = 0.34 / 5;
  for (let i = 0; i < 5; i += 1) {
    let reach = 0;
    if (p >= 0.44) reach = 1;
    else if (p > 0.1) {
      const q = (p - 0.1 - i * spokeSpan) / spokeSpan;
      if (q >= 1) reach = 1;
      else if (q > 0) reach = 0.12 + (0.96 - 0.12) * outCubic(clamp01(q / 0.58));
    }
    if (reach <= 0) continue;
    const a = SPOKE_ANGLES[i];
    const tx = g.ax + Math.cos(a) * reach * R;
    const ty = g.ay + Math.sin(a) * reach * R;
    const mx = (g.ax + tx) / 2;
    const my = (g.ay + ty) / 2;
    vibrationAt(s, g, mx, my, now, reduceMotion, _v);
    setQuad(g.ax, g.ay, mx + _v.x, my + _v.y, tx, ty);
    strokeThread(ctx, 2.5, 1.45, 0.36 * fade, 0.94 * fade, k);
  }
  // Ring segments, each drawn up to the spider while it rides it.
  if (p > 0.44) {
    const span = 0.46 / 16;
    for (let index = 0; index < 16; index += 1) {
      const t0 = (p - 0.44 - index * span) / span;
      if (t0 <= 0) break;
      const part = clamp01(t0);
      const { ring, seg, forward } = ringSegmentAt(index, _seg);
      const rf = RING_FRACS[ring];
      const a0 = SPOKE_ANGLES[seg];
      const a1 = SPOKE_ANGLES[seg + 1];
      const mid = (a0 + a1) / 2;
      const p0x = g.ax + Math.cos(a0) * rf * R;
      const p0y = g.ay + Math.sin(a0) * rf * R;
      const p2x = g.ax + Math.cos(a1) * rf * R;
      const p2y = g.ay + Math.sin(a1) * rf * R;
      let cx = g.ax + Math.cos(mid) * rf * SAG * R;
      let cy = g.ay + Math.sin(mid) * rf * SAG * R;
      vibrationAt(s, g, cx, cy, now, reduceMotion, _v);
      cx += 1.15 * _v.x;
      cy += 1.15 * _v.y;
      vibrationAt(s, g, p0x, p0y, now, reduceMotion, _q);
      const e0x = p0x + 0.5 * _q.x;
      const e0y = p0y + 0.5 * _q.y;
      vibrationAt(s, g, p2x, p2y, now, reduceMotion, _q);
      const e2x = p2x + 0.5 * _q.x;
      const e2y = p2y + 0.5 * _q.y;
      // A partial quadratic: the curve split at `part` (de Casteljau), from the end the spider started at.
      const sx = forward ? e0x : e2x;
      const sy = forward ? e0y : e2y;
      const ex = forward ? e2x : e0x;
      const ey = forward ? e2y : e0y;
      const c1x = sx + (cx - sx) * part;
      const c1y = sy + (cy - sy) * part;
      const c2x = cx + (ex - cx) * part;
      const c2y = cy + (ey - cy) * part;
      setQuad(sx, sy, c1x, c1y, c1x + (c2x - c1x) * part, c1y + (c2y - c1y) * part);
      strokeThread(ctx, 2.15, 1.15, 0.30 * fade, 0.88 * fade, k);
    }
  }
  // Poke rings.
  for (let i = 0; i < s.pokes.length; i += 1) {
    const pk = s.pokes[i];
    const age = now - pk.at;
    if (age < 0 || age > POKE_RING_MS) continue;
    const px = g.ax + Math.cos(pk.angle) * pk.frac * R;
    const py = g.ay + Math.sin(pk.angle) * pk.frac * R;
    const u = age / POKE_RING_MS;
    pokeRing(ctx, px, py, 4, 30, u, fade, k);
    if (u > 0.12) pokeRing(ctx, px, py, 2, 18, (u - 0.12) / 0.88, fade, k);
  }
  return true;
}

export {
  SPOKE_ANGLES, RING_FRACS, MAX_POKES, POKE_VIBRATE_MS, computeSpiderWebGeometry, computeSpiderWebHitRect,
  createSpiderWebState, resetSpiderWeb, stepSpiderWebState, computeSpiderWebPoint, vibrationAt, hitTestSpiderWebPoint,
  pokeSpiderWebPoint, drawSpiderWeb, ringSegmentPoint,
};
