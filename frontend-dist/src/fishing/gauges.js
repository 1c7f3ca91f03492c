// The charge gauge and the reel gauge, drawn on the card canvas in card pixels.
import { GOLDEN_CAST_MIN, GOLDEN_CAST_MAX } from '../engine/fishingCatalog.js?v=1';
import { DANGER_EDGE_THRESHOLD } from '../engine/fishingPhysics.js?v=1';
import { chargeLabel, reelMessage } from './texts.js?v=1';

function roundRect(ctx, x, y, w, h, r) {
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

function panel(ctx, x, y, w, h, border, glow = false) {
  ctx.save();
  if (glow) {
    ctx.shadowColor = 'rgba(243, 156, 43, 0.7)';
    ctx.shadowBlur = 12;
  }
  roundRect(ctx, x, y, w, h, 10);
  ctx.fillStyle = 'rgba(255, 251, 242, 0.94)';
  ctx.fill();
  ctx.restore();
  roundRect(ctx, x, y, w, h, 10);
  ctx.strokeStyle = border;
  ctx.lineWidth = 1.5;
  ctx.stroke();
}

function text(ctx, s, x, y, { color = '#3a3226', size = 11, align = 'left', weight = 600 } = {}) {
  ctx.fillStyle = color;
  ctx.font = `${weight} ${size}px "Noto Sans CJK SC", "PingFang SC", sans-serif`;
  ctx.textAlign = align;
  ctx.fillText(s, x, y);
}

function drawChargeGauge(ctx, { W, H, power, time, reduceMotion }) {
  const w = Math.min(292, W - 32);
  const x = (W - w) / 2;
  const y = H - 10 - 50;
  const label = chargeLabel(power);
  panel(ctx, x, y, w, 50, label.golden ? '#f39c2b' : 'rgba(90, 70, 40, 0.35)', label.golden);
  text(ctx, label.text, x + 12, y + 15, { color: label.golden ? '#c97a16' : '#3a3226' });
  text(ctx, '松手抛竿', x + w - 12, y + 15, { align: 'right', color: '#7a6a52', size: 10 });
  const tx = x + 12;
  const tw = w - 24;
  const ty = y + 22;
  const bands = [[0, 0.35, '#b8dccf'], [0.35, 0.72, '#8cc0d8'], [0.72, 1, '#7e9ad0']];
  for (const [a, b, c] of bands) {
    ctx.fillStyle = c;
    ctx.fillRect(tx + a * tw, ty, (b - a) * tw, 10);
  }
  const pulse = reduceMotion ? 0.8 : 0.6 + 0.4 * Math.sin(time * 8.5);
  ctx.fillStyle = `rgba(255, 204, 84, ${pulse.toFixed(2)})`;
  ctx.fillRect(tx + GOLDEN_CAST_MIN * tw, ty, (GOLDEN_CAST_MAX - GOLDEN_CAST_MIN) * tw, 10);
  ctx.fillStyle = 'rgba(60, 50, 35, 0.28)';
  ctx.fillRect(tx, ty, power * tw, 10);
  ctx.fillStyle = '#fffaf0';
  ctx.strokeStyle = '#5a4a30';
  ctx.beginPath();
  ctx.arc(tx + power * tw, ty + 5, 6, 0, Math.PI * 2);
  ctx.fill();
  ctx.stroke();
  for (const [p, s] of [[0.17, '浅'], [0.53, '中'], [0.8, '深'], [0.88, '✦']]) text(ctx, s, tx + p * tw, ty + 22, { align: 'center', size: 9, color: '#7a6a52' });
}

function drawReelGauge(ctx, { W, H, reel, time, reduceMotion }) {
  const w = Math.min(308, W - 28);
  const h = reel.lineDurability < 0.96 ? 56 : 50;
  const x = (W - w) / 2;
  const y = H - 10 - h;
  panel(ctx, x, y, w, h, reel.inDangerZone ? '#cf4236' : 'rgba(90, 70, 40, 0.35)');
  text(ctx, reelMessage(reel), x + w / 2, y + 14, { align: 'center', color: reel.inDangerZone ? '#cf4236' : '#3a3226' });
  const lit = (dir) => reel.playerPull * dir > 0.18;
  const warn = (dir) => -reel.pos * dir > 0.65 * reel.zoneHalf;
  text(ctx, '◀', x + 10, y + 32, { color: lit(-1) ? (warn(-1) ? '#f39c2b' : '#3a3226') : '#c8bca8' });
  text(ctx, '▶', x + w - 10, y + 32, { align: 'right', color: lit(1) ? (warn(1) ? '#f39c2b' : '#3a3226') : '#c8bca8' });
  const tx = x + 24;
  const tw = w - 48;
  const ty = y + 22;
  ctx.fillStyle = '#efe6d4';
  ctx.fillRect(tx, ty, tw, 12);
  const edge = ((1 - DANGER_EDGE_THRESHOLD) / 2) * tw;
  ctx.fillStyle = 'rgba(207, 66, 54, 0.55)';
  ctx.fillRect(tx, ty, edge, 12);
  ctx.fillRect(tx + tw - edge, ty, edge, 12);
  const zw = reel.zoneHalf * tw;
  ctx.fillStyle = reel.inSafeZone ? 'rgba(255, 200, 80, 0.85)' : 'rgba(255, 214, 120, 0.55)';
  ctx.fillRect(tx + tw / 2 - zw / 2, ty, zw, 12);
  if (reel.inSafeZone) {
    ctx.strokeStyle = `rgba(243, 156, 43, ${reduceMotion ? 0.8 : (0.5 + 0.4 * Math.sin(time * 7)).toFixed(2)})`;
    ctx.strokeRect(tx + tw / 2 - zw / 2 - 1, ty - 1, zw + 2, 14);
  }
  const pullW = (reel.playerPull * tw) / 2;
  const grad = ctx.createLinearGradient(tx + tw / 2, 0, tx + tw / 2 + pullW, 0);
  grad.addColorStop(0, 'rgba(90, 140, 200, 0)');
  grad.addColorStop(1, 'rgba(90, 140, 200, 0.45)');
  ctx.fillStyle = grad;
  ctx.fillRect(Math.min(tx + tw / 2, tx + tw / 2 + pullW), ty + 4, Math.abs(pullW), 4);
  const mx = tx + ((reel.pos + 1) / 2) * tw;
  const blink = reel.telegraphTimer > 0 && !reduceMotion && Math.floor(time * 16) % 2 === 0;
  if (!blink) {
    const facing = reel.telegraphTimer > 0 ? reel.telegraphDir : reel.fishDir;
    ctx.fillStyle = reel.inDangerZone ? '#cf4236' : '#2f78ad';
    ctx.beginPath();
    ctx.moveTo(mx + 6 * facing, ty + 6);
    ctx.lineTo(mx - 5 * facing, ty);
    ctx.lineTo(mx - 5 * facing, ty + 12);
    ctx.closePath();
    ctx.fill();
  }
  ctx.fillStyle = '#e8dcc4';
  ctx.fillRect(tx, ty + 16, tw, 5);
  ctx.fillStyle = '#5fa872';
  ctx.fillRect(tx, ty + 16, reel.catchProgress * tw, 5);
  if (h > 50) {
    ctx.fillStyle = '#f2d8d4';
    ctx.fillRect(tx, ty + 25, tw, 4);
    ctx.fillStyle = '#cf4236';
    ctx.fillRect(tx, ty + 25, reel.lineDurability * tw, 4);
  }
  return { zoneX: tx + tw / 2, zoneW: zw, zoneY: ty };
}

export { drawChargeGauge, drawReelGauge };
