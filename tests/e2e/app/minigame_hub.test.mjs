// The minigame hub in the real app under Xvfb: a catch committed by the fishing window reaches
// fishing_state.json and the shop state through the pet window, and idle fishing catches while the fishing
// window is hidden.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';

async function openPage(port, file, app) {
  let session = null;
  await waitUntil(async () => {
    const target = (await listPages(port)).find((t) => t.url === `pawvella://localhost/${file}`);
    if (target) session = await PageSession.open(target);
    return Boolean(session);
  }, { timeoutMs: 30000, intervalMs: 200, what: file, describe: () => app.stderrTail() });
  await waitUntil(async () => (await session.evaluate(() => Boolean(window.__PAWVELLA_SHELL__)).catch(() => false)) === true,
    { timeoutMs: 20000, intervalMs: 100, what: `${file}: the shell interface` });
  return session;
}

const stateFile = (box, name) => join(box.home, '.local', 'share', 'com.pawvella.desktop', name);

test('the pet window books fishing: a committed catch reaches fishing_state.json and the shop; idle fishing catches with the window hidden', { timeout: 240000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'fishing' });
  const app = box.launch();
  const fishing = await openPage(port, 'fishing.html', app);
  const pet = await openPage(port, 'desktop.html', app);
  t.after(() => { fishing.close(); pet.close(); });
  await waitUntil(async () => (await pet.evaluate(() => Boolean(window.__zorvDesktop && window.__zorvDesktop.minigameHubReady)).catch(() => false)) === true,
    { timeoutMs: 60000, intervalMs: 250, what: 'the pet window\'s minigame hub', describe: () => app.stderrTail() });
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  const read = (name) => { try { return JSON.parse(readFileSync(stateFile(box, name), 'utf8')); } catch { return null; } };
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.emit('fishing-catch-commit', { speciesId: 'crucian_carp', weightKg: 0.42, mode: 'manual', now: Date.now() }).then(() => true));
  await waitUntil(() => (read('fishing_state.json') || {}).totalCatches === 1, { timeoutMs: 20000, what: 'the catch in fishing_state.json', describe: () => app.stderrTail() });
  const record = read('fishing_state.json');
  await waitUntil(() => (read('shop_state.json') || {}).lifetimeFishingStars === record.totalStarsFromFishing,
    { timeoutMs: 20000, what: `fishing stars ${record.totalStarsFromFishing} in the shop` });
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.emit('fishing-pref-update', { idleMode: true }).then(() => true));
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().hide().then(() => true));
  await waitUntil(() => ((read('fishing_state.json') || {}).totalCatches || 0) > 1,
    { timeoutMs: 60000, intervalMs: 500, what: 'an idle catch within 60 s with the fishing window hidden', describe: () => app.stderrTail() });
  const idle = read('fishing_state.json');
  assert.equal(idle.idleMode, true);
  assert.ok(idle.recentCatches.some((c) => c.mode === 'idle' || c.catchMode === 'idle'), JSON.stringify(idle.recentCatches.slice(0, 2)));
});
