// A palette-indexed pixel buffer: shapes are painted as palette indices, then encoded to RGBA PNG bytes.
import { PNG } from 'pngjs';

const BAYER = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5];

function hexToRgb(hex) {
  const n = Number.parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

// palette: an array of "#rrggbb" (index 0 is transparent when `clear` is true).
function indexed(w, h, palette, { clear = true } = {}) {
  const px = new Uint8Array(w * h);
  const inside = (x, y) => x >= 0 && y >= 0 && x < w && y < h;
  const set = (x, y, i) => {
    const X = Math.floor(x);
    const Y = Math.floor(y);
    if (inside(X, Y)) px[Y * w + X] = i;
  };
  const rect = (x, y, rw, rh, i) => {
    for (let yy = y; yy < y + rh; yy += 1) for (let xx = x; xx < x + rw; xx += 1) set(xx, yy, i);
  };
  const ellipse = (cx, cy, rx, ry, i) => {
    for (let y = Math.floor(cy - ry); y <= Math.ceil(cy + ry); y += 1) {
      for (let x = Math.floor(cx - rx); x <= Math.ceil(cx + rx); x += 1) {
        const dx = (x + 0.5 - cx) / rx;
        const dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1) set(x, y, i);
      }
    }
  };
  // Vertical bands between palette indices with ordered dithering.
  const gradient = (y0, y1, indices, x0 = 0, x1 = w) => {
    for (let y = y0; y < y1; y += 1) {
      const t = ((y - y0) / Math.max(1, y1 - y0 - 1)) * (indices.length - 1);
      const k = Math.min(indices.length - 2, Math.floor(t));
      const f = t - k;
      for (let x = x0; x < x1; x += 1) set(x, y, f * 16 > BAYER[(y % 4) * 4 + (x % 4)] ? indices[k + 1] : indices[k]);
    }
  };
  // Outlines every painted pixel that touches a clear one with index `o`.
  const outline = (o) => {
    const copy = px.slice();
    for (let y = 0; y < h; y += 1) {
      for (let x = 0; x < w; x += 1) {
        if (copy[y * w + x] !== 0) continue;
        const near = [[1, 0], [-1, 0], [0, 1], [0, -1]].some(([dx, dy]) => inside(x + dx, y + dy) && copy[(y + dy) * w + x + dx] !== 0);
        if (near) px[y * w + x] = o;
      }
    }
  };
  const blit = (src, ox, oy) => {
    for (let y = 0; y < src.h; y += 1) for (let x = 0; x < src.w; x += 1) if (src.px[y * src.w + x]) set(ox + x, oy + y, src.px[y * src.w + x]);
  };
  const encode = () => {
    const png = new PNG({ width: w, height: h });
    const rgb = palette.map((c) => (c ? hexToRgb(c) : null));
    for (let i = 0; i < w * h; i += 1) {
      const k = px[i];
      if ((clear && k === 0) || !rgb[k]) continue;
      png.data.set([...rgb[k], 255], i * 4);
    }
    return PNG.sync.write(png, { deflateLevel: 9, deflateStrategy: 3, colorType: 6 });
  };
  return { w, h, px, palette, set, rect, ellipse, gradient, outline, blit, encode };
}

export { indexed, hexToRgb };
