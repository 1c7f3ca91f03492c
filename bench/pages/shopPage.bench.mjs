#!/usr/bin/env node
// The shop window's page in Chromium (SwiftShader), against a scripted shell:
// - cold open to the first frame after its first full render, next to a page holding only three.js r128 and the
//   shop's style sheet, in interleaved rounds (one warm-up round dropped); the ratio is taken per round. A third
//   page loads the same plus the shop's module graph (its preloads and entry imports) and renders nothing: the
//   floor under which the shop's own pipeline cannot open;
// - the main-thread time of a "pet-state-update" that changes one colour (the cards are patched) next to a
//   rebuild of the shelves, interleaved in one page.
// Goals: cold open <= 2 x the reference page; a colour-only update <= 0.5 x a shelf rebuild.
// Run: nice node bench/pages/shopPage.bench.mjs [cold rounds, default 9] [update rounds, default 15]
import { fileURLToPath } from 'node:url';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { firstFrameProbe, median, spread } from './lib/coldOpen.mjs';

const arg = (i, fallback) => (Number(process.argv[i]) > 0 ? Number(process.argv[i]) : fallback);
const coldRounds = arg(2, 9);
const updateRounds = arg(3, 15);
const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));

// The reference: the shop's own style sheet lines and three.js, nothing else.
const links = readFileSync(join(root, 'shop.html'), 'utf8').match(/<link rel="stylesheet"[^>]*>/g).join('\n');
const extra = mkdtempSync(join(tmpdir(), 'pawvella-shop-bench-'));
writeFileSync(join(extra, 'bench-shop-reference.html'),
  `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8">${links}</head><body><div class="shop-root">装扮商店</div><script src="./vendor/three.min.js"></script></body></html>`);
const preloads = readFileSync(join(root, 'shop.html'), 'utf8').match(/<link rel="modulepreload"[^>]*>/g).join('\n');
writeFileSync(join(extra, 'bench-shop-modules.html'),
  `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8">${links}${preloads}</head><body><div class="shop-root">装扮商店</div><script src="./vendor/three.min.js"></script><script type="module">import './src/shop/shopPage.js?v=1'; window.__modulesIn = true;</script></body></html>`);
const server = await startStaticServer([root, extra]);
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
});

async function coldOpen(path) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 620 } });
  const page = await context.newPage();
  await page.addInitScript(fakeShell);
  await page.addInitScript(probe);
  await page.goto(`${server.url}/${path}`, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__benchFirstFrame !== undefined, null, { timeout: 30000 });
  const first = await page.evaluate(() => window.__benchFirstFrame);
  await context.close();
  return first;
}

const cold = [];
const PAGES = { shop: 'shop.html', reference: 'bench-shop-reference.html', modules: 'bench-shop-modules.html' };
for (let i = 0; i <= coldRounds; i++) {
  const order = [['reference', 'modules', 'shop'], ['shop', 'reference', 'modules'], ['modules', 'shop', 'reference']][i % 3];
  const r = {};
  for (const which of order) r[which] = await coldOpen(PAGES[which]);
  if (i > 0) cold.push(r);
}

// One page: its shelves drawn and their images cached first, then colour-only updates and rebuilds in turn.
const context = await browser.newContext({ viewport: { width: 1000, height: 620 } });
const page = await context.newPage();
await page.addInitScript(fakeShell);
await page.goto(`${server.url}/shop.html`);
await page.waitForFunction(() => window.pawvellaShop && window.pawvellaShop.ctx.renders.full > 0);
const timings = await page.evaluate(async (rounds) => {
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
    ctx.shelf.rebuild();
    out.rebuild.push(performance.now() - t);
    await settle();
  }
  return out;
}, updateRounds);
await context.close();
await browser.close();
await server.close();
rmSync(extra, { recursive: true, force: true });

const pick = (k) => cold.map((r) => r[k]);
const coldRatios = cold.map((r) => r.shop / r.reference);
console.log(`shop.html, ${cold.length} interleaved cold opens (median ms, interquartile range):`);
console.log(`  first full render drawn            ${median(pick('shop')).toFixed(1).padStart(8)} ms  (${spread(pick('shop'))})`);
console.log(`  three.js + shop.css, no page       ${median(pick('reference')).toFixed(1).padStart(8)} ms  (${spread(pick('reference'))})`);
console.log(`  + the shop's modules, no render    ${median(pick('modules')).toFixed(1).padStart(8)} ms  (${spread(pick('modules'))})`);
console.log(`  ratio per round: median ${median(coldRatios).toFixed(2)} x (${spread(coldRatios, (v) => v.toFixed(2))}) (goal <= 2)`);
const floor = cold.map((r) => r.modules / r.reference);
console.log(`  floor (modules only) per round: median ${median(floor).toFixed(2)} x the reference (${spread(floor, (v) => v.toFixed(2))})`);
const ratios = timings.update.map((u, i) => u / timings.rebuild[i]);
console.log(`pet-state-update, ${timings.update.length} interleaved rounds (median ms, interquartile range); ${timings.patched} patched in place:`);
console.log(`  one colour changed                 ${median(timings.update).toFixed(2).padStart(8)} ms  (${spread(timings.update, (v) => v.toFixed(2))})`);
console.log(`  shelf rebuild                      ${median(timings.rebuild).toFixed(2).padStart(8)} ms  (${spread(timings.rebuild, (v) => v.toFixed(2))})`);
console.log(`  ratio per round: median ${median(ratios).toFixed(2)} x (${spread(ratios, (v) => v.toFixed(2))}) (goal <= 0.5)`);
