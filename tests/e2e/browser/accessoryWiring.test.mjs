// How each of the eight species renderers drives its one shop accessory handle, in Chromium with real WebGL:
// a change of slots builds what is worn, frees the rest, then sets material, colour and scale; every frame
// sets the neck clearance and then updates the handle once with the frame's time, the reduce-motion flag and
// the renderer's motion context; a disposed renderer disposes the handle.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { fullOutfitConfig } from '../lib/accessoryOutfits.mjs';
import * as Catalog from '../../../frontend-dist/src/engine/shopCatalog.js';

const env = useFixtureBrowser();
const SPECIES = Catalog.SHOP_SPECIES_IDS;

for (const species of SPECIES) {
  test(`${species}: one handle, built and freed in the builder's order, updated once a frame after the neck clearance`, async () => {
    const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
    const problems = [];
    page.on('pageerror', (err) => problems.push(err.message));
    try {
      await page.goto(`${env.server.url}/accessory-gallery.html?species=${species}&batch=1`);
      await page.waitForFunction(() => window.accessoryResult !== undefined, null, { timeout: 120000 });
      const res = await page.evaluate(() => window.accessoryResult);
      assert.equal(res.ok, true, res.error);
      assert.equal(res.species, species, 'the species\' own renderer');
      const outfit = fullOutfitConfig(species);
      const out = await page.evaluate(({ outfit }) => {
        const r = window.accessoryRenderer;
        const handle = r.shopAccessories;
        const log = [];
        for (const name of ['ensure', 'pruneUnused', 'applyMaterial', 'applyColor', 'applyScale', 'setNeckMotionClearance', 'update', 'dispose']) {
          const real = handle[name].bind(handle);
          handle[name] = (...args) => { log.push([name, ...args.map((a) => (a && typeof a === 'object' ? (Array.isArray(a) ? [...a] : 'ctx') : a))]); return real(...args); };
        }
        r.applyConfig({ ...outfit, headAccessoryColor: '#3366cc', bodyAccessoryScale: 1.2 });
        const slots = log.map((e) => e[0]);
        const worn = [r._activeHeadAccessory, r._activeFaceAccessory, r._activeBodyAccessory, r._activeWingsAccessory].filter(Boolean);
        log.length = 0;
        const t = performance.now() + 16;
        r._animate(t, true);
        const frame = log.map((e) => e.slice());
        const ctxIsRenderers = !!r.accessoryMotionCtx && Number.isFinite(r.accessoryMotionCtx.dt);
        r.applyConfig({ reduceMotion: true });
        log.length = 0;
        r._animate(t + 16, true);
        const reduced = log.filter((e) => e[0] === 'update').map((e) => e[2]);
        const sameHandle = r.shopAccessories === handle;
        log.length = 0;
        r.dispose();
        r.dispose();
        return { slots, worn, frame, t, ctxIsRenderers, reduced, sameHandle, disposed: log.filter((e) => e[0] === 'dispose').length };
      }, { outfit });
      const wanted = ['headAccessory', 'faceAccessory', 'bodyAccessory', 'wingsAccessory'].map((k) => outfit[k]).filter(Boolean);
      assert.deepEqual(out.worn, wanted, 'every slot of the full outfit is worn');
      // Slots: ensure for each worn item, one prune, then material (head only), colour and scale per item.
      const firstPrune = out.slots.indexOf('pruneUnused');
      assert.ok(firstPrune > 0, out.slots.join(' '));
      assert.deepEqual(out.slots.slice(0, firstPrune), wanted.map(() => 'ensure'), out.slots.join(' '));
      const after = out.slots.slice(firstPrune + 1);
      assert.ok(!after.includes('ensure') && !after.includes('pruneUnused'), out.slots.join(' '));
      assert.equal(after.filter((n) => n === 'applyColor').length, wanted.length);
      assert.equal(after.filter((n) => n === 'applyScale').length, wanted.length);
      assert.equal(after[0], outfit.headAccessory ? 'applyMaterial' : 'applyColor');
      // The frame: the neck clearance, then one update with the frame time and the context.
      const names = out.frame.map((e) => e[0]);
      assert.deepEqual(names.filter((n) => n === 'update').length, 1, names.join(' '));
      const u = names.lastIndexOf('update');
      assert.ok(names.lastIndexOf('setNeckMotionClearance') >= 0 && names.lastIndexOf('setNeckMotionClearance') < u, names.join(' '));
      assert.deepEqual(out.frame[u], ['update', out.t, false, 'ctx']);
      assert.equal(out.ctxIsRenderers, true);
      assert.deepEqual(out.reduced, [true], 'reduced motion reaches the update');
      assert.equal(out.sameHandle, true, 'one handle for the renderer\'s life');
      assert.equal(out.disposed, 1, 'dispose frees the handle once');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}
