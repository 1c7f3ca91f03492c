// Tab switching, the sliding indicator, wheel stepping between tabs, sub-tabs and the shared tooltip.
import { createOverscrollStepper } from '../ui/settingsOverscroll.js?v=1';

const TAB_STORAGE_KEY = 'pawvella_settings_active_tab';
const SUBTAB_STORAGE_PREFIX = 'pawvella_subtab_';
const ENTER_MS = 280;
const PULL_RESET_MS = 330;
const SNAP_MS = 240;

const EXCLUDED_OPEN = '.sheet-backdrop:not(.is-hidden), .account-popover.open, .code-entry-backdrop.open, .cselect-menu.open';
const EXCLUDED_TARGET = '.cselect-menu, .account-popover, .code-entry-backdrop, input[type="range"], textarea, select';

function sessionGet(key) {
  try {
    return sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

function sessionSet(key, value) {
  try {
    sessionStorage.setItem(key, value);
  } catch {
    // storage refused: the next opening starts on the default
  }
}

const prefersReducedMotion = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

function createTabFrame({ tabs, content, tabList, indicator, hintTop, hintBottom, panels, onSwitch = () => {}, now = () => performance.now() }) {
  const ids = tabs.map((t) => t.id);
  const buttons = new Map();
  const stepper = createOverscrollStepper({ threshold: 135, maxEventDelta: 52, cooldownMs: 420, inertiaGapMs: 170, decayIdleMs: 320, maxPullPx: 16 });
  let active = null;
  let placedOnce = false;
  let scrollFrame = 0;
  let enterTimer = null;
  let pullTimer = null;
  let snapTimer = null;
  let pulling = false;

  for (const [i, tab] of tabs.entries()) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.className = 's-tab';
    btn.setAttribute('role', 'tab');
    btn.dataset.tab = tab.id;
    btn.textContent = tab.label;
    btn.addEventListener('click', () => {
      const from = ids.indexOf(active);
      switchTab(tab.id, { fromDirection: Math.sign(i - from), animate: true, manual: true });
    });
    btn.addEventListener('keydown', (e) => {
      const step = e.key === 'ArrowDown' || e.key === 'ArrowRight' ? 1 : e.key === 'ArrowUp' || e.key === 'ArrowLeft' ? -1 : 0;
      if (!step) return;
      e.preventDefault();
      const next = ids[(ids.indexOf(tab.id) + step + ids.length) % ids.length];
      buttons.get(next).focus();
      switchTab(next, { fromDirection: step, manual: true });
    });
    tabList.append(btn);
    buttons.set(tab.id, btn);
  }

  function placeIndicator(animate) {
    const btn = buttons.get(active);
    if (!btn || !indicator) return;
    indicator.classList.toggle('is-animated', Boolean(animate) && placedOnce && !prefersReducedMotion());
    indicator.style.height = `${btn.offsetHeight}px`;
    indicator.style.transform = `translate3d(0, ${btn.offsetTop}px, 0)`;
    placedOnce = true;
  }

  function resetPullVisuals(animated) {
    clearTimeout(pullTimer);
    stepper.reset();
    const panel = panels.get(active);
    if (panel && pulling && animated && !prefersReducedMotion()) {
      panel.style.transition = 'transform 220ms cubic-bezier(0.22, 1.18, 0.36, 1)';
      panel.style.transform = 'translate3d(0, 0, 0)';
      clearTimeout(snapTimer);
      snapTimer = setTimeout(() => { panel.style.transition = ''; panel.style.transform = ''; }, SNAP_MS);
    } else if (panel) {
      panel.style.transition = '';
      panel.style.transform = '';
    }
    pulling = false;
    for (const hint of [hintTop, hintBottom]) {
      hint.classList.add('is-collapsed');
      hint.classList.remove('is-pulling');
      hint.querySelector('.s-hint-bar').style.transform = 'scaleX(0)';
    }
  }

  function updateHints() {
    const i = ids.indexOf(active);
    const prev = tabs[i - 1];
    const next = tabs[i + 1];
    hintTop.hidden = !prev;
    hintBottom.hidden = !next;
    hintTop.querySelector('.s-hint-text').textContent = prev ? `继续上滑 · ${prev.label}` : '';
    hintBottom.querySelector('.s-hint-text').textContent = next ? `继续下滑 · ${next.label}` : '';
    for (const hint of [hintTop, hintBottom]) hint.querySelector('.s-hint-bar').style.width = '0';
  }

  function switchTab(rawId, { fromDirection = 0, scrollAlign = 'top', animate = true, manual = false } = {}) {
    const id = ids.includes(rawId) ? rawId : 'appearance';
    const changed = id !== active;
    active = id;
    onSwitch(id);
    if (manual) stepper.notifyManualSwitch(now());
    cancelAnimationFrame(scrollFrame);
    resetPullVisuals(false);
    for (const [tid, btn] of buttons) {
      btn.classList.toggle('active', tid === id);
      btn.setAttribute('aria-selected', String(tid === id));
    }
    clearTimeout(enterTimer);
    for (const [tid, panel] of panels) {
      panel.classList.toggle('active', tid === id);
      panel.classList.remove('is-enter-from-bottom', 'is-enter-from-top');
      panel.style.transform = '';
    }
    // A panel whose modules are still on their way is built later, without an entrance.
    const panel = panels.get(id);
    if (panel && animate && fromDirection !== 0 && !prefersReducedMotion()) {
      panel.classList.add(fromDirection > 0 ? 'is-enter-from-bottom' : 'is-enter-from-top');
      enterTimer = setTimeout(() => panel.classList.remove('is-enter-from-bottom', 'is-enter-from-top'), ENTER_MS);
    }
    updateHints();
    // Before the first frame the indicator waits for it (restore), so no layout is forced here.
    if (placedOnce) placeIndicator(changed && animate);
    if (scrollAlign === 'bottom') {
      content.scrollTop = content.scrollHeight;
      scrollFrame = requestAnimationFrame(() => { content.scrollTop = content.scrollHeight; });
    } else if (placedOnce) {
      content.scrollTop = 0;
    }
    sessionSet(TAB_STORAGE_KEY, id);
  }

  function excluded(target) {
    if (document.querySelector(EXCLUDED_OPEN)) return true;
    if (!(target instanceof Element)) return false;
    if (target.closest(EXCLUDED_TARGET)) return true;
    const list = target.closest('.skin-list');
    return Boolean(list && list.scrollHeight > list.clientHeight + 1);
  }

  function onWheel(e) {
    if (e.ctrlKey || Math.abs(e.deltaX) > Math.abs(e.deltaY) || excluded(e.target)) return;
    const dy = e.deltaMode === 1 ? e.deltaY * 16 : e.deltaMode === 2 ? e.deltaY * 320 : e.deltaY;
    const room = content.scrollHeight - content.clientHeight;
    const i = ids.indexOf(active);
    const out = stepper.onWheel({
      deltaY: dy, atTop: content.scrollTop <= 2, atBottom: room <= 2 || content.scrollTop >= room - 2,
      canPrev: i > 0, canNext: i < ids.length - 1, now: now(),
    });
    if (out.action === 'next' || out.action === 'prev') {
      e.preventDefault();
      const next = out.action === 'next';
      switchTab(ids[i + (next ? 1 : -1)], { fromDirection: next ? 1 : -1, scrollAlign: next ? 'top' : 'bottom' });
      return;
    }
    if (out.absorbedInertia) {
      e.preventDefault();
      return;
    }
    if (out.dir !== 0) {
      e.preventDefault();
      const panel = panels.get(active);
      if (panel && !prefersReducedMotion()) {
        panel.style.transition = 'none';
        panel.style.transform = `translate3d(0, ${out.pullPx}px, 0)`;
      }
      pulling = true;
      const [on, off] = out.dir > 0 ? [hintBottom, hintTop] : [hintTop, hintBottom];
      on.classList.add('is-pulling');
      on.classList.remove('is-collapsed');
      on.querySelector('.s-hint-bar').style.transform = `scaleX(${out.progress.toFixed(3)})`;
      off.classList.add('is-collapsed');
      off.classList.remove('is-pulling');
      clearTimeout(pullTimer);
      pullTimer = setTimeout(() => resetPullVisuals(true), PULL_RESET_MS);
      return;
    }
    if (!out.absorbed) resetPullVisuals(true);
  }

  content.addEventListener('wheel', onWheel, { passive: false });
  hintBottom.addEventListener('click', () => {
    const i = ids.indexOf(active);
    if (i < ids.length - 1) switchTab(ids[i + 1], { fromDirection: 1, manual: true });
  });
  window.addEventListener('resize', () => placeIndicator(false));
  if (typeof ResizeObserver === 'function') new ResizeObserver(() => placeIndicator(false)).observe(tabList);

  function restore() {
    const stored = sessionGet(TAB_STORAGE_KEY);
    switchTab(ids.includes(stored) ? stored : 'appearance', { animate: false });
    requestAnimationFrame(() => placeIndicator(false));
  }

  return { switchTab, restore, activeTab: () => active, stepper };
}

// Sub-tab strip of one tab; answers select(id, { store, scroll, focus }).
function initSubtabs(panel, tab, defaultSubtab, { content, onSelect = () => {} } = {}) {
  const strip = panel.querySelector(`.panel-subtabs[data-subtab-group="${tab}"]`);
  if (!strip) return null;
  const btns = [...strip.querySelectorAll('.panel-subtab-btn[data-subtab]')];
  const panes = [...panel.querySelectorAll('.panel-subpane[data-subpane]')];
  const known = btns.map((b) => b.dataset.subtab);
  let current = null;
  function select(raw, { store = false, scroll = false, focus = false } = {}) {
    const id = known.includes(raw) ? raw : defaultSubtab;
    current = id;
    for (const b of btns) {
      const on = b.dataset.subtab === id;
      b.classList.toggle('active', on);
      b.setAttribute('aria-selected', String(on));
      b.tabIndex = on ? 0 : -1;
      if (on && focus) b.focus();
    }
    for (const p of panes) {
      const on = p.dataset.subpane === id;
      p.classList.toggle('active', on);
      p.hidden = !on;
    }
    if (store) sessionSet(`${SUBTAB_STORAGE_PREFIX}${tab}`, id);
    if (scroll && content) content.scrollTop = 0;
    onSelect(id);
  }
  for (const b of btns) {
    b.addEventListener('click', () => select(b.dataset.subtab, { store: true, scroll: true }));
    b.addEventListener('keydown', (e) => {
      const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
      if (!step) return;
      e.preventDefault();
      select(known[(known.indexOf(current) + step + known.length) % known.length], { store: true, scroll: true, focus: true });
    });
  }
  select(sessionGet(`${SUBTAB_STORAGE_PREFIX}${tab}`));
  return { select, current: () => current };
}

// A "?" help icon; the shared popover shows its `data-tip`, and a click, Enter or Space toggles it.
function tipIcon(text = '', { id = null, placement = null } = {}) {
  const el = document.createElement('span');
  el.className = 'tip-icon';
  el.textContent = '?';
  el.tabIndex = 0;
  el.setAttribute('role', 'button');
  el.setAttribute('aria-label', '说明');
  if (id) el.id = id;
  if (placement) el.dataset.tipPlacement = placement;
  el.dataset.tip = text;
  return el;
}

// The one tooltip popover for every [data-tip] element.
function createTooltips(popover) {
  let anchor = null;
  function place() {
    if (!anchor) return;
    const r = anchor.getBoundingClientRect();
    const vw = window.innerWidth || 520;
    const vh = window.innerHeight || 620;
    const margin = 10;
    const pw = popover.offsetWidth;
    const ph = popover.offsetHeight;
    const left = Math.min(Math.max(margin, r.left + r.width / 2 - pw / 2), vw - margin - pw);
    const below = anchor.dataset.tipPlacement === 'bottom';
    let top = below ? r.bottom + 8 : r.top - 8 - ph;
    if (below && top + ph > vh - margin) top = r.top - 8 - ph;
    else if (!below && top < margin) top = r.bottom + 8;
    top = Math.min(Math.max(margin, top), vh - margin - ph);
    popover.style.left = `${Math.round(left)}px`;
    popover.style.top = `${Math.round(top)}px`;
  }
  function show(el) {
    anchor = el;
    popover.textContent = el.dataset.tip || '';
    el.setAttribute('aria-describedby', 's-tip-popover');
    place();
    requestAnimationFrame(() => popover.classList.add('show'));
  }
  function hide() {
    if (anchor) anchor.removeAttribute('aria-describedby');
    anchor = null;
    popover.classList.remove('show');
  }
  const tipOf = (t) => (t instanceof Element ? t.closest('[data-tip]') : null);
  document.addEventListener('pointerover', (e) => { const el = tipOf(e.target); if (el && el !== anchor) show(el); });
  document.addEventListener('pointerout', (e) => { const el = tipOf(e.target); if (el && el === anchor && !el.contains(e.relatedTarget)) hide(); });
  document.addEventListener('focusin', (e) => { const el = tipOf(e.target); if (el) show(el); });
  document.addEventListener('focusout', (e) => { if (tipOf(e.target) === anchor) hide(); });
  document.addEventListener('click', (e) => {
    const el = e.target instanceof Element ? e.target.closest('.tip-icon[data-tip]') : null;
    if (!el) return;
    e.stopPropagation();
    if (anchor === el && popover.classList.contains('show')) hide();
    else show(el);
  });
  document.addEventListener('keydown', (e) => {
    const el = e.target instanceof Element ? e.target.closest('.tip-icon[data-tip]') : null;
    if (!el) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      e.stopPropagation();
      if (anchor === el) hide();
      else show(el);
    } else if (e.key === 'Escape' && anchor === el) hide();
  });
  window.addEventListener('scroll', hide, true);
  window.addEventListener('blur', hide);
  // A tip text written into the showing anchor updates the popover in place.
  function setTip(el, text) {
    if (el.dataset.tip === text) return;
    el.dataset.tip = text;
    if (anchor === el) {
      popover.textContent = text;
      place();
    }
  }
  return { hide, setTip, anchor: () => anchor };
}

export { SUBTAB_STORAGE_PREFIX, TAB_STORAGE_KEY, createTabFrame, createTooltips, initSubtabs, tipIcon };
