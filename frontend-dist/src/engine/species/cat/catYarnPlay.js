// A ball of yarn the cat bats during a break: ball physics, bats, pokes and the trailing rope.
import { random } from '../../random.js?v=1';

const YARN_R = 0.23;
const YARN_Z = 1;
const YARN_PAW_CLEAR = 0.155;
const ROPE_NODES = 12;
const ROPE_SEG = 0.07;
const GRAVITY = 10.2;
const WALL_X = 0.88;
const LEAVE_X = 2.45;
const BAT_IMPULSE_MS = 78;
const BAT_END_MS = 280;

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const between = (lo, hi) => lo + (hi - lo) * random();

function createYarnState() {
  const rope = [];
  for (let i = 0; i < ROPE_NODES; i += 1) rope.push({ x: 2.2 + i * ROPE_SEG, y: 0.032, z: YARN_Z, px: 2.2 + i * ROPE_SEG, py: 0.032, pz: YARN_Z });
  return {
    x: 2.2, y: YARN_R, z: YARN_Z, vx: 0, vy: 0, spinZ: 0, spinX: 0, nextBatAt: 0, batSide: null, batAt: 0,
    batApplied: false, batCount: 0, pokeAt: -Infinity, lastSide: 'R', leaving: false, visible: false, wasBreak: false,
    scale: 0.01, shadowScale: 1, shadowOpacity: 0.19, rope,
  };
}

function layRope(y) {
  for (let i = 0; i < y.rope.length; i += 1) {
    const n = y.rope[i];
    n.x = y.x + Math.sign(y.x || 1) * (YARN_R + i * ROPE_SEG);
    n.y = 0.032;
    n.z = y.z + 0.02 * i;
    n.px = n.x;
    n.py = n.y;
    n.pz = n.z;
  }
}

// Put away with no break: a step would only note that (what it does then, without the step's numbers).
function isYarnAtRest(y, onBreak) {
  if (onBreak || y.visible) return false;
  y.wasBreak = false;
  return true;
}

// One step of the yarn; `hooks.onSound(kind)` hears "bat". Answers whether the ball is shown.

function stepYarnState(y, now, dt, onBreak, deskDir = 1, { breakBlend = onBreak ? 1 : 0, reduceMotion = false, onSound } = {}) {
  const h = clamp(typeof dt === 'number' && dt - dt === 0 ? dt : 0.016, 0.001, 0.05);
  if (onBreak && !y.wasBreak) {
    y.visible = true;
    y.leaving = false;
    y.x = 2.05 * deskDir;
    y.y = YARN_R + 0.12;
    y.z = YARN_Z;
    y.vx = -2.35 * deskDir;
    y.vy = 1.35;
    y.batSide = null;
    y.batCount = 0;
    y.nextBatAt = now + 720;
    layRope(y);
  } else if (!onBreak && y.wasBreak && y.visible) {
    y.leaving = true;
    y.vx = 4.2 * (y.x >= 0 ? 1 : -1);
    y.vy = 0.75;
    y.batSide = null;
  }
  y.wasBreak = onBreak;
  if (!y.visible) return false;
  if (reduceMotion) {
    y.x = onBreak ? 0.18 * deskDir : 2.5 * deskDir;
    y.y = YARN_R;
    y.vx = 0;
    y.vy = 0;
    if (!onBreak) y.visible = false;
  } else {
    // Batting
    if (!y.leaving && onBreak) {
      if (!y.batSide && now >= y.nextBatAt && y.y - YARN_R <= 0.24 && Math.abs(y.x) <= 0.86
        && (Math.abs(y.vx) < 0.82 || Math.sign(y.vx) === -Math.sign(y.x))) {
        let side = y.x >= 0 ? 'R' : 'L';
        if (Math.abs(y.x) <= 0.16) side = y.lastSide === 'R' ? 'L' : 'R';
        y.batSide = side;
        y.batAt = now;
        y.batApplied = false;
      }
      if (y.batSide && !y.batApplied && now - y.batAt >= BAT_IMPULSE_MS) {
        y.batApplied = true;
        y.batCount += 1;
        const away = y.batSide === 'R' ? -1 : 1;
        if (y.batCount % 3 === 0) {
          y.vx = away * between(1.65, 2.1);
          y.vy = between(2.65, 3.1);
        } else {
          y.vx = away * between(1.95, 2.5);
          y.vy = between(0.72, 1.07);
        }
        y.lastSide = y.batSide;
        if (onSound) onSound('bat');
      }
      if (y.batSide && now - y.batAt >= BAT_END_MS) {
        y.batSide = null;
        y.nextBatAt = now + between(680, 1160);
      }
    }
    // Physics
    y.vy -= GRAVITY * h;
    y.x += y.vx * h;
    y.y += y.vy * h;
    const onDesk = y.y <= YARN_R + 1e-4;
    if (y.y < YARN_R) {
      y.y = YARN_R;
      y.vy = y.vy < -0.72 ? -y.vy * 0.54 : 0;
    }
    y.vx *= Math.exp(-(onDesk ? 1.42 : 0.22) * h);
    if (!y.leaving) {
      // Only a ball moving outward meets a wall: one that enters from outside rolls in.
      if (y.x > WALL_X && y.vx > 0) {
        y.x = WALL_X;
        y.vx = -(Math.abs(y.vx) * 0.65 + 0.35);
      } else if (y.x < -WALL_X && y.vx < 0) {
        y.x = -WALL_X;
        y.vx = Math.abs(y.vx) * 0.65 + 0.35;
      }
    }
    y.spinZ -= (y.vx * h) / YARN_R;
    y.spinX += (0.32 * Math.abs(y.vx) + 0.4 * Math.max(0, y.vy)) * h;
    if (y.leaving && (Math.abs(y.x) > LEAVE_X || breakBlend < 0.02)) y.visible = false;
    stepRope(y, h, now);
  }
  const height = y.y - YARN_R;
  y.scale = clamp(breakBlend * 1.15, 0.01, 1);
  y.shadowScale = Math.max(0.35, 1 - 0.42 * height);
  y.shadowOpacity = clamp(0.19 * (1 - 0.55 * height), 0.04, 0.19);
  return y.visible;
}

function stepRope(y, h, now) {
  const rope = y.rope;
  const first = rope[0];
  const second = rope[1];
  let dx = second.x - y.x;
  let dy = second.y - y.y;
  let dz = second.z - y.z;
  let len = Math.sqrt(dx * dx + dy * dy + dz * dz) || 1;
  first.x = y.x + (dx / len) * YARN_R;
  first.y = y.y + (dy / len) * YARN_R;
  first.z = y.z + (dz / len) * YARN_R;
  const damp = Math.exp(-5.4 * h);
  const clear = YARN_R + 0.034;
  for (let i = 1; i < rope.length; i += 1) {
    const n = rope[i];
    const vx = (n.x - n.px) * damp;
    const vy = (n.y - n.py) * damp;
    const vz = (n.z - n.pz) * damp;
    n.px = n.x;
    n.py = n.y;
    n.pz = n.z;
    n.x += vx + (i >= rope.length - 4 ? 0.0006 * Math.sin(now * 0.004 + i) : 0);
    n.y += vy - 7.8 * h * h;
    n.z += vz;
    if (n.y < 0.032) {
      n.y = 0.032;
      n.px = n.x - (n.x - n.px) * 0.78;
      n.pz = n.z - (n.z - n.pz) * 0.78;
    }
    n.z = clamp(n.z, 0.74, 1.3);
    dx = n.x - y.x;
    dy = n.y - y.y;
    dz = n.z - y.z;
    len = Math.sqrt(dx * dx + dy * dy + dz * dz);
    if (len < clear && len > 1e-6) {
      n.x = y.x + (dx / len) * clear;
      n.y = y.y + (dy / len) * clear;
      n.z = y.z + (dz / len) * clear;
    }
  }
  for (let pass = 0; pass < 4; pass += 1) {
    for (let i = 1; i < rope.length; i += 1) {
      const a = rope[i - 1];
      const b = rope[i];
      dx = b.x - a.x;
      dy = b.y - a.y;
      dz = b.z - a.z;
      len = Math.sqrt(dx * dx + dy * dy + dz * dz) || 1e-6;
      const diff = (len - ROPE_SEG) / len;
      if (i === 1) {
        b.x -= dx * diff;
        b.y -= dy * diff;
        b.z -= dz * diff;
      } else {
        a.x += dx * diff * 0.45;
        a.y += dy * diff * 0.45;
        a.z += dz * diff * 0.45;
        b.x -= dx * diff * 0.55;
        b.y -= dy * diff * 0.55;
        b.z -= dz * diff * 0.55;
      }
    }
  }
}

// A click on the ball: it jumps away from the side it was hit on.
function pokeYarnState(y, now, hitSide = 1) {
  if (!y.visible || y.leaving) return false;
  const away = hitSide >= 0 ? -1 : 1;
  y.vx = away * between(2.25, 2.8);
  y.vy = between(3.25, 3.8);
  y.y = Math.max(y.y, YARN_R + 0.04);
  y.batSide = null;
  y.nextBatAt = now + 380;
  y.pokeAt = now;
  return true;
}

// Pushes a paw point out of the ball's clearance sphere (never below 0.11).
function pushPawOutsideYarn(y, paw) {
  if (!y.visible) return paw;
  const clear = YARN_R + YARN_PAW_CLEAR;
  const dx = paw.x - y.x;
  const dy = paw.y - y.y;
  const dz = paw.z - y.z;
  const len = Math.sqrt(dx * dx + dy * dy + dz * dz);
  if (len < clear) {
    const k = len > 1e-6 ? clear / len : 0;
    if (k) {
      paw.x = y.x + dx * k;
      paw.y = y.y + dy * k;
      paw.z = y.z + dz * k;
    } else {
      paw.y = y.y + clear;
    }
  }
  if (paw.y < 0.11) paw.y = 0.11;
  return paw;
}

// Paints the coral yarn texture into a 512 x 512 canvas context.
function paintYarnTexture(g, size = 512) {
  const grad = g.createLinearGradient(0, 0, 0, size);
  grad.addColorStop(0, '#f59a87');
  grad.addColorStop(0.5, '#ef7560');
  grad.addColorStop(1, '#c95542');
  g.fillStyle = grad;
  g.fillRect(0, 0, size, size);
  const bands = [-30, 26, -10, 56];
  for (let bi = 0; bi < bands.length; bi += 1) {
    const a = (bands[bi] * Math.PI) / 180;
    g.save();
    g.translate(size / 2, size / 2);
    g.rotate(a);
    for (let s = -9; s <= 9; s += 1) {
      const off = s * 15 + bi * 5;
      g.lineCap = 'round';
      g.strokeStyle = 'rgba(90,30,22,0.55)';
      g.lineWidth = 11;
      g.beginPath();
      g.moveTo(-size * 0.2, off);
      g.lineTo(size * 0.2, off);
      g.stroke();
      g.strokeStyle = s % 2 ? '#f3826d' : '#ea6d58';
      g.lineWidth = 8;
      g.stroke();
      g.strokeStyle = 'rgba(255,214,200,0.55)';
      g.lineWidth = 2;
      g.beginPath();
      g.moveTo(-size * 0.18, off - 2);
      g.lineTo(size * 0.18, off - 2);
      g.stroke();
    }
    g.restore();
  }
}

export {
  YARN_R, YARN_Z, YARN_PAW_CLEAR, ROPE_NODES, ROPE_SEG, createYarnState, stepYarnState, isYarnAtRest, pokeYarnState,
  pushPawOutsideYarn, paintYarnTexture,
};
