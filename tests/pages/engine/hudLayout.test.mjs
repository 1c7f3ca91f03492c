// Badge and lock-button placement: visible stage, custom positions, side hysteresis, stickiness, obstacles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as L from '../../../frontend-dist/src/engine/hudLayout.js';

test('widget positions: normalised, counted and keyed in a fixed order', () => {
  assert.deepEqual(L.normalizeWidgetPositions({ pomo: { x: 1.2, y: 0.123456 }, star: { x: 0.5, y: -1 }, bogus: { x: 0, y: 0 }, notes: { x: 'a', y: 0 } }),
    { star: { x: 0.5, y: 0 }, pomo: { x: 1, y: 0.1235 } });
  assert.equal(L.serializeWidgetPositionsKey({}), 'none');
  assert.equal(L.serializeWidgetPositionsKey({ pomo: { x: 0.1, y: 0.2 }, star: { x: 0.5, y: 0.25 } }), 'star:0.5000,0.2500;pomo:0.1000,0.2000');
  assert.equal(L.countCustomWidgetPositions({ star: { x: 0, y: 0 }, weather: null }), 1);
  assert.equal(L.hasAnyCustomWidgetPosition({ weather: { x: NaN, y: 0 } }), false);
  assert.equal(L.normalizeStarBadgePosition('top_left'), 'top_left');
  assert.equal(L.normalizeStarBadgePosition('middle'), 'auto');
  assert.equal(L.WIDGET_STAGE_PAD_PX, 6);
});

test('visible stage: minimum window, 48 x 40 kept visible, pad inside', () => {
  const rows = [
    { name: 'small window taken as 120 x 100', args: { winW: 100, winH: 80, pad: 0 }, want: { left: 0, top: 0, right: 120, bottom: 100 } },
    { name: 'defaults with pad', args: {}, want: { left: 6, top: 6, right: 414, bottom: 324 } },
    { name: 'clipped right', args: { insets: { clipRight: 100, clipTop: -5 } }, want: { left: 6, top: 6, right: 314, bottom: 324 } },
    { name: 'almost all off screen', args: { insets: { clipLeft: 400, clipBottom: 500 }, pad: 0 }, want: { left: 372, top: 0, right: 420, bottom: 40 } },
  ];
  for (const row of rows) {
    const r = L.computeVisibleStageRect(row.args);
    for (const k of Object.keys(row.want)) assert.equal(r[k], row.want[k], `${row.name}: ${k}`);
    assert.equal(r.width, r.right - r.left, `${row.name}: width`);
  }
});

test('custom placement is centred on the position and held inside the stage', () => {
  const p = L.solveCustomWidgetPlacement({ winW: 420, winH: 330, customPos: { x: 0.5, y: 0.5 } });
  assert.deepEqual(p, { left: 181, top: 150, width: 58, height: 30, side: 'right', hudScale: 1, position: 'custom', isCustom: true });
  const edge = L.solveCustomWidgetPlacement({ winW: 420, winH: 330, customPos: { x: 0, y: 1 }, hudScale: 3 });
  assert.equal(edge.hudScale, 1.5, 'scale clamped');
  assert.deepEqual([edge.left, edge.top, edge.side], [6, 324 - 45, 'left'], 'clamped into the padded stage');
  assert.equal(L.solveCustomWidgetPlacement({ customPos: null }), null);
  assert.deepEqual(L.widgetRectToNormalizedCenter({ left: 181, top: 150, width: 58, height: 30, winW: 420, winH: 330 }), { x: 0.5, y: 0.5 });
});

test('clock rectangle and overlap', () => {
  assert.deepEqual(L.clockLayoutToRect({ left: 200, top: 100, clockW: 80, clockH: 30 }), { left: 160, top: 70, width: 80, height: 30 });
  assert.equal(L.clockLayoutToRect({ left: 0, top: 0, width: 1, height: 30 }), null);
  const a = { left: 0, top: 0, width: 10, height: 10 };
  assert.equal(L.rectsOverlap(a, { left: 10, top: 0, width: 5, height: 5 }), false, 'touching edges');
  assert.equal(L.rectsOverlap(a, { left: 12, top: 0, width: 5, height: 5 }, 3), true, 'within the gap');
});

test('star side: flips left near the right edge and holds left with hysteresis', () => {
  const base = { winW: 420, winH: 330, starBadge: {} };
  const free = L.computeDesktopHudLayout(base);
  assert.equal(free.star.side, 'right', 'default shoulder is right');
  assert.equal(free.star.position, 'auto');
  const offRight = L.computeDesktopHudLayout({ ...base, insets: { clipRight: 60 } });
  assert.equal(offRight.star.side, 'left', '60 px off the right edge');
  const rows = [
    { name: 'still touching the right', insets: { clipRight: 1 }, side: 'left' },
    { name: 'close to the right edge', insets: { distRight: 25 }, side: 'left' },
    { name: 'right free again', insets: { distRight: 200 }, side: 'right' },
    { name: 'left clipped more than right by 10', insets: { clipLeft: 30, clipRight: 12 }, side: 'right' },
  ];
  for (const row of rows) {
    const r = L.computeDesktopHudLayout({ ...base, insets: row.insets, previousLayout: offRight });
    assert.equal(r.star.side, row.side, row.name);
  }
});

test('a placement within 4 px of the previous one keeps it; 5 px moves', () => {
  const first = L.computeDesktopHudLayout({ winW: 420, winH: 330, starBadge: {} });
  for (const [delta, keep] of [[3, true], [5, false]]) {
    const previous = { star: { ...first.star, left: first.star.left - delta } };
    const r = L.computeDesktopHudLayout({ winW: 420, winH: 330, starBadge: {}, previousLayout: previous });
    assert.equal(r.star.left === previous.star.left, keep, `${delta} px: left ${r.star.left}`);
  }
});

test('fixed star positions and the clock obstacle', () => {
  const tl = L.computeDesktopHudLayout({ winW: 420, winH: 330, starBadge: { position: 'top_left' } }).star;
  assert.deepEqual([tl.left, tl.top, tl.side, tl.position], [36, 25, 'left', 'top_left']);
  const bc = L.computeDesktopHudLayout({ winW: 420, winH: 330, starBadge: { position: 'bottom_center' } }).star;
  assert.deepEqual([bc.left, bc.top, bc.side], [181, 330 - 30 - 8, 'bottom']);
  const free = L.computeDesktopHudLayout({ winW: 420, winH: 330, starBadge: {} }).star;
  const clock = { left: free.left - 10, top: free.top - 5, width: free.width + 20, height: 40 };
  const across = L.computeDesktopHudLayout({ winW: 420, winH: 330, starBadge: {}, pomoClockRect: clock }).star;
  assert.equal(across.side, 'left', 'a free other side (priority 2) beats below the clock (4)');
  const moved = L.computeDesktopHudLayout({ winW: 420, winH: 330, starBadge: {}, pomoClockRect: clock, insets: { distLeft: 4 } }).star;
  assert.equal(moved.side, 'right', 'other side blocked: stays on its side');
  assert.equal(moved.top, clock.top + clock.height + 6, 'moves below the clock');
  assert.equal(L.rectsOverlap(moved, clock, 6), false);
});

test('weather goes opposite the star; notes avoid the paw corner unless due', () => {
  const r = L.computeDesktopHudLayout({ winW: 420, winH: 330, starBadge: {}, weatherBadge: {}, notesBadge: {} });
  assert.equal(r.star.side, 'right');
  assert.equal(r.weather.side, 'left');
  assert.equal(L.rectsOverlap(r.star, r.weather), false);
  const corner = { left: 0, top: Math.round(330 * 0.48), width: Math.round(420 * 0.32), height: 330 };
  assert.equal(L.rectsOverlap(r.notes, corner, 6), false, 'quiet note clear of the paw corner');
  assert.deepEqual([r.notes.width, r.notes.height, r.notes.isDue], [52, 54, false]);
  const due = L.computeDesktopHudLayout({ winW: 420, winH: 330, notesBadge: { isDue: true } }).notes;
  assert.deepEqual([due.width, due.height, due.isDue], [168, 56, true], 'due card at scale at most 1');
  const noStar = L.computeDesktopHudLayout({ winW: 420, winH: 330, weatherBadge: {}, insets: { clipLeft: 40 } });
  assert.equal(noStar.weather.side, 'right', 'left blocked');
  assert.equal(L.computeDesktopHudLayout({ starBadge: { enabled: false } }).star, null);
});

test('lock button sizes, side order and hit rectangles', () => {
  const b = L.computeLockButtonLayout({ winW: 420, winH: 330, petBounds: { left: 120, right: 300, top: 60, bottom: 300 } });
  assert.deepEqual([b.btnSize, b.iconSize, b.fontSize, b.expandedW, b.side], [34, 16, 12, 108, 'right']);
  assert.deepEqual([b.left, b.top, b.cssRight], [306, 64, 420 - 340]);
  assert.deepEqual(b.collapsed, { x: 0.7214, y: 0.1848, w: 0.0952, h: 0.1212 });
  assert.ok(b.expanded.x < b.collapsed.x && b.expanded.w > b.collapsed.w, 'expanded grows leftward on the right');
  const small = L.computeLockButtonLayout({ winW: 420, winH: 330, hudScale: 0.5 });
  assert.deepEqual([small.btnSize, small.iconSize, small.fontSize, small.expandedW], [28, 14, 11, 96], 'scale 0.82 floor');
  const big = L.computeLockButtonLayout({ winW: 420, winH: 330, hudScale: 9, btnSize: 60 });
  assert.deepEqual([big.btnSize, big.fontSize, big.expandedW], [38, 12, 121]);
  const blocked = L.computeLockButtonLayout({ winW: 420, winH: 330, insets: { clipRight: 50 } });
  assert.equal(blocked.side, 'left', 'right clipped');
  const locked = L.computeLockButtonLayout({ winW: 420, winH: 330, alwaysExpanded: true });
  assert.deepEqual(locked.collapsed, locked.expanded, 'always expanded: both looks equal');
  const obstacle = { left: 300, top: 0, width: 120, height: 60 };
  const dodged = L.computeLockButtonLayout({ winW: 420, winH: 330, obstacles: [obstacle] });
  assert.equal(L.rectsOverlap({ left: dodged.left, top: dodged.top, width: 34, height: 34 }, obstacle, 4), false, 'keeps 4 px from obstacles');
});

// The HUD never shrinks below 0.65 (0.52 in a window under 180 px): cases between it and the likely
// wrong floors (0.6, 0.7).
test('the HUD scale floor is 0.65, and 0.52 in a narrow window', () => {
  const scaleOf = (winW, hudScale) => L.computeStarBadgeLayout({ winW, winH: 330, hudScale }).hudScale;
  for (const [winW, asked, want] of [[420, 0.62, 0.65], [420, 0.68, 0.68], [420, 0.4, 0.65], [170, 0.55, 0.55], [170, 0.5, 0.52], [180, 0.6, 0.65]]) {
    assert.equal(scaleOf(winW, asked), want, `${asked} in a ${winW} px window`);
  }
});
