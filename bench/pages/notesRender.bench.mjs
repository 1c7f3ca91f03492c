#!/usr/bin/env node
// The board's note texts: 200 notes of 1200 units with marks, parsed and built as display nodes,
// against building the same texts, marks stripped, as plain text nodes (goal: at most 3 times). A small
// stand-in document keeps the DOM's own cost out. Rounds alternate and the median ratio is taken.
// Run: node bench/pages/notesRender.bench.mjs [rounds, default 31]
import { renderRichTextToFragment, stripRichTextMarks, splitNoteLines } from '../../frontend-dist/src/notes/richText.js';

const rounds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 31;
class Node {
  constructor(tag, text = '') { this.tag = tag; this.text = text; this.children = []; this.className = ''; }
  appendChild(c) { this.children.push(c); return c; }
}
const doc = {
  createElement: (tag) => new Node(tag),
  createTextNode: (text) => new Node('#text', text),
  createDocumentFragment: () => new Node('#fragment'),
};

// About 1200 units a note: words with bold, highlight, italics, underline and strike, over a few lines.
const pieces = ['买牛奶', '**加粗的提醒**', '==亮一下==', '*斜体*', '<u>下划线</u>', '~~划掉~~', '普通的一句话，', 'plain words here '];
const notes = Array.from({ length: 200 }, (_, n) => {
  let text = '';
  for (let i = 0; text.length < 1200; i += 1) text += pieces[(i + n) % pieces.length] + (i % 9 === 8 ? '\n' : ' ');
  return text.slice(0, 1200);
});
const plain = notes.map((t) => stripRichTextMarks(t));

function rich() {
  for (const t of notes) renderRichTextToFragment(doc, t);
}
function bare() {
  for (const t of plain) {
    const frag = doc.createDocumentFragment();
    splitNoteLines(t).forEach((line, i) => {
      if (i) frag.appendChild(doc.createElement('br'));
      if (line) frag.appendChild(doc.createTextNode(line));
    });
  }
}
function time(body) {
  const start = process.hrtime.bigint();
  body();
  return Number(process.hrtime.bigint() - start);
}
const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
for (let i = 0; i < 5; i += 1) { rich(); bare(); }
const richNs = [];
const bareNs = [];
for (let r = 0; r < rounds; r += 1) {
  if (r % 2) { richNs.push(time(rich)); bareNs.push(time(bare)); } else { bareNs.push(time(bare)); richNs.push(time(rich)); }
}
console.log(`200 plain texts as nodes: ${(median(bareNs) / 1e6).toFixed(2)} ms (median of ${rounds})`);
console.log(`200 marked texts parsed and built: ${(median(richNs) / 1e6).toFixed(2)} ms (median of ${rounds})`);
const ratio = median(richNs.map((ns, r) => ns / bareNs[r]));
console.log(`ratio ${ratio.toFixed(2)} (median of the rounds' ratios; goal ≤ 3)`);
