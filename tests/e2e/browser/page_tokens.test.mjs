// The shared tokens sheet on the ten pages that link it, read back as computed style in Debian's
// Chromium: its tokens and alias sets, the base rules, and the page's own sheets still winning where they
// set a value of their own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
let server;
let browser;
before(async () => {
  server = await startStaticServer([fromRepo('frontend-dist')]);
  // Headless Chromium hides scrollbars unless told not to; their width is one of the rules read here.
  browser = await launchChromium({ ignoreDefaultArgs: ['--hide-scrollbars'] });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const TOKENS = {
  '--paper-bg': '#fcf8ee',
  '--paper-card': '#fffdf9',
  '--paper-surface': '#f5efe1',
  '--paper-surface-hover': '#ede4d1',
  '--ink': '#141312',
  '--ink-soft': '#575049',
  '--ink-muted': '#8a8176',
  '--amber': '#f39c2b',
  '--amber-deep': '#c47412',
  '--amber-soft': 'rgba(243, 156, 43, .14)',
  '--line': 'rgba(20, 19, 18, .11)',
  '--line-strong': 'rgba(20, 19, 18, .2)',
  '--ease-key': 'cubic-bezier(.22, 1, .36, 1)',
  '--qm-border-strong': 'rgba(20, 19, 18, .16)',
};
const ALIASES = {
  '--shop-bg': '--paper-bg', '--shop-card': '--paper-card', '--shop-surface': '--paper-surface',
  '--shop-surface-hover': '--paper-surface-hover', '--shop-ink': '--ink', '--shop-soft': '--ink-soft',
  '--shop-muted': '--ink-muted', '--shop-amber': '--amber', '--shop-amber-deep': '--amber-deep',
  '--shop-amber-soft': '--amber-soft', '--shop-line': '--line', '--shop-line-strong': '--line-strong',
  '--qm-bg': '--paper-bg', '--qm-surface': '--paper-surface', '--qm-surface-hover': '--paper-surface-hover',
  '--qm-ink': '--ink', '--qm-ink-soft': '--ink-soft', '--qm-ink-muted': '--ink-muted', '--qm-border': '--line',
};
const FONT_UI = ['system-ui', 'PingFang SC', 'Hiragino Sans GB', 'Microsoft YaHei UI', 'Microsoft YaHei', 'Noto Sans SC', 'sans-serif'];

// Where the page's own sheets (main.css on settings and shop, then the shop's own) set a token, theirs holds.
const MAIN_CSS = { '--ink-muted': '#8a8278', '--line': 'rgba(20, 19, 18, .13)' };
const SHOP_CSS = {
  '--ink': '#2a2724', '--ink-soft': '#6b6359', '--line': '#e8e0d2', '--line-strong': '#d8ccb8',
  '--amber': '#f39c2b', '--amber-deep': '#d98218', '--amber-soft': '#fff1dc',
};
// page, its own token values, the sheets it links first, and whether its own sheet sets the root's font.
const PAGES = [
  ['settings.html', MAIN_CSS, ['desktop-tokens.css?v=2', 'main.css?v=36'], false],
  ['shop.html', { ...MAIN_CSS, ...SHOP_CSS }, ['desktop-tokens.css?v=2', 'main.css?v=36'], false],
  ['quick-menu.html', {}, ['desktop-tokens.css?v=2'], false],
  ['notes.html', {}, ['desktop-tokens.css?v=2'], false],
  ['sticky-note.html', {}, ['desktop-tokens.css?v=2'], false],
  ['recap.html', {}, ['desktop-tokens.css?v=2'], false],
  ['fishing.html', {}, ['desktop-tokens.css?v=2'], true],
  ['restaurant.html', {}, ['desktop-tokens.css?v=2'], true],
  ['rhythm.html', {}, ['desktop-tokens.css?v=2'], true],
  ['aquarium.html', {}, ['desktop-tokens.css?v=2'], true],
];

const squash = (v) => v.trim().replace(/\s+/g, ' ');
const families = (v) => v.split(',').map((f) => f.trim().replace(/^"|"$/g, ''));

async function readPage(file, reducedMotion) {
  const page = await browser.newPage({ viewport: { width: 480, height: 400 }, reducedMotion });
  await page.route(/\.js(\?|$)/, (route) => route.abort());  // style only: no page script runs
  await page.goto(`${server.url}/${file}`);
  const read = await page.evaluate(({ names }) => {
    const root = getComputedStyle(document.documentElement);
    const probe = document.createElement('div');
    probe.style.cssText = 'width: 60px; height: 40px; overflow: scroll; padding: 3px; border: 2px solid;';
    probe.appendChild(document.createElement('div')).style.height = '200px';
    document.documentElement.appendChild(probe);
    document.documentElement.style.scrollBehavior = 'smooth';
    const out = {
      tokens: Object.fromEntries(names.map((n) => [n, root.getPropertyValue(n)])),
      fontUi: root.getPropertyValue('--font-ui'),
      sheets: [...document.querySelectorAll('link[rel="stylesheet"]')].map((l) => l.getAttribute('href').replace('./src/styles/', '')),
      boxSizing: getComputedStyle(probe).boxSizing,
      probeWidth: probe.offsetWidth,
      scrollbar: probe.offsetWidth - 4 - probe.clientWidth,
      scrollBehavior: root.scrollBehavior,
      rootFont: root.fontFamily,
      rootNumeric: root.fontVariantNumeric,
      margins: [root.margin, root.padding, getComputedStyle(document.body).margin],
    };
    probe.remove();
    return out;
  }, { names: [...Object.keys(TOKENS), ...Object.keys(ALIASES), '--tok-ink', '--tok-font'] });
  await page.close();
  return read;
}

test('each of the ten pages carries the tokens, its own values winning where its sheets set them', async (t) => {
  for (const [file, own, first, ownRootFont] of PAGES) {
    await t.test(file, async () => {
      const r = await readPage(file, 'no-preference');
      assert.deepEqual(r.sheets.slice(0, first.length), first, 'linked first, main.css after the tokens');
      const want = { ...TOKENS, ...own };
      for (const [name, value] of Object.entries(want)) assert.equal(squash(r.tokens[name]), value, name);
      for (const [alias, base] of Object.entries(ALIASES)) assert.equal(squash(r.tokens[alias]), want[base], `${alias} follows ${base}`);
      assert.deepEqual(families(r.fontUi), FONT_UI, '--font-ui');
      assert.equal(squash(r.tokens['--tok-ink']), '#2b2620', 'the settings set still there for the picker and dropdowns');
      assert.equal(r.boxSizing, 'border-box');
      assert.equal(r.probeWidth, 60, 'padding and border inside the width');
      assert.equal(r.scrollbar, 6, 'scrollbars 6 px');
      assert.equal(r.scrollBehavior, 'smooth', 'smooth scrolling stays when motion is welcome');
      assert.equal(r.margins[0], '0px');
      assert.equal(r.margins[1], '0px');
      assert.equal(r.margins[2], '0px');
      if (!ownRootFont) {
        assert.equal(families(r.rootFont)[0], 'system-ui', 'the root speaks --font-ui');
        assert.equal(r.rootNumeric, 'tabular-nums');
      } else {
        assert.notEqual(families(r.rootFont)[0], 'system-ui', 'the page\'s own root font holds');
      }
    });
  }
});

test('under reduced motion no page scrolls smoothly', async () => {
  for (const [file] of PAGES) assert.equal((await readPage(file, 'reduce')).scrollBehavior, 'auto', file);
});
