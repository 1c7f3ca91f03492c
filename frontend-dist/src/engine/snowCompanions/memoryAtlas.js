// Companions and props are many small gradient paths, costly where the scene's canvas is drawn by a
// (software) GPU: each is painted into its own region of one canvas kept in main memory, and the regions
// painted in a pass are copied onto the scene together, as parts of one image. The scene then takes one
// image a pass rather than one a picture, which is what costs there. Without a plain scaling transform
// (or a document to make canvases in) a picture is painted directly.
import { makeArtCanvas as makeCanvas } from '../snowDrawing.js?v=1';

const MAX_REGION_PX = 4e6;
const ROW_WIDTH = 1024;
const MAX_SIDE = 4096;

const align = (n) => Math.ceil(n / 8) * 8;
const onCanvas = (start) => (start < 0 ? start + Math.floor(-start / 8) * 8 : start);

// `pending` holds the pass's pictures in drawing order: where they go on the scene and how they are painted.
const atlas = { canvas: null, ctx: null, scene: null, pending: [] };

function atlasContext(scene) {
  if (!atlas.canvas) {
    const canvas = makeCanvas(scene, ROW_WIDTH, 256);
    const c = canvas && canvas.getContext('2d', { willReadFrequently: true });
    if (!c) return null;
    atlas.canvas = canvas;
    atlas.ctx = c;
  }
  return atlas.ctx;
}

// Places the pictures in rows, tallest first, each on multiples of 8 px (so that the gradients' dither
// pattern falls alike on a picture wherever it is put), and answers the height the rows take.
function pack(list, width) {
  const order = list.map((_, i) => i).sort((i, j) => list[j].height - list[i].height);
  let x = 0;
  let y = 0;
  let rowHeight = 0;
  for (const i of order) {
    const p = list[i];
    if (x + p.width > width) {
      y += rowHeight;
      x = 0;
      rowHeight = 0;
    }
    p.x = x;
    p.y = y;
    x += align(p.width);
    rowHeight = Math.max(rowHeight, align(p.height));
  }
  return y + rowHeight;
}

// Paints the pictures waiting, then copies them onto the scene in the order they were drawn. The canvas
// keeps its size unless they need more, or less than half of it: the scene takes it whole each time.
function flushMemoryPictures() {
  const scene = atlas.scene;
  const list = atlas.pending;
  atlas.pending = [];
  if (!scene || list.length === 0 || !atlas.canvas) return;
  const width = Math.max(ROW_WIDTH, ...list.map((p) => align(p.width)));
  const height = pack(list, width);
  if (height > MAX_SIDE && list.length > 1) {
    atlas.pending = list.slice(0, list.length >> 1);
    flushMemoryPictures();
    atlas.pending = list.slice(list.length >> 1);
    flushMemoryPictures();
    return;
  }
  const canvas = atlas.canvas;
  if (canvas.width < width || canvas.height < height || canvas.height > 2 * height + 64) {
    canvas.width = Math.max(canvas.width, width);
    canvas.height = height;
  }
  const c = atlas.ctx;
  for (const p of list) {
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.globalAlpha = 1;
    c.clearRect(p.x, p.y, p.width, p.height);
    c.save();
    c.beginPath();
    c.rect(p.x, p.y, p.width, p.height);
    c.clip();
    c.setTransform(p.a, 0, 0, p.d, p.e + p.x, p.f + p.y);
    c.globalAlpha = p.alpha;
    try {
      p.paint(c);
    } finally {
      c.restore();
    }
  }
  scene.save();
  scene.setTransform(1, 0, 0, 1, 0, 0);
  scene.globalAlpha = 1;
  for (const p of list) scene.drawImage(canvas, p.x, p.y, p.width, p.height, p.left, p.top, p.width, p.height);
  scene.restore();
}

// Opens a pass on the scene's context: pictures painted through memory wait for flushMemoryPictures() or
// endMemoryPass(), and are painted then. Whatever is drawn directly on the scene in between must come after
// a flush, and what they are painted from must not change before it.
function beginMemoryPass(scene) {
  if (atlas.scene && atlas.scene !== scene) endMemoryPass();
  atlas.scene = scene;
}

function endMemoryPass() {
  flushMemoryPictures();
  atlas.scene = null;
}

// Paints `paint(ctx)` for what lies within x0..x1, y0..y1 (scene px).
function paintThroughMemory(ctx, x0, y0, x1, y1, paint) {
  const t = typeof ctx.getTransform === 'function' ? ctx.getTransform() : null;
  if (!t || t.b !== 0 || t.c !== 0 || !(t.a > 0) || !(t.d > 0) || ![x0, y0, x1, y1].every(Number.isFinite)) {
    paint(ctx);
    return;
  }
  // Only the part on the scene's canvas is painted, cut by whole dither cells.
  const sceneW = ctx.canvas && ctx.canvas.width > 0 ? ctx.canvas.width : Infinity;
  const sceneH = ctx.canvas && ctx.canvas.height > 0 ? ctx.canvas.height : Infinity;
  const left = onCanvas(Math.floor(t.a * x0 + t.e));
  const top = onCanvas(Math.floor(t.d * y0 + t.f));
  const width = Math.min(sceneW, Math.ceil(t.a * x1 + t.e)) - left;
  const height = Math.min(sceneH, Math.ceil(t.d * y1 + t.f)) - top;
  if (width <= 0 || height <= 0) return;
  const fits = width * height <= MAX_REGION_PX && width <= MAX_SIDE && height <= MAX_SIDE;
  if (!fits || !atlasContext(ctx)) {
    // What waits in memory goes first.
    if (atlas.scene === ctx) flushMemoryPictures();
    paint(ctx);
    return;
  }
  const alone = atlas.scene !== ctx;
  if (alone) beginMemoryPass(ctx);
  atlas.pending.push({
    left, top, width, height, a: t.a, d: t.d, e: t.e - left, f: t.f - top, alpha: ctx.globalAlpha, paint, x: 0, y: 0,
  });
  if (alone) endMemoryPass();
}

export { beginMemoryPass, endMemoryPass, flushMemoryPictures, makeCanvas, paintThroughMemory };
