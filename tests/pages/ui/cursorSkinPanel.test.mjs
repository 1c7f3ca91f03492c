import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bounceTransform, resolveCursorPreviewMetrics } from '../../../frontend-dist/src/ui/cursorSkinPanel.js';

test('preview metrics zoom small cursors to 96 px only', () => {
  const cases = [
    [[48, true], { actualPx: 48, displayPx: 96, isZoomed: true, canZoom: true, badgeText: '48px↑' }],
    [[96, true], { actualPx: 96, displayPx: 96, isZoomed: false, canZoom: false, badgeText: '96px' }],
    [[32, false], { actualPx: 32, displayPx: 32, isZoomed: false, canZoom: true, badgeText: '32px' }],
    [[70, true], { actualPx: 64, displayPx: 96, isZoomed: true, canZoom: true, badgeText: '64px↑' }],
    [['x', false], { actualPx: 48, displayPx: 48, isZoomed: false, canZoom: true, badgeText: '48px' }],
  ];
  for (const [args, want] of cases) assert.deepEqual(resolveCursorPreviewMetrics(...args), want, JSON.stringify(args));
});

test('the bounce squashes at its middle and is gone after 140 ms', () => {
  assert.equal(bounceTransform(0), 'scale(1.0000, 1.0000)');
  assert.equal(bounceTransform(70), 'scale(1.1400, 0.8800)');
  assert.equal(bounceTransform(140), '');
  assert.equal(bounceTransform(-1), '');
});
