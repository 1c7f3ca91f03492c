// Festive companion props: Christmas trees, the sleigh and its gifts, prizes from unwrapped gifts, and snow
// ploughs that clear the piles.
import {
  GRAVITY, MAX_GIFTS, MAX_PRIZES, MAX_SLEIGH_SPARKLES, MAX_SWEEPERS, MAX_TREES, TAU, TREE_HANG_SLOTS, VIRTUAL_FLOOR_ID, clamp,
  isPileSupportBroken, pushBounded,
} from './constants.js?v=1';
import { enterFall, findLandingSurface, getPileById, getRealPiles, isDock, virtualFloor } from './movement.js?v=1';

const rightOf = (pile) => pile.x + pile.width;
const scaleFor = (pile) => (isDock(pile) ? 0.84 : pile && pile.kind === 'window' ? 0.92 : 1.05);
const randInt = (m, n) => Math.min(n - 1, Math.floor(m.rand(0, n)));

function newTree(m, pile, x, { onDock = false, anchorFrac = null, baseScale = 1.05 } = {}) {
  return {
    id: m.nextId('tree'), x, y: pile.y, vx: 0, vy: 0, baseScale, scale: baseScale, targetScale: baseScale, tilt: 0, rotVel: 0,
    swayPhase: m.rand(0, TAU), shakeTimer: 0, falling: false, dragging: false, giftsHung: [], onDock, pileId: pile.id,
    anchorFrac, ignoredPileId: null,
  };
}

function ensureTrees(m) {
  if (!m.enabled || !m.props || m.trees.length > 0) return;
  const piles = getRealPiles(m).filter((p) => p.dragCooldown <= 0);
  const bar = piles.find((p) => isDock(p) && p.width >= 160);
  if (bar) {
    for (const f of [0.12, 0.88]) m.trees.push(newTree(m, bar, bar.x + bar.width * f, { onDock: true, anchorFrac: f, baseScale: 0.84 }));
    return;
  }
  const floor = piles.find((p) => p.kind === 'ground') ?? virtualFloor(m);
  const w = m.width;
  for (const x of [clamp(0.1 * w, 48, 120), clamp(0.9 * w, w - 120, w - 48)]) m.trees.push(newTree(m, floor, x));
  if (m.trees.length > MAX_TREES) m.trees.splice(0, m.trees.length - MAX_TREES);
}

const targetScaleOf = (tree) => tree.baseScale * (1 + 0.14 * tree.giftsHung.length);

function settleTree(m, tree, pile, { shaken = false, puffs = 4 } = {}) {
  const inset = Math.min(14, 0.2 * pile.width);
  tree.x = clamp(tree.x, pile.x + inset, rightOf(pile) - inset);
  tree.y = pile.y;
  tree.vx = 0;
  tree.vy = 0;
  tree.rotVel = 0;
  if (!shaken) tree.tilt = 0;
  tree.falling = false;
  tree.ignoredPileId = null;
  tree.pileId = pile.id;
  tree.onDock = isDock(pile);
  tree.anchorFrac = tree.onDock ? clamp((tree.x - pile.x) / pile.width, 0.05, 0.95) : null;
  tree.baseScale = scaleFor(pile);
  tree.targetScale = targetScaleOf(tree);
  if (shaken) tree.shakeTimer = Math.max(0.35, tree.shakeTimer);
  m.emitParticles('snow_puff', tree.x, tree.y - 2, puffs);
}

function releaseTree(tree, vx, vy) {
  tree.pileId = null;
  tree.onDock = false;
  tree.anchorFrac = null;
  tree.falling = true;
  tree.vx = vx;
  tree.vy = vy;
}

function snapOrDropTree(m, tree, vx = 0) {
  const piles = getRealPiles(m).filter((p) => p.dragCooldown <= 0);
  const bar = piles.find((p) => isDock(p) && Math.abs(tree.y - p.y) <= 36 && tree.x >= p.x - 12 && tree.x <= rightOf(p) + 12);
  if (bar) {
    settleTree(m, tree, bar, { puffs: 4 + randInt(m, 2) });
    return;
  }
  let best = null;
  for (const p of piles) {
    if (isDock(p) || Math.abs(tree.y - p.y) > 32 || tree.x < p.x - 8 || tree.x > rightOf(p) + 8) continue;
    if (!best || Math.abs(tree.y - p.y) < Math.abs(tree.y - best.y)) best = p;
  }
  if (best) {
    settleTree(m, tree, best, { puffs: 4 + randInt(m, 2) });
    return;
  }
  releaseTree(tree, clamp(Number.isFinite(vx) ? vx * 0.35 : 0, -240, 240), 0);
  tree.baseScale = 1.05;
  tree.targetScale = targetScaleOf(tree);
}

function shakeTree(m, tree, sfxEvents = null, userInitiated = false) {
  tree.shakeTimer = userInitiated ? 0.45 : 0.42;
  m.emitParticles('sparkle', tree.x, tree.y - 30 * tree.scale, 6);
  if (m.snowSim) m.snowSim._spawnBurstAt(tree.x, tree.y - 26 * tree.scale, 6, 55);
  if (userInitiated && sfxEvents) sfxEvents.push({ type: 'tree', userInitiated: true });
}

function knockTreeOffDock(m, tree, companion) {
  const pile = getPileById(m, tree.pileId);
  const dir = pile ? (tree.x - pile.x < rightOf(pile) - tree.x ? -1 : 1) : companion.facing < 0 ? -1 : 1;
  tree.ignoredPileId = pile ? pile.id : null;
  releaseTree(tree, dir * 115, -85);
  tree.rotVel = dir * 2.2;
  tree.baseScale = 1.05;
  tree.targetScale = targetScaleOf(tree);
  m.emitParticles('sparkle', tree.x, tree.y - 24 * tree.scale, 5);
}

function stepTrees(m, dt) {
  for (const tree of m.trees) {
    tree.swayPhase = (tree.swayPhase + 1.9 * dt) % TAU;
    tree.shakeTimer = Math.max(0, tree.shakeTimer - dt);
    tree.scale += (tree.targetScale - tree.scale) * Math.min(1, 8 * dt);
    if (tree.dragging) continue;
    if (tree.falling) {
      const previousY = tree.y;
      tree.vy = Math.min(680, tree.vy + GRAVITY * dt);
      tree.vx *= Math.exp(-1.4 * dt);
      tree.x = clamp(tree.x + tree.vx * dt, 24, m.width - 24);
      tree.y += tree.vy * dt;
      tree.tilt += tree.rotVel * dt;
      if (tree.vy >= 0) {
        const surface = findLandingSurface(m, tree.x, previousY, tree.y, { margin: 4, ignorePileId: tree.ignoredPileId });
        if (surface) settleTree(m, tree, surface, { shaken: true, puffs: 5 });
      }
      if (!Number.isFinite(tree.y) || tree.y > m.height + 200) settleTree(m, tree, virtualFloor(m), { puffs: 5 });
      continue;
    }
    tree.tilt *= Math.exp(-8 * dt);
    if (Math.abs(tree.tilt) < 0.002) tree.tilt = 0;
    if (tree.pileId === VIRTUAL_FLOOR_ID) {
      tree.x = clamp(tree.x, 24, m.width - 24);
      tree.y = m.height - 4;
      continue;
    }
    const pile = getPileById(m, tree.pileId);
    if (!pile) {
      releaseTree(tree, 0, 0);
      continue;
    }
    if (tree.onDock && tree.anchorFrac !== null) {
      const inset = Math.min(14, 0.2 * pile.width);
      tree.x = clamp(pile.x + pile.width * tree.anchorFrac, pile.x + inset, rightOf(pile) - inset);
      tree.y = pile.y;
      continue;
    }
    const snap = m.pileSnapshots.get(pile.id);
    if (isPileSupportBroken(pile, snap, tree.x)) {
      releaseTree(tree, snap ? clamp((pile.x - snap.x) * 3, -120, 120) : 0, -20);
      continue;
    }
    tree.y = pile.y;
  }
}

function spawnSantaSleigh(m, dir = null) {
  const d = Number.isFinite(dir) && dir !== 0 ? Math.sign(dir) : m.chance(0.5) ? 1 : -1;
  const w = m.width;
  const y = clamp(0.14 * m.height, 62, 130);
  const lo = Math.max(80, 0.18 * w);
  const hi = Math.min(w - 80, 0.82 * w);
  let drops;
  if (m.chance(0.65) && hi - lo > 180) {
    const mid = (lo + hi) / 2;
    drops = [m.rand(lo, mid - 40), m.rand(mid + 40, hi)];
  } else {
    drops = [m.rand(lo, Math.max(lo, hi))];
  }
  drops.sort((a, b) => (a - b) * d);
  m.sleigh = {
    x: d > 0 ? -160 : w + 160, y, baseY: y, dir: d, speed: 165, scale: clamp(m.scale, 0.85, 1.2), phase: 0, alpha: 0,
    sparkleTrail: [], sparkleTimer: 0, drops, nextDrop: 0,
  };
  return m.sleigh;
}

function dropGift(m, s) {
  if (m.gifts.length >= MAX_GIFTS) return;
  m.gifts.push({
    id: m.nextId('gift'), x: clamp(s.x, 36, m.width - 36), y: s.y + 14, vx: s.dir * m.rand(18, 42), vy: m.rand(28, 52),
    style: randInt(m, 4), rot: m.rand(-0.25, 0.25), rotVel: m.rand(-1.8, 1.8), scale: 1, resting: false, alpha: 1, pileId: null,
    claimedBy: null, age: 0, arc: null,
  });
}

function stepSleigh(m, dt) {
  const s = m.sleigh;
  if (!s) {
    if (!m.enabled || !m.props) return;
    m.sleighCooldown -= dt;
    if (m.sleighCooldown <= 0) spawnSantaSleigh(m);
    return;
  }
  s.phase += 7.5 * dt;
  s.x += s.dir * s.speed * dt;
  s.y = s.baseY + 8 * Math.sin(0.45 * s.phase);
  s.alpha = clamp(Math.min((s.x + 160) / 140, (m.width + 160 - s.x) / 140), 0, 1);
  s.sparkleTimer -= dt;
  while (s.sparkleTimer <= 0) {
    s.sparkleTimer += 0.045;
    pushBounded(s.sparkleTrail, {
      x: s.x - s.dir * 26 + m.rand(-8, 8), y: s.y + m.rand(-6, 10), size: m.rand(2, 4.2), alpha: 1, life: 0,
      maxLife: m.rand(0.55, 0.95), color: m.chance(0.55) ? '#ffd666' : '#d8f0ff',
    }, MAX_SLEIGH_SPARKLES);
  }
  for (let i = s.sparkleTrail.length - 1; i >= 0; i--) {
    const p = s.sparkleTrail[i];
    p.life += dt;
    p.y += 14 * dt;
    p.alpha = clamp(1 - p.life / p.maxLife, 0, 1);
    if (p.life >= p.maxLife) s.sparkleTrail.splice(i, 1);
  }
  while (s.nextDrop < s.drops.length && (s.dir > 0 ? s.x >= s.drops[s.nextDrop] : s.x <= s.drops[s.nextDrop])) {
    s.nextDrop += 1;
    dropGift(m, s);
  }
  if (s.dir > 0 ? s.x > m.width + 180 : s.x < -180) {
    m.sleigh = null;
    m.sleighCooldown = m.rand(35, 55);
  }
}

function forgetGift(m, gift) {
  for (const c of m.companions) if (c.giftTargetId === gift.id) c.giftTargetId = null;
}

function removeGift(m, gift) {
  const i = m.gifts.indexOf(gift);
  if (i >= 0) m.gifts.splice(i, 1);
  forgetGift(m, gift);
}

function landArc(m, gift) {
  const a = gift.arc;
  if (a.kind === 'tree') {
    const tree = m.trees.find((t) => t.id === a.treeId);
    if (tree && tree.giftsHung.length < TREE_HANG_SLOTS.length) {
      const slot = TREE_HANG_SLOTS[tree.giftsHung.length];
      tree.giftsHung.push({ ox: slot.ox, oy: slot.oy, style: gift.style });
      tree.targetScale = targetScaleOf(tree);
      tree.shakeTimer = Math.max(0.35, tree.shakeTimer);
      const sx = tree.x + slot.ox * tree.scale;
      const sy = tree.y + slot.oy * tree.scale;
      m.emitParticles('heart', sx, sy, 3);
      m.emitParticles('sparkle', sx, sy, 5);
      const c = m.findCompanion(a.companionId);
      if (c && c.grounded && !c.dragging) {
        enterFall(m, c, { vx: 0, vy: -165 });
        c.mood = 'happy';
        m.triggerPawWave(c);
        m.emitParticles('heart', c.x, c.y - c.radius * 1.5, 3);
      }
    }
  } else {
    const sim = m.snowSim;
    const stack = sim ? sim.getSnowmanStacks().find((s) => s.base.id === a.snowmanBaseId) : null;
    if (stack) sim.triggerSnowmanWobble(stack.base);
    m.emitParticles('heart', a.end.x, a.end.y, 4);
    m.emitParticles('sparkle', a.end.x, a.end.y, 4);
  }
  removeGift(m, gift);
}

function stepGifts(m, dt) {
  const w = m.wind();
  for (let i = m.gifts.length - 1; i >= 0; i--) {
    const g = m.gifts[i];
    if (!m.gifts.includes(g)) continue;
    g.age += dt;
    if (g.arc) {
      const a = g.arc;
      a.elapsed += dt;
      const k = clamp(a.elapsed / Math.max(0.05, a.duration), 0, 1);
      g.x = a.start.x + (a.end.x - a.start.x) * k;
      g.y = a.start.y + (a.end.y - a.start.y) * k - a.arcHeight * Math.sin(Math.PI * k);
      g.rot += 6.5 * dt;
      g.scale = 1 - 0.28 * k;
      if (k >= 1) landArc(m, g);
      continue;
    }
    if (g.age >= 90 || !Number.isFinite(g.x) || !Number.isFinite(g.y)) {
      removeGift(m, g);
      continue;
    }
    if (g.resting) {
      if (g.age > 88) g.alpha = clamp((90 - g.age) / 2, 0, 1);
      if (g.claimedBy !== null) {
        const c = m.findCompanion(g.claimedBy);
        if (!c || c.giftTargetId !== g.id) g.claimedBy = null;
      }
      if (g.pileId === VIRTUAL_FLOOR_ID) {
        g.x = clamp(g.x, 28, m.width - 28);
        g.y = m.height - 4;
        continue;
      }
      const pile = getPileById(m, g.pileId);
      if (isPileSupportBroken(pile, pile ? m.pileSnapshots.get(pile.id) : null, g.x)) {
        g.resting = false;
        g.claimedBy = null;
        g.pileId = null;
        g.vy = 10;
        forgetGift(m, g);
      } else {
        g.y = pile.y;
      }
      continue;
    }
    const previousY = g.y;
    g.vy = Math.min(135, g.vy + 140 * dt);
    g.vx += (0.25 * w - 1.2 * g.vx) * dt;
    g.x = clamp(g.x + g.vx * dt, 28, m.width - 28);
    g.y += g.vy * dt;
    g.rot += g.rotVel * dt;
    if (g.vy < 0) continue;
    const surface = findLandingSurface(m, g.x, previousY, g.y, { margin: 8 });
    if (!surface) continue;
    const inset = Math.min(12, 0.2 * surface.width);
    Object.assign(g, {
      y: surface.y, x: clamp(g.x, surface.x + inset, rightOf(surface) - inset), vx: 0, vy: 0, rot: 0, rotVel: 0, resting: true,
      pileId: surface.id,
    });
    m.emitParticles('sparkle', g.x, g.y - 6, 3);
  }
}

function unwrapGift(m, gift, sfxEvents = null, userInitiated = false) {
  removeGift(m, gift);
  const prize = pushBounded(m.prizes, {
    id: m.nextId('prize'), x: gift.x, y: gift.y - 12, startY: gift.y - 12, kind: randInt(m, 4), scale: 0.25, rot: 0, alpha: 1,
    glowAlpha: 1, life: 0, maxLife: 1.4,
  }, MAX_PRIZES);
  m.emitParticles('heart', gift.x, gift.y - 14, 3);
  m.emitParticles('sparkle', gift.x, gift.y - 14, 6);
  if (userInitiated && sfxEvents) sfxEvents.push({ type: 'gift', userInitiated: true });
  return prize;
}

function stepPrizes(m, dt) {
  for (let i = m.prizes.length - 1; i >= 0; i--) {
    const p = m.prizes[i];
    p.life += dt;
    if (p.life >= p.maxLife) {
      m.prizes.splice(i, 1);
      continue;
    }
    const k = p.life / p.maxLife;
    p.y = p.startY - 40 * (1 - (1 - k) * (1 - k));
    p.rot = 0.22 * Math.sin(14 * p.life) * (1 - 0.4 * k);
    if (k < 0.18) p.scale = 0.25 + (1.15 - 0.25) * (k / 0.18);
    else if (k < 0.3) p.scale = 1.15 - 0.15 * ((k - 0.18) / 0.12);
    else p.scale = 1;
    p.alpha = k < 0.65 ? 1 : clamp(1 - (k - 0.65) / 0.35, 0, 1);
    p.glowAlpha = clamp((1 - k) * (0.75 + 0.25 * Math.sin(16 * p.life)), 0, 1);
  }
}

function spawnSweeperOnPile(m, pile) {
  if (!pile || m.sweepers.length >= MAX_SWEEPERS) return null;
  const dir = m.chance(0.5) ? 1 : -1;
  const style = m.nextSweeperStyle;
  m.nextSweeperStyle = (style + 1) % 4;
  const scale = clamp(m.scale, 0.85, 1.2);
  const x = (dir > 0 ? pile.x : rightOf(pile)) - dir * 18;
  const plough = {
    id: m.nextId('sweeper'), pileId: pile.id, x, y: pile.y, dir, style, scale, speed: 155, wheelAngle: 0,
    beaconPhase: m.rand(0, TAU), waveHeight: 0, alpha: 0, prevBladeX: x + dir * 18 * scale,
  };
  m.sweepers.push(plough);
  return plough;
}

function spawnSweeperOnClear(m) {
  let count = 0;
  if (m.enabled && m.props) {
    for (const pile of getRealPiles(m)) {
      if (m.sweepers.length >= MAX_SWEEPERS) break;
      if (pile.dragCooldown > 0 || !(pile.total > 4) || pile.width < 60 || m.sweepers.some((s) => s.pileId === pile.id)) continue;
      if (spawnSweeperOnPile(m, pile)) count += 1;
    }
  }
  return { spawned: count > 0, count };
}

function stepSweepers(m, dt) {
  if (m.enabled && m.props && m.sweepers.length === 0) {
    m.sweeperCooldown -= dt;
    if (m.sweeperCooldown <= 0) {
      let best = null;
      let bestDepth = 6;
      for (const p of getRealPiles(m)) {
        const fits = isDock(p) || p.kind === 'ground' || (p.kind === 'window' && p.width >= 180);
        const depth = p.count > 0 ? p.total / p.count : 0;
        if (fits && p.dragCooldown <= 0 && depth > bestDepth) {
          best = p;
          bestDepth = depth;
        }
      }
      if (best) {
        spawnSweeperOnPile(m, best);
        m.sweeperCooldown = m.rand(55, 90);
      } else {
        m.sweeperCooldown = 6;
      }
    }
  }
  const sim = m.snowSim;
  for (let i = m.sweepers.length - 1; i >= 0; i--) {
    const s = m.sweepers[i];
    const pile = getPileById(m, s.pileId);
    if (!pile || pile.dragCooldown > 0) {
      s.alpha -= 5 * dt;
      if (s.alpha <= 0) m.sweepers.splice(i, 1);
      continue;
    }
    s.y = pile.y;
    const dist = s.speed * dt;
    s.x += s.dir * dist;
    s.wheelAngle = (s.wheelAngle + dist / 8) % TAU;
    s.beaconPhase = (s.beaconPhase + 11 * dt) % TAU;
    const blade = s.x + s.dir * 18 * s.scale;
    const cleared = sim ? sim.sweepSnowColumnRange(pile, Math.min(s.prevBladeX, blade) - 2, Math.max(s.prevBladeX, blade) + 2, s.dir) : 0;
    s.prevBladeX = blade;
    const target = cleared > 0 ? clamp(cleared * 0.55, 2, 16) : 0;
    s.waveHeight += (target - s.waveHeight) * Math.min(1, 10 * dt);
    if (target === 0 && s.waveHeight < 0.05) s.waveHeight = 0;
    const entry = s.dir > 0 ? pile.x : rightOf(pile);
    const exit = s.dir > 0 ? rightOf(pile) : pile.x;
    const fadeIn = clamp((s.dir * (s.x - (entry - s.dir * 22))) / 26, 0, 1);
    const left = s.dir * (exit + s.dir * 26 - s.x);
    s.alpha = Math.min(fadeIn, clamp(left / 28, 0, 1));
    if (left <= 0) m.sweepers.splice(i, 1);
  }
}

export {
  ensureTrees, settleTree, snapOrDropTree, shakeTree, knockTreeOffDock, stepTrees, spawnSantaSleigh, stepSleigh, stepGifts,
  unwrapGift, removeGift, stepPrizes, spawnSweeperOnPile, spawnSweeperOnClear, stepSweepers, releaseTree,
};
