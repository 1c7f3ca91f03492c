// One colour picker popover per page: hue/saturation/value plane, hue track, hex and RGB fields, quick and
// recent swatches, and the screen sampler of the shell. Colours flow back through onInput and onCommit.
import { hexToHsv, hexToRgb, hsvToHex, normalizeHexColor, rgbToHex, rgbToHsv } from '../engine/colorUtils.js?v=5';
import { invoke, isShellDesktop } from './shellBridge.js?v=16';

const QUICK_PICKER_SWATCHES = Object.freeze(['#1e1d1b', '#fffdf9', '#f39c2b', '#f288a8', '#5da9e9', '#7bc950', '#9c82f2', '#e86f6a']);
const DEFAULT_COLOR = '#f39c2b';
const DEFAULT_HSV = Object.freeze({ h: 34, s: 0.82, v: 0.95 });
const MARGIN = 10;
const GAP = 6;
// The shell's sampler works on these desktops (the Linux one samples the X11 root window).
const SHELL_SAMPLER_UA = /Mac|Darwin|Windows|Win32|Win64|Linux|X11/i;

const st = {
  open: false, anchor: null, h: DEFAULT_HSV.h, s: DEFAULT_HSV.s, v: DEFAULT_HSV.v, color: DEFAULT_COLOR, dirty: false,
  svDrag: false, hueDrag: false, picking: false, opening: 0, pick: 0,
  onInput: null, onCommit: null, onClose: null, onRemoveRecent: null, onClearRecent: null, recent: [], group: null,
};
let ui = null;
let lastOutsideClose = 0;
let copyTimer = null;
let copied = false;
let recentReplaced = false;

const fnOr = (f) => (typeof f === 'function' ? f : null);
const clamp01 = (x) => Math.min(1, Math.max(0, x));
const pct = (x) => `${(x * 100).toFixed(2)}%`;
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

function node(tag, attrs = {}, text = null) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (k === 'class') el.className = v;
    else el.setAttribute(k, v);
  }
  if (text != null) el.textContent = text;
  return el;
}

function isScreenColorPickerSupported() {
  const ua = typeof navigator !== 'undefined' ? navigator.userAgent || '' : '';
  if (isShellDesktop() && SHELL_SAMPLER_UA.test(ua)) return true;
  return typeof window !== 'undefined' && typeof window.EyeDropper === 'function';
}

async function pickScreenColor() {
  const ua = typeof navigator !== 'undefined' ? navigator.userAgent || '' : '';
  if (isShellDesktop() && SHELL_SAMPLER_UA.test(ua)) {
    try {
      return normalizeHexColor(await invoke('pick_screen_color'));
    } catch {
      return null;
    }
  }
  if (typeof window !== 'undefined' && typeof window.EyeDropper === 'function') {
    try {
      const result = await new window.EyeDropper().open();
      return normalizeHexColor(result?.sRGBHex);
    } catch {
      return null;
    }
  }
  return null;
}

// ---- building ----

function field(cls, label, caption, attrs) {
  const input = node('input', { class: `cp-field ${cls}`, 'aria-label': label, ...attrs });
  const wrap = node('label', { class: 'cp-field-wrap' });
  wrap.append(input, node('span', { class: 'cp-field-cap' }, caption));
  return { wrap, input };
}

function build() {
  const pop = node('div', { class: 'cp-popover', role: 'dialog', 'aria-label': '自定义取色器' });
  pop.hidden = true;
  const head = node('div', { class: 'cp-head' });
  const dot = node('span', { class: 'cp-preview-dot' });
  const title = node('span', { class: 'cp-title' });
  const eye = node('button', { type: 'button', class: 'cp-eyedropper-btn', title: '屏幕吸管取色（可吸取屏幕任意位置）', 'aria-label': '屏幕吸管取色' });
  eye.innerHTML = '<svg viewBox="0 0 16 16" width="13" height="13" aria-hidden="true"><path d="M11 2.5l2.5 2.5-1.4 1.4-.8-.8-5.6 5.6H3.5v-2.2l5.6-5.6-.8-.8z" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/></svg>';
  const copy = node('button', { type: 'button', class: 'cp-copy-hex', title: '点击复制 HEX 色值' });
  const close = node('button', { type: 'button', class: 'cp-close', 'aria-label': '关闭取色器' }, '×');
  head.append(dot, title, eye, copy, close);
  const plane = node('div', { class: 'cp-sv-plane', tabindex: '0', 'aria-label': '饱和度与明度取色区' });
  const svThumb = node('span', { class: 'cp-sv-thumb' });
  plane.append(svThumb);
  const track = node('div', { class: 'cp-hue-track', tabindex: '0', 'aria-label': '色相滑条' });
  const hueThumb = node('span', { class: 'cp-hue-thumb' });
  track.append(hueThumb);
  const fields = node('div', { class: 'cp-fields' });
  const hex = field('cp-hex', 'HEX 色值', 'HEX', { type: 'text', maxlength: '7', spellcheck: 'false', autocomplete: 'off' });
  const num = { type: 'number', min: '0', max: '255', step: '1' };
  const r = field('cp-r', '红色 R', 'R', num);
  const g = field('cp-g', '绿色 G', 'G', num);
  const b = field('cp-b', '蓝色 B', 'B', num);
  fields.append(hex.wrap, r.wrap, g.wrap, b.wrap);
  const quick = node('div', { class: 'cp-swatches' });
  quick.append(node('span', { class: 'cp-swatches-label' }, '常用'));
  for (const c of QUICK_PICKER_SWATCHES) {
    const btn = node('button', { type: 'button', class: 'cp-mini-swatch', title: c.toUpperCase(), 'aria-label': `选择颜色 ${c}` });
    btn.dataset.hex = c;
    btn.style.background = c;
    btn.addEventListener('click', () => setFromHex(c, { commit: true }));
    quick.append(btn);
  }
  const recent = node('div', { class: 'cp-swatches cp-recent-row is-hidden' });
  const foot = node('div', { class: 'cp-foot' });
  const done = node('button', { type: 'button', class: 'cp-done-btn' }, '完成');
  foot.append(done);
  pop.append(head, plane, track, fields, quick, recent, foot);
  document.body.append(pop);
  ui = { pop, dot, title, eye, copy, close, plane, svThumb, track, hueThumb, hex: hex.input, rgb: [r.input, g.input, b.input], recent };
  bindDrags();
  bindHexField();
  bindRgbFields();
  eye.addEventListener('click', onEyeDropper);
  copy.addEventListener('click', onCopy);
  close.addEventListener('click', () => closeColorPicker(true));
  done.addEventListener('click', () => closeColorPicker(true));
  bindOutside();
}

// ---- rendering and changes ----

function render(source = '') {
  if (!ui) return;
  ui.plane.style.background = hsvToHex(st.h, 1, 1);
  ui.svThumb.style.left = pct(st.s);
  ui.svThumb.style.top = pct(1 - st.v);
  ui.hueThumb.style.left = pct(st.h / 360);
  ui.dot.style.background = st.color;
  if (!copied) ui.copy.textContent = st.color.toUpperCase();
  if (source !== 'hex' && document.activeElement !== ui.hex) {
    ui.hex.value = st.color.toUpperCase();
    ui.hex.classList.remove('is-invalid');
  }
  if (source !== 'rgb') {
    const rgb = hexToRgb(st.color);
    ['r', 'g', 'b'].forEach((k, i) => {
      if (document.activeElement !== ui.rgb[i]) ui.rgb[i].value = String(rgb[k]);
    });
  }
  const cur = st.color.toLowerCase();
  for (const btn of ui.pop.querySelectorAll('.cp-mini-swatch')) btn.classList.toggle('active', String(btn.dataset.hex).toLowerCase() === cur);
}

function finishChange(next, { input = true, commit = false, source = '' } = {}) {
  if (next !== st.color) st.dirty = true;
  st.color = next;
  render(source);
  if (input) st.onInput?.(st.color);
  if (commit) {
    st.dirty = false;
    st.onCommit?.(st.color);
  }
}

function setFromHsv(h, s, v, opts) {
  st.h = ((h % 360) + 360) % 360;
  st.s = clamp01(s);
  st.v = clamp01(v);
  finishChange(hsvToHex(st.h, st.s, st.v), opts);
}

// Greys keep the hue where it was, so the hue slider does not jump to red.
function adoptHex(hex) {
  const hsv = hexToHsv(hex);
  if (hsv.s > 0.0001) st.h = hsv.h;
  st.s = hsv.s;
  st.v = hsv.v;
}

function setFromHex(value, opts = {}) {
  const hex = normalizeHexColor(value);
  if (!hex) return false;
  adoptHex(hex);
  finishChange(hex, opts);
  return true;
}

// ---- plane and track ----

function bindDrag(el, flag, apply) {
  const end = (e) => {
    if (!st[flag]) return;
    st[flag] = false;
    try { if (e?.pointerId !== undefined) el.releasePointerCapture(e.pointerId); } catch { /* not captured */ }
    st.dirty = false;
    st.onCommit?.(st.color);
  };
  el.addEventListener('pointerdown', (e) => {
    if (!st.open) return;
    e.preventDefault();
    st[flag] = true;
    try { el.setPointerCapture(e.pointerId); } catch { /* capture is a nicety */ }
    apply(e);
  });
  el.addEventListener('pointermove', (e) => {
    if (!st[flag]) return;
    if (e.buttons === 0) end(e);
    else apply(e);
  });
  el.addEventListener('pointerup', end);
  el.addEventListener('pointercancel', end);
  el.addEventListener('lostpointercapture', end);
  return end;
}

function bindDrags() {
  const endSv = bindDrag(ui.plane, 'svDrag', (e) => {
    const r = ui.plane.getBoundingClientRect();
    if (!r.width || !r.height) return;
    setFromHsv(st.h, clamp01((e.clientX - r.left) / r.width), 1 - clamp01((e.clientY - r.top) / r.height));
  });
  const endHue = bindDrag(ui.track, 'hueDrag', (e) => {
    const r = ui.track.getBoundingClientRect();
    if (!r.width) return;
    const f = clamp01((e.clientX - r.left) / r.width);
    setFromHsv(f === 1 ? 359.5 : f * 360, st.s, st.v);
  });
  window.addEventListener('blur', () => {
    endSv();
    endHue();
  });
}

// ---- fields ----

function bindHexField() {
  const f = ui.hex;
  let typed = false;
  let remembered = st.color;
  f.addEventListener('focus', () => {
    remembered = st.color;
    typed = false;
  });
  f.addEventListener('input', () => {
    typed = true;
    const hex = normalizeHexColor(f.value);
    if (hex) {
      setFromHex(hex, { source: 'hex' });
      f.classList.remove('is-invalid');
    } else {
      f.classList.toggle('is-invalid', f.value.trim() !== '');
    }
  });
  const finish = () => {
    if (!st.open) return;
    const hex = normalizeHexColor(f.value);
    if (hex) {
      if (typed && (hex !== remembered || st.dirty)) setFromHex(hex, { commit: true, source: 'hex' });
      typed = false;
      remembered = hex;
      f.value = hex.toUpperCase();
    } else {
      typed = false;
      f.classList.remove('is-invalid');
      f.value = st.color.toUpperCase();
    }
  };
  f.addEventListener('change', finish);
  f.addEventListener('blur', finish);
  f.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    finish();
    f.blur();
  });
}

function bindRgbFields() {
  let edited = false;
  let remembered = st.color;
  const apply = (finishing) => {
    if (!st.open) return;
    if (finishing && !edited && !st.dirty) {
      render();
      return;
    }
    const [r, g, b] = ui.rgb.map((i) => {
      const n = Math.round(Number(i.value));
      return Number.isFinite(n) ? Math.min(255, Math.max(0, n)) : 0;
    });
    const hex = rgbToHex(r, g, b);
    const hsv = rgbToHsv(r, g, b);
    if (hsv.s > 0.0001) st.h = hsv.h;
    st.s = hsv.s;
    st.v = hsv.v;
    if (hex !== st.color || hex !== remembered) st.dirty = true;
    st.color = hex;
    render(finishing ? '' : 'rgb');
    st.onInput?.(st.color);
    if (finishing) {
      if (edited && st.dirty) st.onCommit?.(st.color);
      st.dirty = false;
      edited = false;
      remembered = hex;
    }
  };
  for (const input of ui.rgb) {
    input.addEventListener('focus', () => {
      remembered = st.color;
      edited = false;
    });
    input.addEventListener('input', () => {
      edited = true;
      apply(false);
    });
    input.addEventListener('change', () => apply(true));
    input.addEventListener('blur', () => apply(true));
  }
}

// ---- recent row ----

function buildRecentRow() {
  const row = ui.recent;
  const colors = (Array.isArray(st.recent) ? st.recent : []).map((c) => normalizeHexColor(c)).filter(Boolean);
  row.replaceChildren();
  if (colors.length === 0) {
    row.classList.add('is-hidden');
    return;
  }
  row.classList.remove('is-hidden');
  row.append(node('span', { class: 'cp-swatches-label' }, '最近'));
  const canRemove = Boolean(st.onRemoveRecent);
  for (const hex of colors) {
    const upper = hex.toUpperCase();
    const item = node('span', { class: 'cp-recent-item' });
    const sw = node('button', {
      type: 'button', class: 'cp-mini-swatch', title: `最近使用 ${upper}${canRemove ? '（右键可移除）' : ''}`, 'aria-label': `最近颜色 ${upper}`,
    });
    sw.dataset.hex = hex;
    sw.style.background = hex;
    sw.addEventListener('click', () => setFromHex(hex, { commit: true }));
    item.append(sw);
    if (canRemove) {
      sw.addEventListener('contextmenu', (e) => {
        e.preventDefault();
        removeRecent(hex);
      });
      const del = node('button', { type: 'button', class: 'cp-recent-del', title: `移除历史色 ${upper}`, 'aria-label': `移除最近颜色 ${upper}` }, '×');
      del.addEventListener('click', (e) => {
        e.stopPropagation();
        removeRecent(hex);
      });
      item.append(del);
    }
    row.append(item);
  }
  if (st.onClearRecent) {
    const clearBtn = node('button', { type: 'button', class: 'cp-recent-clear', title: '清空全部最近自定义颜色' }, '清空');
    clearBtn.addEventListener('click', (e) => {
      e.stopPropagation();
      recentReplaced = false;
      st.onClearRecent();
      if (!recentReplaced) {
        st.recent = [];
        buildRecentRow();
        position();
      }
    });
    row.append(clearBtn);
  }
  render();
}

function removeRecent(hex) {
  recentReplaced = false;
  st.onRemoveRecent?.(hex);
  if (recentReplaced || !st.open) return;
  st.recent = st.recent.filter((c) => normalizeHexColor(c) !== hex);
  buildRecentRow();
  if (ui.recent.classList.contains('is-hidden')) position();
}

function syncColorPickerRecentColors(list, group = null) {
  if (!st.open) return;
  if (group && group !== st.group) return;
  recentReplaced = true;
  st.recent = Array.isArray(list) ? list.slice() : [];
  buildRecentRow();
  position();
}

// ---- eye-dropper and copy ----

async function onEyeDropper() {
  if (!st.open || st.picking) return;
  const opening = st.opening;
  const pick = ++st.pick;
  st.picking = true;
  ui.eye.classList.add('is-picking');
  try {
    const hex = await pickScreenColor();
    if (hex && st.open && st.opening === opening) setFromHex(hex, { commit: true });
  } finally {
    if (st.pick === pick) {
      st.picking = false;
      ui.eye.classList.remove('is-picking');
    }
  }
}

// "已复制" only after the clipboard took the text.
async function onCopy() {
  const text = st.color.toUpperCase();
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    return;
  }
  copied = true;
  ui.copy.textContent = '已复制';
  ui.copy.classList.add('is-copied');
  clearTimeout(copyTimer);
  copyTimer = setTimeout(() => {
    copied = false;
    ui.copy.classList.remove('is-copied');
    ui.copy.textContent = st.color.toUpperCase();
  }, 950);
}

// ---- outside presses, keys, scroll ----

function pressInside(target) {
  if (!(target instanceof Node)) return false;
  if (ui.pop.contains(target)) return true;
  const a = st.anchor;
  if (!a) return false;
  if (a.contains(target)) return true;
  const card = a.closest('.gear-color-card');
  if (card && card.contains(target)) return true;
  const label = a.closest('label');
  return Boolean(label && label.contains(target));
}

function bindOutside() {
  document.addEventListener('pointerdown', (e) => {
    if (!st.open || st.picking || pressInside(e.target)) return;
    lastOutsideClose = now();
    closeColorPicker(true);
  }, true);
  document.addEventListener('keydown', (e) => {
    if (!st.open || e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    if (st.picking) return;
    lastOutsideClose = now();
    closeColorPicker(true);
  }, true);
  window.addEventListener('resize', () => { if (st.open) position(); });
  document.addEventListener('scroll', (e) => {
    if (!st.open || !st.anchor || st.picking) return;
    if (e.target instanceof Node && ui.pop.contains(e.target)) return;
    const r = st.anchor.getBoundingClientRect();
    const vw = window.innerWidth || 520;
    const vh = window.innerHeight || 560;
    if ((!r.width && !r.height) || r.bottom <= 0 || r.top >= vh || r.right <= 0 || r.left >= vw) closeColorPicker(true);
    else position();
  }, true);
}

function position() {
  if (!st.open || !st.anchor || !ui) return;
  const vw = window.innerWidth || 520;
  const vh = window.innerHeight || 560;
  const pw = ui.pop.offsetWidth || 236;
  const ph = ui.pop.offsetHeight || 280;
  const a = st.anchor.getBoundingClientRect();
  let left = a.left;
  if (left + pw + MARGIN > vw) left = Math.max(MARGIN, vw - pw - MARGIN);
  if (left < MARGIN) left = MARGIN;
  let top = a.bottom + GAP;
  if (top + ph + MARGIN > vh) {
    const above = a.top - ph - GAP;
    top = above >= MARGIN ? above : Math.max(MARGIN, vh - ph - MARGIN);
  }
  ui.pop.style.left = `${Math.round(left)}px`;
  ui.pop.style.top = `${Math.round(top)}px`;
}

// ---- open and close ----

function openColorPicker(anchor, options = {}) {
  if (!anchor) return;
  if (st.open && st.anchor === anchor) {
    closeColorPicker(true);
    return;
  }
  if (st.open) closeColorPicker(true);
  if (!ui) build();
  const o = options || {};
  const color = normalizeHexColor(o.value) || DEFAULT_COLOR;
  const hsv = hexToHsv(color) || DEFAULT_HSV;
  Object.assign(st, {
    open: true, opening: st.opening + 1, anchor, color, h: hsv.h, s: hsv.s, v: hsv.v, dirty: false,
    onInput: fnOr(o.onInput), onCommit: fnOr(o.onCommit), onClose: fnOr(o.onClose),
    onRemoveRecent: fnOr(o.onRemoveRecent), onClearRecent: fnOr(o.onClearRecent),
    recent: Array.isArray(o.recentColors) ? o.recentColors.slice() : [],
    group: typeof o.recentGroup === 'string' && o.recentGroup ? o.recentGroup : null,
  });
  ui.title.textContent = typeof o.title === 'string' && o.title ? o.title : '自定义颜色';
  ui.eye.hidden = !isScreenColorPickerSupported();
  ui.eye.classList.toggle('is-picking', st.picking);
  buildRecentRow();
  render();
  anchor.classList.add('is-open');
  ui.pop.hidden = false;
  position();
  const opening = st.opening;
  requestAnimationFrame(() => {
    if (st.open && st.opening === opening) ui.pop.classList.add('is-visible');
  });
}

function closeColorPicker(commit = true) {
  if (!st.open) return;
  if (commit && st.dirty) {
    st.dirty = false;
    st.onCommit?.(st.color);
  }
  const focusInside = ui.pop.contains(document.activeElement);
  const { anchor, onClose } = st;
  Object.assign(st, {
    open: false, opening: st.opening + 1, anchor: null, svDrag: false, hueDrag: false,
    onInput: null, onCommit: null, onClose: null, onRemoveRecent: null, onClearRecent: null, recent: [], group: null,
  });
  anchor?.classList.remove('is-open');
  ui.pop.classList.remove('is-visible');
  ui.pop.hidden = true;
  if (focusInside) anchor?.focus({ preventScroll: true });
  onClose?.();
}

const isColorPickerOpen = () => st.open;

function wasColorPickerClosedRecently(spanMs = 260) {
  return lastOutsideClose > 0 && now() - lastOutsideClose < spanMs;
}

function syncColorPickerExternalValue(anchor, color) {
  if (!st.open || st.anchor !== anchor || st.svDrag || st.hueDrag) return;
  const hex = normalizeHexColor(color);
  if (!hex || hex === st.color) return;
  adoptHex(hex);
  st.color = hex;
  st.dirty = true;
  render();
}

function setSwatchButtonColor(button, color) {
  const hex = normalizeHexColor(color);
  if (!button || !hex) return;
  button.dataset.color = hex;
  button.style.background = hex;
  const label = button.closest('.gear-color-card')?.querySelector('.gear-color-hex');
  if (label) label.textContent = hex.toUpperCase();
  syncColorPickerExternalValue(button, hex);
}

function getSwatchButtonColor(button, fallback = DEFAULT_COLOR) {
  return normalizeHexColor(button?.dataset?.color) || fallback;
}

export {
  QUICK_PICKER_SWATCHES, closeColorPicker, getSwatchButtonColor, isColorPickerOpen, isScreenColorPickerSupported, openColorPicker,
  pickScreenColor, setSwatchButtonColor, syncColorPickerExternalValue, syncColorPickerRecentColors, wasColorPickerClosedRecently,
};
