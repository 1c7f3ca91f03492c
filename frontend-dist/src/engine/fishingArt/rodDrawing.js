// The fishing rod in pixels: body and shade curves, prismatic colour cycling and workshop decorations.
import { pixelCurve, quadPoint, starCross, px, PRISM_ROD_COLORS, ENCHANT_TIP_COLORS, ENCHANT_CROWN_COLORS } from './pixelPrimitives.js?v=5';

// Draws a rod from (x, y) at an angle (radians, negative is up) and answers its tip.
function drawPixelRod(ctx, { x, y, angle = -0.6, length = 40, bend = 0, visual = {}, prismatic = false, time = 0, deco = null, bamboo = false }) {
  const tipX = x + Math.cos(angle) * length;
  const tipY = y + Math.sin(angle) * length + bend * 10;
  const cx = x + Math.cos(angle) * length * 0.55;
  const cy = y + Math.sin(angle) * length * 0.55 + bend * 3;
  const body = prismatic ? PRISM_ROD_COLORS[Math.floor(time * 2.2) % PRISM_ROD_COLORS.length] : visual.body ?? '#f0c46c';
  pixelCurve(ctx, x, y + 1, cx, cy + 1, tipX, tipY + 1, visual.shade ?? '#6c492d');
  pixelCurve(ctx, x, y, cx, cy, tipX, tipY, body);
  if (bamboo) for (const t of [0.25, 0.5, 0.75]) {
    const [nx, ny] = quadPoint(x, y, cx, cy, tipX, tipY, t);
    px(ctx, nx, ny, visual.shade ?? '#6c492d');
  }
  ctx.fillStyle = visual.reel ?? '#9c6c34';
  ctx.fillRect(Math.round(x + 2), Math.round(y), 3, 3);
  px(ctx, x + 3, y, visual.reelHi ?? '#ffe08a');
  if (deco?.gripGilding) {
    const n = Math.max(1, Math.round(deco.gripGildingStrength * 5));
    for (let i = 0; i < n; i += 1) {
      const [gx, gy] = quadPoint(x, y, cx, cy, tipX, tipY, 0.04 + i * 0.03);
      px(ctx, gx, gy - 1, '#f7cc6a');
    }
  }
  if (deco?.tipGlintCount) {
    for (let i = 0; i < deco.tipGlintCount; i += 1) {
      if (Math.floor(time * 3 + i) % 3 === 0) starCross(ctx, tipX - 2 + i * 2, tipY - 3 - (i % 2) * 2, ENCHANT_TIP_COLORS[i % 3], 1);
    }
  }
  if (deco?.tipPrismaticCrown) px(ctx, tipX, tipY - 2, ENCHANT_CROWN_COLORS[Math.floor(time * 4) % 4]);
  if (prismatic && Math.floor(time * 5) % 2 === 0) starCross(ctx, tipX + 1, tipY - 1, visual.glint ?? '#8cf5ff', 1);
  // Guide rings along the rod, lit one by one with the shiny-charm level.
  const lit = Math.min(4, Math.ceil((deco?.shinyCharmLevel ?? 0) / 2));
  for (let i = 0; i < 4; i += 1) {
    const [rx, ry] = quadPoint(x, y, cx, cy, tipX, tipY, 0.3 + i * 0.17);
    px(ctx, rx, ry + 1, i < lit ? '#ffe38a' : (visual.reel ?? '#9c6c34'));
  }
  return { tipX, tipY, midX: cx, midY: cy };
}

export { drawPixelRod };
