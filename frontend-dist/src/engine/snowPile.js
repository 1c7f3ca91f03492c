// One snow pile: the snow lying on a surface as columns 4 px wide, each capped so that the mound
// rounds off towards the ends.
const COL_W = 4;
const PILE_MAX_W = 32768;
const SPREAD = [[0, 1], [1, 0.75], [-1, 0.75], [2, 0.45], [-2, 0.45], [3, 0.2], [-3, 0.2]];

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

function maxDepthFor(kind, maxH) {
  if (typeof maxH === 'number' && Number.isFinite(maxH) && maxH > 0) return clamp(maxH, 0.5, 128);
  if (kind === 'taskbar' || kind === 'dock') return 18;
  if (kind === 'ground') return 14;
  return 11.5;
}

class SnowPile {
  constructor({ id, x = 0, y = 0, width = COL_W, kind = 'window', maxH } = {}) {
    this.id = id;
    this.x = x;
    this.y = y;
    this.width = clamp(Number.isFinite(width) ? width : COL_W, COL_W, PILE_MAX_W);
    this.kind = typeof kind === 'string' && kind !== '' ? kind : 'window';
    this.maxH = maxDepthFor(this.kind, maxH);
    this.count = Math.max(2, Math.floor(this.width / COL_W));
    this.h = new Float32Array(this.count);
    this.caps = SnowPile.buildCaps(this.count, this.maxH);
    this.total = 0;
    this.dirty = false;
    this.dragCooldown = 0;
  }

  static buildCaps(count, maxH) {
    const caps = new Float32Array(count);
    const round = Math.max(1, 2.2 * maxH);
    for (let a = 0; a < count; a++) {
      const d = Math.min(a + 0.5, count - a - 0.5) * COL_W;
      caps[a] = maxH * Math.sqrt(Math.min(1, d / round));
    }
    return caps;
  }

  colAt(x) {
    if (!Number.isFinite(x)) return -1;
    const c = Math.floor((x - this.x) / COL_W);
    return c >= 0 && c < this.count ? c : -1;
  }

  colX(i) { return this.x + (i + 0.5) * COL_W; }

  surfaceY(i) { return Number.isInteger(i) && i >= 0 && i < this.count ? this.y - this.h[i] : this.y; }

  recomputeTotal() {
    let t = 0;
    for (let i = 0; i < this.count; i++) t += this.h[i];
    this.total = t;
    return t;
  }

  addAt(col, amount) {
    if (!Number.isInteger(col) || col < 0 || col >= this.count || !(amount > 0)) return;
    let added = 0;
    for (const [offset, weight] of SPREAD) {
      const c = col + offset;
      if (c < 0 || c >= this.count) continue;
      const before = this.h[c];
      const after = Math.min(this.caps[c], before + amount * weight);
      if (after > before) {
        this.h[c] = after;
        added += after - before;
      }
    }
    if (added > 0) {
      this.total += added;
      this.dirty = true;
    }
  }

  relax() {
    let moved = false;
    for (let i = 0; i + 1 < this.count; i++) {
      const diff = this.h[i] - this.h[i + 1];
      if (Math.abs(diff) <= 1) continue;
      const flow = (Math.abs(diff) - 1) * 0.3;
      const [hi, lo] = diff > 0 ? [i, i + 1] : [i + 1, i];
      const give = Math.min(flow, this.h[hi], Math.max(0, this.caps[lo] - this.h[lo]));
      if (give <= 0) continue;
      this.h[hi] = clamp(this.h[hi] - give, 0, this.caps[hi]);
      this.h[lo] = clamp(this.h[lo] + give, 0, this.caps[lo]);
      if (give > 0.02) moved = true;
    }
    if (moved) this.recomputeTotal();
    return moved;
  }

  melt(dt) {
    if (!(this.total > 0.1)) return;
    let changed = false;
    for (let i = 0; i < this.count; i++) {
      const cap = this.caps[i];
      const depth = this.h[i];
      if (cap <= 0.01 || depth <= 0.02 || depth <= cap * 0.5) continue;
      const fill = depth / cap;
      this.h[i] = Math.max(0, depth - (0.06 + (fill - 0.5) * 0.42) * dt);
      changed = true;
    }
    if (changed) this.recomputeTotal();
  }

  copyFrom(other) {
    if (!other || !(other.total > 0.01)) return;
    for (let i = 0; i < this.count; i++) {
      const c = other.colAt(this.colX(i));
      if (c >= 0) this.h[i] = Math.min(this.caps[i], other.h[c]);
    }
    this.recomputeTotal();
    this.dirty = true;
  }

  clear() {
    this.h.fill(0);
    this.total = 0;
    this.dirty = true;
  }
}

export { COL_W, SnowPile };
