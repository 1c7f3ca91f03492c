// The system tray under Xvfb: trayer as the tray host, and the app's icon found in its panel.
import { startHelper } from './children.mjs';
import { waitUntil } from './wait.mjs';
import { rootListing } from './x11.mjs';

const TRAYER_ARGS = ['--edge', 'top', '--align', 'left', '--widthtype', 'pixel', '--width', '120',
  '--heighttype', 'pixel', '--height', '32', '--SetDockType', 'true'];
const tree = () => rootListing('-tree');
const PANEL = /"panel": \("panel" "trayer"\)/;

// The tray icon Qt embedded into trayer's panel: its absolute rectangle, null when there is none.
async function trayIcon() {
  const lines = (await tree()).split('\n');
  const panel = lines.findIndex((l) => PANEL.test(l));
  if (panel < 0) return null;
  const depth = (l) => l.length - l.trimStart().length;
  for (let i = panel + 1; i < lines.length && depth(lines[i]) > depth(lines[panel]); i++) {
    const m = /\("pawvella" "Pawvella"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/.exec(lines[i]);
    if (m) return { w: Number(m[1]), h: Number(m[2]), x: Number(m[3]), y: Number(m[4]) };
  }
  return null;
}

// trayer for one test, its panel up before the app starts.
async function startTrayer(t) {
  const child = await startHelper(t, 'trayer', TRAYER_ARGS);
  await waitUntil(async () => PANEL.test(await tree()), { timeoutMs: 5000, what: 'the trayer panel' });
  return child;
}

export { TRAYER_ARGS, startTrayer, trayIcon, tree };
