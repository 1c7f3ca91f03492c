// The fishing window's toolbar fits its window at the smallest and the largest scale the zoom keys reach, with
// long contents (a five-digit star balance, a full collection, the longest rod name): every control lies
// inside the window and none overlaps the next. Screenshots of both ends are kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageOf } from '../lib/app_pages.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { waitForWindow } from '../lib/x11.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';
import { FISHING_RODS } from '../../../frontend-dist/src/engine/fishingCatalog.js';
import { createDefaultFishingState } from '../../../frontend-dist/src/engine/fishingRecord.js';

const shots = join(ARTIFACT_ROOT, 'fishing-toolbar');
const longestRod = FISHING_RODS.reduce((a, r) => (r.shortName.length > a.shortName.length ? r : a));
// The zoom's range: half to twice the window's size.
const ZOOM_END = { smallest: 0.5, largest: 2 };

function writeStates(box) {
  const dir = join(box.home, '.local', 'share', 'com.pawvella.desktop');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'shop_state.json'), JSON.stringify({
    version: 3, stars: 98765, lifetimeStars: 98765, unlockedIds: FISHING_RODS.map((r) => r.id), updatedAt: 1,
  }));
  writeFileSync(join(dir, 'settings.json'), JSON.stringify({ updatedAt: 1, fishingScale: 1 }));
  writeFileSync(join(dir, 'fishing_state.json'), JSON.stringify({ ...createDefaultFishingState(), updatedAt: 1, equippedRodId: longestRod.id, idleMode: true }));
}

test('the fishing toolbar fits its window at the smallest and the largest scale', { timeout: 180000 }, async (t) => {
  mkdirSync(shots, { recursive: true });
  const box = new AppSandbox();
  t.after(() => box.dispose());
  writeStates(box);
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'fishing' });
  const app = box.launch();
  const fishing = await openPageOf(port, 'fishing.html', app, { entry: '/src/fishing.js?v=1' });
  t.after(() => fishing.close());
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  const win = await waitForWindow({ title: '帕维 · 2D 摸鱼钓鱼', pid: app.pid, timeoutMs: 15000, describe: () => app.stderrTail() });
  // The toolbar's controls in window pixels, and the window's size.
  const toolbar = () => fishing.evaluate(() => {
    const boxOf = (el) => { const r = el.getBoundingClientRect(); return { id: el.id || el.className, left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
    return {
      w: innerWidth, h: innerHeight, scale: Number(getComputedStyle(document.getElementById('fishing-root')).getPropertyValue('--fishing-scale')),
      controls: [...document.querySelectorAll('.hud .chip, .hud .hud-btn')].filter((el) => el.offsetParent).map(boxOf),
      stars: document.getElementById('star-chip').textContent, rod: document.getElementById('rod-btn').textContent,
    };
  });
  // The shop state and the fishing record reach the window apart: the balance and the rod each in its time.
  const seen = await waitUntil(async () => {
    const v = await toolbar();
    return /✦ \d{5}/.test(v.stars) && v.rod.includes(longestRod.shortName) && v;
  }, { timeoutMs: 15000, what: `the star balance and the rod ${longestRod.shortName} in the toolbar`, describe: async () => JSON.stringify(await toolbar()) });

  let last = seen.scale;
  for (const [end, key] of [['smallest', 'ctrl+minus'], ['largest', 'ctrl+equal']]) {
    await t.test(`${end} scale`, async () => {
      await xdotool('windowactivate', '--sync', win);
      // More presses than the zoom has steps: it stops at its end.
      await xdotool('key', '--delay', 60, ...Array(24).fill(key));
      // A loaded page takes the keys seconds late and in bunches, and the window may rest between two of them:
      // it is waited for at the zoom's end.
      let prev = null;
      const v = await waitUntil(async () => {
        const now = await toolbar();
        const still = prev && prev.scale === now.scale && prev.w === now.w;
        prev = now;
        return still && Math.abs(now.scale - ZOOM_END[end]) < 0.001 && Math.abs(now.w - 450 * now.scale) <= 2 && now;
      }, { timeoutMs: 10000, intervalMs: 400, what: `the window at the ${end} scale ${ZOOM_END[end]}`, describe: async () => JSON.stringify(await toolbar()) });
      assert.ok(end === 'smallest' ? v.scale < last : v.scale > last, `the zoom went from ${last} to ${v.scale}`);
      last = v.scale;
      t.diagnostic(`${end} scale ${v.scale}: the window ${v.w} x ${v.h}, the close button ends at ${v.controls.find((c) => c.id === 'close-btn')?.right}`);
      await sleep(300);
      const { data } = await fishing.send('Page.captureScreenshot', { format: 'png' });
      writeFileSync(join(shots, `${end}.png`), Buffer.from(data, 'base64'));
      const what = JSON.stringify(v);
      for (const c of v.controls) {
        assert.ok(c.left >= 0 && c.right <= v.w && c.top >= 0 && c.bottom <= v.h, `${c.id} inside the ${v.w} x ${v.h} window: ${what}`);
      }
      const row = [...v.controls].sort((a, b) => a.left - b.left);
      for (let i = 1; i < row.length; i += 1) assert.ok(row[i].left >= row[i - 1].right - 0.5, `${row[i - 1].id} and ${row[i].id} apart: ${what}`);
      assert.ok(v.controls.some((c) => c.id === 'close-btn'), 'the close button shows');
    });
  }
});
