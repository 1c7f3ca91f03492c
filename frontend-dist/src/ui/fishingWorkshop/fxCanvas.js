// Particle effects over the workshop screen: flying scales, forge sparks, embers and bait sparkles.
import { flyingScaleCount } from './viewModel.js?v=1';

const MAX_PARTICLES = 160;
const BAIT_COLORS = {
  bait_prism: ['#c47cff', '#6be6ff', '#ffb3e6', '#ffffff'], bait_abyss: ['#46a8e8', '#8ce0ff', '#d6f5ff', '#ffffff'],
  bait_giant: ['#f2b838', '#ffe38a', '#d98218', '#ffffff'],
};

function createWorkshopFxController({ canvas, reduceMotion = () => false, win = window }) {
  const ctx = canvas?.getContext('2d') ?? null;
  let particles = [];
  let active = false;
  let raf = 0;
  let last = 0;
  let iconPopAt = -1e9;
  let onIconPop = null;

  const allowed = () => active && ctx && !reduceMotion();
  const add = (p) => {
    particles.push(p);
    if (particles.length > MAX_PARTICLES) particles.splice(0, particles.length - MAX_PARTICLES);
  };

  function resize() {
    if (!canvas) return;
    const rect = canvas.getBoundingClientRect();
    const dpr = Math.min(2, win.devicePixelRatio || 1);
    canvas.width = Math.max(1, Math.round(rect.width * dpr));
    canvas.height = Math.max(1, Math.round(rect.height * dpr));
    ctx?.setTransform(dpr, 0, 0, dpr, 0, 0);
    if (ctx) ctx.imageSmoothingEnabled = false;
  }

  function frame(t) {
    raf = 0;
    if (!ctx) return;
    const dt = Math.min(50, last ? t - last : 16);
    last = t;
    const rect = canvas.getBoundingClientRect();
    ctx.clearRect(0, 0, rect.width, rect.height);
    particles = particles.filter((p) => {
      p.age += dt;
      if (p.age < 0) return true;
      if (p.age >= p.life) {
        if (p.kind === 'scale' && t - iconPopAt >= 90) {
          iconPopAt = t;
          onIconPop?.();
          for (let i = 0; i < 4; i += 1) add({ kind: 'spark', x: p.x1, y: p.y1, vx: (Math.random() - 0.5) * 0.2, vy: (Math.random() - 0.5) * 0.2, age: 0, life: 300, color: '#ffe38a' });
        }
        return false;
      }
      const k = p.age / p.life;
      if (p.kind === 'scale') {
        const e = 1 - (1 - k) ** 2.2;
        const u = 1 - e;
        const x = u * u * p.x0 + 2 * u * e * p.cx + e * e * p.x1;
        const y = u * u * p.y0 + 2 * u * e * p.cy + e * e * p.y1;
        ctx.save();
        ctx.translate(x, y);
        ctx.rotate(k * 8);
        ctx.fillStyle = '#8ad8f0';
        ctx.fillRect(-3, -3, 6, 6);
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(-1, -2, 2, 2);
        ctx.restore();
      } else if (p.kind === 'text') {
        ctx.globalAlpha = 1 - k;
        ctx.fillStyle = p.color;
        ctx.font = '700 13px sans-serif';
        ctx.fillText(p.text, p.x, p.y - (p.age / 1000) * 26);
        ctx.globalAlpha = 1;
      } else {
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        if (p.kind === 'ember') p.vy -= 0.00002 * dt;
        ctx.globalAlpha = 1 - k;
        ctx.fillStyle = p.color;
        ctx.fillRect(Math.round(p.x), Math.round(p.y), 2, 2);
        ctx.globalAlpha = 1;
      }
      return true;
    });
    if (particles.length && active) raf = win.requestAnimationFrame(frame);
  }

  const kick = () => {
    if (!raf && active && particles.length) {
      last = 0;
      raf = win.requestAnimationFrame(frame);
    }
  };

  function flyScales(from, to, scales) {
    if (!allowed()) return 0;
    const n = flyingScaleCount(scales);
    for (let i = 0; i < n; i += 1) {
      const start = from[i % from.length];
      const top = Math.min(start.y, to.y);
      add({
        kind: 'scale', x0: start.x, y0: start.y, x1: to.x, y1: to.y, cx: (start.x + to.x) / 2 + (Math.random() * 90 - 45), cy: top - (42 + Math.random() * 56),
        age: -((i / n) * 160 + Math.random() * 20), life: 420 + Math.random() * 200,
      });
    }
    kick();
    return n;
  }

  function burst(x, y, n, colors, { speed = [46, 132], life = [400, 680], kind = 'spark' } = {}) {
    if (!allowed()) return;
    for (let i = 0; i < n; i += 1) {
      const a = Math.random() * Math.PI * 2;
      const v = (speed[0] + Math.random() * (speed[1] - speed[0])) / 1000;
      add({ kind, x, y, vx: Math.cos(a) * v, vy: Math.sin(a) * v, age: 0, life: life[0] + Math.random() * (life[1] - life[0]), color: colors[i % colors.length] });
    }
    kick();
  }

  function floatText(x, y, text, color, life) {
    if (!allowed()) return;
    add({ kind: 'text', x, y, text, color, age: 0, life });
    kick();
  }

  return {
    resize, flyScales, burst, floatText,
    baitSparkle: (x, y, baitId) => burst(x, y, 8, BAIT_COLORS[baitId] ?? ['#ffffff'], { speed: [20, 60], life: [300, 520] }),
    embers: (x, y) => burst(x, y, 10, ['#ff9a4a', '#ffcf7a'], { speed: [10, 40], life: [500, 900], kind: 'ember' }),
    setActive(flag) {
      active = Boolean(flag);
      if (!active) {
        particles = [];
        if (raf) win.cancelAnimationFrame(raf);
        raf = 0;
        ctx?.clearRect(0, 0, canvas.width, canvas.height);
      }
    },
    onIconPop(fn) { onIconPop = fn; },
    get count() { return particles.length; },
    destroy() {
      this.setActive(false);
    },
  };
}

export { MAX_PARTICLES, createWorkshopFxController };
