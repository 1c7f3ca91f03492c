// The forge stage of the workshop: a 168 x 96 pixel scene of the rod with its upgradable parts, scaled to
// fit the 504 x 288 canvas.
import { createPixelCanvas, radialGlow, pixelEllipse, starCross, px, drawPixelBobber, drawBobberEnchantments, pixelLine } from './pixelPrimitives.js?v=5';
import { drawPixelRod } from './rodDrawing.js?v=5';
import { getFishingRodById, getRarityMeta } from '../fishingCatalog.js?v=1';
import { resolveRodVisualEnchantment } from '../fishingWorkshop.js?v=1';

const STAGE_W = 168;
const STAGE_H = 96;
const PART_BOXES = Object.freeze({
  steady_grip: { x: 32, y: 69, w: 18, h: 13 }, shiny_charm: { x: 102, y: 24, w: 23, h: 13 },
  deep_lure: { x: 133, y: 48, w: 15, h: 11 }, giant_hook: { x: 133, y: 74, w: 15, h: 12 },
});
const PART_ACCENTS = Object.freeze({ shiny_charm: '#c47cff', deep_lure: '#46a8e8', steady_grip: '#e59b28', giant_hook: '#f0a828' });
let stage = null;

function drawStageScene(c, { rodId, workshop, activeBaitId, hoveredPart, selectedPart, affordableParts = [], forge = null, time = 0 }) {
  c.fillStyle = '#f6eedd';
  c.fillRect(0, 0, STAGE_W, STAGE_H);
  for (let i = 0; i < 2; i += 1) {
    c.fillStyle = 'rgba(255, 246, 214, 0.5)';
    const x = 30 + i * 60 + Math.sin(time * 0.5 + i) * 4;
    c.beginPath();
    c.moveTo(x, 0);
    c.lineTo(x + 10, 0);
    c.lineTo(x + 34, STAGE_H);
    c.lineTo(x + 22, STAGE_H);
    c.fill();
  }
  c.fillStyle = '#9fcfd8';
  c.fillRect(118, 62, 46, 30);
  c.fillStyle = '#7ab4c4';
  c.fillRect(118, 86, 46, 6);
  for (let i = 0; i < 4; i += 1) px(c, 122 + ((i * 11 + Math.floor(time * 6)) % 40), 66 + i * 5, 'rgba(255, 255, 255, 0.7)');
  const rod = getFishingRodById(rodId);
  const deco = activeBaitId === undefined ? resolveRodVisualEnchantment(workshop) : resolveRodVisualEnchantment(workshop, activeBaitId);
  const rarity = getRarityMeta(rod.rarity);
  if (rod.rarity !== 'common') radialGlow(c, 118, 18, 26, [`${rarity.color}66`, `${rarity.color}00`]);
  if (deco.auraTier > 0) {
    radialGlow(c, 78, 44, 26 + 8 * deco.auraTier, ['rgba(255, 226, 140, 0.35)', 'rgba(255, 226, 140, 0)']);
    const twinkles = deco.auraTier >= 3 ? 5 : deco.auraTier >= 2 ? 3 : 0;
    for (let i = 0; i < twinkles; i += 1) if (Math.floor(time * 3 + i) % 2 === 0) starCross(c, 60 + i * 11, 30 + (i % 3) * 9, '#ffe38a', 1);
  }
  let shake = 0;
  if (forge?.phase === 'fail') shake = Math.round(Math.sin(7 * Math.PI * forge.progress) * (1 - forge.progress) * 2);
  c.fillStyle = deco.gripGilding ? '#c8902a' : '#7a5230';
  c.fillRect(24 + shake, 64, 18, 8);
  if (deco.gripGilding) {
    c.fillStyle = '#f7cc6a';
    for (let i = 0; i < Math.round(deco.gripGildingStrength * 8); i += 1) c.fillRect(25 + shake + i * 2, 65, 1, 6);
  }
  c.fillStyle = rod.visual.reel;
  c.fillRect(34 + shake, 72, 8, 7);
  c.fillStyle = rod.visual.reelHi;
  c.fillRect(36 + shake, 74, 2, 2);
  const tip = drawPixelRod(c, { x: 40 + shake, y: 66, angle: -0.62, length: 96, bend: 0.2, visual: rod.visual, prismatic: rod.visual.prismatic === true,
    time, deco, bamboo: rod.id === 'rod_bamboo' });
  pixelLine(c, tip.tipX, tip.tipY, 140, 50, deco.lineTint ?? 'rgba(90, 80, 70, 0.6)');
  drawPixelBobber(c, 140, 54, rod.visual);
  drawBobberEnchantments(c, 140, 54, deco, time);
  c.fillStyle = '#8a8a8a';
  c.fillRect(140, 72, 1, 6);
  c.fillRect(138, 78, 3, 1);
  if (deco.bobberGiantCrest) starCross(c, 141, 76, '#f5b83d', 1);
  for (const [id, box] of Object.entries(PART_BOXES)) {
    if (id === selectedPart) pixelEllipse(c, box.x, box.y, box.w, box.h, 'rgba(255, 214, 102, 0.95)');
    else if (id === hoveredPart) pixelEllipse(c, box.x, box.y, box.w, box.h, 'rgba(255, 255, 255, 0.95)');
    else if (affordableParts.includes(id) && Math.floor(time * 2) % 2 === 0) px(c, box.x + box.w * 0.6, box.y - box.h * 0.6, '#ffd66b', 2);
  }
  if (forge && PART_BOXES[forge.part]) {
    const box = PART_BOXES[forge.part];
    const p = Math.min(1, Math.max(0, forge.progress));
    const accent = PART_ACCENTS[forge.part];
    if (forge.phase === 'charging') {
      pixelEllipse(c, box.x, box.y, box.w * (1.6 - p), box.h * (1.6 - p), accent);
      for (let i = 0; i < 8; i += 1) {
        const a = (i / 8) * Math.PI * 2 + time * 3;
        px(c, box.x + Math.cos(a) * box.w * (1.4 - p), box.y + Math.sin(a) * box.h * (1.4 - p), '#ffe38a');
      }
      starCross(c, box.x, box.y, '#ffffff', 2);
    } else if (forge.phase === 'success') {
      pixelEllipse(c, box.x, box.y, box.w * (0.6 + p), box.h * (0.6 + p), '#ffe38a');
      for (let i = 0; i < 10; i += 1) {
        const a = (i / 10) * Math.PI * 2;
        starCross(c, box.x + Math.cos(a) * box.w * p * 1.4, box.y + Math.sin(a) * box.h * p * 1.4, i % 2 ? accent : '#ffffff', 1);
      }
      const sx = 40 + (tip.tipX - 40) * p;
      px(c, sx, 66 + (tip.tipY - 66) * p, '#ffffff', 2);
    } else if (forge.phase === 'fail') {
      radialGlow(c, box.x, box.y, box.w, ['rgba(255, 150, 80, 0.45)', 'rgba(255, 150, 80, 0)']);
      for (let i = 0; i < 7; i += 1) px(c, box.x - box.w / 2 + i * (box.w / 6), box.y + p * 14 + (i % 3) * 2, 'rgba(255, 140, 60, 0.8)');
    }
  }
}

function drawArtWorkshopRodStage(ctx, { width = 504, height = 288, ...options } = {}) {
  if (!ctx) return;
  if (!stage) stage = createPixelCanvas(STAGE_W, STAGE_H);
  if (!stage) return;
  drawStageScene(stage.ctx, options);
  const k = Math.min(width / STAGE_W, height / STAGE_H);
  const w = Math.round(STAGE_W * k);
  const h = Math.round(STAGE_H * k);
  ctx.imageSmoothingEnabled = false;
  ctx.clearRect(0, 0, width, height);
  ctx.drawImage(stage.canvas, Math.round((width - w) / 2), Math.round((height - h) / 2), w, h);
  if (options.forge?.flash > 0.01) {
    ctx.fillStyle = `rgba(255, 250, 230, ${Math.min(1, options.forge.flash).toFixed(2)})`;
    ctx.fillRect(0, 0, width, height);
  }
}

export { STAGE_W, STAGE_H, PART_BOXES, PART_ACCENTS, drawArtWorkshopRodStage };
