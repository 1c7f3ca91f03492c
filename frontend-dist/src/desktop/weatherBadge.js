// The pet page's weather badge: an icon and the rounded temperature beside the pet, shown while weather is on,
// data is there and the pet is shown plainly; placed by the HUD layout or where the user dragged it.
import { computeDesktopHudLayout } from '../engine/hudLayout.js?v=1';
import { renderWeatherIconSVG } from '../engine/weatherIcons.js?v=1';
import { hudScaleFor } from './starBadge.js';

const BADGE_W = 64;
const BADGE_H = 26;
const TITLE = '按住可拖动位置';
const TITLE_CUSTOM = '按住可拖动位置（右键恢复默认）';


// `deps`: el(id), config(), weather() (the front-end weather state), shownPlainly(), interactive(),
// windowSize(), insets(), isDragging(), onLayoutChanged(), starShown() (the star badge is placed first).
function createWeatherBadge(deps) {
  const d = deps;
  let lastIcon = null;
  let lastKey = '';
  let layout = null;

  function render() {
    const badge = d.el('desktop-weather-badge');
    if (!badge) return;
    const c = d.config() || {};
    const state = d.weather() || {};
    const data = state.data && typeof state.data === 'object' ? state.data : null;
    const shown = c.weatherEnabled === true && c.showWeatherBadge !== false && !!data && d.shownPlainly();
    badge.classList.toggle('is-shown', shown);
    badge.classList.toggle('is-interactive', shown && d.interactive());
    if (!shown) {
      if (layout) {
        layout = null;
        lastKey = '';
        d.onLayoutChanged();
      }
      return;
    }
    const icon = typeof data.icon === 'string' && data.icon ? data.icon : 'partly_cloudy';
    if (icon !== lastIcon) {
      lastIcon = icon;
      const host = d.el('desktop-weather-icon');
      // Our own markup: the icon key only picks one of the built-in pictures.
      if (host) host.innerHTML = renderWeatherIconSVG(icon, 20);
    }
    const temp = d.el('desktop-weather-temp');
    if (temp) temp.textContent = Number.isFinite(data.tempC) ? `${Math.round(data.tempC)}°` : '';
    const custom = c.widgetPositions && c.widgetPositions.weather;
    badge.title = custom ? TITLE_CUSTOM : TITLE;
    if (d.isDragging()) return;
    const { width, height } = d.windowSize();
    const star = typeof d.starShown === 'function' && d.starShown()
      ? { position: c.starBadgePosition, customPos: (c.widgetPositions || {}).star || null } : null;
    const key = [width, height, JSON.stringify(d.insets() || null), custom ? `${custom.x},${custom.y}` : '', JSON.stringify(star)].join('|');
    if (key === lastKey) return;
    lastKey = key;
    const next = computeDesktopHudLayout({
      winW: Math.max(160, width), winH: Math.max(120, height), insets: d.insets(), hudScale: hudScaleFor(width),
      starBadge: star, weatherBadge: { width: BADGE_W, height: BADGE_H, customPos: custom || null },
      previousLayout: layout ? { weather: layout } : null,
    }).weather;
    layout = next;
    if (!next) return;
    Object.assign(badge.style, {
      left: `${next.left}px`, top: `${next.top}px`, width: `${Math.round(next.width)}px`, height: `${Math.round(next.height)}px`,
    });
    d.onLayoutChanged();
  }

  // The badge as a client box for the window's hit rectangles, while it is shown and interactive.
  function hitBoxes() {
    const badge = d.el('desktop-weather-badge');
    if (!badge || !badge.classList.contains('is-interactive') || !badge.getBoundingClientRect) return [];
    const r = badge.getBoundingClientRect();
    return r.width > 4 && r.height > 4 ? [{ left: r.left, top: r.top, width: r.width, height: r.height }] : [];
  }

  return { render, hitBoxes, get layout() { return layout; } };
}

export { createWeatherBadge };
