// The spider's eight legs: the rig table, which typing leg strikes a key and how, the goal of every leg in every
// state, the knee of the two-bone bend and where leg decorations sit. Plain {x, y, z} records; callers own them.

const SPIDER_LEG_TABLE = Object.freeze([
  ['L0', 'L', 0, 'type', 0.18, [-0.4, -0.07, 0.25], [-0.78, 0.35]],
  ['L1', 'L', 1, 'type', 0.38, [-0.46, -0.05, 0.1], [-0.95, 0.12]],
  ['L2', 'L', 2, 'support', 0.08, [-0.46, -0.04, -0.08], [-0.96, -0.15]],
  ['L3', 'L', 3, 'support', 0.16, [-0.38, -0.02, -0.22], [-0.82, -0.38]],
  ['R0', 'R', 0, 'type', 0.82, [0.4, -0.07, 0.25], [0.78, 0.35]],
  ['R1', 'R', 1, 'type', 0.62, [0.46, -0.05, 0.1], [0.95, 0.12]],
  ['R2', 'R', 2, 'support', 0.92, [0.46, -0.04, -0.08], [0.96, -0.15]],
  ['R3', 'R', 3, 'support', 0.84, [0.38, -0.02, -0.22], [0.82, -0.38]],
].map(([id, side, slot, role, home, shoulder, outward]) => Object.freeze({
  id, side, slot, role, home, shoulder: Object.freeze({ x: shoulder[0], y: shoulder[1], z: shoulder[2] }),
  outward: Object.freeze({ x: outward[0], z: outward[1] }),
})));

const SPIDER_LEG_TIMING = Object.freeze({
  RISE_MS: 28, FALL_MS: 44, STRIKE_MS: 72, DWELL_MS: 115, RETRACT_MS: 185, RECENT_MS: 187, AGE_MS: 300, GLIDE_MS: 220,
  HELD_COST: 1.5, RECENT_COST: 0.9, AGE_COST: 0.28, STRIKE_APEX_Y: 0.74, RETRACT_ARC: 0.14, GLIDE_ARC: 0.038,
});
const T = SPIDER_LEG_TIMING;
const PI = Math.PI;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const clamp01 = (v) => clamp(v, 0, 1);
const lerp = (a, b, t) => a + (b - a) * t;
const v3 = () => ({ x: 0, y: 0, z: 0 });
const set = (o, x, y, z) => {
  o.x = x;
  o.y = y;
  o.z = z;
  return o;
};

function createSpiderLegRig() {
  return SPIDER_LEG_TABLE.map((row) => ({
    ...row, r: row.side === 'L' ? -1 : 1, tip: v3(), knee: v3(), goal: v3(), from: v3(), key: v3(), kneeLift: 0.26, kneeOut: 0.2,
    tapAt: -Infinity, releasedAt: -Infinity, held: false, gliding: false, strikeNx: 0.5, strikeRow: 2, first: true,
    holdCount: 0, goalFrame: 'world',
  }));
}

// The cost of striking at `nx` with `leg` at `now`.
function computeSpiderLegCost(leg, nx, now) {
  let cost = Math.abs(leg.home - nx);
  if (leg.held) cost += T.HELD_COST;
  const age = now - leg.tapAt;
  if (age < T.RECENT_MS) cost += T.RECENT_COST;
  if (age < T.AGE_MS) cost += T.AGE_COST * (1 - age / T.AGE_MS);
  return cost;
}

// The typing leg for a key at `nx`: the cheapest on that side, or during a swipe the last struck one.
function chooseSpiderTypingLeg(legs, nx, now, { swiping = false, lastStruck = null } = {}) {
  const side = nx < 0.5 ? 'L' : 'R';
  if (swiping && lastStruck && lastStruck.role === 'type') return lastStruck;
  let best = null;
  let bestCost = Infinity;
  for (let i = 0; i < legs.length; i += 1) {
    const leg = legs[i];
    if (leg.role !== 'type' || leg.side !== side) continue;
    const c = computeSpiderLegCost(leg, nx, now);
    if (c < bestCost) {
      bestCost = c;
      best = leg;
    }
  }
  return best;
}

// Starts a strike of `leg` on the key at world (x, z) with top `keyTop`.
function startSpiderStrike(leg, now, keyX, keyZ, keyTop, nx, row, gliding = false) {
  leg.from.x = leg.tip.x;
  leg.from.y = leg.tip.y;
  leg.from.z = leg.tip.z;
  set(leg.key, keyX, keyTop - 0.03, keyZ);
  leg.tapAt = now;
  leg.gliding = gliding;
  leg.strikeNx = nx;
  leg.strikeRow = row;
  return leg;
}

// The tip of a striking typing leg at `now`, or null when the strike (and its retract) is over. `rest` is where it
// returns to.
function computeSpiderStrikeTip(leg, now, rest, out) {
  if (!(leg.tapAt > -Infinity)) return null;
  const b = now - leg.tapAt;
  if (!(b >= 0)) return null;
  const f = leg.from;
  const k = leg.key;
  if (leg.gliding && b < T.GLIDE_MS) {
    const m = clamp01(b / T.FALL_MS);
    const e = 1 - (1 - m) ** 3;
    return set(out, lerp(f.x, k.x, e), lerp(f.y, k.y, e) + T.GLIDE_ARC * Math.sin(PI * m), lerp(f.z, k.z, e));
  }
  if (b < T.RISE_MS) {
    const u = b / T.RISE_MS;
    return set(out, lerp(f.x, k.x, 0.85 * u), lerp(f.y, T.STRIKE_APEX_Y, u), lerp(f.z, k.z, 0.85 * u));
  }
  if (b < T.STRIKE_MS) {
    const u = (b - T.RISE_MS) / T.FALL_MS;
    const sx = lerp(f.x, k.x, 0.85);
    const sz = lerp(f.z, k.z, 0.85);
    return set(out, lerp(sx, k.x, u), lerp(T.STRIKE_APEX_Y, k.y, u * u), lerp(sz, k.z, u));
  }
  const hold = leg.held ? Infinity : T.RECENT_MS;
  if (b < hold) return set(out, k.x, k.y, k.z);
  const released = leg.releasedAt > leg.tapAt ? leg.releasedAt - leg.tapAt : 0;
  const since = leg.held ? 0 : b - Math.max(T.RECENT_MS, released);
  if (since < 0) return set(out, k.x, k.y, k.z);
  if (since >= T.RETRACT_MS) return null;
  const u = since / T.RETRACT_MS;
  const e = u * u * (3 - 2 * u);
  return set(out, lerp(k.x, rest.x, e), lerp(k.y, rest.y, e) + T.RETRACT_ARC * Math.sin(PI * u), lerp(k.z, rest.z, e));
}

// Whether a leg presses a key now (held, or struck within 187 ms).
function isSpiderLegPressing(leg, now) {
  return leg.held || now - leg.tapAt < T.RECENT_MS;
}

// The knee of the two-bone bend: 44 % from shoulder to tip, raised to the higher end plus `lift` and pushed out
// along the outward direction (x in full, z at 0.65), given in world axes here.
function computeSpiderKnee(shoulder, tip, outward, lift, outAmt, out) {
  out.x = lerp(shoulder.x, tip.x, 0.44) + outward.x * outAmt;
  out.y = Math.max(shoulder.y, tip.y) + lift;
  out.z = lerp(shoulder.z, tip.z, 0.44) + outward.z * 0.65 * outAmt;
  return out;
}

// --- Goals by state ---

// The context of a frame's leg goals (filled by the renderer): P body position, Z body desk depth, X keyboard centre,
// W keyboard half-width, rearZ, unit, scale, now, reduceMotion, state fields below.
function createSpiderLegContext() {
  return {
    P: v3(), Z: 0.06, X: 0, W: 1.5, rearZ: 0.96, unit: 0.185, scale: 1, now: 0, reduceMotion: false, keyTop: 0.205,
    actor: null, asleep: false, sleepBlend: 0, breakBlend: 0, crawling: false, inspecting: false, act: null, actProg: 0,
    actSide: 0, spinning: false, spinYaw: 0, offWork: null, petting: false, snow: null, retract: 0, gamepadBlend: 0,
    tabletBlend: 0, tabletZ: 1.2, dangleSway: 0, recycleLegs: null,
    // Keyboard anger: the shatter's stage, its board (centre, half-sizes in the board's frame) and progress.
    angerStage: null, angerBoard: { cx: 0, cz: 0, hw: 1.5, hd: 0.5 }, angerLiftProgress: 0, angerSlamProgress: 0,
    angerAfterImpact: 0, angerElapsed: 0,
    // Gamepad anger: the flip's stage and the pad's grips ({L, R} world points).
    padAngerStage: null, padGrip: { L: v3(), R: v3() },
    // Gamepad use: a goal per typing leg id, or null; tablet use: a goal per side ({L, R}, each or null).
    gamepadGoal: null, tabletGoal: null,
  };
}

// Keyboard anger: a shattered board pushes the gripping legs out over its first 210 ms.
const SHATTER_PUSH_MS = 210;

const SUPPORT_X = Object.freeze([1.18, 0.98]);
const SUPPORT_DZ = Object.freeze([0.38, -0.26]);

// Writes leg's goal (out {x, y, z}), knee lift and outward amount, rate and frame ("world" or "body") for this frame.
function computeSpiderLegGoal(c, leg, out) {
  const P = c.P;
  const r = leg.r;
  const k = leg.slot;
  const now = c.now;
  const sway = c.reduceMotion ? 0 : 1;
  const front = leg.slot === 0;
  const typing = leg.role === 'type';
  const support = k - 2;
  out.lift = 0.26 * c.scale;
  out.out = 0.2 * c.scale;
  out.rate = typing ? 36 : 18;
  out.frame = 'world';
  const a = c.actor;
  if (a) {
    if (front && a.pawMode === 'wave_greet') {
      const G = 0.14 * Math.sin(0.02 * now) * Math.max(0.35, a.pawSwipe || 0);
      set(out, P.x + r * (0.58 + 0.3 * G), P.y + 0.18 + 0.35 * Math.abs(G), P.z + 0.42);
      return out;
    }
    if ((a.inBoxTuck || 0) >= 0.5) {
      set(out, P.x + r * (0.62 - 0.04 * k), Math.max(0.06, P.y - 0.56), P.z + 0.1 * (1.1 - k));
      out.lift = 0.15;
      out.out = 0.13;
      return out;
    }
    const M = (a.stepPhase || 0) + (leg.slot % 2 === (leg.side === 'L' ? 0 : 1) ? PI : 0);
    const amp = a.stepAmp || 0;
    set(out, P.x + r * (0.92 - 0.06 * k), Math.max(0.05, P.y - 1.02 + 0.24 * Math.max(0, Math.sin(M)) * amp), P.z + 0.24 * (1.4 - k) + 0.18 * Math.cos(M) * amp);
    out.lift = 0.34 + 0.45 * Math.max(0, Math.sin(M)) * amp;
    return out;
  }
  if (c.sleepBlend > 0.5) {
    set(out, P.x + r * (0.7 - 0.045 * k), P.y + 0.18 - 0.1 * k + 0.02 * sway * Math.sin(0.002 * now + k), P.z + 0.16 * (1.5 - k));
    out.lift = -0.14;
    out.out = 0.14;
    out.rate = 18;
    return out;
  }
  if (c.breakBlend > 0.35) {
    const angle = lerp(0.75, -0.95, k / 3);
    const reach = (0.76 + (k % 2 ? 0.08 : 0)) * c.scale;
    const paddle = c.crawling && sway ? 0.1 * Math.sin(0.03 * now + 1.6 * k + (r > 0 ? PI : 0)) : 0;
    const tap = c.inspecting && front && sway ? 0.06 * Math.max(0, Math.sin(0.04 * now)) : 0;
    set(out, P.x + r * Math.cos(angle + paddle) * reach, P.y + Math.sin(angle + paddle) * reach * 0.85 + tap, P.z + 0.05);
    out.rate = 18;
    return out;
  }
  if (c.padAngerStage) {
    if (!typing) {
      set(out, P.x + r * (1.12 + 0.18 * support), 0.04, P.z - 0.18 - 0.24 * support);
      return out;
    }
    if (c.padAngerStage === 'lift' || c.padAngerStage === 'slam') {
      const g = c.padGrip[leg.side];
      set(out, g.x, g.y, g.z + (front ? 0.06 : -0.06));
      return out;
    }
    const s = 0.14 * sway * Math.sin(0.03 * now + k);
    set(out, P.x + r * (1.42 - 0.12 * k + 0.5 * Math.abs(s)), P.y + 0.62 - 0.26 * k + s, P.z + 0.48);
    return out;
  }
  if (c.angerStage) {
    const stage = c.angerStage;
    if (!typing) {
      const lift = stage === 'lift' || stage === 'slam' ? c.angerLiftProgress : 0;
      const slam = stage === 'slam' ? c.angerSlamProgress : 0;
      const x = (k === 2 ? 1.24 : 1.04) + 0.1 * lift + 0.08 * slam;
      set(out, P.x + r * x, 0.03, k === 2 ? c.Z + 0.34 - 0.12 * lift : c.Z - 0.28 - 0.14 * lift);
      return out;
    }
    const b = c.angerBoard;
    const gripZ = b.cz + (k === 0 ? 0.44 : -0.52) * b.hd;
    if (stage === 'lift' || stage === 'slam') {
      // On the board's side edges, in the board's frame (it lifts and tilts with them).
      set(out, b.cx + r * (b.hw - 0.015), stage === 'slam' ? 0.082 : 0.085, gripZ);
      out.frame = 'board';
      out.rate = 52;
      return out;
    }
    if (stage === 'shattered' && c.angerAfterImpact < SHATTER_PUSH_MS) {
      const q = clamp01(c.angerAfterImpact / SHATTER_PUSH_MS);
      const tremble = 0.02 * (1 - q) * sway * Math.sin(0.09 * now + 1.7 * k + (r > 0 ? PI : 0));
      set(out, b.cx + r * (b.hw - 0.015 + 0.08 + 0.05 * q), 0.082 + tremble, gripZ + 0.6 * tremble);
      out.frame = 'board';
      return out;
    }
    if (stage === 'reassemble') {
      set(out, P.x + 1.12 * r, P.y + 0.14, P.z + 0.62);
      return out;
    }
    const s = 0.14 * sway * Math.sin(0.03 * now + k);
    set(out, P.x + r * (1.46 - 0.12 * k + 0.5 * Math.abs(s)), P.y + 0.66 - 0.28 * k + s, P.z + 0.48);
    return out;
  }
  const ow = c.offWork;
  if (ow) {
    if (ow.phase === 'remind') {
      if (typing) {
        homePoint(c, leg, out);
        out.y = 0.52 - 0.34 * ow.remindTap;
        out.lift = 0.36;
      } else set(out, P.x + r * SUPPORT_X[support], 0.04, c.Z + SUPPORT_DZ[support]);
      return out;
    }
    if (ow.phase === 'celebrate') {
      const f = Math.sin(11.5 * ow.cheerT + 1.15 * k + (r > 0 ? PI : 0));
      if (typing) set(out, P.x + r * (1.08 + 0.18 * Math.abs(f)), P.y + 0.62 + 0.34 * f - 0.14 * k, P.z + 0.42);
      else set(out, P.x + r * SUPPORT_X[support], 0.05 + 0.24 * Math.max(0, f), c.Z + SUPPORT_DZ[support]);
      return out;
    }
    if (typing) {
      if (front && r > 0) set(out, P.x + 1.12 + 0.22 * ow.wave, P.y + 0.68, P.z + 0.42);
      else set(out, P.x + 0.96 * r, 0.44, c.rearZ + c.unit);
    } else set(out, P.x + r * SUPPORT_X[support], 0.04, c.Z);
    return out;
  }
  const act = c.act;
  const p = c.actProg;
  const N = Math.sin(PI * p);
  if (act === 'spider_spin' || c.spinYaw > 0.35) {
    out.frame = 'spin';
    out.lift = 0.18 * c.scale;
    out.out = 0.24 * c.scale;
    out.rate = 46;
    return out;
  }
  if (act === 'silk_dangle') {
    const f = (0.14 + 0.35 * c.dangleSway) * sway * Math.sin(0.0052 * now + k);
    set(out, P.x + r * (0.74 - 0.055 * k), P.y - 0.38 - 0.045 * k + f, P.z + 0.16 * (1.4 - k));
    return out;
  }
  if (act === 'spider_tickle' && (!c.actSide || c.actSide === r)) {
    set(out, P.x + r * (0.62 + 0.045 * k), P.y + 0.2 - 0.08 * k + 0.12 * sway * Math.sin(0.03 * now + k), P.z + 0.44 - 0.12 * k);
    return out;
  }
  if (c.recycleLegs && typing) {
    const m = c.recycleLegs;
    const tgt = m.target || P;
    if (m.mode === 'weave') {
      const rad = k === 0 ? 0.34 : 0.44;
      const ang = 0.008 * now + (r > 0 ? PI : 0) + k;
      set(out, tgt.x + Math.cos(ang) * rad, tgt.y + Math.sin(ang) * rad * 0.6, tgt.z);
    } else if (m.mode === 'kick') {
      if (r > 0) set(out, P.x + 0.9 + 0.2 * Math.max(0, Math.sin(0.03 * now)), P.y + 0.1, P.z + 0.5);
      else set(out, P.x - 0.9, 0.04, c.Z + 0.3);
    } else if (m.mode === 'guard') set(out, P.x + r * 0.36, P.y + 0.1 - 0.1 * k, P.z + 0.7);
    else set(out, lerp(P.x + r * 0.4, tgt.x, 0.8), lerp(P.y, tgt.y, 0.8), lerp(P.z + 0.5, tgt.z, 0.8));
    return out;
  }
  if (act === 'groom_legs' && front) {
    const f = 0.08 * sway * Math.sin(0.026 * now);
    set(out, P.x + r * (0.17 + 0.4 * f), P.y - 0.18 + Math.abs(f), P.z + 0.68);
    return out;
  }
  if (act === 'leg_tap_dance') {
    const f = Math.max(0, Math.sin(0.024 * now + 1.4 * k + (r > 0 ? PI : 0))) * sway;
    set(out, P.x + r * (0.9 + (k % 2 ? 0.18 : 0)), 0.14 + 0.34 * f, c.Z + 0.3 * (1.5 - k) + 0.26);
    return out;
  }
  if (act === 'spider_shy_peek' && front) {
    if (p >= 0.44 && p <= 0.66) set(out, P.x + 0.66 * r, P.y + 0.04, P.z + 0.64);
    else {
      const f = 0.04 * sway * Math.sin(0.02 * now);
      set(out, P.x + r * (0.24 + f), P.y + 0.06 + Math.abs(f), P.z + 0.68);
    }
    return out;
  }
  if (act === 'spider_high_five' && front && c.actSide === r) {
    const f = Math.sin(4 * PI * p) * N;
    set(out, P.x + r * (0.76 + 0.18 * f), P.y + 0.46 + 0.08 * Math.abs(f), P.z + 0.62);
    return out;
  }
  if (act === 'spider_front_wave' && front) {
    // The left leg half a wave (a quarter of the act) behind the right.
    const q = r < 0 ? p - 0.25 : p;
    const w = Math.sin(4 * PI * q) * N;
    set(out, P.x + r * (0.86 + 0.16 * w), P.y + 0.34 + 0.16 * Math.max(0, Math.sin(4 * PI * q)) * N, P.z + 0.56);
    return out;
  }
  if (act === 'spider_tiptoe_bob') {
    const f = 0.1 * Math.max(0, Math.sin(4 * PI * p)) * sway;
    if (typing) {
      homePoint(c, leg, out);
      out.y = 0.4 + f;
      out.x = lerp(out.x, P.x, 0.2 * N);
    } else set(out, P.x + r * (SUPPORT_X[support] - 0.09 * N), 0.03 + f, c.Z + SUPPORT_DZ[support] - 0.04 * N);
    return out;
  }
  if (c.retract > 0.08 && typing) {
    set(out, P.x + r * (0.64 + 0.16 * k), 0.38 + 0.28 * c.retract, 0.72 - 0.12 * c.retract);
    return out;
  }
  if (typing && c.gamepadBlend > 0.35 && c.gamepadGoal) {
    const g = c.gamepadGoal[leg.id];
    if (g) {
      set(out, g.x, g.y - (front ? 0.025 : 0), g.z);
      return out;
    }
  }
  if (typing && c.tabletBlend > 0.35) {
    const g = front && c.tabletGoal ? c.tabletGoal[leg.side] : null;
    if (g) set(out, g.x, g.y, g.z);
    else set(out, r * 1.06, 0.09, c.tabletZ - 0.36);
    return out;
  }
  // Default: typing legs over the home keys, support legs standing beside.
  if (typing) {
    homePoint(c, leg, out);
    out.y = 0.44 + (c.petting ? 0.08 + 0.18 * Math.max(0, Math.sin(0.012 * now + k)) * sway : 0.025 * sway * Math.sin(0.003 * now + 1.7 * k + (r > 0 ? 1 : 0)));
    const snow = c.snow;
    if (snow && snow.active && front && !leg.held && !(now - leg.tapAt < T.STRIKE_MS + T.DWELL_MS)) {
      const b = Math.max(0, (snow.pawBrush || 0) * r);
      const w = clamp(0.85 * snow.env + 0.35 * b, 0, 1);
      out.x = lerp(out.x, P.x + r * (0.26 + 0.22 * b), w);
      out.y = lerp(out.y, P.y + 0.32 + 0.24 * b, w);
      out.z = lerp(out.z, P.z + 0.34, w);
      out.lift = lerp(out.lift, 0.34, w);
    }
    return out;
  }
  const spread = c.petting ? 0.08 : 0;
  set(out, clamp(P.x + r * (SUPPORT_X[support] + spread), c.X - (c.W + 0.28), c.X + (c.W + 0.28)), 0.03, c.Z + SUPPORT_DZ[support]);
  return out;
}

// A typing leg's home point over the keyboard (y left to the caller).
function homePoint(c, leg, out) {
  const U = c.unit;
  out.x = c.X + (leg.home - 0.5) * 15 * U;
  out.y = 0.44;
  out.z = c.rearZ + (leg.slot === 0 ? 0.85 : 1.55) * U;
  return out;
}

// The world position of a key struck at position nx (0..1) and row (0..4), for keys that have no object.
function spiderKeyPointAt(c, nx, row, out) {
  out.x = c.X + (nx - 0.5) * 15 * c.unit;
  out.z = c.rearZ + (row + 0.5) * c.unit;
  out.y = c.keyTop;
  return out;
}

// --- Leg decorations ---

const DECOR = Object.freeze({
  socks: { at: 0.63, len: 0.74, min: 0.86 }, socks_open: { at: 0.56, len: 0.64, min: 0.86 }, chef_sleeves: { at: 0.44, len: 0.56, min: 0.88 },
});

// Where one unit of a leg decoration sits on its leg: position, its up axis (unit y) and scale; `kind` as the
// group's `legDecorKind`, K knee, Tp tip, n leg scale, g the group's custom scale.
function computeSpiderLegDecorPlacement(kind, K, Tp, n, g = 1, r = 1, outward = { x: 1, z: 0 }, out = { pos: v3(), up: v3(), scale: v3(), euler: null, tipCap: null }) {
  const dx = K.x - Tp.x;
  const dy = K.y - Tp.y;
  const dz = K.z - Tp.z;
  const raw = Math.hypot(dx, dy, dz);
  const len = Math.max(0.08, raw);
  const ux = raw > 1e-9 ? dx / raw : 0;
  const uy = raw > 1e-9 ? dy / raw : 1;
  const uz = raw > 1e-9 ? dz / raw : 0;
  const gs = typeof g === 'number' && g > 0 ? g : 1;
  out.euler = null;
  out.tipCap = null;
  out.forward = null;
  const along = (f) => set(out.pos, K.x + (Tp.x - K.x) * f, K.y + (Tp.y - K.y) * f, K.z + (Tp.z - K.z) * f);
  const d = DECOR[kind];
  if (d) {
    along(d.at);
    set(out.up, ux, uy, uz);
    const across = n * Math.max(d.min, gs);
    set(out.scale, across, (len * d.len) / 0.9, across);
    if (kind === 'socks') out.tipCap = { x: Tp.x, y: Tp.y, z: Tp.z, scale: n * Math.max(0.86, gs) };
    return out;
  }
  if (kind === 'boots') {
    set(out.pos, Tp.x + ux * 0.012 * n * gs, Tp.y + uy * 0.012 * n * gs, Tp.z + uz * 0.012 * n * gs);
    set(out.up, ux, uy, uz);
    const across = n * Math.max(0.88, gs);
    set(out.scale, across, n * gs, across);
    out.forward = set(out._forward || (out._forward = v3()), outward.x, 0, Math.max(0.18, outward.z + 0.45));
    return out;
  }
  if (kind === 'bows') {
    along(0.34);
    set(out.up, ux, uy, uz);
    out.euler = { x: 0.12, y: Math.atan2(outward.x, Math.max(0.24, outward.z + 0.55)), z: r < 0 ? 0.14 : -0.14 };
    const s = n * gs * 1.18;
    set(out.scale, s, s, s);
    return out;
  }
  along(0.78);
  set(out.up, -ux, -uy, -uz);
  set(out.scale, n * gs, n * gs, n * gs);
  return out;
}

export {
  SPIDER_LEG_TABLE, SPIDER_LEG_TIMING, createSpiderLegRig, computeSpiderLegCost, chooseSpiderTypingLeg, startSpiderStrike,
  computeSpiderStrikeTip, isSpiderLegPressing, computeSpiderKnee, createSpiderLegContext, computeSpiderLegGoal,
  homePoint as computeSpiderLegHome, spiderKeyPointAt, computeSpiderLegDecorPlacement,
};
