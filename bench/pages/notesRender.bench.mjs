#!/usr/bin/env node
// The notes board in Chromium with 200 notes of about 1200 stored units each (marks, nested marks and a
// checklist line), against the same visible texts as plain nodes (one text node per list item, in the
// board's list), in the same page (goal: at most 3 times). Measured is the main thread's busy time until
// the first frame is drawn: the build with a forced layout, then that frame's own style, layout and
// paint. The board builds the texts of its first rows at once and the others in slices after that
// frame, and lays out only the texts near the view; so the main-thread time until every text is built
// is reported as well. Sides alternate round by round; medians of the ratios with their 10th-90th
// percentiles.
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

// The sides, installed in the page. Each starts from an empty list drawn in a frame.
await page.evaluate((visible) => {
  const list = document.getElementById('note-list');
  const reflow = () => list.getBoundingClientRect().height + document.body.offsetHeight;
  // The main thread's time in the next frame: its style, layout and paint (a task queued from the frame's
  // callback runs once the frame is done).
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => {
    const start = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now() - start);
    channel.port2.postMessage(0);
  }));
  const build = {
    board: () => window.__board.renderIfAllowed(),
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
  const reset = async () => {
    list.replaceChildren();
    list.scrollTop = 0;
    reflow();
    await frame();
  };
  window.bench = {
    // Busy time until the first frame is drawn: the build with a forced layout, then that frame.
    async firstFrame(name) {
      await reset();
      const a = performance.now();
      build[name]();
      reflow();
      const built = performance.now() - a;
      return built + await frame();
    },
    reset,
    // Builds, then waits until the board has no text left to build and a frame has been drawn.
    async complete(name) {
      build[name]();
      reflow();
      await frame();
      while (window.__board.pendingTexts > 0) await frame();
    },
  };
}, visible);

const names = ['board', 'plain'];
const first = { board: [], plain: [] };
const complete = { board: [], plain: [] };
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');
const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
for (let i = 0; i < 4; i += 1) for (const name of names) await page.evaluate((n) => window.bench.firstFrame(n), name);
for (let r = 0; r < rounds; r += 1) {
  for (let k = 0; k < names.length; k += 1) {
    const name = names[(k + r) % names.length];
    first[name].push(await page.evaluate((n) => window.bench.firstFrame(n), name));
    // The main thread's busy time until every text is built (the slices after the first frame too).
    await page.evaluate(() => window.bench.reset());
    const before = await taskSeconds();
    await page.evaluate((n) => window.bench.complete(n), name);
    complete[name].push((await taskSeconds() - before) * 1000);
  }
}
const isolated = await page.evaluate(() => crossOriginIsolated);

function quantile(list, q) {
  const s = [...list].sort((a, b) => a - b);
  const pos = (s.length - 1) * q;
  const lo = Math.floor(pos);
  return s[lo] + (s[Math.ceil(pos)] - s[lo]) * (pos - lo);
}
const stat = (out) => {
  const ratios = out.board.map((ms, r) => ms / out.plain[r]);
  return { ms: quantile(out.board, 0.5), plain: quantile(out.plain, 0.5), ratio: quantile(ratios, 0.5), p10: quantile(ratios, 0.1), p90: quantile(ratios, 0.9) };
};
const fmt = (st) => `board ${st.ms.toFixed(2)} ms, plain ${st.plain.toFixed(2)} ms: ${st.ratio.toFixed(2)} x (p10-p90 ${st.p10.toFixed(2)}-${st.p90.toFixed(2)})`;
console.log(`200 notes, ${Math.min(...units)}-${Math.max(...units)} stored units each (${visible[0].length} visible); timers ${isolated ? 'fine' : 'coarse'}; ${rounds} rounds, medians`);
const goal = stat(first);
console.log(`until the first frame is drawn: ${fmt(goal)}; goal <= 3: ${goal.ratio <= 3 ? 'met' : 'missed'}`);
console.log(`until every text is built (main-thread tasks): ${fmt(stat(complete))}`);
await browser.close();
await server.close();
