// The user's mouse on the companions: hit tests, press to drag, throws and sticking to edges, clicks,
// fireworks, cannons, ladders, gifts, trees, and the snowballs companions throw at a nearby cursor.
// Times are in ms of one monotonic clock, the page's; a call without a time reads the manager's clock.
import { FIREWORK_COLORS, MAX_PARTICLES, TAU, clamp, pushBounded } from './constants.js?v=1';
import {
  attachToWall, clearWall, companionCenter, enterFall, findLadderCandidateForCompanion, findWallNear, makeScreenEdgeWall,
  startLadderClimb,
} from './movement.js?v=1';
import { clearGiftState, isClimbing, startQuirk, triggerPawWave } from './behaviour.js?v=1';
import { releaseTree, shakeTree, snapOrDropTree, unwrapGift } from './festiveProps.js?v=1';

const finite = Number.isFinite;
const PRESS_MS = 130;
const CLICK_MS = 260;

function freshPointerState() {
  return {
    draggedId: null, draggedTreeId: null, pending: null, dragStart: { x: 0, y: 0, ms: 0 }, dragTarget: { x: 0, y: 0 },
    dragOffset: { x: 0, y: 0 }, dragVelocity: { x: 0, y: 0 }, lastDragMs: 0, lastX: NaN, lastY: NaN,
  };
}

const padOf = (pad) => {
  const n = typeof pad === 'string' && pad.trim() !== '' ? Number(pad) : pad;
  return typeof n === 'number' && finite(n) && n > 0 ? n : 0;
};
const result = (handled = false, sfxEvents = []) => ({ handled, sfxEvents });
const blocked = (m, x, y) => !m.enabled || m.lockClickThrough || !finite(x) || !finite(y);
const msOf = (m, ms) => (finite(ms) ? ms : m.now());

function hitTest(m, x, y, pad = 8) {
  if (!finite(x) || !finite(y)) return null;
  const p = padOf(pad);
  const distance = (c) => {
    const cen = companionCenter(m, c);
    return { d: Math.hypot(x - cen.x, y - cen.y), cy: cen.y };
  };
  const held = m.findCompanion(m.pointer.draggedId);
  if (held && distance(held).d <= held.radius + p) return held;
  let best = null;
  let bestInside = false;
  let bestY = Infinity;
  for (let i = m.companions.length - 1; i >= 0; i--) {
    const c = m.companions[i];
    const { d, cy } = distance(c);
    if (d > c.radius + p) continue;
    const inside = d <= c.radius;
    if (!best || (inside && !bestInside) || (inside === bestInside && cy < bestY - 6)) {
      best = c;
      bestInside = inside;
      bestY = cy;
    }
  }
  return best;
}

// The last item of `list` that `test` accepts, for a finite point.
function lastHit(list, x, y, test) {
  if (!finite(x) || !finite(y)) return null;
  for (let i = list.length - 1; i >= 0; i--) if (test(list[i])) return list[i];
  return null;
}

const takesPress = (g) => g.resting && !g.arc;

function hitGift(m, x, y, pad) {
  const p = padOf(pad);
  return lastHit(m.gifts, x, y, (g) => takesPress(g) && Math.hypot(x - g.x, y - (g.y - 11 * g.scale)) <= 14 * g.scale + p);
}

function hitTree(m, x, y, pad) {
  const p = padOf(pad);
  return lastHit(m.trees, x, y, (t) => Math.abs(x - t.x) <= 24 * t.scale + p && y >= t.y - 62 * t.scale - p && y <= t.y + 6 + p);
}

// How near a companion, a gift and a tree the pointer is caught.
const CAPTURE_PAD = Object.freeze({ companion: 12, gift: 10, tree: 8 });

const isDragging = (m) => m.pointer.draggedId !== null || m.pointer.draggedTreeId !== null;
const isPointerBusy = (m) => isDragging(m) || m.pointer.pending !== null;

function shouldCapturePointer(m, x, y) {
  if (!m.enabled || m.lockClickThrough) return false;
  if (isPointerBusy(m)) return true;
  return Boolean(hitTest(m, x, y, CAPTURE_PAD.companion) || hitGift(m, x, y, CAPTURE_PAD.gift) || hitTree(m, x, y, CAPTURE_PAD.tree));
}

// Rectangles [x, y, width, height] that hold every point where the pointer would be caught while nothing is held.
function captureRects(m) {
  if (!m.enabled || m.lockClickThrough) return [];
  const out = [];
  const square = (x, y, r) => out.push([x - r, y - r, 2 * r, 2 * r]);
  for (const c of m.companions) {
    const cen = companionCenter(m, c);
    square(cen.x, cen.y, c.radius + CAPTURE_PAD.companion);
  }
  for (const g of m.gifts) if (takesPress(g)) square(g.x, g.y - 11 * g.scale, 14 * g.scale + CAPTURE_PAD.gift);
  for (const t of m.trees) {
    const half = 24 * t.scale + CAPTURE_PAD.tree;
    const top = t.y - 62 * t.scale - CAPTURE_PAD.tree;
    out.push([t.x - half, top, 2 * half, t.y + 6 + CAPTURE_PAD.tree - top]);
  }
  return out.filter((r) => r.every(finite));
}

function getActiveCursor(m, x, y) {
  if (isDragging(m)) return 'grabbing';
  if (!m.enabled || m.lockClickThrough) return 'default';
  if (hitTest(m, x, y, 8)) return 'grab';
  if (hitGift(m, x, y, 8)) return 'pointer';
  if (hitTree(m, x, y, 6)) return 'grab';
  return 'default';
}

function remember(m, x, y) {
  if (finite(x) && finite(y)) {
    m.pointer.lastX = x;
    m.pointer.lastY = y;
  }
}

function beginHold(m, x, y, ms) {
  if (blocked(m, x, y)) return result();
  remember(m, x, y);
  const now = msOf(m, ms);
  const press = (kind, id) => {
    m.pointer.pending = { kind, id, startX: x, startY: y, x, y, startMs: now, elapsedMs: 0 };
    return result(true);
  };
  const c = hitTest(m, x, y, 10);
  if (c) return press('companion', c.id);
  const gift = hitGift(m, x, y, 10);
  if (gift) {
    const sfx = [];
    unwrapGift(m, gift, sfx, true);
    return result(true, sfx);
  }
  const tree = hitTree(m, x, y, 6);
  if (tree) return press('tree', tree.id);
  return result();
}

function applyDragJelly(m, c) {
  const v = m.pointer.dragVelocity;
  const s = Math.hypot(v.x, v.y);
  const d = Math.min(0.3, s / 1500);
  const a = 0.11 * Math.sin(26 * m.time) * Math.min(1, 2.2 * c.jellyWobbleT + 2.5 * d);
  const stretch = Math.abs(v.x) >= Math.abs(v.y) ? 1 + d : 1 - 0.6 * d;
  c.squashX = clamp(stretch + a, 0.74, 1.36);
  c.squashY = 1 / c.squashX;
  c.swingAngle = clamp(0.00055 * v.x, -0.4, 0.4);
}

function startCompanionDrag(m, c, pending, now, sfxEvents) {
  if (c.state === 'climb_wall') {
    const cen = companionCenter(m, c);
    c.x = cen.x;
    c.y = cen.y + 0.9 * c.radius;
  }
  m.detachProps(c);
  c.state = 'drag';
  c.dragging = true;
  c.grounded = false;
  c.pileId = null;
  clearWall(c);
  c.ladderId = null;
  c.cannonId = null;
  c.quirkKind = null;
  c.silkAnchorY = null;
  c.parachuteOpen = 0;
  c.flipTimer = 0;
  c.flipAngle = 0;
  clearGiftState(c);
  c.mood = 'surprised';
  c.stateTimer = 0;
  c.jellyWobbleT = 0.42;
  const p = m.pointer;
  p.dragStart = { x: pending.startX, y: pending.startY, ms: pending.startMs };
  p.dragOffset = { x: clamp(c.x - pending.x, -0.75 * c.radius, 0.75 * c.radius), y: clamp(c.y - pending.y, 0, 1.6 * c.radius) };
  p.dragTarget = { x: pending.x, y: pending.y };
  p.dragVelocity = { x: 0, y: 0 };
  p.lastDragMs = now;
  p.draggedId = c.id;
  p.pending = null;
  c.x = clamp(pending.x + p.dragOffset.x, 8, m.width - 8);
  c.y = clamp(pending.y + p.dragOffset.y, 16, m.height - 4);
  c.vx = 0;
  c.vy = 0;
  applyDragJelly(m, c);
  sfxEvents.push({ type: 'grab', species: c.species, userInitiated: true });
}

function startTreeDrag(m, tree, pending, now) {
  const p = m.pointer;
  tree.dragging = true;
  tree.falling = false;
  tree.onDock = false;
  tree.pileId = null;
  tree.anchorFrac = null;
  tree.ignoredPileId = null;
  tree.rotVel = 0;
  tree.vx = 0;
  tree.vy = 0;
  p.dragStart = { x: pending.startX, y: pending.startY, ms: pending.startMs };
  p.dragOffset = {
    x: clamp(tree.x - pending.startX, -28 * tree.scale, 28 * tree.scale), y: clamp(tree.y - pending.startY, 0, 56 * tree.scale),
  };
  p.dragTarget = { x: pending.x, y: pending.y };
  p.dragVelocity = { x: 0, y: 0 };
  p.lastDragMs = now;
  p.draggedTreeId = tree.id;
  p.pending = null;
  tree.x = clamp(pending.x + p.dragOffset.x, 24, m.width - 24);
  tree.y = clamp(pending.y + p.dragOffset.y, 48, m.height - 4);
}

// Turns the pending press into a drag; false when its companion or tree is gone.
function promotePending(m, now, sfxEvents) {
  const pending = m.pointer.pending;
  if (!pending) return false;
  if (pending.kind === 'tree') {
    const tree = m.trees.find((t) => t.id === pending.id);
    if (!tree) {
      m.pointer.pending = null;
      return false;
    }
    startTreeDrag(m, tree, pending, now);
    return true;
  }
  const c = m.findCompanion(pending.id);
  if (!c) {
    m.pointer.pending = null;
    return false;
  }
  startCompanionDrag(m, c, pending, now, sfxEvents);
  return true;
}

function updateDragVelocity(m, dx, dy, now) {
  const p = m.pointer;
  const dtS = Math.max(0.004, (now - p.lastDragMs) / 1000);
  const blend = 1 - Math.exp(-18 * Math.min(dtS, 0.5));
  p.dragVelocity.x += (dx / dtS - p.dragVelocity.x) * blend;
  p.dragVelocity.y += (dy / dtS - p.dragVelocity.y) * blend;
  p.lastDragMs = now;
}

function updatePointer(m, x, y, ms) {
  if (blocked(m, x, y)) return result();
  remember(m, x, y);
  const now = msOf(m, ms);
  const p = m.pointer;
  const sfx = [];
  if (p.pending) {
    const pending = p.pending;
    const target = pending.kind === 'tree' ? m.trees.find((t) => t.id === pending.id) : m.findCompanion(pending.id);
    if (!target) {
      p.pending = null;
      return result();
    }
    pending.x = x;
    pending.y = y;
    pending.elapsedMs = Math.max(pending.elapsedMs, now - pending.startMs);
    const limit = pending.kind === 'tree' ? 8 : 5;
    if (Math.hypot(x - pending.startX, y - pending.startY) > limit || pending.elapsedMs >= PRESS_MS) promotePending(m, now, sfx);
    return result(true, sfx);
  }
  if (p.draggedTreeId !== null) {
    const tree = m.trees.find((t) => t.id === p.draggedTreeId);
    if (!tree) return result();
    const nx = clamp(x + p.dragOffset.x, 24, m.width - 24);
    const ny = clamp(y + p.dragOffset.y, 48, m.height - 4);
    updateDragVelocity(m, nx - tree.x, ny - tree.y, now);
    tree.x = nx;
    tree.y = ny;
    tree.vx = p.dragVelocity.x;
    tree.vy = p.dragVelocity.y;
    tree.tilt = clamp(0.00045 * p.dragVelocity.x, -0.35, 0.35);
    p.dragTarget = { x, y };
    return result(true);
  }
  const c = m.findCompanion(p.draggedId);
  if (!c) return result();
  const nx = clamp(x + p.dragOffset.x, 8, m.width - 8);
  const ny = clamp(y + p.dragOffset.y, 16, m.height - 4);
  updateDragVelocity(m, nx - c.x, ny - c.y, now);
  c.x = nx;
  c.y = ny;
  c.vx = p.dragVelocity.x;
  c.vy = p.dragVelocity.y;
  if (Math.abs(c.vx) > 24) c.facing = Math.sign(c.vx);
  p.dragTarget = { x, y };
  applyDragJelly(m, c);
  return result(true);
}

const releaseDecay = (restedS) => (restedS > 0.04 ? Math.exp(-12 * (restedS - 0.04)) : 1);

function endPointer(m, x, y, ms) {
  const p = m.pointer;
  const hasPoint = finite(x) && finite(y);
  const px = hasPoint ? x : p.pending ? p.pending.x : p.lastX;
  const py = hasPoint ? y : p.pending ? p.pending.y : p.lastY;
  remember(m, px, py);
  const now = msOf(m, ms);
  const sfx = [];
  if (p.pending) {
    const pending = p.pending;
    p.pending = null;
    const moved = finite(px) && finite(py) ? Math.hypot(px - pending.startX, py - pending.startY) : 0;
    const quick = now - pending.startMs <= CLICK_MS;
    if (pending.kind === 'tree') {
      const tree = m.trees.find((t) => t.id === pending.id);
      if (!tree) return result();
      if (moved < 8 && quick) shakeTree(m, tree, sfx, true);
      return result(true, sfx);
    }
    const c = m.findCompanion(pending.id);
    if (!c) return result();
    if (moved <= 8 && quick) triggerClickReaction(m, c, sfx);
    return result(true, sfx);
  }
  const moved = finite(px) && finite(py) ? Math.hypot(px - p.dragStart.x, py - p.dragStart.y) : 0;
  const quick = now - p.dragStart.ms < CLICK_MS;
  const decay = releaseDecay((now - p.lastDragMs) / 1000);
  if (p.draggedTreeId !== null) {
    const tree = m.trees.find((t) => t.id === p.draggedTreeId);
    p.draggedTreeId = null;
    if (!tree) return result();
    tree.dragging = false;
    if (moved < 8 && quick) {
      shakeTree(m, tree, sfx, true);
      snapOrDropTree(m, tree, 0);
    } else {
      snapOrDropTree(m, tree, p.dragVelocity.x * decay);
    }
    return result(true, sfx);
  }
  const c = m.findCompanion(p.draggedId);
  p.draggedId = null;
  if (!c) return result();
  c.dragging = false;
  const vx = clamp(p.dragVelocity.x * 0.62 * decay, -950, 950);
  const vy = clamp(p.dragVelocity.y * 0.62 * decay, -880, 550);
  const speed = Math.hypot(vx, vy);
  if (moved < 8 && speed < 90 && quick) {
    enterFall(m, c, {});
    triggerClickReaction(m, c, sfx);
    return result(true, sfx);
  }
  const cen = companionCenter(m, c);
  const wall = speed < 220 ? findWallNear(m, c.x, cen.y, 26) : null;
  if (wall) {
    attachToWall(m, c, wall, clamp(c.y, wall.top + 10, wall.bottom - 10), -1);
    c.jellyWobbleT = 0.55;
  } else if ((c.x <= 68 || c.x >= m.width - 68) && c.y >= 60 && c.y <= m.height - 60) {
    attachToWall(m, c, makeScreenEdgeWall(m, c.x <= 68 ? 'left' : 'right'), c.y, -1);
    c.jellyWobbleT = 0.55;
  } else {
    enterFall(m, c, { vx, vy, userThrown: true });
  }
  return result(true, sfx);
}

// Ends any press or drag of companion `c` without a throw.
function letGo(m, c) {
  const p = m.pointer;
  if (p.pending && p.pending.kind === 'companion' && p.pending.id === c.id) p.pending = null;
  if (p.draggedId === c.id) {
    p.draggedId = null;
    c.dragging = false;
    enterFall(m, c, {});
  }
}

// Drops whatever the pointer holds: a held companion falls where it is, a held tree falls.
function releaseHeld(m) {
  const p = m.pointer;
  p.pending = null;
  const c = m.findCompanion(p.draggedId);
  p.draggedId = null;
  if (c) {
    c.dragging = false;
    enterFall(m, c, {});
  }
  const tree = m.trees.find((t) => t.id === p.draggedTreeId);
  p.draggedTreeId = null;
  if (tree) {
    tree.dragging = false;
    releaseTree(tree, 0, 0);
  }
}

function fireworks(m, c) {
  const x = c.x;
  const y = c.y - 52 * c.scale;
  for (let k = 0; k < 18; k++) {
    const a = (k / 18) * TAU + m.rand(-0.12, 0.12);
    const s = m.rand(95, 195);
    pushBounded(m.particles, {
      kind: 'firework', x, y, vx: Math.cos(a) * s, vy: Math.sin(a) * s - 35, size: m.rand(4.5, 7.5), alpha: 1,
      rotation: m.rand(-0.5, 0.5), vRot: m.rand(-2.2, 2.2), color: FIREWORK_COLORS[k % FIREWORK_COLORS.length], life: 0,
      maxLife: m.rand(0.75, 1.15),
    }, MAX_PARTICLES);
  }
  for (const o of m.companions) {
    if (!o.dragging && !isClimbing(o)) {
      enterFall(m, o, { vx: m.rand(-24, 24), vy: -240 });
      o.jellyWobbleT = 0.42;
    }
    o.mood = 'happy';
    triggerPawWave(o);
    m.emitParticles('heart', o.x, o.y - o.radius * 1.4, 2);
    m.emitParticles('sparkle', o.x, o.y - o.radius * 1.4, 3);
  }
}

function triggerClickReaction(m, c, sfxEvents) {
  c.tapCount = m.time - c.lastTapTime <= 2 ? c.tapCount + 1 : 1;
  c.lastTapTime = m.time;
  const poke = { type: 'poke', species: c.species, userInitiated: true };
  if (c.tapCount >= 3) {
    c.tapCount = 0;
    fireworks(m, c);
    sfxEvents.push(poke);
    return;
  }
  const reaction = c.reactionIndex;
  c.reactionIndex = (reaction + 1) % 3;
  const climbing = isClimbing(c);
  if (reaction === 0) {
    if (!climbing) {
      enterFall(m, c, { vx: 0, vy: -260 });
      c.flipTimer = 0.46;
      c.flipDuration = 0.46;
    }
    c.mood = 'happy';
    c.squashX = 0.84;
    c.squashY = 1.2;
    m.emitParticles('heart', c.x, c.y - c.radius * 1.4, 2);
    m.emitParticles('sparkle', c.x, c.y - c.radius * 1.4, 4);
  } else if (reaction === 1) {
    if (!climbing) {
      m.detachProps(c);
      c.state = 'poke';
      c.stateTimer = 0.55;
      c.pokeBaseY = c.y;
      c.vx = 0;
      c.vy = 0;
      c.quirkKind = null;
      c.silkAnchorY = null;
    }
    c.mood = 'happy';
    c.squashX = 1.24;
    c.squashY = 0.76;
    c.jellyWobbleT = 0;
    m.emitParticles('snow_puff', c.x, c.y - 4, 8);
    if (m.snowSim) m.snowSim._spawnBurstAt(c.x, c.y, 8, 60);
  } else {
    if (!climbing) enterFall(m, c, { vx: 0, vy: -195 });
    c.mood = 'happy';
    triggerPawWave(c);
    m.launchSnowball({
      x: c.x + 14 * c.facing, y: c.y - 18, vx: c.facing * m.rand(150, 240), vy: -m.rand(190, 270), r: m.rand(7, 10.5), burstOnLand: true,
    });
    m.emitParticles('heart', c.x, c.y - c.radius * 1.4, 2);
    m.emitParticles('sparkle', c.x, c.y - c.radius * 1.4, 4);
  }
  sfxEvents.push(poke);
}

function triggerDoubleClick(m, x, y) {
  if (blocked(m, x, y)) return result();
  const c = hitTest(m, x, y, 10);
  if (!c) return result();
  letGo(m, c);
  m.spawnCannon(c, true);
  return result(true, [{ type: 'cannon', species: c.species, userInitiated: true }]);
}

function triggerRightClick(m, x, y) {
  if (blocked(m, x, y)) return result();
  const c = hitTest(m, x, y, 10);
  if (!c) return result();
  letGo(m, c);
  const cand = findLadderCandidateForCompanion(m, c);
  if (cand) {
    startLadderClimb(m, c, cand);
    return result(true, [{ type: 'ladder', species: c.species, userInitiated: true }]);
  }
  startQuirk(m, c);
  m.emitParticles('sparkle', c.x, c.y - 1.4 * c.radius, 5);
  return result(true, [{ type: 'poke', species: c.species, userInitiated: true }]);
}

function handleCursorHover(m, x, y) {
  const sim = m.snowSim;
  if (!m.enabled || !sim || !sim.config.accumulate || !finite(x) || !finite(y)) return false;
  for (const c of m.companions) {
    if (!c.grounded || c.dragging || (c.state !== 'idle' && c.state !== 'walk') || c.cursorThrowCooldown > 0) continue;
    const dx = Math.abs(x - c.x);
    if (dx < 28 || dx > 135 || Math.abs(y - c.y) >= 85) continue;
    c.facing = x < c.x ? -1 : 1;
    triggerPawWave(c);
    c.cursorThrowCooldown = 4.5;
    c.squashX = 1.14;
    c.squashY = 0.88;
    c.mood = 'happy';
    const sx = c.x + 14 * c.facing;
    const sy = c.y - 18 * c.scale;
    const ddx = x - sx;
    const ddy = y - sy;
    const T = clamp(Math.abs(ddx) / 360 + 0.25, 0.35, 0.65);
    m.launchSnowball({ x: sx, y: sy, vx: ddx / T, vy: (ddy - 450 * T * T) / T, r: m.rand(7.5, 9.5), burstOnLand: true });
    m.emitParticles('sparkle', sx, sy, 2);
    return true;
  }
  return false;
}

export {
  freshPointerState, hitTest, hitGift, hitTree, isDragging, isPointerBusy, shouldCapturePointer, captureRects, getActiveCursor, beginHold,
  updatePointer, endPointer, promotePending, applyDragJelly, triggerClickReaction, triggerDoubleClick, triggerRightClick,
  handleCursorHover, releaseHeld, releaseDecay, letGo,
};
