import test from 'node:test';
import assert from 'node:assert/strict';

import { makeWorld, taskbar, window_ } from './world.mjs';
import { findLadderCandidateForCompanion } from '../../../../frontend-dist/src/engine/snowCompanions/movement.js';

const wall = (id, windowId, x, top, bottom, side) => ({ id, windowId, x, top, bottom, side });

test('window edges: only sound records, first of an id, at most 128', () => {
  const w = makeWorld();
  w.m.syncWalls([
    wall('a', 1, 100, 200, 216, 'left'),
    wall('b', 1, 100, 200, 216.5, 'left'),
    wall('b', 1, 500, 200, 400, 'right'),
    wall(null, 7, 300, 10, 90, 'right'),
    wall(null, null, 300, 10, 90, 'left'),
    wall('c', 1, NaN, 10, 90, 'left'),
    wall('d', 1, 10, 10, 90, 'top'),
    null, 'x',
  ]);
  assert.deepEqual(w.m.walls.map((x) => [x.id, x.x]), [['b', 100], ['7:right', 300], ['4:left', 300]]);
  w.m.syncWalls(Array.from({ length: 300 }, (_, i) => wall(`w${i}`, i, i, 0, 100, 'left')));
  assert.equal(w.m.walls.length, 128);
  w.m.syncWalls('nonsense');
  assert.equal(w.m.walls.length, 128, 'a list that is not one changes nothing');
});

test('a climber drops when its window edge moves or vanishes, and follows small changes', () => {
  const w = makeWorld({ roster: ['spider'] });
  const spider = w.m.companions[0];
  w.m.syncWalls([wall('e', 1, 400, 100, 500, 'right')]);
  w.m.attachToWall(spider, w.m.walls[0], 300, -1);
  w.m.syncWalls([wall('e', 1, 402, 101, 499, 'right')]);
  assert.deepEqual([spider.state, spider.x, spider.wallTop], ['climb_wall', 402, 101], 'a 2 px change is followed');
  w.m.syncWalls([wall('e', 1, 406, 101, 499, 'right')]);
  assert.deepEqual([spider.state, spider.vx, spider.vy], ['fall', 36, -20], 'a 4 px move drops it outward');
  w.m.syncWalls([wall('e', 1, 406, 101, 499, 'right')]);
  w.m.attachToWall(spider, w.m.walls[0], 300, -1);
  w.m.syncWalls([]);
  assert.equal(spider.state, 'fall', 'a vanished edge drops it');
});

test('a dragged window drops the companion on it with a push the way it moved', () => {
  const w = makeWorld({ roster: ['cat'], surfaces: [window_(1, 200, 400, 600)] });
  const cat = w.stand(w.first('cat'), 1, 500);
  w.step(2);
  w.sim.syncSurfaces([window_(1, 260, 400, 600)]);
  w.step(1);
  assert.equal(cat.state, 'fall');
  assert.ok(cat.vx > 50 && cat.vx <= 120, `pushed right: ${cat.vx}`);
});

test('a high toss opens the parachute 60 px above ground, a plain fall only above 150 px', () => {
  const rows = [
    { y: 646, vy: -170, userThrown: true, opens: true, name: 'tossed up hard from 70 px' },
    { y: 646, vy: -170, userThrown: false, opens: false, name: 'knocked up as hard, not by the user' },
    { y: 646, vy: -150, userThrown: true, opens: false, name: 'a toss slower than 160 px/s' },
    { y: 516, vy: 0, userThrown: false, opens: true, name: 'a plain fall from 200 px' },
    { y: 576, vy: 0, userThrown: false, opens: false, name: 'a plain fall from 140 px' },
  ];
  for (const row of rows) {
    const w = makeWorld({ roster: ['cat'], height: 720 });
    const cat = Object.assign(w.first('cat'), { x: 600, y: row.y });
    w.m.enterFall(cat, { vx: 0, vy: row.vy, userThrown: row.userThrown });
    let opened = null;
    w.until(() => {
      if (cat.state === 'parachute' && opened === null) opened = 716 - cat.y;
      return cat.grounded;
    });
    assert.equal(opened !== null, row.opens, row.name);
    if (opened !== null && row.userThrown) assert.ok(opened > 60 && opened < 150, `${row.name}: opened ${opened} px above ground`);
    if (opened !== null && !row.userThrown) assert.ok(opened > 150, `${row.name}: opened ${opened} px above ground`);
  }
});

test('a thrown companion sounds its parachute once, and landing releases a floating parachute', () => {
  const w = makeWorld({ roster: ['frog'] });
  const frog = Object.assign(w.first('frog'), { x: 600, y: 400 });
  w.m.enterFall(frog, { vx: 0, vy: -500, userThrown: true });
  let sounds = [];
  let floating = 0;
  for (let i = 0; i < 600 && !frog.grounded; i++) {
    sounds = sounds.concat(w.step(1));
    floating = Math.max(floating, w.m.floatingParachutes.length);
  }
  assert.deepEqual(sounds.filter((e) => e.type === 'parachute'), [{ type: 'parachute', species: 'frog', userInitiated: true }]);
  assert.equal(floating, 1, 'the canopy drifts off after landing');
  w.step(40);
  assert.equal(w.m.floatingParachutes.length, 0, 'gone after 0.45 s');
});

test('thrown sideways at the screen edge it sticks and climbs; too high or low it does not', () => {
  const rows = [[300, 'climb_wall'], [40, 'fall'], [680, 'fall']];
  for (const [y, want] of rows) {
    const w = makeWorld({ roster: ['corgi'] });
    const corgi = Object.assign(w.first('corgi'), { x: 40, y });
    w.m.enterFall(corgi, { vx: -600, vy: 0 });
    w.step(4);
    assert.equal(corgi.state === 'climb_wall' ? 'climb_wall' : 'fall', want, `at y ${y}`);
    if (want === 'climb_wall') assert.deepEqual([corgi.wallIsScreenEdge, corgi.wallOutwardDir, corgi.x], [true, 1, 2]);
  }
});

test('ladders: 85..460 px apart, overlapping 36 px, the floor 500 dearer', () => {
  const rows = [
    { surfaces: [window_(1, 100, 300, 400), window_(2, 120, 500, 400)], x: 300, want: 2, name: '200 px below' },
    { surfaces: [window_(1, 100, 300, 400), window_(2, 120, 380, 400)], x: 300, want: '__virtual_floor__', name: '80 px is too close: the floor' },
    { surfaces: [window_(1, 100, 100, 400), window_(2, 470, 500, 400)], x: 450, want: null, name: '30 px of overlap' },
    { surfaces: [window_(1, 100, 300, 400)], x: 300, want: '__virtual_floor__', name: 'the floor when nothing else' },
    { surfaces: [window_(1, 100, 300, 400), window_(2, 100, 640, 400)], x: 300, want: 2, name: 'a window beats the floor' },
  ];
  for (const row of rows) {
    const w = makeWorld({ roster: ['cat'], surfaces: row.surfaces });
    const cat = w.stand(w.first('cat'), 1, row.x);
    const cand = findLadderCandidateForCompanion(w.m, cat);
    assert.equal(cand ? cand.destination.id : null, row.want, row.name);
  }
});

test('a companion climbs a ladder to the other window, and the ladder folds away behind it', () => {
  const w = makeWorld({ roster: ['hamster'], surfaces: [window_(1, 100, 300, 400), window_(2, 120, 500, 400)] });
  const hamster = w.stand(w.first('hamster'), 2, 300, 'idle');
  const sfx = w.m.triggerRightClick(300, 500 - 20);
  assert.deepEqual(sfx, { handled: true, sfxEvents: [{ type: 'ladder', species: 'hamster', userInitiated: true }] });
  assert.equal(hamster.state, 'climb_ladder');
  const steps = w.until(() => hamster.state !== 'climb_ladder', 200);
  assert.ok(steps > 60 && steps < 120, `about 1.35 s after the ladder opened: ${steps}`);
  assert.deepEqual([hamster.state, hamster.pileId, hamster.y], ['walk', 1, 300]);
  w.step(30);
  assert.equal(w.m.ladders.length, 0, 'retracted and removed');
});

test('a ladder whose upper window moves retracts at once and drops its climber', () => {
  const w = makeWorld({ roster: ['cat'], surfaces: [window_(1, 100, 300, 400), window_(2, 120, 500, 400)] });
  const cat = w.stand(w.first('cat'), 2, 300);
  w.m.startLadderClimb(cat, findLadderCandidateForCompanion(w.m, cat));
  w.step(20);
  assert.equal(cat.state, 'climb_ladder');
  w.sim.syncSurfaces([window_(1, 100, 260, 400), window_(2, 120, 500, 400)]);
  w.step(1);
  assert.equal(cat.state, 'fall');
  assert.equal(w.m.ladders[0].retracting, true);
});

test('at most six ladders: the seventh removes the oldest and drops whoever is on it', () => {
  const surfaces = [window_(1, 0, 200, 1280), window_(2, 0, 400, 1280)];
  const w = makeWorld({ roster: Array(8).fill('cat'), surfaces });
  const cats = w.m.companions;
  cats.forEach((c, i) => w.stand(c, 2, 100 + i * 140));
  for (let i = 0; i < 6; i++) w.m.startLadderClimb(cats[i], findLadderCandidateForCompanion(w.m, cats[i]));
  assert.equal(w.m.ladders.length, 6);
  w.m.startLadderClimb(cats[6], findLadderCandidateForCompanion(w.m, cats[6]));
  assert.equal(w.m.ladders.length, 6);
  assert.equal(cats[0].state, 'fall', 'the oldest ladder\'s climber falls');
  assert.equal(cats[6].state, 'climb_ladder');
});

test('from the taskbar end a slanted ladder leads down to the floor beside it', () => {
  const w = makeWorld({ roster: ['cat'], surfaces: [{ id: 'bar', x: 300, y: 620, width: 600, kind: 'taskbar' }] });
  const cat = w.stand(w.first('cat'), 'bar', 310);
  cat.facing = -1;
  const cand = findLadderCandidateForCompanion(w.m, cat);
  assert.deepEqual([cand.start, cand.end, cand.destination.id, cand.goingUp],
    [{ x: 310, y: 620 }, { x: 272, y: 716 }, '__virtual_floor__', false]);
});
