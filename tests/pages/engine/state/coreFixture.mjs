// A state machine for the core tests, with a seeded random source and recorded callbacks.
import { PetStateMachine } from '../../../../frontend-dist/src/engine/stateMachine.js?v=1';
import { setRandomSource } from '../../../../frontend-dist/src/engine/random.js?v=1';

// Steps that other modules of the machine provide; until a module lands, the test machine answers for it
// with the least that keeps the core running (nothing happens, nothing is blocked).
const OTHER_MODULE_STEPS = {
  _createInputDetectors() {},
  getActivePointerClient() { return null; },
  _isDaydreamHardBlocked() { return false; },
  _tickAnger() {},
  _tickActs() {},
  _tickDaydream() {},
  _tickFocusAndSleep() {},
  clearDizzy(now) { this.dizzyUntil = 0; this.dizzyClearShakeAt = now; return true; },
  land(paw, now) { paw.landed = true; paw.landedAt = now; },
  triggerIdleAct(act, now) { this.act = act; this.actOrigin = 'idle'; this.actStartAt = now; this.actUntil = now + 7200; return true; },
};

class TestMachine extends PetStateMachine {}
const missing = [];
for (const [name, fn] of Object.entries(OTHER_MODULE_STEPS)) {
  if (typeof PetStateMachine.prototype[name] !== 'function') {
    TestMachine.prototype[name] = fn;
    missing.push(name);
  }
}

// A small linear congruential generator, so runs repeat exactly.
function seededRandom(seed = 12345) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

// Config defaults that keep the other modules quiet unless a test asks for them.
const QUIET = { skin: 'liquid_black', sleepTimeoutSec: 100000, waterIntervalMin: 0, daydreamBubbleEnabled: false };

function makeMachine(config = {}, now = 0, seed = 7) {
  setRandomSource(seededRandom(seed));
  const calls = {};
  const record = (name) => (payload, ...rest) => {
    (calls[name] = calls[name] || []).push(rest.length ? [payload, ...rest] : payload);
  };
  const callbacks = {};
  for (const name of ['onStateChange', 'onPetSnowShake', 'onKeyActivity', 'onMouseClickActivity', 'onTimerTick',
    'onPhaseComplete', 'onBreakStart', 'onAngerChange', 'onAngerTriggered', 'onKeyboardFlip', 'onKeyboardReassemble',
    'onTailDeskThump', 'onTailPoke', 'onDizzyStart', 'onOffWorkStart', 'onDaydreamPop']) {
    callbacks[name] = record(name);
  }
  const m = new TestMachine({ ...QUIET, ...config }, callbacks, now);
  return { m, calls };
}

export { makeMachine, seededRandom, missing as missingOtherSteps, TestMachine };
