// A view of the desk gallery page (tests/fixtures/pages/desk-gallery.html) in the fixture browser: the page,
// its page errors and the gallery's own error once the view is drawn.
async function openDeskGalleryView(env, view, { timeoutMs = 30000 } = {}) {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error' && !/Failed to load resource/.test(msg.text())) errors.push(msg.text());
  });
  await page.goto(`${env.server.url}/desk-gallery.html?view=${view}`);
  await page.waitForFunction(() => window.galleryReady === true || typeof window.galleryError === 'string', null, { timeout: timeoutMs });
  const galleryError = await page.evaluate(() => window.galleryError || null);
  return { page, errors, galleryError };
}

export { openDeskGalleryView };
