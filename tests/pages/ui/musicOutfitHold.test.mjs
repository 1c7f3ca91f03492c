// The music outfit hold: taken after a spell of music, kept for a while after it stops, dropped at once when
// detection is switched off.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createMusicOutfitHoldController } from '../../../frontend-dist/src/ui/petRuntimeShared.js?v=12';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

function rig(options = {}) {
  const loop = createFakeLoop();
  const changes = [];
  const hold = createMusicOutfitHoldController({ timers: loop, onChange: (held) => changes.push(held), ...options });
  return { loop, changes, hold };
}

// Steps: [active, enabled, ms to advance after the update, held after it].
const SCRIPTS = [
  ['1 s of music then silence never switches', {}, [[true, true, 1000, false], [false, true, 5000, false]], []],
  ['2 s of music switches, and it switches back 2.5 s after the music stopped', {},
    [[true, true, 1199, false], [true, true, 1, true], [true, true, 800, true], [false, true, 2499, true], [false, true, 1, false]], [true, false]],
  ['music back within 2.5 s keeps the outfit', {}, [[true, true, 1500, true], [false, true, 2000, true], [true, true, 3000, true]], [true]],
  ['reports on every beat do not push the switch back', {},
    [[true, true, 400, false], [true, true, 400, false], [true, true, 400, true]], [true]],
  ['a pause restarts the wait', {}, [[true, true, 1000, false], [false, true, 10, false], [true, true, 1199, false], [true, true, 1, true]], [true]],
  ['switching detection off drops the outfit at once', {}, [[true, true, 1200, true], [true, false, 0, false], [true, false, 5000, false]], [true, false]],
  ['detection off while waiting: nothing is taken later', {}, [[true, true, 1000, false], [true, false, 5000, false]], []],
];

test('the hold follows the music by its two debounces', () => {
  for (const [name, options, steps, wantChanges] of SCRIPTS) {
    const { loop, changes, hold } = rig(options);
    steps.forEach(([active, enabled, ms, held], i) => {
      hold.update(active, enabled);
      loop.advance(ms);
      assert.equal(hold.held, held, `${name}: step ${i}`);
    });
    assert.deepEqual(changes, wantChanges, `${name}: onChange`);
  }
});

test('a 0 ms debounce acts within the update itself', () => {
  const { loop, changes, hold } = rig({ enterMs: 0, exitMs: 0 });
  hold.update(true, true);
  assert.equal(hold.held, true, 'taken at once');
  hold.update(false, true);
  assert.equal(hold.held, false, 'dropped at once');
  assert.deepEqual([changes, loop.timerDelays()], [[true, false], []], 'no timer used');
});

test('disabling and disposing leave no timer behind', () => {
  const { loop, hold } = rig();
  hold.update(true, true);
  hold.update(true, false);
  assert.deepEqual(loop.timerDelays(), [], 'disabled while entering');
  hold.update(true, true);
  loop.advance(1200);
  hold.update(false, true);
  assert.deepEqual(loop.timerDelays(), [2500], 'the exit timer runs');
  hold.dispose();
  assert.deepEqual(loop.timerDelays(), [], 'disposed');
});
