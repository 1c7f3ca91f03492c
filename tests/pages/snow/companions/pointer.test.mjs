import test from 'node:test';
import assert from 'node:assert/strict';

import { makeWorld, taskbar, window_ } from './world.mjs';
import { releaseDecay } from '../../../../frontend-dist/src/engine/snowCompanions/pointer.js';

// A cat standing on a long window, with the world's clock.
function catWorld(extra = {}) {
  const w = makeWorld({ roster: ['cat', 'frog'], surfaces: [window_(1, 100, 500, 1000), taskbar(700, 1280)], ...extra });
  w.step(20);
  const cat = w.stand(w.first('cat'), 1, 600);
  w.stand(w.first('frog'), 'bar', 300);
  const at = () => w.m.companionCenter(cat);
  return { w, cat, at };
}

test('a press held still for 130 ms becomes a drag; let go at once after 260 ms it is no click', () => {
  const { w, cat, at } = catWorld();
  const p = at();
  assert.deepEqual(w.m.beginHold(p.x, p.y, w.now()), { handled: true, sfxEvents: [] });
  assert.equal(w.m.isDragging(), false, 'pending');
  w.step(7);
  assert.equal(w.m.isDragging(), false, '117 ms');
  const sfx = w.step(1);
  assert.equal(w.m.isDragging(), true, 'promoted at 130 ms by the steps alone');
  assert.deepEqual(sfx, [{ type: 'grab', species: 'cat', userInitiated: true }]);
  assert.equal(cat.state, 'drag');
  w.step(10);
  const end = w.m.endPointer(p.x, p.y, w.now());
  assert.equal(end.handled, true);
  assert.deepEqual(end.sfxEvents, [], 'held past 260 ms: dropped, no poke');
  assert.equal(cat.state, 'fall');
});

test('a 100 ms click over 45 ms frames stays a click: the frame begun before the press is not held time', () => {
  const { w, cat, at } = catWorld();
  const p = at();
  w.advance(40);
  w.m.beginHold(p.x, p.y, w.now());
  for (const ms of [5, 45, 45]) {
    w.advance(ms);
    w.m.step(0.045);
  }
  assert.equal(w.m.isDragging(), false, 'held 95 ms');
  w.advance(5);
  const end = w.m.endPointer(p.x, p.y, w.now());
  assert.deepEqual(end.sfxEvents.map((e) => e.type), ['poke']);
  assert.notEqual(cat.state, 'drag');
});

test('a move beyond 5 px (8 px for a tree) starts the drag before 130 ms', () => {
  const { w, at } = catWorld();
  const p = at();
  w.m.beginHold(p.x, p.y, w.now());
  w.m.updatePointer(p.x + 4, p.y, w.now() + 10);
  assert.equal(w.m.isDragging(), false, '4 px');
  w.m.updatePointer(p.x + 6, p.y, w.now() + 20);
  assert.equal(w.m.isDragging(), true, '6 px');
  w.m.endPointer(p.x + 6, p.y, w.now() + 30);
  const tree = w.m.trees[0];
  const tx = tree.x;
  const ty = tree.y - 30;
  w.m.beginHold(tx, ty, w.now());
  w.m.updatePointer(tx + 7, ty, w.now() + 10);
  assert.equal(w.m.pointer.pending.kind, 'tree', '7 px: still a press on the tree');
  w.m.updatePointer(tx + 9, ty, w.now() + 20);
  assert.equal(w.m.pointer.draggedTreeId, tree.id);
});

test('three taps within 2 s: a backflip, a squash poke, then 18 fireworks', () => {
  const { w, cat, at } = catWorld();
  const tap = () => {
    const p = at();
    w.m.beginHold(p.x, p.y, w.now());
    return w.m.endPointer(p.x, p.y, w.now() + 60);
  };
  assert.deepEqual(tap().sfxEvents, [{ type: 'poke', species: 'cat', userInitiated: true }]);
  assert.equal(cat.flipTimer > 0 && cat.state === 'fall', true, 'backflip');
  w.until(() => cat.grounded, 300);
  w.step(1);
  tap();
  assert.equal(cat.state, 'poke', 'squash poke');
  assert.ok(w.m.time - cat.lastTapTime < 2);
  w.step(50);
  const before = w.m.particles.filter((p) => p.kind === 'firework').length;
  tap();
  assert.equal(w.m.particles.filter((p) => p.kind === 'firework').length - before, 18);
  assert.equal(cat.tapCount, 0, 'the count starts again');
  const frog = w.first('frog');
  assert.equal(frog.state, 'fall', 'everyone jumps');
});

test('taps more than 2 s apart never reach the fireworks', () => {
  const { w, cat, at } = catWorld();
  for (let k = 0; k < 4; k++) {
    const p = at();
    w.m.beginHold(p.x, p.y, w.now());
    w.m.endPointer(p.x, p.y, w.now() + 50);
    w.step(130);
    w.stand(cat, 1, 600);
  }
  assert.equal(w.m.particles.filter((p) => p.kind === 'firework').length, 0);
});

test('every pointer time comes from one monotonic clock: a jump of the wall clock changes nothing', (t) => {
  const { w, cat, at } = catWorld();
  const wall = t.mock.method(Date, 'now', () => 1e12);
  const p = at();
  w.m.beginHold(p.x, p.y);
  wall.mock.mockImplementation(() => 1e12 + 3600e3);
  w.advance(60);
  const end = w.m.endPointer(p.x, p.y);
  assert.deepEqual(end.sfxEvents.map((e) => e.type), ['poke'], 'a 60 ms tap on the page clock is a click');
  assert.equal(cat.flipTimer > 0, true);
  w.stand(cat, 1, 600);
  w.m.beginHold(at().x, at().y);
  w.advance(300);
  w.m.updatePointer(at().x, at().y);
  assert.equal(w.m.isDragging(), true, '300 ms later on the page clock: a drag');
});

test('the release decay cancels a throw after a pause', () => {
  assert.equal(releaseDecay(0.02), 1);
  assert.ok(Math.abs(releaseDecay(0.5) - Math.exp(-12 * 0.46)) < 1e-12);
  const { w, cat, at } = catWorld();
  const p = at();
  let now = w.now();
  w.m.beginHold(p.x, p.y, now);
  for (let i = 1; i <= 10; i++) w.m.updatePointer(p.x + i * 20, p.y - 100 - i * 5, (now += 16));
  w.m.endPointer(p.x + 200, p.y - 150, now + 500);
  assert.equal(cat.state, 'fall');
  assert.ok(Math.abs(cat.vx) < 10, `dropped nearly straight: ${cat.vx}`);
  w.stand(cat, 1, 600);
  const q = at();
  now = w.now() + 1000;
  w.m.beginHold(q.x, q.y, now);
  for (let i = 1; i <= 10; i++) w.m.updatePointer(q.x + i * 20, q.y - 100 - i * 5, (now += 16));
  w.m.endPointer(q.x + 200, q.y - 150, now + 5);
  assert.ok(cat.vx > 400, `thrown: ${cat.vx}`);
  assert.equal(cat.userThrown, true);
});

test('released slowly beside a window edge or the screen edge it sticks and climbs', () => {
  const rows = [[[{ id: 'e', windowId: 1, x: 400, top: 300, bottom: 600, side: 'left' }], 410, 450, false, 'e'],
    [[], 40, 400, true, '__screen_left__'], [[], 640, 400, null, null]];
  for (const [walls, x, y, screen, id] of rows) {
    const { w, cat, at } = catWorld();
    w.m.syncWalls(walls);
    const p = at();
    let now = w.now();
    w.m.beginHold(p.x, p.y, now);
    const steps = 20;
    for (let i = 1; i <= steps; i++) {
      w.m.updatePointer(p.x + ((x - p.x) * i) / steps, p.y + ((y - 30 - p.y) * i) / steps, (now += 16));
    }
    w.m.endPointer(x, y - 30, now + 300);
    if (id === null) {
      assert.equal(cat.state, 'fall', 'nothing near: it falls');
      continue;
    }
    assert.deepEqual([cat.state, cat.wallId, cat.wallIsScreenEdge], ['climb_wall', id, screen], id);
  }
});

test('a double click fires a cannon that replaces the one standing; a right click a quirk without a ladder', () => {
  const { w, cat, at } = catWorld();
  const frog = w.first('frog');
  w.m.spawnCannon(frog, false);
  assert.equal(frog.state, 'cannon');
  const p = at();
  assert.deepEqual(w.m.triggerDoubleClick(p.x, p.y), { handled: true, sfxEvents: [{ type: 'cannon', species: 'cat', userInitiated: true }] });
  assert.deepEqual(w.m.cannons.map((c) => c.companionId), [cat.id]);
  assert.equal(frog.state, 'idle', 'its owner gives up');
  const aim = w.m.cannons[0];
  assert.ok(aim.aimAngle >= 0.34 && aim.aimAngle <= 0.7);
  assert.deepEqual(w.m.triggerDoubleClick(5, 5), { handled: false, sfxEvents: [] }, 'nobody there');
  w.step(200);
  w.stand(cat, 1, 600);
  w.sim.syncSurfaces([window_(1, 100, 500, 1000)]);
  const r = w.m.triggerRightClick(at().x, at().y);
  assert.equal(r.handled, true);
  assert.equal(cat.state, r.sfxEvents[0].type === 'ladder' ? 'climb_ladder' : 'quirk');
});

test('with click-through locked nothing is handled and the cursor stays default; the hover throw still works', () => {
  const { w, cat, at } = catWorld();
  w.m.syncSettings({ roster: ['cat', 'frog'], lockClickThrough: true });
  const p = at();
  for (const call of [() => w.m.beginHold(p.x, p.y, w.now()), () => w.m.updatePointer(p.x, p.y, w.now()),
    () => w.m.endPointer(p.x, p.y, w.now()), () => w.m.triggerDoubleClick(p.x, p.y), () => w.m.triggerRightClick(p.x, p.y)]) {
    assert.deepEqual(call(), { handled: false, sfxEvents: [] });
  }
  assert.equal(w.m.getActiveCursor(p.x, p.y), 'default');
  assert.equal(w.m.shouldCapturePointer(p.x, p.y), false);
  w.stand(cat, 1, 600);
  cat.cursorThrowCooldown = 0;
  const balls = w.sim.balls.length;
  assert.equal(w.m.handleCursorHover(700, 470), true);
  assert.equal(w.sim.balls.length, balls + 1, 'a snowball at the cursor');
  assert.equal(w.m.handleCursorHover(700, 470), false, 'then a 4.5 s cooldown');
});

test('locking while one is held drops it where it is', () => {
  const { w, cat, at } = catWorld();
  const p = at();
  w.m.beginHold(p.x, p.y, w.now());
  w.m.updatePointer(p.x, p.y - 150, w.now() + 40);
  w.m.syncSettings({ roster: ['cat', 'frog'], lockClickThrough: true });
  assert.deepEqual([w.m.isPointerBusy(), cat.state, cat.vx, cat.vy], [false, 'fall', 0, 0]);
});

test('cursor and capture follow what is under the pointer', () => {
  const { w, at } = catWorld();
  const p = at();
  const g = { id: 5, x: 900, y: 500, vx: 0, vy: 0, style: 0, rot: 0, rotVel: 0, scale: 1, resting: true, alpha: 1, pileId: 1, claimedBy: null, age: 0, arc: null };
  w.m.gifts.push(g);
  const tree = w.m.trees[0];
  const rows = [[p.x, p.y, 'grab', true], [900, 489, 'pointer', true], [tree.x, tree.y - 30, 'grab', true], [640, 100, 'default', false]];
  for (const [x, y, cursor, capture] of rows) {
    assert.equal(w.m.getActiveCursor(x, y), cursor, `${x},${y}`);
    assert.equal(w.m.shouldCapturePointer(x, y), capture, `${x},${y}`);
  }
  assert.deepEqual(w.m.beginHold(900, 489, w.now()), { handled: true, sfxEvents: [{ type: 'gift', userInitiated: true }] });
  assert.equal(w.m.prizes.length, 1, 'unwrapped by the click');
});

test('a companion waves and throws at a cursor 28-135 px to its side, not at one on top of it or far off', () => {
  const rows = [
    [0, 0, false], [12, -20, false], [27, 0, false], [28, 0, true], [-80, -40, true], [135, 0, true], [136, 0, false], [60, -85, false],
  ];
  for (const [dx, dy, throws] of rows) {
    const { w, cat } = catWorld();
    cat.cursorThrowCooldown = 0;
    const balls = w.sim.balls.length;
    const waved = w.m.handleCursorHover(cat.x + dx, cat.y + dy);
    assert.equal(waved, throws, `cursor at ${dx}, ${dy}: waves`);
    assert.equal(w.sim.balls.length, balls + (throws ? 1 : 0), `cursor at ${dx}, ${dy}: snowballs`);
  }
});
