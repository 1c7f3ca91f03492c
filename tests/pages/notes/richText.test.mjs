// Inline marks: parsing, writing back, cutting to the store's limits and rendering as nodes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseInlineRichText,
  serializeInlineRichText,
  stripRichTextMarks,
  getVisibleNoteCharCount,
  truncateRichTextPreservingMarks,
  renderRichTextToFragment,
} from '../../../frontend-dist/src/notes/richText.js';
import { createFakeDocument } from './fakeDocument.mjs';

const M = (...names) => Object.fromEntries(
  ['highlight', 'bold', 'italic', 'underline', 'strike'].map((m) => [m, names.includes(m)]),
);
const run = (text, ...marks) => ({ text, marks: M(...marks) });

test('parsing lines into marked runs', () => {
  const cases = [
    ['**bold**', [run('bold', 'bold')]],
    ['** bold**', [run('** bold**')]],
    ['a**', [run('a**')]],
    ['**', [run('**')]],
    ['****', [run('****')]],
    ['*a **b** c*', [run('a ', 'italic'), run('b', 'italic', 'bold'), run(' c', 'italic')]],
    ['x ==hi== y', [run('x '), run('hi', 'highlight'), run(' y')]],
    ['<u> u </u>', [run(' u ', 'underline')]],
    ['~~gone~~!', [run('gone', 'strike'), run('!')]],
    ['2\\*3*4', [run('2*3*4')]],
    ['\\\\*a*', [run('\\'), run('a', 'italic')]],
    ['a\\b', [run('a\\b')]],
    ['==**both**==', [run('both', 'highlight', 'bold')]],
    ['', []],
  ];
  for (const [line, runs] of cases) assert.deepEqual(parseInlineRichText(line), runs, line);
});

test('writing runs back moves edge blanks outside, except for underline', () => {
  const cases = [
    [[run(' x ', 'highlight')], ' ==x== '],
    [[run(' x ', 'underline')], '<u> x </u>'],
    [[run('  hi  ', 'bold')], '  **hi**  '],
    [[run('2*3*4')], '2\\*3*4'],
    [[run('a', 'bold'), run('b', 'bold', 'strike')], '**a~~b~~**'],
    [[run('a ', 'italic'), run('b', 'italic', 'bold'), run(' c', 'italic')], '*a **b** c*'],
    [[run('x', 'highlight', 'bold')], '==**x**=='],
    [[run('a', 'bold'), run('b', 'bold')], '**ab**'],
    [[run('   ', 'bold')], '   '],
  ];
  for (const [runs, text] of cases) {
    assert.equal(serializeInlineRichText(runs), text);
    assert.equal(serializeInlineRichText(parseInlineRichText(text)), text, `${text} writes back the same`);
  }
});

test('nested marks parse back to the runs they were written from', () => {
  const nested = [run('a ', 'italic'), run('b', 'italic', 'bold'), run(' c', 'italic')];
  assert.deepEqual(parseInlineRichText(serializeInlineRichText(nested)), nested);
  const inner = [run('x', 'bold'), run('y', 'bold', 'highlight'), run('z', 'bold')];
  assert.deepEqual(parseInlineRichText(serializeInlineRichText(inner)), inner);
});

test('plain texts with delimiter characters round-trip as plain', () => {
  for (const text of ['2*3*4', '==x==', 'a **b** c', '<u>x</u>', '~~s~~', 'a\\*b', '\\\\==x==', 'x * y * z']) {
    assert.deepEqual(parseInlineRichText(serializeInlineRichText([run(text)])), [run(text)], text);
  }
});

test('stripping marks and counting visible characters', () => {
  assert.equal(stripRichTextMarks('**a** b\n- [X] *c*'), 'a b\n- [X] c');
  assert.equal(stripRichTextMarks('- [ ] *c*', { stripChecklistPrefix: true }), 'c');
  assert.equal(getVisibleNoteCharCount('**😀**\r\n- [x] ab'), 4);
});

test('cutting texts to the stored and visible limits', () => {
  const bold300 = `**${'b'.repeat(300)}**`;
  const cases = [
    ['501 plain characters keep 500', 'a'.repeat(501), 'a'.repeat(500)],
    ['300 bold characters stay whole', bold300, bold300],
    ['a cut never splits a surrogate pair', '😀'.repeat(3), '😀😀', [1200, 2]],
    ['the stored limit counts delimiters', '**abcdef**', '**ab**', [6, 500]],
    ['trimmed, line ends normalised', '  a\r\nb\r  ', 'a\nb'],
    ['a checklist line without room ends the text', 'abcd\n- [ ] more', 'abcd', [10, 500]],
    ['a checklist line is written with its box', '- [X]  x \n- [ ]', '- [x]  x\n- [ ]'],
    ['not a string', 42, ''],
  ];
  for (const [name, text, want, limits = []] of cases) {
    assert.equal(truncateRichTextPreservingMarks(text, ...limits), want, name);
  }
});

test('rendering builds elements from marks and keeps markup as text', () => {
  const doc = createFakeDocument();
  const frag = renderRichTextToFragment(doc, '==hi== **a *b* c**\n\n<img src=x onerror=alert(1)>');
  assert.equal(frag.outerHTML,
    '<mark class="note-rt-mark">hi</mark> <strong>a <em>b</em> c</strong><br><br>&lt;img src=x onerror=alert(1)&gt;');
  assert.deepEqual(frag.elements(), ['mark', 'strong', 'em', 'br', 'br']);
});
