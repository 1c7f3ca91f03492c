// Shelf images rendered off screen a few per frame: a page cache of image addresses by key, a queue of
// requests in order, and a generation that a shelf rebuild bumps so that work for replaced cards is dropped.
const PAGE_CACHE_LIMIT = 400;
const RENDERS_PER_FRAME = 3;
const FRAME_BUDGET_MS = 8;
const PLACEHOLDER = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';

// `render(species, id, colour, material)` gives an image address ('' when it cannot); `requestFrame(fn)` and
// `cancelFrame(handle)` schedule the work; `now()` is a millisecond clock; `isLive(img)` tells whether an image
// is still in the document.
function createThumbnailQueue({
  render, requestFrame = (fn) => globalThis.requestAnimationFrame(fn), cancelFrame = (h) => globalThis.cancelAnimationFrame(h),
  now = () => globalThis.performance.now(), isLive = (img) => img.isConnected, cacheLimit = PAGE_CACHE_LIMIT,
} = {}) {
  const cache = new Map();
  let queue = [];
  let generation = 0;
  let frame = null;
  const stats = { frames: 0, renders: 0, maxPerFrame: 0 };

  function remember(key, url) {
    cache.delete(key);
    cache.set(key, url);
    while (cache.size > cacheLimit) cache.delete(cache.keys().next().value);
  }

  function apply(img, url) {
    if (img.getAttribute('src') !== url) img.setAttribute('src', url);
  }

  function schedule() {
    if (frame === null && queue.length > 0) frame = requestFrame(runFrame);
  }

  function runFrame() {
    frame = null;
    const start = now();
    let rendered = 0;
    stats.frames += 1;
    while (queue.length > 0) {
      if (rendered >= RENDERS_PER_FRAME || (rendered > 0 && now() - start >= FRAME_BUDGET_MS)) break;
      const job = queue.shift();
      if (job.generation !== generation || !isLive(job.img) || job.img.dataset.shelfThumbKey !== job.key) continue;
      if (cache.has(job.key)) {
        apply(job.img, cache.get(job.key));
        continue;
      }
      let url = '';
      try {
        url = render(job.species, job.id, job.color, job.material) || '';
      } catch {
        url = '';
      }
      rendered += 1;
      stats.renders += 1;
      if (url) {
        remember(job.key, url);
        if (isLive(job.img) && job.img.dataset.shelfThumbKey === job.key) apply(job.img, url);
      }
    }
    stats.maxPerFrame = Math.max(stats.maxPerFrame, rendered);
    schedule();
  }

  // Asks for the image of `img`; a cached key shows at once.
  function request(img, { species, id, color, material, key }) {
    img.dataset.shelfThumbKey = key;
    if (cache.has(key)) {
      apply(img, cache.get(key));
      return;
    }
    if (!img.getAttribute('src')) img.setAttribute('src', PLACEHOLDER);
    queue.push({ generation, img, key, species, id, color, material });
    schedule();
  }

  // A new generation: the queue emptied and the pending frame cancelled. Tells whether work was pending.
  function reset() {
    const pending = queue.length > 0 || frame !== null;
    generation += 1;
    queue = [];
    if (frame !== null) cancelFrame(frame);
    frame = null;
    return pending;
  }

  return { request, reset, stats, get pending() { return queue.length; }, get cacheSize() { return cache.size; }, has: (key) => cache.has(key) };
}

export { createThumbnailQueue, PAGE_CACHE_LIMIT, RENDERS_PER_FRAME, FRAME_BUDGET_MS, PLACEHOLDER };
