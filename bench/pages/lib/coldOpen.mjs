// Shared by the settings console's cold-open benches (Chromium and the real app): the reference page with
// the console's stylesheets and no script, the in-page first-frame probe, and the medians they report.
import { readFileSync } from 'node:fs';

// The console's own stylesheet lines in a page that has nothing else.
function stylesOnlyPage(root) {
  const links = readFileSync(`${root}/settings.html`, 'utf8').match(/<link rel="stylesheet"[^>]*>/g).join('\n');
  return `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8">${links}</head><body><div class="s-app">帕维</div></body></html>`;
}

// What each page counts as drawn, and (console only) as fully started.
const consoleDrawn = () => document.querySelector('.tab-panel.active .set-card') !== null;
const consoleStarted = () => Boolean(window.pawvellaSettings);
const stylesDrawn = () => document.readyState === 'complete';

// An init script: a frame loop that starts before any of the page's scripts and stores in
// window.__benchFirstFrame the time of the first frame in which the page's `drawn` holds. With
// `frameEnd`, that time is taken once the frame's main-thread work is over (the page's own animation-frame
// callbacks of that frame, style, layout, paint and commit), so work run in the frame before it is shown
// counts; the frame's start is kept in window.__benchFrameStart. The time is taken in a timer task posted
// from the frame's first callback: it runs right after the frame, before the timers the page's own callbacks
// post from it (a message port's message would come through another hop and run after those, counting work
// the page left for after the frame).
function firstFrameProbe(drawnByPath, { frameEnd = false } = {}) {
  const table = Object.entries(drawnByPath).map(([path, fn]) => `[${JSON.stringify(path)}, ${fn.toString()}]`).join(',');
  return `(() => {
    const drawn = new Map([${table}]).get(location.pathname.replace(/^\\//, ''));
    if (!drawn) return;
    const frameEnd = ${frameEnd};
    const done = () => { window.__benchFirstFrame = performance.now(); };
    const look = () => {
      if (!drawn()) { requestAnimationFrame(look); return; }
      window.__benchFrameStart = performance.now();
      if (!frameEnd) { done(); return; }
      setTimeout(done, 0);
    };
    requestAnimationFrame(look);
  })();`;
}

const sorted = (xs) => xs.slice().sort((a, b) => a - b);
const quantile = (xs, q) => { const s = sorted(xs); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };
const median = (xs) => quantile(xs, 0.5);
const spread = (xs, f = (v) => v.toFixed(1)) => `${f(quantile(xs, 0.25))}–${f(quantile(xs, 0.75))}`;

// Prints the cold-open lines of interleaved rounds ({ console, full, styles } in ms, one entry per round).
function reportColdOpen(title, rounds) {
  const pick = (k) => rounds.map((r) => r[k]);
  const ratios = rounds.map((r) => r.console / r.styles);
  console.log(`${title}, ${rounds.length} interleaved cold opens (median ms, interquartile range):`);
  console.log(`  settings.html, opening tab drawn   ${median(pick('console')).toFixed(1).padStart(8)} ms  (${spread(pick('console'))})`);
  console.log(`  settings.html, fully started       ${median(pick('full')).toFixed(1).padStart(8)} ms  (${spread(pick('full'))})`);
  console.log(`  same stylesheets, no script        ${median(pick('styles')).toFixed(1).padStart(8)} ms  (${spread(pick('styles'))})`);
  console.log(`  ratio per round: median ${median(ratios).toFixed(2)} x (${spread(ratios, (v) => v.toFixed(2))}) (goal <= 2)`);
}

export { consoleDrawn, consoleStarted, firstFrameProbe, median, reportColdOpen, spread, stylesDrawn, stylesOnlyPage };
