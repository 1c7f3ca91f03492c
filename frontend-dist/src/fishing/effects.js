// Ripples, droplets, sparkles, safe-zone motes and the fish shadows of the fishing card, in card pixels.
const MAX_MOTES = 14;

function createEffects() {
  return {
    ripples: [], droplets: [], sparkles: [], motes: [], hook: null, moteTimer: 0,
    shadows: [
      { x: 235, y: 174, dir: 1, speed: 12, size: 11 }, { x: 306, y: 204, dir: -1, speed: 15, size: 14 },
      { x: 272, y: 156, dir: 1, speed: 9, size: 8.5 },
    ],
  };
}

function addRipple(fx, x, y, maxR, color) {
  fx.ripples.push({ x, y, r: 2, maxR, color });
}

function addDroplets(fx, x, y, n, speed, random = Math.random) {
  for (let i = 0; i < n; i += 1) {
    const a = -Math.PI / 2 + (random() - 0.5) * 2.2;
    const v = 60 * speed * (0.6 + random() * 0.6);
    fx.droplets.push({ x, y, vx: Math.cos(a) * v, vy: Math.sin(a) * v, life: 1 });
  }
}

function addSparkles(fx, x, y, n, colors, random = Math.random) {
  for (let i = 0; i < n; i += 1) {
    const a = random() * Math.PI * 2;
    const v = 40 + random() * 90;
    fx.sparkles.push({ x, y, vx: Math.cos(a) * v, vy: Math.sin(a) * v, life: 1, color: colors[i % colors.length] });
  }
}

function stepEffects(fx, dt, { width = 450, reeling = null, reduceMotion = false, random = Math.random } = {}) {
  for (const s of fx.shadows) {
    s.x += s.dir * s.speed * dt;
    if (s.x > width - 20) s.dir = -1;
    else if (s.x < 0.6 * width) s.dir = 1;
  }
  fx.ripples = fx.ripples.filter((r) => {
    r.r += 42 * dt;
    return 1 - r.r / r.maxR >= 0.02;
  });
  fx.droplets = fx.droplets.filter((d) => {
    d.vy += 210 * dt;
    d.x += d.vx * dt;
    d.y += d.vy * dt;
    d.life -= dt * 1.4;
    return d.life > 0;
  });
  fx.sparkles = fx.sparkles.filter((s) => {
    s.vy += 45 * dt;
    s.x += s.vx * dt;
    s.y += s.vy * dt;
    s.life -= dt * 0.9;
    return s.life > 0;
  });
  if (fx.hook) {
    fx.hook.age += dt;
    if (fx.hook.age >= 0.52) fx.hook = null;
  }
  fx.motes = fx.motes.filter((m) => {
    m.y -= 26 * dt;
    m.life -= dt * 1.6;
    return m.life > 0;
  });
  if (reeling && reeling.inSafeZone && !reduceMotion) {
    fx.moteTimer -= dt;
    if (fx.moteTimer <= 0) {
      fx.moteTimer = 0.11;
      if (fx.motes.length < MAX_MOTES) fx.motes.push({ x: reeling.zoneX + (random() - 0.5) * reeling.zoneW, y: reeling.zoneY, life: 1 });
    }
  }
}

export { MAX_MOTES, createEffects, addRipple, addDroplets, addSparkles, stepEffects };
