// Three files dragged by another X client onto the recycle side of the real pet go to the freedesktop
// trash without a question, count in today's filesRecycled of activity_state.json, and the recap window
// opened by its hotkey draws them on the receipt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitForWindow, geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';
import { launchActivityApp, openRecapByHotkey, storedDay, waitForReceiptCell } from '../lib/activityApp.mjs';

const run = promisify(execFile);
const helper = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'xdnd_drop_files');
const OUT = join(ARTIFACT_ROOT, 'recycle-activity');

test('files the pet eats count in the day\'s activity and on the recap\'s receipt', { timeout: 150000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  const { box, app, pet, port, describe } = await launchActivityApp(t, () => !!(window.__zorvDesktop && window.__zorvDesktop.renderer
    && window.__zorvDesktop.renderer.active && window.__zorvDesktop.booted && window.__zorvDesktop.lastHitRects.length));
  const win = await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 10000 });
  const work = join(box.home, 'old-notes');
  mkdirSync(work, { recursive: true });
  const files = ['a.txt', 'b.md', 'c.log'].map((name) => join(work, name));
  files.forEach((f) => writeFileSync(f, 'x'.repeat(64)));

  const g = await geometry(win);
  const rects = await pet.evaluate(() => window.__zorvDesktop.lastHitRects);
  const body = rects.reduce((a, b) => (a.w * a.h >= b.w * b.h ? a : b));
  const at = (nx, ny) => [Math.round(g.x + nx * g.width), Math.round(g.y + ny * g.height)];
  const drag = await run(helper, [String(win), ...at(body.x + body.w * 0.5, body.y + body.h * 0.45), ...at(body.x + body.w * 0.85, body.y + body.h * 0.45), ...files],
    { timeout: pacedMs(20000) }).catch((err) => err);
  assert.equal(drag.code ?? 0, 0, `the drop was delivered: ${drag.stdout}${drag.stderr}`);
  assert.match(drag.stdout, /^finished 1$/m, 'the source hears the drop landed');

  const trash = join(box.home, '.local', 'share', 'Trash', 'files');
  await waitUntil(() => existsSync(trash) && readdirSync(trash).length === 3, { timeoutMs: 10000, what: 'three files in the trash', describe });
  assert.deepEqual(readdirSync(trash).sort(), ['a.txt', 'b.md', 'c.log']);
  // Saved within the debounce of an achievement (5 s).
  await waitUntil(() => storedDay(box)?.filesRecycled === 3, { timeoutMs: 20000, what: 'filesRecycled 3 in activity_state.json',
    describe: async () => `${JSON.stringify(storedDay(box))}\n${describe()}` });
  assert.equal(app.stderrLines.some((l) => l.includes('no activity recorder')), false, 'the drop flow has its recorder');

  const recap = await openRecapByHotkey(port, app);
  t.after(() => recap.close());
  await waitForReceiptCell(recap, '清理文件', '3 项');
  writeFileSync(join(OUT, 'recap.png'), await recap.screenshot());
});
