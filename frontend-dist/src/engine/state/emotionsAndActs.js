// Moods, acts and celebrations of the state machine: dizziness, the end-of-work and star celebrations, file-drop
// reactions, the password shield, music input, reduced motion, the species switch and settings updates.
import { QUILO_TIMING, DIZZY_TIMING, OFF_WORK_TIMING } from '../petTimingTables.js?v=1';
import { normalizePetTemperaments, migrateLegacyTemperamentId } from '../petPresets.js?v=1';
import {
  RECYCLE_PHASE_DURATIONS_MS, resolveSpeciesRecycleAction, getRecycleConsumeDurationMs,
} from '../recycleRuntimeBridge.js?v=1';
import { mouseButtonChip, STAR_CELEBRATE_DURATION_MS, clamp, minutesSetting, timeOr } from './stateTables.js?v=1';
import { angerAndFlipMethods, fastDelaySec } from './angerAndFlip.js?v=1';
import { actsAndTailMethods } from './actsAndTail.js?v=1';
import {
  NEVER, call, endAct, endTailAct, clearAllAnger, endPetting, finite,
} from './moodHelpers.js?v=1';

const Q = QUILO_TIMING;
const TRY_ON_HAPPY_MS = 1350;
const DROP_ZONES = new Set(['shelf', 'neutral']);

function releaseMouseChips(m, now) {
  for (const button of m.mouseButtonsDown) {
    const chip = mouseButtonChip(button);
    if (chip) m._queueChipRelease(chip.code, now);
  }
}

// File drops

const str = (v) => typeof v === 'string' && v !== '';

// Takes the cursor, prop and zone of a drag over the pet; returns the drop zone.
function applyDropInfo(r, info) {
  const i = info || {};
  if (finite(i.cursorNx)) r.cursorNx = clamp(i.cursorNx, 0.05, 0.95);
  if (finite(i.cursorNy)) r.cursorNy = clamp(i.cursorNy, 0.05, 0.95);
  if (str(i.propVariant)) r.propVariant = i.propVariant;
  if (str(i.primaryKind)) r.primaryKind = i.primaryKind;
  if (str(i.tagColor)) r.tagColor = i.tagColor;
  r.timeScale = finite(i.timeScale) ? clamp(i.timeScale, 0.2, 2) : 1;
  return DROP_ZONES.has(i.dropZone) ? i.dropZone : 'recycle';
}

// A sleeper wakes gently, except from a manual sleep.
function wakeForDrop(m, now) {
  if (m.mode === 'sleepy' && !m.manualSleep) m.wake(now, { gentle: true, fromInput: true });
}

function enterDropPhase(m, phase, now, lengthMs) {
  const r = m.fileRecycle;
  r.phase = phase;
  r.startedAt = now;
  r.until = lengthMs > 0 ? now + lengthMs / r.timeScale : 0;
}

// A phase with its own length: the drop info, the phase, whether it is blocked, and the state.
function timedDropPhase(m, phase, info, now, lengthMs, blocked) {
  applyDropInfo(m.fileRecycle, info);
  enterDropPhase(m, phase, now, lengthMs);
  m.fileRecycle.blocked = blocked;
  m._emitState();
  return true;
}

function hoverLike(m, phase, info, now) {
  const r = m.fileRecycle;
  if (!r || m.edgeDocked || m.dragging || m.switchAnimating) return false;
  wakeForDrop(m, now);
  const entering = r.phase !== phase;
  const zone = applyDropInfo(r, info);
  if (entering) enterDropPhase(m, phase, now, 0);
  r.until = 0;
  r.dropZone = zone;
  if (phase === 'confirm') {
    r.enhanced = true;
    r.blocked = false;
  } else {
    r.enhanced = Boolean(info && info.enhanced);
    r.blocked = zone === 'recycle' && Boolean(info && info.blocked);
  }
  m.lastInput = now;
  if (m.daydream.phase === 'showing') m.dismissDaydreamBubble(now, true);
  if (entering || phase === 'confirm') m._emitState();
  return true;
}

const fileDropMethods = {
  setFileRecycleHover(info, now) {
    return hoverLike(this, 'hover', info, timeOr(now));
  },

  setFileRecycleConfirm(info, now) {
    return hoverLike(this, 'confirm', info, timeOr(now));
  },

  triggerFileRecycleConsume(info, now) {
    const r = this.fileRecycle;
    if (!r) return false;
    const t = timeOr(now);
    // A file eaten wakes every sleeper, a manual one too.
    if (this.mode === 'sleepy') this.wake(t, { gentle: true });
    if (info && typeof info.enhanced === 'boolean') r.enhanced = info.enhanced;
    r.actionVariant = (r.actionVariant || 0) + 1;
    const action = resolveSpeciesRecycleAction(this.species, r.actionVariant);
    return timedDropPhase(this, 'consume', info, t, getRecycleConsumeDurationMs(action, r.enhanced), false);
  },

  triggerFileRecycleReject(info, now) {
    if (!this.fileRecycle) return false;
    const t = timeOr(now);
    wakeForDrop(this, t);
    return timedDropPhase(this, 'reject', info, t, RECYCLE_PHASE_DURATIONS_MS.reject, true);
  },

  triggerFileRecycleLeave(info, now) {
    if (!this.fileRecycle) return false;
    return timedDropPhase(this, 'leave_sad', info, timeOr(now), RECYCLE_PHASE_DURATIONS_MS.leaveSad, false);
  },

  triggerFileShelfAccept(info, now) {
    const r = this.fileRecycle;
    if (!r || this.edgeDocked || this.dragging || this.switchAnimating) return false;
    const t = timeOr(now);
    wakeForDrop(this, t);
    r.enhanced = false;
    r.dropZone = 'shelf';
    return timedDropPhase(this, 'shelf_accept', info, t, RECYCLE_PHASE_DURATIONS_MS.shelfAccept, false);
  },

  clearFileRecycle() {
    const r = this.fileRecycle;
    if (!r) return false;
    const running = r.phase !== null;
    r.phase = null;
    r.dropZone = 'recycle';
    r.until = 0;
    r.blocked = false;
    if (running) this._emitState();
    return running;
  },
};

// Dizziness and celebrations

const momentMethods = {
  triggerDizzy(direction, now) {
    const t = timeOr(now);
    if (this.reduceMotion || this.dragging || this.mode === 'sleepy' || this.mode === 'break_reminder') return false;
    if (t < this.dizzyCooldownUntil) return false;
    this.wake(t, {});
    endAct(this);
    endTailAct(this);
    this.happyUntil = 0;
    const hadAnger = this.anger > 0 || this.isAngry;
    clearAllAnger(this);
    this.dizzyDir = direction < 0 ? -1 : 1;
    this.dizzyStartedAt = t;
    this.dizzyUntil = t + DIZZY_TIMING.DURATION_MS;
    if (this.dizzyDetector) this.dizzyDetector.reset();
    if (hadAnger) this._emitAnger(t, true);
    call(this, 'onDizzyStart', { dir: this.dizzyDir });
    return true;
  },

  clearDizzy(now, withShakeOff = false) {
    const t = timeOr(now);
    const wasDizzy = this.dizzyUntil > 0;
    this.dizzyUntil = 0;
    if (this.dizzyDetector) this.dizzyDetector.reset();
    if (wasDizzy) {
      this.dizzyCooldownUntil = Math.max(this.dizzyCooldownUntil, t + DIZZY_TIMING.COOLDOWN_MS);
      if (withShakeOff && !this.reduceMotion) this.dizzyClearShakeAt = t;
    }
    return wasDizzy;
  },

  triggerOffWorkCelebration(now, options) {
    const { preview = false, slotTime = null, afterSnowShake = false } = options || {};
    const t = timeOr(now);
    if (this.edgeDocked || this.fishingSuspended) return false;
    if (!preview && (this.dragging || this.pet || this.isManualSleepLocked())) return false;
    if (!afterSnowShake) {
      const rerun = (at) => this.triggerOffWorkCelebration(at, { preview, slotTime, afterSnowShake: true });
      if (this._deferBehindSnowShake('off_work', rerun, t)) return true;
    }
    if (this.mode === 'sleepy') this.wake(t, { gentle: true });
    if (this.mode === 'break_reminder') this.mode = this.restoredMode();
    this.clearDizzy(t, false);
    endAct(this);
    endTailAct(this);
    endPetting(this);
    const hadAnger = this.anger > 0 || this.isAngry;
    clearAllAnger(this);
    this.offWorkStartedAt = t;
    this.offWorkUntil = t + OFF_WORK_TIMING.TOTAL_MS;
    this.offWorkWaveOutUntil = 0;
    this.offWorkWaveOutStartedAt = NEVER;
    this.offWorkIsPreview = Boolean(preview);
    this.lastInput = t;
    this._queueParticle('offwork_banner');
    for (let i = 0; i < 4; i += 1) this._queueParticle('confetti');
    if (hadAnger) this._emitAnger(t, true);
    call(this, 'onOffWorkStart', { preview: Boolean(preview), slotTime });
    this._emitState();
    return true;
  },

  dismissOffWorkCelebration(now) {
    const t = timeOr(now);
    if (!(t < this.offWorkUntil)) return false;
    this.offWorkUntil = 0;
    this.offWorkWaveOutStartedAt = t;
    this.offWorkWaveOutUntil = t + OFF_WORK_TIMING.WAVE_OUT_MS;
    this._queueParticle('heart');
    this._queueParticle('confetti');
    this._emitState();
    return true;
  },

  triggerStarCelebrate(now) {
    const t = timeOr(now);
    if (this.dragging || this.mode === 'sleepy' || this.mode === 'break_reminder') return false;
    this.starCelebrateAt = t;
    this.starCelebrateUntil = t + STAR_CELEBRATE_DURATION_MS;
    this.bounceAt = t;
    return true;
  },

  triggerTryOnHappy(now) {
    const t = timeOr(now);
    if (this.edgeDocked || this.dragging || this.mode === 'sleepy' || this.mode === 'break_reminder' || this.passwordShield) {
      return false;
    }
    this.happyUntil = Math.max(this.happyUntil, t + TRY_ON_HAPPY_MS);
    this.bounceAt = t;
    this.lastInput = t;
    this._queueParticle('heart');
    this._emitState();
    return true;
  },
};

// Shield, music, motion, species switch and settings

function applyTemperamentPatch(prev, next, patch) {
  if (!('petTemperaments' in patch) && !('catTemperament' in patch)) return;
  const current = prev.petTemperaments && typeof prev.petTemperaments === 'object'
    ? prev.petTemperaments : normalizePetTemperaments(null, prev.catTemperament);
  let map;
  if (patch.petTemperaments && typeof patch.petTemperaments === 'object') map = { ...current, ...patch.petTemperaments };
  else map = { ...current, cat: migrateLegacyTemperamentId(patch.catTemperament, 'standard') };
  next.petTemperaments = normalizePetTemperaments(map, next.catTemperament);
  next.catTemperament = next.petTemperaments.cat;
}

function settleTemperament(m, now) {
  const p = m.personality;
  if (!p.canAnger) {
    clearAllAnger(m);
    m._emitAnger(now, true);
  } else if (!p.allowKeyboardFlip) {
    m.pendingDropFlip = false;
    if (m.anger > 0.95) {
      m.anger = 0.95;
      m._emitAnger(now, false);
    }
  }
  if (!(m.species === 'cat' && p.mode === 'feisty')) m.postFlipTailTyping = false;
  if (!p.happyOnFastTyping) m.typingHappyUntil = 0;
}

function turnedOn(prev, next, key) {
  return !prev[key] && Boolean(next[key]);
}

function applyModeSwitches(m, prev, next, now) {
  if (turnedOn(prev, next, 'privacyMode')) m.clearInputs(now);
  if (turnedOn(prev, next, 'showcaseMode')) {
    m.clearInputs(now);
    m.wigX = 0;
    m.wigY = 0;
    m.pointerNorm = { x: 0.5, y: 0.5 };
    if (m.dizzyDetector) m.dizzyDetector.reset();
    clearAllAnger(m);
    if (m.mode === 'sleepy') {
      m.mode = 'awake';
      m.manualSleep = false;
      m.sleepReason = null;
    }
    m.lastInput = now;
    m._emitAnger(now, true);
  }
  if (prev.showMouseChips !== false && next.showMouseChips === false) releaseMouseChips(m, now);
  if (prev.showGamepadChips !== false && next.showGamepadChips === false) {
    for (const id of m.gamepad.pressed) m._queueChipRelease(`GP_${id}`, now);
    m.pendingLandEvents = m.pendingLandEvents.filter((e) => !e.fromGamepad);
  }
}

const settingsMethods = {
  setPasswordShield(on, now) {
    const t = timeOr(now);
    const next = Boolean(on);
    if (next === this.passwordShield) return false;
    this.passwordShield = next;
    if (next) {
      this.passwordShieldAt = t;
      endAct(this);
      endTailAct(this);
      this._dropPendingSnowAction(false);
      this.clearDizzy(t, false);
      this.paws.L.pending = null;
      this.paws.R.pending = null;
      this.pendingLandEvents = [];
      for (const code of this.down.keys()) this._queueChipRelease(code, t);
      releaseMouseChips(this, t);
      this.clearGamepadInputs(t);
    }
    this._emitState();
    return true;
  },

  setReduceMotion(on) {
    const next = Boolean(on);
    const turningOn = next && !this.reduceMotion;
    this.reduceMotion = next;
    if (!turningOn) return;
    endAct(this);
    endTailAct(this);
    this.musicGroove = 0;
    this.musicBeatPulse = 0;
    this.clearDizzy(timeOr(), false);
  },

  updateMusicRhythm(payload, now) {
    const t = timeOr(now);
    if (!payload || typeof payload !== 'object') {
      this.musicActive = false;
      this.musicEnergy = 0;
      this.musicMode = 'idle';
      return;
    }
    const active = payload.active === true;
    this.musicActive = active;
    this.musicEnergy = active && finite(payload.energy) ? clamp(payload.energy, 0, 1) : 0;
    if (finite(payload.bpm) && payload.bpm >= 60 && payload.bpm <= 180) this.musicBpm = payload.bpm;
    this.musicMode = str(payload.mode) ? payload.mode : (active ? 'realtime' : 'idle');
    this.musicLastUpdateAt = t;
    if (active && finite(payload.beat) && payload.beat >= 0.25) {
      this.musicBeatPulse = Math.max(this.musicBeatPulse, clamp(payload.beat, 0, 1));
    }
  },

  resetTransientOnSpeciesSwitch(now) {
    const t = timeOr(now);
    endAct(this);
    this.lickSide = 'R';
    this.actStartAt = 0;
    this.actUntil = 0;
    this.lastDeepSpecialAt = NEVER;
    endTailAct(this);
    Object.assign(this, {
      tailActStartAt: 0, tailTapFired: false, lastTailAssistAt: NEVER, postFlipKeyCounter: 0, tailPokeUntil: 0,
      tailThumpNextAt: 0, tailThumpSide: 1, tailThumpFired: false,
      spaceTapTimes: [], keyTapWindow: [], mashTapWindow: [], lastMashAt: 0, rate: 0, lastTypingHeartAt: NEVER,
      lastAngerEventAt: NEVER, keyboardFlipAt: NEVER, lastKeyboardFlipAt: NEVER,
      pokePlayUntil: 0, pokeWarnUntil: 0, pokeSide: -1, keyboardShock: 0, enterNodAt: NEVER, clickRate: 0,
      burstPeakRate: 0, postBurstSighAt: NEVER, petSide: -1, dragging: false, dragShakeSpeed: 0, wigX: 0, wigY: 0,
      dizzyUntil: 0, dizzyStartedAt: NEVER, dizzyClearShakeAt: NEVER,
    });
    clearAllAnger(this);
    endPetting(this);
    this.petAnnoyTimes = [];
    if (this.dizzyDetector) this.dizzyDetector.reset();
    this.calmSince = t;
    this.nextAct = t + Q.IDLE_ACT_INITIAL_DELAY_MS;
    this.nextTailAct = t + Q.TAIL_IDLE_INITIAL_DELAY_MS;
    this.lastMouse = NEVER;
  },

  updateConfig(patch) {
    if (!patch || typeof patch !== 'object') return;
    const now = timeOr();
    const prev = this.config;
    const next = { ...prev, ...patch };
    applyTemperamentPatch(prev, next, patch);
    const prevSpecies = this.species;
    const prevMode = this.personality.mode;
    this.config = next;
    this._refreshPersonality();
    if (this.species !== prevSpecies) this.resetTransientOnSpeciesSwitch(now);
    if (this.personality.mode !== prevMode || next.skin !== prev.skin) settleTemperament(this, now);
    if ('angerFastDelaySec' in patch) {
      next.angerFastDelaySec = fastDelaySec(patch.angerFastDelaySec);
      this.fastTypingSince = 0;
      this.lastFastTypingAt = 0;
    }
    if ('pomoFocusMin' in patch || 'pomoBreakMin' in patch) {
      this.pomoFocusSec = minutesSetting(next.pomoFocusMin, 25, 120);
      this.pomoBreakSec = minutesSetting(next.pomoBreakMin, 5, 60);
      if (this.pomoPhase === 'idle') {
        this.focusTotalSec = this.pomoFocusSec;
        this.focusRemainingSec = this.pomoFocusSec;
      }
    }
    if ('waterIntervalMin' in patch && patch.waterIntervalMin !== prev.waterIntervalMin) this.waterElapsedSec = 0;
    if ('reduceMotion' in patch) this.setReduceMotion(patch.reduceMotion);
    if ((prev.daydreamBubbleEnabled !== false && next.daydreamBubbleEnabled === false)
      || turnedOn(prev, next, 'musicRhythmEnabled') || turnedOn(prev, next, 'studioStillMode')
      || this.species !== this.daydream.species) {
      this.resetDaydream(now);
    }
    applyModeSwitches(this, prev, next, now);
    this._emitState();
  },
};

const emotionsAndActsMethods = {
  ...angerAndFlipMethods,
  ...actsAndTailMethods,
  ...momentMethods,
  ...fileDropMethods,
  ...settingsMethods,
};

export { emotionsAndActsMethods };
export * from './actTables.js?v=1';
