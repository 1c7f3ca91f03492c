// The real pet page in the real app under Xvfb and openbox: a pet dragged to the screen edge docks, and the
// quick menu's nap (a real right click, then a real click) undocks it and puts it to sleep; a reminder
// falling due wakes it; a species chosen in the settings window comes in its saved outfit from its first
// frame; after a restart, signed out, the quick menu's restaurant and rhythm lines are those of the files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchPetWindow, bodyPoint } from '../lib/petWindow.mjs';
import { listPages, openPageMatching, PageSession } from '../lib/cdp.mjs';
import { waitForWindow, geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { clickInWindow } from '../lib/windowClick.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';
import { restaurantProgress, rhythmProgress } from '../../../frontend-dist/src/ui/quickMenuSummaries.js';

const run = promisify(execFile);
const xdotool = async (...args) => (await run('xdotool', args.map(String), { timeout: 5000 })).stdout;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const REAL = { PAWVELLA_TEST_ASSETS: 'real' };
const PET_URL = /^pawvella:\/\/localhost\/desktop\.html/;
const MENU_TITLE = '帕维 · 快捷菜单';
const shots = join(ARTIFACT_ROOT, 'pet-page-behaviours');

const dataDir = (box) => join(box.home, '.local', 'share', 'com.pawvella.desktop');
const writeState = (box, name, value) => {
  mkdirSync(dataDir(box), { recursive: true });
  writeFileSync(join(dataDir(box), name), JSON.stringify(value));
};

const booted = (pet, describe) => waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.booted
  && window.__zorvDesktop.renderer.active && window.__zorvDesktop.lastHitRects.length)), { timeoutMs: 40000, what: 'the pet page to boot', describe });

// The quick menu opened by a real right click on the pet at window point `p`; answers its page session.
async function openQuickMenu(app, port, pet, petWin, p) {
  const g = await geometry(petWin);
  await xdotool('mousemove', g.x + p.x, g.y + p.y);
  await sleep(300);
  await xdotool('click', 3);
  const menu = await waitForWindow({ title: MENU_TITLE, pid: app.pid, timeoutMs: 10000 });
  await waitUntil(async () => (await geometry(menu)).mapState === 'IsViewable', { timeoutMs: 5000, what: 'the quick menu shown' });
  const target = await waitUntil(async () => (await listPages(port)).find((t) => t.url.includes('/quick-menu.html')), { timeoutMs: 10000, what: 'the quick-menu page' });
  return { menu, qm: await PageSession.open(target) };
}

test('a docked pet naps from the quick menu, undocked and asleep; a reminder falling due wakes it', { timeout: 300000 }, async (t) => {
  mkdirSync(shots, { recursive: true });
  // A reminder 100 s after the start: after the drag and the nap.
  const remindAt = Date.now() + 100000;
  const { box, app, pet, port } = await launchPetWindow({
    env: REAL,
    prepare: (b) => writeState(b, 'notes_state.json', {
      version: 1, revision: 1, updatedAt: Date.now() - 60000,
      notes: [{ id: 'n-feed', text: '喂猫', createdAt: Date.now() - 60000, updatedAt: Date.now() - 60000, remindAt }],
    }),
  });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const describe = () => `stderr:\n${app.stderrTail()}`;
  await booted(pet, describe);
  const petWin = await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 10000 });
  const start = await geometry(petWin);

  // A real drag of the body to 5 px from the left edge docks the pet.
  const body = await bodyPoint(pet);
  assert.ok(body, 'a point on the body');
  const from = [start.x + body.x, start.y + body.y];
  await xdotool('mousemove', ...from);
  await sleep(300);
  await xdotool('mousedown', 1);
  await sleep(60);
  for (let i = 1; i <= 16; i += 1) {
    await xdotool('mousemove', Math.round(from[0] + ((5 - from[0]) * i) / 16), from[1]);
    await sleep(25);
  }
  await sleep(200);
  await xdotool('mouseup', 1);
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.snapshot().edgeDocked === true), { timeoutMs: 5000, what: 'the pet docked', describe });
  await sleep(800);
  const dockedAt = await geometry(petWin);
  assert.ok(dockedAt.x <= 5, `docked at the left edge: ${JSON.stringify(dockedAt)}`);

  // The nap tile, by a real click in the quick menu opened by a real right click on the docked pet.
  const head = await pet.evaluate(() => {
    const r = window.__zorvDesktop.renderer;
    for (let y = 20; y < innerHeight; y += 6) for (let x = 10; x < innerWidth; x += 6) if (r.hitTestHead(x, y)) return { x, y };
    return null;
  });
  assert.ok(head, 'the docked pet shows its head');
  const { qm } = await openQuickMenu(app, port, pet, petWin, head);
  t.after(() => qm.close());
  await clickInWindow(qm, { title: MENU_TITLE, pid: app.pid }, '#qm-tile-nap');
  const napped = await waitUntil(() => pet.evaluate(() => {
    const d = window.__zorvDesktop;
    return d.sm.mode === 'sleepy' && !d.snapshot().edgeDocked && { mode: d.sm.mode, docked: d.sm.edgeDocked };
  }), { timeoutMs: 5000, what: 'the pet undocked and asleep', describe });
  assert.deepEqual(napped, { mode: 'sleepy', docked: false });
  // The window leaves the edge for where it stood before it docked.
  const back = await waitUntil(async () => {
    const g = await geometry(petWin);
    return Math.abs(g.x - dockedAt.x) + Math.abs(g.y - dockedAt.y) > 20 && g;
  }, { timeoutMs: 5000, what: 'the window moved off the edge', describe: async () => JSON.stringify([dockedAt, await geometry(petWin)]) });
  t.diagnostic(`window: start ${JSON.stringify(start)}, docked ${JSON.stringify(dockedAt)}, napping ${JSON.stringify(back)}`);
  const native = await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('get_dock_state'));
  assert.deepEqual(native, { docked: false, edge: null }, 'the native side has undocked too');
  await sleep(2000);
  writeFileSync(join(shots, 'napping.png'), await pet.screenshot());

  // The reminder falls due while the pet sleeps: it wakes.
  assert.ok(Date.now() < remindAt, `the nap came before the reminder (${remindAt - Date.now()} ms left)`);
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.sm.mode !== 'sleepy'), {
    timeoutMs: remindAt - Date.now() + 20000, intervalMs: 500, what: 'the pet woken by the reminder', describe,
  });
  assert.ok(Date.now() >= remindAt, 'woken once the reminder fell due, not before');
  writeFileSync(join(shots, 'woken-by-reminder.png'), await pet.screenshot());
});

test('a species chosen in the settings window comes in its saved outfit from its first frame', { timeout: 240000 }, async (t) => {
  const { box, app, pet, port } = await launchPetWindow({
    env: REAL,
    prepare: (b) => writeState(b, 'shop_state.json', {
      version: 3, stars: 40, lifetimeStars: 340, unlockedIds: ['frog_crown'], equippedBySpecies: { frog: { head: 'frog_crown' } },
    }),
  });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const describe = () => `stderr:\n${app.stderrTail()}`;
  await booted(pet, describe);
  // Every frame the page draws: the species on the stage and the head item it wears.
  await pet.evaluate(() => {
    window.__frames = [];
    const sample = () => {
      const r = window.__zorvDesktop.renderer;
      const a = r.active;
      window.__frames.push([r._activeSpecies, a ? a._activeHeadAccessory || null : null]);
      requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('toggle_settings_window'));
  const settings = await waitUntil(async () => {
    const target = (await listPages(port)).find((p) => p.url.startsWith('pawvella://localhost/settings.html'));
    if (!target) return null;
    const session = await PageSession.open(target);
    if (await session.evaluate(() => !!document.querySelector('.series-btn[data-series="frog"]')).catch(() => false)) return session;
    session.close();
    return null;
  }, { timeoutMs: 40000, intervalMs: 250, what: 'the settings page with its species buttons', describe });
  t.after(() => settings.close());
  await clickInWindow(settings, { title: '帕维 · 桌面控制台', pid: app.pid }, '.series-btn[data-series="frog"]');
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.settings.skin === 'moss_mochi'), { timeoutMs: 5000, what: 'the frog chosen', describe });
  const frames = await waitUntil(async () => {
    const list = await pet.evaluate(() => window.__frames.filter(([s]) => s === 'frog').slice(0, 40));
    return list.length >= 20 && list;
  }, { timeoutMs: 30000, what: 'frames of the frog', describe });
  assert.deepEqual([...new Set(frames.map(([, head]) => head))], ['frog_crown'], `every frog frame wears the crown: ${JSON.stringify(frames.slice(0, 5))}`);
  assert.equal(await pet.evaluate(() => window.__zorvDesktop.sm.machineKind), 'frog');
  await waitUntil(() => pet.evaluate(() => !window.__zorvDesktop.renderer.isSwitchAnimating()), { timeoutMs: 15000, what: 'the switch played' });
  await sleep(500);
  writeFileSync(join(shots, 'frog-in-its-crown.png'), await pet.screenshot());
});

const RESTAURANT_FILE = { version: 2, updatedAt: 5000, stageRecords: { 1: { clears: 2, bestStars: 3, bestScore: 900 }, 2: { clears: 1, bestStars: 1, bestScore: 300 } } };
const RHYTHM_FILE = {
  version: 1, updatedAt: 9000, audioOffsetMs: 0,
  chartRecords: { 'vinyl_morning:chill': { clears: 3, bestScore: 81000, fc: true }, 'neon_alley:groove': { clears: 1, bestScore: 52000 } },
};

test('after a restart, signed out, the quick menu shows the restaurant and rhythm progress of the files', { timeout: 240000 }, async (t) => {
  const first = await launchPetWindow({ env: REAL });
  const { box } = first;
  t.after(() => box.dispose());
  await booted(first.pet, () => first.app.stderrTail());
  assert.equal((await first.pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('account_get_status'))).authenticated, false, 'signed out');
  const quit = await box.ctl(['quit']);
  assert.equal(quit.code, 0, quit.stderr);
  assert.equal((await first.app.waitForExit(15000)).code, 0);
  first.pet.close();
  // Progress the games stored meanwhile (another run of the games, a restored backup): only in the files.
  writeState(box, 'restaurant_state.json', RESTAURANT_FILE);
  writeState(box, 'rhythm_state.json', RHYTHM_FILE);

  const app = box.launch();
  const port = Number(box.env.PAWVELLA_REMOTE_DEBUG_PORT);
  const pet = await openPageMatching(port, PET_URL, { timeoutMs: 30000, describe: () => app.stderrTail() });
  t.after(() => pet.close());
  await booted(pet, () => app.stderrTail());
  const petWin = await waitForWindow({ title: '帕维', pid: app.pid, timeoutMs: 10000 });
  const { qm } = await openQuickMenu(app, port, pet, petWin, await bodyPoint(pet));
  t.after(() => qm.close());
  const want = { restaurant: restaurantProgress(RESTAURANT_FILE).text, rhythm: rhythmProgress(RHYTHM_FILE).text };
  assert.deepEqual(want, { restaurant: '已通 2/20 关', rhythm: '2/8曲 · 1全连' }, 'what the files hold');
  const shown = await waitUntil(async () => {
    const s = await qm.evaluate(() => ({
      restaurant: document.getElementById('qm-restaurant-text').textContent, rhythm: document.getElementById('qm-rhythm-text').textContent,
    }));
    return s.restaurant === want.restaurant && s.rhythm === want.rhythm && s;
  }, { timeoutMs: 5000, what: 'the summaries of the files', describe: async () => JSON.stringify(await qm.evaluate(() => [document.getElementById('qm-restaurant-text').textContent, document.getElementById('qm-rhythm-text').textContent])) });
  assert.deepEqual(shown, want);
});
