// The desk gallery in Debian's Chromium: every view renders without page errors and matches its golden
// (pixelmatch threshold 0.1, at most 0.5 % of pixels). PAWVELLA_UPDATE_GOLDENS=1 rewrites the goldens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { checkGolden, describeGoldenFailure, writeContactSheet, decodePng, alphaBox, SHOT_TIMEOUT_MS } from '../lib/golden.mjs';
import { openDeskGalleryView } from '../lib/deskGallery.mjs';

const env = useFixtureBrowser();

const openView = (view) => openDeskGalleryView(env, view);

test('every desk gallery view matches its golden', { timeout: 600000 }, async () => {
  const first = await openView('keys-lit');
  // The snow on the pet has its own gallery test (head_snow_gallery.test.mjs).
  const views = (await first.page.evaluate(() => window.galleryViews())).filter((v) => !v.startsWith('headsnow-'));
  await first.page.close();
  assert.ok(views.length >= 40, `views listed: ${views.length}`);
  const entries = [];
  const failures = [];
  for (const view of views) {
    const { page, errors, galleryError } = await openView(view);
    try {
      assert.equal(galleryError, null, `${view}: ${galleryError}`);
      assert.deepEqual(errors, [], `${view}: page errors`);
      const png = await page.screenshot({ omitBackground: true, timeout: SHOT_TIMEOUT_MS, clip: { x: 0, y: 0, width: 420, height: 330 } });
      assert.ok(alphaBox(decodePng(png)), `${view}: something is drawn`);
      entries.push({ name: view, png });
      const result = checkGolden('desk', view, png);
      if (result.status === 'missing' || result.status === 'differs') failures.push(`${view}: ${describeGoldenFailure(result)}`);
    } finally {
      await page.close();
    }
  }
  const sheetPage = await env.browser.newPage();
  await writeContactSheet(sheetPage, 'desk', entries, { columns: 5, scale: 0.5 });
  await sheetPage.close();
  assert.deepEqual(failures, [], failures.join('\n'));
});
