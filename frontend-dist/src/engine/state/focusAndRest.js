// Drag, dock and minigame holds; the focus timer with its breaks; the water reminder; sleeping and waking.

import { QUILO_TIMING, CAT_INTERACTION_TUNING } from '../petTimingTables.js?v=1';
import { NEVER, clamp, minutesSetting, rnd, timeOr, todayKey, saveTodayPomodoros } from './stateTables.js?v=1';
import { endAct, endTailAct, clearAllAnger, endPetting } from './moodHelpers.js?v=1';
import { SPECIES_WAKE_STRETCH_ACT } from './actTables.js?v=1';

const T = CAT_INTERACTION_TUNING;
const DOCK_EDGES = Object.freeze(new Set(['left', 'right', 'top']));

const WAKE_STRETCH_DELAY_MS = 520;
const WAKE_BLINK_NEXT_MS = 620;
// Real time counted per timer step at most; longer gaps (a suspended machine) are not counted.
const MAX_COUNT_STEP_SEC = 5;

const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

// Minutes from an argument, else the setting, by the constructor's rule, as seconds.
function phaseSeconds(arg, setting, fallback, max) {
  return minutesSetting(arg === undefined ? setting : arg, fallback, max);
}

function endActUnlessBellyUp(m) {
  if (m.act && m.act !== 'belly_up') endAct(m);
}

function endHappiness(m) {
  m.happyUntil = 0;
  m.typingHappyUntil = 0;
  m.sootheUntil = 0;
}

function endOffWork(m) {
  m.offWorkUntil = 0;
  m.offWorkWaveOutUntil = 0;
  m.offWorkIsPreview = false;
}

function endMusicGroove(m) {
  m.musicGroove = 0;
  m.musicBeatPulse = 0;
}

// Ends what the pet is doing and feeling: petting, happiness, the act, all anger (with a pending drop flip),
// keyboard shock, the typing burst, the off-work celebration, the music groove and dizziness.
function settle(m, now) {
  endPetting(m);
  endHappiness(m);
  endAct(m);
  clearAllAnger(m);
  m.keyboardShock = 0;
  m.burstPeakRate = 0;
  endOffWork(m);
  endMusicGroove(m);
  m.clearDizzy(now, false);
}

function isHeld(m) {
  return m.edgeDocked || m.fishingSuspended;
}

function emitTimerTick(m) {
  m._lastEmittedSec = Math.ceil(m.focusRemainingSec);
  const cb = m.callbacks.onTimerTick;
  if (typeof cb === 'function') {
    cb(m.focusRemainingSec, m.focusTotalSec, { phase: m.pomoPhase, paused: m.pomoPaused, todayPomodoros: m.todayPomodoros });
  }
}

function notify(m, name, ...args) {
  const cb = m.callbacks[name];
  if (typeof cb === 'function') cb(...args);
}

// The real seconds since the timer last counted (0..5), and the stamp moved to now.
function takeElapsedSec(m, now) {
  const last = m._timerCountedAt;
  m._timerCountedAt = now;
  if (!isNum(last)) return 0;
  return clamp((now - last) / 1000, 0, MAX_COUNT_STEP_SEC);
}

function restartWaterTimer(m) {
  m.waterElapsedSec = 0;
}

// Enters a timer phase of `lengthSec` from its start; "idle" stops the timer.
function setPhase(m, phase, lengthSec, now) {
  m.pomoPhase = phase;
  m.pomoPaused = false;
  m.focusRunning = phase !== 'idle';
  m.focusTotalSec = lengthSec;
  m.focusRemainingSec = lengthSec;
  m.focusElapsedSec = 0;
  restartWaterTimer(m);
  m._lastEmittedSec = -1;
  m._timerCountedAt = now;
}

// Counts a running, unpaused phase down by `sec` seconds of real time.
function countPomodoro(m, sec, now) {
  const before = m.focusRemainingSec;
  m.focusRemainingSec = Math.max(0, before - sec);
  if (m.pomoPhase === 'focus') m.focusElapsedSec += before - m.focusRemainingSec;
  if (Math.ceil(m.focusRemainingSec) !== m._lastEmittedSec) emitTimerTick(m);
  if (m.focusRemainingSec > 0) return;
  if (m.pomoPhase === 'focus') {
    m._enterPomodoroBreak(now, true);
  } else {
    notify(m, 'onPhaseComplete', 'break', m.todayPomodoros);
    finishBreak(m, now);
  }
}

function finishBreak(m, now) {
  if (m.config.pomoAutoCycle) m.startPomodoro(m.pomoFocusSec / 60, m.pomoBreakSec / 60, now);
  else m.resetPomodoro(now);
}

function countWater(m, sec, now) {
  const minutes = m.config.waterIntervalMin;
  if (isHeld(m) || m.config.showcaseMode || m.config.studioStillMode || !isNum(minutes) || minutes <= 0) return;
  if (m.mode !== 'awake' || m.pet || m.dragging || m.isOffWorkActive(now)) return;
  m.waterElapsedSec += sec;
  if (m.waterElapsedSec >= minutes * 60) m.triggerBreakReminder(now);
}

function maybeFallAsleep(m, now) {
  const c = m.config;
  if (isHeld(m) || c.showcaseMode || c.studioStillMode || m.mode !== 'awake') return;
  if (m.pet || m.dragging || m.isAngry || m.anger > 0 || now < m.keyboardFlipUntil) return;
  if (m.musicGroove > 0 || m.isOffWorkActive(now) || m._pendingSnowAction) return;
  const timeout = isNum(c.sleepTimeoutSec) ? c.sleepTimeoutSec : 120;
  if (now - m.lastInput <= timeout * 1000) return;
  endAct(m);
  m.mode = 'sleepy';
  m.manualSleep = false;
  m.sleepReason = 'auto';
  m.sleepEnteredAt = now;
  m._emitState();
}

// Back from a dock or a minigame: input clocks restart and a running focus phase takes the mode again.
function resumeFromHold(m, now) {
  m.lastInput = now;
  m.calmSince = now;
  restartWaterTimer(m);
  if (m.pomoPhase === 'focus' && !m.pomoPaused) m.mode = 'focus';
}

const focusAndRestMethods = {
  setDragging(on, now) {
    const t = timeOr(now);
    const next = Boolean(on);
    if (next === this.dragging) return;
    this.lastInput = t;
    this.dragging = next;
    if (next) {
      this.dragStartedAt = t;
      if (this.mode === 'sleepy') this.wake(t, { gentle: false });
      endPetting(this);
      endHappiness(this);
      endAct(this);
      endTailAct(this);
      if (!this.personality.canAnger) clearAllAnger(this);
      this.keyboardShock = 0;
      this.tailPokeUntil = 0;
      this.burstPeakRate = 0;
      this.spaceTapTimes = [];
      this.pendingDropFlip = false;
      endOffWork(this);
      this.clearDizzy(t, false);
      this.calmSince = t;
      this.clearInputs(t);
    } else {
      this.dragEndedAt = t;
      this.dragShakeSpeed = 0;
      this.calmSince = t;
      if (this.pendingDropFlip) this.dropFlipAt = t + T.DROP_FLIP_DELAY_MS;
    }
    this._emitState();
  },

  setDragMotionSpeed(speed) {
    this.dragShakeSpeed = isNum(speed) ? clamp(speed, 0, 1) : 0;
  },

  setEdgeDock(edge, now) {
    const t = timeOr(now);
    const docked = DOCK_EDGES.has(edge);
    const nextEdge = docked ? edge : null;
    if (docked === this.edgeDocked && nextEdge === this.dockEdge) return;
    const wasDocked = this.edgeDocked;
    this.edgeDocked = docked;
    this.dockEdge = nextEdge;
    if (docked) {
      if (this.mode === 'sleepy' || this.mode === 'break_reminder') this.mode = this.restoredMode();
      settle(this, t);
      this.manualSleep = false;
      this.sleepReason = null;
      endTailAct(this);
      this.lastAngerEventAt = NEVER;
      this.clearInputs(t);
      this.pendingParticles.length = 0;
      this.pendingLandEvents.length = 0;
    } else if (wasDocked) {
      resumeFromHold(this, t);
    }
    this._emitState();
  },

  setFishingSuspended(on, now) {
    const t = timeOr(now);
    const next = Boolean(on);
    if (next === this.fishingSuspended) return;
    this.fishingSuspended = next;
    if (next) {
      restartWaterTimer(this);
      if (this.mode === 'break_reminder') this.mode = this.restoredMode();
      endPetting(this);
      endHappiness(this);
      endAct(this);
      endOffWork(this);
      endTailAct(this);
      this._dropPendingSnowAction(false);
      this.clearDizzy(t, false);
      this.clearInputs(t);
      this.resetDaydream(t);
      this.pendingParticles.length = 0;
      this.pendingLandEvents.length = 0;
    } else {
      resumeFromHold(this, t);
    }
    this._emitState();
  },

  wake(now, options) {
    const { fromInput = false, fromKey = false, fromClick = false, gentle } = options || {};
    const t = timeOr(now);
    const byUser = fromInput || fromKey || fromClick;
    if (byUser) this._dropPendingSnowAction(true);
    let stretchStarted = false;
    if (this.mode === 'sleepy') {
      if (this.manualSleep && fromInput) return false;
      const grumpy = gentle !== true && t - this.sleepEnteredAt >= T.SLEEP_GRUMP_MIN_MS
        && this.personality.angerOnOtherSources;
      this.mode = this.restoredMode();
      this.manualSleep = false;
      this.sleepReason = null;
      this.blinkUntil = t + QUILO_TIMING.WAKE_BLINK_MS;
      this.blinkAt = t + WAKE_BLINK_NEXT_MS;
      this.wokeAt = t;
      this.bounceAt = t + QUILO_TIMING.WAKE_BOUNCE_DELAY_MS;
      if (grumpy) {
        this._addAnger(Math.max(0.01, T.ANGER_WAKE_LEVEL - this.anger), 'wake', t);
      } else if (gentle === true && !fromKey && !fromClick) {
        stretchStarted = startWakeStretch(this, t);
      }
      this._emitState();
    }
    const keepWakeAct = stretchStarted || (this.actOrigin === 'wake' && !fromKey && !fromClick && gentle !== false);
    if (this.act && this.act !== 'belly_up' && t >= this.manualActUntil && !keepWakeAct) endAct(this);
    this.lastInput = t;
    return true;
  },

  enterSleep(now, options) {
    const { manual = false } = options || {};
    const t = timeOr(now);
    if (isHeld(this)) return;
    this._dropPendingSnowAction(false);
    if (this.pomoPhase !== 'idle' && !this.pomoPaused) {
      this.pomoPaused = true;
      this.focusRunning = false;
    }
    settle(this, t);
    this.mode = 'sleepy';
    this.manualSleep = Boolean(manual);
    this.sleepReason = manual ? 'manual' : 'auto';
    this.sleepEnteredAt = t;
    this.lastKey = NEVER;
    this.lastMouse = NEVER;
    this.clearInputs(t);
    this._emitAnger(t, true);
    this._emitState();
  },

  toggleSleep(now) {
    const t = timeOr(now);
    if (this.mode === 'sleepy') this.wake(t, { gentle: true });
    else this.enterSleep(t, { manual: true });
  },

  startPomodoro(focusMin, breakMin, now) {
    const t = timeOr(now);
    this.pomoFocusSec = phaseSeconds(focusMin, this.config.pomoFocusMin, 25, 120);
    this.pomoBreakSec = phaseSeconds(breakMin, this.config.pomoBreakMin, 5, 60);
    setPhase(this, 'focus', this.pomoFocusSec, t);
    if (this.daydream.phase === 'showing') this.dismissDaydreamBubble(t, true);
    if (this.mode === 'sleepy') {
      this.wake(t, { gentle: true });
    } else {
      this.mode = 'focus';
      this.lastInput = t;
      this._emitState();
    }
    emitTimerTick(this);
  },

  togglePausePomodoro(now) {
    const t = timeOr(now);
    if (this.pomoPhase === 'idle') {
      this.startPomodoro(undefined, undefined, t);
      return;
    }
    this.pomoPaused = !this.pomoPaused;
    this.focusRunning = !this.pomoPaused;
    if (this.pomoPaused) {
      if (this.mode === 'focus' || this.mode === 'break_reminder') this.mode = 'awake';
    } else {
      this.lastInput = t;
      this._timerCountedAt = t;
      if (this.pomoPhase === 'focus') {
        this.mode = 'focus';
      } else if (isHeld(this)) {
        this.mode = 'awake';
      } else {
        // The reminder shows afresh: its 120 s start now, not at the break's start before the pause.
        this.mode = 'break_reminder';
        this.breakEnteredAt = t;
      }
      this.manualSleep = false;
      this.sleepReason = null;
    }
    this._emitState();
    emitTimerTick(this);
  },

  skipPomodoroPhase(now) {
    const t = timeOr(now);
    if (this.pomoPhase === 'focus') this._enterPomodoroBreak(t, false);
    else if (this.pomoPhase === 'break') finishBreak(this, t);
  },

  resetPomodoro(now) {
    const t = timeOr(now);
    setPhase(this, 'idle', this.pomoFocusSec, t);
    if (this.mode === 'focus' || this.mode === 'break_reminder') this.mode = 'awake';
    this._emitState();
    emitTimerTick(this);
  },

  startFocus(seconds = 1500, now) {
    const sec = isNum(seconds) ? seconds : 1500;
    this.startPomodoro(Math.max(1, sec / 60), undefined, now);
  },

  stopFocus(now) {
    this.resetPomodoro(now);
  },

  // Counts the timer while the pet is not drawn; real time since the last count, whatever dt says.
  tickPomodoroOnly(dt, now) {
    const t = timeOr(now);
    if (!isNum(dt) || dt <= 0 || this.pomoPhase === 'idle' || this.pomoPaused) return false;
    countPomodoro(this, takeElapsedSec(this, t), t);
    return true;
  },

  _enterPomodoroBreak(now, completed = true) {
    const t = timeOr(now);
    const focusSec = completed ? this.focusElapsedSec : 0;
    const plannedSec = this.focusTotalSec;
    if (completed) {
      const today = todayKey();
      if (today !== this.pomoDateKey) {
        this.todayPomodoros = 0;
        this.pomoDateKey = today;
      }
      this.todayPomodoros += 1;
      saveTodayPomodoros(this.todayPomodoros);
    }
    setPhase(this, 'break', this.pomoBreakSec, t);
    endAct(this);
    this.clearDizzy(t, false);
    this.manualSleep = false;
    this.sleepReason = null;
    if (!isHeld(this)) {
      this.mode = 'break_reminder';
      this.breakEnteredAt = t;
      this.lastInput = t;
      notify(this, 'onBreakStart');
    } else {
      this.mode = 'awake';
    }
    notify(this, 'onPhaseComplete', 'focus', this.todayPomodoros,
      { completed, focusSec, plannedSec, silentDnd: this.edgeDocked });
    this._emitState();
    emitTimerTick(this);
  },

  triggerBreakReminder(now, skipSnowDefer = false) {
    const t = timeOr(now);
    if (isHeld(this)) return;
    if (!skipSnowDefer) {
      const run = (at) => this.triggerBreakReminder(at, true);
      if (this._deferBehindSnowShake('break_reminder', run, t, { cancelOnInput: false })) {
        // The water timer restarts now so the reminder is not asked for again while it waits.
        this.waterElapsedSec = 0;
        return;
      }
    }
    this.waterElapsedSec = 0;
    endAct(this);
    this.clearDizzy(t, false);
    this.mode = 'break_reminder';
    this.manualSleep = false;
    this.sleepReason = null;
    this.breakEnteredAt = t;
    this.lastInput = t;
    notify(this, 'onBreakStart');
    this._emitState();
  },

  refreshBreakActivity(now) {
    if (this.mode !== 'break_reminder') return;
    const t = timeOr(now);
    this.breakEnteredAt = t;
    endActUnlessBellyUp(this);
    this.lastInput = t;
  },

  acknowledgeBreak(now) {
    if (this.mode !== 'break_reminder') return;
    const t = timeOr(now);
    restartWaterTimer(this);
    this.mode = this.restoredMode();
    this.lastInput = t;
    this._queueParticle('heart');
    this._queueParticle('heart');
    this._emitState();
  },

  // Tick step: the focus timer, the water reminder and automatic sleep, all on real elapsed time; also ends
  // held petting whose pointer release was lost.
  _tickFocusAndSleep(dt, now) {
    const t = timeOr(now);
    this._expireStalePetting(t);
    const sec = takeElapsedSec(this, t);
    const idle = this.pomoPhase === 'idle';
    if (!idle && !this.pomoPaused) countPomodoro(this, sec, t);
    else if (idle) countWater(this, sec, t);
    if (this.pomoPhase === 'idle' || this.pomoPaused) maybeFallAsleep(this, t);
  },
};

function startWakeStretch(m, now) {
  const c = m.config;
  if (m.dragging || m.edgeDocked || c.studioStillMode || m.reduceMotion) return false;
  const act = Object.hasOwn(SPECIES_WAKE_STRETCH_ACT, m.species) ? SPECIES_WAKE_STRETCH_ACT[m.species] : null;
  if (!act) return false;
  const startAt = now + WAKE_STRETCH_DELAY_MS;
  const duration = m.getIdleActDuration(act);
  m.act = act;
  m.actMeta = null;
  m.actOrigin = 'wake';
  m.actStartAt = startAt;
  m.actUntil = startAt + duration;
  m.manualActUntil = 0;
  m.nextAct = Math.max(m.nextAct, m.actUntil + rnd(QUILO_TIMING.WAKE_STRETCH_NEXT_MIN_GAP_MS, QUILO_TIMING.WAKE_STRETCH_NEXT_MAX_GAP_MS));
  return true;
}

export { focusAndRestMethods, SPECIES_WAKE_STRETCH_ACT, endActUnlessBellyUp, endHappiness, endOffWork, isHeld };
