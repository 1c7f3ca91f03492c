// Note texts built after the board's render: queued per text box, built a slice of time at a time once
// the render's frame has had its turn, and at once when their box comes near the list's view.

const SLICE_MS = 8;
// A timer, not an animation frame: a window whose page does not change may draw no frame for seconds.
const FIRST_SLICE_DELAY_MS = 50;

function createDeferredTexts({ win, root, sliceMs = SLICE_MS }) {
  const jobs = new Map();
  let timer = 0;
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
  function schedule() {
    if (!timer) timer = win.setTimeout(pump, FIRST_SLICE_DELAY_MS);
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
      timer = 0;
    },
    get pending() { return jobs.size; },
  };
}

export { createDeferredTexts };
