// A small snow world for the companion tests: a seeded simulation and manager on a fake monotonic clock,
// and helpers to lay out surfaces, place companions and run steps.
import { SnowSimulation } from '../../../../frontend-dist/src/engine/snowSimulation.js';
import { SnowCompanionManager } from '../../../../frontend-dist/src/engine/snowCompanions/manager.js';

const ALL_EIGHT = ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep'];

function seededRng(seed = 42) {
  let s = seed >>> 0 || 1;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

// An rng that answers `values` in turn, then falls back to `rest`.
function scriptedRng(values, rest = seededRng(7)) {
  const queue = [...values];
  return () => (queue.length ? queue.shift() : rest());
}

function makeWorld({
  width = 1280, height = 720, surfaces = [], walls = [], roster = [], props = true, seed = 42, rng = null,
  accumulate = true, scale = 1,
} = {}) {
  const random = rng ?? seededRng(seed);
  let clock = 1000;
  const sim = new SnowSimulation({ width, height, rng: random, config: { accumulate, intensity: 10 } });
  sim.syncSurfaces(surfaces);
  const m = new SnowCompanionManager({ snowSim: sim, width, height, rng: random, now: () => clock });
  m.syncWalls(walls);
  m.syncSettings({ enabled: true, roster, props, scale });
  const world = {
    sim, m,
    now: () => clock,
    advance(ms) { clock += ms; },
    step(n = 1, dt = 1 / 60) {
      let sfx = [];
      for (let i = 0; i < n; i++) {
        clock += dt * 1000;
        sim.step(dt);
        sfx = sfx.concat(m.step(dt).sfxEvents);
      }
      return sfx;
    },
    // Runs until `done()` or `max` steps; answers the steps taken, or -1.
    until(done, max = 3000, dt = 1 / 60) {
      for (let i = 1; i <= max; i++) {
        world.step(1, dt);
        if (done()) return i;
      }
      return -1;
    },
    first(species) { return m.companions.find((c) => c.species === species); },
    pile(id) { return sim.piles.get(id); },
    fill(id, depth) {
      const pile = sim.piles.get(id);
      for (let i = 0; i < pile.count; i++) pile.h[i] = Math.min(depth, pile.caps[i]);
      pile.recomputeTotal();
      return pile;
    },
    // Puts `c` idle on pile `id` at x, its state timer long enough to stay put.
    stand(c, id, x, state = 'idle') {
      const pile = id === '__virtual_floor__' ? m.getPileById(id) : sim.piles.get(id);
      Object.assign(c, { x, y: pile.y, vx: 0, vy: 0, grounded: true, pileId: pile.id, state, stateTimer: 50, dragging: false,
        wallId: null, wallSide: null, popDone: true, popScale: 1 });
      return c;
    },
  };
  return world;
}

const window_ = (id, x, y, width) => ({ id, x, y, width, kind: 'window' });
const taskbar = (y, width, x = 0) => ({ id: 'bar', x, y, width, kind: 'taskbar' });

export { ALL_EIGHT, makeWorld, seededRng, scriptedRng, window_, taskbar };
