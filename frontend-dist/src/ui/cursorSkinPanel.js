// The settings page's cursor card: status, the 15 animated roles, a larger preview with a click-bounce
// demonstration, and the controls of the cursor settings. It only edits settings; the pet page applies them.
import {
  CURSOR_OFFICIAL_SKINS, CURSOR_OUTLINE_MODES, CURSOR_ROLES, CURSOR_ROLE_MAP, CURSOR_SIZES, CURSOR_STYLES,
  buildCursorPetProfile, resolveCursorSkinTarget, snapCursorSize,
} from '../engine/cursorRoles.js?v=1';
import { ensureCursorSpriteReady, isCursorSpriteLoaded, renderCursorFrame } from '../engine/cursorArtEngine.js?v=1';

const PLATFORM_HINT = 'Windows 内存态替换全局 15 态动态指针（左/右/中键拍爪弹跳，全屏游戏自动跳过），关闭开关或退出瞬间无痕恢复原指针';
const FRAME_MS = 166;
const BOUNCE_MS = 140;

function resolveCursorPreviewMetrics(size, zoom) {
  const actualPx = snapCursorSize(size);
  const canZoom = actualPx < 96;
  const isZoomed = Boolean(zoom) && canZoom;
  const displayPx = isZoomed ? 96 : actualPx;
  return { actualPx, displayPx, isZoomed, canZoom, badgeText: `${actualPx}${isZoomed ? 'px↑' : 'px'}` };
}

// The bounce transform e ms into a demonstration, or "" once it is over.
function bounceTransform(e) {
  if (!(e >= 0) || e >= BOUNCE_MS) return '';
  const r = Math.sin((Math.PI * e) / BOUNCE_MS);
  return `scale(${(1 + 0.14 * r).toFixed(4)}, ${(1 - 0.12 * r).toFixed(4)})`;
}

const noop = () => {};
const pressed = (el, on) => {
  el.classList.toggle('active', on);
  el.setAttribute('aria-pressed', String(on));
};

function mountCursorSkinPanel({
  rootEl, getConfig, getSkinById, onPatchConfig, onRestoreSystemCursors, onForceDisableNative, showToast, isPanelVisible,
} = {}) {
  if (!rootEl) return { sync: noop, setVisible: noop, destroy: noop };
  const $ = (sel) => rootEl.querySelector(sel);
  const $$ = (sel) => [...rootEl.querySelectorAll(sel)];
  const cfg = () => (typeof getConfig === 'function' ? getConfig() : null) || {};
  const patch = (p) => onPatchConfig?.(p);
  const toast = (t) => showToast?.(t);
  const el = {
    enabled: $('#s-cursor-enabled-btn'), pill: $('#s-cursor-status-pill'), wrap: $('#s-cursor-stage-wrap'),
    canvas: $('#s-cursor-stage-canvas'), role: $('#s-cursor-stage-role'), badge: $('#s-cursor-stage-size-badge'),
    zoom: $('#s-cursor-zoom-btn'), hotspot: $('#s-cursor-hotspot-btn'), grid: $('#s-cursor-role-grid'),
    pinnedRow: $('#s-cursor-pinned-row'), pinnedSel: $('#s-cursor-pinned-sel'), macOpts: $('#s-cursor-mac-opts'),
    bounce: $('#s-cursor-mac-bounce-chk'), hint: $('#s-cursor-platform-hint'), restore: $('#s-cursor-restore-btn'),
    note: $('#s-cursor-custom-note'), switchPinned: $('#s-cursor-switch-pinned-btn'),
  };
  const st = {
    role: 'pointer', bg: 'light', zoom: false, hotspot: false, visible: false, frame: 0, lastStep: 0, bounceAt: -1,
    pinnedKey: '', thumbKey: '', raf: 0, destroyed: false, view: null,
  };

  function resolveView() {
    const config = cfg();
    const target = resolveCursorSkinTarget(config, getSkinById);
    const profile = target.profile || target.previewProfile || buildCursorPetProfile({}, config);
    return { config, target, c: target.cursorCfg, profile };
  }

  // ---- drawing ----
  function drawPreview() {
    const v = st.view;
    const ctx = el.canvas?.getContext('2d');
    if (!v || !ctx) return;
    renderCursorFrame(ctx, st.role, st.frame, v.profile, { styleId: v.c.cursorSkinStyle, outlineMode: v.c.cursorSkinOutline, showHotspot: st.hotspot });
  }

  function drawThumbs() {
    const v = st.view;
    if (!v || !el.grid) return;
    const { profile: p, c } = v;
    const loaded = isCursorSpriteLoaded(p.species, c.cursorSkinStyle);
    const key = JSON.stringify([loaded, c.cursorSkinStyle, p.skinId, p.fur, p.eyeLeft, p.eyeRight, c.cursorSkinOutline]);
    if (key === st.thumbKey) return;
    st.thumbKey = key;
    for (const tile of el.grid.querySelectorAll('.cursor-role-tile')) {
      const ctx = tile.querySelector('canvas')?.getContext('2d');
      if (ctx) renderCursorFrame(ctx, tile.dataset.roleId, 0, p, { styleId: c.cursorSkinStyle, outlineMode: c.cursorSkinOutline });
    }
    if (!loaded) {
      const { species } = p;
      const style = c.cursorSkinStyle;
      ensureCursorSpriteReady(species, style).then(() => {
        if (st.destroyed || !st.visible || !st.view) return;
        if (st.view.profile.species !== species || st.view.c.cursorSkinStyle !== style) return;
        st.thumbKey = '';
        drawThumbs();
        drawPreview();
      });
    }
  }

  function tick(now) {
    st.raf = 0;
    if (st.destroyed || !st.visible) return;
    if (now - st.lastStep >= FRAME_MS) {
      st.lastStep = now;
      st.frame += 1;
      drawPreview();
    }
    if (st.bounceAt >= 0 && el.canvas) {
      const t = bounceTransform(now - st.bounceAt);
      el.canvas.style.transform = t;
      if (!t) st.bounceAt = -1;
    }
    st.raf = requestAnimationFrame(tick);
  }
  const startLoop = () => { if (!st.raf && st.visible && !st.destroyed) st.raf = requestAnimationFrame(tick); };
  function stopLoop() {
    if (st.raf) cancelAnimationFrame(st.raf);
    st.raf = 0;
    stopBounce();
  }
  function stopBounce() {
    st.bounceAt = -1;
    if (el.canvas) el.canvas.style.transform = '';
  }
  function startBounce() {
    if (!st.visible || cfg().cursorSkinMacClickBounce === false) return;
    st.bounceAt = performance.now();
    startLoop();
  }

  // ---- rendering the controls ----
  function renderRoleLabels() {
    const r = CURSOR_ROLE_MAP[st.role] || CURSOR_ROLES[0];
    if (el.role) el.role.textContent = r.label;
    if (el.grid) for (const t of el.grid.children) {
      const on = t.dataset.roleId === st.role;
      t.classList.toggle('is-active', on);
      t.setAttribute('aria-pressed', String(on));
    }
  }

  function renderSize() {
    const m = resolveCursorPreviewMetrics(st.view.c.cursorSkinSize, st.zoom);
    if (!m.canZoom) st.zoom = false;
    if (el.canvas) {
      el.canvas.style.width = `${m.displayPx}px`;
      el.canvas.style.height = `${m.displayPx}px`;
    }
    if (el.wrap) {
      el.wrap.dataset.previewSize = String(m.actualPx);
      el.wrap.dataset.previewZoom = m.isZoomed ? 'zoom' : 'actual';
    }
    if (el.badge) {
      el.badge.textContent = m.badgeText;
      el.badge.classList.toggle('is-zoomed', m.isZoomed);
    }
    if (el.zoom) {
      el.zoom.disabled = !m.canZoom;
      pressed(el.zoom, m.isZoomed);
    }
  }

  function renderPinned(c) {
    if (el.pinnedRow) el.pinnedRow.hidden = c.cursorSkinSource !== 'pinned_skin';
    if (!el.pinnedSel) return;
    const key = CURSOR_OFFICIAL_SKINS.map((s) => `${s.id}:${s.name}`).join('|');
    if (key !== st.pinnedKey) {
      st.pinnedKey = key;
      el.pinnedSel.replaceChildren(...CURSOR_OFFICIAL_SKINS.map((s) => {
        const o = document.createElement('option');
        o.value = s.id;
        o.textContent = s.name;
        return o;
      }));
    }
    el.pinnedSel.value = c.cursorSkinPinnedId;
  }

  function sync() {
    if (st.destroyed) return;
    st.view = resolveView();
    const { c, target, profile } = st.view;
    const on = c.cursorSkinEnabled;
    const ok = target.supported;
    if (el.enabled) {
      pressed(el.enabled, on);
      const label = el.enabled.querySelector('.switch-state') || el.enabled;
      label.textContent = on ? '已开启' : '已关闭';
    }
    if (el.pill) {
      el.pill.classList.toggle('is-admin', on && ok);
      el.pill.classList.toggle('is-warn', !ok);
      el.pill.textContent = !ok ? (on ? '已暂停 · 自定义暂不支持' : '自定义暂不支持') : on ? `生效中 · ${profile.name}` : '未开启';
    }
    if (el.note) el.note.hidden = ok;
    const groups = [['cursorSource', c.cursorSkinSource, 'follow_pet'], ['cursorStyle', c.cursorSkinStyle, 'meme'],
      ['cursorSize', String(c.cursorSkinSize), null], ['cursorOutline', c.cursorSkinOutline, 'none']];
    for (const [data, value, fallback] of groups) {
      const attr = data.replace(/[A-Z]/g, (x) => `-${x.toLowerCase()}`);
      for (const b of $$(`[data-${attr}]`)) pressed(b, (b.dataset[data] || fallback) === value);
    }
    renderPinned(c);
    if (el.macOpts) el.macOpts.hidden = false;
    if (el.bounce) el.bounce.checked = c.cursorSkinMacClickBounce !== false;
    if (el.hint) el.hint.textContent = PLATFORM_HINT;
    if (el.restore) el.restore.hidden = false;
    renderRoleLabels();
    renderSize();
    if (st.visible) {
      drawThumbs();
      drawPreview();
      startLoop();
    } else stopLoop();
  }

  // ---- mounting ----
  if (el.grid) {
    el.grid.replaceChildren();
    for (const r of CURSOR_ROLES) {
      const tile = document.createElement('button');
      tile.type = 'button';
      tile.className = 'cursor-role-tile';
      tile.dataset.roleId = r.id;
      tile.title = `${r.label}（${r.frames} 帧动画）`;
      const thumb = document.createElement('canvas');
      thumb.className = 'cursor-role-thumb';
      thumb.width = 40;
      thumb.height = 40;
      const label = document.createElement('span');
      label.className = 'cursor-role-label';
      label.textContent = r.shortLabel;
      tile.append(thumb, label);
      const select = () => {
        if (st.role === r.id) return;
        st.role = r.id;
        st.frame = 0;
        renderRoleLabels();
        drawPreview();
      };
      tile.addEventListener('pointerenter', select);
      tile.addEventListener('click', select);
      el.grid.append(tile);
    }
  }
  if (el.canvas) {
    el.canvas.width = 128;
    el.canvas.height = 128;
  }

  const listeners = [];
  const on = (node, type, fn) => {
    if (!node) return;
    node.addEventListener(type, fn);
    listeners.push([node, type, fn]);
  };
  on(el.enabled, 'click', () => {
    const next = !(cfg().cursorSkinEnabled === true);
    if (!next) onForceDisableNative?.();
    patch({ cursorSkinEnabled: next });
    toast(next ? '已开启桌宠鼠标指针皮肤' : '已关闭并恢复系统默认指针');
  });
  on(el.switchPinned, 'click', () => {
    patch({ cursorSkinSource: 'pinned_skin' });
    toast('已切换为固定官方动物形象');
  });
  for (const b of $$('[data-cursor-bg]')) {
    on(b, 'click', () => {
      st.bg = b.dataset.cursorBg || 'light';
      for (const x of $$('[data-cursor-bg]')) pressed(x, (x.dataset.cursorBg || 'light') === st.bg);
      if (el.wrap) el.wrap.dataset.bg = st.bg;
    });
  }
  on(el.zoom, 'click', () => {
    if (!resolveCursorPreviewMetrics(st.view.c.cursorSkinSize, true).canZoom) return;
    st.zoom = !st.zoom;
    renderSize();
  });
  on(el.hotspot, 'click', () => {
    st.hotspot = !st.hotspot;
    pressed(el.hotspot, st.hotspot);
    drawPreview();
  });
  for (const b of $$('[data-cursor-source]')) on(b, 'click', () => patch({ cursorSkinSource: b.dataset.cursorSource === 'pinned_skin' ? 'pinned_skin' : 'follow_pet' }));
  on(el.pinnedSel, 'change', () => {
    if (el.pinnedSel.value) patch({ cursorSkinPinnedId: el.pinnedSel.value, cursorSkinSource: 'pinned_skin' });
  });
  for (const b of $$('[data-cursor-style]')) on(b, 'click', () => { if (CURSOR_STYLES.includes(b.dataset.cursorStyle)) patch({ cursorSkinStyle: b.dataset.cursorStyle }); });
  for (const b of $$('[data-cursor-size]')) {
    on(b, 'click', () => {
      const n = Number(b.dataset.cursorSize);
      if (!CURSOR_SIZES.includes(n)) return;
      st.zoom = false;
      st.view = { ...st.view, c: { ...st.view.c, cursorSkinSize: n } };
      renderSize();
      patch({ cursorSkinSize: n });
    });
  }
  for (const b of $$('[data-cursor-outline]')) on(b, 'click', () => { if (CURSOR_OUTLINE_MODES.includes(b.dataset.cursorOutline)) patch({ cursorSkinOutline: b.dataset.cursorOutline }); });
  on(el.bounce, 'change', () => {
    patch({ cursorSkinMacClickBounce: el.bounce.checked });
    if (el.bounce.checked) startBounce();
    else stopBounce();
  });
  on(el.restore, 'click', () => {
    onForceDisableNative?.();
    onRestoreSystemCursors?.();
    toast('已立即恢复系统默认鼠标指针');
  });
  on(el.wrap, 'mousedown', (e) => {
    if (e.button > 2) return;
    if (e.button === 1) e.preventDefault();
    if (el.bounce && !el.bounce.checked) return;
    startBounce();
  });
  on(el.wrap, 'contextmenu', (e) => e.preventDefault());

  st.visible = typeof isPanelVisible === 'function' ? Boolean(isPanelVisible()) : false;
  sync();

  return {
    sync,
    setVisible(visible) {
      if (st.destroyed) return;
      const v = Boolean(visible);
      if (v === st.visible) return;
      st.visible = v;
      if (v) {
        st.thumbKey = '';
        sync();
      } else stopLoop();
    },
    destroy() {
      st.destroyed = true;
      stopLoop();
      for (const [node, type, fn] of listeners) node.removeEventListener(type, fn);
    },
  };
}

export { PLATFORM_HINT, bounceTransform, mountCursorSkinPanel, resolveCursorPreviewMetrics };
