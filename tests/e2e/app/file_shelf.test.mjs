// The file shelf in the real app under Xvfb and openbox: its window and page, the clipboard through
// xclip, the stored record and its guard, the clip images and the refusals, with screenshots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { openPageMatching } from '../lib/cdp.mjs';
import { launchPet, xdotool, sleep } from '../lib/pet-app.mjs';
import { screenshotRoot } from '../lib/screenshot.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { dragWithPointer, startDragWindow } from '../lib/pointerDrag.mjs';
import { waitForWindow, xdotoolSearch } from '../lib/x11.mjs';
import { startHelper } from '../lib/children.mjs';

const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-shelf-app');
mkdirSync(shots, { recursive: true });
const SHELF_TITLE = '帕维 · 文件暂存袋';
const run = promisify(execFile);
const PNG_1PX = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// Owns the clipboard with this content until the test ends (xclip stays as the selection owner). xclip takes
// the selection once it has read its input, in its own time on a loaded machine: the clipboard is asked until
// its owner offers the type.
async function setClipboard(t, type, data) {
  const child = await startHelper(t, 'xclip', ['-selection', 'clipboard', '-t', type, '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
  child.stdin.end(data);
  const offered = () => run('xclip', ['-selection', 'clipboard', '-o', '-t', 'TARGETS'], { timeout: 5000 })
    .then(({ stdout }) => stdout.split('\n').map((line) => line.trim()), () => []);
  await waitUntil(async () => (await offered()).includes(type), { timeoutMs: 5000, intervalMs: 100, what: `the clipboard offering ${type}`,
    describe: async () => `it offers ${JSON.stringify(await offered())}` });
}

test('the file shelf in the real app', { timeout: 180000 }, async (t) => {
  const pet = await launchPet(t);
  const { home } = pet.box;
  const data = join(home, '.local', 'share', 'com.pawvella.desktop');
  const work = join(home, 'work');
  mkdirSync(work, { recursive: true });
  const files = ['报告 final.pdf', 'notes.txt', 'gone.txt'].map((name) => join(work, name));
  for (const file of files) writeFileSync(file, `content of ${file}`);
  const port = pet.box.env.PAWVELLA_REMOTE_DEBUG_PORT;
  let shelf;

  await t.test('opening shows the shelf window and its page', async () => {
    const opened = await pet.invoke('open_file_shelf_window');
    assert.ok(opened.ok, opened.error);
    await waitForWindow({ title: SHELF_TITLE, pid: pet.app.pid, timeoutMs: 20000, describe: pet.describe });
    shelf = await openPageMatching(Number(port), /shelf\.html/, { describe: pet.describe });
    t.after(() => shelf.close());
    await waitUntil(() => shelf.evaluate(() => !!document.querySelector('#shelf-drawer .shelf-groups')).catch(() => false),
      { timeoutMs: 10000, what: 'the drawer', describe: pet.describe });
    const state = { revision: 3, updatedAt: 5, items: files.slice(0, 2).map((path) => ({ path })).concat([
      { path: join(work, '<img src=x onerror=window.__pwned=1>.png') }, { kind: 'snippet', content: 'https://example.com/a' }]) };
    await pet.page.evaluate((s) => window.__PAWVELLA_SHELL__.emit('file-shelf-sync', { state: s }), state);
    await waitUntil(() => shelf.evaluate(() => document.querySelectorAll('.shelf-row').length === 4), { timeoutMs: 5000, what: 'the rows' });
    assert.equal(await shelf.evaluate(() => window.__pwned), undefined);
    assert.equal(await shelf.evaluate(() => document.querySelectorAll('.shelf-row-name img').length), 0);
    await sleep(1500);
    await screenshotRoot(join(shots, 'app-drawer.png'));
  });

  await t.test('files dragged in by another client reach the shelf, not the page', async (tt) => {
    await shelf.evaluate(() => {
      window.__nativeDrops = [];
      window.__domDrops = 0;
      document.addEventListener('drop', () => { window.__domDrops += 1; }, true);
      window.__PAWVELLA_SHELL__.listen('file-shelf-native-drop', (e) => window.__nativeDrops.push(e.payload));
    });
    const box = await xdotoolSearch('--name', SHELF_TITLE, 'getwindowgeometry', '--shell');
    assert.match(box, /WIDTH=\d+/, 'the shelf window is found');
    const num = (k) => Number(new RegExp(`${k}=(\\d+)`).exec(box)[1]);
    const shelfCentre = { x: num('X') + num('WIDTH') / 2, y: num('Y') + num('HEIGHT') / 2 };
    const lines = await startDragWindow(tt, '160x160+20+20', files.slice(0, 2));
    await dragWithPointer({ x: 100, y: 100 }, shelfCentre);
    await waitUntil(() => shelf.evaluate(() => window.__nativeDrops.length > 0), { timeoutMs: 10000, what: 'the native drop', describe: pet.describe });
    const [drop] = await shelf.evaluate(() => window.__nativeDrops);
    assert.deepEqual(drop.paths, files.slice(0, 2));
    assert.equal(await shelf.evaluate(() => window.__domDrops), 0, 'no DOM drop reaches the page');
    await waitUntil(() => lines.some((l) => l.startsWith('drag-ended')), { timeoutMs: 5000, what: 'the end of the drag' });
    assert.equal(lines.find((l) => l.startsWith('drag-ended')), 'drag-ended 1', 'the shelf took a copy');
  });

  await t.test('a drag-out delivers the file URLs to another client', async (tt) => {
    await shelf.evaluate(() => {
      window.__ended = [];
      window.__PAWVELLA_SHELL__.listen('file-shelf-drag-ended', (e) => window.__ended.push(e.payload));
    });
    const lines = await startDragWindow(tt, '200x200+1000+60', []);
    const row = await shelf.evaluate(() => {
      const r = document.querySelectorAll('.shelf-row')[1].getBoundingClientRect();
      return { x: r.left + 60, y: r.top + r.height / 2 };
    });
    const box = await xdotoolSearch('--name', SHELF_TITLE, 'getwindowgeometry', '--shell');
    assert.match(box, /WIDTH=\d+/, 'the shelf window is found');
    const num = (k) => Number(new RegExp(`${k}=(\\d+)`).exec(box)[1]);
    await dragWithPointer({ x: num('X') + row.x, y: num('Y') + row.y }, { x: 1100, y: 160 });
    await waitUntil(() => shelf.evaluate(() => window.__ended.length > 0), { timeoutMs: 10000, what: 'the drag-out end', describe: pet.describe });
    const [ended] = await shelf.evaluate(() => window.__ended);
    assert.deepEqual(ended, { dropped: true, paths: [files[1]] });
    // The helper's stdout and the page's event travel apart: wait for the line rather than expect it first.
    await waitUntil(() => lines.some((l) => l.startsWith('received')), { timeoutMs: 5000, what: 'the drop in the other client' });
    assert.ok(lines.some((l) => l === `received file://${encodeURI(files[1])}`), lines.join('\n'));

    // Back onto the shelf itself: not dropped.
    await dragWithPointer({ x: num('X') + row.x, y: num('Y') + row.y }, { x: num('X') + row.x + 40, y: num('Y') + row.y + 60 });
    await waitUntil(() => shelf.evaluate(() => window.__ended.length > 1), { timeoutMs: 10000, what: 'the second drag-out end' });
    assert.deepEqual((await shelf.evaluate(() => window.__ended))[1], { dropped: false, paths: [files[1]] });
  });

  await t.test('a uri-list of three files, one deleted, pastes two', async (tt) => {
    rmSync(files[2]);
    await setClipboard(tt, 'text/uri-list', `${files.map((f) => `file://${encodeURI(f)}`).join('\r\n')}\r\n`);
    const answer = await pet.invoke('read_clipboard_file_paths');
    assert.ok(answer.ok, answer.error);
    assert.deepEqual(answer.value, files.slice(0, 2));
  });

  await t.test('a pasted png becomes a clip file', async (tt) => {
    await setClipboard(tt, 'image/png', Buffer.from(PNG_1PX, 'base64'));
    await shelf.evaluate(() => {
      window.__commits = [];
      window.__PAWVELLA_SHELL__.listen('shelf-commit', (e) => window.__commits.push(e.payload));
    });
    const win = (await xdotoolSearch('--name', SHELF_TITLE)).trim().split('\n')[0];
    await xdotool('windowactivate', '--sync', win).catch(() => {});
    await xdotool('windowfocus', '--sync', win).catch(() => {});
    await xdotool('key', '--window', win, 'ctrl+v');
    const clips = join(data, 'shelf_clips');
    await waitUntil(() => existsSync(clips) && readdirSync(clips).some((n) => /^clip_\d+_\d+\.png$/.test(n)),
      { timeoutMs: 10000, what: 'a clip file', describe: pet.describe });
    const [name] = readdirSync(clips);
    // The page reads the image as the browser re-encodes it: a PNG, not necessarily the same bytes.
    assert.equal(readFileSync(join(clips, name)).subarray(0, 4).toString('hex'), '89504e47');
  });

  await t.test('the record is saved under its guard and loaded back', async () => {
    const record = (revision, items) => JSON.stringify({ version: 1, revision, updatedAt: 10 + revision, items });
    let answer = await pet.invoke('save_file_shelf_state', { payload: record(7, [{ path: files[0] }]) });
    assert.ok(answer.ok, answer.error);
    const stored = readFileSync(join(data, 'shelf_state.json'), 'utf8');
    answer = await pet.invoke('save_file_shelf_state', { payload: record(6, []) });
    assert.equal(answer.error, 'refusing stale file shelf overwrite (incoming revision 6 < existing 7)');
    assert.equal(readFileSync(join(data, 'shelf_state.json'), 'utf8'), stored, 'a refused save changes nothing');
    const snippets = Array.from({ length: 80 }, (_, i) => ({ kind: 'snippet', content: `${i}${'暂'.repeat(3999)}`.slice(0, 4000) }));
    answer = await pet.invoke('save_file_shelf_state', { payload: record(8, snippets) });
    assert.ok(answer.ok, `80 snippets of 4000 CJK units fit: ${answer.error}`);
    const loaded = await pet.invoke('load_file_shelf_state');
    assert.equal(JSON.parse(loaded.value).items.length, 80);
  });

  await t.test('bad clip input answers its text and writes nothing', async () => {
    const clips = join(data, 'shelf_clips');
    const before = readdirSync(clips);
    const cases = [
      [{ dataBase64: PNG_1PX, ext: 'gif' }, '仅支持 PNG/JPG/WebP 图片'],
      [{ dataBase64: `${PNG_1PX.slice(0, 8)}\n${PNG_1PX.slice(8)}`, ext: 'png' }, '剪贴板图片解码失败'],
      [{ dataBase64: Buffer.alloc(12 * 1024 * 1024 + 1, 0x89).toString('base64'), ext: 'png' }, '剪贴板图片大小无效'],
    ];
    for (const [args, text] of cases) {
      const answer = await pet.invoke('save_shelf_clipboard_image', args);
      assert.equal(answer.error, text);
    }
    assert.deepEqual(readdirSync(clips), before);
  });

  await t.test('previews, listings and links answer', async () => {
    const preview = await pet.invoke('preview_shelf_item', { path: files[1] });
    assert.equal(preview.value.kind, 'text');
    assert.match(preview.value.textSnippet, /content of/);
    // A path is used exactly as given: a name may end in a space.
    const spaced = join(work, 'draft ');
    writeFileSync(spaced, 'the spaced one');
    const kinds = [];
    for (const path of [spaced, spaced.trimEnd()]) kinds.push((await pet.invoke('preview_shelf_item', { path })).value.kind);
    assert.deepEqual(kinds, ['binary', 'missing'], 'the spaced name is read, and never trimmed into another name');
    rmSync(spaced);
    const listing = await pet.invoke('list_shelf_directory', { dirPath: work });
    assert.deepEqual(listing.value.entries.map((e) => e.name), ['notes.txt', '报告 final.pdf']);
    const thumb = await pet.invoke('get_shelf_thumbnail', { path: files[0], maxPx: 64 });
    assert.match(thumb.value, /^data:image\/bmp;base64,Qk/, 'the type icon at least');
    assert.equal((await pet.invoke('open_shelf_url', { url: 'ftp://x.org' })).error, '仅支持打开 http:// 或 https:// 网页链接');
    assert.equal((await pet.invoke('reveal_shelf_item', { path: files[2] })).error, '文件已不存在或已被移动');
  });

  await t.test('the clothesline layout hangs at the top of the screen', async () => {
    // Pinned: an unpinned clothesline hides itself once the cursor is away from it.
    const state = { revision: 9, updatedAt: 20, layoutMode: 'clothesline', clotheslinePinned: true,
      groups: [{ id: 'g', name: '项目', animal: 'corgi' }],
      items: [{ path: files[0], groupId: 'g' }, { path: files[1] }, { kind: 'snippet', content: '便签 · 暂存' }] };
    await pet.page.evaluate((s) => window.__PAWVELLA_SHELL__.emit('file-shelf-sync', { state: s }), state);
    await waitUntil(() => shelf.evaluate(() => document.querySelectorAll('.cl-hanger').length === 3), { timeoutMs: 5000, what: 'the clothesline' });
    // The window takes the strip's size over IPC: three rope entries.
    await waitUntil(() => shelf.evaluate(() => window.innerWidth === 420 && window.innerHeight === 236), { timeoutMs: 10000,
      what: 'the window at the three-entry strip size 420 x 236', describe: async () => `at ${JSON.stringify(await shelf.evaluate(() => [window.innerWidth, window.innerHeight]))}` });
    // Software compositing under Xvfb takes a while to show the new layout.
    await sleep(3000);
    await screenshotRoot(join(shots, 'app-clothesline.png'));
  });

  await t.test('a pocket opens its popover and the window grows to hold it', async () => {
    await shelf.evaluate(() => document.querySelector('.cl-pocket').click());
    await waitUntil(() => shelf.evaluate(() => window.innerHeight === 584), { timeoutMs: 10000, what: 'the popover height', describe: pet.describe });
    assert.deepEqual(await shelf.evaluate(() => [...document.querySelectorAll('.cl-pop-item .cl-pop-name')].map((n) => n.textContent)),
      ['报告 final.pdf']);
    // The real back end answers the preview: the meta line comes from its size.
    await waitUntil(() => shelf.evaluate(() => document.querySelector('.cl-pop-prev-meta')?.textContent !== ''), { timeoutMs: 5000, what: 'the preview' });
    await sleep(3000);
    await screenshotRoot(join(shots, 'app-popover.png'));
    await shelf.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    await waitUntil(() => shelf.evaluate(() => window.innerHeight === 236), { timeoutMs: 10000, what: 'the strip height again', describe: pet.describe });
  });
  await t.test('after a restart the same record loads', async () => {
    const before = (await pet.invoke('load_file_shelf_state')).value;
    await pet.app.stop();
    const again = pet.box.launch();
    t.after(() => again.stop());
    await waitForWindow({ title: '帕维', pid: again.pid, timeoutMs: 30000, describe: () => again.stderrTail() });
    const page = await waitUntil(async () => {
      const { listPages, PageSession } = await import('../lib/cdp.mjs');
      for (const target of await listPages(Number(port))) {
        const session = await PageSession.open(target);
        if (await session.evaluate(() => window.__probeReady === true).catch(() => false)) return session;
        session.close();
      }
      return null;
    }, { timeoutMs: 30000, what: 'the pet page after the restart' });
    t.after(() => page.close());
    const after = await page.evaluate(() => window.__PAWVELLA_SHELL__.invoke('load_file_shelf_state'));
    assert.equal(after, before);
    pet.invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__PAWVELLA_SHELL__.invoke(c, a)
      .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })), [cmd, args]);
  });
});
