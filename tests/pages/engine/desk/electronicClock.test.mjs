// The focus clock: setting values, palettes, sizes, SVG text and placement beside or above the head.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  normalizePomoClockStyle, normalizePomoClockColorMode, normalizePomoClockCustomColor, normalizeClockTimeText,
  resolveClockPalette, getElectronicClockMetrics, renderElectronicClockSVG, computeElectronicClockLayout,
  measureVisibleHeadAccessoryScreenBounds,
} from '../../../../frontend-dist/src/engine/electronicClock.js';
import { hexLuminance } from '../../../../frontend-dist/src/engine/colorUtils.js';

test('setting values', () => {
  const rows = [
    [normalizePomoClockStyle, 'flip', 'flip'], [normalizePomoClockStyle, 'FLIP', 'led3d'], [normalizePomoClockStyle, null, 'led3d'],
    [normalizePomoClockColorMode, 'custom', 'custom'], [normalizePomoClockColorMode, 'sakura', 'sakura'],
    [normalizePomoClockColorMode, 'neon', 'auto'], [normalizePomoClockCustomColor, ' #A1B2C3 ', '#a1b2c3'],
    [normalizePomoClockCustomColor, 'red', '#54f09d'], [normalizePomoClockCustomColor, '#abc', '#54f09d'],
    [normalizeClockTimeText, '5:3', '05:03'], [normalizeClockTimeText, '', '25:00'], [normalizeClockTimeText, '<b>1</b>2:x', '12:00'],
    [normalizeClockTimeText, '125:07', '125:07'],
  ];
  for (const [fn, input, want] of rows) assert.equal(fn(input), want, `${fn.name}(${JSON.stringify(input)})`);
});

test('palettes: phases, presets, custom colours and dark faces', () => {
  assert.equal(resolveClockPalette('break').face, '#5ed6ff');
  assert.equal(resolveClockPalette('paused').glow, 'rgba(255, 210, 90, 0.50)');
  assert.equal(resolveClockPalette('focus', 'custom', 'nope').face, '#54f09d', 'an invalid custom colour');
  const amber = resolveClockPalette('paused', 'amber');
  assert.equal(amber.accent, '#ffbe4d');
  assert.equal(amber.statusDot, '#ffd25a', 'paused dot');
  assert.match(amber.glow, /0\.42\)$/, 'paused glow alpha');
  assert.equal(resolveClockPalette('break', 'sky').statusDot, '#5ed6ff');
  const dark = resolveClockPalette('focus', 'custom', '#101010');
  assert.ok(hexLuminance(dark.face) > hexLuminance('#101010') + 0.3, `dark colour gets a lighter face: ${dark.face}`);
  assert.equal(dark.accent, '#101010');
  assert.equal(dark.dialInk, dark.outline);
});

test('metrics: three-digit minutes widen by 28 units, led3d by one digit', () => {
  for (const [style, w2, h] of [['alarm', 196, 104], ['capsule', 196, 66], ['flip', 212, 82], ['led3d', 184, 62]]) {
    const two = getElectronicClockMetrics('25:00', style);
    const three = getElectronicClockMetrics('125:00', style);
    assert.equal(two.totalW, w2, `${style} width`);
    assert.equal(two.totalH, h, `${style} height`);
    assert.equal(three.totalW - two.totalW, style === 'led3d' ? 36 : 28, `${style} widening`);
  }
});

test('SVG text: lit segments, colon and break rocking follow their inputs; only clean values go in', () => {
  const count = (svg, re) => (svg.match(re) || []).length;
  const eight = renderElectronicClockSVG('88:88', 'focus', true);
  const ones = renderElectronicClockSVG('11:11', 'focus', true);
  assert.match(eight, /^<svg class="pomo-led-svg"/);
  // Six polygons (four depth copies, face, highlight) per lit segment.
  assert.equal(count(eight, /<polygon/g), 4 * 7 * 6);
  assert.equal(count(ones, /<polygon/g), 4 * 2 * 6);
  assert.equal(count(renderElectronicClockSVG('11:11', 'focus', false), /<rect/g), 0, 'no colon while off');
  assert.equal(count(ones, /<rect/g), 2 * 6, 'two colon dots of six rects');
  const rocking = (colon, reduceMotion) => /rotate\((-?5) /.exec(renderElectronicClockSVG('05:00', 'break', colon, { style: 'alarm', reduceMotion }))?.[1];
  assert.equal(rocking(true, false), '5');
  assert.equal(rocking(false, false), '-5');
  assert.equal(rocking(true, true), undefined, 'no rocking under reduced motion');
  assert.match(renderElectronicClockSVG('05:00', 'paused', false, { style: 'capsule' }), /<tspan opacity="0.25">:/);
  assert.match(renderElectronicClockSVG('05:00', 'paused', true, { style: 'flip' }), /#ffd25a/, 'paused dot on the flip clock');
  const hostile = renderElectronicClockSVG('"><script>1</script>', 'focus', true, {
    style: 'capsule', colorMode: 'custom', customColor: '#fff" onload="x',
  });
  assert.doesNotMatch(hostile, /script|onload/);
});

test('layout: above the head, beside it under a tall hat, shrunk when no side has room', () => {
  const above = computeElectronicClockLayout({ stageW: 420, stageH: 330, projX: 0, projY: 0.5, style: 'led3d' });
  assert.equal(above.placement, 'above');
  assert.equal(above.clockW, 103, 'round(420 x 0.245)');
  const m = 1.12 * above.clockH + 10;
  assert.ok(above.top >= m - 1e-9 && above.top <= 330 * 0.34 + 1e-9, `bottom clamped: ${above.top}`);
  const hat = { stageW: 420, stageH: 330, projX: 0, projY: 0.4, style: 'alarm', crownPy: 40, crownLeftPx: 170, crownRightPx: 250 };
  const right = computeElectronicClockLayout({ ...hat, preferSide: 'right' });
  assert.equal(right.placement, 'right');
  assert.ok(right.left - right.clockW / 2 >= 250 + 8 - 1e-9, 'clear of the crown');
  assert.equal(computeElectronicClockLayout({ ...hat, preferSide: 'left' }).placement, 'left');
  const keep = computeElectronicClockLayout({ ...hat, crownLeftPx: 100, crownRightPx: 300, preferSide: 'left' });
  assert.equal(keep.placement, 'left', 'the preferred side keeps 66 px or more');
  const swap = computeElectronicClockLayout({ ...hat, crownLeftPx: 70, crownRightPx: 300, preferSide: 'left' });
  assert.equal(swap.placement, 'right', 'under 66 px the roomier side wins');
  const none = computeElectronicClockLayout({ ...hat, crownPy: 60, crownLeftPx: 40, crownRightPx: 380 });
  assert.equal(none.placement, 'above', 'no side has 60 px');
  assert.ok(none.clockW >= 64 && none.clockW < 97, `shrunk to fit, not below 64: ${none.clockW}`);
});

test('head item bounds: visible meshes only, top corners widened by 4 px', () => {
  const camera = new THREE.PerspectiveCamera(29, 420 / 330, 0.1, 100);
  camera.position.set(0, 5, 10.2);
  camera.lookAt(0, 1.35, 0.45);
  camera.updateMatrixWorld();
  const g = new THREE.Group();
  const hat = new THREE.Mesh(new THREE.BoxGeometry(0.4, 0.3, 0.4));
  hat.position.y = 2;
  const hidden = new THREE.Mesh(new THREE.BoxGeometry(3, 3, 3));
  hidden.visible = false;
  g.add(hat, hidden);
  const b = measureVisibleHeadAccessoryScreenBounds(g, camera, 420, 330, { THREE });
  assert.ok(b && b.hasAccessory);
  assert.ok(b.rightPx - b.leftPx < 60, `hidden mesh left out: ${b.leftPx}..${b.rightPx}`);
  assert.ok(b.topPy < 165, 'above the middle of the stage');
  hat.visible = false;
  assert.equal(measureVisibleHeadAccessoryScreenBounds(g, camera, 420, 330, { THREE }), null);
});
