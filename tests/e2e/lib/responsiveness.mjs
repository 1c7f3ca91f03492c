// Whether a page keeps answering while something happens. Three figures, in milliseconds:
// - `handling`: the page task in which the first `drawn` element appeared (the task that took the answer in
//   and drew it), from the page's long-task records; 0 when that task was under their 50 ms threshold;
// - `pageGap`: the longest time the page's main thread went without running a 10 ms timer;
// - `roundTrip`: the longest time the page took to answer the test's repeated requests for its clock.
// `action` starts what is watched; `done` (polled) says it has ended.
import { waitUntil } from './wait.mjs';

async function watchResponsiveness(page, { action, done, drawn, timeoutMs = 60000, settleMs = 500, what = 'the watched work' }) {
  await page.evaluate((selector) => {
    const probe = { longest: 0, last: performance.now(), timer: 0, tasks: [], drawnAt: null };
    const tick = () => {
      const now = performance.now();
      probe.longest = Math.max(probe.longest, now - probe.last);
      probe.last = now;
      probe.timer = setTimeout(tick, 10);
    };
    probe.tasks$ = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) probe.tasks.push([entry.startTime, entry.duration]);
    });
    probe.tasks$.observe({ entryTypes: ['longtask'] });
    // Mutation records are delivered at the end of the task that changed the page.
    probe.drawn$ = new MutationObserver(() => {
      if (probe.drawnAt === null && document.querySelector(selector)) probe.drawnAt = performance.now();
    });
    probe.drawn$.observe(document.body, { childList: true, subtree: true });
    window.__responsiveness = probe;
    tick();
    return true;
  }, drawn);
  let roundTrip = 0;
  let asking = true;
  const ask = (async () => {
    while (asking) {
      const sent = Date.now();
      await page.evaluate(() => performance.now());
      roundTrip = Math.max(roundTrip, Date.now() - sent);
      await new Promise((r) => setTimeout(r, 20));
    }
  })();
  try {
    await action();
    await waitUntil(done, { timeoutMs, intervalMs: 100, what });
    await new Promise((r) => setTimeout(r, settleMs));
  } finally {
    asking = false;
    await ask;
  }
  const { pageGap, handling } = await page.evaluate(() => {
    const probe = window.__responsiveness;
    clearTimeout(probe.timer);
    probe.tasks$.disconnect();
    probe.drawn$.disconnect();
    const task = probe.drawnAt === null ? null
      : probe.tasks.find(([start, duration]) => start <= probe.drawnAt && probe.drawnAt <= start + duration + 1);
    return { pageGap: Math.round(probe.longest), handling: probe.drawnAt === null ? null : Math.round(task ? task[1] : 0) };
  });
  return { handling, pageGap, roundTrip };
}

export { watchResponsiveness };
