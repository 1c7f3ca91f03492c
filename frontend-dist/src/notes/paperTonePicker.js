// The paper tone popover (four presets, the recent custom colours, the custom button) and the custom
// colour dialog on the shared colour picker, with the notes' recent colours in local storage.
import { PAPER_TONE_PRESETS, getPaperToneLabel } from './paperTones.js';
import { hexLuminance, normalizeHexColor } from '../engine/colorUtils.js?v=5';
import {
  RECENT_NOTES_COLORS_KEY, loadRecentCustomColors, saveRecentCustomColors, pushRecentCustomColor, removeRecentCustomColor,
} from '../ui/recentCustomColors.js?v=6';

const POPOVER_W = 214;
const POPOVER_H = 168;
const GAP = 6;
const EDGE = 8;
const DEFAULT_CUSTOM = '#f6eedb';
const isPreset = (tone) => PAPER_TONE_PRESETS.some((p) => p.id === tone);
const customOf = (tone) => (isPreset(tone) ? null : normalizeHexColor(tone));

function createNotesPaperTonePicker({
  popoverEl, onBeforeOpen = () => {}, getRecentColors = () => [], onRemoveRecent = () => {}, onClearRecent = () => {},
  win = globalThis.window,
} = {}) {
  const doc = popoverEl.ownerDocument;
  let open = null; // {anchor, tone, onSelect, onOpenCustom, onAfterClose, customBtnId}
  const make = (tag, cls, text) => {
    const n = doc.createElement(tag);
    if (cls) n.className = cls;
    if (text !== undefined) n.textContent = text;
    return n;
  };

  function close(focusAnchor = true, { silent = false } = {}) {
    if (!open) return;
    const o = open;
    open = null;
    popoverEl.hidden = true;
    o.anchor.setAttribute('aria-expanded', 'false');
    if (focusAnchor) o.anchor.focus?.();
    if (!silent) o.onAfterClose?.();
  }

  function build() {
    const { tone } = open;
    const custom = customOf(tone);
    popoverEl.replaceChildren();
    popoverEl.classList.add('tone-popover');
    popoverEl.append(make('div', 'tone-section', '经典纸色'));
    const presets = make('div', 'tone-presets');
    presets.setAttribute('role', 'radiogroup');
    for (const p of PAPER_TONE_PRESETS) {
      const b = make('button', `tone-preset${p.id === tone ? ' is-current' : ''}`);
      b.type = 'button';
      b.dataset.tone = p.id;
      b.setAttribute('role', 'radio');
      b.setAttribute('aria-checked', String(p.id === tone));
      const sw = make('span', 'tone-preset-swatch');
      sw.style.background = p.swatch.glossy;
      b.append(sw, make('span', '', p.shortLabel), make('span', 'tone-check', p.id === tone ? '✓' : ''));
      b.addEventListener('click', () => choose(p.id));
      presets.append(b);
    }
    popoverEl.append(presets);
    const recent = getRecentColors();
    if (recent.length) {
      const head = make('div', 'tone-section tone-recent-head');
      head.append(make('span', '', '最近自定义'));
      const clear = make('button', 'tone-recent-clear', '清空');
      clear.type = 'button';
      clear.title = '清空最近自定义纸色';
      clear.addEventListener('click', () => {
        onClearRecent();
        build();
      });
      head.append(clear);
      const row = make('div', 'tone-recent');
      for (const raw of recent) {
        const hex = raw.toLowerCase();
        const item = make('span', 'tone-recent-item');
        const sw = make('button', `tone-recent-swatch${hexLuminance(hex, 0.75) < 0.34 ? ' is-dark' : ''}${hex === custom ? ' is-current' : ''}`);
        sw.type = 'button';
        sw.dataset.color = hex;
        sw.style.background = hex;
        sw.title = `${hex.toUpperCase()}（右键移除）`;
        sw.addEventListener('click', () => choose(hex));
        sw.addEventListener('contextmenu', (e) => {
          e.preventDefault();
          onRemoveRecent(hex);
          build();
        });
        const del = make('button', 'tone-recent-del', '×');
        del.type = 'button';
        del.title = `移除 ${hex.toUpperCase()}`;
        del.addEventListener('click', () => {
          onRemoveRecent(hex);
          build();
        });
        item.append(sw, del);
        row.append(item);
      }
      popoverEl.append(head, row);
    }
    popoverEl.append(make('div', 'tone-divider'));
    const customBtn = make('button', 'tone-custom-btn');
    customBtn.type = 'button';
    if (open.customBtnId) customBtn.id = open.customBtnId;
    const dot = make('span', 'tone-custom-dot');
    dot.style.background = custom ?? 'conic-gradient(#f6c, #fc6, #6cf, #f6c)';
    customBtn.append(dot, make('span', '', custom ? `自定义 ${custom.toUpperCase()}` : '自定义颜色…'));
    customBtn.addEventListener('click', () => {
      const { anchor, onOpenCustom } = open;
      close(false, { silent: true });
      onOpenCustom?.(anchor);
    });
    popoverEl.append(customBtn);
  }

  function choose(tone) {
    const { onSelect } = open;
    close(true);
    onSelect?.(tone);
  }

  function place() {
    const r = open.anchor.getBoundingClientRect();
    const vw = win.innerWidth;
    const vh = win.innerHeight;
    const w = Math.min(popoverEl.offsetWidth || POPOVER_W, Math.max(180, vw - 2 * EDGE));
    const h = popoverEl.offsetHeight || POPOVER_H;
    const left = Math.max(EDGE, Math.min(r.left, vw - EDGE - w));
    const below = vh - r.bottom - GAP;
    const above = r.top - GAP;
    const flipped = !(below >= h || below >= above);
    popoverEl.style.left = `${Math.round(left)}px`;
    popoverEl.style.top = `${Math.round(flipped ? r.top - GAP - h : r.bottom + GAP)}px`;
    popoverEl.classList.toggle('is-flipped', flipped);
  }

  function openForAnchor({ anchorEl, currentTone, onSelect, onOpenCustom, onAfterClose, customBtnId } = {}) {
    if (open && open.anchor === anchorEl) {
      close(true);
      return;
    }
    if (open) close(false, { silent: true });
    onBeforeOpen();
    open = { anchor: anchorEl, tone: currentTone, onSelect, onOpenCustom, onAfterClose, customBtnId };
    anchorEl.setAttribute('aria-expanded', 'true');
    build();
    popoverEl.hidden = false;
    place();
  }

  const containsElement = (node) => !!node && (popoverEl.contains(node) || !!open?.anchor.contains(node));
  const onPointerDown = (e) => {
    if (open && !containsElement(e.target)) close(false);
  };
  doc.addEventListener('pointerdown', onPointerDown, true);
  win.addEventListener('resize', () => {
    if (open) place();
  });
  popoverEl.hidden = true;

  return {
    openForAnchor, close, isOpen: () => open !== null, getAnchor: () => open?.anchor ?? null, containsElement,
    refreshRecent: () => {
      if (open) build();
    },
    dispose: () => doc.removeEventListener('pointerdown', onPointerDown, true),
  };
}

// A tone button: its dot shows the preset swatch (or the custom colour), its title names the tone.
function syncToneTriggerDot(button, dot, tone, finish = 'glossy') {
  const preset = PAPER_TONE_PRESETS.find((p) => p.id === tone);
  button.title = `便签纸色：${getPaperToneLabel(tone)}（点击更换或自定义）`;
  dot.style.background = preset ? preset.swatch[finish] : tone;
  button.classList.toggle('is-custom', !preset);
}

// The custom colour dialog: live changes, the final colour pushed to the front of the recent list.
function openNotesColorPickerDialog(anchor, tone, {
  openPicker, paperTonePicker = null, onLive = () => {}, onCommit = () => {}, onClose = () => {}, onRecentChange = () => {},
  storage = globalThis.localStorage, syncRecent = () => {},
} = {}) {
  const recent = () => loadRecentCustomColors(RECENT_NOTES_COLORS_KEY, storage);
  const changed = (list) => {
    syncRecent(list, 'notes');
    paperTonePicker?.refreshRecent();
    onRecentChange(list);
  };
  openPicker(anchor, {
    value: customOf(tone) ?? DEFAULT_CUSTOM,
    title: '自定义便签纸色',
    recentGroup: 'notes',
    recentColors: recent(),
    onInput: (hex) => onLive(hex),
    onCommit: (hex) => {
      const color = normalizeHexColor(hex);
      if (!color) return;
      changed(saveRecentCustomColors(RECENT_NOTES_COLORS_KEY, pushRecentCustomColor(recent(), color), storage));
      onCommit(color);
    },
    onClose,
    onRemoveRecent: (hex) => changed(saveRecentCustomColors(RECENT_NOTES_COLORS_KEY, removeRecentCustomColor(recent(), hex), storage)),
    onClearRecent: () => changed(saveRecentCustomColors(RECENT_NOTES_COLORS_KEY, [], storage)),
  });
}

export { createNotesPaperTonePicker, openNotesColorPickerDialog, getPaperToneLabel, syncToneTriggerDot };
