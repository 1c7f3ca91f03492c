// Pointer movement (sway, gaze, the spin that makes the pet dizzy) and pats: head taps, held petting, strokes.

import { QUILO_TIMING, CAT_INTERACTION_TUNING } from '../petTimingTables.js?v=1';
import { jitter } from '../random.js?v=1';
import { NEVER, clamp, timeOr } from './stateTables.js?v=1';
import { angerPct, endAct, calmFromAnger } from './moodHelpers.js?v=1';
import { SPECIES_HEAD_COMBO_ACT } from './actTables.js?v=1';

const Q = QUILO_TIMING;
const T = CAT_INTERACTION_TUNING;

const CAT_PET_BELLY_TAP_COUNT = 4;
const CAT_PET_BELLY_TAP_WINDOW_MS = 4500;
const CAT_PET_BELLY_TAP_MIN_GAP_MS = 120;

// Held petting that hears nothing from the pointer for this long ends: its release was lost.
const PET_HOLD_STALE_MS = 5000;
// A release of every mouse button seen by global input ends petting that is older than this; younger
// petting may still be waiting for the release of the press before it.
const PET_GLOBAL_RELEASE_MIN_MS = 250;

const GAZE_MOVE_PX = 1.5;
const GENTLE_MOVE_PX = 8;
const SILK_BOOST_MS = 1400;
const PET_ANGER_DROP = 0.08;
const HELD_HAPPY_UNTIL = 1e15;

const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
const sideOr = (side) => (side === -1 || side === 1 ? side : -1);

function heart(m) {
  m._queueParticle('heart');
}

// "Angry" for pats: a personality that can anger and is angry or above 0.02.
function upsetForPats(m) {
  return m.personality.canAnger && (m.isAngry || m.anger > 0.02);
}

function onBreak(m) {
  return m.mode === 'break_reminder';
}

// Adds a pat to the streak (pats over 4.5 s old leave; one closer than 120 ms to the last counts once).
function joinPatStreak(m, now) {
  const streak = m.petStreakTimes.filter((at) => now - at <= CAT_PET_BELLY_TAP_WINDOW_MS);
  const last = streak[streak.length - 1];
  if (last === undefined || now - last >= CAT_PET_BELLY_TAP_MIN_GAP_MS) streak.push(now);
  m.petStreakTimes = streak;
  return streak.length;
}

function stopPetting(m) {
  m.pet = false;
  m.petStartAt = 0;
  m.petStrokeEnergy = 0;
  m.happyUntil = 0;
  m.petStreakTimes = [];
}

// The cat's pat streak; its fourth pat rolls the cat onto its back. True when it did.
function catPatRollsOver(m, now) {
  if (joinPatStreak(m, now) < CAT_PET_BELLY_TAP_COUNT) return false;
  stopPetting(m);
  m.triggerIdleAct('belly_up', now, 'user');
  heart(m);
  m._emitState();
  return true;
}

function catMayRollOver(m) {
  return m.species === 'cat' && !onBreak(m) && !m.reduceMotion && m.act !== 'belly_up';
}

// The species' pat combo; returns its act when this pat completed it.
function tryHeadCombo(m, now, actBefore) {
  const combo = Object.hasOwn(SPECIES_HEAD_COMBO_ACT, m.species) ? SPECIES_HEAD_COMBO_ACT[m.species] : null;
  if (!combo || m.species === 'cat') return null;
  if (onBreak(m) || m.dragging || m.edgeDocked || m.passwordShield || m.reduceMotion) return null;
  if (m.isAngry || m.anger > 0.02 || actBefore === combo.act) return null;
  if (joinPatStreak(m, now) < combo.pats) return null;
  stopPetting(m);
  m.triggerSpeciesAct(combo.act, { fromPatCombo: true }, now);
  return combo.act;
}

function soothe(m, delta, now) {
  m.petStreakTimes = [];
  m.anger = Math.max(0, m.anger - delta);
  m.sootheUntil = now + T.PET_SOOTHE_GLOW_MS;
}

// The pet calms completely: not angry, no source, no fast-typing memory, tail typing, annoyance or angry tail.
function calmCompletely(m, now) {
  calmFromAnger(m, now);
  m.fastTypingSince = 0;
  m.lastFastTypingAt = 0;
}

function endHeldPetting(m, now) {
  m.pet = false;
  m.petStartAt = 0;
  m.petStrokeEnergy = 0;
  m.happyUntil = m.isAngry ? 0 : now + Q.HAPPY_AFTERGLOW_MS;
  m._petTouchAt = null;
  m._emitState();
}

// Global input saw every mouse button released: petting from a press that ended must end too.
function endPettingOnGlobalRelease(m, now) {
  if (m.pet && now - m.petStartAt >= PET_GLOBAL_RELEASE_MIN_MS) endHeldPetting(m, now);
}

function rememberPointer(m, x, y) {
  m.lastPointerClient = { x, y };
}

function pointerBlocked(m) {
  return m.config.studioStillMode || m.edgeDocked || m.pet || m.dragging || onBreak(m) || m.act === 'belly_up'
    || m.isManualSleepLocked();
}

function normalisedPointer(x, y, info) {
  if (info && isNum(info.normX) && isNum(info.normY)) return { x: clamp(info.normX, 0, 1), y: clamp(info.normY, 0, 1) };
  const w = globalThis.innerWidth;
  const h = globalThis.innerHeight;
  if (!isNum(w) || !isNum(h) || w <= 0 || h <= 0) return null;
  return { x: clamp(x / w, 0, 1), y: clamp(y / h, 0, 1) };
}

function feedSpinDetector(m, x, y, now, info) {
  const calmEnough = now >= m.happyUntil && now >= m.sootheUntil && now >= m.keyboardFlipUntil;
  if (!calmEnough) {
    m.dizzyDetector.reset();
    return;
  }
  if (now < m.dizzyUntil || now < m.dizzyCooldownUntil || m.demoMouseUntil > now) return;
  let origin = info && info.gazeOrigin ? info.gazeOrigin : null;
  if (!origin && m.gazeOriginProvider) origin = m.gazeOriginProvider() || null;
  const spin = m.dizzyDetector.push(x, y, now, origin);
  if (spin.triggered) m.triggerDizzy(spin.spinDir, now);
}

// The pointer the gaze follows at time t, or null.
// The time comes in a record's `now` (a number passed to a call that is not inlined is boxed).
function activePointerClient(m, at) {
  if (m.switchAnimating || m.config.gazeFollowMouse === false || m.config.studioStillMode || !m.pointerClient) return null;
  return timeOr(at.now) - m.lastPointerMoveAt >= Q.GAZE_IDLE_RESET_MS ? null : m.pointerClient;
}
const POINTER_AT = { now: 0 };

const pointerAndPettingMethods = {
  onPointerMove(x, y, now, info = {}) {
    if (!isNum(x) || !isNum(y)) return;
    const t = timeOr(now);
    if (this.config.showcaseMode || this.switchAnimating) {
      this.dizzyDetector.reset();
      this.pointerClient = { x, y };
      rememberPointer(this, x, y);
      return;
    }
    const gaze = this.lastGazePointer;
    if (!gaze || Math.abs(x - gaze.x) + Math.abs(y - gaze.y) > GAZE_MOVE_PX) {
      this.lastGazePointer = { x, y };
      this.lastPointerMoveAt = t;
    }
    this.pointerClient = { x, y };
    const norm = normalisedPointer(x, y, info);
    if (norm) this.pointerNorm = norm;
    if (pointerBlocked(this)) {
      this.dizzyDetector.reset();
      rememberPointer(this, x, y);
      return;
    }
    const prev = this.lastPointerClient;
    if (!prev) {
      rememberPointer(this, x, y);
      return;
    }
    const dx = x - prev.x;
    const dy = y - prev.y;
    const moved = Math.abs(dx) + Math.abs(dy);
    if (moved <= Q.MOUSE_DEADZONE_PX) return;
    const wasAsleep = this.mode === 'sleepy';
    this.wake(t, { fromInput: true, gentle: moved < GENTLE_MOVE_PX ? true : undefined });
    this.lastMouse = t;
    this.wigX = clamp(this.wigX - 0.004 * dx, -0.16, 0.16);
    this.wigY = clamp(this.wigY - 0.004 * dy, -0.12, 0.12);
    rememberPointer(this, x, y);
    if (!wasAsleep && !this.reduceMotion) feedSpinDetector(this, x, y, t, info);
  },

  // The pointer left the window: forget it, and end petting whose release can no longer reach the page.
  onPointerLeaveWindow(now) {
    this.pointerClient = null;
    this.pointerNorm = null;
    this.lastPointerClient = null;
    this.lastGazePointer = null;
    this.lastPointerMoveAt = NEVER;
    if (this.pet) endHeldPetting(this, timeOr(now));
  },

  getActivePointerClient(now) {
    POINTER_AT.now = timeOr(now);
    return activePointerClient(this, POINTER_AT);
  },

  // As getActivePointerClient, at `frame.now`.
  getActivePointerClientAt(frame) {
    return activePointerClient(this, frame);
  },

  mouseMoved(now) {
    if (this.config.showcaseMode || this.switchAnimating || onBreak(this) || this.act === 'belly_up') return;
    if (this.isManualSleepLocked()) return;
    const t = timeOr(now);
    this.wake(t, { fromInput: true });
    this.lastMouse = t;
    this.wigX = clamp(this.wigX + jitter(0.07), -0.16, 0.16);
    this.wigY = clamp(this.wigY + jitter(0.06), -0.12, 0.12);
  },

  petHeadTap(side = -1, now) {
    const t = timeOr(now);
    if (this.dragging || t < this.keyboardFlipUntil) return { outcome: 'ignored' };
    this._brushHeadSnowByPat(t);
    const upset = upsetForPats(this);
    if (this.species === 'spider' && this.act === 'silk_dangle' && !upset && !onBreak(this) && !this.reduceMotion) {
      this.actMeta = { ...(this.actMeta || {}), swingBoostAt: t };
      this.actUntil = Math.max(this.actUntil, t + SILK_BOOST_MS);
      this.manualActUntil = Math.max(this.manualActUntil, t + SILK_BOOST_MS);
      this._queueParticle('sparkle');
      this._emitState();
      return { outcome: 'species_combo', act: 'silk_dangle' };
    }
    this.wake(t, { gentle: true });
    this.refreshBreakActivity(t);
    this.clearDizzy(t, false);
    if (this.species === 'cat' && this.act === 'belly_up') {
      this.triggerBellyRub(t);
      return { outcome: 'belly' };
    }
    this.petSide = sideOr(side);
    this.lastInput = t;
    this.pokeWarnUntil = 0;
    this.pokePlayUntil = 0;
    if (upset) {
      soothe(this, T.PET_SOOTHE_TAP_DELTA, t);
      if (this.anger < T.ANGER_EXIT_LEVEL) {
        calmCompletely(this, t);
        this.happyUntil = Math.max(this.happyUntil, t + Q.HAPPY_AFTERGLOW_MS);
        heart(this);
        heart(this);
        this._emitAnger(t, true);
        this._emitState();
        return { outcome: 'calmed', anger: angerPct(this) };
      }
      heart(this);
      this._emitAnger(t);
      this._emitState();
      return { outcome: 'soothed', anger: angerPct(this) };
    }
    if (this.species !== 'cat') {
      this.setPetting(true, side, t);
      this.setPetting(false, side, t);
      const combo = this._lastHeadCombo;
      if (combo && combo.at === t) return { outcome: 'species_combo', act: combo.act };
      return { outcome: 'happy' };
    }
    if (catMayRollOver(this) && catPatRollsOver(this, t)) return { outcome: 'belly_up' };
    this.happyUntil = Math.max(this.happyUntil, t + Q.HAPPY_AFTERGLOW_MS);
    heart(this);
    this._emitState();
    return { outcome: 'happy' };
  },

  pokeHead(side = -1, now) {
    return this.petHeadTap(side, now);
  },

  setPetting(on, side = -1, now) {
    const t = timeOr(now);
    if (!on) {
      if (this.pet) endHeldPetting(this, t);
      return;
    }
    const actBefore = this.act;
    if (this.act && this.act !== 'belly_up') endAct(this);
    this.wake(t, { gentle: true });
    this.refreshBreakActivity(t);
    this.offWorkUntil = 0;
    this.offWorkWaveOutUntil = 0;
    if (this.clearDizzy(t, false)) heart(this);
    this._brushHeadSnowByPat(t);
    this._petTouchAt = t;
    if (!this.pet) {
      heart(this);
      this.petStartAt = t;
      this.petStrokeEnergy = 0.25;
      this.pokeWarnUntil = 0;
      this.pokePlayUntil = 0;
      if (this.personality.canAnger && this.anger > 0) {
        this.petStreakTimes = [];
        this.anger = Math.max(0, this.anger - PET_ANGER_DROP);
        if (this.isAngry && this.anger < T.ANGER_EXIT_LEVEL) {
          calmCompletely(this, t);
          heart(this);
        }
        this._emitAnger(t);
      } else if (this.species === 'cat') {
        if (catMayRollOver(this) && !this.dragging && !this.isAngry && catPatRollsOver(this, t)) return;
      } else {
        const act = tryHeadCombo(this, t, actBefore);
        if (act) {
          this._lastHeadCombo = { act, at: t };
          this._emitState();
          return;
        }
      }
    }
    this.pet = true;
    this.petSide = sideOr(side);
    this.happyUntil = HELD_HAPPY_UNTIL;
    this._emitState();
  },

  strokePet(amount = 0.25, side, now) {
    if (!this.pet) return;
    const t = timeOr(now);
    const add = clamp(isNum(amount) ? amount : 0.25, 0, 0.5);
    this.petStrokeEnergy = clamp(this.petStrokeEnergy + add, 0, 1);
    if (side === -1 || side === 1) this.petSide = side;
    this.lastInput = t;
    this._petTouchAt = t;
  },

  // Called by the tick: held petting that nothing has touched for a while lost its release.
  _expireStalePetting(now) {
    if (!this.pet) return;
    const t = timeOr(now);
    const touched = isNum(this._petTouchAt) ? this._petTouchAt : this.petStartAt;
    if (t - touched >= PET_HOLD_STALE_MS) endHeldPetting(this, t);
  },
};

export {
  pointerAndPettingMethods, endPettingOnGlobalRelease, SPECIES_HEAD_COMBO_ACT, PET_HOLD_STALE_MS,
  CAT_PET_BELLY_TAP_COUNT, CAT_PET_BELLY_TAP_WINDOW_MS, CAT_PET_BELLY_TAP_MIN_GAP_MS,
};
