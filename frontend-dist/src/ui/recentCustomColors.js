// Lists of recently used custom colours: newest first, no repeats, kept in local storage per palette.
import { normalizeHexColor } from '../engine/colorUtils.js?v=5';

const MAX_RECENT_CUSTOM_COLORS = 5;
const RECENT_SHOP_COLORS_KEY = 'pawvella_recent_shop_colors_v1';
const RECENT_DESK_COLORS_KEY = 'pawvella_recent_desk_colors_v1';
const RECENT_OUTLINE_COLORS_KEY = 'pawvella_recent_outline_colors_v1';
const RECENT_NOTES_COLORS_KEY = 'pawvella_recent_notes_colors_v1';

const RECENT_CLASSES = Object.freeze({
  label: 'cp-recent-label', item: 'cp-recent-item', swatch: 'cp-recent-swatch', del: 'cp-recent-del', clear: 'cp-recent-clear',
});

function clampLimit(limit) {
  const n = Number(limit);
  if (typeof limit !== 'number' || !Number.isFinite(n)) return MAX_RECENT_CUSTOM_COLORS;
  return Math.min(8, Math.max(1, Math.round(n)));
}

// Only a text that starts with "#" counts as a colour here.
function normalizeShortcutHex(value) {
  if (typeof value !== 'string') return null;
  const t = value.trim();
  return t.startsWith('#') ? normalizeHexColor(t) : null;
}

function sanitizeRecentColors(list, limit = MAX_RECENT_CUSTOM_COLORS) {
  const max = clampLimit(limit);
  const out = [];
  if (!Array.isArray(list)) return out;
  for (const entry of list) {
    if (out.length >= max) break;
    const hex = normalizeShortcutHex(entry);
    if (hex && !out.includes(hex)) out.push(hex);
  }
  return out;
}

function pushRecentCustomColor(list, color, { limit = MAX_RECENT_CUSTOM_COLORS, excludeSet = null } = {}) {
  const clean = sanitizeRecentColors(list, limit);
  const hex = normalizeShortcutHex(color);
  if (!hex || (excludeSet && excludeSet.has(hex))) return clean;
  return [hex, ...clean.filter((c) => c !== hex)].slice(0, clampLimit(limit));
}

function removeRecentCustomColor(list, color, { limit = MAX_RECENT_CUSTOM_COLORS } = {}) {
  const clean = sanitizeRecentColors(list, limit);
  const hex = normalizeShortcutHex(color);
  return hex ? clean.filter((c) => c !== hex) : clean;
}

function defaultStorage() {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function loadRecentCustomColors(key, storage = defaultStorage(), limit = MAX_RECENT_CUSTOM_COLORS) {
  if (!storage) return [];
  try {
    const text = storage.getItem(key);
    return text == null ? [] : sanitizeRecentColors(JSON.parse(text), limit);
  } catch {
    return [];
  }
}

function saveRecentCustomColors(key, list, storage = defaultStorage(), limit = MAX_RECENT_CUSTOM_COLORS) {
  const clean = sanitizeRecentColors(list, limit);
  try {
    storage?.setItem(key, JSON.stringify(clean));
  } catch {
    // the list in memory stays the new one
  }
  return clean;
}

function clearRecentCustomColors(key, storage = defaultStorage()) {
  try {
    storage?.setItem(key, '[]');
  } catch {
    // nothing to keep
  }
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text != null) node.textContent = text;
  return node;
}

function renderRemovableRecentSwatches({
  containerEl, colors, activeHex = '', labelText = '最近自定义', applyTitleFn = null, onApply, onRemove, onClear, classes = {},
} = {}) {
  if (!containerEl) return;
  const c = { ...RECENT_CLASSES, ...classes };
  const list = Array.isArray(colors) ? colors : [];
  containerEl.replaceChildren();
  if (list.length === 0) {
    containerEl.classList.add('is-hidden');
    return;
  }
  containerEl.classList.remove('is-hidden');
  containerEl.append(el('span', c.label, labelText));
  const active = String(activeHex || '').toLowerCase();
  const titleOf = typeof applyTitleFn === 'function' ? applyTitleFn : (hex) => `一键复用 ${hex.toUpperCase()}`;
  for (const hex of list) {
    const upper = String(hex).toUpperCase();
    const item = el('span', c.item);
    const swatch = el('button', c.swatch);
    swatch.type = 'button';
    if (String(hex).toLowerCase() === active) swatch.classList.add('active');
    swatch.style.background = hex;
    swatch.title = `${titleOf(hex)}（右键可移除）`;
    swatch.setAttribute('aria-label', `最近自定义颜色 ${upper}`);
    swatch.addEventListener('click', () => onApply?.(hex));
    swatch.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      onRemove?.(hex);
    });
    const del = el('button', c.del, '×');
    del.type = 'button';
    del.title = `移除历史色 ${upper}`;
    del.setAttribute('aria-label', `移除最近自定义颜色 ${upper}`);
    del.addEventListener('click', (e) => {
      e.stopPropagation();
      onRemove?.(hex);
    });
    item.append(swatch, del);
    containerEl.append(item);
  }
  const clearBtn = el('button', c.clear, '清空');
  clearBtn.type = 'button';
  clearBtn.title = '清空全部最近自定义颜色';
  clearBtn.addEventListener('click', () => onClear?.());
  containerEl.append(clearBtn);
}

const sameList = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

function createRecentColorStore({
  storageKey, storage = defaultStorage(), excludeSet = null, limit = MAX_RECENT_CUSTOM_COLORS, pickerGroup = null, syncPicker = null, onChange = null,
} = {}) {
  let colors = loadRecentCustomColors(storageKey, storage, limit);
  const notify = () => {
    if (typeof onChange === 'function') onChange(colors.slice());
    if (typeof syncPicker === 'function' && pickerGroup) syncPicker(colors.slice(), pickerGroup);
  };
  const store = {
    getColors: () => colors.slice(),
    record(color) {
      const next = pushRecentCustomColor(colors, color, { limit, excludeSet });
      if (!sameList(next, colors)) colors = saveRecentCustomColors(storageKey, next, storage, limit);
      notify();
      return colors.slice();
    },
    remove(color) {
      const next = removeRecentCustomColor(colors, color, { limit });
      if (next.length !== colors.length) colors = saveRecentCustomColors(storageKey, next, storage, limit);
      notify();
      return colors.slice();
    },
    clear() {
      if (colors.length === 0) return;
      clearRecentCustomColors(storageKey, storage);
      colors = [];
      notify();
    },
    render(options = {}) {
      renderRemovableRecentSwatches({
        ...options, colors, onRemove: (hex) => store.remove(hex), onClear: () => store.clear(),
      });
    },
  };
  return store;
}

export {
  MAX_RECENT_CUSTOM_COLORS, RECENT_DESK_COLORS_KEY, RECENT_NOTES_COLORS_KEY, RECENT_OUTLINE_COLORS_KEY, RECENT_SHOP_COLORS_KEY,
  clearRecentCustomColors, createRecentColorStore, loadRecentCustomColors, normalizeShortcutHex, pushRecentCustomColor,
  removeRecentCustomColor, renderRemovableRecentSwatches, sanitizeRecentColors, saveRecentCustomColors,
};
