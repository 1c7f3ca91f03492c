// The snow overlay's model: flakes in three depth layers, snow piles on the reported surfaces,
// clumps in flight and melting. The balls and snowmen live in snowBalls.js and act on this object.
import { SNOW_WMO_CODES, isSnowingWeather, normalizeSnowConfig, readNumber } from './petRuntimeHelpers.js?v=1';
import { COL_W, SnowPile } from './snowPile.js?v=1';
import { BALL_MAX_R, BALL_START_R, BALL_METHODS, GRAVITY, MAX_BALLS, attachBalls } from './snowBalls.js?v=1';

const MAX_CLUMPS = 260;
const VIEW_MIN = 100;
const VIEW_MAX = 32768;
const MAX_STEP = 0.06;

const SNOW_LAYERS = Object.freeze([
  Object.freeze({ id: 0, share: 0.44, size: [2, 3.2], vy: [24, 40], alpha: [0.62, 0.82], sway: [5, 10], windFactor: 0.5, canAccumulate: false, crystalChance: 0.08, frontChance: 0 }),
  Object.freeze({ id: 1, share: 0.36, size: [3.4, 5], vy: [44, 68], alpha: [0.84, 0.97], sway: [9, 16], windFactor: 0.85, canAccumulate: true, crystalChance: 0.26, frontChance: 0.35 }),
  Object.freeze({ id: 2, share: 0.2, size: [5.2, 7.6], vy: [74, 110], alpha: [0.95, 1], sway: [14, 24], windFactor: 1.15, canAccumulate: true, crystalChance: 0.48, frontChance: 0.6 }),
]);

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finite = Number.isFinite;
const TAU = Math.PI * 2;

class SnowSimulation {
  constructor({ width = 1280, height = 720, rng = Math.random, config = {} } = {}) {
    this.width = clamp(readNumber(width, 1280), VIEW_MIN, VIEW_MAX);
    this.height = clamp(readNumber(height, 720), VIEW_MIN, VIEW_MAX);
    this._rng = typeof rng === 'function' ? rng : Math.random;
    this.config = normalizeSnowConfig(config);
    this.flakes = [];
    this.clumps = [];
    this.piles = new Map();
    this.time = 0;
    attachBalls(this);
    this._adjustFlakes(true);
  }

  rand(lo = 0, hi = 1) {
    const u = clamp(Number(this._rng()) || 0, 0, 1);
    return lo + (hi - lo) * u;
  }

  setViewport(width, height) {
    const w = finite(width) && width > 0 ? clamp(width, VIEW_MIN, VIEW_MAX) : this.width;
    const h = finite(height) && height > 0 ? clamp(height, VIEW_MIN, VIEW_MAX) : this.height;
    if (Math.abs(w - this.width) < 1 && Math.abs(h - this.height) < 1) return;
    this.width = w;
    this.height = h;
    this._adjustFlakes(true);
  }

  updateConfig(record) {
    const r = record && typeof record === 'object' ? record : {};
    const take = (key) => {
      if (r[key] !== undefined) return r[key];
      const prefixed = `snow${key[0].toUpperCase()}${key.slice(1)}`;
      return r[prefixed] !== undefined ? r[prefixed] : this.config[key];
    };
    const wasAccumulating = this.config.accumulate;
    this.config = normalizeSnowConfig({
      mode: take('mode'), intensity: take('intensity'), wind: take('wind'),
      accumulate: take('accumulate'), lowPower: take('lowPower'),
    });
    this._adjustFlakes(false);
    if (wasAccumulating && !this.config.accumulate) this.clearAllPiles(true);
  }

  targetFlakeCount() {
    const area = clamp((this.width * this.height) / 1296000, 0.6, 1.45);
    const base = 48 + ((this.config.intensity - 10) / 90) * 280;
    return Math.round(clamp(base * area * (this.config.lowPower ? 0.65 : 1), 36, 420));
  }

  _adjustFlakes(spread) {
    const target = this.targetFlakeCount();
    while (this.flakes.length < target) this.flakes.push(this._newFlake(spread));
    if (this.flakes.length > target) this.flakes.length = target;
  }

  _newFlake(spread) {
    const u = this.rand();
    const layer = SNOW_LAYERS[u < 0.44 ? 0 : u < 0.8 ? 1 : 2];
    const margin = Math.min(260, Math.abs(this.config.wind * 1.15) * 2.2 + 40);
    const flake = {
      layer: layer.id,
      x: this.rand(-margin, this.width + margin),
      y: spread ? this.rand(-20, this.height) : this.rand(-36, -4),
      size: this.rand(...layer.size),
      vy: this.rand(...layer.vy),
      alpha: this.rand(...layer.alpha),
      swayAmp: this.rand(...layer.sway),
      swayFreq: this.rand(0.55, 1.35),
      phase: this.rand(0, TAU),
      windFactor: layer.windFactor,
      canAccumulate: layer.canAccumulate,
      angle: this.rand(0, TAU),
      spin: this.rand(-1.1, 1.1),
      inFront: false,
      crystal: false,
    };
    flake.inFront = layer.frontChance > 0 && this.rand() < layer.frontChance;
    flake.crystal = this.rand() < layer.crystalChance;
    return flake;
  }

  _respawnAtTop(flake) {
    Object.assign(flake, this._newFlake(false));
  }

  step(dtValue) {
    const dt = clamp(readNumber(dtValue, 0), 0, MAX_STEP);
    if (dt === 0) return;
    this.time += dt;
    const w = this.config.wind * 1.15;
    const margin = Math.min(280, Math.abs(w) * 2.4 + 48);
    for (const pile of this.piles.values()) pile.dragCooldown = Math.max(0, pile.dragCooldown - dt);
    for (const f of this.flakes) {
      if (!finite(f.x) || !finite(f.y) || !finite(f.vy)) {
        this._respawnAtTop(f);
        continue;
      }
      const oldY = f.y;
      const sway = Math.cos(this.time * f.swayFreq + f.phase) * f.swayAmp;
      f.x += (w * f.windFactor + sway) * dt;
      f.y += f.vy * dt;
      if (f.crystal) f.angle += f.spin * dt;
      if (f.canAccumulate && f.y > 0 && this._settle(f.x, oldY, f.y, 0.24 + f.size * 0.055, null, f.inFront)) {
        this._respawnAtTop(f);
      } else if (f.y > this.height + 16) {
        this._respawnAtTop(f);
      } else if (f.x < -margin) {
        f.x = this.width + margin / 2;
      } else if (f.x > this.width + margin) {
        f.x = -margin / 2;
      }
    }
    for (let i = this.clumps.length - 1; i >= 0; i--) {
      const c = this.clumps[i];
      if (![c.x, c.y, c.vx, c.vy, c.maxLife].every(finite) || c.maxLife <= 0) {
        this.clumps.splice(i, 1);
        continue;
      }
      c.life += dt;
      const oldY = c.y;
      c.vx += (w * 0.45 - c.vx * 1.2) * dt;
      c.vy += 320 * dt;
      c.x += c.vx * dt;
      c.y += c.vy * dt;
      if (!c.discardOnLanding && c.life > 0.12 && this._settle(c.x, oldY, c.y, c.r * 0.32, c.sourceId, false)) {
        this.clumps.splice(i, 1);
      } else if (c.y > this.height + 24 || c.life >= c.maxLife) {
        this.clumps.splice(i, 1);
      }
    }
    this._stepBalls(dt);
    for (const pile of this.piles.values()) {
      if (pile.dirty) pile.dirty = pile.relax();
      pile.melt(dt);
    }
  }

  // Puts snow on the first pile the particle crossed this step: taskbar, dock and ground first.
  _settle(x, oldY, newY, amount, excludeId, inFront) {
    if (!this.config.accumulate || this.piles.size === 0 || !finite(x) || !finite(oldY) || !finite(newY) || !finite(amount)) {
      return false;
    }
    return this._settleIn(false, x, oldY, newY, amount, excludeId) ||
      (!inFront && this._settleIn(true, x, oldY, newY, amount, excludeId));
  }

  _settleIn(windows, x, oldY, newY, amount, excludeId) {
    for (const pile of this.piles.values()) {
      if ((pile.kind === 'window') !== windows || pile.dragCooldown > 0) continue;
      if (x < pile.x || x > pile.x + pile.width) continue;
      if (excludeId !== null && excludeId !== undefined && pile.id === excludeId) continue;
      const c = pile.colAt(x);
      const s = pile.surfaceY(c);
      if (c < 0 || !(oldY <= s + 3 && newY >= s - 1.5)) continue;
      pile.addAt(c, pile.kind === 'taskbar' || pile.kind === 'dock' ? amount * 1.65 : amount);
      return true;
    }
    return false;
  }

  _addClump(clump) {
    if (this.clumps.length >= MAX_CLUMPS) return false;
    this.clumps.push({ sourceId: null, discardOnLanding: false, life: 0, ...clump });
    return true;
  }

  _spawnClumpsFromPile(pile, fractionValue = 1, vxValue = 0, vyValue = 0, sourceId = null) {
    if (!pile || !(pile.total >= 0.5)) return;
    const fraction = clamp(readNumber(fractionValue, 1), 0.15, 1);
    const vx = clamp(readNumber(vxValue, 0), -2000, 2000);
    const vy = clamp(readNumber(vyValue, 0), -2000, 2000);
    const segment = Math.max(2, Math.floor(pile.count / 24));
    for (let start = 0; start < pile.count; start += segment) {
      let given = 0;
      let deepest = -1;
      let deepestDepth = 0;
      for (let i = start; i < Math.min(pile.count, start + segment); i++) {
        const depth = pile.h[i];
        if (depth <= 0.01) continue;
        if (depth > deepestDepth) {
          deepest = i;
          deepestDepth = depth;
        }
        given += depth * fraction;
        pile.h[i] = depth * (1 - fraction);
      }
      if (given < 0.35 || deepest < 0) continue;
      this._addClump({
        x: pile.colX(deepest) + this.rand(-2, 2),
        y: pile.y - Math.max(1, deepestDepth / 2),
        vx: vx * 0.35 + this.rand(-32, 32),
        vy: vy * 0.25 + this.rand(-48, -8),
        r: clamp(1.6 + Math.min(given, 12) * 0.32, 1.6, 5.5),
        alpha: this.rand(0.9, 1),
        maxLife: this.rand(2.2, 4.2),
        sourceId,
      });
    }
    pile.recomputeTotal();
    pile.dirty = true;
  }

  _spawnBurstAt(x, y, countValue = 8, speedValue = 55) {
    const count = clamp(Math.round(readNumber(countValue, 0)), 0, 48);
    const speed = clamp(readNumber(speedValue, 0), 0, 600);
    for (let i = 0; i < count; i++) {
      const a = this.rand(0, TAU);
      const s = this.rand(0.35 * speed, speed);
      if (!this._addClump({
        x: x + this.rand(-4, 4), y: y + this.rand(-4, 4), vx: Math.cos(a) * s, vy: Math.sin(a) * s - 28,
        r: this.rand(1.8, 3.8), alpha: this.rand(0.92, 1), maxLife: this.rand(1.1, 2.2),
      })) break;
    }
  }

  syncSurfaces(surfaces) {
    if (!Array.isArray(surfaces)) return;
    const used = new Set();
    for (const s of surfaces) {
      if (!s || typeof s !== 'object' || s.id === null || s.id === undefined) continue;
      if (![s.x, s.y, s.width].every(finite) || s.width < 8) continue;
      used.add(s.id);
      const kind = typeof s.kind === 'string' && s.kind !== '' ? s.kind : undefined;
      const old = this.piles.get(s.id);
      if (!old) {
        this.piles.set(s.id, new SnowPile({ id: s.id, x: s.x, y: s.y, width: s.width, kind: kind ?? 'window', maxH: s.maxH }));
        continue;
      }
      const dx = s.x - old.x;
      const dy = s.y - old.y;
      const dw = s.width - old.width;
      const moved = Math.hypot(dx, dy);
      if (moved > 3) {
        if (old.total > 0.5) this._spawnClumpsFromPile(old, 1, dx * 6, dy * 5, s.id);
        this._dropBallsOnPile(s.id, dx * 5, -26);
        let pile = old;
        if (Math.abs(dw) > 6) {
          pile = new SnowPile({ id: s.id, x: s.x, y: s.y, width: s.width, kind: kind ?? old.kind, maxH: s.maxH });
          this.piles.set(s.id, pile);
        } else {
          old.x = s.x;
          old.y = s.y;
          old.clear();
        }
        pile.dragCooldown = 0.42;
      } else if (Math.abs(dw) > 6) {
        const pile = new SnowPile({ id: s.id, x: s.x, y: s.y, width: s.width, kind: kind ?? old.kind, maxH: s.maxH });
        pile.copyFrom(old);
        this.piles.set(s.id, pile);
        this._dropBallsOutside(pile);
      } else if (moved > 0.5) {
        old.x = s.x;
        old.y = s.y;
        old.dirty = true;
      }
    }
    for (const [id, pile] of [...this.piles]) {
      if (used.has(id)) continue;
      if (pile.total > 0.5) this._spawnClumpsFromPile(pile, 1, 0, -18, null);
      this._dropBallsOnPile(id, 0, -16);
      this.piles.delete(id);
    }
  }

  clearAllPiles(burst = true) {
    for (const pile of this.piles.values()) {
      if (burst && pile.total > 0.5) this._spawnClumpsFromPile(pile, 1, this.config.wind * 0.4, -36, null);
      pile.clear();
    }
    this._clearBalls(burst);
  }

  scoopSnowDustAt(x, y, pile = null, countValue = 4) {
    if (!this.config.accumulate || !finite(x) || !finite(y)) return false;
    let target = pile;
    if (!target) {
      let best = Infinity;
      for (const p of this.piles.values()) {
        const d = Math.abs(y - p.y);
        if (p.dragCooldown > 0 || x < p.x || x > p.x + p.width || d > 24 || d >= best) continue;
        best = d;
        target = p;
      }
    }
    if (!target) return false;
    const c = target.colAt(clamp(x, target.x + 0.5, target.x + target.width - 0.5));
    if (c < 0 || !(target.h[c] > 1)) return false;
    target.h[c] = Math.max(0, target.h[c] - this.rand(0.15, 0.35));
    target.recomputeTotal();
    target.dirty = true;
    const count = clamp(Math.round(readNumber(countValue, 0)), 0, 12);
    this._spawnBurstAt(x, target.y - Math.max(1, target.h[c] / 2), count, 36);
    return true;
  }

  sweepSnowColumnRange(pile, x0, x1, dir = 1) {
    if (!pile || !(pile.total > 0.1) || !finite(x0) || !finite(x1)) return 0;
    const lo = Math.max(Math.min(x0, x1), pile.x + 0.01);
    const hi = Math.min(Math.max(x0, x1), pile.x + pile.width - 0.01);
    if (lo > hi) return 0;
    const c0 = pile.colAt(lo);
    const c1 = pile.colAt(hi);
    if (c0 < 0 || c1 < 0) return 0;
    let removed = 0;
    const sign = dir < 0 ? -1 : 1;
    for (let i = c0; i <= c1; i++) {
      const depth = pile.h[i];
      if (depth <= 0) continue;
      pile.h[i] = 0;
      removed += depth;
      if (depth > 0.25) {
        this._addClump({
          x: pile.colX(i) + this.rand(-1.5, 1.5), y: pile.y - Math.max(1, depth * 0.6),
          vx: sign * this.rand(40, 125), vy: -this.rand(55, 130),
          r: clamp(1.6 + Math.min(depth, 12) * 0.28, 1.6, 4.8), alpha: this.rand(0.9, 1),
          sourceId: pile.id, discardOnLanding: true, maxLife: this.rand(0.7, 1.4),
        });
      }
    }
    if (removed > 0) {
      pile.recomputeTotal();
      pile.dirty = true;
    }
    return removed;
  }
}

Object.assign(SnowSimulation.prototype, BALL_METHODS);

// The collector's frame scaled to a viewport within 8 % of its size.
function computeSurfaceFrameScale(frameWidth, frameHeight, viewWidth, viewHeight) {
  const fw = readNumber(frameWidth, NaN);
  const fh = readNumber(frameHeight, NaN);
  const vw = readNumber(viewWidth, NaN);
  const vh = readNumber(viewHeight, NaN);
  if (![fw, fh, vw, vh].every((v) => finite(v) && v >= 100)) return { scaleX: 1, scaleY: 1 };
  const axis = (frame, view) => {
    const ratio = view / frame;
    return ratio >= 0.92 && ratio <= 1.08 && Math.abs(view - frame) > 0.5 ? ratio : 1;
  };
  return { scaleX: axis(fw, vw), scaleY: axis(fh, vh) };
}

const roundTenth = (v) => Math.sign(v) * Math.round(Math.abs(v) * 10) / 10;
const scaleOrOne = (s) => (typeof s === 'number' && s > 0 && finite(s) ? s : 1);

function scaleList(list, scaleX, scaleY, keys) {
  const sx = scaleOrOne(scaleX);
  const sy = scaleOrOne(scaleY);
  if (!Array.isArray(list) || (sx === 1 && sy === 1)) return list;
  return list.map((item) => {
    if (!item || typeof item !== 'object') return item;
    const copy = { ...item };
    for (const [key, axis] of keys) if (finite(copy[key])) copy[key] = roundTenth(copy[key] * (axis === 'x' ? sx : sy));
    return copy;
  });
}

const scaleSurfacesToViewport = (surfaces, scaleX, scaleY) =>
  scaleList(surfaces, scaleX, scaleY, [['x', 'x'], ['width', 'x'], ['y', 'y']]);
const scaleWallsToViewport = (walls, scaleX, scaleY) =>
  scaleList(walls, scaleX, scaleY, [['x', 'x'], ['top', 'y'], ['bottom', 'y']]);

export {
  COL_W, GRAVITY, BALL_START_R, BALL_MAX_R, MAX_BALLS, MAX_CLUMPS, SNOW_LAYERS, SNOW_WMO_CODES, SnowPile, SnowSimulation,
  computeSurfaceFrameScale, isSnowingWeather, normalizeSnowConfig, scaleSurfacesToViewport, scaleWallsToViewport,
};
