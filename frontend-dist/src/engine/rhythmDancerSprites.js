// The dancing pet: per-species sheets of six 48 × 48 frames (idle, left, down, up, right, miss), recoloured
// like the chef for custom fur, with a plain block figure until the sheet loads.
import { resolveChefSpecies, loadSheet, sheetFor, drawPlainFigure } from './restaurantChefSprites.js?v=1';

const FRAME = 48;
const FRAMES = Object.freeze(['idle', 'left', 'down', 'up', 'right', 'miss']);
const POSE_FRAME = Object.freeze({
  idle: 'idle', left: 'left', hold_left: 'left', down: 'down', hold_down: 'down', up: 'up', hold_up: 'up', victory: 'up', fever: 'up',
  right: 'right', hold_right: 'right', miss: 'miss',
});
const KIND = 'rhythm/dancer';

function resolveAnimalDancerProfile(skin, species, fur) {
  const profile = { skin: typeof skin === 'string' && skin ? skin : 'liquid_black', species: typeof species === 'string' ? species : null, fur: fur || null };
  return { ...profile, species: resolveChefSpecies(profile) };
}

const preloadDancerSprite = (profile) => loadSheet(resolveChefSpecies(profile), KIND);

// Draws the dancer with its feet at (x + 24, y + 48) on a 225 × 155 scene.
function drawAnimalDancer(ctx, profile, pose, { x = 88, y = 76, beatPhase = 0, beatIndex = 0, fever = false, time = 0 } = {}) {
  let frame = POSE_FRAME[pose] || 'idle';
  if (pose === 'fever' || (fever && pose === 'idle')) frame = ['up', 'left', 'right'][Math.abs(beatIndex) % 3];
  const wobble = pose && pose.startsWith('hold_') ? Math.round(Math.sin(time * 24)) : 0;
  const bounce = pose === 'victory' ? -Math.abs(Math.round(Math.sin(time * 6) * 4)) : -Math.round(Math.max(0, Math.cos(beatPhase * Math.PI * 2)) * 2);
  const dx = x + wobble;
  const dy = y + bounce;
  const sheet = sheetFor(profile, resolveChefSpecies(profile), KIND);
  if (sheet) ctx.drawImage(sheet, FRAMES.indexOf(frame) * FRAME, 0, FRAME, FRAME, dx, dy, FRAME, FRAME);
  else drawPlainFigure(ctx, dx, dy, FRAME, profile && profile.fur);
  if (fever) {
    ctx.fillStyle = '#1a1418';
    ctx.fillRect(dx + 15, dy + 19, 8, 3);
    ctx.fillRect(dx + 25, dy + 19, 8, 3);
    ctx.fillRect(dx + 23, dy + 20, 2, 1);
  }
  if (fever || ['up', 'left', 'right', 'victory'].includes(pose)) {
    ctx.fillStyle = '#ffd54a';
    const t = time * 2;
    ctx.fillRect(dx + 44, dy + 10 - Math.round((t % 1) * 8), 2, 4);
    ctx.fillRect(dx + 46, dy + 8 - Math.round((t % 1) * 8), 2, 2);
  }
}

export { FRAMES as DANCER_FRAMES, resolveAnimalDancerProfile, preloadDancerSprite, drawAnimalDancer };
