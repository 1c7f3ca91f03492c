// The sidebar's star dock: the glass star filling with star progress, the balance, the tip, and star syncs
// with the cloud (automatic on opening and focus, manual from the dock).
import { ACTIONS_PER_STAR } from '../engine/shopCatalog.js?v=1';
import { afterNextFrame } from './afterFrame.js?v=1';
import { groupedNumber } from './shelfModel.js?v=1';

const SYNC_MARK_MS = 10000;

function starValues(shop) {
  const s = shop || {};
  const stars = Math.max(0, Math.floor(Number(s.stars) || 0));
  const perStar = Math.max(1, Math.floor(Number(s.actionsPerStar) || ACTIONS_PER_STAR));
  const progress = Math.min(perStar - 1, Math.max(0, Math.floor(Number(s.actionProgress) || 0)));
  return { stars, perStar, progress };
}

function createStarDock(ctx) {
  const { $ } = ctx;
  const dock = $('star-bottle-dock');
  const vesselBtn = $('star-vessel-trigger');
  // The glass star's module loads after the first frame (it is drawn only once three.js is in); what the
  // dock asked of it before is kept and handed to it then.
  let vessel = null;
  const wanted = { progress: null, hovered: false, paused: false };
  afterNextFrame(() => import('./starVessel3D.js?v=1').then(({ StarVessel3D }) => {
    vessel = new StarVessel3D($('star-vessel-canvas'), { maxFps: 30, size: 62, reducedMotion: ctx.reducedMotion });
    if (wanted.progress !== null) vessel.setProgress(wanted.progress);
    if (wanted.hovered) vessel.setHovered(true);
    if (wanted.paused) vessel.setPaused(true);
  }).catch((err) => {
    vessel = null;
    console.error('star vessel failed to start', err);
  }));
  let markTimer = null;

  function render() {
    const { stars, perStar, progress } = starValues(ctx.state.shop);
    $('star-tip-count').textContent = String(stars);
    $('star-dock-count').textContent = groupedNumber(stars);
    $('star-tip-prog').textContent = `${progress}/${perStar}`;
    vesselBtn.setAttribute('aria-label', `星星 ${stars}，积攒进度 ${progress}/${perStar}`);
    wanted.progress = progress / perStar;
    if (vessel) vessel.setProgress(wanted.progress);
  }

  function mark(on) {
    ctx.view.starSyncRunning = on;
    dock.classList.toggle('is-syncing', on);
    $('star-tip-sync').textContent = on ? '同步中…' : '点击同步';
    clearTimeout(markTimer);
    markTimer = on ? setTimeout(() => mark(false), SYNC_MARK_MS) : null;
  }

  // Asks the pet window for a star sync; a manual one shows its progress and is not run twice at once.
  function sync(manual, source) {
    if (!ctx.inShell) {
      if (manual) ctx.toast.show('请在桌面端登录账号后同步云端星星');
      return;
    }
    if (manual && ctx.view.starSyncRunning) return;
    if (manual) mark(true);
    ctx.emit('pet-action', { action: 'sync_stars', manual: !!manual, source }).then((sent) => {
      if (!sent && manual) mark(false);
    });
  }

  function onSyncResult(r) {
    if (!r || typeof r !== 'object') return;
    mark(false);
    const bottle = r.manual && r.source === 'shop_bottle';
    if (r.ok) {
      const delta = Math.floor(Number(r.delta) || 0);
      const stars = r.stars !== undefined && r.stars !== null ? r.stars : starValues(ctx.state.shop).stars;
      if (delta > 0) ctx.toast.show(`新到账 +${groupedNumber(delta)} ✦！当前共 ${groupedNumber(stars)} ✦`);
      else if (bottle) ctx.toast.show(`星星已是最新 · 当前 ✦ ${groupedNumber(stars)}`);
    } else if (bottle) ctx.toast.show(typeof r.message === 'string' && r.message ? r.message : '登录后即可跨设备同步云端星星');
  }

  const manualSync = () => sync(true, 'shop_bottle');
  for (const id of ['star-vessel-trigger', 'star-dock-balance', 'star-bottle-tip']) $(id).addEventListener('click', manualSync);
  vesselBtn.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    manualSync();
  });
  const hover = (on) => {
    wanted.hovered = on;
    if (vessel) vessel.setHovered(on);
  };
  dock.addEventListener('mouseenter', () => hover(true));
  dock.addEventListener('mouseleave', () => hover(false));
  vesselBtn.addEventListener('focus', () => hover(true));
  vesselBtn.addEventListener('blur', () => hover(false));

  return {
    render, sync, onSyncResult,
    pause: (on) => {
      wanted.paused = on;
      if (vessel) vessel.setPaused(on);
    },
    get vessel() { return vessel; },
  };
}

export { createStarDock, starValues };
