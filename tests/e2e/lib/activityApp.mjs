// The real app for the day's activity: launched on the real pages under a compositor, today's record in
// activity_state.json, and the recap window opened by its global hotkey with what its receipt draws (every
// text the page fills into the receipt canvas, recorded in the page from its next load on).
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPageMatching } from './cdp.mjs';
import { waitUntil } from './wait.mjs';
import { waitForWindow } from './x11.mjs';
import { launchPetWindow } from './petWindow.mjs';
import { REAL_PAGES } from './speciesApp.mjs';
import { startHelper } from './children.mjs';

const run = promisify(execFile);
const RECAP_TITLE = '帕维 · 今日复盘与陪工小票';

const pad2 = (n) => String(n).padStart(2, '0');
const todayKey = (d = new Date()) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;

// The app under picom, stopped when `t` ends, once the pet page has booted and `ready` (in the page) holds:
// {box, app, pet, port, describe}.
async function launchActivityApp(t, ready) {
  await startHelper(t, 'picom', ['--backend', 'xrender', '--no-fading-openclose', '--shadow-radius', '0', '--config', '/dev/null']);
  const { box, app, pet, port } = await launchPetWindow({ env: REAL_PAGES, timeoutMs: 40000 });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const describe = () => `stderr:\n${app.stderrTail(30)}`;
  await waitUntil(() => pet.evaluate(ready).catch(() => false), { timeoutMs: 40000, what: 'the pet page to boot', describe });
  return { box, app, pet, port, describe };
}

// A state file of the sandbox's app data folder, parsed, or null.
function readStateFile(box, name) {
  try {
    return JSON.parse(readFileSync(join(box.env.XDG_DATA_HOME, 'com.pawvella.desktop', name), 'utf8'));
  } catch {
    return null;
  }
}

// Today's record in activity_state.json, or null.
const storedDay = (box, key = todayKey()) => readStateFile(box, 'activity_state.json')?.days?.[key] ?? null;

// In the page, before its scripts: each drawing of the receipt canvas (it starts by clearing it) as the
// list of the texts it filled.
function receiptTextProbe() {
  window.__receiptDraws = [];
  const proto = CanvasRenderingContext2D.prototype;
  const { clearRect, fillText } = proto;
  const onReceipt = (ctx) => ctx.canvas && ctx.canvas.id === 'receipt-canvas';
  proto.clearRect = function clear(...args) {
    if (onReceipt(this)) window.__receiptDraws.push([]);
    return clearRect.apply(this, args);
  };
  proto.fillText = function fill(text, ...args) {
    if (onReceipt(this)) window.__receiptDraws.at(-1)?.push(String(text));
    return fillText.call(this, text, ...args);
  };
}

// Ctrl+Alt+J as a user presses it; answers a session on the recap page, reloaded with the probe.
async function openRecapByHotkey(port, app) {
  await run('xdotool', ['key', 'ctrl+alt+j'], { timeout: 5000 });
  await waitForWindow({ title: RECAP_TITLE, pid: app.pid, timeoutMs: 20000, describe: () => app.stderrTail() });
  const recap = await openPageMatching(port, /^pawvella:\/\/localhost\/recap\.html/, { timeoutMs: 20000, describe: () => app.stderrTail() });
  await recap.send('Page.enable');
  await recap.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${receiptTextProbe})()` });
  await recap.navigate(recap.url, () => Array.isArray(window.__receiptDraws) && window.__receiptDraws.length > 0);
  return recap;
}

// The achievement cells of the receipt's last drawing that shows `label`: {label: value}; null until then.
async function receiptCells(recap, label) {
  const draws = await recap.evaluate(() => window.__receiptDraws);
  const last = [...draws].reverse().find((texts) => texts.includes(label));
  if (!last) return null;
  const cells = {};
  for (const name of ['收获星光', '完成便签', '摸鱼上钩', '小馆出餐', '清理文件']) {
    const i = last.indexOf(name);
    if (i >= 0) cells[name] = last[i + 1];
  }
  return cells;
}

// Waits until the receipt shows `label` with `value`; answers its cells.
async function waitForReceiptCell(recap, label, value, { timeoutMs = 15000 } = {}) {
  let cells = null;
  await waitUntil(async () => {
    cells = await receiptCells(recap, label);
    return cells?.[label] === value;
  }, { timeoutMs, what: `the receipt's "${label}" at ${value}`, describe: () => JSON.stringify(cells) });
  return cells;
}

export { RECAP_TITLE, launchActivityApp, todayKey, readStateFile, storedDay, openRecapByHotkey, receiptCells, waitForReceiptCell };
