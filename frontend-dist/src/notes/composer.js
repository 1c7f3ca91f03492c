// The board's composer: a formatted body with checklist rows, its format rail behind "Aa", the checklist and
// line buttons, and the keys that submit or move into the items; it expands on use and folds away when empty.
import { createRichTextSurface, isApplePlatform, caretOnLastLine } from './richSurface.js';
import { createNotesChecklistEditor } from './checklistEditor.js';

const PLACEHOLDER = '记点怕忘的小事…';
const CHECKLIST_BODY_PLACEHOLDER = '添加标题或说明（可选）…';

function createNotesComposer({
  formEl, bodyEl, listEl, railEl, aaBtn, checklistBtn, lineBtn, controller,
  isOwnNode = () => false, isPopoverOpen = () => false, hasReminder = () => false,
  onSubmit = () => {}, onInput = () => {}, win = globalThis.window, now = () => Date.now(),
}) {
  const doc = formEl.ownerDocument;
  const apple = isApplePlatform(win?.navigator);
  const body = createRichTextSurface(bodyEl, { controller, win, now, onChange: () => onInput() });
  bodyEl.setAttribute('role', 'textbox');
  bodyEl.setAttribute('aria-multiline', 'true');
  const checklist = createNotesChecklistEditor({
    bodySurface: body, listEl, formatController: controller, defaultPlaceholder: PLACEHOLDER,
    checklistBodyPlaceholder: CHECKLIST_BODY_PLACEHOLDER, submitOnEmptyTrailingEnter: true, win, now,
    onChange: () => onInput(), onSubmit: () => onSubmit(),
  });
  const rail = controller.bindRail({ railEl, toggleBtn: aaBtn, preferredSurfaceGetter: () => checklist.getActiveSurface() ?? body });

  const expand = () => formEl.classList.add('is-expanded');
  const isEmpty = () => !checklist.hasItems() && !checklist.hasNonEmptyContent() && !hasReminder() && !isPopoverOpen();
  function collapse() {
    formEl.classList.remove('is-expanded');
    rail.setOpen(false);
    controller.hideBubble();
  }
  const inside = (node) => Boolean(node && (formEl.contains(node) || controller.containsNode(node) || isOwnNode(node)));

  formEl.addEventListener('focusin', expand);
  formEl.addEventListener('click', expand);
  formEl.addEventListener('input', expand);
  formEl.addEventListener('focusout', (e) => {
    if (inside(e.relatedTarget)) return;
    win.setTimeout(() => {
      if (!inside(doc.activeElement) && isEmpty()) collapse();
    }, 0);
  });

  for (const b of [checklistBtn, lineBtn]) b.addEventListener('mousedown', (e) => e.preventDefault());
  checklistBtn.addEventListener('click', () => {
    expand();
    checklist.addItem('', { focus: true });
  });
  lineBtn.addEventListener('click', () => {
    expand();
    if (checklist.containsActiveChecklistInput()) checklist.addItem('', { focus: true });
    else {
      if (!bodyEl.contains(doc.activeElement)) body.focusAtEnd();
      body.insertNewline();
    }
  });

  bodyEl.addEventListener('keydown', (e) => {
    if (e.isComposing || body.isImeBusy()) return;
    const mod = apple ? e.metaKey : e.ctrlKey;
    if (e.key === 'Enter') {
      e.preventDefault();
      if (mod) onSubmit();
      else if (e.shiftKey) body.insertNewline();
      else if (!checklist.focusFirstItem()) onSubmit();
    } else if (e.key === 'ArrowDown' && !mod && !e.shiftKey && !e.altKey && checklist.hasItems() && caretOnLastLine(bodyEl)) {
      e.preventDefault();
      checklist.focusFirstItem();
    }
  });

  return {
    getText: () => checklist.getText(),
    clear: () => checklist.clear(),
    focus: () => {
      expand();
      checklist.focusPrimary();
    },
    containsFocus: () => formEl.contains(doc.activeElement),
    blur: () => doc.activeElement?.blur?.(),
    isExpanded: () => formEl.classList.contains('is-expanded'),
    checklist,
    body,
    rail,
  };
}

export { createNotesComposer };
