// The pages run in Chromium 102: no CSS nesting, :has(), container queries or color-mix().
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../../frontend-dist', import.meta.url));

function* cssSources(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* cssSources(path);
    else if (entry.name.endsWith('.css')) yield [path, readFileSync(path, 'utf8')];
    else if (entry.name.endsWith('.html')) {
      for (const m of readFileSync(path, 'utf8').matchAll(/<style[^>]*>([\s\S]*?)<\/style>/g)) yield [path, m[1]];
    }
  }
}

// Offending features of one stylesheet text, comments and strings removed.
function newerFeatures(text) {
  const css = text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'/g, '""');
  const found = [];
  if (/:has\(/.test(css)) found.push(':has()');
  if (/@container\b|\bcontainer(-type|-name)?\s*:/.test(css)) found.push('container queries');
  if (/color-mix\(/i.test(css)) found.push('color-mix()');
  // Nesting: a rule block opened inside a style rule (not inside an at-rule such as @media or @keyframes).
  const stack = [];
  let selector = '';
  for (const ch of css) {
    if (ch === '{') {
      const sel = selector.trim();
      const parent = stack.at(-1);
      if (parent && !parent.startsWith('@') && !/^(from|to|\d+%)/.test(parent)) found.push(`nesting (${sel} in ${parent})`);
      stack.push(sel);
      selector = '';
    } else if (ch === '}') {
      stack.pop();
      selector = '';
    } else if (ch === ';') selector = '';
    else selector += ch;
  }
  return found;
}

test('the checker finds each newer feature', () => {
  const cases = [
    ['.a { &:hover { color: red; } }', ['nesting (&:hover in .a)']],
    ['.a:has(> b) { color: red; }', [':has()']],
    ['@container card (min-width: 300px) { .a { color: red; } }', ['container queries']],
    ['.a { container-type: inline-size; }', ['container queries']],
    ['.a { background: color-mix(in srgb, red 50%, blue); }', ['color-mix()']],
    ['@media (min-width: 1px) { .a { color: red; } } @keyframes k { from { opacity: 0; } to { opacity: 1; } }', []],
    ['/* .a:has(b) */ .b::after { content: "color-mix("; }', []],
  ];
  for (const [css, want] of cases) assert.deepEqual(newerFeatures(css), want, css);
});

test('no stylesheet of the pages uses a newer feature', () => {
  const bad = [];
  for (const [path, text] of cssSources(root)) for (const f of newerFeatures(text)) bad.push(`${path}: ${f}`);
  assert.deepEqual(bad, []);
});
