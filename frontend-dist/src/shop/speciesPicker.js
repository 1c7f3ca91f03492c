// The header's species picker: the shown species on its trigger, a popover of pills with a search box when
// there are more than eight species, grid keys, and what picking another species does to previews and drafts.
import { ANIMAL_SERIES } from '../engine/petSkins.js?v=1';
import { filterAnimalSeries, resolveSpeciesGridNextIndex } from '../engine/shopTryOn.js?v=1';
import { speciesIcon } from './shopIcons.js?v=1';
import { h } from './shelfView.js?v=1';

const SEARCH_FROM = 8;

function createSpeciesPicker(ctx, { series = () => ANIMAL_SERIES } = {}) {
  const { doc, $ } = ctx;
  const wrap = $('shop-species-wrap');
  const trigger = $('shop-species-trigger');
  const popover = $('shop-species-popover');
  const search = $('shop-species-search');
  const searchWrap = $('shop-species-search-wrap');
  const bar = $('shop-species-bar');
  let open = false;
  let query = '';

  const list = () => series();
  const speciesOf = (id) => list().find((s) => s.id === id) || list()[0];
  const searchable = () => list().length > SEARCH_FROM;

  // The trigger's icon is drawn again only for another species.
  let triggerShows;
  function render() {
    const shown = speciesOf(ctx.view.species);
    if (triggerShows !== shown) {
      triggerShows = shown;
      $('shop-species-trigger-icon').replaceChildren(speciesIcon(doc, shown));
      $('shop-species-trigger-name').textContent = shown ? shown.name : '';
    }
    $('shop-species-trigger-dot').classList.toggle('is-hidden', ctx.view.species !== ctx.desktopSpecies());
    if (open) renderPills();
  }

  function renderPills() {
    const all = list();
    $('shop-species-count').textContent = `共 ${all.length} 位伙伴`;
    searchWrap.classList.toggle('is-hidden', !searchable());
    const shown = filterAnimalSeries(all, query);
    if (shown.length === 0) {
      bar.replaceChildren(h(doc, 'div', { class: 'species-empty-note', text: '未找到匹配的伙伴' }));
      return;
    }
    const desktop = ctx.desktopSpecies();
    bar.replaceChildren(...shown.map((s) => {
      const active = s.id === ctx.view.species;
      const pill = h(doc, 'button', {
        class: `species-pill${active ? ' active' : ''}`, type: 'button', role: 'tab', 'aria-selected': active ? 'true' : 'false',
        title: s.id === desktop ? `${s.name}（当前桌面伙伴）` : `切换到${s.name}陈列区`, dataset: { species: s.id },
      },
      ctx.speciesHasDraft(s.id) ? h(doc, 'span', { class: 'species-pill-draft-dot', title: '有未结算试穿搭配' }) : null,
      s.id === desktop ? h(doc, 'span', { class: 'species-pill-tag', text: '当前' }) : null,
      speciesIcon(doc, s), h(doc, 'span', { class: 'species-pill-name', text: s.name }));
      pill.addEventListener('click', () => pick(s.id));
      pill.addEventListener('keydown', (e) => onPillKey(e, pill));
      return pill;
    }));
  }

  const pills = () => [...bar.querySelectorAll('.species-pill')];

  function onPillKey(e, pill) {
    const all = pills();
    const at = all.indexOf(pill);
    if (e.key === 'ArrowUp' && at < 3 && searchable()) {
      e.preventDefault();
      search.focus();
      return;
    }
    const next = resolveSpeciesGridNextIndex(at, e.key, all.length, 3);
    if (next >= 0) {
      e.preventDefault();
      all[next].focus();
    }
  }

  function openPopover() {
    open = true;
    popover.classList.remove('is-hidden');
    trigger.setAttribute('aria-expanded', 'true');
    renderPills();
    requestAnimationFrame(() => {
      if (!open) return;
      if (searchable()) search.focus();
      else (bar.querySelector('.species-pill.active') || bar.querySelector('.species-pill'))?.focus();
    });
  }

  function close({ returnFocus = false } = {}) {
    if (!open) return;
    open = false;
    query = '';
    search.value = '';
    popover.classList.add('is-hidden');
    trigger.setAttribute('aria-expanded', 'false');
    if (returnFocus) trigger.focus();
  }

  function pick(id) {
    close();
    ctx.view.speciesPicked = true;
    if (id === ctx.view.species) return;
    const hadPreview = !!(ctx.view.previewedSpecies || ctx.view.previewedScene);
    ctx.view.species = id;
    ctx.view.activeSection = null;
    ctx.view.collapsed.clear();
    ctx.tryon.setComparing(false);
    ctx.checkout.closeCheckoutModal();
    ctx.shelf.scrollToTop();
    ctx.spotlight.close({ restoreSpecies: !ctx.tryOnActive(id) });
    if (ctx.tryOnActive()) ctx.tryon.sendOutfitPreview({ ensureAwake: false, triggerReact: false });
    else {
      if (hadPreview) ctx.tryon.clearAccessoryPreview();
      if (ctx.view.scene !== 'normal') ctx.sceneBar.sendScenePreview();
    }
    ctx.render(true);
  }

  trigger.addEventListener('click', () => (open ? close() : openPopover()));
  doc.addEventListener('click', (e) => {
    if (open && !wrap.contains(e.target)) close();
  });
  search.addEventListener('input', () => {
    query = search.value;
    renderPills();
  });
  search.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      bar.querySelector('.species-pill')?.focus();
    } else if (e.key === 'Enter') {
      const all = pills();
      if (all.length === 1) pick(all[0].dataset.species);
    }
  });

  return { render, close, pick, isOpen: () => open, open: openPopover };
}

export { createSpeciesPicker };
