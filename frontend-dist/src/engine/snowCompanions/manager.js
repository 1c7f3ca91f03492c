// The snow companions' owner: the roster from the settings, spawning and leaving, the order of a step,
// and the render state for the drawing. The other companion modules reach each other through it.
import {
  COMPANION_SPECIES_IDS, EXIT_SHRINK_SEC, MAX_COMPANIONS, MAX_EXITING_COMPANIONS, TAU, clamp, clampGroundedToViewport,
  isCompanionSpecies, pushBounded, sanitizeViewportDim, speciesInfo,
} from './constants.js?v=1';
import {
  attachToWall, companionCenter, enterFall, findLadderCandidateForCompanion, getPileById, getRealPiles, isDock,
  snapshotPiles, startLadderClimb, stepLadders, syncWalls, virtualFloor,
} from './movement.js?v=1';
import {
  emitParticles, spawnCannonForCompanion, stepCannons, stepExitingCompanions, stepFloatingParachutes, stepMiniSnowballs,
  stepParticles,
} from './actionProps.js?v=1';
import {
  ensureTrees, shakeTree, snapOrDropTree, spawnSantaSleigh, spawnSweeperOnClear, stepGifts, stepPrizes,
  stepSleigh, stepSweepers, stepTrees, unwrapGift,
} from './festiveProps.js?v=1';
import { clearGiftState, detachCompanionProps, stepCompanionCommon, stepCompanionState, triggerPawWave } from './behaviour.js?v=1';
import {
  applyDragJelly, beginHold, endPointer, freshPointerState, getActiveCursor, handleCursorHover, hitTest, isDragging,
  isPointerBusy, promotePending, releaseHeld, shouldCapturePointer, captureRects, triggerDoubleClick, triggerRightClick, updatePointer,
} from './pointer.js?v=1';

const finite = Number.isFinite;
const monotonicNow = () => (globalThis.performance && typeof performance.now === 'function' ? performance.now() : Date.now());
const rightOf = (pile) => pile.x + pile.width;

class SnowCompanionManager {
  constructor({ snowSim = null, width = 1280, height = 720, rng, now } = {}) {
    this.snowSim = snowSim;
    this.width = sanitizeViewportDim(width, 1280);
    this.height = sanitizeViewportDim(height, 720);
    this._rng = typeof rng === 'function' ? rng : Math.random;
    this._now = typeof now === 'function' ? now : monotonicNow;
    this.enabled = true;
    this.roster = [];
    this.scale = 1;
    this.props = true;
    this.lockClickThrough = false;
    this.time = 0;
    this._ids = {};
    this._clearAll();
    this.cannonCooldown = 10;
    this.ladderCooldown = 5;
    this.fightCooldown = 7;
    this.sleighCooldown = this.rand(18, 28);
    this.sweeperCooldown = this.rand(55, 90);
    this.nextSweeperStyle = 0;
  }

  _clearAll() {
    this.companions = [];
    this.exitingCompanions = [];
    this.walls = this.walls ?? [];
    this.ladders = [];
    this.cannons = [];
    this.trees = [];
    this.gifts = [];
    this.prizes = [];
    this.sweepers = [];
    this.floatingParachutes = [];
    this.miniSnowballs = [];
    this.particles = [];
    this.sleigh = null;
    this.pointer = freshPointerState();
    this.pileSnapshots = new Map();
  }

  rand(lo = 0, hi = 1) {
    const u = Number(this._rng());
    return lo + (hi - lo) * (finite(u) ? clamp(u, 0, 1) : 0);
  }

  chance(p) {
    return this.rand() < p;
  }

  now() {
    const t = Number(this._now());
    return finite(t) ? t : 0;
  }

  nextId(kind) {
    const id = this._ids[kind] ?? 1;
    this._ids[kind] = id + 1;
    return id;
  }

  wind() {
    const w = this.snowSim && this.snowSim.config ? Number(this.snowSim.config.wind) : 0;
    return finite(w) ? w : 0;
  }

  findCompanion(id) {
    if (id === null || id === undefined) return null;
    return this.companions.find((c) => c.id === id) ?? null;
  }

  getPileById(id) { return getPileById(this, id); }
  companionCenter(c) { return companionCenter(this, c); }
  enterFall(c, opts) { return enterFall(this, c, opts); }
  attachToWall(c, wall, y, dir) { return attachToWall(this, c, wall, y, dir); }
  startLadderClimb(c, cand) { return startLadderClimb(this, c, cand); }
  findLadderCandidate(c) { return findLadderCandidateForCompanion(this, c); }
  emitParticles(kind, x, y, count = 4, color = null) { return emitParticles(this, kind, x, y, count, color); }
  spawnCannon(c, userInitiated = false) { return spawnCannonForCompanion(this, c, userInitiated); }
  shakeTree(tree, sfxEvents = null, userInitiated = false) { return shakeTree(this, tree, sfxEvents, userInitiated); }
  snapOrDropTree(tree, vx = 0) { return snapOrDropTree(this, tree, vx); }
  spawnSleigh(dir = null) { return spawnSantaSleigh(this, dir); }
  detachProps(c) { return detachCompanionProps(this, c); }
  triggerPawWave(c, duration) { return triggerPawWave(c, duration); }
  applyDragJelly(c) { return applyDragJelly(this, c); }

  // A companion's snowball and snowman come from the simulation, which makes room at its ball cap by
  // trimming the oldest free balls, never the new ones.
  launchSnowball(opts) {
    const sim = this.snowSim;
    if (!sim || !opts || !finite(opts.x) || !finite(opts.y)) return null;
    return sim.spawnLaunchedSnowball(opts);
  }

  spawnSnowman(pile, x) {
    return this.snowSim ? this.snowSim.spawnSnowmanByCompanion(pile, x) : null;
  }

  setViewport(width, height) {
    const w = sanitizeViewportDim(width, this.width);
    const h = sanitizeViewportDim(height, this.height);
    if (Math.abs(w - this.width) < 1 && Math.abs(h - this.height) < 1) return;
    this.width = w;
    this.height = h;
    for (const c of this.companions) {
      if (c.state === 'climb_wall' && c.wallIsScreenEdge) {
        c.wallX = c.wallSide === 'left' ? 2 : w - 2;
        c.wallBottom = Math.max(120, h - 64);
        c.x = c.wallX;
        c.y = clamp(c.y, c.wallTop + 8, c.wallBottom - 8);
      } else {
        clampGroundedToViewport(c, 24, w, h);
      }
    }
    for (const t of this.trees) if (!t.dragging) clampGroundedToViewport(t, 24, w, h);
    for (const g of this.gifts) clampGroundedToViewport(g, 28, w, h);
  }

  syncWalls(walls) { syncWalls(this, walls); }

  syncSettings({ enabled = true, roster = [], scale = 1, props = true, lockClickThrough = false } = {}) {
    this.enabled = Boolean(enabled);
    const s = typeof scale === 'string' && scale.trim() !== '' ? Number(scale) : scale;
    this.scale = typeof s === 'number' && finite(s) ? clamp(s, 0.7, 1.4) : 1;
    this.props = Boolean(props);
    this.lockClickThrough = Boolean(lockClickThrough);
    if (!this.enabled) {
      this._clearAll();
      this.roster = [];
      return;
    }
    if (!this.props) {
      if (this.pointer.draggedTreeId !== null) this.pointer.draggedTreeId = null;
      if (this.pointer.pending && this.pointer.pending.kind === 'tree') this.pointer.pending = null;
      this.trees = [];
      this.sleigh = null;
      this.gifts = [];
      this.prizes = [];
      this.sweepers = [];
      for (const c of this.companions) clearGiftState(c);
    }
    if (this.lockClickThrough) releaseHeld(this);
    const list = Array.isArray(roster) ? roster : [];
    this.roster = list.filter(isCompanionSpecies).slice(0, MAX_COMPANIONS);
    const wanted = Object.fromEntries(COMPANION_SPECIES_IDS.map((id) => [id, 0]));
    for (const id of this.roster) wanted[id] += 1;
    const heldId = this.pointer.draggedId ?? (this.pointer.pending && this.pointer.pending.kind === 'companion' ? this.pointer.pending.id : null);
    const next = [];
    const leaving = [];
    let dockIndex = 0;
    let otherIndex = 0;
    for (const species of COMPANION_SPECIES_IDS) {
      const mine = this.companions.filter((c) => c.species === species);
      mine.sort((a, b) => (b.id === heldId) - (a.id === heldId));
      const keep = mine.slice(0, wanted[species]);
      leaving.push(...mine.slice(wanted[species]));
      for (const c of keep) {
        c.scale = this.scale;
        c.radius = 22 * this.scale;
        next.push(c);
      }
      for (let k = keep.length; k < wanted[species]; k++) {
        const index = speciesInfo(species).dock ? dockIndex++ : otherIndex++;
        next.push(this.createCompanion(species, index));
      }
    }
    for (const c of leaving) {
      if (c.id === heldId) {
        this.pointer.draggedId = null;
        this.pointer.pending = null;
      }
      this.cannons = this.cannons.filter((cn) => cn.companionId !== c.id);
      c.cannonId = null;
      this.beginExitCompanion(c);
    }
    this.companions = next;
    snapshotPiles(this);
    if (this.props && this.trees.length === 0) ensureTrees(this);
  }

  createCompanion(species, index = 0) {
    const sp = isCompanionSpecies(species) ? species : 'cat';
    const info = speciesInfo(sp);
    const radius = 22 * this.scale;
    const spot = this.pickSpawnSpot(sp, index);
    const c = {
      id: this.nextId('companion'), species: sp, scale: this.scale, radius,
      x: spot.x, y: spot.y, vx: 0, vy: 0, facing: this.chance(0.5) ? 1 : -1, grounded: true, pileId: spot.pileId, dragging: false,
      fallStartY: spot.y, userThrown: false, highToss: false,
      state: 'idle', stateTimer: this.rand(0.45, 1.15), mood: 'happy',
      wallId: null, wallSide: null, wallOutwardDir: 0, wallIsScreenEdge: false, wallAngle: 0, wallX: 0, wallTop: 0, wallBottom: 0,
      climbDir: -1, wallTime: 0, kickDelay: this.rand(5.5, 9.5),
      ladderId: null, ladderDestPileId: null, ladderStart: null, ladderEnd: null, ladderElapsed: 0, ladderDuration: 1.35,
      cannonId: null,
      quirkKind: null, quirkProgress: 0, quirkDuration: info.quirkDuration, quirkBaseY: spot.y, quirkParticleTimer: 0,
      quirkFlipped: false, silkAnchorY: null,
      parachuteOpen: 0, parachuteSway: 0, parachuteSoundSent: false,
      squashX: 1, squashY: 1, squashTargetX: 1, squashTargetY: 1, squashVX: 0, squashVY: 0, jellyWobbleT: 0, swingAngle: 0,
      swingVel: 0,
      blink: 0, blinkCooldown: this.rand(2, 5.2), blinkTime: 0, pawAngle: 0, pawWaveTimer: 0, pawWaveDuration: 0.42,
      flipAngle: 0, flipTimer: 0, flipDuration: 0.46,
      popScale: 0.1, popElapsed: 0, popDone: false, alpha: 1, hopY: 0, walkTilt: 0, animPhase: this.rand(0, TAU),
      stepDustTimer: this.rand(0.2, 0.5), ballPushCooldown: 0, snowmanGreetCooldown: 0, peerGreetCooldown: 0,
      cursorThrowCooldown: 0, snowmanBuildCooldown: this.rand(14, 28), treeCooldown: 1.2, pokeBaseY: spot.y, pokeDuration: 0.55,
      greetBaseY: spot.y, greetParticleTimer: 0, buildElapsed: 0, buildSpawned: false, buildTargetX: spot.x,
      fightPartnerId: null, throwTimer: 0, lastTapTime: -10, tapCount: 0, reactionIndex: 0,
      giftTargetId: null, carriedGiftStyle: null, boastTimer: 0, boastFlipTimer: 0, cheerHops: 0, cheerTimer: 0,
      exiting: false, exitElapsed: 0, exitDuration: EXIT_SHRINK_SEC, exitStartScale: 1, exitStartAlpha: 1,
    };
    this.emitParticles('heart', c.x, c.y - 1.1 * radius, 2);
    this.emitParticles('sparkle', c.x, c.y - radius, 4);
    return c;
  }

  pickSpawnSpot(species, index = 0) {
    const W = this.width;
    const piles = getRealPiles(this).filter((p) => p.dragCooldown <= 0 && p.width >= 40);
    const bar = piles.find(isDock) ?? null;
    const ground = piles.find((p) => p.kind === 'ground') ?? null;
    const windows = piles.filter((p) => p.kind === 'window');
    const floor = virtualFloor(this);
    const dockPreferred = speciesInfo(species).dock;
    const at = (pile, x) => ({ x: clamp(x, 24, W - 24), y: pile.y, pileId: pile.id });
    const onPile = (pile, margin, fraction) => {
      const inset = Math.min(margin, pile.width * fraction);
      return at(pile, this.rand(pile.x + inset, rightOf(pile) - inset));
    };
    if (dockPreferred && bar) return onPile(bar, 28, 0.2);
    if (windows.length > 0 && index % 2 === 0 && index >= 2) return onPile(windows[Math.floor(index / 2) % windows.length], 24, 0.22);
    const F = ground ?? floor;
    if (bar && bar.width < W - 120) {
      const L = bar.x - 24;
      const R = W - 24 - rightOf(bar);
      if (L >= 36 && (R < 36 || index % 2 === 0)) {
        const lo = Math.max(F.x + 12, 28);
        return at(F, this.rand(lo, Math.max(lo + 4, bar.x - 16)));
      }
      if (R >= 36) {
        const lo = Math.min(W - 32, rightOf(bar) + 16);
        return at(F, this.rand(lo, Math.max(lo + 4, Math.min(rightOf(F) - 12, W - 28))));
      }
    }
    if (!dockPreferred && windows.length > 0 && !ground && index % 2 === 1) return onPile(windows[index % windows.length], 24, 0.22);
    const U = ground ?? bar ?? floor;
    const margin = Math.min(24, 0.15 * U.width);
    const span = Math.min(180, 0.28 * U.width);
    const [lo, hi] = index % 2 === 0 ? [U.x + margin, U.x + span] : [rightOf(U) - span, rightOf(U) - margin];
    return at(U, lo <= hi ? this.rand(lo, hi) : U.x + U.width / 2);
  }

  beginExitCompanion(c) {
    this.detachProps(c);
    c.dragging = false;
    c.exiting = true;
    c.exitElapsed = 0;
    c.exitDuration = EXIT_SHRINK_SEC;
    c.exitStartScale = c.popScale;
    c.exitStartAlpha = c.alpha;
    this.emitParticles('snow_puff', c.x, c.y - 0.6 * c.radius, 5);
    pushBounded(this.exitingCompanions, c, MAX_EXITING_COMPANIONS);
  }

  clearDynamicProps() {
    this.cannons = [];
    this.floatingParachutes = [];
    this.miniSnowballs = [];
    this.sleigh = null;
    this.gifts = [];
    this.prizes = [];
    this.sweepers = [];
    const onLadder = this.companions.filter((c) => c.state === 'climb_ladder');
    this.ladders = [];
    for (const c of this.companions) {
      clearGiftState(c);
      if (c.state === 'cannon') {
        c.cannonId = null;
        if (c.grounded) {
          c.state = 'idle';
          c.stateTimer = this.rand(0.8, 1.6);
        } else {
          enterFall(this, c, {});
        }
      } else if (c.state === 'snowball_fight') {
        c.fightPartnerId = null;
        c.state = 'idle';
        c.stateTimer = this.rand(0.6, 1.4);
      }
    }
    for (const c of onLadder) enterFall(this, c, { vx: 0, vy: -16 });
  }

  unwrapGift(gift, sfxEvents = null, userInitiated = false) { return unwrapGift(this, gift, sfxEvents, userInitiated); }
  spawnSweeperOnClear() { return spawnSweeperOnClear(this); }

  hitTest(x, y, pad = 8) { return hitTest(this, x, y, pad); }
  shouldCapturePointer(x, y) { return shouldCapturePointer(this, x, y); }
  captureRects() { return captureRects(this); }
  isDragging() { return isDragging(this); }
  isPointerBusy() { return isPointerBusy(this); }
  getActiveCursor(x, y) { return getActiveCursor(this, x, y); }
  handleCursorHover(x, y) { return handleCursorHover(this, x, y); }
  beginHold(x, y, ms) { return beginHold(this, x, y, ms); }
  updatePointer(x, y, ms) { return updatePointer(this, x, y, ms); }
  endPointer(x, y, ms) { return endPointer(this, x, y, ms); }
  triggerDoubleClick(x, y) { return triggerDoubleClick(this, x, y); }
  triggerRightClick(x, y) { return triggerRightClick(this, x, y); }

  step(dtValue) {
    const sfxEvents = [];
    if (!this.enabled || typeof dtValue !== 'number' || !finite(dtValue) || dtValue <= 0) return { sfxEvents };
    const dt = Math.min(0.06, dtValue);
    this.time += dt;
    this.cannonCooldown = Math.max(0, this.cannonCooldown - dt);
    this.ladderCooldown = Math.max(0, this.ladderCooldown - dt);
    this.fightCooldown = Math.max(0, this.fightCooldown - dt);
    if (this.props && this.trees.length === 0) ensureTrees(this);
    const pending = this.pointer.pending;
    if (pending) {
      // A frame that began before the press counts only from the press on.
      const since = this.now() - pending.startMs;
      pending.elapsedMs = Math.max(pending.elapsedMs, Math.min(pending.elapsedMs + dt * 1000, since));
      if (pending.elapsedMs >= 130) promotePending(this, pending.startMs + pending.elapsedMs, sfxEvents);
    }
    stepLadders(this, dt);
    stepCannons(this, dt);
    stepTrees(this, dt);
    stepSleigh(this, dt);
    stepGifts(this, dt);
    stepPrizes(this, dt);
    stepSweepers(this, dt);
    for (const c of [...this.companions]) {
      if (!this.companions.includes(c)) continue;
      if (c.grounded && !c.dragging) {
        const plough = this.sweepers.find((s) => Math.abs(s.y - c.y) <= 26 && Math.abs(s.x - c.x) <= 62);
        if (plough) {
          enterFall(this, c, { vx: -28 * plough.dir, vy: -280 });
          c.mood = 'surprised';
          c.squashX = 0.84;
          c.squashY = 1.2;
          this.emitParticles('snow_puff', c.x, c.y - 3, 5);
        }
      }
      stepCompanionCommon(this, c, dt);
      stepCompanionState(this, c, dt, sfxEvents);
      if (!finite(c.x) || !finite(c.y)) {
        const floor = virtualFloor(this);
        Object.assign(c, { x: this.width / 2, y: floor.y, vx: 0, vy: 0 });
        enterFall(this, c, {});
      }
    }
    stepExitingCompanions(this, dt);
    stepFloatingParachutes(this, dt);
    stepMiniSnowballs(this, dt);
    stepParticles(this, dt);
    snapshotPiles(this);
    return { sfxEvents };
  }

  hasRenderables() {
    return this.companions.length > 0 || this.exitingCompanions.length > 0 || this.cannons.length > 0 || this.trees.length > 0 ||
      this.gifts.length > 0 || this.prizes.length > 0 || this.sweepers.length > 0 || this.sleigh !== null ||
      this.floatingParachutes.length > 0 || this.miniSnowballs.length > 0 || this.particles.length > 0 || this.ladders.length > 0;
  }

  getRenderState() {
    return buildRenderState(this);
  }
}

function companionView(c) {
  return {
    id: c.id, species: c.species, x: c.x, y: c.y, vx: c.vx, vy: c.vy, facing: c.facing, scale: c.scale, radius: c.radius,
    state: c.state, stateTimer: c.stateTimer, animPhase: c.animPhase, wallSide: c.wallSide, wallAngle: c.wallAngle,
    squashX: c.squashX, squashY: c.squashY, swingAngle: c.swingAngle, blink: c.blink, mood: c.mood, quirkProgress: c.quirkProgress,
    quirkKind: c.quirkKind, parachuteOpen: c.parachuteOpen, parachuteSway: c.parachuteSway, silkAnchorY: c.silkAnchorY,
    dragging: c.dragging, grounded: c.grounded, pawAngle: c.pawAngle, flipAngle: c.flipAngle, popScale: c.popScale, alpha: c.alpha,
    hopY: c.hopY, walkTilt: c.walkTilt, carriedGiftStyle: c.carriedGiftStyle ?? null,
  };
}

function buildRenderState(m) {
  return {
    companions: [...m.companions.map(companionView), ...m.exitingCompanions.map(companionView)],
    ladders: m.ladders.map((l) => ({
      id: l.id, startX: l.startX, startY: l.startY, endX: l.endX, endY: l.endY, x: l.x, topY: l.topY, bottomY: l.bottomY,
      openProgress: l.openProgress, fadeAlpha: l.fadeAlpha, swayPhase: l.swayPhase,
    })),
    cannons: m.cannons.map((c) => ({
      id: c.id, x: c.x, y: c.y, facing: c.facing, aimAngle: c.aimAngle, scale: c.scale, popProgress: c.popProgress,
      fuseActive: c.fuseActive, fusePhase: c.fusePhase, recoil: c.recoil, flash: c.flash, fadeAlpha: c.fadeAlpha,
    })),
    trees: m.trees.map((t) => ({
      id: t.id, x: t.x, y: t.y, scale: t.scale, tilt: t.tilt, swayPhase: t.swayPhase, shakeTimer: t.shakeTimer, falling: t.falling,
      dragging: t.dragging, giftsHung: t.giftsHung.map((g) => ({ ox: g.ox, oy: g.oy, style: g.style })), onDock: t.onDock,
    })),
    sleigh: m.sleigh ? {
      x: m.sleigh.x, y: m.sleigh.y, dir: m.sleigh.dir, scale: m.sleigh.scale, phase: m.sleigh.phase, alpha: m.sleigh.alpha,
      sparkleTrail: m.sleigh.sparkleTrail.map((s) => ({ x: s.x, y: s.y, size: s.size, alpha: s.alpha, color: s.color })),
    } : null,
    gifts: m.gifts.map((g) => ({ id: g.id, x: g.x, y: g.y, style: g.style, rot: g.rot, scale: g.scale, resting: g.resting, alpha: g.alpha })),
    prizes: m.prizes.map((p) => ({
      id: p.id, x: p.x, y: p.y, kind: p.kind, scale: p.scale, rot: p.rot, alpha: p.alpha, glowAlpha: p.glowAlpha,
    })),
    sweepers: m.sweepers.map((s) => ({
      id: s.id, x: s.x, y: s.y, dir: s.dir, style: s.style, scale: s.scale, wheelAngle: s.wheelAngle, beaconPhase: s.beaconPhase,
      waveHeight: s.waveHeight, alpha: s.alpha,
    })),
    floatingParachutes: m.floatingParachutes.map((p) => ({
      id: p.id, x: p.x, y: p.y, scale: p.scale, radius: p.radius, sway: p.sway, alpha: p.alpha,
    })),
    miniSnowballs: m.miniSnowballs.map((b) => ({ id: b.id, x: b.x, y: b.y, r: b.r, alpha: b.alpha, vx: b.vx, vy: b.vy })),
    particles: m.particles.map((p) => ({
      kind: p.kind, x: p.x, y: p.y, size: p.size, alpha: p.alpha, rotation: p.rotation, color: p.color,
    })),
    draggedId: m.pointer.draggedId,
    draggedTreeId: m.pointer.draggedTreeId,
  };
}

export { SnowCompanionManager, buildRenderState };
