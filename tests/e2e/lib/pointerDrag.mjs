// Drags in the real X session: by the real pointer (xdotool), and from another X client holding files.
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { xdotool, sleep } from './pet-app.mjs';
import { startHelper } from './children.mjs';
import { waitUntil } from './wait.mjs';

const dragHelper = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'file_drag_window');

// A press, a move in steps, a short rest over the target moving a little (so that the page under it
// hears the drag there before the release) and, unless `hold`, the release.

async function dragWithPointer(from, to, { hold = false } = {}) {
  await xdotool('mousemove', from.x, from.y);
  await sleep(150);
  await xdotool('mousedown', 1);
  for (let i = 1; i <= 12; i += 1) {
    await xdotool('mousemove', Math.round(from.x + ((to.x - from.x) * i) / 12), Math.round(from.y + ((to.y - from.y) * i) / 12));
    await sleep(60);
  }
  for (let i = 0; i < 4; i += 1) {
    await sleep(120);
    await xdotool('mousemove', to.x + (i % 2), to.y);
  }
  await sleep(300);
  if (!hold) await xdotool('mouseup', 1);
}

// Another X client covering `geometry`: drags `paths` when pressed, and prints what is dropped on it;
// answers the lines it printed so far (a live list).
async function startDragWindow(t, geometry, paths) {
  const child = await startHelper(t, dragHelper, [geometry, ...paths], { stdio: ['ignore', 'pipe', 'ignore'] });
  const lines = [];
  child.stdout.on('data', (chunk) => lines.push(...String(chunk).split('\n').filter(Boolean)));
  await waitUntil(() => lines.includes('ready'), { timeoutMs: 10000, what: 'the drag window' });
  await sleep(500);
  return lines;
}

export { dragWithPointer, startDragWindow };
