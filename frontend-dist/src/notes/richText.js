// Inline marks of note text: parse, write back, strip, cut to limits and render as DOM nodes.

export const RICH_FORMAT_TYPES = Object.freeze(['highlight', 'bold', 'italic', 'underline', 'strike']);

const DELIMS = {
  highlight: { open: '==', close: '==', blankRule: true, moveBlanks: true, tag: 'mark' },
  bold: { open: '**', close: '**', blankRule: true, moveBlanks: true, tag: 'strong' },
  italic: { open: '*', close: '*', blankRule: true, moveBlanks: true, tag: 'em' },
  underline: { open: '<u>', close: '</u>', blankRule: false, moveBlanks: false, tag: 'u' },
  strike: { open: '~~', close: '~~', blankRule: true, moveBlanks: true, tag: 's' },
};
const ESCAPABLE = '*~=<';
const CHECK_LINE = /^- \[([ xX])\](?:$| ([\s\S]*)$)/;

const isBlank = (ch) => ch !== undefined && /\s/.test(ch);
const TRY_ORDER = ['highlight', 'bold', 'italic', 'underline', 'strike'];
// The first character at or after `i` that may start an escape or a mark (\\ = * < ~), or the length.
function nextSpecial(s, i) {
  for (; i < s.length; i += 1) {
    const c = s.charCodeAt(i);
    if (c === 92 || c === 61 || c === 42 || c === 60 || c === 126) return i;
  }
  return s.length;
}

// The last index of `tok` in `s`, or -1 (a plain loop: short strings, called often).
function lastIndexOfToken(s, tok) {
  outer: for (let i = s.length - tok.length; i >= 0; i -= 1) {
    for (let k = 0; k < tok.length; k += 1) if (s.charCodeAt(i + k) !== tok.charCodeAt(k)) continue outer;
    return i;
  }
  return -1;
}

function noMarks() {
  return { highlight: false, bold: false, italic: false, underline: false, strike: false };
}

function sameMarks(a, b) {
  return RICH_FORMAT_TYPES.every((m) => Boolean(a[m]) === Boolean(b[m]));
}

function backslashesBefore(s, idx) {
  let n = 0;
  while (idx - 1 - n >= 0 && s[idx - 1 - n] === '\\') n += 1;
  return n;
}

export function splitNoteLines(text) {
  return String(text).replace(/\r\n?/g, '\n').split('\n');
}

export function matchChecklistLine(line) {
  const m = CHECK_LINE.exec(line);
  return m ? { box: m[1], checked: m[1] !== ' ', content: m[2] ?? '' } : null;
}

// The first closer at or after `start`, or -1.
function findCloser(s, start, closer, blankRule) {
  if (start >= s.length) return -1;
  if (blankRule && isBlank(s[start])) return -1;
  let pos = start;
  for (;;) {
    const idx = s.indexOf(closer, pos);
    if (idx < 0) return -1;
    const skip = backslashesBefore(s, idx) % 2 === 1 || idx === start || (blankRule && isBlank(s[idx - 1]));
    if (!skip) return idx;
    pos = idx + 1;
  }
}

// The italic closer, stepping over nested bold spans.
function findItalicCloser(s, start, ctx) {
  if (start >= s.length || isBlank(s[start])) return -1;
  let j = start;
  while (j < s.length) {
    if (ctx.boldOk && s.startsWith('**', j) && s[j - 1] !== '*') {
      const k = findCloser(s, j + 2, '**', true);
      if (k >= 0) {
        j = k + 2;
        continue;
      }
      ctx.boldOk = false;
    }
    if (s[j] === '*' && backslashesBefore(s, j) % 2 === 0 && j !== start && !isBlank(s[j - 1])) return j;
    j += 1;
  }
  return -1;
}

// Marks as bits, in the order of RICH_FORMAT_TYPES (the outermost element first when rendering).
const BIT = Object.fromEntries(RICH_FORMAT_TYPES.map((m, i) => [m, 1 << i]));

function marksOfMask(mask) {
  const marks = noMarks();
  for (let i = 0; i < RICH_FORMAT_TYPES.length; i += 1) if (mask & (1 << i)) marks[RICH_FORMAT_TYPES[i]] = true;
  return marks;
}

// Appends the line's runs as { text, mask } to `out`, a run merged into the last one when their marks match.
function parseInto(line, inherited, out) {
  let text = '';
  const flush = () => {
    if (!text) return;
    const last = out[out.length - 1];
    if (last && last.mask === inherited) last.text += text;
    else out.push({ text, mask: inherited });
    text = '';
  };
  const ctx = { boldOk: true };
  // The last closer of each mark, looked up the first time an opener of that mark is met.
  const lastClose = {};
  const closeAt = (m) => {
    if (lastClose[m] === undefined) lastClose[m] = lastIndexOfToken(line, DELIMS[m].close);
    return lastClose[m];
  };
  const canTry = (m, i) => !(inherited & BIT[m]) && closeAt(m) >= i + DELIMS[m].open.length;
  const nest = (mark, from, to, after) => {
    flush();
    parseInto(line.slice(from, to), inherited | BIT[mark], out);
    return after;
  };
  let i = 0;
  while (i < line.length) {
    const next = nextSpecial(line, i);
    if (next > i) {
      text += line.slice(i, next);
      i = next;
      continue;
    }
    const ch = line[i];
    if (ch === '\\') {
      let n = 0;
      while (line[i + n] === '\\') n += 1;
      const next = line[i + n];
      if (next !== undefined && ESCAPABLE.includes(next)) {
        text += '\\'.repeat(n >> 1);
        i += n;
        if (n % 2 === 1) {
          text += next;
          i += 1;
        }
      } else {
        text += '\\'.repeat(n);
        i += n;
      }
      continue;
    }
    let handled = false;
    for (const m of TRY_ORDER) {
      const d = DELIMS[m];
      if (!line.startsWith(d.open, i) || !canTry(m, i)) continue;
      if (m === 'italic' && line[i + 1] === '*') continue;
      if (m === 'bold' && !ctx.boldOk) continue;
      const from = i + d.open.length;
      const k = m === 'italic' ? findItalicCloser(line, from, ctx) : findCloser(line, from, d.close, d.blankRule);
      if (k < 0) {
        if (m === 'bold' && closeAt('bold') < from) ctx.boldOk = false;
        text += d.open;
        i = from;
      } else {
        i = nest(m, from, k, k + d.close.length);
      }
      handled = true;
      break;
    }
    if (!handled) {
      text += ch;
      i += 1;
    }
  }
  flush();
}

export function normalizeRichRuns(runs) {
  const out = [];
  for (const run of Array.isArray(runs) ? runs : []) {
    if (!run || typeof run.text !== 'string' || run.text === '') continue;
    const marks = noMarks();
    for (const m of RICH_FORMAT_TYPES) marks[m] = Boolean(run.marks && run.marks[m]);
    const last = out[out.length - 1];
    if (last && sameMarks(last.marks, marks)) last.text += run.text;
    else out.push({ text: run.text, marks });
  }
  return out;
}

function parseMaskedRuns(line) {
  const out = [];
  if (typeof line === 'string' && line) parseInto(line, 0, out);
  return out;
}

export function parseInlineRichText(line) {
  return parseMaskedRuns(line).map((r) => ({ text: r.text, marks: marksOfMask(r.mask) }));
}

// Escapes `tok` where it would open its mark; scans past escaped characters.
function escapeOpeners(s, tok, replacement, wouldOpen) {
  let i = 0;
  let prevStar = false;
  while (i < s.length) {
    if (s[i] === '\\') {
      let n = 0;
      while (s[i + n] === '\\') n += 1;
      i += n + (n % 2 === 1 && s[i + n] !== undefined ? 1 : 0);
      prevStar = false;
      continue;
    }
    if (s.startsWith(tok, i) && wouldOpen(s, i, prevStar)) {
      s = s.slice(0, i) + replacement + s.slice(i + tok.length);
      i += replacement.length;
      prevStar = false;
      continue;
    }
    prevStar = s[i] === '*';
    i += 1;
  }
  return s;
}

function escapePlain(text) {
  let s = text.replace(/\\+(?=[*~=<])/g, (m) => m + m);
  s = escapeOpeners(s, '==', '\\=\\=', (t, i) => findCloser(t, i + 2, '==', true) >= 0);
  s = escapeOpeners(s, '**', '\\*\\*', (t, i) => findCloser(t, i + 2, '**', true) >= 0);
  s = escapeOpeners(
    s,
    '*',
    '\\*',
    (t, i, prevStar) => !prevStar && t[i + 1] !== '*' && findItalicCloser(t, i + 1, { boldOk: true }) >= 0,
  );
  if (s.includes('<u>') && s.includes('</u>')) {
    s = escapeOpeners(s, '<u>', '\\<u>', (t, i) => findCloser(t, i + 3, '</u>', false) >= 0);
  }
  return escapeOpeners(s, '~~', '\\~\\~', (t, i) => findCloser(t, i + 2, '~~', true) >= 0);
}

const isBareBlankRun = (r) => /^\s*$/.test(r.text) && !RICH_FORMAT_TYPES.some((m) => r.marks[m]);
const hasAnyMark = (r) => RICH_FORMAT_TYPES.some((m) => r.marks[m]);

// Writes runs with the marks in `remaining` still open to choose: at each run the mark spanning the most runs
// from there is written outermost (the fixed order breaks ties), so a mark holding another is not split.
function writeLevel(runs, remaining) {
  if (!remaining.length) return escapePlain(runs.map((r) => r.text).join(''));
  let out = '';
  let plain = [];
  let i = 0;
  while (i < runs.length) {
    let best = null;
    let bestLen = 0;
    for (const m of remaining) {
      let j = i;
      while (j < runs.length && runs[j].marks[m]) j += 1;
      if (j - i > bestLen) {
        best = m;
        bestLen = j - i;
      }
    }
    if (!best) {
      plain.push(runs[i]);
      i += 1;
      continue;
    }
    out += writeLevel(plain, []);
    plain = [];
    out += writeMarked(runs.slice(i, i + bestLen), best, remaining.filter((m) => m !== best));
    i += bestLen;
  }
  return out + writeLevel(plain, []);
}

function writeMarked(group, mark, remaining) {
  const d = DELIMS[mark];
  let runs = group.map((r) => ({ text: r.text, marks: { ...r.marks, [mark]: false } }));
  if (!d.moveBlanks) return d.open + writeLevel(runs, remaining) + d.close;
  let lead = '';
  let trail = '';
  while (runs.length && isBareBlankRun(runs[0])) lead += runs.shift().text;
  while (runs.length && isBareBlankRun(runs[runs.length - 1])) trail = runs.pop().text + trail;
  if (runs.length && !hasAnyMark(runs[0])) {
    const ws = /^\s*/.exec(runs[0].text)[0];
    lead += ws;
    runs[0] = { ...runs[0], text: runs[0].text.slice(ws.length) };
  }
  const lastIdx = runs.length - 1;
  if (runs.length && !hasAnyMark(runs[lastIdx])) {
    const ws = /\s*$/.exec(runs[lastIdx].text)[0];
    trail = ws + trail;
    runs[lastIdx] = { ...runs[lastIdx], text: runs[lastIdx].text.slice(0, runs[lastIdx].text.length - ws.length) };
  }
  runs = runs.filter((r) => r.text !== '');
  const middle = writeLevel(runs, remaining);
  if (middle === '') return lead + trail;
  const head = /^\s*/.exec(middle)[0];
  const tail = middle.length > head.length ? /\s*$/.exec(middle)[0] : '';
  const core = middle.slice(head.length, middle.length - tail.length);
  return lead + head + d.open + core + d.close + tail + trail;
}

export function serializeInlineRichText(runs) {
  return writeLevel(normalizeRichRuns(runs), RICH_FORMAT_TYPES);
}

const runsText = (runs) => runs.map((r) => r.text).join('');

export function stripRichTextMarks(text, { stripChecklistPrefix = false } = {}) {
  if (typeof text !== 'string') return '';
  return splitNoteLines(text)
    .map((line) => {
      const check = matchChecklistLine(line);
      if (!check) return runsText(parseInlineRichText(line));
      const visible = runsText(parseInlineRichText(check.content));
      return stripChecklistPrefix ? visible : `- [${check.box}] ${visible}`;
    })
    .join('\n');
}

const codePointCount = (s) => {
  let n = 0;
  for (const _ of s) n += 1;
  return n;
};

export function getVisibleNoteCharCount(text) {
  return codePointCount(stripRichTextMarks(text, { stripChecklistPrefix: true }));
}

// The runs' first `limit` visible code points, never splitting a surrogate pair.
function cutRuns(runs, limit) {
  const out = [];
  let left = limit;
  for (const run of runs) {
    if (left <= 0) break;
    const cps = Array.from(run.text);
    if (cps.length <= left) {
      out.push(run);
      left -= cps.length;
    } else {
      out.push({ text: cps.slice(0, left).join(''), marks: run.marks });
      left = 0;
    }
  }
  return out;
}

function fitRuns(runs, storedRoom) {
  if (serializeInlineRichText(runs).length <= storedRoom) return runs;
  let lo = 0;
  let hi = codePointCount(runsText(runs));
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (serializeInlineRichText(cutRuns(runs, mid)).length <= storedRoom) lo = mid;
    else hi = mid - 1;
  }
  return cutRuns(runs, lo);
}

// Cuts `runs` to both rooms; the written line and its visible length, or null when nothing fits.
function cutLine(source, visibleRoom, storedRoom) {
  const runs = fitRuns(cutRuns(parseInlineRichText(source), visibleRoom), storedRoom);
  return { written: serializeInlineRichText(runs), visible: codePointCount(runsText(runs)) };
}

export function truncateRichTextPreservingMarks(text, maxLen = 1200, maxVisible = 500) {
  if (typeof text !== 'string') return '';
  const whole = text.replace(/\r\n?/g, '\n').trim();
  if (!whole) return '';
  const out = [];
  let stored = 0;
  let visible = 0;
  for (const line of whole.split('\n')) {
    const lf = out.length ? 1 : 0;
    const storedRoom = maxLen - stored - lf;
    const visibleRoom = maxVisible - visible - lf;
    if (storedRoom <= 0 || visibleRoom <= 0) break;
    const check = matchChecklistLine(line);
    let written;
    let seen;
    if (check) {
      const prefix = check.checked ? '- [x] ' : '- [ ] ';
      if (storedRoom - prefix.length <= 0) break;
      const cut = cutLine(check.content, visibleRoom, storedRoom - prefix.length);
      const content = cut.written.replace(/\s+$/, '');
      if (content === '' && getVisibleNoteCharCount(check.content) > 0) break;
      written = prefix + content;
      seen = codePointCount(stripRichTextMarks(content));
    } else {
      const cut = cutLine(line, visibleRoom, storedRoom);
      if (cut.written === '' && line !== '') break;
      written = cut.written;
      seen = cut.visible;
    }
    out.push(written);
    stored += lf + written.length;
    visible += lf + seen;
  }
  return out.join('\n').trim();
}

// One pass over the runs into `parent`: an element of mark k stays open while the marks before it and
// mark k itself are unchanged, so a mark spanning several runs is one element and the outer marks come
// first. A run's text is the content of the element opened for it, else a text node of its own.
function renderRuns(doc, parent, runs) {
  const open = [parent];
  let prev = 0;
  for (const { text, mask } of runs) {
    let level = 0;
    const diff = prev ^ mask;
    while (level < RICH_FORMAT_TYPES.length && !(diff & (1 << level))) level += 1;
    let depth = 1;
    for (let k = 0; k < level; k += 1) if (mask & (1 << k)) depth += 1;
    open.length = depth;
    let opened = false;
    for (let k = level; k < RICH_FORMAT_TYPES.length; k += 1) {
      if (!(mask & (1 << k))) continue;
      const mark = RICH_FORMAT_TYPES[k];
      const el = doc.createElement(DELIMS[mark].tag);
      if (mark === 'highlight') el.className = 'note-rt-mark';
      open[open.length - 1].appendChild(el);
      open.push(el);
      opened = true;
    }
    if (opened) open[open.length - 1].textContent = text;
    else open[open.length - 1].appendChild(doc.createTextNode(text));
    prev = mask;
  }
}

// Appends a line's marked runs to `parent` (an element or fragment not yet in the document).
export function appendRichLine(doc, parent, line) {
  renderRuns(doc, parent, parseMaskedRuns(line));
  return parent;
}

export function renderRichLineToFragment(doc, line) {
  return appendRichLine(doc, doc.createDocumentFragment(), line);
}

export function renderRichTextToFragment(doc, text) {
  const frag = doc.createDocumentFragment();
  splitNoteLines(typeof text === 'string' ? text : '').forEach((line, idx) => {
    if (idx > 0) frag.appendChild(doc.createElement('br'));
    if (line) appendRichLine(doc, frag, line);
  });
  return frag;
}
