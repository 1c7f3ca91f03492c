import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createOverscrollStepper } from '../../../frontend-dist/src/ui/settingsOverscroll.js';

const edge = { atTop: true, atBottom: true, canPrev: true, canNext: true };
const feed = (stepper, events) => events.map(([deltaY, now, extra]) => stepper.onWheel({ ...edge, ...extra, deltaY, now }));

test('a burst past the bottom steps once and its inertia is absorbed', () => {
  const s = createOverscrollStepper();
  const out = feed(s, [[52, 1000], [52, 1020], [52, 1040], [52, 1060], [52, 1300], [52, 1470]]);
  assert.deepEqual(out[0], { action: 'none', dir: 1, progress: 0.385, pullPx: -9.49, absorbed: false, absorbedInertia: false });
  assert.equal(out[1].action, 'none');
  assert.deepEqual(out[2], { action: 'next', dir: 0, progress: 1, pullPx: 0, absorbed: false, absorbedInertia: false });
  assert.equal(out[3].absorbedInertia, true, 'same direction within the gap');
  assert.equal(out[4].absorbedInertia, true, 'gap 240 ms but still inside the 420 ms cooldown');
  assert.equal(out[5].absorbedInertia, false, 'after the cooldown and a 170 ms pause, the pull starts again');
  assert.equal(out[5].dir, 1);
});

test('the stepper answers the same table as its rules', () => {
  const cases = [
    { name: 'tiny delta is ignored', events: [[0.4, 0]], want: { action: 'none', dir: 0, progress: 0, pullPx: 0 } },
    { name: 'not at the edge resets', events: [[40, 0], [40, 10, { atBottom: false }]], want: { action: 'none', dir: 0, progress: 0 } },
    { name: 'no next tab never steps', events: [[52, 0, { canNext: false }], [52, 10, { canNext: false }], [52, 20, { canNext: false }]], want: { action: 'none', dir: 0 } },
    { name: 'upwards at the top steps back', events: [[-60, 0], [-60, 10], [-60, 20]], want: { action: 'prev', progress: 1 } },
    { name: 'reversing starts from zero', events: [[52, 0], [52, 10], [-30, 20]], want: { action: 'none', dir: -1, progress: 0.222 } },
    { name: 'a pause over 320 ms starts from zero', events: [[52, 0], [52, 10], [20, 400]], want: { action: 'none', dir: 1, progress: 0.148 } },
    { name: 'lines deltas are capped per event', events: [[500, 0]], want: { progress: 0.385 } },
    { name: 'NaN keeps the pull', events: [[52, 0], [NaN, 5]], want: { dir: 1, progress: 52 / 135, pullPx: -9.49 } },
  ];
  for (const c of cases) {
    const out = feed(createOverscrollStepper(), c.events).at(-1);
    for (const [k, v] of Object.entries(c.want)) assert.equal(out[k], v, `${c.name}: ${k}`);
  }
});

test('a manual switch blocks wheel stepping for 180 ms', () => {
  const s = createOverscrollStepper();
  s.notifyManualSwitch(1000);
  assert.deepEqual(s.getState(), { accum: 0, dir: 0, absorbDir: 0, cooldownUntil: 1180 });
  const [inside, after] = feed(s, [[52, 1100], [52, 1200]]);
  assert.equal(inside.absorbed, true);
  assert.equal(inside.absorbedInertia, false);
  assert.equal(after.absorbed, false);
  assert.equal(after.dir, 1);
});

test('options change the threshold and the pull', () => {
  const s = createOverscrollStepper({ threshold: 50, maxPullPx: 10 });
  const [first, second] = feed(s, [[25, 0], [30, 10]]);
  assert.equal(first.progress, 0.5);
  assert.equal(first.pullPx, -7.23);
  assert.equal(second.action, 'next');
});
