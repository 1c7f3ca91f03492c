// What a companion does from moment to moment: the update every companion gets each step (animation,
// pop-in, blinking, squash springs) and the grounded states with their choices, quirks and social actions.
import {
  GRAVITY, MAX_AUTONOMOUS_LADDERS, MAX_MINI_SNOWBALLS, POP_IN_GROW_SEC, POP_IN_TOTAL_SEC, TAU, TREE_HANG_SLOTS, clamp,
  pushBounded, speciesInfo,
} from './constants.js?v=1';
import {
  attachToWall, clearWall, enterFall, findAdjacentEdgeWall, findDockSlantedLadder, findLadderCandidateForCompanion,
  makeScreenEdgeWall, startLadderClimb, stepAirborne, stepClimbLadder, stepClimbWall, validateGroundedSupport,
} from './movement.js?v=1';
import { knockTreeOffDock, removeGift, shakeTree, unwrapGift } from './festiveProps.js?v=1';

const rightOf = (pile) => pile.x + pile.width;
const sign = (v) => (v < 0 ? -1 : 1);
const SQUASH_MIN = 0.68;
const SQUASH_MAX = 1.38;
const FLOOR_KINDS = new Set(['ground', 'taskbar', 'dock']);

function triggerPawWave(c, duration = 0.42) {
  c.pawWaveDuration = duration;
  c.pawWaveTimer = duration;
  c.pawAngle = 0.9;
}

function detachCompanionProps(m, c) {
  if (c.cannonId !== null) {
    const i = m.cannons.findIndex((cn) => cn.id === c.cannonId);
    if (i >= 0) m.cannons.splice(i, 1);
    c.cannonId = null;
  }
  c.ladderId = null;
  if (c.fightPartnerId !== null) {
    const partner = m.findCompanion(c.fightPartnerId);
    if (partner && partner.fightPartnerId === c.id) {
      partner.fightPartnerId = null;
      if (partner.state === 'snowball_fight') {
        partner.state = 'idle';
        partner.stateTimer = 0.7;
      }
    }
    c.fightPartnerId = null;
  }
}

function clearGiftState(c) {
  c.giftTargetId = null;
  c.carriedGiftStyle = null;
  c.boastTimer = 0;
  c.boastFlipTimer = 0;
  c.cheerHops = 0;
  c.cheerTimer = 0;
}

const boasting = (c) => c.boastTimer > 0;
const cheering = (c) => c.cheerHops > 0;
const isClimbing = (c) => c.state === 'climb_wall' || c.state === 'climb_ladder';

function animRate(state) {
  if (state === 'walk') return 7.5;
  if (state === 'climb_wall' || state === 'climb_ladder') return 6.4;
  if (state === 'quirk' || state === 'build_snowman') return 8;
  return 3.2;
}

function stepCompanionCommon(m, c, dt) {
  const p = 1.73 * c.id;
  const t = m.time;
  c.animPhase = (c.animPhase + animRate(c.state) * dt) % TAU;
  if (!c.popDone) {
    c.popElapsed += dt;
    if (c.popElapsed < POP_IN_GROW_SEC) {
      const k = c.popElapsed / POP_IN_GROW_SEC;
      c.popScale = 0.1 + 1.08 * (1 - (1 - k) * (1 - k));
    } else if (c.popElapsed < POP_IN_TOTAL_SEC) {
      c.popScale = 1.18 - 0.18 * ((c.popElapsed - POP_IN_GROW_SEC) / (POP_IN_TOTAL_SEC - POP_IN_GROW_SEC));
    } else {
      c.popScale = 1;
      c.popDone = true;
    }
  }
  if (c.flipTimer > 0) {
    c.flipTimer = Math.max(0, c.flipTimer - dt);
    c.flipAngle = c.flipTimer > 0 ? TAU * (1 - c.flipTimer / Math.max(0.05, c.flipDuration)) : 0;
  }
  if (boasting(c)) {
    c.boastTimer = Math.max(0, c.boastTimer - dt);
    c.boastFlipTimer -= dt;
    if (c.boastFlipTimer <= 0) {
      c.facing = -c.facing;
      c.boastFlipTimer = 0.18;
    }
    c.hopY = -7.5 * c.scale * Math.abs(Math.sin(16 * t + p));
    c.walkTilt = 0.1 * Math.sin(16 * t + p);
    if (c.boastTimer <= 0) {
      c.carriedGiftStyle = null;
      m.emitParticles('heart', c.x, c.y - 1.5 * c.radius, 3);
      m.emitParticles('sparkle', c.x, c.y - 1.5 * c.radius, 4);
    }
  } else if (c.state === 'walk') {
    c.hopY = -3 * c.scale * Math.abs(Math.sin(10.5 * t + p));
    c.walkTilt = 0.05 * Math.sin(10.5 * t + p);
  } else if (c.state === 'idle') {
    c.hopY = -1 * c.scale * Math.abs(Math.sin(3.2 * t + p));
    c.walkTilt = 0;
  } else if (c.state === 'build_snowman') {
    c.hopY = -6 * c.scale * Math.abs(Math.sin(14 * t + p));
    c.walkTilt = 0.08 * Math.sin(14 * t + p);
  } else {
    c.hopY = 0;
    c.walkTilt = 0;
  }
  if (cheering(c) && c.grounded && (c.state === 'idle' || c.state === 'walk')) {
    c.cheerTimer -= dt;
    if (c.cheerTimer <= 0) {
      c.cheerHops -= 1;
      c.cheerTimer = 0.06;
      const hops = c.cheerHops;
      enterFall(m, c, { vx: 0, vy: -145 });
      c.cheerHops = hops;
      c.mood = 'happy';
      triggerPawWave(c, 0.32);
      m.emitParticles('heart', c.x, c.y - c.radius, 2);
    }
  }
  if (c.pawWaveTimer > 0) {
    c.pawWaveTimer = Math.max(0, c.pawWaveTimer - dt);
    const k = 1 - c.pawWaveTimer / Math.max(0.01, c.pawWaveDuration);
    c.pawAngle = k < 0.55 ? 0.9 + (-0.35 - 0.9) * (k / 0.55) : -0.35 + 0.35 * ((k - 0.55) / 0.45);
  } else if (c.state === 'walk') {
    c.pawAngle = 0.22 * Math.sin(8 * t + p);
  } else if (c.state === 'drag') {
    c.pawAngle = 0.42 * Math.sin(16 * t + p);
  } else if (isClimbing(c)) {
    c.pawAngle = 0.45 * Math.sin(10 * t + p);
  } else if (c.state === 'build_snowman') {
    c.pawAngle = 0.55 * Math.sin(16 * t + p);
  } else {
    c.pawAngle *= Math.exp(-10 * dt);
    if (Math.abs(c.pawAngle) < 0.002) c.pawAngle = 0;
  }
  if (c.blinkTime > 0) {
    c.blinkTime += dt;
    const f = c.blinkTime / 0.16;
    if (f >= 1) {
      c.blink = 0;
      c.blinkTime = 0;
      c.blinkCooldown = m.rand(2.4, 5.6);
    } else {
      c.blink = clamp(Math.sin(Math.PI * f), 0, 1);
    }
  } else {
    c.blinkCooldown -= dt;
    if (c.blinkCooldown <= 0) c.blinkTime = 1e-6;
  }
  for (const key of ['ballPushCooldown', 'snowmanGreetCooldown', 'peerGreetCooldown', 'cursorThrowCooldown', 'snowmanBuildCooldown', 'treeCooldown']) {
    c[key] = Math.max(0, c[key] - dt);
  }
  if (c.state === 'drag') {
    c.jellyWobbleT = Math.max(0, c.jellyWobbleT - dt);
  } else if (c.state !== 'poke') {
    if (c.jellyWobbleT > 0 && c.state !== 'quirk') {
      c.jellyWobbleT = Math.max(0, c.jellyWobbleT - dt);
      const w = 0.18 * Math.sin(30 * t) * (c.jellyWobbleT / 0.6);
      c.squashX = clamp(1 + w, SQUASH_MIN, SQUASH_MAX);
      c.squashY = clamp(1 - 0.85 * w, SQUASH_MIN, SQUASH_MAX);
      c.squashVX = 0;
      c.squashVY = 0;
    } else {
      c.squashVX += (140 * (c.squashTargetX - c.squashX) - 14 * c.squashVX) * dt;
      c.squashVY += (140 * (c.squashTargetY - c.squashY) - 14 * c.squashVY) * dt;
      c.squashX = clamp(c.squashX + c.squashVX * dt, SQUASH_MIN, SQUASH_MAX);
      c.squashY = clamp(c.squashY + c.squashVY * dt, SQUASH_MIN, SQUASH_MAX);
      if (c.state !== 'quirk') {
        c.squashTargetX = 1;
        c.squashTargetY = 1;
      }
    }
  }
  if (c.state !== 'drag' && c.state !== 'quirk' && c.state !== 'parachute') {
    c.swingVel += (-90 * c.swingAngle - 10 * c.swingVel) * dt;
    c.swingAngle = clamp(c.swingAngle + c.swingVel * dt, -0.7, 0.7);
  }
}

function toIdle(m, c, lo, hi, mood = null) {
  c.state = 'idle';
  c.stateTimer = m.rand(lo, hi);
  c.vx = 0;
  c.vy = 0;
  if (mood) c.mood = mood;
}

function toWalk(m, c, lo, hi, mood = null) {
  c.state = 'walk';
  c.stateTimer = m.rand(lo, hi);
  if (mood) c.mood = mood;
}

function stepCompanionState(m, c, dt, sfxEvents) {
  switch (c.state) {
    case 'drag': return stepDrag(m, c, dt);
    case 'fall':
    case 'parachute': return stepAirborne(m, c, dt, sfxEvents);
    case 'climb_wall': return stepClimbWall(m, c, dt);
    case 'climb_ladder': return stepClimbLadder(m, c, dt);
    case 'cannon': return stepCannonState(m, c, dt);
    case 'poke': return stepPoke(m, c, dt);
    case 'build_snowman': return stepBuild(m, c, dt);
    case 'greet_snowman': return stepGreet(m, c, dt);
    case 'snowball_fight': return stepFight(m, c, dt);
    case 'quirk': return stepQuirk(m, c, dt);
    case 'walk': return stepWalk(m, c, dt);
    default: return stepIdle(m, c, dt);
  }
}

function stepDrag(m, c, dt) {
  if (m.pointer.draggedId !== c.id) {
    enterFall(m, c, {});
    return;
  }
  c.dragging = true;
  c.grounded = false;
  const k = Math.exp(-6 * dt);
  m.pointer.dragVelocity.x *= k;
  m.pointer.dragVelocity.y *= k;
  m.applyDragJelly(c);
}

function stepIdle(m, c, dt) {
  const pile = validateGroundedSupport(m, c);
  if (!pile) return;
  c.vx = 0;
  c.vy = 0;
  if (!boasting(c) && !cheering(c) && m.gifts.length > 0) {
    const gift = findReachableGiftForCompanion(m, c, pile);
    if (gift) {
      c.giftTargetId = gift.id;
      gift.claimedBy = c.id;
      c.facing = sign(gift.x - c.x);
      c.state = 'walk';
      c.stateTimer = Math.max(3, c.stateTimer);
      return;
    }
  }
  c.stateTimer -= dt;
  if (c.stateTimer <= 0) chooseNextGroundedAction(m, c);
}

function walkableSpan(pile) {
  const margin = Math.min(12, 0.22 * pile.width);
  return [pile.x + margin, rightOf(pile) - margin];
}

function stepWalk(m, c, dt) {
  const pile = validateGroundedSupport(m, c);
  if (!pile) return;
  const sim = m.snowSim;
  const info = speciesInfo(c.species);
  if (!boasting(c) && !cheering(c) && m.gifts.length > 0) {
    let gift = m.gifts.find((g) => g.id === c.giftTargetId) ?? null;
    if (gift && findReachableGiftForCompanion(m, c, pile, gift) !== gift) gift = null;
    if (!gift) gift = findReachableGiftForCompanion(m, c, pile);
    c.giftTargetId = gift ? gift.id : null;
    if (gift) {
      gift.claimedBy = c.id;
      c.facing = sign(gift.x - c.x);
      const [lo, hi] = walkableSpan(pile);
      const speed = Math.max(92, 1.9 * info.walkSpeed) * c.scale;
      const wanted = c.x + c.facing * speed * dt;
      const nx = Math.abs(gift.x - c.x) < speed * dt ? gift.x : wanted;
      const clamped = clamp(nx, lo, hi);
      const blocked = clamped !== nx;
      c.vx = (clamped - c.x) / Math.max(dt, 1e-6);
      c.x = clamped;
      c.stateTimer = Math.max(0.5, c.stateTimer);
      const d = Math.abs(gift.x - c.x);
      if (d <= 34 || (blocked && d <= 75)) handleCompanionClaimGift(m, c, gift);
      return;
    }
  }
  c.vx = c.facing * info.walkSpeed * c.scale;
  c.x += c.vx * dt;
  c.stateTimer -= dt;
  c.stepDustTimer -= dt;
  if (c.stepDustTimer <= 0) {
    c.stepDustTimer = 0.42;
    if (!pile.virtual && sim) sim.scoopSnowDustAt(c.x, pile.y, pile, 3);
  }
  if (c.ballPushCooldown <= 0 && !pile.virtual && sim) {
    const ball = sim.balls.find((b) => b.pileId === pile.id && sim._restingBase(b) && !sim._ballAbove(b) && !b.snowman &&
      (b.x - c.x) * c.facing > 2 && (b.x - c.x) * c.facing < c.radius + b.r + 6);
    if (ball && sim.pushBallByCompanion(ball, c.facing, 22)) {
      c.ballPushCooldown = 0.65;
      c.squashX = 1.15;
      c.squashY = 0.88;
      m.emitParticles('snow_puff', ball.x, ball.y, 3);
    }
  }
  if (c.snowmanGreetCooldown <= 0 && sim) {
    const man = sim.getSnowmanStacks().find((s) => Math.abs(s.groundY - c.y) <= 18 && Math.abs(s.x - c.x) <= 34);
    if (man) {
      c.state = 'greet_snowman';
      c.facing = sign(man.x - c.x);
      c.vx = 0;
      c.vy = -170;
      c.greetBaseY = pile.y;
      c.stateTimer = 1.6;
      c.mood = 'happy';
      c.snowmanGreetCooldown = m.rand(10, 16);
      c.greetParticleTimer = 0.38;
      triggerPawWave(c);
      m.emitParticles('heart', c.x, c.y - c.radius * 1.4, 3);
      m.emitParticles('note', c.x, c.y - c.radius * 1.4, 2);
      sim.triggerSnowmanWobble(man.base);
      return;
    }
  }
  if (c.peerGreetCooldown <= 0) {
    const peer = m.companions.find((o) => o !== c && o.grounded && !o.dragging && (o.state === 'idle' || o.state === 'walk') &&
      o.peerGreetCooldown <= 0 && Math.abs(o.y - c.y) <= 22 && Math.abs(o.x - c.x) <= 32);
    if (peer) {
      greetPeer(m, c, peer);
      return;
    }
  }
  if (c.treeCooldown <= 0) {
    const tree = m.trees.find((t) => !t.falling && !t.dragging && Math.abs(t.y - c.y) <= 36 && Math.abs(t.x - c.x) <= 30);
    if (tree) {
      c.treeCooldown = m.rand(9, 15);
      c.facing = sign(tree.x - c.x);
      triggerPawWave(c);
      enterFall(m, c, { vx: 0, vy: -150 });
      c.mood = 'happy';
      if (tree.onDock && m.chance(0.22)) knockTreeOffDock(m, tree, c);
      else shakeTree(m, tree);
      return;
    }
  }
  if (m.props && m.ladderCooldown <= 0 && m.ladders.length < MAX_AUTONOMOUS_LADDERS) {
    const cand = findDockSlantedLadder(m, c);
    if (cand && m.chance(0.35)) {
      m.ladderCooldown = m.rand(6, 12);
      startLadderClimb(m, c, cand);
      return;
    }
  }
  const margin = Math.min(12, 0.22 * pile.width);
  if (c.x <= pile.x + margin && c.facing < 0) {
    edgeAction(m, c, pile, 'left', pile.x + margin);
    return;
  }
  if (c.x >= rightOf(pile) - margin && c.facing > 0) {
    edgeAction(m, c, pile, 'right', rightOf(pile) - margin);
    return;
  }
  if (c.stateTimer <= 0) chooseNextGroundedAction(m, c);
}

function greetPeer(m, c, peer) {
  const cooldown = m.rand(10, 16);
  c.peerGreetCooldown = cooldown;
  peer.peerGreetCooldown = cooldown;
  c.facing = sign(peer.x - c.x);
  peer.facing = -c.facing;
  for (const o of [c, peer]) {
    o.mood = 'happy';
    triggerPawWave(o);
    m.emitParticles('heart', o.x, o.y - o.radius * 1.4, 2);
  }
  if (m.chance(0.5)) {
    for (const o of [c, peer]) enterFall(m, o, { vx: -24 * o.facing, vy: -140 });
    c.mood = 'happy';
    peer.mood = 'happy';
    return;
  }
  m.launchSnowball({
    x: c.x + 14 * c.facing, y: c.y - 18, vx: c.facing * m.rand(130, 200), vy: -m.rand(180, 240), r: m.rand(7, 9.5), burstOnLand: true,
  });
  toIdle(m, c, 0.7, 0.7);
}

function edgeAction(m, c, pile, side, endX) {
  const wall = findAdjacentEdgeWall(m, pile, side);
  if (wall && m.chance(c.species === 'spider' ? 0.85 : 0.55)) {
    attachToWall(m, c, wall, wall.top + 10, 1);
    return;
  }
  const nearScreen = side === 'left' ? c.x <= 34 || pile.x <= 38 : c.x >= m.width - 34 || rightOf(pile) >= m.width - 38;
  const floorLike = pile.virtual || FLOOR_KINDS.has(pile.kind);
  if (nearScreen && floorLike && m.chance(c.species === 'spider' ? 0.65 : 0.35)) {
    attachToWall(m, c, makeScreenEdgeWall(m, side), Math.min(c.y - 12, m.height - 72), -1);
    return;
  }
  c.x = endX;
  c.vx = 0;
  c.facing = side === 'left' ? 1 : -1;
}

function chooseNextGroundedAction(m, c) {
  const u = m.rand();
  const sim = m.snowSim;
  if (u < 0.12 && tryStartSnowballFight(m, c)) return;
  if (c.snowmanBuildCooldown <= 0 && sim && sim.config.accumulate && u < 0.22 && startBuildSnowman(m, c)) return;
  if (m.props && m.ladderCooldown <= 0 && m.ladders.length < MAX_AUTONOMOUS_LADDERS && u < 0.28) {
    const cand = findLadderCandidateForCompanion(m, c);
    if (cand) {
      m.ladderCooldown = m.rand(8, 15);
      startLadderClimb(m, c, cand);
      return;
    }
  }
  if (m.props && m.cannonCooldown <= 0 && m.cannons.length === 0 && u < 0.36) {
    m.cannonCooldown = m.rand(18, 28);
    m.spawnCannon(c, false);
    return;
  }
  if (u < 0.5) {
    startQuirk(m, c);
    return;
  }
  if (c.state === 'walk' && u < 0.72) {
    toIdle(m, c, 1, 2.4, 'calm');
    return;
  }
  if (m.chance(0.35)) c.facing = -c.facing;
  toWalk(m, c, 2.2, 5, 'calm');
}

function startQuirk(m, c) {
  m.detachProps(c);
  const info = speciesInfo(c.species);
  c.state = 'quirk';
  c.quirkKind = info.quirk;
  c.quirkDuration = info.quirkDuration;
  c.stateTimer = info.quirkDuration;
  c.quirkProgress = 0;
  c.quirkBaseY = c.y;
  c.quirkParticleTimer = 0.12;
  c.quirkFlipped = false;
  c.vx = 0;
  c.vy = 0;
  clearWall(c);
  c.jellyWobbleT = 0;
  c.mood = info.quirk === 'zen_orange' || info.quirk === 'nibble_cone' ? 'cozy' : info.quirk === 'pounce' ? 'determined' : 'happy';
  c.silkAnchorY = info.quirk === 'silk_swing' ? Math.max(12, c.y - 2.2 * c.radius) : null;
}

function setTarget(c, x, y) {
  c.squashTargetX = x;
  c.squashTargetY = y;
}

function stepQuirk(m, c, dt) {
  const pile = validateGroundedSupport(m, c, { snapY: false });
  if (!pile) return;
  c.stateTimer -= dt;
  const q = clamp(1 - c.stateTimer / Math.max(0.2, c.quirkDuration), 0, 1);
  c.quirkProgress = q;
  const lo = pile.virtual ? 24 : pile.x + 12;
  const hi = pile.virtual ? m.width - 24 : rightOf(pile) - 12;
  const move = (v) => {
    c.vx = v;
    c.x = clamp(c.x + v * dt, Math.min(lo, hi), Math.max(lo, hi));
  };
  const s = c.scale;
  const base = c.quirkBaseY;
  let emit = null;
  let interval = 0.5;
  switch (c.quirkKind) {
    case 'pounce':
      if (q < 0.42) {
        setTarget(c, 1.22, 0.76);
      } else if (q < 0.86) {
        const k = (q - 0.42) / 0.44;
        move(c.facing * 72 * s);
        c.y = base - 20 * s * Math.sin(Math.PI * k);
        setTarget(c, 0.88, 1.16);
      } else {
        c.y = base;
        c.vx = 0;
        setTarget(c, 1.15, 0.86);
        emit = () => {
          m.emitParticles('sparkle', c.x, c.y - c.radius, 3);
          m.emitParticles('snow_puff', c.x, c.y - 2, 3);
        };
      }
      break;
    case 'silk_swing':
      c.swingAngle = 0.42 * Math.sin(3 * Math.PI * q);
      c.y = base - 10 * s * Math.sin(Math.PI * q);
      setTarget(c, 0.96, 1.05);
      interval = 0.45;
      emit = () => m.emitParticles('sparkle', c.x, c.y - c.radius, 2);
      break;
    case 'tongue_catch':
      c.y = base - 26 * s * Math.sin(Math.PI * q);
      if (q < 0.5) setTarget(c, 0.86, 1.18);
      else setTarget(c, 1.14, 0.86);
      interval = 0.38;
      emit = () => m.emitParticles('sparkle', c.x + 12 * c.facing, c.y - 1.4 * c.radius, 2);
      break;
    case 'zen_orange':
      setTarget(c, 1.12, 0.9);
      interval = 0.34;
      emit = () => m.emitParticles('steam', c.x, c.y - 1.7 * c.radius, 2);
      break;
    case 'sploot_slide':
      move(c.facing * 92 * s * (1 - 0.5 * q));
      setTarget(c, 1.24, 0.76);
      interval = 0.22;
      emit = () => {
        if (!pile.virtual && m.snowSim) m.snowSim.scoopSnowDustAt(c.x, pile.y, pile, 3);
        m.emitParticles('snow_puff', c.x - 10 * c.facing, c.y - 2, 2);
      };
      break;
    case 'nibble_cone': {
      const chew = 0.08 * Math.sin(10 * Math.PI * q);
      setTarget(c, 1.04 + chew, 0.96 - chew);
      interval = 0.42;
      emit = () => {
        for (let i = 0; i < 2; i++) m.emitParticles(m.chance(0.5) ? 'heart' : 'note', c.x, c.y - 1.4 * c.radius, 1);
      };
      break;
    }
    case 'tail_spin':
      c.y = base - 16 * s * Math.sin(Math.PI * q);
      c.swingAngle = 0.34 * Math.sin(4 * Math.PI * q);
      if (q >= 0.5 && !c.quirkFlipped) {
        c.quirkFlipped = true;
        c.facing = -c.facing;
      }
      interval = 0.32;
      emit = () => {
        m.emitParticles('sparkle', c.x, c.y - c.radius, 2);
        m.emitParticles('snow_puff', c.x, c.y - 2, 2);
      };
      break;
    case 'wool_roll':
      move(c.facing * 78 * s);
      c.swingAngle = 0.52 * Math.sin(4 * Math.PI * q) * c.facing;
      setTarget(c, 1.08, 0.92);
      interval = 0.24;
      emit = () => {
        if (!pile.virtual && m.snowSim) m.snowSim.scoopSnowDustAt(c.x, pile.y, pile, 3);
        m.emitParticles('snow_puff', c.x, c.y - 2, 2);
      };
      break;
    default:
      break;
  }
  if (emit) {
    c.quirkParticleTimer -= dt;
    if (c.quirkParticleTimer <= 0) {
      c.quirkParticleTimer = interval;
      emit();
    }
  }
  if (c.stateTimer > 0) return;
  c.y = base;
  c.vx = 0;
  c.vy = 0;
  c.quirkKind = null;
  c.quirkProgress = 0;
  c.silkAnchorY = null;
  setTarget(c, 1, 1);
  toIdle(m, c, 0.8, 1.8, 'calm');
}

function startBuildSnowman(m, c) {
  const sim = m.snowSim;
  if (!c.grounded || !sim || !sim.config.accumulate) return false;
  const pile = m.getPileById(c.pileId);
  if (!pile || pile.virtual || pile.dragCooldown > 0 || pile.width < 44) return false;
  const x = clamp(c.x + c.facing * (c.radius + 18), pile.x + 20, rightOf(pile) - 20);
  if (sim.getSnowmanStacks().some((s) => Math.abs(s.base.x - x) < 48 && Math.abs(s.base.y - (pile.y - s.base.r)) < 48)) return false;
  m.detachProps(c);
  c.state = 'build_snowman';
  c.stateTimer = 1;
  c.buildElapsed = 0;
  c.buildSpawned = false;
  c.buildTargetX = x;
  c.snowmanBuildCooldown = 34;
  c.vx = 0;
  c.vy = 0;
  c.mood = 'happy';
  return true;
}

function stepBuild(m, c, dt) {
  const pile = validateGroundedSupport(m, c);
  if (!pile) return;
  c.vx = 0;
  c.buildElapsed += dt;
  if (c.buildElapsed >= 0.4 && !c.buildSpawned) {
    c.buildSpawned = true;
    triggerPawWave(c);
    if (m.spawnSnowman(pile, c.buildTargetX)) {
      m.emitParticles('heart', c.buildTargetX, pile.y - 36, 4);
      m.emitParticles('sparkle', c.buildTargetX, pile.y - 32, 4);
    }
  }
  c.stateTimer -= dt;
  if (c.stateTimer <= 0) toIdle(m, c, 0.8, 1.6, 'happy');
}

function stepGreet(m, c, dt) {
  const pile = validateGroundedSupport(m, c, { snapY: false });
  if (!pile) return;
  c.vx = 0;
  c.mood = 'happy';
  const base = c.greetBaseY;
  if (c.y < base || c.vy < 0) {
    c.vy += GRAVITY * dt;
    c.y += c.vy * dt;
    if (c.y >= base && c.vy >= 0) {
      c.y = base;
      c.vy = 0;
      c.jellyWobbleT = 0.34;
    }
  }
  c.greetParticleTimer -= dt;
  if (c.greetParticleTimer <= 0) {
    c.greetParticleTimer = 0.45;
    for (let i = 0; i < 2; i++) m.emitParticles(m.chance(0.55) ? 'heart' : 'note', c.x, c.y - 1.4 * c.radius, 1);
  }
  c.stateTimer -= dt;
  if (c.stateTimer <= 0) {
    c.y = base;
    c.vy = 0;
    c.facing = -c.facing;
    toWalk(m, c, 2, 4.2);
  }
}

function tryStartSnowballFight(m, c) {
  if (m.fightCooldown > 0) return false;
  const other = m.companions.find((o) => o !== c && o.grounded && !o.dragging && (o.state === 'idle' || o.state === 'walk') &&
    Math.abs(o.y - c.y) <= 28 && Math.abs(o.x - c.x) >= 80 && Math.abs(o.x - c.x) <= 240);
  if (!other) return false;
  for (const [a, b, timer] of [[c, other, 0.4], [other, c, 0.9]]) {
    a.state = 'snowball_fight';
    a.stateTimer = 2.6;
    a.vx = 0;
    a.vy = 0;
    a.facing = sign(b.x - a.x);
    a.mood = 'happy';
    a.fightPartnerId = b.id;
    a.throwTimer = timer;
  }
  m.fightCooldown = 14;
  return true;
}

function stepFight(m, c, dt) {
  const pile = validateGroundedSupport(m, c);
  if (!pile) return;
  c.vx = 0;
  const partner = m.findCompanion(c.fightPartnerId);
  if (!partner || partner.state !== 'snowball_fight') {
    c.fightPartnerId = null;
    toIdle(m, c, 0.6, 1.3);
    return;
  }
  c.facing = sign(partner.x - c.x);
  c.throwTimer -= dt;
  if (c.throwTimer <= 0) {
    c.throwTimer = 1.2;
    launchMiniSnowball(m, c, partner);
    triggerPawWave(c);
    c.squashX = 1.16;
    c.squashY = 0.86;
  }
  c.stateTimer -= dt;
  if (c.stateTimer <= 0) {
    c.fightPartnerId = null;
    toWalk(m, c, 1.8, 3.8);
  }
}

function launchMiniSnowball(m, thrower, target) {
  const x = thrower.x + 0.65 * thrower.radius * thrower.facing;
  const y = thrower.y - 0.95 * thrower.radius;
  const dx = target.x - x;
  const dy = target.y - 0.85 * target.radius - y;
  const T = clamp(Math.hypot(dx, dy) / 260, 0.34, 0.72);
  return pushBounded(m.miniSnowballs, {
    id: m.nextId('mini'), throwerId: thrower.id, targetId: target.id, x, y, vx: dx / T, vy: (dy - 240 * T * T) / T,
    r: 4.5 * m.scale, alpha: 1, life: 0,
  }, MAX_MINI_SNOWBALLS);
}

function findReachableGiftForCompanion(m, c, pile, only = null) {
  if (boasting(c) || cheering(c) || !pile) return null;
  const [lo, hi] = walkableSpan(pile);
  let best = null;
  let bestD = Infinity;
  for (const g of only ? [only] : m.gifts) {
    if (!g.resting || g.arc || (g.claimedBy !== null && g.claimedBy !== c.id)) continue;
    if (Math.abs(g.y - c.y) > 44 || g.x < pile.x - 24 || g.x > rightOf(pile) + 24) continue;
    if (g.x < lo - 74 || g.x > hi + 74) continue;
    const d = Math.abs(g.x - c.x);
    if (d <= 360 && d < bestD) {
      best = g;
      bestD = d;
    }
  }
  return best;
}

function handleCompanionClaimGift(m, c, gift) {
  gift.claimedBy = c.id;
  c.giftTargetId = null;
  c.vx = 0;
  c.mood = 'happy';
  const tree = m.trees.find((t) => !t.falling && !t.dragging && t.giftsHung.length < TREE_HANG_SLOTS.length &&
    Math.abs(t.x - c.x) <= 420);
  if (tree && m.chance(0.8)) {
    const slot = TREE_HANG_SLOTS[tree.giftsHung.length];
    const end = { x: tree.x + slot.ox * tree.scale, y: tree.y + slot.oy * tree.scale };
    gift.arc = {
      kind: 'tree', treeId: tree.id, snowmanBaseId: null, companionId: c.id, start: { x: gift.x, y: gift.y }, end,
      arcHeight: Math.max(46, 0.24 * Math.abs(end.x - gift.x)), elapsed: 0, duration: 0.38,
    };
    gift.resting = false;
    c.facing = sign(tree.x - c.x);
    toIdle(m, c, 0.55, 0.55);
    triggerPawWave(c);
    return;
  }
  const sim = m.snowSim;
  const man = sim ? sim.getSnowmanStacks().find((s) => Math.abs(s.x - c.x) <= 280) : null;
  if (man && m.chance(0.38)) {
    const end = { x: man.x, y: (man.groundY + man.topY) / 2 };
    gift.arc = {
      kind: 'snowman', treeId: null, snowmanBaseId: man.base.id, companionId: c.id, start: { x: gift.x, y: gift.y }, end,
      arcHeight: Math.max(42, 0.22 * Math.hypot(end.x - gift.x, end.y - gift.y)), elapsed: 0, duration: 0.42,
    };
    gift.resting = false;
    c.facing = sign(man.x - c.x);
    toIdle(m, c, 0.6, 0.6);
    triggerPawWave(c);
    return;
  }
  if (m.chance(0.32)) {
    removeGift(m, gift);
    c.carriedGiftStyle = gift.style;
    c.boastTimer = 0.85;
    c.boastFlipTimer = 0.16;
    toIdle(m, c, 1, 1);
    triggerPawWave(c, 0.85);
    m.emitParticles('sparkle', c.x, c.y - 1.8 * c.radius, 4);
    return;
  }
  unwrapGift(m, gift, null, false);
  c.cheerHops = 3;
  c.cheerTimer = 0.06;
  toIdle(m, c, 1.2, 1.2);
  triggerPawWave(c, 0.9);
  m.emitParticles('heart', c.x, c.y - 1.4 * c.radius, 3);
}

function stepPoke(m, c, dt) {
  const pile = validateGroundedSupport(m, c, { snapY: false });
  if (!pile) return;
  c.vx = 0;
  c.stateTimer -= dt;
  const k = clamp(1 - c.stateTimer / Math.max(0.1, 0.55), 0, 1);
  c.y = c.pokeBaseY - 10 * c.scale * Math.sin(Math.PI * k);
  c.squashY = k < 0.45 ? 0.76 + (1.12 - 0.76) * (k / 0.45) : 1.12 + (1 - 1.12) * ((k - 0.45) / 0.55);
  c.squashX = 1 / c.squashY;
  if (c.stateTimer <= 0) {
    c.y = c.pokeBaseY;
    toIdle(m, c, 0.6, 1.4);
  }
}

function stepCannonState(m, c, dt) {
  if (c.grounded && !validateGroundedSupport(m, c)) return;
  c.vx = 0;
  c.vy = 0;
  c.stateTimer -= dt;
  const gone = !m.cannons.some((cn) => cn.id === c.cannonId);
  if (!gone && c.stateTimer > 0) return;
  c.cannonId = null;
  if (c.grounded) toIdle(m, c, 0.8, 1.8, 'happy');
  else enterFall(m, c, {});
}

export {
  triggerPawWave, detachCompanionProps, clearGiftState, stepCompanionCommon, stepCompanionState, chooseNextGroundedAction,
  startQuirk, startBuildSnowman, tryStartSnowballFight, launchMiniSnowball, findReachableGiftForCompanion,
  handleCompanionClaimGift, isClimbing,
};
