// The pet page in Chromium outside the shell (preview mode): it boots without errors, its pixel sprite reads
// as a seated dark-grey cat, and a skin change plays the parcel-box switch. Screens go to build/artifacts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { decodePng, ARTIFACT_ROOT } from '../lib/golden.mjs';

const env = { server: null, browser: null };
before(async () => {
  // The real pages only: the fixture pages have a pet page of their own.
  env.server = await startStaticServer([fileURLToPath(new URL('../../../frontend-dist', import.meta.url))]);
  env.browser = await launchChromium();
});
after(async () => {
  await env.browser?.close();
  await env.server?.close();
});

const save = (name, png) => {
  const dir = join(ARTIFACT_ROOT, 'pet-page');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), png);
};

async function openPetPage(t) {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  t.after(() => page.close());
  await page.goto(`${env.server.url}/desktop.html`);
  await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active, null, { timeout: 15000 });
  return { page, errors };
}

test('the pixel sprite is a small dark-grey cat, also captured while the pet sleeps', async (t) => {
  const { page, errors } = await openPetPage(t);
  await page.waitForTimeout(600);
  const sprites = await page.evaluate(async () => {
    const d = window.__zorvDesktop;
    const awake = await d.renderer.capturePixelCompanionSprite();
    d.sm.enterSleep(performance.now(), { manual: true });
    await new Promise((r) => setTimeout(r, 1200));
    const modeBefore = d.sm.mode;
    const asleep = await d.renderer.capturePixelCompanionSprite();
    return { awake, asleep, modeBefore, modeAfter: d.sm.mode };
  });
  assert.equal(sprites.modeAfter, sprites.modeBefore, 'the pet is back in its state after the capture');
  for (const s of [sprites.awake, sprites.asleep]) {
    assert.ok(s && s.width <= 26 && s.height <= 28 && s.height >= 20, `size ${s && s.width}×${s && s.height}`);
    assert.ok(s.dataUrl.startsWith('data:image/png;base64,'));
  }
  await page.setContent(`<body style="margin:0;background:#7a9">${[sprites.awake, sprites.asleep]
    .map((s) => `<img src="${s.dataUrl}" style="width:${s.width * 8}px;height:${s.height * 8}px;image-rendering:pixelated;margin:8px">`).join('')}</body>`);
  await page.waitForTimeout(200);
  save('sprites.png', await page.screenshot());
  const colours = await page.evaluate(async (url) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let opaque = 0;
    let darkGrey = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i + 3] !== 255) continue;
      opaque += 1;
      if (d[i] >= 30 && d[i] <= 70 && Math.abs(d[i] - d[i + 1]) <= 10) darkGrey += 1;
    }
    return { opaque, darkGrey };
  }, sprites.awake.dataUrl);
  assert.ok(colours.darkGrey / colours.opaque > 0.6, `mostly dark grey: ${JSON.stringify(colours)}`);
  assert.deepEqual(errors, []);
});

test('a skin change plays the parcel-box switch and ends with the new skin seated', async (t) => {
  const { page, errors } = await openPetPage(t);
  await page.waitForTimeout(400);
  // Slowed down, so that the screenshots land in the phases they are meant to show.
  await page.evaluate(() => {
    window.__zorvDesktop.renderer.setSwitchTimeScale(0.2);
    window.__zorvDesktop.applyConfig({ skin: 'silver_fold' });
  });
  const progress = (lo) => page.waitForFunction((min) => {
    const a = window.__zorvDesktop.renderer._switchAnim;
    return a && a.prevElapsed / (a.script.durationMs || 2350) >= min;
  }, lo, { timeout: 90000 });
  await progress(0.16);
  const open = await page.screenshot({ omitBackground: true });
  save('switch-box-open.png', open);
  const mid = await page.evaluate(() => window.__zorvDesktop.renderer.isSwitchAnimating());
  await progress(0.7);
  save('switch-box-rising.png', await page.screenshot({ omitBackground: true }));
  await page.evaluate(() => window.__zorvDesktop.renderer.setSwitchTimeScale(1));
  await page.waitForFunction(() => !window.__zorvDesktop.renderer.isSwitchAnimating(), null, { timeout: 60000 });
  await page.waitForTimeout(300);
  const done = await page.screenshot({ omitBackground: true });
  save('switch-done.png', done);
  assert.equal(mid, true, 'the switch was running');
  // Cardboard-coloured pixels (the cat box's front and sides) while the box is up, none once it folded away.
  const cardboard = (png) => {
    const { data } = decodePng(png);
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      if (data[i + 3] > 200 && r >= 195 && r - g >= 30 && r - g <= 60 && g - b >= 35 && g - b <= 65 && b >= 90) n += 1;
    }
    return n;
  };
  assert.ok(cardboard(open) > 4000, `the box is drawn (${cardboard(open)} cardboard pixels)`);
  assert.ok(cardboard(done) < 100, `the box is gone (${cardboard(done)})`);
  const state = await page.evaluate(() => ({ skin: window.__zorvDesktop.settings.skin, applied: window.__zorvDesktop.renderer.active.activeSkin.id }));
  assert.deepEqual(state, { skin: 'silver_fold', applied: 'silver_fold' });
  assert.deepEqual(errors, []);
});

test('typing earns stars on the badge: the grouped count, the progress star and the pop', async (t) => {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  t.after(() => page.close());
  await page.addInitScript(() => {
    localStorage.setItem('pawvella_shop_v1', JSON.stringify({ version: 3, stars: 1234, lifetimeStars: 1300, actionProgress: 98 }));
    localStorage.setItem('pawvella_config_v1', JSON.stringify({ showStarBadge: true, updatedAt: 1 }));
  });
  await page.goto(`${env.server.url}/desktop.html`);
  await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active, null, { timeout: 15000 });
  await page.waitForTimeout(400);
  const before = await page.evaluate(() => ({
    shown: window.__zorvDesktop.starBadgeShown, text: document.getElementById('desktop-star-count').textContent,
  }));
  assert.deepEqual(before, { shown: true, text: '1,234' });
  const after = await page.evaluate(async () => {
    const d = window.__zorvDesktop;
    for (const code of ['KeyA', 'KeyS', 'KeyD']) {
      d.sm.keyDown(code, code.slice(3), performance.now());
      await new Promise((r) => setTimeout(r, 60));
      d.sm.keyUp(code, performance.now());
      await new Promise((r) => setTimeout(r, 60));
    }
    const badge = document.getElementById('desktop-star-badge');
    return {
      text: document.getElementById('desktop-star-count').textContent, pop: badge.classList.contains('is-pop'),
      stars: d.shop.stars, progress: d.shop.actionProgress, keys: d.shop.lifetimeKeystrokes,
      rect: (({ left, top, width, height }) => ({ left, top, width, height }))(badge.getBoundingClientRect()),
    };
  });
  assert.deepEqual([after.text, after.stars, after.progress, after.keys, after.pop], ['1,235', 1235, 1, 3, true]);
  assert.ok(after.rect.width > 30 && after.rect.height > 16 && after.rect.left >= 0 && after.rect.left + after.rect.width <= 420, JSON.stringify(after.rect));
  save('star-badge.png', await page.screenshot({ omitBackground: true }));
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => document.getElementById('desktop-star-badge').classList.contains('is-pop')), false, 'the pop ends');
  const hidden = await page.evaluate(() => {
    window.__zorvDesktop.edgeDock('left');
    return getComputedStyle(document.getElementById('desktop-star-badge')).display;
  });
  assert.equal(hidden, 'none', 'hidden while docked');
  assert.deepEqual(errors, []);
});
