// The pet page comes back by itself when its renderer dies, and a rebuild replaces the pet window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchPet, sleep } from '../lib/pet-app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { rendererPids } from '../lib/renderers.mjs';

// A page whose renderer is being killed may never answer: every DevTools step gets a time limit.
const within = (promise, ms) => Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`no answer within ${ms} ms`)), ms))]);

async function readyPage(port) {
  for (const target of await within(listPages(port), 2000).catch(() => [])) {
    const session = await within(PageSession.open(target), 1500).catch(() => null);
    if (!session) continue;
    const ready = await within(session.evaluate(() => window.__probeReady === true), 1500).catch(() => false);
    if (ready) return session;
    session.close();
  }
  return null;
}

test('pet web-view recovery', { timeout: 90000 }, async (t) => {
  const pet = await launchPet(t);
  const port = Number(pet.box.env.PAWVELLA_REMOTE_DEBUG_PORT);
  await pet.page.evaluate(() => localStorage.setItem('recovery-probe', 'kept'));

  // Kills every renderer of the app; answers when and which.
  const kill = () => {
    const pids = rendererPids(pet.app.pid);
    assert.ok(pids.length > 0, 'a renderer runs');
    const killedAt = Date.now();
    for (const pid of pids) process.kill(pid, 'SIGKILL');
    return { pids, killedAt };
  };
  // The pet page back after `killed`: how long it took to be ready, and when its reload began (its document's
  // time origin, on this machine's clock), which a loaded machine's slow page start does not move.
  const waitBack = async ({ pids, killedAt }, what) => {
    const page = await waitUntil(async () => {
      if (rendererPids(pet.app.pid).some((pid) => pids.includes(pid))) return null;
      return readyPage(port);
    }, { timeoutMs: 8000, intervalMs: 100, what, describe: pet.describe });
    const back = Date.now() - killedAt;
    t.after(() => page.close());
    const began = (await page.evaluate(() => performance.timeOrigin)) - killedAt;
    return { page, back, began, killedAt };
  };
  const killAndWait = (what) => waitBack(kill(), what);
  const reloadsLogged = () => pet.app.stderrLines.filter((l) => l.includes('; scheduling async reload')).length;

  // The hidden quick menu, built 2.5 s after start: its render process is killed with the pet's.
  const quickMenuTargets = async () => (await within(listPages(port), 2000).catch(() => [])).filter((p) => /\/quick-menu\.html/.test(p.url));
  await waitUntil(async () => (await quickMenuTargets()).length === 1, { timeoutMs: 15000, what: 'the pre-built quick menu', describe: pet.describe });

  await t.test('a killed renderer brings the page back within 5 s with its storage', async () => {
    const { page, back, began } = await killAndWait('the pet page after a kill');
    assert.ok(began < 5000 && back < pacedMs(5000), `reloading ${began} ms and back ${back} ms after the kill`);
    assert.equal(await page.evaluate(() => localStorage.getItem('recovery-probe')), 'kept');
    assert.match(pet.app.stderrTail(), /WebView2 render process exited\/unresponsive \(kind=1\); scheduling async reload/);
  });

  await t.test('the hidden quick menu lost with it closes, and the next open builds it with its interface', async () => {
    await waitUntil(async () => (await quickMenuTargets()).length === 0, { timeoutMs: 5000, what: 'the quick menu closed', describe: pet.describe });
    assert.match(pet.app.stderrTail(), /the page of window quick-menu lost its render process; the window closes and is built again when next needed/);
    const page = await waitUntil(() => readyPage(port), { timeoutMs: 8000, what: 'the pet page', describe: pet.describe });
    t.after(() => page.close());
    assert.deepEqual(await page.evaluate(() => window.__PAWVELLA_SHELL__.invoke('show_pet_context_menu', { snapshot: { stars: 1 } })), null);
    const menu = await waitUntil(async () => {
      const [target] = await quickMenuTargets();
      const session = target && await within(PageSession.open(target), 1500).catch(() => null);
      if (!session) return null;
      const ready = await within(session.evaluate(() => document.readyState === 'complete' && !!window.__PAWVELLA_SHELL__), 1500).catch(() => false);
      session.close();
      return ready;
    }, { timeoutMs: 10000, what: 'the quick menu built again', describe: pet.describe });
    assert.equal(menu, true);
  });

  await t.test('two kills within 3 s both come back', async () => {
    await sleep(5200);  // past the debounce of the first test
    const reloads = reloadsLogged();
    // The second kill comes once the first is back, so that it takes the page's own renderer.
    const first = await killAndWait('the pet page after the first of two kills');
    assert.ok(first.back < 3000, `first back after ${first.back} ms`);
    const second = await killAndWait('the pet page after the second kill');
    assert.ok(second.killedAt - first.killedAt < 3000, 'the second kill is within 3 s of the first');
    const began = second.killedAt + second.began - first.killedAt;
    assert.ok(began < 5000 + 3000, `reloaded once the 5 s window ended (${began} ms after the first kill)`);
    assert.ok(second.killedAt + second.back - first.killedAt < 5000 + pacedMs(3000), `back ${second.back} ms after the second kill`);
    assert.equal(reloadsLogged(), reloads + 2, 'both kills reloaded the page');
    assert.equal(await second.page.evaluate(() => localStorage.getItem('recovery-probe')), 'kept');
  });

  await t.test('a rebuild replaces the pet window and logs its first attempt', async () => {
    await sleep(5200);
    const page = await waitUntil(() => readyPage(port), { timeoutMs: 8000, what: 'the pet page', describe: pet.describe });
    // The second request follows the first's answer at once, from the page (the 5 s it is refused for run
    // from the first; the page lives on until the rebuild has flushed its state).
    const { answer, refused, refusedAfter } = await page.evaluate(async () => {
      const shell = window.__PAWVELLA_SHELL__;
      const asked = performance.now();
      const first = await shell.invoke('recover_pet_webview', { rebuild: true, reason: 'e2e\nrebuild' });
      const second = await shell.invoke('recover_pet_webview', { rebuild: true });
      return { answer: first, refused: second, refusedAfter: performance.now() - asked };
    });
    assert.equal(answer, true);
    await waitUntil(async () => /Rebuilt pet window cleanly \(reason=e2erebuild, attempt=1\)/.test(pet.app.stderrTail()),
      { timeoutMs: 10000, what: 'the rebuild log line', describe: pet.describe });
    const rebuilt = await waitUntil(() => readyPage(port), { timeoutMs: 10000, what: 'the rebuilt pet page', describe: pet.describe });
    t.after(() => rebuilt.close());
    assert.equal(await rebuilt.evaluate(() => localStorage.getItem('recovery-probe')), 'kept');
    assert.ok(refusedAfter < 5000, `the second request answered ${refusedAfter} ms after the first was sent`);
    assert.equal(refused, false, 'a second rebuild within 5 s is refused');
  });
});
