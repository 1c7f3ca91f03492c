// A machine for the input and focus tests, an in-memory local storage, and a frame loop.
import { makeMachine, TestMachine } from './coreFixture.mjs';

// Peripheral steps these tests reach through the holds and input clearing; stood in for until their module lands.
const PERIPHERAL_STEPS = {
  clearGamepadInputs() {},
  resetDaydream() {},
  dismissDaydreamBubble() { this.daydream.phase = 'idle'; },
};
for (const [name, fn] of Object.entries(PERIPHERAL_STEPS)) {
  if (typeof TestMachine.prototype[name] !== 'function') TestMachine.prototype[name] = fn;
}

// Installs a fresh local storage on globalThis; `failWrites` makes setItem throw as a full store does.
function installStorage(initial = {}, { failWrites = false } = {}) {
  const data = new Map(Object.entries(initial));
  globalThis.localStorage = {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => {
      if (failWrites) throw new Error('QuotaExceededError');
      data.set(k, String(v));
    },
    removeItem: (k) => data.delete(k),
  };
  return data;
}

// Runs frames every `stepMs` from `from` to `to` (inclusive), passing the renderer's capped dt.
function runFrames(m, from, to, stepMs = 16, cap = 0.05) {
  let t = from;
  while (t + stepMs <= to) {
    t += stepMs;
    m.tick(Math.min(cap, stepMs / 1000), t);
  }
  return t;
}

export { makeMachine, installStorage, runFrames };
