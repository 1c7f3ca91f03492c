// The restaurant session: orders, ingredient picks, heat locks, serving, timers, endless waves and stage stars.
// A session is a plain object that the functions change in place; every random draw uses the source passed in.
import {
  getDishById, getStageById, getStageIngredients, getEndlessWaveConfig, buildPracticeStageConfig, getDishGradeMeta,
  isValidDishId,
} from './restaurantCatalog.js?v=1';

const SERVING_ANIM_SEC = 0.42;
const SERVING_INPUT_BUFFER_WINDOW_SEC = 0.28;
const COOKING_START_GRACE_SEC = 0.16;
const LATER_STEP_START_GRACE_SEC = 0.08;
const FIRE_LOCK_HOLD_SEC = 0.07;
const FIRE_HITSTOP_SEC = 0.07;
const FIRE_RAMP_SEC = 0.14;
const FIRE_MISS_RECOVER_SEC = 0.18;
const RESUME_COOKING_GRACE_SEC = 0.45;
const MIN_GOOD_WINDOW_SEC = 0.145;
const MIN_PERFECT_WINDOW_SEC = 0.068;
const HEAT_STEP_SPEED_SLOPE = 0.045;
const HEAT_STEP_DRIFT_SLOPE = 0.06;
const WRONG_INGREDIENT_PENALTY_SEC = 1;
const FIRE_MISS_PENALTY_SEC = 1.5;
const PERFECT_FIRE_BONUS_SEC = 1.5;
const VIP_CLEAR_TIME_BONUS_SEC = 2;
const ENDLESS_SERVE_TIME_BONUS_SEC = 5;
const ENDLESS_PERFECT_SERVE_EXTRA_SEC = 1.5;
const ENDLESS_MAX_TIMER_SEC = 60;
const LOCK_FLASH_SEC = 0.24;
const MAX_STEP_SEC = 0.1;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const rngOf = (rng) => (typeof rng === 'function' ? rng : Math.random);
const ACTIVE = new Set(['ingredients', 'cooking']);

function pickDish(pool, avoid, rng) {
  const ids = (Array.isArray(pool) ? pool : []).filter(isValidDishId);
  if (ids.length === 0) return 'sunny_egg';
  if (ids.length === 1) return ids[0];
  const others = ids.filter((id) => id !== avoid);
  const from = others.length ? others : ids;
  return from[Math.floor(Math.min(rngOf(rng)(), 0.999999) * from.length)];
}

function makeOrder(dishId, config, sequence) {
  const dish = getDishById(dishId) || getDishById('sunny_egg');
  const heatSteps = clamp(dish.heatSteps, config.minHeatSteps || 1, config.maxHeatSteps || 4);
  const vipEvery = Number(config.vipEvery) || 0;
  const vipTime = Number(config.vipTimeSec) || 0;
  const isVip = vipEvery > 0 && vipTime > 0 && sequence > 1 && sequence % vipEvery === 0;
  return {
    dishId: dish.id, name: dish.name, recipe: [...dish.recipe], heatSteps, tier: dish.tier, accent: dish.accent, isVip,
    vipTimeLimitSec: isVip ? vipTime : 0, vipRemainingSec: isVip ? vipTime : 0, sequence,
  };
}

function createHeat() {
  return {
    needlePos: 0.06, prevNeedlePos: 0.06, needleDir: 1, speed: 0, zoneCenter: 0.5, goodHalf: 0, perfectHalf: 0,
    zoneDriftSpeed: 0, zoneDriftDir: -1, currentStep: 0, totalSteps: 1, lastGrade: null, startGraceSec: 0, rampSec: 0,
    lockHoldSec: 0, pendingNextStep: false, hitstopSec: 0, missRecoverSec: 0, resumeGraceSec: 0, lastLockedPos: -1,
    lastLockFlashSec: 0, lastLockGrade: null,
  };
}

// Sets up heat step `step` of the current dish: speeds grow with the steps done, zones keep a minimum travel time.
function setupHeatStep(session, step, totalSteps, rng) {
  const heat = session.heat;
  const cfg = session.stage;
  const v = cfg.needleSpeed * (1 + HEAT_STEP_SPEED_SLOPE * step);
  const d = cfg.zoneDriftSpeed > 0 ? cfg.zoneDriftSpeed * (1 + HEAT_STEP_DRIFT_SLOPE * step) : 0;
  const e = Math.max(0.4, v + d);
  const g0 = clamp(cfg.goodZoneWidth, 0.12, 0.42);
  const p0 = clamp(cfg.perfectZoneWidth, 0.052, 0.65 * g0);
  const good = clamp(Math.max(g0, MIN_GOOD_WINDOW_SEC * e), 0.14, 0.42);
  const perfect = clamp(Math.max(p0, MIN_PERFECT_WINDOW_SEC * e), 0.06, 0.65 * good);
  const random = rngOf(rng);
  const center = step === 0 ? 0.5 + (random() - 0.5) * 0.14
    : clamp(0.26 + 0.48 * random(), good / 2 + 0.07, 1 - good / 2 - 0.07);
  const even = step % 2 === 0;
  Object.assign(heat, {
    needlePos: even ? 0.06 : 0.94, needleDir: even ? 1 : -1, speed: v, zoneCenter: center, goodHalf: good / 2,
    perfectHalf: perfect / 2, zoneDriftSpeed: d, zoneDriftDir: even ? -1 : 1, currentStep: step, totalSteps,
    startGraceSec: step === 0 ? COOKING_START_GRACE_SEC : LATER_STEP_START_GRACE_SEC, rampSec: FIRE_RAMP_SEC,
    lockHoldSec: 0, pendingNextStep: false, hitstopSec: 0, missRecoverSec: 0, resumeGraceSec: 0, lastLockedPos: -1,
  });
  heat.prevNeedlePos = heat.needlePos;
}

function resetDish(session) {
  Object.assign(session, { ingredientCursor: 0, addedIngredients: [], dishMistakes: 0, dishHadMiss: false, dishPerfectSteps: 0 });
}

function feedback(session, type, text) {
  session.feedbackSeq += 1;
  session.lastFeedback = { type, text, seq: session.feedbackSeq };
}

function resolveConfig(stageId, endless, practiceDishId) {
  if (isValidDishId(practiceDishId)) return { mode: 'practice', config: buildPracticeStageConfig(practiceDishId) };
  if (endless) return { mode: 'endless', config: getEndlessWaveConfig(0) };
  return { mode: 'stage', config: getStageById(stageId) };
}

function createRestaurantSession({ stageId = 1, endless = false, practiceDishId = null, autoStart = false, rng } = {}) {
  const { mode, config } = resolveConfig(stageId, endless, practiceDishId);
  const random = rngOf(rng);
  const session = {
    mode, endless: mode === 'endless', practice: mode === 'practice',
    practiceDishId: mode === 'practice' ? config.practiceDishId : null,
    stageId: mode === 'stage' ? config.id : mode === 'endless' ? 0 : -1,
    stage: config, availableIngredients: getStageIngredients(config),
    phase: autoStart ? 'ingredients' : 'ready', phaseElapsed: 0,
    timeLimitSec: config.timeLimitSec, timeRemainingSec: config.timeLimitSec, elapsedPlaySec: 0,
    targetOrders: mode === 'stage' ? config.targetOrders : Infinity, ordersServed: 0, orderSeq: 1, vipOrdersCleared: 0,
    score: 0, combo: 0, maxCombo: 0, mistakes: 0, perfectFires: 0, starsEarned: 0,
    gradeCounts: { perfect: 0, tasty: 0, pass: 0, burnt: 0 },
    currentOrder: null, nextOrder: null,
    ingredientCursor: 0, addedIngredients: [], dishMistakes: 0, dishHadMiss: false, dishPerfectSteps: 0,
    lastServedDish: null, lastServedGrade: null,
    heat: createHeat(), bufferedSlotIndex: -1, servingProgress: 0, orderSlideProgress: 1,
    lastFeedback: null, feedbackSeq: 0,
  };
  const first = pickDish(config.dishPool, null, random);
  session.currentOrder = makeOrder(first, config, 1);
  if (session.targetOrders > 1) session.nextOrder = makeOrder(pickDish(config.dishPool, first, random), config, 2);
  setupHeatStep(session, 0, session.currentOrder.heatSteps, random);
  return session;
}

function startRestaurantSession(session) {
  if (!session || session.phase !== 'ready') return false;
  session.phase = 'ingredients';
  session.phaseElapsed = 0;
  return true;
}

function loseTime(session, seconds) {
  session.timeRemainingSec = Math.max(0, session.timeRemainingSec - seconds);
  if (session.timeRemainingSec > 0) return false;
  session.phase = 'failed';
  session.phaseElapsed = 0;
  return true;
}

function selectIngredientBySlot(session, slotIndex, rng) {
  const slot = Number.isInteger(slotIndex) ? session.availableIngredients[slotIndex] : undefined;
  if (!slot) return { ok: false, action: 'noop' };
  if (session.phase === 'serving') {
    if (SERVING_ANIM_SEC - session.phaseElapsed > SERVING_INPUT_BUFFER_WINDOW_SEC) return { ok: false, action: 'noop' };
    session.bufferedSlotIndex = slotIndex;
    return { ok: true, action: 'buffered', slotIndex };
  }
  startRestaurantSession(session);
  if (session.phase !== 'ingredients') return { ok: false, action: 'noop' };
  const order = session.currentOrder;
  const expectedId = order.recipe[session.ingredientCursor];
  const stepIndex = session.ingredientCursor;
  if (slot.id !== expectedId) {
    session.mistakes += 1;
    session.dishMistakes += 1;
    session.combo = 0;
    if (session.practice) {
      feedback(session, 'ingredient_wrong', '放错食材了');
      return { ok: false, action: 'ingredient_wrong', ingredientId: slot.id, expectedId };
    }
    feedback(session, 'ingredient_wrong', `放错了 -${WRONG_INGREDIENT_PENALTY_SEC}s`);
    const timedOut = loseTime(session, WRONG_INGREDIENT_PENALTY_SEC);
    return { ok: false, action: timedOut ? 'timeout' : 'ingredient_wrong', ingredientId: slot.id, expectedId };
  }
  session.addedIngredients.push(slot.id);
  session.ingredientCursor += 1;
  session.score += 20;
  if (session.ingredientCursor >= order.recipe.length) {
    session.phase = 'cooking';
    session.phaseElapsed = 0;
    setupHeatStep(session, 0, order.heatSteps, rng);
    feedback(session, 'ready_fire', '按 Space 控火！');
    return { ok: true, action: 'enter_cooking', ingredientId: slot.id, stepIndex };
  }
  feedback(session, 'ingredient_ok', '+1');
  return { ok: true, action: 'ingredient_added', ingredientId: slot.id, stepIndex };
}

function selectIngredientById(session, ingredientId, rng) {
  const index = session.availableIngredients.findIndex((s) => s.id === ingredientId);
  return selectIngredientBySlot(session, index, rng);
}

function evaluateDishGrade({ dishMistakes = 0, dishPerfectSteps = 0, totalHeatSteps = 1 } = {}) {
  if (dishMistakes <= 0) return dishPerfectSteps >= totalHeatSteps ? 'perfect' : 'tasty';
  return dishMistakes === 1 ? 'pass' : 'burnt';
}

function serveDish(session, lockGrade) {
  const order = session.currentOrder;
  const dishGrade = evaluateDishGrade({
    dishMistakes: session.dishMistakes, dishPerfectSteps: session.dishPerfectSteps, totalHeatSteps: session.heat.totalSteps,
  });
  session.phase = 'serving';
  session.phaseElapsed = 0;
  session.servingProgress = 0;
  if (dishGrade === 'burnt') session.combo = 0;
  else {
    session.combo += 1;
    session.maxCombo = Math.max(session.maxCombo, session.combo);
  }
  session.ordersServed += 1;
  session.gradeCounts[dishGrade] += 1;
  const vipCleared = order.isVip && order.vipRemainingSec > 0 && dishGrade !== 'burnt';
  if (vipCleared) session.vipOrdersCleared += 1;
  const meta = getDishGradeMeta(dishGrade);
  const dishScore = Math.round((100 + 15 * session.combo) * meta.scoreMultiplier);
  session.score += vipCleared ? dishScore * 2 : dishScore;
  if (session.endless) {
    const serveBonus = session.stage.serveBonusSec || ENDLESS_SERVE_TIME_BONUS_SEC;
    const gain = dishGrade === 'burnt' ? Math.max(1.8, 0.55 * serveBonus)
      : serveBonus + (dishGrade === 'perfect' ? ENDLESS_PERFECT_SERVE_EXTRA_SEC : 0) + (vipCleared ? VIP_CLEAR_TIME_BONUS_SEC : 0);
    session.timeRemainingSec = Math.min(ENDLESS_MAX_TIMER_SEC, session.timeRemainingSec + gain);
  } else if (session.mode === 'stage' && vipCleared) {
    session.timeRemainingSec = Math.min(session.timeLimitSec, session.timeRemainingSec + VIP_CLEAR_TIME_BONUS_SEC);
  }
  session.lastServedDish = order.dishId;
  session.lastServedGrade = dishGrade;
  feedback(session, `serve_${dishGrade}`, `${vipCleared ? 'VIP双倍 · ' : ''}${meta.label}！`);
  return {
    ok: true, action: 'dish_cooked', grade: lockGrade, dishGrade, dishId: order.dishId,
    allPerfect: dishGrade === 'perfect', vipCleared, combo: session.combo, ordersServed: session.ordersServed,
  };
}

function triggerFireStop(session, rng) {
  if (startRestaurantSession(session)) return { ok: true, action: 'started' };
  if (session.phase !== 'cooking') return { ok: false, action: 'noop' };
  const heat = session.heat;
  if (heat.lockHoldSec > 0 || heat.pendingNextStep) return { ok: false, action: 'grace_noop' };
  const distance = Math.abs(heat.needlePos - heat.zoneCenter);
  const grade = distance <= heat.perfectHalf ? 'perfect' : distance <= heat.goodHalf ? 'good' : 'miss';
  if (grade === 'miss' && (heat.startGraceSec > 0 || heat.resumeGraceSec > 0 || heat.hitstopSec > 0 || heat.missRecoverSec > 0)) {
    return { ok: false, action: 'grace_noop' };
  }
  if (grade !== 'miss') heat.resumeGraceSec = 0;
  Object.assign(heat, { lastLockedPos: heat.needlePos, lastGrade: grade, lastLockGrade: grade, lastLockFlashSec: LOCK_FLASH_SEC });
  if (grade === 'miss') {
    session.mistakes += 1;
    session.dishMistakes += 1;
    session.dishHadMiss = true;
    session.combo = 0;
    if (session.practice) feedback(session, 'fire_miss', '火候偏了，再试');
    else {
      feedback(session, 'fire_miss', `火候偏了 -${FIRE_MISS_PENALTY_SEC}s`);
      if (loseTime(session, FIRE_MISS_PENALTY_SEC)) return { ok: false, action: 'timeout', grade };
    }
    heat.needleDir = heat.zoneCenter >= heat.needlePos ? 1 : -1;
    heat.missRecoverSec = FIRE_MISS_RECOVER_SEC;
    return { ok: false, action: 'fire_miss', grade };
  }
  if (grade === 'perfect') {
    session.perfectFires += 1;
    session.dishPerfectSteps += 1;
    if (!session.practice) {
      const cap = session.endless ? ENDLESS_MAX_TIMER_SEC : session.timeLimitSec;
      session.timeRemainingSec = Math.min(cap, session.timeRemainingSec + PERFECT_FIRE_BONUS_SEC);
    }
    session.score += 60;
  } else session.score += 35;
  const completedStep = heat.currentStep + 1;
  if (completedStep < heat.totalSteps) {
    heat.currentStep = completedStep;
    heat.lockHoldSec = FIRE_LOCK_HOLD_SEC;
    heat.hitstopSec = FIRE_HITSTOP_SEC;
    heat.pendingNextStep = true;
    feedback(session, grade === 'perfect' ? 'fire_perfect' : 'fire_good', grade === 'perfect' ? '完美翻炒！继续' : '不错！再翻一次');
    return { ok: true, action: 'fire_step_ok', grade, completedStep, remainingSteps: heat.totalSteps - completedStep };
  }
  return serveDish(session, grade);
}

function evaluateStageStars(session) {
  if (!session || session.mode !== 'stage' || session.ordersServed < session.targetOrders || !(session.timeLimitSec > 0)) return 0;
  const r = session.timeRemainingSec / session.timeLimitSec;
  if (r >= 0.4 && session.mistakes <= 1) return 3;
  if (r >= 0.25 && session.mistakes <= 3) return 2;
  return 1;
}

function advanceToNextOrder(session, rng) {
  if (session.mode === 'stage' && session.ordersServed >= session.targetOrders) {
    session.phase = 'cleared';
    session.phaseElapsed = 0;
    session.starsEarned = evaluateStageStars(session);
    feedback(session, 'stage_clear', `通关！${'★'.repeat(session.starsEarned)}`);
    return { type: 'stage_cleared', stars: session.starsEarned };
  }
  let waveChanged = false;
  if (session.endless) {
    const wave = getEndlessWaveConfig(session.ordersServed);
    if (wave.wave !== session.stage.wave) {
      waveChanged = true;
      session.stage = wave;
      session.availableIngredients = getStageIngredients(wave);
    }
  }
  const random = rngOf(rng);
  const config = session.stage;
  session.orderSeq += 1;
  const previous = session.currentOrder ? session.currentOrder.dishId : null;
  session.currentOrder = !waveChanged && session.nextOrder ? session.nextOrder
    : makeOrder(pickDish(config.dishPool, previous, random), config, session.orderSeq);
  const moreRemain = session.targetOrders - session.ordersServed > 1;
  session.nextOrder = moreRemain
    ? makeOrder(pickDish(config.dishPool, session.currentOrder.dishId, random), config, session.orderSeq + 1) : null;
  resetDish(session);
  setupHeatStep(session, 0, session.currentOrder.heatSteps, random);
  session.phase = 'ingredients';
  session.phaseElapsed = 0;
  session.servingProgress = 0;
  session.orderSlideProgress = 0;
  const buffered = session.bufferedSlotIndex;
  session.bufferedSlotIndex = -1;
  let applied = -1;
  let bufferedResult = null;
  const slot = session.availableIngredients[buffered];
  if (buffered >= 0 && !waveChanged && slot && slot.id === session.currentOrder.recipe[0]) {
    bufferedResult = selectIngredientBySlot(session, buffered, random);
    applied = buffered;
  }
  return { type: 'next_order', dishId: session.currentOrder.dishId, waveChanged, bufferedSlotIndex: applied, bufferedResult };
}

function reflect(pos, dir, lo, hi) {
  if (pos < lo) return [lo + (lo - pos), 1];
  if (pos > hi) return [hi - (pos - hi), -1];
  return [pos, dir];
}

function stepCooking(session, dt, rng) {
  const heat = session.heat;
  heat.lastLockFlashSec = Math.max(0, heat.lastLockFlashSec - dt);
  if (heat.lockHoldSec > 0) {
    heat.lockHoldSec = Math.max(0, heat.lockHoldSec - dt);
    heat.hitstopSec = Math.max(0, heat.hitstopSec - dt);
    if (heat.lockHoldSec <= 0 && heat.pendingNextStep) setupHeatStep(session, heat.currentStep, heat.totalSteps, rng);
    return;
  }
  let factor = 1;
  if (heat.rampSec > 0) {
    factor = Math.min(factor, 0.5 + 0.5 * (1 - heat.rampSec / FIRE_RAMP_SEC));
    heat.rampSec = Math.max(0, heat.rampSec - dt);
  }
  if (heat.missRecoverSec > 0) {
    factor = Math.min(factor, 0.55);
    heat.missRecoverSec = Math.max(0, heat.missRecoverSec - dt);
  }
  if (heat.resumeGraceSec > 0) {
    factor = Math.min(factor, 0.35);
    heat.resumeGraceSec = Math.max(0, heat.resumeGraceSec - dt);
  }
  heat.startGraceSec = Math.max(0, heat.startGraceSec - dt);
  heat.hitstopSec = Math.max(0, heat.hitstopSec - dt);
  heat.prevNeedlePos = heat.needlePos;
  [heat.needlePos, heat.needleDir] = reflect(heat.needlePos + heat.needleDir * heat.speed * factor * dt, heat.needleDir, 0, 1);
  if (heat.zoneDriftSpeed > 0) {
    const margin = heat.goodHalf + 0.06;
    [heat.zoneCenter, heat.zoneDriftDir] = reflect(heat.zoneCenter + heat.zoneDriftDir * heat.zoneDriftSpeed * dt,
      heat.zoneDriftDir, margin, 1 - margin);
  }
}

function stepRestaurantSession(session, seconds, rng) {
  const dt = clamp(Number(seconds) || 0, 0, MAX_STEP_SEC);
  const events = [];
  if (dt === 0 || !session) return events;
  session.phaseElapsed += dt;
  session.orderSlideProgress = Math.min(1, session.orderSlideProgress + 5.2 * dt);
  if (!ACTIVE.has(session.phase) && session.phase !== 'serving') return events;
  if (session.phase === 'serving') {
    session.servingProgress = Math.min(1, session.phaseElapsed / SERVING_ANIM_SEC);
    if (session.phaseElapsed >= SERVING_ANIM_SEC) {
      events.push(advanceToNextOrder(session, rng));
      return events;
    }
  }
  const heat = session.heat;
  const cooking = session.phase === 'cooking';
  const held = cooking && (heat.lockHoldSec > 0 || heat.resumeGraceSec > 0);
  if (!held) {
    session.elapsedPlaySec += dt;
    if (!session.practice) session.timeRemainingSec = Math.max(0, session.timeRemainingSec - dt);
    const order = session.currentOrder;
    if (order && order.isVip && session.phase !== 'serving') {
      order.vipRemainingSec = Math.max(0, order.vipRemainingSec - dt);
      if (order.vipRemainingSec <= 0) {
        order.isVip = false;
        feedback(session, 'vip_expired', '急单超时 · 转为普通单');
        events.push({ type: 'vip_expired', dishId: order.dishId });
      }
    }
  }
  if (cooking) stepCooking(session, dt, rng);
  if (!session.practice && ACTIVE.has(session.phase) && session.timeRemainingSec <= 0) {
    session.phase = 'failed';
    session.phaseElapsed = 0;
    feedback(session, 'timeout', session.endless ? '夜市打烊！' : '时间到！');
    events.push({ type: 'stage_failed' });
  }
  return events;
}

function armResumeGrace(session, seconds = RESUME_COOKING_GRACE_SEC) {
  if (!session || session.phase !== 'cooking') return false;
  const s = clamp(Number(seconds) || 0, 0, 1.5);
  if (s === 0) return false;
  session.heat.resumeGraceSec = Math.max(session.heat.resumeGraceSec, s);
  return true;
}

export {
  SERVING_ANIM_SEC, SERVING_INPUT_BUFFER_WINDOW_SEC, COOKING_START_GRACE_SEC, FIRE_LOCK_HOLD_SEC, FIRE_HITSTOP_SEC,
  FIRE_RAMP_SEC, FIRE_MISS_RECOVER_SEC, RESUME_COOKING_GRACE_SEC, MIN_GOOD_WINDOW_SEC, MIN_PERFECT_WINDOW_SEC,
  HEAT_STEP_SPEED_SLOPE, HEAT_STEP_DRIFT_SLOPE, WRONG_INGREDIENT_PENALTY_SEC, FIRE_MISS_PENALTY_SEC,
  PERFECT_FIRE_BONUS_SEC, VIP_CLEAR_TIME_BONUS_SEC, ENDLESS_SERVE_TIME_BONUS_SEC, ENDLESS_PERFECT_SERVE_EXTRA_SEC,
  ENDLESS_MAX_TIMER_SEC,
  createRestaurantSession, startRestaurantSession, selectIngredientBySlot, selectIngredientById, triggerFireStop,
  stepRestaurantSession, evaluateDishGrade, evaluateStageStars, armResumeGrace,
};
