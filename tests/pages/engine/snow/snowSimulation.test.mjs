import test from 'node:test';
import assert from 'node:assert/strict';

import {
  SnowPile, SnowSimulation, computeSurfaceFrameScale, isSnowingWeather, normalizeSnowConfig, scaleSurfacesToViewport,
  scaleWallsToViewport,
} from '../../../../frontend-dist/src/engine/snowSimulation.js';
import {
  normalizeSnowCompanionsConfig, resolveEffectiveCompanionRoster,
} from '../../../../frontend-dist/src/engine/snowCompanionsConfig.js';
import { createSeededRandom } from '../../../../frontend-dist/src/engine/random.js';

const seeded = createSeededRandom;

const surface = (id, x, y, width, kind = 'window') => ({ id, x, y, width, kind });

test('snow configuration records normalise by the page rules', () => {
  const rows = [
    ['empty', {}, { mode: 'off', intensity: 55, wind: 18, accumulate: true, lowPower: false }],
    ['null accumulate wins over the plain key', { snowAccumulate: null, accumulate: true }, { accumulate: false }],
    ['null intensity falls through', { snowIntensity: null, intensity: 40 }, { intensity: 40 }],
    ['text that is no number', { intensity: 'abc', wind: 'abc' }, { intensity: 10, wind: -100 }],
    ['numeric text', { snowIntensity: ' 70 ', snowWind: '-20' }, { intensity: 70, wind: -20 }],
    ['mode trimmed and lower-cased', { mode: 'AUTO ' }, { mode: 'auto' }],
    ['unknown mode', { snowMode: 'always' }, { mode: 'off' }],
    ['clamped', { intensity: 180, wind: 400 }, { intensity: 100, wind: 100 }],
    ['lowPower by truthiness', { lowPower: 1 }, { lowPower: true }],
  ];
  for (const [name, record, expected] of rows) {
    const got = normalizeSnowConfig(record);
    for (const [key, value] of Object.entries(expected)) assert.equal(got[key], value, `${name}: ${key}`);
  }
});

test('companion settings and the roster', () => {
  const counts = normalizeSnowCompanionsConfig({ counts: { cat: 2, spider: 2, frog: 2, capybara: 2, corgi: 2 } }).counts;
  assert.deepEqual([counts.cat, counts.spider, counts.frog, counts.capybara, counts.corgi], [2, 2, 2, 2, 0], 'budget of 8');
  assert.equal(normalizeSnowCompanionsConfig({ counts: [1, 2] }).counts.cat, 1, 'array counts: the default');
  assert.equal(normalizeSnowCompanionsConfig({ scale: '1.33' }).scale, 1.35, 'scale to 0.05');
  assert.equal(normalizeSnowCompanionsConfig({ scale: 0.2 }).scale, 0.7, 'scale clamped');
  assert.deepEqual(resolveEffectiveCompanionRoster({ preset: 'follow_pet' }, 'Hamster '), ['hamster']);
  assert.deepEqual(resolveEffectiveCompanionRoster({ preset: 'follow_pet' }, 'dog'), ['cat']);
  assert.deepEqual(resolveEffectiveCompanionRoster({ preset: 'custom', counts: { frog: 2, sheep: 1 } }), ['frog', 'frog', 'sheep']);
  assert.deepEqual(resolveEffectiveCompanionRoster({ enabled: 'off' }), []);
});

test('snowy weather', () => {
  assert.equal(isSnowingWeather({ icon: ' Snow ' }), true);
  assert.equal(isSnowingWeather({ weatherCode: '75' }), true);
  assert.equal(isSnowingWeather({ weatherCode: 61 }), false);
  assert.equal(isSnowingWeather(null), false);
});

test('frame scale and viewport scaling', () => {
  const s = computeSurfaceFrameScale(1920, 1080, 1912, 1072);
  assert.ok(Math.abs(s.scaleX - 0.99583) < 1e-4 && Math.abs(s.scaleY - 0.99259) < 1e-4, 'small differences scale');
  assert.deepEqual(computeSurfaceFrameScale(2560, 1440, 1280, 720), { scaleX: 1, scaleY: 1 }, 'beyond 8 %: none');
  assert.deepEqual(computeSurfaceFrameScale(1920, 1080, 1920.4, 1080), { scaleX: 1, scaleY: 1 }, '0.4 px: none');
  assert.deepEqual(computeSurfaceFrameScale('x', 1080, 1920, 1080), { scaleX: 1, scaleY: 1 }, 'bad input');
  const scaled = scaleSurfacesToViewport([surface(1, 1000, 500, 300), 'odd'], s.scaleX, s.scaleY);
  assert.deepEqual(scaled[0], { id: 1, x: 995.8, y: 496.3, width: 298.8, kind: 'window' });
  assert.equal(scaled[1], 'odd', 'non-objects pass unchanged');
  const list = [surface(1, 1, 1, 10)];
  assert.equal(scaleSurfacesToViewport(list, 1, -3), list, 'both 1: the same list');
  assert.deepEqual(scaleWallsToViewport([{ id: 2, x: 100, top: 10, bottom: 210 }], 2, 0.5)[0], { id: 2, x: 200, top: 5, bottom: 105 });
});

test('flake counts follow intensity, area and low power', () => {
  const rows = [
    [1920, 1080, {}, 273], [1920, 1080, { lowPower: true }, 177], [1920, 1080, { intensity: 100 }, 420], [1280, 720, {}, 134],
  ];
  for (const [width, height, config, count] of rows) {
    const sim = new SnowSimulation({ width, height, config, rng: seeded(1) });
    assert.equal(sim.flakes.length, count, `${width}x${height} ${JSON.stringify(config)}`);
  }
  const sim = new SnowSimulation({ width: 1920, height: 1080, rng: seeded(2) });
  sim.updateConfig({ snowIntensity: 10 });
  assert.equal(sim.flakes.length, Math.round(48 * 1.45), 'population cut at the end');
  assert.equal(sim.config.intensity, 10);
});

test('pile caps round off the ends and addAt spreads within them', () => {
  const pile = new SnowPile({ id: 1, x: 0, y: 100, width: 40 });
  assert.equal(pile.count, 10);
  assert.ok(Math.abs(pile.caps[0] - 11.5 * Math.sqrt(2 / 25.3)) < 1e-5, 'end column');
  assert.ok(Math.max(...pile.caps) < 11.5, 'no column reaches the full depth on a 40 px pile');
  pile.addAt(5, 100);
  for (let i = 0; i < pile.count; i++) assert.ok(pile.h[i] <= pile.caps[i] + 1e-6, `column ${i} capped`);
  assert.equal(pile.h[9], 0, 'beyond three columns nothing');
  assert.ok(Math.abs(pile.total - pile.recomputeTotal()) < 1e-4, 'total is what was added');
  assert.equal(new SnowPile({ id: 2, width: 8, kind: 'taskbar' }).maxH, 18);
});

test('surface synchronisation: new, moved, grown and gone', () => {
  const sim = new SnowSimulation({ width: 1000, height: 800, rng: seeded(3) });
  sim.syncSurfaces([surface('a', 100, 300, 7.9), surface('b', 100, 300, 8)]);
  assert.equal(sim.piles.has('a'), false, '7.9 px: no pile');
  assert.equal(sim.piles.get('b').count, 2, '8 px: two columns');

  const fill = (pile) => {
    for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i];
    pile.recomputeTotal();
  };
  sim.syncSurfaces([surface(7, 100, 300, 200)]);
  fill(sim.piles.get(7));
  sim.syncSurfaces([surface(7, 102, 300, 200)]);
  assert.ok(sim.piles.get(7).total > 1, 'moved 2 px: keeps its snow');
  assert.equal(sim.piles.get(7).x, 102);
  sim.syncSurfaces([surface(7, 102, 303.2, 200)]);
  const moved = sim.piles.get(7);
  assert.equal(moved.total, 0, 'moved 3.2 px: sheds its snow');
  assert.equal(moved.dragCooldown, 0.42);
  assert.ok(sim.clumps.length > 0 && sim.clumps.every((c) => c.sourceId === 7), 'clumps named after the surface');
  assert.ok(sim.clumps.every((c) => Math.abs(c.vy - (3.2 * 5 * 0.25)) <= 48), 'thrown with the move');

  sim.clumps.length = 0;
  sim.syncSurfaces([surface(8, 100, 500, 200)]);
  assert.equal(sim.piles.has(7), false, 'gone');
  fill(sim.piles.get(8));
  const before = Array.from(sim.piles.get(8).h);
  sim.syncSurfaces([surface(8, 100, 500, 210)]);
  const grown = sim.piles.get(8);
  assert.equal(grown.count, 52);
  assert.ok(Math.abs(grown.h[25] - Math.min(grown.caps[25], before[25])) < 1e-5, 'overlap keeps its snow');
  assert.equal(grown.h[51], 0, 'new columns start empty');
});

test('settling: in-front flakes pass windows and land on the taskbar with 1.65 times the amount', () => {
  const sim = new SnowSimulation({ width: 1000, height: 800, rng: seeded(4) });
  sim.syncSurfaces([surface('w', 0, 300, 1000), surface('t', 0, 760, 1000, 'taskbar')]);
  sim.piles.get('w').dragCooldown = 0;
  assert.equal(sim._settle(500, 298, 302, 1, null, true), false, 'in front: passes the window');
  assert.equal(sim.piles.get('w').total, 0);
  assert.equal(sim._settle(500, 758, 761, 1, null, true), true, 'in front: lands on the taskbar');
  assert.ok(Math.abs(sim.piles.get('t').h[125] - 1.65) < 1e-5, 'taskbar first, amount × 1.65');
  const t = sim.piles.get('t');
  assert.equal(sim._settle(500, 100, 200, 1, null, false), false, 'crossed nothing');
  assert.equal(sim._settle(500, 758, 761, 1, 't', false), false, 'never on the excluded pile');
  assert.ok(t.total > 0);
  sim.updateConfig({ accumulate: false });
  assert.equal(t.total, 0, 'accumulate off empties the piles');
  assert.equal(sim._settle(500, 758, 761, 1, null, false), false, 'and nothing settles');
});

test('a seeded run piles snow and stays within its caps', () => {
  const sim = new SnowSimulation({ width: 1280, height: 720, rng: seeded(5) });
  sim.syncSurfaces([surface(1, 200, 300, 400), surface(2, 0, 690, 1280, 'taskbar')]);
  for (let i = 0; i < 1800; i++) sim.step(1 / 60);
  const [win, bar] = [...sim.piles.values()];
  assert.ok(win.total > 20 && bar.total > 50, `snow on both: ${win.total} ${bar.total}`);
  for (const pile of [win, bar]) for (let i = 0; i < pile.count; i++) assert.ok(pile.h[i] <= pile.caps[i] + 1e-5);
  assert.ok(sim.flakes.every((f) => Number.isFinite(f.x) && Number.isFinite(f.y)));
  assert.ok(sim.clumps.length <= 260);
});
