// settings.html and shop.html preload exactly their entries' static module graphs: a module left out is fetched
// one import level late, a module no longer imported is fetched for nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../../frontend-dist', import.meta.url));
const STATIC_IMPORT = /^\s*(?:import|export)\s[^'"`;]*?\bfrom\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]/gm;

// Page-relative specifiers ("src/…?v=N") of every module reached by static imports from `entry`.
function staticGraph(entry) {
  const seen = new Set();
  const visit = (file, spec) => {
    if (seen.has(spec)) return;
    seen.add(spec);
    const text = readFileSync(file, 'utf8');
    for (const m of text.matchAll(STATIC_IMPORT)) {
      const target = m[1] || m[2];
      const [path, query] = target.split('?');
      const abs = resolve(dirname(file), path);
      visit(abs, relative(root, abs) + (query ? `?${query}` : ''));
    }
  };
  visit(join(root, entry.split('?')[0]), entry);
  return seen;
}

for (const page of ['settings.html', 'shop.html']) {
  test(`${page} preloads the static module graph of its entry, nothing more`, () => {
    const html = readFileSync(join(root, page), 'utf8');
    const preloads = [...html.matchAll(/<link rel="modulepreload" href="\.\/([^"]+)">/g)].map((m) => m[1]);
    const entry = html.match(/<script type="module" src="\.\/([^"]+)">/)[1];
    assert.equal(new Set(preloads).size, preloads.length, 'no module twice');
    assert.deepEqual(new Set(preloads), staticGraph(entry));
  });
}
