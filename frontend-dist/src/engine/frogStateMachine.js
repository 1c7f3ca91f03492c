// The frog's mind: the pet's state machine plus what the frog does its own way. It types far keys, Enter and
// the keys of a paw busy on the mouse with its tongue, croaks on demand, hunts a firefly in the break scene
// and draws idle acts from its own pools. `transferPetRuntimeState` carries the running state to a new
// machine when the pet switches between the frog and another species.
import { PetStateMachine } from './stateMachine.js?v=1';
import { QUILO_TIMING, CAT_INTERACTION_TUNING, OFF_WORK_TIMING } from './petTimingTables.js?v=1';
import { recordKeyboardSnowStrike } from './petSnowHead.js?v=1';
import { NEVER, rnd, timeOr } from './state/stateTables.js?v=1';
import { endAct, isPrivate } from './state/moodHelpers.js?v=1';
import { resolveKeyStrikeXNorm } from './state/inputAndTyping.js?v=1';
import { random } from './random.js?v=1';
import {
  FROG_TIMING, FROG_FAR_ROW_KEYS, FROG_SIGNATURE_TONGUE_KEYS, FROG_MODIFIER_KEYS, FROG_IDLE_ACT_POOL, FROG_DEEP_IDLE_ACT_POOL,
  FROG_IDLE_ACT_DURATION,
} from './frogConfig.js?v=1';

const FT = FROG_TIMING;
const Q = QUILO_TIMING;
const GLIDE_MS = 220;
const MAX_RATE = 12;
const DEEP_IDLE_MS = 45000;
const DEEP_SPECIAL_GAP_MS = 75000;
const SPARKLE_RATE = 5;
const SPARKLE_CHANCE = 0.35;
const FIREFLY_REEL_THUMP = 0.45;
const TONGUE_LABEL = '弹舌敲键';

const newTongue = () => ({
  mode: 'rest', tapAt: NEVER, retractStartAt: NEVER, strikeSeq: 0, gliding: false, glideUntil: NEVER, landed: true, landedAt: NEVER,
  held: 0, sideHint: 'R', target: null, pending: null,
});
const newFirefly = () => ({ phase: 'idle', phaseStartAt: NEVER, orbitSeed: 0, catchSeq: 0, pendingBurst: false });

const otherPaw = (side) => (side === 'L' ? 'R' : 'L');

// Which actuator types `code`: {actuator: "L" | "R" | "tongue", reason}. `state` tells the pet's situation
// before the key: switching, asleep, isBreak, petting, happy, mouseRecent (the mouse moved within 1600 ms),
// pawSide (the key's own paw), mousePaw (the paw on the mouse). Modes other than "tongue_only" are the hybrid.
function chooseFrogActuator(code, mode, state) {
  const paw = state.pawSide === 'L' ? 'L' : 'R';
  if (mode === 'tongue_only') {
    return FROG_MODIFIER_KEYS.has(code) ? { actuator: paw, reason: 'modifier' } : { actuator: 'tongue', reason: 'tongue_only' };
  }
  if (FROG_FAR_ROW_KEYS.has(code)) return { actuator: 'tongue', reason: 'far_row' };
  if (FROG_SIGNATURE_TONGUE_KEYS.has(code)) return { actuator: 'tongue', reason: 'enter' };
  if (!state.switching && !state.asleep && !state.isBreak && !state.petting && !state.happy && state.mouseRecent
    && paw === state.mousePaw && code !== 'Space') return { actuator: 'tongue', reason: 'mouse_busy' };
  return { actuator: paw, reason: 'paw' };
}

function holdKey(m, code, holder, now) {
  m.down.set(code, holder);
  m.downAt.set(code, now);
  m.todayKeystrokes += 1;
}

function reportKey(m, payload) {
  const cb = m.callbacks.onKeyActivity;
  if (typeof cb === 'function') cb({ ...payload, todayKeystrokes: m.todayKeystrokes });
}

function tongueHolds(m) {
  for (const h of m.down.values()) if (h === 'tongue') return true;
  return false;
}

function tongueAtRest(m) {
  const g = m.tongue;
  g.mode = 'rest';
  g.pending = null;
  g.landed = true;
  g.held = 0;
  g.gliding = false;
  g.glideUntil = NEVER;
  g.target = null;
}

function startOrbit(m, now) {
  const ff = m.firefly;
  ff.phase = 'orbit';
  ff.phaseStartAt = now;
  ff.orbitSeed = random() * Math.PI * 2;
  ff.pendingBurst = false;
}

function fireflyToIdle(m) {
  m.firefly.phase = 'idle';
  m.firefly.phaseStartAt = NEVER;
  m.firefly.pendingBurst = false;
}

function callback(m, name) {
  const cb = m.callbacks[name];
  if (typeof cb === 'function') cb();
}

class FrogStateMachine extends PetStateMachine {
  constructor(config = {}, callbacks = {}, now) {
    super(config, callbacks, now);
    const t = timeOr(now);
    this.tongue = newTongue();
    this.firefly = newFirefly();
    this.lastActuator = 'R';
    this.lastTongueReason = null;
    this.lastTongueAt = NEVER;
    this.croakStartAt = NEVER;
    this.manualCroakUntil = 0;
    this.petReleaseAt = NEVER;
    this._wasPetting = false;
    this._idleCroakStart = NEVER;
    this.nextAct = t + FT.IDLE_ACT_INITIAL_DELAY_MS;
  }

  // --- Typing ---

  keyDown(code, label, now) {
    if (typeof code !== 'string' || !code) return;
    const t = timeOr(now);
    if (this.config.showcaseMode || this.down.has(code)) return;
    // Docked, switching, gamepad, tablet and the user's sleep lock are the base machine's.
    if (this.edgeDocked || this.switchAnimating || this.gamepad.active || this.tablet.active || this.isManualSleepLocked()) {
      super.keyDown(code, label, t);
      return;
    }
    const text = typeof label === 'string' ? label : '';
    const before = {
      switching: this.switchAnimating, asleep: this.mode === 'sleepy', isBreak: this.mode === 'break_reminder', petting: this.pet,
      happy: t < this.happyUntil, mouseRecent: t - this.lastMouse < Q.MOUSE_ON_MS, pawSide: this.pawFor(code), mousePaw: this.mousePaw,
    };
    if (this.mode === 'break_reminder') this.acknowledgeBreak(t);
    const priv = isPrivate(this);
    if (this.isProtectedActActive(t)) {
      holdKey(this, code, 'ACT_DEFER', t);
      this.lastInput = t;
      reportKey(this, {
        code: priv ? null : code, label: '', side: this.pawFor(code), heavy: false, isSpace: priv ? false : code === 'Space', deferAct: true,
      });
      this._emitState();
      return;
    }
    if (t < this.offWorkUntil && t - this.offWorkStartedAt >= OFF_WORK_TIMING.KEY_DISMISS_GRACE_MS) this.dismissOffWorkCelebration(t);
    this.clearDizzy(t, false);
    if (this.act && this.act !== 'belly_up') endAct(this);
    this.wake(t, { fromInput: true, fromKey: true });
    const side = code === 'Space' && t - this.lastMouse < Q.MOUSE_ON_MS ? otherPaw(this.mousePaw) : this.pawFor(code);
    if (priv) {
      this.swipeDetector.reset();
      this.activeSwipe = null;
    } else {
      const swipe = this.swipeDetector.onKeyDown(code, t, side);
      this.activeSwipe = swipe.active ? { ...swipe, at: t } : null;
    }
    this.spaceTapTimes = this.spaceTapTimes.filter((at) => t - at < CAT_INTERACTION_TUNING.SPACE_WINDOW_MS);
    if (code === 'Space') this.spaceTapTimes.push(t);
    const nextRate = Math.min(MAX_RATE, this.rate + 1);
    this.burstPeakRate = Math.max(this.burstPeakRate, nextRate);
    if (this._processTypingPersonality(code, t, nextRate, { isSwiping: Boolean(this.activeSwipe) })) return;
    let choice = chooseFrogActuator(code, this.config.frogTongueMode, before);
    if (this.activeSwipe) {
      const tongueBusy = this.tongue.mode !== 'rest' || this.lastActuator === 'tongue';
      if (tongueBusy) choice = { actuator: 'tongue', reason: choice.actuator === 'tongue' ? choice.reason : 'swipe' };
      else if (this.activeSwipe.leadSide === 'L' || this.activeSwipe.leadSide === 'R') choice = { actuator: this.activeSwipe.leadSide, reason: 'swipe' };
    }
    if (choice.actuator === 'tongue') this._tongueKey(code, text, side, choice.reason, t, priv);
    else this._pawKey(code, text, choice.actuator, t, priv);
  }

  _pawKey(code, label, side, t, priv) {
    holdKey(this, code, side, t);
    let target;
    let pending = null;
    if (priv) {
      target = { code: null, spaceOffsetDir: 0, privX: side === 'L' ? rnd(320, 495) : rnd(565, 745), privY: rnd(682, 742) };
      reportKey(this, { code: null, label: side === 'R' ? '左手' : '右手', side, actuator: side, reason: 'paw' });
    } else {
      const shown = label || code;
      const spaceOffsetDir = code === 'Space' ? (side === 'L' ? -1 : 1) : 0;
      target = { code, spaceOffsetDir, privX: null, privY: null };
      pending = { code, label: shown, spaceOffsetDir };
      reportKey(this, { code, label: shown, side, actuator: side, reason: 'paw' });
    }
    this.lastActuator = side;
    this.strike(side, target, t, pending, { gliding: Boolean(this.activeSwipe) });
    this.paws[side].held = 1;
    this._emitState();
  }

  _tongueKey(code, label, side, reason, t, priv) {
    holdKey(this, code, 'tongue', t);
    this.lastActuator = 'tongue';
    this.lastTongueReason = reason;
    this.lastTongueAt = t;
    if (FROG_SIGNATURE_TONGUE_KEYS.has(code)) this.enterNodAt = t;
    if (!this.reduceMotion && !this.passwordShield && this.rate >= SPARKLE_RATE && random() < SPARKLE_CHANCE) this._queueParticle('sparkle');
    let target;
    let pending = null;
    if (priv) {
      target = { code: null, spaceOffsetDir: 0, privX: rnd(300, 760), privY: rnd(720, 765) };
      reportKey(this, { code: null, label: TONGUE_LABEL, side, actuator: 'tongue', reason });
    } else {
      const shown = label || code;
      target = { code, spaceOffsetDir: 0, privX: null, privY: null };
      pending = { code, label: shown };
      reportKey(this, { code, label: shown, side, actuator: 'tongue', reason });
    }
    this.strikeTongue(target, t, pending, side, { gliding: Boolean(this.activeSwipe) });
    this.tongue.held = 1;
    this._emitState();
  }

  strikeTongue(target, now, pendingChip = null, side = 'R', options) {
    const t = timeOr(now);
    const g = this.tongue;
    if (!g.landed) this.landTongue(t);
    g.strikeSeq += 1;
    g.gliding = Boolean(options && options.gliding);
    g.glideUntil = g.gliding ? t + GLIDE_MS : NEVER;
    g.tapAt = t;
    g.retractStartAt = NEVER;
    g.sideHint = side === 'L' ? 'L' : 'R';
    g.target = target || null;
    g.pending = pendingChip || null;
    g.mode = 'shoot';
    g.landed = false;
    this.lastKey = t;
    this.lastSide = g.sideHint;
    this.rate = Math.min(MAX_RATE, this.rate + 1);
    if (this.snowEnv.active) {
      recordKeyboardSnowStrike(this.snowHead, resolveKeyStrikeXNorm(target, g.sideHint), t);
      this._publishSnowHead();
    }
  }

  landTongue(now) {
    const t = timeOr(now);
    const g = this.tongue;
    g.landed = true;
    g.landedAt = t;
    this.thump = 1;
    this.thumpSide = g.sideHint === 'L' ? -0.65 : 0.65;
    this.joltAt = t;
    if (g.pending && !this.passwordShield) {
      const { code, label } = g.pending;
      this._queueLandEvent({ code, label, side: 'tongue', stillHeld: this.down.has(code), at: t });
    }
    g.pending = null;
  }

  keyUp(code, now) {
    const holder = this.down.get(code);
    super.keyUp(code, now);
    if (holder === 'tongue' && !tongueHolds(this)) this.tongue.held = 0;
  }

  clearInputs(now) {
    super.clearInputs(now);
    if (this.tongue) tongueAtRest(this);
  }

  setSwitchAnimating(on, now) {
    super.setSwitchAnimating(on, now);
    if (on && this.tongue) tongueAtRest(this);
  }

  setPetting(on, side, now) {
    const was = this.pet;
    super.setPetting(on, side, now);
    if (was && !this.pet) this.petReleaseAt = timeOr(now);
  }

  // --- Croak and firefly ---

  triggerCroak(now) {
    const t = timeOr(now);
    if (this.mode === 'sleepy') this.wake(t, { fromInput: true });
    if (this.mode === 'break_reminder') this.acknowledgeBreak(t);
    this.dismissOffWorkCelebration(t);
    this.act = 'croak';
    this.actMeta = null;
    this.actOrigin = 'user';
    this.actStartAt = t;
    this.actUntil = t + FT.CROAK_MS;
    this.manualActUntil = this.actUntil;
    this.croakStartAt = t;
    this.manualCroakUntil = this.actUntil;
    this.nextAct = t + rnd(FT.IDLE_ACT_MIN_GAP_MS, FT.IDLE_ACT_MAX_GAP_MS);
    this._queueParticle('croak_note');
    callback(this, 'onCroakActivity');
    this._emitState();
    return true;
  }

  snatchFireflyNow(now) {
    const t = timeOr(now);
    if (this.mode !== 'break_reminder' || this.firefly.phase !== 'orbit') return false;
    const ff = this.firefly;
    ff.phase = 'shoot';
    ff.phaseStartAt = t;
    ff.catchSeq += 1;
    this.breakEnteredAt = t;
    this.lastInput = t;
    callback(this, 'onFireflyShoot');
    return true;
  }

  consumeFireflyBurst() {
    if (!this.firefly.pendingBurst) return false;
    this.firefly.pendingBurst = false;
    return true;
  }

  triggerBreakReminder(now, skipSnowDefer = false) {
    super.triggerBreakReminder(now, skipSnowDefer);
    if (this.mode === 'break_reminder' && !this.edgeDocked && !this.fishingSuspended && this.firefly.phase === 'idle') startOrbit(this, timeOr(now));
  }

  acknowledgeBreak(now) {
    super.acknowledgeBreak(now);
    if (this.mode !== 'break_reminder') fireflyToIdle(this);
  }

  setFishingSuspended(on, now) {
    super.setFishingSuspended(on, now);
    if (on) fireflyToIdle(this);
  }

  // --- Idle acts ---

  getIdleActPool(calmMs, now) {
    const t = timeOr(now);
    return calmMs >= DEEP_IDLE_MS && t - this.lastDeepSpecialAt >= DEEP_SPECIAL_GAP_MS ? FROG_DEEP_IDLE_ACT_POOL : FROG_IDLE_ACT_POOL;
  }

  getIdleActDuration(act) {
    return Object.hasOwn(FROG_IDLE_ACT_DURATION, act) ? FROG_IDLE_ACT_DURATION[act] : super.getIdleActDuration(act);
  }

  // --- Tick ---

  tickWith(rec) {
    const f = super.tickWith(rec);
    const t = timeOr(rec.now);
    if (this._wasPetting && !this.pet) this.petReleaseAt = t;
    this._wasPetting = this.pet;
    // 1. An idle croak the base tick just started.
    if (this.act === 'croak' && this.actOrigin === 'idle' && this.actStartAt !== this._idleCroakStart) {
      this._idleCroakStart = this.actStartAt;
      this.croakStartAt = t;
      this.nextAct = t + rnd(FT.IDLE_ACT_MIN_GAP_MS, FT.IDLE_ACT_MAX_GAP_MS);
      this._queueParticle('croak_note');
    }
    // 2. The user's croak: cancelled by sleep, the break, a pat, a drag or the off-work celebration.
    if (this.manualCroakUntil > 0) {
      const cancel = this.mode === 'sleepy' || this.mode === 'break_reminder' || this.pet || this.dragging || t < this.offWorkUntil;
      if (cancel || t >= this.manualCroakUntil) {
        this.manualCroakUntil = 0;
        if (this.act === 'croak') endAct(this);
      } else {
        this.act = 'croak';
        this.actOrigin = 'user';
      }
    }
    if (this.act === 'croak' && t >= this.croakStartAt + FT.CROAK_MS && this.croakStartAt > NEVER) endAct(this);
    // 3. The tongue's timeline.
    const g = this.tongue;
    if (g.gliding && t > g.glideUntil) g.gliding = false;
    if (!g.landed && t - g.tapAt >= FT.TONGUE_SHOOT_MS) this.landTongue(t);
    if (g.mode !== 'rest') {
      const since = t - g.tapAt;
      if (since < FT.TONGUE_SHOOT_MS) g.mode = 'shoot';
      else if (g.held > 0 || since < FT.TONGUE_SHOOT_MS + FT.TONGUE_DWELL_MS) {
        g.mode = 'dwell';
        g.retractStartAt = NEVER;
      } else if (g.mode !== 'retract') {
        g.mode = 'retract';
        g.retractStartAt = t;
      } else if (t - g.retractStartAt >= FT.TONGUE_RETRACT_MS) g.mode = 'rest';
    }
    // 4. The firefly, only in the break scene.
    this._tickFirefly(t);
    // 5. The queues, trimmed again after the frog's own.
    this._trimPendingQueues();
    return f;
  }

  _tickFirefly(t) {
    const ff = this.firefly;
    if (this.mode !== 'break_reminder') {
      if (ff.phase !== 'idle' || ff.pendingBurst) fireflyToIdle(this);
      return;
    }
    const age = t - ff.phaseStartAt;
    switch (ff.phase) {
      case 'idle':
        startOrbit(this, t);
        break;
      case 'orbit':
        if (age >= FT.FIREFLY_ORBIT_MS) {
          ff.phase = 'shoot';
          ff.phaseStartAt = t;
          ff.catchSeq += 1;
          callback(this, 'onFireflyShoot');
        }
        break;
      case 'shoot':
        if (age >= FT.FIREFLY_SHOOT_MS) {
          ff.phase = 'reel';
          ff.phaseStartAt = t;
          ff.pendingBurst = true;
          this.thump = Math.max(this.thump, FIREFLY_REEL_THUMP);
        }
        break;
      case 'reel':
        if (age >= FT.FIREFLY_REEL_MS) {
          ff.phase = 'chew';
          ff.phaseStartAt = t;
          this._queueParticle('heart');
        }
        break;
      case 'chew':
        if (age >= FT.FIREFLY_CHEW_MS) {
          ff.phase = 'respawn';
          ff.phaseStartAt = t;
        }
        break;
      default:
        if (age >= FT.FIREFLY_RESPAWN_MS) startOrbit(this, t);
    }
  }
}

const copyPoint = (p) => (p && typeof p === 'object' ? { ...p } : null);
const orDefault = (v, d) => (v === undefined || v === null ? d : v);

// Copies the running state of `from` to the machine `to` that replaces it (both PetStateMachines, either
// may be the frog's); the new machine's daydream and file-drop reaction start afresh.
function transferPetRuntimeState(from, to, now) {
  if (!from || !to || from === to) return to;
  const t = timeOr(now);
  for (const k of [
    'mode', 'manualSleep', 'sleepReason', 'switchAnimating', 'todayKeystrokes', 'todayClicks', 'pomoPhase', 'pomoPaused', 'pomoFocusSec',
    'pomoBreakSec', 'focusRunning', 'focusTotalSec', 'focusRemainingSec', 'focusElapsedSec', 'todayPomodoros', 'pomoDateKey',
    'breakEnteredAt', 'waterElapsedSec', 'reduceMotion', 'passwordShield', 'passwordShieldAt', 'starCelebrateAt', 'starCelebrateUntil',
    'lastLateNightYawnAt', 'lastPointerMoveAt', 'edgeDocked', 'dockEdge', 'fishingSuspended', 'offWorkStartedAt', 'offWorkUntil',
    'offWorkWaveOutUntil', 'offWorkWaveOutStartedAt', 'offWorkIsPreview', 'musicActive', 'musicEnergy', 'musicLastUpdateAt',
    'musicGroove', 'musicPhase', 'musicBeatPulse',
  ]) if (from[k] !== undefined) to[k] = from[k];
  to.musicBpm = orDefault(from.musicBpm, 108);
  to.musicMode = orDefault(from.musicMode, 'idle');
  to.pointerClient = copyPoint(from.pointerClient);
  to.pointerNorm = copyPoint(from.pointerNorm);
  to.lastPointerClient = copyPoint(from.lastPointerClient);
  to.lastGazePointer = copyPoint(from.lastGazePointer);
  if (from.snowEnv) to.snowEnv = { ...from.snowEnv };
  to._pendingSnowAction = null;
  const gp = from.gamepad || {};
  to.gamepad = {
    active: !!gp.active, connected: !!gp.connected, layout: orDefault(gp.layout, 'xbox'), lx: gp.lx || 0, ly: gp.ly || 0, rx: gp.rx || 0,
    ry: gp.ry || 0, lt: gp.lt || 0, rt: gp.rt || 0, pressed: new Set(gp.pressed || []), lastInputAt: orDefault(gp.lastInputAt, NEVER),
    leftTapTarget: orDefault(gp.leftTapTarget, 'lstick'), leftTapAt: orDefault(gp.leftTapAt, NEVER),
    rightTapTarget: orDefault(gp.rightTapTarget, 'btn_south'), rightTapAt: orDefault(gp.rightTapAt, NEVER),
  };
  if (from.tablet) to.tablet = { ...to.tablet, ...from.tablet };
  if (typeof to.resetDaydream === 'function') to.resetDaydream(t);
  if (typeof to.clearFileRecycle === 'function') to.clearFileRecycle();
  return to;
}

export { FrogStateMachine, chooseFrogActuator, transferPetRuntimeState };
