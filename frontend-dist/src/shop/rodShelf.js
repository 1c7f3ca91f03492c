// The rod cards of the shop's shelves: built and patched with the shelves, their rod pictures drawn after
// the frames that show them (the drawing module is loaded for the first of them). A card opens the rod
// spotlight through `ctx.rods`.
import { getFishingRodById, getRarityMeta } from '../engine/fishingCatalog.js?v=1';
import { rodCardFacts } from './shelfModel.js?v=1';
import { h, setBadge } from './shelfView.js?v=1';
import { afterNextFrame } from './afterFrame.js?v=1';
import { formatCompactPercent } from '../fishing/texts.js?v=1';

const CARD_W = 264;
const CARD_H = 168;
const PREVIEW_BUDGET_MS = 8;

function createRodShelf(ctx, { loadDrawing = () => import('../engine/fishingArt/rodPreview.js?v=5') } = {}) {
  const { doc } = ctx;
  const workshop = () => (ctx.state.fishing && ctx.state.fishing.workshop) || null;

  function buildBody(body, section) {
    body.append(h(doc, 'div', { class: 'rod-grid' }, ...section.items.map((rod) => rodCard(rod))));
  }

  // The cards' rod pictures are drawn after each frame is shown, a few milliseconds a frame, so that the
  // shelves show first; a card replaced meanwhile is skipped. Without the drawing module the canvases stay
  // blank, and the next card asked for tries it again.
  const pendingPreviews = [];
  let previewDue = false;
  let drawing = null;

  function drawPendingPreviews(draw) {
    previewDue = false;
    const start = performance.now();
    while (pendingPreviews.length > 0 && performance.now() - start < PREVIEW_BUDGET_MS) {
      const [cv, rodId] = pendingPreviews.shift();
      if (!cv.isConnected) continue;
      try {
        draw(cv.getContext('2d'), { width: CARD_W, height: CARD_H, rodId, workshop: workshop(), activeBaitId: null, time: 0.8 });
      } catch {
        // the canvas stays blank
      }
    }
    if (pendingPreviews.length > 0) schedule();
  }

  function schedule() {
    previewDue = true;
    afterNextFrame(() => {
      if (drawing === null) drawing = Promise.resolve().then(loadDrawing);
      drawing.then((m) => drawPendingPreviews(m.drawArtFishingRodPreview), (err) => {
        drawing = null;
        previewDue = false;
        pendingPreviews.length = 0;
        console.error('rod pictures failed to load', err);
      });
    });
  }

  function queuePreview(cv, rodId) {
    pendingPreviews.push([cv, rodId]);
    if (!previewDue) schedule();
  }

  function rodCard(rod) {
    const f = rodCardFacts(rod, ctx.state.shop, ctx.state.fishing);
    const card = h(doc, 'button', { class: `shelf-card rod-shelf-card tier-${rod.rarity}${f.equipped ? ' is-equipped' : ''}`, type: 'button', dataset: { rodId: rod.id } });
    const cv = h(doc, 'canvas', { class: 'rod-preview-canvas', width: String(CARD_W), height: String(CARD_H) });
    queuePreview(cv, rod.id);
    const dot = h(doc, 'span', { class: 'rod-tier-dot' });
    dot.style.background = getRarityMeta(rod.rarity).color;
    const w = rod.rarityWeights;
    card.append(
      h(doc, 'span', { class: `shelf-badge ${f.badgeClass}`, text: f.badgeText }), cv,
      h(doc, 'div', { class: 'style-card-title' }, dot, h(doc, 'span', { class: 'style-card-name', text: rod.name })),
      h(doc, 'div', { class: 'rod-shelf-metrics' }, h(doc, 'span', { text: `传说 ${w.deep[3]}%·${w.deep_golden[3]}%` }),
        h(doc, 'span', { text: `异色 ${formatCompactPercent(rod.shinyRate)}·${formatCompactPercent(rod.goldenShinyRate)}` })),
    );
    card.addEventListener('click', () => ctx.rods.open(rod.id));
    return card;
  }

  function patchCard(card) {
    const rod = getFishingRodById(card.dataset.rodId);
    const f = rodCardFacts(rod, ctx.state.shop, ctx.state.fishing);
    card.classList.toggle('is-equipped', f.equipped);
    setBadge(card.querySelector('.shelf-badge'), f.badgeText, f.badgeClass);
  }

  return { buildBody, patchCard };
}

export { createRodShelf };
