// The pet's mind: one record of mood, acts, paws and timers, advanced by `tick` and fed by the page's input.
//
// The operations live in the modules under ./state/ and are mixed into the prototype; they reach each other
// only through `this`. Besides the operations the Parts name, the modules provide these internal steps:
//   inputAndTyping:   _createInputDetectors() sets `swipeDetector` and `dizzyDetector` (called by the constructor);
//                     land(paw, now) is called by the tick; getActivePointerClient(now) by the flags.
//   focusAndRest:     _tickFocusAndSleep(dt, now): tick step 17 (focus timer, water reminder, automatic sleep).
//   emotionsAndActs:  _tickAnger(dt, now): tick step 6; _tickActs(flags, calmMs, now): tick step 14 (act ending,
//                     idle act choice, cat tail acts); clearDizzy(now, withShakeOff) is called when dizziness has
//                     run out (dizzyUntil > 0 and passed); triggerIdleAct(act, now, 'idle') starts the belly-up of a
//                     long pat; getIdleActDuration(act).
//   peripheralsAndDaydream: _tickDaydream(flags, calmMs, now): tick step 12 (changes the `daydream` record only;
//                     the tick then refreshes the flags' daydream fields); _isDaydreamHardBlocked(now, flags).
// The core (tickAndFlags) offers the others: _emitState(), _queueParticle(kind, extra), _queueLandEvent(event),
// _queueChipRelease(code, now), _trimPendingQueues(), _refreshPersonality(), restoredMode(),
// _deferBehindSnowShake(kind, execute(now), now, {cancelOnInput}) (true when the act now waits for the shake),
// _dropPendingSnowAction(onlyCancelOnInput), _brushHeadSnowByPat(now), _flingHeadSnowOff(now, reason),
// _publishSnowHead().

import { QUILO_TIMING, DAYDREAM_TIMING } from './petTimingTables.js?v=1';
import { createPetSnowHeadState, snapshotPetSnowHead } from './petSnowHead.js?v=1';
import { NEVER, clamp, rnd, timeOr, todayKey, loadTodayPomodoros, minutesSetting } from './state/stateTables.js?v=1';
import { inputAndTypingMethods } from './state/inputAndTyping.js?v=1';
import { focusAndRestMethods } from './state/focusAndRest.js?v=1';
import { emotionsAndActsMethods } from './state/emotionsAndActs.js?v=1';
import { peripheralsAndDaydreamMethods } from './state/peripheralsAndDaydream.js?v=1';
import { tickAndFlagsMethods } from './state/tickAndFlags.js?v=1';

const newPaw = (side) => ({
  side, mode: 'rest', tapAt: NEVER, strikeSeq: 0, startedFromUp: false, gliding: false, glideUntil: NEVER,
  landed: true, landedAt: NEVER, pending: null, target: null, held: 0,
});

class PetStateMachine {
  constructor(config = {}, callbacks = {}, now) {
    const t = timeOr(now);
    this.config = { ...(config || {}) };
    if (this.config.showMouseChips === undefined) this.config.showMouseChips = false;
    this.callbacks = callbacks || {};
    this._refreshPersonality();

    // Mode and sleep
    this.mode = 'awake';
    this.manualSleep = false;
    this.sleepReason = null;
    this.sleepEnteredAt = NEVER;

    // Input clocks
    this.lastInput = t;
    this.lastKey = NEVER;
    this.lastMouse = NEVER;
    this.joltAt = NEVER;
    this.wokeAt = NEVER;
    this.bounceAt = NEVER;
    this.calmSince = t;

    // Petting and happiness
    this.pet = false;
    this.petSide = -1;
    this.petStartAt = 0;
    this.petStreakTimes = [];
    this.petStrokeEnergy = 0;
    this.happyUntil = 0;
    this.typingHappyUntil = 0;
    this.lastTypingHeartAt = NEVER;
    this.bellyRubUntil = 0;
    this.sootheUntil = 0;
    this.pokePlayUntil = 0;
    this.pokeWarnUntil = 0;
    this.pokeSide = -1;
    this.petAnnoyTimes = [];

    // Drag, dock and suspension
    this.dragging = false;
    this.dragStartedAt = NEVER;
    this.dragEndedAt = NEVER;
    this.dragShakeSpeed = 0;
    this.edgeDocked = false;
    this.dockEdge = null;
    this.fishingSuspended = false;
    this.switchAnimating = false;

    // Blink
    this.blinkAt = t + 2500;
    this.blinkUntil = 0;

    // Acts
    this.act = null;
    this.actMeta = null;
    this.actOrigin = null;
    this.lickSide = 'R';
    this.actStartAt = 0;
    this.actUntil = 0;
    this.manualActUntil = 0;
    this.nextAct = t + QUILO_TIMING.IDLE_ACT_INITIAL_DELAY_MS;
    this.lastBellyUpAt = NEVER;
    this.lastDeepSpecialAt = NEVER;
    this.lastZenPuffAt = NEVER;
    this.lastLateNightYawnAt = NEVER;

    // Tail (cat only)
    this.tailAct = null;
    this.tailActStartAt = 0;
    this.tailActUntil = 0;
    this.nextTailAct = t + QUILO_TIMING.TAIL_IDLE_INITIAL_DELAY_MS;
    this.tailTapKey = null;
    this.tailTapFired = false;
    this.lastTailAssistAt = NEVER;
    this.postFlipTailTyping = false;
    this.postFlipKeyCounter = 0;
    this.tailPokeUntil = 0;
    this.tailThumpNextAt = 0;
    this.tailThumpSide = 1;
    this.tailThumpFired = false;

    // Typing statistics
    this.spaceTapTimes = [];
    this.keyTapWindow = [];
    this.mashTapWindow = [];
    this.lastMashAt = 0;
    this.fastTypingSince = 0;
    this.lastFastTypingAt = 0;
    this.rate = 0;
    this.burstPeakRate = 0;
    this.postBurstSighAt = NEVER;
    this.enterNodAt = NEVER;
    this.clickRate = 0;
    this.todayKeystrokes = 0;
    this.todayClicks = 0;
    this.lastSide = 'L';

    // Anger
    this.anger = 0;
    this.isAngry = false;
    this.angrySince = 0;
    this.angryUntil = 0;
    this.angerSource = null;
    this.lastAngerEventAt = NEVER;
    this.keyboardShock = 0;
    this.lastAngerParticleAt = NEVER;
    this._lastAngerEmit = { at: NEVER, pct: -1, isAngry: false };

    // Keyboard flip
    this.pendingDropFlip = false;
    this.dropFlipAt = 0;
    this.keyboardFlipAt = NEVER;
    this.keyboardFlipReassembleAt = 0;
    this.keyboardFlipUntil = 0;
    this.lastKeyboardFlipAt = NEVER;
    this._postFlipAngerResetDue = false;
    this._reassemblyAnnounced = false;

    // Desk impulses
    this.thump = 0;
    this.thumpSide = 0;
    this.wigX = 0;
    this.wigY = 0;

    // Dizziness
    this.dizzyUntil = 0;
    this.dizzyStartedAt = NEVER;
    this.dizzyDir = 1;
    this.dizzyCooldownUntil = 0;
    this.dizzyClearShakeAt = NEVER;
    this.gazeOriginProvider = null;

    // Privacy and celebrations
    this.passwordShield = false;
    this.passwordShieldAt = NEVER;
    this.starCelebrateAt = NEVER;
    this.starCelebrateUntil = 0;
    this.offWorkStartedAt = NEVER;
    this.offWorkUntil = 0;
    this.offWorkWaveOutUntil = 0;
    this.offWorkWaveOutStartedAt = NEVER;
    this.offWorkIsPreview = false;

    // Music
    this.musicActive = false;
    this.musicEnergy = 0;
    this.musicBpm = 108;
    this.musicMode = 'idle';
    this.musicLastUpdateAt = NEVER;
    this.musicGroove = 0;
    this.musicPhase = 0;
    this.musicBeatPulse = 0;
    this.lastMusicNoteAt = NEVER;

    // Snow on the head
    this.snowEnv = { active: false, intensity: 55, wind: 0, accumulate: true, lowPower: false, paused: false };
    this.snowHead = createPetSnowHeadState();
    this._pendingSnowAction = null;
    this._snowSnapshot = snapshotPetSnowHead(this.snowHead);

    // File drop reaction
    this.fileRecycle = {
      phase: null, dropZone: 'recycle', startedAt: NEVER, until: 0, cursorNx: 0.5, cursorNy: 0.36,
      propVariant: 'paper', primaryKind: 'doc', tagColor: '#eb8c34', enhanced: false, blocked: false,
      actionVariant: 0, timeScale: 1,
    };

    // Daydream
    this.daydream = {
      phase: 'idle', itemId: null, species: this.species,
      side: this.config.starBadgePosition === 'top_right' ? 'left' : 'right',
      startedAt: 0, expiresAt: 0, phaseAt: 0, nextEligibleAt: 0,
      calmTriggerMs: rnd(DAYDREAM_TIMING.CALM_TRIGGER_MIN_MS, DAYDREAM_TIMING.CALM_TRIGGER_MAX_MS),
      lastItemId: null, seq: 0,
    };

    // Focus timer
    this.pomoPhase = 'idle';
    this.pomoPaused = false;
    this.pomoFocusSec = minutesSetting(this.config.pomoFocusMin, 25, 120);
    this.pomoBreakSec = minutesSetting(this.config.pomoBreakMin, 5, 60);
    this.focusRunning = false;
    this.focusTotalSec = this.pomoFocusSec;
    this.focusRemainingSec = this.pomoFocusSec;
    this.focusElapsedSec = 0;
    this.todayPomodoros = loadTodayPomodoros();
    this.pomoDateKey = todayKey();
    this.waterElapsedSec = 0;
    this.breakEnteredAt = 0;
    this._lastEmittedSec = -1;
    // Real time of the last timer count, so that late or throttled frames still count wall-clock time.
    this._timerCountedAt = null;

    this.reduceMotion = Boolean(this.config.reduceMotion);

    // Input maps
    this.down = new Map();
    this.downAt = new Map();
    this.shownKeys = new Set();
    this.shownButtons = new Set();
    this.mouseButtonsDown = new Set();
    this.mouseButtonsAt = new Map();
    this.buttonsDown = 0;
    this.buttonsAt = 0;
    this.mouseDown = false;
    this.mouseClickTime = NEVER;
    this.pointerClient = null;
    this.pointerNorm = null;
    this.lastPointerClient = null;
    this.lastGazePointer = null;
    this.lastPointerMoveAt = NEVER;
    this.demoMouseUntil = 0;

    // Paws
    this.paws = { L: newPaw('L'), R: newPaw('R') };

    // Row swipe and spin detection (built by the input module)
    this.swipeDetector = null;
    this.activeSwipe = null;
    this.dizzyDetector = null;
    this._createInputDetectors();

    // Peripherals
    this.gamepad = {
      active: false, connected: false, layout: 'xbox', lx: 0, ly: 0, rx: 0, ry: 0, lt: 0, rt: 0,
      pressed: new Set(), lastInputAt: NEVER, leftTapTarget: 'lstick', leftTapAt: NEVER,
      rightTapTarget: 'btn_south', rightTapAt: NEVER,
    };
    this.tablet = {
      active: false, hardwareDetected: false, penDown: false, pressure: 0, nx: 0, ny: 0, lastPenAt: NEVER,
      expressKeyIdx: 0, expressKeyAt: NEVER, expressKeyHeld: false, expressKeyCode: null, lastPlainKeyAt: NEVER,
    };

    // Queues
    this.pendingLandEvents = [];
    this.pendingChipReleases = [];
    this.pendingParticles = [];
    this._holdTimer = null;

    // Calm time of the last tick (ms; 0 while not calm)
    this._calmMs = 0;
  }

  get deskDir() {
    return this.config.leftHandedMouse ? -1 : 1;
  }

  get mousePaw() {
    return this.config.leftHandedMouse ? 'R' : 'L';
  }

  get isPetting() {
    return this.pet;
  }
}

Object.assign(
  PetStateMachine.prototype,
  inputAndTypingMethods,
  focusAndRestMethods,
  emotionsAndActsMethods,
  peripheralsAndDaydreamMethods,
  tickAndFlagsMethods,
);

export { PetStateMachine };
