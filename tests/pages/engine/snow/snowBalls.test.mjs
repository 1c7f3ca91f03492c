import test from 'node:test';
import assert from 'node:assert/strict';

import { SnowSimulation } from '../../../../frontend-dist/src/engine/snowSimulation.js';
import { computeSnowmanTierLayout } from '../../../../frontend-dist/src/engine/snowBalls.js';

const rng = () => 0.5;

// A simulation with one window pile full of snow and a taskbar below it.
function world({ width = 400, depth } = {}) {
  const sim = new SnowSimulation({ width: 1280, height: 720, rng, config: { intensity: 10 } });
  sim.syncSurfaces([{ id: 'w', x: 200, y: 300, width, kind: 'window' }, { id: 't', x: 0, y: 690, width: 1280, kind: 'taskbar' }]);
  const pile = sim.piles.get('w');
  for (let i = 0; i < pile.count; i++) pile.h[i] = depth ?? pile.caps[i];
  pile.recomputeTotal();
  return { sim, pile, bar: sim.piles.get('t') };
}

function ballOn(sim, pile, x, r) {
  return sim._newBall({ x, y: pile.y - r + 1.2, r, pileId: pile.id });
}

test('rolling starts from the side, not from slow moves over a ball, and follows the cursor', () => {
  const { sim, pile } = world();
  const ball = ballOn(sim, pile, 400, 10);
  sim.handleCursorMove(400, 295);
  for (let x = 401; x < 410; x += 2) sim.handleCursorMove(x, 295);
  assert.equal(sim.activeBallId, null, 'slow over the middle: not picked up');
  assert.equal(ball.x, 400);
  sim.lastCursor = null;
  sim.handleCursorMove(375, 295);
  for (let x = 380; x <= 395; x += 5) sim.handleCursorMove(x, 295);
  assert.equal(sim.activeBallId, ball.id, 'from the side at 5 px: rolls');
  const at = ball.x;
  sim.handleCursorMove(400, 295);
  assert.equal(ball.x, at + 5, 'follows horizontal moves');
});

test('a ball rolled through deep snow grows up to 30 and takes snow from the columns', () => {
  const { sim, pile } = world({ width: 1000, depth: 11 });
  sim.handleCursorMove(230, 295);
  let x = 230;
  for (let k = 0; k < 400 && x < 1150; k++) sim.handleCursorMove((x += 4), 295);
  const ball = sim._ballById(sim.activeBallId) ?? sim.balls[0];
  assert.ok(ball && ball.r > 20, `grew: ${ball && ball.r}`);
  assert.ok(sim.balls.every((b) => b.r <= 30), 'never beyond 30');
  assert.ok(pile.h[10] < 11, 'the rolled-over columns lost snow');
});

test('a ball rolled past the window end falls outward and shatters on the taskbar', () => {
  const { sim, pile, bar } = world();
  const ball = ballOn(sim, pile, 590, 9);
  sim.activeBallId = ball.id;
  sim.lastCursor = { x: 590, y: 295 };
  for (let x = 596; x <= 620; x += 6) sim.handleCursorMove(x, 295);
  assert.equal(ball.falling, true);
  assert.equal(ball.vx, 130);
  const before = bar.total;
  for (let i = 0; i < 120 && sim.balls.includes(ball); i++) sim.step(1 / 60);
  assert.equal(sim.balls.includes(ball), false, 'shattered');
  assert.ok(bar.total > before, 'its snow is in the taskbar pile');
});

test('stacking by hand makes snowmen with the assembly radii', () => {
  const { sim, pile } = world();
  const a = ballOn(sim, pile, 300, 8);
  const b = ballOn(sim, pile, 450, 8);
  assert.equal(sim.beginDragBall(450, 292), true);
  sim.updateDragBall(300, 270);
  sim.step(1 / 60);
  assert.equal(sim.endDragBall(), true);
  assert.equal(b.belowId, a.id);
  assert.equal(a.r, 19);
  assert.ok(Math.abs(b.r - 13.68) < 1e-9, `head ${b.r}`);
  assert.equal(b.snowman, true);
  const c = ballOn(sim, pile, 500, 8);
  sim.beginDragBall(500, 292);
  sim.updateDragBall(300, 230);
  sim.step(1 / 60);
  sim.endDragBall();
  assert.equal(c.belowId, b.id);
  assert.ok(a.r >= 22 && b.snowmanTorso && c.snowman, 'three tiers');
  const layout = computeSnowmanTierLayout([a, b, c]);
  assert.ok(layout.head.cy < layout.torso.cy && layout.torso.cy < layout.base.cy);

  // Taking the torso throws the head off and leaves the base a plain ball.
  assert.equal(sim.beginDragBall(b.x, b.y), true);
  assert.equal(sim.dragBallId, b.id);
  assert.equal(c.falling, true);
  assert.equal(c.belowId, null);
  assert.equal(sim._ballAbove(a), null);
  assert.equal(a.snowman || a.snowmanTorso, false);
});

test('a thrown snowball shatters wherever it lands and spreads its snow', () => {
  const { sim, pile } = world({ depth: 0 });
  const ball = sim.spawnLaunchedSnowball({ x: 400, y: 280, vx: 0, vy: 10, burstOnLand: true });
  for (let i = 0; i < 30 && sim.balls.includes(ball); i++) sim.step(1 / 60);
  assert.equal(sim.balls.includes(ball), false);
  assert.ok(pile.total > 1, 'splat into the pile');
  sim.updateConfig({ accumulate: false });
  assert.equal(sim.spawnLaunchedSnowball({ x: 400, y: 280 }), null, 'no balls without accumulate');
});

test('the oldest resting single ball makes room for the nineteenth', () => {
  const { sim, pile } = world();
  const first = ballOn(sim, pile, 210, 7);
  for (let k = 1; k < 18; k++) ballOn(sim, pile, 210 + k * 20, 7);
  const added = sim.spawnLaunchedSnowball({ x: 400, y: 100 });
  assert.equal(sim.balls.length, 18);
  assert.equal(sim.balls.includes(first), false);
  assert.equal(sim.balls.includes(added), true);
});

test('companion snowmen keep their distance and need a wide pile', () => {
  const { sim, pile } = world();
  const made = sim.spawnSnowmanByCompanion(pile, 300);
  assert.equal(made.length, 3);
  assert.deepEqual(made.map((b) => b.r), [19, 14, 10]);
  assert.deepEqual(made.map((b) => b.popDelay), [0, 0.08, 0.16]);
  assert.equal(sim.spawnSnowmanByCompanion(pile, 340), null, 'within 48 px');
  assert.ok(sim.spawnSnowmanByCompanion(pile, 360), '60 px away');
  sim.syncSurfaces([...sim.piles.values()].map((p) => ({ id: p.id, x: p.x, y: p.y, width: p.width, kind: p.kind }))
    .concat([{ id: 'n', x: 900, y: 200, width: 40 }]));
  assert.equal(sim.spawnSnowmanByCompanion(sim.piles.get('n'), 920), null, 'narrower than 44 px');
});
