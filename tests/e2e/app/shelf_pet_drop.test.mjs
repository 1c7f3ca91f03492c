// Files dragged by another X client onto the left side of the real pet: they go onto the shelf (its
// window opens and the record is saved), not into the trash. Then, with the real shelf: the menus count
// its items, a pasted text's row dragged onto blank space stays one row, the drawer's drop overlay
// names the group the files will go to, and switching the shelf off closes its window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitForWindow, geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { dragWithPointer, startDragWindow } from '../lib/pointerDrag.mjs';
import { startHelper } from '../lib/children.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { aimAt, clickInWindow } from '../lib/windowClick.mjs';
import { screenshotRoot } from '../lib/screenshot.mjs';

const run = promisify(execFile);
const build = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests');
const SHELF_TITLE = '帕维 · 文件暂存袋';
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-shelf-pet-drop');
mkdirSync(shots, { recursive: true });

test('files dropped on the pet\'s left side land on the shelf', { timeout: 240000 }, async (t) => {
  const { box, app, pet, port } = await launchPetWindow({ env: { PAWVELLA_TEST_ASSETS: 'real' } });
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

  // Each step of the drag waits for the page's answer, seconds late on a loaded machine: the whole at its pace.
  const drag = await run(join(build, 'xdnd_drop_files'), [String(win), ...start, ...end, ...files], { timeout: pacedMs(20000) }).catch((err) => err);
  assert.equal(drag.code ?? 0, 0, `the drop was delivered: ${drag.stdout}${drag.stderr}`);
  await waitForWindow({ title: SHELF_TITLE, pid: app.pid, timeoutMs: 15000 });
  const stored = join(box.home, '.local', 'share', 'com.pawvella.desktop', 'shelf_state.json');
  const record = () => (existsSync(stored) ? JSON.parse(readFileSync(stored, 'utf8')) : null);
  await waitUntil(() => record()?.items.length === files.length,
    { timeoutMs: 10000, what: 'the saved shelf record', describe: () => app.stderrTail() });
  assert.deepEqual(record().items.map((i) => i.path), files);
  assert.equal(record().revision, 1);
  files.forEach((f) => assert.ok(existsSync(f), `${f} stays where it is`));
  const shelf = await openPageMatching(port, /\/shelf\.html/, { timeoutMs: 15000, describe: () => app.stderrTail() });
  t.after(() => shelf.close());
  const at4 = { title: SHELF_TITLE, pid: app.pid };

  await t.test('the tray holds the shelf\'s count, and a right click on the pet sends its menu the count', async () => {
    const held = async () => (await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('get_quick_menu_state', {}))).snapshot.fileShelfCount;
    await waitUntil(async () => (await held()) === 4, { timeoutMs: 5000, what: 'the tray snapshot with 4 items',
      describe: async () => `held ${await held()}` });
    const menu = await openPageMatching(port, /\/quick-menu\.html/, { timeoutMs: 15000, describe: () => app.stderrTail() });
    t.after(() => menu.close());
    await waitUntil(() => menu.evaluate(() => !!window.__PAWVELLA_SHELL__), { timeoutMs: 10000, what: 'the menu page started' });
    await menu.evaluate(() => {
      window.__shown = [];
      return window.__PAWVELLA_SHELL__.listen('quick-menu-state', (e) => window.__shown.push(e.payload.snapshot.fileShelfCount)).then(() => true);
    });
    const p = await bodyCentre(pet, win);
    await xdotool('mousemove', p.x, p.y);
    await sleep(200);
    await xdotool('click', 3);
    await waitUntil(async () => (await menu.evaluate(() => window.__shown)).length > 0, { timeoutMs: 8000, what: 'the pet menu shown' });
    assert.deepEqual(await menu.evaluate(() => window.__shown), [4]);
    await sleep(800);
    await screenshotRoot(join(shots, 'pet-menu.png'));
    await xdotool('key', 'Escape');
  });

  await t.test('a pasted text\'s row dragged onto blank space inside the shelf is not added again', async (tt) => {
    const clip = await startHelper(tt, 'xclip', ['-selection', 'clipboard', '-t', 'UTF8_STRING', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
    clip.stdin.end('周五前发给设计');
    await sleep(300);
    await clickInWindow(shelf, at4, '.shelf-row');
    await xdotool('key', '--clearmodifiers', 'ctrl+v');
    await waitUntil(() => record()?.items.length === 5, { timeoutMs: 10000, what: 'the snippet on the shelf', describe: () => app.stderrTail() });
    await waitUntil(() => shelf.evaluate(() => document.getElementById('shelf-toast').hidden), { timeoutMs: 5000, what: 'the paste toast gone' });
    const { revision } = record();
    await shelf.evaluate(() => {
      window.__drags = { start: 0, drop: 0 };
      document.addEventListener('dragstart', () => { window.__drags.start += 1; }, true);
      document.addEventListener('dragend', () => { window.__drags.drop += 1; }, true);
    });
    const row = await aimAt(shelf, at4, '.shelf-row.is-snippet');
    const blank = await aimAt(shelf, at4, '.shelf-preview-meta');
    await dragWithPointer(row, blank);
    await waitUntil(() => shelf.evaluate(() => window.__drags.drop > 0), { timeoutMs: 5000, what: 'the page\'s own drag ended',
      describe: async () => JSON.stringify(await shelf.evaluate(() => window.__drags)) });
    await sleep(1000);
    assert.equal(record().revision, revision, 'nothing added or moved: the record is as it was');
    assert.equal(await shelf.evaluate(() => document.getElementById('shelf-toast').hidden), true, 'no "已暂存" toast');
    assert.equal(await shelf.evaluate(() => document.querySelectorAll('.shelf-row.is-snippet').length), 1);
  });

  await t.test('the drawer\'s drop overlay names the group the files go to', async (tt) => {
    await clickInWindow(shelf, at4, '.shelf-tab-add');
    await clickInWindow(shelf, at4, '#shelf-group-input');
    await xdotool('type', '--delay', '40', 'Design');
    await xdotool('key', 'Return');
    await waitUntil(() => record()?.groups?.some((gr) => gr.name === 'Design'), { timeoutMs: 5000, what: 'the group saved' });
    await waitUntil(() => shelf.evaluate(() => document.querySelector('.shelf-tab.is-active .shelf-tab-name')?.textContent === 'Design'),
      { timeoutMs: 5000, what: 'the group active' });
    const dragged = join(work, 'poster.png');
    writeFileSync(dragged, 'png');
    await startDragWindow(tt, '160x160+20+500', [dragged]);
    const centre = await aimAt(shelf, at4, '#shelf-drawer');
    await dragWithPointer({ x: 100, y: 580 }, centre, { hold: true });
    try {
      await waitUntil(() => shelf.evaluate(() => document.getElementById('shelf-drop-pill').offsetParent !== null), { timeoutMs: 5000, what: 'the drop overlay' });
      assert.equal(await shelf.evaluate(() => document.getElementById('shelf-drop-pill').textContent), '松手放进「Design」');
      await sleep(1500);
      await screenshotRoot(join(shots, 'shelf-drop-pill.png'));
    } finally {
      await xdotool('mouseup', 1);
    }
    await waitUntil(() => record()?.items.some((i) => i.path === dragged), { timeoutMs: 10000, what: 'the dropped file saved' });
  });

  await t.test('switching the shelf off in the settings closes its window', async () => {
    await pet.evaluate(() => { window.__zorvDesktop.applyConfig({ fileShelfEnabled: false }); });
    await waitUntil(async () => {
      const left = await run('xdotool', ['search', '--name', SHELF_TITLE]).then((r) => r.stdout.trim(), () => '');
      if (!left) return true;
      const shown = await Promise.all(left.split('\n').map((id) => geometry(Number(id)).then((gg) => gg.mapState === 'IsViewable', () => false)));
      return !shown.some(Boolean);
    }, { timeoutMs: 10000, what: 'the shelf window gone', describe: () => app.stderrTail() });
  });
});

// The screen point of the middle of the pet's body, by its largest hit rectangle.
async function bodyCentre(pet, win) {
  const g = await geometry(win);
  const rects = await pet.evaluate(() => window.__zorvDesktop.lastHitRects);
  const body = rects.reduce((a, b) => (a.w * a.h >= b.w * b.h ? a : b));
  return { x: Math.round(g.x + (body.x + body.w * 0.5) * g.width), y: Math.round(g.y + (body.y + body.h * 0.5) * g.height) };
}
