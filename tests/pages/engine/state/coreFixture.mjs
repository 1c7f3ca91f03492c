// A state machine for the core tests, with a seeded random source and recorded callbacks.
import { PetStateMachine } from '../../../../frontend-dist/src/engine/stateMachine.js?v=1';
import { setRandomSource } from '../../../../frontend-dist/src/engine/random.js?v=1';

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
    'onTailDeskThump', 'onTailKeyTap', 'onTailPoke', 'onDizzyStart', 'onOffWorkStart', 'onDaydreamPop']) {
    callbacks[name] = record(name);
  }
  const m = new PetStateMachine({ ...QUIET, ...config }, callbacks, now);
  return { m, calls };
}

export { makeMachine, seededRandom };
