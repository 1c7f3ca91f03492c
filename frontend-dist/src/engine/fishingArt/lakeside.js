// The lakeside scene of the fishing page: background, lantern, companion with the rod, line, bobber,
// the page's effects and the leaping catch, drawn at 180 x 124 and scaled to the card.
import { getSpriteImage, isImageReady, getSpriteSourceSize } from './spriteStore.js?v=5';
import { createPixelCanvas, px, pixelLine, pixelEllipse, starCross, radialGlow, drawPixelBobber, drawBobberEnchantments } from './pixelPrimitives.js?v=5';
import { drawPixelRod } from './rodDrawing.js?v=5';
import { drawArtFish } from './fishSprites.js?v=5';
import { getFishingRodById, computeFishDisplayScale } from '../fishingCatalog.js?v=1';
import { resolveRodVisualEnchantment } from '../fishingWorkshop.js?v=1';
import { DANGER_EDGE_THRESHOLD } from '../fishingPhysics.js?v=1';

const PIXEL_LAKE_W = 180;
const PIXEL_LAKE_H = 124;
const LAKESIDE_TIME_PHASES = Object.freeze(['day', 'sunset', 'night']);
const FLAT_COLORS = { day: '#e7efe6', sunset: '#f5c7a8', night: '#3d4f80' };
const SCENES = { day: 'scene_lakeside_dock', sunset: 'scene_lakeside_dock_sunset', night: 'scene_lakeside_dock_night' };
const COMPANION_AT = { x: 95, y: 82 };
const STAR_POINTS = [[14, 8], [38, 18], [62, 6], [84, 22], [108, 10], [132, 26], [156, 12], [172, 30]];
const LIVE_SPRITE_MAX_CHARS = 256 * 1024;
const LIVE_SPRITE_PATTERN = /^data:image\/(png|webp|jpeg);base64,[A-Za-z0-9+/]+={0,2}$/;

let liveSprite = null;
let lakeCanvas = null;

// The pet species drawn on the bank for a skin id.
function resolveCompanionSpecies(skinId) {
  const id = String(skinId ?? '').toLowerCase();
  if (['frog', 'moss_mochi', 'mochi'].some((k) => id.includes(k))) return 'frog';
  if (id.includes('spider')) return 'spider';
  if (id.includes('capybara') || id.includes('capy')) return 'capybara';
  if (id.includes('corgi')) return 'corgi';
  if (id.includes('hamster')) return 'hamster';
  if (id.includes('chinchilla')) return 'chinchilla';
  if (id.includes('sheep') || id.includes('lamb')) return 'sheep';
  return 'cat';
}

function resolveLakesideTimeOfDay(mode, date = new Date()) {
  const m = typeof mode === 'string' ? mode.trim().toLowerCase() : '';
  if (LAKESIDE_TIME_PHASES.includes(m)) return m;
  const d = date instanceof Date && Number.isFinite(date.getTime()) ? date : new Date();
  const h = d.getHours() + d.getMinutes() / 60;
  if (h >= 6 && h < 17) return 'day';
  if (h >= 17 && h < 19.5) return 'sunset';
  return 'night';
}

// Takes a picture of the pet: only a PNG, WebP or JPEG data URL of at most 256 KiB; anything else clears it.
function setLiveCompanionSprite(sprite) {
  const url = typeof sprite === 'string' ? sprite : sprite && typeof sprite === 'object' ? sprite.dataUrl ?? sprite.url : null;
  if (typeof url !== 'string' || url.length > LIVE_SPRITE_MAX_CHARS || !LIVE_SPRITE_PATTERN.test(url)) {
    liveSprite = null;
    return false;
  }
  const meta = sprite && typeof sprite === 'object' && sprite.meta && typeof sprite.meta === 'object' ? { ...sprite.meta } : {};
  const image = typeof Image === 'undefined' ? null : new Image();
  if (image) image.src = url;
  liveSprite = { dataUrl: url, image, meta };
  return true;
}

const getLiveCompanionSprite = () => liveSprite;

function lake() {
  if (!lakeCanvas) lakeCanvas = createPixelCanvas(PIXEL_LAKE_W, PIXEL_LAKE_H);
  return lakeCanvas;
}

function drawBackground(c, timeOfDay) {
  const wanted = getSpriteImage(SCENES[timeOfDay] ?? SCENES.day);
  const fallback = getSpriteImage(SCENES.day);
  const img = isImageReady(wanted) ? wanted : isImageReady(fallback) ? fallback : null;
  if (img) c.drawImage(img, 0, 0, PIXEL_LAKE_W, PIXEL_LAKE_H);
  else {
    c.fillStyle = FLAT_COLORS[timeOfDay] ?? FLAT_COLORS.day;
    c.fillRect(0, 0, PIXEL_LAKE_W, PIXEL_LAKE_H);
  }
}

function drawAmbient(c, time, timeOfDay) {
  if (timeOfDay === 'night') {
    STAR_POINTS.forEach(([x, y], i) => {
      const a = 0.45 + 0.45 * Math.sin(time * 2.1 + i * 1.7);
      px(c, x, y, `rgba(255, 250, 220, ${a.toFixed(2)})`);
    });
  }
  const shift = Math.floor(time * 2.6);
  for (let i = 0; i < 8; i += 1) {
    const x = 112 + ((i * 23 + shift * 7) % 64);
    const y = 70 + ((i * 13 + shift * 3) % 48);
    pixelLine(c, x, y, x + 2 + (i % 3), y, 'rgba(255, 255, 255, 0.45)');
  }
  const pulse = 0.5 + 0.5 * Math.sin(time * 3);
  if (timeOfDay === 'night') radialGlow(c, 25, 72, 16, [`rgba(255, 210, 120, ${(0.45 + 0.25 * pulse).toFixed(2)})`, 'rgba(255, 210, 120, 0)']);
  else if (timeOfDay === 'sunset') radialGlow(c, 25, 72, 10, [`rgba(255, 200, 120, ${(0.25 + 0.1 * pulse).toFixed(2)})`, 'rgba(255, 200, 120, 0)']);
  else if (Math.floor(time * 1.5) % 2 === 0) px(c, 25, 71, 'rgba(255, 236, 170, 0.8)', 2);
}

function drawCompanion(c, { skinId, phase, time }) {
  const bob = Math.round(Math.sin(time * 2.2)) > 0 ? 1 : 0;
  const hop = phase === 'caught' ? Math.round(Math.abs(Math.sin(time * 9)) * 4) : 0;
  c.fillStyle = 'rgba(30, 30, 20, 0.25)';
  c.fillRect(COMPANION_AT.x - 7, COMPANION_AT.y + 1, 14, 2);
  const live = liveSprite && isImageReady(liveSprite.image) ? liveSprite : null;
  if (live) {
    const img = live.image;
    const k = Math.min(1, 40 / Math.max(img.naturalWidth, img.naturalHeight));
    const w = Math.round(img.naturalWidth * k);
    const h = Math.round(img.naturalHeight * k);
    const left = COMPANION_AT.x - Math.round(w / 2);
    const top = COMPANION_AT.y - h - bob - hop;
    c.drawImage(img, left, top, w, h);
    const ax = Number.isFinite(live.meta.pawAnchorX) ? live.meta.pawAnchorX : 0.78;
    const ay = Number.isFinite(live.meta.pawAnchorY) ? live.meta.pawAnchorY : 0.72;
    return { x: left + ax * w, y: top + ay * h };
  }
  const name = `companion_${resolveCompanionSpecies(skinId)}`;
  const img = getSpriteImage(name);
  const size = getSpriteSourceSize(name);
  const w = Math.round(size.w * 0.66);
  const h = Math.round(size.h * 0.66);
  const left = COMPANION_AT.x - Math.round(w / 2);
  const top = COMPANION_AT.y - h - bob - hop;
  if (isImageReady(img)) c.drawImage(img, left, top, w, h);
  else {
    c.fillStyle = '#4a4552';
    c.fillRect(left + 2, top + 3, w - 4, h - 3);
  }
  return { x: left + 0.78 * w, y: top + 0.72 * h };
}

function rodStrain(session) {
  switch (session?.phase) {
    case 'reeling': return 0.34 + 0.66 * (session.reel?.tension ?? 0);
    case 'biting': return 0.44;
    case 'nibbling': return 0.14;
    default: return 0;
  }
}

function bobberTarget(session) {
  const raw = Number(session?.castPower);
  const p = Number.isFinite(raw) && raw > 0 ? Math.min(1, Math.max(0.08, raw)) : 0.45;
  return { x: 122 + 46 * p, y: 92 - 22 * p };
}

function drawLineAndBobber(c, { session, tip, target, time, deco, visual }) {
  const phase = session?.phase ?? 'idle';
  let bx = tip.x;
  let by = tip.y + 14;
  if (phase === 'casting') {
    const t = session.castProgress ?? 0;
    bx = tip.x + (target.x - tip.x) * t;
    by = tip.y + (target.y - tip.y) * t - 28 * Math.sin(Math.PI * t);
  } else if (['waiting', 'nibbling', 'biting', 'reeling'].includes(phase)) {
    bx = target.x;
    by = target.y + Math.round(Math.sin(time * 3) * 0.6);
    if (phase === 'nibbling') by += Math.round(Math.sin(time * 24));
    if (phase === 'biting') by += Math.round(Math.sin(time * 38) * 1.5);
    if (phase === 'reeling') bx = target.x + 16 * (session.reel?.pos ?? 0);
  }
  const danger = phase === 'reeling' && Math.abs(session.reel?.pos ?? 0) >= DANGER_EDGE_THRESHOLD;
  const lineColor = danger ? '#cf4236' : deco?.lineTint ?? 'rgba(255, 255, 255, 0.7)';
  pixelLine(c, tip.x, tip.y, bx, by - 3, lineColor);
  const fish = session?.activeFish;
  if (fish && ['nibbling', 'biting', 'reeling'].includes(phase)) {
    c.fillStyle = 'rgba(20, 30, 40, 0.32)';
    const w = fish.isGiant ? 14 : 9;
    c.fillRect(Math.round(bx - w / 2), Math.round(by + 3), w, fish.isGiant ? 4 : 3);
  }
  if (phase !== 'casting') {
    const r = 3 + ((time * 4) % 6);
    pixelEllipse(c, bx, by + 2, r, r * 0.4, `rgba(255, 255, 255, ${(0.5 - r / 18).toFixed(2)})`);
  }
  drawPixelBobber(c, bx, by, visual);
  if (phase === 'idle' || phase === 'charging' || (phase !== 'casting' && session?.castOriginMode !== 'idle')) drawBobberEnchantments(c, bx, by, deco, time);
  else drawBobberEnchantments(c, bx, by, deco ? { ...deco, baitVisual: null } : null, time);
  if (phase === 'biting' && fish) {
    const colors = fish.isShiny ? ['#8cf5ff', '#ffa6e6', '#ffe985'] : ['#f39c2b'];
    const col = colors[Math.floor(time * 8) % colors.length];
    c.fillStyle = col;
    c.fillRect(Math.round(bx) - 2, Math.round(by) - 14, 5, 7);
    c.fillStyle = '#ffffff';
    c.fillRect(Math.round(bx), Math.round(by) - 13, 1, 3);
    c.fillRect(Math.round(bx), Math.round(by) - 9, 1, 1);
    if (fish.isGiant) {
      c.fillStyle = '#f5b83d';
      c.fillRect(Math.round(bx) - 2, Math.round(by) - 16, 5, 1);
      for (const dx of [-2, 0, 2]) c.fillRect(Math.round(bx) + dx, Math.round(by) - 17, 1, 1);
    }
    for (const dx of [-4, 4]) px(c, bx + dx, by - 1 - (Math.floor(time * 10) % 2), 'rgba(255, 255, 255, 0.8)');
  }
  return { x: bx, y: by };
}

function drawEffects(c, { ripples = [], droplets = [], sparkles = [] }, kx, ky) {
  for (const r of ripples) {
    const a = Math.max(0, 1 - r.r / Math.max(1, r.maxR));
    pixelEllipse(c, r.x * kx, r.y * ky, r.r * kx, r.r * kx * 0.36, (r.color ?? 'rgba(255, 255, 255, 0.8)').replace(/[\d.]+\)$/, `${(a * 0.9).toFixed(2)})`));
  }
  for (const d of droplets) px(c, d.x * kx, d.y * ky, `rgba(235, 250, 255, ${Math.max(0, Math.min(1, d.life ?? 1)).toFixed(2)})`);
  for (const s of sparkles) {
    c.globalAlpha = Math.max(0, Math.min(1, s.life ?? 1));
    starCross(c, s.x * kx, s.y * ky, s.color ?? '#ffe38a', 1);
    c.globalAlpha = 1;
  }
}

function drawFireflies(c, time, timeOfDay) {
  const n = timeOfDay === 'night' ? 6 : timeOfDay === 'sunset' ? 2 : 0;
  for (let i = 0; i < n; i += 1) {
    const x = 20 + ((i * 37) % 90) + Math.sin(time * 0.7 + i) * 6;
    const y = 56 + ((i * 17) % 24) + Math.cos(time * 0.9 + i * 2) * 4;
    const a = 0.4 + 0.5 * Math.abs(Math.sin(time * 1.8 + i));
    px(c, x, y, `rgba(230, 255, 140, ${a.toFixed(2)})`);
  }
}

const LEAP_GLOW = { legendary: 'rgba(255, 200, 80, 0.5)', epic: 'rgba(180, 120, 240, 0.45)', rare: 'rgba(90, 170, 240, 0.4)' };

function drawLeap(c, { catchDisplay, leapAnimSec, target }) {
  if (!catchDisplay?.species) return;
  const t = Math.min(1, Math.max(0, (leapAnimSec ?? 0) / 0.52));
  const e = 1 - (1 - t) ** 3;
  const x = target.x + (116 - target.x) * e;
  const y = target.y - 36 * e;
  const glow = catchDisplay.isShiny ? 'rgba(140, 245, 255, 0.55)' : catchDisplay.isGiant ? 'rgba(255, 214, 110, 0.5)' : LEAP_GLOW[catchDisplay.species.rarity];
  if (glow) radialGlow(c, x, y, 16, [glow, 'rgba(255, 255, 255, 0)']);
  const scale = Math.min(1.25, Math.max(0.8, catchDisplay.displayScale ?? computeFishDisplayScale(catchDisplay.species, catchDisplay.weightKg)));
  drawArtFish(c, catchDisplay.species, { x, y, pixelScale: 0.78, scale, facing: -1, phase: leapAnimSec ?? 0, isShiny: catchDisplay.isShiny,
    isGiant: catchDisplay.isGiant, showRarityFx: true });
}

function drawArtLakeside(ctx, {
  W = 450, H = 310, time = 0, timeOfDay = 'day', skinId = 'liquid_black', session = null, ripples = [], droplets = [], sparkles = [],
  shadows = [], latestCatchDisplay = null, leapAnimSec = 0, workshop = null, activeBaitId,
} = {}) {
  if (!(W > 0) || !(H > 0) || !Number.isFinite(W) || !Number.isFinite(H)) return { bobberX: 0, bobberY: 0 };
  const made = lake();
  const kx = PIXEL_LAKE_W / W;
  const ky = PIXEL_LAKE_H / H;
  const target = bobberTarget(session);
  let tip = { x: 0, y: 0 };
  let bobber = target;
  if (made) {
    const c = made.ctx;
    c.clearRect(0, 0, PIXEL_LAKE_W, PIXEL_LAKE_H);
    drawBackground(c, timeOfDay);
    drawAmbient(c, time, timeOfDay);
    for (const s of shadows) {
      c.fillStyle = 'rgba(20, 40, 50, 0.22)';
      const w = Math.max(3, Math.round((s.size ?? 10) * kx * 2));
      c.fillRect(Math.round(s.x * kx - w / 2), Math.round(s.y * ky), w, Math.max(2, Math.round(w / 3)));
    }
    const phase = session?.phase ?? 'idle';
    const paw = drawCompanion(c, { skinId, phase, time });
    const rod = getFishingRodById(session?.rodId);
    const deco = activeBaitId === undefined ? resolveRodVisualEnchantment(workshop) : resolveRodVisualEnchantment(workshop, activeBaitId);
    let angle = -0.6;
    if (phase === 'charging') angle = -0.82 - 0.36 * (session.chargePower ?? 0);
    else if (phase === 'caught') angle = -0.96;
    const drawn = drawPixelRod(c, { x: paw.x, y: paw.y, angle, length: 40, bend: rodStrain(session), visual: rod.visual,
      prismatic: rod.visual.prismatic === true, time, deco, bamboo: rod.id === 'rod_bamboo' });
    tip = { x: drawn.tipX, y: drawn.tipY };
    bobber = drawLineAndBobber(c, { session, tip, target, time, deco, visual: rod.visual });
    drawEffects(c, { ripples, droplets, sparkles }, kx, ky);
    drawFireflies(c, time, timeOfDay);
    if (phase === 'caught') drawLeap(c, { catchDisplay: latestCatchDisplay, leapAnimSec, target });
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(made.canvas, 0, 0, W, H);
  }
  return { bobberX: bobber.x / kx, bobberY: bobber.y / ky, targetX: target.x / kx, targetY: target.y / ky, rodTipX: tip.x / kx, rodTipY: tip.y / ky };
}

export {
  PIXEL_LAKE_W, PIXEL_LAKE_H, LAKESIDE_TIME_PHASES, FLAT_COLORS, resolveCompanionSpecies, resolveLakesideTimeOfDay, setLiveCompanionSprite,
  getLiveCompanionSprite, bobberTarget, drawArtLakeside,
};
