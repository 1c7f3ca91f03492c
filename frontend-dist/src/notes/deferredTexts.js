// Note texts built after the board's first frame: queued per text box, then built a slice of time at a
// time between frames, and at once when their box comes near the list's view.

const SLICE_MS = 8;

function createDeferredTexts({ win, root, sliceMs = SLICE_MS }) {
  const jobs = new Map();
  let timer = 0;
  let frame = 0;
  const clock = () => (win.performance ? win.performance.now() : Date.now());
  const observer = typeof win.IntersectionObserver === 'function'
    ? new win.IntersectionObserver((entries) => {
      for (const entry of entries) if (entry.isIntersecting) build(entry.target);
    }, { root, rootMargin: '100% 0px' })
    : null;

  function build(box) {
    const job = jobs.get(box);
    if (!job) return;
    jobs.delete(box);
    observer?.unobserve(box);
    job(box);
  }
  function pump() {
    timer = 0;
    const end = clock() + sliceMs;
    for (const box of jobs.keys()) {
      build(box);
      if (clock() >= end) break;
    }
    if (jobs.size) timer = win.setTimeout(pump, 0);
  }
  // The first slice waits for the next frame, so that the rows in view are drawn first.
  function schedule() {
    if (timer || frame) return;
    const start = () => {
      frame = 0;
      if (jobs.size && !timer) timer = win.setTimeout(pump, 0);
    };
    if (typeof win.requestAnimationFrame === 'function') frame = win.requestAnimationFrame(start);
    else timer = win.setTimeout(pump, 0);
  }

  return {
    // `job(box)` fills the box later.
    add(box, job) {
      jobs.set(box, job);
      observer?.observe(box);
      schedule();
    },
    // Drops every queued text (their rows are being replaced).
    clear() {
      jobs.clear();
      observer?.disconnect();
      if (timer) win.clearTimeout(timer);
      if (frame) win.cancelAnimationFrame?.(frame);
      timer = 0;
      frame = 0;
    },
    get pending() { return jobs.size; },
  };
}

export { createDeferredTexts };
