// The widget drag controller's pure rules: the 5 px threshold and the clamp into the bounds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shouldStartWidgetDrag, computeDraggedWidgetTopLeft } from '../../../frontend-dist/src/ui/widgetDragController.js?v=3';

test('a drag starts at 5 px from the press, whatever the direction', () => {
  const rows = [
    // [dx, dy, threshold, starts]
    [4, 0, undefined, false], [5, 0, undefined, true], [3, 4, undefined, true], [3, 3.9, undefined, false],
    [-5, 0, undefined, true], [0.5, 0, 0, false], [1, 0, 0, true], [4, 0, 'x', false], [5, 0, 'x', true], [NaN, 5, 5, true],
  ];
  for (const [dx, dy, t, starts] of rows) assert.equal(shouldStartWidgetDrag(dx, dy, t), starts, `${dx},${dy} at ${t}`);
});

test('the dragged widget stays inside the bounds; one larger than them sits at their top-left', () => {
  const bounds = { left: 6, top: 6, right: 374, bottom: 324 };
  const rows = [
    // [start, delta, size, expected]
    [[100, 100], [20, -10], [58, 30], { left: 120, top: 90 }],
    [[100, 100], [-500, -500], [58, 30], { left: 6, top: 6 }],
    [[100, 100], [500, 500], [58, 30], { left: 316, top: 294 }],
    [[100, 100], [50, 50], [500, 400], { left: 6, top: 6 }],
  ];
  for (const [[startLeft, startTop], [dx, dy], [badgeW, badgeH], want] of rows) {
    assert.deepEqual(computeDraggedWidgetTopLeft({ startLeft, startTop, dx, dy, badgeW, badgeH, bounds }), want, JSON.stringify({ dx, dy, badgeW }));
  }
  assert.deepEqual(computeDraggedWidgetTopLeft({ startLeft: 400, startTop: 10, dx: 30, dy: 0, badgeW: 10, badgeH: 10 }), { left: 410, top: 10 },
    'missing bounds are the 420 x 330 stage');
});
