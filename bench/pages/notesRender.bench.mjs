#!/usr/bin/env node
// The notes board in Chromium with 200 notes of about 1200 stored units each (marks, nested marks and a
// checklist line), against the same visible texts as plain nodes (one text node per note, in the board's
// list and styles), in the same page (goal: at most 3 times). Each side builds its list and forces a
// layout; the sides alternate round by round and the median ratio is reported with its 10th-90th
// percentiles. Also reported: the board's note texts alone (rows without their date and buttons).
// Run: node bench/pages/notesRender.bench.mjs [rounds, default 41]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { openIsolatedPage } from './lib/frameBench.mjs';
import { normalizeNoteText } from '../../frontend-dist/src/notes/notesStore.js';
import { stripRichTextMarks } from '../../frontend-dist/src/notes/richText.js';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 41;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));

// Words in every mark, some nested, twelve to a line; the second line a checklist item.
const pieces = ['**买牛**', '==亮==', '*斜*', '<u>下划</u>', '~~划~~', '**==双重==**', '*<u>混</u>*', '普通'];
const T0 = Date.now();
const notes = Array.from({ length: 200 }, (_, n) => {
  let text = '';
  for (let i = 0; text.length < 1300; i += 1) {
    if (i === 12) text += '- [ ] ';
    text += pieces[(i * 3 + n) % pieces.length] + (i % 12 === 11 ? '\n' : ' ');
  }
  const at = T0 - 3600000 - n * 1000;
  return { id: `n${n}`, text: normalizeNoteText(text), createdAt: at, updatedAt: at };
});
const units = notes.map((n) => n.text.length);
const visible = notes.map((n) => stripRichTextMarks(n.text, { stripChecklistPrefix: true }));
const stored = { version: 1, revision: 1, updatedAt: T0, notes };

const server = await startStaticServer([fromRepo('frontend-dist')]);
const browser = await launchChromium();
const page = await openIsolatedPage(browser, 'about:blank', { width: 320, height: 476 });
// The page's entry keeps the board's controller for the bench.
await page.route('**/src/notes/notesPage.js*', (route) => route.fulfill({
  contentType: 'text/javascript',
  headers: { 'cross-origin-resource-policy': 'same-origin' },
  body: "import { createNotesBoard } from './notesBoard.js'; window.__board = createNotesBoard();",
}));
await page.addInitScript((text) => localStorage.setItem('pawvella_notes_v1', text), JSON.stringify(stored));
await page.goto(`${server.url}/notes.html`);
await page.waitForFunction(() => window.__board && document.querySelectorAll('#note-list > li.note-row').length === 200);

// Busy time of a side: building its list with a forced layout, then the next frame's own work (style,
// layout and paint of what the frame shows), without the wait for the frame between them.
const result = await page.evaluate(async ({ rounds, visible }) => {
  const list = document.getElementById('note-list');
  const reflow = () => list.getBoundingClientRect().height + document.body.offsetHeight;
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => {
    const start = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now() - start);
    channel.port2.postMessage(0);
  }));
  const full = document.createElement('style');
  full.textContent = '#note-list.bench-all .note-text { content-visibility: visible; }';
  document.head.appendChild(full);
  const sides = {
    board: () => window.__board.renderIfAllowed(),
    // The board with every row's text laid out at once, in view or not.
    boardAll: () => window.__board.renderIfAllowed(),
    plain: () => {
      const frag = document.createDocumentFragment();
      for (const text of visible) {
        const li = document.createElement('li');
        li.style.whiteSpace = 'pre-wrap';
        li.appendChild(document.createTextNode(text));
        frag.appendChild(li);
      }
      list.replaceChildren(frag);
    },
  };
  const time = async (name) => {
    list.classList.toggle('bench-all', name === 'boardAll');
    list.replaceChildren();
    list.scrollTop = 0;
    reflow();
    await frame();
    const a = performance.now();
    sides[name]();
    reflow();
    const built = performance.now() - a;
    const drawn = await frame();
    (window.__parts ||= {})[name] = [...(window.__parts[name] || []), [built, drawn]];
    return built + drawn;
  };
  const names = Object.keys(sides);
  for (let i = 0; i < 4; i += 1) for (const name of names) await time(name);
  const out = Object.fromEntries(names.map((n) => [n, []]));
  for (let r = 0; r < rounds; r += 1) {
    for (let k = 0; k < names.length; k += 1) {
      const name = names[(k + r) % names.length];
      out[name].push(await time(name));
    }
  }
  return { out, crossOriginIsolated, parts: window.__parts };
}, { rounds, visible });

function quantile(list, q) {
  const s = [...list].sort((a, b) => a - b);
  const pos = (s.length - 1) * q;
  const lo = Math.floor(pos);
  return s[lo] + (s[Math.ceil(pos)] - s[lo]) * (pos - lo);
}
const { out } = result;
for (const [k, v] of Object.entries(result.parts)) console.log(k, 'build', quantile(v.map((x) => x[0]), 0.5).toFixed(1), 'frame', quantile(v.map((x) => x[1]), 0.5).toFixed(1));
const stat = (side) => {
  const ratios = out[side].map((ms, r) => ms / out.plain[r]);
  return { ms: quantile(out[side], 0.5), ratio: quantile(ratios, 0.5), p10: quantile(ratios, 0.1), p90: quantile(ratios, 0.9) };
};
const fmt = (st) => `${st.ms.toFixed(2)} ms, ${st.ratio.toFixed(2)} x plain (p10-p90 ${st.p10.toFixed(2)}-${st.p90.toFixed(2)})`;
console.log(`200 notes, ${Math.min(...units)}-${Math.max(...units)} stored units each (${visible[0].length} visible); timers ${result.crossOriginIsolated ? 'fine' : 'coarse'}; ${rounds} rounds`);
console.log(`plain texts as nodes, laid out and drawn: ${quantile(out.plain, 0.5).toFixed(2)} ms (median)`);
const board = stat('board');
console.log(`board render and its first frame: ${fmt(board)}; goal <= 3: ${board.ratio <= 3 ? 'met' : 'missed'}`);
console.log(`board with every text laid out at once: ${fmt(stat('boardAll'))}`);
await browser.close();
await server.close();
