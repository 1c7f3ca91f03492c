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

export { random, setRandomSource, jitter };
