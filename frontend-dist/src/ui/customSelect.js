// Custom dropdowns that stand in for native selects: the select stays in the page as the source of truth,
// a trigger button and a floating option list mirror it.
const SVG_NS = 'http://www.w3.org/2000/svg';

function icon(cls, d) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('class', cls);
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('aria-hidden', 'true');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', d);
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', 'currentColor');
  path.setAttribute('stroke-width', '1.6');
  path.setAttribute('stroke-linecap', 'round');
  path.setAttribute('stroke-linejoin', 'round');
  svg.append(path);
  return svg;
}

function span(cls, text) {
  const el = document.createElement('span');
  el.className = cls;
  if (text != null) el.textContent = text;
  return el;
}

const signatureOf = (sel) => [...sel.options].map((o) => `${o.value}:${o.text}`).join('|');

// Where a menu goes for a trigger rectangle: pure, so it can be checked apart from the page.
function computeMenuPlacement({ trigger, viewport, contentHeight, compact = false, small = false, containerRight = null }) {
  const T = trigger;
  const min = compact ? (small ? 96 : 116) : small ? 132 : 156;
  const wanted = Math.max(T.width, min);
  const cap = Math.min(Math.max(260, T.width), viewport.width - 16);
  const width = Math.min(wanted, cap);
  let left = T.left;
  if (containerRight != null && left + width > containerRight - 6) left = Math.max(8, T.right - width);
  if (left + width > viewport.width - 8) left = Math.max(8, viewport.width - width - 8);
  const below = viewport.height - T.bottom - 10;
  const above = T.top - 10;
  const flipped = below < Math.min(contentHeight, 210) && above > below;
  const maxHeight = Math.max(108, Math.min(240, flipped ? above : below));
  const out = { width: Math.round(width), left: Math.round(left), maxHeight: Math.round(maxHeight), flipped };
  if (flipped) out.bottom = Math.round(viewport.height - T.top + 5);
  else out.top = Math.round(T.bottom + 5);
  return out;
}

function createCustomSelectGroup({ renderBadge = null, containerSelector = null, autoBindGlobalEvents = true } = {}) {
  const items = [];
  let open = null;
  const badge = (sel, value, isTrigger) => {
    if (typeof renderBadge !== 'function') return null;
    const el = renderBadge(sel, value, isTrigger);
    return el instanceof Node ? el : null;
  };

  function enhance(selectEl, { compact = false, size = 'md', forceChangeValues = [] } = {}) {
    if (!selectEl || selectEl.dataset.cselectInit === '1') return null;
    const small = size === 'sm';
    selectEl.dataset.cselectInit = '1';
    selectEl.classList.add('native-select-sr');
    selectEl.tabIndex = -1;
    selectEl.setAttribute('aria-hidden', 'true');
    const dot = selectEl.closest('.select-with-dot')?.querySelector('.color-dot-preview');
    if (dot) {
      dot.classList.add('is-enhanced');
      dot.hidden = true;
    }
    const wrap = document.createElement('div');
    wrap.className = `cselect${compact ? ' cselect-compact' : ''}${small ? ' cselect-sm' : ''}`;
    selectEl.parentNode.insertBefore(wrap, selectEl);
    const trigger = document.createElement('button');
    trigger.type = 'button';
    trigger.className = 'cselect-trigger';
    trigger.setAttribute('aria-haspopup', 'listbox');
    trigger.setAttribute('aria-expanded', 'false');
    trigger.dataset.forSelect = selectEl.id || '';
    const main = span('cselect-main');
    trigger.append(main, icon('cselect-chevron', 'M4 6l4 4 4-4'));
    wrap.append(trigger, selectEl);

    const item = {
      wrap, trigger, selectEl, menu: null, active: -1, signature: '', suppress: false, suppressTimer: null,
      compact, small, force: new Set((Array.isArray(forceChangeValues) ? forceChangeValues : []).map(String)),
    };

    function sync() {
      const sig = signatureOf(selectEl);
      if (item.menu && sig !== item.signature) close(false);
      item.signature = sig;
      const opt = selectEl.options[selectEl.selectedIndex] || selectEl.options[0];
      main.replaceChildren();
      if (!opt) return;
      const b = badge(selectEl, opt.value, true);
      if (b) main.append(b);
      main.append(span('cselect-value', opt.text));
    }

    function markActive() {
      if (!item.menu) return;
      [...item.menu.children].forEach((el, i) => el.classList.toggle('is-active', i === item.active));
      item.menu.children[item.active]?.scrollIntoView?.({ block: 'nearest' });
    }

    function positionMenu() {
      if (!item.menu) return;
      const T = trigger.getBoundingClientRect();
      const container = containerSelector ? trigger.closest(containerSelector) : null;
      const p = computeMenuPlacement({
        trigger: T, viewport: { width: window.innerWidth, height: window.innerHeight }, contentHeight: item.menu.scrollHeight,
        compact, small, containerRight: container ? container.getBoundingClientRect().right : null,
      });
      const m = item.menu.style;
      m.width = `${p.width}px`;
      m.left = `${p.left}px`;
      m.maxHeight = `${p.maxHeight}px`;
      item.menu.classList.toggle('is-flipped', p.flipped);
      m.top = p.flipped ? '' : `${p.top}px`;
      m.bottom = p.flipped ? `${p.bottom}px` : '';
    }

    function choose(i) {
      const opt = selectEl.options[i];
      if (!opt) return;
      const changed = selectEl.value !== opt.value;
      selectEl.value = opt.value;
      sync();
      close(false);
      trigger.focus({ preventScroll: true });
      if (changed || item.force.has(opt.value)) selectEl.dispatchEvent(new Event('change', { bubbles: true }));
    }

    function openMenu() {
      if (open && open !== api) open.close(false);
      if (item.menu) return;
      const menu = document.createElement('div');
      menu.className = `cselect-menu${small ? ' cselect-menu-sm' : ''}`;
      menu.setAttribute('role', 'listbox');
      menu.dataset.forSelect = selectEl.id || '';
      [...selectEl.options].forEach((opt, i) => {
        const btn = document.createElement('button');
        btn.type = 'button';
        const selected = i === selectEl.selectedIndex;
        btn.className = `cselect-option${selected ? ' is-selected' : ''}`;
        btn.setAttribute('role', 'option');
        btn.setAttribute('aria-selected', String(selected));
        const optMain = span('cselect-option-main');
        const b = badge(selectEl, opt.value, false);
        if (b) optMain.append(b);
        optMain.append(span('cselect-option-label', opt.text));
        btn.append(optMain, icon('cselect-check', 'M3.5 8.5l3 3 6-6.5'));
        btn.addEventListener('pointerenter', () => {
          item.active = i;
          markActive();
        });
        btn.addEventListener('click', (e) => {
          e.stopPropagation();
          choose(i);
        });
        menu.append(btn);
      });
      item.menu = menu;
      document.body.append(menu);
      trigger.setAttribute('aria-expanded', 'true');
      item.active = selectEl.selectedIndex >= 0 ? selectEl.selectedIndex : 0;
      const at = trigger.getBoundingClientRect();
      item.anchor = { left: at.left, top: at.top };
      positionMenu();
      markActive();
      open = api;
    }

    function close(focusTrigger = false) {
      if (item.menu) {
        item.menu.remove();
        item.menu = null;
      }
      trigger.setAttribute('aria-expanded', 'false');
      if (open === api) open = null;
      if (focusTrigger) trigger.focus({ preventScroll: true });
    }

    trigger.addEventListener('keydown', (e) => {
      const count = selectEl.options.length;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        e.stopPropagation();
        if (!item.menu) openMenu();
        else if (count) {
          item.active = (item.active + (e.key === 'ArrowDown' ? 1 : -1) + count) % count;
          markActive();
        }
      } else if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        e.stopPropagation();
        item.suppress = true;
        clearTimeout(item.suppressTimer);
        item.suppressTimer = setTimeout(() => { item.suppress = false; }, 160);
        if (item.menu) choose(item.active >= 0 ? item.active : selectEl.selectedIndex);
        else openMenu();
      } else if (e.key === 'Escape' && item.menu) {
        e.preventDefault();
        e.stopPropagation();
        close(true);
      } else if (e.key === 'Tab' && item.menu) {
        close(false);
      }
    });
    trigger.addEventListener('keyup', (e) => {
      if (e.key === 'Enter' || e.key === ' ') e.preventDefault();
    });
    trigger.addEventListener('pointerdown', () => {
      item.suppress = false;
      clearTimeout(item.suppressTimer);
    });
    trigger.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (item.suppress) {
        item.suppress = false;
        clearTimeout(item.suppressTimer);
        return;
      }
      if (item.menu) close(false);
      else openMenu();
    });

    // A scroll event dispatched after the menu opened may be one queued before it: only a scroll that
    // carried the trigger away closes the menu.
    function triggerMoved() {
      if (!item.anchor) return true;
      const at = trigger.getBoundingClientRect();
      return Math.abs(at.left - item.anchor.left) > 0.5 || Math.abs(at.top - item.anchor.top) > 0.5;
    }

    const api = {
      wrap, trigger, selectEl, sync, open: openMenu, close, positionMenu, triggerMoved, getMenuEl: () => item.menu,
    };
    items.push(api);
    sync();
    return api;
  }

  function bindGlobal() {
    document.addEventListener('pointerdown', (e) => {
      if (!open) return;
      const t = e.target;
      if (t instanceof Element && (t.closest('.cselect-menu') || open.wrap.contains(t))) return;
      open.close(false);
    }, true);
    document.addEventListener('keydown', (e) => {
      if (!open || e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      open.close(true);
    });
    document.addEventListener('focusin', (e) => {
      if (!open) return;
      const t = e.target;
      const menu = open.getMenuEl();
      if (t instanceof Node && (open.wrap.contains(t) || (menu && menu.contains(t)))) return;
      open.close(false);
    });
    window.addEventListener('resize', () => open?.positionMenu());
    document.addEventListener('scroll', (e) => {
      if (!open) return;
      const menu = open.getMenuEl();
      if (menu && e.target instanceof Node && menu.contains(e.target)) return;
      if (open.triggerMoved()) open.close(false);
    }, { capture: true, passive: true });
  }
  if (autoBindGlobalEvents) bindGlobal();

  return {
    enhance,
    syncAll: () => items.forEach((i) => i.sync()),
    closeAll: (focusTrigger = false) => open?.close(focusTrigger),
    getOpen: () => open,
  };
}

export { computeMenuPlacement, createCustomSelectGroup };
