// Where the companions can stand and how they get between surfaces: piles, the screen's floor, window and
// screen edges, falls and parachutes, and ladders. Every function takes the manager first.
import {
  GRAVITY, LADDER_CLIMB_DURATION, MAX_FLOATING_PARACHUTES, MAX_LADDERS, MAX_WALLS, PARACHUTE_TARGET_VY, TAU,
  VIRTUAL_FLOOR_ID, clamp, isPileSupportBroken, pushBounded,
} from './constants.js?v=1';

const finite = Number.isFinite;
const DOCK_KINDS = new Set(['taskbar', 'dock']);
const isDock = (pile) => Boolean(pile) && DOCK_KINDS.has(pile.kind);
const rightOf = (pile) => pile.x + pile.width;

function virtualFloor(m) {
  return {
    id: VIRTUAL_FLOOR_ID, x: 24, y: m.height - 4, width: Math.max(48, m.width - 48), kind: 'ground', dragCooldown: 0, virtual: true,
  };
}

function getRealPiles(m) {
  const out = [];
  const sim = m.snowSim;
  if (!sim || !sim.piles) return out;
  for (const pile of sim.piles.values()) {
    if (pile && finite(pile.x) && finite(pile.y) && finite(pile.width) && pile.width >= 8) out.push(pile);
  }
  return out;
}

function getPileById(m, id) {
  if (id === VIRTUAL_FLOOR_ID) return virtualFloor(m);
  if (id === null || id === undefined || !m.snowSim || !m.snowSim.piles) return null;
  const pile = m.snowSim.piles.get(id);
  return pile && finite(pile.x) && finite(pile.y) && finite(pile.width) && pile.width >= 8 ? pile : null;
}

// A fresh map every time: piles come and go with their windows, so nothing is merged into an old one.
function snapshotPiles(m) {
  const map = new Map();
  for (const pile of getRealPiles(m)) map.set(pile.id, { x: pile.x, y: pile.y, width: pile.width });
  m.pileSnapshots = map;
  return map;
}

function companionCenter(m, c) {
  if (c.state === 'climb_wall' && c.wallId !== null) return { x: c.x + c.wallOutwardDir * 0.85 * c.radius, y: c.y };
  return { x: c.x, y: c.y - 0.9 * c.radius };
}

function makeScreenEdgeWall(m, side) {
  const left = side === 'left';
  return {
    id: left ? '__screen_left__' : '__screen_right__', windowId: null, x: left ? 2 : m.width - 2, top: 64,
    bottom: Math.max(120, m.height - 64), side: left ? 'left' : 'right', isScreenEdge: true,
  };
}

const idText = (v) => (typeof v === 'string' || (typeof v === 'number' && finite(v)) ? v : null);

function syncWalls(m, walls) {
  if (!Array.isArray(walls)) return;
  const next = [];
  const seen = new Set();
  for (let i = 0; i < walls.length && next.length < MAX_WALLS; i++) {
    const w = walls[i];
    if (!w || typeof w !== 'object') continue;
    if ((w.side !== 'left' && w.side !== 'right') || !finite(w.x) || !finite(w.top) || !finite(w.bottom)) continue;
    if (!(w.bottom > w.top + 16)) continue;
    const windowId = idText(w.windowId);
    const id = idText(w.id) ?? `${windowId ?? i}:${w.side}`;
    if (seen.has(id)) continue;
    seen.add(id);
    next.push({ id, windowId, x: w.x, top: w.top, bottom: w.bottom, side: w.side, isScreenEdge: false });
  }
  m.walls = next;
  for (const c of m.companions) {
    if (c.state !== 'climb_wall' || c.wallIsScreenEdge) continue;
    const wall = next.find((w) => w.id === c.wallId);
    if (!wall || Math.abs(wall.x - c.wallX) > 3 || Math.abs(wall.top - c.wallTop) > 3 || Math.abs(wall.bottom - c.wallBottom) > 3) {
      enterFall(m, c, { vx: c.wallOutwardDir * 36, vy: -20 });
      continue;
    }
    c.wallX = wall.x;
    c.wallTop = wall.top;
    c.wallBottom = wall.bottom;
    c.x = wall.x;
    c.y = clamp(c.y, wall.top + 6, wall.bottom - 6);
  }
}

function findLandingSurface(m, x, previousY, y, { margin = 2, ignorePileId = null } = {}) {
  let best = null;
  for (const pile of getRealPiles(m)) {
    if (pile.dragCooldown > 0 || (ignorePileId !== null && pile.id === ignorePileId)) continue;
    if (x < pile.x + margin || x > rightOf(pile) - margin) continue;
    if (!(previousY <= pile.y + 8 && y >= pile.y)) continue;
    if (!best || pile.y < best.y) best = pile;
  }
  if (best) return best;
  return y >= m.height - 4 ? virtualFloor(m) : null;
}

function distanceToSurfaceBelow(m, x, y) {
  let d = Math.max(0, m.height - 4 - y);
  for (const pile of getRealPiles(m)) {
    if (pile.dragCooldown > 0 || x < pile.x + 2 || x > rightOf(pile) - 2) continue;
    const gap = pile.y - y;
    if (gap >= -4) d = Math.min(d, Math.max(0, gap));
  }
  return d;
}

function validateGroundedSupport(m, c, { snapY = true } = {}) {
  if (c.pileId === VIRTUAL_FLOOR_ID) {
    if (snapY) c.y = m.height - 4;
    c.x = clamp(c.x, 24, m.width - 24);
    return virtualFloor(m);
  }
  const pile = getPileById(m, c.pileId);
  const snap = pile ? m.pileSnapshots.get(pile.id) : null;
  if (isPileSupportBroken(pile, snap, c.x)) {
    const vx = pile && snap ? clamp((pile.x - snap.x) * 4, -120, 120) : 0;
    enterFall(m, c, { vx, vy: -22 });
    return null;
  }
  if (snapY) c.y = pile.y;
  return pile;
}

function findWallNear(m, x, y, maxDistance = 26) {
  let best = null;
  let bestD = Infinity;
  for (const w of m.walls) {
    if (y < w.top || y > w.bottom) continue;
    const d = Math.abs(x - w.x);
    if (d <= maxDistance && d < bestD) {
      best = w;
      bestD = d;
    }
  }
  return best;
}

function findAdjacentEdgeWall(m, pile, side) {
  if (!pile || pile.virtual) return null;
  const end = side === 'left' ? pile.x : rightOf(pile);
  return m.walls.find((w) => w.side === side && Math.abs(w.top - pile.y) <= 22 && Math.abs(w.x - end) <= 20) ?? null;
}

function findTopPileForWall(m, x, top, side) {
  for (const pile of getRealPiles(m)) {
    if (pile.dragCooldown > 0 || Math.abs(pile.y - top) > 22) continue;
    const end = side === 'left' ? pile.x : rightOf(pile);
    if (Math.abs(end - x) <= 22) return pile;
  }
  return null;
}

function enterFall(m, c, { vx = 0, vy = 0, userThrown = false } = {}) {
  m.detachProps(c);
  c.state = 'fall';
  c.dragging = false;
  c.grounded = false;
  c.pileId = null;
  c.giftTargetId = null;
  clearWall(c);
  c.ladderId = null;
  c.quirkKind = null;
  c.silkAnchorY = null;
  c.vx = clamp(vx, -950, 950);
  c.vy = clamp(vy, -880, 550);
  c.fallStartY = c.y;
  c.userThrown = Boolean(userThrown);
  c.highToss = c.userThrown && c.vy < -160;
  c.parachuteSoundSent = false;
  c.mood = c.userThrown ? 'surprised' : 'calm';
}

function clearWall(c) {
  c.wallId = null;
  c.wallSide = null;
  c.wallOutwardDir = 0;
  c.wallIsScreenEdge = false;
  c.wallAngle = 0;
}

function attachToWall(m, c, wall, y, direction = -1) {
  m.detachProps(c);
  c.state = 'climb_wall';
  c.dragging = false;
  c.grounded = false;
  c.pileId = null;
  c.giftTargetId = null;
  c.ladderId = null;
  c.wallId = wall.id;
  c.wallSide = wall.side;
  c.wallIsScreenEdge = Boolean(wall.isScreenEdge);
  c.wallOutwardDir = wall.isScreenEdge ? (wall.side === 'left' ? 1 : -1) : (wall.side === 'left' ? -1 : 1);
  c.wallAngle = (c.wallOutwardDir * Math.PI) / 2;
  c.wallX = wall.x;
  c.wallTop = wall.top;
  c.wallBottom = wall.bottom;
  c.x = wall.x;
  c.y = clamp(finite(y) ? y : wall.top + 8, wall.top + 8, wall.bottom - 8);
  c.vx = 0;
  c.vy = 0;
  c.climbDir = direction >= 0 ? 1 : -1;
  c.facing = Math.sign(c.wallOutwardDir * c.climbDir) || 1;
  c.wallTime = 0;
  c.kickDelay = m.rand(5.5, 9.5);
  c.parachuteOpen = 0;
  c.quirkKind = null;
  c.silkAnchorY = null;
  c.flipTimer = 0;
  c.flipAngle = 0;
  c.stateTimer = m.rand(2.4, 5.2);
  c.mood = 'determined';
}

function landOn(m, c, surface) {
  const inset = Math.min(12, 0.25 * surface.width);
  c.y = surface.y;
  c.x = clamp(c.x, surface.x + inset, rightOf(surface) - inset);
  if (c.state === 'parachute' || c.parachuteOpen > 0.15) {
    const w = m.wind();
    pushBounded(m.floatingParachutes, {
      id: m.nextId('parachute'), x: c.x, y: c.y - 1.4 * c.radius, baseScale: c.scale, scale: c.scale, radius: c.radius,
      vx: 0.5 * w + m.rand(-18, 18), vy: -52, sway: c.parachuteSway, life: 0, maxLife: 0.45, alpha: 1,
    }, MAX_FLOATING_PARACHUTES);
  }
  c.vx = 0;
  c.vy = 0;
  c.grounded = true;
  c.pileId = surface.id;
  c.parachuteOpen = 0;
  c.userThrown = false;
  c.highToss = false;
  c.jellyWobbleT = 0.55;
  c.squashX = 1.24;
  c.squashY = 0.76;
  c.state = 'idle';
  c.stateTimer = m.rand(0.6, 1.4);
  c.mood = 'happy';
  m.emitParticles('snow_puff', c.x, c.y - 2, 5);
}

function stepAirborne(m, c, dt, sfxEvents) {
  const w = m.wind();
  const phase = 1.73 * c.id;
  const t = m.time;
  const previousY = c.y;
  if (c.state === 'parachute') {
    c.parachuteOpen = Math.min(1, c.parachuteOpen + 4 * dt);
    c.vy += (PARACHUTE_TARGET_VY - c.vy) * Math.min(1, 6.5 * dt);
    c.swingAngle = 0.14 * Math.sin(3.1 * t + phase);
    c.parachuteSway = c.swingAngle * 0.55;
    const targetVx = 0.65 * w + 24 * Math.cos(3.1 * t + phase);
    c.vx += (targetVx - c.vx) * Math.min(1, 3.5 * dt);
    c.x = clamp(c.x + c.vx * dt, 24, m.width - 24);
    c.y += c.vy * dt;
  } else {
    c.parachuteOpen = Math.max(0, c.parachuteOpen - 4 * dt);
    c.vy = Math.min(620, c.vy + GRAVITY * dt);
    c.vx += (0.15 * w - 0.45 * c.vx) * dt;
    let ny = c.y + c.vy * dt;
    if (c.vy < 0 && ny < 52) {
      ny = 52;
      c.vy = -0.45 * c.vy;
      c.jellyWobbleT = 0.42;
      m.emitParticles('snow_puff', c.x, 48, 4);
    }
    const nx = c.x + c.vx * dt;
    if (ny > 56 && ny < m.height - 75) {
      const side = nx <= 18 && c.vx < -35 ? 'left' : nx >= m.width - 18 && c.vx > 35 ? 'right' : null;
      if (side) {
        attachToWall(m, c, makeScreenEdgeWall(m, side), ny, -1);
        c.jellyWobbleT = 0.55;
        return;
      }
    }
    c.x = clamp(nx, 24, m.width - 24);
    c.y = ny;
    c.fallStartY = Math.min(c.fallStartY, c.y);
    const height = distanceToSurfaceBelow(m, c.x, c.y);
    if ((c.vy > 75 && height > 150) || (c.highToss && c.vy > 30 && height > 60)) {
      c.state = 'parachute';
      c.mood = 'happy';
      c.parachuteOpen = Math.max(0.2, c.parachuteOpen);
      c.vy = Math.min(96, c.vy);
      if (c.userThrown && !c.parachuteSoundSent) {
        c.parachuteSoundSent = true;
        sfxEvents.push({ type: 'parachute', species: c.species, userInitiated: true });
      }
    }
  }
  if (c.vy >= 0) {
    const surface = findLandingSurface(m, c.x, previousY, c.y, { margin: 2 });
    if (surface) landOn(m, c, surface);
  }
}

function stepClimbWall(m, c, dt) {
  c.x = c.wallX;
  const speed = (c.species === 'spider' ? 46 : 32) * c.scale;
  c.y += c.climbDir * speed * dt;
  c.stateTimer -= dt;
  c.wallTime += dt;
  c.vx = 0;
  c.vy = c.climbDir * speed;
  if (c.wallIsScreenEdge) {
    if (c.wallTime >= c.kickDelay) {
      const out = c.wallOutwardDir;
      c.x += out * 8;
      enterFall(m, c, { vx: out * m.rand(105, 175), vy: -m.rand(115, 190) });
      c.jellyWobbleT = 0.48;
      c.mood = 'happy';
      m.emitParticles('snow_puff', c.x, c.y, 4);
      return;
    }
    if (c.y <= c.wallTop + 8) {
      c.y = c.wallTop + 8;
      c.climbDir = 1;
    } else if (c.y >= c.wallBottom - 8) {
      c.y = c.wallBottom - 8;
      c.climbDir = -1;
    } else if (c.stateTimer <= 0) {
      c.climbDir = -c.climbDir;
      c.stateTimer = m.rand(2.2, 4.5);
    }
    c.facing = Math.sign(c.wallOutwardDir * c.climbDir) || 1;
    return;
  }
  if (c.climbDir < 0 && c.y <= c.wallTop + 8) {
    const pile = findTopPileForWall(m, c.wallX, c.wallTop, c.wallSide);
    if (pile) {
      const inset = Math.min(16, pile.width / 4);
      const leftEnd = c.wallSide === 'left';
      clearWall(c);
      c.y = pile.y;
      c.x = leftEnd ? pile.x + inset : rightOf(pile) - inset;
      c.facing = leftEnd ? 1 : -1;
      c.grounded = true;
      c.pileId = pile.id;
      c.vx = 0;
      c.vy = 0;
      c.state = 'walk';
      c.stateTimer = m.rand(2, 4.5);
      c.mood = 'happy';
      c.jellyWobbleT = 0.42;
      m.emitParticles('snow_puff', c.x, c.y, 4);
      return;
    }
    c.y = c.wallTop + 9;
    c.climbDir = 1;
  } else if (c.climbDir > 0 && c.y >= c.wallBottom - 8) {
    enterFall(m, c, { vx: c.wallOutwardDir * 42, vy: -35 });
    return;
  } else if (c.stateTimer <= 0) {
    c.climbDir = -c.climbDir;
    c.stateTimer = m.rand(2.6, 5.5);
  }
  c.facing = Math.sign(c.wallOutwardDir * c.climbDir) || 1;
}

const floorPile = (m) => getRealPiles(m).find((p) => p.kind === 'ground') ?? virtualFloor(m);
const point = (x, y) => ({ x, y });

function slanted(upper, lower, start, end, goingUp) {
  return {
    upperPile: upper, lowerPile: lower, start, end, upperX: goingUp ? end.x : start.x, lowerX: goingUp ? start.x : end.x,
    destination: goingUp ? upper : lower, goingUp,
  };
}

function findDockSlantedLadder(m, c) {
  const bar = getRealPiles(m).find((p) => isDock(p) && p.dragCooldown <= 0);
  if (!bar) return null;
  const floor = floorPile(m);
  const height = floor.y - bar.y;
  if (height < 24 || height > 180) return null;
  const L = bar.x - floor.x;
  const R = rightOf(floor) - rightOf(bar);
  const inside = (x) => clamp(x, bar.x + 4, rightOf(bar) - 4);
  if (c.pileId === bar.id) {
    const nearLeft = c.x <= bar.x + 28;
    const nearRight = c.x >= rightOf(bar) - 28;
    if (nearLeft && L >= 30 && (c.facing < 0 || !nearRight)) {
      return slanted(bar, floor, point(inside(bar.x + 10), bar.y), point(clamp(bar.x - 28, floor.x + 8, bar.x - 10), floor.y), false);
    }
    if (nearRight && R >= 30) {
      return slanted(bar, floor, point(inside(rightOf(bar) - 10), bar.y),
        point(clamp(rightOf(bar) + 28, rightOf(bar) + 10, rightOf(floor) - 8), floor.y), false);
    }
    return null;
  }
  if (c.pileId !== floor.id) return null;
  if (L >= 30 && c.x >= bar.x - 52 && c.x <= bar.x - 4) {
    return slanted(bar, floor, point(clamp(c.x, floor.x + 8, bar.x - 12), floor.y), point(inside(bar.x + 14), bar.y), true);
  }
  if (R >= 30 && c.x >= rightOf(bar) + 4 && c.x <= rightOf(bar) + 52) {
    return slanted(bar, floor, point(clamp(c.x, rightOf(bar) + 12, rightOf(floor) - 8), floor.y), point(inside(rightOf(bar) - 14), bar.y), true);
  }
  return null;
}

function findLadderCandidateForCompanion(m, c) {
  const dock = findDockSlantedLadder(m, c);
  if (dock) return dock;
  const real = getRealPiles(m).filter((p) => p.dragCooldown <= 0);
  const floor = virtualFloor(m);
  const hasLowSurface = real.some((p) => isDock(p) || p.kind === 'ground');
  const pileOnFloorLine = real.some((p) => Math.abs(p.y - floor.y) <= 24);
  const surfaces = [...real];
  if ((!hasLowSurface || c.pileId === VIRTUAL_FLOOR_ID) && !pileOnFloorLine) surfaces.push(floor);
  let own = c.pileId !== null ? surfaces.find((s) => s.id === c.pileId) ?? null : null;
  if (!own) own = surfaces.find((s) => c.x >= s.x && c.x <= rightOf(s) && Math.abs(s.y - c.y) <= 24) ?? null;
  if (!own) return null;
  let best = null;
  let bestCost = Infinity;
  for (const other of surfaces) {
    if (other.id === own.id) continue;
    const dh = Math.abs(other.y - own.y);
    if (dh < 85 || dh > 460) continue;
    const lo = Math.max(own.x, other.x);
    const hi = Math.min(rightOf(own), rightOf(other));
    if (hi - lo < 36) continue;
    const x = hi - lo > 28 ? clamp(c.x, lo + 14, hi - 14) : (lo + hi) / 2;
    const cost = Math.abs(x - c.x) + 0.15 * dh + (other.virtual || own.virtual ? 500 : 0);
    if (cost >= bestCost) continue;
    bestCost = cost;
    const goingUp = other.y < own.y;
    const upper = goingUp ? other : own;
    const lower = goingUp ? own : other;
    best = {
      upperPile: upper, lowerPile: lower, start: point(x, own.y), end: point(x, other.y), upperX: x, lowerX: x,
      destination: other, goingUp,
    };
  }
  return best;
}

function makeLadder(m, cand) {
  const { start, end } = cand;
  return {
    id: m.nextId('ladder'), startX: start.x, startY: start.y, endX: end.x, endY: end.y, x: (start.x + end.x) / 2,
    topY: Math.min(start.y, end.y), bottomY: Math.max(start.y, end.y), upperPileId: cand.upperPile.id, lowerPileId: cand.lowerPile.id,
    upperY: cand.upperPile.y, lowerY: cand.lowerPile.y, upperAnchorX: cand.upperX, lowerAnchorX: cand.lowerX, openProgress: 0.15,
    fadeAlpha: 1, retracting: false, swayPhase: m.rand(0, TAU), idleTimer: 0,
  };
}

const climbersOf = (m, ladder) => m.companions.filter((c) => c.state === 'climb_ladder' && c.ladderId === ladder.id);

function dropClimbers(m, ladder, vy) {
  for (const c of climbersOf(m, ladder)) enterFall(m, c, { vx: 0, vy });
}

function startLadderClimb(m, c, cand) {
  m.detachProps(c);
  const middle = (cand.start.x + cand.end.x) / 2;
  let ladder = m.ladders.find((l) => !l.retracting && l.upperPileId === cand.upperPile.id && l.lowerPileId === cand.lowerPile.id &&
    Math.abs(l.x - middle) <= 42) ?? null;
  let start = cand.start;
  let end = cand.end;
  if (ladder) {
    const upperEnd = ladder.startY <= ladder.endY ? point(ladder.startX, ladder.startY) : point(ladder.endX, ladder.endY);
    const lowerEnd = ladder.startY <= ladder.endY ? point(ladder.endX, ladder.endY) : point(ladder.startX, ladder.startY);
    [start, end] = cand.goingUp ? [lowerEnd, upperEnd] : [upperEnd, lowerEnd];
  } else {
    while (m.ladders.length >= MAX_LADDERS) {
      const old = m.ladders.shift();
      dropClimbers(m, old, -16);
    }
    ladder = makeLadder(m, cand);
    m.ladders.push(ladder);
  }
  c.state = 'climb_ladder';
  c.ladderId = ladder.id;
  c.ladderDestPileId = cand.destination.id;
  c.ladderStart = { x: start.x, y: start.y };
  c.ladderEnd = { x: end.x, y: end.y };
  c.ladderElapsed = 0;
  c.ladderDuration = LADDER_CLIMB_DURATION;
  c.x = start.x;
  c.y = start.y;
  c.vx = 0;
  c.vy = 0;
  c.grounded = false;
  c.pileId = null;
  c.giftTargetId = null;
  clearWall(c);
  c.quirkKind = null;
  c.silkAnchorY = null;
  c.mood = 'determined';
  return ladder;
}

function stepClimbLadder(m, c, dt) {
  const ladder = m.ladders.find((l) => l.id === c.ladderId);
  if (!ladder || ladder.retracting) {
    enterFall(m, c, { vx: 0, vy: -16 });
    return;
  }
  ladder.idleTimer = 0;
  if (ladder.openProgress < 0.3) return;
  c.ladderElapsed += dt;
  const k = clamp(c.ladderElapsed / Math.max(0.2, c.ladderDuration), 0, 1);
  const { ladderStart: a, ladderEnd: b } = c;
  const nx = a.x + (b.x - a.x) * k;
  const ny = a.y + (b.y - a.y) * k;
  c.vx = dt > 0 ? (nx - c.x) / dt : 0;
  c.vy = dt > 0 ? (ny - c.y) / dt : 0;
  c.x = nx;
  c.y = ny;
  if (Math.abs(b.x - a.x) > 2) c.facing = Math.sign(b.x - a.x);
  if (k < 1) return;
  const dest = getPileById(m, c.ladderDestPileId) ?? virtualFloor(m);
  c.y = dest.y;
  c.x = clamp(b.x, dest.x + 10, rightOf(dest) - 10);
  c.vx = 0;
  c.vy = 0;
  c.grounded = true;
  c.pileId = dest.id;
  c.state = 'walk';
  c.stateTimer = m.rand(2.2, 4.4);
  c.mood = 'happy';
  c.jellyWobbleT = 0.36;
  c.ladderId = null;
  m.emitParticles('snow_puff', c.x, c.y, 3);
  if (climbersOf(m, ladder).length === 0) ladder.retracting = true;
}

function endLost(m, pileId, lineY, anchorX) {
  const pile = getPileById(m, pileId);
  if (!pile || pile.dragCooldown > 0) return null;
  if (Math.abs(pile.y - lineY) > 3 || anchorX < pile.x - 4 || anchorX > rightOf(pile) + 4) return null;
  return pile;
}

function stepLadders(m, dt) {
  for (let i = m.ladders.length - 1; i >= 0; i--) {
    const l = m.ladders[i];
    l.swayPhase = (l.swayPhase + 2.4 * dt) % TAU;
    if (!l.retracting) {
      const upper = endLost(m, l.upperPileId, l.upperY, l.upperAnchorX);
      const lower = endLost(m, l.lowerPileId, l.lowerY, l.lowerAnchorX);
      if (!upper || !lower) {
        l.retracting = true;
        dropClimbers(m, l, -18);
      } else {
        const startUpper = l.startY <= l.endY;
        l.startY = startUpper ? upper.y : lower.y;
        l.endY = startUpper ? lower.y : upper.y;
        l.topY = upper.y;
        l.bottomY = lower.y;
        if (climbersOf(m, l).length === 0) {
          l.idleTimer += dt;
          if (l.idleTimer > 0.35) l.retracting = true;
        } else {
          l.idleTimer = 0;
        }
      }
    }
    if (l.retracting) {
      l.fadeAlpha -= dt / 0.25;
      l.openProgress -= dt / 0.25;
      if (l.fadeAlpha <= 0 || l.openProgress <= 0) m.ladders.splice(i, 1);
    } else {
      l.openProgress = Math.min(1, l.openProgress + 5 * dt);
      l.fadeAlpha = 1;
    }
  }
}

export {
  virtualFloor, getRealPiles, getPileById, snapshotPiles, companionCenter, makeScreenEdgeWall, syncWalls, findLandingSurface,
  distanceToSurfaceBelow, validateGroundedSupport, findWallNear, findAdjacentEdgeWall, findTopPileForWall,
  findDockSlantedLadder, findLadderCandidateForCompanion, startLadderClimb, enterFall, attachToWall, clearWall, stepAirborne,
  stepClimbWall, stepClimbLadder, stepLadders, isDock,
};
