// The rules engine of one fishing line: charge, cast, wait, nibbles, bite and the reeling fight, stepped in
// small time steps. It draws and stores nothing; every random choice goes through the source passed in.
import { getFishingRodById, getCastDepthZone, pickFishForCast, rollFishShiny, rollFishWeight, normalizeFishWeight, getRarityMeta,
  DEFAULT_ROD_ID } from './fishingCatalog.js?v=1';
import { computeEffectiveFishingModifiers, MAX_DURABILITY_LOSS_REDUCTION } from './fishingWorkshop.js?v=1';

const CHARGE_HALF_PERIOD_SEC = 0.92;
const CAST_FLIGHT_SEC = 0.38;
const BITE_WINDOW_SEC = 3.2;
const IDLE_BITE_WINDOW_SEC = 3.6;
const IDLE_RECAST_DELAY_SEC = 2.6;
const DANGER_EDGE_THRESHOLD = 0.84;
const FISH_TELEGRAPH_SEC = 0.36;

const DAMPING = 3.45;
const PLAYER_PULL_GAIN = 4.15;
const MAX_SPEED = 2.15;
const FISH_FORCE_DIVISOR = 2.2;
const WALL_BOUNCE = -0.18;
const MAX_STEP_SEC = 0.05;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const defaultRandom = () => Math.random();
const rngOf = (random) => (typeof random === 'function' ? random : defaultRandom);
const RESTING = new Set(['idle', 'caught', 'escaped']);

function createReelState() {
  return {
    pos: 0, vel: 0, zoneHalf: 0.26, catchProgress: 0, lineDurability: 1, inSafeZone: true, inDangerZone: false, fishDir: 1,
    fishForce: 0, telegraphDir: 0, telegraphTimer: 0, burstTimer: 0, burstStrength: 1, playerPull: 0, tension: 0, elapsedSec: 0,
    durabilityLossReduction: 0,
  };
}

function createFishingSession({ idleMode = false, rodId = DEFAULT_ROD_ID, getCollectedShinyIds = null, getWorkshopState = null } = {}) {
  const idle = Boolean(idleMode);
  return {
    phase: 'idle', phaseElapsed: 0, idleMode: idle, idleRecastTimer: idle ? 0.65 : 0, rodId: getFishingRodById(rodId).id,
    getCollectedShinyIds: typeof getCollectedShinyIds === 'function' ? getCollectedShinyIds : null,
    getWorkshopState: typeof getWorkshopState === 'function' ? getWorkshopState : null, workshopSnapshot: null,
    chargePower: 0, chargeDir: 1, castPower: 0, castZone: 'shallow', isGoldenCast: false, castProgress: 0, castOriginMode: 'manual',
    catchMode: 'manual', waitTimer: 0, nibblesRemaining: 0, nibbleDuration: 0.42, biteRemainingSec: 0, activeFish: null,
    reel: createReelState(), escapeReason: null,
  };
}

function setEquippedRod(session, rodId) {
  if (session) session.rodId = getFishingRodById(rodId).id;
}

function setWorkshopState(session, workshop) {
  if (session) session.workshopSnapshot = workshop !== null && typeof workshop === 'object' ? workshop : null;
}

function resetToIdle(session) {
  Object.assign(session, {
    phase: 'idle', phaseElapsed: 0, chargePower: 0, castProgress: 0, biteRemainingSec: 0, chargeDir: 1, activeFish: null,
    escapeReason: null, reel: createReelState(),
  });
  if (session.idleMode) session.idleRecastTimer = 0.85;
}

function setIdleMode(session, on) {
  const flag = Boolean(on);
  session.idleMode = flag;
  if (!flag) {
    session.idleRecastTimer = 0;
    return;
  }
  if (session.phase === 'idle') session.idleRecastTimer = 0.55;
  else if (session.phase === 'caught' || session.phase === 'escaped') session.idleRecastTimer = IDLE_RECAST_DELAY_SEC;
  else if (session.phase === 'biting') session.biteRemainingSec = Math.max(session.biteRemainingSec, 0.6 * IDLE_BITE_WINDOW_SEC);
}

function startCharging(session) {
  if (!RESTING.has(session.phase)) return false;
  resetToIdle(session);
  Object.assign(session, { phase: 'charging', chargePower: 0.05, chargeDir: 1, castOriginMode: 'manual', catchMode: 'manual' });
  return true;
}

function beginHoldCastFromCurrentPhase(session) {
  let recalled = false;
  if (session.phase === 'waiting' || session.phase === 'nibbling' || session.phase === 'casting') {
    resetToIdle(session);
    recalled = true;
  }
  const started = startCharging(session);
  return { started, recalledFromWait: recalled && started };
}

function currentWorkshop(session) {
  if (session.getWorkshopState) {
    try {
      return session.getWorkshopState() ?? null;
    } catch {
      return null;
    }
  }
  return session.workshopSnapshot;
}

function castWithPower(session, rawPower, random, mode, collectedShinyIds) {
  const rnd = rngOf(random);
  const power = finite(rawPower) ? clamp(rawPower, 0.08, 1) : 0.08;
  const manual = mode === 'manual';
  const rod = getFishingRodById(session.rodId || DEFAULT_ROD_ID);
  const workshop = currentWorkshop(session);
  const golden = manual && getCastDepthZone(power).isGoldenCast;
  const modifiers = computeEffectiveFishingModifiers({
    rod, workshop, baitId: manual && workshop ? workshop.equippedBaitId : null, isGoldenCast: golden, requireBaitStock: true,
  });
  const rollOptions = { allowGolden: manual, rodId: rod.id, modifiers };
  const isShiny = manual ? rollFishShiny(power, rnd, { ...rollOptions, allowShiny: true }) : false;
  let collected = collectedShinyIds;
  if (collected == null && session.getCollectedShinyIds) {
    try {
      collected = session.getCollectedShinyIds();
    } catch {
      collected = null;
    }
  }
  const pick = pickFishForCast(power, rnd, { ...rollOptions, isShiny, collectedShinyIds: collected });
  const weight = rollFishWeight(pick.species, power, rnd, rollOptions);
  Object.assign(session, {
    castPower: power, castZone: pick.castZone, isGoldenCast: pick.isGoldenCast, castProgress: 0, castOriginMode: mode, catchMode: mode,
    phase: 'casting', phaseElapsed: 0, escapeReason: null,
    activeFish: {
      species: pick.species, weightKg: weight.weightKg, weightNorm: weight.weightNorm, sizeTier: weight.sizeTier, isShiny,
      isGiant: weight.isGiant, baitIdUsed: modifiers.activeBaitId, pityTriggered: manual && isShiny && modifiers.pityGuaranteed,
      durabilityLossReduction: modifiers.durabilityLossReduction, effectiveSafeZoneBonus: modifiers.safeZoneBonus,
    },
  });
  session.nibblesRemaining = rnd() < 0.5 ? 2 : 1;
  session.waitTimer = manual ? 0.95 + rnd() * 1.35 : 2.2 + rnd() * 2.8;
  return true;
}

function releaseCast(session, random = defaultRandom, { collectedShinyIds = null } = {}) {
  if (session.phase !== 'charging') return false;
  return castWithPower(session, session.chargePower, random, 'manual', collectedShinyIds);
}

function triggerIdleCast(session, random = defaultRandom) {
  if (!session.idleMode || !RESTING.has(session.phase)) return false;
  const rnd = rngOf(random);
  resetToIdle(session);
  return castWithPower(session, 0.14 + rnd() * 0.67, rnd, 'idle', null);
}

function startReelingFromBite(session, random = defaultRandom) {
  const fish = session.activeFish;
  if (session.phase !== 'biting' || !fish) return false;
  const rnd = rngOf(random);
  const rod = getFishingRodById(session.rodId);
  const bonus = finite(fish.effectiveSafeZoneBonus) ? fish.effectiveSafeZoneBonus : (finite(rod.safeZoneBonus) ? rod.safeZoneBonus : 0);
  const reduction = clamp(finite(fish.durabilityLossReduction) ? fish.durabilityLossReduction : 0, 0, MAX_DURABILITY_LOSS_REDUCTION);
  const w = normalizeFishWeight(fish.species, fish.weightKg);
  const zoneHalf = clamp(getRarityMeta(fish.species?.rarity).safeZoneHalf + bonus - w * 0.012, 0.18, 0.42);
  const d = rnd() < 0.5 ? -1 : 1;
  Object.assign(session, { phase: 'reeling', phaseElapsed: 0, biteRemainingSec: 0, catchMode: 'manual' });
  session.reel = {
    ...createReelState(), pos: d * 0.04, vel: d * 0.1, zoneHalf, catchProgress: 0.2, fishDir: d, telegraphDir: d,
    burstTimer: 0.65 + rnd() * 0.45, burstStrength: 0.85, tension: 0.28, durabilityLossReduction: reduction,
  };
  return true;
}

function handlePrimaryTap(session, random = defaultRandom) {
  if (session.phase === 'biting') return { action: startReelingFromBite(session, random) ? 'hooked' : 'noop' };
  if (session.phase === 'waiting' || session.phase === 'nibbling') {
    resetToIdle(session);
    return { action: 'recalled_early' };
  }
  return { action: 'noop' };
}

function emptyResult(session) {
  return {
    castLanded: false, autoCastStarted: false, nibbleTriggered: false, biteTriggered: false, enteredDanger: false, caught: false,
    autoCaught: false, catchMode: session.catchMode, escaped: false, escapeReason: null,
  };
}

function endFight(session, result, phase) {
  session.phase = phase;
  session.phaseElapsed = 0;
  if (session.idleMode) session.idleRecastTimer = IDLE_RECAST_DELAY_SEC;
  return result;
}

function stepReel(session, dt, pull, rnd, result) {
  const r = session.reel;
  const fish = session.activeFish;
  const w = normalizeFishWeight(fish?.species, fish?.weightKg);
  const meta = getRarityMeta(fish?.species?.rarity);
  const strength = finite(fish?.species?.pullStrength) ? fish.species.pullStrength : 0.7;
  const agility = finite(fish?.species?.pullAgility) ? fish.species.pullAgility : 1;
  r.elapsedSec += dt;
  r.playerPull = clamp(finite(pull) ? pull : 0, -1, 1);
  if (r.telegraphTimer > 0) {
    r.telegraphTimer -= dt;
    if (r.telegraphTimer <= 0) {
      r.telegraphTimer = 0;
      if (r.telegraphDir !== 0) r.fishDir = r.telegraphDir;
    }
  } else {
    r.burstTimer -= dt;
    if (r.burstTimer <= 0) {
      r.telegraphDir = rnd() < 0.72 ? -r.fishDir : r.fishDir;
      r.telegraphTimer = FISH_TELEGRAPH_SEC;
      r.burstTimer = clamp(1.22 / agility, 0.52, 1.42) * (0.68 + rnd() * 0.62);
      r.burstStrength = 0.78 + rnd() * 0.44;
    }
  }
  const g = r.telegraphTimer > 0 ? 0.32 : 1;
  const y = r.fishDir * 1.34 * strength * (0.88 + 0.26 * w) * r.burstStrength * g * (1 + 0.12 * Math.sin(r.elapsedSec * (4.4 + 1.9 * agility)));
  r.fishForce = clamp(y / FISH_FORCE_DIVISOR, -1, 1);
  r.vel = clamp(r.vel + (y + PLAYER_PULL_GAIN * r.playerPull - DAMPING * r.vel) * dt, -MAX_SPEED, MAX_SPEED);
  r.pos += r.vel * dt;
  if (r.pos <= -1) {
    r.pos = -1;
    r.vel = Math.max(0, WALL_BOUNCE * r.vel);
  } else if (r.pos >= 1) {
    r.pos = 1;
    r.vel = Math.min(0, WALL_BOUNCE * r.vel);
  }
  const D = Math.abs(r.pos);
  const wasDanger = r.inDangerZone;
  r.inSafeZone = D <= r.zoneHalf;
  r.inDangerZone = D >= DANGER_EDGE_THRESHOLD;
  if (r.inDangerZone && !wasDanger) result.enteredDanger = true;
  r.tension = clamp(0.24 + 0.52 * D + 0.2 * Math.abs(r.playerPull), 0.14, 1);
  const hold = meta.holdDurationSec + 0.28 * w;
  if (r.inSafeZone) {
    r.catchProgress = clamp(r.catchProgress + dt / hold, 0, 1);
    r.lineDurability = clamp(r.lineDurability + 0.26 * dt, 0, 1);
  } else {
    const over = clamp((D - r.zoneHalf) / (1 - r.zoneHalf), 0, 1);
    r.catchProgress = Math.max(0, r.catchProgress - dt * (0.028 + 0.055 * over));
  }
  if (r.inDangerZone) {
    const e = clamp((D - DANGER_EDGE_THRESHOLD) / 0.16, 0.25, 1);
    r.lineDurability = Math.max(0, r.lineDurability - dt * (0.28 + 0.24 * e) * (1 - r.durabilityLossReduction));
  }
  if (r.catchProgress >= 1) {
    session.catchMode = 'manual';
    Object.assign(result, { caught: true, catchMode: 'manual' });
    return endFight(session, result, 'caught');
  }
  if (r.lineDurability <= 0) {
    session.escapeReason = 'line_snapped';
    Object.assign(result, { escaped: true, escapeReason: 'line_snapped' });
    return endFight(session, result, 'escaped');
  }
  return result;
}

function stepFishingSession(session, dt, { playerPull = 0, rng = defaultRandom, pauseIdleRecast = false } = {}) {
  const step = clamp(finite(dt) ? dt : 0, 0, MAX_STEP_SEC);
  const result = emptyResult(session);
  if (step <= 0) return result;
  const rnd = rngOf(rng);
  session.phaseElapsed += step;
  const { phase } = session;
  if (session.idleMode && RESTING.has(phase)) {
    if (!pauseIdleRecast) {
      session.idleRecastTimer -= step;
      if (session.idleRecastTimer <= 0 && triggerIdleCast(session, rnd)) {
        result.autoCastStarted = true;
        result.catchMode = session.catchMode;
      }
    }
    return result;
  }
  switch (phase) {
    case 'charging': {
      session.chargePower += session.chargeDir * step / CHARGE_HALF_PERIOD_SEC;
      if (session.chargePower >= 1) {
        session.chargePower = 1;
        session.chargeDir = -1;
      } else if (session.chargePower <= 0.04) {
        session.chargePower = 0.04;
        session.chargeDir = 1;
      }
      break;
    }
    case 'casting':
      session.castProgress = clamp(session.phaseElapsed / CAST_FLIGHT_SEC, 0, 1);
      if (session.castProgress >= 1) {
        session.phase = 'waiting';
        session.phaseElapsed = 0;
        result.castLanded = true;
      }
      break;
    case 'waiting':
      session.waitTimer -= step;
      if (session.waitTimer <= 0) {
        session.phaseElapsed = 0;
        if (session.nibblesRemaining > 0) {
          session.nibblesRemaining -= 1;
          session.phase = 'nibbling';
          session.nibbleDuration = 0.36 + rnd() * 0.16;
          result.nibbleTriggered = true;
        } else {
          session.phase = 'biting';
          session.biteRemainingSec = session.idleMode ? IDLE_BITE_WINDOW_SEC : BITE_WINDOW_SEC;
          result.biteTriggered = true;
        }
      }
      break;
    case 'nibbling':
      if (session.phaseElapsed >= session.nibbleDuration) {
        session.phase = 'waiting';
        session.phaseElapsed = 0;
        session.waitTimer = 0.62 + rnd() * 0.88;
      }
      break;
    case 'biting':
      session.biteRemainingSec = Math.max(0, session.biteRemainingSec - step);
      if (session.biteRemainingSec <= 0) {
        if (session.idleMode && session.castOriginMode === 'idle') {
          session.catchMode = 'idle';
          Object.assign(result, { caught: true, autoCaught: true, catchMode: 'idle' });
          return endFight(session, result, 'caught');
        }
        session.escapeReason = 'missed_bite';
        Object.assign(result, { escaped: true, escapeReason: 'missed_bite' });
        return endFight(session, result, 'escaped');
      }
      break;
    case 'reeling':
      return stepReel(session, step, playerPull, rnd, result);
    default:
      break;
  }
  return result;
}

function advanceBackgroundIdleFishing(session, seconds, { rng = defaultRandom, maxStepSec = 5 } = {}) {
  const empty = { catches: [], castStartedCount: 0 };
  if (!session || !session.idleMode || !finite(seconds) || seconds <= 0) return empty;
  const cap = finite(maxStepSec) && maxStepSec > 0 ? clamp(maxStepSec, 0.05, 3600) : 5;
  // Time past the cap is dropped: a long pause does not replay its missed catches.
  let left = clamp(seconds, 0, cap);
  const catches = [];
  let castStartedCount = 0;
  while (left > 1e-9) {
    const dt = Math.min(MAX_STEP_SEC, left);
    left -= dt;
    const fish = session.activeFish;
    const r = stepFishingSession(session, dt, { rng });
    if (r.autoCastStarted) castStartedCount += 1;
    if (r.caught && fish) {
      catches.push({ species: fish.species, weightKg: fish.weightKg, isShiny: fish.isShiny, isGoldenCast: session.isGoldenCast,
        catchMode: r.catchMode === 'manual' ? 'manual' : 'idle' });
    }
  }
  return { catches, castStartedCount };
}

export {
  CHARGE_HALF_PERIOD_SEC, CAST_FLIGHT_SEC, BITE_WINDOW_SEC, IDLE_BITE_WINDOW_SEC, IDLE_RECAST_DELAY_SEC, DANGER_EDGE_THRESHOLD,
  FISH_TELEGRAPH_SEC, createReelState, createFishingSession, setEquippedRod, setWorkshopState, resetToIdle, setIdleMode, startCharging,
  beginHoldCastFromCurrentPhase, releaseCast, triggerIdleCast, startReelingFromBite, handlePrimaryTap, stepFishingSession,
  advanceBackgroundIdleFishing,
};
