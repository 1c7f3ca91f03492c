// The chef: a per-species sheet of six 40 × 40 frames (idle, toss, focus, happy, dizzy, wave), recoloured
// towards a custom fur colour for non-default skins, with a plain drawn chef until the sheet loads.
import { resolveCompanionSpecies } from './fishingArt/lakeside.js?v=5';

const FRAME = 40;
const CHEF_FRAMES = Object.freeze(['idle', 'toss', 'focus', 'happy', 'dizzy', 'wave']);
const CHEF_SPECIES = Object.freeze(['cat', 'corgi', 'frog', 'capybara', 'hamster', 'chinchilla', 'sheep', 'spider']);
const DEFAULT_SKINS = Object.freeze(['liquid_black', 'golden_corgi', 'moss_mochi', 'zen_capybara', 'golden_hamster', 'latte_chinchilla',
  'cloud_sheep', 'ink_spider']);
// The sheets' own fur and fur-shade colours (tools/minigame_art/characters.mjs).
const SHEET_FUR = Object.freeze({
  cat: ['#3a3840', '#242228'], corgi: ['#e39a4a', '#b8732e'], frog: ['#7cbc5a', '#55913c'], capybara: ['#a9794e', '#7f5634'],
  hamster: ['#eab06e', '#c98a48'], chinchilla: ['#b9b2ac', '#8f8780'], sheep: ['#f3efe6', '#d3ccbe'], spider: ['#2e2a36', '#1c1a22'],
});
const MAX_RECOLOURED = 25;

const sheets = new Map();
const recoloured = new Map();

function resolveChefSpecies(profile) {
  const s = profile && typeof profile.species === 'string' ? profile.species : '';
  return CHEF_SPECIES.includes(s) ? s : resolveCompanionSpecies(profile && profile.skin);
}

function sheetUrl(species, kind = 'restaurant/chef') {
  return `./src/assets/${kind}_${species}.png?v=1`;
}

function loadSheet(species, kind = 'restaurant/chef') {
  const key = `${kind}:${species}`;
  if (sheets.has(key) || typeof Image === 'undefined') return sheets.get(key) || null;
  const img = new Image();
  const entry = { img, ready: false };
  img.onload = () => { entry.ready = true; };
  img.src = sheetUrl(species, kind);
  sheets.set(key, entry);
  return entry;
}

const hexRgb = (hex) => [1, 3, 5].map((i) => Number.parseInt(hex.slice(i, i + 2), 16));
const validFur = (fur) => typeof fur === 'string' && /^#[0-9a-f]{6}$/i.test(fur);

// Rewrites the fur and fur-shade pixels of an RGBA buffer to the custom colour (shade at 72 %).
function recolourFurPixels(data, species, fur) {
  const [a, b] = SHEET_FUR[species].map(hexRgb);
  const main = hexRgb(fur);
  const shade = main.map((v) => Math.round(v * 0.72));
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] === 0) continue;
    const px = [data[i], data[i + 1], data[i + 2]];
    const to = px.every((v, k) => v === a[k]) ? main : px.every((v, k) => v === b[k]) ? shade : null;
    if (to) data.set(to, i);
  }
  return data;
}

// A recoloured copy of a loaded sheet, cached by species and colour; the oldest is dropped beyond 25.
function recolouredSheet(entry, species, fur, kind) {
  const key = `${kind}:${species}:${fur.toLowerCase()}`;
  if (recoloured.has(key)) return recoloured.get(key);
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  canvas.width = entry.img.naturalWidth;
  canvas.height = entry.img.naturalHeight;
  const g = canvas.getContext('2d');
  g.drawImage(entry.img, 0, 0);
  const image = g.getImageData(0, 0, canvas.width, canvas.height);
  recolourFurPixels(image.data, species, fur);
  g.putImageData(image, 0, 0);
  recoloured.set(key, canvas);
  while (recoloured.size > MAX_RECOLOURED) recoloured.delete(recoloured.keys().next().value);
  return canvas;
}

function sheetFor(profile, species, kind) {
  const entry = loadSheet(species, kind);
  if (!entry || !entry.ready) return null;
  const skin = profile && profile.skin;
  const fur = profile && profile.fur;
  if (validFur(fur) && !DEFAULT_SKINS.includes(skin)) return recolouredSheet(entry, species, fur, kind) || entry.img;
  return entry.img;
}

function drawPlainFigure(ctx, x, y, size, fur) {
  ctx.fillStyle = validFur(fur) ? fur : '#3a3840';
  ctx.fillRect(x + size * 0.3, y + size * 0.45, size * 0.4, size * 0.5);
  ctx.fillRect(x + size * 0.28, y + size * 0.18, size * 0.44, size * 0.3);
  ctx.fillStyle = '#1a1418';
  ctx.fillRect(x + size * 0.38, y + size * 0.3, 2, 2);
  ctx.fillRect(x + size * 0.58, y + size * 0.3, 2, 2);
}

const CHEF_X = -6;
const CHEF_Y = 50;

// Draws the chef on the 180 × 124 buffer at twice the frame size, clipped to the kitchen.
function drawChef(ctx, profile, mood, time, bounce = 0) {
  const species = resolveChefSpecies(profile);
  let frame = CHEF_FRAMES.indexOf(mood);
  if (frame < 0) frame = 0;
  const idle = mood === 'idle';
  if (idle && time % 8.5 > 8.5 - 1.1) frame = CHEF_FRAMES.indexOf('wave');
  const shake = mood === 'dizzy' ? Math.round(Math.sin(time * 30) * 2) : 0;
  const bob = idle ? Math.round(Math.sin(time * 2.4)) : 0;
  const lift = Math.min(8, Math.max(0, bounce * 8));
  const x = CHEF_X + shake;
  const y = CHEF_Y + bob - lift;
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, 0, 180, 91);
  ctx.clip();
  const sheet = sheetFor(profile, species, 'restaurant/chef');
  if (sheet) ctx.drawImage(sheet, frame * FRAME, 0, FRAME, FRAME, x, y, FRAME * 2, FRAME * 2);
  else drawPlainFigure(ctx, x, y, FRAME * 2, profile && profile.fur);
  if (mood === 'happy') {
    ctx.fillStyle = '#ffe38a';
    for (let i = 0; i < 3; i += 1) ctx.fillRect(x + 10 + ((time * 40 + i * 23) % 60), y + 8 + i * 7, 2, 2);
  }
  ctx.restore();
}

export {
  CHEF_FRAMES, CHEF_SPECIES, DEFAULT_SKINS, SHEET_FUR, MAX_RECOLOURED, resolveChefSpecies, loadSheet, sheetFor, recolourFurPixels,
  drawChef, drawPlainFigure,
};
