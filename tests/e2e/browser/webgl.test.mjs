// three.js r128 from frontend-dist/vendor draws in Debian's Chromium with software WebGL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const env = useFixtureBrowser();

async function probe(query) {
  const page = await env.browser.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
  try {
    const res = await page.goto(`${env.server.url}/webgl-probe.html${query}`);
    assert.equal(res.status(), 200, 'probe page status');
    await page.waitForFunction(() => window.probe !== undefined || document.readyState === 'complete', null, { timeout: 10000 });
    const result = await page.evaluate(() => window.probe ?? null);
    assert.ok(result, `the probe page published no result; page errors: ${errors.join(' | ') || 'none'}`);
    return result;
  } finally {
    await page.close();
  }
}

const near = (pixel, rgb) => pixel[3] === 255 && rgb.every((v, i) => Math.abs(pixel[i] - v) <= 40);
const transparent = (pixel) => pixel[3] === 0;

test('an unlit box draws its colour over a transparent background', async () => {
  const cases = [
    { name: 'red box', query: '', centre: (p) => near(p, [255, 0, 0]) },
    { name: 'green box', query: '?color=00ff00', centre: (p) => near(p, [0, 255, 0]) },
    // Nothing drawn: the same readback must then see no red at the centre.
    { name: 'empty scene', query: '?box=0', centre: (p) => transparent(p) && !near(p, [255, 0, 0]) },
  ];
  for (const c of cases) {
    const result = await probe(c.query);
    assert.equal(result.revision, '128', `${c.name}: THREE.REVISION`);
    assert.ok(c.centre(result.centre), `${c.name}: centre pixel ${result.centre} (renderer ${result.glRenderer})`);
    for (const corner of result.corners) {
      assert.ok(transparent(corner), `${c.name}: corner pixel ${corner} should be transparent`);
    }
  }
});
