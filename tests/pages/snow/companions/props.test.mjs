import test from 'node:test';
import assert from 'node:assert/strict';

import { makeWorld, scriptedRng, taskbar, window_ } from './world.mjs';
import { emitParticles, findCannonTarget } from '../../../../frontend-dist/src/engine/snowCompanions/actionProps.js';
import { snapOrDropTree, spawnSantaSleigh } from '../../../../frontend-dist/src/engine/snowCompanions/festiveProps.js';

test('a cannon pops in, fires once at 0.5 s, smokes three times and is gone at 2.59 s', () => {
  const w = makeWorld({ roster: ['cat', 'frog'], surfaces: [window_(1, 0, 600, 1280)] });
  const [cat, frog] = w.m.companions;
  w.stand(cat, 1, 300);
  w.stand(frog, 1, 600);
  const cn = w.m.spawnCannon(cat, true);
  assert.deepEqual([cn.targetX, cn.targetY], [600, 600 - 22], 'aims at the frog');
  const balls = w.sim.balls.length;
  const seen = [];
  const smoke = () => w.m.particles.filter((p) => p.kind === 'smoke').length;
  for (let t = 0; t < 2.7; t += 0.01) {
    w.step(1, 0.01);
    seen.push({ t: w.m.time, pop: cn.popProgress, fired: cn.fired, smoke: smoke(), there: w.m.cannons.includes(cn) });
  }
  const at = (time) => seen.find((s) => s.t >= time - 1e-9);
  assert.ok(at(0.1).pop > 0.4 && at(0.1).pop < 0.5, 'popping in');
  assert.equal(at(0.23).pop, 1);
  assert.equal(at(0.49).fired, false);
  assert.equal(at(0.5).fired, true);
  assert.equal(w.sim.balls.length - balls <= 1, true, 'one snowball');
  assert.deepEqual([at(0.5).smoke, at(1.05).smoke, at(1.7).smoke], [1, 2, 3]);
  assert.ok(at(2.47).pop < 1 && at(2.47).pop > 0, 'fading');
  assert.equal(at(2.6).there, false);
  assert.notEqual(cat.state, 'cannon', 'its owner moves on');
});

test('without a target 75..560 px away the cannon aims 240 px ahead', () => {
  const w = makeWorld({ roster: ['cat', 'frog'], surfaces: [window_(1, 0, 600, 1280)], props: false });
  const [cat, frog] = w.m.companions;
  w.stand(cat, 1, 300);
  w.stand(frog, 1, 340);
  cat.facing = 1;
  assert.deepEqual(findCannonTarget(w.m, cat), { x: 540, y: 588 });
  frog.x = 1000;
  assert.deepEqual(findCannonTarget(w.m, cat), { x: 540, y: 588 }, '700 px is beyond reach');
});

test('a small snowball flies through its thrower and hits the next companion', () => {
  const w = makeWorld({ roster: ['cat', 'frog', 'sheep'], surfaces: [window_(1, 0, 600, 1280)] });
  const [cat, frog, sheep] = w.m.companions;
  w.stand(cat, 1, 300);
  w.stand(frog, 1, 400);
  w.stand(sheep, 1, 500);
  w.m.miniSnowballs.push({ id: 1, throwerId: frog.id, targetId: sheep.id, x: 390, y: 580, vx: 250, vy: -120, r: 4.5, alpha: 1, life: 0 });
  w.step(40);
  assert.equal(w.m.miniSnowballs.length, 0);
  assert.equal(sheep.mood, 'surprised');
  assert.notEqual(frog.mood, 'surprised');
});

test('the 181st particle pushes out the oldest', () => {
  const w = makeWorld();
  emitParticles(w.m, 'heart', 10, 10, 180);
  const first = w.m.particles[0];
  emitParticles(w.m, 'note', 10, 10, 1);
  assert.equal(w.m.particles.length, 180);
  assert.equal(w.m.particles.includes(first), false);
  assert.equal(w.m.particles.at(-1).color, '#7ec8ff', 'the kind\'s colour');
});

test('trees stand at 12 % and 88 % of a wide taskbar, else near the screen edges', () => {
  const rows = [
    [[taskbar(690, 1000, 140)], [260, 1020], 'bar', 0.84],
    [[taskbar(690, 150, 500)], [120, 1160], '__virtual_floor__', 1.05],
    [[{ id: 'g', x: 0, y: 650, width: 1280, kind: 'ground' }], [120, 1160], 'g', 1.05],
  ];
  for (const [surfaces, xs, pileId, scale] of rows) {
    const w = makeWorld({ roster: ['cat'], surfaces });
    assert.deepEqual(w.m.trees.map((t) => [Math.round(t.x), t.pileId, t.baseScale]), xs.map((x) => [x, pileId, scale]));
  }
});

test('a carried tree dropped near a window settles on it; dropped far away it falls and lands', () => {
  const w = makeWorld({ roster: ['cat'], surfaces: [window_(1, 300, 400, 400)] });
  const tree = w.m.trees[0];
  Object.assign(tree, { x: 500, y: 370, pileId: null, onDock: false });
  snapOrDropTree(w.m, tree, 0);
  assert.deepEqual([tree.pileId, tree.baseScale, tree.y, tree.falling], [1, 0.92, 400, false]);
  Object.assign(tree, { x: 900, y: 200, pileId: null });
  snapOrDropTree(w.m, tree, 300);
  assert.deepEqual([tree.falling, tree.vx], [true, 105]);
  w.until(() => !tree.falling, 400);
  assert.deepEqual([tree.pileId, tree.y], ['__virtual_floor__', 716]);
});

test('a sleigh over a 1920 px screen drops its gifts between 345.6 and 1574.4 px, none when four lie about', () => {
  for (let seed = 1; seed < 30; seed++) {
    const w = makeWorld({ width: 1920, height: 1080, roster: ['cat'], seed });
    const s = spawnSantaSleigh(w.m, seed % 2 ? 1 : -1);
    assert.ok(s.drops.every((x) => x >= 345.6 && x <= 1574.4), `seed ${seed}: ${s.drops}`);
    const order = s.dir > 0 ? [...s.drops].sort((a, b) => a - b) : [...s.drops].sort((a, b) => b - a);
    assert.deepEqual(s.drops, order, 'in travel order');
  }
  const w = makeWorld({ width: 1920, height: 1080, roster: [] });
  w.m._rng = scriptedRng([0.1, 0.2, 0.9]);
  spawnSantaSleigh(w.m, 1);
  w.until(() => w.m.sleigh === null, 1500);
  assert.equal(w.m.gifts.length, 2);
  for (let i = 0; i < 2; i++) w.m.gifts.push({ ...w.m.gifts[0], id: 50 + i });
  spawnSantaSleigh(w.m, -1);
  w.until(() => w.m.sleigh === null, 1500);
  assert.equal(w.m.gifts.length, 4, 'no fifth gift');
  assert.ok(w.m.sleighCooldown >= 35 && w.m.sleighCooldown <= 55);
});

test('a gift nobody collects fades over its last 2 s and is gone at 90 s', () => {
  const w = makeWorld({ roster: [], surfaces: [window_(1, 100, 500, 300)] });
  w.m.gifts.push({ id: 1, x: 200, y: 500, vx: 0, vy: 0, style: 0, rot: 0, rotVel: 0, scale: 1, resting: true, alpha: 1, pileId: 1, claimedBy: null, age: 87, arc: null });
  w.step(60);
  assert.equal(w.m.gifts[0].alpha, 1);
  w.step(30);
  assert.ok(w.m.gifts[0].alpha > 0.7 && w.m.gifts[0].alpha < 0.8, `${w.m.gifts[0].alpha}`);
  w.step(85);
  assert.equal(w.m.gifts.length, 1, '89.9 s');
  w.step(10);
  assert.equal(w.m.gifts.length, 0, '90 s');
});

test('clearing sends a plough along each pile with enough snow; the snow stays until it has passed', () => {
  const w = makeWorld({ roster: ['cat'], surfaces: [window_(1, 100, 300, 400), window_(2, 600, 300, 300), window_(3, 1000, 300, 50)] });
  w.fill(1, 6);
  w.pile(2).h[0] = 3;
  w.pile(2).recomputeTotal();
  w.fill(3, 6);
  assert.deepEqual(w.m.spawnSweeperOnClear(), { spawned: true, count: 1 });
  assert.deepEqual(w.m.spawnSweeperOnClear(), { spawned: false, count: 0 }, 'one plough a pile');
  assert.equal(w.pile(2).total, 3, 'a pile holding 4 or less keeps its snow');
  const full = w.pile(1).total;
  w.until(() => w.m.sweepers.length === 0, 600);
  assert.ok(w.pile(1).total < full * 0.05, `swept: ${w.pile(1).total} of ${full}`);
  w.m.syncSettings({ roster: ['cat'], props: false });
  w.fill(1, 6);
  assert.deepEqual(w.m.spawnSweeperOnClear(), { spawned: false, count: 0 }, 'props off: none');
});

test('a plough on a window that starts to be dragged fades out within 0.2 s', () => {
  const w = makeWorld({ roster: ['cat'], surfaces: [window_(1, 100, 300, 600)] });
  w.fill(1, 6);
  w.m.spawnSweeperOnClear();
  w.step(30);
  assert.equal(w.m.sweepers[0].alpha, 1);
  w.sim.syncSurfaces([window_(1, 160, 300, 600)]);
  w.step(12);
  assert.equal(w.m.sweepers.length, 0);
});

test('with props on and no companion at all, the trees stand, the sleigh comes and a plough clears on its own', () => {
  const w = makeWorld({ roster: [], surfaces: [window_(1, 100, 300, 600)] });
  assert.equal(w.m.companions.length, 0);
  assert.equal(w.m.trees.length, 2, 'trees');
  w.fill(1, 12);
  w.m.sleighCooldown = 0.5;
  w.m.sweeperCooldown = 0.5;
  w.step(60);
  assert.ok(w.m.sleigh, 'a sleigh crosses');
  assert.equal(w.m.sweepers.length, 1, 'a plough sets off');
  w.m.syncSettings({ enabled: false });
  w.m.syncSettings({ enabled: true, roster: [], props: false });
  w.m.sleighCooldown = 0.5;
  w.m.sweeperCooldown = 0.5;
  w.step(60);
  assert.deepEqual([w.m.trees.length, w.m.sleigh, w.m.sweepers.length], [0, null, 0], 'props off: none of them');
});
