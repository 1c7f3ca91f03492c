// The star balance badge of the pet page: shown while the pet is shown plainly, placed by the HUD layout,
// a spinning canvas star for the progress to the next star, a pop on new stars and a manual sync on click.
import { computeDesktopHudLayout } from '../engine/hudLayout.js?v=1';
import { ACTIONS_PER_STAR } from '../engine/shopCatalog.js?v=1';

const POP_MS = 440;
const BADGE_W = 58;
const BADGE_H = 30;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const whole = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);

// The badges' scale for a window width.
function hudScaleFor(winW) {
  const W = Math.max(160, winW);
  return clamp((W / 420) ** 0.55, W < 180 ? 0.58 : 0.78, 1.18);
}

const formatStars = (stars) => whole(stars).toLocaleString('en-US');

function badgeTitle(signedIn, customised) {
  const head = signedIn ? '点击同步云端星星' : '当前星星余额';
  return `${head} · ${customised ? '按住可拖动（右键恢复默认）' : '按住可拖动位置'}`;
}

// `deps`: el(id), timers, makeStar(canvas, options) (a StarBadge2D), shop(), config(), plainlyShown(),
// interactive(), suspended(), pageHidden(), windowSize(), insets(), signedIn(), onSync(), onPlacementChanged().
function createStarBadge(deps) {
  const root = deps.el('desktop-star-badge');
  const countEl = deps.el('desktop-star-count');
  const canvas = deps.el('desktop-star-canvas');
  let star = null;
  let popTimer = null;
  let placement = null;
  let placementKey = '';
  let shown = false;

  function ensureStar() {
    if (!star && canvas && deps.makeStar) {
      star = deps.makeStar(canvas, { size: 30, spinSpeed: 1.3, maxFps: 24, reduceMotion: !!(deps.config() || {}).reduceMotion });
    }
    return star;
  }

  // The badge's own width: at least the default, more when the count needs it; measured when the count changes.
  let measured = { text: null, width: BADGE_W };
  function naturalWidth() {
    const text = countEl ? countEl.textContent : '';
    if (measured.text === text) return measured.width;
    const was = root.style.width;
    root.style.width = 'auto';
    const w = root.scrollWidth || root.offsetWidth || 0;
    root.style.width = was;
    measured = { text, width: Math.max(BADGE_W, Math.ceil(w)) };
    return measured.width;
  }

  function place(cfg, baseW) {
    const { width, height } = deps.windowSize();
    const layout = computeDesktopHudLayout({
      winW: Math.max(160, width), winH: Math.max(120, height), insets: deps.insets(), hudScale: hudScaleFor(width),
      starBadge: { enabled: true, width: baseW, height: BADGE_H, position: cfg.starBadgePosition, customPos: (cfg.widgetPositions || {}).star },
      previousLayout: placement ? { star: placement } : null,
    });
    return layout.star;
  }

  function render(celebrate = false) {
    if (!root) return false;
    const cfg = deps.config() || {};
    const shop = deps.shop() || {};
    shown = !!cfg.showStarBadge && deps.plainlyShown();
    root.style.display = shown ? 'flex' : 'none';
    root.style.pointerEvents = shown && deps.interactive() ? 'auto' : 'none';
    root.classList.toggle('is-interactive', shown && deps.interactive());
    if (countEl) countEl.textContent = formatStars(shop.stars);
    root.title = badgeTitle(!!(deps.signedIn && deps.signedIn()), !!(cfg.widgetPositions && cfg.widgetPositions.star));
    const s = ensureStar();
    if (s) {
      s.setReduceMotion(!!cfg.reduceMotion);
      s.setProgress(whole(shop.actionProgress) / Math.max(1, whole(shop.actionsPerStar) || ACTIONS_PER_STAR));
      s.setPaused(!shown || deps.pageHidden() || deps.suspended());
    }
    if (celebrate && shown) pop();
    let changed = false;
    if (shown) {
      const baseW = naturalWidth();
      const next = place(cfg, baseW);
      const key = next ? [next.left, next.top, Math.round(next.width), Math.round(next.height)].join(',') : '';
      // Laid out at its own size and scaled, so the count never overflows the clickable box.
      if (next) {
        Object.assign(root.style, {
          left: `${next.left}px`, top: `${next.top}px`, width: `${baseW}px`, height: `${BADGE_H}px`,
          transformOrigin: '0 0', transform: `scale(${(next.width / baseW).toFixed(4)})`,
        });
      }
      changed = key !== placementKey;
      placement = next;
      placementKey = key;
    } else if (placementKey) {
      placement = null;
      placementKey = '';
      changed = true;
    }
    if (changed) deps.onPlacementChanged();
    return shown;
  }

  function pop() {
    if (star) star.triggerCelebrateSpin();
    if (!root) return;
    root.classList.add('is-pop');
    if (popTimer !== null) deps.timers.clearTimeout(popTimer);
    popTimer = deps.timers.setTimeout(() => {
      popTimer = null;
      root.classList.remove('is-pop');
    }, POP_MS);
  }

  if (root) {
    root.addEventListener('click', (e) => {
      if (e && typeof e.stopPropagation === 'function') e.stopPropagation();
      if (star) star.triggerCelebrateSpin();
      deps.onSync();
    });
  }

  return {
    render,
    // The badge's client box while it is shown and takes clicks, for the hit rectangles.
    box() {
      if (!shown || !placement || !deps.interactive()) return null;
      return { left: placement.left, top: placement.top, width: placement.width, height: placement.height };
    },
    setSyncing(on) { if (root) root.classList.toggle('is-syncing', !!on); },
    get shown() { return shown; },
    get placement() { return shown ? placement : null; },
  };
}

export { createStarBadge, formatStars, hudScaleFor, badgeTitle };
