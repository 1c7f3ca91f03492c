// Five files dragged by another X client onto the right side of the real pet: the page asks first, and
// accepted, the files land in the freedesktop trash of the sandbox home and the success card shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { waitForWindow, geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

const run = promisify(execFile);
const helper = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'xdnd_drop_files');
const REAL_PAGES = { PAWVELLA_TEST_ASSETS: 'real' };

function saveArtifact(name, png) {
  const dir = join(ARTIFACT_ROOT, 'recycle-drop');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), png);
}

const card = (pet) => pet.evaluate(() => {
  const c = document.querySelector('.pavo-recycle-card');
  if (!c || c.hidden) return null;
  const r = c.getBoundingClientRect();
  return {
    title: c.querySelector('.pavo-recycle-title')?.textContent ?? '', sub: c.querySelector('.pavo-recycle-sub')?.textContent ?? '',
    cls: c.className, x: r.left + r.width / 2, y: r.top + r.height / 2,
  };
});

test('five files dropped on the pet\'s right side are eaten after the question', { timeout: 120000 }, async (t) => {
  const { box, app, pet } = await launchPetWindow({ env: REAL_PAGES });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.renderer
    && window.__zorvDesktop.renderer.active && window.__zorvDesktop.booted && window.__zorvDesktop.lastHitRects.length)), { timeoutMs: 20000, what: 'the pet page to boot' });
  const win = await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 10000 });
  const work = join(box.home, 'Downloads-old');
  mkdirSync(work, { recursive: true });
  const files = ['a.txt', 'b.png', '报告 1.pdf', 'd.md', 'e.zip'].map((name) => join(work, name));
  files.forEach((f, i) => writeFileSync(f, 'x'.repeat(100 * (i + 1))));
  const g = await geometry(win);
  // From the middle of the pet to its right side, inside its hit area.
  const rects = await pet.evaluate(() => window.__zorvDesktop.lastHitRects);
  const body = rects.reduce((a, b) => (a.w * a.h >= b.w * b.h ? a : b));
  const at = (nx, ny) => [Math.round(g.x + nx * g.width), Math.round(g.y + ny * g.height)];
  const start = at(body.x + body.w * 0.5, body.y + body.h * 0.45);
  const end = at(body.x + body.w * 0.85, body.y + body.h * 0.45);

  // Each step of the drag waits for the page's answer, seconds late on a loaded machine: the whole at its pace.
  const drag = await run(helper, [String(win), ...start, ...end, ...files], { timeout: pacedMs(20000) }).catch((err) => err);
  assert.equal(drag.code ?? 0, 0, `the drop was delivered: ${drag.stdout}${drag.stderr}`);
  assert.match(drag.stdout, /^status 1$/m, 'the pet took the drag');
  assert.match(drag.stdout, /^finished 1$/m, 'the source hears the drop landed');
  const asked = await waitUntil(async () => {
    const c = await card(pet);
    return c && c.title.startsWith('真的要') && c;
  }, { timeoutMs: 8000, what: 'the confirmation card', describe: () => app.stderrTail() });
  assert.equal(asked.title, '真的要吃掉 5 项吗？');
  assert.equal(asked.sub, '1.5 KB · 仅移入系统废纸篓');
  assert.equal(await pet.evaluate(() => window.__zorvDesktop.sm.fileRecycle.phase), 'confirm');
  await new Promise((r) => setTimeout(r, 300));
  saveArtifact('confirm.png', await pet.screenshot());
  files.forEach((f) => assert.ok(existsSync(f), `${f} waits for the answer`));

  // A real click on "吃掉": the card is in the window's hit area.
  const button = await pet.evaluate(() => {
    const r = document.querySelector('[data-recycle-accept]').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: innerWidth, h: innerHeight };
  });
  const click = [Math.round(g.x + (button.x / button.w) * g.width), Math.round(g.y + (button.y / button.h) * g.height)];
  // The card's button is in the hit rectangles the page sent (a loaded page sends them frames after it shows
  // the card), and the pointer rests first, so the window-control loop has taken the card into the input region.
  await waitUntil(() => pet.evaluate(({ x, y, w, h }) => window.__zorvDesktop.lastHitRects
    .some((r) => x / w >= r.x && x / w <= r.x + r.w && y / h >= r.y && y / h <= r.y + r.h), button),
  { timeoutMs: 5000, what: 'the accept button in the hit rectangles', describe: () => pet.evaluate(() => JSON.stringify(window.__zorvDesktop.lastHitRects)) });
  await run('xdotool', ['mousemove', ...click.map(String)], { timeout: 5000 });
  await new Promise((r) => setTimeout(r, 400));
  await run('xdotool', ['click', '1'], { timeout: 5000 });
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.sm.fileRecycle.phase === 'consume'), { timeoutMs: 8000, what: 'the pet eating' });
  await new Promise((r) => setTimeout(r, 500));
  saveArtifact('consume.png', await pet.screenshot());

  const trash = join(box.home, '.local', 'share', 'Trash');
  await waitUntil(() => existsSync(join(trash, 'files')) && readdirSync(join(trash, 'files')).length === 5,
    { timeoutMs: 10000, what: 'five files in the trash', describe: () => app.stderrTail() });
  assert.deepEqual(readdirSync(join(trash, 'files')).sort(), ['a.txt', 'b.png', 'd.md', 'e.zip', '报告 1.pdf']);
  files.forEach((f) => assert.equal(existsSync(f), false, `${f} moved`));
  assert.equal(readdirSync(join(trash, 'info')).length, 5);
  const done = await waitUntil(async () => {
    const c = await card(pet);
    return c && c.cls.includes('is-success') && c;
  }, { timeoutMs: 8000, what: 'the success card' });
  assert.equal(done.sub, '已移入废纸篓 5 项 · 释放 1.5 KB');
  saveArtifact('success.png', await pet.screenshot());
});
