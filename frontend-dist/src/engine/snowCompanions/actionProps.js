// Short-lived companion props: effect particles, snow cannons, the small fight snowballs, parachutes
// drifting off after a landing, and companions shrinking away.
import {
  CANNON_FIRE_SEC, CANNON_LINGER_END_SEC, CANNON_POP_IN_SEC, CANNON_SMOKE_TIMES, CANNON_TOTAL_SEC, MAX_CANNONS, MAX_PARTICLES,
  MINI_BALL_GRAVITY, PARTICLE_COLORS, clamp, pushBounded,
} from './constants.js?v=1';
import { clearWall, companionCenter, enterFall } from './movement.js?v=1';

const CANNON_FADE = CANNON_TOTAL_SEC - CANNON_LINGER_END_SEC;

// Spread, speed, size and life by kind: [dx, dy, vx lo, vx hi, vy lo, vy hi, size lo, size hi, life lo, life hi].
const EMIT = {
  smoke: [4, 6, -12, 12, -36, -20, 6.5, 10.5, 0.95, 1.35],
  steam: [10, 6, -18, 18, -42, -18, 5.5, 9.5, 0.9, 1.45],
  heart: [10, 6, -18, 18, -42, -18, 5, 8.5, 0.9, 1.45],
  note: [10, 6, -18, 18, -42, -18, 5, 8.5, 0.9, 1.45],
  snow_puff: [10, 6, -48, 48, -65, -16, 3, 6, 0.45, 0.9],
  sparkle: [10, 6, -48, 48, -65, -16, 5, 8.5, 0.45, 0.9],
};

function emitParticles(m, kind, x, y, count = 4, color = null) {
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  const e = EMIT[kind] ?? EMIT.sparkle;
  const n = clamp(Math.round(count), 0, MAX_PARTICLES);
  for (let i = 0; i < n; i++) {
    pushBounded(m.particles, {
      kind, x: x + m.rand(-e[0], e[0]), y: y + m.rand(-e[1], e[1]),
      vx: m.rand(e[2], e[3]) + (kind === 'smoke' ? 0.12 * m.wind() : 0), vy: m.rand(e[4], e[5]), size: m.rand(e[6], e[7]),
      alpha: 1, rotation: m.rand(-0.5, 0.5), vRot: m.rand(-2.2, 2.2), color: color ?? PARTICLE_COLORS[kind] ?? '#ffffff',
      life: 0, maxLife: m.rand(e[8], e[9]),
    }, MAX_PARTICLES);
  }
}

function stepParticles(m, dt) {
  const list = m.particles;
  for (let i = list.length - 1; i >= 0; i--) {
    const p = list[i];
    p.life += dt;
    if (!(p.life < p.maxLife) || !Number.isFinite(p.x) || !Number.isFinite(p.y)) {
      list.splice(i, 1);
      continue;
    }
    if (p.kind === 'snow_puff') p.vy += 120 * dt;
    else if (p.kind === 'firework') {
      p.vy += 180 * dt;
      p.vx *= Math.exp(-1.5 * dt);
    } else if (p.kind === 'sparkle') {
      const k = Math.exp(-2.2 * dt);
      p.vx *= k;
      p.vy *= k;
    } else if (p.kind === 'smoke') {
      p.vx *= Math.exp(-0.8 * dt);
      p.size += 3.2 * dt;
    }
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.rotation += p.vRot * dt;
    p.alpha = 1 - p.life / p.maxLife;
  }
}

function findCannonTarget(m, c) {
  const inBand = (x) => {
    const d = Math.abs(x - c.x);
    return d >= 75 && d <= 560;
  };
  let best = null;
  let bestD = Infinity;
  const consider = (x, y) => {
    const d = Math.hypot(x - c.x, y - c.y);
    if (inBand(x) && d < bestD) {
      bestD = d;
      best = { x, y };
    }
  };
  const sim = m.snowSim;
  if (sim && typeof sim.getSnowmanStacks === 'function') for (const s of sim.getSnowmanStacks()) consider(s.x, s.topY + 14);
  for (const o of m.companions) if (o !== c && !o.dragging) consider(o.x, o.y - o.radius);
  if (best) return best;
  for (const t of m.trees) if (!t.falling && !t.dragging) consider(t.x, t.y - 28 * t.scale);
  if (best) return best;
  return { x: clamp(c.x + c.facing * 240, 40, m.width - 40), y: c.y - 12 };
}

function spawnCannonForCompanion(m, c, userInitiated = false) {
  m.detachProps(c);
  const cap = userInitiated ? 1 : MAX_CANNONS;
  while (m.cannons.length >= cap) {
    const old = m.cannons.shift();
    const owner = m.findCompanion(old.companionId);
    if (owner && owner !== c && owner.state === 'cannon') {
      owner.cannonId = null;
      if (owner.grounded) owner.state = 'idle';
      else enterFall(m, owner, {});
      owner.stateTimer = 0.8;
    }
  }
  if (c.state === 'climb_wall') {
    c.x = clamp(companionCenter(m, c).x, 28, m.width - 28);
    clearWall(c);
    c.grounded = false;
  }
  const target = findCannonTarget(m, c);
  if (target.x !== c.x) c.facing = Math.sign(target.x - c.x);
  const x = clamp(c.x + c.facing * (c.radius + 18), 28, m.width - 28);
  const y = c.y;
  const L = Math.max(40, Math.abs(target.x - x));
  const H = target.y - (y - 16 * m.scale);
  const cannon = {
    id: m.nextId('cannon'), companionId: c.id, x, y, facing: c.facing, aimAngle: clamp(Math.atan2(-H + 0.42 * L, L), 0.34, 0.7),
    targetX: target.x, targetY: target.y, scale: m.scale, popProgress: 0, fuseActive: true, fusePhase: 0, recoil: 0, flash: 0,
    fadeAlpha: 1, elapsed: 0, fired: false, smokeIndex: 0, totalDuration: CANNON_TOTAL_SEC,
  };
  m.cannons.push(cannon);
  c.state = 'cannon';
  c.stateTimer = CANNON_TOTAL_SEC;
  c.cannonId = cannon.id;
  c.vx = 0;
  c.vy = 0;
  c.mood = 'determined';
  c.quirkKind = null;
  c.squashX = 1.12;
  c.squashY = 0.88;
  m.triggerPawWave(c);
  return cannon;
}

function stepCannons(m, dt) {
  for (let i = m.cannons.length - 1; i >= 0; i--) {
    const cn = m.cannons[i];
    cn.elapsed += dt;
    cn.fusePhase += 16 * dt;
    cn.recoil = Math.max(0, cn.recoil - 4.5 * dt);
    cn.flash = Math.max(0, cn.flash - 7 * dt);
    if (cn.elapsed < CANNON_POP_IN_SEC) {
      cn.popProgress = cn.elapsed / CANNON_POP_IN_SEC;
      cn.fadeAlpha = 1;
    } else if (cn.elapsed < CANNON_LINGER_END_SEC) {
      cn.popProgress = 1;
      cn.fadeAlpha = 1;
    } else {
      cn.popProgress = clamp((CANNON_TOTAL_SEC - cn.elapsed) / CANNON_FADE, 0, 1);
      cn.fadeAlpha = cn.popProgress;
    }
    cn.fuseActive = cn.elapsed < CANNON_FIRE_SEC;
    const mx = cn.x + cn.facing * 18 * cn.scale;
    const my = cn.y - 16 * cn.scale;
    if (!cn.fired && cn.elapsed >= CANNON_FIRE_SEC) {
      cn.fired = true;
      cn.recoil = 1;
      cn.flash = 1;
      const dx = cn.targetX - mx;
      const dy = cn.targetY - my;
      const T = clamp(Math.abs(dx) / 480 + 0.28, 0.55, 0.95);
      m.launchSnowball({ x: mx, y: my, vx: dx / T, vy: (dy - 450 * T * T) / T, r: 10.5, burstOnLand: true });
      if (m.snowSim) m.snowSim._spawnBurstAt(mx, my, 8, 70);
      emitParticles(m, 'snow_puff', mx, my, 5);
      emitParticles(m, 'sparkle', mx, my, 3);
      const owner = m.findCompanion(cn.companionId);
      if (owner) {
        owner.squashX = 0.88;
        owner.squashY = 1.15;
        owner.mood = 'happy';
        m.triggerPawWave(owner);
      }
    }
    while (cn.smokeIndex < CANNON_SMOKE_TIMES.length && cn.elapsed >= CANNON_SMOKE_TIMES[cn.smokeIndex]) {
      cn.smokeIndex += 1;
      emitParticles(m, 'smoke', mx, my, 1);
    }
    if (cn.elapsed >= CANNON_TOTAL_SEC) {
      m.cannons.splice(i, 1);
      const owner = m.findCompanion(cn.companionId);
      if (owner && owner.cannonId === cn.id) owner.cannonId = null;
    }
  }
}

function stepMiniSnowballs(m, dt) {
  const list = m.miniSnowballs;
  for (let i = list.length - 1; i >= 0; i--) {
    const b = list[i];
    b.life += dt;
    b.vy += MINI_BALL_GRAVITY * dt;
    b.x += b.vx * dt;
    b.y += b.vy * dt;
    if (!Number.isFinite(b.x) || !Number.isFinite(b.y) || b.life >= 2.2 || b.y > m.height + 24) {
      list.splice(i, 1);
      continue;
    }
    const hit = m.companions.find((c) => {
      if (c.id === b.throwerId) return false;
      const cen = companionCenter(m, c);
      return Math.hypot(cen.x - b.x, cen.y - b.y) <= c.radius + b.r + 4;
    });
    if (!hit) continue;
    emitParticles(m, 'snow_puff', b.x, b.y, 6);
    hit.squashX = 1.24;
    hit.squashY = 0.78;
    hit.swingAngle = (b.vx < 0 ? -1 : 1) * 0.28;
    hit.mood = 'surprised';
    list.splice(i, 1);
  }
}

function stepFloatingParachutes(m, dt) {
  const list = m.floatingParachutes;
  for (let i = list.length - 1; i >= 0; i--) {
    const p = list[i];
    p.life += dt;
    if (p.life >= p.maxLife) {
      list.splice(i, 1);
      continue;
    }
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.vy *= Math.exp(-1.2 * dt);
    const k = p.life / p.maxLife;
    p.scale = p.baseScale * (1 - 0.35 * k);
    p.alpha = 1 - k;
    p.sway += 0.02 * Math.sin(4 * m.time + p.id);
  }
}

function stepExitingCompanions(m, dt) {
  const list = m.exitingCompanions;
  for (let i = list.length - 1; i >= 0; i--) {
    const c = list[i];
    c.exitElapsed += dt;
    const k = clamp(c.exitElapsed / Math.max(0.05, c.exitDuration), 0, 1);
    c.popScale = c.exitStartScale + (0.08 - c.exitStartScale) * k;
    c.alpha = c.exitStartAlpha * (1 - k);
    if (k >= 1) list.splice(i, 1);
  }
}

export {
  emitParticles, stepParticles, findCannonTarget, spawnCannonForCompanion, stepCannons, stepMiniSnowballs,
  stepFloatingParachutes, stepExitingCompanions,
};
