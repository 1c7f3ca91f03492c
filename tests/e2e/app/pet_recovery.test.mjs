// The pet page comes back by itself when its renderer dies, and a rebuild replaces the pet window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchPet, sleep } from '../lib/pet-app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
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

  const killAndWait = async (what) => {
    const pids = rendererPids(pet.app.pid);
    assert.ok(pids.length > 0, 'a renderer runs');
    const killedAt = Date.now();
    for (const pid of pids) process.kill(pid, 'SIGKILL');
    const page = await waitUntil(async () => {
      if (rendererPids(pet.app.pid).some((pid) => pids.includes(pid))) return null;
      return readyPage(port);
    }, { timeoutMs: 8000, intervalMs: 100, what, describe: pet.describe });
    const back = Date.now() - killedAt;
    t.after(() => page.close());
    return { page, back, killedAt };
  };

  // The hidden quick menu, built 2.5 s after start: its render process is killed with the pet's.
  const quickMenuTargets = async () => (await within(listPages(port), 2000).catch(() => [])).filter((p) => /\/quick-menu\.html/.test(p.url));
  await waitUntil(async () => (await quickMenuTargets()).length === 1, { timeoutMs: 15000, what: 'the pre-built quick menu', describe: pet.describe });

  await t.test('a killed renderer brings the page back within 5 s with its storage', async () => {
    const { page, back } = await killAndWait('the pet page after a kill');
    assert.ok(back < 5000, `back after ${back} ms`);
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
    const first = await killAndWait('the pet page after the first of two kills');
    assert.ok(first.back < 3000, `first back after ${first.back} ms`);
    const second = await killAndWait('the pet page after the second kill');
    assert.ok(second.killedAt - first.killedAt < 3000, 'the second kill is within 3 s of the first');
    assert.ok(second.killedAt + 5000 - first.killedAt >= 0);
    assert.ok(Date.now() - first.killedAt < 5000 + 3000, 'reloaded once the 5 s window ended');
    assert.equal(await second.page.evaluate(() => localStorage.getItem('recovery-probe')), 'kept');
  });

  await t.test('a rebuild replaces the pet window and logs its first attempt', async () => {
    await sleep(5200);
    const page = await waitUntil(() => readyPage(port), { timeoutMs: 8000, what: 'the pet page', describe: pet.describe });
    const answer = await page.evaluate(() => window.__PAWVELLA_SHELL__.invoke('recover_pet_webview', { rebuild: true, reason: 'e2e\nrebuild' }));
    assert.equal(answer, true);
    await waitUntil(async () => /Rebuilt pet window cleanly \(reason=e2erebuild, attempt=1\)/.test(pet.app.stderrTail()),
      { timeoutMs: 10000, what: 'the rebuild log line', describe: pet.describe });
    const rebuilt = await waitUntil(() => readyPage(port), { timeoutMs: 10000, what: 'the rebuilt pet page', describe: pet.describe });
    t.after(() => rebuilt.close());
    assert.equal(await rebuilt.evaluate(() => localStorage.getItem('recovery-probe')), 'kept');
    const again = await rebuilt.evaluate(() => window.__PAWVELLA_SHELL__.invoke('recover_pet_webview', { rebuild: true }));
    assert.equal(again, false, 'a second rebuild within 5 s is refused');
  });
});
