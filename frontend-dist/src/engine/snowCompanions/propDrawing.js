// The companions' props on the canvas: ladders, parachutes, cannons, small snowballs, particles, the
// spider's silk, Christmas trees, the sleigh with its reindeer, gifts, prizes and snow ploughs.
// Sizes are px at scale 1; every drawer skips a prop that is off screen in value or faded out.
import {
  FESTIVE_PALETTE as P, drawHolly, drawJingleBell, drawTinyGiftBox, ellipse, fillEllipse, giftStyle, linearGradient,
} from './drawShared.js?v=1';
import { makeCanvas } from './memoryAtlas.js?v=1';

const TAU = Math.PI * 2;
const clamp = (v, lo, hi) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : lo);
const num = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
// The canopy's rim above the point it hangs from, so that it clears the hat.
const CANOPY_LIFT = 0.95;
const visible = (x, y, alpha) => Number.isFinite(x) && Number.isFinite(y) && !(alpha <= 0.01);

// Back-out easing with overshoot, for props that pop open.
function elasticPop(t) {
  const c1 = 1.70158;
  const c3 = c1 + 1;
  const k = clamp(t, 0, 1) - 1;
  return clamp(1 + c3 * k * k * k + c1 * k * k, 0.05, 1.18);
}

function quadPoint(p0, p1, p2, t) {
  const u = 1 - t;
  return { x: u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, y: u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y };
}

function traceStar(ctx, x, y, points, outer, inner, rot = -Math.PI / 2) {
  ctx.beginPath();
  for (let i = 0; i < points * 2; i++) {
    const r = i % 2 === 0 ? outer : inner;
    const a = rot + (i * Math.PI) / points;
    if (i === 0) ctx.moveTo(x + Math.cos(a) * r, y + Math.sin(a) * r);
    else ctx.lineTo(x + Math.cos(a) * r, y + Math.sin(a) * r);
  }
  ctx.closePath();
}

function strokeTwice(ctx, outer, outerWidth, inner, innerWidth) {
  ctx.strokeStyle = outer;
  ctx.lineWidth = outerWidth;
  ctx.stroke();
  ctx.strokeStyle = inner;
  ctx.lineWidth = innerWidth;
  ctx.stroke();
}

function glow(ctx, x, y, r, color, alpha = 1) {
  const g = ctx.createRadialGradient(x, y, 0, x, y, r);
  g.addColorStop(0, color);
  g.addColorStop(1, 'rgba(255, 255, 255, 0)');
  ctx.save();
  ctx.globalAlpha *= clamp(alpha, 0, 1);
  fillEllipse(ctx, x, y, r, r, g);
  ctx.restore();
}

function drawFestiveBow(ctx, x, y, s, { bell = false } = {}) {
  ctx.save();
  ctx.translate(x, y);
  ctx.fillStyle = P.redDeep;
  for (const side of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(0, 0);
    ctx.lineTo(side * s * 0.5, s * 0.9);
    ctx.lineTo(side * s * 0.2, s * 0.8);
    ctx.closePath();
    ctx.fill();
  }
  ctx.fillStyle = P.red;
  for (const side of [-1, 1]) {
    ellipse(ctx, side * s * 0.5, -s * 0.1, s * 0.5, s * 0.3, side * 0.4);
    ctx.fill();
  }
  fillEllipse(ctx, 0, 0, s * 0.22, s * 0.2, P.gold);
  if (bell) drawJingleBell(ctx, 0, s * 0.55, s * 0.32);
  ctx.restore();
}

function drawGroundShadow(ctx, x, y, rx, ry, alpha = 0.24) {
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  fillEllipse(ctx, x, y, Math.max(2, rx), Math.max(1.4, ry), `rgba(105, 136, 182, ${clamp(num(alpha, 0.24), 0, 1)})`);
}

function drawRibbonLadder(ctx, l, time = 0) {
  if (!l) return;
  const sx = num(l.startX, num(l.x, NaN));
  const sy = num(l.startY, num(l.bottomY, NaN));
  const ex = num(l.endX, num(l.x, NaN));
  const ey = num(l.endY, num(l.topY, NaN));
  const alpha = clamp(num(l.fadeAlpha, 1), 0, 1);
  const open = clamp(num(l.openProgress, 1), 0, 1);
  if (!visible(sx, sy, alpha) || !Number.isFinite(ex) || !Number.isFinite(ey)) return;
  const L = Math.hypot(ex - sx, ey - sy);
  const shown = L * open;
  if (L <= 2 || shown <= 1.5) return;
  ctx.save();
  ctx.globalAlpha *= alpha;
  ctx.translate(sx, sy);
  ctx.rotate(Math.atan2(ey - sy, ex - sx) - Math.PI / 2);
  const sway = 3.6 * Math.sin(num(l.swayPhase, 0));
  const bend = (s) => sway * Math.sin((Math.PI * s) / L);
  const rails = [-11, 11];
  for (let s = 12; s <= shown; s += 16) {
    ctx.beginPath();
    ctx.moveTo(-11 + bend(s), s + 1.5);
    ctx.lineTo(11 + bend(s), s + 1.5);
    ctx.strokeStyle = 'rgba(60, 30, 10, 0.35)';
    ctx.lineWidth = 3.4;
    ctx.lineCap = 'round';
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(-11 + bend(s), s);
    ctx.lineTo(11 + bend(s), s);
    ctx.strokeStyle = P.woodLight;
    ctx.lineWidth = 3.2;
    ctx.stroke();
  }
  for (const rx of rails) {
    ctx.beginPath();
    for (let s = 0; s <= shown; s += 4) ctx.lineTo(rx + bend(s), s);
    ctx.lineTo(rx + bend(shown), shown);
    const g = linearGradient(ctx, rx - 2.5, 0, rx + 2.5, 0, [P.woodLight, P.wood, P.woodDark]);
    ctx.strokeStyle = g;
    ctx.lineWidth = 5;
    ctx.lineCap = 'round';
    ctx.stroke();
    ctx.beginPath();
    for (let s = 0; s <= shown; s += 4) ctx.lineTo(rx - 1.2 + bend(s), s);
    ctx.strokeStyle = 'rgba(255, 226, 180, 0.55)';
    ctx.lineWidth = 0.9;
    ctx.stroke();
    for (let s = 12; s <= shown; s += 16) fillEllipse(ctx, rx + bend(s), s, 1.3, 1.3, P.woodDark);
    ctx.beginPath();
    for (let s = 0; s <= shown; s += 2) ctx.lineTo(rx + bend(s) + 3.8 * Math.sin(s / 5 + (rx > 0 ? 1.5 : 0)), s);
    ctx.strokeStyle = P.pine;
    ctx.lineWidth = 2;
    ctx.stroke();
    for (let s = 4; s <= shown; s += 9) {
      const gx = rx + bend(s) + 3.8 * Math.sin(s / 5 + (rx > 0 ? 1.5 : 0));
      fillEllipse(ctx, gx, s, 2.6, 1.3, s % 18 < 9 ? P.pineBright : P.pineDeep, s * 0.7);
    }
  }
  const pulse = 0.65 + 0.35 * Math.sin(num(time, 0) * 4);
  for (const [f, side, color] of [[0.18, -1, P.red], [0.39, 1, P.gold], [0.61, -1, P.gold], [0.82, 1, P.red]]) {
    const s = f * L;
    if (s > shown) continue;
    const ox = side * 11 + bend(s) + 3.8 * Math.sin(s / 5 + (side > 0 ? 1.5 : 0));
    glow(ctx, ox, s, 7, color === P.red ? 'rgba(255, 90, 90, 0.7)' : 'rgba(255, 220, 100, 0.75)', pulse);
    fillEllipse(ctx, ox, s, 2.8, 2.8, color);
    fillEllipse(ctx, ox - 0.9, s - 0.9, 0.9, 0.9, '#ffffff');
  }
  const topS = sy > ey ? L : 0;
  const bows = [[topS, -11, false], [topS, 11, false], [L / 2, 0, true], [Math.abs(topS - L) + (topS === 0 ? -10 : 10), 0, false]];
  for (const [s, bx, bell] of bows) if (s >= 0 && s <= shown) drawFestiveBow(ctx, bx + bend(s), s, 4.2, { bell });
  ctx.restore();
}

function traceCanopy(ctx, w, h) {
  ctx.beginPath();
  ctx.moveTo(-w / 2, 0);
  ctx.bezierCurveTo(-w / 2, -h * 1.15, w / 2, -h * 1.15, w / 2, 0);
  for (let i = 5; i > 0; i--) {
    const x0 = -w / 2 + (i * w) / 5;
    const x1 = -w / 2 + ((i - 1) * w) / 5;
    ctx.quadraticCurveTo((x0 + x1) / 2, h * 0.16, x1, 0);
  }
  ctx.closePath();
}

function drawCanopy(ctx, R, open, sway, time, lineLength) {
  const widen = 0.68 + 0.32 * clamp(open, 0, 1);
  const pop = elasticPop(open);
  const w = 2.44 * R * widen * pop;
  const h = 1.15 * R * pop;
  ctx.save();
  ctx.rotate(clamp(num(sway, 0), -1.2, 1.2));
  ctx.strokeStyle = 'rgba(120, 90, 60, 0.7)';
  ctx.lineWidth = Math.max(0.6, R * 0.04);
  for (const f of [-0.46, -0.18, 0.18, 0.46]) {
    ctx.beginPath();
    ctx.moveTo(f * w, 0);
    ctx.lineTo(0, lineLength);
    ctx.stroke();
  }
  fillEllipse(ctx, 0, lineLength, R * 0.1, R * 0.07, P.gold);
  traceCanopy(ctx, w, h);
  ctx.save();
  ctx.clip();
  for (let i = 0; i < 5; i++) {
    const x0 = -w / 2 + (i * w) / 5;
    if (i % 2 === 0) {
      const g = linearGradient(ctx, 0, -h, 0, 0, [P.redBright, P.red, P.redDeep]);
      ctx.fillStyle = g;
    } else {
      ctx.fillStyle = '#ffffff';
    }
    ctx.fillRect(x0, -h * 1.2, w / 5 + 0.5, h * 1.5);
  }
  fillEllipse(ctx, -w * 0.18, -h * 0.62, w * 0.16, h * 0.2, 'rgba(255, 255, 255, 0.35)', -0.4);
  ctx.restore();
  traceCanopy(ctx, w, h);
  ctx.strokeStyle = 'rgba(255, 240, 240, 0.7)';
  ctx.lineWidth = Math.max(0.8, R * 0.05);
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(-w / 2, 0);
  for (let i = 5; i > 0; i--) {
    const x0 = -w / 2 + (i * w) / 5;
    const x1 = -w / 2 + ((i - 1) * w) / 5;
    ctx.quadraticCurveTo((x0 + x1) / 2, h * 0.16, x1, 0);
  }
  ctx.strokeStyle = P.gold;
  ctx.lineWidth = Math.max(0.8, R * 0.06);
  ctx.stroke();
  for (let i = 0; i <= 5; i++) fillEllipse(ctx, -w / 2 + (i * w) / 5, 0, R * 0.06, R * 0.06, P.goldDeep);
  const t = num(time, 0);
  const sy = -h * 0.88 - R * 0.2 + Math.sin(t * 3) * R * 0.05;
  glow(ctx, 0, sy, R * 0.45, 'rgba(255, 220, 90, 0.8)', 0.6 + 0.4 * Math.sin(t * 5));
  traceStar(ctx, 0, sy, 5, R * 0.2, R * 0.09);
  ctx.fillStyle = P.gold;
  ctx.fill();
  ctx.restore();
}

function drawChristmasParachute(ctx, x, y, R, open, sway, time) {
  if (!visible(x, y, open) || !(R > 0)) return;
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(clamp(num(sway, 0), -1.2, 1.2));
  ctx.translate(0, -CANOPY_LIFT * R);
  drawCanopy(ctx, R, open, 0, time, (CANOPY_LIFT + 0.62) * R);
  ctx.restore();
}

function drawFloatingParachute(ctx, p, time) {
  if (!p || !visible(p.x, p.y, num(p.alpha, 1))) return;
  const R = num(p.radius, 22) * (num(p.scale, 1) / Math.max(0.1, num(p.baseScale, num(p.scale, 1))));
  ctx.save();
  ctx.globalAlpha *= clamp(num(p.alpha, 1), 0, 1);
  ctx.translate(p.x, p.y);
  drawCanopy(ctx, R, 1, num(p.sway, 0) + 0.15 * Math.sin(num(time, 0) * 6 + num(p.id, 0)), time, 0.5 * R);
  ctx.restore();
}

function drawSnowCannon(ctx, cn, time) {
  if (!cn) return;
  const pop = num(cn.popProgress, 1);
  const alpha = clamp(num(cn.fadeAlpha, 1), 0, 1);
  if (!visible(cn.x, cn.y, alpha) || pop <= 0.01) return;
  const s = num(cn.scale, 1) * elasticPop(pop);
  const aim = -clamp(Number.isFinite(cn.aimAngle) ? cn.aimAngle : 0.58, 0.18, 1.25);
  const recoil = clamp(num(cn.recoil, 0), 0, 1);
  ctx.save();
  ctx.globalAlpha *= alpha;
  drawGroundShadow(ctx, cn.x, cn.y - 0.5, 20 * s, 3.4 * s, 0.24);
  ctx.translate(cn.x, cn.y);
  ctx.scale((cn.facing === -1 ? -1 : 1) * s, s);
  fillEllipse(ctx, -6, -8, 7.5, 7.5, '#2b2e36');
  ctx.beginPath();
  ctx.moveTo(-16, 0);
  ctx.lineTo(-12, -12);
  ctx.lineTo(10, -12);
  ctx.lineTo(14, 0);
  ctx.closePath();
  const wood = linearGradient(ctx, 0, -12, 0, 0, [P.woodLight, P.woodDark]);
  ctx.fillStyle = wood;
  ctx.fill();
  ctx.save();
  ctx.translate(-2, -16);
  ctx.rotate(aim);
  ctx.translate(-recoil * 6.5, 0);
  const barrel = linearGradient(ctx, 0, -6, 0, 6, [P.redBright, P.red, P.redDeep]);
  ctx.beginPath();
  ctx.moveTo(-10, -5.5);
  ctx.lineTo(18, -6.5);
  ctx.lineTo(18, 6.5);
  ctx.lineTo(-10, 5.5);
  ctx.arc(-10, 0, 5.5, Math.PI / 2, Math.PI * 1.5);
  ctx.closePath();
  ctx.fillStyle = barrel;
  ctx.fill();
  for (const bx of [-4, 5, 14]) {
    ctx.fillStyle = P.gold;
    ctx.fillRect(bx, -6.6, 2.2, 13.2);
  }
  fillEllipse(ctx, 18.5, 0, 2.4, 6, '#2b2226');
  const fusePhase = num(cn.fusePhase, 0);
  ctx.beginPath();
  ctx.moveTo(-14, -2);
  ctx.quadraticCurveTo(-20, -8, -17, -13);
  ctx.strokeStyle = '#5a4632';
  ctx.lineWidth = 1.4;
  ctx.stroke();
  if (cn.fuseActive) {
    const f = 0.7 + 0.3 * Math.sin(fusePhase * 3);
    glow(ctx, -17, -13, 6, 'rgba(255, 200, 80, 0.9)', f);
    ctx.strokeStyle = P.goldBright;
    ctx.lineWidth = 0.9;
    for (let k = 0; k < 5; k++) {
      const a = fusePhase + (k * TAU) / 5;
      ctx.beginPath();
      ctx.moveTo(-17, -13);
      ctx.lineTo(-17 + Math.cos(a) * 4.5 * f, -13 + Math.sin(a) * 4.5 * f);
      ctx.stroke();
    }
    traceStar(ctx, -17, -13, 4, 2.6, 1, fusePhase);
    ctx.fillStyle = '#ffffff';
    ctx.fill();
  } else {
    fillEllipse(ctx, -17, -13, 1.2, 1.2, '#2b2226');
  }
  const flash = clamp(num(cn.flash, 0), 0, 1);
  if (flash > 0.02) {
    ctx.save();
    ctx.globalAlpha *= flash;
    ctx.lineCap = 'round';
    for (let k = 0; k < 5; k++) {
      const a = -0.6 + k * 0.3;
      ctx.beginPath();
      ctx.moveTo(20, 0);
      ctx.lineTo(20 + Math.cos(a) * (10 + 8 * flash), Math.sin(a) * (10 + 8 * flash));
      ctx.strokeStyle = k % 2 ? P.goldBright : '#ffffff';
      ctx.lineWidth = 2;
      ctx.stroke();
    }
    for (const [px, py] of [[26, -5], [29, 3], [23, 6]]) fillEllipse(ctx, px, py, 3 + 3 * flash, 3 + 3 * flash, P.iceLight);
    ctx.restore();
  }
  ctx.restore();
  drawHolly(ctx, 4, -10, 4);
  ctx.save();
  ctx.translate(6, -7);
  ctx.rotate(-recoil * 0.8);
  fillEllipse(ctx, 0, 0, 7, 7, '#3a2a20');
  ellipse(ctx, 0, 0, 6.5, 6.5);
  ctx.strokeStyle = P.gold;
  ctx.lineWidth = 1.4;
  ctx.stroke();
  ctx.strokeStyle = P.woodLight;
  ctx.lineWidth = 1;
  for (let k = 0; k < 6; k++) {
    const a = (k * TAU) / 6;
    ctx.beginPath();
    ctx.moveTo(0, 0);
    ctx.lineTo(Math.cos(a) * 6, Math.sin(a) * 6);
    ctx.stroke();
  }
  fillEllipse(ctx, 0, 0, 1.8, 1.8, P.gold);
  ctx.restore();
  ctx.restore();
}

// Particles and small snowballs are drawn from pictures made once per kind and colour, as the flakes are:
// up to 180 of them a frame, each a few gradient paths, would otherwise be painted afresh every frame.
const SPRITE_SIZE = 16;
const SPRITE_RES = 2;
const SPRITE_HALF = 28;
const MAX_SPRITES = 64;
const sprites = new Map();

function sprite(ctx, key, paint) {
  let canvas = sprites.get(key);
  if (canvas !== undefined) return canvas;
  if (!ctx.canvas && typeof OffscreenCanvas !== 'function') return null;
  const side = 2 * SPRITE_HALF * SPRITE_RES;
  canvas = makeCanvas(ctx, side, side);
  const c = canvas && canvas.getContext('2d');
  if (!c) return null;
  c.setTransform(SPRITE_RES, 0, 0, SPRITE_RES, SPRITE_HALF * SPRITE_RES, SPRITE_HALF * SPRITE_RES);
  paint(c);
  if (sprites.size >= MAX_SPRITES) sprites.clear();
  sprites.set(key, canvas);
  return canvas;
}

function stamp(ctx, image, x, y, k, alpha, rotation = 0) {
  ctx.save();
  ctx.globalAlpha *= clamp(alpha, 0, 1);
  ctx.translate(x, y);
  if (rotation) ctx.rotate(rotation);
  const h = SPRITE_HALF * k;
  ctx.drawImage(image, -h, -h, 2 * h, 2 * h);
  ctx.restore();
}

function drawParticleSprite(ctx, p, time) {
  if (!p || !visible(p.x, p.y, num(p.alpha, 1))) return;
  const color = particleColor(p);
  const image = sprite(ctx, `${p.kind}|${color}`, (c) => drawParticle(c, { kind: p.kind, x: 0, y: 0, size: SPRITE_SIZE, alpha: 1, color }, 0));
  if (!image) {
    drawParticle(ctx, p, time);
    return;
  }
  const alpha = clamp(num(p.alpha, 1), 0, 1);
  let k = Math.max(0.5, num(p.size, 5)) / SPRITE_SIZE;
  if (p.kind === 'smoke') k *= 1 + 0.58 * (1 - alpha);
  stamp(ctx, image, p.x, p.y, k, alpha, num(p.rotation, 0));
}

function drawMiniSnowball(ctx, b) {
  if (!b || !visible(b.x, b.y, num(b.alpha, 1))) return;
  const image = sprite(ctx, 'mini-snowball', (c) => paintMiniSnowball(c, { x: 0, y: 0, r: SPRITE_SIZE / 2, alpha: 1 }));
  if (!image) {
    paintMiniSnowball(ctx, b);
    return;
  }
  const r = clamp(num(b.r, 4.5), 2, 18);
  const k = r / (SPRITE_SIZE / 2);
  const alpha = clamp(num(b.alpha, 1), 0, 1);
  const speed = Math.hypot(num(b.vx, 0), num(b.vy, 0));
  if (speed > 40) {
    for (let g = 3; g >= 1; g--) {
      const d = r * 1.3 * g;
      stamp(ctx, image, b.x - (b.vx / speed) * d, b.y - (b.vy / speed) * d, k * (1 - g * 0.15), alpha * 0.22 * (4 - g) / 3);
    }
  }
  stamp(ctx, image, b.x, b.y, k, alpha);
}

function paintMiniSnowball(ctx, b) {
  const r = clamp(num(b.r, 4.5), 2, 18);
  ctx.save();
  ctx.globalAlpha *= clamp(num(b.alpha, 1), 0, 1);
  const g = ctx.createRadialGradient(b.x - r * 0.35, b.y - r * 0.35, r * 0.1, b.x, b.y, r);
  g.addColorStop(0, '#ffffff');
  g.addColorStop(1, P.iceLight);
  fillEllipse(ctx, b.x, b.y, r, r, g);
  ellipse(ctx, b.x, b.y, r, r);
  ctx.strokeStyle = P.iceRim;
  ctx.lineWidth = Math.max(0.7, r * 0.18);
  ctx.stroke();
  fillEllipse(ctx, b.x - r * 0.35, b.y - r * 0.4, r * 0.25, r * 0.18, '#ffffff');
  ctx.restore();
}

function drawSpiderSilkThread(ctx, ax, ay, bx, by, time, scale = 1) {
  if (![ax, ay, bx, by].every(Number.isFinite)) return;
  const len = Math.hypot(bx - ax, by - ay);
  if (len < 2) return;
  const ctrl = { x: (ax + bx) / 2 + len * 0.06, y: (ay + by) / 2 };
  const a = { x: ax, y: ay };
  const b = { x: bx, y: by };
  ctx.save();
  ctx.beginPath();
  ctx.moveTo(ax, ay);
  ctx.quadraticCurveTo(ctrl.x, ctrl.y, bx, by);
  ctx.lineCap = 'round';
  strokeTwice(ctx, 'rgba(82, 134, 184, 0.28)', 2.4 * scale, 'rgba(250, 251, 252, 0.95)', 1.25 * scale);
  const drops = clamp(Math.floor(len / 36), 1, 5);
  const t = num(time, 0);
  for (let i = 0; i < drops; i++) {
    const f = ((i + 0.5) / drops + t * 0.08) % 1;
    const p = quadPoint(a, ctrl, b, f);
    const tw = 0.6 + 0.4 * Math.sin(t * 6 + i * 2);
    fillEllipse(ctx, p.x, p.y, 1.6 * scale, 1.9 * scale, `rgba(219, 245, 255, ${0.7 * tw + 0.2})`);
    fillEllipse(ctx, p.x - 0.5 * scale, p.y - 0.6 * scale, 0.5 * scale, 0.5 * scale, '#ffffff');
  }
  traceStar(ctx, ax, ay, 4, 4 * scale, 1.4 * scale);
  ctx.fillStyle = '#ffffff';
  ctx.fill();
  ctx.restore();
}

function traceHeart(ctx, x, y, s) {
  ctx.beginPath();
  ctx.moveTo(x, y + s * 0.35);
  ctx.bezierCurveTo(x - s * 0.9, y - s * 0.25, x - s * 0.45, y - s * 0.85, x, y - s * 0.38);
  ctx.bezierCurveTo(x + s * 0.45, y - s * 0.85, x + s * 0.9, y - s * 0.25, x, y + s * 0.35);
  ctx.closePath();
}

const FALLBACK_FIREWORK = ['#ff4545', '#ffd642', '#42e08a', '#73d6ff', '#ff7bd8'];
const DEFAULT_COLORS = { heart: '#ff6b8b', steam: '#f3f7ff', smoke: '#e6ecf5', sparkle: P.gold };

// A firework without a colour takes one of five by its position.
function particleColor(p) {
  if (p.color) return p.color;
  if (p.kind === 'firework') return FALLBACK_FIREWORK[Math.abs(Math.round(p.x * 0.1 + p.y * 0.07)) % FALLBACK_FIREWORK.length];
  return DEFAULT_COLORS[p.kind] ?? null;
}

function drawParticle(ctx, p, time) {
  if (!p || !visible(p.x, p.y, num(p.alpha, 1))) return;
  const size = Math.max(0.5, num(p.size, 5));
  const kind = p.kind;
  ctx.save();
  ctx.globalAlpha *= clamp(num(p.alpha, 1), 0, 1);
  ctx.translate(p.x, p.y);
  ctx.rotate(num(p.rotation, 0));
  const s = size / 2;
  if (kind === 'heart') {
    traceHeart(ctx, 0, 0, size);
    ctx.fillStyle = p.color || '#ff6b8b';
    ctx.fill();
    ctx.strokeStyle = '#ffffff';
    ctx.lineWidth = Math.max(0.6, size * 0.12);
    ctx.stroke();
    fillEllipse(ctx, -size * 0.25, -size * 0.3, size * 0.12, size * 0.09, '#ffffff');
  } else if (kind === 'snow_puff') {
    const blobs = [[-0.4, 0.1, 0.6], [0.35, 0.15, 0.55], [0, -0.3, 0.65], [0.1, 0.35, 0.5]];
    for (const [layer, color] of [[1.25, P.iceRim], [1.05, P.iceLight], [0.85, '#ffffff']]) {
      for (const [bx, by, br] of blobs) fillEllipse(ctx, bx * s, by * s, br * s * layer, br * s * layer, color);
    }
  } else if (kind === 'steam') {
    ctx.beginPath();
    ctx.moveTo(0, s);
    ctx.bezierCurveTo(s * 0.8, s * 0.3, -s * 0.8, -s * 0.3, 0, -s);
    ctx.lineCap = 'round';
    strokeTwice(ctx, 'rgba(219, 235, 250, 0.55)', size * 0.45, p.color || '#f3f7ff', size * 0.2);
  } else if (kind === 'note') {
    ctx.fillStyle = p.color && p.color !== '#7ec8ff' ? p.color : P.gold;
    fillEllipse(ctx, -s * 0.3, s * 0.45, s * 0.42, s * 0.32, ctx.fillStyle, -0.4);
    ctx.fillRect(s * 0.05, -s * 0.8, s * 0.16, s * 1.3);
    ctx.beginPath();
    ctx.moveTo(s * 0.2, -s * 0.8);
    ctx.quadraticCurveTo(s * 0.7, -s * 0.5, s * 0.55, -s * 0.05);
    ctx.strokeStyle = ctx.fillStyle;
    ctx.lineWidth = s * 0.16;
    ctx.stroke();
    ellipse(ctx, -s * 0.3, s * 0.45, s * 0.42, s * 0.32, -0.4);
    ctx.strokeStyle = P.goldShade;
    ctx.lineWidth = Math.max(0.5, s * 0.08);
    ctx.stroke();
    fillEllipse(ctx, -s * 0.4, s * 0.36, s * 0.1, s * 0.07, '#ffffff');
  } else if (kind === 'firework') {
    const color = particleColor(p);
    glow(ctx, 0, 0, size * 1.6, color, 0.5 + 0.3 * Math.sin(num(time, 0) * 14));
    traceStar(ctx, 0, 0, 4, size, size * 0.28);
    ctx.fillStyle = color;
    ctx.fill();
    traceStar(ctx, 0, 0, 4, size * 0.55, size * 0.18, Math.PI / 4 - Math.PI / 2);
    ctx.fillStyle = color;
    ctx.globalAlpha *= 0.8;
    ctx.fill();
    fillEllipse(ctx, 0, 0, size * 0.2, size * 0.2, '#ffffff');
  } else if (kind === 'smoke') {
    const grow = 1 + 0.58 * clamp(1 - num(p.alpha, 1), 0, 1);
    for (const [bx, by, br] of [[0, 0, 0.55], [-0.45, 0.15, 0.4], [0.45, 0.12, 0.42], [-0.2, -0.35, 0.38], [0.25, -0.3, 0.36]]) {
      fillEllipse(ctx, bx * s * grow, by * s * grow, br * s * grow * 1.25, br * s * grow * 1.25, 'rgba(168, 184, 208, 0.35)');
      fillEllipse(ctx, bx * s * grow, by * s * grow, br * s * grow, br * s * grow, p.color || '#e6ecf5');
    }
  } else {
    glow(ctx, 0, 0, size * 1.3, 'rgba(255, 214, 102, 0.7)', 0.8);
    traceStar(ctx, 0, 0, 4, size * 0.8, size * 0.22);
    ctx.fillStyle = p.color || P.gold;
    ctx.fill();
    traceStar(ctx, 0, 0, 4, size * 0.4, size * 0.12);
    ctx.fillStyle = '#ffffff';
    ctx.fill();
  }
  ctx.restore();
}

function pineTier(ctx, baseY, topY, halfW, fill, shade) {
  ctx.beginPath();
  ctx.moveTo(0, topY);
  ctx.quadraticCurveTo(halfW * 0.45, (topY + baseY) / 2, halfW, baseY);
  const n = 5;
  for (let i = n; i > 0; i--) {
    const x0 = -halfW + (i * 2 * halfW) / n;
    const x1 = -halfW + ((i - 1) * 2 * halfW) / n;
    ctx.quadraticCurveTo((x0 + x1) / 2, baseY + 4, x1, baseY);
  }
  ctx.quadraticCurveTo(-halfW * 0.45, (topY + baseY) / 2, 0, topY);
  ctx.closePath();
  const g = linearGradient(ctx, -halfW, topY, halfW, baseY, [fill, shade]);
  ctx.fillStyle = g;
  ctx.fill();
  ctx.beginPath();
  for (let i = 0; i <= 20; i++) {
    const x = -halfW * 0.92 + (i / 20) * halfW * 1.84;
    const y = baseY - 1.2 + Math.sin(i * 1.1) * 0.8;
    if (i === 0) ctx.moveTo(x, y);
    else ctx.lineTo(x, y);
  }
  ctx.strokeStyle = '#ffffff';
  ctx.lineWidth = 2.2;
  ctx.lineCap = 'round';
  ctx.stroke();
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.6)';
  ctx.lineWidth = 1.2;
  for (const f of [-0.4, 0.1, 0.5]) {
    ctx.beginPath();
    ctx.moveTo(f * halfW, topY + (baseY - topY) * 0.45);
    ctx.lineTo(f * halfW + 3, topY + (baseY - topY) * 0.7);
    ctx.stroke();
  }
}

function drawChristmasTree(ctx, tree, time) {
  if (!tree || !visible(tree.x, tree.y, 1)) return;
  const s = clamp(num(tree.scale, 1), 0.2, 3);
  const t = num(time, 0);
  const shake = num(tree.shakeTimer, 0) > 0 ? 0.11 * clamp(tree.shakeTimer / 0.45, 0, 1) * Math.sin(t * 42) : 0;
  ctx.save();
  if (!tree.falling && !tree.dragging) drawGroundShadow(ctx, tree.x, tree.y - 0.5, 26 * s, 4 * s, 0.24);
  ctx.translate(tree.x, tree.y);
  ctx.rotate(num(tree.tilt, 0) + 0.025 * Math.sin(num(tree.swayPhase, 0)) + shake);
  ctx.scale(s, s);
  ctx.fillStyle = P.wood;
  ctx.fillRect(-4, -11, 8, 11);
  ctx.fillStyle = P.woodDark;
  ctx.fillRect(1.5, -11, 2.5, 11);
  drawTinyGiftBox(ctx, -11, 0, 9, 0, { scale: 1 });
  drawTinyGiftBox(ctx, 12, 0, 8, 1, { scale: 1 });
  pineTier(ctx, -10, -40, 26, P.pine, P.pineDeep);
  pineTier(ctx, -30, -57, 20, P.pine, P.pineDeep);
  pineTier(ctx, -48, -72, 14, P.pineBright, P.pine);
  const baubles = [[-14, -16, P.red], [12, -19, P.gold], [-3, -27, P.amber], [-9, -38, P.gold], [8, -42, P.red], [-2, -56, P.amber]];
  baubles.forEach(([bx, by, color], i) => {
    const pulse = 0.5 + 0.5 * Math.sin(t * 3 + i * 1.3);
    glow(ctx, bx, by, 6, color === P.red ? 'rgba(255, 90, 90, 0.8)' : 'rgba(255, 214, 102, 0.8)', 0.35 + 0.5 * pulse);
    fillEllipse(ctx, bx, by, 2.8, 2.8, color);
    fillEllipse(ctx, bx - 0.9, by - 0.9, 0.9, 0.9, '#ffffff');
  });
  for (const g of Array.isArray(tree.giftsHung) ? tree.giftsHung : []) {
    if (!Number.isFinite(g.ox) || !Number.isFinite(g.oy)) continue;
    ctx.beginPath();
    ctx.moveTo(g.ox, g.oy - 9);
    ctx.lineTo(g.ox, g.oy - 5);
    ctx.strokeStyle = P.gold;
    ctx.lineWidth = 0.8;
    ctx.stroke();
    drawTinyGiftBox(ctx, g.ox, g.oy + 2, 7, g.style, { scale: 1 });
  }
  glow(ctx, 0, -76.5, 12, 'rgba(255, 224, 110, 0.9)', 0.55 + 0.35 * Math.sin(t * 4));
  traceStar(ctx, 0, -76.5, 5, 7, 3);
  const sg = linearGradient(ctx, 0, -84, 0, -70, [P.goldBright, P.goldDeep]);
  ctx.fillStyle = sg;
  ctx.fill();
  ctx.strokeStyle = P.goldShade;
  ctx.lineWidth = 0.8;
  ctx.stroke();
  ctx.restore();
}

function drawReindeer(ctx, x, phase, k, last) {
  const gallop = phase + k * 0.9;
  const bobY = Math.sin(gallop) * 1.6;
  ctx.save();
  ctx.translate(x, bobY);
  ctx.strokeStyle = '#5b3a22';
  ctx.lineWidth = 2;
  ctx.lineCap = 'round';
  for (const [lx, off] of [[-6, 0], [-3, Math.PI], [5, Math.PI / 2], [8, Math.PI * 1.5]]) {
    const swing = Math.sin(gallop + off) * 3;
    ctx.beginPath();
    ctx.moveTo(lx, -4);
    ctx.lineTo(lx + swing, 5);
    ctx.stroke();
  }
  fillEllipse(ctx, 0, -7, 10, 5.5, '#8a5a34');
  fillEllipse(ctx, 2, -5.5, 6, 2.5, '#a87448');
  ctx.beginPath();
  ctx.moveTo(7, -9);
  ctx.lineTo(11, -15);
  ctx.strokeStyle = '#8a5a34';
  ctx.lineWidth = 4;
  ctx.stroke();
  fillEllipse(ctx, 13, -16.5, 4.8, 3.4, '#8a5a34');
  ctx.strokeStyle = '#d8b58a';
  ctx.lineWidth = 1.1;
  for (const side of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(11 + side, -19);
    ctx.lineTo(9 + side * 2, -25);
    ctx.moveTo(10 + side * 1.5, -22);
    ctx.lineTo(7 + side * 2, -23.5);
    ctx.stroke();
  }
  fillEllipse(ctx, 14, -17.5, 0.8, 0.8, '#1d1b21');
  if (last) {
    glow(ctx, 18, -16, 6, 'rgba(255, 60, 60, 0.9)', 0.9);
    fillEllipse(ctx, 17.8, -16, 1.8, 1.8, '#ff3b3b');
  } else {
    fillEllipse(ctx, 17.8, -16, 1.3, 1.3, '#3a2418');
  }
  ctx.restore();
}

function drawSantaSleigh(ctx, sleigh, time) {
  if (!sleigh || !visible(sleigh.x, sleigh.y, num(sleigh.alpha, 1))) return;
  const dir = sleigh.dir === -1 ? -1 : 1;
  const s = clamp(num(sleigh.scale, 1), 0.3, 3);
  const phase = num(sleigh.phase, 0);
  ctx.save();
  ctx.globalAlpha *= clamp(num(sleigh.alpha, 1), 0, 1);
  (Array.isArray(sleigh.sparkleTrail) ? sleigh.sparkleTrail : []).forEach((p, i) => {
    if (!visible(p.x, p.y, num(p.alpha, 1))) return;
    ctx.save();
    ctx.globalAlpha *= clamp(num(p.alpha, 1), 0, 1);
    const color = p.color || '#ffd666';
    glow(ctx, p.x, p.y, num(p.size, 3) * 2.4, color === '#ffd666' ? 'rgba(255, 214, 102, 0.7)' : 'rgba(160, 220, 255, 0.7)', 0.8);
    if (i % 2 === 0) {
      traceStar(ctx, p.x, p.y, 4, num(p.size, 3), num(p.size, 3) * 0.3);
      ctx.fillStyle = color;
      ctx.fill();
    } else {
      fillEllipse(ctx, p.x, p.y, num(p.size, 3) * 0.5, num(p.size, 3) * 0.5, color);
    }
    ctx.restore();
  });
  if (sleigh.body === false) {
    ctx.restore();
    return;
  }
  ctx.translate(sleigh.x, sleigh.y);
  ctx.scale(dir * s, s);
  glow(ctx, 40, -10, 110, 'rgba(255, 220, 120, 0.32)', 1);
  ctx.beginPath();
  ctx.moveTo(-12, -12);
  ctx.quadraticCurveTo(40, -3, 150, -20);
  ctx.strokeStyle = P.gold;
  ctx.lineWidth = 1.1;
  ctx.stroke();
  [40, 68, 96, 124].forEach((rx, k) => drawReindeer(ctx, rx, phase, k, k === 3));
  fillEllipse(ctx, -30, -24, 12, 11, '#8a5a34');
  drawTinyGiftBox(ctx, -36, -30, 8, 0);
  drawTinyGiftBox(ctx, -27, -32, 7, 1);
  drawTinyGiftBox(ctx, -31, -38, 6, 2);
  fillEllipse(ctx, -10, -26, 9, 10, P.red);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(-11.5, -36, 3, 19);
  ctx.fillStyle = '#1d1b21';
  ctx.fillRect(-19, -24, 18, 3);
  ctx.fillStyle = P.gold;
  ctx.fillRect(-12, -24.5, 4, 4);
  const wave = Math.sin(phase * 0.8) * 0.5;
  ctx.save();
  ctx.translate(-4, -31);
  ctx.rotate(-0.9 + wave);
  ctx.fillStyle = P.red;
  ctx.fillRect(0, -2.5, 11, 5);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(10, -3, 2.5, 6);
  fillEllipse(ctx, 14.5, 0, 2.8, 2.6, '#1d1b21');
  ctx.restore();
  fillEllipse(ctx, -9, -41, 5.5, 5.5, '#f7cdb0');
  fillEllipse(ctx, -9, -37, 5.5, 3.5, '#ffffff');
  ctx.beginPath();
  ctx.moveTo(-15, -43);
  ctx.quadraticCurveTo(-10, -53, -2, -50);
  ctx.lineTo(-3, -43);
  ctx.closePath();
  ctx.fillStyle = P.red;
  ctx.fill();
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(-15.5, -45, 13, 3);
  fillEllipse(ctx, -2, -50, 2.2, 2.2, '#ffffff');
  fillEllipse(ctx, -6.5, -42, 0.8, 0.8, '#1d1b21');
  ctx.beginPath();
  ctx.moveTo(-40, -22);
  ctx.quadraticCurveTo(-42, -4, -24, -4);
  ctx.lineTo(12, -4);
  ctx.quadraticCurveTo(18, -6, 16, -16);
  ctx.lineTo(2, -16);
  ctx.quadraticCurveTo(-6, -12, -18, -14);
  ctx.lineTo(-34, -26);
  ctx.closePath();
  const body = linearGradient(ctx, 0, -26, 0, -4, [P.redBright, P.redDeep]);
  ctx.fillStyle = body;
  ctx.fill();
  ctx.beginPath();
  ctx.moveTo(-38, -14);
  ctx.quadraticCurveTo(-30, -8, 12, -8);
  ctx.strokeStyle = P.gold;
  ctx.lineWidth = 1.4;
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(-36, 2);
  ctx.lineTo(16, 2);
  ctx.quadraticCurveTo(26, 2, 24, -6);
  ctx.quadraticCurveTo(22, -10, 18, -7);
  ctx.moveTo(-30, -4);
  ctx.lineTo(-30, 2);
  ctx.moveTo(6, -4);
  ctx.lineTo(6, 2);
  ctx.strokeStyle = P.goldDeep;
  ctx.lineWidth = 1.8;
  ctx.lineCap = 'round';
  ctx.stroke();
  ctx.restore();
}

function drawDroppedGift(ctx, g) {
  if (!g || !visible(g.x, g.y, num(g.alpha, 1))) return;
  const st = giftStyle(g.style);
  const s = clamp(num(g.scale, 1), 0.1, 3);
  ctx.save();
  ctx.globalAlpha *= clamp(num(g.alpha, 1), 0, 1);
  if (g.resting) drawGroundShadow(ctx, g.x, g.y - 0.5, 12 * s, 2.6 * s, 0.24);
  ctx.translate(g.x, g.y - 9 * s);
  ctx.rotate(num(g.rot, 0));
  ctx.scale(s, s);
  ctx.fillStyle = st.box;
  ctx.fillRect(-10, -8, 20, 17);
  if (st.outline) {
    ctx.strokeStyle = P.whiteRim;
    ctx.lineWidth = 0.9;
    ctx.strokeRect(-10, -8, 20, 17);
  }
  for (const [dx, dy] of [[-6.5, -4], [6, -3.5], [-6, 4.5], [6.5, 5], [-3, 1], [3.5, 0.5]]) fillEllipse(ctx, dx, dy, 1, 1, st.dots);
  ctx.fillStyle = st.ribbon;
  ctx.fillRect(-1.8, -8, 3.6, 17);
  ctx.fillRect(-10, -1, 20, 3);
  ctx.fillStyle = st.lid;
  ctx.fillRect(-11.2, -11.5, 22.4, 4.5);
  ctx.fillStyle = 'rgba(255, 255, 255, 0.35)';
  ctx.fillRect(-10.5, -11, 21, 1.2);
  ctx.fillStyle = st.ribbonShade;
  ctx.fillRect(-1.8, -11.5, 3.6, 4.5);
  ctx.fillStyle = st.ribbon;
  for (const side of [-1, 1]) {
    ellipse(ctx, side * 4.2, -14, 4.2, 2.6, side * 0.45);
    ctx.fill();
  }
  fillEllipse(ctx, 0, -12.6, 1.8, 1.6, st.ribbonShade);
  ctx.restore();
}

function drawMiniPrize(ctx, p, time) {
  if (!p || !visible(p.x, p.y, num(p.alpha, 1))) return;
  const s = clamp(num(p.scale, 1), 0.05, 3);
  ctx.save();
  ctx.globalAlpha *= clamp(num(p.alpha, 1), 0, 1);
  glow(ctx, p.x, p.y, 20 * s, 'rgba(255, 214, 102, 0.85)', num(p.glowAlpha, 0) * (0.85 + 0.15 * Math.sin(num(time, 0) * 10)));
  ctx.translate(p.x, p.y);
  ctx.rotate(num(p.rot, 0));
  ctx.scale(s, s);
  const kind = ((Math.round(num(p.kind, 0)) % 4) + 4) % 4;
  if (kind === 0) {
    for (const side of [-1, 1]) fillEllipse(ctx, side * 5, -8, 3, 3, P.wood);
    fillEllipse(ctx, 0, 2, 7, 7, P.wood);
    fillEllipse(ctx, 0, -4.5, 6, 5.5, P.woodLight);
    fillEllipse(ctx, 0, -3, 3, 2.2, P.snowCream);
    fillEllipse(ctx, 0, -3.8, 0.9, 0.7, '#2b2226');
    fillEllipse(ctx, -2.2, -6, 0.7, 0.7, '#2b2226');
    fillEllipse(ctx, 2.2, -6, 0.7, 0.7, '#2b2226');
    for (const side of [-1, 1]) fillEllipse(ctx, side * 2, 0.8, 2, 1.2, P.red, side * 0.3);
  } else if (kind === 1) {
    ctx.beginPath();
    ctx.moveTo(2, 9);
    ctx.lineTo(2, -3);
    ctx.arc(-2, -3, 4, 0, Math.PI, true);
    ctx.lineCap = 'round';
    strokeTwice(ctx, '#ffffff', 3.6, '#ffffff', 3);
    ctx.save();
    ctx.setLineDash([2.2, 2.2]);
    ctx.strokeStyle = P.red;
    ctx.lineWidth = 3;
    ctx.stroke();
    ctx.restore();
  } else if (kind === 2) {
    traceStar(ctx, 0, 0, 5, 9, 4);
    const g = linearGradient(ctx, 0, -9, 0, 9, [P.goldBright, P.goldDeep]);
    ctx.fillStyle = g;
    ctx.fill();
    fillEllipse(ctx, -2, -3, 1.5, 1.1, '#ffffff');
  } else {
    ctx.beginPath();
    ctx.moveTo(-7, 5);
    ctx.quadraticCurveTo(-6, -7, 0, -7);
    ctx.quadraticCurveTo(6, -7, 7, 5);
    ctx.closePath();
    const g = linearGradient(ctx, -7, -7, 7, 5, [P.goldBright, P.goldShade]);
    ctx.fillStyle = g;
    ctx.fill();
    fillEllipse(ctx, 0, 6, 2, 2, P.red);
    drawFestiveBow(ctx, 0, -8, 3);
  }
  ctx.restore();
}

const PLOUGH_STYLES = Object.freeze([
  { body: '#fac224', dark: '#df9f12', roof: '#ffe066', beacon: '#ff8c1a', blade: '#b8c2cc', bladeLight: '#dce3eb', edge: '#8996a4', tyre: '#2b2e36', hub: '#dce3eb', bumper: '#505866' },
  { body: '#db2933', dark: '#a8141a', roof: '#f0383d', beacon: '#fad142', blade: '#fad142', bladeLight: '#ffe875', edge: '#d49a1a', tyre: '#2b2e36', hub: '#fad142', bumper: '#505866' },
  { body: '#bd7038', dark: '#8e4f22', roof: '#d1854c', beacon: '#ff6e8a', blade: '#ffffff', bladeLight: '#ffffff', edge: '#e02938', tyre: '#5c3118', hub: '#f5f2eb', bumper: '#505866' },
  { body: '#52b8f5', dark: '#2e93d6', roof: '#dbf5ff', beacon: '#7be8ff', blade: '#dbf5ff', bladeLight: '#ffffff', edge: '#2e93d6', tyre: '#2e93d6', hub: '#dbf5ff', bumper: '#52b8f5' },
]);

function drawSnowSweeper(ctx, sw, time) {
  if (!sw || !visible(sw.x, sw.y, num(sw.alpha, 1))) return;
  const style = ((Math.round(num(sw.style, 0)) % 4) + 4) % 4;
  const st = PLOUGH_STYLES[style];
  const s = clamp(num(sw.scale, 1), 0.3, 3);
  const t = num(time, 0);
  ctx.save();
  ctx.globalAlpha *= clamp(num(sw.alpha, 1), 0, 1);
  drawGroundShadow(ctx, sw.x, sw.y - 0.5, 14.5 * s, 2.8 * s, 0.24);
  ctx.translate(sw.x, sw.y);
  ctx.scale((sw.dir === -1 ? -1 : 1) * s, s);
  ctx.fillStyle = st.dark;
  ctx.fillRect(-17, -12, 16, 7);
  ctx.fillStyle = st.body;
  ctx.fillRect(-17, -14, 16, 3);
  if (style === 0 || style === 2) {
    fillEllipse(ctx, -9, -15, 7, 3.2, '#ffffff');
    if (style === 2) fillEllipse(ctx, -9, -18.5, 1.8, 1.8, P.red);
  } else if (style === 1) {
    drawTinyGiftBox(ctx, -13, -14, 5, 2);
    drawTinyGiftBox(ctx, -6, -14, 5, 3);
  } else {
    ctx.beginPath();
    ctx.moveTo(-16, -14);
    for (let k = 0; k < 5; k++) ctx.lineTo(-14 + k * 3, k % 2 ? -15 : -19);
    ctx.lineTo(-2, -14);
    ctx.closePath();
    ctx.fillStyle = P.iceLight;
    ctx.fill();
  }
  const cabin = linearGradient(ctx, 0, -24, 0, -5, [st.body, st.dark]);
  ctx.fillStyle = cabin;
  ctx.fillRect(-1, -22, 13, 17);
  ctx.fillStyle = st.roof;
  ctx.fillRect(-2, -24, 15, 3);
  ctx.fillStyle = style === 3 ? '#ffffff' : P.iceBlue;
  ctx.fillRect(1.5, -19.5, 8, 6);
  ctx.fillStyle = 'rgba(255, 255, 255, 0.7)';
  ctx.fillRect(2.5, -19, 2, 5);
  if (style === 0) {
    ctx.fillStyle = '#2b2e36';
    for (let k = 0; k < 4; k++) ctx.fillRect(-16 + k * 4, -8, 2, 2.5);
  } else if (style === 1) {
    ctx.beginPath();
    ctx.arc(5.5, -9, 2.6, 0, TAU);
    ctx.strokeStyle = P.pine;
    ctx.lineWidth = 1.4;
    ctx.stroke();
    fillEllipse(ctx, 5.5, -6.5, 0.9, 0.9, P.red);
  } else if (style === 2) {
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(-17, -9, 29, 1.4);
    ctx.fillStyle = P.red;
    for (let k = 0; k < 7; k++) ctx.fillRect(-16 + k * 4, -9, 1.6, 1.4);
  }
  const beam = 0.55 + 0.45 * Math.sin(num(sw.beaconPhase, 0));
  glow(ctx, 5.5, -26, 8, st.beacon, beam);
  fillEllipse(ctx, 5.5, -25.5, 2.2, 1.8, st.beacon);
  ctx.strokeStyle = style === 3 ? P.iceBlue : st.bumper;
  ctx.lineWidth = 1.6;
  ctx.beginPath();
  ctx.moveTo(12, -9);
  ctx.lineTo(16, -7);
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(15, -14);
  ctx.quadraticCurveTo(20, -8, 16, 0);
  ctx.lineTo(19, 0);
  ctx.quadraticCurveTo(23, -8, 18, -15);
  ctx.closePath();
  const blade = linearGradient(ctx, 15, 0, 22, 0, [st.blade, st.bladeLight]);
  ctx.fillStyle = blade;
  ctx.fill();
  ctx.strokeStyle = st.edge;
  ctx.lineWidth = 1;
  ctx.stroke();
  if (style === 2) {
    ctx.strokeStyle = P.red;
    ctx.lineWidth = 1.2;
    for (const y of [-11, -6, -2]) {
      ctx.beginPath();
      ctx.moveTo(17, y);
      ctx.lineTo(20, y - 2);
      ctx.stroke();
    }
  }
  if (style === 3) {
    ctx.strokeStyle = P.iceBlue;
    ctx.lineWidth = 2;
    ctx.lineCap = 'round';
    ctx.beginPath();
    ctx.moveTo(-18, -1);
    ctx.lineTo(12, -1);
    ctx.quadraticCurveTo(15, -1, 14, -4);
    ctx.stroke();
  } else {
    for (const wx of [-11, 7]) {
      ctx.save();
      ctx.translate(wx, -4);
      ctx.rotate(num(sw.wheelAngle, 0));
      fillEllipse(ctx, 0, 0, 4.2, 4.2, st.tyre);
      fillEllipse(ctx, 0, 0, 1.8, 1.8, st.hub);
      ctx.fillStyle = st.hub;
      ctx.fillRect(-0.5, -3.6, 1, 2);
      ctx.restore();
    }
  }
  const wave = clamp(num(sw.waveHeight, 0), 0, 28);
  if (wave > 0.5) {
    ctx.beginPath();
    ctx.moveTo(19, 0);
    ctx.quadraticCurveTo(22, -wave * 1.1, 27, -wave);
    ctx.quadraticCurveTo(32, -wave * 0.6, 33, 0);
    ctx.closePath();
    ctx.fillStyle = '#ffffff';
    ctx.fill();
    ctx.strokeStyle = P.snowRim;
    ctx.lineWidth = 0.8;
    ctx.stroke();
    for (let k = 0; k < 4; k++) {
      const ph = (t * 2.2 + k * 0.27) % 1;
      fillEllipse(ctx, 24 + k * 3 + ph * 6, -wave - 2 - Math.sin(ph * Math.PI) * 6, 1.4, 1.4, '#ffffff');
    }
  }
  ctx.restore();
}

export {
  elasticPop, drawGroundShadow, drawRibbonLadder, drawChristmasParachute, drawFloatingParachute, drawSnowCannon,
  drawMiniSnowball, drawSpiderSilkThread, drawParticle, drawParticleSprite, drawChristmasTree, drawSantaSleigh, drawDroppedGift, drawMiniPrize,
  drawSnowSweeper, PLOUGH_STYLES,
};
