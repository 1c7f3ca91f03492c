// The clothesline's motion: each hanger is a damped torsion pendulum around its peg, moved by a breeze,
// by the cursor sweeping across it and by impulses; neighbours pick up part of each push and the rope
// flexes as a damped spring. Degrees, degrees per second, seconds (cursor times in ms), rope in px.
// No document access and no allocation per step.

const U32 = 4294967295;
const CLOCK_LIMIT = 1e15;
const ROPE_MIN = -1.5;
const ROPE_MAX = 2.5;
const INV_BREEZE_NORM = 1 / 1.45;
// Rotation steps of at most 0.05 s (under 0.12 rad at the fastest wave) keep the series below exact
// to about 1e-10 per step.
const WAVE_ROTATE_MAX_S = 0.05;
const WAVE_EXACT_EVERY = 240;

// Advances (s[i], c[i]) = (sin a, cos a) to a + d with a short series for sin d and cos d.
function rotate(s, c, i, d) {
  const d2 = d * d;
  const sd = d * (1 - d2 * (1 / 6 - d2 / 120));
  const cd = 1 - d2 * (0.5 - d2 * (1 / 24 - d2 / 720));
  const si = s[i];
  const ci = c[i];
  s[i] = si * cd + ci * sd;
  c[i] = ci * cd - si * sd;
}

function toNumber(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}

function clamp(x, lo, hi) {
  if (Number.isNaN(x)) return lo > 0 ? lo : hi < 0 ? hi : 0;
  return Math.min(hi, Math.max(lo, x));
}

function finiteOr(value, fallback) {
  const n = toNumber(value);
  return Number.isFinite(n) ? n : fallback;
}

// 32-bit FNV-1a over UTF-16 units with a final avalanche, unsigned.
function hashKey(text) {
  let h = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  h ^= h >>> 16;
  h = Math.imul(h, 2246822507);
  h ^= h >>> 13;
  h = Math.imul(h, 3266489909);
  h ^= h >>> 16;
  return h >>> 0;
}

function keyRandom(key, salt) {
  return hashKey(`${key}#${salt}`) / U32;
}

function configure(item) {
  const rA = keyRandom(item.key, 'amp');
  const r1 = keyRandom(item.key, 'w1');
  const r2 = keyRandom(item.key, 'w2');
  item.p1 = 2 * Math.PI * keyRandom(item.key, 'p1');
  item.p2 = 2 * Math.PI * keyRandom(item.key, 'p2');
  if (item.kind === 'card') {
    item.naturalFreq = 5.4;
    item.damping = 2.4;
    item.cursorSensitivity = 1;
    item.breezeAmpDeg = 1.55 + 0.42 * rA;
    item.maxAngleDeg = 9.5;
    item.w1 = 1.02 + 0.24 * r1;
    item.w2 = 1.88 + 0.34 * r2;
  } else if (item.itemCount > 0) {
    const e = Math.min(item.itemCount - 1, 6) * 0.03;
    item.naturalFreq = Math.max(3.22, 3.4 - e);
    item.damping = 2.35;
    item.cursorSensitivity = Math.max(0.32, 0.38 - 0.6 * e);
    item.breezeAmpDeg = 1.12 + 0.22 * rA;
    item.maxAngleDeg = 6.5;
    item.w1 = 0.72 + 0.18 * r1;
    item.w2 = 1.36 + 0.26 * r2;
  } else {
    item.naturalFreq = 3.9;
    item.damping = 2.2;
    item.cursorSensitivity = 0.54;
    item.breezeAmpDeg = 1.28 + 0.22 * rA;
    item.maxAngleDeg = 6.5;
    item.w1 = 0.82 + 0.18 * r1;
    item.w2 = 1.52 + 0.26 * r2;
  }
  item.baseK = item.naturalFreq * item.naturalFreq;
  item.maxOmega = 14 * item.maxAngleDeg;
  item.baseTilt = clamp(item.baseTilt, -item.maxAngleDeg, item.maxAngleDeg);
}

function createClotheslinePhysics({ neighborRipple, reduceMotion = false } = {}) {
  let items = [];
  // The step reads and writes flat arrays: one per quantity, indexed like `items`.
  let angle = new Float64Array(0);
  let omega = new Float64Array(0);
  let params = { K: angle, damp: angle, amp: angle, maxA: angle, maxW: angle, w1: angle, w2: angle, p1: angle, p2: angle, tilt: angle };
  // The two breeze waves of each item as (sin, cos) pairs at `waveClock`, advanced by rotation between
  // close frames and recomputed exactly after a jump or every WAVE_EXACT_EVERY steps.
  let wave = { s1: angle, c1: angle, s2: angle, c2: angle };
  let waveClock = NaN;
  let waveSteps = 0;
  let focused = -1;
  let ropeU = 0;
  let ropeV = 0;
  let clock = 0;
  let reduce = !!reduceMotion;
  const ripple = Number.isFinite(toNumber(neighborRipple)) ? clamp(toNumber(neighborRipple), 0, 1) : 0.42;
  const cursor = { x: 0, y: 0, t: 0, has: false };
  const out = { angles: angle, ropeFlexPx: 0 };

  function settle() {
    for (let i = 0; i < items.length; i += 1) {
      angle[i] = i === focused ? 0 : params.tilt[i];
      omega[i] = 0;
    }
    ropeU = 0;
    ropeV = 0;
    out.ropeFlexPx = 0;
  }

  function syncItems(list) {
    const previous = new Map(items.map((item, i) => [item.key, { item, angle: angle[i], omega: omega[i] }]));
    const used = new Set();
    const next = [];
    (Array.isArray(list) ? list : []).forEach((raw, index) => {
      let key = typeof raw?.key === 'string' && raw.key ? raw.key : `idx:${index}`;
      if (used.has(key)) {
        let n = 1;
        while (used.has(`${key}#${n}`)) n += 1;
        key = `${key}#${n}`;
      }
      used.add(key);
      const item = {
        key,
        kind: raw?.kind === 'pocket' ? 'pocket' : 'card',
        itemCount: Math.max(0, Math.floor(finiteOr(raw?.itemCount, 0))),
        baseTilt: finiteOr(raw?.baseTilt, 0),
        lastSweepMs: -Infinity,
        lastSweepDir: 0,
        lastSweepX: 0,
        cursorInside: false,
      };
      configure(item);
      next.push(item);
    });
    const n = next.length;
    const make = () => new Float64Array(n);
    const nextAngle = make();
    const nextOmega = make();
    const p = { K: make(), damp: make(), amp: make(), maxA: make(), maxW: make(), w1: make(), w2: make(), p1: make(), p2: make(), tilt: make() };
    next.forEach((item, i) => {
      p.K[i] = item.baseK;
      p.damp[i] = item.damping;
      p.amp[i] = item.breezeAmpDeg;
      p.maxA[i] = item.maxAngleDeg;
      p.maxW[i] = item.maxOmega;
      p.w1[i] = item.w1;
      p.w2[i] = item.w2;
      p.p1[i] = item.p1;
      p.p2[i] = item.p2;
      p.tilt[i] = item.baseTilt;
      const old = previous.get(item.key);
      if (old) {
        nextAngle[i] = clamp(old.angle, -item.maxAngleDeg, item.maxAngleDeg);
        nextOmega[i] = Number.isFinite(old.omega) ? clamp(old.omega, -item.maxOmega, item.maxOmega) : 0;
        item.lastSweepMs = old.item.lastSweepMs;
        item.lastSweepDir = old.item.lastSweepDir;
        item.lastSweepX = old.item.lastSweepX;
        item.cursorInside = old.item.cursorInside;
      } else {
        nextAngle[i] = item.baseTilt;
      }
    });
    items = next;
    angle = nextAngle;
    omega = nextOmega;
    params = p;
    wave = { s1: make(), c1: make(), s2: make(), c2: make() };
    waveClock = NaN;
    out.angles = angle;
    if (focused >= items.length) focused = -1;
    if (reduce) settle();
  }

  function push(i, dv) {
    if (!Number.isInteger(i) || i < 0 || i >= items.length || !Number.isFinite(dv) || dv === 0) return;
    omega[i] = clamp(omega[i] + dv, -params.maxW[i], params.maxW[i]);
  }

  function pushRippling(i, dv) {
    push(i, dv);
    if (ripple > 0) {
      push(i - 1, dv * ripple);
      push(i + 1, dv * ripple);
    }
  }

  function kickRope(k) {
    if (!Number.isFinite(k)) return;
    ropeV = clamp(ropeV + k, -26, 26);
  }

  function impulseItem(i, dv, withRipple = true) {
    const value = toNumber(dv);
    if (reduce || !Number.isInteger(i) || i < 0 || i >= items.length || !Number.isFinite(value) || value === 0) return;
    if (withRipple) pushRippling(i, value);
    else push(i, value);
    kickRope(clamp(Math.abs(value) * 0.14, 0, 12));
  }

  function applyCursorSweep({ x, y, vx, vy, rects, nowMs } = {}) {
    const px = toNumber(x);
    const py = toNumber(y);
    if (reduce || !Number.isFinite(px) || !Number.isFinite(py)) return 0;
    const stamp = toNumber(nowMs);
    const now = Number.isFinite(stamp) && Math.abs(stamp) <= 1e18 ? stamp : clock * 1000;
    const recent = cursor.has && now > cursor.t && now - cursor.t <= 160;
    const dt = recent ? Math.max(0.004, (now - cursor.t) / 1000) : 0;
    const rawVx = toNumber(vx);
    const rawVy = toNumber(vy);
    const velX = clamp(Number.isFinite(rawVx) ? rawVx : recent ? (px - cursor.x) / dt : 0, -100000, 100000);
    const velY = clamp(Number.isFinite(rawVy) ? rawVy : recent ? (py - cursor.y) / dt : 0, -100000, 100000);
    const sweepL = recent ? Math.min(cursor.x, px) : px;
    const sweepR = recent ? Math.max(cursor.x, px) : px;
    const sweepT = recent ? Math.min(cursor.y, py) : py;
    const sweepB = recent ? Math.max(cursor.y, py) : py;
    cursor.x = px;
    cursor.y = py;
    cursor.t = now;
    cursor.has = true;
    const list = Array.isArray(rects) ? rects : [];
    const n = Math.min(items.length, list.length);
    for (let i = n; i < items.length; i += 1) items[i].cursorInside = false;
    if (n === 0) return 0;
    const horizontal = Math.abs(velX) >= 28;
    const vertical = !horizontal && Math.abs(velY) >= 75;
    let pushed = 0;
    for (let i = 0; i < n; i += 1) {
      const item = items[i];
      const r = list[i];
      const left = toNumber(r?.left);
      const top = toNumber(r?.top);
      const right = toNumber(r?.right);
      const bottom = toNumber(r?.bottom);
      if (![left, top, right, bottom].every(Number.isFinite) || right <= left || bottom <= top) {
        item.cursorInside = false;
        continue;
      }
      const gl = left - 22;
      const gr = right + 22;
      const gt = top - 18;
      const gb = bottom + 18;
      const inside = px >= gl && px <= gr && py >= gt && py <= gb;
      const crossed = sweepR >= gl && sweepL <= gr && sweepB >= gt && sweepT <= gb;
      if (!inside && !crossed) {
        item.cursorInside = false;
        continue;
      }
      const wasInside = item.cursorInside;
      item.cursorInside = inside;
      if ((!horizontal && !vertical) || now - item.lastSweepMs < 95) continue;
      let dv;
      let dir;
      if (horizontal) {
        dv = clamp(-velX * 0.095, -84, 84);
        dir = velX > 0 ? 1 : -1;
      } else {
        const side = px <= (left + right) / 2 ? -1 : 1;
        dv = side * clamp(Math.abs(velY) * 0.045, 8, 34);
        dir = -side;
      }
      if (wasInside && dir === item.lastSweepDir && Math.abs(px - item.lastSweepX) < 24) continue;
      dv *= item.cursorSensitivity;
      item.lastSweepMs = now;
      item.lastSweepDir = dir;
      item.lastSweepX = px;
      pushRippling(i, dv);
      kickRope(clamp(Math.abs(dv) * 0.1 + velY * 0.006, -8, 11));
      pushed += 1;
    }
    return pushed;
  }

  function step(dt, time, options) {
    const d = toNumber(dt);
    const h = Number.isFinite(d) && d > 0 ? Math.min(0.05, d) : 0;
    const t = toNumber(time);
    if (Number.isFinite(t) && Math.abs(t) <= CLOCK_LIMIT) clock = t;
    else {
      clock += h;
      if (Math.abs(clock) > CLOCK_LIMIT) clock = 0;
    }
    const reduceNow = options && typeof options.reduceMotion === 'boolean' ? options.reduceMotion : reduce;
    if (reduceNow) {
      settle();
      return out;
    }
    const n = items.length;
    const { K, damp, amp, maxA, maxW, w1, w2, p1, p2, tilt } = params;
    if (h === 0) {
      for (let i = 0; i < n; i += 1) angle[i] = clamp(angle[i], -maxA[i], maxA[i]);
      ropeU = clamp(ropeU, ROPE_MIN, ROPE_MAX);
      out.ropeFlexPx = ropeU;
      return out;
    }
    const c = clock;
    const { s1, c1, s2, c2 } = wave;
    const delta = c - waveClock;
    const exact = !(delta > 0 && delta <= WAVE_ROTATE_MAX_S) || waveSteps >= WAVE_EXACT_EVERY;
    if (exact) waveSteps = 0;
    else waveSteps += 1;
    waveClock = c;
    let breezeSum = 0;
    for (let i = 0; i < n; i += 1) {
      if (exact) {
        const a1 = w1[i] * c + p1[i];
        const a2 = w2[i] * c + p2[i];
        s1[i] = Math.sin(a1);
        c1[i] = Math.cos(a1);
        s2[i] = Math.sin(a2);
        c2[i] = Math.cos(a2);
      } else {
        rotate(s1, c1, i, w1[i] * delta);
        rotate(s2, c2, i, w2[i] * delta);
      }
      const b = (s1[i] + 0.45 * s2[i]) * INV_BREEZE_NORM;
      const k = K[i];
      let acc;
      let target;
      if (i === focused) {
        target = 0;
        acc = -1.45 * k * angle[i] - 2.15 * damp[i] * omega[i] + k * b * amp[i] * 0.08;
      } else {
        target = tilt[i];
        acc = -k * (angle[i] - target) - damp[i] * omega[i] + k * b * amp[i];
      }
      const limW = maxW[i];
      let w = omega[i] + acc * h;
      w = w > limW ? limW : w < -limW ? -limW : w;
      let a = angle[i] + w * h;
      const limA = maxA[i];
      if (a > limA) {
        a = limA;
        if (w > 0) w = 0;
      } else if (a < -limA) {
        a = -limA;
        if (w < 0) w = 0;
      } else if (a !== a) {
        a = target;
        w = 0;
      }
      angle[i] = a;
      omega[i] = w;
      breezeSum += b;
    }
    const rest = n ? clamp((breezeSum / n) * 0.32, -0.4, 0.4) : 0;
    const acc = -56 * (ropeU - rest) - 6.4 * ropeV;
    let v = clamp(ropeV + acc * h, -40, 40);
    let u = ropeU + v * h;
    if (u > ROPE_MAX) {
      u = ROPE_MAX;
      if (v > 0) v = 0;
    } else if (u < ROPE_MIN) {
      u = ROPE_MIN;
      if (v < 0) v = 0;
    } else if (Number.isNaN(u)) {
      u = 0;
      v = 0;
    }
    ropeU = u;
    ropeV = v;
    out.ropeFlexPx = u;
    return out;
  }

  function setFocusedIndex(i) {
    focused = Number.isInteger(i) && i >= 0 && i < items.length ? i : -1;
  }

  function setReduceMotion(on) {
    reduce = !!on;
    if (reduce) settle();
  }

  function clearCursor() {
    cursor.has = false;
    for (const item of items) item.cursorInside = false;
  }

  function reset() {
    clearCursor();
    for (const item of items) {
      item.lastSweepMs = -Infinity;
      item.lastSweepDir = 0;
      item.lastSweepX = 0;
    }
    const keep = focused;
    focused = -1;
    settle();
    focused = keep;
  }

  return {
    syncItems,
    setFocusedIndex,
    setReduceMotion,
    step,
    applyCursorSweep,
    impulseItem,
    clearCursor,
    reset,
  };
}

export { createClotheslinePhysics, hashKey };
