// The overlay around the pet while files are dragged over it: side glows, drop cue, the confirmation
// card before a big meal, the success card and short notices. It calls no command itself.
import { h, clear } from './domBuild.js?v=1';
import { recycleIcon } from './fileRecycleIcons.js?v=1';
import {
  RECYCLE_CONFIRM_TIMEOUT_MS, RECYCLE_SUCCESS_TOAST_MS, pickPlayfulConsumeCopy,
} from '../engine/recycleSummary.js?v=1';

const TICK_MS = 120;
const DEFAULT_BOUNDS = Object.freeze({ minX: 0.22, maxX: 0.78, minY: 0.18, maxY: 0.88 });
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const pct = (v) => `${Number(v.toFixed(2))}%`;
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());
const nextFrame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16));

function validBounds(b) {
  if (!b || typeof b !== 'object') return DEFAULT_BOUNDS;
  const keys = ['minX', 'maxX', 'minY', 'maxY'];
  return keys.every((k) => typeof b[k] === 'number' && Number.isFinite(b[k])) && b.maxX > b.minX && b.maxY > b.minY
    ? b : DEFAULT_BOUNDS;
}

// The CSS variables that place the glows and the cue around the pet.
function petPositionVars(bounds) {
  const b = validBounds(bounds);
  return {
    '--pet-cx': pct(clamp((b.minX + b.maxX) * 50, 0, 100)),
    '--pet-cy': pct(clamp((b.minY + b.maxY) * 50, 0, 100)),
    '--pet-w': pct(clamp((b.maxX - b.minX) * 100, 28, 84)),
    '--pet-h': pct(clamp((b.maxY - b.minY) * 100, 30, 84)),
    '--pet-bottom': pct(clamp(b.maxY * 100, 56, 94)),
  };
}

function confirmTitle(summary) {
  if (summary.count > 1) return `真的要吃掉 ${summary.count} 项吗？`;
  return `真的要吃掉「${summary.primaryName || '此文件夹'}」吗？`;
}

function confirmSubtitle(summary) {
  const parts = [];
  if (summary.hasDir) parts.push('含文件夹');
  if (summary.totalBytes > 0) parts.push(summary.sizeLabel);
  parts.push('仅移入系统废纸篓');
  return parts.join(' · ');
}

function successSubtitle(summary) {
  const count = Math.max(1, Math.floor(Number(summary.count) || 0));
  const freed = summary.totalBytes > 0 ? ` · 释放 ${summary.sizeLabel}` : '';
  return `已移入废纸篓 ${count} 项${freed}`;
}

function segment(zone, { active, dimmed, blocked, count }) {
  const cls = ['pavo-drop-seg', zone === 'shelf' ? 'is-shelf' : 'is-recycle'];
  if (active) cls.push('is-active');
  if (dimmed) cls.push('is-dimmed');
  const [icon, label] = zone === 'shelf' ? ['clothespin', '暂存'] : blocked ? ['shield', '受保护'] : ['trash', '删除'];
  const seg = h('span', { class: cls.join(' '), 'data-drop-segment': zone }, recycleIcon(icon), h('span', { class: 'pavo-drop-label' }, label));
  if (count > 1) seg.append(h('span', { class: 'pavo-drop-badge' }, `×${count}`));
  return seg;
}

function createFileRecycleUi(host, { getPetNormBounds, onLayoutChange } = {}) {
  if (!host) return null;
  const shelfGlow = h('div', { class: 'pavo-drop-glow is-shelf', dataset: { dropGlow: 'shelf' } });
  const recycleGlow = h('div', { class: 'pavo-drop-glow is-recycle', dataset: { dropGlow: 'recycle' } });
  const backdrop = h('div', { class: 'pavo-drop-backdrop', hidden: true, 'aria-hidden': 'true' }, shelfGlow, recycleGlow);
  const ring = h('div', { class: 'pavo-recycle-ring' });
  const cue = h('div', { class: 'pavo-drop-cue', hidden: true });
  const card = h('div', { class: 'pavo-recycle-card', hidden: true });
  const layer = h('div', { class: 'pavo-recycle-layer', 'aria-live': 'polite' }, ring, cue, card);
  host.insertBefore(backdrop, host.firstChild);
  host.append(layer);

  let state = 'idle';
  let successCount = 0;
  let countdown = null;

  const layoutChanged = () => {
    try {
      if (typeof onLayoutChange === 'function') onLayoutChange(api.isInteractiveVisible());
    } catch (err) {
      console.warn('fileRecycleUi: layout callback failed', err);
    }
  };

  // Shows a hidden element and lets its entry transition run on the next layout.
  function reveal(node) {
    if (!node.hidden && node.classList.contains('is-visible')) return;
    node.hidden = false;
    node.classList.remove('is-visible');
    nextFrame(() => {
      if (!node.hidden) node.classList.add('is-visible');
    });
  }

  function conceal(node) {
    node.hidden = true;
    node.classList.remove('is-visible');
  }

  function stopCountdown() {
    if (countdown) clearInterval(countdown.timer);
    countdown = null;
  }

  function startCountdown(durationMs, onEnd) {
    stopCountdown();
    const total = Math.max(100, Number(durationMs) || 0);
    const cd = { total, remaining: total, paused: false, last: now(), onEnd, timer: null };
    const tick = () => {
      if (countdown !== cd) return;
      if (state === 'idle') {
        stopCountdown();
        return;
      }
      const t = now();
      if (!cd.paused) cd.remaining = Math.max(0, cd.remaining - (t - cd.last));
      cd.last = t;
      const bar = card.querySelector('.pavo-recycle-progress-bar');
      if (bar) bar.style.transform = `scaleX(${(cd.remaining / cd.total).toFixed(4)})`;
      const sec = card.querySelector('[data-recycle-sec]');
      if (sec) sec.textContent = `${Math.max(1, Math.ceil(cd.remaining / 1000))}s`;
      if (cd.remaining <= 0) {
        stopCountdown();
        cd.onEnd();
      }
    };
    cd.timer = setInterval(tick, TICK_MS);
    countdown = cd;
  }

  function setPaused(paused) {
    if (!countdown || (state !== 'confirm' && state !== 'success')) return;
    const t = now();
    if (!countdown.paused) countdown.remaining = Math.max(0, countdown.remaining - (t - countdown.last));
    countdown.last = t;
    countdown.paused = paused;
  }

  const onEnter = () => setPaused(true);
  const onLeave = () => setPaused(false);
  const stopPress = (ev) => ev.stopPropagation();
  card.addEventListener('pointerenter', onEnter);
  card.addEventListener('pointerleave', onLeave);
  card.addEventListener('pointerdown', stopPress);
  card.addEventListener('mousedown', stopPress);

  function applyPetVars(bounds) {
    for (const [name, value] of Object.entries(petPositionVars(bounds))) {
      backdrop.style.setProperty(name, value);
      layer.style.setProperty(name, value);
    }
  }

  function prepareHover() {
    stopCountdown();
    if (backdrop.parentNode !== host) host.insertBefore(backdrop, host.firstChild);
    if (layer.parentNode !== host) host.append(layer);
    const width = host.clientWidth || 420;
    const height = host.clientHeight || 330;
    layer.classList.toggle('is-small-stage', width < 300 || height < 230);
    let bounds = null;
    try {
      bounds = typeof getPetNormBounds === 'function' ? getPetNormBounds() : null;
    } catch {
      bounds = null;
    }
    applyPetVars(bounds);
    ring.className = 'pavo-recycle-ring';
    const hadCard = !card.hidden;
    conceal(card);
    if (hadCard) layoutChanged();
  }

  function setCue(className, mode, zone, children) {
    cue.className = `pavo-drop-cue ${className}`;
    cue.dataset.dropCueMode = mode;
    cue.dataset.dropCueZone = zone;
    clear(cue).append(...children);
    reveal(cue);
  }

  function singleCue(zone, summary) {
    const blocked = zone === 'recycle' && Boolean(summary.blocked);
    const cls = zone === 'shelf' ? 'is-single is-shelf' : `is-single is-recycle${blocked ? ' is-blocked' : ''}`;
    const count = blocked ? 0 : Number(summary.count) || 0;
    setCue(cls, 'single', zone, [segment(zone, { active: true, blocked, count })]);
  }

  function showBackdrop(mode, zone) {
    backdrop.dataset.dropMode = mode;
    backdrop.dataset.dropZone = zone;
    backdrop.hidden = false;
  }

  const api = {
    showHover(summary = {}) {
      prepareHover();
      state = 'hover';
      shelfGlow.hidden = true;
      recycleGlow.hidden = false;
      recycleGlow.className = `pavo-drop-glow is-recycle is-single is-active${summary.blocked ? ' is-blocked' : ''}`;
      showBackdrop('single', 'recycle');
      singleCue('recycle', summary);
    },

    showDualHover(summary = {}, activeZone = 'neutral', allowShelf = true, allowRecycle = true) {
      if (!allowShelf && !allowRecycle) {
        api.hideAll();
        return;
      }
      if (!allowShelf) {
        api.showHover(summary);
        return;
      }
      prepareHover();
      if (!allowRecycle) {
        state = 'hover';
        shelfGlow.hidden = false;
        shelfGlow.className = 'pavo-drop-glow is-shelf is-single is-active';
        recycleGlow.hidden = true;
        showBackdrop('single', 'shelf');
        singleCue('shelf', summary);
        return;
      }
      state = 'dual';
      const zone = activeZone === 'shelf' || activeZone === 'recycle' ? activeZone : 'neutral';
      const blocked = Boolean(summary.blocked);
      const glowState = (z) => (zone === 'neutral' ? 'is-neutral' : zone === z ? 'is-active' : 'is-dimmed');
      shelfGlow.hidden = false;
      recycleGlow.hidden = false;
      shelfGlow.className = `pavo-drop-glow is-shelf ${glowState('shelf')}`;
      recycleGlow.className = `pavo-drop-glow is-recycle ${glowState('recycle')}${blocked ? ' is-blocked' : ''}`;
      showBackdrop('dual', zone);
      const count = Number(summary.count) || 0;
      const seg = (z) => segment(z, {
        active: zone === z, dimmed: zone !== 'neutral' && zone !== z, blocked: z === 'recycle' && blocked,
        count: zone === z && !(z === 'recycle' && blocked) ? count : 0,
      });
      setCue(`is-dual is-zone-${zone}${blocked ? ' is-recycle-blocked' : ''}`, 'dual', zone,
        [seg('shelf'), h('span', { class: 'pavo-drop-sep' }), seg('recycle')]);
    },

    showConfirm(summary = {}, onAccept, onCancel) {
      showCard('confirm', {
        icon: summary.hasDir ? 'folder' : 'file', title: confirmTitle(summary), subtitle: confirmSubtitle(summary),
        buttons: [
          { label: '算了', attr: 'data-recycle-cancel', run: () => finish(onCancel) },
          { label: '吃掉', attr: 'data-recycle-accept', primary: true, run: () => finish(onAccept) },
        ],
        progress: true, durationMs: RECYCLE_CONFIRM_TIMEOUT_MS, onEnd: () => finish(onCancel),
      });
      ring.className = 'pavo-recycle-ring is-on is-recycle';
    },

    showRecycleSuccess(summary = {}, onOpenTrash) {
      successCount += 1;
      showCard('success', {
        cls: 'is-success', icon: 'check', title: pickPlayfulConsumeCopy(summary, successCount),
        subtitle: successSubtitle(summary),
        buttons: [{
          label: '打开废纸篓', icon: 'trash', tooltip: '打开系统废纸篓', attr: 'data-recycle-trash', run: () => call(onOpenTrash),
        }],
        progress: true, durationMs: RECYCLE_SUCCESS_TOAST_MS, onEnd: () => api.hideAll(),
      });
    },

    showNotice({ title = '', subtitle = '', tone = 'normal', durationMs = 3400, actionLabel = '', onAction } = {}) {
      const passive = !actionLabel;
      const cls = [tone === 'blocked' ? 'is-blocked' : tone === 'success' ? 'is-success' : '', passive ? 'is-passive' : '']
        .filter(Boolean).join(' ');
      showCard('notice', {
        cls, icon: tone === 'blocked' ? 'shield' : tone === 'success' ? 'check' : 'bag', title, subtitle,
        buttons: passive ? [] : [{ label: actionLabel, attr: 'data-recycle-notice-act', primary: true, run: () => finish(onAction) }],
        progress: false, durationMs, onEnd: () => api.hideAll(),
      });
    },

    hideAll() {
      stopCountdown();
      state = 'idle';
      ring.className = 'pavo-recycle-ring';
      backdrop.hidden = true;
      delete backdrop.dataset.dropMode;
      delete backdrop.dataset.dropZone;
      shelfGlow.className = 'pavo-drop-glow is-shelf';
      recycleGlow.className = 'pavo-drop-glow is-recycle';
      conceal(cue);
      clear(cue);
      conceal(card);
      clear(card);
      card.className = 'pavo-recycle-card';
      layoutChanged();
    },

    getNormalizedHitRect() {
      if (!api.isInteractiveVisible()) return null;
      const hr = host.getBoundingClientRect();
      const cr = card.getBoundingClientRect();
      if (!(hr.width > 0 && hr.height > 0 && cr.width > 0 && cr.height > 0)) return null;
      const x = Math.max(0, (cr.left - hr.left - 4) / hr.width);
      const y = Math.max(0, (cr.top - hr.top - 4) / hr.height);
      return {
        x, y, width: Math.min(1 - x, (cr.width + 8) / hr.width), height: Math.min(1 - y, (cr.height + 8) / hr.height),
      };
    },

    isInteractiveVisible() {
      return state !== 'idle' && !card.hidden && !card.classList.contains('is-passive');
    },

    getState: () => state,

    dispose() {
      api.hideAll();
      card.removeEventListener('pointerenter', onEnter);
      card.removeEventListener('pointerleave', onLeave);
      card.removeEventListener('pointerdown', stopPress);
      card.removeEventListener('mousedown', stopPress);
      backdrop.remove();
      layer.remove();
    },
  };

  function call(fn) {
    try {
      if (typeof fn === 'function') fn();
    } catch (err) {
      console.warn('fileRecycleUi: card action failed', err);
    }
  }

  function finish(fn) {
    api.hideAll();
    call(fn);
  }

  function showCard(nextState, { cls = '', icon, title, subtitle, buttons, progress, durationMs, onEnd }) {
    stopCountdown();
    backdrop.hidden = true;
    conceal(cue);
    ring.className = 'pavo-recycle-ring';
    state = nextState;
    card.className = `pavo-recycle-card${cls ? ` ${cls}` : ''}`;
    const text = h('div', { class: 'pavo-recycle-text' }, h('div', { class: 'pavo-recycle-title' }, title));
    if (subtitle) text.append(h('div', { class: 'pavo-recycle-sub' }, subtitle));
    const children = [h('div', { class: 'pavo-recycle-main' }, h('span', { class: 'pavo-recycle-card-icon' }, recycleIcon(icon)), text)];
    if (buttons.length) {
      children.push(h('div', { class: 'pavo-recycle-actions' }, buttons.map((b) => h('button', {
        type: 'button', class: `pavo-recycle-btn${b.primary ? ' is-primary' : ''}`, [b.attr]: true, title: b.tooltip,
        onclick: (ev) => {
          ev.stopPropagation();
          b.run();
        },
      }, b.icon ? recycleIcon(b.icon) : null, h('span', {}, b.label)))));
    }
    if (progress) children.push(h('div', { class: 'pavo-recycle-progress' }, h('div', { class: 'pavo-recycle-progress-bar' })));
    clear(card).append(...children);
    reveal(card);
    startCountdown(durationMs, onEnd);
    layoutChanged();
  }

  applyPetVars(DEFAULT_BOUNDS);
  return api;
}

export { createFileRecycleUi, petPositionVars };
