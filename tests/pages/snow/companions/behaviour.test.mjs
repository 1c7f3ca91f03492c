import test from 'node:test';
import assert from 'node:assert/strict';

import { ALL_EIGHT, makeWorld, scriptedRng, taskbar, window_ } from './world.mjs';
import { tryStartSnowballFight, handleCompanionClaimGift, startBuildSnowman, startQuirk } from '../../../../frontend-dist/src/engine/snowCompanions/behaviour.js';

const gift = (id, x, y, pileId, extra = {}) => ({
  id, x, y, vx: 0, vy: 0, style: 1, rot: 0, rotVel: 0, scale: 1, resting: true, alpha: 1, pileId, claimedBy: null, age: 0, arc: null, ...extra,
});

test('two companions greet once, and only when both are free to', () => {
  const w = makeWorld({ roster: ['cat', 'frog'], surfaces: [window_(1, 100, 400, 800)] });
  const [cat, frog] = w.m.companions;
  const meet = () => {
    w.stand(cat, 1, 400, 'walk');
    cat.facing = 1;
    w.stand(frog, 1, 420, 'idle');
    w.step(1);
  };
  frog.peerGreetCooldown = 5;
  meet();
  assert.equal(cat.peerGreetCooldown, 0, 'the frog was not free: no greeting');
  frog.peerGreetCooldown = 0;
  meet();
  assert.ok(cat.peerGreetCooldown >= 9.9 && cat.peerGreetCooldown <= 16, `greeted: ${cat.peerGreetCooldown}`);
  assert.ok(Math.abs(frog.peerGreetCooldown - cat.peerGreetCooldown) < 0.02, 'one cooldown for both');
  const after = cat.peerGreetCooldown;
  w.step(60);
  meet();
  assert.ok(cat.peerGreetCooldown < after, 'no second greeting while the cooldown runs');
});

test('a snowball fight needs a partner 80 to 240 px away on the same level', () => {
  const rows = [[60, 0, false], [80, 0, true], [240, 0, true], [260, 0, false], [150, 30, false]];
  for (const [dx, dy, starts] of rows) {
    const w = makeWorld({ roster: ['cat', 'frog'], surfaces: [window_(1, 0, 400, 1280), window_(2, 0, 400 - dy, 1280)] });
    const [cat, frog] = w.m.companions;
    w.stand(cat, 1, 300);
    w.stand(frog, dy ? 2 : 1, 300 + dx);
    w.m.fightCooldown = 0;
    assert.equal(tryStartSnowballFight(w.m, cat), starts, `${dx} px apart, ${dy} px up`);
    if (starts) {
      assert.deepEqual([cat.state, frog.state, cat.fightPartnerId, frog.fightPartnerId], ['snowball_fight', 'snowball_fight', frog.id, cat.id]);
      assert.equal(w.m.fightCooldown, 14);
      w.step(30);
      assert.ok(w.m.miniSnowballs.length >= 1, 'the starter throws after 0.4 s');
    }
  }
});

test('with accumulate off no snowman is built and no snow dug; quirks and fights go on', () => {
  const w = makeWorld({ roster: ALL_EIGHT, surfaces: [taskbar(700, 1280), window_(1, 200, 400, 700)], accumulate: false });
  const seen = new Set();
  for (let i = 0; i < 7200; i++) {
    w.step(1);
    for (const c of w.m.companions) seen.add(c.state);
  }
  assert.equal(seen.has('build_snowman'), false);
  assert.equal(w.sim.balls.length, 0);
  assert.equal([...w.sim.piles.values()].every((p) => p.total === 0), true);
  assert.ok(seen.has('quirk') && seen.has('snowball_fight'), [...seen].join(' '));
});

test('with props off companions raise no ladder and fire no cannon on their own; the pointer still can', () => {
  const w = makeWorld({ roster: ALL_EIGHT, surfaces: [taskbar(700, 1280), window_(1, 200, 400, 700)], props: false });
  let most = 0;
  for (let i = 0; i < 7200; i++) {
    w.step(1);
    most = Math.max(most, w.m.ladders.length + w.m.cannons.length);
  }
  assert.equal(most, 0);
  const cat = w.first('cat');
  w.stand(cat, 'bar', 600);
  const p = w.m.companionCenter(cat);
  assert.equal(w.m.triggerDoubleClick(p.x, p.y).handled, true);
  assert.equal(w.m.cannons.length, 1);
});

test('a gift on the companion\'s window is fetched fast; one far beyond its end is not', () => {
  const rows = [[600, true, 'on the same window'], [1000, false, '100 px beyond its end']];
  for (const [gx, fetched, name] of rows) {
    const w = makeWorld({ roster: ['capybara'], surfaces: [window_(1, 100, 400, 800), window_(2, 950, 400, 300)] });
    const capy = w.stand(w.first('capybara'), 1, 300);
    w.m.gifts.push(gift(1, gx, 400, gx > 900 ? 2 : 1));
    w.step(1);
    assert.equal(capy.giftTargetId === 1, fetched, name);
    if (fetched) {
      const x0 = capy.x;
      w.step(30);
      assert.ok(capy.x - x0 > 0.45 * 92, `faster than walking: ${capy.x - x0} px in 0.5 s`);
    }
  }
});

test('a claimed gift flies onto a nearby tree, or is shown off, or unwrapped with cheers', () => {
  const rows = [
    [[0.5], 'tree'], [[0.9, 0.2], 'boast'], [[0.9, 0.9], 'unwrap'],
  ];
  for (const [draws, outcome] of rows) {
    const w = makeWorld({ roster: ['corgi'], surfaces: [taskbar(700, 1280)] });
    const corgi = w.stand(w.first('corgi'), 'bar', 400);
    const g = gift(1, 420, 700, 'bar');
    w.m.gifts.push(g);
    w.m._rng = scriptedRng(draws);
    handleCompanionClaimGift(w.m, corgi, g);
    if (outcome === 'tree') {
      assert.equal(g.arc.kind, 'tree');
      w.step(30);
      const tree = w.m.trees.find((t) => t.giftsHung.length === 1);
      assert.ok(tree, 'hung on a tree');
      assert.deepEqual(tree.giftsHung[0], { ox: -10, oy: -22, style: 1 });
      assert.ok(Math.abs(tree.targetScale - tree.baseScale * 1.14) < 1e-9);
      assert.equal(w.m.gifts.length, 0);
    } else if (outcome === 'boast') {
      assert.deepEqual([corgi.carriedGiftStyle, w.m.gifts.length], [1, 0]);
      w.step(60);
      assert.equal(corgi.carriedGiftStyle, null, 'put away after 0.85 s');
    } else {
      assert.deepEqual([w.m.gifts.length, w.m.prizes.length, corgi.cheerHops], [0, 1, 3]);
    }
  }
});

test('a companion whose window is dragged away during its quirk falls at once', () => {
  const w = makeWorld({ roster: ['sheep'], surfaces: [window_(1, 100, 400, 800)] });
  const sheep = w.stand(w.first('sheep'), 1, 500);
  startQuirk(w.m, sheep);
  w.step(10);
  assert.equal(sheep.state, 'quirk');
  w.sim.syncSurfaces([window_(1, 100, 440, 800)]);
  w.step(1);
  assert.equal(sheep.state, 'fall');
});

test('at the ball cap a companion still builds and throws: the oldest free balls make room, the new ones stay', () => {
  const w = makeWorld({ roster: ['cat', 'frog'], surfaces: [window_(1, 100, 400, 900)] });
  w.fill(1, 8);
  for (let i = 0; i < 18; i++) w.sim._newBall({ x: 130 + i * 45, y: 390, r: 9, pileId: 1 });
  const mine = w.sim.balls.map((b) => b.id);
  const cat = w.stand(w.first('cat'), 1, 300);
  cat.facing = 1;
  assert.equal(startBuildSnowman(w.m, cat), true);
  w.step(20);
  assert.equal(w.sim.getSnowmanStacks().length, 0, 'not before 0.4 s');
  w.step(10);
  const [snowman] = w.sim.getSnowmanStacks();
  assert.ok(snowman, 'built after 0.4 s');
  assert.ok(Math.abs(snowman.x - cat.buildTargetX) < 1);
  assert.equal(w.sim.balls.length, 18, 'the cap holds');
  assert.deepEqual(w.sim.balls.filter((b) => mine.includes(b.id)).map((b) => b.id), mine.slice(3), 'the three oldest gave way');
  w.step(30);
  assert.equal(w.sim.getSnowmanStacks().length, 1, 'asked once');
  const thrown = w.m.launchSnowball({ x: 500, y: 380, vx: 100, vy: -200, r: 8, burstOnLand: true });
  assert.ok(thrown && w.sim.balls.includes(thrown) && thrown.falling, 'the throw flies');
  assert.equal(w.sim.balls.length, 18);
  assert.equal(w.sim.balls.some((b) => b.id === mine[3]), false, 'the next oldest gave way');
  assert.equal(w.sim.getSnowmanStacks().length, 1, 'the snowman stands');
});
