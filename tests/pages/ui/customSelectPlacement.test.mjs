import { test } from 'node:test';
import assert from 'node:assert/strict';
import { computeMenuPlacement } from '../../../frontend-dist/src/ui/customSelect.js';

const rect = (left, top, width, height) => ({ left, top, width, height, right: left + width, bottom: top + height });
const viewport = { width: 600, height: 620 };

test('menus take the minimum width, stay in the viewport and open upwards only with more room above', () => {
  const cases = [
    { name: 'normal min width, below', args: { trigger: rect(100, 100, 90, 31), contentHeight: 150 }, want: { width: 156, left: 100, top: 136, maxHeight: 240, flipped: false } },
    { name: 'small compact min 96', args: { trigger: rect(100, 100, 60, 27), contentHeight: 150, compact: true, small: true }, want: { width: 96 } },
    { name: 'small 132, compact 116', args: { trigger: rect(100, 100, 60, 27), contentHeight: 150, small: true }, want: { width: 132 } },
    { name: 'wide trigger capped by viewport - 16', args: { trigger: rect(10, 100, 700, 31), contentHeight: 100 }, want: { width: 584, left: 8 } },
    { name: 'right edge pulls back', args: { trigger: rect(540, 100, 50, 31), contentHeight: 100 }, want: { left: 436 } },
    { name: 'container right aligns to trigger right', args: { trigger: rect(400, 100, 80, 31), contentHeight: 100, containerRight: 500 }, want: { left: 324 } },
    { name: 'near the bottom with room above flips', args: { trigger: rect(100, 560, 90, 31), contentHeight: 200 }, want: { flipped: true, bottom: 65, maxHeight: 240 } },
    { name: 'near the top and bottom of a short view: stays down, max height at least 108', args: { trigger: rect(100, 40, 90, 31), contentHeight: 300, viewport: { width: 600, height: 120 } }, want: { flipped: false, maxHeight: 108 } },
    { name: 'short content fits below: no flip', args: { trigger: rect(100, 500, 90, 31), contentHeight: 60 }, want: { flipped: false, maxHeight: 108 } },
  ];
  for (const c of cases) {
    const got = computeMenuPlacement({ viewport, ...c.args });
    for (const [k, v] of Object.entries(c.want)) assert.equal(got[k], v, `${c.name}: ${k}`);
  }
});
