// The minigame hub in the real app under Xvfb: a catch committed by the fishing window reaches
// fishing_state.json, the shop state and today's stars through the pet window, with its first-catch bonus
// and the star that rises for it, and idle fishing catches while the fishing window is hidden; a rod
// upgrade in the aquarium is replayed by the hub into the same file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageOf as openPage } from '../lib/app_pages.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { storedDay } from '../lib/activityApp.mjs';


const stateFile = (box, name) => join(box.home, '.local', 'share', 'com.pawvella.desktop', name);

test('the pet window books fishing: a committed catch and its bonus reach fishing_state.json, the shop and today\'s stars; idle fishing catches with the window hidden', { timeout: 240000 }, async (t) => {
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
  const dayStars = () => storedDay(box)?.starsEarned ?? 0;
  const starsBefore = dayStars();
  // The rising star removes itself within 1.6 s: noted as it comes.
  await pet.evaluate(() => {
    window.__starFloats = 0;
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.classList && n.classList.contains('pavo-star-float')) window.__starFloats += 1;
    }).observe(document.body, { childList: true, subtree: true });
  });
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.emit('fishing-catch-commit', { speciesId: 'crucian_carp', weightKg: 0.42, mode: 'manual', now: Date.now() }).then(() => true));
  // The catch is saved first and its achievement evaluation after: the record is read once it holds the
  // first-catch bonus.
  const record = await waitUntil(() => {
    const r = read('fishing_state.json');
    return r && r.totalCatches === 1 && r.achievementsUnlocked?.ach_first_catch ? r : null;
  }, { timeoutMs: 20000, what: 'the catch and its first-catch bonus in fishing_state.json', describe: () => app.stderrTail() });
  assert.ok(record.totalStarsFromFishing > 5, `the catch's stars and the bonus: ${record.totalStarsFromFishing}`);
  // The bonus floats its star over the pet even while the fishing window plays.
  await waitUntil(() => pet.evaluate(() => window.__starFloats > 0), { timeoutMs: 20000, what: 'the bonus\'s star rising over the pet' });
  // The shop's fishing stars and today's stars grow by all of them. The catch books both at once, and
  // today's stars are saved within 20 s: the first save that holds them holds them all.
  await waitUntil(() => read('shop_state.json')?.lifetimeFishingStars === record.totalStarsFromFishing,
    { timeoutMs: 20000, what: `fishing stars ${record.totalStarsFromFishing} in the shop`, describe: () => JSON.stringify(read('shop_state.json')) });
  const today = await waitUntil(() => (dayStars() > starsBefore ? dayStars() - starsBefore : null),
    { timeoutMs: 40000, what: 'today\'s stars saved in activity_state.json', describe: () => app.stderrTail() });
  assert.equal(today, record.totalStarsFromFishing, 'today\'s stars hold the catch\'s and the bonus');
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.emit('fishing-pref-update', { idleMode: true }).then(() => true));
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().hide().then(() => true));
  await waitUntil(() => ((read('fishing_state.json') || {}).totalCatches || 0) > 1,
    { timeoutMs: 60000, intervalMs: 500, what: 'an idle catch within 60 s with the fishing window hidden', describe: () => app.stderrTail() });
  const idle = read('fishing_state.json');
  assert.equal(idle.idleMode, true);
  assert.ok(idle.recentCatches.some((c) => c.mode === 'idle' || c.catchMode === 'idle'), JSON.stringify(idle.recentCatches.slice(0, 2)));
});

test('a rod upgrade in the aquarium: page and fishing_state.json agree on level, fails and scales after each try', { timeout: 240000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const data = join(box.home, '.local', 'share', 'com.pawvella.desktop');
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, 'fishing_state.json'), JSON.stringify({ totalCatches: 1, updatedAt: Date.now() - 60000, workshop: { scales: 900 } }));
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'aquarium' });
  const app = box.launch();
  const aquarium = await openPage(port, 'aquarium.html', app);
  const pet = await openPage(port, 'desktop.html', app);
  t.after(() => { aquarium.close(); pet.close(); });
  await waitUntil(async () => (await pet.evaluate(() => Boolean(window.__zorvDesktop && window.__zorvDesktop.minigameHubReady)).catch(() => false)) === true,
    { timeoutMs: 60000, intervalMs: 250, what: 'the pet window\'s minigame hub', describe: () => app.stderrTail() });
  // Opened as the pet window was still loading the file: reopened, as a user opens it from the pet.
  await aquarium.navigate('pawvella://localhost/aquarium.html', () => import('/src/aquarium.js?v=1').then((m) => m.ready).then(() => true, () => false));
  const read = () => { try { return JSON.parse(readFileSync(stateFile(box, 'fishing_state.json'), 'utf8')); } catch { return null; } };
  const pick = (r) => r && { scales: r.workshop.scales, level: r.workshop.upgrades?.steady_grip ?? 0, fails: r.workshop.upgradeFails?.steady_grip ?? 0 };
  const pageRecord = () => aquarium.evaluate(async () => {
    const { aquariumPage } = await import('/src/aquarium.js?v=1');
    const w = aquariumPage.record.workshop;
    return { scales: w.scales, level: w.upgrades?.steady_grip ?? 0, fails: w.upgradeFails?.steady_grip ?? 0 };
  });
  await waitUntil(async () => (await pageRecord()).scales === 900, { timeoutMs: 30000, what: 'the file\'s scales in the aquarium page' });
  // What the page showed the user (its own roll's outcome) must be what the file holds once replayed.
  for (let i = 0; i < 6; i += 1) {
    const shown = await aquarium.evaluate(async () => {
      const { aquariumPage } = await import('/src/aquarium.js?v=1');
      aquariumPage.host.finishPending();
      const answer = aquariumPage.host.upgrade('steady_grip');
      aquariumPage.host.finishPending();
      if (!answer || !answer.ok) return null;
      const w = answer.state.workshop;
      return { scales: w.scales, level: w.upgrades?.steady_grip ?? 0, fails: w.upgradeFails?.steady_grip ?? 0 };
    });
    assert.notEqual(shown, null, `upgrade ${i} was taken`);
    const file = await waitUntil(() => {
      const got = pick(read());
      return got && got.scales === shown.scales ? got : null;
    }, { timeoutMs: 20000, intervalMs: 150, what: `fishing_state.json after upgrade ${i}: ${JSON.stringify(shown)}`,
      describe: () => JSON.stringify(pick(read())) });
    assert.deepEqual(file, shown, `upgrade ${i}`);
    assert.deepEqual(await pageRecord(), shown, `upgrade ${i}: the page's record afterwards`);
  }
  assert.ok((await pageRecord()).scales < 900, 'the tries cost scales');
});
