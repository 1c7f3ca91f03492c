// Aiming a real click at a part of the pet that moves: the pet breathes and turns toward the pointer, so
// the point is taken deep inside the part and tested again once the pointer rests on it.
import { geometry } from './x11.mjs';
import { xdotool, sleep } from './pet-app.mjs';

// The page point where `testSource` (a function source `(r, x, y) => …` run on the renderer host) holds
// with the widest square of such points around it, the nearest to their middle among equals; null when it
// holds nowhere. Reading only.
function deepestPagePoint(pet, testSource, { step = 4 } = {}) {
  return pet.evaluate(([src, s]) => {
    const r = window.__zorvDesktop.renderer;
    const test = new Function('r', 'x', 'y', `return (${src})(r, x, y);`);
    const pts = [];
    for (let y = s; y < innerHeight - s; y += s) for (let x = s; x < innerWidth - s; x += s) if (test(r, x, y)) pts.push({ x, y });
    if (!pts.length) return null;
    const key = (x, y) => `${x},${y}`;
    const set = new Set(pts.map((p) => key(p.x, p.y)));
    const margin = (p) => {
      let m = 0;
      for (let k = s; k <= 8 * s; k += s) {
        for (let dy = -k; dy <= k; dy += s) for (let dx = -k; dx <= k; dx += s) if (!set.has(key(p.x + dx, p.y + dy))) return m;
        m = k;
      }
      return m;
    };
    const cx = pts.reduce((a, p) => a + p.x, 0) / pts.length;
    const cy = pts.reduce((a, p) => a + p.y, 0) / pts.length;
    let best = null;
    for (const p of pts) {
      const m = margin(p);
      const d = Math.hypot(p.x - cx, p.y - cy);
      if (!best || m > best.m || (m === best.m && d < best.d)) best = { x: p.x, y: p.y, m, d };
    }
    return { x: best.x, y: best.y };
  }, [String(testSource), step]);
}

// Rests the pointer on the part `testSource` finds in the X window `win` and answers the page point once
// the part is still under the resting pointer (null after `tries`).
async function restOnPart(pet, win, testSource, { tries = 6, restMs = 500 } = {}) {
  for (let i = 0; i < tries; i += 1) {
    const p = await deepestPagePoint(pet, testSource);
    if (p) {
      const g = await geometry(win);
      await xdotool('mousemove', Math.round(g.x + p.x), Math.round(g.y + p.y));
    }
    await sleep(restMs);
    if (p && await pet.evaluate(([src, x, y]) => !!new Function('r', 'x', 'y', `return (${src})(r, x, y);`)(window.__zorvDesktop.renderer, x, y),
      [String(testSource), p.x, p.y])) return p;
  }
  return null;
}

export { deepestPagePoint, restOnPart };
