// The spinning, filling star of the star-balance badge: a thick ten-point coin drawn on a 2D canvas.
import { clamp, clamp01 } from './deskMath.js?v=1';

const POINTS = 10;
const OUTER = 0.94;
const INNER = 0.45;
const DEPTH = 0.24;
const PERSPECTIVE = 4.2;
const BUBBLES = Object.freeze([[0.55, 0.068, -0.32], [0.72, 0.056, 0.1], [0.48, 0.074, 0.36]]);
const GRADIENT_CACHE_LIMIT = 64;

const outline = Array.from({ length: POINTS }, (_, i) => {
  const a = -Math.PI / 2 + (i / POINTS) * Math.PI * 2;
  const r = i % 2 ? INNER : OUTER;
  return [Math.cos(a) * r, Math.sin(a) * r];
});
const STAR_TOP = Math.min(...outline.map((p) => p[1]));
const STAR_BOTTOM = Math.max(...outline.map((p) => p[1]));

class StarBadge2D {
  constructor(canvas, { size = 30, spinSpeed = 1.3, maxFps = 24, reduceMotion = false, now, setTimeout: st, clearTimeout: ct, requestAnimationFrame: raf } = {}) {
    this.canvas = canvas;
    this.ctx = canvas && canvas.getContext ? canvas.getContext('2d') : null;
    this.size = Math.max(24, Number.isFinite(size) ? size : 30);
    this.spinSpeed = Number.isFinite(spinSpeed) ? spinSpeed : 1.3;
    this.interval = Math.max(24, Math.round(1000 / (Number.isFinite(maxFps) && maxFps > 0 ? maxFps : 24)));
    this.reduceMotion = Boolean(reduceMotion);
    this.paused = false;
    this.disposed = false;
    this.target = 0;
    this.shown = 0;
    this.angle = 0;
    this.burst = 0;
    this.burstAt = -Infinity;
    this._now = now || (() => globalThis.performance.now());
    this._setTimer = st || ((cb, ms) => globalThis.setTimeout(cb, ms));
    this._clearTimer = ct || ((id) => globalThis.clearTimeout(id));
    this._raf = raf || ((cb) => globalThis.requestAnimationFrame(cb));
    this._timer = null;
    this._last = null;
    this._grads = new Map();
    this._gradSize = 0;
    this._pts = outline.map(() => ({ fx: 0, fy: 0, bx: 0, by: 0, fz: 0 }));
    this._resize();
    this._drawStill();
    this._schedule();
  }

  _resize() {
    if (!this.canvas) return;
    const dpr = clamp(globalThis.devicePixelRatio || 1, 1, 2);
    const px = Math.round(this.size * dpr);
    if (this.canvas.width !== px) this.canvas.width = px;
    if (this.canvas.height !== px) this.canvas.height = px;
    if (this.canvas.style) {
      this.canvas.style.width = `${this.size}px`;
      this.canvas.style.height = `${this.size}px`;
    }
  }

  _running() {
    const hidden = typeof document !== 'undefined' && document.hidden;
    return !this.disposed && !this.paused && !this.reduceMotion && !hidden;
  }

  _schedule() {
    if (this._timer !== null || !this._running()) return;
    this._timer = this._setTimer(() => {
      this._timer = null;
      if (!this._running()) return;
      this._raf((t) => {
        if (!this._running()) return;
        this._tick(Number.isFinite(t) ? t : this._now());
        this._schedule();
      });
    }, this.interval);
  }

  _tick(now) {
    const dt = this._last === null ? this.interval / 1000 : clamp((now - this._last) / 1000, 0, 0.25);
    this._last = now;
    this.shown += (this.target - this.shown) * (1 - Math.exp(-6.5 * dt));
    const since = (now - this.burstAt) / 1000;
    this.burst = since >= 0 ? 6.5 * Math.exp(-4.2 * since) : 0;
    this.angle += (this.spinSpeed + this.burst) * dt;
    this.draw(now);
  }

  _drawStill() {
    if (!this.reduceMotion) {
      this.draw(this._now());
      return;
    }
    this.shown = this.target;
    this.angle = -0.36;
    this.burst = 0;
    this.draw(0);
  }

  setProgress(p) {
    this.target = clamp01(Number.isFinite(p) ? p : 0);
    if (this.reduceMotion || !this._running()) {
      if (this.reduceMotion) this.shown = this.target;
      this._drawStill();
    }
  }

  triggerCelebrateSpin() {
    if (this.disposed || this.reduceMotion) return;
    this.burstAt = this._now();
    this._schedule();
  }

  setReduceMotion(on) {
    this.reduceMotion = Boolean(on);
    if (this.reduceMotion) {
      if (this._timer !== null) this._clearTimer(this._timer);
      this._timer = null;
      this._drawStill();
    } else this._schedule();
  }

  setPaused(on) {
    this.paused = Boolean(on);
    if (this.paused && this._timer !== null) {
      this._clearTimer(this._timer);
      this._timer = null;
    } else this._schedule();
  }

  _linear(x0, y0, x1, y1, stops) {
    const w = this.canvas.width;
    if (w !== this._gradSize) {
      this._grads.clear();
      this._gradSize = w;
    }
    const h = (v) => Math.round(v * 2) / 2;
    const key = `${h(x0)},${h(y0)},${h(x1)},${h(y1)},${stops}`;
    let g = this._grads.get(key);
    if (!g) {
      g = this.ctx.createLinearGradient(x0, y0, x1, y1);
      stops.split('|').forEach((s) => {
        const [o, c] = s.split('@');
        g.addColorStop(Number(o), c);
      });
      if (this._grads.size >= GRADIENT_CACHE_LIMIT) this._grads.delete(this._grads.keys().next().value);
      this._grads.set(key, g);
    }
    return g;
  }

  draw(now) {
    const ctx = this.ctx;
    if (!ctx || this.disposed) return;
    const W = this.canvas.width;
    const R = 0.42 * W;
    const grow = 1 + 0.14 * clamp01(this.burst / 6.5);
    const bob = this.reduceMotion ? 0 : Math.sin(now * 0.004) * 0.025 * W;
    const cx = W / 2;
    const cy = W / 2 + bob;
    const c = Math.cos(this.angle);
    const s = Math.sin(this.angle);
    const pts = this._pts;
    outline.forEach(([x, y], i) => {
      const p = pts[i];
      for (const side of [1, -1]) {
        const z = DEPTH * side;
        const xr = x * c + z * s;
        const zr = -x * s + z * c;
        const k = PERSPECTIVE / (PERSPECTIVE - zr);
        const X = cx + xr * k * R * grow;
        const Y = cy + y * k * R * grow;
        if (side === 1) {
          p.fx = X; p.fy = Y; p.fz = zr;
        } else {
          p.bx = X; p.by = Y;
        }
      }
    });
    ctx.clearRect(0, 0, W, W);
    const frontFacing = c >= 0;
    const face = (front) => {
      ctx.beginPath();
      pts.forEach((p, i) => {
        const x = front ? p.fx : p.bx;
        const y = front ? p.fy : p.by;
        if (i) ctx.lineTo(x, y);
        else ctx.moveTo(x, y);
      });
      ctx.closePath();
    };
    // Side walls, two amber tones alternating.
    for (let i = 0; i < POINTS; i += 1) {
      const a = pts[i];
      const b = pts[(i + 1) % POINTS];
      ctx.beginPath();
      ctx.moveTo(a.fx, a.fy);
      ctx.lineTo(b.fx, b.fy);
      ctx.lineTo(b.bx, b.by);
      ctx.lineTo(a.bx, a.by);
      ctx.closePath();
      ctx.fillStyle = i % 2 ? '#d9861a' : '#b8680f';
      ctx.fill();
    }
    const top = cy + STAR_TOP * R * grow;
    const bottom = cy + STAR_BOTTOM * R * grow;
    face(frontFacing);
    ctx.fillStyle = this._linear(cx, top, cx, bottom, '0@#fff1b0|0.55@#ffd15a|1@#f0a02a');
    ctx.fill();
    const p = clamp01(this.shown);
    if (p > 0.001) {
      ctx.save();
      face(frontFacing);
      ctx.clip();
      const level = bottom - (0.1 + 0.9 * p) * (bottom - top);
      const wave = (this.reduceMotion ? 0 : Math.sin(now * 0.0038)) * 0.025 * W;
      ctx.beginPath();
      ctx.moveTo(0, level);
      ctx.quadraticCurveTo(cx * 0.5, level - wave, cx, level);
      ctx.quadraticCurveTo(cx * 1.5, level + wave, W, level);
      ctx.lineTo(W, W);
      ctx.lineTo(0, W);
      ctx.closePath();
      ctx.fillStyle = this._linear(cx, level, cx, bottom, '0@#ffb22e|1@#e07d10');
      ctx.fill();
      ctx.strokeStyle = 'rgba(255, 250, 214, 0.9)';
      ctx.lineWidth = Math.max(1, 0.04 * W);
      ctx.beginPath();
      ctx.moveTo(0, level);
      ctx.quadraticCurveTo(cx * 0.5, level - wave, cx, level);
      ctx.quadraticCurveTo(cx * 1.5, level + wave, W, level);
      ctx.stroke();
      ctx.fillStyle = 'rgba(255, 248, 220, 0.75)';
      for (const [speed, radius, ox] of BUBBLES) {
        const f = this.reduceMotion ? 0.5 : (now * 0.001 * speed) % 1;
        const by = bottom - f * (bottom - level);
        ctx.beginPath();
        ctx.arc(cx + ox * R * c, by, radius * R, 0, Math.PI * 2);
        ctx.fill();
      }
      ctx.restore();
    }
    // Light facets from a raised centre.
    const centre = { x: cx + s * DEPTH * 0.6 * R, y: cy };
    ctx.globalAlpha = 0.22;
    for (let i = 0; i < POINTS; i += 2) {
      const a = pts[i];
      const b = pts[(i + 1) % POINTS];
      ctx.beginPath();
      ctx.moveTo(centre.x, centre.y);
      ctx.lineTo(frontFacing ? a.fx : a.bx, frontFacing ? a.fy : a.by);
      ctx.lineTo(frontFacing ? b.fx : b.bx, frontFacing ? b.fy : b.by);
      ctx.closePath();
      ctx.fillStyle = '#ffffff';
      ctx.fill();
    }
    ctx.globalAlpha = 1;
    face(frontFacing);
    ctx.strokeStyle = 'rgba(154, 86, 10, 0.88)';
    ctx.lineWidth = Math.max(1, 0.055 * W);
    ctx.lineJoin = 'round';
    ctx.stroke();
  }

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    if (this._timer !== null) this._clearTimer(this._timer);
    this._timer = null;
    this._grads.clear();
  }
}

export { StarBadge2D };
