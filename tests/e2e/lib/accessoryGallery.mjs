// Every shop item on one pet, in Chromium: worn through the renderer's config as the app does, it is built,
// shown, inside finite bounds, visibly drawn (against the same frame without it), inside the hit rectangles
// and, for neck items, on the torso; colour, scale and material round trip; wearing everything twice keeps the
// GPU memory; and the gallery's screenshots match their goldens under tests/golden/accessories/<species>/.
// Each species has a test file of its own (accessoryGallery_<species>.test.mjs), so the species run side by
// side, each under its own deadline; the cat, with the most items, has its goldens in a second file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from './fixture-browser.mjs';
import { checkGolden, describeGoldenFailure, writeContactSheet, SHOT_TIMEOUT_MS } from './golden.mjs';
import * as Catalog from '../../../frontend-dist/src/engine/shopCatalog.js';
import { appOutfit, outfitQuery } from './accessoryOutfits.mjs';

const BUILT_INS = ['classic', 'retro', 'glasses'];
const C_ALL = Catalog.SHOP_SPECIES_IDS;
const galleryFile = (species) => fileURLToPath(new URL(`../browser/accessoryGallery_${species}.test.mjs`, import.meta.url));

// The (species, id) pairs the catalogue admits, mice included, and the renderers' built-ins; the species'
// own mouse is the bare pet's, so it is not among them.
function pairsOf(species) {
  const own = Catalog.getDefaultMouseForSpecies(species);
  const ids = Catalog.getAllAccessoryIds().filter((id) => Catalog.isAccessoryCompatibleWithSpecies(id, species) && id !== own);
  return [...BUILT_INS.filter((id) => !ids.includes(id)), ...ids];
}

async function openBatch(env, species) {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const problems = [];
  page.on('pageerror', (err) => problems.push(err.message));
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') problems.push(m.text()); });
  await page.goto(`${env.server.url}/accessory-gallery.html?species=${species}&batch=1`);
  await page.waitForFunction(() => window.accessoryResult !== undefined, null, { timeout: 120000 });
  const res = await page.evaluate(() => window.accessoryResult);
  assert.equal(res.ok, true, res.error);
  return { page, problems, drawn: res.species, available: res.available };
}

const wear = (page, id, opts = {}) => page.evaluate(([i, o]) => window.accessoryGallery.wear(i, o), [id, opts]);

// The golden set of a species: its own items (the universal ones only on the cat and the spider), the bear
// hood in three materials and the capes it wears.
function goldenItems(species) {
  const universal = new Set(Catalog.getAllAccessoryIds().filter((id) => C_ALL.every((s) => Catalog.isAccessoryCompatibleWithSpecies(id, s))));
  const own = Catalog.getAllAccessoryIds().filter((id) => Catalog.isAccessoryCompatibleWithSpecies(id, species) && Catalog.getAccessorySlot(id, species) !== 'mouse');
  const rows = [];
  for (const id of own) {
    if (universal.has(id) && species !== 'cat' && species !== 'spider') continue;
    rows.push({ name: id, query: `id=${id}` });
  }
  for (const m of ['lambswool', 'fur']) rows.push({ name: `plush_hood_bear_${m}`, query: `id=plush_hood_bear&material=${m}` });
  for (const cape of ['star_cape', 'xmas_cat_cape', 'ocean_sailor_cape']) {
    if (Catalog.isAccessoryCompatibleWithSpecies(cape, species) && !rows.some((r) => r.name === cape)) rows.push({ name: cape, query: `id=${cape}` });
  }
  rows.push({ name: 'app_outfit', query: outfitQuery(appOutfit(species)) });
  // The frog's full belly keeps the festive scarf's tails on it (`t` given first wins over the default).
  if (species === 'frog') rows.push({ name: 'xmas_striped_scarf_full_belly', query: 'id=xmas_striped_scarf&state=bellyPuff&t=1050' });
  return rows;
}

// Registers the gallery's tests of one species in the calling test file: with `part` 'checks' or 'goldens',
// only those.
function accessoryGallery(species, { part = null } = {}) {
  const env = useFixtureBrowser();
  const checks = part !== 'goldens';
  const goldens = part !== 'checks';

  test(`${species}: the build draws it, and every species it draws has a gallery file`, async () => {
    const { page, drawn, available } = await openBatch(env, species);
    await page.close();
    assert.equal(drawn, species, 'the species\' own renderer');
    assert.deepEqual(available.filter((s) => !existsSync(galleryFile(s))), [], 'species without a gallery file');
  });

  if (checks) test(`${species}: every item the catalogue admits, worn`, { timeout: 1800000 }, async () => {
    const { page, problems, drawn } = await openBatch(env, species);
    try {
      assert.equal(drawn, species, 'the species\' own renderer');
      const failures = [];
      for (const id of pairsOf(species)) {
        const r = await wear(page, id);
        const why = [];
        if (!r.built) why.push('not built');
        if (!r.shown) why.push('not shown');
        if (!r.bounds || !r.bounds.every(Number.isFinite)) why.push('bounds');
        if (r.changed < 40) why.push(`${r.changed} px changed`);
        if (r.coverage < 0.98) why.push(`${(r.coverage * 100).toFixed(1)} % in hit rects`);
        // A neck item hangs on the torso, not off it (its centre below the body mesh's top).
        if (r.neckRise !== null && !(r.neckRise < 0)) why.push(`neck item ${r.neckRise.toFixed(2)} body heights over the body`);
        if (r.glError || r.contextLost) why.push('WebGL');
        if (r.legs === false) why.push('the spider\'s own legs hidden');
        if (why.length) failures.push(`${id}: ${why.join(', ')}`);
      }
      assert.deepEqual(failures, [], failures.join('\n'));
      assert.deepEqual(problems, [], 'no page errors or warnings');
    } finally {
      await page.close();
    }
  });

  if (checks) test(`${species}: colour, scale and material round trip; wearing everything twice keeps the GPU memory`, { timeout: 1800000 }, async () => {
    const { page, problems } = await openBatch(env, species);
    try {
      const hat = pairsOf(species).find((id) => id === 'painter_beret');
      const a = await wear(page, hat);
      const blue = await wear(page, hat, { color: '#2040ff' });
      const back = await wear(page, hat, { color: 'default' });
      assert.ok(blue.meanChanged[2] > a.meanChanged[2] + 40, `tinted blue: ${a.meanChanged} -> ${blue.meanChanged}`);
      back.meanChanged.forEach((v, i) => assert.ok(Math.abs(v - a.meanChanged[i]) < 12, `default restores: ${a.meanChanged} vs ${back.meanChanged}`));
      const small = await wear(page, hat, { scale: 0.7 });
      const big = await wear(page, hat, { scale: 1.3 });
      const mid = await wear(page, hat, { scale: 1 });
      assert.ok(small.changed < mid.changed && mid.changed < big.changed, `scale: ${small.changed} < ${mid.changed} < ${big.changed}`);
      const fur = await wear(page, 'plush_hood_bear', { material: 'fur' });
      const wool = await wear(page, 'plush_hood_bear', { material: 'lambswool' });
      const plain = await wear(page, 'plush_hood_bear', { material: 'nonsense' });
      assert.deepEqual([fur.materialOf, wool.materialOf, plain.materialOf], ['fur', 'lambswool', 'classic']);
      assert.notDeepEqual(fur.meanChanged, plain.meanChanged);
      const ids = pairsOf(species);
      // The pet's own parts that some moments build or show (the cat's eye arcs, face patches) are made and put
      // on the GPU first, by a warm-up round and a frame with everything shown; then only what the items
      // leave behind can differ.
      for (const id of ids) await wear(page, id, { frames: 1 });
      await page.evaluate(() => window.accessoryGallery.uploadAll());
      for (const id of ids) await wear(page, id, { frames: 1 });
      const first = await page.evaluate(() => window.accessoryGallery.memory());
      for (const id of ids) await wear(page, id, { frames: 1 });
      const second = await page.evaluate(() => window.accessoryGallery.memory());
      assert.deepEqual(second, first, 'the second round allocates nothing that stays');
      const drag = await page.evaluate(() => window.accessoryGallery.scaleDrag('star_cape', 60));
      assert.deepEqual(drag.after, drag.before, '60 scale steps add no geometry');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  if (goldens) test(`${species}: the accessory gallery matches its goldens`, { timeout: 1800000 }, async (t) => {
    const shots = [];
    const group = `accessories/${species}`;
    for (const { name, query } of goldenItems(species)) {
      await t.test(name, async () => {
        const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
        const errors = [];
        page.on('pageerror', (err) => errors.push(err.message));
        try {
          await page.goto(`${env.server.url}/accessory-gallery.html?species=${species}&${query}&t=240`);
          await page.waitForFunction(() => window.accessoryResult !== undefined, null, { timeout: 120000 });
          const result = await page.evaluate(() => window.accessoryResult);
          assert.equal(result.ok, true, result.error);
          assert.equal(result.shown, true, 'shown');
          assert.deepEqual(errors, []);
          const png = await page.screenshot({ omitBackground: true, timeout: SHOT_TIMEOUT_MS });
          shots.push({ name, png });
          const golden = checkGolden(group, name, png, { threshold: 0.1, maxDiffRatio: 0.005 });
          assert.ok(golden.status === 'match' || golden.status === 'updated', describeGoldenFailure(golden));
        } finally {
          await page.close();
        }
      });
    }
    const sheet = await env.browser.newPage();
    await writeContactSheet(sheet, group, shots, { columns: 8 });
    await sheet.close();
  });
}

export { accessoryGallery };
