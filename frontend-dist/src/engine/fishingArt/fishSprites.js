// Fish sprites: the shiny recolour, silhouettes, six baked swim frames per variant, rarity effects and
// the collection-card pictures. Everything derived from a sprite is made once and cached by key.
import { getSpriteImage, isImageReady, getSpriteSourceSize, registerSpriteInvalidator } from './spriteStore.js?v=5';
import { applyShinyPixelTransform, applySilhouette, createPixelCanvas, radialGlow, starCross, px } from './pixelPrimitives.js?v=5';
import { resolveSwimStyle, getSwimCycleHz, getRigPoints, PULSE_STYLES } from './swimStyles.js?v=5';
import { drawFish2D } from './vectorFish.js?v=5';

const RIG_FRAME_COUNT = 6;
const RIG_PAD_PX = 6;
const CARD_CACHE_LIMIT = 400;

const variants = new Map();
const frames = new Map();
const cards = new Map();

registerSpriteInvalidator((name) => {
  for (const key of [...cards.keys()]) if (key.includes(name)) cards.delete(key);
});

const spriteName = (species) => `fish_${species.id}`;

// The source canvas of a variant ("plain", "shiny" or "silhouette"), or null while the sprite loads.
function variantCanvas(species, variant) {
  const name = spriteName(species);
  const key = `${name}|${variant}`;
  if (variants.has(key)) return variants.get(key);
  const img = getSpriteImage(name);
  if (!isImageReady(img)) return null;
  const made = createPixelCanvas(img.naturalWidth, img.naturalHeight);
  if (!made) return null;
  made.ctx.drawImage(img, 0, 0);
  if (variant !== 'plain') {
    const data = made.ctx.getImageData(0, 0, made.canvas.width, made.canvas.height);
    if (variant === 'shiny') applyShinyPixelTransform(data.data, species.shinyTransform);
    else applySilhouette(data.data, made.canvas.width);
    made.ctx.putImageData(data, 0, 0);
  }
  variants.set(key, made.canvas);
  return made.canvas;
}

// Six frames of the swim cycle, bent around the species' rig points.
function bakeSkinnedSpriteFrames(species, variant) {
  const key = `${spriteName(species)}|${variant}`;
  if (frames.has(key)) return frames.get(key);
  const src = variantCanvas(species, variant);
  if (!src) return null;
  const w = src.width;
  const h = src.height;
  const style = resolveSwimStyle(species);
  const core = getRigPoints(species)[0];
  const pulse = PULSE_STYLES.has(style);
  const list = [];
  for (let k = 0; k < RIG_FRAME_COUNT; k += 1) {
    const made = createPixelCanvas(w + 2 * RIG_PAD_PX, h + 2 * RIG_PAD_PX);
    const phase = (k / RIG_FRAME_COUNT) * Math.PI * 2;
    if (pulse) {
      for (let y = 0; y < h; y += 1) {
        const v = y / h;
        const amount = Math.max(0, v - core.cv) / Math.max(0.2, 1 - core.cv);
        const sx = 1 + 0.12 * amount * Math.sin(phase - v * 3);
        const rw = Math.round(w * sx);
        made.ctx.drawImage(src, 0, y, w, 1, RIG_PAD_PX + Math.round((w - rw) / 2), RIG_PAD_PX + y, rw, 1);
      }
    } else {
      const reach = Math.max(0.2, core.ru);
      for (let x = 0; x < w; x += 1) {
        const u = x / w;
        const away = Math.min(1, Math.abs(u - core.cu) / reach);
        const dy = Math.round(Math.sin(phase - u * Math.PI * 1.3) * away * away * Math.min(3, h * 0.16));
        made.ctx.drawImage(src, x, 0, 1, h, RIG_PAD_PX + x, RIG_PAD_PX + dy, 1, h);
      }
    }
    list.push(made.canvas);
  }
  frames.set(key, list);
  return list;
}

const RARITY_GLOW = { rare: 'rgba(80, 160, 240, 0.34)', epic: 'rgba(170, 110, 235, 0.38)', legendary: 'rgba(255, 196, 72, 0.42)' };
const SHINY_CROSSES = ['#8cf5ff', '#ffa6e6', '#ffe985', '#c8a6ff'];

function drawRarityFx(ctx, species, { w, h, isShiny, isGiant, darkTank, phase }) {
  const boost = darkTank ? 1.5 : 1;
  const r = Math.max(w, h) * 0.75;
  if (isShiny) radialGlow(ctx, 0, 0, r, [`rgba(140, 245, 255, ${0.3 * boost})`, `rgba(255, 166, 230, ${0.2 * boost})`, 'rgba(255, 233, 133, 0)']);
  else if (isGiant) radialGlow(ctx, 0, 0, r, [`rgba(255, 214, 110, ${0.34 * boost})`, 'rgba(255, 214, 110, 0)']);
  else if (RARITY_GLOW[species.rarity]) radialGlow(ctx, 0, 0, r * 0.9, [RARITY_GLOW[species.rarity].replace(/[\d.]+\)$/, (a) => `${Math.min(1, parseFloat(a) * boost)})`), 'rgba(0, 0, 0, 0)']);
  const count = isShiny ? 4 : { rare: 2, epic: 3, legendary: 4 }[species.rarity] ?? 0;
  for (let i = 0; i < count; i += 1) {
    const a = phase * 1.4 + (i * Math.PI * 2) / count;
    const x = Math.cos(a) * w * 0.62;
    const y = Math.sin(a) * h * 0.7;
    if (isShiny) starCross(ctx, x, y, SHINY_CROSSES[i % 4], 1);
    else if (species.rarity === 'rare') px(ctx, x, y, 'rgba(190, 230, 255, 0.9)');
    else starCross(ctx, x, y, species.rarity === 'legendary' ? '#ffe38a' : '#e0c2ff', 1);
  }
}

function drawCrown(ctx, x, y, shiny, scale) {
  const c = shiny ? ['#8cf5ff', '#ffa6e6'] : ['#f5b83d', '#fff2a8'];
  const s = Math.max(1, Math.round(scale));
  ctx.fillStyle = '#6b3f0e';
  ctx.fillRect(x - 3 * s, y - 3 * s, 7 * s, 4 * s);
  ctx.fillStyle = c[0];
  ctx.fillRect(x - 2 * s, y - 2 * s, 5 * s, 2 * s);
  for (const dx of [-2, 0, 2]) ctx.fillRect(x + dx * s, y - 4 * s, s, 2 * s);
  ctx.fillStyle = c[1];
  ctx.fillRect(x, y - 2 * s, s, s);
}

function drawArtFish(ctx, species, {
  x = 0, y = 0, scale = 1, pixelScale = 1.65, facing = 1, phase = 0, tilt = 0, turnSquash = 1, showRarityFx = true, isShiny = false,
  isGiant = false, silhouette = false, alpha = 1, darkTank = false, animateTail = true,
} = {}) {
  if (!ctx || !species) return;
  const variant = silhouette ? 'silhouette' : isShiny ? 'shiny' : 'plain';
  const k = Math.max(0.6, pixelScale * scale);
  const size = getSpriteSourceSize(spriteName(species));
  const w = Math.max(1, Math.round(size.w * k));
  const h = Math.max(1, Math.round(size.h * k));
  ctx.save();
  ctx.globalAlpha *= Math.min(1, Math.max(0, alpha));
  ctx.translate(Math.round(x), Math.round(y));
  ctx.imageSmoothingEnabled = false;
  if (showRarityFx && !silhouette) drawRarityFx(ctx, species, { w, h, isShiny, isGiant, darkTank, phase });
  ctx.rotate(tilt || 0);
  ctx.scale((facing < 0 ? -1 : 1) * Math.min(1.06, Math.max(0.22, turnSquash)), 1);
  const list = bakeSkinnedSpriteFrames(species, variant);
  if (list) {
    const hz = getSwimCycleHz(resolveSwimStyle(species));
    const index = animateTail ? ((Math.floor(phase * hz * RIG_FRAME_COUNT) % RIG_FRAME_COUNT) + RIG_FRAME_COUNT) % RIG_FRAME_COUNT : 0;
    const frame = list[index];
    const pad = Math.round(RIG_PAD_PX * k);
    ctx.drawImage(frame, -Math.round(w / 2) - pad, -Math.round(h / 2) - pad, w + 2 * pad, h + 2 * pad);
  } else {
    drawFish2D(ctx, species, { x: 0, y: 0, size: w, silhouette });
  }
  if (isGiant && !silhouette) drawCrown(ctx, Math.round(w * 0.22), -Math.round(h / 2) - 1, isShiny, k * 0.6);
  ctx.restore();
}

function renderArtFishCardDataUrl(species, { discovered = true, isShiny = false, isGiant = false, width = 112, height = 96 } = {}) {
  if (!species) return '';
  const name = spriteName(species);
  const ready = Boolean(variantCanvas(species, 'plain'));
  const key = `${name}|${discovered ? 1 : 0}${isShiny ? 1 : 0}${isGiant ? 1 : 0}|${ready ? 1 : 0}|${width}x${height}`;
  if (cards.has(key)) return cards.get(key);
  const made = createPixelCanvas(width * 2, height * 2);
  if (!made) return '';
  const size = getSpriteSourceSize(name);
  const zoom = Math.max(2, Math.floor(Math.min((width * 2 * 0.8) / Math.max(1, size.w), (height * 2 * 0.7) / Math.max(1, size.h))));
  drawArtFish(made.ctx, species, {
    x: width, y: height + (isGiant ? 6 : 0), pixelScale: zoom, isShiny: discovered && isShiny, isGiant: discovered && isGiant,
    silhouette: !discovered, showRarityFx: false, animateTail: false,
  });
  const url = made.canvas.toDataURL('image/png');
  if (cards.size >= CARD_CACHE_LIMIT) cards.delete(cards.keys().next().value);
  cards.set(key, url);
  return url;
}

export { RIG_FRAME_COUNT, RIG_PAD_PX, variantCanvas, bakeSkinnedSpriteFrames, drawArtFish, renderArtFishCardDataUrl };
