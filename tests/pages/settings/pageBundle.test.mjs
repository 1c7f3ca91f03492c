// The build step that serves a page's first-render module graph in a few files: the bundled page must run
// as the unbundled one does (same modules, same order, one instance per URL, later modules sharing the
// first render's instances), and the console's served page must load nothing of its graph twice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { bundlePages } from '../../../tools/page_bundle/bundle.mjs';

const root = fileURLToPath(new URL('../../../frontend-dist', import.meta.url));

function writeTree(dir, files) {
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), text);
  }
}

// An entry that waits at top level for a later module; the later module and the entry share a counter
// module, which loads a computed URL relative to itself; one file is imported under two queries (two
// instances); every module logs when it runs.
const FIXTURE = {
  'page.html': '<!DOCTYPE html>\n<head>\n<link rel="modulepreload" href="./src/app/main.js?v=1">\n</head>\n'
    + '<body>\n<script type="module" src="./src/app/main.js?v=1"></script>\n</body>\n',
  'src/log.js': 'export const log = globalThis.__bundleLog;\n',
  'src/lib/counter.js': "import { log } from '../log.js';\nlog.push('counter');\nlet n = 0;\nexport const bump = () => ++n;\n"
    + "const PLAIN_URL = './plain.js';\nexport const loadComputed = () => import(PLAIN_URL);\n",
  'src/lib/twice.js': "import { log } from '../log.js';\nlog.push('twice');\nexport const token = {};\n",
  'src/lib/leaf.js': "import { log } from '../log.js';\nlog.push('leaf');\nexport const leaf = 'leaf';\n",
  'src/lib/plain.js': "export const plain = 'plain';\n",
  'src/app/later.js': "import { log } from '../log.js';\nimport { bump } from '../lib/counter.js?v=2';\n"
    + "import { leaf } from '../lib/leaf.js';\nlog.push('later');\nexport const bumpLater = () => bump();\nexport { leaf };\n"
    + "export const loadPlain = () => import('../lib/plain.js');\n",
  'src/app/main.js': "import { log } from '../log.js';\nimport { bump, loadComputed } from '../lib/counter.js?v=2';\n"
    + "import { token as a } from '../lib/twice.js?v=1';\nimport { token as b } from '../lib/twice.js?v=2';\n"
    + "log.push('main');\nbump();\nconst later = await import('./later.js?v=1');\n"
    + 'log.push({ count: later.bumpLater(), sameTwice: a === b, leaf: later.leaf, computed: (await loadComputed()).plain });\n',
};

async function runEntry(dir) {
  globalThis.__bundleLog = [];
  await Promise.race([
    import(`${pathToFileURL(join(dir, 'src/app/main.js')).href}?v=1`),
    new Promise((_, reject) => setTimeout(() => reject(new Error('the entry never finished')), 5000)),
  ]);
  return globalThis.__bundleLog;
}

test('a bundled page runs its modules as the unbundled page does', async () => {
  const work = mkdtempSync(join(tmpdir(), 'page-bundle-'));
  try {
    const source = join(work, 'source');
    const served = join(work, 'served');
    writeTree(source, FIXTURE);
    await bundlePages(source, served, ['page.html']);
    // The site as the app serves it: the bundle's files over the page folder.
    const site = join(work, 'site');
    cpSync(source, site, { recursive: true });
    cpSync(served, site, { recursive: true, force: true });
    const plain = await runEntry(source);
    assert.deepEqual(plain, ['counter', 'twice', 'twice', 'main', 'leaf', 'later', { count: 2, sameTwice: false, leaf: 'leaf', computed: 'plain' }]);
    assert.deepEqual(await runEntry(site), plain);
    // A module that reaches nothing of the first render stays at its own URL, which the page resolves.
    const later = readdirSync(join(served, 'src/app')).find((f) => f.startsWith('bundle-later'));
    assert.match(readFileSync(join(served, 'src/app', later), 'utf8'), /import\('\/src\/lib\/plain\.js'\)/);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test('a first-render module that waits at top level is refused', async () => {
  const work = mkdtempSync(join(tmpdir(), 'page-bundle-'));
  try {
    writeTree(join(work, 'source'), { ...FIXTURE, 'src/lib/leaf.js': 'export const leaf = await Promise.resolve(1);\n',
      'src/app/main.js': `import '../lib/leaf.js';\n${FIXTURE['src/app/main.js']}` });
    await assert.rejects(bundlePages(join(work, 'source'), join(work, 'served'), ['page.html']), /leaf\.js waits at top level/);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

for (const [page, entry] of [['settings.html', 'src/settings/main.js?v=1'], ['shop.html', 'src/shop.js?v=1']]) {
  test(`the served ${page} loads each module of its first render once, from its chunks`, async () => {
    const work = mkdtempSync(join(tmpdir(), 'page-bundle-'));
    try {
      await bundlePages(root, work, [page]);
      const source = readFileSync(join(root, page), 'utf8');
      const served = readFileSync(join(work, page), 'utf8');
      const preloads = [...served.matchAll(/<link rel="modulepreload" href="\.\/([^"]+)">/g)].map((m) => m[1]);
      const entryDir = dirname(entry);
      const entryFile = entry.split('/').pop();
      const dir = join(work, entryDir);
      const run = (f) => Number(/^bundle-first(\d+)-/.exec(f)[1]);
      const chunks = readdirSync(dir).filter((f) => f.startsWith('bundle-first')).sort((a, b) => run(a) - run(b));
      assert.deepEqual(preloads, [entry, ...chunks.map((f) => `${entryDir}/${f}`)], 'the entry, then the chunks in running order');
      const bare = (html) => html.replace(/^<!--[^\n]*-->\n|^<link rel="modulepreload"[^>]*>\n/gm, '');
      assert.equal(bare(served), bare(source), 'only the preload lines change');
      // No served file imports a module of the first render by its own URL (that would be a second instance).
      const sourceGraph = [...source.matchAll(/<link rel="modulepreload" href="\.\/([^"]+)">/g)].map((m) => `/${m[1]}`);
      for (const file of readdirSync(dir).filter((f) => f.endsWith('.js'))) {
        const text = readFileSync(join(dir, file), 'utf8');
        for (const m of text.matchAll(/(?:from\s*|import\s*\(\s*)'([^']+)'/g)) {
          assert.ok(!sourceGraph.includes(m[1]), `${file} imports ${m[1]}`);
          if (file !== entryFile.split('?')[0]) assert.notEqual(m[1], `./${entryFile}`, `${file} imports the entry`);
        }
      }
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  });
}
