// The frame step of the state machine: the tick, the high-level state, the queues and the snow hooks.

import { QUILO_TIMING, CAT_INTERACTION_TUNING, OFF_WORK_TIMING, LEFT_HAND_KEYS } from '../petTimingTables.js?v=1';
import { getSeriesForSkin } from '../petSkins.js?v=1';
import { resolvePetPersonality } from '../petPresets.js?v=1';
import { random } from '../random.js?v=1';
import {
  HEAD_SNOW_PRE_ACTION_DELAY_MS, HEAD_SNOW_PRE_ACTION_MIN_LEVEL,
  stepPetSnowHead, triggerPetSnowShake, clearPetSnowHead, resetPetSnowHeadForSpeciesSwitch, snapshotPetSnowHead,
  publishActiveSnowHead, readActiveSnowHead, shouldPauseHeadSnowAccumulation,
} from '../petSnowHead.js?v=1';
import {
  NEVER, clamp, rnd, timeOr, CAT_PET_BELLY_HOLD_MS, BREAK_REMINDER_SELF_END_MS, MUSIC_STALE_MS,
  MAX_PENDING_PARTICLES, MAX_PENDING_LAND_EVENTS, MAX_PENDING_CHIP_RELEASES,
} from './stateTables.js?v=1';
import { computeFlagsRecord, applyDaydreamFlags, gamepadEngaged } from './flagsRecord.js?v=1';

const Q = QUILO_TIMING;
const C = CAT_INTERACTION_TUNING;
const TWO_HUNDRED_PI = 200 * Math.PI;
const SIDES = Object.freeze(['L', 'R']);
// Longest frame step the animation decays and random particles take (a stalled page must not burst).
const MAX_ANIM_DT = 0.25;

// Reused between ticks: the snow step's options and the accumulation-pause question.
const _snowOpts = {
  snowActive: false, snowAccumulate: true, intensity: 55, wind: 0, lowPower: false, asleep: false, edgeDocked: false,
  paused: false, actionPaused: false, dragging: false, dragShakeSpeed: 0, keyboardFlipping: false,
};
const _pauseQuery = { isBreak: false, offWork: false, keyboardFlipping: false, dizzy: false, act: null };

const sanitizeDt = (dt) => (typeof dt === 'number' && Number.isFinite(dt) && dt > 0 ? dt : 0);

function restoredModeOf(m) {
  return m.pomoPhase === 'focus' && !m.pomoPaused ? 'focus' : 'awake';
}

function stepExpiries(m, now) {
  if (m.dizzyUntil > 0 && now >= m.dizzyUntil) m.clearDizzy(now, true);
  if (m.offWorkUntil > 0 && now >= m.offWorkUntil) {
    m.offWorkUntil = 0;
    m.offWorkWaveOutStartedAt = now;
    m.offWorkWaveOutUntil = now + OFF_WORK_TIMING.WAVE_OUT_MS;
    m._emitState();
  } else if (m.offWorkWaveOutUntil > 0 && now >= m.offWorkWaveOutUntil) {
    m.offWorkWaveOutUntil = 0;
    m.offWorkWaveOutStartedAt = NEVER;
    m.offWorkStartedAt = NEVER;
    m._emitState();
  }
  if (m.musicActive && now - m.musicLastUpdateAt >= MUSIC_STALE_MS) {
    m.musicActive = false;
    m.musicEnergy = 0;
    m.musicMode = 'idle';
  }
  const r = m.fileRecycle;
  if (r.phase && r.until > 0 && now >= r.until) {
    r.phase = null;
    r.until = 0;
    m._emitState();
  }
}

function stepPendingSnowAction(m, now) {
  const pending = m._pendingSnowAction;
  if (!pending) return;
  if (m.edgeDocked || (pending.cancelOnInput && (m.down.size > 0 || m.dragging))) {
    m._pendingSnowAction = null;
  } else if (now >= pending.runAt) {
    m._pendingSnowAction = null;
    pending.execute(now);
  }
}

function stepSnow(m, dt, now) {
  const env = m.snowEnv;
  _pauseQuery.isBreak = m.mode === 'break_reminder';
  _pauseQuery.offWork = m.isOffWorkActive(now);
  _pauseQuery.keyboardFlipping = now < m.keyboardFlipUntil;
  _pauseQuery.dizzy = now < m.dizzyUntil;
  _pauseQuery.act = m.act;
  _snowOpts.snowActive = env.active;
  _snowOpts.snowAccumulate = env.accumulate;
  _snowOpts.intensity = env.intensity;
  _snowOpts.wind = env.wind;
  _snowOpts.lowPower = env.lowPower;
  _snowOpts.asleep = m.mode === 'sleepy' || m.manualSleep;
  _snowOpts.edgeDocked = m.edgeDocked;
  _snowOpts.paused = env.paused || m.fishingSuspended;
  _snowOpts.actionPaused = shouldPauseHeadSnowAccumulation(_pauseQuery) || Boolean(m.fileRecycle.phase);
  _snowOpts.dragging = m.dragging;
  _snowOpts.dragShakeSpeed = m.dragShakeSpeed;
  _snowOpts.keyboardFlipping = _pauseQuery.keyboardFlipping;
  const result = stepPetSnowHead(m.snowHead, dt, now, _snowOpts);
  publishSnow(m);
  if (result.shook && result.userInitiated) {
    announceSnowShake(m, result.reason || 'user', 0.7);
  }
}

function publishSnow(m) {
  m._snowSnapshot = snapshotPetSnowHead(m.snowHead);
  publishActiveSnowHead(m._snowSnapshot, m.snowHead);
}

function announceSnowShake(m, reason, fallbackStrength) {
  const cb = m.callbacks.onPetSnowShake;
  if (typeof cb === 'function') cb({ reason, userInitiated: true, strength: m.snowHead.burstStrength || fallbackStrength });
}

function stepDecays(m, dt) {
  m.wigX *= Math.exp(-5 * dt);
  m.wigY *= Math.exp(-5 * dt);
  m.rate *= Math.exp(-1.2 * dt);
  m.thump *= Math.exp(-13 * dt);
  m.keyboardShock *= Math.exp(-14 * dt);
  m.clickRate *= Math.exp(-1.6 * dt);
  m.petStrokeEnergy *= Math.exp(-4.5 * dt);
}

function stepPostBurstSigh(m, now) {
  const s = m.species;
  if ((s !== 'cat' && s !== 'corgi' && s !== 'hamster') || m.reduceMotion || m.dragging) return;
  const peak = s === 'cat' ? C.POST_BURST_PEAK_RATE : 4.2;
  const sinceKey = now - m.lastKey;
  if (m.burstPeakRate >= peak && sinceKey >= C.POST_BURST_IDLE_MS) {
    if (sinceKey < 2000) m.postBurstSighAt = now;
    m.burstPeakRate = 0;
  }
}

function stepMusicGroove(m, f, dt, now) {
  const target = f.musicGrooving ? clamp(0.4 + 0.65 * m.musicEnergy, 0.36, 1) * f.musicDamp : 0;
  const k = target > m.musicGroove ? 7.5 : 8.5;
  m.musicGroove += (target - m.musicGroove) * (1 - Math.exp(-k * dt));
  if (target === 0 && m.musicGroove < 0.004) m.musicGroove = 0;
  if (m.musicGroove > 0.015) {
    m.musicPhase += dt * (m.musicBpm / 60) * Math.PI;
    if (m.musicPhase >= TWO_HUNDRED_PI) m.musicPhase %= TWO_HUNDRED_PI;
  }
  m.musicBeatPulse *= Math.exp(-8.5 * dt);
  if (m.musicBeatPulse < 0.01) m.musicBeatPulse = 0;
  f.musicGroove = m.musicGroove;
  f.musicPhase = m.musicPhase;
  f.musicBeatPulse = m.musicBeatPulse;
  if (!f.musicGrooving || m.reduceMotion) return;
  const busy = f.typing || f.mousing;
  const minGap = busy ? 1600 : 720;
  const maxGap = busy ? 2600 : 1300;
  const sinceNote = now - m.lastMusicNoteAt;
  if ((m.musicBeatPulse >= 0.42 && sinceNote >= minGap) || sinceNote >= maxGap) {
    m.lastMusicNoteAt = now;
    m._queueParticle('music_note', { accent: m.musicBeatPulse >= 0.6 });
  }
}

function stepPaws(m, f, now) {
  const manualLick = m.act === 'lick' && now < m.manualActUntil;
  for (const side of SIDES) {
    const paw = m.paws[side];
    if (!paw.landed && now - paw.tapAt >= Q.STRIKE_MS) m.land(paw, now);
    const sinceTap = now - paw.tapAt;
    if (sinceTap < Q.STRIKE_MS || paw.held > 0 || sinceTap < Q.STRIKE_MS + Q.DWELL_MS) paw.mode = 'key';
    else if (side === m.mousePaw && f.mouseOn && !(manualLick && m.lickSide === side)) paw.mode = 'mouse';
    else if (m.act === 'lick' && m.lickSide === side) paw.mode = 'lick';
    else if (f.hover) paw.mode = 'up';
    else paw.mode = 'rest';
  }
}

function stepBlinkAndCalm(m, f, now) {
  if (!m.config.studioStillMode && now >= m.blinkAt) {
    m.blinkUntil = now + Q.BLINK_DURATION_MS;
    m.blinkAt = now + rnd(Q.BLINK_MIN_GAP_MS, Q.BLINK_MAX_GAP_MS);
  }
  if (!f.calm) m.calmSince = now;
  m._calmMs = f.calm ? now - m.calmSince : 0;
}

function stepBellyUpFromLongPat(m, f, now) {
  if (m.species !== 'cat' || !m.pet || m.isAngry || m.anger >= 0.15 || m.petStartAt <= 0) return;
  if (now - m.petStartAt < CAT_PET_BELLY_HOLD_MS || f.asleep || f.isBreak || m.dragging || m.reduceMotion) return;
  m.pet = false;
  m.petStartAt = 0;
  m.happyUntil = 0;
  m.petStreakTimes.length = 0;
  m.triggerIdleAct('belly_up', now, 'idle');
  m._queueParticle('heart');
  m._emitState();
}

function stepParticles(m, f, dt) {
  if ((m.pet || f.bellyRub) && random() < dt * (3 + 2.4 * m.petStrokeEnergy)) m._queueParticle('heart');
  if (f.asleep && random() < 1.15 * dt) m._queueParticle('zzz');
}

function stepBreakSelfEnd(m, now) {
  if (m.mode !== 'break_reminder' || now - m.breakEnteredAt < BREAK_REMINDER_SELF_END_MS) return;
  m.waterElapsedSec = 0;
  m.mode = restoredModeOf(m);
  m._emitState();
}

const trimFront = (list, max) => {
  if (list.length > max) list.splice(0, list.length - max);
};

// Nothing queued: the shared empty list, and the queue kept (a fresh list per frame allocates).
const NOTHING_QUEUED = Object.freeze([]);
const drain = (m, key) => {
  const out = m[key];
  if (out.length === 0) return NOTHING_QUEUED;
  m[key] = [];
  return out;
};

const tickAndFlagsMethods = {
  tick(dt, now) {
    const rec = this._tickArgs || (this._tickArgs = { dt: 0.5, now: 0.5 });
    rec.dt = dt;
    rec.now = now;
    return this.tickWith(rec);
  },

  // `tick` with dt and now read from a record: a number passed to a call that is not inlined is boxed.
  tickWith(rec) {
    const t = timeOr(rec.now);
    const rawDt = sanitizeDt(rec.dt);
    const step = Math.min(rawDt, MAX_ANIM_DT);
    // 1. held input, swipes, glides
    this.sweepHeld(t);
    if (this.down.size > 0 || (this.gamepad.active && gamepadEngaged(this.gamepad, 0, t))) this.lastInput = t;
    if (this.activeSwipe && !(this.swipeDetector && this.swipeDetector.isActive(t))) this.activeSwipe = null;
    for (const side of SIDES) {
      const paw = this.paws[side];
      if (paw.gliding && t > paw.glideUntil) paw.gliding = false;
    }
    // 2-4. expiries, pending snow action, snow
    stepExpiries(this, t);
    stepPendingSnowAction(this, t);
    stepSnow(this, step, t);
    // 5-7. decays, anger, post-burst sigh
    stepDecays(this, step);
    this._tickAnger(step, t);
    stepPostBurstSigh(this, t);
    // 8-11. flags with the groove, confetti, paws, blink and calm time
    const f = computeFlagsRecord(this, t);
    stepMusicGroove(this, f, step, t);
    if (f.offWorkPhase === 'celebrate' && !this.reduceMotion && random() < 4.5 * step) this._queueParticle('confetti');
    stepPaws(this, f, t);
    stepBlinkAndCalm(this, f, t);
    // 12. daydream
    this._tickDaydream(f, this._calmMs, t);
    applyDaydreamFlags(this, f, t);
    // 13-17. long pat, acts, particles, break self-end, timers and sleep
    stepBellyUpFromLongPat(this, f, t);
    this._tickActs(f, this._calmMs, t);
    stepParticles(this, f, step);
    stepBreakSelfEnd(this, t);
    this._tickFocusAndSleep(rawDt, t);
    // 18.
    this._trimPendingQueues();
    return f;
  },

  computeFlags(now) {
    return computeFlagsRecord(this, timeOr(now));
  },

  getHighLevelState(now) {
    const t = timeOr(now);
    const f = computeFlagsRecord(this, t);
    if (f.dragging) return 'dragging';
    if (f.asleep) return 'sleeping';
    if (this.pet || f.happy || f.bellyRub) return 'petting';
    if (f.typing) return 'typing';
    if (f.mousing || t - this.lastMouse < Q.MOUSING_MS) return 'mouse';
    if (f.dizzy) return 'dizzy';
    if (f.offWork) return 'off_work';
    if (f.isBreak) return 'break_reminder';
    if (f.musicGrooving) return 'music_groove';
    return 'idle';
  },

  consumeLandEvents() {
    return drain(this, 'pendingLandEvents');
  },

  consumeChipReleases() {
    return drain(this, 'pendingChipReleases');
  },

  consumeParticles() {
    return drain(this, 'pendingParticles');
  },

  dispose() {
    if (this._holdTimer !== null) {
      clearTimeout(this._holdTimer);
      this._holdTimer = null;
    }
    // Outside snow must not land on a machine that is gone.
    if (readActiveSnowHead() === this._snowSnapshot) publishActiveSnowHead(null, null);
  },

  // Read-only helpers

  pawFor(code) {
    return LEFT_HAND_KEYS.has(code) ? 'R' : 'L';
  },

  isManualSleepLocked() {
    return this.mode === 'sleepy' && this.manualSleep;
  },

  isOffWorkActive(now) {
    const t = timeOr(now);
    return t < this.offWorkUntil || t < this.offWorkWaveOutUntil;
  },

  setGazeOriginProvider(fn) {
    this.gazeOriginProvider = typeof fn === 'function' ? fn : null;
  },

  // Called at the start of every tick; subclasses may sweep their own held input here.
  sweepHeld() {},

  restoredMode() {
    return restoredModeOf(this);
  },

  _refreshPersonality() {
    this.species = getSeriesForSkin(this.config.skin);
    this.personality = resolvePetPersonality(this.config.skin, this.config);
  },

  // Callbacks and queues

  _emitState() {
    const cb = this.callbacks.onStateChange;
    if (typeof cb !== 'function') return;
    cb({
      mode: this.mode,
      manualSleep: this.manualSleep,
      isPetting: this.pet,
      focusRunning: this.focusRunning,
      focusRemainingSec: this.focusRemainingSec,
      pomoPhase: this.pomoPhase,
      pomoPaused: this.pomoPaused,
      pomoTotalSec: this.focusTotalSec,
      todayPomodoros: this.todayPomodoros,
      todayKeystrokes: this.todayKeystrokes,
      todayClicks: this.todayClicks,
      anger: Math.round(clamp(this.anger, 0, 1) * 100),
      isAngry: this.isAngry,
      angerSource: this.angerSource,
    });
  },

  // The queues stay bounded between ticks too: input keeps coming while the pet is not drawn.
  _queueParticle(kind, extra) {
    this.pendingParticles.push(extra ? { kind, ...extra } : { kind });
    trimFront(this.pendingParticles, MAX_PENDING_PARTICLES);
  },

  _queueLandEvent(event) {
    this.pendingLandEvents.push(event);
    trimFront(this.pendingLandEvents, MAX_PENDING_LAND_EVENTS);
  },

  _queueChipRelease(code, now) {
    this.pendingChipReleases.push({ code, at: timeOr(now) });
    trimFront(this.pendingChipReleases, MAX_PENDING_CHIP_RELEASES);
  },

  _trimPendingQueues() {
    trimFront(this.pendingParticles, MAX_PENDING_PARTICLES);
    trimFront(this.pendingLandEvents, MAX_PENDING_LAND_EVENTS);
    trimFront(this.pendingChipReleases, MAX_PENDING_CHIP_RELEASES);
  },

  // Snow hooks

  setSnowEnvironment(patch = {}) {
    const env = this.snowEnv;
    const p = patch || {};
    const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
    if (typeof p.active === 'boolean') env.active = p.active;
    if (isNum(p.intensity)) env.intensity = clamp(p.intensity, 10, 100);
    if (isNum(p.wind)) env.wind = clamp(p.wind, -100, 100);
    if (typeof p.accumulate === 'boolean') env.accumulate = p.accumulate;
    if (typeof p.lowPower === 'boolean') env.lowPower = p.lowPower;
    if (typeof p.paused === 'boolean') env.paused = p.paused;
    const head = this.snowHead;
    head.snowActive = env.active;
    head.intensity = env.intensity;
    head.wind = env.wind;
    head.snowAccumulate = env.accumulate;
    head.lowPower = env.lowPower;
    head.snowPaused = env.paused || this.edgeDocked || this.fishingSuspended;
  },

  clearHeadSnow(now) {
    const cleared = clearPetSnowHead(this.snowHead, timeOr(now));
    publishSnow(this);
    if (cleared) announceSnowShake(this, 'clear', 0.6);
    return cleared;
  },

  resetHeadSnowForSpeciesSwitch() {
    resetPetSnowHeadForSpeciesSwitch(this.snowHead);
    publishSnow(this);
  },

  // Takes a new snapshot of the head snow and makes it the one the renderers and the overlay read.
  _publishSnowHead() {
    publishSnow(this);
  },

  getSnowHeadSnapshot() {
    return snapshotPetSnowHead(this.snowHead);
  },

  // Lets an act wait until the snow on the head is shaken off. True when the act is now pending (the caller
  // returns as if it had started); false when the caller runs it at once.
  _deferBehindSnowShake(kind, execute, now, { cancelOnInput = false } = {}) {
    const t = timeOr(now);
    if (!this.snowEnv.active || this.edgeDocked || this.fishingSuspended) return false;
    if (this.snowHead.level < HEAD_SNOW_PRE_ACTION_MIN_LEVEL) return false;
    if (this.reduceMotion) {
      this._flingHeadSnowOff(t, 'pre_action');
      return false;
    }
    if (!triggerPetSnowShake(this.snowHead, t, { force: true, userInitiated: false, reason: 'pre_action' })) return false;
    publishSnow(this);
    this._pendingSnowAction = { kind, runAt: t + HEAD_SNOW_PRE_ACTION_DELAY_MS, execute, cancelOnInput: Boolean(cancelOnInput) };
    return true;
  },

  // Drops the pending snow action (only one marked cancel-on-input when asked). True when one was dropped.
  _dropPendingSnowAction(onlyCancelOnInput = false) {
    const pending = this._pendingSnowAction;
    if (!pending || (onlyCancelOnInput && !pending.cancelOnInput)) return false;
    this._pendingSnowAction = null;
    return true;
  },

  // A pat brushes the snow off; true when it shook.
  _brushHeadSnowByPat(now) {
    const shook = triggerPetSnowShake(this.snowHead, timeOr(now), { minLevel: 0.15, userInitiated: true, reason: 'pet' });
    if (shook) {
      publishSnow(this);
      announceSnowShake(this, 'pet', 0.6);
    }
    return shook;
  },

  // Flings the snow off at once (reduced motion, a keyboard flip): no animation wait, nothing announced.
  _flingHeadSnowOff(now, reason = 'fling') {
    const shook = triggerPetSnowShake(this.snowHead, timeOr(now), { force: true, userInitiated: false, reason });
    publishSnow(this);
    return shook;
  },
};

export { tickAndFlagsMethods };
