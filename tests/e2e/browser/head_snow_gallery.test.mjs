// Snow on the pet in Debian's Chromium: every species drawn by its own renderer through the desk gallery, in
// light snow, nearly full, asleep and over what it wears on its head; each view matches its golden (pixelmatch
// threshold 0.1, at most 0.5 % of pixels) and the cap says where its lumps lie. PAWVELLA_UPDATE_GOLDENS=1
// rewrites the goldens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { checkGolden, describeGoldenFailure, writeContactSheet, SHOT_TIMEOUT_MS } from '../lib/golden.mjs';
import { openDeskGalleryView } from '../lib/deskGallery.mjs';

const env = useFixtureBrowser();
const SPECIES = ['cat', 'corgi', 'hamster', 'capybara', 'frog', 'spider', 'chinchilla', 'sheep'];
const EARLESS = new Set(['frog', 'spider']);
const LOOKS = ['light', 'full', 'asleep', 'worn'];

const openView = (view) => openDeskGalleryView(env, view, { timeoutMs: 60000 });

test('snow lies on every species\' head, ears and shoulders, and matches its golden', { timeout: 900000 }, async () => {
  const entries = [];
  const failures = [];
  for (const species of SPECIES) {
    for (const look of LOOKS) {
      const view = `headsnow-${species}-${look}`;
      const { page, errors, galleryError } = await openView(view);
      try {
        assert.equal(galleryError, null, `${view}: ${galleryError}`);
        assert.deepEqual(errors, [], `${view}: page errors`);
        const cap = await page.evaluate(() => window.deskStage.r.shopAccessories.getSnowDebug().cap);
        assert.ok(cap, `${view}: the cap was made`);
        const { lumps } = cap;
        assert.ok(lumps.head >= (look === 'light' ? 2 : 6), `${view}: crown lumps ${lumps.head}`);
        if (EARLESS.has(species)) assert.equal(lumps.earL + lumps.earR, 0, `${view}: no ears, no ear snow`);
        else if (look !== 'light') assert.ok(lumps.earL >= 1 && lumps.earR >= 1, `${view}: ear lumps ${lumps.earL}/${lumps.earR}`);
        if (look === 'full') assert.ok(lumps.shoulderL >= 2 && lumps.shoulderR >= 2, `${view}: shoulder lumps ${lumps.shoulderL}/${lumps.shoulderR}`);
        const png = await page.screenshot({ omitBackground: true, timeout: SHOT_TIMEOUT_MS, clip: { x: 0, y: 0, width: 420, height: 330 } });
        entries.push({ name: view, png });
        const result = checkGolden('head-snow', view, png);
        if (result.status === 'missing' || result.status === 'differs') failures.push(`${view}: ${describeGoldenFailure(result)}`);
      } finally {
        await page.close();
      }
    }
  }
  const sheet = await env.browser.newPage();
  await writeContactSheet(sheet, 'head-snow', entries, { columns: 4, scale: 0.5 });
  await sheet.close();
  assert.deepEqual(failures, [], failures.join('\n'));
});
