// The one source of randomness of the engine; tests replace it with a seeded one.

let source = Math.random;

function random() {
  return source();
}

// Installs a function returning values in [0, 1); anything else restores Math.random.
function setRandomSource(fn) {
  source = typeof fn === 'function' ? fn : Math.random;
}

// A uniform value in [-spread, spread].
function jitter(spread) {
  return (source() * 2 - 1) * spread;
}

// A reproducible source in [0, 1) from a 32-bit seed (mulberry32), for seeded previews and tests.
function createSeededRandom(seed) {
  let state = (Number(seed) >>> 0) || 0x9e3779b9;
  return function seeded() {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export { random, setRandomSource, jitter, createSeededRandom };
