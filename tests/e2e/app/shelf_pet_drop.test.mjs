// Files dragged by another X client onto the left side of the real pet: they go onto the shelf (its
// window opens and the record is saved), not into the trash.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { waitForWindow, geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';

const run = promisify(execFile);
const helper = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'xdnd_drop_files');

test('files dropped on the pet\'s left side land on the shelf', { timeout: 120000 }, async (t) => {
  const { box, app, pet } = await launchPetWindow({ env: { PAWVELLA_TEST_ASSETS: 'real' } });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.renderer
    && window.__zorvDesktop.renderer.active && window.__zorvDesktop.booted && window.__zorvDesktop.lastHitRects.length)), { timeoutMs: 20000, what: 'the pet page to boot' });
  const win = await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 10000 });
  const work = join(box.home, 'work');
  mkdirSync(work, { recursive: true });
  // A case pair and a name ending in a space are files of their own.
  const files = ['a.txt', 'A.txt', 'b.txt ', '报告 2.pdf'].map((name) => join(work, name));
  files.forEach((f) => writeFileSync(f, 'x'));
  const g = await geometry(win);
  const rects = await pet.evaluate(() => window.__zorvDesktop.lastHitRects);
  const body = rects.reduce((a, b) => (a.w * a.h >= b.w * b.h ? a : b));
  const at = (nx, ny) => [Math.round(g.x + nx * g.width), Math.round(g.y + ny * g.height)];
  const start = at(body.x + body.w * 0.5, body.y + body.h * 0.45);
  const end = at(body.x + body.w * 0.12, body.y + body.h * 0.45);

  const drag = await run(helper, [String(win), ...start, ...end, ...files], { timeout: 20000 }).catch((err) => err);
  assert.equal(drag.code ?? 0, 0, `the drop was delivered: ${drag.stdout}${drag.stderr}`);
  await waitForWindow({ title: '帕维 · 文件暂存袋', pid: app.pid, timeoutMs: 15000 });
  const stored = join(box.home, '.local', 'share', 'com.pawvella.desktop', 'shelf_state.json');
  await waitUntil(() => existsSync(stored) && JSON.parse(readFileSync(stored, 'utf8')).items.length === files.length,
    { timeoutMs: 10000, what: 'the saved shelf record', describe: () => app.stderrTail() });
  const record = JSON.parse(readFileSync(stored, 'utf8'));
  assert.deepEqual(record.items.map((i) => i.path), files);
  assert.equal(record.revision, 1);
  files.forEach((f) => assert.ok(existsSync(f), `${f} stays where it is`));
});
