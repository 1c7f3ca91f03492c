// A real click (xdotool) on an element of a page, in the app window with that title and process: the
// window is shown and raised first, the element waited for as a user waits for it to be drawn (parts of a
// page may be filled after its first frame), and its page position mapped onto the screen.
import assert from 'node:assert/strict';
import { clickAt, xdotool } from './pet-app.mjs';
import { geometry, waitForWindow } from './x11.mjs';

const APPEAR_MS = 10000;

async function clickInWindow(page, { title, pid }, selector) {
  await page.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  const win = await waitForWindow({ title, pid, timeoutMs: 10000 });
  await xdotool('windowactivate', '--sync', win).catch(() => xdotool('windowraise', win));
  const findSpot = () => page.evaluate((s) => {
    const el = document.querySelector(s);
    if (!el) return null;
    el.scrollIntoView({ block: 'center' });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: innerWidth, h: innerHeight };
  }, selector);
  const until = Date.now() + APPEAR_MS;
  let spot = await findSpot();
  while (!spot && Date.now() < until) {
    await new Promise((r) => setTimeout(r, 100));
    spot = await findSpot();
  }
  assert.ok(spot, `${selector} is on the page`);
  const g = await geometry(win);
  await clickAt(Math.round(g.x + (spot.x / spot.w) * g.width), Math.round(g.y + (spot.y / spot.h) * g.height));
}

export { clickInWindow };
