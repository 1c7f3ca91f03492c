// The shelves of the shop window: sections with their heads, accessory and collection cards with their
// images, the patch that brings cards up to date without a rebuild, and the sidebar navigation with its
// jumps and scroll spy.
import {
  buildSections, shelfEntries, sectionCount, accessoryCardFacts, collectionCardFacts, rodCardFacts, thumbKey,
} from './shelfModel.js?v=1';
import { getAccessoryMetaById } from '../engine/shopCatalog.js?v=1';
import { createThumbnailQueue, PLACEHOLDER } from './thumbnailQueue.js?v=1';
import { renderShelfThumbnail } from './shopThumbnails.js?v=1';
import { loadModelSources } from './accessoryModels.js?v=1';
import { navIcon } from './shopIcons.js?v=1';
import { afterNextFrame } from './afterFrame.js?v=1';
import { threeOrNull } from './threeLoader.js?v=1';

const SPY_SUPPRESS_MS = 450;
const SPY_BOTTOM_PX = 18;
const SPY_LINE_PX = 64;
const JUMP_OFFSET_PX = 8;

// Writes a text or a class only when it changed: a patch leaves untouched cards as they are.
function setText(el, text) {
  if (el.textContent !== text) el.textContent = text;
}

function setBadge(badge, text, cls) {
  setText(badge, text);
  const className = `shelf-badge ${cls}`;
  if (badge.className !== className) badge.className = className;
}

function h(doc, tag, attrs = {}, ...children) {
  const el = doc.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (v === undefined || v === null || v === false) continue;
    if (k === 'class') el.className = v;
    else if (k === 'text') el.textContent = v;
    else if (k === 'dataset') Object.assign(el.dataset, v);
    else el.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children) if (c !== null && c !== undefined && c !== false) el.append(c);
  return el;
}

// Sections filled before the first frame: those starting within this many window heights of the top.
const EAGER_SCREENS = 1;
const FILL_SLICE_MS = 8;
// Card grids as laid out, wide and narrow (max-width 760 px): columns and the height of a row with its gap.
const GRID_LAYOUT = {
  boutique: { cols: [4, 3], rowPx: [218, 188] },
  style: { cols: [3, 2], rowPx: [173, 175] },
  rod: { cols: [4, 2], rowPx: [188, 221] },
};
const HEAD_PX = 40;
const LIMITED_NOTE_PX = 23;
const CUSTOM_KEYBOARDS_PX = [127, 151];

// The height a section is expected to take once its cards are in: its stand-in while it is unfilled or
// off screen.
function estimatedHeight(section, narrow) {
  const kind = section.keyboard || section.bubble ? 'style' : section.rod ? 'rod' : 'boutique';
  const cards = kind === 'boutique' ? shelfEntries(section).length + section.extras.length : section.items.length;
  const n = narrow ? 1 : 0;
  const rows = Math.ceil(cards / GRID_LAYOUT[kind].cols[n]);
  return HEAD_PX + (section.limited ? LIMITED_NOTE_PX : 0) + (section.keyboard ? CUSTOM_KEYBOARDS_PX[n] : 0) + rows * GRID_LAYOUT[kind].rowPx[n];
}

function createShelfView(ctx) {
  const { doc, $ } = ctx;
  const root = $('shop-sections-root');
  const stage = $('shop-stage');
  const nav = $('shop-slot-nav');
  let sections = [];
  let spySuppressedUntil = 0;
  let spyFrame = null;
  const queue = createThumbnailQueue({ render: renderShelfThumbnail });
  // three.js and the model sources start loading after the first frame (images are drawn only after it
  // anyway); images asked for before they load wait for them, then join the queue.
  const sourcesReady = new Promise((resolve) => { afterNextFrame(() => resolve(threeOrNull().then(() => loadModelSources()))); });
  let sourcesLoaded = false;
  sourcesReady.then(() => { sourcesLoaded = true; });

  function requestThumb(img, species, id, color, material) {
    const key = thumbKey(species, id, color, material);
    const ask = () => queue.request(img, { species, id, color: color || 'default', material: material || null, key });
    if (sourcesLoaded) ask();
    else {
      img.dataset.shelfThumbKey = key;
      // Without an address an image draws as broken, with its alt text laid out in it.
      if (!img.getAttribute('src')) img.setAttribute('src', PLACEHOLDER);
      sourcesReady.then(() => { if (img.dataset.shelfThumbKey === key) ask(); });
    }
  }

  function thumbImg(name) {
    return h(doc, 'img', { class: 'shelf-thumb', alt: name, draggable: 'false', decoding: 'async' });
  }

  function colorPip(color) {
    const pip = h(doc, 'span', { class: 'shelf-color-pip', title: '已自定义配色' });
    pip.style.background = color;
    return pip;
  }

  // --- Accessory cards ---

  // Classes, quick button and badge of an accessory or collection card from its facts.
  function applyCardFacts(card, f) {
    card.classList.toggle('is-equipped', f.equipped);
    card.classList.toggle('is-trying-on', f.tryingOn);
    card.classList.toggle('is-limited-card', !!f.limitedActive);
    const quick = card.querySelector('.shelf-quick-btn');
    setText(quick, f.quickText);
    if (quick.title !== f.quickTitle) quick.title = f.quickTitle;
    quick.classList.toggle('is-active', ctx.tryOn.mode);
    setBadge(card.querySelector('.shelf-badge'), f.badgeText, f.badgeClass);
  }

  function syncPip(card, color) {
    const pip = card.querySelector('.shelf-color-pip');
    if (color === 'default') {
      if (pip) pip.remove();
    } else if (pip) pip.style.background = color;
    else card.prepend(colorPip(color));
  }

  function activate(card, id) {
    if (ctx.tryOn.mode) ctx.tryon.toggleItem(id, { autoEnter: false });
    else ctx.spotlight.open(id);
  }

  function quick(id) {
    if (ctx.tryOn.mode) ctx.spotlight.open(id);
    else ctx.tryon.toggleItem(id, { autoEnter: true });
  }

  function bindActivation(card) {
    card.addEventListener('click', (e) => {
      if (e.target.closest('.shelf-quick-btn')) return;
      activate(card, card.dataset.accessoryId);
    });
    card.addEventListener('keydown', (e) => {
      if (e.target !== card || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      activate(card, card.dataset.accessoryId);
    });
    card.querySelector('.shelf-quick-btn').addEventListener('click', (e) => {
      e.stopPropagation();
      quick(card.dataset.accessoryId);
    });
  }

  function accessoryCard(item, view) {
    const f = accessoryCardFacts(item, view);
    const card = h(doc, 'div', { class: 'shelf-card', role: 'button', tabindex: '0', dataset: { accessoryId: item.id, accessoryColor: f.color } });
    const img = thumbImg(item.name);
    card.append(
      h(doc, 'button', { class: 'shelf-quick-btn', type: 'button' }),
      h(doc, 'span', { class: 'shelf-badge' }),
      h(doc, 'div', { class: 'shelf-plinth' }, img),
      h(doc, 'div', { class: 'shelf-name', text: item.name }),
      h(doc, 'div', { class: 'shelf-subtag', text: f.subTag }),
    );
    if (f.color !== 'default') card.prepend(colorPip(f.color));
    applyCardFacts(card, f);
    requestThumb(img, view.species, item.id, f.color, f.material === 'classic' ? null : f.material);
    bindActivation(card);
    return card;
  }

  function collectionCard(meta, members, view) {
    const f = collectionCardFacts(meta, members, view);
    const card = h(doc, 'div', {
      class: 'shelf-card is-collection-card', role: 'button', tabindex: '0',
      dataset: { collectionGroup: meta.id, accessoryId: f.representative.id, accessoryColor: f.color, accessoryMaterial: f.material },
    });
    const img = thumbImg(meta.name);
    card.append(
      h(doc, 'button', { class: 'shelf-quick-btn', type: 'button' }),
      h(doc, 'span', { class: 'shelf-badge' }),
      h(doc, 'div', { class: 'shelf-plinth' }, img, h(doc, 'span', { class: 'shelf-stack-mark', 'aria-hidden': 'true' })),
      h(doc, 'div', { class: 'shelf-name', text: meta.name }),
      h(doc, 'div', { class: 'shelf-subtag', text: f.subTag }),
    );
    if (f.color !== 'default') card.prepend(colorPip(f.color));
    applyCardFacts(card, f);
    requestThumb(img, view.species, f.representative.id, f.color, f.material === 'classic' ? null : f.material);
    bindActivation(card);
    return card;
  }

  // --- Sections ---

  function sectionHead(section, count) {
    const collapsed = ctx.view.collapsed.has(section.id);
    const deadline = section.limited ? [section.remainingText, section.deadlineLabel].filter(Boolean).join(' · ') : '';
    const head = h(doc, 'button', {
      class: 'slot-section-head', type: 'button', 'aria-expanded': collapsed ? 'false' : 'true',
      title: `${collapsed ? '展开' : '收起'}${section.label}`,
    },
    h(doc, 'span', { class: 'slot-section-title', text: section.title }),
    h(doc, 'span', { class: 'slot-section-count', text: `${count} 件` }),
    deadline ? h(doc, 'span', { class: 'slot-section-deadline', text: deadline }) : null,
    h(doc, 'span', { class: 'slot-section-rule', 'aria-hidden': 'true' }),
    h(doc, 'span', { class: 'slot-section-chevron', 'aria-hidden': 'true' }));
    head.addEventListener('click', () => toggleSection(section, head));
    return head;
  }

  function toggleSection(section, head) {
    const el = head.closest('.slot-section');
    fillBody(el);
    const collapsed = !ctx.view.collapsed.has(section.id);
    if (collapsed) ctx.view.collapsed.add(section.id);
    else ctx.view.collapsed.delete(section.id);
    el.classList.toggle('is-collapsed', collapsed);
    head.setAttribute('aria-expanded', collapsed ? 'false' : 'true');
    head.title = `${collapsed ? '展开' : '收起'}${section.label}`;
    ctx.storeSignatures();
  }

  // On a build at the top of the stage, the bodies of the sections below the first screens are filled after
  // the frame that shows the first ones, a slice at a time; a scroll, a focus inside the shelves, a jump or
  // an expand fills them at once. Off screen they stand at their expected height (content-visibility).
  let unfilled = new Map();
  let fillTimer = null;

  function fillBody(el) {
    const job = unfilled.get(el);
    if (!job) return;
    unfilled.delete(el);
    const { body, section } = job;
    const view = ctx.cardView();
    if (section.limited) body.append(h(doc, 'p', { class: 'limited-note', text: '当月专属圣诞套装 + 全物种通用圣诞单品，过期下架后已兑换装扮将永久保留在你的货架中。' }));
    if (section.keyboard) ctx.styles.buildKeyboardBody(body, section);
    else if (section.bubble) ctx.styles.buildBubbleBody(body, section);
    else if (section.rod) ctx.rods.buildBody(body, section);
    else {
      const grid = h(doc, 'div', { class: 'boutique-grid' });
      for (const entry of shelfEntries(section)) {
        grid.append(entry.type === 'collection' ? collectionCard(entry.meta, entry.members, view) : accessoryCard(entry.item, view));
      }
      for (const extra of section.extras) grid.append(ctx.styles.styleCard(extra.kind, extra.item));
      body.append(grid);
    }
  }

  function fillAll() {
    if (fillTimer !== null) clearTimeout(fillTimer);
    fillTimer = null;
    for (const el of [...unfilled.keys()]) fillBody(el);
  }

  function fillSlice() {
    fillTimer = null;
    const start = performance.now();
    for (const el of unfilled.keys()) {
      fillBody(el);
      if (performance.now() - start >= FILL_SLICE_MS) break;
    }
    if (unfilled.size > 0) fillTimer = setTimeout(fillSlice, 0);
  }

  function rebuild() {
    if (queue.reset()) { /* replaced cards' images are no longer wanted */ }
    ctx.view.deferredFull = false;
    ctx.renders.rebuilds += 1;
    if (fillTimer !== null) clearTimeout(fillTimer);
    fillTimer = null;
    unfilled = new Map();
    const view = ctx.cardView();
    const customs = ctx.customKeyboards();
    sections = buildSections(view.species, view.now, ctx.state.shop, { customKeyboards: customs });
    const frag = doc.createDocumentFragment();
    // Only a build at the top leaves sections for later; scrolled down, every section is also laid out, so
    // that nothing above the view changes height. An empty stage is at the top (its scroll is not read:
    // that would lay out the page before its cards are in).
    const atTop = root.childElementCount === 0 || stage.scrollTop <= 0;
    const narrow = !!ctx.win?.matchMedia?.('(max-width: 760px)').matches;
    // The window's outer height (at least its view's): reading the view's own height before the page was
    // ever laid out would lay it out then, and again once the cards are in.
    const eagerPx = (ctx.win?.outerHeight || ctx.win?.innerHeight || 800) * EAGER_SCREENS;
    let shownPx = 0;
    for (const section of sections) {
      const count = sectionCount(section, ctx.state.shop, ctx.state.fishing, customs);
      const collapsed = ctx.view.collapsed.has(section.id);
      // A section filled now is laid out with the rest of the page, not skipped and laid out again once
      // the frame finds it on screen.
      const filled = !atTop || (shownPx < eagerPx && !collapsed);
      const el = h(doc, 'section', {
        class: `slot-section${section.limited ? ' is-limited-section' : ''}${collapsed ? ' is-collapsed' : ''}${filled ? ' is-laid-out' : ''}`,
        'aria-label': `${section.title}区`, dataset: { slotSection: section.id },
      });
      el.append(sectionHead(section, count.head));
      const body = h(doc, 'div', { class: 'slot-section-body' });
      el.append(body);
      unfilled.set(el, { body, section });
      const height = estimatedHeight(section, narrow);
      el.style.setProperty('--shelf-height', `${height}px`);
      if (filled) fillBody(el);
      if (!collapsed) shownPx += height;
      frag.append(el);
    }
    if (unfilled.size > 0) afterNextFrame(() => { if (fillTimer === null && unfilled.size > 0) fillSlice(); });
    root.replaceChildren(frag);
    ctx.storeSignatures();
    renderNav();
  }

  // Every card brought up to date in place; tells whether there was any card.
  function patch() {
    const cards = root.querySelectorAll('.shelf-card');
    if (cards.length === 0) return false;
    const view = ctx.cardView();
    // Each collection's entry, from the first section that holds it.
    const collections = new Map();
    for (const section of sections) {
      if (!section.items.some((i) => i.collectionGroup)) continue;
      for (const e of shelfEntries(section)) if (e.type === 'collection' && !collections.has(e.meta.id)) collections.set(e.meta.id, e);
    }
    for (const card of cards) {
      if (card.dataset.collectionGroup) {
        const entry = collections.get(card.dataset.collectionGroup);
        if (!entry) continue;
        const { meta, members } = entry;
        const f = collectionCardFacts(meta, members, view);
        applyCardFacts(card, f);
        const d = card.dataset;
        if (d.accessoryId !== f.representative.id || d.accessoryColor !== f.color || d.accessoryMaterial !== f.material) {
          Object.assign(d, { accessoryId: f.representative.id, accessoryColor: f.color, accessoryMaterial: f.material });
          syncPip(card, f.color);
          requestThumb(card.querySelector('.shelf-thumb'), view.species, f.representative.id, f.color, f.material === 'classic' ? null : f.material);
        }
      } else if (card.dataset.styleKind) ctx.styles.patchCard(card);
      else if (card.dataset.rodId) ctx.rods.patchCard(card);
      else if (card.dataset.accessoryId) {
        const item = getAccessoryMetaById(card.dataset.accessoryId, view.species);
        if (!item) continue;
        const f = accessoryCardFacts(item, view);
        applyCardFacts(card, f);
        if (card.dataset.accessoryColor !== f.color) {
          card.dataset.accessoryColor = f.color;
          syncPip(card, f.color);
          requestThumb(card.querySelector('.shelf-thumb'), view.species, item.id, f.color, f.material === 'classic' ? null : f.material);
        }
      }
    }
    return true;
  }

  // --- Navigation ---

  function renderNav() {
    const ids = sections.map((s) => s.id);
    if (!ctx.view.activeSection || !ids.includes(ctx.view.activeSection)) ctx.view.activeSection = ids[0] || 'head';
    const customs = ctx.customKeyboards();
    nav.replaceChildren(...sections.map((s) => {
      const btn = h(doc, 'button', { class: `slot-nav-btn${s.limited ? ' is-limited' : ''}`, type: 'button', dataset: { navSlot: s.id } },
        h(doc, 'span', { class: 'slot-nav-left' }, navIcon(doc, s.id), h(doc, 'span', { class: 'slot-nav-label', text: s.label })),
        h(doc, 'span', { class: 'slot-nav-count', text: sectionCount(s, ctx.state.shop, ctx.state.fishing, customs).nav }));
      btn.addEventListener('click', () => jumpTo(s.id));
      return btn;
    }));
    styleNav();
  }

  function styleNav() {
    for (const btn of nav.querySelectorAll('.slot-nav-btn')) {
      const on = btn.dataset.navSlot === ctx.view.activeSection;
      btn.classList.toggle('active', on);
      btn.setAttribute('aria-current', on ? 'location' : 'false');
    }
  }

  function jumpTo(id) {
    ctx.view.activeSection = id;
    if (ctx.view.collapsed.delete(id)) rebuild();
    else styleNav();
    spySuppressedUntil = performance.now() + SPY_SUPPRESS_MS;
    const el = root.querySelector(`[data-slot-section="${CSS.escape(String(id))}"]`);
    if (!el) return;
    // Sections off screen skip layout and stand at their estimated height; the ones above the target
    // and the target itself are laid out for real, so it lands where measured.
    for (const s of root.querySelectorAll('.slot-section')) {
      fillBody(s);
      s.classList.add('is-laid-out');
      if (s === el) break;
    }
    const top = Math.max(0, el.getBoundingClientRect().top - stage.getBoundingClientRect().top + stage.scrollTop - JUMP_OFFSET_PX);
    stage.scrollTo({ top, behavior: ctx.reducedMotion ? 'auto' : 'smooth' });
  }

  function spy() {
    spyFrame = null;
    if (performance.now() < spySuppressedUntil || sections.length === 0) return;
    const els = [...root.querySelectorAll('.slot-section')];
    if (els.length === 0) return;
    let active;
    if (stage.scrollTop > 4 && stage.scrollTop + stage.clientHeight >= stage.scrollHeight - SPY_BOTTOM_PX) active = els.at(-1).dataset.slotSection;
    else {
      const line = stage.getBoundingClientRect().top + SPY_LINE_PX;
      const passed = els.filter((el) => el.getBoundingClientRect().top <= line);
      active = (passed.at(-1) || els[0]).dataset.slotSection;
    }
    if (active !== ctx.view.activeSection) {
      ctx.view.activeSection = active;
      styleNav();
    }
  }

  stage.addEventListener('scroll', () => {
    if (unfilled.size > 0) fillAll();
    if (spyFrame === null) spyFrame = requestAnimationFrame(spy);
  }, { passive: true });
  root.addEventListener('focusin', () => { if (unfilled.size > 0) fillAll(); });

  return {
    rebuild, patch, jumpTo, renderNav, fillAll,
    cancelThumbnails: () => queue.reset(),
    scrollToTop: () => { stage.scrollTop = 0; },
    get sections() { return sections; },
    thumbStats: queue.stats,
    requestThumb,
  };
}

export { createShelfView, h, setBadge };
