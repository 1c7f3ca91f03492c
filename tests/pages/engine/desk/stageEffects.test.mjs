// Stage effects that are plain functions: the daydream bubble's layout, curves and drawing, the dance and
// off-work curves, the dizzy visuals, the custom clock place and the projection cache.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  DAYDREAM_ITEMS_BY_SPECIES, pickRandomDaydreamItem, computeDaydreamBubbleLayout, computeDaydreamReactionCurves,
  renderDaydreamBubbleSVG, measureHeadScreenMetrics,
} from '../../../../frontend-dist/src/engine/daydreamBubble.js';
import { computeMusicGrooveOffsets, computeOffWorkPhaseCurves } from '../../../../frontend-dist/src/engine/celebrationAndMusicVfx.js';
import { renderOffWorkTitleSVG, OFF_WORK_GLYPHS } from '../../../../frontend-dist/src/engine/offWorkTitleArt.js';
import { createDizzyHalo, createDizzySpiralEye } from '../../../../frontend-dist/src/engine/dizzyVisuals3D.js';
import { initPetStage, resolveCustomPomoClockLayout } from '../../../../frontend-dist/src/engine/petStageOverlay.js';
import { createProjectionCache } from '../../../../frontend-dist/src/engine/projectionCache.js';

test('every dream item has its own picture in a 68 x 68 box with the ground shadow', () => {
  const ids = new Set();
  for (const [species, list] of Object.entries(DAYDREAM_ITEMS_BY_SPECIES)) {
    assert.equal(list.length, 4, species);
    for (const item of list) {
      assert.ok(!ids.has(item.id), `${item.id} once`);
      ids.add(item.id);
      assert.match(item.svg, /fill="#e6d3be" opacity="0\.(3[6-9]|4[0-4]?)"/, `${item.id}: ground shadow`);
      assert.doesNotMatch(item.svg, /#000|#111|#222|stroke="#(?:[0-4][0-9a-f]){3}"/i, `${item.id}: no dark outline`);
    }
  }
  assert.equal(ids.size, 32);
  const left = renderDaydreamBubbleSVG(DAYDREAM_ITEMS_BY_SPECIES.cat[0], { side: 'left' });
  const right = renderDaydreamBubbleSVG(DAYDREAM_ITEMS_BY_SPECIES.cat[0], { side: 'right' });
  assert.match(left, /cx="88" cy="87.5" r="7.4"/);
  assert.match(right, /cx="26" cy="100.5" r="4.8"/);
  assert.match(left, /id="dd-left-dried_fish-fill"/, 'gradient ids carry side and item');
  assert.match(right, /<svg x="30" y="12" width="68" height="68"/);
});

test('picking never repeats the previous item', () => {
  let prev = null;
  let s = 1;
  const rand = () => ((s = (s * 16807) % 2147483647) / 2147483647);
  for (let i = 0; i < 200; i += 1) {
    const item = pickRandomDaydreamItem('hamster', prev, rand);
    assert.notEqual(item.id, prev);
    prev = item.id;
  }
});

test('bubble layout: side switch, smallest width, vertical clamps', () => {
  const head = { stageW: 420, stageH: 330, headPx: 380, headPy: 150, headWidthPx: 80, headHeightPx: 70 };
  const moved = computeDaydreamBubbleLayout({ ...head, preferSide: 'right' });
  assert.equal(moved.side, 'left', 'no room on the right, more on the left');
  assert.ok(moved.left + moved.width / 2 <= 380 - 40 + 1e-9, 'left of the head');
  const stay = computeDaydreamBubbleLayout({ ...head, headPx: 210, preferSide: 'right' });
  assert.equal(stay.side, 'right');
  assert.equal(stay.width, Math.round(0.98 * 80));
  assert.ok(Math.abs(stay.height - Math.round(stay.width * 110 / 128)) <= 1);
  const tiny = computeDaydreamBubbleLayout({ stageW: 100, stageH: 60, headPx: 60, headPy: 45, headWidthPx: 70, headHeightPx: 60 });
  assert.ok(tiny.width >= Math.max(48, Math.round(0.76 * 70)), `not below the smallest width: ${tiny.width}`);
  assert.ok(tiny.top >= 8 + tiny.height, 'bottom kept below its own height');
});

test('reaction curves: dreaming gaze, popping per species, the capybara at a quarter and never wide-eyed', () => {
  const rest = computeDaydreamReactionCurves({});
  assert.equal(rest.dreaming, false);
  assert.equal(rest.hopY, 0);
  const dream = computeDaydreamReactionCurves({ daydreamActive: true, daydreamSide: 'left', daydreamDreamBlend: 0.5 });
  assert.ok(Math.abs(dream.gazeX - -0.21) < 1e-9 && Math.abs(dream.gazeY - -0.17) < 1e-9);
  const pop = (species, p = 0.1) => computeDaydreamReactionCurves({ daydreamPopActive: true, daydreamPopProg: p, daydreamPopSide: 'right' }, species);
  const cat = pop('cat');
  const capy = pop('capybara');
  assert.equal(cat.eyesWide, true);
  assert.equal(capy.eyesWide, false);
  assert.ok(Math.abs(capy.hopY / cat.hopY - 0.24) < 1e-9, 'hop a quarter as strong');
  assert.ok(Math.abs(capy.headYaw / cat.headYaw - 0.24) < 0.05, 'head motion a quarter as strong early on');
  const mid = (species) => pop(species, 0.5);
  assert.ok(mid('hamster').cheekPuff > 0.5 && mid('hamster').pawGuard > 0.5);
  assert.ok(mid('frog').sacPuff > 0.9 && mid('frog').tongueFlick > 0);
  assert.ok(pop('spider', 0.33).legCurl > 0.8);
  assert.ok(mid('corgi').tailWag !== 0 || pop('corgi', 0.55).tailWag !== 0);
  assert.ok(mid('sheep').earFlop > 0.5 && mid('cat').tailFlick !== undefined);
  assert.equal(pop('cat', 0.6).eyesWide, false, 'wide eyes only below 0.24');
});

test('dance and off-work curves', () => {
  const still = computeMusicGrooveOffsets({ musicGroove: 0.004, musicPhase: 1 });
  assert.equal(still.swayZ, 0);
  const g = computeMusicGrooveOffsets({ musicGroove: 1, musicPhase: Math.PI / 2, musicBeatPulse: 1 });
  assert.ok(Math.abs(g.swayZ - 0.115) < 1e-9 && Math.abs(g.bobY - (0.055 + 0.048)) < 1e-9 && g.beatPop === 1);
  const rows = [
    [{ offWork: true, offWorkPhase: 'remind', offWorkElapsedMs: 550 }, (o) => o.remindTap > 0.99 && !o.happyEyes],
    [{ offWork: true, offWorkPhase: 'remind', offWorkElapsedMs: 1800 }, (o) => o.happyEyes],
    [{ offWork: true, offWorkPhase: 'celebrate', offWorkElapsedMs: 2500 }, (o) => o.blend === 0 && o.cheerT === 0],
    [{ offWork: true, offWorkPhase: 'celebrate', offWorkElapsedMs: 3000 }, (o) => o.blend === 1 && o.happyEyes],
    [{ offWork: true, offWorkPhase: 'wave', offWorkWaveProg: 1 }, (o) => Math.abs(o.blend) < 1e-9 && !o.happyEyes],
    [{ offWork: false }, (o) => o.active === false],
  ];
  for (const [flags, ok] of rows) assert.ok(ok(computeOffWorkPhaseCurves(flags)), JSON.stringify(flags));
});

test('the title is drawn from strokes, not text, with the seven extrusion colours', () => {
  const svg = renderOffWorkTitleSVG('t1');
  assert.match(svg, /viewBox="0 0 296 98"/);
  assert.match(svg, /aria-label="下班啦!"/);
  assert.doesNotMatch(svg, /<text/);
  assert.deepEqual(OFF_WORK_GLYPHS.map((g) => g.strokes.length), [3, 10, 9, 2]);
  for (const c of ['#8c3208', '#f28b30', '#ffe882', '#ffbc33', '#ff7d30']) assert.ok(svg.includes(c), c);
  assert.ok(OFF_WORK_GLYPHS.every((g) => g.strokes.every((s) => s.w >= 5.4 && s.w <= 10.6)), 'stroke widths 5.4 to 10.6');
  assert.match(renderOffWorkTitleSVG('"><x'), /id="x-face"/, 'a hostile id prefix is cleaned');
});

test('dizzy halo hidden at 0.01; spiral eyes scale with the amount', () => {
  const halo = createDizzyHalo(THREE);
  halo.update(0.01, 1000);
  assert.equal(halo.group.visible, false);
  halo.update(1, 1000, -1, true);
  assert.equal(halo.group.visible, true);
  const a = halo.stars[0].holder.position.clone();
  halo.update(1, 5000, -1, true);
  assert.ok(halo.stars[0].holder.position.equals(a), 'reduced motion holds the stars still');
  assert.equal(halo.stars.length, 3);
  const eye = createDizzySpiralEye(THREE);
  eye.update(0.5, 1);
  assert.ok(Math.abs(eye.group.scale.x - 0.775) < 1e-9 && eye.spinPivot.rotation.z === 1);
  eye.setColors('#ff0000', null);
  assert.equal(eye.bgMesh.visible, false);
  halo.dispose();
  eye.dispose();
});

test('the stage needs three.js; a stored clock place is used, a live one wins', () => {
  assert.throws(() => initPetStage({ host: null }, { THREE: null }), /Three\.js not loaded/);
  const stored = resolveCustomPomoClockLayout({ stageW: 420, stageH: 330, customPos: { x: 0.5, y: 0.1 } });
  assert.equal(stored.placement, 'custom');
  assert.equal(stored.clockW, 103);
  assert.ok(stored.rect.top >= 0 && Math.abs(stored.left - 210) < 1);
  const live = resolveCustomPomoClockLayout({ stageW: 420, stageH: 330, customPos: { x: 0.5, y: 0.1 }, liveTopLeft: { left: 20, top: 40 } });
  assert.deepEqual([live.rect.left, live.rect.top], [20, 40]);
  assert.equal(resolveCustomPomoClockLayout({ stageW: 420, stageH: 330 }), null);
});

test('projection cache: reused while still, shifted for a small slide, measured again otherwise', () => {
  const camera = new THREE.PerspectiveCamera(29, 420 / 330, 0.1, 100);
  camera.position.set(0, 5, 10.2);
  camera.lookAt(0, 1.35, 0.45);
  const head = new THREE.Mesh(new THREE.SphereGeometry(0.4, 8, 6));
  head.position.set(0, 1.4, 0);
  const cache = createProjectionCache(THREE);
  const measure = () => cache.measure(head, camera, 420, 330, now, (o) => measureHeadScreenMetrics(o, camera, 420, 330, { THREE }), {
    xKeys: ['headPx', 'headLeftPx', 'headRightPx'], yKeys: ['headPy', 'headTopPy'],
  });
  let now = 0;
  const a = measure();
  now = 10;
  assert.equal(measure(), a, 'unchanged: the same result');
  assert.equal(cache.measureCount(head), 1);
  head.position.x += 0.05;
  now = 20;
  const shifted = measure();
  assert.equal(cache.measureCount(head), 1, 'shifted, not measured');
  assert.ok(shifted.headPx > a.headPx);
  now = 200;
  head.position.x += 0.05;
  measure();
  assert.equal(cache.measureCount(head), 2, 'too late to shift: measured again');
  head.scale.set(2, 2, 2);
  now = 210;
  measure();
  assert.equal(cache.measureCount(head), 3, 'a scale change is measured again');
});
