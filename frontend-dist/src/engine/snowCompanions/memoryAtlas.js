// Companions and props are many small gradient paths, costly where the scene's canvas is drawn by a
// (software) GPU: each is painted into its own region of one canvas kept in main memory, and the regions
// painted in a pass are copied onto the scene together, as parts of one image. The scene then takes one
// image a pass rather than one a picture, which is what costs there. Without a plain scaling transform
// (or a document to make canvases in) a picture is painted directly.
const MAX_REGION_PX = 4e6;
const ROW_WIDTH = 1024;
const MAX_SIDE = 4096;

const align = (n) => Math.ceil(n / 8) * 8;
const onCanvas = (start) => (start < 0 ? start + Math.floor(-start / 8) * 8 : start);

const atlas = {
  canvas: null, ctx: null, scene: null, pending: [], x: 0, y: 0, rowHeight: 0,
  // The height the last passes needed; the canvas grows to it between passes.
  wantHeight: 0,
};

// A canvas in the document of the scene's canvas (or off-screen).
function makeCanvas(scene, width, height) {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  const doc = scene.canvas && scene.canvas.ownerDocument;
  if (!doc) return null;
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function atlasContext(scene, width, height) {
  if (!atlas.canvas) {
    const canvas = makeCanvas(scene, Math.max(ROW_WIDTH, width), Math.max(256, height));
    const c = canvas && canvas.getContext('2d', { willReadFrequently: true });
    if (!c) return null;
    atlas.canvas = canvas;
    atlas.ctx = c;
  }
  return atlas.ctx;
}

// Copies the regions painted so far onto the scene, in the order they were painted.
function flushMemoryPictures() {
  const scene = atlas.scene;
  const list = atlas.pending;
  if (scene && list.length > 0) {
    scene.save();
    scene.setTransform(1, 0, 0, 1, 0, 0);
    scene.globalAlpha = 1;
    for (let i = 0; i < list.length; i += 6) {
      scene.drawImage(atlas.canvas, list[i], list[i + 1], list[i + 2], list[i + 3], list[i + 4], list[i + 5], list[i + 2], list[i + 3]);
    }
    scene.restore();
  }
  list.length = 0;
  atlas.wantHeight = Math.max(atlas.wantHeight, atlas.y + atlas.rowHeight);
  atlas.x = 0;
  atlas.y = 0;
  atlas.rowHeight = 0;
}

// A free region of width x height, left to right in rows; when the canvas is full, what it holds goes to the
// scene first, and the canvas is made as large as the passes so far needed. Regions start on multiples of 8 px,
// so that the gradients' dither pattern falls alike on a picture wherever it is put.
function reserve(width, height) {
  width = align(width);
  height = align(height);
  if (atlas.x + width > atlas.canvas.width) {
    atlas.y += atlas.rowHeight;
    atlas.x = 0;
    atlas.rowHeight = 0;
  }
  if (atlas.y + height > atlas.canvas.height || width > atlas.canvas.width) {
    atlas.wantHeight = Math.max(atlas.wantHeight, atlas.y + height);
    flushMemoryPictures();
    const w = Math.min(MAX_SIDE, Math.max(atlas.canvas.width, width));
    const h = Math.min(MAX_SIDE, Math.max(atlas.canvas.height, height, atlas.wantHeight));
    if (w !== atlas.canvas.width || h !== atlas.canvas.height) {
      atlas.canvas.width = w;
      atlas.canvas.height = h;
    }
    if (width > w || height > h) return false;
  }
  atlas.rowHeight = Math.max(atlas.rowHeight, height);
  return true;
}

// Opens a pass on the scene's context: pictures painted through memory wait for flushMemoryPictures() or
// endMemoryPass(). Whatever is drawn directly on the scene in between must come after a flush.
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
  const c = width * height <= MAX_REGION_PX ? atlasContext(ctx, width, height) : null;
  const alone = atlas.scene !== ctx;
  if (c && alone) beginMemoryPass(ctx);
  if (!c || !reserve(width, height)) {
    // What waits in memory goes first (reserve() has sent it when it found no room).
    if (atlas.scene === ctx) flushMemoryPictures();
    if (c && alone) endMemoryPass();
    paint(ctx);
    return;
  }
  const x = atlas.x;
  const y = atlas.y;
  atlas.x += align(width);
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalAlpha = 1;
  c.clearRect(x, y, width, height);
  c.save();
  c.beginPath();
  c.rect(x, y, width, height);
  c.clip();
  c.setTransform(t.a, 0, 0, t.d, t.e - left + x, t.f - top + y);
  c.globalAlpha = ctx.globalAlpha;
  paint(c);
  c.restore();
  atlas.pending.push(x, y, width, height, left, top);
  if (alone) endMemoryPass();
}

export { beginMemoryPass, endMemoryPass, flushMemoryPictures, makeCanvas, paintThroughMemory };
