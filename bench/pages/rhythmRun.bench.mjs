#!/usr/bin/env node
// Rhythm game in Debian's Chromium, each figure against a baseline of the same run:
// - judged timing: |judged delta − the delta at the key event| p95 against 0.5 × the median frame interval;
// - an offline render of midnight_encore against 0.5 × its length;
// - the heap after five played runs against 1.1 × the heap after one, after two warm-up runs (V8 compiles
//   the hot paths over the first runs); each heap is the median of three reads after a collection, and also
//   given as the objects of a heap snapshot without compiled code and the browser's event-timing buffers.
// Run: node bench/pages/rhythmRun.bench.mjs
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';
import { renderTrackOffline } from '../../tests/e2e/lib/rhythmOffline.mjs';

const root = fileURLToPath(new URL('../../frontend-dist', import.meta.url));
const server = await startStaticServer([root]);
const browser = await launchChromium();
const quantile = (list, q) => {
  const s = [...list].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
try {
  const page = await browser.newPage();
  // Before the page's own handlers: the song clock at the moment each key event arrives.
  await page.addInitScript(() => {
    window.__presses = [];
    window.__frames = [];
    let last = 0;
    const loop = (t) => {
      if (last) window.__frames.push(t - last);
      if (window.__frames.length > 600) window.__frames.splice(0, 300);
      last = t;
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
    import('/src/rhythm.js?v=1').then((m) => { window.__rhythm = m; });
    const lanes = new Set(['KeyD', 'KeyF', 'KeyJ', 'KeyK']);
    let atKey = null;
    // Capture (before the page's handler): the song clock as the key arrives; bubble (after it): the judgement.
    window.addEventListener('keydown', (e) => { atKey = lanes.has(e.code) && window.__rhythm ? window.__rhythm.audioEngine.getSongTimeMs() : null; }, { capture: true });
    window.addEventListener('keydown', () => {
      const run = window.__rhythm && window.__rhythm.rhythmPage.run;
      const j = run && run.lastJudgment;
      if (atKey !== null && j && j.ageMs === 0 && window.__presses.length < 10000) window.__presses.push(Math.abs(j.timeMs - atKey));
      atKey = null;
    });
  });
  await page.goto(`${server.url}/rhythm.html?preview=1`);
  await page.evaluate(async () => (await import('/src/rhythm.js?v=1')).ready);
  const heap = async () => {
    const cdp = await page.context().newCDPSession(page);
    const reads = [];
    for (let i = 0; i < 3; i += 1) {
      await cdp.send('HeapProfiler.collectGarbage');
      reads.push((await cdp.send('Runtime.getHeapUsage')).usedSize);
    }
    await cdp.detach();
    return quantile(reads, 0.5);
  };
  // Bytes of the objects a heap snapshot holds, leaving out compiled code and the performance timeline's
  // entries (both bounded, filled as the page warms up): what the page itself keeps.
  const objectHeap = async () => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.collectGarbage');
    const chunks = [];
    cdp.on('HeapProfiler.addHeapSnapshotChunk', (e) => chunks.push(e.chunk));
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    await cdp.detach();
    const snap = JSON.parse(chunks.join(''));
    const fields = snap.snapshot.meta.node_fields;
    const types = snap.snapshot.meta.node_types[0];
    const [typeAt, nameAt, sizeAt] = ['type', 'name', 'self_size'].map((f) => fields.indexOf(f));
    let bytes = 0;
    for (let k = 0; k < snap.nodes.length; k += fields.length) {
      const type = types[snap.nodes[k + typeAt]];
      if (type === 'code' || (type === 'native' && /^Performance|ContentfulPaint$/.test(snap.strings[snap.nodes[k + nameAt]]))) continue;
      bytes += snap.nodes[k + sizeAt];
    }
    return bytes;
  };
  const keys = ['d', 'f', 'j', 'k'];
  // Plays the first 40 notes of vinyl_morning groove by key events on the song clock; answers the judged deltas.
  async function play() {
    const notes = await page.evaluate(async () => {
      const { rhythmPage } = await import('/src/rhythm.js?v=1');
      rhythmPage.newRun('vinyl_morning', 'groove');
      return rhythmPage.run.notes.slice(0, 40).map((n) => [n.lane, n.timeMs]);
    });
    await page.keyboard.press('Space');
    for (const [lane, t] of notes) {
      for (;;) {
        const left = t - (await page.evaluate(() => window.__rhythm.audioEngine.getSongTimeMs()));
        if (left <= 2) break;
        await new Promise((r) => setTimeout(r, Math.max(0, Math.min(left - 6, 30))));
      }
      await page.keyboard.down(keys[lane]);
      await page.keyboard.up(keys[lane]);
    }
    return page.evaluate(() => {
      const errors = window.__presses.splice(0);
      window.__rhythm.rhythmPage.newRun('vinyl_morning', 'groove');
      return errors;
    });
  }
  for (let i = 0; i < 2; i += 1) await play();
  const first = await play();
  const heapOne = await heap();
  const objectsOne = await objectHeap();
  for (let i = 0; i < 4; i += 1) await play();
  const heapFive = await heap();
  const objectsFive = await objectHeap();
  const errors = first;
  const frames = await page.evaluate(() => window.__frames.slice(-300));
  const frameMedian = quantile(frames, 0.5);
  const p95 = quantile(errors, 0.95);
  const offline = await page.evaluate(renderTrackOffline, { trackId: 'midnight_encore', speed: 1, sampleRate: 48000 });
  console.log(`judged delta error p95: ${p95.toFixed(2)} ms over ${errors.length} presses (goal <= ${(0.5 * frameMedian).toFixed(2)} ms, 0.5 x median frame ${frameMedian.toFixed(2)} ms)`);
  console.log(`offline render of midnight_encore: ${(offline.wallMs / 1000).toFixed(2)} s for ${offline.seconds.toFixed(1)} s (${(offline.wallMs / 1000 / offline.seconds).toFixed(3)}x; goal <= 0.5x)`);
  for (let i = 0; i < 4; i += 1) await play();
  const heapNine = await heap();
  console.log(`heap after nine runs: ${(heapNine / 1e6).toFixed(2)} MB`);
  console.log(`heap after five runs: ${(heapFive / 1e6).toFixed(2)} MB vs ${(heapOne / 1e6).toFixed(2)} MB after one (${(heapFive / heapOne).toFixed(3)}x; goal <= 1.1x)`);
  console.log(`objects without code and timeline buffers: ${(objectsFive / 1e6).toFixed(2)} MB after five vs ${(objectsOne / 1e6).toFixed(2)} MB after one (${(objectsFive / objectsOne).toFixed(3)}x)`);
} finally {
  await browser.close();
  await server.close();
}
