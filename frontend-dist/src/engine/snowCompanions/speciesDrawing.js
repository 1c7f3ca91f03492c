// The eight companion species, each in its Christmas outfit, drawn with the feet at the origin facing +x
// from an animation context (drawing.js builds it). Every drawer works in units of the body radius R.
import {
  FESTIVE_PALETTE as P, applyMochiFinish, bodyGradient, drawBeanEyePair, drawBeanPaw, drawFeet, drawHolly,
  drawMiniHeldSnowball, drawMochiBlush, drawNose, drawPlumpSantaHat, drawSmile, drawSoftScarf,
  drawSweetBellBow, ellipse, fillEllipse, linearGradient, traceCloudMochi, traceMochiBody,
} from './drawShared.js?v=1';

const TAU = Math.PI * 2;
const clampR = (R, lo, hi) => Math.min(hi, Math.max(lo, R));
const lineW = (a, w) => Math.max(0.6, w * a.scale);

function quirkOf(a, kind) {
  return a.isQuirk && a.quirkKind === kind;
}

// Standing bob with the breath, walking bob with the gait.
function bob(ctx, a, R) {
  if (a.isWalking) ctx.translate(0, -Math.abs(Math.sin(a.gait)) * 0.04 * R);
  else if (!a.isAirborne) ctx.scale(1 + a.breathe * 0.008, 1 - a.breathe * 0.015);
}

function holdsSnowball(a) {
  return a.state === 'snowball_fight' || a.state === 'build_snowman';
}

function heldSnowball(ctx, a, R, x = 0.72, y = -0.5) {
  if (!holdsSnowball(a)) return;
  drawMiniHeldSnowball(ctx, x * R, (y - a.pawAngle * 0.25) * R, 0.17 * R);
}

function mouth(ctx, a, R, x, y, color = '#3a2a2c') {
  drawSmile(ctx, x * R, y * R, 0.1 * R, { mood: a.mood, color, width: lineW(a, 1.1) });
}

function eyes(ctx, a, R, x, y, spacing, r, style, extra = {}) {
  drawBeanEyePair(ctx, x * R, y * R, spacing * R, r * R, { style, mood: a.mood, blink: a.blink, gaze: 0.5, ...extra });
}

function fillBody(ctx, a, R, base, shade, light, coat, shape) {
  traceMochiBody(ctx, R, shape);
  ctx.fillStyle = bodyGradient(ctx, R, base, shade, light, -(shape.h ?? 1.5));
  ctx.fill();
  applyMochiFinish(ctx, coat, a.scale);
}

function frontPaws(ctx, a, R, color, { coat = 'mid', pad = null, y = -0.16, spread = 0.26, x = 0.16 } = {}) {
  for (const side of [-1, 1]) {
    const lift = side > 0 ? a.pawAngle * 0.22 : 0;
    drawBeanPaw(ctx, (x + side * spread) * R, (y - lift) * R, 0.17 * R, 0.13 * R, color, { coat, scale: a.scale, pad });
  }
}

function snowflake(ctx, x, y, r, scale) {
  ctx.save();
  ctx.strokeStyle = '#ffffff';
  ctx.lineWidth = Math.max(0.7, 1.2 * scale);
  ctx.lineCap = 'round';
  for (let k = 0; k < 3; k++) {
    const ang = (k / 3) * Math.PI;
    ctx.beginPath();
    ctx.moveTo(x - Math.cos(ang) * r, y - Math.sin(ang) * r);
    ctx.lineTo(x + Math.cos(ang) * r, y + Math.sin(ang) * r);
    ctx.stroke();
  }
  fillEllipse(ctx, x, y, r * 0.25, r * 0.25, P.iceLight);
  ctx.restore();
}

function whiskers(ctx, a, R, x, y, color) {
  ctx.save();
  ctx.strokeStyle = color;
  ctx.lineWidth = lineW(a, 0.8);
  ctx.lineCap = 'round';
  for (const side of [-1, 1]) {
    for (const k of [-1, 1]) {
      ctx.beginPath();
      ctx.moveTo((x + side * 0.2) * R, (y + k * 0.03) * R);
      ctx.lineTo((x + side * 0.55) * R, (y + k * 0.09 - 0.02) * R);
      ctx.stroke();
    }
  }
  ctx.restore();
}

function pointedEar(ctx, R, x, y, tipX, tipY, coat, inner, width = 0.3) {
  ctx.beginPath();
  ctx.moveTo((x - width) * R, y * R);
  ctx.quadraticCurveTo((tipX - 0.05) * R, (tipY + 0.1) * R, tipX * R, tipY * R);
  ctx.quadraticCurveTo((tipX + 0.08) * R, (tipY + 0.2) * R, (x + width) * R, (y + 0.05) * R);
  ctx.closePath();
  ctx.fillStyle = coat;
  ctx.fill();
  ctx.beginPath();
  ctx.moveTo((x - width * 0.5) * R, (y - 0.02) * R);
  ctx.quadraticCurveTo(tipX * R, (tipY + 0.22) * R, (tipX + 0.01) * R, (tipY + 0.16) * R);
  ctx.quadraticCurveTo((tipX + 0.05) * R, (tipY + 0.25) * R, (x + width * 0.5) * R, y * R);
  ctx.closePath();
  ctx.fillStyle = inner;
  ctx.fill();
}

function drawCat(ctx, a) {
  const R = clampR(a.R, 7.5, 70);
  const coat = '#2b292e';
  const shade = '#211f24';
  const pounce = quirkOf(a, 'pounce');
  ctx.save();
  if (pounce && a.quirkPhase < 0.42) ctx.translate(Math.sin(a.time * 70) * 0.025 * R, 0);
  bob(ctx, a, R);
  ctx.save();
  ctx.lineCap = 'round';
  const wag = Math.sin(a.time * 2.4 + a.seed) * 0.12;
  ctx.beginPath();
  ctx.moveTo(-0.6 * R, -0.28 * R);
  ctx.bezierCurveTo(-1.25 * R, -0.3 * R, -1.2 * R, (-0.95 - wag) * R, -0.82 * R, (-1.05 - wag) * R);
  ctx.strokeStyle = P.darkHalo;
  ctx.lineWidth = 0.26 * R;
  ctx.stroke();
  ctx.strokeStyle = shade;
  ctx.lineWidth = 0.2 * R;
  ctx.stroke();
  ctx.restore();
  pointedEar(ctx, R, -0.36, -1.22, -0.55, -1.72, coat, '#f29aa8');
  pointedEar(ctx, R, 0.44, -1.22, 0.62, -1.7, coat, '#f29aa8');
  fillBody(ctx, a, R, coat, shade, '#403c44', 'dark', { w: 0.95, h: 1.42, crownPinch: 0.04, waistYFrac: 0.6 });
  eyes(ctx, a, R, 0.12, -0.92, 0.56, 0.14, 'amber');
  drawNose(ctx, 0.12 * R, -0.74 * R, 0.06 * R);
  mouth(ctx, a, R, 0.12, -0.68, '#f4f1f4');
  whiskers(ctx, a, R, 0.12, -0.7, 'rgba(255, 255, 255, 0.85)');
  drawSoftScarf(ctx, 0.02 * R, -0.5 * R, 1.72 * R, { stripes: [P.pine, P.cream], tail: -1, scale: a.scale, time: a.time });
  drawPlumpSantaHat(ctx, 0.06 * R, -1.32 * R, 1.12 * R, 0.92 * R, { flop: -1, sway: a.time * 2 + a.seed, scale: a.scale, tilt: -0.08 });
  if (pounce) {
    drawBeanPaw(ctx, -0.12 * R, -0.16 * R, 0.17 * R, 0.13 * R, coat, { coat: 'dark', scale: a.scale, pad: '#f29aa8' });
    const reach = Math.sin(Math.PI * Math.min(1, a.quirkPhase / 0.6));
    const px = (0.55 + 0.2 * reach) * R;
    const py = (-0.45 - 0.75 * reach) * R;
    drawBeanPaw(ctx, px, py, 0.16 * R, 0.13 * R, coat, { coat: 'dark', scale: a.scale, pad: '#f29aa8', rot: -0.6 });
    snowflake(ctx, px + 0.1 * R, py - 0.22 * R, 0.16 * R, a.scale);
  } else {
    frontPaws(ctx, a, R, coat, { coat: 'dark', pad: '#f29aa8' });
  }
  heldSnowball(ctx, a, R);
  ctx.restore();
}

function spiderLegs(ctx, a, R, front) {
  ctx.save();
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  for (const side of [-1, 1]) {
    for (let k = 0; k < 3; k++) {
      if ((k === 0) !== front) continue;
      const ph = a.gait + k * 2.1 + (side > 0 ? 0 : Math.PI);
      const lift = a.isWalking || a.isClimbing ? Math.max(0, Math.sin(ph)) * 0.16 : a.isAirborne ? 0.12 : 0;
      const hx = side * 0.5;
      const hy = -0.62 + k * 0.16;
      const kx = side * (0.98 + k * 0.08);
      const ky = -1.0 + k * 0.2 - lift;
      const fx = side * (0.78 + k * 0.24) + (a.isWalking ? Math.cos(ph) * 0.08 : 0);
      const fy = -lift * 0.6;
      ctx.beginPath();
      ctx.moveTo(hx * R, hy * R);
      ctx.quadraticCurveTo(kx * R, ky * R, fx * R, fy * R);
      ctx.strokeStyle = P.darkHalo;
      ctx.lineWidth = 0.16 * R;
      ctx.stroke();
      ctx.strokeStyle = '#1d1b21';
      ctx.lineWidth = 0.11 * R;
      ctx.stroke();
    }
  }
  ctx.restore();
}

function drawSpider(ctx, a) {
  const R = clampR(a.R, 7.5, 70);
  const swing = quirkOf(a, 'silk_swing');
  ctx.save();
  bob(ctx, a, R);
  if (swing) {
    ctx.translate(0, -0.6 * R);
    ctx.rotate(Math.sin(a.quirkPhase * TAU * 1.5) * 0.16);
    ctx.translate(0, 0.6 * R);
  }
  spiderLegs(ctx, a, R, false);
  fillBody(ctx, a, R, '#27252b', '#1d1b21', '#3b3840', 'dark', { w: 0.86, h: 1.2, crownPinch: 0, waistYFrac: 0.55, baseFlat: 0.3 });
  spiderLegs(ctx, a, R, true);
  if (swing) {
    ctx.save();
    ctx.lineCap = 'round';
    for (const side of [-1, 1]) {
      const wave = Math.sin(a.time * 9 + side) * 0.15;
      ctx.beginPath();
      ctx.moveTo(side * 0.3 * R, -1.0 * R);
      ctx.quadraticCurveTo(side * 0.62 * R, (-1.4 + wave) * R, side * 0.5 * R, (-1.72 + wave) * R);
      ctx.strokeStyle = '#1d1b21';
      ctx.lineWidth = 0.11 * R;
      ctx.stroke();
    }
    ctx.restore();
  }
  eyes(ctx, a, R, 0.08, -0.66, 0.48, 0.17, 'amber');
  if (!(a.blink > 0.5)) {
    fillEllipse(ctx, -0.36 * R, -0.9 * R, 0.065 * R, 0.075 * R, '#f5b82e');
    fillEllipse(ctx, 0.52 * R, -0.9 * R, 0.065 * R, 0.075 * R, '#f5b82e');
  }
  drawMochiBlush(ctx, 0.08 * R, -0.44 * R, 0.78 * R, 0.1 * R, 0.7);
  mouth(ctx, a, R, 0.08, -0.42, '#f4f1f4');
  drawSweetBellBow(ctx, 0.06 * R, -0.2 * R, 0.3 * R, { tails: true, bell: true, scale: a.scale });
  drawPlumpSantaHat(ctx, 0.02 * R, -1.12 * R, 0.86 * R, 0.78 * R, { flop: -1, sway: a.time * 2.2 + a.seed, scale: a.scale });
  heldSnowball(ctx, a, R, 0.8, -0.45);
  ctx.restore();
}

function drawFrog(ctx, a) {
  const R = clampR(a.R, 7.5, 70);
  const coat = '#6bc458';
  const shade = '#54ab44';
  const tongue = quirkOf(a, 'tongue_catch');
  ctx.save();
  bob(ctx, a, R);
  drawFeet(ctx, a, R, shade, { spread: 0.55, rx: 0.26, ry: 0.12 });
  for (const side of [-1, 1]) {
    fillEllipse(ctx, (0.06 + side * 0.42) * R, -1.02 * R, 0.3 * R, 0.28 * R, coat);
    ellipse(ctx, (0.06 + side * 0.42) * R, -1.02 * R, 0.3 * R, 0.28 * R);
    ctx.strokeStyle = 'rgba(50, 110, 40, 0.35)';
    ctx.lineWidth = lineW(a, 0.9);
    ctx.stroke();
  }
  fillBody(ctx, a, R, coat, shade, '#8fdb7a', 'mid', { w: 1.18, h: 1.08, crownPinch: 0, waistYFrac: 0.66, baseFlat: 0.35 });
  fillEllipse(ctx, 0.06 * R, -0.38 * R, 0.72 * R, 0.4 * R, '#f7fce8');
  eyes(ctx, a, R, 0.06, -1.04, 0.84, 0.13, 'cocoa');
  drawMochiBlush(ctx, 0.06 * R, -0.66 * R, 1.2 * R, 0.11 * R, 0.65);
  if (tongue) {
    const ext = Math.sin(Math.PI * a.quirkPhase);
    fillEllipse(ctx, 0.34 * R, -0.66 * R, 0.16 * R, 0.12 * R, '#c43b5a');
    const tx = (0.4 + 0.55 * ext) * R;
    const ty = (-0.7 - 0.85 * ext) * R;
    ctx.save();
    ctx.lineCap = 'round';
    ctx.beginPath();
    ctx.moveTo(0.34 * R, -0.66 * R);
    ctx.bezierCurveTo((0.6 + 0.3 * ext) * R, -0.62 * R, (0.75 + 0.2 * ext) * R, (-0.9 - 0.4 * ext) * R, tx, ty);
    ctx.strokeStyle = P.tongueDeep;
    ctx.lineWidth = 0.13 * R;
    ctx.stroke();
    ctx.strokeStyle = P.tonguePink;
    ctx.lineWidth = 0.08 * R;
    ctx.stroke();
    ctx.restore();
    fillEllipse(ctx, tx, ty, 0.08 * R, 0.07 * R, P.tonguePink);
    snowflake(ctx, tx + 0.04 * R, ty - 0.14 * R, 0.14 * R, a.scale);
  } else {
    ctx.save();
    ctx.strokeStyle = '#2f5c26';
    ctx.lineWidth = lineW(a, 1.1);
    ctx.lineCap = 'round';
    ctx.beginPath();
    if (a.mood === 'surprised') ellipse(ctx, 0.1 * R, -0.66 * R, 0.09 * R, 0.08 * R);
    else {
      ctx.moveTo(-0.22 * R, -0.68 * R);
      ctx.quadraticCurveTo(0.08 * R, -0.54 * R, 0.38 * R, -0.68 * R);
    }
    ctx.stroke();
    ctx.restore();
  }
  drawSweetBellBow(ctx, 0.06 * R, -0.16 * R, 0.26 * R, { tails: false, bell: true, scale: a.scale });
  drawPlumpSantaHat(ctx, -0.34 * R, -1.24 * R, 0.58 * R, 0.62 * R, { flop: -1, sway: a.time * 2 + a.seed, holly: true, scale: a.scale, tilt: -0.25 });
  frontPaws(ctx, a, R, coat, { y: -0.12, spread: 0.34, x: 0.1 });
  heldSnowball(ctx, a, R, 0.8, -0.4);
  ctx.restore();
}

function steamWisp(ctx, a, R, x, y, k) {
  const t = (a.time * 0.9 + k * 0.33) % 1;
  ctx.save();
  ctx.globalAlpha *= 0.75 * (1 - t);
  ctx.strokeStyle = '#ffffff';
  ctx.lineWidth = lineW(a, 1.6);
  ctx.lineCap = 'round';
  ctx.beginPath();
  const bx = x + (k - 1) * 0.18 * R;
  const by = y - t * 0.6 * R;
  ctx.moveTo(bx, by);
  ctx.bezierCurveTo(bx + 0.1 * R, by - 0.12 * R, bx - 0.1 * R, by - 0.22 * R, bx, by - 0.34 * R);
  ctx.stroke();
  ctx.restore();
}

function drawCapybara(ctx, a) {
  const R = clampR(a.R, 7.5, 70);
  const coat = '#b38257';
  const zen = quirkOf(a, 'zen_orange');
  ctx.save();
  if (zen) {
    const g = ctx.createRadialGradient(0, -0.9 * R, 0.2 * R, 0, -0.9 * R, 1.6 * R);
    g.addColorStop(0, 'rgba(255, 214, 102, 0.55)');
    g.addColorStop(1, 'rgba(255, 214, 102, 0)');
    fillEllipse(ctx, 0, -0.9 * R, 1.6 * R, 1.6 * R, g);
  }
  bob(ctx, a, R);
  drawFeet(ctx, a, R, '#8a5f3a', { spread: 0.45 });
  for (const side of [-1, 1]) {
    fillEllipse(ctx, (0.02 + side * 0.42) * R, -1.28 * R, 0.15 * R, 0.13 * R, coat);
    fillEllipse(ctx, (0.02 + side * 0.42) * R, -1.27 * R, 0.08 * R, 0.07 * R, '#d9b08c');
  }
  fillBody(ctx, a, R, coat, '#996b44', '#c99b70', 'mid', { w: 1.04, h: 1.36, crownPinch: 0, waistYFrac: 0.58, baseFlat: 0.3 });
  fillEllipse(ctx, 0.34 * R, -0.74 * R, 0.46 * R, 0.3 * R, '#c4966b');
  fillEllipse(ctx, 0.5 * R, -0.82 * R, 0.045 * R, 0.035 * R, '#4a3323');
  fillEllipse(ctx, 0.68 * R, -0.8 * R, 0.045 * R, 0.035 * R, '#4a3323');
  ctx.save();
  ctx.strokeStyle = '#4a3323';
  ctx.lineWidth = lineW(a, 1);
  ctx.lineCap = 'round';
  ctx.beginPath();
  ctx.moveTo(0.42 * R, -0.62 * R);
  ctx.quadraticCurveTo(0.56 * R, -0.56 * R, 0.7 * R, -0.64 * R);
  ctx.stroke();
  ctx.restore();
  const mood = a.mood === 'surprised' || a.mood === 'happy' ? a.mood : 'zen';
  drawBeanEyePair(ctx, 0.04 * R, -1.0 * R, 0.5 * R, 0.12 * R, { style: 'cocoa', mood, blink: a.blink, lash: true, line: '#3d2a1c' });
  drawMochiBlush(ctx, 0.1 * R, -0.78 * R, 0.82 * R, 0.1 * R, 0.6, P.blushPeach);
  drawSoftScarf(ctx, 0, -0.44 * R, 1.8 * R, { stripes: [P.cream], tail: -1, scale: a.scale, time: a.time });
  const ty = -1.44 * R;
  const g = ctx.createRadialGradient(-0.08 * R, ty - 0.1 * R, 0.03 * R, 0, ty, 0.27 * R);
  g.addColorStop(0, P.tangerineLight);
  g.addColorStop(0.6, P.tangerine);
  g.addColorStop(1, P.tangerineDeep);
  fillEllipse(ctx, 0, ty, 0.27 * R, 0.24 * R, g);
  drawHolly(ctx, 0.02 * R, ty - 0.22 * R, 0.16 * R);
  if (zen) for (let k = 0; k < 3; k++) steamWisp(ctx, a, R, 0, ty - 0.35 * R, k);
  frontPaws(ctx, a, R, '#9c7049', { y: -0.14, spread: 0.3, x: 0.12 });
  heldSnowball(ctx, a, R);
  ctx.restore();
}

function corgiHead(ctx, a, R, coat) {
  pointedEar(ctx, R, -0.32, -1.18, -0.6, -1.9, coat, '#f5a6ab', 0.24);
  pointedEar(ctx, R, 0.46, -1.18, 0.7, -1.86, coat, '#f5a6ab', 0.24);
}

function drawCorgi(ctx, a) {
  const R = clampR(a.R, 6, 200);
  const coat = '#e89b44';
  const sploot = quirkOf(a, 'sploot_slide');
  ctx.save();
  if (sploot) {
    ctx.save();
    ctx.strokeStyle = P.iceBlue;
    ctx.lineCap = 'round';
    ctx.lineWidth = lineW(a, 1.4);
    for (let k = 0; k < 3; k++) {
      const len = (0.5 + 0.25 * Math.sin(a.time * 12 + k)) * R;
      ctx.globalAlpha *= 0.8;
      ctx.beginPath();
      ctx.moveTo(-1.35 * R, (-0.15 - k * 0.18) * R);
      ctx.lineTo(-1.35 * R - len, (-0.15 - k * 0.18) * R);
      ctx.stroke();
    }
    ctx.restore();
    for (const dy of [-0.1, -0.26]) drawBeanPaw(ctx, -1.18 * R, dy * R, 0.2 * R, 0.1 * R, '#ffffff', { coat: 'light', scale: a.scale, pad: '#f5a6ab' });
    ctx.translate(0, 0);
    ctx.scale(1.25, 0.62);
  }
  bob(ctx, a, R);
  fillEllipse(ctx, -0.86 * R, -0.5 * R, 0.2 * R, 0.18 * R, '#ffffff');
  fillEllipse(ctx, -0.95 * R, -0.58 * R, 0.13 * R, 0.12 * R, '#ffffff');
  if (!sploot) drawFeet(ctx, a, R, '#ffffff', { spread: 0.42, coat: 'light', pad: '#f5a6ab' });
  corgiHead(ctx, a, R, coat);
  fillBody(ctx, a, R, coat, '#d68630', '#f5b76a', 'mid', { w: 1.0, h: 1.38, crownPinch: 0.04, waistYFrac: 0.6 });
  fillEllipse(ctx, 0.16 * R, -0.42 * R, 0.52 * R, 0.38 * R, '#ffffff');
  ctx.beginPath();
  ctx.moveTo(0.08 * R, -1.28 * R);
  ctx.quadraticCurveTo(0.02 * R, -0.95 * R, -0.16 * R, -0.7 * R);
  ctx.quadraticCurveTo(0.14 * R, -0.55 * R, 0.44 * R, -0.7 * R);
  ctx.quadraticCurveTo(0.24 * R, -0.95 * R, 0.18 * R, -1.28 * R);
  ctx.closePath();
  ctx.fillStyle = '#ffffff';
  ctx.fill();
  eyes(ctx, a, R, 0.13, -0.98, 0.54, 0.13, 'cocoa');
  fillEllipse(ctx, 0.14 * R, -0.78 * R, 0.08 * R, 0.06 * R, '#2b2226');
  if (a.mood === 'happy') fillEllipse(ctx, 0.15 * R, -0.62 * R, 0.07 * R, 0.09 * R, P.tonguePink);
  mouth(ctx, a, R, 0.14, -0.72);
  drawMochiBlush(ctx, 0.13 * R, -0.78 * R, 0.8 * R, 0.09 * R, 0.55);
  drawSweetBellBow(ctx, 0.1 * R, -0.3 * R, 0.28 * R, { tails: true, bell: true, scale: a.scale });
  drawPlumpSantaHat(ctx, -0.02 * R, -1.3 * R, 0.9 * R, 0.82 * R, { flop: 1, sway: a.time * 2 + a.seed, scale: a.scale, tilt: 0.3 });
  if (!sploot) frontPaws(ctx, a, R, '#ffffff', { coat: 'light', pad: '#f5a6ab' });
  heldSnowball(ctx, a, R);
  ctx.restore();
}

function drawHamster(ctx, a) {
  const R = clampR(a.R, 6, 200);
  const coat = '#e6a64e';
  const cream = '#fff9ed';
  const nibble = quirkOf(a, 'nibble_cone');
  ctx.save();
  bob(ctx, a, R);
  drawFeet(ctx, a, R, '#f0b8a8', { spread: 0.38, rx: 0.18 });
  fillEllipse(ctx, -0.86 * R, -0.32 * R, 0.12 * R, 0.11 * R, '#ffffff');
  for (const side of [-1, 1]) {
    fillEllipse(ctx, (0.04 + side * 0.44) * R, -1.2 * R, 0.17 * R, 0.16 * R, coat);
    fillEllipse(ctx, (0.04 + side * 0.44) * R, -1.19 * R, 0.1 * R, 0.09 * R, '#f5a6b8');
  }
  fillBody(ctx, a, R, coat, '#d4923a', '#f2c07a', 'mid', { w: 1.02, h: 1.3, crownPinch: 0, waistYFrac: 0.56, baseFlat: 0.28 });
  fillEllipse(ctx, 0.06 * R, -0.44 * R, 0.64 * R, 0.44 * R, cream);
  fillEllipse(ctx, 0.12 * R, -0.86 * R, 0.52 * R, 0.3 * R, cream);
  const puff = nibble ? 0.06 + 0.05 * Math.abs(Math.sin(a.quirkPhase * 10 * Math.PI)) : 0;
  for (const side of [-1, 1]) fillEllipse(ctx, (0.12 + side * 0.44) * R, -0.74 * R, (0.15 + puff) * R, (0.12 + puff) * R, cream);
  eyes(ctx, a, R, 0.12, -0.98, 0.5, 0.11, 'cocoa');
  drawNose(ctx, 0.14 * R, -0.82 * R, 0.055 * R, '#f28899');
  mouth(ctx, a, R, 0.14, -0.76);
  drawMochiBlush(ctx, 0.12 * R, -0.76 * R, 0.86 * R, 0.09 * R, 0.7);
  drawSoftScarf(ctx, 0.02 * R, -0.5 * R, 1.74 * R, { stripes: [P.pine, P.cream], tail: -1, scale: a.scale, time: a.time });
  drawPlumpSantaHat(ctx, 0.04 * R, -1.26 * R, 0.96 * R, 0.84 * R, { flop: -1, sway: a.time * 2 + a.seed, scale: a.scale, tilt: -0.05 });
  if (nibble) {
    const cx = 0.38 * R;
    const cy = -0.46 * R;
    const g = linearGradient(ctx, cx, cy - 0.25 * R, cx, cy + 0.2 * R, ['#a0683a', '#6b4021']);
    fillEllipse(ctx, cx, cy, 0.16 * R, 0.22 * R, g);
    ctx.save();
    ctx.strokeStyle = '#5a3519';
    ctx.lineWidth = lineW(a, 0.8);
    for (let k = -1; k <= 1; k++) {
      ctx.beginPath();
      ctx.moveTo(cx - 0.15 * R, cy + k * 0.1 * R);
      ctx.lineTo(cx + 0.15 * R, cy + k * 0.1 * R + 0.05 * R);
      ctx.stroke();
    }
    ctx.restore();
    fillEllipse(ctx, cx, cy - 0.2 * R, 0.14 * R, 0.07 * R, '#ffffff');
    for (const side of [-1, 1]) drawBeanPaw(ctx, cx + side * 0.16 * R, cy + 0.04 * R, 0.1 * R, 0.08 * R, '#f0b8a8', { scale: a.scale });
  } else {
    frontPaws(ctx, a, R, '#f0b8a8', { spread: 0.24 });
  }
  heldSnowball(ctx, a, R);
  ctx.restore();
}

function fluffyTail(ctx, a, R, x, y, s, front) {
  ctx.save();
  ctx.translate(x, y);
  traceCloudMochi(ctx, 0, 0, 0.38 * s * R, 0.5 * s * R, 9, 0.2);
  const g = ctx.createRadialGradient(-0.1 * R, -0.15 * R, 0.05 * R, 0, 0, 0.6 * s * R);
  g.addColorStop(0, '#f2f0f5');
  g.addColorStop(1, front ? '#c9c4cc' : '#aaa4ad');
  ctx.fillStyle = g;
  ctx.fill();
  applyMochiFinish(ctx, 'light', a.scale);
  ctx.beginPath();
  ctx.arc(0.02 * R, 0.02 * R, 0.2 * s * R, -0.5, 3.6);
  ctx.strokeStyle = 'rgba(144, 137, 148, 0.6)';
  ctx.lineWidth = lineW(a, 1);
  ctx.stroke();
  ctx.restore();
}

function drawChinchilla(ctx, a) {
  const R = clampR(a.R, 6, 200);
  const coat = '#a6a0a8';
  const spin = quirkOf(a, 'tail_spin');
  ctx.save();
  bob(ctx, a, R);
  if (spin) {
    ctx.translate(0, -0.6 * R);
    ctx.rotate(Math.sin(a.time * 8) * 0.12);
    ctx.translate(0, 0.6 * R);
  }
  if (!spin) fluffyTail(ctx, a, R, -0.78 * R, -0.78 * R, 1, false);
  drawFeet(ctx, a, R, '#908994', { spread: 0.4 });
  for (const side of [-1, 1]) {
    fillEllipse(ctx, (0.04 + side * 0.46) * R, -1.36 * R, 0.3 * R, 0.3 * R, coat);
    fillEllipse(ctx, (0.04 + side * 0.46) * R, -1.34 * R, 0.19 * R, 0.19 * R, '#f4a7b2');
  }
  fillBody(ctx, a, R, coat, '#908994', '#c2bdc5', 'light', { w: 1.0, h: 1.36, crownPinch: 0.04, waistYFrac: 0.6 });
  fillEllipse(ctx, 0.08 * R, -0.44 * R, 0.6 * R, 0.42 * R, '#f2f0f5');
  fillEllipse(ctx, 0.12 * R, -0.84 * R, 0.5 * R, 0.3 * R, '#f2f0f5');
  eyes(ctx, a, R, 0.12, -0.98, 0.52, 0.12, 'cocoa');
  drawNose(ctx, 0.14 * R, -0.8 * R, 0.05 * R, '#e88fa0');
  mouth(ctx, a, R, 0.14, -0.74);
  whiskers(ctx, a, R, 0.14, -0.76, 'rgba(90, 84, 96, 0.7)');
  drawMochiBlush(ctx, 0.12 * R, -0.76 * R, 0.84 * R, 0.09 * R, 0.55);
  drawSoftScarf(ctx, 0.02 * R, -0.5 * R, 1.72 * R, { stripes: [P.cream], tail: -1, scale: a.scale, time: a.time });
  drawPlumpSantaHat(ctx, 0.04 * R, -1.3 * R, 0.7 * R, 0.72 * R, { flop: -1, sway: a.time * 2 + a.seed, scale: a.scale });
  if (spin) {
    fluffyTail(ctx, a, R, 0.22 * R, -0.4 * R, 0.85, true);
    for (const side of [-1, 1]) drawBeanPaw(ctx, (0.22 + side * 0.3) * R, -0.45 * R, 0.12 * R, 0.1 * R, coat, { coat: 'light', scale: a.scale });
  } else {
    frontPaws(ctx, a, R, coat, { coat: 'light' });
  }
  heldSnowball(ctx, a, R);
  ctx.restore();
}

function woolCloud(ctx, a, R, cx, cy, rx, ry) {
  traceCloudMochi(ctx, cx, cy, rx, ry, 12, 0.17);
  const g = ctx.createRadialGradient(cx - 0.3 * R, cy - 0.35 * R, 0.1 * R, cx, cy, Math.max(rx, ry) * 1.2);
  g.addColorStop(0, '#ffffff');
  g.addColorStop(0.6, '#fafbfc');
  g.addColorStop(1, '#e3ebf7');
  ctx.fillStyle = g;
  ctx.fill();
  applyMochiFinish(ctx, 'light', a.scale);
}

function sheepFace(ctx, a, R, x, y) {
  for (const side of [-1, 1]) fillEllipse(ctx, x + side * 0.36 * R, y - 0.06 * R, 0.15 * R, 0.08 * R, '#f5a6b8', side * 0.5);
  fillEllipse(ctx, x, y, 0.34 * R, 0.38 * R, '#f7cdb0');
  drawBeanEyePair(ctx, x, y - 0.06 * R, 0.3 * R, 0.09 * R, { style: 'cocoa', mood: a.mood, blink: a.blink });
  drawSmile(ctx, x, y + 0.12 * R, 0.07 * R, { mood: a.mood, color: '#7a4a3a', width: lineW(a, 1) });
  drawMochiBlush(ctx, x, y + 0.08 * R, 0.44 * R, 0.07 * R, 0.7);
}

function drawSheep(ctx, a) {
  const R = clampR(a.R, 6, 200);
  const roll = quirkOf(a, 'wool_roll');
  ctx.save();
  bob(ctx, a, R);
  if (roll) {
    ctx.translate(0, -0.78 * R);
    ctx.rotate(a.rollAngle);
    woolCloud(ctx, a, R, 0, 0, 0.8 * R, 0.76 * R);
    for (const k of [0.7, 2.2]) drawBeanPaw(ctx, Math.cos(k) * 0.72 * R, Math.sin(k) * 0.72 * R, 0.09 * R, 0.12 * R, '#c7a58c', { scale: a.scale });
    sheepFace(ctx, a, R, 0.4 * R, -0.05 * R);
    drawPlumpSantaHat(ctx, 0.05 * R, -0.68 * R, 0.7 * R, 0.6 * R, { flop: -1, sway: a.time, scale: a.scale });
    drawSweetBellBow(ctx, 0.5 * R, 0.38 * R, 0.2 * R, { tails: false, bell: true, color: P.goldDeep, shade: P.goldShade, scale: a.scale });
    ctx.restore();
    return;
  }
  drawFeet(ctx, a, R, '#c7a58c', { spread: 0.44, rx: 0.12, ry: 0.16 });
  woolCloud(ctx, a, R, -0.95 * R, -0.78 * R, 0.17 * R, 0.15 * R);
  woolCloud(ctx, a, R, 0, -0.72 * R, 0.94 * R, 0.68 * R);
  sheepFace(ctx, a, R, 0.42 * R, -0.84 * R);
  drawSweetBellBow(ctx, 0.36 * R, -0.36 * R, 0.26 * R, { tails: true, bell: true, color: P.goldDeep, shade: P.goldShade, scale: a.scale });
  drawPlumpSantaHat(ctx, 0.12 * R, -1.3 * R, 0.92 * R, 0.8 * R, { flop: -1, sway: a.time * 2 + a.seed, scale: a.scale });
  heldSnowball(ctx, a, R, 0.85, -0.45);
  ctx.restore();
}

const SPECIES_DRAWERS = Object.freeze({
  cat: drawCat, spider: drawSpider, frog: drawFrog, capybara: drawCapybara, corgi: drawCorgi, hamster: drawHamster,
  chinchilla: drawChinchilla, sheep: drawSheep,
});

function drawSpecies(ctx, species, a) {
  (SPECIES_DRAWERS[species] ?? drawCat)(ctx, a);
}

export { SPECIES_DRAWERS, drawSpecies };
