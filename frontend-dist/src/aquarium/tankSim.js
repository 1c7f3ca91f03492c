// The aquarium's swimming simulation: tank size, swimmer set, one step of a swimmer, bubbles and food.
// No DOM here; time and random numbers come from the caller.
import { getDepthMeta, MAX_AQUARIUM_CAPACITY } from '../engine/fishingCatalog.js?v=1';
import { resolveSwimStyle, NEVER_TURN_STYLES, STRONG_BOB_STYLES, fishTopLimit } from '../engine/fishingArtPack.js?v=5';

const AMBIENT_BUBBLES = 14;
const MAX_AMBIENT_BUBBLES = 24;
const MAX_BUBBLES = 28;
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

function computeTankSize(stageW, stageH) {
  const w = Math.round(Number(stageW));
  const h = Math.round(Number(stageH));
  return { W: Math.max(320, w > 0 ? w : 800), H: Math.max(240, h > 0 ? h : 420) };
}

function createAmbientBubbles() {
  return Array.from({ length: AMBIENT_BUBBLES }, (_, n) => ({
    x: 60 + ((63 * n) % 720), y: 60 + ((41 * n) % 340), r: 1.8 + 0.9 * (n % 4), speed: 14 + 5 * (n % 5), wobble: 0.9 * n, transient: false,
  }));
}

const swimmerScale = (entry) => clamp(entry.displayScale * 0.94, 0.72, 1.56);

// Updates the swimmer map for the tank's specimens (entries of getAquariumSpecimens), at most 30.
function syncSwimmers(swimmers, entries, { W, H, themeId, random = Math.random }) {
  const list = entries.slice(0, MAX_AQUARIUM_CAPACITY);
  const keys = new Set(list.map((e) => e.specimenKey));
  for (const key of [...swimmers.keys()]) if (!keys.has(key)) swimmers.delete(key);
  const S = fishTopLimit(H, themeId);
  list.forEach((entry, i) => {
    const band = getDepthMeta(entry.species.depthZone)?.tankBand ?? [0.22, 0.78];
    const minY = Math.max(S, H * band[0]);
    const maxY = Math.min(H - 58, H * band[1]);
    const scale = swimmerScale(entry);
    const existing = swimmers.get(entry.specimenKey);
    if (existing) {
      Object.assign(existing, { entry, scale, minY, maxY });
      if (existing.y < minY) existing.y = minY;
      return;
    }
    const d = i % 2 === 0 ? 1 : -1;
    const baseSpeed = (Number.isFinite(entry.species.swimSpeed) ? entry.species.swimSpeed : 32) * 0.56;
    swimmers.set(entry.specimenKey, {
      entry, style: resolveSwimStyle(entry.species), x: 90 + ((137 * i) % Math.max(120, W - 180)), y: minY + ((0.37 * i) % 1) * Math.max(20, maxY - minY),
      vx: d * baseSpeed, vy: random() * 6 - 3, targetVx: d * baseSpeed, targetVy: 0, facing: d, visualFacing: d, pendingFacing: d, turnBrakeTimer: 0,
      bobOffset: 1.7 * i + 2 * random(), swimState: 'cruise', stateTimer: 3.2 + 2.8 * random(), burstBoost: 0, wakeCooldown: 1.4 + 2.2 * random(),
      baseSpeed, scale, phase: 1.3 * i, minY, maxY,
    });
  });
  return swimmers;
}

function addBubble(bubbles, bubble) {
  if (bubbles.length < MAX_BUBBLES) bubbles.push({ wobble: bubble.x * 0.37, transient: true, ...bubble });
}

function pickWanderState(s, random) {
  const Y = s.minY + random() * Math.max(16, s.maxY - s.minY);
  const side = () => s.facing;
  if (s.swimState === 'burst') {
    return { swimState: 'cruise', stateTimer: 3.4 + 2.8 * random(), targetVx: s.facing * s.baseSpeed * (0.76 + 0.2 * random()), targetVy: clamp((Y - s.y) * 0.26, -10, 10) };
  }
  const r = random();
  if (r < 0.22) return { swimState: 'pause', stateTimer: 1.2 + 1.4 * random(), targetVx: s.facing * s.baseSpeed * 0.14, targetVy: random() * 4 - 2 };
  if (r < 0.36) {
    const dir = random() < 0.07 ? -side() : side();
    return { swimState: 'burst', stateTimer: 1.2 + 0.9 * random(), targetVx: dir * s.baseSpeed * (1.06 + 0.14 * random()), targetVy: clamp((Y - s.y) * 0.32, -13, 13) };
  }
  const dir = random() < 0.06 ? -side() : side();
  return { swimState: 'cruise', stateTimer: 3.6 + 2.6 * random(), targetVx: dir * s.baseSpeed * (0.76 + 0.24 * random()), targetVy: clamp((Y - s.y) * 0.28, -11, 11) };
}

function requestTurn(s, dir, brake) {
  if (s.pendingFacing === dir && (s.turnBrakeTimer > 0 || s.visualFacing === dir)) return;
  if (s.visualFacing === dir && s.turnBrakeTimer <= 0) return;
  s.pendingFacing = dir;
  s.turnBrakeTimer = brake;
}

// One frame of one swimmer. world: { dt, t, W, H, S, pellets, bubbles, pointer: {x, y}, agitation, random }.
function stepSwimmer(s, world) {
  const { dt, t, W, H, S, pellets, bubbles, pointer, agitation, random } = world;
  const speed = Math.hypot(s.vx, s.vy);
  const rate = clamp(0.84 + 0.24 * Math.min(speed / Math.max(16, s.baseSpeed), 1.4) + 0.22 * s.burstBoost, 0.8, 1.32);
  s.phase += dt * rate;
  s.stateTimer -= dt;
  s.wakeCooldown -= dt;
  let food = null;
  let foodD = 260;
  for (const p of pellets) {
    if (p.eaten) continue;
    const d = Math.hypot(p.x - s.x, p.y - s.y);
    if (d < foodD) { food = p; foodD = d; }
  }
  const dx = pointer.x - s.x;
  const dy = pointer.y - s.y;
  const d = pointer.x < -900 ? 9999 : Math.hypot(dx, dy);
  const cap = s.baseSpeed * (food ? 1.65 : 1.35);
  const ease = (k) => {
    s.vx += (s.targetVx - s.vx) * Math.min(1, k * dt);
    s.vy += (s.targetVy - s.vy) * Math.min(1, k * dt);
  };
  const neverTurns = NEVER_TURN_STYLES.includes(s.style);
  if (food) {
    s.targetVx = ((food.x - s.x) / Math.max(1, foodD)) * 1.6 * s.baseSpeed;
    s.targetVy = ((food.y - s.y) / Math.max(1, foodD)) * 1.6 * s.baseSpeed;
    s.burstBoost = Math.min(0.85, s.burstBoost + 2.2 * dt);
    ease(3.2);
    if (foodD < 22 * s.scale) {
      food.eaten = true;
      addBubble(bubbles, { x: s.x + s.visualFacing * 10 * s.scale, y: s.y, r: 2.2, speed: 30 });
    }
  } else if (d < 95 && agitation > 560) {
    s.targetVx = (-dx / Math.max(1, d)) * 1.32 * s.baseSpeed;
    s.targetVy = clamp((-dy / Math.max(1, d)) * 1.32 * s.baseSpeed * 0.55, -18, 18);
    s.swimState = 'burst';
    s.stateTimer = 0.75;
    s.burstBoost = 0.7;
    if (s.wakeCooldown <= 0 && bubbles.length < MAX_BUBBLES) {
      addBubble(bubbles, { x: s.x - s.visualFacing * 12 * s.scale, y: s.y, r: 1.9, speed: 22 });
      s.wakeCooldown = 0.85;
    }
    ease(3.2);
  } else if (d < 42 * s.scale) {
    const k = Math.max(0, 1 - 2.2 * dt);
    s.vx *= k;
    s.vy *= k;
    s.burstBoost = Math.max(0, s.burstBoost - 2.4 * dt);
  } else {
    if (s.stateTimer <= 0) {
      const before = s.swimState;
      Object.assign(s, pickWanderState(s, random));
      if (s.swimState === 'burst' && before !== 'burst' && s.wakeCooldown <= 0 && bubbles.length < MAX_BUBBLES) {
        const giant = s.entry.isGiant;
        addBubble(bubbles, { x: s.x - s.visualFacing * 12 * s.scale, y: s.y, r: giant ? 3 : 1.8, speed: giant ? 24 : 20 });
        s.wakeCooldown = giant ? 1.4 + 1.2 * random() : 2.2 + 1.8 * random();
      }
    }
    if (d >= 48 && d < 130 && agitation < 100) {
      s.targetVx = clamp(s.targetVx + (dx / d) * 8 * dt, -cap, cap);
      s.targetVy = clamp(s.targetVy + (dy / d) * 5 * dt, -12, 12);
    }
    ease(s.swimState === 'burst' ? 1.9 : s.swimState === 'pause' ? 1.8 : 1.4);
    const goal = s.swimState === 'burst' ? 0.5 : s.swimState === 'pause' ? 0 : 0.12;
    s.burstBoost += (goal - s.burstBoost) * Math.min(1, 2 * dt);
  }
  const v = Math.hypot(s.vx, s.vy);
  if (v > cap) {
    s.vx *= cap / v;
    s.vy *= cap / v;
  }
  const F = 46 * s.scale;
  if (!neverTurns) {
    if (s.x < F + 22 && s.visualFacing < 0) requestTurn(s, 1, 0.2);
    else if (s.x > W - F - 22 && s.visualFacing > 0) requestTurn(s, -1, 0.2);
    else if (Math.abs(s.targetVx) > 4 && Math.sign(s.targetVx) !== s.visualFacing) requestTurn(s, Math.sign(s.targetVx), food ? 0.12 : 0.22);
  }
  if (s.turnBrakeTimer > 0) {
    s.turnBrakeTimer -= dt;
    s.vx *= Math.max(0, 1 - 11 * dt);
    s.vy *= Math.max(0, 1 - 6 * dt);
    if (s.turnBrakeTimer <= 0) {
      const p = s.pendingFacing;
      s.turnBrakeTimer = 0;
      s.facing = p;
      s.visualFacing = p;
      s.vx = p * Math.max(4, 0.18 * s.baseSpeed);
      s.targetVx = p * Math.max(Math.abs(s.targetVx), 0.8 * s.baseSpeed);
      if (random() < 0.35) addBubble(bubbles, { x: s.x + p * 10 * s.scale, y: s.y - 2, r: 1.8, speed: 20 });
    }
  }
  const pulse = s.style === 'jelly' || s.style === 'tentacle' ? 1 + 0.04 * Math.sin(1.9 * t + s.bobOffset) : 1;
  s.x += s.vx * pulse * dt;
  s.y += s.vy * dt;
  if (s.x < F) {
    s.x = F;
    if (!neverTurns) { s.facing = 1; s.visualFacing = 1; s.pendingFacing = 1; }
    s.vx = Math.abs(s.vx) || 0.55 * s.baseSpeed;
    s.targetVx = Math.abs(s.targetVx) || 0.8 * s.baseSpeed;
  } else if (s.x > W - F) {
    s.x = W - F;
    if (!neverTurns) { s.facing = -1; s.visualFacing = -1; s.pendingFacing = -1; }
    s.vx = -(Math.abs(s.vx) || 0.55 * s.baseSpeed);
    s.targetVx = -(Math.abs(s.targetVx) || 0.8 * s.baseSpeed);
  }
  if (s.y < S) {
    s.y = S;
    s.vy = Math.abs(s.vy);
    s.targetVy = Math.abs(s.targetVy);
  } else if (s.y > H - 48) {
    s.y = H - 48;
    s.vy = -Math.abs(s.vy);
    s.targetVy = -Math.abs(s.targetVy);
  }
  const a = STRONG_BOB_STYLES.includes(s.style) ? 2.4 : 1.4;
  s.drawX = Math.round(s.x);
  s.drawY = Math.round(s.y + Math.sin(1.15 * t + s.bobOffset) * a);
  if (neverTurns) s.visualFacing = 1;
  return s;
}

function stepBubbles(bubbles, { dt, t, W, H, random }) {
  for (let i = bubbles.length - 1; i >= 0; i -= 1) {
    const b = bubbles[i];
    b.y -= b.speed * dt;
    b.drawX = b.x + Math.sin(2.4 * t + b.wobble) * 3.5;
    if (b.y < 14) {
      if (b.transient) bubbles.splice(i, 1);
      else {
        b.y = H - 28;
        b.x = 30 + random() * Math.max(0, W - 60);
      }
    }
  }
}

// Food dropped at (x, y): four pellets, six bubbles below and a ripple at the surface.
function dropFood(world, x, y, random, { W, H, themeId }) {
  for (let i = 0; i < 4; i += 1) {
    world.pellets.push({ x: clamp(x + (random() * 34 - 17), 24, W - 24), y: y + random() * 10 - 5, vy: 16 + 14 * random(), sway: random() * 6, r: 2.8 + 1.1 * random(), eaten: false });
  }
  for (let i = 0; i < 6; i += 1) addBubble(world.bubbles, { x: x + random() * 20 - 10, y: y + 6 + random() * 8, r: 2 + 2.2 * random(), speed: 26 + 18 * random() });
  world.ripples.push({ x, y: Math.round(H * (themeId === 'warm_pond' ? 0.19 : 0.125)), r: 8, life: 0, maxLife: 1.05 });
}

function stepPellets(pellets, { dt, t, H }) {
  for (let i = pellets.length - 1; i >= 0; i -= 1) {
    const p = pellets[i];
    p.y += p.vy * dt;
    p.x += Math.sin(3 * t + p.sway) * 8 * dt;
    if (p.eaten || p.y > H - 28) pellets.splice(i, 1);
  }
}

export {
  AMBIENT_BUBBLES, MAX_AMBIENT_BUBBLES, MAX_BUBBLES, computeTankSize, createAmbientBubbles, syncSwimmers, stepSwimmer, stepBubbles, dropFood, stepPellets,
  addBubble,
};
