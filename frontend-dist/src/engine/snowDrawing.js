// How the snow scene looks: four sprites made once, flakes, pile mounds, clumps, snowballs and
// snowmen, all drawn on a 2D canvas in CSS pixels.
import { computeSnowmanTierLayout } from './snowBalls.js?v=1';

const clamp01 = (v) => Math.min(1, Math.max(0, v));
const finite = Number.isFinite;
const POP_TIME = 0.28;
const WOBBLE_TIME = 0.36;

function makeCanvas(doc, size) {
  const canvas = doc && typeof doc.createElement === 'function' ? doc.createElement('canvas') : null;
  if (!canvas) return null;
  canvas.width = size;
  canvas.height = size;
  return canvas;
}

const SIXTH = Math.PI / 3;
const CRYSTAL_TURNS = 30;

function paintCrystal(ctx, turn) {
  const glow = ctx.createRadialGradient(32, 32, 0, 32, 32, 23.04);
  glow.addColorStop(0, 'rgba(255, 255, 255, 0.88)');
  glow.addColorStop(1, 'rgba(238, 246, 255, 0.0)');
  ctx.fillStyle = glow;
  ctx.fillRect(0, 0, 64, 64);
  ctx.strokeStyle = '#ffffff';
  ctx.lineCap = 'round';
  ctx.translate(32, 32);
  ctx.rotate(turn);
  for (let k = 0; k < 6; k++) {
    ctx.save();
    ctx.rotate((k * Math.PI) / 3);
    ctx.lineWidth = 2.4;
    ctx.beginPath();
    ctx.moveTo(0, 0);
    ctx.lineTo(27.52, 0);
    ctx.stroke();
    ctx.lineWidth = 1.7;
    for (const [at, len] of [[12.8, 7.04], [21.12, 5.76]]) {
      for (const side of [-1, 1]) {
        const a = side * (Math.PI / 3.4);
        ctx.beginPath();
        ctx.moveTo(at, 0);
        ctx.lineTo(at + Math.cos(a) * len, Math.sin(a) * len);
        ctx.stroke();
      }
    }
    ctx.restore();
  }
  ctx.fillStyle = '#ffffff';
  ctx.beginPath();
  ctx.arc(0, 0, 3.2, 0, Math.PI * 2);
  ctx.fill();
}

// The pre-turned crystal nearest to `angle` (the glow is round, the arms repeat every 60°).
function crystalFor(sprites, angle) {
  const turns = sprites.crystalTurns;
  if (!turns || turns.length === 0 || !finite(angle)) return null;
  const step = (((angle % SIXTH) + SIXTH) % SIXTH) / SIXTH;
  return turns[Math.round(step * turns.length) % turns.length];
}

function createSnowSprites(doc = globalThis.document) {
  const sprites = {};
  const make = (name, size, paint) => {
    const canvas = makeCanvas(doc, size);
    sprites[name] = canvas;
    const ctx = canvas && canvas.getContext ? canvas.getContext('2d') : null;
    if (ctx) paint(ctx);
  };
  make('soft', 48, (ctx) => {
    const g = ctx.createRadialGradient(24, 24, 0, 24, 24, 24);
    g.addColorStop(0, 'rgba(255, 255, 255, 1.0)');
    g.addColorStop(0.5, 'rgba(255, 255, 255, 0.96)');
    g.addColorStop(0.78, 'rgba(242, 248, 255, 0.52)');
    g.addColorStop(1, 'rgba(235, 244, 255, 0.0)');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 48, 48);
  });
  make('crystal', 64, (ctx) => paintCrystal(ctx, 0));
  // The crystal turned in CRYSTAL_TURNS steps over its sixfold symmetry: turned flakes are plain copies.
  sprites.crystalTurns = [];
  for (let k = 0; k < CRYSTAL_TURNS; k++) {
    const canvas = makeCanvas(doc, 64);
    sprites.crystalTurns.push(canvas);
    const ctx = canvas && canvas.getContext ? canvas.getContext('2d') : null;
    if (ctx) paintCrystal(ctx, (k * SIXTH) / CRYSTAL_TURNS);
  }
  make('ball', 128, (ctx) => {
    const g = ctx.createRadialGradient(44.8, 39.68, 3, 64, 64, 72.57);
    g.addColorStop(0, '#ffffff');
    g.addColorStop(0.62, '#f9fcff');
    g.addColorStop(1, '#d2e1f4');
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.arc(64, 64, 61.5, 0, Math.PI * 2);
    ctx.fill();
    ctx.strokeStyle = 'rgba(130, 158, 198, 0.34)';
    ctx.lineWidth = 1.6;
    ctx.stroke();
  });
  make('speckles', 128, (ctx) => {
    ctx.fillStyle = 'rgba(165, 188, 220, 0.34)';
    for (const [x, y, r] of [[45, 40, 3.8], [80, 50, 3.1], [60, 77, 4], [37, 69, 2.8], [85, 80, 3], [64, 32, 2.5]]) {
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.fill();
    }
  });
  return sprites;
}

function drawSprite(ctx, sprite, x, y, size, angle = 0) {
  if (!sprite) return;
  if (angle) {
    ctx.save();
    ctx.translate(x, y);
    ctx.rotate(angle);
    ctx.drawImage(sprite, -size / 2, -size / 2, size, size);
    ctx.restore();
  } else {
    ctx.drawImage(sprite, x - size / 2, y - size / 2, size, size);
  }
}

function drawFlake(ctx, sprites, f) {
  if (!finite(f.x) || !finite(f.y) || !finite(f.size) || f.size <= 0) return;
  ctx.globalAlpha = clamp01(f.alpha);
  if (!f.crystal) drawSprite(ctx, sprites.soft, f.x, f.y, 2.2 * f.size);
  else {
    const turned = crystalFor(sprites, f.angle || 0);
    if (turned) drawSprite(ctx, turned, f.x, f.y, 2.5 * f.size);
    else drawSprite(ctx, sprites.crystal, f.x, f.y, 2.5 * f.size, f.angle);
  }
}

function drawClump(ctx, sprites, c) {
  if (!finite(c.x) || !finite(c.y) || !finite(c.r) || c.r <= 0 || !(c.maxLife > 0)) return;
  ctx.globalAlpha = clamp01(c.alpha) * clamp01(1 - c.life / c.maxLife);
  drawSprite(ctx, sprites.soft, c.x, c.y, 2.6 * c.r);
}

// A canvas for a cached picture, in the document of the scene's canvas (or off-screen).
function makeArtCanvas(ctx, width, height) {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  const doc = ctx.canvas && ctx.canvas.ownerDocument;
  if (!doc) return null;
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// Maximal runs of neighbouring columns deeper than 0.45 px, as [first, last] column pairs.
function splitMoundRuns(h, count = h.length) {
  const runs = [];
  let start = -1;
  for (let i = 0; i <= count; i++) {
    const deep = i < count && h[i] > 0.45;
    if (deep && start < 0) start = i;
    if (!deep && start >= 0) {
      runs.push([start, i - 1]);
      start = -1;
    }
  }
  return runs;
}

function moundPath(ctx, pile, [a, b], lift) {
  const left = Math.max(pile.x, pile.colX(a) - 2);
  const right = Math.min(pile.x + pile.width, pile.colX(b) + 2);
  ctx.beginPath();
  ctx.moveTo(left, pile.y + lift);
  for (let i = a; i <= b; i++) ctx.lineTo(pile.colX(i), pile.y - pile.h[i] + lift);
  ctx.lineTo(right, pile.y + lift);
  ctx.closePath();
}

// Mounds are long concave paths with a gradient, costly where the canvas is drawn by a (software) GPU:
// each pile is painted into its own small canvas kept in main memory, only when its columns changed,
// and copied onto the scene.
const pileArt = new WeakMap();  // pile -> {key, heights, canvas, left, top}

function drawPile(ctx, pile) {
  if (!finite(pile.y) || !finite(pile.maxH) || pile.maxH <= 0 || pile.total < 0.8 || pile.dragCooldown > 0) return;
  const t = ctx.getTransform ? ctx.getTransform() : null;
  if (!t || t.b !== 0 || t.c !== 0 || !(t.a > 0) || !(t.d > 0)) {
    paintPile(ctx, pile);
    return;
  }
  const key = [pile.x, pile.y, pile.width, pile.maxH, pile.count, t.a, t.d, t.e, t.f].join(',');
  let art = pileArt.get(pile);
  if (!art || art.key !== key) {
    const left = Math.floor(t.a * (pile.x - 3) + t.e), top = Math.floor(t.d * (pile.y - pile.maxH - 3) + t.f);
    const width = Math.ceil(t.a * (pile.x + pile.width + 3) + t.e) - left;
    const height = Math.ceil(t.d * (pile.y + 3) + t.f) - top;
    const canvas = width > 0 && height > 0 && width * height <= 4e6 ? makeArtCanvas(ctx, width, height) : null;
    const c = canvas && canvas.getContext('2d', { willReadFrequently: true });
    if (!c) {
      paintPile(ctx, pile);
      return;
    }
    art = { key, heights: null, canvas, c, left, top, t };
    pileArt.set(pile, art);
  }
  let same = art.heights !== null && art.heights.length === pile.count;
  for (let i = 0; same && i < pile.count; i++) same = art.heights[i] === pile.h[i];
  if (!same) {
    const { c, t: m } = art;
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.clearRect(0, 0, art.canvas.width, art.canvas.height);
    c.setTransform(m.a, 0, 0, m.d, m.e - art.left, m.f - art.top);
    paintPile(c, pile);
    art.heights = Float32Array.from(pile.h.slice(0, pile.count));
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.drawImage(art.canvas, art.left, art.top);
  ctx.restore();
}

function paintPile(ctx, pile) {
  const g = ctx.createLinearGradient(0, pile.y - pile.maxH, 0, pile.y);
  g.addColorStop(0, 'rgba(255, 255, 255, 1.0)');
  g.addColorStop(0.75, 'rgba(251, 253, 255, 0.99)');
  g.addColorStop(1, 'rgba(234, 242, 252, 0.97)');
  ctx.globalAlpha = 1;
  for (const run of splitMoundRuns(pile.h, pile.count)) {
    let deepest = 0;
    for (let i = run[0]; i <= run[1]; i++) deepest = Math.max(deepest, pile.h[i]);
    if (deepest > 1.3) {
      moundPath(ctx, pile, run, 0.85);
      ctx.fillStyle = 'rgba(115, 145, 188, 0.24)';
      ctx.fill();
    }
    moundPath(ctx, pile, run, 0);
    ctx.fillStyle = g;
    ctx.fill();
    ctx.beginPath();
    for (let i = run[0]; i <= run[1]; i++) {
      const x = pile.colX(i);
      const y = pile.y - pile.h[i];
      if (i === run[0]) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    }
    ctx.strokeStyle = 'rgba(255, 255, 255, 1.0)';
    ctx.lineWidth = 1.2;
    ctx.lineJoin = 'round';
    ctx.lineCap = 'round';
    ctx.stroke();
  }
}

const popWave = (timer, amp, sag) => {
  const f = clamp01(1 - timer / POP_TIME);
  return 1 + amp * Math.sin(f * Math.PI) - sag * (1 - f);
};

function ellipse(ctx, x, y, rx, ry, rotation, fill) {
  ctx.beginPath();
  ctx.ellipse(x, y, Math.max(0.01, rx), Math.max(0.01, ry), rotation, 0, Math.PI * 2);
  ctx.fillStyle = fill;
  ctx.fill();
}

function drawSnowball(ctx, sprites, ball, resting = true) {
  if (!finite(ball.x) || !finite(ball.y) || !finite(ball.r) || ball.r <= 0 || ball.popDelay > 0) return;
  ctx.save();
  ctx.globalAlpha = 1;
  if (ball.popTimer > 0) {
    const s = popWave(ball.popTimer, 0.14, 0.1);
    ctx.translate(ball.x, ball.y + ball.r);
    ctx.scale(s, s);
    ctx.translate(-ball.x, -(ball.y + ball.r));
  }
  if (resting && !ball.falling && !ball.dragging && ball.belowId === null) {
    ellipse(ctx, ball.x, ball.y + ball.r - 0.6, 0.88 * ball.r, Math.max(2, 0.22 * ball.r), 0, 'rgba(110, 140, 185, 0.24)');
  }
  drawSprite(ctx, sprites.ball, ball.x, ball.y, 2 * ball.r);
  drawSprite(ctx, sprites.speckles, ball.x, ball.y, 2 * ball.r, ball.angle || 0);
  ctx.restore();
}

function tierGradient(ctx, cx, cy, rx, ry) {
  const g = ctx.createRadialGradient(cx - 0.36 * rx, cy - 0.34 * ry, 0, cx + 0.14 * rx, cy + 0.22 * ry, 1.24 * Math.max(rx, ry));
  g.addColorStop(0, '#ffffff');
  g.addColorStop(0.58, '#fafdff');
  g.addColorStop(0.86, '#e7f1fc');
  g.addColorStop(1, '#d6e6f8');
  return g;
}

function pearPath(ctx, cx, t) {
  const { rx, ry, cy } = t;
  ctx.beginPath();
  ctx.moveTo(cx - 0.56 * rx, cy + 0.96 * ry);
  ctx.bezierCurveTo(cx - 1.08 * rx, cy + 0.7 * ry, cx - 1.05 * rx, cy + 0.26 * ry, cx - rx, cy + 0.26 * ry);
  ctx.bezierCurveTo(cx - 0.98 * rx, cy - 0.62 * ry, cx - 0.5 * rx, cy - 0.96 * ry, cx, cy - 0.96 * ry);
  ctx.bezierCurveTo(cx + 0.5 * rx, cy - 0.96 * ry, cx + 0.98 * rx, cy - 0.62 * ry, cx + rx, cy + 0.26 * ry);
  ctx.bezierCurveTo(cx + 1.05 * rx, cy + 0.26 * ry, cx + 1.08 * rx, cy + 0.7 * ry, cx + 0.56 * rx, cy + 0.96 * ry);
  ctx.closePath();
}

function drawArm(ctx, x, y, f, dir) {
  const ex = x + dir * 1.76 * f;
  const ey = y - 0.54 * f;
  const paths = [
    [[x, y], [x + dir * 0.9 * f, y - 0.1 * f], [ex, ey]],
    [[x + dir * 1.2 * f, y - 0.3 * f], [x + dir * 1.4 * f, y - 0.75 * f]],
    [[x + dir * 1.45 * f, y - 0.42 * f], [x + dir * 1.9 * f, y - 0.3 * f]],
  ];
  for (const [color, width] of [['#4a2b16', Math.max(2.7, 0.175 * f)], ['#865430', Math.max(1.6, 0.105 * f)]]) {
    ctx.strokeStyle = color;
    ctx.lineWidth = width;
    ctx.lineCap = 'round';
    for (const path of paths) {
      ctx.beginPath();
      ctx.moveTo(...path[0]);
      if (path.length === 3) ctx.quadraticCurveTo(...path[1], ...path[2]);
      else ctx.lineTo(...path[1]);
      ctx.stroke();
    }
  }
  ellipse(ctx, x + dir * 1.1 * f, y - 0.27 * f, 0.22 * f, 0.07 * f, dir * -0.25, 'rgba(248, 252, 255, 0.95)');
}

function drawButton(ctx, x, y, r) {
  ellipse(ctx, x + 0.6, y + 0.9, 1.05 * r, 1.05 * r, 0, 'rgba(116, 144, 184, 0.24)');
  ellipse(ctx, x, y, r, r, 0, '#242934');
  ellipse(ctx, x - 0.3 * r, y - 0.32 * r, 0.32 * r, 0.26 * r, 0, 'rgba(255, 255, 255, 0.78)');
}

function drawFace(ctx, head, i) {
  const { rx, ry } = head;
  // Scarf along the bottom of the head.
  const half = 0.88 * 0.98 * rx;
  const sag = Math.max(2.4, 0.22 * i);
  const thick = Math.max(4.4, 0.38 * i);
  const by = 0.68 * ry;
  // A soft shadow line under the scarf: a wider, fainter stroke instead of a blur filter, which costs
  // a whole-layer pass on software rasterisers.
  ctx.save();
  ctx.strokeStyle = 'rgba(98, 128, 170, 0.18)';
  ctx.lineWidth = thick + 2.4;
  ctx.beginPath();
  ctx.moveTo(-half, by + 1.5);
  ctx.quadraticCurveTo(0, by + sag + 1.5, half, by + 1.5);
  ctx.stroke();
  ctx.restore();
  const scarf = ctx.createLinearGradient(0, by - thick / 2, 0, by + sag + thick / 2);
  scarf.addColorStop(0, '#ea464a');
  scarf.addColorStop(1, '#bc2229');
  ctx.strokeStyle = scarf;
  ctx.lineWidth = thick;
  ctx.lineCap = 'round';
  ctx.beginPath();
  ctx.moveTo(-half, by);
  ctx.quadraticCurveTo(0, by + sag, half, by);
  ctx.stroke();
  ctx.strokeStyle = '#fff3dc';
  ctx.lineWidth = Math.max(1, thick * 0.16);
  for (const t of [-0.35, 0.2]) {
    ctx.beginPath();
    ctx.moveTo(t * half, by + sag * (1 - t * t) - thick / 2);
    ctx.lineTo(t * half, by + sag * (1 - t * t) + thick / 2);
    ctx.stroke();
  }
  ellipse(ctx, 0.62 * half, by + 0.5 * sag, thick * 0.6, thick * 0.55, 0, '#cf2a30');
  // The hanging tail with its bands and fringe.
  const tw = Math.max(4, 0.36 * i);
  const tl = Math.max(12, 0.94 * i);
  ctx.save();
  ctx.translate(0.62 * half, by + 0.5 * sag);
  ctx.rotate(0.18);
  const tail = ctx.createLinearGradient(0, 0, 0, tl);
  tail.addColorStop(0, '#e03e42');
  tail.addColorStop(1, '#b62027');
  ctx.fillStyle = tail;
  ctx.fillRect(-tw / 2, 0, tw, tl);
  ctx.fillStyle = '#fff3dc';
  for (const at of [0.38, 0.66]) ctx.fillRect(-tw / 2, tl * at, tw, Math.max(1, tl * 0.07));
  ctx.strokeStyle = '#fff3dc';
  ctx.lineWidth = 1;
  for (const fx of [-0.3, 0, 0.3]) {
    ctx.beginPath();
    ctx.moveTo(fx * tw, tl);
    ctx.lineTo(fx * tw, tl + Math.max(2.5, 0.18 * i));
    ctx.stroke();
  }
  ctx.restore();
  // Cheeks and eyes.
  for (const side of [-1, 1]) {
    const cx = side * 0.47 * i;
    const cy = 0.06 * i;
    const blush = ctx.createRadialGradient(cx, cy, 0, cx, cy, 0.23 * i);
    blush.addColorStop(0, 'rgba(255, 138, 158, 0.55)');
    blush.addColorStop(1, 'rgba(255, 138, 158, 0)');
    ellipse(ctx, cx, cy, 0.23 * i, 0.23 * i, 0, blush);
    const er = Math.max(1.75, 0.138 * i);
    const ex = side * 0.31 * i;
    const ey = -0.17 * i;
    ellipse(ctx, ex, ey, er, er, 0, '#1b1f27');
    ellipse(ctx, ex - 0.3 * er, ey - 0.35 * er, 0.38 * er, 0.38 * er, 0, '#ffffff');
    ellipse(ctx, ex + 0.3 * er, ey + 0.3 * er, 0.18 * er, 0.18 * er, 0, 'rgba(255, 255, 255, 0.72)');
  }
  // Carrot nose pointing right.
  ctx.beginPath();
  ctx.moveTo(0.02 * i, -0.02 * i + 0.12 * i * 0.5);
  ctx.lineTo(0.8 * i, 0.035 * i + 0.06 * i);
  ctx.lineTo(0.02 * i, 0.16 * i);
  ctx.closePath();
  ctx.fillStyle = 'rgba(120, 130, 160, 0.18)';
  ctx.fill();
  const carrot = ctx.createLinearGradient(0, 0, 0.8 * i, 0);
  carrot.addColorStop(0, '#ffae47');
  carrot.addColorStop(0.55, '#f47b20');
  carrot.addColorStop(1, '#d8500c');
  ctx.beginPath();
  ctx.moveTo(0, -0.07 * i);
  ctx.lineTo(0.8 * i, 0.035 * i);
  ctx.lineTo(0, 0.11 * i);
  ctx.closePath();
  ctx.fillStyle = carrot;
  ctx.fill();
  ctx.strokeStyle = 'rgba(170, 70, 10, 0.55)';
  ctx.lineWidth = 0.8;
  for (const gx of [0.22, 0.42]) {
    ctx.beginPath();
    ctx.moveTo(gx * i, -0.05 * i + gx * 0.1 * i);
    ctx.lineTo(gx * i + 0.05 * i, 0.02 * i + gx * 0.05 * i);
    ctx.stroke();
  }
  // Smile of coal dots.
  const dot = Math.max(0.95, 0.062 * i);
  for (let k = 0; k <= 4; k++) {
    const a = Math.PI * (0.21 + 0.145 * k);
    ellipse(ctx, 0.37 * i * Math.cos(a), 0.28 * i * Math.sin(a) + 0.12 * i, dot, dot, 0, '#222731');
  }
  // Top hat.
  ctx.save();
  ctx.translate(0.05 * i, -0.86 * ry);
  ctx.rotate(0.12);
  ellipse(ctx, 0, 0.12 * i, 0.95 * i, 0.16 * i, 0, 'rgba(90, 110, 150, 0.22)');
  const crownH = 0.88 * i;
  const crown = ctx.createLinearGradient(-0.55 * i, 0, 0.55 * i, 0);
  crown.addColorStop(0, '#222630');
  crown.addColorStop(0.5, '#39404e');
  crown.addColorStop(1, '#1b1f27');
  ctx.beginPath();
  ctx.moveTo(-0.52 * i, 0);
  ctx.lineTo(-0.58 * i, -crownH);
  ctx.lineTo(0.58 * i, -crownH);
  ctx.lineTo(0.52 * i, 0);
  ctx.closePath();
  ctx.fillStyle = crown;
  ctx.fill();
  ctx.fillStyle = '#dd383c';
  ctx.fillRect(-0.53 * i, -0.26 * i, 1.06 * i, 0.18 * i);
  ellipse(ctx, 0, 0, 0.9 * i, 0.13 * i, 0, '#252a34');
  for (const side of [-1, 1]) ellipse(ctx, 0.28 * i + side * 0.1 * i, -0.2 * i, 0.12 * i, 0.05 * i, side * 0.6, '#2f8f4e');
  for (const side of [-1, 1]) {
    ellipse(ctx, 0.25 * i + side * 0.05 * i, -0.15 * i, 0.055 * i, 0.055 * i, 0, '#f0393b');
    ellipse(ctx, 0.24 * i + side * 0.05 * i, -0.165 * i, 0.018 * i, 0.018 * i, 0, '#ffffff');
  }
  ellipse(ctx, -0.1 * i, -crownH, 0.45 * i, 0.07 * i, 0, 'rgba(242, 248, 255, 0.95)');
  ctx.restore();
}

// A stack of two or three balls topped by a snowman head.
function paintSnowman(ctx, stack) {
  const layout = computeSnowmanTierLayout(stack);
  if (!layout) return;
  const [base] = stack;
  if (base.popDelay > 0) return;
  const torsoBall = stack.length === 3 ? stack[1] : null;
  const headBall = stack[stack.length - 1];
  const shown = [base, ...stack.slice(1).filter((b) => !(b.popDelay > 0))];
  const showTorso = torsoBall && shown.includes(torsoBall);
  const showHead = shown.includes(headBall);
  const x = base.x;
  const g = layout.groundY;
  const pop = Math.max(...shown.map((b) => b.popTimer || 0));
  const wobble = Math.max(...stack.map((b) => b.wobbleTimer || 0));
  const f = clamp01(1 - pop / POP_TIME);
  const sx = 1 + 0.12 * Math.sin(f * Math.PI) - 0.08 * (1 - f);
  const sy = 1 + 0.14 * Math.sin(f * Math.PI) - 0.1 * (1 - f);
  const w = clamp01(1 - wobble / WOBBLE_TIME);
  const turn = wobble > 0 ? 0.11 * Math.sin(3 * Math.PI * w) * (1 - 0.65 * w) : 0;
  const lift = wobble > 0 ? 5.5 * Math.sin(Math.PI * w) : 0;
  ctx.save();
  ctx.globalAlpha = 1;
  if (!base.falling && !base.dragging) {
    ellipse(ctx, x, g - 0.5, 0.94 * layout.base.rx, Math.max(2.6, 0.22 * base.r), 0, 'rgba(105, 136, 182, 0.26)');
  }
  ctx.translate(x, g - lift);
  ctx.rotate(turn);
  ctx.scale(sx, sy);
  ctx.translate(-x, -g);
  const tiers = [layout.base];
  if (showTorso) tiers.push(layout.torso);
  if (showHead) tiers.push(layout.head);
  if (showTorso) {
    const fr = torsoBall.r;
    for (const dir of [-1, 1]) drawArm(ctx, x + dir * 0.78 * layout.torso.rx, layout.torso.cy, fr, dir);
  }
  for (const t of tiers) ellipse(ctx, x, t.cy, t.rx + 1.55, t.ry + 1.55, 0, 'rgba(130, 162, 204, 0.48)');
  pearPath(ctx, x, layout.base);
  ctx.fillStyle = tierGradient(ctx, x, layout.base.cy, layout.base.rx, layout.base.ry);
  ctx.fill();
  const shade = ctx.createLinearGradient(0, layout.base.cy + 0.35 * layout.base.ry, 0, g);
  shade.addColorStop(0, 'rgba(162, 190, 226, 0.0)');
  shade.addColorStop(1, 'rgba(148, 178, 218, 0.22)');
  ctx.fillStyle = shade;
  ctx.fill();
  const drawUpper = (upper, lower, isPear) => {
    ctx.save();
    if (isPear) pearPath(ctx, x, lower);
    else {
      ctx.beginPath();
      ctx.ellipse(x, lower.cy, lower.rx, lower.ry, 0, 0, Math.PI * 2);
    }
    ctx.clip();
    const cy = upper.cy + 0.88 * upper.ry;
    const ry = Math.max(3, 0.3 * upper.ry);
    const contact = ctx.createRadialGradient(x + 0.04 * upper.rx, cy, 0, x + 0.04 * upper.rx, cy, 0.86 * upper.rx);
    contact.addColorStop(0, 'rgba(136, 168, 212, 0.24)');
    contact.addColorStop(0.6, 'rgba(148, 178, 220, 0.12)');
    contact.addColorStop(1, 'rgba(148, 178, 220, 0)');
    ellipse(ctx, x + 0.04 * upper.rx, cy, 0.86 * upper.rx, ry, 0, contact);
    ctx.restore();
    ellipse(ctx, x, upper.cy, upper.rx, upper.ry, 0, tierGradient(ctx, x, upper.cy, upper.rx, upper.ry));
  };
  if (showTorso) drawUpper(layout.torso, layout.base, true);
  if (showHead) drawUpper(layout.head, showTorso ? layout.torso : layout.base, !showTorso);
  const light = 'rgba(255, 255, 255, 0.88)';
  const hl = (t, ox, oy, fx, fy, rot) => ellipse(ctx, x + ox * t.rx, t.cy + oy * t.ry, fx * t.rx, fy * t.ry, rot, light);
  hl(layout.base, -0.48, -0.14, 0.18, 0.3, -0.26);
  if (showTorso) hl(layout.torso, -0.46, -0.16, 0.17, 0.28, -0.22);
  if (showHead) hl(layout.head, -0.44, -0.28, 0.18, 0.22, -0.35);
  if (showTorso) {
    const br = Math.max(1.75, 0.112 * torsoBall.r);
    drawButton(ctx, x, layout.torso.cy - 0.3 * layout.torso.ry, br);
    drawButton(ctx, x, layout.torso.cy + 0.3 * layout.torso.ry, br * 1.04);
    drawButton(ctx, x, layout.base.topY + 0.3 * layout.base.ry, br * 1.08);
  } else if (!torsoBall) {
    const br = Math.max(1.5, 0.095 * base.r);
    drawButton(ctx, x, layout.base.cy - 0.35 * layout.base.ry, br);
    drawButton(ctx, x, layout.base.cy + 0.1 * layout.base.ry, br);
  }
  if (showHead) {
    ctx.save();
    ctx.translate(x, layout.head.cy);
    drawFace(ctx, layout.head, headBall.r);
    ctx.restore();
  }
  ctx.restore();
}

// A snowman standing still looks the same frame after frame: it is painted once into its own canvas
// (in device pixels, at its exact place) and copied from there until anything about it changes.
const snowmanArt = new WeakMap();  // base ball -> {key, canvas, left, top}

function stillKey(ctx, stack) {
  const [base] = stack;
  if (base.falling || base.dragging) return null;
  const parts = [];
  for (const b of stack) {
    if (b.popDelay > 0 || b.popTimer > 0 || b.wobbleTimer > 0) return null;
    parts.push(b.x, b.y, b.r);
  }
  const t = ctx.getTransform ? ctx.getTransform() : null;
  if (!t || t.b !== 0 || t.c !== 0 || !(t.a > 0) || !(t.d > 0)) return null;
  parts.push(t.a, t.d, t.e, t.f, stack.length);
  return parts.join(',');
}

function drawSnowman(ctx, stack) {
  const layout = computeSnowmanTierLayout(stack);
  if (!layout) return;
  const key = stillKey(ctx, stack);
  const base = stack[0];
  const art = snowmanArt.get(base);
  if (!key) {
    snowmanArt.delete(base);
    paintSnowman(ctx, stack);
    return;
  }
  if (!art || art.key !== key) {
    // Still for the first frame: painted directly; the copy is made when it is still on the next.
    snowmanArt.set(base, { key, canvas: null });
    paintSnowman(ctx, stack);
    return;
  }
  if (!art.canvas) {
    const t = ctx.getTransform();
    const reach = 3.2 * Math.max(...stack.map((b) => b.r)) + 8;
    const head = stack[stack.length - 1];
    const box = [base.x - reach, layout.head.topY - 1.6 * head.r - 8, base.x + reach, layout.groundY + 0.3 * base.r + 8];
    const left = Math.floor(t.a * box[0] + t.e), top = Math.floor(t.d * box[1] + t.f);
    const width = Math.ceil(t.a * box[2] + t.e) - left, height = Math.ceil(t.d * box[3] + t.f) - top;
    const canvas = width > 0 && height > 0 && width * height <= 4e6 ? makeArtCanvas(ctx, width, height) : null;
    const c = canvas && canvas.getContext('2d', { willReadFrequently: true });
    if (!c) {
      paintSnowman(ctx, stack);
      return;
    }
    c.setTransform(t.a, 0, 0, t.d, t.e - left, t.f - top);
    paintSnowman(c, stack);
    Object.assign(art, { canvas, left, top });
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.drawImage(art.canvas, art.left, art.top);
  ctx.restore();
}

export { createSnowSprites, drawClump, drawFlake, drawPile, drawSnowball, drawSnowman, makeArtCanvas, splitMoundRuns };
