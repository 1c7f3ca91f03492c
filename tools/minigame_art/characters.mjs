// The chef and dancer sheets: one little figure per species, drawn by code into palette indices, six poses
// per sheet. Fur pixels use the palette's fur and fur-shade entries so a page can recolour them.
import { indexed } from './indexed.mjs';

// Palette roles shared by every sheet: 0 clear, then these.
const ROLES = ['clear', 'outline', 'fur', 'furShade', 'belly', 'eye', 'glint', 'nose', 'cloth', 'clothShade', 'accent', 'blush', 'prop', 'propShade'];
const R = Object.fromEntries(ROLES.map((r, i) => [r, i]));

const SPECIES = {
  cat: { fur: '#3a3840', furShade: '#242228', belly: '#5a5662', eye: '#f2c94c', ears: 'point' },
  corgi: { fur: '#e39a4a', furShade: '#b8732e', belly: '#fff4e2', eye: '#2a1c14', ears: 'big' },
  frog: { fur: '#7cbc5a', furShade: '#55913c', belly: '#e4f2c0', eye: '#1c2a14', ears: 'bulb' },
  capybara: { fur: '#a9794e', furShade: '#7f5634', belly: '#c89c70', eye: '#1e140c', ears: 'nub' },
  hamster: { fur: '#eab06e', furShade: '#c98a48', belly: '#fff2de', eye: '#1e140c', ears: 'round' },
  chinchilla: { fur: '#b9b2ac', furShade: '#8f8780', belly: '#ece6e0', eye: '#1e1a18', ears: 'wide' },
  sheep: { fur: '#f3efe6', furShade: '#d3ccbe', belly: '#5a4a42', eye: '#1e1814', ears: 'flop' },
  spider: { fur: '#2e2a36', furShade: '#1c1a22', belly: '#4a4458', eye: '#e8454f', ears: 'legs' },
};
const SPECIES_IDS = Object.keys(SPECIES);

function paletteOf(species, cloth, clothShade, accent) {
  const s = SPECIES[species];
  return [null, '#1a1418', s.fur, s.furShade, s.belly, s.eye, '#ffffff', '#e0707a', cloth, clothShade, accent, '#f4a0a8', '#c0c4cc', '#7a808c'];
}

function ears(c, species, cx, top) {
  const kind = SPECIES[species].ears;
  if (kind === 'point') for (const d of [-1, 1]) for (let i = 0; i < 5; i += 1) c.rect(cx + d * 6 - (d < 0 ? i : 0) - (d > 0 ? 4 - i : 0) + (d < 0 ? 0 : 0), top - i, Math.max(1, 4 - i), 1, R.fur);
  if (kind === 'big') for (const d of [-1, 1]) for (let i = 0; i < 6; i += 1) c.rect(cx + d * 6 - 2 + (d < 0 ? -i / 3 : i / 3), top - i, Math.max(1, 5 - i), 1, R.fur);
  if (kind === 'bulb') for (const d of [-1, 1]) { c.ellipse(cx + d * 5, top + 1, 3.2, 3.2, R.fur); c.ellipse(cx + d * 5, top + 1, 1.6, 1.6, R.eye); }
  if (kind === 'nub' || kind === 'round') for (const d of [-1, 1]) c.ellipse(cx + d * 6, top + 1, kind === 'nub' ? 1.8 : 2.6, kind === 'nub' ? 1.6 : 2.4, R.furShade);
  if (kind === 'wide') for (const d of [-1, 1]) { c.ellipse(cx + d * 8, top, 3.6, 3.2, R.fur); c.ellipse(cx + d * 8, top, 2, 1.8, R.blush); }
  if (kind === 'flop') for (const d of [-1, 1]) c.ellipse(cx + d * 9, top + 4, 2.6, 1.6, R.belly);
}

// One figure centred at (cx, base) — base is the feet line. pose moves arms, head tilt and eyes.
function figure(c, species, cx, base, pose, { hat = false, apron = false, glasses = false } = {}) {
  const spider = species === 'spider';
  const bob = pose === 'happy' || pose === 'up' ? -2 : pose === 'down' ? 1 : 0;
  const tilt = pose === 'dizzy' || pose === 'miss' ? 1 : pose === 'left' ? -1 : pose === 'right' ? 1 : 0;
  const bodyY = base - 9 + bob;
  const headY = base - 20 + bob;
  // legs
  if (spider) for (let i = 0; i < 4; i += 1) for (const d of [-1, 1]) c.rect(cx + d * (5 + i * 2) - (d < 0 ? 1 : 0), bodyY + 1 + i, 2, 5 - i + (pose === 'down' ? 1 : 0), R.furShade);
  else for (const d of [-1, 1]) c.rect(cx + d * 3 - 1 - (d < 0 ? 1 : 0), base - 4, 3, 4, R.furShade);
  c.ellipse(cx, bodyY, 7, 7.5, R.fur);
  c.ellipse(cx, bodyY + 1.5, 4.4, 5, R.belly);
  if (apron) {
    c.rect(cx - 5, bodyY - 2, 10, 9, R.cloth);
    c.rect(cx - 5, bodyY + 6, 10, 1, R.clothShade);
    c.rect(cx - 1, bodyY, 2, 2, R.accent);
  }
  // arms by pose: [left dx, left dy, right dx, right dy]
  const arms = {
    idle: [-8, 0, 8, 0], toss: [-8, -5, 8, -5], focus: [-6, -2, 6, -2], happy: [-9, -7, 9, -7], dizzy: [-9, 2, 9, -3], wave: [-8, 0, 9, -8],
    left: [-10, -3, 7, 1], down: [-7, 3, 7, 3], up: [-7, -9, 7, -9], right: [-7, 1, 10, -3], miss: [-6, 3, 6, 3],
  }[pose] || [-8, 0, 8, 0];
  c.ellipse(cx + arms[0], bodyY + arms[1], 2.2, 2.2, R.fur);
  c.ellipse(cx + arms[2], bodyY + arms[3], 2.2, 2.2, R.fur);
  if (pose === 'toss' || pose === 'focus') {
    c.rect(cx + 4, bodyY - 6, 9, 2, R.prop);
    c.rect(cx + 12, bodyY - 8, 2, 4, R.propShade);
  }
  // head
  ears(c, species, cx + tilt, headY - 6);
  c.ellipse(cx + tilt, headY, 8.5, 7, R.fur);
  if (species === 'sheep') c.ellipse(cx + tilt, headY + 1, 5.5, 4.8, R.belly);
  c.ellipse(cx + tilt, headY + 3, 4.6, 3, species === 'sheep' ? R.belly : R.belly);
  c.outline(R.outline);
  const eyeY = headY - 1;
  const eyes = spider ? [[-4, 0], [-1.5, -2], [1.5, -2], [4, 0]] : [[-3.5, 0], [3.5, 0]];
  for (const [dx, dy] of eyes) {
    const x = cx + tilt + dx;
    if (pose === 'happy' || pose === 'wave') c.rect(x - 1, eyeY + dy, 3, 1, R.outline);
    else if (pose === 'dizzy' || pose === 'miss') { c.set(x - 1, eyeY + dy - 1, R.outline); c.set(x + 1, eyeY + dy + 1, R.outline); c.set(x, eyeY + dy, R.outline); }
    else {
      c.rect(x - 1, eyeY + dy - 1, 2, spider ? 2 : 3, R.eye);
      c.set(x, eyeY + dy - 1, R.glint);
    }
  }
  c.rect(cx + tilt - 1, headY + 2, 2, 1, R.nose);
  if (pose === 'happy' || pose === 'up') for (const d of [-1, 1]) c.rect(cx + tilt + d * 6 - 1, headY + 2, 2, 1, R.blush);
  if (glasses) {
    c.rect(cx + tilt - 6, eyeY - 1, 5, 3, R.outline);
    c.rect(cx + tilt + 1, eyeY - 1, 5, 3, R.outline);
    c.rect(cx + tilt - 1, eyeY, 2, 1, R.outline);
  }
  if (hat) {
    c.rect(cx + tilt - 6, headY - 9, 12, 3, R.cloth);
    c.ellipse(cx + tilt, headY - 12, 6, 4, R.cloth);
    c.rect(cx + tilt - 6, headY - 7, 12, 1, R.clothShade);
  }
}

const CHEF_POSES = ['idle', 'toss', 'focus', 'happy', 'dizzy', 'wave'];
const DANCER_POSES = ['idle', 'left', 'down', 'up', 'right', 'miss'];

function chefSheet(species) {
  const sheet = indexed(240, 40, paletteOf(species, '#fffdf7', '#d8d2c6', '#e05b36'));
  CHEF_POSES.forEach((pose, i) => {
    const f = indexed(40, 40, sheet.palette);
    figure(f, species, 20, 38, pose, { hat: true, apron: true });
    sheet.blit(f, i * 40, 0);
  });
  return sheet;
}

function dancerSheet(species) {
  const sheet = indexed(288, 48, paletteOf(species, '#5b4bd6', '#3d2f9e', '#ffd54a'));
  DANCER_POSES.forEach((pose, i) => {
    const f = indexed(48, 48, sheet.palette);
    figure(f, species, 24, 46, pose, { apron: false });
    // a scarf in the accent colour marks the dancer
    f.rect(18, 31 - (pose === 'up' ? 2 : 0), 12, 2, 10);
    sheet.blit(f, i * 48, 0);
  });
  return sheet;
}

export { SPECIES, SPECIES_IDS, CHEF_POSES, DANCER_POSES, chefSheet, dancerSheet, paletteOf, ROLES };
