// The recap window in the real app: it reads activity_state.json, shows the day, saves the receipt as a
// 3x PNG into the XDG Downloads folder (a second save on the same day gets "-2") and copies it to the
// X clipboard as image/png. The saved PNG is compared with the same receipt drawn in Debian's Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { waitForWindow } from '../lib/x11.mjs';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { PNG } from 'pngjs';
import { decodePng, diffImages, encodePng } from '../lib/golden.mjs';

const run = promisify(execFile);
const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/recap-app');
const pad2 = (n) => String(n).padStart(2, '0');
const todayKey = () => {
  const d = new Date();
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
};
const hours = (entries) => {
  const a = new Array(24).fill(0);
  for (const [h, v] of Object.entries(entries)) a[h] = v;
  return a;
};

test('the recap reads the stored day, saves its receipt to Downloads and copies it', { timeout: 180000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const today = todayKey();
  const day = {
    date: today, keys: 6400, clicks: 1500, hourlyKeys: hours({ 9: 2000, 10: 2400, 16: 2000 }), hourlyClicks: hours({ 10: 900, 16: 600 }),
    peakKpm: 240, pomoCount: 1, pomoMin: 25, activeMin: 320, starsEarned: 5, notesDone: 1, fishCaught: 0, dishesServed: 0,
    filesRecycled: 2, speciesMin: { hamster: 300 }, note: '整理完周报，顺手清了桌面',
  };
  const activity = { version: 1, revision: 4, updatedAt: Date.now() - 60000, preferredTheme: 'thermal_ink', days: { [today]: day } };
  const dataDir = join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop');
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(join(dataDir, 'activity_state.json'), JSON.stringify(activity));
  const downloads = join(box.home, '下载');
  mkdirSync(downloads);
  writeFileSync(join(box.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/下载"\nXDG_DESKTOP_DIR="$HOME/Desktop"\n');

  const port = await freePort();
  box.env.PAWVELLA_REMOTE_DEBUG_PORT = String(port);
  const app = box.launch();
  const describe = () => `stderr:\n${app.stderrTail(40)}`;
  const pet = await openPageMatching(port, /\/desktop\.html/, { timeoutMs: 40000, describe });
  await waitUntil(() => pet.evaluate(() => !!window.__zorvDesktop).catch(() => false), { timeoutMs: 40000, what: 'the pet page booted', describe });
  await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('open_recap_window', {}));
  await waitForWindow({ title: '帕维 · 今日复盘与陪工小票', pid: app.pid, timeoutMs: 20000, describe });
  const recap = await openPageMatching(port, /\/recap\.html/, { timeoutMs: 20000, describe });
  await waitUntil(() => recap.evaluate(() => document.getElementById('fig-keys')?.textContent === '6,400').catch(() => false),
    { timeoutMs: 15000, what: 'the stored day on the recap', describe });
  assert.deepEqual(await recap.evaluate(() => ['fig-company-sub', 'streak-pill', 'note-input'].map((id) => {
    const n = document.getElementById(id);
    return n.value ?? n.textContent;
  })), ['主力 · 小仓鼠', '连续 1 天', '整理完周报，顺手清了桌面']);
  writeFileSync(join(OUT, 'recap-window.png'), await recap.screenshot());

  const toast = () => recap.evaluate(() => document.getElementById('toast').textContent);
  await recap.evaluate(() => document.getElementById('btn-save').click());
  await waitUntil(async () => (await toast()).startsWith('已保存'), { timeoutMs: 15000, what: 'the save toast', describe });
  assert.equal(await toast(), `已保存到下载文件夹：Pawvella-小票-${today}.png`);
  await recap.evaluate(() => document.getElementById('btn-save').click());
  await waitUntil(async () => (await toast()).endsWith('-2.png'), { timeoutMs: 15000, what: 'the second save', describe });
  assert.deepEqual(readdirSync(downloads).sort(), [`Pawvella-小票-${today}-2.png`, `Pawvella-小票-${today}.png`]);
  const saved = readFileSync(join(downloads, `Pawvella-小票-${today}.png`));
  writeFileSync(join(OUT, 'saved-receipt.png'), saved);
  const image = decodePng(saved);
  const height = 468 + 16 + 24 * 2 + 36;
  assert.deepEqual([image.width, image.height], [1164, 3 * (height + 28)]);

  // The same receipt drawn by Debian's Chromium, with the hamster's tinted portrait: fonts, layout and
  // portrait agree within a small share of pixels.
  const server = await startStaticServer([fromRepo('frontend-dist')]);
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const page = await browser.newPage();
  await page.goto(`${server.url}/recap.html`);
  const baseline = await page.evaluate(async ({ activity, today }) => {
    const { renderReceiptToCanvas } = await import('./src/notes/receiptRenderer.js');
    const { sanitizeActivityState } = await import('./src/notes/activityStore.js');
    await document.fonts.ready;
    const sheet = new Image();
    sheet.src = './src/assets/notes-stickers/hamster/overloaded.png';
    await sheet.decode();
    const canvas = document.createElement('canvas');
    renderReceiptToCanvas(canvas, { day: sanitizeActivityState(activity).days[today], themeId: 'thermal_ink', fallbackSpecies: 'cat', streakDays: 1, scale: 3, stickerImage: sheet });
    return canvas.toDataURL('image/png');
  }, { activity, today });
  const expected = decodePng(Buffer.from(baseline.slice(22), 'base64'));
  const { ratio, diff } = diffImages(expected, image, { threshold: 0.2 });
  writeFileSync(join(OUT, 'saved-vs-chromium.diff.png'), encodePng(diff));
  assert.ok(ratio < 0.02, `${(ratio * 100).toFixed(2)} % of pixels differ from the Chromium drawing`);
  // The portrait frame (60 x 60 at 48, 82 of the backdrop, times 3) holds the same tinted sheet frame.
  const crop = (img) => {
    const out = new PNG({ width: 180, height: 180 });
    PNG.bitblt(img, out, 144, 246, 180, 180, 0, 0);
    return out;
  };
  const portrait = diffImages(crop(expected), crop(image), { threshold: 0.2 });
  assert.ok(portrait.ratio < 0.01, `${(portrait.ratio * 100).toFixed(2)} % of the portrait differs: the sheet did not load in the app`);

  await recap.evaluate(() => document.getElementById('btn-copy').click());
  await waitUntil(async () => (await toast()) === '小票图片已复制到剪贴板', { timeoutMs: 15000, what: 'the copy toast', describe: async () => `${await toast()}\n${describe()}` });
  const { stdout } = await run('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-o'], { env: box.env, encoding: 'buffer', maxBuffer: 32 << 20, timeout: 10000 });
  const copied = decodePng(stdout);
  assert.deepEqual([copied.width, copied.height], [image.width, image.height], 'the clipboard holds the 3x receipt');
});
