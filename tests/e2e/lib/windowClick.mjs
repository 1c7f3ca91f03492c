// A real click (xdotool) on an element of a page, in the app window with that title and process: the
// window is shown and raised first, the element waited for as a user waits for it to be drawn (parts of a
// page may be filled after its first frame), and its page position mapped onto the screen once the element and
// the window hold still.
import assert from 'node:assert/strict';
import { clickAt, xdotool } from './pet-app.mjs';
import { geometry, waitForWindow } from './x11.mjs';
import { pacedMs } from './pace.mjs';

const APPEAR_MS = 10000;

async function aimAt(page, { title, pid }, selector) {
  await page.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  const win = await waitForWindow({ title, pid, timeoutMs: 10000 });
  await xdotool('windowactivate', '--sync', win).catch(() => xdotool('windowraise', win));
  // The element is scrolled into view once (again only if it leaves the view) and must be the one under its
  // centre, in the same place in a shown window twice in a row: sections coming into view take their real
  // height and move what is below them, and a window manager may still be placing the window.
  const findSpot = (scroll) => page.evaluate(([s, again]) => {
    const el = document.querySelector(s);
    if (!el) return null;
    let r = el.getBoundingClientRect();
    const outside = r.bottom < 0 || r.top > innerHeight || r.right < 0 || r.left > innerWidth;
    if (again || outside) {
      el.scrollIntoView({ block: 'center' });
      r = el.getBoundingClientRect();
    }
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    const top = document.elementFromPoint(x, y);
    const hit = Boolean(top && (top === el || el.contains(top)));
    const over = hit || !top ? '' : `${top.tagName.toLowerCase()}${top.id ? `#${top.id}` : ''}${top.className && typeof top.className === 'string' ? `.${top.className.trim().split(/\s+/).join('.')}` : ''}`;
    return { x, y, w: innerWidth, h: innerHeight, hit, over };
  }, [selector, scroll]);
  let why = 'not on the page';
  const where = async (scroll) => {
    const spot = await findSpot(scroll);
    if (!spot) { why = 'not on the page'; return null; }
    if (!spot.hit) { why = `covered by ${spot.over || 'nothing'} at ${Math.round(spot.x)},${Math.round(spot.y)} of ${spot.w}x${spot.h}`; return null; }
    const g = await geometry(win);
    if (g.mapState !== 'IsViewable') { why = `window ${g.mapState}`; return null; }
    return { x: Math.round(g.x + (spot.x / spot.w) * g.width), y: Math.round(g.y + (spot.y / spot.h) * g.height) };
  };
  // A loaded machine fills a page's later parts and draws its frames seconds apart: the time is its own.
  const until = Date.now() + pacedMs(APPEAR_MS);
  let last = await where(true);
  for (;;) {
    await new Promise((r) => setTimeout(r, 150));
    const now = await where(false);
    if (now && last && now.x === last.x && now.y === last.y) break;
    last = now;
    if (Date.now() >= until) break;
  }
  assert.ok(last, `${selector} is on the page in a shown window (last seen: ${why})`);
  return last;
}

// Whether the next press on the page lands on the element (null while none came).
const armProbe = (page, selector) => page.evaluate((s) => {
  window.__clickProbe = null;
  addEventListener('pointerdown', (e) => {
    const el = document.querySelector(s);
    window.__clickProbe = Boolean(el && (e.target === el || el.contains(e.target)));
  }, { capture: true, once: true });
  return true;
}, selector);

async function clickInWindow(page, { title, pid }, selector, { holdMs = 0 } = {}) {
  // A press that a late layout shift carried onto another element is aimed again, at most twice more; one
  // the page has not seen yet is not repeated (a second press could undo the first).
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const spot = await aimAt(page, { title, pid }, selector);
    await armProbe(page, selector);
    await clickAt(spot.x, spot.y, { holdMs });
    // A loaded page takes a press seconds late: its verdict is waited for at the machine's pace (a press
    // still unseen then is left alone).
    let landed = null;
    for (const until = Date.now() + pacedMs(1000); landed === null && Date.now() < until;) {
      await new Promise((r) => setTimeout(r, 50));
      landed = await page.evaluate(() => window.__clickProbe);
    }
    if (landed !== false) return;
  }
  assert.fail(`three presses aimed at ${selector} landed on other elements`);
}

export { aimAt, clickInWindow };
