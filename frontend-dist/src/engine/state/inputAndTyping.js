// Keys and mouse buttons become paw strikes, key chips and desk impulses; the pointer and pats come from
// ./pointerAndPetting.js and are mixed in here.

import { QUILO_TIMING, CAT_INTERACTION_TUNING, OFF_WORK_TIMING } from '../petTimingTables.js?v=1';
import { recordKeyboardSnowStrike } from '../petSnowHead.js?v=1';
import { classifyTabletKeyPress } from '../tabletController.js?v=1';
import { NEVER, clamp, rnd, timeOr, MODIFIER_CODES, mouseButtonChip } from './stateTables.js?v=1';
import { isProtectedExpressiveAct } from './actTables.js?v=1';
import { isPrivate, endAct } from './moodHelpers.js?v=1';
import { RowSwipeDetector, isLongReachSwipeSpecies } from '../keySwipeDetector.js?v=1';
import { DizzySpinDetector } from '../dizzyDetector.js?v=1';
import { pointerAndPettingMethods, endPettingOnGlobalRelease } from './pointerAndPetting.js?v=1';

const Q = QUILO_TIMING;
const T = CAT_INTERACTION_TUNING;
const GLIDE_MS = 220;
const CLICK_THUMP = 0.55;
const MAX_CLICK_RATE = 10;
const MAX_RATE = 12;
const ZEN_PUFF_RATE = 4.5;
const ZEN_PUFF_GAP_MS = 2600;
const ENTER_CODES = Object.freeze(new Set(['Enter', 'NumpadEnter']));
const PAW_SIDES = Object.freeze(new Set(['L', 'R']));

// Horizontal spot of a key on the desk keyboard, -1 (left end) to 1 (right end), for snow knocked off by a strike.
const KEY_STRIKE_X = Object.freeze({
  Escape: -0.94, Tab: -0.9, CapsLock: -0.88, ShiftLeft: -0.86, ControlLeft: -0.9, Digit1: -0.82, KeyQ: -0.8,
  KeyA: -0.76, KeyZ: -0.72, AltLeft: -0.76, Digit2: -0.68, KeyW: -0.66, KeyS: -0.62, KeyX: -0.58, MetaLeft: -0.62,
  Digit3: -0.54, KeyE: -0.52, KeyD: -0.48, KeyC: -0.44, Digit4: -0.4, KeyR: -0.38, KeyF: -0.34, KeyV: -0.3,
  Digit5: -0.26, KeyT: -0.24, KeyG: -0.2, KeyB: -0.16, Digit6: -0.12, KeyY: -0.1, KeyH: -0.06, KeyN: -0.02,
  Space: 0, Digit7: 0.04, KeyU: 0.06, KeyJ: 0.1, KeyM: 0.14, Digit8: 0.18, KeyI: 0.2, KeyK: 0.24, Comma: 0.28,
  Digit9: 0.32, KeyO: 0.34, KeyL: 0.38, Period: 0.42, MetaRight: 0.48, Digit0: 0.46, KeyP: 0.48, Semicolon: 0.52,
  Slash: 0.56, AltRight: 0.62, Minus: 0.6, BracketLeft: 0.62, Quote: 0.66, ShiftRight: 0.78, Equal: 0.74,
  BracketRight: 0.76, Enter: 0.84, ControlRight: 0.88, Backspace: 0.88, Backslash: 0.9,
});

function resolveKeyStrikeXNorm(target, side) {
  const code = target && target.code;
  if (code === 'Space') {
    const d = target.spaceOffsetDir === -1 || target.spaceOffsetDir === 1 ? target.spaceOffsetDir : 0;
    if (d !== 0) return clamp(-0.22 * d, -1, 1);
  }
  if (typeof code === 'string' && Object.hasOwn(KEY_STRIKE_X, code)) return KEY_STRIKE_X[code];
  return side === 'R' ? -0.42 : 0.42;
}

const otherPaw = (side) => (side === 'L' ? 'R' : 'L');
// The paw record of a side, or null for anything but "L" and "R".
const pawOf = (m, side) => (PAW_SIDES.has(side) ? m.paws[side] : null);
const toSet = (list) => new Set(list && typeof list[Symbol.iterator] === 'function' ? list : []);

function labelOf(labels, code) {
  if (!labels) return '';
  const v = labels instanceof Map ? labels.get(code) : labels[code];
  return typeof v === 'string' ? v : '';
}

function hold(m, code, holder, now) {
  m.down.set(code, holder);
  m.downAt.set(code, now);
  m.todayKeystrokes += 1;
}

function keyActivity(m, payload) {
  const cb = m.callbacks.onKeyActivity;
  if (typeof cb === 'function') cb({ ...payload, todayKeystrokes: m.todayKeystrokes });
}

function holdsAny(m, holder) {
  for (const h of m.down.values()) if (h === holder) return true;
  return false;
}

function modifierHeld(m) {
  for (const code of m.down.keys()) if (MODIFIER_CODES.has(code)) return true;
  return false;
}

function dismissOffWorkAfterGrace(m, now) {
  if (now < m.offWorkUntil && now - m.offWorkStartedAt >= OFF_WORK_TIMING.KEY_DISMISS_GRACE_MS) {
    m.dismissOffWorkCelebration(now);
  }
}

function acknowledgeBreakIfShown(m, now) {
  if (m.mode === 'break_reminder') m.acknowledgeBreak(now);
}

// Keys while the tablet owns the paws: express keys or silent typing, never a paw strike.
function tabletKeyDown(m, code, label, now) {
  if (m.isManualSleepLocked()) return;
  acknowledgeBreakIfShown(m, now);
  dismissOffWorkAfterGrace(m, now);
  m.clearDizzy(now, false);
  m.wake(now, { fromInput: true });
  const tablet = m.tablet;
  const kind = classifyTabletKeyPress(code, { hasModifier: modifierHeld(m), lastPlainKeyAt: tablet.lastPlainKeyAt, now });
  if (kind.triggerExpressKey) {
    hold(m, code, 'TABLET_SHORTCUT', now);
    tablet.expressKeyIdx = kind.keyIndex;
    tablet.expressKeyAt = now;
    tablet.expressKeyHeld = true;
    tablet.expressKeyCode = code;
  } else {
    hold(m, code, 'TABLET_SILENT', now);
    if (kind.isPlainTypingKey) tablet.lastPlainKeyAt = now;
  }
  m.lastInput = now;
  const priv = isPrivate(m);
  keyActivity(m, {
    code: priv ? null : code, label: priv ? '' : label, side: otherPaw(m.mousePaw), heavy: false,
    isSpace: code === 'Space', fromTabletShortcut: kind.triggerExpressKey, silentTablet: true,
  });
  m._emitState();
}

// The angry feisty cat slams keys with its tail after a keyboard flip. True when the tail took the key.
function tailAssist(m, code, label, now, nextRate) {
  const eligible = m.species === 'cat' && m.postFlipTailTyping && m.isAngry && m.personality.mode === 'feisty'
    && !m.reduceMotion && !m.dragging && now >= m.keyboardFlipUntil && !m.activeSwipe;
  if (!eligible) return false;
  m.postFlipKeyCounter += 1;
  const bigKey = code === 'Space' || ENTER_CODES.has(code);
  if (now - m.lastTailAssistAt < T.POST_FLIP_TAIL_COOLDOWN_MS) return false;
  if (!bigKey && m.postFlipKeyCounter < T.POST_FLIP_TAIL_KEY_INTERVAL) return false;
  const priv = isPrivate(m);
  const shown = label || code;
  m.postFlipKeyCounter = 0;
  m.lastTailAssistAt = now;
  hold(m, code, 'T', now);
  m.lastKey = now;
  m.rate = nextRate;
  m.thump = 1.25;
  m.thumpSide = m.deskDir;
  m.joltAt = now;
  m.keyboardShock = Math.max(m.keyboardShock, code === 'Space' ? 0.82 : 0.48);
  m.tailAct = 'slam_key';
  m.tailActStartAt = now;
  m.tailActUntil = now + T.POST_FLIP_TAIL_SLAM_MS;
  m.tailTapKey = priv ? { code: null, label: '尾巴' } : { code, label: shown };
  if (!priv) {
    m._queueLandEvent({ code, label: shown, side: 'T', heavy: true, angry: true, stillHeld: true, at: now });
  }
  keyActivity(m, {
    code: priv ? null : code, label: priv ? '尾巴' : shown, side: 'T', heavy: true, angry: true,
    isSpace: priv ? false : code === 'Space',
  });
  m._emitState();
  return true;
}

function pawStrike(m, code, label, side, now) {
  hold(m, code, side, now);
  let target;
  let pending = null;
  if (isPrivate(m)) {
    target = {
      code: null, spaceOffsetDir: 0,
      privX: side === 'L' ? rnd(320, 495) : rnd(565, 745), privY: rnd(682, 742),
    };
    keyActivity(m, { code: null, label: side === 'R' ? '左爪' : '右爪', side });
  } else {
    const shown = label || code;
    let spaceOffsetDir = 0;
    if (code === 'Space') spaceOffsetDir = side === 'L' ? -1 : 1;
    target = { code, spaceOffsetDir, privX: null, privY: null };
    pending = { code, label: shown, spaceOffsetDir };
    keyActivity(m, { code, label: shown, side });
  }
  m.strike(side, target, now, pending, { gliding: Boolean(m.activeSwipe) });
  m.paws[side].held = 1;
  m._emitState();
}

function forgetMouse(m) {
  m.lastMouse = NEVER;
  clearButtons(m);
  m.wigX = 0;
  m.wigY = 0;
  m.lastPointerMoveAt = NEVER;
  m.lastGazePointer = null;
  m.dizzyDetector.reset();
}

function clearButtons(m) {
  m.mouseButtonsDown.clear();
  m.mouseButtonsAt.clear();
  m.buttonsDown = 0;
  m.buttonsAt = 0;
  m.mouseDown = false;
}

function applyButtons(m, buttons, now) {
  const pressed = [...buttons].filter((b) => !m.shownButtons.has(b));
  const released = [...m.shownButtons].filter((b) => !buttons.has(b));
  m.shownButtons = buttons;
  if (m.edgeDocked || m.switchAnimating) {
    m.todayClicks += pressed.length;
    clearButtons(m);
    if (pressed.length) m._emitState();
    return;
  }
  const countBefore = m.mouseButtonsDown.size;
  for (const b of released) {
    m.mouseButtonsAt.delete(b);
    // A button that clearing the input already released has no chip left to release.
    const chip = m.mouseButtonsDown.delete(b) ? mouseButtonChip(b) : null;
    if (chip) m._queueChipRelease(chip.code, now);
  }
  const locked = m.isManualSleepLocked();
  const showChip = !locked && !m.tablet.active && !isPrivate(m) && Boolean(m.config.showMouseChips);
  for (const b of pressed) {
    m.mouseButtonsDown.add(b);
    m.mouseButtonsAt.set(b, now);
    const chip = mouseButtonChip(b);
    if (chip && showChip) {
      m._queueLandEvent({ kind: 'mouse', button: b, code: chip.code, label: chip.label, stillHeld: true, at: now });
    }
  }
  if (released.length && m.mouseButtonsDown.size === 0) endPettingOnGlobalRelease(m, now);
  if (m.mouseButtonsDown.size === countBefore && !pressed.length) return;
  const count = m.mouseButtonsDown.size;
  m.mouseDown = count > 0 && !locked;
  m.buttonsDown = count;
  m.buttonsAt = count > 0 ? now : 0;
  if (locked) return;
  const bellyUp = m.act === 'belly_up';
  if (!bellyUp) {
    m.wake(now, { fromInput: true, fromClick: pressed.length > 0 });
    m.lastMouse = now;
  }
  if (!pressed.length) return;
  m.mouseClickTime = now;
  m.todayClicks += pressed.length;
  m.clickRate = Math.min(MAX_CLICK_RATE, m.clickRate + pressed.length);
  if (!bellyUp) {
    m.thump = Math.max(m.thump, CLICK_THUMP);
    m.thumpSide = m.mousePaw === 'L' ? -1 : 1;
  }
  const cb = m.callbacks.onMouseClickActivity;
  if (typeof cb === 'function') cb({ todayClicks: m.todayClicks, clickRate: m.clickRate });
  m._emitState();
}

const keyMethods = {
  _createInputDetectors() {
    this.swipeDetector = new RowSwipeDetector();
    this.dizzyDetector = new DizzySpinDetector(this.config.dizzyOptions);
  },

  setInput(keys, buttons, labels, now) {
    if (this.config.showcaseMode) return;
    const t = timeOr(now);
    const held = toSet(keys);
    for (const code of [...this.shownKeys]) if (!held.has(code)) this.keyUp(code, t);
    for (const code of held) if (!this.shownKeys.has(code)) this.keyDown(code, labelOf(labels, code), t);
    this.shownKeys = held;
    applyButtons(this, toSet(buttons), t);
  },

  keyDown(code, label, now) {
    if (typeof code !== 'string' || !code) return;
    const t = timeOr(now);
    const text = typeof label === 'string' ? label : '';
    if (this.config.showcaseMode || this.down.has(code)) return;
    if (this.edgeDocked || this.switchAnimating || this.gamepad.active) {
      const holder = this.gamepad.active && !this.edgeDocked && !this.switchAnimating ? 'GAMEPAD' : 'DND';
      hold(this, code, holder, t);
      const silent = holder === 'DND' ? { silentDnd: true } : { silentGamepad: true };
      keyActivity(this, { code: isPrivate(this) ? null : code, label: '', side: 'L', ...silent });
      this._emitState();
      return;
    }
    if (this.tablet.active) {
      tabletKeyDown(this, code, text, t);
      return;
    }
    if (this.isManualSleepLocked()) return;
    acknowledgeBreakIfShown(this, t);
    const priv = isPrivate(this);
    if (this.isProtectedActActive(t)) {
      hold(this, code, 'ACT_DEFER', t);
      this.lastInput = t;
      keyActivity(this, {
        code: priv ? null : code, label: '', side: this.pawFor(code), heavy: false, isSpace: code === 'Space',
        deferAct: true,
      });
      this._emitState();
      return;
    }
    dismissOffWorkAfterGrace(this, t);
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
    const strikeSide = this.activeSwipe && isLongReachSwipeSpecies(this.species) && PAW_SIDES.has(this.activeSwipe.leadSide)
      ? this.activeSwipe.leadSide : side;

    if (ENTER_CODES.has(code)) this.enterNodAt = t;
    if (this.species === 'capybara' && !this.reduceMotion && !this.passwordShield && this.rate >= ZEN_PUFF_RATE
      && t - this.lastZenPuffAt >= ZEN_PUFF_GAP_MS) {
      this.lastZenPuffAt = t;
      this._queueParticle('zen');
    }
    this.spaceTapTimes = this.spaceTapTimes.filter((at) => t - at < T.SPACE_WINDOW_MS);
    if (code === 'Space') this.spaceTapTimes.push(t);

    const nextRate = Math.min(MAX_RATE, this.rate + 1);
    this.burstPeakRate = Math.max(this.burstPeakRate, nextRate);
    if (this._processTypingPersonality(code, t, nextRate, { isSwiping: Boolean(this.activeSwipe) })) return;
    if (tailAssist(this, code, text, t, nextRate)) return;
    pawStrike(this, code, text, strikeSide, t);
  },

  keyUp(code, now) {
    const holder = this.down.get(code);
    if (holder === undefined) return;
    const t = timeOr(now);
    this.down.delete(code);
    this.downAt.delete(code);
    if (PAW_SIDES.has(holder) && !holdsAny(this, holder)) this.paws[holder].held = 0;
    if (holder === 'TABLET_SHORTCUT' && !holdsAny(this, holder)) {
      this.tablet.expressKeyHeld = false;
      this.tablet.expressKeyCode = null;
    }
    this._queueChipRelease(code, t);
  },

  strike(side, target, now, pendingChip = null, options) {
    const paw = pawOf(this, side);
    if (!paw) return;
    const gliding = Boolean(options && options.gliding);
    const t = timeOr(now);
    if (!paw.landed) this.land(paw, t);
    const early = paw.mode === 'up' || paw.gliding;
    paw.tapAt = early ? t - Q.RISE_MS : t;
    paw.startedFromUp = early;
    paw.gliding = Boolean(gliding);
    paw.glideUntil = paw.gliding ? t + GLIDE_MS : NEVER;
    paw.strikeSeq += 1;
    paw.pending = pendingChip || null;
    paw.target = target || null;
    paw.mode = 'key';
    paw.landed = false;
    this.lastKey = t;
    this.lastSide = side;
    this.rate = Math.min(MAX_RATE, this.rate + 1);
    if (this.snowEnv.active) {
      recordKeyboardSnowStrike(this.snowHead, resolveKeyStrikeXNorm(target, side), t);
      this._publishSnowHead();
    }
  },

  land(paw, now) {
    const p = typeof paw === 'string' ? pawOf(this, paw) : paw;
    if (!p || p !== this.paws[p.side]) return;
    const t = timeOr(now);
    p.landed = true;
    p.landedAt = t;
    this.thump = 1;
    this.thumpSide = p.side === 'L' ? -1 : 1;
    this.joltAt = t;
    if (p.pending) {
      const { code, label } = p.pending;
      this._queueLandEvent({ code, label, side: p.side, stillHeld: this.down.has(code), at: t });
      p.pending = null;
    }
  },

  clearInputs(now) {
    const t = timeOr(now);
    for (const code of [...this.down.keys()]) this.keyUp(code, t);
    for (const b of this.mouseButtonsDown) {
      const chip = mouseButtonChip(b);
      if (chip) this._queueChipRelease(chip.code, t);
    }
    for (const side of PAW_SIDES) {
      const paw = this.paws[side];
      paw.pending = null;
      paw.landed = true;
      paw.held = 0;
      paw.gliding = false;
    }
    this.swipeDetector.reset();
    this.activeSwipe = null;
    this.down.clear();
    this.downAt.clear();
    // The page's last picture stays: a key or button still held is not pressed again by the next report.
    clearButtons(this);
    this.clearGamepadInputs(t);
  },

  isProtectedActActive(now) {
    if (this.config.protectActsFromKeys === false || this.mode === 'sleepy' || this.mode === 'break_reminder') return false;
    const t = timeOr(now);
    if (this.act && isProtectedExpressiveAct(this.act) && t < this.actUntil) return true;
    if (t < this.dizzyUntil || t < this.offWorkUntil || this.pet || t < this.happyUntil) return true;
    return this.tailAct === 'poke_fluff' && t < this.tailActUntil;
  },

  setSwitchAnimating(on, now) {
    const t = timeOr(now);
    this.switchAnimating = Boolean(on);
    forgetMouse(this);
    if (this.switchAnimating) {
      endAct(this);
      this.lastKey = Math.min(this.lastKey, t - Q.HOVER_MS - 100);
    }
  },
};

const inputAndTypingMethods = { ...keyMethods, ...pointerAndPettingMethods };

export { inputAndTypingMethods, resolveKeyStrikeXNorm, KEY_STRIKE_X };
