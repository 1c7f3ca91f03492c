// Drawing parts the eight companion species share: soft bean and cloud bodies, coat finishes, eyes, blush,
// nose and mouth, paws, and the Christmas outfit pieces (hat, scarf, bell bow, holly, bell, small gifts).
// All sizes are in units of the body radius R, with the feet at the origin and +x the facing side.
const FESTIVE_PALETTE = Object.freeze({
  redBright: '#f53d49', red: '#e02938', redCrimson: '#db242e', redDeep: '#a8141a', redDark: '#820e14', burgundy: '#c91f2e',
  burgundyDeep: '#99121e', cream: '#ffffff', creamMid: '#fafbfc', creamShade: '#e3ebf7', pineBright: '#21874c', pine: '#1a7040',
  pineDeep: '#145c33', pineDark: '#0d381f', goldBright: '#ffe875', gold: '#fad142', goldDeep: '#f5bd38', goldShade: '#c98e1a',
  amber: '#ff9c2a', woodLight: '#b8763e', wood: '#9e5c29', woodDark: '#704021', iceBlue: '#52b8f5', iceLight: '#dbf5ff',
  iceRim: 'rgba(82, 184, 245, 0.44)', snowWhite: '#fafbfc', snowCream: '#f5f2eb', snowTint: '#eef5fc',
  snowRim: 'rgba(168, 194, 226, 0.55)', whiteRim: 'rgba(116, 146, 184, 0.34)', subtleGoldRim: 'rgba(182, 128, 22, 0.34)',
  snowShadow: 'rgba(105, 136, 182, 0.24)', blush: '#ff8da1', blushPeach: '#ff969e', darkHalo: 'rgba(255, 255, 255, 0.28)',
  darkInnerRim: 'rgba(20, 18, 22, 0.14)', lightCoatRim: 'rgba(182, 198, 222, 0.55)', midCoatRim: 'rgba(0, 0, 0, 0)',
  cocoaOutline: 'rgba(182, 198, 222, 0.42)', softCocoaOutline: 'rgba(182, 198, 222, 0.48)', redSoftRim: 'rgba(168, 20, 26, 0.22)',
  tangerineLight: '#ffb347', tangerine: '#ff8c1a', tangerineDeep: '#e06e08', tonguePink: '#ff7b99', tongueDeep: '#e04f72',
});
const P = FESTIVE_PALETTE;

const GIFT_BOX_STYLES = Object.freeze([
  Object.freeze({ box: '#db242e', lid: '#f0383d', ribbon: '#facc3d', ribbonShade: '#e0a420', dots: '#ffffff', outline: false }),
  Object.freeze({ box: '#1c8047', lid: '#299457', ribbon: '#e62e38', ribbonShade: '#a8141a', dots: '#fad142', outline: false }),
  Object.freeze({ box: '#f5c247', lid: '#ffd661', ribbon: '#d61f2e', ribbonShade: '#a8141a', dots: '#ffffff', outline: false }),
  Object.freeze({ box: '#f5f2eb', lid: '#e62938', ribbon: '#248f52', ribbonShade: '#145c33', dots: '#e02938', outline: true }),
]);
const giftStyle = (style) => GIFT_BOX_STYLES[((Math.round(Number(style)) || 0) % 4 + 4) % 4];

// A linear gradient from (x0, y0) to (x1, y1) through `colors`, evenly spaced.
function linearGradient(ctx, x0, y0, x1, y1, colors) {
  const g = ctx.createLinearGradient(x0, y0, x1, y1);
  colors.forEach((color, i) => g.addColorStop(colors.length > 1 ? i / (colors.length - 1) : 0, color));
  return g;
}

function ellipse(ctx, x, y, rx, ry, rot = 0) {
  ctx.beginPath();
  ctx.ellipse(x, y, Math.max(0.01, rx), Math.max(0.01, ry), rot, 0, Math.PI * 2);
}

function fillEllipse(ctx, x, y, rx, ry, fill, rot = 0) {
  ellipse(ctx, x, y, rx, ry, rot);
  ctx.fillStyle = fill;
  ctx.fill();
}

// A soft upright bean: crown on top (pinched in the middle), widest at `waistYFrac` of the height from the
// top, flattened at the bottom.
function traceMochiBody(ctx, R, { w = 1, h = 1.5, crownPinch = 0.06, waistYFrac = 0.62, baseFlat = 0.2, dx = 0 } = {}) {
  const W = w * R;
  const H = h * R;
  const wy = -H * (1 - waistYFrac);
  const bw = W * (0.9 - baseFlat * 0.6);
  ctx.beginPath();
  ctx.moveTo(dx - bw, 0);
  ctx.bezierCurveTo(dx - W * 0.98, -0.02 * H, dx - W, wy * 0.5, dx - W, wy);
  ctx.bezierCurveTo(dx - W, wy + (-H - wy) * 0.72, dx - W * 0.68, -H, dx - W * 0.28, -H);
  ctx.quadraticCurveTo(dx, -H + crownPinch * R, dx + W * 0.28, -H);
  ctx.bezierCurveTo(dx + W * 0.68, -H, dx + W, wy + (-H - wy) * 0.72, dx + W, wy);
  ctx.bezierCurveTo(dx + W, wy * 0.5, dx + W * 0.98, -0.02 * H, dx + bw, 0);
  ctx.quadraticCurveTo(dx, R * 0.05, dx - bw, 0);
  ctx.closePath();
}

// An ellipse with `lobes` bulges round its edge.
function traceCloudMochi(ctx, cx, cy, rx, ry, lobes = 8, bulge = 0.16) {
  const n = Math.max(4, Math.round(lobes));
  const b = Math.min(0.42, Math.max(0.06, bulge));
  ctx.beginPath();
  for (let i = 0; i <= n; i++) {
    const a0 = (i / n) * Math.PI * 2;
    const p0 = [cx + Math.cos(a0) * rx, cy + Math.sin(a0) * ry];
    if (i === 0) {
      ctx.moveTo(...p0);
      continue;
    }
    const am = ((i - 0.5) / n) * Math.PI * 2;
    ctx.quadraticCurveTo(cx + Math.cos(am) * rx * (1 + b * 1.6), cy + Math.sin(am) * ry * (1 + b * 1.6), ...p0);
  }
  ctx.closePath();
}

function bodyGradient(ctx, R, base, shade, light = null, top = -1.5) {
  const g = ctx.createRadialGradient(-0.35 * R, top * R * 0.7, 0.1 * R, 0, top * R * 0.45, 1.35 * R);
  g.addColorStop(0, light ?? base);
  g.addColorStop(0.55, base);
  g.addColorStop(1, shade);
  return g;
}

// The coat's outline on the current path: a light halo round dark coats, a cool rim on light ones.
function applyMochiFinish(ctx, coat, scale, rim = null) {
  ctx.save();
  if (coat === 'dark') {
    ctx.strokeStyle = P.darkHalo;
    ctx.lineWidth = 1.6 * scale;
    ctx.stroke();
  } else if (coat === 'light') {
    ctx.strokeStyle = rim ?? P.lightCoatRim;
    ctx.lineWidth = 1.1 * scale;
    ctx.stroke();
  } else if (rim) {
    ctx.strokeStyle = rim;
    ctx.lineWidth = 1.1 * scale;
    ctx.stroke();
  }
  ctx.restore();
}

const CLOSED_MOODS = new Set(['zen', 'cozy', 'sleepy']);

function drawBeanEye(ctx, x, y, r, { style = 'cocoa', mood = 'normal', blink = 0, gaze = 0, lash = false, line = '#2a2528' } = {}) {
  ctx.save();
  ctx.lineCap = 'round';
  ctx.strokeStyle = line;
  ctx.lineWidth = Math.max(0.8, r * 0.42);
  if (blink > 0.5 || CLOSED_MOODS.has(mood)) {
    ctx.beginPath();
    ctx.arc(x, y - r * 0.35, r * 0.9, Math.PI * 0.15, Math.PI * 0.85);
    ctx.stroke();
    if (lash || mood === 'zen') {
      ctx.beginPath();
      ctx.moveTo(x + r * 0.78, y + r * 0.05);
      ctx.lineTo(x + r * 1.15, y + r * 0.3);
      ctx.stroke();
    }
    ctx.restore();
    return;
  }
  if (mood === 'happy') {
    ctx.beginPath();
    ctx.arc(x, y + r * 0.45, r * 0.9, Math.PI * 1.15, Math.PI * 1.85);
    ctx.stroke();
    ctx.restore();
    return;
  }
  const k = mood === 'surprised' ? 1.22 : 1;
  const rx = r * 0.82 * k;
  const ry = r * 1.02 * k;
  if (style === 'amber') {
    fillEllipse(ctx, x, y, rx, ry, '#f5b82e');
    fillEllipse(ctx, x + gaze * rx * 0.2, y, rx * 0.7, ry * 0.74, '#ffde66');
    fillEllipse(ctx, x + gaze * rx * 0.28, y + ry * 0.04, rx * 0.42, ry * 0.62, '#231c18');
  } else {
    fillEllipse(ctx, x, y, rx, ry, '#232328');
  }
  fillEllipse(ctx, x - rx * 0.3, y - ry * 0.35, rx * 0.34, ry * 0.3, '#ffffff');
  fillEllipse(ctx, x + rx * 0.32, y + ry * 0.3, rx * 0.16, ry * 0.14, '#ffffff');
  if (mood === 'surprised') fillEllipse(ctx, x + rx * 0.3, y - ry * 0.5, rx * 0.12, ry * 0.1, '#ffffff');
  ctx.restore();
}

function drawBeanEyePair(ctx, cx, y, spacing, r, opts = {}) {
  drawBeanEye(ctx, cx - spacing / 2, y, r, opts);
  drawBeanEye(ctx, cx + spacing / 2, y, r, opts);
}

function drawMochiBlush(ctx, cx, y, spacing, r, strength = 0.6, color = P.blush) {
  const s = Math.min(0.84, Math.max(0.16, 0.58 * strength));
  ctx.save();
  for (const side of [-1, 1]) {
    ctx.save();
    ctx.globalAlpha *= s * 0.45;
    fillEllipse(ctx, cx + side * spacing / 2, y, r * 1.5, r * 0.95, color);
    ctx.restore();
    ctx.save();
    ctx.globalAlpha *= s;
    fillEllipse(ctx, cx + side * spacing / 2, y, r, r * 0.6, color);
    ctx.restore();
  }
  ctx.restore();
}

function drawNose(ctx, x, y, r, color = '#f28da0') {
  fillEllipse(ctx, x, y, r * 1.15, r * 0.8, color);
  fillEllipse(ctx, x - r * 0.35, y - r * 0.25, r * 0.35, r * 0.22, 'rgba(255, 255, 255, 0.8)');
}

function drawSmile(ctx, x, y, r, { mood = 'normal', color = '#3a2a2c', width = 1 } = {}) {
  ctx.save();
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  if (mood === 'surprised') {
    fillEllipse(ctx, x, y + r * 0.35, r * 0.55, r * 0.7, '#c43b5a');
    fillEllipse(ctx, x, y + r * 0.65, r * 0.35, r * 0.25, P.tonguePink);
    ctx.restore();
    return;
  }
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  ctx.beginPath();
  ctx.moveTo(x - r, y);
  ctx.quadraticCurveTo(x - r * 0.5, y + r * 0.75, x, y + r * 0.1);
  ctx.quadraticCurveTo(x + r * 0.5, y + r * 0.75, x + r, y);
  ctx.stroke();
  ctx.restore();
}

function drawBeanPaw(ctx, x, y, rx, ry, color, { coat = 'mid', scale = 1, pad = null, rot = 0 } = {}) {
  ellipse(ctx, x, y, rx, ry, rot);
  ctx.fillStyle = color;
  ctx.fill();
  applyMochiFinish(ctx, coat, scale * 0.7);
  if (pad) fillEllipse(ctx, x, y + ry * 0.2, rx * 0.45, ry * 0.38, pad, rot);
}

// Two feet under the body: they swing with the gait when walking, dangle in the air and alternate when climbing.
function drawFeet(ctx, a, R, color, { spread = 0.42, rx = 0.22, ry = 0.13, coat = 'mid', pad = null } = {}) {
  const s = a.scale;
  for (const side of [-1, 1]) {
    let dx = 0;
    let dy = 0;
    if (a.isWalking) {
      const ph = a.gait + (side > 0 ? 0 : Math.PI);
      dx = Math.sin(ph) * 0.14 * R;
      dy = -Math.max(0, Math.cos(ph)) * 0.1 * R;
    } else if (a.isClimbing) {
      dy = -Math.max(0, Math.sin(a.gait + (side > 0 ? 0 : Math.PI))) * 0.14 * R;
    } else if (a.isAirborne) {
      dy = 0.08 * R + Math.sin(a.time * 9 + side) * 0.03 * R;
    }
    drawBeanPaw(ctx, side * spread * R + dx, -ry * R * 0.6 + dy, rx * R, ry * R, color, { coat, scale: s, pad });
  }
}

// A plump Santa hat whose band sits on (x, y), `w` wide and `h` tall; its tip flops to `flop` (−1 left).
function drawPlumpSantaHat(ctx, x, y, w, h, { flop = -1, sway = 0, holly = false, scale = 1, tilt = 0 } = {}) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(tilt);
  const tipX = flop * w * (0.62 + 0.06 * Math.sin(sway));
  const tipY = -h * (0.78 + 0.04 * Math.cos(sway));
  const g = linearGradient(ctx, -w / 2, -h, w / 2, 0, [P.redBright, P.red, P.redDeep]);
  ctx.beginPath();
  ctx.moveTo(-w * 0.48, 0);
  ctx.bezierCurveTo(-w * 0.5, -h * 0.7, tipX * 0.2, -h * 1.05, tipX, tipY);
  ctx.bezierCurveTo(tipX * 0.55, -h * 0.62, w * 0.46, -h * 0.72, w * 0.48, 0);
  ctx.closePath();
  ctx.fillStyle = g;
  ctx.fill();
  ctx.strokeStyle = P.redSoftRim;
  ctx.lineWidth = 0.9 * scale;
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(-w * 0.2, -h * 0.2);
  ctx.quadraticCurveTo(-w * 0.16, -h * 0.62, tipX * 0.3, -h * 0.86);
  ctx.strokeStyle = 'rgba(245, 61, 73, 0.7)';
  ctx.lineWidth = Math.max(1, w * 0.08);
  ctx.lineCap = 'round';
  ctx.stroke();
  const bh = h * 0.26;
  ctx.beginPath();
  ctx.roundRect ? ctx.roundRect(-w * 0.56, -bh * 0.6, w * 1.12, bh, bh / 2) : ctx.rect(-w * 0.56, -bh * 0.6, w * 1.12, bh);
  const fur = linearGradient(ctx, 0, -bh, 0, bh, ['#ffffff', P.creamShade]);
  ctx.fillStyle = fur;
  ctx.fill();
  ctx.strokeStyle = P.whiteRim;
  ctx.lineWidth = 0.8 * scale;
  ctx.stroke();
  const pr = w * 0.17;
  fillEllipse(ctx, tipX, tipY, pr, pr, '#ffffff');
  fillEllipse(ctx, tipX - pr * 0.3, tipY - pr * 0.3, pr * 0.4, pr * 0.35, P.snowTint);
  ellipse(ctx, tipX, tipY, pr, pr);
  ctx.strokeStyle = P.whiteRim;
  ctx.stroke();
  if (holly) drawHolly(ctx, w * 0.3, -bh * 0.2, w * 0.2);
  ctx.restore();
}

// A sagging scarf across the neck at height y, `w` wide, stripes of `stripes` colours, a knot and a tail.
function drawSoftScarf(ctx, cx, y, w, { stripes = [P.cream], band = P.red, shade = P.redDeep, bell = false, tail = 1, scale = 1, time = 0 } = {}) {
  ctx.save();
  const h = w * 0.2;
  ctx.beginPath();
  ctx.moveTo(cx - w / 2, y - h * 0.4);
  ctx.quadraticCurveTo(cx, y + h * 0.9, cx + w / 2, y - h * 0.4);
  ctx.lineTo(cx + w / 2, y + h * 0.55);
  ctx.quadraticCurveTo(cx, y + h * 1.9, cx - w / 2, y + h * 0.55);
  ctx.closePath();
  const g = linearGradient(ctx, 0, y - h, 0, y + h * 1.6, [band, shade]);
  ctx.fillStyle = g;
  ctx.fill();
  ctx.save();
  ctx.clip();
  ctx.lineWidth = h * 0.28;
  stripes.forEach((color, i) => {
    ctx.strokeStyle = color;
    for (let k = -3; k <= 3; k++) {
      const sx = cx + k * w * 0.2 + i * w * 0.07;
      ctx.beginPath();
      ctx.moveTo(sx - h * 0.5, y - h);
      ctx.lineTo(sx + h * 0.5, y + h * 2);
      ctx.stroke();
    }
  });
  ctx.restore();
  const kx = cx + tail * w * 0.26;
  const ky = y + h * 0.8;
  const swing = Math.sin(time * 3) * 0.08;
  ctx.save();
  ctx.translate(kx, ky);
  ctx.rotate(tail * (0.12 + swing));
  ctx.beginPath();
  ctx.moveTo(-h * 0.45, 0);
  ctx.lineTo(h * 0.45, 0);
  ctx.lineTo(h * 0.52, h * 1.45);
  ctx.lineTo(-h * 0.36, h * 1.38);
  ctx.closePath();
  ctx.fillStyle = shade;
  ctx.fill();
  ctx.strokeStyle = stripes[0];
  ctx.lineWidth = h * 0.2;
  ctx.beginPath();
  ctx.moveTo(-h * 0.4, h * 0.85);
  ctx.lineTo(h * 0.48, h * 0.9);
  ctx.stroke();
  ctx.strokeStyle = band;
  ctx.lineWidth = Math.max(0.6, h * 0.12);
  for (let i = 0; i < 4; i++) {
    const fx = -h * 0.3 + i * h * 0.26;
    ctx.beginPath();
    ctx.moveTo(fx, h * 1.38);
    ctx.lineTo(fx + h * 0.04, h * 1.68);
    ctx.stroke();
  }
  ctx.restore();
  fillEllipse(ctx, kx, ky, h * 0.5, h * 0.42, band);
  if (bell) drawJingleBell(ctx, cx - tail * w * 0.05, y + h * 1.5, h * 0.65);
  ctx.restore();
}

function drawSweetBellBow(ctx, x, y, s, { tails = true, bell = true, color = P.red, shade = P.redDeep, scale = 1 } = {}) {
  ctx.save();
  ctx.translate(x, y);
  if (tails) {
    ctx.fillStyle = shade;
    for (const side of [-1, 1]) {
      ctx.beginPath();
      ctx.moveTo(side * s * 0.1, 0);
      ctx.lineTo(side * s * 0.55, s * 0.85);
      ctx.lineTo(side * s * 0.3, s * 0.78);
      ctx.lineTo(side * s * 0.02, s * 0.2);
      ctx.closePath();
      ctx.fill();
    }
  }
  for (const side of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(0, 0);
    ctx.bezierCurveTo(side * s * 0.5, -s * 0.65, side * s * 1.05, -s * 0.3, side * s * 0.85, s * 0.15);
    ctx.bezierCurveTo(side * s * 0.7, s * 0.45, side * s * 0.3, s * 0.2, 0, 0);
    const g = linearGradient(ctx, 0, -s * 0.5, 0, s * 0.4, [P.redBright, color]);
    ctx.fillStyle = g;
    ctx.fill();
    ctx.strokeStyle = P.redSoftRim;
    ctx.lineWidth = 0.7 * scale;
    ctx.stroke();
  }
  fillEllipse(ctx, 0, 0, s * 0.24, s * 0.22, shade);
  if (bell) drawJingleBell(ctx, 0, s * 0.42, s * 0.3);
  ctx.restore();
}

function drawHolly(ctx, x, y, s) {
  ctx.save();
  ctx.translate(x, y);
  for (const side of [-1, 1]) {
    ctx.save();
    ctx.rotate(side * 0.55);
    ctx.beginPath();
    ctx.moveTo(0, 0);
    ctx.bezierCurveTo(side * s * 0.4, -s * 0.45, side * s * 0.95, -s * 0.35, side * s * 1.1, 0);
    ctx.bezierCurveTo(side * s * 0.8, s * 0.25, side * s * 0.35, s * 0.3, 0, 0);
    ctx.fillStyle = side < 0 ? P.pine : P.pineBright;
    ctx.fill();
    ctx.strokeStyle = P.pineDark;
    ctx.lineWidth = Math.max(0.5, s * 0.08);
    ctx.stroke();
    ctx.restore();
  }
  for (const [bx, by] of [[-0.22, 0.05], [0.2, 0.08], [0, -0.18]]) {
    fillEllipse(ctx, bx * s, by * s, s * 0.24, s * 0.24, P.red);
    fillEllipse(ctx, bx * s - s * 0.07, by * s - s * 0.07, s * 0.08, s * 0.08, 'rgba(255, 255, 255, 0.75)');
  }
  ctx.restore();
}

function drawJingleBell(ctx, x, y, r) {
  const g = ctx.createRadialGradient(x - r * 0.35, y - r * 0.4, r * 0.1, x, y, r);
  g.addColorStop(0, P.goldBright);
  g.addColorStop(0.6, P.gold);
  g.addColorStop(1, P.goldShade);
  fillEllipse(ctx, x, y, r, r, g);
  ctx.save();
  ctx.strokeStyle = P.goldShade;
  ctx.lineWidth = Math.max(0.5, r * 0.18);
  ctx.beginPath();
  ctx.moveTo(x - r * 0.55, y + r * 0.1);
  ctx.lineTo(x + r * 0.55, y + r * 0.1);
  ctx.stroke();
  fillEllipse(ctx, x, y + r * 0.45, r * 0.18, r * 0.18, P.woodDark);
  fillEllipse(ctx, x - r * 0.35, y - r * 0.4, r * 0.22, r * 0.16, 'rgba(255, 255, 255, 0.85)');
  ctx.restore();
}

function drawMiniHeldSnowball(ctx, x, y, r) {
  const g = ctx.createRadialGradient(x - r * 0.35, y - r * 0.35, r * 0.1, x, y, r);
  g.addColorStop(0, '#ffffff');
  g.addColorStop(1, P.iceLight);
  fillEllipse(ctx, x, y, r, r, g);
  ellipse(ctx, x, y, r, r);
  ctx.strokeStyle = P.iceRim;
  ctx.lineWidth = Math.max(0.6, r * 0.15);
  ctx.stroke();
}

// A small gift box of `style`, `size` wide, sitting on (x, y).
function drawTinyGiftBox(ctx, x, y, size, style, { bow = true, scale = 1 } = {}) {
  const st = giftStyle(style);
  const w = size;
  const h = size * 0.82;
  ctx.save();
  ctx.translate(x, y);
  ctx.fillStyle = st.box;
  ctx.fillRect(-w / 2, -h, w, h);
  if (st.outline) {
    ctx.strokeStyle = P.whiteRim;
    ctx.lineWidth = 0.8 * scale;
    ctx.strokeRect(-w / 2, -h, w, h);
  }
  ctx.fillStyle = st.ribbon;
  ctx.fillRect(-w * 0.09, -h, w * 0.18, h);
  ctx.fillStyle = st.lid;
  ctx.fillRect(-w * 0.56, -h - w * 0.18, w * 1.12, w * 0.22);
  ctx.fillStyle = st.ribbonShade;
  ctx.fillRect(-w * 0.09, -h - w * 0.18, w * 0.18, w * 0.22);
  if (bow) {
    ctx.fillStyle = st.ribbon;
    for (const side of [-1, 1]) {
      ellipse(ctx, side * w * 0.2, -h - w * 0.3, w * 0.2, w * 0.12, side * 0.5);
      ctx.fill();
    }
    fillEllipse(ctx, 0, -h - w * 0.24, w * 0.09, w * 0.08, st.ribbonShade);
  }
  ctx.restore();
}

function drawCarriedMiniGift(ctx, x, y, style, scale = 1) {
  drawTinyGiftBox(ctx, x, y, 14 * scale, style, { scale });
}

export {
  FESTIVE_PALETTE, GIFT_BOX_STYLES, giftStyle, linearGradient, ellipse, fillEllipse, traceMochiBody, traceCloudMochi, bodyGradient,
  applyMochiFinish, drawBeanEye, drawBeanEyePair, drawMochiBlush, drawNose, drawSmile, drawBeanPaw, drawFeet,
  drawPlumpSantaHat, drawSoftScarf, drawSweetBellBow, drawHolly, drawJingleBell, drawMiniHeldSnowball, drawTinyGiftBox,
  drawCarriedMiniGift,
};
