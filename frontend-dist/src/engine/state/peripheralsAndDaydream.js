// Gamepad and pen-tablet input of the state machine, and the pet's daydream bubble.
import { DAYDREAM_TIMING, OFF_WORK_TIMING } from '../petTimingTables.js?v=1';
import { getGamepadButtonMeta } from '../gamepadController.js?v=1';
import { pickRandomDaydreamItem } from '../daydreamBubble.js?v=1';
import { random } from '../random.js?v=1';
import { clamp, timeOr } from './stateTables.js?v=1';
import { DAYDREAM_BLOCKING_BODY_ACTS } from './actTables.js?v=1';
import { NEVER, call, endAct, isPrivate, finite } from './moodHelpers.js?v=1';

const D = DAYDREAM_TIMING;
const AXIS_WAKE_LEVEL = 0.22;
const MUSIC_FRESH_MS = 1200;
const STICKS = ['lx', 'ly', 'rx', 'ry'];
const TRIGGERS = ['lt', 'rt'];

const between = (lo, hi) => lo + random() * (hi - lo);
const isGamepadChip = (target) => Boolean(target && typeof target.code === 'string' && target.code.startsWith('GP_'));
const buttonSide = (id, given) => {
  if (given === 'L' || given === 'R') return given;
  const meta = getGamepadButtonMeta(id);
  return meta ? meta.side : 'R';
};

function offWorkPastGrace(m, now) {
  return now < m.offWorkUntil && now - m.offWorkStartedAt >= OFF_WORK_TIMING.KEY_DISMISS_GRACE_MS;
}

// A button pressed while docked or during a species switch is only counted.
function countSilentButton(m, id, side, priv) {
  m.todayKeystrokes += 1;
  call(m, 'onKeyActivity', {
    code: priv ? 'GP_PRIV' : `GP_${id}`, label: '', side, fromGamepad: true, silentDnd: true,
    todayKeystrokes: m.todayKeystrokes,
  });
  m._emitState();
}

function storePenPosition(tab, ev) {
  if (finite(ev.nx)) tab.nx = clamp(ev.nx, -1, 1);
  if (finite(ev.ny)) tab.ny = clamp(ev.ny, -1, 1);
}

function daydreamToIdle(d, now) {
  d.phase = 'idle';
  d.itemId = null;
  d.phaseAt = now;
  d.expiresAt = 0;
}

function startCooldown(d, now) {
  d.nextEligibleAt = now + between(D.COOLDOWN_MIN_MS, D.COOLDOWN_MAX_MS);
  d.calmTriggerMs = between(D.CALM_TRIGGER_MIN_MS, D.CALM_TRIGGER_MAX_MS);
}

function musicFresh(m, now) {
  return m.musicActive && now - m.musicLastUpdateAt < MUSIC_FRESH_MS;
}

// Blocks that read the record itself, for callers without a flags record.
function recordHardBlocked(m, now) {
  return m.edgeDocked || m.switchAnimating || m.dragging || Boolean(m.fileRecycle.phase)
    || m.mode === 'sleepy' || m.mode === 'break_reminder' || m.mode === 'focus' || m.isOffWorkActive(now)
    || m.passwordShield || m.isAngry || now < m.keyboardFlipUntil || now < m.dizzyUntil || musicFresh(m, now);
}

function flagsHardBlocked(m, f) {
  return f.edgeDocked || m.switchAnimating || f.dragging || f.asleep || f.isBreak || f.offWork || f.passwordShield
    || f.angry || f.keyboardFlipping || f.dizzy || f.musicGrooving || Boolean(f.recycle && f.recycle.active);
}

const blockingAct = (m) => Boolean(m.act) && DAYDREAM_BLOCKING_BODY_ACTS.has(m.act);

const gamepadMethods = {
  setGamepadActive(on, now) {
    const t = timeOr(now);
    const next = Boolean(on);
    const pad = this.gamepad;
    if (pad.active === next) return false;
    pad.active = next;
    if (next) pad.lastInputAt = Math.max(pad.lastInputAt, t);
    else this.clearGamepadInputs(t);
    return true;
  },

  clearGamepadInputs(now) {
    const t = timeOr(now);
    const pad = this.gamepad;
    for (const id of pad.pressed) this._queueChipRelease(`GP_${id}`, t);
    pad.pressed.clear();
    for (const axis of [...STICKS, ...TRIGGERS]) pad[axis] = 0;
    for (const paw of [this.paws.L, this.paws.R]) if (isGamepadChip(paw.target)) paw.held = 0;
  },

  gamepadButtonDown(event, now) {
    if (this.config.showcaseMode) return false;
    const ev = event || {};
    const id = typeof ev.button === 'string' ? ev.button : '';
    if (!id) return false;
    const t = timeOr(now);
    const pad = this.gamepad;
    const meta = getGamepadButtonMeta(id);
    const side = buttonSide(id, ev.side);
    pad.layout = typeof ev.layout === 'string' && ev.layout ? ev.layout : pad.layout || 'xbox';
    pad.connected = true;
    const priv = isPrivate(this) || ev.privacy === true;
    if (this.edgeDocked || this.switchAnimating) {
      countSilentButton(this, id, side, priv);
      return true;
    }
    if (this.isManualSleepLocked()) return false;
    if (this.mode === 'break_reminder') this.acknowledgeBreak(t);
    if (offWorkPastGrace(this, t)) this.dismissOffWorkCelebration(t);
    this.clearDizzy(t, false);
    this.wake(t, { fromInput: true });
    let target = meta ? meta.target : 'btn_south';
    if (priv) target = side === 'L' ? 'dpad' : 'btn_south';
    // The pet faces the user: a left-side button is pressed by its right paw.
    const pawSide = side === 'L' ? 'R' : 'L';
    if (!priv) pad.pressed.add(id);
    this.lastInput = t;
    this.lastKey = t;
    pad.lastInputAt = t;
    this.lastSide = pawSide;
    endAct(this);
    this.todayKeystrokes += 1;
    this.rate = Math.min(12, this.rate + 0.9);
    this.thump = Math.min(1, this.thump + 0.35);
    if (side === 'L') {
      pad.leftTapTarget = target;
      pad.leftTapAt = t;
    } else {
      pad.rightTapTarget = target;
      pad.rightTapAt = t;
    }
    const code = priv ? `GP_PRIV_${side}` : `GP_${id}`;
    const label = priv || this.config.showGamepadChips === false || typeof ev.label !== 'string' ? '' : ev.label;
    const paw = this.paws[pawSide];
    paw.tapAt = t;
    paw.landed = true;
    paw.landedAt = t;
    paw.held = 1;
    paw.mode = 'key';
    paw.pending = null;
    paw.target = { code, gamepadTarget: target };
    if (label) this._queueLandEvent({ side: pawSide, code, label, at: t, fromGamepad: true });
    call(this, 'onKeyActivity', { code, label, side: pawSide, fromGamepad: true, todayKeystrokes: this.todayKeystrokes });
    this._trimPendingQueues();
    this._emitState();
    return true;
  },

  gamepadButtonUp(event, now) {
    const ev = event || {};
    const id = typeof ev.button === 'string' ? ev.button : '';
    if (!id) return false;
    const t = timeOr(now);
    const pad = this.gamepad;
    if (pad.pressed.delete(id)) this._queueChipRelease(`GP_${id}`, t);
    const side = buttonSide(id, ev.side);
    const sameSideHeld = [...pad.pressed].some((other) => buttonSide(other) === side);
    if (!sameSideHeld) this.paws[side === 'L' ? 'R' : 'L'].held = 0;
    this._trimPendingQueues();
    return true;
  },

  gamepadAxis(axes, now) {
    if (this.config.showcaseMode) return false;
    const a = axes || {};
    const t = timeOr(now);
    const pad = this.gamepad;
    for (const k of STICKS) if (finite(a[k])) pad[k] = clamp(a[k], -1, 1);
    for (const k of TRIGGERS) if (finite(a[k])) pad[k] = clamp(a[k], 0, 1);
    if (typeof a.layout === 'string' && a.layout) pad.layout = a.layout;
    const level = Math.max(...STICKS.map((k) => Math.abs(pad[k])), ...TRIGGERS.map((k) => pad[k]));
    if (level < AXIS_WAKE_LEVEL || this.edgeDocked || this.switchAnimating || this.isManualSleepLocked()) return false;
    pad.connected = true;
    this.lastInput = t;
    pad.lastInputAt = t;
    endAct(this);
    if (this.mode === 'sleepy') this.wake(t, { fromInput: true });
    return true;
  },
};

const tabletMethods = {
  setTabletActive(on, now) {
    const t = timeOr(now);
    const next = Boolean(on);
    const tab = this.tablet;
    if (tab.active === next) return false;
    tab.active = next;
    if (next) {
      tab.lastPenAt = Math.max(tab.lastPenAt, t);
      tab.lastPlainKeyAt = NEVER;
    } else {
      tab.penDown = false;
      tab.pressure = 0;
      tab.expressKeyHeld = false;
      tab.expressKeyCode = null;
    }
    return true;
  },

  tabletPenMove(event, now) {
    if (this.config.showcaseMode) return false;
    const ev = event || {};
    const tab = this.tablet;
    storePenPosition(tab, ev);
    if (typeof ev.penDown === 'boolean') tab.penDown = ev.penDown;
    if (finite(ev.pressure)) tab.pressure = clamp(ev.pressure, 0, 1);
    if (ev.hardwareDetected === true) tab.hardwareDetected = true;
    tab.lastPenAt = timeOr(now);
    return true;
  },

  tabletPenDown(event, now) {
    if (this.config.showcaseMode) return false;
    const ev = event || {};
    const t = timeOr(now);
    const tab = this.tablet;
    storePenPosition(tab, ev);
    tab.penDown = true;
    tab.pressure = finite(ev.pressure) ? clamp(ev.pressure, 0.2, 1) : 0.78;
    if (ev.isTablet === true) tab.hardwareDetected = true;
    tab.lastPenAt = t;
    if (this.mode === 'sleepy' && !this.manualSleep) this.wake(t, { fromInput: true });
    return true;
  },

  tabletPenUp(event, now) {
    const tab = this.tablet;
    storePenPosition(tab, event || {});
    tab.penDown = false;
    tab.pressure = 0;
    tab.lastPenAt = timeOr(now);
    return true;
  },
};

const daydreamMethods = {
  _isDaydreamHardBlocked(now, flags) {
    const c = this.config;
    if (c.daydreamBubbleEnabled === false || c.studioStillMode || this.pomoPhase !== 'idle' || c.musicRhythmEnabled) return true;
    return flags ? flagsHardBlocked(this, flags) : recordHardBlocked(this, timeOr(now));
  },

  _isDaydreamSuppressed(flags, now) {
    if (this._isDaydreamHardBlocked(now, flags) || !flags) return true;
    return !flags.calm || this.pet || this.mouseDown || this.buttonsDown > 0 || blockingAct(this);
  },

  _shouldDismissShowingDaydream(flags, now) {
    if (this._isDaydreamHardBlocked(now, flags) || !flags) return true;
    return flags.typing || flags.gamepadBusy || flags.tabletBusy || flags.happy || flags.soothing || flags.pokePlay
      || flags.pokeWarn || flags.tailPoked || this.pet || blockingAct(this);
  },

  triggerDaydreamBubble(now, options, flags = null) {
    const { force = false, itemId = null } = options || {};
    const t = timeOr(now);
    if (this.fishingSuspended) return false;
    if (force) {
      const c = this.config;
      if (this.pomoPhase !== 'idle' || c.musicRhythmEnabled || this.edgeDocked || this.mode === 'sleepy') return false;
      if (flags ? flags.musicGrooving : musicFresh(this, t)) return false;
    } else {
      const f = flags || (typeof this.computeFlags === 'function' ? this.computeFlags(t) : null);
      if (this._isDaydreamSuppressed(f, t)) return false;
    }
    const d = this.daydream;
    const species = this.species;
    let item = typeof itemId === 'string' && itemId ? itemId : null;
    if (!item) {
      const picked = pickRandomDaydreamItem(species, d.species === species ? d.lastItemId : null);
      item = picked ? picked.id : null;
    }
    if (!item) return false;
    d.phase = 'showing';
    d.species = species;
    d.itemId = item;
    d.lastItemId = item;
    d.side = this.config.starBadgePosition === 'top_right' ? 'left' : 'right';
    d.startedAt = t;
    d.phaseAt = t;
    d.expiresAt = t + between(D.DURATION_MIN_MS, D.DURATION_MAX_MS);
    d.seq += 1;
    return true;
  },

  popDaydreamBubble(now) {
    const t = timeOr(now);
    const d = this.daydream;
    if (d.phase !== 'showing') return false;
    d.phase = 'popped';
    d.phaseAt = t;
    d.expiresAt = t + D.POP_REACTION_MS;
    startCooldown(d, t);
    this.lastInput = t;
    if (this.act && this.actOrigin === 'idle') endAct(this);
    call(this, 'onDaydreamPop', { species: d.species, itemId: d.itemId, side: d.side });
    return true;
  },

  dismissDaydreamBubble(now, immediate = false) {
    const t = timeOr(now);
    const d = this.daydream;
    if (d.phase === 'idle') return false;
    if (immediate || d.phase === 'popped') {
      daydreamToIdle(d, t);
      return true;
    }
    if (d.phase !== 'showing') return false;
    d.phase = 'fading';
    d.phaseAt = t;
    d.expiresAt = t + D.DISSIPATE_MS;
    return true;
  },

  resetDaydream(now) {
    const t = timeOr(now);
    const d = this.daydream;
    daydreamToIdle(d, t);
    d.species = this.species;
    d.startedAt = 0;
    d.nextEligibleAt = 0;
    d.calmTriggerMs = between(D.CALM_TRIGGER_MIN_MS, D.CALM_TRIGGER_MAX_MS);
  },

  // Tick step: moves the daydream through its phases; the tick then refreshes the flags' daydream fields.
  _tickDaydream(f, calmMs, now) {
    const t = timeOr(now);
    const d = this.daydream;
    const hard = this._isDaydreamHardBlocked(t, f);
    if (d.phase === 'showing') {
      if (hard) {
        daydreamToIdle(d, t);
      } else if (this._shouldDismissShowingDaydream(f, t) || t >= d.expiresAt) {
        const shownMs = t - d.startedAt;
        d.phase = 'fading';
        d.phaseAt = t;
        d.expiresAt = t + D.DISSIPATE_MS;
        if (shownMs >= D.DURATION_MIN_MS / 2) startCooldown(d, t);
      }
    } else if (d.phase === 'fading') {
      if (hard || t >= d.expiresAt) daydreamToIdle(d, t);
    } else if (d.phase === 'popped') {
      if (hard || f.typing || f.dragging || f.asleep || f.isBreak || f.offWork || t >= d.expiresAt) daydreamToIdle(d, t);
    } else if (calmMs >= d.calmTriggerMs && t >= d.nextEligibleAt && !this._isDaydreamSuppressed(f, t)) {
      this.triggerDaydreamBubble(t, {}, f);
    }
  },
};

const peripheralsAndDaydreamMethods = { ...gamepadMethods, ...tabletMethods, ...daydreamMethods };

export { peripheralsAndDaydreamMethods };
export { DAYDREAM_BLOCKING_BODY_ACTS } from './actTables.js?v=1';
