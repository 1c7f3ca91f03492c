// The aquarium's water: scene picture, light rays, the scrolling surface, ripples, theme extras and the
// swaying foreground plants.
import { getSpriteImage, isImageReady } from './spriteStore.js?v=5';
import { radialGlow, px } from './pixelPrimitives.js?v=5';
import { TANK_THEME_IDS } from '../fishingCatalog.js?v=1';

const PLANTS = [[0.035, 0.25, 11], [0.068, 0.18, 9], [0.915, 0.21, 10], [0.948, 0.28, 12], [0.974, 0.17, 8]];
const PLANT_COLORS = {
  morning_shallows: [['#467a58', '#7cc48c', '#a8e2a8'], ['#3e7868', '#6bc2ac', '#9ce0cc']],
  warm_pond: [['#4e7346', '#88ba6c', '#b4db8f'], ['#5c7d48', '#99c779', '#c7e6a3']],
  twilight_glow: [['#3c5280', '#6c9ec4', '#9cd0e8'], ['#4c4c8a', '#8a8cd4', '#b8b8f2']],
};

// The theme for the clock when the mode is not a theme id; hour may carry minutes as a fraction.
function resolveTankThemeForTime(mode, when = new Date()) {
  if (TANK_THEME_IDS.includes(mode)) return mode;
  let h;
  if (typeof when === 'number' && Number.isFinite(when)) h = when;
  else {
    const d = when instanceof Date && Number.isFinite(when.getTime()) ? when : new Date();
    h = d.getHours() + d.getMinutes() / 60;
  }
  if (h >= 6 && h < 13) return 'morning_shallows';
  if (h >= 13 && h < 19.5) return 'warm_pond';
  return 'twilight_glow';
}

const pixelUnit = (W) => Math.max(2, Math.round(W / 430));
const surfaceY = (H, themeId) => Math.round(H * (themeId === 'warm_pond' ? 0.185 : 0.115));
// The top limit of the fish in a tank of height H.
const fishTopLimit = (H, themeId) => Math.max(58, Math.round(H * (themeId === 'warm_pond' ? 0.255 : 0.175)));
const rippleSurfaceY = (H, themeId) => Math.round(H * (themeId === 'warm_pond' ? 0.19 : 0.125));

function drawScene(ctx, W, H, themeId) {
  const img = getSpriteImage(`scene_tank_${themeId}`);
  if (isImageReady(img)) {
    const k = Math.max(W / img.naturalWidth, H / img.naturalHeight);
    const w = img.naturalWidth * k;
    const h = img.naturalHeight * k;
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(img, Math.round((W - w) / 2), Math.round(H - h), Math.round(w), Math.round(h));
  } else {
    ctx.fillStyle = themeId === 'twilight_glow' ? '#4a5496' : '#c6f0e4';
    ctx.fillRect(0, 0, W, H);
  }
}

function drawAquariumBackdrop(ctx, { W, H, themeId, t = 0, ripples = [] }) {
  const u = pixelUnit(W);
  drawScene(ctx, W, H, themeId);
  if (themeId !== 'twilight_glow') {
    const o = 0.5 + 0.5 * Math.sin(0.9 * t);
    const [rgb, alpha] = themeId === 'warm_pond' ? ['255, 240, 178', 0.06 + 0.06 * o] : ['255, 253, 232', 0.05 + 0.05 * o];
    ctx.fillStyle = `rgba(${rgb}, ${alpha.toFixed(3)})`;
    for (let a = 0; a < 3; a += 1) {
      const x0 = W * (0.18 + 0.28 * a) + Math.sin(0.4 * t + 1.4 * a) * 6 * u;
      ctx.beginPath();
      ctx.moveTo(x0, 0);
      ctx.lineTo(x0 + 14 * u, 0);
      ctx.lineTo(x0 + 60 * u, H * 0.78);
      ctx.lineTo(x0 + 34 * u, H * 0.78);
      ctx.closePath();
      ctx.fill();
    }
  }
  const sy = surfaceY(H, themeId);
  const dark = themeId === 'twilight_glow';
  ctx.fillStyle = dark ? 'rgba(220, 230, 255, 0.35)' : 'rgba(255, 255, 255, 0.55)';
  const scroll = (t * 18) % (10 * u);
  for (let x = -10 * u + scroll; x < W; x += 10 * u) ctx.fillRect(Math.round(x), sy, 5 * u, u);
  ctx.fillStyle = dark ? 'rgba(220, 230, 255, 0.16)' : 'rgba(255, 255, 255, 0.25)';
  for (let x = -10 * u - scroll; x < W; x += 14 * u) ctx.fillRect(Math.round(x), sy + 2 * u, 5 * u, u);
  for (let i = 0; i < 8; i += 1) {
    if (Math.floor(t * 2 + i * 1.7) % 3 !== 0) continue;
    px(ctx, ((i * 131) % W), sy - u + (i % 2) * u, 'rgba(255, 255, 255, 0.8)', u);
  }
  for (const r of ripples) {
    const left = Math.max(0, 1 - r.life / r.maxLife);
    ctx.fillStyle = `rgba(255, 255, 255, ${(0.7 * left).toFixed(2)})`;
    ctx.fillRect(Math.round(r.x - r.r - 2 * u), Math.round(r.y), 2 * u, u);
    ctx.fillRect(Math.round(r.x + r.r), Math.round(r.y), 2 * u, u);
    if (r.r > 5 * u) {
      ctx.fillStyle = `rgba(255, 255, 255, ${(0.25 * left).toFixed(2)})`;
      ctx.fillRect(Math.round(r.x - r.r), Math.round(r.y), Math.round(2 * r.r), 1);
    }
  }
  if (themeId === 'warm_pond') {
    for (const fx of [0.245, 0.755]) {
      ctx.fillStyle = 'rgba(255, 244, 200, 0.18)';
      ctx.fillRect(Math.round(W * fx + Math.sin(t * 0.5 + fx * 9) * 10 * u), Math.round(H * 0.095), 24 * u, u);
    }
    for (let i = 0; i < 6; i += 1) px(ctx, (i * 97 + t * 6 * (1 + (i % 3))) % W, H * (0.3 + 0.08 * i) + Math.sin(t + i) * 4 * u, 'rgba(255, 250, 220, 0.5)', u);
  }
  if (dark) {
    for (const fx of [0.26, 0.725]) {
      const p = 0.5 + 0.5 * Math.sin(t * 1.7 + fx * 10);
      radialGlow(ctx, W * fx, H * 0.82, 40 * u, [`rgba(255, 214, 140, ${(0.18 + 0.12 * p).toFixed(2)})`, 'rgba(255, 214, 140, 0)']);
    }
    for (let i = 0; i < 10; i += 1) {
      if (Math.floor(t * 1.3 + i * 0.7) % 4 === 0) continue;
      px(ctx, (i * 173 + Math.sin(t * 0.6 + i) * 20) % W, H * (0.25 + (i % 5) * 0.12), 'rgba(230, 255, 150, 0.8)', u);
    }
  }
}

function drawAquariumForeground(ctx, { W, H, themeId, t = 0 }) {
  const u = pixelUnit(W);
  const sets = PLANT_COLORS[themeId] ?? PLANT_COLORS.morning_shallows;
  PLANTS.forEach(([fx, fh, segments], i) => {
    const [outline, fill, light] = sets[i % 2];
    const baseX = W * fx;
    const height = H * fh;
    for (let s = 0; s < segments; s += 1) {
      const m = s / segments;
      const x = baseX + Math.sin(1.3 * t - 2.6 * m + i) * m * m * 10 * u;
      const y = H - 2 * u - m * height;
      const segH = Math.ceil(height / segments);
      ctx.fillStyle = outline;
      ctx.fillRect(Math.round(x - 2 * u), Math.round(y - segH), 4 * u, segH);
      ctx.fillStyle = fill;
      ctx.fillRect(Math.round(x - u), Math.round(y - segH), 2 * u, segH);
      if (s % 2 === 0) {
        ctx.fillStyle = light;
        ctx.fillRect(Math.round(x - u), Math.round(y - segH), u, u);
      }
    }
  });
}

export { PLANT_COLORS, resolveTankThemeForTime, pixelUnit, surfaceY, fishTopLimit, rippleSurfaceY, drawAquariumBackdrop, drawAquariumForeground };
