// The rhythm synthesiser rendered in Chromium's OfflineAudioContext for every track at speeds 1 and 0.75,
// its scheduler stepped every 24 ms: a voice starts under every chart note (±1 ms), every voice starts on
// the step grid or the count-in beats (±5 ms), and the samples are finite with a peak of at most 1.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { renderTrackOffline } from '../lib/rhythmOffline.mjs';
import { RHYTHM_TRACKS, RHYTHM_DIFFICULTY_IDS, buildTrackChart, getSynthProfileSwing } from '../../../frontend-dist/src/engine/rhythmCatalog.js';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
let server;
let browser;
let page;
before(async () => {
  server = await startStaticServer([fromRepo('frontend-dist')]);
  browser = await launchChromium();
  page = await browser.newPage();
  await page.goto(`${server.url}/rhythm.html?preview=1`);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

for (const track of RHYTHM_TRACKS) {
  test(`${track.id} rendered offline at speeds 1 and 0.75`, { timeout: 120000 }, async () => {
    for (const speed of [1, 0.75]) {
      const r = await page.evaluate(renderTrackOffline, { trackId: track.id, speed });
      assert.equal(r.finite, true);
      assert.ok(r.peak > 0.01 && r.peak <= 1, `${track.id} ×${speed}: peak ${r.peak}`);
      const starts = [...r.starts].sort((a, b) => a - b);
      const nearest = (t) => {
        let lo = 0;
        let hi = starts.length - 1;
        while (lo < hi) { const mid = (lo + hi) >> 1; if (starts[mid] < t) lo = mid + 1; else hi = mid; }
        return Math.min(Math.abs(starts[lo] - t), lo > 0 ? Math.abs(starts[lo - 1] - t) : Infinity);
      };
      for (const d of RHYTHM_DIFFICULTY_IDS) {
        for (const note of buildTrackChart(track.id, d).notes) {
          const t = r.startAudioTime + note.timeMs / 1000 / speed;
          assert.ok(nearest(t) <= 0.001, `${track.id}:${d} ×${speed} note ${note.id} has no voice (${nearest(t)} s off)`);
        }
      }
      const beat = 60 / track.bpm;
      const step = beat / 4;
      const swing = getSynthProfileSwing(track.synthProfile) * step;
      for (const s of starts) {
        const song = (s - r.startAudioTime) * speed - 1.8;
        const onBeat = Math.abs(song / beat - Math.round(song / beat)) * beat;
        const u = Math.round(song / step);
        const grid = Math.min(Math.abs(song - u * step - (u % 2 ? swing : 0)), Math.abs(song - (u - 1) * step - swing), onBeat);
        assert.ok(grid <= 0.005 * speed, `${track.id} ×${speed}: a voice at ${s.toFixed(4)} s is off the grid by ${grid.toFixed(4)} s`);
      }
    }
  });
}
