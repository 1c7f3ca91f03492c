import test from 'node:test';
import assert from 'node:assert/strict';

import { ALL_EIGHT, makeWorld, taskbar, window_ } from './world.mjs';
import { SnowCompanionManager } from '../../../../frontend-dist/src/engine/snowCompanions/manager.js';
import { MAX_EXITING_COMPANIONS, pushBounded, sanitizeViewportDim } from '../../../../frontend-dist/src/engine/snowCompanions/constants.js';

const species = (m) => m.companions.map((c) => c.species);

test('the roster takes up to eight valid species in canonical order', () => {
  const rows = [
    [Array(8).fill('cat'), Array(8).fill('cat'), 'eight cats'],
    [['dog', 'frog', 7, null, 'cat'], ['cat', 'frog'], 'no species names skipped, canonical order'],
    [[...ALL_EIGHT, 'cat', 'cat'], ALL_EIGHT, 'entries beyond the eighth ignored'],
    [['sheep', 'cat', 'sheep'], ['cat', 'sheep', 'sheep'], 'grouped by species'],
    ['cat', [], 'not a list'],
  ];
  for (const [roster, want, name] of rows) {
    const { m } = makeWorld({ roster });
    assert.deepEqual(species(m), want, name);
  }
});

test('the preset change from all eight to one keeps that companion and lets the others shrink away', () => {
  const w = makeWorld({ roster: ALL_EIGHT, surfaces: [taskbar(700, 1280)] });
  w.step(30);
  const hamster = w.first('hamster');
  assert.equal(hamster.popScale, 1, 'popped in');
  w.m.syncSettings({ roster: ['hamster'] });
  assert.deepEqual(species(w.m), ['hamster']);
  assert.equal(w.m.companions[0], hamster, 'the same hamster, no pop-in');
  assert.equal(hamster.popDone, true);
  assert.equal(w.m.exitingCompanions.length, 7);
  w.step(6, 0.02);
  const mid = w.m.exitingCompanions[0];
  assert.ok(mid.popScale < 1 && mid.popScale > 0.08 && mid.alpha > 0 && mid.alpha < 1, 'shrinking');
  w.step(8, 0.02);
  assert.equal(w.m.exitingCompanions.length, 0, 'gone after 0.22 s');
});

test('a scale change resizes every companion without recreating it', () => {
  const w = makeWorld({ roster: ['cat', 'frog'] });
  const ids = w.m.companions.map((c) => c.id);
  w.m.syncSettings({ roster: ['cat', 'frog'], scale: '1.4' });
  assert.deepEqual(w.m.companions.map((c) => c.id), ids);
  assert.deepEqual(w.m.companions.map((c) => [c.scale, c.radius]), [[1.4, 22 * 1.4], [1.4, 22 * 1.4]]);
  w.m.syncSettings({ roster: ['cat', 'frog'], scale: 'big' });
  assert.equal(w.m.scale, 1, 'not numeric: 1');
});

test('props off removes the festive props at once but leaves a firing cannon and a climbed ladder', () => {
  const w = makeWorld({ roster: ['cat', 'frog', 'sheep'], surfaces: [taskbar(700, 1280), window_(1, 300, 400, 500)] });
  const [cat, frog] = w.m.companions;
  w.stand(cat, 'bar', 400);
  w.m.spawnCannon(cat, true);
  w.stand(frog, 1, 500);
  frog.x = 500;
  const cand = w.m.findLadderCandidate(frog);
  assert.ok(cand, 'a ladder from the window down to the taskbar');
  w.m.startLadderClimb(frog, cand);
  w.m.spawnSleigh(1);
  w.m.gifts.push({ id: 99, x: 100, y: 700, resting: true, arc: null, claimedBy: null, age: 0, style: 0, scale: 1, alpha: 1 });
  w.m.spawnSweeperOnClear();
  assert.ok(w.m.trees.length > 0);
  w.m.syncSettings({ roster: ['cat', 'frog', 'sheep'], props: false });
  assert.deepEqual([w.m.trees.length, w.m.sleigh, w.m.gifts.length, w.m.prizes.length, w.m.sweepers.length], [0, null, 0, 0, 0]);
  assert.equal(w.m.cannons.length, 1, 'the cannon stays');
  assert.equal(w.m.ladders.length, 1, 'the ladder stays');
  w.step(20);
  assert.equal(w.m.trees.length, 0, 'no trees are planted again');
});

test('disabling while one is dragged removes everything at once', () => {
  const w = makeWorld({ roster: ALL_EIGHT, surfaces: [taskbar(700, 1280)] });
  w.step(20);
  const cat = w.first('cat');
  const p = w.m.companionCenter(cat);
  assert.equal(w.m.beginHold(p.x, p.y, w.now()).handled, true);
  w.step(10);
  assert.equal(w.m.isDragging(), true);
  w.m.syncSettings({ enabled: false });
  assert.deepEqual([w.m.companions.length, w.m.exitingCompanions.length, w.m.trees.length, w.m.particles.length], [0, 0, 0, 0]);
  assert.equal(w.m.isPointerBusy(), false);
  assert.deepEqual(w.m.step(1 / 60), { sfxEvents: [] }, 'a disabled manager does nothing');
  assert.equal(w.m.getRenderState().companions.length, 0);
});

test('spawn spots: dock-preferred species on the taskbar, others beside it, on windows or on the floor', () => {
  const bar = { id: 'bar', x: 300, y: 690, width: 600, kind: 'taskbar' };
  const rows = [
    { surfaces: [bar], sp: 'cat', index: 0, on: 'bar', name: 'dock-preferred on the taskbar' },
    { surfaces: [bar], sp: 'spider', index: 0, on: '__virtual_floor__', lo: 28, hi: 284, name: 'left of a narrow taskbar' },
    { surfaces: [bar], sp: 'spider', index: 1, on: '__virtual_floor__', lo: 916, hi: 1252, name: 'right of it for odd indexes' },
    { surfaces: [bar, window_(1, 100, 300, 400)], sp: 'spider', index: 2, on: 1, name: 'even index from 2 on a window' },
    { surfaces: [window_(1, 100, 300, 400)], sp: 'spider', index: 1, on: 1, name: 'odd index on a window without ground' },
    { surfaces: [], sp: 'cat', index: 0, on: '__virtual_floor__', lo: 48, hi: 204, name: 'the floor, left span' },
    { surfaces: [], sp: 'cat', index: 1, on: '__virtual_floor__', lo: 1076, hi: 1232, name: 'the floor, right span' },
  ];
  for (const row of rows) {
    const w = makeWorld({ surfaces: row.surfaces });
    for (let k = 0; k < 20; k++) {
      const spot = w.m.pickSpawnSpot(row.sp, row.index);
      assert.equal(spot.pileId, row.on, row.name);
      if (row.lo !== undefined) assert.ok(spot.x >= row.lo && spot.x <= row.hi, `${row.name}: ${spot.x}`);
    }
  }
  const w = makeWorld({ roster: ['cat', 'frog', 'spider', 'capybara'], surfaces: [bar] });
  assert.deepEqual(w.m.companions.map((c) => c.pileId), ['bar', '__virtual_floor__', 'bar', '__virtual_floor__'],
    'spawn indexes count apart for dock-preferred species and the others');
  const [, spider, , capybara] = w.m.companions;
  assert.ok(spider.x < bar.x && capybara.x > bar.x + bar.width, 'spider index 0 left, capybara index 1 right');
});

test('a step answers its sounds, does nothing for bad dt and caps dt at 0.06 s', () => {
  const w = makeWorld({ roster: ['cat'] });
  for (const dt of [0, -1, NaN, Infinity, '0.1', null]) assert.deepEqual(w.m.step(dt), { sfxEvents: [] }, String(dt));
  assert.equal(w.m.time, 0);
  w.m.step(5);
  assert.equal(w.m.time, 0.06);
});

test('the render state is a fresh copy each call', () => {
  const w = makeWorld({ roster: ['cat'], surfaces: [taskbar(700, 1280)] });
  const a = w.m.getRenderState();
  a.companions[0].x = -999;
  a.trees.length = 0;
  const b = w.m.getRenderState();
  assert.notEqual(b.companions[0].x, -999);
  assert.equal(b.trees.length, 2);
  assert.notEqual(a.companions, b.companions);
  assert.deepEqual(Object.keys(b.companions[0]).sort(), ['alpha', 'animPhase', 'blink', 'carriedGiftStyle', 'dragging', 'facing',
    'flipAngle', 'grounded', 'hopY', 'id', 'mood', 'parachuteOpen', 'parachuteSway', 'pawAngle', 'popScale', 'quirkKind',
    'quirkProgress', 'radius', 'scale', 'silkAnchorY', 'species', 'squashX', 'squashY', 'state', 'stateTimer', 'swingAngle', 'vx',
    'vy', 'walkTilt', 'wallAngle', 'wallSide', 'x', 'y'].sort());
});

test('a viewport change moves screen-edge climbers to the new edge and clamps the rest', () => {
  const w = makeWorld({ roster: ['cat', 'spider'], width: 1280, height: 720 });
  const [cat, spider] = w.m.companions;
  w.m.attachToWall(spider, { id: '__screen_right__', x: 1278, top: 64, bottom: 656, side: 'right', isScreenEdge: true }, 600, -1);
  w.stand(cat, '__virtual_floor__', 1200);
  w.m.setViewport(1280.5, 720.4);
  assert.equal(w.m.width, 1280, 'changes under 1 px are ignored');
  w.m.setViewport(1000, 500);
  assert.equal(spider.wallX, 998);
  assert.equal(spider.wallBottom, 436);
  assert.equal(spider.y, 428, 'held 8 px inside the new bottom');
  assert.deepEqual([cat.x, cat.y], [976, 496]);
  assert.deepEqual([sanitizeViewportDim('', 9), sanitizeViewportDim(true, 9), sanitizeViewportDim(40, 9), sanitizeViewportDim('300', 9)], [9, 9, 100, 300]);
});

test('a companion in a plough\'s path is tossed up once and lands again', () => {
  const w = makeWorld({ roster: ['cat'], surfaces: [window_(1, 100, 500, 800)] });
  w.step(20);
  const cat = w.first('cat');
  w.stand(cat, 1, 600);
  w.fill(1, 8);
  const plough = w.m.spawnSweeperOnClear();
  assert.deepEqual(plough, { spawned: true, count: 1 });
  const s = w.m.sweepers[0];
  s.dir = 1;
  s.x = 520;
  let tosses = 0;
  let wasGrounded = true;
  const landed = w.until(() => {
    if (wasGrounded && cat.state === 'fall' && cat.vy < -200) tosses += 1;
    wasGrounded = cat.grounded;
    return tosses === 1 && cat.grounded && w.m.sweepers.length === 0;
  }, 900);
  assert.ok(landed > 0, 'tossed and landed');
  assert.equal(tosses, 1);
  assert.equal(cat.pileId, 1);
});

test('bounded lists drop their oldest entries', () => {
  const list = [1, 2, 3];
  pushBounded(list, 4, 3);
  assert.deepEqual(list, [2, 3, 4]);
  const w = makeWorld({ roster: ALL_EIGHT });
  for (let k = 0; k < 5; k++) {
    w.m.syncSettings({ roster: ALL_EIGHT });
    w.m.syncSettings({ roster: [] });
  }
  assert.equal(w.m.exitingCompanions.length, MAX_EXITING_COMPANIONS);
  assert.ok(new SnowCompanionManager().companions.length === 0, 'a manager without a simulation stands alone');
});
