#!/usr/bin/env node
// The shop window's page in Chromium (SwiftShader), against a scripted shell:
// - cold open to the end of the first frame that shows its first full render (that frame's own animation-frame
//   callbacks, style, layout and paint included), as the app serves it (its first-render modules
//   in the chunks of tools/page_bundle), next to a page holding only three.js r128 and the shop's style sheet,
//   in interleaved rounds (one warm-up round dropped); the ratio is taken per round. A page with the style
//   sheet and the shop's chunks (the shop loads three.js after its first frame), rendering nothing, is the
//   floor under which the shop's own pipeline cannot open. The page served module by module (and its floor)
//   runs in the same rounds, for comparison;
// - the main-thread time of a "pet-state-update" that changes one colour (the cards are patched) next to a
//   rebuild of the shelves, interleaved in one page.
// Goals: cold open <= 2 x the reference page; a colour-only update <= 0.5 x a shelf rebuild.
// Run: nice node bench/pages/shopPage.bench.mjs [cold rounds, default 9] [update rounds, default 15]
import { fileURLToPath } from 'node:url';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { bundlePages } from '../../tools/page_bundle/bundle.mjs';
import { firstFrameProbe, median, spread } from './lib/coldOpen.mjs';

const arg = (i, fallback) => (Number(process.argv[i]) > 0 ? Number(process.argv[i]) : fallback);
const coldRounds = arg(2, 9);
const updateRounds = arg(3, 15);
const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));

// The shop as the build serves it.
const bundled = mkdtempSync(join(tmpdir(), 'pawvella-shop-bundle-'));
await bundlePages(root, bundled, ['shop.html']);

// The reference: the shop's own style sheet lines and three.js, nothing else.
const links = readFileSync(join(root, 'shop.html'), 'utf8').match(/<link rel="stylesheet"[^>]*>/g).join('\n');
const extra = mkdtempSync(join(tmpdir(), 'pawvella-shop-bench-'));
const benchPage = (head, script = '', { three = true } = {}) => `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8">${links}${head}</head><body>`
  + `<div class="shop-root">装扮商店</div>${three ? '<script src="./vendor/three.min.js"></script>' : ''}${script}</body></html>`;
writeFileSync(join(extra, 'bench-shop-reference.html'), benchPage(''));
const preloadsOf = (html) => html.match(/<link rel="modulepreload"[^>]*>/g).join('\n');
const floorScript = (imports) => `<script type="module">${imports.map((u) => `import '${u}';`).join('')} window.__modulesIn = true;</script>`;
// The floors: what the shop loads before its first frame (three.js comes after it), nothing rendered.
writeFileSync(join(extra, 'bench-shop-modules.html'),
  benchPage(preloadsOf(readFileSync(join(root, 'shop.html'), 'utf8')), floorScript(['./src/shop/shopPage.js?v=1']), { three: false }));
const chunks = readdirSync(join(bundled, 'src')).filter((f) => f.startsWith('bundle-first')).map((f) => `./src/${f}`);
writeFileSync(join(extra, 'bench-shop-chunks.html'),
  benchPage(preloadsOf(readFileSync(join(bundled, 'shop.html'), 'utf8')), floorScript(chunks), { three: false }));
const server = await startStaticServer([bundled, root, extra]);
const plainServer = await startStaticServer([root, extra]);
const browser = await launchChromium();

// A shell that answers nothing but the custom keyboard list, so the page runs as inside the app.
function fakeShell() {
  window.__handlers = {};
  window.__PAWVELLA_SHELL__ = {
    invoke: (cmd) => (cmd === 'list_custom_keyboards' ? Promise.resolve([]) : Promise.reject(new Error('no'))),
    listen: (event, fn) => { (window.__handlers[event] ||= []).push(fn); return Promise.resolve(() => {}); },
    emit: () => Promise.resolve(), emitTo: () => Promise.resolve(), getCurrentWindow: () => ({ label: 'shop' }),
  };
  window.__fire = (event, payload) => (window.__handlers[event] || []).forEach((fn) => fn({ event, payload }));
}

const probe = firstFrameProbe({
  'shop.html': () => !!(window.pawvellaShop && window.pawvellaShop.ctx.renders.full > 0 && document.querySelector('.shelf-card')),
  'bench-shop-reference.html': () => document.readyState === 'complete' && !!window.THREE,
  'bench-shop-modules.html': () => window.__modulesIn === true,
  'bench-shop-chunks.html': () => window.__modulesIn === true,
}, { frameEnd: true });

async function coldOpen(url) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 620 } });
  const page = await context.newPage();
  await page.addInitScript(fakeShell);
  await page.addInitScript(probe);
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__benchFirstFrame !== undefined, null, { timeout: 30000 });
  const first = await page.evaluate(() => ({ end: window.__benchFirstFrame, start: window.__benchFrameStart }));
  await context.close();
  return first;
}

const cold = [];
const PAGES = {
  shop: `${server.url}/shop.html`, reference: `${server.url}/bench-shop-reference.html`, modules: `${server.url}/bench-shop-chunks.html`,
  plainShop: `${plainServer.url}/shop.html`, plainModules: `${plainServer.url}/bench-shop-modules.html`,
};
const KINDS = Object.keys(PAGES);
for (let i = 0; i <= coldRounds; i++) {
  const order = KINDS.map((_, k) => KINDS[(k + i) % KINDS.length]);
  const r = {};
  for (const which of order) {
    const first = await coldOpen(PAGES[which]);
    r[which] = first.end;
    r[`${which}Start`] = first.start;
  }
  if (i > 0) cold.push(r);
}

// One page: its shelves drawn and their images cached first, then colour-only updates and rebuilds in turn.
const context = await browser.newContext({ viewport: { width: 1000, height: 620 } });
const shopPage = await context.newPage();
await shopPage.addInitScript(fakeShell);
await shopPage.goto(`${server.url}/shop.html`);
await shopPage.waitForFunction(() => window.pawvellaShop && window.pawvellaShop.ctx.renders.full > 0);
const timings = await shopPage.evaluate(async (rounds) => {
  const ctx = window.pawvellaShop.ctx;
  const state = (color) => ({
    desktopSpecies: 'cat', config: { skin: 'liquid_black', headphoneMode: 'always' },
    shop: { version: 3, stars: 90, lifetimeStars: 90, actionsPerStar: 100, unlockedIds: ['star_clip'], equippedBySpecies: {}, accessoryColors: { 'cat:star_clip': color } },
  });
  window.__fire('pet-state-update', state('#000000'));
  const settle = () => new Promise((r) => setTimeout(r, 50));
  // Let the image queue finish, so both measurements meet cached images.
  for (let i = 0; i < 600 && ctx.shelf.thumbStats && document.querySelectorAll('.shelf-thumb[src^="data:image/gif"]').length > 0; i++) await settle();
  const out = { update: [], rebuild: [], patched: 0 };
  for (let i = 0; i < rounds; i++) {
    const before = ctx.renders.patches;
    const rebuildsBefore = ctx.renders.rebuilds;
    let t = performance.now();
    window.__fire('pet-state-update', state(`#${(0x100000 + i * 4099).toString(16).slice(-6)}`));
    out.update.push(performance.now() - t);
    if (ctx.renders.patches === before + 1 && ctx.renders.rebuilds === rebuildsBefore) out.patched += 1;
    await settle();
    t = performance.now();
    // A rebuild at the top leaves the sections below the first screen for later: they count too.
    ctx.shelf.rebuild();
    ctx.shelf.fillAll();
    out.rebuild.push(performance.now() - t);
    await settle();
  }
  return out;
}, updateRounds);
await context.close();
await browser.close();
await server.close();
await plainServer.close();
rmSync(extra, { recursive: true, force: true });
rmSync(bundled, { recursive: true, force: true });

const pick = (k) => cold.map((r) => r[k]);
const perRound = (k) => cold.map((r) => r[k] / r.reference);
const line = (label, k) => console.log(`  ${label.padEnd(40)}${median(pick(k)).toFixed(1).padStart(8)} ms  (${spread(pick(k))})`);
console.log(`shop.html, ${cold.length} interleaved cold opens (median ms, interquartile range):`);
line('as served: first full render drawn', 'shop');
line('three.js + shop.css, no page', 'reference');
line('shop.css + its chunks, no render (floor)', 'modules');
line('module by module: first full render', 'plainShop');
line('module by module: modules, no render', 'plainModules');
line('as served: that frame\'s start', 'shopStart');
const ratioLine = (label, k, goal = '') => {
  const v = perRound(k);
  console.log(`  ${label}: median ${median(v).toFixed(2)} x the reference (${spread(v, (x) => x.toFixed(2))})${goal}`);
};
ratioLine('ratio per round, as served', 'shop', ' (goal <= 2)');
ratioLine('floor per round, as served', 'modules');
ratioLine('ratio per round, module by module', 'plainShop');
ratioLine('floor per round, module by module', 'plainModules');
const ratios = timings.update.map((u, i) => u / timings.rebuild[i]);
console.log(`pet-state-update, ${timings.update.length} interleaved rounds (median ms, interquartile range); ${timings.patched} patched in place:`);
console.log(`  one colour changed                 ${median(timings.update).toFixed(2).padStart(8)} ms  (${spread(timings.update, (v) => v.toFixed(2))})`);
console.log(`  shelf rebuild                      ${median(timings.rebuild).toFixed(2).padStart(8)} ms  (${spread(timings.rebuild, (v) => v.toFixed(2))})`);
console.log(`  ratio per round: median ${median(ratios).toFixed(2)} x (${spread(ratios, (v) => v.toFixed(2))}) (goal <= 0.5)`);
