// The input and focus tests' machine, an in-memory local storage, and a frame loop.
import { makeMachine } from './coreFixture.mjs';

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
