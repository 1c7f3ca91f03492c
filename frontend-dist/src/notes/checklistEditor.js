// The checklist editor: a note split into its body surface and item rows with round check buttons,
// each item a single-line surface; the keys that add, remove and move between items.
import { createRichTextSurface, isApplePlatform } from './richSurface.js';
import { parseNoteToEditorModel, serializeEditorModelToText } from './editorModel.js';

const ITEM_MAX_VISIBLE = 200;
const CHECK_TEXTS = Object.freeze({
  on: { aria: '取消勾选此项', title: '取消勾选' },
  off: { aria: '勾选此项', title: '勾选完成' },
});

// What a key in an item does. `hasContentWithout` tells whether the note keeps content once this item is gone.
function checklistItemKeyAction({
  key, mod = false, composing = false, empty, index, count, submitOnEmptyTrailingEnter = false, hasContentWithout = false,
}) {
  if (composing) return null;
  if (key === 'Escape') return { type: 'escape' };
  if (key === 'Enter' && mod) return { type: 'submit' };
  if (key === 'Enter') {
    if (!empty) return { type: 'insert', at: index + 1 };
    const last = index === count - 1;
    if (last && submitOnEmptyTrailingEnter && hasContentWithout) return { type: 'remove', then: 'submit' };
    return { type: 'remove', then: index < count - 1 ? 'item' : 'body', focus: index };
  }
  if (key === 'Backspace' && empty && !mod) return { type: 'remove', then: index > 0 ? 'item' : 'body', focus: index - 1 };
  if (key === 'ArrowUp' && !mod) return index > 0 ? { type: 'focus', to: 'item', index: index - 1 } : { type: 'focus', to: 'body' };
  if (key === 'ArrowDown' && !mod && index < count - 1) return { type: 'focus', to: 'item', index: index + 1 };
  return null;
}

function createNotesChecklistEditor({
  bodySurface, listEl, formatController = null, defaultPlaceholder = '', checklistBodyPlaceholder = '',
  submitOnEmptyTrailingEnter = false, onChange = () => {}, onSubmit = () => {}, onModeChange = () => {}, onEscape = () => {},
  win = globalThis.window, now = () => Date.now(),
}) {
  const doc = listEl.ownerDocument;
  const apple = isApplePlatform(win?.navigator);
  const items = [];
  let mode = null;

  const itemEmpty = (item) => item.surface.isEmpty();
  const bodyHasContent = () => !bodySurface.isEmpty();
  const hasNonEmptyContent = () => bodyHasContent() || items.some((i) => !itemEmpty(i));

  function syncMode() {
    const has = items.length > 0;
    listEl.hidden = !has;
    bodySurface.element.dataset.placeholder = has ? checklistBodyPlaceholder : defaultPlaceholder;
    items.forEach((item, i) => {
      item.surface.element.dataset.placeholder = i === 0 ? '输入清单项…' : '下一项…';
      item.surface.element.setAttribute('aria-label', `清单第 ${i + 1} 项`);
    });
    if (mode !== has) {
      mode = has;
      onModeChange(has);
    }
  }

  function setChecked(item, checked) {
    item.checked = checked;
    const t = checked ? CHECK_TEXTS.on : CHECK_TEXTS.off;
    item.check.setAttribute('aria-label', t.aria);
    item.check.setAttribute('aria-pressed', String(checked));
    item.check.title = t.title;
    item.check.textContent = checked ? '✓' : '';
    item.row.classList.toggle('is-checked', checked);
  }

  function focusItem(i) {
    const item = items[Math.max(0, Math.min(i, items.length - 1))];
    if (item) item.surface.focusAtEnd();
    else bodySurface.focusAtEnd();
  }

  function removeItem(item) {
    const i = items.indexOf(item);
    if (i < 0) return;
    items.splice(i, 1);
    formatController?.unregisterSurface(item.surface);
    item.row.remove();
    syncMode();
  }

  function onItemKey(item, e) {
    const index = items.indexOf(item);
    const action = checklistItemKeyAction({
      key: e.key, mod: apple ? e.metaKey : e.ctrlKey, composing: e.isComposing || item.surface.isImeBusy(),
      empty: itemEmpty(item), index, count: items.length, submitOnEmptyTrailingEnter,
      hasContentWithout: bodyHasContent() || items.some((i) => i !== item && !itemEmpty(i)),
    });
    if (!action) return;
    e.preventDefault();
    if (action.type === 'escape') onEscape(e);
    else if (action.type === 'submit') onSubmit();
    else if (action.type === 'insert') insertItem(action.at, '', false, true);
    else if (action.type === 'focus') {
      if (action.to === 'body') bodySurface.focusAtEnd();
      else focusItem(action.index);
    } else if (action.type === 'remove') {
      removeItem(item);
      onChange();
      if (action.then === 'submit') onSubmit();
      else if (action.then === 'item') focusItem(action.focus);
      else bodySurface.focusAtEnd();
    }
  }

  function insertItem(at, text, checked, focus) {
    const row = doc.createElement('li');
    row.className = 'check-item';
    const check = doc.createElement('button');
    check.type = 'button';
    check.className = 'check-toggle';
    const field = doc.createElement('div');
    field.className = 'check-item-text';
    const remove = doc.createElement('button');
    remove.type = 'button';
    remove.className = 'check-remove';
    remove.textContent = '×';
    remove.setAttribute('aria-label', '删除此清单项');
    remove.title = '移除此项';
    row.append(check, field, remove);
    const item = { row, check, checked: false, surface: null };
    item.surface = createRichTextSurface(field, {
      singleLine: true, maxVisibleLen: ITEM_MAX_VISIBLE, controller: formatController, win, now, onChange: () => onChange(),
    });
    item.surface.loadMarkup(text);
    setChecked(item, Boolean(checked));
    check.addEventListener('mousedown', (e) => e.preventDefault());
    check.addEventListener('click', () => {
      setChecked(item, !item.checked);
      onChange();
    });
    remove.addEventListener('mousedown', (e) => e.preventDefault());
    remove.addEventListener('click', () => {
      const i = items.indexOf(item);
      removeItem(item);
      onChange();
      if (i > 0) focusItem(i - 1);
      else bodySurface.focusAtEnd();
    });
    field.addEventListener('keydown', (e) => onItemKey(item, e));
    const pos = Math.max(0, Math.min(at, items.length));
    listEl.insertBefore(row, items[pos]?.row ?? null);
    items.splice(pos, 0, item);
    syncMode();
    if (focus) item.surface.focusAtEnd();
    return item;
  }

  function clearItems() {
    for (const item of items.splice(0)) {
      formatController?.unregisterSurface(item.surface);
      item.row.remove();
    }
  }

  function activeItem() {
    return items.find((i) => i.surface.element.contains(doc.activeElement)) ?? null;
  }

  syncMode();
  return {
    loadText(text) {
      const model = parseNoteToEditorModel(text);
      clearItems();
      bodySurface.loadMarkup(model.body);
      for (const it of model.items) insertItem(items.length, it.text, it.checked, false);
      syncMode();
    },
    getText: () => serializeEditorModelToText({
      body: bodySurface.getMarkup(), items: items.map((i) => ({ text: i.surface.getMarkup(), checked: i.checked })),
    }),
    addItem(text = '', { focus = true, checked = false } = {}) {
      const last = items[items.length - 1];
      if (!text && last && itemEmpty(last)) {
        if (focus) last.surface.focusAtEnd();
        return;
      }
      insertItem(items.length, text, checked, focus);
      onChange();
    },
    clear() {
      clearItems();
      bodySurface.clear();
      syncMode();
    },
    destroy() {
      clearItems();
      syncMode();
    },
    hasItems: () => items.length > 0,
    hasNonEmptyContent,
    containsActiveChecklistInput: () => activeItem() !== null,
    getActiveSurface: () => activeItem()?.surface ?? (bodySurface.element.contains(doc.activeElement) ? bodySurface : null),
    focusPrimary() {
      if (bodySurface.isEmpty() && items.length) focusItem(items.length - 1);
      else bodySurface.focusAtEnd();
    },
    focusFirstItem: () => items.length > 0 && (focusItem(0), true),
    focusLastItem: () => items.length > 0 && (focusItem(items.length - 1), true),
    getItemCount: () => items.length,
  };
}

export { createNotesChecklistEditor, checklistItemKeyAction, ITEM_MAX_VISIBLE };
