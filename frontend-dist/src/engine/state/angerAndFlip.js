// Anger: its sources, its decay, the angry particles and the keyboard flip of a furious pet.
import { CAT_INTERACTION_TUNING } from '../petTimingTables.js?v=1';
import { DEFAULT_CONFIG } from '../defaultPetConfig.js?v=1';
import { MODIFIER_CODES, clamp, timeOr } from './stateTables.js?v=1';
import {
  angerPct, isPrivate, call, endAct, endTailAct, calmFromAnger, endPetting, finite,
} from './moodHelpers.js?v=1';

const T = CAT_INTERACTION_TUNING;
const FURY_LEVEL = 0.999;
const DROP_FLIP_MIN_ANGER = 0.95;
const SELF_FLIP_RECENT_MS = 1800;
const ANGRY_PUFF_RECENT_MS = 2400;

// The setting, rounded and clamped to 0..15 seconds, or its default.
function fastDelaySec(value) {
  return finite(value) ? clamp(Math.round(value), 0, 15) : DEFAULT_CONFIG.angerFastDelaySec;
}

function resetFastTypingIfStale(m, now) {
  if (now - m.lastKey > T.FAST_TYPING_GAP_RESET_MS || now - m.lastFastTypingAt > T.FAST_TYPING_GAP_RESET_MS + T.KPS_WINDOW_MS) {
    m.fastTypingSince = 0;
    m.lastFastTypingAt = 0;
  }
}

function noteKeyInWindow(m, now) {
  m.keyTapWindow = m.keyTapWindow.filter((t) => now - t < T.KPS_WINDOW_MS);
  m.keyTapWindow.push(now);
  return m.keyTapWindow.length;
}

function fastTypingHappiness(m, now) {
  if (m.keyTapWindow.length < m.personality.fastTypingKps) return;
  m.typingHappyUntil = now + T.TYPING_HAPPY_DURATION_MS;
  if (!m.reduceMotion && now - m.lastTypingHeartAt >= T.TYPING_HAPPY_HEART_COOLDOWN_MS) {
    m.lastTypingHeartAt = now;
    m._queueParticle('heart');
  }
}

function typingAnger(m, code, now, isSwiping) {
  const p = m.personality;
  const h = m.keyTapWindow.length;
  const modifier = MODIFIER_CODES.has(code);
  if (!modifier) {
    m.mashTapWindow = isSwiping ? [] : m.mashTapWindow.filter((t) => now - t < T.MASH_WINDOW_MS);
    m.mashTapWindow.push(now);
  }
  let heldPlain = 0;
  for (const held of m.down.keys()) if (!MODIFIER_CODES.has(held)) heldPlain += 1;
  const o = heldPlain + (modifier ? 0 : 1);
  const all = m.down.size + 1;
  const mash = o >= 2 && (o >= p.mashKeys || (!isSwiping && (all >= p.mashKeys || m.mashTapWindow.length >= p.mashKeys)));
  resetFastTypingIfStale(m, now);
  if (mash && now - m.lastMashAt >= T.MASH_COOLDOWN_MS) {
    m.lastMashAt = now;
    m.mashTapWindow = [];
    m.keyboardShock = Math.max(m.keyboardShock, 0.58);
    m._addAnger(T.MASH_ANGER_DELTA, 'mash', now);
  } else if (h >= p.kps) {
    const delayMs = fastDelaySec(m.config.angerFastDelaySec) * 1000;
    if (!m.fastTypingSince) m.fastTypingSince = now;
    m.lastFastTypingAt = now;
    if (delayMs === 0 || m.isAngry || now - m.fastTypingSince >= delayMs) m._addAnger(0.032 + 0.011 * (h - p.kps), 'typing', now);
  }
  if (m.species === 'corgi' && !m.reduceMotion && (m.isAngry || (code === 'Space' && m.anger >= 0.45))) {
    m.keyboardShock = Math.max(m.keyboardShock, code === 'Space' ? 1 : 0.62);
    m._emitAngryParticle(now, false);
  }
}

// A key on the shattered keyboard: it pulls the reassembly forward and is swallowed.
function shatteredKey(m, code, now, nextRate) {
  if (now - m.keyboardFlipAt >= T.KEYBOARD_SHATTER_EARLY_KEY_MS && now < m.keyboardFlipReassembleAt) {
    m.keyboardFlipReassembleAt = now;
    m.keyboardFlipUntil = now + T.KEYBOARD_REASSEMBLE_FAST_MS;
    if (!m._reassemblyAnnounced) {
      m._reassemblyAnnounced = true;
      call(m, 'onKeyboardReassemble', { accelerated: true });
    }
  }
  m.down.set(code, 'SHATTER');
  m.downAt.set(code, now);
  m.todayKeystrokes += 1;
  m.lastKey = now;
  m.rate = nextRate;
  const priv = isPrivate(m);
  call(m, 'onKeyActivity', {
    code: priv ? null : code, label: priv ? '' : code, side: 'L', heavy: false, isSpace: code === 'Space',
    silentShatter: true, todayKeystrokes: m.todayKeystrokes,
  });
  m._emitState();
}

function flipBlocked(m, now, isDemo) {
  const p = m.personality;
  if (m.edgeDocked || p.locked) return true;
  if (isDemo) return false;
  return !p.allowKeyboardFlip || m.dragging || m.mode === 'sleepy' || m.mode === 'break_reminder' || m.act === 'belly_up'
    || now < m.keyboardFlipUntil || now - m.lastKeyboardFlipAt < T.KEYBOARD_FLIP_COOLDOWN_MS;
}

// The demo flip first settles the pet: awake, no break reminder, no act, pats, happiness or dizziness.
function settleForDemo(m, now) {
  if (m.mode === 'sleepy') m.wake(now, { gentle: true });
  if (m.mode === 'break_reminder') m.acknowledgeBreak(now);
  endAct(m);
  endPetting(m);
  m.clearDizzy(now, false);
}

function tickFlipPhases(m, now) {
  if (now < m.keyboardFlipUntil) {
    if (now >= m.keyboardFlipReassembleAt && !m._reassemblyAnnounced) {
      m._reassemblyAnnounced = true;
      call(m, 'onKeyboardReassemble', { accelerated: false });
    }
  } else if (m._postFlipAngerResetDue) {
    m._postFlipAngerResetDue = false;
    m.anger = Math.min(m.anger, T.KEYBOARD_FLIP_POST_ANGER);
    m.lastAngerEventAt = now;
    m.angrySince = m.isAngry ? now : 0;
    m._emitAnger(now, true);
  }
  const p = m.personality;
  if (m.pendingDropFlip && !m.dragging && now >= m.dropFlipAt) {
    m.pendingDropFlip = false;
    if (p.allowKeyboardFlip && m.anger >= DROP_FLIP_MIN_ANGER && m._isSustainedAngerReadyForFlip(now)) m._triggerKeyboardFlip(now);
  }
  // A flip waiting for the drop keeps its delay; the fury flip does not jump ahead of it.
  const flipping = now < m.keyboardFlipUntil;
  if (p.allowKeyboardFlip && !m.pendingDropFlip && !m.dragging && !m.pet && !(now < m.sootheUntil) && !flipping && m.anger >= FURY_LEVEL
    && m._isSustainedAngerReadyForFlip(now) && now - Math.max(m.lastAngerEventAt, m.lastKey) < SELF_FLIP_RECENT_MS) {
    m._triggerKeyboardFlip(now);
  }
}

function tickCalming(m, dt, now) {
  const p = m.personality;
  const flipping = now < m.keyboardFlipUntil;
  if (m.dragging && p.angerOnOtherSources) {
    const s = m.dragShakeSpeed;
    if (s >= T.DRAG_SHAKE_ANGER_THRESHOLD) {
      const perSec = T.DRAG_ANGER_BASE_PER_SEC + clamp((s - 0.45) / 0.55, 0, 1) * T.DRAG_ANGER_SHAKE_PER_SEC;
      m._addAnger(perSec * dt, 'drag', now);
    }
    return;
  }
  if (flipping || m.anger <= 0) return;
  let hearts = 0;
  if (m.pet) {
    m.anger = Math.max(0, m.anger - (T.PET_SOOTHE_HOLD_PER_SEC + m.petStrokeEnergy * T.PET_SOOTHE_STROKE_BONUS) * dt);
    hearts = 2;
  } else if (now - Math.max(m.lastAngerEventAt, m.lastKey) >= p.calmDelaySec * 1000) {
    m.anger = Math.max(0, m.anger - (p.decayPerSec / 100) * dt);
  } else {
    return;
  }
  if (m.isAngry && m.anger < T.ANGER_EXIT_LEVEL) {
    calmFromAnger(m, now);
    for (let i = 0; i < hearts; i += 1) m._queueParticle('heart');
    m._emitAnger(now, true);
  } else {
    // Reaching 0 is always reported: later ticks have nothing to report, so a skipped one would stay stale.
    m._emitAnger(now, m.anger === 0);
  }
}

const angerAndFlipMethods = {
  _addAnger(amount, source, now) {
    const t = timeOr(now);
    const p = this.personality;
    if (!(amount > 0) || !p.canAnger) return false;
    const typing = source === 'typing' || source === 'mash';
    if (typing ? !p.angerOnTyping : !p.angerOnOtherSources) return false;
    const ceiling = p.allowKeyboardFlip ? 1 : T.STANDARD_MAX_ANGER;
    const wasAngry = this.isAngry;
    this.anger = Math.max(this.anger, Math.min(ceiling, this.anger + amount));
    this.lastAngerEventAt = t;
    this.angerSource = source;
    if (!this.isAngry && this.anger >= T.ANGER_ENTER_LEVEL) {
      this.isAngry = true;
      this.angrySince = t;
      endAct(this);
      this.happyUntil = 0;
      this.typingHappyUntil = 0;
      this.sootheUntil = 0;
      this.tailThumpNextAt = t + 80;
      this._emitAngryParticle(t, true);
      call(this, 'onAngerTriggered', { source, anger: angerPct(this) });
    }
    if (this.isAngry && !this.angrySince) this.angrySince = t;
    if (p.allowKeyboardFlip && this.anger >= FURY_LEVEL && this._isSustainedAngerReadyForFlip(t)) {
      if (this.dragging) {
        this.pendingDropFlip = true;
        this._emitAngryParticle(t, false);
      } else {
        this._triggerKeyboardFlip(t);
      }
    }
    this._emitAnger(t, this.isAngry !== wasAngry);
    return true;
  },

  _emitAnger(now, force = false) {
    const cb = this.callbacks.onAngerChange;
    if (typeof cb !== 'function') return;
    const t = timeOr(now);
    const pct = angerPct(this);
    const last = this._lastAngerEmit;
    if (!force && last.isAngry === this.isAngry) {
      const since = t - last.at;
      if ((last.pct === pct && since < 400) || since < 180) return;
    }
    last.at = t;
    last.pct = pct;
    last.isAngry = this.isAngry;
    cb({ anger: pct, isAngry: this.isAngry, angerSource: this.angerSource, keyboardFlipping: t < this.keyboardFlipUntil });
  },

  _isSustainedAngerReadyForFlip(now) {
    const t = timeOr(now);
    const setting = this.config.angrySustainFlipMs;
    const need = finite(setting) && setting >= 0 ? setting : T.ANGRY_SUSTAIN_FLIP_MS;
    return this.isAngry && this.angrySince > 0 && t - this.angrySince >= need;
  },

  _triggerKeyboardFlip(now, { isDemo = false, afterSnowShake = false } = {}) {
    const t = timeOr(now);
    if (flipBlocked(this, t, isDemo)) return false;
    if (isDemo) {
      const rerun = (at) => this._triggerKeyboardFlip(at, { isDemo: true, afterSnowShake: true });
      if (!afterSnowShake && this._deferBehindSnowShake('keyboard_flip', rerun, t)) return true;
      settleForDemo(this, t);
    } else {
      this._flingHeadSnowOff(t, 'keyboard_flip');
    }
    this.clearInputs(t);
    this.anger = 1;
    this.isAngry = true;
    this.angrySince = 0;
    this.angerSource = this.angerSource || 'mash';
    this.pendingDropFlip = false;
    this.lastAngerEventAt = t;
    this.keyboardFlipAt = t;
    this.lastKeyboardFlipAt = t;
    this.keyboardFlipReassembleAt = t + T.KEYBOARD_SHATTER_REASSEMBLE_MS;
    this.keyboardFlipUntil = t + T.KEYBOARD_FLIP_DURATION_MS;
    this._postFlipAngerResetDue = true;
    this._reassemblyAnnounced = false;
    this.postFlipTailTyping = this.species === 'cat' && this.personality.mode === 'feisty';
    this.postFlipKeyCounter = 0;
    endTailAct(this);
    this.tailThumpNextAt = t + 180;
    this.keyboardShock = 1;
    this.thump = 1.5;
    this.thumpSide = this.deskDir;
    this.joltAt = t;
    this.lastInput = t;
    if (!this.reduceMotion) {
      this._queueParticle('anger');
      this._queueParticle('anger');
      this.lastAngerParticleAt = t;
    }
    call(this, 'onKeyboardFlip', { isDemo, angerSource: this.angerSource });
    this._emitAnger(t, true);
    this._emitState();
    return true;
  },

  triggerKeyboardFlipDemo(now) {
    return this._triggerKeyboardFlip(timeOr(now), { isDemo: true });
  },

  triggerAngryDemo(now) {
    if (this.personality.locked) return false;
    return this._triggerKeyboardFlip(timeOr(now), { isDemo: true });
  },

  calmDown(now) {
    const t = timeOr(now);
    const upset = this.isAngry || this.anger > 0;
    this.anger = 0;
    this.isAngry = false;
    this.angerSource = null;
    this.angrySince = 0;
    this.postFlipTailTyping = false;
    this.sootheUntil = 0;
    this.petAnnoyTimes = [];
    this.keyTapWindow = [];
    this.mashTapWindow = [];
    this.fastTypingSince = 0;
    this.lastFastTypingAt = 0;
    this.pendingDropFlip = false;
    this._postFlipAngerResetDue = false;
    if (this.tailAct === 'angry_thump') endTailAct(this);
    if (upset) this._queueParticle('heart');
    this._emitAnger(t, true);
    this._emitState();
  },

  _emitAngryParticle(now, force = false) {
    if (this.reduceMotion) return false;
    const t = timeOr(now);
    const gap = this.species === 'corgi' || this.species === 'hamster' ? 420 : T.ANGER_PARTICLE_COOLDOWN_MS;
    if (!force && t - this.lastAngerParticleAt < gap) return false;
    this.lastAngerParticleAt = t;
    this._queueParticle('anger');
    return true;
  },

  // The renderer reports the angry tail hitting the desk; counted once per thump.
  notifyTailDeskThump() {
    if (this.tailAct !== 'angry_thump' || this.tailThumpFired) return false;
    this.tailThumpFired = true;
    const side = this.deskDir * this.tailThumpSide;
    this.thump = Math.max(this.thump, 0.42);
    this.thumpSide = side;
    call(this, 'onTailDeskThump', { side, anger: angerPct(this) });
    return true;
  },

  // The personality's answer to a key; true when the shattered keyboard swallowed it.
  _processTypingPersonality(code, now, nextRate, { isSwiping = false } = {}) {
    const t = timeOr(now);
    const p = this.personality;
    if (!this.dragging) {
      const angersOnTyping = p.canAnger && p.angerOnTyping;
      if (p.happyOnFastTyping || angersOnTyping) noteKeyInWindow(this, t);
      if (p.happyOnFastTyping) fastTypingHappiness(this, t);
      if (angersOnTyping) typingAnger(this, code, t, isSwiping);
    }
    if (!p.locked && t < this.keyboardFlipUntil) {
      shatteredKey(this, code, t, nextRate);
      return true;
    }
    return false;
  },

  _tickAnger(dt, now) {
    const t = timeOr(now);
    const p = this.personality;
    if (!p.canAnger) {
      if (this.anger > 0 || this.isAngry || this.postFlipTailTyping) {
        this.anger = 0;
        this.postFlipTailTyping = false;
        if (this.isAngry) calmFromAnger(this, t);
        this._emitAnger(t, true);
      }
      return;
    }
    resetFastTypingIfStale(this, t);
    tickFlipPhases(this, t);
    tickCalming(this, dt, t);
    if (this.isAngry && (this.dragging || t - this.lastAngerEventAt < ANGRY_PUFF_RECENT_MS)) this._emitAngryParticle(t, false);
  },
};

export { angerAndFlipMethods, fastDelaySec };
