// Snow that piles up on the pet's head, ears, shoulders, back and keyboard, and its shake-offs.

const HEAD_SNOW_PRE_ACTION_DELAY_MS = 380;
const HEAD_SNOW_PRE_ACTION_MIN_LEVEL = 0.08;
const HEAD_SNOW_SHAKE_ANIM_MS = 760;

const NEVER = -1e9;
const BODY_ZONES = Object.freeze(['head', 'earL', 'earR', 'shoulderL', 'shoulderR', 'upperBack']);
const EAR_SHOULDER_ZONES = Object.freeze(['earL', 'earR', 'shoulderL', 'shoulderR']);

// Snow gathered per second at intensity 55 (a full head in about 45 s), and the share each zone gets.
const BASE_FALL_PER_SEC = 0.022;
const ZONE_FALL_SHARE = Object.freeze({
  head: 1, earL: 0.8, earR: 0.8, shoulderL: 0.6, shoulderR: 0.6, upperBack: 0.7, keyboard: 0.5,
});
const LOW_POWER_FALL_SCALE = 0.7;
const MELT_PER_SEC = 0.45;
const NO_LAND_AFTER_SHAKE_MS = 950;
const SHAKE_MIN_GAP_MS = 1100;
const WAKE_SHAKE_MIN_LEVEL = 0.2;
const DRAG_SHAKE_MIN_LEVEL = 0.3;
// A drag this fast (shake speed 0..1) sheds whatever lies on the pet.
const DRAG_SHED_SPEED = 0.6;
const DRAG_SHED_MIN_LEVEL = 0.04;
const FULL_SHAKE_AFTER_MS = 2500;
const TRACE_LEVEL = 0.04;

const STATIONARY_MICRO_ACTS = Object.freeze(new Set([
  'lookL', 'lookR', 'tilt', 'ear', 'spider_eye_blink', 'frog_cheek_alt', 'capy_ear_wiggle', 'corgi_ear_perk_scan',
  'hamster_ear_twitch', 'chinchilla_nose_sniff', 'sheep_tail_flutter',
]));

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const num = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

function createPetSnowHeadState() {
  return {
    level: 0,
    zones: { head: 0, earL: 0, earR: 0, shoulderL: 0, shoulderR: 0, upperBack: 0, keyboard: 0 },
    shakeAt: NEVER,
    burstSeq: 0,
    burstStrength: 0,
    lastShakeUserInitiated: false,
    lastShakeReason: null,
    fallingActive: false,
    snowActive: false,
    snowAccumulate: true,
    snowPaused: false,
    asleep: false,
    intensity: 55,
    wind: 0,
    lowPower: false,
    keyboardFlipping: false,
    keyStrikeSeq: 0,
    keyStrikeXNorm: 0,
    dragShedSeq: 0,
    dragShedStrength: 0,
    dragVx: 0,
    fullSince: null,
  };
}

function refreshLevel(state) {
  let level = 0;
  for (const zone of BODY_ZONES) level = Math.max(level, state.zones[zone]);
  state.level = level;
  return level;
}

function isMajorSnowClearingAct(act) {
  return typeof act === 'string' && act !== '' && !STATIONARY_MICRO_ACTS.has(act);
}

function shouldPauseHeadSnowAccumulation({ isBreak, offWork, keyboardFlipping, dizzy, act } = {}) {
  return Boolean(isBreak || offWork || keyboardFlipping || dizzy) || isMajorSnowClearingAct(act);
}

function triggerPetSnowShake(state, now, { minLevel = 0.15, force = false, userInitiated = false, reason = null, clearKeyboard = false } = {}) {
  const level = refreshLevel(state);
  if (!force && (level < minLevel || now - state.shakeAt < SHAKE_MIN_GAP_MS)) return false;
  for (const zone of BODY_ZONES) state.zones[zone] = 0;
  if (clearKeyboard) state.zones.keyboard = 0;
  state.level = 0;
  state.fullSince = null;
  state.shakeAt = now;
  state.burstSeq += 1;
  state.burstStrength = clamp(level, 0.35, 1.25);
  state.lastShakeUserInitiated = Boolean(userInitiated);
  state.lastShakeReason = reason || (userInitiated ? 'user' : 'auto');
  return true;
}

function clearPetSnowHead(state, now) {
  const level = refreshLevel(state);
  const had = level > TRACE_LEVEL || state.zones.keyboard > TRACE_LEVEL;
  for (const zone of Object.keys(state.zones)) state.zones[zone] = 0;
  state.level = 0;
  state.fullSince = null;
  if (had) {
    state.shakeAt = now;
    state.burstSeq += 1;
    state.burstStrength = clamp(level, 0.35, 1.25);
    state.lastShakeUserInitiated = true;
    state.lastShakeReason = 'clear';
  }
  return had;
}

function resetPetSnowHeadForSpeciesSwitch(state) {
  const z = state.zones;
  z.head = Math.min(z.head, 0.14);
  z.earL = Math.min(z.earL, 0.12);
  z.earR = Math.min(z.earR, 0.12);
  z.upperBack = Math.min(z.upperBack, 0.12);
  z.shoulderL = Math.min(z.shoulderL, 0.1);
  z.shoulderR = Math.min(z.shoulderR, 0.1);
  state.level = Math.min(refreshLevel(state), 0.14);
  state.fullSince = null;
}

function recordKeyboardSnowStrike(state, keyX, now) {
  state.keyStrikeSeq += 1;
  state.keyStrikeXNorm = clamp(num(keyX, 0), -1, 1);
  state.keyStrikeAt = now;
  const z = state.zones;
  const had = z.keyboard > 0.02;
  if (had) z.keyboard = Math.max(0, z.keyboard - 0.045);
  for (const zone of EAR_SHOULDER_ZONES) {
    if (z[zone] > 0.35) z[zone] = Math.max(0.28, z[zone] - 0.02);
  }
  refreshLevel(state);
  return had;
}

// Reused answer of the step; read it before the next call.
const _stepResult = { shook: false, reason: null, userInitiated: false };

function shakeInto(state, now, options) {
  if (!triggerPetSnowShake(state, now, options)) return false;
  _stepResult.shook = true;
  _stepResult.reason = state.lastShakeReason;
  _stepResult.userInitiated = state.lastShakeUserInitiated;
  return true;
}

function stepPetSnowHead(state, dt, now, opts = {}) {
  const step = clamp(num(dt, 0), 0, 0.25);
  const {
    snowActive = false, snowAccumulate = true, intensity = 55, wind = 0, lowPower = false, asleep = false,
    edgeDocked = false, paused = false, actionPaused = false, dragging = false, dragShakeSpeed = 0,
    keyboardFlipping = false,
  } = opts;
  state.snowActive = Boolean(snowActive);
  state.snowAccumulate = Boolean(snowAccumulate);
  state.intensity = clamp(num(intensity, 55), 10, 100);
  state.wind = clamp(num(wind, 0), -100, 100);
  state.lowPower = Boolean(lowPower);
  state.keyboardFlipping = Boolean(keyboardFlipping);
  state.snowPaused = Boolean(paused);
  const wasAsleep = state.asleep;
  state.asleep = Boolean(asleep);
  _stepResult.shook = false;
  _stepResult.reason = null;
  _stepResult.userInitiated = false;

  refreshLevel(state);
  if (wasAsleep && !state.asleep && !edgeDocked && !dragging) {
    shakeInto(state, now, { minLevel: WAKE_SHAKE_MIN_LEVEL, userInitiated: true, reason: 'wake' });
  } else if (dragging) {
    const speed = clamp(num(dragShakeSpeed, 0), 0, 1);
    state.dragVx = speed;
    if (speed >= DRAG_SHED_SPEED && state.level >= DRAG_SHED_MIN_LEVEL) {
      const strength = state.level;
      if (shakeInto(state, now, { minLevel: DRAG_SHED_MIN_LEVEL, userInitiated: true, reason: 'drag_shake' })) {
        state.dragShedSeq += 1;
        state.dragShedStrength = clamp(strength, 0, 1);
      }
    } else {
      shakeInto(state, now, { minLevel: DRAG_SHAKE_MIN_LEVEL, userInitiated: true, reason: 'drag' });
    }
  } else {
    state.dragVx = 0;
  }

  const falling = state.snowActive && state.snowAccumulate && !edgeDocked && !paused && !dragging
    && (!actionPaused || state.asleep);
  state.fallingActive = falling;
  const z = state.zones;
  if (falling) {
    if (now - state.shakeAt >= NO_LAND_AFTER_SHAKE_MS) {
      const rate = BASE_FALL_PER_SEC * (state.intensity / 55) * (state.lowPower ? LOW_POWER_FALL_SCALE : 1) * step;
      const lean = state.wind / 200;
      for (const zone of Object.keys(z)) {
        if (zone === 'keyboard' && state.keyboardFlipping) continue;
        let share = ZONE_FALL_SHARE[zone];
        if (zone.endsWith('L')) share *= 1 - lean;
        else if (zone.endsWith('R')) share *= 1 + lean;
        z[zone] = clamp(z[zone] + rate * share, 0, 1);
      }
    }
  } else {
    for (const zone of Object.keys(z)) z[zone] = Math.max(0, z[zone] - MELT_PER_SEC * step);
  }
  refreshLevel(state);

  if (state.level >= 1 && !state.asleep) {
    if (state.fullSince === null) state.fullSince = now;
    else if (now - state.fullSince >= FULL_SHAKE_AFTER_MS && !_stepResult.shook) {
      shakeInto(state, now, { force: true, userInitiated: false, reason: 'full' });
    }
  } else {
    state.fullSince = null;
  }
  return _stepResult;
}

let activeSnapshot = null;
let activeState = null;

// Outside snow (the overlay) landing on the published pet; zone defaults to the head.
function depositOnActiveSnowHead(amount, zone = 'head') {
  if (!activeState || !Object.prototype.hasOwnProperty.call(activeState.zones, zone)) return false;
  const add = clamp(num(amount, 0), 0, 1);
  if (add <= 0) return false;
  activeState.zones[zone] = clamp(activeState.zones[zone] + add, 0, 1);
  refreshLevel(activeState);
  return true;
}

function snapshotPetSnowHead(state) {
  return {
    level: state.level,
    zones: { ...state.zones },
    burstSeq: state.burstSeq,
    burstStrength: state.burstStrength,
    shakeAt: state.shakeAt,
    lastShakeUserInitiated: state.lastShakeUserInitiated,
    lastShakeReason: state.lastShakeReason,
    fallingActive: state.fallingActive,
    snowActive: state.snowActive,
    snowAccumulate: state.snowAccumulate,
    snowPaused: state.snowPaused,
    asleep: state.asleep,
    intensity: clamp(state.intensity, 10, 100),
    wind: clamp(state.wind, -100, 100),
    lowPower: state.lowPower,
    keyboardFlipping: state.keyboardFlipping,
    keyStrikeSeq: state.keyStrikeSeq,
    keyStrikeXNorm: state.keyStrikeXNorm,
    dragShedSeq: state.dragShedSeq,
    dragShedStrength: state.dragShedStrength,
    dragVx: state.dragVx,
    deposit: depositOnActiveSnowHead,
  };
}

function publishActiveSnowHead(snapshot, state) {
  activeSnapshot = snapshot || null;
  activeState = state || null;
}

function readActiveSnowHead() {
  return activeSnapshot;
}

// The pet's head shake after snow piled on it, for the species renderers to add to their own pose; all zero
// under reduced motion, without a start time or outside the shake.
function computeSnowShakeWave(now, shakeAt, reduceMotion = false, out = {}) {
  const p = (num(now, 0) - num(shakeAt, NEVER)) / HEAD_SNOW_SHAKE_ANIM_MS;
  const active = !reduceMotion && num(shakeAt, NEVER) > NEVER && p >= 0 && p < 1;
  const env = active ? 1 - p : 0;
  const w = active ? Math.sin(6 * Math.PI * p) * env : 0;
  out.active = active;
  out.prog = active ? p : 0;
  out.env = env;
  out.yaw = 0.31 * w;
  out.roll = 0.145 * (active ? Math.sin(6 * Math.PI * p + 0.6) * env : 0);
  out.bodyRoll = 0.04 * w;
  out.earFlick = active ? Math.sin(8 * Math.PI * p) * env : 0;
  out.blinkClose = active ? clamp(1 - p / 0.35, 0, 1) : 0;
  out.pawBrush = active ? Math.sin(2 * Math.PI * p) * env : 0;
  out.shoulderShudder = active ? Math.sin(10 * Math.PI * p) * env * env : 0;
  out.shedBeat = active ? Math.abs(Math.sin(3 * Math.PI * p)) : 0;
  out.shedImpulse = active && p < 0.12 ? 1 - p / 0.12 : 0;
  return out;
}

export {
  computeSnowShakeWave, HEAD_SNOW_PRE_ACTION_DELAY_MS, HEAD_SNOW_PRE_ACTION_MIN_LEVEL, HEAD_SNOW_SHAKE_ANIM_MS,
  createPetSnowHeadState, stepPetSnowHead, triggerPetSnowShake, clearPetSnowHead, resetPetSnowHeadForSpeciesSwitch,
  recordKeyboardSnowStrike, snapshotPetSnowHead, publishActiveSnowHead, readActiveSnowHead,
  shouldPauseHeadSnowAccumulation, isMajorSnowClearingAct,
};
