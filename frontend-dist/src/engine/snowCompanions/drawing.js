// The companion layer on the snow page's canvas: its order, how one companion is placed, turned, squashed
// and shadowed, and the animation context its species drawer reads.
import { drawCarriedMiniGift } from './drawShared.js?v=1';
import { beginMemoryPass, endMemoryPass, flushMemoryPictures, paintThroughMemory } from './memoryAtlas.js?v=1';
import { drawSpecies } from './speciesDrawing.js?v=1';
import {
  drawChristmasParachute, drawChristmasTree, drawDroppedGift, drawFloatingParachute, drawGroundShadow, drawMiniPrize,
  drawMiniSnowball, drawParticleSprite, drawRibbonLadder, drawSantaSleigh, drawSnowCannon, drawSnowSweeper, drawSpiderSilkThread,
} from './propDrawing.js?v=1';

const clamp = (v, lo, hi) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : lo);
const numOr = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

const SHADOW_WIDTH = { cat: 0.86, spider: 0.82, frog: 0.9, capybara: 0.92, corgi: 0.94, hamster: 0.84, chinchilla: 0.88, sheep: 0.94 };
const GIFT_HEIGHT = { cat: 1.76, spider: 1.58, frog: 1.52, capybara: 1.72, corgi: 1.78, hamster: 1.72, chinchilla: 1.78, sheep: 1.76 };
const WALL_SIDES = new Set(['left', 'right', 'screen_left', 'screen_right']);

// A stable phase 0..6.27 from the id's text.
function seedOf(id) {
  const text = String(id ?? '');
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(31, h) + text.charCodeAt(i)) | 0;
  return (Math.abs(h) % 628) / 100;
}

function defaultMood(c) {
  const s = c.state;
  if (c.dragging || s === 'drag' || s === 'cannon') return 'surprised';
  if (s === 'poke' || s === 'greet_snowman' || s === 'snowball_fight' || s === 'build_snowman') return 'happy';
  if (c.species === 'capybara' && s === 'quirk') return 'zen';
  return 'normal';
}

function extractAnimContext(c, time) {
  const scale = clamp(numOr(c.scale, 1), 0.35, 3);
  const t = numOr(time, 0);
  const seed = seedOf(c.id);
  const state = typeof c.state === 'string' ? c.state : 'idle';
  const isDragged = Boolean(c.dragging) || state === 'drag';
  const isFalling = state === 'fall';
  const isParachute = state === 'parachute';
  const isCannon = state === 'cannon';
  const isQuirk = state === 'quirk';
  const blink = typeof c.blink === 'boolean' ? (c.blink ? 1 : 0) : clamp(numOr(c.blink, 0), 0, 1);
  return {
    R: 22 * scale, scale, state, facing: c.facing === -1 ? -1 : 1, seed, time: t,
    gait: Number.isFinite(c.animPhase) ? c.animPhase : t * 7.6 + seed,
    quirkPhase: clamp(numOr(c.quirkProgress, 0), 0, 1), quirkKind: c.quirkKind ?? null, blink,
    mood: typeof c.mood === 'string' && c.mood ? c.mood : defaultMood(c), breathe: Math.sin(2.6 * t + seed),
    swingAngle: clamp(numOr(c.swingAngle, 0), -1.4, 1.4),
    rollAngle: isQuirk && c.quirkKind === 'wool_roll' ? t * 5.2 : isCannon ? 0.06 * Math.sin(t * 5) : 0,
    flipAngle: numOr(c.flipAngle, 0), popScale: clamp(numOr(c.popScale, 1), 0.05, 1.6), hopY: clamp(numOr(c.hopY, 0), -120, 120),
    walkTilt: clamp(numOr(c.walkTilt, 0), -0.65, 0.65), pokePhase: 0, throwPhase: 0, wavePhase: 0,
    pawAngle: clamp(numOr(c.pawAngle, 0), -1.8, 1.8),
    isQuirk, isWalking: state === 'walk', isClimbingWall: state === 'climb_wall', isClimbingLadder: state === 'climb_ladder',
    isClimbing: state === 'climb_wall' || state === 'climb_ladder', isDragged, isFalling, isParachute, isCannon,
    isSnowball: state === 'snowball_fight', isGreet: state === 'greet_snowman', isPoke: state === 'poke',
    isBuildSnowman: state === 'build_snowman', isAirborne: isDragged || isFalling || isParachute || isCannon,
  };
}

function resolveAnim(c, time, anim = null) {
  return anim && typeof anim === 'object' && Number.isFinite(anim.R) ? anim : extractAnimContext(c, time);
}

function wallAngleOf(c) {
  if (Number.isFinite(c.wallAngle) && c.wallAngle !== 0) return c.wallAngle;
  return c.wallSide === 'screen_left' || c.wallSide === 'right' ? Math.PI / 2 : -Math.PI / 2;
}

// How far a companion standing in an everyday state reaches, in body radii from its feet before it is turned
// and squashed: the widest of the eight stays within 1.7 R to a side, 2.9 R up and 0.6 R down.
const STANDING_REACH = { side: 2.1, up: 3.3, down: 0.8 };
const STANDING_STATES = new Set(['idle', 'walk', 'snowball_fight', 'build_snowman', 'greet_snowman']);

// The scene box of a standing companion and its shadow, or null when it is in any other pose.
function standingBox(c, a) {
  const grounded = typeof c.grounded === 'boolean' ? c.grounded : !a.isAirborne;
  if (!STANDING_STATES.has(a.state) || !grounded || a.isAirborne || a.flipAngle || WALL_SIDES.has(c.wallSide)
    || Number.isFinite(c.silkAnchorY) || numOr(c.parachuteOpen, 0) > 0.01) return null;
  const R = clamp(a.R, 7.5, 70);
  const squashX = clamp(numOr(c.squashX, 1), 0.55, 1.65);
  const sx = squashX * a.popScale;
  const sy = clamp(numOr(c.squashY, 1), 0.55, 1.65) * a.popScale;
  const turn = a.swingAngle + a.walkTilt;
  const cos = Math.cos(turn);
  const sin = Math.sin(turn);
  const shadowX = Math.max(2, R * 0.94 * squashX) + 2;
  const shadowY = Math.max(2.2, 0.21 * R * a.popScale) + 2;
  const box = [c.x - shadowX, c.y - 0.5 - shadowY, c.x + shadowX, c.y - 0.5 + shadowY];
  for (const px of [-STANDING_REACH.side * R * sx, STANDING_REACH.side * R * sx]) {
    for (const py of [-STANDING_REACH.up * R * sy, STANDING_REACH.down * R * sy]) {
      const x = c.x + px * cos - py * sin;
      const y = c.y + a.hopY + px * sin + py * cos;
      box[0] = Math.min(box[0], x - 2);
      box[1] = Math.min(box[1], y - 2);
      box[2] = Math.max(box[2], x + 2);
      box[3] = Math.max(box[3], y + 2);
    }
  }
  return box;
}

function drawSingleSnowCompanion(ctx, c, time, anim = null) {
  if (!c || !Number.isFinite(c.x) || !Number.isFinite(c.y)) return;
  const alpha = clamp(numOr(c.alpha ?? c.opacity, 1), 0, 1);
  const pop = numOr(c.popScale, 1);
  if (alpha <= 0.005 || pop <= 0.01) return;
  const a = resolveAnim(c, time, anim);
  const paint = (target) => paintCompanion(target, c, time, a, alpha);
  const standing = standingBox(c, a);
  if (standing) {
    paintThroughMemory(ctx, ...standing, paint);
    return;
  }
  const k = a.R * Math.max(1, a.popScale) * 1.25;
  const top = Number.isFinite(c.silkAnchorY) ? Math.min(c.silkAnchorY - 8, c.y - 4.2 * k) : c.y - 4.2 * k;
  paintThroughMemory(ctx, c.x - 2.6 * k, top + Math.min(0, a.hopY), c.x + 2.6 * k, c.y + 1.6 * k + Math.max(0, a.hopY), paint);
}

function paintCompanion(ctx, c, time, a, alpha) {
  const R = a.R;
  const onWall = WALL_SIDES.has(c.wallSide);
  const grounded = typeof c.grounded === 'boolean' ? c.grounded : !a.isAirborne;
  const sx = clamp(numOr(c.squashX, 1), 0.55, 1.65) * a.popScale;
  const sy = clamp(numOr(c.squashY, 1), 0.55, 1.65) * a.popScale;
  const open = clamp(numOr(c.parachuteOpen, 0), 0, 1);
  const sway = clamp(numOr(c.parachuteSway, 0.6 * a.swingAngle), -1.2, 1.2);
  ctx.save();
  ctx.globalAlpha *= alpha;
  if (Number.isFinite(c.silkAnchorY)) drawSpiderSilkThread(ctx, c.x, c.silkAnchorY, c.x, c.y + a.hopY - 1.2 * R * a.popScale, time, a.scale);
  if (grounded && !onWall) {
    const b = clamp(1 - Math.abs(a.hopY) / Math.max(24, 3.2 * R), 0.45, 1);
    drawGroundShadow(ctx, c.x, c.y - 0.5, R * (SHADOW_WIDTH[c.species] ?? 0.88) * clamp(numOr(c.squashX, 1), 0.55, 1.65) * b,
      Math.max(2.2, 0.21 * R * a.popScale * b), 0.24 * b);
  }
  if (open > 0.01) {
    const ang = a.swingAngle + a.walkTilt;
    const d = 0.62 * R * a.popScale;
    drawChristmasParachute(ctx, c.x + Math.sin(ang) * d, c.y + a.hopY - R * a.popScale - Math.cos(ang) * d, R * a.popScale, open, sway, time);
  }
  ctx.save();
  if (onWall) {
    ctx.translate(c.x, c.y);
    ctx.rotate(wallAngleOf(c));
    ctx.translate(0, a.hopY);
  } else {
    ctx.translate(c.x, c.y + a.hopY);
  }
  const turn = a.swingAngle + a.walkTilt;
  if (!grounded || a.isAirborne) {
    ctx.translate(0, -R);
    ctx.rotate(turn);
    if (a.isCannon) ctx.rotate(a.rollAngle);
    if (a.flipAngle) ctx.rotate(a.flipAngle * a.facing);
    ctx.scale(sx, sy);
    ctx.translate(0, R);
  } else {
    ctx.rotate(turn);
    ctx.scale(sx, sy);
    if (a.flipAngle) {
      ctx.translate(0, -R);
      ctx.rotate(a.flipAngle * a.facing);
      ctx.translate(0, R);
    }
  }
  if (a.facing < 0) ctx.scale(-1, 1);
  drawSpecies(ctx, c.species, a);
  if (c.carriedGiftStyle !== null && c.carriedGiftStyle !== undefined) {
    drawCarriedMiniGift(ctx, 0, -(GIFT_HEIGHT[c.species] ?? 1.74) * R, c.carriedGiftStyle, a.scale);
  }
  ctx.restore();
  ctx.restore();
}

// A prop at (item.x, item.y) reaching `left`, `right`, `up` and `down` px at scale 1, through memory.
function boxed(ctx, item, left, right, up, down, paint) {
  const s = Math.max(1, clamp(numOr(item.scale, 1), 0.1, 3) * 1.2);
  paintThroughMemory(ctx, item.x - left * s, item.y - up * s, item.x + right * s, item.y + down * s, paint);
}

function drawTree(ctx, t, time) {
  const s = clamp(numOr(t.scale, 1), 0.2, 3);
  const upright = Math.abs(numOr(t.tilt, 0)) < 0.4;
  paintThroughMemory(ctx, t.x - (upright ? 48 : 95) * s, t.y - 95 * s, t.x + (upright ? 48 : 95) * s, t.y + (upright ? 8 : 95 * s),
    (target) => drawChristmasTree(target, t, time));
}

// The sleigh's trail (a few dots behind it) and the sleigh with its reindeer go through memory apart.
function drawSleigh(ctx, sleigh, time) {
  const s = clamp(numOr(sleigh.scale, 1), 0.3, 3);
  const ahead = sleigh.dir === -1 ? -1 : 1;
  const trail = Array.isArray(sleigh.sparkleTrail) ? sleigh.sparkleTrail : [];
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const p of trail) {
    if (!p || !Number.isFinite(p.x) || !Number.isFinite(p.y)) continue;
    const r = 2.6 * Math.max(numOr(p.size, 3), 1) + 2;
    x0 = Math.min(x0, p.x - r);
    y0 = Math.min(y0, p.y - r);
    x1 = Math.max(x1, p.x + r);
    y1 = Math.max(y1, p.y + r);
  }
  if (x0 < x1) paintThroughMemory(ctx, x0, y0, x1, y1, (target) => drawSantaSleigh(target, { ...sleigh, body: false }, time));
  const xa = sleigh.x - ahead * 75 * s;
  const xb = sleigh.x + ahead * 155 * s;
  paintThroughMemory(ctx, Math.min(xa, xb), sleigh.y - 125 * s, Math.max(xa, xb), sleigh.y + 100 * s,
    (target) => drawSantaSleigh(target, { ...sleigh, sparkleTrail: [] }, time));
}

function drawSnowLadders(ctx, ladders, time) {
  if (!Array.isArray(ladders)) return;
  ctx.save();
  ctx.globalAlpha = 1;
  for (const l of ladders) drawRibbonLadder(ctx, l, time);
  ctx.restore();
}

// Lower on screen is drawn later; ties keep list order (the sort is stable).
function byHeight(list) {
  return [...list].sort((p, q) => p.y - q.y);
}

function drawSnowCompanionsLayer(ctx, state, time, { onlyDragged = false, excludeDragged = false } = {}) {
  if (!ctx || !state) return;
  ctx.save();
  ctx.globalAlpha = 1;
  beginMemoryPass(ctx);
  try {
    drawLayerParts(ctx, state, time, onlyDragged, excludeDragged);
  } finally {
    endMemoryPass();
    ctx.restore();
  }
}

function drawLayerParts(ctx, state, time, onlyDragged, excludeDragged) {
  const companions = Array.isArray(state.companions) ? state.companions : [];
  const trees = Array.isArray(state.trees) ? state.trees : [];
  const heldCompanion = state.draggedId !== null && state.draggedId !== undefined
    ? companions.find((c) => c.id === state.draggedId && c.dragging !== false) ?? null : null;
  const heldTree = state.draggedTreeId !== null && state.draggedTreeId !== undefined
    ? trees.find((t) => t.id === state.draggedTreeId) ?? null : null;
  if (onlyDragged) {
    if (heldTree) drawTree(ctx, heldTree, time);
    if (heldCompanion) drawSingleSnowCompanion(ctx, heldCompanion, time);
    return;
  }
  if (state.sleigh) drawSleigh(ctx, state.sleigh, time);
  for (const t of trees) if (t !== heldTree) drawTree(ctx, t, time);
  if (heldTree && !excludeDragged) drawTree(ctx, heldTree, time);
  for (const cn of state.cannons ?? []) boxed(ctx, cn, 45, 45, 45, 10, (t) => drawSnowCannon(t, cn, time));
  for (const g of state.gifts ?? []) boxed(ctx, g, 22, 22, 30, 22, (t) => drawDroppedGift(t, g, time));
  for (const c of byHeight(companions.filter((c) => c !== heldCompanion))) drawSingleSnowCompanion(ctx, c, time);
  if (heldCompanion && !excludeDragged) drawSingleSnowCompanion(ctx, heldCompanion, time);
  for (const s of state.sweepers ?? []) boxed(ctx, s, 45, 45, 60, 8, (t) => drawSnowSweeper(t, s, time));
  for (const p of state.floatingParachutes ?? []) {
    const r = 2.2 * numOr(p.radius, 22) * clamp(numOr(p.scale, 1), 0.1, 3);
    paintThroughMemory(ctx, p.x - r, p.y - r, p.x + r, p.y + r, (t) => drawFloatingParachute(t, p, time));
  }
  // Small snowballs and particles are stamped from sprites straight onto the scene, after what waits in memory.
  const miniSnowballs = state.miniSnowballs ?? [];
  if (miniSnowballs.length > 0) flushMemoryPictures();
  for (const b of miniSnowballs) drawMiniSnowball(ctx, b);
  for (const p of state.prizes ?? []) boxed(ctx, p, 24, 24, 24, 24, (t) => drawMiniPrize(t, p, time));
  flushMemoryPictures();
  for (const p of state.particles ?? []) drawParticleSprite(ctx, p, time);
}

export { drawSnowCompanionsLayer, drawSnowLadders, drawSingleSnowCompanion, extractAnimContext, resolveAnim, seedOf };
