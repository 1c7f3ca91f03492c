// A small picture of the rod with its decorations, scaled to fit a canvas (default 160 x 112).
import { createPixelCanvas, radialGlow, starCross, drawPixelBobber, drawBobberEnchantments, pixelLine } from './pixelPrimitives.js?v=5';
import { drawPixelRod } from './rodDrawing.js?v=5';
import { getFishingRodById, getRarityMeta } from '../fishingCatalog.js?v=1';
import { resolveRodVisualEnchantment } from '../fishingWorkshop.js?v=1';

const PREVIEW_W = 54;
const PREVIEW_H = 38;
let buffer = null;

function drawArtFishingRodPreview(ctx, { width = 160, height = 112, rodId, workshop, activeBaitId, time = 0, forgeFlash = 0 } = {}) {
  if (!ctx) return;
  if (!buffer) buffer = createPixelCanvas(PREVIEW_W, PREVIEW_H);
  if (!buffer) return;
  const c = buffer.ctx;
  c.clearRect(0, 0, PREVIEW_W, PREVIEW_H);
  const rod = getFishingRodById(rodId);
  const deco = activeBaitId === undefined ? resolveRodVisualEnchantment(workshop) : resolveRodVisualEnchantment(workshop, activeBaitId);
  if (rod.rarity !== 'common') radialGlow(c, 40, 8, 12, [`${getRarityMeta(rod.rarity).color}66`, `${getRarityMeta(rod.rarity).color}00`]);
  if (deco.auraTier > 0) radialGlow(c, 26, 20, 10 + 3 * deco.auraTier, ['rgba(255, 226, 140, 0.35)', 'rgba(255, 226, 140, 0)']);
  const tip = drawPixelRod(c, { x: 8, y: 32, angle: -0.7, length: 40, bend: 0.1, visual: rod.visual, prismatic: rod.visual.prismatic === true, time, deco,
    bamboo: rod.id === 'rod_bamboo' });
  pixelLine(c, tip.tipX, tip.tipY, 46, 24, deco.lineTint ?? 'rgba(90, 80, 70, 0.6)');
  drawPixelBobber(c, 46, 27, rod.visual);
  drawBobberEnchantments(c, 46, 27, deco, time);
  if (rod.rarity !== 'common' && Math.floor(time * 2) % 2 === 0) starCross(c, tip.tipX - 4, tip.tipY + 3, rod.visual.glint ?? '#ffffff', 1);
  if (forgeFlash > 0.01) for (let i = 0; i < 4; i += 1) starCross(c, 10 + i * 8, 30 - i * 6, `rgba(255, 250, 220, ${forgeFlash.toFixed(2)})`, 1);
  const k = Math.min(width / PREVIEW_W, height / PREVIEW_H);
  ctx.imageSmoothingEnabled = false;
  ctx.clearRect(0, 0, width, height);
  ctx.drawImage(buffer.canvas, Math.round((width - PREVIEW_W * k) / 2), Math.round((height - PREVIEW_H * k) / 2), Math.round(PREVIEW_W * k), Math.round(PREVIEW_H * k));
}

export { drawArtFishingRodPreview };
