// The star badge with fake elements: when it shows and takes clicks, the grouped count, the progress star,
// the pop, the manual sync on click and the placement the hit rectangles get.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStarBadge, formatStars, hudScaleFor, badgeTitle } from '../../../frontend-dist/src/desktop/starBadge.js';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

function fakeEl(width = 70) {
  const classes = new Set();
  const handlers = {};
  return {
    style: {}, textContent: '', scrollWidth: width, handlers,
    classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)), contains: (c) => classes.has(c) },
    addEventListener: (type, fn) => { handlers[type] = fn; },
  };
}

function rig({ config = { showStarBadge: true }, shop = { stars: 12345, actionProgress: 25 }, plain = true, interactive = true, win = { width: 420, height: 330 } } = {}) {
  const loop = createFakeLoop();
  const els = { 'desktop-star-badge': fakeEl(), 'desktop-star-count': fakeEl(), 'desktop-star-canvas': fakeEl() };
  const star = { progress: null, paused: null, spins: 0, setProgress(p) { this.progress = p; }, setPaused(p) { this.paused = p; }, setReduceMotion() {}, triggerCelebrateSpin() { this.spins += 1; } };
  const state = { config, shop, plain, interactive, hidden: false, suspended: false, syncs: 0, placements: 0 };
  const badge = createStarBadge({
    el: (id) => els[id] || null, timers: loop, makeStar: () => star, shop: () => state.shop, config: () => state.config,
    plainlyShown: () => state.plain, interactive: () => state.interactive, suspended: () => state.suspended, pageHidden: () => state.hidden,
    windowSize: () => win, insets: () => null, onSync: () => { state.syncs += 1; }, onPlacementChanged: () => { state.placements += 1; },
  });
  return { badge, loop, els, star, state, root: els['desktop-star-badge'] };
}

test('shown only when switched on and the pet is shown plainly; clickable unless locked or passed through', () => {
  const rows = [
    [{ showStarBadge: true }, true, true, 'flex', 'auto', true],
    [{ showStarBadge: true }, true, false, 'flex', 'none', false],
    [{ showStarBadge: true }, false, true, 'none', 'none', false],
    [{ showStarBadge: false }, true, true, 'none', 'none', false],
  ];
  for (const [config, plain, interactive, display, pointer, hasBox] of rows) {
    const r = rig({ config, plain, interactive });
    r.badge.render();
    assert.deepEqual([r.root.style.display, r.root.style.pointerEvents, !!r.badge.box()], [display, pointer, hasBox], JSON.stringify({ config, plain, interactive }));
    assert.equal(r.star.paused, display === 'none', 'the star spins only while shown');
  }
});

test('the count is whole and grouped, the star shows the progress to the next star, and the page hiding pauses it', () => {
  assert.deepEqual([formatStars(12345.9), formatStars(-3), formatStars('x'), formatStars(999)], ['12,345', '0', '0', '999']);
  assert.deepEqual([badgeTitle(true, false), badgeTitle(false, true)], ['点击同步云端星星 · 按住可拖动位置', '当前星星余额 · 按住可拖动（右键恢复默认）']);
  const r = rig({ shop: { stars: 1234567, actionProgress: 25 } });
  r.badge.render();
  assert.equal(r.els['desktop-star-count'].textContent, '1,234,567');
  assert.equal(r.star.progress, 0.25);
  r.state.hidden = true;
  r.badge.render();
  assert.equal(r.star.paused, true);
  r.state.hidden = false;
  r.state.suspended = true;
  r.badge.render();
  assert.equal(r.star.paused, true, 'paused while a minigame suspends the pet');
});

test('a new star spins and pops the badge for 440 ms; a click spins and asks for a manual sync', () => {
  const r = rig();
  r.badge.render(true);
  assert.equal(r.star.spins, 1);
  assert.equal(r.root.classList.contains('is-pop'), true);
  r.loop.advance(439);
  assert.equal(r.root.classList.contains('is-pop'), true);
  r.loop.advance(1);
  assert.equal(r.root.classList.contains('is-pop'), false);
  r.root.handlers.click({ stopPropagation() {} });
  assert.deepEqual([r.star.spins, r.state.syncs], [2, 1]);
  const off = rig({ config: { showStarBadge: false } });
  off.badge.render(true);
  assert.equal(off.root.classList.contains('is-pop'), false, 'a hidden badge does not pop');
});

test('placed by the HUD layout inside the window, scaled with it; a placement change asks for new hit rectangles once', () => {
  const r = rig();
  r.badge.render();
  const box = r.badge.box();
  assert.ok(box.left >= 0 && box.top >= 0 && box.left + box.width <= 420 && box.top + box.height <= 330, JSON.stringify(box));
  assert.equal(r.root.style.width, '70px', 'at its own width when the count needs more than the default');
  assert.equal(r.state.placements, 1);
  r.badge.render();
  assert.equal(r.state.placements, 1, 'unchanged: no new push');
  r.state.plain = false;
  r.badge.render();
  assert.equal(r.state.placements, 2, 'gone: one more push');
  const topLeft = rig({ config: { showStarBadge: true, starBadgePosition: 'top_left' } });
  topLeft.badge.render();
  assert.ok(topLeft.badge.box().left < 60);
  for (const [w, s] of [[420, 1], [100, 0.588], [170, 0.608], [200, 0.78], [2000, 1.18]]) assert.equal(hudScaleFor(w).toFixed(3), s.toFixed(3), `width ${w}`);
});
