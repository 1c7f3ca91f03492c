// A module is one instance per page only when every importer names it by one address: the same file with
// two version queries loads twice (two bridges, two registries, two timing tables).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../frontend-dist/', import.meta.url));
const SPECIFIER = /(?:\bimport\s*(?:[\w*${}\s,]+\s*from\s*)?|\bexport\s*[\w*${}\s,]*\s*from\s*|\bimport\s*\(\s*)(['"])(\.{1,2}\/[^'"]+)\1/g;
const SCRIPT_SRC = /<script[^>]*type="module"[^>]*src="(\.?\/?[^"]+)"|<link[^>]*rel="modulepreload"[^>]*href="(\.?\/?[^"]+)"/g;

function files(dir, out = []) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'vendor') files(full, out);
    } else if (/\.(js|html)$/.test(entry.name)) out.push(full);
  }
  return out;
}

// Every address each module file is imported by: file → query → [importers].
function importAddresses() {
  const seen = new Map();
  for (const file of files(root)) {
    const text = readFileSync(file, 'utf8');
    const found = [];
    if (file.endsWith('.js')) for (const m of text.matchAll(SPECIFIER)) found.push(m[2]);
    else for (const m of text.matchAll(SCRIPT_SRC)) found.push((m[1] ?? m[2]).startsWith('.') ? m[1] ?? m[2] : `./${m[1] ?? m[2]}`);
    for (const spec of found) {
      const [path, query = ''] = spec.split('?');
      const target = relative(root, resolve(dirname(file), path));
      if (!seen.has(target)) seen.set(target, new Map());
      const byQuery = seen.get(target);
      if (!byQuery.has(query)) byQuery.set(query, []);
      byQuery.get(query).push(relative(root, file));
    }
  }
  return seen;
}

test('every page module is imported by one address', () => {
  const seen = importAddresses();
  assert.ok(seen.get('src/ui/shellBridge.js')?.size, 'the bridge is found among the imports');
  const split = [];
  for (const [target, byQuery] of seen) {
    if (byQuery.size > 1) split.push(`${target}: ${[...byQuery].map(([q, who]) => `"?${q}" from ${who.slice(0, 3).join(', ')}`).join('; ')}`);
  }
  assert.deepEqual(split, [], 'modules imported by more than one address');
});
