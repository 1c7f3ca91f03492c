// The spider's click-through rectangles: fixed boxes around its desk gear and body, projected through the camera.
// `project(x, y, z, out)` writes the stage fractions (0..1 across, 0..1 down) of a world point into `out`.
import { computeSpiderWebHitRect } from './spiderWeb.js?v=1';

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const round4 = (v) => Math.round(v * 10000) / 10000;
const _p = { x: 0, y: 0 };

// The screen rectangle of a box (centre, half-sizes, top raised by `raise`), or null when 0.01 or less in a size.
function projectSpiderBox(project, cx, cy, cz, hx, hy, hz, raise = 0) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let c = 0; c < 8; c += 1) {
    const x = cx + (c & 1 ? hx : -hx);
    const y = c & 2 ? cy + hy + raise : cy - hy;
    const z = cz + (c & 4 ? hz : -hz);
    project(x, y, z, _p);
    const sx = clamp(_p.x, 0, 1);
    const sy = clamp(_p.y, 0, 1);
    if (sx < x0) x0 = sx;
    if (sx > x1) x1 = sx;
    if (sy < y0) y0 = sy;
    if (sy > y1) y1 = sy;
  }
  const w = x1 - x0;
  const h = y1 - y0;
  if (!(w > 0.01) || !(h > 0.01)) return null;
  return { x: round4(x0), y: round4(y0), w: round4(w), h: round4(h) };
}

// The keyboard box: its centre x and half-width for the layout (the numpad board is 19.3 units wide).
function spiderKeyboardBox(deskDir, numpad) {
  if (numpad) return { x: deskDir < 0 ? -0.35775 : 0.16225, hw: 2.07525 };
  return { x: 0.32 * deskDir, hw: 1.65 };
}

// All rectangles of a frame. `s`: {docked, body {x, y, z}, dockRaise (top edge), deskDir, numpad, gamepadBlend,
// tabletBlend, tablet {x, y, z}, mini {x, y, z} or null, webFade, stageW, stageH}; `expandDocked(rect)` widens a
// docked rectangle toward its edge.
function computeSpiderHitRects(s, project, { expandDocked = null } = {}) {
  const rects = [];
  const push = (r) => {
    if (r) rects.push(r);
  };
  const b = s.body;
  if (s.docked) {
    const top = s.dockEdge === 'top';
    const r = projectSpiderBox(project, b.x, b.y, b.z, top ? 0.88 : 0.86, top ? 0.98 : 0.88, 0.72, top ? 0.16 : 0);
    if (r) rects.push(expandDocked ? expandDocked(r) : r);
    return rects;
  }
  if (s.gamepadBlend > 0.35) push(projectSpiderBox(project, 0, 0.28, 1.24, 1.5, 0.4, 0.84));
  else {
    const kb = spiderKeyboardBox(s.deskDir, s.numpad);
    push(projectSpiderBox(project, kb.x, 0.14, 1.4225, kb.hw, 0.22, 0.72));
  }
  if (s.tabletBlend > 0.35 && s.tablet) push(projectSpiderBox(project, s.tablet.x, s.tablet.y, s.tablet.z, 1.02, 0.16, 0.52));
  else if (s.mini) push(projectSpiderBox(project, s.mini.x, s.mini.y, s.mini.z, 0.28, 0.22, 0.28));
  push(projectSpiderBox(project, b.x, b.y, b.z, 0.88, 0.64, 0.64));
  if (s.webFade > 0.15) push(computeSpiderWebHitRect(s.stageW, s.stageH));
  return rects;
}

export { projectSpiderBox, spiderKeyboardBox, computeSpiderHitRects };
