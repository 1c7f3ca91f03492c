// The weather badge: when it shows and takes the pointer, what it reads, where it sits (auto or dragged),
// and its box for the hit rectangles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createWeatherBadge } from '../../../frontend-dist/src/desktop/weatherBadge.js?v=1';
import { computeDesktopHudLayout } from '../../../frontend-dist/src/engine/hudLayout.js?v=1';

function fakeEl() {
  const classes = new Set();
  return {
    style: {}, textContent: '', innerHTML: '', title: '', writes: 0,
    classList: { toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)), contains: (c) => classes.has(c) },
    getBoundingClientRect() { return { left: parseFloat(this.style.left) || 0, top: parseFloat(this.style.top) || 0, width: parseFloat(this.style.width) || 0, height: parseFloat(this.style.height) || 0 }; },
  };
}

function rig({ config = {}, data = { icon: 'snow', tempC: -2.4 }, plain = true, interactive = true } = {}) {
  const els = { 'desktop-weather-badge': fakeEl(), 'desktop-weather-icon': fakeEl(), 'desktop-weather-temp': fakeEl() };
  const state = { config: { weatherEnabled: true, ...config }, data, plain, interactive, layouts: 0 };
  const badge = createWeatherBadge({
    el: (id) => els[id], config: () => state.config, weather: () => ({ data: state.data }), shownPlainly: () => state.plain,
    interactive: () => state.interactive, windowSize: () => ({ width: 420, height: 330 }), insets: () => null,
    isDragging: () => false, onLayoutChanged: () => { state.layouts += 1; },
  });
  return { badge, els, state, el: els['desktop-weather-badge'] };
}

test('shown only with weather on, the badge allowed, data there and the pet shown plainly', () => {
  const rows = [
    // [name, options, shown, interactive]
    ['all there', {}, true, true],
    ['weather off', { config: { weatherEnabled: false } }, false, false],
    ['badge switched off', { config: { showWeatherBadge: false } }, false, false],
    ['no data yet', { data: null }, false, false],
    ['pet asleep or docked', { plain: false }, false, false],
    ['click-through locked', { interactive: false }, true, false],
  ];
  for (const [name, options, shown, interactive] of rows) {
    const { badge, el } = rig(options);
    badge.render();
    assert.deepEqual([el.classList.contains('is-shown'), el.classList.contains('is-interactive')], [shown, interactive], name);
    assert.equal(badge.hitBoxes().length, interactive ? 1 : 0, `${name}: hit box`);
  }
});

test('it reads the icon and the rounded temperature; text goes in as text', () => {
  const { badge, els } = rig({ data: { icon: '<img src=x onerror=alert(1)>', tempC: -2.6 } });
  badge.render();
  assert.equal(els['desktop-weather-temp'].textContent, '-3°');
  assert.ok(els['desktop-weather-icon'].innerHTML.startsWith('<svg class="weather-svg-icon" width="20"'), 'a built-in picture');
  assert.ok(!els['desktop-weather-icon'].innerHTML.includes('onerror'), 'an unknown icon key never reaches the markup');
});

test('placed automatically, or centred where it was dragged; laid out again only on a change', () => {
  const auto = rig();
  auto.badge.render();
  assert.ok(auto.badge.layout && auto.badge.layout.position === 'auto', 'auto placement');
  const { badge, el, state } = rig({ config: { widgetPositions: { weather: { x: 0.5, y: 0.5 } } } });
  badge.render();
  assert.equal(el.title, '按住可拖动位置（右键恢复默认）');
  const { left, top, width, height } = badge.layout;
  assert.deepEqual([Math.round(left + width / 2), Math.round(top + height / 2)], [210, 165], 'centred on the stored place');
  assert.equal(el.style.left, `${left}px`);
  badge.render();
  assert.equal(state.layouts, 1, 'unchanged inputs: no new layout');
  state.plain = false;
  badge.render();
  assert.equal(state.layouts, 2, 'hiding it changes the layout too');
});

test('placed clear of a shown star badge (here at the top left)', () => {
  const place = (starShown) => {
    const els = { 'desktop-weather-badge': fakeEl(), 'desktop-weather-icon': fakeEl(), 'desktop-weather-temp': fakeEl() };
    const b = createWeatherBadge({
      el: (id) => els[id], config: () => ({ weatherEnabled: true, showStarBadge: true, starBadgePosition: 'top_left' }), weather: () => ({ data: { icon: 'sun', tempC: 20 } }),
      shownPlainly: () => true, interactive: () => true, windowSize: () => ({ width: 420, height: 330 }), insets: () => null,
      isDragging: () => false, onLayoutChanged: () => {}, starShown: () => starShown,
    });
    b.render();
    return b.layout;
  };
  const alone = place(false);
  const withStar = place(true);
  const star = computeDesktopHudLayout({ winW: 420, winH: 330, hudScale: 1, starBadge: { position: 'top_left' } }).star;
  const overlaps = (a, b) => a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
  assert.ok(overlaps(alone, star), 'alone it takes the place the star would have');
  assert.ok(!overlaps(withStar, star), `beside the star: ${JSON.stringify({ withStar, star })}`);
});
