#!/usr/bin/env node
// Build step: serves a page's first-render module graph as a few modules. The entry keeps its own file (it
// may wait at top level for modules loaded later, which must not import it); every other module reached
// by static imports from it goes into chunks of at most 48 KiB in running order, which the page preloads
// in place of its modulepreload lines. Modules loaded later go into chunks that import those (one instance
// of every module, as unbundled); modules that reach none of the first-render graph stay separate files at
// their own URLs.
// Files are written under <out>, at the paths they are served at.
// Run: node tools/page_bundle/bundle.mjs <pages folder> <out folder> <page.html>... [--stamp file]
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { rollup } from 'rollup';

const STATIC_IMPORT = /^\s*(?:import|export)\s[^'"`;]*?\bfrom\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]/gm;
const DYNAMIC_IMPORT = /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g;

// A module's id is its file with the URL's query: two queries are two modules, as in the browser.
const fileOf = (id) => id.split('?')[0];
const resolveSpec = (spec, importerFile) => {
  const [path, query] = spec.split('?');
  return resolve(dirname(importerFile), path) + (query ? `?${query}` : '');
};
const importsOf = (id, pattern) => [...readFileSync(fileOf(id), 'utf8').matchAll(pattern)]
  .map((m) => m[1] || m[2]).filter((s) => s.startsWith('.')).map((s) => resolveSpec(s, fileOf(id)));

// The modules reached by static imports from `entry`, in the order they run (each after its imports).
function staticGraph(entry) {
  const seen = new Set();
  const order = [];
  const visit = (id) => {
    if (seen.has(id)) return;
    seen.add(id);
    for (const next of importsOf(id, STATIC_IMPORT)) visit(next);
    order.push(id);
  };
  visit(entry);
  return order;
}

// The first-render modules cut in runs of their running order, each run at most `limit` bytes (a response
// larger than the web view's transfer buffer waits for the page to drain it, round after round): a run
// imports only earlier runs, so no two chunks import each other and the modules run in their own order.
function runsOf(order, limit) {
  const runs = new Map();
  let run = 0;
  let bytes = 0;
  for (const id of order) {
    const size = statSync(fileOf(id)).size;
    if (bytes > 0 && bytes + size > limit) { run += 1; bytes = 0; }
    bytes += size;
    runs.set(id, `first${run + 1}`);
  }
  return runs;
}
const CHUNK_LIMIT = 48 * 1024;

async function bundlePage(root, out, page) {
  const html = readFileSync(join(root, page), 'utf8');
  const scripts = [...html.matchAll(/<script type="module" src="\.\/([^"]+)"><\/script>/g)].map((m) => m[1]);
  if (scripts.length !== 1) throw new Error(`${page}: expected one module script, found ${scripts.length}`);
  const entryUrl = scripts[0];
  const entry = resolveSpec(`./${entryUrl}`, join(root, page));
  const order = staticGraph(entry);
  const first = new Set(order);
  const runs = runsOf(order.filter((id) => id !== entry), CHUNK_LIMIT);
  const TOP_LEVEL_AWAIT = /^(?:export\s+)?(?:await\b|(?:const|let|var)\s[^=\n]*=\s*await\b)/m;
  for (const id of first) {
    if (id !== entry && TOP_LEVEL_AWAIT.test(readFileSync(fileOf(id), 'utf8'))) {
      throw new Error(`${relative(root, fileOf(id))} waits at top level: later modules that import it could never start`);
    }
  }
  // The modules that reach the first-render graph through any imports must share its instances.
  const edges = new Map();
  const collect = (id) => {
    if (edges.has(id)) return;
    edges.set(id, [...importsOf(id, STATIC_IMPORT), ...importsOf(id, DYNAMIC_IMPORT)]);
    for (const next of edges.get(id)) collect(next);
  };
  collect(entry);
  const reaching = new Set(first);
  for (let grew = true; grew;) {
    grew = false;
    for (const [id, next] of edges) {
      if (!reaching.has(id) && next.some((n) => reaching.has(n))) { reaching.add(id); grew = true; }
    }
  }
  const reachesFirst = (id) => reaching.has(id);
  const pageUrl = (id) => `/${relative(root, fileOf(id))}${id.includes('?') ? `?${id.split('?')[1]}` : ''}`;
  const computed = new Set();
  const bundle = await rollup({
    input: { entry },
    treeshake: false,
    preserveEntrySignatures: false,
    makeAbsoluteExternalsRelative: false,
    plugins: [{
      name: 'page-urls',
      resolveId(source, importer) {
        if (!importer) return source;
        if (!source.startsWith('.')) throw new Error(`${importer}: only relative imports are served, not ${source}`);
        const id = resolveSpec(source, fileOf(importer));
        if (!reachesFirst(id)) return { id: pageUrl(id), external: true };
        return id;
      },
      load: (id) => readFileSync(fileOf(id), 'utf8'),
      // A computed specifier is resolved at run time against the module's own page URL, as unbundled (a
      // chunk lives elsewhere). What it loads is not seen here, so it cannot share the chunks' instances.
      renderDynamicImport({ moduleId, targetModuleId, customResolution, chunk }) {
        if (targetModuleId !== null || customResolution !== null) return null;
        computed.add(relative(root, fileOf(moduleId)));
        const chunkDir = dirname(join(root, dirname(entryUrl), chunk.fileName));
        const own = relative(chunkDir, fileOf(moduleId)).split(sep).join('/') + (moduleId.includes('?') ? `?${moduleId.split('?')[1]}` : '');
        return { left: 'import(new URL(', right: `, new URL(${JSON.stringify(own)}, import.meta.url)).href)` };
      },
    }],
    onwarn(warning, warn) {
      if (warning.code === 'CIRCULAR_DEPENDENCY') return;
      warn(warning);
    },
  });
  const entryDir = dirname(entryUrl);
  const entryName = entryUrl.split('/').pop().split('?')[0];
  const { output } = await bundle.generate({
    format: 'es',
    entryFileNames: entryName,
    chunkFileNames: 'bundle-[name]-[hash].js',
    manualChunks: (id) => runs.get(id),
  });
  const served = [];
  for (const chunk of output) {
    if (chunk.type !== 'chunk') continue;
    const file = join(out, entryDir, chunk.fileName);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, chunk.code);
    served.push(chunk);
  }
  const shared = served.filter((c) => /^first\d+$/.test(c.name));
  const entryImports = served.find((c) => c.isEntry).imports;
  if (!shared.length || shared.some((c) => !entryImports.includes(c.fileName) && !shared.some((o) => o.imports.includes(c.fileName)))) {
    throw new Error(`${page}: a first-render chunk is not imported by the entry`);
  }
  const importer = served.find((c) => !c.isEntry && [...c.imports, ...c.dynamicImports].includes(entryName));
  if (importer) throw new Error(`${importer.fileName} imports the entry, which may be waiting for it`);
  const preload = [`<link rel="modulepreload" href="./${entryUrl}">\n`, ...shared.map((c) => `<link rel="modulepreload" href="./${entryDir}/${c.fileName}">\n`)].join('');
  const servedHtml = html.replace(/^<!--[^\n]*modules[^\n]*-->\n/m, '').replace(/^<link rel="modulepreload"[^>]*>\n/gm, '')
    .replace(/^<\/head>/m, `${preload}</head>`);
  writeFileSync(join(out, page), servedHtml);
  for (const file of computed) {
    console.warn(`page bundle: ${page}: ${file} imports a computed URL; the modules it loads get their own instances of what the chunks hold`);
  }
  return { entry: entryUrl, files: served.length, firstModules: first.size, computed: [...computed] };
}
// Bundles each page of `pages` (names relative to `root`) into `out`, emptied first; one line a page.
async function bundlePages(root, out, pages) {
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out, { recursive: true });
  const lines = [];
  for (const page of pages) {
    const r = await bundlePage(resolve(root), resolve(out), page);
    lines.push(`${page}: ${r.firstModules} first-render modules in ${r.entry}, ${r.files} files`);
  }
  return lines;
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  const args = process.argv.slice(2);
  const stampAt = args.indexOf('--stamp');
  const stamp = stampAt >= 0 ? args.splice(stampAt, 2)[1] : null;
  const [root, out, ...pages] = args;
  if (!root || !out || !pages.length) {
    console.error('usage: bundle.mjs <pages folder> <out folder> <page.html>... [--stamp file]');
    process.exit(2);
  }
  try {
    const lines = await bundlePages(root, out, pages);
    if (stamp) writeFileSync(stamp, `${lines.join('\n')}\n`);
  } catch (err) {
    console.error(`page bundle: ${err.message}`);
    process.exit(1);
  }
}

export { bundlePages };
