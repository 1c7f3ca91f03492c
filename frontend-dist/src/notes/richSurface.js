// The editable surface of a note: its DOM read back as marked note text and written from it, the visible
// length limit, composition input, plain-text paste, format shortcuts and the format commands.
import {
  RICH_FORMAT_TYPES, serializeInlineRichText, renderRichLineToFragment, renderRichTextToFragment, getVisibleNoteCharCount,
  stripRichTextMarks,
} from './richText.js';

const ZWSP = '\u200B';
const BLOCKS = new Set(['DIV', 'P', 'LI', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE']);
const FORMAT_TAGS = new Set(['STRONG', 'B', 'EM', 'I', 'U', 'INS', 'S', 'DEL', 'STRIKE', 'MARK', 'SPAN']);
const TAG_MARKS = { STRONG: 'bold', B: 'bold', EM: 'italic', I: 'italic', U: 'underline', INS: 'underline', S: 'strike', DEL: 'strike', STRIKE: 'strike', MARK: 'highlight' };
const EXEC = { bold: 'bold', italic: 'italic', underline: 'underline', strike: 'strikeThrough' };
const COMPOSE_GRACE_MS = 90;
const COMPOSE_SYNC_MS = 95;

const isApplePlatform = (nav = globalThis.navigator) => /Mac|iPhone|iPad|iPod/i.test(nav?.platform ?? nav?.userAgent ?? '');
const FORMAT_BUTTON_DEFS = Object.freeze([
  { id: 'bold', label: '加粗', key: 'B' },
  { id: 'italic', label: '斜体', key: 'I' },
  { id: 'underline', label: '下划线', key: 'U' },
  { id: 'strike', label: '删除线', key: 'Shift+X' },
  { id: 'highlight', label: '荧光高亮', key: 'Shift+H' },
  { id: 'clear', label: '清除格式', key: '\\' },
]);
const formatButtonTitle = (def, apple = isApplePlatform()) => `${def.label}（${apple ? '⌘' : 'Ctrl+'}${def.key}）`;

const isHighlightEl = (el) => el.tagName === 'MARK' || el.classList?.contains('note-rt-mark') || el.dataset?.rtHighlight === '1';

// The marks an element adds to (or removes from) the ones it inherits.
function marksOf(el, inherited) {
  const marks = { ...inherited };
  if (TAG_MARKS[el.tagName]) marks[TAG_MARKS[el.tagName]] = true;
  if (isHighlightEl(el)) marks.highlight = true;
  const st = el.style;
  if (st) {
    const w = st.fontWeight;
    if (w === 'bold' || w === 'bolder' || Number(w) >= 600) marks.bold = true;
    else if (w === 'normal' || (w && Number(w) <= 400)) marks.bold = false;
    if (st.fontStyle === 'italic' || st.fontStyle === 'oblique') marks.italic = true;
    else if (st.fontStyle === 'normal') marks.italic = false;
    const deco = st.textDecorationLine || st.textDecoration || '';
    if (deco.includes('underline')) marks.underline = true;
    if (deco.includes('line-through')) marks.strike = true;
    if (deco === 'none') marks.underline = marks.strike = false;
  }
  return marks;
}

function serializeEditableDomToMarkup(root, { singleLine = false } = {}) {
  const lines = [[]];
  const current = () => lines[lines.length - 1];
  const hasContent = () => current().some((r) => r.text !== '');
  const push = (text, marks) => { if (text) current().push({ text, marks }); };
  const newLine = () => lines.push([]);
  const walk = (node, marks) => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) {
        const text = child.data.replace(/\u200B/g, '').replace(/\u00A0/g, ' ');
        if (singleLine) push(text.replace(/[\r\n]+/g, ' '), marks);
        else text.split('\n').forEach((part, i) => { if (i) newLine(); push(part, marks); });
      } else if (child.nodeType === 1) {
        if (child.tagName === 'BR') {
          const parentIsBlock = node === root || BLOCKS.has(node.tagName);
          if (parentIsBlock && child === node.lastChild && hasContent()) continue;
          if (singleLine) push(' ', marks);
          else newLine();
          continue;
        }
        if (BLOCKS.has(child.tagName)) {
          const prev = child.previousSibling;
          if (hasContent() || (prev && prev.nodeType === 1 && BLOCKS.has(prev.tagName))) {
            if (singleLine) push(' ', marks);
            else newLine();
          }
        }
        walk(child, marksOf(child, marks));
      }
    }
  };
  walk(root, Object.fromEntries(RICH_FORMAT_TYPES.map((m) => [m, false])));
  const written = lines.map((runs) => serializeInlineRichText(runs));
  if (singleLine) return written.join(' ').trim();
  while (written.length && written[written.length - 1] === '') written.pop();
  return written.join('\n');
}

function loadMarkupIntoEditable(element, text, { singleLine = false } = {}) {
  element.replaceChildren();
  if (typeof text !== 'string' || text === '') return;
  const doc = element.ownerDocument;
  element.append(singleLine ? renderRichLineToFragment(doc, text.replace(/\n/g, ' ')) : renderRichTextToFragment(doc, text));
}

// ---- selection helpers ----
const selectionIn = (element) => {
  const sel = element.ownerDocument.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const range = sel.getRangeAt(0);
  return element.contains(range.commonAncestorContainer) ? { sel, range } : null;
};

function closestWithin(node, element, test) {
  for (let n = node?.nodeType === 1 ? node : node?.parentNode; n && n !== element; n = n.parentNode) if (test(n)) return n;
  return null;
}

function placeCaret(sel, node, offset) {
  const r = node.ownerDocument.createRange();
  r.setStart(node, offset);
  r.collapse(true);
  sel.removeAllRanges();
  sel.addRange(r);
}

// The selected non-empty text nodes, with the edge nodes split so that each lies wholly inside the range.
function selectedTextNodes(element, range) {
  if (range.startContainer.nodeType === 3 && range.startOffset > 0) {
    const tail = range.startContainer.splitText(range.startOffset);
    range.setStart(tail, 0);
  }
  if (range.endContainer.nodeType === 3 && range.endOffset < range.endContainer.length) {
    range.endContainer.splitText(range.endOffset);
  }
  const out = [];
  const walker = element.ownerDocument.createTreeWalker(element, 4);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.data.replace(/\u200B/g, '') && range.intersectsNode(n)) out.push(n);
  }
  return out;
}

// Takes a text node out of its highlight; the parts of the highlight before and after it stay highlighted.
function unhighlightNode(element, node) {
  const mark = closestWithin(node, element, isHighlightEl);
  if (!mark) return;
  const doc = element.ownerDocument;
  const before = doc.createRange();
  before.setStart(mark, 0);
  before.setEndBefore(node);
  const head = before.extractContents();
  const after = doc.createRange();
  after.setStartAfter(node);
  after.setEnd(mark, mark.childNodes.length);
  const tail = after.extractContents();
  const wrap = (frag) => {
    if (!frag.textContent.replace(/\u200B/g, '')) return null;
    const m = mark.cloneNode(false);
    m.append(frag);
    return m;
  };
  const headMark = wrap(head);
  const tailMark = wrap(tail);
  if (headMark) mark.before(headMark);
  if (tailMark) mark.after(tailMark);
  mark.replaceWith(...mark.childNodes);
}

// Splits `outer` at the caret: the part after it moves behind `outer`, with a zero-width space taking the caret.
function splitAtCaret(element, outer, sel, range) {
  const doc = element.ownerDocument;
  const rest = doc.createRange();
  rest.setStart(range.startContainer, range.startOffset);
  rest.setEnd(outer, outer.childNodes.length);
  const tail = rest.extractContents();
  const zw = doc.createTextNode(ZWSP);
  outer.after(zw);
  if (tail.textContent.replace(/\u200B/g, '')) {
    const copy = outer.cloneNode(false);
    copy.append(tail);
    zw.after(copy);
  }
  placeCaret(sel, zw, 1);
}

function restoreOver(sel, nodes) {
  if (!nodes.length) return;
  const r = nodes[0].ownerDocument.createRange();
  r.setStart(nodes[0], 0);
  r.setEnd(nodes[nodes.length - 1], nodes[nodes.length - 1].length);
  sel.removeAllRanges();
  sel.addRange(r);
}

function applyHighlight(element, sel, range) {
  const doc = element.ownerDocument;
  if (range.collapsed) {
    const mark = closestWithin(range.startContainer, element, isHighlightEl);
    if (mark) {
      splitAtCaret(element, mark, sel, range);
      return;
    }
    const m = doc.createElement('mark');
    m.className = 'note-rt-mark';
    const zw = doc.createTextNode(ZWSP);
    m.append(zw);
    range.insertNode(m);
    placeCaret(sel, zw, 1);
    return;
  }
  const nodes = selectedTextNodes(element, range);
  const all = nodes.length > 0 && nodes.every((n) => closestWithin(n, element, isHighlightEl));
  for (const n of nodes) {
    if (all) unhighlightNode(element, n);
    else if (!closestWithin(n, element, isHighlightEl)) {
      const m = doc.createElement('mark');
      m.className = 'note-rt-mark';
      n.replaceWith(m);
      m.append(n);
    }
  }
  restoreOver(sel, nodes);
}

function applyClear(element, sel, range) {
  const doc = element.ownerDocument;
  if (range.collapsed) {
    let outer = null;
    for (let n = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentNode; n && n !== element; n = n.parentNode) {
      if (FORMAT_TAGS.has(n.tagName)) outer = n;
    }
    if (outer) splitAtCaret(element, outer, sel, range);
    try { doc.execCommand('removeFormat'); } catch { /* an editing command that fails is ignored */ }
    return;
  }
  const nodes = selectedTextNodes(element, range);
  for (const n of nodes) unhighlightNode(element, n);
  restoreOver(sel, nodes);
  try { doc.execCommand('removeFormat'); } catch { /* ignored */ }
  for (const n of nodes) {
    for (let p = n.parentNode; p && p !== element && FORMAT_TAGS.has(p.tagName) && p.childNodes.length === 1; p = n.parentNode) p.replaceWith(n);
  }
  restoreOver(sel, nodes.filter((n) => n.isConnected));
}

function applyFormatCommandToSurface(element, id) {
  let found = selectionIn(element);
  if (!found) {
    element.focus();
    const sel = element.ownerDocument.getSelection();
    placeCaret(sel, element, element.childNodes.length);
    found = selectionIn(element);
  }
  if (!found) return false;
  const { sel, range } = found;
  const doc = element.ownerDocument;
  if (EXEC[id]) {
    try {
      doc.execCommand('styleWithCSS', false, false);
      doc.execCommand(EXEC[id], false, null);
    } catch {
      return false;
    }
    return true;
  }
  if (id === 'highlight') applyHighlight(element, sel, range);
  else if (id === 'clear') applyClear(element, sel, range);
  else return false;
  return true;
}

// The marks active at the caret, or over every selected text node.
function querySurfaceActiveFormats(element) {
  const found = selectionIn(element);
  const none = Object.fromEntries(RICH_FORMAT_TYPES.map((m) => [m, false]));
  if (!found) return none;
  const chain = (node) => {
    const els = [];
    for (let n = node.nodeType === 1 ? node : node.parentNode; n && n !== element; n = n.parentNode) els.unshift(n);
    return els.reduce((m, el) => marksOf(el, m), none);
  };
  if (found.range.collapsed) return chain(found.range.startContainer);
  const walker = element.ownerDocument.createTreeWalker(element, 4);
  const marks = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.data.replace(/\u200B/g, '') && found.range.intersectsNode(n)) marks.push(chain(n));
  }
  return Object.fromEntries(RICH_FORMAT_TYPES.map((m) => [m, marks.length > 0 && marks.every((x) => x[m])]));
}

// Whether a caret rectangle stands on the same visual line as the end of the text.
function isOnLastVisualLine(caret, end) {
  if (!caret || !end) return true;
  return caret.bottom >= end.bottom - Math.max(4, (end.bottom - end.top) / 2);
}

const hasRect = (r) => r && (r.top !== 0 || r.bottom !== 0 || r.left !== 0);

function caretOnLastLine(element) {
  const doc = element.ownerDocument;
  const sel = doc.getSelection();
  if (!sel || !sel.rangeCount || !element.contains(sel.getRangeAt(0).endContainer)) return true;
  const caret = sel.getRangeAt(0).cloneRange();
  caret.collapse(false);
  const end = doc.createRange();
  end.selectNodeContents(element);
  end.collapse(false);
  const a = caret.getBoundingClientRect();
  const b = end.getBoundingClientRect();
  if (hasRect(a) && hasRect(b)) return isOnLastVisualLine(a, b);
  // No layout box at the caret: any line break after it means it is not on the last line.
  const rest = doc.createRange();
  rest.setStart(caret.endContainer, caret.endOffset);
  rest.setEnd(end.endContainer, end.endOffset);
  const frag = rest.cloneContents();
  return !frag.querySelector?.('br, div, p, li') && !frag.textContent.includes('\n');
}

const SHORTCUTS = [
  ['b', false, 'bold'], ['i', false, 'italic'], ['u', false, 'underline'], ['x', true, 'strike'], ['h', true, 'highlight'], ['\\', false, 'clear'],
];

function createRichTextSurface(element, {
  singleLine = false, maxVisibleLen = 500, onChange = () => {}, onFormatShortcut = () => {}, controller = null,
  win = globalThis.window, now = () => Date.now(),
} = {}) {
  const doc = element.ownerDocument;
  const apple = isApplePlatform(win?.navigator);
  let last = '';
  let composing = false;
  let busyUntil = 0;
  element.contentEditable = 'true';
  element.spellcheck = false;

  const getMarkup = () => serializeEditableDomToMarkup(element, { singleLine });
  const visible = (text) => getVisibleNoteCharCount(text);

  function focusAtEnd() {
    element.focus();
    const sel = doc.getSelection();
    const r = doc.createRange();
    r.selectNodeContents(element);
    r.collapse(false);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function loadMarkup(text) {
    loadMarkupIntoEditable(element, text, { singleLine });
    last = getMarkup();
  }

  function cleanUp() {
    if (element.childNodes.length === 1 && element.firstChild.nodeName === 'BR') element.firstChild.remove();
    if (doc.activeElement !== element && !element.textContent.replace(/\u200B/g, '').trim()
      && !element.querySelector('mark, .note-rt-mark') && !element.querySelector('br + br')) element.replaceChildren();
  }

  function notifyChange() {
    if (composing) return;
    const text = getMarkup();
    if (visible(text) > maxVisibleLen) {
      loadMarkupIntoEditable(element, last, { singleLine });
      focusAtEnd();
      return;
    }
    if (text === last) return;
    last = text;
    onChange(text);
  }

  element.addEventListener('compositionstart', () => { composing = true; });
  element.addEventListener('compositionupdate', () => { composing = true; });
  element.addEventListener('compositionend', () => {
    composing = false;
    busyUntil = now() + COMPOSE_GRACE_MS;
    notifyChange();
    if (controller) win.setTimeout(() => controller.scheduleSync(), COMPOSE_SYNC_MS);
  });
  element.addEventListener('input', (e) => {
    if (composing || e.isComposing || e.inputType === 'insertCompositionText') return;
    if (String(e.inputType).startsWith('delete')) cleanUp();
    notifyChange();
  });
  element.addEventListener('blur', () => {
    if (composing) return;
    cleanUp();
    notifyChange();
  });
  element.addEventListener('paste', (e) => {
    e.preventDefault();
    let text = (e.clipboardData?.getData('text/plain') ?? '').replace(/\r\n?/g, '\n');
    if (singleLine) text = text.replace(/\n+/g, ' ');
    const found = selectionIn(element);
    const selected = found ? visible(stripRichTextMarks(found.range.toString().replace(/\u200B/g, ''))) : 0;
    const room = maxVisibleLen - (visible(getMarkup()) - selected);
    if (room <= 0 || !text) return;
    const chars = Array.from(text).slice(0, room).join('');
    doc.execCommand('insertText', false, chars);
    notifyChange();
  });
  element.addEventListener('keydown', (e) => {
    const mod = apple ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
    if (!mod || e.altKey || composing || e.isComposing) return;
    const key = e.key.toLowerCase();
    const hit = SHORTCUTS.find(([k, shift]) => k === key && shift === e.shiftKey);
    if (!hit) return;
    e.preventDefault();
    applyFormatCommandToSurface(element, hit[2]);
    notifyChange();
    controller?.syncState();
    onFormatShortcut(hit[2]);
  });

  const surface = {
    element, loadMarkup, getMarkup,
    getPlainText: () => stripRichTextMarks(getMarkup()),
    clear: () => loadMarkup(''),
    isEmpty: () => stripRichTextMarks(getMarkup()).trim() === '',
    isComposing: () => composing,
    isImeBusy: () => composing || now() < busyUntil,
    focusAtEnd, notifyChange,
    insertNewline: () => {
      if (singleLine) return;
      doc.execCommand('insertLineBreak');
      notifyChange();
    },
  };
  controller?.registerSurface(surface);
  return surface;
}

export {
  FORMAT_BUTTON_DEFS, formatButtonTitle, isApplePlatform, serializeEditableDomToMarkup, loadMarkupIntoEditable,
  applyFormatCommandToSurface, querySurfaceActiveFormats, createRichTextSurface, isOnLastVisualLine, caretOnLastLine,
};
