// Shop items in the real app: a shop_state.json that owns and wears an outfit (a lambswool hood, a cape,
// wings, a shop mouse) and a settings.json with the species' skin bring up, after a restart, the pet wearing
// it: every item built and shown, the frame within 3 % of the outfit's gallery golden, the hit rectangles
// around the drawn pixels, taking an item off changing the frame, and no errors on the page.
// PAWVELLA_ACCESSORY_SPECIES=cat,frog runs only those species.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { DEFAULT_SKINS, REAL_PAGES, dataDirOf, writeSettings, petReady, canvasFrame, hitRectCoverage, buildSpecies } from '../lib/speciesApp.mjs';
import { decodePng, readGolden, diffImages, encodePng, ARTIFACT_ROOT } from '../lib/golden.mjs';
import { appOutfit } from '../lib/accessoryOutfits.mjs';

const onlySpecies = (process.env.PAWVELLA_ACCESSORY_SPECIES || '').split(',').map((s) => s.trim()).filter(Boolean);
const SLOTS = ['head', 'body', 'wings', 'mouse'];

// The shop state a previous run left: the outfit's items owned and worn by the species, the hood lambswool.
function writeShopState(box, species, outfit) {
  const dir = dataDirOf(box);
  mkdirSync(dir, { recursive: true });
  const worn = Object.fromEntries(SLOTS.filter((s) => outfit[s]).map((s) => [s, outfit[s]]));
  const state = {
    version: 3, stars: 40, lifetimeStars: 400, unlockedIds: Object.values(worn), equippedBySpecies: { [species]: worn },
    accessoryMaterials: outfit.head ? { [`${species}:${outfit.head}`]: outfit.material } : {}, updatedAt: 1,
  };
  writeFileSync(join(dir, 'shop_state.json'), JSON.stringify(state));
}

// What the renderer wears: per slot its active id and whether its model is built and shown.
function wornState(pet) {
  return pet.evaluate(() => {
    const r = window.__zorvDesktop.renderer.active;
    const shown = (m) => { let on = !!m && m.visible; for (let o = m && m.parent; on && o; o = o.parent) if (!o.visible) on = false; return on; };
    const slot = (id) => {
      const m = id && ((r.shopAccessories && r.shopAccessories.getModel(id)) || (r.headphoneModels || {})[id]);
      return { id, shown: shown(m), material: m && m.userData.getHoodMaterial ? m.userData.getHoodMaterial() : null };
    };
    return {
      head: slot(r._activeHeadAccessory), body: slot(r._activeBodyAccessory), wings: slot(r._activeWingsAccessory),
      mouse: { id: r.deskMouse && r.deskMouse.activeId, shown: shown(r.deskMouse && r.deskMouse.model) },
    };
  });
}

const changedPixels = (a, b) => {
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.abs(a.data[i] - b.data[i]) > 24 || Math.abs(a.data[i + 1] - b.data[i + 1]) > 24 || Math.abs(a.data[i + 2] - b.data[i + 2]) > 24
      || Math.abs(a.data[i + 3] - b.data[i + 3]) > 24) n += 1;
  }
  return n;
};

test('each species wears its saved outfit after a restart', { timeout: 1800000 }, async (t) => {
  for (const species of (await buildSpecies()).filter((s) => !onlySpecies.length || onlySpecies.includes(s))) {
    await t.test(species, async () => {
      const outfit = appOutfit(species);
      const { box, app, pet } = await launchPetWindow({
        env: REAL_PAGES, timeoutMs: 40000,
        prepare: (b) => { writeSettings(b, { skin: DEFAULT_SKINS[species] }); writeShopState(b, species, outfit); },
      });
      const problems = [];
      pet.on('Runtime.consoleAPICalled', (p) => { if (p.type === 'error') problems.push(p.args?.map((a) => a.value ?? a.description).join(' ')); });
      pet.on('Runtime.exceptionThrown', (p) => problems.push(p.exceptionDetails?.exception?.description || p.exceptionDetails?.text));
      try {
        await pet.send('Runtime.enable');
        await petReady(pet, 40000);
        const worn = await wornState(pet);
        for (const s of SLOTS.filter((x) => outfit[x])) {
          assert.equal(worn[s].id, outfit[s], `${species} wears its ${s} item: ${JSON.stringify(worn)}`);
          assert.equal(worn[s].shown, true, `${species}'s ${s} item is shown`);
        }
        if (outfit.head) assert.equal(worn.head.material, 'lambswool');
        const png = await canvasFrame(pet);
        const dir = join(ARTIFACT_ROOT, 'accessories-app');
        mkdirSync(dir, { recursive: true });
        writeFileSync(join(dir, `${species}.png`), png);
        const seen = decodePng(png);
        const golden = readGolden(`accessories/${species}`, 'app_outfit');
        assert.ok(golden, `the gallery golden accessories/${species}/app_outfit.png`);
        const { ratio, diff } = diffImages(golden, seen, { threshold: 0.1 });
        writeFileSync(join(dir, `${species}.diff.png`), encodePng(diff));
        assert.ok(ratio <= 0.03, `${(ratio * 100).toFixed(2)} % off the gallery golden`);
        const rects = await pet.evaluate(() => window.__zorvDesktop.renderer.active.getNormalizedHitRects());
        const { share } = hitRectCoverage(seen, rects);
        assert.ok(share >= 0.98, `${(share * 100).toFixed(1)} % of opaque pixels inside the hit rectangles`);
        const item = outfit.wings ? 'wingsAccessory' : 'bodyAccessory';
        await pet.evaluate((key) => window.__zorvDesktop.renderer.active.applyConfig({ [key]: null }), item);
        const without = decodePng(await canvasFrame(pet));
        assert.ok(changedPixels(seen, without) >= 40, 'taking an item off changes the frame');
        assert.deepEqual(problems, [], 'no errors on the page');
        assert.doesNotMatch(app.stderrTail(), /Uncaught|shopAccessories3D: /, 'no page errors in the app log');
      } finally {
        pet.close();
        await box.dispose();
      }
    });
  }
});
